// The table model (see wid_tbl.hpp): the record of each table, its value's
// shape and cells, the cell key, the range check, labels, colours and the
// calendar names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "runtime/memory/process_lifetime.hpp"

namespace {

// The models live as long as the process, as the widget records do: the
// values they hold are the runtime's memory, which static destruction must
// not leave unreachable.
std::map<JIX_ULONG, std::unique_ptr<TableModel>> &models() {
  // The map owns each model through a pointer, so a TableModel keeps its address until
  // JIX_WidgetTableRelease erases it. References from JIX_WidgetTable and the address comparison
  // in table_model_of rely on that.
  static jix::ProcessLifetime<std::map<JIX_ULONG, std::unique_ptr<TableModel>>> m;
  return *m;
}

// A copy of n name descriptors with their strings duplicated.
JIX_STRING *copy_names(const JIX_STRING *names, int n, JIX_STRING *old) {
  // An old block is reused rather than reallocated, so it must have been made for the same n.
  JIX_STRING *out =
      old ? old : static_cast<JIX_STRING *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_STRING) * n, "table format memory"));
  // The old strings go first, because the memcpy below overwrites the descriptors that own them.
  if (old) JIX_StrDelete(old, n);
  std::memcpy(out, names, sizeof(JIX_STRING) * n);
  // After the memcpy both arrays point at the same characters; the duplication gives out strings
  // of its own, which free_names can delete.
  JIX_StrDup(out, n);
  return out;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. n must be the count
// the block was made with.
void free_names(JIX_STRING *&names, int n) {
  if (!names) return;
  JIX_StrDelete(names, n);
  JIX_MemFreeQuiet(names);
  names = nullptr;
}

// Gives the decimal index when no labels were set, the string at index when there is a usable one,
// and empty text otherwise. With 3 labels on a table of 5 columns, columns 3 and 4 come out empty,
// not numbered.
void label_text(const JIX_VARIABLE &var, bool has, bool from_vector, int64_t index, int64_t limit, char *buffer,
                size_t size) {
  if (!size) return;
  // Emptied up front so that the early returns below leave a terminated string.
  buffer[0] = 0;
  if (!has) {
    std::snprintf(buffer, size, "%ld", static_cast<long>(index));
    return;
  }
  if (!from_vector || !(var.flags & JIX_VAR_ARRAY) || var.type != JIX_TYP_STRING || index < 0 || index >= limit ||
      index >= var.value.arr->n_elts)
    return;
  const JIX_STRING &s = reinterpret_cast<const JIX_STRING *>(var.value.arr->data)[index];
  if (s.slen > 0) std::snprintf(buffer, size, "%.*s", s.slen, s.s);
}

// Stores a copy of the labels for one axis. Null labels leave the present ones alone. Both axes
// share label_flags: columns use bits 0x1 and 0x4, rows 0x2 and 0x8, and the two bits of an axis
// exclude each other. With label_flags at 0x1, a row call with flags 0 gives 0x9: the column
// labels still show, and the row labels are stored but label_text returns them empty.
void set_labels(WIDGET_REC *w, JIX_VPTR labels, uint32_t flags, bool rows) {
  if (!labels) return;
  TableModel &m = JIX_WidgetTable(w);
  JIX_VARIABLE &var = rows ? m.row_labels : m.column_labels;
  bool &has = rows ? m.has_row_labels : m.has_column_labels;
  // The old value is released before the descriptor is reset, since the reset forgets what it
  // held.
  if (has) JIX_Delvar(&var);
  var = JIX_VARIABLE{};
  JIX_WinCopyValue(labels, &var);
  has = true;
  const uint32_t vector_bit = rows ? 0x2 : 0x1, empty_bit = rows ? 0x8 : 0x4;
  if (flags & vector_bit) {
    m.label_flags = (m.label_flags | vector_bit) & ~empty_bit;
  } else {
    m.label_flags = (m.label_flags & ~vector_bit) | empty_bit;
  }
  if ((w->state & WSTATE_REALIZED)) jix::table_redraw(w);
}

}  // namespace

// Creates the record on first use, with no cell being edited (-1, -1). The reference holds until
// JIX_WidgetTableRelease. Use JIX_WidgetTableFind where a lookup must not create a record.
TableModel &JIX_WidgetTable(WIDGET_REC *w) {
  auto &slot = models()[w->id];
  if (!slot) {
    slot = std::make_unique<TableModel>();
    slot->info.edit_col = slot->info.edit_row = -1;
  }
  return *slot;
}

TableModel *JIX_WidgetTableFind(WIDGET_REC *w) {
  auto it = models().find(w->id);
  return it == models().end() ? nullptr : it->second.get();
}

