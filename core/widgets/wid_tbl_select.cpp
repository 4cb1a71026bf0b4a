// The table's selection (see wid_tbl.hpp): the current selection, the
// committed cells, whole rows and columns, the selection events and the
// TABLE_SELECT and SET_TABLE_SELECT forms.
#include <algorithm>
#include <cstring>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"

namespace {

void set4(int64_t *r, int64_t a, int64_t b, int64_t c, int64_t d) {
  r[0] = a;
  r[1] = b;
  r[2] = c;
  r[3] = d;
}

// Grows area, held as left, top, right, bottom, to take in s; it does not shrink it.
void unite(int64_t *area, const TABLE_SELECTION &s) {
  area[0] = std::min(area[0], s.left);
  area[1] = std::min(area[1], s.top);
  area[2] = std::max(area[2], s.right);
  area[3] = std::max(area[3], s.bottom);
}

// Records the current selection in a cells tree.
void commit(const TABLE_SELECTION &s, int64_t columns, std::map<JIX_LONG, TABLE_SELECTION_NODE> &cells) {
  // The deselect flag is stored with the cell, so committing a deselection overrides an earlier
  // entry at the same key instead of removing it.
  auto add = [&](int64_t c, int64_t r) {
    if (c < 0 || r < 0) return;
    cells[JIX_WidgetTableCellKey(columns, c, r)] = {c, r, s.deselect};
  };
  // In mode 1 just left and top count; right and bottom may be left over from an earlier
  // selection.
  if (s.mode == 1) {
    add(s.left, s.top);
    return;
  }
  // The cleared state has corners of -1 and so commits nothing.
  if (s.left < 0 || s.top < 0) return;
  for (int64_t r = s.top; r <= s.bottom; ++r)
    for (int64_t c = s.left; c <= s.right; ++c) add(c, r);
}

}  // namespace

// Starts a new current selection of one cell, which is also the anchor for
// JIX_WidgetTableSelectionExtend. The previous one is committed first, as the assignments below
// overwrite it. right and bottom are not set, which is why readers use left and top for both
// corners in mode 1.
void JIX_WidgetTableSelectionBegin(WIDGET_REC *w, TABLE_SELECTION *sel, int64_t column, int64_t row, int deselect) {
  sel->made = true;
  commit(*sel, w->xsize, sel->cells);
  sel->mode = 1;
  sel->left = column;
  sel->top = row;
  sel->deselect = deselect;
  sel->anchor_column = column;
  sel->anchor_row = row;
}

// Spans the rectangle from the anchor to the given cell. It restarts from the anchor each time
// because the swaps below may have moved left and top: with the anchor at (5, 5), extending to (2,
// 7) gives columns 2 to 5, and then to (8, 7) gives 5 to 8.
void JIX_WidgetTableSelectionExtend(WIDGET_REC *, TABLE_SELECTION *sel, int64_t column, int64_t row) {
  sel->left = sel->anchor_column;
  sel->top = sel->anchor_row;
  sel->right = column;
  sel->bottom = row;
  // Coming back to the anchor turns the selection into a single cell again.
  if (column == sel->anchor_column && row == sel->anchor_row) {
    sel->mode = 1;
  } else {
    sel->mode = 2;
    if (sel->left > sel->right) std::swap(sel->left, sel->right);
    if (sel->top > sel->bottom) std::swap(sel->top, sel->bottom);
  }
  unite(sel->drag, *sel);
  unite(sel->accumulated, *sel);
}

// Writes straight to the committed cells and leaves the current selection as it is. A later flag
// for the same cell replaces the earlier one.
void JIX_WidgetTableSelectionAddCell(TABLE_SELECTION *sel, int64_t columns, int64_t column, int64_t row, int flag) {
  if (column == -1 || row == -1) return;
  sel->cells[JIX_WidgetTableCellKey(columns, column, row)] = {column, row, flag};
}

// Whole lines are keyed by their own number; the other coordinate is just stored, and
// JIX_WidgetTableSetSelection passes -1 for it.
void JIX_WidgetTableSelectionAddNode(TABLE_SELECTION *sel, int64_t column, int64_t row, int flag, int rows) {
  if (rows)
    sel->rows[static_cast<JIX_LONG>(row)] = {column, row, flag};
  else
    sel->columns[static_cast<JIX_LONG>(column)] = {column, row, flag};
}

