// Formatted text to streams, in the notation of the core's texts: a leading
// %N (the reporting routine's name), %Fs (a file name), %Fd and %Md (64-bit
// file positions and memory sizes). The translation itself is the one of
// files/formats/printf_translate.hpp; this adds the stream-side entry points and the
// escape translation of C-style format strings.
#pragma once

#include <cstdarg>

#include "files/streams/sfile.hpp"

// Flags of JIX_SFilePrintfTranslateFormat.
#define JIX_SFILE_XLATE_NAME_ARG 0x1
#define JIX_SFILE_XLATE_NO_NAME 0x2
#define JIX_SFILE_XLATE_CRLF 0x4
#define JIX_SFILE_XLATE_LINE_END 0x8
#define JIX_SFILE_XLATE_QUOTED 0x10

extern "C" {

// Translates format into out (out_size bytes). *name_prefix (optional) is set
// to 1 when a name prefix was written; marks (optional, n_marks bytes,
// cleared first) get 1 for each argument that a %Fs or the %N name consumes.
// 1, or 0 after -3 when out is too small.
int JIX_SFilePrintfTranslateFormat(JIX_SFILE *s, const char *format, char *out, JIX_MEMINT out_size, int flags,
                                   int *name_prefix, UCHAR *marks, int n_marks, int call_level, int action,
                                   JIX_ERRSTATE *es);
// Writes the formatted text to the stream (line feeds as CR LF); characters
// written, or -1.
int JIX_SFilePrintf(JIX_SFILE *s, const char *format, int action, JIX_ERRSTATE *es, ...);
int JIX_SFileVPrintfBuf(JIX_SFILE *s, char *fmt_buf, JIX_MEMINT fmt_buf_size, int extra_flags, char *out,
                        JIX_MEMINT out_size, const char *format, int action, JIX_ERRSTATE *es, va_list args);
int JIX_SFilePrintfBuf(JIX_SFILE *s, char *fmt_buf, JIX_MEMINT fmt_buf_size, char *out, JIX_MEMINT out_size,
                       const char *format, int action, JIX_ERRSTATE *es, ...);
// Copies src to dst translating backslash escapes (and, with percent, "%%"
// to "%") until src ends or max characters were written. No NUL is written;
// the ends reached are returned through src_end and dst_end.
void JIX_SFileUnescapeFormat(const char *src, char *dst, int percent, JIX_MEMINT max, const char **src_end,
                             char **dst_end);

}  // extern "C"
