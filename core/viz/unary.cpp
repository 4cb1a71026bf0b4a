// Unary kernels: each slot is a tight loop over contiguous elements with the
// element function inlined, stamped out by templates per operation and type
// code. The dispatcher converts the operand to the slot's work type, makes or
// reuses the result and splits long runs over the thread pool.
#include "viz/unary.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "runtime/values/types.hpp"
#include "viz/convert.hpp"
#include "viz/simd/unary_simd.hpp"

// The kernels below are plain loops left to the compiler's vectoriser, which
// the default optimisation level does not run.
#pragma GCC optimize("tree-vectorize")

namespace jix {

namespace {

// ---- Element functions ------------------------------------------------------

template <class T> using uint_of = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
// A one in the top bit alone: 0x80000000 for a four-byte T, 0x8000000000000000 for an eight-byte
// one. The float functions below mask with it on the bit pattern, so no arithmetic touches the
// other bits.
template <class T> constexpr uint_of<T> sign_bit = uint_of<T>(1) << (sizeof(T) * 8 - 1);

template <class T> T copy_value(T x) { return x; }
template <class T> T abs_int(T x) {
  using U = std::make_unsigned_t<T>;
  // The negation runs in the unsigned type because overflow of a signed negation is undefined.
  return x < 0 ? T(U(0) - U(x)) : x;  // the most negative value stays itself
}
template <class T> T neg_int(T x) {
  using U = std::make_unsigned_t<T>;
  // Unsigned types pass through here too and wrap around: BYTE 1 becomes 255.
  return T(U(0) - U(x));
}
// NOT on integers is bitwise, so BYTE 0 gives 255; the cast drops the bits that integer promotion
// added.
template <class T> T not_int(T x) { return T(~x); }
template <class T> T signum_int(T x) {
  // An unsigned value cannot be below zero, so its signum is 0 or 1.
  if constexpr (std::is_signed_v<T>)
    return T((x > 0) - (x < 0));
  else
    return T(x != 0);
}
template <class T> T abs_float(T x) { return std::bit_cast<T>(std::bit_cast<uint_of<T>>(x) & ~sign_bit<T>); }
// Flipping the bit turns 0 into -0, which the subtraction 0 - x would not do.
template <class T> T neg_float(T x) { return std::bit_cast<T>(std::bit_cast<uint_of<T>>(x) ^ sign_bit<T>); }
// NOT on floats is logical, unlike the bitwise integer form: 1 for zero of either sign, otherwise
// 0, and NaN gives 0 because it compares unequal to zero.
template <class T> T not_float(T x) { return x == 0 ? T(1) : T(0); }
template <class T> T signum_float(T x) {
  // Without this test NaN would give 0, since both comparisons below are false for it.
  if (std::isnan(x)) return std::numeric_limits<T>::quiet_NaN();  // 0x7FC00000 / 0x7FF8000000000000
  return T((x > 0) - (x < 0));
}
template <class C> C neg_complex(C z) { return C{neg_float(z.r), neg_float(z.i)}; }
// Scales z to modulus 1: 3+4i has modulus 5 and gives 0.6+0.8i. Zero has no direction and would
// divide 0 by 0, so it returns zero early.
template <class C> C signum_complex(C z) {
  auto m = complex_modulus(z);
  if (m == 0) return C{0, 0};
  return C{z.r / m, z.i / m};
}
template <class C> part_t<C> phase(C z) { return part_t<C>(std::atan2(double(z.i), double(z.r))); }

// Gives 1 for an empty string, a zero number or a null heap id. Strings are judged by length
// alone, so "0" counts as filled; NaN is not equal to zero and gives 0.
template <class T> UCHAR tilde_value(T x) {
  if constexpr (std::is_same_v<T, JIX_STRING>)
    return x.slen == 0;
  else if constexpr (is_complex_v<T>)
    return x.r == 0 && x.i == 0;
  else
    return x == 0;
}
// Defined as the exact opposite of tilde_value, so the two cannot disagree about NaN or strings.
template <class T> UCHAR istrue_value(T x) { return !tilde_value(x); }

// Real element functions in double precision: the DOUBLE kernels, and for
// FLOAT (widened, then rounded back) the elements at the edges of the vector
// kernels in viz/simd/unary_simd.cpp.
template <class T, double (*F)(double)> T real_fn(T x) { return T(F(double(x))); }
// These wrappers give each library function one plain double-to-double signature, so that it can
// be the template argument F of real_fn.
double c_acos(double x) { return std::acos(x); }
double c_asin(double x) { return std::asin(x); }
double c_atan(double x) { return std::atan(x); }
double c_cos(double x) { return std::cos(x); }
double c_cosh(double x) { return std::cosh(x); }
double c_exp(double x) { return std::exp(x); }
double c_log(double x) { return std::log(x); }
double c_log10(double x) { return std::log10(x); }
// Base 2 by dividing by the natural logarithm of 2, the same divisor cx_log2 uses for its real
// part.
double c_log2(double x) { return std::log(x) / 0.6931471805599453; }
double c_sin(double x) { return std::sin(x); }
double c_sinh(double x) { return std::sinh(x); }
double c_sqrt(double x) { return std::sqrt(x); }
double c_tan(double x) { return std::tan(x); }
double c_tanh(double x) { return std::tanh(x); }

// Complex element functions.
template <class C> constexpr bool single_v = sizeof(part_t<C>) == 4;

template <class C> C cx_log10(C z) {
  using P = part_t<C>;
  // The factor 1/ln 10 takes the angle from natural to base 10 units. COMPLEX uses the constant
  // rounded to single precision, which differs from the eighth digit on, so merging the two values
  // can change results in the last bits.
  const double f = single_v<C> ? 0.4342944920063019 : 0.43429448190325176;
  return C{P(std::log10(double(complex_modulus(z)))), P(std::atan2(double(z.i), double(z.r)) * f)};
}
template <class C> C cx_log2(C z) {
  using P = part_t<C>;
  // The factor 1/ln 2 for the angle, again rounded to single precision for COMPLEX.
  const double f = single_v<C> ? 1.4426950216293335 : 1.4426950408889634;
  return C{P(std::log(double(complex_modulus(z))) / 0.6931471805599453),
           P(std::atan2(double(z.i), double(z.r)) * f)};
}
// Computes w = sqrt((|z| + |x|) / 2) and gets the other part as |y| / (2w), so no nearly equal
// numbers are subtracted. For 3+4i, t = 0.75, d = (1.25 + 0.75) * 2 = 4 and w = 2, giving 2+1i;
// for -3+4i the parts swap to 1+2i.
template <class C> C cx_sqrt(C z) {
  using P = part_t<C>;
  double x = z.r, y = z.i;
  double a = std::fabs(x), b = std::fabs(y), d;
  // Dividing the smaller part by the larger keeps t at most 1, so its square cannot overflow. Both
  // branches yield the same d, (|z| + |x|) / 2.
  if (a > b) {
    double t = single_v<C> ? double(P(P(b) / P(a))) : b / a;
    d = a * 0.5 * (std::sqrt(t * t + 1) + 1);
  } else {
    // A zero operand must leave here, as a / b would be 0 / 0.
    if (b == 0) return C{0, 0};
    double t = single_v<C> ? double(P(P(a) / P(b))) : a / b;
    d = (std::sqrt(t * t + 1) + t) * (b * 0.5);
  }
  double w = std::sqrt(d);
  if constexpr (single_v<C>) w = double(P(w));
  // Halving the smallest DCOMPLEX magnitudes can underflow d to zero, and the divisions by w below
  // would then fail.
  if (w == 0) return C{0, 0};
  if (x >= 0) return C{P(w), P(y * 0.5 / w)};
  // With a negative real part w becomes the imaginary part and takes the sign of y. A y of -0
  // counts as positive, so -4-0i gives 0+2i.
  return C{P(b * 0.5 / w), P(std::signbit(y) && y != 0 ? -w : w)};
}
// w = exp(i z), by the exponential of the same precision.
template <class C> C exp_iz(C z) { return complex_exp(C{neg_float(z.i), z.r}); }
// Needs one exponential only: with w = exp(iz) = u + iv and c = |w|^2, 1/w is (u - iv) / c, and
// sin z = (w - 1/w) / 2i splits into the two parts returned.
template <class C> C cx_sin(C z) {
  using P = part_t<C>;
  C w = exp_iz(z);
  double u = w.r, v = w.i, c = u * u + v * v;
  return C{P((v + v / c) * 0.5), P((u - u / c) * -0.5)};
}
// Uses the same w and 1/w as cx_sin, in cos z = (w + 1/w) / 2. For z = 0, w is 1 and c is 1, so
// the real part is (1 + 1) * 0.5 = 1.
template <class C> C cx_cos(C z) {
  using P = part_t<C>;
  C w = exp_iz(z);
  double u = w.r, v = w.i, c = u * u + v * v;
  return C{P((u + u / c) * 0.5), P((v - v / c) * 0.5)};
}
template <class C> C cx_tan(C z) { return complex_divide(cx_sin(z), cx_cos(z)); }
template <class C> C cx_sinh(C z) {
  using P = part_t<C>;
  // sinh z = (exp(z) - exp(-z)) / 2. The parts are widened to double before the subtraction, so a
  // COMPLEX result is rounded once at the end instead of after each step.
  C e = complex_exp(z), f = complex_exp(neg_complex(z));
  return C{P((double(e.r) - f.r) * 0.5), P((double(e.i) - f.i) * 0.5)};
}
template <class C> C cx_cosh(C z) {
  using P = part_t<C>;
  C e = complex_exp(z), f = complex_exp(neg_complex(z));
  return C{P((double(f.r) + e.r) * 0.5), P((double(f.i) + e.i) * 0.5)};
}
template <class C> C cx_tanh(C z) { return complex_divide(cx_sinh(z), cx_cosh(z)); }
// Here p and q are half the distances of z from -1 and +1. Their difference gives the real part
// through asin or acos, and their sum s, at least 1 in exact arithmetic, gives the size g of the
// imaginary part as ln(s + sqrt(s^2 - 1)). For z = i, p = q = 0.7071 and s = 1.4142, so g =
// 0.8814: asin is 0+0.8814i and acos is pi/2-0.8814i.
template <class C> C cx_asin_acos(C z, bool acos) {
  using P = part_t<C>;
  double x = z.r, y = z.i;
  double p = std::sqrt((x + 1) * (x + 1) + y * y) * 0.5, q = std::sqrt((x - 1) * (x - 1) + y * y) * 0.5;
  double s = p + q, g = std::log(s + std::sqrt(s * s - 1));
  if (acos) return C{P(std::acos(p - q)), P(y < 0 ? g : -g)};
  return C{P(std::asin(p - q)), P(y > 0 ? g : -g)};
}
template <class C> C cx_asin(C z) { return cx_asin_acos(z, false); }
template <class C> C cx_acos(C z) { return cx_asin_acos(z, true); }
// Real part: half the angle of (1 - |z|^2, 2x). Imaginary part: a quarter of the log of the ratio
// of squared distances from -i and +i. For z = 1 this is atan2(2, 0) / 2 = pi/4 and ln(2 / 2) / 4
// = 0.
template <class C> C cx_atan(C z) {
  using P = part_t<C>;
  double x = z.r, y = z.i;
  return C{P(0.5 * std::atan2(2 * x, 1 - x * x - y * y)),
           P(0.25 * std::log(((y + 1) * (y + 1) + x * x) / ((y - 1) * (y - 1) + x * x)))};
}

// ---- Kernels ----------------------------------------------------------------

template <class S, class D, D (*F)(S)> void map_kernel(void *src, void *dst, JIX_MEMINT n) {
  const S *s = static_cast<const S *>(src);
  D *d = static_cast<D *>(dst);
  // Element i is read before it is written, so src and dst may be the same array when S and D have
  // equal size. The dispatcher relies on this for temporaries and for operands converted straight
  // into the result.
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = F(s[i]);
}

// The kernels of one math row: real function and complex function.
// The FLOAT kernels of the math rows: in single precision on vectors, with
// the double-precision function (Exact) for the elements at the edges.
template <int Op, float (*Exact)(float)> void float_math_kernel(void *src, void *dst, JIX_MEMINT n) {
  simd_float_math(Op, static_cast<const float *>(src), static_cast<float *>(dst), n, Exact);
}
// Adapts the typed vector routine to the untyped signature of a table slot; pick() uses it for
// DOUBLE in place of a loop over c_sqrt.
void double_sqrt_kernel(void *src, void *dst, JIX_MEMINT n) {
  simd_double_sqrt(static_cast<const double *>(src), static_cast<double *>(dst), n);
}

// The functions are template arguments rather than stored pointers, so each kernel is compiled
// with its own function and makes no indirect call per element.
template <double (*R)(double), JIX_COMPLEX (*CF)(JIX_COMPLEX), JIX_DCOMPLEX (*CD)(JIX_DCOMPLEX)> struct MathRow {
  template <class T> static constexpr JIX_UOP_KERNEL real() { return map_kernel<T, T, real_fn<T, R>>; }
  // Chosen at compile time: operations without a vector version fall back to the scalar loop,
  // which computes in double and rounds to FLOAT.
  template <int Op> static constexpr JIX_UOP_KERNEL single() {
    if constexpr (simd_float_math_has(Op))
      return float_math_kernel<Op, real_fn<float, R>>;
    else
      return real<float>();
  }
  static constexpr JIX_UOP_KERNEL complex() { return map_kernel<JIX_COMPLEX, JIX_COMPLEX, CF>; }
  static constexpr JIX_UOP_KERNEL dcomplex() { return map_kernel<JIX_DCOMPLEX, JIX_DCOMPLEX, CD>; }
};
// A function template cannot be passed as one of these arguments, so the macro names both the
// COMPLEX and the DCOMPLEX instance of CX.
#define JIX_MATH_ROW(NAME, R, CX) using NAME = MathRow<R, CX<JIX_COMPLEX>, CX<JIX_DCOMPLEX>>
JIX_MATH_ROW(RowAcos, c_acos, cx_acos);
JIX_MATH_ROW(RowAlog, c_log, complex_log);
JIX_MATH_ROW(RowAlog10, c_log10, cx_log10);
JIX_MATH_ROW(RowAlog2, c_log2, cx_log2);
JIX_MATH_ROW(RowAsin, c_asin, cx_asin);
JIX_MATH_ROW(RowAtan, c_atan, cx_atan);
JIX_MATH_ROW(RowCos, c_cos, cx_cos);
JIX_MATH_ROW(RowCosh, c_cosh, cx_cosh);
JIX_MATH_ROW(RowExp, c_exp, complex_exp);
JIX_MATH_ROW(RowSin, c_sin, cx_sin);
JIX_MATH_ROW(RowSinh, c_sinh, cx_sinh);
JIX_MATH_ROW(RowSqrt, c_sqrt, cx_sqrt);
JIX_MATH_ROW(RowTan, c_tan, cx_tan);
JIX_MATH_ROW(RowTanh, c_tanh, cx_tanh);
#undef JIX_MATH_ROW

// The void default marks an operation as not being a math row. A new math operation needs a
// specialisation here; without one pick() would take it through the non-math branches, whose final
// else belongs to NOT.
template <int Op> struct MathOf { using type = void; };
template <> struct MathOf<JIX_UOP_ACOS> { using type = RowAcos; };
template <> struct MathOf<JIX_UOP_ALOG> { using type = RowAlog; };
template <> struct MathOf<JIX_UOP_ALOG10> { using type = RowAlog10; };
template <> struct MathOf<JIX_UOP_ALOG2> { using type = RowAlog2; };
template <> struct MathOf<JIX_UOP_ASIN> { using type = RowAsin; };
template <> struct MathOf<JIX_UOP_ATAN> { using type = RowAtan; };
template <> struct MathOf<JIX_UOP_COS> { using type = RowCos; };
template <> struct MathOf<JIX_UOP_COSH> { using type = RowCosh; };
template <> struct MathOf<JIX_UOP_EXP> { using type = RowExp; };
template <> struct MathOf<JIX_UOP_SIN> { using type = RowSin; };
template <> struct MathOf<JIX_UOP_SINH> { using type = RowSinh; };
template <> struct MathOf<JIX_UOP_SQRT> { using type = RowSqrt; };
template <> struct MathOf<JIX_UOP_TAN> { using type = RowTan; };
template <> struct MathOf<JIX_UOP_TANH> { using type = RowTanh; };

constexpr bool is_integer_code(int t) {
  return t == JIX_TYP_BYTE || t == JIX_TYP_INT || t == JIX_TYP_LONG || t == JIX_TYP_UINT || t == JIX_TYP_ULONG ||
         t == JIX_TYP_LONG64 || t == JIX_TYP_ULONG64;
}
constexpr bool is_complex_code(int t) { return t == JIX_TYP_COMPLEX || t == JIX_TYP_DCOMPLEX; }

// The kernel of slot Code of operation Op.
template <int Op, int Code> constexpr JIX_UOP_KERNEL pick() {
  using T = element_t<Code>;
  using Math = typename MathOf<Op>::type;
  constexpr bool math = !std::is_void_v<Math>;
  if constexpr (Code == JIX_TYP_UNDEF) {
    // The dispatcher rejects undefined operands in oper_check_operand before it would run this
    // entry.
    return JIX_OperIllegalString;
  } else if constexpr (Code == JIX_TYP_STRUCT) {
    // The one empty slot: whoever uses a table directly must exclude structures first, as
    // oper_check_operand does for the dispatcher.
    return nullptr;
  } else if constexpr (Code == JIX_TYP_PTR || Code == JIX_TYP_OBJREF) {
    // The OBJREF functions also accept n = 0 as a request to call an overload method, so they
    // cannot be replaced by the plain loops that PTR uses.
    constexpr bool obj = Code == JIX_TYP_OBJREF;
    if constexpr (Op == JIX_UOP_ISTRUE)
      return JIX_UopIsTrueHvid;
    else if constexpr (Op == JIX_UOP_TILDE)
      return obj ? JIX_UopTildeObjref : map_kernel<JIX_HVID, UCHAR, tilde_value<JIX_HVID>>;
    else if constexpr (Op == JIX_UOP_NOT)
      return obj ? JIX_UopNotObjref : map_kernel<JIX_HVID, UCHAR, tilde_value<JIX_HVID>>;
    else if constexpr (Op == JIX_UOP_MINUSUNARY && obj)
      return JIX_UopMinusObjref;
    else
      return obj ? JIX_OperIllegalObjref : JIX_OperIllegalPtr;
  } else if constexpr (Op == JIX_UOP_TILDE) {
    // TILDE and ISTRUE are settled ahead of the STRING branch because strings are tested as they
    // are; their type maps keep STRING as the work type.
    return map_kernel<T, UCHAR, tilde_value<T>>;
  } else if constexpr (Op == JIX_UOP_ISTRUE) {
    return map_kernel<T, UCHAR, istrue_value<T>>;
  } else if constexpr (Op == JIX_UOP_ATAN_PHASE) {
    // Only complex slots have a phase kernel, and fn_atan selects this operation only for complex
    // arguments.
    if constexpr (is_complex_code(Code))
      return map_kernel<T, part_t<T>, phase<T>>;
    else
      return JIX_OperIllegalFloat;
  } else if constexpr (Code == JIX_TYP_STRING) {
    // The operand arrives converted to FLOAT, except for NOT, which has none.
    if constexpr (Op == JIX_UOP_NOT)
      return JIX_OperIllegalString;
    else
      return pick<Op, JIX_TYP_FLOAT>();
  } else if constexpr (math) {
    // Slots are indexed by the operand's type, but the kernel receives data of the work type.
    // Integer slots therefore hold the FLOAT kernel, matching math_type(), and the two must change
    // together.
    if constexpr (is_integer_code(Code) || Code == JIX_TYP_FLOAT)
      return Math::template single<Op>();
    else if constexpr (Code == JIX_TYP_COMPLEX)
      return Math::complex();
    else if constexpr (Code == JIX_TYP_DCOMPLEX)
      return Math::dcomplex();
    else if constexpr (Op == JIX_UOP_SQRT)
      return double_sqrt_kernel;
    else
      return Math::template real<T>();
  } else if constexpr (is_complex_code(Code)) {
    if constexpr (Op == JIX_UOP_ABS)
      return map_kernel<T, part_t<T>, complex_modulus<T>>;
    else if constexpr (Op == JIX_UOP_MINUSUNARY)
      return map_kernel<T, T, neg_complex<T>>;
    else if constexpr (Op == JIX_UOP_SIGNUM)
      return map_kernel<T, T, signum_complex<T>>;
    else
      return JIX_OperIllegalComplex;  // NOT
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (Op == JIX_UOP_ABS)
      return map_kernel<T, T, abs_float<T>>;
    else if constexpr (Op == JIX_UOP_MINUSUNARY)
      return map_kernel<T, T, neg_float<T>>;
    else if constexpr (Op == JIX_UOP_SIGNUM)
      return map_kernel<T, T, signum_float<T>>;
    else
      return map_kernel<T, T, not_float<T>>;
  } else {
    // Unsigned integers are already their own absolute value, so their slot merely copies.
    if constexpr (Op == JIX_UOP_ABS) {
      if constexpr (std::is_signed_v<T>)
        return map_kernel<T, T, abs_int<T>>;
      else
        return map_kernel<T, T, copy_value<T>>;
    } else if constexpr (Op == JIX_UOP_MINUSUNARY)
      return map_kernel<T, T, neg_int<T>>;
    else if constexpr (Op == JIX_UOP_SIGNUM)
      return map_kernel<T, T, signum_int<T>>;
    else
      return map_kernel<T, T, not_int<T>>;
  }
}

template <int Op, size_t... I>
constexpr std::array<JIX_UOP_KERNEL, JIX_NUM_TYPES> make_table(std::index_sequence<I...>) {
  // The indices expand in order from 0, which is what makes slot number and type code agree.
  return {pick<Op, int(I)>()...};
}
template <size_t... Op>
constexpr std::array<std::array<JIX_UOP_KERNEL, JIX_NUM_TYPES>, JIX_UOP_COUNT> make_tables(
    std::index_sequence<Op...>) {
  return {make_table<int(Op)>(std::make_index_sequence<JIX_NUM_TYPES>{})...};
}

// The addresses of these rows serve as identities: the dispatcher recognises TILDE, and
// cheap_table the light operations, by comparing pointers. A caller passing a copied table would
// lose both.
std::array<std::array<JIX_UOP_KERNEL, JIX_NUM_TYPES>, JIX_UOP_COUNT> g_tables =
    make_tables(std::make_index_sequence<JIX_UOP_COUNT>{});

// ---- Type maps --------------------------------------------------------------

using TypeMaps = std::array<std::array<UCHAR, JIX_NUM_TYPES>, 2>;  // {result, work}

constexpr UCHAR math_type(int t) { return UCHAR((is_integer_code(t) || t == JIX_TYP_STRING) ? JIX_TYP_FLOAT : t); }
constexpr UCHAR string_to_float(int t) { return UCHAR(t == JIX_TYP_STRING ? JIX_TYP_FLOAT : t); }
constexpr UCHAR complex_part(int t) {
  return UCHAR(t == JIX_TYP_COMPLEX ? JIX_TYP_FLOAT : t == JIX_TYP_DCOMPLEX ? JIX_TYP_DOUBLE : t);
}

// Builds both rows for one operation. ABS shows why they differ: COMPLEX is computed as COMPLEX
// but yields FLOAT, while STRING is converted to FLOAT and also yields FLOAT.
constexpr TypeMaps make_maps(int op) {
  TypeMaps m{};
  for (int t = 0; t < JIX_NUM_TYPES; ++t) {
    // Types map to themselves unless a case below says otherwise; undefined and structure codes
    // keep this identity for every operation.
    UCHAR result = UCHAR(t), work = UCHAR(t);
    if (t != JIX_TYP_UNDEF && t != JIX_TYP_STRUCT) {
      switch (op) {
        case JIX_UOP_ABS:
          result = complex_part(string_to_float(t));
          work = string_to_float(t);
          break;
        case JIX_UOP_ATAN_PHASE:
          // The result is derived from the work type, so this line must come first: DCOMPLEX works
          // as DCOMPLEX and yields DOUBLE.
          work = math_type(t);
          result = complex_part(work);
          break;
        case JIX_UOP_MINUSUNARY:
        case JIX_UOP_SIGNUM: result = work = string_to_float(t); break;
        case JIX_UOP_TILDE:
        // The work type stays the operand's own, so no conversion takes place before the test for
        // zero.
        case JIX_UOP_ISTRUE: result = JIX_TYP_BYTE; break;
        case JIX_UOP_NOT:
          work = string_to_float(t);
          // NOT of a heap id answers null or not null in a BYTE; numbers keep their work type.
          result = (t == JIX_TYP_PTR || t == JIX_TYP_OBJREF) ? UCHAR(JIX_TYP_BYTE) : work;
          break;
        default: result = work = math_type(t); break;
      }
    }
    m[0][size_t(t)] = result;
    m[1][size_t(t)] = work;
  }
  return m;
}

template <size_t... Op> constexpr std::array<TypeMaps, JIX_UOP_COUNT> make_all_maps(std::index_sequence<Op...>) {
  return {make_maps(int(Op))...};
}
constexpr std::array<TypeMaps, JIX_UOP_COUNT> kMaps = make_all_maps(std::make_index_sequence<JIX_UOP_COUNT>{});

// Guards the indexing of g_tables and kMaps, since op may come from any caller of the exported
// accessors.
void check_op(int op) {
  if (op < 0 || op >= JIX_UOP_COUNT) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown unary operation");
}

// Per-element HVID loops of the OBJREF slots (BYTE results).
void hvid_to_byte(void *src, void *dst, JIX_MEMINT n, bool when_null) {
  const JIX_HVID *s = static_cast<const JIX_HVID *>(src);
  UCHAR *d = static_cast<UCHAR *>(dst);
  // With when_null set a null id gives 1 and others 0; with it clear the answers are reversed,
  // which is ISTRUE.
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = UCHAR((s[i] == 0) == when_null);
}

// A hook call: src is the operand variable and dst the result variable.
void call_hook(const char *method, void *src, void *dst) {
  JIX_OperCallOverloadMethod(method, static_cast<JIX_VPTR>(src), static_cast<JIX_VPTR>(dst), 0, nullptr);
}

// The kernel over n elements, split over the pool by the pool's rule, each
// slice of at least min_slice_bytes of output when that is above 0.
void split_run(JIX_UOP_KERNEL kernel, int work_type, void *src, int result_type, void *dst, JIX_MEMINT n,
               int src_advances, const JIX_TPOOL_KW *settings, JIX_MEMINT min_slice_bytes) {
  // Strings are handled in a single call on the calling thread, without slicing.
  if (work_type == JIX_TYP_STRING || result_type == JIX_TYP_STRING) return kernel(src, dst, n);
  const JIX_MEMINT ws = type_size(work_type), rs = type_size(result_type);
  UCHAR *s = static_cast<UCHAR *>(src), *d = static_cast<UCHAR *>(dst);
  for_slices_aligned(n, rs, dst, settings, min_slice_bytes, [&](JIX_MEMINT begin, JIX_MEMINT end) {
    // Offsets are counted in bytes, with separate sizes because source and result elements may
    // differ. When src_advances is 0, each slice gets the start of src.
    kernel(src_advances ? s + begin * ws : s, d + begin * rs, end - begin);
  });
}

// The tables whose real kernels take a few instructions per element (no
// library call), so that a run is bound by memory bandwidth.
bool cheap_table(JIX_UOP_KERNEL *table, int work_type) {
  // Complex kernels are excluded even for these operations, as a modulus needs a square root per
  // element.
  if (is_complex_code(work_type)) return false;
  for (int op : {JIX_UOP_MINUSUNARY, JIX_UOP_NOT, JIX_UOP_TILDE, JIX_UOP_ISTRUE, JIX_UOP_ABS, JIX_UOP_SIGNUM})
    if (table == g_tables[size_t(op)].data()) return true;
  return false;
}

}  // namespace

void *oper_temp(int type, int n_dim, const JIX_MEMINT *dim, JIX_VPTR *out) {
  JIX_VPTR t = JIX_Gettmp();
  t->type = static_cast<UCHAR>(type);
  if (n_dim == 0) {
    if (type == JIX_TYP_STRING) t->flags |= JIX_VAR_DYNAMIC;
    *out = t;
    return &t->value;
  }
  try {
    // The caller's dimensions are const, so a local copy is handed on; n_dim must not exceed
    // JIX_MAX_ARRAY_DIM.
    JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
    std::memcpy(d, dim, sizeof(JIX_MEMINT) * size_t(n_dim));
    JIX_ARRAY *a = JIX_MakeArray(n_dim, d, t, type_size(type));
    // Zeroed descriptors read as empty strings. Numeric arrays are left unset because the kernel
    // overwrites them.
    if (type == JIX_TYP_STRING) std::memset(a->data, 0, size_t(a->arr_len));
    *out = t;
    return a->data;
  } catch (...) {
    // The caller's pointer is assigned only after success, so on failure the temporary must be
    // released here, and a caller that started with null will not release it again.
    JIX_Deltmp(t);
    throw;
  }
}

void *oper_temp_like(int type, JIX_VPTR v, JIX_VPTR *out) {
  if (!(v->flags & JIX_VAR_ARRAY)) return oper_temp(type, 0, nullptr, out);
  return oper_temp(type, v->value.arr->n_dim, v->value.arr->dim, out);
}

void oper_check_operand(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if ((v->flags & JIX_VAR_FILE) || v->type == JIX_TYP_STRUCT) JIX_VarEnsureSimple(v);
}

JIX_UOP_KERNEL *unary_table(int op) {
  check_op(op);
  return g_tables[size_t(op)].data();
}

const UCHAR (*unary_type_maps(int op))[JIX_NUM_TYPES] {
  check_op(op);
  // Each map is two consecutive rows of JIX_NUM_TYPES bytes, viewed here as a plain two-row array:
  // [0] is the result type, [1] the work type.
  return reinterpret_cast<const UCHAR(*)[JIX_NUM_TYPES]>(kMaps[size_t(op)].data());
}

// JIX_UopMinusObjref is left out on purpose: it also raises on elements but may call an overload
// method, so the dispatcher tests for it separately. A null kernel is not a stub.
bool kernel_is_stub(JIX_UOP_KERNEL k) {
  return k == JIX_OperIllegalString || k == JIX_OperIllegalComplex || k == JIX_OperIllegalFloat ||
         k == JIX_OperIllegalPtr || k == JIX_OperIllegalObjref;
}

JIX_VPTR unary_apply(int op, JIX_VPTR v, JIX_TPOOL_KW *settings) {
  return JIX_OperUnaryDispatch(1, &v, nullptr, settings, unary_type_maps(op), unary_table(op));
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_UOP_KERNEL *JIX_OperUnaryTable(int op) { return unary_table(op); }
const UCHAR (*JIX_OperUnaryTypeMaps(int op))[JIX_NUM_TYPES] { return unary_type_maps(op); }

// The stubs ignore their arguments, which is why the dispatcher can call them with null pointers
// and a count of 0 just to raise the error.
void JIX_OperIllegalString(void *, void *, JIX_MEMINT) { JIX_Message(JIX_M_ILLGL_STRING_OP, MSG_LONGJMP); }
void JIX_OperIllegalComplex(void *, void *, JIX_MEMINT) { JIX_Message(JIX_M_ILLGL_COMPLEX_OP, MSG_LONGJMP); }
void JIX_OperIllegalFloat(void *, void *, JIX_MEMINT) { JIX_Message(JIX_M_ILLGL_FLOAT_OP, MSG_LONGJMP); }
void JIX_OperIllegalPtr(void *, void *, JIX_MEMINT) { JIX_Message(JIX_M_ILLGL_PTR_OP, MSG_LONGJMP); }
void JIX_OperIllegalObjref(void *, void *, JIX_MEMINT) { JIX_Message(JIX_M_ILLGL_OBJREF_OP, MSG_LONGJMP); }

void JIX_UopMinusObjref(void *src, void *dst, JIX_MEMINT n) {
  // A count of 0 means src and dst are variables rather than element data. Element runs must
  // therefore never reach this function with n = 0.
  if (n == 0) return call_hook("_OVERLOADMINUSUNARY", src, dst);
  JIX_OperIllegalObjref(src, dst, n);  // object references have no elementwise negation
}
void JIX_UopNotObjref(void *src, void *dst, JIX_MEMINT n) {
  if (n == 0) return call_hook("_OVERLOADNOT", src, dst);
  hvid_to_byte(src, dst, n, true);
}
void JIX_UopTildeObjref(void *src, void *dst, JIX_MEMINT n) {
  if (n == 0) return call_hook("_OVERLOADTILDE", src, dst);
  hvid_to_byte(src, dst, n, true);
}
// Has no overload method, so the dispatcher keeps it out of its n = 0 call.
void JIX_UopIsTrueHvid(void *src, void *dst, JIX_MEMINT n) { hvid_to_byte(src, dst, n, false); }

void JIX_ComplexExp(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_COMPLEX, JIX_COMPLEX, complex_exp<JIX_COMPLEX>>(s, d, n);
}
void JIX_DComplexExp(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_DCOMPLEX, JIX_DCOMPLEX, complex_exp<JIX_DCOMPLEX>>(s, d, n);
}
void JIX_ComplexLog(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_COMPLEX, JIX_COMPLEX, complex_log<JIX_COMPLEX>>(s, d, n);
}
void JIX_DComplexLog(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_DCOMPLEX, JIX_DCOMPLEX, complex_log<JIX_DCOMPLEX>>(s, d, n);
}
void JIX_ComplexSqrt(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_COMPLEX, JIX_COMPLEX, cx_sqrt<JIX_COMPLEX>>(s, d, n);
}
void JIX_DComplexSqrt(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_DCOMPLEX, JIX_DCOMPLEX, cx_sqrt<JIX_DCOMPLEX>>(s, d, n);
}
void JIX_DComplexSin(void *s, void *d, JIX_MEMINT n) {
  map_kernel<JIX_DCOMPLEX, JIX_DCOMPLEX, cx_sin<JIX_DCOMPLEX>>(s, d, n);
}
double JIX_DComplexModulus(const JIX_DCOMPLEX *z) { return complex_modulus(*z); }

void JIX_OperUnarySplit(JIX_UOP_KERNEL kernel, int work_type, void *src, int result_type, void *dst, JIX_MEMINT n,
                        int src_advances, JIX_TPOOL_KW *settings) {
  // Passes 0 as the minimum slice size, leaving the split to the pool settings alone.
  split_run(kernel, work_type, src, result_type, dst, n, src_advances, settings, 0);
}

// Takes one of three routes: an overload method for objects, an in-place run for a suitable
// temporary, or a new result with a conversion beforehand if needed. The returned variable can be
// argv[0] itself, so a caller must not go on using a temporary operand as a separate value.
JIX_VPTR JIX_OperUnaryDispatch(int argc, JIX_VPTR argv[], char *argk, JIX_TPOOL_KW *settings,
                               const UCHAR (*type_maps)[JIX_NUM_TYPES], JIX_UOP_KERNEL *table) {
  // Declared at function level because settings may point to it until the last split. Settings
  // passed in take precedence over keywords in argk.
  JIX_TPOOL_KW pool{};
  if (!settings && argk) {
    JIX_TPoolKWProcess(argc, argv, argk, &pool);
    settings = &pool;
  }
  JIX_VPTR v = argv[0];
  // Must precede the table lookup, since the structure slot holds no kernel.
  oper_check_operand(v);
  const int type = v->type;
  JIX_UOP_KERNEL kernel = table[type];
  const bool tilde = table == unary_table(JIX_UOP_TILDE);
  const bool boolean_in = type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN);

  // Passes the variables themselves with a count of 0. For operations without an overload method
  // the slot is a stub and raises, in which case the fresh temporary is released.
  if (type == JIX_TYP_OBJREF && kernel != JIX_UopIsTrueHvid && JIX_OperIsOverloadObject(v)) {
    JIX_VPTR result = JIX_Gettmp();
    try {
      kernel(v, result, 0);
    } catch (...) {
      JIX_Deltmp(result);
      throw;
    }
    return result;
  }

  const int rtype = type_maps[0][type], wtype = type_maps[1][type];
  const JIX_MEMINT min_slice = cheap_table(table, wtype) ? kCheapSliceBytes : 0;
  const JIX_MEMINT n = oper_count(v);
  const bool is_array = v->flags & JIX_VAR_ARRAY;
  // Kernels that refuse their elements raise here, on the calling thread.
  if (kernel == JIX_UopMinusObjref) JIX_OperIllegalObjref(nullptr, nullptr, 0);
  // Only when no conversion is due. Otherwise the refusal waits until the operand is converted, so
  // NOT of a string can report a conversion problem first.
  if (wtype == type && kernel_is_stub(kernel)) kernel(nullptr, nullptr, 0);

  // A temporary operand array of the right element size is the result.
  if (is_array && (v->flags & JIX_VAR_TEMP) && wtype == type && type_size(rtype) == type_size(wtype) &&
      rtype != JIX_TYP_STRING && wtype != JIX_TYP_STRING) {
    void *data = v->value.arr->data;
    split_run(kernel, wtype, data, rtype, data, n, 1, settings, min_slice);
    // The maps come from the caller and may name another result type of the same size, so the type
    // is set again once the data has been replaced.
    v->type = static_cast<UCHAR>(rtype);
    // The boolean mark survives only for TILDE of a boolean; any other result is an ordinary
    // number.
    if (!(tilde && boolean_in)) v->flags &= static_cast<UCHAR>(~JIX_VAR_BOOLEAN);
    return v;
  }

  // Both start as null so that the handler below releases just what was created.
  JIX_VPTR result = nullptr, scratch = nullptr;
  try {
    void *dst = oper_temp_like(rtype, v, &result);
    void *src = oper_data(v);
    // Holds a converted scalar operand, which needs no temporary of its own: ABS of the string
    // "-3" puts -3.0 here and writes 3.0 to the result.
    JIX_ALLTYPES local{};
    if (wtype != type) {
      // Into the result when the sizes agree (the kernel then works in place).
      void *into = !is_array                              ? static_cast<void *>(&local)
                   : type_size(wtype) == type_size(rtype) ? dst
                                                          : oper_temp_like(wtype, v, &scratch);
      // Runs inside the try block, so an error raised by the conversion still frees the result and
      // the scratch array.
      convert_split(src, into, n, type, wtype, kConvertReport, settings);
      src = into;
      if (kernel_is_stub(kernel)) kernel(nullptr, nullptr, 0);
    }
    split_run(kernel, wtype, src, rtype, dst, n, 1, settings, min_slice);
    if (scratch) JIX_Deltmp(scratch);
  } catch (...) {
    if (scratch) JIX_Deltmp(scratch);
    if (result) JIX_Deltmp(result);
    throw;
  }
  if (tilde && boolean_in) result->flags |= JIX_VAR_BOOLEAN;
  return result;
}

JIX_VPTR JIX_boolean(int argc, JIX_VPTR argv[], char *) {
  JIX_VPTR r = JIX_OperUnaryDispatch(argc, argv, nullptr, nullptr, unary_type_maps(JIX_UOP_ISTRUE),
                                     unary_table(JIX_UOP_ISTRUE));
  // Set after the call because the dispatcher clears the mark on a reused temporary. The variable
  // changed is a temporary or a new result, so the caller's named variable keeps its flags.
  r->flags |= JIX_VAR_BOOLEAN;
  return r;
}

}  // extern "C"
