// Realization of widget trees (w_realize.hpp).
#include "windows/native/w_realize.hpp"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/jix_unwind.hpp"
#include "ograph/scene/monitor.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/controls/w_controls.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/tree/w_dragdrop.hpp"
#include "windows/images/w_images.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/native/w_move.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"
#include "windows/table/w_table.hpp"
#include "windows/controls/w_values.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// The menu command counter: never reset; identifiers are 16 bits wide.
int g_menu_counter = 0;

// The widgets whose native part could not be made (their IDs), until they
// are freed: they stay not realized and later walks pass them by, so that
// their failure is reported once and the siblings made after them are
// realized as usual. g_unmade_marks counts the marks ever made.
std::unordered_set<JIX_ULONG> g_unmade;
uint64_t g_unmade_marks = 0;

bool is_base(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE; }
bool is_top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }
bool is_context_menu(const WIDGET_REC *w) { return is_base(w) && (w->options & WOPT_CONTEXT_MENU); }
bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool pulldown(const WIDGET_REC *w) { return w->type == WIDGET_T_BUTTON && w->native.button.menu; }

long child_proc(ws::WindowId, const ws::Message &m) { return m.kind == ws::MsgKind::kClose ? 0 : 1; }

// The scroll client of a scrolling base: its property record (the link to
// the base's window) goes with it.
long scroll_client_proc(ws::WindowId window, const ws::Message &m) {
  if (m.kind == ws::MsgKind::kDestroy) JIX_WinPropRemove(window);
  return child_proc(window, m);
}

// The procedure of a widget's window: bases, buttons (a button carrying a
// menu has its own), drawings; other controls take the default.
ws::WindowProc window_proc(const WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_BASE: return JIX_WinBaseWindowProc;
    case WIDGET_T_DRAW: return ScrollClientWndProc;
    case WIDGET_T_TREE: return w->parent && w->parent->type == WIDGET_T_TREE ? child_proc : TreeWindowProc;
    case WIDGET_T_BUTTON: return (w->state & WSTATE_MENU) ? MenuButtonWndProc : ButtonWndProc;
    case WIDGET_T_SLIDER: return SliderWndProc;
    case WIDGET_T_TABLE: return TableWndProc;
    case WIDGET_T_TEXT: return TextWndProc;
    case WIDGET_T_LABEL: return LabelWndProc;
    case WIDGET_T_LIST: return ListWndProc;
    case WIDGET_T_DROPLIST: return DroplistWndProc;
    case WIDGET_T_COMBOBOX: return ComboboxWndProc;
    default: return child_proc;
  }
}

// A new control takes the value the record kept.
void fill_control(WIDGET_REC *w) {
  const ws::WindowId c = w->top_window;
  switch (w->type) {
    case WIDGET_T_BUTTON:
      JIX_WinShowButtonFace(w);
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
      w->native.list.dropdown_height = w->native.list.value_var ? FillCombobox(c, w->native.list.value_var)
                                                                : SizeComboDropdown(c);
      break;
    case WIDGET_T_TABLE: JIX_WinCreateTable(w); break;
    default: break;
  }
  JIX_WinShowStagedSelection(w);
}

// What the menu bar of a top-level base covers of its window's top: its
// children lie below it.
int menu_offset(const WIDGET_REC *base) {
  if (!is_top_level(base) || !base->top_window || !base->child || !is_base(base->child) ||
      !(base->child->options & WOPT_MENUBAR))
    return 0;
  return ws::menu_bar_height(base->top_window);
}

bool sunken_label(const WIDGET_REC *w) {
  return w->type == WIDGET_T_LABEL && (static_cast<uint32_t>(w->win_style) & wstyle::kSsSunken);
}

// The border a framed control shows in the room its natural size keeps for
// it (a border on each side); lists, texts and the rest draw their own. A
// sunken label's panel takes its edges besides (sunken_border).
int control_border(const WIDGET_REC *w) {
  const int line = w->frame_style == 1 ? JIX_WinGetSystemMetrics(SM_CXBORDER) : 0;
  if (sunken_label(w)) return line + JIX_WinGetSystemMetrics(SM_CXEDGE);
  if (!line) return 0;
  switch (w->type) {
    case WIDGET_T_BUTTON:
    case WIDGET_T_LABEL:
    case WIDGET_T_DROPLIST:
    case WIDGET_T_COMBOBOX: return line;
    default: return 0;
  }
}

