#include "host/dlm.hpp"

#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "files/paths/path.hpp"
#include "host/dlink.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#if defined(__x86_64__)
constexpr const char kPlatformSuffix[] = "x86_64";
#elif defined(__aarch64__)
constexpr const char kPlatformSuffix[] = "aarch64";
#else
constexpr const char kPlatformSuffix[] = "unknown";
#endif
constexpr const char kLibraryExtension[] = ".so";
constexpr const char kDescriptionExtension[] = ".dlm";

struct Loader {
  std::vector<std::unique_ptr<DlmModule>> modules;
  std::unordered_map<const JIX_SYSFUN_DEF2 *, DlmModule *> by_stub;
  // Every structure stub made, with its name: a stub that the module's load
  // replaced is freed, so only the name is read back.
  std::vector<std::pair<JIX_IDENT *, JIX_STRUCT_STUB *>> struct_stubs;
  std::string path;
  bool path_set = false;
  std::string expanded;  // the directories the path specification names
};

Loader &loader() {
  static Loader l;
  return l;
}

// ---- Reading a description ----

struct RoutineLine {
  std::string name;
  bool is_function;
  uint16_t arg_min, arg_max;
  uint32_t flags;
};

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) i++;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool same_word(std::string_view a, const char *b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

JIX_RBTREE *struct_registry() { return builtin_tree(BuiltinTree::GlobalStruct); }

// A structure name that is free for a module's stub: unknown, or held by the
// stub of a module that was forgotten (a full reset reads every description
// again).
bool structure_name_free(JIX_IDENT *id) {
  auto *entry = static_cast<JIX_STRUCT_STUB *>(JIX_RBtreeSearch_ID(struct_registry(), id));
  return !entry || ((entry->flags & JIX_STRUCT_F_STUB) && !entry->module);
}

// The text after the directive word, without surrounding blanks.
std::string rest_of(std::string_view line, std::string_view directive) {
  size_t start = static_cast<size_t>(directive.data() + directive.size() - line.data());
  std::string_view rest = line.substr(start);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
  return std::string(rest);
}

bool parse_count(std::string_view word, uint16_t &out) {
  if (same_word(word, "JIX_MAX_ARRAY_DIM")) {
    out = 8;
    return true;
  }
  if (same_word(word, "JIX_MAXPARAMS")) {
    out = JIX_SYSFUN_UNLIMITED;
    return true;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value > JIX_SYSFUN_UNLIMITED) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

// What a description file says, checked but not yet registered.
class Description {
 public:
  Description(const char *file, int action) : file_(file), action_(action) {}

  bool read() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      JIX_MessageErrno(JIX_M_DLM_FAIL, errno, action_, file_.c_str());
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    std::string rest;  // every line but the CHECKSUM line, for the checksum
    std::optional<uint32_t> checksum;
    int line_no = 0;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\n', pos);
      size_t next = end == std::string::npos ? all.size() : end + 1;
      std::string_view full(all.data() + pos, next - pos);
      std::string_view line(all.data() + pos, (end == std::string::npos ? all.size() : end) - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = next;
      line_no++;
      std::vector<std::string_view> w = words_of(line);
      if (!w.empty() && same_word(w[0], "CHECKSUM")) {
        uint32_t value = 0;
        if (w.size() != 2 || !parse_checksum(w[1], value)) return fail(JIX_M_DLM_SYNTAX2, line, line_no);
        checksum = value;
        continue;
      }
      rest.append(full);
      if (!w.empty() && !directive(line, w, line_no)) return false;
    }
    if (module_.name.empty()) {
      JIX_Message(JIX_M_DLM_NOMODULE, action_, file_.c_str());
      return false;
    }
    if (checksum && *checksum != dlm_checksum(rest)) {
      JIX_Message(JIX_M_DLM_BADCHECK, action_, file_.c_str());
      return false;
    }
    return true;
  }

  DlmModule &module() { return module_; }
  const std::vector<RoutineLine> &routines() const { return routines_; }

 private:
  static bool parse_checksum(std::string_view word, uint32_t &value) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
      word.remove_prefix(2);
      base = 16;
    }
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return ec == std::errc() && end == word.data() + word.size();
  }

  bool fail(int code, std::string_view word, int line_no) {
    std::string w(word);
    JIX_Message(code, action_, w.c_str(), line_no, file_.c_str());
    return false;
  }

  bool directive(std::string_view line, const std::vector<std::string_view> &w, int line_no) {
    std::string_view d = w[0];
    auto text_field = [&](std::string &field) {
      field = rest_of(line, d);
      return true;
    };
    if (same_word(d, "MODULE")) {
      if (!module_.name.empty()) return fail(JIX_M_DLM_ONLYONE, d, line_no);
      if (w.size() < 2) return fail(JIX_M_DLM_ARGREQ, d, line_no);
      if (w.size() > 2) return fail(JIX_M_DLM_SYNTAX2, w[2], line_no);
      module_.name = upper_text(std::string(w[1]));
      return true;
    }
    if (same_word(d, "DESCRIPTION")) return text_field(module_.description);
    if (same_word(d, "VERSION")) return text_field(module_.version);
    if (same_word(d, "SOURCE")) return text_field(module_.source);
    if (same_word(d, "BUILD_DATE")) return text_field(module_.build_date);
    if (same_word(d, "GLOBAL_SYMBOLS") || same_word(d, "PRELOAD") || same_word(d, "RESIDENT")) {
      if (w.size() > 1) return fail(JIX_M_DLM_SYNTAX2, w[1], line_no);
      (same_word(d, "PRELOAD")    ? module_.preload
       : same_word(d, "RESIDENT") ? module_.resident
                                  : module_.global_symbols) = true;
      return true;
    }
    if (same_word(d, "STRUCTURE")) {
      if (module_.name.empty()) return fail(JIX_M_DLM_STRUCTBEFOREMOD, d, line_no);
      if (w.size() < 2) return fail(JIX_M_DLM_ARGREQ, d, line_no);
      if (w.size() > 2) return fail(JIX_M_DLM_SYNTAX2, w[2], line_no);
      std::string name = upper_text(std::string(w[1]));
      JIX_IDENT *id = JIX_IdentHash(name.c_str(), static_cast<int32_t>(name.size()), 0, action_, nullptr);
      if (!id) return false;
      if (std::find(module_.structures.begin(), module_.structures.end(), name) != module_.structures.end() ||
          !structure_name_free(id)) {
        JIX_Message(JIX_M_DLM_DUPSTRUCT, action_, module_.name.c_str(), name.c_str());
        return false;
      }
      module_.structures.push_back(std::move(name));
      return true;
    }
    bool is_function = same_word(d, "FUNCTION");
    if (is_function || same_word(d, "PROCEDURE")) {
      if (module_.name.empty()) return fail(JIX_M_DLM_RTNBEFOREMOD, d, line_no);
      if (w.size() < 4) return fail(JIX_M_DLM_ARGREQ, d, line_no);
      RoutineLine r{upper_text(std::string(w[1])), is_function, 0, 0, 0};
      if (!parse_count(w[2], r.arg_min)) return fail(JIX_M_DLM_SYNTAX2, w[2], line_no);
      if (!parse_count(w[3], r.arg_max)) return fail(JIX_M_DLM_SYNTAX2, w[3], line_no);
      for (size_t i = 4; i < w.size(); i++) {
        if (same_word(w[i], "OBSOLETE"))
          r.flags |= JIX_SYSFUN_DEF_F_OBSOLETE;
        else if (same_word(w[i], "KEYWORDS"))
          r.flags |= JIX_SYSFUN_DEF_F_KEYWORDS;
        else if (same_word(w[i], "STATIC"))
          r.flags |= JIX_SYSFUN_DEF_F_STATIC;
        else
          return fail(JIX_M_DLM_SYNTAX2, w[i], line_no);
      }
      if (r.name.find("::") != std::string::npos) r.flags |= JIX_SYSFUN_DEF_F_METHOD;
      bool seen = std::any_of(routines_.begin(), routines_.end(), [&](const RoutineLine &o) {
        return o.is_function == is_function && o.name == r.name;
      });
      if (seen || sysrtn_lookup(is_function, r.name.c_str())) return fail(JIX_M_DLM_DUPRTN, w[1], line_no);
      routines_.push_back(std::move(r));
      return true;
    }
    return fail(JIX_M_DLM_SYNTAX, d, line_no);
  }

  std::string file_;
  int action_;
  DlmModule module_;
  std::vector<RoutineLine> routines_;
};

