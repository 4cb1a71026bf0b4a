// Tree widgets (see wid_w_cb_tree.hpp): the selection list, the tree
// control's rows and its own handling of input, the procedures that make
// the tree's events, and the folder and check-box images.
//
// The control keeps a caret item and, per item, a selected look (the
// node's `selected`); the tree's own selection list is the truth. As the
// native tree control does, a plain left press on an item first reports the
// click and then moves the caret, which reports the selection change; a
// press with Ctrl or Shift held reports no click; every expansion, by the
// user or the program, is reported.
#include "windows/tree/wid_w_cb_tree.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "widgets/widgets.hpp"
#include "windows/images/w_images.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/tree/wid_w_tree_dnd.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

// Keeps a tree's selection and caret, and turns window messages into changes of them and into
// widget events. A message goes from TreeWindowProc to the single or multiple procedure, which
// lets the drag code and the shared keys go first and passes the rest to control_default. That
// acts through TreeSetCaret and TreeExpand, which ask TreeFrameWndProc before a change and tell it
// afterwards; it updates the list and posts the events. The root's guard word lets a caller have a
// coming notice refused. Since notices call back into the selection functions, records are updated
// before the notice goes out.
auto &tn(WIDGET_REC *w) { return w->native.tree; }

bool is_tree(const WIDGET_REC *w) { return w && w->type == WIDGET_T_TREE; }
bool is_node(const WIDGET_REC *w) { return is_tree(w) && is_tree(w->parent); }
// Falls back to climbing the parents while a node has no root stored; a tree gives itself.
WIDGET_REC *root_of(WIDGET_REC *w) {
  if (is_node(w) && w->native.tree.root) return w->native.tree.root;
  while (is_node(w)) w = w->parent;
  return w;
}
bool multiple(WIDGET_REC *root) { return tn(root).selection_mode != 0; }
bool insensitive(const WIDGET_REC *node) { return node && (node->xflags & WA_INSENSITIVE); }
bool folder(const WIDGET_REC *node) { return node->native.tree.node_flags & 0x1; }
bool expanded(const WIDGET_REC *node) { return node->native.tree.node_flags & 0x2; }

WIDGET_REC *first_node(WIDGET_REC *w) {
  for (WIDGET_REC *c = w->child; c; c = c->sibling)
    if (is_tree(c)) return c;
  return nullptr;
}
WIDGET_REC *next_node(WIDGET_REC *w) {
  for (WIDGET_REC *c = w->sibling; c; c = c->sibling)
    if (is_tree(c)) return c;
  return nullptr;
}

// A node directly under the tree has depth 0, its children depth 1.
int depth(WIDGET_REC *node) {
  int d = 0;
  for (WIDGET_REC *p = node->parent; is_node(p); p = p->parent) ++d;
  return d;
}

// One-shot guards clear the whole word with the first refusal.
bool refuse(WIDGET_REC *root, uint32_t bit) {
  // A guard without the one-shot bit keeps refusing until its setter takes it away. With
  // kGuardOneShot | kGuardClick the first click notice is refused and the word becomes 0, so the
  // second passes; a notice for another bit leaves the word alone.
  uint32_t &g = tn(root).guard;
  if (!(g & bit)) return false;
  if (g & kGuardOneShot) g = 0;
  return true;
}

// Posts a tree event: TYPE and its one value.
void post(WIDGET_REC *node, int type, JIX_LONG value) {
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(node);
  // With no event record to fill, the event is dropped and the caller goes on.
  if (!e) return;
  // Narrowed first so that the copy is as wide as the TYPE field: TYPE lies at byte 12 of the
  // event's data and the value at byte 16.
  const JIX_INT t = static_cast<JIX_INT>(type);
  std::memcpy(e->data.bytes + 12, &t, sizeof t);
  std::memcpy(e->data.bytes + 16, &value, sizeof value);
}

// Changes the look alone, not the list: the caret's row may look selected without being listed. An
// unchanged look returns early and spares an item update.
void show_selected(WIDGET_REC *node, bool on) {
  const int32_t look = on ? 1 : 0;
  if (tn(node).selected == look) return;
  tn(node).selected = look;
  JIX_WinTreeUpdateItem(node);
}

using jix::string_text;

int text_width(const std::string &text) {
  int w = 0, h = 0;
  JIX_WinGetTextExtent(text.c_str(), nullptr, &w, &h);
  return w;
}

// One flag for all trees, raised by a press on a check box and lowered by the next click notice,
// button release or mouse leave.
bool g_redraw_suspended = false;

}  // namespace

// ---- The selection list -----------------------------------------------------------

int JIX_WinTreeNodeIsSelected(WIDGET_REC *node) { return node && tn(node).listed ? 1 : 0; }

