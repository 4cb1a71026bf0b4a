// The machines that run a compiled format: output fields into the record
// buffer and input fields out of it, group repeats, reversion, records, and
// the calendar groups (Julian dates as date and time fields).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "files/formats/caldat.hpp"
#include "files/formats/format.hpp"
#include "files/formats/freeformat.hpp"
#include "files/formats/format_internal.hpp"
#include "files/streams/io_buf.hpp"
#include "files/formats/printf_translate.hpp"
#include "files/streams/sfile_printf.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

bool is_integer_type(int t) {
  return t == JIX_TYP_BYTE || t == JIX_TYP_INT || t == JIX_TYP_LONG || t == JIX_TYP_UINT || t == JIX_TYP_ULONG ||
         t == JIX_TYP_LONG64 || t == JIX_TYP_ULONG64;
}
bool is_64(int t) { return t == JIX_TYP_LONG64 || t == JIX_TYP_ULONG64; }

// The elements of the current value, complex values as (real, imaginary)
// pairs of their part type.
struct ValueCursor {
  JIX_VPTR var = nullptr;
  UCHAR *data = nullptr;
  int type = JIX_TYP_UNDEF;
  JIX_MEMINT n = 0, idx = 0, elt = 0;

  // at: the elements' storage, or null for the value's own.
  void set(JIX_VPTR v, UCHAR *at) {
    var = v;
    idx = 0;
    if (!v) {
      n = 0;
      return;
    }
    type = v->type;
    if (v->flags & JIX_VAR_ARRAY) {
      data = v->value.arr->data;
      n = v->value.arr->n_elts;
    } else {
      data = reinterpret_cast<UCHAR *>(&v->value);
      n = 1;
    }
    if (at) data = at;
    if (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) {
      type = type == JIX_TYP_COMPLEX ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
      n *= 2;
    }
    elt = type_size(type);
  }
  bool has() const { return idx < n; }
  // Whole elements of the value done (a complex element counts once both
  // parts are).
  JIX_MEMINT done() const {
    return var && (var->type == JIX_TYP_COMPLEX || var->type == JIX_TYP_DCOMPLEX) ? idx / 2 : idx;
  }
  void *at() const { return data + idx * elt; }
};

// The machines' state: one transfer at a time.
struct Machine {
  FormatTransfer *t = nullptr;
  ValueCursor cur;
  bool in_date = false;
  JIX_CALENDAR_DATE date{};
  bool pm = false;
};
Machine g_m;

JIX_IO_BUFFER &line() { return g_m.t->line ? *g_m.t->line : io_buffer(); }
JIX_MEMINT cursor_off() {
  JIX_IO_BUFFER &b = line();
  return b.cursor ? b.cursor - b.base : 0;
}
void set_cursor(JIX_MEMINT off) { line().cursor = line().base + off; }

void count_transfer() {
  if (g_m.t->transfer_count) ++*g_m.t->transfer_count;
}

// One element of the current value converted to type `to` (one element of
// its size at dst). A STRING result is a fresh text the caller frees.
void element_as(int to, void *dst) {
  const ValueCursor &c = g_m.cur;
  if (c.type == to) {
    std::memcpy(dst, c.at(), static_cast<size_t>(type_size(to)));
    return;
  }
  convert_kernel(c.type, to)(c.at(), dst, 0, 1, kConvertReport);
}

// ---- The record buffer on output ----

void ensure(JIX_MEMINT need) {
  JIX_IO_BUFFER &b = line();
  if (need + 1 > b.size) JIX_IOBufGrow(&b, need + 1, 1, nullptr, "resize output buffer", MSG_LONGJMP, nullptr);
}

// Writes n bytes at the cursor: blanks fill from the line end to the cursor,
// the line end moves past what was written.
void put(const char *s, JIX_MEMINT n) {
  JIX_MEMINT off = cursor_off();
  ensure(off + n);
  JIX_IO_BUFFER &b = line();
  if (off > b.length) std::memset(b.base + b.length, ' ', static_cast<size_t>(off - b.length));
  std::memcpy(b.base + off, s, static_cast<size_t>(n));
  if (off > b.length) b.length = off;
  if (off + n > b.length) b.length = off + n;
  set_cursor(off + n);
}

// Moves the cursor to column off, blank-filling beyond the line end; the
// line end follows only when grow is set.
void move_to(JIX_MEMINT off, bool grow) {
  if (off < 0) off = 0;
  ensure(off);
  JIX_IO_BUFFER &b = line();
  if (off > b.length) {
    std::memset(b.base + b.length, ' ', static_cast<size_t>(off - b.length));
    if (grow) b.length = off;
  }
  set_cursor(off);
}

// The scratch buffer holding at least need bytes.
char *scratch(JIX_MEMINT need) {
  JIX_IO_BUFFER &s = io_scratch_buffer();
  if (need + 1 > s.size)
    JIX_IOBufGrow(&s, need + 1, 1, nullptr, "resize explicit format scratch buffer", MSG_LONGJMP, nullptr);
  return s.base;
}

// printf into the scratch buffer in the core's conventions; the length.
template <class... A> JIX_MEMINT scratch_printf(const char *fmt, A... args) {
  JIX_MEMINT size = io_scratch_buffer().size > 1 ? io_scratch_buffer().size : kIOScratchStartSize;
  for (;;) {
    char *buf = scratch(size - 1);  // at least size bytes
    int n = format(buf, static_cast<size_t>(size), fmt, args...);
    if (n < 0) format_internal_error("format text too long in JIX_FmtOutput");
    if (n < size) return n;
    size = n + 1;
  }
}

// ---- Output fields ----

