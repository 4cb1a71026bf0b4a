// The table's cell attributes, default attributes, blank cells, alignment
// and line sizes (see wid_tbl.hpp).
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/strings/string_text.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"

using jix::TableCells;

namespace {

const JIX_WSI_TABLE &slots() { return jix::wsi(); }

using Converted = jix::TableConverted;

// Gives the first element's address and the element count without copying: an array yields its
// data block, a scalar the value union itself with a count of 1, null a null pointer with 0. The
// address leads into v, so it lasts no longer than v does.
void elements(JIX_VPTR v, char **data, JIX_MEMINT *n) {
  if (!v) {
    *data = nullptr;
    *n = 0;
  } else if (v->flags & JIX_VAR_ARRAY) {
    *data = reinterpret_cast<char *>(v->value.arr->data);
    *n = v->value.arr->n_elts;
  } else {
    *data = reinterpret_cast<char *>(&v->value);
    *n = 1;
  }
}

// A cursor over an attribute's elements that starts again at the first
// past the last; single ones never move.
struct Cursor {
  // n counts whole steps, while step and i are in bytes. Two colours give n = 2 and step = 3, so i
  // runs 0, 3, 0, 3.
  char *data = nullptr;
  JIX_MEMINT n = 0, step = 1, i = 0;
  bool single = true;
  void *at() const { return data ? data + i : nullptr; }  // i counts bytes
  void next() {
    // A single value stays at offset 0, so at() hands out the same bytes for every cell of the
    // walk.
    if (single || !data) return;
    i += step;
    if (i >= n * step) i = 0;
  }
};

// The cells of a selection in walking order: a list in order, a rectangle
// or the whole grid row by row.
template <class F> void for_cells(WIDGET_REC *w, const TableCells &c, F f) {
  if (c.kind == TableCells::kList) {
    for (const auto &[col, row] : c.list) f(col, row);
    return;
  }
  // Bounds are inclusive on both sides. The whole grid runs from 0 to size - 1, so the extra
  // attribute entries at -1 are left out, and a table without rows or columns never calls f.
  const int64_t l = c.kind == TableCells::kRect ? c.l : 0, r = c.kind == TableCells::kRect ? c.r : w->xsize - 1;
  const int64_t t = c.kind == TableCells::kRect ? c.t : 0, b = c.kind == TableCells::kRect ? c.b : w->ysize - 1;
  for (int64_t row = t; row <= b; ++row)
    for (int64_t col = l; col <= r; ++col) f(col, row);
}

using jix::string_text;

}  // namespace

namespace jix {

// Uses the lookup that can come back null, so asking about a widget without a table model is
// harmless and answers false. Both bits must be on: the one saying that editability was set for
// the cell, and the value itself.
bool table_cell_editable(WIDGET_REC *w, int64_t column, int64_t row) {
  TableModel *m = JIX_WidgetTableFind(w);
  if (m && m->has_grid)
    if (const TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&m->grid, column, row))
      return (a->flags & TABLE_ATTR_EDITABLE_SET) && (a->flags & TABLE_ATTR_EDITABLE);
  return false;  // a cell without an entry is not editable
}

// Handles are the index into m.fonts plus 1, which leaves 0 free for "no font". Zero and handles
// past the end give an empty string.
std::string table_font_name(WIDGET_REC *w, uint64_t font) {
  TableModel &m = JIX_WidgetTable(w);
  return font >= 1 && font <= m.fonts.size() ? m.fonts[font - 1] : std::string();
}

// Finds the name or appends it, so equal names share one handle and handles given out earlier keep
// their meaning. With "a" and "b" stored, "b" gives 2 and a new "c" gives 3. Reordering or erasing
// m.fonts would break handles already stored in cells.
uint64_t table_font_handle(WIDGET_REC *w, const std::string &name) {
  if (name.empty()) return 0;
  TableModel &m = JIX_WidgetTable(w);
  auto it = std::find(m.fonts.begin(), m.fonts.end(), name);
  // The insertion may move the vector's storage, so the iterator is taken afresh from its result
  // before the index is computed.
  if (it == m.fonts.end()) it = m.fonts.insert(m.fonts.end(), name);
  return static_cast<uint64_t>(it - m.fonts.begin()) + 1;
}

}  // namespace jix

