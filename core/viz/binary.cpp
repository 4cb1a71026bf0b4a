// Binary operator kernels and their dispatcher. Every kernel is a tight loop
// over contiguous elements of one computation type with the element
// function inlined; the dispatcher converts the operands to that type once,
// outside the loop, and splits long runs over the thread pool. When the
// caller gives its temporary operands up, the result goes into the storage of
// one that already has the result's type and shape.
#include "viz/binary.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "runtime/values/types.hpp"
#include "viz/simd/binary_simd.hpp"
#include "viz/convert.hpp"
#include "viz/matmul.hpp"
#include "viz/oper_overload.hpp"
#include "viz/unary.hpp"

// The kernels below are plain loops left to the compiler's vectoriser, which
// the default optimisation level does not run.
#pragma GCC optimize("tree-vectorize")

namespace jix {

namespace {

// Kernels note conditions from whichever pool thread runs their slice, so the bits are atomic.
// Relaxed order is enough because no other data is published through them.
std::atomic<uint32_t> g_conditions{0};

// ---- The result-type table --------------------------------------------------

constexpr int rank(int t) {
  // A rank of 0 marks a type without arithmetic, strings included; the table below tests for it
  // before it compares ranks. The order decides mixed operands: LONG64 (6) with FLOAT (8) computes
  // in FLOAT, although FLOAT holds fewer digits.
  switch (t) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT: return 2;
    case JIX_TYP_UINT: return 3;
    case JIX_TYP_LONG: return 4;
    case JIX_TYP_ULONG: return 5;
    case JIX_TYP_LONG64: return 6;
    case JIX_TYP_ULONG64: return 7;
    case JIX_TYP_FLOAT: return 8;
    case JIX_TYP_DOUBLE: return 9;
    case JIX_TYP_COMPLEX: return 10;
    case JIX_TYP_DCOMPLEX: return 11;
    default: return 0;
  }
}

// Filled at compile time for each pair of type codes. An entry left at 0 means that the two types
// do not combine. A string beside a number takes the number's type, and two strings compute in
// FLOAT.
constexpr std::array<std::array<UCHAR, JIX_NUM_TYPES>, JIX_NUM_TYPES> make_result_types() {
  std::array<std::array<UCHAR, JIX_NUM_TYPES>, JIX_NUM_TYPES> t{};
  for (int a = 0; a < JIX_NUM_TYPES; ++a) {
    for (int b = 0; b < JIX_NUM_TYPES; ++b) {
      int r = 0;
      if (a == JIX_TYP_STRING && b == JIX_TYP_STRING)
        r = JIX_TYP_FLOAT;
      else if (a == JIX_TYP_STRING && rank(b))
        r = b;
      else if (b == JIX_TYP_STRING && rank(a))
        r = a;
      else if (rank(a) && rank(b)) {
        r = rank(a) >= rank(b) ? a : b;
        // By rank alone COMPLEX (10) would win over DOUBLE (9) and the double side would lose
        // precision, so this pair moves up to DCOMPLEX, in either order.
        if ((a == JIX_TYP_COMPLEX && b == JIX_TYP_DOUBLE) || (a == JIX_TYP_DOUBLE && b == JIX_TYP_COMPLEX))
          r = JIX_TYP_DCOMPLEX;
      }
      t[size_t(a)][size_t(b)] = UCHAR(r);
    }
  }
  return t;
}
constexpr auto kResultTypes = make_result_types();

// ---- Operators --------------------------------------------------------------

// Operators by their place in the kernel tables.
enum Op : int {
  // The order is a contract: kAdd to kGt follow the operator codes from JIX_BINOP_ADD on, since
  // op_index only subtracts, and the operators from kEq on are those with BYTE results. A new
  // operator has to keep both runs intact.
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMin,
  kMax,
  kPow,
  kMod,
  kAnd,
  kOr,
  kXor,
  kEq,
  kNe,
  kLe,
  kLt,
  kGe,
  kGt,
  kAndThen,
  kOrElse,
  kNumOps
};

// The two short-circuit operators lie outside the contiguous codes and are mapped by hand. For a
// code without a kernel row the answer is -1, which binary_call turns into JIX_M_ILLOP.
int op_index(int code) {
  if (code >= JIX_BINOP_ADD && code <= JIX_BINOP_GT) return code - JIX_BINOP_ADD;
  if (code == JIX_BINOP_ANDTHEN) return kAndThen;
  if (code == JIX_BINOP_ORELSE) return kOrElse;
  return -1;
}
constexpr bool is_compare(int op) { return op >= kEq && op <= kGt; }
// Wider than is_compare: kAndThen and kOrElse come after kGt and give BYTE truth values too.
constexpr bool gives_byte(int op) { return op >= kEq; }

// ---- Element functions ------------------------------------------------------

template <class T> using wide_unsigned_t = std::conditional_t<(sizeof(T) < 4), uint32_t, std::make_unsigned_t<T>>;

template <class T> constexpr bool truth(T x) {
  if constexpr (is_complex_v<T>)
    return x.r != 0 || x.i != 0;
  else
    return x != 0;
}

// Integers are added as unsigned numbers of at least 32 bits, because signed overflow is undefined
// in C++. The cast back to T keeps the low bits, so results wrap: BYTE 200 + 100 is 300, stored as
// 44.
template <class T> T add(T x, T y) {
  if constexpr (is_complex_v<T>)
    return T{x.r + y.r, x.i + y.i};
  else if constexpr (std::is_integral_v<T>)
    return T(wide_unsigned_t<T>(x) + wide_unsigned_t<T>(y));
  else
    return x + y;
}
template <class T> T sub(T x, T y) {
  if constexpr (is_complex_v<T>)
    return T{x.r - y.r, x.i - y.i};
  else if constexpr (std::is_integral_v<T>)
    return T(wide_unsigned_t<T>(x) - wide_unsigned_t<T>(y));
  else
    return x - y;
}
// The widening to uint32_t matters most here: two 16-bit unsigned values would be promoted to int,
// and 65535 * 65535 does not fit in one.
template <class T> T mul(T x, T y) {
  if constexpr (is_complex_v<T>)
    return complex_multiply(x, y);
  else if constexpr (std::is_integral_v<T>)
    return T(wide_unsigned_t<T>(x) * wide_unsigned_t<T>(y));
  else
    return x * y;
}
template <class T> T div(T x, T y) {
  if constexpr (is_complex_v<T>)
    return complex_divide(x, y);
  else if constexpr (std::is_integral_v<T>) {
    // An integer division by zero would trap on common processors, so it gives 0 here;
    // int_div_kernel reports the condition separately.
    if (y == 0) return 0;
    if constexpr (std::is_signed_v<T>)
      if (y == -1) return sub(T(0), x);  // the most negative value wraps
    return T(x / y);
  } else
    return x / y;
}
template <class T> T mod(T x, T y) {
  if constexpr (std::is_integral_v<T>) {
    // As in div, a zero divisor gives 0. A divisor of -1 leaves no remainder whatever x is, and
    // answering at once avoids the overflow of the most negative value % -1.
    if (y == 0) return 0;
    if constexpr (std::is_signed_v<T>)
      if (y == -1) return 0;
    return T(x % y);  // the sign of the dividend
  } else {
    // fmod truncates like the integer branch, so the sign is the dividend's here too: fmod(-7, 3)
    // is -1. A zero divisor gives NaN and no condition is noted.
    return T(std::fmod(x, y));
  }
}
template <class T> T power(T x, T y) {
  if constexpr (is_complex_v<T>) {
    // The general formula takes the logarithm of the base, which does not exist for zero, so a
    // zero base is settled first: 1 for a zero exponent, 0 for any other.
    if (x.r == 0 && x.i == 0) return (y.r == 0 && y.i == 0) ? T{1, 0} : T{0, 0};
    return complex_exp(complex_multiply(y, complex_log(x)));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      // An integer power with a negative exponent is a fraction that truncates to 0, except for
      // the bases 1 and -1: 2 ^ -1 is 0, and -1 ^ -3 is -1 because the exponent is odd. A zero
      // base gives 0 as well.
      if (y < 0) return x == 1 ? T(1) : x == -1 ? T((y & 1) ? -1 : 1) : T(0);
    }
    using W = wide_unsigned_t<T>;
    // Square and multiply, one turn per bit of the exponent. For 3 ^ 5 (binary 101) result becomes
    // 3, base goes 9, 81, and the last bit makes 3 * 81 = 243. A zero exponent skips the loop and
    // gives 1, and overflow wraps as in mul.
    W base = W(x), result = 1;
    for (auto e = std::make_unsigned_t<T>(y); e; e >>= 1) {
      if (e & 1) result = W(result * base);
      base = W(base * base);
    }
    return T(result);
  } else {
    // Computed in double for FLOAT as well and rounded to T once at the end.
    return T(std::pow(double(x), double(y)));
  }
}
// Complex numbers are ordered by modulus for the sake of minimum and maximum; the relational
// operators have no complex kernel and do not come here.
template <class T> bool less(T x, T y) {
  if constexpr (is_complex_v<T>)
    return complex_modulus(x) < complex_modulus(y);
  else
    return x < y;
}
template <class T> bool is_nan(T x) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(x);
  else if constexpr (is_complex_v<T>)
    return std::isnan(x.r) || std::isnan(x.i);
  else
    return false;
}
// A NaN counts as missing: the other operand is the result, and NaN comes out only when both are
// NaN. On a tie x is kept, which shows for complex values of equal modulus, such as 3+4i and 5.
template <class T> T minimum(T x, T y) {
  if (is_nan(x)) return y;
  if (is_nan(y)) return x;
  return less(y, x) ? y : x;
}
template <class T> T maximum(T x, T y) {
  if (is_nan(x)) return y;
  if (is_nan(y)) return x;
  return less(x, y) ? y : x;
}
// Bitwise on integers only. For floating and complex values the operator selects: y where x is
// nonzero, otherwise zero, so 2.0 with 3.5 gives 3.5 and 0.0 with 3.5 gives 0.0.
template <class T> T bit_and(T x, T y) {
  if constexpr (std::is_integral_v<T>)
    return T(x & y);
  else
    return truth(x) ? y : T{};
}
// The floating counterpart of bit_and's selection: x itself when it is nonzero, otherwise y. The
// result is one of the operands, not 0 or 1.
template <class T> T bit_or(T x, T y) {
  if constexpr (std::is_integral_v<T>)
    return T(x | y);
  else
    return truth(x) ? x : y;
}
template <class T> T bit_xor(T x, T y) { return T(x ^ y); }
// A NaN equals nothing, itself included; ne is the negation of this and so gives 1 for it.
template <class T> bool equal(T x, T y) {
  if constexpr (is_complex_v<T>)
    return x.r == y.r && x.i == y.i;
  else
    return x == y;
}
template <class T> UCHAR eq(T x, T y) { return equal(x, y); }
template <class T> UCHAR ne(T x, T y) { return !equal(x, y); }
template <class T> UCHAR le(T x, T y) { return x <= y; }
template <class T> UCHAR lt(T x, T y) { return x < y; }
template <class T> UCHAR ge(T x, T y) { return x >= y; }
template <class T> UCHAR gt(T x, T y) { return x > y; }
// Both elements are already there when this runs, so && spares only a test; skipping the
// evaluation of a right operand is not something a kernel can do.
template <class T> UCHAR and_then(T x, T y) { return truth(x) && truth(y); }
template <class T> UCHAR or_else(T x, T y) { return truth(x) || truth(y); }

