/*
 * Connects classes whose names begin with a registered prefix to the bridge that implements them.
 * A lookup searches the registry by prefix and, for a built-in prefix, loads the serving library
 * once and searches again. Defining a class attaches the bridge to it and registers its life-cycle
 * and property methods as ordinary routines; other methods get their routine when they are first
 * resolved. The COM entry points share one cached bridge, found on first use.
 */
#include "host/objbridge.hpp"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dlink.hpp"
#include "host/os.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The built-in prefixes and the libraries that serve them.
struct BuiltinBridge {
  const char *prefix;
  const char *library;
  // Set before the load, whatever its outcome, so a missing or failing library is not searched for
  // again on each lookup.
  bool tried;
};
// Two rows may name the same library; JIX_ObjBridgeLookup then marks both at once.
BuiltinBridge g_builtin[] = {
    {"JIXCOMIDISPATCH$", "jix_objbridge_mscom", false},
    {"JIXCOMACTIVEX$", "jix_objbridge_mscom", false},
    {"JIXJAVAOBJECT$", "jix_objbridge_java", false},
};

JIX_RBTREE *registry() { return builtin_tree(BuiltinTree::ObjectBridgeDefinitions); }

// The comparison ignores case and covers only the prefix's length, so "jixjavaobject$abc" matches
// "JIXJAVAOBJECT$".
bool has_prefix(const char *name, const char *prefix) { return strncasecmp(name, prefix, std::strlen(prefix)) == 0; }

// The keys are prefixes, not class names, so an exact tree search would miss. Each key is tested
// in turn and the callback returns 0 to stop at the first match.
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

// "/opt/bin/app" gives "/opt/bin", and a bare "app" gives ".". For "/app" the result is empty,
// which still works because the caller adds the slash.
std::string directory_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Loads a bridge library and runs its JIX_Load; the loader reports failures.
void load_bridge(const char *library) {
  const std::string core_dir = os_core_dir();
  // The core directory is tried first, then the folder of the running program.
  for (const std::string &dir : {core_dir.empty() ? std::string(".") : core_dir, directory_of(os_exe_path())}) {
    std::string path = dir + "/" + library + ".so";
    // Only a missing file moves the search on. Once a file is found, a failure to load it is final
    // and the second directory is not tried.
    if (access(path.c_str(), F_OK) != 0) continue;
    if (auto entry = reinterpret_cast<int (*)()>(
            // Resident: the bridge's exit handler, descriptor, class reset and
            // callbacks handed to a running virtual machine stay mapped through
            // a full session reset.
            JIX_DLinkGetSymbol(JIX_DLINK_USAGE_BRIDGE, JIX_DLINK_F_RESIDENT, path.c_str(), "JIX_Load", MSG_RET,
                               nullptr)))
      if (!entry()) JIX_Message(JIX_M_DLM_FAIL, MSG_RET, library);
    return;
  }
  // MSG_RET reports and returns, so the lookup goes on and ends with no bridge instead of
  // unwinding.
  JIX_Message(JIX_M_DLM_UNAVAILABLE, MSG_RET, library);
}

// Registers name as a routine that runs code, once: an existing routine of
// that name is returned as it is.
JIX_SYSFUN_DEF2 *add_dispatcher(const std::string &name, bool is_function, JIX_SYSRTN_GENERIC code, uint16_t arg_max,
                                uint32_t flags) {
  // Lets a method the class already has take precedence over the bridge's, and makes repeated
  // calls harmless.
  if (JIX_SYSFUN_DEF2 *d = sysrtn_lookup(is_function, name.c_str())) return d;
  // Records from the stub pool go back to it at a full reset, when the
  // bridge classes themselves are forgotten.
  JIX_SYSFUN_DEF2 *d = JIX_SysRtnStubAlloc(MSG_LONGJMP, nullptr);
  // The record keeps this pointer, while name is often a temporary of the caller; the text
  // therefore needs memory that lasts.
  auto *text = static_cast<char *>(JIX_MemAllocPerm(name.size() + 1, "object bridge method name", MSG_LONGJMP));
  std::memcpy(text, name.c_str(), name.size() + 1);
  d->funct_addr = code;
  d->name = text;
  // The object itself counts as an argument. CLEANUP, whose maximum is also 1, thus takes nothing
  // else.
  d->arg_min = 1;
  d->arg_max = arg_max;
  // Added to the flags the allocated record already carries, which a plain assignment would lose.
  d->flags |= flags | JIX_SYSFUN_DEF_F_METHOD;
  if (!JIX_SysRtnAdd(d, is_function ? 1 : 0, 1)) {
    // The record goes back to the pool first, because the message below does not return.
    JIX_SysRtnStubFree(d);
    JIX_Message(JIX_M_OBJ_BRIDGE_CNTADDMETHOD, MSG_LONGJMP, name.c_str());
  }
  return d;
}