void JIX_WinTableAllocCellAttributes(WIDGET_REC *w) {
  TableModel &m = JIX_WidgetTable(w);
  // One column and one row more than the table has, for the entries at index -1. A table of 4
  // columns and 3 rows gets 5 * 4 = 20 entries. Entries from an earlier grid are overwritten with
  // empty ones.
  m.grid.columns = w->xsize + 1;
  m.grid.rows = w->ysize + 1;
  m.grid.cells.assign(static_cast<size_t>(m.grid.columns * m.grid.rows), TABLE_CELL_ATTR{});
  m.has_grid = true;
}

// Returns null for a missing or empty grid and for a cell outside it, so callers must test the
// result. The pointer leads into the cells vector and dies when the grid is made again, freed, or
// has lines inserted or deleted.
TABLE_CELL_ATTR *JIX_WinTableCellAttributes(TABLE_ATTR_GRID *grid, int64_t column, int64_t row) {
  if (!grid || grid->cells.empty()) return nullptr;
  if (column + 1 < 0 || column + 1 >= grid->columns || row + 1 < 0 || row + 1 >= grid->rows) return nullptr;
  // Row by row, with both indexes moved up by 1. With 5 grid columns, cell (-1, -1) is entry 0 and
  // cell (0, 0) is entry 1 * 5 + 1 = 6.
  return &grid->cells[static_cast<size_t>((row + 1) * grid->columns + column + 1)];
}

void JIX_WinTableFreeCellAttributes(TABLE_ATTR_GRID *grid) {
  // Clearing keeps the vector's capacity, so the storage is asked back separately. With both sizes
  // at 0, the cell lookup and the attribute range check refuse every cell until a grid is made
  // again.
  grid->cells.clear();
  grid->cells.shrink_to_fit();
  grid->columns = grid->rows = 0;
}

void JIX_WidgetTableCheckAttrRange(WIDGET_REC *w, int64_t left, int64_t right, int64_t top, int64_t bottom) {
  const TABLE_ATTR_GRID &g = JIX_WidgetTable(w).grid;
  // Accepts -1 up to the table's last line: a grid of 5 columns allows -1 to 3. The grid must
  // exist before the call, because its sizes are the limits used here.
  auto in = [](int64_t v, int64_t n) { return v + 1 >= 0 && v + 1 <= n - 1; };
  if (!in(left, g.columns) || !in(right, g.columns) || !in(top, g.rows) || !in(bottom, g.rows))
    JIX_Message(JIX_M_WIDGET_TBLOUTOFRANGE, MSG_LONGJMP);
}

