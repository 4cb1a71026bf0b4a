// JIXgrPolygon DRAWSELF: the device polygon built once per destination (with
// its normals and hints) and the device state set around one DrawPolygon
// call, then set back.
#include <cstring>

#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"

namespace jix {
namespace {

constexpr int kMaxCountedArrays = 50;

// The number of vertices of a [k, n] array variable, or -1 for none.
JIX_LONG64 columns_of(JIX_HVID id) {
  // Returning -1 keeps an absent array apart from one with zero columns: the caller skips the
  // first but compares the second. A [3, 8] array has 24 elements and gives 8.
  JIX_HEAPVAR *hv = poly_live(id);
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY)) return -1;
  const JIX_ARRAY *a = hv->var.value.arr;
  return a->dim[0] > 0 ? a->n_elts / a->dim[0] : 0;
}

// DATA, NORMALS, TXTRCOORD and the multi-texture coordinate arrays (at most
// 50 in all) must agree in their vertex counts.
bool counts_agree(const GrPolygonView &p, const GrGraphicView &g) {
  // The three arrays of the polygon itself take the first slots, which leaves 47 for the chain;
  // nodes beyond that are not compared.
  JIX_HVID ids[kMaxCountedArrays];
  int n = 0;
  ids[n++] = p.data;
  ids[n++] = p.normals;
  ids[n++] = p.txtrcoord;
  // The chain of named values: each node a structure {HVIDNEXT, NAME, VALUE}.
  for (JIX_HVID link = g.hvidmultitexturelist; link && n < kMaxCountedArrays;) {
    JIX_HEAPVAR *node = poly_live(link);
    if (!node || node->var.type != JIX_TYP_STRUCT) break;
    JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
    const UCHAR *data = node->var.value.s.arr->data;
    // The tag lookups give byte offsets into the node's data, here for tag 2, the value, and below
    // for tag 0, the link to the next node.
    ids[n++] = *reinterpret_cast<const JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 2, MSG_LONGJMP, nullptr));
    link = *reinterpret_cast<const JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 0, MSG_LONGJMP, nullptr));
  }
  JIX_LONG64 count = -1;
  for (int k = 0; k < n; ++k) {
    const JIX_LONG64 c = columns_of(ids[k]);
    // A missing array sets no condition. Counts of 8, none and 8 agree, while 8, none and 7 do
    // not.
    if (c < 0) continue;
    if (count >= 0 && c != count) return false;
    count = c;
  }
  return true;
}

// The single colour of a held colour variable.
JIX_ULONG colour_word(JIX_HVID id) {
  // The first component goes into the lowest byte, so components 255, 128, 0, 255 pack to
  // 0xFF0080FF.
  JIX_HEAPVAR *hv = JIX_HeapVarFindOrError(id, MSG_LONGJMP);
  JIX_GR_COLOR c{};
  JIX_igInitColorFromVPTR(&c, &hv->var, 1);
  return static_cast<JIX_ULONG>(c.c.rgba[0]) | static_cast<JIX_ULONG>(c.c.rgba[1]) << 8 |
         static_cast<JIX_ULONG>(c.c.rgba[2]) << 16 | static_cast<JIX_ULONG>(c.c.rgba[3]) << 24;
}

JIX_MESA_SET_TEXTURE_ARGS texture_args(int linear, int alpha_test) {
  JIX_MESA_SET_TEXTURE_ARGS a{};
  a.linear = linear;
  a.alpha_test = alpha_test;
  a.action = MSG_RET;
  return a;
}

