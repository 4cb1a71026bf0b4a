package jbproxy;

/** Test class of the proxy tests: statics and instance members, counted calls. */
public class Target {
    public static int calls = 0;
    public int value = 7;
    public String label = "target";
    public static String shared = "shared";

    public Target() {
    }

    public Target(int value) {
        this.value = value;
    }

    public int scaled(int factor) {
        calls++;
        return value * factor;
    }

    public static int plus(int a, int b) {
        calls++;
        return a + b;
    }

    /** Two methods whose names differ only in case. */
    public int twin() {
        calls++;
        return 1;
    }

    public int TWIN() {
        calls++;
        return 2;
    }

    public void bump() {
        calls++;
        value++;
    }
}
