// Drawing a destination: DRAW and ERASE with their recursion guard, the
// preparation of a draw (bands, acquisition, vector output), the loop over
// bands, instances, the stack of current rendering contexts and the seams
// that the printer destination fills.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// The answer can be null: JIX_igSrcDestBeginDraw reports that as a failed acquisition, and
// JIX_igSrcDestNextBand takes it as the end of the draw.
JIX_DS_CONTEXT *context_of(const JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }

// The methods running now that hold a guard scope, innermost last.
std::vector<const char *> g_active;

// Drawings running (guarded methods and views' DRAW), and the refused
// routines reported since the outermost began.
int g_drawings = 0;
// Holds each refused name once, whatever routine was running at the time. The list is not emptied
// when the outermost drawing ends but when the next one begins.
std::vector<std::string> g_refusals_reported;

// Compared as strings with the routine names in the interpreter's frames, so the spelling here has
// to match those names exactly, upper case included.
constexpr const char *kGuarded[] = {"JIXGRSRCDEST::SELECT", "JIXGRSRCDEST::DRAW", "JIXGRSRCDEST::ERASE"};

// The stack of current rendering contexts.
constexpr int kContextDepth = 10;
// The stack does not own context: popping an entry clears the slot and frees nothing. reactivate
// may be null, and JIX_igSrcDestPopContext then answers 0.
struct ContextEntry {
  void *context;
  JIX_SRCDEST_REACTIVATE_FN reactivate;
};
// Slots below g_context_depth are in use; a popped slot is set back to null pointers.
std::array<ContextEntry, kContextDepth> g_contexts{};
int g_context_depth = 0;

PrinterGammaHook g_printer_gamma = nullptr;

// The keywords of DRAW.
struct DrawKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Any nonzero value records an instance. The value 2 on a window whose RENDERER is 1 also skips
  // the drawing passes.
  JIX_LONG create_instance;
  // Any nonzero value replays the instance before the passes; 2 differs from the rest only in the
  // second argument given to DrawInstance (0 instead of 1).
  JIX_LONG draw_instance;
  JIX_LONG noerase;
  JIX_LONG noflush;
};

