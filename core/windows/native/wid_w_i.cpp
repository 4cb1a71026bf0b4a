// The window-system interface table on the native-window layer (see
// wid_w_i.hpp): the slots the generic widget layer calls, each keeping its
// setting in the record and touching windows only for realized widgets; the
// window procedures of the widget windows; and the create slots, which make
// the record with what every type shares and what the generic layer reads
// back (the option and state bits of each type, a base's layout settings
// and menu bar, the value variable).
#include "windows/native/wid_w_i.hpp"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/dialogs/w_dialogs.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/native/w_tab_font.hpp"
#include "windows/dialogs/wid_w_oh.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/controls/w_values.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_geometry.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/w_size.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// The single drag record for the whole process, value-initialized before use. It has internal
// linkage, so code in other files reaches it only through the reference that JIX_WinDragState
// returns. What one caller writes there, the next one reads.
WIDGET_DRAG_STATE g_drag{};


// ---- Slots ---------------------------------------------------------------------

JIX_WSI_TABLE make_table() {
  // The empty braces value-initialize the table, so a function pointer that neither an assignment
  // below nor one of the helper calls fills stays null instead of holding garbage. A new member in
  // JIX_WSI_TABLE therefore still compiles without a line here, but its slot is then null. The
  // assignments go by member name, so their order matters only around the helpers that receive the
  // whole table.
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
  t.GetBaseLayout = JIX_WSI_GetBaseLayout;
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
  // Create, GetValue, SetValue and ComputeSize are arrays indexed by the WIDGET_T_ type code, so a
  // widget's type picks its function directly. With w->type equal to WIDGET_T_SLIDER, for example,
  // Create yields JIX_WSI_CreateSlider and ComputeSize yields JIX_WSI_ComputeSizeNatural. Create
  // gets no direct entry here for WIDGET_T_TABLE or WIDGET_T_STUB.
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
  // Despite the general name, this slot and GetListEvents below serve the combobox's setting, not
  // the list widget's.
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
  t.SetListTop = JIX_WSI_SetListTop;
  t.GetListTop = JIX_WSI_GetListTop;
  t.SetListSelect = JIX_WSI_SetListSelect;
  t.GetListSelect = JIX_WSI_GetListSelect;
  t.GetListMultiple = JIX_WSI_GetListMultiple;
  t.GetListNumber = JIX_WSI_GetListNumber;
  t.GetListNumVisible = JIX_WSI_GetListNumVisible;
  t.SetDroplistSelect = JIX_WSI_SetDroplistSelect;
  t.GetDroplistSelect = JIX_WSI_GetDroplistSelect;
  t.GetDroplistNumber = JIX_WSI_GetDroplistNumber;
  t.SetComboboxSelect = JIX_WSI_SetComboboxSelect;
  t.ComboboxAddItem = JIX_WSI_ComboboxAddItem;
  t.ComboboxDeleteItem = JIX_WSI_ComboboxDeleteItem;
  t.GetComboboxText = JIX_WSI_GetComboboxText;
  t.GetComboboxNumber = JIX_WSI_GetComboboxNumber;
  t.SetSliderMinMax = JIX_WSI_SetSliderMinMax;
  t.GetSliderMinMax = JIX_WSI_GetSliderMinMax;
  t.SetTextFlags = JIX_WSI_SetTextFlags;
  t.GetTextTopLine = JIX_WSI_GetTextTopLine;
  t.SetTextTopLine = JIX_WSI_SetTextTopLine;
  t.TextXYToOffset = JIX_WSI_TextXYToOffset;
  t.TextOffsetToXY = JIX_WSI_TextOffsetToXY;
  t.GetTextNumber = JIX_WSI_GetTextNumber;
  t.GetTextSelect = JIX_WSI_GetTextSelect;
  t.SetTextSelect = JIX_WSI_SetTextSelect;
  // The value getters cover fewer types than ComputeSize: BASE, LIST and TAB get no direct
  // assignment here. A type that gains a readable value needs its own entry, since no default
  // getter is put in for the rest.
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
  // Takes the table's address in the middle of the fill. The property sheet's Create, GetValue and
  // SetValue entries are already set, so whatever this call stores in them wins. Its ComputeSize
  // entry is assigned further down, so there the later line wins. Moving the call can change which
  // function ends up in a slot.
  PropSheetInstallSlots(&t);
  // The setters do not mirror the getters. LIST has a direct setter but no direct getter, while
  // DRAW, STUB and ACTIVEX have a getter but no direct setter.
  t.SetValue[WIDGET_T_BUTTON] = JIX_WSI_SetValueButton;
  t.SetValue[WIDGET_T_SLIDER] = JIX_WSI_SetValueSlider;
  t.SetValue[WIDGET_T_TEXT] = JIX_WSI_SetValueText;
  t.SetValue[WIDGET_T_LABEL] = JIX_WSI_SetValueLabel;
  t.SetValue[WIDGET_T_LIST] = JIX_WSI_SetValueList;
  t.SetValue[WIDGET_T_DROPLIST] = JIX_WSI_SetValueDroplist;
  t.SetValue[WIDGET_T_TABLE] = JIX_WSI_SetValueTable;
  t.SetValue[WIDGET_T_COMBOBOX] = JIX_WSI_SetValueCombobox;
  t.SetValue[WIDGET_T_TREE] = JIX_WSI_SetValueTree;
  // Types share one sizing function, which therefore has to tell them apart from what it is
  // passed. The property sheet is the exception and has its own.
  t.ComputeSize[WIDGET_T_BASE] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_BUTTON] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_SLIDER] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_TEXT] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_DRAW] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_LABEL] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_LIST] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_STUB] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_DROPLIST] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_TABLE] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_TAB] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_TREE] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_COMBOBOX] = JIX_WSI_ComputeSizeNatural;
  t.ComputeSize[WIDGET_T_PROPERTYSHEET] = JIX_WSI_ComputeSizePropertySheet;
  t.ComputeSize[WIDGET_T_ACTIVEX] = JIX_WSI_ComputeSizeNatural;
  // Runs after the direct TABLE entries of GetValue, SetValue and ComputeSize, so an entry this
  // helper writes replaces the one assigned above.
  table_slots(t);
  JIX_WinTabFontSlots(t);
  // These four come after the last helper call, so nothing later in the fill can replace them.
  t.OlhShowWindow = JIX_WSI_OlhShowWindow;
  t.OlhSetTopic = JIX_WSI_OlhSetTopic;
  t.OlhAppendText = JIX_WSI_OlhAppendText;
  t.OlhQuitHelp = JIX_WSI_OlhQuitHelp;
  return t;
}

}  // namespace

