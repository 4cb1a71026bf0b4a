// The pipe link's framing: raw bytes, typed values, and the records that
// travel between a development environment and a separate engine. Lengths
// and headers read from the pipe are checked before they size anything; a
// refusal is a read failure (the handle is closed and the reader ends).
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "jix_qax_pipe.h"

// Values are composed bottom up: the raw byte calls carry fixed-width numbers, these carry
// strings, and records, sets and snapshots are built from both. Each reader consumes the bytes its
// writer produced in the same order, so a layout change has to be made on both sides at once. A
// failed read or a refused value closes the handle exactly once, at the innermost level, and
// callers just pass -1 up. Records made by the readers are heap copies that the QAX_Free functions
// release, while the writers only borrow what they are given.
static_assert(sizeof(QAX_VARINFO) == 328, "a variable-information record is 328 bytes");

namespace {

// Upper bound for one read or write call; longer transfers loop in QAX_PipeWrite and QAX_PipeRead.
constexpr JIX_LONG64 kChunk = 0x40000000;

// A failure of a reader: the handle is closed, -1 returned.
JIX_LONG64 readFail(int h) {
  // Only the level that detects the failure calls this. A caller that sees -1 from a nested reader
  // returns -1 without closing again, since the descriptor number may already belong to something
  // else.
  if (h >= 0) ::close(h);
  return -1;
}

// Reads and drops n bytes, keeping the stream in step.
JIX_LONG64 drain(int h, JIX_LONG64 n) {
  char scratch[4096];
  JIX_LONG64 left = n;
  while (left > 0) {
    // The last part is cut to what is left. Draining 5000 bytes reads 4096 and then 904, so no
    // byte of the next value is taken.
    JIX_LONG64 part = left < static_cast<JIX_LONG64>(sizeof scratch) ? left
                                                                     : static_cast<JIX_LONG64>(sizeof scratch);
    if (QAX_PipeRead(h, scratch, part) < 0) return -1;
    left -= part;
  }
  return n;
}

// Adds the result of one writer or reader to a running total; -1 sticks.
inline bool add(JIX_LONG64 &total, JIX_LONG64 r) {
  // The total is left unchanged on failure, and callers return -1 rather than the partial sum.
  if (r < 0) return false;
  total += r;
  return true;
}

// Stores the low n bytes of v, least significant first, whatever the host's byte order: 0x0102
// with n = 4 gives 02 01 00 00. Higher bytes of v are dropped, so negative numbers may be passed
// after a cast to unsigned.
void putLE(unsigned char *p, JIX_ULONG64 v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The result is zero-extended, never sign-extended. A caller that wants a signed 32-bit number
// narrows it first: FF FF FF FF comes back as 4294967295 and becomes -1 through uint32_t and
// int32_t.
JIX_ULONG64 getLE(const unsigned char *p, int n) {
  JIX_ULONG64 v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<JIX_ULONG64>(p[i]) << (8 * i);
  return v;
}

// Width of a scalar of a type at byte 8 of the descriptor image (0: none).
int scalarWidth(int type) {
  // Reader and writer both size the scalar copy with this, so a width changed here changes the
  // wire format. Strings, structures and undefined values fall to 0 and are handled, or left out,
  // by their callers.
  switch (type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT: return 2;
    case JIX_TYP_LONG: return 4;
    case JIX_TYP_FLOAT: return 4;
    case JIX_TYP_DOUBLE: return 8;
    case JIX_TYP_COMPLEX: return 8;
    case JIX_TYP_DCOMPLEX: return 16;
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_ULONG: return 4;
    case JIX_TYP_LONG64: return 8;
    case JIX_TYP_ULONG64: return 8;
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return 4;
    default: return 0;
  }
}

// Element size of an array whose data travels (0: data never travels).
JIX_MEMINT elementSize(int type) {
  // Pointer and object references have a scalar width of 4 but are excluded here, so a single
  // reference travels as its number while an array of them goes as a descriptor without elements.
  switch (type) {
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_UNDEF: return 0;
    default: return scalarWidth(type);
  }
}

// Whether a variable is followed by its array header and data.
bool carriesArrayData(const JIX_VARIABLE *v) {
  // The reader cannot see value.arr and decides from flags and type alone. QAX_PipeWriteVariable
  // therefore has to adjust the flags it sends when only the last condition fails.
  return (v->flags & JIX_VAR_ARRAY) && (v->flags & JIX_VAR_DYNAMIC) && elementSize(v->type) > 0 && v->value.arr;
}

JIX_LONG64 readVarInfoList(int h, QAX_VARINFO **list, int depth);

}  // namespace

extern "C" {

// ---- Pipe ends and raw bytes ----------------------------------------------

int QAX_PipeCreate(int *readEnd, int *writeEnd) {
  // Returns 1 or 0, not the byte count or -1 of the other calls; on failure the two outputs are
  // not touched.
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  *readEnd = fds[0];
  *writeEnd = fds[1];
  return 1;
}

// Writes all n bytes or returns -1. A failure may come after part of the data has gone out, so the
// stream is then cut in the middle of a value and cannot be resumed. Unlike a reader, it leaves
// the handle open for the caller to close.
JIX_LONG64 QAX_PipeWrite(int h, const void *buf, JIX_LONG64 n) {
  // SIGPIPE is blocked on this thread for the write and a pending one that
  // the write raised is consumed, so a closed reader gives -1, not the end of
  // the host process.
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigpending(&pending);
  // A SIGPIPE that was pending before the write belongs to someone else. It is noted here so that
  // the cleanup below does not swallow it.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const auto *p = static_cast<const char *>(buf);
  JIX_LONG64 done = 0;
  while (done < n) {
    JIX_LONG64 part = n - done < kChunk ? n - done : kChunk;
    ssize_t w = ::write(h, p + done, static_cast<size_t>(part));
    if (w < 0) {
      // An interrupted call moved no bytes, so the same part is tried again from the same
      // position.
      if (errno == EINTR) continue;
      if (errno == EPIPE && !wasPending) {
        struct timespec zero = {0, 0};
        // The zero timeout makes this a poll: it takes the pending signal if there is one and
        // never blocks. It has to run before the old mask is restored, or the signal would be
        // delivered at that moment.
        sigtimedwait(&pipeSet, nullptr, &zero);
      }
      done = -1;
      break;
    }
    // A pipe may accept fewer bytes than offered; the loop continues from the first byte not yet
    // written.
    done += w;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return done;
}

// Returns n or fails; a short count is never reported. For n = 0 the loop is skipped and the
// handle is not touched. After -1 the handle is closed and must not be used again, and buf may
// hold part of the data.
JIX_LONG64 QAX_PipeRead(int h, void *buf, JIX_LONG64 n) {
  auto *p = static_cast<char *>(buf);
  JIX_LONG64 done = 0;
  while (done < n) {
    JIX_LONG64 part = n - done < kChunk ? n - done : kChunk;
    ssize_t r = ::read(h, p + done, static_cast<size_t>(part));
    if (r < 0) {
      if (errno == EINTR) continue;
      return readFail(h);
    }
    // End of file counts as a failure even between two messages, which is how a reader loop learns
    // that the link has ended.
    if (r == 0) return readFail(h);  // the other end closed the pipe: ended the same way
    done += r;
  }
  return done;
}

// ---- Fixed-width values -----------------------------------------------------

int QAX_PipeWriteByte(int h, uint8_t v) { return static_cast<int>(QAX_PipeWrite(h, &v, 1)); }

// On failure *v is not written, so callers have to test the result before they use the value.
int QAX_PipeReadByte(int h, uint8_t *v) { return static_cast<int>(QAX_PipeRead(h, v, 1)); }

int QAX_PipeWriteInt(int h, int32_t v) {
  unsigned char b[4];
  putLE(b, static_cast<uint32_t>(v), 4);
  return static_cast<int>(QAX_PipeWrite(h, b, 4));
}

// Decodes into a local buffer first, so *v changes only once all four bytes have arrived.
int QAX_PipeReadInt(int h, int32_t *v) {
  unsigned char b[4];
  if (QAX_PipeRead(h, b, 4) < 0) return -1;
  *v = static_cast<int32_t>(static_cast<uint32_t>(getLE(b, 4)));
  return 4;
}

int QAX_PipeWriteLong64(int h, JIX_LONG64 v) {
  unsigned char b[8];
  putLE(b, static_cast<JIX_ULONG64>(v), 8);
  return static_cast<int>(QAX_PipeWrite(h, b, 8));
}

int QAX_PipeReadLong64(int h, JIX_LONG64 *v) {
  unsigned char b[8];
  if (QAX_PipeRead(h, b, 8) < 0) return -1;
  *v = static_cast<JIX_LONG64>(getLE(b, 8));
  return 8;
}

// Sends the bit pattern as a 64-bit integer. memcpy keeps it exact, including NaN payloads and
// negative zero, without breaking aliasing rules.
int QAX_PipeWriteDouble(int h, double v) {
  JIX_ULONG64 bits;
  std::memcpy(&bits, &v, 8);
  return QAX_PipeWriteLong64(h, static_cast<JIX_LONG64>(bits));
}

int QAX_PipeReadDouble(int h, double *v) {
  JIX_LONG64 bits;
  if (QAX_PipeReadLong64(h, &bits) < 0) return -1;
  std::memcpy(v, &bits, 8);
  return 8;
}

int QAX_PipeWriteToken(int h, JIX_ULONG64 v) { return QAX_PipeWriteLong64(h, static_cast<JIX_LONG64>(v)); }

int QAX_PipeReadToken(int h, JIX_ULONG64 *v) {
  JIX_LONG64 t;
  if (QAX_PipeReadLong64(h, &t) < 0) return -1;
  *v = static_cast<JIX_ULONG64>(t);
  return 8;
}

// Both numbers go out through one write call instead of two. The bytes are the same as two
// QAX_PipeWriteInt calls in the order a, b.
int QAX_PipeWriteIntPair(int h, uint32_t a, uint32_t b) {
  unsigned char buf[8];
  putLE(buf, a, 4);
  putLE(buf + 4, b, 4);
  return static_cast<int>(QAX_PipeWrite(h, buf, 8));
}

int QAX_PipeReadIntPair(int h, uint32_t *a, uint32_t *b) {
  unsigned char buf[8];
  if (QAX_PipeRead(h, buf, 8) < 0) return -1;
  *a = static_cast<uint32_t>(getLE(buf, 4));
  *b = static_cast<uint32_t>(getLE(buf + 4, 4));
  return 8;
}

// ---- Strings -----------------------------------------------------------------

JIX_LONG64 QAX_PipeWriteString(int h, const char *s) {
  // Length -1 stands for a null string and 0 for an empty one, so the receiver can tell them
  // apart. "abc" is sent as the number 3 and three bytes, 7 in total; the terminating zero does
  // not travel.
  const JIX_LONG64 len = s ? static_cast<JIX_LONG64>(std::strlen(s)) : -1;
  // Refused before the length goes out, so an oversized text leaves the stream untouched and in
  // step.
  if (len > QAX_PIPE_MAX_STRING) return -1;
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteInt(h, static_cast<int32_t>(len)))) return -1;
  if (len > 0 && !add(total, QAX_PipeWrite(h, s, len))) return -1;
  return total;
}

// For fields where the receiver should get an empty text rather than null.
JIX_LONG64 QAX_PipeWriteText(int h, const char *s) { return QAX_PipeWriteString(h, s ? s : ""); }

}  // extern "C"