// No entry has a "given" field, so srcdest_draw relies on JIX_KW_ZERO to make an absent keyword
// read as 0.
const JIX_KW_ITEM kDrawKeywords[] = {
    {"CREATE_INSTANCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, create_instance)},
    {"DRAW_INSTANCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, draw_instance)},
    {"NOERASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, noerase)},
    {"NOFLUSH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, noflush)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

struct EraseKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR color;
  int color_given;
};

// COLOR arrives as the caller's variable, not as a converted number; srcdest_erase turns it into a
// color through JIX_igMakeSingleColorPtr. color_given separates an absent keyword, which means
// white, from a given one.
const JIX_KW_ITEM kEraseKeywords[] = {
    {"COLOR", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(EraseKw, color_given), JIX_KW_OFFSET(EraseKw, color)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// JIX_igSrcDestNextBand calls this only when it ends a draw, so the list stays in place from one
// band to the next. The capacity is zeroed together with the pointer, so that the two never
// disagree.
void free_alias_list(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_ALIAS_STACK &s = ctx->alias;
  if (s.ids) JIX_MemFreeErrstate(s.ids, "Alias List", action, errstate);
  s.ids = nullptr;
  s.capacity = 0;
}

// Restores a destination carrying the restored mark; false when it could not
// be restored.
bool ensure_device(JIX_HEAPVAR *&dest) {
  // The restore can invalidate the pointer, so dest, a reference to the caller's own variable, is
  // looked up again by its id. Anything the caller derived from the old pointer must be fetched
  // after this call.
  if (!(dest->flags & JIX_HV_STALE)) return true;
  const JIX_HVID id = dest->hvid;
  const int ok = igSrcDestRestore(dest, nullptr, 0, MSG_LONGJMP, nullptr);
  dest = JIX_HeapVarHashFind(id);
  return ok != 0 && dest;
}

// Releases an acquisition that a failing draw still holds.
void release_quietly(JIX_GR_SRCDEST_DATA *sd) {
  // An acquire_count of 0 means the failing path has already given the context back, as
  // srcdest_draw does when BeginInstance fails; a second release would unbalance the count.
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!ctx || ctx->acquire_count <= 0) return;
  ctx->flags &= ~(JIX_DS_CTX_F_DRAWING | JIX_DS_CTX_F_INSTANCE);
  // The callers are in a catch block and rethrow the first error afterwards. A second unwind from
  // the release must not replace it, so it is swallowed here.
  try {
    JIX_igSrcDestAcquire(sd, 0, MSG_RET, nullptr);
  } catch (const MessageUnwind &) {
  }
}

// Acquires for DRAW or ERASE, which report a refusal as -825 themselves: a
// driver's own reason is printed first as information, a plain -825 only
// once.
bool acquire_for_drawing(JIX_GR_SRCDEST_DATA *sd) {
  JIX_ERRSTATE local{};
  if (JIX_igSrcDestAcquire(sd, 1, MSG_SUPPRESS, &local) == 1) return true;
  if (local.global_code && local.global_code != JIX_M_GR2_BADACQUIRE) JIX_MessageThrowErrstate(MSG_INFO, &local);
  return false;
}

}  // namespace

// Only the pointer is kept, so name must outlive the scope; the callers here pass string literals.
// The member drawing_ is built before the name is pushed and destroyed after it is popped, so
// g_drawings is above 0 for as long as a name is on g_active.
SrcDestActiveScope::SrcDestActiveScope(JIX_SYSRTN_GENERIC, const char *name) : drawing_() {
  g_active.push_back(name);
}
// Popping the last entry is right only because the scopes are nested: each must be a local object,
// destroyed in the reverse order, also when an exception unwinds the method.
SrcDestActiveScope::~SrcDestActiveScope() { g_active.pop_back(); }

SrcDestDrawingScope::SrcDestDrawingScope() {
  // Only the step from 0 to 1 clears the list. A view's DRAW inside a destination's DRAW goes from
  // 1 to 2 and keeps it, so a refusal already reported stays quiet.
  if (g_drawings++ == 0) g_refusals_reported.clear();
}
SrcDestDrawingScope::~SrcDestDrawingScope() { --g_drawings; }

void srcdest_report_recursion(const char *refused, const char *running) {
  // Outside any drawing scope nothing is remembered and each refusal is printed. A null refused
  // name is filed under the empty string.
  if (g_drawings > 0) {
    const std::string key = refused ? refused : "";
    for (const std::string &r : g_refusals_reported)
      if (r == key) return;
    g_refusals_reported.push_back(key);
  }
  JIX_Message(JIX_M_GR2_NORECURSE, MSG_RET, running);
}

// Has to run before the method builds its own SrcDestActiveScope; after that, g_active would hold
// the method's own name and each call would be refused.
bool srcdest_draw_recursion(const char *refused) {
  for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
    if (!f->sysrtn || !f->sysrtn->name) continue;
    for (const char *name : kGuarded)
      if (std::strcmp(f->sysrtn->name, name) == 0) {
        srcdest_report_recursion(refused, f->sysrtn->name);
        return true;
      }
  }
  // Reached when no frame carries a guarded name: a method entered without a frame of its own is
  // still on g_active, and the innermost one is named in the message.
  if (!g_active.empty()) {
    srcdest_report_recursion(refused, g_active.back());
    return true;
  }
  return false;
}

void srcdest_set_printer_gamma_hook(PrinterGammaHook hook) { g_printer_gamma = hook; }

// Runs in four stages: choose the picture, prepare and acquire through JIX_igSrcDestBeginDraw,
// repeat the picture's DRAW until JIX_igSrcDestNextBand answers 1, then release. The picture's
// DRAW can run arbitrary code, so destination and picture are looked up again by id after it
// instead of trusting older pointers.
void srcdest_draw(int argc, JIX_VPTR argv[], char *argk) {
  if (srcdest_draw_recursion("JIXGRSRCDEST::DRAW")) return;
  SrcDestActiveScope active(rtn_code(srcdest_draw), "JIXGRSRCDEST::DRAW");
  DestinationHold hold(self_of(argv[0])->hvid);
  auto &&[kw, plain, n] = KwArgs<DrawKw>(argc, argv, argk, kDrawKeywords, 1);
  JIX_HEAPVAR *dest = self_of(argv[0]);
  const JIX_HVID id = dest->hvid;
  if (!ensure_device(dest)) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  const bool printer = gr_has_class(dest, kPredef_JIXGRPRINTER);
  JIX_LONG renderer = 0;
  if (gr_has_class(dest, kPredef_JIXGRWINDOW)) {
    // The tag is found by name, so its position in the window's structure does not matter; a
    // negative offset leaves renderer at 0.
    const JIX_MEMINT off = JIX_StructTagInfoByName(dest->var.value.s.sdef, "RENDERER", 0, nullptr);
    if (off >= 0) std::memcpy(&renderer, dest->var.value.s.arr->data + off, sizeof renderer);
  }
  // The picture.
  JIX_HVID picture_id = 0;
  JIX_VPTR named = nullptr;
  if (n > 1 && plain[1]) {
    named = plain[1];
    if (named->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(named, MSG_LONGJMP);
    if (named->flags & JIX_VAR_ARRAY) JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(named));
    picture_id = named->value.hvid;
  } else {
    picture_id = sd->graphics_tree;
    if (!picture_id) JIX_Message(JIX_M_GR2_NULLGRAPHTREE, MSG_LONGJMP);
  }
  JIX_HEAPVAR *picture = JIX_ObjValidate(picture_id, MSG_LONGJMP);
  if (!gr_has_class(picture, kPredef_JIXGRVIEW) && !gr_has_class(picture, kPredef_JIXGRSCENE) &&
      !gr_has_class(picture, kPredef_JIXGRVIEWGROUP))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, named ? JIX_VarName(named) : "GRAPHICS_TREE",
                "JIXgrScene or JIXgrView or JIXgrViewGroup");
  // A hidden picture ends the call before anything is acquired, so the destination is not even
  // erased.
  if (gr_component_data(picture)->hide) return;
  // The picture's DRAW gets a read-only copy of the destination's variable.
  JIX_VARIABLE self{};
  self.type = JIX_TYP_OBJREF;
  self.flags = JIX_VAR_READONLY;
  self.value.hvid = id;
  JIX_VPTR draw_args[1] = {&self};

  sd = gr_srcdest_data(dest);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  ctx->flags &= ~JIX_DS_CTX_F_SELECT;
  // With MSG_LONGJMP a failure unwinds instead of answering 0, so the result is not tested. The
  // call stays outside the try block because a failed preparation holds no acquisition.
  JIX_igSrcDestBeginDraw(sd, picture, MSG_LONGJMP, nullptr);
  // From here the context is acquired: an error that escapes gives it back.
  try {
    if (printer) JIX_igPrinterSetGammaTable(dest, 1);
    JIX_igSrcDestLoadPalette(gr_srcdest_data(dest));
    JIX_DS_TABLE *table = ctx->table;
    bool instance_mode = false;
    if (kw.create_instance) {
      // This failure undoes by hand what was set up so far (gamma table, drawing flag,
      // acquisition) before it raises the error. The catch block below then finds the acquisition
      // already given back.
      if (!table->BeginInstance(ctx)) {
        if (printer) JIX_igPrinterSetGammaTable(dest, 0);
        ctx->flags &= ~JIX_DS_CTX_F_DRAWING;
        JIX_igSrcDestAcquire(gr_srcdest_data(dest), 0, MSG_INFO, nullptr);
        JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
      }
      instance_mode = true;
    }
    if (kw.draw_instance) {
      ctx->flags |= JIX_DS_CTX_F_INSTANCE;
      table->DrawInstance(ctx, kw.draw_instance == 2 ? 0 : 1, 0, nullptr);
    }
    // In the excluded case BeginInstance is followed directly by CreateInstance: the picture's
    // DRAW is not called and no band is advanced.
    if (!(kw.create_instance == 2 && renderer == 1)) {
      // NOERASE is accepted without effect: views and scenes erase
      // themselves. NOFLUSH leaves the frame unfinished.
      do {
        // Fetched anew in each pass, since the picture's DRAW of the pass before may have changed
        // the destination's data.
        sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
        if (printer) {
          // Each pass on a printer, so each band, starts from a white page area covering the
          // client dimensions.
          JIX_GR_COLOR white{};
          white.c.rgba[0] = white.c.rgba[1] = white.c.rgba[2] = 255;
          JIX_igSrcDestSetColor(sd, &white);
          const JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(sd->clientdimensions[0]),
                                    static_cast<JIX_LONG>(sd->clientdimensions[1])};
          table->Erase(ctx, rect, 0);
        }
        JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAW), picture, nullptr, 1, draw_args,
                              nullptr, nullptr, 0);
        // While an instance is being recorded no frame is finished; the result goes to
        // CreateInstance after the loop. Otherwise each band finishes its own frame.
        if (!instance_mode && !kw.noflush) table->FinishFrame(ctx);
        // The picture may have been destroyed by its own DRAW; the loop then stops instead of
        // calling a method on a dead object.
        picture = JIX_HeapVarHashFind(picture_id);
        if (!picture) break;
        sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
      } while (!JIX_igSrcDestNextBand(sd, MSG_RET, nullptr));
    }
    if (kw.create_instance) {
      // JIX_igSrcDestNextBand clears the drawing flag when an unbanded draw ends, so it is set
      // again for the time CreateInstance runs.
      ctx->flags |= JIX_DS_CTX_F_DRAWING;
      table->CreateInstance(ctx, 0, nullptr);
      ctx->flags &= ~JIX_DS_CTX_F_DRAWING;
    }
    if (kw.draw_instance) ctx->flags &= ~JIX_DS_CTX_F_INSTANCE;
    if (printer) JIX_igPrinterSetGammaTable(dest, 0);
  } catch (...) {
    // The destination itself may be gone by now, so it is looked up before its acquisition is
    // released.
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) release_quietly(gr_srcdest_data(hv));
    throw;
  }
  // Needed for banded draws: JIX_igSrcDestNextBand leaves the drawing flag set when it finishes
  // the last band.
  ctx->flags &= ~JIX_DS_CTX_F_DRAWING;
  JIX_igSrcDestAcquire(gr_srcdest_data(JIX_HeapVarHashFind(id)), 0, MSG_LONGJMP, nullptr);
  // Raised only now, after the release, so that an error in the picture's DRAW does not leave the
  // context acquired. The flag is cleared first so that the error is resumed once.
  if (ctx->flags & JIX_DS_CTX_F_ERROR_PENDING) {
    ctx->flags &= ~JIX_DS_CTX_F_ERROR_PENDING;
    // The error the guarded call caught was reported already: it only
    // resumes its way to the current handler.
    throw MessageUnwind{ctx->status};
  }
}

