// The ODE integrator's process-wide state and the operations its parts
// share. Positions are 1-based into the caller's rwork and iwork.
#pragma once

#include "math/lsodar.hpp"

namespace jix::ode {

struct State {
  // Problem, options and bookkeeping.
  OdeInt n = 0, history_rows = 0, mxstep = 0, mxhnil = 0, ixpr = 0, mxordn = 0, mxords = 0, jac_type = 0;
  double hmin = 0, hmax_inverse = 0;
  OdeInt ng_current = 0, itask_current = 0;
  double tout_current = 0;
  OdeInt pos_g0 = 0, pos_g1 = 0, pos_gx = 0, pos_history = 0, pos_matrix = 0, pos_ewt = 0, pos_saved_f = 0,
         pos_correction = 0, pos_pivots = 1;
  OdeInt rwork_short = 0, iwork_short = 0, init = 0, illegal_calls = 0, tout_repeats = 0, nst_at_call = 0,
         hnil_warnings = 0;
  double t_last = 0;
  // Step, method and switching.
  double tcur = 0, h = 0, hu = 0, h_old = 0, max_step_ratio = 0, matrix_ratio = 0, coef1 = 0, matrix_change = 0,
         conv_rate = 0, conv_scale = 0;
  double coef[13] = {};
  double coef_table[12][13] = {};  // [q - 1][i - 1]
  double test_table[12][3] = {};   // [q - 1][i - 1]
  double round_unit = 0;
  OdeInt order = 0, ncoef = 0, order_used = 0, method = 0, method_used = 0, iteration_kind = 0, max_order = 0,
         max_ncoef = 0, max_corrector = 0, matrix_age_limit = 0, max_conv_failures = 0, steps_before_change = 0,
         matrix_stale = 0, order_times_rows = 0, nst_at_matrix = 0, conv_failure = 0, matrix_failure = 0,
         jac_current = 0, start_mode = 0, step_outcome = 0;
  double t_switch = 0, jac_norm_estimate = 0, jac_norm_last = 0, switch_ratio = 0, jac_norm = 0;
  double adams_error_const[12] = {}, bdf_error_const[5] = {};
  OdeInt switch_countdown = 0, stability_cut = 0;
  OdeInt nst = 0, f_evals = 0, matrix_evals = 0, g_evals = 0;
  // Root finding.
  double t0 = 0, alpha = 0, x2 = 0;
  OdeInt root_found = 0, imax = 0, last = 0;
  // The caller's work arrays of the current call (0-based pointers).
  double *rwork = nullptr;
  OdeInt *iwork = nullptr;
  int quiet = 0;
};

State &state();

// history(i, j), 1-based, in the current call's rwork.
inline double *history() { return state().rwork + state().pos_history - 1; }
inline double &yh(OdeInt i, OdeInt j) { return history()[(j - 1) * state().history_rows + (i - 1)]; }

// The derivative of order k at t from the history into deriv; iflag 0, or
// -1 for an illegal k, -2 for t outside the last step.
void intdy(double *t, OdeInt *k, double *hist, OdeInt *rows, double *deriv, OdeInt *iflag);
// ewt(i) = rtol_i |ycur(i)| + atol_i.
void ode_error_weights(OdeInt *n, OdeInt *itol, const double *rtol, const double *atol, const double *ycur,
                       double *ewt);
// One step (Nordsieck form); outcome in step_outcome.
void ode_step(OdeInt *neq, double *y, OdeDerivFn f, OdeJacFn jac);
// Forms and factors the iteration matrix; solves with it.
void ode_form_matrix(OdeInt *neq, double *y, double *ftemp, OdeDerivFn f, OdeJacFn jac);
void ode_solve(double *x);
// The coefficient tables of a method (1 Adams, 2 BDF).
void ode_coefficients(OdeInt method);
// Root check of job 1, 2 or 3; root_return 0, 1 or -1.
void ode_root_check(OdeInt job, OdeRootFn g, OdeInt *neq, double *y, OdeInt *root_flags, OdeInt *root_return);

// LINPACK-form LU factorisation and solves (column-major, 1-based
// semantics, leading dimension lda), on the level-1 BLAS.
void lu_factor(double *a, OdeInt lda, OdeInt n, OdeInt *ipvt, OdeInt *info);
void lu_solve(const double *a, OdeInt lda, OdeInt n, const OdeInt *ipvt, double *b);
void band_lu_factor(double *abd, OdeInt lda, OdeInt n, OdeInt ml, OdeInt mu, OdeInt *ipvt, OdeInt *info);
void band_lu_solve(const double *abd, OdeInt lda, OdeInt n, OdeInt ml, OdeInt mu, const OdeInt *ipvt, double *b);

}  // namespace jix::ode
