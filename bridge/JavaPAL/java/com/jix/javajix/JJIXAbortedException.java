package com.jix.javajix;

/** Thrown for the code JJIXConst.JIX_ABORTED. */
public class JJIXAbortedException extends JJIXException {
    private static final long serialVersionUID = 1L;

    public JJIXAbortedException(long code, String message) {
        super(code, message);
    }
}
