// The object-bridge registry: bridge modules register a descriptor for a
// class-name prefix; a class whose name begins with a registered prefix is
// served by that bridge. The registry is the tree "Object Bridge
// Definitions". The bridges of the built-in prefixes are libraries that are
// loaded on the first lookup that needs them.
#pragma once

#include "jix_export.h"

extern "C" {

// The descriptor JIX_OBJ_BRIDGE is declared in jix_services.h, with the
// exported JIX_ObjBridgeDefineClass, JIX_ObjBridgeResolveMethod and
// JIX_ObjBridgeHelp.

// Interns prefix upper-cased, writes it into the descriptor and keeps the
// descriptor in the registry (a later registration of the prefix replaces
// it). 1 when entered, else 0 after reporting with action.
int JIX_ObjBridgeRegister(const char *prefix, JIX_OBJ_BRIDGE *bridge, int action);
// The bridge whose prefix begins the class name (case ignored), or null. On
// a miss for a built-in prefix, that bridge's library is loaded (beside the
// core, else in the program's directory), its JIX_Load is run and the
// registry is searched again.
JIX_OBJ_BRIDGE *JIX_ObjBridgeLookup(JIX_IDENT *class_name);
// The name of the first class in the hierarchy of the instance data self
// (the class itself first, then its superclasses) that one of the n bridges
// serves, or null.
// JIX_ObjBridgeClassName and JIX_ObjBridgeResetSession are exported from
// jix_services.h.

}  // extern "C"

extern "C" {

// The COM bridge's own entries, taken once from the bridge registered for
// JIXCOMACTIVEX$ (whose library is loaded when needed). Each does nothing
// and returns null when there is no such bridge, as on this platform unless
// a module registers one.
void JIX_MSComLoad(void);
JIX_VPTR JIX_MSComImportIDispatch(void *iface);
void *JIX_MSComActiveXCreate(int widget, void *parent, const char *identity, int kind, JIX_HVID *object_id);
void JIX_MSComActiveXDestroy(JIX_HVID object_id, int delete_flag);

}  // extern "C"
