#include "files/formats/printf_translate.hpp"

#include <cstdio>
#include <cstring>

#include "files/streams/sfile.hpp"

namespace jix {
namespace {

constexpr const char kTooShort[] = "format buffer too short in JIX_SFilePrintfTranslateFormat()";
// Bytes for a translated format in format_v: formats are far shorter.
constexpr size_t kFormatBufferSize = 4096;

// A bounded writer into a caller's buffer; fails once the text does not fit.
class Out {
 public:
  Out(char *buf, size_t size) : buf_(buf), size_(size) {}
  void put(char c) {
    if (len_ + 1 >= size_) {
      ok_ = false;
      return;
    }
    buf_[len_++] = c;
  }
  void put(const char *s, size_t n) {
    for (size_t i = 0; i < n && ok_; ++i) put(s[i]);
  }
  // Ends the text; on failure the text is empty.
  bool finish() {
    if (size_ == 0) return false;
    if (!ok_) len_ = 0;
    buf_[len_] = '\0';
    return ok_;
  }

 private:
  char *buf_;
  size_t size_;
  size_t len_ = 0;
  bool ok_ = true;
};

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool is_int_conv(char c) { return c && std::strchr("diouxX", c) != nullptr; }

// Copies the flags, width and precision of a directive (after the '%').
const char *copy_spec(const char *p, Out &out) {
  while (is_flag(*p)) out.put(*p++);
  while (*p == '*' || (*p >= '0' && *p <= '9')) out.put(*p++);
  if (*p == '.') {
    out.put(*p++);
    while (*p == '*' || (*p >= '0' && *p <= '9')) out.put(*p++);
  }
  return p;
}

// A name in a format: '%' doubled so that it prints as itself.
void put_literal(Out &out, const char *s) {
  for (; *s; ++s) {
    if (*s == '%') out.put('%');
    out.put(*s);
  }
}

// One character of plain text, as the translation options have it.
void put_text(Out &out, char c, int options) {
  if (c == '\n' && (options & kXlateCrLf)) {
    out.put(kTextLineEnd, static_cast<size_t>(kTextLineEndLen));
    return;
  }
  if ((c == '"' || c == '\'') && (options & kXlateQuoted)) out.put('\\');
  out.put(c);
}

// Copies plain text or "%%" at p; false at the start of a directive.
bool copy_plain(const char *&p, Out &out, int options = 0) {
  if (*p != '%') {
    put_text(out, *p++, options);
    return true;
  }
  if (p[1] != '%') return false;
  out.put("%%", 2);
  p += 2;
  return true;
}

void report_too_short(int action) {
  if ((action & MSG_ACTION_MASK) == MSG_SUPPRESS) return;
  JIX_Message(JIX_M_INTERR, MSG_RET, kTooShort);
}

}  // namespace

bool translate_message_format(const char *format, char *out_buf, size_t size, int options, const char *name,
                              FormatXlateInfo *info, int action) {
  FormatXlateInfo local;
  FormatXlateInfo &inf = info ? *info : local;
  inf = FormatXlateInfo{};
  Out out(out_buf, size);
  const char *p = format ? format : "";
  bool quoted = options & kXlateQuoted;
  if (quoted) out.put("(%\"", 3);
  if (p[0] == '%' && p[1] == 'N') {
    inf.name_prefix = true;
    p += 2;
    if (options & kXlateNameFromArg) {
      out.put("%s: ", 4);
      inf.n_conversions = 1;
    } else if (!(options & kXlateNoName) && name && *name) {
      put_literal(out, name);
      out.put(": ", 2);
    }
  }
  while (*p) {
    if (copy_plain(p, out, options)) continue;
    if (p[1] == 'N') {  // a routine-name prefix is only honoured at the start
      p += 2;
      continue;
    }
    out.put(*p++);
    p = copy_spec(p, out);
    if (*p == 'F' || *p == 'M') {
      bool file = p[1] == 's';
      if (file && *p == 'F' && inf.n_conversions < 32) inf.file_args |= 1u << inf.n_conversions;
      if (!file && !quoted) out.put("I64", 3);
      ++p;
    }
    if (*p) out.put(*p++);
    ++inf.n_conversions;
  }
  if (options & kXlateLineEnd) put_text(out, '\n', options);
  if (quoted) out.put("\")", 2);
  if (!out.finish()) {
    inf = FormatXlateInfo{};
    report_too_short(action);
    return false;
  }
  return true;
}

bool translate_to_libc(const char *format, char *out_buf, size_t size) {
  Out out(out_buf, size);
  const char *p = format ? format : "";
  while (*p) {
    if (copy_plain(p, out)) continue;
    ++p;
    Out spec_probe = out;  // the directive is written only once it is known to be sound
    spec_probe.put('%');
    p = copy_spec(p, spec_probe);
    if (!*p) break;                // a lone '%' at the end prints nothing
    if (*p == 'N' || *p == 'n') {  // no routine name here; never write through an argument
      ++p;
      continue;
    }
    out = spec_probe;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      out.put("ll", 2);
      p += 3;
    } else if ((*p == 'F' || *p == 'M') && p[1]) {
      if (is_int_conv(p[1])) out.put("ll", 2);
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      out.put("ll", 2);
      p += 2;
    } else if (p[0] == 'l' && is_int_conv(p[1])) {
      ++p;  // the language's LONG: a 32-bit int argument
    }
    if (*p) out.put(*p++);
  }
  return out.finish();
}

int format_v(char *buffer, size_t size, const char *format, va_list args) {
  char translated[kFormatBufferSize];
  if (!translate_to_libc(format, translated, sizeof(translated))) {
    if (size) buffer[0] = '\0';
    report_too_short(MSG_RET);
    return -1;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::vsnprintf(buffer, size, translated, args);
#pragma GCC diagnostic pop
  if (n < 0 && size) buffer[0] = '\0';
  return n;
}

int format(char *buffer, size_t size, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = format_v(buffer, size, fmt, args);
  va_end(args);
  return n;
}

}  // namespace jix
