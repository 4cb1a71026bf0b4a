// The graphic atom base: INIT, SETPROPERTY, GETPROPERTY and CLEANUP of
// JIXgrGraphic, the flag and range accessors, the colour variable and the
// restore upgrade. Drawing, the cumulative transform, shaders and the
// attribute lists live in graphic_draw.cpp and graphic_attr.cpp.
#include "ograph/scene/graphic.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

constexpr int kSetMask = kItMaskInit | kItMaskSet;

const std::vector<JIX_KW_ITEM> &set_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(gr_graphic_set_entries(), {});
  return t;
}
const std::vector<JIX_KW_ITEM> &get_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(gr_graphic_get_entries(), {});
  return t;
}

const char *const kConvNames[3] = {"XCOORD_CONV", "YCOORD_CONV", "ZCOORD_CONV"};


// A new private pointer heap variable holding value converted to type.
JIX_HVID private_copy(JIX_VPTR value, int type) {
  JIX_VPTR conv = JIX_VarTypeConvert(value, type);
  const bool temp = conv != value;
  JIX_HEAPVAR *hv =
      JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_LONGJMP);
  if (temp) JIX_Deltmp(conv);
  return hv->hvid;
}

JIX_HVID objref_value(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_OBJREF) return 0;
  if (v->flags & JIX_VAR_ARRAY) return elements(v) > 0 ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)[0] : 0;
  return v->value.hvid;
}

// The descriptors of the graphic part, in the order the class lists them.
void register_descriptors(JIX_HEAPVAR *obj) {
  JIX_itCreatePropertyDescriptor(obj, "ALPHA_CHANNEL", "Opacity", JIX_IT_PROP_FLOAT, 0, 1, 0, "Alpha channel",
                                 nullptr, 0.0, 1.0, 0.05);
  JIX_itCreatePropertyDescriptor(obj, "COLOR", "Color", JIX_IT_PROP_COLOR, 0, 1, 0, "Color  ", nullptr, 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "PALETTE", "Color palette", JIX_IT_PROP_USERDEF, 1, 0, 0, "Palette", nullptr,
                                 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "DEPTH_TEST_DISABLE", "Depth Test Disable", JIX_IT_PROP_ENUMLIST, 1, 1, 0,
                                 "Depth test disable", "Inherit,Disable,Enable", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(
      obj, "DEPTH_TEST_FUNCTION", "Depth Test Function", JIX_IT_PROP_ENUMLIST, 1, 1, 0, "Depth test function",
      "Inherit,Never,Less,Equal,Less or Equal,Greater,Not Equal,Greater or Equal,Always", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "DEPTH_WRITE_DISABLE", "Depth Write Disable", JIX_IT_PROP_ENUMLIST, 1, 1, 0,
                                 "Depth write disable", "Inherit,Disable,Enable", 0, 0, 0);
}

// The tags of the ALL structure (sorted by name) and their indices in the
// order GrGraphicAllTags lists them.
enum AllTag {
  kAlpha,
  kClip,
  kColor,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kHide,
  kName,
  kPalette,
  kParent,
  kShader,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
constexpr GrGraphicAllTags kAllTags{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                     kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}};


std::vector<JIX_STRUCT_TAG_DEF> all_tag_list() {
  const struct {
    const char *name;
    int type;
  } tags[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                       {"CLIP_PLANES", JIX_TYP_DOUBLE},
                       {"COLOR", JIX_TYP_BYTE},
                       {"COMPONENT_VERSION", JIX_TYP_INT},
                       {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                       {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                       {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                       {"HIDE", JIX_TYP_LONG},
                       {"NAME", JIX_TYP_STRING},
                       {"PALETTE", JIX_TYP_OBJREF},
                       {"PARENT", JIX_TYP_OBJREF},
                       {"SHADER", JIX_TYP_OBJREF},
                       {"XCOORD_CONV", JIX_TYP_DOUBLE},
                       {"XRANGE", JIX_TYP_DOUBLE},
                       {"YCOORD_CONV", JIX_TYP_DOUBLE},
                       {"YRANGE", JIX_TYP_DOUBLE},
                       {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                       {"ZRANGE", JIX_TYP_DOUBLE}};
  std::vector<JIX_STRUCT_TAG_DEF> list;
  for (const auto &t : tags) list.push_back({const_cast<char *>(t.name), nullptr, type_code(t.type), 0});
  list.push_back({nullptr, nullptr, nullptr, 0});
  return list;
}


void store_pair(JIX_VPTR out, const double v[2]) {
  JIX_VPTR tmp = nullptr;
  auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, 0, &tmp));
  d[0] = v[0];
  d[1] = v[1];
  JIX_VarCopy(tmp, out);
}


}  // namespace

std::vector<JIX_KW_ITEM> gr_graphic_set_entries() {
  std::vector<JIX_KW_ITEM> e = gr_component_set_entries();
  using K = GrGraphicSetKw;
  e.push_back(
      {"ALPHA_CHANNEL", JIX_TYP_FLOAT, kSetMask, 0, JIX_KW_OFFSET(K, alpha_given), JIX_KW_OFFSET(K, alpha_channel)});
  e.push_back({"CLIP_PLANES", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, clip_given), JIX_KW_OFFSET(K, clip_planes)});
  e.push_back({"COLOR", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, color_given), JIX_KW_OFFSET(K, color)});
  e.push_back({"DEPTH_TEST_DISABLE", JIX_TYP_LONG, kSetMask, 0, JIX_KW_OFFSET(K, dtd_given),
               JIX_KW_OFFSET(K, depth_test_disable)});
  e.push_back({"DEPTH_TEST_FUNCTION", JIX_TYP_LONG, kSetMask, 0, JIX_KW_OFFSET(K, dtf_given),
               JIX_KW_OFFSET(K, depth_test_function)});
  e.push_back({"DEPTH_WRITE_DISABLE", JIX_TYP_LONG, kSetMask, 0, JIX_KW_OFFSET(K, dwd_given),
               JIX_KW_OFFSET(K, depth_write_disable)});
  e.push_back({"PALETTE", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, palette_given), JIX_KW_OFFSET(K, palette)});
  e.push_back({"SHADER", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, shader_given), JIX_KW_OFFSET(K, shader)});
  e.push_back({"XCOORD_CONV", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, conv_given[0]), JIX_KW_OFFSET(K, conv[0])});
  e.push_back({"YCOORD_CONV", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, conv_given[1]), JIX_KW_OFFSET(K, conv[1])});
  e.push_back({"ZCOORD_CONV", 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(K, conv_given[2]), JIX_KW_OFFSET(K, conv[2])});
  return e;
}

