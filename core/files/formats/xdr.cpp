// XDR element coders and the record scramble (see files/formats/xdr.hpp).
#include "files/formats/xdr.hpp"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "files/streams/compress.hpp"

namespace jix {
namespace {

struct XdrState {
  char scratch[8];
};

XdrState *state_of(JIX_SFILE *s) { return static_cast<XdrState *>(s->xdr_state); }

// Bytes of the stream are scrambled at this level only in plain files; in a
// compressed SAVE file the zlib-record kind scrambles the compressed bytes.
bool scrambling(const JIX_SFILE *s) { return s->scramble_on && !s->compress_state; }

// The two fixed scramble tables, made once from fixed generators: their
// contents are part of the SAVE file format.
template <size_t N> std::array<UCHAR, N> make_table(uint32_t seed) {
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
constexpr int kTable1 = 8831, kTable2 = 1051;
const std::array<UCHAR, kTable1> g_table1 = make_table<kTable1>(0x6A1D2C39u);
const std::array<UCHAR, kTable2> g_table2 = make_table<kTable2>(0x13579BDFu);

// How an element's value is held in memory: the width of its stored word(s)
// comes with the coder. A BYTE, INT or UINT value is stored as a whole
// word, widened as the standard widens a char, short or unsigned short
// (the first two with their sign), and read back by its low bits.
enum class Held { Char, Short, UShort, Word, Hyper };

// The big-endian bytes of words to and from memory.
void put_be32(UCHAR *p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
uint32_t get_be32(const UCHAR *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

void encode(Held held, const void *value, UCHAR *bytes) {
  switch (held) {
    case Held::Char:
      put_be32(bytes, static_cast<uint32_t>(int32_t{*static_cast<const signed char *>(value)}));
      break;
    case Held::Short: {
      int16_t v;
      std::memcpy(&v, value, 2);
      put_be32(bytes, static_cast<uint32_t>(int32_t{v}));
      break;
    }
    case Held::UShort: {
      uint16_t v;
      std::memcpy(&v, value, 2);
      put_be32(bytes, v);
      break;
    }
    case Held::Word: {
      uint32_t v;
      std::memcpy(&v, value, 4);
      put_be32(bytes, v);
      break;
    }
    case Held::Hyper: {
      uint64_t v;
      std::memcpy(&v, value, 8);
      v = __builtin_bswap64(v);
      std::memcpy(bytes, &v, 8);
      break;
    }
  }
}

void decode(Held held, const UCHAR *bytes, void *value) {
  switch (held) {
    case Held::Char: *static_cast<UCHAR *>(value) = static_cast<UCHAR>(get_be32(bytes)); break;
    case Held::Short:
    case Held::UShort: {
      const auto v = static_cast<uint16_t>(get_be32(bytes));
      std::memcpy(value, &v, 2);
      break;
    }
    case Held::Word: {
      const uint32_t v = get_be32(bytes);
      std::memcpy(value, &v, 4);
      break;
    }
    case Held::Hyper: {
      uint64_t v;
      std::memcpy(&v, bytes, 8);
      v = __builtin_bswap64(v);
      std::memcpy(value, &v, 8);
      break;
    }
  }
}

void xdr_failed(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  sfile_report(JIX_M_XDR_IOFAIL, JIX_MSG_SYSCODE_NONE, 0, action, es, s);
}

int JIX_SFileXdrElement(JIX_SFILE *s, void *value, int width, Held held, const JIX_SFILE_PAIR &pair, int action,
                        JIX_ERRSTATE *es) {
  XdrState *st = state_of(s);
  if (!st) {
    xdr_failed(s, action, es);
    return 0;
  }
  auto *bytes = reinterpret_cast<UCHAR *>(st->scratch);
  if (xdr_decoding(s)) {
    // Most elements lie in the stream's buffer already.
    const bool buffered = &pair == &jix_sfile_plain_pair && sfile_take_buffered(s, bytes, width);
    if (!buffered && pair.read(bytes, width, 1, s, action, es) != 1) return 0;
    if (scrambling(s)) JIX_SFileScramble(s, bytes, width);
    decode(held, bytes, value);
    return 1;
  }
  encode(held, value, bytes);
  if (scrambling(s)) JIX_SFileScramble(s, bytes, width);
  if (&pair == &jix_sfile_plain_pair && sfile_put_buffered(s, bytes, width)) return 1;
  return pair.write(bytes, width, 1, s, action, es) == 1 ? 1 : 0;
}

template <const JIX_SFILE_PAIR *Pair, int Width, Held P>
int coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, value, Width, P, *Pair, action, es);
}

template <const JIX_SFILE_PAIR *Pair, int Width, Held P>
int pair_coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  auto *parts = static_cast<UCHAR *>(value);
  return JIX_SFileXdrElement(s, parts, Width, P, *Pair, action, es) &&
         JIX_SFileXdrElement(s, parts + Width, Width, P, *Pair, action, es);
}

int string_coder(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrString(s, static_cast<JIX_STRING *>(value), action, es);
}

int length_word(JIX_SFILE *s, uint32_t *length, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, length, 4, Held::Word, jix_sfile_plain_pair, action, es);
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
    if (scrambling(s)) JIX_SFileScramble(s, skip, k);
    n -= k;
  }
  return 1;
}

constexpr UCHAR kZeros[4] = {0, 0, 0, 0};

