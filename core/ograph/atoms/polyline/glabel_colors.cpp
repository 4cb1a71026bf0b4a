// The colours a polyline's labels take from the vertex colours under them.
#include "ograph/atoms/polyline/glabel_geom.hpp"

namespace {

constexpr JIX_LONG kLabelColorsStale = 0x4;   // POLYLINEFLAGS: recompute the label colours
constexpr JIX_LONG kLabelVertexColor = 0x10;  // POLYLINEFLAGS: LABEL_USE_VERTEX_COLOR

template <class T> T *field(JIX_HEAPVAR *obj, const char *tag) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_SUPPRESS, nullptr);
  return offset < 0 ? nullptr : reinterpret_cast<T *>(obj->var.value.s.arr->data + offset);
}

// Gives null both for a null id and for one whose variable is gone.
JIX_VARIABLE *held(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv ? &hv->var : nullptr;
}

bool is_array(const JIX_VARIABLE *v) { return v && (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_FILE); }

}  // namespace

extern "C" {

// Rebuilds the array with one colour per label, each mixed from the two vertices around the label.
// The label record must already hold the labels' offsets and the lengths along each line.
void JIX_igPolylineLabelColors(JIX_HEAPVAR *polyline) {
  auto *flags = field<JIX_LONG>(polyline, "POLYLINEFLAGS");
  auto *label_info = field<JIX_LONG64>(polyline, "LABEL_INFO");
  if (!flags || !label_info) return;
  *flags &= ~kLabelColorsStale;
  // The record's address is stored in the instance as a 64-bit integer.
  auto *info = reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(*label_info));
  if (!info) return;
  // The old colours are freed before the option is tested, so switching vertex colours off also
  // removes them.
  if (info->label_colors) JIX_MemFree(info->label_colors, "Label colors", MSG_LONGJMP);
  info->label_colors = nullptr;
  if (!(*flags & kLabelVertexColor)) return;
  const JIX_HVID *data_id = field<JIX_HVID>(polyline, "DATA");
  const JIX_HVID *colors_id = field<JIX_HVID>(polyline, "VERTCOLORS");
  JIX_VARIABLE *data = data_id ? held(*data_id) : nullptr;
  JIX_VARIABLE *colors = colors_id ? held(*colors_id) : nullptr;
  if (!is_array(data) || !colors) return;
  if (data->type != JIX_TYP_FLOAT && data->type != JIX_TYP_DOUBLE) return;

  // The vertices as the label record was built for them.
  JIX_GR_POLYLINE_DESC desc{};
  // The descriptor borrows the vertex and connectivity memory and owns neither.
  desc.vertices = data->value.arr->data;
  desc.precision = data->type == JIX_TYP_DOUBLE ? 1 : 0;
  desc.n_coords = static_cast<JIX_LONG>(data->value.arr->dim[0]);
  if (desc.n_coords != 2 && desc.n_coords != 3) return;
  desc.n_vertices = static_cast<JIX_LONG>(data->value.arr->n_elts / desc.n_coords);
  const JIX_HVID *polylines_id = field<JIX_HVID>(polyline, "POLYLINES");
  JIX_VARIABLE *conn = polylines_id ? held(*polylines_id) : nullptr;
  if (is_array(conn) && conn->type == JIX_TYP_LONG) {
    desc.connectivity = reinterpret_cast<JIX_LONG *>(conn->value.arr->data);
    desc.conn_length = static_cast<JIX_LONG>(conn->value.arr->n_elts);
  }

  const JIX_LONG64 n = info->n_labels;
  // At least one element is allocated, even when there are no labels.
  info->label_colors = static_cast<JIX_GR_COLOR *>(
      JIX_MemAlloc(sizeof(JIX_GR_COLOR) * static_cast<size_t>(n > 0 ? n : 1), "Label colors", MSG_LONGJMP));
  // This index runs on across all the polylines, because the colours are stored in one list.
  JIX_LONG64 label = 0;
  for (JIX_LONG64 k = 0; k < info->n_labelled; ++k) {
    const JIX_GR_LABELED_POLYLINE &r = info->labelled[k];
    // The group is the position of a count, with its vertex indices after it. For the list 3, 7,
    // 8, 9, 2, 4, 5 and group 4, indices points at the 4 and indices[-1] gives m = 2.
    const JIX_LONG *indices = desc.connectivity && r.group >= 0 ? desc.connectivity + r.group + 1 : nullptr;
    const JIX_LONG64 m = indices ? indices[-1] : desc.n_vertices;
    for (JIX_LONG p = 0; p < r.n_labels && label < n; ++p, ++label) {
      JIX_GR_COLOR &out = info->label_colors[label];
      out = JIX_GR_COLOR{};
      // A label that can't be placed keeps the zeroed colour but still uses up its slot, so later
      // labels stay in step.
      if (!r.lengths || m < 1 || (desc.connectivity && r.group < 0)) continue;
      double t = 0;
      JIX_LONG64 s = 0;
      JIX_GrPolylinePointAtLength(&desc, r.group, r.lengths, r.offset[p], nullptr, &t, &s);
      // On the last vertex there is no next one, so the same vertex serves for both ends.
      const JIX_LONG64 next = s + 1 < m ? s + 1 : s;
      JIX_GR_COLOR a{}, b{};
      // With connectivity, s is a position within the polyline and has to be turned into a vertex
      // number first.
      JIX_igColorFromArray(&a, colors, static_cast<JIX_LONG>(indices ? indices[s] : s), 0);
      JIX_igColorFromArray(&b, colors, static_cast<JIX_LONG>(indices ? indices[next] : next), 0);
      // The fraction t is how far the label lies from vertex s towards the next one, so 0.25 is a
      // quarter of the way.
      JIX_igColorInterpolate(&a, &b, static_cast<float>(t), &out);
    }
  }
}

}  // extern "C"
