package com.quenra.javab;

/** The Java side of a bridge session as the language sees it: it keeps the last Java exception. */
public class JIXJavaBridgeSession {
    private Throwable lastException;

    public synchronized void setException(Throwable t) {
        lastException = t;
    }

    public synchronized Throwable getException() {
        return lastException;
    }

    /** The last exception's class and message, or null when there was none. */
    public synchronized String getExceptionText() {
        return lastException == null ? null : lastException.toString();
    }

    public synchronized void clearException() {
        lastException = null;
    }
}
