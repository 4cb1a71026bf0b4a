/*
 * Writes values as text in a fixed form per type code and reads free-format input back into
 * values. Output takes the value described by io_state(), turns its elements into text, wraps them
 * at the line width and appends them to the shared line buffer. Input walks that buffer's cursor
 * from token to token and fetches further lines as needed; the cursor outlives a call, so the next
 * value goes on where this one stopped. Numeric tokens first try a quick parse, and what it
 * declines goes to a slower scan that edits the line in place and puts it back. The exported
 * helpers at the end recognise NaN and infinity texts and make D exponents readable to the C
 * library.
 */
#include "files/formats/freeformat.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <cstdio>
#include <cstring>

#include "files/formats/iostmt_state.hpp"
#include "files/formats/printf_translate.hpp"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// ---- Output formats ------------------------------------------------------------

struct DefForm {
  const char *format;
  // Must agree with the columns that format yields, because line wrapping and the padding of
  // non-finite texts use this number alone. A complex pair counts two parts plus "(", "," and ")":
  // 2 * 13 + 3 = 29, and 2 * 25 + 3 = 53 for the implied DCOMPLEX form.
  int width;
  const char *implied_format;
  int implied_width;
};

// Per type code; STRING, PTR and OBJREF are as wide as their texts.
constexpr DefForm kDefForm[JIX_NUM_TYPES] = {
    {"", 0, "", 0},                                        // UNDEF
    {"%4d", 4, "%4d", 4},                                  // BYTE
    {"%8d", 8, "%8d", 8},                                  // INT
    {"%12ld", 12, "%12ld", 12},                            // LONG
    {"%#13.6g", 13, "%#16.8g", 16},                        // FLOAT
    {"%#16.8g", 16, "%#25.17g", 25},                       // DOUBLE
    {"(%#13.6g,%#13.6g)", 29, "(%#16.8g,%#16.8g)", 35},    // COMPLEX
    {"%s", 0, "%s", 0},                                    // STRING
    {"", 0, "", 0},                                        // STRUCT
    {"(%#16.8g,%#16.8g)", 35, "(%#25.17g,%#25.17g)", 53},  // DCOMPLEX
    {"", 0, "", 0},                                        // PTR
    {"", 0, "", 0},                                        // OBJREF
    {"%8u", 8, "%8u", 8},                                  // UINT
    {"%12lu", 12, "%12lu", 12},                            // ULONG
    {"%22I64d", 22, "%22I64d", 22},                        // LONG64
    {"%22I64u", 22, "%22I64u", 22},                        // ULONG64
};

// The type code indexes the table unchecked, so it has to lie in 0 .. JIX_NUM_TYPES - 1.
const char *form_of(int type, bool implied) {
  return implied ? kDefForm[type].implied_format : kDefForm[type].format;
}

// Copies by memcpy, so p needs neither the alignment nor the declared type of T.
template <class T> T load(const UCHAR *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One real part: the type's conversion, or (unless the C library's forms are
// asked for) the non-finite text right-justified in the type's width.
int format_real(double v, int type, bool implied, bool stdio, char *out, size_t size) {
  if (!stdio && !std::isfinite(v)) {
    bool single = type == JIX_TYP_FLOAT;
    // The sign of a NaN comes from its sign bit, since v < 0 is false for any NaN. A FLOAT NaN in
    // the plain form is padded to 13 columns: ten blanks and "NaN".
    const char *text = std::isnan(v) ? (std::signbit(v) ? "-NaN" : "NaN")
                       : single      ? (v < 0 ? "-Inf" : "Inf")
                                     : (v < 0 ? "-Infinity" : "Infinity");
    return format(out, size, "%*s", def_form_width(type, implied), text);
  }
  return format(out, size, form_of(type, implied), v);
}

// A complex pair from its two parts, written once for both complex types.
template <class C> int pair_text(const C &z, int part_type, bool implied, bool stdio, char *out, size_t size) {
  // The parts are formatted separately so that one can be non-finite while the other is an
  // ordinary number; both keep their column width. The widest part is 25 columns, which fits the
  // 64 bytes.
  char r[64], i[64];
  format_real(z.r, part_type, implied, stdio, r, sizeof r);
  format_real(z.i, part_type, implied, stdio, i, sizeof i);
  return format(out, size, "(%s,%s)", r, i);
}

}  // namespace

