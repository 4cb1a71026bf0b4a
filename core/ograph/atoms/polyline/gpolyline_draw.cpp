// JIXgrPolyline: DRAWSELF. The device polyline is built from the vertex
// array, the connectivity (or the label record's gapped list) and the
// colours, kept in the destination's cache, and drawn; then the symbols at
// the vertices and the labels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/polyline/gpolyline_internal.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/attributes/symbol.hpp"

namespace jix {
namespace {

// The colour values of a device colour from a colour sequence: an index on
// an indexed destination, else packed red, green, blue, alpha.
JIX_ULONG crayon_value(const JIX_DS_CRAYONS &seq, const UCHAR rgba[4]) {
  if (seq.dst_indexed) return rgba[0];
  return static_cast<JIX_ULONG>(rgba[0]) | (static_cast<JIX_ULONG>(rgba[1]) << 8) |
         (static_cast<JIX_ULONG>(rgba[2]) << 16) | (static_cast<JIX_ULONG>(rgba[3]) << 24);
}

// The LONG values of a heap variable's array, or null.
const JIX_LONG *long_data(JIX_HVID id, JIX_MEMINT &n) {
  n = 0;
  JIX_VPTR v = atom_value(id);
  if (!v || v->type != JIX_TYP_LONG) return nullptr;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  return reinterpret_cast<const JIX_LONG *>(data);
}

// The vertices in the order of the connectivity list (group by group, a
// vertex listed twice visited twice), or 0 .. n - 1 without one.
std::vector<JIX_LONG> visit_order(const GrPolylineView &p, JIX_LONG n_vertices) {
  std::vector<JIX_LONG> order;
  JIX_MEMINT length = 0;
  const JIX_LONG *conn = long_data(p.polylines, length);
  if (!conn) {
    order.resize(static_cast<size_t>(n_vertices));
    for (JIX_LONG i = 0; i < n_vertices; ++i) order[static_cast<size_t>(i)] = i;
    return order;
  }
  JIX_MEMINT pos = 0;
  while (pos < length) {
    const JIX_MEMINT c = conn[pos];
    if (c < 0 || pos + c >= length) break;
    for (JIX_MEMINT k = 1; k <= c; ++k) {
      const JIX_LONG v = conn[pos + k];
      // The list was repaired against the vertex count; an index out of
      // range can only come from a list changed behind the polyline.
      if (v >= 0 && v < n_vertices) order.push_back(v);
    }
    pos += c + 1;
  }
  return order;
}

// Draws a text label through the text's own DRAWSELF.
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

// The graphic's COLOR as a colour record, or false when it has none.
bool graphic_color(JIX_HEAPVAR *self, JIX_GR_COLOR &c) {
  JIX_VPTR v = JIX_igGraphicGetColorVar(self);
  if (!v) return false;
  JIX_igInitColorFromVPTR(&c, v, 1);
  return true;
}

// Builds the device polyline and stores it in the cache; the entry or null
// (nothing to draw).
JIX_GR_CACHE_ENTRY *build_device_polyline(AtomDraw &d) {
  const GrPolylineView p = *gr_polyline_part(d.self);
  JIX_GR_POLYLINE_DESC desc{};
  JIX_GR_COLOR vert{}, part{}, extra{};
  JIX_VPTR vc = atom_value(p.vertcolors);
  JIX_VPTR pc = atom_value(p.partcolors);
  if (vc) {
    JIX_igInitColorFromVPTR(&vert, vc, 0);
    desc.vertex_colors = &vert;
  } else if (pc) {
    if (!p.polylines) {
      JIX_Message(JIX_M_GR2_PARTNOCONN, MSG_RET, "PART_COLORS", "POLYLINES");
      return nullptr;
    }
    JIX_igInitColorFromVPTR(&part, pc, 0);
  }
  if (!polyline_describe(&p, &desc)) return nullptr;
  if (vc) desc.vertex_colors = &vert;
  if (!vc && pc) desc.part_colors = &part;
  if (const auto *info = pointer_of<JIX_GR_LABEL_INFO>(p.label_info)) {
    // A record not yet placed has an empty gapped list: the uncut
    // connectivity is drawn until the labels are placed.
    if (info->gapped_conn_length >= 1) {
      JIX_VPTR gc = atom_value(info->gapped_conn);
      desc.connectivity = gc ? reinterpret_cast<JIX_LONG *>(gc->value.arr->data) : nullptr;
      desc.conn_length = gc ? info->gapped_conn_length : 0;
      if (info->n_gap_vertices >= 1)
        if (JIX_VPTR gv = atom_value(info->gap_vertices); gv && info->precision == desc.precision) {
          desc.extra_vertices = gv->value.arr->data;
          desc.n_extra_vertices = info->n_gap_vertices;
        }
      if (vc)
        if (JIX_VPTR gcol = atom_value(info->gap_colors)) {
          JIX_igInitColorFromVPTR(&extra, gcol, 0);
          desc.extra_vertex_colors = &extra;
        }
      if (JIX_VPTR pi = atom_value(info->part_index))
        desc.part_index = reinterpret_cast<JIX_LONG *>(pi->value.arr->data);
    }
  }
  if (JIX_VPTR ph = atom_value(p.parthide)) {
    if (!p.polylines) {
      JIX_Message(JIX_M_GR2_PARTNOCONN, MSG_RET, "PART_HIDE", "POLYLINES");
      return nullptr;
    }
    JIX_MEMINT n = 0;
    char *bytes = nullptr;
    JIX_VarGetData(ph, &n, &bytes, 0);
    desc.part_hide = reinterpret_cast<UCHAR *>(bytes);
    desc.n_part_hide = static_cast<JIX_LONG>(n);
  }
  desc.renderer_flag = 1;
  desc.vertex_attributes = gr_graphic_part(d.self)->hvidvertattrlist;
  desc.data_id = p.data;
  JIX_ERRSTATE es{};
  void *object = d.table->CreatePolyline(d.ctx, &desc, 0, MSG_RET, &es);
  if (!object) return nullptr;
  if (!d.refresh()) {
    d.table->DestroyPolyline(d.ctx, object, MSG_INFO, nullptr);
    return nullptr;
  }
  return atom_cache_insert(d, object, d.table->DestroyPolyline);
}

// False when the colour sequence could not be prepared (the draw ends).
bool draw_symbols(AtomDraw &d, const GrPolylineView &p) {
  JIX_VPTR sym = atom_value(p.psymbol);
  JIX_VPTR data = atom_value(p.data);
  if (!sym || !data || sym->type != JIX_TYP_OBJREF || !(data->flags & JIX_VAR_ARRAY)) return true;
  JIX_MEMINT ns = 0;
  char *ids_data = nullptr;
  JIX_VarGetData(sym, &ns, &ids_data, 0);
  if (ns <= 0) return true;
  // A copy: drawing a symbol may run code that changes the list.
  std::vector<JIX_HVID> ids(static_cast<size_t>(ns));
  std::memcpy(ids.data(), ids_data, ids.size() * sizeof(JIX_HVID));
  const JIX_ARRAY *a = data->value.arr;
  const int n_coords = static_cast<int>(a->dim[0]);
  const JIX_LONG n_vertices = static_cast<JIX_LONG>(a->n_elts / a->dim[0]);
  // The vertices as DOUBLE, by the type of the array held.
  std::vector<double> xyz(static_cast<size_t>(n_vertices) * 3, 0.0);
  for (JIX_LONG i = 0; i < n_vertices; ++i)
    for (int k = 0; k < n_coords && k < 3; ++k)
      xyz[static_cast<size_t>(i) * 3 + static_cast<size_t>(k)] =
          data->type == JIX_TYP_DOUBLE ? reinterpret_cast<const double *>(a->data)[i * n_coords + k]
                                       : reinterpret_cast<const float *>(a->data)[i * n_coords + k];
  const std::vector<JIX_LONG> order = visit_order(p, n_vertices);
  JIX_VPTR vc = atom_value(p.vertcolors);
  JIX_GR_COLOR colours{};
  JIX_DS_CRAYONS crayons{};
  if (vc) {
    JIX_igInitColorFromVPTR(&colours, vc, 0);
    if (!JIX_DSPrepareCrayons(&crayons, d.ctx, &colours, MSG_RET, nullptr)) return false;
  }
  for (size_t k = 0; k < order.size(); ++k) {
    if (!d.refresh()) return true;
    if (vc) {
      UCHAR rgba[4] = {0, 0, 0, 255};
      JIX_DSGetCrayonAt(&crayons, rgba, static_cast<JIX_LONG>(k), 0);
      d.table->SetColor(d.ctx, crayon_value(crayons, rgba), crayons.dst_indexed ? 1 : 0);
      if (colours.flags & JIX_GR_COLOR_F_ALPHA) {
        d.table->SetAlphaChannel(d.ctx, static_cast<float>(rgba[3] / 255.0));
        d.ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
      }
    }
    if (JIX_HEAPVAR *symbol = atom_live(ids[k % ids.size()]))
      JIX_igSymbolDrawSelf(symbol, d.dest, d.view, nullptr, nullptr, &xyz[static_cast<size_t>(order[k]) * 3],
                           n_coords, vc ? 0 : 1);
    if (d.refresh()) d.ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
  }
  return true;
}

void draw_labels(AtomDraw &d, const GrPolylineView &p, bool has_color, const JIX_GR_COLOR &color) {
  const auto *info = pointer_of<JIX_GR_LABEL_INFO>(p.label_info);
  JIX_VPTR labels = atom_value(p.label_objects);
  if (!info || !labels || d.ctx->quality == 0) return;
  // 1.
  UCHAR zero = 0;
  const UCHAR *own = &zero;
  JIX_MEMINT n_own = 1;
  if (JIX_VPTR v = atom_value(p.use_label_color)) {
    char *bytes = nullptr;
    JIX_VarGetData(v, &n_own, &bytes, 0);
    own = reinterpret_cast<const UCHAR *>(bytes);
    if (n_own < 1) {
      own = &zero;
      n_own = 1;
    }
  }
  JIX_GR_LABEL_OBJECTS summary{};
  if (!JIX_igLabelObjectsInit(labels, &summary)) return;
  const float alpha = gr_graphic_part(d.self)->alphachannel;
  const bool array = summary.is_array != 0;
  // Hidden polylines: the labelled record holding each label.
  JIX_MEMINT n_hide = 0;
  const UCHAR *hide = nullptr;
  if (JIX_VPTR ph = atom_value(p.parthide)) {
    char *bytes = nullptr;
    JIX_VarGetData(ph, &n_hide, &bytes, 0);
    hide = reinterpret_cast<const UCHAR *>(bytes);
  }
  const bool check_hide = info->part_index && hide && n_hide > 0 && info->labelled && info->n_labelled > 0;
  JIX_LONG64 record = 0, in_record = 0;
  JIX_LONG64 symbol_cursor = 0;
  const JIX_HVID self_id = d.self_id;
  // One text object carrying several labels as its strings draws them all
  // at once: the walk then visits its first label only.
  const JIX_LONG64 n_draw = array ? info->n_labels : std::min<JIX_LONG64>(info->n_labels, 1);
  for (JIX_LONG64 k = 0; k < n_draw; ++k) {
    if (!d.refresh() || pointer_of<JIX_GR_LABEL_INFO>(gr_polyline_part(d.self)->label_info) != info) return;
    const bool is_text = array ? info->text_flag[k] != 0 : info->text_flag[0] != 0;
    const JIX_LONG64 o = array ? info->object_index[k] : 0;
    if (!is_text) ++symbol_cursor;
    bool skip = false;
    if (check_hide) {
      while (record < info->n_labelled && in_record >= info->labelled[record].n_labels) {
        ++record;
        in_record = 0;
      }
      if (record < info->n_labelled) {
        JIX_LONG64 w = info->labelled[record].polyline;
        if (w > n_hide - 1) w = n_hide - 1;
        if (w >= 0 && hide[w]) skip = true;
      }
      ++in_record;
    }
    // The label colour is consumed in label order whether or not the label
    // is drawn.
    const JIX_GR_COLOR *label_colour = nullptr;
    if ((p.polylineflags & kPolylineLabelVertColor) && info->label_colors) label_colour = &info->label_colors[k];
    if (skip) continue;
    // Objects that no longer exist, or that are neither texts nor
    // symbols, are passed over.
    const JIX_HVID object = o >= 0 && o < summary.n_objects ? summary.objects[o] : 0;
    JIX_HEAPVAR *obj = atom_live(object);
    if (!obj || !(obj->flags & JIX_HV_OBJ)) continue;
    const bool obj_text = gr_is_text(obj);
    if (obj_text != is_text || (!obj_text && !gr_has_class(obj, kPredef_JIXGRSYMBOL))) continue;
    const bool keep_own = own[o % n_own] != 0;
    bool changed_colour = false;
    if (keep_own) {
      if (is_text) {
        JIX_GR_COLOR tc{};
        if (graphic_color(obj, tc)) {
          JIX_igSrcDestSetColor(d.sd, &tc);
          changed_colour = true;
        }
      } else {
        changed_colour = true;
      }
    } else if (label_colour) {
      JIX_igSrcDestSetColor(d.sd, label_colour);
      if (label_colour->flags & JIX_GR_COLOR_F_ALPHA)
        d.table->SetAlphaChannel(d.ctx, static_cast<float>(label_colour->c.rgba[3] / 255.0));
      changed_colour = true;
    }
    d.ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
    if (is_text) {
      draw_text(object, d);
    } else if (info->symbol_position && symbol_cursor >= 1 && symbol_cursor <= info->n_symbol_labels) {
      const JIX_LONG64 s = symbol_cursor - 1;
      JIX_igSymbolDrawSelf(obj, d.dest, d.view, info->symbol_direction + 3 * s, info->symbol_up + 3 * s,
                           info->symbol_position + 3 * s, 3, keep_own ? 1 : 0);
    }
    if (!d.refresh()) return;
    d.ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
    if (changed_colour && has_color) {
      JIX_igSrcDestSetColor(d.sd, &color);
      d.table->SetAlphaChannel(d.ctx, alpha);
    }
    if (!atom_live(self_id)) return;
  }
}

}  // namespace

void gr_polyline_drawself(int, JIX_VPTR argv[], char *) {
  AtomDraw d;
  if (!atom_draw_begin(argv, JIX_igPolylineRestore, d)) return;
  // Shared data changed by another user: ranges, precision and the
  // connectivity follow the array now held before anything is built.
  polyline_sync_shared_data(d.self);
  if (!d.refresh()) return;
  // 1.
  JIX_GR_CACHE_ENTRY *entry = atom_draw_entry(d);
  if (!d.refresh()) return;
  // 2.
  int changed = 0;
  JIX_igPolylineLabelsUpdate(d.self, d.dest, d.view, &changed, MSG_RET, nullptr);
  if (!d.refresh()) return;
  if (changed && entry) {
    JIX_igSrcDestDestroyAll(d.self_id, MSG_RET, nullptr);
    if (!d.refresh()) return;
    JIX_igGraphicSetDirty(d.self, 0);
    entry = nullptr;
  }
  // 3.
  if (gr_polyline_part(d.self)->polylineflags & kPolylineColorsStale) {
    JIX_igPolylineLabelColors(d.self);
    if (!d.refresh()) return;
  }
  // 4.
  {
    const GrPolylineView &p = *gr_polyline_part(d.self);
    if (entry && (p.vertcolors || p.partcolors) && atom_palette_changed(d, entry)) {
      atom_drop_entry(d, entry);
      entry = nullptr;
      if (!d.refresh()) return;
    }
  }
  // 5.
  if (!entry) {
    entry = build_device_polyline(d);
    if (!d.refresh()) return;
  }
  // 6.
  if (!entry || !entry->object) return;
  const GrPolylineView p = *gr_polyline_part(d.self);
  JIX_GR_COLOR color{};
  const bool has_color = graphic_color(d.self, color);
  d.table->PushName(d.ctx, static_cast<JIX_LONG>(d.self_id));
  d.table->SetLighting(d.ctx, 0, 0);
  d.table->SetStyle(d.ctx, 1);
  d.table->SetThick(d.ctx, p.thick);
  d.table->SetShading(d.ctx, p.shading);
  d.table->SetAntialias(d.ctx, p.antialias);
  if (JIX_GrSetLineStyleMask(p.linestyle, d.table, d.ctx) && p.linestyle != 6)
    d.table->DrawPolyline(d.ctx, entry->object, MSG_RET, nullptr);
  JIX_GrSetLineStyleMask(JIX_GR_LINESTYLE_SOLID, d.table, d.ctx);
  d.table->SetThick(d.ctx, 1.0f);
  // Without a colour table for the vertex colours the draw ends after the
  // line.
  if (!draw_symbols(d, p) || !d.refresh()) {
    atom_draw_end(d);
    return;
  }
  if (has_color) JIX_igSrcDestSetColor(d.sd, &color);
  d.table->SetAlphaChannel(d.ctx, gr_graphic_part(d.self)->alphachannel);
  draw_labels(d, *gr_polyline_part(d.self), has_color, color);
  atom_draw_end(d);
}

}  // namespace jix