// Strings: comparisons by bytes, and + concatenating.
UCHAR seq(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) == 0; }
UCHAR sne(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) != 0; }
UCHAR sle(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) <= 0; }
UCHAR slt(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) < 0; }
UCHAR sge(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) >= 0; }
UCHAR sgt(JIX_STRING x, JIX_STRING y) { return JIX_StrCmp(&x, &y) > 0; }
UCHAR sand(JIX_STRING x, JIX_STRING y) { return x.slen && y.slen; }
UCHAR sor(JIX_STRING x, JIX_STRING y) { return x.slen || y.slen; }
JIX_STRING concat(JIX_STRING x, JIX_STRING y) {
  JIX_STRING r{};
  // Summed in 64 bits, because two int lengths can add up to more than an int holds before the
  // limit is tested.
  const JIX_LONG64 total = JIX_LONG64{x.slen} + y.slen;
  // Two empty strings give the empty descriptor without an allocation.
  if (total == 0) return r;
  // A descriptor holds at most 2147483647 characters.
  if (total > INT32_MAX) JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, "string concatenation");
  const int len = static_cast<int>(total);
  JIX_StrEnsureLength(&r, len);
  // An empty string may have no buffer, and memcpy must not be given a null pointer even for zero
  // bytes.
  if (x.slen) std::memcpy(r.s, x.s, size_t(x.slen));
  if (y.slen) std::memcpy(r.s + x.slen, y.s, size_t(y.slen));
  r.s[len] = '\0';
  return r;
}

