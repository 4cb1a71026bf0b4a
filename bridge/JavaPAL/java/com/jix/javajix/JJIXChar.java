package com.jix.javajix;

/** A char value crossing to or from the language. */
public class JJIXChar {
    private char value;

    public JJIXChar(char value) {
        this.value = value;
    }

    public char get() {
        return value;
    }

    public void set(char value) {
        this.value = value;
    }

    public byte byteValue() {
        return (byte) value;
    }
}
