// Multiple and polynomial regression and the partial hypothesis on a fitted
// multiple regression. The fits hand the library's record back as a byte
// array (the prediction information): a header of precision, length and
// checksum and the record's image, whose address words the readers rebuild.
#include <cstring>
#include <memory>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "regress.hpp"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::LibraryBlock;
using imsl::read_i64;
using imsl::store_integer;
using imsl::TempVar;

namespace {

// Goes through memcpy because the target is a position in a byte array, which need not be aligned
// for a float.
void put_float(unsigned char *at, float v) { std::memcpy(at, &v, sizeof v); }

constexpr const char *kInvalidInfo = "PREDICT_INFO is not valid, it must be exactly as returned by MULTIREGRESS";

}  // namespace

namespace imsl {

// Adds the bytes as signed values in one float: 0x01, 0xFF, 0x80 give 1 - 1 - 128 = -128. Beyond
// 131072 bytes the sum can pass 2^24, where float rounding starts, so a matching result needs the
// same byte order and the same float accumulator.
float image_checksum(const unsigned char *bytes, size_t n) {
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += static_cast<float>(static_cast<int8_t>(bytes[i]));
  return sum;
}

// Byte length of the whole array: 16 of header, 144 of fixed record part, then the data blocks.
// The polynomial is the sum of the eleven lengths in JIX_ImslRelinkRegression, so the two must
// change together. With D = 1, W = 2, K = 3 it counts 29 elements, which makes 392 bytes in double
// and 276 in single.
int32_t multi_info_size(int64_t D, int64_t W, int64_t K, int32_t elem) {
  // 32-bit signed arithmetic, wrapping as the hardware does
  const uint32_t d = static_cast<uint32_t>(D), w = static_cast<uint32_t>(W), k = static_cast<uint32_t>(K);
  // Unsigned operands keep the wrap defined; signed overflow would not be.
  const uint32_t s = (k * k + k + 2u * d * k + d * d + 3u * w + 3u * d + 1u) * static_cast<uint32_t>(elem);
  return static_cast<int32_t>(16u + 144u + s);
}

}  // namespace imsl

// Makes a copied record usable at its new place by pointing its eleven address words, bytes 56 to
// 143, at the blocks that follow from byte 144. The caller must have checked that the buffer holds
// multi_info_size less 16 bytes, as no length is passed in. The addresses are absolute, so the
// record must not be moved afterwards.
void JIX_ImslRelinkRegression(int64_t D, int64_t W, int64_t K, void **single_slot, void **double_slot, void *record,
                              int is_double) {
  auto *base = static_cast<unsigned char *>(record);
  const int64_t elem = is_double ? 8 : 4;
  // Listed in the order of both the address words and the blocks. For D = 1, W = 2, K = 3 in
  // double the first blocks start at 144, 168, 176 and 248, and the last ends at 376.
  const int64_t len[11] = {D * K, D * D, K * K, K, D * K, W, W, W, D, D, D + 1};
  int64_t offset = 144;
  for (int i = 0; i < 11; ++i) {
    void *addr = base + offset;
    std::memcpy(base + 56 + 8 * i, &addr, sizeof addr);
    offset += len[i] * elem;
  }
  // Just the slot of the matching precision is written; the other keeps its value, and a null slot
  // is skipped.
  if (is_double) {
    if (double_slot) *double_slot = record;
  } else if (single_slot) {
    *single_slot = record;
  }
}

