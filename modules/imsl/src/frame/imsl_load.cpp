// The module's load entry: the four sparse-element structures, the message
// block JIX_MBLK_IMSL and the 149 procedures (imsl_routines.inc, generated
// from modules/imsl/data/routines.txt together with jix_imsl.dlm).
#include "imsl_frame.hpp"

// Registers the four structures, then the messages, then the routine table, and returns 1 only if
// the last two steps succeed. The handle below is set before the routines are added, so the error
// glue has its block once they are callable.
JIX_MSG_BLOCK JIX_ImslMsgBlock = nullptr;

namespace {

// The cast accepts a pointer of whatever signature, so the compiler won't catch a mismatched
// routine.
template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

}  // namespace

#define JIX_IMSL_DEFINE_TABLE
#include "imsl_routines.inc"

namespace {

// Carries the type code in the pointer's bits; the result is not an address to dereference.
void *tag_type(int type) { return reinterpret_cast<void *>(static_cast<intptr_t>(type)); }

void define_sparse_element(const char *name, int value_type) {
  // The entry with a null name ends the list.
  JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("ROW"), nullptr, tag_type(JIX_TYP_LONG64), 0},
      {const_cast<char *>("COL"), nullptr, tag_type(JIX_TYP_LONG64), 0},
      {const_cast<char *>("VAL"), nullptr, tag_type(value_type), 0},
      {nullptr, nullptr, nullptr, 0},
  };
  JIX_MakeStruct(name, tags);
}

// Order matters: entries 0, 1 and 2 answer to codes 0, -1 and -2 in imsl_module.hpp.
JIX_MSG_ENTRY g_messages[] = {
    {const_cast<char *>("JIX_M_IMSL_LIBRARYERROR"), const_cast<char *>("IMSL Error: IMSL_%s: %s: %s: %s")},
    {const_cast<char *>("JIX_M_IMSL_ERROR"), const_cast<char *>("IMSL Error: %s.")},
    {const_cast<char *>("JIX_M_IMSL_WRGNUMELEM"),
     const_cast<char *>("Incorrect number of elements for user-supplied routine.")},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int JIX_Load(void) {
  define_sparse_element("IMSL_F_SP_ELEM", JIX_TYP_FLOAT);
  define_sparse_element("IMSL_D_SP_ELEM", JIX_TYP_DOUBLE);
  define_sparse_element("IMSL_C_SP_ELEM", JIX_TYP_COMPLEX);
  define_sparse_element("IMSL_Z_SP_ELEM", JIX_TYP_DCOMPLEX);
  // The count 3 must follow the length of g_messages.
  JIX_MSG_BLOCK block = JIX_MessageDefineBlock("JIX_MBLK_IMSL", 3, g_messages);
  if (!block) return 0;
  JIX_ImslMsgBlock = block;
  return JIX_SysRtnAdd(g_routines, 0, kRoutineCount) ? 1 : 0;
}
