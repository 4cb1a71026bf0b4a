// TRIANGULATE: argument preparation, the sort and duplicate removal shared by
// both kinds, the planar divide-and-conquer Delaunay triangulation on
// half-edge lists, and the spherical triangulation by the gridding code with
// the triangles and boundary derived from its adjacency lists.
//
// All planar work is on sort ranks (position in the sorted index array); the
// outputs translate ranks back into input indices.
#include "geometry/gridding/triang.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/gridding/exact_sign.hpp"
#include "geometry/gridding/grid_sph.hpp"
#include "math/nr_driv.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using nrdrv::scratch;
using nrdrv::Temps;

constexpr double kDegreesPerRadian = 57.29577951308232;

[[noreturn]] void raise(int code) {
  JIX_Message(code, MSG_LONGJMP);
  __builtin_unreachable();
}

[[noreturn]] void internal_error(const char *what) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what);
  __builtin_unreachable();
}

void require_named(JIX_VPTR v) {
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}

// Frees a variable's old value before it is written (a constant is left for
// the final store to refuse).
void clear_output(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_READONLY)) JIX_Delvar(v);
}

JIX_VPTR long_array(std::initializer_list<JIX_MEMINT> dims, JIX_LONG **data, Temps &t) {
  JIX_VPTR v = nrdrv::make_array(JIX_TYP_LONG, dims, t);
  *data = nrdrv::data<JIX_LONG>(v);
  return v;
}

// ---- Keywords ----

struct TriKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR connectivity;
  int degrees;
  JIX_VPTR fvalue;
  JIX_VPTR repeats;
  JIX_VPTR sphere;
  int tolerance_given;
  double tolerance;
};

