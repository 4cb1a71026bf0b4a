// The property-sheet model (see wid_propsheet.hpp): the component and
// property lists, reading rows from the property descriptors, which rows are
// shown, the current cell, selection and the column labels; the create and
// SET_VALUE side of the sheet.
#include "widgets/wid_propsheet.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "ograph/roi/itprop.hpp"
#include "widgets/widgets.hpp"

namespace {

constexpr int64_t kComponentGrowth = 8, kPropertyGrowth = 64;
constexpr int kMaxComponents = 100;

auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }

bool is_sheet(const WIDGET_REC *w) { return w && w->type == WIDGET_T_PROPERTYSHEET; }

char *copy_text(const char *text, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  const size_t n = std::strlen(text);
  auto *out = static_cast<char *>(JIX_MemAllocErrstate(n + 1, purpose, action, errstate));
  if (out) std::memcpy(out, text, n + 1);
  return out;
}

void free_text(char *&text) {
  if (text) JIX_MemFree(text, "Property String", MSG_RET);
  text = nullptr;
}

// The two lists of the model: an array of owned entries that grows by a
// fixed step, with the purposes of its record and of its array.
template <class List> struct ListKind;
template <> struct ListKind<PROPSHEET_CACHE_LIST> {
  static constexpr int64_t step = kComponentGrowth;
  static constexpr const char *record = "Property Sheet Cache List", *data = "Property Sheet Cache List Data";
  static void free_entry(PROPSHEET_CACHE *e) { PropSheetCacheFree(e); }
};
template <> struct ListKind<PROPERTY_LIST> {
  static constexpr int64_t step = kPropertyGrowth;
  static constexpr const char *record = "Property Sheet Property List", *data = "Property Sheet Property List Data";
  static void free_entry(PROPERTY_INFO *e) { PropertyInfoFree(e); }
};

template <class List> List *list_new(int action, JIX_ERRSTATE *errstate) {
  auto *l = static_cast<List *>(JIX_MemAllocErrstate(sizeof(List), ListKind<List>::record, action, errstate));
  if (l) *l = List{};
  return l;
}

template <class List> void list_free(List **list) {
  if (!list || !*list) return;
  List *l = *list;
  for (int64_t i = 0; i < l->count; ++i) ListKind<List>::free_entry(l->data[i]);
  if (l->data) JIX_MemFree(l->data, ListKind<List>::data, MSG_RET);
  JIX_MemFree(l, ListKind<List>::record, MSG_RET);
  *list = nullptr;
}

// A failed grow keeps the capacity.
template <class List, class Entry> int list_append(List *list, Entry *entry, int action, JIX_ERRSTATE *errstate) {
  if (!list) {
    JIX_MessageSyscode2(JIX_M_WIDGET_CREATEFAIL, 0, 0, action, errstate);
    return 0;
  }
  if (list->count == list->capacity) {
    const int64_t grown = list->capacity + ListKind<List>::step;
    void *p = JIX_MemReallocErrstate(list->data, static_cast<size_t>(grown) * sizeof(Entry *), ListKind<List>::data,
                                     action, errstate);
    if (!p) return 0;
    list->data = static_cast<Entry **>(p);
    list->capacity = grown;
  }
  list->data[list->count++] = entry;
  return 1;
}

template <class List> auto list_get(List *list, int64_t index) -> std::remove_reference_t<decltype(list->data[0])> {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->data[index];
}

bool heap_exists(JIX_HVID id) { return id != 0 && JIX_HeapVarHashFind(id) != nullptr; }

// A descriptor text through its getter, which gives the room it needs for
// no buffer and 0 when the text fitted: the whole text, or false.
bool descriptor_text(int (*get)(JIX_HVID, char *, int), JIX_HVID d, std::string *out) {
  const int room = get(d, nullptr, 0);
  if (room < 1) return false;
  std::string text(static_cast<size_t>(room), '\0');
  if (get(d, text.data(), room) != 0) return false;
  text.resize(std::strlen(text.c_str()));
  *out = text;
  return true;
}

}  // namespace

// ---- Component list -----------------------------------------------------------