// The cast hides the entry's real signature from the compiler, so the keyword flag given to
// add_dispatcher must match what the entry expects.
template <class F> JIX_SYSRTN_GENERIC generic(F f) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(f); }

// A null bridge alone could mean not looked up or not available; tried tells the two apart.
struct MsCom {
  bool tried = false;
  JIX_OBJ_BRIDGE *bridge = nullptr;
};
MsCom g_mscom;

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Returns 1 when registered and 0 on a failure that action lets return. The registry stores the
// pointer, not a copy, so the record must outlive its registration.
int JIX_ObjBridgeRegister(const char *prefix, JIX_OBJ_BRIDGE *bridge, int action) {
  JIX_IDENT *id = JIX_IdentHash(prefix, 0, JIX_IDENT_F_UPCASE, action, nullptr);
  if (!id) return 0;
  bridge->prefix = id;
  return JIX_RBtreeInsert_ID(registry(), id, bridge, nullptr, action, nullptr) ? 1 : 0;
}

// Null means that no bridge serves the class, or that its library could not be loaded earlier.
JIX_OBJ_BRIDGE *JIX_ObjBridgeLookup(JIX_IDENT *class_name) {
  if (JIX_OBJ_BRIDGE *b = search(class_name->name)) return b;
  for (BuiltinBridge &row : g_builtin) {
    // After a lookup of a JIXCOMACTIVEX$ class, both COM rows are skipped here, while the Java row
    // can still load its library.
    if (row.tried || !has_prefix(class_name->name, row.prefix)) continue;
    // A library is tried once: the rows it serves are all marked.
    for (BuiltinBridge &other : g_builtin)
      if (std::strcmp(other.library, row.library) == 0) other.tried = true;
    load_bridge(row.library);
    // Loading alone yields no bridge: the library has to have registered its prefix by now, or
    // this search returns null.
    return search(class_name->name);
  }
  return nullptr;
}

// Returns null when neither the session nor the bridge can define the class. Calling it again for
// the same class is fine: the bridge and the methods already in place are kept.
JIX_STRUCT_DEF *JIX_ObjBridgeDefineClass(JIX_IDENT *class_name, JIX_OBJ_BRIDGE *bridge) {
  auto *sdef =
      static_cast<JIX_STRUCT_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::GlobalStruct), class_name));
  // A stub only reserves the name, so the real definition is looked for; if there is none, the
  // bridge is asked next.
  if (sdef && (sdef->flags & JIX_STRUCT_F_STUB)) sdef = JIX_StructDefFind(class_name);
  if (!sdef && bridge->define_class) sdef = bridge->define_class(class_name, bridge);
  if (!sdef) return nullptr;
  struct_ensure_class(sdef, MSG_LONGJMP);
  // A bridge set earlier stays, so a later call cannot move the class to another one.
  if (!obj_class_bridge(sdef->object)) obj_set_class_bridge(sdef->object, bridge);
  const std::string cls = std::string(class_name->name) + "::";
  // Only entries the bridge supplies are registered. INIT is a function and the others are
  // procedures; the property methods alone take keywords.
  if (bridge->init) add_dispatcher(cls + "INIT", true, generic(bridge->init), JIX_SYSFUN_UNLIMITED, 0);
  if (bridge->cleanup) add_dispatcher(cls + "CLEANUP", false, generic(bridge->cleanup), 1, 0);
  if (bridge->get_property)
    add_dispatcher(cls + "GETPROPERTY", false, generic(bridge->get_property), JIX_SYSFUN_UNLIMITED,
                   JIX_SYSFUN_DEF_F_KEYWORDS);
  if (bridge->set_property)
    add_dispatcher(cls + "SETPROPERTY", false, generic(bridge->set_property), JIX_SYSFUN_UNLIMITED,
                   JIX_SYSFUN_DEF_F_KEYWORDS);
  return sdef;
}

