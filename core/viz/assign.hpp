// Subscripted assignment (JIX_SubscriptAssign, JIX_SubscriptAssignList in
// export/jix_subscript.h) and the type rule both of them apply to the value.
#pragma once

#include "jix_export.h"

namespace jix {

// The value e made to fit the elements of v: a structure v takes only a
// structure of its definition or of an equal layout (else JIX_M_CONF_STRUCT);
// a boolean BYTE v takes e's truth values (BOOLEAN); another type is
// converted to v's. Returns e itself when it fits, else a new temporary.
JIX_VPTR assign_fit_value(JIX_VPTR v, JIX_VPTR e);

// V[s0, s1, ...] = E with ranges ('*', a:b, a:*, with strides) among the
// subscripts and no index array: E (one element, or one for each element
// selected, in their order) is stored in place along the ranges, with the
// reports and results of the route through element indices and no memory
// beyond V's. With consumed, the used subscript temporaries are freed and
// their number stored; E is freed when a temporary. False, with nothing
// done, for other subscripts or an undefined or file V.
bool subscript_assign_ranges(JIX_VPTR v, JIX_VPTR value, JIX_VPTR *top, int n, int mask, int *consumed);

// V[s0, s1, ...] = E with every subscript a scalar (the n values up to top,
// none an array): the element they select is found as for a read (an out of
// range subscript raises JIX_M_BADARRSUB), and E, a scalar or an array, is
// stored there as a block (JIX_SubscriptAssignList). With consumed, the used
// subscript temporaries are freed and their number stored; E is left to the
// caller.
void subscript_assign_scalars(JIX_VPTR v, JIX_VPTR value, JIX_VPTR *top, int n, int *consumed);

}  // namespace jix
