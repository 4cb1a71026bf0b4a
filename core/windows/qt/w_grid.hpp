// The grid component on Qt: a QTableView inside a window of the
// native-window layer, over a model that asks the grid's owner for every
// cell and label it shows (a paint notification each), so that only the
// visible cells are asked for. Its column and row headers are the label
// grids, bound to scroll with it; grid lines are RGB(192, 192, 192); the
// cell editor is a QLineEdit of at most 255 characters in a child window
// of the layer. Child windows of the grid's window (the cell editor, a
// property sheet's editors) are clipped to the cells' area, leaving the
// labels and the scroll bars free. Labels are drawn with the colours and
// fonts of their paint data, a selected label in the selection's colours,
// a label with a background of its own flat on it. Mouse, key, focus and
// current-cell input become the grid's notification records, delivered
// through the layer's catch point; a press on a divider between column
// labels only sizes the column, whose new width is reported once, when
// the button is released. Qt types stay in this folder.
#pragma once

#include <cstdint>
#include <memory>

#include "windows/table/wid_w_grid.hpp"

class QTableView;

namespace jix {

// The grid's view beyond the common interface.
class QtGrid : public Grid {
 public:
  // The view (tests).
  virtual QTableView *view() const = 0;
};

// A grid of columns x rows in the window (which must have a Qt widget).
std::unique_ptr<QtGrid> make_qt_grid(winsys::WindowId window, int64_t columns, int64_t rows, bool column_labels,
                                     bool row_labels);

}  // namespace jix
