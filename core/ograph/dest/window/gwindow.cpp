// JIXgrWindow's C functions: creating, realizing, destroying and rebuilding
// the device, properties, geometry and zoom. The methods are in
// gwindow_methods.cpp.
#include "ograph/dest/window/gwindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/struct.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// At most this many passes of the window messages follow a window's end.
constexpr int kWindowGonePasses = 16;

constexpr JIX_INT kWindowVersion = 851;
// In device pixels, compared after the conversion from UNITS; exactly 10000 is still accepted.
constexpr int kMaxWindowSide = 10000;

// Finds the object again by its id, or gives null for id 0 or an object that is gone. The
// functions below keep the id and call this after steps that may end the object, instead of
// trusting the old pointer.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

JIX_DS_TABLE *table_of(JIX_HEAPVAR *obj) { return srcdest_table(obj, gr_srcdest_data(obj)); }
JIX_DS_CONTEXT *context_of(JIX_HEAPVAR *obj) { return srcdest_context(obj, gr_srcdest_data(obj)); }
// The extension is cast to the window table under its flag alone; a device without the flag gives
// null, which callers test before using a slot.
JIX_DS_WIN_TABLE *extension_of(JIX_HEAPVAR *obj) {
  JIX_DS_TABLE *t = table_of(obj);
  return t && (t->flags & JIX_DS_TABLE_F_WIN) ? static_cast<JIX_DS_WIN_TABLE *>(t->extension) : nullptr;
}

// The factors from the window's UNITS to device pixels, and back.
void to_pixels(JIX_HEAPVAR *obj, double *fx, double *fy) {
  const GrWindowData *w = gr_window_data(obj);
  const JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  *fx = *fy = 1.0;
  if (w->units == JIX_UNIT_DEVICE) return;
  // Uses the resolution and screen size that JIX_igWindowUpdateGeometry takes from the device, so
  // for units other than device that must have run first.
  JIX_GrUnitsConversion(static_cast<int>(w->units), JIX_UNIT_DEVICE, sd->resolution[0], sd->resolution[1],
                        w->screendimensions[0], w->screendimensions[1], fx, fy);
}
void from_pixels(JIX_HEAPVAR *obj, double *fx, double *fy) {
  const GrWindowData *w = gr_window_data(obj);
  const JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  *fx = *fy = 1.0;
  if (w->units == JIX_UNIT_DEVICE) return;
  JIX_GrUnitsConversion(JIX_UNIT_DEVICE, static_cast<int>(w->units), sd->resolution[0], sd->resolution[1],
                        w->screendimensions[0], w->screendimensions[1], fx, fy);
}

// For sizes: 2.5 becomes 3, but a negative half goes towards zero, -2.5 to -2.
JIX_LONG round_size(double v) { return static_cast<JIX_LONG>(std::trunc(v + 0.5)); }
JIX_LONG round_away(double v) { return static_cast<JIX_LONG>(v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5)); }

// A size above 10000 pixels is reported and clamped to the screen.
void clamp_side(JIX_HEAPVAR *obj, JIX_LONG *size, int index) {
  if (*size <= kMaxWindowSide) return;
  JIX_Message(JIX_M_GR2_BADWINDIM, MSG_RET, index);
  *size = static_cast<JIX_LONG>(gr_window_data(obj)->screendimensions[index]);
}

// The default title: "JIX Object Window N" (at most limit characters).
std::string window_title(JIX_HEAPVAR *obj, std::size_t limit) {
  const GrWindowData *w = gr_window_data(obj);
  // An empty TITLE gets the default text here without its being stored, so reading TITLE back
  // still gives the empty string.
  std::string title = string_text(w->title);
  if (title.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "JIX Object Window %ld", static_cast<long>(w->index));
    title = buf;
  }
  if (title.size() > limit) title.resize(limit);
  return title;
}

// Takes the client size from the device: CLIENTDIMENSIONS, and DIMENSIONS
// in UNITS.
void take_client_size(JIX_HEAPVAR *obj) {
  // Without a device the stored sizes stay as they are.
  JIX_DS_TABLE *t = table_of(obj);
  JIX_DS_CONTEXT *ctx = context_of(obj);
  if (!t || !ctx) return;
  JIX_LONG rect[4] = {0, 0, 0, 0};
  t->GetDimensions(ctx, rect);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // The client size is kept in pixels while DIMENSIONS is converted to UNITS; both then tell what
  // the device reports, which may differ from what was asked for.
  sd->clientdimensions[0] = static_cast<float>(rect[2]);
  sd->clientdimensions[1] = static_cast<float>(rect[3]);
  double fx, fy;
  from_pixels(obj, &fx, &fy);
  GrWindowData *w = gr_window_data(obj);
  w->dimensions[0] = static_cast<float>(rect[2] * fx);
  w->dimensions[1] = static_cast<float>(rect[3] * fy);
}

