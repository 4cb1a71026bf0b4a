package com.quenra.jixdt.core.qax;

/** A breakpoint as the workbench hands it to UpdateBreakpoint. */
public class Breakpoint {
  public String file;
  public int line;
  public boolean once;
  public int after;
  public String condition;
  public boolean onRecompile;

  public Breakpoint(String file, int line, boolean once, int after, String condition, boolean onRecompile) {
    this.file = file;
    this.line = line;
    this.once = once;
    this.after = after;
    this.condition = condition;
    this.onRecompile = onRecompile;
  }

  public String getFilePath() { return file; }
  public int getLine() { return line; }
  public boolean getBreakOnce() { return once; }
  public int getBreakAfter() { return after; }
  public String getBreakCondition() { return condition; }
  public boolean getOnRecompile() { return onRecompile; }
}