// A text field: width w (the text's length when w < 1), padded before the
// text (after it with the "-" flag), cut to w characters.
void put_text_field(const FmtCode &c, JIX_LONG64 w, const char *s, JIX_MEMINT len) {
  if (w < 1) w = len;
  if (len > w) len = w;
  JIX_MEMINT pad = w - len;
  char *buf = scratch(w);
  if (c.minus) {
    std::memcpy(buf, s, static_cast<size_t>(len));
    std::memset(buf + len, ' ', static_cast<size_t>(pad));
  } else {
    std::memset(buf, ' ', static_cast<size_t>(pad));
    std::memcpy(buf + pad, s, static_cast<size_t>(len));
  }
  put(buf, w);
}

// The flag prefix of a field with a width: column 0 integer, 1 integer with
// minimum digits, 2 floating.
std::string flag_prefix(const FmtCode &c, int column) {
  std::string p = column == 2 ? "%#" : "%";
  if (c.plus && c.minus)
    p += "+-";
  else if (c.minus)
    p += "-";
  else if (c.plus)
    p += c.zero ? "0+" : "+";
  else if (c.zero)
    p += "0";
  p += column == 0 ? "*" : "*.*";
  return p;
}

// Finishes a numeric field of width w held in the scratch buffer: a text
// that is not exactly w wide becomes asterisks (CYI keeps its last w
// characters).
void put_numeric(const FmtCode &c, JIX_LONG64 w, JIX_MEMINT len) {
  char *buf = io_scratch_buffer().base;
  if (w == 0 || len == w) {
    put(buf, len);
    return;
  }
  if (fmt_kind_info(c.kind).keep_last && len > w) {
    put(buf + (len - w), w);
    return;
  }
  buf = scratch(w);
  std::memset(buf, '*', static_cast<size_t>(w));
  put(buf, w);
}

const char *float_letter(int kind) {
  switch (kind) {
    case kFmtELower: return "e";
    case kFmtEUpper: return "E";
    case kFmtGLower: return "g";
    case kFmtGUpper: return "G";
    default: return "f";
  }
}

// A floating field of the value x; single selects the defaults and texts of
// FLOAT.
void put_float(const FmtCode &c, double x, bool single) {
  JIX_LONG64 w = c.w, d = c.d;
  if (c.kind == kFmtCSF) {
    if (w < 0) w = 5;
    if (d < 0) d = 2;
  } else if (!c.cstring) {
    if (w < 0) w = single ? 15 : 25;
    if (d < 0) d = single ? 7 : 16;
  } else if (w < 0) {
    w = 0;
  }
  bool decimal = fmt_kind_info(c.kind).decimal;
  JIX_MEMINT len;
  if (!std::isfinite(x) && !g_m.t->stdio_nonfinite) {
    bool neg = std::signbit(x);
    const char *body = std::isnan(x) ? "NaN" : (single ? "Inf" : "Infinity");
    std::string sign = neg ? "-" : (c.plus ? "+" : "");
    std::string text = sign + body;
    auto tl = static_cast<JIX_LONG64>(text.size());
    std::string out;
    if (w == 0 || tl >= w)
      out = text;
    else if (c.minus)
      out = text + std::string(static_cast<size_t>(w - tl), ' ');
    else if (c.zero)
      out = sign + std::string(static_cast<size_t>(w - tl), '0') + body;
    else
      out = std::string(static_cast<size_t>(w - tl), ' ') + text;
    len = static_cast<JIX_MEMINT>(out.size());
    std::memcpy(scratch(len), out.data(), out.size());
  } else if (w == 0) {
    std::string f = c.plus ? "%+" : "%";
    if (d > 0 && decimal) f += "0." + std::to_string(d);
    f += float_letter(c.kind);
    len = scratch_printf(f.c_str(), x);
  } else {
    std::string f = flag_prefix(c, 2) + float_letter(c.kind);
    len = scratch_printf(f.c_str(), static_cast<int>(w), static_cast<int>(d < 0 ? 6 : d), x);
  }
  put_numeric(c, w, len);
}

// The conversion letters of an integer code for the type formatted.
const char *int_letter(int kind, int type) {
  bool wide = is_64(type);
  switch (kind) {
    case kFmtO: return wide ? "I64o" : "lo";
    case kFmtHexLower: return wide ? "I64x" : "lx";
    case kFmtHexUpper: return wide ? "I64X" : "lX";
    default:
      if (type == JIX_TYP_ULONG) return "lu";
      if (type == JIX_TYP_ULONG64) return "I64u";
      return wide ? "I64d" : "ld";
  }
}

// An integer field of value (of type LONG, ULONG, LONG64 or ULONG64) with
// width w (0: natural) and minimum digits m (-1: none).
void put_int(const FmtCode &c, JIX_LONG64 w, JIX_LONG64 m, int type, const void *value) {
  std::string f = w == 0 ? std::string(c.plus ? "%+" : "%") : flag_prefix(c, m < 0 ? 0 : 1);
  f += int_letter(c.kind, type);
  JIX_MEMINT len;
  auto run = [&](auto v) {
    if (w == 0) return scratch_printf(f.c_str(), v);
    if (m < 0) return scratch_printf(f.c_str(), static_cast<int>(w), v);
    return scratch_printf(f.c_str(), static_cast<int>(w), static_cast<int>(m), v);
  };
  switch (type) {
    case JIX_TYP_ULONG: len = run(*static_cast<const JIX_ULONG *>(value)); break;
    case JIX_TYP_LONG64: len = run(*static_cast<const JIX_LONG64 *>(value)); break;
    case JIX_TYP_ULONG64: len = run(*static_cast<const JIX_ULONG64 *>(value)); break;
    default: len = run(*static_cast<const JIX_LONG *>(value)); break;
  }
  put_numeric(c, w, len);
}

