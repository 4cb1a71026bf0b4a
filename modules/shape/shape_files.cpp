// The file and error hooks the module gives shapelib: new files written
// beside their names and put in place together, write failures and the
// library's complaints about writes raised as the routine's error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <unistd.h>

#include "shape_module.hpp"

namespace jixshape {
namespace {

// A new file of a creation, written under its hidden name until CLOSE puts
// it in place.
struct NewFile {
  const void *owner;
  std::string name;    // as the library names it
  std::string target;  // the file it replaces (a symbolic link's final file)
  std::string temp;
  bool failed = false;
};
std::list<NewFile> g_new;

// Every file open through the hooks: its name and its new file, if any.
struct OpenFile {
  std::string name;
  NewFile *new_file = nullptr;
};
std::map<FILE *, OpenFile> g_open;

// While a routine writes: the owner of the files a creation makes, and the
// first failure seen.
int g_writing = 0;
const void *g_creator = nullptr;
std::string g_failure, g_reason;
bool g_failed = false;

NewFile *new_file_named(const char *name) {
  for (NewFile &f : g_new)
    if (f.name == name) return &f;
  return nullptr;
}

void note_failure(const OpenFile &f, int err) {
  if (f.new_file) f.new_file->failed = true;
  if (!g_failed) g_reason = f.name + ": " + std::strerror(err);
  g_failed = true;
}

void note_failure(FILE *fp, int err) {
  auto it = g_open.find(fp);
  note_failure(it != g_open.end() ? it->second : OpenFile{"a shapefile", nullptr}, err);
}

SAFile hook_open(const char *name, const char *access) {
  FILE *fp = nullptr;
  NewFile *made = new_file_named(name);
  if (made) {
    // The library reopens what it made: its new file.
    fp = std::fopen(made->temp.c_str(), access);
  } else if (g_creator && access[0] == 'w') {
    JIX_FILE_REPLACE_NAMES names;
    const char *temp = names.temp;
    const int fd = JIX_FileReplaceOpen(name, 0, &names);
    if (fd == -1) return nullptr;
    if (fd == JIX_FILE_REPLACE_IN_PLACE) {
      fp = std::fopen(name, access);
    } else if (!(fp = fdopen(fd, "w+b"))) {
      const int err = errno;
      close(fd);
      JIX_FileReplaceAbandon(temp);
      errno = err;
      return nullptr;
    } else {
      g_new.push_back({g_creator, name, names.target, temp});
      made = &g_new.back();
    }
  } else {
    fp = std::fopen(name, access);
  }
  if (fp) g_open[fp] = {name, made};
  return reinterpret_cast<SAFile>(fp);
}

SAOffset hook_write(void *p, SAOffset size, SAOffset n, SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  if (size == 0 || n == 0) return n;  // the library may pass no buffer for nothing to write
  const size_t done = std::fwrite(p, static_cast<size_t>(size), static_cast<size_t>(n), fp);
  if (done < static_cast<size_t>(n)) note_failure(fp, errno ? errno : EIO);
  return static_cast<SAOffset>(done);
}

int hook_flush(SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  const int r = std::fflush(fp);
  if (r != 0) note_failure(fp, errno);
  return r;
}

int hook_close(SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  auto it = g_open.find(fp);
  const OpenFile f = it != g_open.end() ? it->second : OpenFile{"a shapefile", nullptr};
  if (it != g_open.end()) g_open.erase(it);
  const int r = std::fclose(fp);
  if (r != 0) note_failure(f, errno);
  return r;
}

// The library's complaint: while a routine writes, its error (with the
// system's reason of a write that failed); otherwise on standard error, as
// the library's own hook writes it.
void hook_error(const char *message) {
  if (!g_writing) {
    std::fprintf(stderr, "%s\n", message);
    return;
  }
  if (g_failure.empty()) g_failure = message;
  g_failed = true;
}

}  // namespace

SAHooks *shape_hooks() {
  static SAHooks hooks = [] {
    SAHooks h{};
    SASetupDefaultHooks(&h);
    h.FOpen = hook_open;
    h.FWrite = hook_write;
    h.FFlush = hook_flush;
    h.FClose = hook_close;
    h.Error = hook_error;
    return h;
  }();
  return &hooks;
}

Writing::Writing(const void *creator) : creating_(creator != nullptr) {
  if (g_writing++ == 0) {
    g_failure.clear();
    g_reason.clear();
    g_failed = false;
  }
  if (creator) g_creator = creator;
}

Writing::~Writing() {
  if (--g_writing == 0) g_creator = nullptr;
}

bool Writing::failed() const { return g_failed; }

void Writing::finish() const {
  if (!g_failed) return;
  // A creation's files that could not be written are told as such (the
  // library would call them unreadable); otherwise the library's complaint,
  // with the file and the system's reason when it lacks them.
  std::string text;
  if (!g_reason.empty() && (creating_ || g_failure.empty())) {
    text = std::string(creating_ ? "Unable to create " : "Failure writing ") + g_reason;
  } else {
    text = g_failure;
    if (!g_reason.empty()) {
      const std::string file = g_reason.substr(0, g_reason.find(": "));
      const std::string why = g_reason.substr(file.size());
      text += " (" + (text.find(why.substr(2)) != std::string::npos ? file : g_reason) + ")";
    }
  }
  g_failed = false;
  g_failure.clear();
  g_reason.clear();
  g_block.fail(M_FATAL, text.c_str());
}

bool settle_new_files(const void *owner, bool keep) {
  bool whole = keep;
  for (const NewFile &f : g_new)
    if (f.owner == owner && f.failed) whole = false;
  for (const NewFile &f : g_new) {
    if (f.owner != owner) continue;
    if (whole && !JIX_FileReplaceCommit(f.temp.c_str(), f.target.c_str())) {
      if (!g_failed) g_reason = f.target + ": " + std::strerror(errno);
      g_failed = true;
      whole = false;
    } else if (!whole) {
      JIX_FileReplaceAbandon(f.temp.c_str());
    }
  }
  g_new.remove_if([&](const NewFile &f) { return f.owner == owner; });
  return whole;
}

}  // namespace jixshape
