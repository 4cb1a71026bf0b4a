package org.eclipse.swt.internal.opengl.glx;

/** Static GLX entry points; each call is logged and answers a fixed number. */
public class GLX {
  public static final StringBuilder log = new StringBuilder();

  private static synchronized void note(String call) {
    log.append(call).append('\n');
  }

  public static synchronized String drain() {
    String s = log.toString();
    log.setLength(0);
    return s;
  }

  public static int glXCreateContext(int display, XVisualInfo vis, int shareList, boolean direct) {
    note("glXCreateContext " + display + " " + (vis == null ? "null" : vis.depth) + " " + shareList + " " + direct);
    return 77;
  }

  public static int glXGetCurrentContext() {
    note("glXGetCurrentContext");
    return 0x5150;
  }

  public static int glXMakeCurrent(int display, int drawable, int context) {
    note("glXMakeCurrent " + display + " " + drawable + " " + context);
    return 1;
  }

  public static void glXDestroyContext(int display, int context) {
    note("glXDestroyContext " + display + " " + context);
  }
}
