// Labels along polylines, the part that talks to the label objects: the
// summary of a LABEL_OBJECTS value, the layout of its texts for a
// destination, and the placement that turns each label into a box and cuts
// the lines around the boxes. The polyline and the contour share it.
#include <vector>

#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/symbol.hpp"

using namespace jix;

namespace {

// Null for identifier 0, for a heap variable that is gone and for one that is not an object, so
// callers need a single test.
JIX_HEAPVAR *live_object(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ) ? hv : nullptr;
}

bool is_symbol(JIX_HEAPVAR *obj) { return obj && gr_has_class(obj, kPredef_JIXGRSYMBOL); }

}  // namespace

extern "C" {

int JIX_igLabelObjectsInit(JIX_VPTR labels, JIX_GR_LABEL_OBJECTS *summary) {
  *summary = JIX_GR_LABEL_OBJECTS{};
  if (!labels || labels->type != JIX_TYP_OBJREF) return 0;
  if ((labels->flags & JIX_VAR_ARRAY) && !(labels->flags & JIX_VAR_FILE)) {
    JIX_ARRAY *arr = labels->value.arr;
    summary->is_array = 1;
    summary->n_objects = arr->n_elts;
    // Points into the array itself, not a copy: the summary is good only while labels keeps its
    // data.
    summary->objects = reinterpret_cast<JIX_HVID *>(arr->data);
    summary->n_labels = arr->n_elts;
    summary->n_strings = 1;
    for (JIX_LONG64 k = 0; k < summary->n_objects; ++k) {
      JIX_HEAPVAR *obj = live_object(summary->objects[k]);
      // Dead entries still count in n_objects. For text, symbol, dead, text: n_objects is 4,
      // n_texts 2 and n_texts_symbols 3.
      if (!obj) continue;
      if (gr_is_text(obj)) {
        ++summary->n_texts;
        ++summary->n_texts_symbols;
      } else if (is_symbol(obj)) {
        ++summary->n_texts_symbols;
      }
    }
    return 1;
  }
  summary->n_objects = 1;
  summary->objects = &labels->value.hvid;
  JIX_HEAPVAR *obj = live_object(labels->value.hvid);
  if (!obj) return 0;
  if (gr_is_text(obj)) {
    const JIX_HVID strings = gr_text_part(obj)->strings;
    // A text without strings (identifier 0) passes; an identifier whose heap variable is gone
    // fails.
    if (strings && !JIX_HeapVarHashFind(strings)) return 0;
    JIX_MEMINT n = 0;
    summary->n_texts = summary->n_texts_symbols = 1;
    summary->strings = JIX_igTextGetStrings(strings, &n);
    // A single text supplies one label per string, so object_index then holds string indices.
    summary->n_strings = summary->n_labels = n;
    return 1;
  }
  if (is_symbol(obj)) summary->n_texts_symbols = 1;
  summary->n_labels = 1;
  return 1;
}

JIX_LONG64 JIX_igPolylineLabelObjectsPrepare(JIX_VPTR, const JIX_GR_LABEL_OBJECTS *summary, JIX_HEAPVAR *dest,
                                             JIX_HEAPVAR *view, double *scale_pairs, JIX_GR_CACHE_ENTRY **layouts,
                                             int *changed, int action, JIX_ERRSTATE *errstate) {
  *changed = 0;
  if (!summary->objects || !dest || !view) return 0;
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  // The identifiers first: laying a text out may move the heap around.
  const std::vector<JIX_HVID> ids(summary->objects, summary->objects + summary->n_objects);
  JIX_LONG64 n = 0;
  for (const JIX_HVID id : ids) {
    JIX_HEAPVAR *obj = live_object(id);
    if (!obj) continue;
    if (gr_is_text(obj)) {
      // The loop goes on rather than stopping, because symbols further on still have to be checked
      // for changes.
      if (n >= summary->n_texts) continue;
      // Looked up afresh for each text, since the previous layout may have moved or removed them;
      // if either is missing the layout is null.
      dest = JIX_HeapVarHashFind(dest_id);
      view = JIX_HeapVarHashFind(view_id);
      double *pair = scale_pairs + 2 * n;
      pair[0] = pair[1] = 1.0;
      int recomputed = 0;
      layouts[n] = dest && view ? JIX_igTextLayout(obj, dest, view, pair, -1, &recomputed, action, errstate)
                                : nullptr;
      if (recomputed) *changed = 1;
      // Counted even when the layout is null, so that n stays the ordinal the placement computes
      // for the same text.
      ++n;
    } else if (is_symbol(obj) && (gr_symbol_part(obj)->flags & kSymbolChanged)) {
      *changed = 1;
    }
  }
  return n;
}

void JIX_igPolylinePlaceLabels(const JIX_GR_POLYLINE_DESC *desc, JIX_GR_LABEL_INFO *info, JIX_VPTR labels,
                               int keep_gaps, JIX_VPTR vertex_colors, const UCHAR *nogaps, JIX_LONG64 n_nogaps,
                               int gouraud, JIX_GR_CACHE_ENTRY *const *layouts, const double *scale_pairs,
                               JIX_GR_SRCDEST_DATA *dest) {
  JIX_GR_LABEL_OBJECTS summary;
  if (!info || !JIX_igLabelObjectsInit(labels, &summary)) return;
  const JIX_LONG64 n = info->n_labels;
  // Boxes start with valid 0, so each continue in the label loop below leaves a label that cuts no
  // gap.
  std::vector<JIX_GR_LABEL_BOX> boxes(static_cast<size_t>(n > 0 ? n : 0), JIX_GR_LABEL_BOX{});

  // The layouts are in object order: the layout of object o follows the
  // texts before it. Labels come in label order, so look them up by object.
  std::vector<JIX_LONG64> text_ordinal(static_cast<size_t>(summary.n_objects), -1);
  // Must count texts the way JIX_igPolylineLabelObjectsPrepare does. For text, symbol, text the
  // ordinals are 0, -1, 1, so object 2 uses layouts[1] and scale_pairs[2], [3].
  for (JIX_LONG64 k = 0, t = 0; k < summary.n_objects; ++k) {
    JIX_HEAPVAR *obj = live_object(summary.objects[k]);
    if (obj && gr_is_text(obj) && t < summary.n_texts) text_ordinal[static_cast<size_t>(k)] = t++;
  }
  static const double kUnitScale[2] = {1.0, 1.0};

  JIX_LONG64 label = 0, symbol = 0;
  for (JIX_LONG64 r = 0; r < info->n_labelled && info->labelled; ++r) {
    const JIX_GR_LABELED_POLYLINE &rec = info->labelled[r];
    // label runs on across the records, in step with boxes, and n bounds it should the records
    // hold more labels than info.
    for (JIX_LONG p = 0; p < rec.n_labels && label < n; ++p, ++label) {
      JIX_GR_LABEL_BOX &box = boxes[static_cast<size_t>(label)];
      const bool text_label = rec.text_flag[p] == 1;
      const JIX_LONG64 symbol_at = symbol;
      // Advanced before a check can skip the label: the symbol arrays have an entry for each
      // symbol label, so if the first symbol is dead the second must still read entry 1.
      if (!text_label) ++symbol;
      // With a single object, object_index is a string index, so the object is 0.
      const JIX_LONG64 o = summary.is_array ? rec.object_index[p] : 0;
      if (o < 0 || o >= summary.n_objects) continue;
      JIX_HEAPVAR *obj = live_object(summary.objects[o]);
      if (!obj) continue;  // gone behind the line's back: no gap
      if (text_label) {
        const JIX_LONG64 t = text_ordinal[static_cast<size_t>(o)];
        if (t < 0 || !gr_is_text(obj)) continue;
        // A text in an array contributes its first string; a single text, the string belonging to
        // this label.
        const JIX_MEMINT index = summary.is_array ? 0 : static_cast<JIX_MEMINT>(rec.object_index[p]);
        double corners[24] = {};
        // Without a destination there is no layout to measure.
        JIX_igTextLabelPlacement(obj, index, layouts && dest ? layouts[t] : nullptr,
                                 scale_pairs ? scale_pairs + 2 * t : kUnitScale, dest, box.position,
                                 JIX_GR_LABEL_MARGIN, corners);
        for (int c = 0; c < 8; ++c)
          for (int k = 0; k < 3; ++k) box.corners[c][k] = corners[3 * c + k];
        box.valid = 1;
      } else {
        // Without symbol labels symbol_position is null, and the ordinal must lie within the three
        // symbol arrays.
        if (!is_symbol(obj) || symbol_at >= info->n_symbol_labels || !info->symbol_position) continue;
        const double *at = info->symbol_position + 3 * symbol_at;
        for (int k = 0; k < 3; ++k) box.position[k] = at[k];
        JIX_igSymbolLabelBox(gr_symbol_part(obj), box.position, info->symbol_direction + 3 * symbol_at,
                             info->symbol_up + 3 * symbol_at, JIX_GR_LABEL_MARGIN, box.corners);
        box.valid = 1;
      }
    }
  }
  // Runs even when no box is valid, because the gapped connectivity is produced there.
  JIX_igPolylineCutLabelGaps(desc, info, boxes.data(), summary.is_array, keep_gaps, vertex_colors, nogaps, n_nogaps,
                             gouraud);
}

}  // extern "C"