// ---- Kernels ----------------------------------------------------------------

template <class T, class R, R (*F)(T, T)> void bin_kernel(void *a, void *b, void *c, JIX_MEMINT n, int aa, int ba) {
  // aa and ba tell whether an operand advances with i or stays at its first element. They are
  // tested once, outside the loops, so that each loop body is a plain element function the
  // vectoriser can take.
  const T *x = static_cast<const T *>(a);
  const T *y = static_cast<const T *>(b);
  R *z = static_cast<R *>(c);
  if (aa && ba) {
    for (JIX_MEMINT i = 0; i < n; ++i) z[i] = F(x[i], y[i]);
  } else if (aa) {
    // The fixed operand is read into a local first; otherwise the compiler would have to allow for
    // a store to z changing it and reload it each turn.
    const T s = *y;
    for (JIX_MEMINT i = 0; i < n; ++i) z[i] = F(x[i], s);
  } else if (ba) {
    const T s = *x;
    for (JIX_MEMINT i = 0; i < n; ++i) z[i] = F(s, y[i]);
  } else {
    // Neither operand advances: one evaluation fills all n results. binary_elementwise comes here
    // with n = 1 for two scalars.
    const R r = F(*x, *y);
    for (JIX_MEMINT i = 0; i < n; ++i) z[i] = r;
  }
}