// New nodes go to the head of the list, so it runs from newest to oldest; a node already listed
// keeps its place. No event is posted here: the node is listed before the caret moves, and
// kSelChanged posts just for unlisted nodes.
void JIX_WinTreeSelectNode(WIDGET_REC *root, WIDGET_REC *node) {
  if (!root || !node) return;
  auto &r = tn(root);
  if (!tn(node).listed) {
    // In single-selection mode the list is emptied first, so it never holds more than the new
    // node.
    if (!multiple(root))
      while (r.sel_head) JIX_WinTreeDeselectNode(r.sel_head);
    auto &n = tn(node);
    n.sel_prev = nullptr;
    n.sel_next = r.sel_head;
    if (r.sel_head) tn(r.sel_head).sel_prev = node;
    r.sel_head = node;
    n.listed = 1;
  }
  show_selected(node, true);
  if (!r.caret) {
    const uint32_t saved = r.guard;
    // While the caret moves, kGuardCaret has expansions refused. Afterwards just this bit returns
    // to its former value, so that a one-shot guard used up during the move stays used up.
    r.guard |= kGuardCaret;
    TreeSetCaret(root, node);
    r.guard = (r.guard & ~kGuardCaret) | (saved & kGuardCaret);
  }
}

// Unlinks the node and, when it held the caret, hands the caret to a neighbour in the list: the
// next older selection, else the newer one, else none. An unlisted node just loses its selected
// look.
void JIX_WinTreeDeselectNode(WIDGET_REC *node) {
  if (!node || !tn(node).listed) {
    if (node) show_selected(node, false);
    return;
  }
  WIDGET_REC *root = root_of(node);
  auto &r = tn(root);
  auto &n = tn(node);
  WIDGET_REC *next = n.sel_next, *prev = n.sel_prev;
  if (next) tn(next).sel_prev = prev;
  if (prev)
    tn(prev).sel_next = next;
  else
    r.sel_head = next;
  // The node must be off the list before the caret moves: the kSelChanged notice deselects the old
  // caret again, and that inner call then ends at the first test.
  n.sel_next = n.sel_prev = nullptr;
  n.listed = 0;
  show_selected(node, false);
  if (r.caret == node) {
    const uint32_t saved = r.guard;
    r.guard |= kGuardCaret;
    TreeSetCaret(root, next ? next : prev);
    r.guard = (r.guard & ~kGuardCaret) | (saved & kGuardCaret);
  }
}

// The head is read afresh on each turn, since deselecting advances it. A caret on a selected node
// moves along the list and ends as none, unless a guard refuses the move; callers that need the
// caret read it before or set it after.
void JIX_WinTreeDeselectAll(WIDGET_REC *root) {
  while (tn(root).sel_head) JIX_WinTreeDeselectNode(tn(root).sel_head);
  tn(root).anchor = nullptr;
}

// Both bounds are inclusive. The paths are worked out anew for each comparison, which suits short
// arrays such as the three nodes of a Shift+arrow step.
void JIX_WinTreeSortNodes(WIDGET_REC **nodes, int first, int last) {
  // The path from the root: an ancestor's path is a prefix of its
  // descendants' and sorts first; siblings compare by child order.
  auto path = [](WIDGET_REC *w) {
    std::vector<int> p;
    for (; w && w->parent; w = w->parent) {
      int i = 0;
      // All children are counted, not just tree nodes, as the order alone matters.
      for (WIDGET_REC *c = w->parent->child; c && c != w; c = c->sibling) ++i;
      p.push_back(i);
      // The climb ends after the tree's own index. That number is the same for all nodes of one
      // tree: with it as 0, the tree's second child has path {0, 1} and that child's first child
      // {0, 1, 0}, which compares greater.
      if (!is_node(w)) break;
    }
    std::reverse(p.begin(), p.end());
    return p;
  };
  if (!nodes || last <= first) return;
  std::stable_sort(nodes + first, nodes + last + 1, [&](WIDGET_REC *a, WIDGET_REC *b) { return path(a) < path(b); });
}

namespace {

// A parent comes before its children, and closed folders are entered too, which gives the tree
// order.
void collect_listed(WIDGET_REC *p, std::vector<JIX_LONG> &ids) {
  for (WIDGET_REC *c = first_node(p); c; c = next_node(c)) {
    if (tn(c).listed) ids.push_back(static_cast<JIX_LONG>(c->id));
    collect_listed(c, ids);
  }
}

}  // namespace

void JIX_WSI_GetTreeSelect(WIDGET_REC *w, int sorted, JIX_VPTR *out) {
  if (is_node(w)) {
    *out = JIX_GettmpLong(JIX_WinTreeNodeIsSelected(w));
    return;
  }
  // Every selected node, shown or inside a closed folder: in tree order,
  // else in the order of selection (the list holds the newest first).
  std::vector<JIX_LONG> ids;
  if (sorted) {
    collect_listed(w, ids);
  } else {
    for (WIDGET_REC *n = tn(w).sel_head; n; n = tn(n).sel_next) ids.push_back(static_cast<JIX_LONG>(n->id));
    // Selecting A, then B, then C leaves the list as C, B, A; reversed it gives A, B, C.
    std::reverse(ids.begin(), ids.end());
  }
  // An empty selection is a null result, not an empty vector, so callers must test for it.
  if (ids.empty()) {
    *out = nullptr;
    return;
  }
  auto *d = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_NONE, out));
  std::copy(ids.begin(), ids.end(), d);
}

