// GRG2 derivatives: forward and central differences, the user's derivative
// routine, the automatic scaling of variables and functions, and the check of
// the user's derivatives against forward differences.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

// An absent bound is stored as -kInf or kInf. The scaling code asks these two helpers first, so
// that the marker keeps its exact value and later comparisons with it still hold.
bool finite_lower(double b) { return b > -kInf; }
bool finite_upper(double b) { return b < kInf; }

}  // namespace

// A direct call of the user's routine (user units), counted; nonzero when
// the evaluation limit is reached or a stop was requested.
int Solver::call_gcomp(double *g, double *x) {
  gcomp(g, x);
  ++nfeval;
  // The call is made and counted before this test, so a nonzero result still follows a finished
  // call of the routine.
  return (limit_reached() || stop_request) ? 1 : 0;
}

// Needs g to hold the function values at x. Costs one call per variable that is not fixed, and
// puts x[j] back after each.
void Solver::FWDDIFF(double *g, double *x) {
  // The routine returns raw user values, so the base objective is turned back to the user's sign.
  // While constraints are violated the true objective is kept in TRUOBJ, not in g[NOBJ].
  const double base = (NVIOL > 0 ? TRUOBJ : g[NOBJ]) * objsign();
  double *w = W1.data();
  for (int j = 1; j <= n; ++j) {
    if (FIXED[j]) {
      for (int i = 1; i <= m; ++i) grad(i, j) = 0.0f;
      continue;
    }
    // The step grows with the variable: with PSTEP = 0.0001, x = 200 gives h = 0.02 and x = 0.5
    // gives h = 0.0001.
    double h = PSTEP * std::max(1.0, std::fabs(x[j]));
    // Steps backward when a forward step would pass the upper bound; dividing by the signed h
    // keeps the derivative's sign right.
    if (x[j] + h > UB[j]) h = -h;
    const double xj = x[j];
    x[j] = xj + h;
    int halt = call_gcomp(w, x);
    x[j] = xj;
    for (int i = 1; i <= m; ++i) grad(i, j) = static_cast<float>((w[i] - (i == NOBJ ? base : g[i])) / h);
    if (halt) return;
  }
}

void Solver::CENTDIFF() {
  double *w1 = W1.data(), *w2 = W2.data(), *x = X.data();
  for (int j = 1; j <= n; ++j) {
    if (FIXED[j]) {
      for (int i = 1; i <= m; ++i) grad(i, j) = 0.0f;
      continue;
    }
    const double h = PSTEP * std::max(1.0, std::fabs(x[j]));
    const double xj = x[j];
    x[j] = xj + h;
    int halt = call_gcomp(w1, x);
    // Without the second point there is no difference to form, so column j keeps its old values
    // and only x is restored.
    if (halt) {
      x[j] = xj;
      return;
    }
    x[j] = xj - h;
    halt = call_gcomp(w2, x);
    x[j] = xj;
    for (int i = 1; i <= m; ++i) grad(i, j) = static_cast<float>((w1[i] - w2[i]) / (2.0 * h));
    if (halt) return;
  }
}

void Solver::call_parsh() {
  parsh(G.data(), X.data(), m, n, GRAD.data());
  ++nparsh;
}

// Compares the user's derivatives in gr with forward differences around x. A stop or the
// evaluation limit returns early, before INFORM can be touched.
void Solver::CHECKDERIV(int nv, int nf, double *x, double *g, float *gr) {
  const int width = nv + 1;
  if (call_gcomp(g, x)) return;
  parsh(g, x, nf, nv, gr);
  ++nparsh;
  if (stop_request) return;
  ++ngrad;
  double *w = W1.data();
  int ndiff = 0;
  double biggest = 0.0;
  for (int j = 1; j <= nv; ++j) {
    std::vector<double> diff(static_cast<size_t>(nf) + 1, 0.0);
    if (!FIXED[j]) {
      double h = PSTEP * std::max(1.0, std::fabs(x[j]));
      if (x[j] + h > UB[j]) h = -h;
      const double xj = x[j];
      x[j] = xj + h;
      int halt = call_gcomp(w, x);
      x[j] = xj;
      if (halt) return;
      for (int i = 1; i <= nf; ++i) diff[i] = (w[i] - g[i]) / h;
    }
    for (int i = 1; i <= nf; ++i) {
      double u = gr[static_cast<size_t>(i) * width + j], a = diff[i];
      // The error is relative for large entries and absolute for small ones: 200 against 199 gives
      // 0.005 and is counted, 0.0005 against 0 passes.
      double e = std::fabs(u - a) / std::max({1.0, std::fabs(u), std::fabs(a)});
      biggest = std::max(biggest, e);
      if (e > 0.001) {
        ++ndiff;
        if (ndiff <= 4 && IPR > 0)
          out("\nWARNING ERROR:      User supplied derivatives from PARSH.\n                    i = %d, j = %d \n"
              "                    user_value    = %g\n                    approx._value = %g\n\n",
              i, j, u, a);
      }
    }
  }
  if (ndiff > 0) {
    if (IPR > 0)
      out("WARNING ERROR:      Errors in user supplied derivatives from PARSH\n"
          "                    Number of differences detected           %d\n"
          "                    Maximum relative difference detected     %.2g\n\n",
          ndiff, biggest);
    // Only CKGRAD == 2 turns differences into a failure, and it does so whether or not messages
    // are printed.
    if (CKGRAD == 2) {
      INFORM = -1;
      if (IPR > 0) out("FATAL ERROR:        Errors detected in user supplied derivatives from PARSH\n");
    }
  }
}