int JIX_FormatComplex(const JIX_COMPLEX &z, char *out, size_t size, bool implied, bool stdio) {
  return pair_text(z, JIX_TYP_FLOAT, implied, stdio, out, size);
}
int JIX_FormatDComplex(const JIX_DCOMPLEX &z, char *out, size_t size, bool implied, bool stdio) {
  return pair_text(z, JIX_TYP_DOUBLE, implied, stdio, out, size);
}

namespace {

// One numeric element at p as text.
int format_number(int type, const UCHAR *p, bool implied, bool stdio, char *out, size_t size) {
  // The casts below give each argument the type its conversion expects, as a variable argument
  // list does not convert it. A type without a number form yields 0 and leaves out unwritten.
  const char *f = form_of(type, implied);
  switch (type) {
    case JIX_TYP_BYTE: return format(out, size, f, static_cast<int>(load<UCHAR>(p)));
    case JIX_TYP_INT: return format(out, size, f, static_cast<int>(load<JIX_INT>(p)));
    case JIX_TYP_LONG: return format(out, size, f, load<JIX_LONG>(p));
    case JIX_TYP_UINT: return format(out, size, f, static_cast<unsigned>(load<JIX_UINT>(p)));
    case JIX_TYP_ULONG: return format(out, size, f, load<JIX_ULONG>(p));
    case JIX_TYP_LONG64: return format(out, size, f, static_cast<long long>(load<JIX_LONG64>(p)));
    case JIX_TYP_ULONG64: return format(out, size, f, static_cast<unsigned long long>(load<JIX_ULONG64>(p)));
    case JIX_TYP_FLOAT: return format_real(load<float>(p), type, implied, stdio, out, size);
    case JIX_TYP_DOUBLE: return format_real(load<double>(p), type, implied, stdio, out, size);
    case JIX_TYP_COMPLEX: return JIX_FormatComplex(load<JIX_COMPLEX>(p), out, size, implied, stdio);
    case JIX_TYP_DCOMPLEX: return JIX_FormatDComplex(load<JIX_DCOMPLEX>(p), out, size, implied, stdio);
    default: return 0;
  }
}

// Removes the blanks of a formatted number (the compact form); new length.
int strip_blanks(char *text, int n) {
  // Works in place because k never runs ahead of i. The text needs a writable byte at index n for
  // the case that nothing is removed. Blanks inside a pair go too: "(       1.0000000,
  // 2.0000000)" becomes "(1.0000000,2.0000000)".
  int k = 0;
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') text[k++] = text[i];
  text[k] = '\0';
  return k;
}

// The printable name of the heap variable a PTR or OBJREF element refers to.
const char *heap_name(int type, const UCHAR *p) {
  return JIX_HeapVarName(load<JIX_HVID>(p), type == JIX_TYP_PTR, 1);
}

// The line ends after a full row; a completed plane adds one empty line.
struct RowCounters {
  // first counts down the elements left in the row, second the rows left in the plane. The caller
  // calls after_element only while more elements follow. For 3 x 2 x 2 elements the line ends
  // after elements 3 and 9, and after element 6 it ends with an empty line added; the end after
  // element 12 is left to the caller.
  JIX_MEMINT first_len, second_len, first, second;
  void after_element() {
    if (--first > 0) return;
    io_end_line();
    first = first_len;
    if (--second > 0) return;
    io_end_line();
    second = second_len;
  }
};

// ---- Input --------------------------------------------------------------------------

// Character classes of free-format input: separators skipped before a
// token ("\t ,") and the characters that end one ("\t ,(" and the zero
// byte that ends the line).
enum : unsigned char { kSkipChar = 1, kEndChar = 2 };
// The zero byte ends a token but is not skipped, so skipping separators cannot run past the line.
// "(" also ends a token without being skipped, which leaves it as the start of the next one.
constexpr std::array<unsigned char, 256> kCharClass = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : {'\t', ' ', ','}) t[c] = kSkipChar | kEndChar;
  t['('] = kEndChar;
  t[0] = kEndChar;
  return t;
}();