// Works without a picture or bands: it acquires, sets the viewport to the client area, clears with
// one color, finishes the frame and releases. An error after the acquisition releases it quietly
// and is rethrown.
void srcdest_erase(int argc, JIX_VPTR argv[], char *argk) {
  if (srcdest_draw_recursion("JIXGRSRCDEST::ERASE")) return;
  SrcDestActiveScope active(rtn_code(srcdest_erase), "JIXGRSRCDEST::ERASE");
  auto &&[kw, plain, nplain] = KwArgs<EraseKw>(argc, argv, argk, kEraseKeywords, 1);
  JIX_HEAPVAR *dest = self_of(argv[0]);
  const JIX_HVID id = dest->hvid;
  if (!ensure_device(dest)) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  if (!acquire_for_drawing(sd)) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  try {
    sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
    JIX_igSrcDestLoadPalette(sd);
    JIX_DS_CONTEXT *ctx = context_of(sd);
    const float viewport[4] = {0.0f, 0.0f, sd->clientdimensions[0], sd->clientdimensions[1]};
    ctx->table->SetViewport(ctx, viewport);
    JIX_GR_COLOR color{};
    if (kw.color_given) {
      // held is the id of a temporary heap variable, or 0. This method has to delete it, on
      // success and on error alike, and checks first that it still exists. With 0 the color stays
      // all zero.
      JIX_HVID held = JIX_igMakeSingleColorPtr(kw.color, 0, MSG_LONGJMP, nullptr);
      JIX_HEAPVAR *hv = held ? JIX_HeapVarHashFind(held) : nullptr;
      try {
        if (hv) JIX_igInitColorFromVPTR(&color, &hv->var, 1);
      } catch (...) {
        if (held && JIX_HeapVarHashFind(held)) JIX_HeapVarDelete(held, nullptr, 0);
        throw;
      }
      if (held && JIX_HeapVarHashFind(held)) JIX_HeapVarDelete(held, nullptr, 0);
    } else {
      color.c.rgba[0] = color.c.rgba[1] = color.c.rgba[2] = 255;
    }
    sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
    JIX_igSrcDestSetColor(sd, &color);
    const JIX_LONG whole[4] = {0, 0, 0, 0};
    ctx->table->Erase(ctx, whole, 0);
    ctx->table->FinishFrame(ctx);
  } catch (...) {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) release_quietly(gr_srcdest_data(hv));
    throw;
  }
  JIX_igSrcDestAcquire(gr_srcdest_data(JIX_HeapVarHashFind(id)), 0, MSG_LONGJMP, nullptr);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Compares frames by function address, whereas srcdest_draw_recursion compares names. A null list
