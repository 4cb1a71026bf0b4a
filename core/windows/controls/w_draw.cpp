// The windows of draw widgets (w_draw.hpp).
#include "windows/controls/w_draw.hpp"

#include <algorithm>
#include <map>

#include "dgdevices/window/gr_win.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/gwindow.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/scene/classes.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/native/w_move.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool app_scroll(const WIDGET_REC *w) { return w->native.draw.app_scroll != 0; }
bool scrolls(const WIDGET_REC *w) { return w->scroll || app_scroll(w); }

// The drawing's top-left corner in the frame.
void drawing_origin(ws::WindowId window, int *left, int *top) {
  *left = *top = 0;
  int wx = 0, wy = 0, fx = 0, fy = 0;
  const ws::WindowId frame = ws::parent_window(window);
  if (!frame || !ws::client_origin(window, &wx, &wy) || !ws::client_origin(frame, &fx, &fy)) return;
  *left = wx - fx;
  *top = wy - fy;
}

// The borders of framed drawings, by widget ID: windows of the widget's
// place beneath the drawing (or a scrolling drawing's frame), which lies
// inside the border.
std::map<JIX_ULONG, ws::WindowId> g_borders;

int border_width(const WIDGET_REC *w) { return w->frame_style == 1 ? JIX_WinGetSystemMetrics(SM_CXBORDER) : 0; }

// A window of the widget's place inside its border.
void place_inside_border(ws::WindowId window, const WIDGET_REC *w, int width, int height) {
  const int b = border_width(w);
  ws::move_window(window, w->x + b, w->y + JIX_WinMenuOffset(w->parent) + b);
  ws::resize_client(window, b ? std::max(1, width - 2 * b) : width, b ? std::max(1, height - 2 * b) : height);
}

long border_proc(ws::WindowId, const ws::Message &m) { return m.kind == ws::MsgKind::kClose ? 0 : 1; }

ws::WindowId border_of(const WIDGET_REC *w) {
  const auto it = g_borders.find(w->id);
  if (it == g_borders.end()) return ws::kNoWindow;
  if (ws::window_exists(it->second)) return it->second;
  g_borders.erase(it);
  return ws::kNoWindow;
}

// Makes or re-places the border of a framed drawing at the widget's place.
void place_border(WIDGET_REC *w) {
  const int b = border_width(w);
  if (!b || !w->parent || !w->parent->client_window) return;
  const int x = w->x, y = w->y + JIX_WinMenuOffset(w->parent);
  const int width = std::max<int>(0, w->width), height = std::max<int>(0, w->height);
  if (const ws::WindowId border = border_of(w)) {
    ws::move_window(border, x, y);
    ws::resize_client(border, width, height);
    return;
  }
  ws::CreateParams p;
  p.class_name = "JIXDrawBorder";
  p.parent = w->parent->client_window;
  p.proc = border_proc;
  p.widget_face = true;
  p.border = b;
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  if (const ws::WindowId border = ws::create_window(p)) {
    g_borders[w->id] = border;
    ws::lower_window(border);  // beneath the drawing
  }
}

// A failure of the creation, through the caller's action (0: raised).
int fail(int code, int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action ? action : MSG_LONGJMP, errstate);
  return 0;
}

// Enters a window with the widget's ID; false when no record could be made.
bool enter(ws::WindowId window, const WIDGET_REC *w) {
  return JIX_WinPropSetWidgetId(window, static_cast<JIX_LONG>(w->id)) != 0;
}

// Where a drawing of extent `content` starting at `edge` goes for a view of
// extent `visible` from 0: a drawing that starts right of the view or ends
// before the view's end goes to the view's start.
int resized_edge(int visible, int edge, int content) { return edge > 0 || edge + content < visible ? 0 : edge; }

// Where the window destination makes the drawing window of the draw widget
// being created (JIX_WinDrawWidgetPlacement); widget null between creations.
JIX_WIN_DRAW_WIDGET g_placement;

class Placing {
 public:
  explicit Placing(const JIX_WIN_DRAW_WIDGET &p) { g_placement = p; }
  ~Placing() { g_placement = JIX_WIN_DRAW_WIDGET{}; }
  Placing(const Placing &) = delete;
  Placing &operator=(const Placing &) = delete;
};

