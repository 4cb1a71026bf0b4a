// Tree widgets' native part (see w_tree.hpp).
#include "windows/tree/w_tree.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/strings/string_text.hpp"
#include "widgets/widgets.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/images/w_images.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

// Turns the widget records of tree nodes into items of the tree control and pushes later changes
// of the records to it. JIX_WinCreateTree makes the control and inserts nodes parent first.
// WSTATE_REALIZED marks a node that has been through that step, and the update and relayout paths
// rely on the flag. The slots change the record first and then call JIX_WinTreeUpdateItem, which
// rebuilds the whole item from the record. With no control the same record changes are made and
// just the display calls drop out.
int JIX_WinTreeProgramScroll = 0;

namespace {

auto &tn(WIDGET_REC *w) { return w->native.tree; }
bool is_tree(const WIDGET_REC *w) { return w && w->type == WIDGET_T_TREE; }
bool is_node(const WIDGET_REC *w) { return is_tree(w) && is_tree(w->parent); }
// The stored root saves the climb; a node that has none yet is followed up its parents. A tree is
// its own root, and null or a widget of another type comes back unchanged.
WIDGET_REC *root_of(WIDGET_REC *w) {
  if (is_node(w) && tn(w).root) return tn(w).root;
  while (is_node(w)) w = w->parent;
  return w;
}
bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) != 0; }

using jix::string_text;

// The index of a node among its parent's tree nodes.
int node_index(WIDGET_REC *node) {
  // Children of other types have no item and are not counted: in the child order tree, button,
  // tree, the third child has index 1.
  int i = 0;
  for (WIDGET_REC *c = node->parent->child; c && c != node; c = c->sibling)
    if (is_tree(c)) ++i;
  return i;
}

// A full snapshot of the node's record, so an update needs no knowledge of what changed. The
// pixels are copied into the item, which keeps no pointer into the gallery.
ws::TreeItem item_of(WIDGET_REC *node) {
  ws::TreeItem item;
  auto &n = tn(node);
  item.id = static_cast<std::int64_t>(node->id);
  item.text = string_text(n.node_text);
  item.folder = (n.node_flags & 0x1) != 0;
  item.expanded = (n.node_flags & 0x2) != 0;
  item.selected = n.selected != 0;
  item.enabled = !(node->xflags & WA_INSENSITIVE);
  // A node without a check box gives 0 whatever check_state holds, since 0 is the item's value for
  // "no box".
  item.check = node->area.tree.checkbox ? node->area.tree.check_state : 0;
  WIDGET_REC *root = root_of(node);
  if (void *gallery = tn(root).gallery) {
    // The pair holds the collection in the low 32 bits and the image's index in the high 32 bits:
    // 0x0000000200000000 is image 2 of collection 0.
    const uint64_t pair = n.node_image;
    const WIDGET_BITMAP *b =
        jix::gallery_bitmap(gallery, static_cast<int>(pair & 0xFFFFFFFFu), static_cast<int>(pair >> 32));
    if (b) {
      item.image.assign(b->pixels, b->pixels + static_cast<size_t>(b->width) * b->height);
      item.image_width = b->width;
      item.image_height = b->height;
    }
  }
  // Info tips: the tooltip, else the text of a node with wide images.
  if (node->tooltip.slen > 0)
    item.tooltip = string_text(node->tooltip);
  else if (item.image_width >= 128)
    item.tooltip = item.text;
  item.rows = JIX_WinTreeItemIntegral(node);
  return item;
}

// The tree widget itself has no item, so its direct children go under parent 0; deeper nodes go
// under their parent's ID, which must have been inserted before.
void insert_item(ws::TreeControl *control, WIDGET_REC *node, int index) {
  WIDGET_REC *parent = node->parent;
  control->insert(is_node(parent) ? static_cast<std::int64_t>(parent->id) : 0, index, item_of(node));
}

}  // namespace

// Looks the control up without making one, so callers must accept null: before JIX_WinCreateTree
// has run, and when the tree has no window.
ws::TreeControl *JIX_WinTreeControl(WIDGET_REC *w) {
  if (!is_tree(w)) return nullptr;
  WIDGET_REC *root = root_of(w);
  return root && root->top_window ? ws::tree_control(root->top_window, false) : nullptr;
}

// Rounds the image's height up to whole rows: with a base of 18, a height of 36 gives 53 / 18 = 2
// rows and a height of 40 gives 57 / 18 = 3.
int JIX_WinTreeItemIntegral(WIDGET_REC *node) {
  ws::TreeControl *control = JIX_WinTreeControl(node);
  int width = 0, height = 0;
  TreeNodeImageSize(node, &width, &height);
  const int base = control ? control->base_row_height() : kTreeRowHeight;
  if (height <= 0 || base <= 0) return 1;
  return std::max(1, (height + base - 1) / base);
}

