// Contour labels: the label objects of a contour (the program's, or default
// texts showing the level values), the labels placed along every polyline
// of the levels that show them, their orientation (up is uphill, optionally
// kept upright), and the update that lays them out for a destination and
// cuts the gaps around them.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/axis_text.hpp"
#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/contour/contour_label.hpp"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/symbol.hpp"

using namespace jix;

namespace {

// Passed to JIX_MemAlloc and to the matching JIX_MemFree of the record array, so both calls name
// the block alike.
constexpr const char *kLabeledPolysPurpose = "JIXgrContour labeled polys";
// Offsets are fractions of a polyline's length, so this default puts labels at 0.4 and 0.8.
constexpr float kDefaultInterval = 0.4f;
// TEXTFLAGS a label takes over from its template: formatting, on glass,
// the recompute-dimensions bits.
constexpr JIX_LONG kInheritedTextFlags = 0x100 | 0x2 | 0x10 | 0x20;

// Gives null for 0, for an identifier whose variable is gone and for a heap variable that is not
// an object. The code below keeps identifiers across calls and comes back here for a fresh pointer
// before each further use.
JIX_HEAPVAR *live_object(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ) ? hv : nullptr;
}
// Both class tests accept null, so the result of live_object can be passed straight in.
bool is_text(JIX_HEAPVAR *obj) { return obj && gr_is_text(obj); }
bool is_symbol(JIX_HEAPVAR *obj) { return obj && gr_has_class(obj, kPredef_JIXGRSYMBOL); }
// A file variable does not count as an array here, since its elements are not read through
// value.arr->data.
bool is_array(const JIX_VARIABLE *v) { return v && (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_FILE); }

// A per-level vector read cyclically, with its default when unset.
struct PerLevel {
  // Looked up once in the constructor and only borrowed: the reader is usable as long as that heap
  // variable and its data stay in place.
  const JIX_VARIABLE *v;
  double fallback;
  // 0 for a missing or undefined variable, which selects the fallback; 1 for a scalar, which then
  // serves each level.
  JIX_LONG64 n;
  PerLevel(JIX_HVID id, double dflt) : v(contour_pointee(id)), fallback(dflt), n(0) {
    if (v && v->type != JIX_TYP_UNDEF) n = is_array(v) ? v->value.arr->n_elts : 1;
  }
  double operator[](JIX_LONG64 i) const {
    if (n <= 0) return fallback;
    // Wraps the level into 0..n-1: with 3 values, level 4 reads element 1. The added n keeps a
    // negative index in range too.
    const JIX_LONG64 k = ((i % n) + n) % n;
    const char *p = is_array(v) ? reinterpret_cast<const char *>(v->value.arr->data)
                                : reinterpret_cast<const char *>(&v->value);
    // Each numeric type is converted to double; a type not listed, such as a string, yields the
    // fallback instead of an error.
    switch (v->type) {
      case JIX_TYP_BYTE: return reinterpret_cast<const UCHAR *>(p)[k];
      case JIX_TYP_INT: return reinterpret_cast<const JIX_INT *>(p)[k];
      case JIX_TYP_LONG: return reinterpret_cast<const JIX_LONG *>(p)[k];
      case JIX_TYP_FLOAT: return reinterpret_cast<const float *>(p)[k];
      case JIX_TYP_DOUBLE: return reinterpret_cast<const double *>(p)[k];
      case JIX_TYP_UINT: return reinterpret_cast<const JIX_UINT *>(p)[k];
      case JIX_TYP_ULONG: return reinterpret_cast<const JIX_ULONG *>(p)[k];
      case JIX_TYP_LONG64: return static_cast<double>(reinterpret_cast<const JIX_LONG64 *>(p)[k]);
      case JIX_TYP_ULONG64: return static_cast<double>(reinterpret_cast<const JIX_ULONG64 *>(p)[k]);
      default: return fallback;
    }
  }
};

// A private pointer heap variable taking over the temporary.
JIX_HVID hold(JIX_VPTR value) {
  // STEAL hands the temporary's contents to the heap variable, leaving only the temporary itself
  // to be released. An allocation failure leaves through MSG_LONGJMP, which is why hv is used
  // without a test.
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  JIX_Deltmp(value);
  return hv->hvid;
}

// Does nothing when the object is already gone, so cleanup lists may hold identifiers that were
// destroyed in the meantime.
void destroy_object(JIX_HVID id) {
  if (!live_object(id)) return;
  JIX_VPTR ref = JIX_GettmpObjRef(id);
  JIX_ObjDestroy(1, &ref, nullptr);
  JIX_Deltmp(ref);
}

