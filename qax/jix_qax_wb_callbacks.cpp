// The workbench side of the Java binding: the registration of the workbench
// object, the handlers that turn the link's events into calls of its
// methods, the one pending answer of the engine's blocking requests, and the
// transfer of the debugger's state and of single values to Java objects.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_java.hpp"
#include "jix_qax_varinfo.hpp"

// Each handler opens a HandlerScope, which finds the thread's JNIEnv and pushes a local reference
// frame, then calls the workbench through the method identifiers that WB_RegisterJava stored in
// this shared link. A missing machine, workbench or identifier makes the handler skip its Java
// call and return a neutral result. Requests for keys and lines go through blockingRequest, which
// parks the calling thread until WB_AnswerKeyboard or WB_AnswerLine fills g_answer.
// WB_HandleDebugSend walks the snapshot's frames and system variables and builds Java objects for
// records whose change flags are set. WB_RegisterCallbacks and WB_RegisterJava may run in either
// order, since the link is read anew at each event.
QAX_JAVA_LINK qaxJava;

// ---- Helpers ---------------------------------------------------------------------

JNIEnv *qaxJavaEnv() {
  // A thread attached here stays attached, so repeated events on it pay for the attachment once.
  // Callers must accept null, which means no machine is registered, the attachment failed or the
  // JNI version was refused.
  JavaVM *vm = qaxJava.vm;
  if (!vm) return nullptr;
  void *env = nullptr;
  jint rc = vm->GetEnv(&env, JNI_VERSION_1_2);
  if (rc == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
  } else if (rc != JNI_OK) {
    return nullptr;
  }
  return static_cast<JNIEnv *>(env);
}