namespace {

// Reads a string's length and checks it: -1 (null) up to the string limit.
JIX_LONG64 readLength(int h, int32_t *len) {
  if (QAX_PipeReadInt(h, len) < 0) return -1;
  // Checked before a caller allocates len + 1 bytes, so the size can neither be negative nor
  // overflow.
  if (*len < -1 || *len > QAX_PIPE_MAX_STRING) return readFail(h);
  return 4;
}

// Reads len bytes of text, keeping at most keep of them in dst.
JIX_LONG64 readKept(int h, char *dst, int32_t len, JIX_LONG64 keep) {
  // A null string's len of -1 must be handled before this call. The surplus is drained rather than
  // left, because the next reader would otherwise take text for a length. The result is the full
  // length, not the kept part.
  JIX_LONG64 kept = len < keep ? len : keep;
  if (kept > 0 && QAX_PipeRead(h, dst, kept) < 0) return -1;
  if (len > kept && drain(h, len - kept) < 0) return -1;
  return len;
}

}  // namespace

extern "C" {

// On success *out is a malloc'd text that the caller frees, or null. Null with a positive result
// means a null string was sent or memory ran out; the stream is in step in both cases.
JIX_LONG64 QAX_PipeReadStringAlloc(int h, char **out) {
  *out = nullptr;
  int32_t len;
  if (readLength(h, &len) < 0) return -1;
  if (len < 0) return 4;
  auto *s = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
  // The text is dropped but its bytes are still consumed, so a shortage of memory costs this one
  // value and not the link.
  if (!s) return drain(h, len) < 0 ? -1 : 4 + len;  // delivered as absent
  if (len > 0 && QAX_PipeRead(h, s, len) < 0) {
    std::free(s);
    return -1;
  }
  s[len] = '\0';
  *out = s;
  return 4 + static_cast<JIX_LONG64>(len);
}

// Overwrites the holder without freeing it, so a holder that is reused has to go through
// QAX_FreeStringHolder first. When text points into buf, the holder must not be copied or moved,
// as the pointer would still refer to the old one.
JIX_LONG64 QAX_PipeReadStringHolder(int h, QAX_STRING_HOLDER *holder) {
  holder->text = nullptr;
  holder->allocated = nullptr;
  holder->buf[0] = '\0';
  int32_t len;
  if (readLength(h, &len) < 0) return -1;
  if (len < 0) return 4;
  // One byte of buf is kept for the terminator: 1023 bytes still fit, 1024 go to the heap.
  if (len < static_cast<int32_t>(sizeof holder->buf)) {
    if (len > 0 && QAX_PipeRead(h, holder->buf, len) < 0) return -1;
    holder->buf[len] = '\0';
    holder->text = holder->buf;
    return 4 + static_cast<JIX_LONG64>(len);
  }
  auto *s = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
  if (!s) return drain(h, len) < 0 ? -1 : 4 + len;
  if (QAX_PipeRead(h, s, len) < 0) {
    std::free(s);
    return -1;
  }
  s[len] = '\0';
  holder->allocated = s;
  holder->text = s;
  return 4 + static_cast<JIX_LONG64>(len);
}

// Also clears text, which may point into buf; free(nullptr) does nothing, so a short or null
// string, or a second call, needs no special case.
void QAX_FreeStringHolder(QAX_STRING_HOLDER *holder) {
  std::free(holder->allocated);
  holder->allocated = nullptr;
  holder->text = nullptr;
}

// Cuts the text to size - 1 bytes and terminates it. With size 8 and a 10-byte text, 7 bytes are
// kept, 3 dropped and 14 returned, so a result minus 4 that is not below size reveals the cut.
// Null and empty texts both give an empty buffer and the result 4.
JIX_LONG64 QAX_PipeReadStringInto(int h, char *buf, int size) {
  if (size > 0) buf[0] = '\0';
  int32_t len;
  if (readLength(h, &len) < 0) return -1;
  if (len < 0) return 4;
  // With no room at all, keep is 0: buf is never touched and the whole text is drained.
  JIX_LONG64 keep = size > 0 ? size - 1 : 0;
  if (readKept(h, buf, len, keep) < 0) return -1;
  if (size > 0) buf[len < keep ? len : keep] = '\0';
  return 4 + static_cast<JIX_LONG64>(len);
}

JIX_LONG64 QAX_PipeReadKey(int h, char *key) {
  // The whole field is cleared first, so the bytes after a short key are zero and the 127-byte
  // limit below always leaves a terminator.
  std::memset(key, 0, 128);
  int32_t len;
  if (readLength(h, &len) < 0) return -1;
  if (len < 0) return 4;
  if (readKept(h, key, len, 127) < 0) return -1;
  return 4 + static_cast<JIX_LONG64>(len);
}

// A positive count sends exactly that many entries. Otherwise the list itself marks its end, and
// the closing entry is sent too: {"a", "b", null} goes as 3 entries, of which the reader stores 2,
// while {"a", ""} goes as 2 and both are stored.
JIX_LONG64 QAX_PipeWriteStringList(int h, char **list, int count) {
  if (!list) return QAX_PipeWriteInt(h, 0);
  if (count <= 0) {
    // Up to and including the first null or empty entry.
    count = 0;
    while (true) {
      ++count;
      if (!list[count - 1] || !*list[count - 1]) break;
    }
  }
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteInt(h, count))) return -1;
  for (int i = 0; i < count; ++i)
    if (!add(total, QAX_PipeWriteString(h, list[i]))) return -1;
  return total;
}