// answers 0.
int JIX_igSrcDestCheckRecursion(JIX_SYSRTN_GENERIC *routines) {
  if (!routines) return 0;
  for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
    if (!f->sysrtn) continue;
    for (JIX_SYSRTN_GENERIC *r = routines; *r; r++)
      if (f->sysrtn->funct_addr == *r) {
        const JIX_FRAME *here = current_frame();
        // The refused routine is taken to be the one in the current frame; if that frame has no
        // system routine, the running routine's name is used for both.
        srcdest_report_recursion(here && here->sysrtn ? here->sysrtn->name : f->sysrtn->name, f->sysrtn->name);
        return 1;
      }
  }
  return 0;
}

// The band layout is worked out before the acquisition, so its errors leave nothing to release.
// For a scene on a 1000 x 700 target with a tile limit of 512 x 512, tile_size is 512 x 512,
// tiles_across and tiles_down are both 2, and the first tile_rect is {0, 0, 512, 512}.
int JIX_igSrcDestBeginDraw(JIX_GR_SRCDEST_DATA *sd, JIX_HEAPVAR *picture, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!ctx) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  ctx->flags &= ~(JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
  if (ctx->flags & JIX_DS_CTX_F_TILED) {
    float area[4] = {0, 0, 0, 0};
    const bool view = gr_has_class(picture, kPredef_JIXGRVIEW);
    if (view) {
      float vp[4] = {0, 0, 0, 0};
      JIX_igViewGetViewport(gr_view_part(picture), sd, vp, 1);
      // Bands are counted from the origin, so the area must reach the view's far edge: a viewport
      // at (100, 50) of 300 x 200 gives {0, 0, 400, 250}.
      area[2] = vp[0] + vp[2];
      area[3] = vp[1] + vp[3];
    } else {
      if (gr_has_class(picture, kPredef_JIXGRVIEWGROUP)) {
        JIX_igSceneViewportUnion(picture, sd, area);
      } else {
        // The slot answers the target's whole rectangle {x, y, w, h}.
        JIX_LONG rect[4] = {0, 0, 0, 0};
        ctx->table->GetDimensions(ctx, rect);
        for (int k = 0; k < 4; k++) area[k] = static_cast<float>(rect[k]);
      }
      // The part left of or above the target is cut off: x = -20 with width 300 becomes x = 0 with
      // width 280.
      if (area[0] < 0) {
        area[2] += area[0];
        area[0] = 0;
      }
      if (area[1] < 0) {
        area[3] += area[1];
        area[1] = 0;
      }
    }
    if (area[2] > sd->clientdimensions[0]) area[2] = sd->clientdimensions[0];
    if (area[3] > sd->clientdimensions[1]) area[3] = sd->clientdimensions[1];
    // Written as a negated comparison so that a NaN size is refused too. Past this point both
    // sizes are positive, which keeps tile_size at 1 or more and the divisions below valid.
    if (!(area[2] > 0) || !(area[3] > 0)) {
      JIX_MessageSyscode2(JIX_M_GR2_ZEROSCENE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
      return 0;
    }
    std::memcpy(ctx->tiled_area, area, sizeof area);
    const float max_w = static_cast<float>(ctx->tile_limit[0]);
    const float max_h = static_cast<float>(ctx->tile_limit[1]);
    // A limit of 0 or less means no limit, and one band then spans the whole side. Rounding up
    // keeps a fractional edge: 400.5 becomes 401.
    ctx->tile_size[0] = static_cast<JIX_LONG>(std::ceil(max_w > 0 && max_w < area[2] ? max_w : area[2]));
    ctx->tile_size[1] = static_cast<JIX_LONG>(std::ceil(max_h > 0 && max_h < area[3] ? max_h : area[3]));
    ctx->tiles_across = static_cast<JIX_LONG>(std::ceil(area[2] / static_cast<float>(ctx->tile_size[0])));
    ctx->tiles_down = static_cast<JIX_LONG>(std::ceil(area[3] / static_cast<float>(ctx->tile_size[1])));
    ctx->tile_rect[0] = ctx->tile_rect[1] = 0.0f;
    ctx->tile_rect[2] = static_cast<float>(ctx->tile_size[0]);
    ctx->tile_rect[3] = static_cast<float>(ctx->tile_size[1]);
    ctx->tile_index = 0;
  } else {
    ctx->tile_size[0] = ctx->tile_size[1] = 2;
  }
  if (!acquire_for_drawing(sd)) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) {
    JIX_ERRSTATE local{};
    if (ctx->table->BeginFeedback(ctx, MSG_SUPPRESS, &local) != 1) {
      // The caller takes 0 to mean that nothing is held, so the acquisition made just above is
      // given back before the error is reported.
      JIX_igSrcDestAcquire(sd, 0, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(action, &local);
      return 0;
    }
  }
  // Set last, so a preparation that fails does not mark the context as drawing.
  ctx->flags |= JIX_DS_CTX_F_DRAWING;
  return 1;
}

// Called after each pass. In the 1000 x 700 example with 512 x 512 tiles, index 1 gives {512, 0,
// 488, 512}, index 2 gives {0, 512, 512, 188}, index 3 gives {512, 512, 488, 188}, and index 4
// ends the draw.
int JIX_igSrcDestNextBand(JIX_GR_SRCDEST_DATA *sd, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!ctx) return 1;
  // An aborted draw skips the remaining bands and goes on to the clean-up below.
  if ((ctx->flags & JIX_DS_CTX_F_TILED) && !(ctx->flags & JIX_DS_CTX_F_ABORTED)) {
    ctx->tile_index++;
    if (ctx->tile_index >= ctx->tiles_across * ctx->tiles_down) {
      free_alias_list(ctx, action, errstate);
      return 1;
    }
    // Bands run from left to right, then down, row by row.
    const JIX_LONG column = ctx->tile_index % ctx->tiles_across;
    const JIX_LONG row = ctx->tile_index / ctx->tiles_across;
    const float x = static_cast<float>(ctx->tile_size[0] * column);
    const float y = static_cast<float>(ctx->tile_size[1] * row);
    float w = static_cast<float>(ctx->tile_size[0]);
    float h = static_cast<float>(ctx->tile_size[1]);
    // The last column and row are trimmed to the area, rounded up so that a fractional edge is
    // still covered.
    if (x + w > ctx->tiled_area[2]) w = std::ceil(ctx->tiled_area[2] - x);
    if (y + h > ctx->tiled_area[3]) h = std::ceil(ctx->tiled_area[3] - y);
    ctx->tile_rect[0] = x;
    ctx->tile_rect[1] = y;
    ctx->tile_rect[2] = w;
    ctx->tile_rect[3] = h;
    return 0;
  }
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) {
    JIX_ERRSTATE local{};
    JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(sd->clientdimensions[0]),
                        static_cast<JIX_LONG>(sd->clientdimensions[1])};
    // A result of 0 asks for the picture to be drawn once more: BeginRender prepares that and the
    // answer 0 sends srcdest_draw round its loop again. An error recorded here is printed but does
    // not end the draw by itself.
    const int done = ctx->table->EndFeedback(ctx, rect, MSG_SUPPRESS, &local);
    if (local.global_code) JIX_MessageThrowErrstate(MSG_RET, &local);
    if (!done) {
      JIX_ERRSTATE again{};
      ctx->table->BeginRender(ctx, 0, &again);
      return 0;
    }
  }
  ctx->flags &= ~(JIX_DS_CTX_F_DRAWING | JIX_DS_CTX_F_ABORTED);
  free_alias_list(ctx, action, errstate);
  return 1;
}

