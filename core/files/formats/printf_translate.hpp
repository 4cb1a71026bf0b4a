// Format translation.
//
// Message formats and the core's texts follow one set of conventions:
//   "%N" (leading)   the routine-name prefix: a name, a colon and a space;
//   "%Fs"            a string argument that names a file;
//   "%Md", "%Fd"     a 64-bit integer argument;
//   "%I64d/u/x"      a 64-bit integer argument;
//   "%ld/lu/lx"      the language's 32-bit LONG/ULONG (an int32 argument).
// translate_message_format() resolves the message conventions; format_v()
// and format() turn the rest into the C library's forms and print safely.
// No text in these conventions may go to the C library's printf directly.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "jix_export.h"

namespace jix {

// Options of translate_message_format.
constexpr int kXlateNameFromArg = 0x1;  // "%N" becomes "%s: " (the name is the first argument)
constexpr int kXlateNoName = 0x2;       // "%N" is dropped
constexpr int kXlateCrLf = 0x4;         // every line feed becomes the platform's line end (kTextLineEnd)
constexpr int kXlateLineEnd = 0x8;      // a line end is appended
// Quoted form: (%"...") with quotes inside escaped by a backslash; "%F" and
// "%M" are dropped instead of widened.
constexpr int kXlateQuoted = 0x10;

// What a translation found.
struct FormatXlateInfo {
  bool name_prefix = false;  // the format began with "%N"
  uint32_t file_args = 0;    // bit i: conversion i (of the first 32) is a "%Fs"
  int n_conversions = 0;
};

// Copies a message format into out (size bytes, terminated): "%N" as the
// options say, or else the routine name (when name is null or empty the
// prefix is dropped) followed by ": "; "%Fs" becomes "%s"; "%F" or "%M" before
// another conversion becomes the 64-bit "I64". Returns false after reporting
// -3 "format buffer too short in JIX_SFilePrintfTranslateFormat()" with the
// action (MSG_SUPPRESS reports nothing) when out is too small; out is then "".
bool translate_message_format(const char *format, char *out, size_t size, int options, const char *name,
                              FormatXlateInfo *info, int action);

// Rewrites the core's printf conventions into the C library's: "I64" becomes
// "ll"; "l" before an integer conversion is dropped (LONG is 32 bits); "%F"
// and "%M" before an integer conversion become "ll"; "%Fs" becomes "%s".
// Returns false when out is too small (out is then "").
bool translate_to_libc(const char *format, char *out, size_t size);

// vsnprintf of a text in the core's conventions. The result is always
// terminated; the return is the length the full text would have (as
// vsnprintf), or -1 after -3 was reported because the format itself did not
// fit the translation buffer.
int format_v(char *buffer, size_t size, const char *format, va_list args);
int format(char *buffer, size_t size, const char *format, ...);

}  // namespace jix
