// Services of the structure code that element copies call for structure
// elements: one more reference for every pointer and object tag, and own
// copies of every string tag, of n consecutive elements. The structure code
// is not part of the library yet; until it is, these raise "Internal error:
// %s." naming themselves (gather_struct_refs.cpp), so that no structure copy
// can pass for a correct one. The structure code defines them when it lands
// and that file goes.
#pragma once

#include "jix_export.h"

extern "C" {

void JIX_StructHeapIncrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);
void JIX_StructDupStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);

}  // extern "C"
