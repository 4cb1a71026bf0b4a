// The slots of a widget's life and visible state (w_lifecycle.hpp).
#include "windows/native/w_lifecycle.hpp"

#include <string>

#include "export/jix_unwind.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

bool is_base(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE; }
bool is_top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }
bool exclusive(const WIDGET_REC *b) { return is_base(b) && (b->native.base.base_kind & 0x4); }
// Both halves are needed: JIX_WinCreateMenuBar sets WSTATE_REALIZED on a menu bar without giving
// it a window, so the bit alone does not prove that there is something to lay out or show.
bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool insensitive(const WIDGET_REC *w) { return (w->xflags & WA_INSENSITIVE) != 0; }
bool has_accelerator(const WIDGET_REC *w) { return w->type == WIDGET_T_BUTTON && w->native.button.accel_key; }
// The widget's own window (menu entries have none: they hold a command).
ws::WindowId own_window(const WIDGET_REC *w) {
  // The menu test must come first, because a menu entry's top_window holds a number from
  // JIX_WinNextMenuCommand that must not be looked up as a window. Callers get kNoWindow in every
  // case where there is nothing to act on, so one test is enough for them.
  if (JIX_WinIsMenuEntry(w) || !w->top_window || !widget_window(w->top_window)) return ws::kNoWindow;
  // A scrolling drawing's outer window is its scroll frame.
  if (w->type == WIDGET_T_DRAW)
    if (const ws::WindowId frame = JIX_WinPropGetLinkedWindow(w->top_window)) return frame;
  return w->top_window;
}

// Gives w itself when w is a base, and null when the climb ends at the root record.
WIDGET_REC *nearest_base(WIDGET_REC *w) {
  while (w && w != &JIX_WidgetRootRec && !is_base(w)) w = w->parent;
  return w == &JIX_WidgetRootRec ? nullptr : w;
}

// The notifications stay off while a slot changes windows itself.
class NotifyOff {
 public:
  // The old value is kept rather than assumed to be 1, since these scopes nest: a draw widget
  // destroyed during JIX_WSI_Realize opens a second one, which must put back 0, not 1. The
  // destructor also runs when a MessageUnwind passes through.
  NotifyOff() : saved_(JIX_WinNotifyEnabled) { JIX_WinNotifyEnabled = 0; }
  ~NotifyOff() { JIX_WinNotifyEnabled = saved_; }
  NotifyOff(const NotifyOff &) = delete;
  NotifyOff &operator=(const NotifyOff &) = delete;

 private:
  int saved_;
};

// The control's check mark (the record's set bit is apart from it).
void check(const WIDGET_REC *w, JIX_LONG on) {
  if (ws::WindowId c = own_window(w)) JIX_WinPropSetChecked(c, on);
}

// e applied to the children of a base or tab: a child insensitive by itself
// keeps its state; menus are items of their own.
void enable_children(WIDGET_REC *w, bool e) {
  if (is_base(w) && (w->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU))) return;
  for (WIDGET_REC *c = w->child; c; c = c->sibling) {
    if (is_base(c) && (c->options & WOPT_MENUBAR)) continue;
    if (JIX_WinIsMenuEntry(c)) continue;
    // The skip covers the child's whole subtree, so enabling a base does not wake what lies under
    // a child that was made insensitive by itself.
    if (insensitive(c)) continue;
    if (c->type == WIDGET_T_BASE || c->type == WIDGET_T_TAB) enable_children(c, e);
    if (ws::WindowId window = c->type == WIDGET_T_TREE ? c->client_window : own_window(c))
      ws::set_window_enabled(window, e);
  }
}

// The modal base w goes: the modal base below it, or every other top-level
// base, takes the input again.
void give_input_back(WIDGET_REC *w) {
  // The count still includes the modal base on top: with three entries, index 2 is the top one and
  // index 1 gets the input. With fewer than two, the other top-level bases are enabled instead.
  const int n = widget_modal_count();
  if (n >= 2 && widget_modal_entry(n - 1)) {
    if (WIDGET_REC *below = widget_modal_entry(n - 2)) {
      if (below->client_window) ws::set_window_enabled(below->client_window, true);
      if (below->top_window) ws::raise_window(below->top_window);
    }
    return;
  }
  // Bases being destroyed are passed over, and so are insensitive ones, whose windows must stay
  // disabled.
  for (WIDGET_REC *t = JIX_WidgetRootRec.child; t; t = t->sibling)
    if (t != w && !(t->state & WSTATE_DESTROYING) && !insensitive(t) && t->client_window)
      ws::set_window_enabled(t->client_window, true);
  // The leader is kept as an ID and looked up anew, so one that no longer exists is simply not
  // raised.
  if (const JIX_ULONG id = w->native.base.group_leader)
    if (WIDGET_REC *leader = JIX_WidgetHashFind(nullptr, id); leader && leader->top_window)
      ws::raise_window(leader->top_window);
}

