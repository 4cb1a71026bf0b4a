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
#include "windows/w_propsheet_rows.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/w_accel.hpp"
#include "windows/w_bitmap.hpp"
#include "windows/w_dialogs.hpp"
#include "windows/wid_w_cb.hpp"
#include "windows/wid_w_cb_table.hpp"
#include "windows/w_containers.hpp"
#include "windows/w_tab_font.hpp"
#include "windows/wid_w_oh.hpp"
#include "windows/wid_w_cb_tree.hpp"
#include "windows/w_tree.hpp"
#include "windows/wid_w_grid.hpp"
#include "windows/wid_w_value.hpp"
#include "windows/wid_w_button.hpp"
#include "windows/wid_w_nav.hpp"
#include "windows/wid_w_proc.hpp"
#include "windows/wid_w_view.hpp"
#include "windows/w_init.hpp"
#include "windows/w_propsheet_layout.hpp"
#include "windows/win_services.hpp"
#include "windows/w_events.hpp"
#include "windows/w_geometry.hpp"
#include "windows/w_lifecycle.hpp"
#include "windows/w_realize.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

WIDGET_DRAG_STATE g_drag{};

bool is_base(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE; }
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
void size_tab(WIDGET_REC *w) { JIX_WinTabNaturalSize(w); }
void size_tree(WIDGET_REC *w) { natural(w, 200, 200, true); }
void size_activex(WIDGET_REC *w) { natural(w, 100, 100, true); }


// ---- Values kept here: a tree node's text, the other types' in
// wid_w_value.cpp ------------------------------------------------------------

// A realized vertical slider holds its maximum at the start (the top).
bool limits_exchanged(const WIDGET_REC *w) { return w->native.slider.vertical && (w->state & WSTATE_REALIZED); }

void set_slider_min_max(WIDGET_REC *w, int min_given, int minimum, int max_given, int maximum) {
  auto &n = w->native.slider;
  const bool x = limits_exchanged(w);
  if (min_given) (x ? n.bar_end : n.bar_start) = minimum;
  if (max_given) (x ? n.bar_start : n.bar_end) = maximum;
}

void get_slider_min_max(WIDGET_REC *w, int *minimum, int *maximum) {
  const bool x = limits_exchanged(w);
  *minimum = x ? w->native.slider.bar_end : w->native.slider.bar_start;
  *maximum = x ? w->native.slider.bar_start : w->native.slider.bar_end;
}


// ---- Slots ---------------------------------------------------------------------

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




