// The stream layer: opening and closing, the buffer and its rules, and the
// byte-level operations over the kinds' method tables.
#include "files/streams/sfile.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/streams/compress.hpp"
#include "files/streams/io_buf.hpp"
#include "files/replace_file.hpp"
#include "files/formats/xdr.hpp"

namespace jix {
namespace {

// Each stream is one record whose buffer serves input and output in turn, on top of a kind's
// method table (descriptor, C stream, socket or a compressed layer) that moves the bytes. The
// bytes between cursor and fill are unread input while dirty is 0 and pending output while it is
// 1, so operations flush before they change direction. JIX_SFileOpen builds the record on the
// stack, opens the kind, then copies everything into a single block that JIX_SFileClose frees.
// Reads, line input, end-of-file tests and seeks meet in JIX_SFileFill and JIX_SFileFlush, which
// keep the kind's own position and the buffer in step.
constexpr char kPurpose[] = "stream file descriptor";
constexpr size_t kNameMax = 1024;
// Streams with any of these flags have no usable offset: JIX_SFileTell does not ask the kind for
// one, and JIX_SFileTruncate refuses them.
constexpr int kNoPosition = JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_PIPE | JIX_FILE_F_SPECIAL |
                            JIX_FILE_F_SOCKET;
// Checked against the flags after the kind's open, because that call receives the record and may
// have changed them.
constexpr int kNoAppend = JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_SR | JIX_FILE_F_PIPE | JIX_FILE_F_SPECIAL;

bool buffered(const JIX_SFILE *s) { return s->base != nullptr; }
bool pipe_or_socket(const JIX_SFILE *s) { return s->flags & (JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET); }
// The count means unread input or pending output depending on dirty, so callers must look at dirty
// before they interpret it. An unbuffered stream gives 0, as its pointers are all null.
JIX_MEMINT held(const JIX_SFILE *s) { return s->fill - s->cursor; }
bool unread_input(const JIX_SFILE *s) { return buffered(s) && !s->dirty && s->cursor != s->fill; }

void empty_buffer(JIX_SFILE *s) {
  s->cursor = s->fill = s->base;
  s->dirty = 0;
}

// Takes one byte of unread input.
void consume(JIX_SFILE *s) {
  // The cursor must be before fill on entry. Going back to base once the last byte is taken keeps
  // an empty buffer in its one normal form, with the whole space free.
  if (++s->cursor == s->fill) s->cursor = s->fill = s->base;
}

// The order matters: the C stream flag wins over the others, and whatever is neither a C stream
// nor a socket, pipes included, gets the descriptor methods.
const JIX_SFILE_METHODS *kind_for(int flags) {
  if (flags & JIX_FILE_F_STDIO) return &jix_sfile_stdio_methods;
  if (flags & JIX_FILE_F_SOCKET) return &jix_sfile_socket_methods;
  return &jix_sfile_sys_methods;
}

// Rounds up to the next multiple of 8.
size_t align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// A flush's failure keeps its text under the code -271.
int flush_failed(int action, JIX_ERRSTATE *es) {
  es->code = JIX_M_CANT_FLUSH_FILE;
  es->global_code = JIX_M_CANT_FLUSH_FILE;
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// The element size is 1, so the result is in bytes and a short write can be measured exactly by
// the callers.
JIX_MEMINT direct_write(const char *p, JIX_MEMINT n, JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  return s->methods->write(p, 1, n, s, action, es);
}

// The access mode bits of a C stream's descriptor.
int fcntl_access(FILE *fp) {
  int fl = fcntl(fileno(fp), F_GETFL);
  // When the descriptor's flags cannot be read, both directions are assumed rather than refusing
  // the stream.
  if (fl < 0) return JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W;
  switch (fl & O_ACCMODE) {
    case O_RDONLY: return JIX_FILE_ACCESS_R;
    case O_WRONLY: return JIX_FILE_ACCESS_W;
    default: return JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W;
  }
}

// Waits until one of the n sockets is ready for input, the timeout (seconds,
// negative: no limit) is used up or an interrupt is pending, in rounds of at
// most a second so that the interrupt is noticed. False after -341.
bool JIX_SFileSelectWait(pollfd *fds, int n, double timeout, int action, JIX_ERRSTATE *es) {
  // The fraction of a second is waited first and whole seconds after it: 2.5 gives rounds of 500,
  // 1000 and 1000 ms. A timeout of 0 gives one poll that returns at once.
  double left = timeout;
  bool first = true;
  for (;;) {
    int ms;
    if (timeout < 0) {
      ms = 1000;
    } else {
      double round = first ? left - static_cast<double>(static_cast<long long>(left)) : std::min(left, 1.0);
      if (first && round == 0 && left >= 1) round = 1;
      ms = static_cast<int>(round * 1000);
    }
    first = false;
    int r = poll(fds, static_cast<nfds_t>(n), ms);
    if (r < 0) {
      // True only says that the wait is over, not that a socket is ready; the caller finds that
      // out from revents.
      if (errno == EINTR) return true;
      JIX_MessageSyscode2(JIX_M_FILE_CNTPOLL, JIX_MSG_SYSCODE_ERRNO, errno, action, es);
      return false;
    }
    if (r > 0) return true;
    if (timeout >= 0) {
      left -= ms / 1000.0;
      if (left <= 0) return true;
    }
    if (JIX_BailOut(0)) return true;
  }
}

}  // namespace

JIX_SFILE *sfile_wrap_stdio(int unit, const char *name, FILE *fp, int flags, int action) {
  size_t name_len = std::strlen(name);
  size_t header = align8(sizeof(JIX_SFILE));
  // The block holds the record, the name with its terminator and a one-byte buffer, which accounts
  // for the 2 extra bytes.
  auto *block = static_cast<char *>(JIX_MemAllocErrstate(header + name_len + 2, kPurpose, action, nullptr));
  if (!block) return nullptr;
  auto *s = new (block) JIX_SFILE{};
  s->methods = &jix_sfile_stdio_methods;
  s->name = block + header;
  std::memcpy(s->name, name, name_len + 1);
  s->unit = unit;
  s->flags = flags | JIX_FILE_F_STDIO;
  s->handle = s->handle2 = reinterpret_cast<JIX_PTRINT>(fp);
  s->borrowed = 1;
  s->child_end = kSFileNoHandle;
  // The C stream's own access, so that direction changes are handled.
  int access = fcntl_access(fp);
  s->mode = access;
  // One byte of buffer is enough for line input and end-of-file tests, which need to look at a
  // byte before taking it. write_buffered stays 0, so output goes straight to the C stream and
  // nothing is held back from other users of it.
  s->base = s->cursor = s->fill = block + header + name_len + 1;
  s->limit = s->base + 1;
  s->bufsize = 1;
  s->read_chunk = 1;
  return s;
}

void sfile_abandon(JIX_SFILE *s) {
  // JIX_SFileClose reads this mark: it then suppresses errors and gives up a replacement file
  // instead of committing it.
  s->abandoned = 1;
  // Pending output is dropped here so that no later flush can write it. Unread input is left
  // alone.
  if (buffered(s) && s->dirty) empty_buffer(s);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_SFileMessage(int code, int action, JIX_ERRSTATE *es, JIX_SFILE *s) {
  sfile_report(code, JIX_MSG_SYSCODE_NONE, 0, action, es, s);
}

void JIX_SFileMessageSyscode(int code, int sys_kind, int sys_code, int action, JIX_ERRSTATE *es, JIX_SFILE *s) {
  sfile_report(code, sys_kind, sys_code, action, es, s);
}

JIX_SFILE *JIX_SFileOpen(int unit, const char *name, int mode, int flags, JIX_FILEINT bufsize, int expand_type,
                         JIX_SFILE_OPEN_OPTS *options, int action, JIX_ERRSTATE *errstate) {
  char work[kNameMax + 1];
  // A temporary record: the kind is opened on it first because the flags and the buffer size that
  // decide the block's layout are known only afterwards.
  JIX_SFILE h{};
  h.methods = kind_for(flags);
  h.unit = unit;
  h.flags = flags;
  h.handle = h.handle2 = h.child_end = kSFileNoHandle;
  h.name = work;
  JIX_StrBase_strbcopy(work, name ? name : "", sizeof(work));

  // A mode without a direction means reading, and asking for a new file implies writing. The
  // checks below rely on both being settled.
  if (!(mode & (JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W))) mode |= JIX_FILE_ACCESS_R;
  if (mode & JIX_FILE_ACCESS_NEW) mode |= JIX_FILE_ACCESS_W;
  h.mode = mode;

  if ((flags & JIX_FILE_F_STDIO) && (flags & (JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET))) {
    sfile_report(JIX_M_FILE_CNTSTDIO, 0, 0, action, errstate, &h);
    return nullptr;
  }
  if (flags & (JIX_FILE_F_XDR | JIX_FILE_F_COMPRESS)) {
    // Reading and writing together is refused for these formats unless the file is new; in that
    // case the read bit is dropped below and the stream only writes.
    bool rw = (mode & JIX_FILE_ACCESS_R) && (mode & JIX_FILE_ACCESS_W) && !(mode & JIX_FILE_ACCESS_NEW);
    if (rw) {
      sfile_report((flags & JIX_FILE_F_XDR) ? JIX_M_XDR_CNTRANDW : JIX_M_FILE_CMP_CNTRANDW, 0, 0, action, errstate,
                   &h);
      return nullptr;
    }
    if (mode & JIX_FILE_ACCESS_W) mode &= ~JIX_FILE_ACCESS_R;
    if (flags & JIX_FILE_F_COMPRESS) mode &= ~JIX_FILE_ACCESS_APPEND;
    h.mode = mode;
  }
  // XDR and compression count as one kind, so they can be combined with each other, while either
  // of them with the F77 or MORE flag gives 2 and is a conflict.
  int kinds = ((flags & (JIX_FILE_F_XDR | JIX_FILE_F_COMPRESS)) != 0) + ((flags & JIX_FILE_F_UNIX_F77) != 0) +
              ((flags & JIX_FILE_F_MORE) != 0);
  if (kinds > 1) {
    JIX_MessageSyscode2(JIX_M_KEYWORD_CONFLICT, 0, 0, action, errstate);
    return nullptr;
  }

  if (flags & (JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET)) {
    if (flags & JIX_FILE_F_SOCKET_LISTEN)
      JIX_StrBase_strbcopy(work, "<listener>", sizeof(work));
    else if (options && (options->options & JIX_SFILE_OPT_SOCKET) && options->listener)
      JIX_StrBase_strbcopy(work, "<server>", sizeof(work));
  } else if (expand_type == 1 || expand_type == 2) {
    if (!JIX_FilePathExpand(work, action)) {
      JIX_MessageSyscode2(JIX_M_FILE_CNTEXPPATH, 0, 0, action, errstate, work);
      return nullptr;
    }
  } else if (expand_type != 0) {
    sfile_internal("bad expand_type type in JIX_SFileOpen()", MSG_RET, nullptr);
  }

  // The core's whole-file writers write beside the file they replace; the
  // stream keeps the name given.
  ReplaceNames replace;
  // Gives up the temporary file on every early return. The pointer is cleared at the end of a
  // successful open, when the stream takes over that duty.
  struct Beside {
    const char *temp = nullptr;
    ~Beside() {
      if (temp) replace_abandon(temp);
    }
  } beside;
  const bool standard_unit = unit >= JIX_FILE_UNIT_MIN && unit <= JIX_FILE_UNIT_STDIN;
  if (options && (options->options & kSFileOptReplace) && (mode & JIX_FILE_ACCESS_NEW) &&
      !(mode & JIX_FILE_ACCESS_APPEND) && !(flags & (JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET)) && !standard_unit) {
    // There are three outcomes: -1 is an error, a descriptor means a temporary file now stands
    // beside the target, and any other negative value leaves temp null so that the file is opened
    // in place.
    int fd = replace_open(work, (options->options & JIX_SFILE_OPT_INHERIT) != 0, replace);
    if (fd == -1) {
      sfile_report(JIX_M_CNTOPNFIL, JIX_MSG_SYSCODE_ERRNO, errno, action, errstate, &h);
      return nullptr;
    }
    if (fd >= 0) {
      // Only the temporary name is needed from here on, since the kind opens the file itself
      // through h.name.
      close(fd);
      beside.temp = replace.temp;
      h.name = replace.temp;
    }
  }
  // The new file is opened as it is: truncating it would make the file
  // system write it out at its close.
  if (beside.temp) h.mode = (mode & ~JIX_FILE_ACCESS_NEW) | ((flags & JIX_FILE_F_STDIO) ? JIX_FILE_ACCESS_R : 0);
  const int opened = h.methods->open(&h, options, action, errstate);
  // The temporary name and the altered mode were for the kind's open only; errors and callers see
  // the requested name and mode.
  h.name = work;
  if (beside.temp) h.mode = mode;
  if (!opened) return nullptr;

  // Errors from here on are collected without being raised, so that the kind can be closed before
  // the caller's action takes effect.
  LocalErrstate local(errstate);
  // Later failures close the kind and raise what was recorded.
  auto fail = [&]() -> JIX_SFILE * {
    JIX_ERRSTATE ignored{};
    h.methods->close(&h, nullptr, MSG_SUPPRESS, &ignored);
    JIX_MessageThrowErrstate(action, local.get());
    return nullptr;
  };
  if ((h.mode & JIX_FILE_ACCESS_APPEND) && (h.flags & kNoAppend)) {
    sfile_report(JIX_M_FILE_CNTAPNDTYPE, 0, 0, MSG_SUPPRESS, local.get(), &h);
    return fail();
  }

  JIX_FILEINT size;
  bool write_buffered = true;
  if (h.flags & JIX_FILE_F_RAWIO) {
    // Raw streams get no buffer at all, which leaves base null and makes buffered() false.
    size = 0;
  } else if (bufsize == JIX_SFILE_BUF_UNBUFFERED || bufsize < 0) {
    // An unbuffered request still gets one byte, so that line input and end-of-file tests work,
    // but writes bypass it.
    size = 1;
    write_buffered = false;
  } else if (bufsize == 0) {
    // A size of 0 leaves the choice to the kind, which reports its preferred size through stat.
    JIX_SFILE_STAT st{};
    st.flags = h.flags;
    if (!h.methods->stat(&h, &st, MSG_SUPPRESS, local.get())) return fail();
    size = st.bufsize;
  } else {
    size = bufsize;
  }
  // Output to these goes through at once even when the stream has a larger buffer, which then
  // serves input only.
  if (h.flags & (JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_SPECIAL)) write_buffered = false;

  const char *final_name = h.name;
  char pipe_name[kNameMax + 3];
  if (h.flags & JIX_FILE_F_PIPE) {
    snprintf(pipe_name, sizeof(pipe_name), "<%s>", final_name);
    final_name = pipe_name;
  }
  size_t name_len = std::strlen(final_name);
  // Rounding the record's size up to a multiple of 8 keeps the coder states that follow it
  // aligned.
  size_t header = align8(sizeof(JIX_SFILE));
  // The compressed kind's state and the XDR coder live in the block too.
  const bool zlib_kind = (h.flags & JIX_FILE_F_COMPRESS) && (h.flags & JIX_FILE_F_SR);
  size_t compress_size = 0;
  if (h.flags & JIX_FILE_F_COMPRESS)
    compress_size = align8(zlib_kind ? JIX_SFileZlibStateSize() : JIX_SFileGzipStateSize());
  size_t xdr_size = (h.flags & JIX_FILE_F_XDR) ? align8(JIX_SFileXdrStateSize()) : 0;
  size_t states = header;
  header += compress_size + xdr_size;
  const size_t replace_len = beside.temp ? std::strlen(replace.temp) + std::strlen(replace.target) + 2 : 0;
  // The order in the block is record, compression state, XDR state, name, buffer, temporary name,
  // target name. With a 5-character name and a 4096-byte buffer, the buffer starts 6 bytes after
  // the name and the temporary name 4102 bytes after it. A change to one part must be made both
  // here and in the pointers set below.
  size_t total = header + name_len + 1 + static_cast<size_t>(size) + replace_len;
  auto *block = static_cast<char *>(JIX_MemAllocErrstate(total, kPurpose, MSG_SUPPRESS, local.get()));
  if (!block) return fail();
  auto *s = new (block) JIX_SFILE(h);
  s->name = block + header;
  std::memcpy(s->name, final_name, name_len + 1);
  s->bufsize = size;
  if (size > 0) {
    s->base = s->cursor = s->fill = s->name + name_len + 1;
    s->limit = s->base + size;
  }
  if (beside.temp) {
    s->replace_temp = s->name + name_len + 1 + size;
    s->replace_target = s->replace_temp + std::strlen(replace.temp) + 1;
    std::strcpy(s->replace_temp, replace.temp);
    std::strcpy(s->replace_target, replace.target);
  }
  s->write_buffered = size > 0 && write_buffered;
  // For pipes and sockets a fill asks for a single byte, so no input is taken beyond what is
  // needed, and JIX_SFileRead goes straight to the kind once the held bytes are used.
  s->read_chunk = pipe_or_socket(s) ? 1 : size;
  if (xdr_size) JIX_SFileXdrInit(s, block + states + compress_size);
  if (compress_size) {
    // The opened kind stays reachable under the compressed layer, and it must be saved before
    // methods is replaced.
    s->base_methods = s->methods;
    s->methods = zlib_kind ? &jix_sfile_zlib_methods : &jix_sfile_gzip_methods;
    s->compress_state = block + states;
    if (zlib_kind)
      JIX_SFileZlibOpen(s, MSG_SUPPRESS, local.get());
    else
      JIX_SFileGzipOpen(s, MSG_SUPPRESS, local.get());
    // A null state is how a failed compressed open shows. The layer's own close is then skipped
    // and only the kind beneath it is closed.
    if (!s->compress_state) {
      JIX_ERRSTATE ignored{};
      s->base_methods->close(s, nullptr, MSG_SUPPRESS, &ignored);
      JIX_MemFreeMSG_INFO(block, kPurpose);
      JIX_MessageThrowErrstate(action, local.get());
      return nullptr;
    }
  }

  if (s->mode & JIX_FILE_ACCESS_APPEND) {
    // An appending stream starts at the end of the file, so failing to get there fails the whole
    // open.
    if (!JIX_SFileFlush(s, MSG_SUPPRESS, local.get()) || s->methods->seek(s, 0, 2, MSG_SUPPRESS, local.get()) < 0) {
      JIX_ERRSTATE ignored{};
      s->methods->close(s, nullptr, MSG_SUPPRESS, &ignored);
      JIX_MemFreeMSG_INFO(block, kPurpose);
      JIX_MessageThrowErrstate(action, local.get());
      return nullptr;
    }
  }
  // The stream now owns the temporary file, and its close decides between committing and giving
  // up.
  beside.temp = nullptr;
  return s;
}

int JIX_SFileClose(JIX_SFILE *s, int force, int *exit_status, int action, JIX_ERRSTATE *errstate) {
  LocalErrstate local(errstate);
  if (s->abandoned) {
    // Nothing of it is kept: what closing it finds is not news.
    JIX_ERRSTATE ignored{};
    s->methods->close(s, exit_status, MSG_SUPPRESS, &ignored);
    if (s->replace_temp) replace_abandon(s->replace_temp);
    JIX_MemFreeMSG_INFO(s, kPurpose);
    return 1;
  }
  bool whole = true;
  if (buffered(s) && s->dirty) {
    if (!JIX_SFileFlush(s, MSG_SUPPRESS, local.get())) {
      // Without force a failed flush leaves the stream open and valid, and the result is 0. With
      // force the close goes on, the error is still raised, and the result is 1 because the stream
      // is gone.
      if (!force) {
        JIX_MessageThrowErrstate(action, local.get());
        return 0;
      }
      whole = false;
    }
  }
  // The kind is closed before the replacement is decided, since the close itself can still report
  // an error.
  if (!s->methods->close(s, exit_status, MSG_SUPPRESS, local.get())) whole = false;
  if (s->replace_temp) {
    // The new file takes the old one's place only when all of it was written.
    if (!whole || s->write_failed || local.has_error()) {
      replace_abandon(s->replace_temp);
    } else if (!replace_commit(s->replace_temp, s->replace_target)) {
      sfile_report(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, errno, MSG_SUPPRESS, local.get(), s);
    }
  }
  // Freed before the error is raised, so the block is released however the raise leaves this
  // function.
  JIX_MemFreeMSG_INFO(s, kPurpose);
  JIX_MessageThrowErrstate(action, local.get());
  return 1;
}

JIX_MEMINT JIX_SFileWrite(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                          JIX_ERRSTATE *es) {
  JIX_MEMINT total = n * elt_size;
  if (total <= 0) return 0;
  // When the short path takes the whole request, nothing below is needed.
  if (sfile_put_buffered(s, buf, total)) return n;
  // On a file that can seek, the flush moves the kind back over the input read ahead, so the new
  // bytes land at the position the caller sees.
  if (unread_input(s) && !JIX_SFileFlush(s, action, es)) return 0;
  const char *p = static_cast<const char *>(buf);
  JIX_MEMINT done = 0;
  if (s->write_buffered) {
    while (done < total) {
      JIX_MEMINT left = total - done;
      // Data goes around the buffer only when nothing is pending and at least a full buffer
      // remains, which keeps the output in order. With an 8-byte buffer holding 3 bytes, a 20-byte
      // write copies 5, flushes, then writes the other 15 directly.
      if (s->dirty || left < s->bufsize) {
        JIX_MEMINT k = std::min<JIX_MEMINT>(s->limit - s->fill, left);
        std::memcpy(s->fill, p + done, static_cast<size_t>(k));
        s->fill += k;
        s->dirty = 1;
        done += k;
        if (s->fill == s->limit && !JIX_SFileFlush(s, action, es)) return done / elt_size;
      } else {
        JIX_MEMINT w = direct_write(p + done, left, s, action, es);
        done += w;
        if (w < left) break;
      }
    }
  } else {
    done = direct_write(p, total, s, action, es);
  }
  // A file whose position moved since its last write is written through.
  if (s->methods == &jix_sfile_sys_methods && s->handle2 == 1 && s->dirty) JIX_SFileFlush(s, action, es);
  // Only whole elements count: 10 bytes of 4-byte elements give 2.
  return done / elt_size;
}

JIX_MEMINT JIX_SFileRead(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_MEMINT total = n * elt_size;
  if (total <= 0) return 0;
  if (sfile_take_buffered(s, buf, total)) return n;
  char *out = static_cast<char *>(buf);
  // Without a buffer there is nothing to flush or drain, so the kind serves the request with the
  // caller's own element size.
  if (!buffered(s)) return s->methods->read(out, elt_size, n, s, 0, action, es);
  if (s->dirty && !JIX_SFileFlush(s, action, es)) return 0;
  JIX_MEMINT done = 0;
  while (done < total) {
    JIX_MEMINT avail = held(s);
    if (avail > 0) {
      JIX_MEMINT k = std::min(avail, total - done);
      std::memcpy(out + done, s->cursor, static_cast<size_t>(k));
      s->cursor += k;
      done += k;
      if (s->cursor == s->fill) s->cursor = s->fill = s->base;
      continue;
    }
    JIX_MEMINT left = total - done;
    // A remainder smaller than a chunk goes through the buffer; a larger one is read straight into
    // the caller's memory. With a chunk of 4096 and 100 bytes held, a request for 5000 copies the
    // 100 and reads 4900 directly.
    if (left < s->read_chunk) {
      if (JIX_SFileFill(s, action, es) <= 0) break;
      continue;
    }
    // One direct read ends the loop, and a short count from it is the final answer.
    done += s->methods->read(out + done, 1, left, s, 0, action, es);
    break;
  }
  return done / elt_size;
}

JIX_MEMINT JIX_SFileFill(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (!buffered(s)) return 0;
  if (s->dirty && !JIX_SFileFlush(s, action, es)) return 0;
  // Held input is never overwritten: the count already there is returned and the kind is not
  // asked.
  if (held(s) > 0) return held(s);
  s->cursor = s->fill = s->base;
  JIX_MEMINT got = s->methods->read(s->base, 1, s->read_chunk, s, 1, action, es);
  // At end of input or on an error the buffer stays empty, and the kind's result tells the caller
  // so.
  if (got > 0) s->fill = s->base + got;
  return got;
}

int JIX_SFileFlush(JIX_SFILE *s, int action, JIX_ERRSTATE *errstate) {
  // A stream not open for writing keeps its unread input here, which is why JIX_SFileSeek still
  // has to deal with such input after flushing.
  if (!buffered(s) || !(s->mode & JIX_FILE_ACCESS_W)) return 1;
  LocalErrstate local(errstate);
  if (s->dirty) {
    JIX_MEMINT n = held(s);
    JIX_MEMINT w = s->methods->write(s->cursor, 1, n, s, MSG_SUPPRESS, local.get());
    // The cursor moves past what was written even when the write is short, so a later flush sends
    // only the rest.
    s->cursor += w;
    if (w < n) {
      if (!local.has_error()) sfile_report(JIX_M_CANT_FLUSH_FILE, 0, 0, MSG_SUPPRESS, local.get(), s);
      return flush_failed(action, local.get());
    }
  } else if (held(s) > 0) {
    // A pipe or socket cannot be moved back, so its unread input is kept rather than lost.
    if (pipe_or_socket(s)) return 1;
    // After 100 bytes were read ahead and 30 used, the kind is moved back by 70, to where the
    // caller believes the stream is.
    if (s->methods->seek(s, -held(s), 1, MSG_SUPPRESS, local.get()) < 0) return flush_failed(action, local.get());
  }
  empty_buffer(s);
  return s->methods->flush(s, action, errstate);
}

JIX_FILEINT JIX_SFileTell(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_FILEINT pos = (s->flags & kNoPosition) ? 0 : s->methods->tell(s, action, es);
  if (pos < 0) return -1;
  // Pending output lies ahead of the kind's position and unread input behind it: at 200 with 50
  // pending the answer is 250, at 4096 with 100 unread it is 3996.
  if (buffered(s)) pos += s->dirty ? held(s) : -held(s);
  return pos;
}

JIX_FILEINT JIX_SFileSeek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es) {
  if (!JIX_SFileFlush(s, action, es)) return -1;
  if (whence == 0 && offset < 0) {
    sfile_report(JIX_M_FILE_NEGPOINT, 0, 0, action, es, s, offset);
    return -1;
  }
  // On a writable file the flush has already given the input back, so this is reached mainly by
  // streams open only for reading.
  if (unread_input(s)) {
    if (whence != 2) {
      JIX_FILEINT logical = JIX_SFileTell(s, action, es);
      if (logical < 0) return -1;
      JIX_FILEINT target = whence == 0 ? offset : logical + offset;
      // A target inside the held input only moves the cursor. With the logical position at 1000
      // and 200 bytes held, a seek to 1150 advances it by 150 and does not call the kind.
      if (target >= logical && target - logical <= held(s)) {
        s->cursor += target - logical;
        if (s->cursor == s->fill) s->cursor = s->fill = s->base;
        return target;
      }
      // The kind stands ahead of the caller by the held bytes, so a relative move is shortened by
      // them: 500 with 200 held becomes 300.
      if (whence == 1) offset -= held(s);
    }
    empty_buffer(s);
  }
  return s->methods->seek(s, offset, whence, action, es);
}

int JIX_SFileEOF(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (s->flags & (JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_RAWIO | JIX_FILE_F_SPECIAL)) return 0;
  if (buffered(s)) {
    if (s->dirty && !JIX_SFileFlush(s, action, es)) return -1;
    // The end is found by trying to read more, so this test can wait for input on a pipe or
    // socket. The bytes it gets stay in the buffer for the next read.
    if (held(s) == 0) {
      // The end-of-file error is the expected answer here and is not raised; any other error gives
      // -1.
      LocalErrstate local(es);
      if (JIX_SFileFill(s, MSG_SUPPRESS, local.get()) <= 0 && local.has_error() &&
          local.get()->global_code != JIX_M_FILE_EOF) {
        JIX_MessageThrowErrstate(action, local.get());
        return -1;
      }
    }
    return held(s) == 0 ? 1 : 0;
  }
  if (s->methods == &jix_sfile_gzip_methods) return JIX_SFileGzipEOF(s);
  if (pipe_or_socket(s)) return 0;
  // With no buffer to probe, the position is compared with the size the kind reports.
  JIX_FILEINT pos = JIX_SFileTell(s, action, es);
  if (pos < 0) return -1;
  JIX_SFILE_STAT st{};
  st.flags = s->flags;
  if (!s->methods->stat(s, &st, action, es)) return -1;
  return pos >= st.size ? 1 : 0;
}

int JIX_SFileStat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es) {
  // Pending output is written first so that the reported size includes it.
  if (buffered(s) && s->dirty && !JIX_SFileFlush(s, action, es)) return 0;
  *st = JIX_SFILE_STAT{};
  st->flags = s->flags;
  return s->methods->stat(s, st, action, es);
}

int JIX_SFileTruncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (s->flags & kNoPosition) {
    sfile_report(JIX_M_FILE_TRUNCATE_BADTYPE, 0, 0, action, es, s);
    return 0;
  }
  // Brings the kind's position to the logical one and leaves nothing pending before the file is
  // cut.
  if (!JIX_SFileFlush(s, action, es)) return 0;
  return s->methods->truncate(s, action, es);
}

