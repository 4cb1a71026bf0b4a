// JIXgrPlot: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, GETDATAXYZRANGE, the
// restore step, the session reset and the property descriptors.
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/plot/gplot.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/coord/coord_vertex.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/attributes/symbol.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Keywords carrying this mask are accepted both by INIT and by SETPROPERTY, so one table serves
// the two methods.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// Largest element count taken for plot data. JIX_igPlotBuildLineArray narrows the point count to
// int32_t, and the checks against this limit keep that cast from overflowing.
constexpr JIX_MEMINT kMax32 = 2147483647;

using SetKw = GrPlotSetKw;
using GetKw = GrPlotGetKw;

// Builds the INIT/SETPROPERTY table once, on first use. E rows name a type and fill a typed field,
// while V rows pass the caller's variable through unconverted, so scalars, arrays and undefined
// values can be told apart later. Both kinds also fill a matching _given field, which is how an
// absent keyword differs from one set to zero.
const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {E("ANTIALIAS", JIX_TYP_LONG, antialias), V("DATAX", datax), V("DATAY", datay),
       E("DOUBLE", JIX_TYP_LONG, double_), E("HISTOGRAM", JIX_TYP_LONG, histogram), V("LINESTYLE", linestyle),
       E("MAX_VALUE", JIX_TYP_DOUBLE, max_value), E("MIN_VALUE", JIX_TYP_DOUBLE, min_value),
       E("NSUM", JIX_TYP_LONG, nsum), E("POLAR", JIX_TYP_LONG, polar), E("RESET_DATA", JIX_TYP_LONG, reset_data),
       V("SHARE_DATA", share_data), V("SYMBOL", symbol), E("THICK", JIX_TYP_FLOAT, thick),
       E("USE_ZVALUE", JIX_TYP_LONG, use_zvalue), V("VERT_COLORS", vert_colors), V("XRANGE", xrange),
       V("YRANGE", yrange), E("ZVALUE", JIX_TYP_DOUBLE, zvalue)});
#undef V
#undef E
  // The vector is static because gr_plot_set_table hands out its data pointer; it must neither
  // move nor be destroyed while callers hold that pointer.
  return t;
}

// GETPROPERTY rows have no _given offset. JIX_igPlotGetProperty tests the output field itself for
// null to see whether a value was asked for.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(),
                       {O("ANTIALIAS", antialias), O("DATA", data), O("DOUBLE", double_), O("HISTOGRAM", histogram),
                        O("LINESTYLE", linestyle), O("MAX_VALUE", max_value), O("MIN_VALUE", min_value),
                        O("NSUM", nsum), O("POLAR", polar), O("SYMBOL", symbol), O("THICK", thick),
                        O("USE_ZVALUE", use_zvalue), O("VERT_COLORS", vert_colors), O("ZVALUE", zvalue)});
#undef O
  return t;
}

// The 31 tags of the ALL structure, in their order.
enum AllTag {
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
  kHistogram,
  kLinestyle,
  kMaxValue,
  kMinValue,
  kName,
  kNsum,
  kPalette,
  kParent,
  kPolar,
  kShader,
  kSymbol,
  kThick,
  kUseZ,
  kVertColors,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kZValue,
  kAllCount
};
// Only the count is checked here. The order of the enum must also match the rows of names in
// gr_plot_getproperty, because the enum values index that list. A new tag needs its place in the
// enum, in names and in kAllTags.
static_assert(kAllCount == 31);
// Filled by position, so the order follows the fields of GrPlotAllTags. The inner braces are the
// part shared with the other graphics, passed on as kAllTags.g.
constexpr GrPlotAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                   kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                 kAntialias,
                                 kDouble,
                                 kHistogram,
                                 kLinestyle,
                                 kMaxValue,
                                 kMinValue,
                                 kNsum,
                                 kPolar,
                                 kSymbol,
                                 kThick,
                                 kUseZ,
                                 kVertColors,
                                 kZValue};