std::vector<JIX_KW_ITEM> gr_graphic_get_entries() {
  std::vector<JIX_KW_ITEM> e = gr_component_get_entries();
  using K = GrGraphicGetKw;
  constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;
  e.push_back({"ALPHA_CHANNEL", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, alpha_channel)});
  e.push_back({"CLIP_PLANES", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, clip_planes)});
  e.push_back({"COLOR", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, color)});
  e.push_back({"DEPTH_TEST_DISABLE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, depth_test_disable)});
  e.push_back({"DEPTH_TEST_FUNCTION", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, depth_test_function)});
  e.push_back({"DEPTH_WRITE_DISABLE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, depth_write_disable)});
  e.push_back({"PALETTE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, palette)});
  e.push_back({"SHADER", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, shader)});
  e.push_back({"XCOORD_CONV", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, conv[0])});
  e.push_back({"XRANGE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, range[0])});
  e.push_back({"YCOORD_CONV", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, conv[1])});
  e.push_back({"YRANGE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, range[1])});
  e.push_back({"ZCOORD_CONV", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, conv[2])});
  e.push_back({"ZRANGE", 0, kItMaskGet, kOut, nullptr, JIX_KW_OFFSET(K, range[2])});
  return e;
}

bool gr_is_graphic(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRGRAPHIC); }

GrGraphicView *gr_graphic_part(JIX_HEAPVAR *obj) { return gr_graphic_data(obj); }

void gr_conversion_matrix(const double x[2], const double y[2], const double z[2], double m[16]) {
  for (int k = 0; k < 16; k++) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
  m[0] = x[1];
  m[5] = y[1];
  m[10] = z[1];
  m[12] = x[0];
  m[13] = y[0];
  m[14] = z[0];
}

bool gr_has_class(JIX_HEAPVAR *hv, PredefIdent which) {
  return hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT && hv->var.value.s.sdef &&
         hv->var.value.s.sdef->object && JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, ident_predef(which));
}

JIX_VPTR gr_graphic_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<GrGraphicSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_igGraphicInit(self_of(argv[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void gr_graphic_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrGraphicSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_igGraphicSetProperty(self_of(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void gr_graphic_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrGraphicGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR all = nullptr;
  if (kw.gr.it.all) {
    std::vector<JIX_STRUCT_TAG_DEF> tags = all_tag_list();
    GrGraphicTagDims dims{};
    JIX_igGraphicSetTagDims(self, &dims, &kAllTags, tags.data());
    JIX_MEMINT one = 1;
    JIX_STRUCT_DEF *sdef = nullptr;
    make_anonymous_temp(tags.data(), 1, &one, &all, &sdef);
  }
  try {
    JIX_igGraphicGetProperty(self, &kw, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.gr.it.all);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igGraphicInit(JIX_HEAPVAR *obj, int, JIX_VPTR *, GrGraphicSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  gr_graphic_part(obj)->version = kGrVersion;
  if (!JIX_igComponentInit(obj, &kw->gr, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  GrGraphicView *g = gr_graphic_part(obj);
  g->version = kGrVersion;
  g->alphachannel = 1.0f;
  g->clip_planes = 0;
  g->color = 0;
  g->depth_test_disable = gr_has_class(obj, kPredef_JIXGRIMAGE) ? 1 : 0;
  g->depth_test_function = 0;
  g->depth_write_disable = 0;
  g->graphicflags = kGraphicDirty;
  g->palette = 0;
  for (double *conv : {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv}) {
    conv[0] = 0.0;
    conv[1] = 1.0;
  }
  for (double *range : {g->xrange, g->yrange, g->zrange}) range[0] = range[1] = 0.0;
  g->graphic_data_object = 0;
  g->shader = 0;
  g->hvidvertattrlist = 0;
  g->hvidmultitexturelist = 0;
  if (kw->gr.it.register_properties) register_descriptors(obj);
  int failed = 0;
  JIX_igGraphicSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  g = gr_graphic_part(obj);
  if (!failed && g->color == 0) {
    g->color = JIX_igMakeSingleColorPtr(nullptr, gr_is_light(obj) ? 0 : 1, MSG_SUPPRESS, es);
    if (!g->color) failed = 1;
  }
  if (!failed) return 1;
  JIX_igGraphicCleanup(obj, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

void JIX_igGraphicSetProperty(JIX_HEAPVAR *obj, GrGraphicSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  GrGraphicView *g = gr_graphic_part(obj);

  if (kw->clip_given) {
    JIX_VPTR v = kw->clip_planes;
    if ((v->flags & JIX_VAR_ARRAY) && elements(v) % 4 != 0) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      JIX_MessageSyscode2(JIX_M_GR2_BAD2DIMS, 0, 0, MSG_SUPPRESS, errors.es, "CLIP_PLANES", "4", "N");
      errors.any = true;
    } else {
      gr_delete_private(g->clip_planes);
      if (v->flags & JIX_VAR_ARRAY) g->clip_planes = private_copy(v, JIX_TYP_DOUBLE);
    }
  }
  gr_store_depth_overrides(*kw, &g->depth_test_disable, &g->depth_test_function, &g->depth_write_disable, errors);
  if (kw->color_given && kw->color->type != JIX_TYP_UNDEF) {
    JIX_ERRSTATE colour_es{};
    JIX_HVID made = JIX_igMakeSingleColorPtr(kw->color, 1, MSG_SUPPRESS, &colour_es);
    if (made) {
      gr_delete_private(g->color);
      g->color = made;
    } else {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = colour_es;
      errors.any = true;
    }
  }
  if (kw->alpha_given && kw->alpha_channel != g->alphachannel) {
    // NaN is outside too.
    if (!(kw->alpha_channel >= 0.0f && kw->alpha_channel <= 1.0f))
      errors.record(JIX_M_KEYWORD_BADVAL, "ALPHA_CHANNEL");
    else
      g->alphachannel = kw->alpha_channel;
  }
  if (kw->palette_given) {
    JIX_HVID now = objref_value(kw->palette);
    JIX_HVID old = g->palette;
    if (now) JIX_HeapIncrRefCount(&now, 1);
    g->palette = now;
    if (old) JIX_HeapDecrRefCount(&old, 1);
  }
  if (kw->shader_given) {
    JIX_HVID old = g->shader;
    g->shader = 0;
    g->graphicflags |= kGraphicDirty;
    if (old) JIX_HeapDecrRefCount(&old, 1);
    JIX_HVID now = objref_value(kw->shader);
    if (now) {
      JIX_HEAPVAR *hv = JIX_HeapVarHashFind(now);
      if (!hv) {
        JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(now, 0, 1));
        JIX_HeapIncrRefCount(&now, 1);
        g->shader = now;
      } else if (gr_has_class(hv, kPredef_JIXGRFILTERCHAIN) && !gr_has_class(obj, kPredef_JIXGRIMAGE)) {
        errors.record(JIX_M_GR2_FILTERCHAINNOTIMAGE);
      } else {
        JIX_HeapIncrRefCount(&now, 1);
        g->shader = now;
      }
    }
  }
  double *convs[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
  for (int axis = 0; axis < 3; axis++) {
    if (!kw->conv_given[axis]) continue;
    JIX_VPTR v = kw->conv[axis];
    bool ok = v->type != JIX_TYP_UNDEF && v->type != JIX_TYP_STRUCT && v->type != JIX_TYP_STRING &&
              v->type != JIX_TYP_OBJREF && v->type != JIX_TYP_PTR && (v->flags & JIX_VAR_ARRAY) && elements(v) == 2;
    double pair[2] = {0, 0};
    if (ok) {
      JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
      std::memcpy(pair, d->value.arr->data, sizeof pair);
      if (d != v) JIX_Deltmp(d);
      ok = std::isfinite(pair[0]) && std::isfinite(pair[1]) && pair[1] != 0.0;
    }
    if (!ok) {
      errors.record(JIX_M_KEYWORD_BADVAL, kConvNames[axis]);
      continue;
    }
    convs[axis][0] = pair[0];
    convs[axis][1] = pair[1];
  }
  if (init || kw->shader_given) g->graphicflags |= kGraphicDirty;
  gr_component_finish_set(obj, &kw->gr, !init, errors, error_flag, action);
}

void JIX_igGraphicSetTagDims(JIX_HEAPVAR *obj, GrGraphicTagDims *dims, const GrGraphicAllTags *tags,
                             JIX_STRUCT_TAG_DEF *tag_list) {
  GrGraphicView *g = gr_graphic_part(obj);
  dims->pair[0] = 1;
  dims->pair[1] = 2;
  for (int k : {12, 13, 14, 15, 16, 17}) tag_list[tags->index[k]].dims = dims->pair;
  JIX_STRUCT_TAG_DEF &clip = tag_list[tags->index[5]];
  if (JIX_VPTR planes = gr_held_value(g->clip_planes)) {
    dims->clip_planes[0] = 2;
    dims->clip_planes[1] = 4;
    dims->clip_planes[2] = elements(planes) / 4;
    clip.dims = dims->clip_planes;
    clip.type = type_code(JIX_TYP_DOUBLE);
  } else {
    clip.dims = nullptr;
    clip.type = type_code(JIX_TYP_LONG);
  }
  JIX_STRUCT_TAG_DEF &colour = tag_list[tags->index[6]];
  if (JIX_VPTR c = gr_held_value(g->color)) {
    dims->color[0] = 1;
    dims->color[1] = (c->flags & JIX_VAR_ARRAY) ? c->value.arr->dim[0] : 1;
    colour.dims = dims->color;
    colour.type = type_code(JIX_TYP_BYTE);
  } else {
    colour.dims = nullptr;
    colour.type = type_code(JIX_TYP_LONG);
  }
}

void JIX_igGraphicGetProperty(JIX_HEAPVAR *obj, GrGraphicGetKw *kw, JIX_VPTR all, const GrGraphicAllTags *tags,
                              int action, JIX_ERRSTATE *errstate) {
  GrGraphicView *g = gr_graphic_part(obj);
  JIX_VPTR planes = gr_held_value(g->clip_planes);
  JIX_VPTR colour = gr_held_value(g->color);
  if (kw->clip_planes) {
    if (planes)
      JIX_VarCopy(planes, kw->clip_planes);
    else
      store_long(kw->clip_planes, -1);
  }
  if (kw->color) {
    if (colour)
      JIX_VarCopy(colour, kw->color);
    else
      store_long(kw->color, -1);
  }
  if (kw->alpha_channel) JIX_StoreScalar(kw->alpha_channel, JIX_TYP_FLOAT, &g->alphachannel);
  if (kw->depth_test_disable) store_long(kw->depth_test_disable, g->depth_test_disable);
  if (kw->depth_test_function) store_long(kw->depth_test_function, g->depth_test_function);
  if (kw->depth_write_disable) store_long(kw->depth_write_disable, g->depth_write_disable);
  if (kw->palette) JIX_VarCopy(JIX_GettmpObjRef(g->palette), kw->palette);
  if (kw->shader) JIX_VarCopy(JIX_GettmpObjRef(g->shader), kw->shader);
  const double *convs[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
  const double *ranges[3] = {g->xrange, g->yrange, g->zrange};
  for (int axis = 0; axis < 3; axis++) {
    if (kw->conv[axis]) store_pair(kw->conv[axis], convs[axis]);
    if (kw->range[axis]) store_pair(kw->range[axis], ranges[axis]);
  }
  if (all && tags) {
    *all_field<float>(all, tags->index[4]) = g->alphachannel;
    if (planes)
      std::memcpy(all_field<double>(all, tags->index[5]), planes->value.arr->data,
                  static_cast<size_t>(elements(planes)) * sizeof(double));
    else
      *all_field<JIX_LONG>(all, tags->index[5]) = -1;
    if (colour) {
      const UCHAR *src = (colour->flags & JIX_VAR_ARRAY) ? colour->value.arr->data : &colour->value.c;
      std::memcpy(all_field<UCHAR>(all, tags->index[6]), src, static_cast<size_t>(elements(colour)));
    } else {
      *all_field<JIX_LONG>(all, tags->index[6]) = -1;
    }
    *all_field<JIX_LONG>(all, tags->index[7]) = g->depth_test_disable;
    *all_field<JIX_LONG>(all, tags->index[8]) = g->depth_test_function;
    *all_field<JIX_LONG>(all, tags->index[9]) = g->depth_write_disable;
    for (int k = 0; k < 2; k++) {
      JIX_HVID *ref = all_field<JIX_HVID>(all, tags->index[10 + k]);
      *ref = k == 0 ? g->palette : g->shader;
      if (*ref) JIX_HeapIncrRefCount(ref, 1);
    }
    for (int axis = 0; axis < 3; axis++) {
      std::memcpy(all_field<double>(all, tags->index[12 + 2 * axis]), convs[axis], 2 * sizeof(double));
      std::memcpy(all_field<double>(all, tags->index[13 + 2 * axis]), ranges[axis], 2 * sizeof(double));
    }
  }
  GrAllTags comp{{0, 0, 0, 0}};
  if (tags)
    for (int k = 0; k < 4; k++) comp.index[k] = tags->index[k];
  JIX_igComponentGetProperties(obj, &kw->gr, all, tags ? &comp : nullptr, action, errstate);
}

int JIX_igGraphicCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  GrGraphicView *g = gr_graphic_part(obj);
  gr_delete_private(g->color);
  gr_delete_private(g->clip_planes);
  // Leave the shared data (which dies with its last user).
  const JIX_HVID data = g->graphic_data_object;
  g->graphic_data_object = 0;
  if (data) JIX_igDataRemoveUser(data, id);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 1;
  g = gr_graphic_part(obj);
  JIX_HVID lists[2] = {g->hvidvertattrlist, g->hvidmultitexturelist};
  g->hvidvertattrlist = g->hvidmultitexturelist = 0;
  for (JIX_HVID first : lists) JIX_igShaderVarListFree(first);
  // The counted references SETPROPERTY took; identifiers of objects that
  // are gone are skipped by the release.
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 1;
  g = gr_graphic_part(obj);
  JIX_HVID held[2] = {g->shader, g->palette};
  g->shader = g->palette = 0;
  JIX_HeapDecrRefCount(held, 2);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 1;
  return JIX_igComponentCleanup(obj, action, errstate);
}

void JIX_GrGraphicCleanup(int, JIX_VPTR argv[], char *) {
  JIX_igGraphicCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void JIX_igGraphicSetDirty(JIX_HEAPVAR *obj, int on) {
  GrGraphicView *g = gr_graphic_part(obj);
  g->graphicflags = on ? (g->graphicflags | kGraphicDirty) : (g->graphicflags & ~kGraphicDirty);
}
int JIX_igGraphicGetDirty(JIX_HEAPVAR *obj) { return (gr_graphic_part(obj)->graphicflags & kGraphicDirty) ? 1 : 0; }
void JIX_igGraphicSetRangeValid(JIX_HEAPVAR *obj, int on) {
  GrGraphicView *g = gr_graphic_part(obj);
  g->graphicflags = on ? (g->graphicflags | kGraphicRangeValid) : (g->graphicflags & ~kGraphicRangeValid);
}
void JIX_igGraphicSetDataChanged(JIX_HEAPVAR *obj, int on) {
  GrGraphicView *g = gr_graphic_part(obj);
  g->graphicflags = on ? (g->graphicflags | kGraphicDataChanged) : (g->graphicflags & ~kGraphicDataChanged);
}
int igGraphicGetDataDirty(JIX_HEAPVAR *obj) {
  return (gr_graphic_part(obj)->graphicflags & kGraphicDataChanged) ? 1 : 0;
}

void igGraphicSetXYZRange(JIX_HEAPVAR *obj, double xmin, double xmax, double ymin, double ymax, double zmin,
                          double zmax) {
  GrGraphicView *g = gr_graphic_part(obj);
  g->xrange[0] = xmin;
  g->xrange[1] = xmax;
  g->yrange[0] = ymin;
  g->yrange[1] = ymax;
  g->zrange[0] = zmin;
  g->zrange[1] = zmax;
}

JIX_VPTR JIX_igGraphicGetColorVar(JIX_HEAPVAR *obj) { return gr_held_value(gr_graphic_part(obj)->color); }

int JIX_igGraphicRestore(JIX_HEAPVAR *obj, int flag, void *, JIX_ERRSTATE *) {
  GrGraphicView *g = gr_graphic_part(obj);
  const JIX_INT stored = g->version;
  const bool text = gr_has_class(obj, kPredef_JIXGRTEXT);
  if (stored < (text ? 600 : 610)) g->alphachannel = 1.0f;
  if (gr_has_class(obj, kPredef_JIXGRIMAGE) && stored < 620) g->depth_test_disable = 1;
  if (gr_component_part(obj)->it.propertydescriptors && flag == 0 && stored < 610)
    JIX_itCreatePropertyDescriptor(obj, "ALPHA_CHANNEL", "Opacity", JIX_IT_PROP_FLOAT, 0, 1, 0, "Alpha channel",
                                   nullptr, 0.0, 1.0, 0.05);
  g = gr_graphic_part(obj);
  for (JIX_HVID id : {g->clip_planes, g->graphic_data_object, g->hvidvertattrlist, g->hvidmultitexturelist})
    if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) hv->flags |= JIX_HV_NOAUTO;
  return 1;
}

}  // extern "C"
