// Unformatted transfers (see files/formats/unformatted.hpp).
#include "files/formats/unformatted.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "files/streams/lun.hpp"
#include "files/formats/xdr.hpp"
#include "host/shm.hpp"
#include "host/tpool.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"
#include "viz/simd/byteswap_simd.hpp"

namespace jix {
namespace {

bool is_named(JIX_VPTR v) { return !(v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)); }

bool is_float_type(int t) {
  return t == JIX_TYP_FLOAT || t == JIX_TYP_DOUBLE || t == JIX_TYP_COMPLEX || t == JIX_TYP_DCOMPLEX;
}

int unit_flags(const IOState &st) { return st.unit_rec ? st.unit_rec->flags : 0; }

void set_count(IOState &st, JIX_MEMINT n) {
  if (st.unit_rec) st.unit_rec->transfer_count = n;
}
void add_count(IOState &st, JIX_MEMINT n) {
  if (st.unit_rec) st.unit_rec->transfer_count += n;
}

// The Fortran record being read or written.
struct F77Record {
  bool active = false;
  int width = 4;
  JIX_FILEINT start = 0;  // position of the leading marker
  JIX_FILEINT data = 0;   // position of the first data byte
  JIX_MEMINT left = 0;    // bytes of the record not yet read
  JIX_MEMINT length = 0;
};
F77Record g_f77;

// A transfer that failed on a variable over a shared memory segment whose
// object another process cut short names the segment.
void name_cut_segment(const IOState &st) {
  if ((st.value->flags & JIX_VAR_ARRAY) && (st.value->value.arr->flags & JIX_ARR_SHM))
    shm_raise_if_cut_under(st.data);
}

[[noreturn]] void raise_errstate(JIX_ERRSTATE *es) {
  JIX_MessageThrowErrstate(MSG_IO_LONGJMP, es);
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "stream error without a message");
  std::abort();
}

[[noreturn]] void unit_message(const IOState &st, int code, int sys_kind, int sys_code) {
  JIX_MessageSyscodeFileName(code, st.unit, st.unit_rec ? st.unit_rec->name : "", sys_kind, sys_code,
                             MSG_IO_LONGJMP);
  std::abort();
}

bool eof_error(JIX_ERRSTATE *es) { return es->global_code == JIX_M_FILE_EOF; }

// An undefined input variable becomes a FLOAT scalar.
void undefined_to_float(IOState &st) {
  JIX_VPTR v = st.value;
  if (v->type != JIX_TYP_UNDEF) return;
  v->type = JIX_TYP_FLOAT;
  v->flags &= static_cast<UCHAR>(~JIX_VAR_NULL);
  v->value.f = 0;
  st.data = reinterpret_cast<UCHAR *>(&v->value);
  st.elts = 1;
  st.elt_size = 4;
  st.byte_len = 4;
}

// Takes need bytes from the Fortran record being read; false when fewer
// are left (the bytes left are then used up).
bool f77_take(JIX_MEMINT need) {
  if (!g_f77.active) return true;
  if (need <= g_f77.left) {
    g_f77.left -= need;
    return true;
  }
  return false;
}

[[noreturn]] void f77_overrun(IOState &st, JIX_MEMINT filled) {
  if (!(unit_flags(st) & JIX_FILE_F_RAWIO)) JIX_IOClearRest(filled);
  unit_message(st, JIX_M_FILE_F77RTOOBIG, JIX_MSG_SYSCODE_NONE, 0);
}

// ---- VAX floating formats ---------------------------------------------------------

uint32_t rotate16(uint32_t x) { return (x << 16) | (x >> 16); }

uint32_t float_to_vax(float value) {
  if (value == 0 || std::isnan(value)) return 0;
  int e;
  double m = std::frexp(static_cast<double>(std::fabs(value)), &e);  // m in [0.5, 1)
  uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
  int ev = e + 128;
  if (ev <= 0) return 0;
  if (ev > 255 || std::isinf(value)) return rotate16(sign | 0x7FFFFFFFu);
  auto frac = static_cast<uint32_t>(std::ldexp(m, 24)) & 0x7FFFFFu;
  return rotate16(sign | static_cast<uint32_t>(ev) << 23 | frac);
}

