#include "runtime/routines/sysrtn.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/dlm.hpp"
#include "host/uicb.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

struct Registry {
  JIX_RBTREE *functions = nullptr;
  JIX_RBTREE *procedures = nullptr;
  JIX_RBTREE *fake_functions = nullptr;
  JIX_RBTREE *fake_procedures = nullptr;
};

Registry g_registry;
const JIX_SYSFUN_DEF2 *g_current = nullptr;
uint32_t g_mode_word2 = 0;
JIX_LINKNODE_POOL g_stub_pool{};

constexpr JIX_MEMINT kStubsPerBlock = 25;
constexpr const char kStubPurpose[] = "system routine record";

// Names compiled as statements although they look like routine calls.
constexpr const char *kFakeFunctions[] = {"CALL_METHOD", "CALL_FUNCTION"};
constexpr const char *kFakeProcedures[] = {"CALL_METHOD", "CALL_PROCEDURE", "RETALL", "RETURN", "STOP"};

// What a disabled routine runs in place of its code: one for functions and
// one for procedures, each called through its own kind of pointer.
JIX_VPTR disabled_function(int, JIX_VPTR *, char *) {
  JIX_Message(JIX_M_RTN_DISABLED, MSG_LONGJMP);
  return nullptr;
}
void disabled_procedure(int argc, JIX_VPTR *argv, char *argk) { disabled_function(argc, argv, argk); }

JIX_RBTREE *make_tree(const char *name) { return JIX_RBtreeInit(name, JIX_RBTREE_KEY_IDENT, MSG_EXIT, nullptr); }

bool is_enabled(const JIX_SYSFUN_DEF2 *d) { return d->real_addr == nullptr; }

// Enables or disables one record; a record whose real pointer is its code
// pointer is left alone.
void set_enabled(JIX_SYSFUN_DEF2 *d, bool enable, JIX_SYSRTN_GENERIC stub) {
  if (d->real_addr == d->funct_addr) return;
  if (enable) {
    if (d->real_addr) {
      d->funct_addr = d->real_addr;
      d->real_addr = nullptr;
    }
  } else {
    if (!d->real_addr) d->real_addr = d->funct_addr;
    d->funct_addr = stub;
  }
}

// Visits every record of a tree in name order.
template <class F> void for_each_record(JIX_RBTREE *tree, F &&fn) {
  JIX_RBtreeTraverse_ID(tree, &fn, [](JIX_IDENT *, void *value, void *data) -> int {
    (*static_cast<F *>(data))(static_cast<JIX_SYSFUN_DEF2 *>(value));
    return 1;
  });
}

// Registers one record (steps 3 and 4 of registration).
bool add_one(JIX_RBTREE *tree, JIX_SYSFUN_DEF2 *def, bool is_function) {
  if (std::strstr(def->name, "::")) def->flags |= JIX_SYSFUN_DEF_F_METHOD;
  JIX_IDENT *id = JIX_IdentHash(def->name, 0, 0, MSG_RET, nullptr);
  if (!id) return false;
  auto *old = static_cast<JIX_SYSFUN_DEF2 *>(JIX_RBtreeSearch_ID(tree, id));
  if (!old) {
    if (!JIX_RBtreeInsert_ID(tree, id, def, nullptr, MSG_RET, nullptr)) return false;
    JIX_UicbNewJIXRoutine(id, 1, is_function ? 1 : 0);
    return true;
  }
  if (old == def) return true;
  def->flags |= old->flags & (JIX_SYSFUN_DEF_F_PROFILE | JIX_SYSFUN_DEF_F_STUB_RECORD);
  if ((old->flags & ~JIX_SYSFUN_DEF_F_DLM_STUB) != def->flags || old->arg_min != def->arg_min ||
      old->arg_max != def->arg_max) {
    *def = *old;
    JIX_Message(JIX_M_ADDRTNMISMATCH, MSG_RET, def->name);
    return false;
  }
  // A routine currently replaced by a stub stays replaced: the new code
  // becomes its real pointer.
  if (old->real_addr && old->real_addr != old->funct_addr) {
    def->real_addr = def->funct_addr;
    def->funct_addr = old->funct_addr;
  }
  // The tree keeps the old storage, which compiled code and caches point at.
  *old = *def;
  return true;
}

