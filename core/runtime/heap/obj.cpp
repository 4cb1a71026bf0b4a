// Objects and classes: class records made when their structure is defined,
// method caches, membership through superclasses, and the object life cycle
// with INIT and CLEANUP.
#include "runtime/heap/obj.hpp"

#include <cstring>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "runtime/heap/heap.hpp"
#include "runtime/names/ident.hpp"
#include "host/dlm.hpp"
#include "host/objbridge.hpp"
#include "runtime/messages/native_trap.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

// One allocation holds the record and, right behind it, the arrays supers and super_names, so a
// single free releases all three. JIX_ObjInsertDef zeroes the block and no constructor runs, so
// members must be plain data for which all zero bits are a valid start.
struct _jix_obj_def {
  JIX_IDENT *name;
  // Holds JIX_OBJ_DEF_F_DROP, set when the record is to go at the next session reset, and the
  // NOINIT and NOCLEANUP marks, which count only together with their census below.
  UCHAR flags;
  // The two trees are caches keyed by method identifier. They hold inherited methods as well as
  // the class's own, each class having its own copy of the entry.
  JIX_RBTREE *fun_methods;
  JIX_RBTREE *pro_methods;
  int32_t n_supers;
  JIX_OBJ_SESSION_RESET_FN session_reset;
  // An opaque handle: here it is compared by address and tested for null, and a class that has one
  // lets its bridge resolve methods.
  void *bridge;
  // The routine census (see routine_census) when INIT or CLEANUP was found
  // missing: the absence holds only while no routine has been added since.
  JIX_MEMINT no_init_census;
  JIX_MEMINT no_cleanup_census;
  // The method epoch (see method_epoch) the caches were filled in, and the
  // methods found last, by kind (procedure, function): a call site that
  // calls one method again and again finds it by the identifier's address.
  uint64_t cache_epoch;
  // Index 0 is for procedures, 1 for functions. recent_entry points at nodes owned by the trees
  // above, so the pair must be forgotten whenever those nodes are freed.
  JIX_IDENT *recent_method[2];
  JIX_OBJ_METHOD *recent_entry[2];
  // Null until resolve_super finds the class by its name; super_names is the lasting record, and
  // supers can be emptied and filled again from it.
  JIX_OBJ_DEF **supers;
  JIX_IDENT **super_names;
};

namespace jix {
namespace {

constexpr JIX_MEMINT kMethodsPerBlock = 50;
JIX_LINKNODE_POOL g_method_pool{};

// The number of routines known by name. Adding a routine (a module's
// methods, or a compilation that defines CLASS::INIT) changes it, so a
// class's remembered "no INIT" is checked again after such a change.
JIX_MEMINT routine_census() {
  // Compiled and built-in routines of both kinds are summed, since INIT or CLEANUP may come from
  // either sort.
  return JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::SystemFunctions)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::SystemProcedures)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::UserFunctions)) +
         JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::UserProcedures));
}

// What the method caches hold stays right until a method routine is
// compiled or registered (an earlier class in the search order may now
// have it, or the routine found is another) or a class is defined (a
// superclass named before it existed now resolves): each bumps the epoch,
// and a class's caches filled in an earlier epoch are emptied at its next
// lookup.
uint64_t g_method_epoch = 1;

// The size must be the one JIX_ObjAddMethod passes when it takes the node from the pool.
void free_method_entry(void *e, void *) { JIX_LinkNodeFree(&g_method_pool, e, sizeof(JIX_OBJ_METHOD)); }

void forget_recent(JIX_OBJ_DEF *cls) {
  cls->recent_method[0] = cls->recent_method[1] = nullptr;
  cls->recent_entry[0] = cls->recent_entry[1] = nullptr;
}

// Empties the class's caches when they are of an earlier epoch.
void caches_current(JIX_OBJ_DEF *cls) {
  // For example, caches filled in epoch 5 are left alone until a method is compiled and the epoch
  // becomes 6; the next lookup on this class empties both trees and stamps 6. Classes that are not
  // looked up cost nothing.
  if (cls->cache_epoch == g_method_epoch) return;
  JIX_RBtreeClear(cls->fun_methods, free_method_entry, nullptr);
  JIX_RBtreeClear(cls->pro_methods, free_method_entry, nullptr);
  forget_recent(cls);
  cls->cache_epoch = g_method_epoch;
}

// The cached entry of the method, by kind, or null.
JIX_OBJ_METHOD *cached_method(JIX_OBJ_DEF *cls, bool is_function, JIX_IDENT *method) {
  // This has to come before the test of recent_method: in an older epoch the remembered entry may
  // belong to another routine, and the clearing frees the node it points to.
  caches_current(cls);
  const int k = is_function ? 1 : 0;
  if (cls->recent_method[k] == method) return cls->recent_entry[k];
  auto *e =
      static_cast<JIX_OBJ_METHOD *>(JIX_RBtreeSearch_ID(is_function ? cls->fun_methods : cls->pro_methods, method));
  if (e) {
    // Only a hit is remembered. A miss leaves the pair as it was, so an unknown method is searched
    // for again at each call.
    cls->recent_method[k] = method;
    cls->recent_entry[k] = e;
  }
  return e;
}

// The class is found through the structure definition of the heap variable's value. A pointer heap
// variable, or one whose value is no structure, gives null, and callers must allow for that.
JIX_OBJ_DEF *class_of(JIX_HEAPVAR *hv) {
  if (!(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return hv->var.value.s.sdef ? hv->var.value.s.sdef->object : nullptr;
}

JIX_OBJ_DEF *resolve_super(JIX_OBJ_DEF *cls, int i) {
  // A superclass may be named in INHERITS before it is defined. While the name is not found the
  // slot stays null and the next call tries again; once found, the pointer is kept until
  // JIX_ObjResetSessionDefs empties it.
  if (!cls->supers[i] && cls->super_names[i])
    cls->supers[i] =
        static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), cls->super_names[i]));
  return cls->supers[i];
}

// The routine CLASS::METHOD of the class itself: a compiled one first, then a
// built-in one.
bool own_method(JIX_OBJ_DEF *cls, bool is_function, const char *method, JIX_OBJ_METHOD &out) {
  // Class SHAPE and method DRAW give the text "SHAPE::DRAW", under which both compiled and
  // built-in methods are known.
  std::string name = std::string(cls->name->name) + "::" + method;
  JIX_IDENT *id = JIX_IdentHash(name.c_str(), static_cast<int32_t>(name.size()),
                                JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  // Without an identifier there can be no compiled routine of that name, but the built-in table is
  // searched by text and is still tried below.
  if (id) {
    auto tree = is_function ? BuiltinTree::UserFunctions : BuiltinTree::UserProcedures;
    auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(builtin_tree(tree), id));
    // A routine record can exist without code; it does not count as a method, and the search goes
    // on to a built-in one.
    if (r && r->code_len > 0) {
      out = JIX_OBJ_METHOD{0, r};
      return true;
    }
  }
  if (JIX_SYSFUN_DEF2 *d = sysrtn_lookup(is_function, name.c_str())) {
    out = JIX_OBJ_METHOD{JIX_OBJ_METHOD_BUILTIN, d};
    return true;
  }
  return false;
}