float vax_to_float(uint32_t stored) {
  uint32_t u = rotate16(stored);
  int ev = static_cast<int>((u >> 23) & 0xFF);
  if (ev == 0) return 0;
  double m = 0.5 + static_cast<double>(u & 0x7FFFFFu) / 16777216.0;
  double v = std::ldexp(m, ev - 128);
  return static_cast<float>((u & 0x80000000u) ? -v : v);
}

// The four 16-bit words of a VAX D value, most significant first, each in
// little-endian order: a 64-bit integer read from memory has its words
// reversed.
uint64_t reverse_words(uint64_t x) {
  return (x << 48) | ((x << 16) & 0x0000FFFF00000000ull) | ((x >> 16) & 0x00000000FFFF0000ull) | (x >> 48);
}

uint64_t double_to_vax(double value) {
  if (value == 0 || std::isnan(value)) return 0;
  int e;
  double m = std::frexp(std::fabs(value), &e);
  uint64_t sign = std::signbit(value) ? 0x8000000000000000ull : 0;
  int ev = e + 128;
  if (ev <= 0) return 0;
  if (ev > 255 || std::isinf(value)) return reverse_words(sign | 0x7FFFFFFFFFFFFFFFull);
  auto frac = static_cast<uint64_t>(std::ldexp(m, 56)) & 0x7FFFFFFFFFFFFFull;
  return reverse_words(sign | static_cast<uint64_t>(ev) << 55 | frac);
}

double vax_to_double(uint64_t stored) {
  uint64_t u = reverse_words(stored);
  int ev = static_cast<int>((u >> 55) & 0xFF);
  if (ev == 0) return 0;
  double m = 0.5 + std::ldexp(static_cast<double>(u & 0x7FFFFFFFFFFFFFull), -56);
  double v = std::ldexp(m, ev - 128);
  return (u & 0x8000000000000000ull) ? -v : v;
}

// ---- Plain transfers --------------------------------------------------------------

// The 16-byte string descriptor of Save/Restore units, as in memory.
struct StoredDescriptor {
  int32_t slen;
  int16_t stype;
  int16_t pad;
  uint64_t text;
};
static_assert(sizeof(StoredDescriptor) == 16);

void write_strings(IOState &st) {
  auto *strings = reinterpret_cast<JIX_STRING *>(st.data);
  const bool sr = unit_flags(st) & JIX_FILE_F_SR;
  LocalErrstate es(nullptr);
  for (JIX_MEMINT i = 0; i < st.elts; ++i) {
    const JIX_STRING &str = strings[i];
    if (sr) {
      StoredDescriptor d{str.slen, str.stype, 0, reinterpret_cast<uint64_t>(str.s)};
      if (JIX_SFileWrite(&d, sizeof d, 1, st.stream, MSG_SUPPRESS, es.get()) != 1) raise_errstate(es.get());
    }
    if (str.slen > 0 && JIX_SFileWrite(str.s, 1, str.slen, st.stream, MSG_SUPPRESS, es.get()) != str.slen)
      raise_errstate(es.get());
    add_count(st, 1);
  }
}

void write_vax(IOState &st) {
  LocalErrstate es(nullptr);
  const bool single = st.value->type == JIX_TYP_FLOAT || st.value->type == JIX_TYP_COMPLEX;
  JIX_MEMINT n = st.byte_len / (single ? 4 : 8);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    UCHAR bytes[8];
    if (single) {
      float f;
      std::memcpy(&f, st.data + 4 * i, 4);
      uint32_t u = float_to_vax(f);
      std::memcpy(bytes, &u, 4);
    } else {
      double d;
      std::memcpy(&d, st.data + 8 * i, 8);
      uint64_t u = double_to_vax(d);
      std::memcpy(bytes, &u, 8);
    }
    if (JIX_SFileWrite(bytes, single ? 4 : 8, 1, st.stream, MSG_SUPPRESS, es.get()) != 1) raise_errstate(es.get());
  }
  set_count(st, n);
}