// A bare text initialised with itself and one string.
JIX_HEAPVAR *new_bare_text(const JIX_STRING *string) {
  JIX_HEAPVAR *obj = JIX_igTextNew();
  if (!obj) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "JIXgrContour label");
    return nullptr;
  }
  // Kept because the initialisation may invalidate obj; the result is looked up again from this
  // identifier.
  const JIX_HVID id = obj->hvid;
  JIX_STRING empty{};
  // The init method takes the object itself as its first argument and the string as its second; a
  // null string becomes an empty one.
  JIX_VPTR argv[2] = {JIX_GettmpObjRef(id), JIX_GettmpJIXString(const_cast<JIX_STRING *>(string ? string : &empty))};
  GrTextSetKw kw{};
  int ok = 0;
  // An error that leaves the initialisation as an exception must still release both temporaries
  // before it travels on.
  try {
    ok = JIX_igTextInit(obj, 2, argv, &kw, MSG_LONGJMP, nullptr);
  } catch (...) {
    JIX_Deltmp(argv[0]);
    JIX_Deltmp(argv[1]);
    throw;
  }
  JIX_Deltmp(argv[0]);
  JIX_Deltmp(argv[1]);
  return ok ? JIX_HeapVarHashFind(id) : nullptr;
}

// The contour's graphic part, when there is an object.
JIX_GR_GRAPHIC_DATA *graphic_of(JIX_HEAPVAR *obj) { return obj ? gr_graphic_part(obj) : nullptr; }

// A new label text from a text template.
JIX_HVID new_label_text(JIX_HEAPVAR *contour, const JIX_GR_CONTOUR_DATA &c, JIX_HVID template_id,
                        const JIX_STRING *string, bool use_color) {
  // Only the identifier is kept, since the calls below may move heap variables; each of them is
  // followed by a new lookup, and a vanished label ends the work with 0.
  const JIX_HVID contour_id = contour ? contour->hvid : 0;
  JIX_HEAPVAR *obj = new_bare_text(string);
  if (!obj) return 0;
  const JIX_HVID id = obj->hvid;
  if (contour_id) JIX_igTextSetSubParent(obj, contour_id);
  JIX_HEAPVAR *tmpl = live_object(template_id);
  if (!(obj = live_object(id))) return 0;
  GrTextView *t = gr_text_part(obj);
  const GrTextView none{};
  // When the template is not a live text, an all-zero view stands in for it, so the code below
  // needs no second path: no flags are added and the contour's label font is chosen.
  const GrTextView &from = tmpl && is_text(tmpl) ? *gr_text_part(tmpl) : none;
  t->textflags |= from.textflags & kInheritedTextFlags;
  GrTextSetKw kw{};
  // The template's font is taken only when it has one that is not flagged as shared; otherwise the
  // contour's label font applies. A font object that no longer exists is not passed on.
  const JIX_HVID font = (!from.font || (from.textflags & kTextSharedFont)) ? c.label_font : from.font;
  if (font && live_object(font)) {
    kw.font = font;
    kw.font_given = 1;
  }
  // Unless the contour is flagged to use the template's alignments, the label is centred on its
  // anchor in both directions (0.5).
  kw.alignment = (c.contourflags & JIX_CONTOUR_F_TEXT_ALIGNMENTS) ? from.alignment : 0.5f;
  kw.vertical_alignment = (c.contourflags & JIX_CONTOUR_F_TEXT_ALIGNMENTS) ? from.vertical_alignment : 0.5f;
  kw.alignment_given = kw.vertical_alignment_given = 1;
  JIX_igTextSetProperty(obj, &kw, 0, 0, nullptr, MSG_RET, nullptr);
  if (!(obj = live_object(id))) return 0;
  JIX_HEAPVAR *self = contour_id ? JIX_HeapVarHashFind(contour_id) : nullptr;
  if (self && use_color) {
    JIX_ERRSTATE es{};
    // The label gets its own single-colour pointer made from the contour's colour, so it does not
    // depend on the contour's colour variable afterwards.
    const JIX_HVID color = JIX_igMakeSingleColorPtr(JIX_igGraphicGetColorVar(self), 1, MSG_RET, &es);
    if (color && (obj = live_object(id))) {
      JIX_GR_GRAPHIC_DATA *g = gr_graphic_part(obj);
      // A local copy, because contour_drop zeroes the identifier it is given; g->color already
      // holds the new one by then. The comparison keeps the new colour from being deleted.
      JIX_HVID old = g->color;
      g->color = color;
      if (old && old != color) contour_drop(&old);
      tmpl = live_object(template_id);
      // The template is looked up again, as making the colour may have moved it; only its alpha
      // channel is taken over.
      if (tmpl && is_text(tmpl)) g->alphachannel = gr_graphic_part(tmpl)->alphachannel;
    }
  }
  return live_object(id) ? id : 0;
}

// A label planned during the walk over the polylines, before the total is known and the final
// arrays can be sized. is_text also decides ownership: a text was made for this level, while a
// symbol belongs to the program and is shared by its entries.
struct ListEntry {
  float offset;
  JIX_HVID object;
  JIX_LONG is_text;
};

// The level's polyline descriptor.
JIX_GR_POLYLINE_DESC level_desc(const JIX_GR_CONTOUR_DATA &c, const JIX_GR_CONTOUR_LEVEL &l) {
  // Borrows the level's arrays without copying, so a descriptor is good only until those arrays
  // are reallocated or freed.
  JIX_GR_POLYLINE_DESC d{};
  d.vertices = l.vertices;
  d.precision = c.precisiongraph == 1 ? 1 : 0;
  d.n_coords = 3;
  d.n_vertices = l.n_vertices;
  d.connectivity = l.connectivity;
  d.conn_length = l.conn_length;
  d.strip = 1;
  return d;
}

