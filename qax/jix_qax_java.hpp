// The Java binding of the development-environment link: the state shared by
// the natives of com/quenra/jixdt/core/qax/QAX_Access (jix_qax_wb_commands)
// and the workbench callbacks (jix_qax_wb_callbacks).
//
// JNI is reached through the JNIEnv and JavaVM function tables only: the
// library never links the virtual machine.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "jix_qax.h"
#include "jix_qax_pipe.h"

// Java-visible symbol of a native of QAX_Access.
#define QAX_JNI(name) Java_com_quenra_jixdt_core_qax_QAX_1Access_QAX_1##name
#define QAX_JNI_EXPORT extern "C" __attribute__((visibility("default"))) JNIEXPORT

// Workbench methods, resolved at registration in this order.
enum {
  WB_M_SERVER_READY,
  WB_M_SEND_MESSAGE,
  WB_M_CREATE_STACK_FRAMES_DTO,
  WB_M_CREATE_SYSTEM_VARIABLE_DTO,
  WB_M_CREATE_HEAP_VARIABLE_DTO,
  WB_M_CREATE_STACK_FRAME,
  WB_M_CREATE_VARIABLE,
  WB_M_COMMAND_STARTED,
  WB_M_COMMAND_FINISHED,
  WB_M_INTERPRETER_STOPPED,
  WB_M_SUSPEND_DEBUG_MODEL,
  WB_M_SHOW_BREAKPOINT,
  WB_M_BREAKPOINT_MOVED,
  WB_M_CREATE_DEBUG_INFO_DTO,
  WB_M_COMPILER_OPEN_FILE,
  WB_M_CREATE_COMPILE_ERROR_CONTEXT,
  WB_M_SET_OUTPUT_CONTEXT,
  WB_M_REQUEST_RESET_CONFIRM,
  WB_M_RESET_DONE,
  WB_M_REQUEST_OPEN_FILE,
  WB_M_REQUEST_MODAL_RESPONSE,
  WB_M_MAIN_VARIABLE_DELETED,
  WB_M_PATH_CHANGED,
  WB_M_WORKING_DIR_CHANGED,
  WB_M_PROMPT_CHANGED,
  WB_M_HELP_TOPIC,
  WB_M_VARIABLES_CHANGED,
  WB_M_EXIT_DONE,
  WB_M_ERROR,
  WB_M_DEATH_HINT,
  WB_M_REQUEST_GET_KEYBOARD,
  WB_M_REQUEST_PROGRAM_LINE,
  WB_M_REQUEST_IO_LINE,
  WB_M_JIX_NOTIFY,
  WB_M_GET_APP_WINDOW,
  WB_M_COUNT
};

// Setters of com/quenra/zaze/qax/JIXVariable.
enum {
  WB_S_BYTE,
  WB_S_INT,
  WB_S_UINT,
  WB_S_LONG,
  WB_S_ULONG,
  WB_S_LONG64,
  WB_S_ULONG64,
  WB_S_FLOAT,
  WB_S_DOUBLE,
  WB_S_STRING,
  WB_S_UNSUPPORTED,
  WB_S_COUNT
};

struct QAX_JAVA_LINK {
  std::atomic<int> key{0};  // of the last Start, read by the natives of other threads
  JavaVM *vm = nullptr;
  jobject workbench = nullptr;  // global reference
  jmethodID wb[WB_M_COUNT] = {};
  jclass jixVariable = nullptr;  // global reference
  jmethodID createJIXVariable = nullptr;
  jmethodID setter[WB_S_COUNT] = {};
  // Looked up on first use from the class of the object passed in.
  std::mutex lookup;
  jmethodID bpGetFilePath = nullptr, bpGetLine = nullptr, bpGetBreakOnce = nullptr, bpGetBreakAfter = nullptr,
            bpGetBreakCondition = nullptr, bpGetOnRecompile = nullptr;
  jmethodID addPref = nullptr, getNumPrefs = nullptr, getPref = nullptr, addRBuf = nullptr;
  jfieldID keyCharacter = nullptr;
};

