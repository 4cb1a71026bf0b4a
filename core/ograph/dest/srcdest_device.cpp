// The device behind a destination: the list of live destinations, making a
// destination's table and context (or running its RESTORE method), and the
// counted acquisition of its context around drawing.
#include <cstring>

#include "ograph/dest/gdest.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// A node of the list of live destinations.
struct SrcDestLink {
  // The heap id rather than a pointer, so that users look the object up again and can skip one
  // that is gone.
  JIX_LONG id;
  SrcDestLink *next;
};

SrcDestLink *g_live = nullptr;  // newest first

// Device pointers are kept in the object's data as 64-bit integers; pointer_of turns them back.
JIX_LONG64 field_of(const void *p) { return static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(p)); }

// Sets or clears the front end's "context acquired" bit.
void mark_front_end(bool acquired) {
  // The setting is read first so that its other bits survive the write.
  JIX_ULONG state = 0;
  JIX_GetValue(kGuiStateSetting, &state, sizeof state);
  state = acquired ? (state | kGuiStateContextAcquired) : (state & ~kGuiStateContextAcquired);
  JIX_SetValue(kGuiStateSetting, &state);
}

// Gives up a live device the destination still has: its cache, then its
// context. A restored destination's pointers are stale and only cleared.
void drop_device(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd, int action) {
  if (!(dest->flags & JIX_HV_STALE)) {
    JIX_igSrcDestCacheClear(dest);
    sd = gr_srcdest_data(dest);
    JIX_DS_TABLE *table = pointer_of<JIX_DS_TABLE>(sd->dist);
    JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
    if (table && ctx) table->DestroyContext(ctx, action, nullptr);
    sd = gr_srcdest_data(dest);
  }
  // Cleared for live and stale destinations alike, so later null tests see no device until a new
  // one is stored.
  sd->dev = sd->caches = sd->dist = 0;
}

int restore_by_method(JIX_HEAPVAR *dest) {
  JIX_IDENT *restore = ident_predef(kPredef_RESTORE);
  // The lookup comes before the temporary is taken, so this error has nothing to free.
  if (!JIX_ObjFindMethod(dest->var.value.s.sdef->object, 1, restore, 0, nullptr))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected missing RESTORE method in igSrcDestRestore");
  JIX_VPTR result = JIX_Gettmp();
  JIX_ObjCallMethod(JIX_OBJ_CALL_ORDINARY, restore, dest, result, 0, nullptr, nullptr, nullptr, 0);
  if (result->type == JIX_TYP_UNDEF) {
    JIX_Deltmp(result);
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected missing RESTORE method in igSrcDestRestore");
  }
  JIX_LONG value = 0;
  // The conversion can throw on a result that is no scalar number; the temporary is freed before
  // the error goes on.
  try {
    value = JIX_LongScalar(result);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  JIX_Deltmp(result);
  return static_cast<int>(value);
}

}  // namespace

// Returns 1 for an id already listed, so restoring a live destination again adds no duplicate. 0
// means that the node could not be allocated.
int srcdest_list_push(JIX_HVID id, int action, JIX_ERRSTATE *errstate) {
  for (SrcDestLink *n = g_live; n; n = n->next)
    if (n->id == static_cast<JIX_LONG>(id)) return 1;
  auto *node =
      static_cast<SrcDestLink *>(JIX_MemAllocErrstate(sizeof(SrcDestLink), "JIXgrSrcDest list", action, errstate));
  if (!node) return 0;
  node->id = static_cast<JIX_LONG>(id);
  node->next = g_live;
  g_live = node;
  return 1;
}

void srcdest_list_unlink(JIX_HVID id) {
  // Walks the links themselves rather than the nodes, so the head is removed just like a later
  // node. An id that is not listed changes nothing.
  for (SrcDestLink **at = &g_live; *at; at = &(*at)->next) {
    if ((*at)->id != static_cast<JIX_LONG>(id)) continue;
    SrcDestLink *node = *at;
    *at = node->next;
    JIX_MemFree(node, "SrcDest Link", MSG_RET);
    return;
  }
}

// A copy of the ids, so that a caller may unlink destinations while it goes through them.
std::vector<JIX_HVID> srcdest_list_ids() {
  std::vector<JIX_HVID> ids;
  for (SrcDestLink *n = g_live; n; n = n->next) ids.push_back(static_cast<JIX_HVID>(n->id));
  return ids;
}

void srcdest_reload_palette(JIX_HVID palette) {
  // Id 0 would otherwise match the destinations that have no palette.
  if (!palette) return;
  for (JIX_HVID id : srcdest_list_ids()) {
    JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
    if (!dest || (dest->flags & JIX_HV_STALE)) continue;
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
    if (sd->palette == palette && sd->dev) JIX_igSrcDestLoadPalette(sd);
  }
}

JIX_DS_TABLE *srcdest_table(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd) {
  return (dest->flags & JIX_HV_STALE) ? nullptr : pointer_of<JIX_DS_TABLE>(sd->dist);
}

JIX_DS_CONTEXT *srcdest_context(JIX_HVID id) {
  JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
  return dest ? srcdest_context(dest, gr_srcdest_data(dest)) : nullptr;
}

