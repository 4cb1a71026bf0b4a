// The statistics library's built-in data sets.
//
//   export                   fixed words               options
//   imsls_20110, 20111       INT data-set number       14280 PTR the data out (R)
//                            -> NONE. The built-in data sets are not part of this
//                            library: every data-set number is the fatal error 12009
//                            after the list has been read.
#include "numlib_common.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kArgOutOfRange = 12009;

jixnum_value data_set(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  const int64_t number = a.integer(0);
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      a.skip(1);
    else
      a.unknown_option(code);
  }
  if (!a.ok()) return jixnum_none();
  report(JIXNUM_ERR_FATAL, kArgOutOfRange, call.routine(),
         "The built-in data sets are not available in this library; data set %lld cannot be supplied.",
         static_cast<long long>(number));
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20110(const jixnum_list *l) { return data_set(l, "imsls_20110"); }
extern "C" jixnum_value imsls_20111(const jixnum_list *l) { return data_set(l, "imsls_20111"); }
