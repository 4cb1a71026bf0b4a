// The labels of a JIXgrPolyline: the label record built from its LABEL_
// properties (order, offsets, positions, orientation and colour of every
// label object) and the update that lays the labels out for a draw and
// cuts the lines around them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/symbol.hpp"

using namespace jix;

namespace {

// POLYLINEFLAGS bits.
constexpr JIX_LONG kKeepTextAlignments = 0x1;  // USE_TEXT_ALIGNMENTS
// While this bit is set, the next update calls the build. The build clears it on entry and, if it
// runs to its end, leaves kLabelGapsStale set so that the placement follows in the same update.
constexpr JIX_LONG kLabelsStale = 0x2;         // rebuild the label record
constexpr JIX_LONG kLabelColorsStale = 0x4;
constexpr JIX_LONG kLabelGapsStale = 0x8;  // place the labels again

// Gives the address of a tagged field inside the object's own data, or null when the structure has
// no such tag. The address is good only while the object stays where it is, so fetch it again
// after a call that may move or delete heap variables.
template <class T> T *field(JIX_HEAPVAR *obj, const char *tag) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_SUPPRESS, nullptr);
  return offset < 0 ? nullptr : reinterpret_cast<T *>(obj->var.value.s.arr->data + offset);
}

JIX_VARIABLE *held(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv ? &hv->var : nullptr;
}

// Asks for the object flag as well as for a live identifier, so a plain pointer heap variable
// found under the identifier is not taken for a label object.
JIX_HEAPVAR *live_object(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ) ? hv : nullptr;
}

bool is_symbol(JIX_HEAPVAR *obj) { return obj && gr_has_class(obj, kPredef_JIXGRSYMBOL); }

bool is_array(const JIX_VARIABLE *v) { return v && (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_FILE); }

// Element count of a held value: its elements, 1 for a scalar, 0 for none.
JIX_LONG64 count_of(const JIX_VARIABLE *v) {
  // An undefined value counts as empty, so a property that was never set and one holding an
  // undefined value both take the default path.
  if (!v || v->type == JIX_TYP_UNDEF) return 0;
  return is_array(v) ? v->value.arr->n_elts : 1;
}

// Element i of a numeric value, as DOUBLE (0 for other types).
double element(const JIX_VARIABLE *v, JIX_LONG64 i) {
  // A scalar lies in the variable itself, so i must then be 0. The callers ensure this by first
  // reducing the index with the result of count_of.
  const char *p = is_array(v) ? reinterpret_cast<const char *>(v->value.arr->data)
                              : reinterpret_cast<const char *>(&v->value);
  switch (v->type) {
    case JIX_TYP_BYTE: return reinterpret_cast<const UCHAR *>(p)[i];
    case JIX_TYP_INT: return reinterpret_cast<const JIX_INT *>(p)[i];
    case JIX_TYP_LONG: return reinterpret_cast<const JIX_LONG *>(p)[i];
    case JIX_TYP_FLOAT: return reinterpret_cast<const float *>(p)[i];
    case JIX_TYP_DOUBLE: return reinterpret_cast<const double *>(p)[i];
    case JIX_TYP_UINT: return reinterpret_cast<const JIX_UINT *>(p)[i];
    case JIX_TYP_ULONG: return reinterpret_cast<const JIX_ULONG *>(p)[i];
    case JIX_TYP_LONG64: return static_cast<double>(reinterpret_cast<const JIX_LONG64 *>(p)[i]);
    case JIX_TYP_ULONG64: return static_cast<double>(reinterpret_cast<const JIX_ULONG64 *>(p)[i]);
    default: return 0;
  }
}

// A per-label byte vector read cyclically; absent: one 0.
struct Bytes {
  const JIX_VARIABLE *v = nullptr;
  JIX_LONG64 n = 0;
  explicit Bytes(JIX_HVID id) : v(held(id)), n(count_of(v)) {}
  // With n = 2, label 3 reads element 1. The second modulo keeps a negative index in range: for i
  // = -1 it gives (-1 + 2) % 2 = 1. With n = 0 the test stops before v, which may be null, is
  // read.
  bool operator[](JIX_LONG64 i) const { return n > 0 && element(v, ((i % n) + n) % n) != 0; }
};

