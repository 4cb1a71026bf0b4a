package com.quenra.zaze.qax;

/** The record of calls that the stubs receive, one line per call. */
public final class Log {
  private static final StringBuilder lines = new StringBuilder();

  private Log() {}

  public static synchronized void add(String line) {
    lines.append(line).append('\n');
  }

  public static synchronized String drain() {
    String s = lines.toString();
    lines.setLength(0);
    return s;
  }

  public static String q(String s) {
    return s == null ? "null" : "'" + s + "'";
  }
}
