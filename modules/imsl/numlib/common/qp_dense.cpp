// The dual active-set method of Goldfarb and Idnani for dense convex
// quadratic programs (see qp_dense.hpp).
//
// With H = L L^T and J = L^-T, the active constraint normals N satisfy
// J^T N = [R; 0] for an upper triangular R of order q (the active count).
// The first q columns of J span the active normals' image, the others the
// null space in which the primal step z = J2 J2^T n moves; the dual step is
// r = R^-1 J1^T n. Adding and dropping constraints keep J and R in that
// form by Givens rotations.
#include "qp_dense.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jixnum {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Lower Cholesky factor in place; false when a pivot is not positive.
bool cholesky(std::vector<double> &a, int64_t n, double min_pivot) {
  for (int64_t j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int64_t k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > min_pivot)) return false;
    d = std::sqrt(d);
    a[j * n + j] = d;
    for (int64_t i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int64_t k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / d;
    }
    for (int64_t i = 0; i < j; ++i) a[i * n + j] = 0;
  }
  return true;
}

class Solver {
 public:
  Solver(const QpProblem &p, const std::vector<double> &L) : p_(p), n_(p.n) {
    // J = L^-T: solve L^T J = I column by column (J upper triangular).
    J_.assign(static_cast<size_t>(n_ * n_), 0.0);
    for (int64_t c = 0; c < n_; ++c)
      for (int64_t i = n_ - 1; i >= 0; --i) {
        double s = i == c ? 1.0 : 0.0;
        for (int64_t k = i + 1; k < n_; ++k) s -= L[k * n_ + i] * J_[k * n_ + c];
        J_[i * n_ + c] = s / L[i * n_ + i];
      }
    R_.assign(static_cast<size_t>(n_ * n_), 0.0);
    d_.assign(static_cast<size_t>(n_), 0.0);
    z_.assign(static_cast<size_t>(n_), 0.0);
    r_.assign(static_cast<size_t>(n_), 0.0);
    u_.assign(static_cast<size_t>(n_ + 1), 0.0);
    active_.assign(static_cast<size_t>(n_ + 1), -1);
  }

  // Normal and right-hand side of constraint c (equalities first).
  const double *normal(int64_t c) const {
    return c < p_.me() ? &p_.E[static_cast<size_t>(c * n_)] : &p_.G[static_cast<size_t>((c - p_.me()) * n_)];
  }
  double rhs(int64_t c) const {
    return c < p_.me() ? p_.e[static_cast<size_t>(c)] : p_.h[static_cast<size_t>(c - p_.me())];
  }
  double slack(const std::vector<double> &x, int64_t c) const {
    const double *a = normal(c);
    double s = -rhs(c);
    for (int64_t i = 0; i < n_; ++i) s += a[i] * x[static_cast<size_t>(i)];
    return s;
  }

  // d = J^T n, z = J2 d2, r = R^-1 d1 for the normal of constraint c.
  void directions(int64_t c) {
    const double *a = normal(c);
    for (int64_t j = 0; j < n_; ++j) {
      double s = 0;
      for (int64_t i = 0; i < n_; ++i) s += J_[i * n_ + j] * a[i];
      d_[static_cast<size_t>(j)] = s;
    }
    for (int64_t i = 0; i < n_; ++i) {
      double s = 0;
      for (int64_t j = q_; j < n_; ++j) s += J_[i * n_ + j] * d_[static_cast<size_t>(j)];
      z_[static_cast<size_t>(i)] = s;
    }
    for (int64_t i = q_ - 1; i >= 0; --i) {
      double s = d_[static_cast<size_t>(i)];
      for (int64_t j = i + 1; j < q_; ++j) s -= R_[i * n_ + j] * r_[static_cast<size_t>(j)];
      r_[static_cast<size_t>(i)] = s / R_[i * n_ + i];
    }
  }

  // Rotates columns a and b of J: a' = c a + s b, b' = -s a + c b.
  void rotate_J(int64_t a, int64_t b, double c, double s) {
    for (int64_t k = 0; k < n_; ++k) {
      const double x = J_[k * n_ + a], y = J_[k * n_ + b];
      J_[k * n_ + a] = c * x + s * y;
      J_[k * n_ + b] = -s * x + c * y;
    }
  }