// Takes a node that is going away out of the drag, the control and the list. The links are mended
// by hand instead of through JIX_WinTreeDeselectNode, which would move the caret with its notices
// and update the item of this node. Caret and anchor are simply cleared when they point to it.
void JIX_WinTreeForgetNode(WIDGET_REC *node) {
  if (!is_tree(node)) return;
  TreeDragForget(node);
  WIDGET_REC *root = tn(node).root;
  if (!root || root == node) return;
  JIX_WinTreeDeleteItem(node);
  auto &r = tn(root);
  auto &n = tn(node);
  if (n.listed) {
    if (n.sel_next) tn(n.sel_next).sel_prev = n.sel_prev;
    if (n.sel_prev)
      tn(n.sel_prev).sel_next = n.sel_next;
    else
      r.sel_head = n.sel_next;
    n.sel_next = n.sel_prev = nullptr;
    n.listed = 0;
  }
  if (r.caret == node) r.caret = nullptr;
  if (r.anchor == node) r.anchor = nullptr;
}

int JIX_WSI_GetTreeChecked(WIDGET_REC *w) { return is_node(w) && w->area.tree.check_state == 2 ? 1 : 0; }

void JIX_WSI_SetTreeChecked(WIDGET_REC *w, int checked) {
  if (!is_node(w) || !w->area.tree.checkbox) return;
  // The caller's 1 is stored as 2 (checked), 0 as 1 (unchecked), and any other value as 3 (partly
  // checked).
  w->area.tree.check_state = checked == 1 ? 2 : checked == 0 ? 1 : 3;
  JIX_WinTreeUpdateItem(w);
}

// ---- The control's rows -------------------------------------------------------------

WIDGET_REC *TreeNodeFromItem(WIDGET_REC *, WIDGET_REC *item) {
  return item ? JIX_WidgetHashFind(nullptr, item->id) : nullptr;
}

WIDGET_REC *TreeFirstVisible(WIDGET_REC *root) { return root ? first_node(root) : nullptr; }

// Goes to the first child of an open node, else to the next sibling, else to the next sibling of
// the nearest ancestor that has one. With A open over A1 and A2, followed by B, the order is A,
// A1, A2, B, then null.
WIDGET_REC *TreeNextVisible(WIDGET_REC *node) {
  if (!node) return nullptr;
  if (expanded(node))
    if (WIDGET_REC *c = first_node(node)) return c;
  for (WIDGET_REC *w = node; is_node(w); w = w->parent)
    if (WIDGET_REC *s = next_node(w)) return s;
  return nullptr;
}

WIDGET_REC *TreePrevVisible(WIDGET_REC *node) {
  if (!node) return nullptr;
  WIDGET_REC *root = root_of(node);
  WIDGET_REC *prev = nullptr;
  // There is no backward link, so the rows are walked from the top. The first row has none before
  // it and gives null.
  for (WIDGET_REC *n = TreeFirstVisible(root); n && n != node; n = TreeNextVisible(n)) prev = n;
  return prev;
}

namespace {

// The row of a visible item, -1 when it is not shown.
int row_of(WIDGET_REC *root, WIDGET_REC *node) {
  int row = 0;
  for (WIDGET_REC *n = TreeFirstVisible(root); n; n = TreeNextVisible(n), ++row)
    if (n == node) return row;
  return -1;
}

// The parts of a row from the left: indent, expand button, check box (when
// the node has one), image, label.
struct RowParts {
  // The x at which each part starts; a part ends where the next one starts, and right is the
  // label's end.
  int button, state, image, label, right;
};

// A part the node lacks gets no width, so that the hit test passes over it. With a check box and a
// 16 pixel image at depth 0, the parts are button 0, state 16, image 32 and label 48; without the
// box, image is 16 and label 32.
RowParts parts(WIDGET_REC *node) {
  RowParts p{};
  p.button = depth(node) * kTreeIndent;
  p.state = p.button + 16;
  p.image = p.state + (node->area.tree.check_state ? 16 : 0);
  int iw = 0, ih = 0;
  TreeNodeImageSize(node, &iw, &ih);
  p.label = p.image + iw;
  p.right = p.label + text_width(string_text(tn(node).node_text)) + 3;
  return p;
}

}  // namespace

// Fills rect as left, top, right, bottom. The control answers for its own layout; without one, row
// 2 runs from 2 to 3 times kTreeRowHeight. On false, rect is not filled.
bool TreeLabelRect(WIDGET_REC *root, WIDGET_REC *node, int rect[4]) {
  if (ws::TreeControl *control = JIX_WinTreeControl(root)) {
    ws::Rect r;
    if (!node || !control->label_rect(static_cast<std::int64_t>(node->id), &r)) return false;
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.x + r.width;
    rect[3] = r.y + r.height;
    return true;
  }
  const int row = row_of(root, node);
  if (row < 0) return false;
  const RowParts p = parts(node);
  rect[0] = p.label;
  rect[1] = row * kTreeRowHeight;
  rect[2] = p.right;
  rect[3] = (row + 1) * kTreeRowHeight;
  return true;
}