// Identifiers are compared by address, so name must come from the identifier table with its case
// folded as for class names.
bool contains_class(JIX_OBJ_DEF *cls, JIX_IDENT *name, int depth) {
  if (cls->name == name) return true;
  // Classes that inherit in a circle would recurse without end; the limit cuts such a walk off and
  // the branch counts as not containing the class.
  if (depth > 64) return false;
  // The direct names are compared before any is resolved, so a superclass counts as an ancestor
  // even while its own definition is still unknown.
  for (int i = 0; i < cls->n_supers; i++)
    if (cls->super_names[i] == name) return true;
  for (int i = 0; i < cls->n_supers; i++)
    if (JIX_OBJ_DEF *s = resolve_super(cls, i); s && contains_class(s, name, depth + 1)) return true;
  return false;
}


// A method name of the form CLASS::METHOD names the class to search, which
// must be the object's class or one of its ancestors; the plain method name
// is returned.
JIX_IDENT *split_qualified(JIX_OBJ_DEF *cls, JIX_IDENT *method, JIX_OBJ_DEF *&search) {
  // For an object of class CIRCLE and the method SHAPE::DRAW, search becomes the record of SHAPE
  // and DRAW is returned. Without "::" search is left untouched, so the caller must set it to the
  // object's own class first.
  const char *sep = std::strstr(method->name, "::");
  if (!sep) return method;
  std::string cname(method->name, static_cast<size_t>(sep - method->name));
  JIX_IDENT *cid =
      JIX_IdentHash(cname.c_str(), static_cast<int32_t>(cname.size()), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  auto *named = static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), cid));
  // Both tests are needed: contains_class accepts a direct superclass by name alone, and without a
  // class record there would be nothing to search.
  if (!named || !contains_class(cls, cid, 0))
    JIX_Message(JIX_M_OBJ_NOTSUPERCLASS, MSG_LONGJMP, cid->name, cls->name->name);
  search = named;
  return JIX_IdentHash(sep + 2, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// Runs a compiled method with SELF first among the arguments; a function's
// result temporary (null for a procedure).
JIX_VPTR run_compiled(PROBLK *r, bool is_function, int argc, JIX_VPTR *argv, char *argk) {
  // Zeroing the block makes result null unless the call fills it in, which is what a procedure's
  // caller gets. argc and argv already include SELF here.
  JIX_SYSPROC_CALL call{};
  call.is_function = is_function ? 1 : 0;
  call.argc = argc;
  call.name = r->name;
  call.routine = r;
  call.argv = argv;
  call.argk = argk;
  JIX_InterpCallFromSysproc(&call);
  return call.result;
}

// Adapts the argument order of the structure hook and always asks for creation, so defining a
// structure makes its class record or checks the one that exists.
JIX_OBJ_DEF *insert_hook(JIX_IDENT *name, JIX_IDENT **supers, int n, int action) {
  return JIX_ObjInsertDef(name, n, supers, 1, action);
}

// Constant initialization comes before any dynamic initialization, so a loader set by another
// static initializer is not overwritten. Null means none, and the lifecycle call tests for it.
constinit MethodFileLoader g_method_file_loader = nullptr;

// Classes come into being with their structures.
const bool g_hooks_installed = [] {
  StructClassHooks hooks;
  hooks.insert = insert_hook;
  // The record is only marked. Other classes may still point at it through supers, so
  // JIX_ObjResetSessionDefs frees it and empties those pointers in the same pass.
  hooks.mark_removed = [](JIX_OBJ_DEF *cls) { cls->flags |= JIX_OBJ_DEF_F_DROP; };
  // A class without a structure was made by compiling its definition (with
  // its superclasses) and never defined: it goes with the session, or a
  // later definition of the name would inherit those superclasses.
  hooks.mark_orphans = [] {
    JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::Objects), nullptr, [](JIX_IDENT *name, void *value, void *) {
      if (!JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::GlobalStruct), name))
        static_cast<JIX_OBJ_DEF *>(value)->flags |= JIX_OBJ_DEF_F_DROP;
      return 1;
    });
  };
  set_struct_class_hooks(hooks);
  return true;
}();

// The first text of a string value, or an empty string.
std::string first_text(JIX_VPTR v) {
  // An array is read at its first element only. The length decides whether the text pointer is
  // read at all, so an empty string may carry a null pointer.
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                   : &v->value.str;
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

JIX_IDENT *lookup_upper(const std::string &text) {
  // Null stands for both an empty text and a name without an identifier; callers take either as
  // "no such class".
  if (text.empty()) return nullptr;
  return JIX_IdentHash(text.c_str(), static_cast<int32_t>(text.size()), JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP,
                       MSG_RET, nullptr);
}

}  // namespace

void obj_destroy_record(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose) {
  // An id that no longer exists is passed over. link is the place in the chain that refers to the
  // record, which lets the deletion go through it when no method has run in between.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  if (hv) JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, hv, nullptr, 0, nullptr, nullptr, link, verbose);
}

// The hold is a flag and not a count. A caller that gets false, because the object is gone or
// already held, must not release it, or it would end the hold of the one that got true.
bool obj_hold(JIX_HVID hvid) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  if (!hv || (hv->flags & kHeapHeld)) return false;
  hv->flags |= kHeapHeld;
  return true;
}

void obj_release(JIX_HVID hvid) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  if (!hv) return;
  // Read before the flags are cleared on the next line. It was set by an OBJ_DESTROY that met the
  // held object and left the destruction to this call; CLEANUP then runs here without arguments.
  const bool destroy = (hv->flags & kHeapDestroyHeld) != 0;
  hv->flags &= ~(kHeapHeld | kHeapDestroyHeld);
  if (destroy && !(hv->flags & JIX_HV_DESTROYING))
    heap_release(
        [hv] { JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, hv, nullptr, 0, nullptr, nullptr, nullptr, 0); });
}

// class_of may give null here, which JIX_ObjCallSessionReset accepts and ignores.
void obj_session_reset(JIX_HEAPVAR *hv) { JIX_ObjCallSessionReset(class_of(hv), hv); }

const char *obj_class_name(JIX_HEAPVAR *hv) {
  JIX_OBJ_DEF *cls = class_of(hv);
  return cls ? cls->name->name : nullptr;
}

JIX_LINKNODE_POOL &obj_method_pool() { return g_method_pool; }

void obj_set_method_file_loader(MethodFileLoader load) { g_method_file_loader = load; }

JIX_IDENT *obj_class_ident(JIX_OBJ_DEF *cls) { return cls->name; }
void *obj_class_bridge(JIX_OBJ_DEF *cls) { return cls->bridge; }
void obj_set_class_bridge(JIX_OBJ_DEF *cls, void *bridge) { cls->bridge = bridge; }

namespace {
JIX_OBJ_DEF *first_with_bridge(JIX_OBJ_DEF *cls, void *const *bridges, int n, int depth) {
  // The class itself is tested before its superclasses, which are taken depth first in INHERITS
  // order, so the nearest match on the first branch wins.
  if (!cls || depth > 64) return nullptr;
  // A class without a bridge is passed over even if the list should contain a null.
  if (cls->bridge && std::find(bridges, bridges + n, cls->bridge) != bridges + n) return cls;
  for (int i = 0; i < cls->n_supers; i++)
    if (JIX_OBJ_DEF *found = first_with_bridge(resolve_super(cls, i), bridges, n, depth + 1)) return found;
  return nullptr;
}
}  // namespace

JIX_OBJ_DEF *obj_first_class_with_bridge(JIX_VPTR self, void *const *bridges, int n) {
  // self is the instance structure, not an object reference; anything else gives null in place of
  // an error.
  if (!self || self->type != JIX_TYP_STRUCT || !self->value.s.sdef) return nullptr;
  return first_with_bridge(self->value.s.sdef->object, bridges, n, 0);
}

