/*
 * jix_viz.h — the exported C interface of the client library libjix_viz.
 *
 * A client process runs the language in a separate jix_opserver process and
 * drives it over six pipes (command, response, standard output, standard
 * error, answer, interrupt). This header holds the protocol codes, the
 * records that cross the interface and the declarations of every exported
 * JIX_VIZ* routine. The server links the same library for its framing.
 *
 * Wire format: binary little-endian, one code byte per message; strings are
 * a uint64 length and the text without terminator; 32-bit and 64-bit builds
 * send the same octets.
 *
 * Every routine that can fail returns nonzero on success and 0 on failure
 * and records the failure in the caller's JIX_VIZ_ERROR (a null record is
 * allowed; the failure is then not recorded). Nothing here prints; only
 * JIX_VIZCoreAbort / JIX_VIZAbort end the process.
 */
#ifndef JIX_VIZ_H
#define JIX_VIZ_H

#include <stddef.h>
#include <stdint.h>

#include "jix_export.h"

#define JIX_VIZ_EXPORT __attribute__((visibility("default")))

JIX_BEGIN_DECLS

/* A pipe end or file: a file descriptor, -1 when absent. */
typedef int JIX_VIZ_PIPE;

/* ---- Errors -------------------------------------------------------------- */

/* Owned by the caller of every VIZ routine. */
typedef struct {
  int32_t code;  /* JIX_VIZ_ERR_* */
  int32_t kind;  /* JIX_VIZ_SYSERR_* */
  int32_t value; /* errno for kind 1 */
} JIX_VIZ_ERROR;

#define JIX_VIZ_SYSERR_NONE 0
#define JIX_VIZ_SYSERR_ERRNO 1
#define JIX_VIZ_SYSERR_WINDOWS 2 /* never produced here; decoded only */

#define JIX_VIZ_ERR_NONE 0
#define JIX_VIZ_ERR_READ 1           /* "Unable to read control pipe" */
#define JIX_VIZ_ERR_WRITE 2          /* "Unable to write control pipe" */
#define JIX_VIZ_ERR_EOF 3            /* "EOF on control pipe" */
#define JIX_VIZ_ERR_PIPE 4           /* "Unable to create command pipe" */
#define JIX_VIZ_ERR_DUP 5            /* "Unable to dup(2) command pipe" */
#define JIX_VIZ_ERR_OPEN 6           /* "Unable to open file" */
#define JIX_VIZ_ERR_CREATE_PROCESS 7 /* "Unable to create server process" */
#define JIX_VIZ_ERR_RUN_SERVER 8     /* "Unable to run server program" */
#define JIX_VIZ_ERR_BADPROTOCOL 9    /* "Unexpected response from server" */
#define JIX_VIZ_ERR_INIT 10          /* "JIX_Initialize() failed" */
#define JIX_VIZ_ERR_CLOSE 12         /* "Unable to close file" */
#define JIX_VIZ_ERR_CLOEXEC 13       /* "Unable to set file close on exec bit" */
#define JIX_VIZ_ERR_NOMEM 14         /* "Unable to allocate memory" */
#define JIX_VIZ_ERR_OPTIONS 15       /* "Invalid or incompatible options to JIX_VIZInit()" */
#define JIX_VIZ_ERR_EVENT 16
#define JIX_VIZ_ERR_WIN_THREAD 17
#define JIX_VIZ_ERR_WAIT 18
#define JIX_VIZ_ERR_SET_EVENT 19
#define JIX_VIZ_ERR_PENDING 20    /* a request while the previous one is pending */
#define JIX_VIZ_ERR_INIT_TWICE 21 /* "JIX_VIZInit() can only be called once" */
#define JIX_VIZ_ERR_NOT_INIT 22   /* "JIX_VIZInit() must preceed any other VIZ command" */
#define JIX_VIZ_ERR_BAD_ANSWER 23 /* "Client sent unexpected answer to VIZ response" */
#define JIX_VIZ_ERR_RANGE 24      /* "Argument to VIZ command is outside the allowed range" */
#define JIX_VIZ_ERR_AFTER_EXIT 25
#define JIX_VIZ_ERR_THREAD 26   /* "Unable to create Unix thread" */
#define JIX_VIZ_ERR_DATATYPE 27 /* "Unsupported data type for marshaling data" */
#define JIX_VIZ_ERR_MAX 27