JIX_MEMINT JIX_SFileGets(char *buf, JIX_MEMINT size, JIX_IO_BUFFER *iobuf, int fail_at_end, JIX_SFILE *s, int action,
                         JIX_ERRSTATE *es) {
  if (iobuf) {
    buf = iobuf->base;
    size = iobuf->size;
  }
  if (!buffered(s)) {
    sfile_report(JIX_M_FILE_NOFMTBUF, 0, 0, action, es, s);
    return -1;
  }
  if (s->dirty && !JIX_SFileFlush(s, action, es)) return -1;
  // One byte is kept for the terminator.
  JIX_MEMINT room = size - 1;
  JIX_MEMINT len = 0;
  bool after_cr = false;
  for (;;) {
    if (held(s) == 0) {
      LocalErrstate local(es);
      if (JIX_SFileFill(s, MSG_SUPPRESS, local.get()) <= 0) {
        // A CR has already ended the line, so finding no more input afterwards is not an error for
        // this call.
        if (after_cr) break;
        bool at_end = !local.has_error() || local.get()->global_code == JIX_M_FILE_EOF;
        // Reaching the end is raised only on request, other errors in every case. Characters
        // collected before that are still returned as a last line without a line end.
        if (fail_at_end || !at_end) JIX_MessageThrowErrstate(action, local.get());
        if (len == 0) return -1;
        break;
      }
    }
    if (after_cr) {
      // A CR LF pair can be split between two fills, so the LF is looked for only once a byte is
      // at hand. From "ab", CR, LF, "cd" the result is "ab" and the next call starts at "cd".
      if (*s->cursor == '\n') consume(s);
      break;
    }
    // The run of the line's characters held in the buffer, copied at once.
    const char *from = s->cursor;
    const auto *nl = static_cast<const char *>(std::memchr(from, '\n', static_cast<size_t>(held(s))));
    const char *stop = nl ? nl : s->fill;
    // The run stops at whichever of LF and CR comes first, since the search for CR covers only the
    // part before the LF.
    if (const void *cr = std::memchr(from, '\r', static_cast<size_t>(stop - from)))
      stop = static_cast<const char *>(cr);
    JIX_MEMINT run = stop - from;
    bool full = false;
    while (run > 0) {
      if (len >= room) {
        if (!iobuf) {
          // A fixed buffer is full while the line goes on: the rest stays unread for the next
          // call. A line that fits exactly does not get here, so its line end is consumed as
          // usual.
          full = true;
          break;
        }
        if (!JIX_IOBufGrow(iobuf, iobuf->size + 1, 1, nullptr, "to resize input buffer", action, es)) return -1;
        // Growing may move the memory, so both the pointer and the room are taken anew.
        buf = iobuf->base;
        room = iobuf->size - 1;
      }
      JIX_MEMINT k = std::min(run, room - len);
      std::memcpy(buf + len, s->cursor, static_cast<size_t>(k));
      len += k;
      run -= k;
      s->cursor += k;
    }
    if (s->cursor == s->fill) s->cursor = s->fill = s->base;
    if (full) break;
    // The line continues past the buffer, so another fill is needed before a line end can be
    // judged.
    if (held(s) == 0) continue;
    // A line end: LF, CR, or CR LF.
    const char c = *s->cursor;
    consume(s);
    if (c == '\n') break;
    after_cr = true;
  }
  buf[len] = '\0';
  if (iobuf) {
    iobuf->cursor = iobuf->base;
    iobuf->length = len;
  }
  return len;
}

