// The property sheet's edit memory and events, and the window-system slots
// of the property-sheet keywords of WIDGET_CONTROL and WIDGET_INFO, on the
// model (see wid_propsheet.hpp).
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"

namespace {

auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }
bool is_sheet(const WIDGET_REC *w) { return w && w->type == WIDGET_T_PROPERTYSHEET; }
bool is_text_kind(int kind) { return kind == CELL_STRING || kind == CELL_USERDEF; }

PROPSHEET_CACHE *entry_of(WIDGET_REC *sheet, JIX_HVID component) {
  PROPSHEET_CACHE_LIST *list = is_sheet(sheet) ? part(sheet).components : nullptr;
  for (int64_t i = 0; list && i < list->count; ++i)
    if (list->data[i]->component == component) return list->data[i];
  return nullptr;
}

// Writes a field of an event's image at the offset of its tag.
template <class T> void put(WIDGET_EVENT_NODE *node, JIX_STRUCT_DEF *sdef, int tag, const T &value) {
  std::memcpy(node->data.bytes + sdef->tags[tag].offset, &value, sizeof value);
}

JIX_STRING owned(const char *text) {
  JIX_STRING s{};
  if (text && *text) JIX_StrStore(&s, text);
  return s;
}

// Tags of the two property-sheet events: ID, TOP, HANDLER, TYPE, COMPONENT,
// IDENTIFIER, then PROPTYPE and SET_DEFINED, or NSELECTED.
enum { kTagType = 3, kTagComponent, kTagIdentifier, kTagPropType, kTagSetDefined, kTagNSelected = 6 };

}  // namespace

// ---- Edit memory ---------------------------------------------------------------------

void PropSheetClearEditValue(WIDGET_REC *sheet) {
  auto &p = part(sheet);
  p.edit_window = 0;
  if (is_text_kind(p.edit_value.kind)) {
    if (p.edit_value.u.text) JIX_MemFree(p.edit_value.u.text, "Property String", MSG_RET);
    p.edit_value.u.text = nullptr;
  } else {
    std::memset(&p.edit_value, 0, sizeof p.edit_value);
  }
}

void PropSheetCopyEditValue(WIDGET_REC *sheet, PROPERTY_INFO *row) {
  auto &p = part(sheet);
  p.edit_window = row->editor;
  if (is_text_kind(row->value.kind)) {
    if (!is_text_kind(p.edit_value.kind)) std::memset(&p.edit_value, 0, sizeof p.edit_value);
    p.edit_value.kind = row->value.kind;
    PropertyValueSetString(&p.edit_value, row->value.u.text);
  } else {
    if (is_text_kind(p.edit_value.kind) && p.edit_value.u.text)
      JIX_MemFree(p.edit_value.u.text, "Property String", MSG_RET);
    p.edit_value = row->value;
  }
}

void PropSheetStoreEditValue(PROPERTY_INFO *row) {
  if (!row || !row->sheet) return;
  PropSheetClearEditValue(row->sheet);
  PropSheetCopyEditValue(row->sheet, row);
}

int PropSheetIsEditingOther(PROPERTY_INFO *row) { return part(row->sheet).edit_window != row->editor ? 1 : 0; }

int PropertyInfoValueChanged(PROPERTY_INFO *row) {
  if (!row) return 0;
  const auto &p = part(row->sheet);
  if (p.edit_window != row->editor) return 1;
  if (p.edit_value.kind != row->value.kind) return 0;
  if (row->value.kind == CELL_USERDEF) return 1;
  if (row->value.kind == CELL_STRING) {
    const char *a = p.edit_value.u.text ? p.edit_value.u.text : "";
    const char *b = row->value.u.text ? row->value.u.text : "";
    return std::strcmp(a, b) != 0 ? 1 : 0;
  }
  return std::memcmp(&p.edit_value, &row->value, sizeof row->value) != 0 ? 1 : 0;
}

// ---- Events --------------------------------------------------------------------------

int PropSheetQueueChangeEvent(PROPERTY_INFO *row) {
  if (!row || !row->sheet) return 0;
  if (!(row->flags & PD_UNDEFINED) && !PropertyInfoValueChanged(row)) return 0;
  WIDGET_EVENT_NODE *node = JIX_WidgetEventPost(row->sheet);
  if (!node) return 0;
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("WIDGET_PROPSHEET_CHANGE");
  put(node, sdef, kTagType, static_cast<JIX_INT>(0));
  put(node, sdef, kTagComponent, row->component);
  put(node, sdef, kTagIdentifier, owned(row->identifier));
  put(node, sdef, kTagPropType, static_cast<JIX_LONG>(row->prop_type));
  put(node, sdef, kTagSetDefined, static_cast<JIX_INT>((row->flags & PD_UNDEFINED) ? 1 : 0));
  if (strcasecmp(row->name, "NAME") == 0) PropSheetRedrawParts(row->sheet, 1);
  return 1;
}

