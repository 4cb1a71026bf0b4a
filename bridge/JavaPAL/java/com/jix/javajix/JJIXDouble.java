package com.jix.javajix;

/** A double value crossing to or from the language. */
public class JJIXDouble {
    private double value;

    public JJIXDouble(double value) {
        this.value = value;
    }

    public double get() {
        return value;
    }

    public void set(double value) {
        this.value = value;
    }

    public double doubleValue() {
        return value;
    }
}
