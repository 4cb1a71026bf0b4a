// The statistics library's error options and error register.
//
// Contracts (export: fixed words; options -> value):
//   imsls_20228  none; 14520 INT type, INT print setting; 14530 INT type,
//                INT stop setting; 11420 FUN error callback -> NONE.
//                The settings are recorded and change nothing.
//   imsls_n1rty  INT 1 -> INT the most serious type reported since the
//                register was cleared (0: none)
//   imsls_e1psh  TXT -> NONE; imsls_e1pop TXT -> NONE: the pair clears the
//                register
#include "numlib_common.hpp"

using namespace jixnum;

extern "C" jixnum_value imsls_20228(const jixnum_list *list) {
  return error_options(list, "imsls_20228", 14520, 14530, 11420);
}

extern "C" jixnum_value imsls_n1rty(const jixnum_list *list) { return n1rty(list, "imsls_n1rty"); }
extern "C" jixnum_value imsls_e1psh(const jixnum_list *list) { return e1psh(list, "imsls_e1psh"); }
extern "C" jixnum_value imsls_e1pop(const jixnum_list *list) { return e1pop(list, "imsls_e1pop"); }
