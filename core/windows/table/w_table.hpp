// The native part of a table widget: its grid made in the table's window
// when the table is realized, and the label sizes the table's layout and
// line-size slots measure.
#pragma once

#include "jix_export.h"

// Makes the grid of a table whose window the realization walk has just
// made (and entered in the property records): the grid of the window
// system's back end with its column labels (control identifier 101) and row
// labels (102) unless NO_COLUMN_HEADERS / NO_ROW_HEADERS, sized to the
// table, with the staged column widths (the others the row-label width),
// the label sizes and the default row height. No grid: the window goes and
// -700 is raised.
void JIX_WinCreateTable(WIDGET_REC *w);
// The width the row labels (column_labels 0) or the column labels (1) need:
// the widest label, at least ten times the width of "0", plus four times the
// width of " ", in the table's font; 0 without a label vector.
int JIX_WinTableLabelWidth(WIDGET_REC *w, int column_labels);
// The width of the row-label column of a realized table, plus 1.
int JIX_WinTableLabelColumnWidth(WIDGET_REC *w);
// The row-label width a table's grid is given: the one set for the labels,
// else the labels' own width (JIX_WinTableLabelWidth), else the default
// column width.
int JIX_WinTableRowLabelWidth(WIDGET_REC *w);