char *JIX_SFileFgets(char *buf, JIX_MEMINT size, JIX_SFILE *s) {
  // A null result covers both the end and an error, and neither is raised.
  return JIX_SFileGets(buf, size, nullptr, 0, s, MSG_SUPPRESS, nullptr) < 0 ? nullptr : buf;
}

int JIX_SFilePollInput(int n, JIX_SFILE **streams, UCHAR *ready, double timeout, int action, JIX_ERRSTATE *es) {
  constexpr int kMaxWait = 64;
  constexpr int kWaiting = JIX_FILE_F_TTY | JIX_FILE_F_PIPE | JIX_FILE_F_SPECIAL | JIX_FILE_F_SOCKET;
  pollfd fds[kMaxWait];
  int which[kMaxWait];
  int n_wait = 0;
  int n_ready = 0;
  for (int i = 0; i < n; i++) {
    JIX_SFILE *s = streams[i];
    // A stream that already holds input, or whose kind does not wait, is ready without being
    // polled. Pending output in the buffer does not count as input.
    bool must_wait = (s->flags & kWaiting) && !(s->flags & JIX_FILE_F_GUI) && (held(s) == 0 || s->dirty);
    ready[i] = must_wait ? 0 : 1;
    if (!must_wait) {
      n_ready++;
      continue;
    }
    if (s->flags & JIX_FILE_F_PIPE) {
      sfile_report(JIX_M_FILE_MSWINNOPIPE, 0, 0, action, es, s);
      return -1;
    }
    if (s->methods != &jix_sfile_socket_methods) {
      sfile_internal("unexpected file type in JIX_SFilePollInput()", action, es);
      return -1;
    }
    if (n_wait < kMaxWait) {
      fds[n_wait] = pollfd{static_cast<int>(s->handle), POLLIN, 0};
      // Streams that are ready at once are not polled, so the slot numbers differ from the stream
      // indexes and are mapped back after the wait.
      which[n_wait++] = i;
    }
  }
  if (n_wait == 0) return n_ready;
  // Once one stream is ready, the others are only checked, not waited for.
  if (n_ready > 0) timeout = 0;
  if (!JIX_SFileSelectWait(fds, n_wait, timeout, action, es)) return -1;
  // A hang-up or a socket error also counts as ready, because a read would then return at once
  // with the end or the error.
  for (int k = 0; k < n_wait; k++)
    if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
      ready[which[k]] = 1;
      n_ready++;
    }
  return n_ready;
}

