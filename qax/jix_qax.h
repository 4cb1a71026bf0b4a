/*
 * The development-environment link: sessions that run the language for a
 * development environment, in its own process or in the engine program
 * jix_engine beside this library, the commands queued for the interpreter
 * thread, and the callbacks through which the engine reports back.
 *
 * Every operation names a session by its key. A key that names no session
 * is ignored: the call does nothing and gives its empty result.
 */
#ifndef JIX_QAX_H
#define JIX_QAX_H

#include <stdint.h>

#include "jix_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QAX_EXPORT __attribute__((visibility("default")))

/* ---- Sessions ----------------------------------------------------------- */

#define QAX_SESSION_LOCAL 1
#define QAX_SESSION_SERVER 2
#define QAX_SESSION_PROXY 4
#define QAX_MAX_SESSIONS 128

/* ---- Commands ------------------------------------------------------------ */

typedef enum {
  QAX_CT_NONE = 0,
  QAX_CT_EXECUTE = 1,
  QAX_CT_UPDATE_BREAKPOINT = 2,
  QAX_CT_GET_VAR = 3,
  QAX_CT_DELTMP = 4,
  QAX_CT_SET_TTY_SIZE = 5,
  QAX_CT_GET_RECALL_HISTORY = 6,
  QAX_CT_CLEAR_RECALL_HISTORY = 7,
  QAX_CT_VAR_UPDATE_VALUE = 8,
  QAX_CT_ATOMIC_LOCK = 9,
  QAX_CT_ATOMIC_UNLOCK = 10
} QAX_COMMAND_TYPE;

#define QAX_CF_UPDATE 0x1  /* CommandStarted and CommandFinished are reported */
#define QAX_CF_HIDDEN 0x2  /* neither journaled nor kept in the recall buffer */
#define QAX_CF_SYNC 0x4    /* the caller waits for completion */
#define QAX_CF_REPLACE 0x8 /* nullifies the first queued command of the same type */

/* Breakpoint operation words. */
#define QAX_BP_ENABLE 0x1
#define QAX_BP_REMOVE 2
#define QAX_BP_ADD_ENABLED 0x4
#define QAX_BP_DISABLE 0x8

/* One breakpoint (40 bytes). */
typedef struct {
  char *file;
  int32_t line;
  char *routine;
  char *condition;
  uint8_t once;
  uint8_t enabled;
  uint8_t on_recompile;
  uint8_t resolved;
  int32_t after;
} QAX_BREAKPOINT;

typedef struct qax_command QAX_COMMAND;
typedef struct qax_queue QAX_QUEUE;
typedef struct qax_event *QAX_SYNC_LOCK;
/* The debug snapshot of the process (its contents come with the pipe link). */
typedef struct qax_debug_snapshot QAX_DEBUG_SNAPSHOT;

/* ---- Callback slots ------------------------------------------------------ */

typedef void (*QAX_CB_NOTIFY)(int key);
typedef void (*QAX_CB_INTERPRETER_STOPPED)(int key, const char *routine, const char *file, int line, int zero);
typedef void (*QAX_CB_TOUT)(int key, int flags, const char *text, int length);
typedef void (*QAX_CB_DEBUG_SEND)(int key, const char *routine, int line, const char *file);
typedef void (*QAX_CB_BREAKPOINT)(int key, const char *file, int line1, int line2, QAX_BREAKPOINT *bp);
typedef JIX_LONG64 (*QAX_CB_JIXNOTIFY)(int key, const char *id, JIX_VARIABLE *value1, JIX_VARIABLE *value2);
typedef void (*QAX_CB_TEXT)(int key, const char *text);
typedef void (*QAX_CB_SHOW_COMPILE_ERR)(int key, const char *file, int line, int column, int flag);
typedef void (*QAX_CB_GET_KBRD)(int key, int wait, int echo, char *keys /* 128 bytes */);
typedef int (*QAX_CB_READ_LINE)(int key, const char *prompt, char *line, int size);
typedef void (*QAX_CB_MODAL_MSG)(int key, const char *title, const char *text, int flag1, int flag2);
typedef int (*QAX_CB_CONFIRM)(int key);
typedef void (*QAX_CB_OPEN_FILE)(int key, const char *path, int flag);
typedef void (*QAX_CB_INT)(int key, int value);
typedef void (*QAX_CB_VALUE_EVENT)(int key, JIX_LONG64 value);
typedef void *(*QAX_CB_GET_APP_WINDOW)(int key, void *window);
typedef char **(*QAX_CB_PROFILER)(int key, char **list);
typedef void (*QAX_CB_INIT)(int key, int argc, char **argv);

