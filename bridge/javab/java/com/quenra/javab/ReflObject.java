package com.quenra.javab;

import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Member;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.function.Function;

/**
 * Reflection queries of the bridge. Flags: bit 0 superclasses and interfaces
 * count, bit 1 names match with exact case (else ignoring case), bit 2
 * arguments may match by widening primitive conversion and reference
 * assignability, bit 3 the return type is not checked. Signatures are JNI
 * signatures; an argument signature is the text between the parentheses and
 * may be followed by ')' and a return type to check. "Xnull;" stands for a
 * null argument and matches any reference type.
 */
public class ReflObject {
    static final int SUPERCLASSES = 1;
    static final int EXACTCASE = 2;
    static final int PROMOTION = 4;
    static final int NORETURNCHECK = 8;

    // ---- signatures -------------------------------------------------------

    /** The JNI descriptor of a class. */
    static String descriptor(Class<?> c) {
        if (c.isArray()) {
            return c.getName().replace('.', '/');
        }
        if (c.isPrimitive()) {
            if (c == int.class) return "I";
            if (c == long.class) return "J";
            if (c == boolean.class) return "Z";
            if (c == byte.class) return "B";
            if (c == char.class) return "C";
            if (c == short.class) return "S";
            if (c == float.class) return "F";
            if (c == double.class) return "D";
            return "V";
        }
        return "L" + c.getName().replace('.', '/') + ";";
    }

    static String signature(Executable e) {
        StringBuilder sb = new StringBuilder("(");
        for (Class<?> p : e.getParameterTypes()) {
            sb.append(descriptor(p));
        }
        sb.append(')');
        sb.append(e instanceof Method ? descriptor(((Method) e).getReturnType()) : "V");
        return sb.toString();
    }

    /** Splits an argument signature into tokens; null when malformed. */
    static List<String> tokens(String sig) {
        List<String> out = new ArrayList<>();
        int i = 0;
        int n = sig.length();
        while (i < n) {
            int start = i;
            while (i < n && sig.charAt(i) == '[') {
                i++;
            }
            if (i >= n) {
                return null;
            }
            char c = sig.charAt(i);
            if (c == 'L' || c == 'X') {
                int end = sig.indexOf(';', i);
                if (end < 0) {
                    return null;
                }
                i = end + 1;
            } else if ("ZBCSIJFD".indexOf(c) >= 0) {
                i++;
            } else {
                return null;
            }
            out.add(sig.substring(start, i));
        }
        return out;
    }

    private static int primRank(String t) {
        // widening order: byte < short < int < long < float < double; char joins at int
        switch (t) {
            case "B": return 1;
            case "S": return 2;
            case "C": return 2;
            case "I": return 3;
            case "J": return 4;
            case "F": return 5;
            case "D": return 6;
            default: return 0;
        }
    }

    /** Widening primitive conversion from token a to parameter token p. */
    static boolean widens(String a, String p) {
        if (a.equals(p)) {
            return true;
        }
        if (p.equals("Z")) {
            // the language has no booleans: an integer goes to a boolean as
            // its lowest bit, after every numeric parameter (see moreSpecific)
            return "BSCIJ".contains(a) && a.length() == 1;
        }
        if (a.equals("Z") || p.equals("C") || primRank(a) == 0 || primRank(p) == 0) {
            return false;
        }
        if (a.equals("B") && p.equals("S")) {
            return true;
        }
        if (a.equals("S") || a.equals("C")) {
            return primRank(p) >= 3;
        }
        return primRank(p) > primRank(a);
    }

    static Class<?> classOf(String token, ClassLoader cl) {
        try {
            if (token.startsWith("[")) {
                return Class.forName(token.replace('/', '.'), false, cl);
            }
            if (token.startsWith("L")) {
                return Class.forName(token.substring(1, token.length() - 1).replace('/', '.'), false, cl);
            }
        } catch (ClassNotFoundException | LinkageError e) {
            return null;
        }
        return null;
    }

    static boolean isReference(String t) {
        return t.startsWith("L") || t.startsWith("[");
    }

    /** Does the argument token match the parameter type? */
    static boolean argMatches(String arg, Class<?> param, boolean promote, ClassLoader cl) {
        String p = descriptor(param);
        if (arg.equals(p)) {
            return true;
        }
        if (arg.startsWith("X")) {
            return !param.isPrimitive();
        }
        if (arg.startsWith("[") && arg.indexOf('X') > 0) {
            // an object array whose first element is null: any array of
            // references of that depth
            Class<?> c = param;
            for (int i = 0; i < arg.length() && arg.charAt(i) == '['; i++) {
                if (c == null || !c.isArray()) {
                    return false;
                }
                c = c.getComponentType();
            }
            return c != null && !c.isPrimitive();
        }
        if (!promote) {
            return false;
        }
        if (param.isPrimitive()) {
            return !isReference(arg) && widens(arg, p);
        }
        if (!isReference(arg)) {
            return false;
        }
        Class<?> a = classOf(arg, cl);
        return a != null && param.isAssignableFrom(a);
    }

