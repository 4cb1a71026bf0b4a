// The object-bridge registry: bridge modules register a descriptor for a
// class-name prefix; a class whose name begins with a registered prefix is
// served by that bridge. The registry is the tree "Object Bridge
// Definitions". The bridges of the built-in prefixes are libraries that are
// loaded on the first lookup that needs them.
#pragma once

#include "jix_export.h"

extern "C" {

// The descriptor JIX_OBJ_BRIDGE is declared in jix_services.h.

// Interns prefix upper-cased, writes it into the descriptor and keeps the
// descriptor in the registry (a later registration of the prefix replaces
// it). 1 when entered, else 0 after reporting with action.
int JIX_ObjBridgeRegister(const char *prefix, JIX_OBJ_BRIDGE *bridge, int action);
// The bridge whose prefix begins the class name (case ignored), or null. On
// a miss for a built-in prefix, that bridge's library is loaded (beside the
// core, else in the program's directory), its JIX_Load is run and the
// registry is searched again.
JIX_OBJ_BRIDGE *JIX_ObjBridgeLookup(JIX_IDENT *class_name);
// Calls every registered bridge's session reset with full (1 for a full
// reset); bridges without one are skipped.
void JIX_ObjBridgeResetSession(int full);
// HELP, BRIDGE: one line "** PREFIX - description" per bridge.
void JIX_ObjBridgeHelp(void);

}  // extern "C"
