// JIXgrPolygon GETPROPERTY: the output keywords, the 45 tags of the ALL
// structure with the shapes of the current values, and the values.
#include <cstring>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using GetKw = GrPolygonGetKw;

// Builds the output keyword table once, on the first call. The static vector then lives as long as
// the program, so the pointer that gr_polygon_get_table hands out stays valid. The entries common
// to graphic atoms come from gr_graphic_get_entries, and this list adds the polygon's own.
const std::vector<JIX_KW_ITEM> &get_table() {
// Each row ties a keyword to the offset of its variable pointer in GetKw. The getter tests these
// pointers for null, so a keyword the caller left out costs nothing.
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("AMBIENT", ambient),
                                                  O("ANTIALIAS", antialias),
                                                  O("BOTTOM", bottom),
                                                  O("DATA", data),
                                                  O("DEPTH_OFFSET", depth_offset),
                                                  O("DIFFUSE", diffuse),
                                                  O("DOUBLE", double_flag),
                                                  O("EMISSION", emission),
                                                  O("FILL_PATTERN", fill_pattern),
                                                  O("HIDDEN_LINES", hidden_lines),
                                                  O("LINESTYLE", linestyle),
                                                  O("NORMALS", normals),
                                                  O("PART_COLORS", part_colors),
                                                  O("PART_HIDE", part_hide),
                                                  O("POLYGONS", polygons),
                                                  O("REJECT", reject),
                                                  O("SHADE_RANGE", shade_range),
                                                  O("SHADING", shading),
                                                  O("SHININESS", shininess),
                                                  O("SPECULAR", specular),
                                                  O("STENCIL_BUFFER_FILL", stencil_buffer_fill),
                                                  O("STYLE", style),
                                                  O("TEXTURE_COORD", texture_coord),
                                                  O("TEXTURE_INTERP", texture_interp),
                                                  O("TEXTURE_MAP", texture_map),
                                                  O("THICK", thick),
                                                  O("VERT_COLORS", vert_colors),
                                                  O("ZERO_OPACITY_SKIP", zero_opacity_skip)});
#undef O
  return t;
}

// The 45 tags of the ALL structure, in their order.
enum AllTag {
  // These values index both kAllNames and the tag list made from it, so a new tag has to go into
  // the enum and the name table at the same position.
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
  kFillPattern,
  kHiddenLines,
  kHide,
  kLinestyle,
  kName,
  kNormals,
  kPalette,
  kParent,
  kPartColors,
  kPartHide,
  kPolygons,
  kReject,
  kShader,
  kShadeRange,
  kShading,
  kShininess,
  kSpecular,
  kStencil,
  kStyle,
  kTextureCoord,
  kTextureInterp,
  kTextureMap,
  kThick,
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
// This checks the number of tags only. An enumerator and a name that have changed places would
// still compile, and values would then be written under the wrong tag.
static_assert(kAllCount == 45);

// Gives the property code the position of each value in the ALL structure. Initialisation is
// positional: the inner braces hold the 18 tags shared with the graphic class, in the order of
// that class's fields and not of the structure, and the polygon's 27 follow, which makes 45. DATA
// is a keyword but has no tag here.
constexpr GrPolygonAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                      kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                    kAmbient,
                                    kAntialias,
                                    kBottom,
                                    kDepthOffset,
                                    kDiffuse,
                                    kDouble,
                                    kEmission,
                                    kFillPattern,
                                    kHiddenLines,
                                    kLinestyle,
                                    kNormals,
                                    kPartColors,
                                    kPartHide,
                                    kPolygons,
                                    kReject,
                                    kShadeRange,
                                    kShading,
                                    kShininess,
                                    kSpecular,
                                    kStencil,
                                    kStyle,
                                    kTextureCoord,
                                    kTextureInterp,
                                    kTextureMap,
                                    kThick,
                                    kVertColors,
                                    kZeroOpacity};

