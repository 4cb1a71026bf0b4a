package com.quenra.zaze.qax;

public class CompileErrorContext {
  public final String text;

  public CompileErrorContext(String text) {
    this.text = text;
  }
}
