// JIXgrSurface GETPROPERTY: the output keywords, the 45 tags of the ALL
// structure with the shapes of the current values, and the values.
#include <cstring>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using GetKw = GrSurfaceGetKw;

// Merges the surface's own output keywords with the general graphic entries.
// JIX_igSurfaceGetProperty takes a null field in the GetKw record to mean the keyword was not
// requested, so it tests each one before storing. DATA appears here but has no tag in the ALL
// structure.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  // Built on the first call and kept for the life of the program, so the pointer from data() stays
  // valid for every later GETPROPERTY.
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("AMBIENT", ambient),
                                                  O("ANTIALIAS", antialias),
                                                  O("BOTTOM", bottom),
                                                  O("DATA", data),
                                                  O("DEPTH_OFFSET", depth_offset),
                                                  O("DIFFUSE", diffuse),
                                                  O("DOUBLE", double_flag),
                                                  O("EMISSION", emission),
                                                  O("EXTENDED_LEGO", extended_lego),
                                                  O("HIDDEN_LINES", hidden_lines),
                                                  O("LINESTYLE", linestyle),
                                                  O("MAX_VALUE", max_value),
                                                  O("MIN_VALUE", min_value),
                                                  O("SHADE_RANGE", shade_range),
                                                  O("SHADING", shading),
                                                  O("SHININESS", shininess),
                                                  O("SHOW_SKIRT", show_skirt),
                                                  O("SKIRT", skirt),
                                                  O("SPECULAR", specular),
                                                  O("STYLE", style),
                                                  O("TEXTURE_COORD", texture_coord),
                                                  O("TEXTURE_HIGHRES", texture_highres),
                                                  O("TEXTURE_INTERP", texture_interp),
                                                  O("TEXTURE_MAP", texture_map),
                                                  O("THICK", thick),
                                                  O("USE_TRIANGLES", use_triangles),
                                                  O("VERT_COLORS", vert_colors),
                                                  O("ZERO_OPACITY_SKIP", zero_opacity_skip)});
#undef O
  return t;
}

// Each enumerator is the position of its tag in the ALL structure and also indexes kAllNames and
// the tag list. The order here must therefore match kAllNames entry by entry: kShader is 23 and
// kShadeRange 24, just as SHADER stands before SHADE_RANGE there.
enum AllTag {
  kAlpha,
  kAmbient,
  kAntialias,
  kBottom,
  kClip,
  kColor,
  kCompVersion,
  kDepthOffset,
  kDtd,
  kDtf,
  kDwd,
  kDiffuse,
  kDouble,
  kEmission,
  kExtendedLego,
  kHiddenLines,
  kHide,
  kLinestyle,
  kMaxValue,
  kMinValue,
  kName,
  kPalette,
  kParent,
  kShader,
  kShadeRange,
  kShading,
  kShininess,
  kShowSkirt,
  kSkirt,
  kSpecular,
  kStyle,
  kTextureCoord,
  kTextureHighres,
  kTextureInterp,
  kTextureMap,
  kThick,
  kUseTriangles,
  kVertColors,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZeroOpacity,
  kZRange,
  kAllCount
};
// Catches a tag added or dropped in the enum alone. It can't see two swapped entries, nor a row
// left out of kAllNames, which the language would fill with zeros at the end of the array.
static_assert(kAllCount == 45);

// Initialised by position, so the order follows the members of GrSurfaceAllTags and not the tag
// names. The inner braces hold the 18 tags handed on to the general graphic code as tags->g; the
// 27 after them belong to the surface.
constexpr GrSurfaceAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                      kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                    kAmbient,
                                    kAntialias,
                                    kBottom,
                                    kDepthOffset,
                                    kDiffuse,
                                    kDouble,
                                    kEmission,
                                    kExtendedLego,
                                    kHiddenLines,
                                    kLinestyle,
                                    kMaxValue,
                                    kMinValue,
                                    kShadeRange,
                                    kShading,
                                    kShininess,
                                    kShowSkirt,
                                    kSkirt,
                                    kSpecular,
                                    kStyle,
                                    kTextureCoord,
                                    kTextureHighres,
                                    kTextureInterp,
                                    kTextureMap,
                                    kThick,
                                    kUseTriangles,
                                    kVertColors,
                                    kZeroOpacity};