PROPSHEET_CACHE_LIST *PropSheetCacheListNew(int action, JIX_ERRSTATE *errstate) {
  return list_new<PROPSHEET_CACHE_LIST>(action, errstate);
}

void PropSheetCacheListFree(PROPSHEET_CACHE_LIST **list) { list_free(list); }

int PropSheetCacheListAppend(PROPSHEET_CACHE_LIST *list, PROPSHEET_CACHE *entry, int action,
                             JIX_ERRSTATE *errstate) {
  return list_append(list, entry, action, errstate);
}

PROPSHEET_CACHE *PropSheetCacheListGet(PROPSHEET_CACHE_LIST *list, int64_t index) { return list_get(list, index); }

PROPSHEET_CACHE *PropSheetCacheNew(int action, JIX_ERRSTATE *errstate) {
  auto *e = static_cast<PROPSHEET_CACHE *>(
      JIX_MemAllocErrstate(sizeof(PROPSHEET_CACHE), "Property Sheet Cache", action, errstate));
  if (e) *e = PROPSHEET_CACHE{};
  return e;
}

void PropSheetCacheFree(PROPSHEET_CACHE *entry) {
  if (!entry) return;
  PropertyListFree(&entry->properties);
  if (entry->component) JIX_HeapDecrRefCount(&entry->component, 1);
  JIX_MemFree(entry, "Property Sheet Cache", MSG_RET);
}

void PropSheetCacheFindName(PROPSHEET_CACHE *entry) {
  if (entry) entry->name_row = PropertyListFind(entry->properties, "NAME", nullptr);
}

PROPERTY_INFO *PropSheetCacheGetProperty(PROPSHEET_CACHE_LIST *list, int64_t component, int64_t n, int shown_only) {
  PROPSHEET_CACHE *e = PropSheetCacheListGet(list, component);
  if (!e) return nullptr;
  return shown_only ? PropertyListGetShown(e->properties, n) : PropertyListGet(e->properties, n);
}

int PropSheetCacheSameProperties(PROPSHEET_CACHE *a, PROPSHEET_CACHE *b) {
  if (!a && !b) return 1;
  if (!a || !b) return 0;
  return PropertyListEqual(a->properties, b->properties);
}

int PropSheetCacheListSameProperties(PROPSHEET_CACHE_LIST *list) {
  if (!list) return 1;
  for (int64_t i = 1; i < list->count; ++i)
    if (!PropSheetCacheSameProperties(list->data[0], list->data[i])) return 0;
  return 1;
}

// ---- Property list --------------------------------------------------------------

PROPERTY_LIST *PropertyListNew(int action, JIX_ERRSTATE *errstate) {
  return list_new<PROPERTY_LIST>(action, errstate);
}

void PropertyListFree(PROPERTY_LIST **list) { list_free(list); }

int PropertyListAppend(PROPERTY_LIST *list, PROPERTY_INFO *row, int action, JIX_ERRSTATE *errstate) {
  return list_append(list, row, action, errstate);
}

PROPERTY_INFO *PropertyListGet(PROPERTY_LIST *list, int64_t index) { return list_get(list, index); }

PROPERTY_INFO *PropertyListGetShown(PROPERTY_LIST *list, int64_t n) {
  if (!list || n < 0) return nullptr;
  for (int64_t i = 0; i < list->count; ++i)
    if ((list->data[i]->row_flags & ROW_SHOWN) && n-- == 0) return list->data[i];
  return nullptr;
}

int64_t PropertyListCountShown(PROPERTY_LIST *list) {
  int64_t n = 0;
  if (list)
    for (int64_t i = 0; i < list->count; ++i)
      if (list->data[i]->row_flags & ROW_SHOWN) ++n;
  return n;
}

PROPERTY_INFO *PropertyListFind(PROPERTY_LIST *list, const char *identifier, int64_t *index) {
  if (index) *index = -1;
  if (!list || !identifier) return nullptr;
  for (int64_t i = 0; i < list->count; ++i) {
    const char *id = list->data[i]->identifier ? list->data[i]->identifier : "";
    if (strcasecmp(id, identifier) == 0) {
      if (index) *index = i;
      return list->data[i];
    }
  }
  return nullptr;
}