std::vector<JIX_IDENT *> obj_superclass_names(JIX_IDENT *name) {
  auto *cls = static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), name));
  if (!cls) return {};
  // The names are returned whether or not the superclasses are defined yet. An unknown class and a
  // class without superclasses both give an empty vector.
  return std::vector<JIX_IDENT *>(cls->super_names, cls->super_names + cls->n_supers);
}

JIX_HEAPVAR *obj_receiver(JIX_VPTR receiver) {
  // The id separates two errors: 0 is the null object and reports JIX_M_OBJ_NULLMETHOD, while an
  // id that finds no object reports JIX_M_OBJREF_BAD.
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, receiver);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ))
    JIX_Message(id ? JIX_M_OBJREF_BAD : JIX_M_OBJ_NULLMETHOD, MSG_LONGJMP, JIX_VarName(receiver));
  return hv;
}

// Constant cost however many classes there are: each class notices the new epoch in caches_current
// at its next lookup.
void obj_methods_changed() { ++g_method_epoch; }

// Looks in the cache alone and starts no search. False therefore means "not found so far", not
// that the class lacks the method; a cached compiled routine must also still have code.
bool obj_method_known(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function) {
  JIX_OBJ_DEF *cls = class_of(hv);
  JIX_OBJ_METHOD *e = cls ? cached_method(cls, is_function, method) : nullptr;
  return e && ((e->flags & JIX_OBJ_METHOD_BUILTIN) || static_cast<PROBLK *>(e->routine)->code_len > 0);
}

JIX_SYSFUN_DEF2 *obj_builtin_method(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function) {
  JIX_OBJ_DEF *cls = class_of(hv);
  // A qualified name would need split_qualified, which can raise an error; this query answers null
  // for it instead.
  if (!cls || std::strstr(method->name, "::")) return nullptr;
  JIX_OBJ_METHOD *e = JIX_ObjFindMethod(cls, is_function, method, 0, &hv->var);
  return e && (e->flags & JIX_OBJ_METHOD_BUILTIN) ? static_cast<JIX_SYSFUN_DEF2 *>(e->routine) : nullptr;
}

int obj_call_method(JIX_IDENT *method, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv) {
  // The id is validated with MSG_LONGJMP, so hv is not null on the next line. Whether result is
  // given decides between a function and a procedure call.
  JIX_HEAPVAR *hv = JIX_ObjValidate(hvid, MSG_LONGJMP);
  return JIX_ObjCallMethodCore(JIX_OBJ_CALL_ORDINARY, method, hv, result, argc, argv, nullptr, nullptr, 0, 0);
}

// Checks SELF when CLASS::METHOD is called like a plain routine: the object's class must be CLASS
// or descend from it. A name without "::" has nothing to check.
void obj_check_method_self(const char *method, JIX_VPTR self) {
  const char *sep = std::strstr(method, "::");
  if (!sep) return;
  if (self->type != JIX_TYP_OBJREF) JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(self));
  JIX_OBJ_DEF *cls = class_of(obj_receiver(self));
  JIX_IDENT *cid =
      JIX_IdentHash(method, static_cast<int32_t>(sep - method), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  if (!cls || !contains_class(cls, cid, 0))
    JIX_Message(JIX_M_OBJ_NOTSUPERCLASS, MSG_LONGJMP, cid->name, cls ? cls->name->name : "");
}

void *obj_method_for_call(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function, bool &builtin) {
  JIX_OBJ_DEF *cls = class_of(hv);
  if (!cls) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(hv->hvid, 0, 1));
  // Set before the split, which changes it only for a qualified name.
  JIX_OBJ_DEF *search = cls;
  method = split_qualified(cls, method, search);
  JIX_OBJ_METHOD *e = JIX_ObjFindMethod(search, is_function, method, 0, &hv->var);
  if (!e) JIX_Message(JIX_M_UPRO_UNDEFMETHOD, MSG_LONGJMP, search->name->name, method->name);
  // Tells the caller what the returned pointer is: a JIX_SYSFUN_DEF2 when true, a PROBLK when
  // false.
  builtin = (e->flags & JIX_OBJ_METHOD_BUILTIN) != 0;
  return e->routine;
}

}  // namespace jix

using namespace jix;

extern "C" {

// The method of the class or of its nearest ancestor, superclasses searched
// depth first in INHERITS order; what is found is cached in the class.
// self, when given, is the object's instance data, which a bridge class asks
// its bridge about. depth counts the superclass levels already descended
// (0 for a caller).
JIX_OBJ_METHOD *JIX_ObjFindMethod(JIX_OBJ_DEF *cls, int is_function, JIX_IDENT *method, int depth, JIX_VPTR self) {
  if (!cls || depth > 64) return nullptr;
  if (JIX_OBJ_METHOD *e = cached_method(cls, is_function != 0, method)) return e;
  JIX_OBJ_METHOD entry{};
  bool found = own_method(cls, is_function, method->name, entry);
  // The bridge comes after the class's own routines and before its superclasses, so a written
  // method overrides a bridged one. Without instance data the bridge cannot be asked and is passed
  // over.
  if (!found && cls->bridge && self) {
    char full_name[JIX_OBJ_BRIDGE_NAME_LEN];
    if (JIX_SYSFUN_DEF2 *d = JIX_ObjBridgeResolveMethod(self, cls, method->name, full_name, is_function ? 1 : 0)) {
      entry = JIX_OBJ_METHOD{JIX_OBJ_METHOD_BUILTIN, d};
      found = true;
    }
  }
  // The recursion caches in each class it returns through. If C inherits B, B inherits A, and only
  // A has DRAW, one lookup on C leaves entries in A, B and C.
  for (int i = 0; !found && i < cls->n_supers; i++)
    if (JIX_OBJ_METHOD *e = JIX_ObjFindMethod(resolve_super(cls, i), is_function, method, depth + 1, self)) {
      // Copied by value, because the node belongs to the superclass's cache and can be freed
      // independently of this one.
      entry = *e;
      found = true;
    }
  // The result points into the cache and is good until the caches are next emptied. Callers should
  // take routine and flags from it before running anything that may compile or define.
  return found ? JIX_ObjAddMethod(is_function, method, &entry, cls) : nullptr;
}

void JIX_ObjCallSessionReset(JIX_OBJ_DEF *cls, JIX_HEAPVAR *hv) {
  // Depth of the superclass walk, which stops classes that inherit in a circle.
  static int depth = 0;
  // Null ends the walk too, which covers superclasses that are not resolved.
  if (!cls || depth > 64) return;
  // The class's own function runs before those of its superclasses, so it still finds their part
  // of the object in place.
  if (cls->session_reset) cls->session_reset(hv);
  // The destructor lowers the shared depth even when a reset function further up unwinds;
  // otherwise later walks would start too deep and stop early.
  struct Level {
    Level() { ++depth; }
    ~Level() { --depth; }
  } level;
  for (int i = 0; i < cls->n_supers; i++) JIX_ObjCallSessionReset(resolve_super(cls, i), hv);
}

JIX_OBJ_DEF *JIX_ObjInsertDef(JIX_IDENT *name, int n_supers, JIX_IDENT **supers, int create, int action) {
  JIX_RBTREE *objects = builtin_tree(BuiltinTree::Objects);
  if (auto *found = static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(objects, name))) {
    // With supers null the call is a pure lookup. Otherwise the count and the order must match:
    // INHERITS A, B followed by INHERITS B, A is reported as a redefinition.
    if (supers) {
      bool same = found->n_supers == n_supers;
      for (int i = 0; same && i < n_supers; i++) same = found->super_names[i] == supers[i];
      if (!same) JIX_CompileError(JIX_M_SYMDEF, action, name->name);
    }
    return found;
  }
  if (!create) return nullptr;
  // Room for both arrays follows the record. With 8-byte pointers, two superclasses add 2 * (8 +
  // 8) = 32 bytes.
  size_t bytes = sizeof(JIX_OBJ_DEF) + static_cast<size_t>(n_supers) * (sizeof(JIX_OBJ_DEF *) + sizeof(JIX_IDENT *));
  auto *cls = static_cast<JIX_OBJ_DEF *>(JIX_MemAlloc(bytes, "creating new object definition", action));
  if (!cls) return nullptr;
  std::memset(cls, 0, bytes);
  cls->name = name;
  cls->n_supers = n_supers;
  cls->supers = reinterpret_cast<JIX_OBJ_DEF **>(cls + 1);
  cls->super_names = reinterpret_cast<JIX_IDENT **>(cls->supers + n_supers);
  // When no names are given the slots stay null from the memset, and resolve_super leaves such a
  // slot alone.
  for (int i = 0; supers && i < n_supers; i++) cls->super_names[i] = supers[i];
  cls->cache_epoch = g_method_epoch;
  cls->fun_methods = JIX_RBtreeInit("ObjFunMethods", JIX_RBTREE_KEY_IDENT, action, nullptr);
  // The second tree is made only if the first was, so the test of pro_methods below covers the
  // failure of either.
  cls->pro_methods = cls->fun_methods ? JIX_RBtreeInit("ObjProMethods", JIX_RBTREE_KEY_IDENT, action, nullptr)
                                      : nullptr;
  if (!cls->pro_methods || !JIX_RBtreeInsert_ID(objects, name, cls, nullptr, action, nullptr)) {
    // Whatever was made is undone piece by piece. The class has not entered the tree of classes at
    // this point, so nothing else refers to it.
    if (cls->fun_methods) JIX_RBtreeFree(cls->fun_methods, nullptr, nullptr);
    if (cls->pro_methods) JIX_RBtreeFree(cls->pro_methods, nullptr, nullptr);
    JIX_MemFreeMSG_INFO(cls, "object definition");
    return nullptr;
  }
  // Lookups in other classes may have ended at this name while it was unresolved, or found a
  // method further along the search order; the new epoch makes them search again.
  obj_methods_changed();
  return cls;
}

