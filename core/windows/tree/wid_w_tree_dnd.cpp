// Dragging tree nodes (see wid_w_tree_dnd.hpp).
#include "windows/tree/wid_w_tree_dnd.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "host/timers.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/w_geometry.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

// Both bits live in the shared drag state's flags. kDragging covers drags begun here and drags
// entering from outside, and only the former also have a source. kCopyMarker records whether the
// plus sign is showing, so it is redrawn only on a change.
constexpr uint32_t kDragging = 0x1, kCopyMarker = 0x2;
// The "no" cursor while no drop is possible.
constexpr int kNoCursor = 32648;
// Byte offsets of WIDGET_DROP's tags after ID, TOP and HANDLER.
constexpr size_t kDragIdAt = 12, kPositionAt = 16, kXAt = 20, kYAt = 24, kModifiersAt = 28;

// What a tree shows of a drag, and its auto-scroll.
struct TreeShow {
  // At most one of mark and highlight is set by TreeShowDropPosition, and after has meaning only
  // while mark is set.
  WIDGET_REC *mark = nullptr;  // the insertion mark's node
  bool after = false;
  WIDGET_REC *highlight = nullptr;
  // True while a tick is pending. period holds the current step in ms, negative for scrolling up
  // and positive for down.
  bool timer = false;
  int period = 0;
};

// Kept for the process (records reach it until they go).
std::map<JIX_ULONG, TreeShow> &shows() {
  // Keyed by the root tree's ID, not its pointer. Map entries do not move, so a TreeShow reference
  // stays good while other trees get theirs.
  static auto *m = new std::map<JIX_ULONG, TreeShow>();
  return *m;
}

// The last feedback applied. 16 is a start value no masked feedback (0 to 7) can equal, so the
// first call of a drag sets the cursor, and a drop before any feedback masks to 0 and is not
// posted.
int g_feedback = 16;
// The root tree whose selection currently has its selected looks taken away, or null. They must be
// given back when the drag leaves it or ends.
WIDGET_REC *g_highlighted = nullptr;
// Set when the button goes up while the drag state is busy. drag_move posts g_release again once
// the feedback call has returned, so the drop uses the finished feedback.
bool g_release_deferred = false;
ws::Message g_release;
// A press on a node that may start a drag.
struct Press {
  WIDGET_REC *root = nullptr, *node = nullptr;
  int x = 0, y = 0;
} g_press;
// The last point moved over (source control coordinates), for feedback
// worked out again.
ws::Message g_last_move;
bool g_have_move = false;

WIDGET_DRAG_STATE &drag() { return JIX_WinDragState(); }

// ---- The drag image ------------------------------------------------------------

// The dragged row as the source tree draws it (its image and label), in a
// window of its own that follows the pointer: its hot spot lies at the row's
// left edge, half its height down, just left of the pointer (the window
// under the pointer stays the one beneath). With the copy marker, a framed
// plus sign shows 12 right of and 18 below the hot spot.
constexpr int kImageRoom = 20;  // of the row left of its label
constexpr int kMarkerX = 12, kMarkerY = 18, kMarkerSide = 11;
constexpr std::uint32_t kMarkerFrame = 0x000000, kMarkerFace = 0xFFFFFF;

// Two pictures are kept: row is the plain capture, and shown is what the window paints, built
// again from row whenever the marker comes or goes.
struct DragImage {
  ws::WindowId window = ws::kNoWindow;
  int width = 0, height = 0;          // the window
  int row_width = 0, row_height = 0;  // the row's picture in its top-left corner
  std::uint32_t background = 0xFFFFFF;
  std::vector<std::uint32_t> row, shown;
};
// Kept for the process: the window goes with the drag, before exit.
DragImage &drag_image() {
  static auto *image = new DragImage();
  return *image;
}

void present_drag_image() {
  DragImage &g = drag_image();
  if (!g.window || g.shown.empty()) return;
  ws::ImageView view;
  view.data = g.shown.data();
  view.width = g.width;
  view.height = g.height;
  // The stride is in bytes, four for each 32-bit pixel.
  view.stride = static_cast<long>(g.width) * 4;
  ws::present(g.window, view, ws::Rect{0, 0, g.width, g.height});
}

