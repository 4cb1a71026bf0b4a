package com.quenra.zaze.qax;

public class HeapVariableDTO implements IJIXVariableContainer {
  public String describe() {
    return "heap";
  }
}
