// Element conversion between the type codes: one table of kernels indexed
// [source type][destination type], stamped out per pair by templates, each a
// tight loop over the slice [begin, end) of contiguous data.
//
// The element rules: integers keep their low bytes (two's complement), signed
// sources sign-extend and unsigned ones zero-extend; floating values are
// truncated toward zero into a signed 32-bit (INT, LONG) or 64-bit (BYTE,
// UINT, ULONG, LONG64) intermediate whose most negative value stands for NaN
// and anything out of range, then its low bytes are kept; ULONG64 takes
// 2^63..2^64 exactly and gives 2^63 for other out-of-range values and NaN;
// complex values give their real part, real values become complex with an
// imaginary part 0; strings are scanned as numbers and numbers are written to
// strings with the type table's default formats; PTR and OBJREF copy
// identifiers among themselves; every other pair with STRUCT, PTR, OBJREF or
// UNDEF is refused with its message.
//
// Large numeric conversions are split over the thread pool by
// convert_split (JIX_ConvertElementsSplit). Operator and subscript kernels
// that convert element by element inside their own loops use convert_value.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "jix_export.h"

namespace jix {

// ---- C element type of each type code --------------------------------------

template <int Code> struct ElementType { using type = void; };
template <> struct ElementType<JIX_TYP_BYTE> { using type = UCHAR; };
template <> struct ElementType<JIX_TYP_INT> { using type = JIX_INT; };
template <> struct ElementType<JIX_TYP_LONG> { using type = JIX_LONG; };
template <> struct ElementType<JIX_TYP_FLOAT> { using type = float; };
template <> struct ElementType<JIX_TYP_DOUBLE> { using type = double; };
template <> struct ElementType<JIX_TYP_COMPLEX> { using type = JIX_COMPLEX; };
template <> struct ElementType<JIX_TYP_STRING> { using type = JIX_STRING; };
template <> struct ElementType<JIX_TYP_DCOMPLEX> { using type = JIX_DCOMPLEX; };
template <> struct ElementType<JIX_TYP_PTR> { using type = JIX_HVID; };
template <> struct ElementType<JIX_TYP_OBJREF> { using type = JIX_HVID; };
template <> struct ElementType<JIX_TYP_UINT> { using type = JIX_UINT; };
template <> struct ElementType<JIX_TYP_ULONG> { using type = JIX_ULONG; };
template <> struct ElementType<JIX_TYP_LONG64> { using type = JIX_LONG64; };
template <> struct ElementType<JIX_TYP_ULONG64> { using type = JIX_ULONG64; };

template <int Code> using element_t = typename ElementType<Code>::type;

template <class T>
inline constexpr bool is_complex_v = std::is_same_v<T, JIX_COMPLEX> || std::is_same_v<T, JIX_DCOMPLEX>;

// Numeric element types: the integers, the floating types and the complex types.
template <class T> inline constexpr bool is_numeric_v = std::is_arithmetic_v<T> || is_complex_v<T>;

// Numeric type codes: PTR and OBJREF hold integers too, but they are
// identifiers, not numbers.
template <int Code>
inline constexpr bool is_numeric_code_v =
    Code != JIX_TYP_PTR &&Code != JIX_TYP_OBJREF &&is_numeric_v<typename ElementType<Code>::type>;

// Calls f with std::integral_constant<int, code> for a type code 0..15 known
// only at run time; used to build per-type tables and dispatch outside loops.
template <class F> decltype(auto) with_type_code(int code, F &&f);

// ---- The element rules, value by value --------------------------------------

// The real part of a value; complex values drop their imaginary part.
template <class S> constexpr auto real_part(const S &s) {
  if constexpr (is_complex_v<S>)
    return s.r;
  else
    return s;
}

// A floating value truncated toward zero into the signed integer I; NaN and
// values outside I's range give I's most negative value.
template <class I, class F> constexpr I truncate_toward_zero(F f) {
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());  // -2^(bits-1), exact
  if (!(f > lo - F(1) && f < -lo)) return std::numeric_limits<I>::min();
  return static_cast<I>(f);
}

