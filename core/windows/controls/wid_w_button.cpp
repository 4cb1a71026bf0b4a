// Button and menu-button procedures, pop-up menus (wid_w_button.hpp).
#include "windows/controls/wid_w_button.hpp"

#include "windows/native/w_realize.hpp"

#include <set>
#include <string>

#include "widgets/widgets.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

constexpr std::size_t kSelect = 12;
std::set<ws::WindowId> g_hot;

bool toggle(const WIDGET_REC *w) { return w->native.button.button_kind == 1; }
bool owner_drawn(const WIDGET_REC *w) { return w->native.button.value_kind == 2; }
bool pushbutton_events(const WIDGET_REC *w) { return (w->options & WOPT_PUSHBUTTON_EVENTS) != 0; }
bool in_exclusive_base(const WIDGET_REC *w) {
  return w->parent->type == WIDGET_T_BASE && (w->parent->native.base.base_kind & 0x4);
}
bool is_set(const WIDGET_REC *w) { return (w->xflags & WA_BUTTON_SET) != 0; }
void set(WIDGET_REC *w, bool on) {
  if (on)
    w->xflags |= WA_BUTTON_SET;
  else
    w->xflags &= ~WA_BUTTON_SET;
}

void post_select(WIDGET_REC *w, JIX_LONG value) {
  JIX_WinEventPut(JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET), kSelect, value);
}

// The control's own check mark.
void check(WIDGET_REC *w, bool on) {
  if (w->client_window) JIX_WinPropSetChecked(w->client_window, on ? 1 : 0);
}

// An owner-drawn toggle pressed: it keeps its check mark itself.
void owner_drawn_press(WIDGET_REC *w) {
  WIDGET_REC *base = w->parent;
  const ws::WindowId window = w->client_window;
  const auto uncheck = [base](ws::WindowId button) {
    JIX_WinPropSetChecked(button, 0);
    if (JIX_WinPropGetCheckedButton(base->client_window) == button)
      JIX_WinPropSetCheckedButton(base->client_window, 0);
  };
  if (!in_exclusive_base(w)) {
    if (JIX_WinPropGetChecked(window)) {
      uncheck(window);
      return;
    }
  } else {
    if (is_set(w)) return;
    if (ws::WindowId old = JIX_WinPropGetCheckedButton(base->client_window)) uncheck(old);
  }
  JIX_WinPropSetChecked(window, 1);
  JIX_WinPropSetCheckedButton(base->client_window, window);
}

// The click of the control.
long clicked(WIDGET_REC *w) {
  if (toggle(w) && in_exclusive_base(w)) {
    // Only the checked button of an exclusive base is a tab stop.
    const ws::WindowId focus = ws::focus_window();
    for (WIDGET_REC *b = w->parent->child; b; b = b->sibling) {
      if (b->type != WIDGET_T_BUTTON) continue;
      check(b, false);
      b->tab_mode = 0;
      if (b != w && b->client_window && b->client_window == focus) ws::set_focus(w->client_window);
    }
    check(w, true);
    w->tab_mode = kTabIn | kTabOut;
  }
  if (!JIX_WinNotifyEnabled) return 1;
  if (!toggle(w)) {
    set(w, true);
    if (!pushbutton_events(w)) post_select(w, 1);
  } else if (!in_exclusive_base(w)) {
    const bool now = !is_set(w);
    set(w, now);
    if (now)
      post_select(w, 1);
    else if (!(w->options & WOPT_NO_RELEASE))
      post_select(w, 0);
    check(w, now);
  } else if (!is_set(w)) {
    for (WIDGET_REC *b = w->parent->child; b; b = b->sibling) {
      if (b == w || b->type != WIDGET_T_BUTTON) continue;
      if (is_set(b) && !(b->options & WOPT_NO_RELEASE)) post_select(b, 0);
      set(b, false);
    }
    set(w, true);
    post_select(w, 1);
  }
  return 0;
}

long on_key_down(ws::WindowId window, WIDGET_REC *w, const ws::Message &m) {
  switch (m.vkey) {
    case ws::kVkSpace:
      if (JIX_WinNotifyEnabled && !toggle(w) && pushbutton_events(w)) {
        post_select(w, 1);
        post_select(w, 0);
      }
      return 1;
    case ws::kVkEscape:
      if (w->top->xflags & WIDGET_CF_TEST_GUI) JIX_WSI_Destroy(w->top);
      return 1;
    case ws::kVkTab: return NavigateFromWidget(w, window) ? 0 : 1;
    case ws::kVkLeft:
    case ws::kVkUp:
    case ws::kVkRight:
    case ws::kVkDown:
      if (toggle(w) && in_exclusive_base(w)) {
        const bool forward = m.vkey == ws::kVkRight || m.vkey == ws::kVkDown;
        if (WIDGET_REC *next = NextButtonInBase(w, forward); next && next->client_window)
          ws::set_focus(next->client_window);
        return 0;
      }
      return 1;
    default: return 1;
  }
}