/* Stores the code with kind 0 and value 0; returns the record. */
JIX_VIZ_EXPORT JIX_VIZ_ERROR *JIX_VIZCoreErrorNosyscode(int code, JIX_VIZ_ERROR *err);
/* Stores the code with kind 1 and the calling thread's errno. */
JIX_VIZ_EXPORT JIX_VIZ_ERROR *JIX_VIZCoreErrorErrno(int code, JIX_VIZ_ERROR *err);
/* Stores code 9 with kind 0. */
JIX_VIZ_EXPORT JIX_VIZ_ERROR *JIX_VIZCoreErrorBadprotocol(JIX_VIZ_ERROR *err);
/* Text of the record's code, "Unknown error" for a code without a row (and
   for a null record "No error"). */
JIX_VIZ_EXPORT const char *JIX_VIZCoreGetErrorString(const JIX_VIZ_ERROR *err);
/* The fatal flag of the record's code; 0 for a code without a row. */
JIX_VIZ_EXPORT int JIX_VIZCoreFatalError(const JIX_VIZ_ERROR *err);
/* 0 (buffer untouched) when there is no system error; else writes its text
   (at most size - 1 characters, terminated) and returns 1. */
JIX_VIZ_EXPORT int JIX_VIZCoreGetSyserrorString(const JIX_VIZ_ERROR *err, char *buf, size_t size);
/* Writes "<program>: abort: <error>[, <system error>]" to standard error and
   ends the process with status 1. */
