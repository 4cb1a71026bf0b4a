// GRG2 one-dimensional search along the direction of the superbasic
// variables, with Newton's method restoring the binding constraints through
// the basic variables and the backing-up of steps onto the first bound hit.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

// At most this many trial steps are made while looking for a first improvement.
constexpr int kHalvings = 7;
// An objective still falling after this many doublings is reported as unbounded.
constexpr int kDoublings = 30;

}  // namespace

// Solves the binding constraints for the basic variables, reusing one basis inverse for the whole
// solve. With LV > 0 there is one more equation, X[k] = TARGET, and one more unknown, XSTEP.
// Reaching the evaluation limit returns with NEWTONFAIL false, so callers test limit_reached()
// first.
void Solver::NEWTONBASICS() {
  NEWTONFAIL = false;
  double prev = kInf;
  ++nnewton;
  const int k = LV > 0 ? IBV[LV] : 0;
  for (int it = 1; it <= ITLIM; ++it) {
    newton_last_iters = it - 1;
    if (LV > 0)
      for (int p = 1; p <= NSB; ++p) X[INBV[p]] = XS0[p] + XSTEP * D[p];
    FUNEVAL(G.data(), X.data());
    if (maxim) G[NOBJ] = -G[NOBJ];
    if (limit_reached()) return;
    double err = 0.0, r0 = 0.0;
    if (LV > 0) {
      // An entry beyond NBIND is the slack of a nonbinding constraint. Slacks are stored behind
      // the n variables, so its function number is k - n.
      if (LV > NBIND) X[k] = G[k - n];
      r0 = TARGET - X[k];
      err = RELDIFF(TARGET, X[k]);
    }
    for (int i = 1; i <= NBIND; ++i) {
      const int c = IBC[i];
      RR[i] = G[c] - X[n + c];
      err = std::max(err, RELDIFF(G[c], X[n + c]));
    }
    if (err < EPS) return;
    // A growing error ends the solve at once: errors of 0.1, 0.02 and 0.05 stop it in the third
    // pass.
    if (err > prev) break;
    prev = err;
    ++nnewton_iters;
    if (LV > 0) {
      // Eliminates the basic variables from the bordered system, which leaves one equation for the
      // change of XSTEP. The residuals are then corrected for that change before the basics are
      // updated below.
      double den = -CORNER, num = r0;
      for (int i = 1; i <= NBIND; ++i) {
        den += ROWB[i] * COLBORDER[i];
        num += ROWB[i] * RR[i];
      }
      // A vanishing denominator means the bordered system is singular, and no step can put the
      // entry on its bound.
      if (std::fabs(den) < kZero) break;
      const double delta = num / den;
      XSTEP -= delta;
      for (int i = 1; i <= NBIND; ++i) RR[i] -= delta * COLBORDER[i];
    }
    for (int i = 1; i <= NBIND; ++i) {
      double s = 0.0;
      for (int j = 1; j <= NBIND; ++j) s += binv(i, j) * RR[j];
      X[IBV[i]] -= s;
    }
    if (it == ITLIM) newton_last_iters = ITLIM;
  }
  NEWTONFAIL = true;
  ++nnewton_fail;
}

// Predicts the basic variables at STEP to give Newton a good start. With EXTRAP == 2 it takes the
// parabola through three stored points: for S1 = 0, S2 = 1, S3 = 2 and STEP = 4 the weights are 3,
// -8 and 6, which add up to 1. The three steps must differ.
void Solver::EXTRAPOLATE() {
  for (int i = 1; i <= NBIND; ++i) {
    double x;
    if (EXTRAP == 2) {
      const double t = STEP - S1, t2 = S2 - S1, t3 = S3 - S1;
      x = (1.0 - (t * (t2 + t3) - t * t) / (t2 * t3)) * XB1[i] + ((t * t3 - t * t) / (t2 * (S3 - S2))) * XB2[i] +
          ((t * t - t * t2) / (t3 * (S3 - S2))) * XB3[i];
    } else {
      // With only two points, the parabola starts at XB1 with slope V and passes through XB2 at
      // S2. This relies on S1 being zero.
      const double r = STEP / S2;
      x = XB1[i] + STEP * V[i] + r * r * (XB2[i] - XB1[i] - S2 * V[i]);
    }
    X[IBV[i]] = x;
  }
}

