// JIXgrContour: GETPROPERTY, the ALL structure and its tag shapes, and the
// get-property core.
#include <cstring>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/contour/gcontour.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using GetKw = GrContourGetKw;

// Builds the keyword table once, on the first call, by joining the graphic entries with the
// contour's own; later calls return the same vector. It isn't changed after that, so the pointer
// which gr_contour_get_table takes from it stays valid for the life of the program.
const std::vector<JIX_KW_ITEM> &get_table() {
// Each entry writes the output variable to its field in GetKw. JIX_KW_ZERO clears the field of a
// keyword that wasn't passed, and the get-property core depends on this: it takes a null field to
// mean "not asked for".
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("AM_PM", am_pm),
                                                  O("ANISOTROPY", anisotropy),
                                                  O("ANTIALIAS", antialias),
                                                  O("C_COLOR", c_color),
                                                  O("C_FILL_PATTERN", c_fill_pattern),
                                                  O("C_LABEL_INTERVAL", c_label_interval),
                                                  O("C_LABEL_NOGAPS", c_label_nogaps),
                                                  O("C_LABEL_OBJECTS", c_label_objects),
                                                  O("C_LABEL_SHOW", c_label_show),
                                                  O("C_LINESTYLE", c_linestyle),
                                                  O("C_THICK", c_thick),
                                                  O("C_USE_LABEL_COLOR", c_use_label_color),
                                                  O("C_USE_LABEL_ORIENTATION", c_use_label_orientation),
                                                  O("C_VALUE", c_value),
                                                  O("DATA_VALUES", data_values),
                                                  O("DAYS_OF_WEEK", days_of_week),
                                                  O("DEPTH_OFFSET", depth_offset),
                                                  O("DOUBLE_DATA", double_data),
                                                  O("DOUBLE_GEOM", double_geom),
                                                  O("DOWNHILL", downhill),
                                                  O("FILL", fill),
                                                  O("GEOM", geom),
                                                  O("LABEL_FONT", label_font),
                                                  O("LABEL_FORMAT", label_format),
                                                  O("LABEL_FRMTDATA", label_frmtdata),
                                                  O("LABEL_THRESHOLD", label_threshold),
                                                  O("LABEL_UNITS", label_units),
                                                  O("MAP_STRUCTURE", map_structure),
                                                  O("MAX_VALUE", max_value),
                                                  O("MIN_VALUE", min_value),
                                                  O("MONTHS", months),
                                                  O("N_LEVELS", n_levels),
                                                  O("PLANAR", planar),
                                                  O("POLYGONS", polygons),
                                                  O("SHADE_RANGE", shade_range),
                                                  O("SHADING", shading),
                                                  O("TICKINTERVAL", tickinterval),
                                                  O("TICKLEN", ticklen),
                                                  O("USE_TEXT_ALIGNMENTS", use_text_alignments)});
#undef O
  return t;
}

