// Array functions of the language over any element type (N_ELEMENTS, MAX,
// MIN, SHIFT, TRANSPOSE, TOTAL, WHERE, SORT, HISTOGRAM, REFORM) and the
// ownership step shared by routines that copy elements byte-wise.
#pragma once

#include "jix_export.h"

namespace jix {

// Makes n elements of type, copied byte-wise, owners of what they refer to:
// strings are duplicated and heap references counted (inside structures too,
// with sdef their definition), so that the copy and its source are freed apart.
void own_copied_elements(int type, JIX_STRUCT_DEF *sdef, void *data, JIX_MEMINT n);

JIX_VPTR fn_n_elements(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_max(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_min(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_shift(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_transpose(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_total(int argc, JIX_VPTR argv[], char *argk);      // viz/array_total.cpp
JIX_VPTR fn_where(int argc, JIX_VPTR argv[], char *argk);      // viz/array_where.cpp
JIX_VPTR fn_sort(int argc, JIX_VPTR argv[], char *argk);       // viz/array_sort.cpp
JIX_VPTR fn_histogram(int argc, JIX_VPTR argv[], char *argk);  // viz/array_histogram.cpp
JIX_VPTR fn_reform(int argc, JIX_VPTR argv[], char *argk);     // viz/array_reform.cpp

}  // namespace jix