// Evaluates the objective at STEP with the constraints restored. STEP itself may change: it is cut
// to STEPMX, or backed up to the first bound hit. On return LV names the entry that sits on a
// bound, or is 0.
void Solver::REDOBJ() {
  if (IPR >= 5) out("REDOBJ ENTERED\n");
  NEWTONFAIL = false;
  TARGET = 0.0;
  LV = 0;
  ATBOUND = STEP >= STEPMX;
  if (ATBOUND) {
    STEP = STEPMX;
    if (IPR >= 5) out("STEP = STEPMX = %18.16g\n", STEP);
  }
  for (int p = 1; p <= NSB; ++p) X[INBV[p]] = XS0[p] + STEP * D[p];
  if (NBIND == 0) {
    FUNEVAL(G.data(), X.data());
    if (maxim) G[NOBJ] = -G[NOBJ];
    if (limit_reached()) return;
  } else {
    // The basics start from the extrapolation or, without one, from the best point moved along the
    // tangent V.
    if (EXTRAP != 0)
      EXTRAPOLATE();
    else
      for (int i = 1; i <= NBIND; ++i) X[IBV[i]] = XBBEST[i] + (STEP - STPBST) * V[i];
    NEWTONBASICS();
    if (limit_reached()) return;
    if (NEWTONFAIL) goto failure;
  }
  {
    int remembered = 0;
    for (;;) {
      // The slacks of the nonbinding constraints are appended behind the basics, so one loop can
      // test both kinds against their bounds.
      for (int k = 1; k <= NNONB; ++k) {
        X[n + INONB[k]] = G[INONB[k]];
        IBV[NBIND + k] = n + INONB[k];
      }
      const int nent = NBIND + NNONB;
      if (nent == 0) goto best;
      if (LV != 0) {
        // A backed-up step is useful only strictly between the best step and the step that broke
        // the bound.
        if (XSTEP >= STEP || XSTEP <= STPBST) {
          if (IPR >= 5) out("REDOBJ CANNOT BACKUP TO FIRST VIOLATED CONSTRAINT\n");
          goto failure;
        }
        STEP = XSTEP;
        if (IPR >= 5) out("STEP = XSTEP = %18.16g\n", STEP);
      }
      const bool phase1 = NVIOL > 0;
      int lv = 0;
      double thmin = kInf;
      for (int i = 1; i <= nent; ++i) {
        const int v = IBV[i];
        const double x = X[v], x0 = XBBEST[i];
        // Entries that did not move cannot have hit a bound, and skipping them keeps the divisions
        // below away from zero.
        if (std::fabs(x - x0) <= kZero) continue;
        const double lower = ALB[v], upper = UB[v];
        const double lo = lower - EPS * std::max(1.0, std::fabs(lower));
        const double hi = upper + EPS * std::max(1.0, std::fabs(upper));
        bool counts = false;
        double frac = 0.0;
        if (phase1) {
          // While infeasible, only entries that were within bounds at the best point can stop the
          // step; those already violated may remain so.
          if (x0 >= lo && x0 <= hi) {
            if (x < lo) {
              counts = true;
              frac = (lo - x0) / (x - x0);
            } else if (x > hi) {
              counts = true;
              frac = (hi - x0) / (x - x0);
            }
          }
        } else if (x < lo) {
          counts = true;
          // Share of the way from the best point to the bound. Going from 5 to 1 with a lower
          // bound of 3 gives (3 - 5) / (1 - 5) = 0.5.
          frac = (lower - x0) / (x - x0);
        } else if (x > hi) {
          counts = true;
          frac = (upper - x0) / (x - x0);
        }
        // The smallest share belongs to the bound that is met first.
        if (counts && frac < thmin) {
          thmin = frac;
          lv = i;
        }
      }
      if (phase1) {
        INFEASOBJ(0);
        if (lv == 0) {
          if (NVIOL > 0) {
            if (IPR >= 4) out(" STEP = %e  OBJ = %e  NEWTON ITERS = %d\n", STEP, G[NOBJ], newton_last_iters);
            goto scan;
          }
          // The last violation has gone. The true objective is put back and the point is left in
          // X, without entering the best-point record; SEARCH then returns without restoring
          // anything.
          PH1DONE = true;
          STPBST = STEP;
          if (IPR >= 5) out("STPBST = STEP = %18.16g\n", STEP);
          G[NOBJ] = TRUOBJ;
          return;
        }
      }
      THMIN = thmin;
      if (IPR >= 5) out("LV = %d   THMIN = %e\n", lv, thmin);
      // A negative share means the best point already lay slightly beyond this bound, so there is
      // no crossing between the two steps.
      if (lv != 0 && thmin < 0.0) {
        if (IPR >= 5) out("REDOBJ CANNOT BACKUP TO FIRST VIOLATED CONSTRAINT\n");
        goto failure;
      }
      if (IPR >= 5) out("STEP = %e  OBJ = %e  NEWTON ITERS = %d\n", STEP, G[NOBJ] * objsign(), newton_last_iters);
      if (lv == 0) goto scan;
      LV = lv;
      {
        const int v = IBV[LV];
        if (IPR >= 5) {
          if (LV > NBIND)
            out("CONSTRAINTS #%d VIOLATED BOUND\n", v - n);
          else
            out("BASIC VARIABLE #%d VIOLATED BOUND\n", v);
        }
        // The entry is aimed at whichever of its bounds is nearer.
        TARGET = std::fabs(X[v] - UB[v]) < std::fabs(X[v] - ALB[v]) ? UB[v] : ALB[v];
        // First estimate by linear interpolation: STPBST = 1, STEP = 3 and THMIN = 0.25 give 1.5.
        // NEWTONBASICS then refines it.
        XSTEP = STPBST + THMIN * (STEP - STPBST);
        if (IPR >= 5)
          out("REDOBJ BACKING UP.  OBJ = %e,  LV =%d,  XSTEP = %18.16g\n                    THMIN =%18.16g,  "
              "STEP =%18.16g, STPBST =%18.16g\n",
              G[NOBJ] * objsign(), LV, XSTEP, THMIN, STEP, STPBST);
        // Rate at which the binding constraints change per unit of step, through the superbasic
        // variables alone.
        for (int i = 1; i <= NBIND; ++i) {
          double s = 0.0;
          for (int p = 1; p <= NSB; ++p) s += acoef(i, INBV[p]) * D[p];
          COLBORDER[i] = s;
        }
        if (IPR >= 5) {
          out("COLUMN BORDER :\n");
          for (int i = 1; i <= NBIND; ++i) out("    %e\n", COLBORDER[i]);
        }
        // Holds the derivatives of the violating entry with respect to the basics: a unit vector
        // for a basic variable, a Jacobian row for a constraint. CORNER is its direct rate of
        // change along D.
        std::vector<double> c(static_cast<size_t>(NBIND) + 1, 0.0);
        CORNER = 0.0;
        if (LV <= NBIND) {
          c[LV] = 1.0;
        } else {
          const int kf = v - n;
          for (int j = 1; j <= NBIND; ++j) c[j] = IBV[j] <= n ? grad(kf, IBV[j]) : 0.0;
          for (int p = 1; p <= NSB; ++p)
            if (INBV[p] <= n) CORNER += grad(kf, INBV[p]) * D[p];
        }
        if (NBIND > 0) {
          for (int i = 1; i <= NBIND; ++i) {
            double s = 0.0;
            for (int j = 1; j <= NBIND; ++j) s += c[j] * binv(j, i);
            ROWB[i] = s;
          }
          if (IPR >= 5) {
            out("CORNER = %e\n", CORNER);
            for (int i = 1; i <= NBIND; ++i) out("ROWB[%d] = %e\n", i, ROWB[i]);
          }
          // The basics are pulled back by the same share as the step, which gives Newton a
          // consistent start.
          for (int i = 1; i <= NBIND; ++i) {
            const double x0 = XBBEST[i];
            X[IBV[i]] = x0 + THMIN * (X[IBV[i]] - x0);
          }
        }
      }
      NEWTONBASICS();
      if (limit_reached()) return;
      if (NEWTONFAIL) goto failure;
      // The loop repeats because another entry may be out of bounds at the shorter step.
      remembered = LV;
    }
  scan:
    // Without a backup, a nonbinding constraint may still have landed on a bound; the last one
    // found is reported.
    if (remembered == 0)
      for (int k = 1; k <= NNONB; ++k) {
        const int i = INONB[k];
        if (RELDIFF(G[i], ALB[n + i]) < EPS || RELDIFF(G[i], UB[n + i]) < EPS) remembered = NBIND + k;
      }
  best:
    // Equal values are accepted too. Step, basics, functions and violation count are recorded
    // together, since later steps start from them as one point.
    if (G[NOBJ] <= FBEST) {
      for (int i = 1; i <= NBIND; ++i) XBBEST[i] = X[IBV[i]];
      for (int k = 1; k <= NNONB; ++k) XBBEST[NBIND + k] = G[INONB[k]];
      for (int i = 1; i <= m; ++i) GBEST[i] = G[i];
      STPBST = STEP;
      if (IPR >= 5) out("STPBST = STEP = %18.16g\n", STEP);
      FBEST = G[NOBJ];
      TRUOBJBEST = TRUOBJ;
      NVIOLBEST = NVIOL;
    }
    LV = remembered;
    if (IPR >= 5) out("REDOBJ COMPLETED\n");
    return;
  }
failure:
  // Failed backups are reported like failed Newton solves, and the best-point record stays as it
  // was.
  NEWTONFAIL = true;
  if (IPR >= 3) out("NEWTON FAILED TO CONVERGE.  NO. ITER = %d\n", newton_last_iters);
  if (IPR >= 5) out("REDOBJ COMPLETED\n");
}

