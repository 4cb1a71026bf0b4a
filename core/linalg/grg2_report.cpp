// The GRG2 report: header, problem and parameter blocks, starting values,
// iteration log, termination messages, final results and summary. Everything
// goes to the report stream and only while one is open.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <ctime>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

// The local date and time in the C library's 24-character form, with its
// newline.
const char *local_time_text() {
  std::time_t now = std::time(nullptr);
  // The buffer is shared between calls: the returned text is valid until the next call overwrites
  // it.
  static char text[32];
  std::tm parts{};
  localtime_r(&now, &parts);
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &parts);
  return text;
}

double rd(double a, double b) { return RELDIFF(a, b); }

// The column positions follow the printf widths in report_final, so headings and row formats must
// be changed together.
constexpr const char *kFunctionsHeading =
    "\n\n                              Final Results \n"
    "\nFunctions:"
    "\n                                                    Distance"
    "\n                  Initial      Final                  from        Lagrange"
    "\nNo.    Name        Value       Value      Status     Nearest     Multiplier"
    "\n                                                      Bound"
    "\n___ __________   _________  ___________ __________  __________   ____________\n";

constexpr const char *kVariablesHeading =
    "\n\n\nVariables:"
    "\n                                                       Distance"
    "\n                   Initial      Final                    from        Reduced"
    "\nNo.     Name        Value       Value      Status       Nearest      Gradient"
    "\n                                                         Bound"
    "\n___ __________    _________  ___________  ________    __________    __________\n";

// Matches the field widths in report_logline; the last column carries the T mark of a degenerate
// step.
constexpr const char *kLogHeading =
    "\nItn    Objective  Binding  Super   Infeas  Norm of   Hessian     Step   Degen\n"
    "No.    Function   Constrs  Basics  Constr  Red.Grad  Cond.No.    Size   Step \n"
    "___    _________  _______  ______  ______  ________  ________   ______  _____\n";

}  // namespace

// Without a stream it returns before formatting, so callers need no test of their own. Their
// arguments are evaluated all the same, and must fit the format as with printf.
void Solver::out(const char *fmt, ...) {
  if (!stream) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stream, fmt, ap);
  va_end(ap);
  // Flushing after each message keeps the report complete up to the last line if the program ends
  // early.
  if (FLUSH) std::fflush(stream);
}

void Solver::report_header(const char *title) {
  // The date text brings its own newline, so the one in the format leaves an empty line before the
  // title.
  out("%s Report:  Date %s\nProblem Title:      %s\n\n", kBanner, local_time_text(), title);
}

void Solver::report_problem() {
  out("Problem Parameters: \n\n");
  out("Number of variables is   %d\n", n);
  out("Number of functions is   %d\n", m);
  out(maxim ? "Objective function will be MAXimized\n" : "Objective function will be MINimized\n");
}

void Solver::report_parameters() {
  out("\n\nGRG2 Parameters: \n\n");
  out("EPNEWT = %g,     EPINIT = %g,     EPSTOP = %g,\n", EPNEWT, EPINIT, EPSTOP);
  out("EPSKT  = %g,     EPSPIV = %g,     PH1EPS = %g,\n\n", EPSKT, EPSPIV, PH1EPS);
  out("NSTOP  = %6d,     ITLIM  = %6d,     LIMSER = %6d,\n", NSTOP, ITLIM, LIMSER);
  out("LIMEVAL= %6d,     DOSCALE= %6d,     IPR    = %6d\n\n", LIMEVAL, DOSCALE, IPR);
  out(IQUAD == 1 ? "Quadratic extrapolation will be used for initial estimates of basics.\n"
                 : "Tangent vectors will be used for initial estimates of basics.\n");
  if (KDERIV == 0)
    out("Forward differences with step size  PSTEP = %g  will be used.\n", PSTEP);
  else if (KDERIV == 1)
    out("Central differences with step size  PSTEP = %g  will be used.\n", PSTEP);
  else
    out("User supplied PARSH subroutine will be used to compute derivatives.\n");
  // Announced only when a derivative routine is present as well as requested for checking.
  if (CKGRAD > 0 && parsh)
    out("User supplied PARSH will be checked against numerical approximations.\n     CKGRAD = %3d\n", CKGRAD);
  out("Maximum size of Hessian is MAXR = %d\n", MAXRP);
  out("Maximum number of binding constraints is MAXB = %d\n", MAXB);
  // A zero limit on the Hessian size is what selects the conjugate gradient method.
  if (MAXRP > 0)
    out("Variable metric method, BFGS, will be used.\n\n");
  else
    out("Conjugate gradient method, MODCG = %d, will be used.\n\n", MODCG);
}