const JIX_KW_ITEM kTriKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CONNECTIVITY", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TriKw, connectivity)},
    {"DEGREES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TriKw, degrees)},
    {"FVALUE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TriKw, fvalue)},
    {"REPEATS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TriKw, repeats)},
    {"SPHERE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TriKw, sphere)},
    {"TOLERANCE", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(TriKw, tolerance_given), JIX_KW_OFFSET(TriKw, tolerance)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ---- Arguments ----

// X or Y as DOUBLE. With in_place (the spherical kind) the caller's variable
// receives the converted value and is the one worked on, so that the
// reordering reaches the caller; an expression is worked on where it is, a
// constant in a copy.
JIX_VPTR coordinates(JIX_VPTR v, bool in_place, Temps &t) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->value.arr->n_elts > INT32_MAX) JIX_MessageVE_NOMEMINT64(v, MSG_LONGJMP);
  JIX_VPTR c = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  if (!in_place) return c == v ? v : t.own(c);
  if (!(v->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP))) {
    if (c != v) JIX_VarCopy(c, v);
    return v;
  }
  if (c != v) return t.own(c);
  if (v->flags & JIX_VAR_TEMP) return v;
  JIX_VPTR copy = t.own(JIX_Gettmp());
  JIX_VarCopy(v, copy);
  return copy;
}

double *doubles(JIX_VPTR v) { return reinterpret_cast<double *>(v->value.arr->data); }

// FVALUE with the spherical kind: a named array of at least n values, as
// DOUBLE when it is double precision, else as FLOAT, in the caller's variable.
JIX_VPTR data_values(JIX_VPTR v, JIX_MEMINT n) {
  require_named(v);
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->value.arr->n_elts < n) raise(JIX_M_PLOT_SAMENUMPNTS);
  const int type = v->type == JIX_TYP_DOUBLE || v->type == JIX_TYP_DCOMPLEX ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  if (c != v) JIX_VarCopy(c, v);
  return v;
}

// ---- Sorting and duplicates ----

struct Points {
  const double *x, *y;
  JIX_MEMINT n;
};

// The spherical sort key: longitude and latitude in whole degrees combined
// into one number (points at a pole share their key whatever the longitude).
double sphere_key(double lon, double lat, double f) {
  // Held far outside any valid coordinate so that the integer conversions stay
  // defined; valid coordinates are unaffected.
  auto whole = [](double v) { return static_cast<int64_t>(std::clamp(v, -1.0e9, 1.0e9)); };
  double t = f * lat;
  t += t >= 0 ? 0.5 : -0.5;
  const int64_t ilat = whole(t);
  const int64_t ilon = ilat == 90 || ilat == -90 ? 0 : whole(f * lon);
  return static_cast<double>((ilon / 2 + 180) * ((ilat + 90) / 2) * 1024);
}

// Fills idx with the input indices in sorted order: by key, ties by Y, then
// by X, so that coincident points are neighbours.
void sort_points(const Points &p, bool sphere, double f, int32_t *idx, Temps &t) {
  double *key = scratch<double>(p.n, t);
  for (JIX_MEMINT i = 0; i < p.n; ++i) {
    idx[i] = static_cast<int32_t>(i);
    key[i] = sphere ? sphere_key(p.x[i], p.y[i], f) : p.x[i];
  }
  std::sort(idx, idx + p.n, [&](int32_t a, int32_t b) {
    if (key[a] != key[b]) return key[a] < key[b];
    if (p.y[a] != p.y[b]) return p.y[a] < p.y[b];
    return p.x[a] < p.x[b];
  });
}

// Drops coincident points from idx, keeping the first of each run, and
// records the pairs (previous, dropped) in pairs when it is not null, their
// count in *n_pairs. Returns the number of points kept (p.n >= 1).
JIX_MEMINT drop_duplicates(const Points &p, bool sphere, double f, int32_t *idx, JIX_LONG *pairs,
                           JIX_MEMINT *n_pairs) {
  auto same = [&](int32_t a, int32_t b) {
    if (p.y[a] != p.y[b]) return false;
    if (sphere && std::fabs(std::fabs(f * p.y[a]) - 90) < 1e-6) return true;
    return p.x[a] == p.x[b];
  };
  JIX_MEMINT kept = 1, r = 0;
  int32_t prev = idx[0];
  for (JIX_MEMINT s = 1; s < p.n; ++s) {
    const int32_t cur = idx[s];
    if (same(prev, cur)) {
      if (pairs) {
        pairs[2 * r] = prev;
        pairs[2 * r + 1] = cur;
      }
      ++r;
    } else {
      idx[kept++] = cur;
    }
    prev = cur;
  }
  *n_pairs = r;
  return kept;
}

// ---- Planar triangulation ----

// One half-edge: the record in a point's list for the edge to `to`. A point's
// records form a circular list of its neighbours counterclockwise; twin is the
// record of the same edge in the other point's list.
struct HalfEdge {
  int32_t to;
  HalfEdge *next, *prev, *twin;
};

using EdgePool = nrdrv::ScratchFreeList<HalfEdge>;

class Planar {
 public:
  Planar(const Points &p, const int32_t *idx, JIX_MEMINT n, HalfEdge **head, double tol, Temps &t)
      : p_(p), idx_(idx), n_(n), head_(head), tol_(tol), pool_(6 * n, n, t) {
    std::fill(head_, head_ + n, nullptr);
    double x0 = px(0), x1 = x0, y0 = py(0), y1 = y0;
    for (int32_t r = 1; r < n; ++r) {
      x0 = std::min(x0, px(r)), x1 = std::max(x1, px(r));
      y0 = std::min(y0, py(r)), y1 = std::max(y1, py(r));
    }
    turn_bound_ = exact::turn_error_bound(x1 - x0, y1 - y0);
    angle_bound_ = exact::angle_sum_error_bound(x1 - x0, y1 - y0);
  }

  // Triangulates ranks 0..n-1; all points on one line raise.
  void run() {
    if (!build(0, static_cast<int32_t>(n_ - 1))) raise(JIX_M_POINTS_COLINEAR);
  }

  HalfEdge *head(int32_t r) const { return head_[r]; }

 private:
  double px(int32_t r) const { return p_.x[idx_[r]]; }
  double py(int32_t r) const { return p_.y[idx_[r]]; }

  // +1 when a lies right of the directed line b -> c by more than the
  // tolerance, -1 when left, else 0 (also when a is b or c). Taken exactly:
  // a sign lost to rounding on a nearly collinear triple would let the
  // merge build crossing or clockwise triangles.
  [[gnu::always_inline]] int orient(int32_t a, int32_t b, int32_t c) const {
    if (a == b || a == c) return 0;
    return exact::orientation(px(a), py(a), px(b), py(b), px(c), py(c), tol_, turn_bound_);
  }

  // True when the quadrilateral a, b, c, d keeps its edge: d is not inside
  // the circle through the others, judged by the angles at a and c.
  [[gnu::always_inline]] bool keeps(int32_t a, int32_t b, int32_t c, int32_t d) const {
    if (orient(d, c, a) <= 0) return false;
    if (orient(d, a, b) > 0 || orient(d, b, c) > 0) return true;
    return exact::angle_sum(px(a), py(a), px(b), py(b), px(c), py(c), px(d), py(d), angle_bound_) < 0;
  }

  // Puts e into point p's list after pos, or before the head (becoming the
  // head) when pos is null.
  void link(int32_t p, HalfEdge *e, HalfEdge *pos) {
    HalfEdge *&h = head_[p];
    if (!h) {
      e->next = e->prev = e;
      h = e;
      return;
    }
    if (!pos) {
      pos = h->prev;
      h = e;
    }
    e->prev = pos;
    e->next = pos->next;
    pos->next->prev = e;
    pos->next = e;
  }

  void unlink(int32_t p, HalfEdge *e) {
    if (e->next == e) {
      head_[p] = nullptr;
      return;
    }
    e->prev->next = e->next;
    e->next->prev = e->prev;
    if (head_[p] == e) head_[p] = e->next;
  }

  // Adds edge a-b: b into a's list after pa, a into b's list after pb.
  // Returns the records in a's and in b's list.
  std::pair<HalfEdge *, HalfEdge *> add_edge(int32_t a, int32_t b, HalfEdge *pa, HalfEdge *pb) {
    HalfEdge *in_a = pool_.get(), *in_b = pool_.get();
    in_a->to = b;
    in_b->to = a;
    in_a->twin = in_b;
    in_b->twin = in_a;
    link(b, in_b, pb);
    link(a, in_a, pa);
    return {in_a, in_b};
  }

  void delete_edge(HalfEdge *e) {
    HalfEdge *t = e->twin;
    unlink(t->to, e);
    unlink(e->to, t);
    pool_.put(e);
    pool_.put(t);
  }

  // Ranks i, i+1, i+2 as a counterclockwise triangle whose head chain runs
  // around it; false when they are collinear.
  bool triangle(int32_t i) {
    if (head_[i] || head_[i + 1] || head_[i + 2]) internal_error("Triangle err #2");
    const int c = orient(i + 2, i, i + 1);
    if (c == 0) return false;
    const int32_t b = c < 0 ? i + 1 : i + 2, a = c < 0 ? i + 2 : i + 1;
    add_edge(i, b, nullptr, nullptr);
    add_edge(b, a, nullptr, nullptr);
    add_edge(a, i, nullptr, head_[i]);
    return true;
  }

  // Walks from (x, y) along the hulls until the line y -> x has no hull
  // point on its right: x follows head neighbours, y last neighbours.
  void tangent(int32_t &x, int32_t &y) const {
    for (;;) {
      while (head_[x]) {
        const int32_t v = head_[x]->to;
        if (v == y || v == x || orient(v, y, x) <= 0) break;
        x = v;
      }
      if (head_[y]) {
        const int32_t w = head_[y]->prev->to;
        if (orient(w, y, x) > 0) {
          y = w;
          continue;
        }
      }
      return;
    }
  }

  // Joins the triangulated range ending at rank l with the one starting at
  // r = l + 1, rising from the lower common tangent to the upper one.
  void merge(int32_t l, int32_t r) {
    int32_t R = r, L = l;
    tangent(R, L);
    int32_t UL = l, UR = r;
    tangent(UL, UR);
    HalfEdge *pR = head_[R] ? head_[R]->prev : nullptr, *pL = nullptr;
    // Each step adds an edge of the triangulation: more steps than it can
    // have edges means the tolerance made the geometry inconsistent.
    for (JIX_MEMINT steps = 0;; ++steps) {
      if (L == R || steps > 3 * n_) raise(JIX_M_POINTS_COLINEAR);
      auto [nL, nR] = add_edge(L, R, pL, pR);
      if (L == UL && R == UR) return;
      HalfEdge *C = nR->prev;
      const bool right_valid = orient(C->to, L, R) == -1;
      if (right_valid)
        for (HalfEdge *N = C->prev; N->to >= r && !keeps(R, N->to, C->to, L); N = C->prev) {
          delete_edge(C);
          C = N;
        }
      HalfEdge *Cl = nL->next;
      const bool left_valid = orient(Cl->to, R, L) == 1;
      if (left_valid)
        for (HalfEdge *N = Cl->next; N->to < r && !keeps(Cl->to, N->to, L, R); N = Cl->next) {
          delete_edge(Cl);
          Cl = N;
        }
      if (!right_valid && !left_valid) raise(JIX_M_POINTS_COLINEAR);
      const bool take_right = right_valid && (!left_valid || keeps(L, R, C->to, Cl->to));
      if (take_right) {
        R = C->to;
        HalfEdge *t = C->twin;
        pR = t == head_[R] ? nullptr : t->prev;
        pL = nL;
      } else {
        L = Cl->to;
        pL = Cl->twin;
        pR = nR == head_[R] ? nullptr : nR->prev;
      }
    }
  }

  // Triangulates ranks lo..hi; false when the range is left without edges
  // (its points are collinear).
  bool build(int32_t lo, int32_t hi) {
    if (hi == lo) return false;
    if (hi == lo + 1) {
      if (head_[lo] || head_[hi]) internal_error("Triangle err #1");
      return false;
    }
    if (hi == lo + 2) return triangle(lo);
    const int32_t mid = (lo + hi) / 2;
    const bool left = build(lo, mid), right = build(mid + 1, hi);
    auto merge_down = [&](int32_t from) {
      for (int32_t e = from; e >= lo; --e) merge(e, e + 1);
    };
    auto merge_up = [&](int32_t from) {
      for (int32_t a = from; a < hi; ++a) merge(a, a + 1);
    };
    if (left && right) {
      merge(mid, mid + 1);
    } else if (left) {
      merge_up(mid);
    } else if (right) {
      merge_down(mid);
    } else if (orient(mid - 1, mid, mid + 1) != 0) {
      triangle(mid - 1);
      merge_down(mid - 2);
      merge_up(mid + 1);
    } else if (orient(mid, mid + 1, mid + 2) != 0) {
      triangle(mid);
      merge_down(mid - 1);
      merge_up(mid + 2);
    } else {
      return false;
    }
    return true;
  }

  const Points &p_;
  const int32_t *idx_;
  JIX_MEMINT n_;
  HalfEdge **head_;
  double tol_;
  // The rounding of any turn or angle sum of these points stays below them.
  double turn_bound_, angle_bound_;
  EdgePool pool_;
};


// The outputs of one call, as temporaries until they are stored.
struct Outputs {
  JIX_VPTR triangles = nullptr, boundary = nullptr, connectivity = nullptr, sphere = nullptr;
};

// B, the triangles and the neighbour lists of a planar triangulation of the n
// ranks (n_in input points). The boundary runs counterclockwise from rank 0
// along head neighbours.
void planar_outputs(const Planar &tri, const int32_t *idx, JIX_MEMINT n_in, JIX_MEMINT n, uint16_t *on_hull,
                    bool want_b, bool want_tri, bool want_conn, Outputs &out, Temps &t) {
  std::fill(on_hull, on_hull + n, 0);
  JIX_MEMINT k = 0;
  int32_t r = 0;
  do {
    if (++k > 6 * n) raise(JIX_M_POINTS_COLINEAR);
    on_hull[r] = 1;
    r = tri.head(r)->to;
  } while (r != 0);

  if (want_b) {
    JIX_LONG *b = nullptr;
    out.boundary = long_array({k}, &b, t);
    r = 0;
    do {
      *b++ = idx[r];
      r = tri.head(r)->to;
    } while (r != 0);
  }

  if (want_conn) {
    // Entries 0..n_in are the offsets of the lists, which follow them.
    JIX_MEMINT total = n_in + 1;
    for (int32_t m = 0; m < n; ++m) {
      const HalfEdge *h = tri.head(m), *e = h;
      do {
        ++total;
        e = e->next;
      } while (e != h);
      total += on_hull[m];
    }
    if (total > INT32_MAX) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, "CONNECTIVITY");
    JIX_LONG *c = nullptr;
    out.connectivity = long_array({total}, &c, t);
    // List lengths by input index first, then their running sums.
    for (int32_t m = 0; m < n; ++m) {
      const HalfEdge *h = tri.head(m), *e = h;
      JIX_LONG len = on_hull[m];
      do {
        ++len;
        e = e->next;
      } while (e != h);
      c[idx[m]] = len;
    }
    JIX_LONG at = static_cast<JIX_LONG>(n_in + 1);
    for (JIX_MEMINT i = 0; i <= n_in; ++i) {
      const JIX_LONG len = i < n_in ? c[i] : 0;
      c[i] = at;
      at += len;
    }
    for (int32_t m = 0; m < n; ++m) {
      JIX_LONG *list = c + c[idx[m]];
      if (on_hull[m]) *list++ = idx[m];
      const HalfEdge *h = tri.head(m), *e = h;
      do {
        *list++ = idx[e->to];
        e = e->next;
      } while (e != h);
    }
  }

  if (want_tri) {
    const JIX_MEMINT ntri = 2 * n - k - 2;
    JIX_LONG *v = nullptr;
    out.triangles = long_array({3, ntri}, &v, t);
    JIX_MEMINT made = 0;
    auto add = [&](int32_t m, int32_t a, int32_t b) {
      if (a <= m || b <= m) return;
      if (made == ntri) internal_error("triangulate #1");
      v[3 * made] = idx[m];
      v[3 * made + 1] = idx[a];
      v[3 * made + 2] = idx[b];
      ++made;
    };
    for (int32_t m = 0; m < n; ++m) {
      const HalfEdge *h = tri.head(m), *e = h;
      for (; e->next != h; e = e->next) add(m, e->to, e->next->to);
      if (!on_hull[m]) add(m, e->to, h->to);
    }
  }
}

