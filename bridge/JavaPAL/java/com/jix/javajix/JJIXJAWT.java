package com.jix.javajix;

/** Native window handle of a drawing canvas. */
public class JJIXJAWT {
    static {
        System.loadLibrary("javajixb");
    }

    public static native long native_initAWT();
    public static native long native_lock(java.awt.Component component);
    public static native void native_unlock(long surface);
    public static native long native_getWindowHandle(long surface);
    public static native void native_printDSInfo(long surface);
}