// Field positions in the ALL structure. A value here serves both as index into kTags and as the
// index given to put_all, so the order of the two lists must be identical. Names sort by ASCII,
// where the underscore follows the capitals: COLOR and COMPONENT_VERSION come before C_COLOR.
enum AllTag {
  kAlpha,
  kAmPm,
  kAnisotropy,
  kAntialias,
  kClip,
  kColor,
  kCompVersion,
  kCColor,
  kCFill,
  kCInterval,
  kCNogaps,
  kCObjects,
  kCShow,
  kCLinestyle,
  kCThick,
  kCUseColor,
  kCUseOrient,
  kCValue,
  kDays,
  kDepthOffset,
  kDtd,
  kDtf,
  kDwd,
  kDoubleData,
  kDoubleGeom,
  kDownhill,
  kFill,
  kHide,
  kLabelFont,
  kLabelFormat,
  kLabelUnits,
  kMaxValue,
  kMinValue,
  kMonths,
  kName,
  kNLevels,
  kPalette,
  kParent,
  kPlanar,
  kPolygons,
  kShader,
  kShadeRange,
  kShading,
  kTickInterval,
  kTickLen,
  kTextAlign,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Catches a tag added to or dropped from the enum, but not two tags swapped. A new tag needs its
// enum entry, its row at the same position in kTags and this count changed together.
static_assert(kAllCount == 52);

// Holds the type of each field for the case that nothing is stored; JIX_igContourSetTagDims then
// replaces type and dimensions where a variable exists. C_THICK is LONG here because its
// placeholder is the LONG -1, and becomes FLOAT once thicknesses are stored.
const AtomAllTag kTags[kAllCount] = {
    {"ALPHA_CHANNEL", JIX_TYP_FLOAT},
    {"AM_PM", JIX_TYP_STRING},
    {"ANISOTROPY", JIX_TYP_DOUBLE},
    {"ANTIALIAS", JIX_TYP_LONG},
    {"CLIP_PLANES", JIX_TYP_DOUBLE},
    {"COLOR", JIX_TYP_BYTE},
    {"COMPONENT_VERSION", JIX_TYP_INT},
    {"C_COLOR", JIX_TYP_LONG},
    {"C_FILL_PATTERN", JIX_TYP_LONG},
    {"C_LABEL_INTERVAL", JIX_TYP_FLOAT},
    {"C_LABEL_NOGAPS", JIX_TYP_BYTE},
    {"C_LABEL_OBJECTS", JIX_TYP_OBJREF},
    {"C_LABEL_SHOW", JIX_TYP_BYTE},
    {"C_LINESTYLE", JIX_TYP_LONG},
    {"C_THICK", JIX_TYP_LONG},
    {"C_USE_LABEL_COLOR", JIX_TYP_BYTE},
    {"C_USE_LABEL_ORIENTATION", JIX_TYP_BYTE},
    {"C_VALUE", JIX_TYP_LONG},
    {"DAYS_OF_WEEK", JIX_TYP_STRING},
    {"DEPTH_OFFSET", JIX_TYP_LONG},
    {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
    {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
    {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
    {"DOUBLE_DATA", JIX_TYP_LONG},
    {"DOUBLE_GEOM", JIX_TYP_LONG},
    {"DOWNHILL", JIX_TYP_LONG},
    {"FILL", JIX_TYP_LONG},
    {"HIDE", JIX_TYP_LONG},
    {"LABEL_FONT", JIX_TYP_OBJREF},
    {"LABEL_FORMAT", JIX_TYP_STRING},
    {"LABEL_UNITS", JIX_TYP_STRING},
    {"MAX_VALUE", JIX_TYP_DOUBLE},
    {"MIN_VALUE", JIX_TYP_DOUBLE},
    {"MONTHS", JIX_TYP_STRING},
    {"NAME", JIX_TYP_STRING},
    {"N_LEVELS", JIX_TYP_LONG},
    {"PALETTE", JIX_TYP_OBJREF},
    {"PARENT", JIX_TYP_OBJREF},
    {"PLANAR", JIX_TYP_LONG},
    {"POLYGONS", JIX_TYP_LONG},
    {"SHADER", JIX_TYP_OBJREF},
    {"SHADE_RANGE", JIX_TYP_LONG},
    {"SHADING", JIX_TYP_LONG},
    {"TICKINTERVAL", JIX_TYP_DOUBLE},
    {"TICKLEN", JIX_TYP_DOUBLE},
    {"USE_TEXT_ALIGNMENTS", JIX_TYP_BYTE},
    {"XCOORD_CONV", JIX_TYP_DOUBLE},
    {"XRANGE", JIX_TYP_DOUBLE},
    {"YCOORD_CONV", JIX_TYP_DOUBLE},
    {"YRANGE", JIX_TYP_DOUBLE},
    {"ZCOORD_CONV", JIX_TYP_DOUBLE},
    {"ZRANGE", JIX_TYP_DOUBLE},
};

// Tells the graphic part which ALL positions it has to shape and fill. The initialiser is
// positional, so the order must follow the fields of GrGraphicAllTags and not the order of the
// enum.
const GrGraphicAllTags kGraphicTags{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                     kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}};

// Storage for the dimension arrays that the tag list points to. The tag definitions keep plain
// pointers into it, so it must outlive the call that makes the structure from them.
struct TagDims {
  GrGraphicTagDims g;
  // In each array the first element is the number of dimensions and the sizes follow. The three
  // rows of names serve AM_PM, DAYS_OF_WEEK and MONTHS; the nine rows of vec are handed out by
  // number in JIX_igContourSetTagDims, one for each property.
  JIX_MEMINT names[3][2], anisotropy[2], ccolor[3], vec[9][2], shade_range[2];
};

// A value to hand out: a stored variable, or a temporary made here.
struct Out {
  JIX_VPTR v = nullptr;
  // True when this object owns v and has to delete it; false for a variable that belongs to the
  // contour and is merely lent.
  bool temp = false;
  Out() = default;
  Out(JIX_VPTR value, bool t) : v(value), temp(t) {}
  Out(const Out &) = delete;
  Out &operator=(const Out &) = delete;
  // Clears the source so that one temporary isn't deleted by two destructors. Copying is disabled
  // for the same reason.
  Out(Out &&o) noexcept : v(o.v), temp(o.temp) { o.v = nullptr; }
  ~Out() {
    if (temp && v) JIX_Deltmp(v);
  }
};

Out tmp_long(JIX_LONG x) { return Out(JIX_GettmpLong(x), true); }
Out tmp_double(double x) { return Out(JIX_GettmpDouble(x), true); }
Out tmp_float(float x) { return Out(JIX_GettmpFloat(x), true); }
Out tmp_byte(UCHAR x) { return Out(JIX_GettmpByte(x), true); }
Out tmp_ref(JIX_HVID id) { return Out(JIX_GettmpObjRef(id), true); }
// The local copy of the descriptor is needed because the call takes a non-const address.
Out tmp_string(const JIX_STRING &s) {
  JIX_STRING copy = s;
  return Out(JIX_GettmpJIXString(&copy), true);
}
// Copies n values of T as raw bytes, so type must name an element type of the same size and
// representation as T: JIX_TYP_DOUBLE with double, JIX_TYP_LONG with JIX_LONG.
template <class T> Out tmp_vector(int type, const T *values, JIX_MEMINT n) {
  JIX_VPTR v = nullptr;
  std::memcpy(JIX_MakeTempVector(type, n, JIX_ARR_FILL_ZERO, &v), values, sizeof(T) * static_cast<size_t>(n));
  return Out(v, true);
}
Out tmp_names(const JIX_STRING *names, int n) {
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &v));
  // A name of length zero is stored as "" without looking at its character pointer.
  for (int k = 0; k < n; ++k) JIX_StrStore(&d[k], names[k].slen ? names[k].s : "");
  return Out(v, true);
}

// Writes value into ALL field index (its layout set by the tag shapes).
void put_all(JIX_VPTR all, int index, JIX_VPTR v) {
  // An undefined value leaves the field as it was when the structure was made.
  if (!all || !v || v->type == JIX_TYP_UNDEF) return;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  // Strings are stored one by one, so that the structure gets its own characters. A byte copy
  // would leave two descriptors pointing to the same text.
  if (v->type == JIX_TYP_STRING) {
    auto *dst = all_field<JIX_STRING>(all, index);
    const auto *src = reinterpret_cast<const JIX_STRING *>(data);
    for (JIX_MEMINT k = 0; k < n; ++k) JIX_StrStore(&dst[k], src[k].slen ? src[k].s : "");
    return;
  }
  // The byte count comes from the value and not from the field. Type and element count must
  // therefore agree with what JIX_igContourSetTagDims declared: three DOUBLE values write 24
  // bytes, whatever room the field has.
  const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(JIX_TypeSizeFunc(v->type));
  std::memcpy(all_field<char>(all, index), data, bytes);
  // The byte copy has duplicated object references, so the structure now holds them too. Each
  // non-null one is counted, otherwise freeing the structure would drop a reference it had not
  // added.
  if (v->type == JIX_TYP_OBJREF) {
    auto *dst = all_field<JIX_HVID>(all, index);
    for (JIX_MEMINT k = 0; k < n; ++k)
      if (dst[k]) JIX_HeapIncrRefCount(&dst[k], 1);
  }
}

// Hands value to out (a temporary is moved there) and writes it into ALL.
void give(JIX_VPTR out, JIX_VPTR all, int index, Out &&value) {
  if (!value.v) return;
  // ALL is written first because the copy to out below may consume the temporary. A negative index
  // marks a property without an ALL field.
  if (all && index >= 0) put_all(all, index, value.v);
  if (out) {
    JIX_VarCopy(value.v, out);
    // JIX_VarCopy has taken over the temporary, so the destructor of Out must not delete it again.
    // With no out variable the pointer stays set and the destructor frees it.
    if (value.temp) value.v = nullptr;
  }
}

// Prefers the stored variable and lends it without ownership, so that give copies it and the
// contour keeps its own. The placeholder is taken by value: if it isn't returned, it is deleted on
// leaving.
Out stored_or(JIX_HVID id, Out absent) {
  if (JIX_VPTR v = contour_pointee(id)) return Out(v, false);
  return absent;
}

// Shapes one tag after a stored variable. With no variable the tag keeps its default from kTags;
// with a scalar just the type changes. An array becomes a vector of all its elements, so 5 values
// give d = {1, 5}. The array d must live until the structure is made.
void vector_shape(JIX_STRUCT_TAG_DEF &tag, JIX_VPTR v, JIX_MEMINT d[2], int type) {
  if (!v) return;
  tag.type = type_code(type ? type : v->type);
  if (!(v->flags & JIX_VAR_ARRAY)) return;
  d[0] = 1;
  d[1] = v->value.arr->n_elts;
  tag.dims = d;
}

}  // namespace