// The picture shown: the row, with the copy marker when asked for (the
// window then grows to hold it, the room beside the row in the window
// colour).
void compose_drag_image(bool marker) {
  DragImage &g = drag_image();
  // With the marker the window covers both pictures. A row of 100 by 16 gives a width of max(100,
  // 12 + 11) = 100 and a height of max(16, 8 + 18 + 11) = 37.
  g.width = marker ? std::max(g.row_width, kMarkerX + kMarkerSide) : g.row_width;
  g.height = marker ? std::max(g.row_height, g.row_height / 2 + kMarkerY + kMarkerSide) : g.row_height;
  g.shown.assign(static_cast<std::size_t>(g.width) * g.height, g.background);
  for (int y = 0; y < g.row_height; ++y)
    std::copy_n(g.row.begin() + static_cast<std::ptrdiff_t>(y) * g.row_width, g.row_width,
                g.shown.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
  if (!marker) return;
  const int x0 = kMarkerX, y0 = g.row_height / 2 + kMarkerY, mid = kMarkerSide / 2;
  for (int y = 0; y < kMarkerSide; ++y)
    for (int x = 0; x < kMarkerSide; ++x) {
      const bool frame = x == 0 || y == 0 || x == kMarkerSide - 1 || y == kMarkerSide - 1;
      // The arms of the plus stop two pixels short of the edge: with a side of 11, mid is 5 and
      // they run from 2 to 8.
      const bool plus = (x == mid && y >= 2 && y <= kMarkerSide - 3) || (y == mid && x >= 2 && x <= kMarkerSide - 3);
      g.shown[static_cast<std::size_t>(y0 + y) * g.width + x0 + x] = frame || plus ? kMarkerFrame : kMarkerFace;
    }
}

long drag_image_proc(ws::WindowId, const ws::Message &m) {
  if (m.kind != ws::MsgKind::kPaint) return 1;
  present_drag_image();
  return 0;
}

// Where the drag image goes for a point of the source control.
void move_drag_image(WIDGET_REC *root, int x, int y) {
  DragImage &g = drag_image();
  if (!g.window || !root->top_window) return;
  int sx = 0, sy = 0;
  ws::client_origin(root->top_window, &sx, &sy);
  // The extra pixel keeps the image off the pointer itself, so that window_under_pointer() in
  // drag_move finds the window beneath. Centring uses row_height rather than height, so the row
  // does not jump when the marker makes the window taller.
  ws::move_window(g.window, sx + x + 1, sy + y - g.row_height / 2);
  // The window is created hidden and shown only after it has been placed, so it does not flash at
  // its initial position.
  if (!ws::is_visible(g.window)) {
    ws::show_window(g.window);
    present_drag_image();
  }
}

void end_drag_image() {
  DragImage &g = drag_image();
  // The state is emptied before the window is destroyed, so a paint arriving during the
  // destruction finds no window and draws nothing.
  const ws::WindowId window = g.window;
  g = DragImage{};
  if (window) ws::destroy_window(window);
}

// Made when a drag of node begins (shown at the first move).
void begin_drag_image(WIDGET_REC *root, WIDGET_REC *node) {
  end_drag_image();
  int rect[4] = {};
  // Without a usable label rectangle no window is made. The drag still runs, as the other image
  // functions return early when there is no window.
  if (!root->top_window || !node || !TreeLabelRect(root, node, rect) || rect[2] <= rect[0] || rect[3] <= rect[1])
    return;
  DragImage &g = drag_image();
  g.background = JIX_WinGetSysColor(COLOR_WINDOW);
  // The picture starts up to 20 pixels left of the label to take in the node's image, cut at the
  // control's edge. A label from 50 to 120 gives left 30 and width 90; one from 12 to 80 gives
  // left 0 and width 80.
  const int left = std::max(0, rect[0] - kImageRoom), top = std::max(0, rect[1]);
  g.row_width = rect[2] - left;
  g.row_height = rect[3] - top;
  g.row.assign(static_cast<std::size_t>(g.row_width) * g.row_height, g.background);
  // The row as drawn; a tree that cannot be read shows a plain row.
  std::vector<std::uint32_t> shot;
  int sw = 0, sh = 0;
  if (ws::capture_window(root->top_window, &shot, &sw, &sh) && sw > 0 && sh > 0) {
    // Only pixels inside the capture are copied. Parts of the row that reach past it keep the
    // background.
    for (int y = 0; y < g.row_height && top + y < sh; ++y)
      for (int x = 0; x < g.row_width && left + x < sw; ++x)
        g.row[static_cast<std::size_t>(y) * g.row_width + x] =
            shot[static_cast<std::size_t>(top + y) * sw + left + x];
  }
  compose_drag_image(false);
  ws::CreateParams p;
  p.class_name = "JIXDragImage";
  p.role = ws::CreateParams::Role::kDragImage;
  p.proc = drag_image_proc;
  p.width = g.width;
  p.height = g.height;
  p.visible = false;
  g.window = ws::create_window(p);
}

bool is_tree(const WIDGET_REC *w) { return w && w->type == WIDGET_T_TREE; }
bool is_node(const WIDGET_REC *w) { return is_tree(w) && is_tree(w->parent); }
bool is_draw(const WIDGET_REC *w) { return w && w->type == WIDGET_T_DRAW; }
// Nodes and trees share one widget type, and a node is a tree whose parent is a tree. The stored
// root is used when set, otherwise the parents are climbed. Other widgets, and null, come back
// unchanged.
WIDGET_REC *root_of(WIDGET_REC *w) {
  if (is_node(w) && w->native.tree.root) return w->native.tree.root;
  while (is_node(w)) w = w->parent;
  return w;
}

// Accepts a node or its root. The entry is created empty on first use, so even a plain query adds
// one; TreeDragForget removes it.
TreeShow &show_of(WIDGET_REC *tree) { return shows()[root_of(tree)->id]; }

void show_control(WIDGET_REC *tree) {
  TreeShow &s = show_of(tree);
  // Pushes the stored state to the control, where a highlight wins over a mark. The codes are 2
  // for on the node, 4 for after it, 1 for before it and 0 for nothing. A tree without a control
  // keeps only the state.
  if (ws::TreeControl *control = JIX_WinTreeControl(tree)) {
    if (s.highlight)
      control->show_drop(static_cast<std::int64_t>(s.highlight->id), 2);
    else if (s.mark)
      control->show_drop(static_cast<std::int64_t>(s.mark->id), s.after ? 4 : 1);
    else
      control->show_drop(0, 0);
  }
}

void clear_mark(WIDGET_REC *tree) {
  if (!tree) return;
  TreeShow &s = show_of(tree);
  s.mark = nullptr;
  show_control(tree);
}

void look_selected(WIDGET_REC *node, bool on) {
  node->native.tree.selected = on ? 1 : 0;
  JIX_WinTreeUpdateItem(node);
}

// Restores (or takes away) the selected looks of a tree's selection and
// clears its drop marks.
void highlight_body(WIDGET_REC *tree, int restore) {
  TreeShow &s = show_of(tree);
  s.highlight = nullptr;
  s.mark = nullptr;
  // Only the looks change here. The selection list itself is left as it is, which is what allows a
  // later call to restore it.
  for (WIDGET_REC *n = root_of(tree)->native.tree.sel_head; n; n = n->native.tree.sel_next)
    look_selected(n, restore != 0);
  show_control(tree);
}

void default_arm(WIDGET_REC *tree, int ms);
void default_disarm(WIDGET_REC *tree);
jix::TreeTimerArm g_arm = default_arm;
jix::TreeTimerDisarm g_disarm = default_disarm;
// Maps a tree's ID to its pending timer, so that default_disarm can cancel it.
std::map<JIX_ULONG, int> &async_ids() {
  static auto *m = new std::map<JIX_ULONG, int>();
  return *m;
}
// The timer carries the tree's ID instead of its pointer, so a tick for a record that has gone
// finds nothing. The entry is erased first because TreeAutoScrollProc disarms at once and would
// otherwise cancel a timer that has already fired.
void timer_due(int, void *data) {
  const auto id = static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(data));
  async_ids().erase(id);
  if (WIDGET_REC *tree = JIX_WidgetHashFind(nullptr, id)) TreeAutoScrollProc(tree);
}
void default_arm(WIDGET_REC *tree, int ms) {
  const int t =
      JIX_AsyncTimerSet(ms / 1000.0, timer_due, reinterpret_cast<void *>(static_cast<uintptr_t>(tree->id)), MSG_RET);
  if (t) async_ids()[tree->id] = t;
}
void default_disarm(WIDGET_REC *tree) {
  auto it = async_ids().find(tree->id);
  if (it == async_ids().end()) return;
  JIX_AsyncTimerCancel(it->second);
  async_ids().erase(it);
}

