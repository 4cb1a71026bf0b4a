// The window-system interface table on the native-window layer (see
// wid_w_i.hpp): the slots the generic widget layer calls, each keeping its
// setting in the record and touching windows only for realized widgets; the
// window procedures of the widget windows; and the create slots, which make
// the record with what every type shares and what the generic layer reads
// back (the option and state bits of each type, a base's layout settings
// and menu bar, the value variable).
#include "windows/wid_w_i.hpp"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/w_accel.hpp"
#include "windows/w_bitmap.hpp"
#include "windows/w_dialogs.hpp"
#include "windows/wid_w_cb.hpp"
#include "windows/wid_w_cb_tree.hpp"
#include "windows/wid_w_grid.hpp"
#include "windows/wid_w_value.hpp"
#include "windows/wid_w_button.hpp"
#include "windows/wid_w_nav.hpp"
#include "windows/wid_w_proc.hpp"
#include "windows/wid_w_view.hpp"
#include "windows/w_init.hpp"
#include "windows/win_services.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kDefaultDpi = 96;
constexpr int kWaitMs = 20;

bool g_busy = false;
bool g_closed = false;  // a top-level base was closed by the user
WIDGET_DRAG_STATE g_drag{};

bool widget_window_class_name(const std::string &name) {
  static const char *const kClasses[] = {kTlbClass, kWidgetClass, "JIXScrollClient", "button",
                                         "scrollbar", "edit",      "static",          "listbox"};
  for (const char *c : kClasses)
    if (name == c) return true;
  return false;
}

bool is_base(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE; }
bool is_top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }
bool is_context_menu(const WIDGET_REC *w) { return is_base(w) && (w->options & WOPT_CONTEXT_MENU); }

WIDGET_REC *nearest_base(WIDGET_REC *w) {
  while (w && w != &JIX_WidgetRootRec && !is_base(w)) w = w->parent;
  return w == &JIX_WidgetRootRec ? nullptr : w;
}

// ---- Window procedures -----------------------------------------------------

long tlb_proc(ws::WindowId window, const ws::Message &m) {
  if (m.kind == ws::MsgKind::kClose || (m.kind == ws::MsgKind::kSysCommand && m.command == ws::kScClose))
    if (JIX_WinWidgetFromWindow(window)) g_closed = true;
  return TlbWidgetWndProc(window, m);
}

long child_proc(ws::WindowId, const ws::Message &m) { return m.kind == ws::MsgKind::kClose ? 0 : 1; }

// The procedure of a widget's window: bases, buttons (a button carrying a
// menu has its own), drawings; other controls take the default.
ws::WindowProc window_proc(const WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_BASE: return tlb_proc;
    case WIDGET_T_DRAW: return ScrollClientWndProc;
    case WIDGET_T_TREE: return w->parent && w->parent->type == WIDGET_T_TREE ? child_proc : TreeWindowProc;
    case WIDGET_T_BUTTON:
      return (w->state & WSTATE_MENU) ? MenuButtonWndProc : ButtonWndProc;
    default: return child_proc;
  }
}

// The notifications stay off while the layer moves and sizes windows itself.
class NotifyOff {
 public:
  NotifyOff() : saved_(JIX_WinNotifyEnabled) { JIX_WinNotifyEnabled = 0; }
  ~NotifyOff() { JIX_WinNotifyEnabled = saved_; }
  NotifyOff(const NotifyOff &) = delete;
  NotifyOff &operator=(const NotifyOff &) = delete;

 private:
  int saved_;
};

// ---- Realization -----------------------------------------------------------

