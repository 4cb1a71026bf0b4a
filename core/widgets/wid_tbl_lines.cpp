// Insertion and deletion of a table's rows and columns (see wid_tbl.hpp):
// the keyword operations, the value's lines, and the per-line vectors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"

namespace {

// Structure values carry the array flag too, since the line functions below test that flag first.
// Code that reads value.arr must therefore rule out structures beforehand.
bool is_struct(const TABLE_INFO &info) { return info.value && (info.value->flags & JIX_VAR_STRUCT); }
// For a vector of structures this decides what a structure is: a column when set, otherwise a row.
// The tags form the other direction.
bool column_major(const TABLE_INFO &info) { return info.flags & TABLE_F_COLUMN_MAJOR; }

// The value rebuilt with the kept elements of the old one in their new
// places: keep (old column, old row) -> (new column, new row), over new
// dimensions; elements not written stay zero.
template <class Map> void rebuild(TABLE_INFO *info, JIX_MEMINT d0, JIX_MEMINT d1, int n_dim, Map map) {
  JIX_VPTR v = info->value;
  JIX_VPTR out = nullptr;
  const bool structure = v->flags & JIX_VAR_STRUCT;
  const JIX_ARRAY *a = structure ? v->value.s.arr : v->value.arr;
  const JIX_MEMINT size = a->elt_len;
  // Structures are handled as one line of n_elts elements, so the same copying loop serves both
  // forms. A plain vector likewise counts as having one row.
  const JIX_MEMINT od0 = structure ? a->n_elts : a->dim[0], od1 = structure ? 1 : (a->n_dim > 1 ? a->dim[1] : 1);
  if (d0 <= 0 || d1 <= 0) {
    // Every line went: the table has no value (an array holds one element
    // at least).
    JIX_Delvar(info->value);
    *info->value = JIX_VARIABLE{};
    // The variable itself is emptied, not freed, and info lets go of it. Later deletions and
    // insertions see the null and return.
    info->value = nullptr;
    return;
  }
  char *data;
  if (structure) {
    data = JIX_MakeTempStructVector(v->value.s.sdef, d0, &out, 1);
  } else {
    JIX_MEMINT dim[2] = {d0, d1};
    data = JIX_MakeTempArray(v->type, n_dim, dim, JIX_ARR_FILL_ZERO, &out);
  }
  for (JIX_MEMINT r = 0; r < od1; ++r)
    for (JIX_MEMINT c = 0; c < od0; ++c) {
      JIX_MEMINT nc, nr;
      if (!map(c, r, &nc, &nr)) continue;
      // The first dimension varies fastest. With 4 old columns and 3 new ones, an element going
      // from (3, 1) to (2, 1) moves from index 7 to index 5.
      std::memcpy(data + (nc + nr * d0) * size, a->data + (c + r * od0) * size, static_cast<size_t>(size));
    }
  const JIX_MEMINT n = structure ? d0 : d0 * d1;
  // The bytes copied above include string descriptors that still refer to the old value's text.
  // They need text of their own before the old value is deleted below.
  if (structure)
    JIX_StructDupStrings(v->value.s.sdef, reinterpret_cast<UCHAR *>(data), n);
  else if (v->type == JIX_TYP_STRING)
    JIX_StrDup(reinterpret_cast<JIX_STRING *>(data), n);
  // v and a lead into this variable, so neither may be read from here on.
  JIX_Delvar(info->value);
  *info->value = JIX_VARIABLE{};
  JIX_VarCopy(out, info->value);
}

// The listed cells' columns (rows) in a selection, or a rectangle's range.
struct Lines {
  // any is false when there is no selection. The list flag says which of the other fields count:
  // marked for a list, first and last for a rectangle.
  bool any = false, list = false;
  std::vector<int64_t> marked;  // list: the distinct lines, ascending
  int64_t first = 0, last = 0;
};

Lines lines_of(WIDGET_REC *w, JIX_VPTR selection, bool rows) {
  Lines out;
  const jix::TableCells c = jix::table_cells(w, selection);
  if (c.kind == jix::TableCells::kAll) return out;
  out.any = true;
  if (c.kind == jix::TableCells::kList) {
    out.list = true;
    for (const auto &[col, row] : c.list) out.marked.push_back(rows ? row : col);
    // Cells in the same line would otherwise name it several times, and a deletion would remove
    // further lines. Columns 2, 2, 1 become 1, 2.
    std::sort(out.marked.begin(), out.marked.end());
    out.marked.erase(std::unique(out.marked.begin(), out.marked.end()), out.marked.end());
    return out;
  }
  out.first = rows ? c.t : c.l;
  out.last = rows ? c.b : c.r;
  return out;
}

void delete_lines(WIDGET_REC *w, JIX_VPTR selection, bool rows) {
  TableModel &m = JIX_WidgetTable(w);
  // Lines of a table of structures that are tags cannot go.
  if (is_struct(m.info) && column_major(m.info) == rows) {
    JIX_Message(JIX_M_WIDGET_BADTBLDELETE, MSG_RET);
    return;
  }
  const Lines l = lines_of(w, selection, rows);
  // Without a selection nothing is deleted; there is no default line.
  if (!l.any) return;
  if ((rows ? w->ysize : w->xsize) == 0) {
    JIX_Message(JIX_M_WIDGET_BADTBLDELETE, MSG_RET);
    return;
  }
  const JIX_WSI_TABLE &t = jix::wsi();
  // The range is checked before anything changes. Then the value loses its lines, and after it the
  // window system's table is told, through its slot if there is one.
  auto remove = [&](int64_t first, int64_t last) {
    if (rows)
      JIX_WidgetTableCheckRange(w, 0, 0, first, last, 0, 1, 0, 0);
    else
      JIX_WidgetTableCheckRange(w, first, last, 0, 0, 1, 0, 0, 0);
    const int64_t n = last - first + 1;
    if (rows) {
      JIX_WidgetTableDeleteLines(&m.info, 0, 0, 0, 1, first, n);
      if (t.TableDeleteCells) t.TableDeleteCells(w, 0, 0, 0, 1, static_cast<int>(first), static_cast<int>(n));
    } else {
      JIX_WidgetTableDeleteLines(&m.info, 1, first, n, 0, 0, 0);
      if (t.TableDeleteCells) t.TableDeleteCells(w, 1, static_cast<int>(first), static_cast<int>(n), 0, 0, 0);
    }
  };
  // With 1 and 3 marked, 3 goes first and 1 still means the same line. Negative line numbers in a
  // list are passed over here, while a rectangle goes to the range check as it is.
  if (l.list) {
    // One at a time from the last, so the lines still to come keep their
    // places.
    for (auto it = l.marked.rbegin(); it != l.marked.rend(); ++it)
      if (*it >= 0) remove(*it, *it);
  } else {
    remove(l.first, l.last);
  }
}

void insert_lines(WIDGET_REC *w, int64_t count, JIX_VPTR selection, bool rows) {
  TableModel &m = JIX_WidgetTable(w);
  if (is_struct(m.info) && column_major(m.info) == rows) {
    JIX_Message(JIX_M_WIDGET_BADTBLINSERT, MSG_RET);
    return;
  }
  const Lines l = lines_of(w, selection, rows);
  const int64_t size = rows ? w->ysize : w->xsize;
  // Without a selection the new lines go after the last one. A list inserts before its lowest
  // line, a rectangle before its first.
  int64_t p = size;
  if (l.any) p = l.list ? (l.marked.empty() ? size : l.marked.front()) : l.first;
  // A position equal to size is one past the last line: right for appending, but not an existing
  // line, so it is not put to the range check.
  if (l.any && p != size) {
    if (rows)
      JIX_WidgetTableCheckRange(w, 0, 0, p, p, 0, 1, 0, 0);
    else
      JIX_WidgetTableCheckRange(w, p, p, 0, 0, 1, 0, 0, 0);
  }
  const JIX_WSI_TABLE &t = jix::wsi();
  if (rows) {
    JIX_WidgetTableInsertLines(&m.info, 0, 0, 0, 1, p, count);
    if (t.TableInsertCells) t.TableInsertCells(w, 0, 0, static_cast<int>(count), static_cast<int>(p));
  } else {
    JIX_WidgetTableInsertLines(&m.info, 1, p, count, 0, 0, 0);
    if (t.TableInsertCells) t.TableInsertCells(w, static_cast<int>(count), static_cast<int>(p), 0, 0);
  }
}

}  // namespace