// Marks the lines from the anchor to the given one, in either direction: with the anchor at row 5,
// row 3 marks rows 3, 4 and 5. They take the current deselect flag, so a deselecting drag marks
// them as deselected.
void JIX_WidgetTableSelectionAddLine(WIDGET_REC *w, int64_t column, int64_t row, int rows) {
  TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
  const int64_t c0 = std::min(s.anchor_column, column), c1 = std::max(s.anchor_column, column);
  const int64_t r0 = std::min(s.anchor_row, row), r1 = std::max(s.anchor_row, row);
  if (rows) {
    for (int64_t r = r0; r <= r1; ++r) JIX_WidgetTableSelectionAddNode(&s, column, r, s.deselect, 1);
  } else {
    for (int64_t c = c0; c <= c1; ++c) JIX_WidgetTableSelectionAddNode(&s, c, row, s.deselect, 0);
  }
}

int JIX_WidgetTableInSelectionRect(const TABLE_SELECTION *sel, int64_t column, int64_t row) {
  if (sel->mode == 1) return column == sel->left && row == sel->top;
  if (sel->mode != 2) return 0;
  return std::min(sel->left, sel->right) <= column && column <= std::max(sel->left, sel->right) &&
         std::min(sel->top, sel->bottom) <= row && row <= std::max(sel->top, sel->bottom);
}

// The current selection decides before the committed cells, so an ongoing deselection hides a
// committed cell. 1 - deselect needs a flag of 0 or 1. The lookup needs cells keyed with the
// present w->xsize.
int JIX_WidgetTableIsCellSelected(WIDGET_REC *w, const TABLE_SELECTION *sel, int64_t column, int64_t row) {
  if (column < 0 || row < 0) return 0;
  if (JIX_WidgetTableInSelectionRect(sel, column, row)) return 1 - sel->deselect;
  auto it = sel->cells.find(JIX_WidgetTableCellKey(w->xsize, column, row));
  return it != sel->cells.end() && !it->second.deselect;
}

// Consults just the whole line entries: a row whose cells were selected one by one does not count.
int JIX_WidgetTableIsLineSelected(WIDGET_REC *w, int64_t column, int64_t row, int rows) {
  const TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
  const auto &tree = rows ? s.rows : s.columns;
  auto it = tree.find(static_cast<JIX_LONG>(rows ? row : column));
  return it != tree.end() && !it->second.deselect;
}

// "Nothing selected" is mode 2 with corners of -1: no cell with valid indices lies inside it, and
// commit skips it. The anchor, made and accumulated keep their values.
void JIX_WidgetTableSelectionClear(TABLE_SELECTION *sel) {
  sel->cells.clear();
  sel->rows.clear();
  sel->columns.clear();
  sel->mode = 2;
  sel->deselect = 0;
  sel->left = sel->top = sel->right = sel->bottom = -1;
  set4(sel->drag, -1, -1, -1, -1);
}

void JIX_WidgetTableSelectionFree(TABLE_SELECTION *sel) {
  sel->cells.clear();
  sel->rows.clear();
  sel->columns.clear();
  sel->made = false;
}

// Posts the event only when the widget asks for all events. The kind is 9 for a deselection on a
// disjoint table and 4 otherwise; it sits at byte 12 and the four corners follow from byte 16.
void JIX_WidgetTableQueueSelEvent(WIDGET_REC *w) {
  if (!(w->options & WOPT_ALL_EVENTS)) return;
  const TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
  // Clears the bytes that the copies below do not write.
  std::memset(e->data.bytes, 0, sizeof e->data.bytes);
  const JIX_INT kind = (w->options & WOPT_DISJOINT_SELECTION) && s.deselect ? 9 : 4;
  std::memcpy(e->data.bytes + 12, &kind, sizeof kind);
  const JIX_LONG v[4] = {static_cast<JIX_LONG>(s.left), static_cast<JIX_LONG>(s.top),
                         static_cast<JIX_LONG>(s.mode == 1 ? s.left : s.right),
                         static_cast<JIX_LONG>(s.mode == 1 ? s.top : s.bottom)};
  std::memcpy(e->data.bytes + 16, v, sizeof v);
}