// JNI forbids most calls while an exception is pending, so this has to run between a call that may
// throw and the next ordinary one. The exception is printed and dropped, and the caller learns of
// the failure only from a null or zero result.
void qaxJavaCheck(JNIEnv *env) {
  if (env && env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
}

jstring qaxJavaString(JNIEnv *env, const char *text, int units) {
  if (!text) return nullptr;
  // Text accepted here goes over whole; units limits only the converted path below.
  if (JIX_CanUseUTF8Conversion(text)) return env->NewStringUTF(text);
  if (units < 1) units = 1;
  // The conversion refuses a buffer that is too small: convert all, then cut.
  const size_t full = std::strlen(text) + 1;
  // One unit per byte plus the terminator. A failed conversion leaves an empty string, not null,
  // so null still means that the input was null.
  std::vector<uint16_t> wide(full, 0);
  if (JIX_I18nMultiByteToWide(text, wide.data(), static_cast<int>(full)) == 0) wide[0] = 0;
  // units counts the terminator. A text of 5 bytes gives full = 6; with units = 3 the zero lands
  // at index 2 and two units remain, while with units = 10 it lands at index 5 and cuts nothing.
  wide[std::min(full, static_cast<size_t>(units)) - 1] = 0;
  jsize n = 0;
  while (wide[static_cast<size_t>(n)] != 0) ++n;
  return env->NewString(reinterpret_cast<const jchar *>(wide.data()), n);
}

jstring qaxJavaStringOrEmpty(JNIEnv *env, const char *text, int units) {
  return qaxJavaString(env, text ? text : "", units);
}

bool qaxJavaText(JNIEnv *env, jstring s, char *buffer, int size) {
  // Written before any check, so size must be at least 1 and the buffer holds a terminated string
  // even when false is returned. True says only that the characters could be read: a failed
  // conversion also returns true, with empty text.
  buffer[0] = '\0';
  if (!s) return false;
  const jsize n = env->GetStringLength(s);
  const jchar *chars = env->GetStringChars(s, nullptr);
  if (!chars) return false;
  // GetStringChars does not promise a terminator, so the units are copied into a zeroed vector
  // with one spare place before the conversion, which takes no length for its input.
  std::vector<uint16_t> wide(static_cast<size_t>(n) + 1, 0);
  std::memcpy(wide.data(), chars, static_cast<size_t>(n) * sizeof(jchar));
  env->ReleaseStringChars(s, chars);
  // The conversion refuses a buffer that is too small: convert all (three
  // bytes at most per unit), then cut to the buffer.
  std::vector<char> full(static_cast<size_t>(n) * 3 + 1, '\0');
  if (JIX_I18nWideToMultiByte(wide.data(), full.data(), static_cast<int>(full.size())) == 0) full[0] = '\0';
  JIX_StrBase_strlcpy(buffer, full.data(), static_cast<size_t>(size));
  return true;
}

namespace {

// ---- Registration ----------------------------------------------------------------

struct MethodName {
  const char *name;
  // The JNI descriptor: argument types in brackets, then the return type. It must match the Java
  // declaration exactly, or the lookup fails and the calls that depend on it are skipped.
  const char *sig;
};

#define ZQ "Lcom/quenra/zaze/qax/"
#define DM "Lcom/quenra/jixdt/core/qax/debugmodel/"
#define STR "Ljava/lang/String;"
// Row i is resolved into qaxJava.wb[i], so the rows must stand in the order of the WB_M_
// constants; the compiler checks only that there are not too many. Two different classes are
// called JIXVariable here: createVariable returns the one of the debug model, while jixNotify
// takes the one that WB_NewJIXVariable fills.
constexpr MethodName kWorkbench[WB_M_COUNT] = {
    {"serverReady", "()V"},
    {"sendMessageToWorkbench", "(" STR "I)V"},
    {"createStackFramesDTO", "()" ZQ "StackFramesDTO;"},
    {"createSystemVariableDTO", "()" ZQ "SystemVariableDTO;"},
    {"createHeapVariableDTO", "()" ZQ "HeapVariableDTO;"},
    {"createStackFrame", "(" ZQ "IJIXStackFrameContainer;" STR STR "III)" DM "JIXStackFrame;"},
    {"createVariable", "(" ZQ "IJIXVariableContainer;I" STR STR "IJI" STR STR STR ")" DM "JIXVariable;"},
    {"commandStarted", "()V"},
    {"commandFinished", "(I" STR "D)V"},
    {"interpreterStopped", "(" STR STR "II)V"},
    {"suspendDebugModel", "(" ZQ "StackFramesDTO;" ZQ "SystemVariableDTO;" ZQ "HeapVariableDTO;)V"},
    {"showBreakpoint", "(" ZQ "DebugInfoDTO;)V"},
    {"breakpointMoved", "(" ZQ "DebugInfoDTO;)V"},
    {"createDebugInfoDTO", "(IIIIIZZ" STR STR ")" ZQ "DebugInfoDTO;"},
    {"compilerOpenFile", "(" STR ")V"},
    {"createCompileErrorContext", "(II" STR ")" ZQ "CompileErrorContext;"},
    {"setJIXOutputContext", "(I" ZQ "CompileErrorContext;)V"},
    {"requestResetConfirm", "()Z"},
    {"resetDone", "()V"},
    {"requestOpenFile", "(" STR ")V"},
    {"requestModalResponse", "(Z" STR STR ")V"},
    {"mainVariableDeleted", "(" STR ")V"},
    {"pathChanged", "(" STR ")V"},
    {"workingDirChanged", "(" STR ")V"},
    {"promptChanged", "(" STR ")V"},
    {"helpTopic", "(" STR ")V"},
    {"variablesChanged", "()V"},
    {"exitDone", "(I)V"},
    {"error", "(I)V"},
    {"deathHint", "()V"},
    {"requestGetKeyboard", "(I)V"},
    {"requestProgramLine", "()V"},
    {"requestIOLine", "(" STR ")V"},
    {"jixNotify", "(" STR ZQ "JIXVariable;" ZQ "JIXVariable;)J"},
    {"getAppWindow", "()J"},
};

// Indexed by the WB_S_ constants. Java has no unsigned counterparts for these integers, so the
// unsigned setters take the signed type of equal width and receive the same bits: an unsigned
// 16-bit 65535 arrives as the short -1.
constexpr MethodName kSetters[WB_S_COUNT] = {
    {"setByte", "(B)V"},
    {"setInt", "(S)V"},
    {"setUint", "(S)V"},
    {"setLong", "(I)V"},
    {"setUlong", "(I)V"},
    {"setLong64", "(J)V"},
    {"setUlong64", "(J)V"},
    {"setFloat", "(F)V"},
    {"setDouble", "(D)V"},
    {"setString", "(" STR ")V"},
    {"setUnsupportedType", "(I)V"},
};
#undef ZQ
#undef DM
#undef STR

// A lookup that fails leaves its identifier null (the handler then makes no
// call) and its exception described.
jmethodID lookupMethod(JNIEnv *env, jclass c, const MethodName &m, bool isStatic) {
  jmethodID id = isStatic ? env->GetStaticMethodID(c, m.name, m.sig) : env->GetMethodID(c, m.name, m.sig);
  // A failed lookup leaves an exception pending, which would make the next lookup of the table
  // illegal; clearing it here lets the other methods still resolve.
  qaxJavaCheck(env);
  return id;
}

// ---- Handler frame ----------------------------------------------------------------

// The environment of a handler, with a local frame for the references it
// makes: the threads that raise events stay attached and never return to
// Java, so nothing would free them otherwise.
class HandlerScope {
 public:
  explicit HandlerScope(bool attachForCall = false) {
    JavaVM *vm = qaxJava.vm;
    // env_ stays null on this path, so method() returns null and a handler needs just that one
    // test before it calls Java.
    if (!vm || !qaxJava.workbench) return;
    if (attachForCall) {
      void *e = nullptr;
      // Only a thread found detached is attached and marked for detaching. For any other failure
      // of GetEnv, e remains null and the scope ends up without an environment.
      if (vm->GetEnv(&e, JNI_VERSION_1_2) == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(&e, nullptr) != JNI_OK) return;
        detach_ = true;
      }
      env_ = static_cast<JNIEnv *>(e);
    } else {
      env_ = qaxJavaEnv();
    }
    if (!env_) return;
    // An exception left on the thread by earlier work would make PushLocalFrame and the calls
    // after it illegal.
    env_->ExceptionClear();
    // 32 is the capacity guaranteed at the start, not a limit on references. If the push fails,
    // finish() must still undo an attachment made above, and framed_ stays false so that no
    // foreign frame is popped.
    if (env_->PushLocalFrame(32) != 0) {
      qaxJavaCheck(env_);
      finish();
      env_ = nullptr;
    } else {
      framed_ = true;
    }
  }
  ~HandlerScope() { finish(); }
  HandlerScope(const HandlerScope &) = delete;
  HandlerScope &operator=(const HandlerScope &) = delete;

  JNIEnv *env() const { return env_; }
  // The identifier of workbench method i, null when it could not be resolved.
  jmethodID method(int i) const { return env_ ? qaxJava.wb[i] : nullptr; }

 private:
  void finish() {
    if (env_) {
      // The order matters: the exception is reported while the environment is usable, the frame is
      // popped next, and the thread detaches last, because env_ is invalid from then on. The reset
      // fields make a second run from the destructor harmless after the constructor has already
      // called this.
      qaxJavaCheck(env_);
      if (framed_) env_->PopLocalFrame(nullptr);
      framed_ = false;
    }
    // A thread attached here only for this call leaves again; one that was
    // attached before (a Java thread) is never detached.
    if (detach_ && qaxJava.vm) qaxJava.vm->DetachCurrentThread();
    detach_ = false;
    env_ = nullptr;
  }

  JNIEnv *env_ = nullptr;
  bool framed_ = false;
  bool detach_ = false;
};

jstring text(JNIEnv *env, const char *s, int units) { return qaxJavaStringOrEmpty(env, s, units); }
int unitsOf(const char *s) { return s ? static_cast<int>(std::strlen(s)) + 1 : 1; }

// Notification: a method without arguments.
void callVoid(int method) {
  HandlerScope h;
  // An exception thrown by the Java method is left pending here; the destructor of the scope
  // reports and clears it.
  if (jmethodID m = h.method(method)) h.env()->CallVoidMethod(qaxJava.workbench, m);
}

// A method of one text argument.
void callText(int method, const char *s, int units) {
  HandlerScope h;
  if (jmethodID m = h.method(method)) h.env()->CallVoidMethod(qaxJava.workbench, m, text(h.env(), s, units));
}

// ---- The pending answer -------------------------------------------------------------

// The one pending answer of the library. A handler publishes its request
// under the mutex before it calls Java and retires it under the mutex; an
// answer with no request pending, or after one answer, is dropped.
struct QAX_JAVA_ANSWER {
  // Guards all the fields below. It is never held during the Java call, so the workbench may
  // answer from inside the request method, on the same thread, without a deadlock.
  std::mutex m;
  std::condition_variable cv;
  // True from the publication of a request until its thread has collected the result; an answer
  // outside that span is ignored.
  bool pending = false;
  // Both the wait condition and the mark that a first answer was taken, so that a second one
  // cannot overwrite it.
  bool answered = false;
  char key = 0;
  // False for a null or empty line as well as for no line at all.
  bool hasLine = false;
  std::string line;
};

QAX_JAVA_ANSWER g_answer;
std::mutex g_request;  // one blocking request at a time

// Publishes a request, calls its Java method and waits for the answer. A
// request that cannot reach the workbench, or whose method threw before an
// answer came, is answered empty at once: nothing would answer it.
void blockingRequest(int method, const std::function<void(JNIEnv *, jmethodID)> &call, char *key, std::string *line,
                     bool *hasLine) {
  // Held for the whole request, waiting included, so a second thread's request queues here instead
  // of overwriting the first one's state. It is taken before g_answer.m, and the answering
  // functions take only the latter.
  std::lock_guard<std::mutex> one(g_request);
  {
    // Published before Java is called, because the answer may arrive before that call returns;
    // published later, it would be dropped and the wait would never end.
    std::lock_guard<std::mutex> g(g_answer.m);
    g_answer.pending = true;
    g_answer.answered = false;
    g_answer.key = 0;
    g_answer.hasLine = false;
    g_answer.line.clear();
  }
  bool asked = false;
  {
    // The inner block ends the scope before the wait, so no local frame is held while the thread
    // sleeps. The exception test has to stand inside it, since the destructor clears the
    // exception.
    HandlerScope h;
    if (jmethodID m = h.method(method)) {
      call(h.env(), m);
      asked = !h.env()->ExceptionCheck();
    }
  }
  std::unique_lock<std::mutex> g(g_answer.m);
  // The predicate covers spurious wakeups and an answer that came during the call, in which case
  // there is no sleep. There is no time limit. With asked false the wait is skipped, but an answer
  // given before the method threw is still collected below.
  if (asked) g_answer.cv.wait(g, [] { return g_answer.answered; });
  *key = g_answer.key;
  // hasLine is written only together with line, so a caller passes both or, as the keyboard
  // request does, neither.
  if (line) {
    *hasLine = g_answer.hasLine;
    line->swap(g_answer.line);
  }
  g_answer.pending = false;
  g_answer.answered = false;
  g_answer.line.clear();
}

int copyLine(const std::string &answer, bool hasLine, char *line, int size) {
  // The result is 1 whether or not a line came; a request left unanswered shows up only as an
  // empty line. A null buffer or a size below 1 is left untouched.
  if (line && size > 0) {
    if (hasLine)
      JIX_StrBase_strlcpy(line, answer.c_str(), static_cast<size_t>(size));
    else
      line[0] = '\0';
  }
  return 1;
}

}  // namespace