// The data pointer refers to the static table, so the caller must not free it.
const JIX_KW_ITEM *gr_contour_get_table() { return get_table().data(); }

void gr_contour_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = ContourMethods::self(argv[0]);
  // The id is kept because the ensure step may leave self out of date; the object is looked up
  // again from it afterwards.
  const JIX_HVID id = self->hvid;
  // Must come before the tag shapes: they are read from the contour's current variables, and the
  // values copied later have to fit them.
  JIX_igContourEnsure(self, gr_contour_part(self), MSG_LONGJMP, nullptr);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_VPTR all = nullptr;
  if (kw.g.gr.it.all) {
    AtomAllList tags(kTags, kAllCount);
    // Has to stay in scope until tags.make() has run, as the tags point into its arrays.
    TagDims dims{};
    JIX_igContourSetTagDims(self, &dims, &kGraphicTags, tags.data());
    all = tags.make();
  }
  // The init-capture passes the record by address because a C++17 lambda can't capture a
  // structured binding directly.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    // Without ALL the tag map is null as well, and the core then runs its own ensure step.
    JIX_igContourGetProperty(self, record, all, all ? &kGraphicTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Replaces the default types and dimensions in tag_list by those of this instance. It must make
// the same choice between stored value and placeholder as JIX_igContourGetProperty, because
// put_all copies bytes without comparing the layouts.
void JIX_igContourSetTagDims(JIX_HEAPVAR *self, void *dims_v, const void *tags_v, JIX_STRUCT_TAG_DEF *tag_list) {
  auto *dims = static_cast<TagDims *>(dims_v);
  const auto *tags = static_cast<const GrGraphicAllTags *>(tags_v);
  const JIX_GR_CONTOUR_DATA *c = gr_contour_part(self);
  const struct {
    int tag, count;
    JIX_LONG bit;
  } names[3] = {
      {kAmPm, 2, JIX_CONTOUR_F_AM_PM}, {kDays, 7, JIX_CONTOUR_F_DAYS_OF_WEEK}, {kMonths, 12, JIX_CONTOUR_F_MONTHS}};
  // Without its flag a name list stays a scalar string, which matches the single empty string
  // handed out in that case. With it, MONTHS gets {1, 12}.
  for (int k = 0; k < 3; ++k)
    if (c->contourflags & names[k].bit) {
      dims->names[k][0] = 1;
      dims->names[k][1] = names[k].count;
      tag_list[names[k].tag].dims = dims->names[k];
    }
  dims->anisotropy[0] = 1;
  dims->anisotropy[1] = 3;
  tag_list[kAnisotropy].dims = dims->anisotropy;
  dims->shade_range[0] = 1;
  dims->shade_range[1] = 2;
  tag_list[kShadeRange].dims = dims->shade_range;
  if (JIX_VPTR v = contour_pointee(c->c_color)) {
    // Stored colors are declared BYTE, while the placeholder -1 keeps the LONG from kTags.
    tag_list[kCColor].type = type_code(JIX_TYP_BYTE);
    if (v->flags & JIX_VAR_ARRAY) {
      const JIX_ARRAY *a = v->value.arr;
      // A color array keeps its two dimensions instead of being flattened: 3 by 10 gives {2, 3,
      // 10}, and a vector of 5 gives {1, 5, 0}, where the last element is unused.
      dims->ccolor[0] = a->n_dim >= 2 ? 2 : 1;
      dims->ccolor[1] = a->dim[0];
      dims->ccolor[2] = a->n_dim >= 2 ? a->dim[1] : 0;
      tag_list[kCColor].dims = dims->ccolor;
    }
  }
  // Each call needs a vec row of its own, since the tags keep the pointers; a shared row would
  // give two fields the last size written.
  vector_shape(tag_list[kCFill], contour_pointee(c->c_fillpattern), dims->vec[0], JIX_TYP_OBJREF);
  vector_shape(tag_list[kCInterval], contour_pointee(c->c_label_interval), dims->vec[1], JIX_TYP_FLOAT);
  vector_shape(tag_list[kCNogaps], contour_pointee(c->c_label_nogaps), dims->vec[2], JIX_TYP_BYTE);
  vector_shape(tag_list[kCObjects], contour_pointee(c->c_label_objects), dims->vec[3], JIX_TYP_OBJREF);
  vector_shape(tag_list[kCShow], contour_pointee(c->c_label_show), dims->vec[4], JIX_TYP_BYTE);
  vector_shape(tag_list[kCLinestyle], contour_pointee(c->c_linestyle), dims->vec[5], JIX_TYP_LONG);
  vector_shape(tag_list[kCThick], contour_pointee(c->c_thick), dims->vec[6], JIX_TYP_FLOAT);
  vector_shape(tag_list[kCUseColor], contour_pointee(c->c_use_label_color), dims->vec[7], JIX_TYP_BYTE);
  vector_shape(tag_list[kCUseOrient], contour_pointee(c->c_use_label_orientation), dims->vec[8], JIX_TYP_BYTE);
  if (JIX_VPTR v = contour_pointee(c->c_value)) {
    // These dimensions live outside TagDims and are overwritten by the next call on the same
    // thread, so the structure has to be made from the tag list before that. The same holds for
    // poly_dims.
    static thread_local JIX_MEMINT value_dims[2];
    vector_shape(tag_list[kCValue], v, value_dims, JIX_TYP_DOUBLE);
  }
  if (JIX_VPTR v = contour_pointee(c->polygons)) {
    static thread_local JIX_MEMINT poly_dims[2];
    vector_shape(tag_list[kPolygons], v, poly_dims, JIX_TYP_LONG);
  }
  // The graphic part shapes its own fields last, finding them through the position map and keeping
  // their dimensions in dims->g.
  JIX_igGraphicSetTagDims(self, &dims->g, tags, tag_list);
}

// Hands out each requested property and, if all is set, also writes it into the structure. Contour
// properties come first, then the graphic part handles the rest.
void JIX_igContourGetProperty(JIX_HEAPVAR *self, GrContourGetKw *kw, JIX_VPTR all, const void *tags, int action,
                              JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  // With ALL the caller has already run the ensure step and sized the structure. Running it again
  // here could change the variables after their fields were laid out.
  if (!all) {
    JIX_igContourEnsure(self, gr_contour_part(self), action, errstate);
    // The object may be gone after the ensure step; in that case no output is touched.
    if (!(self = atom_live(id))) return;
  }
  const JIX_GR_CONTOUR_DATA *c = gr_contour_part(self);
  const JIX_LONG f = c->contourflags;
  // Gives the n names if the flag is set, otherwise one empty string.
  auto names = [&](JIX_VPTR out, int index, const JIX_STRING *s, int n, JIX_LONG bit) {
    if (!out && !all) return;
    give(out, all, index, (f & bit) ? tmp_names(s, n) : tmp_string(JIX_STRING{}));
  };
  names(kw->am_pm, kAmPm, c->am_pm, 2, JIX_CONTOUR_F_AM_PM);
  if (kw->anisotropy || all) give(kw->anisotropy, all, kAnisotropy, tmp_vector(JIX_TYP_DOUBLE, c->anisotropy, 3));
  if (kw->antialias || all) give(kw->antialias, all, kAntialias, tmp_long(c->antialias));
  // Serves properties held as heap variables. The placeholder comes from a function so that it is
  // made just for a requested property. If a variable is stored, stored_or returns that one and
  // the placeholder is deleted.
  auto stored = [&](JIX_VPTR out, int index, JIX_HVID held, Out (*absent)()) {
    if (!out && !(all && index >= 0)) return;
    give(out, all, index, stored_or(held, absent()));
  };
  stored(kw->c_color, kCColor, c->c_color, [] { return tmp_long(-1); });
  stored(kw->c_fill_pattern, kCFill, c->c_fillpattern, [] { return tmp_long(-1); });
  // Placeholder types must equal the kTags defaults, since they are what put_all copies when
  // nothing is stored: FLOAT here, BYTE for the flags, OBJREF for the label objects.
  stored(kw->c_label_interval, kCInterval, c->c_label_interval, [] { return tmp_float(0.4f); });
  stored(kw->c_label_nogaps, kCNogaps, c->c_label_nogaps, [] { return tmp_byte(0); });
  stored(kw->c_label_objects, kCObjects, c->c_label_objects, [] { return tmp_ref(0); });
  stored(kw->c_label_show, kCShow, c->c_label_show, [] { return tmp_byte(0); });
  stored(kw->c_linestyle, kCLinestyle, c->c_linestyle, [] { return tmp_long(-1); });
  stored(kw->c_thick, kCThick, c->c_thick, [] { return tmp_long(-1); });
  stored(kw->c_use_label_color, kCUseColor, c->c_use_label_color, [] { return tmp_byte(0); });
  stored(kw->c_use_label_orientation, kCUseOrient, c->c_use_label_orientation, [] { return tmp_byte(0); });
  stored(kw->c_value, kCValue, c->c_value, [] { return tmp_long(-1); });
  // DATA_VALUES has no ALL field and no placeholder: if no data is stored, the output variable is
  // deleted. GEOM and LABEL_FRMTDATA work the same way.
  if (kw->data_values) {
    if (JIX_VPTR v = contour_pointee(c->data))
      JIX_VarCopy(v, kw->data_values);
    else
      JIX_Delvar(kw->data_values);
  }
  names(kw->days_of_week, kDays, c->days_of_week, 7, JIX_CONTOUR_F_DAYS_OF_WEEK);
  if (kw->depth_offset || all) give(kw->depth_offset, all, kDepthOffset, tmp_long(c->depthoffset));
  if (kw->double_data || all) give(kw->double_data, all, kDoubleData, tmp_long(c->precisiondata));
  if (kw->double_geom || all) give(kw->double_geom, all, kDoubleGeom, tmp_long(c->precisiongeom));
  // The flag test is reduced to 0 or 1, so that the caller doesn't see the value of the bit.
  if (kw->downhill || all) give(kw->downhill, all, kDownhill, tmp_long((f & JIX_CONTOUR_F_DOWNHILL) ? 1 : 0));
  if (kw->fill || all) give(kw->fill, all, kFill, tmp_long((f & JIX_CONTOUR_F_FILL) ? 1 : 0));
  if (kw->geom) {
    if (JIX_VPTR v = contour_pointee(c->geom))
      JIX_VarCopy(v, kw->geom);
    else
      JIX_Delvar(kw->geom);
  }
  if (kw->label_font || all) give(kw->label_font, all, kLabelFont, tmp_ref(c->label_font));
  if (kw->label_format || all) give(kw->label_format, all, kLabelFormat, tmp_string(c->label_format));
  if (kw->label_frmtdata) {
    if (JIX_VPTR v = contour_pointee(c->label_frmtdata))
      JIX_VarCopy(v, kw->label_frmtdata);
    else
      JIX_Delvar(kw->label_frmtdata);
  }
  // Index -1 keeps the value out of ALL, which has no field for it; MAP_STRUCTURE below is passed
  // in the same way.
  if (kw->label_threshold) give(kw->label_threshold, nullptr, -1, tmp_double(c->label_threshold));
  if (kw->label_units || all) give(kw->label_units, all, kLabelUnits, tmp_string(c->label_units));
  if (kw->map_structure) give(kw->map_structure, nullptr, -1, stored_or(c->mapinfo, tmp_long(-1)));
  if (kw->max_value || all) give(kw->max_value, all, kMaxValue, tmp_double(c->maxval));
  if (kw->min_value || all) give(kw->min_value, all, kMinValue, tmp_double(c->minval));
  names(kw->months, kMonths, c->months, 12, JIX_CONTOUR_F_MONTHS);
  if (kw->n_levels || all) give(kw->n_levels, all, kNLevels, tmp_long(c->nlevels));
  if (kw->planar || all) give(kw->planar, all, kPlanar, tmp_long((f & JIX_CONTOUR_F_PLANAR) ? 1 : 0));
  stored(kw->polygons, kPolygons, c->polygons, [] { return tmp_long(-1); });
  // The two elements match the {1, 2} that the tag shapes declare for this field.
  if (kw->shade_range || all) give(kw->shade_range, all, kShadeRange, tmp_vector(JIX_TYP_LONG, c->shaderange, 2));
  if (kw->shading || all) give(kw->shading, all, kShading, tmp_long(c->shading));
  if (kw->tickinterval || all) give(kw->tickinterval, all, kTickInterval, tmp_double(c->tickinterval));
  if (kw->ticklen || all) give(kw->ticklen, all, kTickLen, tmp_double(c->ticklen));
  if (kw->use_text_alignments || all)
    give(kw->use_text_alignments, all, kTextAlign, tmp_byte((f & JIX_CONTOUR_F_TEXT_ALIGNMENTS) ? 1 : 0));
  // Looks the object up again after the outputs were written, and leaves out the graphic
  // properties if it no longer exists.
  if (!(self = atom_live(id))) return;
  JIX_igGraphicGetProperty(self, &kw->g, all, static_cast<const GrGraphicAllTags *>(tags), action, errstate);
}

}  // extern "C"