// Gives a null-terminated vector that QAX_FreeStringList frees. *count is the number of texts
// stored, which can be lower than the number sent; an empty result is a null list.
JIX_LONG64 QAX_PipeReadStringList(int h, char ***out, int *count) {
  *out = nullptr;
  if (count) *count = 0;
  int32_t n;
  if (QAX_PipeReadInt(h, &n) < 0) return -1;
  // The count is bounded before it sizes the vector.
  if (n < 0 || n > QAX_PIPE_MAX_LIST) return readFail(h);
  if (n == 0) return 4;
  JIX_LONG64 total = 4;
  // Zeroed and one entry longer than needed, so the vector is null-terminated at each moment and
  // can be freed after a failure halfway. If this allocation fails, the loop still runs to consume
  // the entries and frees each one.
  auto **list = static_cast<char **>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
  int stored = 0;
  for (int i = 0; i < n; ++i) {
    char *s = nullptr;
    JIX_LONG64 r = QAX_PipeReadStringAlloc(h, &s);
    if (r < 0) {
      QAX_FreeStringList(list);
      return -1;
    }
    total += r;
    // A null entry would end the list early for its readers; keep the
    // entries that arrived as texts, in order.
    if (list && s)
      list[stored++] = s;
    else
      std::free(s);
  }
  // A list with nothing stored becomes null, so callers have one form of "no entries" to test.
  if (list && stored == 0) {
    std::free(list);
    list = nullptr;
  }
  *out = list;
  if (count) *count = list ? stored : 0;
  return total;
}

