// JIXgrViewGroup: INIT, CLEANUP, ADD and DRAW, and the walk over the drawn
// members of a view group or scene.
#include "ograph/scene/viewgroup.hpp"

#include <algorithm>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

// Keeps graphics objects in a container and draws its views in turn on one destination. INIT and
// ADD leave the storage to the container routines: INIT then stamps the version, and ADD first
// refuses what may not go in. DRAW resolves the destination, collects ids with gr_drawn_members,
// calls DRAW on the views and purges the container if a member has vanished. Members are carried
// as heap ids and looked up again, since a called method may destroy them.
bool gr_is_viewgroup(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRVIEWGROUP); }

// The offset is looked up in the object's own structure definition on each call, as a subclass can
// place this part elsewhere; only the identifier is cached.
GrViewGroupView *gr_viewgroup_part(JIX_HEAPVAR *obj) {
  static JIX_IDENT *top = JIX_IdentHash("JIXGRVIEWGROUP_TOP", 0, 0, MSG_LONGJMP, nullptr);
  const JIX_MEMINT offset = JIX_StructTagInfoByID(obj->var.value.s.sdef, top, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrViewGroupView *>(obj->var.value.s.arr->data + offset);
}

std::vector<JIX_HVID> gr_drawn_members(JIX_HEAPVAR *container, bool *missing) {
  if (container->flags & JIX_HV_STALE) gr_container_refresh(container);
  std::vector<JIX_HVID> out;
  *missing = false;
  const ContainerPart *c = &gr_container_part(container)->list;
  for (JIX_HVID at = c->head; at;) {
    JIX_HEAPVAR *nh = JIX_HeapVarHashFind(at);
    if (!nh || nh->var.type != JIX_TYP_STRUCT) break;
    const ContainerNode node = *reinterpret_cast<const ContainerNode *>(nh->var.value.s.arr->data);
    // Stepping on before the tests lets the continue statements below move to the next node
    // instead of repeating this one.
    at = node.next;
    JIX_HEAPVAR *member = node.item ? JIX_HeapVarHashFind(node.item) : nullptr;
    if (!member) {
      *missing = true;
      continue;
    }
    if (!(node.flags & kNodeComponent) || !gr_is_component(member) || gr_component_part(member)->hide) continue;
    out.push_back(node.item);
  }
  return out;
}

JIX_HEAPVAR *gr_destination_arg(JIX_VPTR arg) {
  JIX_HEAPVAR *dest = nullptr;
  if (arg && arg->type == JIX_TYP_OBJREF && !(arg->flags & JIX_VAR_ARRAY) && arg->value.hvid)
    dest = JIX_HeapVarHashFind(arg->value.hvid);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  return dest;
}

JIX_VPTR gr_viewgroup_init(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> table = it_keyword_table(gr_component_set_entries(), {});
  auto &&[kw, plain, n] = KwArgs<GrSetKw>(argc, argv, argk, table.data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_ERRSTATE es{};
  if (!JIX_igContainerInit(self, n, plain.data(), &kw, MSG_SUPPRESS, &es))
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  // Looked up again by id after the container's INIT; a failed lookup raises before the version is
  // written.
  gr_viewgroup_part(JIX_ObjValidate(id, MSG_LONGJMP))->version = kGrVersion;
  return JIX_GettmpLong(1);
}

void gr_viewgroup_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_igContainerCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void gr_viewgroup_add(int argc, JIX_VPTR argv[], char *argk) {
  const GrAddItems items = gr_add_items(argc, argv, argk, false);
  const JIX_HVID *ids = items.ids;
  const JIX_MEMINT n = items.n;
  // Every item is checked before the container's ADD runs, so with a scene as the third of three
  // items the first two are not added either. An id of 0 is refused too.
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
    const bool live = hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT;
    if (!live || gr_is_viewgroup(hv) || gr_has_class(hv, kPredef_JIXGRSCENE))
      JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "ViewGroup");
  }
  JIX_igContainerAdd(argc, argv, argk);
}

void gr_viewgroup_draw(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_HEAPVAR *dest = gr_destination_arg(argc > 1 ? argv[1] : nullptr);
  DestinationHold hold(dest->hvid);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, gr_srcdest_data(dest));
  bool missing = false;
  const std::vector<JIX_HVID> members = gr_drawn_members(self, &missing);
  JIX_VPTR args[1] = {argv[1]};
  for (JIX_HVID m : members) {
    // An earlier view may have destroyed this one.
    JIX_HEAPVAR *member = JIX_HeapVarHashFind(m);
    if (!member) {
      missing = true;
      continue;
    }
    if (!gr_is_view(member)) continue;
    JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAW), member, nullptr, 1, args, nullptr,
                          nullptr, 0);
  }
  if (!missing) return;
  // The purge waits for the end of the loop and finds the group by id, because a view's DRAW may
  // have destroyed it.
  if (JIX_HEAPVAR *still = JIX_HeapVarHashFind(id)) JIX_containerPurge(still);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Gives the box as left, bottom, right, top, not as a size. It starts at zero and so always takes
// in the origin: viewports {100, 50, 200, 100} and {0, 0, 150, 300} give {0, 0, 300, 300}. Hidden
// views are skipped, and an object that is null or no container leaves four zeros.
void JIX_igSceneViewportUnion(JIX_HEAPVAR *obj, JIX_GR_SRCDEST_DATA *sd, float rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
  if (!obj || !gr_has_class(obj, kPredef_JIX_CONTAINER)) return;
  for (JIX_HVID id : container_items(container_part(obj))) {
    JIX_HEAPVAR *member = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!member || !gr_is_view(member) || gr_component_part(member)->hide) continue;
    float vp[4];
    JIX_igViewGetViewport(gr_view_part(member), sd, vp, 1);
    rect[0] = std::max(0.0f, std::min(rect[0], vp[0]));
    rect[1] = std::max(0.0f, std::min(rect[1], vp[1]));
    rect[2] = std::max(rect[2], vp[0] + vp[2]);
    rect[3] = std::max(rect[3], vp[1] + vp[3]);
  }
}

}  // extern "C"
