/*
 * Formats printf-style text and writes it to a stream. The format is first translated, which
 * settles %N and %F, then expanded with the arguments into a text buffer, and only then written in
 * one call, so text too long for the buffer is not written in part. The print functions share this
 * one path and differ in who supplies the buffers and the argument list. With a null stream the
 * text just stays in the buffer. Undoing backslash escapes is a separate helper that the print
 * path does not call.
 */
#include "files/streams/sfile_printf.hpp"

#include <cerrno>
#include <cstring>

#include "files/formats/printf_translate.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_MEMINT kFormatSize = 512;
constexpr JIX_MEMINT kTextSize = 2048;

// The name a plain-form %N stands for: the built-in routine now executing.
// The quoted form names the routine of an interpreter frame; code runs only
// at the main level here, which has no name.
const char *prefix_name(int flags) {
  if (flags & JIX_SFILE_XLATE_QUOTED) return nullptr;
  const JIX_SYSFUN_DEF2 *r = current_sysrtn();
  return r ? r->name : nullptr;
}

// Gives -1 for any other character, the terminating null included, so a digit loop stops by itself
// at the end of the string.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Formats into out and writes it to the stream; the format is already in the
// core's conventions without %N and %F.
int print_formatted(JIX_SFILE *s, char *out, JIX_MEMINT out_size, const char *translated, int action,
                    JIX_ERRSTATE *es, va_list args) {
  JIX_ERRSTATE *report_es = s ? es : nullptr;
  int n = format_v(out, static_cast<size_t>(out_size), translated, args);
  if (n < 0) {
    JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_ERRNO, errno, action, report_es,
                        "snprintf() reported error in JIX_SFilePrintf()");
    return -1;
  }
  // The count must stay below the size: with 2048 bytes, 2047 characters pass and 2048 fail,
  // leaving room for the terminating null.
  if (n >= out_size) {
    JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_ERRNO, errno, action, report_es,
                        "buffer overrun in JIX_SFilePrintf() detected");
    return -1;
  }
  if (s && JIX_SFileWrite(out, 1, n, s, action, es) != n) return -1;
  return n;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_SFilePrintfTranslateFormat(JIX_SFILE *s, const char *format, char *out, JIX_MEMINT out_size, int flags,
                                   int *name_prefix, UCHAR *marks, int n_marks, int /*call_level*/, int action,
                                   JIX_ERRSTATE *es) {
  if (marks) std::memset(marks, 0, static_cast<size_t>(n_marks));
  if (name_prefix) *name_prefix = 0;
  FormatXlateInfo info;
  const char *name = prefix_name(flags);
  // The message layer reports its failure without an error state; here the
  // error goes into the stream's error state.
  if (!translate_message_format(format, out, static_cast<size_t>(out_size), flags, name, &info, MSG_SUPPRESS)) {
    JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, s ? es : nullptr,
                        "format buffer too short in JIX_SFilePrintfTranslateFormat()");
    return 0;
  }
  // A prefix counts as written when the name is left as an argument, or when a non-empty name was
  // at hand and the flags did not forbid it.
  bool prefix_written = info.name_prefix && ((flags & JIX_SFILE_XLATE_NAME_ARG) ||
                                             (!(flags & JIX_SFILE_XLATE_NO_NAME) && name && *name));
  if (name_prefix && prefix_written) *name_prefix = 1;
  if (marks) {
    int first = (flags & JIX_SFILE_XLATE_NAME_ARG) && info.name_prefix ? 1 : 0;
    if (first && n_marks > 0) marks[0] = 1;
    // Bit i of file_args sets mark i, so a mask of 5 sets marks 0 and 2. The bound of 32 keeps the
    // shift within the mask.
    for (int i = 0; i < 32 && i < n_marks; i++)
      if (info.file_args & (1u << i)) marks[i] = 1;
  }
  return 1;
}

int JIX_SFileVPrintfBuf(JIX_SFILE *s, char *fmt_buf, JIX_MEMINT fmt_buf_size, int extra_flags, char *out,
                        JIX_MEMINT out_size, const char *format, int action, JIX_ERRSTATE *es, va_list args) {
  // Without fmt_buf the format is used as it stands and must already be translated; extra_flags
  // then has no effect.
  const char *translated = format;
  if (fmt_buf) {
    if (!JIX_SFilePrintfTranslateFormat(s, format, fmt_buf, fmt_buf_size, extra_flags | JIX_SFILE_XLATE_CRLF,
                                        nullptr, nullptr, 0, 0, action, es))
      return -1;
    translated = fmt_buf;
  }
  return print_formatted(s, out, out_size, translated, action, es, args);
}

int JIX_SFilePrintfBuf(JIX_SFILE *s, char *fmt_buf, JIX_MEMINT fmt_buf_size, char *out, JIX_MEMINT out_size,
                       const char *format, int action, JIX_ERRSTATE *es, ...) {
  va_list args;
  va_start(args, es);
  int n = JIX_SFileVPrintfBuf(s, fmt_buf, fmt_buf_size, 0, out, out_size, format, action, es, args);
  va_end(args);
  return n;
}

int JIX_SFilePrintf(JIX_SFILE *s, const char *format, int action, JIX_ERRSTATE *es, ...) {
  // A translated format that does not fit in 512 bytes, or a text that does not fit in 2048, fails
  // with -1; JIX_SFilePrintfBuf takes larger buffers from its caller.
  char fmt[kFormatSize];
  char text[kTextSize];
  va_list args;
  va_start(args, es);
  int n = JIX_SFileVPrintfBuf(s, fmt, sizeof(fmt), 0, text, sizeof(text), format, action, es, args);
  va_end(args);
  return n;
}

// max bounds the bytes written. No terminating null is added, and escapes can produce null bytes,
// so the length comes from dst_end. src_end tells where to go on when max stopped the loop.
void JIX_SFileUnescapeFormat(const char *src, char *dst, int percent, JIX_MEMINT max, const char **src_end,
                             char **dst_end) {
  JIX_MEMINT written = 0;
  while (*src && written < max) {
    char c = *src++;
    if (c == '%' && percent && *src == '%') {
      src++;
    } else if (c == '\\' && *src) {
      char e = *src++;
      if (e >= '0' && e <= '7') {
        int v = e - '0';
        // At most three octal digits are taken: \101 is 65, and in \1012 the final 2 stays as
        // text.
        for (int i = 0; i < 2 && *src >= '0' && *src <= '7'; i++) v = v * 8 + (*src++ - '0');
        c = static_cast<char>(v);
      } else if (e == 'x' || e == 'X') {
        int v = 0;
        for (int i = 0; i < 2 && hex_value(*src) >= 0; i++) v = v * 16 + hex_value(*src++);
        c = static_cast<char>(v);
      } else {
        switch (e) {
          case 'a':
          case 'A': c = 7; break;
          case 'b':
          case 'B': c = 8; break;
          case 'f':
          case 'F': c = 12; break;
          case 'n':
          case 'N': c = 10; break;
          case 'r':
          case 'R': c = 13; break;
          case 't':
          case 'T': c = 9; break;
          case 'v':
          case 'V': c = 11; break;
          // Any other character stands for itself, so a doubled backslash gives one. A lone
          // backslash at the end of the string is kept, since the escape branch needs a character
          // behind it.
          default: c = e; break;
        }
      }
    }
    *dst++ = c;
    written++;
  }
  if (src_end) *src_end = src;
  if (dst_end) *dst_end = dst;
}

}  // extern "C"
