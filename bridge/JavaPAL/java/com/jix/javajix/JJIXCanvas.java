package com.jix.javajix;

import java.awt.Canvas;
import java.awt.Toolkit;
import java.awt.event.KeyEvent;

/** A drawing canvas for a language window. */
public class JJIXCanvas extends Canvas {
    private static final long serialVersionUID = 1L;

    public boolean isCapsLocked() {
        try {
            return Toolkit.getDefaultToolkit().getLockingKeyState(KeyEvent.VK_CAPS_LOCK);
        } catch (Throwable t) {
            return false;
        }
    }
}