// A top-level base's window icon: the icons of its list nearest the small
// and the large icon size (one picture when both are the same icon).
void set_base_icons(WIDGET_REC *b) {
  if (!b->native.base.icons) return;
  const int small = JIX_WinGetSystemMetrics(SM_CXSMICON);
  const int large = std::max(JIX_WinGetSystemMetrics(SM_CXICON), small);
  std::vector<ws::IconPicture> pictures;
  for (const WIDGET_BITMAP *icon : {JIX_WinPickIcon(b, small), JIX_WinPickIcon(b, large)}) {
    if (!icon || (!pictures.empty() && pictures.front().pixels == icon->pixels)) continue;
    pictures.push_back(ws::IconPicture{icon->width, icon->height, icon->pixels});
  }
  ws::set_window_icon(b->top_window, pictures);
}

// What the menu bar adds to the window's height: its height, unless the
// program gave SCR_YSIZE, which then holds the bar too.
int menu_growth(const WIDGET_REC *base) { return base->scr_ysize > 0 ? 0 : menu_offset(base); }

// Enters a made window in the property records with the widget's ID.
void enter_window(ws::WindowId window, const WIDGET_REC *w) {
  if (!JIX_WinPropSetWidgetId(window, static_cast<JIX_LONG>(w->id)))
    JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
}

// A realized widget's window takes the geometry of its record.
void move_to_record(WIDGET_REC *w) {
  if (!w->top_window || !widget_window(w->top_window)) return;
  if (w->type == WIDGET_T_SLIDER) {
    JIX_WinMoveSlider(w);
    return;
  }
  const ws::Rect r = is_base(w) ? ws::Rect{w->x, w->y, std::max<int>(0, w->width), std::max<int>(0, w->height)}
                                : JIX_WinControlRect(w);
  ws::resize_client(w->top_window, r.width, r.height + menu_growth(w));
  if (!is_top_level(w))
    ws::move_window(w->top_window, r.x, r.y + menu_offset(w->parent));
  else if (w->xoffset || w->yoffset)
    ws::move_window(w->top_window, w->xoffset, w->yoffset);
  // A scrolling base's client keeps its scroll size, or the view's.
  if (is_base(w) && w->scroll && w->client_window != w->top_window)
    ws::resize_client(w->client_window, w->xsize > 0 ? w->xsize : r.width, w->ysize > 0 ? w->ysize : r.height);
}

// Makes a child that is not yet realized, by its type.
bool create_by_type(WIDGET_REC *c) {
  switch (c->type) {
    case WIDGET_T_BUTTON:
      if (c->native.button.button_kind == 2 || (c->state & WSTATE_MENU))
        JIX_WinCreateMenuButton(c);
      else
        JIX_WinCreateButton(c);
      return true;
    case WIDGET_T_SLIDER: JIX_WinCreateSlider(c); return true;
    case WIDGET_T_TEXT: JIX_WinCreateText(c); return true;
    case WIDGET_T_LABEL: JIX_WinCreateLabel(c); return true;
    case WIDGET_T_LIST: JIX_WinCreateList(c); return true;
    case WIDGET_T_DROPLIST: JIX_WinCreateDroplist(c); return true;
    case WIDGET_T_COMBOBOX: JIX_WinCreateCombobox(c); return true;
    case WIDGET_T_PROPERTYSHEET: PropSheetRealize(c); return true;
    // Tables, tabs, trees, property sheets and embedded controls.
    default: return JIX_WinCreateControlWindow(c);
  }
}

// Makes the native part of a child that is not yet realized with make. When
// that fails, the child, still not realized, is marked as one that could not
// be made, and the failure goes on.
template <class Make> void make_native(WIDGET_REC *c, Make make) {
  try {
    make();
  } catch (const MessageUnwind &) {
    if (!realized(c) && g_unmade.insert(c->id).second) ++g_unmade_marks;
    throw;
  }
}