// ---- Registration and the machine -------------------------------------------------------

void WB_RegisterJava(JNIEnv *env, jobject workbench) {
  JavaVM *vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK || !vm) {
    std::printf("!!! Fatal exception initializing the JVM pointer !!!\n");
    std::fflush(stdout);
  } else {
    qaxJava.vm = vm;
  }
  env->ExceptionClear();
  if (qaxJava.workbench) env->DeleteGlobalRef(qaxJava.workbench);
  // The reference handed in is local to the current native call, while events arrive later and on
  // other threads, so a global one is kept. A null workbench unregisters: the identifiers stay
  // null and handlers make no calls.
  qaxJava.workbench = workbench ? env->NewGlobalRef(workbench) : nullptr;
  // The old identifiers belong to the class of the previous workbench and must not be used with an
  // object of another class.
  for (jmethodID &m : qaxJava.wb) m = nullptr;
  if (workbench) {
    jclass c = env->GetObjectClass(workbench);
    for (int i = 0; i < WB_M_COUNT; ++i) qaxJava.wb[i] = lookupMethod(env, c, kWorkbench[i], false);
    env->DeleteLocalRef(c);
  }
  // Resolved once and kept across registrations; after a failure the next registration tries
  // again. FindClass depends on the class loader of its caller, which a natively attached thread
  // may lack, so the class is cached here for the event threads. The global reference also keeps
  // the class loaded and its identifiers valid.
  if (!qaxJava.jixVariable) {
    jclass c = env->FindClass("com/quenra/zaze/qax/JIXVariable");
    qaxJavaCheck(env);
    if (c) {
      qaxJava.jixVariable = static_cast<jclass>(env->NewGlobalRef(c));
      qaxJava.createJIXVariable =
          lookupMethod(env, c, {"createJIXVariable", "()Lcom/quenra/zaze/qax/JIXVariable;"}, true);
      for (int i = 0; i < WB_S_COUNT; ++i) qaxJava.setter[i] = lookupMethod(env, c, kSetters[i], false);
      env->DeleteLocalRef(c);
    }
  }
  qaxJavaCheck(env);
}

