// The module's load, its message block and the argument checks.
#include "vorn_module.hpp"

namespace jixvorn {

// Registers the module's two functions and seven procedures with the interpreter and gives them
// one way to refuse an argument. JIX_Load defines the message block before it registers anything,
// so fail has a message to raise by the time a routine runs. A bad array argument goes from
// array_data to fail, which does not return to the routine.
jixmod::MessageBlock g_block;

namespace {

JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_VORN_ERROR"), const_cast<char *>("%N%s")},
};

const char *type_name(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return "BYTE";
    case JIX_TYP_LONG: return "LONG";
    case JIX_TYP_FLOAT: return "FLOAT";
    case JIX_TYP_DOUBLE: return "DOUBLE";
    case 0: return "LONG or ULONG";
    default: return "numeric";
  }
}

JIX_SYSFUN_DEF2 g_functions[] = {
    jixmod::routine(VORN_POINT_IN_POLYGON, "VORN_POINT_IN_POLYGON", 3, 3),
    jixmod::routine(VORN_TEXTURE_STATISTICS, "VORN_TEXTURE_STATISTICS", 4, 4, jixmod::kKeywords),
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    jixmod::routine(VORN_AUTOCORRELATE, "VORN_AUTOCORRELATE", 17, 17),
    jixmod::routine(VORN_CLASS_MAJORITY, "VORN_CLASS_MAJORITY", 13, 16),
    jixmod::routine(VORN_ND_FILL_IMAGE_24BIT, "VORN_ND_FILL_IMAGE_24BIT", 10, 10),
    jixmod::routine(VORN_ND_FILL_IMAGE_8BIT, "VORN_ND_FILL_IMAGE_8BIT", 7, 7),
    jixmod::routine(VORN_RESIZE_WITH_AGGREGATE, "VORN_RESIZE_WITH_AGGREGATE", 9, 9),
    jixmod::routine(VORN_TOPO_FEATURE, "VORN_TOPO_FEATURE", 6, 6),
    jixmod::routine(VORN_TOPO_MEASURE, "VORN_TOPO_MEASURE", 17, 17),
};

}  // namespace

void fail(const std::string &text) { g_block.fail(0, text.c_str()); }

// Returns the caller's own data without a copy, so a routine that writes through the pointer
// changes the variable passed. A need of 0 accepts an array of the right type whatever its length.
void *array_data(JIX_VPTR v, int argno, int type, int64_t need, const char *need_text) {
  bool type_ok = type == 0 ? v->type == JIX_TYP_LONG || v->type == JIX_TYP_ULONG : v->type == type;
  bool is_array = (v->flags & JIX_VAR_ARRAY) && !(v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE));
  // The order matters: value.arr is read only after is_array has shown that the variable holds an
  // array.
  if (!is_array || !type_ok || v->value.arr->n_elts < need)
    fail("Error: Argument " + std::to_string(argno) + " must be a " + type_name(type) + " array of at least " +
         need_text + " elements.");
  return v->value.arr->data;
}

}  // namespace jixvorn

extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  try {
    if (!jixvorn::g_block.define("JIX_MBLK_VORN", jixvorn::g_entries, 1)) return 0;
    // The counts 2 and 7 must follow the tables above when a routine is added or removed.
    return jixmod::register_routines(jixvorn::g_functions, 2, jixvorn::g_procedures, 7);
  } catch (const jix::MessageUnwind &) {
    return 0;
  }
}