// The cast keeps characters above 127 from becoming negative indexes where char is signed.
bool skips(char c) { return kCharClass[static_cast<unsigned char>(c)] & kSkipChar; }
bool ends_token(char c) { return kCharClass[static_cast<unsigned char>(c)] & kEndChar; }

// A run of separators counts as one, so "1,,2" holds two values and not an empty one between them.
char *skip_separators(char *p) {
  while (skips(*p)) ++p;
  return p;
}
// Returns p itself when p already stands on an ending character, for instance "("; callers must
// expect a token of no length.
char *token_end(char *p) {
  while (!ends_token(*p)) ++p;
  return p;
}

// The scan conversion of an integer type, in the core's notation.
const char *scan_form(int type) {
  // The signed 64-bit type shares the unsigned conversion: the C library accepts a minus sign
  // there and wraps, so "-1" yields the bit pattern of -1.
  switch (type) {
    case JIX_TYP_LONG: return "%ld";
    case JIX_TYP_UINT: return "%u";
    case JIX_TYP_ULONG: return "%lu";
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return "%I64u";
    default: return "%d";  // BYTE, INT
  }
}

// Scans one integer token into the element (truncated to its width).
bool scan_integer(int type, const char *token, UCHAR *dst) {
  char form[16];
  translate_to_libc(scan_form(type), form, sizeof form);
  char rest = 0;
  // The added %c detects trailing text. "12" converts one item and is accepted; "12x" converts two
  // and is refused, as is an empty token.
  std::string f = std::string(form) + "%c";
  if (type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64) {
    unsigned long long v = 0;
    if (std::sscanf(token, f.c_str(), &v, &rest) != 1) return false;
    auto u = static_cast<JIX_ULONG64>(v);
    std::memcpy(dst, &u, sizeof u);
    return true;
  }
  // 32-bit conversions: the scanned value's low bytes are kept.
  unsigned v = 0;
  if (std::sscanf(token, f.c_str(), &v, &rest) != 1) return false;
  // A BYTE given 300 (0x12C) by this path keeps 0x2C, which is 44.
  std::memcpy(dst, &v, static_cast<size_t>(type_size(type)));  // little-endian: the low bytes
  return true;
}

// Refuses trailing characters by the same %c count as scan_integer. The token must already be cut
// off and have its D exponent turned into E.
bool scan_real(int type, char *token, UCHAR *dst) {
  char rest = 0;
  if (type == JIX_TYP_FLOAT) {
    float v = 0;
    if (std::sscanf(token, "%f%c", &v, &rest) != 1) return false;
    std::memcpy(dst, &v, sizeof v);
  } else {
    double v = 0;
    if (std::sscanf(token, "%lf%c", &v, &rest) != 1) return false;
    std::memcpy(dst, &v, sizeof v);
  }
  return true;
}

// The common forms (quick_real_text and quick_integer_text), read straight
// from the line: the end of the token when it is one, else null and the
// general scan below decides (D exponents, NaN and infinity texts,
// hexadecimal, out-of-range values, anything trailing).
template <class T> char *quick_real(char *tok, const char *limit, UCHAR *dst) {
  // dst is written only on success, so after a null result the general scan starts with the
  // element untouched.
  T v;
  const char *stop = quick_real_text(tok, limit, v);
  if (!stop || (stop != limit && !ends_token(*stop))) return nullptr;
  std::memcpy(dst, &v, sizeof v);
  return const_cast<char *>(stop);
}

// The parse has to stop exactly at a token end. "12.5" for an integer therefore gives null here
// and is then refused by scan_integer, too.
char *quick_integer(int type, char *tok, const char *limit, UCHAR *dst) {
  uint64_t u;
  const char *stop = quick_integer_text(tok, limit, u);
  if (!stop || !ends_token(*stop)) return nullptr;
  std::memcpy(dst, &u, static_cast<size_t>(type_size(type)));  // little-endian: the low bytes
  return const_cast<char *>(stop);
}

