// JIXgrVolume drawing: the selection box, the low-quality wireframe and the
// ray-cast image, with the two inputs only drawing needs: the lighting table
// from the view's directional lights and the distance map that lets the
// kernels jump over transparent space.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "export/jix_ogmesa_polygon.h"
#include "export/jix_ogmesa_polyline.h"
#include "ograph/atoms/volume/gvolume.hpp"
#include "ograph/atoms/volume/volrender.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/light.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"

namespace jix {
namespace {

// A block from the allocator, freed with its purpose text.
class MemBlock {
 public:
  // A failed allocation leaves p_ null, so users must test get() first; the destructor skips a
  // null block.
  MemBlock(size_t n, const char *tag) : tag_(tag), p_(JIX_MemAlloc(n, tag, MSG_RET)) {}
  MemBlock(const MemBlock &) = delete;
  MemBlock &operator=(const MemBlock &) = delete;
  ~MemBlock() {
    if (p_) JIX_MemFree(p_, tag_, MSG_RET);
  }
  template <class T> T *get() const { return static_cast<T *>(p_); }

 private:
  const char *tag_;
  void *p_;
};

// The eight box corners: bit 0 of i picks upper x + 1, bit 1 y, bit 2 z.
void box_corners(const GrVolumeView &v, float out[24]) {
  // Bounds are inclusive voxel indices, hence the + 1 for the far side: bounds 0 and 63 give
  // corners at 0 and 64. Corner 5, binary 101, takes upper x, lower y and upper z.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k)
      out[3 * i + k] = static_cast<float>((i >> k) & 1 ? v.bounds[3 + k] + 1 : v.bounds[k]);
}

void draw_selection_box(JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, JIX_HVID id, const GrVolumeView &v) {
  static JIX_LONG conn[30] = {4, 0, 2, 3, 1, 4, 0, 1, 5, 4, 4, 1, 3, 7, 5,
                              4, 3, 2, 6, 7, 4, 0, 4, 6, 2, 4, 4, 5, 7, 6};
  float corners[24];
  box_corners(v, corners);
  JIX_ERRSTATE es{};
  // The volume's id is on the name stack while the box is drawn. The pop below must match it even
  // when no polygon could be created.
  table->PushName(ctx, static_cast<JIX_LONG>(id));
  table->SetStyle(ctx, 2);
  table->SetCulling(ctx, 2);
  JIX_GR_POLYGON_DESC desc{};
  desc.vertices = corners;
  desc.vertex_type = 0;
  desc.dimension = 3;
  desc.n_vertices = 8;
  desc.conn = conn;
  desc.conn_length = 30;
  if (void *poly = table->CreatePolygon(ctx, &desc, 0, MSG_RET, &es)) {
    table->DrawPolygon(ctx, poly, MSG_RET, &es);
    table->DestroyPolygon(ctx, poly, MSG_RET, &es);
  }
  table->SetCulling(ctx, 0);
  table->PopName(ctx);
}

void draw_wireframe(JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, JIX_GR_SRCDEST_DATA *sd, const GrVolumeView &v,
                    float alpha) {
  // Polylines as a count and corner numbers: 1-3-2, 4-5-7-6-4, 1-5, 2-6 and 3-7, the nine edges
  // that don't touch corner 0. The three that do are drawn apart, x in red, y in green and z in
  // blue.
  static JIX_LONG far_edges[19] = {3, 1, 3, 2, 5, 4, 5, 7, 6, 4, 2, 1, 5, 2, 2, 6, 2, 3, 7};
  static JIX_LONG x_edge[3] = {2, 0, 1}, y_edge[3] = {2, 0, 2}, z_edge[3] = {2, 0, 4};
  float corners[24];
  box_corners(v, corners);
  JIX_ERRSTATE es{};
  table->SetLighting(ctx, 0, 0);
  table->SetStyle(ctx, 1);
  table->SetAntialias(ctx, 0);
  const auto byte = [](float f) { return static_cast<UCHAR>(static_cast<int>(f)); };
  const UCHAR ambient[3] = {byte(v.ambient[0]), byte(v.ambient[1]), byte(v.ambient[2])};
  const struct {
    UCHAR rgb[3];
    JIX_LONG *conn;
    JIX_LONG n;
  } lines[4] = {{{ambient[0], ambient[1], ambient[2]}, far_edges, 19},
                {{255, 0, 0}, x_edge, 3},
                {{0, 255, 0}, y_edge, 3},
                {{0, 0, 255}, z_edge, 3}};
  for (int i = 0; i < 4; ++i) {
    JIX_GR_COLOR c{};
    c.c.rgba[0] = lines[i].rgb[0];
    c.c.rgba[1] = lines[i].rgb[1];
    c.c.rgba[2] = lines[i].rgb[2];
    c.c.rgba[3] = 255;
    JIX_igSrcDestSetColor(sd, &c);
    if (i == 0) table->SetAlphaChannel(ctx, alpha);
    JIX_GR_POLYLINE_DESC desc{};
    desc.vertices = corners;
    desc.vertex_type = 0;
    desc.dimension = 3;
    desc.n_vertices = 8;
    desc.conn = lines[i].conn;
    desc.conn_length = lines[i].n;
    desc.strip = 1;
    if (void *pl = table->CreatePolyline(ctx, &desc, 0, MSG_RET, &es)) {
      table->DrawPolyline(ctx, pl, MSG_RET, &es);
      table->DestroyPolyline(ctx, pl, MSG_RET, &es);
    }
  }
  table->SetAlphaChannel(ctx, 1.0f);
}

// The background colour of the view as RGB bytes.
void background_of(JIX_DS_CONTEXT *ctx, const JIX_GR_VIEW_DATA &view, UCHAR out[3]) {
  out[0] = out[1] = out[2] = 0;
  JIX_HEAPVAR *cv = volume_live(view.color);
  if (!cv) return;
  JIX_GR_COLOR c{};
  JIX_igInitColorFromVPTR(&c, &cv->var, 1);
  if (c.flags & JIX_GR_COLOR_F_INDEX) {
    UCHAR *lut = nullptr;
    JIX_LONG n = 0;
    int allocated = 0;
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_RET, nullptr);
    if (!lut || n <= 0) return;
    UCHAR rgba[4] = {0, 0, 0, 255};
    JIX_igPaletteLUTColor(lut, n, c.c.index, rgba);
    std::memcpy(out, rgba, 3);
    if (allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  } else {
    std::memcpy(out, c.c.rgba, 3);
  }
}

// The indexed-colour output: the image blended over the pixels on screen
// through the lookup table and dithered into the palette.
void draw_indexed(JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, UCHAR *rgba, int w, int h) {
  JIX_ERRSTATE es{};
  JIX_GR_IMAGE_DESC desc{};
  desc.width = w;
  desc.height = h;
  desc.channels = 1;
  desc.row_length = w;
  int free_read = 0;
  auto *screen = static_cast<UCHAR *>(table->ReadImage(ctx, &desc, &free_read, MSG_RET, &es));
  if (!screen) return;
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int lut_allocated = 0;
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &lut_allocated, MSG_RET, nullptr);
  if (lut && n > 0) {
    const JIX_MEMINT count = static_cast<JIX_MEMINT>(w) * h;
    for (JIX_MEMINT p = 0; p < count; ++p) {
      // Screen indices past the end of the table are clamped so the lookup below stays inside it.
      // The table is planar, all n reds, then greens, then blues, so green of entry i is at n + i.
      const JIX_LONG i = std::min<JIX_LONG>(screen[p], n - 1);
      // draw_image has already turned the alpha byte into opacity. With a = 128, image 200 and
      // screen 100 the blend is (200 * 128 + 100 * 127) / 255 = 150.
      const int a = rgba[4 * p + 3];
      for (int c = 0; c < 3; ++c)
        rgba[4 * p + c] = static_cast<UCHAR>((rgba[4 * p + c] * a + lut[c * n + i] * (255 - a)) / 255);
    }
    UCHAR *inv = nullptr;
    JIX_DSGetCurrentInvTable(ctx, &inv, MSG_RET, nullptr);
    if (inv) {
      // The screen buffer doubles as the dither target, its old indices having been used by the
      // blend. With no inverse table it is drawn back as read.
      const JIX_DS_IMAGE src{rgba, w, h, 4, 4 * w, 0, JIX_TYP_BYTE};
      JIX_DS_IMAGE dst{screen, w, h, 1, w, 0, JIX_TYP_BYTE};
      JIX_DSDitherImage(&src, &dst, lut, n, inv, MSG_RET, nullptr);
    }
    JIX_GR_IMAGE_DESC index{};
    index.data = screen;
    index.width = w;
    index.height = h;
    index.channels = 1;
    index.row_length = w;
    index.format = 1;
    const JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {0, 0xFFFFFF, 0, 0, 0, 0, 0, 0};
    if (void *img = table->CreateImage(ctx, &index, nullptr, opts, MSG_RET, &es)) {
      const float where[6] = {0, 0, 0.5f, static_cast<float>(w), static_cast<float>(h), 0.5f};
      table->DrawImage(ctx, img, where, nullptr, &es);
      table->DestroyImage(ctx, img, MSG_RET, &es);
    }
    if (lut_allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  }
  if (free_read) JIX_MemFree(screen, "image bits", MSG_RET);
}

void draw_image(JIX_HEAPVAR *self, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx) {
  const JIX_HVID id = self->hvid, dest_id = dest->hvid, view_id = view->hvid;
  // 1, 2.
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) return;
  table->SetAlphaChannel(ctx, 1.0f);
  // 3.
  if ((gr_volume_part(self)->volumeflags & kVolHintEdm) && !gr_volume_part(self)->edm_volume) {
    // The map is built only when the hint asks for one and none exists, then reused while
    // edm_volume stays set. The call creates heap variables, so the three objects are looked up
    // again.
    JIX_igVolumeUpdateEDM(self, 0);
    if (!(self = volume_live(id)) || !(dest = volume_live(dest_id)) || !(view = volume_live(view_id))) return;
  }
  const GrVolumeView v = *gr_volume_part(self);
  // 4.
  JIX_VOLUME_RENDER_REQUEST req{};
  req.volume = gr_volume_part(self);
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    req.data[i] = volume_channel(v, i);
    any |= req.data[i] != nullptr;
  }
  const char *missing = nullptr;
  // Mode 0 needs DATA0, mode 1 DATA0 and DATA1, and mode 2 all four; the first gap found goes into
  // the message.
  const int select = volume_select(v);
  if (!any)
    missing = "Object";
  else if (!req.data[0])
    missing = "DATA0";
  else if (select >= 1 && !req.data[1])
    missing = "DATA1";
  else if (select == 2 && !req.data[2])
    missing = "DATA2";
  else if (select == 2 && !req.data[3])
    missing = "DATA3";
  if (missing) {
    JIX_Message(JIX_M_GR2_VOL_NODATA, MSG_RET, missing);
    return;
  }
  // 5.
  std::vector<JIX_HVID> path;
  for (JIX_LONG64 i = 0; i < ctx->alias.count; ++i) path.push_back(static_cast<JIX_HVID>(ctx->alias.ids[i]));
  double ctm[16], proj[16];
  JIX_igGraphicGetCTM(self, view, 0, ctm, path.empty() ? nullptr : path.data(),
                      static_cast<JIX_MEMINT>(path.size()));
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  const JIX_GR_VIEW_DATA vd = *gr_view_part(view);
  JIX_igViewGetProjMat(&vd, sd, proj, 0);
  JIX_MMMatMult_d(ctm, proj, req.m);
  // A singular matrix gives a zero inverse instead of stopping the draw. The inverse must be taken
  // before the two transposes, which put both matrices in row-times-column form. ctm and proj stay
  // untransposed, and steps 11 and 14 rely on that.
  if (!JIX_MMInvertMat_d(req.m, req.minv)) std::memset(req.minv, 0, sizeof req.minv);
  JIX_MMTranspose_d(req.m);
  JIX_MMTranspose_d(req.minv);
  // 6. An empty viewport draws nothing.
  const int vx = static_cast<int>(ctx->viewport[0]), vy = static_cast<int>(ctx->viewport[1]);
  const int w = static_cast<int>(ctx->viewport[2]), h = static_cast<int>(ctx->viewport[3]);
  if (w < 1 || h < 1) return;
  const float where[6] = {static_cast<float>(vx),     static_cast<float>(vy),     0.5f,
                          static_cast<float>(vx + w), static_cast<float>(vy + h), 0.5f};
  // 7.
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  MemBlock image(pixels * 4, "Volume rendering buffer");
  if (!image.get<UCHAR>()) return;
  const float rect[4] = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  // 8.
  JIX_ERRSTATE es{};
  int free_depth = 0;
  float *depth = nullptr;
  if (v.volumeflags & kVolZBuffer)
    depth = static_cast<float *>(table->ReadDepthBuffer(ctx, rect, &free_depth, MSG_RET, &es));
  // 9.
  std::vector<int32_t> light;
  if (v.volumeflags & kVolLighting) {
    VolumeLightList lights;
    JIX_igVolumeCollectLights(view_id, &lights, view, nullptr, 0);
    if (lights.count > 0) {
      try {
        // Three blocks of 32768 entries, the size IgVolume_build_light_table writes. If the memory
        // isn't there the table stays empty, req.light is null and the renderer gets no light
        // table.
        light.resize(3 * 32768);
        IgVolume_build_light_table(light.data(), req.minv, lights.count, lights.directions.data(),
                                   lights.zeros.data(), lights.colors.data(), v.ambient,
                                   (v.volumeflags & kVolTwoSided) ? 1 : 0);
      } catch (const std::bad_alloc &) {
        light.clear();
      }
    }
  }
  // 10.
  UCHAR *buf = image.get<UCHAR>();
  // The fourth byte holds transparency during rendering, so 255 means nothing hit yet. Step 16
  // flips it to opacity: a pixel the renderer leaves alone ends as 0 and doesn't cover the
  // background.
  for (size_t p = 0; p < pixels; ++p) {
    buf[4 * p] = buf[4 * p + 1] = buf[4 * p + 2] = 0;
    buf[4 * p + 3] = 255;
  }
  // 11.
  const int enabled = ctx->clip_plane_count;
  const int n = std::min(enabled, 6);
  req.clip.count = 0;
  if (n > 0) {
    double planes[6][4];
    // With row vectors a plane moves into volume space by multiplying it with ctm. If ctm shifts x
    // by 10, the plane (1, 0, 0, -15) becomes (1, 0, 0, -5), so x = 15 in view space is x = 5 in
    // the volume.
    table->GetClipPlanes(ctx, 0, n, &planes[0][0]);
    for (int i = 0; i < n; ++i)
      for (int r = 0; r < 4; ++r)
        req.clip.planes[i][r] = ctm[r * 4] * planes[i][0] + ctm[r * 4 + 1] * planes[i][1] +
                                ctm[r * 4 + 2] * planes[i][2] + ctm[r * 4 + 3] * planes[i][3];
    req.clip.count = static_cast<int16_t>(n);
  }
  if (enabled >= 1) {
    // The planes go to the renderer in req.clip, while the finished image is a flat rectangle at
    // fixed depth that the device planes would cut in the wrong place. enabled keeps the count for
    // step 19.
    table->DisableClipPlanes(ctx, 0, enabled);
    ctx->clip_plane_count = 0;
  }
  // 12.
  const int depth_test = table->GetDepthTest(ctx);
  table->SetDepthTest(ctx, 0);
  // 13, 14.
  background_of(ctx, vd, req.background);
  for (int i = 0; i < 2; ++i) {
    // Turns a view depth into the normalised depth the projection gives it, z over w. With a cue
    // of 0.5 and an eye z of 4, t is -4.5; in a parallel projection w is 1 and the result is
    // linear in t.
    const double t = -(v.depth_cue[i] + vd.eye[2]);
    req.cue[i] = static_cast<float>((t * proj[10] + proj[14]) / (t * proj[11] + proj[15]));
  }
  // 15.
  req.image = buf;
  // The same buffer is handed to WriteDepthBuffer in step 18 after rendering, so depths the
  // renderer stores in it reach the device. It is null without the ZBUFFER flag or when the read
  // failed.
  req.depth = depth;
  req.width = w;
  req.height = h;
  req.light = light.empty() ? nullptr : light.data();
  req.quality = ctx->quality;
  if (!(self = volume_live(id))) return;
  req.volume = gr_volume_part(self);
  if (!JIX_igVolumeRender(&req)) JIX_Message(JIX_M_INTERR, MSG_RET, "volume rendering operation failed");
  // 16.
  for (size_t p = 0; p < pixels; ++p) buf[4 * p + 3] = static_cast<UCHAR>(255 - buf[4 * p + 3]);
  // 17.
  if (ctx->color_model == 1) {
    draw_indexed(table, ctx, buf, w, h);
  } else {
    JIX_GR_IMAGE_DESC desc{};
    desc.data = buf;
    desc.width = w;
    desc.height = h;
    desc.channels = 4;
    desc.row_length = 4 * w;
    desc.data_type = JIX_TYP_BYTE;
    const JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {0x430, 0xFFFFFF, 0, 0, 0, 0, 0, 0};
    if (void *img = table->CreateImage(ctx, &desc, nullptr, opts, MSG_RET, &es)) {
      table->DrawImage(ctx, img, where, nullptr, &es);
      table->DestroyImage(ctx, img, MSG_RET, &es);
    }
  }
  // 18.
  if (depth)
    table->WriteDepthBuffer(ctx, depth, rect, &free_depth);
  else
    free_depth = 0;
  // 19.
  table->SetDepthTest(ctx, depth_test);
  if (enabled >= 1) {
    ctx->clip_plane_count = static_cast<int16_t>(enabled);
    table->EnableClipPlanes(ctx, 0, enabled);
  }
  // 20.
  if (free_depth && depth) JIX_MemFree(depth, "z buffer", MSG_RET);
  if ((self = volume_live(id))) JIX_igGraphicSetDirty(self, 0);
}

}  // namespace

