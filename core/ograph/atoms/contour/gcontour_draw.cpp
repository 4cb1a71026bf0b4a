// JIXgrContour: DRAWSELF and its cache record. One device primitive per
// level (polyline, or polygon mesh when filled) and one per level for the
// downhill ticks live in each destination's cache; the labels of a level
// are drawn after its line.
#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/contour/gcontour.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/symbol.hpp"

namespace jix {
namespace {

constexpr const char *kCachePurpose = "Contour cache array";
constexpr JIX_LONG kSolid = 0x1FFFF;

void draw_text(JIX_HVID text, AtomDraw &d) {
  JIX_VPTR args[3] = {JIX_GettmpObjRef(text), JIX_GettmpObjRef(d.dest_id), JIX_GettmpObjRef(d.view_id)};
  try {
    gr_text_drawself(3, args, nullptr);
  } catch (...) {
    for (JIX_VPTR a : args) JIX_Deltmp(a);
    throw;
  }
  for (JIX_VPTR a : args) JIX_Deltmp(a);
}

bool graphic_color(JIX_HEAPVAR *obj, JIX_GR_COLOR &c) {
  JIX_VPTR v = JIX_igGraphicGetColorVar(obj);
  if (!v) return false;
  JIX_igInitColorFromVPTR(&c, v, 1);
  return true;
}

template <class T> const T *vector_of(JIX_HVID id, int type, JIX_MEMINT &n) {
  n = 0;
  JIX_VPTR v = contour_pointee(id);
  if (!v || v->type != type) return nullptr;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  return reinterpret_cast<const T *>(data);
}

// Level i's colour from the C_COLOR record (n > 0 colours), cycling: a
// vector holds one colour index per level, a [3, n] or [4, n] array RGB or
// RGBA colours.
void set_level_color(AtomDraw &d, JIX_VPTR colors, JIX_LONG i) {
  JIX_GR_COLOR col{};
  JIX_igColorFromArray(&col, colors, i, 0);
  JIX_igSrcDestSetColor(d.sd, &col);
  if (col.flags & JIX_GR_COLOR_F_ALPHA) d.table->SetAlphaChannel(d.ctx, static_cast<float>(col.c.rgba[3] / 255.0));
}

// The number of colours of a C_COLOR array.
JIX_LONG color_count(JIX_VPTR colors) {
  if (!colors || !(colors->flags & JIX_VAR_ARRAY)) return 0;
  const JIX_ARRAY *a = colors->value.arr;
  return a->n_dim >= 2 ? static_cast<JIX_LONG>(a->n_elts / a->dim[0]) : static_cast<JIX_LONG>(a->n_elts);
}

JIX_GR_CONTOUR_CACHE *build_cache(AtomDraw &d) {
  const JIX_GR_CONTOUR_DATA c = *gr_contour_part(d.self);
  JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(&c);
  if (!levels) return nullptr;
  const bool fill = (c.contourflags & JIX_CONTOUR_F_FILL) != 0;
  const JIX_LONG count = fill ? c.nlevels - 1 : c.nlevels;
  const bool ticks = !fill && (c.contourflags & JIX_CONTOUR_F_DOWNHILL);
  const size_t n = static_cast<size_t>(count > 0 ? count : 0);
  const size_t bytes = sizeof(JIX_GR_CONTOUR_CACHE) + sizeof(void *) * n * (ticks ? 2 : 1);
  auto *rec = static_cast<JIX_GR_CONTOUR_CACHE *>(JIX_MemAlloc(bytes, kCachePurpose, MSG_LONGJMP));
  std::memset(static_cast<void *>(rec), 0, bytes);
  rec->count = count > 0 ? count : 0;
  rec->level_destroy = fill ? reinterpret_cast<void *>(d.table->DestroyPolygon)
                            : reinterpret_cast<void *>(d.table->DestroyPolyline);
  rec->tick_destroy = reinterpret_cast<void *>(d.table->DestroyPolyline);
  rec->levels = reinterpret_cast<void **>(rec + 1);
  rec->ticks = ticks ? rec->levels + n : nullptr;
  for (JIX_LONG i = 0; i < rec->count; ++i) {
    const JIX_GR_CONTOUR_LEVEL &l = levels[i];
    if (l.n_vertices < 1) continue;
    if (fill) {
      JIX_GR_POLYGON_DESC desc{};
      desc.vertices = l.vertices;
      desc.precision = c.precisiongraph;
      desc.n_coords = 3;
      desc.n_vertices = l.n_vertices;
      desc.connectivity = l.connectivity;
      desc.conn_length = l.conn_length;
      JIX_ULONG flags = 0;
      if (!igPolyCacheBuildHints(&desc, &flags, MSG_RET, nullptr)) continue;
      JIX_ERRSTATE es{};
      rec->levels[i] = d.table->CreatePolygon(d.ctx, &desc, flags, MSG_RET, &es);
      continue;
    }
    JIX_GR_POLYLINE_DESC desc{};
    desc.vertices = l.vertices;
    desc.precision = c.precisiongraph;
    desc.n_coords = 3;
    desc.n_vertices = l.n_vertices;
    desc.connectivity = l.connectivity;
    desc.conn_length = l.conn_length;
    if (const auto *info = static_cast<const JIX_GR_LABEL_INFO *>(l.label_info);
        info && info->gapped_conn_length >= 1) {
      if (JIX_VPTR gc = contour_pointee(info->gapped_conn)) {
        desc.connectivity = reinterpret_cast<JIX_LONG *>(gc->value.arr->data);
        desc.conn_length = info->gapped_conn_length;
      }
      if (info->n_gap_vertices >= 1)
        if (JIX_VPTR gv = contour_pointee(info->gap_vertices)) {
          desc.extra_vertices = gv->value.arr->data;
          desc.n_extra_vertices = info->n_gap_vertices;
        }
    }
    desc.renderer_flag = 1;
    JIX_ERRSTATE es{};
    rec->levels[i] = d.table->CreatePolyline(d.ctx, &desc, 0, MSG_RET, &es);
    if (ticks && l.n_tick_points >= 1 && l.ticks) {
      JIX_GR_POLYLINE_DESC t{};
      t.vertices = l.ticks;
      t.precision = c.precisiongraph;
      t.n_coords = 3;
      t.n_vertices = l.n_tick_points;
      t.renderer_flag = 0;
      JIX_ERRSTATE tes{};
      rec->ticks[i] = d.table->CreatePolyline(d.ctx, &t, 0, MSG_RET, &tes);
    }
  }
  return rec;
}

void draw_labels(AtomDraw &d, const JIX_GR_CONTOUR_LEVEL &level, JIX_LONG i, bool use_color, JIX_VPTR colors,
                 JIX_LONG n_colors, bool has_color, const JIX_GR_COLOR &color) {
  const auto *info = static_cast<const JIX_GR_LABEL_INFO *>(level.label_info);
  JIX_VPTR objects = contour_pointee(level.label_objects);
  if (!info || !objects || d.ctx->quality == 0) return;
  JIX_GR_LABEL_OBJECTS summary{};
  if (!JIX_igLabelObjectsInit(objects, &summary)) return;
  std::vector<JIX_HVID> ids(summary.objects, summary.objects + summary.n_objects);
  const JIX_HVID self_id = d.self_id;
  JIX_LONG64 symbol = 0;
  for (JIX_LONG64 k = 0; k < info->n_labels; ++k) {
    const bool is_text = info->text_flag[k] != 0;
    const JIX_HVID object = k < static_cast<JIX_LONG64>(ids.size()) ? ids[static_cast<size_t>(k)] : 0;
    JIX_HEAPVAR *obj = atom_live(object);
    if (use_color) {
      JIX_GR_COLOR tc{};
      if (is_text && obj && graphic_color(obj, tc)) JIX_igSrcDestSetColor(d.sd, &tc);
    } else {
      d.ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
    }
    if (obj && is_text) {
      draw_text(object, d);
    } else if (obj && info->symbol_position && symbol < info->n_symbol_labels) {
      JIX_igSymbolDrawSelf(obj, d.dest, d.view, info->symbol_direction + 3 * symbol, info->symbol_up + 3 * symbol,
                           info->symbol_position + 3 * symbol, 3, use_color ? 1 : 0);
    }
    if (!is_text) ++symbol;
    if (!d.refresh() || !atom_live(self_id)) return;
    if (use_color && has_color) {
      if (n_colors > 0)
        set_level_color(d, colors, i);
      else
        JIX_igSrcDestSetColor(d.sd, &color);
    }
    d.ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
  }
}

}  // namespace

void gr_contour_drawself(int, JIX_VPTR argv[], char *) {
  AtomDraw d;
  // 1.
  if (!atom_draw_begin(argv, JIX_igContourRestore, d)) return;
  // 2.
  JIX_GR_CACHE_ENTRY *entry = atom_draw_entry(d);
  if (!d.refresh()) return;
  // 3. Label turning for a view rotated by a half turn.
  {
    JIX_GR_CONTOUR_DATA *c = gr_contour_part(d.self);
    JIX_MEMINT n = 0;
    const UCHAR *orient = vector_of<UCHAR>(c->c_use_label_orientation, JIX_TYP_BYTE, n);
    if (orient && n > 0 && orient[0] == 2 && (c->contourflags & JIX_CONTOUR_F_PLANAR) &&
        !(c->contourflags & JIX_CONTOUR_F_FILL)) {
      double m[16];
      JIX_igGraphicGetCTM(d.self, d.view, 0, m, nullptr, 0);
      if (!d.refresh()) return;
      c = gr_contour_part(d.self);
      if (std::fabs(m[10] - 1.0) < 1.1920929e-7) {
        const bool turned = m[0] < 0 && m[5] < 0;
        if (turned != ((c->contourflags & JIX_CONTOUR_F_TURNED) != 0)) {
          c->contourflags |= JIX_CONTOUR_F_LABELS_STALE;
          if (turned)
            c->contourflags |= JIX_CONTOUR_F_TURNED;
          else
            c->contourflags &= ~JIX_CONTOUR_F_TURNED;
        }
      }
    }
  }
  // 4.
  int changed = 0;
  JIX_ERRSTATE es{};
  JIX_igContourUpdateLabels(d.self, d.dest, d.view, &changed, MSG_RET, &es);
  if (!d.refresh()) return;
  if (changed && entry) {
    JIX_igSrcDestDestroyAll(d.self_id, MSG_RET, nullptr);
    if (!d.refresh()) return;
    JIX_igGraphicSetDirty(d.self, 0);
    entry = nullptr;
  }
  // 5.
  if (gr_contour_part(d.self)->contourflags & JIX_CONTOUR_F_EMPTY) return;
  // 6.
  if (!entry) {
    if (!gr_contour_part(d.self)->levelinfo) return;
    JIX_GR_CONTOUR_CACHE *rec = build_cache(d);
    if (!rec || !d.refresh()) return;
    JIX_ERRSTATE ies{};
    entry = JIX_igSrcDestCacheInsert(d.dest, static_cast<JIX_ULONG>(d.self_id), rec, JIX_igContourCacheDestroy,
                                     nullptr, MSG_SUPPRESS, &ies);
    if (!entry) {
      JIX_igContourCacheDestroy(d.ctx, rec, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(MSG_RET, &ies);
      return;
    }
    JIX_igGraphicSetDirty(d.self, 0);
  }
  // 7.
  auto *rec = static_cast<JIX_GR_CONTOUR_CACHE *>(entry->object);
  if (!rec) return;
  const JIX_GR_CONTOUR_DATA c = *gr_contour_part(d.self);
  JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(&c);
  const float alpha = gr_graphic_part(d.self)->alphachannel;
  JIX_VPTR colors = contour_pointee(c.c_color);
  const JIX_LONG n_colors = color_count(colors);
  d.table->PushName(d.ctx, static_cast<JIX_LONG>(d.self_id));
  if (!(c.contourflags & JIX_CONTOUR_F_FILL)) {
    // Lines.
    d.table->SetLighting(d.ctx, 0, 0);
    d.table->SetStyle(d.ctx, 1);
    d.table->SetShading(d.ctx, c.shading);
    JIX_MEMINT n_styles = 0, n_thick = 0, n_use = 0;
    const JIX_LONG *styles = vector_of<JIX_LONG>(c.c_linestyle, JIX_TYP_LONG, n_styles);
    JIX_VPTR style_var = contour_pointee(c.c_linestyle);
    const bool pairs = style_var && (style_var->flags & JIX_VAR_ARRAY) && style_var->value.arr->n_dim == 2;
    const float *thick = vector_of<float>(c.c_thick, JIX_TYP_FLOAT, n_thick);
    const UCHAR *use = vector_of<UCHAR>(c.c_use_label_color, JIX_TYP_BYTE, n_use);
    JIX_GR_COLOR own{};
    const bool has_color = graphic_color(d.self, own);
    d.table->SetAlphaChannel(d.ctx, alpha);
    d.table->SetAntialias(d.ctx, c.antialias);
    for (JIX_LONG i = 0; i < rec->count; ++i) {
      if (rec->levels[i]) {
        if (n_colors > 0) set_level_color(d, colors, i);
        if (n_thick > 0) d.table->SetThick(d.ctx, thick[i % n_thick]);
        if (n_styles > 0) {
          JIX_LONG style = 0;
          if (pairs) {
            const JIX_MEMINT j = i % (n_styles / 2);
            JIX_LONG repeat = styles[2 * j];
            repeat = repeat < 2 ? 1 : (repeat > 255 ? 255 : repeat);
            style = static_cast<JIX_LONG>((static_cast<JIX_ULONG>(repeat) << 16) |
                                          (static_cast<JIX_ULONG>(styles[2 * j + 1]) & 0xFFFFu));
          } else {
            style = styles[i % n_styles];
          }
          JIX_GrSetLineStyleMask(style, d.table, d.ctx);
        }
        d.table->DrawPolyline(d.ctx, rec->levels[i], MSG_RET, nullptr);
      }
      if (levels && i < c.nlevels) {
        const bool use_color = n_use > 0 && use[i % n_use] != 0;
        draw_labels(d, levels[i], i, use_color, colors, n_colors, has_color, own);
        if (!d.refresh()) return;
      }
      d.table->SetAlphaChannel(d.ctx, alpha);
      if (rec->ticks) {
        JIX_GrSetLineStyleMask(kSolid, d.table, d.ctx);
        if (rec->ticks[i]) d.table->DrawPolyline(d.ctx, rec->ticks[i], MSG_RET, nullptr);
      }
    }
    JIX_GrSetLineStyleMask(kSolid, d.table, d.ctx);
    d.table->SetThick(d.ctx, 1.0f);
  } else {
    // Filled.
    d.table->SetLighting(d.ctx, 1, 0);
    if (d.sd->colormodel == 1) {
      JIX_DS_SHADE_RANGE range{1, {c.shaderange[0], c.shaderange[1]}};
      d.table->SetShadeRange(d.ctx, &range);
    }
    d.table->SetShading(d.ctx, c.shading);
    d.table->SetStyle(d.ctx, 2);
    JIX_MEMINT n_patterns = 0;
    const JIX_HVID *patterns = vector_of<JIX_HVID>(c.c_fillpattern, JIX_TYP_OBJREF, n_patterns);
    std::vector<JIX_HVID> pattern_ids(patterns, patterns + n_patterns);
    d.table->SetAlphaChannel(d.ctx, alpha);
    for (JIX_LONG i = 0; i < rec->count; ++i) {
      if (!rec->levels[i]) continue;
      if (n_colors > 0) set_level_color(d, colors, i);
      if (!pattern_ids.empty())
        JIX_GrSetFillPattern(pattern_ids[static_cast<size_t>(i) % pattern_ids.size()], d.table, d.ctx);
      if (c.depthoffset != 0) d.table->SetDepthOffset(d.ctx, c.depthoffset);
      d.table->DrawPolygon(d.ctx, rec->levels[i], MSG_RET, nullptr);
    }
    JIX_GrSetFillPattern(0, d.table, d.ctx);
    if (c.depthoffset != 0) d.table->SetDepthOffset(d.ctx, 0);
  }
  atom_draw_end(d);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igContourCacheDestroy(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_GR_CONTOUR_CACHE *>(record);
  if (!rec) return 1;
  auto level_destroy = reinterpret_cast<JIX_DS_DESTROY_FN>(rec->level_destroy);
  auto tick_destroy = reinterpret_cast<JIX_DS_DESTROY_FN>(rec->tick_destroy);
  for (JIX_LONG i = 0; i < rec->count; ++i) {
    if (rec->levels[i] && level_destroy) level_destroy(ctx, rec->levels[i], action, errstate);
    if (rec->ticks && rec->ticks[i] && tick_destroy) tick_destroy(ctx, rec->ticks[i], action, errstate);
  }
  return JIX_MemFreeErrstate(rec, "contour cache", action, errstate);
}

}  // extern "C"
