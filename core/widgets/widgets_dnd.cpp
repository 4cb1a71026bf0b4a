// Drag-and-drop settings of trees and draw widgets (DRAGGABLE, DROP_EVENTS,
// DRAG_NOTIFY and how a tree node inherits them), the feedback decision
// during a drag with the call of the user's DRAG_NOTIFY function, the choice
// of a drop position, the reduction of a selection to the nodes a drag
// moves, and the order of tree nodes among their siblings.
#include <strings.h>

#include <cstring>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "runtime/values/variable.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

constexpr uint32_t kDropBits = WIDGET_DND_DROP_TREE | WIDGET_DND_DROP_OTHER;
constexpr int kFixedSelection = 128;

bool is_tree(const WIDGET_REC *w) { return w && w->type == WIDGET_T_TREE; }
bool is_node(const WIDGET_REC *w) { return is_tree(w) && is_tree(w->parent); }

// The flag word and routine slot of a tree (widget or node) or draw widget.
uint32_t &dnd_word(WIDGET_REC *w) {
  return w->type == WIDGET_T_TREE ? w->area.tree.dnd_flags : w->area.draw.dnd_flags;
}
WIDGET_CALLBACK_REC *&notify_slot(WIDGET_REC *w) {
  return w->type == WIDGET_T_TREE ? w->area.tree.drag_notify : w->area.draw.drag_notify;
}

int drop_value(uint32_t word) { return static_cast<int>((word & kDropBits) >> 5); }

// A node above the target (its ancestors up to the tree widget, which does
// not count).
bool is_above(const WIDGET_REC *node, const WIDGET_REC *target) {
  for (const WIDGET_REC *p = target->parent; is_node(p); p = p->parent)
    if (p == node) return true;
  return false;
}

JIX_LONG long_of(JIX_VPTR v, JIX_MEMINT i) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_LONG *>(v->value.arr->data)[i] : v->value.l;
}

void free_temp(JIX_VPTR v) {
  if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
}

// A read-only LONG argument of DRAG_NOTIFY.
JIX_VARIABLE long_argument(JIX_LONG value) {
  JIX_VARIABLE v{};
  v.type = JIX_TYP_LONG;
  v.flags = JIX_VAR_READONLY;
  v.value.l = value;
  return v;
}

}  // namespace
}  // namespace jix

using namespace jix;

void JIX_WidgetSetDraggable(WIDGET_REC *w, int given, int value) {
  if (!given) return;
  uint32_t &word = w->area.tree.dnd_flags;
  switch (value) {
    case -1: word &= ~(WIDGET_DND_DRAGGABLE_SET | WIDGET_DND_DRAGGABLE); break;
    case 0: word = (word | WIDGET_DND_DRAGGABLE_SET) & ~WIDGET_DND_DRAGGABLE; break;
    case 1: word |= WIDGET_DND_DRAGGABLE_SET | WIDGET_DND_DRAGGABLE; break;
    default: JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "DRAGGABLE");
  }
}

void JIX_WidgetSetDropEvents(WIDGET_REC *w, int given, int value) {
  if (!given) return;
  uint32_t &word = dnd_word(w);
  if (value == -1) {
    word &= ~(WIDGET_DND_DROP_SET | kDropBits);
  } else if (value >= 0 && value <= 3) {
    word = (word & ~kDropBits) | WIDGET_DND_DROP_SET | (static_cast<uint32_t>(value) << 5);
  } else {
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "DROP_EVENTS");
  }
  if ((word & WIDGET_DND_DROP_OTHER) && !(w->state & WSTATE_DROP_TARGET))
    JIX_WinWidgetRegisterDropTarget(w);
  else if (!(word & WIDGET_DND_DROP_OTHER) && (w->state & WSTATE_DROP_TARGET))
    JIX_WinWidgetRevokeDropTarget(w);
}

