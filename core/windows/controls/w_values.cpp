// The slots of the item and text widgets (w_values.hpp).
#include "windows/controls/w_values.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "runtime/memory/process_lifetime.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/controls/w_controls.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

constexpr uint32_t kLbsMultipleSel = 0x8;
constexpr const char *kEditBuffer = "EDIT buffer";

// What the slots keep of a list, droplist or combobox beside its record:
// a list's selection, the items a droplist and a combobox select once
// realized.
struct ItemState {
  std::vector<JIX_LONG> list_selection;
  int droplist_select = 0;
  int combo_select = 0;
};

std::map<JIX_ULONG, ItemState> &item_states() {
  static ProcessLifetime<std::map<JIX_ULONG, ItemState>> states;
  return *states;
}
ItemState &state_of(const WIDGET_REC *w) { return item_states()[w->id]; }

// The control of a realized widget (0: none).
ws::WindowId control(const WIDGET_REC *w) { return w ? w->top_window : ws::kNoWindow; }
int item_count(ws::WindowId window) { return static_cast<int>(ws::control_items(window).size()); }

bool multiple(const WIDGET_REC *w) {
  return (static_cast<uint32_t>(w->win_style) & (kLbsMultipleSel | wstyle::kLbsExtendedSel)) != 0;
}

// A list shows the selection kept: every index in range marked (a list
// selecting one item: the first index, or none when it is out of range).
void show_list_selection(WIDGET_REC *w) {
  const std::vector<JIX_LONG> &sel = state_of(w).list_selection;
  const ws::WindowId c = control(w);
  if (sel.empty() || !c) return;
  const int n = item_count(c);
  if (multiple(w)) {
    ws::set_item_selected(c, -1, false);
    for (const JIX_LONG i : sel)
      if (i >= 0 && i < n) ws::set_item_selected(c, static_cast<int>(i), true);
  } else {
    ws::set_current_item(c, sel.front() >= 0 && sel.front() < n ? static_cast<int>(sel.front()) : -1);
  }
}

// A combobox's items: its control's, or before realization its value's.
int combobox_items(const WIDGET_REC *w) {
  if (const ws::WindowId c = control(w)) return item_count(c);
  return static_cast<int>(strings_of(w->native.list.value_var).size());
}

// A realized text widget's text ("" for none).
std::string edit_text(const WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  return c ? ws::control_text(c) : std::string();
}

// The lines of a text, each without its line break and the "\r" of it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find('\n', from);
    std::string_view line = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    if (at != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return lines;
}

// A realized vertical slider holds its maximum at the start (the top).
bool limits_exchanged(const WIDGET_REC *w) { return w->native.slider.vertical && (w->state & WSTATE_REALIZED); }

}  // namespace

int JIX_WinTextLineOffset(const std::string &text, int column, int line) {
  if (text.empty() || line < 0 || column < 0) return -1;
  const std::vector<std::string_view> lines = lines_of(text);
  if (line >= static_cast<int>(lines.size())) return -1;
  long offset = 0;
  for (int i = 0; i < line; ++i) offset += static_cast<long>(lines[static_cast<std::size_t>(i)].size()) + 1;
  if (column > static_cast<int>(lines[static_cast<std::size_t>(line)].size())) return -1;
  return static_cast<int>(offset + column);
}

void JIX_WinTextOffsetLine(const std::string &text, int offset, int *column, int *line) {
  *column = *line = -1;
  if (text.empty() || offset < 0) return;
  long rest = offset;
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const long length = static_cast<long>(lines[i].size());
    if (rest < length + 1) {
      *column = static_cast<int>(rest);
      *line = static_cast<int>(i);
      return;
    }
    rest -= length + 1;
  }
}

}  // namespace jix

using namespace jix;

// ---- Lists ---------------------------------------------------------------------

void JIX_WSI_SetListTop(WIDGET_REC *w, int index) {
  const ws::WindowId c = control(w);
  if (!c || index < 0 || index > item_count(c) || index == ws::top_item(c)) return;
  ws::set_top_item(c, index);
}

int JIX_WSI_GetListTop(WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  return c ? ws::top_item(c) : 0;
}

void JIX_WSI_SetListSelect(WIDGET_REC *w, JIX_LONG *indices, int count) {
  if (!w || count <= 0) return;
  state_of(w).list_selection.clear();
  JIX_WinListSelectionStore(w, indices, count);
  show_list_selection(w);
}

