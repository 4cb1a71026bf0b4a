// JIXgrScene: INIT, CLEANUP, SETPROPERTY, GETPROPERTY, ADD and DRAW, and the
// decision whether the scene erases the destination before its views draw.
#include "ograph/scene/gscene.hpp"

#include <cstring>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "ograph/scene/viewgroup.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// One table serves both INIT and SETPROPERTY, so each entry carries both mask bits.
constexpr int kSetMask = kItMaskInit | kItMaskSet;

// The component's record must stay first, because the component's keyword entries store at offsets
// counted from the start of the record. The given fields tell an absent keyword from one set to 0.
struct SetKw {
  GrSetKw gr;
  JIX_VPTR color;
  int color_given;
  JIX_LONG transparent;
  int transparent_given;
};

// Outputs that were not asked for are null, since their entries carry JIX_KW_ZERO; that is what
// the getter tests.
struct GetKw {
  GrGetKw gr;
  JIX_VPTR color, transparent;
};

const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, f, field, given) \
  { k, t, kSetMask, f, JIX_KW_OFFSET(SetKw, given), JIX_KW_OFFSET(SetKw, field) }
  // Built once, on the first call, by joining the component's entries with the scene's own two.
  // Later calls return the same table.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_component_set_entries(), {E("COLOR", 0, JIX_KW_VIN, color, color_given),
                                   E("TRANSPARENT", JIX_TYP_LONG, 0, transparent, transparent_given)});
#undef E
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_component_get_entries(), {O("COLOR", color), O("TRANSPARENT", transparent)});
#undef O
  return t;
}


void register_descriptors(JIX_HEAPVAR *obj) {
  JIX_itCreatePropertyDescriptor(obj, "COLOR", "Background color", JIX_IT_PROP_COLOR, 0, 1, 0, "Erase color",
                                 nullptr, 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "TRANSPARENT", "Transparent", JIX_IT_PROP_BOOLEAN, 0, 1, 0, "Skip erase",
                                 nullptr, 0, 0, 0);
}

// The scene's own properties and then (outside INIT) the component's; the
// last refusal is raised with action (MSG_SUPPRESS: only recorded).
void set_property(JIX_HEAPVAR *obj, SetKw *kw, bool init, int *error_flag, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  // Refusals are gathered here instead of raised at once, so one bad value does not keep the
  // properties after it from being set.
  ItErrors errors{errstate ? errstate : &local};
  const JIX_HVID id = obj->hvid;
  if (kw->color_given && kw->color->type != JIX_TYP_UNDEF) {
    JIX_ERRSTATE colour_es{};
    // The new colour is made before the old one is deleted, so a refused COLOR leaves the scene
    // with the colour it had.
    const JIX_HVID made = JIX_igMakeSingleColorPtr(kw->color, 0, MSG_SUPPRESS, &colour_es);
    // The scene is looked up by id after each call that might have destroyed it.
    obj = JIX_HeapVarHashFind(id);
    if (made && obj) {
      gr_delete_private(gr_scene_part(obj)->color);
      gr_scene_part(obj)->color = made;
    } else if (!made) {
      *errors.es = colour_es;
      errors.any = true;
    }
  }
  obj = JIX_HeapVarHashFind(id);
  if (obj && kw->transparent_given) gr_scene_part(obj)->transparent = kw->transparent;
  // During INIT the component's properties have already been handled by JIX_igContainerInit, so
  // they are set here only when init is false.
  gr_component_finish_set(obj, &kw->gr, !init, errors, error_flag, action);
}

// The colour is released while the instance still exists to be read; the container's cleanup comes
// after it.
int scene_cleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  gr_delete_private(gr_scene_part(obj)->color);
  return JIX_igContainerCleanup(obj, action, errstate);
}

// A scene read back from a SAVE file: its colour stays private to it, and
// the container's refresh of its node flags clears the restored mark.
void fix_up(JIX_HEAPVAR *obj) {
  // The refresh below clears the mark, so the work is done once per restore and later calls return
  // here.
  if (!(obj->flags & JIX_HV_STALE)) return;
  if (JIX_HEAPVAR *c = gr_scene_part(obj)->color ? JIX_HeapVarHashFind(gr_scene_part(obj)->color) : nullptr)
    c->flags |= JIX_HV_NOAUTO;
  gr_container_refresh(obj);
}

// The order has to match the tags array in make_all, because these values serve as tag indices
// into the finished structure.
enum AllTag { kColor, kCompVersion, kHide, kName, kParent, kTransparent, kAllCount };
// Tells the component code where its four tags sit, in the order version, name, hide, parent.
constexpr GrAllTags kComponentTags{{kCompVersion, kName, kHide, kParent}};


