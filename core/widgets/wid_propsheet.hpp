// The property-sheet model: the components of a PROPERTYSHEET widget and
// their rows read from the components' property descriptors, which rows are
// shown, the current cell, row selection, column labels, the rows' values,
// the remembered value of the cell being edited, the sheet's events, and the
// window-system slots of property-sheet keywords. Free of any native window:
// the native sheet draws and edits the cells through these operations.
// Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"

// Property types (a descriptor's TYPE).
enum {
  PROPTYPE_USERDEF = 0,
  PROPTYPE_BOOLEAN,
  PROPTYPE_INTEGER,
  PROPTYPE_FLOAT,
  PROPTYPE_STRING,
  PROPTYPE_COLOR,
  PROPTYPE_LINESTYLE,
  PROPTYPE_SYMBOL,
  PROPTYPE_THICKNESS,
  PROPTYPE_ENUMLIST,
  PROPTYPE_FILLPATTERN
};

// Cell types; 0 is none.
enum {
  CELL_STRING = 1,
  CELL_ENUMLIST,
  CELL_BOOLEAN,
  CELL_NUMBER,
  CELL_NUMBER_STEP,
  CELL_NUMBER_RANGE,
  CELL_LINESTYLE,
  CELL_THICKNESS,
  CELL_SYMBOL,
  CELL_COLOR,
  CELL_FILLPATTERN,
  CELL_USERDEF
};

// Descriptor flags.
#define PD_HIDE 0x1
#define PD_SENSITIVE 0x2
#define PD_UNDEFINED 0x4
#define PD_VALID_RANGE 0x8
#define PD_ADVANCED_ONLY 0x10

// Row flags.
#define ROW_SHOWN 0x1
#define ROW_SELECTED 0x2
#define ROW_BOUNDED 0x4
#define ROW_STEPPED 0x8

// The sheet's hide settings.
#define PS_HIDE_USERDEF 0x1
#define PS_HIDE_ADVANCED_ONLY 0x2

typedef struct _property_info PROPERTY_INFO;
typedef int (*PROPERTY_HANDLER)(PROPERTY_INFO *row);
typedef int (*PROPERTY_CHOICE_HANDLER)(PROPERTY_INFO *row, int value);

// One row of one component.
struct _property_info {
  WIDGET_REC *sheet;
  JIX_HVID component;
  JIX_HVID descriptor;
  char *identifier;
  char name[1000];
  char *description;
  int32_t prop_type;
  int32_t flags;
  int32_t cell_type;
  int16_t cell_state;
  uint16_t row_flags;
  uint64_t editor;
  void *on_draw_item;
  PROPERTY_CHOICE_HANDLER on_set_choice;
  PROPERTY_HANDLER on_get_choice;
  PROPERTY_HANDLER on_commit;
  void *on_paint;
  PROPERTY_HANDLER on_measure;
  PROPERTY_HANDLER on_count;
  PROPERTY_VALUE value;
};

// The rows of one component in descriptor order; owns its rows.
typedef struct {
  PROPERTY_INFO **data;
  int64_t capacity;
  int64_t count;
} PROPERTY_LIST;

// One component of a sheet; holds one reference on it.
typedef struct {
  JIX_HVID component;
  PROPERTY_LIST *properties;
  PROPERTY_INFO *name_row;
} PROPSHEET_CACHE;

// The components of a sheet in the order of its VALUE; entry 0 is the
// reference component.
typedef struct _propsheet_cache_list {
  PROPSHEET_CACHE **data;
  int64_t capacity;
  int64_t count;
} PROPSHEET_CACHE_LIST;

// ---- The model (wid_propsheet.cpp) --------------------------------------------

PROPSHEET_CACHE_LIST *PropSheetCacheListNew(int action, JIX_ERRSTATE *errstate);
void PropSheetCacheListFree(PROPSHEET_CACHE_LIST **list);
int PropSheetCacheListAppend(PROPSHEET_CACHE_LIST *list, PROPSHEET_CACHE *entry, int action, JIX_ERRSTATE *errstate);
PROPSHEET_CACHE *PropSheetCacheListGet(PROPSHEET_CACHE_LIST *list, int64_t index);
PROPSHEET_CACHE *PropSheetCacheNew(int action, JIX_ERRSTATE *errstate);
void PropSheetCacheFree(PROPSHEET_CACHE *entry);
void PropSheetCacheFindName(PROPSHEET_CACHE *entry);
PROPERTY_INFO *PropSheetCacheGetProperty(PROPSHEET_CACHE_LIST *list, int64_t component, int64_t n, int shown_only);
int PropSheetCacheSameProperties(PROPSHEET_CACHE *a, PROPSHEET_CACHE *b);
int PropSheetCacheListSameProperties(PROPSHEET_CACHE_LIST *list);