// The types are those used when a value is present. JIX_igPolygonSetTagDims changes a tag to a
// LONG scalar when its value is absent, so that -1 fits.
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
                                         {"FILL_PATTERN", JIX_TYP_OBJREF},
                                         {"HIDDEN_LINES", JIX_TYP_LONG},
                                         {"HIDE", JIX_TYP_LONG},
                                         {"LINESTYLE", JIX_TYP_LONG},
                                         {"NAME", JIX_TYP_STRING},
                                         {"NORMALS", JIX_TYP_FLOAT},
                                         {"PALETTE", JIX_TYP_OBJREF},
                                         {"PARENT", JIX_TYP_OBJREF},
                                         {"PART_COLORS", JIX_TYP_BYTE},
                                         {"PART_HIDE", JIX_TYP_BYTE},
                                         {"POLYGONS", JIX_TYP_LONG},
                                         {"REJECT", JIX_TYP_LONG},
                                         {"SHADER", JIX_TYP_OBJREF},
                                         {"SHADE_RANGE", JIX_TYP_LONG},
                                         {"SHADING", JIX_TYP_LONG},
                                         {"SHININESS", JIX_TYP_FLOAT},
                                         {"SPECULAR", JIX_TYP_BYTE},
                                         {"STENCIL_BUFFER_FILL", JIX_TYP_LONG},
                                         {"STYLE", JIX_TYP_LONG},
                                         {"TEXTURE_COORD", JIX_TYP_FLOAT},
                                         {"TEXTURE_INTERP", JIX_TYP_LONG},
                                         {"TEXTURE_MAP", JIX_TYP_OBJREF},
                                         {"THICK", JIX_TYP_FLOAT},
                                         {"VERT_COLORS", JIX_TYP_BYTE},
                                         {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"XRANGE", JIX_TYP_DOUBLE},
                                         {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"YRANGE", JIX_TYP_DOUBLE},
                                         {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"ZERO_OPACITY_SKIP", JIX_TYP_LONG},
                                         {"ZRANGE", JIX_TYP_DOUBLE}};

// The live array variable of a private field, or null.
JIX_VPTR held_array(JIX_HVID id) {
  // A scalar held in the field also gives null, so callers treat it like an absent array.
  JIX_HEAPVAR *hv = poly_live(id);
  return hv && (hv->var.flags & JIX_VAR_ARRAY) ? &hv->var : nullptr;
}

// Copies the bytes of a held array (converted to type) into an ALL field.
void copy_into(JIX_VPTR all, int tag, JIX_VPTR v, int type) {
  // The copy length comes from the converted array and not from the tag, so the tag must already
  // have been shaped from this same array. Ten DOUBLE elements going into a FLOAT tag are
  // converted first and then copied as 40 bytes.
  JIX_VPTR c = v->type == type ? v : JIX_VarTypeConvert(v, type);
  std::memcpy(all_field<UCHAR>(all, tag), c->value.arr->data, static_cast<size_t>(c->value.arr->arr_len));
  // Only a temporary made by the conversion is released; the held variable itself belongs to the
  // polygon.
  if (c != v) JIX_Deltmp(c);
}

// A held value into an output keyword, LONG -1 when absent.
void out_copy(JIX_VPTR out, JIX_HVID id) {
  // The null test is made here so that the getter can call this for each keyword without checking
  // whether it was asked for.
  if (!out) return;
  if (JIX_HEAPVAR *hv = poly_live(id))
    JIX_VarCopy(&hv->var, out);
  else
    store_long(out, -1);
}

void out_object(JIX_VPTR out, JIX_HVID id) {
  if (!out) return;
  // A local copy, because the calls below take the address of the id.
  JIX_HVID v = id;
  JIX_StoreScalar(out, JIX_TYP_OBJREF, &v);
  // The caller's variable is now one more holder of the object, so the count goes up, but only for
  // an object that still exists.
  if (v && poly_live(v)) JIX_HeapIncrRefCount(&v, 1);
}

}  // namespace

const JIX_KW_ITEM *gr_polygon_get_table() { return get_table().data(); }

void gr_polygon_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  // The binding extends the life of the keyword record to the end of the procedure, which the
  // lambda below relies on.
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = PolygonMethods::self(argv[0]);
  JIX_VPTR all = nullptr;
  AtomAllList tags;
  // The tag list stores pointers into dims, so dims has to stay in scope until tags.make() has
  // built the structure.
  GrPolygonTagDims dims{};
  // The shapes must be settled before the structure is made, and the values can be written only
  // afterwards. Without ALL none of this is done, and all stays null.
  if (kw.g.gr.it.all) {
    tags = AtomAllList(kAllNames);
    JIX_igPolygonSetTagDims(self, &dims, &kAllTags, tags.data());
    all = tags.make();
  }
  // The record is passed by an init-capture because C++17 does not let a lambda capture a
  // structured binding directly. With no ALL structure the tag map is null too, so the getter
  // fills only the keywords.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    JIX_igPolygonGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Adjusts the default tag list to what the polygon holds now. Each shape array starts with the
