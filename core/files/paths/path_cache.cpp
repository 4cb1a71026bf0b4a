// The !PATH cache: for each cached directory of !PATH the set of program
// files (".pro" and ".sav") it holds, so that the routine search answers a
// miss in a cached directory without touching the file system. A directory
// enters the cache when the routine search first asks for it, when a
// !PATH expansion finds program files in it, or through PATH_CACHE,
// /REBUILD; its file set never changes by itself until the cache is cleared.
//
// Names compare exactly, as this platform's file names do.
#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "files/paths/path.hpp"
#include "host/prefs.hpp"

struct _jix_path_cache_dir {
  std::string dir;  // ends in a separator
  std::set<std::string> files;
  bool cachable = true;
};

namespace jix {
namespace {

constexpr char kMarker[] = "JIX_NOCACHE";

// Results of finding a directory's record.
enum FindResult { kFindFailed = 0, kNotCacheable = 1, kMade = 2, kFound = 3 };
// Results of adding a file name.
enum AddResult { kAddFailed = 0, kUncachable = 1, kAdded = 2 };

struct Cache {
  std::map<std::string, std::unique_ptr<JIX_PATH_CACHE_DIR>> dirs;
  bool disabled = false;
  bool pref_registered = false;
};
Cache &cache() {
  static Cache c;
  return c;
}

JIX_PATH_CACHE_DIR *find(const std::string &dir) {
  auto it = cache().dirs.find(dir);
  return it == cache().dirs.end() ? nullptr : it->second.get();
}

bool is_program_name(const char *name) {
  size_t n = std::strlen(name);
  return n >= 4 && (strcasecmp(name + n - 4, ".pro") == 0 || strcasecmp(name + n - 4, ".sav") == 0);
}

}  // namespace

void JIX_PathCacheApplyPref() { JIX_PathCacheEnable(JIX_PrefValueJIX_PATH_CACHE_DISABLE() ? 0 : 1); }

int JIX_PathCacheFindDir(const char *dir, JIX_PATH_CACHE_DIR **record) {
  *record = nullptr;
  Cache &c = cache();
  if (c.disabled) return kNotCacheable;
  std::string key = dir;
  if ((*record = find(key))) return kFound;
  if (key.empty() || !JIX_FilePathIsAbsolute(key.c_str())) return kNotCacheable;
  if (!path_ends_in_sep(key)) {
    if (key.size() + 1 > static_cast<size_t>(kPathMax)) return kNotCacheable;
    key += kPathSep;
    if ((*record = find(key))) return kFound;
  }
  auto rec = std::make_unique<JIX_PATH_CACHE_DIR>();
  rec->dir = key;
  *record = rec.get();
  c.dirs[key] = std::move(rec);
  return kMade;
}

int JIX_PathCacheAddFile(const char *name, JIX_PATH_CACHE_DIR *rec) {
  if (!rec->cachable) return kUncachable;
  if (!is_program_name(name)) {
    if (strcasecmp(name, kMarker) == 0) {
      rec->files.clear();
      rec->cachable = false;
      return kUncachable;
    }
    return kAdded;
  }
  rec->files.insert(name);
  return kAdded;
}

int JIX_PathCacheFeed(const char *dir, const char *name, JIX_PATH_CACHE_DIR **record) {
  if (!*record) {
    if (JIX_PathCacheFindDir(dir, record) != kMade || !(*record)->cachable) {
      *record = nullptr;
      return 0;
    }
  }
  return JIX_PathCacheAddFile(name, *record) == kAdded ? 1 : 0;
}

void JIX_PathCacheFreeDir(JIX_PATH_CACHE_DIR *record, int remove) {
  if (remove) {
    cache().dirs.erase(record->dir);  // the entry owns the record
    return;
  }
  record->files.clear();
}

void JIX_PathCacheDrop(JIX_PATH_CACHE_DIR *record) {
  if (record) JIX_PathCacheFreeDir(record, 1);
}

void JIX_PathCacheInitPref() {
  Cache &c = cache();
  if (!c.pref_registered) {
    c.pref_registered = true;
    JIX_PrefRegCommitCBJIX_PATH_CACHE_DISABLE(JIX_PathCacheApplyPref);
  }
  JIX_PathCacheApplyPref();
}

void JIX_PathCacheRebuild() {
  const char *cursor = nullptr;
  std::string path = sysvar_path_text("!PATH");
  cursor = path.c_str();
  char element[kPathMax + 2];
  while (JIX_FilePathGetNextSegment(7, &cursor, element)) {
    JIX_PATH_CACHE_DIR *rec = nullptr;
    JIX_PathCacheAddDir(element, &rec, MSG_LONGJMP, nullptr);
  }
}

// PATH_CACHE [, ignored], /CLEAR, ENABLE=flag, /REBUILD
void path_cache_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int clear;
    int enable_given;
    JIX_LONG enable;
    int rebuild;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"CLEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, clear)},
      {"ENABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, enable_given), JIX_KW_OFFSET(Kw, enable)},
      {"REBUILD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, rebuild)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  if (kw.enable_given) JIX_PathCacheEnable(kw.enable);
  if (kw.clear || kw.rebuild) JIX_PathCacheClear();
  if (kw.rebuild) JIX_PathCacheRebuild();
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_PathCacheEnable(int enable) {
  bool was = !cache().disabled;
  cache().disabled = enable == 0;
  return was ? 1 : 0;
}

int JIX_PathCacheAddDir(const char *dir, JIX_PATH_CACHE_DIR **record, int, JIX_ERRSTATE *) {
  switch (JIX_PathCacheFindDir(dir, record)) {
    case kNotCacheable: return 0;
    case kFound: return (*record)->cachable ? 1 : 0;
    default: break;
  }
  JIX_PATH_CACHE_DIR *rec = *record;
  DirListing listing(rec->dir.c_str());
  if (!listing.ok()) return 1;  // cached with no files
  while (const char *name = listing.next())
    if (JIX_PathCacheAddFile(name, rec) == kUncachable) return 0;
  return 1;
}

int JIX_PathCacheLookup(JIX_PATH_CACHE_DIR *rec, const char *name, char *path) {
  if (!rec || !rec->cachable || !rec->files.count(name)) return 0;
  if (path) path_copy(path, rec->dir + name);
  return 1;
}

void JIX_PathCacheClear(void) { cache().dirs.clear(); }

void JIX_PathCacheHelp(void) {
  Cache &c = cache();
  JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "!PATH Cache (%sabled, %d directories)",
                 c.disabled ? "Dis" : "En", static_cast<int>(c.dirs.size()));
  for (const auto &[dir, rec] : c.dirs) {
    if (rec->cachable)
      JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "  %s (%d files)", dir.c_str(),
                     static_cast<int>(rec->files.size()));
    else
      JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "  %s (uncachable)", dir.c_str());
  }
}

}  // extern "C"