// Gives the item whose row holds the point and the part hit in *flags. The item comes back even
// when the point is left of its button or right of its label, so callers have to check the flags
// as well.
WIDGET_REC *TreeHitTest(WIDGET_REC *root, int x, int y, unsigned *flags) {
  *flags = kTvhtNowhere;
  // A tree control lays its rows out itself.
  if (ws::TreeControl *control = JIX_WinTreeControl(root)) {
    ws::TreePart part = ws::TreePart::kNowhere;
    const std::int64_t id = control->hit_test(x, y, &part);
    WIDGET_REC *n = id ? JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(id)) : nullptr;
    if (!n) return nullptr;
    switch (part) {
      case ws::TreePart::kIndent: *flags = kTvhtOnItemIndent; break;
      case ws::TreePart::kButton: *flags = kTvhtOnItemButton; break;
      case ws::TreePart::kCheck: *flags = kTvhtOnItemStateIcon; break;
      case ws::TreePart::kIcon: *flags = kTvhtOnItemIcon; break;
      case ws::TreePart::kLabel: *flags = kTvhtOnItemLabel; break;
      case ws::TreePart::kRight: *flags = kTvhtOnItemRight; break;
      // An item with no part hit counts as a miss, to agree with the kTvhtNowhere already in
      // *flags.
      case ws::TreePart::kNowhere: return nullptr;
    }
    return n;
  }
  // Needed before the division, which rounds toward zero: a y of -5 would otherwise land in row 0.
  if (y < 0) return nullptr;
  const int row = y / kTreeRowHeight;
  WIDGET_REC *n = TreeFirstVisible(root);
  for (int i = 0; n && i < row; ++i) n = TreeNextVisible(n);
  if (!n) return nullptr;
  const RowParts p = parts(n);
  // The bounds are tried from left to right, so an empty part can never match. A node that is no
  // folder has no button, and its button area counts as indent.
  if (x < p.button)
    *flags = kTvhtOnItemIndent;
  else if (x < p.state)
    *flags = folder(n) ? kTvhtOnItemButton : kTvhtOnItemIndent;
  else if (x < p.image)
    *flags = kTvhtOnItemStateIcon;
  else if (x < p.label)
    *flags = kTvhtOnItemIcon;
  else if (x < p.right)
    *flags = kTvhtOnItemLabel;
  else
    *flags = kTvhtOnItemRight;
  return n;
}

// Asks with kSelChanging, moves the caret, then reports kSelChanged, which deselects the old
// caret's node and selects the new one. Setting the caret to where it is already does nothing and
// sends no notice. In multiple mode a caller that wants the old caret's node kept must select it
// again afterwards.
void TreeSetCaret(WIDGET_REC *root, WIDGET_REC *item) {
  auto &r = tn(root);
  if (r.caret == item) return;
  TreeNotification n;
  n.code = TreeNotify::kSelChanging;
  n.old_item = r.caret;
  n.item = item;
  if (TreeFrameWndProc(root, n)) return;
  if (r.caret && r.caret != item && !tn(r.caret).listed) show_selected(r.caret, false);
  // The caret is stored before kSelChanged goes out: deselecting the old node then finds that it
  // no longer holds the caret and does not move it a second time.
  r.caret = item;
  if (item) show_selected(item, true);
  JIX_WinTreeShowCaret(root);
  n.code = TreeNotify::kSelChanged;
  TreeFrameWndProc(root, n);
}

void TreeExpand(WIDGET_REC *root, WIDGET_REC *item, int expand) {
  // A node that is no folder, or is already as wanted, brings no notice and no event.
  if (!item || !folder(item) || expanded(item) == (expand != 0)) return;
  TreeNotification n;
  n.code = TreeNotify::kItemExpanding;
  n.item = item;
  n.expand = expand;
  if (TreeFrameWndProc(root, n)) return;
  if (expand)
    tn(item).node_flags |= 0x2;
  else
    tn(item).node_flags &= ~0x2;
  JIX_WinTreeUpdateItem(item);
  // The caret does not stay inside a folder that closes.
  auto &r = tn(root);
  // Moving the caret to the closing folder brings its own selection change, so that event is
  // posted ahead of the expand event below. The caret on the folder itself stays.
  if (!expand && r.caret && JIX_WidgetIsDescendant(item, r.caret) && r.caret != item) TreeSetCaret(root, item);
  n.code = TreeNotify::kItemExpanded;
  TreeFrameWndProc(root, n);
}

// ---- Procedures ------------------------------------------------------------------------

namespace {

// Null unless the window belongs to a tree's root; the procedures then answer 1 and do nothing.
WIDGET_REC *root_of_window(ws::WindowId window) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  return is_tree(w) && !is_node(w) ? w : nullptr;
}

