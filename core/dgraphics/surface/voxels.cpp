// Volume projection: VOXEL_PROJ. One ray per computed pixel runs from the
// far side of the volume towards the viewer, clipped by the six faces of the
// volume and by the cutting planes; the samples along it are averaged, or
// the largest kept, or, with a colour-and-opacity table, composed back to
// front over the pixel's initial value. Pixels skipped by STEP are filled in
// by integer linear interpolation.
#include "dgraphics/surface/voxels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

constexpr float kFloatMax = 3.4028235e38f;
constexpr float kParallel = 1e-6f;  // a plane this close to parallel to the ray
constexpr int kMaxPlanes = 12;      // the six faces and up to six cutting planes

struct VoxelKeywords {
  JIX_LONG background[3];
  JIX_MEMINT n_background;
  float cut[24];
  JIX_MEMINT n_cut;
  JIX_LONG interpolate;
  JIX_LONG maximum;
  float step[3];
  JIX_MEMINT n_step;
  JIX_LONG64 xsize;
  JIX_LONG64 ysize;
  JIX_VPTR zbuffer;
  JIX_VPTR zpixels;
};
VoxelKeywords g_kw{};

const JIX_KW_ARR_DESC kBackgroundDesc = {g_kw.background, 3, 3, &g_kw.n_background};
const JIX_KW_ARR_DESC kCutDesc = {g_kw.cut, 1, 24, &g_kw.n_cut};
const JIX_KW_ARR_DESC kStepDesc = {g_kw.step, 1, 3, &g_kw.n_step};

const JIX_KW_ITEM kVoxelKeywords[] = {
    {"BACKGROUND", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kBackgroundDesc)},
    {"CUTTING_PLANE", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCutDesc)},
    {"INTERPOLATE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_kw.interpolate},
    {"MAXIMUM_INTENSITY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_kw.maximum},
    {"STEP", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kStepDesc)},
    {"XSIZE", JIX_TYP_LONG64, 1, 0, nullptr, &g_kw.xsize},
    {"YSIZE", JIX_TYP_LONG64, 1, 0, nullptr, &g_kw.ysize},
    {"ZBUFFER", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, &g_kw.zbuffer},
    {"ZPIXELS", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, &g_kw.zpixels},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// A clipping plane a x + b y + c z + d >= 0 in voxel indexes, and the rate e
// of its left side along the ray (0 when nearly parallel).
struct Plane {
  float n[3];
  float d;
  float e;
};

using Vec3 = std::array<float, 3>;

// The view of the screen in voxel space: the inverse transform, the axis
// scaling and the device size that normal x and y refer to.
struct View {
  float ti[16];  // row-major: normal data point = ti * normal screen point
  double s0[3], s1[3];
  double dev_x, dev_y;

  // The voxel point of a normal screen point (x, y, z).
  Vec3 voxel(double x, double y, double z) const {
    const double p[4] = {x, y, z, 1.0};
    double q[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) q[r] += double{ti[r * 4 + c]} * p[c];
    Vec3 v{};
    for (int k = 0; k < 3; ++k) v[k] = static_cast<float>((q[k] / q[3] - s0[k]) / s1[k]);
    return v;
  }
};

// An INT or BYTE copy (or v itself) of the ZBUFFER or ZPIXELS array, whose
// dimensions must be the result's.
JIX_VPTR image_keyword(JIX_VPTR v, int type, JIX_LONG64 xsize, JIX_LONG64 ysize, Temps &temps) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim != 2 || a->dim[0] != xsize || a->dim[1] != ysize)
    JIX_Message(JIX_M_ARRAY_2DDIMMISMATCH, MSG_LONGJMP, static_cast<int>(xsize), static_cast<int>(ysize),
                JIX_VarName(v));
  return nrdrv::converted(v, type, temps);
}

