// The graphics component: INIT, SETPROPERTY, GETPROPERTY and CLEANUP of
// JIXgrComponent and the native steps through which subclasses reuse them.
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/component.hpp"

#include <cstring>
#include <vector>

#include "ograph/scene/container.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Built on the first call and then kept, so the data() pointer given to KwArgs stays valid for
// later calls.
const std::vector<JIX_KW_ITEM> &set_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(gr_component_set_entries(), {});
  return t;
}
const std::vector<JIX_KW_ITEM> &get_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(gr_component_get_entries(), {});
  return t;
}

// A new ALL structure of GETPROPERTY (its definition is held by the value).
JIX_VPTR make_all() {
  // The tag definition's type field is a pointer, so the plain type code is carried in it as an
  // integer cast.
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  // The tag order is tied to kAllTags, which maps slots to tag positions: slot 2 holds 1 (HIDE)
  // and slot 3 holds 3 (PARENT). Reordering the tags without changing kAllTags would send values
  // to the wrong fields.
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("COMPONENT_VERSION"), nullptr, type(JIX_TYP_INT), 0},
                               {const_cast<char *>("HIDE"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("PARENT"), nullptr, type(JIX_TYP_OBJREF), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags, 1, &one, &all, &sdef);
  return all;
}
// The positions of its tags.
constexpr GrAllTags kAllTags{{0, 2, 1, 3}};

}  // namespace

// Returned by value, so a caller can append its own entries without changing this list.
std::vector<JIX_KW_ITEM> gr_component_set_entries() {
  std::vector<JIX_KW_ITEM> e = it_component_set_entries();
  // HIDE is taken by both INIT and SETPROPERTY. hide_given records that it was passed, which tells
  // HIDE=0 from an omitted keyword.
  e.push_back({"HIDE", JIX_TYP_LONG, kItMaskInit | kItMaskSet, 0, JIX_KW_OFFSET(GrSetKw, hide_given),
               JIX_KW_OFFSET(GrSetKw, hide)});
  return e;
}

std::vector<JIX_KW_ITEM> gr_component_get_entries() {
  std::vector<JIX_KW_ITEM> e = it_component_get_entries();
  e.push_back({"HIDE", 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GrGetKw, hide)});
  // PARENT can only be read: the set entries have no counterpart.
  e.push_back({"PARENT", 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GrGetKw, parent)});
  return e;
}

bool gr_is_component(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRCOMPONENT); }
bool gr_is_container(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRCONTAINER); }
bool gr_is_light(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRLIGHT); }
bool gr_is_model(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRMODEL); }

GrComponentView *gr_component_part(JIX_HEAPVAR *obj) { return gr_component_data(obj); }

// Finds the object by hash lookup instead of JIX_ObjValidate, and gives null when it is not a
// graphics component.
GrComponentView *gr_component_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return gr_is_component(hv) ? gr_component_part(hv) : nullptr;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Runs the base INIT, stamps the version, then applies HIDE. Errors are held in es until the
// cleanup is done; returns 1 on success and 0 if the raise returns.
int JIX_igComponentInit(JIX_HEAPVAR *obj, GrSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // A graphics component registers property descriptors only when asked to.
  if (!kw->it.register_given || kw->it.register_properties == 0) {
    // An omitted keyword and an explicit 0 both become given = 1, value = 0, so the base step sees
    // a definite no instead of applying its own default.
    kw->it.register_given = 1;
    kw->it.register_properties = 0;
  }
  int failed = JIX_itComponentInit(obj, &kw->it, MSG_SUPPRESS, es) ? 0 : 1;
  gr_component_part(obj)->version = kGrVersion;
  if (!failed && kw->it.register_properties)
    JIX_itCreatePropertyDescriptor(obj, "HIDE", "Show", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Show/Hide Visualization",
                                   "True,False", 0, 0, 0);
  // With init set this stores HIDE only; the base keywords were already handled by
  // JIX_itComponentInit.
  JIX_igComponentSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (!failed) return 1;
  // Cleanup has to come before the raise, since a MSG_LONGJMP action does not come back here.
  JIX_igComponentCleanup(obj, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// Stores HIDE, then passes the remaining keywords to the base unless init is set. HIDE stays
// changed even when the base step fails.
void JIX_igComponentSetProperty(JIX_HEAPVAR *obj, GrSetKw *kw, int init, int *error_flag, int action,
                                JIX_ERRSTATE *errstate) {
  if (kw->hide_given) gr_component_part(obj)->hide = kw->hide;
  if (init) return;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  int failed = 0;
  JIX_itComponentSetProperty(obj, &kw->it, &failed, MSG_SUPPRESS, es);
  if (!failed) return;
  // The flag is only ever raised, never cleared, so the caller must start it at 0 and can share it
  // over several calls.
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, es);
}

void JIX_igComponentSetProperties(JIX_HEAPVAR *obj, GrSetKw *kw, int *error_flag, JIX_ERRSTATE *errstate) {
  JIX_igComponentSetProperty(obj, kw, 0, error_flag, MSG_SUPPRESS, errstate);
}

// Fills the keyword variables that were asked for, then the HIDE and PARENT fields of the ALL
// structure, and leaves the rest to the base.
void JIX_igComponentGetProperties(JIX_HEAPVAR *obj, GrGetKw *kw, JIX_VPTR all, const GrAllTags *all_tags, int action,
                                  JIX_ERRSTATE *errstate) {
  GrComponentView *c = gr_component_part(obj);
  if (kw->hide) {
    JIX_LONG hide = c->hide;
    JIX_StoreScalar(kw->hide, JIX_TYP_LONG, &hide);
  }
  if (kw->parent) JIX_VarCopy(JIX_GettmpObjRef(c->parent), kw->parent);
  if (all && all_tags) {
    UCHAR *data = all->value.s.arr->data;
    JIX_STRUCT_DEF *sdef = all->value.s.sdef;
    auto *hide = reinterpret_cast<JIX_LONG *>(
        data + JIX_StructTagInfoByIndex(sdef, all_tags->index[2], MSG_LONGJMP, nullptr));
    *hide = c->hide;
    auto *parent = reinterpret_cast<JIX_HVID *>(
        data + JIX_StructTagInfoByIndex(sdef, all_tags->index[3], MSG_LONGJMP, nullptr));
    *parent = c->parent;
    // The identifier was written straight into the structure's data, so the reference it now holds
    // is counted by hand.
    JIX_HeapIncrRefCount(parent, 1);
  }
  JIX_itComponentGetProperty(obj, &kw->it, all, all_tags ? all_tags->index : nullptr, action, errstate);
}

// Detaches the object from its parent, then runs the base cleanup. Returns 1 if the object
// vanished on the way.
int JIX_igComponentCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  // Kept because obj may no longer be valid after the detaching below; the object is found again
  // through this identifier.
  const JIX_HVID id = obj->hvid;
  GrComponentView *c = gr_component_part(obj);
  JIX_HVID parent = c->parent;
  JIX_HEAPVAR *holder = parent ? JIX_HeapVarHashFind(parent) : nullptr;
  // A dying container destroys its members itself: they leave its list alone.
  if (holder && JIX_HeapVarHashFind(id) && !(gr_is_container(holder) && gr_container_part(holder)->isdying)) {
    // Cleared before the count drops, so code run by the release no longer finds a parent here.
    // The local copy still names it.
    c->parent = 0;
    JIX_HeapDecrRefCount(&parent, 1);
    // Plain references: the removal reads the identifiers only.
    JIX_VARIABLE self{}, member{};
    self.type = member.type = JIX_TYP_OBJREF;
    self.value.hvid = parent;
    member.value.hvid = id;
    // Dropping the reference may have destroyed the parent, so it is looked up again before the
    // removal.
    if (JIX_HeapVarHashFind(parent) && container_is_container(&self)) {
      JIX_VPTR args[2] = {&self, &member};
      JIX_ContainerRemove(2, args, nullptr);
    }
  }
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 1;
  return JIX_itComponentCleanup(obj, action, errstate);
}