// The anchor of a label at offset t of the polyline of record r and its
// segment.
void anchor(const JIX_GR_POLYLINE_DESC &d, const JIX_GR_LABELED_POLYLINE &r, float t, double P[3], JIX_LONG64 *s) {
  JIX_GrPolylinePointAtLength(&d, r.group, r.lengths, t, P, nullptr, s);
}

// Sets location 0 of a label text (giving it one when it has none).
void set_text_location(JIX_HEAPVAR *text, const double P[3]) {
  const GrTextView *t = gr_text_part(text);
  JIX_HEAPVAR *loc = t->locations ? JIX_HeapVarHashFind(t->locations) : nullptr;
  // An existing location array is overwritten in place at index 0; otherwise a three-element
  // double vector is made and handed over as the LOCATIONS property.
  if (loc && is_array(&loc->var)) {
    JIX_igTextSetLocation(text, P, 3, 0);
    return;
  }
  JIX_VPTR v = nullptr;
  double *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_ZERO, &v));
  std::copy(P, P + 3, d);
  GrTextSetKw kw{};
  kw.locations = v;
  kw.locations_given = 1;
  JIX_igTextSetProperty(text, &kw, 0, 0, nullptr, MSG_RET, nullptr);
  JIX_Deltmp(v);
}

// Whether C_LABEL_OBJECTS is one text object with two or more strings.
bool single_text_with_strings(const JIX_GR_LABEL_OBJECTS &s) {
  return !s.is_array && s.n_texts == 1 && s.n_strings >= 2;
}

// Orients label k of a level as the build and the offset adjustment do.
void orient_label(const JIX_GR_CONTOUR_DATA &c, const JIX_GR_CONTOUR_GEOM &geom, JIX_GR_CONTOUR_LEVEL &l,
                  const JIX_GR_POLYLINE_DESC &d, const JIX_GR_LABELED_POLYLINE &r, JIX_LONG64 segment, bool text,
                  JIX_HEAPVAR *text_obj, JIX_HVID template_id, int mode, bool single_strings, float *dir,
                  float *up) {
  const bool turned = (c.contourflags & JIX_CONTOUR_F_TURNED) != 0;
  // Labels that do not follow the contour: mode 1, or texts that all come from one text object
  // with several strings, whatever the mode. A text copies the template's baseline and up
  // direction, and a symbol in mode 1 gets the x axis as direction and y as up.
  if (mode == 1 || (text && single_strings)) {
    if (text) {
      if (!text_obj) return;
      JIX_HEAPVAR *tmpl = live_object(template_id);
      GrTextView *t = gr_text_part(text_obj);
      if (tmpl && is_text(tmpl) && tmpl != text_obj) {
        const GrTextView &from = *gr_text_part(tmpl);
        std::copy(from.baseline, from.baseline + 3, t->baseline);
        std::copy(from.updir, from.updir + 3, t->updir);
      }
    } else if (dir && up) {
      dir[0] = 1, dir[1] = 0, dir[2] = 0;
      up[0] = 0, up[1] = 1, up[2] = 0;
    }
    return;
  }
  // In the other modes the direction comes from the segment and the slope of the data; a text is
  // written through its view, a symbol through dir and up.
  JIX_igContourOrientLabel(&geom, &l, &d, r.group, segment, c.mapinfo != 0, text ? 1 : 0,
                           text_obj ? gr_text_part(text_obj) : nullptr, mode, turned ? 1 : 0, dir, up);
}

}  // namespace

namespace jix {

// Returns the number of offsets and writes at most capacity of them, so a call with a null out
// only counts. An interval of 0.25 gives 0.25, 0.5 and 0.75; 1.0 is excluded, and an interval of 1
// or more gives none.
JIX_LONG64 contour_label_offsets(float interval, float *out, JIX_LONG64 capacity) {
  if (std::isnan(interval) || interval <= 0) interval = kDefaultInterval;  // no signalling compare of a NaN
  JIX_LONG64 n = 0;
  float t = interval;
  while (t < 1.0f) {
    if (out && n < capacity) out[n] = t;
    ++n;
    const float next = t + interval;
    // With a tiny interval the float sum stops growing long before 1, and without this test the
    // loop would not end.
    if (!(next > t)) break;  // the sum no longer grows
    t = next;
  }
  return n;
}

// The shortest polyline length that gets labels: label_threshold as a fraction of the x-y
// diagonal, ignoring z. Ranges of 3 and 4 with a threshold of 0.1 give 0.1 * 5 = 0.5.
double contour_label_threshold(JIX_HEAPVAR *obj, const JIX_GR_CONTOUR_DATA &c, const JIX_GR_CONTOUR_GEOM &geom) {
  const double eps = FLT_EPSILON;
  // Written as a negated test so that a NaN threshold also ends here; the result then excludes
  // only polylines of practically no length.
  if (!(c.label_threshold > 0 && c.label_threshold < 1)) return eps;
  double dx, dy;
  if (const JIX_GR_GRAPHIC_DATA *g = graphic_of(obj)) {
    dx = g->xrange[1] - g->xrange[0];
    dy = g->yrange[1] - g->yrange[0];
  } else {
    // Without an object the diagonal is that of the geometry.
    JIX_GR_CONTOUR_GEOM range = geom;
    // Works on the copy made above because the range is written into the record; the caller's
    // geometry stays unchanged.
    JIX_igContourDataRange(&range);
    dx = range.max[0] - range.min[0];
    dy = range.max[1] - range.min[1];
  }
  const double d = std::sqrt(dx * dx + dy * dy);
  // An empty, infinite or NaN range cannot give a usable length, so it falls back to epsilon as
  // well.
  return std::isfinite(d) && d > 0 ? c.label_threshold * d : eps;
}

}  // namespace jix

