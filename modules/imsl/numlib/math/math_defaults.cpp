// Every export of the list that no family file of this library defines
// gets this weak stand-in, which reports a terminal error: the library's
// symbol set is always the whole list.
#include "numlib_common.hpp"

#define JIXNUM_DEFAULT_math(name)
#define JIXNUM_DEFAULT_stat(name)
#undef JIXNUM_DEFAULT_math
#define JIXNUM_DEFAULT_math(name) \
  extern "C" __attribute__((weak)) jixnum_value name(const jixnum_list *list) { \
    return jixnum::unavailable(list, #name); \
  }
#define JIXNUM_X(lib, name, families) JIXNUM_DEFAULT_##lib(name)
#include "jixnum_exports.def"
#undef JIXNUM_X