// Integer division and MOD: the zero divisors recorded, then the results.
// The divisors are read first: the result may go into their own storage.
template <class T, T (*F)(T, T)> void int_div_kernel(void *a, void *b, void *c, JIX_MEMINT n, int aa, int ba) {
  const T *y = static_cast<const T *>(b);
  bool zero = false;
  // A divisor that does not advance is looked at once, and not at all for an empty run. The loop
  // gathers with |= instead of stopping at the first zero, which keeps it free of branches.
  for (JIX_MEMINT i = 0, m = ba ? n : (n > 0); i < m; ++i) zero |= y[i] == 0;
  bin_kernel<T, T, F>(a, b, c, n, aa, ba);
  // Noted at most once per call, however many zeros there were. In a split run each slice makes
  // its own call, so several threads may note the same bit.
  if (zero) oper_note_condition(kExceptIntDivideByZero);
}

// The vector kernel of an arithmetic operator, from kVectorMin elements on
// (below that the plain loop, which gives the same values, costs less).
inline constexpr JIX_MEMINT kVectorMin = 16;
// It has the signature of a plain kernel, so it can take Plain's place in the table. Operator and
// type are template arguments and need no lookup at run time.
template <int SimdOp, int Code, JIX_BOP_KERNEL Plain>
void vector_kernel(void *a, void *b, void *c, JIX_MEMINT n, int aa, int ba) {
  // n is the length of the slice at hand, not of the whole array.
  if (n < kVectorMin) return Plain(a, b, c, n, aa, ba);
  simd_binary_run(SimdOp, Code, a, b, c, n, aa, ba);
}

// Translates to the numbering of the vector kernels. An operator outside the four gives -1, and
// pick relies on simd_binary_has refusing that.
constexpr int simd_op_of(int op) {
  switch (op) {
    case kAdd: return kSimdAdd;
    case kSub: return kSimdSub;
    case kMul: return kSimdMul;
    case kDiv: return kSimdDiv;
    default: return -1;
  }
}

template <int O, int Code> constexpr JIX_BOP_KERNEL pick_plain();

// The choice is made at compile time. The vector kernel carries the plain one along for its short
// runs, so both exist for such a pair; pick_plain is declared ahead because it is defined only
// below.
template <int O, int Code> constexpr JIX_BOP_KERNEL pick() {
  if constexpr (simd_binary_has(simd_op_of(O), Code))
    return vector_kernel<simd_op_of(O), Code, pick_plain<O, Code>()>;
  else
    return pick_plain<O, Code>();
}

