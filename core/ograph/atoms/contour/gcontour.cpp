// JIXgrContour: INIT, SETPROPERTY, CLEANUP, the init helper, the
// set-property core, the release of an instance and the property
// descriptors. The init helper and the release also serve the instance
// without an object of ISOCONTOUR.
#include "ograph/atoms/contour/gcontour.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/contour/contour_label.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Builds, changes and tears down the properties of a contour instance, which lives either inside
// an object or as a bare data block with no object. Initialization stores defaults first, then the
// positional values, then hands the remaining keywords to JIX_igContourApplyProperties, the core
// that SETPROPERTY uses too. That core validates each keyword, stores private heap copies, and
// gathers four change marks that end up as stale bits in contourflags and as the dirty state of
// the object. Heap calls can run other code and destroy the object, so the long functions keep its
// heap id and look the instance up again after such calls. JIX_igContourReleaseInstance undoes all
// this, and a failed initialization goes through it as well.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
using SetKw = GrContourSetKw;

// Minimum and maximum are both 3, so the keyword takes exactly three elements. Array keywords have
// no _given flag in this table; the core sees that one was passed by its element count, here
// anisotropy_n, being above zero.
const JIX_KW_ARR_DESC k_anisotropy = {JIX_KW_OFFSET(SetKw, anisotropy), 3, 3, JIX_KW_OFFSET(SetKw, anisotropy_n)};
const JIX_KW_ARR_DESC k_shade_range = {JIX_KW_OFFSET(SetKw, shade_range), 2, 2, JIX_KW_OFFSET(SetKw, shade_range_n)};

// Three row shapes feed one table. E converts the argument to a fixed type and stores it by value,
// V hands over the caller's variable untouched so that the core can tell undefined, scalar and
// array apart, and A fills a fixed array through a descriptor. A new property needs its row here,
// matching fields in GrContourSetKw and a step in JIX_igContourApplyProperties.
const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_set_entries(), {V("AM_PM", am_pm),
                                                  A("ANISOTROPY", JIX_TYP_DOUBLE, k_anisotropy),
                                                  E("ANTIALIAS", JIX_TYP_LONG, antialias),
                                                  V("C_COLOR", c_color),
                                                  V("C_FILL_PATTERN", c_fill_pattern),
                                                  V("C_LABEL_INTERVAL", c_label_interval),
                                                  V("C_LABEL_NOGAPS", c_label_nogaps),
                                                  V("C_LABEL_OBJECTS", c_label_objects),
                                                  V("C_LABEL_SHOW", c_label_show),
                                                  V("C_LINESTYLE", c_linestyle),
                                                  V("C_THICK", c_thick),
                                                  V("C_USE_LABEL_COLOR", c_use_label_color),
                                                  V("C_USE_LABEL_ORIENTATION", c_use_label_orientation),
                                                  V("C_VALUE", c_value),
                                                  V("DATA_VALUES", data_values),
                                                  V("DAYS_OF_WEEK", days_of_week),
                                                  E("DEPTH_OFFSET", JIX_TYP_LONG, depth_offset),
                                                  E("DOUBLE_DATA", JIX_TYP_LONG, double_data),
                                                  E("DOUBLE_GEOM", JIX_TYP_LONG, double_geom),
                                                  E("DOWNHILL", JIX_TYP_LONG, downhill),
                                                  E("FILL", JIX_TYP_LONG, fill),
                                                  V("GEOMX", geomx),
                                                  V("GEOMY", geomy),
                                                  V("GEOMZ", geomz),
                                                  V("LABEL_FONT", label_font),
                                                  E("LABEL_FORMAT", JIX_TYP_STRING, label_format),
                                                  V("LABEL_FRMTDATA", label_frmtdata),
                                                  E("LABEL_THRESHOLD", JIX_TYP_DOUBLE, label_threshold),
                                                  E("LABEL_UNITS", JIX_TYP_STRING, label_units),
                                                  V("MAP_STRUCTURE", map_structure),
                                                  E("MAX_VALUE", JIX_TYP_DOUBLE, max_value),
                                                  E("MIN_VALUE", JIX_TYP_DOUBLE, min_value),
                                                  V("MONTHS", months),
                                                  E("N_LEVELS", JIX_TYP_LONG, n_levels),
                                                  E("PLANAR", JIX_TYP_LONG, planar),
                                                  V("POLYGONS", polygons),
                                                  A("SHADE_RANGE", JIX_TYP_LONG, k_shade_range),
                                                  E("SHADING", JIX_TYP_LONG, shading),
                                                  E("TICKINTERVAL", JIX_TYP_DOUBLE, tickinterval),
                                                  E("TICKLEN", JIX_TYP_DOUBLE, ticklen),
                                                  E("USE_TEXT_ALIGNMENTS", JIX_TYP_BYTE, use_text_alignments)});
#undef A
#undef V
#undef E
  // The table is a function-local static, built on the first call. That is what keeps the pointer
  // returned by gr_contour_set_table valid after the call.
  return t;
}

JIX_HEAPVAR *live(JIX_HVID id) { return atom_live(id); }

bool is_struct_or_file(const JIX_VARIABLE *v) { return (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)) != 0; }
// Structures carry their own flag and count as neither array nor scalar in these tests, even when
// the array flag is set too. Code that has ruled out scalars must therefore still rule out
// structures before it reads value.arr.
bool is_array(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_STRUCT); }
bool is_scalar(const JIX_VARIABLE *v) { return !(v->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT | JIX_VAR_FILE)); }
bool undefined(const JIX_VARIABLE *v) { return v->type == JIX_TYP_UNDEF; }

// A copy of value in a new private pointer heap variable, 0 on failure.
JIX_HVID private_copy(JIX_VPTR value, bool steal = false) {
  // With steal, the new heap variable takes over the data of a temporary instead of duplicating
  // it, so steal is meant for temporaries and not for a variable of the caller. The caller still
  // passes the temporary to JIX_Deltmp afterwards.
  JIX_HEAPVAR *hv =
      JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO | (steal ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
  return hv ? hv->hvid : 0;
}

// Replaces *field with a new private copy of value converted to type (0
// keeps its type); false after recording the conversion's error.
bool replace_converted(JIX_HVID &field, JIX_VPTR value, int type, ContourErrors &errors) {
  // Works on conv and leaves value alone, since value may be the caller's own variable. Just a
  // conversion made here is stolen and deleted; when the type already matches or type is 0, conv
  // equals value and is copied.
  JIX_VPTR conv = value;
  if (type && value->type != type) {
    JIX_ERRSTATE local{};
    conv = JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &local);
    if (!conv) {
      errors.adopt(local);
      return false;
    }
  }
  const JIX_HVID fresh = private_copy(conv, conv != value);
  if (conv != value) JIX_Deltmp(conv);
  if (!fresh) {
    errors.record(JIX_M_CNTGETMEM, "Contour properties");
    return false;
  }
  // The old value is dropped after the new copy exists, so a failed conversion or allocation
  // leaves the property as it was.
  contour_drop(&field);
  field = fresh;
  return true;
}

