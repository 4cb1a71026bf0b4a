package com.jix.javajix;

/** A Object value crossing to or from the language. */
public class JJIXArray {
    private Object value;

    public JJIXArray(Object value) {
        this.value = value;
    }

    public Object get() {
        return value;
    }

    public void set(Object value) {
        this.value = value;
    }

    public Object getValue() {
        return value;
    }
}