// Default integer width by the element's type: I, O, z, Z and B.
JIX_LONG64 default_int_width(int kind, int type) {
  if (kind == kFmtB) {
    switch (type) {
      case JIX_TYP_BYTE: return 8;
      case JIX_TYP_INT:
      case JIX_TYP_UINT: return 16;
      case JIX_TYP_LONG64:
      case JIX_TYP_ULONG64: return 64;
      default: return 32;
    }
  }
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 7;
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 22;
    default: return 12;
  }
}

// The data field of one element for code c.
void output_element(const FmtCode &c) {
  int type = g_m.cur.type;
  bool single = type == JIX_TYP_FLOAT;
  switch (c.kind) {
    case kFmtF:
    case kFmtELower:
    case kFmtEUpper:
    case kFmtGLower:
    case kFmtGUpper: {
      double x;
      element_as(JIX_TYP_DOUBLE, &x);
      put_float(c, x, single);
      return;
    }
    case kFmtA: {
      if (type == JIX_TYP_STRING) {
        const JIX_STRING *s = static_cast<const JIX_STRING *>(g_m.cur.at());
        put_text_field(c, c.w, s->s ? s->s : "", s->slen);
        return;
      }
      JIX_STRING s{};
      element_as(JIX_TYP_STRING, &s);
      try {
        put_text_field(c, c.w, s.s ? s.s : "", s.slen);
      } catch (...) {
        JIX_StrDelete(&s, 1);
        throw;
      }
      JIX_StrDelete(&s, 1);
      return;
    }
    default: break;
  }
  // Integer codes.
  JIX_LONG64 w = c.w;
  if (w < 0) w = c.cstring ? 0 : default_int_width(c.kind, is_integer_type(type) ? type : JIX_TYP_FLOAT);
  int as = type;
  if (!is_integer_type(type))
    as = JIX_TYP_LONG64;
  else if (c.kind != kFmtB && type_size(type) < 4)
    as = JIX_TYP_LONG;
  JIX_ALLTYPES v{};
  if (c.kind != kFmtB && c.kind != kFmtI && type == JIX_TYP_INT) {
    // A negative INT shows its 16-bit pattern in octal and hexadecimal.
    JIX_UINT u;
    std::memcpy(&u, g_m.cur.at(), sizeof(u));
    v.l = u;
  } else {
    element_as(as, &v);
  }
  if (c.kind == kFmtB) {
    char *end = bin_fmt_output(scratch(w + 64 + (c.d > 0 ? c.d : 0)), w, c.d, c.zero, c.minus, as, &v);
    put_numeric(c, w, end - io_scratch_buffer().base);
    return;
  }
  put_int(c, w, c.d, as, &v);
}

// The fields of a calendar group on output, from the broken-down date.
void output_calendar(const FmtCode &c) {
  const CompiledFormat &cf = compiled_format();
  const JIX_CALENDAR_DATE &d = g_m.date;
  auto name = [&](const std::vector<std::string> &table, int index, JIX_LONG64 def) {
    const std::string empty;
    const std::string &s = index >= 0 && index < static_cast<int>(table.size()) ? table[static_cast<size_t>(index)]
                                                                                : empty;
    put_text_field(c, c.w < 0 ? def : c.w, s.data(), static_cast<JIX_MEMINT>(s.size()));
  };
  auto integer = [&](JIX_LONG value, JIX_LONG64 def) { put_int(c, c.w < 0 ? def : c.w, c.d, JIX_TYP_LONG, &value); };
  switch (c.kind) {
    case kFmtCMOA:
    case kFmtCMoA:
    case kFmtCmoA: name(cf.months[c.kind - kFmtCMOA], d.month - 1, 3); break;
    case kFmtCDWA:
    case kFmtCDwA:
    case kFmtCdwA: name(cf.days[c.kind - kFmtCDWA], JIX_CalendarDayOfWeek(&d), 3); break;
    case kFmtCAPA:
    case kFmtCApA:
    case kFmtCapA: name(cf.am_pm[c.kind - kFmtCAPA], d.hour >= 12 ? 1 : 0, 2); break;
    case kFmtCMOI: integer(d.month, 2); break;
    case kFmtCDI: integer(d.day, 2); break;
    case kFmtCYI: integer(d.year, 4); break;
    case kFmtCHI: integer(d.hour, 2); break;
    case kFmtChI: integer(d.hour % 12 == 0 ? 12 : d.hour % 12, 2); break;
    case kFmtCMI: integer(d.minute, 2); break;
    case kFmtCSI: integer(static_cast<JIX_LONG>(d.second), 2); break;
    case kFmtCSF: put_float(c, d.second, false); break;
    default: format_internal_error("Unexpected format code in JIX_FmtOutput");
  }
}

// Ends the record n times; final: the last record of the transfer.
void end_record(JIX_LONG64 n, bool final) {
  const CompiledFormat &cf = compiled_format();
  FormatTransfer &t = *g_m.t;
  JIX_IO_BUFFER &b = line();
  set_cursor(b.length);
  bool newline = t.newline && !(cf.n_dollar > 0 && final && !t.items_left);
  for (JIX_LONG64 i = 0; i < n; ++i) {
    if (newline) put("\n", 1);
    if (line().length > 0 || cf.n_dollar > 0) {
      if (t.put_record) t.put_record(t.ctx, line().base, line().length);
      line().length = 0;
      set_cursor(0);
      if (t.terminal_like && cf.n_dollar > 0) JIX_FileFlushUnit(t.unit);
    }
  }
}

