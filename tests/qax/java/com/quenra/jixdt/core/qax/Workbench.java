package com.quenra.jixdt.core.qax;

import com.quenra.jixdt.core.qax.debugmodel.JIXStackFrame;
import com.quenra.zaze.qax.CompileErrorContext;
import com.quenra.zaze.qax.DebugInfoDTO;
import com.quenra.zaze.qax.HeapVariableDTO;
import com.quenra.zaze.qax.IJIXStackFrameContainer;
import com.quenra.zaze.qax.IJIXVariableContainer;
import com.quenra.zaze.qax.JIXVariable;
import com.quenra.zaze.qax.KeyboardEvent;
import com.quenra.zaze.qax.Log;
import com.quenra.zaze.qax.StackFramesDTO;
import com.quenra.zaze.qax.SystemVariableDTO;

/**
 * The workbench as the engine sees it: every call is written to the log;
 * the answers are set by the test.
 */
public class Workbench {
  /** The method named here throws after logging. */
  public volatile String throwIn = "";
  public volatile boolean resetAnswer = true;
  public volatile long notifyResult = 0;
  public volatile long appWindow = 0;
  /** When set, requests are answered at once through the natives, from a thread of their own. */
  public volatile boolean answerRequests = false;
  public volatile char keyAnswer = 'k';
  public volatile String lineAnswer = "answer";
  /** Text output collected from sendMessageToWorkbench. */
  public final StringBuffer output = new StringBuffer();

  private void log(String method, String line) {
    Log.add(line);
    if (method.equals(throwIn)) throw new IllegalStateException("stub failure in " + method);
  }

  private static String q(String s) {
    return Log.q(s);
  }

  public void serverReady() { log("serverReady", "serverReady"); }

  public void sendMessageToWorkbench(String text, int flags) {
    output.append(text);
    if (throwIn.equals("sendMessageToWorkbench")) log("sendMessageToWorkbench", "sendMessageToWorkbench " + q(text) + " " + flags);
  }

  public StackFramesDTO createStackFramesDTO() {
    log("createStackFramesDTO", "createStackFramesDTO");
    return new StackFramesDTO();
  }

  public SystemVariableDTO createSystemVariableDTO() {
    log("createSystemVariableDTO", "createSystemVariableDTO");
    return new SystemVariableDTO();
  }

  public HeapVariableDTO createHeapVariableDTO() {
    log("createHeapVariableDTO", "createHeapVariableDTO");
    return new HeapVariableDTO();
  }

  public JIXStackFrame createStackFrame(IJIXStackFrameContainer c, String routine, String file, int line, int level, int flags) {
    log("createStackFrame", "createStackFrame " + (c == null ? "null" : c.describe()) + " " + q(routine) + " " + q(file)
        + " " + line + " " + level + " " + flags);
    return new JIXStackFrame(routine);
  }

  public com.quenra.jixdt.core.qax.debugmodel.JIXVariable createVariable(IJIXVariableContainer c, int type, String name,
      String value, int flags, long id, int dims, String nyi, String display, String cls) {
    log("createVariable", "createVariable " + (c == null ? "null" : c.describe()) + " " + type + " " + q(name) + " "
        + q(value) + " " + flags + " " + (id != 0 ? "id" : "0") + " " + dims + " " + q(nyi) + " " + q(display) + " " + q(cls));
    return new com.quenra.jixdt.core.qax.debugmodel.JIXVariable(name);
  }

  public void commandStarted() { log("commandStarted", "commandStarted"); }

  public void commandFinished(int a, String b, double t) {
    log("commandFinished", "commandFinished " + a + " " + q(b) + " " + (t > 0 ? "t" : "not-a-time"));
  }

  public void interpreterStopped(String routine, String file, int line, int value) {
    log("interpreterStopped", "interpreterStopped " + q(routine) + " " + q(file) + " " + line + " " + value);
  }

