// Explicit formats: the FORMAT language (Fortran-style edit codes in
// parentheses, quoted text, groups with repeat counts, calendar groups C( ),
// C-printf-style strings introduced by %" or %'), its compiler, and the two
// machines that execute a compiled format for output and input.
//
// How a transfer uses it (the I/O statements, STRING with a format, tick
// labels):
//
//   1. format_compile(text, input, months, days, am_pm) compiles the text
//      into the process-wide compiled format (one at a time) or raises the
//      syntax error with MSG_IO_LONGJMP (message, the format text and a
//      marker line under the error position).
//   2. format_check_loop(n) refuses (-361) a transfer of n elements that the
//      format could never consume (no data codes after the reversion point).
//   3. The engine fills a FormatTransfer (unit, record buffer, callbacks,
//      switches) and calls format_output(t, nullptr) / format_input(t,
//      nullptr) once (the start call), then once per value with t.items_left
//      telling whether more values follow this one. Structures are passed tag
//      by tag; complex values count as (real, imaginary) pairs.
//   4. Output hands each finished record to t.put_record; input asks
//      t.get_record for each new record.
//
// format_write / format_read run steps 1-3 for a list of values, and
// format_to_records formats values into a list of record texts (the form that
// STRING(..., FORMAT=) and PRINT to a string need).
//
// Calendar groups convert Julian dates (files/formats/caldat.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/streams/io_buf.hpp"
#include "jix_export.h"

