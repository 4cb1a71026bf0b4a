// GRG2 binding set, basis selection and inversion, reduced gradient, tangent
// vector, degeneracy test and the degenerate basis exchange.
#include <algorithm>
#include <cmath>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

// Rebuilds the working basis at the current point in a fixed order: binding rows, Jacobian,
// pivoting, then the split of the remaining variables. It fills IBC, IBV, INBV and BINV, which
// REDGRA, TANGENT, DEGTEST and CHUZQ read, so it has to run before them. The previous binding and
// superbasic sets are saved first because both are compared with the new ones below.
void Solver::CONSBS() {
  if (IPR >= 5) out("\nCONSBS ENTERED\n");
  const int nbind_old = NBIND;
  for (int i = 1; i <= nbind_old; ++i) IBC_OLD[i] = IBC[i];
  const int nsb_old = NSB;
  for (int p = 1; p <= nsb_old; ++p) SB_OLD[p] = INBV[p];
  BASISCHG = false;
  NBIND = 0;
  NNONB = 0;

  // Binding set.
  for (int i = 1; i <= m; ++i) {
    if (CTYPE[i] == 0) continue;
    if (CTYPE[i] == 2) {
      // A binding slack X[n + i] is set exactly to its bound, although G[i] may be off by the
      // tolerance. For CTYPE 2 the upper bound is tested first, so a row within tolerance of both
      // bounds counts as being at the upper one. A violated row that is not close to a bound lands
      // in INONB, where REDGRA looks for violations.
      if (RELDIFF(G[i], UB[n + i]) <= EPS) {
        IBC[++NBIND] = i;
        X[n + i] = UB[n + i];
      } else if (RELDIFF(G[i], ALB[n + i]) <= EPS) {
        IBC[++NBIND] = i;
        X[n + i] = ALB[n + i];
      } else {
        INONB[++NNONB] = i;
      }
    } else if (RELDIFF(G[i], ALB[n + i]) <= EPS) {
      IBC[++NBIND] = i;
      X[n + i] = ALB[n + i];
    } else {
      INONB[++NNONB] = i;
    }
  }
  // INFORM is set and the routine stops before any BINV row is written, since the work arrays are
  // not meant for more than MAXB rows.
  if (NBIND > MAXB) {
    if (IPR > 0)
      out("\n\nFATAL ERROR:        Number of binding constraints = %d\n                     > Max number of binding "
          "constraints = %d\n",
          NBIND, MAXB);
    INFORM = -1;
    return;
  }
  if (IPR >= 3) {
    out("\nBINDING CONSTRAINTS ARE\n");
    for (int i = 1; i <= NBIND; ++i) out("    %d\n", IBC[i]);
    out("\nNONBINDING CONSTRAINTS ARE\n");
    for (int i = 1; i <= NNONB; ++i) out("    %d\n", INONB[i]);
  }

  // Full selection is needed whenever the binding set is not the old one.
  bool full = PH1DONE || NSEARCH == nsearch_at_tol || NBIND != nbind_old || REBUILD;
  for (int i = 1; !full && i <= NBIND; ++i)
    if (IBC[i] != IBC_OLD[i]) full = true;
  if (IPR >= 4 && full) out("\nBASIS CHANGE\n");

  // The objective value is kept because the derivative calls below work with G. It is put back
  // after scaling when constraints are violated.
  FOBJ = G[NOBJ];
  if (SCALED) REMOVESCALE();

  // Jacobian.
  if (KDERIV == 0)
    FWDDIFF(G.data(), X.data());
  else if (KDERIV == 1)
    CENTDIFF();
  else
    call_parsh();
  ++ngrad;
  // On this return IBC and NBIND are already new, while IBV, INBV and BINV still belong to the
  // previous call and must not be combined with them.
  if (limit_reached() || stop_request) return;

  if (IPR >= 4 && NSEARCH == 0) {
    out("\nGRAD array is:\n\n");
    for (int i = 1; i <= m; ++i) {
      out("GRAD[%d][] =  ", i);
      for (int j = 1; j <= n; ++j) {
        out("   %e", static_cast<double>(grad(i, j)));
        if (j % 4 == 0) out("\n              ");
      }
      out("\n\n");
    }
  }

  if (DOSCALE) {
    if (!scale_computed) SCALEFACTORS();
    APPLYSCALE();
  }
  if (NVIOL > 0) G[NOBJ] = FOBJ;
  // Flipping the objective row lets the later routines minimise in both cases. It has to follow
  // the derivative call, which refills GRAD.
  if (maxim)
    for (int j = 1; j <= n; ++j) grad(NOBJ, j) = -grad(NOBJ, j);

  for (int j = 1; j <= n; ++j) {
    // ICOLS[j] == j marks a column that may still be pivoted on. Fixed variables get 0 and so can
    // never enter the basis here.
    ICOLS[j] = FIXED[j] ? 0 : j;
    double lo = ALB[j], hi = UB[j], x = X[j];
    // A variable within tolerance of a bound gets distance exactly 0. The split into superbasic
    // and nonbasic further down relies on that zero.
    if (std::min(RELDIFF(x, lo), RELDIFF(hi, x)) <= EPS)
      DBND[j] = 0.0;
    else
      DBND[j] = std::min(std::fabs(x - lo), std::fabs(hi - x));
  }
  if (IPR >= 5) {
    out("\n\n");
    for (int j = 1; j <= n; ++j) out("DBND[%d] = %e\n", j, DBND[j]);
  }

  // Basis selection by Gauss-Jordan pivoting in place (BINV is the work matrix).
  if (NBIND > 0) {
    for (int i = 1; i <= NBIND; ++i) {
      // IBV[i] == 0 means row i has no basic variable yet. Each pass of the pivot loop fills one
      // such row, so NBIND passes complete the basis.
      IBV[i] = 0;
      DBND[n + i] = 0.0;
      CNORM[n + i] = 1.0;
      INORM[n + i] = i;
      ICOLS[n + i] = n + i;
      for (int j = 1; j <= n; ++j) binv(i, j) = grad(IBC[i], j);
    }
    if (IPR >= 5) {
      out("BINV IS\n");
      for (int i = 1; i <= NBIND; ++i)
        for (int j = 1; j <= n; ++j) out("%e\n", binv(i, j));
    }
    bool slack_mode = false;
    double bigelt = 0.0;
    for (int p = 0; p < NBIND; ++p) {
      int col = 0;
      bool do_full = full, do_slack = false;
      if (!full && slack_mode) {
        do_slack = true;
      } else if (!full) {
        double eltmax = 0.0;
        int cand = 0, candpos = 0;
        // The quick path tries only the columns of the last basis, kept in ICAND. Slack entries
        // (above n) and columns already used are skipped, and INORM remembers the row of the
        // largest element.
        for (int c = 1; c <= NBIND; ++c) {
          int j = ICAND[c];
          if (j < 1 || j > n || ICOLS[j] != j) continue;
          for (int r = 1; r <= NBIND; ++r) {
            if (IBV[r] != 0) continue;
            double a = std::fabs(binv(r, j));
            if (a > eltmax) {
              eltmax = a;
              cand = j;
              candpos = c;
              INORM[j] = r;
            }
          }
        }
        bool expand = false;
        if (p == 0) {
          bigelt = eltmax;
          if (IPR >= 4) out("THE LARGEST ELEMENT IN OLD BASIC COLUMNS IS %e\n", bigelt);
          if (bigelt <= EPSPIV) expand = true;
        }
        // A nonzero LV means DEGTEST asked for a basis exchange, so even a small pivot is accepted
        // to keep the basis that CHUZQ chose. Otherwise the pivot must pass the relative or the
        // absolute EPSPIV test.
        if (!expand && cand && ((LV != 0 && eltmax > kZero) || eltmax >= EPSPIV * bigelt || eltmax >= EPSPIV)) {
          col = cand;
          ICAND[candpos] = 0;
        } else {
          if (IPR >= 4) {
            out("BASIC CANDIDATE LIST EXPANDED BECAUSE ELTMAX = %e\n", eltmax);
            out("                                  AND BIGELT = %e\n", bigelt);
          }
          // Once the old columns fail, the remaining pivots of this call also search every
          // eligible column.
          full = true;
          do_full = true;
        }
      }
      if (col == 0 && do_full) {
        double eltmax = 0.0;
        for (int j = 1; j <= n; ++j) {
          CNORM[j] = 0.0;
          if (ICOLS[j] != j) continue;
          for (int r = 1; r <= NBIND; ++r) {
            if (IBV[r] != 0) continue;
            double a = std::fabs(binv(r, j));
            if (a >= CNORM[j]) {
              CNORM[j] = a;
              INORM[j] = r;
            }
          }
          eltmax = std::max(eltmax, CNORM[j]);
        }
        if (p == 0) bigelt = eltmax;
        if (IPR >= 5) {
          out("CNORM IS\n");
          for (int j = 1; j <= n; ++j) out("%e\n", CNORM[j]);
          out("INORM IS\n");
          for (int j = 1; j <= n; ++j) out("%d\n", INORM[j]);
        }
        // A structural pivot is refused only when it fails both tests. With EPSPIV = 0.001 and
        // bigelt = 100, an element of 0.05 is below 0.1 but not below 0.001 and is kept, while
        // 0.0005 fails both and the row takes its slack.
        if (bigelt < 1.0e-10 || (eltmax < EPSPIV * bigelt && eltmax < EPSPIV)) {
          do_slack = true;
        } else {
          // The first choice is the largest pivot among variables clear of their bounds, because a
          // basic variable near a bound would soon block the step.
          double best = -1.0;
          for (int j = 1; j <= n; ++j)
            if (ICOLS[j] == j && CNORM[j] > 0.0 && DBND[j] >= 10.0 * EPS && CNORM[j] > best) {
              best = CNORM[j];
              col = j;
            }
          // If that pivot is too small, columns with more than 1% of the largest element compete
          // and the one farthest from its bounds wins. A variable at a bound can become basic this
          // way.
          if (col == 0 || (best < EPSPIV && best < EPSPIV * eltmax)) {
            col = 0;
            double far = -1.0;
            for (int j = 1; j <= n; ++j)
              if (ICOLS[j] == j && CNORM[j] > 0.01 * eltmax && DBND[j] >= far) {
                far = DBND[j];
                col = j;
              }
          }
          if (col == 0) do_slack = true;
        }
      }
      if (do_slack) {
        int r = 1;
        while (r <= NBIND && IBV[r] != 0) ++r;
        slack_mode = true;
        if (IPR >= 5) out("PIVOT ON SLACK  , %d", n + r);
        // The slack column is -1 in its own row, so pivoting on it just changes the row's sign:
        // (2, -3) becomes (-2, 3). IBV holds n + row for now and is converted to n + constraint
        // number later.
        for (int j = 1; j <= n; ++j) binv(r, j) = -binv(r, j);
        IBV[r] = n + r;
      } else {
        const int r = INORM[col];
        const double piv = binv(r, col);
        if (IPR >= 5) {
          out("PIVOT ROW IS  %d\n", r);
          out("PIVOT COLUMN IS  %d\n", col);
          out("PIV = %e\n", piv);
        }
        // The pivot column is saved and cleared so that its place can take the matching column of
        // the inverse. For a single row (4, 8) with the pivot on 4, the result is (0.25, 2).
        for (int i = 1; i <= NBIND; ++i) {
          RRP[i] = binv(i, col);
          binv(i, col) = 0.0;
        }
        if (IPR >= 5) {
          out(" RR = \n");
          for (int i = 1; i <= NBIND; ++i) out("%e\n", RRP[i]);
        }
        binv(r, col) = 1.0;
        for (int j = 1; j <= n; ++j) binv(r, j) /= piv;
        for (int i = 1; i <= NBIND; ++i) {
          if (i == r || RRP[i] == 0.0) continue;
          const double f = RRP[i];
          for (int j = 1; j <= n; ++j) binv(i, j) -= f * binv(r, j);
        }
        DBND[col] = 0.0;
        IBV[r] = col;
        // After the swap ICOLS[col] is n + r, which both bars the column from further pivots and
        // records that it holds row r's part of the inverse.
        std::swap(ICOLS[col], ICOLS[n + r]);
      }
      if (IPR >= 5) {
        out("ICOLS IS\n");
        for (int k = 1; k <= n + NBIND; ++k) out(" %d\n", ICOLS[k]);
        out("IBV IS\n");
        for (int i = 1; i <= NBIND; ++i) out(" %d\n", IBV[i]);
      }
      if (IPR >= 6) {
        out("THE LARGEST ELEMENT IN OLD BASIC COLUMNS IS :\n");
        for (int i = 1; i <= NBIND; ++i)
          for (int j = 1; j <= n; ++j) out("  %e\n", binv(i, j));
      }
    }
    // Gather the inverse into columns 1..NBIND: the column holding row j's
    // part of the inverse moves to column j; rows whose slack is basic take
    // -e_j.
    for (int j = 1; j <= NBIND; ++j) {
      int k = 0;
      for (int c = 1; c <= n; ++c)
        if (ICOLS[c] == n + j) k = c;
      if (k == 0) continue;
      if (k != j) {
        // Swapping, not copying, preserves the displaced column, which may belong to a later row;
        // its ICOLS tag moves with it.
        for (int i = 1; i <= NBIND; ++i) std::swap(binv(i, k), binv(i, j));
        ICOLS[k] = ICOLS[j];
      }
      ICOLS[j] = 0;
    }
    // This waits until the gathering is done, because column j may until then hold another row's
    // part of the inverse.
    for (int j = 1; j <= NBIND; ++j)
      if (IBV[j] == n + j)
        for (int i = 1; i <= NBIND; ++i) binv(i, j) = i == j ? -1.0 : 0.0;
    if (IPR >= 5) {
      out("BINV IS :\n");
      for (int i = 1; i <= NBIND; ++i)
        for (int j = 1; j <= NBIND; ++j) out("BINV[%d][%d] = %e\n", i, j, binv(i, j));
    }
  }

  // Sets: basic, superbasic (strictly inside the bounds) and nonbasic.
  std::vector<char> basic(static_cast<size_t>(n) + 1, 0);
  std::vector<char> slack_basic(static_cast<size_t>(NBIND) + 1, 0);
  for (int i = 1; i <= NBIND; ++i) {
    // ICAND numbers a slack by row, IBV by constraint. With n = 5 and IBC[2] = 7, the slack of row
    // 2 is 7 in ICAND and 12 in IBV.
    ICAND[i] = IBV[i];
    if (IBV[i] > n) {
      slack_basic[IBV[i] - n] = 1;
      IBV[i] = n + IBC[IBV[i] - n];
    } else {
      basic[IBV[i]] = 1;
    }
  }
  // INBV is filled from both ends: superbasics take positions 1..NSB and nonbasics the rest. n +
  // NBIND variables less NBIND basic ones leave exactly n, so the ends meet.
  int front = 0, back = n + 1;
  for (int r = 1; r <= NBIND; ++r)
    if (!slack_basic[r]) {
      --back;
      INBV[back] = n + IBC[r];
      ICAND[NBIND + back] = n + r;
    }
  for (int j = 1; j <= n; ++j) {
    if (basic[j]) continue;
    if (DBND[j] <= 0.0) {
      --back;
      INBV[back] = j;
      ICAND[NBIND + back] = j;
    } else {
      ++front;
      INBV[front] = j;
      ICAND[NBIND + front] = j;
    }
  }
  NSB = front;
  for (int p = 1; p <= n; ++p) {
    const int v = INBV[p];
    if (RELDIFF(X[v], UB[v]) <= EPS)
      IUB[p] = 1;
    else
      IUB[p] = 0;
    // The lower bound is tested last, so a variable with equal bounds gets -1.
    if (RELDIFF(X[v], ALB[v]) <= EPS) IUB[p] = -1;
  }
  // LV has served its purpose in the pivot test and is cleared, so the next call applies the
  // normal tolerances unless DEGTEST sets it again.
  LV = 0;
  BASISCHG = true;
  // The superbasics are compared as sets, ignoring order: {3, 5} and {5, 3} leave BASISCHG false.
  // With no superbasics it stays true.
  if (NSB > 0 && NSB == nsb_old) {
    bool same = true;
    for (int p = 1; p <= NSB && same; ++p) {
      bool found = false;
      for (int q = 1; q <= nsb_old; ++q)
        if (SB_OLD[q] == INBV[p]) found = true;
      same = found;
    }
    if (same) BASISCHG = false;
  }
  if (IPR >= 4) {
    out("NUMBER OF SUPER BASICS = %d \n", NSB);
    for (int p = 1; p <= n; ++p) {
      out("INBV[%d] = %d\n", p, INBV[p]);
      out("IUB[%d] = %d\n", p, IUB[p]);
    }
    for (int i = 1; i <= NBIND; ++i) out("IBV[%d] = %d\n", i, IBV[i]);
  }
}