    static boolean nameMatches(String declared, String wanted, int flags) {
        return (flags & EXACTCASE) != 0 ? declared.equals(wanted) : declared.equalsIgnoreCase(wanted);
    }

    // ---- member collection ------------------------------------------------

    static List<Class<?>> hierarchy(Class<?> c, int flags) {
        Set<Class<?>> seen = new LinkedHashSet<>();
        List<Class<?>> todo = new ArrayList<>();
        todo.add(c);
        while (!todo.isEmpty()) {
            Class<?> k = todo.remove(0);
            if (k == null || !seen.add(k)) {
                continue;
            }
            if ((flags & SUPERCLASSES) == 0) {
                break;
            }
            todo.add(k.getSuperclass());
            for (Class<?> i : k.getInterfaces()) {
                todo.add(i);
            }
        }
        return new ArrayList<>(seen);
    }

    /** The declared, non-synthetic members of the searched classes whose names match. */
    static <M extends Member> List<M> members(Class<?> c, String name, int flags,
                                              Function<Class<?>, M[]> declared) {
        List<M> out = new ArrayList<>();
        for (Class<?> k : hierarchy(c, flags)) {
            for (M m : declared.apply(k)) {
                if (!m.isSynthetic() && nameMatches(m.getName(), name, flags)) {
                    out.add(m);
                }
            }
        }
        return out;
    }

    static List<Method> methods(Class<?> c, String name, int flags) {
        return members(c, name, flags, Class::getDeclaredMethods);
    }

    static List<Field> fields(Class<?> c, String name, int flags) {
        return members(c, name, flags, Class::getDeclaredFields);
    }

    /** Is a more specific than b (the Java language's rule, for fixed arity)? */
    static boolean moreSpecific(Executable a, Executable b) {
        Class<?>[] pa = a.getParameterTypes();
        Class<?>[] pb = b.getParameterTypes();
        if (pa.length != pb.length) {
            return false;
        }
        for (int i = 0; i < pa.length; i++) {
            if (pa[i] == pb[i]) {
                continue;
            }
            if (pa[i].isPrimitive() && pb[i].isPrimitive()) {
                if (!widens(descriptor(pa[i]), descriptor(pb[i]))) {
                    return false;
                }
            } else if (pa[i].isPrimitive() || pb[i].isPrimitive() || !pb[i].isAssignableFrom(pa[i])) {
                return false;
            }
        }
        return true;
    }

    /**
     * The best of the executables matching the argument signature: exact
     * matches first, else (with promotion) the most specific applicable one,
     * else the first found.
     */
    static <E extends Executable> E choose(List<E> candidates, String argSig, int flags, ClassLoader cl) {
        String args = argSig == null ? "" : argSig;
        String ret = null;
        if (args.startsWith("(")) {
            args = args.substring(1);
        }
        int close = args.indexOf(')');
        if (close >= 0) {
            ret = args.substring(close + 1);
            args = args.substring(0, close);
        }
        List<String> toks = tokens(args);
        if (toks == null) {
            return null;
        }
        boolean checkRet = (flags & NORETURNCHECK) == 0 && ret != null && !ret.isEmpty();
        List<E> exact = new ArrayList<>();
        List<E> applicable = new ArrayList<>();
        for (E e : candidates) {
            Class<?>[] ps = e.getParameterTypes();
            if (ps.length != toks.size()) {
                continue;
            }
            if (checkRet && e instanceof Method && !descriptor(((Method) e).getReturnType()).equals(ret)) {
                continue;
            }
            boolean isExact = true;
            boolean ok = true;
            for (int i = 0; i < ps.length && ok; i++) {
                String p = descriptor(ps[i]);
                if (!toks.get(i).equals(p)) {
                    isExact = false;
                    ok = argMatches(toks.get(i), ps[i], (flags & PROMOTION) != 0, cl);
                }
            }
            if (isExact) {
                exact.add(e);
            } else if (ok) {
                applicable.add(e);
            }
        }
        if (!exact.isEmpty()) {
            return exact.get(0);
        }
        if (applicable.isEmpty()) {
            return null;
        }
        for (E a : applicable) {
            boolean best = true;
            for (E b : applicable) {
                if (a != b && !moreSpecific(a, b)) {
                    best = false;
                    break;
                }
            }
            if (best) {
                return a;
            }
        }
        return applicable.get(0);
    }