// What the control does with a message the procedures pass on.
long control_default(WIDGET_REC *root, const ws::Message &m, int x, int y) {
  auto &r = tn(root);
  switch (m.kind) {
    case ws::MsgKind::kButtonDown: {
      if (m.button != ws::kButtonLeft) return 0;
      unsigned flags = 0;
      WIDGET_REC *item = TreeHitTest(root, x, y, &flags);
      if (item && (flags & kTvhtOnItemButton)) {
        // The expand button just opens or closes: no click is reported and the caret moves only if
        // it was inside a closing folder.
        TreeExpand(root, item, expanded(item) ? 0 : 1);
        return 0;
      }
      const bool plain = !(m.key_state & (ws::kStateControl | ws::kStateShift));
      if (plain) {
        TreeNotification n;
        n.code = TreeNotify::kClick;
        n.x = x;
        n.y = y;
        // The click comes before the caret's move and can veto it, as for an insensitive node, a
        // toggled check box or a guarded click. When it passes, it lists the node and posts the
        // event; the caret move below then finds the node listed and posts no second one.
        if (TreeFrameWndProc(root, n)) return 0;
      }
      // A press on the indent, the check box or the space right of the label leaves the caret
      // where it is.
      if (item && (flags & (kTvhtOnItemIcon | kTvhtOnItemLabel))) TreeSetCaret(root, item);
      return 0;
    }
    case ws::MsgKind::kDoubleClick: {
      TreeNotification n;
      n.code = TreeNotify::kDblClick;
      n.x = x;
      n.y = y;
      return TreeFrameWndProc(root, n) ? 0 : 1;
    }
    case ws::MsgKind::kKeyDown: {
      WIDGET_REC *c = r.caret;
      switch (m.vkey) {
        case ws::kVkUp:
          // Without a caret Up does nothing, while Down starts at the first row.
          if (WIDGET_REC *p = c ? TreePrevVisible(c) : nullptr) TreeSetCaret(root, p);
          return 0;
        case ws::kVkDown: {
          WIDGET_REC *n = c ? TreeNextVisible(c) : TreeFirstVisible(root);
          if (n) TreeSetCaret(root, n);
          return 0;
        }
        case ws::kVkLeft:
          if (!c) return 0;
          if (folder(c) && expanded(c))
            TreeExpand(root, c, 0);
          else if (is_node(c->parent))
            TreeSetCaret(root, c->parent);
          return 0;
        case ws::kVkRight:
          if (!c) return 0;
          if (folder(c) && !expanded(c))
            TreeExpand(root, c, 1);
          else if (WIDGET_REC *f = expanded(c) ? first_node(c) : nullptr)
            TreeSetCaret(root, f);
          return 0;
        default: return 1;
      }
    }
    default: return 1;
  }
}

// The messages both procedures handle alike; true when handled (result in
// *out).
bool shared(WIDGET_REC *root, const ws::Message &m, long *out) {
  switch (m.kind) {
    case ws::MsgKind::kKeyDown:
      if (m.vkey == ws::kVkReturn) {
        // Return posts its event and is still passed on as not handled, unlike Space, which ends
        // here.
        TreeReturnKey(root);
        return false;
      }
      if (m.vkey == ws::kVkSpace) {
        TreeToggleCheck(root, tn(root).caret);
        *out = 0;
        return true;
      }
      return false;
    case ws::MsgKind::kButtonDown:
    case ws::MsgKind::kButtonUp:
      if (m.button != ws::kButtonRight) return false;
      TreeRightButton(root, m);
      *out = 0;
      return true;
    // Leaving the window turns drawing on again when no button release followed the press, and the
    // message goes on to the caller.
    case ws::MsgKind::kMouseLeave: TreeResumeRedraw(root); return false;
    default: return false;
  }
}

}  // namespace

long TreeViewWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *root = root_of_window(window);
  if (!root) return 1;
  long result = 0;
  // A drag has the first say, so a message it takes reaches neither the selection nor the check
  // boxes.
  if (TreeDragMessage(root, m, &result)) return result;
  if (shared(root, m, &result)) return result;
  int x = m.x, y = m.y;
  if (m.kind == ws::MsgKind::kButtonDown && m.button == ws::kButtonLeft) {
    TreeAdjustHitPoint(root, &x, &y);
    unsigned flags = 0;
    WIDGET_REC *item = TreeHitTest(root, x, y, &flags);
    if (item && !(flags & kTvhtOnItemButton) && insensitive(item)) {
      // The caret moves; the selected look goes again (selection changed).
      TreeSetCaret(root, item);
      return 0;
    }
    // The click notice or the button's release turns drawing on again.
    if (flags & kTvhtOnItemStateIcon) TreeSuspendRedraw(root);
  } else if (m.kind == ws::MsgKind::kButtonUp) {
    TreeResumeRedraw(root);
    TreeAdjustHitPoint(root, &x, &y);
  } else if (m.kind == ws::MsgKind::kDoubleClick) {
    TreeAdjustHitPoint(root, &x, &y);
  }
  return control_default(root, m, x, y);
}

long TreeViewMultiWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *root = root_of_window(window);
  if (!root) return 1;
  long result = 0;
  if (TreeDragMessage(root, m, &result)) return result;
  if (shared(root, m, &result)) return result;
  auto &r = tn(root);
  if (m.kind == ws::MsgKind::kButtonDown && m.button == ws::kButtonLeft) {
    int x = m.x, y = m.y;
    TreeAdjustHitPoint(root, &x, &y);
    unsigned flags = 0;
    WIDGET_REC *item = TreeHitTest(root, x, y, &flags);
    // 1. - 2.
    if (item && !(flags & kTvhtOnItemButton) && insensitive(item)) return 0;
    // A press on the check box leaves the other nodes' selection and the anchor alone.
    if (flags & kTvhtOnItemStateIcon) {
      TreeSuspendRedraw(root);
      return control_default(root, m, x, y);
    }
    // 3.
    if ((m.key_state & ws::kStateControl) && item) {
      // The caret and both selected states are read before control_default, which moves the caret,
      // selects the item and deselects the old caret's node.
      WIDGET_REC *caret = r.caret;
      const bool caret_selected = caret && tn(caret).selected;
      const bool was_selected = tn(item).selected != 0;
      result = control_default(root, m, x, y);
      if (was_selected) {
        JIX_WinTreeDeselectNode(item);
        if (r.anchor == item) r.anchor = nullptr;
      } else {
        JIX_WinTreeSelectNode(root, item);
        r.anchor = item;
      }
      // Brings back what the caret's move took away. With A selected and holding the caret, Ctrl
      // on B first leaves B alone in the list; adding A again makes it two.
      if (caret && caret != item && caret_selected) JIX_WinTreeSelectNode(root, caret);
      return result;
    }
    // 4.
    if ((m.key_state & ws::kStateShift) && item) {
      // The anchor must be taken before control_default moves the caret to the pressed item, or
      // the range would be that item alone.
      if (!r.anchor) r.anchor = r.caret;
      result = control_default(root, m, x, y);
      if (r.anchor) TreeSelectRange(root, r.anchor, item);
      return result;
    }
    // 5.
    if (item && !(flags & kTvhtOnItemButton)) {
      if (JIX_WinTreeNodeIsSelected(item)) {
        // A plain press on a selected item keeps the whole selection: the click notice that
        // control_default sends is refused, so it returns before the caret moves, and the refusal
        // clears the guard.
        r.guard = kGuardOneShot | kGuardClick;
      } else {
        JIX_WinTreeDeselectAll(root);
        // Set after the clearing, because JIX_WinTreeDeselectAll resets the anchor.
        r.anchor = item;
        r.guard = 0;
      }
    }
    return control_default(root, m, x, y);
  }
  if (m.kind == ws::MsgKind::kButtonUp) {
    TreeResumeRedraw(root);
    return 1;
  }
  if (m.kind == ws::MsgKind::kKeyDown) {
    const bool shift = (m.key_state & ws::kStateShift) != 0;
    WIDGET_REC *c = r.caret;
    switch (m.vkey) {
      case ws::kVkUp:
      case ws::kVkDown: {
        if (shift) {
          if (!r.anchor) {
            JIX_WinTreeDeselectAll(root);
            r.anchor = r.caret;
          }
          // Read again because the clearing above can have moved the caret.
          c = r.caret;
          WIDGET_REC *n = !c ? nullptr : m.vkey == ws::kVkUp ? TreePrevVisible(c) : TreeNextVisible(c);
          if (!n) return 0;
          WIDGET_REC *three[3] = {r.anchor, c, n};
          JIX_WinTreeSortNodes(three, 0, 2);
          // The caret in the middle means the step leads away from the anchor and the range grows.
          // With the anchor on row 2 and the caret on row 4, Down gives 2, 4, 5 and row 5 is
          // added; Up gives 2, 3, 4 with row 3 in the middle, so row 4 is given up. An anchor
          // equal to the caret counts as growing either way.
          if (three[1] == c) {
            TreeSetCaret(root, n);
            // The caret's move has just deselected the old row, so it is selected again to stay in
            // the range.
            if (!insensitive(c)) JIX_WinTreeSelectNode(root, c);
          } else {
            TreeSetCaret(root, n);
            JIX_WinTreeDeselectNode(c);
            // The new row was normally selected already, in which case kSelChanged posts nothing;
            // the event is posted here instead.
            if (!insensitive(n)) post(n, 0, 1);
          }
          return 0;
        }
        // The target is found before the clearing, which can take the caret away.
        WIDGET_REC *n = !c ? TreeFirstVisible(root) : m.vkey == ws::kVkUp ? TreePrevVisible(c) : TreeNextVisible(c);
        if (n) {
          JIX_WinTreeDeselectAll(root);
          r.anchor = n;
          const bool shown = tn(n).selected != 0;
          TreeSetCaret(root, n);
          // An insensitive row gets the caret and the anchor but is not selected.
          if (!insensitive(n) && !shown) JIX_WinTreeSelectNode(root, n);
        }
        return 0;
      }
      case ws::kVkLeft:
        // In multiple mode Left and Right just close and open the caret's folder; they do not go
        // on to the parent or the first child as in single mode.
        if (c && folder(c) && expanded(c)) TreeExpand(root, c, 0);
        return 0;
      case ws::kVkRight:
        if (c && folder(c) && !expanded(c)) TreeExpand(root, c, 1);
        return 0;
      default: break;
    }
  }
  return control_default(root, m, m.x, m.y);
}

long TreeWindowProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *root = root_of_window(window);
  if (!root) return 1;
  return multiple(root) ? TreeViewMultiWndProc(window, m) : TreeViewWndProc(window, m);
}

