// Whole files written beside the file they replace (see files/replace_file.hpp).
#include "files/replace_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/signal_slots.hpp"

namespace jix {
namespace {

bool fits(const char *text) { return std::strlen(text) < kReplaceNameRoom; }

// The mark of a new file's name: the folder, a dot, the target's name, then
// kTag and six characters.
constexpr char kTag[] = ".jix-";
constexpr size_t kTagLength = sizeof kTag - 1, kSuffixLength = 6;

// ---- The files being written -------------------------------------------
//
// Each new file is locked (flock) while its writer lives, through a
// descriptor of its own that the table below keeps, so that a later writer
// in the folder tells a file being written from one whose writer is gone.
// Every signal whose default action ends the process, when nothing else
// handles it, first removes the files of the table, then ends the process
// as it would have. (The interpreter takes SIGINT as its interrupt only when
// it reads a terminal: otherwise Ctrl+C ends a program's run.)

struct NewFile {
  int lock_fd = -1;
  int old_fd = -1;        // a large file to be replaced, held (see let_go)
  bool replaces = false;  // a file of the name exists (the rename will be over it)
  char path[kReplaceNameRoom] = {};
};
SignalSlots<NewFile> g_new_files;

// The signals whose default action ends the process (SIGKILL cannot be
// handled), the real-time ones beside them.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

extern "C" void remove_new_files_and_end(int number) {
  g_new_files.visit_live([](NewFile &f) {
    unlink(f.path);
    return false;
  });
  // The default action ends the process once the handler returns (the
  // signal is blocked until then).
  struct sigaction act {};
  act.sa_handler = SIG_DFL;
  sigemptyset(&act.sa_mask);
  sigaction(number, &act, nullptr);
  raise(number);
}

// Takes over the signals whose action is still the default one.
void watch_ending_signals() {
  const auto watch = [](int number) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction act {};
    act.sa_handler = remove_new_files_and_end;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(number, &act, nullptr);
  };
  for (int number : kEndingSignals) watch(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) watch(number);
}

// ---- A large file replaced ---------------------------------------------
//
// The pages of the file a new one replaces go back to the system when its
// last reference goes: for a file of many pages that takes a while, which
// the rename would spend. A large old file is held by a descriptor of its
// own from the start of the write, and let go by a thread of its own once
// the new file is in its place. And when none of its cached pages waits to
// be written, they are dropped as the new file is begun (the file stays
// whole on the disk): the new file's pages then take their place, as they
// would after a truncation, instead of pages the system must find.

constexpr off_t kLargeOldFile = off_t{64} << 20;

// The counts of a file's pages in the page cache (cachestat, Linux 6.5 on).
struct CacheStat {
  uint64_t cached, dirty, writeback, evicted, recently_evicted;
};
bool cache_stat(int fd, CacheStat &out) {
#ifndef SYS_cachestat
  constexpr long SYS_cachestat = 451;
#endif
  const uint64_t range[2] = {0, 0};  // the whole file
  return syscall(SYS_cachestat, fd, range, &out, 0) == 0;
}

// Drops the cached pages of the old file when none waits to be written.
void drop_clean_pages(int fd) {
  CacheStat st{};
  if (cache_stat(fd, st) && st.cached > 0 && st.dirty == 0 && st.writeback == 0)
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// A descriptor of the old file at path; -1 for a small file or one the
// process may not read.
int hold_old_file(const char *path, off_t size) {
  if (size < kLargeOldFile) return -1;
  return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Closes the old file's descriptor off the writer's path.
void let_go(int fd) {
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error &) {
    ::close(fd);
  }
}

// ---- A large new file's helper -----------------------------------------
//
// Renaming a new file over an existing one makes the file system find the
// blocks of every page of the new file that still waits for them and start
// writing those pages, inside the rename, so that the new data reaches the
// disk before the rename does. For a file of hundreds of megabytes that is
// a good part of the whole write. A thread of the new file's own starts the
// pages written so far on their way while the writer goes on (blocks found
// before the rename, as the rename would find them), so that the rename
// finds little left to do; it also drops the old file's clean pages (see
// above) off the writer's path.

class Helper {
 public:
  Helper(int new_fd, int old_fd) : new_fd_(new_fd), old_fd_(old_fd) {}
  ~Helper() { stop(); }
  Helper(const Helper &) = delete;
  Helper &operator=(const Helper &) = delete;
  // False when no thread could be had.
  bool start() {
    try {
      thread_ = std::thread([this] { run(); });
      return true;
    } catch (const std::system_error &) {
      return false;
    }
  }
  // The new file holds written bytes.
  void written(off_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (bytes <= asked_) return;
    asked_ = bytes;
    wake_.notify_one();
  }
  // Ends the thread once what it does now is done.
  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    if (old_fd_ >= 0) drop_clean_pages(old_fd_);
    off_t started = 0;
    for (;;) {
      off_t to;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return stopping_ || asked_ > started; });
        if (stopping_) return;
        to = asked_;
      }
      if (new_fd_ >= 0) (void)sync_file_range(new_fd_, started, to - started, SYNC_FILE_RANGE_WRITE);
      started = to;
    }
  }

  int new_fd_, old_fd_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  off_t asked_ = 0;
  bool stopping_ = false;
};