// Builds the device polygon of the instance and caches it in dest; the
// entry, or null when nothing is to be drawn.
JIX_GR_CACHE_ENTRY *build(JIX_HVID id, JIX_HVID dest_id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                          JIX_ERRSTATE *es) {
  JIX_HEAPVAR *self = poly_live(id);
  GrPolygonView *p = gr_polygon_part(self);
  const GrGraphicView &g = *gr_graphic_part(self);
  // 1, 2.
  JIX_GR_POLYGON_DESC desc{};
  // Nothing is copied into desc: its array pointers lead into the heap variables or to locals of
  // this function, which have to stay in place until CreatePolygon returns.
  desc.vertex_attributes = static_cast<JIX_LONG>(g.hvidvertattrlist);
  desc.multi_texture_list = static_cast<JIX_LONG>(g.hvidmultitexturelist);
  // Each null return from here on makes the caller leave before it has touched any device state,
  // so an unusable polygon has nothing to set back.
  if (!p->data) return nullptr;
  JIX_HEAPVAR *data = JIX_HeapVarFindOrError(p->data, MSG_LONGJMP);
  if (!(data->var.flags & JIX_VAR_ARRAY)) return nullptr;
  // The array is read with the type it has.
  const int type = data->var.type;
  if (type != JIX_TYP_FLOAT && type != JIX_TYP_DOUBLE) return nullptr;
  const JIX_ARRAY *a = data->var.value.arr;
  if (a->dim[0] != 2 && a->dim[0] != 3) return nullptr;
  desc.vertices = a->data;
  // The precision comes from the array itself and not from the PRECISION field of the instance,
  // because it decides below whether the vertices are read as double or float.
  desc.precision = type == JIX_TYP_DOUBLE ? 1 : 0;
  desc.n_coords = static_cast<JIX_LONG>(a->dim[0]);
  desc.n_vertices = static_cast<JIX_LONG>(a->n_elts / a->dim[0]);
  desc.data_id = static_cast<JIX_LONG>(p->data);
  // 3, 4.
  JIX_GR_COLOR vcolours{}, pcolours{};
  // Vertex colours take precedence: when they are set, part colours are neither read nor checked
  // for a missing list. The two colour records are declared outside the branches because desc
  // keeps a pointer to the one that is used.
  if (p->vertcolors) {
    JIX_HEAPVAR *c = JIX_HeapVarFindOrError(p->vertcolors, MSG_LONGJMP);
    JIX_igInitColorFromVPTR(&vcolours, &c->var, 0);
    desc.vertex_colors = &vcolours;
  } else if (p->partcolors) {
    // Part colours belong to the polygons of a list, so without one the draw is given up with a
    // message instead of going on uncoloured.
    if (!p->polygons) {
      JIX_Message(JIX_M_GR2_PARTNOCONN, MSG_RET, "PART_COLORS", "POLYGONS");
      return nullptr;
    }
    JIX_HEAPVAR *c = JIX_HeapVarFindOrError(p->partcolors, MSG_LONGJMP);
    JIX_igInitColorFromVPTR(&pcolours, &c->var, 0);
    desc.part_colors = &pcolours;
  }
  // 5.
  if (JIX_HEAPVAR *c = poly_live(p->polygons); c && (c->var.flags & JIX_VAR_ARRAY)) {
    desc.connectivity = reinterpret_cast<JIX_LONG *>(c->var.value.arr->data);
    desc.conn_length = static_cast<JIX_LONG>(c->var.value.arr->n_elts);
  }
  // 6.
  if (p->parthide) {
    if (!p->polygons) {
      JIX_Message(JIX_M_GR2_PARTNOCONN, MSG_RET, "PART_HIDE", "POLYGONS");
      return nullptr;
    }
    // A hide variable that is gone or is no array leaves part_hide null, and the polygon is still
    // built.
    if (JIX_HEAPVAR *h = poly_live(p->parthide); h && (h->var.flags & JIX_VAR_ARRAY)) {
      desc.part_hide = h->var.value.arr->data;
      desc.n_part_hide = static_cast<JIX_LONG>(h->var.value.arr->n_elts);
    }
  }
  // 7. Normals: the user's, or computed once for a 3-D mesh with a list.
  if (JIX_HEAPVAR *nv = poly_live(p->normals); nv && (nv->var.flags & JIX_VAR_ARRAY)) {
    desc.normals = reinterpret_cast<float *>(nv->var.value.arr->data);
  } else if (desc.n_coords == 3 && desc.connectivity) {
    JIX_VPTR tmp = nullptr;
    JIX_MEMINT dims[2] = {3, desc.n_vertices};
    // One normal of three floats is made for each vertex, whatever the precision of the vertices:
    // 8 vertices give a [3, 8] float array.
    if (!JIX_MakeTempArrayErrstate(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &tmp, MSG_SUPPRESS, es))
      return nullptr;
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
    JIX_Deltmp(tmp);
    if (!hv) return nullptr;
    const JIX_HVID normals_id = hv->hvid;
    // Creating a heap variable can move the heap's records, so self and p are looked up again
    // before the new reference is stored.
    if (!(self = poly_live(id))) return nullptr;
    p = gr_polygon_part(self);
    p->normals = normals_id;
    auto *out = reinterpret_cast<float *>(poly_live(normals_id)->var.value.arr->data);
    // Heap calls may have moved the descriptor's arrays' owners, not the
    // arrays: the vertices and list are read where they are.
    if (desc.precision)
      JIX_DSComputePolyNormals_d(static_cast<const double *>(desc.vertices), desc.n_vertices, desc.connectivity,
                                 desc.conn_length, out, nullptr);
    else
      JIX_DSComputePolyNormals(static_cast<const float *>(desc.vertices), desc.n_vertices, desc.connectivity,
                               desc.conn_length, out, nullptr);
    // The bit marks the normals as the polygon's own work. Without it they would pass for the
    // user's and would survive a change of DATA.
    p->polygonflags |= JIX_GR_POLYGON_F_COMPUTED_NORMALS;
    desc.normals = out;
  }
  // 8.
  if (JIX_HEAPVAR *t = poly_live(p->txtrcoord); t && (t->var.flags & JIX_VAR_ARRAY))
    desc.texture_coords = reinterpret_cast<float *>(t->var.value.arr->data);
  // 9.
  JIX_ULONG flags = 0;
  // A zero result means that the hint list could not be allocated; a mesh too small for hints
  // returns 1 and is built without them.
  if (!igPolyCacheBuildHints(&desc, &flags, MSG_RET, es)) return nullptr;
  // 10.
  void *device = table->CreatePolygon(ctx, &desc, flags, MSG_SUPPRESS, es);
  if (!device) {
    // No device polygon has taken over the hints at this point, so they are freed here, but only
    // if the flag says that they were allocated for this build.
    if ((flags & JIX_MESA_POLY_OWN_HINTS) && desc.hints)
      JIX_MemFreeErrstate(desc.hints, "polygon hints", MSG_RET, nullptr);
    return nullptr;
  }
  // 11.
  JIX_HEAPVAR *dest = poly_live(dest_id);
  JIX_GR_CACHE_ENTRY *entry =
      dest ? JIX_igSrcDestCacheInsert(dest, id, device, table->DestroyPolygon, nullptr, MSG_SUPPRESS, es) : nullptr;
  // Without a cache entry nothing would refer to the device polygon later, so it is destroyed at
  // once and the pending error is reported without a jump.
  if (!entry) {
    table->DestroyPolygon(ctx, device, MSG_RET, nullptr);
    JIX_MessageThrowErrstate(MSG_RET, es);
    return nullptr;
  }
  // The entry remembers the palette it was built under, which a later draw compares with the
  // current one. The callback set next frees this reference together with the entry.
  entry->owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(static_cast<JIX_HVID>(ctx->palette)));
  entry->predestroy = JIX_igCacheEntryFreePaletteRef;
  return entry;
}

}  // namespace

