// The system stream kind: file descriptors. Disk files and FIFOs opened by
// name, pipes to child processes (a connected socket pair: one end is the
// stream, the other the child's), and the standard units, whose text goes
// through the terminal output. The socket kind shares the close, stat, seek,
// tell and truncate slots.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/replace_file.hpp"
#include "files/streams/sfile.hpp"
#include "files/streams/sfile_kinds.hpp"

namespace jix {
namespace {

// Runs streams directly on file descriptors: named files, pipes to children and the standard
// units. The descriptor is in handle, and for regular files sys_pos follows its offset, so that
// most position queries need no system call; transfers and seeks must keep the two in step. A pipe
// is opened first, then the child is attached, which closes this process's copy of the child's
// end. The last functions read or write at a given offset, beside the stream's buffer and without
// moving the descriptor.
constexpr JIX_MEMINT kPiece = JIX_MEMINT{1} << 30;  // largest single system transfer
constexpr JIX_FILEINT kPreferredSize = 8192;

int fd_of(const JIX_SFILE *s) { return static_cast<int>(s->handle); }
bool is_standard_unit(int unit) { return unit >= JIX_FILE_UNIT_MIN && unit <= JIX_FILE_UNIT_STDIN; }

int open_flags(int mode, int options) {
  // Write access opens for reading as well, even when the mode asks only for writing.
  int f = (mode & JIX_FILE_ACCESS_W) ? O_RDWR : O_RDONLY;
  switch (mode & (JIX_FILE_ACCESS_NEW | JIX_FILE_ACCESS_APPEND)) {
    case JIX_FILE_ACCESS_NEW:  // create or truncate
      f |= O_CREAT | O_TRUNC;
      break;
    case JIX_FILE_ACCESS_NEW | JIX_FILE_ACCESS_APPEND:  // create when missing
      f |= O_CREAT;
      break;
    default:  // the file must exist
      break;
  }
  // Without the inherit option the descriptor closes in any program started by exec.
  if (!(options & JIX_SFILE_OPT_INHERIT)) f |= O_CLOEXEC;
  return f;
}

int open_pipe(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    sfile_report(JIX_M_CNTOPNFIL, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  fcntl(sv[0], F_SETFD, FD_CLOEXEC);  // the child inherits only its own end
  s->handle = sv[0];
  // Stays open here until sys_attach_child hands it over, or until fd_close when no child was
  // attached.
  s->child_end = sv[1];
  // A socket pair carries data both ways, so the requested mode is replaced.
  s->mode = JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W;
  return 1;
}

// sys_pos is an offset when it is zero or more. kPosUnknown means that it was kept but a seek
// failed, and fd_tell may find it again; kPosNotKept means that the stream is never followed, and
// seeks leave it that way.
constexpr JIX_FILEINT kPosUnknown = -1, kPosNotKept = -2;

// Moves the kept offset by n bytes transferred.
void pos_advance(JIX_SFILE *s, JIX_MEMINT n) {
  if (s->sys_pos >= 0) s->sys_pos += n;
}

int sys_open(JIX_SFILE *s, JIX_SFILE_OPEN_OPTS *opts, int action, JIX_ERRSTATE *es) {
  s->handle2 = 0;  // the moved flag
  s->sys_pos = kPosNotKept;
  // A standard unit number combined with the pipe flag is opened as a pipe, not as the terminal.
  if (is_standard_unit(s->unit) && !(s->flags & JIX_FILE_F_PIPE)) {
    gui_standard_unit(s);
    return 1;
  }
  if (s->flags & JIX_FILE_F_PIPE) return open_pipe(s, action, es);
  int fd;
  do fd = open(s->name, open_flags(s->mode, opts ? static_cast<int>(opts->options) : 0), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    sfile_report(JIX_M_CNTOPNFIL, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  s->handle = fd;
  // A regular file opened without O_APPEND starts at offset 0; one a
  // child may inherit can be moved by it.
  struct stat sb {};
  const bool inherited = opts && (opts->options & JIX_SFILE_OPT_INHERIT);
  if (!inherited && fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) s->sys_pos = 0;
  return 1;
}

// Whether the attached child still runs; it is not waited for here, so that
// closing the pipe can collect its exit status.
bool child_running(JIX_SFILE *s) {
  if (s->child.pid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be collected later, and WNOHANG returns at once. While the
  // child still runs, si_pid keeps the zero set above.
  if (waitid(P_PID, static_cast<id_t>(s->child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

JIX_MEMINT sys_read(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int partial, int action,
                    JIX_ERRSTATE *es) {
  JIX_MEMINT total = n * elt_size;
  JIX_MEMINT done = 0;
  char *p = static_cast<char *>(buf);
  while (done < total) {
    ssize_t got = read(fd_of(s), p + done, static_cast<size_t>(std::min(total - done, kPiece)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int err = errno;
      bool broken = err == EPIPE || err == ECONNRESET;
      // A broken connection counts as the normal end of input once the child has ended. While the
      // child still runs it is reported as a read error.
      if ((s->flags & JIX_FILE_F_PIPE) && broken && !child_running(s)) {
        sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
      } else {
        sfile_report(JIX_M_FILE_READERR, JIX_MSG_SYSCODE_ERRNO, err, action, es, s);
      }
      break;
    }
    if (got == 0) {
      sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
      break;
    }
    done += got;
    pos_advance(s, got);
    // A partial read returns what the first successful read delivered, which suits pipes and
    // terminals, where waiting for a full buffer could block.
    if (partial) break;
  }
  return done / elt_size;
}

JIX_MEMINT sys_write(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                     JIX_ERRSTATE *es) {
  JIX_MEMINT total = n * elt_size;
  if (s->flags & JIX_FILE_F_GUI) {
    sfile_gui_write(s->unit, static_cast<const char *>(buf), total);
    return n;
  }
  JIX_MEMINT done = 0;
  const char *p = static_cast<const char *>(buf);
  while (done < total) {
    ssize_t w = write(fd_of(s), p + done, static_cast<size_t>(std::min(total - done, kPiece)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      s->write_failed = 1;
      // A write that takes no bytes sets no errno, so EIO stands in for the reason; stopping here
      // also keeps the loop from running on without progress.
      sfile_report(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, w < 0 ? errno : EIO, action, es, s);
      break;
    }
    done += w;
    pos_advance(s, w);
  }
  // A complete write clears the moved flag that fd_seek set.
  if (done == total) s->handle2 = 0;
  // A file written beside the one it replaces tells its growth every
  // 16 MiB (files/replace_file.hpp).
  if (s->replace_temp && s->sys_pos >= 0 && s->sys_pos >= s->replace_noted + (JIX_FILEINT{16} << 20)) {
    // Noting the current offset starts the next interval here: after a single 40 MiB write from
    // offset 0 the next note comes at 56 MiB, not at 48.
    s->replace_noted = s->sys_pos;
    replace_progress(s->replace_temp, static_cast<off_t>(s->sys_pos));
  }
  return done / elt_size;
}

int sys_flush(JIX_SFILE *, int, JIX_ERRSTATE *) { return 1; }

void sys_attach_child(JIX_SFILE *s, JIX_SFILE_CHILD *child) {
  s->child = *child;
  // This process must give up its copy of the child's end; while any copy stays open, reading
  // never sees the end of input after the child exits. A failed close is reported but the handle
  // is still dropped.
  if (s->child_end != kSFileNoHandle) {
    if (close(static_cast<int>(s->child_end)) != 0)
      sfile_report(JIX_M_CANT_CLOSE_FILE, JIX_MSG_SYSCODE_ERRNO, errno, MSG_RET, nullptr, s);
    s->child_end = kSFileNoHandle;
  }
}

int sys_child_running(JIX_SFILE *s) { return child_running(s) ? 1 : 0; }

}  // namespace

// Any unit other than standard input or output gets the standard error descriptor. The GUI flag
// set here also keeps fd_close from closing a descriptor that belongs to the whole process.
void gui_standard_unit(JIX_SFILE *s) {
  int fd = s->unit == JIX_FILE_UNIT_STDIN    ? STDIN_FILENO
           : s->unit == JIX_FILE_UNIT_STDOUT ? STDOUT_FILENO
                                             : STDERR_FILENO;
  s->flags |= JIX_FILE_F_GUI;
  if (isatty(fd)) s->flags |= JIX_FILE_F_TTY;
  s->handle = fd;
}

// Sends each complete line without its line end and asks for the line feed by flag; text after the
// last line feed goes out without one. "ab\r\ncd" becomes "ab" with the flag, then "cd" without
// it.
void sfile_gui_write(int unit, const char *data, JIX_MEMINT n) {
  int flags = unit == JIX_FILE_UNIT_STDERR ? JIX_TOUT_F_STDERR : 0;
  JIX_MEMINT start = 0;
  for (JIX_MEMINT i = 0; i < n; i++) {
    if (data[i] != '\n') continue;
    // The test i > start keeps the look back within the current line, so an empty line is sent
    // with length 0.
    JIX_MEMINT end = (i > start && data[i - 1] == '\r') ? i - 1 : i;
    JIX_Tout(flags | JIX_TOUT_F_NLPOST, data + start, static_cast<int>(end - start));
    start = i + 1;
  }
  if (start < n) JIX_Tout(flags, data + start, static_cast<int>(n - start));
}

// The stream's own end is closed before the child is dealt with, so a child reading its input sees
// the end of it and can finish. exit_status is written only when JIX_OSProcessClose returns
// nonzero.
int fd_close(JIX_SFILE *s, int *exit_status, int action, JIX_ERRSTATE *es) {
  int ok = 1;
  if (!(s->flags & JIX_FILE_F_GUI) && s->handle != kSFileNoHandle) {
    if (close(fd_of(s)) != 0) {
      s->write_failed = 1;
      sfile_report(JIX_M_CANT_CLOSE_FILE, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
      ok = 0;
    }
  }
  if (s->flags & JIX_FILE_F_PIPE) {
    if (s->child.pid > 0) {
      int status = 0;
      // The child's pid, set by sys_attach_child, shows that the other end was already handed
      // over; without one that end is still open here and is closed below.
      if (JIX_OSProcessClose(&s->child, 1, &status) && exit_status) *exit_status = status;
    } else if (s->child_end != kSFileNoHandle) {
      close(static_cast<int>(s->child_end));
      s->child_end = kSFileNoHandle;
    }
  }
  if ((s->flags & JIX_FILE_F_DELETE) && unlink(s->name) != 0) {
    sfile_report(JIX_M_FILE_CNTDELETE, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    ok = 0;
  }
  return ok;
}

int fd_stat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es) {
  // The buffer size is given for all descriptors. Size and times are filled in only for regular
  // files; otherwise the caller's values stay and the call still succeeds.
  st->bufsize = kPreferredSize;
  if ((s->flags & (JIX_FILE_F_GUI | JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET)) || s->handle == kSFileNoHandle) return 1;
  struct stat sb {};
  if (fstat(fd_of(s), &sb) != 0) {
    sfile_report(JIX_M_FILE_CNTGETSTAT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  if (S_ISREG(sb.st_mode)) {
    st->size = sb.st_size;
    st->atime = sb.st_atime;
    st->ctime = sb.st_ctime;
    st->mtime = sb.st_mtime;
  }
  return 1;
}

JIX_FILEINT fd_seek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es) {
  if (s->flags & JIX_FILE_F_SOCKET) return 0;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = lseek(fd_of(s), static_cast<off_t>(offset), kWhence[whence < 0 || whence > 2 ? 0 : whence]);
  // A seek by 0 from the current position only asks where the stream is, so it does not count as a
  // move.
  s->handle2 = !(offset == 0 && whence == 1);
  // After a failed seek the kept offset is dropped, not trusted; the next fd_tell asks the system.
  // Streams marked kPosNotKept stay unfollowed.
  if (s->sys_pos != kPosNotKept) s->sys_pos = r < 0 ? kPosUnknown : static_cast<JIX_FILEINT>(r);
  if (r < 0) {
    sfile_report(JIX_M_FILE_BADPOINT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s, offset);
    return -1;
  }
  return static_cast<JIX_FILEINT>(r);
}

JIX_FILEINT fd_tell(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (s->flags & JIX_FILE_F_SOCKET) return 0;
  if (s->sys_pos >= 0) return s->sys_pos;
  off_t r = lseek(fd_of(s), 0, SEEK_CUR);
  // Takes up following again after a failed seek, so later calls answer from sys_pos.
  if (s->sys_pos == kPosUnknown && r >= 0) s->sys_pos = static_cast<JIX_FILEINT>(r);
  if (r < 0 && errno == ESPIPE) return 0;  // a FIFO or terminal has no position
  if (r < 0) {
    sfile_report(JIX_M_FILE_BADPOINT, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s, JIX_FILEINT{0});
    return -1;
  }
  return static_cast<JIX_FILEINT>(r);
}

int fd_truncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  // Cuts at the descriptor's own offset. Output still waiting in the stream's buffer is not
  // counted, so it must be flushed beforehand.
  off_t pos = lseek(fd_of(s), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(fd_of(s), pos) != 0) {
    sfile_report(JIX_M_FILE_TRUNCATE_FAIL, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
    return 0;
  }
  return 1;
}

// Returns the stream's current offset if that many bytes can be read from there directly with
// sfile_read_at, or -1 if the caller must read through the stream. Only regular files of the
// system kind without waiting output qualify.
JIX_FILEINT sfile_read_at_start(JIX_SFILE *s, JIX_FILEINT bytes) {
  constexpr int kNotAFile = JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_PIPE | JIX_FILE_F_SPECIAL |
                            JIX_FILE_F_SOCKET | JIX_FILE_F_COMPRESS;
  if (s->methods != &jix_sfile_sys_methods || (s->flags & kNotAFile) || s->dirty || s->handle == kSFileNoHandle)
    return -1;
  struct stat sb {};
  if (fstat(fd_of(s), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
  JIX_ERRSTATE ignored{};
  const JIX_FILEINT pos = JIX_SFileTell(s, MSG_SUPPRESS, &ignored);
  // Subtracting from the size avoids an overflow in pos + bytes. With size 1000 and position 200,
  // a request for 800 returns 200 and one for 801 returns -1.
  if (pos < 0 || bytes > static_cast<JIX_FILEINT>(sb.st_size) - pos) return -1;
  return pos;
}

// Writes bytes at an offset without moving the stream. Returns 1 when written, 0 after a reported
// failure, and -1 when this way does not apply and nothing was done.
int sfile_write_at(JIX_SFILE *s, JIX_FILEINT offset, const void *bytes, JIX_MEMINT n, int action, JIX_ERRSTATE *es) {
  if (s->methods != &jix_sfile_sys_methods || s->sys_pos < 0 || !(s->mode & JIX_FILE_ACCESS_W) || offset < 0 ||
      n < 0)
    return -1;
  // Input read ahead is still in the buffer and could go stale under a direct write, so the call
  // declines.
  if (s->base && !s->dirty && s->fill != s->cursor) return -1;
  if (s->base && s->dirty) {
    // The waiting output [cursor, fill) goes to the descriptor's offset.
    const JIX_FILEINT from = s->sys_pos, to = from + (s->fill - s->cursor);
    // With sys_pos 1000 and 50 bytes waiting, the range is 1000 to 1050: 10 bytes at 1020 are
    // patched into the buffer at cursor + 20 and reach the file with the next flush.
    if (offset >= from && offset + n <= to) {
      std::memcpy(s->cursor + (offset - from), bytes, static_cast<size_t>(n));
      return 1;
    }
    // A range that reaches past the start of the waiting output needs that output in the file
    // first, or the later flush would overwrite the new bytes. In the example, 10 bytes at 995
    // force a flush, while 10 bytes at 980 end before 1000 and need none.
    if (offset + n > from && !JIX_SFileFlush(s, action, es)) return 0;
  }
  const char *p = static_cast<const char *>(bytes);
  JIX_MEMINT done = 0;
  while (done < n) {
    // pwrite leaves the descriptor's offset alone, so sys_pos stays right without pos_advance.
    ssize_t w = pwrite(fd_of(s), p + done, static_cast<size_t>(std::min(n - done, kPiece)),
                       static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      s->write_failed = 1;
      sfile_report(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, w < 0 ? errno : EIO, action, es, s);
      return 0;
    }
    done += w;
  }
  return 1;
}

// True only when all bytes were read. An error or an early end of file gives false without a
// report, and buf may then be partly filled. The descriptor's offset and sys_pos do not change.
bool sfile_read_at(const JIX_SFILE *s, void *buf, JIX_MEMINT bytes, JIX_FILEINT offset) {
  char *p = static_cast<char *>(buf);
  JIX_MEMINT done = 0;
  while (done < bytes) {
    ssize_t got = pread(fd_of(s), p + done, static_cast<size_t>(std::min(bytes - done, kPiece)),
                        static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

}  // namespace jix

// The initializers follow the slot order of the method table, so a slot must not be moved. This
// kind fills the last two slots, which serve child processes; the socket and stdio kinds leave
// them null.
extern "C" const JIX_SFILE_METHODS jix_sfile_sys_methods = {
    jix::sys_open, jix::fd_close, jix::sys_read,    jix::sys_write,        jix::sys_flush,         jix::fd_stat,
    jix::fd_seek,  jix::fd_tell,  jix::fd_truncate, jix::sys_attach_child, jix::sys_child_running,
};
