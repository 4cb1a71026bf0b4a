// GRG2 main iteration: tolerance phases, the iteration of basis, reduced
// gradient, direction and search, the termination tests, the Kuhn-Tucker
// error and the log points.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

constexpr int kDegenerateLimit = 15;
constexpr int kNoChangeLimit = 3;

}  // namespace

// Largest scaled reduced gradient of a variable that could still move in a
// downhill direction. Variables that cannot move at all (equal bounds: fixed
// variables and the slacks of equalities) carry no error.
void Solver::KTERROR(double &kterr, int &ktvar) {
  // Large objectives are scaled down, small ones are not: GRADF = 0.02, x = 50 and an objective of
  // 200 give an error of 0.005.
  const double s = std::max(1.0, std::fabs(G[NOBJ]));
  kterr = 0.0;
  ktvar = 0;
  for (int p = 1; p <= n; ++p) {
    const int v = INBV[p];
    if (v < 1) continue;
    if (ALB[v] == UB[v]) continue;
    const double e = GRADF[p] * std::max(1.0, std::fabs(X[v])) / s;
    // At a lower bound a positive gradient would push the variable below it, and at an upper bound
    // a negative one would push it above; neither is an error.
    if ((IUB[p] == -1 && e > 0.0) || (IUB[p] == 1 && e < 0.0)) continue;
    if (std::fabs(e) > kterr) {
      kterr = std::fabs(e);
      ktvar = v;
    }
  }
}

// The step size is the largest relative change since the previous call. XPREV is renewed even when
// nothing is printed, because ITERATE compares against it after each search.
void Solver::LOGLINE() {
  const double stepsize = MAXRELDIFF(X.data(), XPREV.data(), n);
  if (IPR > 0) report_logline(stepsize);
  for (int j = 1; j <= n; ++j) XPREV[j] = X[j];
}