// Prints the starting point from G0 and XINIT next to the bounds, functions first and then
// variables.
void Solver::report_start() {
  out("\n\n                              Starting Values \n\n");
  out("Functions: \n\n");
  out("      Function                     Initial        Lower          Upper\n");
  out("No.     Name     Status  Type       Value         Bound          Bound\n");
  out("___ __________   ______  ____    __________    __________     __________\n");
  for (int i = 1; i <= m; ++i) {
    const double g = G0[i], lo = ALB[n + i], hi = UB[n + i];
    // Compares with the infinity markers exactly, which works because scaling leaves them
    // untouched.
    const bool has_lo = lo != -kInf, has_hi = hi != kInf;
    // The type follows from the bounds alone, apart from the objective: a lower bound of 0 without
    // an upper one gives GE, two equal bounds give EQ, two different finite ones RNGE.
    const char *type, *status = "    ";
    if (i == NOBJ)
      type = "OBJ ";
    else if (lo == hi)
      type = "EQ  ";
    else if (!has_lo && !has_hi)
      type = "NA  ";
    else if (!has_hi)
      type = "GE  ";
    else if (!has_lo)
      type = "LE  ";
    else
      type = "RNGE";
    // Asterisks mark a constraint that the starting point violates. The tests use EPINIT, the
    // tolerance of the first phase.
    if (CTYPE[i] == 1) {
      status = rd(g, lo) <= EPINIT ? "EQ  " : "****";
    } else if (CTYPE[i] == 2) {
      // Closeness to a bound is tested before violation, so a value just beyond its limit still
      // reads as being on it. With an upper bound of 100 and EPINIT = 0.001, the violation test
      // begins to hold above 100.1.
      if (rd(g, hi) <= EPINIT)
        status = "UL  ";
      else if (rd(lo, g) <= EPINIT)
        status = "LL  ";
      else if (g > hi + EPINIT * std::max(std::fabs(hi), 1.0) || g < lo - EPINIT * std::max(std::fabs(lo), 1.0))
        status = "****";
    }
    // A missing bound is printed as NONE, which needs its own format for each combination.
    // Functions without a constraint show no bounds.
    if (i == NOBJ || CTYPE[i] == 0)
      out("%3d%11s   %3s    %4s %12.6g \n", i, funnames[i], status, type, g);
    else if (has_lo && has_hi)
      out("%3d%11s   %3s    %4s %12.6g%15.6g%15.6g\n", i, funnames[i], status, type, g, lo, hi);
    else if (!has_lo)
      out("%3d%11s   %3s    %4s %12.6g         NONE %15.6g\n", i, funnames[i], status, type, g, hi);
    else
      out("%3d%11s   %3s    %4s %12.6g%15.6g        NONE\n", i, funnames[i], status, type, g, lo);
  }
  out("\n\n\nVariables:\n\n");
  out("      Variable                     Initial        Lower          Upper\n");
  out("No.     Name     Status             Value         Bound          Bound\n");
  out("___ __________   ______          __________     __________    __________\n");
  for (int j = 1; j <= n; ++j) {
    const double x = XINIT[j], lo = ALB[j], hi = UB[j];
    const bool has_lo = lo != -kInf, has_hi = hi != kInf;
    const char *status = "    ";
    // These comparisons are exact. They run in order, so a fixed variable that starts on its lower
    // bound shows LL rather than FX.
    if (x == lo)
      status = "LL  ";
    else if (x == hi)
      status = "UL  ";
    else if (FIXED[j])
      status = "FX  ";
    // A variable without bounds shows FREE in place of the status found above.
    if (!has_lo && !has_hi)
      out("%3d%11s    %4s        %13.6g        NONE           NONE\n", j, varnames[j], "FREE", x);
    else if (has_lo && has_hi)
      out("%3d%11s    %4s        %13.6g  %13.6g  %12.6g\n", j, varnames[j], status, x, lo, hi);
    else if (has_lo)
      out("%3d%11s    %4s        %13.6g  %13.6g        NONE\n", j, varnames[j], status, x, lo);
    else
      out("%3d%11s    %4s        %13.6g         NONE  %12.6g\n", j, varnames[j], status, x, hi);
  }
  out("\n\n");
}

