package com.quenra.javab;

/** Small reflection helpers. */
public class ReflUtil {
    /** The object's class name with '.' separators (null for a null object). */
    public static String getClassName(Object o) {
        return o == null ? null : o.getClass().getName();
    }
}
