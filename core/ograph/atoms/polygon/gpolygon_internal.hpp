// Helpers the polygon's property and drawing files share.
#pragma once

#include "jix_export.h"
#include "ograph/roi/itprop.hpp"

namespace jix {

// Arrays of more elements than this are refused by the property code.
inline constexpr JIX_MEMINT kPolyMax32 = (JIX_MEMINT(1) << 31) - 1;

// The live heap variable id, or null.
JIX_HEAPVAR *poly_live(JIX_HVID id);
// Deletes the heap variable id when it exists.
void poly_delete(JIX_HVID id);
// Makes a refusal recorded in es the call's pending error (an earlier one
// is printed as information first).
void poly_adopt(ItErrors &errors, const JIX_ERRSTATE &es);
// A new private pointer heap variable (automatic counting off) holding a
// copy of value converted to type (0: as it is); 0 with the failure in es.
JIX_HVID poly_private_copy(JIX_VPTR value, int type, const char *name, JIX_ERRSTATE &es);

// As ItErrors::record, for messages of any arguments.
template <class... A> void poly_record(ItErrors &errors, int code, A... args) {
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, args...);
  errors.any = true;
}

}  // namespace jix