// The text at p up to end, cut there by a zero byte while f runs.
template <class F> bool with_token(char *p, char *end, F &&f) {
  // Cutting in place avoids a copy, but the line must be writable, and f has to return normally: a
  // jump out of it would leave the zero byte in the line. Conversion errors are for this reason
  // raised after with_token is back.
  char saved = *end;
  *end = '\0';
  bool ok = f(p);
  *end = saved;
  return ok;
}

// filled is the number of elements already stored. The rest is cleared before the message, because
// MSG_IO_LONGJMP leaves the read by a jump.
void conversion_error(JIX_MEMINT filled) {
  IOState &st = io_state();
  JIX_IOClearRest(filled);
  JIX_MessageFileError(JIX_M_FILE_FREADERR, st.unit, st.unit_rec ? st.unit_rec->name : "", MSG_IO_LONGJMP);
}

}  // namespace

int def_form_width(int type, bool implied_print) {
  return implied_print ? kDefForm[type].implied_width : kDefForm[type].width;
}

// A parenthesised pair is one token, commas and blanks included: "(1,2) 3" gives 5. Without a
// closing parenthesis the token is the whole remaining text. Other text ends at the first
// separator, "(" or zero byte, so "1.5,2" gives 3.
JIX_MEMINT JIX_DefFormTokenLength(const char *text) {
  const char *p = text;
  if (*p == '(') {
    const char *close = std::strchr(p, ')');
    return close ? close + 1 - text : static_cast<JIX_MEMINT>(std::strlen(text));
  }
  while (!ends_token(*p)) ++p;
  return p - text;
}

// ---- Output of one value ----------------------------------------------------------------