void JIX_WidgetTableApplyCellAttributes(WIDGET_REC *w, JIX_VPTR foreground, JIX_VPTR background, JIX_VPTR editable,
                                        JIX_VPTR font, JIX_VPTR selection) {
  // The cursors below point into these converted values, so the three objects must live until the
  // walk is over.
  Converted fg(foreground, JIX_TYP_BYTE), bg(background, JIX_TYP_BYTE), ed(editable, JIX_TYP_BYTE);
  JIX_VPTR fn = font;
  // A scalar font that is not a string, or is an empty one, counts as not given.
  if (fn && !(fn->flags & JIX_VAR_ARRAY) && (fn->type != JIX_TYP_STRING || fn->value.str.slen == 0)) fn = nullptr;
  // Nothing to apply, so return before a grid is made or a redraw is asked for.
  if (!fg.v && !bg.v && !ed.v && !fn) return;
  Cursor cf, cb, ce, cn;
  auto prepare = [](Cursor &c, JIX_VPTR v, JIX_MEMINT step, bool single) {
    if (!v) return;
    elements(v, &c.data, &c.n);
    c.step = step;
    // Turns the element count into a number of steps. A 3 x 2 byte array has 6 elements, hence 2
    // colours. For fonts the count is in strings already while step is in bytes, so the division
    // makes n smaller than the number of strings.
    c.n /= step;
    c.single = single;
  };
  // A colour vector of one dimension is one colour for all the cells; with more dimensions the
  // colours are dealt out in turn.
  auto colour_single = [](JIX_VPTR v) { return v && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_dim == 1; };
  prepare(cf, fg.v, 3, colour_single(fg.v));
  prepare(cb, bg.v, 3, colour_single(bg.v));
  prepare(ce, ed.v, 1, ed.v && !(ed.v->flags & JIX_VAR_ARRAY));
  prepare(cn, fn, sizeof(JIX_STRING), fn && !(fn->flags & JIX_VAR_ARRAY));
  TableModel &m = JIX_WidgetTable(w);
  // Made only when missing, since allocation resets all entries. It has to come before the range
  // checks, which read the grid's sizes.
  if (!m.has_grid) JIX_WinTableAllocCellAttributes(w);
  const TableCells cells = jix::table_cells(w, selection);
  // A rectangle is checked whole before the first cell changes. Listed cells are checked one by
  // one inside the walk, so the cells ahead of a bad one have been set by then.
  if (cells.kind == TableCells::kRect) JIX_WidgetTableCheckAttrRange(w, cells.l, cells.r, cells.t, cells.b);
  const JIX_WSI_TABLE &t = slots();
  for_cells(w, cells, [&](int64_t c, int64_t r) {
    if (cells.kind == TableCells::kList) JIX_WidgetTableCheckAttrRange(w, c, c, r, r);
    // -1 tells the slot that no editable value was given, as opposed to 0, which turns editing
    // off. In the same way a null colour pointer and font handle 0 stand for "not given".
    const int e = ce.at() ? *static_cast<UCHAR *>(ce.at()) : -1;
    const uint64_t f = cn.at() ? jix::table_font_handle(w, string_text(*static_cast<JIX_STRING *>(cn.at()))) : 0;
    if (t.TableSetCellAttributes)
      t.TableSetCellAttributes(w, static_cast<int>(c), static_cast<int>(r), static_cast<UCHAR *>(cf.at()),
                               static_cast<UCHAR *>(cb.at()), e, f);
    // The cursors advance together, once per cell, but each wraps at its own length: two
    // foregrounds and three fonts over six cells pair up as 0-0, 1-1, 0-2, 1-0, 0-1, 1-2.
    cf.next();
    cb.next();
    ce.next();
    cn.next();
  });
  jix::table_redraw(w);
}