bool add_all(std::span<JIX_SYSFUN_DEF2> defs, bool is_function) {
  JIX_RBTREE *tree = is_function ? g_registry.functions : g_registry.procedures;
  for (JIX_SYSFUN_DEF2 &d : defs)
    if (!add_one(tree, &d, is_function)) return false;
  return true;
}

void add_fakes(JIX_RBTREE *tree, std::span<const char *const> names) {
  for (const char *name : names) {
    JIX_IDENT *id = JIX_IdentHash(name, 0, 0, MSG_EXIT, nullptr);
    JIX_RBtreeInsert_ID(tree, id, reinterpret_cast<void *>(1), nullptr, MSG_EXIT, nullptr);
  }
}

void register_core(std::span<JIX_SYSFUN_DEF2> defs, bool is_function) {
  for (JIX_SYSFUN_DEF2 &d : defs) d.flags |= JIX_SYSFUN_DEF_F_CORE;
  if (!add_all(defs, is_function))
    JIX_Message(JIX_M_INTERR, MSG_EXIT, "the core's built-in routine table could not be registered");
}

// Names of a STRING argument: its elements.
std::span<JIX_STRING> string_elements(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY)
    return {reinterpret_cast<JIX_STRING *>(v->value.arr->data), static_cast<size_t>(v->value.arr->n_elts)};
  return {&v->value.str, 1};
}

}  // namespace

void set_current_sysrtn(const JIX_SYSFUN_DEF2 *record) { g_current = record; }
// Records are registered mutable; the current one is only read through here.
JIX_SYSFUN_DEF2 *current_sysrtn() { return const_cast<JIX_SYSFUN_DEF2 *>(g_current); }

namespace {

[[noreturn]] void out_of_working_storage(const JIX_SYSFUN_DEF2 *d) {
  char purpose[160];
  std::snprintf(purpose, sizeof purpose, "working storage of %s", d->name ? d->name : "a routine");
  JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, purpose);
  __builtin_unreachable();  // MSG_LONGJMP does not return
}

}  // namespace

JIX_VPTR sysrtn_invoke(const JIX_SYSFUN_DEF2 *d, bool function, int argc, JIX_VPTR *argv, char *argk) {
  try {
    if (function) return reinterpret_cast<JIX_SYSRTN_FUN>(d->funct_addr)(argc, argv, argk);
    reinterpret_cast<JIX_SYSRTN_PRO>(d->funct_addr)(argc, argv, argk);
    return nullptr;
  } catch (const std::bad_alloc &) {
    out_of_working_storage(d);
  } catch (const std::length_error &) {
    out_of_working_storage(d);
  }
}

namespace {

bool is_argument(JIX_VPTR v, int argc, JIX_VPTR *argv) {
  return argv && std::find(argv, argv + argc, v) != argv + argc;
}

}  // namespace

void sysrtn_result_into(JIX_VPTR value, JIX_VPTR result, int argc, JIX_VPTR *argv) {
  if (is_argument(value, argc, argv))
    copy_keeping_source(value, result);
  else
    JIX_VarCopy(value, result);
}

void sysrtn_result_free(JIX_VPTR value, int argc, JIX_VPTR *argv) {
  if (value && (value->flags & JIX_VAR_TEMP) && !is_argument(value, argc, argv)) JIX_Deltmp(value);
}

JIX_VPTR sysrtn_argument_value(JIX_VPTR argument) {
  JIX_VPTR value = JIX_Gettmp();
  try {
    copy_keeping_source(argument, value);
  } catch (...) {
    JIX_Deltmp(value);
    throw;
  }
  return value;
}

void sysrtn_init() {
  if (g_registry.functions) return;
  g_registry.functions = builtin_tree(BuiltinTree::SystemFunctions);
  g_registry.procedures = builtin_tree(BuiltinTree::SystemProcedures);
  g_registry.fake_functions = builtin_tree(BuiltinTree::FakeSystemFunctions);
  g_registry.fake_procedures = builtin_tree(BuiltinTree::FakeSystemProcedures);
  for (const RoutineTable &t : core_routine_tables()) {
    register_core(t.functions, true);
    register_core(t.procedures, false);
  }
  add_fakes(g_registry.fake_functions, kFakeFunctions);
  add_fakes(g_registry.fake_procedures, kFakeProcedures);
}

std::vector<std::string> sysrtn_names(bool is_function) {
  std::vector<std::string> names;
  JIX_RBtreeTraverse_ID(sysrtn_tree(is_function), &names, [](JIX_IDENT *key, void *, void *data) -> int {
    static_cast<std::vector<std::string> *>(data)->push_back(key->name);
    return 1;
  });
  return names;
}