void JIX_WinTreeInsertNodes(WIDGET_REC *first) {
  if (!first) return;
  ws::TreeControl *control = JIX_WinTreeControl(first);
  for (WIDGET_REC *c = first; c; c = c->sibling) {
    // A sibling already realized is passed over together with its children; JIX_WinTreeRelayout is
    // what descends into those.
    if (!is_tree(c) || realized(c) || (c->state & WSTATE_DESTROYING)) continue;
    if (control) insert_item(control, c, node_index(c));
    // Set even without a control, and after the parent's insertion but before the children's, so
    // that the parent's item is there when they name it.
    c->state |= WSTATE_REALIZED;
    JIX_WinTreeInsertNodes(c->child);
  }
}

void JIX_WinCreateTree(WIDGET_REC *tree) {
  if (!tree || !tree->top_window) return;
  // Without a control (headless) the records' rows are the tree.
  ws::TreeControl *control = ws::tree_control(tree->top_window, true);
  // Marks the tree as its own root; JIX_WinTreeForgetNode tells a tree from its nodes by this.
  tn(tree).root = tree;
  JIX_WinTreeInsertNodes(tree->child);
  if (control) JIX_WinTreeShowCaret(tree);
}

void JIX_WinTreeRelayout(WIDGET_REC *tree) {
  if (!is_tree(tree) || !realized(tree)) return;
  for (WIDGET_REC *c = tree->child; c; c = c->sibling) {
    if (!is_tree(c)) continue;
    // One call covers this node and its later unrealized siblings. The loop then meets those as
    // realized and just descends into them.
    if (!realized(c))
      JIX_WinTreeInsertNodes(c);
    else
      JIX_WinTreeRelayout(c);
  }
}

// Clears the flags of the whole subtree and leaves the control alone; JIX_WinTreeDeleteItem takes
// the items away.
void JIX_WinTreeUnrealizeNodes(WIDGET_REC *node) {
  if (!is_tree(node)) return;
  node->state &= ~WSTATE_REALIZED;
  for (WIDGET_REC *c = node->child; c; c = c->sibling) JIX_WinTreeUnrealizeNodes(c);
}

void JIX_WinTreeDeleteItem(WIDGET_REC *node) {
  if (!is_node(node)) return;
  if (ws::TreeControl *control = JIX_WinTreeControl(node)) control->remove(static_cast<std::int64_t>(node->id));
}

void JIX_WinTreeUpdateItem(WIDGET_REC *node) {
  if (!is_node(node) || !realized(node)) return;
  if (ws::TreeControl *control = JIX_WinTreeControl(node)) control->update(item_of(node));
}

// A caret whose node has no item yet is shown as none, because the control knows nodes by their
// inserted IDs.
void JIX_WinTreeShowCaret(WIDGET_REC *tree) {
  WIDGET_REC *root = root_of(tree);
  ws::TreeControl *control = JIX_WinTreeControl(root);
  if (!control) return;
  WIDGET_REC *caret = tn(root).caret;
  control->set_current(caret && realized(caret) ? static_cast<std::int64_t>(caret->id) : 0);
}

// ---- Slots ---------------------------------------------------------------------

void JIX_WSI_SetTreeSelect(WIDGET_REC *w, JIX_VPTR value) {
  if (!is_tree(w)) return;
  if (is_node(w)) {
    // A node takes its state: 0 (or none) deselects it.
    if (!value || JIX_LongScalar(value) == 0)
      JIX_WinTreeDeselectNode(w);
    else
      JIX_WinTreeSelectNode(root_of(w), w);
    return;
  }
  if (!value) return;
  const JIX_MEMINT n = (value->flags & JIX_VAR_ARRAY) ? value->value.arr->n_elts : 1;
  // The elements are read as JIX_LONG with no conversion, so the value must already be of that
  // type.
  const auto *ids = (value->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_LONG *>(value->value.arr->data)
                                                   : &value->value.l;
  // A single 0 clears the selection; a 0 within a longer list is looked up like any other ID.
  if (n == 1 && ids[0] == 0) {
    JIX_WinTreeDeselectAll(w);
    return;
  }
  // The IDs are applied in order, so a refused widget ends the call with the earlier ones already
  // selected. In single-selection mode each node replaces the one before, and the last stays.
  for (JIX_MEMINT i = 0; i < n; ++i) {
    WIDGET_REC *node = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(ids[i]));
    if (!node) continue;
    // A widget that is no node of this tree is refused (selecting it would
    // link it into the list).
    if (!is_node(node) || root_of(node) != w) JIX_Message(JIX_M_WIDGET_TREE_BAD_CHILD, MSG_LONGJMP);
    JIX_WinTreeSelectNode(w, node);
  }
}