// Builds an array shaped like the selection, lets the slot fill it cell by cell, then shrinks it
// to a single value if all the cells agree. Callers must therefore expect either form.
JIX_VPTR JIX_WidgetTableGetCellAttributes(WIDGET_REC *w, int which, JIX_VPTR selection) {
  const bool colour = which == 1 || which == 2;
  const int type = which == 8 ? JIX_TYP_STRING : JIX_TYP_BYTE;
  const TableCells cells = jix::table_cells(w, selection);
  JIX_MEMINT dim[3];
  int n_dim = 0;
  // The colour triple comes first because the first dimension varies fastest, which keeps a cell's
  // three bytes together.
  if (colour) dim[n_dim++] = 3;
  bool one = false;
  // A selection of two elements names one cell, so no cell dimension is added. Any kind but kAll
  // is taken to come with an array selection, which is why it is read without a null test.
  if (cells.kind != TableCells::kAll && selection->value.arr->n_elts == 2) {
    one = true;
  } else if (cells.kind == TableCells::kRect) {
    // Both edges belong to the rectangle: columns 2 to 4 and rows 0 to 1 make 3 x 2, or 3 x 3 x 2
    // for a colour.
    dim[n_dim++] = cells.r - cells.l + 1;
    dim[n_dim++] = cells.b - cells.t + 1;
  } else if (cells.kind == TableCells::kList) {
    dim[n_dim++] = static_cast<JIX_MEMINT>(cells.list.size());
  } else {
    dim[n_dim++] = w->xsize;
    dim[n_dim++] = w->ysize;
  }
  // Checked before the result is allocated. Listed cells are checked later, during the walk.
  if (cells.kind == TableCells::kRect) JIX_WidgetTableCheckRange(w, cells.l, cells.r, cells.t, cells.b, 1, 1, 1, 0);
  JIX_VPTR out = nullptr;
  char *dest;
  // No dimension at all means one cell and no colour: the result is a scalar and the slot writes
  // straight into its value.
  if (n_dim == 0) {
    out = type == JIX_TYP_STRING ? JIX_StrToSTRING("") : JIX_GettmpByte(0);
    dest = reinterpret_cast<char *>(&out->value);
  } else {
    dest = JIX_MakeTempArray(type, n_dim, dim, JIX_ARR_FILL_ZERO, &out);
  }
  char *const first = dest;
  const JIX_WSI_TABLE &t = slots();
  // Bytes per cell in the result. The destination moves on by this much even if the slot is
  // absent, and such cells keep the initial value.
  const size_t step = colour ? 3 : type == JIX_TYP_STRING ? sizeof(JIX_STRING) : 1;
  for_cells(w, cells, [&](int64_t c, int64_t r) {
    if (cells.kind == TableCells::kList) JIX_WidgetTableCheckRange(w, c, c, r, r, 1, 1, 1, 0);
    // The scalar or triple has room for one cell, so anything after the first write is passed
    // over.
    if (one && dest != first) return;
    if (t.TableGetCellAttribute) t.TableGetCellAttribute(w, static_cast<int>(c), static_cast<int>(r), which, dest);
    dest += step;
  });
  // One cell's value has nothing left to compare.
  if (n_dim == 0 || (colour && n_dim == 1) || !(out->flags & JIX_VAR_ARRAY)) return out;
  // All entries equal: the one value.
  const JIX_MEMINT count = out->value.arr->n_elts / (colour ? 3 : 1);
  bool same = true;
  for (JIX_MEMINT i = 1; i < count && same; ++i) {
    if (type == JIX_TYP_STRING) {
      const auto *s = reinterpret_cast<JIX_STRING *>(first);
      // Strings are compared by their text; the descriptors may differ although the text is equal,
      // so memcmp would not do.
      same = string_text(s[0]) == string_text(s[i]);
    } else {
      same = std::memcmp(first, first + i * step, step) == 0;
    }
  }
  if (!same) return out;
  // The common value is copied out first, because first points into the array that is released
  // afterwards.
  JIX_VPTR one_value = nullptr;
  if (colour) {
    std::memcpy(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_ZERO, &one_value), first, 3);
  } else if (type == JIX_TYP_STRING) {
    one_value = JIX_StrToSTRING(string_text(*reinterpret_cast<JIX_STRING *>(first)).c_str());
  } else {
    one_value = JIX_GettmpByte(static_cast<UCHAR>(*first));
  }
  JIX_Deltmp(out);
  return one_value;
}

// Replaces the whole set of defaults: whatever is not given now is no longer a default, even if an
// earlier call set it. Bits 0x1, 0x2, 0x4 and 0x8 of default_flags say that foreground,
// background, editable and font are present.
void JIX_WidgetTableSetDefaultAttributes(WIDGET_REC *w, JIX_VPTR foreground, JIX_VPTR background, JIX_VPTR editable,
                                         JIX_VPTR font) {
  TableModel &m = JIX_WidgetTable(w);
  JIX_WidgetTableFreeDefaultFont(w);
  m.default_flags = 0;
  Converted fg(foreground, JIX_TYP_BYTE), bg(background, JIX_TYP_BYTE);
  auto one = [](JIX_VPTR v) { return v && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_dim == 1; };
  // A colour with more than one dimension is not taken as a default, since there is no cell order
  // to deal it out by.
  if (one(fg.v)) {
    std::memcpy(m.default_foreground, fg.v->value.arr->data, 3);
    m.default_flags |= 0x1;
  }
  if (one(bg.v)) {
    std::memcpy(m.default_background, bg.v->value.arr->data, 3);
    m.default_flags |= 0x2;
  }
  // An editable value of 0 leaves the bit off and so equals giving none.
  if (editable && !(editable->flags & JIX_VAR_ARRAY) && JIX_LongScalar(editable) != 0) m.default_flags |= 0x4;
  if (font && !(font->flags & JIX_VAR_ARRAY) && font->type == JIX_TYP_STRING && font->value.str.slen > 0) {
    m.default_font = string_text(font->value.str);
    m.default_flags |= 0x8;
  }
}