JavaVM *QAX_GetJVM(void) { return qaxJava.vm; }

// The key names the link on which each handler is installed and comes back as the first argument
// of its events. WB_HandleDebugSend uses it to find the snapshot; the other handlers here ignore
// it.
void WB_RegisterCallbacks(int key, int, char **) {
  QAX_RegServerReady(key, WB_HandleServerReady);
  QAX_ToutPush(key, WB_HandleTout);
  QAX_RegCommandStarted(key, WB_HandleCommandStarted);
  QAX_RegCommandFinished(key, WB_HandleCommandFinished);
  QAX_RegInterpreterStopped(key, WB_HandleInterpreterStopped);
  QAX_RegDebugSend(key, WB_HandleDebugSend);
  QAX_RegShowBreakpoint(key, WB_HandleShowBreakpoint);
  QAX_RegBreakpointMoved(key, WB_HandleBreakpointMoved);
  QAX_RegShowCompileErr(key, WB_HandleShowCompileErr);
  QAX_RegCompilerOpenFile(key, WB_HandleCompilerOpenFile);
  QAX_RegJIXNotify(key, WB_HandleJIXNotify);
  QAX_RegRuntimeError(key, WB_HandleRuntimeError);
  QAX_RegGetKbrd(key, WB_HandleGetKbrd);
  QAX_RegReadProgramLine(key, WB_HandleReadProgramLine);
  QAX_RegReadIOLine(key, WB_HandleReadIOLine);
  QAX_RegModalMsg(key, WB_HandleModalMsg);
  QAX_RegResetSessionDone(key, WB_HandleResetDone);
  QAX_RegResetSessionConfirm(key, WB_HandleResetSessionConfirm);
  QAX_RegOpenFile(key, WB_HandleOpenFile);
  QAX_RegDelvar(key, WB_HandleDelvar);
  QAX_RegPathChange(key, WB_HandlePathChange);
  QAX_RegPromptChange(key, WB_HandlePromptChange);
  QAX_RegWorkingDirChange(key, WB_HandleWorkingDirChange);
  QAX_RegExitDone(key, WB_HandleExitDone);
  QAX_RegError(key, WB_HandleError);
  QAX_RegDeathHint(key, WB_HandleDeathHint);
  QAX_RegHelpTopic(key, WB_HandleHelpTopic);
  QAX_RegVariablesChanged(key, WB_HandleVariablesChanged);
  QAX_RegValueEvent(key, WB_HandleValueEvent);
  QAX_RegGetAppWindow(key, WB_HandleGetAppWindow);
}

void WB_AnswerKeyboard(int character) {
  std::lock_guard<std::mutex> g(g_answer.m);
  if (!g_answer.pending || g_answer.answered) return;
  // Only the low byte survives: 0x141 is stored as 0x41.
  g_answer.key = static_cast<char>(character & 0xFF);
  g_answer.answered = true;
  g_answer.cv.notify_all();
}

void WB_AnswerLine(const char *line) {
  std::lock_guard<std::mutex> g(g_answer.m);
  if (!g_answer.pending || g_answer.answered) return;
  g_answer.hasLine = line && *line;
  // The text is copied under the lock, so the caller may release its buffer on return. The test
  // also keeps a null pointer out of the string assignment.
  g_answer.line = g_answer.hasLine ? line : "";
  g_answer.answered = true;
  g_answer.cv.notify_all();
}

// ---- Handlers ----------------------------------------------------------------------------

void WB_HandleServerReady(int) {
  qaxTrace("WB_HandleServerReady()");
  qaxTrace("%s", "");
  // Attaches for this one call: a thread that was detached before is detached again when the scope
  // ends.
  HandlerScope h(true);
  if (jmethodID m = h.method(WB_M_SERVER_READY)) h.env()->CallVoidMethod(qaxJava.workbench, m);
}

void WB_HandleTout(int, int flags, const char *s, int length) {
  HandlerScope h;
  jmethodID m = h.method(WB_M_SEND_MESSAGE);
  if (!m) return;
  // The text comes with a length and need not be terminated, so it is copied before use. Null text
  // or a length of 0 or less still sends a message, an empty one, so that its flags arrive.
  std::string copy = s && length > 0 ? std::string(s, static_cast<size_t>(length)) : std::string();
  // Cuts at the first zero byte inside the given length: the five bytes a, b, 0, c, d become "ab".
  copy.resize(std::strlen(copy.c_str()));
  h.env()->CallVoidMethod(qaxJava.workbench, m, text(h.env(), copy.c_str(), static_cast<int>(copy.size()) + 1),
                          static_cast<jint>(flags));
}

void WB_HandleCommandStarted(int) {
  qaxTrace("WB_HandleCommandStarted()");
  callVoid(WB_M_COMMAND_STARTED);
}

void WB_HandleCommandFinished(int) {
  qaxTrace("WB_HandleCommandFinished()");
  HandlerScope h;
  // CallVoidMethod is variadic and converts nothing to the Java signature, so the casts must yield
  // exactly the types that the descriptor in kWorkbench names, here int, String and double.
  if (jmethodID m = h.method(WB_M_COMMAND_FINISHED))
    h.env()->CallVoidMethod(qaxJava.workbench, m, static_cast<jint>(0), h.env()->NewStringUTF(""),
                            static_cast<jdouble>(JIX_OSGetDtime(0)));
}