JIX_LONG *JIX_WSI_GetListSelect(WIDGET_REC *w, int *count) {
  *count = 0;
  if (!w) return nullptr;
  std::vector<JIX_LONG> &sel = state_of(w).list_selection;
  if (const ws::WindowId c = control(w)) {
    sel.clear();
    if (multiple(w)) {
      for (const int i : ws::selected_items(c)) sel.push_back(i);
    } else {
      sel.push_back(ws::current_item(c));
    }
  }
  *count = static_cast<int>(sel.size());
  return sel.empty() ? nullptr : sel.data();
}

void JIX_WinListSelectionStore(WIDGET_REC *w, const JIX_LONG *indices, int count) {
  if (!w || !indices || count <= 0) return;
  std::vector<JIX_LONG> &sel = state_of(w).list_selection;
  sel.insert(sel.end(), indices, indices + count);
}

int JIX_WSI_GetListMultiple(WIDGET_REC *w) { return w && multiple(w) ? 1 : 0; }

int JIX_WSI_GetListNumber(WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  return c ? item_count(c) : 0;
}

int JIX_WSI_GetListNumVisible(WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  if (!c) return 0;
  const int row = ws::item_height(c, 0);
  return row > 0 ? static_cast<int>(static_cast<double>(ws::item_area_height(c)) / row + 0.5) : 0;
}

// ---- Droplists ---------------------------------------------------------------------

void JIX_WSI_SetDroplistSelect(WIDGET_REC *w, int index) {
  if (!w) return;
  if (const ws::WindowId c = control(w))
    ws::set_current_item(c, index);
  else
    state_of(w).droplist_select = index;
}

int JIX_WSI_GetDroplistSelect(WIDGET_REC *w) {
  if (!w) return -1;
  if (const ws::WindowId c = control(w)) return ws::current_item(c);
  return state_of(w).droplist_select;
}

int JIX_WSI_GetDroplistNumber(WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  return c ? item_count(c) : -1;
}

// ---- Comboboxes ---------------------------------------------------------------------

void JIX_WSI_SetComboboxSelect(WIDGET_REC *w, int index) {
  if (!w || index < 0 || index >= combobox_items(w)) return;
  if (const ws::WindowId c = control(w)) {
    // The change is the program's: the box reports it neither now nor when
    // the user picks the same item.
    ComboboxSetLastSelect(w, index);
    ws::set_current_item(c, index);
  } else {
    state_of(w).combo_select = index;
  }
}

void JIX_WSI_ComboboxAddItem(WIDGET_REC *w, JIX_STRING *item, int index) {
  if (!w) return;
  const std::string text = item ? string_text(*item) : std::string();
  if (const ws::WindowId c = control(w)) {
    const int n = item_count(c);
    if (index < -1 || index > n) return;
    ws::insert_item(c, index, text);
    ++w->native.list.item_count;
    JIX_WinComboboxFitExtent(w);
    if (w->native.list.item_count == 1) ws::set_current_item(c, 0);
    return;
  }
  std::vector<std::string> items = strings_of(w->native.list.value_var);
  const int n = static_cast<int>(items.size());
  if (index == -1) index = n;
  if (index < 0 || index > n) return;
  items.insert(items.begin() + index, text);
  JIX_WinKeepStrings(w, items);
}

void JIX_WSI_ComboboxDeleteItem(WIDGET_REC *w, int index) {
  if (!w) return;
  if (const ws::WindowId c = control(w)) {
    const int n = item_count(c);
    if (index == -1) index = n - 1;
    if (index < 0 || index >= n) return;
    ws::remove_item(c, index);
    --w->native.list.item_count;
    if (index == 0) ws::set_current_item(c, 0);
    JIX_WinComboboxFitExtent(w);
    return;
  }
  std::vector<std::string> items = strings_of(w->native.list.value_var);
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  if (index == -1) index = n - 1;
  if (index < 0 || index >= n) return;
  items.erase(items.begin() + index);
  JIX_WinKeepStrings(w, items);
}

JIX_VPTR JIX_WSI_GetComboboxText(WIDGET_REC *w) {
  if (!w) return JIX_StrToSTRING("");
  if (const ws::WindowId c = control(w)) return JIX_StrToSTRING(ws::control_text(c).c_str());
  const std::vector<std::string> items = strings_of(w->native.list.value_var);
  const int k = state_of(w).combo_select;
  return JIX_StrToSTRING(k >= 0 && k < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(k)].c_str()
                                                                      : "");
}

int JIX_WSI_GetComboboxNumber(WIDGET_REC *w) { return w ? combobox_items(w) : -1; }

