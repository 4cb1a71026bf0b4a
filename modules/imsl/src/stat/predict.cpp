// Prediction and hypothesis tests on regression fits: the readers of the
// prediction-information arrays that MULTIREGRESS and POLYREGRESS make. Each
// validates the array where it must, copies the record image into scratch
// memory, rebuilds the record's address words and hands it to the library.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "regress.hpp"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::read_i64;
using imsl::TempVar;

namespace {

constexpr const char *kInvalidMulti = "PREDICT_INFO is not valid, it must be exactly as returned by MULTIREGRESS";
constexpr const char *kInvalidPoly = "PREDICT_INFO is not valid, it must be exactly as returned by POLYREGRESS";

// Raises "IMSL Error: <text>." after stepping the ring back: nothing has
// been written yet.
[[noreturn]] void reject(Frame &f, const char *text) {
  f.leave_now();
  JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_ERROR, MSG_LONGJMP, text);
  throw std::logic_error("unreachable");  // MSG_LONGJMP does not return
}

float read_f32(const unsigned char *at) {
  float v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A header field truncated toward zero equals v (NaN and infinities never do).
bool field_is(float field, int64_t v) {
  return std::isfinite(field) && std::trunc(static_cast<double>(field)) == static_cast<double>(v);
}

// The array of argument k as bytes: its data when it is a byte array that
// holds at least n bytes, else null.
const unsigned char *info_bytes(const Frame &f, int k, int64_t n, int64_t header) {
  const imsl::ArgData &a = f.arg(k);
  if (!a.present || a.type != JIX_TYP_BYTE || !a.data || n < header || n > a.count) return nullptr;
  return reinterpret_cast<const unsigned char *>(a.data);
}

// The checks of a multiple-regression array common to its readers: length,
// precision code 4 or 5, checksum. Returns the stored code.
int check_multi(Frame &f, const unsigned char *info, int64_t N) {
  if (!info || !field_is(read_f32(info + 4), N)) reject(f, kInvalidMulti);
  const float code = read_f32(info);
  const int stored = field_is(code, 5) ? 5 : field_is(code, 4) ? 4 : 0;
  if (stored == 0) reject(f, kInvalidMulti);
  const float sum = imsl::image_checksum(info + 16, static_cast<size_t>(N) - 16);
  if (!(sum == read_f32(info + 8))) reject(f, kInvalidMulti);
  return stored;
}

// The sizes of a multiple-regression image, read from the array. An image
// whose sizes do not give back N, or that lies beyond the array, is refused
// before any byte is copied: the record could not be read within it.
struct MultiSizes {
  int64_t D, W, K;
};

MultiSizes multi_sizes(Frame &f, const unsigned char *info, int64_t N, int elem) {
  if (!info || N < 160) reject(f, kInvalidMulti);
  const int64_t D = read_i64(info + 32), K = read_i64(info + 40), KW = read_i64(info + 48);
  const int64_t W = K - KW;
  if (D < 1 || D > 0xffff || K < 1 || K > 0xffff || (KW != 0 && KW != 1) || W < 1 ||
      imsl::multi_info_size(D, W, K, elem) != N)
    reject(f, kInvalidMulti);
  return {D, W, K};
}

// A copy of the record image (bytes `skip` .. N - 1) in scratch memory of
// a temporary, freed when this goes out of scope.
class ScratchRecord {
 public:
  ScratchRecord(const unsigned char *info, int64_t N, int64_t skip) {
    bytes_ = JIX_GetScratch(hold_.out(), N - skip, 1);
    std::memcpy(bytes_, info + skip, static_cast<size_t>(N - skip));
  }
  unsigned char *bytes() { return reinterpret_cast<unsigned char *>(bytes_); }

 private:
  TempVar hold_;
  char *bytes_ = nullptr;
};

// Rebuilds a copied multiple-regression record; its address in the
// precision given.
void *relink_multi(ScratchRecord &copy, const MultiSizes &s, bool dbl) {
  void *single_rec = nullptr, *double_rec = nullptr;
  JIX_ImslRelinkRegression(s.D, s.W, s.K, &single_rec, &double_rec, copy.bytes(), dbl ? 1 : 0);
  return dbl ? double_rec : single_rec;
}

jixnum_word record_word(void *rec, int64_t bytes) { return jixnum_ptr(rec, JIXNUM_T_BYTE, bytes); }

// The options the two prediction procedures share, from argument `first`
// on: three inputs, three paired outputs (second block n elements on), six
// outputs.
void prediction_options(const Frame &f, CallList &list, int first, int64_t n) {
  static const int64_t single_codes[] = {15400, 18000, 15535};
  static const int64_t pair_codes[] = {14425, 13830, 13810};
  static const int64_t tail_codes[] = {12750, 14220, 14760, 11160, 11010, 11200};
  int k = first;
  for (int64_t code : single_codes) {
    if (f.given(k)) list.option(code).add(f.pointer(k));
    ++k;
  }
  for (int64_t code : pair_codes) {
    if (f.given(k)) list.option(code).add(f.pointer(k)).add(f.pointer(k, n));
    ++k;
  }
  for (int64_t code : tail_codes) {
    if (f.given(k)) list.option(code).add(f.pointer(k));
    ++k;
  }
}

}  // namespace