// A floating value as ULONG64: 2^63 up to 2^64 exactly, the signed 64-bit
// range by its two's-complement pattern, anything else (NaN included) 2^63.
template <class F> constexpr JIX_ULONG64 truncate_to_ulong64(F f) {
  constexpr F two63 = F(9223372036854775808.0);
  if (f >= two63 && f < two63 * F(2)) return static_cast<JIX_ULONG64>(f);
  if (f > -two63 - F(1) && f < two63) return static_cast<JIX_ULONG64>(static_cast<JIX_LONG64>(f));
  return JIX_ULONG64(1) << 63;
}

// One numeric value of type S converted to the numeric type D.
template <class D, class S> constexpr D convert_value(const S &src) {
  static_assert(is_numeric_v<D> && is_numeric_v<S>, "numeric element types only");
  if constexpr (is_complex_v<D>) {
    using P = decltype(D{}.r);
    if constexpr (is_complex_v<S>) {
      return D{static_cast<P>(src.r), static_cast<P>(src.i)};
    } else {
      return D{convert_value<P>(src), P(0)};
    }
  } else {
    auto s = real_part(src);
    using R = decltype(s);
    if constexpr (std::is_floating_point_v<D> || std::is_integral_v<R>) {
      return static_cast<D>(s);  // integers keep their low bytes; floats round to nearest
    } else if constexpr (std::is_same_v<D, JIX_ULONG64>) {
      return truncate_to_ulong64(s);
    } else if constexpr (std::is_same_v<D, JIX_INT> || std::is_same_v<D, JIX_LONG>) {
      return static_cast<D>(truncate_toward_zero<JIX_LONG>(s));
    } else {
      return static_cast<D>(truncate_toward_zero<JIX_LONG64>(s));
    }
  }
}

// ---- The kernel table -------------------------------------------------------

// What a conversion reports (the mode argument of every conversion here).
//   kConvertReport: a string that does not read gives JIX_M_TYPCNVERR with the
//     return action and the traceback line (with the I/O long-jump action when
//     the current routine has an I/O-error handler); refused pairs raise
//     their message with the long-jump action.
//   kConvertInform: a string that does not read is reported as information,
//     without traceback; refused pairs as in kConvertReport.
//   kConvertQuiet: nothing is reported; strings that do not read give 0,
//     refused pairs leave the destination unchanged.
inline constexpr int kConvertReport = 0;
inline constexpr int kConvertInform = 1;
inline constexpr int kConvertQuiet = 2;

// Converts the elements [begin, end) of src into the same positions of dst.
// A STRING destination receives texts of its own: its old descriptors are
// overwritten, never freed (the caller hands in fresh elements).
using ConvertKernel = void (*)(const void *src, void *dst, JIX_MEMINT begin, JIX_MEMINT end, int mode);

// The kernel for a pair of type codes (both 0..15); never null: a refused pair
// holds the kernel that raises its message. Callers that convert many runs of
// one pair fetch it once.
ConvertKernel convert_kernel(int from, int to);

// True for BYTE, INT, LONG, FLOAT, DOUBLE, COMPLEX, DCOMPLEX, UINT, ULONG,
// LONG64 and ULONG64.
bool is_numeric_type(int type);

// Converts n elements from type `from` at src to type `to` at dst on the
// calling thread. A type code outside 0..15 gives JIX_M_INTERR.
void convert(const void *src, void *dst, JIX_MEMINT n, int from, int to, int mode);

// As convert, split over the thread pool when the pool's rule agrees for n
// elements of the destination's size under settings (a JIX_TPOOL_KW of the
// call, or null for the system-wide ones). Only numeric pairs are split (not
// those into ULONG64 from UINT, ULONG, LONG64 and ULONG64), and only when the
// source and destination differ or their element sizes are equal, so that an
// in-place conversion never reads what another slice has written.
void convert_split(const void *src, void *dst, JIX_MEMINT n, int from, int to, int mode,
                   const JIX_TPOOL_KW *settings);

// ---- Running work over slices -----------------------------------------------

// One slice of an element range.
using SliceFn = void (*)(void *context, JIX_MEMINT begin, JIX_MEMINT end);

// Runs fn over [0, n) in consecutive slices, one per pool thread when the
// pool's split rule agrees for n elements of elt_size bytes under settings;
// otherwise once over the whole range on the calling thread. Waits for all.
void run_slices(JIX_MEMINT n, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings, SliceFn fn, void *context);

