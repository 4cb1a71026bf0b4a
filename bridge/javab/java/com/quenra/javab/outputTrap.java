package com.quenra.javab;

import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;

/**
 * Takes over System.out and System.err: all Java output goes to
 * the bridge's print routine through the native method nativePrint. When the
 * native is not bound (or fails) the text goes to the stream that was there
 * before.
 */
public class outputTrap extends OutputStream {
    private static PrintStream savedOut;
    private static PrintStream savedErr;
    private static boolean installed;

    private final PrintStream fallback;
    private final StringBuilder pending = new StringBuilder();
    private final java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();

    public static native void nativePrint(String text);

    public outputTrap(PrintStream fallback) {
        this.fallback = fallback;
    }

    /** Replaces System.out and System.err with trapping streams (once). */
    public static synchronized void install() {
        if (installed) {
            return;
        }
        savedOut = System.out;
        savedErr = System.err;
        System.setOut(new PrintStream(new outputTrap(savedOut), true));
        System.setErr(new PrintStream(new outputTrap(savedErr), true));
        installed = true;
    }

    /** Gives the streams back. */
    public static synchronized void uninstall() {
        if (!installed) {
            return;
        }
        System.out.flush();
        System.err.flush();
        System.setOut(savedOut);
        System.setErr(savedErr);
        installed = false;
    }

    public static synchronized boolean isInstalled() {
        return installed;
    }

    @Override
    public synchronized void write(int b) {
        bytes.write(b);
        if (b == '\n') {
            flush();
        }
    }

    @Override
    public synchronized void write(byte[] b, int off, int len) {
        bytes.write(b, off, len);
        for (int i = off; i < off + len; i++) {
            if (b[i] == '\n') {
                flush();
                return;
            }
        }
    }

    @Override
    public synchronized void flush() {
        if (bytes.size() == 0) {
            return;
        }
        String text = new String(bytes.toByteArray(), Charset.defaultCharset());
        bytes.reset();
        try {
            nativePrint(text);
        } catch (Throwable t) {
            if (fallback != null) {
                fallback.print(text);
                fallback.flush();
            }
        }
    }
}
