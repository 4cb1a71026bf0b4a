// Whole files written beside the file they replace (see files/replace_file.hpp).
#include "files/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace jix {
namespace {

bool fits(const char *text) { return std::strlen(text) < kReplaceNameRoom; }

// Six characters for the new file's name, different for every call and
// process.
void suffix(char out[7]) {
  static std::atomic<uint64_t> counter{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t x = (static_cast<uint64_t>(ts.tv_nsec) << 20) ^ static_cast<uint64_t>(ts.tv_sec) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    out[i] = kDigits[x % 62];
  }
  out[6] = '\0';
}

}  // namespace

int replace_open(const char *path, bool inherit, ReplaceNames &names) {
  if (!fits(path)) return kReplaceInPlace;
  struct stat st {};
  bool exists = false;
  if (lstat(path, &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      // The link stays; the file it leads to is replaced.
      char real[PATH_MAX];
      if (!realpath(path, real) || !fits(real) || stat(real, &st) != 0) return kReplaceInPlace;
      std::strcpy(names.target, real);
    } else {
      std::strcpy(names.target, path);
    }
    // A special file is written where it is; a file the process may not
    // write is refused there as before, not replaced.
    if (!S_ISREG(st.st_mode) || access(names.target, W_OK) != 0) return kReplaceInPlace;
  } else if (errno == ENOENT) {
    std::strcpy(names.target, path);
  } else {
    return kReplaceInPlace;
  }
  const char *slash = std::strrchr(names.target, '/');
  const size_t dir_len = slash ? static_cast<size_t>(slash - names.target) + 1 : 0;
  const char *base = names.target + dir_len;
  // Folder, a dot, the name, a dot and six characters.
  if (dir_len + std::strlen(base) + 9 > kReplaceNameRoom) return kReplaceInPlace;
  int flags = O_RDWR | O_CREAT | O_EXCL | (inherit ? 0 : O_CLOEXEC);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[7];
    suffix(tail);
    std::snprintf(names.temp, kReplaceNameRoom, "%.*s.%s.%s", static_cast<int>(dir_len), names.target, base, tail);
    int fd = ::open(names.temp, flags, exists ? 0600 : 0666);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // A folder we may not write in: the file itself may still be writable.
      if (errno == EACCES || errno == EPERM || errno == EROFS) return kReplaceInPlace;
      return -1;
    }
    if (exists) {
      // The old file's owner where the process may give it (a change of
      // owner may clear set-id bits: the mode is set after it).
      if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(fd, st.st_uid, st.st_gid);
      if (fchmod(fd, st.st_mode & 07777) != 0) {
        int err = errno;
        ::close(fd);
        unlink(names.temp);
        errno = err;
        return -1;
      }
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool replace_commit(const char *temp, const char *target) {
  if (rename(temp, target) == 0) return true;
  int err = errno;
  unlink(temp);
  errno = err;
  return false;
}

void replace_abandon(const char *temp) {
  int err = errno;
  unlink(temp);
  errno = err;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (beside_) replace_abandon(names_.temp);
}

int ReplacingFile::open(const char *path) {
  fd_ = replace_open(path, false, names_);
  beside_ = fd_ >= 0;
  if (fd_ == kReplaceInPlace) {
    do fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd_ < 0 && errno == EINTR);
  }
  return fd_;
}

bool ReplacingFile::write(const void *data, size_t n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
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

bool ReplacingFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;  // the destructor removes the new file
  if (!beside_) return true;
  beside_ = false;
  return replace_commit(names_.temp, names_.target);
}

}  // namespace jix
