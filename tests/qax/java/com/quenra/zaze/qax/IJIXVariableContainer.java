package com.quenra.zaze.qax;

public interface IJIXVariableContainer {
  String describe();
}