  public void suspendDebugModel(StackFramesDTO frames, SystemVariableDTO sys, HeapVariableDTO heap) {
    log("suspendDebugModel", "suspendDebugModel " + (frames == null ? "null" : "frames") + " "
        + (sys == null ? "null" : "sysvars") + " " + (heap == null ? "null" : "heap"));
  }

  public void showBreakpoint(DebugInfoDTO dto) { log("showBreakpoint", "showBreakpoint " + (dto == null ? "null" : dto.text)); }

  public void breakpointMoved(DebugInfoDTO dto) { log("breakpointMoved", "breakpointMoved " + (dto == null ? "null" : dto.text)); }

  public DebugInfoDTO createDebugInfoDTO(int line, int first, int second, int state, int after, boolean onRecompile,
      boolean once, String file, String condition) {
    return new DebugInfoDTO(line + " " + first + " " + second + " " + state + " " + after + " " + onRecompile + " " + once
        + " " + q(file) + " " + q(condition));
  }

  public void compilerOpenFile(String path) { log("compilerOpenFile", "compilerOpenFile " + q(path)); }

  public CompileErrorContext createCompileErrorContext(int line, int column, String file) {
    return new CompileErrorContext(line + " " + column + " " + q(file));
  }

  public void setJIXOutputContext(int flag, CompileErrorContext c) {
    log("setJIXOutputContext", "setJIXOutputContext " + flag + " " + (c == null ? "null" : c.text));
  }

  public boolean requestResetConfirm() {
    log("requestResetConfirm", "requestResetConfirm");
    return resetAnswer;
  }

  public void resetDone() { log("resetDone", "resetDone"); }
  public void requestOpenFile(String path) { log("requestOpenFile", "requestOpenFile " + q(path)); }

  public void requestModalResponse(boolean flag, String title, String text) {
    log("requestModalResponse", "requestModalResponse " + flag + " " + q(title) + " " + q(text));
  }

  public void mainVariableDeleted(String name) { log("mainVariableDeleted", "mainVariableDeleted " + q(name)); }
  public void pathChanged(String path) { log("pathChanged", "pathChanged " + q(path)); }
  public void workingDirChanged(String dir) { log("workingDirChanged", "workingDirChanged " + q(dir)); }
  public void promptChanged(String prompt) { log("promptChanged", "promptChanged " + q(prompt)); }
  public void helpTopic(String topic) { log("helpTopic", "helpTopic " + q(topic)); }
  public void variablesChanged() { log("variablesChanged", "variablesChanged"); }
  public void exitDone(int status) { log("exitDone", "exitDone " + status); }
  public void error(int code) { log("error", "error " + code); }
  public void deathHint() { log("deathHint", "deathHint"); }

  private void answerLater(Runnable r) {
    if (!answerRequests) return;
    Thread t = new Thread(r);
    t.setDaemon(true);
    t.start();
  }

  public void requestGetKeyboard(int wait) {
    log("requestGetKeyboard", "requestGetKeyboard " + wait);
    final char c = keyAnswer;
    answerLater(() -> QAX_Access.QAX_AnswerGetKeyboard(new KeyboardEvent(c)));
  }

  public void requestProgramLine() {
    log("requestProgramLine", "requestProgramLine");
    final String s = lineAnswer;
    answerLater(() -> QAX_Access.QAX_AnswerReadProgramLine(s));
  }

  public void requestIOLine(String prompt) {
    log("requestIOLine", "requestIOLine " + q(prompt));
    final String s = lineAnswer;
    answerLater(() -> QAX_Access.QAX_AnswerReadIOLine(s));
  }

  public long jixNotify(String id, JIXVariable v1, JIXVariable v2) {
    log("jixNotify", "jixNotify " + q(id) + " " + v1 + " " + v2);
    return notifyResult;
  }

  public long getAppWindow() {
    log("getAppWindow", "getAppWindow");
    return appWindow;
  }
}