void read_strings(IOState &st) {
  auto *strings = reinterpret_cast<JIX_STRING *>(st.data);
  const int flags = unit_flags(st);
  const bool sr = flags & JIX_FILE_F_SR;
  LocalErrstate es(nullptr);
  for (JIX_MEMINT i = 0; i < st.elts; ++i) {
    JIX_STRING &str = strings[i];
    bool ok = true;
    if (sr) {
      StoredDescriptor d{};
      ok = JIX_SFileRead(&d, sizeof d, 1, st.stream, MSG_SUPPRESS, es.get()) == 1;
      if (ok) {
        str = JIX_STRING{};
        if (d.slen < 0) d.slen = 0;
        if (d.slen > 0) JIX_StrEnsureLength(&str, d.slen);
      }
    }
    JIX_MEMINT len = str.slen;
    if (ok && !f77_take(len)) f77_overrun(st, i);
    if (ok && len > 0) {
      if (!str.stype) {
        const char *old = str.s;
        JIX_STRING fresh{};
        JIX_StrEnsureLength(&fresh, static_cast<int>(len));
        (void)old;
        str = fresh;
      }
      ok = JIX_SFileRead(str.s, 1, len, st.stream, MSG_SUPPRESS, es.get()) == len;
      if (ok) {
        str.s[len] = '\0';
        auto cut = static_cast<int32_t>(std::strlen(str.s));
        if (cut == 0)
          JIX_StrDelete(&str, 1);
        else
          str.slen = cut;
      }
    }
    if (!ok) {
      if (sr)
        std::memset(strings + i, 0, sizeof(JIX_STRING) * static_cast<size_t>(st.elts - i));
      else if (!(flags & JIX_FILE_F_RAWIO))
        JIX_IOClearRest(i);
      if (!((flags & JIX_FILE_F_RAWIO) && eof_error(es.get()))) raise_errstate(es.get());
      return;
    }
    add_count(st, 1);
  }
}

// Converts the current value's data for writing when the unit asks for it;
// the guard converts it back afterwards unless the value is a temporary.
class WriteConversion {
 public:
  WriteConversion(IOState &st, int flags) : st_(st), flags_(flags) {
    active_ = (flags & (JIX_FILE_F_SWAP_ENDIAN | JIX_FILE_F_VAX_FLOAT)) != 0 && st.value->type != JIX_TYP_BYTE;
    if (active_) io_unf_data_conv(0, st.value->type, st.data, st.elts, flags);
  }
  ~WriteConversion() {
    if (active_ && !(st_.value->flags & JIX_VAR_TEMP))
      io_unf_data_conv(1, st_.value->type, st_.data, st_.elts, flags_);
  }
  WriteConversion(const WriteConversion &) = delete;
  WriteConversion &operator=(const WriteConversion &) = delete;

 private:
  IOState &st_;
  int flags_;
  bool active_;
};

// ---- XDR transfers ----------------------------------------------------------------

const JIX_SFILE_XDR_CODER *coders(const IOState &st) {
  int f = unit_flags(st);
  return ((f & JIX_FILE_F_COMPRESS) && (f & JIX_FILE_F_SR)) ? jix_sfile_xdr_zlib : jix_sfile_xdr_plain;
}

// Numeric XDR data moved in bulk: the elements' big-endian forms through a
// fixed chunk buffer (16-bit types widened to 32-bit words).
constexpr JIX_MEMINT kChunk = 4096;

bool bulk_type(int t) { return t != JIX_TYP_BYTE && t != JIX_TYP_STRING && t != JIX_TYP_UNDEF; }

// Width of one stored word and the number of words per element.
void xdr_words(int type, int &width, int &per) {
  per = (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) ? 2 : 1;
  width = (type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX || type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64)
              ? 8
              : 4;
}

// INT and UINT values stored as 4-byte XDR words: n words read in chunks,
// each keeping its low 16 bits, stop() asked every kStopEvery chunks. The
// number of values read.
JIX_MEMINT JIX_IOXdrReadShorts(IOState &st, JIX_MEMINT n, bool (*stop)(), JIX_ERRSTATE *es) {
  uint32_t chunk[kChunk];
  auto *out = reinterpret_cast<uint16_t *>(st.data);
  JIX_MEMINT done = 0;
  constexpr JIX_MEMINT kStopEvery = 256;
  for (JIX_MEMINT chunks = 0; done < n; ++chunks) {
    if (chunks > 0 && chunks % kStopEvery == 0 && stop()) break;
    JIX_MEMINT k = std::min(kChunk, n - done);
    JIX_MEMINT got = JIX_SFileRead(chunk, 4, k, st.stream, MSG_SUPPRESS, es);
    JIX_ByteSwapBuffer(chunk, got, 4);
    for (JIX_MEMINT i = 0; i < got; ++i) out[done + i] = static_cast<uint16_t>(chunk[i]);
    done += got;
    if (got < k) break;
  }
  return done;
}

