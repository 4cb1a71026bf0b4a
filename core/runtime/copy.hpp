// Putting values into existing variables: copy and move, the store of
// scalars, ++ and --, and the temporary arrays of the native interface.
#pragma once

#include "jix_export.h"

namespace jix {

// JIX_VarIncrementSubscript with the strict flag given instead of read from
// the executing routine.
void increment_subscript(JIX_VPTR v, JIX_VPTR index, int clip, int up, bool strict);

// Fill codes of JIX_MakeTempArray and JIX_MakeTempVector.
constexpr int kArrFillZero = 0;   // data cleared
constexpr int kArrFillNone = 1;   // data as allocated (strings and identifiers still empty)
constexpr int kArrFillIndex = 2;  // element k holds k in the element type
constexpr int kArrFillTest = 3;   // no array: an INT 1 when it could be allocated now, else 0

}  // namespace jix

extern "C" {

// Copies src's value into dst; a temporary src is moved and goes back to the
// pool. A read-only dst, or a temporary dst that owns memory, is refused
// before anything changes.
JIX_EXPORT void JIX_VarCopy(JIX_VPTR src, JIX_VPTR dst);
// Moves src's value into dst when src is a temporary (src stays, undefined),
// or when steal is set and src is not read-only (src becomes undefined);
// otherwise JIX_VarCopy. dst is refused as in JIX_VarCopy.
JIX_EXPORT void JIX_VarCopy_strip(JIX_VPTR src, JIX_VPTR dst, int steal);

JIX_EXPORT void JIX_StoreScalar(JIX_VPTR dst, int type, void *address);
JIX_EXPORT void JIX_StoreScalarZero(JIX_VPTR dst, int type);
JIX_EXPORT void JIX_StoreScalarMEMINT(JIX_VPTR dst, JIX_MEMINT v);
JIX_EXPORT void JIX_StoreScalarFILEINT(JIX_VPTR dst, JIX_FILEINT v);
JIX_EXPORT void JIX_StoreScalarFromPtr(JIX_VPTR dst, int type, void *address);
JIX_EXPORT void JIX_StoreScalarOrStruct(JIX_VPTR template_var, JIX_VPTR dst, void *address);

JIX_EXPORT void JIX_VarIncrement(JIX_VPTR v, void *data, int up);
JIX_EXPORT void JIX_VarIncrCheck(JIX_VPTR v, int up);
JIX_EXPORT void JIX_VarIncrementData(int type, void *data, JIX_MEMINT n, int up);
JIX_EXPORT void JIX_VarIncrementSubscript(JIX_VPTR v, JIX_VPTR index, int clip, int up);
JIX_EXPORT void JIX_VarIncrementOffsets(int type, void *data, JIX_LONG64 *offsets, int offset_mode, JIX_MEMINT n,
                                        int up);

// A temporary array of type with the dimensions, filled by the fill code
// (any code other than 1 to 3 clears the data); returns its data.
JIX_EXPORT char *JIX_MakeTempArray(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out);
JIX_EXPORT char *JIX_MakeTempVector(int type, JIX_MEMINT n, int fill, JIX_VPTR *out);

}  // extern "C"
