package com.jix.javajix;

/** A boolean value crossing to or from the language. */
public class JJIXBoolean {
    private boolean value;

    public JJIXBoolean(boolean value) {
        this.value = value;
    }

    public boolean get() {
        return value;
    }

    public void set(boolean value) {
        this.value = value;
    }

    public int intValue() {
        return value ? 1 : 0;
    }
}
