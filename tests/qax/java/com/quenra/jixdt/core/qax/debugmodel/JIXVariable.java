package com.quenra.jixdt.core.qax.debugmodel;

import com.quenra.zaze.qax.IJIXVariableContainer;

public class JIXVariable implements IJIXVariableContainer {
  public final String name;

  public JIXVariable(String name) {
    this.name = name;
  }

  public String describe() {
    return "var " + name;
  }
}