// ---- Spherical triangulation ----

// Element s of a takes the value of element idx[s], s < n.
template <class T> void permute(T *a, const int32_t *idx, JIX_MEMINT n, double *tmp) {
  for (JIX_MEMINT s = 0; s < n; ++s) tmp[s] = static_cast<double>(a[idx[s]]);
  for (JIX_MEMINT s = 0; s < n; ++s) a[s] = static_cast<T>(tmp[s]);
}

// The arrays reordered together with the points: X, Y and the data values,
// each once even when the caller passed one variable twice.
struct Reordered {
  double *d[3] = {};
  float *f = nullptr;
  int nd = 0;
  void add(double *p) {
    for (int i = 0; i < nd; ++i)
      if (d[i] == p) return;
    d[nd++] = p;
  }
  void permute_all(const int32_t *idx, JIX_MEMINT n, double *tmp) const {
    for (int i = 0; i < nd; ++i) permute(d[i], idx, n, tmp);
    if (f) permute(f, idx, n, tmp);
  }
  void swap(JIX_MEMINT a, JIX_MEMINT b) const {
    for (int i = 0; i < nd; ++i) std::swap(d[i][a], d[i][b]);
    if (f) std::swap(f[a], f[b]);
  }
};

struct SphereArgs {
  JIX_VPTR sphere, fvalue, xvar, b;
  bool degrees, want_tri;
};