// The helpers of the new files, by name (the writers' threads only: the
// signal handlers never look at them).
std::mutex g_helpers_lock;
std::map<std::string, std::unique_ptr<Helper>> g_helpers;

// Starts the helper of the new file at path (its descriptor fd, the held
// old file old_fd); false when no thread could be had.
bool start_helper(const char *path, int fd, int old_fd) {
  auto helper = std::make_unique<Helper>(fd, old_fd);
  if (!helper->start()) return false;
  std::lock_guard<std::mutex> hold(g_helpers_lock);
  g_helpers[path] = std::move(helper);
  return true;
}

// Ends the helper of the new file at path, if it has one: before the file
// is put in its place or given up.
void end_helper(const char *path) {
  std::unique_ptr<Helper> helper;
  {
    std::lock_guard<std::mutex> hold(g_helpers_lock);
    auto it = g_helpers.find(path);
    if (it == g_helpers.end()) return;
    helper = std::move(it->second);
    g_helpers.erase(it);
  }
  helper->stop();
}

// Locks the new file (where the file system can) and notes it, with the
// held old file (whose clean pages are dropped). In a full table the file
// is locked while fd is open, and not removed by the signals.
void note_new_file(int fd, const char *path, int old_fd, bool replaces) {
  (void)flock(fd, LOCK_EX | LOCK_NB);
  watch_ending_signals();
  int lock_fd = -1;
  const int slot = g_new_files.add([&](NewFile &f) {
    f.lock_fd = lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    f.old_fd = old_fd;
    f.replaces = replaces;
    std::strcpy(f.path, path);
  });
  if (slot < 0) {
    if (old_fd >= 0) ::close(old_fd);
    return;
  }
  if (old_fd >= 0 && !start_helper(path, lock_fd, old_fd)) drop_clean_pages(old_fd);
}

// The new file's end: put in place (the old file let go) or given up.
void forget_new_file(const char *path, bool replaced = false) {
  g_new_files.remove_first([&](const NewFile &f) { return std::strcmp(f.path, path) == 0; },
                           [&](NewFile &f) {
                             if (f.lock_fd >= 0) ::close(f.lock_fd);
                             f.lock_fd = -1;
                             if (f.old_fd >= 0) {
                               if (replaced)
                                 let_go(f.old_fd);
                               else
                                 ::close(f.old_fd);
                             }
                             f.old_fd = -1;
                           });
}

bool is_new_file_name(const char *name) {
  const size_t n = std::strlen(name);
  if (name[0] != '.' || n < 2 + kTagLength + kSuffixLength) return false;
  const char *tail = name + n - kSuffixLength;
  if (std::memcmp(tail - kTagLength, kTag, kTagLength) != 0) return false;
  for (size_t i = 0; i < kSuffixLength; ++i)
    if (!((tail[i] >= 'a' && tail[i] <= 'z') || (tail[i] >= 'A' && tail[i] <= 'Z') ||
          (tail[i] >= '0' && tail[i] <= '9')))
      return false;
  return true;
}

// A new file untouched for this long and unlocked has lost its writer (the
// time covers a writer between making its file and locking it).
constexpr time_t kLeftAfterSeconds = 60;

