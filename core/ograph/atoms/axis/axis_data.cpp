// The axis instance: locating its part of an object, its private pointer
// heap variables, and letting go of tick text and level records.
#include "ograph/atoms/axis/axis_data.hpp"

#include "ograph/atoms/axis/axis_text.hpp"

namespace jix {
namespace {

// The object identifiers a TICKTEXT value holds (scalar or array).
void object_ids(JIX_VPTR v, const JIX_HVID **ids, JIX_MEMINT *n) {
  *ids = nullptr;
  *n = 0;
  // A null variable or one of another type leaves the list empty, so the callers' loops run no
  // turns.
  if (!v || v->type != JIX_TYP_OBJREF) return;
  if (v->flags & JIX_VAR_ARRAY) {
    *ids = reinterpret_cast<const JIX_HVID *>(v->value.arr->data);
    *n = v->value.arr->n_elts;
  } else {
    *ids = &v->value.hvid;
    *n = 1;
  }
}

// JIX_ObjDestroy takes variables, so the identifier is wrapped in a temporary reference that is
// released afterwards. An identifier that is 0 or no longer exists is skipped, which also covers
// an object listed twice.
void destroy_object(JIX_HVID id) {
  if (!id || !JIX_HeapVarHashFind(id)) return;
  JIX_VPTR ref = JIX_GettmpObjRef(id);
  JIX_ObjDestroy(1, &ref, nullptr);
  JIX_Deltmp(ref);
}

// Destroys the objects of a text variable; the list is copied first, as a
// CLEANUP may touch the variable.
void destroy_objects(JIX_VPTR v) {
  const JIX_HVID *ids;
  JIX_MEMINT n;
  object_ids(v, &ids, &n);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const JIX_HVID id = ids[i];
    destroy_object(id);
    object_ids(v, &ids, &n);  // the value may have been reallocated
    if (i >= n) break;
  }
}

}  // namespace

// The offset is looked up by tag name in the object's own structure definition, and the result
// points into the object's data. MSG_SUPPRESS keeps a failed lookup quiet; its negative offset
// becomes null.
JIX_GR_AXIS_DATA *axis_part(JIX_HEAPVAR *obj) {
  if (!obj) return nullptr;
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRAXIS_TOP", MSG_SUPPRESS, nullptr);
  return offset < 0 ? nullptr : reinterpret_cast<JIX_GR_AXIS_DATA *>(obj->var.value.s.arr->data + offset);
}

JIX_VPTR axis_pointee(JIX_HVID hvid) {
  JIX_HEAPVAR *hv = hvid ? JIX_HeapVarHashFind(hvid) : nullptr;
  return hv ? &hv->var : nullptr;
}

// Record k describes level k + 1, as level 0 lives in the axis itself. The pointer is good until
// LEVEL_DATA is replaced or freed.
JIX_GR_AXIS_LEVEL *axis_levels(const JIX_GR_AXIS_DATA *axis, JIX_MEMINT *count) {
  JIX_VPTR v = axis_pointee(axis->level_data);
  if (count) *count = v && (v->flags & JIX_VAR_STRUCT) ? v->value.s.arr->n_elts : 0;
  if (!v || !(v->flags & JIX_VAR_STRUCT)) return nullptr;
  return reinterpret_cast<JIX_GR_AXIS_LEVEL *>(v->value.s.arr->data);
}

// The caller must not use v afterwards. With MSG_LONGJMP a failure does not return here, so hv
// needs no test.
JIX_HVID axis_keep(JIX_VPTR v) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(v);
  return hv->hvid;
}

void axis_drop(JIX_HVID *hvid) {
  if (*hvid && JIX_HeapVarHashFind(*hvid)) JIX_HeapVarDelete(*hvid, nullptr, 0);
  *hvid = 0;
}

// Three levels give two records. The old records go first, so n < 2 leaves LEVEL_DATA null.
void axis_make_level_data(JIX_GR_AXIS_DATA *axis, int n) {
  JIX_igAxisFreeLevelData(axis);
  if (n < 2) return;
  JIX_VPTR v = nullptr;
  JIX_MakeTempStructVector(JIX_StructGetNamedDefByStr("JIXGRAXISLEVELDATA"), n - 1, &v, 1);
  axis->level_data = axis_keep(v);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igAxisReleaseTickText(JIX_GR_AXIS_DATA *axis, JIX_VPTR value, int destroy) {
  if (axis->calcflags & JIX_AXIS_CALC_OWN_TEXT) {
    if (destroy)
      destroy_objects(value);
    else
      axis->calcflags |= JIX_AXIS_CALC_KEEP_TEXT;
  } else {
    const JIX_HVID *ids;
    JIX_MEMINT n;
    object_ids(value, &ids, &n);
    for (JIX_MEMINT i = 0; i < n; ++i) {
      JIX_HEAPVAR *text = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
      if (text) axis_text_set_owner(text, 0);
    }
  }
  // A kept text stays reachable through TICKTEXT. A KEEP_TEXT bit left from an earlier call blocks
  // this deletion too, so a caller that wants the pointer gone clears the bit first.
  if (axis->ticktext && !(axis->calcflags & JIX_AXIS_CALC_KEEP_TEXT)) axis_drop(&axis->ticktext);
}

void JIX_igAxisFreeLevelData(JIX_GR_AXIS_DATA *axis) {
  JIX_MEMINT n = 0;
  JIX_GR_AXIS_LEVEL *levels = axis_levels(axis, &n);
  for (JIX_MEMINT k = 0; k < n; ++k) {
    axis_drop(&levels[k].tickvalues);
    if (JIX_VPTR text = axis_pointee(levels[k].ticktext)) {
      destroy_objects(text);
      // Destroying objects may run a CLEANUP method, so the records are located again before the
      // field is written.
      levels = axis_levels(axis, &n);
      axis_drop(&levels[k].ticktext);
    }
  }
  // This comes last because the records hold the identifiers released in the loop.
  axis_drop(&axis->level_data);
}

}  // extern "C"