void JIX_WidgetTableDeleteColumns(WIDGET_REC *w, JIX_VPTR selection) { delete_lines(w, selection, false); }
void JIX_WidgetTableDeleteRows(WIDGET_REC *w, JIX_VPTR selection) { delete_lines(w, selection, true); }
void JIX_WidgetTableInsertColumns(WIDGET_REC *w, int64_t count, JIX_VPTR selection) {
  insert_lines(w, count, selection, false);
}
void JIX_WidgetTableInsertRows(WIDGET_REC *w, int64_t count, JIX_VPTR selection) {
  insert_lines(w, count, selection, true);
}

// cf and rf say whether the column part (cp, cn) and the row part (rp, rn) apply. A start outside
// the value deletes nothing, and a count that reaches past the end is cut.
void JIX_WidgetTableDeleteLines(TABLE_INFO *info, int cf, int64_t cp, int64_t cn, int rf, int64_t rp, int64_t rn) {
  if (!info->value || !(info->value->flags & JIX_VAR_ARRAY)) return;
  if (is_struct(*info)) {
    const bool cm = column_major(*info);
    int64_t p = cm ? cp : rp, n = std::max<int64_t>(cm ? cn : rn, 0);
    if (!(cm ? cf : rf)) return;
    const JIX_MEMINT count = info->value->value.s.arr->n_elts;
    if (p < 0 || p >= count || n == 0) return;
    // With 5 structures, p = 3 and n = 4, the count becomes 2 and 3 structures stay. Deleting all
    // of them passes 0 to rebuild, which drops the value.
    n = std::min<int64_t>(n, count - p);
    rebuild(info, count - n, 1, 1, [&](JIX_MEMINT c, JIX_MEMINT, JIX_MEMINT *nc, JIX_MEMINT *nr) {
      if (c >= p && c < p + n) return false;
      *nc = c < p ? c : c - n;
      *nr = 0;
      return true;
    });
    return;
  }
  const JIX_ARRAY *a = info->value->value.arr;
  const JIX_MEMINT d0 = a->dim[0], d1 = a->n_dim > 1 ? a->dim[1] : 1;
  const int n_dim = a->n_dim;
  // A direction that is not cut keeps start 0 and count 0, and the mapping below then leaves its
  // indexes unchanged.
  int64_t c0 = 0, cnum = 0, r0 = 0, rnum = 0;
  if (cf) {
    cn = std::max<int64_t>(cn, 0);
    if (cp >= 0 && cp < d0) {
      c0 = cp;
      cnum = std::min<int64_t>(cn, d0 - cp);
    }
  }
  if (rf) {
    rn = std::max<int64_t>(rn, 0);
    if (rp >= 0 && rp < d1) {
      r0 = rp;
      rnum = std::min<int64_t>(rn, d1 - rp);
    }
  }
  if (!cnum && !rnum) return;
  // With 5 columns, c0 = 1 and cnum = 2, old columns 0, 3 and 4 become 0, 1 and 2.
  rebuild(info, d0 - cnum, d1 - rnum, n_dim, [&](JIX_MEMINT c, JIX_MEMINT r, JIX_MEMINT *nc, JIX_MEMINT *nr) {
    if ((c >= c0 && c < c0 + cnum) || (r >= r0 && r < r0 + rnum)) return false;
    *nc = c < c0 ? c : c - cnum;
    *nr = r < r0 ? r : r - rnum;
    return true;
  });
}

