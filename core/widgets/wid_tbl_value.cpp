// A table's value and formats by selection (see wid_tbl.hpp): cells of the
// value read and written for the whole table, a rectangle or a list of
// cells, and the per-cell formats.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_cb.hpp"

namespace {

bool is_struct_value(const JIX_VARIABLE *v) { return v && (v->flags & JIX_VAR_STRUCT); }
bool column_major(const TABLE_INFO *info) { return info->flags & TABLE_F_COLUMN_MAJOR; }

// Bytes one element takes in array storage. For a string that is the JIX_STRING descriptor, not
// its characters, so a bytewise copy of a string element shares its text until JIX_StrDup is run
// on it.
JIX_MEMINT type_size(int type) {
  return type == JIX_TYP_STRING ? static_cast<JIX_MEMINT>(sizeof(JIX_STRING)) : JIX_TypeSizeFunc(type);
}

// Stores a scalar into a cell of cell_type, converted.
void store_into(void *cell, int cell_type, JIX_VPTR scalar) {
  // The conversion runs only when the types differ, so comparing c with scalar at the end tells
  // whether there is a temporary to free here. The scalar itself stays with the caller.
  JIX_VPTR c = scalar->type == cell_type ? scalar : JIX_VarTypeConvert(scalar, cell_type);
  const void *src = (c->flags & JIX_VAR_ARRAY) ? static_cast<void *>(c->value.arr->data) : &c->value;
  if (cell_type == JIX_TYP_STRING) {
    JIX_STRING *d = static_cast<JIX_STRING *>(cell);
    // Order matters: the cell's old text is released, the descriptor is copied over it, and
    // JIX_StrDup then gives the cell its own characters. Without that last step the cell would
    // still point at text that goes with the temporary.
    JIX_StrDelete(d, 1);
    *d = *static_cast<const JIX_STRING *>(src);
    JIX_StrDup(d, 1);
  } else {
    std::memcpy(cell, src, static_cast<size_t>(type_size(cell_type)));
  }
  if (c != scalar) JIX_Deltmp(c);
}

// The first element of a value as a scalar temporary (a copy).
JIX_VPTR first_element(JIX_VPTR value) {
  if (!(value->flags & JIX_VAR_ARRAY)) return jix::table_scalar(value->type, &value->value);
  return jix::table_scalar(value->type, value->value.arr->data);
}

// The extent of a source value (columns, rows) for a table.
void source_extent(const TABLE_INFO *info, JIX_VPTR v, int64_t *columns, int64_t *rows) {
  // A structure lays its tags across and its elements down, and a column-major table turns that
  // round. With 3 tags and 10 elements the extent is 3 columns by 10 rows, or 10 by 3 when
  // column-major. A plain array is taken as it stands, and a vector counts as one row.
  if (is_struct_value(v)) {
    *columns = v->value.s.sdef->ntags;
    *rows = v->value.s.arr->n_elts;
    if (column_major(info)) std::swap(*columns, *rows);
  } else if (v->flags & JIX_VAR_ARRAY) {
    *columns = v->value.arr->dim[0];
    *rows = v->value.arr->n_dim > 1 ? v->value.arr->dim[1] : 1;
  } else {
    *columns = *rows = 1;
  }
}

// Makes a copy of value the table's whole value, whatever its type or extent was before. The
// caller keeps its own value.
void replace_value(TABLE_INFO *info, JIX_VPTR value) {
  // A table without a value gets the storage inside its model; otherwise the variable already
  // pointed to is emptied and used again, so info->value keeps its address.
  if (!info->value) {
    TableModel *m = jix::table_model_of(info);
    m->value_store = JIX_VARIABLE{};
    info->value = &m->value_store;
  } else {
    JIX_Delvar(info->value);
    *info->value = JIX_VARIABLE{};
  }
  if (value->flags & JIX_VAR_ARRAY) {
    JIX_WinCopyValue(value, info->value);
  } else {
    // A scalar is stored as a one-element vector, because the cell code reads a plain table's
    // value through value.arr.
    JIX_VPTR vec = nullptr;
    char *data = JIX_MakeTempVector(value->type, 1, JIX_ARR_FILL_ZERO, &vec);
    std::memcpy(data, &value->value, static_cast<size_t>(type_size(value->type)));
    if (value->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(data), 1);
    JIX_VarCopy(vec, info->value);
  }
  // The flag has to follow the value on each replacement, since a table can change from structures
  // to a plain array and back.
  if (is_struct_value(info->value))
    info->flags |= TABLE_F_STRUCT;
  else
    info->flags &= ~TABLE_F_STRUCT;
}

// Reads a list of cells as (column, row) pairs of LONGs. The count is halved with truncation, so 5
// numbers give 2 pairs and the last number is ignored. The returned pointer lives in *converted,
// which the caller must free when it differs from list, and only after the last read.
JIX_LONG *list_data(JIX_VPTR list, JIX_VPTR *converted, JIX_MEMINT *n) {
  *converted = list->type == JIX_TYP_LONG ? list : JIX_VarTypeConvert(list, JIX_TYP_LONG);
  *n = (*converted)->value.arr->n_elts / 2;
  return reinterpret_cast<JIX_LONG *>((*converted)->value.arr->data);
}

}  // namespace