void io_write_def_form() {
  // Writes st.elts elements from st.data. The compact form, for implied printing inside a
  // structure, uses brackets, quotes and commas in place of columns. A scalar leaves its line open
  // for the next value, whereas an array outside the compact form ends its line.
  IOState &st = io_state();
  JIX_IO_BUFFER &b = io_buffer();
  JIX_VPTR v = st.value;
  const int type = v->type;
  const bool implied = st.implied_print;
  const bool compact = implied && st.in_struct;
  const bool array = (v->flags & JIX_VAR_ARRAY) != 0;
  const bool is_string = type == JIX_TYP_STRING;

  if (type == JIX_TYP_STRUCT) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unexpected data type in io_write_def_form()");
  // An undefined value passes only with JIX_VAR_NULL set; the loop below writes it as "!NULL".
  if (type == JIX_TYP_UNDEF && !(v->flags & JIX_VAR_NULL)) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);

  RowCounters rows{1, 1, 1, 1};
  if (array) {
    // A bracketed list inside a structure stays on its tag's line.
    if (!compact && st.line_handed_on && b.length > 0) io_end_line();
    const JIX_ARRAY *a = v->value.arr;
    rows.first_len = a->dim[0];
    rows.second_len = a->dim[1];
    // The swap turns a one-dimensional string array into rows of dim[1] elements; with dim[1] at
    // 1, each string gets its own line.
    if (implied && is_string && a->n_dim == 1) std::swap(rows.first_len, rows.second_len);
    rows.first = rows.first_len;
    rows.second = rows.second_len;
    if (compact) io_append("[", 1);
  }

  const int fixed_width = def_form_width(type, implied);
  char text[160];
  const UCHAR *p = st.data;
  for (JIX_MEMINT i = 0; i < st.elts; ++i, p += st.elt_size) {
    const bool more = i + 1 < st.elts;
    if (type == JIX_TYP_UNDEF) {  // the null value
      // The wrap tests ask for b.length > 0 so that an item wider than the line goes onto an empty
      // line as it is, without an extra line end before it.
      if (b.length > 0 && b.length + 5 > st.line_width) io_end_line();
      io_append("!NULL", 5);
    } else if (type == JIX_TYP_PTR || type == JIX_TYP_OBJREF) {
      const char *name = heap_name(type, p);
      auto n = static_cast<JIX_MEMINT>(std::strlen(name));
      if (b.length > 0 && b.length + n > st.line_width) io_end_line();
      // The 4 spare bytes leave room for the ", " of the compact form, which n does not include.
      io_reserve(n + 4, "to resize output buffer");
      io_append(name, n);
      if (compact && more) io_append(", ", 2);
    } else if (is_string) {
      const auto *s = reinterpret_cast<const JIX_STRING *>(p);
      // The separating blank belongs to the following string and is dropped when that string opens
      // a new line. It also supplies the blank after the compact form's comma, which is why a bare
      // "," is written there.
      bool blank = b.length > 0 && (array || (!implied && st.in_struct));
      JIX_MEMINT width = JIX_MEMINT{s->slen} + (blank ? 1 : 0) + (compact ? 2 : 0);
      io_reserve(width + 4, "to resize output buffer");
      if (b.length > 0 && b.length + width > st.line_width) {
        io_end_line();
        blank = false;
      }
      if (blank) io_append(" ", 1);
      if (compact) io_append("\"", 1);
      if (s->slen > 0) io_append(s->s, s->slen);
      if (compact) io_append("\"", 1);
      if (compact && more) io_append(",", 1);
    } else {
      int n;
      if (implied && type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN)) {
        // Words with a successor are padded to six characters so that they line up; in the compact
        // form strip_blanks removes the padding again.
        const char *word = load<UCHAR>(p) ? (more ? "true  " : "true") : (more ? "false " : "false");
        n = static_cast<int>(std::strlen(word));
        std::memcpy(text, word, static_cast<size_t>(n) + 1);
      } else {
        n = format_number(type, p, implied, st.stdio_nonfinite, text, sizeof text);
        // Holds n to the 159 characters that text can carry beside its zero byte when the reported
        // length is larger.
        if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
      }
      if (compact) {
        n = strip_blanks(text, n);
        if (more) {
          text[n++] = ',';
          text[n++] = ' ';
          text[n] = '\0';
        }
      }
      // The text's own length counts when it exceeds the column: a padded boolean has 6 characters
      // against BYTE's 4. With a line width of 80, ten INT columns of 8 fit exactly, and the
      // eleventh starts a new line.
      JIX_MEMINT width = compact ? n : std::max<JIX_MEMINT>(fixed_width, n);
      if (b.length > 0 && b.length + width > st.line_width) io_end_line();
      io_reserve(n + 4, "to resize output buffer");
      io_append(text, n);
    }
    if (st.unit_rec) st.unit_rec->transfer_count++;
    if (array && !compact) {
      if (more) rows.after_element();
      // Leaving the loop on an interrupt still reaches the line end below, so a partly written
      // array does not leave its last line open.
      if (JIX_BailOut(0)) break;
    }
  }
  if (compact && array)
    io_append("]", 1);
  else if (array)
    io_end_line();
}

// ---- Input of one value ------------------------------------------------------------------

