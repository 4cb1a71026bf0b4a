// The volume ray caster: set-up shared by the kernels, the one- and
// two-channel kernel (one template), the four-channel kernel, the sampling
// and shading helpers, the box projection, the fill-in between grid pixels
// and the renderer entry with its band split over the thread pool.
#include "ograph/atoms/volume/volrender.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "export/jix_init.h"
#include "jix_export.h"

namespace jix {
namespace {

// floor(i / 255): the product of two bytes divided by 255 is one lookup.
// Built once for the process and never changed, so every band (and a kernel
// called on its own) reads it without a lock.
struct DivTable {
  // The largest product of two bytes is 255 * 255 = 65025, so 65026 entries cover each product,
  // and such a lookup needs no range check.
  UCHAR v[65026];
  DivTable() {
    for (int i = 0; i < 65026; ++i) v[i] = static_cast<UCHAR>(i / 255);
  }
};

// A function-local static is constructed once even when several threads arrive together. The
// renderer entry still calls this before handing out bands, so the table exists by then.
const UCHAR *div_table() {
  static const DivTable t;
  return t.v;
}

// Mode word parts.
constexpr int kModeAverage = 1, kModeMaximum = 2, kModeBlend = 4, kModeSum = 8;
constexpr int kModeGrey = 256, kModeColour = 512;

// Stands for "no sample recorded" in a ray's depth. Recorded distances start at t_in, which is
// never below zero, so none can equal it.
constexpr double kNoRecord = -999999.0;

// A point is kept where a*x + b*y + c*z + d is above zero. The members must stay in this order,
// because the box planes below are filled by indexing from a.
struct Plane {
  float a, b, c, d;
};

// What every kernel works from.
struct Setup {
  // Setup borrows the request, the volume view and the skip data. All of them must outlive the
  // kernel call that filled it.
  const JIX_VOLUME_RENDER_REQUEST *req;
  const GrVolumeView *vol;
  int composite;  // kModeAverage ...
  bool grey;
  int shade;  // 1 lighting, 2 depth cue
  int sx, sy;
  double step;
  double max_steps;  // steps of the longest ray the volume holds, and two
  Plane planes[12];
  int nplanes;
  // First column, first row, last column, last row. Both ends are included, and so are ystart and
  // yend below.
  int rect[4];
  double zrange[2];
  // Voxel counts per axis, then the byte offsets to the next row and the next plane. They are
  // JIX_MEMINT so that the index arithmetic is done in that type.
  JIX_MEMINT dx, dy, dz, row, plane;
  // One byte per voxel: how many steps a ray may jump from there, zero meaning take a normal
  // sample. Null when there is no usable array.
  const UCHAR *edm;
  bool interpolate, zero_skip;
  int ystart, yend;
};

// Values other than 0, 1 and 2 fall to averaging, which setup() refuses unless the tables are
// grey.
int composite_bit(JIX_LONG f) {
  switch (f) {
    case 0: return kModeBlend;
    case 1: return kModeMaximum;
    case 2: return kModeSum;
    default: return kModeAverage;
  }
}

// The table is planar: 256 reds, then 256 greens, then 256 blues. It is grey when the three planes
// agree at each entry, which lets the kernel carry one channel instead of three.
bool table_grey(const UCHAR *ct) {
  for (int i = 0; i < 256; ++i)
    if (ct[i] != ct[256 + i] || ct[i] != ct[512 + i]) return false;
  return true;
}

// Without a light table no lighting is applied, so a missing one cannot bring colour in and counts
// as grey.
bool light_grey(const int32_t *lt) {
  if (!lt) return true;
  for (int c = 0; c < 32768; ++c)
    if (lt[c] != lt[32768 + c] || lt[c] != lt[65536 + c]) return false;
  return true;
}

// Row-major matrix times column vector. The result is not divided by its fourth component; callers
// do that, since they treat a zero there differently.
void xform(const double *mt, const double in[4], double out[4]) {
  for (int i = 0; i < 4; ++i)
    out[i] = mt[i * 4] * in[0] + mt[i * 4 + 1] * in[1] + mt[i * 4 + 2] * in[2] + mt[i * 4 + 3] * in[3];
}

// Steps 1-6 of the kernel set-up. -1 fail, 0 nothing to draw, 1 go.
int setup(const JIX_VOLUME_RENDER_REQUEST *req, int channels, int band, int bands, Setup &s) {
  const GrVolumeView *v = req->volume;
  s.req = req;
  s.vol = v;
  s.composite = composite_bit(v->compositefunc);
  if (channels == 4)
    s.grey = false;
  else if (channels == 2)
    s.grey = table_grey(v->colortable) && table_grey(v->colortable + 768) && light_grey(req->light);
  else
    s.grey = table_grey(v->colortable) && light_grey(req->light);
  s.shade = 0;
  if ((v->volumeflags & kVolLighting) && req->light) s.shade |= 1;
  if (v->volumeflags & kVolDepthCue) s.shade |= 2;
  // Averaging works on table indices, not colours, so shading is dropped and colour tables are
  // refused. With four channels grey is false, so averaging fails here and the RGBA kernel never
  // meets that mode.
  if (s.composite == kModeAverage) {
    s.shade = 0;
    if (!s.grey) return -1;
  }
  s.sx = static_cast<int>(v->renderstep[0]);
  s.sy = static_cast<int>(v->renderstep[1]);
  // The kernels turn this zero into a successful return, leaving the image and depth as they were.
  if (req->quality <= 0) return 0;
  // Low quality casts a quarter of the rays. The renderer entry repeats this doubling for its own
  // fill-in, so the two must change together.
  if (req->quality == 1) {
    s.sx *= 2;
    s.sy *= 2;
  }
  // A step such as 0.5 truncates to zero, and the row and column loops would then never advance.
  s.sx = std::max(s.sx, 1);
  s.sy = std::max(s.sy, 1);
  // The lower limit keeps the divisions by the step finite and makes the distance along the ray
  // grow.
  s.step = std::max(static_cast<double>(v->renderstep[2]), 0.001);
  s.dx = v->limits[0];
  s.dy = v->limits[1];
  s.dz = v->limits[2];
  s.row = s.dx;
  s.plane = s.dx * s.dy;
  s.max_steps = std::sqrt(static_cast<double>(s.dx) * s.dx + static_cast<double>(s.dy) * s.dy +
                          static_cast<double>(s.dz) * s.dz) /
                    s.step +
                2;
  s.interpolate = (v->volumeflags & kVolInterpolate) != 0;
  s.zero_skip = (v->volumeflags & kVolZeroOpacitySkip) != 0;
  s.edm = nullptr;
  // The array is used only if it is live and has exactly one element per voxel, because it is
  // indexed with the same offset as the voxel data. Otherwise rays simply take each step.
  if (v->edm_volume) {
    JIX_HEAPVAR *hv = volume_live(v->edm_volume);
    if (hv && (hv->var.flags & JIX_VAR_ARRAY) && hv->var.value.arr->n_elts == s.dx * s.dy * s.dz)
      s.edm = hv->var.value.arr->data;
  }
  // The plane list: the box shrunk by 0.01, the cutting planes, the clip
  // planes, at most 12.
  s.nplanes = 0;
  // For bounds 0 to 63 on an axis the two planes keep positions between 0.01 and 63.99. The far
  // side adds one because the last voxel occupies a whole unit, and the margin keeps samples off
  // the faces.
  for (int k = 0; k < 3; ++k) {
    Plane p{0, 0, 0, 0};
    (&p.a)[k] = 1.0f;
    p.d = static_cast<float>(-(v->bounds[k] + 0.01));
    s.planes[k] = p;
    Plane q{0, 0, 0, 0};
    (&q.a)[k] = -1.0f;
    q.d = static_cast<float>(v->bounds[3 + k] + 1 - 0.01);
    s.planes[3 + k] = q;
  }
  s.nplanes = 6;
  // Counts are clamped before use and the array bound is tested too. Cutting planes are taken
  // before clip planes, and six of each could not both fit after the box.
  for (int i = 0; i < std::clamp<JIX_LONG>(v->numcutplanes, 0, 6) && s.nplanes < 12; ++i) {
    const float *c = v->cutplanes + 4 * i;
    s.planes[s.nplanes++] = {c[0], c[1], c[2], c[3]};
  }
  for (int i = 0; i < std::clamp<int>(req->clip.count, 0, 6) && s.nplanes < 12; ++i) {
    const double *c = req->clip.planes[i];
    s.planes[s.nplanes++] = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                             static_cast<float>(c[3])};
  }
  // The rectangle starts inside out, since the projection only widens it with min and max. If no
  // corner gives a usable coordinate it stays empty and the loops draw nothing.
  s.rect[0] = req->width;
  s.rect[1] = req->height;
  s.rect[2] = 0;
  s.rect[3] = 0;
  JIX_igVolumeProjectBounds(v->bounds, req->m, req->width, req->height, s.rect, s.zrange);
  if (bands > 0) {
    // The band height is a multiple of sy, so all bands stay on one row grid. Rows 0 to 99 with sy
    // 2 and 4 bands give 2 * (100 / 2 / 4) = 24 rows: starts 0, 24, 48 and 72, the last band
    // running to 99. If there are fewer grid rows than bands the height is 0, the earlier bands
    // are empty and the last takes all.
    const int h = s.sy * ((s.rect[3] - s.rect[1] + 1) / s.sy / bands);
    s.ystart = s.rect[1] + h * band;
    s.yend = band == bands - 1 ? s.rect[3] : s.ystart + h - 1;
  } else {
    s.ystart = s.rect[1];
    s.yend = s.rect[3];
  }
  return 1;
}

// A ray ready to march.
struct Ray {
  // A point on the ray is a + t * d, with t running from t_in up to len. As d has unit length, t
  // is a distance in voxels. The march goes from far to near, which the compositing depends on.
  double a[3];  // start (far end)
  double d[3];  // unit direction towards the eye
  double q;     // depth slope
  double len;   // I
  double t_in;
  double z;  // far depth, device units (-1..1)
  bool affine;
};

// Carries three points of the pixel from device space back into voxel space: the far start, a
// point one device unit nearer, and the near end. The second gives direction and depth slope, the
// third the length. False means there is nothing to march.
bool make_ray(const Setup &s, int x, int y, Ray &r) {
  const JIX_VOLUME_RENDER_REQUEST *req = s.req;
  const double X = static_cast<double>(x) / req->width * 2 - 1;
  const double Y = static_cast<double>(y) / req->height * 2 - 1;
  const JIX_MEMINT p = x + static_cast<JIX_MEMINT>(req->width) * y;
  // With a depth buffer the ray starts at what is already drawn there, so parts of the volume
  // behind it are not sampled. Without one it starts at the box's farthest corner, but not beyond
  // depth 1.
  const double zf = req->depth ? req->depth[p] : std::min(s.zrange[1], 1.0);
  const double Z = 2 * zf - 1;
  const double in[3][4] = {{X, Y, Z, 1}, {X, Y, Z - 1, 1}, {X, Y, -1, 1}};
  double out[3][4];
  for (int i = 0; i < 3; ++i) {
    xform(req->minv, in[i], out[i]);
    if (out[i][3] == 0) return false;
  }
  // If the fourth component is exactly 1 the inverse is taken as affine, and depth then changes
  // linearly along the ray. write_depth() relies on this for its short form.
  r.affine = out[0][3] == 1.0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out[i][k] /= out[i][3];
  double len_d = 0, len_i = 0;
  for (int k = 0; k < 3; ++k) {
    r.a[k] = out[0][k];
    // The narrowing to float can overflow to infinity; the finite test on the length below catches
    // that.
    r.d[k] = static_cast<float>(out[1][k] - out[0][k]);
    len_d += r.d[k] * r.d[k];
    const double e = out[2][k] - out[0][k];
    len_i += e * e;
  }
  len_d = std::sqrt(len_d);
  // A ray whose ends or direction are not finite numbers (an overflowing
  // inverse, a step beyond a float) marches nowhere.
  if (!std::isfinite(len_d) || !std::isfinite(len_i)) return false;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(r.a[k])) return false;
  if (len_d > 0)
    for (double &c : r.d) c /= len_d;
  // Device depth gained per voxel of travel. One device unit spans len_d voxels, and depth falls
  // towards the eye, hence the minus: with len_d 50 it is -0.02.
  r.q = len_d > 0 ? -1.0 / len_d : -1.0;
  r.len = std::sqrt(len_i);
  r.z = Z;
  r.t_in = 0;
  // Each plane narrows the interval from t_in to len. For the plane x - 0.01 and a start at x = -5
  // heading along +x, n is -5.01 and k is 1, so entry moves to 5.01. The opposite face -x + 63.99
  // gives n = 68.99 and k = -1, so the exit is at most 68.99.
  for (int i = 0; i < s.nplanes; ++i) {
    const Plane &pl = s.planes[i];
    double k = pl.a * r.d[0] + pl.b * r.d[1] + pl.c * r.d[2];
    // An almost parallel ray is treated as parallel, since -n / k would otherwise become huge.
    // Such a ray is wholly kept or dropped by the side its start lies on.
    if (std::fabs(k) <= 0.000001) k = 0;
    const double n = pl.a * r.a[0] + pl.b * r.a[1] + pl.c * r.a[2] + pl.d;
    if (k == 0) {
      if (n <= 0) return false;
    } else if (k > 0) {
      r.t_in = std::max(r.t_in, -n / k);
    } else {
      r.len = std::min(r.len, -n / k);
    }
  }
  return r.len > r.t_in;
}