// Bulk reads go straight into the value in pieces of this size, each
// swapped while it is still in the processor's caches.
constexpr JIX_MEMINT kBulkReadBytes = JIX_MEMINT(1) << 20;

// Bodies of disk files this large are read by the pool's threads at once,
// in ranges of kSharedReadRangeBytes that each thread reads straight into
// its part of the value and swaps piece by piece: the faults of the fresh
// pages, the system's clearing of them and the copy from the page cache,
// which make most of a large read's time, are shared among the cores (as
// many as a memory-bound kernel takes: more add processor time, not speed).
constexpr JIX_MEMINT kSharedReadMinBytes = JIX_MEMINT(8) << 20;
constexpr JIX_MEMINT kSharedReadRangeBytes = JIX_MEMINT(4) << 20;

// What a read stopped by an interrupt asks between its pieces: a SAVE
// file's values stop part way (RESTORE gives the record up); other reads
// are read whole.
bool (*read_stop(const IOState &st))() {
  if (!(unit_flags(st) & JIX_FILE_F_SR)) return [] { return false; };
  return [] { return interrupt_pending(); };
}

enum class SharedRead { kNot, kDone, kStopped };

// Reads the words of a bulk read on the pool and moves the stream past them.
// kNot, with the stream where it was, when the body is small, the stream
// is not a disk file (compressed, a pipe) or any range fails to read: the
// serial read then reads them and reports what fails as it always has.
// kStopped when stop() ended the read part way.
SharedRead shared_bulk_read(IOState &st, JIX_MEMINT words, int width, bool (*stop)()) {
  const JIX_MEMINT bytes = words * width;
  if (bytes < kSharedReadMinBytes || tpool_nthreads() < 2 || tpool_slice_for(words, width, nullptr) <= 0)
    return SharedRead::kNot;
  const JIX_FILEINT start = sfile_read_at_start(st.stream, bytes);
  if (start < 0) return SharedRead::kNot;
  const JIX_MEMINT range = kSharedReadRangeBytes / width, piece = kBulkReadBytes / width;
  const int ranges = static_cast<int>((words + range - 1) / range);
  std::atomic<bool> failed{false}, stopped{false};
  tpool_for_chunks(ranges, tpool_memory_takers(), [&](int i) {
    const JIX_MEMINT end = std::min(words, (i + JIX_MEMINT{1}) * range);
    for (JIX_MEMINT w = i * range; w < end && !failed.load(std::memory_order_relaxed); w += piece) {
      if (stop()) {
        stopped.store(true, std::memory_order_relaxed);
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      const JIX_MEMINT k = std::min(piece, end - w);
      UCHAR *at = st.data + w * width;
      if (!sfile_read_at(st.stream, at, k * width, start + w * width)) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      JIX_ByteSwapBuffer(at, k, width);
    }
  });
  if (stopped.load()) return SharedRead::kStopped;
  JIX_ERRSTATE ignored{};
  return !failed.load() && JIX_SFileSeek(st.stream, start + bytes, 0, MSG_SUPPRESS, &ignored) == start + bytes
             ? SharedRead::kDone
             : SharedRead::kNot;
}

// Reads the elements of a bulk type in pieces, stop() asked between them;
// the number of elements read.
JIX_MEMINT xdr_bulk_read(IOState &st, bool (*stop)(), JIX_ERRSTATE *es) {
  const int type = st.value->type;
  int width, per;
  xdr_words(type, width, per);
  JIX_MEMINT words = st.elts * per;
  if (type == JIX_TYP_INT || type == JIX_TYP_UINT) return JIX_IOXdrReadShorts(st, words, stop, es);
  switch (shared_bulk_read(st, words, width, stop)) {
    case SharedRead::kDone: return st.elts;
    case SharedRead::kStopped: return 0;
    case SharedRead::kNot: break;
  }
  const JIX_MEMINT piece = kBulkReadBytes / width;
  JIX_MEMINT got = 0;
  while (got < words) {
    if (got > 0 && stop()) break;
    const JIX_MEMINT k = std::min(piece, words - got);
    UCHAR *at = st.data + got * width;
    const JIX_MEMINT read = JIX_SFileRead(at, width, k, st.stream, MSG_SUPPRESS, es);
    JIX_ByteSwapBuffer(at, read, width);
    got += read;
    if (read < k) break;
  }
  return got / per;
}

// The size of the swapped copies a bulk write hands the stream: large
// enough that the writes' own cost is small beside the copying, small
// enough to stay in the processor's caches.
constexpr size_t kBulkWriteBytes = size_t(1) << 20;
constexpr const char *kBulkWritePurpose = "XDR write buffer";

// Writes the value's elements; false when a write fails. An interrupt asked
// for while a large value is written stops it between buffers, with the
// elements written counted: the interpreter stops at the next statement
// (SAVE gives the file up).
bool xdr_bulk_write(IOState &st, JIX_ERRSTATE *es) {
  const int type = st.value->type;
  int width, per;
  xdr_words(type, width, per);
  JIX_MEMINT words = st.elts * per, done = 0;
  // A buffer of up to kBulkWriteBytes for the whole value, else a chunk of
  // the stack.
  uint64_t stack_chunk[kChunk / 2];
  const size_t want = std::min(kBulkWriteBytes, static_cast<size_t>(words) * static_cast<size_t>(width));
  struct Buffer {
    void *p;
    ~Buffer() {
      if (p) JIX_MemFree(p, kBulkWritePurpose, MSG_RET);
    }
  } heap{want > sizeof stack_chunk ? JIX_MemAlloc(want, kBulkWritePurpose, MSG_RET) : nullptr};
  void *chunk = heap.p ? heap.p : stack_chunk;
  const JIX_MEMINT room = static_cast<JIX_MEMINT>(heap.p ? want : sizeof stack_chunk) / width;
  while (done < words) {
    if (done > 0 && interrupt_pending()) break;
    JIX_MEMINT k = std::min(room, words - done);
    if (type == JIX_TYP_INT || type == JIX_TYP_UINT) {
      auto *w = reinterpret_cast<uint32_t *>(chunk);
      for (JIX_MEMINT i = 0; i < k; ++i) {
        if (type == JIX_TYP_INT)
          w[i] = static_cast<uint32_t>(static_cast<int32_t>(reinterpret_cast<int16_t *>(st.data)[done + i]));
        else
          w[i] = reinterpret_cast<uint16_t *>(st.data)[done + i];
      }
      JIX_ByteSwapBuffer(chunk, k, width);
    } else {
      // Swapped on the way into the buffer: one pass over the value.
      simd_byte_swap(st.data + done * width, chunk, k, width);
    }
    if (JIX_SFileWrite(chunk, width, k, st.stream, MSG_SUPPRESS, es) != k) return false;
    done += k;
  }
  add_count(st, done / per);
  return true;
}

}  // namespace

