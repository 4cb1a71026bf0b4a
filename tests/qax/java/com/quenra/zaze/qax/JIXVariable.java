package com.quenra.zaze.qax;

/** A value read from the engine: the setter that was called, and its argument. */
public class JIXVariable {
  public String value = "unset";

  public static JIXVariable createJIXVariable() {
    return new JIXVariable();
  }

  public void setByte(byte v) { value = "byte " + v; }
  public void setInt(short v) { value = "int " + v; }
  public void setUint(short v) { value = "uint " + v; }
  public void setLong(int v) { value = "long " + v; }
  public void setUlong(int v) { value = "ulong " + v; }
  public void setLong64(long v) { value = "long64 " + v; }
  public void setUlong64(long v) { value = "ulong64 " + v; }
  public void setFloat(float v) { value = "float " + v; }
  public void setDouble(double v) { value = "double " + v; }
  public void setString(String v) { value = "string " + Log.q(v); }
  public void setUnsupportedType(int type) { value = "unsupported " + type; }

  public String toString() {
    return value;
  }
}