// Changes only the component's link and the reference counts, not the container's member list. A
// container of 0 detaches.
void JIX_igComponentSetParent(GrComponentView *component, JIX_HVID container) {
  JIX_HVID old = component->parent;
  // The new reference is taken before the old one is dropped. Setting the same container again
  // takes a count of 1 to 2 and back to 1, never through 0.
  if (container) JIX_HeapIncrRefCount(&container, 1);
  component->parent = container;
  if (old) JIX_HeapDecrRefCount(&old, 1);
}

}  // extern "C"

namespace jix {

// The field is zeroed before the deletion, so a second call, or one made during it, finds nothing
// to delete.
void gr_delete_private(JIX_HVID &id) {
  JIX_HVID old = id;
  id = 0;
  if (old && JIX_HeapVarHashFind(old)) JIX_HeapVarDelete(old, nullptr, 0);
}

// The pointer is borrowed from the heap variable and lasts no longer than it does.
JIX_VPTR gr_held_value(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv ? &hv->var : nullptr;
}

// Takes over the ALL temporary: it is released if reading the properties raises, otherwise handed
// to the caller's ALL variable.
void gr_component_finish_get(JIX_HEAPVAR *obj, GrGetKw *gr, JIX_VPTR all, const GrAllTags *all_tags) {
  try {
    JIX_igComponentGetProperties(obj, gr, all, all ? all_tags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, gr->it.all);
}

// Closes a subclass's SETPROPERTY by adding the component step's error to those already collected,
// then reporting once.
void gr_component_finish_set(JIX_HEAPVAR *obj, GrSetKw *gr, bool apply_component, ItErrors &errors, int *error_flag,
                             int action) {
  if (apply_component && obj) {
    JIX_ERRSTATE comp_es{};
    int comp_failed = 0;
    JIX_igComponentSetProperty(obj, gr, 0, &comp_failed, MSG_SUPPRESS, &comp_es);
    if (comp_failed) {
      // Only one error state is kept. With an earlier error A and a component error B, A is issued
      // now as information and B is the one raised at the end.
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = comp_es;
      errors.any = true;
    }
  }
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errors.es);
}

JIX_VPTR gr_component_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_igComponentInit(self_of(argv[0]), &kw, MSG_LONGJMP, nullptr);
  // Reached only on success, since a failed INIT raises through MSG_LONGJMP.
  return JIX_GettmpLong(1);
}

void gr_component_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_igComponentSetProperty(self_of(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void gr_component_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR all = nullptr;
  // The structure is built only when ALL was passed; without it both all and the tag positions go
  // down as null.
  if (kw.it.all) all = make_all();
  try {
    JIX_igComponentGetProperties(self, &kw, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.it.all);
}

void gr_component_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_igComponentCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

}  // namespace jix
