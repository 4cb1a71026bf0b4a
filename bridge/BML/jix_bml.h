/*
 * jix_bml.h — the exported C interface of the bridge middle layer
 * (libjix_bml.so).
 *
 * A client program embeds the language through this library: it registers a
 * wrapper for each language object and gets an integer cookie for it, then
 * creates the object, calls its methods, reads and writes properties and
 * variables and runs statements, all by cookie. The library links nothing of
 * the system: it finds libjix.so at run time (JIX_BML_JIXDIR, the directory
 * of libjix_bml.so itself, the running program's directory, then
 * $JIX_DIR/bin/bin.x86_64) and loads it into the client's process.
 *
 * Failures are results (-1, a negative error code or null) plus one
 * process-wide last-error record read with JIX_BML_GetLastError right after
 * the failing call: -2001 busy, -2002 aborted, -2003 abort by a wrapper that
 * does not hold the session, -2004 nothing to abort, -2005 a cookie of the
 * process this one was forked from (a cookie belongs to the process that
 * made it: the call touches nothing of that process's session); other codes
 * are the core's own message codes. JIX_BML_Abort interrupts the call that
 * runs when it is asked, never a later one.
 *
 * A value record given to the layer must hold what it says: a type code of
 * a value (1 to 15, not a structure or a pointer), an array its data, one to
 * eight positive dimensions and at least the product of their elements, a
 * text a length of 0 or more and at least that many characters; the layer
 * refuses another with -1.
 *
 * Values handed out by the layer (JIX_BML_GetJIXVariable, JIX_BML_GetProperty,
 * method results, copied-back output arguments) belong to the session and
 * stay valid, as they were handed out, until the client's
 * JIX_BML_EndTransaction, whatever statements run meanwhile. In process
 * they point into the core's own storage; a statement that would change
 * what one points at gives the variable a copy first, unless the client has
 * given the value back by clearing its record. A value given back is no
 * longer held: once all the values of a transaction are, the next read
 * frees what the session kept for them.
 *
 * All in-process cookies of a process share one session (one core, one set
 * of variables). After a language EXIT executed by an in-process statement,
 * that statement and every later one of the session give -1 without
 * running; the client process goes on, and the session's job has ended
 * (the next in-process session starts fresh).
 *
 * A session runs one call at a time: a call while another runs, also one
 * from inside the running call (a callback, a signal handler), gives -2001.
 * A call leaves the host's floating-point environment and its disposition
 * of SIGPIPE as they were.
 *
 * Environment: JIX_BML_JIXDIR, JIX_BML_JIXDIR32 and JIX_BML_JIXDIR64 name
 * the directories of the binaries (of this build, of a 32-bit and of a
 * 64-bit build); JIX_DIR is the installation; JIX_BRIDGE_DEBUG 1 traces
 * output and errors, 2 also every statement, on standard output.
 * Every text output of a session is also sent, as one datagram
 * "<pid>: <text>\n", to the abstract Unix socket "@__VIZMonListener__" when
 * a monitor has bound it. Cursor changes of a language object reach the
 * client only through its IMS callback (flag JIX_BML_IMS_CURSOR).
 */
#ifndef JIX_BML_H
#define JIX_BML_H

#include <stdint.h>

#include "jix_export.h"

#define JIX_BML_API JIX_EXTERN_C __attribute__((visibility("default")))

/* Option flags of JIX_BML_OPTIONS. */
#define JIX_BML_OPT_CONTROL 0x1
#define JIX_BML_OPT_CAPTURE 0x2
#define JIX_BML_OPT_CLIENT_DIR 0x4
#define JIX_BML_OPT_SERVER_DIR 0x8
#define JIX_BML_OPT_RESERVED 0x10
#define JIX_BML_OPT_ARGS 0x20
#define JIX_BML_OPT_ARCH 0x40

/* Control contexts: 1 embedded objects (strict parameter checks, every type,
   no system variables in process), 2 restricted variable types, 4 the
   interactive context of a console front end. */
#define JIX_BML_CONTROL_EMBEDDED 1
#define JIX_BML_CONTROL_RESTRICTED 2
#define JIX_BML_CONTROL_INTERACTIVE 4

/* How a client wants its sessions to run. */
typedef struct {
  uint32_t flags;  /* JIX_BML_OPT_* */
  int32_t control; /* 1, 2 or 4 */
  int32_t capture; /* standard output capture: 0, 1 or 2 (to a file) */
  const char *capture_file;
  const char *client_dir;
  const char *server_dir;
  const char *arch; /* "32", "-32", "/32", "64", "-64", "/64" */
  int32_t argc;
  char **argv;
  void *unused;
  void *interface_out; /* receives the IJIXInteractive pointer (control 4) */
  int32_t reserved;
} JIX_BML_OPTIONS;

/* A window event of a drawing client (JIX_BML_OnEvent): kinds 1 mouse down,
   2 mouse up, 3 motion, 4 keyboard, 5 expose, 6 resize, 7 enter, 8 exit,
   9 scroll, 10 wheel. */
typedef struct {
  int32_t kind;
  int32_t p[8];
} JIX_BML_EVENT;

/* Argument flag words: never 0; output arguments are copied back; arrays
   are passed as a copy instead of in place. */
#define JIX_BML_ARG_INPUT 0x1
#define JIX_BML_ARG_OUTPUT 0x2
#define JIX_BML_ARG_COPY 0x10000

/* Status of an asynchronous command. */
#define JIX_BML_ACM_QUEUED 0
#define JIX_BML_ACM_RUNNING 1
#define JIX_BML_ACM_DONE 2
#define JIX_BML_ACM_FAILED 3
#define JIX_BML_ACM_ABORTED 4