  // Makes constraint c active with d from directions(c); false when its
  // normal depends on the active ones.
  bool add(int64_t c) {
    for (int64_t j = n_ - 1; j > q_; --j) {
      const double x = d_[static_cast<size_t>(j - 1)], y = d_[static_cast<size_t>(j)];
      if (y == 0) continue;
      const double h = std::hypot(x, y);
      d_[static_cast<size_t>(j - 1)] = h;
      d_[static_cast<size_t>(j)] = 0;
      rotate_J(j - 1, j, x / h, y / h);
    }
    double scale = 0;
    for (int64_t j = 0; j <= q_ && j < n_; ++j) scale = std::max(scale, std::fabs(d_[static_cast<size_t>(j)]));
    if (q_ >= n_ || std::fabs(d_[static_cast<size_t>(q_)]) <= 1e3 * std::numeric_limits<double>::epsilon() * scale)
      return false;
    for (int64_t i = 0; i <= q_; ++i) R_[i * n_ + q_] = d_[static_cast<size_t>(i)];
    active_[static_cast<size_t>(q_)] = c;
    ++q_;
    return true;
  }

  // Drops the active constraint at place l.
  void drop(int64_t l) {
    for (int64_t i = l + 1; i < q_; ++i) {
      active_[static_cast<size_t>(i - 1)] = active_[static_cast<size_t>(i)];
      u_[static_cast<size_t>(i - 1)] = u_[static_cast<size_t>(i)];
      for (int64_t k = 0; k < n_; ++k) R_[k * n_ + i - 1] = R_[k * n_ + i];
    }
    u_[static_cast<size_t>(q_ - 1)] = u_[static_cast<size_t>(q_)];
    --q_;
    for (int64_t k = 0; k < n_; ++k) R_[k * n_ + q_] = 0;
    for (int64_t j = l; j < q_; ++j) {
      const double x = R_[j * n_ + j], y = R_[(j + 1) * n_ + j];
      if (y == 0) continue;
      const double h = std::hypot(x, y), c = x / h, s = y / h;
      for (int64_t k = j; k < q_; ++k) {
        const double a = R_[j * n_ + k], b = R_[(j + 1) * n_ + k];
        R_[j * n_ + k] = c * a + s * b;
        R_[(j + 1) * n_ + k] = -s * a + c * b;
      }
      R_[(j + 1) * n_ + j] = 0;
      rotate_J(j, j + 1, c, s);
    }
  }