// Stops at the first null, so it fits only vectors without gaps, as the reader above builds them.
void QAX_FreeStringList(char **list) {
  if (!list) return;
  for (char **p = list; *p; ++p) std::free(*p);
  std::free(list);
}

// ---- Identifiers and source files ------------------------------------------

JIX_LONG64 QAX_PipeWriteIdent(int h, const JIX_IDENT *id) {
  // A presence byte comes first, then the name, then the number. For a null identifier the single
  // byte 0 is the whole value.
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteByte(h, id ? 1 : 0))) return -1;
  if (!id) return total;
  if (!add(total, QAX_PipeWriteString(h, id->name))) return -1;
  if (!add(total, QAX_PipeWriteInt(h, id->len))) return -1;
  return total;
}

JIX_LONG64 QAX_PipeReadIdent(int h, JIX_IDENT **out) {
  *out = nullptr;
  uint8_t present;
  if (QAX_PipeReadByte(h, &present) < 0) return -1;
  if (present == 0) return 1;
  // Only 0 and 1 are written, so another value shows that the stream is out of step and nothing
  // after it can be relied on.
  if (present != 1) return readFail(h);
  char *name = nullptr;
  JIX_LONG64 r = QAX_PipeReadStringAlloc(h, &name);
  if (r < 0) return -1;
  int32_t number;
  if (QAX_PipeReadInt(h, &number) < 0) {
    std::free(name);
    return -1;
  }
  auto *id = static_cast<JIX_IDENT *>(std::calloc(1, sizeof(JIX_IDENT)));
  // An identifier without a name is delivered as absent. Its bytes have been read by now, so the
  // result below counts them in either case.
  if (id && name) {
    id->name = name;
    id->len = number;
    *out = id;
  } else {
    std::free(id);
    std::free(name);
  }
  return 1 + r + 4;
}

void QAX_FreeIdent(JIX_IDENT *id) {
  if (!id) return;
  std::free(id->name);
  std::free(id);
}

JIX_LONG64 QAX_PipeWriteFileRecord(int h, const QAX_SOURCE_FILE *f) {
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteByte(h, f ? 1 : 0))) return -1;
  if (!f) return total;
  // The image is 16 bytes, of which the first 8 carry the word; the rest stays zero.
  unsigned char image[16] = {};
  putLE(image, f->word, 8);
  if (!add(total, QAX_PipeWrite(h, image, 16))) return -1;
  if (!add(total, QAX_PipeWriteString(h, f->name))) return -1;
  return total;
}

JIX_LONG64 QAX_PipeReadFileRecord(int h, QAX_SOURCE_FILE **out) {
  *out = nullptr;
  uint8_t present;
  if (QAX_PipeReadByte(h, &present) < 0) return -1;
  if (present == 0) return 1;
  if (present != 1) return readFail(h);
  unsigned char image[16];
  if (QAX_PipeRead(h, image, 16) < 0) return -1;
  char *name = nullptr;
  JIX_LONG64 r = QAX_PipeReadStringAlloc(h, &name);
  if (r < 0) return -1;
  auto *f = static_cast<QAX_SOURCE_FILE *>(std::calloc(1, sizeof(QAX_SOURCE_FILE)));
  if (!f) {
    std::free(name);
    // 17 is the presence byte plus the 16-byte image. The record is delivered as absent with the
    // stream in step.
    return 17 + r;
  }
  f->word = getLE(image, 8);
  f->name = name;
  *out = f;
  return 17 + r;
}

void QAX_FreeFileRecord(QAX_SOURCE_FILE *f) {
  if (!f) return;
  std::free(f->name);
  std::free(f);
}

// ---- Variables -------------------------------------------------------------------

JIX_LONG64 QAX_PipeWriteVariable(int h, const JIX_VARIABLE *v) {
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteInt(h, v ? 1 : 0))) return -1;
  if (!v) return total;
  unsigned char image[24] = {};
  const bool isArray = (v->flags & JIX_VAR_ARRAY) != 0;
  const bool withData = carriesArrayData(v);
  image[0] = v->type;
  // A dynamic array of numbers without a header goes as a descriptor only.
  const bool headerless = isArray && !withData && elementSize(v->type) > 0;
  // The reader expects a header whenever an array is dynamic and its element size is not 0.
  // Clearing the bit announces that none follows; otherwise the reader would take the next message
  // for the header.
  image[1] = static_cast<unsigned char>(headerless ? v->flags & ~JIX_VAR_DYNAMIC : v->flags);
  image[2] = v->flags2;
  const char *text = nullptr;
  int32_t slen = 0;
  if (!isArray) {
    if (v->type == JIX_TYP_STRING) {
      text = v->value.str.s;
      // A missing text or a length that is not positive is sent as length 0, so the descriptor
      // never promises bytes that do not follow.
      slen = text && v->value.str.slen > 0 ? v->value.str.slen : 0;
      putLE(image + 8, static_cast<uint32_t>(slen), 4);
      putLE(image + 12, static_cast<uint16_t>(v->value.str.stype), 2);
    } else if (v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF) {
      // Only the number of the reference travels, not what it refers to.
      putLE(image + 8, v->value.hvid, 4);
    } else if (int w = scalarWidth(v->type); w > 0) {
      std::memcpy(image + 8, &v->value, static_cast<size_t>(w));
    }
  }
  if (!add(total, QAX_PipeWrite(h, image, 24))) return -1;
  if (slen > 0) return add(total, QAX_PipeWrite(h, text, slen)) ? total : -1;
  if (!withData) return total;
  const JIX_ARRAY *a = v->value.arr;
  unsigned char header[JIX_ARRAY_HEADER_LENGTH] = {};
  // Bytes 24 to 31 are skipped and stay zero; the reader ignores them and sets the data pointer to
  // its own block.
  putLE(header + 0, static_cast<JIX_ULONG64>(a->elt_len), 8);
  putLE(header + 8, static_cast<JIX_ULONG64>(a->arr_len), 8);
  putLE(header + 16, static_cast<JIX_ULONG64>(a->n_elts), 8);
  header[32] = a->n_dim;
  header[33] = a->flags;
  putLE(header + 34, static_cast<uint16_t>(a->file_unit), 2);
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) putLE(header + 40 + 8 * i, static_cast<JIX_ULONG64>(a->dim[i]), 8);
  putLE(header + 112, static_cast<JIX_ULONG64>(a->offset), 8);
  putLE(header + 120, a->guard, 8);
  if (!add(total, QAX_PipeWrite(h, header, sizeof header))) return -1;
  if (a->arr_len > 0 && !add(total, QAX_PipeWrite(h, a->data, a->arr_len))) return -1;
  return total;
}

