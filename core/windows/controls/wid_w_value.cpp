// The value slots and the fillers of the controls (see wid_w_value.hpp).
#include "windows/controls/wid_w_value.hpp"

#include "windows/native/w_realize.hpp"
#include "windows/controls/wid_w_button.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/gui/w_utils.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

constexpr const char *kCrLf = "\r\n";
// The border of a combo box's open list, both sides together.
constexpr int kListBorders = 2;

const WIDGET_CREATE_ARGS &args() { return widget_create_args(); }
bool realized(const WIDGET_REC *w) { return w->top_window != 0; }
bool single_line(const WIDGET_REC *w) { return !(static_cast<uint32_t>(w->win_style) & wstyle::kEsMultiline); }


bool is_crlf(const std::string &s) { return s.size() == 2 && s[0] == '\r' && (s[1] == '\n' || s[1] == 'N'); }

// A STRING vector temporary of the strings; [''] when there are none.
JIX_VPTR string_vector(const std::vector<std::string> &strings) {
  const size_t n = std::max<size_t>(1, strings.size());
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_ZERO, &out));
  for (size_t i = 0; i < strings.size(); ++i)
    if (!strings[i].empty()) JIX_StrStore(&d[i], strings[i].c_str());
  return out;
}

// The value variable of w, made zeroed with the type's purpose when missing.
JIX_VPTR &value_var(WIDGET_REC *w) {
  JIX_VPTR &held = w->native.head.value_var;
  if (!held) {
    held = static_cast<JIX_VPTR>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_VARIABLE), JIX_WinValuePurpose(w->type)));
    *held = JIX_VARIABLE{};
  }
  return held;
}

// The value variable receives a copy of v (a temporary stays its owner's).
void keep_copy(WIDGET_REC *w, JIX_VPTR v) {
  JIX_VPTR held = value_var(w);
  JIX_Delvar(held);
  *held = JIX_VARIABLE{};
  JIX_WinCopyValue(v, held);
}

// The value variable takes the strings (moved in).
void keep_strings(WIDGET_REC *w, const std::vector<std::string> &strings) {
  JIX_VPTR built = string_vector(strings);
  JIX_VPTR held = value_var(w);
  JIX_Delvar(held);
  *held = JIX_VARIABLE{};
  JIX_VarCopy_strip(built, held, 1);
  JIX_Deltmp(built);
}

std::string first_string(JIX_VPTR v) {
  const std::vector<std::string> s = strings_of(v);
  return s.empty() ? std::string() : s.front();
}

// A copy of v as a temporary; the one-element empty vector without v.
JIX_VPTR copy_or_empty(JIX_VPTR v) {
  if (!v || v->type == JIX_TYP_UNDEF) return string_vector({});
  JIX_VPTR out = JIX_Gettmp();
  JIX_VarCopy(v, out);
  return out;
}

// Splits at every CR-LF pair; one at the very end adds no empty line.
std::vector<std::string> split_lines(const std::string &part) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < part.size()) {
    const size_t at = part.find(kCrLf, from);
    if (at == std::string::npos) {
      lines.push_back(part.substr(from));
      break;
    }
    lines.push_back(part.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

// The combo box of a droplist or combobox: its control window.
ws::WindowId combo_window(const WIDGET_REC *w) { return w->top_window; }

// The heights of a combo box: its selection field, an item, and the list's
// rows; the open list's height in pixels of count rows (at most limit).
int dropdown_height(ws::WindowId window, int rows, int limit, int *shown_rows) {
  const int hs = ws::item_height(window, -1), hi = std::max(1, ws::item_height(window, 0));
  int h = rows * hi + (hs + 4) + (kListBorders + 2);
  h = std::min(h, limit);
  *shown_rows = std::max(0, (h - (hs + 4) - (kListBorders + 2)) / hi);
  return h;
}

int screen_height() {
  ws::ScreenFacts f;
  return ws::screen_facts(&f, false) ? f.height : 0;
}

// Refills a combo box and selects its first item.
void fill_combo(ws::WindowId window, JIX_VPTR v) {
  ws::set_control_items(window, strings_of(v));
  ws::set_current_item(window, 0);
}

std::map<JIX_ULONG, int> &draw_indices() {
  static std::map<JIX_ULONG, int> m;
  return m;
}

bool has_own_window(const WIDGET_REC *w) {
  const WIDGET_REC *p = w->parent;
  const bool menu_parent = p->type == WIDGET_T_BUTTON ||
                           (p->type == WIDGET_T_BASE && (p->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)));
  return (!(w->state & WSTATE_MENU) || w->native.button.button_kind == 2) && !menu_parent;
}

}  // namespace

