// ZLIB_COMPRESS and ZLIB_UNCOMPRESS: zlib compression of the bytes of an
// array in memory, as zlib streams, raw deflate data or gzip members.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/streams/compress.hpp"
#include "host/os.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// First size of the output buffer where nothing better is known. Both routines double the buffer
// when zlib fills it, so this is no limit.
constexpr size_t kStartSize = 16384;

[[noreturn]] void fail(const char *text) {
  JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, text);
  std::abort();  // not reached: the message unwinds
}

// level_given is kept apart from level because 0 is itself a valid level, so a zero in level
// cannot tell "not given" from "given as 0".
struct CompressKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG gzip_header;
  int level_given;
  JIX_LONG level;
  JIX_LONG no_header;
};
const JIX_KW_ITEM kCompressKw[] = {
    {"GZIP_HEADER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CompressKw, gzip_header)},
    {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(CompressKw, level_given),
     JIX_KW_OFFSET(CompressKw, level)},
    {"NO_HEADER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CompressKw, no_header)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct UncompressKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG64 dims[JIX_MAX_ARRAY_DIM];
  JIX_MEMINT n_dims;
  JIX_LONG gzip_header;
  JIX_LONG no_header;
  int type_given;
  JIX_LONG type;
};
const JIX_KW_ARR_DESC kDims = {JIX_KW_OFFSET(UncompressKw, dims), 1, JIX_MAX_ARRAY_DIM,
                               JIX_KW_OFFSET(UncompressKw, n_dims)};
const JIX_KW_ITEM kUncompressKw[] = {
    {"DIMENSIONS", JIX_TYP_LONG64, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDims)},
    {"GZIP_HEADER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(UncompressKw, gzip_header)},
    {"NO_HEADER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(UncompressKw, no_header)},
    {"TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(UncompressKw, type_given),
     JIX_KW_OFFSET(UncompressKw, type)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Appends the low 32 bits with the lowest byte first, whatever the host's byte order: 0x12345678
// goes out as 78 56 34 12.
void put_le32(std::vector<Bytef> &out, uLong x) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<Bytef>((x >> (8 * i)) & 0xFF));
}

// The bytes are widened before the shift; a byte of 0x80 or more shifted left by 24 as a plain int
// would reach the sign bit.
uLong get_le32(const Bytef *p) {
  return static_cast<uLong>(p[0]) | static_cast<uLong>(p[1]) << 8 | static_cast<uLong>(p[2]) << 16 |
         static_cast<uLong>(p[3]) << 24;
}

// A byte vector temporary holding the bytes.
JIX_VPTR byte_vector(const Bytef *bytes, size_t n) {
  JIX_VPTR r;
  char *data = JIX_MakeTempVector(JIX_TYP_BYTE, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_NONE, &r);
  std::memcpy(data, bytes, n);
  return r;
}

// The types ZLIB_UNCOMPRESS may return. Its output bytes are copied straight into the elements, so
// codes outside these ranges (0, 7, 8, 10, 11) are refused.
bool numeric_type(JIX_LONG t) { return (t >= 1 && t <= 6) || t == 9 || (t >= 12 && t <= 15); }

// zlib's stream record with the memory services' allocation pair; ends the
// stream when it leaves unless end() was called.
struct Deflater {
  // live is set once the init call has succeeded and cleared just before the explicit end call, so
  // the destructor neither ends a stream that was not set up nor ends one twice.
  z_stream z{};
  bool live = false;
  ~Deflater() {
    if (live) deflateEnd(&z);
  }
};
struct Inflater {
  z_stream z{};
  bool live = false;
  ~Inflater() {
    if (live) inflateEnd(&z);
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_ZlibCompress(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<CompressKw> k;
  JIX_VPTR plain[1];
  JIX_KWProcessByOffset(argc, argv, argk, kCompressKw, plain, 1, &k.kw);
  if (k.kw.level_given && (k.kw.level < 0 || k.kw.level > 9))
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "LEVEL");
  if (k.kw.gzip_header && k.kw.no_header) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  int level = k.kw.level_given ? static_cast<int>(k.kw.level) : Z_DEFAULT_COMPRESSION;
  const bool gzip = k.kw.gzip_header != 0;
  // A negative window size makes zlib produce bare deflate data. GZIP_HEADER needs that too,
  // because its header and trailer are put round the data by hand below.
  int window = (gzip || k.kw.no_header) ? -MAX_WBITS : MAX_WBITS;
  JIX_VPTR v = plain[0];
  const Bytef *input = nullptr;
  JIX_MEMINT n_in = 0;
  // With GZIP_HEADER a null variable is accepted and gives a member without data: 10 header bytes
  // and 8 trailer bytes. ZLIB_UNCOMPRESS turns those 18 bytes back into a null.
  if (!(gzip && (v->flags & JIX_VAR_NULL))) {
    if ((v->flags & JIX_VAR_FILE) || v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF ||
        (v->flags & JIX_VAR_STRUCT) || v->type == JIX_TYP_UNDEF)
      JIX_VarEnsureSimple(v);
    if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
    if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
    input = v->value.arr->data;
    n_in = v->value.arr->arr_len;
    // zlib's avail_in is an unsigned int and the input is handed over in one piece, so the length
    // must fit in 32 bits.
    if (n_in > 0xFFFFFFFFLL) fail("Number of input bytes exceeds integer limit.");
  }
  std::vector<Bytef> out(kStartSize);
  size_t used = 0;
  if (input) {
    Deflater d;
    d.z.zalloc = JIX_SFileZlibAlloc;
    d.z.zfree = JIX_SFileZlibFree;
    if (deflateInit2(&d.z, level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      fail("Error in deflateInit2(), unable to compress.");
    d.live = true;
    d.z.next_in = const_cast<Bytef *>(input);
    d.z.avail_in = static_cast<uInt>(n_in);
    // The first pass takes in the input and flushes to a byte boundary, the second writes the end
    // of the stream. Either pass is done when deflate leaves room in the buffer; a full buffer may
    // mean that more output is waiting.
    for (int flush : {Z_SYNC_FLUSH, Z_FINISH}) {
      for (;;) {
        // Worked out anew on each turn, since the resize below can move the vector's storage.
        d.z.next_out = out.data() + used;
        d.z.avail_out = static_cast<uInt>(out.size() - used);
        deflate(&d.z, flush);
        used = out.size() - d.z.avail_out;
        if (d.z.avail_out != 0) break;
        out.resize(out.size() * 2);
      }
    }
    d.live = false;
    // deflateEnd also reports a stream that was dropped before it was finished, so this check
    // covers the deflate calls above as well.
    if (deflateEnd(&d.z) != Z_OK) fail("Error in deflateEnd(), unable to compress.");
  }
  out.resize(used);
  if (!gzip) return byte_vector(out.data(), out.size());
  // The fixed start of a gzip header: two magic bytes, the method, and flags of 0, meaning that no
  // optional fields follow. With the time and two more bytes it comes to 10 bytes.
  std::vector<Bytef> framed = {0x1F, 0x8B, Z_DEFLATED, 0};
  put_le32(framed, static_cast<uLong>(static_cast<JIX_LONG64>(JIX_OSGetDtime(0)) & 0xFFFFFFFF));
  framed.push_back(0);
  framed.push_back(255);
  framed.insert(framed.end(), out.begin(), out.end());
  // The trailer's check value and length describe the uncompressed input, not the deflate data.
  // For empty input the CRC-32 is 0.
  uLong crc = n_in > 0 ? crc32(crc32(0L, Z_NULL, 0), input, static_cast<uInt>(n_in)) : 0;
  put_le32(framed, crc);
  put_le32(framed, static_cast<uLong>(n_in & 0xFFFFFFFF));
  return byte_vector(framed.data(), framed.size());
}

JIX_VPTR JIX_ZlibUncompress(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<UncompressKw> k;
  JIX_VPTR plain[1];
  JIX_KWProcessByOffset(argc, argv, argk, kUncompressKw, plain, 1, &k.kw);
  if (k.kw.gzip_header && k.kw.no_header) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  const bool gzip = k.kw.gzip_header != 0;
  int window = (gzip || k.kw.no_header) ? -MAX_WBITS : MAX_WBITS;
  int type = k.kw.type_given ? static_cast<int>(k.kw.type) : JIX_TYP_BYTE;
  if (!numeric_type(type)) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "TYPE");
  JIX_MEMINT elt = type_size(type);
  JIX_MEMINT product = 1;
  for (JIX_MEMINT i = 0; i < k.kw.n_dims; ++i) product *= k.kw.dims[i];

  JIX_VPTR v = plain[0];
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->type != JIX_TYP_BYTE) JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, "must", "BYTE", JIX_VarName(v));
  const Bytef *in = v->value.arr->data;
  JIX_MEMINT n_in = v->value.arr->arr_len;
  JIX_MEMINT guess = 0;
  const Bytef *trailer = nullptr;  // the gzip form's CRC-32 and length
  // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
  if (gzip && n_in >= 18) {
    JIX_MEMINT header = 10;
    int flags = in[3];
    // The optional extra field is a 2-byte length, low byte first, and then that many bytes. With
    // in[10] = 5 and in[11] = 0 the header so far is 12 + 5 = 17 bytes.
    if (flags & 0x04) header = 12 + static_cast<JIX_MEMINT>(in[10] | (in[11] << 8));
    for (int bit : {0x08, 0x10})
      if (flags & bit) {
        while (header < n_in && in[header] != 0) ++header;
        // Steps over the terminating zero of the name or comment. If no zero was found, header is
        // now past n_in, and body below comes out negative.
        ++header;
      }
    if (flags & 0x02) header += 2;
    JIX_MEMINT body = n_in - header - 8;
    if (body < 0) fail("Unable to uncompress: GZIP header is corrupted.");
    if (body == 0) return JIX_GettmpNULL();
    // The trailer's length field is used as the first buffer size, which saves doubling. Both
    // trailer reads count from the end of the whole input, so they must come before in and n_in
    // are narrowed to the body.
    guess = static_cast<JIX_MEMINT>(get_le32(in + n_in - 4));
    trailer = in + n_in - 8;
    in += header;
    n_in = body;
  }
  if (n_in > 0xFFFFFFFFLL) fail("Number of input bytes exceeds integer limit.");
  // DIMENSIONS wins over the trailer's length, and that over the default. A 4-byte type with
  // dimensions 10 and 20 starts with 800 bytes.
  size_t size = k.kw.n_dims ? static_cast<size_t>(elt * product) : guess ? static_cast<size_t>(guess) : kStartSize;
  // An empty buffer could not grow, since doubling 0 gives 0.
  if (size == 0) size = kStartSize;
  std::vector<Bytef> out(size);
  Inflater f;
  f.z.zalloc = JIX_SFileZlibAlloc;
  f.z.zfree = JIX_SFileZlibFree;
  if (inflateInit2(&f.z, window) != Z_OK) fail("Error in inflateInit2(), unable to uncompress.");
  f.live = true;
  f.z.next_in = const_cast<Bytef *>(in);
  f.z.avail_in = static_cast<uInt>(n_in);
  size_t used = 0;
  for (;;) {
    f.z.next_out = out.data() + used;
    f.z.avail_out = static_cast<uInt>(out.size() - used);
    int r = inflate(&f.z, Z_SYNC_FLUSH);
    used = out.size() - f.z.avail_out;
    if (r == Z_STREAM_END) break;
    // A full buffer is the one case that goes round again. Z_OK with room left means the input
    // ended before the stream did, and that is reported as corrupt like zlib's own errors.
    if (r == Z_OK && f.z.avail_out == 0) {
      out.resize(out.size() * 2);
      continue;
    }
    fail("Unable to uncompress: Data or header is corrupted.");
  }
  f.live = false;
  if (inflateEnd(&f.z) != Z_OK) fail("Error in inflateEnd(), unable to uncompress.");
  // The gzip form's trailer holds the check of its data (the zlib form's
  // check value is zlib's own).
  if (trailer && (get_le32(trailer) != crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(used)) ||
                  get_le32(trailer + 4) != (used & 0xFFFFFFFFu)))
    fail("Unable to uncompress: Data or header is corrupted.");
  if (used == 0) return JIX_GettmpNULL();
  // 12 bytes make 3 elements of a 4-byte type; 10 bytes leave 2 over and are refused.
  if (used % static_cast<size_t>(elt) != 0) fail("Uncompressed data is not an even multiple of the data type.");
  auto n = static_cast<JIX_MEMINT>(used) / elt;
  // The buffer size taken from DIMENSIONS was just a start, so the real element count has to be
  // compared before an array of that shape is filled.
  if (k.kw.n_dims && n != product) fail("Number of elements in uncompressed data does not match DIMENSIONS.");
  JIX_VPTR r;
  char *data;
  if (k.kw.n_dims) {
    JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
    for (JIX_MEMINT i = 0; i < k.kw.n_dims; ++i) dims[i] = k.kw.dims[i];
    data = JIX_MakeTempArray(type, static_cast<int>(k.kw.n_dims), dims, JIX_ARR_FILL_NONE, &r);
  } else {
    data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_NONE, &r);
  }
  std::memcpy(data, out.data(), used);
  return r;
}

}  // extern "C"