// Coefficient of internal variable v in binding row i: the Jacobian entry of
// a structural variable, -1 for the row's own slack, 0 for other slacks.
double Solver::acoef(int i, int v) {
  if (v <= n) return grad(IBC[i], v);
  return v == n + IBC[i] ? -1.0 : 0.0;
}

// Computes the multipliers U from the basic costs and the inverse, then prices the variables of
// INBV. gradf is indexed by position in INBV, not by variable number, and relies on the GRAD and
// sets left by CONSBS.
void Solver::REDGRA(double *gradf) {
  std::vector<double> c(static_cast<size_t>(n) + 1);
  for (int j = 1; j <= n; ++j) c[j] = grad(NOBJ, j);
  // With violations present the cost is PHMULT times the objective plus the sum of
  // infeasibilities. The tolerance is relative above 1: with EPS = 0.0001, a lower bound of 200
  // counts as violated below 199.98.
  if (NVIOL > 0) {
    for (int j = 1; j <= n; ++j) {
      double v = PHMULT * c[j];
      for (int k = 1; k <= NNONB; ++k) {
        const int i = INONB[k];
        const double lo = ALB[n + i], hi = UB[n + i];
        if (G[i] < lo - EPS * std::max(1.0, std::fabs(lo)))
          v -= grad(i, j);
        else if (G[i] > hi + EPS * std::max(1.0, std::fabs(hi)))
          v += grad(i, j);
      }
      c[j] = v;
    }
  }
  for (int i = 1; i <= NBIND; ++i) {
    double u = 0.0;
    for (int j = 1; j <= NBIND; ++j)
      if (IBV[j] <= n) u += c[IBV[j]] * binv(j, i);
    U[i] = u;
  }
  for (int p = 1; p <= n; ++p) {
    const int v = INBV[p];
    if (v > n) {
      const int k = v - n;
      int row = 0;
      for (int r = 1; r <= NBIND; ++r)
        if (IBC[r] == k) row = r;
      if (row == 0) {
        if (IPR > 1) out("\n\nFATAL ERROR:        Function REDGRA cannot find IBC index to match %d\n", k);
        INFORM = -3;
        return;
      }
      // A slack has cost 0 and coefficient -1, so cost minus U times coefficient reduces to
      // U[row].
      gradf[p] = U[row];
    } else {
      double s = c[v];
      for (int r = 1; r <= NBIND; ++r) s -= U[r] * grad(IBC[r], v);
      gradf[p] = s;
    }
  }
}

