// XDR element coders and the record scramble (see files/formats/xdr.hpp).
#include "files/formats/xdr.hpp"

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <arpa/inet.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <type_traits>

#include "files/streams/compress.hpp"

namespace jix {
namespace {

// Moves values between memory and XDR streams, and scrambles their bytes when the stream has that
// switched on. An element passes through an 8-byte scratch carried by the stream: encoding fills
// the scratch, scrambles it and writes it, while decoding reads, unscrambles and then converts.
// Strings and counted byte strings send their length words along this path, then their raw bytes
// and zero padding. JIX_SFileXdrInit must run first, as it fixes the direction. The scramble
// position is stream state that advances with the bytes, so a reader must consume them in the
// order in which they were written.
struct XdrState {
  XDR xdrs;
  char scratch[8];
};

// Null when JIX_SFileXdrInit found no RPC routines; the coders test for that before they touch the
// XDR object.
XdrState *state_of(JIX_SFILE *s) { return static_cast<XdrState *>(s->xdr_state); }

// Bytes of the stream are scrambled at this level only in plain files; in a
// compressed SAVE file the zlib-record kind scrambles the compressed bytes.
bool scrambling(const JIX_SFILE *s) { return s->scramble_on && !s->compress_state; }

// The two fixed scramble tables, made once from fixed generators: their
// contents are part of the SAVE file format.
template <size_t N> std::array<UCHAR, N> make_table(uint32_t seed) {
  // A xorshift generator: the shifts, their order and the bits kept (11 to 18 of x) fix the table,
  // so changing one would make data already scrambled unreadable. The seed must not be 0, since 0
  // stays 0 through all three steps.
  std::array<UCHAR, N> t{};
  uint32_t x = seed;
  for (auto &b : t) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<UCHAR>(x >> 11);
  }
  return t;
}
// The two lengths share no factor, so a pair of table positions comes round again only after 8831
// * 1051 = 9281381 bytes.
constexpr int kTable1 = 8831, kTable2 = 1051;
const std::array<UCHAR, kTable1> g_table1 = make_table<kTable1>(0x6A1D2C39u);
const std::array<UCHAR, kTable2> g_table2 = make_table<kTable2>(0x13579BDFu);

// The XDR routines of the system's RPC library, loaded at the first XDR
// stream (the library brings the Kerberos libraries with it, which a
// session that writes no XDR file need not map); null when it cannot be
// loaded, and every XDR stream then fails.
struct Routines {
  decltype(&::xdrmem_create) mem_create;
  decltype(&::xdr_char) char_;
  decltype(&::xdr_short) short_;
  decltype(&::xdr_u_short) ushort_;
  decltype(&::xdr_int) int_;
  decltype(&::xdr_u_int) uint_;
  decltype(&::xdr_float) float_;
  decltype(&::xdr_double) double_;
  decltype(&::xdr_int64_t) int64_;
};

const Routines *routines() {
  // Set once, at the first call. A failed load is kept as well, so later calls return null without
  // trying again.
  static const Routines *const table = []() -> const Routines * {
    void *h = dlopen("libtirpc.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    static Routines r;
    auto find = [h](auto &slot, const char *name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(h, name));
      return slot != nullptr;
    };
    // One missing routine makes the whole table null, so callers test a single pointer and not
    // each slot.
    if (!find(r.mem_create, "xdrmem_create") || !find(r.char_, "xdr_char") || !find(r.short_, "xdr_short") ||
        !find(r.ushort_, "xdr_u_short") || !find(r.int_, "xdr_int") || !find(r.uint_, "xdr_u_int") ||
        !find(r.float_, "xdr_float") || !find(r.double_, "xdr_double") || !find(r.int64_, "xdr_int64_t"))
      return nullptr;
    return &r;
  }();
  return table;
}

using Proc = bool_t (*)(XDR *, void *);

// Only called on a stream made by JIX_SFileXdrInit, hence with the routines.
bool_t x_char(XDR *x, void *v) { return routines()->char_(x, static_cast<char *>(v)); }
// The wrappers give the routines the one signature of Proc and can serve as template arguments,
// which addresses found at run time cannot.
bool_t x_short(XDR *x, void *v) { return routines()->short_(x, static_cast<short *>(v)); }
bool_t x_ushort(XDR *x, void *v) { return routines()->ushort_(x, static_cast<u_short *>(v)); }
bool_t x_int(XDR *x, void *v) { return routines()->int_(x, static_cast<int *>(v)); }
bool_t x_uint(XDR *x, void *v) { return routines()->uint_(x, static_cast<u_int *>(v)); }
bool_t x_float(XDR *x, void *v) { return routines()->float_(x, static_cast<float *>(v)); }
bool_t x_double(XDR *x, void *v) { return routines()->double_(x, static_cast<double *>(v)); }
// One hyper, high word first, for both signs.
bool_t x_hyper(XDR *x, void *v) { return routines()->int64_(x, static_cast<int64_t *>(v)); }

void xdr_failed(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  sfile_report(JIX_M_XDR_IOFAIL, JIX_MSG_SYSCODE_NONE, 0, action, es, s);
}

// width is the size in the stream, not in memory: a char or short takes 4 bytes there. It must
// match what proc codes and may not exceed the 8 bytes of scratch.
int JIX_SFileXdrElement(JIX_SFILE *s, void *value, int width, Proc proc, const JIX_SFILE_PAIR &pair, int action,
                        JIX_ERRSTATE *es) {
  XdrState *st = state_of(s);
  if (!st) {
    xdr_failed(s, action, es);
    return 0;
  }
  // Without this rewind two 4-byte elements would use up the scratch and the third would fail.
  if (!xdr_setpos(&st->xdrs, 0)) {
    sfile_report(JIX_M_XDR_BADPOINT, JIX_MSG_SYSCODE_NONE, 0, action, es, s, static_cast<JIX_LONG64>(0));
    return 0;
  }
  auto *bytes = reinterpret_cast<UCHAR *>(st->scratch);
  if (xdr_decoding(s)) {
    if (pair.read(bytes, width, 1, s, action, es) != 1) return 0;
    // The bytes were scrambled after encoding, so they are unscrambled before proc decodes them.
    if (scrambling(s)) JIX_SFileScramble(s, bytes, width);
    if (!proc(&st->xdrs, value)) {
      xdr_failed(s, action, es);
      return 0;
    }
    return 1;
  }
  if (!proc(&st->xdrs, value)) {
    xdr_failed(s, action, es);
    return 0;
  }
  if (scrambling(s)) JIX_SFileScramble(s, bytes, width);
  return pair.write(bytes, width, 1, s, action, es) == 1 ? 1 : 0;
}

template <const JIX_SFILE_PAIR *Pair, int Width, Proc P>
int coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, value, Width, P, *Pair, action, es);
}

