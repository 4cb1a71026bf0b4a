// JIXgrBuffer, the off-screen destination: a frame buffer of the BUFFER
// driver whose size is given in a unit of measure. The workers serve the
// clipboard destination as well.
#pragma once

#include "ograph/dest/gdest.hpp"

namespace jix {

// The setting record of INIT and SETPROPERTY.
struct BufferSetKw {
  SrcDestSetKw sd;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  double resolution[2];
  JIX_MEMINT resolution_n;
  JIX_LONG units;
  int units_given;
};

// The getting record of GETPROPERTY.
struct BufferGetKw {
  SrcDestGetKw sd;
  JIX_VPTR dimensions, screen_dimensions, units;
};

// The tag positions of the ALL structure: the base class's ten in
// kSrcDestAllTags' order, then DIMENSIONS, SCREEN_DIMENSIONS and UNITS.
inline constexpr int kBufferAllTags[13] = {1, 6, 0, 3, 4, 5, 7, 8, 9, 10, 2, 11, 12};

// The buffer's own part of the object (from JIXGRBUFFER_TOP).
struct GrBufferData {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG units;
  float dimensions[2];
  JIX_LONG64 bottom;
};
GrBufferData *gr_buffer_data(JIX_HEAPVAR *obj);

// What tells the buffer and the clipboard apart: the name in the size
// messages, the tag that starts the class's part, whether a new UNITS or
// RESOLUTION alone re-sizes the frame buffer, and whether INIT records
// itself in !MAGIC.
struct BufferKind {
  const char *name;
  const char *top_tag;
  bool resize_on_units_or_resolution;
  bool record_magic;
};
extern const BufferKind kBufferKind, kClipboardKind;
GrBufferData *gr_buffer_data(JIX_HEAPVAR *obj, const BufferKind &kind);

// The methods and workers of either kind (the JIX_igBuffer* and
// JIX_igClipboard* calls below are these for their kind).
JIX_VPTR buffer_kind_init(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk);
void buffer_kind_cleanup(const BufferKind &kind, JIX_VPTR argv[]);
JIX_VPTR buffer_kind_restore(const BufferKind &kind, JIX_VPTR argv[]);
void buffer_kind_setproperty(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk);
void buffer_kind_getproperty(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk);
int buffer_part_init(const BufferKind &kind, JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, BufferSetKw *kw, int action,
                     JIX_ERRSTATE *errstate);
int buffer_part_cleanup(const BufferKind &kind, JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int buffer_part_restore(const BufferKind &kind, JIX_HEAPVAR *obj, int initialising, int action,
                        JIX_ERRSTATE *errstate);
void buffer_part_setproperty(const BufferKind &kind, JIX_HEAPVAR *obj, BufferSetKw *kw, int initialising,
                             int *error_flag, int action, JIX_ERRSTATE *errstate);
void buffer_part_getproperty(const BufferKind &kind, JIX_HEAPVAR *obj, BufferGetKw *kw, JIX_VPTR all,
                             const int *tags, int action, JIX_ERRSTATE *errstate);
void buffer_part_all_struct_dims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);

JIX_VPTR buffer_init(int argc, JIX_VPTR argv[], char *argk);
void buffer_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR buffer_restore(int argc, JIX_VPTR argv[], char *argk);
void buffer_setproperty(int argc, JIX_VPTR argv[], char *argk);
void buffer_getproperty(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// INIT's work: the base part with the BUFFER driver, the defaults (640 x 480
// pixels, 72 pixels per inch), the keywords, !MAGIC, then the frame buffer. 1,
// or 0 after the object was cleaned up and the error raised with action.
int JIX_igBufferInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::BufferSetKw *kw, int action,
                     JIX_ERRSTATE *errstate);
// Destroys the frame buffer, then the base part. 1.
int JIX_igBufferCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Makes the device again (unless initialising) and the frame buffer of
// DIMENSIONS, clamped to the driver's maximum. 1, or 0.
int JIX_igBufferRestore(JIX_HEAPVAR *obj, int initialising, int action, JIX_ERRSTATE *errstate);
// RESOLUTION, UNITS and DIMENSIONS, then (unless initialising) the base's
// properties; errors are collected and the last raised with action.
void JIX_igBufferSetProperty(JIX_HEAPVAR *obj, jix::BufferSetKw *kw, int initialising, int *error_flag, int action,
                             JIX_ERRSTATE *errstate);
// DIMENSIONS, SCREEN_DIMENSIONS and UNITS (and their ALL fields), then the
// base's outputs.
void JIX_igBufferGetProperty(JIX_HEAPVAR *obj, jix::BufferGetKw *kw, JIX_VPTR all, const int *tags, int action,
                             JIX_ERRSTATE *errstate);
// dims holds three dimension records of two entries: RESOLUTION,
// DIMENSIONS, SCREEN_DIMENSIONS; each becomes one dimension of 2.
void JIX_igBufferAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);

}  // extern "C"