// Returns a temporary that the caller must free: four corners or, on a disjoint table, a 2 by N
// list of the selected cells in row order.
JIX_VPTR JIX_WidgetTableGetSelection(WIDGET_REC *w) {
  const TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
  JIX_VPTR out = nullptr;
  if (!(w->options & WOPT_DISJOINT_SELECTION)) {
    auto *p = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 4, JIX_ARR_FILL_ZERO, &out));
    p[0] = static_cast<JIX_LONG>(s.left);
    p[1] = static_cast<JIX_LONG>(s.top);
    p[2] = static_cast<JIX_LONG>(s.mode == 1 ? s.left : s.right);
    p[3] = static_cast<JIX_LONG>(s.mode == 1 ? s.top : s.bottom);
    return out;
  }
  // The current selection is committed to a copy, so that asking for the selection does not change
  // it, while a deselection in progress still takes its cells out.
  std::map<JIX_LONG, TABLE_SELECTION_NODE> cells = s.cells;
  commit(s, w->xsize, cells);
  JIX_MEMINT n = 0;
  for (const auto &[key, node] : cells) n += node.deselect ? 0 : 1;
  // At least one pair is made. No cells or one cell give a vector of 2, three cells a 2 by 3
  // array.
  JIX_MEMINT dim[2] = {2, std::max<JIX_MEMINT>(n, 1)};
  auto *p = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempArray(JIX_TYP_LONG, dim[1] == 1 ? 1 : 2, dim, JIX_ARR_FILL_ZERO, &out));
  // The pair (-1, -1) stands for no cells; JIX_WidgetTableSetSelection takes it as a request to
  // clear.
  if (n == 0) {
    p[0] = p[1] = -1;
    return out;
  }
  // Must skip the same nodes as the count above, or the writes would not match the array's size.
  for (const auto &[key, node] : cells) {
    if (node.deselect) continue;
    *p++ = static_cast<JIX_LONG>(node.column);
    *p++ = static_cast<JIX_LONG>(node.row);
  }
  return out;
}

void JIX_WidgetTableSetSelection(WIDGET_REC *w, JIX_VPTR value) {
  if (!jix::table_numeric_type(value->type)) JIX_Message(JIX_M_WIDGET_BADGRIDDIMS, MSG_LONGJMP);
  if (!(value->flags & JIX_VAR_ARRAY)) JIX_Message(JIX_M_NOTARRAY, MSG_LONGJMP, JIX_VarName(value));
  TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
  // Holds any converted temporary until the function returns, which keeps p valid.
  const jix::TableConverted l(value, JIX_TYP_LONG);
  const JIX_ARRAY *a = l.v->value.arr;
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(a->data);
  const int64_t xs = w->xsize, ys = w->ysize;
  if (w->options & WOPT_DISJOINT_SELECTION) {
    if (a->dim[0] != 2 || !(a->n_dim == 2 || a->n_elts == 2))
      JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "(2,N)", JIX_VarName(value));
    // Each pair commits the one before it through JIX_WidgetTableSelectionBegin, so the last pair
    // ends up as the current selection. Pairs add to what is already selected unless a (-1, -1)
    // pair clears it. Each is checked just before use, so pairs ahead of a bad one have already
    // been applied.
    for (JIX_MEMINT i = 0; i + 1 < a->n_elts; i += 2) {
      const int64_t c = p[i], r = p[i + 1];
      JIX_WidgetTableCheckRange(w, c, c, r, r, 1, 1, 1, 0);
      if (c == -1 && r == -1) {
        JIX_WidgetTableSelectionClear(&s);
      } else if (c == -1) {
        JIX_WidgetTableSelectionAddNode(&s, -1, r, 0, 1);
        JIX_WidgetTableSelectionBegin(w, &s, 0, r, 0);
        JIX_WidgetTableSelectionExtend(w, &s, xs - 1, r);
      } else if (r == -1) {
        JIX_WidgetTableSelectionAddNode(&s, c, -1, 0, 0);
        JIX_WidgetTableSelectionBegin(w, &s, c, 0, 0);
        JIX_WidgetTableSelectionExtend(w, &s, c, ys - 1);
      } else {
        JIX_WidgetTableSelectionBegin(w, &s, c, r, 0);
        JIX_WidgetTableSelectionExtend(w, &s, c, r);
      }
    }
    return;
  }
  if (a->n_elts != 4)
    JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, "must", "LONG array of length 4", JIX_VarName(value));
  const int64_t l0 = p[0], t0 = p[1], r0 = p[2], b0 = p[3];
  // Four times -1 leaves the present selection unchanged.
  if (l0 == -1 && t0 == -1 && r0 == -1 && b0 == -1) return;
  JIX_WidgetTableCheckRange(w, l0, r0, t0, b0, 1, 1, 1, 0);
  int64_t l1 = std::max<int64_t>(l0, 0), t1 = std::max<int64_t>(t0, 0), r1 = std::max<int64_t>(r0, 0),
          b1 = std::max<int64_t>(b0, 0);
  // A left of -1 means whole rows. With 5 columns, [-1, 1, -1, 2] marks rows 1 and 2 and makes a
  // rectangle from (0, 1) to (4, 2). The loop uses the original b0, so the rows come from the
  // caller's range.
  if (l0 == -1) {
    r1 = xs - 1;
    for (int64_t r = t1; r <= b0; ++r) JIX_WidgetTableSelectionAddNode(&s, -1, r, 0, 1);
  } else if (t0 == -1) {
    b1 = ys - 1;
    for (int64_t c = l1; c <= r0; ++c) JIX_WidgetTableSelectionAddNode(&s, c, -1, 0, 0);
  }
  JIX_WidgetTableSelectionBegin(w, &s, l1, t1, 0);
  JIX_WidgetTableSelectionExtend(w, &s, r1, b1);
}

