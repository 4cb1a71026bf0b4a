// The tab, font-name and text-size slots (w_tab_font.hpp).
#include "windows/native/w_tab_font.hpp"

#include <cstring>
#include <string>

#include "dgdevices/fonts/win_fonts.hpp"
#include "runtime/strings/string_text.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

constexpr int kFontNameBuffer = 1024;

using jix::string_text;

const JIX_WIN_FONT *font_of(const WIDGET_REC *w) { return JIX_WinWidgetFont(w); }

// The toolkit's default font as a font name.
std::string default_font_name() {
  // JIX_WinFontToName takes a JIX_WIN_FONT, so the system's spec is first copied into a local one.
  // A face name longer than the face field is cut by snprintf, not written past its end. No
  // default font, or one that cannot be named, gives "".
  ws::FontSpec spec;
  if (!ws::default_font(&spec)) return {};
  JIX_WIN_FONT font;
  std::snprintf(font.attrs.face, sizeof font.attrs.face, "%s", spec.face.c_str());
  font.attrs.height = spec.height;
  font.attrs.weight = spec.weight;
  font.attrs.italic = spec.italic ? 1 : 0;
  char buffer[kFontNameBuffer] = "";
  return JIX_WinFontToName(&font, buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

void JIX_WSI_GetFontName(WIDGET_REC *w, JIX_STRING *name) {
  std::string text;
  // The default name stands in only when there is no widget or no font for it. A widget whose font
  // exists but cannot be named reports "", because text is then left empty.
  if (const JIX_WIN_FONT *font = w ? font_of(w) : nullptr) {
    char buffer[kFontNameBuffer] = "";
    if (JIX_WinFontToName(font, buffer, sizeof buffer)) text = buffer;
  } else {
    text = default_font_name();
  }
  JIX_StrStore(name, text.c_str());
}

void JIX_WSI_GetStringSize(WIDGET_REC *w, JIX_STRING *text, JIX_STRING *font_name, int *width, int *height) {
  *width = *height = 0;
  // Holds the font made from a name. It is declared at function level because font is only a
  // borrowed pointer into it and must stay valid until the extent is measured below.
  JIX_WIN_FONT_HANDLE made;
  const JIX_WIN_FONT *font = nullptr;
  bool chosen = false;
  if (font_name) {
    made = JIX_WinCreateFontFromName(string_text(font_name).c_str());
    font = made.get();
    chosen = true;
  } else if (w && w->type != WIDGET_T_BASE && w->type != WIDGET_T_DRAW) {
    // The widget's own font (a table's, or one made from its font name).
    font = font_of(w);
    // A null font counts as chosen when the record holds a font name: the widget asked for a font
    // it did not get, so the result is 0 by 0 and not a size in the default font.
    chosen = font != nullptr || (JIX_WinHasWidgetFont(w->type) && w->native.head.font_name.slen > 0);
  }
  // A name that gives no font measures nothing; otherwise the default font
  // (null) serves.
  if (chosen && !font) return;
  const std::string s = string_text(text);
  int w_out = 0, h_out = 0;
  JIX_WinGetTextExtent(s.c_str(), font, &w_out, &h_out);
  *width = w_out;
  *height = h_out;
}

void JIX_WSI_SetTabCurrent(WIDGET_REC *tab, int index) {
  if (!tab || tab->type != WIDGET_T_TAB) return;
  // Once the tab has a control, the control holds the current index and the record's field is not
  // updated. Before that the record holds it. JIX_WSI_GetTabCurrent reads from the same two places
  // in the same order.
  if (const ws::WindowId control = JIX_WinTabControl(tab)) {
    ws::tab_set_current(control, index);
    ws::raise_pending();
  } else {
    tab->native.tab.current_tab = index;
  }
}

int JIX_WSI_GetTabCurrent(WIDGET_REC *tab) {
  // A tab without pages answers -1, although its current_tab starts at 0.
  if (!tab || tab->type != WIDGET_T_TAB || !tab->child) return -1;
  if (const ws::WindowId control = JIX_WinTabControl(tab)) return ws::tab_current(control);
  return tab->native.tab.current_tab;
}

void JIX_WSI_SetTabTitle(WIDGET_REC *b, JIX_STRING *title) {
  if (!JIX_WinIsTabPage(b)) return;
  if (b->title.slen > 0) JIX_StrDelete(&b->title, 1);
  b->title = JIX_STRING{};
  const std::string t = string_text(title);
  if (!t.empty()) JIX_StrStore(&b->title, t.c_str());
  WIDGET_REC *tab = b->parent;
  // The record already has the new title here, so a failure in the control leaves the record
  // changed and, as the message jumps out, skips the relayout below.
  if ((b->state & WSTATE_REALIZED) && JIX_WinTabControl(tab)) {
    if (!ws::tab_set_text(JIX_WinTabControl(tab), JIX_WinTabPageIndex(b), t))
      JIX_Message(JIX_M_WIDGET_TAB_TITLE_FAIL, MSG_LONGJMP);
  }
  JIX_WinWidgetRelayout(tab);
  JIX_WinTabRepaintCurrent(tab);
}

void JIX_WSI_SetTabMultiline(WIDGET_REC *tab, int flag) {
  if (!tab || tab->type != WIDGET_T_TAB) return;
  // The bar keeps one scrolling row: the mode is kept and reported.
  tab->native.tab.multiline = flag ? 1 : 0;
  // Without a control there is nothing to lay out yet, and the stored mode is enough.
  if (JIX_WinTabControl(tab)) JIX_WinWidgetRelayout(tab);
}

int JIX_WSI_GetTabMultiline(WIDGET_REC *tab) {
  return tab && tab->type == WIDGET_T_TAB && tab->native.tab.multiline ? 1 : 0;
}

void JIX_WinTabFontSlots(JIX_WSI_TABLE &t) {
  t.GetFontName = JIX_WSI_GetFontName;
  t.GetStringSize = JIX_WSI_GetStringSize;
  t.SetTabCurrent = JIX_WSI_SetTabCurrent;
  t.GetTabCurrent = JIX_WSI_GetTabCurrent;
  t.SetTabTitle = JIX_WSI_SetTabTitle;
  t.SetTabMultiline = JIX_WSI_SetTabMultiline;
  t.GetTabMultiline = JIX_WSI_GetTabMultiline;
}
