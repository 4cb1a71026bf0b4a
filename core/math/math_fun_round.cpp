// The finiteness test (the exported finite and FINITE), ISHFT, and ROUND,
// CEIL and FLOOR: per-type kernels written once as templates and dispatched
// once per call through tables indexed by type code; the element runners of
// the operators split long runs over the thread pool.
#include <math.h>

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "math/math_fun.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// ---- Classification ----------------------------------------------------------

constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
// With kExpMask and kSignBit this splits an IEEE double into its 52 fraction bits, 11 exponent
// bits and the sign. An exponent of all ones marks infinity when the fraction is zero and NaN when
// it is not.
constexpr uint64_t kFracMask = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kSignBit = 0x8000000000000000ull;

// The order is fixed by kFiniteTables, whose rows are indexed by these values; kTestCount is only
// the row count.
enum Test { kFinite, kInfAny, kInfPos, kInfNeg, kNanAny, kNanPos, kNanNeg, kTestCount };

// Works on the bit pattern because a NaN's sign cannot be found by comparing values. For example,
// 0xFFF0000000000000 has all exponent bits set, no fraction and the sign bit, so it passes kInfAny
// and kInfNeg but not kInfPos.
template <Test T> bool passes(double x) {
  const uint64_t b = std::bit_cast<uint64_t>(x);
  const bool all_ones = (b & kExpMask) == kExpMask, frac = (b & kFracMask) != 0, neg = (b & kSignBit) != 0;
  switch (T) {
    case kFinite: return !all_ones;
    case kInfAny: return all_ones && !frac;
    case kInfPos: return all_ones && !frac && !neg;
    case kInfNeg: return all_ones && !frac && neg;
    case kNanAny: return all_ones && frac;
    case kNanPos: return all_ones && frac && !neg;
    default: return all_ones && frac && neg;
  }
}

// A complex element is finite when both parts are, and passes the infinity
// and NaN tests when either part does.
template <Test T, class E> UCHAR classify(E v) {
  if constexpr (std::is_same_v<E, JIX_COMPLEX> || std::is_same_v<E, JIX_DCOMPLEX>) {
    // Each part is tested on its own, so a signed test can match on either one: (+Inf, -Inf)
    // passes both kInfPos and kInfNeg.
    if constexpr (T == kFinite)
      return passes<T>(double(v.r)) && passes<T>(double(v.i));
    else
      return passes<T>(double(v.r)) || passes<T>(double(v.i));
  } else {
    // Widening float to double keeps infinities, NaNs and finite values in their class, so one bit
    // test serves both widths.
    return passes<T>(double(v));
  }
}

template <Test T, class E> void finite_kernel(void *src, void *dst, JIX_MEMINT n) {
  auto s = static_cast<const E *>(src);
  auto d = static_cast<UCHAR *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = classify<T>(s[i]);
}

// Integer elements are always finite and never infinite or NaN.
template <UCHAR Fill> void fill_kernel(void *, void *dst, JIX_MEMINT n) {
  auto d = static_cast<UCHAR *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = Fill;
}

using KernelTable = std::array<JIX_UOP_KERNEL, JIX_NUM_TYPES>;

// Builds the row for one test at compile time. Type codes not assigned here keep the null kernel
// from the empty initializer.
template <Test T> constexpr KernelTable make_finite_table() {
  constexpr JIX_UOP_KERNEL fill = T == kFinite ? fill_kernel<1> : fill_kernel<0>;
  KernelTable t{};
  for (int type :
       {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_LONG, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64, JIX_TYP_ULONG64})
    t[type] = fill;
  t[JIX_TYP_FLOAT] = finite_kernel<T, float>;
  t[JIX_TYP_DOUBLE] = finite_kernel<T, double>;
  t[JIX_TYP_COMPLEX] = finite_kernel<T, JIX_COMPLEX>;
  t[JIX_TYP_DCOMPLEX] = finite_kernel<T, JIX_DCOMPLEX>;
  return t;
}

struct FiniteTables {
  KernelTable t[kTestCount];
};
// Rows must stay in the order of Test, since mathfun_finite picks one with t[test].
constexpr FiniteTables kFiniteTables{{make_finite_table<kFinite>(), make_finite_table<kInfAny>(),
                                      make_finite_table<kInfPos>(), make_finite_table<kInfNeg>(),
                                      make_finite_table<kNanAny>(), make_finite_table<kNanPos>(),
                                      make_finite_table<kNanNeg>()}};

// ---- Bit shifts --------------------------------------------------------------