// Takes the notices of the caret, expansion and click code. A nonzero result to kSelChanging,
// kItemExpanding or kClick makes the sender stop before its change; the results of kSelChanged and
// kItemExpanded are not looked at.
long TreeFrameWndProc(WIDGET_REC *root, TreeNotification &n) {
  if (!root) return 1;
  auto &r = tn(root);
  switch (n.code) {
    case TreeNotify::kSelChanging: return refuse(root, kGuardSelChanging) ? 1 : 0;
    case TreeNotify::kSelChanged: {
      if (n.old_item) JIX_WinTreeDeselectNode(TreeNodeFromItem(root, n.old_item));
      WIDGET_REC *node = TreeNodeFromItem(root, n.item);
      if (!node) return 0;
      // An insensitive node keeps the caret but loses the look TreeSetCaret gave it, and no event
      // is posted.
      if (insensitive(node)) {
        show_selected(node, false);
      } else if (!JIX_WinTreeNodeIsSelected(node)) {
        JIX_WinTreeSelectNode(root, node);
        post(node, 0, 1);
      }
      return 0;
    }
    // Refused while JIX_WinTreeSelectNode or JIX_WinTreeDeselectNode is moving the caret.
    case TreeNotify::kItemExpanding: return refuse(root, kGuardCaret) ? 1 : 0;
    case TreeNotify::kItemExpanded: {
      WIDGET_REC *node = TreeNodeFromItem(root, n.item);
      if (!node) return 0;
      TreeUpdateFolderImage(node, n.expand);
      // May select a node without an event of its own, so the expand event is the one the program
      // sees.
      TreeEnsureCaret(node);
      post(node, 1, n.expand ? 1 : 0);
      return 0;
    }
    case TreeNotify::kGetInfoTip: {
      WIDGET_REC *node = TreeNodeFromItem(root, n.item);
      n.tip = nullptr;
      if (!node) return 0;
      // Static so that n.tip stays valid after the return; the next tip overwrites it, so the text
      // must be used or copied before then.
      static std::string tip;
      int iw = 0, ih = 0;
      TreeNodeImageSize(node, &iw, &ih);
      if (node->tooltip.s || node->tooltip.slen)
        tip = string_text(node->tooltip);
      else if (iw >= 128)
        tip = string_text(tn(node).node_text);
      else
        return 0;
      n.tip = tip.c_str();
      return 0;
    }
    case TreeNotify::kDblClick: {
      if (!r.caret) return 0;
      unsigned flags = 0;
      WIDGET_REC *node = TreeNodeFromItem(root, TreeHitTest(root, n.x, n.y, &flags));
      if (node && insensitive(node)) return 1;
      // The second press of a fast pair on a check box toggles it again and does not count as a
      // double click.
      if (node && (flags & kTvhtOnItemStateIcon) && TreeToggleCheck(root, node)) return 1;
      if (node) post(node, 0, 2);
      return 0;
    }
    case TreeNotify::kClick: {
      TreeResumeRedraw(root);
      unsigned flags = 0;
      WIDGET_REC *node = TreeNodeFromItem(root, TreeHitTest(root, n.x, n.y, &flags));
      // Taken before anything changes: a node that already looks selected is not selected again,
      // but its click event is still posted.
      const bool shown = node && tn(node).selected;
      if (node && insensitive(node)) return 1;
      if (node && (flags & kTvhtOnItemStateIcon) && TreeToggleCheck(root, node)) return 1;
      if (refuse(root, kGuardClick)) return 1;
      if (node) {
        if ((flags & kTvhtOnItem) && !shown) JIX_WinTreeSelectNode(root, node);
        post(node, 0, 1);
        return 0;
      }
      if (!node && (flags & kTvhtNowhere)) {
        // Lets the caret stay where it is while the selection empties: the first caret move
        // JIX_WinTreeDeselectAll tries is refused. The event goes to the tree itself, as no node
        // was hit.
        r.guard = kGuardOneShot | kGuardSelChanging;
        JIX_WinTreeDeselectAll(root);
        post(root, 0, 1);
      }
      return 0;
    }
  }
  return 0;
}

void TreeReturnKey(WIDGET_REC *root) {
  WIDGET_REC *node = TreeNodeFromItem(root, tn(root).caret);
  if (node && !insensitive(node)) post(node, 0, 2);
}

// Gives 1 when the click was used up by the box and 0 when there is nothing to toggle, so that
// callers treat the click as an ordinary one.
int TreeToggleCheck(WIDGET_REC *root, WIDGET_REC *item) {
  WIDGET_REC *node = TreeNodeFromItem(root, item);
  if (!node || insensitive(node) || !node->area.tree.checkbox) return 0;
  const int state = node->area.tree.check_state;
  // In the terms of JIX_WSI_SetTreeChecked: unchecked (1) becomes 1 and is stored as 2; checked
  // (2) and partly checked (3) become 0 and are stored as 1. The event carries the same value.
  const int next = state == 1 ? 1 : (state == 2 || state == 3) ? 0 : -1;
  JIX_WSI_SetTreeChecked(node, next);
  post(node, 2, next);
  return 1;
}

void TreeRightButton(WIDGET_REC *root, const ws::Message &m) {
  int x = m.x, y = m.y;
  TreeAdjustHitPoint(root, &x, &y);
  unsigned flags = 0;
  WIDGET_REC *node = TreeNodeFromItem(root, TreeHitTest(root, x, y, &flags));
  if (node && insensitive(node)) return;
  if (m.kind == ws::MsgKind::kButtonDown) {
    // A press on a node already selected leaves the selection as it is, so the context event on
    // release can apply to all of it.
    if (node && !JIX_WinTreeNodeIsSelected(node)) {
      TreeSetCaret(root, node);
      // The caret's move selected the node and posted its event, but other nodes may still be
      // listed. Clearing them takes this node and the caret along, so both are set again, this
      // time without an event.
      JIX_WinTreeDeselectAll(root);
      JIX_WinTreeSelectNode(root, node);
      TreeSetCaret(root, node);
    }
  } else if (root->options & WOPT_CONTEXT_EVENTS) {
    QueueContextEvent(root, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0);
  }
}

void TreeSuspendRedraw(WIDGET_REC *root) {
  g_redraw_suspended = true;
  if (root->top_window) ws::set_redraw(root->top_window, false);
}

