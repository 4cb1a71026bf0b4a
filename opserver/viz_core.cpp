// Framing and errors of the VIZ pipes: the error table and its texts, the
// answer table, and the routines that write and read the primitive fields.
// Both ends use them: the client library and the server program.

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "viz_core.hpp"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are sent in memory order");

namespace {

// ---- The error table ------------------------------------------------------

struct ErrorRow {
  const char *text;  // null: no row
  bool fatal;
};

constexpr ErrorRow kErrors[JIX_VIZ_ERR_MAX + 1] = {
    {"No error", false},
    {"Unable to read control pipe", true},
    {"Unable to write control pipe", true},
    {"EOF on control pipe", true},
    {"Unable to create command pipe", true},
    {"Unable to dup(2) command pipe", true},
    {"Unable to open file", true},
    {"Unable to create server process", true},
    {"Unable to run server program", true},
    {"Unexpected response from server", true},
    {"JIX_Initialize() failed", true},
    {nullptr, false},
    {"Unable to close file", true},
    {"Unable to set file close on exec bit", false},
    {"Unable to allocate memory", false},
    {"Invalid or incompatible options to JIX_VIZInit()", true},
    {"Unable to create Win32 event object", true},
    {"Unable to create Win32 thread", true},
    {"Unable to wait for Win32 object(s)", true},
    {"Unable to set Win32 event object", true},
    {"Attempted VIZ request while previous request still pending", false},
    {"JIX_VIZInit() can only be called once", false},
    {"JIX_VIZInit() must preceed any other VIZ command", false},
    {"Client sent unexpected answer to VIZ response", false},
    {"Argument to VIZ command is outside the allowed range", false},
    {"JIX_VIZCmdJIXStmt() cannot be called following EXIT procedure.", false},
    {"Unable to create Unix thread", true},
    // The client meets it only in a value it reads, whose length is unknown:
    // what follows cannot be read in step.
    {"Unsupported data type for marshaling data", true},
};

const ErrorRow *error_row(int code) {
  if (code < 0 || code > JIX_VIZ_ERR_MAX || !kErrors[code].text) return nullptr;
  return &kErrors[code];
}

// ---- The answer table -----------------------------------------------------

struct AnswerRow {
  bool ends_command;
  bool needs_answer;
};

constexpr AnswerRow make_answer_row(int code) {
  return {code <= JIX_VIZ_CMD_MAX, code == 2 || code == 19 || code == 22 || code == 23 || code == 25 || code == 28 ||
                                       code == 30 || code == 32 || code == 37};
}

template <int... I> constexpr auto make_answer_table(std::integer_sequence<int, I...>) {
  return std::array<AnswerRow, sizeof...(I)>{make_answer_row(I)...};
}

constexpr auto kAnswers = make_answer_table(std::make_integer_sequence<int, JIX_VIZ_RESP_MAX + 1>{});

void set_error(JIX_VIZ_ERROR *err, int code, int kind, int value) {
  if (!err) return;
  err->code = code;
  err->kind = kind;
  err->value = value;
}

// Blocks SIGPIPE in the calling thread for the lifetime of the guard, so
// that a write to a pipe whose reader has gone fails with EPIPE instead of
// ending the process. A SIGPIPE raised by our own write is consumed before
// the old mask comes back; one that was pending before is left alone. The
// host's signal dispositions are never touched.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0) was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_) == 0;
  }
  ~SigpipeGuard() {
    if (!blocked_) return;
    if (got_epipe_ && !was_pending_) {
      const int saved = errno;
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_set_, nullptr, &zero) == -1 && errno == EINTR) {
      }
      errno = saved;
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;
  void saw_epipe() { got_epipe_ = true; }

 private:
  sigset_t pipe_set_;
  sigset_t old_;
  bool blocked_ = false;
  bool was_pending_ = false;
  bool got_epipe_ = false;
};

// The longest text a response holds: a string of the language.
constexpr uint64_t kMaxText = INT32_MAX;

// Octets of the value part of each type on the wire; -1: not sent as a value
// (string has its own field).
constexpr int kValueSize[JIX_NUM_TYPES] = {
    1,   // undefined: one padding octet
    1,   // byte
    2,   // int
    4,   // long
    4,   // float
    8,   // double
    8,   // complex
    -1,  // string
    -1,  // structure
    16,  // double complex
    -1,  // pointer
    -1,  // object reference
    2,   // uint
    4,   // ulong
    8,   // long64
    8,   // ulong64
};

}  // namespace

// ---- Errors -----------------------------------------------------------------