void WB_HandleInterpreterStopped(int, const char *routine, const char *file, int line, int value) {
  qaxTrace("WB_HandleInterpreterStopped()");
  HandlerScope h;
  if (jmethodID m = h.method(WB_M_INTERPRETER_STOPPED))
    h.env()->CallVoidMethod(qaxJava.workbench, m, text(h.env(), routine, unitsOf(routine)),
                            text(h.env(), file, unitsOf(file)), static_cast<jint>(line), static_cast<jint>(value));
}

// Returns a global reference that the caller must delete, or null. The local references are
// dropped before returning.
jobject WB_NewDebugInfoDTO(JNIEnv *env, const QAX_BREAKPOINT *bp, const char *file, int first, int second,
                           int state) {
  jmethodID m = qaxJava.wb[WB_M_CREATE_DEBUG_INFO_DTO];
  if (!env || !m) return nullptr;
  // A missing breakpoint is replaced by a zeroed one, so the call below needs no null tests and
  // sends zeros and an empty condition.
  QAX_BREAKPOINT none{};
  if (!bp) bp = &none;
  // State 2 takes the line from the event, other states from the breakpoint: with first = 40 and
  // bp->line = 12, state 2 sends 40 and state 1 sends 12.
  const int line = state == 2 ? first : bp->line;
  jstring f = text(env, file, unitsOf(file));
  jstring cond = text(env, bp->condition, unitsOf(bp->condition));
  jobject dto = env->CallObjectMethod(qaxJava.workbench, m, static_cast<jint>(line), static_cast<jint>(first),
                                      static_cast<jint>(second), static_cast<jint>(state),
                                      static_cast<jint>(bp->after), static_cast<jboolean>(bp->on_recompile != 0),
                                      static_cast<jboolean>(bp->once != 0), f, cond);
  jobject global = dto ? env->NewGlobalRef(dto) : nullptr;
  env->DeleteLocalRef(dto);
  env->DeleteLocalRef(f);
  env->DeleteLocalRef(cond);
  return global;
}

void WB_HandleShowBreakpoint(int, const char *file, int line, int state, QAX_BREAKPOINT *bp) {
  qaxTrace("ShowBreakpoint: %s @ %d; state == %d", file ? file : "null", line, state);
  HandlerScope h;
  jmethodID m = h.method(WB_M_SHOW_BREAKPOINT);
  if (!m) return;
  jobject dto = WB_NewDebugInfoDTO(h.env(), bp, file, line, line, state);
  h.env()->CallVoidMethod(qaxJava.workbench, m, dto);
  // Popping the handler's local frame does not release a global reference, so it is deleted by
  // hand.
  if (dto) h.env()->DeleteGlobalRef(dto);
}

void WB_HandleBreakpointMoved(int, const char *file, int from, int to, QAX_BREAKPOINT *bp) {
  qaxTrace("Breakpoint moved: %s, from %d to %d", file ? file : "null", from, to);
  HandlerScope h;
  jmethodID m = h.method(WB_M_BREAKPOINT_MOVED);
  if (!m) return;
  jobject dto = WB_NewDebugInfoDTO(h.env(), bp, file, from, to, 0);
  h.env()->CallVoidMethod(qaxJava.workbench, m, dto);
  if (dto) h.env()->DeleteGlobalRef(dto);
}

void WB_HandleShowCompileErr(int, const char *file, int line, int column, int flag) {
  HandlerScope h;
  jmethodID make = h.method(WB_M_CREATE_COMPILE_ERROR_CONTEXT);
  jmethodID set = h.method(WB_M_SET_OUTPUT_CONTEXT);
  if (!make || !set) return;
  jobject context = h.env()->CallObjectMethod(qaxJava.workbench, make, static_cast<jint>(line),
                                              static_cast<jint>(column), text(h.env(), file, unitsOf(file)));
  // Cleared between the two calls because the second may not start with an exception pending. If
  // creating the context failed, the second call still runs, with a null context.
  qaxJavaCheck(h.env());
  h.env()->CallVoidMethod(qaxJava.workbench, set, static_cast<jint>(flag ? 1 : 0), context);
}

// The bound counts the terminator, so converted paths keep at most 1024 units.
void WB_HandleCompilerOpenFile(int, const char *path) { callText(WB_M_COMPILER_OPEN_FILE, path, 1025); }

JIX_LONG64 WB_HandleJIXNotify(int, const char *id, JIX_VARIABLE *value1, JIX_VARIABLE *value2) {
  // Answered without Java and regardless of letter case, so the ping works even before a workbench
  // is registered.
  if (id && strcasecmp(id, "wb_ping") == 0) return 2;
  HandlerScope h;
  jmethodID m = h.method(WB_M_JIX_NOTIFY);
  if (!m) return 0;
  JNIEnv *env = h.env();
  jobject v1 = value1 ? WB_NewJIXVariable(env, value1) : nullptr;
  jobject v2 = value2 ? WB_NewJIXVariable(env, value2) : nullptr;
  const jlong r = env->CallLongMethod(qaxJava.workbench, m, text(env, id, unitsOf(id)), v1, v2);
  // The value of a call that threw has no meaning, so it becomes 0; the scope clears the exception
  // afterwards.
  return env->ExceptionCheck() ? 0 : static_cast<JIX_LONG64>(r);
}

void WB_HandleRuntimeError(int, const char *) {}

void WB_HandleGetKbrd(int, int wait, int, char *keys) {
  char key = 0;
  blockingRequest(
      WB_M_REQUEST_GET_KEYBOARD,
      [wait](JNIEnv *env, jmethodID m) { env->CallVoidMethod(qaxJava.workbench, m, static_cast<jint>(wait)); }, &key,
      nullptr, nullptr);
  // The caller's buffer must hold two bytes. Without an answer key is 0 and the result is an empty
  // string.
  if (keys) {
    keys[0] = key;
    keys[1] = '\0';
  }
}