int PropertyInfoEqual(PROPERTY_INFO *a, PROPERTY_INFO *b) {
  if (!a || !b) return a == b;
  if (a->value.kind != b->value.kind) return 0;
  return std::strcmp(a->identifier ? a->identifier : "", b->identifier ? b->identifier : "") == 0;
}

int PropertyListEqual(PROPERTY_LIST *a, PROPERTY_LIST *b) {
  if (!a && !b) return 1;
  if (!a || !b || a->count != b->count) return 0;
  for (int64_t i = 0; i < a->count; ++i)
    if (!PropertyInfoEqual(a->data[i], b->data[i])) return 0;
  return 1;
}

// ---- Rows ------------------------------------------------------------------------

PROPERTY_INFO *PropertyInfoNew(int action, JIX_ERRSTATE *errstate) {
  auto *row = static_cast<PROPERTY_INFO *>(
      JIX_MemAllocErrstate(sizeof(PROPERTY_INFO), "Property Sheet Info", action, errstate));
  if (!row) return nullptr;
  std::memset(row, 0, sizeof *row);
  row->row_flags = ROW_SHOWN;
  return row;
}

void PropertyInfoFree(PROPERTY_INFO *row) {
  if (!row) return;
  // The editor window belongs to the native sheet, which destroys it with
  // its own windows; the headless sheet makes none.
  free_text(row->identifier);
  free_text(row->description);
  if (row->value.kind == CELL_STRING || row->value.kind == CELL_USERDEF) free_text(row->value.u.text);
  if (row->value.kind == CELL_ENUMLIST || row->value.kind == CELL_BOOLEAN) StringListFree(&row->value.u.list);
  JIX_MemFree(row, "Property Sheet Info", MSG_RET);
}

PROPERTY_LIST *PropertyListBuild(WIDGET_REC *sheet, JIX_HVID component, int action, JIX_ERRSTATE *errstate) {
  PROPERTY_LIST *list = PropertyListNew(action, errstate);
  if (!list || component == 0) return list;
  JIX_MEMINT n = 0;
  JIX_VPTR holder = nullptr;
  JIX_HVID *descriptors = JIX_itComponentGetAllPropertyDescriptors(component, &n, &holder);
  struct Holder {
    JIX_VPTR v;
    ~Holder() {
      if (v) JIX_Deltmp(v);
    }
  } held{holder};
  for (JIX_MEMINT i = 0; descriptors && i < n; ++i) {
    if (descriptors[i] == 0) continue;
    PROPERTY_INFO *row = PropertyInfoNew(action, errstate);
    if (!row || !PropertyInfoLoad(row, sheet, component, descriptors[i], action, errstate) ||
        !PropertyListAppend(list, row, action, errstate)) {
      PropertyInfoFree(row);
      PropertyListFree(&list);
      return nullptr;
    }
  }
  return list;
}

void PropertyInfoSetCellType(PROPERTY_INFO *row) {
  int cell = 0;
  switch (row->prop_type) {
    case PROPTYPE_USERDEF: cell = CELL_USERDEF; break;
    case PROPTYPE_BOOLEAN: cell = CELL_BOOLEAN; break;
    case PROPTYPE_INTEGER:
    case PROPTYPE_FLOAT:
      cell = (row->row_flags & ROW_BOUNDED)   ? CELL_NUMBER_RANGE
             : (row->row_flags & ROW_STEPPED) ? CELL_NUMBER_STEP
                                              : CELL_NUMBER;
      break;
    case PROPTYPE_STRING: cell = CELL_STRING; break;
    case PROPTYPE_COLOR: cell = CELL_COLOR; break;
    case PROPTYPE_LINESTYLE: cell = CELL_LINESTYLE; break;
    case PROPTYPE_SYMBOL: cell = CELL_SYMBOL; break;
    case PROPTYPE_THICKNESS: cell = CELL_THICKNESS; break;
    case PROPTYPE_ENUMLIST: cell = CELL_ENUMLIST; break;
    case PROPTYPE_FILLPATTERN: cell = CELL_FILLPATTERN; break;
    default: return;
  }
  row->cell_type = cell;
  row->value.kind = cell;
}