// The vector kernels' own dispatch picks the instruction set.
void JIX_ByteSwapBuffer(void *data, JIX_MEMINT n, int width) { simd_byte_swap(data, data, n, width); }

void io_f77_begin(IOState &st, bool input) {
  g_f77 = F77Record{};
  LocalErrstate es(nullptr);
  if (input) {
    if (JIX_FileEOF(st.unit) == 1) unit_message(st, JIX_M_FILE_EOF, JIX_MSG_SYSCODE_NONE, 0);
    g_f77.width = JIX_IOF77MarkerWidth() ? 8 : 4;
    g_f77.length = JIX_IOF77RecordStart();
    g_f77.left = g_f77.length;
    g_f77.active = true;
    return;
  }
  g_f77.start = JIX_SFileTell(st.stream, MSG_IO_LONGJMP, nullptr);
  g_f77.data = g_f77.start + 4;
  if (JIX_SFileSeek(st.stream, g_f77.data, 0, MSG_IO_LONGJMP, nullptr) < 0)
    unit_message(st, JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_NONE, 0);
  g_f77.active = true;
}

void io_f77_end(IOState &st, bool input) {
  if (!g_f77.active) return;
  g_f77.active = false;
  LocalErrstate es(nullptr);
  if (input) {
    JIX_SFileSeek(st.stream, g_f77.data + g_f77.length + g_f77.width, 0, MSG_SUPPRESS, es.get());
    return;
  }
  JIX_FILEINT end = JIX_SFileTell(st.stream, MSG_SUPPRESS, es.get());
  uint32_t length = static_cast<uint32_t>(end - g_f77.data);
  if (unit_flags(st) & JIX_FILE_F_SWAP_ENDIAN) length = __builtin_bswap32(length);
  bool ok = end >= 0 && JIX_SFileSeek(st.stream, g_f77.start, 0, MSG_SUPPRESS, es.get()) >= 0 &&
            JIX_SFileWrite(&length, 4, 1, st.stream, MSG_SUPPRESS, es.get()) == 1 &&
            JIX_SFileSeek(st.stream, end, 0, MSG_SUPPRESS, es.get()) >= 0 &&
            JIX_SFileWrite(&length, 4, 1, st.stream, MSG_SUPPRESS, es.get()) == 1;
  if (!ok) unit_message(st, JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, errno);
}

}  // namespace jix

