// PARTICLE_TRACE: massless particles traced through a vector field sampled
// on a regular 2-D or 3-D grid, from each seed point step by step (Heun's
// method, or fourth-order Runge-Kutta with optional step-size control), into
// polylines; in 3-D optionally with a normal per vertex that turns with the
// local rotation of the flow (for stream ribbons).
//
// The field is sampled through INTERPOLATE (linear, nearest value beyond the
// grid). Positions are grid-index coordinates; the output vertices are
// multiplied by the grid spacing (ANISOTROPY) and the field's components
// divided by it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

struct TraceKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int aniso_given;
  JIX_VPTR aniso;
  JIX_LONG integration;
  JIX_LONG max_iterations;
  int max_step_given;
  float max_step;
  int seed_normals_given;
  JIX_VPTR seed_normals;
  int tolerance_given;
  float tolerance;
  JIX_LONG uniform;
};

const JIX_KW_ITEM kTraceKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"ANISOTROPY", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TraceKw, aniso_given),
     JIX_KW_OFFSET(TraceKw, aniso)},
    {"INTEGRATION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TraceKw, integration)},
    {"MAX_ITERATIONS", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(TraceKw, max_iterations)},
    {"MAX_STEPSIZE", JIX_TYP_FLOAT, 1, 0, JIX_KW_OFFSET(TraceKw, max_step_given), JIX_KW_OFFSET(TraceKw, max_step)},
    {"SEED_NORMALS", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TraceKw, seed_normals_given),
     JIX_KW_OFFSET(TraceKw, seed_normals)},
    {"TOLERANCE", JIX_TYP_FLOAT, 1, 0, JIX_KW_OFFSET(TraceKw, tolerance_given), JIX_KW_OFFSET(TraceKw, tolerance)},
    {"UNIFORM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TraceKw, uniform)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

constexpr JIX_LONG kDefaultIterations = 200;
constexpr float kDefaultStep = 1.0f;
constexpr float kSmallestStep = 1e-5f;
constexpr float kSmallestStepParameter = 0.1f;
constexpr double kMostEntriesReserved = 1 << 20;

using Vec = float[3];

// A FLOAT vector of n elements, its data at *data.
JIX_VPTR float_vector(JIX_MEMINT n, float **data, nrdrv::Temps &temps) {
  JIX_VPTR v = nullptr;
  *data = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, n, JIX_ARR_FILL_ZERO, &v));
  return temps.own(v);
}

// The fifth root of a non-negative a by Newton's iteration from
// 0.5 sqrt(sqrt(a)), until two values differ by less than 0.001 or after 20
// steps; 0 for 0.
float fifth_root(float a) {
  if (a <= 0.0f) return 0.0f;
  float x = 0.5f * std::sqrt(std::sqrt(a));
  for (int i = 0; i < 20; ++i) {
    const float x4 = x * x * x * x;
    const float next = x - (x4 * x - a) / (5.0f * x4);
    const bool done = std::fabs(next - x) < 0.001f;
    x = next;
    if (done) break;
  }
  return x;
}

// The tracer of one call: the field, the grid, the sampling vectors and the
// output buffers.
class Tracer {
 public:
  Tracer(JIX_VPTR data, int c, const float inv_aniso[3], nrdrv::Temps &temps) : data_(data), c_(c) {
    const JIX_ARRAY *a = data->value.arr;
    for (int d = 0; d < 3; ++d) n_[d] = d < c ? a->dim[d + 1] : 0;
    std::copy(inv_aniso, inv_aniso + 3, inv_);
    for (int d = 0; d < c; ++d) {
      at_[d] = float_vector(1, &at_data_[d], temps);
      corners_[d] = float_vector(8, &corner_data_[d], temps);
    }
  }