// number of dimensions, followed by the extents, so {1, 2} is a vector of two. The cases here must
// match those in JIX_igPolygonGetProperty, which copies values into the fields without checking
// their size.
void JIX_igPolygonSetTagDims(JIX_HEAPVAR *self, GrPolygonTagDims *dims, const GrPolygonAllTags *tags,
                             JIX_STRUCT_TAG_DEF *list) {
  // The shapes follow the current data (connectivity repaired first).
  if (igGraphicGetDataDirty(self)) JIX_igPolygonCheckConnectivity(self);
  const GrPolygonView p = *gr_polygon_part(self);
  // Turns a tag into a LONG scalar, the room the getter needs to write -1 for an absent value.
  auto as_long = [&](int tag) {
    list[tag].type = type_code(JIX_TYP_LONG);
    list[tag].dims = nullptr;
  };
  // The five single colours: a BYTE vector of the colour's first dimension.
  const std::pair<int, JIX_HVID> colours[5] = {{tags->ambient, p.ambient},
                                               {tags->bottom, p.btmcolor},
                                               {tags->diffuse, p.diffuse},
                                               {tags->emission, p.emission},
                                               {tags->specular, p.specular}};
  // The position k also picks the row of dims->colour, so every colour has shape storage of its
  // own.
  for (int k = 0; k < 5; ++k) {
    JIX_HEAPVAR *hv = poly_live(colours[k].second);
    if (!hv) {
      as_long(colours[k].first);
      continue;
    }
    dims->colour[k][0] = 1;
    // A three-element colour gives BYTE[3]. A colour held as a scalar index gives a vector of one,
    // which the getter fills with a single byte.
    dims->colour[k][1] = (hv->var.flags & JIX_VAR_ARRAY) ? hv->var.value.arr->dim[0] : 1;
    list[colours[k].first].dims = dims->colour[k];
  }
  // From 65536 up the value packs two numbers and is returned as a pair; below that it is one
  // number and the tag stays a scalar.
  if (p.linestyle >= 65536) {
    dims->linestyle[0] = 1;
    dims->linestyle[1] = 2;
    list[tags->linestyle].dims = dims->linestyle;
  }
  dims->shade_range[0] = 1;
  dims->shade_range[1] = 2;
  list[tags->shade_range].dims = dims->shade_range;
  // Arrays kept in their own shape, LONG scalars when absent.
  auto shaped = [&](int tag, JIX_HVID id, JIX_MEMINT *d, int max_dims, bool whole) {
    // An array whose id is null or no longer live is handled like one that was never set.
    JIX_VPTR v = held_array(id);
    if (!v) {
      as_long(tag);
      return;
    }
    const JIX_ARRAY *a = v->value.arr;
    // The whole form flattens the array: a 4 by 100 connectivity array becomes a vector of 400.
    if (whole) {
      d[0] = 1;
      d[1] = a->n_elts;
    } else {
      // Extents are kept up to max_dims, so a 3 by 10 array gives {2, 3, 10}.
      const int n = a->n_dim < max_dims ? a->n_dim : max_dims;
      d[0] = n;
      for (int k = 0; k < n; ++k) d[k + 1] = a->dim[k];
      // Further dimensions are folded into the last one kept, so that no element is lost. With
      // max_dims 2, a 3 by 10 by 4 array has 120 elements and becomes 3 by 40.
      if (a->n_dim > max_dims) d[max_dims] = a->n_elts / a->dim[0];
    }
    list[tag].dims = d;
  };
  // Normals the polygon computed for itself are not reported as a property, so the tag is a scalar
  // even though an array is held.
  if (p.polygonflags & JIX_GR_POLYGON_F_COMPUTED_NORMALS)
    as_long(tags->normals);
  else
    shaped(tags->normals, p.normals, dims->normals, 2, false);
  shaped(tags->texture_coord, p.txtrcoord, dims->texture_coord, 2, false);
  shaped(tags->polygons, p.polygons, dims->polygons, 1, true);
  shaped(tags->part_hide, p.parthide, dims->part_hide, 1, true);
  shaped(tags->part_colors, p.partcolors, dims->part_colors, 2, false);
  shaped(tags->vert_colors, p.vertcolors, dims->vert_colors, 2, false);
  // The tags shared with the graphic class are shaped by that class, in the same list.
  JIX_igGraphicSetTagDims(self, &dims->g, &tags->g, list);
}

