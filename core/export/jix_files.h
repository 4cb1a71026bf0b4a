/*
 * Files: logical units (-2..128), their attribute bits and access modes, and
 * the streams beneath them (disk files, pipes to child processes, TCP
 * sockets, C stdio files).
 */
#ifndef JIX_EXPORT_FILES_H
#define JIX_EXPORT_FILES_H

JIX_BEGIN_DECLS

/* ---- Access modes --------------------------------------------------------- */

#define JIX_FILE_ACCESS_R 0x1
#define JIX_FILE_ACCESS_W 0x2
#define JIX_FILE_ACCESS_NEW 0x4
#define JIX_FILE_ACCESS_APPEND 0x8

/* ---- Attribute bits of units and streams ---------------------------------- */

#define JIX_FILE_F_TTY 0x1
#define JIX_FILE_F_GUI 0x2
#define JIX_FILE_F_NOCLOSE 0x4
#define JIX_FILE_F_MORE 0x8
#define JIX_FILE_F_XDR 0x10
#define JIX_FILE_F_DELETE 0x20
#define JIX_FILE_F_SR 0x40
#define JIX_FILE_F_SWAP_ENDIAN 0x80
#define JIX_FILE_F_VAX_FLOAT 0x100
#define JIX_FILE_F_COMPRESS 0x200
#define JIX_FILE_F_UNIX_F77 0x400
#define JIX_FILE_F_PIPE 0x800
#define JIX_FILE_F_RAWIO 0x1000
#define JIX_FILE_F_SPECIAL 0x2000
#define JIX_FILE_F_STDIO 0x4000
#define JIX_FILE_F_SOCKET 0x8000
#define JIX_FILE_F_SOCKET_LISTEN 0x10000

/* ---- Unit numbers ---------------------------------------------------------- */

#define JIX_FILE_UNIT_STDIN 0
#define JIX_FILE_UNIT_STDOUT (-1)
#define JIX_FILE_UNIT_STDERR (-2)
#define JIX_FILE_UNIT_MIN (-2)
#define JIX_FILE_UNIT_MAX 128
#define JIX_FILE_UNIT_GETLUN_MIN 100
#define JIX_FILE_UNIT_NONE (-100) /* "no unit" */

/* Request bits of JIX_FileEnsureStatus and JIX_FileCheckUnit. */
#define JIX_FILE_REQ_USER 0x1
#define JIX_FILE_REQ_OPEN 0x2
#define JIX_FILE_REQ_CLOSED 0x4
#define JIX_FILE_REQ_READ 0x8
#define JIX_FILE_REQ_WRITE 0x10
#define JIX_FILE_REQ_NOTTY 0x20
#define JIX_FILE_REQ_NOGUI 0x40
#define JIX_FILE_REQ_NOPIPE 0x80
#define JIX_FILE_REQ_NOXDR 0x100
#define JIX_FILE_REQ_RANDOM 0x200
#define JIX_FILE_REQ_NORAWIO 0x400
#define JIX_FILE_REQ_NOCOMPRESS 0x800
#define JIX_FILE_REQ_STDIO 0x1000
#define JIX_FILE_REQ_NOSOCKET 0x2000
#define JIX_FILE_REQ_LISTEN 0x4000

/* Flags of JIX_FileCloseUnit. */
#define JIX_FILE_CLOSE_FORCE 0x1
#define JIX_FILE_CLOSE_RELEASE 0x2
#define JIX_FILE_CLOSE_PASS_NOCLOSE 0x4

/* ---- Streams ---------------------------------------------------------------- */

typedef struct _jix_sfile JIX_SFILE;

/* Option bits of JIX_SFILE_OPEN_OPTS. */
#define JIX_SFILE_OPT_SOCKET 0x1   /* the socket fields are present */
#define JIX_SFILE_OPT_INHERIT 0x2  /* child processes inherit the handle */
#define JIX_SFILE_OPT_LONGNAME 0x4 /* the kind may rewrite the name */

