#include "host/objbridge.hpp"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/dlink.hpp"
#include "host/os.hpp"
#include "runtime/rbtree.hpp"

namespace jix {
namespace {

// The built-in prefixes and the libraries that serve them.
struct BuiltinBridge {
  const char *prefix;
  const char *library;
  bool tried;
};
BuiltinBridge g_builtin[] = {
    {"JIXCOMIDISPATCH$", "jix_objbridge_mscom", false},
    {"JIXCOMACTIVEX$", "jix_objbridge_mscom", false},
    {"JIXJAVAOBJECT$", "jix_objbridge_java", false},
};

JIX_RBTREE *registry() { return builtin_tree(BuiltinTree::ObjectBridgeDefinitions); }

bool has_prefix(const char *name, const char *prefix) { return strncasecmp(name, prefix, std::strlen(prefix)) == 0; }

JIX_OBJ_BRIDGE *search(const char *name) {
  struct Search {
    const char *name;
    JIX_OBJ_BRIDGE *found;
  } s{name, nullptr};
  JIX_RBtreeTraverse_ID(registry(), &s, [](JIX_IDENT *key, void *value, void *data) -> int {
    auto *s = static_cast<Search *>(data);
    if (!has_prefix(s->name, key->name)) return 1;
    s->found = static_cast<JIX_OBJ_BRIDGE *>(value);
    return 0;
  });
  return s.found;
}

std::string directory_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Loads a bridge library and runs its JIX_Load; the loader reports failures.
void load_bridge(const char *library) {
  Dl_info info{};
  std::string core_dir =
      dladdr(reinterpret_cast<void *>(&JIX_ObjBridgeLookup), &info) && info.dli_fname ? directory_of(info.dli_fname)
                                                                                        : ".";
  for (const std::string &dir : {core_dir, directory_of(os_exe_path())}) {
    std::string path = dir + "/" + library + ".so";
    if (access(path.c_str(), F_OK) != 0) continue;
    if (auto entry = reinterpret_cast<int (*)()>(
            JIX_DLinkGetSymbol(JIX_DLINK_USAGE_BRIDGE, 0, path.c_str(), "JIX_Load", MSG_RET, nullptr)))
      if (!entry()) JIX_Message(JIX_M_DLM_FAIL, MSG_RET, library);
    return;
  }
  JIX_Message(JIX_M_DLM_UNAVAILABLE, MSG_RET, library);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_ObjBridgeRegister(const char *prefix, JIX_OBJ_BRIDGE *bridge, int action) {
  JIX_IDENT *id = JIX_IdentHash(prefix, 0, JIX_IDENT_F_UPCASE, action, nullptr);
  if (!id) return 0;
  bridge->prefix = id;
  return JIX_RBtreeInsert_ID(registry(), id, bridge, nullptr, action, nullptr) ? 1 : 0;
}

JIX_OBJ_BRIDGE *JIX_ObjBridgeLookup(JIX_IDENT *class_name) {
  if (JIX_OBJ_BRIDGE *b = search(class_name->name)) return b;
  for (BuiltinBridge &row : g_builtin) {
    if (row.tried || !has_prefix(class_name->name, row.prefix)) continue;
    // A library is tried once: the rows it serves are all marked.
    for (BuiltinBridge &other : g_builtin)
      if (std::strcmp(other.library, row.library) == 0) other.tried = true;
    load_bridge(row.library);
    return search(class_name->name);
  }
  return nullptr;
}

void JIX_ObjBridgeResetSession(int full) {
  JIX_RBtreeTraverse_ID(registry(), &full, [](JIX_IDENT *, void *value, void *data) -> int {
    auto *b = static_cast<JIX_OBJ_BRIDGE *>(value);
    if (b->reset_session) b->reset_session(*static_cast<int *>(data));
    return 1;
  });
}

void JIX_ObjBridgeHelp(void) {
  JIX_RBtreeTraverse_ID(registry(), nullptr, [](JIX_IDENT *key, void *value, void *) -> int {
    auto *b = static_cast<JIX_OBJ_BRIDGE *>(value);
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "** %s - %s", key->name, b->description ? b->description : "");
    return 1;
  });
}

}  // extern "C"