// Builds the structure for the ALL keyword but fills in only COLOR and TRANSPARENT. The other four
// tags are left to gr_component_finish_get, which finds them through kComponentTags.
JIX_VPTR make_all(const GrSceneView *s, JIX_VPTR colour) {
  // The list starts with the number of dimensions: a colour array of 3 elements gives {1, 3}.
  JIX_MEMINT colour_dims[2] = {1, colour && (colour->flags & JIX_VAR_ARRAY) ? elements(colour) : 1};
  const struct {
    const char *name;
    int type;
  } tags[kAllCount] = {{"COLOR", colour ? JIX_TYP_BYTE : JIX_TYP_LONG},
                       {"COMPONENT_VERSION", JIX_TYP_INT},
                       {"HIDE", JIX_TYP_LONG},
                       {"NAME", JIX_TYP_STRING},
                       {"PARENT", JIX_TYP_OBJREF},
                       {"TRANSPARENT", JIX_TYP_LONG}};
  std::vector<JIX_STRUCT_TAG_DEF> list;
  for (const auto &t : tags) list.push_back({const_cast<char *>(t.name), nullptr, type_code(t.type), 0});
  // An entry without a name ends the tag list.
  list.push_back({nullptr, nullptr, nullptr, 0});
  if (colour && (colour->flags & JIX_VAR_ARRAY)) list[kColor].dims = colour_dims;
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(list.data(), 1, &one, &all, &sdef);
  // Without a colour the tag was declared LONG instead of BYTE, so it can hold -1. The three
  // branches must agree with the type and dimensions chosen above.
  if (!colour)
    *all_field<JIX_LONG>(all, kColor) = -1;
  else if (colour->flags & JIX_VAR_ARRAY)
    std::memcpy(all_field<UCHAR>(all, kColor), colour->value.arr->data, static_cast<size_t>(elements(colour)));
  else
    *all_field<UCHAR>(all, kColor) = colour->value.c;
  *all_field<JIX_LONG>(all, kTransparent) = s->transparent;
  return all;
}

}  // namespace

