// The software renderer's text: DrawText draws a text laid out by the
// default text entries, and the list of texts that vector output hands to its
// writer.
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* DrawText. Vector fonts as line strips, TrueType fonts as the triangles of
   the glyph cache, device fonts as the text's textured polygon; in vector
   output (unless the text must be pixels) TrueType and device-font texts
   are marked in the feedback stream (a bitmap token at the text's origin,
   then the pass-through pair 703, index) and recorded for the writer. */
void JIX_MesaDrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate);
/* Appends an empty entry to the state's text-handle list (growing it by 10
   entries, "Cache Handles", when full) and returns its index; -1 when the
   list is full and cannot grow, leaving it as it was. */
int32_t JIX_MesaAddTextHandle(JIX_DS_VECTOR_STATE *state, int action, JIX_ERRSTATE *errstate);

JIX_END_DECLS
