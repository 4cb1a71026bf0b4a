package com.quenra.zaze.qax;

public interface IJIXStackFrameContainer {
  String describe();
}
