// Tree widgets' native part: the tree control made in a tree's window, the
// items of its nodes (text, image, check box, expanded, selected and
// insensitive looks, an item height that fits the image), and the tree
// slots that act on them. The records stay the truth (wid_w_cb_tree.hpp
// holds the selection list and the procedures); the control shows them and
// reports input to the tree window's procedure. On the headless back ends a
// tree has no control: its rows are the records' own. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

namespace jix::winsys {

// One item of a tree control: a node, named by its widget ID.
struct TreeItem {
  std::int64_t id = 0;
  std::string text;
  std::string tooltip;  // empty: none
  // image_width × image_height pixels 0xAARRGGBB, the top row first
  // (empty: no image).
  std::vector<std::uint32_t> image;
  int image_width = 0, image_height = 0;
  int check = 0;          // 0 no check box, 1 unchecked, 2 checked, 3 partly checked
  bool enabled = true;    // greyed (check box too) when false
  bool selected = false;  // shown selected
  bool folder = false;    // shows its expand button even without children
  bool expanded = false;
  int rows = 1;  // the item's height in rows of the control's own height
};

// Where a point lies on a row, from the left.
enum class TreePart { kNowhere, kIndent, kButton, kCheck, kIcon, kLabel, kRight };

// The control. Positions are in its item area (the part that scrolls).
class TreeControl {
 public:
  virtual ~TreeControl() = default;
  // Inserts an item under parent (0: at the top level) at index (-1: last);
  // an ID already shown is updated instead.
  virtual void insert(std::int64_t parent, int index, const TreeItem &item) = 0;
  virtual void update(const TreeItem &item) = 0;
  // Removes an item with its children.
  virtual void remove(std::int64_t id) = 0;
  // The current item (the caret; 0: none).
  virtual void set_current(std::int64_t id) = 0;
  virtual std::int64_t current() = 0;
  // The item under a point (0: none) and the part hit.
  virtual std::int64_t hit_test(int x, int y, TreePart *part) = 0;
  // The label's rectangle of a shown item (false when the item is not shown).
  virtual bool label_rect(std::int64_t id, Rect *rect) = 0;
  // Scrolls so that the item is the first one shown.
  virtual void scroll_to_top(std::int64_t id) = 0;
  // The height of a row without a taller image; and of an item's row.
  virtual int base_row_height() = 0;
  virtual int row_height(std::int64_t id) = 0;
  // The items shown, depth first, each as its ID (tests).
  virtual std::vector<std::int64_t> items() = 0;
  // A drag's marks over the item area: where 1 an insertion mark before the
  // item, 4 after it, 2 the drop highlight on it; 0 (or id 0) none.
  virtual void show_drop(std::int64_t id, int where) = 0;
  // The vertical scroll bar (rows) and a scroll by rows (an auto-scroll
  // step).
  virtual ScrollInfo vertical_bar() = 0;
  virtual void scroll_rows(int rows) = 0;
};

// The tree control of a tree widget's window: made at the first call with
// make, filling the window and following its size; null for an unknown
// window and on the headless back ends, whose trees keep only the records'
// rows.
TreeControl *tree_control(WindowId window, bool make);

}  // namespace jix::winsys

// The tree control in a tree widget's window (made by the realization walk)
// and the items of its nodes, at the end of each sibling list.
void JIX_WinCreateTree(WIDGET_REC *tree);
// A realized tree: the items of the nodes added since.
void JIX_WinTreeRelayout(WIDGET_REC *tree);
// Inserts the items of first and its following siblings that are not yet
// realized, and of their children (index: first's place, -1 at the end).
void JIX_WinTreeInsertNodes(WIDGET_REC *first);
// Drops the realized state and item of a node and its descendants.
void JIX_WinTreeUnrealizeNodes(WIDGET_REC *node);
// A node record going: its item goes (with its children's).
void JIX_WinTreeDeleteItem(WIDGET_REC *node);
// Shows a node's item as its record is now; the tree's caret likewise.
void JIX_WinTreeUpdateItem(WIDGET_REC *node);
void JIX_WinTreeShowCaret(WIDGET_REC *tree);
// The tree control of the tree a node or tree belongs to, or null.
jix::winsys::TreeControl *JIX_WinTreeControl(WIDGET_REC *w);
// How many base rows a node's item is high (1 without a gallery).
int JIX_WinTreeItemIntegral(WIDGET_REC *node);

// Slots 113, 114, 116-119, 155, 170.
void JIX_WSI_SetTreeSelect(WIDGET_REC *w, JIX_VPTR value);
void JIX_WSI_SetTreeExpanded(WIDGET_REC *w, int expand);
int JIX_WSI_GetTreeExpanded(WIDGET_REC *w);
void JIX_WSI_SetTreeBitmap(WIDGET_REC *w, JIX_VPTR value);
JIX_VPTR JIX_WSI_GetTreeBitmap(WIDGET_REC *w);
void JIX_WSI_SetTreeVisible(WIDGET_REC *w);
void JIX_WSI_SetTreeIndex(WIDGET_REC *w, int index);
JIX_VPTR JIX_WSI_GetValueTree(WIDGET_REC *w);
void JIX_WSI_SetValueTree(WIDGET_REC *w);
// 1 while SetTreeVisible scrolls the control.
extern int JIX_WinTreeProgramScroll;