extern "C" {

// Comparator in the style of qsort. It compares instead of subtracting, because a difference such
// as 0.8 - 0.4 would become 0 when converted to int.
int JIX_igCompareFloatAscending(const void *a, const void *b) {
  const float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Summarises the program's label objects and provides default texts when these cannot serve each
// level. *defaults points into the array held by label_defaults, so it must be copied before
// anything replaces that array; it stays null when no defaults are needed. Returns 0 when the
// program's value is rejected.
int JIX_igContourLabelObjects(JIX_GR_CONTOUR_DATA *c, JIX_GR_LABEL_OBJECTS *summary, JIX_HVID **defaults) {
  *defaults = nullptr;
  // 1.
  *summary = JIX_GR_LABEL_OBJECTS{};
  JIX_VPTR user = contour_pointee(c->c_label_objects);
  if (user && user->type != JIX_TYP_UNDEF && !JIX_igLabelObjectsInit(user, summary)) return 0;
  // 2.
  if (summary->n_texts_symbols >= summary->n_labels && summary->n_labels >= c->nlevels) {
    // Each label is a text or symbol and there are enough for the levels, so defaults kept from an
    // earlier state are released.
    if (c->label_defaults) JIX_igContourReleaseLabelObjects(c->label_defaults, 0);
    c->label_defaults = 0;
    return 1;
  }
  // 3.
  JIX_VPTR held = contour_pointee(c->label_defaults);
  // Defaults are reused between calls only if they are still an object array with exactly one
  // element per level; a changed level count rebuilds them all.
  if (c->label_defaults &&
      (!held || held->type != JIX_TYP_OBJREF || !is_array(held) || held->value.arr->n_elts != c->nlevels)) {
    JIX_igContourReleaseLabelObjects(c->label_defaults, 0);
    c->label_defaults = 0;
  }
  if (!c->label_defaults) {
    const JIX_LONG n = c->nlevels > 0 ? c->nlevels : 1;
    // Collects the identifiers so that an exception halfway can destroy the texts already made,
    // which no variable refers to yet.
    std::vector<JIX_HVID> made;
    try {
      for (JIX_LONG i = 0; i < n; ++i) {
        JIX_HEAPVAR *t = new_bare_text(nullptr);
        if (!t) break;
        gr_text_part(t)->textflags |= kTextRecompute | kTextRecomputeCtm;
        made.push_back(t->hvid);
      }
    } catch (...) {
      for (JIX_HVID id : made) destroy_object(id);
      throw;
    }
    JIX_VPTR v = nullptr;
    // Zero-filled, so that if making the texts stopped early, the remaining elements are null
    // objects.
    auto *ids = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, n, JIX_ARR_FILL_ZERO, &v));
    std::copy(made.begin(), made.end(), ids);
    c->label_defaults = hold(v);
    held = contour_pointee(c->label_defaults);
  }
  // 4.
  JIX_VPTR values = contour_pointee(c->c_value);
  // Runs for reused defaults too, so their strings follow changed level values or formats. With 5
  // values and 3 levels only the first 3 are formatted; without a double array the strings are
  // left as they are.
  if (values && is_array(values) && values->type == JIX_TYP_DOUBLE && c->nlevels > 0) {
    const JIX_LONG64 n = std::min<JIX_LONG64>(values->value.arr->n_elts, c->nlevels);
    std::vector<double> copy(reinterpret_cast<const double *>(values->value.arr->data),
                             reinterpret_cast<const double *>(values->value.arr->data) + n);
    axis_use_text_services();
    JIX_AXIS_LABEL_CTX ctx{};
    ctx.og.format = &c->label_format;
    ctx.og.data = static_cast<int>(c->label_frmtdata);
    ctx.og.axis = 2;
    ctx.og.texts = held;
    ctx.og.months = (c->contourflags & JIX_CONTOUR_F_MONTHS) ? c->months : nullptr;
    ctx.og.days = (c->contourflags & JIX_CONTOUR_F_DAYS_OF_WEEK) ? c->days_of_week : nullptr;
    ctx.og.ampm = (c->contourflags & JIX_CONTOUR_F_AM_PM) ? c->am_pm : nullptr;
    JIX_AxisFormatTickLabel(n, copy.data(), 1, 0, c->label_unit_code != 0, c->label_unit_code, &ctx);
  }
  // 5.
  held = contour_pointee(c->label_defaults);
  *defaults = held && is_array(held) ? reinterpret_cast<JIX_HVID *>(held->value.arr->data) : nullptr;
  return 1;
}

