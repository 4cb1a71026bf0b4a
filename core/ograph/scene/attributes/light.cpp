// JIXgrLight: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, DRAWSELF and the
// restore step. The light's colour is the graphic's COLOR (white when it has
// none); its device records live in the destinations' graphics caches.
#include "ograph/scene/attributes/light.hpp"

#include <cstring>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// Implements the light object on top of the graphic it extends: the JIX_igGraphic routines handle
// the shared keywords, and the light's own fields are reached through gr_light_part. Setting a
// property stores it and marks the object dirty; DRAWSELF then discards the cached device records,
// builds a new one from colour and fields and draws it, while a light that is not dirty reuses its
// cached entry. A stale object must pass JIX_igLightRestore before its fields are used. Object
// pointers are looked up again by identifier after calls that work on the object.
constexpr JIX_INT kLightVersion = 851;
// Lights saved before this class version had no LIGHT_INDEX of their own.
constexpr JIX_INT kLightIndexVersion = 700;
// One table serves INIT and SETPROPERTY; the mask passed to KwArgs picks the method.
constexpr int kSetMask = kItMaskInit | kItMaskSet;

using SetKw = GrLightSetKw;

struct GetKw {
  GrGraphicGetKw g;
  JIX_VPTR attenuation, coneangle, direction, focus, intensity, light_index, location, type;
};

// n stands for both the least and the greatest element count, so a given array has all three
// elements and JIX_igLightSetProperty can copy the whole field. The _n member is nonzero when the
// keyword was given.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(SetKw, field), n, n, JIX_KW_OFFSET(SetKw, field##_n)}
ARR(attenuation, 3);
ARR(direction, 3);
ARR(location, 3);
#undef ARR

const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_set_entries(),
                       {A("ATTENUATION", JIX_TYP_FLOAT, k_attenuation), E("CONEANGLE", JIX_TYP_FLOAT, coneangle),
                        A("DIRECTION", JIX_TYP_FLOAT, k_direction), E("FOCUS", JIX_TYP_FLOAT, focus),
                        E("INTENSITY", JIX_TYP_FLOAT, intensity), E("LIGHT_INDEX", JIX_TYP_LONG, light_index),
                        A("LOCATION", JIX_TYP_DOUBLE, k_location), E("TYPE", JIX_TYP_LONG, type)});
#undef A
#undef E
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_get_entries(),
      {O("ATTENUATION", attenuation), O("CONEANGLE", coneangle), O("DIRECTION", direction), O("FOCUS", focus),
       O("INTENSITY", intensity), O("LIGHT_INDEX", light_index), O("LOCATION", location), O("TYPE", type)});
#undef O
  return t;
}

// The tags of the ALL structure, in their order; the graphic's positions
// among them are listed in kAllTags.
enum AllTag {
  kAlpha,
  kAtten,
  kClip,
  kColor,
  kCompVersion,
  kCone,
  kDtd,
  kDtf,
  kDwd,
  kDirection,
  kFocus,
  kHide,
  kIntensity,
  kIndex,
  kLocation,
  kName,
  kPalette,
  kParent,
  kShader,
  kType,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  // Sizes the rows of all_tag_list, which must follow this enum's order. A position added without
  // its row would leave a null name there, and a null name closes the tag list.
  kAllCount
};
constexpr GrGraphicAllTags kAllTags{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                     kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}};