namespace jix {

// ---- Code kinds ----------------------------------------------------------

enum FmtKind : uint8_t {
  kFmtText = 0,      // 'text', "text", the text of a C string
  kFmtGroup = 1,     // (
  kFmtGroupEnd = 2,  // )
  kFmtSlash = 3,     // / (count n), \n in a C string
  kFmtComma = 4,     // , (not kept)
  kFmtColon = 5,     // :
  kFmtDollar = 6,    // $
  kFmtI = 7,
  kFmtB = 8,
  kFmtO = 9,
  kFmtHexLower = 10,  // z
  kFmtHexUpper = 11,  // Z
  kFmtF = 12,         // F, D
  kFmtELower = 13,
  kFmtEUpper = 14,
  kFmtGLower = 15,
  kFmtGUpper = 16,
  kFmtA = 17,
  kFmtH = 18,  // nH Hollerith text
  kFmtX = 19,
  kFmtQ = 20,
  kFmtT = 21,
  kFmtTL = 22,
  kFmtTR = 23,
  kFmtDate = 24,     // C(
  kFmtDateEnd = 25,  // ) closing C(
  kFmtCMOA = 26,
  kFmtCMoA = 27,
  kFmtCmoA = 28,
  kFmtCMOI = 29,
  kFmtCDI = 30,
  kFmtCYI = 31,
  kFmtCHI = 32,
  kFmtChI = 33,
  kFmtCMI = 34,
  kFmtCSI = 35,
  kFmtCSF = 36,
  kFmtCDWA = 37,
  kFmtCDwA = 38,
  kFmtCdwA = 39,
  kFmtCAPA = 40,
  kFmtCApA = 41,
  kFmtCapA = 42,
  kFmtKindCount = 43
};

// The per-kind data table.
struct FmtKindInfo {
  const char *name;  // the name messages use
  bool repeat;       // a repeat count may precede the code
  bool outside;      // allowed outside a calendar group
  bool inside;       // allowed inside one
  bool keep_last;    // on overflow keep the last w digits (CYI)
  bool calendar;     // a calendar field (26-42)
  bool decimal;      // has a decimal part (F, e, E, g, G, CSF)
};
const FmtKindInfo &fmt_kind_info(int kind);

// One compiled code. -1 in w, d, e: not given (defaults apply when it runs).
struct FmtCode {
  uint8_t kind = 0;
  uint8_t cstring = 0;         // comes from a C string
  int16_t rep_given = 0;       // a repeat count was written
  JIX_MEMINT pos = 0;          // position in the format text
  JIX_LONG64 rep = 1;          // repeat count (Hollerith: characters; T/TL/TR/X/"/": n)
  const char *text = nullptr;  // text codes: into the compiled format's copy of the text
  JIX_MEMINT text_bytes = 0;
  JIX_MEMINT text_chars = 0;  // escapes of a C string counted once
  uint8_t zero = 0, plus = 0, minus = 0;
  JIX_LONG64 w = -1, d = -1, e = -1;
  int32_t group = -1;           // "(": enclosing group; ")": its group start
  JIX_LONG64 repeats_left = 0;  // "(" at run time
};

constexpr int kFmtMaxCodes = 200;

// The compiled format.
struct CompiledFormat {
  std::string text;  // the format text the codes point into
  FmtCode codes[kFmtMaxCodes];
  int n_codes = 0;     // including the terminator
  int current = 0;     // the code the next value continues at
  int terminator = 0;  // the final end-of-record code
  int reversion = 0;   // where a pass past the terminator resumes
  int n_dollar = 0;
  JIX_MEMINT per_pass = 0;        // data elements one pass transfers
  JIX_MEMINT reversion_data = 0;  // data codes from the reversion point on
  JIX_LONG64 rep_left = 0;        // repetitions left of the current data code
  // Name tables: month (12), weekday (7), AM/PM (2), each in upper, mixed and
  // lower case.
  std::vector<std::string> months[3], days[3], am_pm[3];
};
CompiledFormat &compiled_format();

// Compiles text into compiled_format(). input selects the input form of the
// default date format. months, days and am_pm (null for none) are STRING
// values that replace the default name tables in all three case styles.
// Raises the format's syntax errors with MSG_IO_LONGJMP.
void format_compile(const char *text, JIX_MEMINT length, bool input, JIX_VPTR months, JIX_VPTR days, JIX_VPTR am_pm);

// Raises -361 when n elements are to be transferred and the format could
// never consume them.
void format_check_loop(JIX_MEMINT n_elements);

// Reports a syntax error in the format being compiled: kind 0 no argument,
// 1 the text arg, 2 the number a, 3 the numbers a and b. Never returns.
[[noreturn]] void fmt_err(JIX_MEMINT pos, int code, int kind, const char *arg, JIX_LONG64 a, JIX_LONG64 b);

// ---- Execution -----------------------------------------------------------

// The transfer state the machines read and update.
struct FormatTransfer {
  int unit = -1;                         // for the end-of-record message and flushing
  JIX_IO_BUFFER *line = nullptr;         // record buffer; null: io_buffer()
  bool newline = true;                   // records end with '\n'
  bool stdio_nonfinite = false;          // non-finite values by the C library's texts
  bool terminal_like = false;            // flush after a "$" record
  bool items_left = false;               // values follow the current one
  JIX_MEMINT *transfer_count = nullptr;  // elements moved (may be null)
  // Output: one finished record (with its newline when used).
  void (*put_record)(void *ctx, const char *text, JIX_MEMINT length) = nullptr;
  // Input: puts the next record (no line end) into the buffer at its base,
  // length set, cursor at the base; raises at end of file. filled: the
  // elements of the current value already read, which an end of input
  // keeps.
  void (*get_record)(void *ctx, JIX_IO_BUFFER *line, JIX_MEMINT filled) = nullptr;
  void *ctx = nullptr;
};

// Output machine: value null is the start call. data: where the value's
// elements are (a structure's tag inside the structure's data); null: the
// value's own storage.
void format_output(FormatTransfer &t, JIX_VPTR value, UCHAR *data = nullptr);
// Input machine: value null is the start call (reads the first record).
void format_input(FormatTransfer &t, JIX_VPTR value, UCHAR *data = nullptr);

// Compile, check and run a whole transfer of n values.
void format_write(const char *format, JIX_VPTR *values, int n, FormatTransfer &t, JIX_VPTR months = nullptr,
                  JIX_VPTR days = nullptr, JIX_VPTR am_pm = nullptr);
void format_read(const char *format, JIX_VPTR *values, int n, FormatTransfer &t, JIX_VPTR months = nullptr,
                 JIX_VPTR days = nullptr, JIX_VPTR am_pm = nullptr);
// The records that format_write produces for values, without line ends.
std::vector<std::string> format_to_records(const char *format, JIX_VPTR *values, int n, JIX_VPTR months = nullptr,
                                           JIX_VPTR days = nullptr, JIX_VPTR am_pm = nullptr);

// Binary digit fields (also used by the scanner for binary constants).
// Writes the field into dst (terminated) and returns its end. w 0: natural
// width; min_digits -1: none.
char *bin_fmt_output(char *dst, JIX_LONG64 w, JIX_LONG64 min_digits, bool zero, bool left, int type,
                     const void *value);
// 1 and the value stored, or 0 (see JIX_BinFmtRead).
int bin_fmt_read(const char *text, bool stop_at_nondigit, int type, void *dst);

}  // namespace jix