// Brackets a minimum along D by shrinking and then doubling the step, tries one parabola, and
// finally restores the best point seen. The evaluation limit and the end of phase 1 return at once
// and skip that restoration.
void Solver::SEARCH() {
  if (IPR >= 5) out("SEARCH ENTERED\n");
  EXTRAP = 0;
  S1 = 0.0;
  for (int i = 1; i <= NBIND; ++i) XB1[i] = X[IBV[i]];
  NEWTONFAIL = false;
  NOBOUNDHIT = true;
  SEARCHOK = true;
  ATBOUND = false;
  PH1DONE = false;
  STEP = 0.0;
  // STPBST still holds the previous search's step here and becomes the first trial, so it must be
  // read before it is cleared.
  double sa = 0.0, fa = G[NOBJ], fc = -kInf, sc = 0.0, sb = STPBST, fb = 0.0;
  STPBST = 0.0;
  FBEST = G[NOBJ];
  for (int i = 1; i <= NBIND; ++i) XBBEST[i] = X[IBV[i]];
  for (int k = 1; k <= NNONB; ++k) XBBEST[NBIND + k] = G[INONB[k]];
  for (int i = 1; i <= m; ++i) GBEST[i] = G[i];
  NVIOLBEST = NVIOL;
  TRUOBJBEST = TRUOBJ;
  const int effort = IQUAD == 1 ? 4 : ITLIM / 2;
  bool newton_failed_before = false;
  int slot = 3;

  double dmax = 0.0;
  STEPMX = kInf;
  SBHIT = 0;
  for (int p = 1; p <= NSB; ++p) {
    const double d = D[p];
    dmax = std::max(dmax, std::fabs(d));
    const int v = INBV[p];
    XS0[p] = X[v];
    if (std::fabs(d) <= kZero) continue;
    // The ratio to the bound ahead limits the step: X = 2, d = 0.5 and an upper bound of 4 give 4.
    // SBHIT keeps the position of the tightest one.
    double bound = d < 0.0 ? ALB[v] : UB[v];
    if (std::fabs(bound) > 1.0e20) bound = bound < 0.0 ? -1.0e20 : 1.0e20;
    const double ratio = (bound - X[v]) / d;
    if (ratio < STEPMX) {
      STEPMX = ratio;
      SBHIT = p;
    }
  }
  // The first step should move the largest component by at least EPS.
  if (dmax > 0.0) sb = std::max(sb, EPS / dmax);
  double limit = STEPMX;
  for (int p = 1; p <= NSB; ++p)
    if (std::fabs(D[p]) > kZero) limit = std::min(limit, 0.05 * std::max(1.0, std::fabs(XS0[p])) / std::fabs(D[p]));
  // The limit keeps a superbasic's first change within 5 percent of its size: x = 10 with d = 2
  // allows 0.5 / 2 = 0.25.
  sb = std::min({sb, limit, STEPMX});
  if (IPR >= 5)
    out("OBJ = %9.5g.  INIT. STEP = %9.5g.  MAX STEP TO BOUND = %9.5g.\n", G[NOBJ] * objsign(), sb, STEPMX);

  // Halving until the objective does not rise.
  bool improved = false;
  for (int k = 1; k <= kHalvings; ++k) {
    STEP = sb;
    if (IPR >= 5) out("STEP = SB = %18.16g\n", STEP);
    REDOBJ();
    if (limit_reached()) return;
    if (NEWTONFAIL) {
      ++ncutback;
      newton_failed_before = true;
    } else {
      fb = G[NOBJ];
      if (PH1DONE) return;
      if (fb <= fa + kZero) {
        sb = STEP;
        improved = true;
        break;
      }
      // A step that was too long still serves as the right end of the bracket.
      fc = fb;
      sc = STEP;
    }
    // The divisor doubles with each pass, so failed trials from 8 go on to 4, 1 and 0.125.
    sb = STEP / std::ldexp(1.0, k);
  }
  if (!improved) {
    SEARCHOK = false;
    goto end;
  }
  if (LV != 0) {
    NOBOUNDHIT = false;
    ++nbndviol;
    goto end;
  }
  if (ATBOUND) {
    NOBOUNDHIT = false;
    goto end;
  }
  // Newton already failed at a longer step, so the search does not try to go farther.
  if (newton_failed_before) goto end;
  if (IQUAD == 1 && NBIND > 0) {
    EXTRAP = 1;
    S2 = sb;
    for (int i = 1; i <= NBIND; ++i) XB2[i] = X[IBV[i]];
    slot = 3;
  }
  if (fc > fb + kZero) goto interpolate;

  // Doubling while the objective keeps falling.
  for (ndoublings = 1;; ++ndoublings) {
    if (ndoublings > kDoublings) {
      ndoublings = kDoublings;
      UNBOUNDED = true;
      goto end;
    }
    // Newton needed many iterations at this step, so a doubled one is not attempted.
    if (newton_last_iters >= effort && NBIND > 0) goto end;
    sc = 2.0 * sb;
    STEP = sc;
    if (IPR >= 5) out("STEP = SC = %18.16g\n", STEP);
    REDOBJ();
    if (limit_reached()) return;
    if (NEWTONFAIL) goto end;
    sc = STEP;
    fc = G[NOBJ];
    if (PH1DONE) return;
    if (IQUAD == 1 && NBIND > 0) {
      EXTRAP = 2;
      std::vector<double> &xb = slot == 1 ? XB1 : slot == 2 ? XB2 : XB3;
      double &s = slot == 1 ? S1 : slot == 2 ? S2 : S3;
      s = sc;
      for (int i = 1; i <= NBIND; ++i) xb[i] = X[IBV[i]];
      // The slots are reused in the order 3, 1, 2, so the newest three points are the ones kept.
      slot = slot % 3 + 1;
    }
    // While infeasible, a flat objective is enough to stop doubling.
    if (fc > fb + kZero || (NVIOL > 0 && fc >= fb - kZero)) goto interpolate;
    if (LV != 0) {
      NOBOUNDHIT = false;
      ++nbndviol;
      goto end;
    }
    if (ATBOUND) {
      NOBOUNDHIT = false;
      goto end;
    }
    sa = sb;
    fa = fb;
    sb = sc;
    fb = fc;
  }

interpolate : {
  // Vertex of the parabola through the three bracket points. Values 4, 1 and 2 at steps 0, 1 and 2
  // give p = -6, q = -2 and sd = 1.25.
  const double p = (fb - fa) * (sc - sa), q = (fc - fa) * (sb - sa);
  if (std::fabs(p - q) < kZeroDen) goto end;
  const double sd = sa + 0.5 * ((sc - sa) * p - (sb - sa) * q) / (p - q);
  if (sd <= sa || sd >= sc) goto end;
  STEP = sd;
  if (IPR >= 5) out("STEP = SD = %18.16g\n", STEP);
  REDOBJ();
  if (limit_reached()) return;
  if (NEWTONFAIL) goto end;
  if (PH1DONE) return;
  // The bound counts as hit only when this point beats the bracket's middle; otherwise the earlier
  // point is restored.
  if (LV != 0 && fb > G[NOBJ]) {
    NOBOUNDHIT = false;
    ++nbndviol;
  }
}

end:
  STEP = STPBST;
  if (IPR >= 5) out("STEP = STPBST = %18.16g\n", STEP);
  NVIOL = NVIOLBEST;
  TRUOBJ = TRUOBJBEST;  // the true objective belongs to the restored point too
  for (int p = 1; p <= NSB; ++p) X[INBV[p]] = XS0[p] + STEP * D[p];
  for (int i = 1; i <= NBIND; ++i) X[IBV[i]] = XBBEST[i];
  for (int i = 1; i <= m; ++i) {
    G[i] = GBEST[i];
    // Slacks are set to the function values of the restored point, so both agree for the next
    // basis.
    X[n + i] = GBEST[i];
  }
  if (IPR >= 5) out("SEARCH COMPLETED\n");
}

}  // namespace jix::grg2