template <const JIX_SFILE_PAIR *Pair, int Width, Proc P>
int pair_coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  // The two parts lie side by side in memory at their stream width, so the second starts at Width.
  // They go as two elements because a DCOMPLEX, 16 bytes, would not fit the scratch.
  auto *parts = static_cast<UCHAR *>(value);
  return JIX_SFileXdrElement(s, parts, Width, P, *Pair, action, es) &&
         JIX_SFileXdrElement(s, parts + Width, Width, P, *Pair, action, es);
}

int string_coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrString(s, static_cast<JIX_STRING *>(value), action, es);
}

int length_word(JIX_SFILE *s, uint32_t *length, int action, JIX_ERRSTATE *es) {
  // The plain pair is used whichever coder table the caller came through, so a string's length
  // words and its bytes take the same path.
  return JIX_SFileXdrElement(s, length, 4, x_uint, jix_sfile_plain_pair, action, es);
}

int write_bytes(JIX_SFILE *s, const UCHAR *data, JIX_MEMINT n, int action, JIX_ERRSTATE *es) {
  if (n <= 0) return 1;
  if (scrambling(s)) return JIX_SFileWriteScrambled(s, data, n, action, es);
  return JIX_SFileWrite(data, 1, n, s, action, es) == n ? 1 : 0;
}

