package com.quenra.zaze.qax;

public class StackFramesDTO implements IJIXStackFrameContainer {
  public int count = -1, present = -1, third = -1;

  public void setSizes(int count, int present, int third) {
    this.count = count;
    this.present = present;
    this.third = third;
    Log.add("setSizes " + count + " " + present + " " + third);
  }

  public String describe() {
    return "frames";
  }
}
