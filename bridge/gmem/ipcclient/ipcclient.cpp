// The shared-memory client library (see jix_ipcclient.h).
#include "jix_ipcclient.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char kPrefix[] = "jixgmem.";
// Where the system keeps its shared-memory objects as files.
constexpr const char kObjectDir[] = "/dev/shm";

// Two FNV-1a sums of the name with different offsets and primes: 128 bits,
// written as 32 hexadecimal digits.
std::string hash_of(const std::string &name) {
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (unsigned char c : name) {
    a = (a ^ c) * 0x100000001b3ull;
    b = (b ^ c) * 0x00000100000001b3ull + 0x9e3779b97f4a7c15ull;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// The object's name: "/" and the prefix, then the segment name when the
// whole fits one file name, else the hash of the segment name.
std::string object_name(const std::string &name) {
  const size_t limit = NAME_MAX;
  std::string object = std::string("/") + kPrefix;
  if (sizeof kPrefix - 1 + name.size() <= limit) return object.append(name);
  return object.append("#").append(hash_of(name));
}

int fail(JIX_IPC_ERROR *error, int code, int sys_errno) {
  if (error) {
    error->code = code;
    error->kind = sys_errno ? JIX_IPC_KIND_SYSTEM : JIX_IPC_KIND_NONE;
    error->sys_errno = sys_errno;
  }
  if (sys_errno) errno = sys_errno;
  return 0;
}

// ---- The maker's mark --------------------------------------------------------
//
// Behind the bytes a new object is made for, its maker leaves a mark: who
// made it (process id and the process's start time, which together no
// other process has). A process that finds an object whose maker has ended
// without removing it (killed: no exit handler ran) removes it then.

constexpr char kMarkMagic[8] = {'J', 'I', 'X', 'G', 'M', 'E', 'M', '1'};

struct MakerMark {
  char magic[8];
  int64_t pid;
  uint64_t start_time;  // clock ticks since boot, as /proc gives it
  uint64_t size;        // the bytes made for the callers, before the mark
  char reserved[32];
};
static_assert(sizeof(MakerMark) == 64, "the maker's mark is 64 bytes");

// A process's start time, or 0 when it cannot be read; a process that has
// ended but is not yet reaped counts as ended.
uint64_t start_time_of(pid_t pid, bool *ended = nullptr) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (ended) *ended = close == std::string::npos;
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  const char state = line[close + 2];
  if (ended) *ended = state == 'Z' || state == 'X';
  // Fields after the name: state is field 3, the start time field 22.
  const char *p = line.c_str() + close + 2;
  for (int field = 3; field < 22 && *p; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return 0;
    ++p;
  }
  return std::strtoull(p, nullptr, 10);
}

bool maker_has_ended(const MakerMark &mark) {
  if (mark.pid <= 0 || mark.pid > INT32_MAX) return false;
  bool ended = false;
  const uint64_t start = start_time_of(static_cast<pid_t>(mark.pid), &ended);
  // Another process under the same id is not the maker.
  return ended || start != mark.start_time;
}

// The process id in a segment name the bridge makes (_GMEM$<pid>$<n>), for
// objects made before makers left their mark; 0 when the name has none.
pid_t pid_in_bridge_name(const std::string &segment) {
  constexpr char kBridge[] = "_GMEM$";
  if (segment.rfind(kBridge, 0) != 0) return 0;
  char *end = nullptr;
  const long pid = std::strtol(segment.c_str() + sizeof kBridge - 1, &end, 10);
  return pid > 0 && pid <= INT32_MAX && end && *end == '$' ? static_cast<pid_t>(pid) : 0;
}

// The mark at the end of an object of the given length; false when it
// carries none.
bool read_mark(int fd, int64_t length, MakerMark &mark) {
  if (length < static_cast<int64_t>(sizeof mark)) return false;
  const ssize_t got = pread(fd, &mark, sizeof mark, static_cast<off_t>(length - static_cast<int64_t>(sizeof mark)));
  return got == static_cast<ssize_t>(sizeof mark) && std::memcmp(mark.magic, kMarkMagic, sizeof kMarkMagic) == 0 &&
         mark.size == static_cast<uint64_t>(length) - sizeof mark;
}

// ---- The system's side, each step behind one small function --------------

int object_create(const std::string &os_name) { return shm_open(os_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600); }
int object_open(const std::string &os_name) { return shm_open(os_name.c_str(), O_RDWR, 0); }
// Sets the new object's length with its memory reserved: an object only
// given a length has no pages behind it, and the first write into a page
// the shared-memory file system cannot supply ends the writer with SIGBUS.
// 0, or the system's error number.
int object_reserve(int fd, uint64_t size) {
  int error;
  do {
    error = posix_fallocate(fd, 0, static_cast<off_t>(size));
  } while (error == EINTR);
  return error;
}
int64_t object_length(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
void *object_map(int fd, uint64_t size) {
  void *p = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}
int object_remove(const std::string &os_name) { return shm_unlink(os_name.c_str()); }
// Writes the maker's mark behind size bytes; 0, or the system's error number.
int object_mark(int fd, uint64_t size) {
  MakerMark mark{};
  std::memcpy(mark.magic, kMarkMagic, sizeof kMarkMagic);
  mark.pid = getpid();
  mark.start_time = start_time_of(getpid());
  mark.size = size;
  ssize_t put;
  do {
    put = pwrite(fd, &mark, sizeof mark, static_cast<off_t>(size));
  } while (put < 0 && errno == EINTR);
  if (put == static_cast<ssize_t>(sizeof mark)) return 0;
  return put < 0 ? errno : EIO;
}
// The bytes an existing object holds for its callers: its length before
// the maker's mark (its whole length when it has none), -1 on failure.
int64_t object_capacity(int fd) {
  const int64_t length = object_length(fd);
  MakerMark mark{};
  if (length > 0 && read_mark(fd, length, mark)) return static_cast<int64_t>(mark.size);
  return length;
}

// Removes the objects of this user's whose maker has ended: those with a
// mark whose process is gone (or is another process under the same id),
// and those without one whose bridge name carries the id of a process that
// is gone. The name is removed only while it still stands for the object
// looked at.
void remove_orphans() {
  DIR *d = opendir(kObjectDir);
  if (!d) return;
  const std::string prefix = kPrefix;
  std::vector<std::string> gone;
  while (const dirent *e = readdir(d)) {
    const std::string file = e->d_name;
    if (file.rfind(prefix, 0) != 0) continue;
    const std::string os_name = "/" + file;
    const int fd = shm_open(os_name.c_str(), O_RDONLY, 0);
    if (fd < 0) continue;
    struct stat st {};
    bool orphan = false;
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
      MakerMark mark{};
      if (read_mark(fd, static_cast<int64_t>(st.st_size), mark)) {
        orphan = maker_has_ended(mark);
      } else if (const pid_t pid = pid_in_bridge_name(file.substr(prefix.size()))) {
        bool ended = false;
        start_time_of(pid, &ended);
        orphan = ended;
      }
    }
    close(fd);
    if (!orphan) continue;
    // Still the same object under that name?
    const int again = shm_open(os_name.c_str(), O_RDONLY, 0);
    if (again < 0) continue;
    struct stat now {};
    const bool same = fstat(again, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
    close(again);
    if (same) gone.push_back(os_name);
  }
  closedir(d);
  for (const std::string &os_name : gone) object_remove(os_name);
}

std::once_flag g_orphans_looked_for;

// ---- The objects this process made ------------------------------------------
//
// A shared-memory object lives until its name is removed, whoever still maps
// it: the process that made an object removes it when it ends (or unloads
// this library), unless it destroyed it before. Processes that only opened
// an object leave it to its maker. A process forked from the maker that ends
// through exit() is not its maker and removes nothing.

struct MadeObject {
  std::string os_name;
  dev_t device;
  ino_t inode;
  pid_t maker;
};

class MadeObjects {
 public:
  ~MadeObjects() {
    RemoveAll();
    std::lock_guard<std::mutex> hold(mutex_);
    ended_ = true;
  }
  // Removes the names; the mappings stay.
  void RemoveAll() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const MadeObject &made : list_)
      if (made.maker == getpid() && still_names(made)) object_remove(made.os_name);
    list_.clear();
  }
  void Add(const std::string &os_name, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> hold(mutex_);
    if (ended_) return;
    forget(os_name);
    list_.push_back(MadeObject{os_name, st.st_dev, st.st_ino, getpid()});
  }
  void Forget(const std::string &os_name) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!ended_) forget(os_name);
  }

 private:
  void forget(const std::string &os_name) {
    std::erase_if(list_, [&](const MadeObject &made) { return made.os_name == os_name; });
  }
  // Whether the name still stands for the object made here (another
  // process may have destroyed it and made a new one under that name).
  static bool still_names(const MadeObject &made) {
    const int fd = shm_open(made.os_name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    struct stat st {};
    const bool same = fstat(fd, &st) == 0 && st.st_dev == made.device && st.st_ino == made.inode;
    close(fd);
    return same;
  }

  std::mutex mutex_;
  std::vector<MadeObject> list_;
  bool ended_ = false;
};

