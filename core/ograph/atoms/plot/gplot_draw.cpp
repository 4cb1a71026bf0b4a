// JIXGRPLOT::DRAWSELF: the line array handed to the destination as one
// device polyline kept in its cache, drawn with the plot's thickness,
// antialiasing and line style, then the symbols at the averaged points.
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_gatoms.h"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/plot/gplot.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/attributes/symbol.hpp"

namespace jix {
namespace {

// Rebuilds the derived line array when the data is dirty or the array is absent, finds or creates
// the cached device polyline, draws it, and then places symbols. Calls that may run other code are
// followed by a refresh, after which the plot part is fetched again so that no earlier pointer is
// used. The symbol pass works on copies of the averaged points, ranges and symbol ids, and stops
// once the plot is no longer live. The polyline uses the clipped vertices, while the symbols use
// the unclipped averages and test the ranges themselves.
struct SymbolPoint {
  double xyz[3];
  bool valid;
};

}  // namespace

void gr_plot_drawself(int, JIX_VPTR argv[], char *) {
  AtomDraw d;
  // 1, 2.
  if (!atom_draw_begin(argv, JIX_igPlotRestore, d)) return;
  // 3.
  if (!gr_plot_part(d.self)->data) return;
  // The dirty flag is cleared only after the build and a successful refresh, so a draw that stops
  // in between leaves the plot dirty and the next draw builds again.
  if (igGraphicGetDataDirty(d.self)) {
    JIX_igPlotBuildLineArray(d.self);
    if (!d.refresh()) return;
    JIX_igGraphicSetDataChanged(d.self, 0);
  } else if (!gr_plot_part(d.self)->linedata) {
    JIX_igPlotBuildLineArray(d.self);
    if (!d.refresh()) return;
  }
  if (!gr_plot_part(d.self)->linedata) return;
  // 4.
  JIX_GR_CACHE_ENTRY *entry = atom_draw_entry(d);
  if (!d.refresh()) return;
  GrPlotView *p = gr_plot_part(d.self);
  // 5.
  if (entry && d.ctx->palette && atom_live(p->vertcolors) && atom_palette_changed(d, entry)) {
    // Colours taken from the old palette may be held in the cached polyline, so it is dropped; the
    // null entry makes step 6 create a new one. Without live vertex colours a palette change does
    // not matter here.
    atom_drop_entry(d, entry);
    entry = nullptr;
    if (!d.refresh()) return;
    p = gr_plot_part(d.self);
  }
  // Read only now, because a rebuild can free the block and put another in its place.
  auto *line = pointer_of<JIX_GR_PLOT_LINE_ARRAY>(p->linedata);
  // 6. The descriptor is in the precision the line array was built in.
  if (!entry) {
    JIX_GR_COLOR colours{};
    JIX_HEAPVAR *vc = atom_live(p->vertcolors);
    if (vc) JIX_igInitColorFromVPTR(&colours, &vc->var, 0);
    JIX_GR_POLYLINE_DESC desc{};
    desc.vertices = line->vertices;
    desc.precision = line->precision;
    desc.n_coords = 3;
    desc.n_vertices = line->n_vertices;
    desc.connectivity = line->conn;
    desc.conn_length = line->conn_length;
    desc.renderer_flag = 1;
    desc.vertex_colors = vc ? &colours : nullptr;
    JIX_ERRSTATE es{};
    void *object = d.table->CreatePolyline(d.ctx, &desc, 0, MSG_RET, &es);
    if (!object) return;
    entry = atom_cache_insert(d, object, d.table->DestroyPolyline);
    if (!entry || !d.refresh()) return;
    p = gr_plot_part(d.self);
  }
  // 7.
  if (!entry->object) return;
  void *object = entry->object;
  // 8.
  JIX_DS_TABLE *t = d.table;
  JIX_DS_CONTEXT *ctx = d.ctx;
  t->PushName(ctx, static_cast<JIX_LONG>(d.self_id));
  t->SetLighting(ctx, 0, 0);
  t->SetStyle(ctx, 1);
  t->SetShading(ctx, 0);
  t->SetThick(ctx, p->thick);
  t->SetAntialias(ctx, p->antialias);
  // A zero return skips only the polyline; the symbols below are still drawn.
  if (JIX_GrSetLineStyleMask(p->linestyle, t, ctx)) {
    JIX_ERRSTATE es{};
    t->DrawPolyline(ctx, object, MSG_RET, &es);
  }
  // Back to a solid line of thickness 1 before the symbols, which would otherwise start with the
  // plot's dash pattern and thickness.
  JIX_GrSetLineStyleMask(JIX_GR_LINESTYLE_SOLID, t, ctx);
  t->SetThick(ctx, 1.0f);
  // 9. The points are copied first: a symbol's draw may run code that
  // changes the plot.
  JIX_HEAPVAR *sym = atom_live(p->psymbol);
  if (d.refresh() && sym) {
    p = gr_plot_part(d.self);
    line = pointer_of<JIX_GR_PLOT_LINE_ARRAY>(p->linedata);
    const GrGraphicView *g = gr_graphic_part(d.self);
    const bool xr = (p->plotflags & kPlotXRange) != 0, yr = (p->plotflags & kPlotYRange) != 0;
    const double xrange[2] = {g->xrange[0], g->xrange[1]}, yrange[2] = {g->yrange[0], g->yrange[1]};
    // Stays empty when the line array has gone, which also keeps the symbol loop from running.
    std::vector<SymbolPoint> points(line ? static_cast<size_t>(line->n_groups) : 0);
    for (size_t i = 0; i < points.size(); ++i) {
      points[i].valid = line->valid[i] != 0;
      if (!points[i].valid) continue;
      for (int k = 0; k < 3; ++k)
        points[i].xyz[k] = line->precision ? static_cast<const double *>(line->averaged)[3 * i + k]
                                           : static_cast<const float *>(line->averaged)[3 * i + k];
    }
    JIX_MEMINT s = 0;
    char *ids_data = nullptr;
    JIX_VarGetData(&sym->var, &s, &ids_data, 0);
    const std::vector<JIX_HVID> ids(reinterpret_cast<JIX_HVID *>(ids_data),
                                    reinterpret_cast<JIX_HVID *>(ids_data) + s);
    JIX_HEAPVAR *vc = atom_live(p->vertcolors);
    JIX_GR_COLOR colours{};
    JIX_DS_CRAYONS crayons{};
    bool ok = true;
    if (vc) {
      JIX_igInitColorFromVPTR(&colours, &vc->var, 0);
      ok = JIX_DSPrepareCrayons(&crayons, ctx, &colours, 0, nullptr) != 0;
    }
    const JIX_HVID self_id = d.self_id;
    size_t j = 0;
    JIX_LONG c = 0;
    // The test for an empty id list also keeps the modulo below from dividing by zero.
    for (size_t i = 0; ok && i < points.size() && !ids.empty(); ++i) {
      const SymbolPoint &pt = points[i];
      const JIX_HVID symbol_id = ids[j];
      // The symbol advances for invalid points too, but the colour index c only for valid ones.
      // With 3 symbols and point 1 invalid, point 2 gets symbol 2 and colour 1, and point 3 gets
      // symbol 0 and colour 2. A point hidden by a range still uses up its colour.
      j = (j + 1) % ids.size();
      if (!pt.valid) continue;
      if (vc) {
        UCHAR rgba[4] = {0, 0, 0, 255};
        JIX_DSGetCrayonAt(&crayons, rgba, c++, 0);
        // The crayon is in the device's form: an index for an indexed
        // destination, else packed red, green, blue, alpha.
        const JIX_ULONG value = crayons.dst_indexed
                                    ? rgba[0]
                                    : static_cast<JIX_ULONG>(rgba[0]) | (static_cast<JIX_ULONG>(rgba[1]) << 8) |
                                          (static_cast<JIX_ULONG>(rgba[2]) << 16) |
                                          (static_cast<JIX_ULONG>(rgba[3]) << 24);
        t->SetColor(ctx, value, crayons.dst_indexed ? 1 : 0);
        if (colours.flags & JIX_GR_COLOR_F_ALPHA) {
          t->SetAlphaChannel(ctx, static_cast<float>(rgba[3] / 255.0));
          ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
        }
      }
      // Both limits are inclusive, and a range that was not given hides nothing.
      const bool hidden = (yr && (pt.xyz[1] < yrange[0] || pt.xyz[1] > yrange[1])) ||
                          (xr && (pt.xyz[0] < xrange[0] || pt.xyz[0] > xrange[1]));
      if (!hidden)
        if (JIX_HEAPVAR *symbol = atom_live(symbol_id)) {
          if (!d.refresh()) break;
          JIX_igSymbolDrawSelf(symbol, d.dest, d.view, nullptr, nullptr, pt.xyz, 3, vc ? 0 : 1);
        }
      ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
      if (!atom_live(self_id)) break;
    }
  }
  // 10.
  atom_draw_end(d);
}

}  // namespace jix