void JIX_WidgetSetDragNotify(WIDGET_REC *w, int given, JIX_STRING *name) {
  if (!given) return;
  // An empty name is refused before anything changes: the widget keeps its
  // routine and its explicit flag.
  if (!name || name->slen <= 0) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "DRAG_NOTIFY");
  uint32_t &word = dnd_word(w);
  WIDGET_CALLBACK_REC *&slot = notify_slot(w);
  const std::string text(name->s, static_cast<size_t>(name->slen));
  if (strcasecmp(text.c_str(), "<inherit>") == 0) {
    if (slot) JIX_WidgetCallbackFree(slot);
    slot = nullptr;
    word &= ~WIDGET_DND_NOTIFY_SET;
  } else if (strcasecmp(text.c_str(), "<default>") == 0) {
    if (slot) JIX_WidgetCallbackFree(slot);
    slot = nullptr;
    word |= WIDGET_DND_NOTIFY_SET;
  } else {
    // A name refused as an object method leaves the former routine too.
    JIX_WidgetSetCallback(name, 1, &slot);
    word |= WIDGET_DND_NOTIFY_SET;
  }
}

int JIX_WidgetTreeDraggable(WIDGET_REC *w, int inherit) {
  if (!is_tree(w)) return 0;
  const uint32_t word = w->area.tree.dnd_flags;
  if (word & WIDGET_DND_DRAGGABLE_SET) return (word & WIDGET_DND_DRAGGABLE) ? 1 : 0;
  if (!is_tree(w->parent)) return 0;
  if (inherit) return JIX_WidgetTreeDraggable(w->parent, inherit);
  return -1;
}

int JIX_WidgetTreeDropEvents(WIDGET_REC *w, int inherit) {
  if (w && w->type == WIDGET_T_DRAW) return drop_value(w->area.draw.dnd_flags);
  if (!is_tree(w)) return 0;
  const uint32_t word = w->area.tree.dnd_flags;
  if (word & WIDGET_DND_DROP_SET) return drop_value(word);
  if (!is_tree(w->parent)) return 0;
  if (inherit) return JIX_WidgetTreeDropEvents(w->parent, inherit);
  return -1;
}

WIDGET_CALLBACK_REC *JIX_WidgetDragNotifyCallback(WIDGET_REC *w) {
  if (!w) return nullptr;
  if (w->type == WIDGET_T_DRAW) return w->area.draw.drag_notify;
  if (!is_tree(w)) return nullptr;
  if (w->area.tree.dnd_flags & WIDGET_DND_NOTIFY_SET) return w->area.tree.drag_notify;
  return is_tree(w->parent) ? JIX_WidgetDragNotifyCallback(w->parent) : nullptr;
}

const char *JIX_WidgetDragNotifyName(WIDGET_REC *w) {
  if (is_tree(w) && !(w->area.tree.dnd_flags & WIDGET_DND_NOTIFY_SET))
    return is_tree(w->parent) ? "<inherit>" : "<default>";
  if (is_tree(w) || (w && w->type == WIDGET_T_DRAW)) {
    WIDGET_CALLBACK_REC *cb = notify_slot(w);
    return cb ? cb->name->name : "<default>";
  }
  return "<default>";
}

int JIX_WidgetTreeDragIsLegal(WIDGET_REC *source, WIDGET_REC *target) {
  if (!source) return 1;
  JIX_VPTR selected = nullptr;
  wsi().GetTreeSelect(source, 0, &selected);
  if (!selected) return 0;
  int legal = 1;
  const JIX_MEMINT n = var_count(selected);
  // Nothing selected: no IDs, or the one ID -1.
  if (selected->type != JIX_TYP_LONG || n == 0 || (n == 1 && long_of(selected, 0) == -1)) legal = 0;
  for (JIX_MEMINT i = 0; legal && i < n; ++i) {
    const auto id = static_cast<JIX_ULONG>(long_of(selected, i));
    if (id == target->id)
      legal = 0;
    else if (WIDGET_REC *node = JIX_WidgetHashFind(nullptr, id); node && is_above(node, target))
      legal = 0;
  }
  free_temp(selected);
  return legal;
}

