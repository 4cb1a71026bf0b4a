// Locale of the run-time library (LOCALE_GET, LOCALE_SET) and conversions of
// strings between the ANSI code page (ISO-8859-1 here), UTF-8 and UTF-16,
// for the language (the I18N_ functions) and for native code. Every buffer
// is sized from its input or bounded by its capacity: no input overflows it.
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/copy.hpp"
#include "runtime/locale.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

// Results of the UTF-8 scan of a text.
struct Utf8Scan {
  // An empty text keeps both initial values, so it counts as well-formed ASCII.
  bool well_formed = true;
  bool ascii = true;
};

// Tests only the lead byte's range and the continuation bytes. Some three- and four-byte overlong
// forms and encoded surrogates, such as E0 80 80, therefore pass here and are turned down only by
// utf8_to_utf16.
Utf8Scan scan_utf8(const unsigned char *s) {
  Utf8Scan r;
  while (*s) {
    const unsigned c = *s++;
    if (c < 0x80) continue;
    r.ascii = false;
    // Leads 0xC0 and 0xC1 (below 194) could only start overlong forms, and those above 0xF4 (244)
    // would exceed U+10FFFF.
    if (c < 194 || c > 244) return r.well_formed = false, r;
    const int follow = c < 224 ? 1 : c < 240 ? 2 : 3;
    // The terminating zero is below 0x80, so a sequence cut short by the end of the text fails
    // here before s can move past the terminator.
    for (int i = 0; i < follow; ++i, ++s)
      if (*s < 0x80 || *s > 0xBF) return r.well_formed = false, r;
  }
  return r;
}

// Strict UTF-8 decoding into UTF-16 code units (no terminator); false for
// overlong forms, surrogates and values past U+10FFFF.
bool utf8_to_utf16(const unsigned char *s, std::vector<uint16_t> &out) {
  out.clear();
  while (*s) {
    unsigned c = *s++;
    if (c < 0x80) {
      out.push_back(static_cast<uint16_t>(c));
      continue;
    }
    int follow = 0;
    unsigned min = 0;
    // Each branch strips the length bits from the lead and records the smallest value that needs
    // this length. E2 82 AC starts with c = 2, becomes 0x82 and then 0x20AC, which is above the
    // minimum of 0x800.
    if (c >= 0xC2 && c < 0xE0) follow = 1, c &= 0x1F, min = 0x80;
    else if (c >= 0xE0 && c < 0xF0) follow = 2, c &= 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) follow = 3, c &= 0x07, min = 0x10000;
    else return false;
    for (int i = 0; i < follow; ++i, ++s) {
      if (*s < 0x80 || *s > 0xBF) return false;
      c = (c << 6) | (*s & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // The 20 bits left after the subtraction are split in two. U+1F600 leaves 0xF600, which
      // gives the pair D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(c));
    }
  }
  return true;
}

// ISO-8859-1 byte values equal their code points, so this cannot fail and yields one unit per
// byte. Clearing out first matters, because a failed utf8_to_utf16 leaves a partial result in it.
void ansi_to_utf16(const unsigned char *s, std::vector<uint16_t> &out) {
  out.clear();
  while (*s) out.push_back(*s++);
}

// UTF-16 to the ANSI code page; false when a unit has no ANSI form.
bool utf16_to_ansi(const uint16_t *w, std::string &out) {
  out.clear();
  for (; *w; ++w) {
    if (*w > 0xFF) return false;
    out.push_back(static_cast<char>(*w));
  }
  return true;
}