// ---- Sliders ---------------------------------------------------------------------------

void JIX_WSI_GetSliderMinMax(WIDGET_REC *w, int *minimum, int *maximum) {
  if (!w) return;
  const bool x = limits_exchanged(w);
  *minimum = x ? w->native.slider.bar_end : w->native.slider.bar_start;
  *maximum = x ? w->native.slider.bar_start : w->native.slider.bar_end;
}

void JIX_WSI_SetSliderMinMax(WIDGET_REC *w, int min_given, int minimum, int max_given, int maximum) {
  if (!w) return;
  auto &n = w->native.slider;
  const bool x = limits_exchanged(w);
  if (min_given) (x ? n.bar_end : n.bar_start) = minimum;
  if (max_given) (x ? n.bar_start : n.bar_end) = maximum;
  // The value label takes the width of the new limits' texts; the value is
  // set again, kept inside the new range.
  widget_create_args().u.slider.value = n.value;
  if (w->top_window && JIX_WinPropGetValueWindow(w->top_window)) JIX_WinMoveSlider(w);
  JIX_WSI_SetValueSlider(w);
}

// ---- Texts -----------------------------------------------------------------------------

void JIX_WSI_SetTextFlags(WIDGET_REC *w, int bits) {
  const ws::WindowId c = control(w);
  if (!c) return;
  constexpr uint64_t kBits = WOPT_EDITABLE | WOPT_ALL_EVENTS;
  w->options = (w->options & ~kBits) | (static_cast<uint64_t>(static_cast<uint32_t>(bits)) & kBits);
  ws::set_read_only(c, !(w->options & WOPT_EDITABLE));
}

int JIX_WSI_GetTextTopLine(WIDGET_REC *w) {
  const ws::WindowId c = control(w);
  return c ? ws::first_visible_line(c) : 0;
}

void JIX_WSI_SetTextTopLine(WIDGET_REC *w, int line) {
  if (const ws::WindowId c = control(w)) ws::scroll_lines(c, line - ws::first_visible_line(c));
}

int JIX_WSI_TextXYToOffset(WIDGET_REC *w, int column, int line) {
  return control(w) ? JIX_WinTextLineOffset(edit_text(w), column, line) : -1;
}

void JIX_WSI_TextOffsetToXY(WIDGET_REC *w, int offset, int *column, int *line) {
  *column = *line = -1;
  if (control(w)) JIX_WinTextOffsetLine(edit_text(w), offset, column, line);
}

int JIX_WSI_GetTextNumber(WIDGET_REC *w) {
  return control(w) ? static_cast<int>(text_offset_length(edit_text(w))) : 0;
}

void JIX_WSI_GetTextSelect(WIDGET_REC *w, int *offset, int *length) {
  *offset = *length = 0;
  if (!control(w)) return;
  long from = 0;
  const long span = TextGetSel(w, &from, nullptr);
  *offset = static_cast<int>(from);
  *length = static_cast<int>(span);
}

void JIX_WSI_SetTextSelect(WIDGET_REC *w, int offset, int length) {
  const ws::WindowId c = control(w);
  if (!c) return;
  const std::string text = edit_text(w);
  if (text.empty()) return;
  const long all = text_offset_length(text);
  const long from = offset < 1 ? 0 : std::min<long>(offset, all);
  const long to = length < 1 ? from : std::min<long>(from + length, all);
  ws::set_text_selection(c, static_cast<int>(text_offset_to_utf16(text, from)),
                         static_cast<int>(text_offset_to_utf16(text, to)));
}

char *JIX_WinTextBuffer(ws::WindowId window) {
  if (!window) return nullptr;
  const std::string text = ws::control_text(window);
  if (text.empty()) return nullptr;
  auto *buffer = static_cast<char *>(JIX_MemAllocMSG_LONGJMP(text.size() + 1, kEditBuffer));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

// ---- Realization -----------------------------------------------------------------------

void JIX_WinShowStagedSelection(WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_LIST: show_list_selection(w); break;
    case WIDGET_T_DROPLIST: JIX_WSI_SetDroplistSelect(w, state_of(w).droplist_select); break;
    case WIDGET_T_COMBOBOX:
      w->native.list.item_count = combobox_items(w);
      JIX_WSI_SetComboboxSelect(w, state_of(w).combo_select);
      break;
    default: break;
  }
}

void JIX_WinItemStateFree(WIDGET_REC *w) { item_states().erase(w->id); }
