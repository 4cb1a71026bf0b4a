// The container class JIX_CONTAINER: the list operations on the nodes and the
// class's methods INIT, CLEANUP, ADD, REMOVE, GET, ISCONTAINED, COUNT, MOVE.
#include "runtime/containers/container.hpp"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/containers/class_fields.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "export/jix_oper.h"

namespace jix {
namespace {

// Keeps an ordered list as singly linked heap-variable nodes, with head, tail, count and a cursor
// in the object's instance data. The class methods resolve self with self_of, reach the list
// through container_part, or container_fresh_part where a stale cursor must go first, and then
// call the insert, remove and lookup functions. The cursor pairs a node with its index so that a
// forward walk can start there; code that shifts or deletes entries at or before it must clear or
// move it. Inserting takes a reference on the item, which goes again with the node.
constexpr JIX_LONG64 kLimit32 = 2147483647;

JIX_IDENT *ident(const char *text) {
  return JIX_IdentHash(text, static_cast<int32_t>(std::strlen(text)), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

JIX_STRUCT_DEF *node_sdef() { return JIX_StructDefJIX_CONTAINER_NODE(); }

ContainerNode *node_data(JIX_HEAPVAR *hv) { return reinterpret_cast<ContainerNode *>(hv->var.value.s.arr->data); }

ContainerNode *node_or_error(JIX_HVID id) { return node_data(JIX_HeapVarFindOrError(id, MSG_LONGJMP)); }

// A zero id, a vanished heap variable and one that holds no structure all give null, which ends a
// caller's walk quietly; node_or_error unwinds on a missing node instead.
JIX_HEAPVAR *find_node(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && hv->var.type == JIX_TYP_STRUCT ? hv : nullptr;
}

void clear_cursor(ContainerPart *c) { c->cursor_index = c->cursor_node = 0; }

// Deletes a node that has been unlinked: its item's reference goes with it.
void delete_node(JIX_HVID id) {
  if (JIX_HEAPVAR *hv = find_node(id)) {
    // The link is cut before the deletion, so the dying node no longer names a successor. Callers
    // that still need next must read it first.
    node_data(hv)->next = 0;
    JIX_HeapVarDelete(id, nullptr, 0);
  }
}

// Unlinks node (whose predecessor is prev, 0 for the head).
void unlink(ContainerPart *c, JIX_HVID prev, JIX_HVID node, ContainerNode *data) {
  // Neither the cursor nor the node's own next is changed here: callers must deal with the cursor,
  // and link resets next when the node is used again.
  if (prev)
    node_or_error(prev)->next = data->next;
  else
    c->head = data->next;
  c->count--;
  // When the last entry goes, its predecessor becomes the tail. With A, B and B removed, A's next
  // is already 0, count is 1 and tail is A; removing A as well zeroes both ends.
  if (c->tail == node) {
    c->tail = c->count ? prev : 0;
    if (!c->count) c->head = 0;
  }
}

// Threads an existing node into the list, whether new from container_insert or just unlinked by
// MOVE. The position must already be known to lie in 0 .. count, and no reference is counted here.
JIX_LONG link(ContainerPart *c, ContainerNode *data, JIX_HVID node, JIX_LONG64 position) {
  // A node coming from MOVE still carries its old successor; left in place at the tail, it would
  // make the list run on into entries that stand elsewhere.
  data->next = 0;
  if (c->count == 0) {
    c->head = c->tail = node;
  } else if (position == c->count) {
    node_or_error(c->tail)->next = node;
    c->tail = node;
  } else if (position == 0) {
    data->next = c->head;
    c->head = node;
    clear_cursor(c);
  } else {
    JIX_LONG64 index = 0;
    JIX_HVID at = c->head;
    // The walk has to stop at the predecessor, so the cursor helps only when it lies strictly
    // before position. With the cursor at 2 and position 4, one step reaches entry 3, whose next
    // becomes the new node.
    if (c->cursor_node && c->cursor_index < position) {
      index = c->cursor_index;
      at = static_cast<JIX_HVID>(c->cursor_node);
    }
    ContainerNode *prev = node_or_error(at);
    for (; index < position - 1; index++) prev = node_or_error(at = prev->next);
    data->next = prev->next;
    prev->next = node;
    // Entries from position on have moved up by one, so a cursor there would carry a wrong index;
    // placing it on the new node makes the pair true again. Appending shifts nothing and leaves
    // the cursor as it is.
    c->cursor_index = position;
    c->cursor_node = node;
  }
  return ++c->count;
}

ContainerPart *fresh_part(JIX_VPTR self) { return container_fresh_part(self_of(self)); }

// The result points into v and lasts no longer than v's data; ADD and REMOVE copy the ids out
// before they change the list.
const JIX_HVID *ids_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : &v->value.hvid;
}

void check_references(JIX_VPTR items) {
  if (items->type != JIX_TYP_PTR && items->type != JIX_TYP_OBJREF)
    JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(items));
  if (elements(items) > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, JIX_VarName(items));
}

// Positions outside 0 .. 2^31-1 are beyond what a container holds.
void check_32bit(JIX_LONG64 p, const char *name) {
  if (p < 0 || p > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, name);
}

// A null, dead or pointer item is simply not a match, not an error. One matching name is enough.
bool item_is_class(JIX_HVID item, const std::vector<std::string> &names) {
  JIX_HEAPVAR *hv = item ? JIX_HeapVarHashFind(item) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT || !hv->var.value.s.sdef->object)
    return false;
  for (const std::string &n : names)
    if (JIX_ObjContainsClassByStr(hv->var.value.s.sdef->object, n.c_str(), static_cast<int>(n.size()), 1, MSG_RET))
      return true;
  return false;
}

std::vector<std::string> strings_of(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(v));
  if (elements(v) > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, JIX_VarName(v));
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                   : &v->value.str;
  std::vector<std::string> out;
  // A string of length 0 is built from "", so its s pointer is not used.
  for (JIX_MEMINT i = 0; i < elements(v); i++) out.emplace_back(s[i].slen ? s[i].s : "", s[i].slen);
  return out;
}

}  // namespace

