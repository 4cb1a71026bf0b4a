// GRG2 search direction: the quasi-Newton factor of the reduced Hessian
// (packed upper-triangular Cholesky factor with BFGS updates), the
// conjugate-gradient formulas, and the release of bounds.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

// Gives write access to element (i, j) of the packed factor. Only the upper triangle is stored, so
// callers keep i <= j.
double &el(std::vector<double> &r, int i, int j) { return Solver::rel(r, i, j); }
// The triangle is stored column by column and 1-based: column j starts after the j(j-1)/2 elements
// of the columns before it. Element (2, 3) therefore lies at 3 + 2 = 5, and slot 0 stays unused.
double elc(const std::vector<double> &r, int i, int j) { return r[static_cast<size_t>(j) * (j - 1) / 2 + i]; }

}  // namespace

// Rank-one update: R'R becomes R'R + vv'. Each row i is combined with v so that v[i] is eliminated
// into the diagonal, and what is left of v is carried to the next row. The contents of v are
// destroyed.
void RUPDATE(std::vector<double> &r, std::vector<double> &v, int k) {
  for (int i = 1; i <= k; ++i) {
    const double rii = el(r, i, i);
    const double b = std::sqrt(rii * rii + v[i] * v[i]);
    // A negligible v[i] needs no elimination, and the test on b comes first so that a zero row and
    // a zero v[i] cause no division. With rii = 3 and v[i] = 4, b is 5, c is 0.6 and s is 0.8.
    if (b == 0.0 || std::fabs(v[i] / b) <= kZero) continue;
    const double c = rii / b, s = v[i] / b;
    el(r, i, i) = b;
    for (int j = i + 1; j <= k; ++j) {
      const double rij = el(r, i, j), vj = v[j];
      el(r, i, j) = c * rij + s * vj;
      // Both old values were saved above because each new one needs the pair. The sign of the
      // remaining v does not matter, since only the product vv' enters the result.
      v[j] = s * rij - c * vj;
    }
  }
}

// Rank-one downdate: R'R becomes R'R - vv'. Refused (ok = 0, R unchanged)
// when the result would not be positive definite.
void RDOWNDATE(std::vector<double> &r, std::vector<double> &v, int k, int &ok) {
  ok = 1;
  // Forward substitution solves R'p = v in the storage of v. So v is overwritten even when the
  // downdate is refused, while R is first written in the last loop.
  std::vector<double> &p = v;
  for (int i = 1; i <= k; ++i) {
    double s = p[i];
    for (int l = 1; l < i; ++l) s -= el(r, l, i) * p[l];
    const double d = el(r, i, i);
    if (d == 0.0) {
      ok = 0;
      return;
    }
    p[i] = s / d;
  }
  double a = 0.0;
  for (int i = 1; i <= k; ++i) a += p[i] * p[i];
  // 1 - p'p must stay positive for the reduced matrix to have a factor. For k = 1, R = 5 and v =
  // 3, p is 0.6 and 1 - 0.36 = 0.64 passes.
  if (1.0 - a <= kZero) {
    ok = 0;
    return;
  }
  double alpha = std::sqrt(1.0 - a);
  std::vector<double> c(static_cast<size_t>(k) + 1, 1.0), s(static_cast<size_t>(k) + 1, 0.0);
  // The rotations are built from the last row upward, with alpha growing from sqrt(1 - p'p) back
  // to 1. In the example alpha is 0.8, f is 1, c is 0.8 and s is 0.6.
  for (int i = k; i >= 1; --i) {
    const double f = std::sqrt(alpha * alpha + p[i] * p[i]);
    c[i] = alpha / f;
    s[i] = p[i] / f;
    alpha = f;
  }
  for (int j = 1; j <= k; ++j) {
    double xx = 0.0;
    // Each column is rotated from its diagonal up to row 1, in the order in which the rotations
    // were built, and xx collects the component removed. The example gives R = 0.8 * 5 = 4, and 25
    // - 9 = 16 confirms it.
    for (int i = j; i >= 1; --i) {
      const double rij = el(r, i, j);
      const double t = c[i] * xx + s[i] * rij;
      el(r, i, j) = c[i] * rij - s[i] * xx;
      xx = t;
    }
  }
}