void free_subtree(WIDGET_REC *w) {
  for (WIDGET_REC *c = w->child; c; c = c->sibling) free_subtree(c);
  JIX_WinWidgetFreeNative(w);
}

}  // namespace
}  // namespace jix

using namespace jix;

void JIX_WSI_Lock() {}
void JIX_WSI_Unlock() {}

void JIX_WSI_Realize(WIDGET_REC *w) {
  WidgetLock lock;
  if (!ws::display_available()) JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
  WIDGET_REC *tlb = w->top;
  if (realized(tlb)) {
    JIX_WinWidgetRelayout(w);
    return;
  }
  NotifyOff quiet;
  // Layout comes before any window is made, because creation reads x, y, width and height from the
  // records.
  JIX_WidgetLayout(tlb);
  // The window shows what could be made when a widget of it could not.
  const auto finish = [tlb] {
    // Without a window for the top-level base itself there is nothing to show, and the failure is
    // only passed on.
    if (!realized(tlb)) return;
    JIX_WinAccelTableBuild(tlb);
    // A top-level window is created invisible, so it appears here once, with its children already
    // in place.
    if (tlb->state & WSTATE_MAPPED) ws::show_window(tlb->top_window);
  };
  try {
    JIX_WinRealizeTree(tlb);
  } catch (const MessageUnwind &) {
    finish();
    // The failure reaches the caller only after the part that could be made is on the screen.
    throw;
  }
  finish();
}

// JIX_WinRealizeTree serves both purposes: realized widgets are moved to their new geometry and
// missing ones are made. On a tree that is not realized this does nothing, so callers need not
// test for it.
void JIX_WinWidgetRelayout(WIDGET_REC *w) {
  WIDGET_REC *tlb = w->top;
  if (!tlb || !realized(tlb)) return;
  NotifyOff quiet;
  JIX_WidgetLayout(tlb);
  JIX_WinRealizeTree(tlb);
}

void JIX_WSI_Destroy(WIDGET_REC *w) {
  if (!w) return;
  WidgetLock lock;
  WIDGET_REC *tlb = w->top;
  // Ends a held update first; on a realized base this also lays the tree out once more.
  if (w == tlb && (w->state & WSTATE_UPDATE_OFF)) JIX_WSI_SetUpdate(tlb, 1);
  // Reads the options and group leader from the record, so it has to run before JIX_WidgetDestroy.
  if (is_base(w) && (w->options & WOPT_MODAL)) give_input_back(w);
  JIX_WinTabRemovePage(w);
  if (ws::WindowId window = own_window(w)) {
    NotifyOff quiet;
    ws::destroy_window(window);
  }
  JIX_WidgetDestroy(w, 0);
  // tlb was fetched before the record went, and w is now only compared as a pointer, never read.
  // The WSTATE_UPDATE_OFF test also matters to realize_child, which sets that bit around the
  // destruction of a draw widget it could not make, so that no second layout starts inside the
  // running walk.
  if (w != tlb && realized(tlb) && !(tlb->state & (WSTATE_UPDATE_OFF | WSTATE_DESTROYING)))
    JIX_WinWidgetRelayout(tlb);
}

void JIX_WinWidgetFreeNative(WIDGET_REC *w) {
  // The mark is kept by ID. Left behind, it would make realize_child pass over a later widget that
  // got the same ID.
  JIX_WinForgetUnmade(w);
  JIX_WinTrackingForget(w);
  JIX_WinTimerForget(w->id);
  JIX_WinAccelRecordFreed(w);
  if (w->type == WIDGET_T_TABLE) JIX_WinTableNativeFree(w);
  if (w->type == WIDGET_T_PROPERTYSHEET) {
    PropSheetModelFree(w);
    PropSheetReleaseFont(w);
  }
  if (w->type == WIDGET_T_TREE) JIX_WinTreeForgetNode(w);
  if (w->type == WIDGET_T_DRAW) {
    JIX_WinDrawSetWindowIndex(w, -1);
    JIX_WinDrawBorderFree(w);
  }
  JIX_WinCreateFreeNative(w);
}

int JIX_WSI_GetSensitive(WIDGET_REC *w) {
  if (!w) return 0;
  // The root record ends the walk without being tested, so asking about the root gives 1.
  // JIX_WSI_SetSensitive relies on this when it asks about the parent of a top-level base.
  for (; w && w != &JIX_WidgetRootRec; w = w->parent)
    if (insensitive(w)) return 0;
  return 1;
}

