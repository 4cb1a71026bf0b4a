// Objects and classes: class records made when their structure is defined,
// method caches, membership through superclasses, and the object life cycle
// with INIT and CLEANUP.
#include "runtime/obj.hpp"

#include <cstring>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "runtime/heap.hpp"
#include "runtime/ident.hpp"
#include "host/dlm.hpp"
#include "runtime/pending_services.hpp"
#include "runtime/rbtree.hpp"
#include "runtime/struct.hpp"
#include "runtime/sysrtn.hpp"

// Gives structure definitions a class record and runs methods on the heap variables that hold
// their instances. A class enters the Objects tree through the hook that the structure code calls,
// and its superclasses are kept by name and turned into pointers on first use. Method calls, INIT
// and CLEANUP included, meet in JIX_ObjCallMethodCore, which finds the routine through the class's
// two caches, runs it with the object as first argument and, for the life-cycle calls, decides
// whether the object stays. A session reset empties the caches and superclass pointers, so both
// must always be recoverable from names.
struct _jix_obj_def {
  JIX_IDENT *name;
  UCHAR flags;
  // Functions and procedures are cached apart, since one method name may exist as both. An entry
  // may stand for a routine inherited from a superclass, so it is valid only until the next
  // session reset.
  JIX_RBTREE *fun_methods;
  JIX_RBTREE *pro_methods;
  int32_t n_supers;
  JIX_OBJ_SESSION_RESET_FN session_reset;
  // Zero in a new record, and not used by the routines here.
  void *bridge;
  // The routine census (see routine_census) when INIT or CLEANUP was found
  // missing: the absence holds only while no routine has been added since.
  JIX_MEMINT no_init_census;
  JIX_MEMINT no_cleanup_census;
  // Both arrays lie in the same allocation as the record, directly behind it, so they must not be
  // freed on their own. An entry of supers is null until resolve_super fills it, while super_names
  // is the lasting source.
  JIX_OBJ_DEF **supers;
  JIX_IDENT **super_names;
};

namespace jix {
namespace {

constexpr JIX_MEMINT kMethodsPerBlock = 50;
// Shared by the method caches of all classes. Records are taken in JIX_ObjAddMethod and handed
// back in JIX_ObjResetSessionDefs, and both must pass the same record size.
JIX_LINKNODE_POOL g_method_pool{};

// The number of routines known by name. Adding a routine (a module's
// methods, or a compilation that defines CLASS::INIT) changes it, so a
// class's remembered "no INIT" is checked again after such a change.
JIX_MEMINT routine_census() {
  // Only the sum is compared, and for equality. If INIT was missed at a census of 500 and one
  // routine is then added, the sum is 501 and the next creation searches again.
  return JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::SystemFunctions)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::SystemProcedures)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::UserFunctions)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::UserProcedures));
}

// Null means that the variable is no object, holds no structure, or has a structure without a
// class record; callers have to test for it.
JIX_OBJ_DEF *class_of(JIX_HEAPVAR *hv) {
  if (!(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return hv->var.value.s.sdef ? hv->var.value.s.sdef->object : nullptr;
}

// Looks the superclass up by name the first time and keeps the pointer. A name that is not yet
// registered leaves the slot null, so a later call tries again once the class exists.
JIX_OBJ_DEF *resolve_super(JIX_OBJ_DEF *cls, int i) {
  if (!cls->supers[i] && cls->super_names[i])
    cls->supers[i] = static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), cls->super_names[i]));
  return cls->supers[i];
}

// The built-in routine CLASS::METHOD of the class or its nearest ancestor,
// superclasses searched depth first in INHERITS order.
JIX_SYSFUN_DEF2 *find_native(JIX_OBJ_DEF *cls, bool is_function, const char *method, int depth = 0) {
  // The depth limit ends the recursion if superclasses form a cycle; levels 0 to 64 are searched.
  if (!cls || depth > 64) return nullptr;
  // For class B that inherits A, the method SHOW is tried as B::SHOW and then as A::SHOW, so the
  // class's own routine overrides the inherited one.
  std::string name = std::string(cls->name->name) + "::" + method;
  if (JIX_SYSFUN_DEF2 *d = sysrtn_lookup(is_function, name.c_str())) return d;
  for (int i = 0; i < cls->n_supers; i++)
    if (JIX_SYSFUN_DEF2 *d = find_native(resolve_super(cls, i), is_function, method, depth + 1)) return d;
  return nullptr;
}

