// The element conversion table, the reading of strings as numbers and the
// default formatting of numbers as strings.
#include "viz/convert.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/formats/printf_translate.hpp"
#include "host/tpool.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/values/types.hpp"
#include "viz/simd/convert_simd.hpp"

namespace jix {
namespace {

// ---- Reporting --------------------------------------------------------------

// Whether the routine running now has an I/O-error handler (ON_IOERROR).
bool current_routine_has_ioerror() {
  // The hook is asked for a single frame, and the && reads on_ioerror only when it delivered one;
  // with no hook or no running routine the answer is false.
  const MessageHooks &hooks = message_hooks();
  if (!hooks.frames) return false;
  MessageFrame frame;
  return hooks.frames(&frame, 1) > 0 && frame.on_ioerror;
}

// A string that did not read as a number of the target type.
void report_scan_failure(int mode, const char *from, const char *to) {
  // Quiet mode leaves no trace of the failure; the caller sees just the value that was stored.
  if (mode == kConvertQuiet) return;
  if (mode == kConvertInform) {
    JIX_Message(JIX_M_TYPCNVERR, MSG_INFO, from, to);
    return;
  }
  // The handler is looked up for each failing string, so the action follows the routine running at
  // that moment. Without a handler the message is issued with MSG_RET and a traceback line follows
  // it.
  if (current_routine_has_ioerror()) JIX_Message(JIX_M_TYPCNVERR, MSG_IO_LONGJMP, from, to);
  JIX_Message(JIX_M_TYPCNVERR, MSG_RET, from, to);
  JIX_Traceback("Detected at:", 0);
}

// The text of a descriptor as a zero-terminated string (a descriptor that
// refers to static text need not end at its length).
class Text {
 public:
  // text_ points into this very object (small_ or big_), so c_str() is good only as long as the
  // object lives and must not be carried over to a copy. A null pointer or a length of zero or
  // less gives the empty text.
  explicit Text(const JIX_STRING &s) {
    size_t n = s.slen > 0 && s.s ? static_cast<size_t>(s.slen) : 0;
    // Up to 127 characters fit in small_ with the terminator; from 128 on the text goes to big_.
    if (n < sizeof small_) {
      // With n at 0 the source pointer may be null, which memcpy must not be given even for no
      // bytes, hence the literal.
      std::memcpy(small_, n ? s.s : "", n);
      small_[n] = '\0';
      text_ = small_;
    } else {
      big_.assign(s.s, n);
      text_ = big_.c_str();
    }
  }
  const char *c_str() const { return text_; }

