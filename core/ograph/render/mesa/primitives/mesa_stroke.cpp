// The stroke generator: polylines into ribbons of polygons (see
// mesa_stroke.hpp), and the angle at a joint.
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

namespace {

// A quarter of pi, or 45 degrees. Joints with a wider angle get a pointed corner, and sharper ones
// are cut off flat, because the point would grow without bound as the angle nears 0. Just above
// the threshold it reaches about 2.41 half widths past the joint.
constexpr double kMitreThreshold = 0.7853981633974483;
// Lower limit for joint angles, in radians. It keeps tan(angle / 2) in ribbon away from 0, so that
// the offset stays finite.
constexpr double kSmallestAngle = 0.001;
constexpr double kPi = 3.14159265358979323846;

// Shared by all calls. 0 means off. With 3, two allocations go through, the third returns null,
// and the counter is then off again.
int fail_countdown = 0;

void *stroke_alloc(size_t n, const char *description, int action, JIX_ERRSTATE *errstate) {
  if (fail_countdown > 0 && --fail_countdown == 0) return nullptr;
  return JIX_MemAllocErrstate(n, description, action, errstate);
}

using Segment = JIX_MESA_STROKE_SEGMENT;

void release(void *p) {
  if (p) JIX_MemFreeQuiet(p);
}

// Everything the generator has built; freed on every way out, including an
// unwinding message.
struct Build {
  // As a list head it gives every real segment a predecessor, so removal needs no special case for
  // the first one.
  Segment head{};  // carries no segment
  double *vertices = nullptr;
  JIX_LONG *conn = nullptr;
  float *tex = nullptr;
  UCHAR *colors = nullptr;
  // Set once the arrays have passed to the output. Until then the destructor frees them.
  bool done = false;
  Build() = default;
  // A copy would free the same segments and arrays a second time.
  Build(const Build &) = delete;
  Build &operator=(const Build &) = delete;
  ~Build() {
    free_segments();
    if (!done) {
      release(vertices);
      release(conn);
      release(tex);
      release(colors);
    }
  }
  void free_segments() {
    // Walks list_next, which holds every segment once in input order. The next and previous links
    // describe joints and may form a ring.
    Segment *s = head.list_next;
    while (s) {
      Segment *n = s->list_next;
      JIX_MemFreeQuiet(s);
      s = n;
    }
    head.list_next = nullptr;
  }
};

// The input geometry under one numbering. With 10 vertices and 4 extra ones, 0 to 9 address
// vertices and 10 to 13 address extra, so 12 is extra vertex 2. Nothing here is owned.
struct Source {
  const void *vertices;
  JIX_LONG n_vertices;
  const void *extra;
  JIX_LONG n_extra;
  bool is_double;
  JIX_LONG dimension;
  const double *modelview;
  const double *projection;
  const GLint *viewport;
};

bool valid_vertex(const Source &src, JIX_LONG i) {
  if (i < 0) return false;
  if (i < src.n_vertices) return src.vertices != nullptr;
  return src.extra != nullptr && i - src.n_vertices < src.n_extra;
}

// Gives the window position of vertex i, which must have passed valid_vertex because the arrays
// are read unchecked. A 2-D vertex is taken at z = 0.
void project(const Source &src, JIX_LONG i, double *out) {
  const void *data = src.vertices;
  if (i >= src.n_vertices) {
    data = src.extra;
    i -= src.n_vertices;
  }
  const JIX_LONG dim = src.dimension == 2 ? 2 : 3;
  double p[3] = {0, 0, 0};
  if (src.is_double) {
    const double *v = static_cast<const double *>(data) + i * dim;
    for (JIX_LONG k = 0; k < dim; ++k) p[k] = v[k];
  } else {
    const float *v = static_cast<const float *>(data) + i * dim;
    for (JIX_LONG k = 0; k < dim; ++k) p[k] = v[k];
  }
  // gluProject fails when w comes out as 0. The vertex then lands at the window origin, so out is
  // always set.
  if (gluProject(p[0], p[1], p[2], src.modelview, src.projection, src.viewport, &out[0], &out[1], &out[2]) !=
      GL_TRUE) {
    out[0] = out[1] = out[2] = 0.0;
  }
}

// Appends segments to the list; tracks the tail.
struct Lister {
  Build &build;
  const Source &src;
  // Starts at the list head, so the first segment needs no special case.
  Segment *tail;
  int action;
  JIX_ERRSTATE *errstate;
  // Stays set after a failed allocation, and add then refuses further work. An invalid vertex
  // number returns null without setting it, so the caller goes on and the next segment starts with
  // a free end.
  bool failed = false;

