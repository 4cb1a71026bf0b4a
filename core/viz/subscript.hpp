// The subscript engine's internal records: one record per subscript of a
// list, the shape a subscripted variable is addressed with, and the bounds
// rule that the range reader, the index-array builder and subscripted
// assignment share.
#pragma once

#include "jix_export.h"

namespace jix {

// One subscript of a list, resolved against its limit. A single-expression
// subscript whose value is an array keeps that index array (count = its
// element count; start, end and stride unused).
struct SubscriptDim {
  JIX_MEMINT start = 0;
  JIX_MEMINT end = 0;
  JIX_MEMINT count = 1;
  JIX_MEMINT stride = 1;
  JIX_VPTR index = nullptr;
};

// The form code of subscript k (from 0) of an n-subscript mask.
inline int subscript_form(int mask, int n, int k) { return (mask >> (JIX_SUBSCR_FORM_BITS * (n - 1 - k))) & 7; }

// Stack values a form uses (1, 0, 2, 1, 3, 2 for codes 0 to 5); -1 for the
// codes that never occur.
int subscript_form_values(int form);

// The descriptor a variable is subscripted through: its own for an array;
// for a scalar, *one filled in as a one-element array whose every dimension
// is 1 (n_dim dimensions), with the value's address as data.
JIX_ARRAY *subscript_descriptor(JIX_VPTR v, JIX_ARRAY *one, int n_dim);

// The limit of subscript k of an n-subscript list: the element count for a
// single subscript, else dimension k (1 beyond the rank).
inline JIX_MEMINT subscript_limit(const JIX_ARRAY *arr, int n, int k) {
  if (n == 1) return arr->n_elts;
  return k < arr->n_dim ? arr->dim[k] : 1;
}

// Reads the values of a scalar (form 0) or range subscript at vals and
// resolves them against limit into *d: negative bounds count from the end
// when they can, the count is (end - start) / stride + 1 (0 out of range,
// whatever the bounds). A zero stride
// raises JIX_M_ILLGL_STRIDE naming var. False when the result is out of
// range (the caller raises the message its entry point gives).
bool subscript_bounds(int form, JIX_VPTR *vals, JIX_MEMINT limit, JIX_VPTR var, SubscriptDim *d);

// Calls row(first, step, count) for each row of the elements that the
// resolved ranges d[0..n-1] select in the data of arr's descriptor, in
// element-index order: a row runs along the first subscript (count
// elements step bytes apart from first), an odometer moves over the others.
template <class F>
void for_each_range_row(UCHAR *data, const JIX_ARRAY *arr, const SubscriptDim *d, int n, F &&row) {
  JIX_MEMINT step[JIX_SUBSCR_MAX];  // bytes between neighbours along subscript k
  JIX_MEMINT dim_bytes = arr->elt_len;
  UCHAR *at = data;
  for (int k = 0; k < n; ++k) {
    at += d[k].start * dim_bytes;
    step[k] = d[k].stride * dim_bytes;
    if (n > 1) dim_bytes *= subscript_limit(arr, n, k);
  }
  JIX_MEMINT ctr[JIX_SUBSCR_MAX] = {};
  for (;;) {
    row(at, step[0], d[0].count);
    int k = 1;
    for (; k < n; ++k) {
      if (++ctr[k] < d[k].count) {
        at += step[k];
        break;
      }
      at -= step[k] * (d[k].count - 1);
      ctr[k] = 0;
    }
    if (k >= n) return;
  }
}

// The n subscripts (their values up to top) of a list with a range (mask
// not 0) and no index array, resolved against v into d[0..n-1] as
// JIX_SubscriptGeneral resolves them, with its reports; with consumed, the
// used temporaries are freed and their number stored. False, with nothing
// done, for a list of another kind (an index array or the null value among
// the subscripts, or no range), which takes the route through indices.
bool subscript_ranges(JIX_VPTR v, JIX_VPTR *top, int n, int mask, int *consumed, SubscriptDim *d);

// The one element of v that n scalar subscripts (form 0, no array among the
// values at top - n + 1 .. top) select: negative subscripts count from the
// end; one out of range raises JIX_M_BADARRSUB naming v and the subscript
// (an undefined or file v is refused first). Returns the flat element index
// and, when start is given, stores each subscript's index there. With
// consumed, the used temporaries are freed and n is stored there.
JIX_MEMINT subscript_scalar_element(JIX_VPTR v, JIX_VPTR *top, int n, JIX_MEMINT *start, int *consumed);

}  // namespace jix
