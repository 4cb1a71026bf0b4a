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
#include <vector>

#include "jix_export.h"

namespace jix {

constexpr int kPathMax = 1024;  // characters of a path
constexpr char kPathSep = '/';  // the separator this system writes
constexpr char kListSep = ':';  // between the elements of a search path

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

// ---- Search paths and the !PATH cache (files/paths/fillpath.cpp, path_cache.cpp) --

// The directories of a path specification for the kind (JIX_FILLPATH_*);
// the callback, when given, receives every file of the kind found.
std::vector<std::string> fillpath_expand(int kind, const std::string &spec, JIX_FILLPATH_CB callback);
// The directories joined with the list separator.
std::string join_list(const std::vector<std::string> &dirs);
// The text of a string system variable ("" when it holds no scalar string),
// and a store of a text into one. The store puts the text in the variable's
// own string without running what assigning it in a program runs (a
// rebuild stores its result so).
std::string sysvar_path_text(const char *name);
void sysvar_store_text(const char *name, const std::string &text);

// The cache's internal steps: finding or making a directory's record (0
// failed, 1 not cacheable, 2 made, 3 found), adding a file name (1 the
// directory is uncachable, 2 added or ignored), feeding a name found while
// !PATH is expanded (0 stops the feeding), freeing a record (with its
// registry entry when remove is set), dropping a record, and the preference
// JIX_PATH_CACHE_DISABLE.
int JIX_PathCacheFindDir(const char *dir, JIX_PATH_CACHE_DIR **record);
int JIX_PathCacheAddFile(const char *name, JIX_PATH_CACHE_DIR *record);
int JIX_PathCacheFeed(const char *dir, const char *name, JIX_PATH_CACHE_DIR **record);
void JIX_PathCacheFreeDir(JIX_PATH_CACHE_DIR *record, int remove);
void JIX_PathCacheDrop(JIX_PATH_CACHE_DIR *record);
void JIX_PathCacheApplyPref();
void JIX_PathCacheInitPref();
void JIX_PathCacheRebuild();

// EXPAND_PATH and PATH_CACHE.
JIX_VPTR fillpath_expand_path(int argc, JIX_VPTR argv[], char *argk);
void path_cache_routine(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