// Asks the class's own cache before the ancestor search. A hit found in an ancestor is stored
// under cls itself, which makes the next call a single tree lookup. A miss is not stored here, so
// an unknown method is searched again each time.
JIX_OBJ_METHOD *find_method(JIX_OBJ_DEF *cls, bool is_function, JIX_IDENT *method) {
  JIX_RBTREE *cache = is_function ? cls->fun_methods : cls->pro_methods;
  if (auto *e = static_cast<JIX_OBJ_METHOD *>(JIX_RBtreeSearch_ID(cache, method))) return e;
  JIX_SYSFUN_DEF2 *d = find_native(cls, is_function, method->name);
  if (!d) return nullptr;
  JIX_OBJ_METHOD entry{JIX_OBJ_METHOD_BUILTIN, d};
  return JIX_ObjAddMethod(is_function, method, &entry, cls);
}

// Identifiers are interned, so names are compared as pointers. A class counts as containing
// itself.
bool contains_class(JIX_OBJ_DEF *cls, JIX_IDENT *name, int depth) {
  if (cls->name == name) return true;
  if (depth > 64) return false;
  // The direct superclass names are checked before any is resolved, so a match is found even when
  // that superclass has no class record yet. Only then does the search descend.
  for (int i = 0; i < cls->n_supers; i++)
    if (cls->super_names[i] == name) return true;
  for (int i = 0; i < cls->n_supers; i++)
    if (JIX_OBJ_DEF *s = resolve_super(cls, i); s && contains_class(s, name, depth + 1)) return true;
  return false;
}

// Runs the class's own function before those of its superclasses. There is no record of visited
// classes, so a superclass reached along two inheritance paths is called once for each path.
void call_session_reset(JIX_OBJ_DEF *cls, JIX_HEAPVAR *hv, int depth) {
  if (!cls || depth > 64) return;
  if (cls->session_reset) cls->session_reset(hv);
  for (int i = 0; i < cls->n_supers; i++) call_session_reset(resolve_super(cls, i), hv, depth + 1);
}

JIX_OBJ_DEF *insert_hook(JIX_IDENT *name, JIX_IDENT **supers, int n, int action) {
  return JIX_ObjInsertDef(name, n, supers, 1, action);
}

// Classes come into being with their structures.
const bool g_hooks_installed = [] {
  StructClassHooks hooks;
  hooks.insert = insert_hook;
  // Removal only sets a flag, because objects and other classes may still point to the record.
  // JIX_ObjResetSessionDefs frees it later.
  hooks.mark_removed = [](JIX_OBJ_DEF *cls) { cls->flags |= JIX_OBJ_DEF_F_DROP; };
  set_struct_class_hooks(hooks);
  return true;
}();

// The first text of a string value, or an empty string.
std::string first_text(JIX_VPTR v) {
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                    : &v->value.str;
  // The text pointer is read only when the length is not zero.
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// Finds an existing identifier in upper case without creating one, so a mere question about a
// class name leaves no new identifier behind. Null stands for an empty or unknown name.
JIX_IDENT *lookup_upper(const std::string &text) {
  if (text.empty()) return nullptr;
  return JIX_IdentHash(text.c_str(), static_cast<int32_t>(text.size()), JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP,
                       MSG_RET, nullptr);
}

}  // namespace

// Destroys by way of CLEANUP. The link is handed on so that, when no CLEANUP routine runs, the
// record can be deleted at its known place in the table; an id that no longer exists is ignored.
void obj_destroy_record(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  if (hv) JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, hv, nullptr, 0, nullptr, nullptr, link, verbose);
}