// Selection takes precedence over quality: a selection pass gets the solid box, quality 0 the
// wireframe and the rest the image. A wrong argument class jumps out, while a failed restore or a
// vanished object returns with nothing drawn.
void gr_volume_drawself(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_LONGJMP);
  if (!gr_is_view(view)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "2", "JIXgrView");
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  if (!JIX_igVolumeRestore(self, MSG_RET, nullptr)) return;
  if (!(self = volume_live(id)) || !(dest = volume_live(dest_id)) || !(view = volume_live(view_id))) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = sd ? srcdest_table(dest, sd) : nullptr;
  JIX_DS_CONTEXT *ctx = sd ? srcdest_context(dest, sd) : nullptr;
  if (!table || !ctx) {
    JIX_Message(JIX_M_GR2_NORENDERER, MSG_RET);
    return;
  }
  const GrVolumeView v = *gr_volume_part(self);
  if (ctx->flags & JIX_DS_CTX_F_SELECT)
    draw_selection_box(table, ctx, id, v);
  else if (ctx->quality == 0)
    draw_wireframe(table, ctx, sd, v, gr_graphic_part(self)->alphachannel);
  else
    draw_image(self, dest, view, table, ctx);
}

}  // namespace jix

using namespace jix;

// Walks the tree depth first and appends each directional light that isn't hidden. A hidden
// component cuts off everything below it. The three lists gain three floats per light, in step
// with count, because the table builder indexes them together.
void JIX_igVolumeCollectLights(JIX_HVID node, VolumeLightList *lights, JIX_HEAPVAR *view, const JIX_HVID *path,
                               JIX_MEMINT path_length) {
  JIX_HEAPVAR *obj = volume_live(node);
  if (!obj || !(obj->flags & JIX_HV_OBJ) || !gr_is_component(obj)) return;
  if (gr_component_part(obj)->hide) return;
  if (gr_is_container(obj)) {
    struct Child {
      JIX_HVID item;
      JIX_LONG flags;
    };
    // The children are copied out first, so the recursion runs after the container walk has ended
    // and not inside it.
    std::vector<Child> children;
    JIX_containerWalk(
        obj,
        [](ContainerNode *n, void *user) {
          static_cast<std::vector<Child> *>(user)->push_back({n->item, n->flags});
          return 2;
        },
        &children);
    for (const Child &c : children) {
      if (c.flags & kNodeAlias) {
        // Only an alias step lengthens the path, by the id of the container holding it. The longer
        // path is a separate copy, so siblings keep the caller's.
        std::vector<JIX_HVID> longer(path, path + path_length);
        longer.push_back(node);
        JIX_igVolumeCollectLights(c.item, lights, view, longer.data(), static_cast<JIX_MEMINT>(longer.size()));
      } else {
        JIX_igVolumeCollectLights(c.item, lights, view, path, path_length);
      }
    }
    return;
  }
  if (!gr_is_light(obj)) return;
  const GrLightView l = *gr_light_part(obj);
  if (l.type != kLightDirectional) return;
  // White stands unless the colour is a byte array of at least three elements, so a palette index
  // gives white light.
  float colour[3] = {255, 255, 255};
  if (JIX_VPTR cv = JIX_igGraphicGetColorVar(obj);
      cv && (cv->flags & JIX_VAR_ARRAY) && cv->type == JIX_TYP_BYTE && cv->value.arr->n_elts >= 3)
    for (int k = 0; k < 3; ++k) colour[k] = cv->value.arr->data[k];
  double m[16];
  JIX_igGraphicGetCTM(obj, view, 0, m, path, path_length);
  double d[3];
  // A direction uses just the upper 3 x 3 part; the translation in m[12] to m[14] must not move
  // it.
  for (int j = 0; j < 3; ++j) d[j] = l.direction[0] * m[j] + l.direction[1] * m[4 + j] + l.direction[2] * m[8 + j];
  for (int k = 0; k < 3; ++k) {
    lights->colors.push_back(colour[k] * l.intensity);
    lights->zeros.push_back(0.0f);
  }
  lights->directions.push_back(static_cast<float>(-d[0]));
  lights->directions.push_back(static_cast<float>(-d[1]));
  lights->directions.push_back(static_cast<float>(d[2]));
  ++lights->count;
}