// Changes R'R to R'R + x vv' by folding sqrt(|x|) into v and letting the sign of x choose update
// or downdate. The vector is taken by value because scaling and elimination destroy it, while
// BFGSUPDATE passes the members Y and GRADFP. A refused downdate leaves the factor as it was.
void RANKONE(std::vector<double> &r, std::vector<double> v, int k, double x) {
  double sum = 0.0;
  for (int i = 1; i <= k; ++i) sum += v[i] * v[i];
  const double root = std::sqrt(std::fabs(x));
  for (int i = 1; i <= k; ++i) v[i] *= root;
  if (std::fabs(x * sum) <= kZero) return;
  if (x * sum <= kZero) {
    int ok = 0;
    RDOWNDATE(r, v, k, ok);
  } else {
    RUPDATE(r, v, k);
  }
}

// Solves R'R x = b in place: first R'z = b from the top down, then Rx = z from the bottom up.
// Every diagonal element of R must be nonzero, as both passes divide by it.
void RSOLVE(const std::vector<double> &r, std::vector<double> &b, int k) {
  for (int i = 1; i <= k; ++i) {
    double s = b[i];
    for (int l = 1; l < i; ++l) s -= elc(r, l, i) * b[l];
    b[i] = s / elc(r, i, i);
  }
  for (int i = k; i >= 1; --i) {
    double s = b[i];
    for (int l = i + 1; l <= k; ++l) s -= elc(r, i, l) * b[l];
    b[i] = s / elc(r, i, i);
  }
}

void Solver::RESETHESS() {
  if (NSB == 0) return;
  // The factor holds at most MAXRP columns, so the reset stops there even when NSB is larger.
  const int k = std::min(NSB, MAXRP);
  for (int j = 1; j <= k; ++j)
    for (int i = 1; i <= j; ++i) el(R, i, j) = i == j ? 1.0 : 0.0;
  RESET = true;
  COND = 1.0;
  if (IPR >= 4) out("CHOLESKY FACTOR OF HESSIAN RESET TO I\n");
}

// Applies the BFGS formula to the factor for the step STEP * D. Because D solved R'R d = -GRADFP,
// the term usually written with the matrix times the step reduces to GRADFP GRADFP' / gtp, so no
// matrix product is needed. For a downhill D, gtp is negative and the second call is a downdate;
// adding the Y term first gives it a larger matrix to subtract from.
void Solver::BFGSUPDATE(double ytd, double gtp) {
  if (std::fabs(STEP) <= kZero || std::fabs(ytd) < kZero) return;
  if (std::fabs(gtp) < kZero) gtp = kZero;
  RANKONE(R, Y, NSB, 1.0 / (STEP * ytd));
  RANKONE(R, GRADFP, NSB, 1.0 / gtp);
}

// Expects NSB to count the new variable already. The new last column gets unit curvature and no
// coupling to the others, which leaves the existing columns valid.
void Solver::ADDCOLUMN() {
  for (int i = 1; i < NSB; ++i) el(R, i, NSB) = 0.0;
  el(R, NSB, NSB) = 1.0;
}

// Deletes column p of the factor and restores the triangle by Givens
// rotations of neighbouring rows.
void Solver::DROPCOLUMN(int p) {
  const int k = NSB;
  for (int i = p + 1; i <= k; ++i) {
    const double a = el(R, i - 1, i), b = el(R, i, i);
    const double c = std::sqrt(a * a + b * b);
    // Once column p is gone, column i moves one place left and its diagonal element would lie
    // below the triangle. The rotation folds it into row i - 1: values 3 and 4 become 5 and 0.
    el(R, i - 1, i) = c;
    el(R, i, i) = 0.0;
    if (c == 0.0) continue;
    const double ca = a / c, sb = b / c;
    for (int j = i + 1; j <= k; ++j) {
      const double t1 = el(R, i - 1, j), t2 = el(R, i, j);
      el(R, i - 1, j) = ca * t1 + sb * t2;
      el(R, i, j) = -sb * t1 + ca * t2;
    }
  }
  // The shift runs left to right, so each column is read before it is overwritten. NSB drops only
  // afterwards, because the loops need the old size.
  for (int j = p + 1; j <= k; ++j)
    for (int i = 1; i <= j - 1; ++i) el(R, i, j - 1) = el(R, i, j);
  NSB -= 1;
}