JIX_VIZ_ERROR *JIX_VIZCoreErrorNosyscode(int code, JIX_VIZ_ERROR *err) {
  set_error(err, code, JIX_VIZ_SYSERR_NONE, 0);
  return err;
}

JIX_VIZ_ERROR *JIX_VIZCoreErrorErrno(int code, JIX_VIZ_ERROR *err) {
  set_error(err, code, JIX_VIZ_SYSERR_ERRNO, errno);
  return err;
}

JIX_VIZ_ERROR *JIX_VIZCoreErrorBadprotocol(JIX_VIZ_ERROR *err) {
  return JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_BADPROTOCOL, err);
}

const char *JIX_VIZCoreGetErrorString(const JIX_VIZ_ERROR *err) {
  if (!err) return kErrors[0].text;
  const ErrorRow *row = error_row(err->code);
  return row ? row->text : "Unknown error";
}

int JIX_VIZCoreFatalError(const JIX_VIZ_ERROR *err) {
  if (!err) return 0;
  const ErrorRow *row = error_row(err->code);
  return row && row->fatal ? 1 : 0;
}

int JIX_VIZCoreGetSyserrorString(const JIX_VIZ_ERROR *err, char *buf, size_t size) {
  if (!err || err->kind == JIX_VIZ_SYSERR_NONE) return 0;
  if (err->kind == JIX_VIZ_SYSERR_ERRNO && err->value == 0) return 0;
  if (!buf || size == 0) return 1;
  if (err->kind == JIX_VIZ_SYSERR_ERRNO) {
    char text[256];
    // GNU strerror_r: returns the text, in text or static storage.
    const char *msg = strerror_r(err->value, text, sizeof text);
    std::snprintf(buf, size, "%s", msg);
  } else if (err->kind == JIX_VIZ_SYSERR_WINDOWS) {
    std::snprintf(buf, size, "Windows system error %d", err->value);
  } else {
    std::snprintf(buf, size, "%s", "Unknown system error type");
  }
  return 1;
}

void JIX_VIZCoreAbort(const char *program, const JIX_VIZ_ERROR *err) {
  const char *prog = program ? program : "jix_viz";
  char text[2048];
  if (!err) {
    std::snprintf(text, sizeof text, "%s: abort: reason unknown", prog);
  } else {
    char sys[1024];
    if (JIX_VIZCoreGetSyserrorString(err, sys, sizeof sys))
      std::snprintf(text, sizeof text, "%s: abort: %s, %s\n", prog, JIX_VIZCoreGetErrorString(err), sys);
    else
      std::snprintf(text, sizeof text, "%s: abort: %s\n", prog, JIX_VIZCoreGetErrorString(err));
  }
  // Shown on standard error; the line end is added when the text has none.
  size_t len = strlen(text);
  if (len == 0 || text[len - 1] != '\n') {
    if (len + 1 < sizeof text) {
      text[len++] = '\n';
      text[len] = '\0';
    }
  }
  {
    SigpipeGuard guard;
    const char *p = text;
    while (len > 0) {
      const ssize_t n = write(STDERR_FILENO, p, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      len -= static_cast<size_t>(n);
    }
  }
  _exit(1);
}

const char *JIX_VIZGetErrorString(const JIX_VIZ_ERROR *err) { return JIX_VIZCoreGetErrorString(err); }
int JIX_VIZFatalError(const JIX_VIZ_ERROR *err) { return JIX_VIZCoreFatalError(err); }
int JIX_VIZGetSyserrorString(const JIX_VIZ_ERROR *err, char *buf, size_t size) {
  return JIX_VIZCoreGetSyserrorString(err, buf, size);
}
void JIX_VIZAbort(const char *program, const JIX_VIZ_ERROR *err) { JIX_VIZCoreAbort(program, err); }

int JIX_VIZCoreResponseNeedsAnswer(int code) {
  if (code < 0 || code > JIX_VIZ_RESP_MAX) return 0;
  return kAnswers[static_cast<size_t>(code)].needs_answer ? 1 : 0;
}

int JIX_VIZCoreResponseEndsCommand(int code) {
  if (code < 0 || code > JIX_VIZ_RESP_MAX) return 0;
  return kAnswers[static_cast<size_t>(code)].ends_command ? 1 : 0;
}

// ---- Primitive fields -------------------------------------------------------

int JIX_VIZCoreWrite(JIX_VIZ_PIPE fd, const void *data, uint64_t count, JIX_VIZ_ERROR *err) {
  if (count == 0) return 1;
  SigpipeGuard guard;
  const auto *p = static_cast<const UCHAR *>(data);
  while (count > 0) {
    const uint64_t chunk = std::min<uint64_t>(count, JIX_VIZ_CHUNK);
    const ssize_t n = write(fd, p, static_cast<size_t>(chunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) guard.saw_epipe();
      JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_WRITE, err);
      return 0;
    }
    if (n == 0) {
      set_error(err, JIX_VIZ_ERR_WRITE, JIX_VIZ_SYSERR_NONE, 0);
      return 0;
    }
    p += n;
    count -= static_cast<uint64_t>(n);
  }
  return 1;
}

