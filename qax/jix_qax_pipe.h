/*
 * The pipe link between a development environment and a separate engine:
 * the typed values, the records that travel, and the command and response
 * codes. Every number is little-endian; a message is its 32-bit code followed
 * by exactly the payload the code defines.
 *
 * Writers take a pipe handle and a value and return the bytes written or -1.
 * Readers take a pipe handle and a destination and return the bytes read or
 * -1; a reader that fails closes its handle. Lengths and headers that come
 * from the pipe are checked before anything is allocated for them.
 */
#ifndef JIX_QAX_PIPE_H
#define JIX_QAX_PIPE_H

#include <stdint.h>

#include "jix_qax.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Limits of what a reader accepts ------------------------------------ */

#define QAX_PIPE_MAX_STRING (256 * 1024 * 1024)   /* bytes of one string */
#define QAX_PIPE_MAX_ARRAY (1024LL * 1024 * 1024) /* bytes of one array's data */
#define QAX_PIPE_MAX_LIST 1000000                 /* entries of a string list */
#define QAX_PIPE_MAX_NESTING 64                   /* levels of a record tree */
#define QAX_PIPE_MAX_FRAMES 100000                /* frames of a snapshot */

/* ---- Codes ---------------------------------------------------------------- */

typedef enum {
  QAX_CMD_EXECUTE = 1,
  QAX_CMD_EXECUTE_SYNC = 2,
  QAX_CMD_GET_VAR = 3,
  QAX_CMD_VAR_UPDATE_VALUE = 4,
  QAX_CMD_REQUEST_ABORT = 5,
  QAX_CMD_UPDATE_BREAKPOINT = 6,
  QAX_CMD_ATOMIC_LOCK = 7,
  QAX_CMD_ATOMIC_UNLOCK = 8,
  QAX_CMD_SET_TTY_SIZE = 9,
  QAX_CMD_UNUSED_10 = 10,
  QAX_CMD_GET_RECALL_HISTORY = 11,
  QAX_CMD_CLEAR_RECALL_HISTORY = 12,
  QAX_CMD_IS_QUEUE_EMPTY = 13,
  QAX_CMD_CLIENT_ATTACH = 14,
  QAX_CMD_DETACH = 15,
  QAX_CMD_STOP = 16,
  QAX_CMD_ANSWER_JIXNOTIFY = 20,
  QAX_CMD_ANSWER_GET_KBRD = 21,
  QAX_CMD_ANSWER_READ_LINE = 22,
  QAX_CMD_ANSWER_GET_APP_WINDOW = 23,
  QAX_CMD_ANSWER_RESET_CONFIRM = 24,
  QAX_CMD_ANSWER_PROFILER = 25,
  QAX_CMD_PING = 26
} QAX_COMMAND_CODE;

typedef enum {
  QAX_RSP_SERVER_READY = 1,
  QAX_RSP_DEBUG_SEND = 2,
  QAX_RSP_COMMAND_STARTED = 3,
  QAX_RSP_COMMAND_FINISHED = 4,
  QAX_RSP_INTERPRETER_STOPPED = 5,
  QAX_RSP_TOUT = 6,
  QAX_RSP_SHOW_BREAKPOINT = 7,
  QAX_RSP_BREAKPOINT_MOVED = 8,
  QAX_RSP_JIXNOTIFY = 9,
  QAX_RSP_COMPILER_OPEN_FILE = 10,
  QAX_RSP_RUNTIME_ERROR = 11,
  QAX_RSP_GET_KBRD = 12,
  QAX_RSP_READ_PROGRAM_LINE = 13,
  QAX_RSP_READ_IO_LINE = 14,
  QAX_RSP_MODAL_MSG = 15,
  QAX_RSP_RESET_SESSION_CONFIRM = 16,
  QAX_RSP_RESET_SESSION_DONE = 17,
  QAX_RSP_OPEN_FILE = 18,
  QAX_RSP_SHOW_COMPILE_ERR = 19,
  QAX_RSP_DELVAR = 20,
  QAX_RSP_PATH_CHANGE = 21,
  QAX_RSP_PROMPT_CHANGE = 22,
  QAX_RSP_WORKING_DIR_CHANGE = 23,
  QAX_RSP_EXIT_DONE = 24,
  QAX_RSP_DEATH_HINT = 25,
  QAX_RSP_HELP_TOPIC = 26,
  QAX_RSP_VARIABLES_CHANGED = 27,
  QAX_RSP_VALUE_EVENT = 28,
  QAX_RSP_GET_APP_WINDOW = 29,
  QAX_RSP_SYNC_RETURN_VOID = 30,
  QAX_RSP_SYNC_RETURN_VAR = 31,
  QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY = 32,
  QAX_RSP_SYNC_RETURN_RECALL_HISTORY = 33,
  QAX_RSP_CLIENT_PING = 34,
  QAX_RSP_PROFILER = 35
} QAX_RESPONSE_CODE;