extern "C" {

// Fills a table of light per quantised normal, red in entries 0 to 32767, then green, then blue.
// The index packs 5 bits each of x, y and z, x highest. Values are fixed point with 256 standing
// for 1.0. table must hold 3 * 32768 entries, and lights past the ninth are ignored.
int32_t *IgVolume_build_light_table(int32_t *table, const double minv[16], int count, const float *directions,
                                    const float *zeros, const float *colors, const float ambient[3], int two_sided) {
  if (!table) return nullptr;
  const int n = std::min(count, 9);
  double L[9][3];
  for (int i = 0; i < n; ++i) {
    const float *d = directions + 3 * i;
    double len = 0;
    for (int k = 0; k < 3; ++k) {
      L[i][k] = d[0] * minv[k * 4] + d[1] * minv[k * 4 + 1] + d[2] * minv[k * 4 + 2];
      len += L[i][k] * L[i][k];
    }
    len = std::sqrt(len);
    if (len > 0) {
      for (double &c : L[i]) c /= len;
    } else {
      // A zero direction, which a zeroed minv also produces, can't be normalised and becomes (0,
      // 0, 1).
      L[i][0] = L[i][1] = 0;
      L[i][2] = 1;
    }
  }
  int D[32];
  // Decodes 5 bits as a signed step: 0 to 16 stay, 17 becomes -15 and 31 becomes -1.
  for (int k = 0; k < 32; ++k) D[k] = k <= 16 ? k : k - 32;
  for (int c = 0; c < 32768; ++c) {
    // Index 31 has only z bits and gives (0, 0, -4), normalised to (0, 0, -1), so the factor 4
    // drops out. Index 0 has no direction and keeps ambient light alone.
    double N[3] = {4.0 * D[(c >> 10) & 31], 4.0 * D[(c >> 5) & 31], 4.0 * D[c & 31]};
    double out[3] = {ambient[0] / 255.0, ambient[1] / 255.0, ambient[2] / 255.0};
    const double len2 = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    if (len2 > 0) {
      const double len = std::sqrt(len2);
      for (double &x : N) x /= len;
      for (int i = 0; i < n; ++i) {
        double e = N[0] * L[i][0] + N[1] * L[i][1] + N[2] * L[i][2];
        e = two_sided ? std::fabs(e) : std::max(e, 0.0);
        for (int k = 0; k < 3; ++k) out[k] += zeros[3 * i + k] / 255.0 + e * colors[3 * i + k] / 255.0;
      }
    }
    // Ambient 51 plus a white light at cosine 0.5 sums to 0.7 and is stored as 179.
    for (int k = 0; k < 3; ++k) table[32768 * k + c] = static_cast<int32_t>(std::min(out[k], 255.0) * 256);
  }
  return table;
}

// Works in place. On entry 0 marks voxels to visit and 255 clear ones; on return each inner voxel
// holds its distance to the nearest 0, in steps to any of the 26 neighbours, capped at 255. The
// first pass carries distances towards higher indices and the second brings them back, so both are
// needed.
void JIX_igVolumeDistanceTransform(UCHAR *vol, const JIX_LONG dims[3]) {
  const JIX_MEMINT dx = dims[0], dy = dims[1], dz = dims[2];
  if (dx <= 0 || dy <= 0 || dz <= 0) return;
  const JIX_MEMINT row = dx, plane = dx * dy;
  JIX_MEMINT offs[26];
  int n = 0;
  for (int k = -1; k <= 1; ++k)
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i)
        if (i || j || k) offs[n++] = i + j * row + k * plane;
  auto relax = [&](JIX_MEMINT p) {
    if (!vol[p]) return;
    int best = 255;
    for (JIX_MEMINT o : offs) best = std::min<int>(best, vol[p + o]);
    // A voxel next to a 0 becomes 1, one behind it 2. The inner minimum keeps the sum within a
    // byte: with all neighbours at 255 the result is 1 + 254 = 255.
    vol[p] = static_cast<UCHAR>(std::min(255, 1 + std::min(254, best)));
  };
  for (JIX_MEMINT z = 1; z < dz - 1; ++z)
    for (JIX_MEMINT y = 1; y < dy - 1; ++y)
      for (JIX_MEMINT x = 1; x < dx - 1; ++x) relax(x + y * row + z * plane);
  for (JIX_MEMINT z = dz - 2; z >= 1; --z)
    for (JIX_MEMINT y = dy - 2; y >= 1; --y)
      for (JIX_MEMINT x = dx - 2; x >= 1; --x) relax(x + y * row + z * plane);
  // The outer layer was left out of the passes because relax reads one voxel to every side; it
  // gets distance 0 here. A volume under three voxels along any axis has no inner part and becomes
  // all 0.
  for (JIX_MEMINT z = 0; z < dz; ++z)
    for (JIX_MEMINT y = 0; y < dy; ++y)
      for (JIX_MEMINT x = 0; x < dx; ++x)
        if (x == 0 || y == 0 || z == 0 || x == dx - 1 || y == dy - 1 || z == dz - 1)
          vol[x + y * row + z * plane] = 0;
}