// Takes the smallest column and the smallest row separately, so on a disjoint table the view's
// corner need not be a selected cell: (5, 1) and (2, 7) give (2, 1).
void JIX_WidgetTableScrollToSelection(WIDGET_REC *w) {
  JIX_VPTR sel = JIX_WidgetTableGetSelection(w);
  const JIX_ARRAY *a = sel->value.arr;
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(a->data);
  if (a->n_elts > 1) {
    JIX_LONG c = p[0], r = p[1];
    if (w->options & WOPT_DISJOINT_SELECTION)
      for (JIX_MEMINT i = 0; i + 1 < a->n_elts; i += 2) {
        c = std::min(c, p[i]);
        r = std::min(r, p[i + 1]);
      }
    const JIX_WSI_TABLE &t = jix::wsi();
    if (t.TableSetView) t.TableSetView(w, c, r);
  }
  JIX_Deltmp(sel);
}

namespace jix {

// Turns a USE_TABLE_SELECT style argument into cells. Null means it was absent or a zero scalar, a
// nonzero scalar gives the widget's own selection, and an array gives the cells themselves. When
// made comes back true the result is a temporary for the caller to free; otherwise it is the
// caller's own variable.
JIX_VPTR table_use_select(WIDGET_REC *w, JIX_VPTR u, bool *made) {
  *made = false;
  if (!u) return nullptr;
  const bool disjoint = w->options & WOPT_DISJOINT_SELECTION;
  if (!table_numeric_type(u->type))
    JIX_Message(
        JIX_M_EZ_TYPERR, MSG_LONGJMP, "must",
        disjoint ? "single LONG or LONG array with dimensions 2xN" : "single LONG or LONG array of 4 elements",
        JIX_VarName(u));
  if (!(u->flags & JIX_VAR_ARRAY)) {
    if (JIX_LongScalar(u) == 0) return nullptr;
    *made = true;
    return JIX_WidgetTableGetSelection(w);
  }
  const JIX_ARRAY *a = u->value.arr;
  // A disjoint table takes pairs, and another table exactly a vector of four; a 2 by 2 array is
  // refused there although it has four elements.
  const bool ok = disjoint ? a->dim[0] == 2 && (a->n_dim == 2 || (a->n_dim == 1 && a->n_elts == 2))
                           : a->n_dim == 1 && a->n_elts == 4;
  if (!ok) JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, disjoint ? "(2,N)" : "(4)", JIX_VarName(u));
  JIX_VPTR cells = u->type == JIX_TYP_LONG ? u : JIX_VarTypeConvert(u, JIX_TYP_LONG);
  *made = cells != u;
  return cells;
}

}  // namespace jix
