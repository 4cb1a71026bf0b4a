// Services of the destinations that the draw traversal of graphics trees
// relies on: the guarded method call through which every DRAW and DRAWSELF
// runs, the stack of aliased containers being drawn, the drawing colour,
// erasing, palette loading, the device cache (exported in export/jix_ogdest.h)
// and the list of live destinations with the restore of a destination's
// device.
#pragma once

#include <exception>
#include <vector>

#include "jix_export.h"
#include "export/jix_ograph.h"
#include "runtime/heap/obj.hpp"

namespace jix {

// The list of live destinations, newest first: each destination with a
// device is on it once. push adds id at the head unless it is there already
// (1, or 0 when the node could not be made: reported through action and
// errstate); unlink removes the first node of id (nothing when there is
// none).
int srcdest_list_push(JIX_HVID id, int action, JIX_ERRSTATE *errstate);
void srcdest_list_unlink(JIX_HVID id);
// The identifiers on the list, head first, including those of destinations
// that no longer exist and are not dropped yet.
std::vector<JIX_HVID> srcdest_list_ids();

// Reloads palette into every live destination whose PALETTE it is; the
// palette calls it when its current table changes.
void srcdest_reload_palette(JIX_HVID palette);

// The device pointers of a destination; all null while the object carries
// the restored mark (their values come from the process that saved it).
JIX_DS_TABLE *srcdest_table(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd);
JIX_DS_CONTEXT *srcdest_context(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd);
JIX_GR_CACHE *srcdest_cache(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd);
// The device context of the destination with that identifier; null when it
// no longer exists or has none.
JIX_DS_CONTEXT *srcdest_context(JIX_HVID id);

// The arguments of the base class's DRAW made by a subclass's DRAW: the
// destination as a read-only object reference and, when given, the picture.
struct SrcDestDrawArgs {
  SrcDestDrawArgs(JIX_HVID self, JIX_VPTR picture);
  JIX_VARIABLE self_ref{};
  JIX_VPTR args[2];
  int count;
};

// Holds the destination a draw works on while the code that declares it
// runs (obj_hold): a DRAW of a class of the program's, reached through the
// guarded call, may destroy the destination it draws into, and the destroy
// then waits until the outermost holder ends, so that the device context
// and the instance data stay valid while the draw uses them. Every method
// of the traversal that keeps the context across such a call declares one
// first; an inner one changes nothing. The waiting destroy may raise an
// error when the holder ends normally; while another error unwinds, the
// destroy's own error is dropped.
class DestinationHold {
 public:
  // The destination named by a method's argument (none when it names no
  // single object).
  static JIX_HVID id_of(JIX_VPTR arg) {
    return arg && arg->type == JIX_TYP_OBJREF && !(arg->flags & JIX_VAR_ARRAY) ? arg->value.hvid : 0;
  }
  explicit DestinationHold(JIX_HVID id) : id_(id), held_(obj_hold(id)), unwinding_(std::uncaught_exceptions()) {}
  ~DestinationHold() noexcept(false) {
    if (!held_) return;
    if (std::uncaught_exceptions() <= unwinding_) {
      obj_release(id_);
      return;
    }
    try {
      obj_release(id_);
    } catch (...) {
    }
  }
  DestinationHold(const DestinationHold &) = delete;
  DestinationHold &operator=(const DestinationHold &) = delete;

 private:
  JIX_HVID id_;
  bool held_;
  int unwinding_;
};

// GETPROPERTY's ALL structure of a destination class: the anonymous
// structure of tags, made before the properties are read.
JIX_VPTR srcdest_all_struct(JIX_STRUCT_TAG_DEF *tags);

}  // namespace jix

extern "C" {

// Calls a method of obj (kind, method, result, argc, argv without the
// object, argk, link and verbose as JIX_ObjCallMethod takes them) inside an
// error guard. Returns 0; or 1 when an error abandoned the method: the
// reference counts of obj and of the objects among the arguments are put
// back as they were before the call, and the context records the error (flags
// JIX_DS_CTX_F_ABORTED and JIX_DS_CTX_F_ERROR_PENDING, the error code in
// status) for the destination to raise once its draw has ended. With a null
// context the call is not guarded.
int JIX_igSrcDestCallDraw(JIX_DS_CONTEXT *ctx, int kind, JIX_IDENT *method, JIX_HEAPVAR *obj, JIX_VPTR result,
                          int argc, JIX_VPTR *argv, char *argk, JIX_HEAPVAR **link, int verbose);

// The context's alias stack: a nonzero container pushes it (the stack grows
// by 10 entries when full); 0 pops one entry, or with free_flag set frees the
// stack. 1, or 0 when the stack could not grow (the error performed with
// action and errstate).
int JIX_igDrawAliasState(JIX_DS_CONTEXT *ctx, JIX_HVID container, int free_flag, int action, JIX_ERRSTATE *errstate);

// Sets the drawing colour of the destination (slot SetColor), or with a
// null colour its default (white for RGB, index 255 for colour index).
// Indices on an RGB destination become the colour of their entry in the
// context's lookup table; RGB colours on a colour-index destination the
// index of the nearest entry among those loaded into the device (the first
// 256). Nothing is set while the context's colour lock is on, nor without a
// lookup table where one is needed.
void JIX_igSrcDestSetColor(JIX_GR_SRCDEST_DATA *sd, const JIX_GR_COLOR *color);

// Erases rect {x, y, width, height} of the destination object in the colour
// last set (slot Erase); clear_depth nonzero clears the depth buffer too.
void JIX_igSrcDestErase(JIX_HEAPVAR *dest, const JIX_LONG rect[4], int clear_depth);

// Stores the destination's PALETTE and its serial number in the context and,
// on a colour-index destination, loads its first 256 current entries into
// the device (slot SetColorTable).
void JIX_igSrcDestLoadPalette(JIX_GR_SRCDEST_DATA *sd);

// Makes the device of a destination object. With a driver name: the table
// registered under it, a context from its slot CreateContext set up for the
// destination, the destination on the live list and its restored mark
// cleared; 1, or 0 after -463 (no such driver) or -872 (no context) as
// information, or after the node failure performed with action. A live device
// the destination still has is destroyed first. Without a driver name: the
// LONG result of the object's RESTORE function (-3 when it has none).
// reserved is 0.
int igSrcDestRestore(JIX_HEAPVAR *dest, const char *driver, int reserved, int action, JIX_ERRSTATE *errstate);

// Acquires (flag 1) or releases (flag 0) the destination's context. The
// outermost acquisition calls AcquireContext and BeginRender, the matching
// last release EndRender and ReleaseContext; nested ones only count. 1, or 0
// when the driver refused (the error performed with action and errstate). A
// release without acquisition raises -825.
int JIX_igSrcDestAcquire(JIX_GR_SRCDEST_DATA *sd, int flag, int action, JIX_ERRSTATE *errstate);

// The next entry when it has key too, else null.
JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheSeekNext(JIX_ULONG key, JIX_GR_CACHE_ENTRY *entry);
// Destroys a removed entry: its pre-destroy callback, then its destroy
// function with the destination's context, then the entry itself. 1, or 0
// when vetoed (the entry is left alone) or the entry could not be freed.
int JIX_igSrcDestCacheFree(JIX_HEAPVAR *dest, JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate);
// Destroys every entry (a vetoed one is unlinked and left to its owner) and
// frees the table; CACHES becomes 0.
void JIX_igSrcDestCacheClear(JIX_HEAPVAR *dest);

}  // extern "C"