// Runs the optimization in one or two tolerance phases. The outer loop builds a basis and
// searches; the inner loop repeats the gradient and direction work while the basis is degenerate.
void Solver::ITERATE() {
  nnewton = nnewton_iters = nnewton_fail = ncutback = nbndviol = 0;
  NSEARCH = 0;
  NSTOPCNT = 0;
  NOCHANGE = 0;
  SCALED = false;
  scale_computed = false;
  nsearch_at_tol = 0;
  log_lines = 0;
  PHMULT = SINF0 = TRUOBJ0 = 0.0;
  EPSTOP_USER = EPSTOP;
  EPS = EPINIT;
  // With a looser first tolerance, the stopping test is loosened tenfold as well; the user's value
  // returns at the tightening.
  if (EPINIT > EPNEWT) EPSTOP = 10.0 * EPSTOP;
  for (int j = 1; j <= n; ++j) XPREV[j] = X[j];

// Entered at the start and at most once more, after the tightening. Basis, factor and counters of
// the earlier phase are discarded.
new_phase:
  REMEDY = false;
  nondegenerate = true;
  RESET = UNBOUNDED = PH1DONE = DEGEN = NOBOUNDHIT = false;
  REBUILD = true;
  BASISCHG = false;
  ndegen = 0;
  NSB = NSB_PREV = 0;
  STPBST = 1.0;
  LV = 0;
  NSTOPCNT = 0;
  FREF = kInf;
  STEP = 0.0;
  COND = 1.0;
  NVIOL = 0;
  NBIND = 0;
  for (int i = 1; i <= m; ++i) X[n + i] = G[i];
  std::fill(BINV.begin(), BINV.end(), 0.0);

  for (;;) {
    CONSBS();
    if (limit_reached()) {
      INFORM = 9;
      goto end;
    }
    if (stop_request) {
      INFORM = 8;
      goto end;
    }
    if (INFORM < 0) return;
    if (NVIOL > 0 && PH1EPS != 0.0) INFEASOBJ(1);
    // No search has run at this tolerance yet, so the best-point record is filled from the current
    // point.
    if (NSEARCH == nsearch_at_tol) {
      INFEASOBJ(2);
      for (int i = 1; i <= NBIND; ++i) XBBEST[i] = X[IBV[i]];
      for (int k = 1; k <= NNONB; ++k) XBBEST[NBIND + k] = G[INONB[k]];
      for (int i = 1; i <= m; ++i) GBEST[i] = G[i];
      TRUOBJBEST = TRUOBJ;
    }
    for (;;) {
      if (IPR >= 4) {
        out("\n\n****Note:      Gradient is\n");
        for (int j = 1; j <= n; ++j) out("               %e\n", static_cast<double>(grad(NOBJ, j)));
      }
      REDGRA(GRADF.data());
      if (INFORM < 0) return;
      if (IPR >= 4) {
        out("\n\n****Note:      Reduced gradient is\n");
        const double sign = (maxim && NVIOL == 0) ? -1.0 : 1.0;
        for (int p = 1; p <= n; ++p) out("               %e\n", GRADF[p] * sign);
      }
      if (NSEARCH >= LIMSER) {
        INFORM = 3;
        goto end;
      }
      if (stop_request) {
        INFORM = 8;
        goto end;
      }
      KTERROR(KTERR, KTVAR);
      if (KTERR <= EPSTOP) {
        if (!DEGEN) RELCHG = RELDIFF(G[NOBJ], FREF);
        INFORM = 0;
        goto tighten;
      }
      // A degenerate step does not move the point, so it must not count as an iteration without
      // progress.
      if (!DEGEN) {
        RELCHG = RELDIFF(G[NOBJ], FREF);
        if (RELCHG > EPSTOP) {
          NSTOPCNT = 0;
          REBUILD = false;
          FREF = G[NOBJ];
        } else {
          ++NSTOPCNT;
          // A stalled objective is accepted only if the gradient error is within EPSKT too.
          if (NSTOPCNT >= NSTOP && KTERR <= EPSKT) {
            INFORM = 1;
            goto tighten;
          }
        }
      }
      if (!DIREC()) goto end;
      if (IPR >= 4) {
        out("DIRECTION VECTOR :\n");
        for (int p = 1; p <= NSB; ++p) out("D[%d] = %e\n", p, D[p]);
      }
      if (NBIND > 0) {
        TANGENT();
        if (IPR >= 4) {
          out("TANGENT VECTOR :\n");
          for (int i = 1; i <= NBIND; ++i) out("V[%d] = %e\n", i, V[i]);
        }
        DEGTEST();
        if (!nondegenerate) {
          if (IPR >= 3) out("BASIS DEGENERATE-- VARIABLE %d LEAVING BASIS\n", IBV[LV]);
          DEGEN = true;
          if (++ndegen >= kDegenerateLimit) {
            INFORM = 6;
            goto tighten;
          }
          LOGLINE();
          // A basic variable is exchanged without a search, and the inner loop then works out a
          // new reduced gradient for the changed basis.
          CHUZQ();
          RESET = false;
          NOBOUNDHIT = false;
          BASISCHG = true;
          ATBOUND = true;
          continue;
        }
      }
      break;
    }
    DEGEN = false;
    ndegen = 0;
    LOGLINE();
    SEARCH();
    ++NSEARCH;
    if (limit_reached()) {
      INFORM = 9;
      goto end;
    }
    // LOGLINE copied X just before the search, so a difference of zero means the search moved
    // nothing.
    if (MAXRELDIFF(X.data(), XPREV.data(), n) == 0.0) {
      if (++NOCHANGE >= kNoChangeLimit) {
        INFORM = 7;
        goto tighten;
      }
    } else {
      NOCHANGE = 0;
    }
    for (int j = 1; j <= n; ++j)
      if (std::fabs(X[j]) < kZero) X[j] = 0.0;
    if (UNBOUNDED) {
      INFORM = 4;
      goto end;
    }
    if (ATBOUND) {
      // Walks downward because removing an entry shifts the later ones into lower positions.
      for (int p = NSB; p >= 1; --p) {
        const int v = INBV[p];
        if (RELDIFF(X[v], ALB[v]) > EPS && RELDIFF(X[v], UB[v]) > EPS) continue;
        if (VM) {
          // The variable leaves the superbasic set and the factor.
          const int last = NSB;
          DROPCOLUMN(p);
          for (int q = p; q < last; ++q) {
            INBV[q] = INBV[q + 1];
            IUB[q] = IUB[q + 1];
          }
          INBV[last] = v;
          IUB[last] = RELDIFF(X[v], ALB[v]) <= EPS ? -1 : 1;
        }
        for (int q = p; q < n; ++q) GRADFP[q] = GRADFP[q + 1];
      }
    }
    if (SEARCHOK) {
      REMEDY = false;
      RESET = false;
      continue;
    }
    // The first failed search asks for a rebuild and another try; a second one in a row gives up.
    if (REMEDY) {
      INFORM = 2;
      goto tighten;
    }
    REMEDY = true;
    REBUILD = true;
    continue;

  tighten:
    // At the final tolerance the stopping reason stands. Otherwise it is dropped and the run goes
    // on with EPNEWT.
    if (EPS == EPNEWT) goto end;
    LOGLINE();
    EPS = EPNEWT;
    EPSTOP = EPSTOP_USER;
    if (IPR >= 3)
      out("\n\n****Note:      Constraint tolerance has been tightened to its final\n                   value EPNEWT "
          "= "
          "%g.\n",
          EPNEWT);
    nsearch_at_tol = NSEARCH;
    PH1EPS = 0.2;
    for (int j = 1; j <= n; ++j) {
      if (FIXED[j]) continue;
      const double lo = ALB[j] - EPS * std::max(1.0, std::fabs(ALB[j]));
      const double hi = UB[j] + EPS * std::max(1.0, std::fabs(UB[j]));
      // Points accepted under the loose tolerance may lie too far outside, so they are pulled in
      // and the functions are evaluated afresh.
      X[j] = std::min(std::max(X[j], lo), hi);
    }
    FUNEVAL(G.data(), X.data());
    if (maxim) G[NOBJ] = -G[NOBJ];
    if (limit_reached()) {
      INFORM = 9;
      goto end;
    }
    if (stop_request) {
      INFORM = 8;
      goto end;
    }
    goto new_phase;
  }

end:
  LOGLINE();
  // Remaining violations replace whatever reason was set before.
  if (NVIOL > 0) {
    INFORM = 5;
    report_termination();
    // Put back before REMOVESCALE, which multiplies the objective by its factor along with the
    // other functions.
    G[NOBJ] = TRUOBJ;
  } else {
    report_termination();
  }
  if (SCALED) REMOVESCALE();
}

}  // namespace jix::grg2