void go_terminator(CompiledFormat &cf) {
  cf.current = cf.terminator;
  cf.rep_left = 0;
}

// "(" loads its repeats; ")" goes back after its "(" while repeats remain
// (the outermost group never repeats: reversion handles it).
void step_group(CompiledFormat &cf, FmtCode &c) {
  if (c.kind == kFmtGroup) {
    c.repeats_left = c.rep - 1;
    ++cf.current;
    return;
  }
  FmtCode &g = cf.codes[c.group];
  if (c.group != 0 && g.repeats_left > 0) {
    --g.repeats_left;
    cf.current = c.group + 1;
  } else {
    ++cf.current;
  }
}

// ---- The record buffer on input ----

// The longest text a string holds, and so the widest A field on input.
constexpr JIX_MEMINT kFieldTextMax = 2147483647;

void read_record() {
  FormatTransfer &t = *g_m.t;
  if (!t.get_record) format_internal_error("no input record source in JIX_FmtInput");
  t.get_record(t.ctx, &line(), g_m.cur.done());
  set_cursor(0);
}

JIX_MEMINT rec_left() { return line().length - cursor_off(); }

// Clears the elements of the current value not yet filled.
void clear_rest() {
  ValueCursor &c = g_m.cur;
  if (!c.var) return;
  for (JIX_MEMINT i = c.idx; i < c.n; ++i) {
    void *p = c.data + i * c.elt;
    if (c.type == JIX_TYP_STRING) JIX_StrDelete(static_cast<JIX_STRING *>(p), 1);
    std::memset(p, 0, static_cast<size_t>(c.elt));
  }
}

[[noreturn]] void end_of_record() {
  clear_rest();
  JIX_MessageSyscode(JIX_M_FMT_EOR, JIX_MSG_SYSCODE_NONE, 0, MSG_IO_LONGJMP, g_m.t->unit);
  throw MessageUnwind{MSG_IO_LONGJMP};  // not reached
}

[[noreturn]] void data_mismatch(const FmtCode &c, const std::string &field) {
  clear_rest();
  std::string text = std::string("Unable to apply format code ") + fmt_kind_info(c.kind).name + " to input: \"" +
                     field + "\".";
  format_raise_text(JIX_M_FMT_DATAMIS, text.c_str());
}

// A field of up to w characters, stopping at a comma (consumed); the record
// must not be exhausted (checked by the caller).
std::string take_width(JIX_LONG64 w) {
  const JIX_IO_BUFFER &b = line();
  const JIX_MEMINT off = cursor_off();
  const JIX_MEMINT limit = w < b.length - off ? off + static_cast<JIX_MEMINT>(w) : b.length;
  const auto *comma = static_cast<const char *>(std::memchr(b.base + off, ',', static_cast<size_t>(limit - off)));
  JIX_MEMINT end = comma ? comma - b.base : limit;
  std::string field(b.base + off, static_cast<size_t>(end - off));
  if (comma) ++end;
  set_cursor(end);
  return field;
}

bool is_sep(char ch) { return ch == ' ' || ch == '\t' || ch == ','; }

// Without a width: the token after tabs, blanks and commas; false when the
// record is exhausted.
bool take_token(std::string &field, std::string &rest) {
  const JIX_IO_BUFFER &b = line();
  JIX_MEMINT off = cursor_off();
  while (off < b.length && is_sep(b.base[off])) ++off;
  if (off >= b.length) {
    set_cursor(off);
    return false;
  }
  rest.assign(b.base + off, static_cast<size_t>(b.length - off));
  JIX_MEMINT end = off;
  while (end < b.length && !is_sep(b.base[end])) ++end;
  field.assign(b.base + off, static_cast<size_t>(end - off));
  set_cursor(end);
  return true;
}

bool all_blank(const std::string &s) {
  for (char ch : s)
    if (ch != ' ' && ch != '\t') return false;
  return true;
}

// Fortran's D exponent as E, so that the C library reads it.
std::string d_to_e(std::string s) {
  for (char &ch : s)
    if (ch == 'd' || ch == 'D') ch = 'e';
  return s;
}

// "NaN", "Inf", "Infinity" with an optional sign, blanks around; case folded.
bool parse_nan_inf(const std::string &s, double &out) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  bool neg = false;
  if (b < e && (s[b] == '+' || s[b] == '-')) neg = s[b++] == '-';
  std::string w;
  for (size_t i = b; i < e; ++i) w += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (w == "nan")
    out = neg ? -std::nan("") : std::nan("");
  else if (w == "inf" || w == "infinity")
    out = neg ? -HUGE_VAL : HUGE_VAL;
  else
    return false;
  return true;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// The common decimal fields read without copies: blanks, then [sign]
// digits [. digits] [E [sign] digits] (reals) or [sign] up to 18 digits
// (integers of base 10), then for reals only blanks. False when the general
// scan below must decide: blank fields, D exponents, NaN and infinity
// texts, hexadecimal, values out of range or subnormal (whose scan raises
// the floating-point condition the statement reports), anything else. What
// this accepts the general scan reads to the same value.
bool quick_field(int kind, const std::string &field, int type, JIX_ALLTYPES &out) {
  const char *p = field.data(), *end = p + field.size();
  while (p < end && is_blank(*p)) ++p;
  if (type == JIX_TYP_DOUBLE) {
    double v;
    const char *stop = quick_real_text(p, end, v);
    if (!stop) return false;
    while (stop < end && is_blank(*stop)) ++stop;
    if (stop != end) return false;
    out.d = v;
    return true;
  }
  uint64_t u;
  if (kind != kFmtI || !quick_integer_text(p, end, u)) return false;
  // The strtoll / strtoull value: its two's complement low bytes.
  if (type == JIX_TYP_LONG)
    out.l = static_cast<JIX_LONG>(static_cast<uint32_t>(u));
  else if (type == JIX_TYP_LONG64)
    out.l64 = static_cast<JIX_LONG64>(u);
  else if (is_64(type))
    out.ul64 = u;
  else
    out.ul = static_cast<JIX_ULONG>(u);
  return true;
}

