// The label properties of a JIXgrPolyline kept by SETPROPERTY: the label
// objects (a text labels one owner at a time) and the polyline number of
// each label.
#include <string>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/gpolyline_internal.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {
namespace {

// Keeps the label properties of a polyline consistent and describes its vertices to other code.
// New label objects are checked as a whole list, copied into private storage, and then marked as
// belonging to the polyline. Label numbers are clamped in place against the polylines that exist
// once the call's properties are set. Held values are reached through ids and looked up again
// after heap calls that may move or delete them.
const JIX_HVID *ids_of(JIX_VPTR v, JIX_MEMINT &n) {
  n = atom_count(v);
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : &v->value.hvid;
}

}  // namespace

// A refused value is recorded in errors and still returns true.
bool polyline_set_label_objects(JIX_HEAPVAR *self, JIX_VPTR value, ItErrors &errors) {
  const JIX_HVID id = self->hvid;
  GrPolylineView *p = gr_polyline_part(self);
  // 1.
  if (value->type != JIX_TYP_OBJREF || (value->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE))) {
    errors.record(JIX_M_REQOBJREF, "LABEL_OBJECTS");
    return true;
  }
  if (atom_count(value) > kAtomMaxElements) {
    errors.record(JIX_M_NOMEMINT64, "LABEL_OBJECTS");
    return true;
  }
  const bool null_scalar = !(value->flags & JIX_VAR_ARRAY) && value->value.hvid == 0;
  // 2. The same objects again store nothing (the labels are still rebuilt).
  if (p->label_objects) {
    JIX_VPTR stored = atom_value(p->label_objects);
    if (!null_scalar && stored && !JIX_igLabelObjectsChanged(stored, value)) return true;
    // The old list is let go before the new one is checked: a text in both lists has this polyline
    // as its subparent, and the test below refuses a text that has one.
    JIX_igLabelObjectsRelease(p, stored);
    if (!(self = atom_live(id))) return false;
    p = gr_polyline_part(self);
  }
  if (null_scalar) return true;
  // 3. Every element must exist; a text may label only this polyline and
  // may not be in a model.
  JIX_MEMINT n = 0;
  const JIX_HVID *ids = ids_of(value, n);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_HEAPVAR *obj = atom_live(ids[i]);
    if (!obj || !(obj->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, "LABEL_OBJECTS");
      return true;
    }
    if (gr_is_text(obj)) {
      const GrTextView *t = gr_text_part(obj);
      const JIX_GR_COMPONENT_DATA *c = gr_component_part(obj);
      if (t->subparent || c->parent) {
        errors.record(JIX_M_GR2_ADDTWOPARENTS, "LABEL_OBJECTS");
        return true;
      }
    }
  }
  JIX_HVID held = 0;
  if (!atom_store_private(held, value, 0, "LABEL_OBJECTS", errors)) return true;
  if (!(self = atom_live(id))) {
    // The polyline vanished during the copy, so nobody would own the new variable; it is deleted
    // here.
    atom_delete(held);
    return false;
  }
  p = gr_polyline_part(self);
  p->label_objects = held;
  ids = ids_of(atom_value(held), n);
  // Texts are marked only after the whole list has passed, so a refused list leaves its texts
  // unmarked.
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_HEAPVAR *obj = atom_live(ids[i]);
    if (obj && (obj->flags & JIX_HV_OBJ) && gr_is_text(obj)) JIX_igTextSetSubParent(obj, id);
  }
  return true;
}

void polyline_check_label_polylines(JIX_HEAPVAR *self) {
  GrPolylineView *p = gr_polyline_part(self);
  JIX_VPTR lp = atom_value(p->label_polylines);
  if (!lp || lp->type != JIX_TYP_LONG) return;
  // Number of polylines: counted from the connectivity, 1 when there is DATA alone, 0 without
  // either.
  JIX_LONG64 n = 0;
  JIX_VPTR conn = atom_value(p->polylines);
  if (conn && (conn->flags & JIX_VAR_ARRAY) && conn->type == JIX_TYP_LONG)
    n = JIX_GrConnCountPolys(reinterpret_cast<const JIX_LONG *>(conn->value.arr->data), conn->value.arr->n_elts);
  else if (atom_value(p->data))
    n = 1;
  JIX_MEMINT count = 0;
  JIX_LONG *d = nullptr;
  JIX_VarGetData(lp, &count, reinterpret_cast<char **>(&d), 0);
  for (JIX_MEMINT i = 0; i < count; ++i) {
    JIX_LONG fixed = d[i];
    // With n = 3 a value of 5 becomes 2 and -4 becomes 0. With n = 0 everything becomes 0, and an
    // element that was 0 already is not reported.
    if (d[i] >= n) fixed = n > 0 ? static_cast<JIX_LONG>(n - 1) : 0;
    if (d[i] < 0) fixed = 0;
    if (fixed == d[i]) continue;
    d[i] = fixed;
    JIX_Message(JIX_M_BADARRAYVAL, MSG_RET, "LABEL_POLYLINES", i);
  }
}

// The pointers in desc are borrowed from the held arrays and hold only while those stay unchanged.
bool polyline_describe(const GrPolylineView *p, JIX_GR_POLYLINE_DESC *desc) {
  *desc = JIX_GR_POLYLINE_DESC{};
  desc->n_coords = 2;
  JIX_VPTR v = atom_value(p->data);
  if (!v || !(v->flags & JIX_VAR_ARRAY) || v->value.arr->dim[0] <= 0) return false;
  const JIX_ARRAY *a = v->value.arr;
  desc->vertices = a->data;
  desc->precision = v->type == JIX_TYP_DOUBLE ? 1 : 0;
  desc->n_coords = static_cast<JIX_LONG>(a->dim[0]);
  // A [3, 10] array gives 3 coordinates and 30 / 3 = 10 vertices.
  desc->n_vertices = static_cast<JIX_LONG>(a->n_elts / a->dim[0]);
  if (JIX_VPTR c = atom_value(p->polylines); c && (c->flags & JIX_VAR_ARRAY) && c->type == JIX_TYP_LONG) {
    desc->connectivity = reinterpret_cast<JIX_LONG *>(c->value.arr->data);
    desc->conn_length = static_cast<JIX_LONG>(c->value.arr->n_elts);
  }
  desc->renderer_flag = 1;
  return true;
}

}  // namespace jix