PROPERTY_LIST *PropertyListNew(int action, JIX_ERRSTATE *errstate);
void PropertyListFree(PROPERTY_LIST **list);
int PropertyListAppend(PROPERTY_LIST *list, PROPERTY_INFO *row, int action, JIX_ERRSTATE *errstate);
PROPERTY_INFO *PropertyListGet(PROPERTY_LIST *list, int64_t index);
PROPERTY_INFO *PropertyListGetShown(PROPERTY_LIST *list, int64_t n);
int64_t PropertyListCountShown(PROPERTY_LIST *list);
PROPERTY_INFO *PropertyListFind(PROPERTY_LIST *list, const char *identifier, int64_t *index);
int PropertyListEqual(PROPERTY_LIST *a, PROPERTY_LIST *b);
int PropertyInfoEqual(PROPERTY_INFO *a, PROPERTY_INFO *b);

PROPERTY_INFO *PropertyInfoNew(int action, JIX_ERRSTATE *errstate);
void PropertyInfoFree(PROPERTY_INFO *row);
PROPERTY_LIST *PropertyListBuild(WIDGET_REC *sheet, JIX_HVID component, int action, JIX_ERRSTATE *errstate);
int PropertyInfoLoad(PROPERTY_INFO *row, WIDGET_REC *sheet, JIX_HVID component, JIX_HVID descriptor, int action,
                     JIX_ERRSTATE *errstate);
void PropertyInfoSetCellType(PROPERTY_INFO *row);
int PropSheetRefreshProperties(WIDGET_REC *sheet, PROPSHEET_CACHE *entry, JIX_VPTR which, int action,
                               JIX_ERRSTATE *errstate);

void StringListInit(STRING_LIST *list);
void StringListFree(STRING_LIST *list);
int StringListAdd(STRING_LIST *list, const char *text, int action, JIX_ERRSTATE *errstate);
int StringListCount(const STRING_LIST *list);
const char *StringListGet(const STRING_LIST *list, int n);
void StringListSetSelected(STRING_LIST *list, int n);
int StringListGetSelected(const STRING_LIST *list);

int PropertyInfoIsShown(PROPERTY_INFO *row);
int PropertyInfoIsSensitive(PROPERTY_INFO *row);
int PropertyInfoIsEditable(PROPERTY_INFO *row);
void PropSheetUpdateShown(PROPSHEET_CACHE_LIST *list);
int64_t PropSheetRowToIndex(WIDGET_REC *sheet, int64_t row);
int64_t PropSheetIndexToRow(WIDGET_REC *sheet, int64_t index);
PROPERTY_INFO *PropSheetSetCurrent(WIDGET_REC *sheet, int set_component, int64_t component, int set_property,
                                   int64_t property);
void PropSheetGetCurrent(WIDGET_REC *sheet, int64_t *component, int64_t *property, int as_row);
void PropertyInfoSetSelected(PROPERTY_INFO *row, int op);
void PropSheetSelectRows(WIDGET_REC *sheet, int64_t first, int64_t last, int shown_only, int op);
void PropSheetSelectIndex(WIDGET_REC *sheet, int64_t index, int op);
int64_t PropSheetCountSelected(WIDGET_REC *sheet, JIX_HVID component, PROPERTY_INFO **first);
void PropSheetComponentLabel(WIDGET_REC *sheet, int64_t index, char *buffer, int size);

// The create and SET_VALUE side: a new sheet's model from the creation
// arguments; a new component list from a VALUE (object references), built
// whole or not at all; the model freed with the widget's native part.
void PropSheetModelCreate(WIDGET_REC *sheet);
void PropSheetModelSetValue(WIDGET_REC *sheet, JIX_VPTR value);
void PropSheetModelFree(WIDGET_REC *sheet);
// The native layer's refresh and repaint (nothing for a sheet without a
// native window: the headless sheet has none).
void PropSheetRefresh(WIDGET_REC *sheet);
void PropSheetRedrawParts(WIDGET_REC *sheet, int parts);
int64_t PropSheetComponentCount(WIDGET_REC *sheet);
JIX_HVID PropSheetComponentId(WIDGET_REC *sheet, int64_t index);

// ---- Values (wid_propsheet_value.cpp) -------------------------------------------