// A null pointer stands for a combination that is not allowed, which binary_call reports through
// illegal_for. Types are told apart with if constexpr, not in the switch, so that element
// functions are not instantiated for types they cannot compile for, such as bit_xor on floating
// values.
template <int O, int Code> constexpr JIX_BOP_KERNEL pick_plain() {
  using T = element_t<Code>;
  if constexpr (Code == JIX_TYP_STRING) {
    switch (O) {
      case kAdd: return bin_kernel<JIX_STRING, JIX_STRING, concat>;
      case kEq: return bin_kernel<JIX_STRING, UCHAR, seq>;
      case kNe: return bin_kernel<JIX_STRING, UCHAR, sne>;
      case kLe: return bin_kernel<JIX_STRING, UCHAR, sle>;
      case kLt: return bin_kernel<JIX_STRING, UCHAR, slt>;
      case kGe: return bin_kernel<JIX_STRING, UCHAR, sge>;
      case kGt: return bin_kernel<JIX_STRING, UCHAR, sgt>;
      case kAndThen: return bin_kernel<JIX_STRING, UCHAR, sand>;
      case kOrElse: return bin_kernel<JIX_STRING, UCHAR, sor>;
      // These entries only fill the table: compute_type chooses STRING for +, the comparisons and
      // the two short-circuit operators, and sends two strings under any other operator to FLOAT.
      default: return nullptr;
    }
  } else if constexpr (!is_numeric_v<T>) {
    return nullptr;
  } else {
    constexpr bool cx = is_complex_v<T>, fl = cx || std::is_floating_point_v<T>;
    switch (O) {
      case kAdd: return bin_kernel<T, T, add<T>>;
      case kSub: return bin_kernel<T, T, sub<T>>;
      case kMul: return bin_kernel<T, T, mul<T>>;
      case kDiv:
        // Floating and complex division need no search for zero divisors; only the integer types
        // take the kernel that notes the condition.
        if constexpr (fl)
          return bin_kernel<T, T, div<T>>;
        else
          return int_div_kernel<T, div<T>>;
      case kMin: return bin_kernel<T, T, minimum<T>>;
      case kMax: return bin_kernel<T, T, maximum<T>>;
      case kPow: return bin_kernel<T, T, power<T>>;
      case kMod:
        if constexpr (cx)
          return nullptr;
        else if constexpr (fl)
          return bin_kernel<T, T, mod<T>>;
        else
          return int_div_kernel<T, mod<T>>;
      case kAnd: return bin_kernel<T, T, bit_and<T>>;
      case kOr: return bin_kernel<T, T, bit_or<T>>;
      case kXor:
        if constexpr (fl)
          return nullptr;
        else
          return bin_kernel<T, T, bit_xor<T>>;
      case kEq: return bin_kernel<T, UCHAR, eq<T>>;
      case kNe: return bin_kernel<T, UCHAR, ne<T>>;
      case kAndThen: return bin_kernel<T, UCHAR, and_then<T>>;
      case kOrElse: return bin_kernel<T, UCHAR, or_else<T>>;
      default:
        // What remains are the four relational operators, and complex numbers have no order here,
        // only equality.
        if constexpr (cx) {
          return nullptr;
        } else {
          // The default is kGt, the one operator no case has taken by now.
          switch (O) {
            case kLe: return bin_kernel<T, UCHAR, le<T>>;
            case kLt: return bin_kernel<T, UCHAR, lt<T>>;
            case kGe: return bin_kernel<T, UCHAR, ge<T>>;
            default: return bin_kernel<T, UCHAR, gt<T>>;
          }
        }
    }
  }
}

using KernelRow = std::array<JIX_BOP_KERNEL, JIX_NUM_TYPES>;
// Expands to one entry per type code, in the order of the codes, so a row can be indexed with a
// type code directly.
template <int O, size_t... I> constexpr KernelRow make_row(std::index_sequence<I...>) {
  return {pick<O, int(I)>()...};
}
template <size_t... O> constexpr std::array<KernelRow, kNumOps> make_kernels(std::index_sequence<O...>) {
  return {make_row<int(O)>(std::make_index_sequence<JIX_NUM_TYPES>{})...};
}
// Indexed by operator first, then by computation type. It is a compile-time constant, so threads
// share it without initialisation or locking.
constexpr std::array<KernelRow, kNumOps> kKernels = make_kernels(std::make_index_sequence<kNumOps>{});

// ---- Operands ---------------------------------------------------------------

// An operand in the computation type: its own data, or a converted copy (a
// local for a scalar, a scratch temporary for an array).
class Operand {
 public:
  // n is the number of elements the result needs, not the operand's own count: of a longer array
  // only the first n are converted.
  Operand(JIX_VPTR v, int type, JIX_MEMINT n) : array_(v->flags & JIX_VAR_ARRAY) {
    data_ = oper_data(v);
    // type_ stays undefined on this path, which tells the destructor that there is nothing to
    // free.
    if (v->type == type) return;
    type_ = type;
    if (array_) {
      // The copy is a plain vector whatever the dimensions of v, since kernels see only contiguous
      // elements.
      JIX_MEMINT dim = n;
      void *into = oper_temp(type, 1, &dim, &scratch_);
      convert_split(data_, into, n, v->type, type, kConvertReport, nullptr);
      data_ = into;
    } else {
      convert(data_, &local_, 1, v->type, type, kConvertReport);
      data_ = &local_;
    }
  }
  ~Operand() {
    if (scratch_) JIX_Deltmp(scratch_);
    // A scalar converted to a string owns its characters in local_, outside any temporary, and
    // they have to be released here.
    if (!scratch_ && type_ == JIX_TYP_STRING) JIX_StrDelete(&local_.str, 1);
  }
  // data_ may point at local_ inside the object itself, so a copy would point into the object it
  // came from.
  Operand(const Operand &) = delete;
  Operand &operator=(const Operand &) = delete;
  void *data() const { return data_; }
  bool array() const { return array_; }

