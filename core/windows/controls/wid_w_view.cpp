// Pointer tracking and the view of a scrolling draw widget (wid_w_view.hpp).
#include "windows/controls/wid_w_view.hpp"

#include <algorithm>

#include "export/jix_ogds_geom.h"
#include "ograph/dest/srcdest.hpp"
#include "widgets/widgets.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

WIDGET_REC *g_tracking = nullptr;

// The record's ENTER field follows ID, TOP and HANDLER.
constexpr int kEnterOffset = 12;

void post_tracking(WIDGET_REC *w, int enter) {
  JIX_WinEventPut(JIX_WinPostUserEvent(w, WIDGET_EV_TRACKING), kEnterOffset, static_cast<JIX_INT>(enter));
}

// The scroll frame of a realized draw widget, or 0.
ws::WindowId frame_of(const WIDGET_REC *w) {
  if (!(w->state & WSTATE_REALIZED) || !w->top_window) return ws::kNoWindow;
  return JIX_WinPropGetLinkedWindow(w->top_window);
}

}  // namespace

WIDGET_REC *SetTrackingWidget(WIDGET_REC *w) {
  WIDGET_REC *previous = g_tracking;
  if (w == previous) return previous;
  if (previous && (previous->state & WSTATE_TRACKING)) post_tracking(previous, 0);
  if (w && (w->state & WSTATE_TRACKING)) post_tracking(w, 1);
  g_tracking = w;
  return previous;
}

WIDGET_REC *JIX_WinTrackingWidget() { return g_tracking; }

void JIX_WinTrackPointer(WIDGET_REC *w, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kMouseMove:
    case ws::MsgKind::kMouseEnter: SetTrackingWidget(w); break;
    case ws::MsgKind::kMouseLeave:
      if (w && w == g_tracking) SetTrackingWidget(nullptr);
      break;
    default: break;
  }
}

void JIX_WinTrackingForget(const WIDGET_REC *w) {
  if (g_tracking == w) g_tracking = nullptr;
}

void JIX_WSI_SetTrackingEvents(WIDGET_REC *w, int on) {
  if (on)
    w->state |= WSTATE_TRACKING;
  else
    w->state &= ~WSTATE_TRACKING;
}

void GetDrawViewport(WIDGET_REC *w, int *x, int *y) {
  *x = *y = 0;
  const ws::WindowId frame = frame_of(w);
  if (!frame) return;
  ws::ScrollInfo h, v;
  ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h);
  ws::scroll_info(frame, ws::ScrollBar::kVertical, &v);
  *x = h.pos;
  if (v.min == 0 && v.max == 0) return;
  const int range = v.max - v.min + 1;
  const int visible = w->xsize < w->x_scroll_size ? w->height : w->y_scroll_size;
  *y = std::max(0, range - v.pos - visible);
}

JIX_VPTR JIX_WSI_GetDrawView(WIDGET_REC *w) {
  int x = 0, y = 0;
  GetDrawViewport(w, &x, &y);
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 2, JIX_ARR_FILL_NONE, &out));
  d[0] = x;
  d[1] = y;
  return out;
}

void JIX_WSI_SetDrawView(WIDGET_REC *w, int x, int y) {
  if ((w->state & WSTATE_REALIZED) && w->top_window) {
    const ws::WindowId frame = JIX_WinPropGetLinkedWindow(w->top_window);
    if (w->y_scroll_size >= w->ysize && w->x_scroll_size >= w->xsize) {
      // The whole drawing is in view: its window goes to the frame's corner.
      if (frame) ws::move_window(w->top_window, 0, 0);
      return;
    }
    if (frame) {
      const int nx = std::min(x, w->xsize - w->x_scroll_size);
      const int ny = std::min(y, w->ysize - w->y_scroll_size);
      ws::ScrollInfo h, v;
      ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h);
      ws::scroll_info(frame, ws::ScrollBar::kVertical, &v);
      const bool app_scroll = w->native.draw.app_scroll != 0;
      if (nx >= 0) {
        if (!app_scroll) ws::scroll_window(frame, h.pos - nx, 0);
        h.pos = nx;
        ws::set_scroll_info(frame, ws::ScrollBar::kHorizontal, h);
      }
      // The vertical position counts from the top of the drawing: it
      // becomes ysize - y_scroll_size - ny, and the content moves by as
      // much as the position does. A negative ny is left alone, as a
      // negative nx is.
      if (ny >= 0) {
        const int d = w->y_scroll_size + v.pos + ny - w->ysize;
        if (!app_scroll) ws::scroll_window(frame, 0, d);
        v.pos -= d;
        ws::set_scroll_info(frame, ws::ScrollBar::kVertical, v);
      }
    }
  }
  if (w->native.draw.object_window && !(w->options & WOPT_DIRECT_GRAPHICS))
    JIX_WinDrawUpdateObjectWindow(w, w->native.draw.object_id);
}

int JIX_WinUpdateScrollbarsNeeded(WIDGET_REC *w) {
  int32_t *on = nullptr;
  bool scrolls = w->scroll != 0;
  if (w->type == WIDGET_T_DRAW) {
    on = &w->native.draw.scrollbars_on;
    scrolls = scrolls || w->native.draw.app_scroll;
  } else if (w->type == WIDGET_T_BASE) {
    on = &w->native.base.scrollbars_on;
    scrolls = scrolls || (w->state & WSTATE_MAPPED);
  } else {
    return 0;
  }
  const int needed = scrolls && (w->x_scroll_size < w->xsize || w->y_scroll_size < w->ysize) ? 1 : 0;
  const int before = *on;
  *on = needed;
  return before || needed;
}

int JIX_WinScrollbarsOn(const WIDGET_REC *w) {
  if (w->type == WIDGET_T_DRAW) return w->native.draw.scrollbars_on;
  if (w->type == WIDGET_T_BASE) return w->native.base.scrollbars_on;
  return 0;
}

int JIX_WinDrawUpdateObjectWindow(WIDGET_REC *w, JIX_HVID object) {
  if (!JIX_HeapVarHashFind(object)) return 0;
  JIX_LONG rect[4] = {w->x, w->y, 0, 0};
  if (!w->scroll) {
    rect[2] = w->scr_xsize > 0 ? w->scr_xsize : w->xsize;
    rect[3] = w->scr_ysize > 0 ? w->scr_ysize : w->ysize;
  } else if (w->native.draw.app_scroll) {
    rect[2] = std::min(w->x_scroll_size, w->xsize);
    rect[3] = std::min(w->y_scroll_size, w->ysize);
  } else {
    rect[2] = w->xsize;
    rect[3] = w->ysize;
  }
  int vx = 0, vy = 0;
  GetDrawViewport(w, &vx, &vy);
  JIX_DS_CONTEXT *ctx = jix::srcdest_context(object);
  if (!ctx) return 0;
  JIX_igWindowUpdateDimensions(ctx, rect);
  return JIX_igWindowSetScrollState(ctx, 1, static_cast<float>(w->xsize), static_cast<float>(w->ysize), 1,
                                    static_cast<float>(vx), static_cast<float>(vy));
}