int JIX_WidgetTreeDropPositions(WIDGET_REC *source, WIDGET_REC *target) {
  const int e = JIX_WidgetTreeDropEvents(target, 1);
  if (e < 0 || !(e & (source ? 1 : 2))) return 0;
  if (!is_tree(target->parent)) return 0x2;
  if (!JIX_WidgetTreeDragIsLegal(source, target)) return 0;
  if (!(target->options & WOPT_TREE_FOLDER)) return 0x5;
  if (wsi().GetTreeExpanded(target)) return 0x3;
  return 0x7;
}

int JIX_WidgetDrawDropAllowed(WIDGET_REC *source, WIDGET_REC *draw) {
  const int e = drop_value(draw->area.draw.dnd_flags);
  return (source && (e & 1)) || (!source && (e & 2)) ? 1 : 0;
}

int JIX_WidgetTreeCallDragNotify(void) {
  WIDGET_DRAG_STATE &drag = JIX_WinDragState();
  WIDGET_REC *source = drag.source, *target = drag.target;
  if (!target) return 0;
  int answer = 0;
  if (target->type == WIDGET_T_TREE)
    answer = JIX_WidgetTreeDropPositions(source, target);
  else if (target->type == WIDGET_T_DRAW)
    answer = JIX_WidgetDrawDropAllowed(source, target);
  WIDGET_CALLBACK_REC *cb = JIX_WidgetDragNotifyCallback(target);
  if (!cb) return answer;
  if (drag.flags & WIDGET_DRAG_BUSY) return 0x10;
  drag.flags |= WIDGET_DRAG_BUSY;
  struct Busy {
    WIDGET_DRAG_STATE &drag;
    ~Busy() { drag.flags &= ~WIDGET_DRAG_BUSY; }
  } busy{drag};
  const bool tree = target->type == WIDGET_T_TREE;
  std::vector<JIX_VARIABLE> args;
  args.push_back(long_argument(static_cast<JIX_LONG>(target->id)));
  args.push_back(long_argument(source ? static_cast<JIX_LONG>(source->id) : 0));
  if (!tree) {
    args.push_back(long_argument(drag.x));
    args.push_back(long_argument(drag.y));
  }
  args.push_back(long_argument(drag.modifiers));
  args.push_back(long_argument(answer));
  JIX_VPTR argv[6];
  for (size_t i = 0; i < args.size(); ++i) argv[i] = &args[i];
  JIX_VPTR result = nullptr;
  try {
    WidgetLock lock;
    result = JIX_WidgetCallRoutine(cb, static_cast<int>(args.size()), argv);
  } catch (const MessageUnwind &) {
    // The drag ends before the error goes on.
    if (drag.abort) drag.abort();
    throw;
  }
  if (!result) return 0x10;
  struct Freed {
    JIX_VPTR v;
    ~Freed() { free_temp(v); }
  } freed{result};
  if (result->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(result, MSG_LONGJMP);
  JIX_VPTR converted = JIX_VarTypeConvert(result, JIX_TYP_INT);
  const int value = converted->value.i;
  if (converted != result) free_temp(converted);
  if (tree) return value & 0x1F;
  answer = value;
  if (answer & 0x2) answer = (answer & ~0x2) | 0x8;
  return answer & 0x19;
}

int JIX_WidgetDropPositionPick(int allowed, int zone) {
  static const int kOrder[4][3] = {{0x1, 0x2, 0x4}, {0x2, 0x1, 0x4}, {0x2, 0x4, 0x1}, {0x4, 0x2, 0x1}};
  if (zone < 0 || zone > 3) return 0;
  for (int bit : kOrder[zone])
    if (allowed & bit) return bit;
  return 0;
}

JIX_VPTR JIX_WidgetTreeDragSelect(WIDGET_REC *w, JIX_VPTR selection) {
  if (!selection) return nullptr;
  if (is_node(w)) return JIX_WidgetTreeNodeDragSelect(w, selection);
  const JIX_MEMINT n = var_count(selection);
  if (n <= 1) return selection;
  // The records of the selection: a fixed buffer for the common sizes.
  WIDGET_REC *fixed[kFixedSelection];
  JIX_VPTR scratch = nullptr;
  auto **nodes = reinterpret_cast<WIDGET_REC **>(JIX_GetScratchOnThresholdErrstate(
      reinterpret_cast<char *>(fixed), kFixedSelection, n, sizeof(WIDGET_REC *), &scratch, MSG_LONGJMP, nullptr));
  std::vector<char> keep(static_cast<size_t>(n), 1);
  for (JIX_MEMINT i = 0; i < n; ++i)
    nodes[i] = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(long_of(selection, i)));
  for (JIX_MEMINT i = n - 1; i >= 1; --i)
    for (JIX_MEMINT j = 0; j < i; ++j)
      if (nodes[j] && nodes[i] && (nodes[j] == nodes[i] || is_above(nodes[j], nodes[i]))) {
        keep[static_cast<size_t>(i)] = 0;
        break;
      }
  JIX_MEMINT kept = 0;
  for (char k : keep) kept += k;
  JIX_VPTR out = nullptr;
  auto *ids = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, kept, 1, &out));
  for (JIX_MEMINT i = 0, k = 0; i < n; ++i)
    if (keep[static_cast<size_t>(i)]) ids[k++] = long_of(selection, i);
  if (scratch) JIX_Deltmp(scratch);
  free_temp(selection);
  return out;
}

