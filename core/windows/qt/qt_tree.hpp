// The tree control on Qt: a QTreeWidget filling a tree widget's window,
// whose items carry their nodes' widget IDs. The records are the truth: the
// view never acts on a mouse button or key itself; an event filter hands
// them to the window's procedure (positions in the item area), which changes
// the records, and the records' looks come back as the items' states
// (selection, current item, expansion, check states, greyed items) with the
// view's signals blocked. Wheel and scroll-bar input scroll the view as
// usual. Check boxes are the items' check states (the style draws the
// three looks, greyed for a disabled item); each image is its item's icon,
// the view's icon size the largest image's.
#pragma once

#include "windows/tree/w_tree.hpp"

class QTreeWidget;

namespace jix::winsys {

// The view of a window's tree control (tests), or null.
QTreeWidget *qt_tree_view(WindowId window);

}  // namespace jix::winsys