// True when the window maps back to a widget record. A window for which the lookup finds no record
// gives false.
bool widget_window(ws::WindowId window) { return JIX_WinWidgetFromWindow(window) != nullptr; }

// Maps a record's type to a window class name. w is read at once, so it must not be null. The
// result is a constant string that the caller must not free. Button, slider, text, label and list
// use the names of the predefined Windows control classes, in lower case, so a case-sensitive
// comparison must use this exact spelling.
const char *widget_window_class(const WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_BASE: return kTlbClass;
    case WIDGET_T_BUTTON: return "button";
    case WIDGET_T_SLIDER: return "scrollbar";
    case WIDGET_T_TEXT: return "edit";
    case WIDGET_T_LABEL: return "static";
    case WIDGET_T_LIST: return "listbox";
    case WIDGET_T_DRAW: return "JIXScrollClient";
    // Types without a case of their own share this class. A WIDGET_T_DROPLIST or WIDGET_T_TREE
    // record, for example, gets kWidgetClass, so the class name alone cannot tell such widgets
    // apart.
    default: return kWidgetClass;
  }
}

}  // namespace jix

using namespace jix;

// Filled once by running make_table during static initialization, and const afterwards, so slots
// cannot be swapped at run time. The order of initialization between source files is not fixed:
// another file's static initializer must not call through this table, and the helpers that
// make_table calls must not rely on other files' dynamically initialized objects.
const JIX_WSI_TABLE JIX_WSI_StaticTable = make_table();

// Hands out the shared object itself, not a copy. Callers must bind the result to a reference if
// their changes are to be kept; storing it in a plain variable changes only that copy.
WIDGET_DRAG_STATE &JIX_WinDragState() { return g_drag; }
