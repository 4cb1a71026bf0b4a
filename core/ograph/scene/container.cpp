// The graphics container: INIT, CLEANUP, ADD, REMOVE, GETBYNAME and DRAW of
// JIXgrContainer, the node flags of its members and their refresh after a
// restore.
#include "ograph/scene/container.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Largest signed 32-bit value. Object counts and positions above it are refused before they are
// used.
constexpr JIX_LONG64 kLimit32 = 2147483647;

// Null for 0, for an identifier that is gone and for a variable that is not a structure. List
// walks use that null as their end, so a broken link stops a walk instead of being followed.
JIX_HEAPVAR *find_node(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && hv->var.type == JIX_TYP_STRUCT ? hv : nullptr;
}

ContainerNode *node_data(JIX_HEAPVAR *hv) { return reinterpret_cast<ContainerNode *>(hv->var.value.s.arr->data); }

void clear_cursor(ContainerPart *c) { c->cursor_index = c->cursor_node = 0; }

// A scalar reference keeps its identifier inside the variable itself, so it is served as an array
// of one. The pointer leads into v and is good only while v stays unchanged.
const JIX_HVID *ids_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : &v->value.hvid;
}


const char *name_of(JIX_HVID id) { return JIX_HeapVarName(id, 0, 1); }

// Extra node flags for the insertion in progress (the insert callback has
// no user data).
JIX_LONG g_insert_flags = 0;

// Passed to container_insert as the callback for a new node. The class bits come from the item,
// the alias bit from g_insert_flags, so that variable must be set before the insertion starts.
void set_node_flags(JIX_HVID item, ContainerNode *node) { node->flags = gr_node_class_bits(item) | g_insert_flags; }

// The subtree walk of ADD: finds target below a container, entering graphics
// containers only and passing over members that no longer exist.
struct LoopSearch {
  JIX_HVID target;
  bool found;
};

int loop_search(ContainerNode *node, void *user) {
  auto *s = static_cast<LoopSearch *>(user);
  // Compared by identifier before the item is looked up or entered, so a match at any level below
  // the starting container ends the search.
  if (node->item == s->target) {
    s->found = true;
    return 0;
  }
  JIX_HEAPVAR *item = node->item ? JIX_HeapVarHashFind(node->item) : nullptr;
  return item && gr_is_container(item) ? 1 : 2;
}

// A container whose class may have gained the restored mark: its node flags
// are made current before they are read.
GrContainerView *current_part(JIX_HEAPVAR *obj) {
  // The refresh may purge dead members, so the part is fetched after it and callers see the
  // resulting list.
  if (obj->flags & JIX_HV_STALE) gr_container_refresh(obj);
  return gr_container_part(obj);
}

// The parent container of a live component, or 0.
JIX_HVID parent_of(JIX_HVID id) {
  // A parent identifier whose container is gone counts as no parent, which makes that component
  // the root of its tree.
  GrComponentView *c = gr_component_of(id);
  return c && c->parent && JIX_HeapVarHashFind(c->parent) ? c->parent : 0;
}

// The member named segment among the container's members, or 0.
JIX_HVID member_named(JIX_HEAPVAR *container, const std::string &segment) {
  // The component bit tested below is current only after the refresh that current_part does for a
  // marked container.
  ContainerPart *c = &current_part(container)->list;
  if (c->count <= 0) return 0;
  for (JIX_HVID at = c->head; JIX_HEAPVAR *hv = find_node(at); at = node_data(hv)->next) {
    const ContainerNode *node = node_data(hv);
    if (!(node->flags & kNodeComponent)) continue;
    GrComponentView *m = gr_component_of(node->item);
    if (!m) continue;
    const JIX_STRING &name = m->it.name;
    // The comparison is by length and bytes, so case matters. With equal names the first member in
    // container order wins.
    const size_t len = name.slen > 0 ? static_cast<size_t>(name.slen) : 0;
    if (len == segment.size() && (len == 0 || std::memcmp(name.s, segment.data(), len) == 0)) return node->item;
  }
  return 0;
}