// Scans a field into the read type; false when it does not scan. A blank
// field reads as 0.
bool scan_field(int kind, const std::string &field, int type, JIX_ALLTYPES &out) {
  out = JIX_ALLTYPES{};
  if (quick_field(kind, field, type, out)) return true;
  if (all_blank(field)) return true;
  if (type == JIX_TYP_DOUBLE) {
    if (parse_nan_inf(field, out.d)) return true;
    std::string s = d_to_e(field);
    char *end;
    out.d = std::strtod(s.c_str(), &end);
    return end != s.c_str();
  }
  if (kind == kFmtB) return bin_fmt_read(field.c_str(), true, type, &out) == 1;
  int base = kind == kFmtO ? 8 : (kind == kFmtHexLower || kind == kFmtHexUpper) ? 16 : 10;
  const char *s = field.c_str();
  char *end;
  bool is_signed_dec = base == 10 && (type == JIX_TYP_LONG || type == JIX_TYP_LONG64);
  if (is_signed_dec) {
    long long v = std::strtoll(s, &end, base);
    if (type == JIX_TYP_LONG)
      out.l = static_cast<JIX_LONG>(v);
    else
      out.l64 = v;
  } else {
    unsigned long long v = std::strtoull(s, &end, base);
    if (is_64(type))
      out.ul64 = v;
    else
      out.ul = static_cast<JIX_ULONG>(v);
  }
  return end != s;
}

// Stores a value of type `from` into the current element.
void store_element(int from, const void *value) {
  ValueCursor &c = g_m.cur;
  if (c.type == JIX_TYP_STRING) JIX_StrDelete(static_cast<JIX_STRING *>(c.at()), 1);
  if (from == c.type && from != JIX_TYP_STRING) {
    std::memcpy(c.at(), value, static_cast<size_t>(c.elt));
  } else {
    convert_kernel(from, c.type)(value, c.at(), 0, 1, kConvertReport);
  }
  ++c.idx;
  count_transfer();
}

// Reads one numeric field for code c (width w after defaults) as type.
void read_numeric(const FmtCode &c, JIX_LONG64 w, int type, JIX_ALLTYPES &out) {
  std::string field, rest;
  if (w != 0) {
    if (rec_left() <= 0) end_of_record();
    field = take_width(w);
    if (!scan_field(c.kind, field, type, out)) data_mismatch(c, field);
  } else {
    if (!take_token(field, rest)) end_of_record();
    if (all_blank(field) || !scan_field(c.kind, field, type, out)) data_mismatch(c, rest);
  }
}

void input_element(const FmtCode &c) {
  int type = g_m.cur.type;
  if (c.kind == kFmtA) {
    JIX_MEMINT left = rec_left() > 0 ? rec_left() : 0;
    JIX_LONG64 w = c.w < 1 ? left : c.w;
    // The field becomes a string padded to the width: a width no string can
    // hold is refused as the record buffer refuses it on output, one no
    // memory can hold by the core's allocator.
    if (w > kFieldTextMax)
      JIX_MessageSyscode2(JIX_M_IO_BUFTOOBIG, JIX_MSG_SYSCODE_NONE, 0, MSG_LONGJMP, nullptr, kFieldTextMax);
    JIX_MEMINT take = w < left ? w : left;
    JIX_MEMINT off = cursor_off();
    JIX_STRING s{};
    JIX_StrEnsureLength(&s, static_cast<int>(w));
    if (w > 0) {
      std::memcpy(s.s, line().base + off, static_cast<size_t>(take));
      std::memset(s.s + take, ' ', static_cast<size_t>(w - take));
      s.s[w] = '\0';
      s.slen = static_cast<int>(std::strlen(s.s));  // the text ends at a zero byte of the record
    }
    set_cursor(off + take);
    if (type == JIX_TYP_STRING) {
      JIX_StrDelete(static_cast<JIX_STRING *>(g_m.cur.at()), 1);
      *static_cast<JIX_STRING *>(g_m.cur.at()) = s;  // the element owns the new text
      ++g_m.cur.idx;
      count_transfer();
      return;
    }
    try {
      store_element(JIX_TYP_STRING, &s);
    } catch (...) {
      JIX_StrDelete(&s, 1);
      throw;
    }
    JIX_StrDelete(&s, 1);
    return;
  }
  bool floating = c.kind >= kFmtF && c.kind <= kFmtGUpper;
  int read_type;
  JIX_LONG64 w = c.w;
  if (floating) {
    read_type = JIX_TYP_DOUBLE;
    if (w < 0) w = c.cstring ? 0 : (type == JIX_TYP_FLOAT ? 15 : 25);
  } else {
    read_type = type;
    if (!is_integer_type(type) || (c.kind != kFmtB && type_size(type) < 4)) read_type = JIX_TYP_LONG;
    if (w < 0) w = c.cstring ? 0 : default_int_width(c.kind, is_integer_type(type) ? type : JIX_TYP_FLOAT);
  }
  JIX_ALLTYPES v;
  read_numeric(c, w, read_type, v);
  store_element(read_type, &v);
}

