// Tree widgets on the native-window layer: the tree's own selection list,
// anchor and notification guard; the procedures that turn the tree
// control's input and notifications into WIDGET_TREE_SEL, WIDGET_TREE_EXPAND
// and WIDGET_TREE_CHECKED events; folder and check-box images and what an
// item is drawn with. The tree control is the tree's window: its items are
// the visible nodes, one row each; the back ends show it (the headless one
// keeps no more than the rows) and report its input here.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// ---- The selection list (model data, free of any toolkit) ---------------------

void JIX_WinTreeSelectNode(WIDGET_REC *root, WIDGET_REC *node);
void JIX_WinTreeDeselectNode(WIDGET_REC *node);
void JIX_WinTreeDeselectAll(WIDGET_REC *root);
int JIX_WinTreeNodeIsSelected(WIDGET_REC *node);
void JIX_WinTreeSortNodes(WIDGET_REC **nodes, int first, int last);
// A node record going: out of its tree's selection list, caret and anchor,
// without notifications.
void JIX_WinTreeForgetNode(WIDGET_REC *node);
// Slot 112: a tree's selected node IDs (null when none), in tree order when
// sorted, else in the order they were selected; a node's own selected state.
void JIX_WSI_GetTreeSelect(WIDGET_REC *w, int all, JIX_VPTR *selected);
// Slot 120: a node's check state as WIDGET_INFO gives it (1 checked, else 0).
int JIX_WSI_GetTreeChecked(WIDGET_REC *w);
// Slot 121: 1 checked, 0 unchecked, -1 partly checked; nothing for a node
// without a check box.
void JIX_WSI_SetTreeChecked(WIDGET_REC *w, int checked);

// ---- The tree control ---------------------------------------------------------

// Hit-test flags.
constexpr unsigned kTvhtNowhere = 0x1, kTvhtOnItemIcon = 0x2, kTvhtOnItemLabel = 0x4, kTvhtOnItemIndent = 0x8,
                   kTvhtOnItemButton = 0x10, kTvhtOnItemRight = 0x20, kTvhtOnItemStateIcon = 0x40;
constexpr unsigned kTvhtOnItem = kTvhtOnItemIcon | kTvhtOnItemLabel | kTvhtOnItemStateIcon;

// Rows of the control: pixels.
constexpr int kTreeRowHeight = 16, kTreeIndent = 19;

// The guard bits of the root.
constexpr uint32_t kGuardSelChanging = 0x1, kGuardClick = 0x2, kGuardCaret = 0x4, kGuardOneShot = 0x10;

// An item is a node (the item's parameter word names it).
WIDGET_REC *TreeNodeFromItem(WIDGET_REC *root, WIDGET_REC *item);
// The visible rows in order.
WIDGET_REC *TreeFirstVisible(WIDGET_REC *root);
WIDGET_REC *TreeNextVisible(WIDGET_REC *node);
WIDGET_REC *TreePrevVisible(WIDGET_REC *node);
// The item under a point of the control and the hit flags.
WIDGET_REC *TreeHitTest(WIDGET_REC *root, int x, int y, unsigned *flags);
// The label rectangle of a visible item: left, top, right, bottom; false
// for an item not shown.
bool TreeLabelRect(WIDGET_REC *root, WIDGET_REC *node, int rect[4]);
// Makes an item the caret (null: none), as the control does on a selection
// change: refused under guard bit 0x1, else the selection-changed
// notification.
void TreeSetCaret(WIDGET_REC *root, WIDGET_REC *item);
// Expands (1) or collapses (0) a folder item, with the expansion
// notifications; refused under guard bit 0x4.
void TreeExpand(WIDGET_REC *root, WIDGET_REC *item, int expand);

// ---- Procedures ---------------------------------------------------------------

// The tree control's procedures (input of the tree's window); the root's
// window takes TreeWindowProc, which chooses by MULTIPLE.
long TreeViewWndProc(jix::winsys::WindowId window, const jix::winsys::Message &m);
long TreeViewMultiWndProc(jix::winsys::WindowId window, const jix::winsys::Message &m);
long TreeWindowProc(jix::winsys::WindowId window, const jix::winsys::Message &m);

// The control's notifications to its frame.
enum class TreeNotify { kSelChanging, kSelChanged, kItemExpanding, kItemExpanded, kGetInfoTip, kClick, kDblClick };
struct TreeNotification {
  TreeNotify code = TreeNotify::kClick;
  WIDGET_REC *old_item = nullptr, *item = nullptr;
  int expand = 0;             // kItemExpand*: 1 expand, 0 collapse
  int x = 0, y = 0;           // kClick, kDblClick: the pointer in the control
  const char *tip = nullptr;  // kGetInfoTip: the text given, or null
};
long TreeFrameWndProc(WIDGET_REC *root, TreeNotification &n);

void TreeReturnKey(WIDGET_REC *root);
int TreeToggleCheck(WIDGET_REC *root, WIDGET_REC *item);
void TreeRightButton(WIDGET_REC *root, const jix::winsys::Message &m);
void TreeSuspendRedraw(WIDGET_REC *root);
void TreeResumeRedraw(WIDGET_REC *root);
bool TreeRedrawSuspended();
void TreeSelectRange(WIDGET_REC *root, WIDGET_REC *anchor, WIDGET_REC *clicked);
void TreeEnsureCaret(WIDGET_REC *node);
// A point on the label of a node with a wide image, moved to where the
// control expects it.
void TreeAdjustHitPoint(WIDGET_REC *root, int *x, int *y);

// ---- Images and drawing -------------------------------------------------------

void TreeDestroyImageList(WIDGET_REC *root);
void TreeUpdateFolderImage(WIDGET_REC *node, int open);
void TreeMakeStateImages(WIDGET_REC *root, int enabled, int force);
// The node's image reference; *collection (when given) its collection
// index, -1 when the tree has no gallery.
uint64_t TreeNodeImageCollection(WIDGET_REC *node, int *collection);
// The size of the node's images, 0 x 0 without a gallery.
void TreeNodeImageSize(WIDGET_REC *node, int *width, int *height);

// What TreeDrawItem paints an item's label with: the system colours by
// name, or the control's own default colour.
enum class TreeColour { kWindow, kHighlight, kGrayText, kHighlightText, kWindowText, kControlDefault };
struct TreeItemLook {
  bool label = false;  // a label is drawn (the text is not empty)
  TreeColour background = TreeColour::kWindow, text = TreeColour::kWindowText;
  bool selected = false, enabled = true;
};
TreeItemLook TreeDrawItem(WIDGET_REC *node, bool item_selected);
// The look of a node's check box: 0 none, 1 unchecked, 2 checked, 3 partly
// checked, 4-6 the same disabled.
int TreeCheckLook(WIDGET_REC *node);