// The spherical branch: reorders the points into sorted order, makes the
// structure {XYZ, IEND, IADJ}, triangulates, and derives B and the triangles
// in the new numbering.
void sphere_outputs(const Points &p, const int32_t *idx, JIX_MEMINT n, const SphereArgs &a, Outputs &out, Temps &t) {
  require_named(a.sphere);
  clear_output(a.sphere);
  if (6 * n > INT32_MAX) JIX_MessageVE_NOMEMINT64(a.xvar, MSG_LONGJMP);
  JIX_MEMINT xyz_dims[3] = {2, n, 3}, iend_dims[2] = {1, n}, iadj_dims[2] = {1, 6 * n};
  JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("XYZ"), xyz_dims, reinterpret_cast<void *>(static_cast<intptr_t>(JIX_TYP_DOUBLE)), 0},
      {const_cast<char *>("IEND"), iend_dims, reinterpret_cast<void *>(static_cast<intptr_t>(JIX_TYP_LONG)), 0},
      {const_cast<char *>("IADJ"), iadj_dims, reinterpret_cast<void *>(static_cast<intptr_t>(JIX_TYP_LONG)), 0},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT one = 1;
  UCHAR *elt = make_anonymous_temp(tags, 1, &one, &out.sphere, &sdef);
  t.own(out.sphere);
  double *x = reinterpret_cast<double *>(elt + sdef->tags[0].offset), *y = x + n, *z = y + n;
  auto *iend = reinterpret_cast<int32_t *>(elt + sdef->tags[1].offset);
  auto *iadj = reinterpret_cast<int32_t *>(elt + sdef->tags[2].offset);

  Reordered moved;
  moved.add(const_cast<double *>(p.x));
  moved.add(const_cast<double *>(p.y));
  if (a.fvalue) {
    if (a.fvalue->type == JIX_TYP_DOUBLE)
      moved.add(doubles(a.fvalue));
    else
      moved.f = reinterpret_cast<float *>(a.fvalue->value.arr->data);
  }
  moved.permute_all(idx, n, scratch<double>(n, t));

  const double to_radians = a.degrees ? 3.141592653589793 / 180 : 1;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const double lon = p.x[i] * to_radians, lat = p.y[i] * to_radians;
    x[i] = std::cos(lon) * std::cos(lat);
    y[i] = std::sin(lon) * std::cos(lat);
    z[i] = std::sin(lat);
  }

  // The first three nodes must span the sphere: the first node off the
  // great circle through nodes 0 and 1 becomes node 2.
  JIX_MEMINT s = 2;
  for (; s < n; ++s) {
    const double det = x[0] * (y[1] * z[s] - z[1] * y[s]) - y[0] * (x[1] * z[s] - z[1] * x[s]) +
                       z[0] * (x[1] * y[s] - y[1] * x[s]);
    if (det != 0) break;
  }
  if (s == n) raise(JIX_M_TRIANG_COLINEAR);
  if (s != 2) {
    std::swap(x[2], x[s]);
    std::swap(y[2], y[s]);
    std::swap(z[2], z[s]);
    moved.swap(2, s);
  }

  const int32_t nn = static_cast<int32_t>(n);
  int32_t ier = 0;
  JIX_SphTriangulate(&nn, x, y, z, iadj, iend, &ier);
  if (ier != 0) raise(JIX_M_SPHERTRIANGFAIL);

  auto first = [&](JIX_MEMINT i) -> int32_t { return i == 0 ? 1 : iend[i - 1] + 1; };
  auto on_boundary = [&](JIX_MEMINT i) { return first(i) <= iend[i] && iadj[iend[i] - 1] == 0; };
  JIX_MEMINT k = 0, start = -1;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (on_boundary(i)) {
      if (start < 0) start = i;
      ++k;
    }

  if (a.b) {
    require_named(a.b);
    if (k == 0) {
      out.boundary = t.own(JIX_GettmpLong(-1));
    } else {
      JIX_LONG *b = nullptr;
      out.boundary = long_array({k}, &b, t);
      JIX_MEMINT i = start, written = 0;
      do {
        if (written == k) raise(JIX_M_SPHERTRIANGFAIL);
        b[written++] = static_cast<JIX_LONG>(i);
        i = iadj[first(i) - 1] - 1;
      } while (i != start);
    }
  }

  if (a.want_tri) {
    const JIX_MEMINT ntri = 2 * n - (k == 0 ? 2 : k) - 2;
    JIX_LONG *v = nullptr;
    out.triangles = long_array({3, ntri}, &v, t);
    JIX_MEMINT made = 0;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const int32_t lo = first(i), hi = iend[i];
      for (int32_t pos = lo; pos <= hi; ++pos) {
        const int32_t va = iadj[pos - 1], vb = iadj[(pos == hi ? lo : pos + 1) - 1];
        if (std::min(va, vb) - 1 <= i) continue;
        if (made == ntri) raise(JIX_M_SPHERTRIANGFAIL);
        v[3 * made] = static_cast<JIX_LONG>(i);
        v[3 * made + 1] = va - 1;
        v[3 * made + 2] = vb - 1;
        ++made;
      }
    }
  }
}

}  // namespace

