// The window procedures of tab and ActiveX widgets (wid_w_cb_tab.hpp).
#include "windows/controls/wid_w_cb_tab.hpp"

#include "host/objbridge.hpp"
#include "widgets/widgets.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace {

// The TAB field of WIDGET_TAB, after ID, TOP and HANDLER.
constexpr std::size_t kTabField = 12;

}  // namespace

// Serves the holder's own messages and those TabControlWndProc passes on from the tab-control
// window. The window must belong to a tab widget's record, else nothing is done and the result is
// 1.
long TabWidgetWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w || w->type != WIDGET_T_TAB) return 1;
  const ws::WindowId control = JIX_WinTabControl(w);
  switch (m.kind) {
    case ws::MsgKind::kDestroy:
      FreeWidgetFontAndTitle(window, w);
      JIX_WinPropRemove(window);
      return 0;
    case ws::MsgKind::kSize:
      if (control) {
        ws::move_window(control, 0, 0);
        ws::resize_client(control, m.width, m.height);
        if (w->client_window) {
          // Read only after the control has its new size, so that the page window gets the new
          // page area and not the old one.
          const ws::Rect r = ws::tab_page_area(control);
          ws::move_window(w->client_window, r.x, r.y);
          ws::resize_client(w->client_window, r.width, r.height);
        }
      }
      return 1;
    // With a control window its own current tab counts; the message's index serves only when there
    // is none.
    case ws::MsgKind::kSelChange: TabWidgetSelect(w, control ? ws::tab_current(control) : m.index); return 0;
    case ws::MsgKind::kKeyDown:
      // When the tab mode does not let the focus out, the key falls through and is treated like
      // the others.
      if (m.vkey == ws::kVkTab && NavigateFromWidget(w, ws::kNoWindow)) return 0;
      SetTrackingWidget(w);
      return 1;
    case ws::MsgKind::kMouseMove: SetTrackingWidget(w); return 1;
    default: return 1;
  }
}

long TabControlWndProc(ws::WindowId window, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kSelChange:
    case ws::MsgKind::kKeyDown:
    // The record is looked up by the holder's window, hence the parent here.
    case ws::MsgKind::kMouseMove: return TabWidgetWndProc(ws::parent_window(window), m);
    case ws::MsgKind::kClose: return 0;
    default: return 1;
  }
}

WIDGET_EVENT_NODE *TabWidgetSelect(WIDGET_REC *w, int index) {
  int i = 0;
  // Every page is visited: index 1 of three pages maps them 0, 1, 0. An index that matches no page
  // unmaps them all.
  for (WIDGET_REC *c = w->child; c; c = c->sibling, ++i) JIX_WSI_SetMap(c, i == index ? 1 : 0);
  // NavFirstChild enters the page this names, so it must match the mapped one.
  w->native.tab.current_tab = index;
  WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  JIX_WinEventPut(e, kTabField, static_cast<JIX_LONG>(index));
  return e;
}

long ActiveXWidgetWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w || w->type != WIDGET_T_ACTIVEX || m.kind != ws::MsgKind::kDestroy) return 1;
  if (w->native.activex.object_id) JIX_MSComActiveXDestroy(w->native.activex.object_id, 1);
  // Cleared so that the object cannot be destroyed a second time through this record.
  w->native.activex.object_id = 0;
  FreeWidgetFontAndTitle(window, w);
  JIX_WinPropRemove(window);
  return 0;
}