MadeObjects g_made;

}  // namespace

int JIX_IPCClientShmGetSegment(const char *name, uint64_t size, int attempt, JIX_IPC_DESCRIPTOR *descriptor,
                               JIX_IPC_ERROR *error) {
  if (error) *error = JIX_IPC_ERROR{};
  if (!name || !*name || !descriptor || size == 0) return fail(error, JIX_IPC_ERR_CREATE, EINVAL);
  if (std::strchr(name, '/')) return fail(error, JIX_IPC_ERR_CREATE, EINVAL);
  if (size > static_cast<uint64_t>(INT64_MAX)) return fail(error, JIX_IPC_ERR_LENGTH, EFBIG);
  // The first segment of a process looks for objects whose makers ended
  // without removing them.
  std::call_once(g_orphans_looked_for, remove_orphans);
  const std::string os_name = object_name(name);
  bool created = false;
  int fd = -1;
  if (attempt == 0) {
    fd = object_create(os_name);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) return fail(error, JIX_IPC_ERR_CREATE, errno);
  }
  if (fd < 0) fd = object_open(os_name);
  if (fd < 0) return fail(error, JIX_IPC_ERR_CREATE, errno);
  // Gives up the object: closed, and removed again when it was made here.
  auto abandon = [&](int code, int sys_errno) {
    close(fd);
    if (created) object_remove(os_name);
    return fail(error, code, sys_errno);
  };
  if (created) {
    // Memory that cannot be reserved is memory that cannot be mapped.
    if (size > static_cast<uint64_t>(INT64_MAX) - sizeof(MakerMark)) return abandon(JIX_IPC_ERR_LENGTH, EFBIG);
    if (const int error = object_reserve(fd, size + sizeof(MakerMark))) return abandon(JIX_IPC_ERR_MAP, error);
    if (const int error = object_mark(fd, size)) return abandon(JIX_IPC_ERR_MAP, error);
  } else {
    // Another process may have made the object an instant ago and still be
    // reserving its memory: its length stays 0 until that is done.
    int64_t length = object_capacity(fd);
    for (int wait = 0; length == 0 && wait < 2500; wait++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      length = object_capacity(fd);
    }
    if (length < 0) return abandon(JIX_IPC_ERR_MAP, errno);
    if (static_cast<uint64_t>(length) < size) return abandon(JIX_IPC_ERR_MAP, 0);
  }
  void *base = object_map(fd, size);
  if (!base) return abandon(JIX_IPC_ERR_MAP, errno);
  if (created) g_made.Add(os_name, fd);
  if (close(fd) != 0) {
    const int why = errno;
    munmap(base, static_cast<size_t>(size));
    if (created) {
      object_remove(os_name);
      g_made.Forget(os_name);
    }
    return fail(error, JIX_IPC_ERR_CLOSE, why);
  }
  std::memset(descriptor, 0, sizeof *descriptor);
  descriptor->base = base;
  descriptor->size = size;
  std::memcpy(descriptor->object_name, os_name.c_str(), os_name.size() + 1);
  return 1;
}