namespace {

int read_value(PROPERTY_INFO *row, int action, JIX_ERRSTATE *es) {
  const JIX_HVID c = row->component, d = row->descriptor;
  const char *id = row->identifier ? row->identifier : "";
  switch (row->prop_type) {
    case PROPTYPE_USERDEF: {
      char text[1025] = {};
      if (JIX_itPropDescGetUserdef(d, text, sizeof text, action, es) < 0) return 0;
      return PropertyInfoSetUserdefText(row, text);
    }
    case PROPTYPE_BOOLEAN: {
      JIX_LONG v = 0;
      StringListFree(&row->value.u.list);
      if (!StringListAdd(&row->value.u.list, "False", action, es) ||
          !StringListAdd(&row->value.u.list, "True", action, es))
        return 0;
      if (!JIX_itGetPropertyBoolean(c, d, &v, action, es)) return 0;
      StringListSetSelected(&row->value.u.list, v);
      return 1;
    }
    case PROPTYPE_INTEGER: {
      JIX_LONG64 v = 0;
      if (!JIX_itGetPropertyInteger(c, d, &v, "Integer", action, es)) return 0;
      return PropertyInfoSetInteger(row, v);
    }
    case PROPTYPE_FLOAT: {
      double v = 0;
      if (!JIX_itGetPropertyFloat(c, d, &v, action, es)) return 0;
      return PropertyInfoSetDouble(row, v);
    }
    case PROPTYPE_STRING: {
      std::string text(32768, '\0');
      if (JIX_itGetPropertyString(c, d, text.data(), static_cast<int>(text.size()), action, es) < 0) return 0;
      return PropertyInfoSetString(row, text.c_str());
    }
    case PROPTYPE_COLOR: {
      UCHAR r = 255, g = 255, b = 255;
      if (!JIX_itGetPropertyColor(c, d, &r, &g, &b, action, es)) return 0;
      return PropertyInfoSetColor(
          row, static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16));
    }
    case PROPTYPE_LINESTYLE:
    case PROPTYPE_SYMBOL:
    case PROPTYPE_THICKNESS: {
      JIX_LONG v = 0;
      const int ok = row->prop_type == PROPTYPE_LINESTYLE ? JIX_itGetPropertyLinestyle(c, d, &v, action, es)
                     : row->prop_type == PROPTYPE_SYMBOL  ? JIX_itGetPropertySymbol(c, d, &v, action, es)
                                                          : JIX_itGetPropertyThickness(c, d, &v, action, es);
      if (!ok) return 0;
      row->value.u.index = v;
      return 1;
    }
    case PROPTYPE_ENUMLIST: {
      STRING_LIST &list = row->value.u.list;
      StringListFree(&list);
      const int count = JIX_itPropDescGetEnumCount(d);
      if (count <= 0) {
        JIX_MessageSyscode2(JIX_M_WIDGET_PSNOENUMCOUNT, 0, 0, action, es, id);
        return 0;
      }
      for (int i = 0; i < count; ++i) {
        char entry[512] = {};
        if (JIX_itPropDescGetEnumName(d, i, entry, sizeof entry) < 0) {
          StringListFree(&list);
          JIX_MessageSyscode2(JIX_M_WIDGET_PSBADENUMINDEX, 0, 0, action, es, i, count, id);
          return 0;
        }
        if (!StringListAdd(&list, entry, action, es)) {
          StringListFree(&list);
          return 0;
        }
      }
      JIX_LONG v = 0;
      if (!JIX_itGetPropertyEnumlist(c, d, &v, action, es)) return 0;
      StringListSetSelected(&list, v);
      return 1;
    }
    case PROPTYPE_FILLPATTERN: {
      JIX_LONG v = 0;
      if (!JIX_itGetPropertyFillpattern(c, d, &v, action, es)) return 0;
      return PropertyInfoSetFill(row, 2, v, 0, 0);
    }
    default: return 1;
  }
}

}  // namespace