// *out stays null for an absent variable, for a failure, and when memory runs out for text or
// array data; only the result tells a failure from the rest. A variable delivered here owns its
// text, or its array header and data, as separate heap blocks.
JIX_LONG64 QAX_PipeReadVariable(int h, JIX_VARIABLE **out) {
  *out = nullptr;
  int32_t present;
  if (QAX_PipeReadInt(h, &present) < 0) return -1;
  if (present == 0) return 4;
  if (present != 1) return readFail(h);
  unsigned char image[24];
  if (QAX_PipeRead(h, image, 24) < 0) return -1;
  // Types above the highest known one are refused, since the type decides how many bytes follow.
  if (image[0] > JIX_TYP_ULONG64) return readFail(h);
  JIX_LONG64 total = 28;
  auto *v = static_cast<JIX_VARIABLE *>(std::calloc(1, sizeof(JIX_VARIABLE)));
  // The rest of the payload has not been decoded at this point, so it cannot be skipped and the
  // link is ended instead.
  if (!v) return readFail(h);
  v->type = image[0];
  v->flags = image[1];
  v->flags2 = image[2];
  const bool isArray = (v->flags & JIX_VAR_ARRAY) != 0;
  if (!isArray) {
    if (v->type == JIX_TYP_STRING) {
      const auto slen = static_cast<int32_t>(static_cast<uint32_t>(getLE(image + 8, 4)));
      v->value.str.stype = static_cast<int16_t>(getLE(image + 12, 2));
      // A string variable's length is 0 for the empty string, never negative.
      if (slen < 0 || slen > QAX_PIPE_MAX_STRING) {
        std::free(v);
        return readFail(h);
      }
      if (slen > 0) {
        char *s = static_cast<char *>(std::malloc(static_cast<size_t>(slen) + 1));
        if (!s) {
          std::free(v);
          // Here the remaining length is known, so the text is skipped and the variable counts as
          // absent.
          return drain(h, slen) < 0 ? -1 : total + slen;
        }
        if (QAX_PipeRead(h, s, slen) < 0) {
          std::free(s);
          std::free(v);
          return -1;
        }
        s[slen] = '\0';
        v->value.str.s = s;
        v->value.str.slen = slen;
        total += slen;
      }
    } else if (v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF) {
      v->value.hvid = static_cast<JIX_HVID>(getLE(image + 8, 4));
    } else if (int w = scalarWidth(v->type); w > 0) {
      std::memcpy(&v->value, image + 8, static_cast<size_t>(w));
    }
    *out = v;
    return total;
  }
  const JIX_MEMINT esize = elementSize(v->type);
  // This test has to mirror carriesArrayData together with the flag change in
  // QAX_PipeWriteVariable, because it decides whether a header is read at all.
  if (!(v->flags & JIX_VAR_DYNAMIC) || esize == 0) {
    *out = v;  // a descriptor only; its references stay cleared
    return total;
  }
  unsigned char header[JIX_ARRAY_HEADER_LENGTH];
  if (QAX_PipeRead(h, header, sizeof header) < 0) {
    std::free(v);
    return -1;
  }
  total += JIX_ARRAY_HEADER_LENGTH;
  const auto eltLen = static_cast<JIX_MEMINT>(getLE(header + 0, 8));
  const auto arrLen = static_cast<JIX_MEMINT>(getLE(header + 8, 8));
  const auto nElts = static_cast<JIX_MEMINT>(getLE(header + 16, 8));
  const int nDim = header[32];
  // The element size has to match what the type implies, not just be plausible, because later code
  // indexes the data by type.
  bool ok = nDim >= 1 && nDim <= JIX_MAX_ARRAY_DIM && eltLen == esize && nElts > 0;
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  JIX_MEMINT product = 1;
  // Each dimension is checked by division before it is multiplied in, so the product cannot
  // overflow. For 3 x 4 the product goes 1, 3, 12. Dimensions past nDim are set to 1, whatever was
  // sent.
  for (int i = 0; ok && i < JIX_MAX_ARRAY_DIM; ++i) {
    dims[i] = static_cast<JIX_MEMINT>(getLE(header + 40 + 8 * i, 8));
    if (i >= nDim) {
      dims[i] = 1;
      continue;
    }
    if (dims[i] <= 0 || product > QAX_PIPE_MAX_ARRAY / dims[i])
      ok = false;
    else
      product *= dims[i];
  }
  // The header states the size three ways and they have to agree: a 3 x 4 array of JIX_TYP_LONG
  // needs n_elts 12 and arr_len 48. The division keeps nElts * esize within the array limit.
  ok = ok && product == nElts && nElts <= QAX_PIPE_MAX_ARRAY / esize && arrLen == nElts * esize;
  if (!ok) {
    std::free(v);
    return readFail(h);
  }
  auto *a = static_cast<JIX_ARRAY *>(std::calloc(1, JIX_ARRAY_HEADER_LENGTH));
  auto *data = static_cast<UCHAR *>(std::malloc(static_cast<size_t>(arrLen)));
  if (!a || !data) {
    std::free(a);
    std::free(data);
    std::free(v);
    // The length has passed the checks above, so the data can be skipped and the variable
    // delivered as absent.
    return drain(h, arrLen) < 0 ? -1 : total + arrLen;
  }
  if (QAX_PipeRead(h, data, arrLen) < 0) {
    std::free(a);
    std::free(data);
    std::free(v);
    return -1;
  }
  a->elt_len = eltLen;
  a->arr_len = arrLen;
  a->n_elts = nElts;
  a->data = data;
  a->n_dim = static_cast<UCHAR>(nDim);
  // These flags describe how the sender's data was held. The copy is plain heap memory here, so
  // they must not carry over.
  a->flags = header[33] & ~(JIX_ARR_FILE | JIX_ARR_IMPORTED | JIX_ARR_SHM | JIX_ARR_CB_USERDATA);
  a->file_unit = static_cast<int16_t>(getLE(header + 34, 2));
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) a->dim[i] = dims[i];
  a->offset = static_cast<JIX_FILEINT>(getLE(header + 112, 8));
  // Set from the local constant; the value that was sent is not used.
  a->guard = JIX_ARRAY_GUARD;
  v->value.arr = a;
  *out = v;
  return total + arrLen;
}