using namespace jix;

extern "C" {

void io_unf_data_conv(int reading, int type, void *data, JIX_MEMINT n, int flags) {
  const bool swap = flags & JIX_FILE_F_SWAP_ENDIAN;
  const bool vax = flags & JIX_FILE_F_VAX_FLOAT;
  switch (type) {
    case JIX_TYP_BYTE: break;
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
      if (swap) JIX_ByteSwapBuffer(data, n, 2);
      break;
    case JIX_TYP_FLOAT:
    case JIX_TYP_COMPLEX: {
      JIX_MEMINT k = type == JIX_TYP_COMPLEX ? 2 * n : n;
      if (vax) {
        if (reading)
          JIX_CvtVAXToFloat(static_cast<float *>(data), k);
        else
          JIX_CvtFloatToVAX(static_cast<float *>(data), k);
      } else if (swap) {
        JIX_ByteSwapBuffer(data, k, 4);
      }
      break;
    }
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF:
      if (swap) JIX_ByteSwapBuffer(data, n, 4);
      break;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_DCOMPLEX: {
      JIX_MEMINT k = type == JIX_TYP_DCOMPLEX ? 2 * n : n;
      if (vax) {
        if (reading)
          JIX_CvtVAXToDouble(static_cast<double *>(data), k);
        else
          JIX_CvtDoubleToVAX(static_cast<double *>(data), k);
      } else if (swap) {
        JIX_ByteSwapBuffer(data, k, 8);
      }
      break;
    }
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64:
      if (swap) JIX_ByteSwapBuffer(data, n, 8);
      break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in io_unf_data_conv()");
  }
}

void JIX_CvtFloatToVAX(float *v, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    uint32_t u = float_to_vax(v[i]);
    std::memcpy(v + i, &u, 4);
  }
}
void JIX_CvtVAXToFloat(float *v, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, v + i, 4);
    v[i] = vax_to_float(u);
  }
}
void JIX_CvtDoubleToVAX(double *v, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    uint64_t u = double_to_vax(v[i]);
    std::memcpy(v + i, &u, 8);
  }
}
void JIX_CvtVAXToDouble(double *v, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    uint64_t u;
    std::memcpy(&u, v + i, 8);
    v[i] = vax_to_double(u);
  }
}