std::vector<std::string> strings_of(JIX_VPTR v) {
  std::vector<std::string> out;
  if (!v || v->type != JIX_TYP_STRING) return out;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    out.push_back(string_text(v->value.str));
    return out;
  }
  const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i) out.push_back(string_text(s[i]));
  return out;
}

}  // namespace jix

using namespace jix;

void JIX_WinDrawSetWindowIndex(WIDGET_REC *w, int index) {
  if (index < 0)
    draw_indices().erase(w->id);
  else
    draw_indices()[w->id] = index;
}

int JIX_WinDrawWindowIndex(WIDGET_REC *w) {
  auto it = draw_indices().find(w->id);
  return it == draw_indices().end() ? -1 : it->second;
}

void JIX_WinComboboxFitExtent(WIDGET_REC *w) {
  if (!w || !realized(w)) return;
  int widest = 0;
  for (const std::string &item : ws::control_items(combo_window(w))) {
    int width = 0, height = 0;
    JIX_WinGetTextExtent(item.c_str(), JIX_WinWidgetFont(w), &width, &height);
    widest = std::max(widest, width);
  }
  w->native.list.text_extent = widest + 4;
  ws::set_dropdown_extent(combo_window(w), widest + 4);
  if (w->state & WSTATE_DYNAMIC_RESIZE) JIX_WinWidgetRelayout(w);
}


void jix::JIX_WinKeepStrings(WIDGET_REC *w, const std::vector<std::string> &strings) {
  if (!strings.empty()) {
    keep_strings(w, strings);
    return;
  }
  if (JIX_VPTR held = w->native.head.value_var) {
    JIX_Delvar(held);
    w->native.head.value_var = nullptr;
    JIX_MemFree(held, JIX_WinValuePurpose(w->type), MSG_LONGJMP);
  }
}

// ---- GET_VALUE -----------------------------------------------------------------

JIX_VPTR JIX_WSI_GetValueButton(WIDGET_REC *w) {
  const auto &n = w->native.button;
  switch (n.value_kind) {
    case 1: return JIX_StrToSTRING(first_string(n.value_var).c_str());
    case 0: return JIX_StrToSTRING(w->parent->type == WIDGET_T_BUTTON ? "Menu" : "Button");
    default: JIX_Message(JIX_M_WIDGET_CNTGETBUTVAL, MSG_LONGJMP);
  }
  return nullptr;
}

JIX_VPTR JIX_WSI_GetValueSlider(WIDGET_REC *w) { return JIX_GettmpLong(w->native.slider.value); }

JIX_VPTR JIX_WSI_GetValueText(WIDGET_REC *w) {
  if (realized(w)) {
    const ws::WindowId c = w->top_window;
    ws::set_redraw(c, false);
    int s = 0, e = 0;
    ws::text_selection(c, &s, &e);
    const std::string text = ws::control_text(c);
    std::string part = text;
    if (args().u.text.use_text_select) {
      const size_t from = utf16_to_byte_offset(text, s), to = utf16_to_byte_offset(text, e);
      part = text.substr(from, to - from);
    }
    ws::set_redraw(c, true);
    return string_vector(split_lines(part));
  }
  const std::vector<std::string> held = strings_of(w->native.text.value_var);
  std::vector<std::string> out;
  if (held.size() >= 2 && (held[1].empty() || is_crlf(held[1]))) {
    // Stored with separators: every other element, n / 2 of them.
    for (size_t i = 0; i < held.size() / 2; ++i) out.push_back(held[2 * i]);
  } else {
    out = held;
  }
  return string_vector(out);
}

JIX_VPTR JIX_WSI_GetValueDraw(WIDGET_REC *w) {
  if (w->options & WOPT_DIRECT_GRAPHICS) return JIX_GettmpLong(realized(w) ? JIX_WinDrawWindowIndex(w) : -1);
  return JIX_GettmpObjRef(w->native.draw.object_window ? w->native.draw.object_id : 0);
}

JIX_VPTR JIX_WSI_GetValueLabel(WIDGET_REC *w) {
  if (realized(w)) return JIX_StrToSTRING(ws::control_text(w->top_window).c_str());
  return JIX_StrToSTRING(first_string(w->native.list.value_var).c_str());
}

JIX_VPTR JIX_WSI_GetValueStub(WIDGET_REC *w) {
  JIX_VPTR out = JIX_Gettmp();
  if (JIX_VPTR v = w->native.head.value_var) JIX_VarCopy_strip(v, out, 0);
  return out;
}