// Where a drawing window is made: a scrolling drawing lives in its frame
// (made here), which takes the widget's place, and starts at the frame's
// corner; any other at the widget's place in its parent. At least 1 × 1.
struct DrawingPlace {
  ws::WindowId frame = ws::kNoWindow, parent = ws::kNoWindow;
  int x = 0, y = 0, width = 1, height = 1;
};

DrawingPlace place_drawing(WIDGET_REC *w) {
  DrawingPlace p;
  draw_window_size(w, &p.width, &p.height);
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.frame = scrolls(w) ? JIX_WinCreateScrollParent(w) : ws::kNoWindow;
  p.parent = p.frame ? p.frame : w->parent ? w->parent->client_window : ws::kNoWindow;
  p.x = p.frame ? 0 : w->x;
  p.y = p.frame ? 0 : w->y + JIX_WinMenuOffset(w->parent);
  // Inside its border (a scrolling drawing's frame lies there).
  if (const int b = p.frame ? 0 : border_width(w)) {
    p.x += b;
    p.y += b;
    p.width = std::max(1, p.width - 2 * b);
    p.height = std::max(1, p.height - 2 * b);
  }
  return p;
}

// The frame's bars over the whole drawing, at position 0. With `covered`
// (direct graphics) a bar that the other one covers loses its extent.
void set_frame_bars(ws::WindowId frame, const WIDGET_REC *w, bool covered) {
  ws::ScrollInfo h, v;
  h.max = w->xsize - 1 - (covered && w->ysize == w->y_scroll_size ? JIX_WinGetSystemMetrics(SM_CYHSCROLL) : 0);
  h.page = w->x_scroll_size;
  v.max = w->ysize - 1 - (covered && w->xsize == w->x_scroll_size ? JIX_WinGetSystemMetrics(SM_CXVSCROLL) : 0);
  v.page = w->y_scroll_size;
  ws::set_scroll_info(frame, ws::ScrollBar::kHorizontal, h);
  ws::set_scroll_info(frame, ws::ScrollBar::kVertical, v);
}

// Links a scrolling drawing and its frame both ways; false when a record
// could not be made.
bool enter_pair(ws::WindowId window, ws::WindowId frame, const WIDGET_REC *w) {
  return enter(window, w) && (!frame || (enter(frame, w) && JIX_WinPropSetLinkedWindow(window, frame) &&
                                         JIX_WinPropSetLinkedWindow(frame, window)));
}

// An object made for the widget goes again: its device (unless a failed
// creation has already given it back), then the object.
void discard_object(JIX_HVID id) {
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id))
    if (gr_srcdest_data(hv)->dev) JIX_igWindowDestroy(hv, MSG_INFO, nullptr);
  if (JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// A subclass's INIT, told not to make a window of its own: true when it
// ran and gave a non-zero result.
bool run_class_init(JIX_HVID id) {
  JIX_VPTR one = JIX_GettmpLong(1);
  JIX_VPTR result = JIX_Gettmp();
  static char no_realize[] = "\0NO_REALIZE";  // the object's marker, then the keyword
  int ok = 0;
  try {
    ok = JIX_ObjCallMethodByStringEx("INIT", id, result, 1, &one, no_realize, 0);
  } catch (...) {
    JIX_Deltmp(one);
    JIX_Deltmp(result);
    throw;
  }
  const bool nonzero = ok && !(result->flags & JIX_VAR_NULL) && JIX_LongScalar(result) != 0;
  JIX_Deltmp(one);
  JIX_Deltmp(result);
  return nonzero;
}

}  // namespace

void draw_window_size(const WIDGET_REC *w, int *width, int *height) {
  if (!w->scroll) {
    *width = w->width;
    *height = w->height;
  } else if (app_scroll(w)) {
    *width = w->xsize && w->xsize < w->x_scroll_size ? w->xsize : w->x_scroll_size;
    *height = w->ysize && w->ysize < w->y_scroll_size ? w->ysize : w->y_scroll_size;
  } else {
    *width = w->xsize;
    *height = w->ysize;
  }
}

}  // namespace jix

