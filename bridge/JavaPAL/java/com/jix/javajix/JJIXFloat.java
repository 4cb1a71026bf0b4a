package com.jix.javajix;

/** A float value crossing to or from the language. */
public class JJIXFloat {
    private float value;

    public JJIXFloat(float value) {
        this.value = value;
    }

    public float get() {
        return value;
    }

    public void set(float value) {
        this.value = value;
    }

    public float floatValue() {
        return value;
    }
}
