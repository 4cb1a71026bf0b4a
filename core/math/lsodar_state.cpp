// The ODE integrator's state record, messages, machine constants, weights,
// norm and the interpolation of the history array.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "math/lsodar_state.hpp"

namespace jix {

namespace ode {

// Keeps the integrator's one State record and the helpers that work around it. The record is a
// function-local static, created on first use and shared by all callers, so one integration at a
// time can use it. intdy depends on the step data that ode_step leaves there, while the weights
// and the norm work from their arguments alone. Errors go through ode_message, which reads the
// record's quiet flag.
State &state() {
  static State s;
  return s;
}

void intdy(double *t, OdeInt *k, double *hist, OdeInt *rows, double *deriv, OdeInt *iflag) {
  State &g = state();
  *iflag = 0;
  if (*k < 0 || *k > g.order) {
    ode_message("intdy--  k (=i1) illegal      ", 0, 1, *k, 0, 0, 0, 0);
    *iflag = -1;
    return;
  }
  const double tp = g.tcur - g.hu - 100 * g.round_unit * (g.tcur + g.hu);
  // The product is positive when t lies beyond either end, whichever way time runs. With tcur = 1
  // and hu = 0.1, t = 0.95 passes and t = 1.05 is refused.
  if ((*t - tp) * (*t - g.tcur) > 0) {
    ode_message("intdy--  t (=r1) illegal      ", 0, 0, 0, 0, 1, *t, 0);
    ode_message("      t not in interval tcur - hu (= r1) to tcur (=r2)      ", 0, 0, 0, 0, 2, tp, g.tcur);
    *iflag = -2;
    return;
  }
  // Divided by h and not hu, because ode_step rescales the history columns whenever it changes h.
  const double s = (*t - g.tcur) / g.h;
  auto c = [&](OdeInt j) {
    OdeInt p = 1;
    // The factor j(j-1)...(j-k+1) from differentiating k times: j = 4, k = 2 gives 12, and k = 0
    // gives 1.
    for (OdeInt i = j - *k + 1; i <= j; ++i) p *= i;
    return static_cast<double>(p);
  };
  auto col = [&](OdeInt j) { return hist + (j - 1) * *rows; };
  // Horner's scheme from the highest column down; with k equal to the order the loop below does
  // not run.
  const double cq = c(g.order);
  const double *last = col(g.ncoef);
  for (OdeInt i = 0; i < g.n; ++i) deriv[i] = cq * last[i];
  for (OdeInt j = g.order - 1; j >= *k; --j) {
    const double cj = c(j);
    const double *cc = col(j + 1);
    for (OdeInt i = 0; i < g.n; ++i) deriv[i] = cj * cc[i] + s * deriv[i];
  }
  if (*k > 0) {
    // h^-k by repeated squaring of 1/h.
    double r = 1, base = 1 / g.h;
    for (OdeInt e = *k; e > 0; e >>= 1) {
      if (e & 1) r *= base;
      base *= base;
    }
    for (OdeInt i = 0; i < g.n; ++i) deriv[i] *= r;
  }
}

void ode_error_weights(OdeInt *n, OdeInt *itol, const double *rtol, const double *atol, const double *ycur,
                       double *ewt) {
  const bool rvec = *itol == 3 || *itol == 4, avec = *itol == 2 || *itol == 4;
  for (OdeInt i = 0; i < *n; ++i)
    ewt[i] = (rvec ? rtol[i] : rtol[0]) * std::fabs(ycur[i]) + (avec ? atol[i] : atol[0]);
}

}  // namespace ode

double d1mach(OdeInt *i) {
  switch (*i) {
    case 1: return 2.225074e-308;
    case 2: return 1.7976931e+308;
    case 3: return 2.220446057e-16;
    case 4: return 4.440892114e-16;
    case 5: return 0.30102999566398120;
    default: break;
  }
  ode_message("Internal error: d1mach incorrectly called.", 2, 1, *i, 0, 0, 0, 0);
  return 0;
}

// Largest weighted component, 0 for n = 0: v = {1, -4} with w = {2, 1} gives 4. The weights
// multiply, so they must be reciprocal tolerances for a result of 1 to mean just within tolerance.
double ode_weighted_norm(OdeInt *n, const double *v, const double *w) {
  double m = 0;
  for (OdeInt i = 0; i < *n; ++i) m = std::fmax(m, std::fabs(v[i]) * w[i]);
  return m;
}

void ode_message(const char *msg, OdeInt level, OdeInt ni, OdeInt i1, OdeInt i2, OdeInt nr, double r1, double r2) {
  // Level 2 gets past quiet, because it is the level that is sent with MSG_LONGJMP.
  if (ode::state().quiet && level != 2) return;
  std::string line = msg;
  char field[64];
  auto add_int = [&](OdeInt v) {
    std::snprintf(field, sizeof field, "   %" PRId64, static_cast<int64_t>(v));
    line += field;
  };
  auto add_real = [&](double v) {
    std::snprintf(field, sizeof field, "   %e", v);
    line += field;
  };
  if (ni == 1 || ni == 2) add_int(i1);
  if (ni == 2) add_int(i2);
  if (nr == 1 || nr == 2) add_real(r1);
  if (nr == 2) add_real(r2);
  JIX_Message(JIX_M_ODE_ERROR, level == 2 ? MSG_LONGJMP : MSG_RET, line.c_str());
}

}  // namespace jix