JIX_WSI_TABLE make_table() {
  JIX_WSI_TABLE t{};
  t.Lock = JIX_WSI_Lock;
  t.Unlock = JIX_WSI_Unlock;
  t.Realize = JIX_WSI_Realize;
  t.Destroy = JIX_WSI_Destroy;
  t.SetSensitive = JIX_WSI_SetSensitive;
  t.SetUpdate = JIX_WSI_SetUpdate;
  t.SetRedraw = JIX_WSI_SetRedraw;
  t.SetMap = JIX_WSI_SetMap;
  t.ProcessEvents = JIX_WSI_ProcessEvents;
  t.CommandInputPending = JIX_WSI_CommandInputPending;
  t.Show = JIX_WSI_Show;
  t.Iconify = JIX_WSI_Iconify;
  t.GetVersion = JIX_WSI_GetVersion;
  t.SetHourglass = JIX_WSI_SetHourglass;
  t.DialogMessage = JIX_WSI_DialogMessage;
  t.DialogPickfile = JIX_WSI_DialogPickfile;
  t.DialogPrinterSetup = JIX_WSI_DialogPrinterSetup;
  t.DialogPrintJob = JIX_WSI_DialogPrintJob;
  t.SetInputFocus = JIX_WSI_SetInputFocus;
  t.SetTabMode = JIX_WSI_SetTabMode;
  t.GetTabMode = JIX_WSI_GetTabMode;
  t.SetTimer = JIX_WSI_SetTimer;
  t.GetGeometry = JIX_WSI_GetGeometry;
  t.GetSystemColors = JIX_WSI_GetSystemColors;
  t.GetSensitive = JIX_WSI_GetSensitive;
  t.SetOffset = JIX_WSI_SetOffset;
  t.SetScreenSize = JIX_WSI_SetScreenSize;
  t.SetSize = JIX_WSI_SetSize;
  t.SetDrawSize = JIX_WSI_SetDrawSize;
  t.SetTrackingEvents = JIX_WSI_SetTrackingEvents;
  t.GetDrawView = JIX_WSI_GetDrawView;
  t.SetDrawView = JIX_WSI_SetDrawView;
  t.DisplayContextMenu = JIX_WSI_DisplayContextMenu;
  t.SetKbrdFocusEvents = JIX_WSI_SetKbrdFocusEvents;
  t.GetPixelsPerMM = JIX_WSI_GetPixelsPerMM;
  t.UpdateTooltip = JIX_WSI_UpdateTooltip;
  t.GetNativeWindow = JIX_WSI_GetNativeWindow;
  t.DisplayAvailable = JIX_WSI_DisplayAvailable;
  t.GetBaseLayout = base_layout;
  t.IsFloating = JIX_WSI_IsFloating;
  t.IsModal = JIX_WSI_IsModal;
  t.GetTreeSelect = JIX_WSI_GetTreeSelect;
  t.GetTreeChecked = JIX_WSI_GetTreeChecked;
  t.SetTreeChecked = JIX_WSI_SetTreeChecked;
  t.GetTreeExpanded = JIX_WSI_GetTreeExpanded;
  t.GetTreeBitmap = JIX_WSI_GetTreeBitmap;
  t.SetTreeSelect = JIX_WSI_SetTreeSelect;
  t.SetTreeExpanded = JIX_WSI_SetTreeExpanded;
  t.SetTreeBitmap = JIX_WSI_SetTreeBitmap;
  t.SetTreeVisible = JIX_WSI_SetTreeVisible;
  t.SetTreeIndex = JIX_WSI_SetTreeIndex;
  t.Create[WIDGET_T_BASE] = JIX_WSI_CreateBase;
  t.Create[WIDGET_T_BUTTON] = JIX_WSI_CreateButton;
  t.Create[WIDGET_T_SLIDER] = JIX_WSI_CreateSlider;
  t.Create[WIDGET_T_TEXT] = JIX_WSI_CreateText;
  t.Create[WIDGET_T_DRAW] = JIX_WSI_CreateDraw;
  t.Create[WIDGET_T_LABEL] = JIX_WSI_CreateLabel;
  t.Create[WIDGET_T_LIST] = JIX_WSI_CreateList;
  t.Create[WIDGET_T_DROPLIST] = JIX_WSI_CreateDroplist;
  t.Create[WIDGET_T_TAB] = JIX_WSI_CreateTab;
  t.Create[WIDGET_T_TREE] = JIX_WSI_CreateTree;
  t.Create[WIDGET_T_COMBOBOX] = JIX_WSI_CreateCombobox;
  t.Create[WIDGET_T_PROPERTYSHEET] = JIX_WSI_CreatePropertySheet;
  t.Create[WIDGET_T_ACTIVEX] = JIX_WSI_CreateActiveX;
  t.SetListEvents = JIX_WSI_SetListEvents;
  t.TlbGetSize = JIX_WSI_TlbGetSize;
  t.TlbGetOffset = JIX_WSI_TlbGetOffset;
  t.TlbSetOffset = JIX_WSI_TlbSetOffset;
  t.TlbSetTitle = JIX_WSI_TlbSetTitle;
  t.SetDefaultCancel = JIX_WSI_SetDefaultCancel;
  t.SetTlbEvents = JIX_WSI_SetTlbEvents;
  t.SetButton = JIX_WSI_SetButton;
  t.GetButtonSet = JIX_WSI_GetButtonSet;
  t.SetPushbuttonEvents = JIX_WSI_SetPushbuttonEvents;
  t.SetButtonImage = JIX_WSI_SetButtonImage;
  t.SetDrawEvents = JIX_WSI_SetDrawEvents;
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
  t.GetValue[WIDGET_T_TREE] = JIX_WSI_GetValueTree;
  t.GetValue[WIDGET_T_PROPERTYSHEET] = JIX_WSI_GetValuePropertySheet;
  t.SetValue[WIDGET_T_PROPERTYSHEET] = JIX_WSI_SetValuePropertySheet;
  PropSheetInstallSlots(&t);
  t.SetValue[WIDGET_T_BUTTON] = JIX_WSI_SetValueButton;
  t.SetValue[WIDGET_T_SLIDER] = JIX_WSI_SetValueSlider;
  t.SetValue[WIDGET_T_TEXT] = JIX_WSI_SetValueText;
  t.SetValue[WIDGET_T_LABEL] = JIX_WSI_SetValueLabel;
  t.SetValue[WIDGET_T_LIST] = JIX_WSI_SetValueList;
  t.SetValue[WIDGET_T_DROPLIST] = JIX_WSI_SetValueDroplist;
  t.SetValue[WIDGET_T_TABLE] = JIX_WSI_SetValueTable;
  t.SetValue[WIDGET_T_COMBOBOX] = JIX_WSI_SetValueCombobox;
  t.SetValue[WIDGET_T_TREE] = JIX_WSI_SetValueTree;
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
  t.ComputeSize[WIDGET_T_PROPERTYSHEET] = JIX_WSI_ComputeSizePropertySheet;
  t.ComputeSize[WIDGET_T_ACTIVEX] = size_activex;
  table_slots(t);
  JIX_WinTabFontSlots(t);
  t.OlhShowWindow = JIX_WSI_OlhShowWindow;
  t.OlhSetTopic = JIX_WSI_OlhSetTopic;
  t.OlhAppendText = JIX_WSI_OlhAppendText;
  t.OlhQuitHelp = JIX_WSI_OlhQuitHelp;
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

WIDGET_DRAG_STATE &JIX_WinDragState() { return g_drag; }