// Reads n bytes into data (null: passes over them), unscrambling them.
int read_bytes(JIX_SFILE *s, UCHAR *data, JIX_MEMINT n, int action, JIX_ERRSTATE *es) {
  if (n <= 0) return 1;
  if (data) {
    if (JIX_SFileRead(data, 1, n, s, action, es) != n) return 0;
    if (scrambling(s)) JIX_SFileScramble(s, data, n);
    return 1;
  }
  UCHAR skip[512];
  while (n > 0) {
    JIX_MEMINT k = n < static_cast<JIX_MEMINT>(sizeof skip) ? n : static_cast<JIX_MEMINT>(sizeof skip);
    if (JIX_SFileRead(skip, 1, k, s, action, es) != k) return 0;
    // Skipped bytes still run through the scramble: its position must move past them, or what
    // follows would be unscrambled with the wrong table bytes.
    if (scrambling(s)) JIX_SFileScramble(s, skip, k);
    n -= k;
  }
  return 1;
}

constexpr UCHAR kZeros[4] = {0, 0, 0, 0};

// Length 5 gives 4 - 1 = 3. Length 8 gives 4 - 0 = 4, which the outer remainder turns into 0.
JIX_MEMINT padding(JIX_LONG64 length) { return static_cast<JIX_MEMINT>((4 - length % 4) % 4); }

// The length word of a counted byte string of length bytes (at most
// 2^32 - 1 of them).
int counted_length(JIX_SFILE *s, JIX_LONG64 length, int action, JIX_ERRSTATE *es) {
  if (length > UINT32_MAX) {
    xdr_failed(s, action, es);
    return 0;
  }
  // On decoding, the word read lands in this copy and is dropped: the caller's length governs the
  // body, so the caller must know it beforehand.
  uint32_t stored = static_cast<uint32_t>(length);
  return length_word(s, &stored, action, es);
}

// The bytes of a counted byte string after its length word.
int counted_body(JIX_SFILE *s, UCHAR *data, JIX_LONG64 length, JIX_LONG64 maximum, int action, JIX_ERRSTATE *es) {
  if (length == 0) return 1;
  if (!xdr_decoding(s))
    return write_bytes(s, data, length, action, es) && write_bytes(s, kZeros, padding(length), action, es);
  // With length 10 and maximum 6, 6 bytes are stored, 4 are passed over and 2 of padding follow,
  // which leaves the stream at the next item. The limit applies to decoding only.
  JIX_LONG64 keep = length < maximum ? length : maximum;
  return read_bytes(s, data, keep, action, es) && read_bytes(s, nullptr, length - keep, action, es) &&
         read_bytes(s, nullptr, padding(length), action, es);
}

}  // namespace

int xdr_bytes_in_pieces(JIX_SFILE *s, UCHAR *data, JIX_LONG64 length, JIX_MEMINT piece, bool (*stop)(), int action,
                        JIX_ERRSTATE *es) {
  if (!counted_length(s, length, action, es)) return 0;
  const bool reading = xdr_decoding(s);
  for (JIX_LONG64 done = 0; done < length;) {
    // Asked only when one piece is done and another is due, so a value of a single piece cannot be
    // stopped. piece must be positive, or done would stand still.
    if (done > 0 && stop()) return -1;
    const JIX_MEMINT k = static_cast<JIX_MEMINT>(std::min<JIX_LONG64>(piece, length - done));
    if (!(reading ? read_bytes(s, data + done, k, action, es) : write_bytes(s, data + done, k, action, es)))
      return 0;
    done += k;
  }
  // Padding comes once, after the last piece: 10 bytes in pieces of 4 go as 4, 4, 2 and then 2
  // zeros, the same bytes as in one transfer.
  return reading ? read_bytes(s, nullptr, padding(length), action, es)
                 : write_bytes(s, kZeros, padding(length), action, es);
}

