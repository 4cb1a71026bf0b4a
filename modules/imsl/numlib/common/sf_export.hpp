// The shape shared by the scalar special-function exports: a contract of
// one to four real (and integer) positional words, no options, one real
// value back; errors of the kernel reported once through the callback.
#pragma once

#include "numlib_common.hpp"
#include "sf_real.hpp"

#include <cmath>

namespace jixnum {

// Reports the kernel's outcome and builds the value in the precision of
// the export (single: computed in double, narrowed).
inline jixnum_value sf_value(ExportCall &call, SfError &e, double v, bool single) {
  if (single) {
    float f = narrow(v, e);
    if (e.type) call.report_once(e.type, e.code, e.text);
    return jixnum_flt(f);
  }
  if (e.type) call.report_once(e.type, e.code, e.text);
  return jixnum_dbl(e.type >= 4 ? NAN : v);
}

inline jixnum_value sf_refused(bool single) { return single ? jixnum_flt(NAN) : jixnum_dbl(NAN); }

// No option is known to the scalar exports: the list after the fixed words
// must be the ending 0.
inline void sf_no_options(Args &a) {
  if (int64_t code = a.next_option()) a.unknown_option(code);
}

// kinds of positional words: 'R' real in the export's precision, 'I' integer
template <class F>
jixnum_value sf_export(const jixnum_list *list, const char *routine, bool single, const char *kinds, F &&kernel) {
  ExportCall call(routine);
  int n = 0;
  while (kinds[n]) ++n;
  Args a(list, routine, n, n);
  double r[4] = {0, 0, 0, 0};
  int64_t i[4] = {0, 0, 0, 0};
  for (int k = 0; k < n && a.ok(); ++k) {
    if (kinds[k] == 'I')
      i[k] = a.integer(k);
    else
      r[k] = a.real(k, single);
  }
  if (a.ok()) sf_no_options(a);
  if (!a.ok()) return sf_refused(single);
  SfError e;
  double v = kernel(r, i, e);
  return sf_value(call, e, v, single);
}

}  // namespace jixnum

// Defines the single and double exports of one kernel.
#define JIXNUM_SF_PAIR(single_name, double_name, kinds, body) \
  extern "C" jixnum_value single_name(const jixnum_list *list) { \
    return jixnum::sf_export(list, #single_name, true, kinds, \
                             [](const double *r, const int64_t *i, jixnum::SfError &e) { \
                               (void)r; \
                               (void)i; \
                               return body; \
                             }); \
  } \
  extern "C" jixnum_value double_name(const jixnum_list *list) { \
    return jixnum::sf_export(list, #double_name, false, kinds, \
                             [](const double *r, const int64_t *i, jixnum::SfError &e) { \
                               (void)r; \
                               (void)i; \
                               return body; \
                             }); \
  }