// A tree's vertical bar: its control's, else its window's.
bool vertical_bar(WIDGET_REC *tree, ws::ScrollInfo *bar) {
  if (ws::TreeControl *control = JIX_WinTreeControl(tree)) {
    *bar = control->vertical_bar();
    return true;
  }
  return tree->top_window && ws::scroll_info(tree->top_window, ws::ScrollBar::kVertical, bar);
}

// The widget of a window or of its nearest ancestor that has one.
WIDGET_REC *widget_of_window(ws::WindowId window) {
  for (; window; window = ws::parent_window(window))
    if (WIDGET_REC *w = JIX_WinWidgetFromWindow(window)) return w;
  return nullptr;
}

// The drag's move over the point of the source control.
void drag_move(WIDGET_REC *root, int x, int y) {
  move_drag_image(root, x, y);
  int width = 0, height = 0;
  ws::client_size(root->top_window, &width, &height);
  WIDGET_REC *target = nullptr;
  int tx = x, ty = y;
  if (x >= 0 && y >= 0 && x < width && y < height) {
    target = root;
  } else {
    const ws::WindowId under = ws::window_under_pointer();
    target = widget_of_window(under);
    int sx = 0, sy = 0, ux = 0, uy = 0;
    ws::client_origin(root->top_window, &sx, &sy);
    if (target && target->top_window) ws::client_origin(target->top_window, &ux, &uy);
    tx = sx + x - ux;
    ty = sy + y - uy;
  }
  if (is_tree(target) || is_draw(target)) {
    // Cleared before the feedback call, so a release found set afterwards arrived during that
    // call.
    g_release_deferred = false;
    const int r = is_draw(target) ? DrawDragOver(target, tx, ty) : TreeDragOver(root_of(target), tx, ty);
    if (r & 0x10)
      TreeEndDrag();
    else
      TreeDragSetFeedback(r);
    if (g_release_deferred) {
      g_release_deferred = false;
      // Posted rather than handled here, so it comes back through TreeDragMessage as an ordinary
      // button release. If the drag has ended meanwhile, it is no longer taken as a drop.
      ws::post_message(root->top_window, g_release);
    }
  } else {
    TreeDragSetTarget(nullptr, -1, -1, 0);
    TreeDragSetFeedback(0);
  }
}

}  // namespace