// A new control takes the value the record kept.
void fill_control(WIDGET_REC *w) {
  const ws::WindowId c = w->top_window;
  switch (w->type) {
    case WIDGET_T_BUTTON:
      if (w->native.button.value_kind != 2)
        ws::set_control_text(c, w->native.button.value_kind == 1 && w->native.button.value_var
                                    ? JIX_VarGetString(w->native.button.value_var)
                                    : std::string(w->parent->type == WIDGET_T_BUTTON ? "Menu" : "Button"));
      break;
    case WIDGET_T_TEXT:
      FillTextWidget(c, w->native.text.value_var, w->native.text.append_setting,
                     (static_cast<uint32_t>(w->win_style) & wstyle::kEsMultiline) ? 0 : 1);
      break;
    case WIDGET_T_LABEL:
      if (JIX_VPTR v = w->native.list.value_var) ws::set_control_text(c, JIX_VarGetString(v));
      break;
    case WIDGET_T_LIST: FillListBox(c, w->native.list.value_var); break;
    case WIDGET_T_DROPLIST: w->native.list.dropdown_height = FillDroplist(c, w->native.list.value_var); break;
    case WIDGET_T_COMBOBOX:
      w->native.list.dropdown_height =
          w->native.list.value_var ? FillCombobox(c, w->native.list.value_var) : SizeComboDropdown(c);
      break;
    case WIDGET_T_TABLE:
      JIX_WinTableNative(w).grid = make_headless_grid(c, !(w->xflags & WA_TBL_NO_COL_HEADERS),
                                                      !(w->xflags & WA_TBL_NO_ROW_HEADERS));
      break;
    default: break;
  }
}

// An entry of a menu bar, a menu button or a context menu: an item of its
// menu, whose command identifier it holds in place of a window.
bool menu_entry(const WIDGET_REC *w) {
  const WIDGET_REC *p = w->parent;
  return w->type == WIDGET_T_BUTTON &&
         (p->type == WIDGET_T_BUTTON || (is_base(p) && (p->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU))));
}

void make_windows(WIDGET_REC *w) {
  if (is_context_menu(w) || w->type == WIDGET_T_STUB || (w->state & WSTATE_DESTROYING)) return;
  if (menu_entry(w)) {
    w->state |= WSTATE_REALIZED;
    for (WIDGET_REC *c = w->child; c; c = c->sibling) make_windows(c);
    return;
  }
  if (!w->top_window) {
    ws::CreateParams p;
    p.class_name = widget_window_class(w);
    p.create_data = static_cast<std::int64_t>(w->id);
    if (is_top_level(w)) {
      p.title = w->title.slen ? std::string(w->title.s, static_cast<size_t>(w->title.slen)) : std::string();
      p.proc = tlb_proc;
      p.visible = false;
    } else {
      if (!w->parent->client_window) return;
      p.parent = w->parent->client_window;
      p.proc = window_proc(w);
      p.visible = !is_base(w) || (w->state & WSTATE_MAPPED);
      if (w->type == WIDGET_T_ACTIVEX) JIX_WinCreateActiveX(w, p.parent);
    }
    const ws::WindowId id = ws::create_window(p);
    if (!id) JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
    w->top_window = w->client_window = id;
    w->state |= WSTATE_REALIZED;
    fill_control(w);
  }
  for (WIDGET_REC *c = w->child; c; c = c->sibling) make_windows(c);
}

// The windows of a laid-out tree take the geometry of its records.
void place(WIDGET_REC *w) {
  NotifyOff quiet;
  if (!menu_entry(w) && w->top_window && widget_window(w->top_window)) {
    ws::resize_client(w->top_window, std::max<int>(0, w->width), std::max<int>(0, w->height));
    if (!is_top_level(w)) ws::move_window(w->top_window, w->x, w->y);
    else if (w->xoffset || w->yoffset) ws::move_window(w->top_window, w->xoffset, w->yoffset);
  }
  for (WIDGET_REC *c = w->child; c; c = c->sibling)
    if (!(c->state & WSTATE_DESTROYING)) place(c);
}

// A realized tree laid out and placed again after a change of w.
void relayout(WIDGET_REC *w) {
  if (!w->top->top_window) return;
  JIX_WidgetLayout(w->top);
  place(w->top);
}

// ---- Natural sizes from fixed metrics ----------------------------------------