void Solver::CG(bool &msgflag) {
  if (IPR >= 5) out("CG ENTERED\n");
  if (cg_message_pending || NSEARCH == 0) msgflag = true;
  cg_message_pending = false;
  if (IPR >= 5 && msgflag && MAXR > 0) {
    out("HESSIAN IS TOO LARGE FOR VARIABLE METRIC ---\n");
    out("    SWITCH TO CONJUGATE GRADIENTS\n");
  }
  bool restart = true;
  // Conjugate steps go on until cg_steps exceeds NSB. With NSB = 3 a restart is followed by at
  // most four of them, at counts 0 to 3, before steepest descent is taken again.
  if (!RESET && cg_steps <= NSB) {
    for (int p = 1; p <= NSB; ++p) Y[p] = GRADF[p] - GRADFP[p];
    double beta = 0.0, gamma = 0.0;
    bool ok = false;
    if (MODCG == 1 || MODCG == 2) {
      double s = 0.0;
      for (int p = 1; p <= NSB; ++p) s += GRADFP[p] * GRADFP[p];
      if (s > kZero) {
        double t = 0.0;
        for (int p = 1; p <= NSB; ++p) t += GRADF[p] * (MODCG == 1 ? GRADF[p] : Y[p]);
        beta = t / s;
        // ok stays false when a denominator is too small, and the direction then falls back to the
        // restart below.
        ok = true;
      }
      if (ok && MODCG == 1 && IPR >= 5) {
        out("CGBETA = %e\n", beta);
        for (int p = 1; p <= NSB; ++p) {
          out("GRADF[%d] = %e\n", p, GRADF[p]);
          out("GRADFP[%d] = %e\n", p, GRADFP[p]);
        }
      }
    } else if (MODCG == 3) {
      double den = 0.0, t = 0.0;
      for (int p = 1; p <= NSB; ++p) den += Y[p] * D[p];
      if (std::fabs(den) > kZero) {
        for (int p = 1; p <= NSB; ++p) t += GRADF[p] * (Y[p] - STEP * D[p]);
        beta = t / den;
        ok = true;
      }
    } else {
      double ytd = 0.0, yty = 0.0, gty = 0.0, gtd = 0.0;
      for (int p = 1; p <= NSB; ++p) {
        ytd += Y[p] * D[p];
        yty += Y[p] * Y[p];
        gty += GRADF[p] * Y[p];
        gtd += GRADF[p] * D[p];
      }
      if (std::fabs(ytd) > kZero && std::fabs(yty) > kZero) {
        if (MODCG == 4) {
          // These pairs of beta and gamma give the product of a quasi-Newton inverse, updated once
          // from the identity, with the negative gradient. Only dot products are needed and no
          // matrix is stored.
          gamma = gty / yty;
          beta = -STEP * gtd / ytd;
        } else {
          gamma = gtd / ytd;
          beta = (gty - (STEP + yty / ytd) * gtd) / ytd;
        }
        if (IPR >= 5) {
          out("CGBETA = %e,   GAMMA = %e,   YTD = %e\n", beta, gamma, ytd);
          out("YTY = %e,   GTD = %e,   GTY = %e\n", yty, gtd, gty);
        }
        ok = true;
      }
    }
    if (ok) {
      // D still holds the previous search direction here, so it must survive unchanged between
      // searches. Formulas without a Y term leave gamma at 0.
      for (int p = 1; p <= NSB; ++p) D[p] = beta * D[p] - GRADF[p] + gamma * Y[p];
      ++cg_steps;
      restart = false;
    }
  }
  if (restart) {
    cg_steps = 0;
    for (int p = 1; p <= NSB; ++p) D[p] = -GRADF[p];
  }
  if (IPR >= 5 && msgflag) {
    static const char *const kNames[] = {"FLETCHER-REEVES DIRECTION WILL BE USED\n",
                                         "POLAK-RIBIERE DIRECTION WILL BE USED\n",
                                         "PERRY (MARCH 76) DIRECTION WILL BE USED\n", "DFP DIRECTION WILL BE USED\n",
                                         "COMPLEMENTARY DFP DIRECTION WILL BE USED\n"};
    // MODCG indexes the five names, so it has to lie between 1 and 5.
    out("%s", kNames[MODCG - 1]);
  }
  msgflag = false;
  if (IPR >= 5) {
    for (int p = 1; p <= NSB; ++p) out("D[%d] = %e\n", p, D[p]);
    out("CG COMPLETED\n");
  }
}

