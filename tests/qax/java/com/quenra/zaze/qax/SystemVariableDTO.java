package com.quenra.zaze.qax;

public class SystemVariableDTO implements IJIXVariableContainer {
  public String describe() {
    return "sysvars";
  }
}