// ---- Stubs ----

JIX_SYSFUN_DEF2 *resolve_current() {
  JIX_SYSFUN_DEF2 *def = current_sysrtn();
  if (!def || !(def->flags & JIX_SYSFUN_DEF_F_DLM_STUB))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "a module stub was called without its routine record");
  return JIX_DlmResolveRoutine(def);
}

// What a stub's code pointer runs when it is called before being resolved:
// the module is loaded and the call goes on to the real routine.
JIX_VPTR stub_function(int argc, JIX_VPTR argv[], char *argk) {
  return reinterpret_cast<JIX_SYSRTN_FUN>(resolve_current()->funct_addr)(argc, argv, argk);
}
void stub_procedure(int argc, JIX_VPTR argv[], char *argk) {
  reinterpret_cast<JIX_SYSRTN_PRO>(resolve_current()->funct_addr)(argc, argv, argk);
}

// A routine name in permanent memory, made once per name for the process:
// the descriptions are read again at every session's reset, and their
// stubs name the same routines again.
char *perm_copy(const std::string &s) {
  static auto &names = *std::make_unique<std::unordered_map<std::string, char *>>().release();
  if (auto it = names.find(s); it != names.end()) return it->second;
  auto *p = static_cast<char *>(JIX_MemAllocPerm(s.size() + 1, "module routine name", MSG_LONGJMP));
  std::memcpy(p, s.c_str(), s.size() + 1);
  names.emplace(s, p);
  return p;
}