// The steps a ray takes at most: those of its length inside the volume,
// never more than the volume's diagonal holds. A ray far from the volume's
// origin in its own units (a model scaled by 1e-40) loses the step in its
// distance, which then never grows, and it would march for ever.
inline double ray_steps(const Setup &s, const Ray &r) {
  return std::min((r.len - r.t_in) / s.step + 2, s.max_steps);
}

// A projected coordinate (not a number) as a pixel number -1 .. size.
int pixel_bound(double v, int size) { return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(size))); }

// A coordinate as a voxel number 0 .. n - 1, clamped before it becomes an
// integer (a position far outside, or not a number, has none).
inline JIX_MEMINT voxel_coordinate(double p, JIX_MEMINT n) {
  // Written as a negation because a comparison with a not-a-number value is false, so that case
  // lands here together with zero and negative positions.
  if (!(p > 0)) return 0;
  const double top = static_cast<double>(n - 1);
  return p >= top ? n - 1 : static_cast<JIX_MEMINT>(p);
}

// Offset in bytes from the first voxel. With 4 by 3 voxels per plane, position (1.7, 2.2, 1.0)
// gives 1 + 4 * 2 + 12 * 1 = 21. The coordinates are clamped, so the offset always lies in the
// volume.
inline JIX_MEMINT voxel_index(const Setup &s, const double pos[3]) {
  return voxel_coordinate(pos[0], s.dx) + s.row * voxel_coordinate(pos[1], s.dy) +
         s.plane * voxel_coordinate(pos[2], s.dz);
}

