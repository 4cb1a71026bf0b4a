// JIXgrModel: INIT, CLEANUP, SETPROPERTY, GETPROPERTY, GETCTM, RESET,
// ROTATE, SCALE, TRANSLATE, ADD, DRAW, DRAWSELF and GETXYZRANGE, the fix-up
// of restored models and the range box that other classes ask for.
//
// The stored TRANSFORM is in row-vector form (translation in elements
// 12-14); the language-level TRANSFORM property is its transpose.
#include "ograph/scene/model.hpp"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// INIT and SETPROPERTY share one keyword table; each passes its own mask when the keywords are
// processed, and the entries here answer to both.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// Degrees to radians, as the transform methods have always used it.
constexpr double kDegree = 0.0174532925199433;

// ---- Keyword records -----------------------------------------------------------

struct SetKw {
  GrSetKw gr;
  JIX_LONG active_position;
  // The given flags tell an absent keyword from one passed as 0, which is a meaningful value for
  // the settings here. LIGHTING = 0, for example, turns lighting off.
  int active_given;
  JIX_VPTR clip_planes;
  int clip_given;
  JIX_LONG depth_test_disable;
  int dtd_given;
  JIX_LONG depth_test_function;
  int dtf_given;
  JIX_LONG depth_write_disable;
  int dwd_given;
  JIX_LONG lighting;
  int lighting_given;
  JIX_LONG render_method;
  int render_given;
  JIX_LONG select_target;
  int select_given;
  // Held as the caller gave it, in the language-level layout; set_model_properties transposes it
  // on the way into the instance.
  double transform[16];
  JIX_MEMINT transform_count;  // 16 when TRANSFORM was given, else 0
};

struct GetKw {
  // Each variable below is an output argument of the caller, or null when that keyword was not
  // asked for, so it must be tested before a store.
  GrGetKw gr;
  JIX_VPTR active_position, clip_planes, depth_test_disable, depth_test_function, depth_write_disable, lighting,
      render_method, select_target, transform;
};

// Fixes TRANSFORM at 16 elements and reports the count in transform_count, the field that
// set_model_properties compares with 16.
const JIX_KW_ARR_DESC kTransformDesc = {JIX_KW_OFFSET(SetKw, transform), 16, 16,
                                        JIX_KW_OFFSET(SetKw, transform_count)};

// Built on the first call and kept for the life of the process, so the pointer that callers take
// with data() stays valid. The macro ties each value field to its own given flag; a new keyword
// needs both fields in SetKw.
const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, f, field, given) \
  { k, t, kSetMask, f, JIX_KW_OFFSET(SetKw, given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_component_set_entries(), {E("ACTIVE_POSITION", JIX_TYP_LONG, 0, active_position, active_given),
                                   E("CLIP_PLANES", 0, JIX_KW_VIN, clip_planes, clip_given),
                                   E("DEPTH_TEST_DISABLE", JIX_TYP_LONG, 0, depth_test_disable, dtd_given),
                                   E("DEPTH_TEST_FUNCTION", JIX_TYP_LONG, 0, depth_test_function, dtf_given),
                                   E("DEPTH_WRITE_DISABLE", JIX_TYP_LONG, 0, depth_write_disable, dwd_given),
                                   E("LIGHTING", JIX_TYP_LONG, 0, lighting, lighting_given),
                                   E("RENDER_METHOD", JIX_TYP_LONG, 0, render_method, render_given),
                                   E("SELECT_TARGET", JIX_TYP_LONG, 0, select_target, select_given),
                                   {"TRANSFORM", JIX_TYP_DOUBLE, kSetMask, JIX_KW_ARRAY, nullptr,
                                    const_cast<JIX_KW_ARR_DESC *>(&kTransformDesc)}});
#undef E
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_component_get_entries(),
      {O("ACTIVE_POSITION", active_position), O("CLIP_PLANES", clip_planes),
       O("DEPTH_TEST_DISABLE", depth_test_disable), O("DEPTH_TEST_FUNCTION", depth_test_function),
       O("DEPTH_WRITE_DISABLE", depth_write_disable), O("LIGHTING", lighting), O("RENDER_METHOD", render_method),
       O("SELECT_TARGET", select_target), O("TRANSFORM", transform)});
#undef O
  return t;
}

// The PREMULTIPLY keyword of ROTATE, SCALE and TRANSLATE.
struct OrderKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG premultiply;
};
const JIX_KW_ITEM kOrderTable[] = {
    {"PREMULTIPLY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OrderKw, premultiply)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ---- Small helpers ---------------------------------------------------------------

void identity(double m[16]) {
  // Indices 0, 5, 10 and 15 are the diagonal.
  for (int k = 0; k < 16; k++) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}


// A new private pointer heap variable holding value converted to double.
JIX_HVID private_double_copy(JIX_VPTR value) {
  // The conversion returns the same variable when the value is already double. Only a temporary
  // made by the conversion may have its data stolen; stealing from the caller's own variable would
  // take the array away from the program. The result is created with the NOAUTO flag and belongs
  // to the model, which must release it through gr_delete_private.
  JIX_VPTR conv = JIX_VarTypeConvert(value, JIX_TYP_DOUBLE);
  const bool temp = conv != value;
  JIX_HEAPVAR *hv =
      JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_LONGJMP);
  if (temp) JIX_Deltmp(conv);
  return hv->hvid;
}


// The clip-plane array of a model: its doubles and the number of planes.
const double *planes_of(const GrModelView *m, JIX_MEMINT *count) {
  *count = 0;
  // Without a held double array the result is null and the count 0, and callers take that as no
  // clipping. Four numbers make a plane, so 12 elements give 3 planes. The pointer leads into the
  // heap variable's own data and is good only while that variable stays in place.
  JIX_VPTR v = gr_held_value(m->clip_planes);
  if (!v || !(v->flags & JIX_VAR_ARRAY) || v->type != JIX_TYP_DOUBLE) return nullptr;
  *count = v->value.arr->n_elts / 4;
  return reinterpret_cast<const double *>(v->value.arr->data);
}


// The flag bits hold 2 - LIGHTING, so reading reverses what set_model_properties stored: bits 0
// read as 2, double sided, and bits 2 read as 0, disabled.
JIX_LONG lighting_of(JIX_LONG flags) { return 2 - ((flags & kModelLightMask) >> kModelLightShift); }

// The language-level form of the stored matrix (its transpose).
void transposed(const double stored[16], double out[16]) {
  // The two arrays must be distinct, since elements are written before their mirror images are
  // read. The stored x translation, element 12, lands in element 3.
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) out[4 * k + i] = stored[4 * i + k];
}

