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
#define JIX_SFILE_OPT_SOCKET 0x1     /* the socket fields are present */
#define JIX_SFILE_OPT_INHERIT 0x2    /* child processes inherit the handle */
#define JIX_SFILE_OPT_LONGNAME 0x4   /* the kind may rewrite the name */

typedef struct {
  uint32_t options;
  JIX_SFILE *listener;       /* accept a connection on this listening stream */
  int32_t any_port;          /* let the system choose the port */
  const char *port_name;     /* a TCP service name, or null */
  int32_t port;
  int32_t connect_timeout;   /* milliseconds; 0: no limit */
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
  int32_t access;            /* the stream's open mode */
  JIX_MEMINT width;          /* record width of formatted output */
  int32_t flags;             /* JIX_FILE_F_* */
  JIX_SFILE *stream;
  JIX_MEMINT transfer_count; /* elements moved by the last transfer */
} JIX_FILE_UNIT;

typedef struct {
  int32_t unit;          /* ignored with get_lun */
  int32_t access;        /* JIX_FILE_ACCESS_* */
  int32_t flags;         /* JIX_FILE_F_* */
  int32_t expand_type;   /* 0: the name as given; 1 or 2: expanded */
  int32_t get_lun;       /* take a unit of 100..128 */
  JIX_MEMINT width;      /* 0 or less: 80 */
  JIX_FILEINT bufsize;   /* 0 the kind's default, -1 unbuffered, else bytes */
} JIX_FILE_OPEN_ARGS;

typedef struct {
  const char *name;
  int32_t access;
  int32_t flags;
  void *fptr;  /* the C stream of a Stdio unit, else null */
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

JIX_END_DECLS

#endif /* JIX_EXPORT_FILES_H */