// ---- The drag ----------------------------------------------------------------

void TreeDragStateReset() {
  WIDGET_DRAG_STATE &d = drag();
  d.flags = 0;
  d.source = nullptr;
  d.target = nullptr;
  g_feedback = 16;
  d.x = d.y = -1;
  d.abort = TreeEndDrag;
  g_have_move = false;
}

void TreeBeginDrag(WIDGET_REC *root, WIDGET_REC *node, int, int) {
  TreeDragStateReset();
  // The row is captured before the focus moves, so the image shows the tree as it was at the
  // press.
  begin_drag_image(root, node);
  // The press's own hold on the pointer keeps the moves coming to the
  // source's control (a capture of its window would take them from it).
  if (root->top_window) {
    auto &guard = root->native.tree.guard;
    // The guard is held only around the focus change and must return to 0, so that code testing it
    // can tell this change from one made by the user.
    guard = kGuardSelChanging;
    ws::set_focus(root->top_window);
    guard = 0;
  }
  drag().flags |= kDragging;
  drag().source = root;
}

int TreeDragOver(WIDGET_REC *tree, int x, int y) {
  // Runs on each move, but TreeSetDropHighlight returns at once when the tree is the same, so the
  // selection loses its looks only on entry.
  TreeSetDropHighlight(tree, 0);
  TreeAutoScrollZone(tree, x, y);
  unsigned flags = 0;
  WIDGET_REC *item = TreeHitTest(tree, x, y, &flags);
  // Empty space makes the tree itself the target. Any other miss gives no target, a point of -1,
  // -1 and feedback 0.
  WIDGET_REC *target = item ? item : (flags & kTvhtNowhere) ? tree : nullptr;
  if (!target) x = y = -1;
  // The notify call takes no arguments, so target, point and modifiers must be in the shared drag
  // state before it.
  TreeDragSetTarget(target, x, y, JIX_WinGetModifierKeys());
  int r = 0;
  if (target) {
    r = JIX_WidgetTreeCallDragNotify();
    // With 0x10 the drag is about to end, so no position is picked or shown.
    if (!(r & 0x10)) r = TreeShowDropPosition(target, item, x, y, r);
  }
  TreeDragSetFeedback(r);
  return r;
}