std::string label_of(const WIDGET_REC *w) {
  const JIX_VPTR v = w->native.button.value_var;
  if (!v || v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_ARRAY) || v->value.str.slen <= 0) return {};
  return std::string(v->value.str.s, static_cast<std::size_t>(v->value.str.slen));
}

// A button's window goes; the value, the texts and the bitmaps go with the
// record.
long destroyed(ws::WindowId window, WIDGET_REC *w) {
  g_hot.erase(window);
  FreeWidgetFontAndTitle(window, w);
  JIX_WinPropRemove(window);
  return 0;
}

}  // namespace

bool JIX_WinButtonHot(ws::WindowId window) { return g_hot.count(window) != 0; }

long ButtonWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w) return 1;
  using K = ws::MsgKind;
  switch (m.kind) {
    case K::kMouseMove: JIX_WinTrackPointer(w, m); return 1;
    case K::kMouseEnter:
      if (owner_drawn(w) && !(toggle(w) && JIX_WinPropGetChecked(window))) g_hot.insert(window);
      JIX_WinTrackPointer(w, m);
      return 1;
    case K::kMouseLeave:
      g_hot.erase(window);
      JIX_WinTrackPointer(w, m);
      return 1;
    case K::kButtonDown:
      if (m.button != ws::kButtonLeft) return 1;
      if (toggle(w) && owner_drawn(w))
        owner_drawn_press(w);
      else if (!toggle(w) && pushbutton_events(w))
        post_select(w, 1);
      return 1;
    case K::kButtonUp:
      if (JIX_WinContextRelease(w, m)) return 1;
      if (m.button != ws::kButtonLeft || !JIX_WinNotifyEnabled || toggle(w)) return 1;
      if (pushbutton_events(w)) post_select(w, 0);
      if (w->xflags & WA_BUTTON_DBLCLK) {
        w->xflags &= ~WA_BUTTON_DBLCLK;
        ws::release_capture();
        if (!pushbutton_events(w)) post_select(w, 1);
      }
      return 1;
    case K::kDoubleClick:
      if (m.button != ws::kButtonLeft || toggle(w)) return 1;
      w->xflags |= WA_BUTTON_DBLCLK;
      ws::capture_mouse(window);
      if (pushbutton_events(w)) post_select(w, 1);
      return 1;
    case K::kClick: return clicked(w);
    case K::kKeyDown: return on_key_down(window, w, m);
    case K::kPaint:
      // Nothing is drawn while the top-level base is moved or sized.
      return (w->top->state & WSTATE_SIZE_MOVE) ? 0 : 1;
    case K::kDestroy: return destroyed(window, w);
    default: return 1;
  }
}

long MenuButtonWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w) return 1;
  using K = ws::MsgKind;
  switch (m.kind) {
    case K::kMouseMove: JIX_WinTrackPointer(w, m); return 1;
    case K::kButtonDown: {
      if (m.button != ws::kButtonLeft) return 1;
      JIX_WinPropSetChecked(window, 1);
      int x = 0, y = 0, width = 0, height = 0;
      ws::client_origin(window, &x, &y);
      ws::client_size(window, &width, &height);
      g_hot.erase(window);
      const int command = ws::popup_menu(window, x, y + height, JIX_WinBuildMenuItems(w));
      JIX_WinPropSetChecked(window, 0);
      if (command >= kFirstMenuCommand)
        if (WIDGET_REC *entry = FindMenuEntry(w, command)) post_select(entry, 1);
      return 0;
    }
    case K::kButtonUp: JIX_WinContextRelease(w, m); return 1;
    case K::kMouseEnter:
      if (owner_drawn(w) && !JIX_WinPropGetChecked(window)) g_hot.insert(window);
      JIX_WinTrackPointer(w, m);
      return 1;
    case K::kMouseLeave:
      if (!JIX_WinPropGetChecked(window)) g_hot.erase(window);
      JIX_WinTrackPointer(w, m);
      return 1;
    case K::kMenuCommand:
      if (m.command >= kFirstMenuCommand)
        if (WIDGET_REC *entry = FindMenuEntry(w, m.command)) post_select(entry, 1);
      return 0;
    case K::kDestroy: return destroyed(window, w);
    default: return 1;
  }
}