void obj_session_reset(JIX_HEAPVAR *hv) { call_session_reset(class_of(hv), hv, 0); }

const char *obj_class_name(JIX_HEAPVAR *hv) {
  JIX_OBJ_DEF *cls = class_of(hv);
  return cls ? cls->name->name : nullptr;
}

JIX_LINKNODE_POOL &obj_method_pool() { return g_method_pool; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_OBJ_DEF *JIX_ObjInsertDef(JIX_IDENT *name, int n_supers, JIX_IDENT **supers, int create, int action) {
  JIX_RBTREE *objects = builtin_tree(BuiltinTree::Objects);
  // A class that exists is returned whatever create says. When supers is given it must repeat the
  // same names in the same order: (A, B) against (B, A) is reported as a conflicting definition. A
  // null supers skips the comparison.
  if (auto *found = static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(objects, name))) {
    if (supers) {
      bool same = found->n_supers == n_supers;
      for (int i = 0; same && i < n_supers; i++) same = found->super_names[i] == supers[i];
      if (!same) JIX_CompileError(JIX_M_SYMDEF, action, name->name);
    }
    return found;
  }
  if (!create) return nullptr;
  // One block holds the record, then the pointer array, then the name array. With two superclasses
  // and 8-byte pointers that is the record plus 2 * (8 + 8) = 32 bytes.
  size_t bytes = sizeof(JIX_OBJ_DEF) + static_cast<size_t>(n_supers) * (sizeof(JIX_OBJ_DEF *) + sizeof(JIX_IDENT *));
  auto *cls = static_cast<JIX_OBJ_DEF *>(JIX_MemAlloc(bytes, "creating new object definition", action));
  if (!cls) return nullptr;
  std::memset(cls, 0, bytes);
  cls->name = name;
  cls->n_supers = n_supers;
  cls->supers = reinterpret_cast<JIX_OBJ_DEF **>(cls + 1);
  cls->super_names = reinterpret_cast<JIX_IDENT **>(cls->supers + n_supers);
  for (int i = 0; supers && i < n_supers; i++) cls->super_names[i] = supers[i];
  cls->fun_methods = JIX_RBtreeInit("ObjFunMethods", JIX_RBTREE_KEY_IDENT, action, nullptr);
  // The second tree is made only if the first one was, so the test of pro_methods below covers the
  // failure of either.
  cls->pro_methods = cls->fun_methods ? JIX_RBtreeInit("ObjProMethods", JIX_RBTREE_KEY_IDENT, action, nullptr) : nullptr;
  // The class is registered last, so the Objects tree never holds a half-built record. On failure,
  // which returns here only if action allows it, what was made so far is released.
  if (!cls->pro_methods || !JIX_RBtreeInsert_ID(objects, name, cls, nullptr, action, nullptr)) {
    if (cls->fun_methods) JIX_RBtreeFree(cls->fun_methods, nullptr, nullptr);
    if (cls->pro_methods) JIX_RBtreeFree(cls->pro_methods, nullptr, nullptr);
    JIX_MemFreeMSG_INFO(cls, "object definition");
    return nullptr;
  }
  return cls;
}

// Finds the structure among the known ones first, and only then lets JIX_StructDefFindOrDefine try
// to define it. The result is never null, because a failure raises an error.
JIX_STRUCT_DEF *JIX_ObjRuntimeDefine(JIX_IDENT *name) {
  JIX_STRUCT_DEF *sdef = JIX_StructDefFind(name);
  if (!sdef) sdef = JIX_StructDefFindOrDefine(name);
  if (!sdef) JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, name->name);
  // A structure can exist without a class record; class_of would then yield null for its
  // instances, so the record is made before any object is.
  if (!sdef->object) struct_ensure_class(sdef, MSG_LONGJMP);
  return sdef;
}

