package com.jix.javajix;

/** A int value crossing to or from the language. */
public class JJIXInteger {
    private int value;

    public JJIXInteger(int value) {
        this.value = value;
    }

    public int get() {
        return value;
    }

    public void set(int value) {
        this.value = value;
    }

    public int intValue() {
        return value;
    }
}
