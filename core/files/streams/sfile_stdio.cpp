// The stdio stream kind: C library FILE streams (attribute Stdio), and the
// line reader over C streams used by other subsystems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/streams/sfile.hpp"
#include "files/streams/sfile_kinds.hpp"

namespace jix {
namespace {

// Runs streams on C library FILE objects, with the pointer kept in handle and handle2. Each read
// or write records its direction in stdio_dir, and a change of direction on a stream open both
// ways goes through the flush, which also sets the position again. Standard units have no FILE:
// their output goes to the terminal output and their input comes through the system kind's read.
// The line reader at the end works on a plain FILE and shares no state with the streams.
constexpr JIX_FILEINT kPreferredSize = 4096;
constexpr JIX_FILEINT kPreferredGuiSize = 1024;
constexpr int kDirRead = 1;
constexpr int kDirWrite = 2;

FILE *fp_of(const JIX_SFILE *s) { return reinterpret_cast<FILE *>(s->handle); }
bool is_gui(const JIX_SFILE *s) { return s->flags & JIX_FILE_F_GUI; }

// The C open mode of an access mode.
const char *c_mode(int mode) {
  // Only the low four bits choose the mode. The "w" modes empty an existing file, while "rb+" and
  // "rb" need the file to exist; stdio_open makes up for a missing file with a second attempt.
  switch (mode & 0xF) {
    case 2:
    case 6: return "wb";
    case 3:
    case 10:
    case 11:
    case 14:
    case 15: return "rb+";
    case 7: return "wb+";
    default:  // 1, 5, 9, 13
      return "rb";
  }
}

int stdio_open(JIX_SFILE *s, JIX_SFILE_OPEN_OPTS *, int action, JIX_ERRSTATE *es) {
  if (s->unit >= JIX_FILE_UNIT_MIN && s->unit <= JIX_FILE_UNIT_STDIN) {
    gui_standard_unit(s);
    // Replaces the descriptor that gui_standard_unit stored. Zero is also the descriptor of
    // standard input, which the system kind's read then uses.
    s->handle = s->handle2 = 0;
    return 1;
  }
  FILE *fp = fopen(s->name, c_mode(s->mode));
  // A failed open is tried again with the append bit cleared and the new bit set, so that a
  // missing file can be created. A stream for both writing and appending is excluded and reports
  // the first failure.
  bool write_append = (s->mode & JIX_FILE_ACCESS_W) && (s->mode & JIX_FILE_ACCESS_APPEND);
  if (!fp && !write_append) fp = fopen(s->name, c_mode((s->mode & ~JIX_FILE_ACCESS_APPEND) | JIX_FILE_ACCESS_NEW));
  if (!fp) {
    sfile_report(JIX_M_CNTOPNFIL, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  s->handle = s->handle2 = reinterpret_cast<JIX_PTRINT>(fp);
  s->stdio_dir = 0;
  return 1;
}

// Forgets the direction first, so the next transfer may go either way. Streams that are not open
// for writing, raw streams and standard units have nothing to flush and succeed at once.
int stdio_flush(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  s->stdio_dir = 0;
  if (is_gui(s) || (s->flags & JIX_FILE_F_RAWIO) || !(s->mode & JIX_FILE_ACCESS_W)) return 1;
  FILE *fp = fp_of(s);
  bool reposition = s->mode & JIX_FILE_ACCESS_R;
  // C requires a flush or a positioning call between a write and a following read, and a
  // positioning call between a read and a following write. Noting the position and seeking back to
  // it after fflush meets both rules without moving the stream.
  off_t pos = reposition ? ftello(fp) : 0;
  if (fflush(fp) != 0) {
    // Saved because the fseeko that follows may change errno.
    int err = errno;
    if (reposition && pos >= 0) fseeko(fp, pos, SEEK_SET);
    sfile_report(JIX_M_CANT_FLUSH_FILE, JIX_MSG_SYSCODE_ERRNO, err, action, es, s);
    return 0;
  }
  if (reposition && pos >= 0) fseeko(fp, pos, SEEK_SET);
  return 1;
}

// A read after a write, or a write after a read, on a stream open both ways
// goes through a flush first.
void switch_direction(JIX_SFILE *s, int dir, int action, JIX_ERRSTATE *es) {
  bool both = (s->mode & JIX_FILE_ACCESS_R) && (s->mode & JIX_FILE_ACCESS_W);
  // A stdio_dir of 0 means that nothing was transferred since the last open, seek or flush, so no
  // switch is needed. Raw streams skip the flush.
  if (both && !(s->flags & JIX_FILE_F_RAWIO) && s->stdio_dir && s->stdio_dir != dir) stdio_flush(s, action, es);
  s->stdio_dir = dir;
}

JIX_MEMINT stdio_read(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int partial, int action,
                      JIX_ERRSTATE *es) {
  if (is_gui(s)) return jix_sfile_sys_methods.read(buf, elt_size, n, s, partial, action, es);
  switch_direction(s, kDirRead, action, es);
  JIX_MEMINT total = n * elt_size;
  JIX_MEMINT done = 0;
  char *p = static_cast<char *>(buf);
  while (done < total) {
    size_t got = fread(p + done, 1, static_cast<size_t>(total - done), fp_of(s));
    if (got == 0) {
      sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
      break;
    }
    done += static_cast<JIX_MEMINT>(got);
    // Partial and raw reads return after the first fread that delivers anything; otherwise the
    // loop goes on until the request is filled or fread returns nothing.
    if (partial || (s->flags & JIX_FILE_F_RAWIO)) break;
  }
  return done / elt_size;
}

JIX_MEMINT stdio_write(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                       JIX_ERRSTATE *es) {
  JIX_MEMINT total = n * elt_size;
  if (is_gui(s)) {
    // The terminal output returns no count, so all n elements are taken as written.
    sfile_gui_write(s->unit, static_cast<const char *>(buf), total);
    return n;
  }
  switch_direction(s, kDirWrite, action, es);
  JIX_MEMINT done = 0;
  const char *p = static_cast<const char *>(buf);
  while (done < total) {
    size_t w = fwrite(p + done, 1, static_cast<size_t>(total - done), fp_of(s));
    if (w == 0) {
      // Stays set after the report, so a failure can still be seen once this call has returned.
      s->write_failed = 1;
      sfile_report(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
      break;
    }
    done += static_cast<JIX_MEMINT>(w);
    if (s->flags & JIX_FILE_F_RAWIO) break;
  }
  return done / elt_size;
}

int stdio_stat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es) {
  if (is_gui(s)) {
    // Only the buffer size is filled in for a standard unit; the caller's other fields stay as
    // they were.
    st->bufsize = kPreferredGuiSize;
    return 1;
  }
  struct stat sb {};
  if (fstat(fileno(fp_of(s)), &sb) != 0) {
    sfile_report(JIX_M_FILE_CNTGETSTAT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  st->size = sb.st_size;
  st->atime = sb.st_atime;
  st->ctime = sb.st_ctime;
  st->mtime = sb.st_mtime;
  st->bufsize = kPreferredSize;
  return 1;
}

JIX_FILEINT stdio_seek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es) {
  if (is_gui(s)) return 0;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // fseeko is itself a positioning call, so either direction may follow it without a flush.
  s->stdio_dir = 0;
  // A whence outside 0 to 2 is treated as 0, from the start of the file.
  if (fseeko(fp_of(s), static_cast<off_t>(offset), kWhence[whence < 0 || whence > 2 ? 0 : whence]) != 0) {
    sfile_report(JIX_M_FILE_BADPOINT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s, offset);
    return -1;
  }
  // An absolute seek already knows its result. The others ask: offset -10 from the end of a
  // 100-byte file gives 90.
  return whence == 0 ? offset : static_cast<JIX_FILEINT>(ftello(fp_of(s)));
}

JIX_FILEINT stdio_tell(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (is_gui(s)) return 0;
  off_t pos = ftello(fp_of(s));
  if (pos < 0) {
    sfile_report(JIX_M_FILE_BADPOINT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s, JIX_FILEINT{0});
    return -1;
  }
  return static_cast<JIX_FILEINT>(pos);
}

int stdio_truncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  FILE *fp = fp_of(s);
  // Flushing first brings the file up to the stream's position, so that ftruncate cuts at the
  // right length and no buffered bytes are written after the cut. A failed flush skips the
  // truncation.
  off_t pos = (fflush(fp) == 0) ? ftello(fp) : -1;
  if (pos < 0 || ftruncate(fileno(fp), pos) != 0) {
    sfile_report(JIX_M_FILE_TRUNCATE_FAIL, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  return 1;
}

// A borrowed FILE belongs to someone else and is left open. Deletion by name comes after the close
// and is attempted even if the close failed; any failure makes the result 0.
int stdio_close(JIX_SFILE *s, int *, int action, JIX_ERRSTATE *es) {
  int ok = 1;
  if (!is_gui(s) && !s->borrowed) {
    // A write that failed in the C stream's own buffer (text printed to the
    // C stream directly) is known only by the stream's error flag.
    FILE *fp = fp_of(s);
    if ((s->mode & JIX_FILE_ACCESS_W) && ferror(fp)) {
      s->write_failed = 1;
      // What the C stream still holds is written again for the reason.
      errno = 0;
      const int reason = std::fflush(fp) != 0 ? errno : 0;
      sfile_report(JIX_M_FILE_WRITERR, reason ? JIX_MSG_SYSCODE_ERRNO : JIX_MSG_SYSCODE_NONE, reason, action, es, s);
      ok = 0;
    }
    if (fclose(fp) != 0) {
      // When a write error was already reported above, the close failure only sets the flags, so
      // the caller gets one report for the lost output.
      if (ok) sfile_report(JIX_M_CANT_CLOSE_FILE, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
      s->write_failed = 1;
      ok = 0;
    }
  }
  if ((s->flags & JIX_FILE_F_DELETE) && remove(s->name) != 0) {
    sfile_report(JIX_M_FILE_CNTDELETE, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    ok = 0;
  }
  return ok;
}

}  // namespace
}  // namespace jix

extern "C" {

const JIX_SFILE_METHODS jix_sfile_stdio_methods = {
    jix::stdio_open, jix::stdio_close, jix::stdio_read,     jix::stdio_write, jix::stdio_flush, jix::stdio_stat,
    jix::stdio_seek, jix::stdio_tell,  jix::stdio_truncate, nullptr,          nullptr,
};

// Reads one line with its line feed and turns CR LF into a single LF. The result always ends in
// NUL and holds at most size - 1 characters; a longer line continues in the next call. Returns
// null when the input ends before any character. With size 1 the result is an empty string and
// nothing is read.
char *JIX_StdioReadLine(char *buf, int size, FILE *stream) {
  if (size <= 1) {
    if (size == 1) buf[0] = '\0';
    return buf;
  }
  int len = 0;
  while (len < size - 1) {
    int c = getc(stream);
    if (c == EOF) break;
    if (c == '\r') {
      // One character of lookahead tells CR LF from a lone CR: "a\r\n" gives "a\n", while in
      // "a\rb" the CR is kept and the b is pushed back for the next turn.
      int next = getc(stream);
      if (next == '\n') {
        buf[len++] = '\n';
        break;
      }
      if (next != EOF) ungetc(next, stream);
    }
    buf[len++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // An end of input after some characters still returns them, so a last line without a line feed
  // is not lost.
  if (len == 0) return nullptr;
  buf[len] = '\0';
  return buf;
}

}  // extern "C"