void JIX_WSI_SetSensitive(WIDGET_REC *w, int s) {
  if (s)
    w->xflags &= ~WA_INSENSITIVE;
  else
    w->xflags |= WA_INSENSITIVE;
  // Menu items show the record's state each time their menu opens; the
  // menu bar shows it at once.
  if (JIX_WinIsMenuEntry(w)) {
    JIX_WinRefreshMenuBar(w->top);
    return;
  }
  // The bit above is the widget's own wish, e is the effective state. Setting 1 under an
  // insensitive base clears the bit but leaves e at 0; the window is enabled later, when
  // enable_children comes by for that base.
  const bool e = s && JIX_WSI_GetSensitive(w->parent);
  switch (w->type) {
    case WIDGET_T_BUTTON: {
      const ws::WindowId window = own_window(w);
      if (!window) return;
      // Only the visible mark goes; WA_BUTTON_SET stays, so JIX_WSI_GetButtonSet still answers 1.
      if (exclusive(w->parent) && !e) check(w, 0);
      ws::set_window_enabled(window, e);
      if (has_accelerator(w)) JIX_WinButtonAccelerator(w, e ? 1 : 0);
      return;
    }
    case WIDGET_T_BASE:
    case WIDGET_T_TAB: {
      const ws::WindowId window = own_window(w);
      if (!window) return;
      enable_children(w, e);
      ws::set_window_enabled(window, e);
      // A scrolling base has a separate client window that holds its children, and it must follow
      // the outer one.
      if (w->client_window && w->client_window != window) ws::set_window_enabled(w->client_window, e);
      return;
    }
    case WIDGET_T_TREE:
      if (w->parent->type == WIDGET_T_TREE) JIX_WinTreeUpdateItem(w);  // a node's item greys
      if (w->client_window && widget_window(w->client_window)) ws::set_window_enabled(w->client_window, e);
      return;
    case WIDGET_T_DRAW: {
      const ws::WindowId window = own_window(w);
      if (!window) return;
      const ws::WindowId frame = w->scroll ? JIX_WinPropGetLinkedWindow(window) : ws::kNoWindow;
      ws::set_window_enabled(frame ? frame : window, e);
      return;
    }
    default:
      if (ws::WindowId window = own_window(w)) ws::set_window_enabled(window, e);
      return;
  }
}

void JIX_WSI_SetMap(WIDGET_REC *w, int map) {
  WIDGET_REC *b = nearest_base(w);
  if (!b) return;
  if (map)
    b->state |= WSTATE_MAPPED;
  else
    b->state &= ~WSTATE_MAPPED;
  const ws::WindowId window = own_window(b);
  // The mapped bit is already stored at this point, so a base without a window takes it up when
  // JIX_WinCreateBaseWindow or JIX_WSI_Realize reads it.
  if (!window || (b->options & WOPT_MENUBAR)) return;
  const ws::WindowId linked = JIX_WinPropGetLinkedWindow(window);
  NotifyOff quiet;
  if (map) {
    ws::show_window(window);
    if (linked && is_top_level(b) == false) ws::show_window(linked);
  } else {
    ws::hide_window(window);
  }
  JIX_WinMapAccelerators(b, map);
}

int JIX_WinWidgetIsMapped(WIDGET_REC *w) {
  // Only bases carry a map state, so a control counts as mapped when the bases above it are.
  for (; w && w != &JIX_WidgetRootRec; w = w->parent)
    if (is_base(w) && !(w->state & WSTATE_MAPPED)) return 0;
  return 1;
}

void JIX_WinMapAccelerators(WIDGET_REC *w, int on) {
  if (!w || (w->state & WSTATE_CLOSE_PENDING)) return;
  if (w->type != WIDGET_T_BUTTON && w->type != WIDGET_T_TAB && w->type != WIDGET_T_BASE) return;
  // An insensitive widget needs no removal here, as JIX_WSI_SetSensitive takes a button's
  // accelerator away when it disables it.
  if (!on && !JIX_WSI_GetSensitive(w)) return;
  switch (w->type) {
    case WIDGET_T_BUTTON:
      if (has_accelerator(w) && (!on || JIX_WSI_GetSensitive(w))) JIX_WinButtonAccelerator(w, on);
      return;
    case WIDGET_T_TAB: {
      // Only the page in front may answer to its keys: with current_tab 1 of three pages, page 1
      // gets on while pages 0 and 2 get 0.
      int k = 0;
      for (WIDGET_REC *c = w->child; c; c = c->sibling, ++k)
        JIX_WinMapAccelerators(c, k == w->native.tab.current_tab ? on : 0);
      return;
    }
    default:
      for (WIDGET_REC *c = w->child; c; c = c->sibling)
        if (!(is_base(c) && (c->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)))) JIX_WinMapAccelerators(c, on);
      return;
  }
}