template <class E> E shift_value(E x, JIX_LONG s) {
  using U = std::make_unsigned_t<E>;
  constexpr JIX_LONG w = sizeof(E) * 8;
  // The unsigned copy makes right shifts bring in zeros instead of the sign: a 16-bit -1 shifted
  // by -4 gives 0x0FFF, which is 4095.
  const U u = static_cast<U>(x);
  // Counts of the full width or more give 0 explicitly, because C++ leaves such shifts undefined.
  // Narrow types are shifted as int, and the cast back to U drops the bits pushed out: byte 200
  // shifted by 1 is 400, stored as 144.
  if (s >= 0) return s < w ? static_cast<E>(static_cast<U>(u << s)) : E(0);
  return -s < w ? static_cast<E>(static_cast<U>(u >> -s)) : E(0);
}

// Rotation by the count modulo the width.
template <class E> E rotate_value(E x, JIX_LONG s) {
  using U = std::make_unsigned_t<E>;
  constexpr JIX_LONG w = sizeof(E) * 8;
  // The remainder keeps the sign of the count, and std::rotl turns right for a negative one. For a
  // byte 0x81, a count of 1 or 9 gives 0x03 and -1 gives 0xC0.
  return static_cast<E>(std::rotl(static_cast<U>(x), static_cast<int>(s % w)));
}

template <class E, bool Rotate> void shift_kernel(void *a, void *b, void *c, JIX_MEMINT n, int a_adv, int b_adv) {
  auto x = static_cast<const E *>(a);
  auto s = static_cast<const JIX_LONG *>(b);
  auto r = static_cast<E *>(c);
  // A step of 0 rereads element 0 on each pass, which is how a scalar operand is spread over an
  // array.
  const JIX_MEMINT da = a_adv ? 1 : 0, db = b_adv ? 1 : 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if constexpr (Rotate)
      r[i] = rotate_value(x[i * da], s[i * db]);
    else
      r[i] = shift_value(x[i * da], s[i * db]);
  }
}

using ShiftTable = JIX_BOP_KERNEL[JIX_NUM_TYPES];

// Only the integer types get a kernel. The others stay null, and mathfun_ishft reports an error
// when it finds a null entry.
template <bool Rotate> struct ShiftTables {
  ShiftTable t{};
  constexpr ShiftTables() {
    t[JIX_TYP_BYTE] = shift_kernel<UCHAR, Rotate>;
    t[JIX_TYP_INT] = shift_kernel<int16_t, Rotate>;
    t[JIX_TYP_LONG] = shift_kernel<int32_t, Rotate>;
    t[JIX_TYP_UINT] = shift_kernel<uint16_t, Rotate>;
    t[JIX_TYP_ULONG] = shift_kernel<uint32_t, Rotate>;
    t[JIX_TYP_LONG64] = shift_kernel<int64_t, Rotate>;
    t[JIX_TYP_ULONG64] = shift_kernel<uint64_t, Rotate>;
  }
};
constexpr ShiftTables<false> kShiftTable;
constexpr ShiftTables<true> kRotateTable;

// ---- Rounding ----------------------------------------------------------------

// The processor's truncating conversion: values outside the result type
// (and NaN) give its most negative value.
template <class R, class F> R truncate_to(F x) {
  // The minimum is a power of two and so exact in float and double, while the maximum may not be:
  // 2147483647 has no float value. Hence the upper bound is the negated minimum, 2147483648, and
  // is exclusive.
  constexpr F lo = F(std::numeric_limits<R>::min()), hi = -lo;
  // Written as a negated range test so that NaN, which fails both comparisons, also lands here.
  // For a 32-bit result, 3e9 gives -2147483648.
  if (!(x >= lo && x < hi)) return std::numeric_limits<R>::min();
  return static_cast<R>(x);
}

// Steps by one with wrap-around, as the processor's integer add would.
template <class R> R step(R t, int by) {
  using U = std::make_unsigned_t<R>;
  // The sum is done in unsigned arithmetic because signed overflow is undefined. The minimum
  // stepped by -1 becomes the maximum.
  return static_cast<R>(static_cast<U>(t) + static_cast<U>(static_cast<R>(by)));
}

enum RoundKind { kRound, kCeil, kFloor };

template <RoundKind K, class R, class F> R round_value(F x) {
  if constexpr (K == kRound) {
    // The half is added in double even for float input. The float just below 0.5 plus 0.5 would
    // round up to 1 in float arithmetic, but stays below 1 in double and truncates to 0. Halves go
    // away from zero: 2.5 gives 3 and -2.5 gives -3.
    double d = x;
    return truncate_to<R>(d < 0 ? d - 0.5 : d + 0.5);
  } else {
    R t = truncate_to<R>(x);
    // A difference means truncation dropped a fraction or the value was out of range. Truncation
    // moves toward zero, so only CEIL of positives and FLOOR of the rest need a step: CEIL of 2.3
    // goes from 2 to 3, FLOOR of -2.3 from -2 to -3, while CEIL of -2.3 stays -2.
    if (F(t) != x) {
      if (K == kCeil && x > 0) return step(t, 1);
      if (K == kFloor && !(x > 0)) return step(t, -1);
    }
    return t;
  }
}