int PropSheetQueueSelectEvent(WIDGET_REC *sheet, PROPERTY_INFO *row) {
  WIDGET_EVENT_NODE *node = JIX_WidgetEventPost(sheet);
  if (!node) return 0;
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("WIDGET_PROPSHEET_SELECT");
  JIX_HVID component = 0;
  const char *identifier = "";
  JIX_INT count = 0;
  if (row) {
    component = row->component;
    identifier = row->identifier ? row->identifier : "";
    count = 1;
  } else {
    component = PropSheetComponentId(sheet, 0);
    PROPERTY_INFO *first = nullptr;
    count = static_cast<JIX_INT>(PropSheetCountSelected(sheet, component, &first));
    if (first && first->identifier) identifier = first->identifier;
  }
  put(node, sdef, kTagType, static_cast<JIX_INT>(1));
  put(node, sdef, kTagComponent, component);
  put(node, sdef, kTagIdentifier, owned(identifier));
  put(node, sdef, kTagNSelected, count);
  return 1;
}

int PropSheetQueueContextEvent(WIDGET_REC *sheet, int x, int y) {
  WIDGET_EVENT_NODE *node = JIX_WidgetEventPost(sheet);
  if (!node) return 0;
  node->kind = WIDGET_EV_CONTEXT;
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("WIDGET_CONTEXT");
  put(node, sdef, 3, static_cast<JIX_LONG>(x));
  put(node, sdef, 4, static_cast<JIX_LONG>(y));
  put(node, sdef, 5, static_cast<JIX_LONG>(0));
  put(node, sdef, 6, static_cast<JIX_LONG>(0));
  return 1;
}

// ---- Window-system slots -------------------------------------------------------------

int JIX_WSI_PropertyValid(WIDGET_REC *sheet, const char *identifier) {
  if (!is_sheet(sheet)) return 0;
  PROPSHEET_CACHE *ref = PropSheetCacheListGet(part(sheet).components, 0);
  return ref && PropertyListFind(ref->properties, identifier, nullptr) ? 1 : 0;
}

JIX_VPTR GetPropertySheetValue(WIDGET_REC *sheet, JIX_HVID component, const char *identifier) {
  if (!sheet) JIX_Message(JIX_M_WIDGET_PSINTERNAL, MSG_LONGJMP, "GetPropertySheetValue(): widget record is NULL.");
  PROPSHEET_CACHE *e = entry_of(sheet, component);
  if (!e) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, "specified component");
  return PropertyListGetValue(e->properties, identifier);
}

void JIX_WSI_SetMultipleProperties(WIDGET_REC *sheet, int16_t flag) {
  if (!is_sheet(sheet) || flag == part(sheet).multiple) return;
  if (part(sheet).multiple == 1) PropSheetSelectRows(sheet, 0, -1, 0, 2);
  part(sheet).multiple = flag == 1 ? 1 : 0;
  PropSheetRedrawParts(sheet, 2);
}

int JIX_WSI_GetMultipleProperties(WIDGET_REC *sheet) { return is_sheet(sheet) && part(sheet).multiple == 1 ? 1 : 0; }

int JIX_WSI_GetPropsheetNSelected(WIDGET_REC *sheet, JIX_HVID component) {
  return static_cast<int>(PropSheetCountSelected(sheet, component, nullptr));
}

JIX_VPTR JIX_WSI_GetPropsheetSelected(WIDGET_REC *sheet, JIX_HVID component) {
  PROPSHEET_CACHE *e = entry_of(sheet, component);
  std::vector<const char *> ids;
  for (int64_t i = 0; e && e->properties && i < e->properties->count; ++i) {
    const PROPERTY_INFO *row = e->properties->data[i];
    if (row->row_flags & ROW_SELECTED) ids.push_back(row->identifier ? row->identifier : "");
  }
  if (ids.size() <= 1) return JIX_StrToSTRING(ids.empty() ? "" : ids[0]);
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_ZERO, &v));
  for (size_t i = 0; i < ids.size(); ++i) d[i] = owned(ids[i]);
  return v;
}