// AM_PM, DAYS_OF_WEEK, MONTHS: true when the names changed.
bool set_names(JIX_GR_CONTOUR_DATA *c, JIX_VPTR v, JIX_STRING *names, int count, JIX_LONG bit, const char *name,
               ContourErrors &errors) {
  // The bit in contourflags tells whether names holds stored strings. An array must have exactly
  // count elements, for example 7 for DAYS_OF_WEEK, and replaces all of them. An empty scalar
  // string goes back to no stored names, and any other scalar is refused.
  if (v->type != JIX_TYP_STRING) {
    errors.record(JIX_M_REQSTR, name);
    return false;
  }
  if (is_array(v)) {
    if (v->value.arr->n_elts != count) {
      // An earlier error still waiting in the error state is issued as an informational message
      // first, because the message written next would take its place. The same step precedes the
      // other direct JIX_MessageSyscode2 calls in the property core.
      if (errors.pending && *errors.pending) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      JIX_MessageSyscode2(JIX_M_VECTOR_WRONGLEN, 0, 0, MSG_SUPPRESS, errors.es, count, name);
      if (errors.pending) *errors.pending = 1;
      return false;
    }
    // Strings are freed just when the bit says that they were stored. Every slot is then cleared
    // before JIX_StrStore writes it, and a zero-length source is stored as "" without reading its
    // pointer.
    if (c->contourflags & bit) JIX_StrDelete(names, count);
    const JIX_STRING *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
    for (int k = 0; k < count; ++k) {
      names[k] = JIX_STRING{};
      JIX_StrStore(&names[k], s[k].slen ? s[k].s : "");
    }
    c->contourflags |= bit;
    return true;
  }
  if (v->value.str.slen != 0) {
    errors.record(JIX_M_KEYWORD_BADVAL, name);
    return false;
  }
  // With the bit clear there was nothing to remove, so an empty string then reports no change and
  // causes no redraw.
  if (c->contourflags & bit) {
    JIX_StrDelete(names, count);
    for (int k = 0; k < count; ++k) names[k] = JIX_STRING{};
    c->contourflags &= ~bit;
    return true;
  }
  return false;
}

// Any type other than DOUBLE is read as FLOAT, so callers convert to one of the two first. An
// empty variable passes.
bool all_finite(JIX_VPTR d) {
  JIX_MEMINT n = 0;
  char *p = nullptr;
  JIX_VarGetData(d, &n, &p, 0);
  for (JIX_MEMINT k = 0; k < n; ++k) {
    const double x = d->type == JIX_TYP_DOUBLE ? reinterpret_cast<double *>(p)[k] : reinterpret_cast<float *>(p)[k];
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// Takes the heap id and not a pointer, because the object is looked up again before each row:
// creating a descriptor may run code that destroys it. In that case the remaining rows are
// skipped.
void register_descriptors(JIX_HVID id) {
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
  };
  static const Row rows[] = {
      {"ANTIALIAS", "Anti-aliasing", 1, 0, 1, 1, "Anti-aliasing", ""},
      {"N_LEVELS", "Number of levels", 2, 0, 1, 0, "Number of levels", ""},
      {"PLANAR", "Projection", 9, 0, 1, 0, "Project onto plane", "Three-D,Planar"},
      {"FILL", "Fill contours", 1, 0, 1, 0, "Fill contours", ""},
      {"SHADING", "Shading", 9, 0, 1, 1, "Shading", "Flat,Gouraud"},
      {"MIN_VALUE", "Minimum value", 3, 0, 1, 1, "Minimum value to plot", ""},
      {"MAX_VALUE", "Maximum value", 3, 0, 1, 1, "Maximum value to plot", ""},
      {"DOWNHILL", "Downhill ticks", 9, 0, 1, 1, "Show downhill tickmarks", "Hide,Show"},
      {"TICKINTERVAL", "Downhill tick interval", 3, 0, 1, 1, "Distance between downhill tickmarks", ""},
      {"TICKLEN", "Downhill tick length", 3, 0, 1, 1, "Length of downhill tickmarks", ""},
      {"DEPTH_OFFSET", "Depth offset", 2, 0, 1, 1, "Depth offset in Z-buffer units", ""},
      {"ANISOTROPY", "Anisotropy", 0, 1, 0, 1, "Anisotropy correction factors", ""},
      {"C_COLOR", "Colors", 0, 1, 0, 1, "Level colors", ""},
      {"C_FILL_PATTERN", "Fill patterns", 0, 1, 0, 1, "Level fill patterns", ""},
      {"C_LINESTYLE", "Linestyles", 0, 1, 0, 1, "Linestyle", ""},
      {"C_THICK", "Thicknesses", 0, 1, 0, 1, "Line thickness", ""},
      {"C_VALUE", "Level values", 0, 1, 0, 1, "Level values", ""},
      {"C_LABEL_SHOW", "Show levels", 0, 1, 0, 1, "Show levels", ""},
  };
  for (const Row &r : rows) {
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, 0, 0, 0);
  }
}

}  // namespace

const JIX_KW_ITEM *gr_contour_set_table() { return set_table().data(); }

bool gr_is_contour(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRCONTOUR); }

JIX_GR_CONTOUR_DATA *gr_contour_part(JIX_HEAPVAR *obj) {
  return atom_part<JIX_GR_CONTOUR_DATA>(obj, "JIXGRCONTOUR_TOP");
}

}  // namespace jix

using namespace jix;

extern "C" {

namespace {
void contour_session_reset(JIX_HEAPVAR *obj) {
  if (obj && atom_has_component(obj)) JIX_igContourSessionReset(obj);
}
}  // namespace

void JIX_igContourRegisterReset(void) { atom_register_reset(JIX_StructDefJIXGRCONTOUR(), contour_session_reset); }

void JIX_igContourRegisterProperties(JIX_HEAPVAR *self) { register_descriptors(self->hvid); }

// Entry for an instance inside an object; it finds the contour part and leaves the work to
// JIX_igContourInitInstance, which serves both kinds of instance.
int JIX_igContourInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, GrContourSetKw *kw, int action,
                      JIX_ERRSTATE *errstate) {
  return JIX_igContourInitInstance(self, gr_contour_part(self), argc, argv, kw, action, errstate);
}