  // The seed test: 0 <= p <= n on every axis (the grid size, not its last
  // index).
  bool seed_inside(const Vec p) const {
    for (int d = 0; d < 3; ++d)
      if (!(p[d] >= 0.0f && static_cast<double>(p[d]) <= static_cast<double>(n_[d]))) return false;
    return true;
  }
  // Within the grid: 0 <= p <= n - 1 on every axis of the field.
  bool inside(const Vec p) const {
    for (int d = 0; d < c_; ++d)
      if (!(p[d] >= 0.0f && static_cast<double>(p[d]) <= static_cast<double>(n_[d] - 1))) return false;
    return true;
  }

  // The field at q, divided by the spacing; false when a component is not
  // finite.
  bool sample(const Vec q, Vec out) {
    for (int d = 0; d < c_; ++d) *at_data_[d] = q[d];
    const float *f = nullptr;
    Sampled s(interpolate(at_), &f);
    out[2] = 0.0f;
    for (int d = 0; d < c_; ++d) {
      if (!std::isfinite(f[d])) return false;
      out[d] = f[d] * inv_[d];
    }
    return true;
  }

  // The curl of the trilinear interpolant of the cell at p, from its eight
  // corners (corner b at offset bit 0 in x, bit 1 in y, bit 2 in z, the upper
  // corners held to the last grid point); false when a sample is not finite.
  bool curl(const Vec p, Vec out) {
    JIX_MEMINT cell[3];
    float f[3], g[3];
    for (int d = 0; d < 3; ++d) {
      const float lo = std::floor(p[d]);
      cell[d] = static_cast<JIX_MEMINT>(lo);
      f[d] = p[d] - lo;
      g[d] = 1.0f - f[d];
    }
    for (int b = 0; b < 8; ++b)
      for (int d = 0; d < 3; ++d)
        corner_data_[d][b] = static_cast<float>(std::min(cell[d] + ((b >> d) & 1), n_[d] - 1));
    const float *s = nullptr;
    Sampled sampled(interpolate(corners_), &s);
    float U[8], V[8], W[8];
    for (int b = 0; b < 8; ++b) {
      for (int d = 0; d < 3; ++d)
        if (!std::isfinite(s[3 * b + d])) return false;
      U[b] = s[3 * b] * inv_[0];
      V[b] = s[3 * b + 1] * inv_[1];
      W[b] = s[3 * b + 2] * inv_[2];
    }
    const float fx = f[0], fy = f[1], fz = f[2], gx = g[0], gy = g[1], gz = g[2];
    const float dwdy = ((W[7] - W[5]) * fx + (W[6] - W[4]) * gx) * fz +
                       ((W[3] - W[1]) * fx + (W[2] - W[0]) * gx) * gz;
    const float dvdz = ((V[7] - V[3]) * fx + (V[6] - V[2]) * gx) * fy +
                       ((V[5] - V[1]) * fx + (V[4] - V[0]) * gx) * gy;
    const float dudz = ((U[6] - U[2]) * gx + (U[7] - U[3]) * fx) * fy +
                       ((U[4] - U[0]) * gx + (U[5] - U[1]) * fx) * gy;
    const float dwdx = ((W[7] - W[6]) * fy + (W[5] - W[4]) * gy) * fz +
                       ((W[3] - W[2]) * fy + (W[1] - W[0]) * gy) * gz;
    const float dvdx = ((V[7] - V[6]) * fy + (V[5] - V[4]) * gy) * fz +
                       ((V[3] - V[2]) * fy + (V[1] - V[0]) * gy) * gz;
    const float dudy = ((U[6] - U[4]) * gx + (U[7] - U[5]) * fx) * fz +
                       ((U[2] - U[0]) * gx + (U[3] - U[1]) * fx) * gz;
    out[0] = dwdy - dvdz;
    out[1] = dudz - dwdx;
    out[2] = dvdx - dudy;
    return true;
  }

  std::vector<float> verts, normals;
  std::vector<JIX_LONG64> conn;

 private:
  // A converted sample, freed when it goes.
  struct Sampled {
    JIX_VPTR raw, converted;
    Sampled(JIX_VPTR r, const float **data) : raw(r), converted(JIX_VarTypeConvert(r, JIX_TYP_FLOAT)) {
      *data = reinterpret_cast<const float *>(converted->value.arr->data);
    }
    Sampled(const Sampled &) = delete;
    Sampled &operator=(const Sampled &) = delete;
    ~Sampled() {
      if (converted != raw) JIX_Deltmp(converted);
      JIX_Deltmp(raw);
    }
  };

