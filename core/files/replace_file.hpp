// Whole files written beside the file they replace: the new file is made in
// the target's folder under a hidden name and renamed over the target only
// once it is complete, so that a write that fails (a full disk, a file-size
// limit, an error of the writer) leaves the old file as it was. The target
// is thereby replaced, not rewritten: a hard link to the old file keeps the
// old content. Every signal whose default action ends the process (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM and the others) removes the new
// files of the process before it ends it, unless the program handles the
// signal itself; and the first new file a process makes in a folder
// removes those in it that a writer left behind. A large new file that
// replaces an existing one has a thread of its own while it is written
// (replace_progress).
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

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

// The new file temp holds written bytes now: when it is to replace an
// existing file, its pages written so far are started on their way to the
// disk by a thread of its own, so that the rename does not wait for that.
void replace_progress(const char *temp, off_t written);

// Removes every new file of the process that is not in place yet: what its
// writers left unfinished when the session ends (the exit handlers have
// put in place what was finished).
void replace_abandon_all();

// A whole file written beside the file it replaces, through its descriptor
// or a stdio stream, and put in place by commit(); given up (abandon(), or
// destroyed before commit()) it is removed and the old file stays as it was.
// A name that cannot be replaced so (see kReplaceInPlace) is written in
// place, created or truncated. Every writer of whole files in the core and
// in the modules goes through this one class (it needs only the exported
// JIX_FileReplace* functions).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;
  ~ReplacingFile() { abandon(); }

  // The new file's descriptor; -1 with errno on failure.
  int open(const char *path) {
    abandon();
    fd_ = JIX_FileReplaceOpen(path, 0, &names_);
    beside_ = fd_ >= 0;
    if (fd_ == JIX_FILE_REPLACE_IN_PLACE) {
      do fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      while (fd_ < 0 && errno == EINTR);
    }
    return fd_;
  }
  // The new file as a stdio stream, which this keeps; null with errno.
  std::FILE *open_stream(const char *path) {
    if (open(path) < 0) return nullptr;
    stream_ = fdopen(fd_, "wb");
    if (!stream_) {
      const int err = errno;
      abandon();
      errno = err;
    }
    return stream_;
  }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::FILE *stream() const { return stream_; }

  // Writes all n bytes (through the stream when there is one); false with
  // errno.
  bool write(const void *data, size_t n) {
    if (stream_) {
      errno = 0;
      if (std::fwrite(data, 1, n, stream_) == n) return true;
      if (errno == 0) errno = EIO;
      return false;
    }
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  // Closes the file and puts it in place; false with errno, and then
  // nothing is replaced (the new file is removed).
  bool commit() {
    if (fd_ < 0) {
      errno = EBADF;
      return false;
    }
    const bool closed = stream_ ? std::fclose(stream_) == 0 : ::close(fd_) == 0;
    stream_ = nullptr;
    fd_ = -1;
    const bool beside = beside_;
    beside_ = false;
    if (!closed) {
      const int err = errno;
      if (beside) JIX_FileReplaceAbandon(names_.temp);
      errno = err;
      return false;
    }
    return !beside || JIX_FileReplaceCommit(names_.temp, names_.target) != 0;
  }
  // Gives the new file up: the old one stays as it was.
  void abandon() {
    const int err = errno;
    if (stream_)
      std::fclose(stream_);
    else if (fd_ >= 0)
      ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (beside_) JIX_FileReplaceAbandon(names_.temp);
    beside_ = false;
    errno = err;
  }

 private:
  int fd_ = -1;
  std::FILE *stream_ = nullptr;
  bool beside_ = false;
  ReplaceNames names_{};
};

}  // namespace jix
