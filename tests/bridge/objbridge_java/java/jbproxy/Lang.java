package jbproxy;

import java.util.ArrayList;

/** Test class of the language-level tests: fields, overloads, returned objects, a throwing method. */
public class Lang {
    public int a = 5;
    public int b = 6;
    public String text = "lang";
    public static double ratio = 0.5;
    public static int made = 0;

    /** A nested class: its name keeps the '$'. */
    public static class Inner {
        public int depth = 1;
    }

    public Lang() {
        made++;
    }

    public Lang(int a) {
        this.a = a;
        made++;
    }

    public void touch() {
        a++;
    }

    public int m(int x, int y) {
        return x * 10 + y;
    }

    public int m(int x) {
        return -x;
    }

    public String m(String s) {
        return "string " + s;
    }

    public long wide(long x) {
        return x + 1;
    }

    public double dbl(double x) {
        return x;
    }

    public boolean truth(boolean z) {
        return z;
    }

    public char letter() {
        return '\u263A';
    }

    public ArrayList<String> list() {
        ArrayList<String> l = new ArrayList<>();
        l.add("x");
        return l;
    }

    public Inner inner() {
        return new Inner();
    }

    public Object nothing() {
        return null;
    }

    public String noText() {
        return null;
    }

    public int boom() {
        throw new IllegalArgumentException("boom");
    }

    /** The code points of a text, each as a decimal number, separated by blanks. */
    public static String codes(String s) {
        StringBuilder out = new StringBuilder();
        s.codePoints().forEach(c -> out.append(out.length() == 0 ? "" : " ").append(c));
        return out.toString() + " (" + s.length() + " units)";
    }

    /** The code points of each text, the texts separated by " | ". */
    public static String codes(String[] s) {
        StringBuilder out = new StringBuilder();
        for (String t : s) out.append(out.length() == 0 ? "" : " | ").append(codes(t));
        return out.toString();
    }

    /** The code points of the field text. */
    public String textCodes() {
        return codes(text);
    }

    public static int twice(int x) {
        return 2 * x;
    }

    public int sum(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9,
                   int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7, int b8, int b9,
                   int c0, int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, int c9, int d0) {
        return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9
            + c0 + c1 + c2 + c3 + c4 + c5 + c6 + c7 + c8 + c9 + d0;
    }
}
