// Whole files written beside the file they replace: the new file is made in
// the target's folder under a hidden name and renamed over the target only
// once it is complete, so that a write that fails (a full disk, a file-size
// limit, an error of the writer) leaves the old file as it was. The target
// is thereby replaced, not rewritten: a hard link to the old file keeps the
// old content. Every signal whose default action ends the process (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM and the others) removes the new
// files of the process before it ends it, unless the program handles the
// signal itself; and the first new file a process makes in a folder
// removes those in it that a writer left behind.
#pragma once

#include <cstddef>

#include "jix_export.h"

namespace jix {

// Room for each of the two names (a name that does not fit is written in
// place).
constexpr size_t kReplaceNameRoom = JIX_FILE_REPLACE_NAME_ROOM;

// The two names of a file being written beside its target (modules reach
// these functions through JIX_FileReplace*).
using ReplaceNames = JIX_FILE_REPLACE_NAMES;

// replace_open's answer when the file is to be written where it is: the name
// is a device, a FIFO or another special file, a file the process may not
// write, a link to no file, in a folder that may not be written in, or too
// long.
constexpr int kReplaceInPlace = JIX_FILE_REPLACE_IN_PLACE;

// Makes the new file for the file at path (read and write access,
// close-on-exec unless inherit), named ".NAME.jix-XXXXXX" beside it: with the target's permission bits (and its
// owner and group where the process may give them) when the target exists,
// else with those of any new file. Its descriptor, kReplaceInPlace, or -1
// with errno set.
int replace_open(const char *path, bool inherit, ReplaceNames &names);

// Puts the complete new file temp in the place of target. False with errno
// set (the new file is then removed).
bool replace_commit(const char *temp, const char *target);

// Removes the new file; the target is untouched.
void replace_abandon(const char *temp);

// A file written by descriptor and put in place by commit(); destroyed
// before commit() it is removed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;
  ~ReplacingFile();
  // -1 with errno on failure; a file to be written in place is opened so
  // (created or truncated).
  int open(const char *path);
  // Writes all n bytes; false with errno.
  bool write(const void *data, size_t n);
  // Closes the file and puts it in place; false with errno (nothing is
  // replaced then).
  bool commit();

 private:
  int fd_ = -1;
  bool beside_ = false;
  ReplaceNames names_{};
};

}  // namespace jix