// POLYPREDICT: 2 the polynomial prediction information; 3 N; 4 x; 5 n;
// 6-8 (15400, 18000, 15535); 9-11 paired (14425, 13830, 13810); 12-17
// (12750, 14220, 14760, 11160, 11010, 11200); 18 the predictions (14280).
void jix_imsl_mathstat_173(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Address), req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("POLYPREDICT", argc, argv, specs, 17);
  const int64_t N = f.value(3), n = f.value(5);
  const unsigned char *info = info_bytes(f, 2, N, 12);
  if (!info || !field_is(read_f32(info + 4), N)) reject(f, kInvalidPoly);
  const float code = read_f32(info + 8);
  const int stored = field_is(code, 5) ? 5 : field_is(code, 4) ? 4 : 0;
  if (stored == 0) reject(f, kInvalidPoly);
  if (stored != f.precision()) {
    if (stored == 4) reject(f, "Single precision must be used for the with the input PREDICT_INFO array");
    reject(f, "Double precision must be used for the with the input PREDICT_INFO array");
  }
  if (!(imsl::image_checksum(info + 12, static_cast<size_t>(N) - 12) == read_f32(info))) reject(f, kInvalidPoly);
  // the image's degree must give back N: its arrays then lie within it
  const bool dbl = stored == 5;
  const int64_t elem = dbl ? 8 : 4, fixed = dbl ? 104 : 72;
  if (N < 12 + fixed) reject(f, kInvalidPoly);
  const int64_t P = read_i64(info + 12 + (dbl ? 96 : 64));
  if (P < 1 || P > 0xffffff || 60 + (4 * P + 10) * elem != N) reject(f, kInvalidPoly);
  ScratchRecord copy(info, N, 12);
  unsigned char *rec = copy.bytes();
  const int64_t first = dbl ? 64 : 32;
  const int64_t start[4] = {fixed, fixed + P * elem, fixed + 2 * P * elem, fixed + (3 * P + 1) * elem};
  for (int i = 0; i < 4; ++i) {
    void *addr = rec + start[i];
    std::memcpy(rec + first + 8 * i, &addr, sizeof addr);
  }
  {
    CallList list;
    list.add(record_word(rec, N - 12)).integer(n).add(f.pointer(4));
    list.options();
    list.option(14280).add(f.pointer(18));
    prediction_options(f, list, 6, n);
    JIX_ImslCallArgs(dbl ? imsls_20129 : imsls_20128, list.list());
  }
  f.check(S);
}

// MULTIPREDICT: 2 the multiple-regression prediction information; 3 N; 4
// x; 5 the number of independent variables x implies; 6 n; 7-18 as
// POLYPREDICT's 6-17; 19 the predictions (14280).
void jix_imsl_mathstat_161(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("MULTIPREDICT", argc, argv, specs, 18);
  const int64_t N = f.value(3), n = f.value(6);
  const unsigned char *info = info_bytes(f, 2, N, 16);
  const int stored = check_multi(f, info, N);
  if (stored != f.precision()) reject(f, kInvalidMulti);
  const bool dbl = stored == 5;
  const MultiSizes sizes = multi_sizes(f, info, N, dbl ? 8 : 4);
  ScratchRecord copy(info, N, 16);
  void *rec = relink_multi(copy, sizes, dbl);
  if (f.value(5) != sizes.W)
    reject(f,
           "The number of independent variables, as determined by X, does not match what is contained in "
           "PREDICT_INFO");
  {
    CallList list;
    list.add(record_word(rec, N - 16)).integer(n).add(f.pointer(4));
    list.options();
    list.option(14280).add(f.pointer(19));
    prediction_options(f, list, 7, n);
    JIX_ImslCallArgs(dbl ? imsls_20107 : imsls_20106, list.list());
  }
  f.check(S);
}