int text_length(const WIDGET_REC *w) {
  JIX_VPTR v = w->native.head.value_var;
  if (!v || v->type != JIX_TYP_STRING) return 0;
  if (!(v->flags & JIX_VAR_ARRAY)) return v->value.str.slen;
  const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  int longest = 0;
  for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i) longest = std::max(longest, s[i].slen);
  return longest;
}

int16_t clamp16(long v) { return static_cast<int16_t>(std::clamp<long>(v, 0, 32767)); }

// Sets the natural size: width × height, unless the widget was given a size
// in pixels (SCR_XSIZE, or XSIZE for types measured in pixels).
void natural(WIDGET_REC *w, long width, long height, bool xsize_in_pixels) {
  if (w->scr_xsize > 0) width = w->scr_xsize;
  else if (xsize_in_pixels && w->xsize > 0) width = w->xsize;
  if (w->scr_ysize > 0) height = w->scr_ysize;
  else if (xsize_in_pixels && w->ysize > 0) height = w->ysize;
  if (w->frame_style == 1) {
    width += 2L * std::max(1, w->frame);
    height += 2L * std::max(1, w->frame);
  }
  w->width = clamp16(width);
  w->height = clamp16(height);
}

void size_base(WIDGET_REC *w) {
  // A base's own size comes from its layout; sizes given override it.
  if (w->scr_xsize > 0) w->width = clamp16(w->scr_xsize);
  else if (w->xsize > 0) w->width = clamp16(w->xsize);
  if (w->scr_ysize > 0) w->height = clamp16(w->scr_ysize);
  else if (w->ysize > 0) w->height = clamp16(w->ysize);
}
void size_button(WIDGET_REC *w) { natural(w, kCharWidth * text_length(w) + 2 * kCharWidth, kLineHeight + 8, true); }
void size_slider(WIDGET_REC *w) { natural(w, 25 * kCharWidth, 2 * kLineHeight + 8, true); }
void size_text(WIDGET_REC *w) {
  natural(w, kCharWidth * (w->xsize > 0 ? w->xsize : 20) + 8, kLineHeight * (w->ysize > 0 ? w->ysize : 1) + 8, false);
}
void size_draw(WIDGET_REC *w) { natural(w, 100, 100, true); }
void size_label(WIDGET_REC *w) { natural(w, kCharWidth * text_length(w) + 4, kLineHeight + 4, true); }
void size_list(WIDGET_REC *w) {
  natural(w, kCharWidth * (w->xsize > 0 ? w->xsize : 10) + 20, kLineHeight * (w->ysize > 0 ? w->ysize : 5) + 4,
          false);
}
void size_stub(WIDGET_REC *w) { natural(w, 300, 300, true); }
void size_droplist(WIDGET_REC *w) {
  natural(w, kCharWidth * std::max(text_length(w), 10) + 24, kLineHeight + 8, true);
}
void size_table(WIDGET_REC *w) {
  natural(w, 60L * (w->xsize > 0 ? w->xsize : 6) + 40, 20L * (w->ysize > 0 ? w->ysize : 6) + 20, false);
}
void size_tab(WIDGET_REC *w) { size_base(w); }
void size_tree(WIDGET_REC *w) { natural(w, 200, 200, true); }
void size_propertysheet(WIDGET_REC *w) {
  natural(w, kCharWidth * (w->xsize > 0 ? w->xsize : 40), kLineHeight * (w->ysize > 0 ? w->ysize : 10), false);
}
void size_activex(WIDGET_REC *w) { natural(w, 100, 100, true); }

// ---- The table's create slot --------------------------------------------------

// A table (its own layer fills the rest of it): the common fields, the
// header flags, ALL_EVENTS and the scroll settings.
WIDGET_REC *create_table(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = widget_create_args();
  WIDGET_REC *w = JIX_WinCreateRecord(parent, WIDGET_T_TABLE);
  w->xflags |= a.u.table.flags & (WA_TBL_NO_ROW_HEADERS | WA_TBL_NO_COL_HEADERS);
  if (a.all_events) w->options |= WOPT_ALL_EVENTS;
  w->scroll = a.scroll;
  w->x_scroll_size = a.x_scroll_size;
  w->y_scroll_size = a.y_scroll_size;
  return w;
}