// Frees what the record holds, then the record. The erase comes last because m refers to memory
// that it destroys; a widget without a record is left alone.
void JIX_WidgetTableRelease(WIDGET_REC *w) {
  auto it = models().find(w->id);
  if (it == models().end()) return;
  TableModel &m = *it->second;
  JIX_WidgetTableFreeValue(&m.info);
  if (m.has_column_labels) JIX_Delvar(&m.column_labels);
  if (m.has_row_labels) JIX_Delvar(&m.row_labels);
  JIX_WidgetTableSelectionFree(&m.selection);
  JIX_WidgetTableFreeBlankCells(&m.blank);
  JIX_WinTableFreeCellAttributes(&m.grid);
  JIX_WidgetTableFreeDefaultFont(w);
  models().erase(it);
}

// Fills the info of a registered model. The value and format live in the model's own stores and
// info just points at them, so info must be the member inside a TableModel, not a copy; for other
// addresses nothing is done. The stores are reset without being released, so they must not hold a
// value yet.
void JIX_WidgetTableInitValue(const WIDGET_CREATE_ARGS *args, TABLE_INFO *info) {
  if (!args || !info) return;
  TableModel *m = jix::table_model_of(info);
  const auto &t = args->u.table;
  JIX_VARIABLE *store = m ? &m->value_store : nullptr;
  if (!store) return;
  *store = JIX_VARIABLE{};
  if (args->value) {
    JIX_WinCopyValue(args->value, store);
  } else {
    // With no value given, an empty string table is made, with 6 for a size that is not positive.
    // A single row becomes a vector, which JIX_WidgetTableGetDims reads back as one row: x_size 0
    // and y_size 1 give a vector of 6 strings, 6 columns by 1 row.
    const JIX_MEMINT c = args->x_size > 0 ? args->x_size : 6, r = args->y_size > 0 ? args->y_size : 6;
    JIX_MEMINT dim[2] = {c, r};
    JIX_VPTR tmp = nullptr;
    JIX_MakeTempArray(JIX_TYP_STRING, r == 1 ? 1 : 2, dim, JIX_ARR_FILL_ZERO, &tmp);
    JIX_VarCopy(tmp, store);
  }
  info->value = store;
  if (t.format) {
    m->format_store = JIX_VARIABLE{};
    JIX_WinCopyValue(t.format, &m->format_store);
    info->format = &m->format_store;
  }
  // Yields null unless v is a string array of exactly n elements. JIX_WidgetTableSetDateNames
  // skips a null set, so a months array of 11 is ignored without a message.
  auto names = [](JIX_VPTR v, int n) -> const JIX_STRING * {
    if (!v || v->type != JIX_TYP_STRING || !(v->flags & JIX_VAR_ARRAY) || v->value.arr->n_elts != n) return nullptr;
    return reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  };
  JIX_WidgetTableSetDateNames(info, names(t.am_pm, 2), names(t.days_of_week, 7), names(t.months, 12));
  info->flags = t.flags;
  // Must follow the assignment of t.flags, which would wipe this bit.
  if (args->value && (args->value->flags & JIX_VAR_STRUCT)) info->flags |= TABLE_F_STRUCT;
  info->edit_col = info->edit_row = -1;
}

// Releases the value, the format and the names, and nulls the pointers, so calling it twice is
// harmless. Afterwards JIX_WidgetTableGetDims reports 0 by 0.
void JIX_WidgetTableFreeValue(TABLE_INFO *info) {
  if (!info) return;
  if (info->value) JIX_Delvar(info->value);
  if (info->format) JIX_Delvar(info->format);
  info->value = info->format = nullptr;
  free_names(info->months, 12);
  free_names(info->days, 7);
  free_names(info->ampm, 2);
}

// The shape as shown: the first array dimension, or the structure's tags, run across, and the
// second dimension, or the elements, run down. TABLE_F_COLUMN_MAJOR swaps the two. An array of 10
// structures with 3 tags is 3 columns by 10 rows, or 10 by 3 when column major. No value, or an
// undefined one, gives 0 by 0.
void JIX_WidgetTableGetDims(const TABLE_INFO *info, int64_t *columns, int64_t *rows) {
  *columns = *rows = 0;
  const JIX_VPTR v = info ? info->value : nullptr;
  if (!v || v->type == JIX_TYP_UNDEF) return;
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_Message(JIX_M_WIDGET_BADTBLVALUE, MSG_LONGJMP);
  const bool column_major = info->flags & TABLE_F_COLUMN_MAJOR;
  int64_t c, r;
  if (v->flags & JIX_VAR_STRUCT) {
    c = v->value.s.sdef->ntags;
    r = v->value.s.arr->n_elts;
  } else {
    c = v->value.arr->dim[0];
    // A vector counts as one row; dimensions above the second are not counted.
    r = v->value.arr->n_dim > 1 ? v->value.arr->dim[1] : 1;
  }
  if (column_major) std::swap(c, r);
  *columns = c;
  *rows = r;
}