// Writes an output only if its pointer is given and the default is set. Callers must set their
// variables to null beforehand to tell the cases apart, and they own the temporaries they receive.
void JIX_WidgetTableGetDefaultAttributes(WIDGET_REC *w, JIX_VPTR *foreground, JIX_VPTR *background,
                                         JIX_VPTR *editable, JIX_VPTR *font) {
  TableModel &m = JIX_WidgetTable(w);
  auto colour = [](const UCHAR *c) {
    JIX_VPTR out = nullptr;
    std::memcpy(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_ZERO, &out), c, 3);
    return out;
  };
  if (foreground && (m.default_flags & 0x1)) *foreground = colour(m.default_foreground);
  if (background && (m.default_flags & 0x2)) *background = colour(m.default_background);
  if (editable && (m.default_flags & 0x4)) *editable = JIX_GettmpByte(1);
  if (font && (m.default_flags & 0x8)) *font = JIX_StrToSTRING(m.default_font.c_str());
}

void JIX_WidgetTableFreeDefaultFont(WIDGET_REC *w) {
  // Clears the name and not the font bit in default_flags; the setter resets the flags itself
  // right after this call.
  if (TableModel *m = JIX_WidgetTableFind(w)) m->default_font.clear();
}

// Copies the entries that stay into a new grid, skipping cn columns from cp and rn rows from rp. A
// count of 0 or less leaves that direction whole.
void JIX_WidgetTableDeleteCellAttributes(WIDGET_REC *w, int64_t cp, int64_t cn, int64_t rp, int64_t rn) {
  TableModel &m = JIX_WidgetTable(w);
  if (!m.has_grid || (cn <= 0 && rn <= 0)) return;
  TABLE_ATTR_GRID &g = m.grid;
  std::vector<TABLE_CELL_ATTR> out;
  // The full counts are subtracted, so the lines to delete must all lie in the table; otherwise
  // the sizes would not match the entries kept.
  const int64_t nc = g.columns - std::max<int64_t>(cn, 0), nr = g.rows - std::max<int64_t>(rn, 0);
  out.reserve(static_cast<size_t>(std::max<int64_t>(nc * nr, 0)));
  for (int64_t gr = 0; gr < g.rows; ++gr) {
    if (rn > 0 && gr - 1 >= rp && gr - 1 < rp + rn) continue;
    for (int64_t gc = 0; gc < g.columns; ++gc) {
      // Grid index gc belongs to column gc - 1. Deleting columns 1 and 2 of a grid with 5 columns
      // skips gc 2 and 3 and keeps 0, 1 and 4.
      if (cn > 0 && gc - 1 >= cp && gc - 1 < cp + cn) continue;
      out.push_back(g.cells[static_cast<size_t>(gr * g.columns + gc)]);
    }
  }
  g.cells.swap(out);
  g.columns = nc;
  g.rows = nr;
}