void JIX_igContourOrientLabel(const JIX_GR_CONTOUR_GEOM *geom, JIX_GR_CONTOUR_LEVEL *level,
                              const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 start, JIX_LONG64 segment, int map,
                              int is_text, jix::GrTextView *text, int mode, int turned, float *direction,
                              float *up) {
  // 1.
  JIX_LONG p, q;
  // start is the position of the polyline's vertex count, so its vertices begin one later. With
  // connectivity 3, 7, 8, 9, start 0 and segment 1 this gives p = 8 and q = 9; without
  // connectivity, segment 1 joins vertices 1 and 2.
  if (desc->connectivity) {
    p = desc->connectivity[start + 1 + segment];
    q = desc->connectivity[start + 2 + segment];
  } else {
    p = static_cast<JIX_LONG>(segment);
    q = static_cast<JIX_LONG>(segment + 1);
  }
  // 2.
  float B[3] = {0, 0, 0};
  const int nc = desc->n_coords;
  for (int k = 0; k < nc && k < 3; ++k)
    B[k] = desc->precision == 1 ? static_cast<float>(static_cast<const double *>(desc->vertices)[q * nc + k] -
                                                     static_cast<const double *>(desc->vertices)[p * nc + k])
                                : static_cast<const float *>(desc->vertices)[q * nc + k] -
                                      static_cast<const float *>(desc->vertices)[p * nc + k];
  // Squared in double, so large float components do not overflow before the root is taken.
  const double len = std::sqrt(static_cast<double>(B[0]) * B[0] + static_cast<double>(B[1]) * B[1] +
                               static_cast<double>(B[2]) * B[2]);
  // Coincident vertices have no direction; the x axis is used then, which avoids dividing by zero.
  if (len > 0) {
    for (float &b : B) b = static_cast<float>(b / len);
  } else {
    B[0] = 1, B[1] = 0, B[2] = 0;
  }
  // 3.
  double D[3] = {0, 0, 0};
  // Both branches fill D with the downhill direction at this segment; for a map projection it is
  // found in the plane, otherwise from the data.
  if (map)
    JIX_igContourDownhillPlanar(geom, level, desc->vertices, desc->precision == 1, p, q, nullptr, nullptr, D);
  else
    JIX_igContourDownhillFromData(geom, level, desc->vertices, desc->precision == 1, p, q, nullptr, nullptr, D);
  // Negated downhill is uphill, which becomes the label's up direction.
  float U[3] = {static_cast<float>(-D[0]), static_cast<float>(-D[1]), static_cast<float>(-D[2])};
  // 4.
  if (!is_text) {
    // Symbols take the raw directions: the upright correction below applies to texts only.
    if (direction) std::copy(B, B + 3, direction);
    if (up) std::copy(U, U + 3, up);
    return;
  }
  // 5.
  if (mode == 2 && ((U[1] < 0) != (turned != 0))) {
    // Mode 2 keeps the text upright. Negating x and y of both vectors is a half turn, so the text
    // is not mirrored: up (0.6, -0.8) with baseline (0.8, 0.6) becomes (-0.6, 0.8) with (-0.8,
    // -0.6). When turned is set, the test is reversed and a text whose up points to positive y is
    // flipped instead.
    U[0] = -U[0], U[1] = -U[1];
    B[0] = -B[0], B[1] = -B[1];
  }
  if (text) {
    std::copy(B, B + 3, text->baseline);
    std::copy(U, U + 3, text->updir);
  }
}

