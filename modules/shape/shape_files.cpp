// The file and error hooks the module gives shapelib: new files written
// beside their names and put in place together, write failures and the
// library's complaints about writes raised as the routine's error, in the
// module's words with the file and the system's reason (the library's own
// texts name its internals).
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

// While a routine writes: the owner of the files a creation makes, the
// first failure seen (its file and reason), and the file the library last
// worked on with the system's error at its complaint.
int g_writing = 0;
const void *g_creator = nullptr;
std::string g_reason, g_last_file;
int g_complaint_errno = 0;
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

const OpenFile &open_file(FILE *fp) {
  static const OpenFile unknown{"a shapefile", nullptr};
  auto it = g_open.find(fp);
  return it != g_open.end() ? it->second : unknown;
}

void note_failure(FILE *fp, int err) { note_failure(open_file(fp), err); }

// The file the library works on, for a complaint that comes without a
// failure of the hooks.
void note_file(const std::string &name) {
  if (g_writing) g_last_file = name;
}
void note_file(FILE *fp) { note_file(open_file(fp).name); }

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
  note_file(name);
  if (fp) g_open[fp] = {name, made};
  return reinterpret_cast<SAFile>(fp);
}

SAOffset hook_write(void *p, SAOffset size, SAOffset n, SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  if (size == 0 || n == 0) return n;  // the library may pass no buffer for nothing to write
  note_file(fp);
  const size_t done = std::fwrite(p, static_cast<size_t>(size), static_cast<size_t>(n), fp);
  if (done < static_cast<size_t>(n)) note_failure(fp, errno ? errno : EIO);
  return static_cast<SAOffset>(done);
}

// A seek writes out what the stream holds: it fails as a write does.
SAOffset hook_seek(SAFile file, SAOffset offset, int whence) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  note_file(fp);
  const int r = std::fseek(fp, static_cast<long>(offset), whence);
  if (r != 0) note_failure(fp, errno);
  return r;
}

int hook_flush(SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  note_file(fp);
  const int r = std::fflush(fp);
  if (r != 0) note_failure(fp, errno);
  return r;
}

int hook_close(SAFile file) {
  FILE *fp = reinterpret_cast<FILE *>(file);
  const OpenFile f = open_file(fp);
  note_file(f.name);
  g_open.erase(fp);
  const int r = std::fclose(fp);
  if (r != 0) note_failure(f, errno);
  return r;
}

// The library's complaint: while a routine writes, its error (told by
// finish); otherwise on standard error, as the library's own hook writes
// it.
void hook_error(const char *message) {
  if (!g_writing) {
    std::fprintf(stderr, "%s\n", message);
    return;
  }
  if (!g_failed) g_complaint_errno = errno;
  g_failed = true;
}

}  // namespace

SAHooks *shape_hooks() {
  static SAHooks hooks = [] {
    SAHooks h{};
    SASetupDefaultHooks(&h);
    h.FOpen = hook_open;
    h.FWrite = hook_write;
    h.FSeek = hook_seek;
    h.FFlush = hook_flush;
    h.FClose = hook_close;
    h.Error = hook_error;
    return h;
  }();
  return &hooks;
}

Writing::Writing(const void *creator) : creating_(creator != nullptr) {
  if (g_writing++ == 0) {
    g_reason.clear();
    g_last_file.clear();
    g_complaint_errno = 0;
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
  // The file that failed and the system's reason; for a complaint of the
  // library alone, the file it worked on and the error the system gave.
  std::string what = g_reason;
  if (what.empty()) {
    what = g_last_file.empty() ? "a shapefile" : g_last_file;
    if (g_complaint_errno) what += std::string(": ") + std::strerror(g_complaint_errno);
  }
  const std::string text = (creating_ ? "Unable to create " : "Failure writing ") + what;
  g_failed = false;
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