// Sets V to the rate of change of the basic variables that keeps the binding rows satisfied to
// first order when the superbasics move along D. With basic coefficient 2, superbasic coefficient
// 4 and D = 1, V is -2, as 2 * -2 + 4 * 1 = 0.
void Solver::TANGENT() {
  std::vector<double> s(static_cast<size_t>(NBIND) + 1, 0.0);
  for (int i = 1; i <= NBIND; ++i) {
    double sum = 0.0;
    for (int p = 1; p <= NSB; ++p) sum += acoef(i, INBV[p]) * D[p];
    s[i] = sum;
  }
  for (int i = 1; i <= NBIND; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= NBIND; ++j) sum += binv(i, j) * s[j];
    V[i] = -sum;
  }
}

// Two-pass ratio test on V from TANGENT. The first pass finds the largest step psi with bounds
// relaxed by EPS; the second takes, among rows whose true ratio is within psi, the one with the
// largest rate, which gives a better pivot. LV is set only if the resulting step is tiny.
void Solver::DEGTEST() {
  nondegenerate = true;
  double psi = kInf;
  bool moves = false;
  for (int i = 1; i <= NBIND; ++i) {
    const double c = -V[i];
    if (std::fabs(c) <= kZero) continue;
    moves = true;
    const int v = IBV[i];
    const double x = X[v], lo = ALB[v], hi = UB[v];
    double e = c > 0.0 ? (x - lo + EPS * std::max(1.0, std::fabs(lo))) / c
                       : (x - hi - EPS * std::max(1.0, std::fabs(hi))) / c;
    psi = std::min(psi, e);
  }
  if (!moves) return;
  if (IPR >= 5) {
    out("PSI = %e\n", psi);
    for (int i = 1; i <= NBIND; ++i) out("V[%d] = %e\n", i, V[i]);
  }
  int jp = 0;
  double tmax = -1.0, step = 0.0;
  for (int i = 1; i <= NBIND; ++i) {
    const double c = -V[i];
    if (std::fabs(c) < kZero) continue;
    const int v = IBV[i];
    const double tr = (X[v] - (c > 0.0 ? ALB[v] : UB[v])) / c;
    if (IPR >= 5) out("K = %d   TR = %e\n", i, tr);
    if (tr <= psi && std::fabs(c) >= tmax) {
      tmax = std::fabs(c);
      jp = i;
      step = tr;
    }
  }
  if (jp == 0) return;
  if (IPR >= 5) out("JP = %d   TMAX = %e\n", jp, tmax);
  if (IBV[jp] > n) {
    const int k = IBV[jp] - n;
    // CONSBS moved the slack's X onto its bound, so the step is recomputed from the actual
    // constraint value G[k].
    step = ((V[jp] > 0.0 ? UB[n + k] : ALB[n + k]) - G[k]) / V[jp];
  }
  if (step > kDegStep) return;
  nondegenerate = false;
  LV = jp;
}

