// The dense convex quadratic programming solver shared by the least-squares
// and quadratic-programming exports: the dual active-set method of Goldfarb
// and Idnani.
//
//   minimise   1/2 x^T H x + g^T x
//   subject to E x = e            (me rows)
//              G x >= h           (mi rows)
//
// H (n x n, row order) must be symmetric positive definite; a caller with a
// semidefinite H regularises it first (see qp_regularise). The solver starts
// from the unconstrained minimum (no warm start) and adds the most violated
// constraint at each step, dropping active ones whose multiplier would turn
// negative.
#pragma once

#include <cstdint>
#include <vector>

namespace jixnum {

struct QpProblem {
  int64_t n = 0;
  std::vector<double> H, g;  // n*n, n
  std::vector<double> E, e;  // me*n, me
  std::vector<double> G, h;  // mi*n, mi
  int64_t me() const { return static_cast<int64_t>(e.size()); }
  int64_t mi() const { return static_cast<int64_t>(h.size()); }
};

enum class QpStatus {
  solved,
  not_positive_definite,  // H has no Cholesky factor
  infeasible,             // the constraints have no common point
  iteration_limit,
};

struct QpResult {
  QpStatus status = QpStatus::solved;
  std::vector<double> x;            // n
  std::vector<double> multipliers;  // me + mi: equalities first, 0 for inactive rows
  double objective = 0;
  int64_t iterations = 0;
};

// Solves the problem. feasibility_tol: a row counts as violated when its
// residual (rows scaled to unit length) lies below -feasibility_tol *
// (1 + |right-hand side|). max_iterations <= 0: 10 * (n + me + mi).
QpResult qp_solve(const QpProblem &p, double feasibility_tol, int64_t max_iterations);

// Makes H positive definite when it is not numerically so (a pivot of its
// Cholesky factor at or below rank_tol * max diagonal): adds rank_tol * max
// diagonal to the diagonal, which picks the solution of least norm among the
// minimisers to that accuracy. Returns whether H was changed.
bool qp_regularise(std::vector<double> &H, int64_t n, double rank_tol);

}  // namespace jixnum
