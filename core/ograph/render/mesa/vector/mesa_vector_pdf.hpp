// Vector output of the software renderer onto a page of a PDF document:
// the PDF form of the primitive walk and the font lookup it uses.
#pragma once

#include <hpdf.h>

#include "jix_export.h"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"

JIX_BEGIN_DECLS

/* The libharu font of a font name: a standard font by its PostScript name,
   else the TrueType file of that name (embedded when its licence allows,
   loaded once per document); Helvetica when neither gives one. */
HPDF_Font JIX_MesaPdfFont(HPDF_Doc doc, const char *font_name);

JIX_END_DECLS

namespace jix {

// The walk onto the current page of the context's PDF document (its vector
// state's pdf): 1, or 0 when an indexed destination has no colour table.
// Errors of the library stay recorded for the destination to raise.
int write_pdf_primitives(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
                         JIX_ERRSTATE *errstate);

}  // namespace jix