int WB_HandleReadProgramLine(int, const char *, char *line, int size) {
  char key = 0;
  std::string answer;
  bool hasLine = false;
  blockingRequest(
      WB_M_REQUEST_PROGRAM_LINE, [](JNIEnv *env, jmethodID m) { env->CallVoidMethod(qaxJava.workbench, m); }, &key,
      &answer, &hasLine);
  return copyLine(answer, hasLine, line, size);
}

int WB_HandleReadIOLine(int, const char *prompt, char *line, int size) {
  char key = 0;
  std::string answer;
  bool hasLine = false;
  // The lambda holds the bare prompt pointer, which is sound because blockingRequest runs it
  // before returning. The Java string is made inside the request's scope and freed with that
  // frame.
  blockingRequest(
      WB_M_REQUEST_IO_LINE,
      [prompt](JNIEnv *env, jmethodID m) { env->CallVoidMethod(qaxJava.workbench, m, text(env, prompt, 1025)); },
      &key, &answer, &hasLine);
  return copyLine(answer, hasLine, line, size);
}

void WB_HandleModalMsg(int, const char *title, const char *body, int first, int) {
  qaxTrace("WB_HandleModalMsg called");
  HandlerScope h;
  // Does not wait for a user's answer beyond the return of the Java method. Unlike the text()
  // calls elsewhere, qaxJavaString passes a null title or body on as a Java null.
  if (jmethodID m = h.method(WB_M_REQUEST_MODAL_RESPONSE))
    h.env()->CallVoidMethod(qaxJava.workbench, m, static_cast<jboolean>(first != 0),
                            qaxJavaString(h.env(), title, unitsOf(title)),
                            qaxJavaString(h.env(), body, unitsOf(body)));
}

void WB_HandleResetDone(int) {
  qaxTrace("WB_HandleResetDone called");
  callVoid(WB_M_RESET_DONE);
}

int WB_HandleResetSessionConfirm(int) {
  qaxTrace("WB_HandleResetSessionConfirm called");
  HandlerScope h;
  jmethodID m = h.method(WB_M_REQUEST_RESET_CONFIRM);
  if (!m) return 0;
  const jboolean yes = h.env()->CallBooleanMethod(qaxJava.workbench, m);
  // An unresolved method or a thrown exception counts as a refusal, so the reset is confirmed only
  // by an explicit true.
  return !h.env()->ExceptionCheck() && yes ? 1 : 0;
}

void WB_HandleOpenFile(int, const char *path, int) {
  qaxTrace("WB_HandleOpenFile called");
  if (!path || !*path) return;
  callText(WB_M_REQUEST_OPEN_FILE, path, 1025);
}

void WB_HandleDelvar(int, const char *name) {
  qaxTrace("WB_HandleDelvar called");
  callText(WB_M_MAIN_VARIABLE_DELETED, name, unitsOf(name));
}

void WB_HandlePathChange(int, const char *path) {
  qaxTrace("WB_HandlePathChange called");
  callText(WB_M_PATH_CHANGED, path, unitsOf(path));
}

void WB_HandlePromptChange(int, const char *prompt) {
  qaxTrace("WB_HandlePromptChange called");
  callText(WB_M_PROMPT_CHANGED, prompt, unitsOf(prompt));
}

void WB_HandleWorkingDirChange(int, const char *directory) {
  qaxTrace("WB_HandleWorkingDirChange called");
  callText(WB_M_WORKING_DIR_CHANGED, directory, 1025);
}

void WB_HandleExitDone(int, int status) {
  qaxTrace("WB_HandleExitDone called");
  HandlerScope h;
  if (jmethodID m = h.method(WB_M_EXIT_DONE))
    h.env()->CallVoidMethod(qaxJava.workbench, m, static_cast<jint>(status));
}

void WB_HandleError(int, int code) {
  qaxTrace("WB_HandleError called");
  HandlerScope h;
  if (jmethodID m = h.method(WB_M_ERROR)) h.env()->CallVoidMethod(qaxJava.workbench, m, static_cast<jint>(code));
}

void WB_HandleDeathHint(int, int) {
  qaxTrace("WB_HandleDeathHint called");
  HandlerScope h(true);
  if (jmethodID m = h.method(WB_M_DEATH_HINT)) h.env()->CallVoidMethod(qaxJava.workbench, m);
}

void WB_HandleHelpTopic(int, const char *topic) {
  qaxTrace("WB_HandleHelpTopic called");
  callText(WB_M_HELP_TOPIC, topic, unitsOf(topic));
}

void WB_HandleVariablesChanged(int) {
  qaxTrace("WB_HandleVariablesChanged called");
  callVoid(WB_M_VARIABLES_CHANGED);
}

void WB_HandleValueEvent(int, JIX_LONG64) {}

void *WB_HandleGetAppWindow(int, void *) {
  qaxTrace("WB_HandleGetAppWindow called");
  HandlerScope h;
  jmethodID m = h.method(WB_M_GET_APP_WINDOW);
  if (!m) return nullptr;
  // Java carries the window handle as a 64-bit integer; it is narrowed to pointer width before it
  // becomes a pointer again.
  const jlong w = h.env()->CallLongMethod(qaxJava.workbench, m);
  return h.env()->ExceptionCheck() ? nullptr : reinterpret_cast<void *>(static_cast<intptr_t>(w));
}

// ---- Debugger state to Java ---------------------------------------------------------------