void Solver::report_logline(double stepsize) {
  // The heading comes before the first line and again after every 25 lines.
  if (log_lines % 25 == 0) out("%s", kLogHeading);
  ++log_lines;
  // A scaled objective was divided by its factor and a maximized one is held negated; both are
  // undone here, so the log shows user units.
  double obj = G[NOBJ] * (SCALED ? SCALE[n + NOBJ] : 1.0) * objsign();
  // With more superbasics than MAXRP the condition number is shown as 0.
  double cond = NSB > MAXRP ? 0.0 : COND;
  if (DEGEN)
    out("%3d %12.5g    %3d     %3d     %3d %10.2g %10.2g %8.2g     T \n", NSEARCH, obj, NBIND, NSB, NVIOL, KTERR,
        cond, stepsize);
  else
    out("%3d %12.5g    %3d     %3d     %3d %10.2g %10.2g %8.2g\n", NSEARCH, obj, NBIND, NSB, NVIOL, KTERR, cond,
        stepsize);
}

// Prints the message for INFORM. The two successful endings need IPR above 1, the failures only
// above 0, and a code not listed, such as a negative one, prints nothing.
void Solver::report_termination() {
  switch (INFORM) {
    case 0:
      if (IPR > 1)
        out("\n\n**** Termination criterion met:\n                 Kuhn-Tucker conditions are satisfied\n"
            "                 to within %g for the current variable values.\n"
            "                 This factor is achieved for variable number %d\n"
            "                 Relative change in the objective function value\n"
            "                 is %9.2g for the last iteration.\n                 INFORM = %d\n\n",
            KTERR, KTVAR, RELCHG, 0);
      break;
    case 1:
      if (IPR > 1)
        out("\n\n**** Termination criterion met:\n                 Relative change in the objective function value\n"
            "                 less than %g for %d consecutive iterations\n"
            "                 Kuhn-Tucker conditions are satisfied to\n"
            "                 within %9.2g for the current variable values.\n"
            "                 This factor is achieved for variable number %d\n                 INFORM = %d\n\n",
            EPSTOP, NSTOP, KTERR, KTVAR, 1);
      break;
    case 2:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 All remedies have failed to find a better "
            "point.\n                 Optimization process terminated\n                 INFORM = %d\n\n",
            2);
      break;
    case 3:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Maximum number of one-dimensional searches,\n"
            "                 LIMSER = %d, exceeded. Optimization process terminated\n                 INFORM = "
            "%d\n\n",
            LIMSER, 3);
      break;
    // SEARCH sets ndoublings back to its limit before reporting this ending, so the number shown
    // is the count of doublings actually made.
    case 4:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Solution is unbounded.  The objective "
            "function "
            "is improving\n                 after doubling step %d times.  Optimization process terminated\n"
            "                 INFORM = %d\n\n",
            ndoublings, 4);
      break;
    // ITERATE sets this code in place of the original reason when violations remain at the end.
    case 5:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Feasible point not found.\n"
            "                 INFORM = %d\n\n",
            5);
      break;
    // ndegen still holds the count that reached the limit, since it is cleared only by a new phase
    // or a nondegenerate step.
    case 6:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Degenerate for %d steps.  Probably cycling.\n"
            "                 INFORM = %d\n\n",
            ndegen, 6);
      break;
    case 7:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Function values appear to be noisy and "
            "nonsmooth.\n                 INFORM = %d\n\n",
            7);
      break;
    case 8:
      if (IPR > 0) out("\n\n**** Optimization stopped by user request:\n                 INFORM = %d\n\n", 8);
      break;
    case 9:
      if (IPR > 0)
        out("\n\n**** Termination criterion failed:\n                 Maximum number of function evaluations,\n"
            "                 LIMEVAL = %d, exceeded. Optimization process terminated\n                 INFORM = "
            "%d\n\n",
            LIMEVAL, 9);
      break;
    default: break;
  }
}

