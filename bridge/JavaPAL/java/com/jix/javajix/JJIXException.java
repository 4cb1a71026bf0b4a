package com.jix.javajix;

/** A failure reported by the language's side, with its code. */
public class JJIXException extends Exception {
    private static final long serialVersionUID = 1L;
    private final long code;

    public JJIXException(long code, String message) {
        super(message);
        this.code = code;
    }

    public long getCode() {
        return code;
    }
}