void JIX_WidgetTableInsertCellAttributes(WIDGET_REC *w, int64_t cp, int64_t cn, int64_t rp, int64_t rn,
                                         JIX_VPTR foreground, JIX_VPTR background, JIX_VPTR editable,
                                         JIX_VPTR font) {
  if (cn <= 0 && rn <= 0) return;
  TableModel &m = JIX_WidgetTable(w);
  cn = std::max<int64_t>(cn, 0);
  rn = std::max<int64_t>(rn, 0);
  if (!m.has_grid) {
    // Made for the size before the insertion, then grown with it.
    JIX_WinTableAllocCellAttributes(w);
    // The allocation goes by the widget's present size, which must already include the new lines.
    // Taking them off gives the old size; the entries are all empty, so the resize loses nothing.
    m.grid.columns -= cn;
    m.grid.rows -= rn;
    m.grid.cells.resize(static_cast<size_t>(m.grid.columns * m.grid.rows));
  }
  TABLE_ATTR_GRID &g = m.grid;
  const int64_t nc = g.columns + cn, nr = g.rows + rn;
  std::vector<TABLE_CELL_ATTR> out(static_cast<size_t>(nc * nr), TABLE_CELL_ATTR{});
  for (int64_t gr = 0; gr < g.rows; ++gr) {
    // Rows from rp on move down by rn, the others stay. With rp = 1 and rn = 2, row 1 goes from
    // grid row 2 to 4, and grid rows 2 and 3 are left empty.
    const int64_t to_r = rn > 0 && gr - 1 >= rp ? gr + rn : gr;
    for (int64_t gc = 0; gc < g.columns; ++gc) {
      const int64_t to_c = cn > 0 && gc - 1 >= cp ? gc + cn : gc;
      out[static_cast<size_t>(to_r * nc + to_c)] = g.cells[static_cast<size_t>(gr * g.columns + gc)];
    }
  }
  g.cells.swap(out);
  g.columns = nc;
  g.rows = nr;
  JIX_VPTR dfg = nullptr, dbg = nullptr, ded = nullptr, dfn = nullptr;
  // Defaults are fetched just for the attributes the caller did not give; null asks for none.
  JIX_WidgetTableGetDefaultAttributes(w, foreground ? nullptr : &dfg, background ? nullptr : &dbg,
                                      editable ? nullptr : &ded, font ? nullptr : &dfn);
  JIX_VPTR fg = foreground ? foreground : dfg, bg = background ? background : dbg;
  JIX_VPTR ed = editable ? editable : ded, fn = font ? font : dfn;
  if (fg || bg || ed || fn) {
    JIX_VPTR rect = nullptr;
    auto *p = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 4, JIX_ARR_FILL_ZERO, &rect));
    if (cn > 0) {
      // The order is left, top, right, bottom. Three columns at 2 with rp = 0 in a table of 10
      // rows give 2, 0, 4, 9.
      p[0] = static_cast<JIX_LONG>(cp), p[1] = static_cast<JIX_LONG>(rp);
      p[2] = static_cast<JIX_LONG>(cp + cn - 1), p[3] = static_cast<JIX_LONG>(w->ysize - 1);
    } else {
      p[0] = static_cast<JIX_LONG>(cp), p[1] = static_cast<JIX_LONG>(rp);
      p[2] = static_cast<JIX_LONG>(w->xsize - 1), p[3] = static_cast<JIX_LONG>(rp + rn - 1);
    }
    // The rectangle is walked as such even on a table of disjoint cells.
    const uint64_t options = w->options;
    w->options &= ~WOPT_DISJOINT_SELECTION;
    // An empty rectangle is skipped, as with new columns in a table without rows, where the bottom
    // is -1.
    if (p[2] >= p[0] && p[3] >= p[1]) JIX_WidgetTableApplyCellAttributes(w, fg, bg, ed, fn, rect);
    w->options = options;
    JIX_Deltmp(rect);
  }
  // These four were made here as temporaries; values passed in by the caller are not released.
  for (JIX_VPTR v : {dfg, dbg, ded, dfn})
    if (v) JIX_Deltmp(v);
}

void JIX_WidgetTableSetBlank(WIDGET_REC *w, int blank, JIX_VPTR selection) {
  TableModel &m = JIX_WidgetTable(w);
  // Only ever raised here and lowered when everything is unblanked, so it may stay 1 while no cell
  // is blank any more.
  if (blank) m.some_blank = 1;
  const TableCells cells = jix::table_cells(w, selection);
  const int64_t columns = w->xsize;
  // Unblanking a selected cell stores a node with 0 instead of removing it, which is why the query
  // looks at the node's value as well as its presence.
  auto put = [&](int64_t c, int64_t r) { m.blank[JIX_WidgetTableCellKey(columns, c, r)] = {c, r, blank}; };
  if (cells.kind == TableCells::kList) {
    for (const auto &[c, r] : cells.list) {
      JIX_WidgetTableCheckRange(w, c, c, r, r, 1, 1, 0, 0);
      put(c, r);
    }
  } else if (cells.kind == TableCells::kRect) {
    JIX_WidgetTableCheckRange(w, cells.l, cells.r, cells.t, cells.b, 1, 1, 0, 0);
    for (int64_t c = cells.l; c <= cells.r; ++c)
      for (int64_t r = cells.t; r <= cells.b; ++r) put(c, r);
  } else if (blank) {
    for (int64_t r = 0; r < w->ysize; ++r)
      for (int64_t c = 0; c < w->xsize; ++c) put(c, r);
  } else {
    m.blank.clear();
    m.some_blank = 0;
  }
  // The keys depend on the number of columns, so the number they were made with is kept beside
  // them.
  m.keyed_columns = columns;
  jix::table_redraw(w);
}