/* IMS flags and events. */
#define JIX_BML_IMS_SESSION_ENDED 0x1
#define JIX_BML_IMS_CURSOR 0x2

typedef void (*JIX_BML_OUTPUT_CB)(int32_t cookie, const char *text);
typedef int32_t (*JIX_BML_NOTIFY_CB)(int32_t cookie, const char *text1, const char *text2);
typedef void (*JIX_BML_IMS_CB)(int32_t cookie, int32_t event, int32_t argc, JIX_VARIABLE **argv);
typedef void (*JIX_BML_CMDDONE_CB)(int32_t cookie, int32_t command, int32_t status, int32_t code, const char *text,
                                   void *user);
typedef int32_t (*JIX_BML_INTERACTIVE_CB)(int32_t cookie, int32_t code, const void *data, void *user);

JIX_BML_API int32_t JIX_BML_Initialize(JIX_BML_OPTIONS *options);
JIX_BML_API void JIX_BML_Release(void);
JIX_BML_API int32_t JIX_BML_RegisterWrapper(const char *class_name, int32_t out_of_process, const char *session);
JIX_BML_API int32_t JIX_BML_ReleaseWrapper(int32_t cookie);
JIX_BML_API int32_t JIX_BML_CreateJIXProcess(const char *session, JIX_BML_OPTIONS *options);
JIX_BML_API int32_t JIX_BML_DestroyJIXProcess(int32_t cookie);
JIX_BML_API int32_t JIX_BML_CreateJIXInstance(const char *session, JIX_BML_OPTIONS *options);
JIX_BML_API int32_t JIX_BML_StartJIXInstance(int32_t cookie);
JIX_BML_API int32_t JIX_BML_DestroyJIXInstance(int32_t cookie);
JIX_BML_API int32_t JIX_BML_BeginTransaction(int32_t cookie);
JIX_BML_API int32_t JIX_BML_EndTransaction(int32_t cookie);
JIX_BML_API void *JIX_BML_AllocateMemory(int32_t cookie, uint64_t size);
JIX_BML_API void JIX_BML_ReleaseMemory(int32_t cookie, void *block);
JIX_BML_API int32_t JIX_BML_CreateObject(int32_t cookie, int32_t argc, JIX_VARIABLE **argv, int32_t *argf,
                                         int32_t reserved, uint32_t window, const char *extra_keywords);
JIX_BML_API int32_t JIX_BML_DestroyObject(int32_t cookie);
JIX_BML_API int32_t JIX_BML_AttachObject(int32_t cookie, const char *name, JIX_HVID hvid);
JIX_BML_API int32_t JIX_BML_ObjRefCookie2Hvid(int32_t client_cookie, int32_t object_cookie);
JIX_BML_API const char *JIX_BML_GetObjVariableName(int32_t cookie);
JIX_BML_API int32_t JIX_BML_CallMethod(int32_t cookie, const char *method, int32_t argc, JIX_VARIABLE **argv,
                                       int32_t *argf, JIX_VARIABLE **result);
JIX_BML_API int32_t JIX_BML_SetProperty(int32_t cookie, const char *property, int32_t count, JIX_VARIABLE **values,
                                        int32_t *flags);
JIX_BML_API JIX_VARIABLE *JIX_BML_GetProperty(int32_t cookie, const char *property);
JIX_BML_API int32_t JIX_BML_SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value);
JIX_BML_API JIX_VARIABLE *JIX_BML_GetJIXVariable(int32_t cookie, const char *name);
JIX_BML_API int32_t JIX_BML_ExecuteString(int32_t cookie, const char *statement);
JIX_BML_API int32_t JIX_BML_SilentExecuteString(int32_t cookie, const char *statement);
JIX_BML_API int32_t JIX_BML_OnEvent(int32_t cookie, JIX_BML_EVENT *event);
JIX_BML_API int32_t JIX_BML_Abort(int32_t cookie);
JIX_BML_API const char *JIX_BML_GetLastError(int32_t *code);
JIX_BML_API void JIX_BML_RegisterOutputCallback(JIX_BML_OUTPUT_CB callback);
JIX_BML_API void JIX_BML_UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback);
JIX_BML_API void JIX_BML_RegisterNotifyCallback(int32_t cookie, JIX_BML_NOTIFY_CB callback);
JIX_BML_API void JIX_BML_UnregisterNotifyCallback(int32_t cookie);
JIX_BML_API void JIX_BML_RegisterIMSCallback(int32_t cookie, JIX_BML_IMS_CB callback, int32_t flags);
JIX_BML_API void JIX_BML_UnregisterIMSCallback(int32_t cookie);
JIX_BML_API int32_t JIX_BML_ACM_ExecuteString(int32_t cookie, const char *statement, int32_t *command);
JIX_BML_API int32_t JIX_BML_ACM_GetStatus(int32_t cookie, int32_t command, int32_t *status);
JIX_BML_API const char *JIX_BML_ACM_GetLastError(int32_t cookie, int32_t command, int32_t *code);
JIX_BML_API int32_t JIX_BML_ACM_Abort(int32_t cookie, int32_t command);
JIX_BML_API void JIX_BML_ACM_RegisterCmdDoneCallback(int32_t cookie, JIX_BML_CMDDONE_CB callback, void *user);
JIX_BML_API void JIX_BML_ACM_UnregisterCmdDoneCallback(int32_t cookie);

#endif /* JIX_BML_H */
