/*
 * Both entries ignore their arguments and raise at once, so even a call for zero elements ends in
 * the error.
 */
#include "viz/gather_struct_refs.hpp"

extern "C" {

void JIX_StructHeapIncrRef(JIX_STRUCT_DEF *, UCHAR *, JIX_MEMINT) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "structure references (JIX_StructHeapIncrRef) are not available");
}

void JIX_StructDupStrings(JIX_STRUCT_DEF *, UCHAR *, JIX_MEMINT) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "structure strings (JIX_StructDupStrings) are not available");
}

}  // extern "C"