extern QAX_JAVA_LINK qaxJava;

// Size of the buffers that text from Java is converted into.
constexpr int kQaxJavaTextBuffer = 32768;

// ---- Callbacks ----------------------------------------------------------------

void WB_RegisterJava(JNIEnv *env, jobject workbench);
extern "C" QAX_EXPORT JavaVM *QAX_GetJVM(void);
void WB_RegisterCallbacks(int key, int argc, char **argv);
void WB_AnswerKeyboard(int character);
void WB_AnswerLine(const char *text);

void WB_HandleServerReady(int key);
void WB_HandleTout(int key, int flags, const char *text, int length);
void WB_HandleCommandStarted(int key);
void WB_HandleCommandFinished(int key);
void WB_HandleInterpreterStopped(int key, const char *routine, const char *file, int line, int value);
void WB_HandleDebugSend(int key, const char *routine, int line, const char *file);
void WB_HandleShowBreakpoint(int key, const char *file, int line, int state, QAX_BREAKPOINT *bp);
void WB_HandleBreakpointMoved(int key, const char *file, int from, int to, QAX_BREAKPOINT *bp);
void WB_HandleShowCompileErr(int key, const char *file, int line, int column, int flag);
void WB_HandleCompilerOpenFile(int key, const char *path);
JIX_LONG64 WB_HandleJIXNotify(int key, const char *id, JIX_VARIABLE *value1, JIX_VARIABLE *value2);
void WB_HandleRuntimeError(int key, const char *message);
void WB_HandleGetKbrd(int key, int wait, int echo, char *keys);
int WB_HandleReadProgramLine(int key, const char *prompt, char *line, int size);
int WB_HandleReadIOLine(int key, const char *prompt, char *line, int size);
void WB_HandleModalMsg(int key, const char *title, const char *text, int first, int second);
void WB_HandleResetDone(int key);
int WB_HandleResetSessionConfirm(int key);
void WB_HandleOpenFile(int key, const char *path, int flag);
void WB_HandleDelvar(int key, const char *name);
void WB_HandlePathChange(int key, const char *path);
void WB_HandlePromptChange(int key, const char *prompt);
void WB_HandleWorkingDirChange(int key, const char *directory);
void WB_HandleExitDone(int key, int status);
void WB_HandleError(int key, int code);
void WB_HandleDeathHint(int key, int status);
void WB_HandleHelpTopic(int key, const char *topic);
void WB_HandleVariablesChanged(int key);
void WB_HandleValueEvent(int key, JIX_LONG64 value);
void *WB_HandleGetAppWindow(int key, void *window);

jobject WB_NewDebugInfoDTO(JNIEnv *env, const QAX_BREAKPOINT *bp, const char *file, int first, int second,
                           int state);

// ---- Debugger state ---------------------------------------------------------------

void WB_NewStackFrame(JNIEnv *env, jobject container, const QAX_VARINFO_SET *frame);
void WB_NewVariable(JNIEnv *env, jobject container, const QAX_VARINFO *record, bool heapNaming);
void WB_AddVariableSet(const QAX_DEBUG_SNAPSHOT *snap, JNIEnv *env, int which, jobject dto);
jobject WB_NewJIXVariable(JNIEnv *env, const JIX_VARIABLE *v);

// ---- Helpers ---------------------------------------------------------------------

// The calling thread's environment, attaching the thread when needed (it
// stays attached); null without a virtual machine.
JNIEnv *qaxJavaEnv();
// Describes and clears a pending exception.
void qaxJavaCheck(JNIEnv *env);
// A Java string of a multibyte text: UTF-8 when the text is well-formed,
// else converted into `units` UTF-16 units (cut there). Null text: null.
jstring qaxJavaString(JNIEnv *env, const char *text, int units);
// A Java string of the text, or of the empty text for null.
jstring qaxJavaStringOrEmpty(JNIEnv *env, const char *text, int units);
// Reads a Java string as UTF-16 into a 32768-byte multibyte buffer; false
// (and an empty buffer) for null.
bool qaxJavaText(JNIEnv *env, jstring s, char *buffer, int size);
