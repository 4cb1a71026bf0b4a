#!/usr/bin/env python3
"""Compares the JNI signatures of the stub classes (javap -s) with the
signatures that the binding looks up: every member below must exist with
exactly this descriptor.

usage: check_signatures.py JAVAP CLASSPATH
"""
import subprocess
import sys

Z = "com/quenra/zaze/qax/"
DM = "com/quenra/jixdt/core/qax/debugmodel/"
S = "Ljava/lang/String;"
O = "Ljava/lang/Object;"
EXPECTED = {
    # The natives as the library implements them (arguments and results).
    "com.quenra.jixdt.core.qax.QAX_Access": [
        ("QAX_RegisterJava", "(" + O + ")V"), ("QAX_Start", "([" + S + ")V"), ("QAX_Stop", "()V"),
        ("QAX_DetachRemoteClient", "()V"), ("QAX_ExecuteString", "(" + S + "ZZZ)V"),
        ("QAX_UpdateBreakpoint", "(I" + O + ")V"), ("QAX_GetRecallHistory", "(" + O + ")V"),
        ("QAX_ClearRecallHistory", "()V"), ("QAX_AnswerGetKeyboard", "(L" + Z + "KeyboardEvent;)I"),
        ("QAX_AnswerReadProgramLine", "(" + S + ")V"), ("QAX_AnswerReadIOLine", "(" + S + ")I"),
        ("QAX_AnswerModalMessage", "()I"), ("QAX_RequestAbort", "()I"), ("QAX_IsQueueEmpty", "()Z"),
        ("QAX_AtomicLock", "()V"), ("QAX_AtomicUnlock", "()V"), ("QAX_GetVar", "(" + S + ")L" + Z + "JIXVariable;"),
        ("QAX_SetTTYSize", "(II)V"), ("QAX_GetPreferences", "(" + O + ")V"), ("QAX_SetPreferences", "(" + O + ")V"),
        ("QAX_UpdateVariableValue", "(I" + S + ")V"), ("QAX_GetRenderMode", "()I"), ("QAX_GetHandle", "()I"),
        ("QAX_GetVisualInfo", "()I"), ("QAX_GetWindowHandle", "(Lorg/eclipse/swt/widgets/Control;)I"),
        ("QAX_SetGdkWindowAttrVisual", "(Lorg/eclipse/swt/internal/gtk/GdkWindowAttr;I)V"),
        ("QAX_OS_gtk_widget_realize", "(I)V"), ("QAX_OS_GTK_WIDGET_WINDOW", "(I)I"),
        ("QAX_OS_gdk_x11_drawable_get_xdisplay", "(I)I"), ("QAX_OS_gdk_screen_get_default", "()I"),
        ("QAX_OS_gdk_x11_screen_lookup_visual", "(II)I"),
        ("QAX_OS_gdk_window_new", "(ILorg/eclipse/swt/internal/gtk/GdkWindowAttr;I)I"),
        ("QAX_OS_gdk_window_set_user_data", "(II)V"), ("QAX_OS_gdk_window_set_back_pixmap", "(IIZ)V"),
        ("QAX_OS_gdk_x11_drawable_get_xid", "(I)I"), ("QAX_OS_gdk_window_show", "(I)V"),
        ("QAX_OS_gdk_window_move", "(III)V"), ("QAX_OS_gdk_window_resize", "(III)V"),
        ("QAX_OS_gdk_window_destroy", "(I)V"),
        ("QAX_GLX_glXCreateContext", "(ILorg/eclipse/swt/internal/opengl/glx/XVisualInfo;IZ)I"),
        ("QAX_GLX_glXGetCurrentContext", "()I"), ("QAX_GLX_glXMakeCurrent", "(III)I"),
        ("QAX_GLX_glXDestroyContext", "(II)V"),
    ],
    "com.quenra.jixdt.core.qax.Workbench": [
        ("serverReady", "()V"),
        ("sendMessageToWorkbench", "(Ljava/lang/String;I)V"),
        ("createStackFramesDTO", "()L" + Z + "StackFramesDTO;"),
        ("createSystemVariableDTO", "()L" + Z + "SystemVariableDTO;"),
        ("createHeapVariableDTO", "()L" + Z + "HeapVariableDTO;"),
        ("createStackFrame", "(L" + Z + "IJIXStackFrameContainer;Ljava/lang/String;Ljava/lang/String;III)L" + DM
         + "JIXStackFrame;"),
        ("createVariable", "(L" + Z + "IJIXVariableContainer;ILjava/lang/String;Ljava/lang/String;IJILjava/lang/String;"
         "Ljava/lang/String;Ljava/lang/String;)L" + DM + "JIXVariable;"),
        ("commandStarted", "()V"),
        ("commandFinished", "(ILjava/lang/String;D)V"),
        ("interpreterStopped", "(Ljava/lang/String;Ljava/lang/String;II)V"),
        ("suspendDebugModel", "(L" + Z + "StackFramesDTO;L" + Z + "SystemVariableDTO;L" + Z + "HeapVariableDTO;)V"),
        ("showBreakpoint", "(L" + Z + "DebugInfoDTO;)V"),
        ("breakpointMoved", "(L" + Z + "DebugInfoDTO;)V"),
        ("createDebugInfoDTO", "(IIIIIZZLjava/lang/String;Ljava/lang/String;)L" + Z + "DebugInfoDTO;"),
        ("compilerOpenFile", "(Ljava/lang/String;)V"),
        ("createCompileErrorContext", "(IILjava/lang/String;)L" + Z + "CompileErrorContext;"),
        ("setJIXOutputContext", "(IL" + Z + "CompileErrorContext;)V"),
        ("requestResetConfirm", "()Z"),
        ("resetDone", "()V"),
        ("requestOpenFile", "(Ljava/lang/String;)V"),
        ("requestModalResponse", "(ZLjava/lang/String;Ljava/lang/String;)V"),
        ("mainVariableDeleted", "(Ljava/lang/String;)V"),
        ("pathChanged", "(Ljava/lang/String;)V"),
        ("workingDirChanged", "(Ljava/lang/String;)V"),
        ("promptChanged", "(Ljava/lang/String;)V"),
        ("helpTopic", "(Ljava/lang/String;)V"),
        ("variablesChanged", "()V"),
        ("exitDone", "(I)V"),
        ("error", "(I)V"),
        ("deathHint", "()V"),
        ("requestGetKeyboard", "(I)V"),
        ("requestProgramLine", "()V"),
        ("requestIOLine", "(Ljava/lang/String;)V"),
        ("jixNotify", "(Ljava/lang/String;L" + Z + "JIXVariable;L" + Z + "JIXVariable;)J"),
        ("getAppWindow", "()J"),
    ],
    "com.quenra.zaze.qax.JIXVariable": [
        ("createJIXVariable", "()L" + Z + "JIXVariable;"),
        ("setByte", "(B)V"), ("setInt", "(S)V"), ("setUint", "(S)V"), ("setLong", "(I)V"), ("setUlong", "(I)V"),
        ("setLong64", "(J)V"), ("setUlong64", "(J)V"), ("setFloat", "(F)V"), ("setDouble", "(D)V"),
        ("setString", "(Ljava/lang/String;)V"), ("setUnsupportedType", "(I)V"),
    ],
    "com.quenra.zaze.qax.StackFramesDTO": [("setSizes", "(III)V")],
    "com.quenra.zaze.qax.KeyboardEvent": [("m_character", "C")],
    "com.quenra.jixdt.core.qax.Breakpoint": [
        ("getFilePath", "()Ljava/lang/String;"), ("getLine", "()I"), ("getBreakOnce", "()Z"),
        ("getBreakAfter", "()I"), ("getBreakCondition", "()Ljava/lang/String;"), ("getOnRecompile", "()Z"),
    ],
    "com.quenra.jixdt.core.qax.Lines": [
        ("addRBuf", "(Ljava/lang/String;)V"), ("addPref", "(Ljava/lang/String;)V"), ("getNumPrefs", "()I"),
        ("getPref", "(I)Ljava/lang/String;"),
    ],
    "org.eclipse.swt.widgets.Control": [("handle", "J")],
    "org.eclipse.swt.internal.gtk.GdkWindowAttr": [("visual", "I")],
    "org.eclipse.swt.internal.gtk.OS": [
        ("gtk_widget_realize", "(I)V"), ("GTK_WIDGET_WINDOW", "(I)I"), ("gdk_x11_drawable_get_xdisplay", "(I)I"),
        ("gdk_screen_get_default", "()I"), ("gdk_x11_screen_lookup_visual", "(II)I"),
        ("gdk_window_new", "(ILorg/eclipse/swt/internal/gtk/GdkWindowAttr;I)I"),
        ("gdk_window_set_user_data", "(II)V"), ("gdk_window_set_back_pixmap", "(IIZ)V"),
        ("gdk_x11_drawable_get_xid", "(I)I"), ("gdk_window_show", "(I)V"), ("gdk_window_move", "(III)V"),
        ("gdk_window_resize", "(III)V"), ("gdk_window_destroy", "(I)V"),
    ],
    "org.eclipse.swt.internal.opengl.glx.GLX": [
        ("glXCreateContext", "(ILorg/eclipse/swt/internal/opengl/glx/XVisualInfo;IZ)I"),
        ("glXGetCurrentContext", "()I"), ("glXMakeCurrent", "(III)I"), ("glXDestroyContext", "(II)V"),
    ],
}


def members(javap, classpath, cls):
    out = subprocess.run([javap, "-s", "-p", "-cp", classpath, cls], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    found = set()
    for i, line in enumerate(out):
        line = line.strip()
        if line.startswith("descriptor:") and i > 0:
            decl = out[i - 1].strip().rstrip(";")
            head = decl.split("(")[0].split()
            if head:
                found.add((head[-1], line.split(":", 1)[1].strip()))
    return found


def main():
    javap, classpath = sys.argv[1], sys.argv[2]
    bad = 0
    for cls, wanted in EXPECTED.items():
        have = members(javap, classpath, cls)
        for name, sig in wanted:
            if (name, sig) not in have:
                print(f"{cls}: no member {name} {sig}")
                bad += 1
    print(f"{sum(len(v) for v in EXPECTED.values())} signatures checked, {bad} missing")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