// Reads the basis lists, multipliers and reduced gradients as the last iteration left them, so it
// belongs after ITERATE and before anything rebuilds them.
void Solver::report_final() {
  // The tolerance in force at the end decides which values count as lying on a bound.
  const double tol = EPS;
  const bool phase1 = NVIOL > 0;
  // A maximization is solved as the minimization of the negated objective, so multipliers and
  // reduced gradients change sign for the user. While infeasible they belong to the infeasibility
  // objective and keep their sign.
  const double flip = (maxim && !phase1) ? -1.0 : 1.0;
  const double gobj = G[NOBJ] * objsign();
  out("%s", kFunctionsHeading);
  for (int i = 1; i <= m; ++i) {
    // Repeats the heading before rows 31, 62 and so on, for long problems.
    if (i % 31 == 0) out("%s", kFunctionsHeading);
    const double g = i == NOBJ ? gobj : G[i];
    const double lo = ALB[n + i], hi = UB[n + i];
    // The objective has no bound to measure against, so its row ends after the value.
    if (i == NOBJ) {
      out("%3d%11s%12.5g%13.5g  %9s\n", i, funnames[i], G0[i], g, "Objective");
      continue;
    }
    const char *status, *tag = "  ";
    double dist = 0.0;
    if (CTYPE[i] == 0) {
      status = "Ignored  ";
    } else if (CTYPE[i] == 1) {
      status = "Equality ";
    } else if (rd(g, hi) <= tol) {
      // Closeness is tested before violation, so the distance here can be slightly negative,
      // within the tolerance.
      status = "UpperBnd ", dist = hi - g, tag = ":U";
    } else if (rd(g, lo) <= tol) {
      status = "LowerBnd ", dist = g - lo, tag = ":L";
    } else if (g < lo) {
      // Violated bounds show a negative distance: a value of 2 under a lower bound of 5 prints -3.
      status = "VIOLATED ", dist = g - lo, tag = ":L";
    } else if (g > hi) {
      status = "VIOLATED ", dist = hi - g, tag = ":U";
    } else {
      status = "Free     ";
      // Picks the nearer bound. With bounds 0 and 10 a value of 7 lies 7 from the lower and 3 from
      // the upper, so 3 is printed with :U.
      if (g - lo > hi - g)
        dist = hi - g, tag = ":U";
      else
        dist = g - lo, tag = ":L";
    }
    // Multipliers are stored by position in the list of binding constraints, so the function's row
    // must be looked up first. A function not in the list gets no multiplier.
    int row = 0;
    for (int r = 1; r <= NBIND; ++r)
      if (IBC[r] == i) row = r;
    if (row)
      out("%3d%11s%12.5g%13.5g  %9s %10.3g%3s %12.5g\n", i, funnames[i], G0[i], g, status, dist, tag, U[row] * flip);
    else
      out("%3d%11s%12.5g%13.5g  %9s %10.3g%3s\n", i, funnames[i], G0[i], g, status, dist, tag);
  }
  out("%s", kVariablesHeading);
  // The reduced gradients were left in scaled units if scaling was used, although X itself has
  // been converted back.
  const bool scaled_run = DOSCALE && scale_computed;
  for (int j = 1; j <= n; ++j) {
    if (j % 31 == 0) out("%s", kVariablesHeading);
    const double x = X[j], lo = ALB[j], hi = UB[j];
    const char *status = "NonBasic ";
    int pos = 0;
    bool basic = false;
    // The first NBIND entries of IBV are the basics; slacks among them have numbers above n and
    // match no variable.
    for (int r = 1; r <= NBIND; ++r)
      if (IBV[r] == j) basic = true;
    if (basic) {
      status = "Basic    ";
    } else {
      for (int p = 1; p <= n; ++p)
        if (INBV[p] == j) pos = p;
      // The first NSB positions of INBV hold the superbasics, the later ones the nonbasic
      // variables.
      if (pos >= 1 && pos <= NSB) status = "SupBasic ";
    }
    // Exactly one of the two gets set: btext for a named state, tag when a distance is printed.
    // The format is chosen by that further down.
    const char *btext = nullptr, *tag = nullptr;
    double dist = 0.0;
    if (FIXED[j])
      btext = "Fixed    ";
    else if (rd(hi, x) <= tol)
      btext = "UpperBnd ";
    else if (rd(lo, x) <= tol)
      btext = "LowerBnd ";
    else if (lo == -kInf && hi == kInf)
      btext = "No Bound ";
    else if (x - lo > hi - x)
      dist = hi - x, tag = ":U";
    else
      dist = x - lo, tag = ":L";
    // Basic variables follow from the constraints and have no reduced gradient of their own.
    const bool has_rg = !basic && pos > 0;
    double rg = 0.0;
    if (has_rg) {
      // The same relative measure as in KTERROR: a gradient of 0.5 with x = 4 and an objective of
      // 100 gives 0.02.
      rg = GRADF[pos] * std::max(std::fabs(x), 1.0) / std::max(std::fabs(gobj), 1.0) * flip;
      // The scaled gradient was divided by the variable's and the objective's factor. With factors
      // 10 and 2 a scaled 0.3 becomes 6 in user units.
      if (scaled_run) rg *= SCALE[j] * SCALE[n + NOBJ];
    }
    if (has_rg && tag)
      out("%3d %10s %12.5g%13.5g %10s %11.4g%3s %11.3g\n", j, varnames[j], XINIT[j], x, status, dist, tag, rg);
    else if (has_rg)
      out("%3d %10s %12.5g%13.5g %10s  %11s   %11.3g\n", j, varnames[j], XINIT[j], x, status, btext, rg);
    else if (tag)
      out("%3d %10s %12.5g%13.5g %10s %11.4g%3s\n", j, varnames[j], XINIT[j], x, status, dist, tag);
    else
      out("%3d %10s %12.5g%13.5g %10s  %11s\n", j, varnames[j], XINIT[j], x, status, btext);
  }
}