JIX_HEAPVAR *self_of(JIX_VPTR v) { return JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, v), MSG_LONGJMP); }

JIX_MEMINT elements(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1; }

// For a plain container the mark works once: the first ADD, REMOVE or GET after it was set drops
// the cursor and the mark. For a graphics container the cursor is dropped on each such call for as
// long as the mark stays.
ContainerPart *container_fresh_part(JIX_HEAPVAR *hv) {
  ContainerPart *c = container_part(hv);
  if (hv->flags & JIX_HV_STALE) {
    clear_cursor(c);
    // A graphics container keeps the mark: its own fix-up (node flags
    // recomputed before the first DRAW or GETBYNAME) still has to see it,
    // and clears it itself.
    static JIX_IDENT *graphics = ident("JIXGRCONTAINER");
    JIX_OBJ_DEF *cls = hv->var.value.s.sdef->object;
    if (!cls || !JIX_ObjContainsClassByID(cls, graphics)) hv->flags &= ~JIX_HV_STALE;
  }
  return c;
}

bool container_is_container(JIX_VPTR v) {
  // An array is refused even when it has a single element.
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_ARRAY)) return false;
  JIX_HEAPVAR *hv = v->value.hvid ? JIX_HeapVarHashFind(v->value.hvid) : nullptr;
  static JIX_IDENT *cls = ident("JIX_CONTAINER");
  return hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT && hv->var.value.s.sdef->object &&
         JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, cls);
}

// One offset serves the whole part: ContainerPart is laid over the instance data starting at the
// JIX_CONTAINER_TOP tag, so its members must keep the order and sizes of the class fields. The
// offset is looked up per definition because a subclass may place the inherited fields elsewhere.
// An object without that tag unwinds in field_offsets.
ContainerPart *container_part(JIX_HEAPVAR *obj) {
  static JIX_IDENT *const top[] = {ident("JIX_CONTAINER_TOP")};
  JIX_MEMINT offset;
  field_offsets(obj->var.value.s.sdef, top, 1, &offset);
  return reinterpret_cast<ContainerPart *>(obj->var.value.s.arr->data + offset);
}