// Complex input is rounded by its real part alone; the imaginary part is ignored. Element i is
// read before it is written, which the in-place case in JIX_RoundCommon relies on.
template <RoundKind K, class R, class E> void round_kernel(void *src, void *dst, JIX_MEMINT n) {
  auto s = static_cast<const E *>(src);
  auto d = static_cast<R *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<E, JIX_COMPLEX> || std::is_same_v<E, JIX_DCOMPLEX>)
      d[i] = round_value<K, R>(s[i].r);
    else
      d[i] = round_value<K, R>(s[i]);
  }
}

// Only the floating and complex types have entries, as JIX_RoundCommon handles integer input
// before looking here.
template <RoundKind K, class R> constexpr KernelTable make_round_table() {
  KernelTable t{};
  t[JIX_TYP_FLOAT] = round_kernel<K, R, float>;
  t[JIX_TYP_DOUBLE] = round_kernel<K, R, double>;
  t[JIX_TYP_COMPLEX] = round_kernel<K, R, JIX_COMPLEX>;
  t[JIX_TYP_DCOMPLEX] = round_kernel<K, R, JIX_DCOMPLEX>;
  return t;
}

// One table per result type, chosen by the L64 keyword.
struct RoundTables {
  KernelTable long_table, long64_table;
};
constexpr RoundTables kRoundTables{make_round_table<kRound, JIX_LONG>(), make_round_table<kRound, JIX_LONG64>()};
constexpr RoundTables kCeilTables{make_round_table<kCeil, JIX_LONG>(), make_round_table<kCeil, JIX_LONG64>()};
constexpr RoundTables kFloorTables{make_round_table<kFloor, JIX_LONG>(), make_round_table<kFloor, JIX_LONG64>()};

bool is_integer_type(int t) {
  switch (t) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}