int DrawDragOver(WIDGET_REC *draw, int x, int y) {
  int width = 0, height = 0;
  if (draw->top_window) ws::client_size(draw->top_window, &width, &height);
  // Draw widgets count y from the bottom: in a height of 100, a pointer y of 0 becomes 99 and 99
  // becomes 0.
  TreeDragSetTarget(draw, x, height - y - 1, JIX_WinGetModifierKeys());
  const int r = JIX_WidgetTreeCallDragNotify();
  TreeDragSetFeedback(r);
  return r;
}

int TreeShowDropPosition(WIDGET_REC *target, WIDGET_REC *item, int, int y, int r) {
  WIDGET_REC *tree = root_of(target);
  int top = 0, h = kTreeRowHeight;
  int rect[4] = {};
  if (item && TreeLabelRect(tree, item, rect) && rect[3] > rect[1]) {
    top = rect[1];
    h = rect[3] - rect[1];
  } else if (ws::TreeControl *control = JIX_WinTreeControl(tree)) {
    h = std::max(1, control->base_row_height());
    // Without a label rectangle the row is worked out from the row height: y 50 with h 20 gives
    // top 40.
    top = y - y % h;
  } else {
    top = y - y % h;
  }
  const int e = y - top;
  // The row is split in four. With h 20, offsets 0 to 4 are zone 0, 5 to 9 zone 1, 10 to 15 zone 2
  // and the rest zone 3.
  const int zone = e <= h / 5 ? 0 : e < h / 2 ? 1 : e < h - h / 5 ? 2 : 3;
  const int c = JIX_WidgetDropPositionPick(r & 7, zone);
  TreeShow &s = show_of(tree);
  s.mark = nullptr;
  s.highlight = nullptr;
  // Over empty space item is null, so nothing is drawn, though the chosen position is still
  // returned.
  if (item && (c == 1 || c == 4)) {
    s.mark = item;
    s.after = c == 4;
  } else if (item && c == 2) {
    s.highlight = item;
  }
  show_control(tree);
  // The allowed positions are replaced by the chosen one and the higher bits are kept: 0xB with
  // position 2 chosen gives 0xA.
  return c | (r & ~7);
}

void TreeSetDropHighlight(WIDGET_REC *tree, int restore) {
  WIDGET_REC *t = tree ? root_of(tree) : nullptr;
  if (t == g_highlighted) return;
  // The tree being left gets its selected looks back before the new one loses its own. A null tree
  // therefore only restores.
  if (g_highlighted) highlight_body(g_highlighted, 1);
  g_highlighted = nullptr;
  if (t) {
    highlight_body(t, restore);
    g_highlighted = t;
  }
}

void TreeDragSetTarget(WIDGET_REC *w, int x, int y, int modifiers) {
  WIDGET_DRAG_STATE &d = drag();
  // The mark goes when the drag leaves the tree altogether. Moving between nodes of the same tree
  // keeps it, and TreeShowDropPosition then replaces it.
  if (is_tree(d.target) && (!w || !is_tree(w) || root_of(d.target) != root_of(w))) clear_mark(d.target);
  d.target = w;
  d.x = x;
  d.y = y;
  d.modifiers = modifiers;
}

void TreeDragSetFeedback(int r) {
  WIDGET_DRAG_STATE &d = drag();
  // A draw widget knows only bit 0x1, a tree the three position bits. Without a target the result
  // is 0 whatever r says.
  const int b = !r || !d.target ? 0 : is_draw(d.target) ? (r & 1) : (r & 7);
  if (d.source && b != g_feedback && d.source->top_window)
    ws::set_window_cursor(d.source->top_window, b ? ws::CursorId{0} : ws::standard_cursor(kNoCursor));
  // The marker needs an allowed position too: r of 0x8 alone shows the "no" cursor and no plus
  // sign.
  TreeDragCopyMarker(b != 0 && (r & 0x8));
  if (b) {
    g_feedback = b;
  } else {
    // Feedback 0 also drops the target, so a release at this point posts nothing.
    d.target = nullptr;
    g_feedback = 0;
    d.x = d.y = -1;
    d.modifiers = 0;
  }
}

void TreeDragCopyMarker(int on) {
  WIDGET_DRAG_STATE &d = drag();
  // An unchanged marker returns here, which spares composing and resizing the image on each move.
  if (((d.flags & kCopyMarker) != 0) == (on != 0)) return;
  if (on)
    d.flags |= kCopyMarker;
  else
    d.flags &= ~kCopyMarker;
  DragImage &g = drag_image();
  if (!g.window) return;
  compose_drag_image(on != 0);
  ws::resize_client(g.window, g.width, g.height);
  present_drag_image();
}