void io_read_def_form() {
  // Fills st.elts elements at st.data, starting in what is left of the current line. An interrupt
  // ends the loop early; elements not reached are not stored here.
  IOState &st = io_state();
  JIX_IO_BUFFER &b = io_buffer();
  JIX_VPTR v = st.value;
  int type = v->type;
  if (type == JIX_TYP_STRING) {
    // Releases the old strings before the elements are stored anew.
    JIX_StrDelete(reinterpret_cast<JIX_STRING *>(st.data), st.elts);
  } else if (type == JIX_TYP_UNDEF) {
    // An undefined variable becomes a FLOAT scalar. The transfer fields must follow, so that the
    // loop below stores into the variable's own value. This has to precede the type check, which
    // does not admit UNDEF.
    v->type = JIX_TYP_FLOAT;
    v->flags &= static_cast<UCHAR>(~JIX_VAR_NULL);
    v->value.f = 0;
    st.data = reinterpret_cast<UCHAR *>(&v->value);
    st.elts = 1;
    st.elt_size = 4;
    type = JIX_TYP_FLOAT;
  }
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_STRING:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unexpected data type in io_read_def_form()");
  }

  const bool real = type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE;
  const bool pair = type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
  // A line is used up at its counted length or at an earlier zero byte, whichever comes first.
  auto at_end = [&] { return b.cursor >= b.base + b.length || *b.cursor == '\0'; };
  // The interrupt is looked at before each further line and every
  // kPollEvery elements of a long one; it stops the value there.
  constexpr JIX_MEMINT kPollEvery = 4096;
  auto next_line = [&](JIX_MEMINT filled) {
    // Nothing is polled while filled is 0, so a pending interrupt does not stop the request for
    // the first line.
    if (filled > 0 && JIX_BailOut(0)) return false;
    io_next_line(filled);
    return true;
  };
  UCHAR *dst = st.data;
  for (JIX_MEMINT i = 0; i < st.elts; ++i, dst += st.elt_size) {
    if (!st.line_read || at_end()) {
      if (!next_line(i)) break;
    } else if (i % kPollEvery == 0 && i > 0 && JIX_BailOut(0)) {
      break;
    }
    // Strings take the line without the search for a token below, so an empty line gives an empty
    // string. Numbers, in contrast, pass over lines that hold nothing but separators.
    if (type == JIX_TYP_STRING) {
      // The rest of the line, as it stands; the next string takes a new line.
      JIX_StrStore(reinterpret_cast<JIX_STRING *>(dst), b.cursor);
      b.cursor = b.base + b.length;
    } else {
      b.cursor = skip_separators(b.cursor);
      bool stopped = false;
      while (at_end()) {
        if (!next_line(i)) {
          stopped = true;
          break;
        }
        b.cursor = skip_separators(b.cursor);
      }
      if (stopped) break;
      char *tok = b.cursor;
      const char *limit = b.base + b.length;
      // Complex types have no quick form and go straight to the general scan.
      char *end = type == JIX_TYP_FLOAT    ? quick_real<float>(tok, limit, dst)
                  : type == JIX_TYP_DOUBLE ? quick_real<double>(tok, limit, dst)
                  : pair                   ? nullptr
                                           : quick_integer(type, tok, limit, dst);
      if (!end) {
        bool ok;
        if (real) {
          // Tried before the scan because a text such as "1.#INF" would convert as 1 with
          // characters left over and be refused.
          if (JIX_ParseNaNInf(tok, dst, type == JIX_TYP_FLOAT)) {
            ok = true;
          } else {
            // The edit comes before token_end on purpose: "1.5E" becomes "1.5 ", the token now
            // ends at the blank, and 1.5 is scanned. The cut is undone inside with_token, then the
            // restore brings back the letter, and the second token_end moves past all of "1.5E".
            JIX_FltD2E(tok, 0);
            end = token_end(tok);
            ok = with_token(tok, end, [&](char *t) { return scan_real(type, t, dst); });
            JIX_FltD2ERestore();
          }
          // The cursor passes the whole token, also a trailing exponent
          // letter that the scan left aside.
          end = token_end(tok);
        } else if (pair) {
          // The search for ")" ends with the line, so a pair cannot continue on the next one.
          end = tok + JIX_DefFormTokenLength(tok);
          ok = with_token(tok, end,
                          [&](char *t) { return JIX_ParseComplex(t, dst, type == JIX_TYP_COMPLEX, 0) >= 0; });
        } else {
          end = token_end(tok);
          ok = end > tok && with_token(tok, end, [&](char *t) { return scan_integer(type, t, dst); });
        }
        if (!ok) conversion_error(i);
      }
      b.cursor = end;
    }
    // Set once an element is stored, so a read stopped later still counts as having delivered
    // data.
    st.value_read = true;
    if (st.unit_rec) st.unit_rec->transfer_count++;
  }
}

}  // namespace jix

// ---- Numeric texts -------------------------------------------------------------------------