JIX_STRUCT_DEF *JIX_ObjRuntimeDefine(JIX_IDENT *name) {
  JIX_STRUCT_DEF *sdef = JIX_StructDefFind(name);
  // Defining the structure may fail and give null, which becomes an error here; callers therefore
  // get a definition in every case that returns.
  if (!sdef) sdef = JIX_StructDefFindOrDefine(name);
  if (!sdef) JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, name->name);
  // A structure defined as plain data has no class record yet and is given one, so that it can be
  // used as an object.
  if (!sdef->object) struct_ensure_class(sdef, MSG_LONGJMP);
  return sdef;
}

JIX_OBJ_METHOD *JIX_ObjAddMethod(int is_function, JIX_IDENT *method, JIX_OBJ_METHOD *entry, JIX_OBJ_DEF *cls) {
  // Needed before the insertion: an entry put into caches of an earlier epoch would be thrown away
  // at the next lookup.
  caches_current(cls);
  JIX_RBTREE *cache = is_function ? cls->fun_methods : cls->pro_methods;
  auto *e = static_cast<JIX_OBJ_METHOD *>(JIX_RBtreeSearch_ID(cache, method));
  // An existing node is overwritten in place. Its address does not change, so a recent_entry that
  // points at it remains right.
  if (!e) {
    e = static_cast<JIX_OBJ_METHOD *>(JIX_LinkNodeAlloc(&g_method_pool, kMethodsPerBlock, sizeof(JIX_OBJ_METHOD),
                                                        "method entry record", MSG_LONGJMP, nullptr));
    JIX_RBtreeInsert_ID(cache, method, e, nullptr, MSG_LONGJMP, nullptr);
  }
  *e = *entry;
  return e;
}

void JIX_ObjSetSessionResetFunc(JIX_STRUCT_DEF *sdef, JIX_OBJ_SESSION_RESET_FN fn) {
  // A structure that has no class record is ignored silently, so the class must be made before its
  // reset function is set.
  if (sdef->object) sdef->object->session_reset = fn;
}

JIX_HEAPVAR *JIX_ObjNewCreateBaseVar(JIX_VPTR name) {
  if (name->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(name));
  std::string text = first_text(name);
  // An empty name is not an error: null is returned, and OBJ_NEW turns that into the null object.
  if (text.empty()) return nullptr;
  JIX_IDENT *id =
      JIX_IdentHash(text.c_str(), static_cast<int32_t>(text.size()), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(id);
  JIX_MEMINT dim[1] = {1};
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStruct(sdef, 1, dim, &tmp, 1);
  JIX_HEAPVAR *hv;
  // The heap variable takes over the temporary's value, but the temporary itself must be released
  // on both paths, also when making the heap variable unwinds.
  try {
    hv = JIX_HeapVarNew(JIX_TYP_OBJREF, tmp, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return hv;
}

JIX_HEAPVAR *JIX_ObjValidate(JIX_HVID hvid, int action) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  // Null comes back only for an action that returns from JIX_Message; with MSG_LONGJMP the caller
  // can use the result without a test.
  if (!hv) JIX_Message(JIX_M_OBJREF_BAD, action, JIX_HeapVarName(hvid, 0, 0));
  return hv;
}

JIX_VPTR JIX_ObjReference(JIX_VPTR v) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv) JIX_Message(id ? JIX_M_OBJREF_BAD : JIX_M_OBJ_NULLMETHOD, MSG_LONGJMP, JIX_VarName(v));
  // This is the variable inside the heap record, not a copy: it is good only while the heap
  // variable exists.
  return &hv->var;
}

// Accepts an object reference, the instance structure itself, or, with v null, a heap variable id.
// check 0 leaves out the tests of structure and class, and the caller must then vouch for both.
UCHAR *JIX_ObjGetInstanceData(JIX_VPTR v, JIX_HVID hvid, const char *class_name, int check) {
  JIX_VPTR inst = v;
  if (v && v->type == JIX_TYP_OBJREF) {
    inst = JIX_ObjReference(v);
  } else if (v) {
    if (check && (v->type != JIX_TYP_STRUCT || !v->value.s.sdef || !v->value.s.sdef->object))
      JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(v));
  } else {
    JIX_HEAPVAR *hv = hvid ? JIX_HeapVarHashFind(hvid) : nullptr;
    if (!hv || !(hv->flags & JIX_HV_OBJ))
      JIX_Message(hvid ? JIX_M_OBJREF_BAD : JIX_M_OBJ_NULLMETHOD, MSG_LONGJMP, JIX_HeapVarName(hvid, 0, 1));
    inst = &hv->var;
  }
  JIX_STRUCT_DEF *sdef = inst->value.s.sdef;
  // The name is looked up without case folding, so class_name must be written in upper case as
  // class identifiers are.
  if (check && (!sdef->object || !JIX_ObjContainsClassByStr(sdef->object, class_name, 0, 0, MSG_RET)))
    JIX_Message(JIX_M_OBJ_NOTSUPERCLASS, MSG_LONGJMP, class_name, sdef->id ? sdef->id->name : "");
  // The fields of a class begin at its tag CLASS_TOP. For SHAPE the offset of SHAPE_TOP is added
  // to the data address, which finds SHAPE's part also inside an object of a subclass that puts
  // its own fields first.
  std::string top = std::string(class_name) + "_TOP";
  return inst->value.s.arr->data + JIX_StructTagInfoByName(sdef, top.c_str(), MSG_LONGJMP, nullptr);
}