// The vertices of a polyline as its DATA and POLYLINES hold them.
JIX_GR_POLYLINE_DESC polyline_desc(JIX_HEAPVAR *polyline) {
  // Without a usable vertex array the descriptor keeps n_vertices at 0, which the build takes as
  // nothing to label.
  JIX_GR_POLYLINE_DESC desc{};
  desc.n_coords = 2;
  const JIX_HVID *data_id = field<JIX_HVID>(polyline, "DATA");
  JIX_VARIABLE *data = data_id ? held(*data_id) : nullptr;
  // The first dimension counts the coordinates of one vertex: a 3 by 10 array has 30 elements, so
  // n_coords is 3 and n_vertices is 30 / 3 = 10. The test for a positive dimension also guards
  // that division.
  if (is_array(data) && (data->type == JIX_TYP_FLOAT || data->type == JIX_TYP_DOUBLE) &&
      data->value.arr->dim[0] > 0) {
    desc.vertices = data->value.arr->data;
    desc.precision = data->type == JIX_TYP_DOUBLE ? 1 : 0;
    desc.n_coords = static_cast<JIX_LONG>(data->value.arr->dim[0]);
    desc.n_vertices = static_cast<JIX_LONG>(data->value.arr->n_elts / data->value.arr->dim[0]);
  }
  const JIX_HVID *polylines_id = field<JIX_HVID>(polyline, "POLYLINES");
  JIX_VARIABLE *conn = polylines_id ? held(*polylines_id) : nullptr;
  // A list of another type than LONG is left out. A null connectivity then stands for a single
  // line through the vertices in their stored order.
  if (is_array(conn) && conn->type == JIX_TYP_LONG) {
    desc.connectivity = reinterpret_cast<JIX_LONG *>(conn->value.arr->data);
    desc.conn_length = static_cast<JIX_LONG>(conn->value.arr->n_elts);
  }
  return desc;
}

// Whether the group at position group holds only vertices that exist.
bool group_readable(const JIX_GR_POLYLINE_DESC &desc, JIX_LONG64 group) {
  if (!desc.connectivity) return group == 0;
  if (group < 0 || group >= desc.conn_length) return false;
  const JIX_LONG64 m = desc.connectivity[group];
  // A group is its count followed by that many vertex indices. In the list 3,0,1,2 the group at 0
  // fits because 0 + 3 is below the length 4; with a leading 4 it would run past the end and is
  // refused, as is a count of zero or less.
  if (m < 1 || group + m >= desc.conn_length) return false;
  for (JIX_LONG64 j = 1; j <= m; ++j) {
    const JIX_LONG v = desc.connectivity[group + j];
    if (v < 0 || v >= desc.n_vertices) return false;
  }
  return true;
}

void delete_var(JIX_HVID *id) {
  // The identifier may name a variable that is already gone, so it is looked up before the delete.
  // The slot is zeroed either way.
  if (*id && JIX_HeapVarHashFind(*id)) JIX_HeapVarDelete(*id, nullptr, 0);
  *id = 0;
}

JIX_HVID new_long_vector(JIX_LONG64 n) {
  JIX_VPTR v = nullptr;
  // At least one element is made, so n = 0 still gives a real vector. The heap variable steals the
  // temporary's array, and the temporary itself is then released.
  JIX_MakeTempVector(JIX_TYP_LONG, n > 0 ? n : 1, JIX_ARR_FILL_ZERO, &v);
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  JIX_Deltmp(v);
  return hv->hvid;
}

JIX_LONG64 long_capacity(JIX_HVID id) {
  JIX_VARIABLE *v = held(id);
  // A missing or scalar variable has capacity 0, which makes the build allocate a new vector
  // whenever it needs one.
  return is_array(v) ? v->value.arr->n_elts : 0;
}

