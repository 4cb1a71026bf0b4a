// The message of the day shown at start-up.
#include "runtime/startup/motd.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "jix_export.h"

namespace jix {
namespace {

// Copies up to two text files to standard error, first the one with the fixed name and then one
// named after the OS tag of the !VERSION system variable. Reading goes in pieces that fit the
// buffer, and each piece is put out as its own line. A line of 250 characters therefore shows as
// two, of 199 and 51.
constexpr int kReadSize = 200;  // one read: at most 199 characters
constexpr const char kExtension[] = "txt";
constexpr const char kMotdName[] = "motd";

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// The OS field of !VERSION ("" when it cannot be read).
std::string version_os() {
  JIX_IDENT *id = JIX_IdentHash("!VERSION", 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  JIX_SYSVAR *sv = id ? JIX_SysvarLookup(id) : nullptr;
  if (!sv) return std::string();
  JIX_VPTR value = JIX_SysvarGet(sv);
  std::string os;
  if (auto *s = static_cast<JIX_STRING *>(JIX_StructGetTagAddress(value, "OS", JIX_TYP_STRING, 1, nullptr)))
    if (s->slen) os.assign(s->s, static_cast<size_t>(s->slen));
  // The tag's text has to be copied into os before this, because the string belongs to the value
  // that is deleted here.
  if (value->flags & JIX_VAR_TEMP) JIX_Deltmp(value);
  return os;
}

void show_file(const char *name) {
  static const char *const kSubdirs[] = {"help", "motd"};
  char path[JIX_FILEPATH_MAX + 1];
  JIX_FilePathFromDist(0, path, name, kExtension, 2, kSubdirs);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path, "r"));
  if (!f) return;
  char line[kReadSize];
  while (std::fgets(line, sizeof(line), f.get())) {
    size_t len = std::strlen(line);
    if (len && line[len - 1] == '\n') --len;
    JIX_Tout(JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST, line, static_cast<int>(len));
  }
}

}  // namespace

void motd_show() {
  show_file(kMotdName);
  std::string os = version_os();
  if (!os.empty()) show_file(os.c_str());
}

}  // namespace jix
