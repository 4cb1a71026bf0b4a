package com.jix.javajix;

/** Every wrapper object of a language object: its bridge cookie. */
public interface JJIXObjectI {
    long getCookie();
}
