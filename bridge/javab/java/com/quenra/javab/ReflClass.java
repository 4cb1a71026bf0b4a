package com.quenra.javab;

import java.lang.reflect.Constructor;

/** Constructor queries of the bridge (flags as in ReflObject). */
public class ReflClass {
    public static String getCtorSignatureByNameAndSig(String className, String argSig, int flags) {
        Class<?> c;
        try {
            c = ClassUtil.findClass(className);
        } catch (ClassNotFoundException | LinkageError e) {
            return null;
        }
        Constructor<?> k = ReflObject.choose(ReflObject.constructors(c), argSig, flags, ReflObject.loaderFor(c));
        return k == null ? null : ReflObject.signature(k);
    }
}