JIX_VIZ_EXPORT JIX_NORETURN void JIX_VIZCoreAbort(const char *program, const JIX_VIZ_ERROR *err);
/* The client's names for the four routines above. */
JIX_VIZ_EXPORT const char *JIX_VIZGetErrorString(const JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZFatalError(const JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZGetSyserrorString(const JIX_VIZ_ERROR *err, char *buf, size_t size);
JIX_VIZ_EXPORT JIX_NORETURN void JIX_VIZAbort(const char *program, const JIX_VIZ_ERROR *err);

/* ---- Protocol codes ------------------------------------------------------ */

/* Commands: client to server on the command pipe. */
typedef enum {
  JIX_VIZ_CMD_INIT = 1,               /* flags, host options, [argv], [hwnd], subscriptions -> 2 */
  JIX_VIZ_CMD_SHUTDOWN = 2,           /* -> 3 */
  JIX_VIZ_CMD_STMT = 3,               /* string statement -> 4 */
  JIX_VIZ_CMD_STMT_NOSAVE = 4,        /* string statement, not recorded -> 4 */
  JIX_VIZ_CMD_GET_ERROR_CODE = 5,     /* -> 5 */
  JIX_VIZ_CMD_GET_ERROR_STATE = 6,    /* -> 6 */
  JIX_VIZ_CMD_CLEAR_ERROR = 7,        /* clear error state, return to main level -> 7 */
  JIX_VIZ_CMD_GETIDS = 8,             /* uint32 category -> 8 */
  JIX_VIZ_CMD_SET_TTY_DIMS = 9,       /* uint32 lines, uint32 columns -> 9 */
  JIX_VIZ_CMD_VARINFO_STACK = 10,     /* byte full refresh, int32 levels -> 10 */
  JIX_VIZ_CMD_VARINFO_SYSV = 11,      /* byte full refresh -> 11 */
  JIX_VIZ_CMD_VARINFO_HEAP = 12,      /* byte full refresh -> 12 */
  JIX_VIZ_CMD_VAR_SET_VALUE = 13,     /* uint64 reference, string text -> 13 */
  JIX_VIZ_CMD_VAR_SET_DISPIDX = 14,   /* uint64 reference, string subscripts -> 14 */
  JIX_VIZ_CMD_RBUF = 15,              /* byte older, byte with time stamp -> 15 */
  JIX_VIZ_CMD_RBUF_HISTORY = 16,      /* byte with time stamps -> 16 */
  JIX_VIZ_CMD_RBUF_CLEAR = 17,        /* -> 17 */
  JIX_VIZ_CMD_UPDATE_BREAKPOINTS = 18 /* string file, byte replace, int32 n, n records -> 18 */
} JIX_VIZ_CMD;
#define JIX_VIZ_CMD_MIN 1
#define JIX_VIZ_CMD_MAX 18

/* Responses: server to client on the response pipe. */
typedef enum {
  JIX_VIZ_RESP_PROTOCOL_ERROR = 1,
  JIX_VIZ_RESP_INIT = 2,
  JIX_VIZ_RESP_SHUTDOWN = 3,
  JIX_VIZ_RESP_READY = 4,
  JIX_VIZ_RESP_ERROR_CODE = 5,
  JIX_VIZ_RESP_ERROR_STATE = 6,
  JIX_VIZ_RESP_CLEAR_ERROR = 7,
  JIX_VIZ_RESP_GETIDS = 8,
  JIX_VIZ_RESP_SET_TTY_DIMS = 9,
  JIX_VIZ_RESP_VARINFO_STACK = 10,
  JIX_VIZ_RESP_VARINFO_SYSV = 11,
  JIX_VIZ_RESP_VARINFO_HEAP = 12,
  JIX_VIZ_RESP_VAR_SET_VALUE = 13,
  JIX_VIZ_RESP_VAR_SET_DISPIDX = 14,
  JIX_VIZ_RESP_RBUF = 15,
  JIX_VIZ_RESP_RBUF_HISTORY = 16,
  JIX_VIZ_RESP_RBUF_CLEAR = 17,
  JIX_VIZ_RESP_UPDATE_BREAKPOINTS = 18,
  JIX_VIZ_RESP_FOREGROUND = 19,
  /* 20 is not used */
  JIX_VIZ_RESP_EXIT_DONE = 21,
  JIX_VIZ_RESP_READ_IO_LINE = 22,
  JIX_VIZ_RESP_READ_PROG_LINE = 23,
  JIX_VIZ_RESP_PROMPT_CHANGE = 24,
  JIX_VIZ_RESP_GET_KBRD = 25,
  JIX_VIZ_RESP_NEW_ROUTINE = 26,
  JIX_VIZ_RESP_DEATH_HINT = 27,
  JIX_VIZ_RESP_RESET_CONFIRM = 28,
  JIX_VIZ_RESP_RESET_DONE = 29,
  JIX_VIZ_RESP_MODAL_MSG = 30,
  JIX_VIZ_RESP_BML_NOTIFY = 31,
  JIX_VIZ_RESP_MORE_QUERY = 32,
  JIX_VIZ_RESP_WIDGET_CB_ISSUED = 33,
  JIX_VIZ_RESP_BREAKPOINT = 34,
  JIX_VIZ_RESP_BREAKPOINT_MOVED = 35,
  JIX_VIZ_RESP_DEBUG_SEND = 36,
  JIX_VIZ_RESP_COMPILE_ERR = 37,
  JIX_VIZ_RESP_OPEN_FILE = 38,
  JIX_VIZ_RESP_COMPILER_OPEN_FILE = 39,
  JIX_VIZ_RESP_PATH_CHANGE = 40,
  JIX_VIZ_RESP_HELP_TOPIC = 41,
  JIX_VIZ_RESP_WORKING_DIR = 42,
  JIX_VIZ_RESP_DELVAR = 43,
  JIX_VIZ_RESP_NOTIFY = 44,
  JIX_VIZ_RESP_VARS_CHANGED = 45
} JIX_VIZ_RESPONSE;
#define JIX_VIZ_RESP_MAX 45
/* Codes a client may subscribe to in command 1. */
#define JIX_VIZ_RESP_SUB_MIN 21
#define JIX_VIZ_RESP_SUB_MAX 45

/* Interrupt-pipe bytes. */
#define JIX_VIZ_INTR_BREAK 1  /* interrupt the running statement */
#define JIX_VIZ_INTR_STOP 255 /* interrupt and stop listening */

/* Client flags of command 1 (the option word of JIX_VIZ_OPTIONS). */
#define JIX_VIZ_OPT_SUBSCRIBE 0x1
#define JIX_VIZ_OPT_STDOUT_PIPE 0x2
#define JIX_VIZ_OPT_STDERR_PIPE 0x4
#define JIX_VIZ_OPT_STDOUT_FILE 0x8
#define JIX_VIZ_OPT_STDERR_FILE 0x10
#define JIX_VIZ_OPT_STDERR_SHARE 0x20
#define JIX_VIZ_OPT_SERVER_DIR 0x40
#define JIX_VIZ_OPT_COMPILE_ERR_WAIT 0x100

/* Limits of the protocol's texts (characters, without terminator). */
#define JIX_VIZ_MAX_STMT 32767
#define JIX_VIZ_MAX_ARG 4095
#define JIX_VIZ_MAX_SETVAR_TEXT 511
#define JIX_VIZ_MAX_BP_CMD_FILE 1023
#define JIX_VIZ_MAX_BP_TEXT 1024
/* Largest chunk of one read or write system call. */
#define JIX_VIZ_CHUNK 0x40000000ULL

/* The answer flag of the answer table: 1 for 2, 19, 22, 23, 25, 28, 30, 32
   and 37; 0 for every other code (also outside 0 to 45). */
JIX_VIZ_EXPORT int JIX_VIZCoreResponseNeedsAnswer(int code);
/* The other column of the answer table: 1 for the codes that end a command
   (0 to 18), 0 for every other code. */
JIX_VIZ_EXPORT int JIX_VIZCoreResponseEndsCommand(int code);

/* ---- Framing ------------------------------------------------------------- */

/* Writes count octets in chunks of at most JIX_VIZ_CHUNK; error 2 on a failed
   write (a peer that has gone is a failed write, never a signal). */
JIX_VIZ_EXPORT int JIX_VIZCoreWrite(JIX_VIZ_PIPE fd, const void *data, uint64_t count, JIX_VIZ_ERROR *err);
/* Reads exactly count octets; error 1 on a failed read, error 3 at the end
   of the pipe. */
JIX_VIZ_EXPORT int JIX_VIZCoreRead(JIX_VIZ_PIPE fd, void *buf, uint64_t count, JIX_VIZ_ERROR *err);
/* A string field: uint64 length, then the text (no terminator needed). */
JIX_VIZ_EXPORT int JIX_VIZCoreWriteString(JIX_VIZ_PIPE fd, const char *text, uint64_t len, JIX_VIZ_ERROR *err);
/* Reads a string field into buf (size octets) and terminates it; a longer
   text keeps its first size - 1 octets and the rest is consumed. */
JIX_VIZ_EXPORT int JIX_VIZCoreReadString(JIX_VIZ_PIPE fd, char *buf, uint64_t size, JIX_VIZ_ERROR *err);
/* Reads a string field into *slot, a malloc'ed buffer the caller owns and
   frees with free() (null to start with); it grows as needed and is always
   terminated. *len gets the length. A length whose buffer cannot be
   allocated fails with error 14 before any text is read. */
JIX_VIZ_EXPORT int JIX_VIZReadStringAlloc(JIX_VIZ_PIPE fd, uint64_t *len, char **slot, JIX_VIZ_ERROR *err);
/* A value field: type byte and the value's octets. Undefined, structures,
   pointers, object references, arrays and files go as 0, 0; all but a null
   or undefined variable then record error 27. */
JIX_VIZ_EXPORT int JIX_VIZCoreWriteJIXVariable(JIX_VIZ_PIPE fd, const JIX_VARIABLE *v, JIX_VIZ_ERROR *err);
/* Reads a value field into *v; a string's text goes into *slot (as
   JIX_VIZReadStringAlloc) and v->value.str.s points at it. */
JIX_VIZ_EXPORT int JIX_VIZReadVariableValue(JIX_VIZ_PIPE fd, JIX_VARIABLE *v, char **slot, JIX_VIZ_ERROR *err);
/* The code byte of a response. */
JIX_VIZ_EXPORT int JIX_VIZServerSendResponseCode(JIX_VIZ_PIPE fd, int code, JIX_VIZ_ERROR *err);
/* An error state: code byte; when the code is neither 0 nor 1, kind byte
   and int32 value (the protocol's rule; viz_read_errstate reads the same). */
JIX_VIZ_EXPORT int JIX_VIZServerSendResponseErrstate(JIX_VIZ_PIPE fd, int code, int kind, int value,
                                                     JIX_VIZ_ERROR *err);
/* Reads one code byte from the answer pipe; another code than expected is
   error 23. */
JIX_VIZ_EXPORT int JIX_VIZServerReadAnswerResponseCode(JIX_VIZ_PIPE fd, int expected, JIX_VIZ_ERROR *err);

/* ---- Variable information ----------------------------------------------- */

/* Wire layout of the bodies of responses 10, 11 and 12 (before the error
   state), as both ends write and read them:

   variable record: string name; byte flags (JIX_VIZ_VI_*);
     with VALUE: byte dims (| JIX_VIZ_VI_DISPPOS when a position follows;
       dims at most JIX_VIZ_MAX_DIMS), [dims int64 position], uint64
       reference, byte type, byte attributes (JIX_VIZ_VA_*), [string
       qualifier when JIX_VIZ_VA_QUALIFIER], string value text, [string
       display-index text when dims != 0 and type != structure];
     with CHILDREN: int32 child count (never negative), then the records.
   variable list (11, 12): byte changed; when changed: int32 count, byte
     reset, then (unless reset) count records.
   stack information (10): byte changed; when changed: int32 levels n,
     int32 depth, byte reset, then (unless reset) n level records from index
     n - 1 down to 0.
   level record: int32 level number; byte flags (JIX_VIZ_LV_*);
     with ROUTINE: string routine name;
     with POSITION: byte position flags (JIX_VIZ_POS_*), [string file when
       JIX_VIZ_POS_FILE], [int32 line when JIX_VIZ_POS_LINE] (a field whose
       position flag is clear is not sent at all);
     with VARS: int32 variable count, then the records.
   Top-level lists are merged by the client in the sender's order with the
   sender's comparison: heap variables by heap identifier (taken from the
   names "<PtrHeapVar%u>" and "<ObjHeapVar%u(%s)>"), all others by name in
   byte order. */

/* Level numbers. */
#define JIX_VIZ_LEVEL_SYSV (-1)
#define JIX_VIZ_LEVEL_HEAP (-2)
#define JIX_VIZ_LEVEL_MAIN 1

/* Record flags. */
#define JIX_VIZ_VI_VALUE 0x1    /* the value part follows */
#define JIX_VIZ_VI_CHILDREN 0x2 /* the child part follows */
#define JIX_VIZ_VI_NEWKIDS 0x4  /* (with 0x2) children are new and replace */
/* Dimension byte: 0x80 added when a display position follows. */
#define JIX_VIZ_VI_DISPPOS 0x80
/* Attributes. */
#define JIX_VIZ_VA_PARAM 0x01
#define JIX_VIZ_VA_READONLY 0x02
#define JIX_VIZ_VA_QUALIFIER 0x04
#define JIX_VIZ_VA_EDITABLE 0x08
#define JIX_VIZ_VA_ARRAY 0x10
/* Level flags. */
#define JIX_VIZ_LV_ROUTINE 0x1
#define JIX_VIZ_LV_POSITION 0x2
#define JIX_VIZ_LV_VARS 0x4
/* Position flags. */
#define JIX_VIZ_POS_FILE 0x1
#define JIX_VIZ_POS_LINE 0x2

/* Text sizes of the records, with terminator. */
#define JIX_VIZ_NAME_SIZE 1001
#define JIX_VIZ_FILE_SIZE 1025
#define JIX_VIZ_QUALIFIER_SIZE 1001
#define JIX_VIZ_QUALIFIER_RECORD 1004
#define JIX_VIZ_DISPIDX_SIZE 80
#define JIX_VIZ_MAX_DIMS 8
/* Text of a skipped-frames level (with the number of frames left out). */
#define JIX_VIZ_SKIP_FRAMES_FMT "<... skipping %d frames ...>"

/* Names a record in commands 13 and 14; opaque to the client. */
typedef uint64_t JIX_VIZ_VARREF;

/* One node of the client's variable trees. */
typedef struct _jix_viz_varinfo {
  struct _jix_viz_varinfo *next;  /* next sibling */
  struct _jix_viz_varinfo *child; /* first child */
  int64_t *disp_pos;              /* JIX_VIZ_MAX_DIMS subscripts, or null */
  char *qualifier;                /* up to 1000 characters, or null */
  UCHAR flags;                    /* of the last record applied: 0 unchanged */
  UCHAR type;                     /* JIX_TYP_* */
  UCHAR n_dim;                    /* 0 scalar */
  UCHAR attr;                     /* JIX_VIZ_VA_* */
  JIX_VIZ_VARREF ref;
  int32_t n_child;
  char name[JIX_VIZ_NAME_SIZE];
  char *value;    /* any length (malloc'ed), or null */
  char *disp_idx; /* up to 79 characters, or null */
} JIX_VIZ_VARINFO;

/* Responses 11 and 12 as the client hands them over. */
typedef struct {
  int32_t count;
  UCHAR reset;
  UCHAR changed;
  JIX_VIZ_VARINFO *list;
} JIX_VIZ_VARINFO_LIST;

/* One level of the call stack. */
typedef struct {
  JIX_VIZ_VARINFO *vars;
  int32_t level;
  UCHAR flags; /* as last received: 0 unchanged */
  char routine[JIX_VIZ_NAME_SIZE];
  UCHAR pos_flags;
  char file[JIX_VIZ_FILE_SIZE];
  int32_t line;
  int32_t n_vars;
} JIX_VIZ_STACK_LEVEL;

/* Response 10 as the client hands it over; index 0 is the main program. */
typedef struct {
  int32_t levels;
  int32_t depth;
  UCHAR reset;
  UCHAR changed;
  JIX_VIZ_STACK_LEVEL *level;
} JIX_VIZ_STACK_INFO;

/* A pool of fixed-size records taken in chunks; a free record's first word
   links the free list. */
typedef struct {
  size_t rec_size;
  size_t per_chunk;
  size_t n_free;
  void *chunks;
  void *free_list;
} JIX_VIZ_POOL;

/* ---- Client library records ---------------------------------------------- */

/* The client library's handle of one server (defined by the library). */
typedef struct _jix_viz_handle JIX_VIZ_HANDLE;

/* The first argument of JIX_VIZInit; owned by the caller. */
typedef struct {
  uint32_t options;             /* JIX_VIZ_OPT_* */
  const int32_t *subscriptions; /* response codes (with JIX_VIZ_OPT_SUBSCRIBE) */
  int32_t n_subscriptions;
  const char *stdout_file; /* with JIX_VIZ_OPT_STDOUT_FILE */
  const char *stderr_file; /* with JIX_VIZ_OPT_STDERR_FILE */
  const char *server_dir;  /* with JIX_VIZ_OPT_SERVER_DIR */
} JIX_VIZ_OPTIONS;

/* One breakpoint: command 18 entries and response 34. */
#define JIX_VIZ_BP_ENABLED 1
#define JIX_VIZ_BP_DISABLED 2
#define JIX_VIZ_BP_REMOVED 4
typedef struct {
  char file[JIX_VIZ_FILE_SIZE];
  int32_t line;
  int32_t kind; /* JIX_VIZ_BP_* */
  UCHAR once;
  int32_t after;
  UCHAR track;
  char condition[JIX_VIZ_FILE_SIZE];
} JIX_VIZ_BREAKPOINT;

/* The record that JIX_VIZGetResponseBody fills; the member to read follows
   from the response code. Texts are cut to their capacity - 1. */
typedef union {
  struct {
    UCHAR out_written, err_written, failed;
  } init; /* 2 */
  struct {
    UCHAR exited, out_written, err_written;
    char timestamp[64];
    UCHAR error_reported;
  } ready; /* 4 */
  struct {
    int32_t code;
  } error_code; /* 5 */
  struct {
    char name[1001], block[1001];
    int32_t code, sys_code;
    char sys_code_type[1001];
    char msg[2049], sys_msg[2049];
  } error_state; /* 6 */
  struct {
    uint32_t category, count;
  } getids;                     /* 8 */
  JIX_VIZ_STACK_INFO stack;     /* 10 */
  JIX_VIZ_VARINFO_LIST varlist; /* 11, 12 */
  struct {
    UCHAR success;
    int32_t level;
  } setvar; /* 13, 14 */
  struct {
    char text[32768];
  } rbuf; /* 15 */
  struct {
    int32_t count;
  } history; /* 16 */
  struct {
    int32_t status;
  } exit_done; /* 21 */
  struct {
    char prompt[128];
  } prompt; /* 22, 23, 24 */
  struct {
    UCHAR wait;
  } get_kbrd; /* 25 */
  struct {
    UCHAR first, second;
    char name[1000];
  } new_routine; /* 26 */
  struct {
    UCHAR flag;
  } death_hint; /* 27 */
  struct {
    UCHAR first, second;
    char title[128];
    char text[4096];
  } modal_msg; /* 30 */
  struct {
    int32_t code;
    char text1[2049], text2[2049];
  } bml_notify;                  /* 31 */
  JIX_VIZ_BREAKPOINT breakpoint; /* 34 */
  struct {
    char file[1025];
    int32_t old_line, new_line;
  } bp_moved; /* 35 */
  struct {
    char file[1025];
    int32_t line;
    char routine[1025];
    int32_t error_code;
  } debug_send; /* 36 */
  struct {
    char file[1025];
    int32_t line, column, phase;
  } compile_err; /* 37 */
  struct {
    char path[1025];
    UCHAR flag;
  } open_file; /* 38 */
  struct {
    char text[1025];
  } text; /* 39, 41, 42 */
  struct {
    int32_t length;
    const char *text;
  } path; /* 40 */
  struct {
    char name[1001];
  } delvar; /* 43 */
  struct {
    const char *name;
    JIX_VARIABLE value1, value2;
  } notify; /* 44 */
} JIX_VIZ_RESPONSE_BODY;

/* ---- Client library ------------------------------------------------------ */

JIX_VIZ_EXPORT JIX_VIZ_HANDLE *JIX_VIZInit(const JIX_VIZ_OPTIONS *options, const JIX_HOST_INIT *host,
                                           JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZShutdown(JIX_VIZ_HANDLE *h, int abort, int *exit_status, JIX_VIZ_ERROR *err);

JIX_VIZ_EXPORT int JIX_VIZCmdJIXStmt(JIX_VIZ_HANDLE *h, const char *statement, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdJIXStmtNoSave(JIX_VIZ_HANDLE *h, const char *statement, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetErrorCode(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetErrorState(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdClearErrorState(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetids(JIX_VIZ_HANDLE *h, uint32_t category, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdSetTTYDims(JIX_VIZ_HANDLE *h, uint32_t lines, uint32_t columns, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetVarInfoStack(JIX_VIZ_HANDLE *h, int32_t levels, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetVarInfoSysv(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdGetVarInfoHeap(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdVarSetValue(JIX_VIZ_HANDLE *h, JIX_VIZ_VARREF ref, const char *text,
                                         JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdVarSetDispIdx(JIX_VIZ_HANDLE *h, JIX_VIZ_VARREF ref, const char *text,
                                           JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdRbuf(JIX_VIZ_HANDLE *h, int older, int with_timestamp, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdRbufHistory(JIX_VIZ_HANDLE *h, int with_timestamps, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdRbufClear(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdUpdateBreakpoints(JIX_VIZ_HANDLE *h, const char *file, const JIX_VIZ_BREAKPOINT *bps,
                                               int32_t count, int replace, JIX_VIZ_ERROR *err);

JIX_VIZ_EXPORT int JIX_VIZGetResponseCode(JIX_VIZ_HANDLE *h, int expected, int *code, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZGetResponseBody(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_RESPONSE_BODY *body,
                                          JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZCmdJIXStmtResponseErrstate(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZProcessResponseUntil(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_RESPONSE_BODY *body,
                                               JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZGetXDataCmdGetids(JIX_VIZ_HANDLE *h, char *buf, uint64_t size, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZGetXDataCmdRbufHistory(JIX_VIZ_HANDLE *h, char *buf, uint64_t size, JIX_VIZ_ERROR *err);

JIX_VIZ_EXPORT int JIX_VIZAnswerJIXInitFailure(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerReadIOLine(JIX_VIZ_HANDLE *h, const char *line, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerReadProgLine(JIX_VIZ_HANDLE *h, const char *line, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerGetKbrd(JIX_VIZ_HANDLE *h, int32_t key, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerResetSessionConfirm(JIX_VIZ_HANDLE *h, int proceed, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerModalMsg(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerMoreQuery(JIX_VIZ_HANDLE *h, int choice, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZAnswerCompileErrConfirm(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);

JIX_VIZ_EXPORT int JIX_VIZSendInterrupt(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT JIX_VIZ_PIPE JIX_VIZAccessPipeResponse(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT JIX_VIZ_PIPE JIX_VIZAccessPipeStdout(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT JIX_VIZ_PIPE JIX_VIZAccessPipeStderr(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT int64_t JIX_VIZAccessPID(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT int JIX_VIZAccessModeAbort(JIX_VIZ_HANDLE *h);
JIX_VIZ_EXPORT int JIX_VIZAccessModeCurrentCommand(JIX_VIZ_HANDLE *h);

/* ---- Client variable-information cache ---------------------------------- */

JIX_VIZ_EXPORT void JIX_VIZPoolInit(JIX_VIZ_POOL *pool, size_t rec_size, size_t per_chunk);
/* A cleared record, or null with error 14. */
JIX_VIZ_EXPORT void *JIX_VIZPoolAlloc(JIX_VIZ_POOL *pool, JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT void JIX_VIZPoolFree(JIX_VIZ_POOL *pool, void *rec);
JIX_VIZ_EXPORT void JIX_VIZPoolFreeAll(JIX_VIZ_POOL *pool);
/* Read the body of response 11 or 12 (code) / 10 into the handle's cache and
   fill the record; the caller then reads the error state. */
JIX_VIZ_EXPORT int JIX_VIZReadVarInfoGlobal(int code, JIX_VIZ_HANDLE *h, JIX_VIZ_VARINFO_LIST *list,
                                            JIX_VIZ_ERROR *err);
JIX_VIZ_EXPORT int JIX_VIZReadStackInfo(JIX_VIZ_HANDLE *h, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR *err);
/* "[ a, b, ... ]" of the node's display position (zeros without one); an
   empty text for a scalar. buf holds at least JIX_VIZ_DISPIDX_FMT_SIZE. */
#define JIX_VIZ_DISPIDX_FMT_SIZE 195
JIX_VIZ_EXPORT void JIX_VIZFormatDisplayIndex(const JIX_VIZ_VARINFO *node, char *buf);

JIX_END_DECLS

#endif /* JIX_VIZ_H */