  JIX_VPTR interpolate(JIX_VPTR *where) {
    JIX_VPTR argv[4] = {data_, where[0], where[1], where[2]};
    return JIX_interpolate(c_ + 1, argv, nullptr);
  }

  JIX_VPTR data_;
  int c_;
  JIX_MEMINT n_[3] = {};
  float inv_[3] = {};
  JIX_VPTR at_[3] = {};
  float *at_data_[3] = {};
  JIX_VPTR corners_[3] = {};
  float *corner_data_[3] = {};
};

float length(const Vec v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void cross(const Vec a, const Vec b, Vec out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The settings of one call.
struct Settings {
  int c;
  bool rk4, uniform, normals, step_control;
  JIX_LONG max_iterations;
  float max_step, tolerance;
  float aniso[3];
  float seed_normal[3];
};

// Turns normal n with the rotation of the flow about the velocity v at p,
// having come from prev; false when a corner sample is not finite.
bool turn_normal(Tracer &t, const Vec p, const Vec prev, const Vec v, Vec n) {
  Vec w;
  if (!t.curl(p, w)) return false;
  const float speed = length(v);
  Vec u = {0.0f, 0.0f, 0.0f};
  if (speed != 0.0f)
    for (int d = 0; d < 3; ++d) u[d] = v[d] / speed;
  const float a = (w[0] * u[0] + w[1] * u[1] + w[2] * u[2]) / 2.0f;
  const float cos_a = std::cos(a);
  const float turn = std::sqrt(1.0f / (cos_a * cos_a) - 1.0f);
  Vec step, side;
  for (int d = 0; d < 3; ++d) step[d] = p[d] - prev[d];
  cross(step, n, side);
  Vec m;
  for (int d = 0; d < 3; ++d) m[d] = n[d] + turn * side[d];
  const float len = length(m);
  for (int d = 0; d < 3; ++d) n[d] = len != 0.0f ? m[d] / len : 0.0f;
  return true;
}

// Traces the path from seed p into the tracer's buffers. A path of one
// vertex is dropped, vertex and all.
void trace_path(Tracer &t, const Settings &s, const Vec seed) {
  Vec p = {seed[0], seed[1], seed[2]};
  Vec prev = {p[0], p[1], p[2]};
  Vec n = {s.seed_normal[0], s.seed_normal[1], s.seed_normal[2]};
  const size_t count_at = t.conn.size();
  const size_t verts_at = t.verts.size();
  const size_t normals_at = t.normals.size();
  t.conn.push_back(0);
  float h = s.max_step;
  bool rejected = false;
  for (JIX_LONG k = 0; s.max_iterations > 0;) {
    if (!rejected) {
      t.conn.push_back(static_cast<JIX_LONG64>(t.verts.size() / s.c));
      ++t.conn[count_at];
      for (int d = 0; d < s.c; ++d) t.verts.push_back(p[d] * s.aniso[d]);
      if (s.normals) t.normals.insert(t.normals.end(), n, n + 3);
    }
    Vec v;
    if (!t.sample(p, v)) break;
    if (s.normals && k > 0) {
      if (!turn_normal(t, p, prev, v, n)) break;
      std::copy(n, n + 3, t.normals.end() - 3);
    }
    if (!s.step_control || k == 0) {
      h = s.max_step;
      if (!s.uniform) h = s.max_step / std::max({1.0f, std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    }
    Vec next;
    if (s.rk4) {
      Vec k1, k2, k3, k4, q, f;
      for (int d = 0; d < 3; ++d) k1[d] = h * v[d], q[d] = p[d] + k1[d] / 2.0f;
      if (!t.inside(q) || !t.sample(q, f)) break;
      for (int d = 0; d < 3; ++d) k2[d] = h * f[d], q[d] = p[d] + k2[d] / 2.0f;
      if (!t.inside(q) || !t.sample(q, f)) break;
      for (int d = 0; d < 3; ++d) k3[d] = h * f[d], q[d] = p[d] + k3[d];
      if (!t.inside(q) || !t.sample(q, f)) break;
      for (int d = 0; d < 3; ++d) {
        k4[d] = h * f[d];
        next[d] =
            static_cast<float>(static_cast<double>(p[d]) + k1[d] / 6.0 + k2[d] / 3.0 + k3[d] / 3.0 + k4[d] / 6.0);
      }
      if (s.step_control) {
        Vec k5, e;
        if (!t.inside(next) || !t.sample(next, k5)) break;
        for (int d = 0; d < 3; ++d) e[d] = k4[d] - h * k5[d];
        const float err = length(e) / 6.0f;
        // An exact step may grow to the largest step.
        const float grown = err > 0.0f ? h * fifth_root(0.9f * s.tolerance / err) : s.max_step;
        if (err <= s.tolerance) {
          rejected = false;
          h = std::min(grown, s.max_step);
        } else {
          std::copy(p, p + 3, next);
          h = grown;
          rejected = true;
        }
      }
      if (!(h >= kSmallestStepParameter)) break;
    } else {
      Vec q, f;
      for (int d = 0; d < 3; ++d) q[d] = p[d] + h * v[d];
      if (!t.inside(q) || !t.sample(q, f)) break;
      for (int d = 0; d < 3; ++d) next[d] = p[d] + h / 2.0f * (v[d] + f[d]);
    }
    if (!t.inside(next)) break;
    std::copy(p, p + 3, prev);
    std::copy(next, next + 3, p);
    if (++k >= s.max_iterations) break;
  }
  if (t.conn[count_at] > 1) return;
  t.conn.resize(count_at);
  t.verts.resize(verts_at);
  t.normals.resize(normals_at);
}

// Reads the keywords and arguments in the order of their checks.
Settings read_settings(const TraceKw &kw, JIX_VPTR data, int n_plain, nrdrv::Temps &temps) {
  Settings s{};
  if (!(data->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(data, MSG_LONGJMP);
  const JIX_ARRAY *a = data->value.arr;
  if (a->n_dim == 4 && a->dim[0] == 3)
    s.c = 3;
  else if (a->n_dim == 3 && a->dim[0] == 2)
    s.c = 2;
  else
    JIX_Message(JIX_M_PTBADGRIDDIMS, MSG_LONGJMP);
  for (float &x : s.aniso) x = 1.0f;
  if (kw.aniso_given) {
    if (!(kw.aniso->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.aniso, MSG_LONGJMP);
    if (kw.aniso->value.arr->dim[0] != s.c) JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, s.c, "ANISOTROPY");
    JIX_VPTR f = nrdrv::converted(kw.aniso, JIX_TYP_FLOAT, temps);
    const float *v = nrdrv::data<float>(f);
    for (int d = 0; d < s.c; ++d) {
      if (!(v[d] > 0.0f)) JIX_Message(JIX_M_PTBADANISOTROPY, MSG_LONGJMP);
      s.aniso[d] = v[d];
    }
  }
  s.rk4 = kw.integration == 1;
  s.uniform = kw.uniform != 0;
  s.max_iterations = kw.max_iterations;
  s.max_step = kw.max_step_given && kw.max_step >= kSmallestStep ? kw.max_step : kDefaultStep;
  s.step_control = s.rk4 && kw.tolerance_given;
  s.tolerance = kw.tolerance;
  s.normals = n_plain == 5 && s.c == 3;
  s.seed_normal[2] = 1.0f;
  return s;
}

// The seeds as FLOAT, c per seed; their count in *m.
const float *read_seeds(JIX_VPTR seeds, int c, JIX_MEMINT *m, nrdrv::Temps &temps) {
  JIX_VPTR f = nrdrv::converted(seeds, JIX_TYP_FLOAT, temps);
  const JIX_ARRAY *a = f->value.arr;
  const bool columns = a->n_dim == 2 && a->dim[0] == c;
  const bool vector = a->n_dim == 1 && a->n_elts % c == 0;
  if (!columns && !vector) JIX_Message(JIX_M_PTBADSEEDDIMS, MSG_LONGJMP);
  *m = a->n_elts / c;
  return nrdrv::data<float>(f);
}

void read_seed_normal(const TraceKw &kw, Settings &s, nrdrv::Temps &temps) {
  if (!s.normals || !kw.seed_normals_given) return;
  JIX_VPTR v = kw.seed_normals;
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->value.arr->n_dim != 1 || v->value.arr->n_elts != 3)
    JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, 3, "SEED_NORMALS");
  const float *n = nrdrv::data<float>(nrdrv::converted(v, JIX_TYP_FLOAT, temps));
  std::copy(n, n + 3, s.seed_normal);
}

// The c x nverts FLOAT array of values into dst.
void store_floats(const std::vector<float> &values, int c, JIX_VPTR dst) {
  JIX_VPTR out = nullptr;
  JIX_MEMINT dims[2] = {c, static_cast<JIX_MEMINT>(values.size()) / c};
  char *d = JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &out);
  std::copy(values.begin(), values.end(), reinterpret_cast<float *>(d));
  JIX_VarCopy(out, dst);
}

}  // namespace

void pro_particle_trace(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<TraceKw> scope;
  TraceKw &kw = scope.kw;
  kw.max_iterations = kDefaultIterations;
  JIX_VPTR plain[5] = {};
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kTraceKw, plain, 1, &kw);
  if (n_plain < 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  nrdrv::Temps temps;
  Settings s = read_settings(kw, plain[0], n_plain, temps);
  JIX_MEMINT m = 0;
  const float *seeds = read_seeds(plain[1], s.c, &m, temps);
  read_seed_normal(kw, s, temps);
  if (s.step_control && kw.tolerance < 0.0f) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "TOLERANCE");

  float inv[3] = {1.0f, 1.0f, 1.0f};
  for (int d = 0; d < s.c; ++d) inv[d] = static_cast<float>(1.0 / static_cast<double>(s.aniso[d]));
  Tracer t(plain[0], s.c, inv, temps);
  const JIX_ARRAY *a = plain[0]->value.arr;
  JIX_MEMINT grid = 0;
  for (int d = 1; d < a->n_dim; ++d) grid += a->dim[d];
  // The buffers start at a size from the grid and the seed count, held to a
  // bound so that many seeds with short paths do not claim memory up front.
  const double wanted = static_cast<double>(grid) * static_cast<double>(m) * 0.5 / s.c;
  const auto capacity = static_cast<size_t>(std::min(wanted, kMostEntriesReserved));
  t.verts.reserve(capacity * static_cast<size_t>(s.c));
  t.conn.reserve(capacity);
  if (s.normals) t.normals.reserve(capacity * 3);

  for (JIX_MEMINT i = 0; i < m; ++i) {
    Vec p = {seeds[s.c * i], seeds[s.c * i + 1], s.c == 3 ? seeds[s.c * i + 2] : 0.0f};
    if (t.seed_inside(p)) trace_path(t, s, p);
  }
  // Without a path Conn says so, and the vertex outputs are left as they
  // were.
  const bool any = !t.verts.empty();
  if (any) need_named(plain[2]);
  if (any && s.normals) need_named(plain[4]);
  need_named(plain[3]);
  if (any) store_floats(t.verts, s.c, plain[2]);
  if (any && s.normals) store_floats(t.normals, 3, plain[4]);
  if (!any) t.conn.push_back(-1);
  JIX_VPTR conn = nullptr;
  auto *d = reinterpret_cast<JIX_LONG64 *>(
      JIX_MakeTempVector(JIX_TYP_LONG64, static_cast<JIX_MEMINT>(t.conn.size()), JIX_ARR_FILL_NONE, &conn));
  std::copy(t.conn.begin(), t.conn.end(), d);
  JIX_VarCopy(conn, plain[3]);
}

}  // namespace jix