// ---- Breakpoints -------------------------------------------------------------------

JIX_LONG64 QAX_PipeWriteBreakpoint(int h, const QAX_BREAKPOINT *bp) {
  // A null breakpoint is sent as a zeroed one with three null texts, so the reader needs no
  // presence byte.
  QAX_BREAKPOINT empty{};
  if (!bp) bp = &empty;
  // Unlisted bytes stay zero. The offsets here are the wire layout and have to match
  // QAX_PipeReadBreakpoint.
  unsigned char image[40] = {};
  putLE(image + 8, static_cast<uint32_t>(bp->line), 4);
  image[32] = bp->once;
  image[33] = bp->enabled;
  image[34] = bp->on_recompile;
  image[35] = bp->resolved;
  putLE(image + 36, static_cast<uint32_t>(bp->after), 4);
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWrite(h, image, 40))) return -1;
  if (!add(total, QAX_PipeWriteString(h, bp->file))) return -1;
  if (!add(total, QAX_PipeWriteString(h, bp->routine))) return -1;
  if (!add(total, QAX_PipeWriteString(h, bp->condition))) return -1;
  return total;
}

// Clears *bp without freeing it, so texts from an earlier read must be released first. On success
// the caller owns the three texts and frees them with QAX_FreeBreakpointTexts.
JIX_LONG64 QAX_PipeReadBreakpoint(int h, QAX_BREAKPOINT *bp) {
  std::memset(bp, 0, sizeof *bp);
  unsigned char image[40];
  if (QAX_PipeRead(h, image, 40) < 0) return -1;
  bp->line = static_cast<int32_t>(static_cast<uint32_t>(getLE(image + 8, 4)));
  bp->once = image[32];
  bp->enabled = image[33];
  bp->on_recompile = image[34];
  bp->resolved = image[35];
  bp->after = static_cast<int32_t>(static_cast<uint32_t>(getLE(image + 36, 4)));
  JIX_LONG64 total = 40;
  char **slots[3] = {&bp->file, &bp->routine, &bp->condition};
  for (char **slot : slots) {
    JIX_LONG64 r = QAX_PipeReadStringAlloc(h, slot);
    if (r < 0) {
      // Texts not yet read are still null from the memset, so freeing all three is correct at
      // whichever one the read failed.
      QAX_FreeBreakpointTexts(bp);
      return -1;
    }
    total += r;
  }
  return total;
}

void QAX_FreeBreakpointTexts(QAX_BREAKPOINT *bp) {
  std::free(bp->file);
  std::free(bp->routine);
  std::free(bp->condition);
  bp->file = bp->routine = bp->condition = nullptr;
}

// ---- Variable-information records ------------------------------------------------

}  // extern "C"