// The list keeps the pointer three for the vector tags, so the caller's array must live until the
// structure is made. It holds {1, 3}: one dimension of three elements. Dimensions of the graphic's
// tags are left to JIX_igGraphicSetTagDims.
std::vector<JIX_STRUCT_TAG_DEF> all_tag_list(JIX_MEMINT *three) {
  const struct {
    const char *name;
    int type;
  } tags[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                       {"ATTENUATION", JIX_TYP_FLOAT},
                       {"CLIP_PLANES", JIX_TYP_DOUBLE},
                       {"COLOR", JIX_TYP_BYTE},
                       {"COMPONENT_VERSION", JIX_TYP_INT},
                       {"CONEANGLE", JIX_TYP_FLOAT},
                       {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                       {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                       {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                       {"DIRECTION", JIX_TYP_FLOAT},
                       {"FOCUS", JIX_TYP_FLOAT},
                       {"HIDE", JIX_TYP_LONG},
                       {"INTENSITY", JIX_TYP_FLOAT},
                       {"LIGHT_INDEX", JIX_TYP_LONG},
                       {"LOCATION", JIX_TYP_DOUBLE},
                       {"NAME", JIX_TYP_STRING},
                       {"PALETTE", JIX_TYP_OBJREF},
                       {"PARENT", JIX_TYP_OBJREF},
                       {"SHADER", JIX_TYP_OBJREF},
                       {"TYPE", JIX_TYP_LONG},
                       {"XCOORD_CONV", JIX_TYP_DOUBLE},
                       {"XRANGE", JIX_TYP_DOUBLE},
                       {"YCOORD_CONV", JIX_TYP_DOUBLE},
                       {"YRANGE", JIX_TYP_DOUBLE},
                       {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                       {"ZRANGE", JIX_TYP_DOUBLE}};
  std::vector<JIX_STRUCT_TAG_DEF> list;
  for (const auto &t : tags) list.push_back({const_cast<char *>(t.name), nullptr, type_code(t.type), 0});
  for (int k : {kAtten, kDirection, kLocation}) list[static_cast<size_t>(k)].dims = three;
  list.push_back({nullptr, nullptr, nullptr, 0});
  return list;
}

void register_descriptors(JIX_HEAPVAR *obj) {
  JIX_itCreatePropertyDescriptor(obj, "TYPE", "Type", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Type of light",
                                 "Ambient,Positional,Directional,Spotlight", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "INTENSITY", "Intensity", JIX_IT_PROP_FLOAT, 0, 1, 0, "Light intensity",
                                 nullptr, 0.0, 1.0, 0.05);
  JIX_itCreatePropertyDescriptor(obj, "CONEANGLE", "Spotlight cone angle", JIX_IT_PROP_FLOAT, 0, 1, 0,
                                 "Spotlight cone angle", nullptr, 0.0, 180.0, 5.0);
  JIX_itCreatePropertyDescriptor(obj, "FOCUS", "Spotlight attenuation", JIX_IT_PROP_FLOAT, 0, 1, 0,
                                 "Spotlight attenuation (exponent to direction cosine)", nullptr, 0.0, 128.0, 2.0);
  JIX_itCreatePropertyDescriptor(obj, "ATTENUATION", "Attenuation", JIX_IT_PROP_USERDEF, 0, 1, 0,
                                 "Attenuation factors", nullptr, 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "DIRECTION", "Spotlight direction", JIX_IT_PROP_USERDEF, 0, 1, 0,
                                 "Spotlight direction", nullptr, 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "LOCATION", "Location", JIX_IT_PROP_USERDEF, 0, 1, 0, "Light location",
                                 nullptr, 0, 0, 0);
}

// A light has no extent, so its range is a single point: a location of (2, 3, 4) gives x 2 to 2, y
// 3 to 3 and z 4 to 4. Must run again whenever the location changes.
void set_location_range(JIX_HEAPVAR *obj) {
  const double *l = gr_light_part(obj)->location;
  igGraphicSetXYZRange(obj, l[0], l[0], l[1], l[1], l[2], l[2]);
}

// The light's colour as the slots take it: bytes red, green, blue, alpha.
JIX_ULONG packed_colour(JIX_HEAPVAR *obj) {
  UCHAR rgba[4] = {255, 255, 255, 255};
  if (JIX_VPTR var = JIX_igGraphicGetColorVar(obj)) {
    JIX_GR_COLOR c{};
    JIX_igInitColorFromVPTR(&c, var, 1);
    // An indexed colour leaves the white default in place, because the slots take direct colour
    // bytes. A BYTE[3] colour arrives with alpha 255 from JIX_igInitColorFromVPTR.
    if (!(c.flags & JIX_GR_COLOR_F_INDEX)) std::memcpy(rgba, c.c.rgba, 4);
  }
  JIX_ULONG packed = 0;
  // Copying the bytes keeps red first in memory on either byte order, which shifting into the word
  // would not.
  std::memcpy(&packed, rgba, 4);
  return packed;
}

// The device record of the light for the table's slot of its TYPE, or null.
void *create_record(JIX_DS_TABLE *t, JIX_DS_CONTEXT *ctx, const GrLightView &l, JIX_ULONG colour, JIX_ERRSTATE *es) {
  const int index = static_cast<int>(l.light_index);
  switch (l.type) {
    case kLightAmbient: return t->CreateAmbientLight(ctx, l.intensity, colour, MSG_RET, es);
    case kLightPositional:
      return t->CreatePointLight(ctx, l.intensity, l.attenuation, colour, l.location, index, MSG_RET, es);
    case kLightDirectional:
      // A directional light is passed its location, not its direction; direction, cone angle and
      // focus go to the spotlight alone.
      return t->CreateDirectedLight(ctx, l.intensity, l.attenuation, colour, l.location, index, MSG_RET, es);
    case kLightSpot:
      return t->CreateSpotLight(ctx, l.intensity, l.attenuation, colour, l.location, l.direction, l.coneangle,
                                l.focus, index, MSG_RET, es);
    default: return nullptr;
  }
}

// Brings a stale object up to date before GETPROPERTY or SETPROPERTY touches its fields; cleanup
// and drawing call JIX_igLightRestore themselves.
JIX_HEAPVAR *self_restored(JIX_VPTR v) {
  JIX_HEAPVAR *self = self_of(v);
  JIX_igLightRestore(self, nullptr);
  return self;
}

}  // namespace

// The offset is looked up in the object's own structure definition, so it also holds for a
// subclass that places the light's part elsewhere. The result points into the object's data and
// must not be kept past calls that may replace that data.
GrLightView *gr_light_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRLIGHT_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrLightView *>(obj->var.value.s.arr->data + off);
}

JIX_VPTR gr_light_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  // The identifier is kept because self is looked up again through it after the calls that work on
  // the object.
  const JIX_HVID id = self->hvid;
  JIX_ERRSTATE es{};
  if (!JIX_igGraphicInit(self, n, plain.data(), &kw.g, MSG_SUPPRESS, &es)) {
    // The graphic part has released itself.
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return JIX_GettmpLong(0);
  }
  self = JIX_HeapVarHashFind(id);
  GrLightView *l = gr_light_part(self);
  // The defaults come before JIX_igLightSetProperty, which writes only the fields whose keywords
  // were given.
  l->top = l->bottom = 0;
  l->version = kLightVersion;
  l->attenuation[0] = 1.0f;
  l->attenuation[1] = l->attenuation[2] = 0.0f;
  l->coneangle = 60.0f;
  l->direction[0] = l->direction[1] = 0.0f;
  l->direction[2] = -1.0f;
  l->focus = 0.0f;
  l->intensity = 1.0f;
  l->location[0] = l->location[1] = l->location[2] = 0.0;
  l->type = kLightAmbient;
  l->light_index = -1;
  if (kw.g.gr.it.register_properties) register_descriptors(self);
  self = JIX_HeapVarHashFind(id);
  // Passing 1 for init marks the light dirty even when no keyword was given, so the first draw
  // builds its record afresh.
  if (!JIX_igLightSetProperty(self, &kw, 1, &es)) {
    // By now the graphic part exists and has to be released here. Cleanup gets no errstate, so the
    // refusal in es survives to be raised afterwards.
    JIX_igLightCleanup(JIX_HeapVarHashFind(id), MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return JIX_GettmpLong(0);
  }
  self = JIX_HeapVarHashFind(id);
  JIX_igGraphicSetRangeValid(self, 1);
  // JIX_igLightSetProperty sets the range only when LOCATION is given; this call covers the
  // default location at the origin.
  set_location_range(self);
  return JIX_GettmpLong(1);
}

void gr_light_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_restored(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_ERRSTATE light_es{};
  // Both parts run before anything is raised, so a refused light keyword does not keep the graphic
  // keywords from being applied.
  const bool light_ok = JIX_igLightSetProperty(self, &kw, 0, &light_es) != 0;
  // The graphic keywords record their own refusals; the light's is then
  // shown as information and the graphic's raised, so the last one wins.
  JIX_ERRSTATE graphic_es{};
  int graphic_failed = 0;
  JIX_igGraphicSetProperty(JIX_HeapVarHashFind(id), &kw.g, 0, &graphic_failed, MSG_SUPPRESS, &graphic_es);
  if (graphic_failed) {
    if (!light_ok) JIX_MessageThrowErrstate(MSG_INFO, &light_es);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &graphic_es);
  } else if (!light_ok) {
    JIX_MessageThrowErrstate(MSG_LONGJMP, &light_es);
  }
}

void gr_light_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_restored(argv[0]);
  GrLightView l = *gr_light_part(self);
  if (kw.attenuation) store_vector(kw.attenuation, JIX_TYP_FLOAT, l.attenuation, 3);
  if (kw.coneangle) JIX_StoreScalar(kw.coneangle, JIX_TYP_FLOAT, &l.coneangle);
  if (kw.direction) store_vector(kw.direction, JIX_TYP_FLOAT, l.direction, 3);
  if (kw.focus) JIX_StoreScalar(kw.focus, JIX_TYP_FLOAT, &l.focus);
  if (kw.intensity) JIX_StoreScalar(kw.intensity, JIX_TYP_FLOAT, &l.intensity);
  if (kw.light_index) JIX_StoreScalar(kw.light_index, JIX_TYP_LONG, &l.light_index);
  if (kw.location) store_vector(kw.location, JIX_TYP_DOUBLE, l.location, 3);
  if (kw.type) JIX_StoreScalar(kw.type, JIX_TYP_LONG, &l.type);
  JIX_VPTR all = nullptr;
  if (kw.g.gr.it.all) {
    JIX_MEMINT three[2] = {1, 3};
    std::vector<JIX_STRUCT_TAG_DEF> tags = all_tag_list(three);
    GrGraphicTagDims dims{};
    JIX_igGraphicSetTagDims(self, &dims, &kAllTags, tags.data());
    JIX_MEMINT one = 1;
    JIX_STRUCT_DEF *sdef = nullptr;
    make_anonymous_temp(tags.data(), 1, &one, &all, &sdef);
    // Only the light's own tags are filled here; the graphic's follow in JIX_igGraphicGetProperty,
    // guided by kAllTags.
    std::memcpy(all_field<float>(all, kAtten), l.attenuation, sizeof l.attenuation);
    *all_field<float>(all, kCone) = l.coneangle;
    std::memcpy(all_field<float>(all, kDirection), l.direction, sizeof l.direction);
    *all_field<float>(all, kFocus) = l.focus;
    *all_field<float>(all, kIntensity) = l.intensity;
    *all_field<JIX_LONG>(all, kIndex) = l.light_index;
    std::memcpy(all_field<double>(all, kLocation), l.location, sizeof l.location);
    *all_field<JIX_LONG>(all, kType) = l.type;
  }
  try {
    JIX_igGraphicGetProperty(self, &kw.g, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    // The temporary belongs to this routine until the copy below, so an exception on the way must
    // release it before passing on.
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.g.gr.it.all);
}

void gr_light_cleanup(int, JIX_VPTR argv[], char *) { JIX_igLightCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void gr_light_drawself(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  const JIX_HVID dest_id = dest->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *t = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!t || !ctx) return;
  JIX_ERRSTATE es{};
  self = JIX_HeapVarHashFind(id);
  if (!self || !JIX_igLightRestore(self, &es)) return;
  JIX_GR_CACHE_ENTRY *entry = nullptr;
  // A dirty light drops its records in all destinations, not just this one, since the change
  // affects each of them. The bit can then be cleared: another destination finds no entry at its
  // next draw and builds its own.
  if (JIX_igGraphicGetDirty(self)) {
    JIX_igSrcDestDestroyAll(id, MSG_RET, &es);
    self = JIX_HeapVarHashFind(id);
    if (!self) return;
    JIX_igGraphicSetDirty(self, 0);
  } else {
    entry = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr);
  }
  if (!entry) {
    const JIX_ULONG colour = packed_colour(self);
    const GrLightView l = *gr_light_part(self);
    void *record = create_record(t, ctx, l, colour, &es);
    // The dirty bit is already clear here, but nothing was cached, so the next draw finds no entry
    // and tries again.
    if (!record) return;
    dest = JIX_HeapVarHashFind(dest_id);
    // The cache receives the record together with DestroyLight, the routine that releases it. If
    // the insertion fails, the record still belongs to this routine and is destroyed below.
    entry = dest ? JIX_igSrcDestCacheInsert(dest, id, record, t->DestroyLight, nullptr, MSG_SUPPRESS, &es) : nullptr;
    if (!entry) {
      t->DestroyLight(ctx, record, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(MSG_RET, &es);
      return;
    }
  }
  if (entry->object) t->DrawLight(ctx, entry->object, 0, &es);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Applies each keyword on its own: a refused one leaves its field alone and the rest still count.
// LIGHT_INDEX = 9 with INTENSITY = 0.5 stores the intensity, keeps the old index, marks the light
// dirty and returns 0.
int JIX_igLightSetProperty(JIX_HEAPVAR *light, GrLightSetKw *kw, int init, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  GrLightView *l = gr_light_part(light);
  bool changed = init != 0;
  if (kw->attenuation_n) {
    std::memcpy(l->attenuation, kw->attenuation, sizeof l->attenuation);
    changed = true;
  }
  if (kw->coneangle_given) {
    l->coneangle = kw->coneangle;
    changed = true;
  }
  if (kw->direction_n) {
    std::memcpy(l->direction, kw->direction, sizeof l->direction);
    changed = true;
  }
  if (kw->focus_given) {
    l->focus = kw->focus;
    changed = true;
  }
  if (kw->intensity_given) {
    l->intensity = kw->intensity;
    changed = true;
  }
  if (kw->location_n) {
    std::memcpy(l->location, kw->location, sizeof l->location);
    set_location_range(light);
    changed = true;
  }
  if (kw->light_index_given) {
    // -1 has to stay valid because INIT and the restore step store it themselves; otherwise the
    // index runs from 0 to 7.
    if (kw->light_index < -1 || kw->light_index > 7) {
      errors.record(JIX_M_KEYWORD_BADVAL, "LIGHT_INDEX");
    } else {
      l->light_index = kw->light_index;
      changed = true;
    }
  }
  if (kw->type_given) {
    if (kw->type < kLightAmbient || kw->type > kLightSpot) {
      errors.record(JIX_M_KEYWORD_BADVAL, "TYPE");
    } else {
      l->type = kw->type;
      changed = true;
    }
  }
  // The graphic stores the colour, but the light's device record is created with it, so a new
  // colour puts that record out of date.
  if (kw->g.color_given) changed = true;
  if (changed) JIX_igGraphicSetDirty(light, 1);
  return errors.any ? 0 : 1;
}

int JIX_igLightRestore(JIX_HEAPVAR *light, JIX_ERRSTATE *errstate) {
  if (!light || !(light->flags & JIX_HV_STALE)) return 1;
  GrLightView *l = gr_light_part(light);
  // A light saved at version 640 gets -1, while one at 700 or later keeps its saved index.
  if (l->version < kLightIndexVersion) l->light_index = -1;
  if (!JIX_igGraphicRestore(light, 0, nullptr, errstate)) return 0;
  // Cleared only after success, so a failed restore is tried again on the next call.
  light->flags &= ~JIX_HV_STALE;
  return 1;
}

int JIX_igLightCleanup(JIX_HEAPVAR *light, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = light->hvid;
  if (!JIX_igLightRestore(light, errstate)) return 0;
  // The device records go first, while the light can still be found by its identifier. A failure
  // reported here does not stop the graphic part from being released; it only makes the result 0.
  const int destroyed = JIX_igSrcDestDestroyAll(id, action, errstate);
  light = JIX_HeapVarHashFind(id);
  if (!light) return 0;
  const int released = JIX_igGraphicCleanup(light, action, errstate);
  return destroyed && released ? 1 : 0;
}

}  // extern "C"