void JIX_WSI_SetPropsheetSelected(WIDGET_REC *sheet, JIX_VPTR value) {
  if (!value || value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(value, MSG_LONGJMP);
  if (!is_sheet(sheet)) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "PROPERTYSHEET_SETSELECTED");
  if (!part(sheet).components) return;
  PropSheetSelectRows(sheet, 0, -1, 1, 2);
  const bool array = (value->flags & JIX_VAR_ARRAY) != 0;
  const JIX_MEMINT n = array ? value->value.arr->n_elts : 1;
  const auto *s = array ? reinterpret_cast<const JIX_STRING *>(value->value.arr->data) : &value->value.str;
  if (!(n == 1 && s[0].slen == 0)) {
    PROPSHEET_CACHE *ref = PropSheetCacheListGet(part(sheet).components, 0);
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const std::string id = s[i].slen > 0 ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : std::string();
      int64_t index = -1;
      if (!ref || !PropertyListFind(ref->properties, id.c_str(), &index))
        JIX_Message(JIX_M_WIDGET_PSNOFIND, MSG_LONGJMP, id.c_str());
      PropSheetSelectIndex(sheet, index, 1);
    }
  }
  PropSheetRedrawParts(sheet, 2);
}

namespace {

void set_hide(WIDGET_REC *sheet, int flag, int bit, const char *keyword) {
  if (!is_sheet(sheet)) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, keyword);
  auto &p = part(sheet);
  if ((flag != 0) == ((p.hide_flags & bit) != 0)) return;
  p.hide_flags = static_cast<int16_t>(flag ? (p.hide_flags | bit) : (p.hide_flags & ~bit));
  PropSheetRefresh(sheet);
}

}  // namespace

void JIX_WSI_SetHideAdvancedOnly(WIDGET_REC *sheet, int flag) {
  set_hide(sheet, flag, PS_HIDE_ADVANCED_ONLY, "HIDE_ADVANCED_ONLY");
}

void JIX_WSI_SetHideUserdef(WIDGET_REC *sheet, int flag) { set_hide(sheet, flag, PS_HIDE_USERDEF, "HIDE_USERDEF"); }

void JIX_WSI_SetPropsheetEditable(WIDGET_REC *sheet, int flag) {
  if ((flag != 0) == ((sheet->options & WOPT_EDITABLE) != 0)) return;
  if (flag)
    sheet->options |= WOPT_EDITABLE;
  else
    sheet->options &= ~WOPT_EDITABLE;
  PropSheetRefresh(sheet);
}

JIX_VPTR JIX_WSI_GetValuePropertySheet(WIDGET_REC *sheet) {
  const int64_t n = PropSheetComponentCount(sheet);
  if (n == 0) return JIX_GettmpObjRef(0);
  if (n == 1) return JIX_GettmpObjRef(PropSheetComponentId(sheet, 0));
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, n, JIX_ARR_FILL_ZERO, &v));
  for (int64_t i = 0; i < n; ++i) d[i] = PropSheetComponentId(sheet, i);
  JIX_HeapIncrRefCount(d, n);
  return v;
}

void JIX_WSI_RefreshProperty(WIDGET_REC *sheet, JIX_VPTR identifiers) {
  if (!is_sheet(sheet) || !identifiers) return;
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  for (int64_t i = 0; list && i < list->count; ++i)
    if (!PropSheetRefreshProperties(sheet, list->data[i], identifiers, MSG_LONGJMP, nullptr)) return;
  PropSheetRefresh(sheet);
}

void PropSheetInstallSlots(JIX_WSI_TABLE *t) {
  if (!t->PropertyValid) t->PropertyValid = JIX_WSI_PropertyValid;
  if (!t->GetPropertySheetValue) t->GetPropertySheetValue = GetPropertySheetValue;
  if (!t->RefreshProperty) t->RefreshProperty = JIX_WSI_RefreshProperty;
  if (!t->SetMultipleProperties) t->SetMultipleProperties = JIX_WSI_SetMultipleProperties;
  if (!t->GetMultipleProperties) t->GetMultipleProperties = JIX_WSI_GetMultipleProperties;
  if (!t->GetPropsheetNSelected) t->GetPropsheetNSelected = JIX_WSI_GetPropsheetNSelected;
  if (!t->GetPropsheetSelected) t->GetPropsheetSelected = JIX_WSI_GetPropsheetSelected;
  if (!t->SetPropsheetSelected) t->SetPropsheetSelected = JIX_WSI_SetPropsheetSelected;
  if (!t->SetHideAdvancedOnly) t->SetHideAdvancedOnly = JIX_WSI_SetHideAdvancedOnly;
  if (!t->SetHideUserdef) t->SetHideUserdef = JIX_WSI_SetHideUserdef;
  if (!t->SetPropsheetEditable) t->SetPropsheetEditable = JIX_WSI_SetPropsheetEditable;
}