// Resolves a name path from self, or from the root of its tree when the path starts with '/'. The
// root's own name is not part of the path: "/a/b" looks for a among the root's members, then for b
// among a's. path must not be empty, because its first character is read.
JIX_HVID lookup_path(JIX_HEAPVAR *self, const std::string &path) {
  std::vector<std::string> segments;
  for (size_t i = 0; i < path.size();) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // Empty pieces are dropped, so "a//b" gives the same two segments as "a/b", and leading or
    // trailing slashes add none.
    if (j > i) segments.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  JIX_HVID current = self->hvid;
  if (path[0] == '/') {
    // Climb to the root; a parent met twice ends the climb.
    std::vector<JIX_HVID> seen{current};
    for (JIX_HVID up = parent_of(current); up && std::find(seen.begin(), seen.end(), up) == seen.end();
         up = parent_of(current)) {
      seen.push_back(up);
      current = up;
    }
  }
  for (size_t k = 0; k < segments.size(); k++) {
    const bool last = k + 1 == segments.size();
    if (segments[k] == "..") {
      // A path must end in a member's name, so one that ends in ".." finds nothing.
      if (last) return 0;
      // At the root there is no parent to go to, and ".." leaves the position where it is.
      if (JIX_HVID up = parent_of(current)) current = up;
      continue;
    }
    JIX_HEAPVAR *here = JIX_HeapVarHashFind(current);
    if (!here || !gr_is_container(here)) return 0;
    JIX_HVID found = member_named(here, segments[k]);
    if (!found || last) return found;
    JIX_HEAPVAR *next = JIX_HeapVarHashFind(found);
    // More segments follow, so a member that cannot hold others ends the lookup without a result.
    if (!next || !gr_is_container(next)) return 0;
    current = found;
  }
  // Reached when the path has no segments at all, such as "/".
  return 0;
}

// The device context of a destination argument (null when it has none).
JIX_DS_CONTEXT *destination_context(JIX_VPTR destination) {
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, destination), MSG_LONGJMP);
  return reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(gr_srcdest_data(dest)->dev));
}

}  // namespace

// The bits add up: a plain component gives 1, a light 3, a container 5, and any other object 0.
JIX_LONG gr_node_class_bits(JIX_HVID member) {
  JIX_HEAPVAR *hv = member ? JIX_HeapVarHashFind(member) : nullptr;
  if (!gr_is_component(hv)) return 0;
  JIX_LONG bits = kNodeComponent;
  if (gr_is_light(hv)) bits |= kNodeLight;
  if (gr_is_container(hv)) bits |= kNodeContainer;
  return bits;
}