// Swaps the basic variable of row LV with a superbasic and updates BINV without a new
// factorisation. It needs LV from DEGTEST and at least one superbasic. D may be overwritten as
// scratch and positions in INBV shift, so the direction and reduced gradient must be computed
// again afterwards.
void Solver::CHUZQ() {
  if (IPR >= 5) out("CHUZQ ENTERED\n");
  int s = 1;
  if (NSB > 1) {
    double big = 0.0;
    int jq = 1;
    for (int p = 1; p <= NSB; ++p) {
      double sum = 0.0;
      for (int j = 1; j <= NBIND; ++j) sum += binv(LV, j) * acoef(j, INBV[p]);
      D[p] = sum;
      if (std::fabs(sum) > big) {
        big = std::fabs(sum);
        jq = p;
      }
    }
    if (IPR >= 5) out("CHUZQ  JQ = %d   PIVOT = %e\n", jq, D[jq]);
    double far = -1.0;
    s = jq;
    for (int p = 1; p <= NSB; ++p) {
      // Only pivots of at least a tenth of the largest compete on distance to a bound. For pivots
      // 5, 0.6 and 0.4 the limit is 0.5, so the third is out.
      if (std::fabs(D[p]) < 0.1 * big) continue;
      const int v = INBV[p];
      const double dist = std::min(std::fabs(X[v] - ALB[v]), std::fabs(UB[v] - X[v]));
      if (dist >= far) {
        far = dist;
        s = p;
      }
    }
  }
  const int q = INBV[s];
  if (IPR >= 3) out("VARIABLE %d ENTERING BASIS - SUPERBASIC NO. %d\n", q, s);
  std::vector<double> w(static_cast<size_t>(NBIND) + 1, 0.0);
  for (int i = 1; i <= NBIND; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= NBIND; ++j) sum += binv(i, j) * acoef(j, q);
    w[i] = sum;
  }
  if (IPR >= 5) out("BINV PIVOT = %e\n", 1.0 / w[LV]);
  const double wl = w[LV];
  // Row LV is divided by the pivot first because the elimination in the other rows uses the scaled
  // row.
  for (int j = 1; j <= NBIND; ++j) binv(LV, j) /= wl;
  for (int i = 1; i <= NBIND; ++i) {
    if (i == LV || w[i] == 0.0) continue;
    for (int j = 1; j <= NBIND; ++j) binv(i, j) -= w[i] * binv(LV, j);
  }
  const int leaving = IBV[LV];
  IBV[LV] = q;
  int qcand = q;
  if (q > n)
    for (int r = 1; r <= NBIND; ++r)
      if (IBC[r] == q - n) qcand = n + r;
  ICAND[LV] = qcand;
  // Closing the gap frees position NSB for the leaving variable. If that variable is at a bound,
  // lowering NSB turns the same slot into the first nonbasic one; otherwise it stays superbasic.
  for (int p = s; p < NSB; ++p) {
    INBV[p] = INBV[p + 1];
    IUB[p] = IUB[p + 1];
    ICAND[NBIND + p] = ICAND[NBIND + p + 1];
  }
  INBV[NSB] = leaving;
  ICAND[NBIND + NSB] = leaving;
  int iub = 0;
  if (RELDIFF(X[leaving], UB[leaving]) <= EPS) iub = 1;
  if (RELDIFF(X[leaving], ALB[leaving]) <= EPS) iub = -1;
  IUB[NSB] = iub;
  if (iub != 0) --NSB;
  if (IPR >= 4) {
    for (int p = 1; p <= n; ++p) {
      out("INBV[%d] = %d\n", p, INBV[p]);
      out("IUB[%d] = %d\n", p, IUB[p]);
    }
    for (int i = 1; i <= NBIND; ++i) out("IBV[%d] = %d\n", i, IBV[i]);
    for (int i = 1; i <= NBIND + n; ++i) out("ICAND[%d] = %d\n", i, ICAND[i]);
  }
  if (IPR >= 5) out("CHUZQ COMPLETED");
}

}  // namespace jix::grg2
