// The file-operation layer as the core reads it: file status and tests,
// the working, home and program directories, directory listings, and the
// changes to the file system (files/file_status.cpp, files/fileop.cpp). The
// exported side is JIX_FileOp* in export/jix_files.h.
#pragma once

#include <dirent.h>

#include <string>

#include "jix_export.h"

namespace jix {

// The directory-listing service: JIX_DirOpen lists dir (trailing '/'
// dropped; at most 1022 characters, JIX_DirOpenW 2047) and has the first
// name read already, or gives null with errno set when the directory cannot
// be listed (null without touching errno for an empty or over-long path);
// JIX_DirRead gives the next name as the file system spells it (valid until
// the next read or the close), or null with errno set (ENOENT at the end);
// JIX_DirClose ends the listing and answers 0. The drive listing of
// JIX_DirOpenDrives has no drives here: its first read gives null.
struct JIX_DIR_LISTING;
JIX_DIR_LISTING *JIX_DirOpen(const char *dir);
JIX_DIR_LISTING *JIX_DirOpenW(const char *dir);
JIX_DIR_LISTING *JIX_DirOpenDrives(int both_cases);
const char *JIX_DirRead(JIX_DIR_LISTING *listing);
int JIX_DirClose(JIX_DIR_LISTING *listing);

// One directory listing: the names in the order the file system gives
// them, "." and ".." included ("" or null: the working directory). The
// listing is closed when the object goes.
class DirListing {
 public:
  explicit DirListing(const char *dir);
  ~DirListing();
  DirListing(const DirListing &) = delete;
  DirListing &operator=(const DirListing &) = delete;
  // False when the directory could not be listed; error() then holds errno.
  bool ok() const { return listing_ != nullptr; }
  int error() const { return error_; }
  // The next name, or null at the end.
  const char *next();
  // Starts the listing again from its first name.
  void rewind();

 private:
  JIX_DIR_LISTING *listing_;
  int error_ = 0;
};

// dir joined to name with one separator between them.
std::string path_join(const std::string &dir, const std::string &name);

// True when the name is "." or "..".
inline bool is_dot_or_dotdot(const char *name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace jix
