package jbtest;

/** Test class of the bridge's native tests: overloads, statics, fields of every type. */
public class Sample extends Base {
    public boolean z = true;
    public byte b = 1;
    public char c = 'c';
    public short s = 2;
    public int i = 3;
    public long j = 4L;
    public float f = 5.5f;
    public double d = 6.25;
    public String str = "text";
    public int[] ints = {1, 2, 3};
    public static int staticInt = 42;
    public static String staticStr = "static";

    public Sample() {
    }

    public Sample(int i) {
        this.i = i;
    }

    public Sample(String str) {
        this.str = str;
    }

    public int twice(int x) {
        return 2 * x;
    }

    public long twice(long x) {
        return 3 * x;
    }

    public double twice(double x) {
        return 4 * x;
    }

    public String echo(Object o) {
        return "object";
    }

    public boolean truthy(boolean z) {
        return z;
    }

    public String flag(boolean z) {
        return "boolean";
    }

    public String flag(long x) {
        return "long";
    }

    public String pick(String[] s) {
        return "String[]";
    }

    public String pick(Object[] o) {
        return "Object[]";
    }

    public String pick(int[] a) {
        return "int[]";
    }

    public String echo(String s) {
        return "string";
    }

    public long wide(long x) {
        return x;
    }

    public static int add(int a, int b) {
        return a + b;
    }

    public String nothing() {
        return null;
    }

    public String name() {
        return "sample";
    }

    public int touched;

    public void touch() {
        touched++;
    }

    public void fail() {
        throw new IllegalStateException("sample failure");
    }

    public static void staticFail() {
        throw new IllegalArgumentException("static failure");
    }

    /** Prints through System.out (the output trap's path). */
    public static void say(String text) {
        System.out.println(text);
        System.out.flush();
    }

    public int[][] grid() {
        return new int[2][3];
    }

    public String[] names() {
        return new String[] {"a", "b"};
    }

    /** A nested class. */
    public static class Inner {
        public int v = 9;

        public int value() {
            return v;
        }
    }
}