JIX_OBJ_METHOD *JIX_ObjAddMethod(int is_function, JIX_IDENT *method, JIX_OBJ_METHOD *entry, JIX_OBJ_DEF *cls) {
  JIX_RBTREE *cache = is_function ? cls->fun_methods : cls->pro_methods;
  auto *e = static_cast<JIX_OBJ_METHOD *>(JIX_RBtreeSearch_ID(cache, method));
  // An existing record is overwritten in place instead of being replaced, so pointers handed out
  // earlier stay valid and see the new routine.
  if (!e) {
    e = static_cast<JIX_OBJ_METHOD *>(JIX_LinkNodeAlloc(&g_method_pool, kMethodsPerBlock, sizeof(JIX_OBJ_METHOD),
                                                         "method entry record", MSG_LONGJMP, nullptr));
    JIX_RBtreeInsert_ID(cache, method, e, nullptr, MSG_LONGJMP, nullptr);
  }
  *e = *entry;
  return e;
}

void JIX_ObjSetSessionResetFunc(JIX_STRUCT_DEF *sdef, JIX_OBJ_SESSION_RESET_FN fn) {
  if (sdef->object) sdef->object->session_reset = fn;
}

// Makes the bare object without calling INIT. An empty class name gives null, a name that cannot
// be defined raises an error, and for an array of names the first element counts.
JIX_HEAPVAR *JIX_ObjNewCreateBaseVar(JIX_VPTR name) {
  if (name->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(name));
  std::string text = first_text(name);
  if (text.empty()) return nullptr;
  JIX_IDENT *id = JIX_IdentHash(text.c_str(), static_cast<int32_t>(text.size()), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(id);
  JIX_MEMINT dim[1] = {1};
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStruct(sdef, 1, dim, &tmp, 1);
  JIX_HEAPVAR *hv;
  try {
    hv = JIX_HeapVarNew(JIX_TYP_OBJREF, tmp, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  } catch (...) {
    // The temporary descriptor has to be released on both paths; errors arrive as exceptions, so
    // the failing path needs its own release before the error goes on.
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return hv;
}

JIX_HEAPVAR *JIX_ObjValidate(JIX_HVID hvid, int action) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  // With MSG_LONGJMP the message does not return, so the caller gets a usable pointer. With an
  // action that returns, the result can be null.
  if (!hv) JIX_Message(JIX_M_OBJREF_BAD, action, JIX_HeapVarName(hvid, 0, 0));
  return hv;
}

JIX_VPTR JIX_ObjReference(JIX_VPTR v) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  // Two cases are told apart: id 0 is the null object, while a nonzero id that is not found refers
  // to an object that no longer exists.
  if (!hv) JIX_Message(id ? JIX_M_OBJREF_BAD : JIX_M_OBJ_NULLMETHOD, MSG_LONGJMP, JIX_VarName(v));
  return &hv->var;
}

int JIX_ObjContainsClassByID(JIX_OBJ_DEF *cls, JIX_IDENT *name) { return contains_class(cls, name, 0) ? 1 : 0; }

int JIX_ObjContainsClassByStr(JIX_OBJ_DEF *cls, const char *name, int length, int upper, int) {
  // A name that was never interned cannot belong to a class, so the answer is 0 without a search.
  JIX_IDENT *id = JIX_IdentHash(name, length, JIX_IDENT_F_LOOKUP | (upper ? JIX_IDENT_F_UPCASE : 0), MSG_RET, nullptr);
  return id ? JIX_ObjContainsClassByID(cls, id) : 0;
}

int JIX_ObjCallMethodCore(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc, JIX_VPTR *argv,
                          char *argk, JIX_HEAPVAR **link, int verbose, int try_procedure) {
  if (!(hv->flags & JIX_HV_OBJ)) return 0;
  // The id is kept because the routine may destroy the object. After the call hv may dangle, and
  // the object is looked up again by this id.
  const JIX_HVID id = hv->hvid;
  JIX_OBJ_DEF *cls = class_of(hv);
  const bool is_static = (hv->flags & JIX_HV_STATIC) != 0;
  const bool lifecycle = kind != JIX_OBJ_CALL_ORDINARY;
  bool is_function = true;
  bool as_procedure = false;
  JIX_OBJ_METHOD *entry = nullptr;
  if (kind == JIX_OBJ_CALL_INIT) {
    // While this flag is set, JIX_ObjDestroy refuses to destroy the object.
    hv->flags |= JIX_HV_IN_INIT;
    method = ident_predef(kPredef_INIT);
  } else if (kind == JIX_OBJ_CALL_CLEANUP) {
    // A CLEANUP that leads to another destruction of the same object ends here and reports
    // success, which prevents endless recursion. The outer call does the deletion.
    if (hv->flags & JIX_HV_DESTROYING) return 1;
    hv->flags |= JIX_HV_DESTROYING;
    is_function = false;
    method = ident_predef(kPredef_CLEANUP);
  } else {
    // For ordinary calls the presence of a result variable decides whether a function or a
    // procedure method is wanted.
    is_function = result != nullptr;
  }
  const JIX_MEMINT census = routine_census();
  // Skipping leaves entry null but not the function: a skipped INIT still succeeds and a skipped
  // CLEANUP still deletes the object. A remembered absence counts only while the census is the
  // same as when it was recorded.
  bool skip = !cls || (kind == JIX_OBJ_CALL_CLEANUP && is_static) ||
              (kind == JIX_OBJ_CALL_INIT && (cls->flags & JIX_OBJ_DEF_F_NOINIT) && cls->no_init_census == census) ||
              (kind == JIX_OBJ_CALL_CLEANUP && (cls->flags & JIX_OBJ_DEF_F_NOCLEANUP) &&
               cls->no_cleanup_census == census);
  if (!skip) {
    entry = find_method(cls, is_function, method);
    // A function call may fall back to a procedure method of the same name if the caller permits
    // it; the call then yields a null value as its result.
    if (!entry && kind == JIX_OBJ_CALL_ORDINARY && is_function && try_procedure) {
      entry = find_method(cls, false, method);
      if (entry) as_procedure = true, is_function = false;
    }
    // A missing INIT or CLEANUP is normal and is remembered with the census. A missing ordinary
    // method is an error.
    if (!entry) {
      if (kind == JIX_OBJ_CALL_INIT) cls->flags |= JIX_OBJ_DEF_F_NOINIT, cls->no_init_census = census;
      if (kind == JIX_OBJ_CALL_CLEANUP) cls->flags |= JIX_OBJ_DEF_F_NOCLEANUP, cls->no_cleanup_census = census;
      if (!lifecycle) {
        // The class is reported separately, so a qualified name loses its prefix: for A::SHOW the
        // message gets SHOW.
        const char *m = std::strstr(method->name, "::");
        JIX_Message(JIX_M_UPRO_UNDEFMETHOD, MSG_LONGJMP, cls->name->name, m ? m + 2 : method->name);
      }
    }
  }
  int status = 1;
  std::exception_ptr error;
  if (entry) {
    link = nullptr;  // the call may rebuild the table
    JIX_VARIABLE self{};
    self.type = JIX_TYP_OBJREF;
    self.flags = JIX_VAR_READONLY;
    // A static call has no object, so the routine receives the null reference. The carrier object
    // only served to find the class and is deleted before the routine runs; hv must not be used
    // after that.
    self.value.hvid = is_static ? 0 : id;
    if (is_static) JIX_HeapVarDelete(id, nullptr, 0);
    std::vector<JIX_VPTR> args;
    args.reserve(static_cast<size_t>(argc) + 1);
    args.push_back(&self);
    for (int i = 0; i < argc; i++) args.push_back(argv[i]);
    JIX_VPTR value = nullptr;
    bool counted = false;
    try {
      if (!(entry->flags & JIX_OBJ_METHOD_BUILTIN))
        JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "compiled methods cannot run without the interpreter");
      auto *d = static_cast<JIX_SYSFUN_DEF2 *>(entry->routine);
      if (d->flags & JIX_SYSFUN_DEF_F_DLM_STUB) d = JIX_DlmResolveRoutine(d);
      // Counts the arguments the routine's limits apply to, self included. Keywords follow the
      // positional arguments: with argc 3 and argk {0, 0, 1, 2} the count stops at 2, which is
      // self and one argument.
      int positional = argc + 1;
      if (argk) {
        if (!(d->flags & JIX_SYSFUN_DEF_F_KEYWORDS)) JIX_Message(JIX_M_KEYWORD_ILLEGAL, MSG_LONGJMP);
        positional = 0;
        while (positional <= argc && argk[positional] == '\0') positional++;
        positional = std::min(positional, argc + 1);
      }
      // The current routine is saved and put back on the normal and the failing path, so a method
      // called from another routine leaves its caller's entry in place.
      const JIX_SYSFUN_DEF2 *previous = current_sysrtn();
      set_current_sysrtn(d);
      try {
        if (positional < d->arg_min || (d->arg_max != JIX_SYSFUN_UNLIMITED && positional > d->arg_max))
          JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
        // Holds a reference to the object during the call. The flag counted tells the handler
        // below whether that reference was really taken, since the argument check can fail before
        // this point.
        if (!is_static) JIX_HeapIncrRefCount(&self.value.hvid, 1), counted = true;
        if (is_function)
          value = reinterpret_cast<JIX_SYSRTN_FUN>(d->funct_addr)(argc + 1, args.data(), argk);
        else
          reinterpret_cast<JIX_SYSRTN_PRO>(d->funct_addr)(argc + 1, args.data(), argk);
      } catch (...) {
        set_current_sysrtn(previous);
        throw;
      }
      set_current_sysrtn(previous);
      if (counted) counted = false, JIX_HeapDecrRefCount(&self.value.hvid, 1);
      if (as_procedure) value = JIX_GettmpNULL();
      if (kind == JIX_OBJ_CALL_INIT) {
        // INIT must return a true value for the object to survive; no value at all counts as
        // failure.
        status = value ? (JIX_VarIsTrue(value, JIX_VAR_ISTRUE_ARR_FALSE | JIX_VAR_ISTRUE_UNDEF_ERR) ? 1 : 0) : 0;
        if (value && (value->flags & JIX_VAR_TEMP)) JIX_Deltmp(value);
      } else if (result && value) {
        JIX_VarCopy(value, result);
      }
    } catch (...) {
      // The routine may have destroyed the object before it failed, so the reference is given back
      // only if the id is still found.
      if (counted && JIX_HeapVarHashFind(id)) JIX_HeapDecrRefCount(&self.value.hvid, 1);
      if (value && (value->flags & JIX_VAR_TEMP)) JIX_Deltmp(value);
      status = 0;
      // The error is held back and not thrown on at once, because the object's flags and a
      // possible deletion are still to be dealt with below.
      error = std::current_exception();
    }
  }
  if (lifecycle) {
    // If the routine has already removed the object, nothing is left to do. Otherwise the object
    // is deleted after CLEANUP in every case, even a failed one, and after INIT only when status
    // is 0.
    if (JIX_HEAPVAR *live = JIX_HeapVarHashFind(id)) {
      live->flags &= ~(JIX_HV_IN_INIT | JIX_HV_DESTROYING);
      if (kind == JIX_OBJ_CALL_CLEANUP || status == 0) {
        // The link is used only if it still points to this object. After a routine has run it is
        // null, and the deletion goes by id.
        if (link && *link == live)
          JIX_HeapVarDelete(0, link, verbose);
        else
          JIX_HeapVarDelete(id, nullptr, verbose);
      }
    }
  }
  if (error) std::rethrow_exception(error);
  return status;
}