// Takes both the voxel offset and the exact position: the offset picks the lower corner of the
// cell, the position supplies the fractions. The result is truncated to a byte value and serves as
// a table index.
inline int sample(const Setup &s, const UCHAR *data, JIX_MEMINT at, const double pos[3]) {
  if (!s.interpolate) return data[at];
  return JIX_igVolumeTrilinear(s.row, s.plane, s.vol->limits, data + at, pos[0], pos[1], pos[2]);
}

void write_depth(const Setup &s, const Ray &r, JIX_MEMINT p, double rec_t, const double rec_pos[3]) {
  float *depth = s.req->depth;
  // If no sample was recorded, the depth buffer keeps its old value.
  if (!depth || rec_t == kNoRecord) return;
  if (r.affine) {
    // r.z + rec_t * r.q is the sample's device depth in -1..1, moved here to the buffer's 0..1.
    depth[p] = static_cast<float>((rec_t * r.q + r.z + 1) / 2);
    return;
  }
  // Under perspective, depth is not linear in t, so the recorded position is projected again with
  // the third and fourth matrix rows. A zero divisor leaves the depth alone.
  const double *m = s.req->m;
  const double w = m[12] * rec_pos[0] + m[13] * rec_pos[1] + m[14] * rec_pos[2] + m[15];
  const double zz = m[8] * rec_pos[0] + m[9] * rec_pos[1] + m[10] * rec_pos[2] + m[11];
  if (w != 0) depth[p] = static_cast<float>((zz / w + 1) / 2);
}

// The tables of the one- and two-channel kernels, entry per index.
struct Tables {
  // The arrays belong to the calling kernel and must last until its rows are done. O is opacity, T
  // its complement to 255, and K is nonzero where the index takes part.
  const UCHAR *O, *T, *K, *r, *g, *b;
  const float *F;
  // RB holds blue in the upper 16 bits and red in the lower, so one multiplication can scale both.
  // G holds green alone.
  const uint32_t *RB, *G;
};

// Fills entries [0, n) from opacity o(i) and colours (r, g, b)(i).
template <class Opacity, class Colour>
void fill_tables(UCHAR *O, UCHAR *T, UCHAR *K, UCHAR *r, UCHAR *g, UCHAR *b, float *F, uint32_t *RB, uint32_t *G,
                 int n, bool zero_skip, bool blend, Opacity opacity, Colour colour) {
  for (int i = 0; i < n; ++i) {
    const UCHAR o = opacity(i);
    UCHAR c[3];
    colour(i, c);
    O[i] = o;
    T[i] = static_cast<UCHAR>(255 - o);
    // Without zero skipping, fully transparent entries are composited too, which matters for modes
    // that count or record samples.
    K[i] = zero_skip ? (o != 0) : 1;
    F[i] = 1.0f - o / 255.0f;
    r[i] = c[0];
    g[i] = c[1];
    b[i] = c[2];
    // Only blending wants the colours multiplied by opacity beforehand. The product is at most
    // 65025, which fits 16 bits, so red cannot spill into blue.
    const uint32_t mul = blend ? o : 1;
    RB[i] = (static_cast<uint32_t>(c[2]) * mul << 16) + static_cast<uint32_t>(c[0]) * mul;
    G[i] = static_cast<uint32_t>(c[1]) * mul;
  }
}

