package jbtest;

/** Superclass of Sample: inherited members. */
public class Base {
    public int baseField = 5;
    public static String baseStatic = "base";

    public int inherited() {
        return 1;
    }
}
