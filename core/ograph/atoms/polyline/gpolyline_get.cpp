// JIXgrPolyline: GETPROPERTY, its ALL structure and the shapes of that
// structure's tags.
#include <cstring>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/polyline/gpolyline_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using GetKw = GrPolylineGetKw;

// Answers property queries on a polyline and builds the structure returned for ALL. A query brings
// shared data up to date, shapes the ALL tags from the values held, makes the structure, and then
// fills the keyword outputs and the structure from one snapshot of the instance. Shaping and
// filling must see the same state, because the copies take their byte counts from the stored
// values and not from the fields. Both steps find their fields through a table of tag positions
// passed by the caller, and both end by handing the graphic's own part to the graphic routine.
const std::vector<JIX_KW_ITEM> &get_table() {
// An entry has no "given" flag, only the offset of an output variable in the record; the code that
// fills the outputs treats a null pointer there as a keyword that was not asked for.
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  // Built on the first call and not changed afterwards, so the pointer that gr_polyline_get_table
  // takes from data() stays valid for the rest of the run.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_get_entries(),
      {O("ANTIALIAS", antialias), O("DATA", data), O("DOUBLE", dbl), O("LABEL_NOGAPS", label_nogaps),
       O("LABEL_OBJECTS", label_objects), O("LABEL_OFFSETS", label_offsets), O("LABEL_POLYLINES", label_polylines),
       O("LABEL_USE_VERTEX_COLOR", label_use_vertex_color), O("LINESTYLE", linestyle), O("PART_COLORS", part_colors),
       O("PART_HIDE", part_hide), O("POLYLINES", polylines), O("SHADING", shading), O("SYMBOL", symbol),
       O("THICK", thick), O("USE_LABEL_COLOR", use_label_color), O("USE_LABEL_ORIENTATION", use_label_orientation),
       O("USE_TEXT_ALIGNMENTS", use_text_alignments), O("VERT_COLORS", vert_colors)});
#undef O
  return t;
}