// Builds a temporary from raw element bytes; the caller frees it with JIX_Deltmp. A string gets
// its own characters, so the temporary stays valid when the cell it came from is overwritten.
JIX_VPTR jix::table_scalar(int type, const void *data) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = static_cast<UCHAR>(type);
  std::memcpy(&v->value, data, static_cast<size_t>(type_size(type)));
  if (type == JIX_TYP_STRING) JIX_StrDup(&v->value.str, 1);
  return v;
}

// Mode 1 returns one cell as a scalar, mode 2 a rectangle with inclusive corners. Other modes or
// null arguments give a new temporary with nothing stored in it, and a rectangle asked of a table
// without a value gives null, so callers must be ready for both.
JIX_VPTR JIX_WidgetTableGetCells(TABLE_INFO *info, const TABLE_RANGE *range) {
  if (!info || !range || (range->mode != 1 && range->mode != 2)) return JIX_Gettmp();
  if (range->mode == 1) {
    int type;
    void *cell = range->left < 0 || range->top < 0
                     ? nullptr
                     : JIX_WidgetTableCellAddress(info, range->left, range->top, &type);
    if (!cell) JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
    return jix::table_scalar(type, cell);
  }
  int64_t left = range->left, top = range->top, right = range->right, bottom = range->bottom;
  // Negative or reversed corners are an error, while corners past the far edge are only clipped
  // below.
  if (left < 0 || top < 0 || right < 0 || bottom < 0 || right < left || bottom < top)
    JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
  if (!info->value) return nullptr;
  int64_t columns, rows;
  JIX_WidgetTableGetDims(info, &columns, &rows);
  // In a table of 5 columns, left 3 and right 9 become right 4 and w 2. With left 7 the width
  // comes out as 4 - 7 + 1 = -2, which the later test on w and h refuses.
  right = std::min(right, columns - 1);
  bottom = std::min(bottom, rows - 1);
  const int64_t w = right - left + 1, h = bottom - top + 1;
  JIX_VPTR v = info->value;
  JIX_VPTR out = nullptr;
  // The whole table is returned as a copy of the value itself, so a full structure array keeps its
  // definition and a plain array its own dimensions.
  if (w == columns && h == rows && (v->flags & JIX_VAR_ARRAY)) {
    out = JIX_Gettmp();
    JIX_WinCopyValue(v, out);
    return out;
  }
  if (w <= 0 || h <= 0) JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
  if (is_struct_value(v)) {
    JIX_STRUCT_DEF *sd = v->value.s.sdef;
    const JIX_ARRAY *a = v->value.s.arr;
    const bool cm = column_major(info);
    // Tags run along the columns, or along the rows when column-major. For left 2, top 1, right 4,
    // bottom 1 in a column-major table this gives tag 1 alone and elements 2 to 4.
    const int64_t tag0 = cm ? top : left, tags = cm ? h : w;
    const int64_t elt0 = cm ? left : top, elts = cm ? w : h;
    // Cells from a single tag share one type, so they come back as a plain vector instead of a
    // structure.
    if (tags == 1) {
      const int type = sd->tags[tag0].var.type;
      const JIX_MEMINT size = type_size(type);
      char *dst = JIX_MakeTempVector(type, elts, JIX_ARR_FILL_ZERO, &out);
      for (int64_t e = 0; e < elts; ++e)
        std::memcpy(dst + e * size, a->data + (elt0 + e) * a->elt_len + sd->tags[tag0].offset,
                    static_cast<size_t>(size));
      if (type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(dst), elts);
      return out;
    }
    JIX_STRUCT_DEF *rd = sd;
    // A part of the tags needs a new definition with the same names and types; with all tags
    // selected the table's own definition is used again.
    if (tags != sd->ntags) {
      // The one entry beyond the tags stays zeroed and ends the list handed to JIX_MakeStruct.
      std::vector<JIX_STRUCT_TAG_DEF> defs(static_cast<size_t>(tags) + 1, JIX_STRUCT_TAG_DEF{});
      for (int64_t t = 0; t < tags; ++t) {
        defs[t].name = sd->tags[tag0 + t].id->name;
        defs[t].type = reinterpret_cast<void *>(static_cast<uintptr_t>(sd->tags[tag0 + t].var.type));
      }
      rd = JIX_MakeStruct(nullptr, defs.data());
    }
    char *dst = JIX_MakeTempStructVector(rd, elts, &out, 1);
    // The value holds its own reference to a definition made here.
    if (rd != sd) JIX_StructDefRelease(rd, MSG_SUPPRESS, nullptr);
    // Copied tag by tag because offsets and element length can differ between the two definitions.
    // If tags 2 and 3 were selected, tag 2 of the source lands in tag 0 of the result.
    for (int64_t e = 0; e < elts; ++e)
      for (int64_t t = 0; t < tags; ++t)
        std::memcpy(dst + e * rd->length + rd->tags[t].offset,
                    a->data + (elt0 + e) * a->elt_len + sd->tags[tag0 + t].offset,
                    static_cast<size_t>(type_size(sd->tags[tag0 + t].var.type)));
    // The loop copied only string descriptors; this gives the result its own text, so freeing it
    // leaves the table's strings alone.
    JIX_StructDupStrings(rd, reinterpret_cast<UCHAR *>(dst), elts);
    return out;
  }
  const JIX_ARRAY *a = v->value.arr;
  const JIX_MEMINT size = a->elt_len, d0 = a->dim[0];
  JIX_MEMINT dim[2] = {w, h};
  // A single row becomes a vector: 4 by 1 cells give 4 elements, while 1 by 4 cells give a
  // two-dimensional array of 1 by 4.
  char *dst = JIX_MakeTempArray(v->type, h == 1 ? 1 : 2, dim, JIX_ARR_FILL_ZERO, &out);
  const bool cm = column_major(info);
  for (int64_t i = 0; i < h; ++i)
    for (int64_t j = 0; j < w; ++j) {
      // The result is always laid out as the grid shows it; only the source index is swapped for a
      // column-major table. With d0 of 5, grid cell (1, 2) reads element 1 + 2 * 5 = 11, or 2 + 1
      // * 5 = 7 when column-major.
      int64_t c = left + j, r = top + i;
      if (cm) std::swap(c, r);
      std::memcpy(dst + (i * w + j) * size, a->data + (c + r * d0) * size, static_cast<size_t>(size));
    }
  if (v->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(dst), w * h);
  return out;
}

