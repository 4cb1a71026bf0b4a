// Where vector output of the software renderer ends: EPS text gathered in a
// growing text buffer and put on the clipboard, an enhanced metafile put on
// the clipboard or written to a file, or a metafile played into the page of
// a printer context. The metafile writer draws the primitive keys of the
// feedback capture with the metafile's records.
//
// Clipboard forms: EPS text as "text/plain" and "application/postscript",
// a metafile as "image/x-emf", through the native-window layer; without a
// display nothing is placed and nothing is reported.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"

JIX_BEGIN_DECLS

/* Starts the output when BeginVectorFile has no EPS file to open: the text
   buffer (JIX_DS_VECTOR_F_EPS) or the metafile (in memory, or into the output file).
   1, or 0 when it cannot be made. */
int JIX_WinVectorBegin(JIX_DS_CONTEXT *ctx);
/* Finishes it for EndVectorFile: closes the metafile and hands the text or the
   metafile to the clipboard (not a metafile written to a file). 1, or 0
   when the metafile cannot be closed. */
int JIX_WinVectorEnd(JIX_DS_CONTEXT *ctx);
/* Appends text to the text buffer, growing it; 0 when it cannot grow (the
   buffer is then forgotten and later text dropped). */
int JIX_WinVectorBufferAppend(JIX_DS_CONTEXT *ctx, const char *text);
/* Doubles the text buffer; 0 (the buffer freed and forgotten) on failure. */
int JIX_WinVectorBufferGrow(JIX_DS_VECTOR_STATE *state);
/* Puts the text or the finished metafile on the clipboard and frees it. */
void JIX_WinVectorToClipboard(JIX_DS_CONTEXT *ctx);
/* Plays the finished metafile onto the page of the printer context behind
   a printer device context (output kind 1), stretched over the page's
   printable area; nothing without an open page. */
void JIX_WinVectorPlay(JIX_DS_CONTEXT *ctx);
/* Draws the keys into the metafile being recorded. */
void JIX_WinFeedbackToEMF(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count);

JIX_END_DECLS

namespace jix {

// Drops an output that a failed drawing left open: the EPS file is closed,
// the text buffer and the metafile freed, nothing reaches the clipboard;
// feedback mode is left and its buffer freed.
void win_vector_discard(JIX_DS_CONTEXT *ctx);
// The pen style array of a 16-bit line pattern (bit 0 first) and factor.
std::vector<uint32_t> emf_pen_style(int pattern, int factor);

}  // namespace jix