namespace {

// Sends one record without its links. The index is not sent either, and the receiver's copy has it
// null.
JIX_LONG64 writeVarInfoFields(int h, const QAX_VARINFO *r) {
  JIX_LONG64 total = 0;
  unsigned char head[16];
  putLE(head, static_cast<uint32_t>(r->scope), 4);
  head[4] = r->change;
  head[5] = r->type;
  head[6] = r->n_dim;
  head[7] = r->vflags;
  putLE(head + 8, r->n_children, 4);
  // The kind is reduced to 0 or 1 because it tells the reader which member of the union follows,
  // and other values are refused there.
  putLE(head + 12, static_cast<uint32_t>(r->heap_kind == 1 ? 1 : 0), 4);
  if (!add(total, QAX_PipeWrite(h, head, 16))) return -1;
  if (r->heap_kind == 1) {
    if (!add(total, QAX_PipeWriteInt(h, static_cast<int32_t>(r->u.hvid)))) return -1;
  } else if (!add(total, QAX_PipeWriteIdent(h, r->u.name))) {
    return -1;
  }
  if (!add(total, QAX_PipeWriteIdent(h, r->cls))) return -1;
  if (!add(total, QAX_PipeWrite(h, r->value, sizeof r->value))) return -1;
  if (!add(total, QAX_PipeWriteString(h, r->display))) return -1;
  return total;
}

// Walks siblings in a loop and children by recursion. A 1 precedes each record and a 0 ends each
// list, so A with child B, followed by sibling C, goes as 1 A 1 B 0 0 1 C 0 0.
JIX_LONG64 writeVarInfoList(int h, const QAX_VARINFO *r) {
  JIX_LONG64 total = 0;
  for (; r; r = r->next) {
    if (!add(total, QAX_PipeWriteByte(h, 1))) return -1;
    if (!add(total, writeVarInfoFields(h, r))) return -1;
    if (!add(total, writeVarInfoList(h, r->child))) return -1;
  }
  return add(total, QAX_PipeWriteByte(h, 0)) ? total : -1;
}

JIX_LONG64 readVarInfoFields(int h, QAX_VARINFO *r) {
  unsigned char head[16];
  if (QAX_PipeRead(h, head, 16) < 0) return -1;
  JIX_LONG64 total = 16;
  r->scope = static_cast<int32_t>(static_cast<uint32_t>(getLE(head, 4)));
  r->change = head[4];
  r->type = head[5];
  r->n_dim = head[6];
  r->vflags = head[7];
  r->n_children = static_cast<uint32_t>(getLE(head + 8, 4));
  const auto kind = static_cast<int32_t>(static_cast<uint32_t>(getLE(head + 12, 4)));
  if (kind != 0 && kind != 1) return readFail(h);
  // Stored before the union is filled, because QAX_FreeVarInfo uses it to decide whether the union
  // holds a name to free. A failure during the next read then still frees correctly.
  r->heap_kind = kind;
  if (kind == 1) {
    int32_t id;
    if (QAX_PipeReadInt(h, &id) < 0) return -1;
    r->u.hvid = static_cast<JIX_HVID>(id);
    total += 4;
  } else if (!add(total, QAX_PipeReadIdent(h, &r->u.name))) {
    return -1;
  }
  if (!add(total, QAX_PipeReadIdent(h, &r->cls))) return -1;
  if (!add(total, QAX_PipeRead(h, r->value, sizeof r->value))) return -1;
  // All 256 bytes come from the pipe, so the terminator is enforced rather than assumed.
  r->value[sizeof r->value - 1] = '\0';
  if (!add(total, QAX_PipeReadStringAlloc(h, &r->display))) return -1;
  return total;
}

// On failure the records read so far stay linked in *list, and the caller frees them.
// QAX_PipeReadVarInfo starts with depth 1, so records at depths 1 to 64 are accepted, and a list
// at depth 65 may only be empty.
JIX_LONG64 readVarInfoList(int h, QAX_VARINFO **list, int depth) {
  *list = nullptr;
  JIX_LONG64 total = 0;
  QAX_VARINFO **link = list;
  while (true) {
    uint8_t present;
    if (QAX_PipeReadByte(h, &present) < 0) return -1;
    total += 1;
    if (present == 0) return total;
    // A record deeper than the nesting limit ends the read.
    if (present != 1 || depth > QAX_PIPE_MAX_NESTING) return readFail(h);
    auto *r = static_cast<QAX_VARINFO *>(std::calloc(1, sizeof(QAX_VARINFO)));
    if (!r) return readFail(h);
    // The sender's identity pointer does not travel; a received record is its own identity.
    r->identity = r;
    *link = r;  // linked first, so a failure below frees it with the list
    link = &r->next;
    if (!add(total, readVarInfoFields(h, r))) return -1;
    if (!add(total, readVarInfoList(h, &r->child, depth + 1))) return -1;
  }
}

}  // namespace

extern "C" {

JIX_LONG64 QAX_PipeWriteVarInfo(int h, const QAX_VARINFO *list) { return writeVarInfoList(h, list); }

// Replaces the list: *list must be null or a tree from this reader, and it is freed before the new
// one arrives. After a failure *list is null, not the old tree.
JIX_LONG64 QAX_PipeReadVarInfo(int h, QAX_VARINFO **list) {
  QAX_FreeVarInfo(*list);
  *list = nullptr;
  QAX_VARINFO *tree = nullptr;
  JIX_LONG64 r = readVarInfoList(h, &tree, 1);
  if (r < 0) {
    QAX_FreeVarInfo(tree);
    return -1;
  }
  *list = tree;
  return r;
}

// Children are freed by recursion and siblings by the loop, so only the nesting depth uses stack
// and not the length of a list.
void QAX_FreeVarInfo(QAX_VARINFO *list) {
  while (list) {
    QAX_VARINFO *next = list->next;
    QAX_FreeVarInfo(list->child);
    // For heap kind 1 the union holds a number, which must not be freed as an identifier.
    if (list->heap_kind != 1) QAX_FreeIdent(list->u.name);
    QAX_FreeIdent(list->cls);
    std::free(list->display);
    std::free(list->index);
    std::free(list);
    list = next;
  }
}

// The mask goes first, because it tells the reader which parts follow. Level and variable count
// are sent whatever the mask says; QAX_VS_HEADER is not tested.
JIX_LONG64 QAX_PipeWriteVarInfoSet(int h, const QAX_VARINFO_SET *set) {
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteByte(h, set->mask))) return -1;
  if (!add(total, QAX_PipeWriteInt(h, set->level))) return -1;
  if (!add(total, QAX_PipeWriteInt(h, set->n_vars))) return -1;
  if ((set->mask & QAX_VS_ROUTINE) && !add(total, QAX_PipeWriteIdent(h, set->routine))) return -1;
  if ((set->mask & QAX_VS_RECORDS) && !add(total, QAX_PipeWriteVarInfo(h, set->records))) return -1;
  if ((set->mask & QAX_VS_FILE) && !add(total, QAX_PipeWriteFileRecord(h, set->file))) return -1;
  if ((set->mask & QAX_VS_LINE) && !add(total, QAX_PipeWriteInt(h, set->line))) return -1;
  return total;
}

// Applies a change to an existing set: parts absent from the mask keep their earlier values. With
// only QAX_VS_LINE set, the routine, records and file remain and just the line is replaced. The
// set must therefore be zeroed before its first read.
JIX_LONG64 QAX_PipeReadVarInfoSet(int h, QAX_VARINFO_SET *set) {
  JIX_LONG64 total = 0;
  uint8_t mask;
  if (QAX_PipeReadByte(h, &mask) < 0) return -1;
  int32_t level, count;
  if (QAX_PipeReadInt(h, &level) < 0 || QAX_PipeReadInt(h, &count) < 0) return -1;
  // One mask byte plus two 4-byte numbers.
  total = 9;
  set->mask = mask;
  set->level = level;
  set->n_vars = count;
  if (mask & QAX_VS_ROUTINE) {
    QAX_FreeIdent(set->routine);
    set->routine = nullptr;
    if (!add(total, QAX_PipeReadIdent(h, &set->routine))) return -1;
  }
  if ((mask & QAX_VS_RECORDS) && !add(total, QAX_PipeReadVarInfo(h, &set->records))) return -1;
  if (mask & QAX_VS_FILE) {
    QAX_FreeFileRecord(set->file);
    set->file = nullptr;
    if (!add(total, QAX_PipeReadFileRecord(h, &set->file))) return -1;
  }
  if (mask & QAX_VS_LINE) {
    if (QAX_PipeReadInt(h, &set->line) < 0) return -1;
    total += 4;
  }
  return total;
}