/* ---- Records ------------------------------------------------------------ */

/* A text read into a holder: up to 1023 bytes stay in buf; a longer text is
   allocated. text points at the result (null for a null string). */
typedef struct {
  char *text;
  char *allocated;
  char buf[1024];
} QAX_STRING_HOLDER;

/* A source-file record: a word the receiver does not use, then the name. */
typedef struct {
  JIX_ULONG64 word;
  char *name;
} QAX_SOURCE_FILE;

/* Change flags of a variable-information record. */
#define QAX_VI_CHANGED 0x01
#define QAX_VI_BELOW_CHANGED 0x02
#define QAX_VI_CHILDREN_REPLACED 0x04
#define QAX_VI_SET_BY_CLIENT 0x08

/* Variable flags of a variable-information record. */
#define QAX_VIF_PARAMETER 0x01
#define QAX_VIF_READONLY 0x02
#define QAX_VIF_COMMON 0x04
#define QAX_VIF_EDITABLE 0x08
#define QAX_VIF_MULTI 0x10

typedef struct qax_varinfo {
  struct qax_varinfo *identity;
  struct qax_varinfo *next;
  struct qax_varinfo *child;
  JIX_LONG64 *index;
  int32_t scope;
  uint8_t change;
  uint8_t type;
  uint8_t n_dim;
  uint8_t vflags;
  uint32_t n_children;
  int32_t heap_kind;
  union {
    JIX_HVID hvid;
    JIX_IDENT *name;
  } u;
  JIX_IDENT *cls;
  char value[256];
  char *display;
} QAX_VARINFO;

/* Change mask of a set. */
#define QAX_VS_ROUTINE 0x01
#define QAX_VS_HEADER 0x02
#define QAX_VS_RECORDS 0x04
#define QAX_VS_FILE 0x08
#define QAX_VS_LINE 0x10

typedef struct {
  QAX_VARINFO *records;
  int32_t level;
  uint8_t mask;
  JIX_IDENT *routine;
  QAX_SOURCE_FILE *file;
  int32_t line;
  int32_t n_vars;
} QAX_VARINFO_SET;

struct qax_debug_snapshot {
  int32_t full_refresh;
  uint8_t sysvars_present;
  QAX_VARINFO_SET sysvars;
  uint8_t heap_present;
  QAX_VARINFO_SET heap;
  uint8_t frames_present;
  int32_t n_frames;
  int32_t capacity;
  QAX_VARINFO_SET *frames;
};

/* ---- Pipe ends and raw bytes ------------------------------------------- */

QAX_EXPORT int QAX_PipeCreate(int *readEnd, int *writeEnd);
QAX_EXPORT JIX_LONG64 QAX_PipeWrite(int h, const void *buf, JIX_LONG64 n);
QAX_EXPORT JIX_LONG64 QAX_PipeRead(int h, void *buf, JIX_LONG64 n);

/* ---- Typed values ------------------------------------------------------- */