int JIX_ObjContainsClassByID(JIX_OBJ_DEF *cls, JIX_IDENT *name) { return contains_class(cls, name, 0) ? 1 : 0; }

int JIX_ObjContainsClassByStr(JIX_OBJ_DEF *cls, const char *name, int length, int upper, int) {
  JIX_IDENT *id =
      JIX_IdentHash(name, length, JIX_IDENT_F_LOOKUP | (upper ? JIX_IDENT_F_UPCASE : 0), MSG_RET, nullptr);
  // No identifier means no class can have that name, so the answer is 0 and no identifier is
  // needed for it.
  return id ? JIX_ObjContainsClassByID(cls, id) : 0;
}

int JIX_ObjCallMethodCore(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc, JIX_VPTR *argv,
                          char *argk, JIX_HEAPVAR **link, int verbose, int try_procedure) {
  // A pointer heap variable has no methods; the caller gets 0 and no error.
  if (!(hv->flags & JIX_HV_OBJ)) return 0;
  // Kept aside because the method may destroy the object. After the call hv may dangle, and the
  // record is looked up again by this id.
  const JIX_HVID id = hv->hvid;
  JIX_OBJ_DEF *cls = class_of(hv);
  const bool is_static = (hv->flags & JIX_HV_STATIC) != 0;
  const bool lifecycle = kind != JIX_OBJ_CALL_ORDINARY;
  bool is_function = true;
  bool as_procedure = false;
  JIX_OBJ_METHOD *entry = nullptr;
  if (kind == JIX_OBJ_CALL_INIT) {
    // While this is set, OBJ_DESTROY on the object raises an error. It is cleared below if the
    // object still exists.
    hv->flags |= JIX_HV_IN_INIT;
    method = ident_predef(kPredef_INIT);
  } else if (kind == JIX_OBJ_CALL_CLEANUP) {
    // A CLEANUP that leads back to its own object ends here and reports success, so the method
    // runs once and the outer call does the deletion.
    if (hv->flags & JIX_HV_DESTROYING) return 1;
    hv->flags |= JIX_HV_DESTROYING;
    is_function = false;
    method = ident_predef(kPredef_CLEANUP);
  } else {
    is_function = result != nullptr;
  }
  // Counted before the file loader runs. If the loader adds a routine, the stored count no longer
  // matches the current one and a remembered absence is checked again.
  const JIX_MEMINT census = lifecycle ? routine_census() : 0;
  // No search is made without a class, for the CLEANUP of a static receiver, or where INIT or
  // CLEANUP was already found missing under the same census.
  bool skip =
      !cls || (kind == JIX_OBJ_CALL_CLEANUP && is_static) ||
      (kind == JIX_OBJ_CALL_INIT && (cls->flags & JIX_OBJ_DEF_F_NOINIT) && cls->no_init_census == census) ||
      (kind == JIX_OBJ_CALL_CLEANUP && (cls->flags & JIX_OBJ_DEF_F_NOCLEANUP) && cls->no_cleanup_census == census);
  if (!skip) {
    JIX_OBJ_DEF *search = cls;
    // INIT and CLEANUP may come from CLASS__INIT.pro or CLASS__CLEANUP.pro
    // on the path, as other methods do.
    if (lifecycle && g_method_file_loader) g_method_file_loader(hv, method, is_function);
    // INIT and CLEANUP are plain names and start at the object's own class; only an ordinary call
    // may name an ancestor.
    if (!lifecycle) method = split_qualified(cls, method, search);
    entry = JIX_ObjFindMethod(search, is_function, method, 0, &hv->var);
    // With try_procedure, a function call that finds no function method may run a procedure method
    // of the name. The caller's result is then filled from a null temporary.
    if (!entry && kind == JIX_OBJ_CALL_ORDINARY && is_function && try_procedure) {
      entry = JIX_ObjFindMethod(search, false, method, 0, &hv->var);
      if (entry) as_procedure = true, is_function = false;
    }
    if (!entry) {
      if (kind == JIX_OBJ_CALL_INIT) cls->flags |= JIX_OBJ_DEF_F_NOINIT, cls->no_init_census = census;
      if (kind == JIX_OBJ_CALL_CLEANUP) cls->flags |= JIX_OBJ_DEF_F_NOCLEANUP, cls->no_cleanup_census = census;
      // A class need not have INIT or CLEANUP, so only an ordinary call treats a missing method as
      // an error.
      if (!lifecycle) JIX_Message(JIX_M_UPRO_UNDEFMETHOD, MSG_LONGJMP, search->name->name, method->name);
    }
  }
  // Success by default: OBJ_NEW on a class without INIT yields an object.
  int status = 1;
  // An error is held here until the object has been dealt with below, so a failing INIT or CLEANUP
  // still leaves no half-made or half-destroyed object behind.
  std::exception_ptr error;
  if (entry) {
    link = nullptr;  // the call may rebuild the table
    JIX_VARIABLE self{};
    self.type = JIX_TYP_OBJREF;
    self.flags = JIX_VAR_READONLY;
    // A static call gets the null object as SELF. The instance served only to find the class and
    // is deleted on the next line, before the method runs, so hv must not be used from here on for
    // such a call.
    self.value.hvid = is_static ? 0 : id;
    if (is_static) JIX_HeapVarDelete(id, nullptr, 0);
    // On the stack for up to 64 arguments.
    JIX_VPTR few[65];
    std::vector<JIX_VPTR> many;
    JIX_VPTR *args = few;
    // SELF takes one place: with argc 64 the 65 places on the stack are just enough, and argc 65
    // goes to the vector.
    if (argc + 1 > 65) {
      many.resize(static_cast<size_t>(argc) + 1);
      args = many.data();
    }
    args[0] = &self;
    for (int i = 0; i < argc; i++) args[i + 1] = argv[i];
    JIX_VPTR value = nullptr;
    bool counted = false;
    try {
      if (!(entry->flags & JIX_OBJ_METHOD_BUILTIN)) {
        // The method's frame holds its own counted copy of SELF while it runs.
        value = run_compiled(static_cast<PROBLK *>(entry->routine), is_function, argc + 1, args, argk);
      } else {
        auto *d = static_cast<JIX_SYSFUN_DEF2 *>(entry->routine);
        // Must come first, because the keyword flag and argument limits tested below are read from
        // the resolved definition.
        if (d->flags & JIX_SYSFUN_DEF_F_DLM_STUB) d = JIX_DlmResolveRoutine(d);
        // SELF is counted among the arguments, so arg_min and arg_max of a built-in method include
        // it. With argc 2 and only the last argument named, the scan below stops at 2: SELF and
        // one positional argument.
        int positional = argc + 1;
        if (argk) {
          // The block has an entry per argument: only a named one is a
          // keyword, so a block of positional entries alone passes.
          positional = 0;
          while (positional <= argc && argk[positional] == '\0') positional++;
          positional = std::min(positional, argc + 1);
          if (positional <= argc && !(d->flags & JIX_SYSFUN_DEF_F_KEYWORDS))
            JIX_Message(JIX_M_KEYWORD_ILLEGAL, MSG_LONGJMP);
        }
        // Built-in methods can nest, so the routine that was current is put back on the normal
        // path and on the error path alike.
        const JIX_SYSFUN_DEF2 *previous = current_sysrtn();
        set_current_sysrtn(d);
        try {
          if (positional < d->arg_min || (d->arg_max != JIX_SYSFUN_UNLIMITED && positional > d->arg_max))
            JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
          // Keeps the object from being destroyed by reference counting while the built-in runs,
          // for instance when the method clears the last variable that refers to it.
          if (!is_static) JIX_HeapIncrRefCount(&self.value.hvid, 1), counted = true;
          value = sysrtn_invoke(d, is_function, argc + 1, args, argk);
        } catch (...) {
          set_current_sysrtn(previous);
          throw;
        }
        set_current_sysrtn(previous);
        // counted is cleared first: this decrement may destroy the object and raise an error, and
        // the handler below must not take the count off a second time.
        if (counted) counted = false, JIX_HeapDecrRefCount(&self.value.hvid, 1);
      }
      if (as_procedure) value = JIX_GettmpNULL();
      // A built-in method may hand back one of its arguments, which stay
      // the caller's.
      if (kind == JIX_OBJ_CALL_INIT) {
        // An INIT that returns no value counts as failed, as does one whose value is not true.
        status = value ? (JIX_VarIsTrue(value, JIX_VAR_ISTRUE_ARR_FALSE | JIX_VAR_ISTRUE_UNDEF_ERR) ? 1 : 0) : 0;
        sysrtn_result_free(value, argc + 1, args);
      } else if (result && value) {
        sysrtn_result_into(value, result, argc + 1, args);
      }
    } catch (...) {
      // The object may have been destroyed explicitly before the error, and its count went with
      // it.
      if (counted && JIX_HeapVarHashFind(id)) JIX_HeapDecrRefCount(&self.value.hvid, 1);
      sysrtn_result_free(value, argc + 1, args);
      // For INIT this leads to the deletion below, exactly as a false result does.
      status = 0;
      error = std::current_exception();
    }
  }
  if (lifecycle) {
    // Looked up again by id, since the method may have destroyed the object; then there is nothing
    // left to clear or delete.
    if (JIX_HEAPVAR *live = JIX_HeapVarHashFind(id)) {
      live->flags &= ~(JIX_HV_IN_INIT | JIX_HV_DESTROYING);
      // The object goes after CLEANUP in every case, and after an INIT that failed. An INIT that
      // succeeded only loses its flags.
      if (kind == JIX_OBJ_CALL_CLEANUP || status == 0) {
        // link is still set only when no method was run, and it is used only if it refers to this
        // very record; otherwise the deletion goes by id.
        if (link && *link == live)
          JIX_HeapVarDelete(0, link, verbose);
        else
          JIX_HeapVarDelete(id, nullptr, verbose);
      }
    }
  }
  // Rethrown only now, with the flags cleared and the object deleted where that was due.
  if (error) std::rethrow_exception(error);
  return status;
}