WIDGET_REC *create_propertysheet(WIDGET_REC *parent) {
  WIDGET_REC *w = JIX_WinCreateRecord(parent, WIDGET_T_PROPERTYSHEET);
  JIX_WidgetSetIgnoredAccels(w, widget_create_args().ignore_accelerators);
  PropSheetModelCreate(w);
  if (widget_create_args().value) PropSheetModelSetValue(w, widget_create_args().value);
  return w;
}

void set_propertysheet_value(WIDGET_REC *w) { PropSheetModelSetValue(w, widget_create_args().value); }

// ---- Values kept here: a tree node's text, the other types' in
// wid_w_value.cpp ------------------------------------------------------------

void set_slider_min_max(WIDGET_REC *w, int min_given, int minimum, int max_given, int maximum) {
  if (min_given) w->native.slider.bar_start = minimum;
  if (max_given) w->native.slider.bar_end = maximum;
}

void get_slider_min_max(WIDGET_REC *w, int *minimum, int *maximum) {
  *minimum = w->native.slider.bar_start;
  *maximum = w->native.slider.bar_end;
}

JIX_VPTR get_tree_value(WIDGET_REC *w) {
  const JIX_STRING &s = w->native.tree.node_text;
  return JIX_StrToSTRING(s.slen > 0 ? std::string(s.s, static_cast<size_t>(s.slen)).c_str() : "");
}