int PropertyInfoLoad(PROPERTY_INFO *row, WIDGET_REC *sheet, JIX_HVID component, JIX_HVID descriptor, int action,
                     JIX_ERRSTATE *errstate) {
  // 1. - 2.
  if (!heap_exists(component)) {
    JIX_MessageSyscode2(JIX_M_OBJREF_BAD, 0, 0, action, errstate, "property sheet's component");
    return 0;
  }
  if (!heap_exists(descriptor)) {
    JIX_MessageSyscode2(JIX_M_OBJREF_BAD, 0, 0, action, errstate, "property sheet's property");
    return 0;
  }
  row->sheet = sheet;
  row->component = component;
  row->descriptor = descriptor;
  // 3. - 5.
  free_text(row->identifier);
  std::string text;
  if (!descriptor_text(JIX_itPropDescGetIdentifier, descriptor, &text)) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOID, 0, 0, action, errstate);
    return 0;
  }
  row->identifier = copy_text(text.c_str(), "Property Identifier", action, errstate);
  if (!row->identifier) return 0;
  if (JIX_itPropDescGetName(descriptor, row->name, sizeof row->name) < 0) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOATTRIB, 0, 0, action, errstate, "name", row->identifier);
    return 0;
  }
  free_text(row->description);
  if (!descriptor_text(JIX_itPropDescGetDescription, descriptor, &text)) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOATTRIB, 0, 0, action, errstate, "description", row->identifier);
    return 0;
  }
  row->description = copy_text(text.c_str(), "Property Description", action, errstate);
  if (!row->description) return 0;
  // 6.
  row->prop_type = JIX_itPropDescGetType(descriptor);
  if (row->prop_type == -1) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOATTRIB, 0, 0, action, errstate, "type", row->identifier);
    return 0;
  }
  row->flags = JIX_itPropDescGetFlags(descriptor);
  if (row->flags == -1) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOATTRIB, 0, 0, action, errstate, "flags", row->identifier);
    return 0;
  }
  // 7.
  if (row->prop_type == PROPTYPE_INTEGER) {
    JIX_LONG64 lo = 0, hi = 0, inc = 0;
    if ((row->flags & PD_VALID_RANGE) &&
        !JIX_itPropDescGetIntValidRange(descriptor, &lo, &hi, &inc, action, errstate))
      return 0;
    PropertyInfoSetIntRange(row, lo, hi, inc);
  } else if (row->prop_type == PROPTYPE_FLOAT) {
    double lo = 0, hi = 0, inc = 0;
    if ((row->flags & PD_VALID_RANGE) && !JIX_itPropDescGetValidRange(descriptor, &lo, &hi, &inc, action, errstate))
      return 0;
    PropertyInfoSetRange(row, lo, hi, inc);
  }
  // 8. - 10.
  PropertyInfoSetCellType(row);
  const int ok = read_value(row, action, errstate);
  PropertyInfoInstallHandlers(row);
  return ok;
}

int PropSheetRefreshProperties(WIDGET_REC *sheet, PROPSHEET_CACHE *entry, JIX_VPTR which, int action,
                               JIX_ERRSTATE *errstate) {
  if (!entry) return 1;
  auto reload = [&](PROPERTY_INFO *row) {
    if (!PropertyInfoLoad(row, sheet, row->component, row->descriptor, action, errstate)) return false;
    if (part(sheet).edit_window && part(sheet).edit_window == row->editor) PropSheetStoreEditValue(row);
    return true;
  };
  if (which->type == JIX_TYP_STRING) {
    const bool array = (which->flags & JIX_VAR_ARRAY) != 0;
    const JIX_MEMINT n = array ? which->value.arr->n_elts : 1;
    const auto *s = array ? reinterpret_cast<const JIX_STRING *>(which->value.arr->data) : &which->value.str;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const std::string id = s[i].slen > 0 ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : std::string();
      PROPERTY_INFO *row = PropertyListFind(entry->properties, id.c_str(), nullptr);
      if (!row) {
        JIX_MessageSyscode2(JIX_M_WIDGET_PSNOFIND, 0, 0, action, errstate, id.c_str());
        return 0;
      }
      if (!reload(row)) return 0;
    }
    return 1;
  }
  if (which->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(which, MSG_LONGJMP);
  JIX_VPTR v = JIX_VarTypeConvert(which, JIX_TYP_INT);
  const bool all = v->value.i != 0;
  if (v != which) JIX_Deltmp(v);
  if (!all || !entry->properties) return 1;
  for (int64_t i = 0; i < entry->properties->count; ++i)
    if (!reload(entry->properties->data[i])) return 0;
  return 1;
}