JIX_VPTR JIX_WSI_GetValueDroplist(WIDGET_REC *w) { return copy_or_empty(w->native.list.value_var); }

JIX_VPTR JIX_WSI_GetValueTable(WIDGET_REC *w) {
  TableNative &t = JIX_WinTableNative(w);
  Grid *grid = t.grid.get();
  if (!realized(w) || !t.editing || !grid || !args().u.text.use_text_select) return string_vector({});
  const ws::WindowId editor = grid->editor_window();
  int s = 0, e = 0;
  ws::text_selection(editor, &s, &e);
  const std::string text = ws::control_text(editor);
  const size_t from = utf16_to_byte_offset(text, s), to = utf16_to_byte_offset(text, e);
  return string_vector({text.substr(from, to - from)});
}

JIX_VPTR JIX_WSI_GetValueCombobox(WIDGET_REC *w) {
  if (!realized(w)) return copy_or_empty(w->native.list.value_var);
  return string_vector(ws::control_items(combo_window(w)));
}

JIX_VPTR JIX_WSI_GetValueActiveX(WIDGET_REC *w) { return JIX_GettmpObjRef(w->native.activex.object_id); }

// ---- SET_VALUE -----------------------------------------------------------------

void JIX_WSI_SetValueButton(WIDGET_REC *w) {
  const WIDGET_CREATE_ARGS &a = args();
  const int kind = a.u.button.value_kind;
  // An image is refused on a menu bar before anything changes, so the entry
  // keeps its label.
  if (kind == 2 && (w->parent->options & WOPT_MENUBAR)) JIX_Message(JIX_M_WIDGET_NOMENUBARIMAGE, MSG_LONGJMP);
  JIX_VPTR held = value_var(w);
  JIX_Delvar(held);
  *held = JIX_VARIABLE{};
  JIX_VarCopy_strip(a.value, held, 0);
  auto &n = w->native.button;
  n.value_kind = kind;
  if (kind == 2) {
    w->options |= WOPT_BITMAP;
    MakeButtonBitmaps(w);
  } else {
    w->options &= ~WOPT_BITMAP;
  }
  if (!has_own_window(w)) {
    // A menu entry: its item is made from the value at realization.
    if (realized(w)) w->win_style = 0;
    return;
  }
  const uint32_t old_type = static_cast<uint32_t>(w->win_style) & 0xF;
  auto style = static_cast<uint32_t>(w->win_style);
  if (kind == 2 && (w->options & WOPT_BITMAP)) {
    style |= wstyle::kBsOwnerDraw;
  } else {
    style &= ~wstyle::kBsOwnerDraw;
    if (old_type == wstyle::kBsCheckbox || old_type == wstyle::kBsRadio) style |= old_type;
  }
  w->win_style = static_cast<int32_t>(style);
  if (!realized(w)) return;
  // Between text and picture the button changes its kind of control.
  if (!JIX_WinRemakeControl(w)) {
    if (!(w->options & WOPT_BITMAP))
      ws::set_control_text(w->top_window, n.value_kind == 1 ? first_string(held) : std::string("Menu"));
    else
      JIX_WinShowButtonFace(w);
  }
  if (w->state & WSTATE_DYNAMIC_RESIZE) JIX_WinWidgetRelayout(w);
}

void JIX_WSI_SetValueSlider(WIDGET_REC *w) {
  auto &a = widget_create_args();
  auto &n = w->native.slider;
  const int lo = std::min(n.bar_start, n.bar_end), hi = std::max(n.bar_start, n.bar_end);
  a.u.slider.value = std::clamp(a.u.slider.value, lo, hi);
  n.value = a.u.slider.value;
  if (!realized(w)) return;
  JIX_WinSliderShowValue(w);
  if (ws::WindowId v = JIX_WinPropGetValueWindow(w->top_window)) ws::set_control_text(v, std::to_string(n.value));
}

void JIX_WSI_SetValueText(WIDGET_REC *w) {
  const WIDGET_CREATE_ARGS &a = args();
  auto &n = w->native.text;
  const bool single = single_line(w);
  const bool existed = n.value_var != nullptr;
  if (!existed) keep_strings(w, {std::string()});
  const int append = a.u.text.unused, no_newline = a.u.text.no_newline;
  n.append_setting = append;
  n.no_newline = no_newline;
  if (no_newline && !append && existed) {
    keep_copy(w, a.value);
  } else {
    std::vector<std::string> built;
    if (!realized(w) && append) built = strings_of(n.value_var);
    const std::vector<std::string> given = strings_of(a.value);
    if (no_newline) {
      std::string joined;
      for (const std::string &s : given) joined += s;
      built.push_back(joined);
    } else {
      for (size_t i = 0; i < given.size(); ++i) {
        if (i) built.emplace_back(kCrLf);
        built.push_back(given[i]);
      }
      built.emplace_back(single ? "" : kCrLf);
    }
    keep_strings(w, built);
  }
  if (realized(w)) FillTextWidget(w->top_window, n.value_var, append, single ? 1 : 0);
}

