// The LIST class: a container whose entries are pointer heap variables, one
// per element, each owned by its node.
#pragma once

#include "jix_export.h"

namespace jix {
// For FOREACH: true when v is a LIST; n receives its element count.
bool list_foreach_count(JIX_VPTR v, JIX_MEMINT &n);
// Element i of the list v into var (a copy).
void list_element_into(JIX_VPTR v, JIX_MEMINT i, JIX_VPTR var);
}  // namespace jix

extern "C" {
JIX_VPTR JIX_ListNew(int argc, JIX_VPTR argv[], char *argk);
void JIX_ListAdd(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListGet(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListRemoveFunction(int argc, JIX_VPTR argv[], char *argk);
void JIX_ListRemove(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListBrackets(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListPrint(int argc, JIX_VPTR argv[], char *argk);
}