int JIX_ObjCallMethod(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc, JIX_VPTR *argv,
                      char *argk, JIX_HEAPVAR **link, int verbose) {
  return JIX_ObjCallMethodCore(kind, method, hv, result, argc, argv, argk, link, verbose, 0);
}

namespace {

// The call by name; errors unwind to the caller's trap.
int call_method_by_string(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv, char *argk,
                          int try_procedure) {
  // Without a dot the name is a method of the object hvid. It is hashed as given, without case
  // folding, so the caller supplies it in upper case.
  if (!std::strchr(name, '.')) {
    JIX_IDENT *mid = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
    JIX_HEAPVAR *hv = JIX_ObjValidate(hvid, MSG_LONGJMP);
    return JIX_ObjCallMethodCore(JIX_OBJ_CALL_ORDINARY, mid, hv, result, argc, argv, argk, nullptr, 0,
                                 try_procedure);
  }
  // The caller's text is only read: the class part is split off in a copy.
  std::string method = name;
  if (size_t dot = method.find('.'); dot != std::string::npos) {
    std::string cls = method.substr(0, dot);
    // Only if the part before the dot names an available structure is it taken as a class:
    // SHAPE.CREATE then calls CREATE statically on SHAPE. Otherwise the whole text, dot included,
    // stays the method name for hvid.
    if (JIX_StructDefIsAvailable(cls.c_str())) {
      JIX_VARIABLE cname{};
      cname.type = JIX_TYP_STRING;
      cname.value.str.slen = static_cast<int32_t>(cls.size());
      // The variable borrows the characters of cls, which therefore has to outlive the call that
      // makes the instance.
      cname.value.str.s = cls.data();
      JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&cname);
      if (hv) {
        // Makes JIX_ObjCallMethodCore delete this instance before the method runs and pass the
        // null object as SELF. The id given by the caller is replaced and plays no part.
        hv->flags |= JIX_HV_STATIC;
        hvid = hv->hvid;
      }
      method = method.substr(dot + 1);
    }
  }
  JIX_IDENT *mid = JIX_IdentHash(method.c_str(), static_cast<int32_t>(method.size()), 0, MSG_LONGJMP, nullptr);
  JIX_HEAPVAR *hv = JIX_ObjValidate(hvid, MSG_LONGJMP);
  return JIX_ObjCallMethodCore(JIX_OBJ_CALL_ORDINARY, mid, hv, result, argc, argv, argk, nullptr, 0, try_procedure);
}

}  // namespace

int JIX_ObjCallMethodByStringEx(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv,
                                char *argk, int try_procedure) {
  // Native callers (an environment's callback among them) get a status: an
  // error of the method is trapped here, after it has been reported, and
  // never unwinds through their frames.
  if (!name) return 0;
  return trapped_native_call(
      [&] { return call_method_by_string(name, hvid, result, argc, argv, argk, try_procedure); });
}

int JIX_ObjCallMethodByString(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv,
                              char *argk) {
  // Unlike the Ex form this has no trap: an error of the method unwinds through the caller, who
  // must be able to take that.
  return call_method_by_string(name, hvid, result, argc, argv, argk, 0);
}

JIX_VPTR JIX_ObjNew(int argc, JIX_VPTR argv[], char *argk) {
  // The class name must come first and be positional; a call without it, or with a keyword in its
  // place, gives the null object.
  if (argc == 0 || (argk && argk[0] != '\0')) return JIX_GettmpObjRef(0);
  JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(argv[0]);
  if (!hv) return JIX_GettmpObjRef(0);
  const JIX_HVID id = hv->hvid;
  // argv moves on by one but argk does not: the entry of the class name now stands for SELF, which
  // JIX_ObjCallMethodCore puts first, so the remaining entries line up again.
  if (!JIX_ObjCallMethod(JIX_OBJ_CALL_INIT, nullptr, hv, nullptr, argc - 1, argv + 1, argk, nullptr, 0))
    return JIX_GettmpObjRef(0);
  // INIT may have destroyed the object, hence the new lookup. The count is lowered directly and
  // not through JIX_HeapDecrRefCount, so reaching zero here does not destroy the object before its
  // reference is handed out.
  if (JIX_HEAPVAR *live = JIX_HeapVarHashFind(id)) live->refcount--;  // the creation count
  return JIX_GettmpObjRef(id);
}