int JIX_IPCClientShmFreeSegment(JIX_IPC_DESCRIPTOR *descriptor, int destroy, JIX_IPC_ERROR *error) {
  if (error) *error = JIX_IPC_ERROR{};
  if (!descriptor || !descriptor->base) return fail(error, JIX_IPC_ERR_UNMAP, EINVAL);
  // The object goes first: when that fails the mapping is still whole.
  if (destroy) {
    if (object_remove(descriptor->object_name) != 0 && errno != ENOENT)
      return fail(error, JIX_IPC_ERR_DESTROY, errno);
    g_made.Forget(descriptor->object_name);
  }
  if (munmap(descriptor->base, static_cast<size_t>(descriptor->size)) != 0)
    return fail(error, JIX_IPC_ERR_UNMAP, errno);
  descriptor->base = nullptr;
  descriptor->size = 0;
  return 1;
}

void JIX_IPCClientRemoveMadeObjects(void) { g_made.RemoveAll(); }

void JIX_IPCClientRemoveOrphanedObjects(void) { remove_orphans(); }

const char *JIX_IPCClientGetErrorString(int code) {
  switch (code) {
    case JIX_IPC_ERR_UNMAP: return "munmap failed";
    case JIX_IPC_ERR_DESTROY: return "shm_unlink failed";
    case JIX_IPC_ERR_CREATE: return "shm_open failed";
    case JIX_IPC_ERR_MAP: return "mmap failed";
    case JIX_IPC_ERR_LENGTH: return "length too large";
    case JIX_IPC_ERR_CLOSE: return "close failed";
    default: return "";
  }
}

const char *JIX_IPCClientGetSyserrorString(int sys_errno) {
  thread_local char text[256];
  const char *s = strerror_r(sys_errno, text, sizeof text);
  return s ? s : "";
}