// Returns 1 when the value was taken and 0 when there was nothing to do, such as null arguments,
// an unknown mode or a cell without an address. The steps for a rectangle are tried in order:
// replace the whole value, store one scalar, then copy cell by cell.
int JIX_WidgetTableSetCells(TABLE_INFO *info, const TABLE_RANGE *range, JIX_VPTR value) {
  if (!info || !range || !value) return 0;
  if (range->mode == 1) {
    if (range->left < 0 || range->top < 0) JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
    int type;
    void *cell = JIX_WidgetTableCellAddress(info, range->left, range->top, &type);
    if (!cell) return 0;
    // A single cell takes only the first element of the source, converted to the cell's type by
    // store_into.
    JIX_VPTR s = first_element(value);
    store_into(cell, type, s);
    JIX_Deltmp(s);
    return 1;
  }
  if (range->mode != 2) return 0;
  int64_t left = range->left, top = range->top, right = range->right, bottom = range->bottom;
  if (left < 0 || top < 0 || right < 0 || bottom < 0 || right < left || bottom < top)
    JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
  int64_t columns = 0, rows = 0;
  if (info->value) JIX_WidgetTableGetDims(info, &columns, &rows);
  right = std::min(right, columns - 1);
  bottom = std::min(bottom, rows - 1);
  int64_t w = right - left + 1, h = bottom - top + 1;
  // A rectangle over the whole table replaces the value instead of filling it, so the new type and
  // extent take over. A table without a value always goes this way, which is why its meaningless w
  // and h do no harm.
  if (!info->value || (left == 0 && top == 0 && w == columns && h == rows)) {
    // There is no cell yet to put a scalar in, so the first value of a table must be an array.
    if (!info->value && !(value->flags & JIX_VAR_ARRAY)) JIX_Message(JIX_M_WIDGET_BADTBLVALUE, MSG_LONGJMP);
    replace_value(info, value);
    return 1;
  }
  // A scalar goes to the top left cell of the rectangle only; it is not spread over the others.
  if (!(value->flags & JIX_VAR_ARRAY)) {
    int type;
    void *cell = JIX_WidgetTableCellAddress(info, left, top, &type);
    if (!cell) return 0;
    store_into(cell, type, value);
    return 1;
  }
  int64_t sc, sr;
  source_extent(info, value, &sc, &sr);
  // Only the overlap of rectangle and source is written. A source of 2 by 2 on a rectangle of 3 by
  // 5 changes 4 cells and leaves the other 11 as they were.
  w = std::min(w, sc);
  h = std::min(h, sr);
  const bool table_struct = is_struct_value(info->value);
  if (table_struct && !is_struct_value(value)) JIX_VarEnsureSimple(value);
  // In a plain table the source is converted to the table's type once.
  JIX_VPTR src = value;
  if (!table_struct && !is_struct_value(value) && value->type != info->value->type)
    src = JIX_VarTypeConvert(value, info->value->type);
  const bool cm = column_major(info);
  for (int64_t i = 0; i < h; ++i)
    for (int64_t j = 0; j < w; ++j) {
      int type;
      void *cell = JIX_WidgetTableCellAddress(info, left + j, top + i, &type);
      if (!cell) continue;
      JIX_VPTR s;
      if (is_struct_value(src)) {
        JIX_STRUCT_DEF *sd = src->value.s.sdef;
        const JIX_ARRAY *a = src->value.s.arr;
        // Uses the same orientation as source_extent, which keeps tag below ntags and elt below
        // n_elts after the clipping above.
        const int64_t tag = cm ? i : j, elt = cm ? j : i;
        s = jix::table_scalar(sd->tags[tag].var.type, a->data + elt * a->elt_len + sd->tags[tag].offset);
      } else {
        const JIX_ARRAY *a = src->value.arr;
        // A plain source is indexed by grid column and row even for a column-major table, the
        // layout JIX_WidgetTableGetCells returns, so a rectangle read out can be written back
        // unchanged.
        s = jix::table_scalar(src->type, a->data + (j + i * a->dim[0]) * a->elt_len);
      }
      store_into(cell, type, s);
      JIX_Deltmp(s);
    }
  if (src != value) JIX_Deltmp(src);
  return 1;
}