// The first argument points to this object's own self_ref, so the arguments are good only while
// the object lives. Without a picture the count is 1 and the second slot is not counted.
SrcDestDrawArgs::SrcDestDrawArgs(JIX_HVID self, JIX_VPTR picture)
    : args{&self_ref, picture}, count(picture ? 2 : 1) {
  self_ref.type = JIX_TYP_OBJREF;
  self_ref.flags = JIX_VAR_READONLY;
  self_ref.value.hvid = self;
}

JIX_DS_CONTEXT *srcdest_context(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd) {
  return (dest->flags & JIX_HV_STALE) ? nullptr : pointer_of<JIX_DS_CONTEXT>(sd->dev);
}

JIX_VPTR srcdest_all_struct(JIX_STRUCT_TAG_DEF *tags) {
  JIX_VPTR all = nullptr;
  // A single structure, not an array of them.
  JIX_MEMINT one = 1;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags, 1, &one, &all, &sdef);
  return all;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Without a driver name the object's own RESTORE method does the work. With one, the old device is
// dropped, a context is made, the destination is listed and its pointers are stored; 1 means
// success. A failure on that way cleans up the destination and returns 0 or throws, so callers
// must look the object up again.
int igSrcDestRestore(JIX_HEAPVAR *dest, const char *driver, int, int action, JIX_ERRSTATE *errstate) {
  if (!driver) return restore_by_method(dest);
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const JIX_HVID id = dest->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  drop_device(dest, sd, action);
  sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = JIX_DSTableFind(driver);
  if (!table) {
    JIX_Message(JIX_M_SETPLOT_NO_DEV, MSG_INFO, driver);
    JIX_igSrcDestCleanup(dest, MSG_INFO, nullptr);
    return 0;
  }
  JIX_DS_CONTEXT *ctx = table->CreateContext(static_cast<int>(sd->colormodel), MSG_RET, errstate);
  if (!ctx) {
    JIX_Message(JIX_M_GR2_BADSRCDEST, MSG_INFO, driver);
    // The object is found again by id, since it may have gone during the calls above.
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, MSG_INFO, nullptr);
    return 0;
  }
  // Listed before the pointers are stored. If that fails, the context must be destroyed here,
  // because sd->dev is still 0 and the cleanup could not find it.
  if (!srcdest_list_push(id, MSG_SUPPRESS, errstate)) {
    table->DestroyContext(ctx, MSG_INFO, nullptr);
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  sd = gr_srcdest_data(dest);
  sd->dist = field_of(table);
  sd->dev = field_of(ctx);
  ctx->table = table;
  ctx->n_colors = sd->ncolors;
  ctx->acquire_count = 0;
  ctx->vector.options = 0;
  ctx->vector.scale = 1.0f;
  ctx->owner = static_cast<JIX_LONG>(id);
  if (JIX_HEAPVAR *palette = sd->palette ? JIX_HeapVarHashFind(sd->palette) : nullptr)
    palette->flags |= JIX_HV_NOAUTO;
  // Cleared only when both pointers are fresh; until then srcdest_table and srcdest_context answer
  // null.
  dest->flags &= ~JIX_HV_STALE;
  return 1;
}

// A nonzero flag acquires and zero releases. Calls nest: two acquisitions take the count 0, 1, 2,
// and only the first reaches the driver; of the two releases, only the one at count 1 does.
int JIX_igSrcDestAcquire(JIX_GR_SRCDEST_DATA *sd, int flag, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
  JIX_DS_TABLE *table = pointer_of<JIX_DS_TABLE>(sd->dist);
  if (!ctx || !table) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  if (flag) {
    if (ctx->acquire_count == 0) {
      mark_front_end(true);
      // A tiled context without a tile size gets 2 by 2 and index -1 before the driver sees it.
      // The last release zeroes the size, so this is decided afresh for the next outermost
      // acquisition.
      if ((ctx->flags & JIX_DS_CTX_F_TILED) && (ctx->tile_size[0] == 0 || ctx->tile_size[1] == 0)) {
        ctx->tile_size[0] = ctx->tile_size[1] = 2;
        ctx->tile_index = -1;
      }
      if (table->AcquireContext(ctx, action, errstate) != 1) {
        mark_front_end(false);
        return 0;
      }
      // The error is held back until the context is released and the front end's bit is cleared,
      // as throwing at once would skip both.
      if (!table->BeginRender(ctx, MSG_SUPPRESS, errstate)) {
        table->ReleaseContext(ctx, 0, nullptr);
        mark_front_end(false);
        JIX_MessageThrowErrstate(action, errstate);
        return 0;
      }
    }
    // Reached only on success, so a failed acquisition leaves the count at 0 and needs no release.
    ctx->acquire_count++;
    return 1;
  }
  // An unbalanced release leaves the count at 0, so that the next
  // acquisition still acquires.
  if (ctx->acquire_count <= 0) {
    ctx->acquire_count = 0;
    JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  }
  if (ctx->acquire_count == 1) {
    // Rendering ends while the context is still held, the reverse of the order in which it was
    // acquired.
    table->EndRender(ctx, action, errstate);
    table->ReleaseContext(ctx, action, errstate);
    ctx->tile_size[0] = ctx->tile_size[1] = 0;
    ctx->tile_index = 0;
    mark_front_end(false);
  }
  ctx->acquire_count--;
  return 1;
}

}  // extern "C"