// A set as the engine keeps it holds references to the interpreter's own
// records; only a receiver's copy (allocated by the readers) is freed here.
void QAX_FreeVarInfoSet(QAX_VARINFO_SET *set) {
  QAX_FreeVarInfo(set->records);
  QAX_FreeIdent(set->routine);
  QAX_FreeFileRecord(set->file);
  // Leaves the set zeroed, so it can be freed again or serve as the empty start for the next read.
  // The set itself is not freed, since it sits inside a snapshot or its frame array.
  std::memset(set, 0, sizeof *set);
}

// The order is system variables, frames, refresh number, with a presence byte before each of the
// first two parts. The heap set is not sent.
JIX_LONG64 QAX_PipeWriteDebugSnapshot(int h, const QAX_DEBUG_SNAPSHOT *snap) {
  JIX_LONG64 total = 0;
  if (!add(total, QAX_PipeWriteByte(h, snap->sysvars_present ? 1 : 0))) return -1;
  if (snap->sysvars_present && !add(total, QAX_PipeWriteVarInfoSet(h, &snap->sysvars))) return -1;
  // A frame count without a frame array is sent as "no frames part", because the loop below would
  // otherwise go through a null pointer.
  const bool frames = snap->frames_present && (snap->n_frames == 0 || snap->frames);
  if (!add(total, QAX_PipeWriteByte(h, frames ? 1 : 0))) return -1;
  if (frames) {
    if (!add(total, QAX_PipeWriteInt(h, snap->n_frames))) return -1;
    if (!add(total, QAX_PipeWriteInt(h, snap->capacity))) return -1;
    for (int i = 0; i < snap->n_frames; ++i)
      if (!add(total, QAX_PipeWriteVarInfoSet(h, &snap->frames[i]))) return -1;
  }
  return add(total, QAX_PipeWriteInt(h, snap->full_refresh)) ? total : -1;
}

// Updates the receiver's copy in place, so *snap must be zeroed before its first use. A part
// marked absent keeps its earlier contents. After a failure the copy may be partly updated, but
// QAX_FreeDebugSnapshot can still release it.
JIX_LONG64 QAX_PipeReadDebugSnapshot(int h, QAX_DEBUG_SNAPSHOT *snap) {
  JIX_LONG64 total = 0;
  uint8_t present;
  if (QAX_PipeReadByte(h, &present) < 0) return -1;
  total += 1;
  snap->sysvars_present = present;
  if (present && !add(total, QAX_PipeReadVarInfoSet(h, &snap->sysvars))) return -1;
  if (QAX_PipeReadByte(h, &present) < 0) return -1;
  total += 1;
  snap->frames_present = present;
  if (present) {
    int32_t count, capacity;
    if (QAX_PipeReadInt(h, &count) < 0 || QAX_PipeReadInt(h, &capacity) < 0) return -1;
    total += 8;
    if (count < 0 || count > QAX_PIPE_MAX_FRAMES) return readFail(h);
    // Frames past the new count are freed before the array shrinks, while their pointers can still
    // be reached. Going from 5 frames to 2 frees sets 2, 3 and 4.
    for (int i = count; i < snap->n_frames; ++i) QAX_FreeVarInfoSet(&snap->frames[i]);
    if (count == 0) {
      // Handled apart from the resize, because realloc to size 0 has no dependable result.
      std::free(snap->frames);
      snap->frames = nullptr;
    } else if (count != snap->n_frames || !snap->frames) {
      auto *frames = static_cast<QAX_VARINFO_SET *>(
          std::realloc(snap->frames, static_cast<size_t>(count) * sizeof(QAX_VARINFO_SET)));
      if (!frames) {
        // A failed realloc leaves the old block valid, so its remaining sets and the block itself
        // are freed here, and the count is reset to match.
        for (int i = 0; i < snap->n_frames && i < count; ++i) QAX_FreeVarInfoSet(&snap->frames[i]);
        std::free(snap->frames);
        snap->frames = nullptr;
        snap->n_frames = 0;
        return readFail(h);
      }
      const int keep = snap->frames ? (snap->n_frames < count ? snap->n_frames : count) : 0;
      // Surviving frames keep their contents, since the sets that follow may carry only changes.
      // New ones are zeroed because the set reader frees what it replaces: from 3 to 5 frames,
      // sets 0 to 2 are kept and 3 and 4 cleared.
      for (int i = keep; i < count; ++i) std::memset(&frames[i], 0, sizeof frames[i]);
      snap->frames = frames;
    }
    // Set before the sets are read, so a failure in the loop still leaves a count that covers the
    // whole array for freeing.
    snap->n_frames = count;
    // The engine's own capacity; the copy holds exactly n_frames sets.
    snap->capacity = capacity;
    for (int i = 0; i < count; ++i)
      if (!add(total, QAX_PipeReadVarInfoSet(h, &snap->frames[i]))) return -1;
  }
  int32_t full;
  if (QAX_PipeReadInt(h, &full) < 0) return -1;
  snap->full_refresh = full;
  return total + 4;
}

// The structure itself belongs to the caller and is only zeroed, which makes it ready for another
// QAX_PipeReadDebugSnapshot. It must not be used on an engine's own snapshot, whose sets refer to
// records that were not allocated by the readers.
void QAX_FreeDebugSnapshot(QAX_DEBUG_SNAPSHOT *snap) {
  QAX_FreeVarInfoSet(&snap->sysvars);
  QAX_FreeVarInfoSet(&snap->heap);
  for (int i = 0; i < snap->n_frames; ++i) QAX_FreeVarInfoSet(&snap->frames[i]);
  std::free(snap->frames);
  std::memset(snap, 0, sizeof *snap);
}

}  // extern "C"