// Removes the new files in the folder that their writers left: the user's
// own, unlocked, and not written to for a while. A folder is read once in a
// process, at its first new file: reading a folder of many files costs far
// more than writing one (files a writer leaves are rare, and another
// process, or the next run, removes those left later).
void remove_left_files(const char *folder) {
  struct stat where {};
  if (stat(folder, &where) != 0) return;
  {
    static std::mutex lock;
    static std::set<std::pair<dev_t, ino_t>> swept;
    std::lock_guard<std::mutex> hold(lock);
    if (!swept.insert({where.st_dev, where.st_ino}).second) return;
  }
  DIR *dir = opendir(folder);
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  const time_t now = time(nullptr);
  while (dirent *e = readdir(dir)) {
    if (!is_new_file_name(e->d_name)) continue;
    struct stat st {};
    if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || now - st.st_mtime < kLeftAfterSeconds)
      continue;
    const int fd = openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
        held.st_dev == st.st_dev)
      unlinkat(dir_fd, e->d_name, 0);
    ::close(fd);
  }
  closedir(dir);
}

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
  // Folder, a dot, the name, the tag and six characters.
  if (dir_len + 1 + std::strlen(base) + kTagLength + kSuffixLength + 1 > kReplaceNameRoom) return kReplaceInPlace;
  {
    char folder[kReplaceNameRoom];
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(dir_len), names.target);
    remove_left_files(dir_len ? folder : ".");
  }
  int flags = O_RDWR | O_CREAT | O_EXCL | (inherit ? 0 : O_CLOEXEC);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[7];
    suffix(tail);
    std::snprintf(names.temp, kReplaceNameRoom, "%.*s.%s%s%s", static_cast<int>(dir_len), names.target, base, kTag,
                  tail);
    int fd = ::open(names.temp, flags, exists ? 0600 : 0666);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // A folder we may not write in: the file itself may still be writable.
      if (errno == EACCES || errno == EPERM || errno == EROFS) return kReplaceInPlace;
      return -1;
    }
    note_new_file(fd, names.temp, exists ? hold_old_file(names.target, st.st_size) : -1, exists);
    if (exists) {
      // The old file's owner where the process may give it (a change of
      // owner may clear set-id bits: the mode is set after it).
      if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(fd, st.st_uid, st.st_gid);
      if (fchmod(fd, st.st_mode & 07777) != 0) {
        int err = errno;
        ::close(fd);
        end_helper(names.temp);
        unlink(names.temp);
        forget_new_file(names.temp);
        errno = err;
        return -1;
      }
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void replace_progress(const char *temp, off_t written) {
  // Only a rename over an existing file starts the new file's pages on
  // their way; a helper made here has no old file to drop.
  {
    std::lock_guard<std::mutex> hold(g_helpers_lock);
    if (auto it = g_helpers.find(temp); it != g_helpers.end()) {
      it->second->written(written);
      return;
    }
  }
  int fd = -1;
  g_new_files.visit_live([&](NewFile &f) {
    if (std::strcmp(f.path, temp) != 0) return false;
    if (f.replaces) fd = f.lock_fd;
    return true;
  });
  if (fd >= 0 && start_helper(temp, fd, -1)) replace_progress(temp, written);
}

bool replace_commit(const char *temp, const char *target) {
  end_helper(temp);
  const bool done = rename(temp, target) == 0;
  int err = errno;
  if (!done) unlink(temp);
  forget_new_file(temp, done);
  errno = err;
  return done;
}

void replace_abandon(const char *temp) {
  int err = errno;
  end_helper(temp);
  unlink(temp);
  forget_new_file(temp);
  errno = err;
}

void replace_abandon_all() {
  const int err = errno;
  {
    std::map<std::string, std::unique_ptr<Helper>> helpers;
    {
      std::lock_guard<std::mutex> hold(g_helpers_lock);
      helpers.swap(g_helpers);
    }
    for (auto &entry : helpers) entry.second->stop();
  }
  while (g_new_files.remove_first([](const NewFile &) { return true; },
                                  [](NewFile &f) {
                                    unlink(f.path);
                                    if (f.lock_fd >= 0) ::close(f.lock_fd);
                                    if (f.old_fd >= 0) ::close(f.old_fd);
                                    f.lock_fd = f.old_fd = -1;
                                  })) {
  }
  errno = err;
}

}  // namespace jix

extern "C" {

JIX_EXPORT int JIX_FileReplaceOpen(const char *path, int inherit, JIX_FILE_REPLACE_NAMES *names) {
  return jix::replace_open(path, inherit != 0, *names);
}

JIX_EXPORT int JIX_FileReplaceCommit(const char *temp, const char *target) {
  return jix::replace_commit(temp, target) ? 1 : 0;
}

JIX_EXPORT void JIX_FileReplaceAbandon(const char *temp) { jix::replace_abandon(temp); }

}  // extern "C"