// The program's way to open or close a folder: it changes flag, image and item directly, without
// the notices and the event that TreeExpand brings.
void JIX_WSI_SetTreeExpanded(WIDGET_REC *w, int expand) {
  if (!is_node(w) || !(tn(w).node_flags & 0x1)) return;
  if (expand)
    tn(w).node_flags |= 0x2;
  else
    tn(w).node_flags &= ~0x2;
  TreeUpdateFolderImage(w, expand ? 1 : 0);
  JIX_WinTreeUpdateItem(w);
}

int JIX_WSI_GetTreeExpanded(WIDGET_REC *w) { return is_tree(w) && (tn(w).node_flags & 0x2) ? 1 : 0; }

void JIX_WSI_SetTreeBitmap(WIDGET_REC *w, JIX_VPTR value) {
  if (!is_node(w)) return;
  WIDGET_REC *root = root_of(w);
  if (!tn(root).gallery) return;
  // The old image is released while node_image still names it; the lines below overwrite the pair.
  JIX_WinTreeReleaseBitmap(w);
  if (value) {
    tn(w).node_image = JIX_WinTreeAddBitmap(w, value);
  } else {
    const int flags = tn(w).node_flags;
    // Back to a built-in image of collection 0: flags 0x3 (open folder) give 2, 0x1 (closed
    // folder) gives 1, and 0 (leaf) gives 0.
    tn(w).node_image = JIX_WinPackImagePair(0, (flags & 0x2) ? 2 : (flags & 0x1) ? 1 : 0);
    w->options |= WOPT_MASK;
  }
  JIX_WinTreeUpdateItem(w);
}

JIX_VPTR JIX_WSI_GetTreeBitmap(WIDGET_REC *w) {
  if (!is_node(w)) return JIX_GettmpLong(0);
  WIDGET_REC *root = root_of(w);
  void *gallery = tn(root).gallery;
  if (!gallery) return JIX_GettmpLong(0);
  const uint64_t pair = tn(w).node_image;
  const int c = static_cast<int>(pair & 0xFFFFFFFFu), i = static_cast<int>(pair >> 32);
  const jix::GalleryStats s = jix::gallery_stats(gallery, c);
  // A built-in image reads as 0, so a caller can tell it from a bitmap the program set, which
  // comes back as a width by height by 3 byte array.
  if (i < s.builtin || s.width <= 0 || s.height <= 0) return JIX_GettmpLong(0);
  JIX_MEMINT dims[3] = {s.width, s.height, 3};
  JIX_VPTR out = nullptr;
  auto *data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_ZERO, &out));
  JIX_WinTreeReadImage(w, data);
  return out;
}

void JIX_WSI_SetTreeVisible(WIDGET_REC *w) {
  if (!is_node(w) || !realized(w)) return;
  ws::TreeControl *control = JIX_WinTreeControl(w);
  if (!control) return;
  JIX_WinTreeProgramScroll = 1;
  control->scroll_to_top(static_cast<std::int64_t>(w->id));
  JIX_WinTreeProgramScroll = 0;
}

void JIX_WSI_SetTreeIndex(WIDGET_REC *w, int index) {
  if (!is_node(w)) return;
  JIX_WidgetTreeMoveNode(w, index);
  if (!realized(w)) return;
  WIDGET_REC *root = root_of(w);
  const uint32_t saved = tn(root).guard;
  // The record has moved already. The item goes with its children, and the subtree must then lose
  // its realized flags, or the relayout would take it for shown and insert nothing. The relayout
  // puts it in at the index its new place gives.
  JIX_WinTreeDeleteItem(w);
  JIX_WinTreeUnrealizeNodes(w);
  JIX_WinTreeRelayout(root);
  JIX_WinTreeShowCaret(root);
  // The guard word is put back, so guard changes made during the rebuild do not outlast it.
  tn(root).guard = saved;
}

JIX_VPTR JIX_WSI_GetValueTree(WIDGET_REC *w) {
  return JIX_StrToSTRING(is_node(w) ? string_text(tn(w).node_text).c_str() : "");
}

void JIX_WSI_SetValueTree(WIDGET_REC *w) {
  if (!is_node(w)) return;
  JIX_VPTR v = jix::widget_create_args().value;
  if (!v) return;
  // Checked before the old text is freed, so a value of the wrong type leaves the node's text as
  // it was. Of an array the first element counts.
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  const JIX_STRING &first = (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                       : v->value.str;
  JIX_STRING &text = tn(w).node_text;
  if (text.slen) JIX_StrDelete(&text, 1);
  text = JIX_STRING{};
  if (first.slen > 0) JIX_StrStore(&text, std::string(first.s, static_cast<size_t>(first.slen)).c_str());
  // The item's text follows whatever the image's size.
  JIX_WinTreeUpdateItem(w);
}
