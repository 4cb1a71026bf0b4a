// Widget events: the named structures, the queued node and its pool, the
// FIFOs (one per top-level base, one global on the root record), posting,
// SEND_EVENT's user events, removal of a subtree's events, and the making of
// the structure a queued node becomes.
#include <algorithm>
#include <cstring>

#include "widgets/widgets.hpp"

namespace jix {
namespace {

constexpr int kNodesPerBlock = 25;
JIX_LINKNODE_POOL g_nodes;

// The names of kind-0 events of the types whose structure follows their
// TYPE field, and of kinds 2 to 9.
const char *const kTextNames[] = {"WIDGET_TEXT_CH", "WIDGET_TEXT_STR", "WIDGET_TEXT_DEL", "WIDGET_TEXT_SEL"};
const char *const kTableNames[] = {"WIDGET_TABLE_CH",         "WIDGET_TABLE_STR",       "WIDGET_TABLE_DEL",
                                   "WIDGET_TABLE_TEXT_SEL",   "WIDGET_TABLE_CELL_SEL",  "WIDGET_TABLE_PASTE",
                                   "WIDGET_TABLE_ROW_HEIGHT", "WIDGET_TABLE_COL_WIDTH", "WIDGET_TABLE_INVALID_ENTRY",
                                   "WIDGET_TABLE_CELL_DESEL"};
const char *const kTreeNames[] = {"WIDGET_TREE_SEL", "WIDGET_TREE_EXPAND", "WIDGET_TREE_CHECKED"};
const char *const kPropsheetNames[] = {"WIDGET_PROPSHEET_CHANGE", "WIDGET_PROPSHEET_SELECT"};
const char *const kKindNames[] = {"WIDGET_TIMER",   "WIDGET_TRACKING", "WIDGET_KILL_REQUEST", "WIDGET_KBRD_FOCUS",
                                  "WIDGET_CONTEXT", "WIDGET_TLB_MOVE", "WIDGET_TLB_ICONIFY",  "WIDGET_DROP"};

template <size_t N> const char *by_type(const char *const (&names)[N], const WIDGET_EVENT_NODE *node) {
  JIX_INT t;
  std::memcpy(&t, node->data.bytes + 12, sizeof t);
  return t >= 0 && static_cast<size_t>(t) < N ? names[t] : nullptr;
}

// A node that leaves a base's FIFO is no longer its widget's newest event.
void forget(WIDGET_EVENT_NODE *node) {
  WIDGET_REC *w = node->widget;
  if (w && w->parent != &JIX_WidgetRootRec && w->ev_tail == node) w->ev_tail = nullptr;
}

void free_node(WIDGET_EVENT_NODE *node) {
  if (node->kind == WIDGET_EV_USER) JIX_Delvar(&node->data.var);
  JIX_LinkNodeFree(&g_nodes, node, sizeof *node);
}

// A widget event's image owns the texts of its structure's string tags
// until a structure is made of it: an event freed unread gives them back.
// Only while the event's widget exists, as it does wherever an unread
// widget event is dropped (flushed, superseded, its widget destroyed).
void free_unread(WIDGET_EVENT_NODE *node) {
  if (node->kind == WIDGET_EV_WIDGET && node->widget) {
    const char *name = widget_event_struct_name(node, node->widget->type);
    JIX_STRUCT_DEF *sdef = name ? JIX_StructGetNamedDefByStr(name) : nullptr;
    for (int i = 0; sdef && i < sdef->ntags; ++i) {
      const JIX_STRUCT_TAG &tag = sdef->tags[i];
      if (tag.var.type != JIX_TYP_STRING || (tag.var.flags & JIX_VAR_ARRAY)) continue;
      if (static_cast<size_t>(tag.offset) + sizeof(JIX_STRING) > sizeof node->data.bytes) continue;
      auto *text = reinterpret_cast<JIX_STRING *>(node->data.bytes + tag.offset);
      if (text->slen) JIX_StrDelete(text, 1);
    }
  }
  free_node(node);
}

WIDGET_EVENT_NODE *post(WIDGET_REC *widget, int kind) {
  WidgetLock lock;
  WIDGET_EVENT_NODE *node = JIX_WidgetEventNew();
  node->kind = kind;
  JIX_WidgetEventQueue(widget, node);
  node->kind &= ~WIDGET_EV_GLOBAL;
  return node;
}

}  // namespace

WidgetPoolCounts widget_event_pool_counts() { return {JIX_LinkNodeFreeLength(&g_nodes), g_nodes.n_nodes}; }

const char *widget_event_struct_name(const WIDGET_EVENT_NODE *node, int type) {
  if (!node) return "WIDGET_NOEVENT";
  const int kind = node->kind & ~WIDGET_EV_GLOBAL;
  if (kind >= WIDGET_EV_TIMER && kind <= WIDGET_EV_DROP) return kKindNames[kind - WIDGET_EV_TIMER];
  if (kind != WIDGET_EV_WIDGET) return nullptr;
  switch (type) {
    case WIDGET_T_BASE: return "WIDGET_BASE";
    case WIDGET_T_BUTTON: return "WIDGET_BUTTON";
    case WIDGET_T_SLIDER: return "WIDGET_SLIDER";
    case WIDGET_T_DRAW: return "WIDGET_DRAW";
    case WIDGET_T_LIST: return "WIDGET_LIST";
    case WIDGET_T_STUB: return "WIDGET_STUB";
    case WIDGET_T_DROPLIST: return "WIDGET_DROPLIST";
    case WIDGET_T_TAB: return "WIDGET_TAB";
    case WIDGET_T_COMBOBOX: return "WIDGET_COMBOBOX";
    case WIDGET_T_TEXT: return by_type(kTextNames, node);
    case WIDGET_T_TABLE: return by_type(kTableNames, node);
    case WIDGET_T_TREE: return by_type(kTreeNames, node);
    case WIDGET_T_PROPERTYSHEET: return by_type(kPropsheetNames, node);
    default: return nullptr;  // labels and ActiveX controls post none
  }
}

}  // namespace jix