 private:
  bool array_;
  int type_ = JIX_TYP_UNDEF;  // set when converted
  void *data_;
  JIX_ALLTYPES local_{};
  JIX_VPTR scratch_ = nullptr;
};

// Turns a missing kernel into the message for its type. The types with a message of their own are
// tested first and the rest is reported as floating: XOR on DOUBLE ends at the last call. The null
// arguments do no harm to a call made only for its message.
[[noreturn]] void illegal_for(int type) {
  if (type == JIX_TYP_PTR) JIX_OperIllegalPtr(nullptr, nullptr, 0);
  if (type == JIX_TYP_OBJREF) JIX_OperIllegalObjref(nullptr, nullptr, 0);
  if (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) JIX_OperIllegalComplex(nullptr, nullptr, 0);
  if (type == JIX_TYP_STRING) JIX_OperIllegalString(nullptr, nullptr, 0);
  JIX_OperIllegalFloat(nullptr, nullptr, 0);
  __builtin_unreachable();  // the stubs unwind
}

// The computation type of op on the two operand types.
int compute_type(int op, int a, int b) {
  // Pointers and object references take only EQ and NE, and only with their own kind. In any other
  // mix a pointer on either side decides which message is raised.
  const bool heap = type_is_heap(a) || type_is_heap(b);
  if (heap) {
    if ((op == kEq || op == kNe) && a == b) return JIX_TYP_ULONG;  // identifiers compare as numbers
    illegal_for(a == JIX_TYP_PTR || b == JIX_TYP_PTR ? JIX_TYP_PTR : JIX_TYP_OBJREF);
  }
  if (a == JIX_TYP_STRING || b == JIX_TYP_STRING) {
    // One string is enough to make + a concatenation, and the number beside it is converted to
    // text. Comparisons go by bytes only between two strings: a string compared with a LONG is
    // converted to LONG through the table.
    if (op == kAdd) return JIX_TYP_STRING;
    if (a == b && (is_compare(op) || op == kAndThen || op == kOrElse)) return JIX_TYP_STRING;
  }
  return kResultTypes[size_t(a)][size_t(b)];
}

// The complex division kernels; a real side has its imaginary parts ignored.
template <class C>
void divide_run(void *dividend, void *divisor, void *quotient, JIX_MEMINT n, int da, int va, int dt, int vt) {
  const C *a = static_cast<const C *>(dividend), *b = static_cast<const C *>(divisor);
  C *q = static_cast<C *>(quotient);
  // The types say only whether a side is real. Both arrays are stepped in elements of C
  // regardless, so a real operand must already have been widened to complex elements.
  const bool ar = rank(dt) < rank(JIX_TYP_COMPLEX), br = rank(vt) < rank(JIX_TYP_COMPLEX);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    // Both elements are copied before the quotient is stored, so q may be the same array as a or
    // b.
    C x = a[da ? i : 0], y = b[va ? i : 0];
    if (ar) x.i = 0;
    if (br) y.i = 0;
    q[i] = complex_divide(x, y);
  }
}

// The kernel over n elements, split over the pool by the pool's rule, each
// slice of at least min_slice_bytes of output when that is above 0.
void split_run(JIX_BOP_KERNEL kernel, int a_type, void *a, int b_type, void *b, int result_type, void *c,
               JIX_MEMINT n, int a_advances, int b_advances, const JIX_TPOOL_KW *settings,
               JIX_MEMINT min_slice_bytes) {
  // A run that touches strings stays one kernel call on the calling thread; concat allocates as it
  // goes and may raise a message.
  if (a_type == JIX_TYP_STRING || b_type == JIX_TYP_STRING || result_type == JIX_TYP_STRING)
    return kernel(a, b, c, n, a_advances, b_advances);
  const JIX_MEMINT as = type_size(a_type), bs = type_size(b_type), rs = type_size(result_type);
  UCHAR *pa = static_cast<UCHAR *>(a), *pb = static_cast<UCHAR *>(b), *pc = static_cast<UCHAR *>(c);
  for_slices_aligned(n, rs, c, settings, min_slice_bytes, [&](JIX_MEMINT begin, JIX_MEMINT end) {
    // An operand that does not advance is handed to each slice at its first element; the others
    // move by their own element size. For a DOUBLE comparison the slice from 1000 on reads 8000
    // bytes in and writes its BYTE results 1000 bytes in.
    kernel(a_advances ? pa + begin * as : pa, b_advances ? pb + begin * bs : pb, pc + begin * rs, end - begin,
           a_advances, b_advances);
  });
}