// With self null, c is the whole instance and the object steps are skipped. With self set, c is
// found again through the object after each call that might have destroyed it. The result is 1 on
// success and 0 on failure, and an error is thrown with action before a failing return, except
// when the object itself has disappeared.
int JIX_igContourInitInstance(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, int argc, JIX_VPTR *argv,
                              GrContourSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self ? self->hvid : 0;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  auto instance = [&]() -> JIX_GR_CONTOUR_DATA * {
    if (!id) return c;
    JIX_HEAPVAR *obj = live(id);
    return obj ? JIX_igContourPart(obj) : nullptr;
  };
  // Releases what has been stored so far and then throws the error held in es. The release gets no
  // error state of its own, so its messages cannot overwrite the error that caused the failure.
  auto fail = [&]() -> int {
    if (id) {
      if (JIX_HEAPVAR *obj = live(id)) JIX_igContourReleaseInstance(obj, JIX_igContourPart(obj), MSG_INFO, nullptr);
    } else {
      JIX_igContourReleaseInstance(nullptr, c, MSG_INFO, nullptr);
    }
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (self) {
    // The base class is set up before any contour field, with its messages suppressed into es. On
    // failure the cleanup runs first and the saved error is thrown last, since a throw may not
    // return.
    if (!JIX_igGraphicInit(self, 0, nullptr, &kw->g, MSG_SUPPRESS, es)) {
      if (JIX_HEAPVAR *obj = live(id)) JIX_igContourCleanup(obj, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(action, es);
      return 0;
    }
    if (!(c = instance())) return 0;
  }
  // 2.
  c->version = JIX_CONTOUR_VERSION;
  // These defaults come before any step that can call fail(), because the release walks the same
  // handles, strings and flags. Null handles and cleared name bits tell it that there is nothing
  // to free.
  for (JIX_STRING &s : c->am_pm) s = JIX_STRING{};
  for (JIX_STRING &s : c->days_of_week) s = JIX_STRING{};
  for (JIX_STRING &s : c->months) s = JIX_STRING{};
  c->anisotropy[0] = c->anisotropy[1] = c->anisotropy[2] = 1.0;
  c->data_format = c->geom_format = -1;
  c->contourflags = 0;
  c->data = c->geom = 0;
  c->c_color = c->c_fillpattern = c->c_label_interval = c->c_label_nogaps = c->c_label_objects = 0;
  c->c_label_show = c->c_linestyle = c->c_thick = c->c_use_label_color = c->c_use_label_orientation = 0;
  c->c_value = c->label_defaults = c->label_font = c->label_frmtdata = c->polygons = 0;
  c->label_format = JIX_STRING{};
  c->label_units = JIX_STRING{};
  c->label_unit_code = 0;
  // The limits start at the widest finite range while the MAX_VALUE and MIN_VALUE bits stay clear,
  // so a limit that was set can be told from the default.
  c->maxval = std::numeric_limits<double>::max();
  c->minval = -std::numeric_limits<double>::max();
  // The same 6 is used by the N_LEVELS step when it is given zero or a negative number, so the two
  // must stay equal.
  c->nlevels = 6;
  c->shaderange[0] = 0;
  c->shaderange[1] = 255;
  c->shading = 0;
  c->tickinterval = c->ticklen = 0.2;
  c->levelinfo = 0;
  c->precisiondata = c->precisiongeom = c->precisiongraph = 0;
  // 3.
  JIX_VPTR values = argc > 0 ? argv[0] : nullptr;
  // DOUBLE values select double precision, and an explicit DOUBLE_DATA overrides that in either
  // direction: DOUBLE values with DOUBLE_DATA=0 give precisiondata 0. The choice is made before
  // JIX_igContourSetData, which gets it through c.
  if (values && values->type == JIX_TYP_DOUBLE) c->precisiondata = 1;
  if (kw->double_data_given) c->precisiondata = kw->double_data ? 1 : 0;
  // 4.
  if (values) {
    // Refuses an oversized array before anything is copied; the error goes to es, and fail()
    // releases and throws.
    if (is_array(values) && values->value.arr->n_elts > kAtomMaxElements) {
      JIX_MessageSyscode2(JIX_M_NOMEMINT64, 0, 0, MSG_SUPPRESS, es, JIX_VarName(values));
      return fail();
    }
    int pending = 0;
    if (!JIX_igContourSetData(c, values, self ? live(id) : nullptr, &pending, es)) return fail();
    if (!(c = instance())) return 0;
  }
  // 5.
  if (self) {
    JIX_HEAPVAR *obj = live(id);
    if (!obj) return 0;
    JIX_igGraphicSetRangeValid(obj, 1);
    if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
      // Creating descriptors can leave by a C++ exception, which would bypass fail(). The instance
      // is released here and the exception passed on unchanged.
      try {
        register_descriptors(id);
      } catch (...) {
        if (JIX_HEAPVAR *o = live(id)) JIX_igContourReleaseInstance(o, JIX_igContourPart(o), MSG_INFO, nullptr);
        throw;
      }
    }
    if (!(c = instance())) return 0;
  }
  // 6.
  int error = 0;
  // Errors are suppressed into es and reported through error, so one bad keyword makes the whole
  // initialization fail. With SETPROPERTY the same error leaves the other properties of the call
  // applied.
  JIX_igContourApplyProperties(self ? live(id) : nullptr, c, kw, 1, &error, MSG_SUPPRESS, es);
  if (!(c = instance())) return 0;
  if (error) return fail();
  return 1;
}

void JIX_igContourSetProperty(JIX_HEAPVAR *self, GrContourSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_igContourApplyProperties(self, gr_contour_part(self), kw, init, error_flag, action, errstate);
}

// Applies the keywords in a fixed order, and an error in one does not stop those after it. Later
// steps rely on earlier ones: the size check precedes all data and geometry, precision is settled
// before the arrays it governs, and DOWNHILL is stored before the tick properties. With self null,
// c is changed directly and the common graphic keywords are not applied.
void JIX_igContourApplyProperties(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, GrContourSetKw *kw, int init,
                                  int *error_flag, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self ? self->hvid : 0;
  JIX_ERRSTATE local{};
  int pending = 0;
  ContourErrors errors{errstate ? errstate : &local, &pending};
  // The change marks are D for redraw, V for levels to be computed again, L for labels and T for
  // downhill ticks. They are turned into flags at the very end, so a return because the object
  // vanished touches nothing more. V starts set during initialization, so the first use computes
  // the levels.
  bool D = false, V = init != 0, L = false, T = false;
  // To be called after anything that can run foreign code. It renews both self and c, and on false
  // the object is gone and neither may be used again. Without an object there is nothing to look
  // up, so c stays as passed.
  auto refresh = [&]() -> bool {
    if (!id) return true;
    self = live(id);
    if (!self) return false;
    c = JIX_igContourPart(self);
    return true;
  };
  auto too_many = [&](JIX_VPTR v, const char *name) {
    if (is_array(v) && v->value.arr->n_elts > kAtomMaxElements) {
      errors.record(JIX_M_NOMEMINT64, name);
      return true;
    }
    return false;
  };
  // Reads the current flag. ANISOTROPY asks before DOWNHILL has been handled and so sees the
  // former state, which is enough because the DOWNHILL step sets T by itself.
  auto downhill = [&]() { return (c->contourflags & JIX_CONTOUR_F_DOWNHILL) != 0; };

  // 1. AM_PM
  if (kw->am_pm_given && kw->am_pm && set_names(c, kw->am_pm, c->am_pm, 2, JIX_CONTOUR_F_AM_PM, "AM_PM", errors))
    D = L = true;
  // 2. ANISOTROPY
  if (kw->anisotropy_n > 0) {
    // The three factors are taken together or not at all: {1, 1, 0} is refused as a whole and the
    // former factors stay, since each must be finite and above zero.
    bool ok = true;
    for (double a : kw->anisotropy) ok = ok && std::isfinite(a) && a > 0;
    if (ok) {
      std::copy(kw->anisotropy, kw->anisotropy + 3, c->anisotropy);
      D = true;
      if (downhill()) T = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANISOTROPY");
    }
  }
  // 3. ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      c->antialias = kw->antialias;
      D = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // 4. C_COLOR
  if (kw->c_color_given && kw->c_color && !undefined(kw->c_color)) {
    if (is_array(kw->c_color)) {
      JIX_ERRSTATE ces{};
      int failed = 0;
      // A live color array is handed on to be changed, and otherwise a new one is made. A zero
      // result means failure: the field keeps its handle and the error is taken over. The refresh
      // comes first, because c may no longer be valid after either call.
      const JIX_HVID old = c->c_color;
      const JIX_HVID fresh = old && live(old) ? igChangeColorArrayPtr(old, kw->c_color, &failed, &ces)
                                              : igMakeColorArrayPtr(kw->c_color, &failed, &ces);
      if (!refresh()) return;
      if (fresh)
        c->c_color = fresh;
      else
        errors.adopt(ces);
    } else {
      contour_drop(&c->c_color);
    }
    D = true;
  }
  // 5. C_FILL_PATTERN
  if (kw->c_fill_pattern_given && kw->c_fill_pattern) {
    JIX_VPTR v = kw->c_fill_pattern;
    // A scalar that is not an object reference, such as 0, removes the patterns. What is left must
    // be object references, and structures and file variables are refused.
    if (is_scalar(v) && v->type != JIX_TYP_OBJREF) {
      contour_drop(&c->c_fillpattern);
      D = true;
    } else if (v->type != JIX_TYP_OBJREF || is_struct_or_file(v)) {
      errors.record(JIX_M_REQOBJREF, JIX_VarName(v));
    } else if (!too_many(v, "C_FILL_PATTERN")) {
      JIX_VPTR vec = v;
      // A single pattern object is wrapped into a one-element vector, so the stored property is an
      // array in both cases. replace_converted copies the vector, which leaves this temporary to
      // be deleted here.
      if (is_scalar(v)) {
        *reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, 1, JIX_ARR_FILL_ZERO, &vec)) =
            v->value.hvid;
      }
      if (replace_converted(c->c_fillpattern, vec, 0, errors)) D = true;
      if (vec != v) JIX_Deltmp(vec);
    }
  }
  // 6. C_LABEL_INTERVAL
  if (kw->c_label_interval_given && kw->c_label_interval) {
    JIX_VPTR v = kw->c_label_interval;
    if (undefined(v)) {
      D = L = true;
    } else if (!too_many(v, "C_LABEL_INTERVAL")) {
      JIX_ERRSTATE ces{};
      // A FLOAT argument is used directly and anything else becomes a temporary, which is why f is
      // deleted below just when it differs from v. Values are tested after the conversion, so a
      // number that turns infinite as FLOAT is refused too.
      JIX_VPTR f = v->type == JIX_TYP_FLOAT ? v : JIX_VarTypeConvertErrstate(v, JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
      if (!f) {
        errors.adopt(ces);
      } else {
        if (!all_finite(f)) {
          if (pending) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
          JIX_MessageSyscode2(JIX_M_KEYWORD_BADVALUE, 0, 0, MSG_SUPPRESS, errors.es, "C_LABEL_INTERVAL",
                              "Infinity or NaN");
          pending = 1;
        } else if (replace_converted(c->c_label_interval, f, 0, errors)) {
          D = L = true;
        }
        if (f != v) JIX_Deltmp(f);
      }
    }
  }
  // 7., 8., 12., 13. BYTE vectors: removed, then a defined value stored.
  auto set_bytes = [&](JIX_VPTR v, JIX_HVID &field, const char *name) {
    // The old vector goes first, so an undefined value simply removes the property and counts as a
    // change. It also means that a value refused for its size or its conversion leaves the
    // property empty, not at its former value.
    contour_drop(&field);
    if (undefined(v)) return true;
    if (too_many(v, name)) return false;
    return replace_converted(field, v, JIX_TYP_BYTE, errors);
  };
  if (kw->c_label_show_given && kw->c_label_show && set_bytes(kw->c_label_show, c->c_label_show, "C_LABEL_SHOW"))
    D = L = true;
  if (kw->c_label_nogaps_given && kw->c_label_nogaps &&
      set_bytes(kw->c_label_nogaps, c->c_label_nogaps, "C_LABEL_NOGAPS")) {
    // The next draw places the labels again and cuts the new gaps.
    D = true;
    c->contourflags |= JIX_CONTOUR_F_PLACEMENT_STALE;
  }
  // 9. C_LABEL_OBJECTS
  if (kw->c_label_objects_given && kw->c_label_objects) {
    JIX_VPTR v = kw->c_label_objects;
    if (v->type != JIX_TYP_OBJREF || is_struct_or_file(v)) {
      errors.record(JIX_M_REQOBJREF, "C_LABEL_OBJECTS");
    } else if (!too_many(v, "C_LABEL_OBJECTS")) {
      // The handle is taken out of the field before the label objects are released, so code
      // running during the release finds no handle to a vector that is going away. After the
      // refresh a scalar null object leaves the field empty, and anything else is copied in. D and
      // L are set even if the copy fails, because the old labels are gone by then.
      const JIX_HVID old = c->c_label_objects;
      c->c_label_objects = 0;
      JIX_igContourReleaseLabelObjects(old, 1);
      if (!refresh()) return;
      if (!(is_scalar(v) && v->value.hvid == 0)) replace_converted(c->c_label_objects, v, 0, errors);
      D = L = true;
    }
  }
  // 10. C_LINESTYLE
  if (kw->c_linestyle_given && kw->c_linestyle && !undefined(kw->c_linestyle)) {
    JIX_VPTR v = kw->c_linestyle;
    if (is_struct_or_file(v) && !is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "C_LINESTYLE");
    } else if (is_scalar(v)) {
      contour_drop(&c->c_linestyle);
      D = true;
    } else {
      JIX_ERRSTATE ces{};
      // A vector holds one predefined style per element, each from 0 to 6. A two-dimensional array
      // must have a first dimension of 2, and its values are not range-checked. So [0, 3, 6]
      // passes, [0, 7] fails and a 2 by 5 array passes. More than two dimensions are refused
      // before any conversion.
      const JIX_ARRAY *a = v->value.arr;
      JIX_VPTR l = a->n_dim > 2 ? nullptr : JIX_VarTypeConvertErrstate(v, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
      if (a->n_dim > 2) {
        if (pending) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
        JIX_MessageSyscode2(JIX_M_KEYWORD_BADVALUE, 0, 0, MSG_SUPPRESS, errors.es, "LINESTYLE", "");
        pending = 1;
      } else if (!l) {
        errors.adopt(ces);
      } else {
        bool ok = true;
        const JIX_LONG *d = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
        if (a->n_dim == 1) {
          for (JIX_MEMINT k = 0; k < a->n_elts; ++k) ok = ok && d[k] >= 0 && d[k] <= 6;
        } else {
          ok = a->dim[0] == 2;
        }
        if (!ok) {
          if (pending) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
          JIX_MessageSyscode2(JIX_M_KEYWORD_BADVALUE, 0, 0, MSG_SUPPRESS, errors.es, "LINESTYLE", "");
          pending = 1;
        } else if (replace_converted(c->c_linestyle, l, 0, errors)) {
          D = true;
        }
        if (l != v) JIX_Deltmp(l);
      }
    }
  }
  // 11. C_THICK
  if (kw->c_thick_given && kw->c_thick && !undefined(kw->c_thick)) {
    JIX_VPTR v = kw->c_thick;
    if (is_struct_or_file(v) && !is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "C_THICK");
    } else if (is_scalar(v)) {
      contour_drop(&c->c_thick);
      D = true;
    } else {
      JIX_ERRSTATE ces{};
      JIX_VPTR f = JIX_VarTypeConvertErrstate(v, JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
      if (!f) {
        errors.adopt(ces);
      } else {
        // The clamping below writes into the array, so it needs one that is not the caller's. A
        // conversion already yields a temporary; a FLOAT argument comes back as v itself and is
        // duplicated first.
        JIX_VPTR own = f;
        if (f == v) {
          own = nullptr;
          JIX_MakeTempArray(JIX_TYP_FLOAT, v->value.arr->n_dim, v->value.arr->dim, JIX_ARR_FILL_ZERO, &own);
          std::memcpy(own->value.arr->data, v->value.arr->data, static_cast<size_t>(v->value.arr->arr_len));
        }
        // Thickness is clamped into 0 to 10 without an error: 12.5 becomes 10 and -1 becomes 0.
        // NaN fails both comparisons and becomes 0 as well, so the order of the tests matters.
        float *d = reinterpret_cast<float *>(own->value.arr->data);
        for (JIX_MEMINT k = 0; k < own->value.arr->n_elts; ++k)
          d[k] = d[k] > 10.0f ? 10.0f : (d[k] >= 0.0f ? d[k] : 0.0f);
        // The heap variable takes over the clamped data, which saves a second copy. The old
        // thicknesses are dropped once the new handle exists.
        const JIX_HVID fresh = private_copy(own, true);
        JIX_Deltmp(own);
        if (fresh) {
          contour_drop(&c->c_thick);
          c->c_thick = fresh;
          D = true;
        }
      }
    }
  }
  if (kw->c_use_label_color_given && kw->c_use_label_color &&
      set_bytes(kw->c_use_label_color, c->c_use_label_color, "C_USE_LABEL_COLOR"))
    L = true;
  if (kw->c_use_label_orientation_given && kw->c_use_label_orientation &&
      set_bytes(kw->c_use_label_orientation, c->c_use_label_orientation, "C_USE_LABEL_ORIENTATION"))
    L = true;
  // 14. C_VALUE
  if (kw->c_value_given && kw->c_value) {
    JIX_VPTR v = kw->c_value;
    // A scalar zero removes the explicit levels and clears their bit. Another scalar, say 5.0, is
    // a list of one level and is wrapped into a one-element DOUBLE vector.
    if (is_scalar(v) && JIX_DoubleScalar(v) == 0.0) {
      contour_drop(&c->c_value);
      c->contourflags &= ~JIX_CONTOUR_F_C_VALUE;
      V = D = true;
    } else if (is_struct_or_file(v) && !is_array(v)) {
      errors.record(JIX_M_KEYWORD_BADVAL, "C_VALUE");
    } else if (!too_many(v, "C_VALUE")) {
      JIX_VPTR vec = v;
      if (is_scalar(v)) {
        *reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 1, JIX_ARR_FILL_ZERO, &vec)) =
            JIX_DoubleScalar(v);
      }
      JIX_ERRSTATE ces{};
      // Up to two temporaries exist here, the wrapped scalar and the converted vector. When no
      // conversion was needed, d is vec, and the comparisons below make sure that each is deleted
      // once and the caller's variable not at all.
      JIX_VPTR d = vec->type == JIX_TYP_DOUBLE ? vec
                                               : JIX_VarTypeConvertErrstate(vec, JIX_TYP_DOUBLE, MSG_SUPPRESS, &ces);
      if (!d) {
        errors.adopt(ces);
      } else if (!all_finite(d)) {
        if (pending) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
        JIX_MessageSyscode2(JIX_M_KEYWORD_BADVALUE, 0, 0, MSG_SUPPRESS, errors.es, "C_VALUE", "Infinity or NaN");
        pending = 1;
      } else if (replace_converted(c->c_value, d, 0, errors)) {
        c->contourflags |= JIX_CONTOUR_F_C_VALUE;
        V = D = true;
      }
      if (d && d != vec) JIX_Deltmp(d);
      if (vec != v) JIX_Deltmp(vec);
    }
  }
  // 15. The size check.
  const bool geometry_given = (kw->data_values_given && kw->data_values) || (kw->geomx_given && kw->geomx) ||
                              (kw->geomy_given && kw->geomy) || (kw->geomz_given && kw->geomz) || kw->planar_given;
  // Values, the three coordinate keywords and PLANAR are checked together, before any of them is
  // stored. If the check fails, none of them is applied, so the instance is not left with arrays
  // from two different calls.
  bool geometry_ok = false;
  if (geometry_given) {
    // The check uses the PLANAR state that will hold after this call: the keyword if given,
    // otherwise the stored bit. The bit itself changes after the check has succeeded.
    const int planar = kw->planar_given ? (kw->planar != 0) : ((c->contourflags & JIX_CONTOUR_F_PLANAR) != 0);
    geometry_ok =
        JIX_igContourCheckGeometry(c, kw->data_values_given ? kw->data_values : nullptr,
                                   kw->geomx_given ? kw->geomx : nullptr, kw->geomy_given ? kw->geomy : nullptr,
                                   kw->geomz_given ? kw->geomz : nullptr, planar, &pending, errors.es) != 0;
    if (geometry_ok && kw->planar_given) {
      if (kw->planar)
        c->contourflags |= JIX_CONTOUR_F_PLANAR;
      else
        c->contourflags &= ~JIX_CONTOUR_F_PLANAR;
      V = D = true;
    }
  }
  const bool values_given = geometry_ok && kw->data_values_given && kw->data_values;
  // 16. DOUBLE_DATA
  if (kw->double_data_given) {
    // Three cases: with new values in the same call the next step takes care of the precision,
    // with stored values these are converted, and with no values at all the wish is just noted for
    // later ones.
    const JIX_LONG want = kw->double_data ? 1 : 0;
    if (want != c->precisiondata) {
      if (!values_given && contour_pointee(c->data)) {
        if (JIX_igContourConvertData(c, want, self, &pending, errors.es)) V = D = true;
        if (!refresh()) return;
      } else if (!values_given) {
        c->precisiondata = want;
      }
    }
  }
  // 17. DATA_VALUES. The precision of the values changes with them only.
  if (values_given) {
    // DOUBLE_DATA decides if given, otherwise DOUBLE input raises the precision to 1 and other
    // input keeps the present one. FLOAT values stored into an instance with precision 1 therefore
    // stay at 1. The field is set before the call that stores the values and put back if that call
    // fails.
    JIX_VPTR v = kw->data_values;
    const JIX_LONG old = c->precisiondata;
    JIX_LONG want = old;
    if (kw->double_data_given)
      want = kw->double_data ? 1 : 0;
    else if (v->type == JIX_TYP_DOUBLE)
      want = 1;
    c->precisiondata = want;
    const int ok = JIX_igContourSetData(c, v, self, &pending, errors.es);
    if (!refresh()) return;
    if (!ok) c->precisiondata = old;
    if (ok) V = D = true;
  }
  // 18. DOUBLE_GEOM
  const bool geomz_given = geometry_ok && kw->geomz_given && kw->geomz;
  if (kw->double_geom_given) {
    // Follows the same three cases as DOUBLE_DATA, applied to the geometry. A GEOMZ given in this
    // call leaves the precision to the GEOMZ step.
    const JIX_LONG want = kw->double_geom ? 1 : 0;
    if (want != c->precisiongeom) {
      if (!geomz_given && contour_pointee(c->geom)) {
        if (JIX_igContourConvertGeom(c, want, &pending, errors.es)) V = D = true;
      } else if (!geomz_given) {
        c->precisiongeom = want;
      }
    }
  }
  // 19. DAYS_OF_WEEK
  if (kw->days_of_week_given && kw->days_of_week &&
      set_names(c, kw->days_of_week, c->days_of_week, 7, JIX_CONTOUR_F_DAYS_OF_WEEK, "DAYS_OF_WEEK", errors))
    D = L = true;
  // 20. DOWNHILL
  if (kw->downhill_given) {
    if (kw->downhill)
      c->contourflags |= JIX_CONTOUR_F_DOWNHILL;
    else
      c->contourflags &= ~JIX_CONTOUR_F_DOWNHILL;
    // T is set whether ticks are switched on or off, so the downhill checks in other steps need
    // not cover this change.
    T = D = true;
  }
  // 21. FILL
  if (kw->fill_given) {
    if (kw->fill)
      c->contourflags |= JIX_CONTOUR_F_FILL;
    else
      c->contourflags &= ~JIX_CONTOUR_F_FILL;
    V = D = true;
  }
  // 22. GEOMZ. PRECISIONGEOM follows the new array only.
  auto is_double = [](JIX_VPTR v) { return v && v->type == JIX_TYP_DOUBLE; };
  if (geomz_given) {
    // A DOUBLE GEOMX or GEOMY counts here too. Otherwise GEOMZ could be stored in single
    // precision, and set_axis would have to convert it again a moment later. As with the values,
    // the former precision returns if storing fails.
    const JIX_LONG old = c->precisiongeom;
    JIX_LONG want = old;
    if (kw->double_geom_given)
      want = kw->double_geom ? 1 : 0;
    else if (is_double(kw->geomz) || (kw->geomx_given && is_double(kw->geomx)) ||
             (kw->geomy_given && is_double(kw->geomy)))
      want = 1;
    c->precisiongeom = want;
    const int ok = JIX_igContourSetGeomZ(c, kw->geomz, self, &pending, errors.es);
    if (!refresh()) return;
    if (!ok) c->precisiongeom = old;
    if (ok) V = D = true;
  }
  // 23., 24. GEOMX, GEOMY
  auto set_axis = [&](JIX_VPTR v, bool x) {
    // A DOUBLE axis raises the precision of geometry already stored before it is merged in, unless
    // DOUBLE_GEOM has fixed the precision. If that conversion fails, the axis is left out and the
    // later properties still run. With no geometry yet, changing the field is enough.
    if (is_double(v) && !kw->double_geom_given && c->precisiongeom != 1) {
      if (contour_pointee(c->geom)) {
        if (!JIX_igContourConvertGeom(c, 1, &pending, errors.es)) return;
        V = D = true;
      } else {
        c->precisiongeom = 1;
      }
    }
    const int ok = x ? JIX_igContourSetGeomX(c, v, self, &pending, errors.es)
                     : JIX_igContourSetGeomY(c, v, self, &pending, errors.es);
    if (ok) V = D = true;
  };
  if (geometry_ok && kw->geomx_given && kw->geomx) set_axis(kw->geomx, true);
  // Storing an axis is given self and may end the object, so c is renewed before GEOMY uses it and
  // again after that.
  if (!refresh()) return;
  if (geometry_ok && kw->geomy_given && kw->geomy) set_axis(kw->geomy, false);
  if (!refresh()) return;
  // 25. LABEL_FONT
  const JIX_HVID font_id = kw->label_font_given && kw->label_font && kw->label_font->type == JIX_TYP_OBJREF &&
                                   is_scalar(kw->label_font)
                               ? kw->label_font->value.hvid
                               : 0;
  if (font_id && font_id != c->label_font) {
    // A null reference, or anything that is not a scalar object reference, gave font_id 0 and
    // never gets here; the present font then stays. A font equal to the stored one is skipped too,
    // which keeps its reference count unchanged.
    JIX_HEAPVAR *font = live(font_id);
    if (font && (font->flags & JIX_HV_OBJ)) {
      if (!gr_has_class(font, kPredef_JIXGRFONT)) {
        errors.record(JIX_M_NOTCLASS, "LABEL_FONT", "JIXgrFont");
      } else {
        // The new reference is counted and stored before the old one is given up. Giving up the
        // last reference can destroy the old font and run its cleanup, which must not find it
        // still in label_font. The refresh follows for the same reason.
        JIX_HVID fresh = font_id;
        JIX_HeapIncrRefCount(&fresh, 1);
        JIX_HVID old = c->label_font;
        c->label_font = fresh;
        if (old && live(old)) JIX_HeapDecrRefCount(&old, 1);
        if (!refresh()) return;
        D = L = true;
      }
    }
  }
  // 26. LABEL_FORMAT
  if (kw->label_format_given) {
    JIX_StrDelete(&c->label_format, 1);
    c->label_format = JIX_STRING{};
    JIX_StrStore(&c->label_format, kw->label_format.slen ? kw->label_format.s : "");
    D = L = true;
  }
  // 27. LABEL_FRMTDATA
  if (kw->label_frmtdata_given && kw->label_frmtdata) {
    // An undefined value removes the data. L is set in both cases, since the labels may have been
    // formatted with the old data.
    contour_drop(&c->label_frmtdata);
    if (!undefined(kw->label_frmtdata)) replace_converted(c->label_frmtdata, kw->label_frmtdata, 0, errors);
    D = L = true;
  }
  // 28. LABEL_THRESHOLD
  if (kw->label_threshold_given && std::isfinite(kw->label_threshold) && kw->label_threshold != c->label_threshold) {
    // A non-finite threshold is ignored without an error, and an equal one causes no redraw.
    c->label_threshold = kw->label_threshold;
    D = L = true;
  }
  // 29. LABEL_UNITS
  if (kw->label_units_given) {
    // The text is parsed before anything is replaced, so label_units and label_unit_code change
    // together or not at all.
    const char *text = kw->label_units.slen ? kw->label_units.s : "";
    UCHAR code = 0;
    if (JIX_igAxisParseTickUnits(text, &code)) {
      JIX_StrDelete(&c->label_units, 1);
      c->label_units = JIX_STRING{};
      JIX_StrStore(&c->label_units, text);
      c->label_unit_code = code;
      L = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "LABEL_UNITS");
    }
  }
  // 30. MAP_STRUCTURE
  if (kw->map_structure_given && kw->map_structure) {
    JIX_VPTR v = kw->map_structure;
    // A scalar removes the map. Whether there was one has to be read before the drop, so that
    // removing a map that was not set computes nothing again.
    if (is_scalar(v)) {
      if (c->mapinfo) V = D = true;
      contour_drop(&c->mapinfo);
    } else if (!(v->flags & JIX_VAR_STRUCT)) {
      errors.record(JIX_M_STRUC_REQ, JIX_VarName(v));
    } else {
      // Only a structure with a name other than !MAP is refused by this test; an anonymous one has
      // no name to compare and is accepted.
      const char *sname = v->value.s.sdef && v->value.s.sdef->id ? v->value.s.sdef->id->name : nullptr;
      if (sname && *sname && std::strcmp(sname, "!MAP") != 0) {
        errors.record(JIX_M_CONF_STRUCT, "MAP_STRUCTURE", "!MAP");
      } else {
        contour_drop(&c->mapinfo);
        replace_converted(c->mapinfo, v, 0, errors);
        V = D = true;
      }
    }
  }
  // 31., 32. MAX_VALUE, MIN_VALUE
  if (kw->max_value_given && !(kw->max_value == c->maxval)) {
    // Written as not equal-to, the test lets NaN through as a change, since NaN equals nothing. A
    // limit equal to the stored one leaves the bit alone, so passing the default maximum does not
    // count as setting MAX_VALUE.
    c->maxval = kw->max_value;
    c->contourflags |= JIX_CONTOUR_F_MAX_VALUE;
    V = D = true;
  }
  if (kw->min_value_given && !(kw->min_value == c->minval)) {
    c->minval = kw->min_value;
    c->contourflags |= JIX_CONTOUR_F_MIN_VALUE;
    V = D = true;
  }
  // 33. MONTHS
  if (kw->months_given && kw->months &&
      set_names(c, kw->months, c->months, 12, JIX_CONTOUR_F_MONTHS, "MONTHS", errors))
    D = L = true;
  // 34. N_LEVELS
  if (kw->n_levels_given) {
    // Zero or a negative count returns to the default and clears the N_LEVELS bit: -3 gives 6
    // levels with the bit off. Asking for 6 when there are 6 frees nothing but still sets the bit,
    // which marks the count as requested.
    const JIX_LONG want = kw->n_levels > 0 ? kw->n_levels : 6;
    if (want != c->nlevels) {
      // The old levels of an object are freed while nlevels still has the count they belong to;
      // the new count is stored afterwards.
      if (id) JIX_igContourFreeLevels(c, MSG_LONGJMP, nullptr);
      if (!refresh()) return;
      c->nlevels = want;
      V = D = true;
    }
    if (kw->n_levels > 0)
      c->contourflags |= JIX_CONTOUR_F_N_LEVELS;
    else
      c->contourflags &= ~JIX_CONTOUR_F_N_LEVELS;
  }
  // 35. POLYGONS
  if (kw->polygons_given && kw->polygons) {
    // A scalar removes the polygon list, and an array is stored as LONG whatever its type was.
    JIX_VPTR v = kw->polygons;
    if (is_struct_or_file(v) && !is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "POLYGONS");
    } else if (is_scalar(v)) {
      contour_drop(&c->polygons);
      D = true;
    } else if (!too_many(v, "POLYGONS") && replace_converted(c->polygons, v, JIX_TYP_LONG, errors)) {
      D = true;
    }
  }
  // 36. SHADE_RANGE
  if (kw->shade_range_n > 0) {
    c->shaderange[0] = kw->shade_range[0];
    c->shaderange[1] = kw->shade_range[1];
    D = true;
  }
  // 37. SHADING
  if (kw->shading_given) {
    if (kw->shading == 0 || kw->shading == 1)
      c->shading = kw->shading;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "SHADING");
  }
  // 38., 39. TICKINTERVAL, TICKLEN
  auto set_tick = [&](double value, double &field, JIX_LONG bit, const char *name) {
    // A positive value is stored and sets the bit that marks it as chosen. Zero or a negative
    // value clears the bit and leaves the field unchanged, so -1 after 0.5 keeps 0.5 in the field
    // with the bit off. Infinity and NaN are errors that change nothing.
    if (!std::isfinite(value)) {
      errors.record(JIX_M_KEYWORD_BADVAL, name);
      return;
    }
    if (value > 0) {
      if (value != field) {
        field = value;
        D = true;
      }
      c->contourflags |= bit;
    } else {
      c->contourflags &= ~bit;
      D = true;
    }
    // D is shared by all steps, so with downhill ticks on, a change made by an earlier property
    // also asks for new ticks here. The flag already reflects a DOWNHILL given in this call.
    if (D && downhill()) T = true;
  };
  if (kw->tickinterval_given)
    set_tick(kw->tickinterval, c->tickinterval, JIX_CONTOUR_F_TICKINTERVAL, "TICKINTERVAL");
  if (kw->ticklen_given) set_tick(kw->ticklen, c->ticklen, JIX_CONTOUR_F_TICKLEN, "TICKLEN");
  // 40. DEPTH_OFFSET
  if (kw->depth_offset_given) c->depthoffset = kw->depth_offset;
  // 41. USE_TEXT_ALIGNMENTS
  if (kw->use_text_alignments_given) {
    if (kw->use_text_alignments)
      c->contourflags |= JIX_CONTOUR_F_TEXT_ALIGNMENTS;
    else
      c->contourflags &= ~JIX_CONTOUR_F_TEXT_ALIGNMENTS;
    L = true;
  }

  // The end of the core.
  if (!refresh()) return;
  // The stale bits are added and not cleared here, so work still outstanding from an earlier call
  // is kept.
  if (V) c->contourflags |= JIX_CONTOUR_F_LEVELS_STALE;
  if (L) c->contourflags |= JIX_CONTOUR_F_LABELS_STALE;
  if (T) c->contourflags |= JIX_CONTOUR_F_TICKS_STALE;
  // With an object, atom_finish_set gets the common graphic keywords together with the pending
  // error, error_flag and action, so the error must not be thrown before it. Setting the object
  // dirty comes first, and just for changes marked with D.
  if (self) {
    if (D) JIX_igGraphicSetDirty(self, 1);
    ItErrors common{errors.es, pending != 0};
    atom_finish_set(self, &kw->g, init != 0, common, error_flag, action);
    return;
  }
  // Without an object the error is reported here. With MSG_SUPPRESS it stays in the caller's error
  // state and error_flag alone tells of it, which is how JIX_igContourInitInstance learns that it
  // has to fail.
  if (pending) {
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errors.es);
  }
}