// One child of a base in the walk; false when the walk of the base's
// children ends here (a draw widget that could not be made).
bool realize_child(WIDGET_REC *c) {
  if ((c->state & WSTATE_DESTROYING) || g_unmade.count(c->id)) return true;
  if (is_base(c)) {
    if (c->options & WOPT_MENUBAR) {  // the bar was made with its base
      JIX_WinFillMenu(c, c->child);
      JIX_WinRefreshMenuBar(c->parent);
    } else {
      // A page added to a realized tab widget gets its tab.
      const bool new_page = c->parent->type == WIDGET_T_TAB && JIX_WinTabControl(c->parent) && !realized(c);
      JIX_WinRealizeBase(c);
      if (new_page) JIX_WinTabInsertPage(c);
    }
    return true;
  }
  if (JIX_WinIsMenuEntry(c)) {
    JIX_WinFillMenu(c->parent, c);
    return true;
  }
  if (c->type == WIDGET_T_TREE) {
    // Nodes are items of their tree's control (w_tree.hpp), made with it.
    if (c->parent->type == WIDGET_T_TREE) return true;
    if (realized(c)) {
      move_to_record(c);
      JIX_WinTreeRelayout(c);
    } else {
      make_native(c, [c] {
        if (!JIX_WinCreateControlWindow(c)) return;
        JIX_WinCreateTree(c);
        JIX_WinWidgetAttachDropTarget(c);
      });
    }
    return true;
  }
  switch (c->type) {
    case WIDGET_T_STUB: return true;
    case WIDGET_T_BUTTON:
      if (c->native.button.button_kind < 0) return true;
      break;
    default: break;
  }
  if (realized(c)) {
    JIX_WinMoveWidget(c);
  } else if (c->type == WIDGET_T_TAB) {
    make_native(c, [c] { JIX_WinCreateTab(c); });
  } else if (c->type == WIDGET_T_DRAW) {
    // A drawing that cannot be made goes, and the walk of its base ends
    // with the message.
    try {
      if (!c->parent->client_window || !JIX_WinCreateDrawWidget(c, 0, nullptr)) return false;
    } catch (const MessageUnwind &) {
      // Gone without laying the tree out again (the walk is inside that).
      WIDGET_REC *tlb = c->top;
      const uint64_t held = tlb->state & WSTATE_UPDATE_OFF;
      tlb->state |= WSTATE_UPDATE_OFF;
      JIX_WSI_Destroy(c);
      tlb->state = (tlb->state & ~WSTATE_UPDATE_OFF) | held;
      throw;
    }
  } else {
    make_native(c, [c] { create_by_type(c); });
  }
  JIX_WinWidgetAttachDropTarget(c);
  // The items of a menu button's menu.
  if (pulldown(c))
    JIX_WinFillMenu(c, c->child);
  else
    for (WIDGET_REC *g = c->child; g; g = g->sibling)
      if (g->type == WIDGET_T_TREE || g->type == WIDGET_T_BASE) realize_child(g);
  return true;
}

// The work areas and monitors, or false.
bool monitor_rects(std::vector<ws::Rect> *monitors, std::vector<ws::Rect> *areas) {
  int primary = 0;
  return JIX_WinMonitorRects(monitors, areas, &primary) && !areas->empty();
}

ws::Rect window_rect(ws::WindowId window) {
  ws::Rect r;
  ws::client_origin(window, &r.x, &r.y);
  ws::client_size(window, &r.width, &r.height);
  return r;
}