bool register_description(Description &d, int action) {
  Loader &l = loader();
  if (dlm_find(d.module().name)) {
    JIX_Message(JIX_M_DLM_DUPRTN, action, d.module().name.c_str());
    return false;
  }
  auto module = std::make_unique<DlmModule>(std::move(d.module()));
  for (const RoutineLine &r : d.routines()) {
    JIX_SYSFUN_DEF2 *stub = JIX_SysRtnStubAlloc(action, nullptr);
    if (!stub) return false;
    stub->funct_addr = r.is_function ? reinterpret_cast<JIX_SYSRTN_GENERIC>(stub_function)
                                     : reinterpret_cast<JIX_SYSRTN_GENERIC>(stub_procedure);
    stub->name = perm_copy(r.name);
    stub->arg_min = r.arg_min;
    stub->arg_max = r.arg_max;
    stub->flags |= r.flags | JIX_SYSFUN_DEF_F_DLM_STUB;
    if (!JIX_SysRtnAdd(stub, r.is_function ? 1 : 0, 1)) {
      JIX_SysRtnStubFree(stub);
      return false;
    }
    module->routines.push_back(stub);
    l.by_stub[stub] = module.get();
  }
  // Structure stubs stand in the structure registry until the first lookup
  // of the structure loads the module, whose JIX_Load defines it.
  for (const std::string &name : module->structures) {
    JIX_IDENT *id = JIX_IdentHash(name.c_str(), static_cast<int32_t>(name.size()), 0, action, nullptr);
    JIX_STRUCT_STUB *stub = id ? JIX_StructStubAlloc(action) : nullptr;
    if (!stub) return false;
    stub->id = id;
    stub->module = module.get();
    void *old = nullptr;
    if (!JIX_RBtreeInsert_ID(struct_registry(), id, stub, &old, action, nullptr)) {
      JIX_StructStubFree(stub);
      return false;
    }
    if (old) JIX_StructStubFree(static_cast<JIX_STRUCT_STUB *>(old));  // a forgotten module's stub
    l.struct_stubs.emplace_back(id, stub);
  }
  l.modules.push_back(std::move(module));
  return true;
}