void TreeEndDrag() {
  WIDGET_DRAG_STATE &d = drag();
  // Copied first, because the reset at the end clears both.
  WIDGET_REC *source = d.source, *target = d.target;
  d.flags &= ~kDragging;
  if (is_tree(source)) TreeAutoScrollTimer(source, 0);
  if (is_tree(target)) TreeAutoScrollTimer(root_of(target), 0);
  if (source && source->top_window) ws::set_window_cursor(source->top_window, 0);
  if (is_tree(target)) {
    // The mark is cleared through the target while it is still known.
    clear_mark(target);
    TreeSetDropHighlight(nullptr, 1);
  } else {
    TreeSetDropHighlight(nullptr, 1);
  }
  g_press = Press{};
  end_drag_image();
  // Last, since the steps above still read the shared state. It also clears the copy marker bit.
  TreeDragStateReset();
}

// Must run before TreeEndDrag, which clears the target, point and modifiers used here.
void TreePostDropEvent() {
  WIDGET_DRAG_STATE &d = drag();
  WIDGET_REC *t = d.target;
  if (!t) return;
  const int b = is_draw(t) ? (g_feedback & 1) : is_tree(t) ? (g_feedback & 7) : 0;
  if (!b || b == 16) return;
  const int drop = JIX_WidgetTreeDropEvents(t, 1);
  // Bit 0x1 admits drags with a source tree, bit 0x2 drops from outside, which have no source and
  // are sent with ID 0.
  if (drop <= 0 || !(drop & (d.source ? 0x1 : 0x2))) return;
  TreeQueueDropEvent(t, static_cast<JIX_LONG>(d.source ? d.source->id : 0), b, d.x, d.y, d.modifiers);
}

void TreeQueueDropEvent(WIDGET_REC *w, JIX_LONG drag_id, int position, long x, long y, int modifiers) {
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
  if (!e) return;
  e->kind = WIDGET_EV_DROP;
  JIX_WinEventPut(e, kDragIdAt, drag_id);
  JIX_WinEventPut(e, kPositionAt, static_cast<JIX_INT>(position));
  JIX_WinEventPut(e, kXAt, static_cast<JIX_LONG>(x));
  JIX_WinEventPut(e, kYAt, static_cast<JIX_LONG>(y));
  JIX_WinEventPut(e, kModifiersAt, static_cast<JIX_INT>(modifiers));
}

// ---- Auto-scroll --------------------------------------------------------------

void TreeAutoScrollZone(WIDGET_REC *tree, int, int y) {
  int period = 0;
  ws::ScrollInfo bar;
  int width = 0, height = 0;
  const ws::WindowId window = tree->top_window;
  // Scrolling needs a window, a bar with a range and a page size. Otherwise period stays 0, which
  // stops a running timer.
  if (window && vertical_bar(tree, &bar) && bar.max != bar.min && bar.page &&
      ws::client_size(window, &width, &height)) {
    ws::TreeControl *control = JIX_WinTreeControl(tree);
    // Each zone is three quarters of a row. With rows of 16 and a height of 200, z is 12, so y
    // from 0 to 11 scrolls up and 188 to 199 scrolls down.
    const int z = static_cast<int>(0.75 * (control ? control->base_row_height() : kTreeRowHeight));
    if (y >= 0 && y < z)
      period = -1000;
    else if (y > height - 1 - z && y <= height - 1)
      period = 1000;
  }
  TreeAutoScrollTimer(tree, period);
}

void TreeAutoScrollTimer(WIDGET_REC *tree, int period) {
  TreeShow &s = show_of(tree);
  // A running timer is left alone, so further moves inside the zone do not set the shortened
  // period back to 1000.
  if (period && !s.timer) {
    s.timer = true;
    s.period = period;
    g_arm(root_of(tree), std::abs(period));
  } else if (!period && s.timer) {
    g_disarm(root_of(tree));
    s.timer = false;
    s.period = 0;
  }
}