// full_name must have room for JIX_OBJ_BRIDGE_NAME_LEN characters. Null means the bridge does not
// provide the method in the requested form.
JIX_SYSFUN_DEF2 *JIX_ObjBridgeResolveMethod(JIX_VPTR self, JIX_OBJ_DEF *cls, const char *method, char *full_name,
                                            int is_function) {
  auto *bridge = static_cast<JIX_OBJ_BRIDGE *>(obj_class_bridge(cls));
  if (!bridge || !bridge->resolve_method) return nullptr;
  // All functions of a bridge run one entry and all procedures another; each method name still
  // gets a record of its own.
  JIX_SYSRTN_GENERIC code = is_function ? generic(bridge->function_method) : generic(bridge->procedure_method);
  if (!code) return nullptr;
  std::snprintf(full_name, JIX_OBJ_BRIDGE_NAME_LEN, "%s::%s", obj_class_ident(cls)->name, method);
  // The buffer is handed over writable, so the bridge may replace the name; the routine is
  // registered under whatever it holds afterwards.
  if (!bridge->resolve_method(self, method, full_name, is_function)) return nullptr;
  // Ends the text within the buffer even if the bridge filled it completely.
  full_name[JIX_OBJ_BRIDGE_NAME_LEN - 1] = '\0';
  return add_dispatcher(upper_text(full_name), is_function != 0, code, JIX_SYSFUN_UNLIMITED,
                        JIX_SYSFUN_DEF_F_KEYWORDS);
}

// Gives the name of the class of self that is tied to one of the n bridges, or null if none is.
const char *JIX_ObjBridgeClassName(JIX_VPTR self, JIX_OBJ_BRIDGE *const *bridges, int n) {
  JIX_OBJ_DEF *cls = obj_first_class_with_bridge(self, reinterpret_cast<void *const *>(bridges), n);
  return cls ? obj_class_ident(cls)->name : nullptr;
}

void JIX_MSComLoad(void) {
  if (g_mscom.tried) return;
  g_mscom.tried = true;
  // The bare prefix serves as a class name here, since it matches itself in the prefix test.
  g_mscom.bridge = JIX_ObjBridgeLookup(JIX_IdentHash("JIXCOMACTIVEX$", 0, 0, MSG_LONGJMP, nullptr));
}

// Like the two calls below, this does nothing when the bridge is absent or leaves the entry null,
// so callers need no check of their own beyond the null result.
JIX_VPTR JIX_MSComImportIDispatch(void *iface) {
  JIX_MSComLoad();
  return g_mscom.bridge && g_mscom.bridge->import_idispatch ? g_mscom.bridge->import_idispatch(iface) : nullptr;
}

void *JIX_MSComActiveXCreate(int widget, void *parent, const char *identity, int kind, JIX_HVID *object_id) {
  JIX_MSComLoad();
  if (!g_mscom.bridge || !g_mscom.bridge->activex_create) return nullptr;
  return g_mscom.bridge->activex_create(widget, parent, identity, kind, object_id);
}

void JIX_MSComActiveXDestroy(JIX_HVID object_id, int delete_flag) {
  JIX_MSComLoad();
  if (g_mscom.bridge && g_mscom.bridge->activex_destroy) g_mscom.bridge->activex_destroy(object_id, delete_flag);
}

// Passes full on to each bridge that has a reset entry. The callback returns 1 throughout, so that
// no bridge is left out.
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
