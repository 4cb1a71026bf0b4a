package com.quenra.jixdt.core.qax.debugmodel;

import com.quenra.zaze.qax.IJIXVariableContainer;

public class JIXStackFrame implements IJIXVariableContainer {
  public final String routine;

  public JIXStackFrame(String routine) {
    this.routine = routine;
  }

  public String describe() {
    return "frame " + routine;
  }
}
