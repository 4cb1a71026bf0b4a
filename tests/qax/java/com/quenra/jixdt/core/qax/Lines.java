package com.quenra.jixdt.core.qax;

import java.util.ArrayList;
import java.util.List;

/** A sink of recall lines and preferences, and a source of preferences. */
public class Lines {
  public final List<String> lines = new ArrayList<>();

  public Lines(String... initial) {
    for (String s : initial) lines.add(s);
  }

  public void addRBuf(String line) { lines.add(line); }
  public void addPref(String line) { lines.add(line); }
  public int getNumPrefs() { return lines.size(); }
  public String getPref(int i) { return lines.get(i); }

  public String joined() {
    return String.join("\n", lines);
  }
}
