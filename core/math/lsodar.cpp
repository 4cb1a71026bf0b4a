// The ODE integrator's entry: input checks, the work-array layout, the first
// step size, the step loop with its five tasks, and the returns.
//
// rwork (1-based): 1 tcrit; 5, 6, 7 h0, hmax, hmin; outputs 11 hu, 12 next
// h, 13 tcur, 14 tolsf, 15 time of the last method switch; from 21 three
// vectors of ng values (g at the interval's ends and at a trial point), then
// the history array, the iteration matrix (overlapping the history columns
// only the Adams methods use), the weights, the saved f and the correction.
// iwork: 1, 2 ml, mu; 5 ixpr; 6, 7 mxstep, mxhnil; 8, 9 mxordn, mxords;
// outputs 10 g evaluations, 11 steps, 12 f evaluations, 13 matrix
// formations, 14, 15 last and next order, 16 component of largest error,
// 17, 18 lengths needed, 19, 20 last and next method; from 21 the pivots.
//
// itask: 1 interpolate at tout; 2 one step; 3 stop at the first step point
// at or past tout; 4 and 5 as 1 and 2 without passing tcrit. istate on entry
// 1 first call, 2 continue, 3 continue after changed inputs; on return 1
// nothing done, 2 success, 3 a root, -1 too many steps, -2 too much
// accuracy, -3 illegal input, -4 repeated error-test failures, -5 repeated
// convergence failures, -6 a zero weight, -7 work arrays too short.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/lsodar_state.hpp"

