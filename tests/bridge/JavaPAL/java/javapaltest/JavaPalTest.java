package javapaltest;

import com.jix.javajix.*;

import java.awt.Canvas;
import java.awt.Component;
import java.awt.Frame;
import java.awt.event.ActionEvent;
import java.awt.event.ComponentEvent;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.awt.event.MouseEvent;
import java.awt.event.MouseWheelEvent;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Drives the Java adapter's natives, one group of checks per run: against
 * the stand-in bridge layer, whose log (FAKE_BML_LOG) records what reached
 * it, against the real bridge layer with a session in this process, and
 * the AWT window handle on an X display. Prints one line per check and
 * ends with status 1 when any failed.
 */
public class JavaPalTest {
    static int failures = 0;
    static final int CONST = 1, IN_OUT = 2, MAJORITY = 0x4000;

    static void check(String what, boolean ok, Object detail) {
        System.out.println((ok ? "ok   " : "FAIL ") + what + (ok ? "" : ": " + detail));
        if (!ok) failures++;
    }

    static void same(String what, Object want, Object got) {
        check(what, want == null ? got == null : want.equals(got), "wanted [" + want + "], got [" + got + "]");
    }

    /** A wrapper of a language object, with its cookie. */
    static class Wrapper implements JJIXObjectI {
        final long cookie;
        Wrapper(long cookie) { this.cookie = cookie; }
        public long getCookie() { return cookie; }
    }

    /** A value class whose value cannot be read. */
    static class BrokenDouble extends JJIXDouble {
        BrokenDouble() { super(0); }
        @Override public double doubleValue() { throw new IllegalStateException("no value"); }
    }

    static class Recorder implements JJIXPAL.Listener {
        final List<String> seen = new ArrayList<>();
        public synchronized void output(long number, String text) { seen.add("output " + number + " " + text); }
        public synchronized void cursorChange(long cookie, String cursor) { seen.add("cursor " + cookie + " " + cursor); }
        public synchronized void notify(long cookie, String a, String b) { seen.add("notify " + cookie + " " + a + "|" + b); }
        public synchronized void lastError(long cookie, String text) { seen.add("error " + cookie + " " + text); }
        synchronized boolean has(String line) { return seen.contains(line); }
        synchronized void clear() { seen.clear(); }
    }

    static final Recorder recorder = new Recorder();

    static List<String> log() throws Exception {
        String path = System.getenv("FAKE_BML_LOG");
        return path == null ? new ArrayList<>() : Files.readAllLines(Paths.get(path), StandardCharsets.UTF_8);
    }

    static boolean logged(String line) throws Exception { return log().contains(line); }