// ---- String lists ------------------------------------------------------------------

void StringListInit(STRING_LIST *list) {
  *list = STRING_LIST{};
  list->selected = -1;
}

void StringListFree(STRING_LIST *list) {
  if (!list) return;
  for (STRING_LIST_NODE *n = list->first; n;) {
    STRING_LIST_NODE *next = n->next;
    JIX_MemFree(n, "String List Node", MSG_RET);
    n = next;
  }
  StringListInit(list);
}

int StringListAdd(STRING_LIST *list, const char *text, int action, JIX_ERRSTATE *errstate) {
  if (!list || !text) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSINTERNAL, 0, 0, action, errstate, "StringListAdd()");
    return 0;
  }
  const size_t n = std::strlen(text);
  auto *node = static_cast<STRING_LIST_NODE *>(
      JIX_MemAllocErrstate(sizeof(STRING_LIST_NODE) + n, "String List Node", action, errstate));
  if (!node) return 0;
  node->next = nullptr;
  std::memcpy(node->text, text, n + 1);
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  ++list->count;
  return 1;
}

int StringListCount(const STRING_LIST *list) { return list ? list->count : 0; }

const char *StringListGet(const STRING_LIST *list, int n) {
  if (!list || n < 0 || n >= list->count) return nullptr;
  const STRING_LIST_NODE *node = list->first;
  while (n-- > 0) node = node->next;
  return node->text;
}

void StringListSetSelected(STRING_LIST *list, int n) {
  if (list) list->selected = n >= 0 && n < list->count ? n : -1;
}

int StringListGetSelected(const STRING_LIST *list) { return list ? list->selected : -1; }

// ---- Display state --------------------------------------------------------------------

int PropertyInfoIsShown(PROPERTY_INFO *row) {
  if (!row) return 0;
  const int hide = row->sheet ? part(row->sheet).hide_flags : 0;
  if ((hide & PS_HIDE_ADVANCED_ONLY) && (row->flags & PD_ADVANCED_ONLY)) return 0;
  if (row->flags & PD_HIDE) return 0;
  if (row->prop_type == PROPTYPE_USERDEF && (hide & PS_HIDE_USERDEF)) return 0;
  return 1;
}

int PropertyInfoIsSensitive(PROPERTY_INFO *row) { return row && (row->flags & PD_SENSITIVE) ? 1 : 0; }

int PropertyInfoIsEditable(PROPERTY_INFO *row) {
  if (!row || !row->sheet) return 0;
  const WIDGET_REC *s = row->sheet;
  return !(s->xflags & WA_INSENSITIVE) && (s->options & WOPT_EDITABLE) && (row->flags & PD_SENSITIVE) ? 1 : 0;
}

void PropSheetUpdateShown(PROPSHEET_CACHE_LIST *list) {
  PROPSHEET_CACHE *ref = PropSheetCacheListGet(list, 0);
  if (!ref || !ref->properties) return;
  for (int64_t i = 0; i < ref->properties->count; ++i) {
    bool shown = false;
    for (int64_t c = 0; c < list->count && !shown; ++c)
      shown = PropertyInfoIsShown(PropertyListGet(list->data[c]->properties, i)) != 0;
    for (int64_t c = 0; c < list->count; ++c) {
      PROPERTY_INFO *row = PropertyListGet(list->data[c]->properties, i);
      if (!row) continue;
      if (shown)
        row->row_flags |= ROW_SHOWN;
      else
        row->row_flags &= static_cast<uint16_t>(~(ROW_SHOWN | ROW_SELECTED));
    }
  }
}