int JIX_ObjCallMethod(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc, JIX_VPTR *argv,
                      char *argk, JIX_HEAPVAR **link, int verbose) {
  return JIX_ObjCallMethodCore(kind, method, hv, result, argc, argv, argk, link, verbose, 0);
}

int JIX_ObjCallMethodByStringEx(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv,
                                char *argk, int try_procedure) {
  // The caller's text is only read: the class part is split off in a copy.
  std::string method = name;
  // For "A.SHOW" with A an available structure, the call becomes static: an object of A is made
  // without INIT to carry the class, and it replaces the caller's hvid. If A is not available, the
  // name keeps its dot and is used whole.
  if (size_t dot = method.find('.'); dot != std::string::npos) {
    std::string cls = method.substr(0, dot);
    if (JIX_StructDefIsAvailable(cls.c_str())) {
      JIX_VARIABLE cname{};
      cname.type = JIX_TYP_STRING;
      cname.value.str.slen = static_cast<int32_t>(cls.size());
      cname.value.str.s = cls.data();
      JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&cname);
      if (hv) {
        hv->flags |= JIX_HV_STATIC;
        hvid = hv->hvid;
      }
      method = method.substr(dot + 1);
    }
  }
  // The method name is interned as spelled, without the upper-casing applied to class names.
  JIX_IDENT *mid = JIX_IdentHash(method.c_str(), static_cast<int32_t>(method.size()), 0, MSG_LONGJMP, nullptr);
  JIX_HEAPVAR *hv = JIX_ObjValidate(hvid, MSG_LONGJMP);
  return JIX_ObjCallMethodCore(JIX_OBJ_CALL_ORDINARY, mid, hv, result, argc, argv, argk, nullptr, 0, try_procedure);
}

