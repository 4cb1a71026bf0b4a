// Objects as the heap sees them: the destruction of an object record
// (CLEANUP, then deletion), the session-reset functions of its class, its
// class name for messages, and the pool of method-cache entries.
#pragma once

#include <vector>

#include "jix_export.h"
#include "export/jix_heap.h"

namespace jix {

// Runs the CLEANUP method of the object (none when its class has none) and
// deletes the record even when CLEANUP raises an error. link, when not null,
// is the chain link that points at the record.
void obj_destroy_record(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose);

// Holds the object while a method runs that must keep it whatever the code
// it calls does (a destination drawing a picture of user classes): while
// held, OBJ_DESTROY, HEAP_FREE, the collection and the last reference going
// only mark it, and obj_release destroys it. True when this call took the
// hold; an object already held stays with its first holder.
bool obj_hold(JIX_HVID hvid);
// The heap flags of a hold (beside the JIX_HV_* flags of the exported
// header): held, and destroyed while held.
constexpr uint32_t kHeapHeld = 0x800;
constexpr uint32_t kHeapDestroyHeld = 0x1000;
// Ends the hold that obj_hold took and runs the destroy asked for meanwhile
// (its CLEANUP may raise an error).
void obj_release(JIX_HVID hvid);

// The session-reset functions of the object's class and its ancestors.
void obj_session_reset(JIX_HEAPVAR *hv);

// The object's class name, or null when its value is no class instance.
const char *obj_class_name(JIX_HEAPVAR *hv);

JIX_LINKNODE_POOL &obj_method_pool();

// Compiles the file of an INIT or CLEANUP method (CLASS__INIT.pro) along the
// path when the class has no such method yet. The interpreter installs it
// when the library loads; until it does, only compiled methods are found.
using MethodFileLoader = void (*)(JIX_HEAPVAR *hv, JIX_IDENT *method, bool function);
void obj_set_method_file_loader(MethodFileLoader load);

// A class record's name, and the object-bridge descriptor that serves it
// (null for a class of the language).
JIX_IDENT *obj_class_ident(JIX_OBJ_DEF *cls);
void *obj_class_bridge(JIX_OBJ_DEF *cls);
void obj_set_class_bridge(JIX_OBJ_DEF *cls, void *bridge);
// The first class in the hierarchy of the instance data self (the class
// itself, then its superclasses depth first) whose bridge is one of the n
// given, or null.
JIX_OBJ_DEF *obj_first_class_with_bridge(JIX_VPTR self, void *const *bridges, int n);

// The superclass names of the class record of that name, in INHERITS order
// (empty when there is no such record).
std::vector<JIX_IDENT *> obj_superclass_names(JIX_IDENT *name);

// The object a method call's receiver names (a scalar or one-element object
// reference to a live object), or the report of why there is none.
JIX_HEAPVAR *obj_receiver(JIX_VPTR receiver);

// A method routine was compiled or registered, or a class was defined: the
// methods the classes have cached are looked up again.
void obj_methods_changed();

// True when the class of the object has the method cached (found in its
// hierarchy, built in or compiled).
bool obj_method_known(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function);

// The built-in routine that an ordinary call of the method on the object
// runs: null when the method is compiled or missing (which the call
// reports).
JIX_SYSFUN_DEF2 *obj_builtin_method(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function);

// JIX_ObjCallMethodByString with the method's identifier (no class part).
int obj_call_method(JIX_IDENT *method, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv);

// The SELF of the built-in method CLASS::METHOD called by its name as a
// routine: an object of the class or of a subclass, or the report of why it
// is not.
void obj_check_method_self(const char *method, JIX_VPTR self);

// The routine of the method (CLASS::METHOD names the class to start from)
// for a call from compiled code; builtin tells its kind. A missing method
// is reported.
void *obj_method_for_call(JIX_HEAPVAR *hv, JIX_IDENT *method, bool is_function, bool &builtin);

}  // namespace jix