void WB_HandleDebugSend(int key, const char *routine, int line, const char *file) {
  qaxTrace("WB_HandleDebugSend( %s, %s:%d )", routine ? routine : "null", file ? file : "null", line);
  HandlerScope h;
  jmethodID suspend = h.method(WB_M_SUSPEND_DEBUG_MODEL);
  if (!suspend) return;
  JNIEnv *env = h.env();
  const QAX_DEBUG_SNAPSHOT *snap = QAX_GetDebugSnapshot(key);
  jobject frames = nullptr;
  jobject system = nullptr;
  // Without present frames the DTO stays null, and that null is what the workbench receives for
  // them.
  if (snap && snap->frames_present) {
    if (jmethodID make = h.method(WB_M_CREATE_STACK_FRAMES_DTO))
      frames = env->CallObjectMethod(qaxJava.workbench, make);
    qaxJavaCheck(env);
    if (frames) {
      jclass c = env->GetObjectClass(frames);
      jmethodID setSizes = env->GetMethodID(c, "setSizes", "(III)V");
      qaxJavaCheck(env);
      if (setSizes)
        env->CallVoidMethod(frames, setSizes, static_cast<jint>(snap->n_frames),
                            static_cast<jint>(snap->frames_present), static_cast<jint>(0));
      qaxJavaCheck(env);
      env->DeleteLocalRef(c);
      // The sizes are announced before the frames are added. Each frame cleans up its own local
      // references, so a deep stack does not fill the handler's frame.
      for (int i = 0; i < snap->n_frames && snap->frames; ++i) WB_NewStackFrame(env, frames, &snap->frames[i]);
    }
  }
  if (snap) {
    if (jmethodID make = h.method(WB_M_CREATE_SYSTEM_VARIABLE_DTO))
      system = env->CallObjectMethod(qaxJava.workbench, make);
    qaxJavaCheck(env);
    if (system) WB_AddVariableSet(snap, env, 0, system);
    // A set not marked present is passed as null, whatever was created for it.
    if (!snap->sysvars_present && system) {
      env->DeleteLocalRef(system);
      system = nullptr;
    }
  }
  // Sent even when there is no snapshot, so the workbench still learns of the stop. The heap
  // argument is always null here.
  env->CallVoidMethod(qaxJava.workbench, suspend, frames, system, nullptr);
}

void WB_NewStackFrame(JNIEnv *env, jobject container, const QAX_VARINFO_SET *set) {
  jmethodID make = qaxJava.wb[WB_M_CREATE_STACK_FRAME];
  // The push stands last in the condition, so the earlier exits leave no frame behind that would
  // need a pop.
  if (!env || !set || !make || env->PushLocalFrame(16) != 0) return;
  // Repacks the mask into the workbench's own bits: a set with only routine and line marked gives
  // 1 | 4 = 5.
  const int flags = ((set->mask & QAX_VS_ROUTINE) ? 1 : 0) | ((set->mask & QAX_VS_FILE) ? 2 : 0) |
                    ((set->mask & QAX_VS_LINE) ? 4 : 0) | ((set->mask & QAX_VS_RECORDS) ? 8 : 0);
  const char *file = set->file && set->file->name ? set->file->name : "";
  const char *routine = set->routine && set->routine->name ? set->routine->name : "";
  jobject frame = env->CallObjectMethod(qaxJava.workbench, make, container, text(env, routine, unitsOf(routine)),
                                        text(env, file, unitsOf(file)), static_cast<jint>(set->line),
                                        static_cast<jint>(set->level), static_cast<jint>(flags));
  qaxJavaCheck(env);
  if (set->n_vars > 0)
    for (const QAX_VARINFO *r = set->records; r; r = r->next) WB_NewVariable(env, frame, r, false);
  env->PopLocalFrame(nullptr);
  qaxJavaCheck(env);
}

void WB_NewVariable(JNIEnv *env, jobject container, const QAX_VARINFO *r, bool heapNaming) {
  jmethodID make = qaxJava.wb[WB_M_CREATE_VARIABLE];
  // An unchanged record is skipped together with everything below it. A changed child therefore
  // reaches Java only if each of its ancestors carries a change flag as well.
  if (!env || !r || r->change == 0 || !make) return;
  // Each level of the recursion has its own frame, so the references of a finished sibling are
  // gone before the next one starts.
  if (env->PushLocalFrame(16) != 0) {
    qaxJavaCheck(env);
    return;
  }
  char name[2001];
  // heap_kind tells which member of u is meaningful: the number for kind 1, the name otherwise.
  // Number 7 with class foo reads "<ObjHeapVar7(foo)>", and without a class "<PtrHeapVar7>".
  if (heapNaming && r->heap_kind == 1) {
    if (r->cls && r->cls->name)
      std::snprintf(name, sizeof name, "<ObjHeapVar%u(%s)>", static_cast<unsigned>(r->u.hvid), r->cls->name);
    else
      std::snprintf(name, sizeof name, "<PtrHeapVar%u>", static_cast<unsigned>(r->u.hvid));
  } else {
    // A record of kind 1 outside heap naming gets an empty name, since its u must not be read as a
    // name pointer.
    const char *n = r->heap_kind != 1 && r->u.name && r->u.name->name ? r->u.name->name : "";
    JIX_StrBase_strlcpy(name, n, sizeof name);
  }
  // The low four bits describe the variable and the next three its change: a changed, read-only
  // parameter gives 0x10 | 2 | 1 = 0x13.
  int flags = 0;
  if (r->change & QAX_VI_CHANGED) flags |= 0x10;
  if (r->change & QAX_VI_BELOW_CHANGED) flags |= 0x20;
  if (r->change & QAX_VI_CHILDREN_REPLACED) flags |= 0x40;
  if (r->vflags & QAX_VIF_PARAMETER) flags |= 1;
  if (r->vflags & QAX_VIF_READONLY) flags |= 2;
  const bool common = (r->vflags & QAX_VIF_COMMON) != 0;
  const bool multi = (r->vflags & QAX_VIF_MULTI) != 0;
  if (common) flags |= 8;
  if (multi) flags |= 4;
  char value[sizeof r->value];
  std::memcpy(value, r->value, sizeof value);
  // Forces a terminator in the copy, so that the length taken by unitsOf stays inside the array;
  // the record itself is const and is left alone.
  value[sizeof value - 1] = '\0';
  // The workbench hands the identity back for a value update: the live
  // record's reference (0 for a record of no engine table here).
  const jlong identity = static_cast<jlong>(QAX_VarInfoReference(r));
  const char *cls = common && r->cls ? r->cls->name : nullptr;
  jobject var = env->CallObjectMethod(qaxJava.workbench, make, container, static_cast<jint>(r->type),
                                      text(env, name, unitsOf(name)), text(env, value, unitsOf(value)),
                                      static_cast<jint>(flags), identity, static_cast<jint>(multi ? r->n_dim : 0),
                                      multi ? env->NewStringUTF("NYI") : nullptr,
                                      multi ? qaxJavaString(env, r->display, unitsOf(r->display)) : nullptr,
                                      cls ? qaxJavaString(env, cls, unitsOf(cls)) : nullptr);
  qaxJavaCheck(env);
  // Only the below-changed flag opens the descent; a record that merely changed its own value is
  // sent without its children. Children of a pointer or object reference are heap variables and
  // are named by number.
  if (r->n_children > 0 && (r->change & QAX_VI_BELOW_CHANGED)) {
    const bool heapBelow = r->type == JIX_TYP_PTR || r->type == JIX_TYP_OBJREF;
    for (const QAX_VARINFO *c = r->child; c; c = c->next) WB_NewVariable(env, var, c, heapBelow);
  }
  env->PopLocalFrame(nullptr);
  qaxJavaCheck(env);
}

