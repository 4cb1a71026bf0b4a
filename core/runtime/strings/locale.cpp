// Locale of the run-time library (LOCALE_GET, LOCALE_SET) and conversions of
// strings between the ANSI code page (ISO-8859-1 here), UTF-8 and UTF-16,
// for the language (the I18N_ functions) and for native code. Every buffer
// is sized from its input or bounded by its capacity: no input overflows it.
#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/strings/locale.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Results of the UTF-8 scan of a text.
struct Utf8Scan {
  bool well_formed = true;
  bool ascii = true;
};

Utf8Scan scan_utf8(const unsigned char *s) {
  Utf8Scan r;
  while (*s) {
    const unsigned c = *s++;
    if (c < 0x80) continue;
    r.ascii = false;
    if (c < 194 || c > 244) return r.well_formed = false, r;
    const int follow = c < 224 ? 1 : c < 240 ? 2 : 3;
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
    if (c >= 0xC2 && c < 0xE0)
      follow = 1, c &= 0x1F, min = 0x80;
    else if (c >= 0xE0 && c < 0xF0)
      follow = 2, c &= 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
      follow = 3, c &= 0x07, min = 0x10000;
    else
      return false;
    for (int i = 0; i < follow; ++i, ++s) {
      if (*s < 0x80 || *s > 0xBF) return false;
      c = (c << 6) | (*s & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(c));
    }
  }
  return true;
}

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
      if (w[1] < 0xDC00 || w[1] > 0xDFFF) return false;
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

// UTF-16 to the ANSI code page, each unit without an ANSI form replaced by
// the default character '?'; true when one was replaced.
bool utf16_to_ansi_replacing(const uint16_t *w, std::string &out) {
  out.clear();
  bool replaced = false;
  for (; *w; ++w) {
    if (*w <= 0xFF) {
      out.push_back(static_cast<char>(*w));
      continue;
    }
    replaced = true;
    out.push_back('?');
    if (*w >= 0xD800 && *w <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) ++w;  // one character, two units
  }
  return replaced;
}

const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

// ---- Code pages ------------------------------------------------------------
// Code-page numbers name the conversions of the platform's iconv. The ANSI
// code page (0, and 3 for the thread's) is ISO-8859-1, as everywhere here.

std::string code_page_charset(long page) {
  switch (page) {
    case 0:
    case 3: return "ISO-8859-1";
    case 1: return "CP437";
    case 2:
    case 10000: return "MACINTOSH";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932:
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 50220: return "ISO-2022-JP";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    case 65001: return "UTF-8";
    default: break;
  }
  if (page >= 28591 && page <= 28606) return "ISO-8859-" + std::to_string(page - 28590);
  if (page > 0) return "CP" + std::to_string(page);
  return {};
}

