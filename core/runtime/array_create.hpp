// Making arrays for the language and for native code: the one array maker
// with its fill codes (zero, as allocated, index, allocation test), the
// replication of one value over an array, the range arrays of start:end[:step]
// expressions and the result builder of SIZE. Fills and replications of large
// arrays are split over the thread pool.
#pragma once

#include "jix_export.h"

namespace jix {

// The language routines of array creation.
template <int Type> JIX_VPTR fn_typed_arr(int argc, JIX_VPTR argv[], char *argk);    // BYTARR ... ULON64ARR
template <int Type> JIX_VPTR fn_typed_indgen(int argc, JIX_VPTR argv[], char *argk); // BINDGEN ... UL64INDGEN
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

// SIZE's keywords as JIX_KWProcessByOffset fills them from
// size_keyword_table(), and the one kind they ask for (kSizeDefault when
// none; "Conflicting keywords." for more than one).
struct SizeKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int kind[10];  // entry 0 unused: the default kind
  int l64;
};
const JIX_KW_ITEM *size_keyword_table();
int size_keyword_kind(const SizeKeywords &kw);

}  // namespace jix

extern "C" {

// A temporary of type with the dimensions, filled by the fill code: index
// fills hold start + k * increment converted to the type; TEST gives an INT
// scalar, 1 when a block of that size could be allocated now. settings may
// be null (the system-wide pool settings).
JIX_EXPORT JIX_VPTR JIX_BasicArrayIncr(int type, int n_dim, JIX_MEMINT *dim, double start, double increment,
                                       int fill, const JIX_TPOOL_KW *settings);
JIX_EXPORT JIX_VPTR JIX_BasicArray(int type, int n_dim, JIX_MEMINT *dim, int fill, const JIX_TPOOL_KW *settings);
// As JIX_BasicArray, reporting through errstate with action: null on failure
// (trailing dimensions of 1 are dropped).
JIX_EXPORT JIX_VPTR JIX_BasicArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill,
                                           const JIX_TPOOL_KW *settings, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT char *JIX_MakeTempArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out,
                                           int action, JIX_ERRSTATE *errstate);
JIX_EXPORT char *JIX_MakeTempVectorErrstate(int type, JIX_MEMINT n, int fill, JIX_VPTR *out, int action,
                                            JIX_ERRSTATE *errstate);

// A temporary with the dimensions, every element a copy of value (one
// element; strings duplicated, heap references counted).
JIX_EXPORT JIX_VPTR JIX_ReplicateValue(JIX_VPTR value, int n_dim, JIX_MEMINT *dim, const JIX_TPOOL_KW *settings);
// Stores value (its element at value_data) into count elements of dst from
// dst_data, stride elements apart; with replace the old contents are
// released first.
JIX_EXPORT void JIX_ReplicateInto(JIX_VPTR value, UCHAR *value_data, JIX_VPTR dst, UCHAR *dst_data, int replace,
                                  JIX_MEMINT stride, JIX_MEMINT count, const JIX_TPOOL_KW *settings);

// The array of start:end[:increment] (count operands, 2 to 4).
JIX_EXPORT JIX_VPTR JIX_MakeRangeArray(int count, JIX_VPTR *operands);

// The element count SIZE reports for a value of type with the variable flags
// and its array descriptor (null for a scalar): the descriptor's count, 1
// for a defined scalar, 0 for an undefined value.
JIX_MEMINT JIX_MakeSizeNElts(int type, int flags, const JIX_ARRAY *desc);

// The result of SIZE of the given kind for a value of type with the variable
// flags, its array descriptor (null for a scalar) and structure name.
JIX_EXPORT JIX_VPTR JIX_MakeSizeResult(int kind, int l64, int type, int flags, JIX_ARRAY *desc,
                                       const char *struct_name);

}  // extern "C"