// The direction of segment s of the polyline at group (differences in single
// precision) and its up vector.
void line_direction(const JIX_GR_POLYLINE_DESC &desc, JIX_LONG64 group, JIX_LONG64 s, float dir[3], float up[3]) {
  // The x axis is the answer when no direction can be computed: a line of one vertex, a point on
  // the last vertex, a segment of zero length or coordinates that are not finite.
  dir[0] = 1, dir[1] = 0, dir[2] = 0;
  const JIX_LONG *indices = desc.connectivity ? desc.connectivity + group + 1 : nullptr;
  // The pointer was moved past the group's count, so index -1 reads that count. Without a list the
  // line has as many points as there are vertices.
  const JIX_LONG64 m = indices ? indices[-1] : desc.n_vertices;
  if (m >= 2 && s + 1 < m) {
    const JIX_LONG64 a = (indices ? indices[s] : s) * desc.n_coords;
    const JIX_LONG64 b = (indices ? indices[s + 1] : s + 1) * desc.n_coords;
    float d[3] = {0, 0, 0};
    // A polyline with two coordinates leaves the third difference at 0, so its direction stays in
    // the xy plane.
    for (int c = 0; c < desc.n_coords && c < 3; ++c)
      d[c] = desc.precision == 1 ? static_cast<float>(static_cast<const double *>(desc.vertices)[b + c] -
                                                      static_cast<const double *>(desc.vertices)[a + c])
                                 : static_cast<const float *>(desc.vertices)[b + c] -
                                       static_cast<const float *>(desc.vertices)[a + c];
    // For a difference of (3, 4, 0) the length is 5 and the direction becomes (0.6, 0.8, 0).
    const double len = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] +
                                 static_cast<double>(d[2]) * d[2]);
    if (len > 0 && std::isfinite(len))
      for (int c = 0; c < 3; ++c) dir[c] = static_cast<float>(d[c] / len);
  }
  JIX_igPerpendicularDir(dir, up);
}

// Gives the label object the polyline's colour (its COLOR replaced).
void take_polyline_color(JIX_HEAPVAR *polyline, JIX_HEAPVAR *obj) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE es{};
  const JIX_HVID color = JIX_igMakeSingleColorPtr(JIX_igGraphicGetColorVar(polyline), 1, MSG_RET, &es);
  // Making the colour may delete or move the label object, so it is found again by its identifier
  // before its fields are touched.
  if (!color || !(obj = live_object(id))) return;
  JIX_HVID *slot = gr_is_text(obj) ? &gr_graphic_part(obj)->color : &gr_symbol_part(obj)->color;
  JIX_HVID old = *slot;
  *slot = color;
  // The old colour goes only after the slot names the new one, so the object does not point at a
  // deleted variable in between. If both identifiers are equal, nothing is deleted.
  if (old != color) delete_var(&old);
  if (gr_is_text(obj))
    JIX_igGraphicSetDirty(obj, 1);
  else
    gr_symbol_part(obj)->flags |= kSymbolChanged;
}

void free_info(JIX_LONG64 *slot) {
  // LABEL_INFO keeps the record's address as a 64-bit integer. Zeroing the slot after the free
  // makes the next build allocate a new record.
  auto *info = reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*slot));
  JIX_ERRSTATE es{};
  if (info) JIX_igPolylineLabelInfoFree(info, 1, MSG_RET, &es);
  *slot = 0;
}

}  // namespace