std::vector<ws::MenuItem> JIX_WinBuildMenuItems(WIDGET_REC *menu) {
  std::vector<ws::MenuItem> items;
  for (WIDGET_REC *c = menu->child; c; c = c->sibling) {
    if (c->type != WIDGET_T_BUTTON) continue;
    ws::MenuItem item;
    item.text = label_of(c);
    item.separator = (c->xflags & WIDGET_CF_SEPARATOR) && c != menu->child;
    item.enabled = !(c->xflags & WA_INSENSITIVE);
    item.checked = c->native.button.checked_menu && is_set(c);
    if (c->native.head.font_name.slen > 0)
      if (const JIX_WIN_FONT *font = JIX_WinWidgetFont(c)) {
        item.has_font = true;
        item.font = JIX_WinFontSpec(font->attrs, font);
      }
    if (const WIDGET_BITMAP *image = c->native.button.menu_image) {
      item.image.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
      item.image_width = image->width;
      item.image_height = image->height;
    }
    if (c->child) {
      item.submenu = JIX_WinBuildMenuItems(c);
    } else {
      if (!JIX_WinMenuCommand(c)) {
        c->top_window = static_cast<uint64_t>(JIX_WinNextMenuCommand());
      }
      item.command = JIX_WinMenuCommand(c);
      // An accelerator shows after a tab and enters the base's table.
      if (c->native.button.accel_key) {
        char text[320];
        item.text = JIX_WinAccelMenuItem(c, item.text.c_str(), text, sizeof text);
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

int JIX_WinMenuItemPosition(const WIDGET_REC *entry, bool *separator_before) {
  const WIDGET_REC *first = entry->parent->child;
  int position = 0;
  for (const WIDGET_REC *c = first; c && c != entry; c = c->sibling) {
    if (c == first) continue;
    ++position;
    if (c->xflags & WIDGET_CF_SEPARATOR) ++position;
  }
  if (entry != first) ++position;
  *separator_before = entry != first && (entry->xflags & WIDGET_CF_SEPARATOR);
  // The entry's own separator sits before it: its item follows that one.
  if (*separator_before) ++position;
  return position;
}

void JIX_WSI_DisplayContextMenu(WIDGET_REC *w, int x, int y, WIDGET_REC *menu) {
  if (!w || !menu) return;
  JIX_WinBuildContextMenu(menu);  // its items, on the first display
  const ws::WindowId reference = (w->type == WIDGET_T_TABLE || w->type == WIDGET_T_PROPERTYSHEET) ? w->top_window
                                                                                                  : w->client_window;
  const std::vector<ws::MenuItem> items = JIX_WinBuildMenuItems(menu);
  int sx = x, sy = y;
  if (reference) {
    int ox = 0, oy = 0;
    ws::client_origin(reference, &ox, &oy);
    sx += ox;
    sy += oy;
  }
  const int command = ws::popup_menu(reference, sx, sy, items);
  ws::raise_pending();
  if (command < kFirstMenuCommand) return;
  if (WIDGET_REC *entry = FindMenuEntry(menu, command)) post_select(entry, 1);
}

bool JIX_WinBitmapButtonFace(ws::WindowId window, bool pressed, bool disabled, BitmapButtonFace *face) {
  const WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w || w->type != WIDGET_T_BUTTON || !owner_drawn(w) || !w->native.button.bitmap) return false;
  const auto &n = w->native.button;
  *face = BitmapButtonFace{};
  face->bitmap = n.bitmap;
  face->insensitive = n.bitmap_greyed;
  face->alignment = n.alignment;
  face->flat = (w->options & WOPT_FLAT) != 0;
  face->mask = (w->options & WOPT_MASK) != 0;
  face->toolbar = w->parent->type == WIDGET_T_BASE && (w->parent->options & WOPT_TOOLBAR);
  face->hot = JIX_WinButtonHot(window);
  face->pressed = pressed || (toggle(w) && JIX_WinPropGetChecked(window));
  face->disabled = disabled;
  return true;
}

void JIX_WinShowButtonFace(const WIDGET_REC *w) {
  if (!w || !w->top_window || ws::control_kind(w->top_window) != ws::ControlKind::kBitmapButton) return;
  BitmapButtonFace f;
  if (!JIX_WinBitmapButtonFace(w->top_window, false, false, &f)) return;
  const auto pixels = [](const WIDGET_BITMAP *b) {
    return std::vector<std::uint32_t>(b->pixels, b->pixels + static_cast<std::size_t>(b->width) * b->height);
  };
  ws::ButtonFace face;
  face.width = f.bitmap->width;
  face.height = f.bitmap->height;
  face.bits = f.bitmap->bits;
  if (f.bitmap->pixels) face.picture = pixels(f.bitmap);
  // The insensitive copy is drawn in the picture's place: of its size.
  if (const WIDGET_BITMAP *g = f.insensitive; g && g->pixels && g->width == face.width && g->height == face.height)
    face.insensitive = pixels(g);
  face.alignment = f.alignment;
  face.flat = f.flat;
  face.mask = f.mask;
  face.toolbar = f.toolbar;
  ws::set_button_face(w->top_window, face);
}