JIX_LONG container_insert(ContainerPart *c, JIX_HVID item, JIX_LONG64 position, ContainerInsertFn callback) {
  // The range is checked before anything is allocated or counted, so a bad position leaves nothing
  // to undo.
  if (position < 0 || position > c->count) JIX_Message(JIX_M_CONT_BADRANGE, MSG_LONGJMP);
  JIX_VPTR tmp = nullptr;
  auto *data = reinterpret_cast<ContainerNode *>(JIX_MakeTempStructVector(node_sdef(), 1, &tmp, 1));
  data->item = item;
  JIX_HeapIncrRefCount(&data->item, 1);
  if (callback) callback(item, data);
  JIX_HEAPVAR *hv = nullptr;
  try {
    // The node exists before link runs, so a failure here leaves the list as it was. The handler
    // relies on MSG_LONGJMP unwinding as a C++ exception.
    hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  } catch (...) {
    // Gives back the reference taken above for the node that was not made.
    JIX_HeapDecrRefCount(&item, 1);
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return link(c, node_data(hv), hv->hvid, position);
}

// With node_out the unlinked node is handed over undeleted and the caller must relink or delete
// it, as MOVE and the cleanup do. Without it the node is deleted here. The id in item_out carries
// no reference of its own.
int container_remove_at(ContainerPart *c, JIX_LONG64 position, JIX_HVID *item_out, JIX_HEAPVAR **node_out,
                        int action, JIX_ERRSTATE *errstate) {
  if (item_out) *item_out = 0;
  if (position < 0 || position >= c->count) {
    JIX_MessageSyscode2(JIX_M_CONT_BADRANGE, 0, 0, action, errstate);
    return 0;
  }
  JIX_LONG64 index = 0;
  JIX_HVID prev = 0, at = c->head;
  // The cursor must lie strictly before position so that the loop takes at least one step and sets
  // prev; starting on the entry itself would leave prev 0, and unlink would treat the entry as the
  // head. With the cursor at 2 and position 3, one step makes entry 2 the predecessor. A cursor at
  // or past position would be deleted or shifted by the removal, so it is cleared.
  if (c->cursor_node && c->cursor_index < position) {
    index = c->cursor_index;
    at = static_cast<JIX_HVID>(c->cursor_node);
  } else {
    clear_cursor(c);
  }
  JIX_HEAPVAR *hv = find_node(at);
  for (; hv && index < position; index++) {
    prev = at;
    hv = find_node(at = node_data(hv)->next);
  }
  // A broken chain gives 0 without a message; REMOVE then reports it itself, while MOVE just
  // returns.
  if (!hv) return 0;
  ContainerNode *data = node_data(hv);
  unlink(c, prev, at, data);
  if (item_out) *item_out = data->item;
  if (node_out)
    *node_out = hv;
  else
    delete_node(at);
  return 1;
}

std::vector<JIX_HVID> container_items(const ContainerPart *c) {
  std::vector<JIX_HVID> out;
  for (JIX_HVID at = c->head; at;) {
    JIX_HEAPVAR *node = JIX_HeapVarHashFind(at);
    if (!node || node->var.type != JIX_TYP_STRUCT) break;
    const auto *n = reinterpret_cast<const ContainerNode *>(node->var.value.s.arr->data);
    out.push_back(n->item);
    at = n->next;
  }
  return out;
}

// Leaves the cursor on the entry after the one read, so reading 0, 1, 2 in order costs one node
// lookup each instead of a walk from the head. Reading needs no predecessor, so a cursor exactly
// at position can be used as it is.
JIX_HVID container_item_at(ContainerPart *c, JIX_LONG64 position) {
  JIX_LONG64 index = 0;
  JIX_HVID at = c->head;
  if (c->cursor_node) {
    index = c->cursor_index;
    at = static_cast<JIX_HVID>(c->cursor_node);
  }
  if (position < index) {
    index = 0;
    at = c->head;
  }
  // The last entry is reached through the tail, whatever the cursor says.
  if (position == c->count - 1) {
    index = position;
    at = c->tail;
  }
  ContainerNode *data = node_or_error(at);
  for (; index < position; index++) data = node_or_error(at = data->next);
  // In a list of three, reading 0 leaves the cursor at index 1 and reading 1 leaves it at 2.
  // Reading 2 finds next 0, and the index is zeroed too so that the pair reads as no cursor.
  c->cursor_index = position + 1;
  c->cursor_node = data->next;
  if (!c->cursor_node) c->cursor_index = 0;
  return data->item;
}

// Works by item rather than position and so cannot tell whether the cursor is affected: callers
// clear it first, as REMOVE and JIX_containerPurge do.
void container_remove_item(ContainerPart *c, JIX_HVID item) {
  JIX_HVID prev = 0;
  for (JIX_HVID at = c->head; JIX_HEAPVAR *hv = find_node(at); prev = at, at = node_data(hv)->next) {
    ContainerNode *data = node_data(hv);
    if (data->item != item) continue;
    unlink(c, prev, at, data);
    delete_node(at);
    return;
  }
}

// Gives the lowest position when the item is held more than once. The search starts at the head
// and neither uses nor moves the cursor; a node that cannot be found ends it as if the item were
// absent.
int container_index_of(ContainerPart *c, JIX_HVID item, JIX_LONG64 *index) {
  JIX_LONG64 i = 0;
  for (JIX_HVID at = c->head; JIX_HEAPVAR *hv = find_node(at); at = node_data(hv)->next, i++)
    if (node_data(hv)->item == item) {
      if (index) *index = i;
      return 1;
    }
  if (index) *index = -1;
  return 0;
}

JIX_LONG jixContainerInsert(ContainerPart *c, JIX_HVID item, JIX_LONG64 position, JIX_ERRSTATE *) {
  return container_insert(c, item, position, nullptr);
}

int JIX_jixContainerInit(JIX_HEAPVAR *obj, int, JIX_ERRSTATE *) {
  container_part(obj)->version = 3;
  // The mark makes the first container_fresh_part call on the new object clear its cursor.
  obj->flags |= JIX_HV_STALE;
  return 1;
}

int JIX_jixContainerCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  ContainerPart *c = container_part(obj);
  JIX_ERRSTATE local{};
  // Takes the head entry each time and reads count afresh, so changes made to the list while an
  // item is being destroyed are seen. A removal that fails ends the cleanup with 0 and the
  // remaining entries in place.
  while (c->count > 0) {
    JIX_HVID item = 0;
    JIX_HEAPVAR *node = nullptr;
    if (!container_remove_at(c, 0, &item, &node, action, errstate ? errstate : &local)) return 0;
    // An item the container does not own loses its entry but is not destroyed.
    if (node_data(node)->flags & kNodeNotOwned) item = 0;
    // The node goes before its item, so code that runs during the item's destruction meets a list
    // that no longer holds this entry.
    delete_node(node->hvid);
    // Looked up only after the node and its reference are gone; an item that no longer exists by
    // then is skipped.
    JIX_HEAPVAR *hv = item ? JIX_HeapVarHashFind(item) : nullptr;
    if (!hv) continue;
    if (hv->flags & JIX_HV_OBJ) {
      JIX_VPTR ref = JIX_GettmpObjRef(item);
      JIX_ObjDestroy(1, &ref, nullptr);
      JIX_Deltmp(ref);
    } else if (hv->flags & JIX_HV_PTR) {
      JIX_VPTR ref = JIX_GettmpPtr(item);
      JIX_PtrFree(1, &ref, nullptr);
      JIX_Deltmp(ref);
    }
  }
  return 1;
}

