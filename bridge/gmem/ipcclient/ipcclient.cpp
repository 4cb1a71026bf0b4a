// The shared-memory client library (see jix_ipcclient.h).
#include "jix_ipcclient.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char kPrefix[] = "jixgmem.";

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
    if (const int error = object_reserve(fd, size)) return abandon(JIX_IPC_ERR_MAP, error);
  } else {
    // Another process may have made the object an instant ago and still be
    // reserving its memory: its length stays 0 until that is done.
    int64_t length = object_length(fd);
    for (int wait = 0; length == 0 && wait < 2500; wait++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      length = object_length(fd);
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
    if (object_remove(descriptor->object_name) != 0 && errno != ENOENT) return fail(error, JIX_IPC_ERR_DESTROY, errno);
    g_made.Forget(descriptor->object_name);
  }
  if (munmap(descriptor->base, static_cast<size_t>(descriptor->size)) != 0) return fail(error, JIX_IPC_ERR_UNMAP, errno);
  descriptor->base = nullptr;
  descriptor->size = 0;
  return 1;
}

void JIX_IPCClientRemoveMadeObjects(void) { g_made.RemoveAll(); }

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