// Rebuilds the labels of each level in two passes: the first walks the polylines and lists the
// labels, making their texts; the second, with the total known, fills the shared arrays, positions
// and orientations. Gaps are not cut here, only marked as due.
void JIX_igContourBuildLabels(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c) {
  const JIX_HVID self = obj ? obj->hvid : 0;
  // Looks up the contour and its data again by identifier; to be called after anything that may
  // move or destroy heap variables. false means the contour is gone and the caller must stop.
  // Without an object there is nothing to look up and c stays as given.
  auto refresh = [&]() -> bool {
    if (!self) return true;
    JIX_HEAPVAR *o = JIX_HeapVarHashFind(self);
    if (!o) return false;
    obj = o;
    c = JIX_igContourPart(o);
    return c != nullptr;
  };
  // 1.
  c->contourflags &= ~JIX_CONTOUR_F_LABELS_STALE;
  // New labels have neither gaps nor matching ticks yet; JIX_igContourUpdateLabels acts on these
  // two flags.
  c->contourflags |= JIX_CONTOUR_F_TICKS_STALE | JIX_CONTOUR_F_PLACEMENT_STALE;
  // 2.
  if (!JIX_igContourLevels(c) || (c->contourflags & JIX_CONTOUR_F_EMPTY)) return;
  JIX_GR_CONTOUR_GEOM geom;
  if (!JIX_igContourGetGeom(c, 0, &geom)) return;
  JIX_GR_LABEL_OBJECTS summary;
  JIX_HVID *defaults_data = nullptr;
  if (!JIX_igContourLabelObjects(c, &summary, &defaults_data)) return;
  if (!refresh()) return;
  // The identifiers are copied: making label texts may move the heap.
  const std::vector<JIX_HVID> user(summary.objects, summary.objects + (summary.objects ? summary.n_objects : 0));
  // One default text per level, copied for the same reason; left empty when the program's objects
  // cover the levels.
  std::vector<JIX_HVID> defaults;
  if (defaults_data) defaults.assign(defaults_data, defaults_data + (c->nlevels > 0 ? c->nlevels : 0));
  const bool single_strings = single_text_with_strings(summary);
  // 3.
  const PerLevel interval_of(c->c_label_interval, kDefaultInterval);
  // The fallback of 0 means that a level is labelled only when C_LABEL_SHOW asks for it.
  const PerLevel show(c->c_label_show, 0);
  const PerLevel use_color(c->c_use_label_color, 0);
  const PerLevel orientation(c->c_use_label_orientation, 0);
  // 4.
  const double threshold = contour_label_threshold(obj, *c, geom);

  // 5.
  for (JIX_LONG i = 0; i < c->nlevels; ++i) {
    if (!refresh()) return;
    JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(c);
    if (!levels) return;
    JIX_GR_CONTOUR_LEVEL &l = levels[i];
    // Done before any of the tests that skip a level, so a level that is no longer shown does not
    // keep its old labels.
    JIX_igContourFreeLevelLabels(&l);
    if (l.n_vertices == 0 || !l.vertices) {
      l.n_polylines = 0;
      continue;
    }
    if (c->contourflags & JIX_CONTOUR_F_FILL) continue;
    l.n_polylines = static_cast<JIX_LONG>(JIX_GrConnCountPolys(l.connectivity, l.conn_length));
    if (l.n_polylines == 0 || show[i] == 0) continue;
    const JIX_GR_POLYLINE_DESC d = level_desc(*c, l);

    // The template.
    JIX_HVID template_id = 0;
    JIX_MEMINT string_index = 0;
    if (i < summary.n_labels && !user.empty()) {
      // An array supplies one object per level, used with its string 0; a single object serves the
      // levels with string i, so level 2 shows its third string.
      template_id = summary.is_array ? user[static_cast<size_t>(i)] : user[0];
      string_index = summary.is_array ? 0 : i;
      JIX_HEAPVAR *t = live_object(template_id);
      // Needed only when the summary counted objects that are neither text nor symbol; dropping
      // such an object lets the default text of the level step in below.
      if (summary.n_texts_symbols < summary.n_labels && !is_text(t) && !is_symbol(t)) template_id = 0;
      if (!live_object(template_id)) template_id = 0;
    }
    if (!template_id && static_cast<size_t>(i) < defaults.size()) {
      template_id = defaults[static_cast<size_t>(i)];
      string_index = 0;
    }
    JIX_HEAPVAR *tmpl = live_object(template_id);
    if (!tmpl) continue;
    const bool text_template = is_text(tmpl);
    if (!text_template && !is_symbol(tmpl)) continue;
    JIX_STRING label_string{};
    bool have_string = false;
    if (text_template) {
      JIX_MEMINT n_strings = 0;
      JIX_STRING *strings = JIX_igTextGetStrings(gr_text_part(tmpl)->strings, &n_strings);
      if (strings && string_index >= 0 && string_index < n_strings) {
        // Copies only the string descriptor. If the template has no string at this index,
        // have_string stays false and the labels are made with an empty text.
        label_string = strings[string_index];
        have_string = true;
      }
    }

    const JIX_LONG n_polys = l.n_polylines;
    auto *records = static_cast<JIX_GR_LABELED_POLYLINE *>(JIX_MemAlloc(
        sizeof(JIX_GR_LABELED_POLYLINE) * static_cast<size_t>(n_polys), kLabeledPolysPurpose, MSG_LONGJMP));
    // The zeroes matter: free_records tests lengths, n_labels is counted up from 0, and records
    // that the walk does not reach must read as unlabelled.
    std::memset(static_cast<void *>(records), 0, sizeof(JIX_GR_LABELED_POLYLINE) * static_cast<size_t>(n_polys));
    // For the paths on which the records do not pass to the level; the length arrays hang off the
    // records and so go first.
    auto free_records = [&]() {
      for (JIX_LONG j = 0; j < n_polys; ++j)
        if (records[j].lengths) JIX_MemFree(records[j].lengths, "Polyline segment lengths", MSG_INFO);
      JIX_MemFree(records, kLabeledPolysPurpose, MSG_INFO);
    };
    std::vector<ListEntry> list;
    list.reserve(static_cast<size_t>(std::min<JIX_LONG64>(50, 10LL * n_polys)));
    JIX_LONG64 n_symbols = 0;
    const float interval = static_cast<float>(interval_of[i]);
    const bool own_color = use_color[i] != 0;
    // Destroys the texts made for this level but leaves the program's symbols alone.
    auto drop_made = [&]() {
      for (const ListEntry &e : list)
        if (e.is_text) destroy_object(e.object);
    };
    try {
      JIX_LONG64 at = 0;
      // Each group is a vertex count followed by that many indices. A negative count or one
      // reaching past the end stops the walk; a zero count is stepped over without using up a
      // record. In 2, 0, 1, 0, 3, 4, 5, 6 the second record has its group at position 4.
      for (JIX_LONG j = 0; j < n_polys && at < l.conn_length;) {
        const JIX_LONG n = l.connectivity[at];
        if (n < 0 || at + n >= l.conn_length) break;
        if (n == 0) {
          ++at;
          continue;
        }
        JIX_GR_LABELED_POLYLINE &r = records[j];
        r.group = at;
        r.lengths = JIX_GrPolylineSegmentLengths(&d, at, 1, &r.total_length);
        // The lengths are stored even when the polyline is too short to be labelled; such a record
        // just keeps n_labels at 0.
        if (n >= 2 && r.total_length >= threshold) {
          const JIX_LONG64 count = contour_label_offsets(interval, nullptr, 0);
          // Keeps the level's total within 32 bits, as label indices are stored in JIX_LONG
          // fields.
          if (static_cast<JIX_LONG64>(list.size()) + count > INT32_MAX) {
            JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, kLabeledPolysPurpose);
          }
          std::vector<float> offsets(static_cast<size_t>(count));
          contour_label_offsets(interval, offsets.data(), count);
          for (float t : offsets) {
            if (list.size() == list.capacity()) list.reserve(list.capacity() + 10 * static_cast<size_t>(n_polys));
            if (text_template) {
              const JIX_HVID made = new_label_text(obj && self ? JIX_HeapVarHashFind(self) : nullptr, *c,
                                                   template_id, have_string ? &label_string : nullptr, own_color);
              if (!refresh()) return;
              // A label that could not be made is left out and not counted, so the n_labels of the
              // records still add up to the size of the list; the second pass relies on this.
              if (!made) continue;
              list.push_back({t, made, 1});
            } else {
              list.push_back({t, template_id, 0});
              ++n_symbols;
            }
            ++r.n_labels;
          }
        }
        at += n + 1;
        ++j;
      }
    } catch (...) {
      drop_made();
      free_records();
      throw;
    }
    if (!refresh()) return;
    levels = JIX_igContourLevels(c);
    if (!levels) {
      drop_made();
      free_records();
      return;
    }
    JIX_GR_CONTOUR_LEVEL &lv = levels[i];
    // Nothing to place: the level keeps the unlabelled state set by JIX_igContourFreeLevelLabels.
    if (list.empty()) {
      free_records();
      continue;
    }
    const JIX_LONG64 n_labels = static_cast<JIX_LONG64>(list.size());
    JIX_GR_LABEL_INFO *info = JIX_igPolylineLabelInfoNew(&d, n_labels, n_symbols, 0, 0);
    if (!info) {
      drop_made();
      free_records();
      continue;
    }
    info->n_labelled = n_polys;
    // The label info and the level, set further down, refer to the same block of records; it is
    // not copied.
    info->labelled = records;
    JIX_VPTR objects_var = nullptr, polylines_var = nullptr;
    auto *objects =
        reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, n_labels, JIX_ARR_FILL_ZERO, &objects_var));
    auto *on_polyline =
        reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n_labels, JIX_ARR_FILL_ZERO, &polylines_var));
    const int mode = static_cast<int>(orientation[i]);
    // k counts labels across the level's polylines, while sym counts symbols alone, because the
    // symbol arrays have no entries for texts.
    JIX_LONG64 k = 0, sym = 0;
    for (JIX_LONG j = 0; j < n_polys; ++j) {
      JIX_GR_LABELED_POLYLINE &r = records[j];
      // Each record gets a window into the shared arrays starting at its first label: polylines
      // with 2, 0 and 3 labels start at 0, 2 and 2.
      r.text_flag = info->text_flag + k;
      r.object_index = info->object_index + k;
      r.offset = info->offset + k;
      for (JIX_LONG p = 0; p < r.n_labels; ++p, ++k) {
        const ListEntry &e = list[static_cast<size_t>(k)];
        r.offset[p] = e.offset;
        r.object_index[p] = k;
        r.text_flag[p] = e.is_text;
        objects[k] = e.object;
        // The vector counts its references to the program's symbol; the
        // label texts are the level's own and are destroyed explicitly.
        if (!e.is_text) {
          JIX_HVID counted = e.object;
          JIX_HeapIncrRefCount(&counted, 1);
        }
        on_polyline[k] = j;
        double P[3];
        JIX_LONG64 s = 0;
        anchor(d, r, e.offset, P, &s);
        if (e.is_text) {
          JIX_HEAPVAR *t = live_object(e.object);
          // A text destroyed meanwhile keeps its slot; k still advances, so later labels stay
          // aligned with the list.
          if (!t) continue;
          set_text_location(t, P);
          // Setting the location may run code that moves the heap, hence the second lookup before
          // orienting.
          if (!(t = live_object(e.object))) continue;
          orient_label(*c, geom, lv, d, r, s, true, t, template_id, mode, single_strings, nullptr, nullptr);
        } else {
          std::copy(P, P + 3, info->symbol_position + 3 * sym);
          orient_label(*c, geom, lv, d, r, s, false, nullptr, template_id, mode, single_strings,
                       info->symbol_direction + 3 * sym, info->symbol_up + 3 * sym);
          ++sym;
        }
      }
    }
    // From here the level holds the info, the records and the two vectors, and drop_made and
    // free_records must no longer be used on them.
    lv.label_info = info;
    lv.labelled_polylines = records;
    lv.label_objects = hold(objects_var);
    lv.label_polylines = hold(polylines_var);
  }
}