void JIX_containerPurge(JIX_HEAPVAR *obj) {
  ContainerPart *c = container_part(obj);
  clear_cursor(c);
  if (c->count <= 0) return;
  for (JIX_HVID at = c->head; JIX_HEAPVAR *hv = find_node(at);) {
    ContainerNode *data = node_data(hv);
    JIX_HVID next = data->next;
    // The entries before this one were all found alive, so the first entry holding this id is this
    // very one, and removing by item hits the right node. The walk then starts again at the head,
    // since this node is gone; a second entry with the same dead id is removed on a later pass. An
    // entry with item 0 counts as dead.
    if (!data->item || !JIX_HeapVarHashFind(data->item)) {
      container_remove_item(c, data->item);
      next = c->head;
    }
    at = next;
  }
}

// The callback answers 0 to stop the walk, 2 to go on without entering the item, and any other
// value to go on and enter it if it is a container. The result is 1 after a full walk or for an
// empty container, and 0 for a null callback, a stop or a node that cannot be found.
int JIX_containerWalk(JIX_HEAPVAR *obj, ContainerWalkFn callback, void *user) {
  if (!callback) return 0;
  ContainerPart *c = container_part(obj);
  if (c->count <= 0) return 1;
  static JIX_IDENT *cls = ident("JIX_CONTAINER");
  // Depth first with a work list: each level keeps the next node of its
  // container and the container; nesting of any depth costs no C stack,
  // and a container already open further up (one that holds itself) is
  // not entered again.
  struct Level {
    JIX_HVID at;
    JIX_HVID container;
  };
  std::vector<Level> levels{{c->head, obj->hvid}};
  std::unordered_set<JIX_HVID> open{obj->hvid};
  while (!levels.empty()) {
    const JIX_HVID at = levels.back().at;
    if (!at) {
      // A finished container is no longer open, so one held twice side by side is entered both
      // times; only a container that is still being walked is barred.
      open.erase(levels.back().container);
      levels.pop_back();
      continue;
    }
    JIX_HEAPVAR *hv = find_node(at);
    if (!hv) return 0;
    ContainerNode *data = node_data(hv);
    // The next node is saved before the callback runs and before a deeper level is pushed, so the
    // walk resumes there later. For x, B, z with B holding y, the visits are x, B, y, z.
    levels.back().at = data->next;
    const int r = callback(data, user);
    if (r == 0) return 0;
    if (r == 2) continue;
    JIX_HEAPVAR *item = data->item ? JIX_HeapVarHashFind(data->item) : nullptr;
    if (!item || !(item->flags & JIX_HV_OBJ) || item->var.type != JIX_TYP_STRUCT ||
        !item->var.value.s.sdef->object || !JIX_ObjContainsClassByID(item->var.value.s.sdef->object, cls) ||
        open.count(item->hvid))
      continue;
    ContainerPart *inner = container_part(item);
    if (inner->count <= 0) continue;
    levels.push_back({inner->head, item->hvid});
    open.insert(item->hvid);
  }
  return 1;
}