void set_tree_value(WIDGET_REC *w) {
  JIX_VPTR v = widget_create_args().value;
  if (!v || v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  const JIX_STRING &first = (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                       : v->value.str;
  JIX_STRING &text = w->native.tree.node_text;
  if (text.slen) JIX_StrDelete(&text, 1);
  text = JIX_STRING{};
  if (first.slen > 0) JIX_StrStore(&text, std::string(first.s, first.slen).c_str());
}

// ---- Slots ---------------------------------------------------------------------

void base_layout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp);

void lock() {}
void unlock() {}

void set_sensitive(WIDGET_REC *w, int sensitive) {
  if (sensitive) w->xflags &= ~WA_INSENSITIVE;
  else w->xflags |= WA_INSENSITIVE;
}

void iconify(WIDGET_REC *w, int on) {
  if (!w->top_window) return;
  if (on) ws::iconify_window(w->top_window);
  else ws::raise_window(w->top_window);
}

// Waits a little for window messages, the timers or the interrupt.
void wait_a_little() {
  const int fd = JIX_AsyncTimerEvent();
  if (ws::idle_wait_active()) {
    ws::idle_wait(&fd, fd >= 0 ? 1 : 0, kWaitMs);
    return;
  }
  const ws::System s = ws::active_system();
  if (s == ws::System::kHeadless || s == ws::System::kHeadless8) {
    ws::wait_message(kWaitMs);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  poll(&p, fd >= 0 ? 1 : 0, kWaitMs);
}

int process_events(int block) {
  g_closed = false;
  if (!ws::pump_messages() && block) wait_a_little();
  JIX_WinRaiseTimerFailure();
  return g_closed ? 1 : 0;
}

int command_input_pending() {
  JIX_UicbYield(0);
  pollfd p{0, POLLIN, 0};
  return poll(&p, 1, 0) > 0 ? 1 : 0;
}

void set_tab_mode(WIDGET_REC *w, int given, int mode) {
  if (given) w->tab_mode = JIX_WinTabModeBits(mode);
}

int get_tab_mode(WIDGET_REC *w) { return JIX_WinTabModeValue(w->tab_mode); }

void get_geometry(WIDGET_REC *w, float *g) {
  JIX_WidgetLayout(w);
  WIDGET_BASE_LAYOUT lp{};
  if (is_base(w)) base_layout(w, &lp);
  const bool top = is_top_level(w);
  g[0] = static_cast<float>(top ? w->xoffset : w->x);
  g[1] = static_cast<float>(top ? w->yoffset : w->y);
  g[2] = static_cast<float>(w->width);
  g[3] = static_cast<float>(w->height);
  g[4] = static_cast<float>(w->width);
  g[5] = static_cast<float>(w->height);
  g[6] = static_cast<float>(w->type == WIDGET_T_DRAW ? w->xsize : 0);
  g[7] = static_cast<float>(w->type == WIDGET_T_DRAW ? w->ysize : 0);
  g[8] = static_cast<float>(w->frame_style == 1 ? std::max(1, w->frame) : 0);
  g[9] = static_cast<float>(lp.xpad);
  g[10] = static_cast<float>(lp.ypad);
  g[11] = static_cast<float>(lp.space);
}

int get_sensitive(WIDGET_REC *w) {
  for (; w && w != &JIX_WidgetRootRec; w = w->parent)
    if (w->xflags & WA_INSENSITIVE) return 0;
  return 1;
}

void set_offset(WIDGET_REC *w, int xg, int x, int yg, int y) {
  if (xg) w->xoffset = x;
  if (yg) w->yoffset = y;
  relayout(w);
}

void set_screen_size(WIDGET_REC *w, int xg, int x, int yg, int y) {
  if (xg) w->scr_xsize = x;
  if (yg) w->scr_ysize = y;
  relayout(w);
}

void set_size(WIDGET_REC *w, int xg, int x, int yg, int y) {
  if (xg) w->xsize = x;
  if (yg) w->ysize = y;
  relayout(w);
}

void pixels_per_mm(const char *, float *x, float *y) {
  ws::ScreenFacts f;
  const bool known = ws::screen_facts(&f, false);
  *x = static_cast<float>((known ? f.dpi_x : kDefaultDpi) / kMmPerInch);
  *y = static_cast<float>((known ? f.dpi_y : kDefaultDpi) / kMmPerInch);
}

uint64_t native_window(WIDGET_REC *w, void *) { return w ? w->top_window : JIX_WinGetGraphicsParentWindow(); }

int display_available() { return ws::display_available() ? 1 : 0; }

void base_layout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp) {
  *lp = WIDGET_BASE_LAYOUT{};
  if (!is_base(base)) return;
  const auto &n = base->native.base;
  lp->flags = n.base_kind & 0x3;
  lp->count = n.line_count;
  lp->xpad = n.xpad < 0 ? kBasePad : n.xpad;
  lp->ypad = n.ypad < 0 ? kBasePad : n.ypad;
  lp->space = n.space < 0 ? kBaseSpace : n.space;
  const int across = (lp->flags & 0x1) ? (base->scr_ysize > 0 ? base->scr_ysize : base->ysize)
                                        : (base->scr_xsize > 0 ? base->scr_xsize : base->xsize);
  lp->fixed_extent = lp->flags ? std::max(0, across) : 0;
}

int is_floating(WIDGET_REC *base) { return (base->options & WOPT_FLOATING) ? 1 : 0; }
int is_modal(WIDGET_REC *base) { return (base->options & WOPT_MODAL) ? 1 : 0; }

int tree_expanded(WIDGET_REC *w) { return (w->native.tree.node_flags & 0x2) ? 1 : 0; }
JIX_VPTR tree_bitmap(WIDGET_REC *) { return JIX_GettmpLong(0); }


// ---- Top-level base settings kept in the record -------------------------------

JIX_VPTR float_pair(double a, double b) {
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &out));
  d[0] = static_cast<float>(a);
  d[1] = static_cast<float>(b);
  return out;
}

JIX_VPTR tlb_get_size(WIDGET_REC *tlb) { return float_pair(tlb->width, tlb->height); }
JIX_VPTR tlb_get_offset(WIDGET_REC *tlb) { return float_pair(tlb->xoffset, tlb->yoffset); }

void tlb_set_offset(WIDGET_REC *tlb, int xg, int x, int yg, int y) {
  if (xg) tlb->xoffset = x;
  if (yg) tlb->yoffset = y;
}

