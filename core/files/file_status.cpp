// File status and tests, directory listings, and the working, home and
// program directories of the process: the bottom of the file-operation
// layer. Names go to the system as given (this platform's names are bytes).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "files/fileop.hpp"
#include "files/paths/path.hpp"
#include "host/os.hpp"

namespace jix {
namespace {

constexpr JIX_LONG64 kBlockSize = 4096;

// Whether a file can be made in the directory: a trial file is created and
// removed at once, so the answer reflects the real rights of the process.
bool dir_is_writable(const char *dir) {
  std::string trial = path_join(dir, "JIXXXXXXX");
  int fd = mkstemp(trial.data());
  if (fd < 0) return false;
  close(fd);
  unlink(trial.c_str());
  return true;
}

bool stat_name(const char *name, struct stat &sb) {
  if (stat(name, &sb) == 0) return true;
  // Once more without a trailing separator.
  size_t n = std::strlen(name);
  if (n > 1 && is_path_sep(name[n - 1])) {
    std::string shorter(name, n - 1);
    return stat(shorter.c_str(), &sb) == 0;
  }
  return false;
}

void report_status(const char *name, int err, int action, JIX_ERRSTATE *es) {
  char part[JIX_MSG_FILENAME_LEN];
  JIX_MessageFileName(JIX_M_FILE_CNTGETSTAT, JIX_MSG_FILE_NOUNIT, name, part);
  JIX_MessageSyscode2(JIX_M_FILE_CNTGETSTAT, err ? JIX_MSG_SYSCODE_ERRNO : JIX_MSG_SYSCODE_NONE, err, action, es,
                      part);
}

struct HomeDir {
  bool found = false;
  char text[kPathMax + 1] = {};
};
HomeDir &kept_home() {
  static HomeDir home;
  return home;
}

}  // namespace

struct JIX_DIR_LISTING {
  int kind = 0;  // 0 a directory, 1 the drives (none here)
  DIR *dir = nullptr;
  bool has_next = false;
  int end_errno = ENOENT;     // errno of the read that found no next name
  std::string next, current;  // the name read ahead, the name handed out
  // Reads the name that the next JIX_DirRead hands out.
  void read_ahead() {
    errno = 0;
    dirent *e = readdir(dir);
    has_next = e != nullptr;
    if (e)
      next = e->d_name;
    else
      end_errno = errno ? errno : ENOENT;
  }
};

namespace {

// The path without its trailing separators (a path of separators alone is
// the root), or nothing when it is empty or longer than limit characters.
bool listing_path(const char *dir, size_t limit, std::string &path) {
  if (!dir || !*dir) return false;
  path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.size() <= limit;
}

JIX_DIR_LISTING *open_listing(const std::string &path) {
  DIR *d = opendir(path.c_str());
  if (!d) return nullptr;
  auto listing = std::make_unique<JIX_DIR_LISTING>();
  listing->dir = d;
  listing->read_ahead();
  return listing.release();
}

}  // namespace

JIX_DIR_LISTING *JIX_DirOpen(const char *dir) {
  std::string path;
  return listing_path(dir, 1022, path) ? open_listing(path) : nullptr;
}

JIX_DIR_LISTING *JIX_DirOpenW(const char *dir) {
  std::string path;
  return listing_path(dir, 2047, path) ? open_listing(path) : nullptr;
}

JIX_DIR_LISTING *JIX_DirOpenDrives(int) {
  auto listing = std::make_unique<JIX_DIR_LISTING>();
  listing->kind = 1;
  return listing.release();
}

const char *JIX_DirRead(JIX_DIR_LISTING *listing) {
  if (!listing->has_next) {
    // The drive listing has no drives; a directory's end is ENOENT.
    errno = listing->kind ? ENOENT : listing->end_errno;
    return nullptr;
  }
  listing->current.swap(listing->next);
  listing->read_ahead();
  return listing->current.c_str();
}

int JIX_DirClose(JIX_DIR_LISTING *listing) {
  std::unique_ptr<JIX_DIR_LISTING> owned(listing);
  if (owned->dir) closedir(owned->dir);
  return 0;
}

DirListing::DirListing(const char *dir) : listing_(JIX_DirOpen(dir && *dir ? dir : ".")) {
  if (!listing_) error_ = errno;
}
DirListing::~DirListing() {
  if (listing_) JIX_DirClose(listing_);
}
const char *DirListing::next() { return listing_ ? JIX_DirRead(listing_) : nullptr; }
void DirListing::rewind() {
  if (!listing_) return;
  rewinddir(listing_->dir);
  listing_->read_ahead();
}

std::string path_join(const std::string &dir, const std::string &name) {
  if (dir.empty()) return name;
  std::string p = dir;
  if (!path_ends_in_sep(p)) p += kPathSep;
  return p + name;
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_FileOpStat(const char *name, JIX_FILEOP_STAT *st, int, int, int action, JIX_ERRSTATE *es) {
  *st = JIX_FILEOP_STAT{};
  struct stat sb {};
  if (!name || !stat_name(name, sb)) {
    report_status(name ? name : "", errno, action, es);
    return 0;
  }
  if (S_ISREG(sb.st_mode)) st->kind = JIX_FILEOP_KIND_REGULAR;
  if (S_ISDIR(sb.st_mode)) st->kind = JIX_FILEOP_KIND_DIR;
  st->mode = static_cast<uint32_t>(sb.st_mode & 0777);
  // Access is what this process may do, as the system decides it.
  if (access(name, R_OK) == 0) st->access |= JIX_FILEOP_ACCESS_READ;
  if (access(name, X_OK) == 0) st->access |= JIX_FILEOP_ACCESS_EXECUTE;
  if (st->kind == JIX_FILEOP_KIND_DIR) {
    if (dir_is_writable(name)) st->access |= JIX_FILEOP_ACCESS_WRITE;
  } else if (access(name, W_OK) == 0) {
    st->access |= JIX_FILEOP_ACCESS_WRITE;
  }
  st->size = static_cast<JIX_LONG64>(sb.st_size);
  st->blksize = kBlockSize;
  st->atime = static_cast<JIX_LONG64>(sb.st_atime);
  st->ctime = static_cast<JIX_LONG64>(sb.st_ctime);
  st->mtime = static_cast<JIX_LONG64>(sb.st_mtime);
  return 1;
}

int JIX_FileOpTest(const char *name, int kind, int perm, int want_access, int zero_length, int, int share_root,
                   int *perm_out, int action) {
  JIX_FILEOP_STAT st{};
  JIX_ERRSTATE es{};
  bool ok = JIX_FileOpStat(name, &st, 0, 0, action, (action & MSG_ACTION_MASK) == MSG_SUPPRESS ? &es : nullptr);
  if (!ok) {
    // A bare network share counts as a directory (none exist on this platform
    // unless they can be listed).
    if (zero_length || !share_root || !JIX_FilePathIsUNCShareRoot(name)) return 0;
    st.kind = JIX_FILEOP_KIND_DIR;
    st.access = 7;
    st.mode = 0;
    if (perm_out) *perm_out = 0777;
  } else if (perm_out) {
    *perm_out = static_cast<int>(st.mode);
  }
  if (kind && (static_cast<int>(st.kind) & kind) != kind) return 0;
  if (perm && (static_cast<int>(st.mode) & perm) != perm) return 0;
  if (want_access && (static_cast<int>(st.access) & want_access) != want_access) return 0;
  if (zero_length && st.size != 0) return 0;
  return 1;
}

int JIX_FileOpExists(const char *name) { return name && access(name, F_OK) == 0 ? 1 : 0; }

int JIX_FileOpIsDir(const char *name, int) {
  struct stat sb {};
  return name && stat_name(name, sb) && S_ISDIR(sb.st_mode) ? 1 : 0;
}

int JIX_FileOpIsWritableDir(const char *name) {
  return JIX_FileOpIsDir(name, 0) && access(name, R_OK | W_OK) == 0 ? 1 : 0;
}

int JIX_FileOpGetWorkingDir(char *buffer, int action) {
  if (getcwd(buffer, kPathMax + 1)) return 1;
  int err = errno;
  std::strcpy(buffer, "<Unknown>");
  JIX_MessageSyscode2(JIX_M_CNTGETWD, JIX_MSG_SYSCODE_ERRNO, err, action, nullptr);
  return 0;
}

int JIX_FileOpFindHomeDir(void *, int lookup, char *buffer, int) {
  if (!lookup) return 0;
  std::string home;
  for (const char *var : {"HOME", "USERPROFILE"})
    if (const char *v = std::getenv(var); v && *v) {
      home = v;
      break;
    }
  if (home.empty()) {
    char tmp[kPathMax + 1];
    home = JIX_FilePathGetTmpDir(tmp);
  }
  path_copy(buffer, home);
  return 1;
}

const char *JIX_FileOpGetHomeDir(void *, int) {
  HomeDir &h = kept_home();
  if (!h.found) h.found = JIX_FileOpFindHomeDir(nullptr, 1, h.text, 0) != 0;
  return h.text;
}

char *JIX_FileOpExeDir(char *buffer) {
  char exe[JIX_OS_EXE_PATH_LEN];
  JIX_OSExePath(exe);
  const char *slash = std::strrchr(exe, kPathSep);
  if (!slash) {
    JIX_FileOpGetWorkingDir(buffer, MSG_RET);
    return buffer;
  }
  path_copy(buffer, std::string(exe, static_cast<size_t>(slash + 1 - exe)));
  return buffer;
}

int JIX_FilePathIsUNCShareRoot(const char *path) {
  const char *end = JIX_FilePathUNCEnd(path);
  if (end == path || *end) return 0;
  DirListing listing(path);
  return listing.ok() ? 1 : 0;
}

}  // extern "C"