JIX_DS_CONTEXT *context_of(JIX_HEAPVAR *dest) {
  return reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(gr_srcdest_data(dest)->dev));
}

// ---- Descriptors -----------------------------------------------------------------

void register_descriptors(JIX_HEAPVAR *obj) {
  // The choices stand in the numeric order of the property values, counting from 0. For the depth
  // settings 0 is thus Inherit and 1 is Disable, which is how gr_model_draw reads them; reordering
  // a list would show the wrong text for a stored value.
  const struct {
    const char *id, *name;
    int type, hide, sensitive, advanced;
    const char *description, *choices;
  } rows[] = {
      {"ACTIVE_POSITION", "Active Position", JIX_IT_PROP_INTEGER, 1, 0, 1, "Draw object at this container index",
       nullptr},
      {"CLIP_PLANES", "Clipping planes", JIX_IT_PROP_USERDEF, 1, 0, 1, "Clipping planes  ", nullptr},
      {"DEPTH_TEST_DISABLE", "Depth test disable", JIX_IT_PROP_ENUMLIST, 1, 1, 1, "Depth test disable",
       "Inherit,Disable,Enable"},
      {"DEPTH_TEST_FUNCTION", "Depth test function", JIX_IT_PROP_ENUMLIST, 1, 1, 1, "Depth test function",
       "Inherit,Never,Less,Equal,Less or Equal,Greater,Not Equal,Greater or Equal,Always"},
      {"DEPTH_WRITE_DISABLE", "Depth write disable", JIX_IT_PROP_ENUMLIST, 1, 1, 1, "Depth write disable",
       "Inherit,Disable,Enable"},
      {"LIGHTING", "Lighting", JIX_IT_PROP_ENUMLIST, 1, 1, 1, "Model lighting", "Disable,Single sided,Double sided"},
      {"RENDER_METHOD", "Render Method", JIX_IT_PROP_ENUMLIST, 1, 0, 1, "Render Method", "All,Active"},
      {"SELECT_TARGET", "Select target", JIX_IT_PROP_BOOLEAN, 1, 1, 1, "Select target", nullptr},
      {"TRANSFORM", "Model transform", JIX_IT_PROP_USERDEF, 1, 0, 1, "Model transform matrix  ", nullptr},
  };
  for (const auto &r : rows)
    JIX_itCreatePropertyDescriptor(obj, r.id, r.name, r.type, r.hide, r.sensitive, r.advanced, r.description,
                                   r.choices, 0, 0, 0);
}

// ---- Properties --------------------------------------------------------------------

// The model's own properties; refusals go to errors (the property rule).
void set_model_properties(JIX_HEAPVAR *obj, SetKw *kw, ItErrors &errors) {
  // Each keyword is judged by itself: a refused value is recorded in errors and leaves its field
  // alone, while the others still take effect.
  GrModelView *m = gr_model_part(obj);
  if (kw->active_given) {
    if (kw->active_position < 0)
      errors.record(JIX_M_KEYWORD_BADVAL, "ACTIVE_POSITION");
    else
      m->active_position = kw->active_position;
  }
  if (kw->clip_given) {
    JIX_VPTR v = kw->clip_planes;
    // A plane takes four coefficients: 8 elements are accepted as two planes, 10 are refused. A
    // value that is no array passes this test and, in the branch below, simply removes the current
    // planes.
    if ((v->flags & JIX_VAR_ARRAY) && elements(v) % 4 != 0) {
      // An error recorded earlier is issued as information first, because the state is about to
      // receive this one.
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      JIX_MessageSyscode2(JIX_M_GR2_BAD2DIMS, 0, 0, MSG_SUPPRESS, errors.es, "CLIP_PLANES", "4", "N");
      errors.any = true;
    } else {
      gr_delete_private(m->clip_planes);
      if (v->flags & JIX_VAR_ARRAY) {
        const JIX_HVID made = private_double_copy(v);
        // The model part is looked up again for the store instead of using m, which was taken
        // before heap variables were deleted and created.
        gr_model_part(obj)->clip_planes = made;
      }
    }
  }
  m = gr_model_part(obj);
  gr_store_depth_overrides(*kw, &m->depth_test_disable, &m->depth_test_function, &m->depth_write_disable, errors);
  // Stored reversed as 2 - LIGHTING: 0 becomes 2, 1 stays 1 and 2 becomes 0. lighting_of undoes
  // this, and gr_model_draw passes the stored bits straight to the device table.
  if (kw->lighting_given) {
    if (kw->lighting < 0 || kw->lighting > 2)
      errors.record(JIX_M_KEYWORD_BADVAL, "LIGHTING");
    else
      m->modelflags = (m->modelflags & ~kModelLightMask) | ((2 - kw->lighting) << kModelLightShift);
  }
  if (kw->render_given) {
    if (kw->render_method != 0 && kw->render_method != 1)
      errors.record(JIX_M_KEYWORD_BADVAL, "RENDER_METHOD");
    else
      m->modelflags = kw->render_method ? (m->modelflags | kModelRenderActive)
                                        : (m->modelflags & ~kModelRenderActive);
  }
  if (kw->select_given)
    m->modelflags = kw->select_target ? (m->modelflags | kModelSelectTarget) : (m->modelflags & ~kModelSelectTarget);
  if (kw->transform_count == 16) {
    // The sixteen values are tested before one is stored, so a NaN or an infinity leaves the
    // previous transform whole.
    bool finite = true;
    for (double v : kw->transform) finite = finite && std::isfinite(v);
    if (!finite) {
      errors.record(JIX_M_INVALID_DATA);
    } else {
      // Swapping row and column here turns the language-level matrix into the stored row-vector
      // form, so given element 3 becomes stored element 12.
      for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) m->transform[4 * i + k] = kw->transform[4 * k + i];
    }
  }
}