void WB_AddVariableSet(const QAX_DEBUG_SNAPSHOT *snap, JNIEnv *env, int which, jobject dto) {
  if (!snap || !env) return;
  const QAX_VARINFO_SET &set = which == 0 ? snap->sysvars : snap->heap;
  for (const QAX_VARINFO *r = set.records; r; r = r->next) WB_NewVariable(env, dto, r, which == 1);
}

namespace {

// The element shown for a value: the scalar itself, or the first element
// of an array (a reading of the array reference as a number would be
// garbage). Null for an empty array.
const void *shownValue(const JIX_VARIABLE *v) {
  // The result points into the variable or its array data, so it must be used while the variable
  // is alive and unchanged.
  if (!(v->flags & JIX_VAR_ARRAY)) return &v->value;
  const JIX_ARRAY *a = v->value.arr;
  // File arrays are refused along with empty ones, so their data is not read here.
  if (!a || !a->data || a->n_elts < 1 || (a->flags & JIX_ARR_FILE)) return nullptr;
  return a->data;
}

}  // namespace

// Returns a local reference that lives in the caller's frame, or null if no object could be made.
// For a null variable the new object is returned with no setter called.
jobject WB_NewJIXVariable(JNIEnv *env, const JIX_VARIABLE *v) {
  if (!env || !qaxJava.jixVariable || !qaxJava.createJIXVariable) return nullptr;
  env->ExceptionClear();
  jobject obj = env->CallStaticObjectMethod(qaxJava.jixVariable, qaxJava.createJIXVariable);
  if (!obj || !v) {
    qaxJavaCheck(env);
    return obj;
  }
  int slot = WB_S_UNSUPPORTED;
  jvalue arg{};
  jstring made = nullptr;
  const void *p = shownValue(v);
  switch (v->type) {
    case JIX_TYP_BYTE: slot = WB_S_BYTE; break;
    case JIX_TYP_INT: slot = WB_S_INT; break;
    case JIX_TYP_UINT: slot = WB_S_UINT; break;
    case JIX_TYP_LONG: slot = WB_S_LONG; break;
    case JIX_TYP_ULONG: slot = WB_S_ULONG; break;
    case JIX_TYP_LONG64: slot = WB_S_LONG64; break;
    case JIX_TYP_ULONG64: slot = WB_S_ULONG64; break;
    case JIX_TYP_FLOAT: slot = WB_S_FLOAT; break;
    case JIX_TYP_DOUBLE: slot = WB_S_DOUBLE; break;
    case JIX_TYP_STRING: slot = WB_S_STRING; break;
    default: break;
  }
  // An array without a readable element has no number to show, so its type code is reported
  // instead. A string array in that state keeps its slot and arrives as an empty string.
  if (slot != WB_S_UNSUPPORTED && !p && slot != WB_S_STRING) slot = WB_S_UNSUPPORTED;
  switch (slot) {
    // Copying bytes keeps the bit pattern and puts no demand on the alignment of p. The member of
    // arg filled in each case must match the setter's descriptor, because CallVoidMethodA reads
    // the union by that type.
    case WB_S_BYTE: std::memcpy(&arg.b, p, 1); break;
    case WB_S_INT:
    case WB_S_UINT: std::memcpy(&arg.s, p, 2); break;
    case WB_S_LONG:
    case WB_S_ULONG: std::memcpy(&arg.i, p, 4); break;
    case WB_S_LONG64:
    case WB_S_ULONG64: std::memcpy(&arg.j, p, 8); break;
    case WB_S_FLOAT: std::memcpy(&arg.f, p, 4); break;
    case WB_S_DOUBLE: std::memcpy(&arg.d, p, 8); break;
    case WB_S_STRING: {
      // The descriptor is copied first, then slen characters are taken from it, since the text
      // need not be terminated. A zero byte within them ends the Java string early.
      JIX_STRING s{};
      if (p) std::memcpy(&s, p, sizeof s);
      const std::string t = s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
      made = qaxJavaString(env, t.c_str(), static_cast<int>(t.size()) + 1);
      arg.l = made;
      break;
    }
    // The setter for unsupported types receives the type code in place of a value.
    default: arg.i = v->type; break;
  }
  // If the setter could not be resolved, the object is still returned, without a value.
  if (jmethodID m = qaxJava.setter[slot]) env->CallVoidMethodA(obj, m, &arg);
  if (made) env->DeleteLocalRef(made);
  qaxJavaCheck(env);
  return obj;
}
