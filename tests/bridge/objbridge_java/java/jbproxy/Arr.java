package jbproxy;

import java.util.Arrays;

/** Test class of the language-level array tests: arguments changed in place, array results, array fields. */
public class Arr {
    public int[] data = {1, 2, 3};
    public double[][] plane = {{1.5, 2.5}, {3.5, 4.5}};
    public String[] words = {"p", "q"};
    public int first = 0;

    public Arr() {
    }

    /** The constructor writes into its argument: the caller's array sees it. */
    public Arr(int[] init) {
        first = init[0];
        init[0] = 99;
    }

    public void twice(int[] a) {
        for (int i = 0; i < a.length; i++) {
            a[i] *= 2;
        }
    }

    public void twiceLong(long[] a) {
        for (int i = 0; i < a.length; i++) {
            a[i] *= 2;
        }
    }

    public void inc(short[] a) {
        for (int i = 0; i < a.length; i++) {
            a[i]++;
        }
    }

    public void negate(double[][] a) {
        for (double[] row : a) {
            for (int j = 0; j < row.length; j++) {
                row[j] = -row[j];
            }
        }
    }

    /** A parameter declared Object: a float[] is changed through it. */
    public void scale(Object o) {
        if (o instanceof float[]) {
            float[] f = (float[]) o;
            for (int i = 0; i < f.length; i++) {
                f[i] *= 10;
            }
        }
    }

    public String kinds(Object o, int k) {
        return o.getClass().getName() + " " + k;
    }

    public String show(int[][] a) {
        return Arrays.deepToString(a);
    }

    public String show3(long[][][] a) {
        return Arrays.deepToString(a);
    }

    public boolean isGrid(int[][] a) {
        return Arrays.deepEquals(a, new int[][] {{1, 3, 5}, {2, 4, 6}});
    }

    public String bools(boolean[] z) {
        return Arrays.toString(z);
    }

    public String shorts(short[] s) {
        return Arrays.toString(s);
    }

    public String join(String[] s) {
        return String.join(",", Arrays.asList(s).stream().map(String::valueOf).toArray(String[]::new));
    }

    public void upper(String[] s) {
        for (int i = 0; i < s.length; i++) {
            s[i] = s[i] == null ? "NULL" : s[i].toUpperCase();
        }
    }

    public void swap(Object[] o) {
        Object t = o[0];
        o[0] = o[1];
        o[1] = t;
    }

    public String texts(StringBuilder[] b) {
        StringBuilder out = new StringBuilder();
        for (StringBuilder e : b) {
            out.append(e == null ? "null" : e.toString()).append(';');
        }
        return out.toString();
    }

    public String which(String[] s) {
        return "String[] " + (s == null ? "null" : String.valueOf(s.length));
    }

    public String which(Object[] o) {
        return "Object[] " + (o == null ? "null" : String.valueOf(o.length));
    }

    public Object grid() {
        return new int[][] {{1, 2, 3}, {4, 5, 6}};
    }

    public long[][][] cube() {
        long[][][] c = new long[2][3][4];
        for (int i = 0; i < 2; i++) {
            for (int j = 0; j < 3; j++) {
                for (int k = 0; k < 4; k++) {
                    c[i][j][k] = 100 * i + 10 * j + k;
                }
            }
        }
        return c;
    }

    public String[] names() {
        return new String[] {"alpha", null, "gamma"};
    }

    public Object namesAsObject() {
        return new String[] {"x", "y"};
    }

    public boolean[] truths() {
        return new boolean[] {true, false, true};
    }

    public char[] chars() {
        return new char[] {'A', '\u263A'};
    }

    public byte[] bytes() {
        return new byte[] {-1, 2};
    }

    public short[] shortsOut() {
        return new short[] {-2, 300};
    }

    public float[] floats() {
        return new float[] {1.5f, -2.25f};
    }

    public int[] empty() {
        return new int[0];
    }

    public int[] none() {
        return null;
    }

    public int[][] ragged() {
        return new int[][] {{1, 2}, {3}, {4, 5, 6}};
    }

    public int[][] nullRow() {
        return new int[][] {{1, 2}, null, {5, 6}};
    }

    public Object deep9() {
        return new int[1][1][1][1][1][1][1][1][1];
    }

    /** Replaces the contents: the caller's variable takes the new values. */
    public void fillFloats(double[] d) {
        d[0] = 2.9;
        d[1] = -2.9;
        d[2] = 300.7;
        d[3] = 1e19;
    }
}