// Closes the report with the objective, the reason for stopping and, for IPR above 1, the settings
// and counters.
void Solver::report_summary() {
  out("\n\n                              Summary \n");
  out(maxim ? "\nMAXimized objective function value is  %g" : "\nMINimized objective function value is  %g",
      G[NOBJ] * objsign());
  out("\nTermination:  INFORM = %d", INFORM);
  // Shared by the endings 0, 3, 7, 8 and 9. It takes two doubles, first the gradient error and
  // then the relative change, and the calls must keep that order.
  static const char *const kKtTail =
      "\n              Kuhn-Tucker conditions are satisfied to\n              within %9.2g for the current variable "
      "values.\n              Relative change in the objective function value\n              is %9.2g for the last "
      "iteration.";
  switch (INFORM) {
    case 0: out(kKtTail, KTERR, RELCHG); break;
    // Has its own wording because here the stalled objective, not the gradient error, ended the
    // run.
    case 1:
      out("\n              Relative change in the objective function value\n              less than %9.2g for %d "
          "consecutive iterations.\n              Kuhn-Tucker conditions are satisfied to\n              within "
          "%9.2g for the current variable values.",
          EPSTOP, NSTOP, KTERR);
      break;
    case 2: out("\nFAILURE:      All remedies have failed to find a better point."); break;
    case 3:
      out("\nFAILURE:      Maximum number of one-dimensional searches,\n              LIMSER = %d, exceeded.",
          LIMSER);
      out(kKtTail, KTERR, RELCHG);
      break;
    case 4:
      out("\nFAILURE:      Solution is unbounded.  The objective function is improving\n              after "
          "doubling "
          "step %d times.\n              Optimization process terminated",
          ndoublings);
      break;
    case 5: out("\nFAILURE:      Feasible point not found.\n              Optimization process terminated"); break;
    case 6: out("\nFAILURE:      Basis is degenerate.\n              Optimization process terminated"); break;
    case 7:
      out("\nFAILURE:      Function values appear to be noisy and nonsmooth.\n              Optimization process "
          "terminated.");
      out(kKtTail, KTERR, RELCHG);
      break;
    case 8:
      out("\nFAILURE:      Process terminated by user request.");
      out(kKtTail, KTERR, RELCHG);
      break;
    case 9:
      out("\nFAILURE:      Maximum number of function evaluations reached.");
      out(kKtTail, KTERR, RELCHG);
      break;
    default: break;
  }
  out("\nNumber of function evaluations  %d\n", nfeval);
  if (parsh) out("Number of calls to user provided PARSH  %d\n", nparsh);
  if (IPR > 1) {
    out(IQUAD == 1 ? "\nQuadratic extrapolation used." : "\nTangent vectors and linear extrapolation used.");
    if (MAXRP > 0)
      out("\nVariable metric method, DFP, used.");
    else
      out("\nConjugate gradient method, modcg = %d, used.", MODCG);
    if (KDERIV == 0)
      out("\nForward diff PARSH used with  DELTA = %g", PSTEP);
    else if (KDERIV == 1)
      out("\nCentral diff PARSH used with  DELTA = %g", PSTEP);
    else
      out("\nUser supplied PARSH subroutine used.");
    out("\nEPNEWT = %g,     EPINIT = %g,     EPSTOP = %g,", EPNEWT, EPINIT, EPSTOP);
    out("\nEPSPIV = %g,     PH1EPS = %g", EPSPIV, PH1EPS);
    out("\nNumber of one-dimensional searches  %d", NSEARCH);
    // The guard covers a run without Newton calls, such as one where no constraint was ever
    // binding; 12 iterations in 5 calls print 2.4.
    out("\nNewton calls  %d;    Newton Iterations  %d;    Average = %g", nnewton, nnewton_iters,
        nnewton > 0 ? static_cast<double>(nnewton_iters) / nnewton : 0.0);
    out("\nFunction evaluations  %d", nfeval);
    out("\nGradient evaluations  %d", ngrad);
    // SEARCH counts here the steps that ended on a bound of a basic variable or of a constraint's
    // slack.
    out("\nNumber of times a basic variable violated a bound  %d", nbndviol);
    // Counts failed solves in NEWTONBASICS. Backups that REDOBJ gives up by itself are not
    // included.
    out("\nNumber of times Newton failed to converge  %d", nnewton_fail);
    // Counts only failures while SEARCH is still shrinking its first step; a failure during
    // doubling ends the search without a cutback.
    out("\nNumber of times stepsize cut back due to Newton failure  %d", ncutback);
  }
}

}  // namespace jix::grg2