int xdr_width(int type) {
  switch (type) {
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 8;
    case JIX_TYP_DCOMPLEX: return 16;
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT: return 0;
    default: return 4;
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

const JIX_SFILE_PAIR jix_sfile_plain_pair = {JIX_SFileRead, JIX_SFileWrite};
const JIX_SFILE_PAIR jix_sfile_zlib_pair = {JIX_SFileZlibRead, JIX_SFileZlibWrite};
const JIX_SFILE_PAIR jix_sfile_raw_pair = {JIX_SFileZlibReadRaw, JIX_SFileZlibWriteRaw};

// The position in the list is the type code, so the order may not change. The pair's address is a
// template argument, hence one set of coders for each pair; string_coder alone does not depend on
// it.
#define JIX_XDR_CODERS(P) \
  { \
    coder<P, 4, x_float>, coder<P, 4, x_char>, coder<P, 4, x_short>, coder<P, 4, x_int>, coder<P, 4, x_float>, \
        coder<P, 8, x_double>, pair_coder<P, 4, x_float>, string_coder, nullptr, pair_coder<P, 8, x_double>, \
        coder<P, 4, x_uint>, coder<P, 4, x_uint>, coder<P, 4, x_ushort>, coder<P, 4, x_uint>, coder<P, 8, x_hyper>, \
        coder<P, 8, x_hyper> \
  }
// By type code: undefined (as FLOAT), BYTE, INT, LONG, FLOAT, DOUBLE, COMPLEX,
// STRING, STRUCT (none), DCOMPLEX, PTR, OBJREF, UINT, ULONG, LONG64, ULONG64.
const JIX_SFILE_XDR_CODER jix_sfile_xdr_plain[16] = JIX_XDR_CODERS(&jix_sfile_plain_pair);
const JIX_SFILE_XDR_CODER jix_sfile_xdr_zlib[16] = JIX_XDR_CODERS(&jix_sfile_zlib_pair);
#undef JIX_XDR_CODERS

int JIX_SFileXdrWords(JIX_SFILE *s, uint32_t *words, JIX_MEMINT n, int action, JIX_ERRSTATE *es) {
  // The XDR object is not used here, but the test makes a stream without routines fail just as its
  // single elements do.
  if (!state_of(s)) {
    xdr_failed(s, action, es);
    return 0;
  }
  if (n <= 0) return 1;
  if (JIX_SFileRead(words, 4, n, s, action, es) != n) return 0;
  // One run over 4 * n bytes equals n runs over 4, as the scramble carries its position from call
  // to call.
  if (scrambling(s)) JIX_SFileScramble(s, reinterpret_cast<UCHAR *>(words), 4 * n);
  // The words' byte order as the unsigned-integer coder gives it, a block
  // at a time (as array bodies are).
  for (JIX_MEMINT i = 0; i < n; ++i) words[i] = ntohl(words[i]);
  return 1;
}

int JIX_SFileXdrLongRaw(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, value, 4, x_int, jix_sfile_raw_pair, action, es);
}

size_t JIX_SFileXdrStateSize(void) { return sizeof(XdrState); }

void JIX_SFileXdrInit(JIX_SFILE *s, void *block) {
  // The object is built inside the caller's block, which needs JIX_SFileXdrStateSize bytes and
  // must last as long as the stream is coded, since xdr_state points into it.
  auto *st = new (block) XdrState{};
  const Routines *r = routines();
  // Without the routines the stream has no coder, and its every element
  // fails with the XDR message.
  if (!r) {
    s->xdr_state = nullptr;
    return;
  }
  // The direction is fixed here, while the coders ask xdr_decoding anew for each element, so the
  // read access bit of mode must not change afterwards.
  r->mem_create(&st->xdrs, st->scratch, sizeof st->scratch, xdr_decoding(s) ? XDR_DECODE : XDR_ENCODE);
  s->xdr_state = st;
}

int JIX_SFileXdrOpaque(JIX_SFILE *s, UCHAR **data, uint32_t *length, uint32_t maximum, int action,
                       JIX_ERRSTATE *es) {
  if (!length_word(s, length, action, es)) return 0;
  // On decoding, *length is the length found in the stream and can exceed maximum, although no
  // more than maximum bytes are stored.
  return counted_body(s, *data, *length, maximum, action, es);
}

int JIX_SFileXdrBytes(JIX_SFILE *s, UCHAR **data, JIX_LONG64 length, JIX_LONG64 maximum, int action,
                      JIX_ERRSTATE *es) {
  return counted_length(s, length, action, es) && counted_body(s, *data, length, maximum, action, es);
}

int JIX_SFileXdrCString(JIX_SFILE *s, char **text, uint32_t maximum, int action, JIX_ERRSTATE *es) {
  uint32_t length = xdr_decoding(s) ? 0 : static_cast<uint32_t>(std::strlen(*text));
  auto *bytes = reinterpret_cast<UCHAR *>(*text);
  if (!JIX_SFileXdrOpaque(s, &bytes, &length, maximum, action, es)) return 0;
  // The terminator follows the bytes kept: with maximum 10 and a stream length of 14 it goes to
  // index 10, the last of the buffer's 11 bytes.
  if (xdr_decoding(s)) (*text)[length < maximum ? length : maximum] = '\0';
  return 1;
}

int JIX_SFileXdrString(JIX_SFILE *s, JIX_STRING *str, int action, JIX_ERRSTATE *es) {
  // A string has two length words, its own and that of the counted bytes: "abc" goes as 3, 3, the
  // three letters and one zero, 12 bytes in all. An empty string is the first word alone.
  uint32_t length = xdr_decoding(s) ? 0 : static_cast<uint32_t>(str->slen);
  if (!length_word(s, &length, action, es)) return 0;
  if (xdr_decoding(s)) {
    if (length > static_cast<uint32_t>(INT_MAX)) {
      xdr_failed(s, action, es);
      return 0;
    }
    if (!JIX_StrEnsureLengthErrstate(str, static_cast<int>(length), "restoring string", action, es)) return 0;
    if (length == 0) return 1;
    str->s[length] = '\0';
  } else if (length == 0) {
    return 1;
  }
  // On decoding, the second word tells how many bytes follow in the stream, while the first, to
  // which the string was sized, caps what is stored.
  uint32_t again = length;
  auto *bytes = reinterpret_cast<UCHAR *>(str->s);
  if (!length_word(s, &again, action, es)) return 0;
  return counted_body(s, bytes, again, length, action, es);
}

void JIX_SFileSetScramble(JIX_SFILE *s, int on, int32_t seed1, int32_t seed2) {
  s->scramble_on = on ? 1 : 0;
  if (!on) return;
  s->scramble_byte = 0;
  // The negation is done in 64 bits, as the smallest int32_t has no positive counterpart in 32.
  // The remainder keeps a position inside its table: seed1 = -8832 gives 1.
  auto mag = [](int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v); };
  s->scramble_pos1 = static_cast<int32_t>(mag(seed1) % kTable1);
  s->scramble_pos2 = static_cast<int32_t>(mag(seed2) % kTable2);
}

