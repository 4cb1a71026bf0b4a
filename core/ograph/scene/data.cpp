// JIXgrData: the data object that one or more atoms draw from, its users
// (the container members), its value (PDATA), and the atom-side functions
// that make, share, set and leave it.
#include "ograph/scene/data.hpp"
#include "runtime/heap/heap.hpp"

#include <vector>

#include "ograph/scene/graphic.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"

namespace jix {
namespace {

constexpr JIX_INT kDataVersion = 851;

JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

bool is_data(JIX_HEAPVAR *hv) { return gr_has_class(hv, kPredef_JIXGRDATA); }

void delete_if_live(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// A new private pointer heap variable holding value (moved in when
// take_over is set); 0 when the action returns after a failure.
JIX_HVID hold_value(JIX_VPTR value, int take_over, int action) {
  const int flags = JIX_HEAPVAR_NEW_NOAUTO | (take_over ? JIX_HEAPVAR_NEW_STEAL : 0);
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, value, flags, action);
  return hv ? hv->hvid : 0;
}

ContainerNode *node_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = live(id);
  if (!hv || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return reinterpret_cast<ContainerNode *>(hv->var.value.s.arr->data);
}

// The data object an atom names, when it is a live JIXgrData.
JIX_HEAPVAR *data_of_atom(JIX_HEAPVAR *atom) {
  if (!gr_is_graphic(atom)) return nullptr;
  JIX_HEAPVAR *d = live(gr_graphic_part(atom)->graphic_data_object);
  return is_data(d) ? d : nullptr;
}

void set_data_object(JIX_HVID atom, JIX_HVID data) {
  if (JIX_HEAPVAR *a = live(atom)) gr_graphic_part(a)->graphic_data_object = data;
}

}  // namespace

GrDataView *gr_data_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRDATA_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrDataView *>(obj->var.value.s.arr->data + off);
}

GrDataView *gr_data_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = live(id);
  return is_data(hv) ? gr_data_part(hv) : nullptr;
}

