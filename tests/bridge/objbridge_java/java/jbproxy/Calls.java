package jbproxy;

/** Test class of the exported interface: counted calls, a throwing method and a null result. */
public class Calls {
    public static int calls = 0;

    public Calls() {
    }

    public String name() {
        calls++;
        return "calls";
    }

    public void fail() {
        calls++;
        throw new IllegalStateException("thrown on purpose");
    }

    public Object nothing() {
        calls++;
        return null;
    }
}
