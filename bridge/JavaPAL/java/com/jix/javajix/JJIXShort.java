package com.jix.javajix;

/** A short value crossing to or from the language. */
public class JJIXShort {
    private short value;

    public JJIXShort(short value) {
        this.value = value;
    }

    public short get() {
        return value;
    }

    public void set(short value) {
        this.value = value;
    }

    public short shortValue() {
        return value;
    }
}