int JIX_SFileGetHandle(JIX_SFILE *s, int type, JIX_PTRINT *out1, JIX_PTRINT *out2) {
  switch (type) {
    case 0:
    case 1: {
      // The request must match the stream's method table, so a compressed stream fails every type.
      // On a result of 0 the outputs are left untouched.
      if (s->methods != &jix_sfile_stdio_methods || !s->handle || s->handle == kSFileNoHandle) return 0;
      auto *fp = reinterpret_cast<FILE *>(s->handle);
      JIX_PTRINT v = type == 0 ? s->handle : fileno(fp);
      if (out1) *out1 = v;
      if (out2) *out2 = v;
      return 1;
    }
    case 2:
    case 3: {
      const JIX_SFILE_METHODS *want = type == 2 ? &jix_sfile_sys_methods : &jix_sfile_socket_methods;
      if (s->methods != want) return 0;
      // Whoever holds the descriptor may move it: its offset is asked for.
      s->sys_pos = -2;
      if (out1) *out1 = s->handle;
      if (out2) *out2 = s->handle;
      return 1;
    }
    default: sfile_internal("bad request type in JIX_SFileGetHandle()", MSG_LONGJMP, nullptr); return 0;
  }
}

int JIX_SFilePipeChildGetHandle(JIX_SFILE *s, JIX_PTRINT *out) {
  // The field child_end means the child's handle only on a pipe; a socket keeps its port number
  // there, which JIX_SFileGetPort returns.
  JIX_PTRINT h = (s->flags & JIX_FILE_F_PIPE) ? s->child_end : kSFileNoHandle;
  if (out) *out = h;
  return static_cast<int>(h);
}

void JIX_SFileAttachChild(JIX_SFILE *s, JIX_SFILE_CHILD *child) {
  // The method is optional, and kinds without it ignore the child.
  if (s->methods->attach_child) s->methods->attach_child(s, child);
}

int JIX_SFileGetPort(JIX_SFILE *s) { return (s->flags & JIX_FILE_F_SOCKET) ? static_cast<int>(s->child_end) : 0; }
const char *JIX_SFileGetName(JIX_SFILE *s) { return s->name; }
int JIX_SFileGetFlags(JIX_SFILE *s) { return s->flags; }
int JIX_SFileGetOpenMode(JIX_SFILE *s) { return s->mode; }
// While dirty is set this counts pending output, not input.
JIX_MEMINT JIX_SFileBufferedCount(JIX_SFILE *s, int, JIX_ERRSTATE *) { return buffered(s) ? held(s) : 0; }

}  // extern "C"