void JIX_ObjDestroy(int argc, JIX_VPTR argv[], char *argk) {
  if (argc == 0 || (argk && argk[0] != '\0')) return;
  if (argv[0]->type != JIX_TYP_OBJREF) JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(argv[0]));
  const JIX_HVID *data = (argv[0]->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_HVID *>(argv[0]->value.arr->data)
                                                          : &argv[0]->value.hvid;
  JIX_MEMINT n = (argv[0]->flags & JIX_VAR_ARRAY) ? argv[0]->value.arr->n_elts : 1;
  // A copy, because a CLEANUP method may change or free the array the references came from.
  std::vector<JIX_HVID> ids(data, data + n);
  for (JIX_HVID id : ids) {
    // Looked up afresh for each id: the CLEANUP of an earlier object may have destroyed this one,
    // and an id listed twice is simply passed over the second time.
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!hv || !(hv->flags & JIX_HV_OBJ)) continue;
    // Stops the whole call with an error; objects earlier in the list have already been dealt
    // with.
    if (hv->flags & JIX_HV_IN_INIT) JIX_Message(JIX_M_OBJ_INITKILL, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
    if (hv->flags & JIX_HV_DESTROYING) continue;
    hv->flags |= JIX_HV_NOAUTO;
    // A held object is in use further up. The request is noted and obj_release carries it out.
    if (hv->flags & kHeapHeld) {
      hv->flags |= kHeapDestroyHeld;
      continue;
    }
    // Arguments for CLEANUP are passed at once, whatever the depth.
    if (argc == 1 && heap_release_later(id)) continue;
    // Counts as one level of nesting, so destructions set off by CLEANUP can be put off once they
    // nest too deep. argk is not moved on, as in OBJ_NEW, because SELF takes the place of the
    // object argument.
    heap_release([&] {
      JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, hv, nullptr, argc - 1, argv + 1, argk, nullptr, 0);
    });
  }
}

JIX_VPTR JIX_ObjValid(int argc, JIX_VPTR argv[], char *argk) {
  return heap_valid(argc, argv, argk, JIX_HEAP_KIND_OBJ);
}

JIX_VPTR JIX_ObjIsA(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->flags & JIX_VAR_NULL) return JIX_GettmpByte(0);
  if (v->type != JIX_TYP_OBJREF && v->type != JIX_TYP_STRING)
    JIX_Message(JIX_M_NOTSCLROBJREFORSTR, MSG_LONGJMP, JIX_VarName(v));
  // An empty class name, one without an identifier, or an argument that is no string leaves want
  // null, and then no element can match.
  JIX_IDENT *want = argv[1]->type == JIX_TYP_STRING ? lookup_upper(first_text(argv[1])) : nullptr;
  JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  JIX_VPTR result;
  UCHAR *out;
  // The result takes the shape of the argument: a byte array of the same dimensions, or a byte
  // scalar.
  if (v->flags & JIX_VAR_ARRAY) {
    out = reinterpret_cast<UCHAR *>(
        JIX_MakeTempArray(JIX_TYP_BYTE, v->value.arr->n_dim, v->value.arr->dim, 0, &result));
  } else {
    result = JIX_GettmpByte(0);
    out = &result->value.c;
  }
  if (!want) return result;
  // A scalar is read as an array of one element, straight from the value union, so one loop serves
  // both.
  const UCHAR *data = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_OBJ_DEF *cls = nullptr;
    // An object reference is judged by the class of its object, and a null or dead one gives 0. A
    // string is taken as a class name and judged by that class's ancestry.
    if (v->type == JIX_TYP_OBJREF) {
      JIX_HVID id = reinterpret_cast<const JIX_HVID *>(data)[i];
      JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
      cls = hv ? class_of(hv) : nullptr;
    } else {
      const JIX_STRING &s = reinterpret_cast<const JIX_STRING *>(data)[i];
      JIX_IDENT *cid = lookup_upper(s.slen ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string());
      cls = cid ? static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), cid)) : nullptr;
    }
    out[i] = cls && contains_class(cls, want, 0) ? 1 : 0;
  }
  return result;
}

// Kept classes survive with empty caches; dropped ones are freed. No method entry may be kept,
// since it can point to a routine of the ended session.
void JIX_ObjResetSessionDefs(void) {
  JIX_RBTREE *objects = builtin_tree(BuiltinTree::Objects);
  std::vector<JIX_OBJ_DEF *> keep;
  JIX_RBtreeTraverse_ID(objects, &keep, [](JIX_IDENT *, void *value, void *data) {
    auto *cls = static_cast<JIX_OBJ_DEF *>(value);
    if (cls->flags & JIX_OBJ_DEF_F_DROP) {
      // Freeing the record leaves its address in the tree being traversed, which is why the tree
      // is emptied afterwards and filled again from keep.
      JIX_RBtreeFree(cls->fun_methods, free_method_entry, nullptr);
      JIX_RBtreeFree(cls->pro_methods, free_method_entry, nullptr);
      JIX_MemFreeMSG_INFO(cls, "object definition");
    } else {
      JIX_RBtreeClear(cls->fun_methods, free_method_entry, nullptr);
      JIX_RBtreeClear(cls->pro_methods, free_method_entry, nullptr);
      // The nodes that the recent pair points to have just been freed.
      forget_recent(cls);
      static_cast<std::vector<JIX_OBJ_DEF *> *>(data)->push_back(cls);
    }
    return 1;
  });
  // No free function is passed, because the records are either freed already or listed in keep.
  JIX_RBtreeClear(objects, nullptr, nullptr);
  for (JIX_OBJ_DEF *cls : keep) {
    // Each pointer is dropped, to kept classes too, and resolve_super finds it again by name when
    // it is next needed.
    for (int i = 0; i < cls->n_supers; i++) cls->supers[i] = nullptr;  // dropped classes are gone
    JIX_RBtreeInsert_ID(objects, cls->name, cls, nullptr, MSG_LONGJMP, nullptr);
  }
}

}  // extern "C"

namespace jix {
namespace {

// A string scalar, or a string vector of the names.
JIX_VPTR names_result(const std::vector<const char *> &names) {
  // No name gives an empty string, one name a scalar, and two or more a vector.
  if (names.empty()) return JIX_StrToSTRING("");
  if (names.size() == 1) return JIX_StrToSTRING(names[0]);
  JIX_VPTR result = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(names.size()), 1, &result));
  for (size_t i = 0; i < names.size(); i++) JIX_StrStore(&s[i], names[i]);
  return result;
}

// The class an OBJ_CLASS argument names, or null for none.
JIX_OBJ_DEF *class_of_argument(JIX_VPTR v) {
  if (v->type == JIX_TYP_OBJREF) {
    JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    // A null or dead reference has no class and is no error, while a live pointer heap variable is
    // one.
    if (!hv) return nullptr;
    if (!(hv->flags & JIX_HV_OBJ)) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_VarName(v));
    return class_of(hv);
  }
  if (v->type == JIX_TYP_STRING) {
    JIX_IDENT *id = lookup_upper(first_text(v));
    return id ? static_cast<JIX_OBJ_DEF *>(JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::Objects), id)) : nullptr;
  }
  JIX_Message(JIX_M_NOTSCLROBJREFORSTR, MSG_LONGJMP, JIX_VarName(v));
  return nullptr;
}

}  // namespace
}  // namespace jix