// The 36 tags of the ALL structure, in their order.
enum AllTag {
  // A value here is the index of its row in kTags, so the two lists must change together: kAlpha
  // is 0 and selects ALPHA_CHANNEL, kZRange is 35 and selects ZRANGE.
  kAlpha,
  kAntialias,
  kClip,
  kColor,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kDouble,
  kHide,
  kNogaps,
  kObjects,
  kOffsets,
  kLabelPolylines,
  kUseVertColor,
  kLinestyle,
  kName,
  kPalette,
  kParent,
  kPartColors,
  kPartHide,
  kPolylines,
  kShader,
  kShading,
  kSymbol,
  kThick,
  kUseColor,
  kUseOrient,
  kTextAlign,
  kVertColors,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Checks the count, not the order: two swapped names would still compile and send values to each
// other's fields.
static_assert(kAllCount == 36);

// These rows give names and base types without dimensions. Shaping works on a separate list made
// from them, where it adds dimensions and may turn PART_COLORS, PART_HIDE and VERT_COLORS into
// LONG.
const AtomAllTag kTags[kAllCount] = {
    {"ALPHA_CHANNEL", JIX_TYP_FLOAT},
    {"ANTIALIAS", JIX_TYP_LONG},
    {"CLIP_PLANES", JIX_TYP_DOUBLE},
    {"COLOR", JIX_TYP_BYTE},
    {"COMPONENT_VERSION", JIX_TYP_INT},
    {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
    {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
    {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
    {"DOUBLE", JIX_TYP_LONG},
    {"HIDE", JIX_TYP_LONG},
    {"LABEL_NOGAPS", JIX_TYP_BYTE},
    {"LABEL_OBJECTS", JIX_TYP_OBJREF},
    {"LABEL_OFFSETS", JIX_TYP_FLOAT},
    {"LABEL_POLYLINES", JIX_TYP_LONG},
    {"LABEL_USE_VERTEX_COLOR", JIX_TYP_BYTE},
    {"LINESTYLE", JIX_TYP_LONG},
    {"NAME", JIX_TYP_STRING},
    {"PALETTE", JIX_TYP_OBJREF},
    {"PARENT", JIX_TYP_OBJREF},
    {"PART_COLORS", JIX_TYP_BYTE},
    {"PART_HIDE", JIX_TYP_BYTE},
    {"POLYLINES", JIX_TYP_LONG},
    {"SHADER", JIX_TYP_OBJREF},
    {"SHADING", JIX_TYP_LONG},
    {"SYMBOL", JIX_TYP_OBJREF},
    {"THICK", JIX_TYP_FLOAT},
    {"USE_LABEL_COLOR", JIX_TYP_BYTE},
    {"USE_LABEL_ORIENTATION", JIX_TYP_BYTE},
    {"USE_TEXT_ALIGNMENTS", JIX_TYP_BYTE},
    {"VERT_COLORS", JIX_TYP_BYTE},
    {"XCOORD_CONV", JIX_TYP_DOUBLE},
    {"XRANGE", JIX_TYP_DOUBLE},
    {"YCOORD_CONV", JIX_TYP_DOUBLE},
    {"YRANGE", JIX_TYP_DOUBLE},
    {"ZCOORD_CONV", JIX_TYP_DOUBLE},
    {"ZRANGE", JIX_TYP_DOUBLE},
};

// The shape of a stored value as an ALL tag: a stored array keeps its
// element count (a one-dimensional list), a stored scalar stays a scalar.
void count_shape(JIX_STRUCT_TAG_DEF &tag, JIX_VPTR v, JIX_MEMINT dims[2]) {
  // An absent or scalar value leaves the tag untouched, so the field keeps the form given by its
  // row in the tag table.
  if (!v || !(v->flags & JIX_VAR_ARRAY)) return;
  // The first entry is the number of dimensions and the second the extent: a stored [2, 3] array
  // has 6 elements and becomes {1, 6}.
  dims[0] = 1;
  dims[1] = v->value.arr->n_elts;
  // The tag points into the caller's storage rather than holding a copy, so dims has to outlive
  // the making of the structure.
  tag.dims = dims;
}

// Copies the bytes of a stored value into its ALL field (its type is the
// tag's type: every stored value was converted to it).
void copy_into(JIX_VPTR all, int index, JIX_VPTR v) {
  // With nothing stored the field keeps what it had when the structure was made; callers that want
  // -1 for an absent value write it themselves.
  if (!v) return;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  // The size comes from the value: the whole byte length of an array, or the size of the type for
  // a scalar. The field must have been shaped from this same value, or the copy would run past its
  // end.
  const size_t bytes = (v->flags & JIX_VAR_ARRAY) ? static_cast<size_t>(v->value.arr->arr_len)
                                                  : static_cast<size_t>(JIX_TypeSizeFunc(v->type));
  std::memcpy(all_field<char>(all, index), data, bytes);
}

// OBJREF values copied into ALL, their references counted.
void copy_refs_into(JIX_VPTR all, int index, JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_OBJREF) return;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  auto *dst = all_field<JIX_HVID>(all, index);
  std::memcpy(dst, data, static_cast<size_t>(n) * sizeof(JIX_HVID));
  // The byte copy above creates a second holder of each reference without telling the heap, so the
  // count is raised by hand. Zero entries are null references and have nothing to count.
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (dst[i]) JIX_HeapIncrRefCount(&dst[i], 1);
}

void store_byte(JIX_VPTR out, UCHAR value) { JIX_StoreScalar(out, JIX_TYP_BYTE, &value); }
void store_float(JIX_VPTR out, float value) { JIX_StoreScalar(out, JIX_TYP_FLOAT, &value); }
void store_null_ref(JIX_VPTR out) {
  JIX_HVID none = 0;
  JIX_StoreScalar(out, JIX_TYP_OBJREF, &none);
}

}  // namespace

// The initialisers go by position, so they must follow the field order of GrPolylineAllTags; the
// inner braces are the graphic's tags. All entries are plain indices, and a swapped pair would
// compile and misplace values.
const GrPolylineAllTags kPolylineAllTags{
    {{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd, kPalette, kShader, kXConv,
      kXRange, kYConv, kYRange, kZConv, kZRange}},
    kAntialias,
    kDouble,
    kNogaps,
    kObjects,
    kOffsets,
    kLabelPolylines,
    kUseVertColor,
    kLinestyle,
    kPartColors,
    kPartHide,
    kPolylines,
    kShading,
    kSymbol,
    kThick,
    kUseColor,
    kUseOrient,
    kTextAlign,
    kVertColors};

// Hands out the static table itself: the caller does not own it and must not free it. count
// receives 36.
const AtomAllTag *gr_polyline_all_tags(int *count) {
  *count = kAllCount;
  return kTags;
}

const JIX_KW_ITEM *gr_polyline_get_table() { return get_table().data(); }

// Parses the keywords, shapes and makes ALL when it was asked for, and passes the filling to
// atom_get_all as a callback.
void gr_polyline_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = PolylineMethods::self(argv[0]);
  const JIX_HVID id = self->hvid;
  // Shared data changed by another user first (ranges, precision, the
  // connectivity checked again), so that ALL is shaped for what is held.
  polyline_sync_shared_data(self);
  // The sync may touch the heap, so the instance is looked up again from its id instead of
  // trusting the pointer taken before.
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_VPTR all = nullptr;
  if (kw.g.gr.it.all) {
    AtomAllList tags(kTags, kAllCount);
    // Storage for the dimension arrays that the patched tags point to; it must stay in scope until
    // tags.make() has read them.
    GrPolylineTagDims dims{};
    JIX_igPolylineSetTagDims(self, &dims, &kPolylineAllTags, tags.data());
    all = tags.make();
  }
  // The callback refers to locals of this call, so it must run before the call returns. kw is a
  // structured binding and is passed in through its address.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    // Without ALL both the structure and the tag table are null, and only the keyword outputs are
    // filled.
    JIX_igPolylineGetProperty(self, record, all, all ? &kPolylineAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Changes tag_list in place to fit the values held now. It has to run after the shared data is
// synced, since that may repair POLYLINES, and before the structure is made.
void JIX_igPolylineSetTagDims(JIX_HEAPVAR *self, GrPolylineTagDims *dims, const GrPolylineAllTags *tags,
                              JIX_STRUCT_TAG_DEF *tag_list) {
  const GrPolylineView *p = gr_polyline_part(self);
  count_shape(tag_list[tags->label_nogaps], atom_value(p->label_nogaps), dims->label_nogaps);
  count_shape(tag_list[tags->label_offsets], atom_value(p->label_offsets), dims->label_offsets);
  count_shape(tag_list[tags->label_polylines], atom_value(p->label_polylines), dims->label_polylines);
  count_shape(tag_list[tags->polylines], atom_value(p->polylines), dims->polylines);
  count_shape(tag_list[tags->use_label_color], atom_value(p->use_label_color), dims->use_label_color);
  count_shape(tag_list[tags->use_label_orientation], atom_value(p->use_label_orientation),
              dims->use_label_orientation);
  // Object lists: their first dimension.
  auto first_dim = [](JIX_STRUCT_TAG_DEF &tag, JIX_VPTR v, JIX_MEMINT d[2]) {
    if (!v || !(v->flags & JIX_VAR_ARRAY)) return;
    d[0] = 1;
    d[1] = v->value.arr->dim[0];
    tag.dims = d;
  };
  first_dim(tag_list[tags->label_objects], atom_value(p->label_objects), dims->label_objects);
  first_dim(tag_list[tags->symbol], atom_value(p->psymbol), dims->symbol);
  // PART_HIDE: its element count, a LONG scalar when absent.
  if (JIX_VPTR v = atom_value(p->parthide))
    count_shape(tag_list[tags->part_hide], v, dims->part_hide);
  else
    tag_list[tags->part_hide].type = type_code(JIX_TYP_LONG);
  // Colours: [channels, colours], a LONG scalar when absent.
  auto colour_shape = [](JIX_STRUCT_TAG_DEF &tag, JIX_VPTR v, JIX_MEMINT d[3]) {
    if (!v) {
      // The fill step writes a LONG -1 when no colours are stored, which would not fit the BYTE
      // field of the tag table, so the type changes here.
      tag.type = type_code(JIX_TYP_LONG);
      return;
    }
    if (!(v->flags & JIX_VAR_ARRAY)) return;
    const JIX_ARRAY *a = v->value.arr;
    // The layout is the number of dimensions, then the extents. A [3, 5] array gives {2, 3, 5}, a
    // vector of 7 gives {1, 7, 0}, and a [3, 5, 2] array is folded to {2, 3, 10}, as 30 / 3 is 10.
    d[0] = a->n_dim >= 2 ? 2 : 1;
    d[1] = a->dim[0];
    d[2] = a->n_dim >= 2 ? a->n_elts / a->dim[0] : 0;
    tag.dims = d;
  };
  colour_shape(tag_list[tags->part_colors], atom_value(p->partcolors), dims->part_colors);
  colour_shape(tag_list[tags->vert_colors], atom_value(p->vertcolors), dims->vert_colors);
  // From 65536 up, the style has a value in its upper 16 bits and is shown as two LONGs.
  // JIX_igPolylineGetProperty makes the same test before it writes the pair, and the two must
  // agree.
  if (p->linestyle >= 65536) {
    dims->linestyle[0] = 1;
    dims->linestyle[1] = 2;
    tag_list[tags->linestyle].dims = dims->linestyle;
  }
  JIX_igGraphicSetTagDims(self, &dims->g, &tags->g, tag_list);
}

// Fills the keyword outputs that are not null and, when all and tags are both given, the
// structure. If the polyline is gone after the sync it returns with the outputs untouched.
void JIX_igPolylineGetProperty(JIX_HEAPVAR *self, GrPolylineGetKw *kw, JIX_VPTR all, const GrPolylineAllTags *tags,
                               int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  polyline_sync_shared_data(self);
  if (!(self = atom_live(id))) return;
  // A copy of the instance part, not a pointer, so later heap calls that move the instance cannot
  // disturb the reads below. The ids in it are still resolved at each use.
  const GrPolylineView p = *gr_polyline_part(self);
  // Splits the packed style into its upper and lower 16 bits: 131327 is 2 * 65536 + 255 and gives
  // {2, 255}. The unsigned cast keeps the shift free of sign bits.
  const JIX_LONG linestyle_pair[2] = {static_cast<JIX_LONG>(static_cast<JIX_ULONG>(p.linestyle) >> 16),
                                      p.linestyle & 0xFFFF};
  const bool custom = p.linestyle >= 65536;
  const UCHAR vert_label = (p.polylineflags & kPolylineLabelVertColor) ? 1 : 0;
  const UCHAR text_align = (p.polylineflags & kPolylineTextAlign) ? 1 : 0;

  // Array properties: a copy of the stored value, or the absent value.
  enum Absent { kByte0, kNullRef, kFloatM1, kLongM1, kUndefined };
  // Copies the stored value to the output, or writes the absent value chosen by the caller. For
  // kUndefined the output variable is deleted, so the user sees an undefined variable.
  auto give = [](JIX_VPTR out, JIX_HVID held, Absent absent) {
    if (!out) return;
    if (JIX_VPTR v = atom_value(held)) {
      JIX_VarCopy(v, out);
      return;
    }
    switch (absent) {
      case kByte0: store_byte(out, 0); break;
      case kNullRef: store_null_ref(out); break;
      case kFloatM1: store_float(out, -1.0f); break;
      case kLongM1: store_long(out, -1); break;
      case kUndefined: JIX_Delvar(out); break;
    }
  };
  if (kw->antialias) store_long(kw->antialias, p.antialias);
  // DATA can be had through its keyword only; the ALL structure has no tag for it.
  give(kw->data, p.data, kUndefined);
  if (kw->dbl) store_long(kw->dbl, p.precision);
  give(kw->label_nogaps, p.label_nogaps, kByte0);
  give(kw->label_objects, p.label_objects, kNullRef);
  give(kw->label_offsets, p.label_offsets, kFloatM1);
  give(kw->label_polylines, p.label_polylines, kLongM1);
  if (kw->label_use_vertex_color) store_byte(kw->label_use_vertex_color, vert_label);
  if (kw->linestyle) {
    if (custom)
      store_vector(kw->linestyle, JIX_TYP_LONG, linestyle_pair, 2);
    else
      store_long(kw->linestyle, p.linestyle);
  }
  give(kw->part_colors, p.partcolors, kLongM1);
  give(kw->part_hide, p.parthide, kLongM1);
  give(kw->polylines, p.polylines, kLongM1);
  if (kw->shading) store_long(kw->shading, p.shading);
  give(kw->symbol, p.psymbol, kNullRef);
  if (kw->thick) store_float(kw->thick, p.thick);
  give(kw->use_label_color, p.use_label_color, kByte0);
  give(kw->use_label_orientation, p.use_label_orientation, kByte0);
  if (kw->use_text_alignments) store_byte(kw->use_text_alignments, text_align);
  give(kw->vert_colors, p.vertcolors, kLongM1);

  // The same snapshot now goes into ALL. Each write relies on the type and size that shaping gave
  // the field, so a changed absent value here needs a matching change there.
  if (all && tags) {
    *all_field<JIX_LONG>(all, tags->antialias) = p.antialias;
    *all_field<JIX_LONG>(all, tags->dbl) = p.precision;
    copy_into(all, tags->label_nogaps, atom_value(p.label_nogaps));
    copy_refs_into(all, tags->label_objects, atom_value(p.label_objects));
    // When absent, the field is still the scalar FLOAT of the tag table, which takes the -1.0.
    if (JIX_VPTR v = atom_value(p.label_offsets))
      copy_into(all, tags->label_offsets, v);
    else
      *all_field<float>(all, tags->label_offsets) = -1.0f;
    if (JIX_VPTR v = atom_value(p.label_polylines))
      copy_into(all, tags->label_polylines, v);
    else
      *all_field<JIX_LONG>(all, tags->label_polylines) = -1;
    *all_field<UCHAR>(all, tags->label_use_vertex_color) = vert_label;
    // Two LONGs fit because shaping gave this tag the dimensions {1, 2} under the same condition.
    if (custom)
      std::memcpy(all_field<JIX_LONG>(all, tags->linestyle), linestyle_pair, sizeof linestyle_pair);
    else
      *all_field<JIX_LONG>(all, tags->linestyle) = p.linestyle;
    // One LONG -1 serves these four when nothing is stored: POLYLINES is LONG already, and shaping
    // turned the other three from BYTE to LONG for this case.
    for (auto [index, held] :
         {std::pair{tags->part_colors, p.partcolors}, std::pair{tags->part_hide, p.parthide},
          std::pair{tags->polylines, p.polylines}, std::pair{tags->vert_colors, p.vertcolors}}) {
      if (JIX_VPTR v = atom_value(held))
        copy_into(all, index, v);
      else
        *all_field<JIX_LONG>(all, index) = -1;
    }
    *all_field<JIX_LONG>(all, tags->shading) = p.shading;
    copy_refs_into(all, tags->symbol, atom_value(p.psymbol));
    *all_field<float>(all, tags->thick) = p.thick;
    copy_into(all, tags->use_label_color, atom_value(p.use_label_color));
    copy_into(all, tags->use_label_orientation, atom_value(p.use_label_orientation));
    *all_field<UCHAR>(all, tags->use_text_alignments) = text_align;
  }
  // The graphic writes its own keywords and tags last. action and errstate have no other use in
  // this routine.
  JIX_igGraphicGetProperty(self, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

}  // extern "C"