int JIX_VIZCoreRead(JIX_VIZ_PIPE fd, void *buf, uint64_t count, JIX_VIZ_ERROR *err) {
  auto *p = static_cast<UCHAR *>(buf);
  while (count > 0) {
    const uint64_t chunk = std::min<uint64_t>(count, JIX_VIZ_CHUNK);
    const ssize_t n = read(fd, p, static_cast<size_t>(chunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_READ, err);
      return 0;
    }
    if (n == 0) {
      JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_EOF, err);
      return 0;
    }
    p += n;
    count -= static_cast<uint64_t>(n);
  }
  return 1;
}

int JIX_VIZCoreWriteString(JIX_VIZ_PIPE fd, const char *text, uint64_t len, JIX_VIZ_ERROR *err) {
  if (!text) len = 0;
  if (!viz_write_u64(fd, len, err)) return 0;
  return len == 0 ? 1 : JIX_VIZCoreWrite(fd, text, len, err);
}

namespace {

// Reads and drops count octets.
int drop_octets(JIX_VIZ_PIPE fd, uint64_t count, JIX_VIZ_ERROR *err) {
  UCHAR scratch[4096];
  while (count > 0) {
    const uint64_t chunk = std::min<uint64_t>(count, sizeof scratch);
    if (!JIX_VIZCoreRead(fd, scratch, chunk, err)) return 0;
    count -= chunk;
  }
  return 1;
}

}  // namespace

int JIX_VIZCoreReadString(JIX_VIZ_PIPE fd, char *buf, uint64_t size, JIX_VIZ_ERROR *err) {
  uint64_t len = 0;
  if (!viz_read_u64(fd, &len, err)) return 0;
  if (len > kMaxText) {
    if (buf && size) buf[0] = '\0';
    JIX_VIZCoreErrorBadprotocol(err);
    return 0;
  }
  if (!buf || size == 0) return drop_octets(fd, len, err);
  buf[0] = '\0';
  const uint64_t keep = std::min<uint64_t>(len, size - 1);
  if (!JIX_VIZCoreRead(fd, buf, keep, err)) {
    buf[0] = '\0';
    return 0;
  }
  buf[keep] = '\0';
  return drop_octets(fd, len - keep, err);
}

int JIX_VIZReadStringAlloc(JIX_VIZ_PIPE fd, uint64_t *len, char **slot, JIX_VIZ_ERROR *err) {
  if (!len || !slot) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_RANGE, err);
    return 0;
  }
  uint64_t n = 0;
  if (!viz_read_u64(fd, &n, err)) return 0;
  if (n == 0) {
    if (*slot) (*slot)[0] = '\0';
    *len = 0;
    return 1;
  }
  // A text of a response is a string of the language: a longer length is no
  // text, and what follows it cannot be read in step.
  if (n > kMaxText) {
    JIX_VIZCoreErrorBadprotocol(err);
    return 0;
  }
  if (*slot && n <= strlen(*slot)) {
    if (!JIX_VIZCoreRead(fd, *slot, n, err)) {
      (*slot)[0] = '\0';
      return 0;
    }
    (*slot)[n] = '\0';
    *len = n;
    return 1;
  }
  // The block grows with what arrives, doubling from 64 KiB, so that a
  // damaged length cannot ask for memory the response does not hold. When
  // it cannot grow, the rest of the text is read and dropped: the pipe
  // stays in step, and the failure is the allocation's.
  uint64_t cap = std::min<uint64_t>(n, 65536), got = 0;
  char *text = static_cast<char *>(std::malloc(static_cast<size_t>(cap) + 1));
  while (text && got < n) {
    if (got == cap) {
      cap = std::min<uint64_t>(n, 2 * cap);
      char *grown = static_cast<char *>(std::realloc(text, static_cast<size_t>(cap) + 1));
      if (!grown) {
        std::free(text);
        text = nullptr;
        break;
      }
      text = grown;
    }
    if (!JIX_VIZCoreRead(fd, text + got, cap - got, err)) {
      std::free(text);
      if (*slot) (*slot)[0] = '\0';
      return 0;
    }
    got = cap;
  }
  if (!text) {
    if (*slot) (*slot)[0] = '\0';
    if (!drop_octets(fd, n - got, err)) return 0;
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOMEM, err);
    return 0;
  }
  text[n] = '\0';
  std::free(*slot);
  *slot = text;
  *len = n;
  return 1;
}