// ---- Loading ----

// The module's library beside its description: name.<platform>.so first,
// then name.so.
std::string library_of(const DlmModule &m) {
  std::string base = m.dlm_file;
  if (base.size() >= 4 && strcasecmp(base.c_str() + base.size() - 4, kDescriptionExtension) == 0)
    base.resize(base.size() - 4);
  for (std::string candidate : {base + "." + kPlatformSuffix + kLibraryExtension, base + kLibraryExtension})
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  return {};
}

void load(DlmModule &m, int action) {
  if (m.loaded) return;
  // A module whose JIX_Load failed is not loaded again: every later use
  // reports the failure once more. A library that could not be opened (too
  // many open files, memory, a dependency not yet reachable) never ran its
  // JIX_Load, and is tried again at the next use.
  if (m.failed) {
    JIX_Message(JIX_M_DLM_FAIL, action, m.name.c_str());
    return;
  }
  std::string lib = library_of(m);
  if (lib.empty()) {
    JIX_Message(JIX_M_DLM_UNAVAILABLE, action, m.name.c_str());
    return;
  }
  int flags = (m.global_symbols ? JIX_DLINK_F_GLOBAL : 0) | (m.resident ? JIX_DLINK_F_RESIDENT : 0);
  auto entry = reinterpret_cast<int (*)()>(
      JIX_DLinkGetSymbol(JIX_DLINK_USAGE_DLM, flags, lib.c_str(), "JIX_Load", MSG_RET, nullptr));
  if (!entry || !entry()) {
    m.failed = entry != nullptr;
    JIX_Message(JIX_M_DLM_FAIL, action, m.name.c_str());
    return;
  }
  m.loaded = true;
  m.library = lib;
  JIX_Message(JIX_M_DLM_OK, MSG_INFO | MSG_ATTR_QUIET, m.name.c_str());
}

void forget_all() {
  Loader &l = loader();
  // Structure stubs still in the registry lose their module; reading the
  // descriptions again replaces them.
  for (auto [id, stub] : l.struct_stubs)
    if (JIX_RBtreeSearch_ID(struct_registry(), id) == stub) stub->module = nullptr;
  l.struct_stubs.clear();
  l.by_stub.clear();
  l.modules.clear();
}

}  // namespace

const std::string &dlm_path() {
  Loader &l = loader();
  if (!l.path_set) {
    l.path_set = true;
    std::optional<std::string> pref = pref_text("JIX_DLM_PATH");
    if (pref && !pref->empty()) {
      l.path = *pref;
    } else {
      std::string exe = os_exe_path();
      size_t slash = exe.rfind('/');
      l.path = slash == std::string::npos ? "." : exe.substr(0, slash);
    }
  }
  return l.path;
}

void dlm_set_path(std::string_view path) {
  loader().path = path;
  loader().path_set = true;
}

const std::string &dlm_expanded_path() { return loader().expanded; }

bool dlm_read_description(const char *path, int action) {
  // The same file met again (the working directory is also on the path, or
  // the path was assigned anew) is already registered.
  auto real = [](const char *file) {
    char buffer[PATH_MAX];
    return std::string(realpath(file, buffer) ? buffer : file);
  };
  const std::string file = real(path);
  for (const auto &m : loader().modules)
    if (real(m->dlm_file.c_str()) == file) return true;
  Description d(path, action);
  if (!d.read()) return false;
  d.module().dlm_file = path;
  return register_description(d, action);
}

uint32_t dlm_checksum(std::string_view text) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : text) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

const DlmModule *dlm_find(std::string_view name) {
  for (const auto &m : loader().modules)
    if (m->name == name) return m.get();
  return nullptr;
}