void FillTextWidget(ws::WindowId window, JIX_VPTR v, int append, int single) {
  if (!window) return;
  ws::set_redraw(window, false);
  if (!args().u.text.use_text_select) {
    if (append)
      ws::set_text_selection(window, -1, -1);
    else
      ws::set_control_text(window, std::string());
  }
  int p = 0, e = 0;
  ws::text_selection(window, &p, &e);
  for (const std::string &s : strings_of(v)) {
    if (single && is_crlf(s)) continue;
    ws::replace_selection(window, s);
  }
  ws::set_text_selection(window, p, p);
  ws::set_redraw(window, true);
}

void JIX_WSI_SetValueLabel(WIDGET_REC *w) {
  if (!realized(w)) {
    keep_copy(w, args().value);
    return;
  }
  ws::set_control_text(w->top_window, first_string(args().value));
  if (w->xsize == 0 && (w->state & WSTATE_DYNAMIC_RESIZE)) JIX_WinWidgetRelayout(w);
}

void JIX_WSI_SetValueList(WIDGET_REC *w) {
  keep_copy(w, args().value);
  if (!realized(w)) return;
  FillListBox(w->client_window, w->native.list.value_var);
  JIX_WinWidgetRelayout(w);
}

void FillListBox(ws::WindowId window, JIX_VPTR v) {
  if (!window) return;
  ws::set_control_items(window, strings_of(v));
}

void JIX_WSI_SetValueDroplist(WIDGET_REC *w) {
  keep_copy(w, args().value);
  if (!(w->state & WSTATE_REALIZED) || !realized(w)) return;
  w->native.list.dropdown_height = FillDroplist(combo_window(w), w->native.list.value_var);
  if (w->state & WSTATE_DYNAMIC_RESIZE) JIX_WinWidgetRelayout(w);
}

int FillDroplist(ws::WindowId window, JIX_VPTR v) {
  if (!v) return 0;
  fill_combo(window, v);
  const int hs = ws::item_height(window, -1);
  int rows = 0;
  const int h =
      dropdown_height(window, static_cast<int>(ws::control_items(window).size()), screen_height() - (hs + 4), &rows);
  ws::set_dropdown_rows(window, rows);
  return h;
}

void JIX_WSI_SetValueCombobox(WIDGET_REC *w) {
  keep_copy(w, args().value);
  auto &n = w->native.list;
  if ((w->state & WSTATE_REALIZED) && realized(w)) {
    n.dropdown_height = FillCombobox(combo_window(w), n.value_var);
    if (w->state & WSTATE_DYNAMIC_RESIZE) JIX_WinWidgetRelayout(w);
  }
  n.item_count = static_cast<int32_t>(strings_of(n.value_var).size());
  JIX_WinComboboxFitExtent(w);
}

int FillCombobox(ws::WindowId window, JIX_VPTR v) {
  if (!v) return 0;
  fill_combo(window, v);
  return SizeComboDropdown(window);
}

int SizeComboDropdown(ws::WindowId window) {
  const int hs = ws::item_height(window, -1), hi = std::max(1, ws::item_height(window, 0));
  const int count = std::max(10, static_cast<int>(ws::control_items(window).size()));
  const int limit = std::min(screen_height() / 2 - (hs + 4), 20 * hi + (hs + 4) + (kListBorders + 2));
  int rows = 0;
  const int h = dropdown_height(window, count, limit, &rows);
  ws::set_dropdown_rows(window, rows);
  return h;
}

void JIX_WSI_SetValueTable(WIDGET_REC *w) {
  TableNative &t = JIX_WinTableNative(w);
  Grid *grid = t.grid.get();
  if (!realized(w) || !t.editing || !grid || !args().u.text.use_text_select) return;
  const ws::WindowId editor = grid->editor_window();
  int s = 0, e = 0;
  ws::text_selection(editor, &s, &e);
  ws::replace_selection(editor, first_string(args().value));
  ws::set_text_selection(editor, s, s);
}

void TableCancelEdit(Grid *grid, WIDGET_REC *w) {
  TableNative &t = JIX_WinTableNative(w);
  if (!t.editing) return;
  t.edit_col = t.edit_row = -1;
  grid->end_edit();
  t.editing = false;
  grid->edit_finished();
}