// HYPOTH_TEST: 2 the prediction information; 3 N; 4 read only; 5 a number
// of the working precision; 6 the hypothesis; 7 read only; 8 and 9 (15180);
// 10-13 paired statistic and p-value (20950-20953); 14 the result.
void jix_imsl_mathstat_273(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Flag),    req(Arg::Real),
                                  req(Arg::Address), opt(Arg::Flag),    opt(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("HYPOTH_TEST", argc, argv, specs, 13);
  const int64_t N = f.value(3);
  const bool dbl = f.precision() == 5;
  // The array is trusted, but its image must lie within it.
  const MultiSizes sizes = multi_sizes(f, info_bytes(f, 2, N, 16), N, dbl ? 8 : 4);
  ScratchRecord copy(info_bytes(f, 2, N, 16), N, 16);
  void *rec = relink_multi(copy, sizes, dbl);
  jixnum_value v = jixnum_none();
  {
    CallList list;
    list.add(record_word(rec, N - 16)).real(f.real(5), !dbl).add(f.pointer(6));
    list.options();
    if (f.given(9)) list.option(15180).integer(f.value(8)).add(f.pointer(9));
    for (int k = 10; k <= 13; ++k)
      if (f.given(k)) list.option(20950 + (k - 10)).add(f.pointer(k)).add(f.pointer(k, 1));
    v = JIX_ImslCall(dbl ? imsls_20367 : imsls_20366, list.list());
  }
  f.store_real(14, v);
  f.check(S);
}

// HYPOTH_SCPH: 2 the prediction information; 3 N; 4, 7, 10 read only; 5
// and 6 arrays; 8 and 12 (15180); 9 the count; 11 (20943); 13 the
// hypothesis SSCP matrix (14280).
void jix_imsl_mathstat_274(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Flag),    req(Arg::Address),
                                  req(Arg::Address), opt(Arg::Flag),    opt(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("HYPOTH_SCPH", argc, argv, specs, 12);
  const int64_t N = f.value(3);
  const bool dbl = f.precision() == 5;
  const MultiSizes sizes = multi_sizes(f, info_bytes(f, 2, N, 16), N, dbl ? 8 : 4);
  ScratchRecord copy(info_bytes(f, 2, N, 16), N, 16);
  void *rec = relink_multi(copy, sizes, dbl);
  {
    CallList list;
    list.add(record_word(rec, N - 16)).integer(f.value(9)).add(f.pointer(6)).add(f.pointer(5));
    list.options();
    list.option(14280).add(f.pointer(13));
    if (f.given(12)) list.option(15180).integer(f.value(8)).add(f.pointer(12));
    if (f.given(11)) list.option(20943).add(f.pointer(11));
    JIX_ImslCall(dbl ? imsls_20365 : imsls_20364, list.list());
  }
  f.check(S);
}

// The check and size query of the hypothesis procedures: 0 read; 1 the
// prediction information; 2 N; 3 D out; 4 K out (optional); 5 the array's
// precision code out. No status variable, no library call.
void jix_imsl_mathstat_272(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f(Frame::EnterLater{"HYPOTH_TEST"}, argc, argv, specs, 4);
  f.enter(f.given(4) ? "HYPOTH_SCPH" : "HYPOTH_TEST");
  const int64_t N = f.value(2);
  const imsl::ArgData &a = f.arg(1);
  const unsigned char *info = (a.type == JIX_TYP_BYTE && a.data && N >= 16 && N <= a.count)
                                  ? reinterpret_cast<const unsigned char *>(a.data)
                                  : nullptr;
  const int stored = check_multi(f, info, N);
  if (N < 64) reject(f, kInvalidMulti);  // D and K lie at bytes 32-47
  imsl::store_integer(f.arg(3), read_i64(info + 32));
  if (f.given(4)) imsl::store_integer(f.arg(4), read_i64(info + 40));
  imsl::store_integer(f.arg(5), stored == 5 ? 5 : 4);
}
