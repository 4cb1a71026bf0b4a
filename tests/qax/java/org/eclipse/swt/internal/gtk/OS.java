package org.eclipse.swt.internal.gtk;

/** Static GTK and GDK entry points; each call is logged and answers a fixed number. */
public class OS {
  public static final StringBuilder log = new StringBuilder();

  private static synchronized void note(String call) {
    log.append(call).append('\n');
  }

  public static synchronized String drain() {
    String s = log.toString();
    log.setLength(0);
    return s;
  }

  public static void gtk_widget_realize(int widget) {
    note("gtk_widget_realize " + widget);
  }

  public static int GTK_WIDGET_WINDOW(int widget) {
    note("GTK_WIDGET_WINDOW " + widget);
    return widget + 1000;
  }

  public static int gdk_x11_drawable_get_xdisplay(int drawable) {
    note("gdk_x11_drawable_get_xdisplay " + drawable);
    return drawable + 2000;
  }

  public static int gdk_screen_get_default() {
    note("gdk_screen_get_default");
    return 4711;
  }

  public static int gdk_x11_screen_lookup_visual(int screen, int xvisualid) {
    note("gdk_x11_screen_lookup_visual " + screen + " " + xvisualid);
    return screen * 100 + xvisualid;
  }

  public static int gdk_window_new(int parent, GdkWindowAttr attributes, int mask) {
    note("gdk_window_new " + parent + " " + (attributes == null ? "null" : attributes.visual) + " " + mask);
    return parent + mask;
  }

  public static void gdk_window_set_user_data(int window, int data) {
    note("gdk_window_set_user_data " + window + " " + data);
  }

  public static void gdk_window_set_back_pixmap(int window, int pixmap, boolean parentRelative) {
    note("gdk_window_set_back_pixmap " + window + " " + pixmap + " " + parentRelative);
  }

  public static int gdk_x11_drawable_get_xid(int drawable) {
    note("gdk_x11_drawable_get_xid " + drawable);
    return drawable + 3000;
  }

  public static void gdk_window_show(int window) {
    note("gdk_window_show " + window);
  }

  public static void gdk_window_move(int window, int x, int y) {
    note("gdk_window_move " + window + " " + x + " " + y);
  }

  public static void gdk_window_resize(int window, int width, int height) {
    note("gdk_window_resize " + window + " " + width + " " + height);
  }

  public static void gdk_window_destroy(int window) {
    note("gdk_window_destroy " + window);
  }
}
