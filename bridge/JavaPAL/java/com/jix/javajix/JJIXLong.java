package com.jix.javajix;

/** A long value crossing to or from the language. */
public class JJIXLong {
    private long value;

    public JJIXLong(long value) {
        this.value = value;
    }

    public long get() {
        return value;
    }

    public void set(long value) {
        this.value = value;
    }

    public long longValue() {
        return value;
    }

    public void setValue(long v) {
        value = v;
    }
}