void TreeAutoScrollProc(WIDGET_REC *tree) {
  tree = root_of(tree);
  TreeShow &s = show_of(tree);
  // A tick that arrives after the scroll was stopped does nothing.
  if (!s.timer) return;
  int p = s.period;
  g_disarm(tree);
  s.timer = false;
  // While the state is busy nothing scrolls and the period is not shortened; the timer is just
  // armed again.
  if (!(drag().flags & WIDGET_DRAG_BUSY)) {
    int px = 0, py = 0, width = 0, height = 0;
    if (!tree->top_window || !ws::pointer_position(tree->top_window, &px, &py) ||
        !ws::client_size(tree->top_window, &width, &height) || px < 0 || py < 0 || px >= width || py >= height) {
      // The pointer has left the control, so the scrolling stops until a later move enters a zone
      // again.
      s.period = 0;
      return;
    }
    ws::ScrollInfo bar;
    // At either end nothing moves. With max 99 and page 10 the last position down is 90, as 90 +
    // 10 - 1 is no longer below 99.
    if (vertical_bar(tree, &bar) && ((p > 0 && bar.pos + bar.page - 1 < bar.max) || (p < 0 && bar.min < bar.pos))) {
      // One item on: the control's rows, else the window's bar.
      if (ws::TreeControl *control = JIX_WinTreeControl(tree)) {
        control->scroll_rows(p > 0 ? 1 : -1);
      } else {
        bar.pos += p > 0 ? 1 : -1;
        ws::set_scroll_info(tree->top_window, ws::ScrollBar::kVertical, bar);
      }
      // The rows have moved under the pointer, so the old mark would point at the wrong place.
      s.mark = nullptr;
      show_control(tree);
    }
    // Each tick halves the wait and keeps the sign for the direction: 62 becomes 31, then 15,
    // which is raised to 25 and stays there.
    p = p / 2;
    if (std::abs(p) < 25) p = p < 0 ? -25 : 25;
  }
  s.timer = true;
  s.period = p;
  g_arm(tree, std::abs(p));
}

// ---- Outside drops, wheel, modifier keys --------------------------------------

int TreeDropTargetCallback(ws::WindowId window, int type, int64_t data) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w) return 0;
  switch (type) {
    case 2:
      TreeDragStateReset();
      // A drag from outside sets the flag but no source. TreeDragMessage therefore does not treat
      // it as its own, and the drop is posted with ID 0.
      drag().flags |= kDragging;
      return 0;
    case 3: {
      if (!is_tree(w) && !is_draw(w)) {
        TreeDragSetFeedback(0);
        return 0;
      }
      int ox = 0, oy = 0;
      if (w->top_window) ws::client_origin(w->top_window, &ox, &oy);
      // Each half is narrowed to 32 signed bits, so screen points left of or above the origin stay
      // negative: 0xFFFFFFFB is -5.
      const int x = static_cast<int>(static_cast<int32_t>(data & 0xFFFFFFFF)) - ox;
      const int y = static_cast<int>(static_cast<int32_t>(data >> 32)) - oy;
      const int r = is_draw(w) ? DrawDragOver(w, x, y) : TreeDragOver(root_of(w), x, y);
      if (r & 0x10) {
        TreeEndDrag();
        return r;
      }
      TreeDragSetFeedback(r);
      return r;
    }
    // The drop is queued first and then shares the clean-up of a leave.
    case 5: TreePostDropEvent(); [[fallthrough]];
    case 4: TreeEndDrag(); return 0;
    default: return 0;
  }
}

int TreeWheelDuringDrag(WIDGET_REC *tree, const ws::Message &m) {
  if (m.kind != ws::MsgKind::kWheel || !(drag().flags & kDragging)) return 0;
  const ws::WindowId under = ws::window_under_pointer();
  // Over another window the wheel is passed on and consumed here. Over the source itself 0 is
  // returned, so the tree scrolls in its usual way.
  if (under && under != tree->top_window) {
    ws::post_message(under, m);
    return 1;
  }
  return 0;
}

void TreeKeepDragFeedback(WIDGET_REC *) {
  // Replays the last move with the present modifier keys. Drags from outside have no source and
  // are left out.
  if (!drag().target || (drag().flags & WIDGET_DRAG_BUSY) || !g_have_move || !drag().source) return;
  drag_move(drag().source, g_last_move.x, g_last_move.y);
}

