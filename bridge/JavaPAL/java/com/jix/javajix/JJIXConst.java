package com.jix.javajix;

/** Constants of the adapter; nativeInitJPAL sets every field. */
public class JJIXConst {
    // Read before any native was called, the fields still hold their values.
    static {
        JJIXPAL.load();
    }

    public static int CONTROL_INPROC;
    public static int CONTROL_OUTPROC;
    public static int PARMFLAG_CONST;
    public static int PARMFLAG_IN_OUT;
    public static int PARMFLAG_RETVAL;
    public static int PARMFLAG_CONVMAJORITY;
    public static int PARMFLAG_MASK;
    public static int JIX_BUSY;
    public static int JIX_ABORTED;
    public static int JIX_NOTHING_TO_ABORT;
    public static int ACM_READY;
    public static int ACM_EXECUTING;
    public static int ACM_COMPLETED;
    public static int ACM_TERMINATEDWITHERROR;
    public static int ACM_ABORTED;
    public static int IMS_NULL;
    public static int IMS_VIZ_EXIT;
    public static int IMS_CURSOR_CHANGE;
    public static int IMS_SUBSCRIBE_ALL;
    public static int VIZ_NOTICE_PROCESS_ABORTED;
}