QAX_EXPORT int QAX_PipeWriteByte(int h, uint8_t v);
QAX_EXPORT int QAX_PipeReadByte(int h, uint8_t *v);
QAX_EXPORT int QAX_PipeWriteInt(int h, int32_t v);
QAX_EXPORT int QAX_PipeReadInt(int h, int32_t *v);
QAX_EXPORT int QAX_PipeWriteLong64(int h, JIX_LONG64 v);
QAX_EXPORT int QAX_PipeReadLong64(int h, JIX_LONG64 *v);
QAX_EXPORT int QAX_PipeWriteDouble(int h, double v);
QAX_EXPORT int QAX_PipeReadDouble(int h, double *v);
QAX_EXPORT int QAX_PipeWriteToken(int h, JIX_ULONG64 v);
QAX_EXPORT int QAX_PipeReadToken(int h, JIX_ULONG64 *v);
QAX_EXPORT int QAX_PipeWriteIntPair(int h, uint32_t a, uint32_t b);
QAX_EXPORT int QAX_PipeReadIntPair(int h, uint32_t *a, uint32_t *b);

QAX_EXPORT JIX_LONG64 QAX_PipeWriteString(int h, const char *s);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteText(int h, const char *s);
QAX_EXPORT JIX_LONG64 QAX_PipeReadStringAlloc(int h, char **out);
QAX_EXPORT JIX_LONG64 QAX_PipeReadStringHolder(int h, QAX_STRING_HOLDER *holder);
QAX_EXPORT void QAX_FreeStringHolder(QAX_STRING_HOLDER *holder);
QAX_EXPORT JIX_LONG64 QAX_PipeReadStringInto(int h, char *buf, int size);
QAX_EXPORT JIX_LONG64 QAX_PipeReadKey(int h, char *key /* 128 bytes */);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteStringList(int h, char **list, int count);
QAX_EXPORT JIX_LONG64 QAX_PipeReadStringList(int h, char ***out, int *count);
QAX_EXPORT void QAX_FreeStringList(char **list);

QAX_EXPORT JIX_LONG64 QAX_PipeWriteIdent(int h, const JIX_IDENT *id);
QAX_EXPORT JIX_LONG64 QAX_PipeReadIdent(int h, JIX_IDENT **out);
QAX_EXPORT void QAX_FreeIdent(JIX_IDENT *id);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteFileRecord(int h, const QAX_SOURCE_FILE *f);
QAX_EXPORT JIX_LONG64 QAX_PipeReadFileRecord(int h, QAX_SOURCE_FILE **out);
QAX_EXPORT void QAX_FreeFileRecord(QAX_SOURCE_FILE *f);

QAX_EXPORT JIX_LONG64 QAX_PipeWriteVariable(int h, const JIX_VARIABLE *v);
QAX_EXPORT JIX_LONG64 QAX_PipeReadVariable(int h, JIX_VARIABLE **out);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteBreakpoint(int h, const QAX_BREAKPOINT *bp);
QAX_EXPORT JIX_LONG64 QAX_PipeReadBreakpoint(int h, QAX_BREAKPOINT *bp);
QAX_EXPORT void QAX_FreeBreakpointTexts(QAX_BREAKPOINT *bp);

QAX_EXPORT JIX_LONG64 QAX_PipeWriteVarInfo(int h, const QAX_VARINFO *list);
QAX_EXPORT JIX_LONG64 QAX_PipeReadVarInfo(int h, QAX_VARINFO **list);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteVarInfoSet(int h, const QAX_VARINFO_SET *set);
QAX_EXPORT JIX_LONG64 QAX_PipeReadVarInfoSet(int h, QAX_VARINFO_SET *set);
QAX_EXPORT JIX_LONG64 QAX_PipeWriteDebugSnapshot(int h, const QAX_DEBUG_SNAPSHOT *snap);
QAX_EXPORT JIX_LONG64 QAX_PipeReadDebugSnapshot(int h, QAX_DEBUG_SNAPSHOT *snap);

QAX_EXPORT void QAX_FreeVarInfo(QAX_VARINFO *list);
QAX_EXPORT void QAX_FreeVarInfoSet(QAX_VARINFO_SET *set);
/* Frees every part of a receiver's snapshot copy and clears it. */
QAX_EXPORT void QAX_FreeDebugSnapshot(QAX_DEBUG_SNAPSHOT *snap);

#ifdef __cplusplus
}
#endif

#endif
