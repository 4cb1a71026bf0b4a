package com.jix.javajix;

/** A String value crossing to or from the language. */
public class JJIXString {
    private String value;

    public JJIXString(String value) {
        this.value = value;
    }

    public String get() {
        return value;
    }

    public void set(String value) {
        this.value = value;
    }

    public String stringValue() {
        return value;
    }
}