using namespace jix;

WIDGET_EVENT_NODE *JIX_WidgetEventNew(void) {
  WidgetLock lock;
  auto *node = static_cast<WIDGET_EVENT_NODE *>(
      JIX_LinkNodeAlloc(&g_nodes, kNodesPerBlock, sizeof(WIDGET_EVENT_NODE), "widget event", MSG_LONGJMP, nullptr));
  node->next = nullptr;
  node->widget = nullptr;
  node->kind = 0;
  // The image starts empty: a poster that leaves a field unset (a string
  // among them) must not hand over what the node held last time.
  std::memset(node->data.bytes, 0, sizeof node->data.bytes);
  return node;
}

void JIX_WidgetEventQueue(WIDGET_REC *widget, WIDGET_EVENT_NODE *node) {
  WidgetLock lock;
  WIDGET_REC *owner;
  if (node->kind & WIDGET_EV_GLOBAL) {
    owner = &JIX_WidgetRootRec;
    node->widget = widget->top;
  } else {
    owner = widget->top;
    node->widget = widget;
  }
  node->next = nullptr;
  if (owner->ev_tail)
    owner->ev_tail->next = node;
  else
    owner->ev_head = node;
  owner->ev_tail = node;
  if (owner != &JIX_WidgetRootRec && widget != widget->top) widget->ev_tail = node;
}

WIDGET_EVENT_NODE *JIX_WidgetEventPost(WIDGET_REC *widget) { return post(widget, WIDGET_EV_WIDGET); }

WIDGET_EVENT_NODE *JIX_WidgetEventPostGlobal(WIDGET_REC *widget) { return post(widget, WIDGET_EV_GLOBAL); }

WIDGET_EVENT_NODE *JIX_WidgetEventFindOrPost(WIDGET_REC *widget, int kind) {
  WidgetLock lock;
  for (WIDGET_EVENT_NODE *n = widget->top->ev_head; n; n = n->next)
    if (n->widget == widget && n->kind == kind) return n;
  return JIX_WidgetEventPost(widget);
}

WIDGET_EVENT_NODE *JIX_WidgetEventUnlink(WIDGET_REC *owner, WIDGET_EVENT_NODE *previous, int free_it) {
  WidgetLock lock;
  WIDGET_EVENT_NODE *node = previous ? previous->next : owner->ev_head;
  if (!node) return nullptr;
  if (previous)
    previous->next = node->next;
  else
    owner->ev_head = node->next;
  if (owner->ev_tail == node) owner->ev_tail = previous;
  node->next = nullptr;
  if (owner != &JIX_WidgetRootRec) forget(node);
  if (free_it) free_unread(node);
  return node;
}

void JIX_WidgetEventFreeRange(WIDGET_EVENT_NODE *first, WIDGET_EVENT_NODE *last) {
  WidgetLock lock;
  for (WIDGET_EVENT_NODE *n = first, *next; n; n = next) {
    next = n->next;
    const bool end = n == last;
    free_unread(n);
    if (end) break;
  }
}

void JIX_WidgetFlushEvents(WIDGET_REC *widget) {
  WidgetLock lock;
  if (widget->parent == &JIX_WidgetRootRec) {
    for (WIDGET_EVENT_NODE *n = widget->ev_head; n; n = n->next) forget(n);
    WIDGET_EVENT_NODE *first = widget->ev_head;
    widget->ev_head = widget->ev_tail = nullptr;
    if (first) JIX_WidgetEventFreeRange(first, nullptr);
    return;
  }
  widget->ev_tail = nullptr;
  WIDGET_REC *owner = widget->top;
  for (WIDGET_EVENT_NODE *prev = nullptr, *n = owner->ev_head; n;) {
    if (JIX_WidgetIsDescendant(widget, n->widget)) {
      JIX_WidgetEventUnlink(owner, prev, 1);
      n = prev ? prev->next : owner->ev_head;
    } else {
      prev = n;
      n = n->next;
    }
  }
}