using namespace jix;

ws::WindowId JIX_WinCreateScrollParent(WIDGET_REC *w) {
  if (!w->parent || !w->parent->client_window) return ws::kNoWindow;
  ws::CreateParams p;
  p.class_name = "JIXScrollParent";
  p.parent = w->parent->client_window;
  p.proc = ScrollParentWndProc;
  p.create_data = static_cast<std::int64_t>(w->id);
  // Inside the border of a framed drawing.
  const int b = border_width(w);
  p.x = w->x + b;
  p.y = w->y + JIX_WinMenuOffset(w->parent) + b;
  p.width = std::max(0, w->width - 2 * b);
  p.height = std::max(0, w->height - 2 * b);
  const ws::WindowId frame = ws::create_window(p);
  // An insensitive drawing is held in a disabled frame.
  if (frame && (w->xflags & WA_INSENSITIVE)) ws::set_window_enabled(frame, false);
  return frame;
}

int JIX_WinCreateDirectDrawWindow(WIDGET_REC *w, int action, JIX_ERRSTATE *errstate) {
  win_flush_lines();
  JIX_WIN_STATE &s = win_state();
  const int retain = w->native.draw.retain < 0 ? s.retain_default : w->native.draw.retain;
  JIX_WIN_WINDOW *record = JIX_WINWindowFind(-1, 1);
  if (!record) return fail(JIX_M_WIDGET_CREATEFAIL, action, errstate);
  const int index = record->index;
  record->flags = JIX_WIN_F_NATIVE;
  record->retain = retain;
  const DrawingPlace place = place_drawing(w);
  const ws::WindowId frame = place.frame;
  const int width = place.width, height = place.height;
  ws::CreateParams p;
  p.class_name = "JIXL1GraphicWindow";
  p.create_data = index;
  p.proc = JIX_WINWindowProc;
  p.width = width;
  p.height = height;
  p.parent = place.parent;
  p.x = place.x;
  p.y = place.y;
  const ws::WindowId window = p.parent ? ws::create_window(p) : ws::kNoWindow;
  record = win_window_lookup(index);
  if (!window || !record) {
    if (record) JIX_WINWindowFree(index, 0);
    if (frame) ws::destroy_window(frame);
    return fail(JIX_M_WIDGET_CREATEFAIL, action, errstate);
  }
  record->hwnd = window;
  ws::set_window_word(window, index);
  JIX_WIN_DC &dc = retain ? record->backing : record->window_dc;
  if (!dc) dc = win_make_context(width, height, retain ? &record->backing_saved : nullptr);
  const bool entered = dc && enter_pair(window, frame, w);
  if (!entered) {
    ws::destroy_window(frame ? frame : window);
    return fail(dc ? JIX_M_WIDGET_SETPROPERTY : JIX_M_WIDGET_CREATEFAIL, action, errstate);
  }
  w->top_window = w->client_window = window;
  w->options |= WOPT_DIRECT_GRAPHICS;
  JIX_WinDrawSetWindowIndex(w, index);
  // The WIN device draws into the new window from now on.
  JIX_WINSelectWindow(index);
  if (frame) {
    set_frame_bars(frame, w, true);
    JIX_WinUpdateScrollbarsNeeded(w);
  }
  w->state |= WSTATE_REALIZED;
  place_border(w);
  if (w->tooltip.slen > 0) JIX_WSI_UpdateTooltip(w);
  return 1;
}