// Where a new top-level base goes (screen coordinates), and its owner.
void place_top_level(WIDGET_REC *b, int width, int height, int *x, int *y, ws::WindowId *owner) {
  auto &n = b->native.base;
  *x = b->xoffset;
  *y = b->yoffset;
  *owner = ws::kNoWindow;
  bool adjust = true;
  WIDGET_REC *leader = n.group_leader ? JIX_WidgetHashFind(nullptr, n.group_leader) : nullptr;
  if (b->options & (WOPT_MODAL | WOPT_FLOATING)) {
    if (leader && leader != b && !realized(leader)) {
      JIX_WinCreateBaseWindow(leader);
      JIX_WinWidgetRelayout(leader);
    }
    if (leader && leader->top_window) {
      *owner = leader->top_window;
      if (*x == 0 && *y == 0) JIX_WinCentreOn(window_rect(leader->top_window), width, height, x, y);
    }
  } else if (!(n.offset_given & 0x3) && leader && leader != b && realized(leader)) {
    // A new base of a group opens on its leader's monitor.
    std::vector<ws::Rect> monitors, areas;
    int primary = 0;
    if (JIX_WinMonitorRects(&monitors, &areas, &primary) && !monitors.empty()) {
      const ws::Rect lr = window_rect(leader->top_window);
      size_t k = static_cast<size_t>(std::clamp(primary, 0, static_cast<int>(monitors.size()) - 1));
      for (size_t i = 0; i < monitors.size(); ++i) {
        const ws::Rect &m = monitors[i];
        if (m.x <= lr.x && lr.x < m.x + m.width && m.y <= lr.y && lr.y < m.y + m.height) {
          k = i;
          break;
        }
      }
      *x = monitors[k].x;
      *y = monitors[k].y;
      adjust = false;
    }
  }
  if (adjust) {
    std::vector<ws::Rect> monitors, areas;
    if (monitor_rects(&monitors, &areas)) {
      const int k = JIX_WinChooseWorkArea(areas, *x, *y);
      if (k >= 0) JIX_WinClampIntoArea(areas[static_cast<size_t>(k)], width, height, x, y);
    }
  }
  // Given offsets now name where the window lies.
  if (n.offset_given & 0x3) {
    b->xoffset = *x;
    b->yoffset = *y;
  }
  n.offset_given = 0;
}

// A modal base shuts out its modal leader, or every other top-level base.
void shut_out_others(WIDGET_REC *b) {
  WIDGET_REC *leader = b->native.base.group_leader ? JIX_WidgetHashFind(nullptr, b->native.base.group_leader)
                                                   : nullptr;
  if (leader && (leader->options & WOPT_MODAL)) {
    if (leader->client_window) ws::set_window_enabled(leader->client_window, false);
  } else {
    for (WIDGET_REC *t = JIX_WidgetRootRec.child; t; t = t->sibling)
      if (t != b && !(t->state & WSTATE_DESTROYING) && t->client_window)
        ws::set_window_enabled(t->client_window, false);
  }
  ws::raise_window(b->top_window);
}

}  // namespace

bool JIX_WinIsMenuEntry(const WIDGET_REC *w) {
  const WIDGET_REC *p = w->parent;
  return w->type == WIDGET_T_BUTTON && p &&
         (p->type == WIDGET_T_BUTTON || (is_base(p) && (p->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU))));
}