namespace {

// Turns a selection into an inclusive rectangle. Whatever is not a rectangle, a list of cells
// included, means the whole grid; lists are served by the two Disjoint functions instead.
TABLE_RANGE range_of(WIDGET_REC *w, JIX_VPTR selection) {
  TableModel &m = JIX_WidgetTable(w);
  const jix::TableCells c = jix::table_cells(w, selection);
  if (c.kind == jix::TableCells::kRect) {
    JIX_WidgetTableCheckRange(w, c.l, c.r, c.t, c.b, 1, 1, 0, 1);
    // Mind the order: the range check takes left, right, top, bottom, but TABLE_RANGE is filled as
    // mode, left, top, right, bottom.
    return {2, c.l, c.t, c.r, c.b};
  }
  int64_t columns, rows;
  JIX_WidgetTableGetDims(&m.info, &columns, &rows);
  return {2, 0, 0, columns - 1, rows - 1};
}

}  // namespace

JIX_VPTR JIX_WidgetTableGetValue(WIDGET_REC *w, JIX_VPTR selection) {
  if (!JIX_WidgetTable(w).info.value) return nullptr;  // every line was deleted
  const TABLE_RANGE r = range_of(w, selection);
  return JIX_WidgetTableGetCells(&JIX_WidgetTable(w).info, &r);
}

