// HDF-EOS files opened for update. The library writes an updated file in
// place, through buffers whose failed writes it does not always report: on
// a full disk a grid added to a file was lost with the file's own fields,
// while detach and close said nothing. An existing file opened with RDWR is
// therefore updated in a copy beside it (the core's replacement of whole
// files: a hidden name in its folder), made at the open; the last close
// puts the copy in the file's place once every write into it has gone
// through, and otherwise removes it, leaving the file as it was. The writes
// are watched by the error they leave: a write that fails sets errno to
// one of a few codes that nothing else sets.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

// clang-format off
#include "hdf_common.hpp"  // HDF4's types, which the HDF-EOS2 header needs first
#include "HdfEosDef.h"
// clang-format on
#include "hdf_eos.hpp"

namespace jix_hdf {

namespace {

struct Update {
  std::string target;  // the file updated
  std::string copy;    // the copy the library has open
  int opens = 0;       // the library's opens of the copy
  int error = 0;       // errno of the first write that failed; 0 while none has
};

// The updates by the target's full name, and the file ids of their copies.
// Never destroyed: the module's unloading closes what is left open, as the
// process ends, after the statics made later are gone.
std::map<std::string, Update> &updates() {
  static auto &u = *std::make_unique<std::map<std::string, Update>>().release();
  return u;
}
std::map<int32, std::string> &update_of_file() {
  static auto &f = *std::make_unique<std::map<int32, std::string>>().release();
  return f;
}

std::string key_of(const std::string &name) {
  char full[PATH_MAX];
  return realpath(name.c_str(), full) ? std::string(full) : name;
}

bool write_error(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO; }

// The error of a failed update in words: the system's, or the library's
// failure to write the file out (error -1).
std::string failure(const std::string &target, int error) {
  return target + ": " + (error > 0 ? std::strerror(error) : "the library did not write it whole");
}

// Copies the whole file from into to; false with errno.
bool copy_whole(int from, int to) {
  struct stat st {};
  if (fstat(from, &st) != 0) return false;
  for (off_t left = st.st_size; left > 0;) {
    ssize_t n = sendfile(to, from, nullptr, static_cast<size_t>(std::min<off_t>(left, off_t{1} << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the file grew shorter meanwhile
      return false;
    }
    left -= n;
  }
  return true;
}

// The copy of a file about to be opened for update, made and entered; null
// with errno when it cannot be made, and the file itself (no entry) where
// it is to be updated in place (a special file, a folder the process may
// not write in).
Update *make_update(const std::string &name, const std::string &key, bool &in_place) {
  in_place = false;
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    in_place = true;  // the library reports what it cannot open
    return nullptr;
  }
  JIX_FILE_REPLACE_NAMES names{};
  const int to = JIX_FileReplaceOpen(name.c_str(), 0, &names);
  if (to == JIX_FILE_REPLACE_IN_PLACE) {
    in_place = true;
    return nullptr;
  }
  if (to < 0) return nullptr;
  const int from = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  bool done = from >= 0 && copy_whole(from, to);
  const int err = errno;
  if (from >= 0) close(from);
  if (close(to) != 0 && done) done = false;
  if (!done) {
    JIX_FileReplaceAbandon(names.temp);
    errno = err;
    return nullptr;
  }
  Update &u = updates()[key];
  u = Update{names.target, names.temp, 0, 0};
  return &u;
}

void drop_update(const std::string &key) { updates().erase(key); }

}  // namespace

int32 eos_open_file(const std::string &name, intn access, int32 (*open_file)(char *, intn)) {
  const std::string key = key_of(name);
  auto it = updates().find(key);
  Update *u = it != updates().end() ? &it->second : nullptr;
  // A file whose update is open is opened again in its copy, whatever the access.
  if (!u && access == DFACC_RDWR) {
    bool in_place = false;
    u = make_update(name, key, in_place);
    if (!u && !in_place) {
      const std::string why = name + ": " + std::strerror(errno);
      hdf_report(JIX_M_HDF_ACCESS, MSG_RET, ("RDWR (" + why + ")").c_str());
      return FAIL;
    }
  }
  std::string path = u ? u->copy : name;
  const int32 fid = open_file(path.data(), access);
  if (!u) return fid;
  if (fid == FAIL) {
    if (u->opens == 0) {
      JIX_FileReplaceAbandon(u->copy.c_str());
      drop_update(key);
    }
    return fid;
  }
  u->opens++;
  update_of_file()[fid] = key;
  return fid;
}

int32 eos_file_of(int32 id) {
  for (int kind : {kOpenSwath, kOpenGrid, kOpenPoint}) {
    const int32 file = hdf_open_file_of(id, kind);
    if (file != FAIL) return file;
  }
  return id;
}

EosWriteWatch::EosWriteWatch(int32 id) : file_(eos_file_of(id)) { errno = 0; }

EosWriteWatch::~EosWriteWatch() {
  const int e = errno;
  if (!write_error(e)) return;
  auto f = update_of_file().find(file_);
  if (f == update_of_file().end()) return;
  Update &u = updates()[f->second];
  if (!u.error) u.error = e;
}

bool eos_update_sound(int32 file, const std::string &what) {
  auto f = update_of_file().find(file);
  if (f == update_of_file().end()) return true;
  const Update &u = updates()[f->second];
  if (!u.error) return true;
  hdf_report(JIX_M_HDF_CLOSE_DEFAULT, MSG_RET, (what + failure(u.target, u.error)).c_str());
  return false;
}

intn eos_close_file(int32 fid, intn (*close_file)(int32)) {
  auto f = update_of_file().find(fid);
  if (f == update_of_file().end()) return close_file(fid);
  const std::string key = f->second;
  Update &u = updates()[key];
  intn status;
  {
    EosWriteWatch watch(fid);
    status = close_file(fid);
  }
  update_of_file().erase(f);
  if (status == FAIL && !u.error) u.error = -1;
  if (--u.opens > 0) return u.error ? FAIL : status;
  const std::string target = u.target;
  if (u.error) {
    const int e = u.error;
    JIX_FileReplaceAbandon(u.copy.c_str());
    drop_update(key);
    hdf_report(JIX_M_HDF_CLOSE_DEFAULT, MSG_RET, failure(target, e).c_str());
    return FAIL;
  }
  const bool put = JIX_FileReplaceCommit(u.copy.c_str(), target.c_str()) != 0;
  const int e = errno;
  drop_update(key);
  if (!put) {
    hdf_report(JIX_M_HDF_CLOSE_DEFAULT, MSG_RET, failure(target, e).c_str());
    return FAIL;
  }
  return status;
}

}  // namespace jix_hdf