// Operators whose kernels take a few instructions per element, so that a run
// is bound by memory bandwidth: powers, MOD and complex division are not.
bool cheap_op(int op, int type) {
  // The answer sets the smallest slice: cheap operators get kCheapSliceBytes, the costly ones 0,
  // which leaves the split to the pool's rule alone.
  if (op == kPow || op == kMod) return false;
  return !(op == kDiv && (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX));
}

// A temporary operand whose storage can take the result as it is: an array
// that owns its data, of the result's type and of the shape's dimensions.
bool storage_fits(JIX_VPTR v, int rtype, JIX_VPTR shape) {
  constexpr UCHAR kind = JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC | JIX_VAR_FILE | JIX_VAR_STRUCT |
                         JIX_VAR_READONLY;
  // The first three flags must be set and the file, structure and read-only flags clear. The
  // boolean flag is deliberately outside the mask, as take_storage drops it.
  if ((v->flags & kind) != (JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC)) return false;
  // Strings are left out because storing a new descriptor over an old one would lose the old
  // characters.
  if (v->type != rtype || rtype == JIX_TYP_STRING) return false;
  if (v == shape) return true;
  // Equal counts are not enough: the result shows the shape's dimensions, so a 2 by 3 array cannot
  // stand in for a vector of 6. shape must be an array here, which holds as the caller deals with
  // two scalars earlier.
  const JIX_ARRAY *a = v->value.arr, *s = shape->value.arr;
  return a->n_dim == s->n_dim && std::equal(a->dim, a->dim + a->n_dim, s->dim);
}

// A new temporary holding v's array; v is left an empty temporary for its
// owner to free.
JIX_VPTR take_storage(JIX_VPTR v) {
  JIX_VPTR t = JIX_Gettmp();
  t->type = v->type;
  t->flags = static_cast<UCHAR>(v->flags & ~JIX_VAR_BOOLEAN);
  // Only the descriptor moves. The elements stay at their address, so pointers an Operand took
  // before this call remain valid.
  t->value = v->value;
  // With the type undefined and only the temporary flag left, freeing v no longer reaches the
  // array, which would otherwise be freed twice.
  v->type = JIX_TYP_UNDEF;
  v->flags = JIX_VAR_TEMP;
  std::memset(&v->value, 0, sizeof v->value);
  return t;
}

}  // namespace

void oper_note_condition(uint32_t bits) {
  g_conditions.fetch_or(bits, std::memory_order_relaxed);
  JIX_ExceptMergeStatus(bits);
}

uint32_t oper_conditions(bool clear) {
  // Reading and clearing are one exchange, so a bit that another thread sets in between is not
  // lost.
  return clear ? g_conditions.exchange(0, std::memory_order_relaxed) : g_conditions.load(std::memory_order_relaxed);
}

int binary_result_type(int left, int right) {
  // The codes index the table, so they are checked first. 0 stands both for an invalid code and
  // for two types that do not combine.
  if (!type_code_valid(left) || !type_code_valid(right)) return 0;
  return kResultTypes[size_t(left)][size_t(right)];
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_OperBinaryResultType(int left_type, int right_type) { return binary_result_type(left_type, right_type); }

void JIX_OperBinarySplit(JIX_BOP_KERNEL kernel, int a_type, void *a, int b_type, void *b, int result_type, void *c,
                         JIX_MEMINT n, int a_advances, int b_advances, JIX_TPOOL_KW *settings) {
  split_run(kernel, a_type, a, b_type, b, result_type, c, n, a_advances, b_advances, settings, 0);
}

// The operands stay the caller's here, so the result never goes into their storage.
JIX_VPTR JIX_OperBinaryCall(int op, JIX_VPTR left, JIX_VPTR right) { return binary_call(op, left, right, false); }

}  // extern "C"

