// Objects as the heap sees them: the destruction of an object record
// (CLEANUP, then deletion), the session-reset functions of its class, its
// class name for messages, and the pool of method-cache entries.
#pragma once

#include "jix_export.h"
#include "export/jix_heap.h"

namespace jix {

// Runs the CLEANUP method of the object (none when its class has none) and
// deletes the record even when CLEANUP raises an error. link, when not null,
// is the chain link that points at the record.
void obj_destroy_record(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose);

// The session-reset functions of the object's class and its ancestors.
void obj_session_reset(JIX_HEAPVAR *hv);

// The object's class name, or null when its value is no class instance.
const char *obj_class_name(JIX_HEAPVAR *hv);

JIX_LINKNODE_POOL &obj_method_pool();

}  // namespace jix