// Deletes the map on request or when the hint is off. Otherwise it refills the map from the
// current channels and opacity tables, with a new array when the element count differs.
void JIX_igVolumeUpdateEDM(JIX_HEAPVAR *obj, int discard) {
  const JIX_HVID id = obj->hvid;
  GrVolumeView *v = gr_volume_part(obj);
  if (discard || !(v->volumeflags & kVolHintEdm)) {
    const JIX_HVID gone = v->edm_volume;
    v->edm_volume = 0;
    if (volume_live(gone)) JIX_HeapVarDelete(gone, nullptr, 0);
    return;
  }
  if (v->limits[0] <= 0 || v->limits[1] <= 0 || v->limits[2] <= 0) return;
  const JIX_MEMINT count = static_cast<JIX_MEMINT>(v->limits[0]) * v->limits[1] * v->limits[2];
  JIX_HEAPVAR *map = volume_live(v->edm_volume);
  if (!map || !(map->var.flags & JIX_VAR_ARRAY) || map->var.value.arr->n_elts != count) {
    JIX_MEMINT dims[3] = {v->limits[0], v->limits[1], v->limits[2]};
    JIX_VPTR tmp = nullptr;
    JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_ZERO, &tmp);
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
    JIX_Deltmp(tmp);
    if (!hv || !(obj = volume_live(id))) return;
    v = gr_volume_part(obj);
    const JIX_HVID old = v->edm_volume;
    v->edm_volume = hv->hvid;
    // The new map is already installed when the old one goes, and the volume is looked up afresh
    // in case the delete took it away.
    if (volume_live(old)) JIX_HeapVarDelete(old, nullptr, 0);
    if (!(obj = volume_live(id))) return;
    v = gr_volume_part(obj);
    map = volume_live(v->edm_volume);
    if (!map) return;
  }
  UCHAR *out = map->var.value.arr->data;
  const UCHAR *c[4];
  for (int i = 0; i < 4; ++i) c[i] = volume_channel(*v, i);
  const UCHAR *o0 = v->opacitytable, *o1 = v->opacitytable + 256;
  const int select = volume_select(*v);
  for (JIX_MEMINT p = 0; p < count; ++p) {
    // In mode 1 a zero opacity in either channel makes the voxel clear; in mode 2 DATA3 alone
    // decides, through the first table; otherwise channel 0 does. A missing channel never marks a
    // voxel clear, so the map errs towards visiting it.
    bool clear = false;
    if (select == 1) {
      if (c[1] && o1[c[1][p]] == 0) clear = true;
      if (c[0] && o0[c[0][p]] == 0) clear = true;
    } else if (select == 2) {
      if (c[3] && o0[c[3][p]] == 0) clear = true;
    } else if (c[0] && o0[c[0][p]] == 0) {
      clear = true;
    }
    out[p] = clear ? 255 : 0;
  }
  JIX_igVolumeDistanceTransform(out, v->limits);
}

}  // extern "C"
