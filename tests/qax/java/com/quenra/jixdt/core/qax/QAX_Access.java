package com.quenra.jixdt.core.qax;

import com.quenra.zaze.qax.JIXVariable;
import com.quenra.zaze.qax.KeyboardEvent;
import org.eclipse.swt.internal.gtk.GdkWindowAttr;
import org.eclipse.swt.internal.opengl.glx.XVisualInfo;
import org.eclipse.swt.widgets.Control;

/**
 * The natives of the development-environment link. The library is loaded here
 * unless the program that made the virtual machine has bound the natives itself
 * (system property qax.natives.bound).
 */
public class QAX_Access {
  static {
    if (!Boolean.getBoolean("qax.natives.bound")) System.loadLibrary("jix_qax");
  }

  public static native void QAX_RegisterJava(Object workbench);
  public static native void QAX_Start(String[] arguments);
  public static native void QAX_Stop();
  public static native void QAX_DetachRemoteClient();
  public static native void QAX_ExecuteString(String statement, boolean hidden, boolean update, boolean sync);
  public static native void QAX_UpdateBreakpoint(int operation, Object breakpoint);
  public static native void QAX_GetRecallHistory(Object sink);
  public static native void QAX_ClearRecallHistory();
  public static native int QAX_AnswerGetKeyboard(KeyboardEvent event);
  public static native void QAX_AnswerReadProgramLine(String line);
  public static native int QAX_AnswerReadIOLine(String line);
  public static native int QAX_AnswerModalMessage();
  public static native int QAX_RequestAbort();
  public static native boolean QAX_IsQueueEmpty();
  public static native void QAX_AtomicLock();
  public static native void QAX_AtomicUnlock();
  public static native JIXVariable QAX_GetVar(String name);
  public static native void QAX_SetTTYSize(int lines, int columns);
  public static native void QAX_GetPreferences(Object sink);
  public static native void QAX_SetPreferences(Object source);
  public static native void QAX_UpdateVariableValue(int reference, String value);

  public static native int QAX_GetRenderMode();
  public static native int QAX_GetHandle();
  public static native int QAX_GetVisualInfo();
  public static native int QAX_GetWindowHandle(Control control);
  public static native void QAX_SetGdkWindowAttrVisual(GdkWindowAttr attributes, int visual);
  public static native void QAX_OS_gtk_widget_realize(int widget);
  public static native int QAX_OS_GTK_WIDGET_WINDOW(int widget);
  public static native int QAX_OS_gdk_x11_drawable_get_xdisplay(int drawable);
  public static native int QAX_OS_gdk_screen_get_default();
  public static native int QAX_OS_gdk_x11_screen_lookup_visual(int screen, int xvisualid);
  public static native int QAX_OS_gdk_window_new(int parent, GdkWindowAttr attributes, int mask);
  public static native void QAX_OS_gdk_window_set_user_data(int window, int data);
  public static native void QAX_OS_gdk_window_set_back_pixmap(int window, int pixmap, boolean parentRelative);
  public static native int QAX_OS_gdk_x11_drawable_get_xid(int drawable);
  public static native void QAX_OS_gdk_window_show(int window);
  public static native void QAX_OS_gdk_window_move(int window, int x, int y);
  public static native void QAX_OS_gdk_window_resize(int window, int width, int height);
  public static native void QAX_OS_gdk_window_destroy(int window);
  public static native int QAX_GLX_glXCreateContext(int display, XVisualInfo vis, int share, boolean direct);
  public static native int QAX_GLX_glXGetCurrentContext();
  public static native int QAX_GLX_glXMakeCurrent(int display, int drawable, int context);
  public static native void QAX_GLX_glXDestroyContext(int display, int context);
}
