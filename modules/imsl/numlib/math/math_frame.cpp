// The math library's error options, error register and free routines.
//
// Contracts (export: fixed words; options -> value):
//   imsl_20306   none; 10188 INT type, INT print setting; 10190 INT type,
//                INT stop setting; 10195 FUN error callback -> NONE.
//                The settings are recorded and change nothing: messages
//                leave only through the callback, which is never bypassed.
//   imsl_n1rty   INT 1 -> INT the most serious type reported since the
//                register was cleared (0: none)
//   imsl_e1psh   TXT -> NONE; imsl_e1pop TXT -> NONE: the pair clears the
//                register
//   imsl_free_allocated_memory   PTR block handed out by an export -> NONE
//   imsl_free_symbolic_factor    PTR symbolic factor record -> NONE (with the
//                coordinate Cholesky exports, sparse.cpp)
#include "numlib_common.hpp"

using namespace jixnum;

extern "C" jixnum_value imsl_20306(const jixnum_list *list) {
  return error_options(list, "imsl_20306", 10188, 10190, 10195);
}

extern "C" jixnum_value imsl_n1rty(const jixnum_list *list) { return n1rty(list, "imsl_n1rty"); }
extern "C" jixnum_value imsl_e1psh(const jixnum_list *list) { return e1psh(list, "imsl_e1psh"); }
extern "C" jixnum_value imsl_e1pop(const jixnum_list *list) { return e1pop(list, "imsl_e1pop"); }

extern "C" jixnum_value imsl_free_allocated_memory(const jixnum_list *list) {
  return free_block(list, "imsl_free_allocated_memory", BlockKind::memory);
}