    static ClassLoader loaderFor(Class<?> c) {
        ClassLoader cl = c == null ? null : c.getClassLoader();
        return cl != null ? cl : ClassUtil.getLoader();
    }

    private static String unique(Set<String> names) {
        return names.size() == 1 ? names.iterator().next() : null;
    }

    // ---- the bridge's queries ---------------------------------------------

    public static String getSignatureByNameAndSig(Class<?> c, String name, String argSig, int flags) {
        if (c == null || name == null) {
            return null;
        }
        Method m = choose(methods(c, name, flags), argSig, flags, loaderFor(c));
        return m == null ? null : signature(m);
    }

    public static String getMethodRTNameByNameAndSig(Class<?> c, String name, String argSig, int flags) {
        if (c == null || name == null) {
            return null;
        }
        Method m = choose(methods(c, name, flags), argSig, flags, loaderFor(c));
        return m == null ? null : descriptor(m.getReturnType());
    }

    public static String getMethodNameUniqueMatch(Class<?> c, String name, int flags) {
        if (c == null || name == null) {
            return null;
        }
        Set<String> names = new LinkedHashSet<>();
        for (Method m : methods(c, name, flags)) {
            names.add(m.getName());
        }
        return unique(names);
    }

    public static int doesClassHaveMethod(Class<?> c, String name, int flags) {
        return c != null && name != null && !methods(c, name, flags).isEmpty() ? 1 : 0;
    }

    public static int doesClassHaveMethodAndSig(Class<?> c, String name, String argSig, int flags) {
        if (c == null || name == null) {
            return 0;
        }
        Method m = choose(methods(c, name, flags), argSig, flags, loaderFor(c));
        if (m == null) {
            return 0;
        }
        return Modifier.isStatic(m.getModifiers()) ? 2 : 1;
    }

    public static int doesClassHaveField(Class<?> c, String name, int flags) {
        return c != null && name != null && !fields(c, name, flags).isEmpty() ? 1 : 0;
    }

    public static String getFieldNameUniqueMatch(Class<?> c, String name, int flags) {
        if (c == null || name == null) {
            return null;
        }
        Set<String> names = new LinkedHashSet<>();
        for (Field f : fields(c, name, flags)) {
            names.add(f.getName());
        }
        return unique(names);
    }

    private static Field fieldWithType(Class<?> c, String name, String type, int flags) {
        for (Field f : fields(c, name, flags)) {
            if (type == null || argMatches(type, f.getType(), (flags & PROMOTION) != 0, loaderFor(c))) {
                return f;
            }
        }
        return null;
    }

    public static String getTypeByFieldNameAndType(Class<?> c, String name, String type, int flags) {
        if (c == null || name == null) {
            return null;
        }
        Field f = fieldWithType(c, name, type, flags);
        return f == null ? null : descriptor(f.getType());
    }

    public static String getTypeByFieldName(Class<?> c, String name, int flags) {
        return getTypeByFieldNameAndType(c, name, null, flags);
    }

    public static int doesClassHaveFieldWithType(Class<?> c, String name, String type, int flags) {
        if (c == null || name == null) {
            return 0;
        }
        Field f = fieldWithType(c, name, type, flags);
        if (f == null) {
            return 0;
        }
        return Modifier.isStatic(f.getModifiers()) ? 2 : 1;
    }

    public static int doesClassExist(String name) {
        try {
            return ClassUtil.findClass(name) != null ? 1 : 0;
        } catch (Throwable t) {
            return 0;
        }
    }

    public static String isObjectPrimitiveArray(Object o) {
        if (o == null || !o.getClass().isArray()) {
            return null;
        }
        Class<?> k = o.getClass();
        while (k.isArray()) {
            k = k.getComponentType();
        }
        return k.isPrimitive() ? o.getClass().getName() : null;
    }

    public static int isObjectAnArray(Object o) {
        return o != null && o.getClass().isArray() ? 1 : 0;
    }

    public static int getObjectArrayDepth(Object o) {
        if (o == null) {
            return -1;
        }
        int depth = 0;
        Class<?> k = o.getClass();
        while (k.isArray()) {
            depth++;
            k = k.getComponentType();
        }
        return depth;
    }

    static List<Constructor<?>> constructors(Class<?> c) {
        List<Constructor<?>> out = new ArrayList<>();
        for (Constructor<?> k : c.getDeclaredConstructors()) {
            if (!k.isSynthetic()) {
                out.add(k);
            }
        }
        return out;
    }
}