// Returns null for id 0 and for an id that no longer resolves. Methods here keep the id, not the
// pointer, across calls that might remove the object, and look it up again before touching it.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Does nothing for a zero id or a variable that is already gone, so callers can pass a field
// without testing it.
void delete_var(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// Records a refusal with any arguments: the pending one is printed first.
template <class... A> void refuse(ItErrors &errors, int code, A... args) {
  // The error state holds one message. Printing the pending one as information first keeps it from
  // being lost when the new one overwrites it; only the last refusal is left for the caller to
  // throw.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, args...);
  errors.any = true;
}

// LINEDATA keeps the address of the line array as an integer inside the instance data, with 0 for
// none.
JIX_GR_PLOT_LINE_ARRAY *line_of(const GrPlotView *p) { return pointer_of<JIX_GR_PLOT_LINE_ARRAY>(p->linedata); }

// The data array of the plot, or null.
JIX_VPTR data_var(const GrPlotView *p) {
  JIX_HEAPVAR *hv = live(p->data);
  return hv && var_is_array(&hv->var) ? &hv->var : nullptr;
}

// 1 for double data and 0 otherwise, the same coding as the PRECISION field and the precision
// arguments.
int precision_of(const JIX_VARIABLE *v) { return v->type == JIX_TYP_DOUBLE ? 1 : 0; }

// The data array converted to the precision and stored back; PRECISION
// follows once it is stored.
void convert_data(JIX_HVID id, int precision, ItErrors &errors) {
  // Works from the id because the object is looked up twice, before and after the data is stored.
  // A missing object or missing data array is silently ignored.
  JIX_HEAPVAR *obj = live(id);
  JIX_VPTR d = obj ? data_var(gr_plot_part(obj)) : nullptr;
  if (!d) return;
  JIX_ERRSTATE ces{};
  JIX_VPTR c = JIX_VarTypeConvertErrstate(d, precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
  // A failed conversion leaves both the data and PRECISION as they were, so the field still
  // describes the array held.
  if (!c) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    *errors.es = ces;
    errors.any = true;
    return;
  }
  // The conversion gives back the same variable when the type already fits. There is nothing to
  // store or release then, and only PRECISION is brought into line.
  if (c == d) {
    gr_plot_part(obj)->precision = precision;
    return;
  }
  // Storing the data may end with the object gone, so the temporary is released first and the
  // object is looked up again before its fields are written. The new precision is written only
  // together with the new data id.
  const JIX_HVID pdata = JIX_igGraphicSetData(obj, c, 1);
  JIX_Deltmp(c);
  if (!(obj = live(id))) return;
  GrPlotView *p = gr_plot_part(obj);
  p->data = pdata;
  p->precision = precision;
  JIX_igGraphicSetDataChanged(obj, 1);
}

void register_descriptors(JIX_HVID id) {
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
    double lo, hi, step;
  };
  // The order of the HISTOGRAM choices matters: their positions 0 to 3 are the values that the
  // HISTOGRAM keyword takes in JIX_igPlotSetProperty and that JIX_igPlotGetProperty returns.
  static const Row rows[] = {
      {"ANTIALIAS", "Anti-aliasing", 1, 0, 1, 1, "Anti-aliasing", nullptr, 0, 0, 0},
      {"LINESTYLE", "Line style", 6, 0, 1, 0, "Line style", nullptr, 0, 0, 0},
      {"THICK", "Thickness", 8, 0, 1, 0, "Line thickness", nullptr, 0, 0, 0},
      {"MIN_VALUE", "Minimum value", 3, 0, 1, 1, "Minimum value to plot", nullptr, 0, 0, 0},
      {"MAX_VALUE", "Maximum value", 3, 0, 1, 1, "Maximum value to plot", nullptr, 0, 0, 0},
      {"HISTOGRAM", "Histogram plot", 9, 0, 1, 1, "Histogram", "None,Stairstep,Extended stairstep,Histogram", 0, 0,
       0},
      {"NSUM", "Points to average", 2, 0, 1, 1, "Number of points to average together", nullptr, 1.0, 2147483646.0,
       0},
      {"POLAR", "Polar plot", 1, 0, 1, 1, "Polar", nullptr, 0, 0, 0},
      {"VERT_COLORS", "Vertex colors", 0, 1, 0, 1, "Vertex colors", nullptr, 0, 0, 0},
  };
  for (const Row &r : rows) {
    // Looked up on every pass, so registration stops quietly if the object disappears between two
    // descriptors.
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// A range keyword (XRANGE, YRANGE): 1 stored, 0 cleared, -1 refused or
// ignored.
int set_range(JIX_VPTR v, double range[2], const char *name, ItErrors &errors) {
  // An undefined variable leaves the stored range and its flag alone, whereas a defined scalar
  // returns 0 and makes the caller clear the flag.
  if (!v || v->type == JIX_TYP_UNDEF) return -1;
  if (!var_is_array(v)) return 0;
  // A range needs exactly two elements. A vector of three, for example, is refused and the
  // previous range stays in force.
  if (v->value.arr->n_elts != 2) {
    refuse(errors, JIX_M_VECTOR_WRONGLEN, 2, name);
    return -1;
  }
  JIX_ERRSTATE ces{};
  JIX_VPTR d = JIX_VarTypeConvertErrstate(v, JIX_TYP_DOUBLE, MSG_SUPPRESS, &ces);
  if (!d) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    *errors.es = ces;
    errors.any = true;
    return -1;
  }
  std::memcpy(range, d->value.arr->data, 2 * sizeof(double));
  // The conversion may return its input, so only a separate result is released.
  if (d != v) JIX_Deltmp(d);
  return 1;
}

}  // namespace

// The offset is looked up by tag name for the object's own structure definition, which lets this
// work on subclasses where the plot part lies elsewhere. The result points into the instance data,
// so it must be fetched again whenever the object has been looked up again.
GrPlotView *gr_plot_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPLOT_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPlotView *>(obj->var.value.s.arr->data + off);
}

bool gr_is_plot(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRPLOT); }

const JIX_KW_ITEM *gr_plot_set_table() { return set_table().data(); }
const JIX_KW_ITEM *gr_plot_get_table() { return get_table().data(); }

