#include "runtime/pending_services.hpp"

#include <cstdlib>

namespace {

[[noreturn]] void missing(const char *what) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what);
  std::abort();  // only reached where messages cannot unwind (another thread)
}

}  // namespace

extern "C" {

void JIX_HeapIncrRefCount(JIX_HVID *, JIX_MEMINT) { missing("heap reference counts (JIX_HeapIncrRefCount) are not available"); }
void JIX_HeapDecrRefCount(JIX_HVID *, JIX_MEMINT) { missing("heap reference counts (JIX_HeapDecrRefCount) are not available"); }

int JIX_StructDefRelease(JIX_STRUCT_DEF *, int, JIX_ERRSTATE *) {
  missing("structure definitions (JIX_StructDefRelease) are not available");
}
int JIX_StructFreeStrings(JIX_STRUCT_DEF *, UCHAR *, JIX_MEMINT, int, JIX_ERRSTATE *) {
  missing("structure definitions (JIX_StructFreeStrings) are not available");
}
void JIX_StructHeapDecrRef(JIX_STRUCT_DEF *, UCHAR *, JIX_MEMINT) {
  missing("structure definitions (JIX_StructHeapDecrRef) are not available");
}
int JIX_StructDefEqual(JIX_STRUCT_DEF *, JIX_STRUCT_DEF *) {
  missing("structure definitions (JIX_StructDefEqual) are not available");
}
int JIX_StructNumTags(JIX_STRUCT_DEF *) { missing("structure definitions (JIX_StructNumTags) are not available"); }
JIX_MEMINT JIX_StructTagInfoByIndex(JIX_STRUCT_DEF *, int, int, JIX_VPTR *) {
  missing("structure definitions (JIX_StructTagInfoByIndex) are not available");
}
char *JIX_MakeTempStruct(JIX_STRUCT_DEF *, int, JIX_MEMINT *, JIX_VPTR *, int) {
  missing("structure definitions (JIX_MakeTempStruct) are not available");
}

JIX_VPTR JIX_FindNamedVariable(const char *, int) {
  missing("variable lookup (JIX_FindNamedVariable) is not available");
}

char *JIX_VarName(JIX_VPTR v) {
  // Named variables live in frames, COMMON blocks, system variables and heap
  // variables, none of which exist yet, so no variable can have a name: the
  // name lookup's own answer for that case is "<No name>". The description
  // of unnamed values (temporaries, constants) is not available.
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))
    missing("names of temporary and read-only values (JIX_VarName) are not available");
  static char no_name[] = "<No name>";
  return no_name;
}




}  // extern "C"

namespace jix {

void struct_def_add_ref(JIX_STRUCT_DEF *) { missing("structure definitions (reference counts) are not available"); }
JIX_MEMINT struct_def_length(JIX_STRUCT_DEF *) { missing("structure definitions (element length) are not available"); }

void help_var_line(JIX_VPTR) {
  JIX_Message(JIX_M_INTERR, MSG_RET, "the HELP line of a variable (JIX_HelpVar) is not available");
}

}  // namespace jix
