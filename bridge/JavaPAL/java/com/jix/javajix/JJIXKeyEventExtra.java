package com.jix.javajix;

/** Pointer position that goes with a key event. */
public class JJIXKeyEventExtra {
    private final int x;
    private final int y;

    public JJIXKeyEventExtra(int x, int y) {
        this.x = x;
        this.y = y;
    }

    public int getX() {
        return x;
    }

    public int getY() {
        return y;
    }
}