// SETPROPERTY's step (init: INIT's, without the component properties that
// the component part has applied). Refusals follow the property rule; the
// last is raised with action (MSG_SUPPRESS: only recorded).
void set_property(JIX_HEAPVAR *obj, SetKw *kw, bool init, int *error_flag, int action, JIX_ERRSTATE *errstate) {
  // Errors need somewhere to be recorded even if the caller supplied no state, so a local one
  // stands in.
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  const JIX_HVID id = obj->hvid;
  set_model_properties(obj, kw, errors);
  // Setting the clip planes deletes and creates heap variables, so the object is found again by
  // its id and the old pointer is not carried over.
  obj = JIX_HeapVarHashFind(id);
  gr_component_finish_set(obj, &kw->gr, !init, errors, error_flag, action);
}

int model_cleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  // The fix-up is told that this is a cleanup, so it adds no property descriptors to an object
  // about to go. The clip planes are released while the instance can still be read, and the
  // container's cleanup comes last.
  gr_model_fix_up(obj, true);
  gr_delete_private(gr_model_part(obj)->clip_planes);
  return JIX_igContainerCleanup(obj, action, errstate);
}

int model_init(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, SetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // Errors are suppressed and collected in es, then raised with the caller's action, so that a
  // long jump cannot leave from inside the container's own initialisation.
  if (!JIX_igContainerInit(obj, argc, argv, &kw->gr, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  GrModelView *m = gr_model_part(obj);
  // These defaults must be in place before set_property runs. It deletes whatever clip_planes
  // names, and it changes modelflags a few bits at a time, so leftover values would be taken for
  // real ones. Without the identity, a model created with no TRANSFORM would lack a usable matrix.
  m->version = kGrVersion;
  m->modelflags = kModelInitialFlags;
  m->clip_planes = 0;
  m->depth_test_disable = m->depth_test_function = m->depth_write_disable = 0;
  m->active_position = 0;
  identity(m->transform);
  if (kw->gr.it.register_properties) register_descriptors(obj);
  int failed = 0;
  // Run with MSG_SUPPRESS so that a refused keyword comes back as failed. The half-built model can
  // then be cleaned up before the error is raised, which may not return.
  set_property(obj, kw, true, &failed, MSG_SUPPRESS, es);
  if (!failed) return 1;
  // The object is found again by id and cleaned up only if it still exists. The cleanup gets no
  // error state, so es keeps the error that caused the failure.
  if ((obj = JIX_HeapVarHashFind(id))) model_cleanup(obj, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// ---- GETPROPERTY's ALL structure ------------------------------------------------------

enum AllTag {
  // These are tag positions in the structure built by make_all. The order must match the tags
  // array there entry for entry, because all_field finds a field by this number alone.
  kActive,
  kClip,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kHide,
  kLighting,
  kName,
  kParent,
  kRender,
  kSelect,
  kTransform,
  kAllCount
};
// Tells the component code at which positions its four fields lie; fill_all leaves those fields to
// it.
constexpr GrAllTags kComponentTags{{kCompVersion, kName, kHide, kParent}};


// Dimension lists start with the number of dimensions, so three clip planes give {2, 4, 3}. With
// clip_count 0 the CLIP_PLANES tag stays a scalar LONG, as an empty array cannot be declared, and
// fill_all puts -1 there.
JIX_VPTR make_all(JIX_MEMINT clip_count) {
  static JIX_MEMINT transform_dims[3] = {2, 4, 4};
  JIX_MEMINT clip_dims[3] = {2, 4, clip_count};
  const struct {
    const char *name;
    int type;
  } tags[kAllCount] = {{"ACTIVE_POSITION", JIX_TYP_LONG},
                       {"CLIP_PLANES", JIX_TYP_LONG},
                       {"COMPONENT_VERSION", JIX_TYP_INT},
                       {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                       {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                       {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                       {"HIDE", JIX_TYP_LONG},
                       {"LIGHTING", JIX_TYP_LONG},
                       {"NAME", JIX_TYP_STRING},
                       {"PARENT", JIX_TYP_OBJREF},
                       {"RENDER_METHOD", JIX_TYP_LONG},
                       {"SELECT_TARGET", JIX_TYP_LONG},
                       {"TRANSFORM", JIX_TYP_DOUBLE}};
  std::vector<JIX_STRUCT_TAG_DEF> list;
  for (const auto &t : tags) list.push_back({const_cast<char *>(t.name), nullptr, type_code(t.type), 0});
  // The null name ends the tag list and must stay the last entry. Names, dimensions and types
  // above and below are addressed by the AllTag numbers.
  list.push_back({nullptr, nullptr, nullptr, 0});
  list[kTransform].dims = transform_dims;
  if (clip_count > 0) {
    list[kClip].dims = clip_dims;
    list[kClip].type = type_code(JIX_TYP_DOUBLE);
  }
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(list.data(), 1, &one, &all, &sdef);
  return all;
}

// planes and count must be those the structure was made for. If make_all saw 0 planes, the field
// has room for just one LONG and the copy of 4 * count doubles would overrun it.
void fill_all(JIX_VPTR all, const GrModelView *m, const double *planes, JIX_MEMINT count) {
  *all_field<JIX_LONG>(all, kActive) = m->active_position;
  if (planes && count > 0)
    std::memcpy(all_field<double>(all, kClip), planes, static_cast<size_t>(4 * count) * sizeof(double));
  else
    *all_field<JIX_LONG>(all, kClip) = -1;
  *all_field<JIX_LONG>(all, kDtd) = m->depth_test_disable;
  *all_field<JIX_LONG>(all, kDtf) = m->depth_test_function;
  *all_field<JIX_LONG>(all, kDwd) = m->depth_write_disable;
  *all_field<JIX_LONG>(all, kLighting) = lighting_of(m->modelflags);
  *all_field<JIX_LONG>(all, kRender) = (m->modelflags & kModelRenderActive) ? 1 : 0;
  *all_field<JIX_LONG>(all, kSelect) = (m->modelflags & kModelSelectTarget) ? 1 : 0;
  transposed(m->transform, all_field<double>(all, kTransform));
}

// ---- The range box ----------------------------------------------------------------------

struct Box {
  double lo[3];
  double hi[3];
};

// Grows into to enclose b and relies on lo <= hi in both. A comparison with NaN is false, so a NaN
// bound in b leaves into unchanged.
void widen(Box &into, const Box &b) {
  for (int k = 0; k < 3; k++) {
    if (b.lo[k] < into.lo[k]) into.lo[k] = b.lo[k];
    if (b.hi[k] > into.hi[k]) into.hi[k] = b.hi[k];
  }
}

// The box of the 8 corners of b transformed by m (with the perspective divide).
Box transformed_box(const Box &b, const double m[16]) {
  // All eight corners are needed, since a rotation can make any of them the new extreme. The
  // square from 0 to 1 turned by 45 degrees about its origin corner spans about -0.707 to 0.707 in
  // x, which the two corners lo and hi alone would not show.
  double corners[24];
  for (int c = 0; c < 8; c++)
    for (int k = 0; k < 3; k++) corners[3 * c + k] = ((c >> k) & 1) ? b.hi[k] : b.lo[k];
  // Input and output are the same array, which the point multiplication permits. The last argument
  // 0 asks for the divide by w.
  JIX_MMPointMatMult_d(corners, corners, 8, m, 0);
  // Starting from the first corner, not from zeros, keeps the origin out of the result unless a
  // corner reaches it.
  Box out{{corners[0], corners[1], corners[2]}, {corners[0], corners[1], corners[2]}};
  for (int c = 1; c < 8; c++) {
    Box one{{corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]},
            {corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]}};
    widen(out, one);
  }
  return out;
}

// Each axis as [min, max].
void ordered(Box &b) {
  for (int k = 0; k < 3; k++)
    if (b.lo[k] > b.hi[k]) std::swap(b.lo[k], b.hi[k]);
}

// Temporaries freed however the scope is left.
struct Temps {
  // Receives the three output arguments of a GetDataXYZRange call. The destructor also runs when
  // that method unwinds, and copying is barred because two owners would free the same temporaries
  // twice.
  JIX_VPTR v[3] = {nullptr, nullptr, nullptr};
  Temps() {
    for (JIX_VPTR &t : v) t = JIX_Gettmp();
  }
  ~Temps() {
    for (JIX_VPTR t : v)
      if (t) JIX_Deltmp(t);
  }
  Temps(const Temps &) = delete;
  Temps &operator=(const Temps &) = delete;
};

// The first two elements of a numeric value as doubles; false when it has fewer.
bool pair_of(JIX_VPTR v, double out[2]) {
  // Turns away types without a plain numeric array, as well as scalars and arrays shorter than
  // two, so the copy below has two doubles to read.
  if (v->type == JIX_TYP_UNDEF || v->type == JIX_TYP_STRUCT || v->type == JIX_TYP_STRING ||
      v->type == JIX_TYP_OBJREF || v->type == JIX_TYP_PTR || !(v->flags & JIX_VAR_ARRAY) || elements(v) < 2)
    return false;
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  std::memcpy(out, d->value.arr->data, 2 * sizeof(double));
  // The conversion gives back v itself when it is already double; v belongs to the caller and must
  // not be deleted here.
  if (d != v) JIX_Deltmp(d);
  return true;
}

// An atom's data range through its (possibly overridden) GetDataXYZRange.
bool data_box(JIX_HEAPVAR *atom, Box &b) {
  static JIX_IDENT *method = JIX_IdentHash("GETDATAXYZRANGE", 0, 0, MSG_LONGJMP, nullptr);
  // A class without the method has no data range, which is reported as false and raises no error.
  if (!JIX_ObjFindMethod(atom->var.value.s.sdef->object, 1, method, 0, nullptr)) return false;
  Temps outs;
  JIX_VPTR result = JIX_Gettmp();
  struct Release {
    JIX_VPTR r;
    ~Release() { JIX_Deltmp(r); }
  } release{result};
  JIX_ObjCallMethod(JIX_OBJ_CALL_ORDINARY, method, atom, result, 3, outs.v, nullptr, nullptr, 0);
  // An undefined or zero result means the method found no range. The outputs are then ignored, and
  // Temps and Release free the temporaries on this path as on the others.
  if (result->type == JIX_TYP_UNDEF || JIX_LongScalar(result) == 0) return false;
  for (int k = 0; k < 3; k++) {
    double pair[2];
    // One unusable axis rejects the whole atom. b may be partly filled by then, so callers must
    // ignore it when the result is false.
    if (!pair_of(outs.v[k], pair)) return false;
    b.lo[k] = pair[0];
    b.hi[k] = pair[1];
  }
  ordered(b);
  return true;
}

// An atom's XRANGE, YRANGE and ZRANGE mapped through its coordinate
// conversions. A negative scale swaps the ends: they are put back in order,
// so that joining boxes never drops a part of one.
Box atom_box(JIX_HEAPVAR *atom) {
  // A conversion pair is offset then scale. The range [0, 10] with the conversion [1, -0.5] gives
  // the ends 1 and -4, which ordered turns into [-4, 1].
  const GrGraphicView *g = gr_graphic_part(atom);
  const double *convs[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
  const double *ranges[3] = {g->xrange, g->yrange, g->zrange};
  Box b{};
  for (int k = 0; k < 3; k++) {
    b.lo[k] = ranges[k][0] * convs[k][1] + convs[k][0];
    b.hi[k] = ranges[k][1] * convs[k][1] + convs[k][0];
  }
  ordered(b);
  return b;
}

// Joins the boxes of the direct members, going down into nested models, and returns false with out
// untouched if no member has a box. HIDE is not consulted, so hidden members count too.
// no_transform is handed down, so it leaves out the transforms of the nested models as well.
bool model_box(JIX_HEAPVAR *model, bool data, bool no_transform, Box &out) {
  const JIX_HVID id = model->hvid;
  // A copy of the ids is walked, because a member's own GetDataXYZRange can run arbitrary code
  // that alters the list. Ids that are null or no longer name a variable are skipped.
  const std::vector<JIX_HVID> members = container_items(&gr_container_part(model)->list);
  bool found = false;
  for (JIX_HVID member : members) {
    JIX_HEAPVAR *hv = member ? JIX_HeapVarHashFind(member) : nullptr;
    if (!hv) continue;
    Box b{};
    bool got = false;
    // A nested model's box comes back already carried through its own transform. This model's
    // transform is applied after it, so the innermost acts first. Members that are neither models
    // nor graphics, such as plain containers, add nothing.
    if (gr_is_model(hv))
      got = model_box(hv, data, no_transform, b);
    else if (gr_is_graphic(hv) && data)
      got = data_box(hv, b);
    else if (gr_is_graphic(hv)) {
      b = atom_box(hv);
      got = true;
    }
    if (!got) continue;
    // A member's own method may have changed anything; the model must still be there.
    model = JIX_HeapVarHashFind(id);
    if (!model) return false;
    if (!no_transform) b = transformed_box(b, gr_model_part(model)->transform);
    // The first box is taken over as it is. Widening a zero box instead would pull the origin into
    // the range.
    if (found)
      widen(out, b);
    else
      out = b;
    found = true;
  }
  return found;
}

void store_range(JIX_VPTR out, double lo, double hi) {
  JIX_VPTR tmp = nullptr;
  auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, 0, &tmp));
  d[0] = lo;
  d[1] = hi;
  JIX_VarCopy(tmp, out);
}

// ---- Drawing ---------------------------------------------------------------------------

// HIDE of the direct members while RENDER_METHOD 1 draws: every member but
// the active one hidden, each put back when the draw is left.
class HideSwap {
 public:
  // Returns false when memory for the saved values cannot be had, before any member has been
  // changed.
  bool begin(JIX_HEAPVAR *model, JIX_LONG active) {
    ContainerPart *c = &gr_container_part(model)->list;
    try {
      saved_.reserve(c->count > 0 ? static_cast<size_t>(c->count) : 0);
    } catch (const std::bad_alloc &) {
      return false;
    }
    const std::vector<JIX_HVID> members = container_items(c);
    // position counts list entries, including those that are not components, so it agrees with
    // ACTIVE_POSITION. An index past the end, say 5 with three members, hides them all.
    for (size_t position = 0; position < members.size(); position++) {
      GrComponentView *m = gr_component_of(members[position]);
      if (!m) continue;
      // The old value is saved before it is overwritten. The active member's HIDE is left as it
      // is, so an active member that is itself hidden stays hidden.
      saved_.emplace_back(members[position], m->hide);
      if (static_cast<JIX_LONG>(position) != active) m->hide = 1;
    }
    return true;
  }
  // Example: a visible member at positions 0 and 2, neither active, is saved as 0 and then as 1.
  // Going backwards writes 1 and then 0, which makes it visible again. Members destroyed during
  // the draw are no longer found and are passed over.
  ~HideSwap() {
    // In reverse, so that a member listed twice gets its first saved value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      if (GrComponentView *m = gr_component_of(it->first)) m->hide = it->second;
  }

 private:
  std::vector<std::pair<JIX_HVID, JIX_LONG>> saved_;
};

}  // namespace

// Finds the part through its tag in the object's own class structure, so it also works for
// subclasses, where the offset may differ. The pointer leads into the instance data, so code that
// may have moved or destroyed the object must ask for it again.
GrModelView *gr_model_part(JIX_HEAPVAR *obj) {
  static JIX_IDENT *top = JIX_IdentHash("JIXGRMODEL_TOP", 0, 0, MSG_LONGJMP, nullptr);
  const JIX_MEMINT offset = JIX_StructTagInfoByID(obj->var.value.s.sdef, top, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrModelView *>(obj->var.value.s.arr->data + offset);
}

void gr_model_fix_up(JIX_HEAPVAR *obj, bool cleanup) {
  // Objects without the stale mark return here at once, which lets the public methods call this on
  // each entry at little cost.
  if (!(obj->flags & JIX_HV_STALE)) return;
  const JIX_HVID id = obj->hvid;
  // Models from before version 620 that carry descriptors gain the two for ACTIVE_POSITION and
  // RENDER_METHOD. A model without descriptors gets none.
  if (!cleanup && gr_component_part(obj)->it.propertydescriptors && gr_model_part(obj)->version < 620) {
    JIX_itCreatePropertyDescriptor(obj, "ACTIVE_POSITION", "Active Position", JIX_IT_PROP_INTEGER, 0, 1, 0,
                                   "Draw object at this container index", nullptr, 0, 0, 0);
    JIX_itCreatePropertyDescriptor(obj, "RENDER_METHOD", "Render Method", JIX_IT_PROP_ENUMLIST, 0, 1, 0,
                                   "Render Method", "All,Active", 0, 0, 0);
    // Creating descriptors works on the object, so it is looked up again before its fields are
    // read, and the fix-up ends if it is gone.
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return;
  }
  // The restored clip-plane variable gets the same NOAUTO flag that private_double_copy gives a
  // new one. A planes id that no longer names a variable is ignored.
  if (JIX_HEAPVAR *planes = gr_model_part(obj)->clip_planes ? JIX_HeapVarHashFind(gr_model_part(obj)->clip_planes)
                                                            : nullptr)
    planes->flags |= JIX_HV_NOAUTO;
  // The container's own refresh of its node flags clears the mark.
  gr_container_refresh(obj);
}

JIX_VPTR gr_model_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  model_init(self_of(argv[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  // A failed initialisation leaves through the long jump inside model_init, so reaching this line
  // means success.
  return JIX_GettmpLong(1);
}

void gr_model_cleanup(int, JIX_VPTR argv[], char *) { model_cleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void gr_model_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  gr_model_fix_up(self, false);
  // The fix-up may have touched the object, so it is validated by id before the keywords are
  // applied.
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  set_property(self, &kw, false, nullptr, MSG_LONGJMP, nullptr);
}

void gr_model_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  gr_model_fix_up(self, false);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  const GrModelView *m = gr_model_part(self);
  JIX_MEMINT count = 0;
  const double *planes = planes_of(m, &count);
  if (kw.active_position) store_long(kw.active_position, m->active_position);
  if (kw.clip_planes) {
    // The held variable is handed out only if planes_of accepted it as a double array; otherwise
    // the caller gets -1, the same answer as in the ALL structure.
    if (JIX_VPTR held = planes ? gr_held_value(m->clip_planes) : nullptr)
      JIX_VarCopy(held, kw.clip_planes);
    else
      store_long(kw.clip_planes, -1);
  }
  if (kw.depth_test_disable) store_long(kw.depth_test_disable, m->depth_test_disable);
  if (kw.depth_test_function) store_long(kw.depth_test_function, m->depth_test_function);
  if (kw.depth_write_disable) store_long(kw.depth_write_disable, m->depth_write_disable);
  if (kw.lighting) store_long(kw.lighting, lighting_of(m->modelflags));
  if (kw.render_method) store_long(kw.render_method, (m->modelflags & kModelRenderActive) ? 1 : 0);
  if (kw.select_target) store_long(kw.select_target, (m->modelflags & kModelSelectTarget) ? 1 : 0);
  if (kw.transform) {
    JIX_VPTR tmp = nullptr;
    JIX_MEMINT dims[2] = {4, 4};
    // The caller sees the transpose of the stored matrix, so a matrix read here can be passed back
    // to TRANSFORM and gives the same model.
    transposed(m->transform, reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, 0, &tmp)));
    JIX_VarCopy(tmp, kw.transform);
  }
  JIX_VPTR all = nullptr;
  if (kw.gr.it.all) {
    // The clip count must be the one passed on to fill_all, as it decides the type and size of the
    // CLIP_PLANES field.
    all = make_all(planes ? count : 0);
    fill_all(all, m, planes, count);
  }
  gr_component_finish_get(self, &kw.gr, all, &kComponentTags);
}

JIX_VPTR gr_model_getctm(int argc, JIX_VPTR argv[], char *argk) { return gr_graphic_getctm(argc, argv, argk); }

// Only the matrix returns to the identity; the other properties and the members stay.
void gr_model_reset(int, JIX_VPTR argv[], char *) { identity(gr_model_part(self_of(argv[0]))->transform); }

void gr_model_rotate(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<OrderKw> scope;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kOrderTable, plain, 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(plain[0]);
  JIX_VPTR axis_arg = plain[1];
  // The axis must be a vector of exactly three elements. This is tested first, because the copy
  // below reads three doubles without a further check.
  if (!axis_arg || !(axis_arg->flags & JIX_VAR_ARRAY) || axis_arg->value.arr->n_dim != 1 ||
      axis_arg->value.arr->n_elts != 3)
    JIX_Message(JIX_M_GR2_BADROTAXIS, MSG_LONGJMP);
  double axis[3];
  JIX_VPTR d = JIX_VarTypeConvert(axis_arg, JIX_TYP_DOUBLE);
  std::memcpy(axis, d->value.arr->data, sizeof axis);
  if (d != axis_arg) JIX_Deltmp(d);
  const double angle = JIX_DoubleScalar(plain[2]);
  // A non-finite angle or axis is reported and the method returns with the transform unchanged;
  // one NaN multiplied in would spoil the matrix for good.
  if (!std::isfinite(angle) || !std::isfinite(axis[0]) || !std::isfinite(axis[1]) || !std::isfinite(axis[2])) {
    JIX_Message(JIX_M_INVALID_DATA, MSG_RET);
    return;
  }
  const double s = std::sin(angle * kDegree), c = std::cos(angle * kDegree), t = 1.0 - c;
  const double length2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
  // An axis shorter than about 0.000316, whose squared length is below 1e-7, has no dependable
  // direction. The call then does nothing and reports nothing.
  if (length2 < 1e-7) return;
  const double length = std::sqrt(length2);
  // The matrix below is valid only for an axis of length 1. For (0, 0, 1) and 90 degrees, s and t
  // are 1 and c is about 0, so r[1] = 1 and r[4] = -1 and the row vector (1, 0, 0) goes to (0, 1,
  // 0).
  const double x = axis[0] / length, y = axis[1] / length, z = axis[2] / length;
  // clang-format off
  const double r[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                        t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                        t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                        0,                 0,                 0,                 1};
  // clang-format on
  double *m = gr_model_part(self)->transform;
  // With row vectors, r . m rotates points before the existing transform, and m . r, the default,
  // rotates them after it, about the origin of the parent's space.
  double out[16];
  if (scope.kw.premultiply)
    JIX_MMMatMult_d(r, m, out);
  else
    JIX_MMMatMult_d(m, r, out);
  std::memcpy(m, out, sizeof out);
}

void gr_model_scale(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<OrderKw> scope;
  JIX_VPTR plain[4] = {nullptr, nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kOrderTable, plain, 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(plain[0]);
  double f[3];
  for (int k = 0; k < 3; k++) f[k] = JIX_DoubleScalar(plain[k + 1]);
  for (double v : f) {
    // A factor of 0 would flatten the model and leave a matrix without an inverse. The three
    // factors are checked before the matrix is touched, so a refusal never leaves it half scaled.
    if (!std::isfinite(v) || v == 0.0) {
      JIX_Message(JIX_M_INVALID_DATA, MSG_RET);
      return;
    }
  }
  double *m = gr_model_part(self)->transform;
  // Scaling in place equals a full matrix product. With a factor of 2 in x and a stored x
  // translation of 3, the default order also scales the translation, to 6; PREMULTIPLY touches
  // only rows 0-2 and leaves it at 3.
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) {
      if (scope.kw.premultiply)
        m[4 * k + i] *= f[k];  // row k: S . TRANSFORM
      else
        m[4 * i + k] *= f[k];  // column k: TRANSFORM . S
    }
}

void gr_model_translate(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<OrderKw> scope;
  JIX_VPTR plain[4] = {nullptr, nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kOrderTable, plain, 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(plain[0]);
  double tr[3];
  for (int k = 0; k < 3; k++) tr[k] = JIX_DoubleScalar(plain[k + 1]);
  for (double v : tr) {
    if (!std::isfinite(v)) {
      JIX_Message(JIX_M_INVALID_DATA, MSG_RET);
      return;
    }
  }
  double *m = gr_model_part(self)->transform;
  // In the default order the shift is applied after the existing transform and goes straight into
  // the translation row. If the model scales x by 2, a shift of 3 moves it by 3 here but by 6 with
  // PREMULTIPLY, where the shift passes through the scale first.
  if (!scope.kw.premultiply) {
    for (int j = 0; j < 3; j++) m[12 + j] += tr[j];
    return;
  }
  // Tr . TRANSFORM: the new translation row from the unchanged rows 0-2.
  double add[3];
  for (int j = 0; j < 3; j++) add[j] = tr[0] * m[j] + tr[1] * m[4 + j] + tr[2] * m[8 + j];
  for (int j = 0; j < 3; j++) m[12 + j] += add[j];
}

void gr_model_add(int argc, JIX_VPTR argv[], char *argk) {
  const GrAddItems items = gr_add_items(argc, argv, argk, true);
  const JIX_HVID *ids = items.ids;
  const JIX_MEMINT n = items.n;
  // The items are checked in full before the container adds them, so one unfit item means that
  // none is added.
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_HEAPVAR *hv = JIX_ObjValidate(ids[i], MSG_LONGJMP);
    // Models and graphics fit, and so does a plain container; a container that is a component but
    // neither of these is refused.
    const bool fits = gr_is_model(hv) || gr_is_graphic(hv) ||
                      (gr_has_class(hv, kPredef_JIX_CONTAINER) && !gr_is_component(hv));
    if (!fits) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrModel or JIXgrGraphic or JIX_Container");
    // A text object whose SUBPARENT is set already belongs to another object and cannot be given a
    // second parent.
    if (gr_has_class(hv, kPredef_JIXGRTEXT)) {
      const JIX_HVID *owner = gr_tag_field<JIX_HVID>(hv, "SUBPARENT");
      if (owner && *owner) JIX_Message(JIX_M_GR2_ADDTWOPARENTS, MSG_LONGJMP, JIX_VarName(items.var));
    }
  }
  JIX_igContainerAdd(argc, argv, argk);
}

// Draws nothing by itself. gr_model_draw calls it by method name, so a subclass can override it to
// draw before the members.
void gr_model_drawself(int, JIX_VPTR[], char *) {}

void gr_model_draw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  gr_model_fix_up(self, false);
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (argc > 2) JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_LONGJMP);
  DestinationHold hold(dest->hvid);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_DS_CONTEXT *ctx = context_of(dest);
  // A destination without a device context, or one whose drawing was aborted, gets nothing.
  if (!ctx || (ctx->flags & JIX_DS_CTX_F_ABORTED)) return;
  // The flag stays on the context, so the models that come later in the same walk stop at the test
  // above.
  if (JIX_BailOut(0)) {
    ctx->flags |= JIX_DS_CTX_F_ABORTED;
    return;
  }
  // The settings as the draw began: DRAWSELF and the children may change them.
  const GrModelView m = *gr_model_part(self);
  HideSwap hides;
  // If the HIDE values cannot be saved, the draw ends here, before anything has been pushed on the
  // context. hides is destroyed when the function is left, after the device state has been
  // restored.
  if ((m.modelflags & kModelRenderActive) && !hides.begin(self, m.active_position)) return;

  JIX_DS_TABLE *t = ctx->table;
  // From here on each change to the context needs its counterpart in restore, under the same
  // condition. The pushed matrix is what keeps this model's transform from reaching its siblings.
  t->PushMatrix(ctx, MSG_RET, nullptr);
  t->MultMatrix(ctx, m.transform);
  JIX_MEMINT plane_count = 0;
  const double *planes = planes_of(&m, &plane_count);
  const int n_planes = planes ? static_cast<JIX_INT>(plane_count) : 0;
  int first_plane = 0;
  // The returned index marks where this model's planes begin among those already set. It is kept
  // so that restore removes just these and leaves those of enclosing models.
  if (n_planes > 0) first_plane = t->SetClipPlanes(ctx, n_planes, planes);
  const JIX_LONG dtd = m.depth_test_disable, dtf = m.depth_test_function, dwd = m.depth_write_disable;
  int saved_test = 0, saved_function = 0, saved_write = 0;
  // 0 inherits, so the state is neither read nor changed. 1 switches the test off, and any other
  // stored value switches it on. The depth write setting below works the same way.
  if (dtd) {
    saved_test = t->GetDepthTest(ctx);
    t->SetDepthTest(ctx, dtd == 1 ? 0 : 1);
  }
  if (dtf) {
    saved_function = t->GetDepthFunction(ctx);
    t->SetDepthFunction(ctx, static_cast<int>(dtf));
  }
  if (dwd) {
    saved_write = t->GetDepthWrite(ctx);
    t->SetDepthWrite(ctx, dwd == 1 ? 0 : 1);
  }
  const bool select = (m.modelflags & kModelSelectTarget) != 0;
  if (select) t->PushName(ctx, static_cast<JIX_LONG>(id));
  // In a light pass the shading is not set and DRAWSELF is not called, yet the members are still
  // walked.
  const bool light_pass = (ctx->flags & JIX_DS_CTX_F_LIGHT_PASS) != 0;
  JIX_DS_SHADE_RANGE saved_shade{0, {0, 0}};
  bool shade_set = false;

  // Everything pushed above is popped again, also when the walk unwinds.
  auto restore = [&] {
    // Undoes the changes in the reverse of the order they were made. shade_set is true only once
    // the old shade range has been read, so an exception before that does not write back the
    // initial dummy value.
    if (shade_set) {
      saved_shade.kind = 0;
      t->SetShadeRange(ctx, &saved_shade);
    }
    if (select) t->PopName(ctx);
    if (dwd) t->SetDepthWrite(ctx, saved_write);
    if (dtf) t->SetDepthFunction(ctx, saved_function);
    if (dtd) t->SetDepthTest(ctx, saved_test);
    if (n_planes > 0) t->RemoveClipPlanes(ctx, first_plane, n_planes);
    t->PopMatrix(ctx, MSG_RET, nullptr);
  };
  try {
    if (!light_pass) {
      t->GetShadeRange(ctx, &saved_shade);
      // The raw flag bits are passed, so the device sees 2 - LIGHTING: 0 for double sided, 2 for
      // disabled.
      JIX_DS_SHADE_RANGE mode{0, {(m.modelflags & kModelLightMask) >> kModelLightShift, 0}};
      t->SetShadeRange(ctx, &mode);
      shade_set = true;
      JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAWSELF), self, nullptr, argc - 1,
                            argv + 1, argk, nullptr, 0);
    }
    // DRAWSELF may be overridden and can destroy the model; the members are drawn only if it still
    // exists.
    if (JIX_HeapVarHashFind(id)) JIX_grContainerDraw(argc, argv, argk);
  } catch (...) {
    // The context outlives this draw and is shared with the enclosing models, so its stacks must
    // be balanced before the exception goes on.
    restore();
    throw;
  }
  restore();
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igModelXYZRange(JIX_HEAPVAR *model, double xrange[2], double yrange[2], double zrange[2], int data,
                        int no_transform) {
  Box b{};
  // A null object, or one that is not a model, is answered with 0 just like a model without a
  // range. The order of the tests matters, since the later ones use the object.
  const bool found = model && gr_is_model(model) && model_box(model, data != 0, no_transform != 0, b);
  double *out[3] = {xrange, yrange, zrange};
  // Without a range the six outputs are set to 0, so callers must look at the result to tell that
  // from a true box at the origin.
  for (int k = 0; k < 3; k++) {
    out[k][0] = found ? b.lo[k] : 0.0;
    out[k][1] = found ? b.hi[k] : 0.0;
  }
  return found ? 1 : 0;
}

}  // extern "C"

namespace jix {

JIX_VPTR gr_model_getxyzrange(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG data, no_transform;
  };
  static const JIX_KW_ITEM table[] = {
      {"DATA", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, data)},
      {"NO_TRANSFORM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, no_transform)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[4] = {nullptr, nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(plain[0]);
  double ranges[3][2];
  const int found = JIX_igModelXYZRange(self, ranges[0], ranges[1], ranges[2], scope.kw.data, scope.kw.no_transform);
  // Only the arguments that were passed are filled, and they receive [0, 0] when no range was
  // found. The function's result is what tells the two cases apart.
  for (int k = 0; k < 3; k++)
    if (plain[k + 1]) store_range(plain[k + 1], ranges[k][0], ranges[k][1]);
  return JIX_GettmpLong(found);
}

}  // namespace jix
