// Path texts: building paths from a root, subdirectories, a file name and an
// extension; taking them apart (UNC prefixes, the last components, the
// directory part, the base name); finding a file along a list of
// directories; the temporary directory; and path expansion (making a path
// absolute and normalised, '~' and environment substitution).
//
// Paths are byte texts of at most 1024 characters in buffers of 1025 bytes.
// Both '/' and '\' are read as separators; this platform writes '/', and a
// path is absolute when it starts with a separator. There are no drive
// prefixes here: the only prefix no operation looks into is a UNC prefix
// (two separators, a host name, a separator and a share name).
// The exported side is JIX_FilePath* in export/jix_files.h.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

constexpr int kPathMax = 1024;     // characters of a path
constexpr char kPathSep = '/';     // the separator this system writes

inline bool is_path_sep(char c) { return c == '/' || c == '\\'; }
inline bool path_ends_in_sep(const std::string &s) { return !s.empty() && is_path_sep(s.back()); }

// Copies src to the path buffer dst (1025 bytes), cut at the path limit.
void path_copy(char *dst, const std::string &src);

// True when path names an existing regular file that can be read.
bool path_readable_file(const char *path);

// FILEPATH, FILE_BASENAME, FILE_DIRNAME and PATH_SEP as built-in functions.
JIX_VPTR path_filepath(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR path_file_basename(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR path_file_dirname(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR path_path_sep(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