void pro_triangulate(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<TriKw> k;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 1)));
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kTriKw, plain.data(), 1, &k.kw);
  if (n_plain < 2 || n_plain > 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  const TriKw &kw = k.kw;
  const bool sphere = kw.sphere != nullptr;
  JIX_VPTR tri_var = n_plain > 2 ? plain[2] : nullptr, b_var = n_plain > 3 ? plain[3] : nullptr;
  if (tri_var) clear_output(tri_var);

  Temps t;
  JIX_VPTR xv = coordinates(plain[0], sphere, t);
  JIX_VPTR yv = coordinates(plain[1], sphere, t);
  const JIX_MEMINT n = yv->value.arr->n_elts;
  if (xv->value.arr->n_elts != n) raise(JIX_M_PLOT_SAMENUMPNTS);
  const Points p{doubles(xv), doubles(yv), n};
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.y[i])) raise(JIX_M_INVALID_DATA);
  const double tol = kw.tolerance_given ? kw.tolerance : 0;
  JIX_VPTR fvalue = sphere && kw.fvalue ? data_values(kw.fvalue, n) : nullptr;

  // One block: the list heads, the sorted index and the boundary flags.
  char *block = scratch<char>(14 * n, t);
  auto **heads = reinterpret_cast<HalfEdge **>(block);
  auto *idx = reinterpret_cast<int32_t *>(block + 8 * n);
  auto *on_hull = reinterpret_cast<uint16_t *>(block + 12 * n);
  const double f = kw.degrees ? 1 : kDegreesPerRadian;
  sort_points(p, sphere, f, idx, t);

  JIX_LONG *pairs = kw.repeats ? scratch<JIX_LONG>(2 * n, t) : nullptr;
  JIX_MEMINT n_pairs = 0;
  const JIX_MEMINT kept = drop_duplicates(p, sphere, f, idx, pairs, &n_pairs);
  JIX_VPTR repeats = nullptr;
  if (kw.repeats) {
    JIX_LONG *r = nullptr;
    repeats = long_array({2, std::max<JIX_MEMINT>(n_pairs, 1)}, &r, t);
    r[0] = r[1] = -1;
    std::copy(pairs, pairs + 2 * n_pairs, r);
  }
  if (kept < 3) raise(JIX_M_POLYFILL_BADN);

  Outputs out;
  if (sphere) {
    sphere_outputs(p, idx, kept, {kw.sphere, fvalue, plain[0], b_var, kw.degrees != 0, tri_var != nullptr}, out, t);
  } else {
    Planar tri(p, idx, kept, heads, tol, t);
    tri.run();
    planar_outputs(tri, idx, n, kept, on_hull, b_var != nullptr, tri_var != nullptr, kw.connectivity != nullptr, out,
                   t);
  }

  auto store = [&](JIX_VPTR value, JIX_VPTR dst) {
    if (value && dst) nrdrv::give(value, dst, t);
  };
  if (b_var) clear_output(b_var);
  store(out.triangles, tri_var);
  store(out.boundary, b_var);
  store(out.connectivity, kw.connectivity);
  store(out.sphere, kw.sphere);
  store(repeats, kw.repeats);
}

}  // namespace jix