int PropertyValueSetString(PROPERTY_VALUE *value, const char *text);
int PropertyInfoSetString(PROPERTY_INFO *row, const char *text);
int PropertyInfoSetUserdefText(PROPERTY_INFO *row, const char *text);
char *PropertyInfoGetString(PROPERTY_INFO *row, char *buffer, int size);
char *PropertyInfoGetUserdefText(PROPERTY_INFO *row, char *buffer, int size);
int PropertyInfoSetEnumIndex(PROPERTY_INFO *row, int n);
int PropertyInfoGetEnumIndex(PROPERTY_INFO *row);
int PropertyInfoSetRange(PROPERTY_INFO *row, double min, double max, double step);
int PropertyInfoSetIntRange(PROPERTY_INFO *row, JIX_LONG64 min, JIX_LONG64 max, JIX_LONG64 step);
int PropertyInfoGetRange(PROPERTY_INFO *row, double *min, double *max, double *step);
int PropertyInfoGetIntRange(PROPERTY_INFO *row, JIX_LONG64 *min, JIX_LONG64 *max, JIX_LONG64 *step);
int PropertyInfoSetDouble(PROPERTY_INFO *row, double x);
int PropertyInfoSetInteger(PROPERTY_INFO *row, JIX_LONG64 n);
double PropertyInfoGetDouble(PROPERTY_INFO *row);
JIX_LONG64 PropertyInfoGetInteger(PROPERTY_INFO *row);
double PropertyClampDouble(PROPERTY_INFO *row, double x);
JIX_LONG64 PropertyClampInteger(PROPERTY_INFO *row, JIX_LONG64 n);
double PropertySnapDouble(PROPERTY_INFO *row, double x);
JIX_LONG64 PropertySnapInteger(PROPERTY_INFO *row, JIX_LONG64 n);
int PropertyInfoSetLinestyle(PROPERTY_INFO *row, int n);
int PropertyInfoSetThickness(PROPERTY_INFO *row, int n);
int PropertyInfoSetSymbol(PROPERTY_INFO *row, int n);
int PropertyInfoGetLinestyle(PROPERTY_INFO *row);
int PropertyInfoGetThickness(PROPERTY_INFO *row);
int PropertyInfoGetSymbol(PROPERTY_INFO *row);
int PropertyInfoSetColor(PROPERTY_INFO *row, uint32_t rgb);
uint32_t PropertyInfoGetColor(PROPERTY_INFO *row);
int PropertyInfoSetFill(PROPERTY_INFO *row, int kind, int a, int b, int c);
int PropertyInfoGetFill(PROPERTY_INFO *row, int *kind, int *a, int *b, int *c);
int PropertyParseDouble(const char *text, double *out);
int PropertyParseInteger(const char *text, JIX_LONG64 *out);
double PropertyRoundNearInteger(double x);
int32_t PropertyNumberToTrackPos(double min, double max, double step, double x);
double PropertyNumberFromTrack(double min, double max, double step, int32_t position);
JIX_LONG64 PropertyIntegerToTrackPos(JIX_LONG64 min, JIX_LONG64 max, JIX_LONG64 step, JIX_LONG64 n);
JIX_LONG64 PropertyIntegerFromTrack(JIX_LONG64 min, JIX_LONG64 max, JIX_LONG64 step, JIX_LONG64 position);
const char *PropertySymbolName(int index);
JIX_VPTR PropertyListGetValue(PROPERTY_LIST *list, const char *identifier);
// Fills the row's handler slots by its cell type.
void PropertyInfoInstallHandlers(PROPERTY_INFO *row);
int PropSheetTextWidth(WIDGET_REC *sheet, const char *text);
int PropSheetRowHeight(WIDGET_REC *sheet);

// ---- Edit memory, events, slots (wid_propsheet_events.cpp) ----------------------

void PropSheetStoreEditValue(PROPERTY_INFO *row);
void PropSheetClearEditValue(WIDGET_REC *sheet);
void PropSheetCopyEditValue(WIDGET_REC *sheet, PROPERTY_INFO *row);
int PropSheetIsEditingOther(PROPERTY_INFO *row);
int PropertyInfoValueChanged(PROPERTY_INFO *row);
int PropSheetQueueChangeEvent(PROPERTY_INFO *row);
int PropSheetQueueSelectEvent(WIDGET_REC *sheet, PROPERTY_INFO *row);
int PropSheetQueueContextEvent(WIDGET_REC *sheet, int x, int y);

int JIX_WSI_PropertyValid(WIDGET_REC *sheet, const char *identifier);
JIX_VPTR GetPropertySheetValue(WIDGET_REC *sheet, JIX_HVID component, const char *identifier);
void JIX_WSI_SetMultipleProperties(WIDGET_REC *sheet, int16_t flag);
int JIX_WSI_GetMultipleProperties(WIDGET_REC *sheet);
int JIX_WSI_GetPropsheetNSelected(WIDGET_REC *sheet, JIX_HVID component);
JIX_VPTR JIX_WSI_GetPropsheetSelected(WIDGET_REC *sheet, JIX_HVID component);
void JIX_WSI_SetPropsheetSelected(WIDGET_REC *sheet, JIX_VPTR identifiers);
void JIX_WSI_SetHideAdvancedOnly(WIDGET_REC *sheet, int flag);
void JIX_WSI_SetHideUserdef(WIDGET_REC *sheet, int flag);
void JIX_WSI_SetPropsheetEditable(WIDGET_REC *sheet, int flag);
JIX_VPTR JIX_WSI_GetValuePropertySheet(WIDGET_REC *sheet);
// REFRESH_PROPERTY (slot 66) on the model: every component's rows.
void JIX_WSI_RefreshProperty(WIDGET_REC *sheet, JIX_VPTR identifiers);
// Fills the property-sheet slots of a table that has none.
void PropSheetInstallSlots(JIX_WSI_TABLE *table);
