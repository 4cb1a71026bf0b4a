// GRG2 option cells, solver state, relative differences, the scaled function
// evaluation and the phase-1 objective.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

Solver st;

// The scale never falls below 1, so small numbers are compared absolutely and large ones
// relatively: 200 and 210 give 10 / 210, while 0.001 and 0.003 give 0.002.
double RELDIFF(double a, double b) {
  double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
  return std::fabs(a - b) / scale;
}

// Works on elements 1 to k and returns 0 for k = 0.
double MAXRELDIFF(const double *x, const double *y, int k) {
  double big = 0.0;
  for (int j = 1; j <= k; ++j) big = std::max(big, RELDIFF(x[j], y[j]));
  return big;
}

void Solver::reset_cells() {
  cells.epnewt = cells.epinit = cells.epstop = cells.epspiv = cells.epskt = cells.ph1eps = cells.pstep = -1.0;
  cells.ipr = cells.nstop = cells.itlim = cells.limser = cells.limeval = cells.iquad = cells.kderiv = cells.modcg =
      cells.doscale = cells.maxr = cells.maxb = cells.ckgrad = cells.maximize = cells.minimize = cells.flush =
          cells.report = -1;
}

// Sizes every array of one solve. The three large arrays start zero-filled.
void Solver::size_solve() {
  // These arrays hold the n variables first and the m constraint rows after them, row i at n + i.
  // With n = 3, row 2 is at index 5. Slot 0 is unused.
  const size_t nm = static_cast<size_t>(n) + m + 2;
  const size_t n1 = static_cast<size_t>(n) + 2, m1 = static_cast<size_t>(m) + 2;
  for (auto *v : {&X, &ALB, &UB, &SCALE, &CNORM, &DBND}) v->assign(nm, 0.0);
  for (auto *v : {&G, &G0, &GBEST, &W1, &W2}) v->assign(m1, 0.0);
  for (auto *v : {&XINIT, &XPREV, &GRADF, &GRADFP, &D, &Y, &XS0}) v->assign(n1, 0.0);
  for (auto *v : {&U, &V, &XBBEST, &COLBORDER, &ROWB, &RR, &XB1, &XB2, &XB3, &RRP}) v->assign(m1, 0.0);
  for (auto *v : {&FIXED, &INBV, &IUB, &SB_OLD}) v->assign(n1, 0);
  for (auto *v : {&CTYPE, &IBC, &INONB, &IBV, &IBC_OLD}) v->assign(m1, 0);
  for (auto *v : {&ICAND, &ICOLS, &INORM}) v->assign(nm, 0);
}

void Solver::free_solve() {
  // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
  // capacity.
  for (auto *v :
       {&X, &ALB, &UB, &G, &G0,  &XINIT,  &SCALE, &XPREV,     &BINV, &R,  &CNORM, &DBND, &RRP, &GRADF, &GRADFP,
        &U, &D,   &V,  &Y, &XS0, &XBBEST, &GBEST, &COLBORDER, &ROWB, &RR, &XB1,   &XB2,  &XB3, &W1,    &W2})
    std::vector<double>().swap(*v);
  for (auto *v : {&FIXED, &CTYPE, &IBC, &INONB, &IBV, &INBV, &IUB, &ICAND, &IBC_OLD, &SB_OLD, &ICOLS, &INORM})
    std::vector<int>().swap(*v);
  std::vector<float>().swap(GRAD);
}

// Evaluates all functions at x. The solver works on scaled values, so x is unscaled in place for
// gcomp and scaled again afterwards: with SCALE 4, an x of 8 is passed as 2. A result of 1 asks
// the caller to stop, although g has been filled.
int Solver::FUNEVAL(double *g, double *x) {
  if (SCALED)
    for (int j = 1; j <= n; ++j) x[j] /= SCALE[j];
  gcomp(g, x);
  ++nfeval;
  if (SCALED) {
    for (int j = 1; j <= n; ++j) x[j] *= SCALE[j];
    for (int i = 1; i <= m; ++i) g[i] /= SCALE[n + i];
  }
  return (limit_reached() || stop_request) ? 1 : 0;
}

// While constraints are violated, replaces the objective in G[NOBJ] by the sum of infeasibilities
// plus a weighted share of the true objective, which is kept in TRUOBJ. Without violations G[NOBJ]
// is left alone.
void Solver::INFEASOBJ(int mode) {
  NVIOL = 0;
  double sinf = 0.0;
  for (int k = 1; k <= NNONB; ++k) {
    int i = INONB[k];
    double lo = ALB[n + i], hi = UB[n + i];
    // The tolerance grows with the bound: for lo = 100 and EPS = 0.0001, values down to 99.99
    // pass. A violation is still summed at its full distance from the bound.
    if (G[i] < lo - EPS * std::max(1.0, std::fabs(lo))) {
      ++NVIOL;
      sinf += lo - G[i];
    } else if (G[i] > hi + EPS * std::max(1.0, std::fabs(hi))) {
      ++NVIOL;
      sinf += G[i] - hi;
    }
  }
  TRUOBJ = G[NOBJ];
  if (NVIOL == 0) return;
  if (mode == 1) TRUOBJ = TRUOBJBEST;
  bool recompute = mode == 2;
  if (mode == 1)
    recompute = PHMULT == 0.0 || 100.0 * sinf < SINF0 || TRUOBJ * TRUOBJ0 < 0.0 ||
                100.0 * std::fabs(TRUOBJ) <= std::fabs(TRUOBJ0) || 100.0 * std::fabs(TRUOBJ0) <= std::fabs(TRUOBJ);
  // Mode 2 forces a new weight, and mode 1 asks for one when none is set or when the sum or the
  // objective has moved far from the values it was based on. A new weight changes the function
  // being minimized, hence RESET.
  if (recompute) {
    PHMULT = 0.0;
    RESET = true;
    SINF0 = sinf;
    TRUOBJ0 = TRUOBJ;
    if (std::fabs(TRUOBJ) >= 0.01) {
      // The weight makes the objective term PH1EPS times the infeasibility sum in size. With 0.1,
      // a sum of 50 and TRUOBJ = -20 it is 0.25, a term of -5. Near a zero objective it stays 0,
      // which avoids a huge quotient.
      PHMULT = std::fabs(PH1EPS * sinf / TRUOBJ);
      if (maxim) PHMULT = -PHMULT;
    }
    if (IPR >= 4) {
      out("NEW PHMULT = %e\n", PHMULT);
      out("SUM OF INFEASIBILITIES = %e\n", sinf);
      out("TRUOBJ = %e\n", TRUOBJ * objsign());
    }
  }
  G[NOBJ] = sinf + PHMULT * TRUOBJ;
}

}  // namespace jix::grg2
