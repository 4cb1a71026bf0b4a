package com.jix.javajix;

/** Status and value of a call that returns a value. */
public class JJIXReturnObject {
    private final long status;
    private final Object value;

    public JJIXReturnObject(long status, Object value) {
        this.status = status;
        this.value = value;
    }

    public long getStatus() {
        return status;
    }

    public Object getValue() {
        return value;
    }
}