void gr_data_cleanup(int, JIX_VPTR argv[], char *) { JIX_igDataCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igDataInit(JIX_HEAPVAR *data, JIX_VPTR value, int take_over, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = data->hvid;
  if (!JIX_jixContainerInit(data, MSG_SUPPRESS, es)) {
    JIX_igDataCleanup(data, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  JIX_HVID made = 0;
  try {
    made = hold_value(value, take_over, action);
  } catch (...) {
    if (JIX_HEAPVAR *d = live(id)) JIX_igDataCleanup(d, MSG_INFO, nullptr);
    throw;
  }
  data = live(id);
  if (!made) {
    if (data) JIX_igDataCleanup(data, MSG_INFO, nullptr);
    return 0;
  }
  GrDataView *v = gr_data_part(data);
  v->pdata = made;
  v->version = kDataVersion;
  return 1;
}

int JIX_igDataCleanup(JIX_HEAPVAR *data, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = data->hvid;
  GrDataView *v = gr_data_part(data);
  // An object made by OBJ_NEW never had a value: 0 is no data.
  const JIX_HVID value = v->pdata;
  v->pdata = 0;
  delete_if_live(value);
  data = live(id);
  if (!data) return 1;
  // Users that are still listed were never kept alive by the list: their
  // nodes must neither destroy them nor drop a reference the list does not
  // hold, and they are told their data object is gone. Members that the
  // language added hold the reference ADD counted, which the node drops.
  std::vector<JIX_HVID> users;
  for (JIX_HVID at = container_fresh_part(data)->head; ContainerNode *n = node_of(at); at = n->next) {
    n->flags |= kNodeNotOwned;
    JIX_HEAPVAR *atom = live(n->item);
    if (!gr_is_graphic(atom) || gr_graphic_part(atom)->graphic_data_object != id) continue;
    bool seen = false;
    for (JIX_HVID u : users) seen = seen || u == n->item;
    if (seen) continue;
    users.push_back(n->item);
    gr_graphic_part(atom)->graphic_data_object = 0;
  }
  if (!users.empty()) JIX_HeapIncrRefCount(users.data(), static_cast<JIX_MEMINT>(users.size()));
  return JIX_jixContainerCleanup(live(id), action, errstate);
}

JIX_HVID JIX_igDataAddUser(JIX_HVID data, JIX_HVID atom) {
  JIX_HEAPVAR *d = JIX_ObjValidate(data, MSG_LONGJMP);
  JIX_HEAPVAR *a = JIX_ObjValidate(atom, MSG_LONGJMP);
  if (!(a->flags & JIX_HV_OBJ)) JIX_Message(JIX_M_REQOBJREF, MSG_LONGJMP, JIX_HeapVarName(atom, 1, 1));
  ContainerPart *c = container_fresh_part(d);
  if (!container_index_of(c, atom, nullptr)) {
    container_insert(c, atom, c->count, nullptr);
    // The list keeps no user alive: the reference the node counted goes back.
    JIX_HeapDecrRefCount(&atom, 1);
  }
  return JIX_igDataGetPointer(data);
}

void JIX_igDataRemoveUser(JIX_HVID data, JIX_HVID atom) {
  JIX_HEAPVAR *d = live(data);
  if (!is_data(d)) return;
  ContainerPart *c = container_fresh_part(d);
  if (container_index_of(c, atom, nullptr)) {
    // Deleting the node drops a reference on the atom that the list never
    // held; an atom that is gone has no count to keep.
    if (live(atom)) JIX_HeapIncrRefCount(&atom, 1);
    container_remove_item(c, atom);
  }
  d = live(data);
  if (!d) return;
  // Users that died without leaving count no more.
  JIX_containerPurge(d);
  d = live(data);
  if (!d || container_part(d)->count > 0) return;
  JIX_igDataCleanup(d, MSG_LONGJMP, nullptr);
  delete_if_live(data);
}

void JIX_igDataNotifyUsers(JIX_HEAPVAR *data, JIX_HVID changer) {
  if (!is_data(data)) return;
  for (JIX_HVID at = container_part(data)->head; ContainerNode *n = node_of(at); at = n->next) {
    JIX_HEAPVAR *atom = live(n->item);
    if (!atom) return;
    if (n->item == changer || !gr_is_graphic(atom)) continue;
    gr_graphic_part(atom)->graphicflags |= kGraphicDirty | kGraphicDataChanged;
  }
}

void JIX_igDataSetValue(JIX_HVID data, JIX_HVID changer, JIX_VPTR value, int take_over) {
  JIX_HEAPVAR *d = JIX_ObjValidate(data, MSG_LONGJMP);
  if (!is_data(d)) return;
  if (JIX_HEAPVAR *p = live(gr_data_part(d)->pdata)) {
    JIX_VarCopy_strip(value, &p->var, take_over);
  } else {
    // A data object without a value (made by OBJ_NEW) gets one.
    if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
    const JIX_HVID made = hold_value(value, take_over, MSG_LONGJMP);
    d = live(data);
    if (!d) {
      delete_if_live(made);
      return;
    }
    gr_data_part(d)->pdata = made;
  }
  if ((d = live(data))) JIX_igDataNotifyUsers(d, changer);
}

JIX_HVID JIX_igDataGetPointer(JIX_HVID data) {
  GrDataView *v = gr_data_of(data);
  return v ? v->pdata : 0;
}

JIX_HVID JIX_igGraphicNewDataObject(JIX_HEAPVAR *atom, JIX_VPTR value, int take_over) {
  const JIX_HVID atom_id = atom->hvid;
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(ident_predef(kPredef_JIXGRDATA));
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  JIX_HEAPVAR *d = jix::heap_hold_temp(JIX_TYP_OBJREF, tmp);
  const JIX_HVID data_id = d->hvid;
  const JIX_HVID old = gr_graphic_part(atom)->graphic_data_object;
  set_data_object(atom_id, 0);
  if (old) JIX_igDataRemoveUser(old, atom_id);
  set_data_object(atom_id, data_id);
  auto drop_new = [&] {
    if (JIX_HEAPVAR *a = live(atom_id))
      if (gr_graphic_part(a)->graphic_data_object == data_id) gr_graphic_part(a)->graphic_data_object = 0;
    delete_if_live(data_id);
  };
  try {
    if (!JIX_igDataInit(live(data_id), value, take_over, MSG_LONGJMP, nullptr)) {
      drop_new();
      return 0;
    }
  } catch (...) {
    drop_new();
    throw;
  }
  return JIX_igDataAddUser(data_id, atom_id);
}

JIX_HVID JIX_igGraphicSetData(JIX_HEAPVAR *atom, JIX_VPTR value, int take_over) {
  JIX_HEAPVAR *d = data_of_atom(atom);
  if (!d) return JIX_igGraphicNewDataObject(atom, value, take_over);
  const JIX_HVID data_id = d->hvid;
  JIX_igDataSetValue(data_id, atom->hvid, value, take_over);
  return JIX_igDataGetPointer(data_id);
}

JIX_HVID JIX_igGraphicShareData(JIX_HEAPVAR *atom, JIX_HVID other) {
  const JIX_HVID atom_id = atom->hvid;
  JIX_HEAPVAR *o = JIX_ObjValidate(other, MSG_LONGJMP);
  JIX_HEAPVAR *theirs = data_of_atom(o);
  const JIX_HVID theirs_id = theirs ? theirs->hvid : 0;
  const JIX_HVID mine = gr_graphic_part(atom)->graphic_data_object;
  // Already sharing (or sharing with itself): leaving would destroy the
  // data the atom is about to take.
  if (theirs_id && theirs_id == mine) return JIX_igDataGetPointer(mine);
  set_data_object(atom_id, 0);
  if (mine) JIX_igDataRemoveUser(mine, atom_id);
  if (!theirs_id) JIX_Message(JIX_M_GR2_NOSHAREAVAIL, MSG_LONGJMP);
  set_data_object(atom_id, theirs_id);
  const JIX_HVID pdata = JIX_igDataAddUser(theirs_id, atom_id);
  if (JIX_HEAPVAR *a = live(atom_id)) gr_graphic_part(a)->graphicflags |= kGraphicDirty | kGraphicDataChanged;
  return pdata;
}

JIX_HVID JIX_igGraphicGetDataObject(JIX_HVID atom) {
  JIX_HEAPVAR *a = live(atom);
  return gr_is_graphic(a) ? gr_graphic_part(a)->graphic_data_object : 0;
}

void JIX_igGraphicNotifyDataUsers(JIX_HEAPVAR *atom) {
  if (JIX_HEAPVAR *d = data_of_atom(atom)) JIX_igDataNotifyUsers(d, atom->hvid);
}

void JIX_igGraphicCopyXYZRange(JIX_HEAPVAR *atom, JIX_HEAPVAR *other) {
  const GrGraphicView *o = gr_graphic_part(other);
  igGraphicSetXYZRange(atom, o->xrange[0], o->xrange[1], o->yrange[0], o->yrange[1], o->zrange[0], o->zrange[1]);
  JIX_igGraphicSetRangeValid(atom, (o->graphicflags & kGraphicRangeValid) ? 1 : 0);
}

}  // extern "C"