// Builds the key from the current xsize. The answer is right only while the map is keyed with that
// same number of columns.
int JIX_WidgetTableIsBlankCell(WIDGET_REC *w, int64_t column, int64_t row) {
  TableModel *m = JIX_WidgetTableFind(w);
  if (!m) return 0;
  auto it = m->blank.find(JIX_WidgetTableCellKey(w->xsize, column, row));
  return it != m->blank.end() && it->second.blank != 0;
}

void JIX_WidgetTableFreeBlankCells(std::map<JIX_LONG, TABLE_BLANK_NODE> *tree) { tree->clear(); }

// Array elements are matched in two ways: to listed cells in list order, otherwise by the cell's
// place in the whole table. A scalar serves all the cells.
void JIX_WidgetTableSetAlignment(WIDGET_REC *w, JIX_VPTR alignment, JIX_VPTR selection) {
  Converted a(alignment, JIX_TYP_BYTE);
  char *data;
  JIX_MEMINT n;
  elements(a.v, &data, &n);
  const bool array = a.v && (a.v->flags & JIX_VAR_ARRAY);
  const JIX_WSI_TABLE &t = slots();
  // Cells past the end of a short array keep their alignment.
  auto set = [&](int64_t c, int64_t r, int64_t i) {
    if (array && (i < 0 || i >= n)) return;
    if (t.TableSetCellAlignment)
      t.TableSetCellAlignment(w, static_cast<int>(c), static_cast<int>(r), static_cast<UCHAR>(data[array ? i : 0]));
  };
  const TableCells cells = jix::table_cells(w, selection);
  if (cells.kind == TableCells::kList) {
    int64_t i = 0;
    for (const auto &[c, r] : cells.list) {
      JIX_WidgetTableCheckRange(w, c, c, r, r, 1, 1, 0, 0);
      set(c, r, i++);
    }
  } else {
    const bool rect = cells.kind == TableCells::kRect;
    const int64_t l = rect ? cells.l : 0, r = rect ? cells.r : w->xsize - 1;
    const int64_t tp = rect ? cells.t : 0, b = rect ? cells.b : w->ysize - 1;
    if (rect) JIX_WidgetTableCheckRange(w, l, r, tp, b, 1, 1, 0, 0);
    // The index counts from the table's first cell, not from the selection's. With 4 columns, cell
    // (1, 2) takes element 1 + 2 * 4 = 9, also when the rectangle starts there. The walking order
    // therefore does not matter.
    for (int64_t c = l; c <= r; ++c)
      for (int64_t row = tp; row <= b; ++row) set(c, row, c + row * w->xsize);
  }
  jix::table_redraw(w);
}

