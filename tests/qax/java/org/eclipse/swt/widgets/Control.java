package org.eclipse.swt.widgets;

/** A control of the windowing toolkit: only its native handle. */
public class Control {
  public long handle;

  public Control(long handle) {
    this.handle = handle;
  }
}