int JIX_WinChooseWorkArea(const std::vector<ws::Rect> &areas, int x, int y) {
  for (size_t i = 0; i < areas.size(); ++i) {
    const ws::Rect &a = areas[i];
    if (a.x <= x && x < a.x + a.width && a.y <= y && y < a.y + a.height) return static_cast<int>(i);
  }
  int best = -1;
  long long best_d = LLONG_MAX;
  for (size_t i = 0; i < areas.size(); ++i) {
    const ws::Rect &a = areas[i];
    const long long l = a.x, t = a.y, r = a.x + a.width - 1LL, b = a.y + a.height - 1LL;
    const long long dx = x < l ? l - x : (x > r ? x - r : 0);
    const long long dy = y < t ? t - y : (y > b ? y - b : 0);
    const long long d = dx * dx + dy * dy;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void JIX_WinClampIntoArea(const ws::Rect &area, int width, int height, int *x, int *y) {
  const auto axis = [](int low, int extent, int size, int *v) {
    const int d = low + extent - size - *v;
    if (d < 0)
      *v = std::max(low, *v + d);
    else if (*v < low)
      *v = low;
  };
  axis(area.x, area.width, width, x);
  axis(area.y, area.height, height, y);
}

void JIX_WinCentreOn(const ws::Rect &leader, int width, int height, int *x, int *y) {
  *x = leader.width > width ? leader.x + (leader.width - width) / 2 : leader.x;
  *y = leader.height > height ? leader.y + (leader.height - height) / 2 : leader.y;
}

bool JIX_WinMonitorRects(std::vector<ws::Rect> *monitors, std::vector<ws::Rect> *areas, int *primary) {
  monitors->clear();
  areas->clear();
  *primary = 0;
  JIX_MONITOR_INFO info{};
  if (!JIX_MonitorInfoGet(nullptr, &info, MSG_RET, nullptr)) return false;
  if (info.count > 0 && info.rectangles && info.work_areas) {
    const auto *r = reinterpret_cast<const JIX_LONG *>(info.rectangles->value.arr->data);
    const auto *w = reinterpret_cast<const JIX_LONG *>(info.work_areas->value.arr->data);
    for (int k = 0; k < info.count; ++k) {
      monitors->push_back(ws::Rect{static_cast<int>(r[4 * k]), static_cast<int>(r[4 * k + 1]),
                                   static_cast<int>(r[4 * k + 2]), static_cast<int>(r[4 * k + 3])});
      areas->push_back(ws::Rect{static_cast<int>(w[4 * k]), static_cast<int>(w[4 * k + 1]),
                                static_cast<int>(w[4 * k + 2]), static_cast<int>(w[4 * k + 3])});
    }
    *primary = std::max(0, info.primary);
  }
  JIX_MonitorInfoFree(&info);
  return !monitors->empty();
}

}  // namespace jix

using namespace jix;

int JIX_WinMenuOffset(const WIDGET_REC *base) { return menu_offset(base); }
int JIX_WinMenuGrowth(const WIDGET_REC *base) { return menu_growth(base); }

bool JIX_WinRemakeControl(WIDGET_REC *w) {
  const ws::WindowId id = w->top_window;
  if (!realized(w) || !id) return false;
  const ws::ControlSpec spec = JIX_WinControlSpec(w);
  if (spec.kind == ws::control_kind(id)) return false;
  ws::remove_control(id);
  ws::make_control(id, spec);
  JIX_WinApplyWidgetFont(w, id);
  fill_control(w);
  return true;
}

bool JIX_WinCreateControlWindow(WIDGET_REC *w) {
  if (!w->parent->client_window) return false;
  const ws::Rect r = JIX_WinControlRect(w);
  ws::CreateParams p;
  p.class_name = widget_window_class(w);
  p.create_data = static_cast<std::int64_t>(w->id);
  p.parent = w->parent->client_window;
  p.proc = window_proc(w);
  p.visible = !is_base(w) || (w->state & WSTATE_MAPPED);
  p.widget_face = w->type != WIDGET_T_DRAW;
  p.x = r.x;
  p.y = r.y + menu_offset(w->parent);
  p.width = r.width;
  p.height = r.height;
  p.border = control_border(w);
  p.sunken_border = sunken_label(w);
  if (w->type == WIDGET_T_ACTIVEX) {
    JIX_WinCreateActiveX(w);
    return true;
  }
  const ws::WindowId id = ws::create_window(p);
  if (!id) JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  w->top_window = w->client_window = id;
  enter_window(id, w);
  ws::make_control(id, JIX_WinControlSpec(w));
  JIX_WinApplyWidgetFont(w, id);
  w->state |= WSTATE_REALIZED;
  fill_control(w);
  if (w->tooltip.slen > 0) JIX_WSI_UpdateTooltip(w);
  if (w->type == WIDGET_T_BUTTON && JIX_WSI_GetSensitive(w)) JIX_WinButtonAccelerator(w, 1);
  return true;
}

ws::WindowId JIX_WinCreateScrollClient(WIDGET_REC *base) {
  if (!base->top_window) return ws::kNoWindow;
  ws::CreateParams p;
  p.class_name = "JIXScrollClient";
  p.create_data = static_cast<std::int64_t>(base->id);
  p.parent = base->top_window;
  p.proc = scroll_client_proc;
  p.widget_face = true;
  p.width = base->xsize > 0 ? base->xsize : std::max<int>(0, base->width);
  p.height = base->ysize > 0 ? base->ysize : std::max<int>(0, base->height);
  return ws::create_window(p);
}

int JIX_WinNextMenuCommand() {
  const int id = kFirstMenuCommand + g_menu_counter;
  g_menu_counter = id >= 0xFFFF ? 0 : g_menu_counter + 1;
  return id;
}

void JIX_WinRealizeBase(WIDGET_REC *base) {
  if (is_context_menu(base) || (base->state & WSTATE_DESTROYING)) return;
  if (realized(base))
    move_to_record(base);
  else
    JIX_WinCreateBaseWindow(base);
  for (WIDGET_REC *c = base->child; c; c = c->sibling) {
    if (!realize_child(c)) break;
    if ((c->xflags & WA_INSENSITIVE) && !JIX_WinIsMenuEntry(c)) JIX_WSI_SetSensitive(c, 0);
  }
}

void JIX_WinRealizeTree(WIDGET_REC *tlb) {
  std::exception_ptr failure;
  for (;;) {
    const uint64_t marks = g_unmade_marks;
    try {
      JIX_WinRealizeBase(tlb);
      break;
    } catch (const MessageUnwind &) {
      // A child that could not be made ended the walk, its message given:
      // the walk is made again for the widgets after it (each round marks
      // one more), and the failure goes on once the rest is realized.
      if (g_unmade_marks == marks) throw;
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void JIX_WinForgetUnmade(const WIDGET_REC *w) {
  if (!g_unmade.empty()) g_unmade.erase(w->id);
}

int JIX_WinBaseBorder(const WIDGET_REC *b) {
  return is_base(b) && !is_top_level(b) && b->frame_style == 1 ? std::max(1, static_cast<int>(b->frame)) : 0;
}

void JIX_WinCreateBaseWindow(WIDGET_REC *b) {
  if (realized(b)) return;
  const int width = std::max<int>(0, b->width), height = std::max<int>(0, b->height);
  ws::CreateParams p;
  p.class_name = kTlbClass;
  p.create_data = static_cast<std::int64_t>(b->id);
  p.widget_face = true;
  p.proc = JIX_WinBaseWindowProc;
  p.width = width;
  p.height = height;
  if (is_top_level(b)) {
    p.title = b->title.slen > 0 ? std::string(b->title.s, static_cast<size_t>(b->title.slen)) : std::string("JIX");
    p.visible = false;  // shown once placed, when mapped
    place_top_level(b, width, height, &p.x, &p.y, &p.owner_window);
    if (b->options & WOPT_MODAL)
      p.role = ws::CreateParams::Role::kDialog;
    else if (b->options & (WOPT_FLOATING | WOPT_TOOLBAR))
      p.role = ws::CreateParams::Role::kTool;
  } else {
    if (!b->parent->client_window) return;
    p.parent = b->parent->client_window;
    p.visible = (b->state & WSTATE_MAPPED) != 0;
    p.x = b->x;
    p.y = b->y + menu_offset(b->parent);
    // The room its frame takes (JIX_WinWidgetViewportRect) shows the frame.
    p.border = JIX_WinBaseBorder(b);
  }
  const ws::WindowId id = ws::create_window(p);
  if (!id) JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  b->top_window = b->client_window = id;
  if (b->child && is_base(b->child) && (b->child->options & WOPT_MENUBAR)) JIX_WinCreateMenuBar(b);
  if (is_top_level(b)) set_base_icons(b);
  if (is_top_level(b) && (b->options & WOPT_MODAL)) shut_out_others(b);
  // A scrolling base holds its children in a client window of the scroll
  // size, which scrolling moves inside the base's window
  // (winsys::scroll_window); the bars span the scroll size.
  if (b->scroll) {
    if (const ws::WindowId client = JIX_WinCreateScrollClient(b)) {
      if (!JIX_WinPropSetLinkedWindow(id, client) || !JIX_WinPropSetLinkedWindow(client, id))
        JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
      b->client_window = client;
    }
    JIX_WinSetScrollRanges(id, 0, 0, b->xsize, b->ysize, 0);
  }
  enter_window(id, b);
  b->state |= WSTATE_REALIZED;
  if (b->tooltip.slen > 0) JIX_WSI_UpdateTooltip(b);
}

void JIX_WinCreateMenuBar(WIDGET_REC *tlb) {
  WIDGET_REC *bar = tlb->child;
  if (!bar || !is_base(bar) || !(bar->options & WOPT_MENUBAR)) return;
  bar->state |= WSTATE_REALIZED;
  JIX_WinFillMenu(bar, bar->child);
  JIX_WinRefreshMenuBar(tlb);
  // The bar lies over the top of the window: the window grows by it.
  if (const int h = menu_growth(tlb))
    ws::resize_client(tlb->top_window, std::max<int>(0, tlb->width), std::max<int>(0, tlb->height) + h);
}

void JIX_WinRefreshMenuBar(WIDGET_REC *tlb) {
  if (!tlb || !is_top_level(tlb) || !tlb->top_window) return;
  WIDGET_REC *bar = tlb->child;
  if (!bar || !is_base(bar) || !(bar->options & WOPT_MENUBAR) || (bar->state & WSTATE_DESTROYING)) return;
  ws::set_menu_bar(tlb->top_window, JIX_WinBuildMenuItems(bar));
}

void JIX_WinFillMenu(WIDGET_REC *menu, WIDGET_REC *first) {
  if (!menu || !first) return;
  const bool holds_menu = pulldown(menu) || (is_base(menu) && (menu->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)));
  if (!holds_menu) return;
  for (WIDGET_REC *c = first; c; c = c->sibling) {
    if (c->type != WIDGET_T_BUTTON || (c->state & WSTATE_DESTROYING)) continue;
    if (!(c->state & WSTATE_REALIZED)) {
      if (!pulldown(c) && !c->child && !JIX_WinMenuCommand(c))
        c->top_window = static_cast<uint64_t>(JIX_WinNextMenuCommand());
      c->state |= WSTATE_REALIZED;
      if (c->native.button.menu_image) JIX_WinSetMenuItemBitmap(c);
    }
    if (c->child) JIX_WinFillMenu(c, c->child);
  }
}

void JIX_WinBuildContextMenu(WIDGET_REC *base) {
  if (!base || (base->state & WSTATE_REALIZED)) return;
  base->options &= ~WOPT_CONTEXT_MENU_MARK;
  base->state |= WSTATE_REALIZED;
  JIX_WinFillMenu(base, base->child);
}

void JIX_WinSetScrollRanges(ws::WindowId window, int x, int y, int xsize, int ysize, int size_flags) {
  const auto needed = [](bool on) {
    ws::ScrollInfo s;
    s.max = on ? 2 : 0;
    s.page = on ? 1 : 0;
    return s;
  };
  ws::set_scroll_info(window, ws::ScrollBar::kVertical, needed(size_flags & kVerticalBarNeeded));
  ws::set_scroll_info(window, ws::ScrollBar::kHorizontal, needed(size_flags & kHorizontalBarNeeded));
  int width = 0, height = 0;
  ws::client_size(window, &width, &height);
  // A bar that comes or goes changes the client area, and so the pages:
  // they are set again until the area stays (both bars settle in two rounds).
  for (int round = 0; round < 3; ++round) {
    ws::ScrollInfo h;
    h.max = xsize - 1;
    h.page = width;
    h.pos = h.track = x;
    ws::set_scroll_info(window, ws::ScrollBar::kHorizontal, h);
    ws::ScrollInfo v;
    v.max = ysize - 1;
    v.page = height;
    v.pos = v.track = y;
    ws::set_scroll_info(window, ws::ScrollBar::kVertical, v);
    const int was_width = width, was_height = height;
    ws::client_size(window, &width, &height);
    if (width == was_width && height == was_height) break;
  }
}

std::uint64_t JIX_WinDefaultGuiFont() { return 0; }

std::uint64_t JIX_WSI_GetNativeWindow(WIDGET_REC *w, void *) {
  return w ? w->top_window : JIX_WinGetGraphicsParentWindow();
}

int JIX_WinGetModifierKeys() {
  const unsigned held = ws::buttons_and_keys_held();
  int bits = 0;
  if (held & ws::kStateShift) bits |= 1;
  if (held & ws::kStateControl) bits |= 2;
  if (ws::caps_lock_on()) bits |= 4;
  if (held & ws::kStateAlt) bits |= 8;
  return bits;
}