void Solver::SCALEFACTORS() {
  for (int i = 1; i <= m; ++i) {
    double s = 1.0;
    if (i == NOBJ || CTYPE[i] != 0) {
      // Starting from 1 keeps a factor from falling below 1. A single derivative of 400 gives its
      // function the factor 20, the variable then gets 400 / 20 = 20, and the scaled entry becomes
      // 400 / (20 * 20) = 1.
      double big = 1.0;
      for (int j = 1; j <= n; ++j)
        if (!FIXED[j]) big = std::max(big, std::fabs(static_cast<double>(grad(i, j))));
      s = std::sqrt(big);
    }
    SCALE[n + i] = s;
  }
  // Must follow the function factors, since each column is measured after its rows have been
  // divided by them.
  for (int j = 1; j <= n; ++j) {
    double s = 1.0;
    if (!FIXED[j])
      for (int i = 1; i <= m; ++i)
        if (i == NOBJ || CTYPE[i] != 0) s = std::max(s, std::fabs(static_cast<double>(grad(i, j))) / SCALE[n + i]);
    SCALE[j] = s;
  }
  scale_computed = true;
  if (IPR > 0) {
    out("\n***SCALING:***\n");
    for (int i = 1; i <= m; ++i)
      if (SCALE[n + i] != 1.0) out("scale[n+%d] = %g\n", i, SCALE[n + i]);
    for (int j = 1; j <= n; ++j)
      if (SCALE[j] != 1.0) out("scale[%d] = %g\n", j, SCALE[j]);
  }
}

// Scaled units: variables times their factor, functions (and their slacks)
// divided by theirs; the Jacobian follows.
void Solver::APPLYSCALE() {
  for (int j = 1; j <= n; ++j) {
    const double s = SCALE[j];
    X[j] *= s;
    if (finite_lower(ALB[j])) ALB[j] *= s;
    if (finite_upper(UB[j])) UB[j] *= s;
    // The variable becomes s * x, so by the chain rule its derivatives are divided by s.
    for (int i = 1; i <= m; ++i) grad(i, j) = static_cast<float>(grad(i, j) / s);
  }
  for (int i = 1; i <= m; ++i) {
    const double s = SCALE[n + i];
    G[i] /= s;
    X[n + i] /= s;
    if (finite_lower(ALB[n + i])) ALB[n + i] /= s;
    if (finite_upper(UB[n + i])) UB[n + i] /= s;
    for (int j = 1; j <= n; ++j) grad(i, j) = static_cast<float>(grad(i, j) / s);
  }
  SCALED = true;
}

// Undoes APPLYSCALE for values, slacks and bounds. The Jacobian stays in scaled units, and SCALE
// is kept for the final report.
void Solver::REMOVESCALE() {
  for (int j = 1; j <= n; ++j) {
    const double s = SCALE[j];
    X[j] /= s;
    if (finite_lower(ALB[j])) ALB[j] /= s;
    if (finite_upper(UB[j])) UB[j] /= s;
  }
  for (int i = 1; i <= m; ++i) {
    const double s = SCALE[n + i];
    G[i] *= s;
    X[n + i] *= s;
    if (finite_lower(ALB[n + i])) ALB[n + i] *= s;
    if (finite_upper(UB[n + i])) UB[n + i] *= s;
  }
  SCALED = false;
}

}  // namespace jix::grg2
