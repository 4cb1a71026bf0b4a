// The native parts of tab and ActiveX widgets (w_containers.hpp).
#include "windows/controls/w_containers.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/objbridge.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/w_tab_font.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_cb_tab.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The class names of the tab widget's windows.
constexpr const char *kHolderClass = "static";
constexpr const char *kTabControlClass = "SysTabControl32";

long page_area_proc(ws::WindowId, const ws::Message &m) { return m.kind == ws::MsgKind::kClose ? 0 : 1; }

// Pages marked WSTATE_DESTROYING count too, in step with the positions JIX_WinTabPageIndex gives.
int child_count(const WIDGET_REC *w) {
  int n = 0;
  for (const WIDGET_REC *c = w->child; c; c = c->sibling) ++n;
  return n;
}

// The index also advances over a page being destroyed, although its text is left out, so fallback
// labels keep their child positions: of three untitled pages with the second going, the result is
// "Tab 0" and "Tab 2".
std::vector<std::string> page_texts(const WIDGET_REC *tab) {
  std::vector<std::string> texts;
  int i = 0;
  for (const WIDGET_REC *c = tab->child; c; c = c->sibling, ++i)
    if (!(c->state & WSTATE_DESTROYING)) texts.push_back(JIX_WinTabPageText(c, i));
  return texts;
}

// Sizes below 0 become 0, and the widget's ID goes along as create data. The result is 0 when no
// window could be made, which the caller has to test.
ws::WindowId make_window(const char *class_name, ws::WindowId parent, ws::WindowProc proc, const WIDGET_REC *w,
                         int x, int y, int width, int height) {
  ws::CreateParams p;
  p.class_name = class_name;
  p.create_data = static_cast<std::int64_t>(w->id);
  p.parent = parent;
  p.proc = proc;
  p.widget_face = true;  // the style's window colour where no page lies
  p.x = x;
  p.y = y;
  p.width = std::max(0, width);
  p.height = std::max(0, height);
  return ws::create_window(p);
}

// The tab widget's own font (FONT=), in which its tab labels are drawn and
// measured; false when it has none.
bool tab_font(const WIDGET_REC *tab, ws::FontSpec *spec) {
  // Without a font of its own *spec stays untouched, so callers may use it only after a true
  // result.
  const JIX_WIN_FONT *font = JIX_WinWidgetFont(tab);
  if (!font) return false;
  *spec = JIX_WinFontSpec(font->attrs, font);
  return true;
}

// Works from the record alone, without a window, so the natural size can be had before the widget
// is realized. A null spec stands for a tab widget without its own font.
int bar_extent(const WIDGET_REC *tab) {
  ws::FontSpec spec;
  const bool own = tab_font(tab, &spec);
  return ws::tab_bar_extent(tab->native.tab.location, page_texts(tab), own ? &spec : nullptr);
}

// The page area takes the display area of the tab control.
void fit_page_area(WIDGET_REC *tab) {
  // The control is found through client_window, so this does nothing until the record carries the
  // page area.
  const ws::WindowId control = JIX_WinTabControl(tab);
  if (!control || !tab->client_window) return;
  const ws::Rect r = ws::tab_page_area(control);
  ws::move_window(tab->client_window, r.x, r.y);
  ws::resize_client(tab->client_window, r.width, r.height);
}

}  // namespace

bool JIX_WinIsTabPage(const WIDGET_REC *w) {
  return w && w->type == WIDGET_T_BASE && w->parent && w->parent->type == WIDGET_T_TAB;
}

// The page must have a parent. Siblings being destroyed are counted, which keeps the result usable
// as an index into the bar; a page that is not in the list gives the number of children.
int JIX_WinTabPageIndex(const WIDGET_REC *page) {
  int i = 0;
  for (const WIDGET_REC *c = page->parent->child; c && c != page; c = c->sibling) ++i;
  return i;
}

// The record has no field for the control: it is reached as the parent of the page area. A tab
// widget whose client and top window are the same has no such chain and gives 0, as does a null
// record or another widget type.
ws::WindowId JIX_WinTabControl(const WIDGET_REC *tab) {
  if (!tab || tab->type != WIDGET_T_TAB || !tab->client_window || tab->client_window == tab->top_window) return 0;
  return ws::parent_window(tab->client_window);
}

std::string JIX_WinTabPageText(const WIDGET_REC *page, int index) {
  if (page->title.slen > 0 && page->title.s)
    return std::string(page->title.s, static_cast<size_t>(page->title.slen));
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "Tab %d", index);
  return buffer;
}