void io_write_unf(void) {
  IOState &st = io_state();
  if (st.value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(st.value, MSG_LONGJMP);
  if (st.value->type == JIX_TYP_STRING) {
    write_strings(st);
    return;
  }
  const int flags = unit_flags(st);
  if ((flags & JIX_FILE_F_VAX_FLOAT) && is_float_type(st.value->type) && is_named(st.value)) {
    write_vax(st);
    return;
  }
  LocalErrstate es(nullptr);
  JIX_MEMINT written;
  {
    WriteConversion conv(st, flags);
    written = JIX_SFileWrite(st.data, st.elt_size, st.elts, st.stream, MSG_SUPPRESS, es.get());
  }
  set_count(st, written);
  if (written < st.elts) {
    name_cut_segment(st);
    raise_errstate(es.get());
  }
}

void io_read_unf(void) {
  IOState &st = io_state();
  undefined_to_float(st);
  if (st.value->type == JIX_TYP_STRING) {
    read_strings(st);
    return;
  }
  const int flags = unit_flags(st);
  JIX_MEMINT want = st.elts;
  bool overrun = false;
  if (g_f77.active && st.byte_len > g_f77.left) {
    want = g_f77.left / st.elt_size;
    overrun = true;
  }
  LocalErrstate es(nullptr);
  JIX_MEMINT got = want > 0 ? JIX_SFileRead(st.data, st.elt_size, want, st.stream, MSG_SUPPRESS, es.get()) : 0;
  if (g_f77.active) g_f77.left -= overrun ? g_f77.left : got * st.elt_size;
  if (got > 0 && (flags & (JIX_FILE_F_SWAP_ENDIAN | JIX_FILE_F_VAX_FLOAT)))
    io_unf_data_conv(1, st.value->type, st.data, got, flags);
  set_count(st, got);
  if (got < want) {
    name_cut_segment(st);
    if (!(flags & JIX_FILE_F_RAWIO)) JIX_IOClearRest(got);
    if (!((flags & JIX_FILE_F_RAWIO) && eof_error(es.get()))) raise_errstate(es.get());
    return;
  }
  if (overrun) {
    if (flags & JIX_FILE_F_RAWIO) return;
    f77_overrun(st, got);
  }
}

void JIX_IOXdrWrite(void) {
  IOState &st = io_state();
  const int type = st.value->type;
  if (type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(st.value, MSG_LONGJMP);
  LocalErrstate es(nullptr);
  bool ok = true;
  if (type == JIX_TYP_BYTE) {
    // Stopped part way by an interrupt, as a bulk write is.
    ok = xdr_bytes_in_pieces(
             st.stream, st.data, st.elts, static_cast<JIX_MEMINT>(kBulkWriteBytes),
             [] { return interrupt_pending(); }, MSG_SUPPRESS, es.get()) != 0;
  } else if (bulk_type(type) && !st.stream->scramble_on) {
    ok = xdr_bulk_write(st, es.get());
  } else {
    JIX_SFILE_XDR_CODER code = coders(st)[type];
    for (JIX_MEMINT i = 0; i < st.elts && ok; ++i) {
      ok = code(st.stream, st.data + i * st.elt_size, MSG_SUPPRESS, es.get());
      if (ok) add_count(st, 1);
    }
  }
  if (!ok) {
    int err = errno;
    name_cut_segment(st);
    unit_message(st, JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, err);
  }
}

void JIX_IOXdrRead(void) {
  IOState &st = io_state();
  undefined_to_float(st);
  const int type = st.value->type;
  bool (*const stop)() = read_stop(st);
  LocalErrstate es(nullptr);
  if (type == JIX_TYP_BYTE) {
    // Stopped part way by an interrupt, as a bulk read is: the value is
    // then cleared and no error raised.
    const int read = xdr_bytes_in_pieces(st.stream, st.data, st.elts, static_cast<JIX_MEMINT>(kBulkReadBytes), stop,
                                         MSG_SUPPRESS, es.get());
    if (read != 1) {
      JIX_IOClearRest(0);
      if (read == 0) raise_errstate(es.get());
    }
    return;
  }
  if (type == JIX_TYP_STRING && (unit_flags(st) & JIX_FILE_F_SR))
    std::memset(st.data, 0, sizeof(JIX_STRING) * static_cast<size_t>(st.elts));
  JIX_MEMINT got = 0;
  if (bulk_type(type) && st.elts > 1 && !st.stream->scramble_on) {
    got = xdr_bulk_read(st, stop, es.get());
  } else {
    JIX_SFILE_XDR_CODER code = coders(st)[type];
    constexpr JIX_MEMINT kStopEvery = 4096;
    while (got < st.elts && !(got % kStopEvery == kStopEvery - 1 && stop()) &&
           code(st.stream, st.data + got * st.elt_size, MSG_SUPPRESS, es.get()))
      ++got;
  }
  set_count(st, got);
  if (got < st.elts) {
    JIX_IOClearRest(got);
    // A read stopped by an interrupt raises nothing.
    if (!es.has_error() && stop()) return;
    name_cut_segment(st);
    raise_errstate(es.get());
  }
}

int JIX_IOF77MarkerWidth(void) {
  IOState &st = io_state();
  JIX_SFILE *s = st.stream;
  const bool swap = unit_flags(st) & JIX_FILE_F_SWAP_ENDIAN;
  LocalErrstate es(nullptr);
  JIX_FILEINT pos = JIX_SFileTell(s, MSG_SUPPRESS, es.get());
  JIX_FILEINT size = JIX_FileUnitSize(st.unit);
  int32_t first = 0, second = -1;
  bool four = false;
  if (JIX_SFileRead(&first, 4, 1, s, MSG_SUPPRESS, es.get()) == 1) {
    if (swap) first = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(first)));
    if (first >= 0 && first <= size && JIX_SFileSeek(s, pos + 4 + first, 0, MSG_SUPPRESS, es.get()) >= 0 &&
        JIX_SFileRead(&second, 4, 1, s, MSG_SUPPRESS, es.get()) == 1) {
      if (swap) second = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(second)));
      four = second == first;
    }
  }
  JIX_SFileSeek(s, pos, 0, MSG_SUPPRESS, es.get());
  return four ? 0 : 1;
}