bool store_text(JIX_STRING *to, const JIX_STRING &from, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  const std::string text = string_text(from);
  return JIX_StrStoreErrstate(to, 1, text.c_str(), purpose, action, errstate) != 0;
}

// Negative components become 0.
void non_negative(float v[2]) {
  for (int k = 0; k < 2; ++k)
    if (v[k] < 0) v[k] = 0;
}

}  // namespace

GrWindowData *gr_window_data(JIX_HEAPVAR *obj) {
  // The window part is found by its tag name because in a derived class it need not sit at the
  // same offset. The pointer returned leads into the object's own data, so it has to be fetched
  // again whenever the object is looked up again.
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRWINDOW_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrWindowData *>(obj->var.value.s.arr->data + offset);
}

// The logarithm of zoom to the given base, rounded to whole steps: 8 with base 2 gives 3, and 3
// gives 2 (1.58 rounded). zoom must be above 0, and base must not be 1, whose logarithm is 0.
int window_zoom_steps(double zoom, double base) {
  if (zoom == 1.0) return 0;
  const double steps = std::log(zoom) / std::log(base);
  // Half away from zero: 0.25 with base 2 is two steps out, not one.
  return static_cast<int>(steps < 0 ? std::trunc(steps - 0.5) : std::trunc(steps + 0.5));
}

}  // namespace jix

using namespace jix;