typedef struct {
  uint32_t options;
  JIX_SFILE *listener;   /* accept a connection on this listening stream */
  int32_t any_port;      /* let the system choose the port */
  const char *port_name; /* a TCP service name, or null */
  int32_t port;
  int32_t connect_timeout; /* milliseconds; 0: no limit */
  int32_t read_timeout;
  int32_t write_timeout;
} JIX_SFILE_OPEN_OPTS;

/* Buffer sizes of JIX_SFileOpen and JIX_FILE_OPEN_ARGS. */
#define JIX_SFILE_BUF_DEFAULT 0
#define JIX_SFILE_BUF_UNBUFFERED (-1)

JIX_EXPORT JIX_SFILE *JIX_SFileOpen(int unit, const char *name, int mode, int flags, JIX_FILEINT bufsize,
                                    int expand_type, JIX_SFILE_OPEN_OPTS *options, int action,
                                    JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_SFileClose(JIX_SFILE *stream, int force, int *exit_status, int action, JIX_ERRSTATE *errstate);
/* The child's end of a pipe stream (a descriptor), -1 when there is none. */
JIX_EXPORT int JIX_SFilePipeChildGetHandle(JIX_SFILE *stream, JIX_PTRINT *out);

/* ---- Units -------------------------------------------------------------------- */

/* One open unit. The name belongs to the unit's stream. */
typedef struct {
  char *name;
  int32_t access;   /* the stream's open mode */
  JIX_MEMINT width; /* record width of formatted output */
  int32_t flags;    /* JIX_FILE_F_* */
  JIX_SFILE *stream;
  JIX_MEMINT transfer_count; /* elements moved by the last transfer */
} JIX_FILE_UNIT;

typedef struct {
  int32_t unit;        /* ignored with get_lun */
  int32_t access;      /* JIX_FILE_ACCESS_* */
  int32_t flags;       /* JIX_FILE_F_* */
  int32_t expand_type; /* 0: the name as given; 1 or 2: expanded */
  int32_t get_lun;     /* take a unit of 100..128 */
  JIX_MEMINT width;    /* 0 or less: 80 */
  JIX_FILEINT bufsize; /* 0 the kind's default, -1 unbuffered, else bytes */
} JIX_FILE_OPEN_ARGS;

typedef struct {
  const char *name;
  int32_t access;
  int32_t flags;
  void *fptr; /* the C stream of a Stdio unit, else null */
} JIX_FILE_STAT;

JIX_EXPORT void JIX_FileInitStdUnits(void);
JIX_EXPORT int JIX_FileEnsureStatus(int action, int unit, int request);
JIX_EXPORT int JIX_FileCheckUnit(int unit, int request, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpenUnit(const char *name, JIX_FILE_OPEN_ARGS *args, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpenUnitBasic(int unit, const char *name, int access, int flags, int action,
                                     JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileUnitRegister(int unit, JIX_SFILE *stream, JIX_MEMINT width, int reserve, int action,
                                    JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileNextUnit(int reserve, int expected, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileGetUnit(int argc, JIX_VPTR *argv);
JIX_EXPORT int JIX_FileCloseUnit(int unit, int flags, int *exit_status, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileFreeUnit(int argc, JIX_VPTR *argv);
JIX_EXPORT void JIX_FileFreeUnits(int force, JIX_VPTR status, int argc, JIX_VPTR *argv);
JIX_EXPORT void JIX_FileCloseAllUnits(int include_get_lun, int spare_journal);
JIX_EXPORT void JIX_FileUnitsAtExit(void);
JIX_EXPORT int JIX_FileFlushUnit(int unit);
JIX_EXPORT int JIX_FileSeekUnit(int unit, JIX_FILEINT pos, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileSetPtr(int unit, JIX_FILEINT pos, int ignored, int action);
JIX_EXPORT JIX_FILEINT JIX_FilePos(int unit);
JIX_EXPORT JIX_FILEINT JIX_FileUnitSize(int unit);
JIX_EXPORT int JIX_FileEOF(int unit);
JIX_EXPORT void JIX_FileStat(int unit, JIX_FILE_STAT *stat);
JIX_EXPORT int JIX_FileSetClose(int unit, int allow);
JIX_EXPORT void JIX_FileSetMode(int unit, int mode);
JIX_EXPORT int JIX_FileTermLines(void);
JIX_EXPORT int JIX_FileTermColumns(void);
JIX_EXPORT void JIX_FileTermSetSize(int lines, int columns);
JIX_EXPORT void JIX_FileHelpUnits(int argc, JIX_VPTR *argv);
JIX_EXPORT int JIX_FileModTime(const char *name);
JIX_EXPORT int JIX_FileOpenPipeUnit(const char *command, JIX_PTRINT *child_end, int flags);

/* ---- Explicit formats and calendar dates ---------------------------------- */

/* A broken-down calendar date. Negative years count back from 1 BC = -1;
   there is no year 0. */
typedef struct {
  int32_t year;
  int32_t month; /* 1-12 */
  int32_t day;   /* 1-31 */
  int32_t hour;  /* 0-23 */
  int32_t minute;
  double second; /* with fraction */
} JIX_CALENDAR_DATE;

/* Julian date (days; a day begins at noon) of a calendar date. */
JIX_EXPORT double JIX_JulianFromCalendar(const JIX_CALENDAR_DATE *date);
JIX_EXPORT void JIX_CalendarFromJulian(double julian, JIX_CALENDAR_DATE *date);
/* 0 (Sunday) to 6 (Saturday). */
JIX_EXPORT int JIX_CalendarDayOfWeek(const JIX_CALENDAR_DATE *date);

/* Binary digit fields: writes the field (terminated) into dst and returns its
   end; w 0 is the natural width, min_digits -1 none. */
JIX_EXPORT char *JIX_BinFmtOutput(char *dst, JIX_LONG64 w, JIX_LONG64 min_digits, int zero, int left, int type,
                                  const void *value);
/* 1 with the value stored in dst, or 0 when the text holds no binary digits
   (or, unless stop_at_nondigit, holds more than blanks after them). */
JIX_EXPORT int JIX_BinFmtRead(const char *text, int stop_at_nondigit, int type, void *dst);

/* ---- Data transfers: PRINT, PRINTF, READ, READF, READS ------------------- */

typedef struct _jix_io_buffer JIX_IO_BUFFER;

/* Mode (low byte) and bits of a transfer request's flags. */
#define JIX_IO_MODE_MASK 0x0000FF
#define JIX_IO_MODE_UNFORM_READ 0
#define JIX_IO_MODE_UNFORM_WRITE 1
#define JIX_IO_MODE_XDR_READ 2
#define JIX_IO_MODE_XDR_WRITE 3
#define JIX_IO_MODE_FREE_READ 4
#define JIX_IO_MODE_FREE_WRITE 5
#define JIX_IO_MODE_FMT_READ 6
#define JIX_IO_MODE_FMT_WRITE 7
#define JIX_IO_F_INPUT 0x000100
#define JIX_IO_F_OUTPUT 0x000200
#define JIX_IO_F_UNFORMATTED 0x000400
#define JIX_IO_F_XDR 0x000800
#define JIX_IO_F_FREE 0x001000
#define JIX_IO_F_FORMAT 0x002000
#define JIX_IO_F_NO_NEWLINE 0x004000 /* lines reach the output callback without a line feed */
#define JIX_IO_F_EXPR_OK 0x008000    /* expressions are input targets, never prompts */
#define JIX_IO_F_DETACHED 0x010000   /* no unit checks, never a terminal or GUI unit */

/* The standard requests. */
#define JIX_IO_REQ_PRINT 0x1205
#define JIX_IO_REQ_PRINT_FORMAT 0x2207
#define JIX_IO_REQ_READ 0x1104
#define JIX_IO_REQ_READ_FORMAT 0x2106
#define JIX_IO_REQ_READS 0x11104
#define JIX_IO_REQ_READS_FORMAT 0x12106
#define JIX_IO_REQ_STRING 0x15205
#define JIX_IO_REQ_STRING_FORMAT 0x16207

/* Delivers the next input line into the buffer (length set, cursor at the
   start, text zero-terminated); filled: elements of the current value already
   read. Failures are raised. */
typedef void (*JIX_IO_INPUT_CB)(JIX_IO_BUFFER *buf, JIX_ULONG64 data, JIX_MEMINT filled);
/* Consumes one finished output line and leaves the buffer empty. */
typedef void (*JIX_IO_OUTPUT_CB)(JIX_IO_BUFFER *buf, JIX_ULONG64 data);

/* A transfer request: every field zero unless set. */
typedef struct {
  int32_t count; /* values to transfer */
  JIX_VPTR *values;
  int32_t unit;       /* -2..128 */
  int32_t flags;      /* mode and JIX_IO_F_* */
  const char *format; /* the FORMAT text with JIX_IO_F_FORMAT */
  JIX_IO_INPUT_CB input;
  JIX_ULONG64 input_data;
  JIX_IO_OUTPUT_CB output;
  JIX_ULONG64 output_data;
  JIX_STRING *prompt;    /* PROMPT, or null */
  int32_t reraise;       /* nonzero: an error is passed on after cleanup; zero: 0 is returned */
  JIX_STRING *months;    /* 12 names, or null */
  JIX_STRING *days;      /* 7 names, or null */
  JIX_STRING *am_pm;     /* 2 names, or null */
  UCHAR stdio_nonfinite; /* non-finite values in the C library's own form */
  UCHAR implied_print;   /* the command line's print forms */
} JIX_IO_REQUEST;

/* Runs one transfer: 1, or 0 when an error was caught and reraise is zero. */
JIX_EXPORT int JIX_IOTransfer(JIX_IO_REQUEST *req);
JIX_EXPORT void JIX_Print(int argc, JIX_VPTR *argv, char *argk);
JIX_EXPORT void JIX_PrintF(int argc, JIX_VPTR *argv, char *argk);
/* READU (mode 0) and WRITEU (mode 1); mode bit 1 (value 2) accepts
   expressions as input targets. */
JIX_EXPORT void JIX_unform_io(int mode, int argc, JIX_VPTR *argv, char *argk);
/* The values formatted into a new temporary: a string array of one element
   per output line, a scalar string for one line (or none). format: null or
   empty for none; with several values and overload_mode 0 a format found as
   the last value is stored into it. overload_mode: 0 none, 1 _OVERLOADPRINT,
   2 _OVERLOADIMPLIEDPRINT and implied print. names: null, or the months, days
   and AM/PM name arrays (each may be null). */
JIX_EXPORT JIX_VPTR JIX_IOFormatToString(int n, JIX_VPTR *values, JIX_STRING *format, int overload_mode,
                                         JIX_STRING **names, int stdio_nonfinite);
/* 1 and a float (single nonzero) or double stored when text begins with a
   NaN or infinity form; else 0 and nothing stored. */
JIX_EXPORT int JIX_ParseNaNInf(const char *text, void *dest, int single);
/* Reads "(re, im)", "(re)" or a single number into result, a JIX_COMPLEX
   when single is nonzero, else a JIX_DCOMPLEX; returns the characters used,
   or -1 (result zero) when the text does not read. restore: the text is left
   as it was (the parse never writes to it; the flag is accepted for callers
   that pass it). */
JIX_EXPORT int JIX_ParseComplex(const char *text, void *result, int single, int restore);
/* Edits a numeric text in place so that a C scanner reads it (D exponents
   become E); with pair, "(a, b)" has both numbers edited.
   JIX_FltD2ERestore undoes the edits of the last call. */
JIX_EXPORT void JIX_FltD2E(char *text, int pair);
JIX_EXPORT char *JIX_FltD2EScanNumber(char *text, int slot);
JIX_EXPORT void JIX_FltD2ERestore(void);

/* ---- ASSOC file variables --------------------------------------------------- */

/* The record as a new temporary array. */
JIX_EXPORT JIX_VPTR JIX_AssocRead(JIX_VPTR file_var, JIX_LONG64 record);
/* Stores the value's elements from the record's start. */
JIX_EXPORT void JIX_AssocWrite(JIX_VPTR file_var, JIX_LONG64 record, JIX_VPTR value);

/* ---- Path texts and path expansion ------------------------------------------ */

/* Paths are texts of at most JIX_FILEPATH_MAX characters in buffers of
   JIX_FILEPATH_MAX + 1 bytes; '/' and '\' are both read as separators. */
#define JIX_FILEPATH_MAX 1024
/* Options of the path builders and searches. */
#define JIX_FILEPATH_OPT_TRAILING_SEP 0x1 /* end in a separator even without file and extension */
#define JIX_FILEPATH_OPT_EXT_HAS_DOT 0x2  /* the extension carries its own '.' */

JIX_EXPORT char *JIX_FilePathFromRoot(int options, char *out, const char *root, const char *file, const char *ext,
                                      int n_subdirs, const char *const *subdirs);
JIX_EXPORT char *JIX_FilePathFromDist(int options, char *out, const char *file, const char *ext, int n_subdirs,
                                      const char *const *subdirs);
JIX_EXPORT char *JIX_FilePathFromDistBin(int options, char *out, const char *file, const char *ext);
JIX_EXPORT char *JIX_FilePathFromDistHelp(int options, char *out, const char *file, const char *ext);
/* Sets name=<distribution path> in the process environment; 1 when done. */
JIX_EXPORT int JIX_FilePathSetEnvFromDist(const char *name, int options, const char *file, const char *ext,
                                          int n_subdirs, const char *const *subdirs);
JIX_EXPORT const char *JIX_FilePathUNCEnd(const char *path);
JIX_EXPORT const char *JIX_FilePathSkipRoot(const char *path);
JIX_EXPORT int JIX_FilePathIsAbsolute(const char *path);
JIX_EXPORT int JIX_FilePathIsUNCShareRoot(const char *path);
JIX_EXPORT int JIX_FilePathHasSeparator(const char *path);
JIX_EXPORT int JIX_FilePathHasGlobChars(const char *path);
JIX_EXPORT const char *JIX_FilePathBasenameStart(const char *path, int n);
/* suffix_mode: 0 and 2 compare the suffix without regard to case, 1 exactly. */
JIX_EXPORT char *JIX_FilePathBasename(const char *path, const char *suffix, int suffix_mode, char *out);
JIX_EXPORT char *JIX_FilePathDirname(int mark, int n, const char *path, char *out);
JIX_EXPORT int JIX_FilePathSearchList(int options, char *out, const char *file, const char *const *exts, int n_exts,
                                      int *found_ext, int try_first, const char *list);
/* One directory of JIX_FilePathSearchList: dir, the separator, file and each
   extension in turn; 1 when a readable file is found (index in *found_ext). */
JIX_EXPORT int JIX_FilePathTryExtensions(int options, char *out, const char *dir, const char *file,
                                         const char *const *exts, int n_exts, int *found_ext);
JIX_EXPORT char *JIX_FilePathGetTmpDir(char *out);
/* name made a full path into out (size bytes): with search the program file
   found for it (name + ".pro", then name, in the working directory and then
   along !PATH), else name itself; ext is appended unless the last component
   has a '.' and holds ext's text without regard to case. 0 for a null or
   empty name, else 1. */
JIX_EXPORT int JIX_GetFullFilePath(const char *name, char *out, int size, const char *ext, int search);

JIX_EXPORT int JIX_FilePathExpand(char *path, int action);
JIX_EXPORT int JIX_FilePathFullName(char *path, int no_normalize, int *changed, int action);
JIX_EXPORT int JIX_FilePathNormalize(char *path, int no_normalize);
JIX_EXPORT int JIX_FilePathExpandTilde(char *path, int *changed, int action);
JIX_EXPORT int JIX_FilePathExpandEnv(char *path, int quote, int *changed, int action);

/* ---- File status, tests and the file-system operations ------------------ */

/* Kind bits and access bits of a file's status. */
#define JIX_FILEOP_KIND_REGULAR 0x1
#define JIX_FILEOP_KIND_DIR 0x2
#define JIX_FILEOP_ACCESS_READ 0x1
#define JIX_FILEOP_ACCESS_WRITE 0x2
#define JIX_FILEOP_ACCESS_EXECUTE 0x4

typedef struct {
  uint32_t kind;   /* JIX_FILEOP_KIND_* */
  uint32_t mode;   /* the nine permission bits */
  uint32_t access; /* JIX_FILEOP_ACCESS_* for this process */
  JIX_LONG64 size;
  JIX_LONG64 blksize;             /* always 4096 */
  JIX_LONG64 atime, ctime, mtime; /* seconds since 1970 */
} JIX_FILEOP_STAT;

JIX_EXPORT int JIX_FileOpStat(const char *name, JIX_FILEOP_STAT *st, int reserved1, int reserved2, int action,
                              JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpTest(const char *name, int kind, int perm, int access, int zero_length, int reserved,
                              int share_root, int *perm_out, int action);
JIX_EXPORT int JIX_FileOpExists(const char *name);
JIX_EXPORT int JIX_FileOpIsDir(const char *name, int reserved);
JIX_EXPORT int JIX_FileOpIsWritableDir(const char *name);
JIX_EXPORT int JIX_FileOpGetWorkingDir(char *buffer, int action);
JIX_EXPORT int JIX_FileOpFindHomeDir(void *reserved, int lookup, char *buffer, int reserved2);
JIX_EXPORT const char *JIX_FileOpGetHomeDir(void *reserved, int reserved2);
JIX_EXPORT char *JIX_FileOpExeDir(char *buffer);

/* Option bits of JIX_FileOpCopyMove (also the keyword values of FILE_COPY
   and FILE_MOVE). */
#define JIX_FILEOP_CP_ALLOW_SAME 0x1
#define JIX_FILEOP_CP_VERBOSE 0x2
#define JIX_FILEOP_CP_OVERWRITE 0x4
#define JIX_FILEOP_CP_REQUIRE_DIRECTORY 0x8
#define JIX_FILEOP_CP_FORCE 0x10
#define JIX_FILEOP_CP_RECURSIVE 0x20
#define JIX_FILEOP_CP_NOMMAP 0x40
#define JIX_FILEOP_CP_COPY_SYMLINK 0x80
#define JIX_FILEOP_CP_COPY_NAMED_PIPE 0x100
/* Option bits of JIX_FileOpDelete. */
#define JIX_FILEOP_RM_NO_DIR_TEST 0x1
#define JIX_FILEOP_RM_ALLOW_NONEXISTENT 0x2
#define JIX_FILEOP_RM_VERBOSE 0x4
#define JIX_FILEOP_RM_RECURSIVE 0x8
#define JIX_FILEOP_RM_RECYCLE 0x10

JIX_EXPORT int JIX_FileOpSameName(const char *a, const char *b, int expand, JIX_FILEOP_STAT *sa, JIX_FILEOP_STAT *sb,
                                  int action);
JIX_EXPORT int JIX_FileOpSameContent(const char *a, const char *b, int expand, JIX_FILEOP_STAT *sa,
                                     JIX_FILEOP_STAT *sb, int action);
JIX_EXPORT int JIX_FileOpMkdir(const char *name, int mode, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpDelete(int options, const char *name, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpDeleteOne(const char *name, int is_dir, int recycle, int allow_nonexistent, int verbose,
                                   int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpEmptyDir(const char *dir, int recycle, int verbose, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpChmod(const char *name, int mode, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpCopyMove(int move, int options, const char *src, const char *dst, int action,
                                  JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpCopyDir(int options, const char *src, const char *dst, JIX_FILEOP_STAT *src_stat,
                                 int create, int dst_exists, JIX_FILEOP_STAT *dst_stat, int action,
                                 JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpCopyBytes(JIX_SFILE *src, JIX_SFILE *dst, JIX_FILEINT count, JIX_FILEINT *moved, int action,
                                   JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpCopyLines(JIX_SFILE *src, JIX_SFILE *dst, JIX_FILEINT count, JIX_FILEINT *moved, int action,
                                   JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_FileOpCountLines(const char *name, int gzip, JIX_LONG64 *count, int action,
                                    JIX_ERRSTATE *errstate);
JIX_EXPORT JIX_SFILE *JIX_FileOpTempFile(const char *prefix);
JIX_EXPORT int JIX_FileReadLinesToStrArray(JIX_SFILE *stream, JIX_VPTR result);
JIX_EXPORT int JIX_FileEchoLines(JIX_SFILE *stream);
JIX_EXPORT int JIX_FileOpSetWorkingDirNotify(const char *dir, char *buffer, int action, JIX_ERRSTATE *errstate,
                                             int notify);
JIX_EXPORT int JIX_FileOpChangeDir(const char *dir, char *buffer, int action, JIX_ERRSTATE *errstate);

/* ---- Search paths and the path cache ------------------------------------- */

/* Kinds of a path expansion. */
#define JIX_FILLPATH_PROGRAM 0
#define JIX_FILLPATH_HELP 1
#define JIX_FILLPATH_DLM 2
#define JIX_FILLPATH_DRIVER 3
#define JIX_FILLPATH_ALL 4
/* Options of JIX_FilePathGetNextSegment. */
#define JIX_FILEPATH_SEG_ADD_SEP 0x1
#define JIX_FILEPATH_SEG_TRIM 0x2
#define JIX_FILEPATH_SEG_SKIP_EMPTY 0x4

typedef struct _jix_path_cache_dir JIX_PATH_CACHE_DIR;
typedef void (*JIX_FILLPATH_CB)(const char *path);

JIX_EXPORT int JIX_FilePathGetNextSegment(int options, const char **cursor, char *element);
JIX_EXPORT JIX_STRING *JIX_FillPathExpand(int kind, JIX_STRING *spec, JIX_MEMINT *count, JIX_FILLPATH_CB callback,
                                          int action);
JIX_EXPORT int JIX_FillPathExpandSingle(JIX_STRING *spec, char *dir);
JIX_EXPORT int JIX_FillPathListToString(JIX_STRING *dst, int action);
JIX_EXPORT void JIX_FillPathSetPath(void);
JIX_EXPORT void JIX_FillPathSetHelpPath(void);
JIX_EXPORT void JIX_FillPathSetDlmPath(void);
JIX_EXPORT int JIX_PathCacheEnable(int enable);
JIX_EXPORT int JIX_PathCacheAddDir(const char *dir, JIX_PATH_CACHE_DIR **record, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_PathCacheLookup(JIX_PATH_CACHE_DIR *record, const char *name, char *path);
JIX_EXPORT void JIX_PathCacheClear(void);
JIX_EXPORT void JIX_PathCacheHelp(void);
/* HELP: the SAVEFILE class's memory pools and its open objects. */
JIX_EXPORT void JIX_SRHelpLinkNodeCaches(void);

/* ---- Wildcard matching and file search ----------------------------------- */

#define JIX_GLOB_MARK 0x002
#define JIX_GLOB_FOLD_CASE 0x004
#define JIX_GLOB_PERIOD 0x008
#define JIX_GLOB_ALL_PERIOD 0x010
#define JIX_GLOB_BRACE 0x020
#define JIX_GLOB_QUOTE 0x040
#define JIX_GLOB_SHORT_NAMES 0x100

/* Nonzero from a callback stops the search. */
typedef int (*JIX_GLOB_MATCH_CB)(const char *path, void *data);
typedef int (*JIX_GLOB_ERROR_CB)(const char *path, int err, void *data);
/* 1 when the search ran to its end, 0 when a callback stopped it. */
JIX_EXPORT int JIX_Glob(const char *pattern, int protected_len, int flags, JIX_GLOB_MATCH_CB match,
                        JIX_GLOB_ERROR_CB error, void *data);

/* Expansion flags of JIX_FileSearchExpand. */
#define JIX_FILESEARCH_TILDE 0x1
#define JIX_FILESEARCH_ABSOLUTE 0x2
#define JIX_FILESEARCH_ENV 0x4
JIX_EXPORT int JIX_FileSearchExpand(int expand_flags, int glob_flags, const char *spec, char *out, int *changed,
                                    int action);
JIX_EXPORT JIX_VPTR JIX_FileSearchSimple(const char *spec, JIX_MEMINT *count);
JIX_EXPORT JIX_VPTR JIX_FilePathSearch(int argc, JIX_VPTR *argv, char *argk);

/* ---- File-system routines and application user directories --------------- */

JIX_EXPORT JIX_VPTR JIX_FileUserExpandPath(int argc, JIX_VPTR *argv, char *argk);
JIX_EXPORT void JIX_FileCopy(int argc, JIX_VPTR *argv, char *argk);
JIX_EXPORT JIX_VPTR JIX_AppUserDir(int argc, JIX_VPTR *argv, char *argk);
JIX_EXPORT JIX_VPTR JIX_AppUserDirQuery(int argc, JIX_VPTR *argv, char *argk);

/* ---- Unit routines ------------------------------------------------------------ */

/* OPENR, OPENW and OPENU: access JIX_FILE_ACCESS_*, extra attribute flags,
   io_error nonzero raises failures with MSG_IO_LONGJMP (else MSG_RET), and
   extra_action is added to the action. 1 when the unit was opened. */
JIX_EXPORT int JIX_FileOpen(int argc, JIX_VPTR *argv, char *argk, int access, int extra_flags, int io_error,
                            int extra_action);
/* CLOSE. */
JIX_EXPORT void JIX_FileClose(int argc, JIX_VPTR *argv, char *argk);

/* ---- Whole files written beside their targets ------------------------------ */

/* The new file is made in the target's folder under a hidden name and put in
   the target's place only once complete, so that a failed write leaves the
   old file as it was; SIGTERM and SIGHUP remove the process's new files
   before they end it (unless the program handles them itself). */

/* Room for each of the two names (a name that does not fit is written in
   place). */
#define JIX_FILE_REPLACE_NAME_ROOM 1100

typedef struct {
  char target[JIX_FILE_REPLACE_NAME_ROOM]; /* the file replaced (a symbolic link's final file) */
  char temp[JIX_FILE_REPLACE_NAME_ROOM];   /* the new file, in the target's folder */
} JIX_FILE_REPLACE_NAMES;

/* JIX_FileReplaceOpen's answer when the file is to be written where it is (a
   special file, one the process may not write or replace, a name too long). */
#define JIX_FILE_REPLACE_IN_PLACE (-2)

/* Makes the new file for path (read and write, close-on-exec unless inherit
   is nonzero) and fills names: its descriptor, JIX_FILE_REPLACE_IN_PLACE, or
   -1 with errno set. */
JIX_EXPORT int JIX_FileReplaceOpen(const char *path, int inherit, JIX_FILE_REPLACE_NAMES *names);
/* Puts the complete new file temp in the place of target: 1, else 0 with
   errno set (the new file is then removed). */
JIX_EXPORT int JIX_FileReplaceCommit(const char *temp, const char *target);
/* Removes the new file; the target is untouched. */
JIX_EXPORT void JIX_FileReplaceAbandon(const char *temp);

JIX_END_DECLS

#endif /* JIX_EXPORT_FILES_H */