void JIX_WSI_SetUpdate(WIDGET_REC *tlb, int update) {
  if (update) {
    tlb->state &= ~WSTATE_UPDATE_OFF;
    if (!realized(tlb)) return;
    // The layout is done while repainting is still held, so the separate moves do not show one by
    // one.
    JIX_WinWidgetRelayout(tlb);
    ws::set_window_updates(tlb->top_window, true);
  } else {
    tlb->state |= WSTATE_UPDATE_OFF;
    if (realized(tlb)) ws::set_window_updates(tlb->top_window, false);
  }
}

void JIX_WSI_SetRedraw(WIDGET_REC *w, int redraw) {
  if (!w) return;
  const ws::WindowId window = own_window(w);
  if (!window || !JIX_WinWidgetIsMapped(w)) return;
  ws::set_redraw(window, redraw != 0);
}

void JIX_WSI_UpdateTooltip(WIDGET_REC *w) {
  const ws::WindowId window = own_window(w);
  if (!window) return;
  ws::set_tooltip(
      window, w->tooltip.slen > 0 ? std::string(w->tooltip.s, static_cast<size_t>(w->tooltip.slen)) : std::string());
}

void JIX_WSI_SetButton(WIDGET_REC *w, int s) {
  NotifyOff quiet;
  // Both uses end in the loop at the bottom. A radio button names its parent as the group with
  // others at 0, which clears its siblings; a base names itself with others at s. With no group,
  // the other buttons are left alone.
  WIDGET_REC *group = nullptr;
  JIX_LONG others = 0;
  if (w->type == WIDGET_T_BUTTON) {
    WIDGET_REC *p = w->parent;
    const auto &n = w->native.button;
    if (exclusive(p) && !n.checked_menu && s) {
      for (WIDGET_REC *c = p->child; c; c = c->sibling) c->tab_mode = 0;
      w->tab_mode = kTabIn | kTabOut;
      group = p;
    }
    if (const ws::WindowId window = own_window(w)) {
      if (n.button_kind == 1 && n.value_kind == 2 && p->client_window) {
        // Must be read before the new button is entered, or the one to be cleared would be lost.
        // Setting the button that is already checked leaves it checked, because before equals
        // window then.
        const ws::WindowId before = JIX_WinPropGetCheckedButton(p->client_window);
        JIX_WinPropSetChecked(window, s ? 1 : 0);
        if (s) JIX_WinPropSetCheckedButton(p->client_window, window);
        if (s && before && before != window && exclusive(p)) JIX_WinPropSetChecked(before, 0);
      } else {
        check(w, static_cast<uint16_t>(s));
      }
    }
    if (s)
      w->xflags |= WA_BUTTON_SET;
    else
      w->xflags &= ~WA_BUTTON_SET;
    if (n.checked_menu) JIX_WinRefreshMenuBar(w->top);
  } else if (is_base(w)) {
    if (exclusive(w) && s == 1) {
      // The message leaves this function, so the loop below is not reached and an exclusive base
      // cannot get all its buttons set. Clearing it with s at 0 is allowed.
      JIX_WinNotifyEnabled = 1;
      JIX_Message(JIX_M_WIDGET_EXCLUSIVE_BASE, MSG_LONGJMP);
    }
    group = w;
    others = s;
  }
  if (!group) return;
  for (WIDGET_REC *c = group->child; c; c = c->sibling) {
    if (c == w || c->type != WIDGET_T_BUTTON) continue;
    check(c, others);
    if (others)
      c->xflags |= WA_BUTTON_SET;
    else
      c->xflags &= ~WA_BUTTON_SET;
  }
}

int JIX_WSI_GetButtonSet(WIDGET_REC *w) { return (w->xflags & WA_BUTTON_SET) ? 1 : 0; }

void JIX_WSI_SetButtonImage(WIDGET_REC *w, JIX_VPTR image) {
  if (!w || !JIX_WinIsMenuEntry(w) || w->native.button.value_kind == 2) return;
  SetButtonBitmap(w, image);
  JIX_WinSetMenuItemBitmap(w);
}

void JIX_WinSetMenuItemBitmap(WIDGET_REC *) {
  // A menu is built from its entries each time it opens
  // (JIX_WinBuildMenuItems), and the item then shows menu_image: nothing is
  // to be told to a menu that is not open.
}