// A calendar field on input.
void input_calendar(const FmtCode &c) {
  const CompiledFormat &cf = compiled_format();
  JIX_CALENDAR_DATE &d = g_m.date;
  auto name = [&](const std::vector<std::string> &table, JIX_LONG64 def) {
    JIX_LONG64 w = c.w < 0 ? def : c.w;
    JIX_MEMINT left = rec_left() > 0 ? rec_left() : 0;
    JIX_MEMINT take = (w <= 0 || w > left) ? left : w;
    JIX_MEMINT off = cursor_off();
    std::string field(line().base + off, static_cast<size_t>(take));
    set_cursor(off + take);
    int index = JIX_FmtMatchName(field, table);
    if (index < 0) data_mismatch(c, field);
    return index;
  };
  // rdate_numeric and clip_numeric: one numeric field and its range check.
  auto numeric = [&](CalField field_kind, JIX_LONG64 def) {
    JIX_LONG64 w = c.w < 0 ? def : c.w;
    bool fraction = field_kind == CalField::SecondFraction;
    JIX_ALLTYPES v;
    std::string field, rest;
    int type = fraction ? JIX_TYP_DOUBLE : JIX_TYP_LONG;
    if (w != 0) {
      if (rec_left() <= 0) end_of_record();
      field = take_width(w);
      if (!scan_field(kFmtI, field, type, v)) data_mismatch(c, field);
    } else {
      if (!take_token(field, rest)) end_of_record();
      if (!scan_field(kFmtI, field, type, v)) data_mismatch(c, rest);
    }
    double value = fraction ? v.d : v.l;
    if (!calendar_field_in_range(field_kind, value)) data_mismatch(c, field);
    return value;
  };
  switch (c.kind) {
    case kFmtCMOA:
    case kFmtCMoA:
    case kFmtCmoA: d.month = name(cf.months[c.kind - kFmtCMOA], 3) + 1; break;
    case kFmtCDWA:
    case kFmtCDwA:
    case kFmtCdwA: name(cf.days[c.kind - kFmtCDWA], 3); break;
    case kFmtCAPA:
    case kFmtCApA:
    case kFmtCapA: g_m.pm = name(cf.am_pm[c.kind - kFmtCAPA], 2) == 1; break;
    case kFmtCMOI: d.month = static_cast<int32_t>(numeric(CalField::Month, 2)); break;
    case kFmtCDI: d.day = static_cast<int32_t>(numeric(CalField::Day, 2)); break;
    case kFmtCYI: d.year = static_cast<int32_t>(numeric(CalField::Year, 4)); break;
    case kFmtCHI: d.hour = static_cast<int32_t>(numeric(CalField::Hour, 2)); break;
    case kFmtChI: {
      auto h = static_cast<int32_t>(numeric(CalField::Hour, 2));
      d.hour = h == 12 ? 0 : h;
      break;
    }
    case kFmtCMI: d.minute = static_cast<int32_t>(numeric(CalField::Minute, 2)); break;
    case kFmtCSI: d.second = numeric(CalField::Second, 2); break;
    case kFmtCSF: d.second = numeric(CalField::SecondFraction, 5); break;
    default: format_internal_error("Unexpected format code in JIX_FmtInput");
  }
}

}  // namespace

void format_output(FormatTransfer &t, JIX_VPTR value, UCHAR *data) {
  g_m.t = &t;
  if (value) {
    if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
    if (value->type == JIX_TYP_STRUCT || (value->flags & JIX_VAR_STRUCT)) JIX_MessageVE_NOSTRUCT(value, MSG_LONGJMP);
  }
  g_m.cur.set(value, data);
  CompiledFormat &cf = compiled_format();
  ValueCursor &cur = g_m.cur;
  JIX_MEMINT idx_at_revert = -1;
  for (;;) {
    if (JIX_BailOut(0)) return;
    if (cf.current > cf.terminator) cf.current = cf.reversion;
    FmtCode &c = cf.codes[cf.current];
    switch (c.kind) {
      case kFmtText:
      case kFmtH:
        if (c.cstring && c.text_bytes != c.text_chars) {
          char *buf = scratch(c.text_chars);
          char *end;
          JIX_SFileUnescapeFormat(c.text, buf, 1, c.text_chars, nullptr, &end);
          put(buf, end - buf);
        } else {
          put(c.text, c.text_bytes);
        }
        ++cf.current;
        break;
      case kFmtGroup:
      case kFmtGroupEnd: step_group(cf, c); break;
      case kFmtComma:
      case kFmtDollar: ++cf.current; break;
      case kFmtColon:
        if (cur.has())
          ++cf.current;
        else if (t.items_left)
          return;
        else
          go_terminator(cf);
        break;
      case kFmtSlash: {
        bool term = cf.current == cf.terminator;
        bool final = term && !cur.has();
        end_record(c.rep, final);
        ++cf.current;
        if (final) return;
        if (term) {
          if (idx_at_revert == cur.idx) JIX_Message(JIX_M_FMT_LOOP, MSG_IO_LONGJMP);
          idx_at_revert = cur.idx;
        }
        break;
      }
      case kFmtX:
        move_to(cursor_off() + c.rep, false);
        ++cf.current;
        break;
      case kFmtQ:
        if (!cur.has()) {
          if (t.items_left) return;
          go_terminator(cf);
          break;
        }
        ++cur.idx;
        count_transfer();
        move_to(cursor_off() + 1, false);
        ++cf.current;
        break;
      case kFmtT:
        move_to(c.rep - 1, true);
        ++cf.current;
        break;
      case kFmtTL: {
        JIX_MEMINT off = cursor_off() - c.rep;
        set_cursor(off < 0 ? 0 : off);
        ++cf.current;
        break;
      }
      case kFmtTR:
        move_to(cursor_off() + c.rep, true);
        ++cf.current;
        break;
      case kFmtDate:
        if (!cur.has()) {
          if (t.items_left) return;
          go_terminator(cf);
          break;
        }
        if (cf.rep_left == 0) cf.rep_left = c.rep;
        --cf.rep_left;
        {
          double jd;
          element_as(JIX_TYP_DOUBLE, &jd);
          JIX_CalendarFromJulian(jd, &g_m.date);
        }
        g_m.in_date = true;
        ++cf.current;
        break;
      case kFmtDateEnd:
        g_m.in_date = false;
        ++cur.idx;
        count_transfer();
        if (cf.rep_left > 0)
          cf.current = c.group;
        else
          ++cf.current;
        break;
      default:
        if (c.kind >= kFmtCMOA && c.kind <= kFmtCapA) {
          output_calendar(c);
          ++cf.current;
          break;
        }
        if (!is_data_kind(c.kind)) format_internal_error("Unexpected format code in JIX_FmtOutput");
        if (!cur.has()) {
          if (t.items_left) return;
          go_terminator(cf);
          break;
        }
        if (cf.rep_left == 0) cf.rep_left = c.rep;
        --cf.rep_left;
        output_element(c);
        ++cur.idx;
        count_transfer();
        if (cf.rep_left == 0) ++cf.current;
        break;
    }
  }
}