namespace {

// Column widths (rows false) or row heights.
void set_lines(WIDGET_REC *w, JIX_VPTR sizes, JIX_VPTR selection, bool rows) {
  Converted s(sizes, JIX_TYP_LONG);
  char *data;
  JIX_MEMINT n;
  elements(s.v, &data, &n);
  const bool array = s.v && (s.v->flags & JIX_VAR_ARRAY);
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(data);
  const JIX_WSI_TABLE &t = slots();
  // Rows are kept at least 1 high, while a column may have width 0. A size of -5 becomes 1 for a
  // row and 0 for a column.
  const int lowest = rows ? 1 : 0;
  auto set = [&](int64_t line, JIX_LONG v) {
    const int size = static_cast<int>(std::max<JIX_LONG>(v, lowest));
    if (rows && t.TableSetRowHeight) t.TableSetRowHeight(w, static_cast<int>(line), size);
    if (!rows && t.TableSetColumnWidth) t.TableSetColumnWidth(w, static_cast<int>(line), size);
  };
  auto check = [&](int64_t line) {
    if (rows)
      JIX_WidgetTableCheckRange(w, 0, 0, line, line, 0, 1, 1, 0);
    else
      JIX_WidgetTableCheckRange(w, line, line, 0, 0, 1, 0, 1, 0);
  };
  const TableCells cells = jix::table_cells(w, selection);
  if (cells.kind == TableCells::kList) {
    // Lines past the end of a short vector keep their size.
    int64_t i = 0;
    // Sizes go by listed cell, not by distinct line. If two cells share a column, both elements
    // are used up and the later one wins.
    for (const auto &[c, r] : cells.list) {
      const int64_t line = rows ? r : c;
      check(line);
      if (!array || i < n) set(line, p[array ? i : 0]);
      ++i;
    }
  } else {
    const bool rect = cells.kind == TableCells::kRect;
    const int64_t first = rect ? (rows ? cells.t : cells.l) : 0;
    const int64_t last = rect ? (rows ? cells.b : cells.r) : (rows ? w->ysize : w->xsize) - 1;
    if (!rect && last < first) return;  // a table without lines
    // Both ends in range means the lines between are too.
    check(first);
    check(last);
    // An array sets no more lines than it has elements, nor goes past the selection: 3 widths for
    // columns 2 to 5 set 2, 3 and 4. A scalar covers the full range.
    const int64_t count = array ? n : last - first + 1;
    for (int64_t k = 0; k < count && first + k <= last; ++k) set(first + k, p[array ? k : 0]);
  }
  // Laid out once after all the sizes are in, and only for a realized widget.
  if ((w->state & WSTATE_REALIZED) && t.TableLayout) t.TableLayout(w);
}

// Returns one size per selected line in selection order; a line listed twice appears twice.
JIX_VPTR get_lines(WIDGET_REC *w, JIX_VPTR selection, bool rows) {
  const TableCells cells = jix::table_cells(w, selection);
  std::vector<int64_t> lines;
  if (cells.kind == TableCells::kList) {
    for (const auto &[c, r] : cells.list) lines.push_back(rows ? r : c);
  } else {
    const bool rect = cells.kind == TableCells::kRect;
    const int64_t first = rect ? (rows ? cells.t : cells.l) : 0;
    const int64_t last = rect ? (rows ? cells.b : cells.r) : (rows ? w->ysize : w->xsize) - 1;
    for (int64_t k = first; k <= last; ++k) lines.push_back(k);
  }
  // All lines are checked before the result is allocated.
  for (int64_t line : lines) {
    if (rows)
      JIX_WidgetTableCheckRange(w, 0, 0, line, line, 0, 1, 1, 0);
    else
      JIX_WidgetTableCheckRange(w, line, line, 0, 0, 1, 0, 1, 0);
  }
  JIX_VPTR out = nullptr;
  // The vector gets at least one element, so a table without lines yields a single 0.
  auto *p = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(
      JIX_TYP_LONG, std::max<JIX_MEMINT>(static_cast<JIX_MEMINT>(lines.size()), 1), JIX_ARR_FILL_ZERO, &out));
  const JIX_WSI_TABLE &t = slots();
  for (int64_t line : lines) {
    const int v = rows ? (t.TableGetRowHeight ? t.TableGetRowHeight(w, static_cast<int>(line)) : 0)
                       : (t.TableGetColumnWidth ? t.TableGetColumnWidth(w, static_cast<int>(line)) : 0);
    *p++ = v;
  }
  return out;
}

}  // namespace

void JIX_WidgetTableSetColumnWidths(WIDGET_REC *w, JIX_VPTR widths, JIX_VPTR selection) {
  set_lines(w, widths, selection, false);
}
void JIX_WidgetTableSetRowHeights(WIDGET_REC *w, JIX_VPTR heights, JIX_VPTR selection) {
  set_lines(w, heights, selection, true);
}
JIX_VPTR JIX_WidgetTableGetColumnWidths(WIDGET_REC *w, JIX_VPTR selection) { return get_lines(w, selection, false); }
JIX_VPTR JIX_WidgetTableGetRowHeights(WIDGET_REC *w, JIX_VPTR selection) { return get_lines(w, selection, true); }
