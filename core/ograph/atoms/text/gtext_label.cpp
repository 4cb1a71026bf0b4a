// Label geometry on text objects: the anchor and padded box of one label for
// cutting gaps into labelled lines, and the label lists through which
// contour labels address their strings.
#include <cmath>
#include <cstring>

#include "ograph/atoms/text/gtext.hpp"
#include "ograph/render/ds/ds_text.hpp"

using namespace jix;

extern "C" {

// Computes the anchor and padded box of one label in data space, and gives one way to reach label
// strings whether one text object holds them or an array of objects does. The anchor is written
// even when there is no layout entry; the box is then left untouched, so the caller must not read
// it. A label list is filled first and then queried; it borrows pointers into the caller's
// variable and the heap, so it must not outlive them.
void JIX_igTextLabelPlacement(JIX_HEAPVAR *text, JIX_MEMINT index, JIX_GR_CACHE_ENTRY *entry,
                              const double char_dims[2], JIX_GR_SRCDEST_DATA *dest, double location[3],
                              double padding, double box[24]) {
  const GrTextView &t = *gr_text_part(text);
  // 1.
  location[0] = location[1] = location[2] = 0;
  JIX_MEMINT count = 0;
  int per = 3;
  double *loc = nullptr;
  JIX_igTextGetLocations(t.locations, index, &count, &per, &loc);
  if (loc && index >= 0 && index < count)
    for (int k = 0; k < per && k < 3; ++k) location[k] = loc[k];
  // 2.
  if (!entry || !entry->object) return;
  const auto *rec = static_cast<const TextCacheRecord *>(entry->object);
  if (index < 0 || index >= rec->count || !rec->items[index]) return;
  // 3.
  JIX_DS_CONTEXT *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(dest->dev));
  float e[8] = {};
  if (ctx && ctx->table && ctx->table->GetTextDimensions) ctx->table->GetTextDimensions(ctx, rec->items[index], e);
  double b[3], u[3];
  JIX_igTextBaselineUpdir(t.baseline, t.updir, 0, (t.textflags & kTextOnGlass) ? 1 : 0, b, u);
  // The normal is baseline x updir: (1,0,0) and (0,1,0) give (0,0,1). It gives the flat label a
  // thickness, and is scaled to length 1 so that the padding is the same along it.
  double n[3] = {b[1] * u[2] - b[2] * u[1], b[2] * u[0] - b[0] * u[2], b[0] * u[1] - b[1] * u[0]};
  const double len = JIX_igSafeLength3(n);
  if (len > 0 && len != 1)
    for (double &c : n) c /= len;
  // 4 to 6.
  const double advance = e[2] * char_dims[0], height = e[6] * char_dims[1], pad = padding * e[6] * char_dims[1];
  const double a = t.alignment, va = t.vertical_alignment;
  for (int k = 0; k < 3; ++k) {
    const double wv = advance * b[k], hv = height * u[k];
    // Half alignment with an advance of 4 and a pad of 0.1 puts the left edge 2.1 before the
    // anchor and the right edge 2.1 after it.
    const double l = location[k] - a * wv - pad * b[k];
    const double r = location[k] + (1 - a) * wv + pad * b[k];
    const double bottom = -va * hv - pad * u[k], top = (1 - va) * hv + pad * u[k];
    const double c[4] = {l + bottom, r + bottom, r + top, l + top};
    for (int i = 0; i < 4; ++i) {
      // Corners 0 to 3 run lower left, lower right, upper right, upper left on the normal's side;
      // 4 to 7 repeat them behind.
      box[3 * i + k] = c[i] + pad * n[k];
      box[3 * (i + 4) + k] = c[i] - pad * n[k];
    }
  }
}

int JIX_igLabelListInit(JIX_VPTR labels, JIX_LABEL_LIST *list) {
  std::memset(list, 0, sizeof *list);
  if (!labels || labels->type == JIX_TYP_UNDEF) return 0;
  if (labels->flags & JIX_VAR_ARRAY) {
    list->is_array = 1;
    list->object_count = labels->value.arr->n_elts;
    list->objects = reinterpret_cast<const JIX_HVID *>(labels->value.arr->data);
    list->label_count = list->object_count;
    // Each object of an array supplies its first string as one label.
    list->string_count = 1;
    return 1;
  }
  list->object_count = 1;
  list->objects = &labels->value.hvid;
  JIX_HEAPVAR *obj = labels->type == JIX_TYP_OBJREF && labels->value.hvid ? JIX_HeapVarHashFind(labels->value.hvid)
                                                                          : nullptr;
  if (!obj || !(obj->flags & JIX_HV_OBJ) || !gr_is_text(obj)) return 0;
  const JIX_HVID strings = gr_text_part(obj)->strings;
  // No strings at all is a valid, empty list; an identifier that no longer resolves is a failure.
  if (strings && !JIX_HeapVarHashFind(strings)) return 0;
  JIX_MEMINT n = 0;
  list->strings = JIX_igTextGetStrings(strings, &n);
  list->label_count = list->string_count = n;
  return 1;
}

JIX_STRING *JIX_igLabelListGetString(JIX_VPTR, const JIX_LABEL_LIST *list, JIX_LONG64 index) {
  if (!list || index < 0) return nullptr;
  if (list->is_array) {
    if (index >= list->object_count) return nullptr;
    JIX_HEAPVAR *obj = JIX_HeapVarHashFind(list->objects[index]);
    if (!obj || !(obj->flags & JIX_HV_OBJ) || !gr_is_text(obj)) return nullptr;
    JIX_MEMINT n = 0;
    return JIX_igTextGetStrings(gr_text_part(obj)->strings, &n);
  }
  // The strings pointer was taken when the list was filled, so the text object must still exist
  // before it is used.
  if (!list->objects || !JIX_HeapVarHashFind(list->objects[0])) return nullptr;
  if (index >= list->string_count || !list->strings) return nullptr;
  return list->strings + index;
}

}  // extern "C"