namespace {

// word must be in upper case, as only text is folded. It is a prefix test: "Infinity" matches
// "INF". A shorter text stops at its zero byte, which matches no letter.
bool starts_with_nocase(const char *text, const char *word) {
  for (; *word; ++text, ++word)
    if (std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
  return true;
}

// The two remembered edits of the last JIX_FltD2E: where and what was there.
struct D2EEdit {
  // Null means that the slot holds no edit.
  char *at = nullptr;
  char was = 0;
};
// There is one shared set, so an edited text must be restored before the next JIX_FltD2E call,
// which forgets the old edits without undoing them.
D2EEdit g_d2e[2];

void d2e_remember(int slot, char *at) {
  g_d2e[slot].at = at;
  g_d2e[slot].was = *at;
}

}  // namespace

extern "C" {

// Returns 1 and stores a float or double at dest, or returns 0 with dest untouched. Only the
// beginning of the text is examined; finding the token's end is left to the caller.
JIX_EXPORT int JIX_ParseNaNInf(const char *text, void *dest, int single) {
  const char *p = text;
  while (*p == ' ') ++p;
  char sign = 0;  // the one sign allowed before the zeros
  bool negative = false, infinity = false;
  auto doubled = [](const char *q) { return (*q == '+' || *q == '-') && q[1] == *q && q[2] == '.'; };
  if (doubled(p)) {  // "++." and "--."
    negative = *p == '-';
    infinity = true;
    goto store;
  }
  if (*p == '+' || *p == '-') sign = *p++;
  {
    const char *digits = p;
    while (*p == '0') ++p;
    if (*p == '+' || *p == '-') {
      if (p != digits || !doubled(p)) return 0;
      // A sign in front of the doubled one wins: "+--." is positive infinity and "-++." is
      // negative. Zeros between the signs make the text no infinity at all.
      negative = sign == '-' || (*p == '-' && sign != '+');
      infinity = true;
      goto store;
    }
  }
  negative = sign == '-';
  if (starts_with_nocase(p, "1.#INF")) {
    infinity = true;
  } else if (starts_with_nocase(p, "1.#IN") && (p[5] == 'D' || p[5] == 'd')) {
    // This NaN is negative unless a plus sign is given, so "1.#IND" gets its sign bit set and
    // "+1.#IND" does not. Reading p[5] is within the text, since five characters have just
    // matched.
    negative = sign != '+';
  } else if (starts_with_nocase(p, "1.#QNAN") || (p[0] == '?' && p[1] == '.' && p[2] == '0')) {
    infinity = false;
  } else if (starts_with_nocase(p, "INF")) {
    infinity = true;
  } else if (!starts_with_nocase(p, "NAN")) {
    return 0;
  }
store:
  double value = infinity ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  if (negative) value = -value;
  if (single) {
    auto f = static_cast<float>(value);
    std::memcpy(dest, &f, sizeof f);
  } else {
    std::memcpy(dest, &value, sizeof value);
  }
  return 1;
}

// Moves past one number and returns the position behind it, changing at most one character, so a
// single slot per number is enough. Lengths stay the same: "1D5" becomes "1E5", and "2.5D", with
// no exponent after the letter, becomes "2.5 ". The slot is 0 or 1.
JIX_EXPORT char *JIX_FltD2EScanNumber(char *text, int slot) {
  char *p = text;
  if (*p == '+' || *p == '-') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
    char next = p[1];
    bool exponent = next == '+' || next == '-' || std::isdigit(static_cast<unsigned char>(next));
    if (exponent && (*p == 'D' || *p == 'd')) {
      d2e_remember(slot, p);
      *p = 'E';
    } else if (!exponent) {
      d2e_remember(slot, p);
      *p = ' ';
    }
    ++p;
    if (exponent) {
      if (*p == '+' || *p == '-') ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
  }
  return p;
}

// The text must stay writable and in place until JIX_FltD2ERestore. With pair set and a "(" first,
// both parts are treated: "(1D2,3D4)" becomes "(1E2,3E4)" using slots 0 and 1. Otherwise only the
// first number is changed.
JIX_EXPORT void JIX_FltD2E(char *text, int pair) {
  g_d2e[0] = g_d2e[1] = D2EEdit{};
  char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (pair && *p == '(') {
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    p = JIX_FltD2EScanNumber(p, 0);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') {
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
      JIX_FltD2EScanNumber(p, 1);
    }
    return;
  }
  JIX_FltD2EScanNumber(p, 0);
}

// Clears the slots as it goes, so a second call changes nothing and no pointer into the old text
// remains.
JIX_EXPORT void JIX_FltD2ERestore(void) {
  for (D2EEdit &e : g_d2e) {
    if (e.at) *e.at = e.was;
    e = D2EEdit{};
  }
}

}  // extern "C"
