package com.quenra.zaze.qax;

public class KeyboardEvent {
  public char m_character;

  public KeyboardEvent(char c) {
    m_character = c;
  }
}
