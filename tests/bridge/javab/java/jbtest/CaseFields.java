package jbtest;

/** Two fields and two methods whose names differ only in case. */
public class CaseFields {
    public int value;
    public int Value;
    public int count;

    public void run() {
    }

    public void Run() {
    }

    public void single() {
    }
}
