// Numeric element conversion table and the reading of strings as numbers.
#include "viz/scalar_convert.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace jix {
namespace {

// The C type of each numeric type code; void for the others.
template <int Code> struct CType { using type = void; };
template <> struct CType<JIX_TYP_BYTE> { using type = UCHAR; };
template <> struct CType<JIX_TYP_INT> { using type = JIX_INT; };
template <> struct CType<JIX_TYP_LONG> { using type = JIX_LONG; };
template <> struct CType<JIX_TYP_FLOAT> { using type = float; };
template <> struct CType<JIX_TYP_DOUBLE> { using type = double; };
template <> struct CType<JIX_TYP_COMPLEX> { using type = JIX_COMPLEX; };
template <> struct CType<JIX_TYP_DCOMPLEX> { using type = JIX_DCOMPLEX; };
template <> struct CType<JIX_TYP_UINT> { using type = JIX_UINT; };
template <> struct CType<JIX_TYP_ULONG> { using type = JIX_ULONG; };
template <> struct CType<JIX_TYP_LONG64> { using type = JIX_LONG64; };
template <> struct CType<JIX_TYP_ULONG64> { using type = JIX_ULONG64; };

template <class T>
constexpr bool is_complex_v = std::is_same_v<T, JIX_COMPLEX> || std::is_same_v<T, JIX_DCOMPLEX>;

// The real part of a value: complex values drop their imaginary part.
template <class S> auto real_part(const S &s) {
  if constexpr (is_complex_v<S>) return s.r; else return s;
}

// Truncation of a floating value toward zero into the signed integer I; NaN and
// values outside I's range give I's most negative value.
template <class I, class F> I truncate(F f) {
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());  // -2^(bits-1), exact
  constexpr F hi = -lo;
  if (!(f > lo - F(1) && f < hi)) return std::numeric_limits<I>::min();
  return static_cast<I>(f);
}

// Floating value to ULONG64: 2^63 up to 2^64 exact, the signed 64-bit range by
// its two's-complement pattern, anything else (NaN included) 2^63.
template <class F> JIX_ULONG64 truncate_u64(F f) {
  constexpr F two63 = F(9223372036854775808.0);
  if (f >= two63 && f < two63 * F(2)) return static_cast<JIX_ULONG64>(f);
  if (f > -two63 - F(1) && f < two63) return static_cast<JIX_ULONG64>(static_cast<JIX_LONG64>(f));
  return JIX_ULONG64(1) << 63;
}

template <class D, class S> D convert_one(const S &src) {
  auto s = real_part(src);
  using R = decltype(s);
  if constexpr (std::is_floating_point_v<D> || std::is_integral_v<R>) {
    return static_cast<D>(s);  // integers keep their low bytes; floats round to nearest
  } else if constexpr (std::is_same_v<D, JIX_ULONG64>) {
    return truncate_u64(s);
  } else if constexpr (std::is_same_v<D, JIX_INT> || std::is_same_v<D, JIX_LONG>) {
    return static_cast<D>(truncate<JIX_LONG>(s));
  } else {
    return static_cast<D>(truncate<JIX_LONG64>(s));
  }
}

template <class S, class D> void kernel(const void *src, void *dst, JIX_MEMINT n) {
  const S *s = static_cast<const S *>(src);
  D *d = static_cast<D *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = convert_one<D>(s[i]);
}

template <int From, int To> constexpr ConvertKernel make_kernel() {
  using S = typename CType<From>::type;
  using D = typename CType<To>::type;
  if constexpr (std::is_void_v<S> || std::is_void_v<D> || is_complex_v<D>) {
    return nullptr;
  } else {
    return &kernel<S, D>;
  }
}

template <int From, std::size_t... To>
constexpr std::array<ConvertKernel, JIX_NUM_TYPES> make_row(std::index_sequence<To...>) {
  return {make_kernel<From, static_cast<int>(To)>()...};
}

