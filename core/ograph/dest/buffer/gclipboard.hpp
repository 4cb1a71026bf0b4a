// JIXgrClipboard: the destination that puts a drawn scene on the clipboard
// or into a file, as a bitmap, an EPS picture of the bitmap, a metafile or
// vector EPS. Its properties are the buffer's (gbuffer.hpp).
#pragma once

#include "ograph/dest/buffer/gbuffer.hpp"

namespace jix {

JIX_VPTR clipboard_init(int argc, JIX_VPTR argv[], char *argk);
void clipboard_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR clipboard_restore(int argc, JIX_VPTR argv[], char *argk);
void clipboard_setproperty(int argc, JIX_VPTR argv[], char *argk);
void clipboard_getproperty(int argc, JIX_VPTR argv[], char *argk);
// DRAW [, picture]: CMYK, FILENAME, ISOLATIN1, POSTSCRIPT, VECTOR,
// VECT_SHADING, VECT_SORTING, VECT_TEXT_RENDER_METHOD.
void clipboard_draw(int argc, JIX_VPTR argv[], char *argk);
// Refused with -906.
JIX_VPTR clipboard_read(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR clipboard_pickdata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR clipboard_select(int argc, JIX_VPTR argv[], char *argk);
void clipboard_erase(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The buffer's workers under the clipboard's name: its size messages name
// "Clipboard", a new UNITS or RESOLUTION alone re-sizes the frame buffer,
// and INIT leaves !MAGIC alone.
int JIX_igClipboardInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::BufferSetKw *kw, int action,
                        JIX_ERRSTATE *errstate);
int JIX_igClipboardCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igClipboardRestore(JIX_HEAPVAR *obj, int initialising, int action, JIX_ERRSTATE *errstate);
void JIX_igClipboardSetProperty(JIX_HEAPVAR *obj, jix::BufferSetKw *kw, int initialising, int *error_flag,
                                int action, JIX_ERRSTATE *errstate);
void JIX_igClipboardAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);
void JIX_igClipboardGetProperty(JIX_HEAPVAR *obj, jix::BufferGetKw *kw, JIX_VPTR all, const int *tags, int action,
                                JIX_ERRSTATE *errstate);
// The colour table of an export: 3 x 256 bytes (red, green, blue thirds),
// the first min(count, 256) entries of the planes (of count each), the rest
// black; null without planes. One process-wide table, valid until the next
// call.
const UCHAR *JIX_igExportColorPlanes(const UCHAR *planes, JIX_LONG count);

}  // extern "C"