void tlb_set_title(WIDGET_REC *tlb, JIX_STRING *title) {
  if (tlb->title.slen) JIX_StrDelete(&tlb->title, 1);
  tlb->title = JIX_STRING{};
  if (title && title->slen > 0) JIX_StrStore(&tlb->title, std::string(title->s, title->slen).c_str());
}

void set_update(WIDGET_REC *tlb, int update) {
  if (update) tlb->state &= ~WSTATE_UPDATE_OFF;
  else tlb->state |= WSTATE_UPDATE_OFF;
}

void set_button(WIDGET_REC *w, int set) {
  if (set) w->xflags |= WA_BUTTON_SET;
  else w->xflags &= ~WA_BUTTON_SET;
}

int get_button_set(WIDGET_REC *w) { return (w->xflags & WA_BUTTON_SET) ? 1 : 0; }

void update_tooltip(WIDGET_REC *) {}

JIX_WSI_TABLE make_table() {
  JIX_WSI_TABLE t{};
  t.Lock = lock;
  t.Unlock = unlock;
  t.Realize = JIX_WSI_Realize;
  t.Destroy = JIX_WSI_Destroy;
  t.SetSensitive = set_sensitive;
  t.SetMap = JIX_WSI_SetMap;
  t.ProcessEvents = process_events;
  t.CommandInputPending = command_input_pending;
  t.Show = JIX_WSI_Show;
  t.Iconify = iconify;
  t.SetHourglass = JIX_WSI_SetHourglass;
  t.DialogMessage = JIX_WSI_DialogMessage;
  t.DialogPickfile = JIX_WSI_DialogPickfile;
  t.DialogPrinterSetup = JIX_WSI_DialogPrinterSetup;
  t.DialogPrintJob = JIX_WSI_DialogPrintJob;
  t.SetTabMode = set_tab_mode;
  t.GetTabMode = get_tab_mode;
  t.SetTimer = JIX_WSI_SetTimer;
  t.GetGeometry = get_geometry;
  t.GetSensitive = get_sensitive;
  t.SetOffset = set_offset;
  t.SetScreenSize = set_screen_size;
  t.SetSize = set_size;
  t.SetTrackingEvents = JIX_WSI_SetTrackingEvents;
  t.GetDrawView = JIX_WSI_GetDrawView;
  t.SetDrawView = JIX_WSI_SetDrawView;
  t.DisplayContextMenu = JIX_WSI_DisplayContextMenu;
  t.SetKbrdFocusEvents = JIX_WSI_SetKbrdFocusEvents;
  t.GetPixelsPerMM = pixels_per_mm;
  t.GetNativeWindow = native_window;
  t.DisplayAvailable = display_available;
  t.GetBaseLayout = base_layout;
  t.IsFloating = is_floating;
  t.IsModal = is_modal;
  t.GetTreeSelect = JIX_WSI_GetTreeSelect;
  t.GetTreeChecked = JIX_WSI_GetTreeChecked;
  t.SetTreeChecked = JIX_WSI_SetTreeChecked;
  t.GetTreeExpanded = tree_expanded;
  t.GetTreeBitmap = tree_bitmap;
  t.Create[WIDGET_T_BASE] = JIX_WSI_CreateBase;
  t.Create[WIDGET_T_BUTTON] = JIX_WSI_CreateButton;
  t.Create[WIDGET_T_SLIDER] = JIX_WSI_CreateSlider;
  t.Create[WIDGET_T_TEXT] = JIX_WSI_CreateText;
  t.Create[WIDGET_T_DRAW] = JIX_WSI_CreateDraw;
  t.Create[WIDGET_T_LABEL] = JIX_WSI_CreateLabel;
  t.Create[WIDGET_T_LIST] = JIX_WSI_CreateList;
  t.Create[WIDGET_T_DROPLIST] = JIX_WSI_CreateDroplist;
  t.Create[WIDGET_T_TABLE] = create_table;
  t.Create[WIDGET_T_TAB] = JIX_WSI_CreateTab;
  t.Create[WIDGET_T_TREE] = JIX_WSI_CreateTree;
  t.Create[WIDGET_T_COMBOBOX] = JIX_WSI_CreateCombobox;
  t.Create[WIDGET_T_PROPERTYSHEET] = create_propertysheet;
  t.Create[WIDGET_T_ACTIVEX] = JIX_WSI_CreateActiveX;
  t.SetListEvents = JIX_WSI_SetListEvents;
  t.TlbGetSize = tlb_get_size;
  t.TlbGetOffset = tlb_get_offset;
  t.TlbSetOffset = tlb_set_offset;
  t.TlbSetTitle = tlb_set_title;
  t.SetUpdate = set_update;
  t.SetButton = set_button;
  t.GetButtonSet = get_button_set;
  t.UpdateTooltip = update_tooltip;
  t.GetListEvents = JIX_WSI_GetListEvents;
  t.SetSliderMinMax = set_slider_min_max;
  t.GetSliderMinMax = get_slider_min_max;
  t.GetValue[WIDGET_T_BUTTON] = JIX_WSI_GetValueButton;
  t.GetValue[WIDGET_T_SLIDER] = JIX_WSI_GetValueSlider;
  t.GetValue[WIDGET_T_TEXT] = JIX_WSI_GetValueText;
  t.GetValue[WIDGET_T_DRAW] = JIX_WSI_GetValueDraw;
  t.GetValue[WIDGET_T_LABEL] = JIX_WSI_GetValueLabel;
  t.GetValue[WIDGET_T_STUB] = JIX_WSI_GetValueStub;
  t.GetValue[WIDGET_T_DROPLIST] = JIX_WSI_GetValueDroplist;
  t.GetValue[WIDGET_T_TABLE] = JIX_WSI_GetValueTable;
  t.GetValue[WIDGET_T_COMBOBOX] = JIX_WSI_GetValueCombobox;
  t.GetValue[WIDGET_T_ACTIVEX] = JIX_WSI_GetValueActiveX;
  t.GetValue[WIDGET_T_TREE] = get_tree_value;
  t.GetValue[WIDGET_T_PROPERTYSHEET] = JIX_WSI_GetValuePropertySheet;
  t.SetValue[WIDGET_T_PROPERTYSHEET] = set_propertysheet_value;
  PropSheetInstallSlots(&t);
  t.SetValue[WIDGET_T_BUTTON] = JIX_WSI_SetValueButton;
  t.SetValue[WIDGET_T_SLIDER] = JIX_WSI_SetValueSlider;
  t.SetValue[WIDGET_T_TEXT] = JIX_WSI_SetValueText;
  t.SetValue[WIDGET_T_LABEL] = JIX_WSI_SetValueLabel;
  t.SetValue[WIDGET_T_LIST] = JIX_WSI_SetValueList;
  t.SetValue[WIDGET_T_DROPLIST] = JIX_WSI_SetValueDroplist;
  t.SetValue[WIDGET_T_TABLE] = JIX_WSI_SetValueTable;
  t.SetValue[WIDGET_T_COMBOBOX] = JIX_WSI_SetValueCombobox;
  t.SetValue[WIDGET_T_TREE] = set_tree_value;
  t.ComputeSize[WIDGET_T_BASE] = size_base;
  t.ComputeSize[WIDGET_T_BUTTON] = size_button;
  t.ComputeSize[WIDGET_T_SLIDER] = size_slider;
  t.ComputeSize[WIDGET_T_TEXT] = size_text;
  t.ComputeSize[WIDGET_T_DRAW] = size_draw;
  t.ComputeSize[WIDGET_T_LABEL] = size_label;
  t.ComputeSize[WIDGET_T_LIST] = size_list;
  t.ComputeSize[WIDGET_T_STUB] = size_stub;
  t.ComputeSize[WIDGET_T_DROPLIST] = size_droplist;
  t.ComputeSize[WIDGET_T_TABLE] = size_table;
  t.ComputeSize[WIDGET_T_TAB] = size_tab;
  t.ComputeSize[WIDGET_T_TREE] = size_tree;
  t.ComputeSize[WIDGET_T_COMBOBOX] = size_droplist;
  t.ComputeSize[WIDGET_T_PROPERTYSHEET] = size_propertysheet;
  t.ComputeSize[WIDGET_T_ACTIVEX] = size_activex;
  return t;
}

}  // namespace