int JIX_igContourCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate) {
  // A restored object is first brought back to a usable state, so that the release works on valid
  // fields. That step can end the object, hence the lookup by id before the part is read.
  const JIX_HVID id = self->hvid;
  if (atom_restored(self) && !JIX_igContourRestore(self, 1, action, errstate)) return 0;
  if (!(self = live(id))) return 0;
  return JIX_igContourReleaseInstance(self, JIX_igContourPart(self), action, errstate);
}

// Frees what the instance owns and clears each handle, so a second release finds nothing to free
// twice. Dropping a value can run code that destroys the object, so c is found again between the
// steps and 0 is returned once the object is gone. The order is the destinations' resources, heap
// values, strings, levels, the font, and for an object the base class last.
int JIX_igContourReleaseInstance(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self ? self->hvid : 0;
  auto instance = [&]() -> JIX_GR_CONTOUR_DATA * {
    if (!id) return c;
    JIX_HEAPVAR *obj = live(id);
    return obj ? JIX_igContourPart(obj) : nullptr;
  };
  // 1.
  if (self && !JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(c = instance())) return 0;
  // 2. With an object DATA belongs to its data object, which the common
  // cleanup leaves.
  if (!id) contour_drop(&c->data);
  for (JIX_HVID *f : {&c->geom, &c->c_color, &c->c_fillpattern, &c->c_label_interval, &c->c_label_nogaps}) {
    contour_drop(f);
    if (!(c = instance())) return 0;
  }
  {
    // As in the C_LABEL_OBJECTS step, the field is emptied before the objects are released. The
    // second argument is 1 for these and 0 for the default labels further down, so the two calls
    // must not be merged.
    const JIX_HVID objects = c->c_label_objects;
    c->c_label_objects = 0;
    JIX_igContourReleaseLabelObjects(objects, 1);
    if (!(c = instance())) return 0;
  }
  for (JIX_HVID *f : {&c->c_label_show, &c->c_linestyle, &c->c_thick, &c->c_use_label_color,
                      &c->c_use_label_orientation, &c->c_value, &c->label_frmtdata, &c->polygons}) {
    contour_drop(f);
    if (!(c = instance())) return 0;
  }
  {
    const JIX_HVID defaults = c->label_defaults;
    c->label_defaults = 0;
    JIX_igContourReleaseLabelObjects(defaults, 0);
    if (!(c = instance())) return 0;
  }
  contour_drop(&c->mapinfo);
  // 3.
  JIX_StrDelete(&c->label_format, 1);
  // The two label strings are freed unconditionally, which works because initialization cleared
  // them. The name arrays are freed just where their bit says that they were stored, and slots and
  // bits are cleared together so that they keep agreeing.
  JIX_StrDelete(&c->label_units, 1);
  c->label_format = c->label_units = JIX_STRING{};
  if (c->contourflags & JIX_CONTOUR_F_AM_PM) JIX_StrDelete(c->am_pm, 2);
  if (c->contourflags & JIX_CONTOUR_F_DAYS_OF_WEEK) JIX_StrDelete(c->days_of_week, 7);
  if (c->contourflags & JIX_CONTOUR_F_MONTHS) JIX_StrDelete(c->months, 12);
  for (JIX_STRING &s : c->am_pm) s = JIX_STRING{};
  for (JIX_STRING &s : c->days_of_week) s = JIX_STRING{};
  for (JIX_STRING &s : c->months) s = JIX_STRING{};
  c->contourflags &= ~(JIX_CONTOUR_F_AM_PM | JIX_CONTOUR_F_DAYS_OF_WEEK | JIX_CONTOUR_F_MONTHS);
  // 4.
  if (!JIX_igContourFreeLevels(c, action, errstate)) return 0;
  if (!(c = instance())) return 0;
  // 5.
  if (c->label_font) {
    // Gives back the one reference taken when LABEL_FONT was stored. The font may have been
    // destroyed by other code in the meantime, so its count is touched only while it is still
    // live.
    JIX_HVID font = c->label_font;
    c->label_font = 0;
    if (live(font)) JIX_HeapDecrRefCount(&font, 1);
    if (!(c = instance())) return 0;
  }
  // 6.
  c->data = c->geom = 0;
  c->c_color = c->c_fillpattern = c->c_label_interval = c->c_label_nogaps = c->c_label_objects = 0;
  c->c_label_show = c->c_linestyle = c->c_thick = c->c_use_label_color = c->c_use_label_orientation = 0;
  c->c_value = c->label_defaults = c->label_frmtdata = c->polygons = c->mapinfo = 0;
  // 7.
  if (!id) return 1;
  // The base class is cleaned up last, after the contour's own data is gone, and its result is the
  // result of the release. An instance without an object has no such part and has already returned
  // 1.
  JIX_HEAPVAR *obj = live(id);
  return obj ? JIX_igGraphicCleanup(obj, action, errstate) : 0;
}

}  // extern "C"
