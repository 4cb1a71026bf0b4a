// Vector output of the software renderer as Encapsulated PostScript: the
// vector-file entries BeginVectorFile, EndVectorFile and WriteVectorFile,
// through which all PostScript text leaves the
// renderer (into a file, or into the text memory that goes to the
// clipboard), and the document that EndFeedback writes from the primitive
// keys.
#pragma once

#include <cmath>

#include "jix_export.h"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"

namespace jix {

// A side of an EPS bounding box, in whole points, for a picture of that
// extent: the smallest that holds it (a reader that crops to the box would
// cut the rest), a value within a thousandth of a whole point taken as it.
inline long eps_box_points(double extent) {
  const double whole = std::ceil(extent - 0.001);
  return whole > 0 ? static_cast<long>(whole) : 0;
}

}  // namespace jix

JIX_BEGIN_DECLS

/* BeginVectorFile: rect is x, y, width, height. With a file name and
   JIX_DS_VECTOR_F_EPS the EPS file is made (1, or 0 with the stream layer's message);
   otherwise the result of JIX_WinVectorBegin. */
int JIX_MesaBeginVectorFile(JIX_DS_CONTEXT *ctx, const char *file, const JIX_LONG *rect, int kind, int action,
                            JIX_ERRSTATE *errstate);
/* EndVectorFile: closes the EPS file (1, or 0 when closing fails), or the result
   of JIX_WinVectorEnd. */
int JIX_MesaEndVectorFile(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
/* WriteVectorFile: the text into the file or the text memory; 1 when it went
   there (or nowhere, with neither), 0 when the write failed. */
int JIX_MesaWriteVectorFile(JIX_DS_CONTEXT *ctx, const char *text, int action, JIX_ERRSTATE *errstate);

/* The colour operator ("r g b R", or with JIX_DS_VECTOR_F_CMYK "c m y k K")
   through WriteVectorFile. */
int JIX_MesaVectorSetColor(JIX_DS_CONTEXT *ctx, float r, float g, float b, int action, JIX_ERRSTATE *errstate);
/* The PostScript name of a font name into out (81 bytes); out is returned. */
char *JIX_MesaPSFontName(const char *font_name, char *out);
/* Adds a PostScript name to the document's font list once; 0 (the list
   freed and the error raised with the action) when the list cannot grow. */
int JIX_MesaPSFontListAdd(JIX_DS_VECTOR_STATE *state, const char *name, int action, JIX_ERRSTATE *errstate);
/* The primitive walk: in PostScript 1, or 0 when a write failed or an
   indexed destination has no colour table; with vector flag 0x200 onto the
   current page of the PDF document, 1 unless the colour table is missing. */
int JIX_MesaWriteFeedbackPrimitives(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
                                    JIX_ERRSTATE *errstate);
/* The whole EPS document of the keys (none: an empty body); rect is the
   drawing's x, y, width, height in pixels. 1, or 0 when a write failed. */
int JIX_MesaWriteEPSDocument(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, const JIX_FEEDBACK_KEY *keys, int32_t count,
                             int action, JIX_ERRSTATE *errstate);

JIX_END_DECLS