// The offset of the top tag is looked up in the object's own structure, since subclasses may place
// this part elsewhere. Stepping back by the offset of top within the view lands on its first
// field, the member list. A class without the tag raises an error.
GrContainerView *gr_container_part(JIX_HEAPVAR *obj) {
  static JIX_IDENT *top = JIX_IdentHash("JIXGRCONTAINER_TOP", 0, 0, MSG_LONGJMP, nullptr);
  JIX_MEMINT offset = JIX_StructTagInfoByID(obj->var.value.s.sdef, top, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrContainerView *>(obj->var.value.s.arr->data + offset - offsetof(GrContainerView, top));
}

void gr_container_refresh(JIX_HEAPVAR *obj) {
  ContainerPart *c = &gr_container_part(obj)->list;
  // The mark also says that the list cursor may be stale.
  obj->flags &= ~JIX_HV_STALE;
  clear_cursor(c);
  if (c->count <= 0) return;
  // Dead members are only noted during the walk. Purging at once would take away nodes that the
  // loop still has to follow.
  bool missing = false;
  for (JIX_HVID at = c->head; JIX_HEAPVAR *hv = find_node(at); at = node_data(hv)->next) {
    ContainerNode *node = node_data(hv);
    if (!node->item || !JIX_HeapVarHashFind(node->item)) missing = true;
    // Only the class bits are replaced. An alias of a light keeps its alias bit and gets 3 beside
    // it.
    node->flags = (node->flags & ~kNodeClassBits) | gr_node_class_bits(node->item);
  }
  if (missing) JIX_containerPurge(obj);
}

JIX_VPTR gr_container_init(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> table = it_keyword_table(gr_component_set_entries(), {});
  GrSetKw kw{};
  // Releases what keyword processing allocated when the method ends, also when the init step below
  // raises an error.
  KwFree release{kw.it._jix_kw_free};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc), nullptr);
  const int n = JIX_KWProcessByOffset(argc, argv, argk, table.data(), plain.data(), kItMaskInit, &kw);
  JIX_igContainerInit(self_of(argv[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void gr_container_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_igContainerCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void gr_container_add(int argc, JIX_VPTR argv[], char *argk) { JIX_igContainerAdd(argc, argv, argk); }

GrAddItems gr_add_items(int argc, JIX_VPTR argv[], char *argk, bool with_alias) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR alias, position;
  };
  static const JIX_KW_ITEM with[] = {
      {"ALIAS", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, alias)},
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  // Starting one entry further on leaves ALIAS out of the accepted keywords while both tables
  // share one record layout.
  const JIX_KW_ITEM *table = with_alias ? with : with + 1;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  {
    // The keyword values are not needed here, so their scope closes before the objects are
    // examined. They are parsed only to separate them from the positional arguments.
    KwScope<Kw> scope;
    JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &scope.kw);
  }
  self_of(plain[0]);
  JIX_VPTR items = plain[1];
  if (!items) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  if (items->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(items, MSG_LONGJMP);
  const JIX_HVID *ids = (items->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(items->value.arr->data)
                                                       : &items->value.hvid;
  // The identifiers are not copied: the result points into the caller's variable and must not
  // outlive it.
  return {items, ids, elements(items)};
}

// Must run before the generic removal, because afterwards the list no longer tells which members
// left. It changes parent links only and leaves the nodes alone.
void gr_remove_parents(int argc, JIX_VPTR argv[], char *argk, ContainerPart *c, JIX_HVID target) {
  KwScope<RemoveKw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  const int n = remove_keywords(argc, argv, argk, plain, &scope.kw);
  if (c->count <= 0) return;
  if (scope.kw.all && scope.kw.position) JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "ALL and POSITION");
  // The members about to leave, as the generic removal will pick them.
  std::vector<JIX_HVID> leaving;
  if (scope.kw.all) {
    leaving = container_items(c);
  } else if (n > 1) {
    JIX_VPTR items = plain[1];
    if (items->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(items, MSG_LONGJMP);
    const JIX_MEMINT count = elements(items);
    if (count > kLimit32) JIX_MessageVE_NOMEMINT64(items, MSG_LONGJMP);
    const JIX_HVID *ids = ids_of(items);
    for (JIX_MEMINT i = count; i-- > 0;)
      if (ids[i] && JIX_HeapVarHashFind(ids[i])) leaving.push_back(ids[i]);
  } else {
    // Without objects, ALL or POSITION the first member leaves. Of several positions only the
    // first counts, and it must be below the count: with three members 0 to 2 are accepted and 3
    // is refused.
    JIX_LONG64 p = 0;
    if (scope.kw.position) {
      std::vector<JIX_LONG64> where = container_positions(scope.kw.position);
      if (!where.empty()) p = where[0];
      if (p > kLimit32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, "POSITION");
      if (p < 0 || p >= c->count) JIX_Message(JIX_M_CONT_BADRANGE, MSG_LONGJMP);
    }
    std::vector<JIX_HVID> all = container_items(c);
    if (p < static_cast<JIX_LONG64>(all.size())) leaving.push_back(all[static_cast<size_t>(p)]);
  }
  for (JIX_HVID id : leaving) {
    GrComponentView *m = gr_component_of(id);
    // Passes over aliases, whose parent is another container or none, and objects that are not in
    // this container. It also handles an object listed twice: its parent is already 0 the second
    // time, so the reference is given back once.
    if (!m || m->parent != target) continue;
    m->parent = 0;
    JIX_HeapDecrRefCount(&target, 1);
  }
}

void gr_container_remove(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  ContainerPart *c = &gr_container_part(self)->list;
  // An empty list returns before the arguments are looked at, so nothing is refused in that case.
  if (c->count <= 0) return;
  gr_remove_parents(argc, argv, argk, c, self->hvid);
  JIX_ContainerRemove(argc, argv, argk);
}

JIX_VPTR gr_container_getbyname(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR path = argv[1];
  if (path->type != JIX_TYP_STRING || (path->flags & JIX_VAR_ARRAY)) JIX_MessageVE_REQSTR(path, MSG_LONGJMP);
  // This check also guarantees lookup_path the first character it reads. A path that leads nowhere
  // is no error and returns a null reference.
  if (path->value.str.slen <= 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(path));
  const std::string text(path->value.str.s, static_cast<size_t>(path->value.str.slen));
  current_part(self);
  return JIX_GettmpObjRef(lookup_path(self, text));
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igContainerInit(JIX_HEAPVAR *obj, int, JIX_VPTR *, GrSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // Both steps only record their errors in es. Raising one here would leave the function before
  // the half-made object is cleaned up.
  int ok = JIX_jixContainerInit(obj, MSG_SUPPRESS, es);
  if (ok) ok = JIX_igComponentInit(obj, kw, MSG_SUPPRESS, es);
  // The steps may have destroyed the object, so it is looked up again by identifier before it is
  // touched.
  obj = JIX_HeapVarHashFind(id);
  if (!ok || !obj) {
    // Cleanup reports its own trouble as information, so the recorded failure is the one raised
    // with action afterwards.
    if (obj) JIX_igContainerCleanup(obj, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  GrContainerView *v = gr_container_part(obj);
  v->isdying = 0;
  v->version = kGrVersion;
  return 1;
}

int JIX_igContainerCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // Members destroyed with the container find it dying and leave its list alone.
  gr_container_part(obj)->isdying = 1;
  // The list goes first and the component part after it. The component part is still released when
  // the list step reports 0, provided the object exists, and the result is 1 only if both succeed.
  const int list_ok = JIX_jixContainerCleanup(obj, action, errstate);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return list_ok;
  const int part_ok = JIX_igComponentCleanup(obj, action, errstate);
  return list_ok && part_ok ? 1 : 0;
}

void JIX_igContainerAdd(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int alias;
    JIX_VPTR position;
  };
  static const JIX_KW_ITEM table[] = {
      {"ALIAS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, alias)},
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(plain[0]);
  const JIX_HVID target = self->hvid;
  JIX_VPTR items = plain[1];
  if (!items) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  if (items->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(items, MSG_LONGJMP);
  if (elements(items) > kLimit32) JIX_MessageVE_NOMEMINT64(items, MSG_LONGJMP);
  const bool alias = scope.kw.alias != 0;
  // Aliases are accepted by models only; other containers refuse the keyword.
  if (alias && !gr_is_model(self)) JIX_Message(JIX_M_GR2_BADKEYWORDCLASS, MSG_LONGJMP, "ALIAS", "container");
  const std::vector<JIX_HVID> ids(ids_of(items), ids_of(items) + elements(items));

  // Every object is checked before any is inserted.
  for (size_t i = 0; i < ids.size(); i++) {
    JIX_HEAPVAR *hv = JIX_ObjValidate(ids[i], MSG_LONGJMP);
    // Looks only at later entries, which is enough to find each pair: for a, b, a the first a
    // meets the third. The same object may not be listed twice, even with ALIAS.
    if (std::find(ids.begin() + static_cast<std::ptrdiff_t>(i) + 1, ids.end(), ids[i]) != ids.end())
      JIX_Message(JIX_M_GR2_ADDTWOPARENTS, MSG_LONGJMP, name_of(ids[i]));
    if (gr_is_component(hv)) {
      if (ids[i] == target) JIX_Message(JIX_M_GR2_ADDLOOP, MSG_LONGJMP, name_of(ids[i]));
      if (gr_is_container(hv)) {
        LoopSearch search{target, false};
        // If S already holds M, adding S to M would close a ring. The walk below S meets M and
        // refuses it, because drawing such a ring would not end.
        JIX_containerWalk(hv, loop_search, &search);
        if (search.found) JIX_Message(JIX_M_GR2_ADDLOOP, MSG_LONGJMP, name_of(ids[i]));
      }
      // A component has one parent at most. An alias does not claim that place, so it may be added
      // while the component stands in another container.
      if (!alias && gr_component_part(hv)->parent)
        JIX_Message(JIX_M_GR2_ADDTWOPARENTS, MSG_LONGJMP, name_of(ids[i]));
    } else if (alias) {
      JIX_Message(JIX_M_GR2_COMPALIASONLY, MSG_LONGJMP);
    }
  }
  ContainerPart *c = &gr_container_part(self)->list;
  std::vector<JIX_LONG64> where;
  if (scope.kw.position) {
    where = container_positions(scope.kw.position);
    if (where.size() != ids.size()) JIX_Message(JIX_M_CONT_BADPOSOBJ, MSG_LONGJMP);
    // Each position is checked against the count it will meet, so that a
    // refused one leaves the container as it was.
    for (size_t i = 0; i < where.size(); i++)
      if (where[i] < 0 || where[i] > c->count + static_cast<JIX_LONG64>(i))
        JIX_Message(JIX_M_CONT_BADRANGE, MSG_LONGJMP);
  }

  // Only the cursor is cleared here. The mark stays, so the older nodes still get their flags
  // recomputed by the next current_part.
  if (self->flags & JIX_HV_STALE) clear_cursor(c);
  struct ExtraFlags {
    explicit ExtraFlags(JIX_LONG f) { g_insert_flags = f; }
    // Runs also when an insertion raises an error. Otherwise the next ordinary ADD would mark its
    // members as aliases.
    ~ExtraFlags() { g_insert_flags = 0; }
  } extra(alias ? kNodeAlias : 0);
  for (size_t i = 0; i < ids.size(); i++) {
    // Without POSITION the count is read anew each time, so objects are appended in order. With
    // it, each position refers to the list as already grown: a container of two accepts 2 and then
    // 3.
    container_insert(c, ids[i], where.empty() ? c->count : where[i], set_node_flags);
    if (alias) continue;
    // Looked up again after the insertion. Objects that are not components give null and are held
    // by the list alone, without a parent link.
    if (GrComponentView *m = gr_component_of(ids[i])) JIX_igComponentSetParent(m, target);
  }
}

// Tests direct members only; an object further down the tree is not found.
int JIX_igContainerContains(JIX_HVID container, JIX_HEAPVAR *obj) {
  JIX_HEAPVAR *hv = container ? JIX_HeapVarHashFind(container) : nullptr;
  if (!hv || !obj || !gr_is_container(hv)) return 0;
  ContainerPart *c = &gr_container_part(hv)->list;
  if (c->count <= 0) return 0;
  return container_index_of(c, obj->hvid, nullptr);
}

void JIX_grContainerDraw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  if (gr_container_part(self)->list.count <= 0) return;
  DestinationHold hold(argc > 1 ? DestinationHold::id_of(argv[1]) : 0);
  JIX_DS_CONTEXT *ctx = argc > 1 ? destination_context(argv[1]) : nullptr;
  const bool light_pass = ctx && (ctx->flags & JIX_DS_CTX_F_LIGHT_PASS);
  ContainerPart *c = &current_part(self)->list;
  bool missing = false;
  for (JIX_HVID at = c->head; at;) {
    JIX_HEAPVAR *nh = find_node(at);
    // Drawing a member can run code that changes this container. When the next node has vanished,
    // the rest of the list cannot be reached, so the walk warns and stops.
    if (!nh) {
      JIX_Message(JIX_M_GR2_CONTCHANGEWARN, MSG_INFO);
      break;
    }
    // The node is copied and its successor taken before the member is drawn, because the call may
    // delete the node.
    const ContainerNode node = *node_data(nh);
    at = node.next;
    JIX_HEAPVAR *member = node.item ? JIX_HeapVarHashFind(node.item) : nullptr;
    if (!member) {
      missing = true;
      continue;
    }
    if (!(node.flags & kNodeComponent) || !gr_is_component(member) || gr_component_part(member)->hide) continue;
    // Lights draw only in the light pass and other plain components only outside it. Containers
    // draw in both, since they may hold either kind.
    if (!(node.flags & kNodeContainer) && ((node.flags & kNodeLight) != 0) != light_pass) continue;
    const bool alias = ctx && (node.flags & kNodeAlias);
    // Brackets the member's draw with this container's identifier in the alias state and sets it
    // back to 0 afterwards.
    if (alias) JIX_igDrawAliasState(ctx, id, 0, MSG_LONGJMP, nullptr);
    // The container is dropped from the arguments, so the destination comes first, followed by
    // whatever else the caller passed.
    JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAW), member, nullptr, argc - 1,
                          argv + 1, argk, nullptr, 0);
    if (alias) JIX_igDrawAliasState(ctx, 0, 0, MSG_LONGJMP, nullptr);
  }
  if (!missing) return;
  // The container itself may have been destroyed while its members drew, so it is looked up again
  // before the purge.
  JIX_HEAPVAR *still = JIX_HeapVarHashFind(id);
  if (still) JIX_containerPurge(still);
}

}  // extern "C"
