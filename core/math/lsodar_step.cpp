// One step of the ODE integrator in Nordsieck form: predictor, corrector
// (functional or chord iteration), error test, step and order selection,
// and the stiffness test that switches between the Adams and BDF methods.
#include <algorithm>
#include <cmath>

#include "math/lsodar_state.hpp"

namespace jix::ode {
namespace {

// Stability limits of the Adams methods of orders 1 to 12.
constexpr double kSm1[12] = {0.5, 0.575, 0.55, 0.45, 0.35, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025};
inline double sm1(OdeInt q) { return kSm1[q - 1]; }

// Both accessors take the 1-based term first and the order second, the reverse of the storage:
// ct(2, 3) is coef_table[2][1].
inline double &ct(OdeInt i, OdeInt q) { return state().coef_table[q - 1][i - 1]; }
inline double &tt(OdeInt i, OdeInt q) { return state().test_table[q - 1][i - 1]; }

double norm(const double *v) {
  State &g = state();
  OdeInt n = g.n;
  return ode_weighted_norm(&n, v, g.rwork + g.pos_ewt - 1);
}

// Multiplies history by the Pascal triangle (sign +1) or undoes it (-1).
void pascal(int sign) {
  State &g = state();
  double *h1 = history();
  OdeInt i1 = g.order_times_rows + 1;
  // Each pass starts one column further left and adds to each column its right neighbour. At order
  // 2 the columns (a, b, c) become (a+b+c, b+2c, c), the series moved on by one step. Subtracting
  // in the same order gives back (a, b, c), up to rounding.
  for (OdeInt jb = 1; jb <= g.order; ++jb) {
    i1 -= g.history_rows;
    for (OdeInt i = i1; i <= g.order_times_rows; ++i) {
      if (sign > 0)
        h1[i - 1] += h1[i - 1 + g.history_rows];
      else
        h1[i - 1] -= h1[i - 1 + g.history_rows];
    }
  }
}

}  // namespace

// Fills the shared tables for all orders of one method, overwriting the other method's entries, so
// they must be reloaded whenever the method changes.
void ode_coefficients(OdeInt method) {
  double pc[13] = {};
  if (method == 1) {
    ct(1, 1) = 1;
    ct(2, 1) = 1;
    tt(1, 1) = 0;
    tt(2, 1) = 2;
    tt(1, 2) = 1;
    tt(3, 12) = 0;
    pc[0] = 1;
    double rqfac = 1;
    for (OdeInt q = 2; q <= 12; ++q) {
      const double rq1fac = rqfac;
      rqfac /= static_cast<double>(q);
      const double fqm1 = static_cast<double>(q - 1);
      pc[q - 1] = 0;
      // Multiplies the polynomial in pc by (x + q - 1). Running downwards keeps pc[i - 2] at its
      // old value until it is used: 1 becomes x + 1 at q = 2 and x^2 + 3x + 2 at q = 3.
      for (OdeInt i = q; i >= 2; --i) pc[i - 1] = pc[i - 2] + fqm1 * pc[i - 1];
      pc[0] = fqm1 * pc[0];
      // pint is the integral of the polynomial from -1 to 0, and xpin that of -x times it. At q =
      // 2 they are 1/2 and 1/6, which gives ct(1, 2) = 0.5 and ragq = 12.
      double pint = pc[0], xpin = pc[0] / 2, tsign = 1;
      for (OdeInt i = 2; i <= q; ++i) {
        tsign = -tsign;
        pint += tsign * pc[i - 1] / static_cast<double>(i);
        xpin += tsign * pc[i - 1] / static_cast<double>(i + 1);
      }
      ct(1, q) = pint * rq1fac;
      ct(2, q) = 1;
      for (OdeInt i = 2; i <= q; ++i) ct(i + 1, q) = rq1fac * pc[i - 1] / static_cast<double>(i);
      const double ragq = 1 / (rqfac * xpin);
      tt(2, q) = ragq;
      // One order's constant also serves its neighbours: it becomes the raise test of order q - 1
      // and, scaled, the lower test of order q + 1, which does not exist for q = 12.
      if (q < 12) tt(1, q + 1) = ragq * rqfac / static_cast<double>(q + 1);
      tt(3, q - 1) = ragq;
    }
    return;
  }
  pc[0] = 1;
  double rq1fac = 1;
  for (OdeInt q = 1; q <= 5; ++q) {
    const double fq = static_cast<double>(q);
    pc[q] = 0;
    for (OdeInt i = q + 1; i >= 2; --i) pc[i - 1] = pc[i - 2] + fq * pc[i - 1];
    pc[0] = fq * pc[0];
    // Scaled so that the second coefficient is 1. At q = 2 the polynomial is x^2 + 3x + 2, giving
    // 2/3, 1 and 1/3.
    for (OdeInt i = 1; i <= q + 1; ++i) ct(i, q) = pc[i - 1] / pc[1];
    ct(2, q) = 1;
    tt(1, q) = rq1fac;
    tt(2, q) = static_cast<double>(q + 1) / ct(1, q);
    tt(3, q) = static_cast<double>(q + 2) / ct(1, q);
    rq1fac /= fq;
  }
}

// Makes one step, retrying inside with a smaller h or a lower order until it succeeds or gives up.
// On entry start_mode is 0 for a new problem, positive to continue, -1 after changed options and
// -2 after a changed h; it is 1 on return. step_outcome ends as 0 for success, -1 for repeated
// error test failures and -2 for repeated convergence failures. A failed attempt restores tcur and
// takes the prediction back out of the history before it retries.
void ode_step(OdeInt *neq, double *y, OdeDerivFn f, OdeJacFn jac) {
  State &g = state();
  const OdeInt n = g.n, rows = g.history_rows;
  double *saved_f = g.rwork + g.pos_saved_f - 1;
  double *acor = g.rwork + g.pos_correction - 1;

  const double told = g.tcur;
  OdeInt ncf = 0;
  double delp = 0, del = 0, rate = 0, dsm = 0, pnorm = 0, rh = 0, rhup = 0, rhsm = 0, rhdn = 0, pdh = 0;
  OdeInt m = 0, newq = 0;
  // Where a rescale continues: 0 finish a successful step, else the predictor.
  int redo = 0;
  // Where loading the coefficients continues: 1 the caller's h check,
  // 2 rescale, 3 the predictor.
  int after_coef = 3;
  g.step_outcome = 0;
  g.matrix_failure = 0;
  g.jac_current = 0;
  g.conv_failure = 0;

  if (g.start_mode > 0) goto predictor;
  if (g.start_mode == -1) goto changed_options;
  if (g.start_mode == -2) goto caller_h;

  // First step of a problem.
  g.max_ncoef = g.max_order + 1;
  g.order = 1;
  g.ncoef = 2;
  g.steps_before_change = 2;
  // The first h may be far too small, so one large increase is allowed. The limit drops to 10
  // after a rescale that follows a success and to 2 after a failure.
  g.max_step_ratio = 10000;
  g.matrix_ratio = 0;
  g.coef1 = 1;
  g.conv_rate = 0.7;
  g.h_old = g.h;
  g.nst_at_matrix = 0;
  // iteration_kind doubles as the stale mark: it is 0 for functional iteration, which therefore
  // does not ask for a matrix.
  g.matrix_stale = g.iteration_kind;
  g.switch_countdown = 20;
  g.stability_cut = 0;
  g.jac_norm_estimate = 0;
  g.jac_norm_last = 0;
  g.switch_ratio = 5;
  // The BDF tables are loaded first, just to save their error constants. The Adams tables must
  // come second, because the first step runs on whatever the shared tables then hold.
  ode_coefficients(2);
  for (OdeInt i = 1; i <= 5; ++i) g.bdf_error_const[i - 1] = tt(2, i) * ct(i + 1, i);
  ode_coefficients(1);
  for (OdeInt i = 1; i <= 12; ++i) g.adams_error_const[i - 1] = tt(2, i) * ct(i + 1, i);
  after_coef = 3;
  goto load_coef;

changed_options:
  g.matrix_stale = g.iteration_kind;
  g.max_ncoef = g.max_order + 1;
  if (g.steps_before_change == 1) g.steps_before_change = 2;
  if (g.method == g.method_used) goto caller_h;
  ode_coefficients(g.method);
  g.steps_before_change = g.ncoef;
  after_coef = 1;
  goto load_coef;

load_coef:
  for (OdeInt i = 1; i <= g.ncoef; ++i) g.coef[i - 1] = ct(i, g.order);
  g.order_times_rows = g.order * rows;
  // matrix_ratio follows how far h times the leading coefficient has moved since the matrix was
  // formed; the predictor asks for a new one once it strays too far from 1.
  g.matrix_ratio = g.matrix_ratio * g.coef[0] / g.coef1;
  g.coef1 = g.coef[0];
  g.conv_scale = 0.5 / static_cast<double>(g.order + 2);
  if (after_coef == 2) goto rescale_floor;
  if (after_coef == 3) goto predictor;
  // fall through to the caller's h check

caller_h:
  if (g.h == g.h_old) goto predictor;
  rh = g.h / g.h_old;
  // h goes back to the value the history is scaled for, so that rescale can change both together.
  // With h_old = 0.1 and a requested 0.05, rh is 0.5.
  g.h = g.h_old;
  redo = 3;
  goto rescale;

rescale_floor:
  rh = std::max(rh, g.hmin / std::fabs(g.h));
rescale:
  rh = std::min(rh, g.max_step_ratio);
  // Keeps |h| within 1 / hmax_inverse, where an inverse of 0 means no limit. With |h| = 1, an
  // inverse of 0.5 and rh = 4, rh becomes 2.
  rh = rh / std::max(1.0, std::fabs(g.h) * g.hmax_inverse * rh);
  if (g.method == 1) {
    g.stability_cut = 0;
    pdh = std::max(std::fabs(g.h) * g.jac_norm_last, 1e-6);
    // Adams steps are also held to the stability limit of the order. The cut is remembered,
    // because the stiffness test takes it as evidence when the error estimate says too little.
    if (rh * pdh * 1.00001 >= sm1(g.order)) {
      rh = sm1(g.order) / pdh;
      g.stability_cut = 1;
    }
  }
  {
    double r = 1;
    for (OdeInt j = 2; j <= g.ncoef; ++j) {
      // Column j carries h to the power j - 1, so it is multiplied by rh that many times.
      r *= rh;
      double *c = history() + (j - 1) * rows;
      for (OdeInt i = 0; i < n; ++i) c[i] *= r;
    }
  }
  g.h *= rh;
  g.matrix_ratio *= rh;
  g.steps_before_change = g.ncoef;
  // With redo 0 the step has already succeeded, and the new size is meant for the next one.
  if (redo == 0) {
    g.max_step_ratio = 10;
    goto success_return;
  }

predictor:
  if (std::fabs(g.matrix_ratio - 1) > g.matrix_change) g.matrix_stale = g.iteration_kind;
  if (g.nst >= g.nst_at_matrix + g.matrix_age_limit) g.matrix_stale = g.iteration_kind;
  g.tcur += g.h;
  pascal(1);
  pnorm = norm(history());

corrector_start:
  m = 0;
  rate = 0;
  del = 0;
  for (OdeInt i = 0; i < n; ++i) y[i] = yh(i + 1, 1);
  f(neq, &g.tcur, y, saved_f);
  ++g.f_evals;
  if (g.matrix_stale > 0) {
    ode_form_matrix(neq, y, acor, f, jac);
    g.matrix_stale = 0;
    g.matrix_ratio = 1;
    g.nst_at_matrix = g.nst;
    g.conv_rate = 0.7;
    if (g.matrix_failure != 0) goto conv_failure;
  }
  // acor is cleared only now, because ode_form_matrix was given it as work space.
  std::fill(acor, acor + n, 0.0);

iterate:
  if (g.iteration_kind == 0) {
    for (OdeInt i = 0; i < n; ++i) {
      // y briefly holds the change since the last iterate, for the norm, before it takes the new
      // iterate.
      saved_f[i] = g.h * saved_f[i] - yh(i + 1, 2);
      y[i] = saved_f[i] - acor[i];
    }
    del = norm(y);
    for (OdeInt i = 0; i < n; ++i) {
      y[i] = yh(i + 1, 1) + g.coef[0] * saved_f[i];
      acor[i] = saved_f[i];
    }
  } else {
    // The residual goes into y, and ode_solve replaces it by the correction to add to acor.
    for (OdeInt i = 0; i < n; ++i) y[i] = g.h * saved_f[i] - (yh(i + 1, 2) + acor[i]);
    ode_solve(y);
    del = norm(y);
    for (OdeInt i = 0; i < n; ++i) {
      acor[i] += y[i];
      y[i] = yh(i + 1, 1) + g.coef[0] * acor[i];
    }
  }
  if (del <= 100 * pnorm * g.round_unit) goto error_test;
  // The first Adams iterate is not tested, since a second one is needed to measure the convergence
  // rate, from which the Jacobian norm is estimated.
  if (!(m == 0 && g.method == 1)) {
    if (m > 0) {
      // The cap also covers delp = 0, where the division must not happen.
      double rm = 1024;
      if (del <= 1024 * delp) rm = del / delp;
      rate = std::max(rate, rm);
      g.conv_rate = std::max(0.2 * g.conv_rate, rm);
    }
    // At Adams order 1, with del = 0.1 and conv_rate = 0.7, this is 0.1 / (2 * 1/6) = 0.3, which
    // counts as converged.
    const double dcon = del * std::min(1.0, 1.5 * g.conv_rate) / (tt(2, g.order) * g.conv_scale);
    if (dcon <= 1) {
      g.jac_norm_estimate = std::max(g.jac_norm_estimate, rate / std::fabs(g.h * g.coef[0]));
      if (g.jac_norm_estimate != 0) g.jac_norm_last = g.jac_norm_estimate;
      goto error_test;
    }
  }
  ++m;
  if (m == g.max_corrector || (m >= 2 && del > 2 * delp)) goto iteration_failed;
  delp = del;
  f(neq, &g.tcur, y, saved_f);
  ++g.f_evals;
  goto iterate;

iteration_failed:
  // If the Jacobian was not current, the corrector first starts over with a new matrix at the same
  // h; the prediction stays in place.
  if (g.iteration_kind != 0 && g.jac_current == 0) {
    g.conv_failure = 1;
    g.matrix_stale = g.iteration_kind;
    goto corrector_start;
  }

conv_failure:
  g.conv_failure = 2;
  ++ncf;
  g.max_step_ratio = 2;
  g.tcur = told;
  pascal(-1);
  if (std::fabs(g.h) <= g.hmin * 1.00001 || ncf == g.max_conv_failures) {
    g.step_outcome = -2;
    goto every_return;
  }
  rh = 0.25;
  g.matrix_stale = g.iteration_kind;
  redo = 1;
  goto rescale_floor;

error_test:
  g.jac_current = 0;
  // After a single correction acor has the norm already held in del.
  if (m == 0)
    dsm = del / tt(2, g.order);
  else
    dsm = norm(acor) / tt(2, g.order);
  if (dsm > 1) goto error_failure;

  // A successful step.
  g.step_outcome = 0;
  redo = 0;
  ++g.nst;
  g.hu = g.h;
  g.order_used = g.order;
  g.method_used = g.method;
  // The corrector's total is spread over all columns, which makes the prediction the accepted
  // solution.
  for (OdeInt j = 1; j <= g.ncoef; ++j) {
    double *c = history() + (j - 1) * rows;
    const double e = g.coef[j - 1];
    for (OdeInt i = 0; i < n; ++i) c[i] += e * acor[i];
  }
  --g.switch_countdown;
  // Starting at 20, the countdown goes negative on the 21st success. It then stays negative, so
  // the test runs after each further success until a switch resets it.
  if (g.switch_countdown < 0) {
    // The stiffness test.
    if (g.method == 1) {
      if (g.order > 5) goto no_switch;
      double rh2 = 0;
      OdeInt nqm2 = 0;
      if (dsm > 100 * pnorm * g.round_unit && g.jac_norm_estimate != 0) {
        const double exsm = 1.0 / static_cast<double>(g.ncoef);
        double rh1 = 1 / (1.2 * std::pow(dsm, exsm) + 1.2e-6);
        double rh1it = 2 * rh1;
        pdh = g.jac_norm_last * std::fabs(g.h);
        // The starting value of twice rh1 leaves rh1 as it is in the minimum below, unless the
        // stability limit applies.
        if (pdh * rh1 > 0.00001) rh1it = sm1(g.order) / pdh;
        rh1 = std::min(rh1, rh1it);
        if (g.order <= g.mxords) {
          // The ratio of the error constants turns the Adams error estimate into the one BDF would
          // have at this order.
          const double dm2 = dsm * (g.adams_error_const[g.order - 1] / g.bdf_error_const[g.order - 1]);
          rh2 = 1 / (1.2 * std::pow(dm2, exsm) + 1.2e-6);
          nqm2 = g.order;
        } else {
          nqm2 = g.mxords;
          const double exm2 = 1.0 / static_cast<double>(g.mxords + 1);
          const double dm2 = norm(history() + (g.mxords + 1) * rows) / g.bdf_error_const[g.mxords - 1];
          rh2 = 1 / (1.2 * std::pow(dm2, exm2) + 1.2e-6);
        }
        if (rh2 < g.switch_ratio * rh1) goto no_switch;
      } else {
        if (g.stability_cut == 0) goto no_switch;
        rh2 = 2;
        nqm2 = std::min(g.order, g.mxords);
      }
      rh = rh2;
      g.switch_countdown = 20;
      // Only the method and order change here. The new tables are loaded at changed_options, so
      // the next call has to come in with start_mode -1.
      g.method = 2;
      g.iteration_kind = g.jac_type;
      g.jac_norm_last = 0;
      g.order = nqm2;
      g.ncoef = g.order + 1;
      goto rescale_floor;
    }
    {
      const double exsm = 1.0 / static_cast<double>(g.ncoef);
      double rh1, dm1, exm1;
      OdeInt nqm1;
      if (g.mxordn < g.order) {
        nqm1 = g.mxordn;
        exm1 = 1.0 / static_cast<double>(g.mxordn + 1);
        dm1 = norm(history() + (g.mxordn + 1) * rows) / g.adams_error_const[g.mxordn - 1];
        rh1 = 1 / (1.2 * std::pow(dm1, exm1) + 1.2e-6);
      } else {
        dm1 = dsm * (g.bdf_error_const[g.order - 1] / g.adams_error_const[g.order - 1]);
        rh1 = 1 / (1.2 * std::pow(dm1, exsm) + 1.2e-6);
        nqm1 = g.order;
        exm1 = exsm;
      }
      double rh1it = 2 * rh1;
      pdh = g.jac_norm * std::fabs(g.h);
      if (pdh * rh1 > 0.00001) rh1it = sm1(nqm1) / pdh;
      rh1 = std::min(rh1, rh1it);
      const double rh2 = 1 / (1.2 * std::pow(dsm, exsm) + 1.2e-6);
      if (rh1 * g.switch_ratio < 5 * rh2) goto no_switch;
      const double alpha = std::max(0.001, rh1);
      dm1 = std::pow(alpha, exm1) * dm1;
      // An Adams error this close to roundoff could not steer the step size, so BDF is kept.
      if (dm1 <= 1000 * g.round_unit * pnorm) goto no_switch;
      rh = rh1;
      g.switch_countdown = 20;
      g.method = 1;
      g.iteration_kind = 0;
      g.jac_norm_last = 0;
      g.order = nqm1;
      g.ncoef = g.order + 1;
      goto rescale_floor;
    }
  }
no_switch:
  --g.steps_before_change;
  if (g.steps_before_change == 0) goto select_with_rhup;
  if (g.steps_before_change > 1) goto success_return;
  // One step before an order change is considered, acor is parked in the last column; the next
  // step compares against it to judge a higher order.
  if (g.ncoef != g.max_ncoef) {
    double *c = history() + (g.max_ncoef - 1) * rows;
    for (OdeInt i = 0; i < n; ++i) c[i] = acor[i];
  }
  goto success_return;

error_failure:
  --g.step_outcome;
  g.tcur = told;
  pascal(-1);
  g.max_step_ratio = 2;
  if (std::fabs(g.h) <= g.hmin * 1.00001) {
    g.step_outcome = -1;
    goto every_return;
  }
  if (g.step_outcome > -3) {
    redo = 2;
    rhup = 0;
    goto select;
  }
  if (g.step_outcome == -10) {
    g.step_outcome = -1;
    goto every_return;
  }
  // After three failures the higher columns are taken to be unusable. h is cut, column 2 is
  // rebuilt from a fresh derivative and the step starts over at order 1.
  rh = std::max(0.1, g.hmin / std::fabs(g.h));
  g.h *= rh;
  for (OdeInt i = 0; i < n; ++i) y[i] = yh(i + 1, 1);
  f(neq, &g.tcur, y, saved_f);
  ++g.f_evals;
  for (OdeInt i = 0; i < n; ++i) yh(i + 1, 2) = g.h * saved_f[i];
  g.matrix_stale = g.iteration_kind;
  g.steps_before_change = 5;
  if (g.order == 1) goto predictor;
  g.order = 1;
  g.ncoef = 2;
  after_coef = 3;
  goto load_coef;

select_with_rhup:
  rhup = 0;
  if (g.ncoef != g.max_ncoef) {
    const double *c = history() + (g.max_ncoef - 1) * rows;
    for (OdeInt i = 0; i < n; ++i) saved_f[i] = acor[i] - c[i];
    const double dup = norm(saved_f) / tt(3, g.order);
    rhup = 1 / (1.4 * std::pow(dup, 1.0 / static_cast<double>(g.ncoef + 1)) + 1.4e-6);
  }
select:
  // The factors 1.2, 1.3 and 1.4 for keeping, lowering and raising the order favour the present
  // one when the estimates are close.
  rhsm = 1 / (1.2 * std::pow(dsm, 1.0 / static_cast<double>(g.ncoef)) + 1.2e-6);
  rhdn = 0;
  if (g.order != 1) {
    const double ddn = norm(history() + (g.ncoef - 1) * rows) / tt(1, g.order);
    rhdn = 1 / (1.3 * std::pow(ddn, 1.0 / static_cast<double>(g.order)) + 1.3e-6);
  }
  if (g.method == 1) {
    pdh = std::max(std::fabs(g.h) * g.jac_norm_last, 1e-6);
    if (g.ncoef < g.max_ncoef) rhup = std::min(rhup, sm1(g.ncoef) / pdh);
    rhsm = std::min(rhsm, sm1(g.order) / pdh);
    if (g.order > 1) rhdn = std::min(rhdn, sm1(g.order - 1) / pdh);
    g.jac_norm_estimate = 0;
  }
  if (rhsm >= rhup) {
    if (rhsm >= rhdn) {
      newq = g.order;
      rh = rhsm;
      goto kept_or_lowered;
    }
    goto lower;
  }
  if (rhup > rhdn) {
    newq = g.ncoef;
    rh = rhup;
    if (rh < 1.1) {
      g.steps_before_change = 3;
      goto success_return;
    }
    {
      // A raised order needs one more history column, which is made from the latest correction.
      const double r = g.coef[g.ncoef - 1] / static_cast<double>(g.ncoef);
      double *c = history() + newq * rows;
      for (OdeInt i = 0; i < n; ++i) c[i] = acor[i] * r;
    }
    g.order = newq;
    g.ncoef = g.order + 1;
    after_coef = 2;
    goto load_coef;
  }
lower:
  newq = g.order - 1;
  rh = rhdn;
  if (g.step_outcome < 0 && rh > 1) rh = 1;
kept_or_lowered:
  // A gain below 10 percent is not worth a rescale, except when an Adams step has reached its
  // stability limit.
  if (!(g.method == 1 && rh * pdh * 1.00001 >= sm1(newq))) {
    if (g.step_outcome == 0 && rh < 1.1) {
      g.steps_before_change = 3;
      goto success_return;
    }
  }
  if (g.step_outcome <= -2) rh = std::min(rh, 0.2);
  if (newq == g.order) goto rescale_floor;
  g.order = newq;
  g.ncoef = g.order + 1;
  after_coef = 2;
  goto load_coef;

success_return : {
  // Uses the order of the step just taken, since order may already be the next one; acor then
  // holds the local error estimate.
  const double r = 1 / tt(2, g.order_used);
  for (OdeInt i = 0; i < n; ++i) acor[i] *= r;
}
every_return:
  // A caller that changes h afterwards is noticed by comparing it with this value.
  g.h_old = g.h;
  g.start_mode = 1;
}

}  // namespace jix::ode