int64_t PropSheetRowToIndex(WIDGET_REC *sheet, int64_t row) {
  PROPSHEET_CACHE *ref = PropSheetCacheListGet(part(sheet).components, 0);
  if (!ref || !ref->properties || row < 0) return -1;
  for (int64_t i = 0; i < ref->properties->count; ++i)
    if ((ref->properties->data[i]->row_flags & ROW_SHOWN) && row-- == 0) return i;
  return -1;
}

int64_t PropSheetIndexToRow(WIDGET_REC *sheet, int64_t index) {
  PROPSHEET_CACHE *ref = PropSheetCacheListGet(part(sheet).components, 0);
  if (!ref || !ref->properties || index < 0 || index >= ref->properties->count) return -1;
  int64_t hidden = 0;
  for (int64_t i = 0; i <= index; ++i)
    if (!(ref->properties->data[i]->row_flags & ROW_SHOWN)) ++hidden;
  return index - hidden;
}

PROPERTY_INFO *PropSheetSetCurrent(WIDGET_REC *sheet, int set_component, int64_t component, int set_property,
                                   int64_t property) {
  auto &p = part(sheet);
  if (set_component) p.cur_component = component;
  if (set_property) p.cur_property = property;
  p.cur_info = PropSheetCacheGetProperty(p.components, p.cur_component, p.cur_property, 0);
  return p.cur_info;
}

void PropSheetGetCurrent(WIDGET_REC *sheet, int64_t *component, int64_t *property, int as_row) {
  const auto &p = part(sheet);
  if (component) *component = p.cur_component;
  if (property) *property = as_row ? PropSheetIndexToRow(sheet, p.cur_property) : p.cur_property;
}

void PropertyInfoSetSelected(PROPERTY_INFO *row, int op) {
  if (!row) return;
  if (op == 1)
    row->row_flags |= ROW_SELECTED;
  else if (op == 2)
    row->row_flags &= static_cast<uint16_t>(~ROW_SELECTED);
  else if (op == 3)
    row->row_flags ^= ROW_SELECTED;
}

void PropSheetSelectRows(WIDGET_REC *sheet, int64_t first, int64_t last, int shown_only, int op) {
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  if (!list) return;
  for (int64_t c = 0; c < list->count; ++c) {
    PROPERTY_LIST *rows = list->data[c]->properties;
    if (!rows) continue;
    int64_t a = first, b = last < 0 ? rows->count - 1 : last;
    if (b < a) std::swap(a, b);
    for (int64_t i = std::max<int64_t>(a, 0); i <= b && i < rows->count; ++i) {
      PROPERTY_INFO *row = rows->data[i];
      if (shown_only && !(row->row_flags & ROW_SHOWN)) continue;
      PropertyInfoSetSelected(row, op);
    }
  }
}

void PropSheetSelectIndex(WIDGET_REC *sheet, int64_t index, int op) {
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  if (!list) return;
  for (int64_t c = 0; c < list->count; ++c)
    PropertyInfoSetSelected(PropertyListGet(list->data[c]->properties, index), op);
}

int64_t PropSheetCountSelected(WIDGET_REC *sheet, JIX_HVID component, PROPERTY_INFO **first) {
  if (first) *first = nullptr;
  if (!is_sheet(sheet) || !part(sheet).components) return 0;
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  for (int64_t c = 0; c < list->count; ++c) {
    if (list->data[c]->component != component) continue;
    int64_t n = 0;
    PROPERTY_LIST *rows = list->data[c]->properties;
    for (int64_t i = 0; rows && i < rows->count; ++i)
      if (rows->data[i]->row_flags & ROW_SELECTED) {
        if (n == 0 && first) *first = rows->data[i];
        ++n;
      }
    return n;
  }
  return 0;
}

void PropSheetComponentLabel(WIDGET_REC *sheet, int64_t index, char *buffer, int size) {
  if (!buffer || size <= 0) return;
  PROPSHEET_CACHE *e = PropSheetCacheListGet(part(sheet).components, index);
  char label[32];
  const PROPERTY_INFO *name = e ? e->name_row : nullptr;
  if (name && name->cell_type == CELL_STRING && name->value.u.text && *name->value.u.text) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name->value.u.text);
    return;
  }
  std::snprintf(label, sizeof label, "%s %d", "Component", static_cast<int>(index + 1));
  std::snprintf(buffer, static_cast<size_t>(size), "%s", label);
}