UCHAR container_values_equal(JIX_VPTR entry, JIX_VPTR value) {
  auto simple = [](JIX_VPTR v) {
    return v->type != JIX_TYP_UNDEF && v->type != JIX_TYP_STRUCT && v->type != JIX_TYP_PTR &&
           v->type != JIX_TYP_OBJREF && !(v->flags & JIX_VAR_FILE);
  };
  if (!simple(entry) || !simple(value)) return 0;
  // Without this test a string and a number could meet in a common type and compare equal after
  // conversion.
  if ((entry->type == JIX_TYP_STRING) != (value->type == JIX_TYP_STRING)) return 0;
  const int common = JIX_OperBinaryResultType(entry->type, value->type);
  if (!common) return 0;
  JIX_VPTR a = entry->type == common ? entry : JIX_VarTypeConvertNoCheck(entry, common);
  JIX_VPTR b = value->type == common ? value : JIX_VarTypeConvertNoCheck(value, common);
  const bool aa = (a->flags & JIX_VAR_ARRAY) != 0, ba = (b->flags & JIX_VAR_ARRAY) != 0;
  int eq = JIX_ArrayCompareInternal(common, aa ? a->value.arr->data : reinterpret_cast<UCHAR *>(&a->value),
                                    ba ? b->value.arr->data : reinterpret_cast<UCHAR *>(&b->value),
                                    aa ? a->value.arr->n_elts : 1, ba ? b->value.arr->n_elts : 1, aa, ba, 0);
  // Only a converted temporary is freed; when no conversion was needed, a and b are the caller's
  // own variables.
  if (a != entry) JIX_Deltmp(a);
  if (b != value) JIX_Deltmp(b);
  return eq ? 1 : 0;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_ContainerInit(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(JIX_jixContainerInit(self_of(argv[0]), MSG_LONGJMP, nullptr));
}

void JIX_ContainerCleanup(int, JIX_VPTR argv[], char *) {
  JIX_jixContainerCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void JIX_ContainerAdd(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR position;
  };
  static const JIX_KW_ITEM pars[] = {
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  JIX_VPTR items = plain[1];
  check_references(items);
  ContainerPart *c = fresh_part(plain[0]);
  std::vector<JIX_LONG64> where;
  if (scope.kw.position) {
    where = container_positions(scope.kw.position);
    if (static_cast<JIX_MEMINT>(where.size()) != elements(items)) JIX_Message(JIX_M_CONT_BADPOSOBJ, MSG_LONGJMP);
  }
  // The ids are copied because the inserts change heap state while the argument is still being
  // read.
  std::vector<JIX_HVID> ids(ids_of(items), ids_of(items) + elements(items));
  for (size_t i = 0; i < ids.size(); i++) {
    // count is read anew for each item, so several items append in their given order. Explicit
    // positions also refer to the list as it stands at that moment: adding X and Y to a list of A
    // with positions 0, 0 gives X, A and then Y, X, A.
    JIX_LONG64 p = c->count;
    if (!where.empty()) {
      p = where[i];
      check_32bit(p, "POSITION");
    }
    container_insert(c, ids[i], p, nullptr);
  }
}

void JIX_ContainerRemove(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<RemoveKw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  argc = remove_keywords(argc, argv, argk, plain, &scope.kw);
  ContainerPart *c = fresh_part(plain[0]);
  if (c->count == 0) return;
  // ALL takes precedence over an item argument, and an item argument over POSITION; with none of
  // them the first entry goes.
  if (scope.kw.all) {
    clear_cursor(c);
    for (JIX_HVID at = c->head; at;) {
      JIX_HEAPVAR *hv = find_node(at);
      if (!hv) return;
      JIX_HVID next = node_data(hv)->next;
      delete_node(at);
      at = next;
    }
    c->head = c->tail = 0;
    c->count = 0;
    return;
  }
  if (argc > 1) {
    JIX_VPTR items = plain[1];
    if (elements(items) > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, JIX_VarName(items));
    // Must come before check_references, which would reject the undefined type; the null value
    // means that nothing is removed.
    if (items->type == JIX_TYP_UNDEF && (items->flags & JIX_VAR_NULL)) return;
    check_references(items);
    clear_cursor(c);
    std::vector<JIX_HVID> ids(ids_of(items), ids_of(items) + elements(items));
    // Each id takes out its first entry only: removing A from A, B, A leaves B, A, and naming A
    // twice removes both.
    for (JIX_HVID id : ids) container_remove_item(c, id);
    return;
  }
  JIX_LONG64 p = 0;
  if (scope.kw.position) {
    std::vector<JIX_LONG64> where = container_positions(scope.kw.position);
    // Only the first position given counts; the others are ignored.
    if (!where.empty()) p = where[0];
    check_32bit(p, "POSITION");
  }
  // A position outside the list is reported, never passed over as done.
  if (!container_remove_at(c, p, nullptr, nullptr, MSG_LONGJMP, nullptr))
    JIX_Message(JIX_M_PTR_BAD, MSG_LONGJMP, "POSITION");
}

JIX_VPTR JIX_ContainerGet(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int all;
    JIX_VPTR count;
    JIX_VPTR isa;
    int null;
    JIX_VPTR position;
  };
  static const JIX_KW_ITEM pars[] = {
      {"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, all)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"ISA", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, isa)},
      {"NULL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, null)},
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  ContainerPart *c = fresh_part(plain[0]);
  if (scope.kw.all && scope.kw.position) JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "ALL and POSITION");
  std::vector<JIX_LONG64> where;
  // An empty container skips the position checks altogether, so any POSITION leads to the "nothing
  // found" result below and not to a range error.
  if (c->count > 0) {
    if (scope.kw.all) {
      for (JIX_LONG64 i = 0; i < c->count; i++) where.push_back(i);
    } else if (scope.kw.position) {
      where = container_positions(scope.kw.position);
      // All positions are checked before the first read, because container_item_at expects them to
      // exist. Values outside 0 .. 2147483647 and values past the end get different messages.
      for (JIX_LONG64 p : where) check_32bit(p, "POSITION");
      for (JIX_LONG64 p : where)
        if (p >= c->count) JIX_Message(JIX_M_CONT_BADRANGE, MSG_LONGJMP);
    } else {
      where.push_back(0);
    }
    if (scope.kw.isa) {
      // Every position whose item is of one of the classes is kept, in the
      // order given, repeated positions included.
      std::vector<std::string> names = strings_of(scope.kw.isa);
      std::vector<JIX_LONG64> kept;
      for (JIX_LONG64 p : where)
        if (item_is_class(container_item_at(c, p), names)) kept.push_back(p);
      where.swap(kept);
    }
  }
  JIX_LONG64 n = static_cast<JIX_LONG64>(where.size());
  // COUNT is stored before the early return, so it also receives 0 when nothing matched.
  if (scope.kw.count) JIX_StoreScalar(scope.kw.count, JIX_TYP_LONG64, &n);
  if (where.empty()) return scope.kw.null ? JIX_GettmpNULL() : JIX_GettmpLong(-1);
  return container_fetch(c, where);
}

}  // extern "C"

namespace jix {

int remove_keywords(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[2], RemoveKw *kw) {
  static const JIX_KW_ITEM pars[] = {
      {"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RemoveKw, all)},
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RemoveKw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  return JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, kw);
}

// The keyword block lives and ends in this function, so just the flag is copied out;
// remove_keywords fills the caller's block instead, because POSITION is still read after it
// returns.
int remove_all_keyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[2], bool *all) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int all;
  };
  static const JIX_KW_ITEM pars[] = {{"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, all)},
                                     {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  const int n = JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  *all = scope.kw.all != 0;
  return n;
}

// The first item alone decides the type of the whole result; if it is null or dead, the result is
// of object reference type.
JIX_VPTR container_fetch(ContainerPart *c, const std::vector<JIX_LONG64> &where) {
  std::vector<JIX_HVID> ids;
  for (JIX_LONG64 p : where) ids.push_back(container_item_at(c, p));
  JIX_HEAPVAR *first = ids[0] ? JIX_HeapVarHashFind(ids[0]) : nullptr;
  int type = first && (first->flags & JIX_HV_PTR) ? JIX_TYP_PTR : JIX_TYP_OBJREF;
  // One reference for the result: a scalar temporary counts its own.
  if (ids.size() == 1) return type == JIX_TYP_PTR ? JIX_GettmpPtr(ids[0]) : JIX_GettmpObjRef(ids[0]);
  // The ids are copied into the vector as raw bytes, which counts nothing, so the references are
  // taken by hand.
  JIX_HeapIncrRefCount(ids.data(), static_cast<JIX_MEMINT>(ids.size()));
  JIX_VPTR result = nullptr;
  char *data = JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_ZERO, &result);
  std::memcpy(data, ids.data(), ids.size() * sizeof(JIX_HVID));
  return result;
}

// A LONG64 copy of the positions a keyword or argument gives.
std::vector<JIX_LONG64> container_positions(JIX_VPTR v) {
  if (elements(v) > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, JIX_VarName(v));
  JIX_VPTR converted = JIX_VarTypeConvert(v, JIX_TYP_LONG64);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(converted, &n, &data, 0);
  std::vector<JIX_LONG64> out(reinterpret_cast<JIX_LONG64 *>(data), reinterpret_cast<JIX_LONG64 *>(data) + n);
  // The conversion can hand back v itself, which belongs to the caller, so only a different
  // variable is freed, and only after its data has been copied.
  if (converted != v) JIX_Deltmp(converted);
  return out;
}

}  // namespace jix

extern "C" {

JIX_VPTR JIX_ContainerIsContained(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR position;
  };
  static const JIX_KW_ITEM pars[] = {
      {"POSITION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  JIX_VPTR items = plain[1];
  check_references(items);
  // The search starts from the head without the cursor, so a stale one does no harm and the mark
  // can stay.
  ContainerPart *c = container_part(self_of(plain[0]));
  JIX_MEMINT n = elements(items);
  const JIX_HVID *ids = ids_of(items);
  JIX_VPTR found = nullptr, where = nullptr;
  JIX_LONG one = 0;
  JIX_LONG *f = &one, *w = nullptr;
  // A one-element array is answered with scalars, just like a scalar argument.
  if (n < 2) {
    found = JIX_GettmpLong(0);
    f = &found->value.l;
    if (scope.kw.position) {
      where = JIX_GettmpLong(-1);
      w = &where->value.l;
    }
  } else {
    f = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &found));
    if (scope.kw.position)
      w = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &where));
  }
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_LONG64 index = -1;
    f[i] = container_index_of(c, ids[i], &index);
    if (w) w[i] = static_cast<JIX_LONG>(index);
  }
  if (where) JIX_VarCopy(where, scope.kw.position);
  return found;
}