extern "C" {

void JIX_igPolylineLabelInfoBuild(JIX_HEAPVAR *polyline) {
  auto *flags = field<JIX_LONG>(polyline, "POLYLINEFLAGS");
  auto *label_info = field<JIX_LONG64>(polyline, "LABEL_INFO");
  if (!flags || !label_info) return;
  const JIX_HVID self = polyline->hvid;
  // 1.
  *flags = (*flags & ~kLabelsStale) | kLabelColorsStale;
  const JIX_GR_POLYLINE_DESC desc = polyline_desc(polyline);
  // 2.
  JIX_VARIABLE *labels = held(*field<JIX_HVID>(polyline, "LABEL_OBJECTS"));
  JIX_GR_LABEL_OBJECTS summary;
  // With nothing to label, the record is freed and its slot zeroed; the update then finds no
  // record and returns before placing anything. The stale bit is already cleared, so this outcome
  // is not worked out again at each draw.
  if (!labels || desc.n_vertices <= 0 || !JIX_igLabelObjectsInit(labels, &summary) || summary.n_labels <= 0) {
    free_info(label_info);
    return;
  }
  const JIX_LONG64 n = summary.n_labels;
  // Label objects that are not texts each need a position and a direction in the record, so b
  // sizes the symbol part.
  const JIX_LONG64 b = summary.n_objects - summary.n_texts;
  const JIX_HVID vert_colors = *field<JIX_HVID>(polyline, "VERTCOLORS");
  const bool want_parts = *field<JIX_HVID>(polyline, "PARTCOLORS") || *field<JIX_HVID>(polyline, "PARTHIDE");
  // Without a list, c is the size of the equivalent one: a count and then each vertex. Two labels
  // on 5 vertices give c = 6 and a gapped list of 3 * 2 + 6 = 12 entries.
  const JIX_LONG64 c = desc.conn_length > 0 ? desc.conn_length : desc.n_vertices + 1;

  // 3.
  auto *info = reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*label_info));
  // The record is reused when its label count, symbol count, precision and coordinate count still
  // match, as its arrays are sized and typed by these four. Otherwise it is freed and allocated
  // anew.
  if (info && info->n_labels == n && info->n_symbol_labels == (b > 0 ? b : 0) && info->precision == desc.precision &&
      info->n_coords == desc.n_coords) {
    JIX_ERRSTATE es{};
    JIX_igPolylineLabelInfoFree(info, 0, MSG_LONGJMP, &es);
    // The number of vertices and groups is not part of the reuse test, so the list may have
    // outgrown the buffer. A larger buffer than needed is kept.
    if (long_capacity(info->gapped_conn) < 3 * n + c) {
      delete_var(&info->gapped_conn);
      info->gapped_conn = new_long_vector(3 * n + c);
    }
    delete_var(&info->gap_colors);
    if (vert_colors && held(vert_colors))
      info->gap_colors = JIX_igNewColorArrayVar(vert_colors, 0, static_cast<JIX_LONG>(2 * n));
    // The part index follows the groups the list has now.
    const JIX_LONG64 parts =
        desc.connectivity && want_parts ? n + JIX_GrConnCountPolys(desc.connectivity, desc.conn_length) : 0;
    if (parts == 0)
      delete_var(&info->part_index);
    else if (long_capacity(info->part_index) < parts) {
      delete_var(&info->part_index);
      info->part_index = new_long_vector(parts);
    }
    // Both counters restart at zero because what they described belonged to the previous layout.
    info->gapped_conn_length = 0;
    info->n_gap_vertices = 0;
  } else {
    free_info(label_info);
    info = JIX_igPolylineLabelInfoNew(&desc, n, b, vert_colors && held(vert_colors) ? vert_colors : 0,
                                      want_parts ? 1 : 0);
    if (!info) return;
    *label_info = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(info));
  }

  // 4.
  const Bytes use_color(*field<JIX_HVID>(polyline, "USE_LABEL_COLOR"));
  const Bytes use_orientation(*field<JIX_HVID>(polyline, "USE_LABEL_ORIENTATION"));
  JIX_HVID *offsets_id = field<JIX_HVID>(polyline, "LABEL_OFFSETS");
  JIX_HVID *polylines_id = field<JIX_HVID>(polyline, "LABEL_POLYLINES");
  const JIX_VARIABLE *offsets = held(*offsets_id);
  JIX_LONG64 n_offsets = count_of(offsets);
  // The offsets must be absent, one value for the whole set of labels, or one per label. Another
  // count is reported and the property deleted, so the labels fall back to even spacing and the
  // message is not repeated at the next build.
  if (n_offsets > 1 && n_offsets != n) {
    JIX_Message(JIX_M_COUNT_MISMATCH, MSG_RET, "LABEL_OFFSETS", "LABEL_OBJECTS");
    delete_var(offsets_id);
    offsets = nullptr;
    n_offsets = 0;
  }
  const JIX_VARIABLE *on_lines = held(*polylines_id);
  JIX_LONG64 n_on = count_of(on_lines);
  if (n_on > 1 && n_on != n) {
    JIX_Message(JIX_M_COUNT_MISMATCH, MSG_RET, "LABEL_POLYLINES", "LABEL_OBJECTS");
    delete_var(polylines_id);
    on_lines = nullptr;
    n_on = 0;
  }

  // 5.
  std::vector<JIX_GR_LABEL_SORT_KEY> order(static_cast<size_t>(n));
  for (JIX_LONG64 x = 0; x < n; ++x) {
    const double w = n_on > 0 ? element(on_lines, n_on > 1 ? x : 0) : 0.0;
    // The key keeps the label's own number x next to its polyline, so offsets and objects can
    // still be matched after the sort. A value that is not finite becomes -1, which is no polyline
    // number.
    order[static_cast<size_t>(x)] = {std::isfinite(w) ? static_cast<JIX_LONG>(w) : -1, x};
  }
  // With at most one value the labels share one polyline and are already in order. Otherwise
  // labels of the same polyline must become neighbours, because the steps below work on runs.
  if (n_on > 1) std::qsort(order.data(), order.size(), sizeof order[0], JIX_igLabelPolylineCompare);

  // 6. One record per distinct polyline that exists.
  JIX_LONG64 n_records = 0;
  // Counts the changes of polyline number along the sorted keys. Labels on polylines 2, 0, 2 sort
  // to 0, 2, 2 and need two records.
  for (JIX_LONG64 x = 0; x < n; ++x)
    if (x == 0 || order[static_cast<size_t>(x)].polyline != order[static_cast<size_t>(x - 1)].polyline) ++n_records;
  info->labelled = static_cast<JIX_GR_LABELED_POLYLINE *>(
      JIX_MemAlloc(sizeof(JIX_GR_LABELED_POLYLINE) * static_cast<size_t>(n_records), "Labeled polyline information",
                   MSG_LONGJMP));
  std::memset(static_cast<void *>(info->labelled), 0,
              sizeof(JIX_GR_LABELED_POLYLINE) * static_cast<size_t>(n_records));

  // 7. A polyline number without a group (or with vertices that are gone)
  // gets no record and its labels are left out.
  JIX_LONG64 used = 0;
  for (JIX_LONG64 x = 0; x < n;) {
    const JIX_LONG w = order[static_cast<size_t>(x)].polyline;
    JIX_LONG64 run = 0;
    while (x + run < n && order[static_cast<size_t>(x + run)].polyline == w) ++run;
    // Without a list only polyline 0 exists, and its group starts at 0.
    const JIX_LONG64 group = desc.connectivity ? JIX_GrConnGroupOffset(&desc, w) : (w == 0 ? 0 : -1);
    if (group < 0 || !group_readable(desc, group)) {
      x += run;
      continue;
    }
    JIX_GR_LABELED_POLYLINE &r = info->labelled[info->n_labelled++];
    r.group = group;
    r.lengths = JIX_GrPolylineSegmentLengths(&desc, group, 1, &r.total_length);
    r.n_labels = static_cast<JIX_LONG>(run);
    // The record owns no arrays for its labels: it points at a slice of the shared ones, starting
    // where the previous record's slice ended. This holds because used grows by run only for
    // polylines that get a record.
    r.text_flag = info->text_flag + used;
    r.object_index = info->object_index + used;
    r.offset = info->offset + used;
    r.polyline = w;
    // Without given offsets the labels are spread evenly between the ends: three labels on one
    // line give d = 0.25 and offsets 0.25, 0.5 and 0.75.
    const float d = 1.0f / static_cast<float>(run + 1);
    float spread = 0;
    for (JIX_LONG64 p = 0; p < run; ++p) {
      const JIX_LONG64 index = order[static_cast<size_t>(x + p)].index;
      r.object_index[p] = index;
      spread += d;
      r.offset[p] = n_offsets > 0 ? static_cast<float>(element(offsets, index % n_offsets)) : spread;
    }
    used += run;
    x += run;
  }

  // 8.
  JIX_LONG64 symbol = 0;
  bool first_text_label = true;
  for (JIX_LONG64 k = 0; k < info->n_labelled; ++k) {
    JIX_GR_LABELED_POLYLINE &r = info->labelled[k];
    for (JIX_LONG p = 0; p < r.n_labels; ++p) {
      // For an array each label is an object of its own. Otherwise a single object carries the
      // whole set of labels, and the label number selects one of its strings instead.
      const JIX_LONG64 o = summary.is_array ? r.object_index[p] : 0;
      double P[3] = {0, 0, 0};
      JIX_LONG64 s = 0;
      JIX_GrPolylinePointAtLength(&desc, r.group, r.lengths, r.offset[p], P, nullptr, &s);
      JIX_HEAPVAR *obj = o < summary.n_objects ? live_object(summary.objects[o]) : nullptr;
      const bool text = obj && gr_is_text(obj);
      r.text_flag[p] = text ? 1 : 0;
      float dir[3], up[3];
      line_direction(desc, r.group, s, dir, up);
      const bool keep_orientation = use_orientation[o];
      if (text) {
        const JIX_MEMINT where = summary.is_array ? 0 : static_cast<JIX_MEMINT>(r.object_index[p]);
        JIX_igTextSetLocation(obj, P, desc.n_coords == 3 ? 3 : 2, where);
        if (!(obj = live_object(summary.objects[o]))) continue;
        GrTextView *t = gr_text_part(obj);
        // A single text is met once per string, but its alignment and colour belong to the whole
        // object, so they are set at its first label and not again.
        const bool first = summary.is_array || first_text_label;
        if (!(*flags & kKeepTextAlignments) && first) t->alignment = t->vertical_alignment = 0.5f;
        if (!keep_orientation) {
          // A text with several strings has one baseline for the lot and cannot follow the line at
          // each label. It is laid along the x axis, while a text with one label takes the
          // direction of its segment.
          if (summary.is_array || summary.n_texts == 0 || n == 1) {
            std::memcpy(t->baseline, dir, sizeof dir);
            std::memcpy(t->updir, up, sizeof up);
          } else {
            const float x_axis[3] = {1, 0, 0};
            std::memcpy(t->baseline, x_axis, sizeof x_axis);
            JIX_igPerpendicularDir(x_axis, t->updir);
          }
        }
        JIX_igGraphicSetDirty(obj, 1);
        if (!use_color[o] && first) take_polyline_color(polyline, obj);
        first_text_label = false;
      } else {
        // Symbol slots are filled in the order the labels are visited, not in object order. An
        // object that is gone is no text, so it takes a slot here too; the bound keeps the writes
        // inside the arrays.
        if (symbol < info->n_symbol_labels && info->symbol_position) {
          for (int c = 0; c < 3; ++c) info->symbol_position[3 * symbol + c] = P[c];
          float *sd = info->symbol_direction + 3 * symbol, *su = info->symbol_up + 3 * symbol;
          if (keep_orientation) {
            sd[0] = 1, sd[1] = 0, sd[2] = 0;
            su[0] = 0, su[1] = 1, su[2] = 0;
          } else {
            std::memcpy(sd, dir, sizeof dir);
            std::memcpy(su, up, sizeof up);
          }
        }
        ++symbol;
        if (obj && is_symbol(obj) && !use_color[o]) take_polyline_color(polyline, obj);
      }
      // Setting locations and colours may delete or move the polyline, so it is looked up after
      // the label and the flags pointer is taken again from the object found.
      if (!(polyline = JIX_HeapVarHashFind(self))) return;
      flags = field<JIX_LONG>(polyline, "POLYLINEFLAGS");
    }
  }
  // A rebuilt record is placed at the next update even when no label object
  // reports a change: until then it has no gapped list.
  *flags |= kLabelGapsStale;
}