template <std::size_t... From>
constexpr std::array<std::array<ConvertKernel, JIX_NUM_TYPES>, JIX_NUM_TYPES> make_table(
    std::index_sequence<From...>) {
  return {make_row<static_cast<int>(From)>(std::make_index_sequence<JIX_NUM_TYPES>{})...};
}

constexpr auto kKernels = make_table(std::make_index_sequence<JIX_NUM_TYPES>{});

bool valid_code(int type) { return type >= 0 && type < JIX_NUM_TYPES; }

// Case-insensitive: does text start with word?
bool starts_with(const char *text, const char *word) {
  for (; *word; ++text, ++word)
    if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
  return true;
}

// Infinity and NaN texts, after the sign: Inf..., NaN..., 1.#INF, 1.#IND,
// 1.#QNAN. Returns true and the value when one is found.
bool scan_special(const char *p, double &value) {
  if (starts_with(p, "inf") || starts_with(p, "1.#inf")) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (starts_with(p, "nan") || starts_with(p, "1.#ind") || starts_with(p, "1.#qnan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

bool scan_floating(const char *text, int to, void *dst) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  double special;
  const char *after_sign = (*p == '+' || *p == '-') ? p + 1 : p;
  if (scan_special(after_sign, special)) {
    double v = *p == '-' ? -special : special;
    kKernels[JIX_TYP_DOUBLE][to](&v, dst, 1);
    return true;
  }
  // Copy the characters that can belong to a number, reading an exponent
  // letter D as E when a sign or digit follows it.
  char buf[128];
  size_t n = 0;
  for (const char *q = p; *q && n + 1 < sizeof buf; ++q) {
    char c = *q;
    if (c == 'd' || c == 'D') {
      char next = q[1];
      if (next == '+' || next == '-' || std::isdigit(static_cast<unsigned char>(next))) c = 'E';
    }
    if (!std::strchr("0123456789+-.eE", c)) break;
    buf[n++] = c;
  }
  buf[n] = '\0';
  char *end = nullptr;
  if (to == JIX_TYP_FLOAT) {
    float f = std::strtof(buf, &end);
    if (end == buf) f = 0;
    *static_cast<float *>(dst) = f;
  } else {
    double d = std::strtod(buf, &end);
    if (end == buf) d = 0;
    kKernels[JIX_TYP_DOUBLE][to](&d, dst, 1);
  }
  return end != buf;
}

// A decimal integer with optional sign, read as a 64-bit pattern (wrapping),
// stored by its low bytes.
bool scan_integer(const char *text, int to, void *dst) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  JIX_ULONG64 acc = 0;
  const char *digits = p;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) acc = acc * 10 + JIX_ULONG64(*p - '0');
  if (negative) acc = JIX_ULONG64(0) - acc;
  kKernels[JIX_TYP_ULONG64][to](&acc, dst, 1);
  return p != digits;
}

}  // namespace

ConvertKernel numeric_kernel(int from, int to) {
  if (!valid_code(from) || !valid_code(to)) return nullptr;
  return kKernels[from][to];
}

bool is_numeric_type(int type) { return numeric_kernel(type, JIX_TYP_LONG) != nullptr; }

const char *conversion_type_name(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return "Byte";
    case JIX_TYP_INT: return "Integer";
    case JIX_TYP_LONG: return "Long";
    case JIX_TYP_FLOAT: return "Float";
    case JIX_TYP_DOUBLE: return "Double";
    case JIX_TYP_UINT: return "Unsigned Integer";
    case JIX_TYP_ULONG: return "Unsigned Long";
    case JIX_TYP_LONG64: return "Long64";
    case JIX_TYP_ULONG64: return "Unsigned Long64";
    default: return "Unknown";
  }
}

bool scan_number(const JIX_STRING &s, int to, void *dst) {
  if (s.slen == 0 || !s.s) {
    JIX_ULONG64 zero = 0;
    kKernels[JIX_TYP_ULONG64][to](&zero, dst, 1);
    return true;
  }
  if (to == JIX_TYP_FLOAT || to == JIX_TYP_DOUBLE) return scan_floating(s.s, to, dst);
  return scan_integer(s.s, to, dst);
}

}  // namespace jix