// MULTIREGRESS: 2 x; 3 y; 4 nobs; 5 W; 6 D (20900); 7 (15400); 8 (15050);
// 9 (11790); 10 no intercept (13350); 11 (14220); 12 (10090); 13 the
// prediction information out; 14 (15490); 15 (10700); 16 (10740) and 18
// (10720) of the second call; 17 (14110); 19 the coefficients (14280).
void jix_imsl_mathstat_162(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("MULTIREGRESS", argc, argv, specs, 18);
  LibraryBlock record(S);
  // Arguments 16 and 18 are answered by a second call that reads the record, so they need it even
  // when 13 is absent.
  const bool want_record = f.given(13) || f.given(16) || f.given(18);
  {
    CallList list;
    list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).add(f.pointer(3));
    list.options();
    list.option(14280).add(f.pointer(19));
    imsl::add_given(f, list,
                    {{10, 13350, Pass::Switch},
                     {6, 20900, Pass::Value},
                     {8, 15050},
                     {7, 15400},
                     {9, 11790},
                     {12, 10090},
                     {11, 14220},
                     {14, 15490},
                     {15, 10700},
                     {17, 14110}});
    if (want_record) list.option(14140).add(record.slot_word());
    JIX_ImslCallArgs(f.single() ? imsls_20202 : imsls_20203, list.list());
  }
  f.check(S);  // raises on an error; the record is freed on the way out
  if (f.given(16) || f.given(18)) {
    f.enter("MULTIREGRESS");
    CallList list;
    list.add(jixnum_ptr(*record.slot(), JIXNUM_T_UNDEF, -1));
    list.options();
    if (f.given(18)) list.option(10720).add(f.pointer(18));
    if (f.given(16)) list.option(10740).add(f.pointer(16));
    JIX_ImslCallArgs(f.single() ? imsls_20104 : imsls_20105, list.list());
    f.check(S);
  }
  // When the library made no record, argument 13 is left as it was and no error is raised.
  if (!f.given(13) || !record.made()) return;
  // Without argument 6 the library fits one dependent variable (its
  // default), and the array is sized for that.
  const int64_t D = f.given(6) ? f.value(6) : 1, W = f.value(5);
  // K is W plus one for the intercept: W = 2 gives 3, or 2 when argument 10 is given.
  const int64_t K = W + (f.given(10) ? 0 : 1);
  const int32_t elem = f.single() ? 4 : 8;
  const int32_t N = imsl::multi_info_size(D, W, K, elem);
  // Also catches a size that wrapped to a negative number, which would turn into a huge length in
  // the copy below.
  if (N < 160) f.refuse("the regression is too large for PREDICT_INFO");
  TempVar temp;
  auto *out = reinterpret_cast<unsigned char *>(JIX_MakeTempVector(JIX_TYP_BYTE, N, JIX_ARR_FILL_NONE, temp.out()));
  // The copied address words still point into the library's block, which is gone once this routine
  // returns. A reader must therefore relink the image before using it.
  std::memcpy(out + 16, record.bytes(), static_cast<size_t>(N) - 16);
  put_float(out, static_cast<float>(f.precision()));
  put_float(out + 4, static_cast<float>(N));
  // Taken from the copy in the array, so it has to follow the memcpy.
  put_float(out + 8, imsl::image_checksum(out + 16, static_cast<size_t>(N) - 16));
  // The vector is created without a fill, so these unused header bytes would otherwise be
  // indeterminate.
  std::memset(out + 12, 0, 4);
  JIX_VarCopy(temp.release(), f.arg(13).var);
}

// POLYREGRESS: 2 x; 3 y; 4 nobs; 5 degree; 6 (15400); 7 (14220); 8
// (10090); 9 (11210); 10 the prediction information out (13840); 11
// (14690); 12 (14720); 13 (14730); 14 (15490); 15 (15520); 16 the
// coefficients (14280).
void jix_imsl_mathstat_174(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("POLYREGRESS", argc, argv, specs, 15);
  LibraryBlock record(S);
  {
    CallList list;
    list.integer(f.value(5)).add(f.pointer(2)).add(f.pointer(3)).integer(f.value(4));
    list.options();
    list.option(14280).add(f.pointer(16));
    imsl::add_given(f, list,
                    {{6, 15400},
                     {12, 14720},
                     {11, 14690},
                     {8, 10090},
                     {7, 14220},
                     {14, 15490},
                     {15, 15520},
                     {9, 11210},
                     {13, 14730}});
    if (f.given(10)) list.option(13840).add(record.slot_word());
    JIX_ImslCallArgs(f.single() ? imsls_20102 : imsls_20103, list.list());
  }
  f.check(S);
  if (!f.given(10) || !record.made()) return;
  const int32_t elem = f.single() ? 4 : 8;
  // The count that sizes the image comes from the record itself, at an offset that depends on the
  // precision.
  const int64_t P = read_i64(record.bytes() + (f.precision() == 4 ? 64 : 96));
  // With P = 3 in double this is 60 + 22 * 8 = 236 bytes, 12 of them header.
  const int32_t N = static_cast<int32_t>(60u + (4u * static_cast<uint32_t>(P) + 10u) * static_cast<uint32_t>(elem));
  if (N < 60) f.refuse("the regression is too large for PREDICT_INFO");
  TempVar temp;
  auto *out = reinterpret_cast<unsigned char *>(JIX_MakeTempVector(JIX_TYP_BYTE, N, JIX_ARR_FILL_NONE, temp.out()));
  std::memcpy(out + 12, record.bytes(), static_cast<size_t>(N) - 12);
  // The layout differs from MULTIREGRESS: checksum at 0, length at 4, precision at 8, and the
  // image from 12 instead of 16.
  put_float(out + 8, static_cast<float>(f.precision()));
  put_float(out + 4, static_cast<float>(N));
  put_float(out, imsl::image_checksum(out + 12, static_cast<size_t>(N) - 12));
  JIX_VarCopy(temp.release(), f.arg(10).var);
}