extern "C" {

// Renderer 0 gets the "WINDOW" device if it is registered; any other value, or a missing device,
// falls back on "MESA".
const char *JIX_igWindowDriverName(JIX_LONG renderer) {
  return renderer == 0 && JIX_DSTableFind("WINDOW") ? "WINDOW" : "MESA";
}

// Gives the lowest free index from 32 up. The list is in no assumed order, so each hit restarts
// the scan with the next number: with 33 and 32 listed in that order, the passes try 32, 33 and
// 34, and the last finds no owner.
JIX_LONG JIX_igWindowNextIndex(void) {
  JIX_LONG index = 32;
  for (bool hit = true; hit;) {
    hit = false;
    for (JIX_HVID id : srcdest_list_ids()) {
      JIX_HEAPVAR *hv = live(id);
      if (!hv || !gr_has_class(hv, kPredef_JIXGRWINDOW)) continue;
      const GrWindowData *w = gr_window_data(hv);
      // Draw widget windows and windows still being created hold no index and are passed over.
      if ((w->windowflags & kWindowDrawWidget) || !(w->windowflags & kWindowInitialised) || w->index != index)
        continue;
      ++index;
      hit = true;
      break;
    }
  }
  return index;
}

// Builds the base part and its device, sets the defaults, applies the keywords and readies the
// geometry, but makes no window on the screen; JIX_igWindowRealize does that. Returns 1 on
// success, also for an object already initialised, and 0 on failure. Steps run with MSG_SUPPRESS
// collect their error in es, which is then thrown once with the caller's action.
int JIX_igWindowCreate(JIX_HEAPVAR *obj, WindowSetKw *kw, int argc, JIX_VPTR *argv, int action,
                       JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  // A local state stands in when the caller gives none, because es is read and thrown below.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // 1.
  if (gr_window_data(obj)->windowflags & kWindowInitialised) return 1;
  // 2.
  const JIX_LONG renderer = kw->renderer_given ? kw->renderer : JIX_PrefValueJIX_GR_WIN_RENDERER();
  // Colour-indexed windows have no OpenGL visual: the software renderer
  // emulates indexed colour.
  const bool indexed = kw->sd.color_model_given && kw->sd.color_model == 1;
  const char *driver = JIX_igWindowDriverName(indexed ? 1 : renderer);
  // Undoes what has been built, then reports. The destroy call gets no error state, so es still
  // holds the error that led here.
  auto fail = [&]() {
    if (JIX_HEAPVAR *hv = live(id)) JIX_igWindowDestroy(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 3.
  if (!JIX_igSrcDestInit(obj, argc, argv, &kw->sd, driver, MSG_SUPPRESS, es)) {
    // The base part has cleaned up; its own report was information.
    if (!es->global_code) JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, es);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  if (!(obj = live(id))) return 0;
  // 4.
  GrWindowData *w = gr_window_data(obj);
  // The defaults must be in place before the keywords are applied, since JIX_igWindowSetProperty
  // compares each new value with the stored one.
  w->version = kWindowVersion;
  if (!JIX_StrStoreErrstate(&w->title, 0, "", "Title", MSG_SUPPRESS, es)) return fail();
  std::fill(w->minimum_virtual_dimensions, w->minimum_virtual_dimensions + 2, 0.0f);
  std::fill(w->original_virtual_dimensions, w->original_virtual_dimensions + 2, 0.0f);
  std::fill(w->virtual_dimensions, w->virtual_dimensions + 2, 0.0f);
  std::fill(w->visible_location, w->visible_location + 2, 0.0f);
  w->units = 0;
  w->retain = -1;
  w->current_zoom = 1.0;
  w->zoom_base = 2.0;
  w->zoom_nstep = 0;
  // An empty DISPLAY_NAME is treated like one not given.
  const bool named = kw->display_name_given && kw->display_name.slen > 0;
  if (!(named ? store_text(&w->displayname, kw->display_name, "Display Name", MSG_SUPPRESS, es)
              : JIX_StrStoreErrstate(&w->displayname, 0, "", "Display Name", MSG_SUPPRESS, es)))
    return fail();
  // 5.
  if (kw->external_window_given) w->external_window = kw->external_window;
  if (kw->pixmap_given) {
    if (kw->pixmap) w->windowflags |= kWindowPixmap;
    JIX_Message(JIX_M_GR2_PIXMAP_OBSOLETE, MSG_RET);
    if (!(obj = live(id))) return 0;
    w = gr_window_data(obj);
  }
  // 6.
  w->renderer = renderer;
  // The index is taken while the initialised flag is still off, so this window does not count
  // itself.
  if (!(w->windowflags & kWindowDrawWidget)) w->index = JIX_igWindowNextIndex();
  if (kw->retain_given) w->retain = kw->retain;
  // 7.
  if (kw->sd.it.register_given && kw->sd.it.register_properties) JIX_igWindowRegisterProperties(obj);
  // 8.
  int failed = 0;
  // With init set, this stores values without touching the device. Errors come back through failed
  // and es, for fail to report.
  JIX_igWindowSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (failed) return fail();
  if (!(obj = live(id))) return 0;
  // 9.
  gr_window_data(obj)->self = id;
  // The driver's name is passed because the device exists already, and realize is 0, so no window
  // is made yet.
  if (!JIX_igWindowUpdateGeometry(obj, driver, 1, 0, 0, action, es)) return 0;
  // Set last: from here on the window holds its index, and a further call of this function returns
  // at once.
  if ((obj = live(id))) gr_window_data(obj)->windowflags |= kWindowInitialised;
  return 1;
}

// Brings a device context in line with the object: the window's settings go into the context, the
// resolution and screen size come back. Without a driver name the device is rebuilt first. The
// window itself is made only if realize is set and skip_realize is not.
int JIX_igWindowUpdateGeometry(JIX_HEAPVAR *obj, const char *driver, int, int realize, int skip_realize, int action,
                               JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  obj->flags |= JIX_HV_NOAUTO;
  if (!driver) {
    // The same choice as at creation: colour model 1 takes the software renderer whatever RENDERER
    // says.
    const JIX_LONG renderer = gr_srcdest_data(obj)->colormodel == 1 ? 1 : gr_window_data(obj)->renderer;
    if (!igSrcDestRestore(obj, JIX_igWindowDriverName(renderer), 0, action, errstate)) return 0;
    if (!(obj = live(id))) return 0;
  }
  GrWindowData *w = gr_window_data(obj);
  // The context has to get its window anew, so until JIX_igWindowRealize succeeds, geometry
  // changes are stored without being sent to the device.
  w->windowflags &= ~kWindowRealized;
  w->self = id;
  auto *c = reinterpret_cast<JIX_WINDOW_CONTEXT *>(context_of(obj));
  JIX_DS_TABLE *t = table_of(obj);
  if (!c || !t) return 0;
  c->pixmap = (w->windowflags & kWindowPixmap) ? 1 : 0;
  c->requested_retain = static_cast<int32_t>(w->retain);
  c->requested_renderer = static_cast<int32_t>(w->renderer);
  // -1 stands for no request and remains unless VSYNC has been given; after that it is 0 or 1.
  c->requested_swap_interval = c->applied_swap_interval = -1;
  if (w->windowflags & kWindowVsyncGiven) c->requested_swap_interval = (w->windowflags & kWindowVsyncValue) ? 1 : 0;
  if (JIX_DS_WIN_TABLE *ext = extension_of(obj)) ext->Reserved0(&c->ds, nullptr);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // Both readings are needed before any conversion between UNITS and pixels, so they precede the
  // realize call at the end.
  t->GetResolution(&c->ds, &sd->resolution[0], &sd->resolution[1]);
  JIX_LONG max[4] = {0, 0, 0, 0};
  t->GetMaxDimensions(&c->ds, max);
  w->screendimensions[0] = static_cast<float>(max[2]);
  w->screendimensions[1] = static_cast<float>(max[3]);
  // The device fits the object again. JIX_igWindowDestroy leaves the device alone while this flag
  // is set.
  obj->flags &= ~JIX_HV_STALE;
  if (realize && !skip_realize) return JIX_igWindowRealize(obj, action, errstate);
  return 1;
}

// Makes the window on the screen from the stored location, size and title, then takes back what
// the device made of them. JIX_igWindowUpdateGeometry must have run before, since it fills in the
// resolution and the requests in the context.
int JIX_igWindowRealize(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_DS_TABLE *t = table_of(obj);
  JIX_DS_CONTEXT *ctx = context_of(obj);
  if (!t || !ctx) {
    JIX_MessageSyscode2(JIX_M_GRAPHICS_CNTMKWINDOW, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  // 1.
  double fx, fy;
  to_pixels(obj, &fx, &fy);
  GrWindowData *w = gr_window_data(obj);
  JIX_LONG rect[4] = {round_away(w->location[0] * fx), round_away(w->location[1] * fy),
                      round_size(w->dimensions[0] * fx), round_size(w->dimensions[1] * fy)};
  // 2.
  clamp_side(obj, &rect[2], 0);
  clamp_side(obj, &rect[3], 1);
  // An oversized side was reported by a message, after which the object is looked up again.
  if (!(obj = live(id))) return 0;
  // 3.
  const std::string title = window_title(obj, 127);
  // 4.
  w = gr_window_data(obj);
  void *external = w->external_window ? reinterpret_cast<void *>(static_cast<uintptr_t>(w->external_window))
                                      : nullptr;
  // On failure the realized flag stays off and the stored DIMENSIONS are left alone.
  if (!t->CreateTarget(ctx, rect, 0, title.c_str(), external, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  // 5.
  take_client_size(obj);
  // 6.
  if (JIX_DS_WIN_TABLE *ext = extension_of(obj)) ext->UpdateColorCount(ctx);
  w = gr_window_data(obj);
  // From here on JIX_igWindowApplyGeometry passes changes to the device.
  w->windowflags |= kWindowRealized;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // Colour model 0 has a fixed 256; otherwise the count comes from the context, which is why
  // UpdateColorCount is called first. The default palette is loaded after this count is known.
  sd->ncolors = sd->colormodel == 0 ? 256 : ctx->n_colors;
  const auto *c = reinterpret_cast<const JIX_WINDOW_CONTEXT *>(ctx);
  // Read back from the context, so the properties show the values it holds once the window has
  // been made.
  w->renderer = c->requested_renderer;
  w->retain = c->requested_retain;
  JIX_igSrcDestDefaultPalette(obj);
  return 1;
}

// Takes down the window first, then the object's strings, then the base part, and returns 1 even
// if the object vanishes on the way. It also serves to clean up after a creation that failed
// halfway.
int JIX_igWindowDestroy(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  bool had_window = false;
  // A stale object has no device of its own to end, so the cache and the target are skipped.
  if (!(obj->flags & JIX_HV_STALE)) {
    JIX_igSrcDestCacheClear(obj);
    if ((obj = live(id)))
      if (JIX_DS_TABLE *t = table_of(obj))
        if (JIX_DS_CONTEXT *ctx = context_of(obj)) {
          // Noted before the target goes, to decide below whether messages have to be taken.
          had_window = reinterpret_cast<const JIX_WINDOW_CONTEXT *>(ctx)->window != 0;
          t->DestroyTarget(ctx, 0, errstate);
        }
  }
  if (!(obj = live(id))) return 1;
  GrWindowData *w = gr_window_data(obj);
  w->self = 0;
  JIX_StrDelete(&w->title, 1);
  JIX_StrDelete(&w->displayname, 1);
  // The base part goes last; obj is not used after this.
  JIX_igSrcDestCleanup(obj, action, errstate);
  // What the window system says about the windows just gone, and what the
  // toolkit deletes after them, waits for a pass of the event loop: a
  // program making and destroying windows without one (windows drawn and
  // destroyed in a loop) would heap it up with every window. Once the
  // window is wholly gone the messages are taken until a pass finds none
  // (a pass that delivers one of ours returns before the toolkit's turn).
  // Not inside a draw: a window's paint would bind its own context while
  // the destination being drawn has its own bound.
  if (had_window && JIX_igSrcDestContextDepth() == 0)
    for (int pass = 0; pass < kWindowGonePasses && winsys::pump_messages(); ++pass) {
    }
  return 1;
}

// Applies the keywords that were given. A bad value is recorded and its property left unchanged,
// while the others still take effect; errors are reported together at the end. Sizes are stored
// first and sent to the device in one call. With init set, only the stored values change.
void JIX_igWindowSetProperty(JIX_HEAPVAR *obj, WindowSetKw *kw, int init, int *error_flag, int action,
                             JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  const JIX_HVID id = obj->hvid;
  GrWindowData *w = gr_window_data(obj);
  int changes = 0;
  // 1.
  if (kw->units_given) {
    // UNITS comes first, so that sizes and locations given in the same call are taken in the new
    // units.
    if (kw->units < 0 || kw->units > 3) {
      errors.record(JIX_M_KEYWORD_BADVAL, "UNITS");
    } else if (kw->units != w->units) {
      // The stored size and location are restated in the new units, which leaves the window as it
      // is on the screen; hence no change is noted. Values given in this call are in the new units
      // already. At creation there is nothing to convert.
      if (!init) {
        JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
        double fx = 1, fy = 1;
        JIX_GrUnitsConversion(static_cast<int>(w->units), static_cast<int>(kw->units), sd->resolution[0],
                              sd->resolution[1], w->screendimensions[0], w->screendimensions[1], &fx, &fy);
        if (!kw->dimensions_n) {
          w->dimensions[0] = static_cast<float>(w->dimensions[0] * fx);
          w->dimensions[1] = static_cast<float>(w->dimensions[1] * fy);
        }
        if (!kw->location_n) {
          w->location[0] = static_cast<float>(w->location[0] * fx);
          w->location[1] = static_cast<float>(w->location[1] * fy);
        }
      }
      w->units = kw->units;
    }
  }
  // 2.
  if (kw->dimensions_n) {
    // Written as "not above 0" so that NaN is refused too. One bad component refuses both.
    if (!(kw->dimensions[0] > 0) || !(kw->dimensions[1] > 0)) {
      errors.record(JIX_M_BADWINDOWSIZE);
    } else {
      for (int k = 0; k < 2; ++k)
        if (kw->dimensions[k] != w->dimensions[k]) {
          w->dimensions[k] = kw->dimensions[k];
          changes |= k ? kChangeHeight : kChangeWidth;
        }
    }
  }
  // 3.
  if (kw->location_n)
    for (int k = 0; k < 2; ++k)
      if (kw->location[k] != w->location[k]) {
        w->location[k] = kw->location[k];
        changes |= k ? kChangeY : kChangeX;
      }
  // 4.
  if (kw->minimum_virtual_dimensions_n) {
    // Changes the caller's keyword values in place.
    non_negative(kw->minimum_virtual_dimensions);
    std::copy_n(kw->minimum_virtual_dimensions, 2, w->minimum_virtual_dimensions);
    // A raised minimum lifts the present virtual size, unless a new one is given, which the next
    // step checks itself.
    if (!kw->virtual_dimensions_n)
      for (int k = 0; k < 2; ++k) {
        const float lo = w->minimum_virtual_dimensions[k];
        // 0 means no virtual size or no minimum has been set, and neither is acted on.
        if (w->virtual_dimensions[k] > 0 && lo > 0 && w->virtual_dimensions[k] < lo) {
          w->virtual_dimensions[k] = lo;
          // The original size is the one at zoom 1: a virtual size of 800 at zoom 2 is kept as
          // 400.
          w->original_virtual_dimensions[k] = static_cast<float>(lo / w->current_zoom);
          changes |= k ? kChangeVirtualY : kChangeVirtualX;
        }
      }
  }
  // 5.
  if (kw->virtual_dimensions_n) {
    non_negative(kw->virtual_dimensions);
    for (int k = 0; k < 2; ++k) {
      float v = kw->virtual_dimensions[k];
      const float lo = w->minimum_virtual_dimensions[k];
      // The minimum wins over a smaller request: with 500 as the minimum, 300 becomes 500, and so
      // does 0.
      if (lo > 0 && v < lo) v = lo;
      if (v != w->virtual_dimensions[k]) {
        w->virtual_dimensions[k] = v;
        w->original_virtual_dimensions[k] = static_cast<float>(v / w->current_zoom);
        changes |= k ? kChangeVirtualY : kChangeVirtualX;
      }
    }
  }
  // 6.
  if (kw->visible_location_n) {
    non_negative(kw->visible_location);
    for (int k = 0; k < 2; ++k)
      if (kw->visible_location[k] != w->visible_location[k]) {
        w->visible_location[k] = kw->visible_location[k];
        changes |= k ? kChangeVisibleY : kChangeVisibleX;
      }
  }
  // 7.
  if (kw->zoom_base_given) {
    // Bases of 1 or less are refused, since window_zoom_steps divides by the base's logarithm,
    // which is 0 for 1.
    if (kw->zoom_base > 1)
      w->zoom_base = kw->zoom_base;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "ZOOM_BASE");
  }
  // 8.
  if (!init && changes) {
    // The device gets an error state of its own, so an error recorded earlier is not overwritten.
    // If there is one, it is issued as information and the geometry error takes its place.
    JIX_ERRSTATE geometry{};
    if (!JIX_igWindowApplyGeometry(obj, changes, MSG_SUPPRESS, &geometry)) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = geometry;
      errors.any = true;
    }
    if (!(obj = live(id))) return;
    w = gr_window_data(obj);
  }
  // 9.
  if (kw->title_given) {
    if (!store_text(&w->title, kw->title, "Title", MSG_SUPPRESS, errors.es)) errors.any = true;
    // At creation the title waits for JIX_igWindowRealize. Later changes go straight to the
    // device, cut to 49 characters instead of 127.
    if (!init)
      if (JIX_DS_WIN_TABLE *ext = extension_of(obj))
        if (JIX_DS_CONTEXT *ctx = context_of(obj)) ext->SetTitle(ctx, window_title(obj, 49).c_str());
  }
  // 10.
  if (kw->vsync_given) {
    w->windowflags |= kWindowVsyncGiven;
    if (kw->vsync)
      w->windowflags |= kWindowVsyncValue;
    else
      w->windowflags &= ~kWindowVsyncValue;
    if (auto *c = reinterpret_cast<JIX_WINDOW_CONTEXT *>(context_of(obj)))
      c->requested_swap_interval = kw->vsync ? 1 : 0;
  }
  // 11.
  if (!init) srcdest_set_base_collecting(obj, &kw->sd, errors);
  if (!errors.any) return;
  // Under MSG_SUPPRESS the flag and the error state are all the caller gets, as nothing is thrown.
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errors.es);
}

// Sends the stored geometry to the window, or for a draw widget to the widget that owns it. The
// changes mask matters to the widget path alone; the device gets the whole rectangle. Returns 0 if
// the object is gone after the size check or the device refuses.
int JIX_igWindowApplyGeometry(JIX_HEAPVAR *obj, int changes, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  double fx, fy;
  to_pixels(obj, &fx, &fy);
  GrWindowData *w = gr_window_data(obj);
  JIX_LONG rect[4] = {round_away(w->location[0] * fx), round_away(w->location[1] * fy),
                      round_size(w->dimensions[0] * fx), round_size(w->dimensions[1] * fy)};
  clamp_side(obj, &rect[2], 0);
  clamp_side(obj, &rect[3], 1);
  if (!(obj = live(id))) return 0;
  JIX_DS_TABLE *t = table_of(obj);
  JIX_DS_CONTEXT *ctx = context_of(obj);
  // A window not realized yet takes its geometry when it is.
  if (!t || !ctx || !(gr_window_data(obj)->windowflags & kWindowRealized)) return 1;
  auto *wc = reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx);
  if ((gr_window_data(obj)->windowflags & kWindowDrawWidget) && wc->owning_draw_widget) {
    // A draw widget's window is the widget's to place and size: its size,
    // its drawing's (virtual) size, the drawing's visible part and its
    // offset go to the widget.
    const GrWindowData w = *gr_window_data(obj);
    auto *widget = static_cast<WIDGET_REC *>(wc->owning_draw_widget);
    // Each toolkit slot is tested first; a change whose slot is missing is skipped.
    const JIX_WSI_TABLE &ws = wsi();
    // The lock is taken for one toolkit call at a time and released between them.
    const auto call = [](auto &&slot) {
      const WidgetLock lock;
      slot();
    };
    // Each axis carries its own flag, so a new width alone leaves the widget's height as it was.
    if ((changes & (kChangeWidth | kChangeHeight)) && ws.SetSize)
      call([&] {
        ws.SetSize(widget, (changes & kChangeWidth) != 0, static_cast<int>(rect[2]), (changes & kChangeHeight) != 0,
                   static_cast<int>(rect[3]));
      });
    if ((changes & (kChangeVirtualX | kChangeVirtualY)) && ws.SetDrawSize)
      call([&] {
        ws.SetDrawSize(widget, (changes & kChangeVirtualX) != 0,
                       static_cast<int>(round_size(w.virtual_dimensions[0] * fx)), (changes & kChangeVirtualY) != 0,
                       static_cast<int>(round_size(w.virtual_dimensions[1] * fy)));
      });
    // The view call has no flag per axis, so both coordinates are sent when either has changed. It
    // follows the canvas size, so the view is placed in the resized canvas.
    if ((changes & (kChangeVisibleX | kChangeVisibleY)) && ws.SetDrawView)
      call([&] {
        ws.SetDrawView(widget, static_cast<int>(round_size(w.visible_location[0] * fx)),
                       static_cast<int>(round_size(w.visible_location[1] * fy)));
      });
    if ((changes & (kChangeX | kChangeY)) && ws.SetOffset)
      call([&] {
        ws.SetOffset(widget, (changes & kChangeX) != 0, static_cast<int>(rect[0]), (changes & kChangeY) != 0,
                     static_cast<int>(rect[1]));
      });
  } else if (!t->SetDimensions(ctx, rect, action, errstate)) {
    return 0;
  }
  // The size obtained may not be the size asked for, so DIMENSIONS is read back.
  if ((obj = live(id))) take_client_size(obj);
  return 1;
}

// Fits the virtual canvas and its visible part to current_zoom, which the caller must have set
// before.
void JIX_igWindowApplyZoom(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  GrWindowData *w = gr_window_data(obj);
  double v[2], o[2];
  for (int k = 0; k < 2; ++k) {
    // Without a virtual size the canvas is as large as the window.
    v[k] = w->virtual_dimensions[k] != 0 ? w->virtual_dimensions[k] : w->dimensions[k];
    o[k] = w->original_virtual_dimensions[k] != 0 ? w->original_virtual_dimensions[k] : v[k];
  }
  const double z = w->current_zoom;
  for (int k = 0; k < 2; ++k) {
    // At zoom 1 the original size is taken as it stands, with no multiplication.
    const double fresh = z == 1.0 ? o[k] : o[k] * z;
    w->virtual_dimensions[k] = static_cast<float>(fresh);
    // The centre of the visible part keeps its place in the canvas.
    const double half = w->dimensions[k] / 2.0;
    // With a window of 400, a canvas of 800 and the visible part at 200, the centre is at 400 of
    // 800. Zoom 2 makes the canvas 1600, and 1600 * 0.5 - 200 = 600 puts the centre at 800, again
    // the middle. An empty canvas gives 0.
    w->visible_location[k] =
        static_cast<float>(v[k] != 0 ? fresh * ((w->visible_location[k] + half) / v[k]) - half : 0);
  }
  JIX_igWindowApplyGeometry(obj, kChangeVirtualX | kChangeVirtualY | kChangeVisibleX | kChangeVisibleY, action,
                            errstate);
}

// Fills the variables that were asked for and, if all is given, the window's fields of that
// structure; the base part adds its own at the end.
void JIX_igWindowGetProperty(JIX_HEAPVAR *obj, WindowGetKw *kw, JIX_VPTR all, const int *tags, int action,
                             JIX_ERRSTATE *errstate) {
  // Read from a copy, so storing into the caller's variables cannot change the values halfway.
  const GrWindowData w = *gr_window_data(obj);
  auto floats = [](JIX_VPTR out, const float *v) { store_vector(out, JIX_TYP_FLOAT, v, 2); };
  auto longs = [](JIX_VPTR out, JIX_LONG v) { JIX_StoreScalar(out, JIX_TYP_LONG, &v); };
  if (kw->current_zoom) {
    double v = w.current_zoom;
    JIX_StoreScalar(kw->current_zoom, JIX_TYP_DOUBLE, &v);
  }
  if (kw->dimensions) floats(kw->dimensions, w.dimensions);
  if (kw->display_name) JIX_VarCopy(JIX_StrToSTRING(string_text(w.displayname).c_str()), kw->display_name);
  if (kw->location) floats(kw->location, w.location);
  if (kw->minimum_virtual_dimensions) floats(kw->minimum_virtual_dimensions, w.minimum_virtual_dimensions);
  if (kw->pixmap) longs(kw->pixmap, (w.windowflags & kWindowPixmap) ? 1 : 0);
  if (kw->renderer) longs(kw->renderer, w.renderer);
  if (kw->retain) longs(kw->retain, w.retain);
  if (kw->screen_dimensions) floats(kw->screen_dimensions, w.screendimensions);
  if (kw->title) JIX_VarCopy(JIX_StrToSTRING(string_text(w.title).c_str()), kw->title);
  if (kw->units) longs(kw->units, w.units);
  if (kw->viewport_dimensions) floats(kw->viewport_dimensions, w.dimensions);
  if (kw->virtual_dimensions) floats(kw->virtual_dimensions, w.virtual_dimensions);
  if (kw->visible_location) floats(kw->visible_location, w.visible_location);
  if (kw->vsync) longs(kw->vsync, (w.windowflags & kWindowVsyncValue) ? 1 : 0);
  if (kw->zoom_base) {
    double v = w.zoom_base;
    JIX_StoreScalar(kw->zoom_base, JIX_TYP_DOUBLE, &v);
  }
  if (kw->zoom_nstep) {
    JIX_INT v = w.zoom_nstep;
    JIX_StoreScalar(kw->zoom_nstep, JIX_TYP_INT, &v);
  }
  // The tag positions 10 to 23 must follow the layout of the structure. CURRENT_ZOOM and ZOOM_BASE
  // are FLOAT here, though their keywords return DOUBLE.
  if (all && tags) {
    *all_field<float>(all, tags[10]) = static_cast<float>(w.current_zoom);
    std::copy_n(w.dimensions, 2, all_field<float>(all, tags[11]));
    JIX_StrStore(all_field<JIX_STRING>(all, tags[12]), string_text(w.displayname).c_str());
    std::copy_n(w.location, 2, all_field<float>(all, tags[13]));
    std::copy_n(w.minimum_virtual_dimensions, 2, all_field<float>(all, tags[14]));
    *all_field<JIX_LONG>(all, tags[15]) = w.renderer;
    *all_field<JIX_LONG>(all, tags[16]) = w.retain;
    std::copy_n(w.screendimensions, 2, all_field<float>(all, tags[17]));
    JIX_StrStore(all_field<JIX_STRING>(all, tags[18]), string_text(w.title).c_str());
    *all_field<JIX_LONG>(all, tags[19]) = w.units;
    std::copy_n(w.virtual_dimensions, 2, all_field<float>(all, tags[20]));
    std::copy_n(w.visible_location, 2, all_field<float>(all, tags[21]));
    *all_field<float>(all, tags[22]) = static_cast<float>(w.zoom_base);
    *all_field<JIX_INT>(all, tags[23]) = w.zoom_nstep;
  }
  JIX_igSrcDestGetProperty(obj, &kw->sd, all, tags, action, errstate);
}

// Makes the object variable for a draw widget, of the given class or of JIXgrWindow when the name
// is null or empty. Returns null if none could be made or the class does not derive from
// JIXgrWindow.
JIX_HEAPVAR *JIX_igWindowNewObject(const char *class_name) {
  const char *name = class_name && *class_name ? class_name : "JIXgrWindow";
  JIX_VPTR cname = JIX_StrToSTRING(name);
  JIX_HEAPVAR *hv = nullptr;
  // The temporary name has to be released on both ways out, so an exception is caught, the name
  // deleted and the exception passed on.
  try {
    hv = JIX_ObjNewCreateBaseVar(cname);
  } catch (...) {
    JIX_Deltmp(cname);
    throw;
  }
  JIX_Deltmp(cname);
  if (!hv) return nullptr;
  // The class is known only once the variable exists, so a wrong one is deleted again here.
  if (!gr_has_class(hv, kPredef_JIXGRWINDOW)) {
    JIX_Message(JIX_M_OBJ_NOTSUPERCLASS, MSG_RET, "JIXgrWindow", name);
    JIX_HeapVarDelete(hv->hvid, nullptr, 0);
    return nullptr;
  }
  // Has to be set before JIX_igWindowCreate runs: there it keeps the window from taking an index,
  // and later it sends geometry changes to the widget.
  gr_window_data(hv)->windowflags |= kWindowDrawWidget;
  return hv;
}

// dims must have room for 12 values, a pair for each of the six two-element float fields that
// JIX_igWindowGetProperty fills in its structure.
void JIX_igWindowSetTagDims(JIX_MEMINT *dims) {
  // Six FLOAT[2] tags: one dimension of two each.
  for (int k = 0; k < 6; ++k) {
    dims[2 * k] = 1;
    dims[2 * k + 1] = 2;
  }
}

// Describes the window's own properties to the interactive tools; JIX_igWindowCreate calls it when
// REGISTER_PROPERTIES is set.
void JIX_igWindowRegisterProperties(JIX_HEAPVAR *obj) {
  JIX_itCreatePropertyDescriptor(obj, "CURRENT_ZOOM", "Zoom factor", JIX_IT_PROP_FLOAT, 0, 0, 0, "Zoom factor", "",
                                 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "DIMENSIONS", "Dimensions", JIX_IT_PROP_USERDEF, 1, 0, 0, "Dimensions", "", 0,
                                 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "DISPLAY_NAME", "Display name", JIX_IT_PROP_STRING, 1, 0, 0, "Name of display",
                                 "", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "LOCATION", "Location", JIX_IT_PROP_USERDEF, 1, 0, 0, "Location", "", 0, 0, 0);
  // A list entry's position is the property's value, so the order matters: "OpenGL" is renderer 0,
  // the one for which JIX_igWindowDriverName tries the "WINDOW" device.
  JIX_itCreatePropertyDescriptor(obj, "RENDERER", "Renderer", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Renderer",
                                 "OpenGL,Software", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "RETAIN", "Retain", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Retain",
                                 "No backing,Server/Window,JIX", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "TITLE", "Title", JIX_IT_PROP_STRING, 0, 0, 0, "Window Title", "", 0, 0, 0);
  // Four names for the values 0 to 3, the range JIX_igWindowSetProperty accepts; a new unit needs
  // both places changed.
  JIX_itCreatePropertyDescriptor(obj, "UNITS", "Units", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Units",
                                 "Device,Inches,Centimeters,Normalized", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "VIRTUAL_DIMENSIONS", "Virtual dimensions", JIX_IT_PROP_USERDEF, 1, 0, 0,
                                 "Dimensions of virtual canvas", "", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "VISIBLE_LOCATION", "Visible location", JIX_IT_PROP_USERDEF, 1, 0, 0,
                                 "Lower-left corner of visible portion of scrolled window", "", 0, 0, 0);
}

}  // extern "C"