void TreeResumeRedraw(WIDGET_REC *root) {
  // Callers may resume without knowing whether drawing was suspended; without a suspension nothing
  // is sent to the window.
  if (!g_redraw_suspended) return;
  g_redraw_suspended = false;
  if (root->top_window) ws::set_redraw(root->top_window, true);
}

bool TreeRedrawSuspended() { return g_redraw_suspended; }

void TreeSelectRange(WIDGET_REC *root, WIDGET_REC *a, WIDGET_REC *b) {
  WIDGET_REC *n = TreeFirstVisible(root);
  // The ends may come in either order: the walk goes from the top to whichever is met first. For
  // rows A to E with a = D and b = B, A is deselected, B to D are selected, and E is deselected at
  // the end.
  for (; n && n != a && n != b; n = TreeNextVisible(n)) JIX_WinTreeDeselectNode(n);
  if (!n) return;
  WIDGET_REC *other = n == a ? b : a;
  for (;; n = TreeNextVisible(n)) {
    if (!insensitive(n)) JIX_WinTreeSelectNode(root, n);
    if (n == other) break;
  }
  for (n = TreeNextVisible(n); n; n = TreeNextVisible(n)) JIX_WinTreeDeselectNode(n);
}

// Gives a tree without a caret one: the newest selected node if there is any, else the given node,
// which is selected with it unless it is insensitive.
void TreeEnsureCaret(WIDGET_REC *node) {
  WIDGET_REC *root = root_of(node);
  auto &r = tn(root);
  if (r.caret) return;
  if (r.sel_head) {
    TreeSetCaret(root, r.sel_head);
  } else if (!insensitive(node)) {
    JIX_WinTreeSelectNode(root, node);
    TreeSetCaret(root, node);
  }
}

// Each row here is laid out with the node's image at its own size, so a
// point on a label is where the control expects it already.
void TreeAdjustHitPoint(WIDGET_REC *, int *, int *) {}

// ---- Images ---------------------------------------------------------------------------

void TreeDestroyImageList(WIDGET_REC *root) { tn(root).state_images = 0; }

// Gives the packed pair as stored; *collection becomes -1 without a gallery, by which
// TreeNodeImageSize knows that there is no image.
uint64_t TreeNodeImageCollection(WIDGET_REC *node, int *collection) {
  WIDGET_REC *root = root_of(node);
  const uint64_t pair = tn(node).node_image;
  if (collection) *collection = tn(root).gallery ? static_cast<int>(pair & 0xFFFFFFFFu) : -1;
  return pair;
}

// The size is that of the node's collection, and 0 by 0 without a gallery, so rows are then laid
// out with no room for an image.
void TreeNodeImageSize(WIDGET_REC *node, int *width, int *height) {
  int c = -1;
  TreeNodeImageCollection(node, &c);
  *width = *height = 0;
  if (c < 0) return;
  const jix::GalleryStats s = jix::gallery_stats(tn(root_of(node)).gallery, c);
  *width = s.width;
  *height = s.height;
}

void TreeUpdateFolderImage(WIDGET_REC *node, int open) {
  WIDGET_REC *root = root_of(node);
  if (!tn(root).gallery) return;
  const uint64_t pair = tn(node).node_image;
  const int c = static_cast<int>(pair & 0xFFFFFFFFu);
  const int image = static_cast<int>(pair >> 32);
  // Just the built-in images follow the folder's state; a bitmap the program set stays as it is.
  // Image 2 is the open folder and image 1 the closed one.
  if (image < jix::gallery_stats(tn(root).gallery, c).builtin) {
    tn(node).node_image = JIX_WinPackImagePair(0, open ? 2 : 1);
    JIX_WinTreeUpdateItem(node);
  }
}

void TreeMakeStateImages(WIDGET_REC *root, int enabled, int force) {
  // A set once chosen is kept unless forced: 1 stands for the enabled look, 2 for the disabled
  // one, and 0 for none yet.
  if (tn(root).state_images && !force) return;
  tn(root).state_images = enabled ? 1 : 2;
}

int TreeCheckLook(WIDGET_REC *node) {
  const int state = node->area.tree.check_state;
  if (state <= 0 || state > 3) return 0;
  WIDGET_REC *root = root_of(node);
  const bool enabled = tn(root).state_images != 2 && !(root->xflags & WA_INSENSITIVE) && !insensitive(node);
  // Looks 1 to 3 are the enabled boxes and 4 to 6 the same states disabled: a checked box (2) on
  // an insensitive node gives 5. A state outside 1 to 3 has given 0, no box, above.
  return enabled ? state : state + 3;
}

TreeItemLook TreeDrawItem(WIDGET_REC *node, bool item_selected) {
  TreeItemLook look;
  WIDGET_REC *root = root_of(node);
  look.selected = item_selected || JIX_WinTreeNodeIsSelected(node);
  // An insensitive tree greys all its nodes, whatever their own flags say.
  look.enabled = !(root->xflags & WA_INSENSITIVE) && !insensitive(node);
  look.label = !string_text(tn(node).node_text).empty();
  if (look.enabled)
    look.background = look.selected ? TreeColour::kHighlight : TreeColour::kWindow;
  else
    look.background = look.selected ? TreeColour::kGrayText : TreeColour::kControlDefault;
  look.text = look.selected  ? TreeColour::kHighlightText
              : look.enabled ? TreeColour::kWindowText
                             : TreeColour::kControlDefault;
  return look;
}