int JIX_WidgetTableSetValue(WIDGET_REC *w, JIX_VPTR value, JIX_VPTR selection) {
  TableModel &m = JIX_WidgetTable(w);
  TABLE_RANGE r;
  if (selection) {
    r = range_of(w, selection);
  } else if (m.info.value) {
    r = range_of(w, nullptr);
  } else {
    // The corners do not matter for a table without a value, but the range must be of mode 2 and
    // not negative to reach the replacement in JIX_WidgetTableSetCells.
    r = {2, 0, 0, 0, 0};
  }
  return JIX_WidgetTableSetCells(&m.info, &r, value);
}

// Returns the listed cells in list order: a structure with one tag per cell for a table of
// structures, otherwise a vector of the table's type.
JIX_VPTR JIX_WidgetTableGetValueDisjoint(WIDGET_REC *w, JIX_VPTR list) {
  TABLE_INFO &info = JIX_WidgetTable(w).info;
  JIX_VPTR l;
  JIX_MEMINT n;
  const JIX_LONG *p = list_data(list, &l, &n);
  std::vector<std::pair<int64_t, int64_t>> cells;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_WidgetTableCheckRange(w, p[2 * i], p[2 * i], p[2 * i + 1], p[2 * i + 1], 1, 1, 0, 1);
    // The positions are copied out because p points into the converted list, which is freed right
    // after the loop.
    cells.emplace_back(p[2 * i], p[2 * i + 1]);
  }
  if (l != list) JIX_Deltmp(l);
  JIX_VPTR out = nullptr;
  if (is_struct_value(info.value)) {
    // Listed cells may come from tags of different types, so each one gets a tag of its own, named
    // "0", "1", "2" by its place in the list.
    std::vector<std::string> names;
    std::vector<int> types;
    std::vector<void *> addresses;
    for (const auto &[column, row] : cells) {
      int type = 0;
      addresses.push_back(JIX_WidgetTableCellAddress(&info, column, row, &type));
      types.push_back(type);
      names.push_back(std::to_string(names.size()));
    }
    std::vector<JIX_STRUCT_TAG_DEF> defs;
    // A second loop is needed: pointers to the names may be taken only once names has stopped
    // growing, since a push_back can move the strings.
    for (size_t i = 0; i < names.size(); ++i) {
      JIX_STRUCT_TAG_DEF d{};
      d.name = names[i].data();
      d.type = reinterpret_cast<void *>(static_cast<uintptr_t>(types[i]));
      defs.push_back(d);
    }
    defs.push_back(JIX_STRUCT_TAG_DEF{});
    JIX_STRUCT_DEF *sd = JIX_MakeStruct(nullptr, defs.data());
    char *dst = JIX_MakeTempStructVector(sd, 1, &out, 1);
    JIX_StructDefRelease(sd, MSG_SUPPRESS, nullptr);  // the value holds its own reference
    for (size_t i = 0; i < cells.size(); ++i)
      std::memcpy(dst + sd->tags[i].offset, addresses[i], static_cast<size_t>(type_size(types[i])));
    JIX_StructDupStrings(sd, reinterpret_cast<UCHAR *>(dst), 1);
    return out;
  }
  int type0;
  // The cells of a plain table share one type, so that of cell (0, 0) serves for the whole result.
  JIX_WidgetTableCellAddress(&info, 0, 0, &type0);
  const JIX_MEMINT size = type_size(type0);
  // An empty list still makes a vector of one zeroed element.
  char *dst = JIX_MakeTempVector(type0, std::max<JIX_MEMINT>(static_cast<JIX_MEMINT>(cells.size()), 1),
                                 JIX_ARR_FILL_ZERO, &out);
  for (size_t i = 0; i < cells.size(); ++i) {
    int type;
    void *cell = JIX_WidgetTableCellAddress(&info, cells[i].first, cells[i].second, &type);
    std::memcpy(dst + static_cast<JIX_MEMINT>(i) * size, cell, static_cast<size_t>(size));
  }
  if (type0 == JIX_TYP_STRING)
    JIX_StrDup(reinterpret_cast<JIX_STRING *>(dst), static_cast<JIX_MEMINT>(cells.size()));
  return out;
}

