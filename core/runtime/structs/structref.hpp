// Structure references: a variable followed by tag steps with subscripts
// (s.a, s[3].b[1:4].c, s.(2), obj.prop, self.field), evaluated in calls from
// the interpreter: begin on the base, one call per tag step, then a fetch, a
// store or an increment. The state of a reference between those calls is a
// level; levels nest because a subscript may hold another reference.
#pragma once

#include "jix_export.h"

namespace jix {

constexpr int kStructRefLevels = 49;
constexpr int kStructRefMaxStep = 99;
constexpr int kStructRefSavedSubscripts = 24;

// The current level count (0: no reference under way). The interpreter
// saves it when it enters a routine and restores it when it unwinds.
int &struct_ref_level_count();

// Whether the running code may see the instance data of the object hv
// reached through var: only inside an object method, and for an object
// whose class overloads operators only through the method's own SELF
// holding an instance of the method's class.
bool struct_ref_instance_access(JIX_VPTR var, JIX_HEAPVAR *hv);

// Whether a value followed by a dot begins a structure reference: a
// structure, an undefined variable, or one live object that overloads
// operators (any live object inside a method).
bool struct_ref_opens(JIX_VPTR v);

// Begins the reference of a value followed by a dot. A value that begins
// none (struct_ref_opens) is kept for the tag step that follows, which
// must name one of its variable attributes, without subscripts; the level
// then holds the attribute's value, which cannot be changed.
void struct_ref_begin_on_value(JIX_VPTR v);

}  // namespace jix