GrSceneView *gr_scene_part(JIX_HEAPVAR *obj) {
  // The scene's fields start at a marker tag and are located by name, so the lookup also works for
  // a subclass whose instance places them at another offset. The name is hashed once.
  static JIX_IDENT *top = JIX_IdentHash("JIXGRSCENE_TOP", 0, 0, MSG_LONGJMP, nullptr);
  const JIX_MEMINT offset = JIX_StructTagInfoByID(obj->var.value.s.sdef, top, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrSceneView *>(obj->var.value.s.arr->data + offset);
}

GrSceneErase gr_scene_erase_decision(JIX_HEAPVAR *scene, JIX_GR_SRCDEST_DATA *sd, const JIX_DS_CONTEXT *ctx) {
  // The pair is {erase, clear_depth}. A tiled draw always asks for both, and this test comes
  // before the one for instancing, so it wins when both flags are set.
  if (ctx && (ctx->flags & JIX_DS_CTX_F_TILED)) return {true, true};
  if (ctx && (ctx->flags & JIX_DS_CTX_F_INSTANCE)) return {false, false};
  bool missing = false;
  const std::vector<JIX_HVID> members = gr_drawn_members(scene, &missing);
  // With nothing to draw, the background is still erased but the depth buffer is left alone.
  if (members.empty()) return {true, false};
  int counted = 0;
  for (JIX_HVID id : members) {
    JIX_HEAPVAR *member = JIX_HeapVarHashFind(id);
    // Members that are not views, such as view groups, and transparent views cannot be relied on
    // to cover the background. They are counted, and one is enough to ask for a depth clear.
    if (!gr_is_view(member)) {
      counted++;
      continue;
    }
    const GrViewView *v = gr_view_part(member);
    if (v->transparent) {
      counted++;
      continue;
    }
    float vp[4];
    JIX_igViewGetViewport(v, sd, vp, 1);
    // The viewport is x, y, width, height. On a 640 by 480 destination, {0, 0, 640, 480} covers
    // everything and no erase is needed. Each view is judged alone, so two opaque halves side by
    // side still lead to an erase.
    if (vp[0] <= 0.0f && vp[1] <= 0.0f && vp[0] + vp[2] >= sd->clientdimensions[0] &&
        vp[1] + vp[3] >= sd->clientdimensions[1])
      return {false, false};
  }
  return {true, counted != 0};
}

JIX_VPTR gr_scene_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *obj = self_of(argv[0]);
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE es{};
  // The error is held back and raised from here, so it comes out of the scene's own INIT.
  if (!JIX_igContainerInit(obj, n, plain.data(), &kw.gr, MSG_SUPPRESS, &es))
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  obj = JIX_ObjValidate(id, MSG_LONGJMP);
  GrSceneView *s = gr_scene_part(obj);
  // Must be cleared before set_property runs, because that deletes whatever colour id it finds
  // here.
  s->color = 0;
  s->version = kGrVersion;
  s->transparent = 0;
  if (kw.gr.it.register_properties) register_descriptors(obj);
  int failed = 0;
  set_property(JIX_ObjValidate(id, MSG_LONGJMP), &kw, true, &failed, MSG_SUPPRESS, &es);
  obj = JIX_HeapVarHashFind(id);
  // Reached when COLOR was absent or undefined; the scene then holds a default colour of its own,
  // so the field is nonzero after a successful INIT.
  if (!failed && obj && gr_scene_part(obj)->color == 0) {
    const JIX_HVID white = JIX_igMakeSingleColorPtr(nullptr, 0, MSG_SUPPRESS, &es);
    if (white)
      gr_scene_part(obj)->color = white;
    else
      failed = 1;
  }
  if (failed) {
    // The half-built scene is cleaned up before the error is raised. The cleanup is given no error
    // state, so es still holds the original reason.
    if ((obj = JIX_HeapVarHashFind(id))) scene_cleanup(obj, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  return JIX_GettmpLong(1);
}

void gr_scene_cleanup(int, JIX_VPTR argv[], char *) { scene_cleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void gr_scene_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  fix_up(self);
  // The scene is validated again because fix_up works on it first. With no error flag or error
  // state passed, a refusal is raised directly.
  set_property(JIX_ObjValidate(id, MSG_LONGJMP), &kw, false, nullptr, MSG_LONGJMP, nullptr);
}

void gr_scene_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  fix_up(self);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  // A copy of the fields is taken, so the values reported do not depend on what happens to the
  // instance while the outputs are stored.
  const GrSceneView s = *gr_scene_part(self);
  JIX_VPTR colour = gr_held_value(s.color);
  if (kw.color) {
    if (colour)
      JIX_VarCopy(colour, kw.color);
    else
      store_long(kw.color, -1);
  }
  if (kw.transparent) store_long(kw.transparent, s.transparent);
  JIX_VPTR all = kw.gr.it.all ? make_all(&s, colour) : nullptr;
  gr_component_finish_get(self, &kw.gr, all, &kComponentTags);
}

void gr_scene_add(int argc, JIX_VPTR argv[], char *argk) {
  const GrAddItems items = gr_add_items(argc, argv, argk, false);
  const JIX_HVID *ids = items.ids;
  const JIX_MEMINT n = items.n;
  // Every item is checked before any is added, so one unsuitable object leaves the scene's
  // contents unchanged.
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
    const bool live = hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT;
    // Besides views and view groups, a container is accepted only if it is not itself a graphic
    // component.
    const bool fits = live && (gr_is_view(hv) || gr_is_viewgroup(hv) ||
                               (gr_has_class(hv, kPredef_JIX_CONTAINER) && !gr_is_component(hv)));
    if (!fits) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrViewGroup or JIXgrView or JIX_Container");
  }
  // The original arguments are passed on whole, so the container deals with any keywords.
  JIX_igContainerAdd(argc, argv, argk);
}

void gr_scene_draw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_HEAPVAR *dest = gr_destination_arg(argc > 1 ? argv[1] : nullptr);
  DestinationHold hold(dest->hvid);
  fix_up(self);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  // Without a device context there is nothing to erase or draw on, so the call ends quietly.
  if (!ctx) return;
  const GrSceneErase decision = gr_scene_erase_decision(self, sd, ctx);
  const GrSceneView s = *gr_scene_part(self);
  // TRANSPARENT overrides the decision: such a scene never erases, not even for a tiled draw.
  if (decision.erase && !s.transparent) {
    JIX_GR_COLOR colour{};
    JIX_VPTR colour_var = gr_held_value(s.color);
    if (colour_var) JIX_igInitColorFromVPTR(&colour, colour_var, 1);
    JIX_igSrcDestSetColor(sd, colour_var ? &colour : nullptr);
    // The erase covers the whole client area from its origin, and it must come before the members
    // draw or it would wipe them out.
    const JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(sd->clientdimensions[0]),
                              static_cast<JIX_LONG>(sd->clientdimensions[1])};
    JIX_igSrcDestErase(dest, rect, decision.clear_depth ? 1 : 0);
  }
  // Only the scene and the destination are passed on as positional arguments, together with the
  // keywords.
  JIX_VPTR args[2] = {argv[0], argv[1]};
  JIX_grContainerDraw(2, args, argk);
}

}  // namespace jix