void JIX_igPolylineLabelsUpdate(JIX_HEAPVAR *polyline, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, int *changed,
                                int action, JIX_ERRSTATE *errstate) {
  int local_changed = 0;
  int &ch = changed ? *changed : local_changed;
  ch = 0;
  const JIX_HVID self = polyline->hvid;
  // 1.
  if (*field<JIX_LONG>(polyline, "POLYLINEFLAGS") & kLabelsStale) {
    JIX_igPolylineLabelInfoBuild(polyline);
    ch = 1;
    if (!(polyline = JIX_HeapVarHashFind(self))) return;
  }
  JIX_GR_POLYLINE_DESC desc = polyline_desc(polyline);
  auto *info =
      reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*field<JIX_LONG64>(polyline, "LABEL_INFO")));
  if (info && (info->precision != desc.precision || info->n_coords != desc.n_coords)) {
    // The data changed under the record: build it again for what is held now.
    JIX_igPolylineLabelInfoBuild(polyline);
    ch = 1;
    if (!(polyline = JIX_HeapVarHashFind(self))) return;
    desc = polyline_desc(polyline);
    info = reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*field<JIX_LONG64>(polyline, "LABEL_INFO")));
  }
  // 2.
  JIX_VARIABLE *labels = held(*field<JIX_HVID>(polyline, "LABEL_OBJECTS"));
  JIX_GR_LABEL_OBJECTS summary;
  if (!info || !labels || !JIX_igLabelObjectsInit(labels, &summary)) return;
  // 3.
  const size_t n_texts = static_cast<size_t>(summary.n_texts > 0 ? summary.n_texts : 1);
  std::vector<double> scale_pairs(2 * n_texts, 1.0);
  std::vector<JIX_GR_CACHE_ENTRY *> layouts(n_texts, nullptr);
  // 4.
  int prepared_changed = 0;
  JIX_igPolylineLabelObjectsPrepare(labels, &summary, dest, view, scale_pairs.data(), layouts.data(),
                                    &prepared_changed, action, errstate);
  if (!(polyline = JIX_HeapVarHashFind(self))) return;
  JIX_LONG *flags = field<JIX_LONG>(polyline, "POLYLINEFLAGS");
  // A changed label object does not need a new record, only a new placement, so just the gap bit
  // is raised.
  if (prepared_changed) {
    ch = 1;
    *flags |= kLabelGapsStale;
  }
  // 5.
  if (*flags & kLabelGapsStale) {
    // Preparing the label objects may have replaced what the polyline holds, so the vertices, the
    // record and the label list are read again instead of taken from the steps above.
    desc = polyline_desc(polyline);
    info = reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*field<JIX_LONG64>(polyline, "LABEL_INFO")));
    labels = held(*field<JIX_HVID>(polyline, "LABEL_OBJECTS"));
    const JIX_VARIABLE *nogaps = held(*field<JIX_HVID>(polyline, "LABEL_NOGAPS"));
    std::vector<UCHAR> bytes;
    for (JIX_LONG64 k = 0, m = count_of(nogaps); k < m; ++k) bytes.push_back(element(nogaps, k) != 0 ? 1 : 0);
    // An unset property becomes one zero byte, so the placement is handed a flag vector with at
    // least one element.
    if (bytes.empty()) bytes.push_back(0);
    const JIX_HVID *vc_id = field<JIX_HVID>(polyline, "VERTCOLORS");
    JIX_VPTR vertex_colors = vc_id ? held(*vc_id) : nullptr;
    const JIX_LONG shading = *field<JIX_LONG>(polyline, "SHADING");
    JIX_HEAPVAR *d = dest ? JIX_HeapVarHashFind(dest->hvid) : nullptr;
    if (info && labels && d)
      JIX_igPolylinePlaceLabels(&desc, info, labels, 0, vertex_colors, bytes.data(),
                                static_cast<JIX_LONG64>(bytes.size()), shading != 0 ? 1 : 0, layouts.data(),
                                scale_pairs.data(), gr_srcdest_data(d));
    *flags &= ~kLabelGapsStale;
  }
}

}  // extern "C"