// Starting types of the tags, in enum order. They are not final: JIX_igSurfaceSetAllTagDims
// changes the type of colours, vertex colours and texture coordinates to suit what the object
// holds at the moment, working on a list made for that call.
const AtomAllTag kAllNames[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                                         {"AMBIENT", JIX_TYP_BYTE},
                                         {"ANTIALIAS", JIX_TYP_LONG},
                                         {"BOTTOM", JIX_TYP_BYTE},
                                         {"CLIP_PLANES", JIX_TYP_DOUBLE},
                                         {"COLOR", JIX_TYP_BYTE},
                                         {"COMPONENT_VERSION", JIX_TYP_INT},
                                         {"DEPTH_OFFSET", JIX_TYP_LONG},
                                         {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                                         {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                                         {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                                         {"DIFFUSE", JIX_TYP_BYTE},
                                         {"DOUBLE", JIX_TYP_LONG},
                                         {"EMISSION", JIX_TYP_BYTE},
                                         {"EXTENDED_LEGO", JIX_TYP_LONG},
                                         {"HIDDEN_LINES", JIX_TYP_LONG},
                                         {"HIDE", JIX_TYP_LONG},
                                         {"LINESTYLE", JIX_TYP_LONG},
                                         {"MAX_VALUE", JIX_TYP_DOUBLE},
                                         {"MIN_VALUE", JIX_TYP_DOUBLE},
                                         {"NAME", JIX_TYP_STRING},
                                         {"PALETTE", JIX_TYP_OBJREF},
                                         {"PARENT", JIX_TYP_OBJREF},
                                         {"SHADER", JIX_TYP_OBJREF},
                                         {"SHADE_RANGE", JIX_TYP_LONG},
                                         {"SHADING", JIX_TYP_LONG},
                                         {"SHININESS", JIX_TYP_FLOAT},
                                         {"SHOW_SKIRT", JIX_TYP_LONG},
                                         {"SKIRT", JIX_TYP_DOUBLE},
                                         {"SPECULAR", JIX_TYP_BYTE},
                                         {"STYLE", JIX_TYP_LONG},
                                         {"TEXTURE_COORD", JIX_TYP_LONG},
                                         {"TEXTURE_HIGHRES", JIX_TYP_LONG},
                                         {"TEXTURE_INTERP", JIX_TYP_LONG},
                                         {"TEXTURE_MAP", JIX_TYP_OBJREF},
                                         {"THICK", JIX_TYP_FLOAT},
                                         {"USE_TRIANGLES", JIX_TYP_LONG},
                                         {"VERT_COLORS", JIX_TYP_BYTE},
                                         {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"XRANGE", JIX_TYP_DOUBLE},
                                         {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"YRANGE", JIX_TYP_DOUBLE},
                                         {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"ZERO_OPACITY_SKIP", JIX_TYP_LONG},
                                         {"ZRANGE", JIX_TYP_DOUBLE}};

// Returns a pointer into the heap variable itself, not a copy, so the caller must not free it. A
// dead id and a live variable that holds a scalar both give null, and callers treat the two alike.
JIX_VPTR held_array(JIX_HVID id) {
  JIX_HEAPVAR *hv = poly_live(id);
  return hv && (hv->var.flags & JIX_VAR_ARRAY) ? &hv->var : nullptr;
}

// Copies the whole array, converted first if its type differs. The length comes from the source
// and isn't compared with the tag, so the tag must have been sized from this same array with this
// same element type. A FLOAT array of 2 by 100 copies 800 bytes. The variable v has to be an
// array, since its arr member is read without a test.
void copy_into(JIX_VPTR all, int tag, JIX_VPTR v, int type) {
  JIX_VPTR c = v->type == type ? v : JIX_VarTypeConvert(v, type);
  std::memcpy(all_field<UCHAR>(all, tag), c->value.arr->data, static_cast<size_t>(c->value.arr->arr_len));
  // Only a converted temporary is released; when no conversion was needed, c is the heap variable
  // that the object still uses.
  if (c != v) JIX_Deltmp(c);
}

// Gives the stored value as it is, with its own type and shape, or the LONG -1 when nothing live
// is held. A null out means the keyword was not passed.
void out_copy(JIX_VPTR out, JIX_HVID id) {
  if (!out) return;
  if (JIX_HEAPVAR *hv = poly_live(id))
    JIX_VarCopy(&hv->var, out);
  else
    store_long(out, -1);
}

}  // namespace

// Brings the object up to date first, then shapes the ALL structure from its present values, then
// fills keywords and structure in one pass. The shaping and the filling read the same state, so
// nothing that alters the object may come between them.
void gr_surface_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  // The id outlives any pointer to the heap variable, so self is fetched again through it after
  // each call that may change the object.
  const JIX_HVID id = self->hvid;
  JIX_igSurfaceRestore(self, 0, MSG_LONGJMP, nullptr);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  // The ranges must be current before any value is read, because MAX_VALUE and MIN_VALUE fall back
  // to the z range when the user has set none.
  if (igGraphicGetDataDirty(self)) {
    JIX_igGraphicComputeXYZRange(self);
    self = JIX_ObjValidate(id, MSG_LONGJMP);
  }
  JIX_VPTR all = nullptr;
  if (kw.g.gr.it.all) {
    AtomAllList tags(kAllNames);
    // The tag list keeps pointers into dims, so dims has to stay in scope until make() has built
    // the structure.
    GrSurfaceTagDims dims{};
    JIX_igSurfaceSetAllTagDims(self, &dims, &kAllTags, tags.data());
    all = tags.make();
  }
  // When ALL was not requested, the tags go in as null too, and the getter then fills only the
  // keywords.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    JIX_igSurfaceGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Adjusts the types and dimensions in list so that each tag fits the value
// JIX_igSurfaceGetProperty will write there. The two functions must make the same choices from the
// same conditions; a tag left scalar here but written as an array there would overrun its field.
// The storage for the dimensions belongs to the caller, as list only points to it.
void JIX_igSurfaceSetAllTagDims(JIX_HEAPVAR *self, GrSurfaceTagDims *dims, const GrSurfaceAllTags *tags,
                                JIX_STRUCT_TAG_DEF *list) {
  const GrSurfaceView p = *gr_surface_part(self);
  // Shape for a value that is not set: one LONG, with room for the -1 that the getter writes.
  auto as_long = [&](int tag) {
    list[tag].type = type_code(JIX_TYP_LONG);
    list[tag].dims = nullptr;
  };
  // The position in this array also picks the row of dims->colour. Each colour needs its own row
  // because list holds the row's address after the loop ends.
  const std::pair<int, JIX_HVID> colours[5] = {{tags->ambient, p.ambient},
                                               {tags->bottom, p.btmcolor},
                                               {tags->diffuse, p.diffuse},
                                               {tags->emission, p.emission},
                                               {tags->specular, p.specular}};
  for (int k = 0; k < 5; ++k) {
    JIX_HEAPVAR *hv = poly_live(colours[k].second);
    if (!hv) {
      as_long(colours[k].first);
      continue;
    }
    list[colours[k].first].type = type_code(JIX_TYP_BYTE);
    // Dimension lists start with the number of dimensions, followed by the extents. An RGB array
    // of three elements gives {1, 3}; a scalar colour gives {1, 1}, a one-element BYTE array.
    dims->colour[k][0] = 1;
    dims->colour[k][1] = (hv->var.flags & JIX_VAR_ARRAY) ? hv->var.value.arr->dim[0] : 1;
    list[colours[k].first].dims = dims->colour[k];
  }
  // Values of 65536 and above pack two 16-bit halves and are returned as two LONGs; smaller ones
  // keep the scalar shape from kAllNames.
  if (p.linestyle >= 65536) {
    dims->linestyle[0] = 1;
    dims->linestyle[1] = 2;
    list[tags->linestyle].dims = dims->linestyle;
  }
  dims->shade_range[0] = 1;
  dims->shade_range[1] = 2;
  list[tags->shade_range].dims = dims->shade_range;
  // Texture coordinates are reported as pairs whatever the shape of the stored array: 200 elements
  // give {2, 2, 100}. The type becomes FLOAT to match the conversion made when the values are
  // copied.
  if (JIX_VPTR t = held_array(p.txtrcoord)) {
    dims->texture_coord[0] = 2;
    dims->texture_coord[1] = 2;
    dims->texture_coord[2] = t->value.arr->n_elts / 2;
    list[tags->texture_coord].type = type_code(JIX_TYP_FLOAT);
    list[tags->texture_coord].dims = dims->texture_coord;
  } else {
    as_long(tags->texture_coord);
  }
  if (JIX_VPTR v = held_array(p.vertcolors)) {
    const JIX_ARRAY *a = v->value.arr;
    // Keeps the first dimension and folds the remaining ones into a second. An array of 3 by 10 by
    // 20 has 600 elements and gives {2, 3, 200}, while a plain vector of 50 gives {1, 50, 0},
    // where the last entry is unused.
    dims->vert_colors[0] = a->n_dim >= 2 ? 2 : 1;
    dims->vert_colors[1] = a->dim[0];
    dims->vert_colors[2] = a->n_dim >= 2 ? a->n_elts / a->dim[0] : 0;
    list[tags->vert_colors].type = type_code(JIX_TYP_BYTE);
    list[tags->vert_colors].dims = dims->vert_colors;
  } else {
    as_long(tags->vert_colors);
  }
  // The tags common to all graphics are shaped by the general code, through the nested part of the
  // tag numbers.
  JIX_igGraphicSetTagDims(self, &dims->g, &tags->g, list);
}

// Writes the current values to the requested keywords and, when both all and tags are given, to
// the ALL structure as well. The structure must have been shaped by JIX_igSurfaceSetAllTagDims
// from the same state of the object, since the field sizes are not checked here.
void JIX_igSurfaceGetProperty(JIX_HEAPVAR *self, GrSurfaceGetKw *kw, JIX_VPTR all, const GrSurfaceAllTags *tags,
                              int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  // p is a copy, so the surface fields stay the same while results are stored. g is a reference
  // into the object and is read only for the z range, before the first store.
  const GrSurfaceView p = *gr_surface_part(self);
  const GrGraphicView &g = *gr_graphic_part(self);
  const JIX_LONG f = p.surfaceflags;
  // Reduces the flag bits to 0 or 1. The last one is inverted: the bit means no skipping, so
  // ZERO_OPACITY_SKIP reads 1 when kSurfNoZeroSkip is clear.
  const JIX_LONG hidden = (f & kSurfHiddenLines) ? 1 : 0, lego = (f & kSurfExtendedLego) ? 1 : 0,
                 skirt = (f & kSurfShowSkirt) ? 1 : 0, interp = (f & kSurfTextureInterp) ? 1 : 0,
                 tri = (f & kSurfTriangles) ? 1 : 0, zero = (f & kSurfNoZeroSkip) ? 0 : 1;
  // A limit set by the user wins; otherwise the upper end of the object's z range is reported, and
  // likewise the lower end for the minimum.
  const double maxv = (f & kSurfUserMax) ? p.maxvalue : g.zrange[1];
  const double minv = (f & kSurfUserMin) ? p.minvalue : g.zrange[0];
  // Splits the packed line style, high half first: 131327 is 2 * 65536 + 255 and gives [2, 255].
  // The unsigned cast keeps the shift from spreading a sign bit.
  const JIX_LONG style_pair[2] = {static_cast<JIX_LONG>(static_cast<JIX_ULONG>(p.linestyle) >> 16),
                                  p.linestyle & 0xFFFF};
  out_copy(kw->ambient, p.ambient);
  out_copy(kw->bottom, p.btmcolor);
  out_copy(kw->diffuse, p.diffuse);
  out_copy(kw->emission, p.emission);
  out_copy(kw->specular, p.specular);
  out_copy(kw->vert_colors, p.vertcolors);
  out_copy(kw->texture_coord, p.txtrcoord);
  if (kw->antialias) store_long(kw->antialias, p.antialias);
  if (kw->shading) store_long(kw->shading, p.shading);
  if (kw->style) store_long(kw->style, p.style);
  if (kw->texture_highres) store_long(kw->texture_highres, p.txtrhighres);
  if (kw->depth_offset) store_long(kw->depth_offset, p.depthoffset);
  // Unlike the colours, missing data is not reported as -1; the caller's variable is deleted
  // instead, so no old value remains in it.
  if (kw->data) {
    if (JIX_HEAPVAR *d = poly_live(p.data))
      JIX_VarCopy(&d->var, kw->data);
    else
      JIX_Delvar(kw->data);
  }
  if (kw->double_flag) store_long(kw->double_flag, p.precision == 1 ? 1 : 0);
  if (kw->hidden_lines) store_long(kw->hidden_lines, hidden);
  if (kw->extended_lego) store_long(kw->extended_lego, lego);
  if (kw->show_skirt) store_long(kw->show_skirt, skirt);
  if (kw->texture_interp) store_long(kw->texture_interp, interp);
  if (kw->use_triangles) store_long(kw->use_triangles, tri);
  if (kw->zero_opacity_skip) store_long(kw->zero_opacity_skip, zero);
  if (kw->linestyle) {
    if (p.linestyle < 65536)
      store_long(kw->linestyle, p.linestyle);
    else
      store_vector(kw->linestyle, JIX_TYP_LONG, style_pair, 2);
  }
  if (kw->max_value) JIX_StoreScalar(kw->max_value, JIX_TYP_DOUBLE, const_cast<double *>(&maxv));
  if (kw->min_value) JIX_StoreScalar(kw->min_value, JIX_TYP_DOUBLE, const_cast<double *>(&minv));
  if (kw->shade_range) store_vector(kw->shade_range, JIX_TYP_LONG, p.shaderange, 2);
  if (kw->shininess) JIX_StoreScalar(kw->shininess, JIX_TYP_FLOAT, const_cast<float *>(&p.shininess));
  if (kw->thick) JIX_StoreScalar(kw->thick, JIX_TYP_FLOAT, const_cast<float *>(&p.thick));
  if (kw->skirt) JIX_StoreScalar(kw->skirt, JIX_TYP_DOUBLE, const_cast<double *>(&p.skirt));
  // The stored id is returned even if its object is gone, but the reference count is raised only
  // for a live one. The caller's variable is a further holder of the object and needs a count of
  // its own.
  if (kw->texture_map) {
    JIX_HVID v = p.txtrmap;
    JIX_StoreScalar(kw->texture_map, JIX_TYP_OBJREF, &v);
    if (v && poly_live(v)) JIX_HeapIncrRefCount(&v, 1);
  }
  if (all && tags) {
    auto set_long = [&](int tag, JIX_LONG v) { *all_field<JIX_LONG>(all, tag) = v; };
    // An unset value and a scalar both end as -1, which agrees with the single LONG that
    // held_array led to when the tag was shaped.
    auto held = [&](int tag, JIX_HVID hvid, int type) {
      if (JIX_VPTR v = held_array(hvid))
        copy_into(all, tag, v, type);
      else
        set_long(tag, -1);
    };
    // Three cases, matching the shaping step: -1 in a LONG when unset, the whole array as BYTE, or
    // a single byte for a scalar.
    auto colour = [&](int tag, JIX_HVID hvid) {
      JIX_HEAPVAR *hv = poly_live(hvid);
      if (!hv) {
        set_long(tag, -1);
      } else if (hv->var.flags & JIX_VAR_ARRAY) {
        copy_into(all, tag, &hv->var, JIX_TYP_BYTE);
      } else {
        // A scalar has no array block to copy, so its one byte is taken from the value itself,
        // after conversion if it has another type.
        JIX_VPTR b = hv->var.type == JIX_TYP_BYTE ? &hv->var : JIX_VarTypeConvert(&hv->var, JIX_TYP_BYTE);
        *all_field<UCHAR>(all, tag) = b->value.c;
        if (b != &hv->var) JIX_Deltmp(b);
      }
    };
    colour(tags->ambient, p.ambient);
    colour(tags->bottom, p.btmcolor);
    colour(tags->diffuse, p.diffuse);
    colour(tags->emission, p.emission);
    colour(tags->specular, p.specular);
    // The types passed here must equal those put in the tag list, FLOAT and BYTE, because they
    // decide how many bytes are written.
    held(tags->texture_coord, p.txtrcoord, JIX_TYP_FLOAT);
    held(tags->vert_colors, p.vertcolors, JIX_TYP_BYTE);
    set_long(tags->antialias, p.antialias);
    set_long(tags->depth_offset, p.depthoffset);
    set_long(tags->double_flag, p.precision == 1 ? 1 : 0);
    set_long(tags->extended_lego, lego);
    set_long(tags->hidden_lines, hidden);
    // Same limit of 65536 as in the shaping step; only above it does the tag have room for the
    // pair.
    if (p.linestyle < 65536)
      set_long(tags->linestyle, p.linestyle);
    else
      std::memcpy(all_field<JIX_LONG>(all, tags->linestyle), style_pair, sizeof style_pair);
    *all_field<double>(all, tags->max_value) = maxv;
    *all_field<double>(all, tags->min_value) = minv;
    std::memcpy(all_field<JIX_LONG>(all, tags->shade_range), p.shaderange, sizeof p.shaderange);
    set_long(tags->shading, p.shading);
    *all_field<float>(all, tags->shininess) = p.shininess;
    set_long(tags->show_skirt, skirt);
    *all_field<double>(all, tags->skirt) = p.skirt;
    set_long(tags->style, p.style);
    set_long(tags->texture_highres, p.txtrhighres);
    set_long(tags->texture_interp, interp);
    *all_field<float>(all, tags->thick) = p.thick;
    set_long(tags->use_triangles, tri);
    set_long(tags->zero_opacity_skip, zero);
    // The structure counts as a holder separately from the TEXTURE_MAP keyword, so asking for both
    // raises the count of a live image by two. With a zero id the field is left as it was when the
    // structure was made.
    if (p.txtrmap) {
      *all_field<JIX_HVID>(all, tags->texture_map) = p.txtrmap;
      JIX_HVID r = p.txtrmap;
      if (poly_live(r)) JIX_HeapIncrRefCount(&r, 1);
    }
  }
  // Looks the object up again by id, since the pointer passed in may no longer be good after the
  // stores. If the object is gone, the general graphic properties are left unfilled.
  if (!(self = poly_live(id))) return;
  JIX_igGraphicGetProperty(self, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

}  // extern "C"