JIX_RBTREE *sysrtn_tree(bool is_function) {
  sysrtn_init();
  return is_function ? g_registry.functions : g_registry.procedures;
}

JIX_SYSFUN_DEF2 *sysrtn_lookup(bool is_function, const char *name) {
  return static_cast<JIX_SYSFUN_DEF2 *>(JIX_RBtreeSearchByName(sysrtn_tree(is_function), name));
}

bool sysrtn_is_fake(bool is_function, const char *name) {
  sysrtn_init();
  return JIX_RBtreeSearchByName(is_function ? g_registry.fake_functions : g_registry.fake_procedures, name) !=
         nullptr;
}

uint32_t mode_word2() { return g_mode_word2; }
void mode_word2_set(uint32_t bits, bool on) {
  if (on)
    g_mode_word2 |= bits;
  else
    g_mode_word2 &= ~bits;
}

JIX_SYSRTN_GENERIC sysrtn_disabled_stub(bool is_function) {
  return is_function ? rtn_code(disabled_function) : rtn_code(disabled_procedure);
}

void enable_sysrtn(int argc, JIX_VPTR argv[], char *argk) {
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    int disable;
    int exclusive;
    int functions;
    int special;
  };
  static const JIX_KW_ITEM kw_table[] = {
      {"DISABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, disable)},
      {"EXCLUSIVE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, exclusive)},
      {"FUNCTIONS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, functions)},
      {"SPECIAL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, special)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_VPTR plain[1] = {nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kw_table, plain, 1, &kw);

  std::span<JIX_STRING> names;
  if (n == 1) {
    if (plain[0]->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(plain[0]));
    names = string_elements(plain[0]);
  }

  if (kw.special) {
    if (kw.functions || kw.exclusive) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    static constexpr struct {
      const char *name;
      uint32_t bit;
    } kSpecial[] = {{"EXECUTE", kSpecialExecute},
                    {"CALL_FUNCTION", kSpecialCallFunction},
                    {"CALL_METHOD", kSpecialCallMethod},
                    {"CALL_PROCEDURE", kSpecialCallProcedure}};
    for (const JIX_STRING &s : names) {
      std::string name = string_text(s);
      for (const auto &sp : kSpecial)
        if (strcasecmp(name.c_str(), sp.name) == 0) mode_word2_set(sp.bit, kw.disable != 0);
    }
  } else {
    int options = (kw.disable ? JIX_SYSRTN_ENABLE_DISABLE : 0) | (kw.exclusive ? JIX_SYSRTN_ENABLE_EXCLUSIVE : 0);
    JIX_SysRtnEnable(kw.functions, names.data(), static_cast<int>(names.size()), options, nullptr);
  }
  if (kw._jix_kw_free) JIX_KWFree();
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_SysRtnAdd(JIX_SYSFUN_DEF2 *defs, int is_function, int count) {
  sysrtn_init();
  return add_all({defs, static_cast<size_t>(count > 0 ? count : 0)}, is_function != 0) ? 1 : 0;
}

int JIX_AddSystemRoutine(JIX_SYSFUN_DEF *defs, int is_function, int count) {
  if (count <= 0) return JIX_SysRtnAdd(nullptr, is_function, 0);
  auto *copies = static_cast<JIX_SYSFUN_DEF2 *>(
      JIX_MemAllocPerm(sizeof(JIX_SYSFUN_DEF2) * static_cast<size_t>(count),
                       "JIX_SYSFUN_DEF2 structs for JIX_AddSystemRoutine()", MSG_RET));
  if (!copies) return 0;
  for (int i = 0; i < count; i++) {
    const JIX_SYSFUN_DEF &old = defs[i];
    JIX_SYSFUN_DEF2 &d = copies[i];
    d.funct_addr = old.funct_addr;
    d.name = old.name;
    d.arg_min = old.arg_min & ~JIX_SYSFUN_DEF_KEYWORDS_BIT;
    d.arg_max = old.arg_max;
    d.flags = old.flags | ((old.arg_min & JIX_SYSFUN_DEF_KEYWORDS_BIT) ? JIX_SYSFUN_DEF_F_KEYWORDS : 0);
    d.real_addr = nullptr;
  }
  return JIX_SysRtnAdd(copies, is_function, count);
}

int JIX_SysRtnEnable(int is_function, JIX_STRING *names, int count, int options, JIX_SYSRTN_GENERIC stub) {
  if (!stub) stub = sysrtn_disabled_stub(is_function != 0);
  bool enable = !(options & JIX_SYSRTN_ENABLE_DISABLE);
  JIX_RBTREE *tree = sysrtn_tree(is_function != 0);
  if (options & JIX_SYSRTN_ENABLE_EXCLUSIVE)
    for_each_record(tree, [&](JIX_SYSFUN_DEF2 *d) { set_enabled(d, !enable, stub); });
  for (int i = 0; i < count; i++) {
    std::string name = string_text(names[i]);
    if (JIX_SYSFUN_DEF2 *d = sysrtn_lookup(is_function != 0, name.c_str())) set_enabled(d, enable, stub);
  }
  return 0;
}

int JIX_SysRtnNumEnabled(int is_function, int enabled) {
  int n = 0;
  for_each_record(sysrtn_tree(is_function != 0), [&](JIX_SYSFUN_DEF2 *d) {
    if (is_enabled(d) == (enabled != 0)) n++;
  });
  return n;
}

void JIX_SysRtnGetEnabledNames(int is_function, JIX_STRING *names, int enabled) {
  int i = 0;
  for_each_record(sysrtn_tree(is_function != 0), [&](JIX_SYSFUN_DEF2 *d) {
    if (is_enabled(d) == (enabled != 0)) JIX_StrStore(&names[i++], d->name);
  });
}

JIX_SYSRTN_GENERIC JIX_SysRtnGetRealPtr(int is_function, const char *name) {
  JIX_SYSFUN_DEF2 *d = sysrtn_lookup(is_function != 0, name);
  if (!d) return nullptr;
  if (d->flags & JIX_SYSFUN_DEF_F_DLM_STUB) d = JIX_DlmResolveRoutine(d);
  return d->real_addr ? d->real_addr : d->funct_addr;
}

const char *JIX_SysRtnGetCurrentName(void) { return g_current ? g_current->name : nullptr; }

int JIX_SysRtnIsRegisteredFunction(JIX_SYSFUN_DEF2 *def) {
  return def && def->name && sysrtn_lookup(true, def->name) == def ? 1 : 0;
}

void JIX_SysRtnResetSession(void) {
  for (bool is_function : {true, false}) {
    JIX_RBTREE *tree = sysrtn_tree(is_function);
    JIX_RBTREE *keep = make_tree("reset_session sysrtn scr");
    std::vector<JIX_SYSFUN_DEF2 *> stubs;
    for_each_record(tree, [&](JIX_SYSFUN_DEF2 *d) {
      if (d->flags & JIX_SYSFUN_DEF_F_CORE) {
        JIX_RBtreeInsert_ID(keep, JIX_IdentHash(d->name, 0, 0, MSG_EXIT, nullptr), d, nullptr, MSG_EXIT, nullptr);
      } else if (d->flags & JIX_SYSFUN_DEF_F_STUB_RECORD) {
        // Only records that came from the stub pool go back to it; a module's
        // own record marked as a stub is not the pool's memory.
        stubs.push_back(d);
      }
    });
    JIX_RBtreeClear(tree, nullptr, nullptr);
    for_each_record(keep, [&](JIX_SYSFUN_DEF2 *d) {
      JIX_RBtreeInsert_ID(tree, JIX_IdentHash(d->name, 0, 0, MSG_EXIT, nullptr), d, nullptr, MSG_EXIT, nullptr);
    });
    JIX_RBtreeFree(keep, nullptr, nullptr);
    for (JIX_SYSFUN_DEF2 *d : stubs) JIX_SysRtnStubFree(d);
  }
}

JIX_SYSFUN_DEF2 *JIX_SysRtnStubAlloc(int action, JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_SYSFUN_DEF2 *>(
      JIX_LinkNodeAlloc(&g_stub_pool, kStubsPerBlock, sizeof(JIX_SYSFUN_DEF2), kStubPurpose, action, errstate));
  if (d) {
    *d = JIX_SYSFUN_DEF2{};
    d->flags = JIX_SYSFUN_DEF_F_STUB_RECORD;
  }
  return d;
}

void JIX_SysRtnStubFree(JIX_SYSFUN_DEF2 *def) {
  if (def) JIX_LinkNodeFree(&g_stub_pool, def, sizeof(JIX_SYSFUN_DEF2));
}

}  // extern "C"