// Pairs the listed cells with the source's tags or elements in order and stops at the shorter of
// the two, leaving surplus cells unchanged.
void JIX_WidgetTableSetValueDisjoint(WIDGET_REC *w, JIX_VPTR value, JIX_VPTR list) {
  TABLE_INFO &info = JIX_WidgetTable(w).info;
  const bool table_struct = is_struct_value(info.value);
  // A table of structures takes its listed cells from the tags of a
  // structure; any other source is refused before a cell changes.
  if (table_struct && !is_struct_value(value)) JIX_MessageVE_STRUC_REQ(value, MSG_LONGJMP);
  JIX_VPTR l;
  JIX_MEMINT n;
  const JIX_LONG *p = list_data(list, &l, &n);
  // Frees a converted list on both ways out of the function, and does so after the loops have
  // finished reading p.
  struct Release {
    JIX_VPTR l, list;
    ~Release() {
      if (l != list) JIX_Deltmp(l);
    }
  } release{l, list};
  if (table_struct) {
    JIX_STRUCT_DEF *sd = value->value.s.sdef;
    const JIX_ARRAY *a = value->value.s.arr;
    // Tag i goes to listed cell i, taken from the first element of the structure. Three cells and
    // a structure of two tags leave the third cell alone.
    for (JIX_MEMINT i = 0; i < n && i < sd->ntags; ++i) {
      JIX_WidgetTableCheckRange(w, p[2 * i], p[2 * i], p[2 * i + 1], p[2 * i + 1], 1, 1, 0, 1);
      JIX_VPTR s = jix::table_scalar(sd->tags[i].var.type, a->data + sd->tags[i].offset);
      const TABLE_RANGE r{1, p[2 * i], p[2 * i + 1], p[2 * i], p[2 * i + 1]};
      JIX_WidgetTableSetCells(&info, &r, s);
      JIX_Deltmp(s);
    }
    return;
  }
  char *data;
  JIX_MEMINT count;
  JIX_VarGetData(value, &count, &data, 1);
  const JIX_MEMINT size = type_size(value->type);
  // Each cell is checked just before it is written, so when a later position is out of range the
  // earlier cells have already changed.
  for (JIX_MEMINT i = 0; i < n && i < count; ++i) {
    JIX_WidgetTableCheckRange(w, p[2 * i], p[2 * i], p[2 * i + 1], p[2 * i + 1], 1, 1, 0, 1);
    JIX_VPTR s = jix::table_scalar(value->type, data + i * size);
    const TABLE_RANGE r{1, p[2 * i], p[2 * i + 1], p[2 * i], p[2 * i + 1]};
    JIX_WidgetTableSetCells(&info, &r, s);
    JIX_Deltmp(s);
  }
}

// Returns a pointer into the live format, which JIX_WidgetTableSetCellFormats also writes through;
// the caller must not free it. A scalar format serves every cell, and a cell beyond the format
// array gets null.
JIX_STRING *JIX_WidgetTableFormatCell(TABLE_INFO *info, int64_t column, int64_t row) {
  const JIX_VPTR f = info ? info->format : nullptr;
  if (!f || f->type != JIX_TYP_STRING) return nullptr;
  if (!(f->flags & JIX_VAR_ARRAY)) return &f->value.str;
  // A column-major table reads its format array by the grid's (column, row)
  // like every other table, the same as the display.
  const JIX_ARRAY *a = f->value.arr;
  // In a format array of 5 by 2, cell (3, 1) is element 3 + 1 * 5 = 8. The column is tested
  // against d0 first, since column 5 would otherwise run into the next row.
  const int64_t d0 = a->dim[0], d1 = a->n_dim > 1 ? a->dim[1] : 1;
  if (column < 0 || row < 0 || column >= d0 || row >= d1) return nullptr;
  return reinterpret_cast<JIX_STRING *>(a->data) + column + row * d0;
}