int JIX_ObjCallMethodByString(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv,
                              char *argk) {
  return JIX_ObjCallMethodByStringEx(name, hvid, result, argc, argv, argk, 0);
}

JIX_VPTR JIX_ObjNew(int argc, JIX_VPTR argv[], char *argk) {
  // No argument, or a keyword in first place where the class name belongs, gives the null object
  // and no error.
  if (argc == 0 || (argk && argk[0] != '\0')) return JIX_GettmpObjRef(0);
  JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(argv[0]);
  if (!hv) return JIX_GettmpObjRef(0);
  const JIX_HVID id = hv->hvid;
  // The class name is dropped from argv but argk is not shifted, because self takes the class
  // name's place in the argument list and the keyword marks still line up. On failure the core has
  // already deleted the object.
  if (!JIX_ObjCallMethod(JIX_OBJ_CALL_INIT, nullptr, hv, nullptr, argc - 1, argv + 1, argk, nullptr, 0))
    return JIX_GettmpObjRef(0);
  // INIT can succeed and still have destroyed the object, so it is looked up again before its
  // count is touched.
  if (JIX_HEAPVAR *live = JIX_HeapVarHashFind(id)) live->refcount--;  // the creation count
  return JIX_GettmpObjRef(id);
}

void JIX_ObjDestroy(int argc, JIX_VPTR argv[], char *argk) {
  if (argc == 0 || (argk && argk[0] != '\0')) return;
  if (argv[0]->type != JIX_TYP_OBJREF) JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(argv[0]));
  const JIX_HVID *data = (argv[0]->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_HVID *>(argv[0]->value.arr->data)
                                                          : &argv[0]->value.hvid;
  JIX_MEMINT n = (argv[0]->flags & JIX_VAR_ARRAY) ? argv[0]->value.arr->n_elts : 1;
  // The ids are copied first, since a CLEANUP routine can change or free the array they came from.
  // A repeated id is harmless: the first pass deletes the object and the second finds nothing.
  std::vector<JIX_HVID> ids(data, data + n);
  for (JIX_HVID id : ids) {
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!hv || !(hv->flags & JIX_HV_OBJ)) continue;
    if (hv->flags & JIX_HV_IN_INIT) JIX_Message(JIX_M_OBJ_INITKILL, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
    if (hv->flags & JIX_HV_DESTROYING) continue;
    hv->flags |= JIX_HV_NOAUTO;
    JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, hv, nullptr, argc - 1, argv + 1, argk, nullptr, 0);
  }
}

