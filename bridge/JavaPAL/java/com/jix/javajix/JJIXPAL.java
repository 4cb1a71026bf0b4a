package com.jix.javajix;

/**
 * Native entry points of the Java adapter library javajixb, and the static
 * callbacks that the library calls on the bridge middle layer's threads.
 */
public class JJIXPAL {
    // The adapter is ready once the class is: a program need not call
    // nativeInitJPAL first (a later call does nothing).
    static {
        System.loadLibrary("javajixb");
        nativeInitJPAL();
    }

    /** Makes the adapter ready (loading this class does). */
    static void load() {
    }

    public static native void nativeInitJPAL();
    public static native void nativeShutdownJPAL();
    public static native int nativeGetDebugLevel();
    public static native boolean nativeIsRetValBad(long value);
    public static native String nativeGetLastBMLError(JJIXLong holder);
    public static native void nativeThrowJJIXException(long code, String message) throws JJIXException;
    public static native long nativeRegisterWrapper(String className, int control, String processName);
    public static native long nativeReleaseWrapper(int cookie);
    public static native long nativeCreateObject(int cookie, int count, Object[] args, int[] flags, int window,
                                                 String extra);
    public static native long nativeDestroyObject(int cookie);
    public static native int nativeAttachObject(int cookie, int heapId, String variableName);
    public static native long nativeObjRefCookie2HVID(int clientCookie, int referencedCookie);
    public static native long nativeCallProcedure(int cookie, String method, int count, Object[] args, int[] flags);
    public static native JJIXReturnObject nativeCallFunction(int cookie, String method, int count, Object[] args,
                                                             int[] flags, int resultFlags);
    public static native long nativeSetProperty(int cookie, String property, Object value, int flags);
    public static native JJIXReturnObject nativeGetProperty(int cookie, String property, int flags);
    public static native String nativeGetObjVariableName(int cookie);
    public static native JJIXReturnObject nativeGetJIXVariable(int cookie, String name);
    public static native int nativeSetJIXVariable(int cookie, String name, Object value);
    public static native int nativeExecuteString(int cookie, String statement);
    public static native long nativeAbort(int cookie);
    public static native long nativeBMLBeginTransaction(int cookie);
    public static native int nativeBMLEndTransaction(int cookie);
    public static native void nativeRegisterOutputCallback();
    public static native void nativeUnregisterOutputCallback();
    public static native void nativeRegisterNotifyCallback(int cookie);
    public static native void nativeUnregisterNotifyCallback(int cookie);
    public static native long nativeOnExpose(int cookie, java.awt.Component component);
    public static native long nativeOnEvent(int cookie, java.awt.AWTEvent event, JJIXKeyEventExtra extra);
    public static native int nativeComputeGCData();
    public static native long nativeGetGCData(int which);
    public static native void dumpMemoryMap();

    /** Receivers of the routed output, notifications and errors; null drops them. */
    public interface Listener {
        void output(long number, String text);
        void cursorChange(long cookie, String cursor);
        void notify(long cookie, String a, String b);
        void lastError(long cookie, String text);
    }

    private static volatile Listener listener;
    private static volatile String lastError;

    public static void setListener(Listener l) {
        listener = l;
    }

    public static String getLastErrorText() {
        return lastError;
    }

    public static void routeJIXOutputToObject(long number, String text) {
        Listener l = listener;
        if (l != null) {
            l.output(number, text);
        } else if (text != null) {
            System.out.println(text);
        }
    }

    public static void routeCursorChangeToObject(long cookie, String cursor) {
        Listener l = listener;
        if (l != null) {
            l.cursorChange(cookie, cursor);
        }
    }

    public static void routeNotifyToObject(long cookie, String a, String b) {
        Listener l = listener;
        if (l != null) {
            l.notify(cookie, a, b);
        }
    }

    public static void setLastError(long cookie, String text) {
        lastError = text;
        Listener l = listener;
        if (l != null) {
            l.lastError(cookie, text);
        }
    }
}
