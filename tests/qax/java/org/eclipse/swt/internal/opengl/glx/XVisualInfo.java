package org.eclipse.swt.internal.opengl.glx;

public class XVisualInfo {
  public int depth;
}