int JIX_WinCreateDrawWidget(WIDGET_REC *w, int action, JIX_ERRSTATE *errstate) {
  auto &n = w->native.draw;
  if (n.direct_graphics) return JIX_WinCreateDirectDrawWindow(w, action, errstate);
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const int raise = action ? action : MSG_LONGJMP;
  // Only no backing store and backing store kept by the program exist for
  // object graphics.
  int retain = n.retain >= 0 ? n.retain : static_cast<int>(JIX_PrefValueJIX_GR_WIN_RETAIN());
  if (retain < 2) retain = 0;
  // The graphics object: the one a widget made again keeps, or a new one of
  // the class.
  JIX_HEAPVAR *obj = nullptr;
  const bool reused = n.object_window != nullptr;
  const int no_window = reused ? JIX_M_GRAPHICS_CNTMKWINDOW : JIX_M_WIDGET_CREATEFAIL;
  if (reused) {
    obj = JIX_WindowDSIsOpen(static_cast<JIX_WINDOW_CONTEXT *>(n.object_window))
              ? JIX_igSrcDestFindByDevice(&static_cast<JIX_WINDOW_CONTEXT *>(n.object_window)->ds)
              : nullptr;
    if (!obj) return fail(no_window, action, errstate);
  } else {
    const std::string cls = n.classname.slen ? std::string(n.classname.s, static_cast<std::size_t>(n.classname.slen))
                                             : std::string();
    obj = JIX_igWindowNewObject(cls.c_str());
    if (!obj) return fail(JIX_M_WIDGET_CREATEFAIL, action, errstate);
    const JIX_HVID id = obj->hvid;
    WindowSetKw kw{};
    kw.sd.color_model_given = 1;
    kw.sd.color_model = n.color_model == 1 ? 1 : 0;
    kw.renderer_given = 1;
    kw.renderer = n.renderer;
    kw.retain_given = 1;
    kw.retain = retain;
    if (!JIX_igWindowCreate(obj, &kw, 0, nullptr, MSG_SUPPRESS, es)) {
      discard_object(id);
      JIX_MessageThrowErrstate(raise, es);
      return 0;
    }
    if (!cls.empty() && !run_class_init(id)) {
      discard_object(id);
      return fail(JIX_M_WIDGET_CREATEFAIL, action, errstate);
    }
    if (!(obj = JIX_HeapVarHashFind(id))) return fail(JIX_M_WIDGET_CREATEFAIL, action, errstate);
  }
  const JIX_HVID id = obj->hvid;
  auto *ctx = reinterpret_cast<JIX_WINDOW_CONTEXT *>(srcdest_context(obj, gr_srcdest_data(obj)));
  if (!ctx) {
    if (!reused) discard_object(id);
    return fail(no_window, action, errstate);
  }
  ctx->draw_widget = ctx->owning_draw_widget = w;
  ctx->requested_retain = retain;
  GrWindowData *gw = gr_window_data(obj);
  gw->retain = retain;
  // With APP_SCROLL the program draws the visible part of a larger canvas.
  if (w->scroll && app_scroll(w)) {
    if (w->xsize && w->xsize > w->x_scroll_size) gw->virtual_dimensions[0] = static_cast<float>(w->xsize);
    if (w->ysize && w->ysize > w->y_scroll_size) gw->virtual_dimensions[1] = static_cast<float>(w->ysize);
  }
  // The destination makes its drawing window where the widget is.
  const DrawingPlace where = place_drawing(w);
  const ws::WindowId frame = where.frame;
  JIX_WIN_DRAW_WIDGET place;
  place.widget = w;
  place.parent = where.parent;
  place.x = where.x;
  place.y = where.y;
  place.width = where.width;
  place.height = where.height;
  place.retain = retain;
  bool made = false;
  {
    Placing placing(place);
    JIX_ERRSTATE realize{};
    made = place.parent && JIX_igWindowRealize(obj, MSG_SUPPRESS, &realize);
    obj = JIX_HeapVarHashFind(id);
  }
  const ws::WindowId window = obj && made ? ctx->window : ws::kNoWindow;
  if (!window) {
    if (frame) ws::destroy_window(frame);
    if (!reused) discard_object(id);
    return fail(no_window, action, errstate);
  }
  if (!enter_pair(window, frame, w)) {
    ws::destroy_window(frame ? frame : window);
    return fail(JIX_M_WIDGET_SETPROPERTY, action, errstate);
  }
  w->top_window = w->client_window = window;
  n.object_window = ctx;
  n.object_id = id;
  if (frame) {
    set_frame_bars(frame, w, false);
    if (app_scroll(w)) ws::resize_client(window, where.width, where.height);
    JIX_WinUpdateScrollbarsNeeded(w);
  }
  w->state |= WSTATE_REALIZED;
  place_border(w);
  if (w->tooltip.slen > 0) JIX_WSI_UpdateTooltip(w);
  JIX_WinDrawUpdateObjectWindow(w, id);
  return 1;
}