// Brings the contour up to date in a fixed order: levels, labels, placement with gaps, then ticks,
// as each stage reads the result of the one before. *changed becomes 1 when labels were rebuilt,
// placed again or ticks built; recomputing the levels does not set it by itself.
void JIX_igContourUpdateLabels(JIX_HEAPVAR *obj, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, int *changed, int action,
                               JIX_ERRSTATE *errstate) {
  int local = 0;
  int &ch = changed ? *changed : local;
  ch = 0;
  const JIX_HVID self = obj->hvid;
  const JIX_HVID dest_id = dest ? dest->hvid : 0, view_id = view ? view->hvid : 0;
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(obj);
  if (!c) return;
  auto refresh = [&]() -> bool {
    obj = JIX_HeapVarHashFind(self);
    c = obj ? JIX_igContourPart(obj) : nullptr;
    return c != nullptr;
  };
  // 1.
  if (!c->levelinfo || (c->contourflags & JIX_CONTOUR_F_LEVELS_STALE)) {
    c->contourflags &= ~JIX_CONTOUR_F_LEVELS_STALE;
    JIX_igContourCompute(obj, c, action, errstate);
    if (!refresh()) return;
  }
  if (!c->levelinfo) return;
  // 2.
  if (c->contourflags & JIX_CONTOUR_F_EMPTY) return;
  // 3.
  if (c->contourflags & JIX_CONTOUR_F_LABELS_STALE) {
    JIX_igContourBuildLabels(obj, c);
    if (!refresh()) return;
    ch = 1;
  }
  // 4.
  const PerLevel nogaps(c->c_label_nogaps, 0);
  // Read after the label build, which sets this flag, so new labels are placed within the same
  // call. The value is kept so that each level in the loop is treated alike.
  const bool replace = (c->contourflags & JIX_CONTOUR_F_PLACEMENT_STALE) != 0;
  // 5.
  for (JIX_LONG i = 0; i < c->nlevels; ++i) {
    JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(c);
    if (!levels) break;
    if (!levels[i].label_objects || !levels[i].label_info) continue;
    JIX_VPTR labels = contour_pointee(levels[i].label_objects);
    JIX_GR_LABEL_OBJECTS summary;
    if (!labels || !JIX_igLabelObjectsInit(labels, &summary)) continue;
    // At least 1, so that the two arrays below are never empty, even for a level labelled only
    // with symbols.
    const size_t n_texts = static_cast<size_t>(summary.n_texts > 0 ? summary.n_texts : 1);
    // Two factors per text, neutral at 1.0 until the preparation fills them in.
    std::vector<double> scale_pairs(2 * n_texts, 1.0);
    std::vector<JIX_GR_CACHE_ENTRY *> layouts(n_texts, nullptr);
    int text_changed = 0;
    dest = dest_id ? JIX_HeapVarHashFind(dest_id) : nullptr;
    view = view_id ? JIX_HeapVarHashFind(view_id) : nullptr;
    // Lays out the label texts for this destination and view, and reports through text_changed
    // whether their extents have to be taken into account anew.
    JIX_igPolylineLabelObjectsPrepare(labels, &summary, dest, view, scale_pairs.data(), layouts.data(),
                                      &text_changed, action, errstate);
    if (!refresh()) return;
    // With unchanged texts and a valid placement the existing gaps still fit, so the costly part
    // is skipped.
    if (!replace && !text_changed) continue;
    ch = 1;
    // The preparation may have moved the contour's data, so the level, its labels and the
    // descriptor are all fetched again before placing.
    levels = JIX_igContourLevels(c);
    if (!levels) break;
    JIX_GR_CONTOUR_LEVEL &l = levels[i];
    labels = contour_pointee(l.label_objects);
    if (!labels || !l.label_info) continue;
    const JIX_GR_POLYLINE_DESC d = level_desc(*c, l);
    const UCHAR nogap = nogaps[i] != 0 ? 1 : 0;
    dest = dest_id ? JIX_HeapVarHashFind(dest_id) : nullptr;
    JIX_igPolylinePlaceLabels(&d, static_cast<JIX_GR_LABEL_INFO *>(l.label_info), labels, 1, nullptr, &nogap, 1, 0,
                              layouts.data(), scale_pairs.data(), dest ? gr_srcdest_data(dest) : nullptr);
  }
  // 6.
  if (replace) c->contourflags &= ~JIX_CONTOUR_F_PLACEMENT_STALE;
  // 7.
  if (c->contourflags & JIX_CONTOUR_F_TICKS_STALE) {
    JIX_igContourBuildTicks(c);
    ch = 1;
  }
}

}  // extern "C"