namespace jix {

using ode::State;
using ode::yh;

namespace {

// Level 2 makes the message unwind, so a caller of this helper does not normally reach the return
// behind it.
void fatal_loop() { ode_message("lsodar-  run aborted.. apparent infinite loop     ", 2, 0, 0, 0, 0, 0, 0); }

}  // namespace

// Control runs through blocks A to E by goto and leaves by a few shared exits. Everything a later
// call needs stays in the shared State; istate 2 goes almost straight to block D and uses it as it
// is, while istate 3 repeats the input checks and the layout first.
void lsodar(OdeDerivFn f, OdeInt *neq, double *y, double *t, double *tout, OdeInt *itol, double *rtol, double *atol,
            OdeInt *itask, OdeInt *istate, OdeInt *iopt, double *rwork, OdeInt *lrw, OdeInt *iwork, OdeInt *liw,
            OdeJacFn jac, OdeInt *jt, OdeRootFn gfn, OdeInt *ng, OdeInt *root_flags, int quiet) {
  State &g = ode::state();
  g.quiet = quiet;
  g.rwork = rwork;
  g.iwork = iwork;
  // Declared ahead of the first goto, because C++ does not let a jump pass an initialised local
  // into its scope. For the same reason some later steps sit in braces of their own.
  double h0 = 0, tcrit = 0;
  bool ihit = false, first_step = false, last_root = false;
  OdeInt root_return = 0, iflag = 0, k0 = 0, n = 0;
  OdeInt len1n = 0, len1s = 0, lenrw = 0, leniw = 0, lenrwc = 0, leniwc = 0;
  OdeInt lyhnew = 0, lenwm = 0;
  auto R = [&](OdeInt i) -> double & { return rwork[i - 1]; };
  auto I = [&](OdeInt i) -> OdeInt & { return iwork[i - 1]; };
  // History column 1 is the solution at tcur. The error exits and step_point hand it back this
  // way; a return at tout fills y by interpolation instead.
  auto col1_to_y = [&] {
    for (OdeInt i = 0; i < g.n; ++i) y[i] = yh(i + 1, 1);
  };
  // Gives the plain weights. Each user checks that they are positive and then stores the
  // reciprocals, so the norms multiply by ewt.
  auto weights = [&](double *ewt) { ode::ode_error_weights(&g.n, itol, rtol, atol, ode::history(), ewt); };

  // ---- Block A ----
  if (*istate < 1 || *istate > 3) {
    ode_message("lsodar-  istate (=i1) illegal ", 0, 1, *istate, 0, 0, 0, 0);
    goto illegal;
  }
  if (*itask < 1 || *itask > 5) {
    ode_message("lsodar-  itask (=i1) illegal  ", 0, 1, *itask, 0, 0, 0, 0);
    goto illegal;
  }
  g.itask_current = *itask;
  // Clearing init first means a later call with istate 2 or 3 is refused until a step has
  // succeeded. With tout equal to t the first four calls return with istate still 1, and the fifth
  // is treated as an endless loop.
  if (*istate == 1) {
    g.init = 0;
    if (*tout == *t) {
      ++g.tout_repeats;
      if (g.tout_repeats < 5) return;
      ode_message("lsodar-  repeated calls with istate = 1 and tout = t (=r1)  ", 0, 0, 0, 0, 1, *t, 0);
      fatal_loop();
      return;
    }
  } else if (g.init == 0) {
    ode_message("lsodar-  istate .gt. 1 but lsodar not initialized ", 0, 0, 0, 0, 0, 0, 0);
    goto illegal;
  }
  // No input check or layout step runs for istate 2, so changed tolerances, lengths, ng or options
  // need istate 3.
  if (*istate == 2) goto block_d;

  // ---- Block B: istate 1 or 3 ----
  g.tout_repeats = 0;
  if (*neq < 1) {
    ode_message("lsodar-  neq (=i1) .lt. 1     ", 0, 1, *neq, 0, 0, 0, 0);
    goto illegal;
  }
  // The system may shrink but not grow: the column stride history_rows keeps the size given on the
  // first call.
  if (*istate == 3 && *neq > g.n) {
    ode_message("lsodar-  istate = 3 and neq increased (i1 to i2)  ", 0, 2, g.n, *neq, 0, 0, 0);
    goto illegal;
  }
  g.n = n = *neq;
  if (*itol < 1 || *itol > 4) {
    ode_message("lsodar-  itol (=i1) illegal   ", 0, 1, *itol, 0, 0, 0, 0);
    goto illegal;
  }
  if (*iopt < 0 || *iopt > 1) {
    ode_message("lsodar-  iopt (=i1) illegal   ", 0, 1, *iopt, 0, 0, 0, 0);
    goto illegal;
  }
  // 1 and 2 select a full matrix, 4 and 5 a banded one, which also needs the half-bandwidths ml
  // and mu in iwork, each from 0 to n - 1.
  if (*jt == 3 || *jt < 1 || *jt > 5) {
    ode_message("lsodar-  jt (=i1) illegal     ", 0, 1, *jt, 0, 0, 0, 0);
    goto illegal;
  }
  g.jac_type = *jt;
  if (*jt > 3) {
    if (I(1) < 0 || I(1) >= n) {
      ode_message("lsodar-  ml (=i1) illegal.. .lt.0 or .ge.neq (=i2)", 0, 2, I(1), n, 0, 0, 0);
      goto illegal;
    }
    if (I(2) < 0 || I(2) >= n) {
      ode_message("lsodar-  mu (=i1) illegal.. .lt.0 or .ge.neq (=i2)", 0, 2, I(2), n, 0, 0, 0);
      goto illegal;
    }
  }
  if (*ng < 0) {
    ode_message("lsodar-  ng (=i1) .lt. 0      ", 0, 1, *ng, 0, 0, 0, 0);
    goto illegal;
  }
  // The g vectors lie in front of the history, so a new ng moves the whole layout. It is accepted
  // only on the call right after a root was returned.
  if (*istate == 3 && g.root_found != 1 && *ng != g.ng_current) {
    ode_message("lsodar-  ng changed (from i1 to i2) illegally,    ", 0, 0, 0, 0, 0, 0, 0);
    ode_message("      i.e. not immediately after a root was found ", 0, 2, g.ng_current, *ng, 0, 0, 0);
    goto illegal;
  }
  g.ng_current = *ng;

  if (*iopt == 0) {
    g.ixpr = 0;
    g.mxstep = 500;
    g.mxhnil = 10;
    g.hmax_inverse = 0;
    g.hmin = 0;
    // The orders and h0 are taken on the first call only; with istate 3 the earlier order limits
    // stay in force, whatever iopt says.
    if (*istate == 1) {
      h0 = 0;
      g.mxordn = 12;
      g.mxords = 5;
    }
  } else {
    g.ixpr = I(5);
    if (g.ixpr < 0 || g.ixpr > 1) {
      ode_message("lsodar-  ixpr (=i1) illegal   ", 0, 1, g.ixpr, 0, 0, 0, 0);
      goto illegal;
    }
    g.mxstep = I(6);
    if (g.mxstep < 0) {
      ode_message("lsodar-  mxstep (=i1) .lt. 0  ", 0, 1, g.mxstep, 0, 0, 0, 0);
      goto illegal;
    }
    // A zero option stands for its default, here and for mxhnil, mxordn and mxords. The two orders
    // are also cut to 12 and 5.
    if (g.mxstep == 0) g.mxstep = 500;
    g.mxhnil = I(7);
    if (g.mxhnil < 0) {
      ode_message("lsodar-  mxhnil (=i1) .lt. 0  ", 0, 1, g.mxhnil, 0, 0, 0, 0);
      goto illegal;
    }
    if (g.mxhnil == 0) g.mxhnil = 10;
    if (*istate == 1) {
      h0 = R(5);
      g.mxordn = I(8);
      if (g.mxordn < 0) {
        ode_message("lsodar-  mxordn (=i1) .lt. 0  ", 0, 1, g.mxordn, 0, 0, 0, 0);
        goto illegal;
      }
      if (g.mxordn == 0 || g.mxordn > 12) g.mxordn = 12;
      g.mxords = I(9);
      if (g.mxords < 0) {
        ode_message("lsodar-  mxords (=i1) .lt. 0  ", 0, 1, g.mxords, 0, 0, 0, 0);
        goto illegal;
      }
      if (g.mxords == 0 || g.mxords > 5) g.mxords = 5;
      // A negative product means h0 points away from tout: t = 0, tout = 1 and h0 = -0.1 give -0.1
      // and are refused. An h0 of 0 passes and is chosen in block C.
      if ((*tout - *t) * h0 < 0) {
        ode_message("lsodar-  tout (=r1) behind t (=r2)      ", 0, 0, 0, 0, 2, *tout, *t);
        ode_message("      integration direction is given by h0 (=r1)  ", 0, 0, 0, 0, 1, h0, 0);
        goto illegal;
      }
    }
    const double hmax = R(6);
    if (hmax < 0) {
      ode_message("lsodar-  hmax (=r1) .lt. 0.0  ", 0, 0, 0, 0, 1, hmax, 0);
      goto illegal;
    }
    // Kept as a reciprocal so that 0 can mean no upper limit.
    g.hmax_inverse = hmax > 0 ? 1 / hmax : 0;
    g.hmin = R(7);
    if (g.hmin < 0) {
      ode_message("lsodar-  hmin (=r1) .lt. 0.0  ", 0, 0, 0, 0, 1, g.hmin, 0);
      goto illegal;
    }
  }

  // Layout.
  if (*istate == 1) {
    // Integration starts with the Adams method (1); 2 is BDF.
    g.method = 1;
    g.history_rows = n;
  }
  // With ng = 2 the three g vectors start at 21, 23 and 25 and the history at 27.
  g.pos_g0 = 21;
  g.pos_g1 = 21 + g.ng_current;
  g.pos_gx = 21 + 2 * g.ng_current;
  lyhnew = 21 + 3 * g.ng_current;
  // A changed ng shifts the history, and the old and new ranges can overlap, hence memmove. Going
  // from ng = 2 to 1 moves it from 27 to 24; only the ncoef columns in use are carried.
  if (*istate == 3 && lyhnew != g.pos_history && *lrw >= lyhnew - 1 + g.ncoef * g.history_rows) {
    std::memmove(rwork + lyhnew - 1, rwork + g.pos_history - 1,
                 static_cast<size_t>(g.ncoef * g.history_rows) * sizeof(double));
  }
  g.pos_history = lyhnew;
  // The 2 extra places precede the matrix, the first holding the square root of the roundoff unit.
  // For n = 10 a full matrix takes 102 places, a band with ml = mu = 1 takes 4 * 10 + 2 = 42.
  lenwm = (*jt > 3) ? (2 * I(1) + I(2) + 1) * n + 2 : n * n + 2;
  // len1n ends the Adams layout and len1s the BDF one, both before the three closing vectors. With
  // n = 10, ng = 0, a full matrix and default orders they are 150 and 182, so lenrw is 212.
  len1n = lyhnew - 1 + (g.mxordn + 1) * g.history_rows;
  len1s = lyhnew - 1 + (g.mxords + 1) * g.history_rows + lenwm;
  lenrw = std::max(len1n, len1s) + 3 * n;
  leniw = 20 + n;
  // Stored before the length checks, so the caller can read the needed sizes after a refusal.
  I(17) = lenrw;
  I(18) = leniw;
  // Only what the present method needs is compulsory: in the example above Adams runs with 180
  // places, and without pivots 20 integers are enough.
  lenrwc = (g.method == 1 ? len1n : len1s) + 3 * n;
  leniwc = g.method == 1 ? 20 : leniw;
  // The matrix follows the mxords + 1 columns that BDF uses, at 81 in the example, which is inside
  // the Adams history that runs to 150.
  g.pos_matrix = g.pos_history + (g.mxords + 1) * g.history_rows;
  // A first call with short arrays is illegal input. A continuation returns -7 instead, with the
  // solution reached so far.
  if (*istate == 1) {
    if (*lrw < lenrwc) {
      ode_message("lsodar-  rwork length needed, lenrw (=i1), exceeds lrw (=i2)", 0, 2, lenrw, *lrw, 0, 0, 0);
      goto illegal;
    }
    if (*liw < leniwc) {
      ode_message("lsodar-  iwork length needed, leniw (=i1), exceeds liw (=i2)", 0, 2, leniw, *liw, 0, 0, 0);
      goto illegal;
    }
  } else {
    if (*lrw < lenrwc) goto rwork_short;
    if (*liw < leniwc) goto iwork_short;
  }
  // With full length the closing vectors go behind both layouts, so a method switch leaves them in
  // place; otherwise they directly follow the present method's layout.
  g.pos_ewt = (*lrw >= lenrw ? std::max(len1n, len1s) : (g.method == 1 ? len1n : len1s)) + 1;
  g.pos_saved_f = g.pos_ewt + n;
  g.pos_correction = g.pos_saved_f + n;
  // 0 means long enough for both methods, 2 enough for the present one only. A method switch turns
  // 2 into 1, which stops the loop before the next step.
  g.rwork_short = 0;
  if (*lrw < lenrw) {
    g.rwork_short = 2;
    ode_message("lsodar-  warning.. rwork length is sufficient for now, but  ", 0, 0, 0, 0, 0, 0, 0);
    ode_message("      may not be later.  integration will proceed anyway.   ", 0, 0, 0, 0, 0, 0, 0);
    ode_message("      length needed is lenrw = i1, while lrw = i2.", 0, 2, lenrw, *lrw, 0, 0, 0);
  }
  g.iwork_short = 0;
  if (*liw < leniw) {
    g.iwork_short = 2;
    ode_message("lsodar-  warning.. iwork length is sufficient for now, but  ", 0, 0, 0, 0, 0, 0, 0);
    ode_message("      may not be later.  integration will proceed anyway.   ", 0, 0, 0, 0, 0, 0, 0);
    ode_message("      length needed is leniw = i1, while liw = i2.", 0, 2, leniw, *liw, 0, 0, 0);
  }
  for (OdeInt i = 1; i <= n; ++i) {
    // itol 1 takes both tolerances as scalars, 2 has an atol array, 3 an rtol array, 4 both. Zero
    // is accepted here; a weight that comes out as zero is caught later.
    const double rt = (*itol == 1 || *itol == 2) ? rtol[0] : rtol[i - 1];
    const double at = (*itol == 1 || *itol == 3) ? atol[0] : atol[i - 1];
    if (rt < 0) {
      ode_message("lsodar-  rtol(i1) is r1 .lt. 0.0        ", 0, 1, i, 0, 1, rt, 0);
      goto illegal;
    }
    if (at < 0) {
      ode_message("lsodar-  atol(i1) is r1 .lt. 0.0        ", 0, 1, i, 0, 1, at, 0);
      goto illegal;
    }
  }
  if (*istate == 3) {
    // A method switch sets the same -1. Later code that only shortens h leaves this value alone.
    g.start_mode = -1;
    // After neq has shrunk, the columns beyond the ncoef in use are cleared up to max_order + 1,
    // over the full old stride.
    if (n < g.history_rows) {
      const OdeInt from = g.pos_history + g.ncoef * g.history_rows;
      const OdeInt to = g.pos_history + (g.max_order + 1) * g.history_rows - 1;
      for (OdeInt i = from; i <= to; ++i) R(i) = 0;
    }
    goto block_d;
  }

  // ---- Block C: first call ----
  {
    OdeInt four = 4;
    g.round_unit = d1mach(&four);
  }
  g.tcur = *t;
  g.t_switch = *t;
  g.max_order = g.mxordn;
  // tcrit must not lie before tout in the direction of integration. A given h0 is cut to end
  // there: t = 0, h0 = 2 and tcrit = 1 give h0 = 1.
  if (*itask == 4 || *itask == 5) {
    tcrit = R(1);
    if ((tcrit - *tout) * (*tout - *t) < 0) {
      ode_message("lsodar-  itask = 4 or 5 and tcrit (=r1) behind tout (=r2)   ", 0, 0, 0, 0, 2, tcrit, *tout);
      goto illegal;
    }
    if (h0 != 0 && (*t + h0 - tcrit) * h0 > 0) h0 = tcrit - *t;
  }
  g.start_mode = 0;
  g.hnil_warnings = 0;
  g.nst = 0;
  g.matrix_evals = 0;
  g.nst_at_call = 0;
  g.hu = 0;
  g.order_used = 0;
  g.method_used = 0;
  g.iteration_kind = 0;
  g.matrix_change = 0.3;
  g.max_corrector = 3;
  g.matrix_age_limit = 20;
  g.max_conv_failures = 10;
  // The derivative goes directly into history column 2 and stays unscaled until h0 is known, since
  // the choice of h0 needs its norm.
  f(neq, &g.tcur, y, &yh(1, 2));
  g.f_evals = 1;
  for (OdeInt i = 0; i < n; ++i) yh(i + 1, 1) = y[i];
  g.order = 1;
  g.h = 1;
  {
    double *ewt = rwork + g.pos_ewt - 1;
    weights(ewt);
    for (OdeInt i = 0; i < n; ++i) {
      if (ewt[i] <= 0) {
        ode_message("lsodar-  ewt(i1) is r1 .le. 0.0         ", 0, 1, i + 1, 0, 1, ewt[i], 0);
        goto illegal;
      }
      ewt[i] = 1 / ewt[i];
    }
    if (h0 == 0) {
      const double tdist = std::fabs(*tout - *t);
      const double w0 = std::max(std::fabs(*t), std::fabs(*tout));
      // A distance within roundoff gives no usable direction or scale. Past this test w0 is
      // nonzero, because tout equal to t has already returned.
      if (tdist < 2 * g.round_unit * w0) {
        ode_message("lsodar-  tout (=r1) too close to t(=r2) to start integration", 0, 0, 0, 0, 2, *tout, *t);
        goto illegal;
      }
      // tol is the largest rtol or, if that is 0, the largest atol / |y| over the nonzero
      // components. It is then held between 100 roundoff units and 0.001.
      double tol = rtol[0];
      if (*itol > 2)
        for (OdeInt i = 1; i < n; ++i) tol = std::max(tol, rtol[i]);
      if (tol <= 0) {
        for (OdeInt i = 0; i < n; ++i) {
          const double at = (*itol == 1 || *itol == 3) ? atol[0] : atol[i];
          const double ayi = std::fabs(y[i]);
          if (ayi != 0) tol = std::max(tol, at / ayi);
        }
      }
      tol = std::max(tol, 100 * g.round_unit);
      tol = std::min(tol, 0.001);
      const double sum = ode_weighted_norm(&g.n, &yh(1, 2), ewt);
      // The first term limits h0 by the time scale, the second by the size of the derivative. With
      // w0 = 1, tol = 1e-4 and sum = 1000 this is 1 / sqrt(10000 + 100), about 0.00995. It is then
      // cut to the distance to tout and given its sign.
      h0 = 1 / std::sqrt(1 / (tol * w0 * w0) + tol * sum * sum);
      h0 = std::min(h0, tdist);
      h0 = std::copysign(h0, *tout - *t);
    }
  }
  {
    // Cuts h0 to hmax and keeps its sign: hmax = 0.5 and h0 = 1 give rh = 2 and h0 = 0.5. With a
    // stored reciprocal of 0 nothing is cut.
    const double rh = std::fabs(h0) * g.hmax_inverse;
    if (rh > 1) h0 /= rh;
  }
  g.h = h0;
  // Column 2 of a Nordsieck array is h times the derivative, so it can be completed only after h0
  // is final.
  for (OdeInt i = 0; i < n; ++i) yh(i + 1, 2) *= h0;
  g.root_found = 0;
  g.tout_current = *tout;
  if (g.ng_current > 0) {
    ode::ode_root_check(1, gfn, neq, y, root_flags, &root_return);
    if (root_return < 0) {
      ode_message("lsodar-  one or more components of g has a root   ", 0, 0, 0, 0, 0, 0, 0);
      ode_message("      too near to the initial point     ", 0, 0, 0, 0, 0, 0, 0);
      goto illegal;
    }
  }
  // Enters the loop in its middle: the weights were built just above, and neither a method switch
  // nor the step limit can apply yet.
  first_step = true;
  goto tolerance_check;

  // ---- Block D: continuation calls ----
block_d:
  // With istate 2 block B was skipped, so n must come from the state. Noting nst here makes mxstep
  // a limit for each call, not for the whole problem.
  n = g.n;
  g.nst_at_call = g.nst;
  last_root = g.root_found == 1;
  // A root still inside the step already taken is returned before any new step, so several roots
  // in one step come out on successive calls.
  if (g.ng_current > 0) {
    if (*itask == 1 || *itask == 4) g.tout_current = *tout;
    ode::ode_root_check(2, gfn, neq, y, root_flags, &root_return);
    if (root_return == 1) {
      g.root_found = 1;
      *istate = 3;
      *t = g.t0;
      goto finish;
    }
  }
  g.root_found = 0;
  // The last call returned at a root short of the step's end, so that end is still owed to the
  // caller. For a step from 1.0 to 1.2 with a root at 1.1, the next one-step call returns 1.2
  // without stepping.
  if (last_root && g.tcur != g.t_last && *itask == 2) goto step_point;
  switch (*itask) {
    case 1:
      // Multiplying by h makes the test hold in both directions: with tcur = 0, tout = 0.5 and h =
      // -0.1 the product is 0.05, so tout has been passed.
      if ((g.tcur - *tout) * g.h >= 0) goto interpolate_tout;
      break;
    case 2: break;
    case 3: {
      // tp is the start of the last step, moved back by a little roundoff. With tcur = 2 and hu =
      // 0.5 a tout of 1 lies before it and is refused.
      const double tp = g.tcur - g.hu * (1 + 100 * g.round_unit);
      if ((tp - *tout) * g.h > 0) {
        ode_message("lsodar-  itask = i1 and tout (=r1) behind tcur - hu (= r2)  ", 0, 1, *itask, 0, 2, *tout, tp);
        goto illegal;
      }
      if ((g.tcur - *tout) * g.h >= 0) goto step_point;
      break;
    }
    default: {
      // Tasks 4 and 5 read tcrit afresh on every continuation, so rwork(1) must be valid each
      // time.
      tcrit = R(1);
      if ((g.tcur - tcrit) * g.h > 0) {
        ode_message("lsodar-  itask = 4 or 5 and tcrit (=r1) behind tcur (=r2)   ", 0, 0, 0, 0, 2, tcrit, g.tcur);
        goto illegal;
      }
      if (*itask == 4) {
        if ((tcrit - *tout) * g.h < 0) {
          ode_message("lsodar-  itask = 4 or 5 and tcrit (=r1) behind tout (=r2)   ", 0, 0, 0, 0, 2, tcrit, *tout);
          goto illegal;
        }
        if ((g.tcur - *tout) * g.h >= 0) goto interpolate_tout;
      }
      const double hmx = std::fabs(g.tcur) + std::fabs(g.h);
      // A point within 100 roundoff units of tcrit counts as having reached it, and t is then
      // returned as exactly tcrit.
      ihit = std::fabs(g.tcur - tcrit) <= 100 * g.round_unit * hmx;
      if (ihit) *t = tcrit;
      if (*itask == 5 && last_root && g.tcur != g.t_last) goto step_point;
      if (ihit) goto step_point;
      const double tnext = g.tcur + g.h * (1 + 4 * g.round_unit);
      // Shortens a step that would pass tcrit; the factor just below 1 keeps the end from rounding
      // past it. With tcur = 0.9, h = 0.3 and tcrit = 1, h becomes about 0.1. The -2 marks a
      // change of h alone and must not replace a -1.
      if ((tnext - tcrit) * g.h > 0) {
        g.h = (tcrit - g.tcur) * (1 - 4 * g.round_unit);
        if (*istate == 2 && g.start_mode >= 0) g.start_mode = -2;
      }
      break;
    }
  }

  // ---- Block E: the step loop ----
  for (;;) {
    if (!first_step) {
      // A switch was chosen during the last step but the arrays cannot hold the new method's data.
      // Stopping before the next step keeps the results so far.
      if (g.method != g.method_used) {
        if (g.rwork_short == 1) goto rwork_short;
        if (g.iwork_short == 1) goto iwork_short;
      }
      if (g.nst - g.nst_at_call >= g.mxstep) {
        ode_message("lsodar-  at current t (=r1), mxstep (=i1) steps   ", 0, 0, 0, 0, 0, 0, 0);
        ode_message("      taken on this call before reaching tout     ", 0, 1, g.mxstep, 0, 1, g.tcur, 0);
        *istate = -1;
        goto error_return;
      }
      // The weights follow the current solution, so they are rebuilt before every further step and
      // checked before being inverted.
      double *ewt = rwork + g.pos_ewt - 1;
      weights(ewt);
      for (OdeInt i = 0; i < n; ++i) {
        if (ewt[i] <= 0) {
          ode_message("lsodar-  at t (=r1), ewt(i1) has become r2 .le. 0.", 0, 1, i + 1, 0, 2, g.tcur, ewt[i]);
          *istate = -6;
          goto error_return;
        }
        ewt[i] = 1 / ewt[i];
      }
    }
  tolerance_check : {
    // The weighted size of the solution times the roundoff unit shows whether the tolerances ask
    // for more than the machine resolves. A product of 0.05 is refused and reported as tolsf = 10.
    double tolsf = g.round_unit * ode_weighted_norm(&g.n, &yh(1, 1), rwork + g.pos_ewt - 1);
    if (tolsf > 0.01) {
      tolsf *= 200;
      R(14) = tolsf;
      if (first_step) {
        ode_message("lsodar-  at start of problem, too much accuracy   ", 0, 0, 0, 0, 0, 0, 0);
        ode_message("      requested for precision of machine..  see tolsf (=r1) ", 0, 0, 0, 0, 1, tolsf, 0);
        goto illegal;
      }
      ode_message("lsodar-  at t (=r1), too much accuracy requested  ", 0, 0, 0, 0, 0, 0, 0);
      ode_message("      for precision of machine..  see tolsf (=r2) ", 0, 0, 0, 0, 2, g.tcur, tolsf);
      *istate = -2;
      goto error_return;
    }
  }
    first_step = false;
    // The step is lost in rounding. This only warns, at most mxhnil times per problem, and the
    // integration goes on.
    if (g.tcur + g.h == g.tcur) {
      ++g.hnil_warnings;
      if (g.hnil_warnings <= g.mxhnil) {
        ode_message("lsodar-  warning..internal t (=r1) and h (=r2) are", 0, 0, 0, 0, 0, 0, 0);
        ode_message("      such that in the machine, t + h = t on the next step  ", 0, 0, 0, 0, 0, 0, 0);
        ode_message("      (h = step size). solver will continue anyway", 0, 0, 0, 0, 2, g.tcur, g.h);
        if (g.hnil_warnings == g.mxhnil) {
          ode_message("lsodar-  above warning has been issued i1 times.  ", 0, 1, g.mxhnil, 0, 0, 0, 0);
          ode_message("      it will not be issued again for this problem", 0, 0, 0, 0, 0, 0, 0);
        }
      }
    }
    ode::ode_step(neq, y, f, jac);
    if (g.step_outcome == -1) {
      ode_message("lsodar-  at t(=r1) and step size h(=r2), the error", 0, 0, 0, 0, 0, 0, 0);
      ode_message("      test failed repeatedly or with abs(h) = hmin", 0, 0, 0, 0, 2, g.tcur, g.h);
      *istate = -4;
      goto largest_error;
    }
    if (g.step_outcome == -2) {
      ode_message("lsodar-  at t (=r1) and step size h (=r2), the    ", 0, 0, 0, 0, 0, 0, 0);
      ode_message("      corrector convergence failed repeatedly     ", 0, 0, 0, 0, 0, 0, 0);
      ode_message("      or with abs(h) = hmin   ", 0, 0, 0, 0, 2, g.tcur, g.h);
      *istate = -5;
      goto largest_error;
    }
    // Set only after a successful step, so a problem that never got one cannot be continued.
    g.init = 1;
    // The step just taken used method_used, the next will use method. The order limit and the
    // length flags are therefore changed here, between the two.
    if (g.method != g.method_used) {
      g.t_switch = g.tcur;
      g.max_order = g.mxordn;
      if (g.method == 2) {
        g.max_order = g.mxords;
        // This place can lie under Adams history columns, so the value is written only once BDF
        // takes over. The difference quotients in ode_form_matrix read it.
        R(g.pos_matrix) = std::sqrt(g.round_unit);
      }
      if (g.rwork_short == 2) g.rwork_short = 1;
      if (g.iwork_short == 2) g.iwork_short = 1;
      g.start_mode = -1;
      if (g.ixpr == 1) {
        if (g.method == 2)
          ode_message("lsodar- a switch to the bdf (stiff) method has occurred     ", 0, 0, 0, 0, 0, 0, 0);
        else
          ode_message("lsodar- a switch to the adams (nonstiff) method has occurred", 0, 0, 0, 0, 0, 0, 0);
        ode_message("     at t = r1,  tentative step size h = r2,  step nst = i1 ", 0, 1, g.nst, 0, 2, g.tcur, g.h);
      }
    }
    // Roots are looked for before the tout tests, so a root found in this step is returned ahead
    // of the result at tout.
    if (g.ng_current > 0) {
      ode::ode_root_check(3, gfn, neq, y, root_flags, &root_return);
      if (root_return == 1) {
        g.root_found = 1;
        *istate = 3;
        *t = g.t0;
        goto finish;
      }
    }
    switch (*itask) {
      case 1:
        if ((g.tcur - *tout) * g.h >= 0) goto interpolate_tout;
        continue;
      case 2: goto step_point;
      case 3:
        if ((g.tcur - *tout) * g.h >= 0) goto step_point;
        continue;
      case 4: {
        // tout is tested before tcrit, so a step that reaches both returns the interpolated value
        // at tout.
        if ((g.tcur - *tout) * g.h >= 0) goto interpolate_tout;
        const double hmx = std::fabs(g.tcur) + std::fabs(g.h);
        ihit = std::fabs(g.tcur - tcrit) <= 100 * g.round_unit * hmx;
        if (ihit) goto step_point;
        const double tnext = g.tcur + g.h * (1 + 4 * g.round_unit);
        if ((tnext - tcrit) * g.h > 0) {
          g.h = (tcrit - g.tcur) * (1 - 4 * g.round_unit);
          if (g.start_mode >= 0) g.start_mode = -2;
        }
        continue;
      }
      // Task 5 returns after each step; ihit only decides whether t is set to tcrit. Shortening
      // the next step is left to block D of the following call.
      default: {
        const double hmx = std::fabs(g.tcur) + std::fabs(g.h);
        ihit = std::fabs(g.tcur - tcrit) <= 100 * g.round_unit * hmx;
        goto step_point;
      }
    }
  }

interpolate_tout:
  // k0 = 0 asks for the solution itself and not a derivative. tcur stays at the end of the step,
  // so the next call can go on from there.
  ode::intdy(tout, &k0, ode::history(), &g.history_rows, y, &iflag);
  if (iflag != 0) {
    ode_message("lsodar-  trouble from intdy. itask = i1, tout = r1", 0, 1, *itask, 0, 1, *tout, 0);
    goto illegal;
  }
  *t = *tout;
  *istate = 2;
  goto finish;

step_point:
  col1_to_y();
  *t = g.tcur;
  if ((*itask == 4 || *itask == 5) && ihit) *t = tcrit;
  *istate = 2;
  goto finish;

rwork_short:
  ode_message("lsodar-  at current t(=r1), rwork length too small", 0, 0, 0, 0, 0, 0, 0);
  ode_message("      to proceed.  the integration was otherwise successful.", 0, 0, 0, 0, 1, g.tcur, 0);
  *istate = -7;
  goto error_return;
iwork_short:
  ode_message("lsodar-  at current t(=r1), iwork length too small", 0, 0, 0, 0, 0, 0, 0);
  ode_message("      to proceed.  the integration was otherwise successful.", 0, 0, 0, 0, 1, g.tcur, 0);
  *istate = -7;
  goto error_return;

// Finds the component with the largest weighted correction, as a 1-based index. Ties keep the
// first, and if all are zero it is 1. Control then falls into error_return.
largest_error : {
  const double *acor = rwork + g.pos_correction - 1, *ewt = rwork + g.pos_ewt - 1;
  double big = 0;
  OdeInt imx = 1;
  for (OdeInt i = 0; i < n; ++i) {
    const double size = std::fabs(acor[i] * ewt[i]);
    if (size > big) {
      big = size;
      imx = i + 1;
    }
  }
  I(16) = imx;
}
// Returns the last good point and falls into finish, so the optional outputs are also filled after
// a failure.
error_return:
  col1_to_y();
  *t = g.tcur;

finish:
  // Any return through here ends a run of illegal calls. t_last, set below, is what block D later
  // compares with tcur.
  g.illegal_calls = 0;
  R(11) = g.hu;
  R(12) = g.h;
  R(13) = g.tcur;
  R(15) = g.t_switch;
  I(10) = g.g_evals;
  I(11) = g.nst;
  I(12) = g.f_evals;
  I(13) = g.matrix_evals;
  I(14) = g.order_used;
  I(15) = g.order;
  I(19) = g.method_used;
  I(20) = g.method;
  g.t_last = *t;
  return;

illegal:
  // Five illegal calls in a row return -3; the sixth is fatal. The optional outputs are not
  // refreshed on this path.
  if (g.illegal_calls == 5) {
    ode_message("lsodar-  repeated occurrences of illegal input    ", 0, 0, 0, 0, 0, 0, 0);
    fatal_loop();
    return;
  }
  ++g.illegal_calls;
  g.t_last = *t;
  *istate = -3;
}

}  // namespace jix