bool widget_window(ws::WindowId window) { return JIX_WinWidgetFromWindow(window) != nullptr; }

const char *widget_window_class(const WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_BASE: return kTlbClass;
    case WIDGET_T_BUTTON: return "button";
    case WIDGET_T_SLIDER: return "scrollbar";
    case WIDGET_T_TEXT: return "edit";
    case WIDGET_T_LABEL: return "static";
    case WIDGET_T_LIST: return "listbox";
    case WIDGET_T_DRAW: return "JIXScrollClient";
    default: return kWidgetClass;
  }
}

}  // namespace jix

using namespace jix;

const JIX_WSI_TABLE JIX_WSI_StaticTable = make_table();

WIDGET_REC *JIX_WinWidgetFromWindow(ws::WindowId window) {
  if (!window || !widget_window_class_name(ws::window_class(window))) return nullptr;
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(ws::window_word(window)));
  return w && (w->top_window == window || w->client_window == window) ? w : nullptr;
}

void JIX_WinWidgetRelayout(WIDGET_REC *w) { relayout(w); }

void JIX_WinWidgetFreeNative(WIDGET_REC *w) {
  JIX_WinTrackingForget(w);
  JIX_WinTimerForget(w->id);
  JIX_WinAccelRecordFreed(w);
  if (w->type == WIDGET_T_TABLE) JIX_WinTableNativeFree(w);
  if (w->type == WIDGET_T_PROPERTYSHEET) PropSheetModelFree(w);
  if (w->type == WIDGET_T_TREE) JIX_WinTreeForgetNode(w);
  if (w->type == WIDGET_T_DRAW) JIX_WinDrawSetWindowIndex(w, -1);
  JIX_WinCreateFreeNative(w);
}