// Unlike deletion, a start outside the value is moved to the nearest end, so a position past the
// last line appends. The new elements are the ones the mapping never reaches.
void JIX_WidgetTableInsertLines(TABLE_INFO *info, int cf, int64_t cp, int64_t cn, int rf, int64_t rp, int64_t rn) {
  if (!info->value || !(info->value->flags & JIX_VAR_ARRAY)) return;
  if (is_struct(*info)) {
    const bool cm = column_major(*info);
    int64_t p = cm ? cp : rp;
    const int64_t n = cm ? cn : rn;
    if (!(cm ? cf : rf) || n <= 0) return;
    const JIX_MEMINT count = info->value->value.s.arr->n_elts;
    p = std::clamp<int64_t>(p, 0, count);
    rebuild(info, count + n, 1, 1, [&](JIX_MEMINT c, JIX_MEMINT, JIX_MEMINT *nc, JIX_MEMINT *nr) {
      *nc = c < p ? c : c + n;
      *nr = 0;
      return true;
    });
    return;
  }
  const JIX_ARRAY *a = info->value->value.arr;
  const JIX_MEMINT d0 = a->dim[0], d1 = a->n_dim > 1 ? a->dim[1] : 1;
  int64_t cnum = 0, rnum = 0, c0 = 0, r0 = 0;
  if (cf && cn > 0) {
    cnum = cn;
    c0 = std::clamp<int64_t>(cp, 0, d0);
  }
  if (rf && rn > 0) {
    rnum = rn;
    r0 = std::clamp<int64_t>(rp, 0, d1);
  }
  if (!cnum && !rnum) return;
  const JIX_MEMINT nd1 = d1 + rnum;
  // A vector becomes two-dimensional once it has more than one row: 4 elements with 2 rows
  // inserted make 4 x 3. With a single row the result is a vector.
  rebuild(info, d0 + cnum, nd1, nd1 > 1 ? 2 : 1, [&](JIX_MEMINT c, JIX_MEMINT r, JIX_MEMINT *nc, JIX_MEMINT *nr) {
    *nc = c < c0 ? c : c + cnum;
    *nr = r < r0 ? r : r + rnum;
    return true;
  });
}