int JIX_WinDrawWidgetPlacement(const void *widget, JIX_WIN_DRAW_WIDGET *out) {
  if (!widget || g_placement.widget != widget) return 0;
  *out = g_placement;
  return 1;
}

void JIX_WinDrawObjectGone(void *widget) {
  auto *w = static_cast<WIDGET_REC *>(widget);
  if (!w || w->type != WIDGET_T_DRAW) return;
  w->native.draw.object_window = nullptr;
  w->native.draw.object_id = 0;
}

void JIX_WinUpdateViewportScroll(ws::WindowId frame, WIDGET_REC *w, const ws::Rect &view, int left, int top) {
  ws::ScrollInfo h, v;
  ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h);
  ws::scroll_info(frame, ws::ScrollBar::kVertical, &v);
  // With APP_SCROLL the program scrolls: the positions stay.
  if (!app_scroll(w)) {
    h.pos = h.track = view.x - left;
    v.pos = v.track = view.y - top;
  }
  h.min = v.min = 0;
  h.max = w->xsize - 1;
  h.page = view.width;
  v.max = w->ysize - 1;
  v.page = view.height;
  ws::set_scroll_info(frame, ws::ScrollBar::kHorizontal, h);
  ws::set_scroll_info(frame, ws::ScrollBar::kVertical, v);
  JIX_WinUpdateScrollbarsNeeded(w);
}

void JIX_WinResizeDrawWindow(WIDGET_REC *w) {
  clamp_sizes(w);
  if (!realized(w)) return;
  const ws::WindowId window = w->top_window;
  int width = 0, height = 0;
  draw_window_size(w, &width, &height);
  const ws::WindowId frame = JIX_WinPropGetLinkedWindow(window);
  if (!scrolls(w) || app_scroll(w) || !frame) {
    const int b = frame ? 0 : border_width(w);
    ws::resize_client(window, std::max(1, width - 2 * b), std::max(1, height - 2 * b));
    place_border(w);
    return;
  }
  // The visible part is the frame's client area (the viewport size, or the
  // screen size given since).
  int fw = 0, fh = 0;
  ws::client_size(frame, &fw, &fh);
  const ws::Rect view{0, 0, fw, fh};
  int left = 0, top = 0;
  drawing_origin(window, &left, &top);
  const int new_left = resized_edge(view.width, left, w->xsize);
  const int new_top = resized_edge(view.height, top, w->ysize);
  if (new_left != left || new_top != top) ws::move_window(window, new_left, new_top);
  ws::resize_client(window, w->xsize, w->ysize);
  JIX_WinUpdateViewportScroll(frame, w, view, new_left, new_top);
}

void JIX_WinMoveDraw(WIDGET_REC *w) {
  clamp_sizes(w);
  if (!realized(w)) return;
  const ws::WindowId window = w->top_window;
  const ws::WindowId frame = JIX_WinPropGetLinkedWindow(window);
  place_border(w);
  if (!frame) {
    place_inside_border(window, w, w->width, w->height);
    return;
  }
  place_inside_border(frame, w, w->width, w->height);
  int vw = 0, vh = 0, dw = 0, dh = 0;
  ws::client_size(frame, &vw, &vh);
  ws::client_size(window, &dw, &dh);
  int left = 0, top = 0;
  drawing_origin(window, &left, &top);
  int new_left = left, new_top = top;
  if (vw > left + dw) new_left = std::min(vw - dw, 0);
  if (vh > top + dh) new_top = 0;
  if (app_scroll(w))
    ws::move_window(window, 0, 0);
  else if (new_left != left || new_top != top)
    ws::move_window(window, new_left, new_top);
  JIX_WinUpdateViewportScroll(frame, w, ws::Rect{0, 0, vw, vh}, app_scroll(w) ? 0 : new_left,
                              app_scroll(w) ? 0 : new_top);
}

void JIX_WinDrawBorderFree(WIDGET_REC *w) {
  if (const ws::WindowId border = border_of(w)) ws::destroy_window(border);
  g_borders.erase(w->id);
}