// The sample at p: the voxel containing it, or the trilinear interpolation
// of the eight around it, truncated. p lies inside the volume.
int sample(const UCHAR *vol, const JIX_MEMINT n[3], const Vec3 &p, bool interpolate) {
  JIX_MEMINT i[3];
  float f[3];
  for (int k = 0; k < 3; ++k) {
    // Rounding may put p a hair outside the volume: hold it to the voxels.
    const float c = std::clamp(p[k], 0.0f, static_cast<float>(n[k] - 1));
    i[k] = static_cast<JIX_MEMINT>(c);
    f[k] = c - static_cast<float>(i[k]);
  }
  const JIX_MEMINT plane = n[0] * n[1];
  const JIX_MEMINT at = i[0] + n[0] * i[1] + plane * i[2];
  if (!interpolate) return vol[at];
  // Neighbour offsets; none past the last voxel of an axis.
  JIX_MEMINT step[3] = {1, n[0], plane};
  for (int k = 0; k < 3; ++k)
    if (p[k] >= static_cast<float>(n[k] - 1)) {
      step[k] = 0;
      f[k] = 0;
    }
  float v = 0;
  for (int corner = 0; corner < 8; ++corner) {
    float w = 1;
    JIX_MEMINT off = at;
    for (int k = 0; k < 3; ++k) {
      const bool up = (corner >> k) & 1;
      w *= up ? f[k] : 1 - f[k];
      if (up) off += step[k];
    }
    v += w * vol[off];
  }
  return std::clamp(static_cast<int>(v), 0, 255);
}

// The pixels between computed ones, sx apart along a line of `count`
// intervals starting at p, `stride` apart: a + q, a + 2q, ... with q the
// difference over sx.
void fill_line(UCHAR *p, JIX_MEMINT stride, JIX_LONG64 sx, JIX_LONG64 count) {
  for (JIX_LONG64 m = 0; m < count; ++m, p += sx * stride) {
    const int a = p[0];
    const int q = (p[sx * stride] - a) / static_cast<int>(sx);
    for (JIX_LONG64 k = 1; k < sx; ++k) p[k * stride] = static_cast<UCHAR>(a + q * k);
  }
}

}  // namespace

void JIX_VoxelProjBounds(const JIX_MEMINT dims[3], const JIX_GR_ATTR *attr, const JIX_LONG64 size[2],
                         JIX_LONG64 box[4], float depth[2]) {
  depth[0] = 100;
  depth[1] = -100;
  for (int corner = 0; corner < 8; ++corner) {
    JIX_GR_POINT p{};
    p.f.x = static_cast<float>(corner & 1 ? dims[0] : 0);
    p.f.y = static_cast<float>(corner & 2 ? dims[1] : 0);
    p.f.z = static_cast<float>(corner & 4 ? dims[2] : 0);
    p.f.w = 1;
    // A corner that does not convert (a transform holding NaN) leaves the
    // output as it was: the sentinel depth tells it from a converted one.
    JIX_GR_POINT q{};
    q.i.z = std::numeric_limits<float>::quiet_NaN();
    JIX_GrConvertCoord(&p, JIX_COORD_DATA, &q, JIX_COORD_IDEVICE, 0, attr);
    if (std::isnan(q.i.z)) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
    box[0] = std::min<JIX_LONG64>(box[0], q.i.x);
    box[1] = std::min<JIX_LONG64>(box[1], q.i.y);
    box[2] = std::max<JIX_LONG64>(box[2], q.i.x);
    box[3] = std::max<JIX_LONG64>(box[3], q.i.y);
    depth[0] = std::min(depth[0], q.i.z);
    depth[1] = std::max(depth[1], q.i.z);
  }
  box[0] = std::max<JIX_LONG64>(box[0], 0);
  box[1] = std::max<JIX_LONG64>(box[1], 0);
  box[2] = std::min(box[2], size[0] - 1);
  box[3] = std::min(box[3], size[1] - 1);
  if (!(box[0] < box[2] && box[1] < box[3] && depth[0] < depth[1])) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
}

