// The table's create slot (slot 138), its default metrics, its whole-value
// slot (99) and the table slots of the window-system table that keep the
// grid and the model's per-line and per-cell bookkeeping in step.
#pragma once

#include <cstdint>

#include "jix_export.h"

struct JIX_WIN_FONT;

WIDGET_REC *JIX_WSI_CreateTable(WIDGET_REC *parent);
// 11 times the width of "0" in the font (null: the default font).
int DefaultColumnWidth(const JIX_WIN_FONT *font);
// The row height for the font beside the default GUI font, at least 18.
int DefaultRowHeight(const JIX_WIN_FONT *font);
// SET_VALUE of a table's cells: the whole value, a rectangle or a list.
void JIX_WSI_TableSetValue(WIDGET_REC *w, JIX_VPTR value, struct _table_selection *selection);

namespace jix {

// Fills the table slots of the window-system table.
void table_slots(JIX_WSI_TABLE &t);
// The grid of a table was made: it takes the table's size.
void table_realized(WIDGET_REC *w);
// The EDITABLE variable staged for new cells by creation or WIDGET_CONTROL.
JIX_VPTR table_staged_editable();
void table_stage_editable(JIX_VPTR editable);
// The row height for a font height h beside a GUI font height g with the
// edge metric: h + (min(h, g) + 1) / 2 - 2 edge, at least 18.
int table_row_height(int font_height, int gui_height, int edge);
// The number of lines of a table and how many are visible, from the size
// and scroll size given (0: not given), the value's count, the size of one
// line and the screen limit.
void table_visible_counts(int64_t given, int64_t scroll_given, int64_t value_count, bool has_value, int64_t line_size,
                          int64_t limit, int64_t *count, int64_t *visible);

}  // namespace jix