JIX_MEMINT padding(JIX_LONG64 length) { return static_cast<JIX_MEMINT>((4 - length % 4) % 4); }

// The bytes of a counted byte string after its length word.
int counted_body(JIX_SFILE *s, UCHAR *data, JIX_LONG64 length, JIX_LONG64 maximum, int action, JIX_ERRSTATE *es) {
  if (length == 0) return 1;
  if (!xdr_decoding(s))
    return write_bytes(s, data, length, action, es) && write_bytes(s, kZeros, padding(length), action, es);
  JIX_LONG64 keep = length < maximum ? length : maximum;
  return read_bytes(s, data, keep, action, es) && read_bytes(s, nullptr, length - keep, action, es) &&
         read_bytes(s, nullptr, padding(length), action, es);
}

}  // namespace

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

#define JIX_XDR_CODERS(P) \
  { \
    coder<P, 4, Held::Word>, coder<P, 4, Held::Char>, coder<P, 4, Held::Short>, coder<P, 4, Held::Word>, \
        coder<P, 4, Held::Word>, coder<P, 8, Held::Hyper>, pair_coder<P, 4, Held::Word>, string_coder, nullptr, \
        pair_coder<P, 8, Held::Hyper>, coder<P, 4, Held::Word>, coder<P, 4, Held::Word>, coder<P, 4, Held::UShort>, \
        coder<P, 4, Held::Word>, coder<P, 8, Held::Hyper>, coder<P, 8, Held::Hyper> \
  }
// By type code: undefined (as FLOAT), BYTE, INT, LONG, FLOAT, DOUBLE, COMPLEX,
// STRING, STRUCT (none), DCOMPLEX, PTR, OBJREF, UINT, ULONG, LONG64, ULONG64.
const JIX_SFILE_XDR_CODER jix_sfile_xdr_plain[16] = JIX_XDR_CODERS(&jix_sfile_plain_pair);
const JIX_SFILE_XDR_CODER jix_sfile_xdr_zlib[16] = JIX_XDR_CODERS(&jix_sfile_zlib_pair);
#undef JIX_XDR_CODERS

int JIX_SFileXdrWords(JIX_SFILE *s, uint32_t *words, JIX_MEMINT n, int action, JIX_ERRSTATE *es) {
  if (!state_of(s)) {
    xdr_failed(s, action, es);
    return 0;
  }
  if (n <= 0) return 1;
  if (JIX_SFileRead(words, 4, n, s, action, es) != n) return 0;
  if (scrambling(s)) JIX_SFileScramble(s, reinterpret_cast<UCHAR *>(words), 4 * n);
  for (JIX_MEMINT i = 0; i < n; ++i) words[i] = get_be32(reinterpret_cast<const UCHAR *>(words + i));
  return 1;
}

int JIX_SFileXdrLongRaw(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, value, 4, Held::Word, jix_sfile_raw_pair, action, es);
}
int JIX_SFileXdrLong64Raw(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es) {
  return JIX_SFileXdrElement(s, value, 8, Held::Hyper, jix_sfile_raw_pair, action, es);
}

size_t JIX_SFileXdrStateSize(void) { return sizeof(XdrState); }

void JIX_SFileXdrInit(JIX_SFILE *s, void *block) { s->xdr_state = new (block) XdrState{}; }

int JIX_SFileXdrOpaque(JIX_SFILE *s, UCHAR **data, uint32_t *length, uint32_t maximum, int action,
                       JIX_ERRSTATE *es) {
  if (!length_word(s, length, action, es)) return 0;
  return counted_body(s, *data, *length, maximum, action, es);
}

int JIX_SFileXdrBytes(JIX_SFILE *s, UCHAR **data, JIX_LONG64 length, JIX_LONG64 maximum, int action,
                      JIX_ERRSTATE *es) {
  if (length > UINT32_MAX) {
    xdr_failed(s, action, es);
    return 0;
  }
  uint32_t stored = static_cast<uint32_t>(length);
  if (!length_word(s, &stored, action, es)) return 0;
  return counted_body(s, *data, length, maximum, action, es);
}

int JIX_SFileXdrCString(JIX_SFILE *s, char **text, uint32_t maximum, int action, JIX_ERRSTATE *es) {
  uint32_t length = xdr_decoding(s) ? 0 : static_cast<uint32_t>(std::strlen(*text));
  auto *bytes = reinterpret_cast<UCHAR *>(*text);
  if (!JIX_SFileXdrOpaque(s, &bytes, &length, maximum, action, es)) return 0;
  if (xdr_decoding(s)) (*text)[length < maximum ? length : maximum] = '\0';
  return 1;
}

int JIX_SFileXdrString(JIX_SFILE *s, JIX_STRING *str, int action, JIX_ERRSTATE *es) {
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
  uint32_t again = length;
  auto *bytes = reinterpret_cast<UCHAR *>(str->s);
  if (!length_word(s, &again, action, es)) return 0;
  return counted_body(s, bytes, again, length, action, es);
}

void JIX_SFileSetScramble(JIX_SFILE *s, int on, int32_t seed1, int32_t seed2) {
  s->scramble_on = on ? 1 : 0;
  if (!on) return;
  s->scramble_byte = 0;
  auto mag = [](int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v); };
  s->scramble_pos1 = static_cast<int32_t>(mag(seed1) % kTable1);
  s->scramble_pos2 = static_cast<int32_t>(mag(seed2) % kTable2);
}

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