WIDGET_DRAG_STATE &JIX_WinDragState() { return g_drag; }

void JIX_WSI_Realize(WIDGET_REC *w) {
  WidgetLock lock;
  if (!ws::display_available()) JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
  WIDGET_REC *tlb = w->top;
  const bool whole = !tlb->top_window;
  NotifyOff quiet;
  make_windows(whole ? tlb : w);
  if (whole) JIX_WinAccelTableBuild(tlb);
  JIX_WidgetLayout(whole ? tlb : w);
  place(tlb);
  if (whole && (tlb->state & WSTATE_MAPPED)) ws::show_window(tlb->top_window);
}

void JIX_WSI_Destroy(WIDGET_REC *w) {
  WidgetLock lock;
  if (!menu_entry(w) && w->top_window && widget_window(w->top_window)) ws::destroy_window(w->top_window);
  JIX_WidgetDestroy(w, 0);
}

void JIX_WSI_SetMap(WIDGET_REC *w, int map) {
  WIDGET_REC *b = nearest_base(w);
  if (!b) return;
  if (map) b->state |= WSTATE_MAPPED;
  else b->state &= ~WSTATE_MAPPED;
  if (!b->top_window || !widget_window(b->top_window)) return;
  if (map) ws::show_window(b->top_window);
  else ws::hide_window(b->top_window);
}

void JIX_WSI_Show(WIDGET_REC *w, int show) {
  const ws::WindowId window = w->top->top_window;
  if (!window || !widget_window(window)) return;
  if (show) ws::raise_window(window);
  else ws::lower_window(window);
}

void JIX_WSI_SetHourglass(int on) {
  if ((on != 0) == g_busy) return;
  g_busy = on != 0;
  JIX_WinSetBusyCursor(on);
}

void JIX_WSI_SetKbrdFocusEvents(WIDGET_REC *w, int on) {
  if (on) w->state |= WSTATE_KBRD_FOCUS;
  else w->state &= ~WSTATE_KBRD_FOCUS;
}