JIX_VPTR fun_voxel_proj(int argc, JIX_VPTR argv[], char *argk) {
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  JIX_GR_ATTR attr{};
  JIX_GrAttrFromPlotCom(&attr, plot);
  attr.transform = plot->t;
  const JIX_DEVICE &dev = gr_device_view();

  g_kw.xsize = dev.x_size;
  g_kw.ysize = dev.y_size;
  g_kw.step[0] = g_kw.step[1] = g_kw.step[2] = 1;
  KwFreeScope scope;
  JIX_VPTR plain[2] = {};
  const int n_plain = JIX_KWProcessByAddr(argc, argv, argk, kVoxelKeywords, plain, 1, &scope.kw_free);
  if (n_plain < 1 || n_plain > 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);

  JIX_EZ_ARG ez[2] = {};
  ez[0].allowed_dims = JIX_EZ_DIM_ARRAY(3);
  ez[0].allowed_types = 1u << JIX_TYP_BYTE;
  ez[0].access = JIX_EZ_ACCESS_R;
  ez[1].allowed_dims = JIX_EZ_DIM_ARRAY(2);
  for (int t : {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_LONG, JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_UINT, JIX_TYP_ULONG,
                JIX_TYP_LONG64, JIX_TYP_ULONG64})
    ez[1].allowed_types |= 1u << t;
  ez[1].access = JIX_EZ_ACCESS_R;
  ez[1].convert = JIX_TYP_BYTE;
  struct EzScope {
    int argc;
    JIX_VPTR *argv;
    JIX_EZ_ARG *ez;
    ~EzScope() { JIX_EzCallCleanup(argc, argv, ez); }
  };
  const EzScope ez_scope{n_plain, plain, ez};
  JIX_EzCall(n_plain, plain, ez);

  const JIX_ARRAY *va = ez[0].value.arr;
  const UCHAR *vol = va->data;
  const JIX_MEMINT n[3] = {va->dim[0], va->dim[1], va->dim[2]};
  // The whole pixel steps; one beyond the picture casts a single ray, and
  // NaN counts as 0 (refused below).
  const auto whole_step = [](float s) -> JIX_LONG64 {
    if (!(s >= 1)) return 0;
    return s >= 2147483647.0f ? JIX_LONG64{2147483647} : static_cast<JIX_LONG64>(s);
  };
  const JIX_LONG64 sx = whole_step(g_kw.step[0]);
  const JIX_LONG64 sy = whole_step(g_kw.step[1]);
  const JIX_LONG64 xsize = g_kw.xsize, ysize = g_kw.ysize;
  if (xsize < 1 || ysize < 1 || xsize > 0x7fffffff || ysize > 0x7fffffff)
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, xsize < 1 || xsize > 0x7fffffff ? "XSIZE" : "YSIZE");

  // The colour-and-opacity table.
  int planes = 1;
  bool composite = false;
  const UCHAR *colour[3] = {};
  float transparency[256] = {};
  const UCHAR *opacity = nullptr;
  if (n_plain == 2) {
    const JIX_ARRAY *ta = ez[1].value.arr;
    if (ta->dim[0] != 256 || (ta->dim[1] != 4 && ta->dim[1] != 2))
      JIX_Message(JIX_M_ARRAY_2DDIMMISMATCH, MSG_LONGJMP, 256, ta->dim[0] == 256 && ta->dim[1] < 3 ? 2 : 4,
                  JIX_VarName(plain[1]));
    composite = true;
    planes = ta->dim[1] == 4 ? 3 : 1;
    for (int k = 0; k < planes; ++k) colour[k] = ta->data + 256 * k;
    opacity = ta->data + 256 * planes;
    for (int v = 0; v < 256; ++v) transparency[v] = static_cast<float>(1.0 - opacity[v] / 255.0);
  }

  // The result and its initial content.
  Temps temps;
  JIX_VPTR result = nullptr;
  JIX_MEMINT dims[3] = {xsize, ysize, 3};
  UCHAR *image = reinterpret_cast<UCHAR *>(
      JIX_MakeTempArray(JIX_TYP_BYTE, planes == 3 ? 3 : 2, dims, JIX_ARR_FILL_ZERO, &result));
  temps.own(result);
  const JIX_MEMINT area = xsize * ysize;
  if (g_kw.zpixels) {
    const UCHAR *z = nrdrv::data<UCHAR>(image_keyword(g_kw.zpixels, JIX_TYP_BYTE, xsize, ysize, temps));
    if (planes == 1) {
      std::copy_n(z, area, image);
    } else {
      const UCHAR *map = JIX_ColorMapAddr();
      for (int k = 0; k < 3; ++k)
        for (JIX_MEMINT i = 0; i < area; ++i) image[k * area + i] = map[k * 256 + z[i]];
    }
  } else if (g_kw.n_background) {
    for (int k = 0; k < planes; ++k) std::fill_n(image + k * area, area, static_cast<UCHAR>(g_kw.background[k]));
  }
  const int16_t *zbuffer = nullptr;
  if (g_kw.zbuffer) zbuffer = nrdrv::data<int16_t>(image_keyword(g_kw.zbuffer, JIX_TYP_INT, xsize, ysize, temps));

  // The planes: the six faces, then the cutting planes.
  std::vector<Plane> clip;
  clip.reserve(kMaxPlanes);
  for (int k = 0; k < 3; ++k) {
    Plane lo{{0, 0, 0}, -0.1f, 0}, hi{{0, 0, 0}, static_cast<float>(n[k]) - 0.1f, 0};
    lo.n[k] = 1;
    hi.n[k] = -1;
    clip.push_back(lo);
    clip.push_back(hi);
  }
  if (g_kw.n_cut) {
    if (g_kw.n_cut % 4) JIX_Message(JIX_M_BAD_DIM_MULT, MSG_LONGJMP, "Cut plane", 4);
    for (JIX_MEMINT i = 0; i < g_kw.n_cut; i += 4)
      clip.push_back({{g_kw.cut[i], g_kw.cut[i + 1], g_kw.cut[i + 2]}, g_kw.cut[i + 3], 0});
  }

  const JIX_LONG64 size[2] = {xsize, ysize};
  JIX_LONG64 box[4] = {xsize, ysize, 0, 0};
  float depth[2] = {0, 0};
  JIX_VoxelProjBounds(n, &attr, size, box, depth);

  View view{};
  float row[4] = {}, col[4] = {};
  JIX_LONG64 perm[4] = {};
  for (int i = 0; i < 16; ++i) view.ti[i] = static_cast<float>(plot->t[i]);
  if (JIX_InvertFloat(view.ti, row, col, perm, 4) == 1) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
  const JIX_AXIS *axes[3] = {attr.x_axis, attr.y_axis, attr.z_axis};
  for (int k = 0; k < 3; ++k) {
    view.s0[k] = axes[k]->s[0];
    view.s1[k] = axes[k]->s[1];
  }
  view.dev_x = dev.x_size;
  view.dev_y = dev.y_size;

  // Voxel-space rates per pixel in x, per pixel in y and along the ray.
  const double extent[3] = {view.dev_x, view.dev_y, 1.0};
  Vec3 rate[3]{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rate[i][j] = static_cast<float>(view.ti[j * 4 + i] / (view.s1[j] * extent[i]));
  Vec3 &dir = rate[2];
  const double len2 = double{dir[0]} * dir[0] + double{dir[1]} * dir[1] + double{dir[2]} * dir[2];
  // A ray that does not move through the volume would never end.
  if (len2 == 0 || !std::isfinite(len2)) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
  if (len2 != 1)
    for (float &c : dir) c = static_cast<float>(c / std::sqrt(len2));
  for (Plane &p : clip) {
    p.e = p.n[0] * dir[0] + p.n[1] * dir[1] + p.n[2] * dir[2];
    if (std::fabs(p.e) <= kParallel) p.e = 0;
  }

  if (sx < 1 || sy < 1 || !(g_kw.step[2] > 0)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Step");
  const float ds_len = g_kw.step[2];
  Vec3 dx{}, dy{}, ds{};
  for (int k = 0; k < 3; ++k) {
    dx[k] = rate[0][k] * static_cast<float>(sx);
    dy[k] = rate[1][k] * static_cast<float>(sy);
    ds[k] = dir[k] * ds_len;
  }

  Vec3 row_origin = view.voxel(box[0] / view.dev_x, box[1] / view.dev_y, 0);
  for (JIX_LONG64 j = box[1]; j <= box[3]; j += sy) {
    Vec3 w = row_origin;
    for (JIX_LONG64 i = box[0]; i <= box[2]; i += sx) {
      const JIX_MEMINT pixel = i + xsize * j;
      Vec3 origin = w;
      float t_min = -kFloatMax, t_max = kFloatMax;
      if (zbuffer) {
        origin = view.voxel(i / view.dev_x, j / view.dev_y, (zbuffer[pixel] + 32765.0) / 65530.0);
        t_min = 0;
      }
      for (const Plane &p : clip) {
        const float a = p.n[0] * origin[0] + p.n[1] * origin[1] + p.n[2] * origin[2] + p.d;
        if (p.e != 0) {
          const float t = -a / p.e;
          if (p.e > 0) {
            t_min = std::max(t_min, t);
          } else {
            t_max = std::min(t_max, t);
          }
        } else if (a <= 0) {
          t_min = 1;
          t_max = 0;
          break;
        }
      }
      for (int k = 0; k < 3; ++k) w[k] += dx[k];
      // NaN (an origin at infinity under perspective) also misses.
      if (!(t_min < t_max)) continue;
      if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2])) continue;

      Vec3 p{};
      for (int k = 0; k < 3; ++k) p[k] = origin[k] + t_min * dir[k];
      float c[3] = {0, 0, 0};
      if (composite)
        for (int k = 0; k < planes; ++k) c[k] = image[k * area + pixel];
      JIX_LONG64 sum = 0, count = 0;
      for (float t = t_min; t < t_max; t += ds_len) {
        const int v = sample(vol, n, p, g_kw.interpolate != 0);
        if (composite) {
          if (opacity[v])
            for (int k = 0; k < planes; ++k) c[k] = c[k] * transparency[v] + colour[k][v];
        } else if (g_kw.maximum) {
          sum = std::max<JIX_LONG64>(sum, v);
        } else {
          sum += v;
          ++count;
        }
        for (int k = 0; k < 3; ++k) p[k] += ds[k];
        // A step too small to move t any further ends the ray.
        if (t + ds_len == t) break;
      }
      if (composite) {
        for (int k = 0; k < planes; ++k) image[k * area + pixel] = static_cast<UCHAR>(std::min(c[k], 255.0f));
      } else {
        image[pixel] = static_cast<UCHAR>(count > 0 ? sum / count : sum);
      }
    }
    for (int k = 0; k < 3; ++k) row_origin[k] += dy[k];
  }

  // Fill-in of the pixels the steps skipped.
  for (int k = 0; k < planes; ++k) {
    UCHAR *plane = image + k * area;
    if (sx > 1) {
      const JIX_LONG64 w = (box[2] - box[0] + 1) / sx;
      for (JIX_LONG64 j = box[1]; j <= box[3]; j += sy) fill_line(plane + box[0] + xsize * j, 1, sx, w - 1);
    }
    if (sy > 1) {
      const JIX_LONG64 h = (box[3] - box[1] + 1) / sy;
      for (JIX_LONG64 i = box[0]; i <= box[2]; ++i) fill_line(plane + i + xsize * box[1], xsize, sy, h - 1);
    }
  }
  return temps.release(result);
}

}  // namespace jix