  // A new segment a->b joined to prev (when prev ends at a), or null when a
  // number addresses neither array or the allocation failed.
  Segment *add(JIX_LONG id, JIX_LONG a, JIX_LONG b, Segment *prev) {
    if (failed || !valid_vertex(src, a) || !valid_vertex(src, b)) return nullptr;
    auto *s = static_cast<Segment *>(stroke_alloc(sizeof(Segment), "stroke segment", action, errstate));
    if (!s) {
      failed = true;
      return nullptr;
    }
    std::memset(s, 0, sizeof *s);
    s->polyline_id = id;
    s->start_vertex = a;
    s->end_vertex = b;
    if (prev && prev->end_vertex == a) {
      // Taking over the projected end of prev makes both segments meet at exactly the same point
      // and saves a projection.
      std::memcpy(s->start, prev->end, sizeof s->start);
      prev->next = s;
      s->previous = prev;
    } else {
      project(src, a, s->start);
    }
    project(src, b, s->end);
    tail->list_next = s;
    tail = s;
    return s;
  }
};

// Closes a polyline into a ring by linking its last segment to its first. Null on either side
// leaves both ends free.
void join(Segment *a, Segment *b) {
  if (!a || !b) return;
  a->next = b;
  b->previous = a;
}

// Takes s out of its joins, linking its neighbours to each other.
void unjoin_through(Segment *s) {
  // A segment joined to itself counts as having no neighbours.
  Segment *p = s->previous == s ? nullptr : s->previous;
  Segment *n = s->next == s ? nullptr : s->next;
  if (p) p->next = n;
  if (n) n->previous = p;
  s->previous = s->next = nullptr;
}

// Takes s out of its joins, leaving its neighbours with free ends.
void unjoin_apart(Segment *s) {
  // A neighbour's link is cleared only when it really points back at s.
  if (s->previous && s->previous != s && s->previous->next == s) s->previous->next = nullptr;
  if (s->next && s->next != s && s->next->previous == s) s->next->previous = nullptr;
  s->previous = s->next = nullptr;
}

// Takes s out of the join at its start only.
void unjoin_apart_start(Segment *s) {
  if (s->previous && s->previous != s && s->previous->next == s) s->previous->next = nullptr;
  // When s is its own neighbour, its end is joined to the start being freed, so that link goes
  // too.
  if (s->previous == s) s->next = nullptr;
  s->previous = nullptr;
}

// q must stand directly before s in the list. The joins of s have to be undone first, or its
// neighbours would keep pointers to freed memory.
void remove_after(Segment *q, Segment *s) {
  q->list_next = s->list_next;
  JIX_MemFreeQuiet(s);
}

// Bytes for one colour in the vector. The index flag wins over the alpha flag.
int color_bytes(const JIX_GR_COLOR *c) {
  if (c->flags & JIX_GR_COLOR_F_INDEX) return 1;
  if (c->flags & JIX_GR_COLOR_F_ALPHA) return 4;
  return 3;
}

// Always writes four bytes, padding unused ones with 0. A count of 0 or less means one colour held
// in the description itself. Otherwise positions wrap around: with 5 colours, 7 reads colour 2 and
// -1 reads colour 4.
void fetch_color(const JIX_GR_COLOR *c, JIX_LONG i, UCHAR *out) {
  const int nb = color_bytes(c);
  const UCHAR *p;
  if (c->count <= 0 || !c->c.vector) {
    p = c->count <= 0 ? c->c.rgba : nullptr;
  } else {
    i %= c->count;
    if (i < 0) i += c->count;
    p = c->c.vector + i * nb;
  }
  std::memset(out, 0, 4);
  if (p) std::memcpy(out, p, static_cast<size_t>(nb));
}

void move_along(double *point, const double *from, const double *to, double frac) {
  for (int k = 0; k < 3; ++k) point[k] = from[k] + frac * (to[k] - from[k]);
}

void color_at(const Segment *s, double p, int nb, UCHAR *out) {
  // Blending two colour indices would give an unrelated colour, so an index segment keeps its end
  // colour.
  if (nb == 1) {
    std::memcpy(out, s->end_color, 4);
    return;
  }
  for (int k = 0; k < 4; ++k) {
    out[k] = static_cast<UCHAR>(s->start_color[k] + (s->end_color[k] - s->start_color[k]) * p);
  }
}

// The fraction at which s crosses x (axis 0) or y (axis 1) = edge.
double crossing(const Segment *s, int axis, double edge) {
  // A segment parallel to the edge never crosses it, and 0 is returned instead of dividing by
  // zero.
  const double d = s->end[axis] - s->start[axis];
  return d == 0.0 ? 0.0 : (edge - s->start[axis]) / d;
}

// Walks the list with the 16-bit pattern, cutting segments where a run of equal bits ends and
// removing the parts that fall in gaps. run is the window length left in the current run, b the
// next bit to read, on whether the run is drawn, and q the segment before s.
void cut_dashes(Build &build, JIX_LONG style, double scale, const GLint *vp, double half, int nb, int action,
                JIX_ERRSTATE *errstate, bool &failed) {
  const unsigned pattern = static_cast<unsigned>(style) & 0xFFFFu;
  // Bits 16 to 23 stretch each pattern bit, with 0 counting as 1. For style 0x000200FF at scale 1
  // a bit is 2 pixels long, so 16 pixels drawn alternate with 16 left out.
  JIX_LONG repeat = (style >> 16) & 0xFF;
  if (repeat == 0) repeat = 1;
  const double unit = static_cast<double>(repeat) * scale;
  // Written as a negation so that NaN is caught too. The lines then stay solid.
  if (!(unit > 0.0) || !std::isfinite(unit)) return;
  // Widens the viewport so that a ribbon whose centre line lies just outside, but whose edge
  // reaches in, is still cut properly. A half width of 2 gives 6 pixels.
  const double margin = std::floor(2.0 * half + 2.0);
  const double left = vp[0] - margin, right = vp[0] + vp[2] + margin;
  const double bottom = vp[1] - margin, top = vp[1] + vp[3] + margin;
  const double period = unit * 16.0;
  int b = 0;
  double run = 0.0;
  bool on = false;
  Segment *q = &build.head;
  Segment *s = q->list_next;
  while (s) {
    if (run <= 0.0) {
      on = (pattern >> b) & 1u;
      int bits = 1;
      b = (b + 1) & 15;
      // Equal bits are gathered across the wrap from bit 15 to bit 0. Pattern 0xF00F gives 4 on, 8
      // off, then 8 on. The limit of 16 ends the loop for a uniform pattern.
      while (bits < 16 && (((pattern >> b) & 1u) != 0) == on) {
        ++bits;
        b = (b + 1) & 15;
      }
      run = bits * unit;
    }
    const double len = s->length;
    // The fraction of this segment at which the current run ends. At 1 or more, the run outlasts
    // the segment.
    double p = run / len;
    double qf = 0.0;
    bool stop = false;
    // Looks for a cut point outside the widened viewport. The first round moves it to the edge
    // where the segment comes back in, and the second tests that point against the other edges. If
    // the segment ends beyond the same edge, no further cuts are made.
    for (int round = 0; round < 2 && !stop; ++round) {
      double pt[3];
      move_along(pt, s->start, s->end, qf > 0.0 ? qf : p);
      if (pt[0] < left) {
        if (s->end[0] < left)
          stop = true;
        else
          qf = crossing(s, 0, left);
      } else if (pt[0] > right) {
        if (s->end[0] > right)
          stop = true;
        else
          qf = crossing(s, 0, right);
      } else if (pt[1] < bottom) {
        if (s->end[1] < bottom)
          stop = true;
        else
          qf = crossing(s, 1, bottom);
      } else if (pt[1] > top) {
        if (s->end[1] > top)
          stop = true;
        else
          qf = crossing(s, 1, top);
      }
    }
    if (stop) {
      // Any value of 1 or more leaves the rest of the segment in one piece.
      p = 2.0;
    } else if (qf > 0.0 && qf < 1.0) {
      // Jumps over whole pattern periods outside the view instead of cutting each dash. With
      // length 1000, crossing at 0.5 and period 32, k is 15 and the cut falls at 480. Below one
      // full period the end of the run stands.
      const double k = std::floor(len * qf / period);
      if (k * period > 0.0) p = k * period / len;
    } else if (qf >= 1.0) {
      p = qf;
    }
    if (p < 1.0) {
      double x[3];
      UCHAR cx[4];
      move_along(x, s->start, s->end, p);
      color_at(s, p, nb, cx);
      // Makes the next pass read the following run from the pattern.
      run = 0.0;
      if (on) {
        auto *n = static_cast<Segment *>(stroke_alloc(sizeof(Segment), "stroke segment", action, errstate));
        if (!n) {
          failed = true;
          return;
        }
        // The dash stays in s, and the copy n becomes the rest of the segment behind it. n takes
        // over the joint at the far end, while both sides of the cut become free ends.
        std::memcpy(n, s, sizeof *n);
        std::memcpy(n->start, x, sizeof x);
        std::memcpy(n->start_color, cx, 4);
        n->previous = nullptr;
        n->next = s->next == s ? nullptr : s->next;
        if (n->next) n->next->previous = n;
        n->length = (1.0 - p) * len;
        std::memcpy(s->end, x, sizeof x);
        std::memcpy(s->end_color, cx, 4);
        s->next = nullptr;
        if (s->previous == s) s->previous = nullptr;
        s->length = p * len;
        n->list_next = s->list_next;
        s->list_next = n;
        q = s;
        s = n;
      } else {
        // The part before X is a gap: the segment no longer meets its
        // previous one.
        unjoin_apart_start(s);
        std::memcpy(s->start, x, sizeof x);
        std::memcpy(s->start_color, cx, 4);
        s->length = (1.0 - p) * len;
      }
      // What remains after the cut is examined again with the next run.
      continue;
    }
    // The unused part of the run carries over a joint, so dashes bend around corners. At a free
    // end the pattern starts again from bit 0.
    if (s->next) {
      run -= len;
    } else {
      b = 0;
      run = 0.0;
    }
    if (on) {
      q = s;
      s = s->list_next;
    } else {
      // The whole remaining segment lies in a gap. Its neighbours get free ends before it is
      // freed.
      unjoin_apart(s);
      Segment *after = s->list_next;
      remove_after(q, s);
      s = after;
    }
  }
}

// Gives the segments their list of ribbon vertices in object space.
void ribbon(Segment *s, const double *t, double h) {
  // The length must not be 0 here, which step 3 sees to. In the frame, u points to the right of
  // the line's direction and v runs along it, from 0 at the start to len at the end.
  const double len = s->length;
  const double dx = (s->end[0] - s->start[0]) / len;
  const double dy = (s->end[1] - s->start[1]) / len;
  const double k = (s->end[2] - s->start[2]) / len;
  const double local[16] = {dy, -dx, k, 0, dx, dy, k, 0, 0, 0, 1, 0, s->start[0], s->start[1], s->start[2], 1};
  JIX_MMMatMult_d(local, t, s->frame);
  // Added to the along-line texture coordinate, so that a texture runs on across joints.
  const double d = s->distance;
  double uv[3][2];
  double st[3];
  auto emit = [&](double(*verts)[3], double(*tex)[2], JIX_LONG count) {
    for (JIX_LONG i = 0; i < count; ++i) {
      const double p[3] = {uv[i][0], uv[i][1], 0.0};
      JIX_MMPointMatMult_d(p, verts[i], 1, s->frame, 0);
      tex[i][0] = st[i];
      tex[i][1] = uv[i][1] + d;
    }
  };
  if (!s->previous) {
    uv[0][0] = -h, uv[0][1] = 0, st[0] = -1;
    uv[1][0] = h, uv[1][1] = 0, st[1] = 1;
    s->start_count = 2;
  } else {
    // The joint at the start is described by the previous segment, which holds its angle and turn.
    // For a left turn m is 1 and the outer side is at u = +h.
    const Segment *p = s->previous;
    const double m = p->turn ? 1.0 : -1.0;
    const double th = p->joint_angle;
    const double off = static_cast<float>(h / std::tan(th / 2.0));
    // The inner corner moves forward to where the inner edges of the two ribbons meet, but not
    // past the end of a short segment.
    const double inner_v = std::fmin(len, off);
    double mid_u, mid_v, mid_s;
    if (th > kMitreThreshold) {
      // The pointed corner lies where the outer edges meet. For a right angle tan(th / 2) is 1, so
      // it sits h out and h back from the joint.
      mid_u = m * h, mid_v = -off, mid_s = m;
    } else {
      // The flat corner uses the midpoint between the outer corners of both ribbons. Both segments
      // arrive at the same point, which closes the gap between them.
      const double bu = static_cast<float>(h * (1.0 - std::cos(th)) / 2.0);
      mid_u = m * bu, mid_v = -static_cast<double>(static_cast<float>(h * std::sin(th) / 2.0));
      mid_s = m * (1.0 - std::cos(th)) / 2.0;
    }
    // Start vertices always run from u = -h to u = +h, and end vertices run back from +h to -h.
    // Put one after the other, they go round the outline once.
    const int in = m > 0 ? 0 : 2, out = m > 0 ? 2 : 0;
    uv[in][0] = -m * h, uv[in][1] = inner_v, st[in] = -m;
    uv[1][0] = mid_u, uv[1][1] = mid_v, st[1] = mid_s;
    uv[out][0] = m * h, uv[out][1] = 0, st[out] = m;
    s->start_count = 3;
  }
  emit(s->start_vertices, s->start_tex, s->start_count);
  if (!s->next) {
    uv[0][0] = h, uv[0][1] = len, st[0] = 1;
    uv[1][0] = -h, uv[1][1] = len, st[1] = -1;
    s->end_count = 2;
  } else {
    // The mirror image of the start, using this segment's own angle and turn because the joint at
    // its end belongs to it.
    const double l = s->turn ? 1.0 : -1.0;
    const double th = s->joint_angle;
    const double off = static_cast<float>(h / std::tan(th / 2.0));
    double mid_u, mid_v, mid_s;
    if (th > kMitreThreshold) {
      mid_u = l * h, mid_v = len + off, mid_s = l;
    } else {
      const double bu = static_cast<float>(h * (1.0 - std::cos(th)) / 2.0);
      mid_u = l * bu, mid_v = len + static_cast<double>(static_cast<float>(h * std::sin(th) / 2.0));
      mid_s = l * (1.0 - std::cos(th)) / 2.0;
    }
    const int out = l > 0 ? 0 : 2, in = l > 0 ? 2 : 0;
    uv[out][0] = l * h, uv[out][1] = len, st[out] = l;
    uv[1][0] = mid_u, uv[1][1] = mid_v, st[1] = mid_s;
    uv[in][0] = -l * h, uv[in][1] = std::fmax(0.0, len - off), st[in] = -l;
    s->end_count = 3;
  }
  emit(s->end_vertices, s->end_tex, s->end_count);
}

}  // namespace

