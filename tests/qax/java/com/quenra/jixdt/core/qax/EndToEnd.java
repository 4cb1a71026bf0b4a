package com.quenra.jixdt.core.qax;

import com.quenra.zaze.qax.JIXVariable;
import com.quenra.zaze.qax.Log;
import java.io.File;
import java.io.FileWriter;
import java.io.IOException;
import java.nio.file.Files;

/**
 * The workbench's side of a session with a separate engine: the natives of
 * the real library start jix_engine, run statements, stop at a breakpoint
 * with frames and variables, answer a keyboard request and stop the engine.
 * Exits with status 0 when every check holds.
 */
public class EndToEnd {
  private static int failures = 0;
  private static final StringBuilder seen = new StringBuilder();

  private static void check(boolean ok, String what) {
    if (!ok) {
      failures++;
      System.out.println("FAILED: " + what);
    }
  }

  /** Waits until the log holds the text (every line is kept for later checks). */
  private static boolean waitFor(String text) throws InterruptedException {
    for (int i = 0; i < 400; i++) {
      seen.append(Log.drain());
      if (seen.indexOf(text) >= 0) return true;
      Thread.sleep(25);
    }
    System.out.println("log so far:\n" + seen);
    return false;
  }

  public static void main(String[] args) throws Exception {
    File dir = Files.createTempDirectory("qax_e2e").toFile();
    File pro = new File(dir, "e2e_sub.pro");
    try (FileWriter w = new FileWriter(pro)) {
      w.write("pro e2e_sub, p\n  loc = p * 2\n  print, 'after', loc\nend\n");
    }
    Workbench wb = new Workbench();
    wb.answerRequests = true;
    wb.lineAnswer = "typed text";
    QAX_Access.QAX_RegisterJava(wb);
    Thread session = new Thread(() -> QAX_Access.QAX_Start(new String[] {"", "-runProxy", ""}));
    session.start();
    check(waitFor("serverReady"), "the engine reports ready");

    QAX_Access.QAX_ExecuteString("e2e_x = 42L", false, true, true);
    JIXVariable x = QAX_Access.QAX_GetVar("E2E_X");
    check(x != null && x.value.equals("long 42"), "a statement ran in the engine: " + x);
    check(QAX_Access.QAX_GetVar("E2E_UNDEFINED") == null, "an undefined name gives null");

    QAX_Access.QAX_ExecuteString("print, 'hello from the engine'", false, true, true);
    check(wb.output.indexOf("hello from the engine") >= 0, "text output reaches the workbench: " + wb.output);
    check(waitFor("commandFinished 0 '' t"), "a finished statement is reported");

    // A line typed at the keyboard for a program that reads one.
    QAX_Access.QAX_ExecuteString("e2e_line = '' & read, e2e_line, prompt='Say: '", false, false, true);
    check(waitFor("requestIOLine 'Say: '"), "the engine asks for a line");
    JIXVariable k = QAX_Access.QAX_GetVar("E2E_LINE");
    check(k != null && k.value.equals("string 'typed text'"), "the answered line arrives: " + k);

    QAX_Access.QAX_ExecuteString("!PATH = '" + dir.getPath() + ":' + !PATH", false, false, true);
    QAX_Access.QAX_UpdateBreakpoint(4, new Breakpoint(pro.getPath(), 3, false, 0, null, false));
    QAX_Access.QAX_ExecuteString("e2e_sub, 21", false, true, false);
    check(waitFor("showBreakpoint 3 3 3"), "the breakpoint is shown");
    check(waitFor("createVariable frame E2E_SUB 2 'P'"), "a breakpoint stop sends the frames");
    check(seen.indexOf("createStackFrame frames 'E2E_SUB' '" + pro.getPath() + "' 3 2 15") >= 0, "the routine's frame is built");
    check(seen.indexOf("createVariable frame E2E_SUB 2 'LOC' '      42' 16") >= 0, "its local variable is sent");
    check(seen.indexOf("createVariable frame E2E_SUB 2 'P' '      21' 17") >= 0, "its parameter is sent");

    QAX_Access.QAX_Stop();
    check(waitFor("exitDone 0"), "the engine exits");
    session.join(20000);
    check(!session.isAlive(), "Start returns once the engine is gone");
    for (File f : dir.listFiles()) f.delete();
    dir.delete();
    if (failures != 0) System.out.println("workbench output:\n" + wb.output + "\nlog:\n" + seen + Log.drain());
    System.out.println(failures == 0 ? "end to end: all checks passed" : "end to end: " + failures + " failed");
    System.exit(failures == 0 ? 0 : 1);
  }
}