// Returns a pointer into the value's own storage, so a write through it changes the table and it
// lasts no longer than the value does. On failure the result is null and type is JIX_TYP_UNDEF.
void *JIX_WidgetTableCellAddress(const TABLE_INFO *info, int64_t column, int64_t row, int *type) {
  if (type) *type = JIX_TYP_UNDEF;
  const JIX_VPTR v = info ? info->value : nullptr;
  if (!v || v->type == JIX_TYP_UNDEF) return nullptr;
  // A scalar acts as a table of one cell, unlike in JIX_WidgetTableGetDims, which raises a message
  // for it.
  if (!(v->flags & JIX_VAR_ARRAY)) {
    if (column != 0 || row != 0) return nullptr;
    if (type) *type = v->type;
    return const_cast<JIX_ALLTYPES *>(&v->value);
  }
  const bool column_major = info->flags & TABLE_F_COLUMN_MAJOR;
  if (v->flags & JIX_VAR_STRUCT) {
    const JIX_STRUCT_DEF *sd = v->value.s.sdef;
    const JIX_ARRAY *a = v->value.s.arr;
    const int64_t tag = column_major ? row : column, element = column_major ? column : row;
    if (tag >= sd->ntags || element >= a->n_elts) return nullptr;
    if (type) *type = sd->tags[tag].var.type;
    // The start of the element's record plus the tag's offset in it: element 2 with elt_len 16 and
    // offset 8 is byte 40.
    return a->data + element * a->elt_len + sd->tags[tag].offset;
  }
  const JIX_ARRAY *a = v->value.arr;
  if (column_major) std::swap(column, row);
  const int64_t d0 = a->dim[0], d1 = a->n_dim > 1 ? a->dim[1] : 1;
  if (column >= d0 || row >= d1) return nullptr;
  if (type) *type = v->type;
  // The first dimension varies fastest. With d0 of 4, column 1 and row 2 are element 9; in a
  // column major table the swap above brings shown column 2, row 1 to that same element.
  return a->data + (column + row * d0) * a->elt_len;
}

// Numbers the cells row by row from 1: with 5 columns, column 2 of row 3 is 5 * 3 + 2 + 1 = 18. A
// key is unique only while column is below columns, since column 5 of row 0 would share key 6 with
// column 0 of row 1. Keys depend on the column count, so trees keyed this way need
// JIX_WidgetTableRekey when it changes.
JIX_LONG JIX_WidgetTableCellKey(int64_t columns, int64_t column, int64_t row) {
  return static_cast<JIX_LONG>(columns * row + column + 1);
}

// Each checked pair must be ordered and below its limit, and not under 0, or -1 where
// allow_minus_one is set. With 4 columns and -1 allowed, -1 to 3 passes, while 2 to 1 and 0 to 4
// fail. The limits are the widget's sizes or, on request, the shape of its value, which can
// differ.
void JIX_WidgetTableCheckRange(WIDGET_REC *w, int64_t left, int64_t right, int64_t top, int64_t bottom,
                               int check_columns, int check_rows, int allow_minus_one, int use_value_shape) {
  int64_t columns = w->xsize, rows = w->ysize;
  if (use_value_shape) JIX_WidgetTableGetDims(&JIX_WidgetTable(w).info, &columns, &rows);
  const int64_t lowest = allow_minus_one ? -1 : 0;
  auto fits = [&](int64_t a, int64_t b, int64_t limit) { return lowest <= a && a < limit && a <= b && b < limit; };
  if ((check_columns && !fits(left, right, columns)) || (check_rows && !fits(top, bottom, rows)))
    JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
}

void JIX_WidgetTableSetColumnLabels(WIDGET_REC *w, JIX_VPTR labels, uint32_t flags) {
  set_labels(w, labels, flags, false);
}
void JIX_WidgetTableSetRowLabels(WIDGET_REC *w, JIX_VPTR labels, uint32_t flags) {
  set_labels(w, labels, flags, true);
}

void JIX_WidgetTableColumnLabel(WIDGET_REC *w, int64_t column, char *buffer, size_t size) {
  TableModel &m = JIX_WidgetTable(w);
  label_text(m.column_labels, m.has_column_labels, m.label_flags & 0x1, column, w->xsize, buffer, size);
}

void JIX_WidgetTableRowLabel(WIDGET_REC *w, int64_t row, char *buffer, size_t size) {
  TableModel &m = JIX_WidgetTable(w);
  label_text(m.row_labels, m.has_row_labels, m.label_flags & 0x2, row, w->ysize, buffer, size);
}