QAX_EXPORT void QAX_RegServerReady(int key, QAX_CB_NOTIFY cb);
QAX_EXPORT void QAX_RegCommandStarted(int key, QAX_CB_NOTIFY cb);
QAX_EXPORT void QAX_RegCommandFinished(int key, QAX_CB_NOTIFY cb);
QAX_EXPORT void QAX_RegInterpreterStopped(int key, QAX_CB_INTERPRETER_STOPPED cb);
QAX_EXPORT void QAX_ToutPush(int key, QAX_CB_TOUT cb);
QAX_EXPORT void QAX_RegDebugSend(int key, QAX_CB_DEBUG_SEND cb);
QAX_EXPORT void QAX_RegShowBreakpoint(int key, QAX_CB_BREAKPOINT cb);
QAX_EXPORT void QAX_RegBreakpointMoved(int key, QAX_CB_BREAKPOINT cb);
QAX_EXPORT void QAX_RegJIXNotify(int key, QAX_CB_JIXNOTIFY cb);
QAX_EXPORT void QAX_RegCompilerOpenFile(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegShowCompileErr(int key, QAX_CB_SHOW_COMPILE_ERR cb);
QAX_EXPORT void QAX_RegRuntimeError(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegGetKbrd(int key, QAX_CB_GET_KBRD cb);
QAX_EXPORT void QAX_RegReadProgramLine(int key, QAX_CB_READ_LINE cb);
QAX_EXPORT void QAX_RegReadIOLine(int key, QAX_CB_READ_LINE cb);
QAX_EXPORT void QAX_RegModalMsg(int key, QAX_CB_MODAL_MSG cb);
QAX_EXPORT void QAX_RegResetSessionConfirm(int key, QAX_CB_CONFIRM cb);
QAX_EXPORT void QAX_RegResetSessionDone(int key, QAX_CB_NOTIFY cb);
QAX_EXPORT void QAX_RegOpenFile(int key, QAX_CB_OPEN_FILE cb);
QAX_EXPORT void QAX_RegDelvar(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegPathChange(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegPromptChange(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegWorkingDirChange(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegExitDone(int key, QAX_CB_INT cb);
QAX_EXPORT void QAX_RegError(int key, QAX_CB_INT cb);
QAX_EXPORT void QAX_RegDeathHint(int key, QAX_CB_INT cb);
QAX_EXPORT void QAX_RegHelpTopic(int key, QAX_CB_TEXT cb);
QAX_EXPORT void QAX_RegVariablesChanged(int key, QAX_CB_NOTIFY cb);
QAX_EXPORT void QAX_RegGetAppWindow(int key, QAX_CB_GET_APP_WINDOW cb);
QAX_EXPORT void QAX_RegClientDisconnect(int key, QAX_CB_INT cb);
QAX_EXPORT void QAX_RegProfiler(int key, QAX_CB_PROFILER cb);

/* ---- Session start ------------------------------------------------------- */

/* Creates the sessions the argument words ask for ("-runLocal",
   "-runServer", "-runProxy", "-readFile=", "-writeFile="; the words are
   removed from argv). The LOCAL key, or the PROXY key with "-runProxy";
   -1 when the session table is full. The process has one command queue:
   a second LOCAL session replaces it, and what the first one then does is
   undefined. */
QAX_EXPORT int QAX_Create(QAX_CB_INIT init, int argc, char **argv);
/* QAX_Create with {"QAX", argv..., "-runProxy"}: starts an engine. At most
   126 arguments; -1 for more. */
QAX_EXPORT int QAX_CreateRemote(QAX_CB_INIT init, int argc, char **argv);
/* Runs the session's loop on the calling thread. */
QAX_EXPORT void QAX_Start(int key);
/* QAX_Start on a new thread: nonzero, or -1 when no thread could start. */
QAX_EXPORT intptr_t QAX_StartThreaded(int key);
/* Starts a client program on a new pair of pipes: its process id, or 0. */
QAX_EXPORT uint32_t QAX_LaunchRemoteClient(const char *directory, const char *executable, int argc, char **argv);

/* ---- Client operations --------------------------------------------------- */

QAX_EXPORT void QAX_ExecuteString(int key, const char *statement, uint32_t flags);
QAX_EXPORT void QAX_UpdateBreakpoint(int key, uint32_t operation, QAX_BREAKPOINT *bp);
/* For a LOCAL session in this process the engine's own variable (read it
   only while no other command runs), or a temporary for a system variable;
   give it back with QAX_Deltmp. */
QAX_EXPORT JIX_VARIABLE *QAX_GetVar(int key, const char *name);
QAX_EXPORT void QAX_Deltmp(int key, JIX_VARIABLE *v);
QAX_EXPORT void QAX_VarUpdateValue(int key, uint32_t reference, const char *value);
QAX_EXPORT void QAX_SetTTYSize(int key, uint32_t lines, uint32_t columns);
/* The recall buffer's lines, oldest first; the caller frees each line and
   the vector with free(). */
QAX_EXPORT char **QAX_GetRecallHistory(int key, int *count);
QAX_EXPORT int QAX_RequestAbort(int key);
QAX_EXPORT void QAX_AtomicLock(int key, uint32_t wait);
QAX_EXPORT void QAX_AtomicUnlock(int key);
QAX_EXPORT void QAX_DetachRemoteClient(int key);
QAX_EXPORT void QAX_Stop(int key);
QAX_EXPORT int QAX_IsQueueEmpty(int key);
QAX_EXPORT int QAX_GetClientID(void);
QAX_EXPORT void QAX_SetJIXNotify(int value);

/* ---- Routine and method calls (LOCAL sessions) ---------------------------
   QAX_CallBegin opens an atomic group, QAX_CreateArg* build the arguments,
   QAX_CallRoutine or QAX_CallMethod run the call on the interpreter thread,
   the outputs are read from the argument list or with QAX_GetValueByKeyword,
   and QAX_CallEnd deletes the variables the call named and closes the group.
   Temporaries and output-only entries are given the main-level names
   QAX_NamedVar001, QAX_NamedVar002, ... before the call, so that the routine
   can store into them; a function's result is named the same way. Positional
   arguments come first in the list. Limits: a name of at most 255
   characters, at most 256 arguments, at most 8192 bytes of keyword names;
   beyond them nothing is called. */

typedef struct {
  const char *keyword; /* null for a positional argument */
  JIX_VARIABLE *var;   /* null for an output-only argument */
} QAX_CALL_ARG;

/* 0 once the group is open; inside a JIXNotify callback that performs a
   call, the nesting depth, and nothing is locked. */
QAX_EXPORT int QAX_CallBegin(int key);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArg(QAX_CALL_ARG *arg, const char *keyword, JIX_VARIABLE *var);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgInt(QAX_CALL_ARG *arg, const char *keyword, int16_t value);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgLong(QAX_CALL_ARG *arg, const char *keyword, int32_t value);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgFloat(QAX_CALL_ARG *arg, const char *keyword, float value);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgDouble(QAX_CALL_ARG *arg, const char *keyword, double value);
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgString(QAX_CALL_ARG *arg, const char *keyword, const char *text);
/* result: null to call a procedure; else it receives the function's result
   (a named variable), and stays as it was when the call was not made. */
QAX_EXPORT void QAX_CallRoutine(int key, const char *routine, int argc, QAX_CALL_ARG *args, JIX_VARIABLE **result);
QAX_EXPORT void QAX_CallMethod(int key, JIX_HVID object, const char *method, int argc, QAX_CALL_ARG *args,
                               JIX_VARIABLE **result);
/* The variable of the first argument of the last call whose keyword starts
   with name (compared without regard to case); null when none. */
QAX_EXPORT JIX_VARIABLE *QAX_GetValueByKeyword(const char *name);
QAX_EXPORT int QAX_CallEnd(int key);

/* ---- Preferences and breakpoints ------------------------------------------ */

/* The 29 preferences the environment shows, each "NAME value" (an empty
   text when it could not be read). The table and its texts are this
   library's: the calling thread's own, valid until its next call. */
QAX_EXPORT char **QAX_GetJIXPreferences(int key, int *count);
/* Each text "NAME value" sets and commits one preference; the texts are
   modified (their first blank becomes a zero). */
QAX_EXPORT void QAX_SetJIXPreferences(int key, int count, char **texts);
/* Fills bp with the breakpoint at the file and line (all zero when there is
   none). Its three texts must be null or this library's: they are freed
   first; the new ones are freed with free(). */
QAX_EXPORT void QAX_GetBreakpointInfo(const char *file, int line, QAX_BREAKPOINT *bp);

/* The snapshot of the session: the process's own for LOCAL and SERVER
   sessions, the proxy's copy for a PROXY; null for an unknown key. */
QAX_EXPORT QAX_DEBUG_SNAPSHOT *QAX_GetDebugSnapshot(int key);

#ifdef __cplusplus
}
#endif

#endif /* JIX_QAX_H */