JIX_MEMINT JIX_IOF77RecordStart(void) {
  IOState &st = io_state();
  JIX_SFILE *s = st.stream;
  const bool swap = unit_flags(st) & JIX_FILE_F_SWAP_ENDIAN;
  const int width = g_f77.width;
  LocalErrstate es(nullptr);
  auto read_marker = [&](JIX_LONG64 &out) {
    if (width == 4) {
      uint32_t m;
      if (JIX_SFileRead(&m, 4, 1, s, MSG_SUPPRESS, es.get()) != 1) return false;
      if (swap) m = __builtin_bswap32(m);
      out = static_cast<int32_t>(m);
    } else {
      uint64_t m;
      if (JIX_SFileRead(&m, 8, 1, s, MSG_SUPPRESS, es.get()) != 1) return false;
      if (swap) m = __builtin_bswap64(m);
      out = static_cast<JIX_LONG64>(m);
    }
    return true;
  };
  JIX_FILEINT pos = JIX_SFileTell(s, MSG_SUPPRESS, es.get());
  JIX_FILEINT size = JIX_FileUnitSize(st.unit);
  JIX_LONG64 lead = 0, trail = -1;
  bool ok = pos >= 0 && read_marker(lead) && lead >= 0 && lead <= size &&
            JIX_SFileSeek(s, pos + width + lead, 0, MSG_SUPPRESS, es.get()) >= 0 && read_marker(trail) &&
            trail == lead && JIX_SFileSeek(s, pos + width, 0, MSG_SUPPRESS, es.get()) >= 0;
  if (!ok) unit_message(st, JIX_M_FILE_F77FILBAD, JIX_MSG_SYSCODE_NONE, 0);
  g_f77.start = pos;
  g_f77.data = pos + width;
  return static_cast<JIX_MEMINT>(lead);
}

}  // extern "C"

namespace jix {

void io_readu(int argc, JIX_VPTR argv[], char *argk) { JIX_unform_io(0, argc, argv, argk); }
void io_writeu(int argc, JIX_VPTR argv[], char *argk) { JIX_unform_io(1, argc, argv, argk); }

}  // namespace jix

// READU (mode 0) and WRITEU (mode 1): the unit, then the values; mode bit 1
// (value 2) accepts expressions as input targets. TRANSFER_COUNT receives the unit's
// transfer count when the statement completes; a transfer that fails leaves the
// statement with the 0 stored before it.
extern "C" JIX_EXPORT void JIX_unform_io(int mode, int argc, JIX_VPTR *argv, char *argk) {
  const bool write = (mode & 1) != 0;
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR transfer_count;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"TRANSFER_COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, transfer_count)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &k.kw);
  int unit = JIX_LongScalar(plain[0]);
  JIX_FileEnsureStatus(MSG_IO_LONGJMP, unit, JIX_FILE_REQ_OPEN | (write ? JIX_FILE_REQ_WRITE : JIX_FILE_REQ_READ));
  JIX_FILE_UNIT *rec = unit_record(unit);
  const bool xdr = rec && (rec->flags & JIX_FILE_F_XDR);
  JIX_IO_REQUEST req{};
  req.count = n - 1;
  req.values = plain.data() + 1;
  req.unit = unit;
  req.flags = JIX_IO_F_UNFORMATTED | (write ? JIX_IO_F_OUTPUT : JIX_IO_F_INPUT) | (xdr ? JIX_IO_F_XDR : 0) |
              (write ? (xdr ? JIX_IO_MODE_XDR_WRITE : JIX_IO_MODE_UNFORM_WRITE)
                     : (xdr ? JIX_IO_MODE_XDR_READ : JIX_IO_MODE_UNFORM_READ)) |
              ((mode & 2) ? JIX_IO_F_EXPR_OK : 0);
  req.reraise = 1;
  JIX_VPTR count = k.kw.transfer_count;
  auto store_count = [&](JIX_LONG64 value) {
    if (count) JIX_StoreScalar(count, JIX_TYP_LONG64, &value);
  };
  store_count(0);
  JIX_IOTransfer(&req);
  if (JIX_FILE_UNIT *after = unit_record(unit)) store_count(after->transfer_count);
}