void gr_plot_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = PlotMethods::self(argv[0]);
  const JIX_HVID id = self->hvid;
  // The line array is current before ALL takes the shapes of the fields.
  if (igGraphicGetDataDirty(self)) {
    JIX_igPlotBuildLineArray(self);
    if (!(self = live(id))) return;
    JIX_igGraphicSetDataChanged(self, 0);
  }
  JIX_VPTR all = nullptr;
  AtomAllList tags;
  // The tag list stores pointers to the arrays inside pdims and gdims, so both must stay alive
  // until tags.make() has built the structure.
  GrPlotTagDims pdims{};
  GrGraphicTagDims gdims{};
  if (kw.g.gr.it.all) {
    // One row per AllTag value, in the same order. The types are defaults: JIX_igPlotSetTagDims
    // turns VERT_COLORS into bytes when the plot holds a colour array, and gives LINESTYLE and
    // SYMBOL dimensions when they hold vectors.
    static const AtomAllTag names[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                                                {"ANTIALIAS", JIX_TYP_LONG},
                                                {"CLIP_PLANES", JIX_TYP_DOUBLE},
                                                {"COLOR", JIX_TYP_BYTE},
                                                {"COMPONENT_VERSION", JIX_TYP_INT},
                                                {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                                                {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                                                {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                                                {"DOUBLE", JIX_TYP_LONG},
                                                {"HIDE", JIX_TYP_LONG},
                                                {"HISTOGRAM", JIX_TYP_LONG},
                                                {"LINESTYLE", JIX_TYP_LONG},
                                                {"MAX_VALUE", JIX_TYP_DOUBLE},
                                                {"MIN_VALUE", JIX_TYP_DOUBLE},
                                                {"NAME", JIX_TYP_STRING},
                                                {"NSUM", JIX_TYP_LONG},
                                                {"PALETTE", JIX_TYP_OBJREF},
                                                {"PARENT", JIX_TYP_OBJREF},
                                                {"POLAR", JIX_TYP_LONG},
                                                {"SHADER", JIX_TYP_OBJREF},
                                                {"SYMBOL", JIX_TYP_OBJREF},
                                                {"THICK", JIX_TYP_FLOAT},
                                                {"USE_ZVALUE", JIX_TYP_LONG},
                                                {"VERT_COLORS", JIX_TYP_LONG},
                                                {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"XRANGE", JIX_TYP_DOUBLE},
                                                {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"YRANGE", JIX_TYP_DOUBLE},
                                                {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"ZRANGE", JIX_TYP_DOUBLE},
                                                {"ZVALUE", JIX_TYP_DOUBLE}};
    tags = AtomAllList(names);
    JIX_igPlotSetTagDims(self, &pdims, &kAllTags, tags.data());
    JIX_igGraphicSetTagDims(self, &gdims, &kAllTags.g, tags.data());
    all = tags.make();
  }
  // kw is a structured binding, which a C++17 lambda cannot capture by reference, so its address
  // is passed in as record.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    JIX_igPlotGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

// Returns 1 and the X, Y and Z ranges in converted coordinates, or 0 with all three ranges set to
// [0, 0] when no line array can be had. The three output arguments are written in both cases.
JIX_VPTR gr_plot_getdataxyzrange(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = PlotMethods::self(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_VPTR out[3] = {};
  double *d[3];
  for (int k = 0; k < 3; ++k)
    d[k] = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, JIX_ARR_FILL_ZERO, &out[k]));
  JIX_LONG result = 0;
  // The line array is built only when there is none yet; an existing one is used as it stands.
  if (!line_of(gr_plot_part(self))) JIX_igPlotBuildLineArray(self);
  if ((self = live(id))) {
    const GrPlotView *p = gr_plot_part(self);
    if (const JIX_GR_PLOT_LINE_ARRAY *line = line_of(p)) {
      const GrGraphicView *g = gr_graphic_part(self);
      const double *conv[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
      for (int k = 0; k < 3; ++k) {
        // The extent holds minimum and maximum pairs for X, Y and Z in turn. The conversion is
        // offset first, scale second: an extent of 1 to 4 with a conversion of [0.5, 2] gives 2.5
        // and 8.5.
        d[k][0] = line->extent[2 * k] * conv[k][1] + conv[k][0];
        d[k][1] = line->extent[2 * k + 1] * conv[k][1] + conv[k][0];
      }
      result = 1;
    }
  }
  for (int k = 0; k < 3; ++k) JIX_VarCopy(out[k], argv[k + 1]);
  return JIX_GettmpLong(result);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPlotSessionReset(JIX_HEAPVAR *obj) {
  if (!obj || !(obj->flags & JIX_HV_OBJ)) return;
  // The lookup is silent and a negative offset ends the function, so an object without a plot part
  // is passed over and no error is raised.
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPLOT_TOP", MSG_SUPPRESS, nullptr);
  if (off < 0) return;
  auto *p = reinterpret_cast<GrPlotView *>(obj->var.value.s.arr->data + off);
  // A restored object's LINEDATA is an address of the session that saved
  // it: it is dropped, never freed.
  if (obj->flags & JIX_HV_STALE) p->linedata = 0;
  // For a stale object the field was zeroed just above, so this branch is taken only for memory
  // allocated in the running session.
  if (JIX_GR_PLOT_LINE_ARRAY *line = line_of(p)) JIX_MemFree(line, "Plot line array", MSG_RET);
  p->linedata = 0;
}

void JIX_igPlotRegisterReset(void) {
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXGRPLOT()) JIX_ObjSetSessionResetFunc(sdef, JIX_igPlotSessionReset);
}

void JIX_igPlotRegisterProperties(JIX_HEAPVAR *obj) { register_descriptors(obj->hvid); }

// Turns the positional arguments into a vertex array and reports its range and point count. Null
// means failure; for a refused argument the message is in errstate and error_flag is set. The
// caller owns the returned temporary.
JIX_VPTR JIX_igPlotDataFromArgs(int argc, JIX_VPTR *argv, double z, int precision, double min[3], double max[3],
                                int *count, int *error_flag, JIX_ERRSTATE *errstate) {
  ItErrors errors{errstate, error_flag && *error_flag};
  *count = 0;
  if (argc < 1 || argc > 2) return nullptr;
  for (int k = 0; k < argc; ++k) {
    JIX_VPTR v = argv[k];
    if (var_is_array(v) && v->value.arr->n_elts > kMax32) {
      refuse(errors, JIX_M_NOMEMINT64, JIX_VarName(v));
      if (error_flag) *error_flag = 1;
      return nullptr;
    }
    // Defined scalars get their own message; undefined variables and scalar structures fall
    // through to the next test and are reported as not being arrays.
    if (!var_is_array(v) && !(v->flags & JIX_VAR_STRUCT) && v->type != JIX_TYP_UNDEF) {
      refuse(errors, JIX_M_NOSCALAR, JIX_VarName(v));
      if (error_flag) *error_flag = 1;
      return nullptr;
    }
    if (!var_is_array(v)) {
      refuse(errors, JIX_M_NOTARRAY, JIX_VarName(v));
      if (error_flag) *error_flag = 1;
      return nullptr;
    }
  }
  // A single argument is Y and leaves x null. With two arguments the order is X, then Y.
  JIX_VPTR x = argc == 2 ? argv[0] : nullptr;
  JIX_VPTR y = argc == 2 ? argv[1] : argv[0];
  JIX_VPTR result = nullptr;
  if (precision) {
    double *verts = nullptr;
    JIX_GrPlotDataDouble(x, y, 0, z, &verts, count, min, max, 0, 0, 0, 0, &result);
  } else {
    float *verts = nullptr;
    JIX_GrPlotDataFloat(x, y, 0, static_cast<float>(z), &verts, count, min, max, 0, 0, 0, 0, &result);
  }
  return result;
}

// Runs in a fixed order: common graphics part, plot defaults, data arguments, property
// descriptors, then the remaining keywords through JIX_igPlotSetProperty. Returns 1 on success and
// 0 when the object has vanished or a step failed. Inner steps suppress their messages so that the
// failure is thrown once, with the caller's action.
int JIX_igPlotInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrPlotSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  auto fail = [&]() -> int {
    // Cleanup comes before the throw, since the throw may not return here. The object is looked up
    // because the failing step may already have removed it.
    if (JIX_HEAPVAR *self = live(id)) JIX_igPlotCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  JIX_HEAPVAR *self = live(id);
  if (!self) return 0;
  // 2.
  GrPlotView *p = gr_plot_part(self);
  // The antialias value present after the common initialisation is carried over the reset of the
  // whole plot part, which would otherwise zero it.
  const JIX_LONG antialias = p->antialias;
  *p = GrPlotView{};
  p->version = kPlotVersion;
  p->antialias = antialias;
  // These limits exclude no finite value. Their flags are clear as well, so JIX_igPlotGetProperty
  // reports both as NaN until a finite limit is set.
  p->maxval = DBL_MAX;
  p->minval = -DBL_MAX;
  p->nsum = 1;
  p->thick = 1.0f;
  JIX_igGraphicSetRangeValid(self, 1);
  // 3, 4.
  const int ndata = argc > 1 ? argc - 1 : 0;
  if (ndata > 0) {
    // ZVALUE and USE_ZVALUE are applied ahead of the data because z is written into each vertex.
    // JIX_igPlotSetProperty handles the same keywords again later, which also covers a call
    // without data.
    if (kw->zvalue_given) p->zvalue = kw->zvalue;
    if (kw->use_zvalue_given) {
      if (kw->use_zvalue)
        p->plotflags |= kPlotUseZ;
      else
        p->plotflags &= ~kPlotUseZ;
    }
    const double z = (p->plotflags & kPlotUseZ) ? p->zvalue : 0.0;
    // Any double argument makes the plot double, unless DOUBLE decides otherwise: a float Y with
    // DOUBLE=1 gives 1, and a double Y with DOUBLE=0 gives 0.
    int precision = 0;
    for (int k = 1; k < argc; ++k)
      if (argv[k] && argv[k]->type == JIX_TYP_DOUBLE) precision = 1;
    if (kw->double__given) precision = kw->double_ ? 1 : 0;
    double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    int count = 0, error = 0;
    JIX_VPTR data = nullptr;
    try {
      data = JIX_igPlotDataFromArgs(ndata, argv + 1, z, precision, mn, mx, &count, &error, es);
    } catch (...) {
      // An exception would bypass fail, so the half-built object is cleaned up here before the
      // exception travels on.
      if (JIX_HEAPVAR *h = live(id)) JIX_igPlotCleanup(h, MSG_INFO, nullptr);
      throw;
    }
    if (!data) return fail();
    if (!(self = live(id))) {
      // With the object gone nobody else would release the vertex array.
      JIX_Deltmp(data);
      return 0;
    }
    const JIX_HVID pdata = JIX_igGraphicNewDataObject(self, data, 1);
    JIX_Deltmp(data);
    if (!(self = live(id))) return 0;
    p = gr_plot_part(self);
    p->data = pdata;
    p->precision = precision;
    igGraphicSetXYZRange(self, mn[0], mx[0], mn[1], mx[1], z, z);
  }
  // 5.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    try {
      register_descriptors(id);
    } catch (...) {
      if (JIX_HEAPVAR *h = live(id)) JIX_igPlotCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  if (!(self = live(id))) return 0;
  // 6.
  int error = 0;
  // Passing init as 1 forces a build of the line array and skips the common graphics keywords,
  // which JIX_igGraphicInit has already received.
  JIX_igPlotSetProperty(self, kw, 1, &error, MSG_SUPPRESS, es);
  if (error) return fail();
  return 1;
}

// Replaces the whole vertex array with one of the new Y's length, in the given precision. It
// writes only the data id; the caller must set PRECISION afterwards, as JIX_igPlotSetProperty
// does. Returns 1 once the data is stored, even if the object is then gone, so the caller has to
// look it up again.
int JIX_igPlotSetDataY(JIX_HEAPVAR *obj, JIX_VPTR value, int precision, int *error_flag, JIX_ERRSTATE *errstate) {
  ItErrors errors{errstate, error_flag && *error_flag};
  auto refused = [&](auto... args) {
    refuse(errors, args...);
    if (error_flag) *error_flag = 1;
    return 0;
  };
  if (!var_is_array(value)) return refused(JIX_M_NOTARRAY, "DATAY");
  if (value->value.arr->n_elts > kMax32) return refused(JIX_M_NOMEMINT64, "DATAY");
  const JIX_HVID id = obj->hvid;
  const int type = precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  JIX_ERRSTATE ces{};
  JIX_VPTR y = JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &ces);
  if (!y) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    *errors.es = ces;
    if (error_flag) *error_flag = 1;
    return 0;
  }
  const JIX_MEMINT n = y->value.arr->n_elts;
  const GrPlotView *p = gr_plot_part(obj);
  JIX_VPTR old = data_var(p);
  // The point count is the second dimension, as vertices are stored as 3 by n. Missing or
  // differently shaped data counts as no old points.
  const JIX_MEMINT old_n = old && old->value.arr->n_dim == 2 ? old->value.arr->dim[1] : 0;
  const double z = (p->plotflags & kPlotUseZ) ? p->zvalue : 0.0;
  JIX_MEMINT dims[2] = {3, n};
  JIX_VPTR tmp = nullptr;
  char *out = JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &tmp);
  auto fill = [&](auto *o, const auto *yy) {
    using T = std::remove_pointer_t<decltype(o)>;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      double x = static_cast<double>(i);
      // Old X values survive only if there are enough for every new point. With five old points at
      // X 10 to 14, three new Y values keep 10, 11 and 12, while six new values are numbered 0 to
      // 5.
      if (old && old_n >= n)
        x = old->type == JIX_TYP_DOUBLE ? reinterpret_cast<const double *>(old->value.arr->data)[3 * i]
                                        : reinterpret_cast<const float *>(old->value.arr->data)[3 * i];
      o[3 * i] = static_cast<T>(x);
      o[3 * i + 1] = yy[i];
      o[3 * i + 2] = static_cast<T>(z);
    }
  };
  if (precision)
    fill(reinterpret_cast<double *>(out), reinterpret_cast<const double *>(y->value.arr->data));
  else
    fill(reinterpret_cast<float *>(out), reinterpret_cast<const float *>(y->value.arr->data));
  // The converted copy is released only when it is a separate variable; otherwise it belongs to
  // the caller.
  if (y != value) JIX_Deltmp(y);
  const JIX_HVID pdata = JIX_igGraphicSetData(obj, tmp, 1);
  JIX_Deltmp(tmp);
  if (JIX_HEAPVAR *self = live(id)) gr_plot_part(self)->data = pdata;
  return 1;
}

