/*
 * Messages: issuing messages from blocks with an action, error-state records,
 * message blocks, file texts, compile errors and the saved traceback.
 */
#ifndef JIX_EXPORT_MESSAGE_H
#define JIX_EXPORT_MESSAGE_H

#include "jix_msgcodes.h"

JIX_BEGIN_DECLS

JIX_EXPORT void JIX_Message(int code, int action, ...);
JIX_EXPORT void JIX_MessageVa(int code, int action, va_list args);
JIX_EXPORT void JIX_MessageFromBlock(JIX_MSG_BLOCK block, int code, int action, ...);
JIX_EXPORT void JIX_MessageFromBlockVa(JIX_MSG_BLOCK block, int code, int action, va_list args);
JIX_EXPORT void JIX_MessageSyscode(int code, int syscode_type, int syscode, int action, ...);
JIX_EXPORT void JIX_MessageSyscode2(int code, int syscode_type, int syscode, int action, JIX_ERRSTATE *errstate,
                                    ...);
JIX_EXPORT void JIX_MessageSyscodeFromBlock(JIX_MSG_BLOCK block, int code, int syscode_type, int syscode, int action,
                                            ...);
JIX_EXPORT void JIX_MessageSyscode2FromBlock(JIX_MSG_BLOCK block, int code, int syscode_type, int syscode,
                                             int action, JIX_ERRSTATE *errstate, ...);
JIX_EXPORT void JIX_MessageErrno(int code, int errno_value, int action, ...);
JIX_EXPORT void JIX_MessageErrnoFromBlock(JIX_MSG_BLOCK block, int code, int errno_value, int action, ...);
JIX_EXPORT void JIX_MessageThrowErrstate(int action, JIX_ERRSTATE *errstate);

/* Messages naming a variable (its name is the one argument). */
JIX_EXPORT void JIX_MessageVarError(int code, JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVarErrorFromBlock(JIX_MSG_BLOCK block, int code, JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_UNDEFVAR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOTARRAY(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOTSCALAR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOEXPR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOCONST(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOFILE(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOCOMPLEX(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOSTRING(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOSTRUCT(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_REQSTR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOSCALAR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_NOMEMINT64(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_STRUC_REQ(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_REQPTR(JIX_VPTR var, int action);
JIX_EXPORT void JIX_MessageVE_REQOBJREF(JIX_VPTR var, int action);
/* Message -175 with the largest dimension count, 8. */
JIX_EXPORT void JIX_Message_BADARRDNUM(int action);

/* File texts: unit -100 means "no unit". A null buffer means a static
   buffer of JIX_MSG_FILENAME_LEN bytes, overwritten by the next call. */
#define JIX_MSG_FILENAME_LEN 1088
#define JIX_MSG_FILE_NOUNIT (-100)
JIX_EXPORT char *JIX_MessageFileName(int code, int unit, const char *file, char *buffer);
JIX_EXPORT char *JIX_MessageFileNameFromBlock(int code, JIX_MSG_BLOCK block, int unit, const char *file,
                                              char *buffer);
JIX_EXPORT void JIX_MessageFileError(int code, int unit, const char *file, int action);
JIX_EXPORT void JIX_MessageSyscodeFileName(int code, int unit, const char *file, int syscode_type, int syscode,
                                           int action);
JIX_EXPORT void JIX_MessageSyscode2FileName(int code, int unit, const char *file, int syscode_type, int syscode,
                                            int action, JIX_ERRSTATE *errstate);

/* The compiler's error report: caret line, file and line, error count. */
#define JIX_COMPILE_MAX_ERRORS 25
JIX_EXPORT void JIX_CompileError(int code, int action, ...);

/* Blocks and state. */
JIX_EXPORT JIX_MSG_BLOCK JIX_MessageDefineBlock(const char *name, JIX_MEMINT n, JIX_MSG_ENTRY *entries);
JIX_EXPORT int JIX_MessageNameToCode(JIX_MSG_BLOCK block, const char *name);
JIX_EXPORT void JIX_MessageResetSysvErrorState(void);
JIX_EXPORT void JIX_MessageResetSession(void);
JIX_EXPORT void JIX_MessagePrintTraceback(const char *text, int all);
/* HELP, /MESSAGES: the message blocks in name order (matching HELP's name
   pattern), as names in columns or with their counts and code ranges; with
   /UNDOCUMENTED first the free and all block records of the pool. options
   are HELP's listing options. */
JIX_EXPORT void JIX_MessageBlockHelp(void *options);

/* The error-recovery chain: the innermost error trap, where MSG_LONGJMP and
   MSG_IO_LONGJMP unwind to. Each trap holds the one it replaced; whoever
   installs one restores the previous one afterwards. */
typedef struct _jix_error_trap {
  struct _jix_error_trap *previous;
} JIX_ERROR_TRAP;
JIX_EXPORT JIX_ERROR_TRAP *JIX_MessageSJE(JIX_ERROR_TRAP *trap);
JIX_EXPORT JIX_ERROR_TRAP *JIX_MessageGJE(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_MESSAGE_H */