    static String lastLogged(String prefix) throws Exception {
        String found = null;
        for (String l : log()) if (l.startsWith(prefix)) found = l;
        return found;
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("uninitialised")) {
            // Before anything else has touched the adapter's classes.
            uninitialised();
            System.exit(failures == 0 ? 0 : 1);
        }
        JJIXPAL.setListener(recorder);
        JJIXPAL.nativeInitJPAL();
        switch (args[0]) {
            case "errors": errors(); break;
            case "to_language": toLanguage(); break;
            case "to_java": toJava(); break;
            case "calls": calls(); break;
            case "events": events(); break;
            case "callbacks": callbacks(); break;
            case "real": real(); break;
            case "outproc_threads": outprocThreads(); break;
            case "release_race": releaseRace(args.length > 1 ? Integer.parseInt(args[1]) : 100); break;
            case "lifetime": lifetime(args.length > 1 ? Integer.parseInt(args[1]) : 250,
                                     (args.length > 2 ? Double.parseDouble(args[2]) : 3.0) / 3,
                                     !(args.length > 3 && args[3].equals("any-size"))); break;
            case "jawt": jawt(); break;
            case "bad_arguments": badArguments(); break;
            case "abort": abortRounds(args.length > 1 ? Integer.parseInt(args[1]) : 10); break;
            case "refused_creation": refusedCreation(); break;
            default: check("known group " + args[0], false, "");
        }
        JJIXPAL.nativeShutdownJPAL();
        System.exit(failures == 0 ? 0 : 1);
    }

    static int wrapper() {
        long c = JJIXPAL.nativeRegisterWrapper("FAKECLASS", JJIXConst.CONTROL_INPROC, "");
        check("a wrapper is registered", c > 0, c);
        return (int) c;
    }

    // ---- A program that does not call nativeInitJPAL first -------------------

    static void uninitialised() throws Exception {
        same("a constant read first", 1, JJIXConst.CONTROL_OUTPROC);
        same("and another", -2001, JJIXConst.JIX_BUSY);
        for (int round = 1; round <= 2; round++) {
            String when = round == 1 ? " without nativeInitJPAL" : " after nativeShutdownJPAL";
            JJIXLong code = new JJIXLong(7);
            String text = JJIXPAL.nativeGetLastBMLError(code);
            check("the last error is read" + when, text != null && code.get() != 7, code.get() + " " + text);
            long c = JJIXPAL.nativeRegisterWrapper("FAKECLASS", JJIXConst.CONTROL_INPROC, "");
            check("a wrapper is registered" + when, c > 0, c);
            try {
                JJIXPAL.nativeThrowJJIXException(-2001, "busy");
                check("an exception is thrown" + when, false, "none");
            } catch (JJIXBusyException e) {
                check("an exception is thrown" + when, e.getMessage().contains("busy"), e.getMessage());
            }
            JJIXPAL.nativeReleaseWrapper((int) c);
            JJIXPAL.nativeShutdownJPAL();
        }
        JJIXPAL.nativeInitJPAL();
        same("an explicit initialisation afterwards", 1, JJIXConst.CONTROL_OUTPROC);
        JJIXPAL.nativeShutdownJPAL();
    }

    // ---- Results, errors and exceptions --------------------------------------

    static void errors() throws Exception {
        same("the constants are set: busy", -2001, JJIXConst.JIX_BUSY);
        same("the constants are set: majority", 0x4000, JJIXConst.PARMFLAG_CONVMAJORITY);
        same("the constants are set: subscribe all", -1, JJIXConst.IMS_SUBSCRIBE_ALL);
        check("0 is a good result", !JJIXPAL.nativeIsRetValBad(0), "");
        check("-1 is a bad result", JJIXPAL.nativeIsRetValBad(-1), "");
        Object[][] codes = {{-2001L, JJIXBusyException.class}, {-2002L, JJIXAbortedException.class},
                            {-2004L, JJIXException.class}, {-1L, JJIXException.class}};
        for (Object[] c : codes) {
            long code = (Long) c[0];
            try {
                JJIXPAL.nativeThrowJJIXException(code, "message " + code);
                check("code " + code + " throws", false, "nothing thrown");
            } catch (JJIXException e) {
                same("code " + code + " throws its class", c[1], e.getClass());
                same("code " + code + " keeps its code", code, e.getCode());
                same("code " + code + " keeps its message", "message " + code, e.getMessage());
            }
        }
        int c = wrapper();
        same("an empty statement returns 0", 0, JJIXPAL.nativeExecuteString(c, ""));
        same("a null statement returns 0", 0, JJIXPAL.nativeExecuteString(c, null));
        check("neither reached the bridge", lastLogged("ExecuteString") == null, lastLogged("ExecuteString"));
        same("a failing statement's code", -2002, JJIXPAL.nativeExecuteString(c, "fail -2002"));
        JJIXLong holder = new JJIXLong(0);
        same("the last error's text", "Scripted failure.", JJIXPAL.nativeGetLastBMLError(holder));
        same("the last error's code", -2002L, holder.get());
        same("statistics 0", -1L, JJIXPAL.nativeGetGCData(0));
        same("statistics 5", -1L, JJIXPAL.nativeGetGCData(5));
        same("computing the statistics", -1, JJIXPAL.nativeComputeGCData());
        same("statistics 1", -1L, JJIXPAL.nativeGetGCData(1));
        same("the debug level", 0, JJIXPAL.nativeGetDebugLevel());
        same("a refused wrapper", -1L, JJIXPAL.nativeRegisterWrapper("refused", 0, ""));
        same("a cookie's heap id", 700L, JJIXPAL.nativeObjRefCookie2HVID(c, 7));
        same("the object's variable", "FAKEOBJ" + c, JJIXPAL.nativeGetObjVariableName(c));
        same("a transaction starts", 0L, JJIXPAL.nativeBMLBeginTransaction(c));
        same("and ends", 0, JJIXPAL.nativeBMLEndTransaction(c));
        JJIXPAL.nativeDestroyObject(c);
        List<String> l = log();
        int unregister = l.indexOf("UnregisterIMSCallback " + c), destroy = l.indexOf("DestroyObject " + c);
        check("destroying drops the IMS receiver first", unregister >= 0 && unregister < destroy, l);
        check("the wrapper's IMS receiver takes cursor changes only", logged("RegisterIMSCallback " + c + " 2"), l);
    }

    // ---- Java values to the language ----------------------------------------------

    /** What the bridge saw of a value set as a main-level variable. */
    static String seen(int c, String name, Object value) throws Exception {
        JJIXPAL.nativeSetJIXVariable(c, name, value);
        String line = lastLogged("SetJIXVariable " + c + " " + name + " ");
        return line == null ? "<nothing>" : line.substring(("SetJIXVariable " + c + " " + name + " ").length());
    }

    static void toLanguage() throws Exception {
        int c = wrapper();
        same("JJIXBoolean is an INT of its intValue", "INT 1", seen(c, "b", new JJIXBoolean(true)));
        same("JJIXChar is a BYTE of its byteValue", "BYTE 65", seen(c, "ch", new JJIXChar('A')));
        same("JJIXByte", "BYTE 255", seen(c, "by", new JJIXByte((byte) -1)));
        same("JJIXShort is an INT", "INT -3", seen(c, "sh", new JJIXShort((short) -3)));
        same("JJIXInteger is a LONG", "LONG 70000", seen(c, "in", new JJIXInteger(70000)));
        same("JJIXLong is a LONG64", "LONG64 -5000000000", seen(c, "lo", new JJIXLong(-5000000000L)));
        same("JJIXFloat", "FLOAT 1.5", seen(c, "fl", new JJIXFloat(1.5f)));
        same("JJIXDouble", "DOUBLE -0.25", seen(c, "db", new JJIXDouble(-0.25)));
        same("JJIXString", "STRING 'h\u00e9llo'", seen(c, "st", new JJIXString("h\u00e9llo")));
        same("JJIXString of null is empty", "STRING ''", seen(c, "sn", new JJIXString(null)));
        String[][] grid = {{"00", "01", "02"}, {"10", "11", "12"}};
        same("String[2][3], index order", "STRING[2,3] {'00','10','01','11','02','12'}", seen(c, "g", new JJIXArray(grid)));
        same("int[2][3], index order", "LONG[2,3] {1,4,2,5,3,6}", seen(c, "i", new JJIXArray(new int[][] {{1, 2, 3}, {4, 5, 6}})));
        same("boolean[] is INT", "INT[3] {1,0,1}", seen(c, "z", new JJIXArray(new boolean[] {true, false, true})));
        same("char[] keeps the low bytes", "BYTE[2] {65,66}", seen(c, "cc", new JJIXArray(new char[] {'A', 0x142})));
        same("double[]", "DOUBLE[2] {0.5,2}", seen(c, "d", new JJIXArray(new double[] {0.5, 2})));
        same("a JJIXArray holding null", "OBJREF 0", seen(c, "n", new JJIXArray(null)));
        same("Object[] of wrappers is heap ids", "OBJREF[3] {300,0,500}",
             seen(c, "w", new JJIXArray(new Object[] {new Wrapper(3), null, new Wrapper(5)})));
        same("a wrapper is its heap id", "OBJREF 700", seen(c, "o", new Wrapper(7)));
        same("a wrapper without a language object", "OBJREF 0", seen(c, "o0", new Wrapper(0)));
        same("a null object", "OBJREF 0", seen(c, "on", null));
        same("an object of no value class is no variable", "NULL", seen(c, "x", new StringBuilder("x")));
        same("a wrapper the bridge does not know fails", -999, JJIXPAL.nativeSetJIXVariable(c, "bad", new Wrapper(99)));
        recorder.clear();
        same("an unreadable value is no variable", "NULL", seen(c, "bd", new BrokenDouble()));
        check("and is reported", recorder.has("error 0 Error converting \"com/jix/javajix/JJIXDouble\" to JIX Variable"),
              recorder.seen);
        // Without the majority flag (a call's argument): memory order.
        JJIXPAL.nativeCallProcedure(c, "p", 1, new Object[] {new JJIXArray(grid)}, new int[] {CONST});
        check("String[2][3], memory order", logged("  arg 0 flags=0x1 STRING[3,2] {'00','01','02','10','11','12'}"), log());
    }

    // ---- Language values to Java -------------------------------------------------------

    static Object variable(int c, String name) {
        JJIXReturnObject r = JJIXPAL.nativeGetJIXVariable(c, name);
        return r.getStatus() == 0 ? r.getValue() : "status " + r.getStatus();
    }

    static void toJava() throws Exception {
        int c = wrapper();
        for (String none : new String[] {"fake_complex", "fake_dcomplex", "fake_struct", "fake_ptr", "fake_objref",
                                         "fake_objref_array"}) {
            JJIXReturnObject r = JJIXPAL.nativeGetJIXVariable(c, none);
            check(none + " has no Java form", r.getStatus() == 0 && r.getValue() == null, r.getStatus() + " " + r.getValue());
        }
        Object v = variable(c, "fake_ulong64");
        check("ULONG64 is a JJIXLong, above the range negative", v instanceof JJIXLong && ((JJIXLong) v).get() == -1, v);
        v = variable(c, "fake_long64");
        check("LONG64 is a JJIXLong", v instanceof JJIXLong && ((JJIXLong) v).get() == -5000000000L, v);
        v = variable(c, "fake_uint");
        check("UINT is a JJIXShort", v instanceof JJIXShort && ((JJIXShort) v).get() == -1, v);
        v = variable(c, "fake_ulong");
        check("ULONG is a JJIXInteger", v instanceof JJIXInteger && ((JJIXInteger) v).get() == (int) 4000000000L, v);
        v = variable(c, "fake_int_array");
        check("an INT array is short[][] in index order",
              v instanceof JJIXArray && Arrays.deepEquals((Object[]) ((JJIXArray) v).getValue(),
                                                          new short[][] {{1, 4}, {2, 5}, {3, 6}}),
              v instanceof JJIXArray ? Arrays.deepToString((Object[]) ((JJIXArray) v).getValue()) : v);
        v = variable(c, "fake_string_array");
        check("a STRING array is String[]",
              v instanceof JJIXArray && Arrays.equals((Object[]) ((JJIXArray) v).getValue(), new String[] {"one", "two"}), v);
        JJIXPAL.nativeSetJIXVariable(c, "round", new JJIXString("back again"));
        v = variable(c, "round");
        check("a string comes back", v instanceof JJIXString && "back again".equals(((JJIXString) v).get()), v);
        JJIXReturnObject r = JJIXPAL.nativeGetProperty(c, "undefined", 0);
        check("an undefined property is (-1, null)", r.getStatus() == -1 && r.getValue() == null, r.getStatus());
        r = JJIXPAL.nativeGetProperty(c, "missing", 0);
        check("a missing property is (-1, null)", r.getStatus() == -1 && r.getValue() == null, r.getStatus());
        JJIXPAL.nativeSetProperty(c, "colour", new JJIXDouble(0.5), CONST);
        r = JJIXPAL.nativeGetProperty(c, "colour", 0);
        check("a property set comes back", r.getStatus() == 0 && r.getValue() instanceof JJIXDouble
              && ((JJIXDouble) r.getValue()).get() == 0.5, r.getValue());
        check("a property is set with one value and its flags", logged("SetProperty " + c + " colour count=1")
              && logged("  value 0 flags=0x1 DOUBLE 0.5"), log());
    }

    // ---- Objects and method calls ------------------------------------------------

    static void calls() throws Exception {
        int c = wrapper();
        same("an object is made", 0L,
             JJIXPAL.nativeCreateObject(c, 2, new Object[] {new JJIXInteger(3), new JJIXString("t")}, new int[] {CONST, CONST},
                                        12345, "TITLE='x'"));
        check("with its window and keywords", logged("CreateObject " + c + " argc=2 window=12345 keywords=[TITLE='x']")
              && logged("  arg 0 flags=0x1 LONG 3") && logged("  arg 1 flags=0x1 STRING 't'"), log());
        Object[] args = {new JJIXInteger(21), new JJIXString("ab"), new JJIXInteger(5)};
        JJIXReturnObject r = JJIXPAL.nativeCallFunction(c, "twice", 3, args, new int[] {IN_OUT, IN_OUT, CONST}, 0);
        same("a function's status", 0L, r.getStatus());
        check("its result", r.getValue() instanceof JJIXInteger && ((JJIXInteger) r.getValue()).get() == 42, r.getValue());
        check("an in/out number is written back", args[0] instanceof JJIXInteger && ((JJIXInteger) args[0]).get() == 42, args[0]);
        check("an in/out string is written back", args[1] instanceof JJIXString && "abab".equals(((JJIXString) args[1]).get()), args[1]);
        check("an input stays", args[2] instanceof JJIXInteger && ((JJIXInteger) args[2]).get() == 5, args[2]);
        Object first = new JJIXInteger(21);
        Object[] failing = {first};
        r = JJIXPAL.nativeCallFunction(c, "fail", 1, failing, new int[] {IN_OUT}, 0);
        check("a failing function returns a negative status and no value", r.getStatus() < 0 && r.getValue() == null,
              r.getStatus() + " " + r.getValue());
        check("and writes nothing back", failing[0] == first && ((JJIXInteger) first).get() == 21, failing[0]);
        Object[] arrays = {new JJIXArray(new int[] {1, 2, 3})};
        JJIXPAL.nativeCallFunction(c, "echo", 1, arrays, new int[] {IN_OUT}, 0);
        check("an in/out array comes back in its own Java type",
              arrays[0] instanceof JJIXArray && Arrays.equals((int[]) ((JJIXArray) arrays[0]).getValue(), new int[] {1, 2, 3}),
              arrays[0]);
        r = JJIXPAL.nativeCallFunction(c, "give_fake_complex", 0, new Object[0], new int[0], 0);
        check("a complex result has no Java form", r.getStatus() == 0 && r.getValue() == null, r.getValue());
        same("a procedure", 0L, JJIXPAL.nativeCallProcedure(c, "proc", 0, new Object[0], new int[0]));
        check("is called as one", logged("CallMethod " + c + " proc argc=0 procedure"), log());
        same("an argument the bridge refuses", -999L,
             JJIXPAL.nativeCallProcedure(c, "p", 1, new Object[] {new Wrapper(99)}, new int[] {CONST}));
    }

    // ---- Events ----------------------------------------------------------------------

    static String event(int c, java.awt.AWTEvent e, JJIXKeyEventExtra extra) throws Exception {
        int before = log().size();
        JJIXPAL.nativeOnEvent(c, e, extra);
        List<String> l = log();
        return l.size() > before && l.get(l.size() - 1).startsWith("OnEvent") ? l.get(l.size() - 1) : "<none>";
    }

    static void events() throws Exception {
        int c = wrapper();
        Canvas canvas = new JJIXCanvas();
        canvas.setSize(100, 100);
        String p = "OnEvent " + c + " ";
        long now = System.currentTimeMillis();
        int shift = InputEvent.SHIFT_MASK, button1 = InputEvent.BUTTON1_MASK;
        same("a press at y 10 of 100 is at 90", p + "1 5 90 1 1 2 0 0 0",
             event(c, new MouseEvent(canvas, MouseEvent.MOUSE_PRESSED, now, button1 | shift, 5, 10, 2, false), null));
        same("a release of button 3", p + "2 7 70 4 0 0 0 0 0",
             event(c, new MouseEvent(canvas, MouseEvent.MOUSE_RELEASED, now, InputEvent.BUTTON3_MASK, 7, 30, 1, false), null));
        same("a drag is motion", p + "3 1 99 2 0 0 0 0 0",
             event(c, new MouseEvent(canvas, MouseEvent.MOUSE_DRAGGED, now, InputEvent.CTRL_MASK, 1, 1, 0, false), null));
        same("entered", p + "7 0 0 0 0 0 0 0 0", event(c, new MouseEvent(canvas, MouseEvent.MOUSE_ENTERED, now, 0, 0, 0, 0, false), null));
        same("left", p + "8 0 0 0 0 0 0 0 0", event(c, new MouseEvent(canvas, MouseEvent.MOUSE_EXITED, now, 0, 0, 0, 0, false), null));
        same("the wheel", p + "10 2 98 -3 8 0 0 0 0",
             event(c, new MouseWheelEvent(canvas, MouseEvent.MOUSE_WHEEL, now, InputEvent.ALT_MASK, 2, 2, 0, false,
                                          MouseWheelEvent.WHEEL_UNIT_SCROLL, 1, 3), null));
        same("a click has no translation", "<none>",
             event(c, new MouseEvent(canvas, MouseEvent.MOUSE_CLICKED, now, 0, 0, 0, 1, false), null));
        JJIXKeyEventExtra at = new JJIXKeyEventExtra(4, 25);
        same("Enter is character 13", p + "4 1 13 0 4 75 1 0 0",
             event(c, new KeyEvent(canvas, KeyEvent.KEY_PRESSED, now, 0, KeyEvent.VK_ENTER, '\n'), at));
        same("F1 is character 0", p + "4 1 0 0 4 75 1 0 0",
             event(c, new KeyEvent(canvas, KeyEvent.KEY_PRESSED, now, 0, KeyEvent.VK_F1, KeyEvent.CHAR_UNDEFINED), at));
        same("the left arrow is special key 5, released", p + "4 0 0 5 4 75 0 1 1",
             event(c, new KeyEvent(canvas, KeyEvent.KEY_RELEASED, now, shift, KeyEvent.VK_LEFT, KeyEvent.CHAR_UNDEFINED), at));
        same("a letter", p + "4 1 97 0 4 75 1 0 0",
             event(c, new KeyEvent(canvas, KeyEvent.KEY_PRESSED, now, 0, KeyEvent.VK_A, 'a'), at));
        same("a resize", p + "6 100 100 0 0 0 0 0 0",
             event(c, new ComponentEvent(canvas, ComponentEvent.COMPONENT_RESIZED), null));
        same("an action has no translation", "<none>", event(c, new ActionEvent(canvas, ActionEvent.ACTION_PERFORMED, "x"), null));
        JJIXPAL.nativeOnExpose(c, canvas);
        check("an expose", logged(p + "5 0 0 100 100 0 0 0 0"), log());
        same("no component, no expose", 0L, JJIXPAL.nativeOnExpose(c, null));
    }

    // ---- Callbacks from the bridge's threads --------------------------------------------

    static void callbacks() throws Exception {
        int c = wrapper();
        JJIXPAL.nativeRegisterOutputCallback();
        JJIXPAL.nativeExecuteString(c, "output here");
        check("output on a Java thread reaches Java", recorder.has("output " + c + " from the calling thread"), recorder.seen);
        check("which stays attached", logged("output here: attached afterwards"), log());
        JJIXPAL.nativeExecuteString(c, "output thread");
        check("output on a native thread reaches Java", recorder.has("output " + c + " from a native thread"), recorder.seen);
        check("which is attached for the call and detached after",
              logged("output thread: detached before, detached afterwards"), log());
        JJIXPAL.nativeRegisterNotifyCallback(c);
        JJIXPAL.nativeExecuteString(c, "notify");
        check("a notification", recorder.has("notify " + c + " first text|second text"), recorder.seen);
        JJIXPAL.nativeExecuteString(c, "cursor");
        check("a cursor change, the other notices ignored",
              recorder.has("cursor " + c + " CROSSHAIR") && recorder.seen.stream().filter(s -> s.startsWith("cursor")).count() == 1,
              recorder.seen);
        JJIXPAL.nativeUnregisterNotifyCallback(c);
        JJIXPAL.nativeUnregisterOutputCallback();
        recorder.clear();
        JJIXPAL.nativeExecuteString(c, "output here");
        check("no output after unregistering", recorder.seen.isEmpty(), recorder.seen);
    }

    // ---- The real bridge layer, a session in this process ---------------------------------------

    static void real() throws Exception {
        long c = JJIXPAL.nativeRegisterWrapper("LIST", JJIXConst.CONTROL_INPROC, "");
        check("a wrapper of the real layer", c > 0, c + " " + JJIXPAL.nativeGetLastBMLError(null));
        int k = (int) c;
        JJIXPAL.nativeBMLBeginTransaction(k);
        same("its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, new Object[0], new int[0], 0, null));
        same("a procedure method", 0L,
             JJIXPAL.nativeCallProcedure(k, "Add", 1, new Object[] {new JJIXString("first")}, new int[] {CONST}));
        JJIXReturnObject r = JJIXPAL.nativeCallFunction(k, "Count", 0, new Object[0], new int[0], 0);
        check("a function method", r.getStatus() >= 0 && r.getValue() instanceof JJIXInteger
              && ((JJIXInteger) r.getValue()).get() == 1, r.getStatus() + " " + r.getValue());
        JJIXPAL.nativeBMLEndTransaction(k);
        JJIXPAL.nativeRegisterOutputCallback();
        JJIXPAL.nativeBMLBeginTransaction(k);
        same("a statement", 0, JJIXPAL.nativeExecuteString(k, "print, 'hello from the language'"));
        JJIXPAL.nativeBMLEndTransaction(k);
        check("its output reaches Java, addressed to the wrapper",
              recorder.seen.stream().anyMatch(s -> s.startsWith("output " + k + " ") && s.contains("hello from the language")),
              recorder.seen);
        JJIXPAL.nativeExecuteString(k, "jpal_x = 6 * 7");
        Object v = variable(k, "jpal_x");
        check("a main-level INT is a JJIXShort", v instanceof JJIXShort && ((JJIXShort) v).get() == 42, v);
        JJIXPAL.nativeSetJIXVariable(k, "jpal_s", new JJIXString("abc"));
        JJIXPAL.nativeExecuteString(k, "jpal_t = strupcase(jpal_s)");
        v = variable(k, "jpal_t");
        check("a string there and back", v instanceof JJIXString && "ABC".equals(((JJIXString) v).get()), v);
        JJIXPAL.nativeSetJIXVariable(k, "jpal_a", new JJIXArray(new String[][] {{"a", "b", "c"}, {"d", "e", "f"}}));
        JJIXPAL.nativeExecuteString(k, "jpal_d = strjoin(strtrim(size(jpal_a, /dimensions), 2), ',') + ':' + jpal_a[1, 0]");
        v = variable(k, "jpal_d");
        check("String[2][3] is a 2 x 3 array in index order", v instanceof JJIXString && "2,3:d".equals(((JJIXString) v).get()), v);
        JJIXPAL.nativeSetJIXVariable(k, "jpal_i", new JJIXArray(new int[][] {{1, 2, 3}, {4, 5, 6}}));
        JJIXPAL.nativeExecuteString(k, "jpal_j = jpal_i * 2");
        v = variable(k, "jpal_j");
        check("an int[2][3] comes back doubled",
              v instanceof JJIXArray && Arrays.deepEquals((Object[]) ((JJIXArray) v).getValue(), new int[][] {{2, 4, 6}, {8, 10, 12}}),
              v instanceof JJIXArray ? Arrays.deepToString((Object[]) ((JJIXArray) v).getValue()) : v);
        long bad = JJIXPAL.nativeExecuteString(k, "jpal_y = no_such_function_here(1)");
        check("a failing statement", bad < 0, bad);
        JJIXLong code = new JJIXLong(0);
        String text = JJIXPAL.nativeGetLastBMLError(code);
        check("has its code and text", code.get() < 0 && text != null && !text.isEmpty(), code.get() + " " + text);
        JJIXPAL.nativeUnregisterOutputCallback();
        JJIXPAL.nativeDestroyObject(k);
        JJIXPAL.nativeReleaseWrapper(k);
    }

    // ---- Two threads on one out-of-process session -----------------------------------------------

    static void outprocThreads() throws Exception {
        long c = JJIXPAL.nativeRegisterWrapper("LIST", JJIXConst.CONTROL_OUTPROC, "JPALOUT" + ProcessHandle.current().pid());
        check("a wrapper of an out-of-process session", c > 0, c + " " + JJIXPAL.nativeGetLastBMLError(null));
        int k = (int) c;
        same("its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, new Object[0], new int[0], 0, null));
        java.nio.file.Path dir = Files.createTempDirectory("jpal_threads");
        java.nio.file.Path in = dir.resolve("in"), go = dir.resolve("go");
        final long[] first = {1};
        Thread holder = new Thread(() -> first[0] = JJIXPAL.nativeExecuteString(k,
            "openw, u, '" + in + "', /get_lun & free_lun, u & while ~file_test('" + go + "') do wait, 0.02 & jpal_y = 1"));
        holder.start();
        long until = System.currentTimeMillis() + 40000;
        while (!Files.exists(in) && System.currentTimeMillis() < until) Thread.sleep(10);
        check("the first statement runs", Files.exists(in), "");
        final long[] second = {1};
        Thread other = new Thread(() -> second[0] = JJIXPAL.nativeExecuteString(k, "jpal_z = 2"));
        other.start();
        other.join(40000);
        check("the second thread returns", !other.isAlive(), "it hangs");
        same("and is refused as busy", (long) JJIXConst.JIX_BUSY, second[0]);
        Files.createFile(go);
        holder.join(40000);
        check("the first thread finishes", !holder.isAlive(), "it hangs");
        same("with success", 0L, first[0]);
        if (holder.isAlive() || other.isAlive()) {
            System.out.flush();
            Runtime.getRuntime().halt(1);
        }
        Object y = variable(k, "jpal_y");
        check("the first statement ran to its end", y instanceof JJIXShort && ((JJIXShort) y).get() == 1, y);
        Files.delete(go);
        Files.delete(in);
        Files.delete(dir);
        JJIXPAL.nativeDestroyObject(k);
        JJIXPAL.nativeReleaseWrapper(k);
    }

    // ---- Releasing a wrapper while another thread calls on it -----------------------------------

    /**
     * In process and out of process: a second thread runs statements on a
     * wrapper until its cookie is released, the main thread releases it
     * after a few calls, retrying while a call runs. Every release ends
     * with success, the caller's last call fails as one on a released
     * cookie, and the session the wrappers share goes on.
     */
    static void releaseRace(int rounds) throws Exception {
        for (int control : new int[] {JJIXConst.CONTROL_INPROC, JJIXConst.CONTROL_OUTPROC}) {
            String where = control == JJIXConst.CONTROL_INPROC ? "in process" : "out of process";
            String name = control == JJIXConst.CONTROL_INPROC ? "" : "JPALRACE" + ProcessHandle.current().pid();
            int base = (int) JJIXPAL.nativeRegisterWrapper("LIST", control, name);
            check(where + ": the shared session", base > 0
                  && JJIXPAL.nativeCreateObject(base, 0, new Object[0], new int[0], 0, null) == 0,
                  base + " " + JJIXPAL.nativeGetLastBMLError(null));
            int busy = 0, wrong = 0;
            String firstWrong = "";
            long start = System.nanoTime();
            for (int round = 0; round < rounds; ++round) {
                int k = (int) JJIXPAL.nativeRegisterWrapper("LIST", control, name);
                if (k <= 0 || JJIXPAL.nativeCreateObject(k, 0, new Object[0], new int[0], 0, null) != 0) {
                    check(where + ": a wrapper and its object in round " + round, false,
                          k + " " + JJIXPAL.nativeGetLastBMLError(null));
                    break;
                }
                java.util.concurrent.atomic.AtomicInteger calls = new java.util.concurrent.atomic.AtomicInteger();
                final long[] last = {0};
                final String[] text = {""};
                Thread caller = new Thread(() -> {
                    for (;;) {
                        long r = JJIXPAL.nativeExecuteString(k, "jpal_r = 1");
                        calls.incrementAndGet();
                        if (r != 0) {
                            last[0] = r;
                            text[0] = JJIXPAL.nativeGetLastBMLError(null);
                            return;
                        }
                    }
                });
                caller.start();
                while (calls.get() < 1 + round % 4) Thread.onSpinWait();
                long released;
                while ((released = JJIXPAL.nativeReleaseWrapper(k)) == JJIXConst.JIX_BUSY) {
                    ++busy;
                    Thread.yield();
                }
                caller.join(40000);
                if (caller.isAlive()) {
                    check(where + ": the caller returns in round " + round, false, "it hangs");
                    System.out.flush();
                    Runtime.getRuntime().halt(1);
                }
                if ((released != 0 || last[0] != -1
                     || !"Cookie does not map to any known wrapper objects.".equals(text[0])) && wrong++ == 0)
                    firstWrong = "round " + round + ": release " + released + ", last call " + last[0] + " " + text[0];
            }
            double seconds = (System.nanoTime() - start) / 1e9;
            check(where + ": every release succeeds and the last call finds the cookie gone", wrong == 0,
                  wrong + " wrong rounds; " + firstWrong);
            same(where + ": the shared session goes on", 0, JJIXPAL.nativeExecuteString(base, "jpal_z = 2"));
            System.out.printf("%s: %d rounds in %.1f s, %d releases refused while a call ran%n", where, rounds, seconds, busy);
            JJIXPAL.nativeDestroyObject(base);
            JJIXPAL.nativeReleaseWrapper(base);
        }
    }

    // ---- A Java client's lifetime ---------------------------------------------------------------

    static long residentKb(long pid) throws Exception {
        for (String line : Files.readAllLines(Paths.get("/proc/" + pid + "/status")))
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.substring(6).trim().split("\\s+")[0]);
        return -1;
    }

    static double processorSeconds(long pid) throws Exception {
        String stat = new String(Files.readAllBytes(Paths.get("/proc/" + pid + "/stat")), StandardCharsets.US_ASCII);
        String[] f = stat.substring(stat.lastIndexOf(')') + 2).split(" ");
        return (Long.parseLong(f[11]) + Long.parseLong(f[12])) / 100.0;
    }

    static long server() {
        return ProcessHandle.current().children().filter(p -> p.info().command().orElse("").endsWith("jix_opserver"))
            .mapToLong(ProcessHandle::pid).max().orElse(0);
    }

    /**
     * Round trips of a million doubles in and out of a session, in process
     * and out of process, each in its own transaction, bit for bit, with the
     * Java machine's and the server's resident memory flat after the
     * hundredth (unless sizes tell nothing, in a sanitized build); then an
     * idle out-of-process session.
     */
    static void lifetime(int rounds, double idleSeconds, boolean sizes) throws Exception {
        long self = ProcessHandle.current().pid();
        for (int control : new int[] {JJIXConst.CONTROL_INPROC, JJIXConst.CONTROL_OUTPROC}) {
            boolean outside = control == JJIXConst.CONTROL_OUTPROC;
            String kind = outside ? "out of process" : "in process";
            long c = JJIXPAL.nativeRegisterWrapper("LIST", control, outside ? "JPALLIFE" + self : "");
            check(kind + ": a wrapper", c > 0, c + " " + JJIXPAL.nativeGetLastBMLError(null));
            int k = (int) c;
            same(kind + ": its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, new Object[0], new int[0], 0, null));
            long srv = outside ? server() : 0;
            double[] x = new double[1000000];
            long clientAt100 = 0, serverAt100 = 0;
            String wrong = null;
            for (int r = 1; r <= rounds && wrong == null; r++) {
                for (int i = 0; i < x.length; i++) x[i] = i / 7.0 + r;
                JJIXPAL.nativeBMLBeginTransaction(k);
                long set = JJIXPAL.nativeSetJIXVariable(k, "X", new JJIXArray(x));
                long run = JJIXPAL.nativeExecuteString(k, "Y = X*2d + 1d");
                JJIXReturnObject got = JJIXPAL.nativeGetJIXVariable(k, "Y");
                JJIXPAL.nativeBMLEndTransaction(k);
                Object y = got.getStatus() == 0 && got.getValue() instanceof JJIXArray ? ((JJIXArray) got.getValue()).getValue() : null;
                if (set != 0 || run != 0 || !(y instanceof double[]) || ((double[]) y).length != x.length) {
                    wrong = "round " + r + ": set " + set + ", statement " + run + ", value " + y;
                    break;
                }
                double[] back = (double[]) y;
                for (int i = 0; i < x.length; i++)
                    if (Double.doubleToRawLongBits(back[i]) != Double.doubleToRawLongBits(x[i] * 2.0 + 1.0)) {
                        wrong = "round " + r + ": element " + i + " differs";
                        break;
                    }
                if (r == 100) {
                    System.gc();
                    clientAt100 = residentKb(self);
                    serverAt100 = srv > 0 ? residentKb(srv) : 0;
                }
            }
            check(kind + ": " + rounds + " round trips bit for bit", wrong == null, wrong);
            System.gc();
            long clientGrown = residentKb(self) - clientAt100;
            long serverGrown = srv > 0 ? residentKb(srv) - serverAt100 : 0;
            System.out.println(kind + ": " + rounds + " round trips; after the 100th: client " + clientAt100 + " kB, server "
                               + serverAt100 + " kB; since: client " + clientGrown + " kB, server " + serverGrown + " kB");
            // The Java machine's own heap settles by some tens of megabytes
            // after the hundredth round; a value kept per round would be 8 MB
            // a round.
            if (sizes) {
                check(kind + ": the Java machine stays flat", clientGrown < 64 * 1024, clientGrown + " kB");
                check(kind + ": the server stays flat", serverGrown < 16 * 1024, serverGrown + " kB");
            }
            if (outside) {
                check("the server is found", srv > 0, srv);
                double start = processorSeconds(srv);
                Thread.sleep((long) (idleSeconds * 1000));
                JJIXPAL.nativeBMLBeginTransaction(k);
                Thread.sleep((long) (idleSeconds * 1000));
                JJIXPAL.nativeBMLEndTransaction(k);
                Thread.sleep((long) (idleSeconds * 1000));
                double used = processorSeconds(srv) - start;
                System.out.printf("server: %.3f s of processor in %.0f s of an idle session%n", used, 3 * idleSeconds);
                check("an idle session costs its server no processor", used < 0.02 * 3 * idleSeconds, used + " s");
            }
            JJIXPAL.nativeDestroyObject(k);
            JJIXPAL.nativeReleaseWrapper(k);
        }
    }

    // ---- Argument arrays that do not hold the count ----------------------------------------------

    /**
     * In process and out of process: a creation and both kinds of method
     * call with a count of arguments and no arrays, or arrays shorter than
     * the count, are refused by the bridge layer with its error; the Java
     * machine goes on and so does the session.
     */
    static void badArguments() throws Exception {
      for (int control : new int[] {JJIXConst.CONTROL_INPROC, JJIXConst.CONTROL_OUTPROC}) {
        String where = control == JJIXConst.CONTROL_INPROC ? "in process" : "out of process";
        String name = control == JJIXConst.CONTROL_INPROC ? "" : "JPALBAD" + ProcessHandle.current().pid();
        int k = (int) JJIXPAL.nativeRegisterWrapper("LIST", control, name);
        check(where + ": a wrapper", k > 0, k + " " + JJIXPAL.nativeGetLastBMLError(null));
        Object[][] argumentArrays = {null, new Object[0], new Object[] {new JJIXString("a")}};
        int[][] flagArrays = {null, new int[0], new int[] {CONST}};
        for (int a = 0; a < 3; a++)
          for (int f = 0; f < 3; f++) {
            if (a == 2 && f == 2)
              continue; // both hold one, the count is two
            String arrays = " (arguments " + (argumentArrays[a] == null ? "null" : argumentArrays[a].length)
                + ", flags " + (flagArrays[f] == null ? "null" : flagArrays[f].length) + ")";
            JJIXLong code = new JJIXLong(0);
            long made = JJIXPAL.nativeCreateObject(k, 2, argumentArrays[a], flagArrays[f], 0, null);
            String text = JJIXPAL.nativeGetLastBMLError(code);
            check(where + ": a creation of two arguments is refused" + arrays,
                made == -1 && code.get() == -1 && "Arguments are invalid for this call.".equals(text),
                made + " " + code.get() + " " + text);
            long called = JJIXPAL.nativeCallProcedure(k, "Add", 2, argumentArrays[a], flagArrays[f]);
            text = JJIXPAL.nativeGetLastBMLError(code);
            check(where + ": a procedure call of two arguments is refused" + arrays,
                called == -1 && "Arguments are invalid for this call.".equals(text), called + " " + text);
            JJIXReturnObject r = JJIXPAL.nativeCallFunction(k, "Count", 2, argumentArrays[a], flagArrays[f], 0);
            check(where + ": a function call of two arguments is refused" + arrays,
                r != null && r.getStatus() == -1 && r.getValue() == null, r == null ? "null" : r.getStatus());
          }
        same(where + ": then its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, null, null, 0, null));
        same(where + ": and a call with its arrays runs", 0L,
            JJIXPAL.nativeCallProcedure(k, "Add", 1, new Object[] {new JJIXString("first")}, new int[] {CONST}));
        JJIXReturnObject r = JJIXPAL.nativeCallFunction(k, "Count", 0, null, null, 0);
        check(where + ": a function call without arguments needs no arrays",
            r.getStatus() >= 0 && r.getValue() instanceof JJIXInteger && ((JJIXInteger) r.getValue()).get() == 1,
            r.getStatus() + " " + r.getValue());
        JJIXPAL.nativeDestroyObject(k);
        JJIXPAL.nativeReleaseWrapper(k);
      }
    }

    // ---- A refused creation changes nothing -------------------------------------------------------

    /**
     * In process and out of process: a wrapper whose object holds an
     * element is asked to make its object again, and the creation is
     * refused, by the layer (arguments that do not hold the count) and by
     * the language (its statement does not compile). The wrapper still
     * names its object, with its element.
     */
    static void refusedCreation() throws Exception {
      for (int control : new int[] {JJIXConst.CONTROL_INPROC, JJIXConst.CONTROL_OUTPROC}) {
        String where = control == JJIXConst.CONTROL_INPROC ? "in process" : "out of process";
        String name = control == JJIXConst.CONTROL_INPROC ? "" : "JPALREFUSED" + ProcessHandle.current().pid();
        int k = (int) JJIXPAL.nativeRegisterWrapper("LIST", control, name);
        check(where + ": a wrapper", k > 0, k + " " + JJIXPAL.nativeGetLastBMLError(null));
        same(where + ": its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, null, null, 0, null));
        same(where + ": and given an element", 0L,
            JJIXPAL.nativeCallProcedure(k, "Add", 1, new Object[] {new JJIXString("kept")}, new int[] {CONST}));
        String variable = JJIXPAL.nativeGetObjVariableName(k);
        check(where + ": the object has a variable", variable != null && !variable.isEmpty(), variable);
        long byLayer = JJIXPAL.nativeCreateObject(k, 2, new Object[] {new JJIXString("a")}, new int[] {CONST}, 0, null);
        check(where + ": a creation whose arguments do not hold the count is refused", byLayer == -1, byLayer);
        long byLanguage = JJIXPAL.nativeCreateObject(k, 0, null, null, 5, ")");
        check(where + ": a creation the language refuses is refused", byLanguage < 0, byLanguage);
        same(where + ": the wrapper still names its object", variable, JJIXPAL.nativeGetObjVariableName(k));
        JJIXReturnObject r = JJIXPAL.nativeCallFunction(k, "Count", 0, null, null, 0);
        check(where + ": which still holds its element",
            r.getStatus() >= 0 && r.getValue() instanceof JJIXInteger && ((JJIXInteger) r.getValue()).get() == 1,
            r.getStatus() + " " + r.getValue() + " " + JJIXPAL.nativeGetLastBMLError(null));
        JJIXPAL.nativeDestroyObject(k);
        JJIXPAL.nativeReleaseWrapper(k);
      }
    }

    // ---- A watchdog aborts a runaway statement -----------------------------------------------------

    /**
     * In process and out of process, round after round: a second thread
     * aborts a runaway statement, which gives -2002; the statement the
     * main thread runs right after it runs and succeeds.
     */
    static void abortRounds(int rounds) throws Exception {
      for (int control : new int[] {JJIXConst.CONTROL_INPROC, JJIXConst.CONTROL_OUTPROC}) {
        String where = control == JJIXConst.CONTROL_INPROC ? "in process" : "out of process";
        String name = control == JJIXConst.CONTROL_INPROC ? "" : "JPALABORT" + ProcessHandle.current().pid();
        int k = (int) JJIXPAL.nativeRegisterWrapper("LIST", control, name);
        check(where + ": a wrapper", k > 0, k + " " + JJIXPAL.nativeGetLastBMLError(null));
        same(where + ": its object is made", 0L, JJIXPAL.nativeCreateObject(k, 0, null, null, 0, null));
        String wrong = null;
        for (int round = 1; round <= rounds && wrong == null; round++) {
          final long delay = 10 + 5 * round;
          Thread watchdog = new Thread(() -> {
            try {
              Thread.sleep(delay);
            } catch (InterruptedException e) {
              return;
            }
            JJIXPAL.nativeAbort(k);
          });
          watchdog.start();
          long runaway = JJIXPAL.nativeExecuteString(k, "for i = 0LL, 3000000000LL do b = i");
          long after = JJIXPAL.nativeExecuteString(k, "cleaned = " + round);
          String text = JJIXPAL.nativeGetLastBMLError(null);
          watchdog.join();
          Object v = variable(k, "cleaned");
          if (runaway != JJIXConst.JIX_ABORTED)
            wrong = "round " + round + ": the runaway statement gave " + runaway;
          else if (after != 0)
            wrong = "round " + round + ": the clean-up gave " + after + ": " + text;
          else if (!(v instanceof JJIXShort) || ((JJIXShort) v).get() != round)
            wrong = "round " + round + ": the clean-up did not run: " + v;
        }
        check(where + ": " + rounds + " aborts, each call after the aborted one runs", wrong == null, wrong);
        JJIXPAL.nativeDestroyObject(k);
        JJIXPAL.nativeReleaseWrapper(k);
      }
    }

    // ---- The window of a displayed canvas -------------------------------------------------------

    static void jawt() throws Exception {
        Frame frame = new Frame("jawt");
        Canvas canvas = new JJIXCanvas();
        canvas.setSize(120, 80);
        frame.add(canvas);
        frame.pack();
        frame.setVisible(true);
        for (int i = 0; i < 100 && !canvas.isShowing(); i++) Thread.sleep(20);
        long first = JJIXJAWT.native_initAWT();
        check("the first initialisation", first != 0, first);
        same("a second one gives the record up", 0L, JJIXJAWT.native_initAWT());
        long third = JJIXJAWT.native_initAWT();
        check("a third makes a new one", third != 0, third);
        long ds = JJIXJAWT.native_lock(canvas);
        check("a displayed canvas locks", ds != 0, ds);
        long window = JJIXJAWT.native_getWindowHandle(ds);
        check("its X window", window != 0, window);
        JJIXJAWT.native_printDSInfo(ds);
        JJIXJAWT.native_unlock(ds);
        for (int i = 0; i < 200; i++) {
            long again = JJIXJAWT.native_lock(canvas);
            if (i == 199) same("the same window every time", window, JJIXJAWT.native_getWindowHandle(again));
            JJIXJAWT.native_unlock(again);
        }
        same("handle 0 has no window", 0L, JJIXJAWT.native_getWindowHandle(0));
        JJIXJAWT.native_unlock(0);
        JJIXJAWT.native_printDSInfo(0);
        Canvas hidden = new JJIXCanvas();
        same("a canvas not on the screen does not lock", 0L, JJIXJAWT.native_lock(hidden));
        frame.dispose();
    }
}