JIX_VPTR JIX_ObjValid(int argc, JIX_VPTR argv[], char *argk) { return heap_valid(argc, argv, argk, JIX_HEAP_KIND_OBJ); }

JIX_VPTR JIX_ObjIsA(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->flags & JIX_VAR_NULL) return JIX_GettmpByte(0);
  if (v->type != JIX_TYP_OBJREF && v->type != JIX_TYP_STRING)
    JIX_Message(JIX_M_NOTSCLROBJREFORSTR, MSG_LONGJMP, JIX_VarName(v));
  // A second argument that is not a string, or names no known identifier, can match no class, and
  // the loop is not entered.
  JIX_IDENT *want = argv[1]->type == JIX_TYP_STRING ? lookup_upper(first_text(argv[1])) : nullptr;
  JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  JIX_VPTR result;
  UCHAR *out;
  if (v->flags & JIX_VAR_ARRAY) {
    out = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, v->value.arr->n_dim, v->value.arr->dim, 0, &result));
  } else {
    result = JIX_GettmpByte(0);
    out = &result->value.c;
  }
  if (!want) return result;
  // A scalar is read as an array of one element that starts at the value itself, so the loop needs
  // no separate case.
  const UCHAR *data = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_OBJ_DEF *cls = nullptr;
    if (v->type == JIX_TYP_OBJREF) {
      JIX_HVID id = reinterpret_cast<const JIX_HVID *>(data)[i];
      JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
      cls = hv ? class_of(hv) : nullptr;
    } else {
      const JIX_STRING &s = reinterpret_cast<const JIX_STRING *>(data)[i];
      JIX_IDENT *cid = lookup_upper(s.slen ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string());
      // A class given by name is only looked up, not defined. A structure whose class has not been
      // registered yet therefore answers 0.
      cls = cid ? static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), cid)) : nullptr;
    }
    out[i] = cls && contains_class(cls, want, 0) ? 1 : 0;
  }
  return result;
}

