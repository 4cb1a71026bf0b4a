package com.jix.javajix;

/** Thrown for the code JJIXConst.JIX_BUSY. */
public class JJIXBusyException extends JJIXException {
    private static final long serialVersionUID = 1L;

    public JJIXBusyException(long code, String message) {
        super(code, message);
    }
}