// Overwrites the X column of the existing vertex array in place, so Y data must be there first.
// JIX_igPlotSetProperty therefore handles DATAY before DATAX when both are given.
int JIX_igPlotSetDataX(JIX_HEAPVAR *obj, JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate) {
  ItErrors errors{errstate, error_flag && *error_flag};
  auto refused = [&](auto... args) {
    refuse(errors, args...);
    if (error_flag) *error_flag = 1;
    return 0;
  };
  const GrPlotView *p = gr_plot_part(obj);
  if (!p->data) return refused(JIX_M_GR2_SURFNODATA, "DATAX", "Y");
  if (!var_is_array(value)) return refused(JIX_M_NOTARRAY, "DATAX");
  if (value->value.arr->n_elts > kMax32) return refused(JIX_M_NOMEMINT64, "DATAX");
  JIX_HEAPVAR *hv = live(p->data);
  if (!hv) return refused(JIX_M_OBJREF_BAD, "JIXgrPlot data");
  JIX_VPTR d = &hv->var;
  const JIX_MEMINT n = var_is_array(d) && d->value.arr->n_dim == 2 ? d->value.arr->dim[1] : 0;
  // X must match the point count exactly, because each value overwrites one vertex: four X values
  // for five points are refused and nothing is changed.
  if (value->value.arr->n_elts != n) return refused(JIX_M_POLYFILL_BADXY);
  JIX_ERRSTATE ces{};
  // Converted to the type of the array held, not the other way round. A caller that wants double X
  // values kept must convert the data to double beforehand.
  JIX_VPTR x = JIX_VarTypeConvertErrstate(value, d->type, MSG_SUPPRESS, &ces);
  if (!x) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    *errors.es = ces;
    if (error_flag) *error_flag = 1;
    return 0;
  }
  if (d->type == JIX_TYP_DOUBLE) {
    auto *o = reinterpret_cast<double *>(d->value.arr->data);
    const auto *s = reinterpret_cast<const double *>(x->value.arr->data);
    for (JIX_MEMINT i = 0; i < n; ++i) o[3 * i] = s[i];
  } else {
    auto *o = reinterpret_cast<float *>(d->value.arr->data);
    const auto *s = reinterpret_cast<const float *>(x->value.arr->data);
    for (JIX_MEMINT i = 0; i < n; ++i) o[3 * i] = s[i];
  }
  if (x != value) JIX_Deltmp(x);
  // The array was changed in place and other objects may refer to it, so they have to be told.
  JIX_igGraphicNotifyDataUsers(obj);
  return 1;
}