// Accepts null, or a numeric array of up to three dimensions whose first is 3: one colour, a list
// of them or a grid of them. A scalar fails the dimension test.
void JIX_WidgetTableCheckColor(JIX_VPTR value) {
  if (!value) return;
  if (!jix::table_numeric_type(value->type)) JIX_Message(JIX_M_WIDGET_BADGRIDCOLOR, MSG_LONGJMP);
  if ((value->flags & JIX_VAR_ARRAY) && value->value.arr->n_dim <= 3 && value->value.arr->dim[0] == 3) return;
  JIX_Message(JIX_M_WIDGET_BADGRIDATTRDIMS, MSG_LONGJMP, "color");
}

// Replaces the sets that are given and keeps the others. The counts 2, 7 and 12 must match those
// in JIX_WidgetTableFreeValue.
int JIX_WidgetTableSetDateNames(TABLE_INFO *info, const JIX_STRING *am_pm, const JIX_STRING *days,
                                const JIX_STRING *months) {
  if (!info) return 0;
  if (am_pm) info->ampm = copy_names(am_pm, 2, info->ampm);
  if (days) info->days = copy_names(days, 7, info->days);
  if (months) info->months = copy_names(months, 12, info->months);
  return 1;
}

// Call it once w->xsize holds the new column count. Nodes carry their own column and row, so the
// old count is not needed: column 1 of row 2 moves from key 10 with 4 columns to key 14 with 6.
// Cells in columns that no longer exist are dropped. The rows and columns trees are keyed by line
// number and need no change.
void JIX_WidgetTableRekey(WIDGET_REC *w) {
  TableModel *m = JIX_WidgetTableFind(w);
  if (!m) return;
  const int64_t columns = w->xsize;
  auto rekey = [columns](auto &tree) {
    std::remove_reference_t<decltype(tree)> out;
    for (auto &[key, node] : tree)
      if (node.column >= 0 && node.column < columns && node.row >= 0)
        out[JIX_WidgetTableCellKey(columns, node.column, node.row)] = node;
    // Built apart and swapped in, because a new key may equal the old key of a cell not yet moved.
    tree.swap(out);
  };
  rekey(m->selection.cells);
  rekey(m->blank);
  m->keyed_columns = columns;
}

namespace jix {

// Complex types count as numeric; strings, structures and the other types not listed do not.
bool table_numeric_type(int type) {
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}

// Borrows value when it already has the type, otherwise holds a converted temporary. The
// destructor tells the two apart by comparing v with original.
TableConverted::TableConverted(JIX_VPTR value, int type) : original(value) {
  if (value) v = value->type == type ? value : JIX_VarTypeConvert(value, type);
}

TableConverted::~TableConverted() {
  if (v && v != original) JIX_Deltmp(v);
}

// Searches by address through the live models, so a copied TABLE_INFO finds nothing.
TableModel *table_model_of(const TABLE_INFO *info) {
  for (auto &[id, model] : models())
    if (&model->info == info) return model.get();
  return nullptr;
}

// Reads a selection as a list of cells or as a rectangle. On a disjoint table a 2 by 3 array is
// three cells; four numbers in a vector are left, top, right, bottom; two numbers on another table
// are one cell. Null or a scalar returns the default TableCells.
TableCells table_cells(WIDGET_REC *w, JIX_VPTR selection) {
  TableCells c;
  if (!selection || !(selection->flags & JIX_VAR_ARRAY)) return c;
  JIX_VPTR l = selection->type == JIX_TYP_LONG ? selection : JIX_VarTypeConvert(selection, JIX_TYP_LONG);
  const JIX_ARRAY *a = l->value.arr;
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(a->data);
  if ((w->options & WOPT_DISJOINT_SELECTION) && a->dim[0] == 2 && (a->n_dim == 2 || a->n_elts == 2)) {
    c.kind = TableCells::kList;
    for (JIX_MEMINT i = 0; i + 1 < a->n_elts; i += 2) c.list.emplace_back(p[i], p[i + 1]);
  } else if (a->n_elts >= 4) {
    c.kind = TableCells::kRect;
    c.l = p[0];
    c.t = p[1];
    c.r = p[2];
    c.b = p[3];
  } else if (a->n_elts == 2) {
    c.kind = TableCells::kRect;
    c.l = c.r = p[0];
    c.t = c.b = p[1];
  }
  // The numbers have been copied into c, so the temporary can go.
  if (l != selection) JIX_Deltmp(l);
  return c;
}

// Does nothing where the window system layer supplies no redraw function.
void table_redraw(WIDGET_REC *w) {
  const JIX_WSI_TABLE &t = wsi();
  if (t.TableRedraw) t.TableRedraw(w);
}

}  // namespace jix