extern "C" {

JIX_VPTR JIX_ObjClass(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
    int superclass;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), count)},
      {"SUPERCLASS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), superclass)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // Releases what the keyword processing allocated on each way out, including an error below.
  KwFree release{kw._jix_kw_free};
  JIX_LONG zero = 0;
  // COUNT is set to 0 first, so it holds a definite value even if the call ends in an error.
  if (kw.count) JIX_StoreScalar(kw.count, JIX_TYP_LONG, &zero);
  std::vector<const char *> names;
  if (argc == 0) {
    // Without an argument all known classes are listed, and there is no one class whose
    // superclasses could be meant.
    if (kw.superclass) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::Objects), &names, [](JIX_IDENT *name, void *, void *data) {
      static_cast<std::vector<const char *> *>(data)->push_back(name->name);
      return 1;
    });
  } else if (JIX_OBJ_DEF *cls = class_of_argument(plain[0])) {
    // The direct superclasses are listed by name, so one that is not defined yet appears too. An
    // unknown class adds nothing: the result is an empty string and COUNT 0.
    if (kw.superclass)
      for (int i = 0; i < cls->n_supers; i++) names.push_back(cls->super_names[i]->name);
    else
      names.push_back(cls->name->name);
  }
  JIX_LONG n = static_cast<JIX_LONG>(names.size());
  if (kw.count) JIX_StoreScalar(kw.count, JIX_TYP_LONG, &n);
  return names_result(names);
}

JIX_VPTR JIX_ObjHasMethod(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type != JIX_TYP_OBJREF) JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(v));
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  JIX_OBJ_DEF *cls = hv ? class_of(hv) : nullptr;
  if (!cls) return JIX_GettmpByte(0);
  JIX_VPTR names = argv[1];
  if (names->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(names));
  JIX_MEMINT n = (names->flags & JIX_VAR_ARRAY) ? names->value.arr->n_elts : 1;
  const JIX_STRING *s = (names->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(names->value.arr->data)
                                                       : &names->value.str;
  // All names must be methods: the first that is empty or not found makes the whole answer 0.
  for (JIX_MEMINT i = 0; i < n; i++) {
    if (s[i].slen == 0) return JIX_GettmpByte(0);
    JIX_IDENT *m = JIX_IdentHash(s[i].s, s[i].slen, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
    // Either kind will do. No instance data is passed, so a bridge is not asked; a method it
    // resolved in an earlier call is still found if it is cached.
    if (!JIX_ObjFindMethod(cls, 1, m, 0, nullptr) && !JIX_ObjFindMethod(cls, 0, m, 0, nullptr))
      return JIX_GettmpByte(0);
  }
  return JIX_GettmpByte(1);
}

}  // extern "C"

namespace jix {
namespace {

void out_line(const std::string &text) {
  JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, text.c_str(), static_cast<int>(text.size()));
}

// The superclasses of cls as HELP lists them: direct ones marked, each
// resolved one followed by its own ancestors.
void help_supers(JIX_OBJ_DEF *cls, bool direct, int depth) {
  // Stops the listing of classes that inherit in a circle.
  if (depth > 64) return;
  for (int i = 0; i < cls->n_supers; i++) {
    JIX_OBJ_DEF *s = resolve_super(cls, i);
    std::string line = std::string("      ") + cls->super_names[i]->name;
    if (direct)
      line += s ? "  <Direct>" : "  <Direct, Unresolved>";
    else if (!s)
      line += "  <Unresolved>";
    out_line(line);
    // The ancestors follow their class at the same indentation; only the missing "<Direct>" mark
    // tells them from the direct superclasses.
    if (s) help_supers(s, false, depth + 1);
  }
}

// Lists what the cache holds, that is, the methods looked up so far and not everything the class
// has. An inherited entry shows the name of the routine found, with the class that defines it.
void help_methods(JIX_RBTREE *cache, const char *title) {
  if (JIX_RBtreeNumEntries(cache) == 0) return;
  out_line(title);
  JIX_RBtreeTraverse_ID(cache, nullptr, [](JIX_IDENT *, void *value, void *) {
    auto *e = static_cast<JIX_OBJ_METHOD *>(value);
    const char *name = (e->flags & JIX_OBJ_METHOD_BUILTIN) ? static_cast<JIX_SYSFUN_DEF2 *>(e->routine)->name
                                                           : static_cast<PROBLK *>(e->routine)->name->name;
    out_line(std::string("      ") + name);
    return 1;
  });
}

}  // namespace
}  // namespace jix

extern "C" {

// The class summary of HELP,/OBJECTS.
void JIX_ObjHelpClass(JIX_OBJ_DEF *cls, const char *pattern, int brief) {
  // The pattern is matched without regard to case; a null pattern lets each class through.
  if (pattern && !JIX_StrMatchWildcard(pattern, cls->name->name, JIX_STR_MATCH_FOLDCASE)) return;
  if (brief) {
    out_line(std::string("   ") + cls->name->name);
    return;
  }
  JIX_MEMINT n_methods = JIX_RBtreeNumEntries(cls->fun_methods) + JIX_RBtreeNumEntries(cls->pro_methods);
  char head[512];
  // snprintf cuts an overlong heading at the size of the buffer.
  std::snprintf(head, sizeof head, "** Object class %s, %d direct superclass%s, %d known method%s", cls->name->name,
                cls->n_supers, cls->n_supers == 1 ? "" : "es", static_cast<int>(n_methods),
                n_methods == 1 ? "" : "s");
  out_line(head);
  if (cls->n_supers) {
    out_line("   Superclasses:");
    help_supers(cls, true, 0);
  }
  help_methods(cls->fun_methods, "   Known Function Methods:");
  help_methods(cls->pro_methods, "   Known Procedure Methods:");
}

void JIX_ObjHelp(int argc, JIX_VPTR argv[], int full, int brief, const char *pattern) {
  if (argc == 0) {
    // The traversal takes a plain function, so its lambda cannot capture; the settings travel
    // through the data pointer in this structure.
    struct Walk {
      bool full;
      bool brief;
      const char *pattern;
    } walk{full != 0, brief != 0, pattern};
    JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::Objects), &walk, [](JIX_IDENT *name, void *value, void *data) {
      auto *w = static_cast<Walk *>(data);
      JIX_STRUCT_DEF *sdef = JIX_StructDefFind(name);
      // A class record may exist with no structure, or with a stub only, when its definition was
      // compiled but not carried out. Such classes are left out even with full set.
      if (!sdef || (sdef->flags & JIX_STRUCT_F_STUB)) return 1;
      // Without full, only classes that are instantiated and not hidden appear: the masked flags
      // must equal INSTANTIATED alone, so a class with both flags is left out.
      bool shown = w->full ||
                   (sdef->flags & (JIX_STRUCT_F_INSTANTIATED | JIX_STRUCT_F_HIDDEN)) == JIX_STRUCT_F_INSTANTIATED;
      if (shown) JIX_ObjHelpClass(static_cast<JIX_OBJ_DEF *>(value), w->pattern, w->brief ? 1 : 0);
      return 1;
    });
    return;
  }
  // Keeps an object named several times from being shown again. It goes by object and not by
  // class, so two objects of one class give two summaries.
  std::vector<JIX_HVID> listed;
  for (int a = 0; a < argc; a++) {
    JIX_VPTR v = argv[a];
    if (v->type != JIX_TYP_OBJREF) continue;
    JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
    const JIX_HVID *ids = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)
                                                     : &v->value.hvid;
    for (JIX_MEMINT i = 0; i < n; i++) {
      JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
      if (!hv || std::find(listed.begin(), listed.end(), ids[i]) != listed.end()) continue;
      listed.push_back(ids[i]);
      // A pointer heap variable has no class and prints nothing.
      if (JIX_OBJ_DEF *cls = class_of(hv)) JIX_ObjHelpClass(cls, pattern, brief);
    }
  }
}

}  // extern "C"