void JIX_igPolygonGetProperty(JIX_HEAPVAR *self, GrPolygonGetKw *kw, JIX_VPTR all, const GrPolygonAllTags *tags,
                              int action, JIX_ERRSTATE *errstate) {
  // The id outlives the pointer: the calls below can change or remove the heap variable, so self
  // is found again from the id after them.
  const JIX_HVID id = self->hvid;
  // The ranges (and the connectivity) follow data another user changed.
  if (igGraphicGetDataDirty(self)) {
    JIX_igPolygonCheckConnectivity(self);
    if (!(self = poly_live(id))) return;
    // Besides the ranges, this updates PRECISION and drops computed normals, so it has to run
    // before the fields are copied below. A dropped normals array does not upset the ALL
    // structure, because its tag was already a scalar.
    JIX_igGraphicComputeXYZRange(self);
    if (!(self = poly_live(id))) return;
  }
  // A copy of the fields, so the values used below stay the same whatever happens to the instance
  // while outputs are stored.
  const GrPolygonView p = *gr_polygon_part(self);
  const JIX_LONG flags = p.polygonflags;
  const JIX_LONG hidden = (flags & kPolygonHiddenLines) ? 1 : 0;
  const JIX_LONG interp = (flags & kPolygonTextureInterp) ? 1 : 0;
  // The flag has the opposite sense to the keyword: a set bit reads back as 0 and a clear one as
  // 1.
  const JIX_LONG zero_skip = (flags & kPolygonZeroOpacity) ? 0 : 1;
  // The masked bits are returned as they stand, not reduced to 0 or 1 like the options above.
  const JIX_LONG reject = flags & kPolygonReject;
  const bool computed = (flags & JIX_GR_POLYGON_F_COMPUTED_NORMALS) != 0;
  // Computed normals are replaced by a null id, which makes both the keyword and the ALL tag
  // report -1.
  const JIX_HVID user_normals = computed ? 0 : p.normals;
  // Splits a packed line style into its upper and lower 16 bits. For example 196863, which is 3 *
  // 65536 + 255, gives {3, 255}. The unsigned cast keeps the shift from copying a sign bit.
  const JIX_LONG style_pair[2] = {static_cast<JIX_LONG>(static_cast<JIX_ULONG>(p.linestyle) >> 16),
                                  p.linestyle & 65535};
  // An absent colour comes back as LONG -1, and one that is present keeps its own type and shape.
  out_copy(kw->ambient, p.ambient);
  out_copy(kw->bottom, p.btmcolor);
  out_copy(kw->diffuse, p.diffuse);
  out_copy(kw->emission, p.emission);
  out_copy(kw->specular, p.specular);
  if (kw->antialias) store_long(kw->antialias, p.antialias);
  if (kw->depth_offset) store_long(kw->depth_offset, p.depthoffset);
  if (kw->shading) store_long(kw->shading, p.shading);
  if (kw->stencil_buffer_fill) store_long(kw->stencil_buffer_fill, p.stencil_buffer_fill);
  if (kw->style) store_long(kw->style, p.style);
  // Unlike the other held values, absent data leaves the output undefined rather than -1.
  if (kw->data) {
    if (JIX_HEAPVAR *d = poly_live(p.data))
      JIX_VarCopy(&d->var, kw->data);
    else
      JIX_Delvar(kw->data);
  }
  if (kw->double_flag) store_long(kw->double_flag, p.precision);
  out_object(kw->fill_pattern, p.fillpattern);
  out_object(kw->texture_map, p.txtrmap);
  if (kw->hidden_lines) store_long(kw->hidden_lines, hidden);
  if (kw->linestyle) {
    // Uses the same limit as the tag shapes, so the keyword and the ALL tag agree on scalar or
    // pair.
    if (p.linestyle < 65536)
      store_long(kw->linestyle, p.linestyle);
    else
      store_vector(kw->linestyle, JIX_TYP_LONG, style_pair, 2);
  }
  out_copy(kw->normals, user_normals);
  out_copy(kw->part_colors, p.partcolors);
  out_copy(kw->part_hide, p.parthide);
  out_copy(kw->polygons, p.polygons);
  out_copy(kw->texture_coord, p.txtrcoord);
  out_copy(kw->vert_colors, p.vertcolors);
  if (kw->reject) store_long(kw->reject, reject);
  if (kw->shade_range) store_vector(kw->shade_range, JIX_TYP_LONG, p.shaderange, 2);
  if (kw->shininess) JIX_StoreScalar(kw->shininess, JIX_TYP_FLOAT, const_cast<float *>(&p.shininess));
  if (kw->thick) JIX_StoreScalar(kw->thick, JIX_TYP_FLOAT, const_cast<float *>(&p.thick));
  if (kw->texture_interp) store_long(kw->texture_interp, interp);
  if (kw->zero_opacity_skip) store_long(kw->zero_opacity_skip, zero_skip);
  // Repeats the values in the ALL structure. The fields are written straight into its memory, so
  // each write has to match the type and shape chosen by JIX_igPolygonSetTagDims.
  if (all && tags) {
    auto set_long = [&](int tag, JIX_LONG v) { *all_field<JIX_LONG>(all, tag) = v; };
    // Held arrays into their tags (the tag shapes were made for them).
    auto held = [&](int tag, JIX_HVID hvid, int type) {
      // When there is no array the tag was made a LONG scalar, so writing -1 fills it exactly.
      if (JIX_VPTR v = held_array(hvid))
        copy_into(all, tag, v, type);
      else
        set_long(tag, -1);
    };
    // A single colour held as a scalar index fills one byte.
    auto colour = [&](int tag, JIX_HVID hvid) {
      JIX_HEAPVAR *hv = poly_live(hvid);
      // Without a live colour the tag is a LONG rather than a BYTE, so the full -1 fits.
      if (!hv) {
        set_long(tag, -1);
      } else if (hv->var.flags & JIX_VAR_ARRAY) {
        copy_into(all, tag, &hv->var, JIX_TYP_BYTE);
      } else {
        // The index is converted only if it is not already a BYTE, and the test below frees the
        // result only when it is a new temporary.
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
    set_long(tags->antialias, p.antialias);
    set_long(tags->depth_offset, p.depthoffset);
    set_long(tags->double_flag, p.precision);
    set_long(tags->hidden_lines, hidden);
    // The pair is copied only when the tag was shaped as two LONGs; writing it into a scalar tag
    // would run over the field that follows.
    if (p.linestyle < 65536)
      set_long(tags->linestyle, p.linestyle);
    else
      std::memcpy(all_field<JIX_LONG>(all, tags->linestyle), style_pair, sizeof style_pair);
    // The type given in each of these calls must equal the one in kAllNames, as it decides how
    // many bytes are copied.
    held(tags->normals, user_normals, JIX_TYP_FLOAT);
    held(tags->part_colors, p.partcolors, JIX_TYP_BYTE);
    held(tags->part_hide, p.parthide, JIX_TYP_BYTE);
    held(tags->polygons, p.polygons, JIX_TYP_LONG);
    held(tags->texture_coord, p.txtrcoord, JIX_TYP_FLOAT);
    held(tags->vert_colors, p.vertcolors, JIX_TYP_BYTE);
    set_long(tags->reject, reject);
    // The size is that of the stored pair, which matches the two-element shape this tag always
    // gets.
    std::memcpy(all_field<JIX_LONG>(all, tags->shade_range), p.shaderange, sizeof p.shaderange);
    set_long(tags->shading, p.shading);
    *all_field<float>(all, tags->shininess) = p.shininess;
    set_long(tags->stencil_buffer_fill, p.stencil_buffer_fill);
    set_long(tags->style, p.style);
    set_long(tags->texture_interp, interp);
    *all_field<float>(all, tags->thick) = p.thick;
    set_long(tags->zero_opacity_skip, zero_skip);
    for (auto [tag, ref] : {std::pair{tags->fill_pattern, p.fillpattern}, std::pair{tags->texture_map, p.txtrmap}}) {
      // Without an object the field keeps what it held when the structure was made.
      if (!ref) continue;
      *all_field<JIX_HVID>(all, tag) = ref;
      // The structure becomes a holder of the object and so needs a reference of its own, separate
      // from the one given to a keyword output.
      JIX_HVID r = ref;
      if (poly_live(r)) JIX_HeapIncrRefCount(&r, 1);
    }
  }
  // Storing outputs may have disturbed the heap, so the object is looked up once more before the
  // graphic class adds its own properties.
  if (!(self = poly_live(id))) return;
  JIX_igGraphicGetProperty(self, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

}  // extern "C"
