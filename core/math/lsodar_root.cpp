// Root finding of the ODE integrator: where to look for sign changes of the
// constraint functions, and the secant search with the Illinois weighting
// that locates the first root in an interval.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/lsodar_state.hpp"

namespace jix::ode {
namespace {

// Finds where the constraint functions change sign along the computed solution. ode_root_check
// evaluates them at both ends of the newest stretch and then loops with root_search, which hands
// back state 1 whenever it wants values at a new x; the loop interpolates y there, evaluates and
// calls again. Between those calls the search keeps its progress in the shared State, so two
// searches cannot be interleaved. The left end t0 and its values g0 also outlive a check and begin
// the next one, so a job 1 call has to come first to set them.
inline double sgn(double g) { return g >= 0 ? 1.0 : -1.0; }

// Reverse-communication search over [x0, x1]; state 0 on entry, 1 when g
// must be evaluated at x into gx, 2 root at x, 3 zero at x1 without a sign
// change, 4 no root.
void root_search(OdeInt ng, double hmin, OdeInt *search_state, double *x0, double *x1, double *g0, double *g1,
                 double *gx, double *x, OdeInt *root_flags) {
  State &g = state();
  bool zroot = false, sgnchg = false, found = false;
  OdeInt imxold = 0, nxlast = 0;
  auto pick = [&](const double *ga, const double *gb, bool *zero) {
    // Components with a sign change between ga and gb (gb exactly 0 only
    // flags a zero); the one with the largest |gb / (gb - ga)| drives.
    double tmax = 0;
    bool change = false;
    *zero = false;
    for (OdeInt i = 1; i <= ng; ++i) {
      // Exact zeros are kept apart because sgn counts 0 as positive: going from -1 to 0 would
      // otherwise pass for a sign change.
      if (std::fabs(gb[i - 1]) > 0) {
        if (sgn(ga[i - 1]) != sgn(gb[i - 1])) {
          // This is the secant crossing's distance from x1 as a fraction of the interval. With ga
          // = -1 and gb = 3 it is 3/4, so the largest value belongs to the crossing nearest x0,
          // the earliest one.
          const double t2 = std::fabs(gb[i - 1] / (gb[i - 1] - ga[i - 1]));
          if (t2 > tmax) {
            tmax = t2;
            g.imax = i;
          }
          change = true;
        }
      } else {
        *zero = true;
      }
    }
    return change;
  };
  if (*search_state != 1) {
    g.imax = 0;
    sgnchg = pick(g0, g1, &zroot);
    if (!sgnchg) {
      if (!zroot) {
        std::memcpy(gx, g1, static_cast<size_t>(ng) * sizeof(double));
        *x = *x1;
        *search_state = 4;
        return;
      }
      std::memcpy(gx, g1, static_cast<size_t>(ng) * sizeof(double));
      for (OdeInt i = 0; i < ng; ++i) root_flags[i] = g1[i] == 0 ? 1 : 0;
      *x = *x1;
      *search_state = 3;
      return;
    }
    imxold = 0;
    g.last = 1;
    goto choose;
  }
  imxold = g.imax;
  g.imax = 0;
  sgnchg = pick(g0, gx, &zroot);
  // Without a sign change pick leaves imax at 0, so the component that drove the search so far is
  // put back; trial indexes with imax - 1.
  if (!sgnchg) g.imax = imxold;
  nxlast = g.last;
  // A sign change left of x2 comes before a zero at x2, because it marks an earlier root.
  if (sgnchg) {
    *x1 = g.x2;
    std::memcpy(g1, gx, static_cast<size_t>(ng) * sizeof(double));
    g.last = 1;
    found = false;
  } else if (zroot) {
    *x1 = g.x2;
    std::memcpy(g1, gx, static_cast<size_t>(ng) * sizeof(double));
    found = true;
  } else {
    *x0 = g.x2;
    std::memcpy(g0, gx, static_cast<size_t>(ng) * sizeof(double));
    g.last = 0;
    found = false;
  }
  if (std::fabs(*x1 - *x0) <= hmin) found = true;
  if (found) goto root;
  // When the same end is replaced twice running, the other end is stuck and its weight is changed.
  // For x0 = 0, x1 = 1, g0 = -1, g1 = 3, alpha 1 gives x2 = 0.25, alpha 2 gives 0.4 and alpha 0.5
  // about 0.14.
  if (nxlast == g.last) {
    if (g.last == 0)
      g.alpha = 2 * g.alpha;
    else
      g.alpha = 0.5 * g.alpha;
  } else {
    g.alpha = 1;
  }
  goto trial;

choose:
  // A new interval: the previous-replacement marker (0) differs from last.
  g.alpha = 1;
trial : {
  const OdeInt k = g.imax - 1;
  g.x2 = *x1 - (*x1 - *x0) * g1[k] / (g1[k] - g.alpha * g0[k]);
  // A trial almost on top of x0 would barely shrink a wide interval, so it is moved a tenth of the
  // way in.
  if (std::fabs(g.x2 - *x0) < hmin && std::fabs(*x1 - *x0) > 10 * hmin) g.x2 = *x0 + 0.1 * (*x1 - *x0);
  *x = g.x2;
  *search_state = 1;
  return;
}
root:
  *search_state = 2;
  *x = *x1;
  std::memcpy(gx, g1, static_cast<size_t>(ng) * sizeof(double));
  // All components that cross or vanish in the final interval are flagged, not just the driving
  // one.
  for (OdeInt i = 0; i < ng; ++i) root_flags[i] = (g1[i] == 0 || sgn(g0[i]) != sgn(g1[i])) ? 1 : 0;
}

}  // namespace

void ode_root_check(OdeInt job, OdeRootFn gfn, OdeInt *neq, double *y, OdeInt *root_flags, OdeInt *root_return) {
  State &g = state();
  OdeInt ng = g.ng_current;
  double *g0 = g.rwork + g.pos_g0 - 1, *g1 = g.rwork + g.pos_g1 - 1, *gx = g.rwork + g.pos_gx - 1;
  for (OdeInt i = 0; i < ng; ++i) root_flags[i] = 0;
  *root_return = 0;
  // The smallest interval worth resolving: with tcur = 1, h = 0.1 and a round_unit of 2.2e-16 it
  // is about 2.4e-14.
  const double hming = (std::fabs(g.tcur) + std::fabs(g.h)) * g.round_unit * 100;
  auto any_zero = [&](const double *v) {
    for (OdeInt i = 0; i < ng; ++i)
      if (v[i] == 0) return true;
    return false;
  };
  OdeInt k0 = 0, iflag = 0;
  if (job == 1) {
    g.t0 = g.tcur;
    gfn(neq, &g.t0, y, &ng, g0);
    g.g_evals = 1;
    if (!any_zero(g0)) return;
    const double d = std::copysign(hming, g.h);
    g.t0 += d;
    // Column 2 of the history holds h times y', so d / h times it moves y by d along the slope.
    for (OdeInt i = 0; i < g.n; ++i) y[i] += (d / g.h) * yh(i + 1, 2);
    gfn(neq, &g.t0, y, &ng, g0);
    ++g.g_evals;
    if (any_zero(g0)) *root_return = -1;
    return;
  }
  if (job == 2) {
    if (g.root_found == 1) {
      intdy(&g.t0, &k0, history(), &g.history_rows, y, &iflag);
      gfn(neq, &g.t0, y, &ng, g0);
      ++g.g_evals;
      if (any_zero(g0)) {
        const double d = std::copysign(hming, g.h);
        g.t0 += d;
        // While the shifted t0 is still short of tcur the history can be interpolated; past tcur
        // intdy would refuse, so y is extended linearly. The factor h makes the test work in both
        // directions.
        if ((g.t0 - g.tcur) * g.h < 0) {
          intdy(&g.t0, &k0, history(), &g.history_rows, y, &iflag);
        } else {
          for (OdeInt i = 0; i < g.n; ++i) y[i] += (d / g.h) * yh(i + 1, 2);
        }
        gfn(neq, &g.t0, y, &ng, g0);
        ++g.g_evals;
        bool zero = false;
        for (OdeInt i = 0; i < ng; ++i)
          if (g0[i] == 0) {
            root_flags[i] = 1;
            zero = true;
          }
        if (zero) {
          *root_return = 1;
          return;
        }
      }
    }
    if (g.tcur == g.t_last) return;
  }
  // Job 3: search the newest part of the solution.
  double t1;
  if (g.itask_current == 2 || g.itask_current == 3 || g.itask_current == 5 || (g.tout_current - g.tcur) * g.h >= 0) {
    t1 = g.tcur;
    for (OdeInt i = 0; i < g.n; ++i) y[i] = yh(i + 1, 1);
  } else {
    t1 = g.tout_current;
    // The earlier search already reached tout, so there is nothing new to look at.
    if ((t1 - g.t0) * g.h <= 0) return;
    intdy(&t1, &k0, history(), &g.history_rows, y, &iflag);
  }
  gfn(neq, &t1, y, &ng, g1);
  ++g.g_evals;
  OdeInt search_state = 0;
  double x = 0;
  for (;;) {
    root_search(ng, hming, &search_state, &g.t0, &t1, g0, g1, gx, &x, root_flags);
    if (search_state != 1) break;
    intdy(&x, &k0, history(), &g.history_rows, y, &iflag);
    gfn(neq, &x, y, &ng, gx);
    ++g.g_evals;
  }
  // The next check resumes where this one ended; in states 2, 3 and 4 gx holds the values at x.
  g.t0 = x;
  std::memcpy(g0, gx, static_cast<size_t>(ng) * sizeof(double));
  if (search_state == 4) return;
  // y still belongs to the last trial point, which need not be the root, so it is interpolated
  // again.
  intdy(&x, &k0, history(), &g.history_rows, y, &iflag);
  *root_return = 1;
}

}  // namespace jix::ode