int JIX_WidgetCheckEventStruct(JIX_VPTR value, const char *routine) {
  if (value->type != JIX_TYP_STRUCT) {
    if (!routine) JIX_MessageVE_STRUC_REQ(value, MSG_LONGJMP);
    return 0;
  }
  JIX_STRUCT_DEF *sdef = value->value.s.sdef;
  bool ok = !(value->flags & JIX_VAR_FILE) && sdef->ntags >= 3;
  static const char *const names[] = {"ID", "TOP", "HANDLER"};
  for (int i = 0; ok && i < 3; ++i) {
    const JIX_STRUCT_TAG &t = sdef->tags[i];
    ok = std::strcmp(t.id->name, names[i]) == 0 && t.var.type == JIX_TYP_LONG && !(t.var.flags & JIX_VAR_ARRAY);
  }
  if (!ok) {
    if (routine) JIX_Message(JIX_M_WIDGET_BADEVSTRUC, MSG_LONGJMP, routine);
    JIX_Message(JIX_M_WIDGET_BADSENDEV, MSG_LONGJMP);
  }
  JIX_LONG zero = 0;
  std::memcpy(value->value.s.arr->data + sdef->tags[2].offset, &zero, sizeof zero);
  return 1;
}

void JIX_WidgetPostUserEvent(WIDGET_REC *widget, JIX_VPTR value, int no_copy) {
  JIX_WidgetCheckEventStruct(value, nullptr);
  WidgetLock lock;
  WIDGET_EVENT_NODE *node = JIX_WidgetEventPost(widget);
  node->kind = WIDGET_EV_USER;
  node->data.var = JIX_VARIABLE{};
  JIX_VarCopy_strip(value, &node->data.var, no_copy && !(value->flags & JIX_VAR_READONLY) ? 1 : 0);
}

JIX_VPTR JIX_WidgetEventToStruct(WIDGET_EVENT_NODE *node, int type) {
  WidgetLock lock;
  static const WIDGET_EVENT_NODE kNoEvent{};
  // The node is freed on every way out.
  struct Freed {
    WIDGET_EVENT_NODE *node;
    ~Freed() {
      if (node) free_node(node);
    }
  } freed{node};
  WIDGET_REC *w = node ? node->widget : nullptr;
  const JIX_LONG id = w ? static_cast<JIX_LONG>(w->id) : 0;
  const JIX_LONG top = w ? static_cast<JIX_LONG>(w->top->id) : 0;
  if (node && node->kind == WIDGET_EV_USER) {
    JIX_VPTR v = JIX_Gettmp();
    JIX_VarCopy_strip(&node->data.var, v, 1);
    node->data.var = JIX_VARIABLE{};
    UCHAR *data = v->value.s.arr->data;
    JIX_STRUCT_DEF *sdef = v->value.s.sdef;
    const JIX_LONG fields[3] = {id, top, 0};
    for (int i = 0; i < 3; ++i) std::memcpy(data + sdef->tags[i].offset, &fields[i], sizeof(JIX_LONG));
    return v;
  }
  const WIDGET_EVENT_NODE *source = node ? node : &kNoEvent;
  const char *name = widget_event_struct_name(node, type);
  if (!name) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "an event that names no structure");
  if (node) {
    node->data.longs[0] = id;
    node->data.longs[1] = top;
    node->data.longs[2] = 0;
  }
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(name);
  JIX_VPTR v = nullptr;
  char *data = JIX_MakeTempStructVector(sdef, 1, &v, 1);
  const size_t length = std::min<size_t>(static_cast<size_t>(sdef->length), sizeof source->data.bytes);
  std::memcpy(data, source->data.bytes, length);
  if (node) std::memset(node->data.bytes, 0, sizeof node->data.bytes);
  // The strings of the image are the structure's now; the object of a
  // property-sheet event is held once more.
  if (node && type == WIDGET_T_PROPERTYSHEET) {
    JIX_HVID component;
    std::memcpy(&component, data + sdef->tags[4].offset, sizeof component);
    JIX_HeapIncrRefCount(&component, 1);
  }
  return v;
}

void JIX_WidgetEventSetHandler(JIX_VPTR event, WIDGET_REC *widget) {
  JIX_STRUCT_DEF *sdef = event->value.s.sdef;
  const JIX_LONG id = static_cast<JIX_LONG>(widget->id);
  std::memcpy(event->value.s.arr->data + sdef->tags[2].offset, &id, sizeof id);
}