bool TreeDragMessage(WIDGET_REC *root, const ws::Message &m, long *result) {
  WIDGET_DRAG_STATE &d = drag();
  const bool dragging = (d.flags & kDragging) && d.source == root;
  *result = 0;
  switch (m.kind) {
    case ws::MsgKind::kButtonDown: {
      if (m.button != ws::kButtonLeft) return false;
      unsigned flags = 0;
      WIDGET_REC *node = TreeHitTest(root, m.x, m.y, &flags);
      // Every left press replaces the remembered one, and only a press on a draggable node's item
      // is kept. The answer is false in any case, so the control still handles the press.
      g_press = Press{};
      if (node && (flags & kTvhtOnItem) && JIX_WidgetTreeDraggable(node, 1) > 0)
        g_press = Press{root, node, m.x, m.y};
      return false;
    }
    case ws::MsgKind::kMouseMove: {
      if (!dragging) {
        if (g_press.root != root || !(m.key_state & ws::kStateLeft)) return false;
        // Both distances must stay below the threshold of 4 to wait: from a press at 10, 10 a move
        // to 13, 13 does nothing, while 14, 10 starts the drag.
        if (std::abs(m.x - g_press.x) < kTreeDragThreshold && std::abs(m.y - g_press.y) < kTreeDragThreshold)
          return false;
        TreeBeginDrag(root, g_press.node, g_press.x, g_press.y);
      }
      // A move arriving while the state is busy is swallowed, so drag_move is not entered a second
      // time from within its own feedback call.
      if (d.flags & WIDGET_DRAG_BUSY) return true;
      g_last_move = m;
      g_have_move = true;
      drag_move(root, m.x, m.y);
      return true;
    }
    case ws::MsgKind::kButtonUp:
      if (m.button != ws::kButtonLeft) return false;
      g_press = Press{};
      if (!dragging) return false;
      // The feedback is not settled yet, so the release is kept for drag_move to post again.
      if (d.flags & WIDGET_DRAG_BUSY) {
        g_release_deferred = true;
        g_release = m;
        return true;
      }
      TreePostDropEvent();
      TreeEndDrag();
      return true;
    case ws::MsgKind::kKeyDown:
    case ws::MsgKind::kKeyUp:
      if (!dragging) return false;
      if (m.kind == ws::MsgKind::kKeyDown && m.vkey == ws::kVkEscape) {
        TreeEndDrag();
        return true;
      }
      if (m.vkey == ws::kVkShift || m.vkey == ws::kVkControl || m.vkey == ws::kVkAlt || m.vkey == ws::kVkCapital) {
        TreeKeepDragFeedback(root);
        return true;
      }
      return false;
    case ws::MsgKind::kWheel: return TreeWheelDuringDrag(root, m) != 0;
    default: return false;
  }
}

namespace jix {

bool tree_dragging() { return (drag().flags & kDragging) != 0; }
winsys::WindowId tree_drag_image_window() { return drag_image().window; }
int tree_drag_feedback() { return g_feedback; }
WIDGET_REC *tree_insert_mark(WIDGET_REC *tree, bool *after) {
  TreeShow &s = show_of(tree);
  if (after) *after = s.after;
  return s.mark;
}
WIDGET_REC *tree_drop_highlight(WIDGET_REC *tree) { return show_of(tree).highlight; }
int tree_auto_scroll_period(WIDGET_REC *tree) { return show_of(tree).timer ? show_of(tree).period : 0; }
// A null function brings back the default one. Set both together, as a timer armed by one pair is
// not known to the other.
void tree_set_auto_scroll_timer(TreeTimerArm arm, TreeTimerDisarm disarm) {
  g_arm = arm ? arm : default_arm;
  g_disarm = disarm ? disarm : default_disarm;
}

}  // namespace jix

// A record going: the drag forgets it.
void TreeDragForget(WIDGET_REC *w) {
  WIDGET_DRAG_STATE &d = drag();
  // The target is forgotten before TreeEndDrag can run, so the clean-up does not work on the
  // record that is going.
  if (d.target == w) d.target = nullptr;
  if (g_press.node == w || g_press.root == w) g_press = Press{};
  if (d.source == w) TreeEndDrag();
  if (g_highlighted == w) g_highlighted = nullptr;
  for (auto &[id, s] : shows()) {
    if (s.mark == w) s.mark = nullptr;
    if (s.highlight == w) s.highlight = nullptr;
  }
  if (w && w->type == WIDGET_T_TREE && !is_node(w)) {
    // The timer is stopped before the entry goes, and the entry is erased last because show_of
    // creates it again when asked.
    if (show_of(w).timer) g_disarm(w);
    shows().erase(w->id);
  }
}