// EQUALS(value): a BYTE per entry, 1 where the entry's pointer holds a value
// equal to value; contained containers are not entered.
JIX_VPTR JIX_ContainerEquals(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  ContainerPart *c = container_part(self);
  JIX_VPTR value = argv[1];
  // An empty container has no entries to give bytes for, so it answers with a scalar 0, as does a
  // null value.
  if (c->count <= 0 || (value->type == JIX_TYP_UNDEF && (value->flags & JIX_VAR_NULL))) return JIX_GettmpByte(0);
  if ((value->flags & JIX_VAR_FILE) || value->type == JIX_TYP_UNDEF || value->type == JIX_TYP_STRUCT ||
      value->type == JIX_TYP_PTR || value->type == JIX_TYP_OBJREF)
    JIX_VarEnsureSimple(value);
  JIX_VPTR out = nullptr;
  JIX_MEMINT n = c->count;
  struct Walk {
    UCHAR *d;
    JIX_MEMINT i;
    JIX_VPTR value;
  } walk{reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 1, &n, JIX_ARR_FILL_ZERO, &out)), 0, value};
  try {
    JIX_containerWalk(
        self,
        [](ContainerNode *node, void *user) -> int {
          auto *w = static_cast<Walk *>(user);
          JIX_HEAPVAR *item = node->item ? JIX_HeapVarHashFind(node->item) : nullptr;
          if (item && !(item->flags & JIX_HV_PTR))
            JIX_Message(JIX_M_NAMED_GENERIC, MSG_LONGJMP, "Container must contain only pointers, not objects.");
          if (item) w->d[w->i] = container_values_equal(&item->var, w->value);
          // The index moves on for null and dead items too, whose byte stays 0, so bytes line up
          // with list positions: for entries 5, dead, 7 and value 7 the result is 0, 0, 1.
          w->i++;
          // Answering 2 keeps the walk at the top level, which holds it to the count entries the
          // array was sized for.
          return 2;
        },
        &walk);
  } catch (...) {
    // The message for an object item unwinds through the walk, and the result array would be left
    // behind without this.
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

JIX_VPTR JIX_ContainerCount(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpMEMINT(container_part(self_of(argv[0]))->count);
}

void JIX_ContainerMove(int, JIX_VPTR argv[], char *) {
  ContainerPart *c = container_part(self_of(argv[0]));
  // Both the removal and the new link shift entries, so the cursor is dropped at the start.
  clear_cursor(c);
  if (c->count == 0) JIX_Message(JIX_M_CONT_EMPTY, MSG_LONGJMP);
  std::vector<JIX_LONG64> src = container_positions(argv[1]), dst = container_positions(argv[2]);
  JIX_LONG64 s = src.empty() ? 0 : src[0], d = dst.empty() ? 0 : dst[0];
  check_32bit(s, JIX_VarName(argv[1]));
  check_32bit(d, JIX_VarName(argv[2]));
  if (s >= c->count) JIX_Message(JIX_M_CONT_BADSRC, MSG_LONGJMP);
  if (d >= c->count) JIX_Message(JIX_M_CONT_BADDST, MSG_LONGJMP);
  JIX_HEAPVAR *node = nullptr;
  if (!container_remove_at(c, s, nullptr, &node, MSG_LONGJMP, nullptr)) return;
  // The same node is linked again, so the item's reference is neither dropped nor retaken. The
  // destination is the index in the final list: moving 0 to 2 in A, B, C, D first leaves B, C, D
  // and then gives B, C, A, D. Destination 3 equals the reduced count and so appends.
  link(c, node_data(node), node->hvid, d);
}

}  // extern "C"