// HYPOTH_PARTIAL: 2 the prediction information; 3 its N; 4 accepted; 5 the
// number of hypothesis rows (32 bits); 6 the hypothesis; 7 (20945); 8
// (20946); 9 (20947); 10 (20944); 11 the result out (64-bit).
void jix_imsl_mathstat_278(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Flag),    req(Arg::Value32),
                                  req(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("HYPOTH_PARTIAL", argc, argv, specs, 10);
  const int64_t N = f.value(3);
  // The image must lie within the array given, and its sizes must be the
  // ones it was made with: nothing is read beyond the array.
  const imsl::ArgData &info = f.arg(2);
  // The lower bound of 160 also covers the three size words read next, which end at byte 56.
  if (info.type != JIX_TYP_BYTE || N < 160 || N > info.count) f.refuse(kInvalidInfo);
  const auto *src = reinterpret_cast<const unsigned char *>(info.data);
  const int64_t D = read_i64(src + 16 + 16), K = read_i64(src + 16 + 24), KW = read_i64(src + 16 + 32);
  // KW is the intercept's share of K, 0 or 1, so the difference gives back W.
  const int64_t W = K - KW;
  const int32_t elem = f.precision() == 5 ? 8 : 4;
  // The size is recomputed in the precision of this call, so information made in the other one is
  // refused: D = 1, W = 2, K = 3 needs 392 bytes in double but 276 in single.
  if (D < 1 || D > 0xffff || K < 1 || K > 0xffff || (KW != 0 && KW != 1) || W < 1 ||
      imsl::multi_info_size(D, W, K, elem) != N)
    f.refuse(kInvalidInfo);
  JIX_VPTR scratch_var = nullptr;
  // Relinking writes into the record, so it works on a scratch copy and leaves the caller's array
  // unchanged. The holder keeps the scratch alive until the library call is over.
  char *scratch = JIX_GetScratch(&scratch_var, N - 16, 1);
  TempVar scratch_hold;
  *scratch_hold.out() = scratch_var;
  std::memcpy(scratch, src + 16, static_cast<size_t>(N) - 16);
  void *single_rec = nullptr, *double_rec = nullptr;
  JIX_ImslRelinkRegression(D, W, K, &single_rec, &double_rec, scratch, f.precision() == 5 ? 1 : 0);
  void *rec = f.precision() == 5 ? double_rec : single_rec;
  CallList list;
  list.add(jixnum_ptr(rec, JIXNUM_T_BYTE, N - 16)).integer(f.value(5)).add(f.pointer(6));
  list.options();
  imsl::add_given(f, list, {{9, 20947}, {10, 20944}, {7, 20945}, {8, 20946}});
  const int64_t result = JIX_ImslCallArgs(f.precision() == 5 ? imsls_20343 : imsls_20342, list.list());
  // Stored ahead of the check, so argument 11 is already written if the check raises.
  store_integer(f.arg(11), result);
  f.check(S);
}
