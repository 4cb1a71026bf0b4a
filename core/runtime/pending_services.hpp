// Services of runtime records that the variable, temporary and array code
// calls but that are not part of this library yet: heap reference counts,
// structure definitions, variable names and lookup, HELP lines of variables
// and logical-unit status.
//
// Each one raises "Internal error: %s." naming the missing service, so that no
// caller can mistake its absence for success. The owning code replaces the
// definition here when it lands; the declarations keep their final names and
// signatures so that callers need no change.
#pragma once

#include "jix_export.h"
#include "runtime/convert.hpp"
#include "runtime/copy.hpp"

extern "C" {

// Heap variables: one reference more or less for each identifier of ids[0..n-1].
void JIX_HeapIncrRefCount(JIX_HVID *ids, JIX_MEMINT n);
void JIX_HeapDecrRefCount(JIX_HVID *ids, JIX_MEMINT n);

// Structure definitions.
int JIX_StructDefRelease(JIX_STRUCT_DEF *sdef, int action, JIX_ERRSTATE *errstate);
int JIX_StructFreeStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n, int action, JIX_ERRSTATE *errstate);
void JIX_StructHeapDecrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);
int JIX_StructDefEqual(JIX_STRUCT_DEF *a, JIX_STRUCT_DEF *b);
int JIX_StructNumTags(JIX_STRUCT_DEF *sdef);
JIX_MEMINT JIX_StructTagInfoByIndex(JIX_STRUCT_DEF *sdef, int index, int action, JIX_VPTR *tag_template);
char *JIX_MakeTempStruct(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out, int zero);

// Variables by name in the current scope.
JIX_VPTR JIX_FindNamedVariable(const char *name, int create);

// The name of a variable for messages.
char *JIX_VarName(JIX_VPTR v);



}  // extern "C"

namespace jix {

// Structure definitions: one more reference to an anonymous definition, and
// a definition's element length.
void struct_def_add_ref(JIX_STRUCT_DEF *sdef);
JIX_MEMINT struct_def_length(JIX_STRUCT_DEF *sdef);

// The HELP line of one variable. Reported without unwinding, because it is
// called half-way through releasing a level of temporaries.
void help_var_line(JIX_VPTR v);

}  // namespace jix