// UTF-16 to UTF-8; false for an unpaired surrogate.
bool utf16_to_utf8(const uint16_t *w, std::string &out) {
  out.clear();
  for (; *w; ++w) {
    uint32_t c = *w;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // Looking at w[1] stays in bounds: at the end of the text it is the zero terminator, which
      // is no low surrogate and so fails the test.
      if (w[1] < 0xDC00 || w[1] > 0xDFFF) return false;
      // The increment consumes the low surrogate, so the loop's own ++w moves on to the next
      // character.
      c = 0x10000 + ((c - 0xD800) << 10) + (*++w - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

// The name of the current setting of a category of the run-time library.
std::string locale_current(int category) {
  const char *name = std::setlocale(category, nullptr);
  return name ? name : "";
}

// The environment's default setting of a category: set briefly, then the
// previous setting restored.
std::string locale_default(int category) {
  // Held as a string of its own, because a later setlocale call may overwrite the text that the
  // earlier one returned.
  const std::string saved = locale_current(category);
  const char *name = std::setlocale(category, "");
  std::string out = name ? name : "";
  std::setlocale(category, saved.c_str());
  return out;
}

JIX_VPTR string_result(const std::string &s) { return JIX_StrToSTRING(s.c_str()); }

// The text of a scalar string argument; others are refused.
const char *string_arg(JIX_VPTR v) {
  // The message jumps out, so callers continue only with a string scalar. The returned pointer
  // refers to the variable's own text and is good only as long as that text.
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVarError(JIX_M_REQSTR, v, MSG_LONGJMP);
  return v->value.str.slen ? v->value.str.s : "";
}

}  // namespace
}  // namespace jix

extern "C" {

// True only when decoding would change something: plain ASCII gives 0, and so does a lone
// ISO-8859-1 byte E9, which is not well-formed UTF-8.
int JIX_NeedUTF8Conversion(const char *text) {
  const auto r = jix::scan_utf8(jix::bytes(text));
  return r.well_formed && !r.ascii;
}

int JIX_CanUseUTF8Conversion(const char *text) { return jix::scan_utf8(jix::bytes(text)).well_formed; }

// Returns the units written including the terminator, or 0 with wide untouched when they do not
// fit. Both C3 A9 and a lone E9 give the unit 00E9 and return 2.
int JIX_I18nMultiByteToWide(const char *text, uint16_t *wide, int capacity) {
  std::vector<uint16_t> w;
  // The second test catches text that passes the looser scan but fails strict decoding; it is then
  // read byte by byte as ANSI.
  if (!JIX_NeedUTF8Conversion(text) || !jix::utf8_to_utf16(jix::bytes(text), w)) jix::ansi_to_utf16(jix::bytes(text), w);
  const size_t n = w.size() + 1;
  // The sign is tested first, since a negative capacity cast to size_t would become a huge limit.
  if (capacity <= 0 || n > static_cast<size_t>(capacity)) return 0;
  std::memcpy(wide, w.data(), w.size() * sizeof(uint16_t));
  wide[w.size()] = 0;
  return static_cast<int>(n);
}

// One unit above 0xFF switches the whole text to UTF-8: 00E9 alone becomes the byte E9, but 00E9
// 20AC becomes C3 A9 E2 82 AC and returns 6. An unpaired surrogate or too small a buffer returns
// 0.
int JIX_I18nWideToMultiByte(const uint16_t *wide, char *buffer, int capacity) {
  std::string s;
  if (!jix::utf16_to_ansi(wide, s) && !jix::utf16_to_utf8(wide, s)) return 0;
  const size_t n = s.size() + 1;
  if (capacity <= 0 || n > static_cast<size_t>(capacity)) return 0;
  std::memcpy(buffer, s.c_str(), n);
  return static_cast<int>(n);
}

}  // extern "C"

namespace jix {

JIX_VPTR fn_locale_get(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int numeric;
    int time;
    int process;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"LC_NUMERIC", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), numeric)},
      {"LC_TIME", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), time)},
      {"PROCESS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), process)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, nullptr, 1, &kw);
  if (kw.numeric && kw.time) JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "LC_NUMERIC and LC_TIME");
  // LC_CTYPE is the category reported when neither keyword is set.
  const int category = kw.numeric ? LC_NUMERIC : kw.time ? LC_TIME : LC_CTYPE;
  return string_result(kw.process ? locale_current(category) : locale_default(category));
}

void pro_locale_set(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int ctype;
    int numeric;
    int time;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"LC_CTYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), ctype)},
      {"LC_NUMERIC", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), numeric)},
      {"LC_TIME", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), time)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  const std::string name = string_arg(plain[0]);
  // Without a category keyword all three categories are set; otherwise only those named, and they
  // may be combined.
  const bool all = !kw.ctype && !kw.numeric && !kw.time;
  if (all || kw.ctype) std::setlocale(LC_CTYPE, name.c_str());
  if (all || kw.numeric) std::setlocale(LC_NUMERIC, name.c_str());
  if (all || kw.time) std::setlocale(LC_TIME, name.c_str());
}

JIX_VPTR fn_i18n_multibytetowidechar(int, JIX_VPTR argv[], char *) {
  const char *text = string_arg(argv[0]);
  // An empty string is handed back as the argument itself, not as a UINT vector.
  if (!*text) return argv[0];
  // One unit per byte plus the terminator is always enough: a UTF-8 sequence of up to three bytes
  // gives one unit, and one of four bytes gives two.
  const size_t cap = std::strlen(text) + 1;
  std::vector<uint16_t> w(cap);
  const int n = JIX_I18nMultiByteToWide(text, w.data(), static_cast<int>(cap));
  // The terminator is not part of the result: "abc" has cap 4 and n 4, and yields three elements.
  const JIX_MEMINT count = n > 1 ? n - 1 : 0;
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_UINT *>(JIX_MakeTempVector(JIX_TYP_UINT, count ? count : 1, kArrFillZero, &out));
  for (JIX_MEMINT i = 0; i < count; ++i) d[i] = w[static_cast<size_t>(i)];
  return out;
}

JIX_VPTR fn_i18n_widechartomultibyte(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, v, MSG_LONGJMP);
  if ((v->flags & JIX_VAR_FILE) || v->type == JIX_TYP_STRUCT || v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF)
    JIX_VarEnsureSimple(v);
  if (v->type == JIX_TYP_STRING) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Argument must be numeric.");
  JIX_VPTR u = JIX_VarTypeConvert(v, JIX_TYP_UINT);
  // A scalar is treated as a single element; an array of any shape is read in storage order.
  JIX_MEMINT n = 1;
  const JIX_UINT *src = &u->value.ui;
  if (u->flags & JIX_VAR_ARRAY) {
    n = u->value.arr->n_elts;
    src = reinterpret_cast<const JIX_UINT *>(u->value.arr->data);
  }
  // The copy gives room for the terminator and must be made before the converted temporary is
  // released. A zero element ends the converted text early.
  std::vector<uint16_t> w(src, src + n);
  w.push_back(0);
  // The conversion may hand back v itself, which belongs to the caller and must not be freed here.
  if (u != v) JIX_Deltmp(u);
  // Each UTF-16 unit takes at most 3 bytes of UTF-8.
  std::vector<char> buf(static_cast<size_t>(3 * n + 1));
  // The buffer is large enough, so a 0 here comes from an unpaired surrogate, and the result is
  // then an empty string.
  if (!JIX_I18nWideToMultiByte(w.data(), buf.data(), static_cast<int>(buf.size()))) buf[0] = '\0';
  return JIX_StrToSTRING(buf.data());
}

}  // namespace jix
