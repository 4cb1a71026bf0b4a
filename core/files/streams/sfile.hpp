// Streams: the system's one object for reading and writing bytes. A stream is
// one block (header, name, buffer) over one stream kind, a method table over
// one family of operating-system objects:
//   the stdio kind   C library FILE streams (attribute Stdio);
//   the system kind  file descriptors: disk files, FIFOs, pipes to child
//                    processes (a socket pair) and the standard units;
//   the socket kind  TCP over BSD sockets (attribute Socket).
// The stream layer (sfile.cpp) owns the buffer and its rules; the kinds only
// move bytes. Every operation takes a message action and an optional error
// state, and reports its own failures naming the stream's unit and file.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "jix_export.h"

// How the stream's status is reported.
typedef struct {
  int32_t flags;                   // the stream's flags
  JIX_FILEINT size;                // bytes
  JIX_FILEINT bufsize;             // preferred buffer size
  JIX_LONG64 atime, ctime, mtime;  // seconds since 1970
} JIX_SFILE_STAT;

// The attached child of a pipe (host services' child-process record).
typedef JIX_OS_CHILD JIX_SFILE_CHILD;

typedef struct _jix_sfile_methods {
  int (*open)(JIX_SFILE *s, JIX_SFILE_OPEN_OPTS *opts, int action, JIX_ERRSTATE *es);
  int (*close)(JIX_SFILE *s, int *exit_status, int action, JIX_ERRSTATE *es);
  JIX_MEMINT(*read)
  (void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int partial, int action, JIX_ERRSTATE *es);
  JIX_MEMINT(*write)
  (const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action, JIX_ERRSTATE *es);
  int (*flush)(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
  int (*stat)(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es);
  JIX_FILEINT (*seek)(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es);
  JIX_FILEINT (*tell)(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
  int (*truncate)(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
  void (*attach_child)(JIX_SFILE *s, JIX_SFILE_CHILD *child);
  int (*child_running)(JIX_SFILE *s);
} JIX_SFILE_METHODS;

// The platform's line end, ending every line of text written to a file or a
// pipe (Windows' is CR LF). Lines read may end with LF, CR LF or a lone CR.
constexpr char kTextLineEnd[] = "\n";
constexpr JIX_MEMINT kTextLineEndLen = sizeof(kTextLineEnd) - 1;

// Handle value of a stream kind that has no object behind it.
constexpr JIX_PTRINT kSFileNoHandle = -1;

// Open option of the core's own whole-file writers (not a user's OPENW): a
// file opened anew is written beside the one it replaces and put in its
// place when the stream closes after no failed write (files/replace_file.hpp).
constexpr uint32_t kSFileOptReplace = 0x100;

struct _jix_sfile {
  const JIX_SFILE_METHODS *methods;
  char *name;            // stored in the block
  int32_t mode;          // access bits after normalisation
  int32_t unit;          // -100: none
  int32_t flags;         // attribute bits
  JIX_PTRINT handle;     // descriptor, socket, or FILE pointer
  JIX_PTRINT handle2;    // stdio: the FILE pointer again; system kind: the moved flag
  int32_t stdio_dir;     // stdio kind: last operation (1 read, 2 write, 0 none)
  JIX_PTRINT child_end;  // pipes: the child's end until attached; sockets: the local port
  JIX_SFILE_CHILD child;
  void *compress_state;                   // the gzip or zlib-record kind's state (in the block), or null
  const JIX_SFILE_METHODS *base_methods;  // compressed kinds: the kind that moves the raw bytes
  void *xdr_state;                        // XDR streams: the memory coder over its scratch (in the block), or null
  // Record scramble of SAVE files (files/formats/xdr.cpp).
  UCHAR scramble_on;
  UCHAR scramble_byte;
  int32_t scramble_pos1, scramble_pos2;
  UCHAR write_buffered;
  UCHAR dirty;
  UCHAR borrowed;      // the C stream belongs to someone else: close leaves it open
  UCHAR write_failed;  // a write of the kind failed
  UCHAR abandoned;     // given up by its writer (sfile_abandon)
  // System kind over a regular file of its own: the descriptor's offset,
  // kept as the stream moves it so that asking for it costs no system
  // call; -1 when unknown, -2 when the descriptor may move without the
  // stream (handed out, inherited by children, not a regular file).
  JIX_FILEINT sys_pos;
  char *replace_temp;         // written beside a file: the new file's name (in the block), else null
  char *replace_target;       // and the file it replaces
  JIX_FILEINT replace_noted;  // the new file's size when its growth was last told (replace_progress)
  JIX_FILEINT bufsize;
  JIX_FILEINT read_chunk;
  char *base, *limit, *cursor, *fill;
};

extern "C" {

// The three kinds.
extern const JIX_SFILE_METHODS jix_sfile_stdio_methods;
extern const JIX_SFILE_METHODS jix_sfile_sys_methods;
extern const JIX_SFILE_METHODS jix_sfile_socket_methods;

JIX_MEMINT JIX_SFileRead(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action, JIX_ERRSTATE *es);
JIX_MEMINT JIX_SFileWrite(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                          JIX_ERRSTATE *es);
int JIX_SFileFlush(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
JIX_MEMINT JIX_SFileFill(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
JIX_FILEINT JIX_SFileSeek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es);
JIX_FILEINT JIX_SFileTell(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
int JIX_SFileEOF(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
int JIX_SFileStat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es);
int JIX_SFileTruncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

typedef struct _jix_io_buffer JIX_IO_BUFFER;
JIX_MEMINT JIX_SFileGets(char *buf, JIX_MEMINT size, JIX_IO_BUFFER *iobuf, int fail_at_end, JIX_SFILE *s, int action,
                         JIX_ERRSTATE *es);
char *JIX_SFileFgets(char *buf, JIX_MEMINT size, JIX_SFILE *s);
int JIX_SFilePollInput(int n, JIX_SFILE **streams, UCHAR *ready, double timeout, int action, JIX_ERRSTATE *es);

int JIX_SFileGetHandle(JIX_SFILE *s, int type, JIX_PTRINT *out1, JIX_PTRINT *out2);
void JIX_SFileAttachChild(JIX_SFILE *s, JIX_SFILE_CHILD *child);
int JIX_SFileGetPort(JIX_SFILE *s);
const char *JIX_SFileGetName(JIX_SFILE *s);
int JIX_SFileGetFlags(JIX_SFILE *s);
int JIX_SFileGetOpenMode(JIX_SFILE *s);
JIX_MEMINT JIX_SFileBufferedCount(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

// Reports a core message whose one argument is the file part naming the
// stream's unit and name.
void JIX_SFileMessage(int code, int action, JIX_ERRSTATE *es, JIX_SFILE *s);
void JIX_SFileMessageSyscode(int code, int sys_kind, int sys_code, int action, JIX_ERRSTATE *es, JIX_SFILE *s);

// Reads one line of a C stream: the line feed kept, CR LF read as LF.
char *JIX_StdioReadLine(char *buf, int size, FILE *stream);

}  // extern "C"

namespace jix {

// Wraps a C stream that someone else opened as a stdio-kind stream (no
// buffer of its own: writes go straight to the C stream). The stream is not
// closed when the stream record is freed.
JIX_SFILE *sfile_wrap_stdio(int unit, const char *name, FILE *fp, int flags, int action);

// Gives up a stream whose writer failed: the output it holds is dropped and
// its close reports nothing more; a stream written beside the file it
// replaces (kSFileOptReplace) leaves the old file in place.
void sfile_abandon(JIX_SFILE *s);

// Takes n bytes of unread input the buffer holds, as JIX_SFileRead would
// read them; false, with nothing taken, when it holds fewer (or output).
inline bool sfile_take_buffered(JIX_SFILE *s, void *out, JIX_MEMINT n) {
  if (!s->base || s->dirty || s->fill - s->cursor < n) return false;
  std::memcpy(out, s->cursor, static_cast<size_t>(n));
  s->cursor += n;
  if (s->cursor == s->fill) s->cursor = s->fill = s->base;
  return true;
}

// Puts n bytes into the buffer's waiting output where it has room for them
// and more, as JIX_SFileWrite would; false, with nothing written, where
// the write would take another way (a flush, unread input, a stream written
// through).
inline bool sfile_put_buffered(JIX_SFILE *s, const void *bytes, JIX_MEMINT n) {
  if (!s->write_buffered || (!s->dirty && s->fill != s->cursor) || s->limit - s->fill <= n ||
      (s->methods == &jix_sfile_sys_methods && s->handle2 == 1))
    return false;
  std::memcpy(s->fill, bytes, static_cast<size_t>(n));
  s->fill += n;
  s->dirty = 1;
  return true;
}

// Positional reads, for a reader that shares one large read of a disk file
// between threads. sfile_read_at_start gives the stream's position when its
// next `bytes` bytes can be read with sfile_read_at: a system-kind stream
// over a regular file, no output waiting in its buffer, the file holding
// them all; else -1 (nothing is reported). sfile_read_at reads `bytes`
// bytes at `offset` without moving the stream's position and reports
// nothing; any thread may call it. True when all were read; the caller
// repeats a failed read through JIX_SFileRead to have it reported.
JIX_FILEINT sfile_read_at_start(JIX_SFILE *s, JIX_FILEINT bytes);
bool sfile_read_at(const JIX_SFILE *s, void *buf, JIX_MEMINT bytes, JIX_FILEINT offset);

// Writes n bytes at file offset `offset` without moving the stream (a
// record header written ahead of its body and filled in after it): over
// the output still waiting in the buffer where they lie in it, else straight
// into the file (the waiting output written first where they overlap it).
// 1 when written, 0 when a write failed (reported with the action), -1 with
// nothing done unless the stream is a system-kind stream that keeps its
// offset and holds no unread input: the caller then seeks and writes.
int sfile_write_at(JIX_SFILE *s, JIX_FILEINT offset, const void *bytes, JIX_MEMINT n, int action, JIX_ERRSTATE *es);

// Reports a core message about a stream: the arguments given, then the file
// part naming the stream's unit and name (the message's "%Fs").
template <class... Args>
void sfile_report(int code, int sys_kind, int sys_code, int action, JIX_ERRSTATE *es, const JIX_SFILE *s,
                  Args... args) {
  char text[JIX_MSG_FILENAME_LEN];
  JIX_MessageFileName(code, s->unit, s->name, text);
  JIX_MessageSyscode2(code, sys_kind, sys_code, action, es, args..., text);
}

// Internal error -3 with the given text.
inline void sfile_internal(const char *text, int action, JIX_ERRSTATE *es) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, es, text);
}

// Text written to the standard output or error unit goes through the
// terminal output (paging, the host's output functions), line by line.
void sfile_gui_write(int unit, const char *data, JIX_MEMINT n);

// Whether a message action unwinds (so the code after the report is not run).
inline bool action_unwinds(int action) {
  int a = action & MSG_ACTION_MASK;
  return a == MSG_LONGJMP || a == MSG_IO_LONGJMP;
}

// An error state for an operation: the caller's, or a local one.
class LocalErrstate {
 public:
  // The own record's header and empty texts are set; the 2.5 KiB of text
  // room is written only by a message stored into it (a line read makes
  // one of these per line).
  explicit LocalErrstate(JIX_ERRSTATE *given) : es_(given ? given : &own_) {
    if (!given) {
      own_.action = 0;
      own_.block = nullptr;
      own_.code = 0;
      own_.sys_code_type = 0;
      own_.sys_code = 0;
      own_.msg[0] = '\0';
      own_.sys_msg[0] = '\0';
    }
    es_->global_code = 0;
  }
  JIX_ERRSTATE *get() { return es_; }
  bool has_error() const { return es_->global_code != 0; }

 private:
  JIX_ERRSTATE own_;
  JIX_ERRSTATE *es_;
};

}  // namespace jix
