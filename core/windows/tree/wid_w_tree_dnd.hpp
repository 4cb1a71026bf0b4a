// Dragging tree nodes: onto the nodes of any tree (above, on or below a
// node, or the empty area of a tree) and onto draw widgets with DROP_EVENTS,
// and drops from other programs through the drop-target callback. The
// target's DRAG_NOTIFY routine (or the default rule) chooses where a drop is
// allowed; the tree shows it with its drop highlight or insertion mark, and
// the dragged row follows the pointer in a drag-image window of the layer
// (with the copy marker when the routine asks for a copy); near
// a tree's top or bottom edge the tree scrolls by itself, faster and faster
// (1000, 500, 250 … 25 ms a step); a release queues WIDGET_DROP on the
// target. The drag runs on the tree window's messages (wid_w_cb_tree.hpp's
// procedures hand them here first). Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// A press moved this far (pixels, either axis) starts a drag of a
// DRAGGABLE node.
constexpr int kTreeDragThreshold = 4;

void TreeDragStateReset();
// Starts dragging node of root (the press was at x, y of its control).
void TreeBeginDrag(WIDGET_REC *root, WIDGET_REC *node, int x, int y);
// The pointer over a tree's control or a draw widget's client area: the
// feedback bits (0x1 above, 0x2 on, 0x4 below, 0x8 copy marker; 0x10: the
// drag ends).
int TreeDragOver(WIDGET_REC *tree, int x, int y);
int DrawDragOver(WIDGET_REC *draw, int x, int y);
void TreeSetDropHighlight(WIDGET_REC *tree, int restore);
// The position chosen from the allowed bits r for a point on item (a node)
// of target, shown as insertion mark or drop highlight; with r's bits above
// 0x7.
int TreeShowDropPosition(WIDGET_REC *target, WIDGET_REC *item, int x, int y, int r);
void TreeDragSetTarget(WIDGET_REC *w, int x, int y, int modifiers);
void TreeDragSetFeedback(int r);
void TreeDragCopyMarker(int on);
void TreeEndDrag();
void TreePostDropEvent();
// Queues a WIDGET_DROP event on w: the dragged node's ID (0 for a drop from
// another program), the drop position, x, y and the modifier bits.
void TreeQueueDropEvent(WIDGET_REC *w, JIX_LONG drag_id, int position, long x, long y, int modifiers);
// Auto-scroll: the zone of a point (starts or stops the timer), the timer,
// and one tick of it.
void TreeAutoScrollZone(WIDGET_REC *tree, int x, int y);
void TreeAutoScrollTimer(WIDGET_REC *tree, int period);
void TreeAutoScrollProc(WIDGET_REC *tree);
// The drop-target callback of trees and draw widgets with DROP_EVENTS:
// 2 enter, 3 over (data: the screen point, x low and y high 32 bits), 4
// leave, 5 drop.
int TreeDropTargetCallback(jix::winsys::WindowId window, int type, int64_t data);
// The wheel during a drag: 1 when consumed.
int TreeWheelDuringDrag(WIDGET_REC *tree, const jix::winsys::Message &m);
// A modifier key changed: the feedback is worked out again.
void TreeKeepDragFeedback(WIDGET_REC *tree);
// The tree procedures' first step: true when the message belonged to the
// drag (*result is then the procedure's answer).
bool TreeDragMessage(WIDGET_REC *root, const jix::winsys::Message &m, long *result);
// A tree or draw widget record going: the drag forgets it (a source ends
// the drag).
void TreeDragForget(WIDGET_REC *w);

namespace jix {

// What a drag shows (tests and the back ends): in progress, the feedback,
// a tree's insertion mark (its node, and whether after it) and drop
// highlight, its auto-scroll period (0 none).
bool tree_dragging();
// The window of the drag image (class "JIXDragImage", a drag-image window
// of the layer), or 0 when no drag runs.
winsys::WindowId tree_drag_image_window();
int tree_drag_feedback();
WIDGET_REC *tree_insert_mark(WIDGET_REC *tree, bool *after);
WIDGET_REC *tree_drop_highlight(WIDGET_REC *tree);
int tree_auto_scroll_period(WIDGET_REC *tree);
// The timer of the auto-scroll: arm(tree, ms) and disarm(tree); the
// default runs on the core's timers (tests put a fake clock here).
using TreeTimerArm = void (*)(WIDGET_REC *tree, int ms);
using TreeTimerDisarm = void (*)(WIDGET_REC *tree);
void tree_set_auto_scroll_timer(TreeTimerArm arm, TreeTimerDisarm disarm);

}  // namespace jix