// Takes the far edges of the pages and adds the bar to the width at locations 2 and 3, else to the
// height. Pages of 200 × 100 and 150 × 120 at the origin with a 24 pixel bar on top give 200 ×
// 144.
void JIX_WinTabNaturalSize(WIDGET_REC *tab) {
  int width = 0, height = 0;
  for (const WIDGET_REC *c = tab->child; c; c = c->sibling) {
    if (c->state & WSTATE_DESTROYING) continue;
    width = std::max(width, c->x + c->width);
    height = std::max(height, c->y + c->height);
  }
  const int location = tab->native.tab.location;
  const int bar = bar_extent(tab);
  if (location == 2 || location == 3)
    width += bar;
  else
    height += bar;
  // A size given by the program replaces the computed one, bar included, and nothing is added to
  // it. The screen size goes before xsize, and each direction is decided by itself.
  if (tab->scr_xsize > 0)
    width = tab->scr_xsize;
  else if (tab->xsize > 0)
    width = tab->xsize;
  if (tab->scr_ysize > 0)
    height = tab->scr_ysize;
  else if (tab->ysize > 0)
    height = tab->ysize;
  // The record keeps 16-bit sizes: without the clamp a width of 40000 would be stored as -25536.
  tab->width = static_cast<int16_t>(std::clamp(width, 0, 32767));
  tab->height = static_cast<int16_t>(std::clamp(height, 0, 32767));
}

// The reverse of the natural size: 200 × 144 with a 24 pixel bar leaves 200 × 120, or 176 × 144
// when the bar is at the side. An outer size smaller than the bar gives 0, not a negative area.
void JIX_WinTabDisplayArea(const WIDGET_REC *tab, int width, int height, int *area_width, int *area_height) {
  const int location = tab->native.tab.location;
  const int bar = bar_extent(tab);
  const bool side = location == 2 || location == 3;
  *area_width = std::max(0, width - (side ? bar : 0));
  *area_height = std::max(0, height - (side ? 0 : bar));
}

void JIX_WinCreateTab(WIDGET_REC *w) {
  auto &n = w->native.tab;
  WIDGET_REC *parent = w->parent;
  // With no parent window to live in, nothing is made and the widget stays unrealized.
  if (!parent->client_window) return;
  const int x = w->x, y = w->y + JIX_WinMenuOffset(parent);
  const int width = std::max<int>(0, w->width), height = std::max<int>(0, w->height);
  // The three windows are nested, holder around control around page area, so a later failure is
  // undone by destroying the holder alone. MSG_LONGJMP does not come back here, so the steps below
  // can count on the windows made before them.
  const ws::WindowId holder =
      make_window(kHolderClass, parent->client_window, TabWidgetWndProc, w, x, y, width, height);
  if (!holder) JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  const ws::WindowId control = make_window(kTabControlClass, holder, TabControlWndProc, w, 0, 0, width, height);
  if (!control || !ws::tab_bar_build(control, n.location)) {
    ws::destroy_window(holder);
    JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  }
  if (w->xflags & WA_INSENSITIVE) ws::set_window_enabled(control, false);
  const ws::WindowId pages = make_window(kHolderClass, control, page_area_proc, w, 0, 0, width, height);
  if (!pages) {
    ws::destroy_window(holder);
    JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  }
  // The tab labels are drawn in the tab widget's font; the pages keep the
  // default font their widgets start from.
  if (ws::FontSpec spec; tab_font(w, &spec)) {
    ws::set_window_font(control, &spec);
    if (ws::FontSpec plain; ws::default_font(&plain)) ws::set_window_font(pages, &plain);
  }
  // The record gets its windows only when all three exist, so a failure above leaves no dead
  // handles in it. It must have them before fit_page_area, which finds the control through
  // client_window.
  w->top_window = holder;
  w->client_window = pages;
  w->state |= WSTATE_REALIZED;
  // One tab per page, then the pages: all but the first unmapped.
  int i = 0;
  // Each tab takes the position of its page in the child list; later insertions and removals
  // address the bar by that same index.
  for (WIDGET_REC *c = w->child; c; c = c->sibling, ++i) ws::tab_insert(control, i, JIX_WinTabPageText(c, i));
  i = 0;
  for (WIDGET_REC *c = w->child; c; c = c->sibling, ++i) {
    if (c->state & WSTATE_DESTROYING) continue;
    // Unmapping comes before the realization, so that a later page is already marked hidden when
    // its windows are made.
    if (i > 0) JIX_WSI_SetMap(c, 0);
    JIX_WinRealizeBase(c);
    if (c->xflags & WA_INSENSITIVE) JIX_WSI_SetSensitive(c, 0);
  }
  ws::move_window(holder, x, y);
  ws::resize_client(holder, width, height);
  ws::move_window(control, 0, 0);
  ws::resize_client(control, width, height);
  // The display area depends on the size of the control and on its tabs, so this follows both the
  // insertions and the resizing.
  fit_page_area(w);
  if (!JIX_WinPropSetWidgetId(holder, static_cast<JIX_LONG>(w->id)))
    JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
  // The current tab asked for before realization.
  const int wanted = n.current_tab;
  // The field is set to the page that really shows before the switch, so the wanted index has to
  // be saved first.
  n.current_tab = 0;
  if (wanted != 0) JIX_WSI_SetTabCurrent(w, wanted);
}