// run gathers the XOR of the table bytes used so far and does not depend on the data. The same
// call from the same state therefore both scrambles and unscrambles, and cutting the data into
// pieces does not change the result.
void JIX_SFileScramble(JIX_SFILE *s, UCHAR *bytes, JIX_MEMINT count) {
  int32_t p1 = s->scramble_pos1, p2 = s->scramble_pos2;
  UCHAR run = s->scramble_byte;
  for (JIX_MEMINT i = 0; i < count; ++i) {
    run ^= static_cast<UCHAR>(g_table1[static_cast<size_t>(p1)] ^ g_table2[static_cast<size_t>(p2)]);
    bytes[i] ^= run;
    if (++p1 == kTable1) p1 = 0;
    if (++p2 == kTable2) p2 = 0;
  }
  s->scramble_pos1 = p1;
  s->scramble_pos2 = p2;
  s->scramble_byte = run;
}

// Scrambles copies of at most 512 bytes, so the caller's data stays as it was; 1200 bytes go as
// 512, 512 and 176. It does not look at scramble_on, which write_bytes tests beforehand.
int JIX_SFileWriteScrambled(JIX_SFILE *s, const UCHAR *bytes, JIX_MEMINT count, int action, JIX_ERRSTATE *es) {
  UCHAR piece[512];
  while (count > 0) {
    JIX_MEMINT k = count < 512 ? count : 512;
    std::memcpy(piece, bytes, static_cast<size_t>(k));
    JIX_SFileScramble(s, piece, k);
    if (JIX_SFileWrite(piece, 1, k, s, action, es) != k) return 0;
    bytes += k;
    count -= k;
  }
  return 1;
}

}  // extern "C"