// The angle at b between the directions to a and c, from x and y alone, in radians. Straight on
// gives pi, and doubling back gives 0. For (0,0), (10,0), (10,10) it is pi / 2.
double JIX_MesaJoinAngle(const double *a, const double *b, const double *c) {
  const double ux = b[0] - a[0], uy = b[1] - a[1];
  const double wx = b[0] - c[0], wy = b[1] - c[1];
  const double nu = std::sqrt(ux * ux + uy * uy), nw = std::sqrt(wx * wx + wy * wy);
  if (nu == 0.0 || nw == 0.0) return kPi;  // no direction: treat as straight on
  double cs = (ux * wx + uy * wy) / (nu * nw);
  // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
  if (cs > 1.0) cs = 1.0;
  if (cs < -1.0) cs = -1.0;
  return std::acos(cs);
}

void JIX_MesaStrokeFailAllocation(int n) { fail_countdown = n > 0 ? n : 0; }

// Works in window space, where the line width is in pixels, and carries the finished ribbons back
// to object space. out is always returned. It stays zeroed when an allocation fails, the matrix
// has no inverse or nothing is left to draw, and otherwise the arrays in it pass to the caller.
JIX_DS_POLYGON_DESC *JIX_MesaStrokeLines(JIX_DS_POLYGON_DESC *out, const void *vertices, JIX_LONG n_vertices,
                                         const void *extra, JIX_LONG n_extra, const JIX_LONG *conn,
                                         JIX_LONG conn_length, JIX_LONG strip, JIX_LONG is_double,
                                         JIX_LONG dimension, float line_width, const JIX_LONG *polyline_ids,
                                         JIX_LONG hide_count, const UCHAR *hide_flags,
                                         const JIX_GR_COLOR *vertex_colors, const JIX_GR_COLOR *polyline_colors,
                                         const JIX_GR_COLOR *extra_colors, int smooth, JIX_GR_COLOR *stroke_colors,
                                         const double *modelview, const double *projection, const int *viewport,
                                         JIX_LONG dash_style, double scale, int action, JIX_ERRSTATE *errstate) {
  std::memset(out, 0, sizeof *out);
  Build build;
  const GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  const Source src{vertices,
                   n_vertices < 0 ? 0 : n_vertices,
                   extra,
                   extra ? (n_extra < 0 ? 0 : n_extra) : 0,
                   is_double != 0,
                   dimension,
                   modelview,
                   projection,
                   vp};
  Lister lister{build, src, &build.head, action, errstate};
  const double h = line_width * 0.5;

  // 1. Segments.
  if (conn) {
    JIX_LONG pos = 0, ordinal = 0, next_id = 0;
    while (pos < conn_length && !lister.failed) {
      JIX_LONG n = conn[pos++];
      if (n < 0) break;
      // A count running past the list is cut down to the entries that remain.
      if (n > conn_length - pos) n = conn_length - pos;
      if (n < 2) {
        pos += n;
        continue;
      }
      const JIX_LONG *g = conn + pos;
      pos += n;
      const JIX_LONG id = polyline_ids ? polyline_ids[next_id++] : ordinal;
      ++ordinal;
      Segment *first = nullptr, *prev = nullptr, *last = nullptr;
      for (JIX_LONG i = 0; i + 1 < n; ++i) {
        Segment *s = lister.add(id, g[i], g[i + 1], prev);
        if (i == 0) first = s;
        prev = s;
        last = s;
      }
      // A polyline whose last number repeats its first is closed, as in 0 1 2 0, and gets a joint
      // there instead of two caps.
      if (g[n - 1] == g[0] && first && last) join(last, first);
    }
  } else if (strip) {
    Segment *first = nullptr, *prev = nullptr;
    for (JIX_LONG i = 0; i + 1 < src.n_vertices; ++i) {
      prev = lister.add(0, i, i + 1, prev);
      if (i == 0) first = prev;
    }
    // Without conn, a conn_length of 1 marks a closed strip, and the segment back to the first
    // vertex is added here.
    if (conn_length == 1 && src.n_vertices > 1) {
      Segment *closing = lister.add(0, src.n_vertices - 1, 0, prev);
      if (closing && first) join(closing, first);
    }
  } else {
    // Vertices are taken in separate pairs, and an odd last one is left out. Five vertices give
    // 0-1 and 2-3.
    for (JIX_LONG i = 0; i + 1 < src.n_vertices; i += 2) lister.add(0, i, i + 1, nullptr);
  }
  if (lister.failed) {
    return out;
  }

  // 2. Hidden polylines.
  if (hide_count > 0 && hide_flags) {
    Segment *q = &build.head;
    while (Segment *s = q->list_next) {
      // Ids past the flags use the last flag, and negative ones use the first. With 3 flags, id 7
      // reads flag 2.
      JIX_LONG i = s->polyline_id < hide_count - 1 ? s->polyline_id : hide_count - 1;
      if (i < 0) i = 0;
      if (hide_flags[i]) {
        unjoin_apart(s);
        remove_after(q, s);
      } else {
        q = s;
      }
    }
  }

  // 3. Lengths; segments of no length go first so that their neighbours
  //    see the joins (or free ends) they are left with, then the caps.
  {
    Segment *q = &build.head;
    while (Segment *s = q->list_next) {
      const double ddx = s->end[0] - s->start[0], ddy = s->end[1] - s->start[1];
      s->length = std::sqrt(ddx * ddx + ddy * ddy);
      // Later steps divide by the length, so zero and non-finite ones must not get past this
      // point.
      if (s->length == 0.0 || !std::isfinite(s->length)) {
        unjoin_through(s);
        remove_after(q, s);
      } else {
        q = s;
      }
    }
    for (Segment *s = build.head.list_next; s; s = s->list_next) {
      double dir[3];
      // Computed before either end moves, because the length changes below. Each free end is
      // extended by half the width, so a 10 pixel line of width 4 becomes 14 long.
      for (int k = 0; k < 3; ++k) dir[k] = (s->end[k] - s->start[k]) / s->length * h;
      if (!s->previous) {
        for (int k = 0; k < 3; ++k) s->start[k] -= dir[k];
        s->length += h;
      }
      if (!s->next) {
        for (int k = 0; k < 3; ++k) s->end[k] += dir[k];
        s->length += h;
      }
    }
  }

  // 4. Colours.
  const JIX_GR_COLOR *color_source = vertex_colors ? vertex_colors : polyline_colors;
  // This one size is used for every output colour, including those taken from the extra colours.
  const int nb = color_source ? color_bytes(color_source) : 0;
  if (color_source) {
    auto color_of_vertex = [&](JIX_LONG v, UCHAR *c) {
      if (v >= src.n_vertices && extra_colors)
        fetch_color(extra_colors, v - src.n_vertices, c);
      else
        fetch_color(vertex_colors, v, c);
    };
    for (Segment *s = build.head.list_next; s; s = s->list_next) {
      if (vertex_colors) {
        // Without smooth shading both ends take the end vertex's colour, as OpenGL does for flat
        // shaded lines.
        color_of_vertex(smooth ? s->start_vertex : s->end_vertex, s->start_color);
        color_of_vertex(s->end_vertex, s->end_color);
      } else {
        fetch_color(polyline_colors, s->polyline_id, s->start_color);
        std::memcpy(s->end_color, s->start_color, 4);
      }
    }
  }

  // 5. Dashes.
  if (dash_style != 0 && (dash_style & 0xFFFF) != 0xFFFF) {
    bool failed = false;
    cut_dashes(build, dash_style, scale, vp, h, nb, action, errstate, failed);
    if (failed) return out;
  }

  // 6. Joins and distances.
  JIX_LONG n_segments = 0;
  for (Segment *s = build.head.list_next; s; s = s->list_next) {
    // A segment left as its own neighbour has nothing to join, so both ends become free.
    if (s->next == s) s->next = s->previous = nullptr;
    s->start_edges[0] = n_segments++;  // list position, until the output numbers
  }
  for (Segment *s = build.head.list_next; s; s = s->list_next) {
    const Segment *p = s->previous;
    // A previous segment later in the list means the closing joint of a ring, so counting starts
    // at 0 there. Lengths 10, 5 and 8 give distances 0, 10 and 15.
    s->distance = (!p || p->start_edges[0] > s->start_edges[0]) ? 0.0 : p->distance + p->length;
    if (const Segment *n = s->next) {
      s->joint_angle = std::fmax(kSmallestAngle, JIX_MesaJoinAngle(s->start, s->end, n->end));
      // The sign of the cross product of the two directions. True means a left turn with y
      // pointing up.
      s->turn = ((s->end[0] - s->start[0]) * (s->end[1] - n->end[1]) -
                 (s->end[1] - s->start[1]) * (s->end[0] - n->end[0])) < 0.0;
    }
  }
  if (n_segments == 0) return out;

  // 7. Window to object space.
  const double w[16] = {
      2.0 / vp[2], 0, 0, 0, 0, 2.0 / vp[3], 0, 0, 0, 0, 2, 0, -1.0 - 2.0 * vp[0] / vp[2], -1.0 - 2.0 * vp[1] / vp[3],
      -1,          1};
  double c[16], t[16];
  // Points are row vectors, so products read from left to right. t takes window coordinates to the
  // -1 to 1 cube through w, then back through the inverted projection and model view.
  JIX_MMMatMult_d(modelview, projection, c);
  if (!JIX_MMInvertMat_d(c, c)) return out;
  JIX_MMMatMult_d(w, c, t);

  // 8. Ribbon vertices.
  JIX_LONG n_out = 0;
  for (Segment *s = build.head.list_next; s; s = s->list_next) {
    ribbon(s, t, h);
    // Each end adds 2 vertices when free and 3 at a joint, so the total is known only after all
    // ribbons are made.
    n_out += s->start_count + s->end_count;
  }

  // 9. Output.
  const JIX_LONG conn_len = n_out + n_segments;
  build.vertices =
      static_cast<double *>(stroke_alloc(sizeof(double) * 3 * n_out, "Stroked line vertices", action, errstate));
  if (!build.vertices) return out;
  build.conn =
      static_cast<JIX_LONG *>(stroke_alloc(sizeof(JIX_LONG) * conn_len, "Stroked line indices", action, errstate));
  if (!build.conn) return out;
  build.tex = static_cast<float *>(
      stroke_alloc(sizeof(float) * 2 * n_out, "Stroked line texture coordinates", action, errstate));
  if (!build.tex) return out;
  if (color_source) {
    build.colors =
        static_cast<UCHAR *>(stroke_alloc(static_cast<size_t>(nb) * n_out, "Stroked line colors", action, errstate));
    if (!build.colors) return out;
  }
  JIX_LONG v = 0;
  auto put = [&](double(*verts)[3], double(*tex)[2], JIX_LONG *edges, JIX_LONG count, const UCHAR *col) {
    for (JIX_LONG i = 0; i < count; ++i, ++v) {
      std::memcpy(build.vertices + 3 * v, verts[i], sizeof(double) * 3);
      build.tex[2 * v] = static_cast<float>(tex[i][0]);
      build.tex[2 * v + 1] = static_cast<float>(tex[i][1]);
      if (build.colors) std::memcpy(build.colors + static_cast<size_t>(nb) * v, col, static_cast<size_t>(nb));
      // Replaces the list position kept in start_edges with the number of the vertex in the
      // output.
      edges[i] = v;
    }
  };
  // All start vertices are stored before all end vertices. For two separate segments conn becomes
  // 4 0 1 4 5 4 2 3 6 7.
  for (Segment *s = build.head.list_next; s; s = s->list_next)
    put(s->start_vertices, s->start_tex, s->start_edges, s->start_count, s->start_color);
  for (Segment *s = build.head.list_next; s; s = s->list_next)
    put(s->end_vertices, s->end_tex, s->end_edges, s->end_count, s->end_color);
  JIX_LONG k = 0;
  for (Segment *s = build.head.list_next; s; s = s->list_next) {
    build.conn[k++] = s->start_count + s->end_count;
    for (JIX_LONG i = 0; i < s->start_count; ++i) build.conn[k++] = s->start_edges[i];
    for (JIX_LONG i = 0; i < s->end_count; ++i) build.conn[k++] = s->end_edges[i];
  }

  out->vertices = build.vertices;
  out->vertex_type = 1;
  out->dimension = 3;
  out->n_vertices = n_out;
  out->conn = build.conn;
  out->conn_length = conn_len;
  out->tex_coords = build.tex;
  if (build.colors && stroke_colors) {
    // Keeps the source's index and alpha flags, since the bytes were copied in that format.
    stroke_colors->flags = color_source->flags | JIX_GR_COLOR_F_TRANSIENT;
    stroke_colors->count = n_out;
    stroke_colors->c.vector = build.colors;
    out->vert_colors = stroke_colors;
  } else {
    // Without a description to carry them the colours cannot be handed over. They are freed here
    // because the destructor leaves the arrays alone once done is set.
    release(build.colors);
  }
  build.done = true;
  // 10. The segments go with the build.
  return out;
}