// One iconv conversion descriptor, closed when it goes.
class Converter {
 public:
  Converter(const std::string &to, const std::string &from)
      : cd_(to.empty() || from.empty() ? kNone : iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  bool ok() const { return cd_ != kNone; }
  // Converts the bytes of in, appending to out. A sequence that cannot be
  // converted ends the conversion with false unless replacement is given:
  // then it is replaced by those bytes, `skip` input bytes are passed over
  // and *replaced set. Output space grows with the need.
  bool run(std::string_view in, std::string &out, const std::string *replacement = nullptr, size_t skip = 0,
           bool *replaced = nullptr) {
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    std::vector<char> chunk(4 * in.size() + 16);
    for (;;) {
      char *dst = chunk.data();
      size_t room = chunk.size();
      const size_t r = iconv(cd_, left ? &src : nullptr, left ? &left : nullptr, &dst, &room);
      out.append(chunk.data(), static_cast<size_t>(dst - chunk.data()));
      if (r != static_cast<size_t>(-1)) {
        if (left == 0) return true;
        continue;
      }
      if (errno == E2BIG) continue;
      if (errno != EILSEQ || !replacement || left < skip) return false;
      out += *replacement;
      if (replaced) *replaced = true;
      src += skip;
      left -= skip;
    }
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_;
};

// Text of code page `from` converted to code page `to`: decoded strictly,
// and encoded with the default character '?' for characters the target
// lacks (*used_default then set). Empty when the text does not decode or a
// page is unknown.
std::string convert_code_pages(std::string_view text, long from, long to, bool *used_default) {
  const std::string source = code_page_charset(from), target = code_page_charset(to);
  Converter decode("UTF-32LE", source), encode(target, "UTF-32LE"), mark(target, "ASCII");
  std::string wide, out, replacement;
  if (!decode.ok() || !encode.ok() || !mark.ok() || !decode.run(text, wide) || !mark.run("?", replacement))
    return {};
  if (!encode.run(wide, out, &replacement, 4, used_default)) return {};
  return out;
}

// ---- Locale identifiers ----------------------------------------------------

struct LanguageId {
  const char *name;  // "ll_CC", or "ll" for the language's primary identifier
  unsigned id;
};
constexpr LanguageId kLanguageIds[] = {
    {"ar", 0x0401},    {"cs", 0x0405},    {"da", 0x0406},    {"de", 0x0407},    {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"el", 0x0408},    {"en", 0x0409},    {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_GB", 0x0809}, {"en_IE", 0x1809},
    {"en_NZ", 0x1409}, {"es", 0x0C0A},    {"es_MX", 0x080A}, {"fi", 0x040B},    {"fr", 0x040C},    {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"he", 0x040D},    {"hu", 0x040E},    {"it", 0x0410},    {"ja", 0x0411},
    {"ko", 0x0412},    {"nl", 0x0413},    {"nl_BE", 0x0813}, {"nb", 0x0414},    {"no", 0x0414},    {"pl", 0x0415},
    {"pt", 0x0816},    {"pt_BR", 0x0416}, {"ro", 0x0418},    {"ru", 0x0419},    {"sk", 0x041B},    {"sv", 0x041D},
    {"th", 0x041E},    {"tr", 0x041F},    {"uk", 0x0422},    {"zh", 0x0804},    {"zh_CN", 0x0804}, {"zh_HK", 0x0C04},
    {"zh_TW", 0x0404},
};

// The locale identifier of a locale name such as "de_CH.UTF-8": its language
// and territory, else its language; the C and POSIX locales are US English;
// 0 for a language not in the table.
unsigned language_id(const std::string &locale_name) {
  const std::string name = locale_name.substr(0, locale_name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return 0x0409;
  const std::string language = name.substr(0, name.find('_'));
  unsigned primary = 0;
  for (const LanguageId &l : kLanguageIds) {
    if (name == l.name) return l.id;
    if (language == l.name) primary = l.id;
  }
  return primary;
}

// The name of the current setting of a category of the run-time library.
std::string locale_current(int category) {
  const char *name = std::setlocale(category, nullptr);
  return name ? name : "";
}

// The environment's default setting of a category: set briefly, then the
// previous setting restored.
std::string locale_default(int category) {
  const std::string saved = locale_current(category);
  const char *name = std::setlocale(category, "");
  std::string out = name ? name : "";
  std::setlocale(category, saved.c_str());
  return out;
}

JIX_VPTR string_result(const std::string &s) { return JIX_StrToSTRING(s.c_str()); }

// The text of a scalar string argument; others are refused.
const char *string_arg(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVarError(JIX_M_REQSTR, v, MSG_LONGJMP);
  return v->value.str.slen ? v->value.str.s : "";
}

}  // namespace
}  // namespace jix

extern "C" {

int JIX_NeedUTF8Conversion(const char *text) {
  const auto r = jix::scan_utf8(jix::bytes(text));
  return r.well_formed && !r.ascii;
}

int JIX_CanUseUTF8Conversion(const char *text) { return jix::scan_utf8(jix::bytes(text)).well_formed; }

int JIX_I18nMultiByteToWide(const char *text, uint16_t *wide, int capacity) {
  std::vector<uint16_t> w;
  if (!JIX_NeedUTF8Conversion(text) || !jix::utf8_to_utf16(jix::bytes(text), w))
    jix::ansi_to_utf16(jix::bytes(text), w);
  const size_t n = w.size() + 1;
  if (capacity <= 0 || n > static_cast<size_t>(capacity)) return 0;
  std::memcpy(wide, w.data(), w.size() * sizeof(uint16_t));
  wide[w.size()] = 0;
  return static_cast<int>(n);
}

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
  const bool all = !kw.ctype && !kw.numeric && !kw.time;
  if (all || kw.ctype) std::setlocale(LC_CTYPE, name.c_str());
  if (all || kw.numeric) std::setlocale(LC_NUMERIC, name.c_str());
  if (all || kw.time) std::setlocale(LC_TIME, name.c_str());
}

JIX_VPTR fn_i18n_multibytetowidechar(int, JIX_VPTR argv[], char *) {
  const char *text = string_arg(argv[0]);
  if (!*text) return argv[0];
  const size_t cap = std::strlen(text) + 1;
  std::vector<uint16_t> w(cap);
  const int n = JIX_I18nMultiByteToWide(text, w.data(), static_cast<int>(cap));
  const JIX_MEMINT count = n > 1 ? n - 1 : 0;
  JIX_VPTR out = nullptr;
  auto *d =
      reinterpret_cast<JIX_UINT *>(JIX_MakeTempVector(JIX_TYP_UINT, count ? count : 1, JIX_ARR_FILL_ZERO, &out));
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
  JIX_MEMINT n = 1;
  const JIX_UINT *src = &u->value.ui;
  if (u->flags & JIX_VAR_ARRAY) {
    n = u->value.arr->n_elts;
    src = reinterpret_cast<const JIX_UINT *>(u->value.arr->data);
  }
  std::vector<uint16_t> w(src, src + n);
  w.push_back(0);
  if (u != v) JIX_Deltmp(u);
  // Each UTF-16 unit takes at most 3 bytes of UTF-8.
  std::vector<char> buf(static_cast<size_t>(3 * n + 1));
  if (!JIX_I18nWideToMultiByte(w.data(), buf.data(), static_cast<int>(buf.size()))) buf[0] = '\0';
  return JIX_StrToSTRING(buf.data());
}

JIX_VPTR fn_language_get(int, JIX_VPTR[], char *) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_UINT;
  v->value.ui = static_cast<JIX_UINT>(language_id(locale_default(LC_MESSAGES)));
  return v;
}

JIX_VPTR fn_i18n_convertencoding(int argc, JIX_VPTR argv[], char *) {
  if (argv[0]->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVarError(JIX_M_NOTSCALAR, argv[0], MSG_LONGJMP);
  JIX_VPTR text = JIX_VarTypeConvert(argv[0], JIX_TYP_STRING);
  const long from = static_cast<long>(JIX_LongScalar(argv[1]));
  const long to = static_cast<long>(JIX_LongScalar(argv[2]));
  const std::string in =
      text->value.str.slen ? std::string(text->value.str.s, static_cast<size_t>(text->value.str.slen)) : "";
  if (text != argv[0]) JIX_Deltmp(text);
  bool used_default = false;
  // The whole text is converted, however long: no buffer bounds it.
  const std::string out = in.empty() ? std::string() : convert_code_pages(in, from, to, &used_default);
  if (argc > 3) JIX_VarCopy(JIX_GettmpLong(used_default ? 1 : 0), argv[3]);
  return string_result(out);
}

JIX_VPTR fn_i18n_multibytetoutf8(int, JIX_VPTR argv[], char *) {
  const char *text = string_arg(argv[0]);
  if (!*text || JIX_NeedUTF8Conversion(text)) return JIX_StrToSTRING(text);
  std::vector<uint16_t> w;
  ansi_to_utf16(bytes(text), w);
  w.push_back(0);
  std::string out;
  if (!utf16_to_utf8(w.data(), out)) return JIX_StrToSTRING(text);
  return string_result(out);
}

JIX_VPTR fn_i18n_utf8tomultibyte(int, JIX_VPTR argv[], char *) {
  const char *text = string_arg(argv[0]);
  std::vector<uint16_t> w;
  if (!*text || !JIX_NeedUTF8Conversion(text) || !utf8_to_utf16(bytes(text), w)) return JIX_StrToSTRING(text);
  w.push_back(0);
  std::string out;
  utf16_to_ansi_replacing(w.data(), out);
  return string_result(out);
}

}  // namespace jix