void JIX_igSrcDestFinishFrame(JIX_HEAPVAR *dest) {
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, gr_srcdest_data(dest));
  if (ctx) ctx->table->FinishFrame(ctx);
}

// A refused push leaves the stack as it was, so the caller must not match it with a pop, which
// would drop somebody else's entry.
int JIX_igSrcDestPushContext(void *context, JIX_SRCDEST_REACTIVATE_FN reactivate) {
  if (g_context_depth >= kContextDepth) return 0;
  g_contexts[static_cast<size_t>(g_context_depth++)] = {context, reactivate};
  return 1;
}

// With A below B, a pop drops B, calls A's function with A's context and passes its answer on. A 0
// can therefore mean an empty stack, no entry left, an entry without a function, or a function
// that answered 0.
int JIX_igSrcDestPopContext(void) {
  if (g_context_depth == 0) return 0;
  g_contexts[static_cast<size_t>(--g_context_depth)] = {nullptr, nullptr};
  if (g_context_depth == 0) return 0;
  const ContextEntry &top = g_contexts[static_cast<size_t>(g_context_depth - 1)];
  return top.reactivate ? top.reactivate(top.context) : 0;
}

int JIX_igSrcDestContextDepth(void) { return g_context_depth; }

JIX_ERROR_TRAP *JIX_CurrentErrorHandler(void) { return JIX_MessageGJE(); }

void JIX_igPrinterSetGammaTable(JIX_HEAPVAR *printer, int on) {
  if (g_printer_gamma) g_printer_gamma(printer, on);
}

}  // extern "C"