void format_input(FormatTransfer &t, JIX_VPTR value, UCHAR *data) {
  g_m.t = &t;
  CompiledFormat &cf = compiled_format();
  if (!value) {
    g_m.cur.set(nullptr, nullptr);
    read_record();
    return;
  }
  if (value->type == JIX_TYP_UNDEF) {
    value->type = JIX_TYP_FLOAT;
    value->flags = 0;
    value->value.f = 0;
  }
  if (value->type == JIX_TYP_STRUCT || (value->flags & JIX_VAR_STRUCT)) JIX_MessageVE_NOSTRUCT(value, MSG_LONGJMP);
  g_m.cur.set(value, data);
  ValueCursor &cur = g_m.cur;
  JIX_MEMINT idx_at_revert = -1;
  // The interrupt is looked at before the first code and every
  // kInputPollEvery codes after it: a few times per record.
  constexpr unsigned kInputPollEvery = 64;
  for (unsigned step = 0;; ++step) {
    if (step % kInputPollEvery == 0 && JIX_BailOut(0)) return;
    if (cf.current > cf.terminator) cf.current = cf.reversion;
    FmtCode &c = cf.codes[cf.current];
    switch (c.kind) {
      case kFmtText:
      case kFmtH:
      case kFmtComma:
      case kFmtDollar: ++cf.current; break;
      case kFmtGroup:
      case kFmtGroupEnd: step_group(cf, c); break;
      case kFmtColon:
        if (!cur.has()) return;
        ++cf.current;
        break;
      case kFmtSlash: {
        bool term = cf.current == cf.terminator;
        bool complete = !cur.has();
        JIX_LONG64 n = c.rep;
        if (term && complete && !t.items_left) --n;
        for (JIX_LONG64 i = 0; i < n; ++i) read_record();
        ++cf.current;
        if (term && complete) return;
        if (term) {
          if (idx_at_revert == cur.idx) JIX_Message(JIX_M_FMT_LOOP, MSG_IO_LONGJMP);
          idx_at_revert = cur.idx;
        }
        break;
      }
      case kFmtX:
      case kFmtTR: {
        JIX_MEMINT off = cursor_off() + c.rep;
        set_cursor(off > line().length ? line().length : off);
        ++cf.current;
        break;
      }
      case kFmtT: {
        JIX_MEMINT len = line().length;
        set_cursor(c.rep < len ? c.rep - 1 : (len > 0 ? len - 1 : 0));
        ++cf.current;
        break;
      }
      case kFmtTL: {
        JIX_MEMINT off = cursor_off() - c.rep;
        set_cursor(off < 0 ? 0 : off);
        ++cf.current;
        break;
      }
      case kFmtDate:
        if (!cur.has()) return;
        if (cf.rep_left == 0) cf.rep_left = c.rep;
        --cf.rep_left;
        g_m.date = JIX_CALENDAR_DATE{1, 1, 1, 12, 0, 0.0};
        g_m.pm = false;
        g_m.in_date = true;
        ++cf.current;
        break;
      case kFmtDateEnd: {
        // A PM marker moves hours before noon into the afternoon; 12 PM is
        // noon already.
        if (g_m.pm && g_m.date.hour < 12) g_m.date.hour += 12;
        double jd = JIX_JulianFromCalendar(&g_m.date);
        g_m.in_date = false;
        store_element(JIX_TYP_DOUBLE, &jd);
        if (cf.rep_left > 0)
          cf.current = c.group;
        else
          ++cf.current;
        break;
      }
      case kFmtQ: {
        if (!cur.has()) return;
        JIX_LONG left = static_cast<JIX_LONG>(rec_left() > 0 ? rec_left() : 0);
        store_element(JIX_TYP_LONG, &left);
        ++cf.current;
        break;
      }
      default:
        if (c.kind >= kFmtCMOA && c.kind <= kFmtCapA) {
          if (!cur.has()) return;
          input_calendar(c);
          ++cf.current;
          break;
        }
        if (!is_data_kind(c.kind)) format_internal_error("Unexpected format code in JIX_FmtInput");
        if (!cur.has()) return;
        if (cf.rep_left == 0) cf.rep_left = c.rep;
        --cf.rep_left;
        input_element(c);
        if (cf.rep_left == 0) ++cf.current;
        break;
    }
  }
}

// ---- Binary digits ----