  QpResult run(double ftol, int64_t max_iter) {
    QpResult res;
    const int64_t me = p_.me(), mi = p_.mi();
    std::vector<double> x(static_cast<size_t>(n_));
    // Unconstrained minimum x = -J J^T g.
    for (int64_t i = 0; i < n_; ++i) {
      double s = 0;
      for (int64_t j = 0; j < n_; ++j) {
        double t = 0;
        for (int64_t k = 0; k < n_; ++k) t += J_[k * n_ + j] * p_.g[static_cast<size_t>(k)];
        s += J_[i * n_ + j] * t;
      }
      x[static_cast<size_t>(i)] = -s;
    }
    auto tol_of = [&](int64_t c) { return ftol * (1 + std::fabs(rhs(c))); };
    // The equalities, each with a full step (its multiplier may be negative).
    for (int64_t c = 0; c < me; ++c) {
      directions(c);
      const double s = slack(x, c);
      double zn = 0;
      const double *a = normal(c);
      for (int64_t i = 0; i < n_; ++i) zn += z_[static_cast<size_t>(i)] * a[i];
      if (std::fabs(zn) <= 1e-14) {
        if (std::fabs(s) > tol_of(c)) return finish(res, x, QpStatus::infeasible);
        continue;  // dependent on those already active and satisfied
      }
      const double t = -s / zn;
      for (int64_t i = 0; i < n_; ++i) x[static_cast<size_t>(i)] += t * z_[static_cast<size_t>(i)];
      for (int64_t k = 0; k < q_; ++k) u_[static_cast<size_t>(k)] -= t * r_[static_cast<size_t>(k)];
      u_[static_cast<size_t>(q_)] = t;
      if (!add(c)) return finish(res, x, QpStatus::infeasible);
    }
    const int64_t limit = max_iter > 0 ? max_iter : 10 * (n_ + me + mi) + 10;
    for (;;) {
      // The most violated inequality.
      int64_t p = -1;
      double worst = 0;
      for (int64_t c = me; c < me + mi; ++c) {
        if (std::find(active_.begin(), active_.begin() + q_, c) != active_.begin() + q_) continue;
        const double s = slack(x, c);
        if (s < -tol_of(c) && s / (1 + std::fabs(rhs(c))) < worst) {
          worst = s / (1 + std::fabs(rhs(c)));
          p = c;
        }
      }
      if (p < 0) return finish(res, x, QpStatus::solved);
      double up = 0;  // the multiplier of p
      for (;;) {
        if (++res.iterations > limit) return finish(res, x, QpStatus::iteration_limit);
        directions(p);
        const double s = slack(x, p);
        double zn = 0;
        const double *a = normal(p);
        for (int64_t i = 0; i < n_; ++i) zn += z_[static_cast<size_t>(i)] * a[i];
        double znorm = 0;
        for (double v : z_) znorm = std::max(znorm, std::fabs(v));
        const double t2 = znorm > 1e-14 && zn > 0 ? -s / zn : kInf;
        double t1 = kInf;
        int64_t l = -1;
        for (int64_t k = 0; k < q_; ++k)
          if (active_[static_cast<size_t>(k)] >= me && r_[static_cast<size_t>(k)] > 0) {
            const double t = u_[static_cast<size_t>(k)] / r_[static_cast<size_t>(k)];
            if (t < t1) t1 = t, l = k;
          }
        const double t = std::min(t1, t2);
        if (t == kInf) return finish(res, x, QpStatus::infeasible);
        for (int64_t k = 0; k < q_; ++k) u_[static_cast<size_t>(k)] -= t * r_[static_cast<size_t>(k)];
        up += t;
        if (t2 == kInf) {  // no primal step: only the dual one, then drop
          u_[static_cast<size_t>(q_)] = up;
          drop(l);
          up = u_[static_cast<size_t>(q_)];
          continue;
        }
        for (int64_t i = 0; i < n_; ++i) x[static_cast<size_t>(i)] += t * z_[static_cast<size_t>(i)];
        if (t == t2) {
          u_[static_cast<size_t>(q_)] = up;
          if (!add(p)) return finish(res, x, QpStatus::infeasible);
          break;
        }
        u_[static_cast<size_t>(q_)] = up;
        drop(l);
        up = u_[static_cast<size_t>(q_)];
      }
    }
  }

 private:
  QpResult &finish(QpResult &res, const std::vector<double> &x, QpStatus status) {
    res.status = status;
    res.x = x;
    res.multipliers.assign(static_cast<size_t>(p_.me() + p_.mi()), 0.0);
    for (int64_t k = 0; k < q_; ++k)
      res.multipliers[static_cast<size_t>(active_[static_cast<size_t>(k)])] = u_[static_cast<size_t>(k)];
    double f = 0;
    for (int64_t i = 0; i < n_; ++i) {
      double hx = 0;
      for (int64_t j = 0; j < n_; ++j) hx += p_.H[static_cast<size_t>(i * n_ + j)] * x[static_cast<size_t>(j)];
      f += x[static_cast<size_t>(i)] * (0.5 * hx + p_.g[static_cast<size_t>(i)]);
    }
    res.objective = f;
    return res;
  }

  const QpProblem &p_;
  int64_t n_;
  int64_t q_ = 0;
  std::vector<double> J_, R_, d_, z_, r_, u_;
  std::vector<int64_t> active_;
};

}  // namespace

bool qp_regularise(std::vector<double> &H, int64_t n, double rank_tol) {
  double big = 0;
  for (int64_t i = 0; i < n; ++i) big = std::max(big, std::fabs(H[static_cast<size_t>(i * n + i)]));
  std::vector<double> L(H);
  if (big > 0 && cholesky(L, n, rank_tol * big)) return false;
  const double delta = big > 0 ? rank_tol * big : 1.0;
  for (int64_t i = 0; i < n; ++i) H[static_cast<size_t>(i * n + i)] += delta;
  return true;
}

QpResult qp_solve(const QpProblem &p, double feasibility_tol, int64_t max_iterations) {
  std::vector<double> L(p.H);
  if (!cholesky(L, p.n, 0.0)) {
    QpResult r;
    r.status = QpStatus::not_positive_definite;
    r.x.assign(static_cast<size_t>(p.n), 0.0);
    return r;
  }
  Solver s(p, L);
  return s.run(feasibility_tol, max_iterations);
}

}  // namespace jixnum
