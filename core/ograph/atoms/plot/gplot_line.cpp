// The plot's line array: points averaged in groups of NSUM, valid groups
// joined into polylines, clipped to the given X and Y ranges and, in the
// HISTOGRAM modes, turned into step outlines. Each builder is written once
// over the coordinate type; the Float members compute in single precision.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "ograph/atoms/plot/gplot.hpp"

namespace jix {
namespace {

// Turns raw points into a vertex list and a connectivity list inside one allocated block. The
// block is sized for the worst case or reused, then build averages the points into groups with
// valid flags and feeds segments to emit, directly or through histogram for the step modes. For
// each segment emit clips first on Y and then on X, appends the surviving vertices and widens the
// ranges that were not given. The index of the open group's count slot is passed along the whole
// chain, so segments must arrive in drawing order.
constexpr size_t round8(size_t n) { return (n + 7) & ~size_t(7); }

// P(v): the point of segment a-b whose coordinate on axis is v; z is b's.
template <class T> void cross(const T *a, const T *b, int axis, T v, T *out) {
  // Works for axis 0 or 1 only; the other coordinate is interpolated.
  const int other = 1 - axis;
  out[axis] = v;
  // The divisor is not zero because clip_edge asks for a crossing only when the ends lie on
  // different sides of the limit. With a = (0, 0), b = (4, 8), axis 1 and v = 2, x is 0 + 4 / 8 *
  // 2 = 1, giving (1, 2).
  out[other] = a[other] + (b[other] - a[other]) / (b[axis] - a[axis]) * (v - a[axis]);
  out[2] = b[2];
}

template <class T> void copy3(T *dst, const T *src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

// Clips one segment to lo..hi on one axis and writes zero to two vertices. A null start means that
// no vertex precedes end. keep asks for an inside start to be written as well, for callers whose
// start is not yet in the polyline. newpoly is only ever raised here, so the caller must set it
// beforehand, and a 1 from the Y pass survives the X pass.
template <class T>
void clip_edge(const T *start, const T *end, int axis, int keep, T lo, T hi, T *out, int *n, int *newpoly) {
  *n = 0;
  auto put = [&](const T *v) { copy3(out + 3 * (*n)++, v); };
  auto put_cross = [&](T v) {
    cross(start, end, axis, v, out + 3 * *n);
    ++*n;
  };
  const T vb = end[axis];
  // -1 below, 0 inside, 1 above; 2 no start.
  const int e = vb < lo ? -1 : vb > hi ? 1 : 0;
  // The limits themselves count as inside.
  const int s = !start ? 2 : start[axis] < lo ? -1 : start[axis] > hi ? 1 : 0;
  if (e != 0) {
    if (s == 2 || s == e) return;
    // The segment spans the whole band: from y = -5 to y = 15 with limits 0 and 10, only the
    // crossings at 0 and 10 remain. Both ends are outside, so the piece is a polyline of its own
    // and the fixed order lo, hi joins it to nothing else.
    if (s == -e) {
      put_cross(lo);
      put_cross(hi);
      *newpoly = 1;
      return;
    }
    // Leaving the band ends the piece at the crossed limit; the start is normally the last vertex
    // appended and is not repeated.
    if (keep) put(start);
    put_cross(e < 0 ? lo : hi);
    return;
  }
  switch (s) {
    case 2:
      put(end);
      *newpoly = 1;
      return;
    case -1:
    case 1:
      // Entering the band starts a new polyline at the limit, since the vertex before it was cut
      // away.
      put_cross(s < 0 ? lo : hi);
      put(end);
      *newpoly = 1;
      return;
    default:
      if (keep) put(start);
      put(end);
  }
}

// Clips on Y first and then clips the result on X; out needs room for two vertices. With both
// ranges 0..10, the segment (-5, 5) to (5, 5) leaves the Y pass as (5, 5) alone, and the X pass
// then gives (0, 5) and (5, 5) as a new polyline.
template <class T>
void clip_segment(const JIX_GR_PLOT_CLIP *plot, const T *prev, const T *cur, const T *rmin, const T *rmax, T *out,
                  int *n, int *newpoly) {
  *newpoly = 0;
  if (plot->plotflags & kPlotYRange) {
    clip_edge(prev, cur, 1, 0, rmin[1], rmax[1], out, n, newpoly);
  } else {
    copy3(out, cur);
    *n = 1;
    if (!prev) *newpoly = 1;
  }
  if (*n < 1 || !(plot->plotflags & kPlotXRange)) return;
  T tmp[6];
  // clip_edge writes to out while it still reads its end points, so the X pass needs them in a
  // copy.
  std::memcpy(tmp, out, sizeof(T) * 3 * static_cast<size_t>(*n));
  if (*newpoly && *n == 1) {
    clip_edge<T>(nullptr, tmp, 0, 1, rmin[0], rmax[0], out, n, newpoly);
  } else if (*newpoly) {
    // The Y pass produced both ends and neither has been appended, so the first must be kept here.
    clip_edge<T>(tmp, tmp + 3, 0, 1, rmin[0], rmax[0], out, n, newpoly);
  } else {
    // A polyline that continues has a prev, which is already appended when it lies inside the X
    // range, hence no keep.
    clip_edge<T>(prev, tmp, 0, 0, rmin[0], rmax[0], out, n, newpoly);
  }
}

// Adds vertices to the open group, whose count is at conn[*group], or opens a new group first.
// When the room runs out the error is reported, the vertices stored so far stay, and cursor is not
// updated.
template <class T>
void append(const T *v, int count, int newpoly, JIX_GR_PLOT_LINE_ARRAY *line, int32_t *cursor, int32_t *group) {
  T *verts = static_cast<T *>(line->vertices);
  for (int i = 0; i < count; ++i) {
    if (line->n_vertices >= line->vertex_capacity || line->conn_length + 2 > line->conn_capacity) {
      JIX_Message(JIX_M_INTERR, MSG_RET, "Plot Data Allocation Error");
      return;
    }
    if (i == 0 && newpoly) {
      // An open group with fewer than two vertices draws no line, so its slot is taken over. With
      // *group 0, conn {1, 4} is cut back to {0}, and adding vertex 5 makes it {1, 5}; vertex 4
      // stays in the vertex array without being referenced.
      if (line->conn[*group] <= 1) {
        line->conn[*group] = 0;
        line->conn_length = *group + 1;
      } else {
        *group = line->conn_length;
        line->conn[line->conn_length++] = 0;
      }
    }
    copy3(verts + 3 * static_cast<size_t>(line->n_vertices), v + 3 * i);
    line->conn[*group] += 1;
    line->conn[line->conn_length++] = line->n_vertices++;
  }
  if (cursor) *cursor = line->n_vertices;
}

// Sees only clipped vertices, so with XRANGE alone given the Y range covers just the part of the
// line within it.
template <class T> void accumulate(const JIX_GR_PLOT_CLIP *plot, const T *v, int n, double acc[4]) {
  for (int i = 0; i < n; ++i) {
    const double x = v[3 * i], y = v[3 * i + 1];
    if (!(plot->plotflags & kPlotXRange)) {
      if (x < acc[0]) acc[0] = x;
      if (x > acc[1]) acc[1] = x;
    }
    if (!(plot->plotflags & kPlotYRange)) {
      if (y < acc[2]) acc[2] = y;
      if (y > acc[3]) acc[3] = y;
    }
  }
}

// Clip, append and accumulate one segment.
template <class T>
void emit(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, const T *prev, const T *cur, const T *rmin,
          const T *rmax, int32_t *group, double acc[4]) {
  // Two vertices of three coordinates, the most that one clipped segment yields.
  T out[6];
  int n = 0, newpoly = 0;
  clip_segment(plot, prev, cur, rmin, rmax, out, &n, &newpoly);
  if (n < 1) return;
  append(out, n, newpoly, line, nullptr, group);
  accumulate(plot, out, n, acc);
}

template <class T>
void histogram(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, int32_t n, int32_t *group, const T *rmin,
               const T *rmax, double acc[4]) {
  const T *v = static_cast<const T *>(line->averaged);
  const int32_t *valid = line->valid;
  const JIX_LONG mode = plot->plotflags & kPlotStepModes;
  // Half a step, taken from the first two adjacent valid points. It stays 0 outside the extended
  // stairstep mode, so the outline then begins and ends at the data points or, for a histogram,
  // one bin after the last.
  T h = 0;
  if (mode == kPlotExtStairstep)
    for (int32_t j = 0; j + 1 < n; ++j)
      if (valid[j] && valid[j + 1]) {
        h = (v[3 * (j + 1)] - v[3 * j]) / T(2);
        break;
      }
  int32_t i = 0;
  while (i < n) {
    if (!valid[i]) {
      ++i;
      continue;
    }
    // Each run of valid points gets its own outline, so invalid points leave gaps.
    const int32_t first = i;
    int32_t last = i;
    while (last + 1 < n && valid[last + 1]) ++last;
    const T *v0 = v + 3 * first;
    const T start[3] = {v0[0] - h, v0[1], v0[2]};
    emit<T>(line, plot, nullptr, start, rmin, rmax, group, acc);
    T c[3];
    copy3(c, v0);
    for (int32_t j = first + 1; j <= last; ++j) {
      const T *a = v + 3 * (j - 1), *b = v + 3 * j;
      // For points (0, 1), (2, 3), (4, 2) without ranges, a stairstep changes level midway, at x =
      // 1 and x = 3, while a histogram holds each level up to the next x, at 2 and 4.
      const T xm = mode == kPlotHistogram ? b[0] : (a[0] + b[0]) / T(2);
      const T ca[3] = {xm, a[1], a[2]};
      const T cb[3] = {xm, b[1], b[2]};
      emit<T>(line, plot, c, ca, rmin, rmax, group, acc);
      emit<T>(line, plot, ca, cb, rmin, rmax, group, acc);
      copy3(c, cb);
    }
    if (last > first) {
      const T *vk = v + 3 * last, *vp = v + 3 * (last - 1);
      // The last histogram bin repeats the width of the one before: x values 2 and 4 end the
      // outline at 6. A plain stairstep has h = 0 and ends on the last point itself.
      const T ex = mode == kPlotHistogram ? vk[0] + (vk[0] - vp[0]) : vk[0] + h;
      const T e[3] = {ex, vk[1], vk[2]};
      emit<T>(line, plot, c, e, rmin, rmax, group, acc);
    }
    i = last + 1;
  }
}

// Fills the averages, valid flags and extent, then generates the vertices and connectivity. minval
// and maxval are applied whatever the flags say, so a caller without limits must pass bounds that
// exclude nothing.
template <class T>
void build(JIX_GR_PLOT_LINE_ARRAY *line, const T *data, int32_t npts, JIX_LONG flags, JIX_LONG nsum, double minval,
           double maxval, double z, const double xr[2], const double yr[2], double acc[4]) {
  const int32_t n = line->n_groups;
  T *avg = static_cast<T *>(line->averaged);
  double ext[6] = {DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
  bool any = false;
  for (int32_t g = 0; g < n; ++g) {
    const int64_t from = static_cast<int64_t>(g) * nsum;
    // The last group may be short: 10 points with nsum 4 give groups of 4, 4 and 2, and each sum
    // is divided by its own count.
    const int64_t to = from + nsum < npts ? from + nsum : npts;
    double sx = 0, sy = 0;
    bool ok = to > from;
    for (int64_t k = from; k < to && ok; ++k) {
      const double x = data[3 * k], y = data[3 * k + 1];
      // One non-finite coordinate makes the whole group invalid.
      if (!std::isfinite(x) || !std::isfinite(y)) ok = false;
      sx += x;
      sy += y;
    }
    if (ok) {
      const double cnt = static_cast<double>(to - from);
      const double ax = sx / cnt, ay = sy / cnt;
      // The limits apply to the mean before the polar conversion, so in polar form they bound the
      // angle. NaN is tested separately because it passes both comparisons.
      if (std::isnan(ay) || ay < minval || ay > maxval) ok = false;
      if (ok) {
        T *out = avg + 3 * g;
        if (flags & kPlotPolar) {
          // The x value is the radius and y the angle in radians.
          out[0] = static_cast<T>(ax * std::cos(ay));
          out[1] = static_cast<T>(ax * std::sin(ay));
        } else {
          out[0] = static_cast<T>(ax);
          out[1] = static_cast<T>(ay);
        }
        out[2] = static_cast<T>(z);
        for (int c = 0; c < 3; ++c) {
          // Reads the stored value back, so the extent matches the coordinates after rounding to
          // T.
          const double val = out[c];
          if (val < ext[2 * c]) ext[2 * c] = val;
          if (val > ext[2 * c + 1]) ext[2 * c + 1] = val;
        }
        any = true;
      }
    }
    // The averaged slot of an invalid group is not written and may hold old values in a reused
    // block, so readers must check this flag first.
    line->valid[g] = ok ? 1 : 0;
  }
  if (!any)
    for (double &e : ext) e = 0;
  std::memcpy(line->extent, ext, sizeof ext);

  // A range that is not given keeps these reversed bounds when no vertex is drawn, so minimum
  // above maximum means an empty result.
  acc[0] = DBL_MAX, acc[1] = -DBL_MAX, acc[2] = DBL_MAX, acc[3] = -DBL_MAX;
  if (flags & kPlotXRange) acc[0] = xr[0], acc[1] = xr[1];
  if (flags & kPlotYRange) acc[2] = yr[0], acc[3] = yr[1];
  const T rmin[2] = {static_cast<T>(xr[0]), static_cast<T>(yr[0])};
  const T rmax[2] = {static_cast<T>(xr[1]), static_cast<T>(yr[1])};
  const JIX_GR_PLOT_CLIP clip{flags};

  // Opens an empty group at index 0, which append needs before its first vertex.
  line->conn[0] = 0;
  line->conn_length = 1;
  line->n_vertices = 0;
  int32_t group = 0;
  if (flags & kPlotStepModes) {
    histogram<T>(line, &clip, n, &group, rmin, rmax, acc);
  } else {
    for (int32_t g = 0; g < n; ++g) {
      if (!line->valid[g]) continue;
      // After an invalid group there is no previous vertex, which makes the clip step start a new
      // polyline.
      const T *prev = g > 0 && line->valid[g - 1] ? avg + 3 * (g - 1) : nullptr;
      emit<T>(line, &clip, prev, avg + 3 * g, rmin, rmax, &group, acc);
    }
  }
  // A last group of one vertex or none is overwritten by the terminator: {3, 0, 1, 2, 1, 3}
  // becomes {3, 0, 1, 2, -1}. With nothing drawn the list is just -1.
  if (line->conn[group] <= 1) {
    line->conn[group] = -1;
    line->conn_length = group + 1;
  } else {
    line->conn[line->conn_length++] = -1;
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// The caller must clear *new_polyline first, as it is only set here and not reset.
void JIX_igPlotClipEdgeFloat(const float *start, const float *end, int axis, int keep_start, float lower,
                             float upper, float *out, int *n_out, int *new_polyline) {
  clip_edge(start, end, axis, keep_start, lower, upper, out, n_out, new_polyline);
}

void JIX_igPlotClipEdgeDouble(const double *start, const double *end, int axis, int keep_start, double lower,
                              double upper, double *out, int *n_out, int *new_polyline) {
  clip_edge(start, end, axis, keep_start, lower, upper, out, n_out, new_polyline);
}

void JIX_igPlotClipSegmentFloat(const JIX_GR_PLOT_CLIP *plot, const float *prev, const float *cur,
                                const float *range_min, const float *range_max, float *out, int *n_out,
                                int *new_polyline) {
  clip_segment(plot, prev, cur, range_min, range_max, out, n_out, new_polyline);
}

void JIX_igPlotClipSegmentDouble(const JIX_GR_PLOT_CLIP *plot, const double *prev, const double *cur,
                                 const double *range_min, const double *range_max, double *out, int *n_out,
                                 int *new_polyline) {
  clip_segment(plot, prev, cur, range_min, range_max, out, n_out, new_polyline);
}

// Expects an open group: for a fresh list conn[0] = 0, conn_length = 1 and *group = 0.
void JIX_igPlotAppendVerticesFloat(const float *vertices, int count, int new_polyline, JIX_GR_PLOT_LINE_ARRAY *line,
                                   int32_t *cursor, int32_t *group) {
  append(vertices, count, new_polyline, line, cursor, group);
}

void JIX_igPlotAppendVerticesDouble(const double *vertices, int count, int new_polyline,
                                    JIX_GR_PLOT_LINE_ARRAY *line, int32_t *cursor, int32_t *group) {
  append(vertices, count, new_polyline, line, cursor, group);
}

// acc must hold starting bounds on entry, since it is only widened.
void JIX_igPlotHistogramFloat(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, int32_t n, int32_t *group,
                              const float *range_min, const float *range_max, double acc[4]) {
  histogram(line, plot, n, group, range_min, range_max, acc);
}

void JIX_igPlotHistogramDouble(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, int32_t n, int32_t *group,
                               const double *range_min, const double *range_max, double acc[4]) {
  histogram(line, plot, n, group, range_min, range_max, acc);
}

// Takes over the passed block: it may be freed even when the result is null, so the caller must
// replace its pointer with the result in every case.
JIX_GR_PLOT_LINE_ARRAY *JIX_igPlotLineArrayBuild(JIX_GR_PLOT_LINE_ARRAY *line, const void *data, int32_t n_points,
                                                 int precision, JIX_LONG plotflags, JIX_LONG nsum, double minval,
                                                 double maxval, double z, const double xrange[2],
                                                 const double yrange[2], double out_range[4]) {
  if (nsum < 1) nsum = 1;
  const int64_t npts = n_points > 0 ? n_points : 0;
  int64_t n = static_cast<int64_t>(std::ceil(static_cast<double>(npts) / static_cast<double>(nsum)));
  if (n > npts) n = npts;
  int64_t m = (plotflags & kPlotStepModes) ? 2 * n - 1 : n - 1;
  if (m < 1) m = 1;
  // The worst case of the builders: two vertices per clipped segment plus
  // the start vertex of every run; a count entry per segment, the indices
  // and the terminator.
  const int64_t vcap = 2 * m + n + 1;
  // For 3 groups in a step mode m is 5, so there is room for 2 * 5 + 3 + 1 = 14 vertices and 14 +
  // 10 + 3 + 2 = 29 list entries.
  const int64_t ccap = vcap + 2 * m + n + 2;
  const size_t csize = precision ? sizeof(double) : sizeof(float);
  const int64_t vbytes = vcap * 3 * static_cast<int64_t>(csize);
  // The sizes are computed in 64 bits and checked before they are narrowed to the header's 32-bit
  // fields.
  if (vcap > INT32_MAX || ccap > INT32_MAX || vbytes > INT32_MAX || n > INT32_MAX) {
    if (line) JIX_MemFree(line, "Plot line array", MSG_RET);
    JIX_Message(JIX_M_CNTGETMEM, MSG_RET, "Plot line array");
    return nullptr;
  }
  const bool keep = line && line->group_capacity >= n && line->vertex_capacity >= vcap &&
                    line->conn_capacity >= ccap && line->vertex_bytes >= vbytes &&
                    // the averaged vertices are sized by their precision too
                    (line->precision >= precision);
  if (!keep) {
    if (line) JIX_MemFree(line, "Plot line array", MSG_RET);
    // Rounding each part to 8 bytes keeps the next one aligned for doubles: 3 FLOAT averages take
    // 36 bytes and occupy 40.
    const size_t head = round8(sizeof(JIX_GR_PLOT_LINE_ARRAY));
    const size_t avg = round8(static_cast<size_t>(n) * 3 * csize);
    const size_t val = round8(static_cast<size_t>(n) * sizeof(int32_t));
    const size_t gen = round8(static_cast<size_t>(vbytes));
    const size_t con = round8(static_cast<size_t>(ccap) * sizeof(JIX_LONG));
    auto *block = static_cast<UCHAR *>(JIX_MemAllocMSG_RET(head + avg + val + gen + con, "Plot line array"));
    if (!block) return nullptr;
    line = reinterpret_cast<JIX_GR_PLOT_LINE_ARRAY *>(block);
    std::memset(line, 0, sizeof *line);
    line->averaged = block + head;
    line->valid = reinterpret_cast<int32_t *>(block + head + avg);
    line->vertices = block + head + avg + val;
    line->conn = reinterpret_cast<JIX_LONG *>(block + head + avg + val + gen);
    line->group_capacity = static_cast<int32_t>(n);
    line->vertex_capacity = static_cast<int32_t>(vcap);
    line->conn_capacity = static_cast<int32_t>(ccap);
    line->vertex_bytes = static_cast<int32_t>(vbytes);
    line->precision = precision;
  }
  line->n_groups = static_cast<int32_t>(n);
  line->n_vertices = 0;
  // A DOUBLE block reused for FLOAT is marked FLOAT here, so a later DOUBLE build allocates again.
  line->precision = precision;
  if (precision)
    build(line, static_cast<const double *>(data), n_points, plotflags, nsum, minval, maxval, z, xrange, yrange,
          out_range);
  else
    build(line, static_cast<const float *>(data), n_points, plotflags, nsum, minval, maxval, z, xrange, yrange,
          out_range);
  return line;
}

}  // extern "C"