void gr_polygon_drawself(int, JIX_VPTR argv[], char *) {
  // 1.
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(argv[0])->hvid, MSG_LONGJMP);
  // Objects are carried through the method by their heap ids. Calls that may run other code or
  // change the heap are followed by a fresh lookup, and the draw ends if the polygon has gone.
  const JIX_HVID id = self->hvid;
  if (!JIX_igPolygonRestore(self, 0, MSG_RET, nullptr)) return;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) return;
  const JIX_HVID dest_id = dest->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return;
  const JIX_LONG colormodel = sd->colormodel;
  JIX_ERRSTATE es{};
  if (!(self = poly_live(id))) return;
  // 2. Data another user changed: the normals go, the list is repaired.
  if (igGraphicGetDataDirty(self)) {
    // This has to come before the count check. If DATA grew from 8 to 10 vertices, normals
    // computed for the old 8 would make the counts disagree and the polygon would not be drawn.
    JIX_igPolygonDropComputedNormals(self);
    if (!(self = poly_live(id))) return;
    JIX_igPolygonCheckConnectivity(self);
    if (!(self = poly_live(id))) return;
  }
  // 3.
  if (!counts_agree(*gr_polygon_part(self), *gr_graphic_part(self))) {
    JIX_Message(JIX_M_GR2_BADPOLYARRS, MSG_RET);
    return;
  }
  // 4.
  JIX_GR_CACHE_ENTRY *entry = nullptr, *previous = nullptr;
  if (JIX_igGraphicGetDirty(self)) {
    // The polygon has a single dirty flag but may be cached in several destinations. All its
    // entries are destroyed before the flag is cleared, or another destination would go on using
    // an outdated one.
    JIX_igSrcDestDestroyAll(id, MSG_RET, &es);
    if (!(self = poly_live(id))) return;
    JIX_igGraphicSetDirty(self, 0);
  } else if ((dest = poly_live(dest_id))) {
    // The seek also yields the entry's predecessor, which the removal below needs to unlink it.
    entry = JIX_igSrcDestCacheSeek(dest, id, nullptr, &previous);
  }
  // 5.
  void *texture = nullptr;
  JIX_HVID image_id = gr_polygon_part(self)->txtrmap;
  if (image_id) {
    JIX_HEAPVAR *image = poly_live(image_id);
    // A selection pass makes no texture; texture then stays null and is handed to SetTexture as
    // such.
    if (image && !(ctx->flags & JIX_DS_CTX_F_SELECT) && (dest = poly_live(dest_id)))
      texture = JIX_GrCreateTexFromImageObj(image, dest, table, ctx, 0, MSG_RET, &es);
    if (!(self = poly_live(id))) return;
  }
  // 6.
  {
    const GrPolygonView &p = *gr_polygon_part(self);
    const JIX_HVID palette = static_cast<JIX_HVID>(ctx->palette);
    // Only a polygon with vertex or part colours is rebuilt for a different palette; others keep
    // their entry. The entry is unlinked before it is freed, and the null pointer then leads to
    // build.
    if (entry && palette && (p.vertcolors || p.partcolors) &&
        !JIX_igComparePaletteRef(palette, reinterpret_cast<const JIX_GR_PALETTE_REF *>(entry->owner_word)) &&
        (dest = poly_live(dest_id))) {
      igSrcDestCacheRemove(dest, entry, previous);
      JIX_igSrcDestCacheFree(dest, entry, MSG_RET, nullptr);
      entry = nullptr;
    }
  }
  // 7.
  if (!entry) entry = build(id, dest_id, table, ctx, &es);
  if (!entry || !entry->object) return;
  if (!(self = poly_live(id))) return;
  void *device = entry->object;
  // 8. The state, one DrawPolygon, the state set back.
  const GrPolygonView p = *gr_polygon_part(self);
  // The instance part was copied by value just above and alpha is read here, so the state calls
  // below never go back to self.
  const float alpha = gr_graphic_part(self)->alphachannel;
  const JIX_LONG reject = p.polygonflags & kPolygonReject;
  table->PushName(ctx, static_cast<JIX_LONG>(id));
  table->SetLighting(ctx, 1, p.btmcolor ? 1 : 0);
  // The shade range is loaded only for a destination whose colour model is 1.
  if (colormodel == 1) {
    JIX_DS_SHADE_RANGE range{};
    range.kind = 1;
    range.value[0] = p.shaderange[0];
    range.value[1] = p.shaderange[1];
    table->SetShadeRange(ctx, &range);
  }
  table->SetThick(ctx, p.thick);
  if (p.txtrmap) {
    // SetTexture is to see the palette of the image object if that is a graphic. The context's own
    // palette is put back right after the call, so the rest of the draw is not affected.
    const JIX_LONG saved = ctx->palette;
    if (JIX_HEAPVAR *image = poly_live(p.txtrmap)) {
      if (gr_has_class(image, kPredef_JIXGRGRAPHIC))
        ctx->palette = static_cast<JIX_LONG>(gr_graphic_part(image)->palette);
    }
    const JIX_MESA_SET_TEXTURE_ARGS args = texture_args((p.polygonflags & kPolygonTextureInterp) ? 1 : 0,
                                                        (p.polygonflags & kPolygonZeroOpacity) ? 0 : 1);
    table->SetTexture(ctx, texture, &args, &es);
    ctx->palette = saved;
  }
  table->SetShading(ctx, p.shading);
  JIX_LONG style = p.style;
  // Styles 0 and 1 become 16 and 17 when hidden-line removal is on; style 2 is passed on
  // unchanged.
  if (p.polygonflags & kPolygonHiddenLines) style = style == 0 ? 16 : style == 1 ? 17 : style;
  table->SetStyle(ctx, static_cast<int>(style));
  if (reject) table->SetCulling(ctx, static_cast<int>(reject));
  // The word is kept outside the branch because the call that switches the bottom colour off again
  // passes the same colour.
  JIX_ULONG bottom = 0;
  if (p.btmcolor) {
    bottom = colour_word(p.btmcolor);
    table->SetBottomColor(ctx, bottom, 1);
  }
  if (p.depthoffset) table->SetDepthOffset(ctx, static_cast<int>(p.depthoffset));
  table->SetShininess(ctx, p.shininess);
  using SetMaterial = void (*)(JIX_DS_CONTEXT *, JIX_ULONG, int);
  // Both loops over this table, the one that sets and the one that sets back, go by the same
  // references, so a material colour that was never set is not switched off either.
  const std::pair<JIX_HVID, SetMaterial> materials[4] = {{p.ambient, table->SetAmbient},
                                                         {p.diffuse, table->SetDiffuse},
                                                         {p.specular, table->SetSpecular},
                                                         {p.emission, table->SetEmission}};
  JIX_ULONG material_words[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    if (!materials[k].first) continue;
    material_words[k] = colour_word(materials[k].first);
    materials[k].second(ctx, material_words[k], 1);
  }
  table->SetAlphaChannel(ctx, alpha);
  table->SetAntialias(ctx, static_cast<int>(p.antialias));
  table->SetStencilBufferFill(ctx, static_cast<int>(p.stencil_buffer_fill));
  JIX_GrSetLineStyleMask(p.linestyle, table, ctx);
  // A pattern that draws nothing skips only the DrawPolygon call; the name is still popped and the
  // state set back. The result of the line style call above is ignored, so a line style without
  // bits does not suppress the polygon.
  if (JIX_GrSetFillPattern(p.fillpattern, table, ctx)) table->DrawPolygon(ctx, device, MSG_RET, &es);
  table->PopName(ctx);
  // 17.
  table->SetAlphaChannel(ctx, 1.0f);
  // Pattern 0 clears the device pattern even in a selection pass, where loading one is skipped.
  JIX_GrSetFillPattern(0, table, ctx);
  JIX_GrSetLineStyleMask(JIX_GR_LINESTYLE_SOLID, table, ctx);
  table->SetTexture(ctx, nullptr, nullptr, &es);
  table->SetThick(ctx, 1.0f);
  table->SetStencilBufferFill(ctx, 0);
  // Culling, bottom colour and depth offset are set back under the same conditions that set them.
  if (reject) table->SetCulling(ctx, 0);
  if (p.btmcolor) table->SetBottomColor(ctx, bottom, 0);
  if (p.depthoffset) table->SetDepthOffset(ctx, 0);
  // Shininess, like alpha and thickness above, returns to a fixed value and not to what the device
  // held before this draw.
  table->SetShininess(ctx, 25.0f);
  for (int k = 0; k < 4; ++k)
    if (materials[k].first) materials[k].second(ctx, material_words[k], 0);
}

}  // namespace jix