// Applies the keywords in a fixed order. A refused keyword does not stop the later ones: its
// message is kept in errors and reported at the end. redraw and rebuild gather what is needed, so
// the line array is built at most once here, after the last plot keyword.
void JIX_igPlotSetProperty(JIX_HEAPVAR *obj, GrPlotSetKw *kw, int init, int *error_flag, int action,
                           JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  bool redraw = false;
  // INIT always builds. Otherwise a data change still pending from before this call is enough to
  // require it.
  bool rebuild = init ? true : igGraphicGetDataDirty(obj) != 0;
  // Refreshes obj from the id and returns its plot part, or null if the object is gone. It must
  // follow any call that can remove the object, since both pointers would then dangle.
  auto pv = [&]() -> GrPlotView * {
    obj = live(id);
    return obj ? gr_plot_part(obj) : nullptr;
  };
  GrPlotView *p = pv();
  // 1. SHARE_DATA
  if (kw->share_data_given && kw->share_data && kw->share_data->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->share_data;
    JIX_HVID other_id = 0;
    // Of an array of references only the first element is used. An empty array gives id 0 and is
    // then refused as a bad object.
    if (v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_STRUCT))
      other_id = var_is_array(v) ? (v->value.arr->n_elts ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)[0] : 0)
                                 : v->value.hvid;
    JIX_HEAPVAR *other = live(other_id);
    if (v->type != JIX_TYP_OBJREF) {
      refuse(errors, JIX_M_REQOBJREF, "SHARE_DATA");
    } else if (!other || !(other->flags & JIX_HV_OBJ)) {
      refuse(errors, JIX_M_OBJREF_BAD, JIX_HeapVarName(other_id, 0, 1));
    } else if (!gr_is_plot(other)) {
      refuse(errors, JIX_M_GR2_BADSHAREOBJTYP);
    } else if (!gr_plot_part(other)->data) {
      refuse(errors, JIX_M_GR2_NOSHAREAVAIL);
    } else {
      const JIX_HVID pdata = JIX_igGraphicShareData(obj, other_id);
      if (!(p = pv())) return;
      p->data = pdata;
      // The range comes from the other plot, and the precision from the array now shared, so that
      // both describe the new data and not the old.
      if (JIX_HEAPVAR *o = live(other_id)) JIX_igGraphicCopyXYZRange(obj, o);
      if (JIX_VPTR d = data_var(p)) p->precision = precision_of(d);
      redraw = rebuild = true;
    }
  }
  // 2. RESET_DATA
  if (kw->reset_data_given && kw->reset_data && p->data) {
    JIX_HEAPVAR *hv = live(p->data);
    if (!hv) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(p->data, 1, 1));
    JIX_VPTR copy = JIX_Gettmp();
    JIX_VarCopy(&hv->var, copy);
    const JIX_HVID pdata = JIX_igGraphicNewDataObject(obj, copy, 1);
    JIX_Deltmp(copy);
    if (!(p = pv())) return;
    p->data = pdata;
  }
  // 3. ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      p->antialias = kw->antialias;
      redraw = true;
    } else {
      refuse(errors, JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // 4. DOUBLE. With DATAY in the same call the precision waits for the new
  // array; PRECISION always describes the array held.
  int want = p->precision;
  if (kw->double__given) {
    want = kw->double_ ? 1 : 0;
    // Converting now would be wasted work when DATAY is about to replace the array. The wish is
    // kept in want and applied in the DATAY step.
    if (!(kw->datay_given && kw->datay)) {
      if (data_var(p)) {
        if (want != precision_of(data_var(p))) {
          convert_data(id, want, errors);
          redraw = true;
        }
      } else {
        p->precision = want;
      }
    }
  }
  if (!(p = pv())) return;
  // 5. USE_ZVALUE
  if (kw->use_zvalue_given) {
    const JIX_LONG before = p->plotflags;
    if (kw->use_zvalue)
      p->plotflags |= kPlotUseZ;
    else
      p->plotflags &= ~kPlotUseZ;
    if (p->plotflags != before) redraw = rebuild = true;
  }
  // 6. ZVALUE
  if (kw->zvalue_given && !(kw->zvalue == p->zvalue)) {
    p->zvalue = kw->zvalue;
    redraw = rebuild = true;
  }
  // 7. DATAY
  if (kw->datay_given && kw->datay) {
    const bool dx = kw->datax_given && kw->datax && kw->datax->type == JIX_TYP_DOUBLE;
    // Without DOUBLE, a double DATAY or DATAX raises the precision but nothing lowers it: float Y
    // values given to a double plot are stored as double.
    if (!kw->double__given && (kw->datay->type == JIX_TYP_DOUBLE || dx)) want = 1;
    // Passing the pending state in lets the callee print the earlier message before it stores its
    // own in the same error state.
    int failed = errors.any ? 1 : 0;
    if (JIX_igPlotSetDataY(obj, kw->datay, want, &failed, errors.es)) {
      if (!(p = pv())) return;
      p->precision = want;
      redraw = rebuild = true;
    } else {
      errors.any = true;
      if (!(p = pv())) return;
      // DOUBLE still applies to the data kept.
      if (kw->double__given && data_var(p) && want != precision_of(data_var(p))) {
        convert_data(id, want, errors);
        redraw = true;
      }
    }
  }
  if (!(p = pv())) return;
  // 8. DATAX
  if (kw->datax_given && kw->datax) {
    // Done before the X values are stored, because JIX_igPlotSetDataX converts them to the type of
    // the array and would cut double values down to float.
    if (!kw->double__given && kw->datax->type == JIX_TYP_DOUBLE && p->precision != 1) {
      if (data_var(p)) {
        convert_data(id, 1, errors);
        redraw = true;
      } else {
        p->precision = 1;
      }
      if (!(p = pv())) return;
    }
    int failed = errors.any ? 1 : 0;
    if (JIX_igPlotSetDataX(obj, kw->datax, &failed, errors.es))
      redraw = rebuild = true;
    else
      errors.any = true;
    if (!(p = pv())) return;
  }
  // 9. HISTOGRAM
  if (kw->histogram_given) {
    // The step modes exclude one another, so all are cleared first. Zero, or any value other than
    // 1 to 3, leaves a plain line.
    p->plotflags &= ~kPlotStepModes;
    if (kw->histogram == 1) p->plotflags |= kPlotStairstep;
    if (kw->histogram == 2) p->plotflags |= kPlotExtStairstep;
    if (kw->histogram == 3) p->plotflags |= kPlotHistogram;
    redraw = rebuild = true;
  }
  // 10. LINESTYLE
  if (kw->linestyle_given && kw->linestyle && kw->linestyle->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->linestyle;
    JIX_ERRSTATE ces{};
    JIX_VPTR l = JIX_VarTypeConvertErrstate(v, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
    if (!l) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = ces;
      errors.any = true;
    } else {
      if (!var_is_array(l)) {
        // A scalar selects one of the predefined styles 0 to 6. Anything else is refused and the
        // current style stays.
        if (l->value.l >= 0 && l->value.l <= 6)
          p->linestyle = l->value.l;
        else
          refuse(errors, JIX_M_KEYWORD_BADVALUE, "LINESTYLE", std::to_string(l->value.l).c_str());
      } else if (l->value.arr->n_elts != 2) {
        refuse(errors, JIX_M_KEYWORD_NBAD, "LINESTYLE", 1, 2);
      } else {
        const auto *e = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
        // The repeat factor is held to 1 to 255 and goes above bit 15, with the pattern below it:
        // [2, 255] becomes 2 * 65536 + 255 = 131327. A factor of at least 1 keeps the result at
        // 65536 or more, which is how the readers tell a pattern from a predefined style.
        JIX_LONG repeat = e[0] < 2 ? 1 : e[0] >= 255 ? 255 : e[0];
        p->linestyle = static_cast<JIX_LONG>(static_cast<uint32_t>(e[1]) | (static_cast<uint32_t>(repeat) << 16));
      }
      if (l != v) JIX_Deltmp(l);
    }
  }
  // 11. NSUM
  if (kw->nsum_given) {
    // At least one point goes into each average, so 0 and negative values become 1.
    p->nsum = kw->nsum < 1 ? 1 : kw->nsum;
    redraw = rebuild = true;
  }
  // 12, 13. MAX_VALUE, MIN_VALUE
  auto limit = [&](int given, double value, JIX_LONG bit, double &field, double reset) {
    if (!given) return;
    const JIX_LONG flags = p->plotflags;
    const double before = field;
    if (!std::isfinite(value)) {
      p->plotflags &= ~bit;
      field = reset;
    } else {
      p->plotflags |= bit;
      field = value;
    }
    if (flags != p->plotflags || before != field) redraw = rebuild = true;
  };
  limit(kw->max_value_given, kw->max_value, kPlotMaxValue, p->maxval, DBL_MAX);
  limit(kw->min_value_given, kw->min_value, kPlotMinValue, p->minval, -DBL_MAX);
  // 14. POLAR
  if (kw->polar_given) {
    if (kw->polar)
      p->plotflags |= kPlotPolar;
    else
      p->plotflags &= ~kPlotPolar;
    redraw = rebuild = true;
  }
  // 15. SYMBOL
  if (kw->symbol_given && kw->symbol) {
    // The field is cleared before the old variable is deleted, so the object never refers to a
    // deleted one. A value that is not an object reference simply removes the symbols.
    const JIX_HVID old = p->psymbol;
    p->psymbol = 0;
    delete_var(old);
    if (kw->symbol->type == JIX_TYP_OBJREF) {
      const JIX_HVID made = igMakeSymbolArrayPtr(kw->symbol);
      if (!(p = pv())) return;
      p->psymbol = made;
    }
    if (!(p = pv())) return;
    redraw = true;
  }
  // 16. THICK
  if (kw->thick_given) p->thick = kw->thick < 0.0f ? 0.0f : kw->thick > 10.0f ? 10.0f : kw->thick;
  // 17. VERT_COLORS
  if (kw->vert_colors_given && kw->vert_colors && kw->vert_colors->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->vert_colors;
    if (var_is_array(v)) {
      int failed = errors.any ? 1 : 0;
      // An existing colour array is changed, otherwise a new one is made. A zero result leaves the
      // field as it was.
      const JIX_HVID made = p->vertcolors ? igChangeColorArrayPtr(p->vertcolors, v, &failed, errors.es)
                                          : igMakeColorArrayPtr(v, &failed, errors.es);
      if (!(p = pv())) return;
      if (made) p->vertcolors = made;
      if (failed) errors.any = true;
    } else {
      // A defined scalar removes the vertex colours. This matches the scalar -1 that GETPROPERTY
      // returns when there are none.
      const JIX_HVID old = p->vertcolors;
      p->vertcolors = 0;
      delete_var(old);
      if (!(p = pv())) return;
    }
    redraw = true;
  }
  // 18, 19. XRANGE, YRANGE
  GrGraphicView *g = gr_graphic_part(obj);
  // The range pointers lead into the instance data, so this table has to be set up after the last
  // lookup of the object.
  const struct {
    int given;
    JIX_VPTR value;
    double *range;
    JIX_LONG bit;
    const char *name;
  } ranges[2] = {{kw->xrange_given, kw->xrange, g->xrange, kPlotXRange, "XRANGE"},
                 {kw->yrange_given, kw->yrange, g->yrange, kPlotYRange, "YRANGE"}};
  for (const auto &r : ranges) {
    if (!r.given) continue;
    // A stored range sets the flag and a scalar clears it. For -1 neither the flag nor the line
    // array is touched.
    const int s = set_range(r.value, r.range, r.name, errors);
    if (s == 1) p->plotflags |= r.bit;
    if (s == 0) p->plotflags &= ~r.bit;
    if (s >= 0) redraw = rebuild = true;
  }
  // The end: redraw, rebuild, the common keywords, the error.
  if (redraw) JIX_igGraphicSetDirty(obj, 1);
  if (rebuild) {
    JIX_igPlotBuildLineArray(obj);
    if (!(obj = live(id))) return;
    // The mark is cleared only after the build, so that the next GETPROPERTY does not build the
    // same array again.
    JIX_igGraphicSetDataChanged(obj, 0);
  }
  // During INIT the common keywords were applied by JIX_igGraphicInit, so they are set here only
  // for later calls. Their own error state keeps a failure from overwriting a pending plot message
  // before it is printed.
  if (!init) {
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = ges;
      errors.any = true;
    }
  }
  if (errors.any) {
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      // Once the error is thrown here it counts as reported, and the flag is cleared first because
      // the throw may not return. With MSG_SUPPRESS the flag stays 1 and the message waits in the
      // error state.
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

// Adjusts the ALL tags whose shape depends on the object. It must run before the structure is
// made, and its conditions must agree with those in JIX_igPlotGetProperty, which copies the values
// into the fields sized here.
void JIX_igPlotSetTagDims(JIX_HEAPVAR *obj, GrPlotTagDims *dims, const GrPlotAllTags *tags,
                          JIX_STRUCT_TAG_DEF *tag_list) {
  const GrPlotView *p = gr_plot_part(obj);
  if (p->linestyle >= 65536) {
    // The first entry is the number of dimensions and the sizes follow, so this describes a vector
    // of two: repeat factor and pattern.
    dims->linestyle[0] = 1;
    dims->linestyle[1] = 2;
    tag_list[tags->linestyle].dims = dims->linestyle;
  }
  if (JIX_HEAPVAR *s = live(p->psymbol); s && var_is_array(&s->var)) {
    dims->symbol[0] = 1;
    dims->symbol[1] = s->var.value.arr->n_elts;
    tag_list[tags->symbol].dims = dims->symbol;
  }
  if (JIX_HEAPVAR *c = live(p->vertcolors); c && var_is_array(&c->var)) {
    const JIX_ARRAY *a = c->var.value.arr;
    // Colours stored as a 3 by 100 array give {2, 3, 100}, while a plain vector of 100 gives {1,
    // 100, 0}.
    dims->vert_colors[0] = a->n_dim >= 2 ? 2 : 1;
    dims->vert_colors[1] = a->dim[0];
    dims->vert_colors[2] = a->n_dim >= 2 ? a->dim[1] : 0;
    tag_list[tags->vert_colors].type = type_code(JIX_TYP_BYTE);
    tag_list[tags->vert_colors].dims = dims->vert_colors;
  }
}

void JIX_igPlotGetProperty(JIX_HEAPVAR *obj, GrPlotGetKw *kw, JIX_VPTR all, const GrPlotAllTags *tags, int action,
                           JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  if (igGraphicGetDataDirty(obj)) {
    JIX_igPlotBuildLineArray(obj);
    if (!(obj = live(id))) return;
    JIX_igGraphicSetDataChanged(obj, 0);
  }
  // A copy of the plot part, so the values written to the outputs below all come from one state of
  // the object.
  const GrPlotView p = *gr_plot_part(obj);
  const JIX_LONG dbl = p.precision == 1 ? 1 : 0;
  const JIX_LONG polar = (p.plotflags & kPlotPolar) ? 1 : 0;
  const JIX_LONG usez = (p.plotflags & kPlotUseZ) ? 1 : 0;
  const JIX_LONG hist = (p.plotflags & kPlotStairstep)      ? 1
                        : (p.plotflags & kPlotExtStairstep) ? 2
                        : (p.plotflags & kPlotHistogram)    ? 3
                                                            : 0;
  // The limit is reported only while its flag is set; NaN stands for no limit.
  const double maxv = (p.plotflags & kPlotMaxValue) ? p.maxval : NAN;
  const double minv = (p.plotflags & kPlotMinValue) ? p.minval : NAN;
  // Undoes the packing done for LINESTYLE: 131327 splits into a repeat of 2 and a pattern of 255.
  const JIX_LONG ls[2] = {static_cast<JIX_LONG>(static_cast<uint32_t>(p.linestyle) >> 16), p.linestyle & 65535};
  JIX_HEAPVAR *sym = live(p.psymbol);
  JIX_HEAPVAR *col = live(p.vertcolors);
  double zv = p.zvalue;
  float thick = p.thick;
  if (kw->antialias) store_long(kw->antialias, p.antialias);
  if (kw->nsum) store_long(kw->nsum, p.nsum);
  if (kw->thick) JIX_StoreScalar(kw->thick, JIX_TYP_FLOAT, &thick);
  if (kw->zvalue) JIX_StoreScalar(kw->zvalue, JIX_TYP_DOUBLE, &zv);
  if (kw->data) {
    if (JIX_HEAPVAR *d = live(p.data))
      JIX_VarCopy(&d->var, kw->data);
    else
      JIX_Delvar(kw->data);
  }
  if (kw->double_) store_long(kw->double_, dbl);
  if (kw->polar) store_long(kw->polar, polar);
  if (kw->use_zvalue) store_long(kw->use_zvalue, usez);
  if (kw->histogram) store_long(kw->histogram, hist);
  if (kw->linestyle) {
    if (p.linestyle < 65536)
      store_long(kw->linestyle, p.linestyle);
    else
      store_vector(kw->linestyle, JIX_TYP_LONG, ls, 2);
  }
  if (kw->max_value) JIX_StoreScalar(kw->max_value, JIX_TYP_DOUBLE, const_cast<double *>(&maxv));
  if (kw->min_value) JIX_StoreScalar(kw->min_value, JIX_TYP_DOUBLE, const_cast<double *>(&minv));
  if (kw->symbol) {
    if (sym) {
      JIX_VarCopy(&sym->var, kw->symbol);  // the copy counts its references
    } else {
      // Without symbols the caller gets a null object reference, so the output is always of
      // reference type.
      JIX_HVID none = 0;
      JIX_StoreScalar(kw->symbol, JIX_TYP_OBJREF, &none);
    }
  }
  if (kw->vert_colors) {
    if (col)
      JIX_VarCopy(&col->var, kw->vert_colors);
    else
      store_long(kw->vert_colors, -1);
  }
  if (all && tags) {
    *all_field<JIX_LONG>(all, tags->antialias) = p.antialias;
    *all_field<JIX_LONG>(all, tags->double_) = dbl;
    *all_field<JIX_LONG>(all, tags->histogram) = hist;
    // The same threshold as in JIX_igPlotSetTagDims. The field has room for two values only when
    // that function gave it dimensions.
    if (p.linestyle < 65536)
      *all_field<JIX_LONG>(all, tags->linestyle) = p.linestyle;
    else
      std::memcpy(all_field<JIX_LONG>(all, tags->linestyle), ls, sizeof ls);
    *all_field<double>(all, tags->max_value) = maxv;
    *all_field<double>(all, tags->min_value) = minv;
    *all_field<JIX_LONG>(all, tags->nsum) = p.nsum;
    *all_field<JIX_LONG>(all, tags->polar) = polar;
    *all_field<float>(all, tags->thick) = p.thick;
    *all_field<JIX_LONG>(all, tags->use_zvalue) = usez;
    *all_field<double>(all, tags->zvalue) = p.zvalue;
    if (sym) {
      JIX_MEMINT n = 0;
      char *data = nullptr;
      JIX_VarGetData(&sym->var, &n, &data, 0);
      std::memcpy(all_field<JIX_HVID>(all, tags->symbol), data, static_cast<size_t>(n) * sizeof(JIX_HVID));
      // The references were copied as raw bytes, which does not count them, so each copied
      // reference is added here. Without this, destroying the structure would leave the counts too
      // low.
      JIX_HeapIncrRefCount(all_field<JIX_HVID>(all, tags->symbol), n);
    }
    // Byte colours are copied only under the condition that made the tag a byte array; in the
    // other case the field is a single long.
    if (col && var_is_array(&col->var))
      std::memcpy(all_field<UCHAR>(all, tags->vert_colors), col->var.value.arr->data,
                  static_cast<size_t>(col->var.value.arr->n_elts));
    else
      *all_field<JIX_LONG>(all, tags->vert_colors) = -1;
  }
  JIX_igGraphicGetProperty(obj, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

// Brings an object marked stale into the running session. Returns 1 at once for objects that are
// not stale, so it can be called freely, and 0 on failure or if the object is gone.
int JIX_igPlotRestore(JIX_HEAPVAR *obj, int in_cleanup, int, JIX_ERRSTATE *errstate) {
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  const JIX_HVID id = obj->hvid;
  GrPlotView *p = gr_plot_part(obj);
  p->linedata = 0;  // an address of the session that saved it
  if (p->symbol && !in_cleanup) {
    // The older layout named one symbol object; PSYMBOL holds a private
    // pointer heap variable with a vector of symbol references. The
    // reference the field held moves into the vector.
    const JIX_HVID sym = p->symbol;
    JIX_VPTR tmp = nullptr;
    *reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, 1, JIX_ARR_FILL_ZERO, &tmp)) = sym;
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
    JIX_Deltmp(tmp);
    if (!(obj = live(id))) return 0;
    p = gr_plot_part(obj);
    if (!hv) return 0;
    // The new id is stored and the old field cleared before the earlier symbol variable is
    // deleted, so the object is consistent if that deletion has further effects.
    const JIX_HVID old = p->psymbol;
    p->symbol = 0;
    p->psymbol = hv->hvid;
    delete_var(old);
    if (!(obj = live(id))) return 0;
    p = gr_plot_part(obj);
  }
  for (JIX_HVID v : {p->psymbol, p->vertcolors})
    if (JIX_HEAPVAR *hv = live(v)) hv->flags |= JIX_HV_NOAUTO;
  if (!JIX_igGraphicRestore(obj, in_cleanup, nullptr, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  // Cleared last: a restore that fails earlier leaves the mark, and the next call goes through the
  // steps again.
  obj->flags &= ~JIX_HV_STALE;
  return 1;
}

int JIX_igPlotCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // Restoring first matters for stale objects, because it drops a line array address that is not
  // valid in this session and would otherwise be freed below.
  if (!JIX_igPlotRestore(obj, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  GrPlotView *p = gr_plot_part(obj);
  if (JIX_GR_PLOT_LINE_ARRAY *line = line_of(p)) {
    // The field is zeroed before the memory is freed, so no path out of here leaves the object
    // pointing at released memory.
    p->linedata = 0;
    if (!JIX_MemFreeErrstate(line, "Plot line array", action, errstate)) return 0;
  }
  // The ids are saved and the fields cleared before anything is deleted, so the object no longer
  // names variables that are going away. The data id is only cleared here; this function does not
  // delete the data variable itself.
  const JIX_HVID colours = p->vertcolors, symbols = p->psymbol;
  p->vertcolors = p->psymbol = p->data = 0;
  delete_var(colours);
  delete_var(symbols);
  if (!(obj = live(id))) return 0;
  return JIX_igGraphicCleanup(obj, action, errstate);
}

// Rebuilds the drawable line array from the vertex data, the flags, the limits and the ranges,
// then updates the stored XYZ range. Callers must look the object up again afterwards and clear
// the data-changed mark themselves.
void JIX_igPlotBuildLineArray(JIX_HEAPVAR *obj) {
  const JIX_HVID id = obj->hvid;
  // 1.
  JIX_igSrcDestDestroyAll(id, MSG_RET, nullptr);
  if (!(obj = live(id))) return;
  GrPlotView *p = gr_plot_part(obj);
  // 2, 3.
  JIX_VPTR d = data_var(p);
  // Only a 3 by n array of float or double can be drawn. Without one the function returns quietly
  // and leaves the line array and the range as they are.
  if (!d || d->value.arr->n_dim != 2 || d->value.arr->dim[0] != 3 ||
      (d->type != JIX_TYP_FLOAT && d->type != JIX_TYP_DOUBLE))
    return;
  // Taken from the array itself, which brings PRECISION back in step with the data whatever path
  // stored it.
  const int precision = precision_of(d);
  p->precision = precision;
  const GrGraphicView *g = gr_graphic_part(obj);
  const double xr[2] = {g->xrange[0], g->xrange[1]}, yr[2] = {g->yrange[0], g->yrange[1]};
  const double z = (p->plotflags & kPlotUseZ) ? p->zvalue : 0.0;
  double acc[4];
  // 4 to 12.
  JIX_GR_PLOT_LINE_ARRAY *line =
      JIX_igPlotLineArrayBuild(line_of(p), d->value.arr->data, static_cast<int32_t>(d->value.arr->dim[1]), precision,
                               p->plotflags, p->nsum, p->minval, p->maxval, z, xr, yr, acc);
  // The builder receives the previous array and its result replaces the field, so the old address
  // must not be used after this call. A null result is stored as 0, meaning no line array.
  p->linedata = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(line));
  // acc holds X minimum, X maximum, Y minimum and Y maximum. It starts uninitialised, so it is
  // read only when an array was built; Z has a single value, which serves as both ends.
  if (line) igGraphicSetXYZRange(obj, acc[0], acc[1], acc[2], acc[3], z, z);
}

}  // extern "C"