// ---- Create and SET_VALUE -----------------------------------------------------------

void PropSheetModelCreate(WIDGET_REC *sheet) {
  auto &p = part(sheet);
  p.components = nullptr;
  p.cur_component = p.cur_property = -1;
  p.cur_info = nullptr;
  p.setting_a = p.setting_b = 100;
  const WIDGET_CREATE_ARGS &a = jix::widget_create_args();
  p.multiple = a.u.propsheet.multiple_properties ? 1 : 0;
  p.hide_flags = static_cast<int16_t>((a.u.propsheet.hide_userdef ? PS_HIDE_USERDEF : 0) |
                                      (a.u.propsheet.hide_advanced_only ? PS_HIDE_ADVANCED_ONLY : 0));
  if (a.editable) sheet->options |= WOPT_EDITABLE;
}

void PropSheetModelSetValue(WIDGET_REC *sheet, JIX_VPTR value) {
  auto &p = part(sheet);
  PropSheetClearEditValue(sheet);
  PropSheetCacheListFree(&p.components);
  PropSheetSetCurrent(sheet, 1, -1, 1, -1);
  if (!value) return;
  if (value->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(value, MSG_LONGJMP);
  const bool array = (value->flags & JIX_VAR_ARRAY) != 0;
  const JIX_MEMINT n = array ? value->value.arr->n_elts : 1;
  const auto *ids = array ? reinterpret_cast<const JIX_HVID *>(value->value.arr->data) : &value->value.hvid;
  if (n > kMaxComponents) JIX_Message(JIX_M_WIDGET_PSNUMCOLUMNS, MSG_LONGJMP, kMaxComponents);
  // Built with the messages kept in the error state, raised once at the end.
  auto es = std::make_unique<JIX_ERRSTATE>();
  std::memset(es.get(), 0, sizeof(JIX_ERRSTATE));
  PROPSHEET_CACHE_LIST *list = PropSheetCacheListNew(MSG_SUPPRESS, es.get());
  bool ok = list != nullptr;
  for (JIX_MEMINT i = 0; ok && i < n; ++i) {
    JIX_HVID id = ids[i];
    if (id == 0) continue;
    PROPSHEET_CACHE *e = PropSheetCacheNew(MSG_SUPPRESS, es.get());
    if (!e) {
      ok = false;
      break;
    }
    JIX_HeapIncrRefCount(&id, 1);
    e->component = id;
    e->properties = PropertyListBuild(sheet, id, MSG_SUPPRESS, es.get());
    if (!e->properties || !PropSheetCacheListAppend(list, e, MSG_SUPPRESS, es.get())) {
      PropSheetCacheFree(e);
      ok = false;
      break;
    }
    PropSheetCacheFindName(e);
  }
  if (!ok) {
    PropSheetCacheListFree(&list);
    JIX_MessageThrowErrstate(MSG_LONGJMP, es.get());
    return;
  }
  if (!PropSheetCacheListSameProperties(list)) {
    PropSheetCacheListFree(&list);
    JIX_Message(JIX_M_WIDGET_PSNOTCOMPATIBLE, MSG_LONGJMP);
  }
  p.components = list;
  PropSheetUpdateShown(list);
}

void PropSheetModelFree(WIDGET_REC *sheet) {
  if (!is_sheet(sheet)) return;
  PropSheetClearEditValue(sheet);
  PropSheetCacheListFree(&part(sheet).components);
  part(sheet).cur_info = nullptr;
}

// PropSheetRefresh and PropSheetRedrawParts are the native sheet's
// (windows/propsheet/w_propsheet_window*.cpp).

int64_t PropSheetComponentCount(WIDGET_REC *sheet) {
  return is_sheet(sheet) && part(sheet).components ? part(sheet).components->count : 0;
}

JIX_HVID PropSheetComponentId(WIDGET_REC *sheet, int64_t index) {
  PROPSHEET_CACHE *e = is_sheet(sheet) ? PropSheetCacheListGet(part(sheet).components, index) : nullptr;
  return e ? e->component : 0;
}
