package org.eclipse.swt.internal.gtk;

/** Window attributes; the natives store the visual. */
public class GdkWindowAttr {
  public int visual;
}
