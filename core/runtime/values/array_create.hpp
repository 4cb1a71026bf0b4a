// Making arrays for the language and for native code: the one array maker
// with its fill codes (zero, as allocated, index, allocation test), the
// replication of one value over an array, the range arrays of start:end[:step]
// expressions and the result builder of SIZE. Fills and replications of large
// arrays are split over the thread pool.
#pragma once

#include "jix_export.h"

namespace jix {

// The language routines of array creation.
template <int Type> JIX_VPTR fn_typed_arr(int argc, JIX_VPTR argv[], char *argk);     // BYTARR ... ULON64ARR
template <int Type> JIX_VPTR fn_typed_indgen(int argc, JIX_VPTR argv[], char *argk);  // BINDGEN ... UL64INDGEN
JIX_VPTR fn_strarr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_boolarr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_ptrarr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_objarr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_indgen(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_sindgen(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_make_array(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_replicate(int argc, JIX_VPTR argv[], char *argk);
void pro_replicate_inplace(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_size(int argc, JIX_VPTR argv[], char *argk);

// The result kinds of SIZE and JIX_MakeSizeResult.
enum SizeKind {
  kSizeDefault = 0,
  kSizeDimensions = 1,
  kSizeFileLun = 2,
  kSizeFileOffset = 3,
  kSizeNElements = 4,
  kSizeNDimensions = 5,
  kSizeStructure = 6,
  kSizeTname = 7,
  kSizeType = 8,
  kSizeSname = 9,
};

// SIZE's keywords as JIX_SizeKeywords fills them.
struct SizeKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int kind[10];  // entry 0 unused: the default kind
  int l64;
};
// Processes the keywords of SIZE (or of a method that answers as SIZE does)
// into kw, the positional arguments into plain, and returns the one result
// kind they ask for: kSizeDefault when none, "Conflicting keywords." for
// more than one. The caller frees the keyword processing when kw says so.
int JIX_SizeKeywords(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR *plain, SizeKeywords &kw);

}  // namespace jix

extern "C" {

// The element count SIZE reports for a value of type with the variable flags
// and its array descriptor (null for a scalar): the descriptor's count, 1
// for a defined scalar, 0 for an undefined value.
JIX_MEMINT JIX_MakeSizeNElts(int type, int flags, const JIX_ARRAY *desc);

}  // extern "C"