// Keeps a per-line vector in step with its lines: a positive d opens d zero elements at p, a
// negative one removes -d elements from p on. Values that are not arrays are left alone, as they
// have no places to shift.
void JIX_WidgetTableShiftVector(JIX_VARIABLE *var, bool *has, int64_t p, int64_t d) {
  if (!var || !*has || !(var->flags & JIX_VAR_ARRAY) || d == 0) return;
  const JIX_ARRAY *a = var->value.arr;
  const int64_t n = a->n_elts;
  // Inserting past the end first extends the vector to p: n = 3, p = 5, d = 2 gives 6 + 2 = 8. A
  // deletion that runs past the end keeps what lies before p: n = 5, p = 4, d = -3 gives 4, not 2.
  const int64_t length = d > 0 ? std::max(n, p + 1) + d : std::max(p, n + d);
  if (length <= 0) {
    JIX_Delvar(var);
    *var = JIX_VARIABLE{};
    *has = false;
    return;
  }
  JIX_VPTR out = nullptr;
  char *data = JIX_MakeTempVector(var->type, length, JIX_ARR_FILL_ZERO, &out);
  const JIX_MEMINT size = a->elt_len;
  for (int64_t i = 0; i < n; ++i) {
    int64_t to;
    if (d > 0) {
      to = i < p ? i : i + d;
    } else {
      // With p = 1 and d = -2, elements 1 and 2 are dropped and element 3 moves to 1.
      if (i >= p && i < p - d) continue;
      to = i < p ? i : i + d;
    }
    // Reached when p is negative in a deletion: with p = -1 and d = -1, element 0 would go to -1
    // and is dropped.
    if (to < 0 || to >= length) continue;
    std::memcpy(data + to * size, a->data + i * size, static_cast<size_t>(size));
    // The copied descriptor still shares the old element's text, so it gets its own before the old
    // vector is deleted.
    if (var->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(data + to * size), 1);
  }
  JIX_Delvar(var);
  *var = JIX_VARIABLE{};
  JIX_VarCopy(out, var);
}