JIX_VPTR JIX_RoundCommon(int argc, JIX_VPTR argv[], char *argk, const RoundTables &tables) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int l64;
    JIX_TPOOL_KW tp;
  };
  static const JIX_KW_ITEM kw_pars[] = {{"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, l64)},
                                        JIX_TPOOL_KW_ENTRIES(Kw, tp, 1),
                                        {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  Kw &kw = scope.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  JIX_VPTR v = plain[0];
  // Integers are already whole, so without L64 the argument itself is returned, with its own type
  // and no copy.
  if (is_integer_type(v->type)) return kw.l64 ? JIX_VarTypeConvert(v, JIX_TYP_LONG64) : v;
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  // Saved before the in-place branch changes v->type; the split call still needs the type the data
  // had on entry.
  const int src_type = v->type;
  JIX_UOP_KERNEL kernel = (kw.l64 ? tables.long64_table : tables.long_table)[src_type];
  JIX_MEMINT n;
  char *data;
  JIX_VarGetData(v, &n, &data, 1);
  JIX_VPTR result = v;
  char *rdata = data;
  const int rtype = kw.l64 ? JIX_TYP_LONG64 : JIX_TYP_LONG;
  // Only a temporary may be overwritten, since a named variable would lose its value. L64 is
  // excluded because its elements are wider than a float.
  if (src_type == JIX_TYP_FLOAT && !kw.l64 && (v->flags & JIX_VAR_TEMP)) {
    v->type = JIX_TYP_LONG;  // same element size: overwritten in place
  } else {
    rdata = JIX_VarMakeTempFromTemplate(v, rtype, nullptr, &result, 0);
  }
  JIX_OperUnarySplit(kernel, src_type, data, rtype, rdata, n, 1, &kw.tp);
  return result;
}

}  // namespace

JIX_VPTR mathfun_finite(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int sign, mode;
    JIX_TPOOL_KW tp;
  };
  static const JIX_KW_ITEM kw_pars[] = {
      {"INFINITY", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(Kw, mode)},
      {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(Kw, mode)},
      {"SIGN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, sign)},
      JIX_TPOOL_KW_ENTRIES(Kw, tp, 1),
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  Kw &kw = scope.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // INFINITY and NAN share the field mode, as 1 and 2, so a larger value means both were set.
  if (kw.mode > 2) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  JIX_VPTR v = plain[0];
  JIX_VPTR converted = nullptr;
  // Strings are tested by their converted float value.
  if (v->type == JIX_TYP_STRING) v = converted = JIX_VarTypeConvert(v, JIX_TYP_FLOAT);
  JIX_MEMINT n;
  char *data;
  JIX_VarGetData(v, &n, &data, 1);
  JIX_VPTR result;
  char *rdata = JIX_VarMakeTempFromTemplate(v, JIX_TYP_BYTE, nullptr, &result, 0);
  // SIGN matters only along with INFINITY or NAN: zero accepts either sign, positive and negative
  // narrow the test.
  Test test = kFinite;
  if (kw.mode == 1)
    test = kw.sign == 0 ? kInfAny : kw.sign > 0 ? kInfPos : kInfNeg;
  else if (kw.mode == 2)
    test = kw.sign == 0 ? kNanAny : kw.sign > 0 ? kNanPos : kNanNeg;
  JIX_OperUnarySplit(kFiniteTables.t[test][v->type], v->type, data, JIX_TYP_BYTE, rdata, n, 1, &kw.tp);
  // Released only after the kernel has run, because data points into it, and only if the
  // conversion made a new variable.
  if (converted && converted != plain[0]) JIX_Deltmp(converted);
  return result;
}

JIX_VPTR mathfun_ishft(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int circular;
    JIX_TPOOL_KW tp;
  };
  static const JIX_KW_ITEM kw_pars[] = {
      {"CIRCULAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, circular)},
      JIX_TPOOL_KW_ENTRIES(Kw, tp, 1),
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  Kw &kw = scope.kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  JIX_VPTR p1 = plain[0];
  JIX_VarEnsureSimple(p1);
  nrdrv::Temps temps;  // the LONG copy of P2
  JIX_VPTR p2 = JIX_VarTypeConvert(plain[1], JIX_TYP_LONG);
  // Owned only when conversion made a new variable; otherwise p2 is the caller's argument.
  if (p2 != plain[1]) temps.own(p2);
  const bool p1_arr = p1->flags & JIX_VAR_ARRAY, p2_arr = p2->flags & JIX_VAR_ARRAY;
  const JIX_MEMINT n2 = p2_arr ? p2->value.arr->n_elts : 1;
  JIX_VPTR shape = p2_arr ? p2 : nullptr;
  JIX_MEMINT count = n2;
  // The shorter array sets the result, and P1 wins a tie: 5 and 3 elements give 3 in P2's shape.
  // With a scalar P2 the result follows P1, and with a scalar P1 it follows P2.
  if (p1_arr) {
    JIX_MEMINT n1 = p1->value.arr->n_elts;
    if (n2 == 1 || n1 <= n2) {
      shape = p1;
      count = n1;
    }
  }
  JIX_BOP_KERNEL kernel = (kw.circular ? kRotateTable.t : kShiftTable.t)[p1->type];
  if (!kernel) JIX_MessageVarError(JIX_M_ISHFT_BADTYPE, p1, MSG_LONGJMP);
  JIX_VPTR result;
  void *rdata;
  // One-element results come back as scalars, even when the operands are arrays.
  if (count == 1 || !shape) {
    result = JIX_Gettmp();
    result->type = p1->type;
    rdata = &result->value;
  } else {
    rdata = JIX_VarMakeTempFromTemplate(shape, p1->type, nullptr, &result, 0);
  }
  void *d1 = p1_arr ? static_cast<void *>(p1->value.arr->data) : static_cast<void *>(&p1->value);
  void *d2 = p2_arr ? static_cast<void *>(p2->value.arr->data) : static_cast<void *>(&p2->value);
  JIX_OperBinarySplit(kernel, p1->type, d1, JIX_TYP_LONG, d2, p1->type, rdata, count, p1_arr, p2_arr, &kw.tp);
  return result;
}

JIX_VPTR mathfun_round(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_RoundCommon(argc, argv, argk, kRoundTables);
}
JIX_VPTR mathfun_ceil(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_RoundCommon(argc, argv, argk, kCeilTables);
}
JIX_VPTR mathfun_floor(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_RoundCommon(argc, argv, argk, kFloorTables);
}

}  // namespace jix

extern "C" {

// Looking at the exponent alone is enough, as infinity and NaN both have it all ones; zero and
// subnormals count as finite.
int JIX_finite(double x) { return (std::bit_cast<uint64_t>(x) & jix::kExpMask) != jix::kExpMask; }

// The system's finiteness test under its C name.
__attribute__((visibility("default"))) int finite(double x) noexcept { return JIX_finite(x); }

}  // extern "C"