int JIX_WidgetTableSetCellFormats(TABLE_INFO *info, const TABLE_RANGE *range, JIX_VPTR format) {
  if (!info || !format) return 0;
  // Without a range the format is replaced as a whole, and it may then be a scalar or an array of
  // any extent.
  if (!range) {
    if (!info->format) {
      TableModel *m = jix::table_model_of(info);
      m->format_store = JIX_VARIABLE{};
      info->format = &m->format_store;
    } else {
      JIX_Delvar(info->format);
      *info->format = JIX_VARIABLE{};
    }
    JIX_WinCopyValue(format, info->format);
    return 1;
  }
  // Single cells can be changed only in an array format; a scalar one has a single string for the
  // whole table.
  if (!info->format || !(info->format->flags & JIX_VAR_ARRAY)) JIX_Message(JIX_M_WIDGET_BADGRIDFORMAT, MSG_LONGJMP);
  const bool array = format->flags & JIX_VAR_ARRAY;
  const JIX_STRING *src = array ? reinterpret_cast<const JIX_STRING *>(format->value.arr->data) : &format->value.str;
  auto store = [](JIX_STRING *d, const JIX_STRING &s) {
    JIX_StrDelete(d, 1);
    *d = s;
    JIX_StrDup(d, 1);
  };
  if (range->mode == 1) {
    JIX_STRING *d = JIX_WidgetTableFormatCell(info, range->left, range->top);
    if (!d) JIX_Message(JIX_M_WIDGET_BADGRIDFORMAT, MSG_LONGJMP);
    store(d, src[0]);
    return 1;
  }
  int64_t columns, rows;
  JIX_WidgetTableGetDims(info, &columns, &rows);
  const int64_t w = range->right - range->left + 1, h = range->bottom - range->top + 1;
  // For a scalar the extents are set to those of the rectangle, so the limits below do not cut it
  // and src[0] goes to each cell.
  const int64_t d0 = array ? format->value.arr->dim[0] : w;
  const int64_t d1 = array ? (format->value.arr->n_dim > 1 ? format->value.arr->dim[1] : 1) : h;
  // i counts columns and j rows, bounded by the rectangle, the source and the table. Cells the
  // format array does not reach are passed over.
  for (int64_t i = 0; i < std::min(w, d0) && range->left + i < columns; ++i)
    for (int64_t j = 0; j < std::min(h, d1) && range->top + j < rows; ++j)
      if (JIX_STRING *d = JIX_WidgetTableFormatCell(info, range->left + i, range->top + j))
        store(d, array ? src[i + j * d0] : src[0]);
  return 1;
}

void JIX_WidgetTableSetFormat(WIDGET_REC *w, JIX_VPTR format, JIX_VPTR selection) {
  TABLE_INFO &info = JIX_WidgetTable(w).info;
  const jix::TableCells c = jix::table_cells(w, selection);
  if (c.kind == jix::TableCells::kList) {
    const bool array = format->flags & JIX_VAR_ARRAY;
    for (size_t i = 0; i < c.list.size(); ++i) {
      const auto [col, row] = c.list[i];
      JIX_WidgetTableCheckRange(w, col, col, row, row, 1, 1, 0, 0);
      JIX_VPTR one = format;
      if (array) {
        const JIX_ARRAY *a = format->value.arr;
        // Cells left over when the array runs out keep their formats, while a scalar format is
        // stored in each listed cell.
        if (static_cast<JIX_MEMINT>(i) >= a->n_elts) break;
        one = jix::table_scalar(JIX_TYP_STRING, a->data + i * a->elt_len);
      }
      const TABLE_RANGE r{1, col, row, col, row};
      JIX_WidgetTableSetCellFormats(&info, &r, one);
      if (one != format) JIX_Deltmp(one);
    }
  } else if (c.kind == jix::TableCells::kRect) {
    JIX_WidgetTableCheckRange(w, c.l, c.r, c.t, c.b, 1, 1, 0, 0);
    const TABLE_RANGE r{2, c.l, c.t, c.r, c.b};
    JIX_WidgetTableSetCellFormats(&info, &r, format);
  } else {
    JIX_WidgetTableSetCellFormats(&info, nullptr, format);
  }
  // One redraw after all the changes, whichever way the selection went.
  jix::table_redraw(w);
}