void dlm_register(int argc, JIX_VPTR argv[], char *) {
  for (int i = 0; i < argc; i++) {
    const char *path = JIX_VarGetString(argv[i]);
    dlm_read_description(path, MSG_LONGJMP);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_SYSFUN_DEF2 *JIX_DlmResolveRoutine(JIX_SYSFUN_DEF2 *def) {
  if (!(def->flags & JIX_SYSFUN_DEF_F_DLM_STUB)) return def;
  auto it = loader().by_stub.find(def);
  if (it == loader().by_stub.end()) {
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "a module stub belongs to no module");
    return nullptr;
  }
  DlmModule &m = *it->second;
  if (!m.loaded) load(m, MSG_LONGJMP);
  // JIX_Load registered the real record over the stub, which the routine
  // tree keeps: a record still marked as a stub was not defined.
  if (def->flags & JIX_SYSFUN_DEF_F_DLM_STUB) JIX_Message(JIX_M_DLM_NORTN, MSG_LONGJMP, m.name.c_str(), def->name);
  return def;
}

JIX_STRUCT_DEF *JIX_DlmResolveStructure(JIX_STRUCT_STUB *stub) {
  // The stub is freed when the module's load defines the structure: only its
  // name and module are used afterwards.
  JIX_IDENT *id = stub->id;
  auto *m = static_cast<DlmModule *>(stub->module);
  if (!m) JIX_Message(JIX_M_DLM_NOSTRUCT, MSG_LONGJMP, "<unknown>", id->name);
  if (!m->loaded) load(*m, MSG_LONGJMP);
  auto *def = static_cast<JIX_STRUCT_DEF *>(JIX_RBtreeSearch_ID(struct_registry(), id));
  if (!def || (def->flags & JIX_STRUCT_F_STUB))
    JIX_Message(JIX_M_DLM_NOSTRUCT, MSG_LONGJMP, m->name.c_str(), id->name);
  return def;
}

int JIX_DlmReadDescription(const char *path) { return dlm_read_description(path, MSG_RET) ? 1 : 0; }

void JIX_DlmInit(void) {
  // Every description along the expanded path: tokens substituted, and for
  // a "+dir" element every description in the tree below dir. A description
  // read before is passed over. The working directory is read only when the
  // path names it: a description found there could make a later call load
  // whatever library lies beside it.
  auto read = [](const char *file) { dlm_read_description(file, MSG_RET); };
  loader().expanded = join_list(fillpath_expand(JIX_FILLPATH_DLM, dlm_path(), read));
  sysvar_store_text("!DLM_PATH", loader().expanded);
  for (const auto &m : loader().modules)
    if (m->preload) load(*m, MSG_RET);
}

void JIX_DlmResetSession(void) {
  for (const auto &m : loader().modules) {
    if (!m->loaded) continue;
    void *handle = dlink_loaded_handle(m->library.c_str());
    if (!handle) continue;
    if (auto reset = reinterpret_cast<void (*)()>(JIX_DLinkGetSymbol(
            JIX_DLINK_USAGE_DLM, JIX_DLINK_F_QUIET, m->library.c_str(), "JIX_ResetSession", MSG_RET, nullptr)))
      reset();
  }
}

void JIX_DlmReloadAll(void) {
  forget_all();
  JIX_DlmInit();
}

void JIX_DlmHelp(int count, JIX_STRING *names, int names_only, void *) {
  for (const auto &m : loader().modules) {
    bool wanted = count == 0;
    for (int i = 0; i < count && !wanted; i++)
      wanted =
          JIX_StrMatchWildcard(std::string(names[i].s ? names[i].s : "", static_cast<size_t>(names[i].slen)).c_str(),
                               m->name.c_str(), JIX_STR_MATCH_FOLDCASE);
    if (!wanted) continue;
    if (names_only) {
      JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%s", m->name.c_str());
      continue;
    }
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "** %s - %s%s", m->name.c_str(), m->description.c_str(),
                   m->loaded ? " (loaded)" : " (not loaded)");
    if (!m->version.empty()) JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "    Version: %s", m->version.c_str());
    if (!m->build_date.empty()) JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "    Build Date: %s", m->build_date.c_str());
    if (!m->source.empty()) JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "    Source: %s", m->source.c_str());
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "    Path: %s", m->dlm_file.c_str());
  }
}

}  // extern "C"