 private:
  char small_[128];
  std::string big_;
  const char *text_;
};

// ---- Kernels ----------------------------------------------------------------

template <class T> void copy_kernel(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int) {
  // src and dst are the starts of the whole arrays and b and e are element indexes into both, as
  // in all the kernels; slices of one call therefore share the same pointers.
  if (src != dst) std::memcpy(static_cast<T *>(dst) + b, static_cast<const T *>(src) + b, sizeof(T) * (e - b));
}

template <class S, class D> void numeric_kernel(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int) {
  const S *s = static_cast<const S *>(src);
  D *d = static_cast<D *>(dst);
  // Going upwards works in place only while D is no wider than S: with a wider D, writing element
  // 0 would overwrite source element 1 before it is read.
  for (JIX_MEMINT i = b; i < e; ++i) d[i] = convert_value<D>(s[i]);
}

template <int To> void string_to_number(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int mode) {
  const auto *s = static_cast<const JIX_STRING *>(src);
  auto *d = static_cast<element_t<To> *>(dst);
  const char *name = conversion_type_name(To);
  constexpr bool floating = To == JIX_TYP_FLOAT || To == JIX_TYP_DOUBLE || To == JIX_TYP_COMPLEX ||
                            To == JIX_TYP_DCOMPLEX;
  for (JIX_MEMINT i = b; i < e; ++i) JIX_CvtStringToNumber(To, s[i], name, floating, mode, &d[i]);
}

// The vector kernel of a conversion, from kVectorMin elements on (below that
// the element loop, which gives the same values, costs less).
inline constexpr JIX_MEMINT kVectorMin = 16;
template <int From, int To> void vector_kernel(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int mode) {
  // The length tested is that of the range, not of the array: a slice of 15 elements takes the
  // loop and one of 16 the vector code, so both must give identical values or results would depend
  // on the slicing.
  if (e - b < kVectorMin) return numeric_kernel<element_t<From>, element_t<To>>(src, dst, b, e, mode);
  simd_convert_run(From, To, src, dst, b, e);
}

template <int From> void number_to_string(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int) {
  const auto *s = static_cast<const element_t<From> *>(src);
  auto *d = static_cast<JIX_STRING *>(dst);
  char buf[96];
  for (JIX_MEMINT i = b; i < e; ++i) {
    format_default(From, &s[i], buf, sizeof buf);
    JIX_StrStore(&d[i], buf);
  }
}

// Same-type copies that must take ownership: texts are duplicated, heap
// identifiers gain a reference. An in-place call has nothing to do.
void string_copy(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int) {
  // In place the descriptors already hold their own texts. Otherwise the old descriptors in dst
  // are overwritten without being freed, so dst must not hold texts that still need freeing.
  if (src == dst) return;
  auto *d = static_cast<JIX_STRING *>(dst);
  std::memcpy(d + b, static_cast<const JIX_STRING *>(src) + b, sizeof(JIX_STRING) * (e - b));
  JIX_StrDup(d + b, e - b);
}

void heap_copy(const void *src, void *dst, JIX_MEMINT b, JIX_MEMINT e, int) {
  // Counting again in place would add references that no variable holds. As with strings,
  // identifiers already in dst are overwritten without giving up their references.
  if (src == dst) return;
  auto *d = static_cast<JIX_HVID *>(dst);
  std::memcpy(d + b, static_cast<const JIX_HVID *>(src) + b, sizeof(JIX_HVID) * (e - b));
  JIX_HeapIncrRefCount(d + b, e - b);
}

// A pair that no element conversion exists for.
template <int From, int To> void refused(const void *, void *, JIX_MEMINT, JIX_MEMINT, int mode) {
  // A quiet refusal returns with the destination untouched, so the caller cannot count on it
  // having been filled.
  if (mode == kConvertQuiet) return;
  // The first matching test picks the message, so the order decides for pairs with two reasons:
  // UNDEF to UNDEF names the source, STRUCT to STRUCT says "from", PTR to STRUCT says "to" and PTR
  // to OBJREF blames the pointer.
  if constexpr (From == JIX_TYP_UNDEF) {
    JIX_Message(JIX_M_UNDEFVAR, MSG_LONGJMP, "Conversion source variable");
  } else if constexpr (To == JIX_TYP_UNDEF) {
    JIX_Message(JIX_M_UNDEFVAR, MSG_LONGJMP, "Conversion destination variable");
  } else if constexpr (From == JIX_TYP_STRUCT) {
    JIX_Message(JIX_M_STRUCTCONV, MSG_LONGJMP, "from");
  } else if constexpr (To == JIX_TYP_STRUCT) {
    JIX_Message(JIX_M_STRUCTCONV, MSG_LONGJMP, "to");
  } else if constexpr (From == JIX_TYP_PTR) {
    JIX_Message(JIX_M_CNTCONVFROMPTR, MSG_LONGJMP);
  } else if constexpr (From == JIX_TYP_OBJREF) {
    JIX_Message(JIX_M_CNTCONVFROMOBJREF, MSG_LONGJMP);
  } else if constexpr (To == JIX_TYP_PTR) {
    JIX_Message(JIX_M_CNTCONVTOPTR, MSG_LONGJMP);
  } else {
    // Checked for each pair that gets this far: a new type code that is refused but has no branch
    // above stops the build instead of giving a wrong message.
    static_assert(To == JIX_TYP_OBJREF, "every refused pair has its message");
    JIX_Message(JIX_M_CNTCONVTOOBJREF, MSG_LONGJMP);
  }
}

// True when the pair has an element conversion; make_kernel gives every
// other pair its refusing kernel.
template <int From, int To> constexpr bool pair_converts() {
  // Heap identifiers convert only to their own type: PTR to PTR is a conversion, PTR to OBJREF is
  // not.
  constexpr bool heap = From == JIX_TYP_PTR || From == JIX_TYP_OBJREF;
  constexpr bool numeric_from = is_numeric_code_v<From>, numeric_to = is_numeric_code_v<To>;
  return (numeric_from && numeric_to) || (From == JIX_TYP_STRING && (To == JIX_TYP_STRING || numeric_to)) ||
         (To == JIX_TYP_STRING && numeric_from) || (From == To && heap);
}

// The branches are tried in order and if constexpr drops the others, so a kernel is instantiated
// only for pairs it can compile for. Same-type numbers are taken out first as plain copies; the
// vector kernel goes before the element loop, which serves the numeric pairs without vector code.
template <int From, int To> constexpr ConvertKernel make_kernel() {
  using S = element_t<From>;
  using D = element_t<To>;
  constexpr bool numeric_from = is_numeric_code_v<From>, numeric_to = is_numeric_code_v<To>;
  if constexpr (!pair_converts<From, To>()) {
    return &refused<From, To>;
  } else if constexpr (From == To && numeric_from) {
    return &copy_kernel<S>;
  } else if constexpr (simd_convert_has(From, To)) {
    return &vector_kernel<From, To>;
  } else if constexpr (numeric_from && numeric_to) {
    return &numeric_kernel<S, D>;
  } else if constexpr (From == JIX_TYP_STRING && To == JIX_TYP_STRING) {
    return &string_copy;
  } else if constexpr (From == JIX_TYP_STRING && numeric_to) {
    return &string_to_number<To>;
  } else if constexpr (To == JIX_TYP_STRING && numeric_from) {
    return &number_to_string<From>;
  } else {
    // What is left here is PTR to PTR and OBJREF to OBJREF.
    return &heap_copy;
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

// Indexed [from][to] and built at compile time, so it is ready before any code runs and can be
// read from pool threads without a lock.
constexpr auto kKernels = make_table(std::make_index_sequence<JIX_NUM_TYPES>{});

// Which pairs hold a refusing kernel.
template <int From, std::size_t... To>
constexpr std::array<bool, JIX_NUM_TYPES> refused_row(std::index_sequence<To...>) {
  return {!pair_converts<From, static_cast<int>(To)>()...};
}
template <std::size_t... From>
constexpr std::array<std::array<bool, JIX_NUM_TYPES>, JIX_NUM_TYPES> refused_table(std::index_sequence<From...>) {
  return {refused_row<static_cast<int>(From)>(std::make_index_sequence<JIX_NUM_TYPES>{})...};
}
// Made from the same pair_converts that make_kernel asks, so the two tables cannot disagree about
// a pair.
constexpr auto kRefused = refused_table(std::make_index_sequence<JIX_NUM_TYPES>{});

// Must hold for both codes before either table is indexed.
bool valid_code(int type) { return type >= 0 && type < JIX_NUM_TYPES; }

// One value converted quietly between numeric types (used by the scanners).
void store_as(int from, const void *value, int to, void *dst) {
  // value must point to an element of type from, and both codes must be valid, as nothing is
  // checked here.
  kKernels[from][to](value, dst, 0, 1, kConvertQuiet);
}

// ---- Scanning numbers -------------------------------------------------------

// Case-insensitive: does text start with word?
bool starts_with(const char *text, const char *word) {
  // Only text is folded to lower case, so word must be given in lower case. A text shorter than
  // word stops at its terminator, which matches no letter of word.
  for (; *word; ++text, ++word)
    if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
  return true;
}

// Infinity and NaN texts after the sign: "Infinity", "Inf", "NaN", "1.#INF",
// "1.#IND", "1.#QNAN". Gives the value and the characters used, or 0.
int scan_special(const char *p, double &value) {
  // The first match wins, so "infinity" must stand before "inf": otherwise only 3 of its 8
  // characters would count as used.
  static constexpr struct {
    const char *word;
    bool nan;
  } kWords[] = {{"infinity", false}, {"inf", false},   {"1.#inf", false},
                {"nan", true},       {"1.#ind", true}, {"1.#qnan", true}};
  for (const auto &w : kWords) {
    if (starts_with(p, w.word)) {
      value = w.nan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
      return static_cast<int>(std::strlen(w.word));
    }
  }
  return 0;
}

// A floating number at text (leading white space skipped, an exponent letter
// D read as E); returns the characters used, 0 when no number is there.
int scan_floating(const char *text, bool single, double &value) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char *after_sign = (*p == '+' || *p == '-') ? p + 1 : p;
  double special;
  // Tried before the digits, because "1.#INF" would otherwise read as the number 1 with 2
  // characters used. The sign is handled here, so "-Inf" gives minus infinity and 4 characters.
  if (int used = scan_special(after_sign, special)) {
    value = *p == '-' ? -special : special;
    return static_cast<int>(after_sign - text) + used;
  }
  // The characters that can belong to a number, with D as E.
  char buf[128];
  size_t n = 0;
  for (const char *q = p; *q && n + 1 < sizeof buf; ++q) {
    char c = *q;
    if (c == 'd' || c == 'D') c = 'E';
    // The loop condition keeps the terminator away from strchr, which would find it in any string.
    // Letters outside the set end the number, so "0x10" reads as 0 with 1 character used and never
    // as hexadecimal.
    if (!std::strchr("0123456789+-.eE", c)) break;
    buf[n++] = c;
  }
  buf[n] = '\0';
  char *end = nullptr;
  // A single value is rounded once, straight to float; going through double could round twice. The
  // library decides where the number ends: "1.5D3" is copied as "1.5E3" and gives 1500, while
  // "1-2" gives 1 and stops at the minus.
  value = single ? static_cast<double>(std::strtof(buf, &end)) : std::strtod(buf, &end);
  if (end == buf) {
    value = 0;
    return 0;
  }
  // D became E one for one, so an offset in buf is also an offset in the text. The skipped white
  // space is counted too.
  return static_cast<int>(p - text) + static_cast<int>(end - buf);
}

// A decimal integer with optional sign, read as a 64-bit pattern (wrapping).
bool scan_integer(const char *text, JIX_ULONG64 &value) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Unsigned arithmetic wraps by definition, so too many digits are no failure:
  // 18446744073709551616 (2 to the 64th) gives 0.
  JIX_ULONG64 acc = 0;
  const char *digits = p;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) acc = acc * 10 + JIX_ULONG64(*p - '0');
  // "-1" becomes 2^64 - 1, the bit pattern of -1 in a signed 64-bit integer, so one scanner serves
  // signed and unsigned targets.
  value = negative ? JIX_ULONG64(0) - acc : acc;
  // One digit is enough and what follows is ignored: "12abc" gives 12 and "3.7" gives 3. Without a
  // digit the value is 0 and the result false.
  return p != digits;
}

// ---- Formatting numbers -----------------------------------------------------

// A non-finite floating value as its text, right-aligned in width.
int format_nonfinite(double v, bool single, char *buf, size_t size) {
  // A NaN compares false with everything, so its sign has to come from signbit.
  const char *text = std::isnan(v) ? (std::signbit(v) ? "-NaN" : "NaN")
                     : single      ? (v < 0 ? "-Inf" : "Inf")
                                   : (v < 0 ? "-Infinity" : "Infinity");
  return format(buf, size, "%*s", single ? 13 : 16, text);
}

// A floating value with the format of its type (FLOAT or DOUBLE).
int format_floating(int type, double v, char *buf, size_t size) {
  if (!std::isfinite(v)) return format_nonfinite(v, type == JIX_TYP_FLOAT, buf, size);
  return format(buf, size, type_info(type).format, v);
}

// Each part is laid out like a value of part_type on its own. A COMPLEX of infinity and minus
// infinity gives two fields of 13 characters, 29 with the brackets and the comma.
template <class C> int format_complex(int part_type, const C &z, char *buf, size_t size) {
  char re[48], im[48];
  format_floating(part_type, z.r, re, sizeof re);
  format_floating(part_type, z.i, im, sizeof im);
  return format(buf, size, "(%s,%s)", re, im);
}

// Copying the bytes lets p have any alignment, where reading through a cast pointer would need an
// aligned one.
template <class T> T load(const void *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Both codes must be valid: the range test is made in convert and convert_split, not here.
ConvertKernel convert_kernel(int from, int to) {
  return kKernels[static_cast<size_t>(from)][static_cast<size_t>(to)];
}

bool is_numeric_type(int type) {
  return valid_code(type) &&
         with_type_code(type, [](auto code) { return is_numeric_code_v<decltype(code)::value>; });
}

void convert(const void *src, void *dst, JIX_MEMINT n, int from, int to, int mode) {
  if (!valid_code(from) || !valid_code(to))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown combination in convert().");
  kKernels[from][to](src, dst, 0, n, mode);
}

void convert_split(const void *src, void *dst, JIX_MEMINT n, int from, int to, int mode,
                   const JIX_TPOOL_KW *settings) {
  if (!valid_code(from) || !valid_code(to))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown combination in convert().");
  bool into_u64_unsplit = to == JIX_TYP_ULONG64 && (from == JIX_TYP_UINT || from == JIX_TYP_ULONG ||
                                                    from == JIX_TYP_LONG64 || from == JIX_TYP_ULONG64);
  // Strings and heap identifiers fail the numeric test, so the kernels that report, store texts or
  // count references run as one call on the calling thread. In place the sizes must agree: from
  // DOUBLE to FLOAT, the slice from element 1000 would write bytes 4000 on, which hold source
  // element 500 of another slice.
  bool splittable = is_numeric_type(from) && is_numeric_type(to) && !into_u64_unsplit &&
                    (src != dst || type_size(from) == type_size(to));
  ConvertKernel kernel = kKernels[from][to];
  if (!splittable) {
    kernel(src, dst, 0, n, mode);
    return;
  }
  for_slices(n, type_size(to), settings, [&](JIX_MEMINT b, JIX_MEMINT e) { kernel(src, dst, b, e, mode); });
}

void run_slices(JIX_MEMINT n, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings, SliceFn fn, void *context) {
  tpool_run(n, elt_size, settings, [fn, context](JIX_MEMINT b, JIX_MEMINT e) { fn(context, b, e); });
}

void run_slices_aligned(JIX_MEMINT n, JIX_MEMINT elt_size, const void *dst, const JIX_TPOOL_KW *settings,
                        JIX_MEMINT min_slice_bytes, SliceFn fn, void *context) {
  // When the pool would not split this amount of work, the whole range runs in one call on the
  // calling thread.
  if (tpool_slice_for(n, elt_size, settings) <= 0) return fn(context, 0, n);
  int takers = tpool_nthreads();
  if (min_slice_bytes > 0) {
    // A cheap kernel is bound by memory: no more threads than each have
    // min_slice_bytes of output, nor than the memory bus feeds.
    const JIX_MEMINT per_slice = std::max<JIX_MEMINT>(1, min_slice_bytes / std::max<JIX_MEMINT>(1, elt_size));
    // With 4-byte elements and a minimum of 65536 bytes a slice needs 16384 elements: n = 100000
    // allows 6 threads, n = 30000 only 1 and so no split. The inner maximum above guards the
    // division, the outer one keeps per_slice at 1 or more for elements larger than the minimum.
    const JIX_MEMINT most = n / per_slice;
    if (most < 2) return fn(context, 0, n);
    takers = static_cast<int>(std::min<JIX_MEMINT>({most, takers, tpool_memory_takers()}));
    if (takers < 2) return fn(context, 0, n);
  }
  // Named members, not a structured binding: the lambdas below use them, and
  // clang before 16 cannot capture a binding.
  const TpoolCut cut = tpool_cut(n, elt_size, takers);
  const int chunks = cut.chunks;
  const JIX_MEMINT slice = cut.slice;
  if (slice <= 0) return fn(context, 0, n);
  constexpr JIX_MEMINT kLine = 64;
  const auto addr = static_cast<JIX_MEMINT>(reinterpret_cast<uintptr_t>(dst) % kLine);
  // Elements per line, and the first element that starts a line; without a
  // whole number of elements per line the boundaries stay as they are.
  JIX_MEMINT step = 1, first = 0;
  // For 4-byte elements and a dst 16 bytes into its line, step is 16 and first is (64 - 16) / 4 =
  // 12. An 8-byte element at offset 4 never starts a line, so it keeps step 1.
  if (elt_size > 0 && kLine % elt_size == 0 && addr % elt_size == 0) {
    step = kLine / elt_size;
    first = ((kLine - addr) % kLine) / elt_size;
  }
  // Boundaries move down to the start of a line so that two threads do not write to the same one.
  // With step 16, first 12 and slice 1000, bound(1) is 12 + 988 / 16 * 16 = 988. Neighbouring
  // chunks compute their common boundary by the same rule, and the ends are fixed at 0 and n, so
  // no element is missed or done twice.
  auto bound = [&](int i) -> JIX_MEMINT {
    if (i == 0) return 0;
    if (i == chunks) return n;
    JIX_MEMINT b = slice * i;
    return b > first ? first + (b - first) / step * step : b;
  };
  tpool_for_chunks(chunks, takers, [&](int i) {
    const JIX_MEMINT b = bound(i), e = bound(i + 1);
    // Rounding can make chunks empty: with slice 5, step 16 and first 0, the boundaries 5, 10 and
    // 15 all become 0.
    if (b < e) fn(context, b, e);
  });
}

const char *conversion_type_name(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return "Byte";
    case JIX_TYP_INT: return "Integer";
    case JIX_TYP_LONG: return "Long";
    case JIX_TYP_FLOAT: return "Float";
    case JIX_TYP_DOUBLE: return "Double";
    case JIX_TYP_COMPLEX: return "Complex";
    case JIX_TYP_DCOMPLEX: return "Double Complex";
    case JIX_TYP_UINT: return "Unsigned Integer";
    case JIX_TYP_ULONG: return "Unsigned Long";
    case JIX_TYP_LONG64: return "Long64";
    case JIX_TYP_ULONG64: return "Unsigned Long64";
    default: return "Unknown";
  }
}

void JIX_CvtStringToNumber(int type, const JIX_STRING &s, const char *type_name, bool is_floating, int mode,
                           void *dst) {
  // An empty string is a valid 0 and gives no message, unlike a string of blanks, which fails in
  // the scanners and is reported.
  const bool empty = s.slen == 0 || !s.s;
  if (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) {
    JIX_DCOMPLEX z{0.0, 0.0};
    const bool single = type == JIX_TYP_COMPLEX;
    // The temporary Text lives to the end of the whole condition, long enough for the parse. On
    // failure z is still 0, and only a negative result counts as one, so text after the number is
    // accepted.
    if (!empty && parse_complex(Text(s).c_str(), &z, single) < 0) report_scan_failure(mode, "String", type_name);
    if (single)
      *static_cast<JIX_COMPLEX *>(dst) = JIX_COMPLEX{static_cast<float>(z.r), static_cast<float>(z.i)};
    else
      *static_cast<JIX_DCOMPLEX *>(dst) = z;
    return;
  }
  if (empty) {
    JIX_ULONG64 zero = 0;
    store_as(JIX_TYP_ULONG64, &zero, type, dst);
    return;
  }
  Text text(s);
  bool ok;
  if (is_floating) {
    double v;
    ok = scan_floating(text.c_str(), type == JIX_TYP_FLOAT, v) > 0;
    // The scanner sets v on failure as well, so a text without a number stores 0.
    store_as(JIX_TYP_DOUBLE, &v, type, dst);
  } else {
    JIX_ULONG64 v;
    ok = scan_integer(text.c_str(), v);
    store_as(JIX_TYP_ULONG64, &v, type, dst);
  }
  // Reported after the store, so the destination holds its value even if the message does not
  // return here.
  if (!ok) report_scan_failure(mode, "STRING", type_name);
}

// Returns the characters used, or -1 with *out left at 0, since the parts are assigned only once
// the whole text has been accepted. "(1, -2)" gives 1 and -2 with 7 characters used; "(4)" has an
// imaginary part of 0; "(1,2" fails for want of the bracket.
int parse_complex(const char *text, JIX_DCOMPLEX *out, bool single) {
  *out = {0.0, 0.0};
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  double re = 0, im = 0;
  if (*p != '(') {
    // Without a bracket the text is a single real number, and a comma after it is not looked at.
    int used = scan_floating(p, single, re);
    if (used == 0) return -1;
    *out = {re, 0.0};
    return static_cast<int>(p - text) + used;
  }
  ++p;
  int used = scan_floating(p, single, re);
  if (used == 0) return -1;
  p += used;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == ',') {
    ++p;
    used = scan_floating(p, single, im);
    if (used == 0) return -1;
    p += used;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  if (*p != ')') return -1;
  *out = {re, im};
  return static_cast<int>(p + 1 - text);
}

// The casts give each format an argument of the exact type it reads, since variable arguments are
// not converted to fit. A BYTE is passed as an int and so is written as a number.
int format_default(int type, const void *value, char *buf, size_t size) {
  const char *f = type_info(type).format;
  switch (type) {
    case JIX_TYP_BYTE: return format(buf, size, f, static_cast<int>(load<UCHAR>(value)));
    case JIX_TYP_INT: return format(buf, size, f, static_cast<int>(load<JIX_INT>(value)));
    case JIX_TYP_UINT: return format(buf, size, f, static_cast<unsigned>(load<JIX_UINT>(value)));
    case JIX_TYP_LONG: return format(buf, size, f, load<JIX_LONG>(value));
    case JIX_TYP_ULONG: return format(buf, size, f, load<JIX_ULONG>(value));
    case JIX_TYP_LONG64: return format(buf, size, f, static_cast<long long>(load<JIX_LONG64>(value)));
    case JIX_TYP_ULONG64: return format(buf, size, f, static_cast<unsigned long long>(load<JIX_ULONG64>(value)));
    case JIX_TYP_FLOAT: return format_floating(type, load<float>(value), buf, size);
    case JIX_TYP_DOUBLE: return format_floating(type, load<double>(value), buf, size);
    case JIX_TYP_COMPLEX: return format_complex(JIX_TYP_FLOAT, load<JIX_COMPLEX>(value), buf, size);
    case JIX_TYP_DCOMPLEX: return format_complex(JIX_TYP_DOUBLE, load<JIX_DCOMPLEX>(value), buf, size);
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad type code in format_default()"); return 0;
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT void JIX_ConvertElementsSplit(const void *src, void *dst, JIX_MEMINT n, int src_type, int dst_type,
                                         int mode, const JIX_TPOOL_KW *settings) {
  convert_split(src, dst, n, src_type, dst_type, mode, settings);
}

// A code out of range answers 0 like a refused pair, without a message, so callers may probe with
// any integer.
JIX_EXPORT int JIX_ConvertMatrixEntry(int src_type, int dst_type) {
  if (src_type < 0 || src_type >= JIX_NUM_TYPES || dst_type < 0 || dst_type >= JIX_NUM_TYPES) return 0;
  return kRefused[static_cast<size_t>(src_type)][static_cast<size_t>(dst_type)] ? 0 : 1;
}

JIX_EXPORT int JIX_ParseComplex(const char *text, void *result, int single, int) {
  JIX_DCOMPLEX z;
  // z is set to 0 before anything is read, so result is filled on failure too, while the return
  // value is then -1. The caller provides room for two floats when single is set, otherwise for
  // two doubles; any alignment will do.
  int used = parse_complex(text, &z, single != 0);
  if (single) {
    JIX_COMPLEX c{static_cast<float>(z.r), static_cast<float>(z.i)};
    std::memcpy(result, &c, sizeof c);
  } else {
    std::memcpy(result, &z, sizeof z);
  }
  return used;
}

}  // extern "C"