// Computes the direction D for the superbasic variables, which hold positions 1 to NSB of INBV,
// then may free nonbasic variables from their bounds and append them. A false result comes with
// INFORM = 7 and means that no usable direction was found.
bool Solver::DIREC() {
  if (IPR >= 4) {
    out("DIREC ENTERED\n");
    out("DIRECTION VECTOR :\n");
    for (int p = 1; p <= NSB; ++p) out("D[%d] = %e\n", p, D[p]);
  }
  bool no_direction = true;
  bool msgflag = false;
  if (NSB == 0) REMEDY = true;
  VM = NSB <= MAXRP;
  if (PH1DONE) RESET = true;
  double tg = 0.0;
  if (!REMEDY) {
    // Runs at most twice: a direction that is not downhill sets RESET, and the second pass then
    // starts from the negative gradient and either succeeds or leaves the loop.
    for (;;) {
      bool check_downhill = true;
      if (VM) {
        if (NSEARCH == 0) {
          RESETHESS();
        } else if (BASISCHG) {
          if (IPR >= 3 && NSB_PREV > MAXRP) out("SWITCH TO VARIABLE METRIC\n");
          RESETHESS();
        } else if (RESET) {
          RESETHESS();
        } else if (STEP > kZero) {
          double ytd = 0.0, gtp = 0.0, gtp1 = 0.0;
          for (int p = 1; p <= NSB; ++p) {
            Y[p] = GRADF[p] - GRADFP[p];
            ytd += Y[p] * D[p];
            gtp += GRADFP[p] * D[p];
            gtp1 += GRADF[p] * D[p];
          }
          // Both slopes are taken along the old D, and the update is made only if the slope rose
          // by more than one percent. With gtp = -10, gtp1 must exceed -9.9; this also makes ytd =
          // gtp1 - gtp positive, as the BFGS formula requires.
          if (gtp1 > 0.99 * gtp) {
            BFGSUPDATE(ytd, gtp);
          } else if (IPR >= 4) {
            out("MODR FALSE, SKIP UPDATE OF HESSIAN\n");
            out("  GTP1 = %e    GTP = %e\n", gtp1, gtp);
          }
        }
        for (int p = 1; p <= NSB; ++p) D[p] = -GRADF[p];
        RSOLVE(R, D, NSB);
        double dmax = 0.0, dmin = kInf;
        for (int i = 1; i <= NSB; ++i) {
          const double d = std::fabs(el(R, i, i));
          dmax = std::max(dmax, d);
          dmin = std::min(dmin, d);
        }
        if (dmin < kZero) {
          COND = kInf;
        } else {
          // The Hessian is R'R, so the ratio of diagonals is squared to estimate its condition:
          // diagonals 4 and 2 give 4.
          COND = (dmax / dmin) * (dmax / dmin);
          if (IPR >= 5)
            for (int e = 1; e <= NSB * (NSB + 1) / 2; ++e) out("R[%d] = %e\n", e, R[e]);
          // With a well-defined factor R'R is positive definite, so the solved direction is
          // downhill and needs no test.
          check_downhill = false;
        }
      } else {
        // D and GRADFP are matched to variables by position, so conjugacy is given up once a bound
        // was hit or the basis changed.
        if (!NOBOUNDHIT || BASISCHG) RESET = true;
        CG(msgflag);
      }
      if (!check_downhill) break;
      double gtd = 0.0;
      for (int p = 1; p <= NSB; ++p) gtd += D[p] * GRADF[p];
      if (gtd < -kZero) break;
      if (RESET) {
        bool zero = true;
        for (int p = 1; p <= NSB; ++p)
          if (D[p] != 0.0) zero = false;
        if (zero) {
          REMEDY = true;
          if (IPR >= 2) out("DIRECTION VECTOR ZERO.  NEXT, TRY DROPPING A CONSTRAINT.\n");
          // A zero tg lets the release loop below run with zero thresholds, so even a small
          // gradient of the right sign can free a variable.
          tg = 0.0;
          goto release;
        }
        if (IPR >= 2) {
          out("NEGATIVE GRADIENT DIRECTION NOT DOWNHILL.\n");
          out("CHECK DERIVATIVES AND/OR TOLERANCES.\n");
        }
        INFORM = 7;
        return false;
      }
      if (IPR >= 4) out("DIRECTION NOT DOWNHILL.  RESET.\n");
      RESET = true;
    }
    // Typical size of the significant scaled reduced gradients.
    {
      const double gscale = std::max(1.0, std::fabs(G[NOBJ]));
      double sum = 0.0;
      int count = 0;
      for (int p = 1; p <= NSB; ++p) {
        const double s = GRADF[p] * std::max(1.0, std::fabs(X[INBV[p]])) / gscale;
        if (std::fabs(s) > 0.01 * EPSTOP) {
          sum += s * s;
          ++count;
        }
      }
      // Scaled gradients of 0.3 and 0.4 give 0.5 / 2 = 0.25. Negligible ones are left out so that
      // they do not lower the result.
      tg = count > 0 ? std::sqrt(sum) / count : 0.0;
    }
  }
release:
  if (!(tg > 0.01 * EPSTOP && NSTOPCNT == 0)) {
    const double gscale = std::max(1.0, std::fabs(G[NOBJ]));
    for (int k = NSB + 1; k <= n; ++k) {
      const int v = INBV[k];
      if (ALB[v] == UB[v]) continue;
      const double s = GRADF[k] * std::max(1.0, std::fabs(X[v])) / gscale;
      // Indices above n stand for constraint rows, which need a gradient a hundred times larger
      // before they are released.
      const double lim = v > n ? 100.0 * tg : tg;
      bool release = false;
      // The objective must fall when the variable moves off its bound: a negative gradient is
      // needed for IUB = -1 and a positive one for IUB = 1.
      if (IUB[k] == -1)
        release = s < -lim;
      else if (IUB[k] == 1)
        release = s > lim;
      else
        release = true;
      if (!release) continue;
      // The freed variable swaps places with the first nonbasic one. With NSB = 2 and k = 5,
      // positions 3 and 5 are exchanged; position 3 was examined earlier, so nothing is skipped.
      // INBV, GRADF and IUB must move together.
      ++NSB;
      std::swap(INBV[k], INBV[NSB]);
      std::swap(GRADF[k], GRADF[NSB]);
      std::swap(IUB[k], IUB[NSB]);
      IUB[NSB] = 0;
      // VM is decided again before the column is added, because the new variable may exceed the
      // MAXRP columns of the factor.
      VM = NSB <= MAXRP;
      if (VM) ADDCOLUMN();
      D[NSB] = -GRADF[NSB];
      no_direction = false;
    }
  }
  if (REMEDY) {
    // If the negative gradient was already in use and no bound could be released, nothing is left
    // to try.
    if (no_direction && RESET) {
      if (IPR >= 2) {
        out("DIRECTION VECTOR ZERO AND NO CONSTRAINT COULD BE DROPPED\n");
        out("KUHN-TUCKER CONDITION IMPLIED.\n");
      }
      INFORM = 7;
      return false;
    }
    if (no_direction && IPR >= 2) out("COULD NOT DROP ANY CONSTRAINT.  TRY negative GRADIENT DIRECTION.\n");
    for (int p = 1; p <= NSB; ++p) D[p] = -GRADF[p];
    RESET = true;
    if (VM) RESETHESS();
    REMEDY = false;
  }
  // Saved after the swaps, so the old gradient has the same variable order as the new one when the
  // next call subtracts them.
  for (int p = 1; p <= n; ++p) GRADFP[p] = GRADF[p];
  NSB_PREV = NSB;
  if (IPR >= 4) out("DIREC COMPLETED.\n");
  return true;
}

}  // namespace jix::grg2