namespace jix {

JIX_VPTR binary_call(int op, JIX_VPTR left, JIX_VPTR right, bool operands_consumed) {
  // Overloads are asked before the operands are checked, since the types they serve may be ones
  // the built-in operators refuse. A null answer lets the built-in operator go on.
  if (JIX_VPTR r = binary_overload(op, left, right)) return r;
  if (op == JIX_BINOP_MATMUL) return matrix_product(left, right);
  // The second matrix operator is the same product with its operands exchanged.
  if (op == JIX_BINOP_MATMUL2) return matrix_product(right, left);
  const int index = op_index(op);
  if (index < 0) JIX_Message(JIX_M_ILLOP, MSG_LONGJMP);
  oper_check_operand(left);
  oper_check_operand(right);

  const int type = compute_type(index, left->type, right->type);
  JIX_BOP_KERNEL kernel = kKernels[size_t(index)][size_t(type)];
  if (!kernel) illegal_for(type);
  const int rtype = gives_byte(index) ? JIX_TYP_BYTE : type;
  // Heap identifiers (both of one type) are compared as they stand.
  const int as = type_is_heap(left->type) ? left->type : type;
  const JIX_MEMINT min_slice = cheap_op(index, type) ? kCheapSliceBytes : 0;
  return binary_elementwise(kernel, as, rtype, left, right, operands_consumed, min_slice, nullptr);
}

JIX_VPTR binary_elementwise(JIX_BOP_KERNEL kernel, int type, int rtype, JIX_VPTR left, JIX_VPTR right,
                            bool operands_consumed, JIX_MEMINT min_slice, const JIX_TPOOL_KW *settings) {
  // The shape: the array with fewer elements (the left one on a tie).
  const bool la = left->flags & JIX_VAR_ARRAY, ra = right->flags & JIX_VAR_ARRAY;
  const JIX_MEMINT nl = oper_count(left), nr = oper_count(right);
  // A scalar never sets the shape while the other side is an array. Arrays of 5 and 3 elements
  // give 3 results with the dimensions of the shorter one, and a one-element array with one of 10
  // gives a single result.
  JIX_VPTR shape = (la && (!ra || nl <= nr)) ? left : ra ? right : left;
  const JIX_MEMINT n = oper_count(shape);

  // Both conversions are finished before any storage is taken over below, and the copies are freed
  // on every way out, exceptions included.
  Operand a(left, type, la ? n : 1), b(right, type, ra ? n : 1);
  JIX_VPTR result = nullptr;
  // Two scalars (the common case in loops) go straight to the kernel.
  if (!la && !ra) {
    void *c = oper_temp_like(rtype, shape, &result);
    try {
      kernel(a.data(), b.data(), c, 1, 0, 0);
    } catch (...) {
      // No owner object holds the result, so it has to be freed by hand before the exception
      // travels on.
      JIX_Deltmp(result);
      throw;
    }
    return result;
  }
  // A temporary operand of the result's type and shape takes the result:
  // each element is read before it is written, so the kernel works in place.
  JIX_VPTR host = nullptr;
  if (operands_consumed) {
    // storage_fits asks for the result's type, so an operand read in place has elements exactly as
    // wide as those written over it. A converted operand is read from its copy and cannot be
    // overtaken by the writes. The left one is preferred when both would do.
    if (storage_fits(left, rtype, shape))
      host = left;
    else if (storage_fits(right, rtype, shape))
      host = right;
  }
  if (host) {
    // host is empty from here on, and its owner still frees it. Only the pointers inside a and b
    // may be used to read the operands.
    result = take_storage(host);
    try {
      split_run(kernel, type, a.data(), type, b.data(), rtype, oper_data(result), n, a.array(), b.array(), settings,
                min_slice);
    } catch (...) {
      JIX_Deltmp(result);
      throw;
    }
    return result;
  }
  try {
    void *c = oper_temp_like(rtype, shape, &result);
    split_run(kernel, type, a.data(), type, b.data(), rtype, c, n, a.array(), b.array(), settings, min_slice);
  } catch (...) {
    // The allocation itself is inside the try, so result can still be null here.
    if (result) JIX_Deltmp(result);
    throw;
  }
  return result;
}

}  // namespace jix

extern "C" {

// For callers with their own loops: the quotient always has complex elements, and the two type
// codes serve only to tell a real side from a complex one.
void JIX_ComplexDivide(void *dividend, void *divisor, void *quotient, JIX_MEMINT n, int dividend_advances,
                       int divisor_advances, int dividend_type, int divisor_type) {
  divide_run<JIX_COMPLEX>(dividend, divisor, quotient, n, dividend_advances, divisor_advances, dividend_type,
                          divisor_type);
}

void JIX_DComplexDivide(void *dividend, void *divisor, void *quotient, JIX_MEMINT n, int dividend_advances,
                        int divisor_advances, int dividend_type, int divisor_type) {
  divide_run<JIX_DCOMPLEX>(dividend, divisor, quotient, n, dividend_advances, divisor_advances, dividend_type,
                           divisor_type);
}

}  // extern "C"