// One ray of the one- or two-channel kernel. Index gives the table index
// of a position (and the voxel offset).
template <class Index>
void march_ray(const Setup &s, const Tables &tb, const Index &index, const UCHAR *grad, int x, int y) {
  Ray r;
  if (!make_ray(s, x, y, r)) return;
  const JIX_VOLUME_RENDER_REQUEST *req = s.req;
  const JIX_MEMINT p = x + static_cast<JIX_MEMINT>(req->width) * y;
  const UCHAR *div = div_table();
  const bool colour = !s.grey;
  const UCHAR *bg = req->background;
  // P changes meaning with the mode: remaining transparency for blend and sum (255 is untouched),
  // highest opacity so far for maximum, number of samples for average.
  uint32_t P = (s.composite == kModeBlend || s.composite == kModeSum) ? 255 : 0;
  uint64_t m = 0;
  uint32_t g = 0;
  if (colour) {
    m = static_cast<uint32_t>(bg[2]) * 65536u + bg[0];
    g = bg[1];
  }
  float sum[3] = {static_cast<float>(bg[0]), static_cast<float>(bg[1]), static_cast<float>(bg[2])};
  double rec_t = kNoRecord, rec_pos[3] = {0, 0, 0};
  double pos[3], sd[3];
  for (int k = 0; k < 3; ++k) {
    pos[k] = r.a[k] + r.t_in * r.d[k];
    sd[k] = s.step * r.d[k];
  }
  double t = r.t_in;
  const double limit = ray_steps(s, r);
  // The step count is a second limit beside t: at a very large t, adding the step may round away
  // and t would stop growing.
  for (double steps = 0; t < r.len && steps < limit; steps += 1) {
    const JIX_MEMINT at = voxel_index(s, pos);
    // The jump must move position, distance and step count together. With a value of 5 the
    // position moves five steps, and steps gains 4 here plus 1 from the loop header.
    if (s.edm && s.edm[at] > 0) {
      const double e = s.edm[at];
      for (int k = 0; k < 3; ++k) pos[k] += e * sd[k];
      t += e * s.step;
      steps += e - 1;
      continue;
    }
    const int v = index(at, pos);
    if (tb.K[v]) {
      int lit[3] = {tb.r[v], tb.g[v], tb.b[v]};
      // Shading works on a copy of the table colour and takes its gradient from the grad channel.
      // It comes after the K test, so skipped samples cost no more than the lookup.
      if (s.shade)
        JIX_igVolumeShadeSample(lit, grad + at, s.vol, s.row, s.plane, pos, r.z, t, r.q, s.shade, req->light,
                                req->cue, bg);
      const uint32_t O = tb.O[v], T = tb.T[v];
      bool record = true;
      switch (s.composite) {
        case kModeAverage:
          // With two channels v is the table index j * 256 + i; the low
          // byte of its mean is what gets written.
          P += 1;
          m += static_cast<uint32_t>(v);
          break;
        case kModeMaximum:
          // Only the sample taken is recorded: its depth is written.
          if (O < P) {
            record = false;
            break;
          }
          P = O;
          // Shaded colours have left the tables, so they are packed again in the same layout. The
          // unshaded branch may use RB as it stands, since it is premultiplied only when blending.
          if (s.shade) {
            m = colour ? (static_cast<uint32_t>(lit[2]) << 16) + static_cast<uint32_t>(lit[0])
                       : static_cast<uint32_t>(lit[0]);
            g = static_cast<uint32_t>(lit[1]);
          } else {
            m = colour ? tb.RB[v] : tb.r[v];
            g = tb.G[v];
          }
          break;
        case kModeBlend:
          if (!colour) {
            // The low half of RB is red times opacity, and in grey the three colours are equal.
            // The shift divides by 256 instead of 255: colour 100 at opacity 127 over 200 gives
            // (200 * 128 + 12700) >> 8 = 149.
            const uint32_t c = s.shade ? static_cast<uint32_t>(lit[0]) * O : (tb.RB[v] & 0xFFFFu);
            P = div[P * T];
            m = (m * T + c) >> 8;
          } else {
            const uint32_t gc = s.shade ? static_cast<uint32_t>(lit[1]) * O : tb.G[v];
            // Red and blue are blended in one go. Opacity and transparency sum to 255 and colours
            // are at most 255, so each half stays within 65025 and red does not carry into blue.
            // The 64-bit type leaves headroom for the packed products.
            const uint64_t rb = s.shade ? ((static_cast<uint64_t>(lit[2]) << 16) + static_cast<uint64_t>(lit[0])) * O
                                        : tb.RB[v];
            g = (g * T + gc) >> 8;
            P = div[P * T];
            // The shift moves the low bits of blue into the upper part of red's half; the mask
            // removes them before the next multiplication.
            m = ((m * T + rb) >> 8) & 0xFF00FFu;
          }
          break;
        default: {  // alpha sum
          // The new colour is added unweighted and just the older sum is attenuated, so values can
          // pass 255. Over a sum of 100, colour 200 with opacity 51 gives 200 + 100 * 0.8 = 280,
          // which is written as 255.
          const float f = tb.F[v];
          sum[0] = lit[0] + sum[0] * f;
          if (colour) {
            sum[1] = lit[1] + sum[1] * f;
            sum[2] = lit[2] + sum[2] * f;
          }
          P = T * P / 255;
          break;
        }
      }
      // In the modes other than maximum each contributing sample overwrites the record, so the one
      // nearest the eye decides the written depth.
      if (record) {
        rec_t = t;
        std::memcpy(rec_pos, pos, sizeof pos);
      }
    }
    for (int k = 0; k < 3; ++k) pos[k] += sd[k];
    t += s.step;
  }
  // The fourth byte receives transparency, not opacity: a blend that met nothing writes 255, and a
  // maximum that found an opaque enough sample writes 0.
  UCHAR *px = req->image + 4 * p;
  switch (s.composite) {
    case kModeAverage:
      // The mean is of table indices. If no sample counted, the pixel keeps its colour, and with
      // zero skipping its fourth byte as well.
      if (P > 0) {
        const UCHAR mean = static_cast<UCHAR>(static_cast<int64_t>(static_cast<double>(m) / P) & 0xFF);
        px[0] = px[1] = px[2] = mean;
        px[3] = 0;
      } else if (!s.zero_skip) {
        px[3] = 0;
      }
      break;
    case kModeMaximum:
    case kModeBlend:
      px[0] = static_cast<UCHAR>(m & 0xFF);
      if (colour) {
        px[1] = static_cast<UCHAR>(g & 0xFF);
        px[2] = static_cast<UCHAR>((m >> 16) & 0xFF);
      } else {
        px[1] = px[2] = px[0];
      }
      if (s.composite == kModeBlend)
        px[3] = static_cast<UCHAR>(P);
      else if (P > 0)
        px[3] = 0;
      break;
    default:
      // Clamped while still a float, because converting a float beyond a byte's range has no
      // defined result. In grey just the first sum was kept up, so it fills all three bytes.
      for (int k = 0; k < 3; ++k) px[k] = static_cast<UCHAR>(std::min(sum[colour ? k : 0], 255.0f));
      px[3] = static_cast<UCHAR>(std::min<uint32_t>(P, 255));
      break;
  }
  write_depth(s, r, p, rec_t, rec_pos);
}