void JIX_ObjResetSessionDefs(void) {
  JIX_RBTREE *objects = builtin_tree(BuiltinTree::Objects);
  std::vector<JIX_OBJ_DEF *> keep;
  // Dropped classes are freed while the tree still holds their pointers. This works because the
  // walk goes on through the nodes and the later JIX_RBtreeClear gets no callback that would touch
  // the values.
  JIX_RBtreeTraverse_ID(objects, &keep, [](JIX_IDENT *, void *value, void *data) {
    auto *cls = static_cast<JIX_OBJ_DEF *>(value);
    auto free_entry = [](void *e, void *) { JIX_LinkNodeFree(&g_method_pool, e, sizeof(JIX_OBJ_METHOD)); };
    if (cls->flags & JIX_OBJ_DEF_F_DROP) {
      JIX_RBtreeFree(cls->fun_methods, free_entry, nullptr);
      JIX_RBtreeFree(cls->pro_methods, free_entry, nullptr);
      JIX_MemFreeMSG_INFO(cls, "object definition");
    } else {
      // A kept class loses its cached methods too, since an entry may have come from a superclass
      // that is being dropped; the next call searches again.
      JIX_RBtreeClear(cls->fun_methods, free_entry, nullptr);
      JIX_RBtreeClear(cls->pro_methods, free_entry, nullptr);
      static_cast<std::vector<JIX_OBJ_DEF *> *>(data)->push_back(cls);
    }
    return 1;
  });
  JIX_RBtreeClear(objects, nullptr, nullptr);
  for (JIX_OBJ_DEF *cls : keep) {
    for (int i = 0; i < cls->n_supers; i++) cls->supers[i] = nullptr;  // dropped classes are gone
    // Clearing removed the kept classes as well, so they are entered again under their names.
    // Their records did not move, and pointers held by structures stay valid.
    JIX_RBtreeInsert_ID(objects, cls->name, cls, nullptr, MSG_LONGJMP, nullptr);
  }
}

}  // extern "C"