namespace {
JIX_ULONG64 bits_of(int type, const void *value, int &width, const char *who) {
  switch (type) {
    case JIX_TYP_BYTE: width = 8; return *static_cast<const UCHAR *>(value);
    case JIX_TYP_INT:
    case JIX_TYP_UINT: width = 16; return *static_cast<const JIX_UINT *>(value);
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG: width = 32; return *static_cast<const JIX_ULONG *>(value);
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: width = 64; return *static_cast<const JIX_ULONG64 *>(value);
    default: format_internal_error(who);
  }
}
}  // namespace

char *bin_fmt_output(char *dst, JIX_LONG64 w, JIX_LONG64 min_digits, bool zero, bool left, int type,
                     const void *value) {
  int width;
  JIX_ULONG64 v = bits_of(type, value, width, "unexpected datum_type in JIX_BinFmtOutput()");
  int m = 1;
  for (int i = width - 1; i > 0; --i)
    if (v >> i & 1) {
      m = i + 1;
      break;
    }
  char digits[65];
  for (int i = 0; i < m; ++i) digits[i] = static_cast<char>('0' + (v >> (m - 1 - i) & 1));
  char *p = dst;
  if (w == 0) {
    std::memcpy(p, digits, static_cast<size_t>(m));
    p += m;
    *p = '\0';
    return p;
  }
  JIX_LONG64 field = w;
  if (min_digits > field) field = min_digits;
  if (m > field) field = m;
  JIX_LONG64 zeros = 0;
  if (min_digits > m)
    zeros = min_digits - m;
  else if (min_digits < 0 && zero && !left)
    zeros = field - m;
  JIX_LONG64 blanks = field - zeros - m;
  if (!left) {
    std::memset(p, ' ', static_cast<size_t>(blanks));
    p += blanks;
  }
  std::memset(p, '0', static_cast<size_t>(zeros));
  p += zeros;
  std::memcpy(p, digits, static_cast<size_t>(m));
  p += m;
  if (left) {
    std::memset(p, ' ', static_cast<size_t>(blanks));
    p += blanks;
  }
  *p = '\0';
  return p;
}

int bin_fmt_read(const char *text, bool stop_at_nondigit, int type, void *dst) {
  int width;
  JIX_ULONG64 zero = 0;
  bits_of(type, &zero, width, "unexpected datum_type in JIX_BinFmtRead()");
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '0' && *p != '1') return 0;
  JIX_ULONG64 v = 0;
  while (*p == '0' || *p == '1') v = (v << 1) | static_cast<JIX_ULONG64>(*p++ - '0');
  if (!stop_at_nondigit) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return 0;
  }
  switch (width) {
    case 8: *static_cast<UCHAR *>(dst) = static_cast<UCHAR>(v); break;
    case 16: *static_cast<JIX_UINT *>(dst) = static_cast<JIX_UINT>(v); break;
    case 32: *static_cast<JIX_ULONG *>(dst) = static_cast<JIX_ULONG>(v); break;
    default: *static_cast<JIX_ULONG64 *>(dst) = v; break;
  }
  return 1;
}

// ---- Whole transfers ----

namespace {
JIX_MEMINT element_total(JIX_VPTR *values, int n) {
  JIX_MEMINT total = 0;
  for (int i = 0; i < n; ++i) {
    JIX_VPTR v = values[i];
    JIX_MEMINT k = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
    if (v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX) k *= 2;
    total += k;
  }
  return total;
}
}  // namespace

void format_write(const char *format, JIX_VPTR *values, int n, FormatTransfer &t, JIX_VPTR months, JIX_VPTR days,
                  JIX_VPTR am_pm) {
  format_compile(format, static_cast<JIX_MEMINT>(std::strlen(format)), false, months, days, am_pm);
  format_check_loop(element_total(values, n));
  JIX_IO_BUFFER &b = t.line ? *t.line : io_buffer();
  b.length = 0;
  b.cursor = b.base;
  t.items_left = n > 0;
  format_output(t, nullptr);
  for (int i = 0; i < n; ++i) {
    t.items_left = i + 1 < n;
    format_output(t, values[i]);
  }
}

void format_read(const char *format, JIX_VPTR *values, int n, FormatTransfer &t, JIX_VPTR months, JIX_VPTR days,
                 JIX_VPTR am_pm) {
  format_compile(format, static_cast<JIX_MEMINT>(std::strlen(format)), true, months, days, am_pm);
  format_check_loop(element_total(values, n));
  t.items_left = n > 0;
  format_input(t, nullptr);
  for (int i = 0; i < n; ++i) {
    t.items_left = i + 1 < n;
    format_input(t, values[i]);
  }
}

std::vector<std::string> format_to_records(const char *format, JIX_VPTR *values, int n, JIX_VPTR months,
                                           JIX_VPTR days, JIX_VPTR am_pm) {
  std::vector<std::string> records;
  FormatTransfer t;
  t.newline = true;
  t.ctx = &records;
  t.put_record = [](void *ctx, const char *text, JIX_MEMINT length) {
    if (length > 0 && text[length - 1] == '\n') --length;
    static_cast<std::vector<std::string> *>(ctx)->emplace_back(text, static_cast<size_t>(length));
  };
  format_write(format, values, n, t, months, days, am_pm);
  return records;
}

}  // namespace jix

extern "C" {

char *JIX_BinFmtOutput(char *dst, JIX_LONG64 w, JIX_LONG64 min_digits, int zero, int left, int type,
                       const void *value) {
  return jix::bin_fmt_output(dst, w, min_digits, zero != 0, left != 0, type, value);
}

int JIX_BinFmtRead(const char *text, int stop_at_nondigit, int type, void *dst) {
  return jix::bin_fmt_read(text, stop_at_nondigit != 0, type, dst);
}

}  // extern "C"