// Rows of the band, after each the interrupt looked for (on the pool's
// threads the interpreter's state, which the interrupt key sets); then the
// fill-in when single-threaded.
template <class Ray1> int run_rows(const Setup &s, int bands, Ray1 ray) {
  // An interrupt stops after the current row, yet the result is still 1, and a single-threaded
  // call still runs its fill-in over what is there.
  for (int y = s.ystart; y <= s.yend; y += s.sy) {
    for (int x = s.rect[0]; x <= s.rect[2]; x += s.sx) ray(x, y);
    if (bands == 0 ? JIX_BailOut(0) != 0 : interp_state_word().load(std::memory_order_relaxed) == kInterpInterrupt)
      break;
  }
  // A band must not fill in by itself: the blocks between its last grid row and the next band's
  // first need both rows. The renderer entry does it once all bands are finished.
  if (bands == 0 && (s.sx != 1 || s.sy != 1))
    JIX_igVolumeFillSkipped(s.req->image, s.req->depth, s.req->width, s.req->height, s.rect, s.sx, s.sy);
  return 1;
}

// Runs before setup(), which divides by the step and reads the view without checking these
// pointers. Positive limits also ensure that a last voxel exists to clamp to.
bool channel_ok(const JIX_VOLUME_RENDER_REQUEST *req, int n) {
  if (!req->volume || req->width < 1 || req->height < 1 || !req->image) return false;
  const JIX_LONG *l = req->volume->limits;
  if (l[0] < 1 || l[1] < 1 || l[2] < 1) return false;
  for (int i = 0; i < n; ++i)
    if (!req->data[i]) return false;
  return true;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Hands out the shared table itself, not a copy, so the caller does not own it.
const UCHAR *JIX_igVolumeDivTable(void) { return div_table(); }

int JIX_igVolumeTrilinear(JIX_MEMINT row, JIX_MEMINT plane, const JIX_LONG limits[3], const UCHAR *voxel, double x,
                          double y, double z) {
  // On the last voxel of an axis the offset and fraction stay zero, so the voxel acts as its own
  // neighbour and nothing past the end is read. The voxel pointer must already stand at the
  // truncated position.
  float fx = 0, fy = 0, fz = 0;
  JIX_MEMINT ox = 0, oy = 0, oz = 0;
  if (x < limits[0] - 1) {
    fx = static_cast<float>(x - std::trunc(x));
    ox = 1;
  }
  if (y < limits[1] - 1) {
    fy = static_cast<float>(y - std::trunc(y));
    oy = row;
  }
  if (z < limits[2] - 1) {
    fz = static_cast<float>(z - std::trunc(z));
    oz = plane;
  }
  auto at = [&](JIX_MEMINT o) { return static_cast<float>(voxel[o]); };
  // Interpolates along x, then y, then z, and truncates at the end: between 10 and 20 at fraction
  // 0.25 the value 12.5 becomes 12.
  const float c00 = at(0) + (at(ox) - at(0)) * fx;
  const float c10 = at(oy) + (at(oy + ox) - at(oy)) * fx;
  const float c01 = at(oz) + (at(oz + ox) - at(oz)) * fx;
  const float c11 = at(oz + oy) + (at(oz + oy + ox) - at(oz + oy)) * fx;
  const float c0 = c00 + (c10 - c00) * fy;
  const float c1 = c01 + (c11 - c01) * fy;
  return static_cast<int>(c0 + (c1 - c0) * fz);
}

void JIX_igVolumeShadeSample(int rgb[3], const UCHAR *voxel, const GrVolumeView *volume, JIX_MEMINT row,
                             JIX_MEMINT plane, const double pos[3], double far_z, double t, double slope, int flags,
                             const int32_t *light, const float cue[2], const UCHAR background[3]) {
  // 256 means unchanged, because the product is shifted down by 8 afterwards.
  int gain[3] = {256, 256, 256};
  if ((flags & 1) && light) {
    const JIX_MEMINT stride[3] = {1, row, plane};
    int part[3];
    for (int k = 0; k < 3; ++k) {
      const JIX_MEMINT c = static_cast<JIX_MEMINT>(pos[k]);
      int diff = 0;
      // The difference needs a neighbour on both sides. On the first and last voxel of an axis it
      // stays 0, as one of them would lie outside the volume.
      if (c > 0 && c < volume->limits[k] - 1)
        diff = static_cast<int>(voxel[stride[k]]) - static_cast<int>(voxel[-stride[k]]);
      // Each axis keeps five bits, and the three form an index from 0 to 32767 into each colour's
      // part of the light table. Differences 40, -16 and 0 become 5, 30 and 0, giving 5 * 1024 +
      // 30 * 32 = 6080.
      part[k] = (diff >> 3) & 31;
    }
    const int code = part[0] * 1024 + part[1] * 32 + part[2];
    gain[0] = light[code];
    gain[1] = light[32768 + code];
    gain[2] = light[65536 + code];
  }
  for (int k = 0; k < 3; ++k) rgb[k] = (rgb[k] * gain[k]) >> 8;
  if (flags & 2) {
    const double o = cue[0], r = cue[1];
    // Device depth of the sample, from the ray's start depth and slope. The cue range is therefore
    // compared in device units.
    const double w = far_z + t * slope;
    int u;
    // Equal ends are settled first because the ramp below divides by their difference.
    if (o == r) {
      u = 1;
    } else if ((o > r && w > o) || (o < r && w < o)) {
      u = 256;
    } else if ((o > r && w < r) || (o < r && w > r)) {
      u = 0;
    } else {
      // The ramp falls from 256 at cue[0] to 0 at cue[1]. With a cue from 0 to 1 and w = 0.25 it
      // is 192, so a colour of 200 over a black background becomes 200 * 192 >> 8 = 150.
      u = static_cast<int>((r - w) / (r - o) * 256);
    }
    for (int k = 0; k < 3; ++k) rgb[k] = (rgb[k] * u + background[k] * (256 - u)) >> 8;
  }
  // A light gain above 256 can push a colour past 255. The packed blending in march_ray() depends
  // on this upper limit.
  for (int k = 0; k < 3; ++k) rgb[k] = std::min(rgb[k], 255);
}

void JIX_igVolumeProjectBounds(const JIX_LONG bounds[6], const double m[16], int width, int height, int rect[4],
                               double depth[2]) {
  // The depth range is reset here, but rect is widened from what the caller passes in, so the
  // caller must first set it to width, height, 0, 0.
  depth[0] = 100;
  depth[1] = -100;
  // The three bits of i choose the low or high end on each axis, which visits all eight corners.
  // The high end adds one to take in the whole last voxel.
  for (int i = 0; i < 8; ++i) {
    const double in[4] = {static_cast<double>((i & 1) ? bounds[3] + 1 : bounds[0]),
                          static_cast<double>((i & 2) ? bounds[4] + 1 : bounds[1]),
                          static_cast<double>((i & 4) ? bounds[5] + 1 : bounds[2]), 1};
    double o[4];
    xform(m, in, o);
    o[3] = std::fabs(o[3]);
    if (o[3] != 1 && o[3] != 0)
      for (int k = 0; k < 3; ++k) o[k] /= o[3];
    // Device range -1..1 becomes pixels and 0..1 depth: X of 0 in an image 640 wide is 320.
    const double X = (o[0] + 1) * 0.5 * width, Y = (o[1] + 1) * 0.5 * height, D = (o[2] + 1) * 0.5;
    // A corner far off the image counts as just past its edge (clamped
    // while still a double); one that is not a number, not at all.
    if (!std::isnan(X)) {
      rect[0] = std::min(rect[0], jix::pixel_bound(X, width));
      rect[2] = std::max(rect[2], jix::pixel_bound(X, width));
    }
    if (!std::isnan(Y)) {
      rect[1] = std::min(rect[1], jix::pixel_bound(Y, height));
      rect[3] = std::max(rect[3], jix::pixel_bound(Y, height));
    }
    if (!std::isnan(D)) {
      depth[0] = std::min(depth[0], D);
      depth[1] = std::max(depth[1], D);
    }
  }
  // The limits may have reached -1 or the image size; this brings them back to real pixels.
  rect[0] = std::max(rect[0], 0);
  rect[1] = std::max(rect[1], 0);
  rect[2] = std::min(rect[2], width - 1);
  rect[3] = std::min(rect[3], height - 1);
}

void JIX_igVolumeFillSkipped(UCHAR *image, float *depth, int width, int height, const int rect_in[4], int sx,
                             int sy) {
  if (!image || width < 1 || height < 1 || sx < 1 || sy < 1) return;
  // The rectangle kept inside the image; a partial last block of a row
  // repeats its grid pixel up to the rectangle's edge.
  const int xmin = std::max(rect_in[0], 0), ymin = std::max(rect_in[1], 0);
  const int xmax = std::min(rect_in[2], width - 1), ymax = std::min(rect_in[3], height - 1);
  // One body serves both the byte image and the float depth, a channel at a time. Stride is the
  // number of elements per pixel.
  auto pass = [&](auto *buf, int stride, int channels) {
    using T = std::remove_reference_t<decltype(*buf)>;
    for (int c = 0; c < channels; ++c) {
      auto at = [&](int x, int y) -> T & { return buf[(static_cast<JIX_MEMINT>(y) * width + x) * stride + c]; };
      for (int y = ymin; y < ymax; y += sy) {
        for (int x = xmin; x < xmax; x += sx) {
          const T a = at(x, y);
          if (x + sx <= xmax) {
            const T b = at(x + sx, y);
            // The unary plus promotes bytes to int, so a falling gradient can be negative. For
            // bytes the step is a whole number: from 10 to 20 with sx 4 it is 2, giving 12, 14 and
            // 16. Depth keeps its fraction.
            const auto step = (static_cast<decltype(+a * 1)>(b) - a) / sx;
            for (int k = 1; k < sx; ++k) at(x + k, y) = static_cast<T>(a + k * step);
          } else {
            for (int j = x + 1; j <= xmax; ++j) at(j, y) = a;
          }
          // The first grid row has no row above it to blend with; the rows between are filled when
          // the next grid row is reached.
          if (y == ymin) continue;
          const int jend = std::min(x + sx - 1, xmax);
          // The order matters: this block of the current row was filled across just above, and the
          // upper row in the previous pass, so both ends of each column are ready.
          for (int j = x; j <= jend; ++j) {
            const T va = at(j, y - sy), vb = at(j, y);
            const auto step = (static_cast<decltype(+va * 1)>(vb) - va) / sy;
            for (int k = 1; k < sy; ++k) at(j, y - sy + k) = static_cast<T>(va + k * step);
          }
        }
      }
    }
  };
  pass(image, 4, 4);
  if (depth) pass(depth, 1, 1);
}

int JIX_igVolumeRenderSingle(const JIX_VOLUME_RENDER_REQUEST *req, int band, int bands) {
  if (!channel_ok(req, 1)) return 0;
  Setup s;
  const int st = setup(req, 1, band, bands, s);
  // Having nothing to draw counts as success; just a failed set-up returns 0. The other kernels
  // follow the same rule.
  if (st <= 0) return st == 0 ? 1 : 0;
  const GrVolumeView *v = req->volume;
  // These tables live on this stack frame, so each band builds its own and shares nothing writable
  // with the others but the image and depth.
  UCHAR O[256], T[256], K[256], r[256], g[256], b[256];
  float F[256];
  uint32_t RB[256], G[256];
  fill_tables(
      O, T, K, r, g, b, F, RB, G, 256, s.zero_skip, s.composite == kModeBlend,
      [&](int i) { return v->opacitytable[i]; },
      [&](int i, UCHAR c[3]) {
        c[0] = v->colortable[i];
        c[1] = v->colortable[256 + i];
        c[2] = v->colortable[512 + i];
      });
  const Tables tb{O, T, K, r, g, b, F, RB, G};
  const UCHAR *d0 = req->data[0];
  auto index = [&](JIX_MEMINT at, const double *pos) { return sample(s, d0, at, pos); };
  return run_rows(s, bands, [&](int x, int y) { march_ray(s, tb, index, d0, x, y); });
}

int JIX_igVolumeRenderDual(const JIX_VOLUME_RENDER_REQUEST *req, UCHAR *scratch, int band, int bands) {
  if (!channel_ok(req, 2) || !scratch) return 0;
  Setup s;
  const int st = setup(req, 2, band, bands, s);
  if (st <= 0) return st == 0 ? 1 : 0;
  const GrVolumeView *v = req->volume;
  constexpr int n = 65536;
  // Six byte tables come first, then three of four-byte entries, 1179648 bytes in all. The byte
  // part is 393216 long, a multiple of four, so the wider tables are aligned if scratch is.
  UCHAR *O = scratch, *T = O + n, *K = T + n, *r = K + n, *g = r + n, *b = g + n;
  auto *F = reinterpret_cast<float *>(b + n);
  auto *RB = reinterpret_cast<uint32_t *>(F + n);
  auto *G = RB + n;
  const UCHAR *div = div_table();
  const UCHAR *c0 = v->colortable, *c1 = v->colortable + 768;
  // The index is second channel * 256 + first channel, and opacity and colour are each the product
  // of the two channels' entries. Values 10 and 2 use entry 522; opacities 200 and 128 there give
  // 25600 / 255 = 100.
  fill_tables(
      O, T, K, r, g, b, F, RB, G, n, s.zero_skip, s.composite == kModeBlend,
      [&](int u) { return div[v->opacitytable[u & 255] * v->opacitytable[256 + (u >> 8)]]; },
      [&](int u, UCHAR c[3]) {
        const int i = u & 255, j = u >> 8;
        for (int k = 0; k < 3; ++k) c[k] = div[c0[256 * k + i] * c1[256 * k + j]];
      });
  const Tables tb{O, T, K, r, g, b, F, RB, G};
  const UCHAR *d0 = req->data[0], *d1 = req->data[1];
  // Both channels are interpolated before they are joined, since interpolating the joined index
  // would mix the two. Shading takes its gradient from the first channel alone.
  auto index = [&](JIX_MEMINT at, const double *pos) {
    return sample(s, d1, at, pos) * 256 + sample(s, d0, at, pos);
  };
  return run_rows(s, bands, [&](int x, int y) { march_ray(s, tb, index, d0, x, y); });
}

int JIX_igVolumeRenderRGBA(const JIX_VOLUME_RENDER_REQUEST *req, int band, int bands) {
  if (!channel_ok(req, 4)) return 0;
  Setup s;
  const int st = setup(req, 4, band, bands, s);
  if (st <= 0) return st == 0 ? 1 : 0;
  const GrVolumeView *v = req->volume;
  const bool blend = s.composite == kModeBlend;
  UCHAR O[256], T[256], K[256];
  float F[256];
  // Each colour channel has its own sample value, so colour and opacity come from different
  // indices. The premultiplied C is therefore scaled by the opacity at a colour index, not by the
  // opacity of the sample.
  int C[3][256];      // table colour (premultiplied when blending)
  UCHAR raw[3][256];  // table colour
  for (int i = 0; i < 256; ++i) {
    O[i] = v->opacitytable[i];
    T[i] = static_cast<UCHAR>(255 - O[i]);
    K[i] = s.zero_skip ? (O[i] != 0) : 1;
    F[i] = 1.0f - O[i] / 255.0f;
    for (int k = 0; k < 3; ++k) {
      raw[k][i] = v->colortable[256 * k + i];
      C[k][i] = raw[k][i] * (blend ? O[i] : 1);
    }
  }
  const UCHAR *dch[4] = {req->data[0], req->data[1], req->data[2], req->data[3]};
  const UCHAR *div = div_table();
  const UCHAR *bg = req->background;
  auto ray = [&](int x, int y) {
    Ray r;
    if (!make_ray(s, x, y, r)) return;
    const JIX_MEMINT p = x + static_cast<JIX_MEMINT>(req->width) * y;
    uint32_t P = (s.composite == kModeBlend || s.composite == kModeSum) ? 255 : 0;
    // The colours are kept as separate integers here, so the 16-bit packing limits of the other
    // kernel do not apply.
    int acc[3] = {bg[0], bg[1], bg[2]};
    float sum[3] = {static_cast<float>(bg[0]), static_cast<float>(bg[1]), static_cast<float>(bg[2])};
    double rec_t = kNoRecord, rec_pos[3] = {0, 0, 0}, pos[3], sd[3];
    for (int k = 0; k < 3; ++k) {
      pos[k] = r.a[k] + r.t_in * r.d[k];
      sd[k] = s.step * r.d[k];
    }
    double t = r.t_in;
    const double limit = ray_steps(s, r);
    for (double steps = 0; t < r.len && steps < limit; steps += 1) {
      const JIX_MEMINT at = voxel_index(s, pos);
      if (s.edm && s.edm[at] > 0) {
        const double e = s.edm[at];
        for (int k = 0; k < 3; ++k) pos[k] += e * sd[k];
        t += e * s.step;
        steps += e - 1;
        continue;
      }
      // The fourth channel decides opacity and is read first, so the three colour channels are not
      // sampled where it is skipped. It also supplies the gradient for shading.
      const int a = sample(s, dch[3], at, pos);
      if (K[a]) {
        int sc[3];
        for (int k = 0; k < 3; ++k) sc[k] = sample(s, dch[k], at, pos);
        int lit[3] = {raw[0][sc[0]], raw[1][sc[1]], raw[2][sc[2]]};
        if (s.shade)
          JIX_igVolumeShadeSample(lit, dch[3] + at, v, s.row, s.plane, pos, r.z, t, r.q, s.shade, req->light,
                                  req->cue, bg);
        bool record = true;
        switch (s.composite) {
          case kModeMaximum:
            if (O[a] < P) {
              record = false;
              break;
            }
            P = O[a];
            for (int k = 0; k < 3; ++k) acc[k] = s.shade ? lit[k] : raw[k][sc[k]];
            break;
          case kModeBlend:
            for (int k = 0; k < 3; ++k) acc[k] = ((s.shade ? lit[k] * O[a] : C[k][sc[k]]) + T[a] * acc[k]) / 255;
            P = div[P * T[a]];
            break;
          // Just the alpha sum arrives here, as setup() refuses averaging with four channels.
          default:
            for (int k = 0; k < 3; ++k) sum[k] = lit[k] + sum[k] * F[a];
            P = T[a] * P / 255;
            break;
        }
        if (record) {
          rec_t = t;
          std::memcpy(rec_pos, pos, sizeof pos);
        }
      }
      for (int k = 0; k < 3; ++k) pos[k] += sd[k];
      t += s.step;
    }
    UCHAR *px = req->image + 4 * p;
    if (s.composite == kModeSum) {
      for (int k = 0; k < 3; ++k) px[k] = static_cast<UCHAR>(std::min(sum[k], 255.0f));
      px[3] = static_cast<UCHAR>(std::min<uint32_t>(P, 255));
    } else {
      // For maximum and blend. If a maximum ray accepted nothing, the background colour is written
      // and the fourth byte is kept.
      for (int k = 0; k < 3; ++k) px[k] = static_cast<UCHAR>(std::min(acc[k], 255));
      if (s.composite == kModeBlend)
        px[3] = static_cast<UCHAR>(P);
      else if (P > 0)
        px[3] = 0;
    }
    write_depth(s, r, p, rec_t, rec_pos);
  };
  return run_rows(s, bands, ray);
}

int JIX_igVolumeRenderSlice(void *work) {
  const auto *w = static_cast<const JIX_VOLUME_RENDER_WORK *>(work);
  // The band works on its own request, rebuilt from the record on its own stack. The pointers in
  // it still lead to the shared volume, image and depth.
  JIX_VOLUME_RENDER_REQUEST req{};
  req.volume = w->volume;
  std::memcpy(req.data, w->data, sizeof req.data);
  req.image = w->image;
  req.depth = w->depth;
  req.width = w->width;
  req.height = w->height;
  req.clip = w->clip;
  std::memcpy(req.m, w->m, sizeof req.m);
  std::memcpy(req.minv, w->minv, sizeof req.minv);
  req.light = w->light;
  req.quality = w->quality;
  req.cue[0] = w->cue[0];
  req.cue[1] = w->cue[1];
  std::memcpy(req.background, w->background, 3);
  // If the record has no scratch block, the dual kernel returns 0, and the renderer then reports
  // failure for the whole picture.
  switch (volume_select(*w->volume)) {
    case 0: return JIX_igVolumeRenderSingle(&req, w->band, w->bands);
    case 1: return JIX_igVolumeRenderDual(&req, w->dual_scratch, w->band, w->bands);
    case 2: return JIX_igVolumeRenderRGBA(&req, w->band, w->bands);
    default: return 0;
  }
}

int JIX_igVolumeRender(const JIX_VOLUME_RENDER_REQUEST *req) {
  div_table();
  const GrVolumeView *v = req->volume;
  const int select = volume_select(*v);
  if (select < 0 || select > 2) return 0;
  const int threads = JIX_ThreadPoolNThreads();
  if ((v->volumeflags & kVolHintThreads) && threads > 1) {
    // An estimate of the samples to take: grid columns times grid rows times steps through the box
    // in z. The pool uses it to decide whether splitting is worthwhile.
    const JIX_MEMINT work = static_cast<JIX_MEMINT>(req->width / v->renderstep[0]) *
                            static_cast<JIX_MEMINT>(req->height / v->renderstep[1]) *
                            static_cast<JIX_MEMINT>((v->bounds[5] - v->bounds[2] + 1) / v->renderstep[2]);
    if (JIX_ThreadPoolShouldSplit(work, nullptr)) {
      std::vector<UCHAR> dual;
      if (select == 1) {
        try {
          // Each band needs its own block, because it writes its tables there. If the allocation
          // fails, the records get null pointers and the bands fail instead of sharing one.
          dual.resize(kVolumeDualScratch * static_cast<size_t>(threads));
        } catch (const std::bad_alloc &) {
          dual.clear();
        }
      }
      // The records must stay in place until the results have been collected, since the bands read
      // them through pointers.
      std::vector<JIX_VOLUME_RENDER_WORK> recs(static_cast<size_t>(threads));
      for (int i = 0; i < threads; ++i) {
        JIX_VOLUME_RENDER_WORK &w = recs[static_cast<size_t>(i)];
        w.volume = v;
        std::memcpy(w.data, req->data, sizeof w.data);
        w.image = req->image;
        w.depth = req->depth;
        w.width = req->width;
        w.height = req->height;
        w.clip = req->clip;
        std::memcpy(w.m, req->m, sizeof w.m);
        std::memcpy(w.minv, req->minv, sizeof w.minv);
        w.light = req->light;
        w.quality = req->quality;
        w.dual_scratch = dual.empty() ? nullptr : dual.data() + kVolumeDualScratch * static_cast<size_t>(i);
        w.band = i;
        w.bands = threads;
        w.cue[0] = req->cue[0];
        w.cue[1] = req->cue[1];
        std::memcpy(w.background, req->background, 3);
      }
      if (!JIX_ThreadPoolDoWork(JIX_igVolumeRenderSlice, threads, recs.data(), sizeof(JIX_VOLUME_RENDER_WORK),
                                nullptr, MSG_RET, nullptr))
        return 0;
      // One failed band fails the render, and the return comes before the fill-in.
      for (int i = 0; i < threads; ++i)
        if (!JIX_ThreadPoolResult(i)) return 0;
      // The same grid spacing and rectangle as setup() works out, so that the fill-in starts from
      // the pixels the bands actually cast.
      int sx = static_cast<int>(v->renderstep[0]), sy = static_cast<int>(v->renderstep[1]);
      if (req->quality == 1) {
        sx *= 2;
        sy *= 2;
      }
      if (req->quality > 0 && (sx != 1 || sy != 1)) {
        int rect[4] = {req->width, req->height, 0, 0};
        double depth[2];
        JIX_igVolumeProjectBounds(v->bounds, req->m, req->width, req->height, rect, depth);
        JIX_igVolumeFillSkipped(req->image, req->depth, req->width, req->height, rect, sx, sy);
      }
      return 1;
    }
  }
  switch (select) {
    // Zero bands tells the kernel to take the whole rectangle, poll JIX_BailOut() and do its own
    // fill-in.
    case 0: return JIX_igVolumeRenderSingle(req, 0, 0);
    case 1: {
      std::vector<UCHAR> dual;
      try {
        dual.resize(kVolumeDualScratch);
      } catch (const std::bad_alloc &) {
        return 0;
      }
      return JIX_igVolumeRenderDual(req, dual.data(), 0, 0);
    }
    default: return JIX_igVolumeRenderRGBA(req, 0, 0);
  }
}

}  // extern "C"
