package com.quenra.zaze.qax;

public class DebugInfoDTO {
  public final String text;

  public DebugInfoDTO(String text) {
    this.text = text;
  }
}
