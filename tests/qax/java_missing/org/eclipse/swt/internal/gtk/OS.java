package org.eclipse.swt.internal.gtk;

/** A toolkit class without the entry points the natives relay to. */
public class OS {
  public static int unrelated() {
    return 1;
  }
}