JIX_VPTR JIX_WidgetTreeNodeDragSelect(WIDGET_REC *node, JIX_VPTR selected) {
  if (JIX_LongScalar(selected) == 0) return selected;
  for (WIDGET_REC *p = node->parent; is_node(p); p = p->parent) {
    JIX_VPTR state = nullptr;
    wsi().GetTreeSelect(p, 1, &state);
    const bool on = state && JIX_LongScalar(state) != 0;
    free_temp(state);
    if (on) {
      free_temp(selected);
      return JIX_GettmpLong(0);
    }
  }
  return selected;
}

JIX_VPTR JIX_WidgetTreeBitmapGet(WIDGET_REC *w) {
  if (!is_tree(w)) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "TREE_BITMAP");
  return wsi().GetTreeBitmap(w);
}

WIDGET_REC *JIX_WidgetTreeFirstChild(WIDGET_REC *w) {
  for (WIDGET_REC *c = w->child; c; c = c->sibling)
    if (c->type == WIDGET_T_TREE) return c;
  return nullptr;
}

WIDGET_REC *JIX_WidgetTreeNextSibling(WIDGET_REC *w) {
  for (WIDGET_REC *c = w->sibling; c; c = c->sibling)
    if (c->type == WIDGET_T_TREE) return c;
  return nullptr;
}

WIDGET_REC *JIX_WidgetPrevSibling(WIDGET_REC *node) {
  WIDGET_REC *before = nullptr;
  for (WIDGET_REC *c = JIX_WidgetTreeFirstChild(node->parent); c && c != node; c = JIX_WidgetTreeNextSibling(c))
    before = c;
  return before;
}

void JIX_WidgetTreeMoveNode(WIDGET_REC *node, int index) {
  WIDGET_REC *parent = node->parent;
  if (!is_tree(parent)) return;
  for (WIDGET_REC **at = &parent->child; *at; at = &(*at)->sibling)
    if (*at == node) {
      *at = node->sibling;
      break;
    }
  node->sibling = nullptr;
  WIDGET_REC **at = &parent->child;
  if (index == 0 || !*at) {
    node->sibling = parent->child;
    parent->child = node;
    return;
  }
  if (index > 0) {
    int seen = 0;
    for (; *at; at = &(*at)->sibling)
      if ((*at)->type == WIDGET_T_TREE && ++seen == index) {
        node->sibling = (*at)->sibling;
        (*at)->sibling = node;
        return;
      }
  }
  while (*at) at = &(*at)->sibling;
  *at = node;
}

void JIX_WidgetTreeSetCheckState(WIDGET_REC *node, int state) {
  if (!node || !is_tree(node->parent)) return;
  int &stored = node->area.tree.check_state;
  if (!node->area.tree.checkbox) {
    stored = 0;
    return;
  }
  switch (state) {
    case 0: stored = 1; break;
    case 2: stored = (node->native.tree.node_flags & 0x1) ? 3 : 2; break;
    default: stored = 2; break;
  }
}