void JIX_WinTabInsertPage(WIDGET_REC *page) {
  if (!JIX_WinIsTabPage(page)) return;
  WIDGET_REC *tab = page->parent;
  const ws::WindowId control = JIX_WinTabControl(tab);
  // A tab widget that is not realized has no bar yet; JIX_WinCreateTab enters this page with the
  // others later.
  if (!control) return;
  const int index = JIX_WinTabPageIndex(page);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", JIX_WinTabPageText(page, index).c_str());
  ws::tab_insert(control, index, buffer);
  // The only page stays mapped because it is the one that shows. In any other case another page is
  // showing, so the new one is hidden below.
  if (tab->child == page && !page->sibling) {
    if (tab->state & WSTATE_REALIZED) fit_page_area(tab);
    return;
  }
  JIX_WSI_SetMap(page, 0);
  // The bar moves its current tab along with the tabs before it.
  const int current = ws::tab_current(control);
  if (current >= 0) tab->native.tab.current_tab = current;
}

void JIX_WinTabRemovePage(WIDGET_REC *page) {
  if (!JIX_WinIsTabPage(page)) return;
  WIDGET_REC *tab = page->parent;
  const int current = JIX_WSI_GetTabCurrent(tab);
  const int p = JIX_WinTabPageIndex(page);
  // The switch comes before the tab is removed, while bar and child list still agree on their
  // indices. Removing the current page 2 of three selects page 1 first; a sole page has nothing to
  // give way to.
  if (p == current && child_count(tab) > 1) JIX_WSI_SetTabCurrent(tab, p == 0 ? 1 : p - 1);
  if (const ws::WindowId control = JIX_WinTabControl(tab)) {
    ws::tab_remove(control, p);
    // The page goes from the child list next: the bar's index is the one
    // the pages will have.
    tab->native.tab.current_tab = std::max(0, ws::tab_current(control));
  } else if (p < tab->native.tab.current_tab) {
    // Before realization the field holds only the index asked for, which moves down with its page:
    // with 2 wanted, removing page 0 makes it 1.
    --tab->native.tab.current_tab;
  }
  JIX_WinTabRepaintCurrent(tab);
}

void JIX_WinTabRepaintCurrent(WIDGET_REC *tab) {
  const int current = JIX_WSI_GetTabCurrent(tab);
  if (current < 0) return;
  WIDGET_REC *c = tab->child;
  // The walk stops at the end of the list, so an index past the last page finds nothing and no
  // paint is posted.
  for (int i = 0; c && i < current; ++i) c = c->sibling;
  if (!c || !c->top_window) return;
  int width = 0, height = 0;
  if (!ws::client_size(c->top_window, &width, &height)) return;
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = ws::Rect{0, 0, width, height};
  // Posted, not handled on the spot: the page is drawn when its queue is served, after the caller
  // has finished.
  ws::post_message(c->top_window, paint);
}

void JIX_WinCreateActiveX(WIDGET_REC *w) {
  auto &n = w->native.activex;
  const std::string identity = n.class_id.slen > 0 ? std::string(n.class_id.s, static_cast<size_t>(n.class_id.slen))
                                                   : std::string();
  const ws::WindowId parent = w->parent->client_window;
  JIX_HVID object = 0;
  void *window = JIX_MSComActiveXCreate(static_cast<int>(w->id),
                                        reinterpret_cast<void *>(static_cast<uintptr_t>(parent)), identity.c_str(),
                                        n.id_kind, &object);
  // Raised before any field is written, so a failed creation leaves the record without an object
  // or a window.
  if (!window) JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  n.object_id = object;
  const auto id = static_cast<ws::WindowId>(reinterpret_cast<uintptr_t>(window));
  // The control is a single window without a separate client area, so both fields name it.
  w->top_window = w->client_window = id;
  w->state |= WSTATE_REALIZED;
  ws::move_window(id, w->x, w->y);
  ws::resize_client(id, std::max<int>(0, w->width), std::max<int>(0, w->height));
  if (!JIX_WinPropSetWidgetId(id, static_cast<JIX_LONG>(w->id))) JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
}
