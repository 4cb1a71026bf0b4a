// The contour instance and its level records: locating the contour part of
// an object, releasing label objects, levels and the level array, the
// fix-up of a restored contour and the class's session reset.
#include "ograph/atoms/contour/contour_internal.hpp"

#include "ograph/atoms/axis/axis_text.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {

// An identifier of 0 stands for no variable and gives null without a lookup, so an unset field can
// be passed as it is.
JIX_HEAPVAR *contour_heapvar(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

JIX_VPTR contour_pointee(JIX_HVID id) {
  JIX_HEAPVAR *hv = contour_heapvar(id);
  return hv ? &hv->var : nullptr;
}

// The field is zeroed even when the variable is already gone, so a dead identifier does not stay
// behind in the record.
void contour_drop(JIX_HVID *id) {
  if (contour_heapvar(*id)) JIX_HeapVarDelete(*id, nullptr, 0);
  *id = 0;
}

// A null block counts as freed. The pointer is cleared only after a successful release, so after a
// failure the record still names its block and a later call can try again.
bool contour_free(void **p, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  if (!*p) return true;
  if (!JIX_MemFreeErrstate(*p, purpose, action, errstate)) return false;
  *p = nullptr;
  return true;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_GR_CONTOUR_DATA *JIX_igContourPart(JIX_HEAPVAR *obj) {
  if (!obj || !(obj->var.flags & JIX_VAR_STRUCT)) return nullptr;
  const JIX_MEMINT offset =
      JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRCONTOUR_TOP", MSG_SUPPRESS, nullptr);
  // The result points into the object's own data block, so callers fetch it again after work that
  // may replace or remove the object.
  return offset < 0 ? nullptr : reinterpret_cast<JIX_GR_CONTOUR_DATA *>(obj->var.value.s.arr->data + offset);
}

JIX_GR_CONTOUR_LEVEL *JIX_igContourLevels(const JIX_GR_CONTOUR_DATA *c) {
  return reinterpret_cast<JIX_GR_CONTOUR_LEVEL *>(static_cast<uintptr_t>(c->levelinfo));
}

// With keep set, the label texts are only detached from their owner; otherwise they are destroyed
// too. The variable that lists them is deleted in both cases.
void JIX_igContourReleaseLabelObjects(JIX_HVID id, int keep) {
  JIX_VPTR v = contour_pointee(id);
  if (!v) return;
  if (v->type == JIX_TYP_OBJREF) {
    // The identifiers are copied first: a CLEANUP may touch the variable.
    std::vector<JIX_HVID> ids;
    if (v->flags & JIX_VAR_ARRAY) {
      const JIX_HVID *data = reinterpret_cast<const JIX_HVID *>(v->value.arr->data);
      ids.assign(data, data + v->value.arr->n_elts);
    } else {
      ids.push_back(v->value.hvid);
    }
    for (JIX_HVID obj_id : ids) {
      JIX_HEAPVAR *obj = contour_heapvar(obj_id);
      // Identifiers that no longer resolve, plain variables and objects of other classes are
      // passed over.
      if (!obj || !(obj->flags & JIX_HV_OBJ) || !gr_has_class(obj, kPredef_JIXGRTEXT)) continue;
      axis_text_set_owner(obj, 0);
      if (!keep) {
        JIX_VPTR ref = JIX_GettmpObjRef(obj_id);
        JIX_ObjDestroy(1, &ref, nullptr);
        JIX_Deltmp(ref);
      }
    }
  }
  // Looked up afresh, because destroying the labels may already have removed this variable.
  if (contour_heapvar(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

int JIX_igContourRestore(JIX_HEAPVAR *self, int in_cleanup, int action, JIX_ERRSTATE *errstate) {
  (void)action;
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(self);
  if (!c) return 0;
  c->levelinfo = 0;  // a process address from another session
  if (!JIX_igGraphicRestore(self, in_cleanup, nullptr, errstate)) return 0;
  // The restore of the graphic part may have moved the instance data, so the pointer is taken
  // again.
  c = JIX_igContourPart(self);
  for (JIX_HVID id :
       {c->data, c->geom, c->c_color, c->c_fillpattern, c->c_label_interval, c->c_label_nogaps, c->c_label_objects,
        c->c_label_show, c->c_linestyle, c->c_thick, c->c_use_label_color, c->c_use_label_orientation, c->c_value,
        c->label_frmtdata, c->polygons, c->mapinfo, c->label_defaults})
    if (JIX_HEAPVAR *hv = contour_heapvar(id)) hv->flags |= JIX_HV_NOAUTO;
  self->flags &= ~JIX_HV_STALE;
  return 1;
}

int JIX_igContourSessionReset(JIX_HEAPVAR *obj) {
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(obj);
  if (!c) return 0;
  // A stale object is restored first because its levelinfo would be a foreign address; the restore
  // zeroes it, and the release below then finds nothing to free.
  if ((obj->flags & JIX_HV_STALE) && !JIX_igContourRestore(obj, 0, MSG_INFO, nullptr)) return 0;
  return JIX_igContourFreeLevels(JIX_igContourPart(obj), MSG_INFO, nullptr);
}

void JIX_igContourFreeLevelLabels(JIX_GR_CONTOUR_LEVEL *level) {
  if (level->label_objects) {
    JIX_igContourReleaseLabelObjects(level->label_objects, 0);
    level->label_objects = 0;
  }
  if (level->label_polylines) contour_drop(&level->label_polylines);
  if (level->label_info) {
    JIX_igPolylineLabelInfoFree(static_cast<JIX_GR_LABEL_INFO *>(level->label_info), 1, MSG_INFO, nullptr);
    level->label_info = nullptr;
  }
  // This pointer is only cleared here, not freed.
  level->labelled_polylines = nullptr;
  level->n_polylines = 0;
}

// The walk covers c->nlevels records, so this has to run before nlevels changes. The first failure
// returns 0 with levelinfo still set; blocks already freed are null by then, so a repeated call
// passes over them and carries on.
int JIX_igContourFreeLevels(JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate) {
  JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(c);
  if (!levels) return 1;
  for (JIX_LONG k = 0; k < c->nlevels; ++k) {
    JIX_GR_CONTOUR_LEVEL &l = levels[k];
    if (l.allocated > 0) {
      if (!contour_free(&l.vertices, kContourVertexPurpose, action, errstate)) return 0;
      if (!contour_free(reinterpret_cast<void **>(&l.vertex_sources), kContourVertexPurpose, action, errstate))
        return 0;
    }
    if (!contour_free(reinterpret_cast<void **>(&l.sorted_vertices), kContourSortedPurpose, action, errstate))
      return 0;
    if (l.conn_capacity > 0) {
      if (!contour_free(reinterpret_cast<void **>(&l.connectivity), kContourConnPurpose, action, errstate)) return 0;
      l.conn_length = 0;
      l.conn_capacity = 0;
    }
    if (!contour_free(&l.ticks, kContourTicksPurpose, action, errstate)) return 0;
    if (!contour_free(reinterpret_cast<void **>(&l.adjacency), kContourAdjPurpose, action, errstate)) return 0;
    JIX_igContourFreeLevelLabels(&l);
  }
  void *block = levels;
  if (!contour_free(&block, kContourLevelPurpose, action, errstate)) return 0;
  c->levelinfo = 0;
  return 1;
}

}  // extern "C"
