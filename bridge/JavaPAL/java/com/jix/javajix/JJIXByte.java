package com.jix.javajix;

/** A byte value crossing to or from the language. */
public class JJIXByte {
    private byte value;

    public JJIXByte(byte value) {
        this.value = value;
    }

    public byte get() {
        return value;
    }

    public void set(byte value) {
        this.value = value;
    }

    public byte byteValue() {
        return value;
    }
}