int JIX_VIZCoreWriteJIXVariable(JIX_VIZ_PIPE fd, const JIX_VARIABLE *v, JIX_VIZ_ERROR *err) {
  static const UCHAR undefined[2] = {0, 0};
  if (!v) return JIX_VIZCoreWrite(fd, undefined, 2, err);
  if (v->type > JIX_MAX_TYPE) {
    const UCHAR type = v->type;
    JIX_VIZCoreWrite(fd, &type, 1, err);
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_DATATYPE, err);
    return 0;
  }
  if (v->type == JIX_TYP_STRUCT || v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF ||
      (v->flags & JIX_VAR_NOSCALAR_MASK)) {
    const int ok = JIX_VIZCoreWrite(fd, undefined, 2, err);
    if (ok) JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_DATATYPE, err);
    return ok;
  }
  if (v->type == JIX_TYP_UNDEF) return JIX_VIZCoreWrite(fd, undefined, 2, err);
  const UCHAR type = v->type;
  if (!JIX_VIZCoreWrite(fd, &type, 1, err)) return 0;
  if (v->type == JIX_TYP_STRING) {
    const JIX_STRING &s = v->value.str;
    const uint64_t n = (s.slen > 0 && s.s) ? static_cast<uint64_t>(s.slen) : 0;
    return JIX_VIZCoreWriteString(fd, s.s, n, err);
  }
  return JIX_VIZCoreWrite(fd, &v->value, static_cast<uint64_t>(kValueSize[v->type]), err);
}

int JIX_VIZReadVariableValue(JIX_VIZ_PIPE fd, JIX_VARIABLE *v, char **slot, JIX_VIZ_ERROR *err) {
  JIX_VARIABLE scratch;
  if (!v) v = &scratch;
  std::memset(v, 0, sizeof *v);
  UCHAR type = 0;
  if (!viz_read_u8(fd, &type, err)) return 0;
  // A value of no type of the wire has no length to read it by: what follows
  // cannot be read in step (the error is fatal).
  if (type > JIX_MAX_TYPE || (type != JIX_TYP_STRING && kValueSize[type] < 0)) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_DATATYPE, err);
    return 0;
  }
  if (type == JIX_TYP_UNDEF) {
    UCHAR pad = 0;
    return viz_read_u8(fd, &pad, err);
  }
  if (type == JIX_TYP_STRING) {
    uint64_t n = 0;
    if (!slot) {
      // No place for the text: it is read and dropped.
      if (!JIX_VIZCoreReadString(fd, nullptr, 0, err)) return 0;
      JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_RANGE, err);
      return 0;
    }
    if (!JIX_VIZReadStringAlloc(fd, &n, slot, err)) return 0;
    v->type = JIX_TYP_STRING;
    v->value.str.slen = static_cast<int32_t>(n);
    v->value.str.stype = 0;
    static char empty[1] = {'\0'};
    v->value.str.s = n ? *slot : empty;
    return 1;
  }
  if (!JIX_VIZCoreRead(fd, &v->value, static_cast<uint64_t>(kValueSize[type]), err)) return 0;
  v->type = type;
  return 1;
}

int JIX_VIZServerSendResponseCode(JIX_VIZ_PIPE fd, int code, JIX_VIZ_ERROR *err) {
  return viz_write_u8(fd, static_cast<unsigned>(code), err);
}

int JIX_VIZServerSendResponseErrstate(JIX_VIZ_PIPE fd, int code, int kind, int value, JIX_VIZ_ERROR *err) {
  UCHAR buf[6];
  buf[0] = static_cast<UCHAR>(code);
  if (!viz_errstate_has_syscode(buf[0])) return JIX_VIZCoreWrite(fd, buf, 1, err);
  buf[1] = static_cast<UCHAR>(kind);
  const uint32_t le = htole32(static_cast<uint32_t>(value));
  std::memcpy(buf + 2, &le, 4);
  return JIX_VIZCoreWrite(fd, buf, 6, err);
}

int JIX_VIZServerReadAnswerResponseCode(JIX_VIZ_PIPE fd, int expected, JIX_VIZ_ERROR *err) {
  UCHAR code = 0;
  if (!viz_read_u8(fd, &code, err)) return 0;
  if (code != expected) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_BAD_ANSWER, err);
    return 0;
  }
  return 1;
}