// run_slices with a callable f(begin, end).
template <class F> void for_slices(JIX_MEMINT n, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings, F &&f) {
  using Fn = std::remove_reference_t<F>;
  run_slices(
      n, elt_size, settings, [](void *c, JIX_MEMINT b, JIX_MEMINT e) { (*static_cast<Fn *>(c))(b, e); },
      const_cast<void *>(static_cast<const void *>(&f)));
}

// As run_slices, with the inner slice boundaries moved down to elements whose
// bytes in dst start a 64-byte cache line, so that no line of the output is
// written by two threads. With min_slice_bytes above 0 the kernel is taken
// for a cheap, memory-bound one: no more threads take part than give each
// one that many bytes of output (none when fewer than two would; waking a
// thread costs more than a short slice of a cheap kernel saves), nor than
// tpool_memory_takers. The slices are the pool's chunks, more than the
// threads that share them.
void run_slices_aligned(JIX_MEMINT n, JIX_MEMINT elt_size, const void *dst, const JIX_TPOOL_KW *settings,
                        JIX_MEMINT min_slice_bytes, SliceFn fn, void *context);

template <class F>
void for_slices_aligned(JIX_MEMINT n, JIX_MEMINT elt_size, const void *dst, const JIX_TPOOL_KW *settings,
                        JIX_MEMINT min_slice_bytes, F &&f) {
  using Fn = std::remove_reference_t<F>;
  run_slices_aligned(
      n, elt_size, dst, settings, min_slice_bytes,
      [](void *c, JIX_MEMINT b, JIX_MEMINT e) { (*static_cast<Fn *>(c))(b, e); },
      const_cast<void *>(static_cast<const void *>(&f)));
}

// The output a slice of a cheap elementwise kernel (a few instructions per
// element, bound by memory bandwidth) should have at least to pay for its
// thread's wake-up; measured on a 15-core machine, where a 10^6-element FLOAT
// sum runs faster on one thread than on any split.
inline constexpr JIX_MEMINT kCheapSliceBytes = JIX_MEMINT{4} << 20;

// ---- Strings and numbers ----------------------------------------------------

// The name a conversion message gives a type ("Long", "Unsigned Long64",
// "Complex", "Double Complex", ...).
const char *conversion_type_name(int type);

// Reads the text of s as one number of the numeric type `type` into dst
// (floating-point texts when is_floating is set: infinities, NaN and D
// exponents). An empty string gives 0 with no message; a text that holds no
// number gives 0 and the conversion error "STRING" to type_name, reported as
// mode prescribes (a complex text through parse_complex).
void JIX_CvtStringToNumber(int type, const JIX_STRING &s, const char *type_name, bool is_floating, int mode,
                           void *dst);

// Reads "(re, im)", "(re)" or a single number into *out (parts rounded to
// single precision when single is set); returns the characters used, or -1
// (with *out zero) when the text does not read.
int parse_complex(const char *text, JIX_DCOMPLEX *out, bool single);

// Writes one value of the numeric type `type` at value with the type's
// default output format (non-finite values by their texts) into buf, at most
// size - 1 characters; returns the text's length.
int format_default(int type, const void *value, char *buf, size_t size);

// ---- Implementation of with_type_code ----------------------------------------

template <class F> decltype(auto) with_type_code(int code, F &&f) {
  switch (code) {
#define JIX_CONVERT_CASE(N) \
  case N: return std::forward<F>(f)(std::integral_constant<int, N>{});
    // clang-format off
    JIX_CONVERT_CASE(0) JIX_CONVERT_CASE(1) JIX_CONVERT_CASE(2) JIX_CONVERT_CASE(3)
    JIX_CONVERT_CASE(4) JIX_CONVERT_CASE(5) JIX_CONVERT_CASE(6) JIX_CONVERT_CASE(7)
    JIX_CONVERT_CASE(8) JIX_CONVERT_CASE(9) JIX_CONVERT_CASE(10) JIX_CONVERT_CASE(11)
    JIX_CONVERT_CASE(12) JIX_CONVERT_CASE(13) JIX_CONVERT_CASE(14)
    // clang-format on
#undef JIX_CONVERT_CASE
                default : return std::forward<F>(f)(std::integral_constant<int, 15>{});  // callers pass 0..15
  }
}

}  // namespace jix
