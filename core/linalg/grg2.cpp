// The exported GRG2 interface: grg2 (input checks, setup, the solve and its
// cleanup) and the option setters goptD, goptL, goptG, goptP, goptF, gstop.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "linalg/grg2.hpp"

namespace jix::grg2 {

namespace {

// The report file of a solve: opened, or reopened on a stream given by goptF.
FILE *report_open(const char *path, const char *mode) { return std::fopen(path, mode); }
// freopen closes the old file even when the new one cannot be opened, so the caller must replace
// its old pointer with the result.
FILE *report_reopen(const char *path, const char *mode, FILE *f) { return std::freopen(path, mode, f); }
void report_close(FILE *f) { std::fclose(f); }

// Counts whole seconds, so a short solve may report 0.
double wall_seconds() { return static_cast<double>(std::time(nullptr)); }

struct DoubleOption {
  const char *name;
  double OptionCells::*cell;
};
struct IntOption {
  const char *name;
  int OptionCells::*cell;
};

// The names must be lower case, because goptD lowers its argument before comparing.
constexpr DoubleOption kDoubleOptions[] = {
    {"epnewt", &OptionCells::epnewt}, {"epinit", &OptionCells::epinit}, {"epstop", &OptionCells::epstop},
    {"epspiv", &OptionCells::epspiv}, {"epskt", &OptionCells::epskt},   {"ph1eps", &OptionCells::ph1eps},
    {"pstep", &OptionCells::pstep},
};
constexpr IntOption kIntOptions[] = {
    {"ipr", &OptionCells::ipr},           {"nstop", &OptionCells::nstop},       {"itlim", &OptionCells::itlim},
    {"limser", &OptionCells::limser},     {"limeval", &OptionCells::limeval},   {"iquad", &OptionCells::iquad},
    {"kderiv", &OptionCells::kderiv},     {"modcg", &OptionCells::modcg},       {"doscale", &OptionCells::doscale},
    {"maxr", &OptionCells::maxr},         {"maxb", &OptionCells::maxb},         {"ckgrad", &OptionCells::ckgrad},
    {"maximize", &OptionCells::maximize}, {"minimize", &OptionCells::minimize}, {"flush", &OptionCells::flush},
    {"report", &OptionCells::report},
};

// Drops the fraction, so 2.9 gives 2. The negated test also catches a value that is not a number.
// INT_MIN differs from the unset mark -1, so an itlim of 1e12 reaches the input checks and is
// refused there.
int to_int_option(double value) {
  double t = std::trunc(value);
  if (!(t >= static_cast<double>(INT_MIN) && t <= static_cast<double>(INT_MAX))) return INT_MIN;
  return static_cast<int>(t);
}

// Copies the first 10 characters of a name record and terminates them.
void copy_name(char (&dst)[11], const char *src) {
  // strncpy adds no terminator when the source has 10 or more characters, hence the explicit one
  // in the eleventh byte.
  std::strncpy(dst, src, 10);
  dst[10] = '\0';
}

}  // namespace

// Cleanup of a solve, also after its fatal exit; on an unwinding error only
// the state is reset and the stream closed.
void Solver::finish(bool normal, double started) {
  // Options, names and PARSH last for one solve and are dropped here; the GCOMP pointer and a
  // stream from goptF stay for the next.
  if (options_given) {
    reset_cells();
    options_given = false;
    bad_option = false;
  }
  nvarnames = nfunnames = 0;
  parsh = nullptr;
  free_solve();
  if (normal) out("\nTime used is %g seconds.\n", wall_seconds() - started);
  // A stream from goptF is only flushed, since user_stream still refers to it; a file that this
  // solve opened itself is closed.
  if (stream) {
    if (stream == user_stream)
      std::fflush(stream);
    else
      report_close(stream);
  }
  stream = nullptr;
  solving = false;
}

void Solver::solve(int nvars, const double *xlb, const double *xub, int nfuns, int nobj, const double *glb,
                   const double *gub, const char *title, const char *outfile, double *x, int *inform) {
  const double started = wall_seconds();
  // 1. Defaults.
  EPNEWT = 1.0e-6, EPINIT = 1.0e-6, EPSTOP = 1.0e-4, EPSPIV = 1.0e-4, EPSKT = 0.01, PH1EPS = 0.0, PSTEP = 1.0e-8;
  IPR = 1, NSTOP = 3, ITLIM = 10, LIMSER = 10000, LIMEVAL = 0, IQUAD = 0, KDERIV = 0, MODCG = 1, DOSCALE = 0;
  MAXR = nvars, MAXB = std::min(nfuns, kMaxFuns), CKGRAD = 0, FLUSH = 0;
  int report = 1;
  // The sign of nobj chooses the direction and its magnitude the function: -3 minimises function
  // 3, 3 maximises it. The maximize and minimize options can override the direction.
  maxim = nobj > 0;
  // This is the code a failed input check returns, unless the report is switched off, which
  // changes it to -3.
  INFORM = -1;
  stop_request = false;
  nfeval = ngrad = nparsh = 0;
  nnewton = nnewton_iters = nnewton_fail = ncutback = nbndviol = NSEARCH = 0;
  ndoublings = 0;
  newton_last_iters = 0;
  KTERR = 0.0, KTVAR = 0, RELCHG = 0.0, NVIOL = 0, NBIND = 0, NNONB = 0, NSB = 0;
  scale_computed = SCALED = false;

  // 2. Options given for this solve.
  if (options_given) {
    const OptionCells &c = cells;
    // A cell of -1 means not given. The two lines keep EPNEWT no larger than EPINIT: epinit = 1e-8
    // alone lowers EPNEWT to 1e-8, while epnewt = 1e-4 alone raises EPINIT to 1e-4.
    if (c.epinit != -1.0) EPINIT = c.epinit, EPNEWT = std::min(EPINIT, EPNEWT);
    if (c.epnewt != -1.0) EPNEWT = c.epnewt, EPINIT = std::max(EPNEWT, EPINIT);
    if (c.epstop != -1.0) EPSTOP = c.epstop;
    if (c.epspiv != -1.0) EPSPIV = c.epspiv;
    if (c.epskt != -1.0) EPSKT = c.epskt;
    if (c.ph1eps != -1.0) PH1EPS = c.ph1eps;
    if (c.pstep != -1.0) PSTEP = c.pstep;
    auto take = [](int cell, int &dst) {
      if (cell != -1) dst = cell;
    };
    take(c.ipr, IPR), take(c.nstop, NSTOP), take(c.itlim, ITLIM), take(c.limser, LIMSER);
    take(c.limeval, LIMEVAL), take(c.iquad, IQUAD), take(c.kderiv, KDERIV), take(c.modcg, MODCG);
    take(c.doscale, DOSCALE), take(c.maxr, MAXR), take(c.maxb, MAXB), take(c.ckgrad, CKGRAD);
    take(c.flush, FLUSH), take(c.report, report);
    // The order decides conflicts: minimize is read last, so setting both options to 1 minimises.
    if (c.maximize > 0) maxim = true;
    if (c.maximize == 0) maxim = false;
    if (c.minimize > 0) maxim = false;
    if (c.minimize == 0) maxim = true;
  }
  FLUSH = FLUSH == 1 ? 1 : 0;
  // The mode outlives the solve, because goptF opens its file with it.
  open_mode = FLUSH ? "wc" : "w";
  // 3, 4.
  if (parsh) KDERIV = 2;
  NOBJ = std::abs(nobj);

  // 5. Report stream.
  if (report != 0) {
    if (user_stream) {
      // The stream from goptF is redirected to outfile in this solve's mode. user_stream takes the
      // result, null included, so it does not keep a pointer that freopen has closed.
      stream = report_reopen(outfile, open_mode, user_stream);
      user_stream = stream;
    } else {
      stream = report_open(outfile, open_mode);
    }
    if (!stream) {
      *inform = -2;
      return;
    }
    report_header(title);
  } else {
    // With no report, IPR is forced to 0 whatever the ipr option says, which silences the messages
    // that depend on it.
    stream = nullptr;
    IPR = 0;
    INFORM = -3;
  }
  // Set before any user routine can run, so that grg2 refuses a nested call.
  solving = true;

  // Cleanup runs however the solve ends, an error raised in GCOMP included.
  struct Guard {
    // Covers exits by an exception. The ordinary exits disarm it and call finish(true, started)
    // themselves, so cleanup runs once and only they print the time used.
    Solver &s;
    double started;
    bool armed = true;
    ~Guard() {
      if (armed) s.finish(false, started);
    }
  } guard{*this, started};

  // Passes the current INFORM to the caller and cleans up. The caller's x keeps its starting
  // values, since it is written only after the results are reported.
  auto fatal = [&]() {
    if (IPR > 0) out("\n\nFATAL_EXIT:         GRG2 terminated by a FATAL ERROR.  INFORM = %d\n", INFORM);
    *inform = INFORM;
    guard.armed = false;
    finish(true, started);
  };

  // 6. Input checks.
  auto fail = [&](auto... args) {
    if (IPR > 0) out(args...);
    fatal();
  };
  // The two size checks come first because the loops below index the name tables by n and m.
  if (nvars < 1 || nvars > kMaxVars)
    return fail("FATAL ERROR:        nvars = %d < 1 or > Max number of variables = %d\n", nvars, kMaxVars);
  if (nfuns < 1 || nfuns > kMaxFuns)
    return fail("FATAL ERROR:        nfuns = %d < 1 or > Max number of functions = %d\n", nfuns, kMaxFuns);
  n = nvars;
  m = nfuns;
  // Fills in default names after those given by goptL: with two names and n = 4, variables 3 and 4
  // get the default.
  for (int j = 1; j <= n; ++j)
    if (j > nvarnames) std::strcpy(varnames[j], " X    ");
  for (int i = 1; i <= m; ++i)
    if (i > nfunnames) std::strcpy(funnames[i], " G    ");
  if (MAXB < 1 || MAXB > kMaxFuns)
    return fail(
        "FATAL ERROR:        MAXB = %d < 1 or\n                    > Max number of binding constraints = %d\n", MAXB,
        kMaxFuns);
  if (MAXR < 0) return fail("FATAL ERROR:        MAXR = %d < 0\n", MAXR);
  if (NOBJ < 1 || NOBJ > nfuns) return fail("FATAL ERROR:        NOBJ = %d < 1 or > nfuns\n", NOBJ);
  // Written as a negated comparison so that a bound that is not a number is refused as well; equal
  // bounds pass and fix the variable.
  for (int j = 1; j <= nvars; ++j)
    if (!(xlb[j] <= xub[j]))
      return fail("FATAL ERROR IN VARIABLE BOUNDS:  xub[%d] = %g < xlb[%d] = %g\n", j, xub[j], j, xlb[j]);
  // The objective's bounds are not checked, as they are replaced by infinite ones below.
  for (int i = 1; i <= nfuns; ++i)
    if (i != NOBJ && !(glb[i] <= gub[i]))
      return fail("FATAL ERROR IN FUNCTION BOUNDS:  gub[%d] = %g < glb[%d] = %g\n", i, gub[i], i, glb[i]);
  const struct {
    const char *name;
    double value;
  } open_unit[] = {{"EPNEWT", EPNEWT}, {"EPINIT", EPINIT}, {"EPSTOP", EPSTOP}, {"EPSPIV", EPSPIV}};
  for (const auto &t : open_unit)
    if (!(t.value > 0.0 && t.value < 1.0))
      return fail("FATAL ERROR:        %s = %g. Either <= 0 or >= 1\n", t.name, t.value);
  if (!(EPSKT >= 0.0)) return fail("FATAL ERROR:        EPSKT = %g. Either < 0\n", EPSKT);
  if (!(PH1EPS >= 0.0 && PH1EPS < 1.0)) return fail("FATAL ERROR:        PH1EPS = %g. Either < 0 or >= 1\n", PH1EPS);
  if (NSTOP < 2) return fail("FATAL ERROR:        NSTOP = %d < 2\n", NSTOP);
  if (ITLIM < 1) return fail("FATAL ERROR:        ITLIM = %d < 1\n", ITLIM);
  if (LIMSER < 0) return fail("FATAL ERROR:        LIMSER = %d < 0\n", LIMSER);
  if (LIMEVAL < 0) return fail("FATAL ERROR:        LIMEVAL = %d < 0\n", LIMEVAL);
  if (IPR < 0 || IPR > 6) return fail("FATAL ERROR:        IPR = %d < 1 or > 6\n", IPR);
  if (!(PSTEP >= 0.0)) return fail("FATAL ERROR:        PSTEP = %g < 0.0\n", PSTEP);
  if (IQUAD != 0 && IQUAD != 1) return fail("FATAL ERROR:        IQUAD = %d  MUST BE 0 OR 1\n", IQUAD);
  if (KDERIV < 0 || KDERIV > 2) return fail("FATAL ERROR:        KDERIV = %d MUST BE 0, 1 OR 2\n", KDERIV);
  if (KDERIV == 2 && !parsh)
    return fail(
        "FATAL ERROR:        KDERIV = %d, but PARSH function has not been provided\n                    You "
        "must use goptP to pass the name of your PARSH function\n                    to GRG2 prior to "
        "calling GRG2\n",
        KDERIV);
  if (CKGRAD < 0 || CKGRAD > 2) return fail("FATAL ERROR:        ICKGR = %d MUST BE >= 0 and <= 2\n", CKGRAD);
  if (MODCG < 1 || MODCG > 5) return fail("FATAL ERROR:        MODCG = %d  > 5 OR < 1\n", MODCG);
  if (!gcomp)
    return fail(
        "FATAL ERROR:        GCOMP function has not been provided\n                    You must use goptG "
        "to pass the name of your GCOMP function\n                    to GRG2 prior to calling GRG2\n");
  // goptD cannot report an unknown name itself; it records the name, and the solve stops here.
  if (bad_option) return fail("FATAL ERROR:        Invalid option = %s for goptD\n", bad_name);

  // 7. Sizes and tolerances.
  report_problem();
  MAXRP = std::min(MAXR, n);
  bw = std::max(MAXB, n) + 1;
  EPS = EPINIT;

  // 8. Storage.
  const long r_size = static_cast<long>(MAXRP + 1) * (MAXRP + 2) / 2;
  const long binv_size = static_cast<long>(MAXB + 1) * bw;
  const long grad_size = static_cast<long>(m + 1) * (n + 1);
  try {
    size_solve();
  } catch (const std::bad_alloc &) {
    return fatal();
  }
  // Each large array has its own handler so that the message can name it and its size.
  try {
    R.assign(static_cast<size_t>(r_size), 0.0);
  } catch (const std::bad_alloc &) {
    return fail(
        "FATAL ERROR:        Unable to allocate storage for r,\n                    Number of double units "
        "required is %ld\n",
        r_size);
  }
  try {
    BINV.assign(static_cast<size_t>(binv_size), 0.0);
  } catch (const std::bad_alloc &) {
    return fail(
        "FATAL ERROR:        Unable to allocate storage for binv,\n                    Number of double units "
        "required is %ld\n",
        binv_size);
  }
  try {
    GRAD.assign(static_cast<size_t>(grad_size), 0.0f);
  } catch (const std::bad_alloc &) {
    return fail(
        "FATAL ERROR:        Unable to allocate storage for grad,\n                    Number of float units "
        "required is %ld\n",
        grad_size);
  }

  // 9. Bounds of the internal variables.
  for (int j = 1; j <= n; ++j) {
    // The bounds of the n variables come first and those of function i follow at n + i.
    ALB[j] = xlb[j];
    UB[j] = xub[j];
    FIXED[j] = xlb[j] == xub[j];
  }
  for (int i = 1; i <= m; ++i) {
    if (i == NOBJ) {
      ALB[n + i] = -kInf;
      UB[n + i] = kInf;
      CTYPE[i] = 0;
      continue;
    }
    ALB[n + i] = glb[i];
    UB[n + i] = gub[i];
    // Type 0 is unbounded, 1 an equality and 2 a function with at least one finite bound;
    // one-sided limits therefore count as type 2.
    if (glb[i] == -kInf && gub[i] == kInf)
      CTYPE[i] = 0;
    else if (glb[i] == gub[i])
      CTYPE[i] = 1;
    else
      CTYPE[i] = 2;
  }

  // 10. Starting point inside the bounds.
  for (int j = 1; j <= n; ++j) {
    double v = x[j];
    if (v < xlb[j]) {
      if (IPR > 0) {
        out("\nWarning:  variable %d, with initial value = %g\n", j, v);
        out("          has been changed to lower bound = %g.\n\n", xlb[j]);
      }
      v = xlb[j];
    } else if (v > xub[j]) {
      if (IPR > 0) {
        out("\nWarning:  variable %d, with initial value = %g\n", j, v);
        out("          has been changed to upper bound = %g.\n\n", xub[j]);
      }
      v = xub[j];
    }
    // XINIT keeps the clamped start, because X is set from it again after the derivative check.
    XINIT[j] = v;
    X[j] = v;
  }

  // 11.
  if (IPR > 1 || (IPR > 0 && options_given)) report_parameters();

  // 12. Derivative check.
  INFORM = 10;
  if (CKGRAD > 0 && parsh) {
    CHECKDERIV(n, m, X.data(), G.data(), GRAD.data());
    // INFORM was set to 10 just before, so a negative value here was stored during the check and
    // ends the solve as fatal.
    if (INFORM < 0) return fatal();
    if (limit_reached()) {
      INFORM = 9;
      return fatal();
    }
  }
  if (stop_request) {
    INFORM = 8;
    return fatal();
  }

  // 13. Starting point, then the optimisation.
  for (int j = 1; j <= n; ++j) X[j] = XINIT[j];
  FUNEVAL(G.data(), X.data());
  for (int i = 1; i <= m; ++i) G0[i] = G[i];
  report_start();
  // The sign changes only after G0 and the starting report have taken the user's value; the
  // iterations then work on the negated objective when maximising.
  if (maxim) G[NOBJ] = -G[NOBJ];
  // A limit or stop request at this point is not fatal, unlike during the derivative check: the
  // starting point is reported and returned in x.
  if (limit_reached()) {
    INFORM = 9;
  } else if (stop_request) {
    INFORM = 8;
  } else {
    ITERATE();
    if (INFORM < 0) return fatal();
  }

  // 14. Results.
  report_final();
  report_summary();
  for (int j = 1; j <= n; ++j) x[j] = X[j];

  // 15.
  *inform = INFORM;
  guard.armed = false;
  finish(true, started);
}

}  // namespace jix::grg2

using jix::grg2::st;

extern "C" {

void grg2(int nvars, double *xlb, double *xub, int nfuns, int nobj, double *glb, double *gub, char *title,
          char *outfile, double *x, int *inform) {
  // One solve at a time: a call from inside a running solve (through the
  // user's routine) is refused without touching the running one.
  if (st.solving) {
    *inform = -3;
    return;
  }
  st.solve(nvars, xlb, xub, nfuns, nobj, glb, gub, title ? title : "", outfile ? outfile : "", x, inform);
}

void goptD(char *name, double value) {
  // Lowers the name in the caller's own buffer, which must therefore be writable. The unsigned
  // char cast keeps negative characters out of tolower, where they are undefined.
  for (char *c = name; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  st.options_given = true;
  // Cancels the options set so far, including a recorded unknown name.
  if (std::strcmp(name, "default") == 0) {
    st.reset_cells();
    st.bad_option = false;
    st.options_given = false;
    return;
  }
  for (const auto &o : jix::grg2::kDoubleOptions)
    if (std::strcmp(name, o.name) == 0) {
      st.cells.*o.cell = value;
      return;
    }
  for (const auto &o : jix::grg2::kIntOptions)
    if (std::strcmp(name, o.name) == 0) {
      st.cells.*o.cell = jix::grg2::to_int_option(value);
      return;
    }
  // A later unknown name replaces an earlier one, so the solve reports the last.
  st.bad_option = true;
  jix::grg2::copy_name(st.bad_name, name);
}

// Names are records of 11 bytes counted from 1: name k starts at byte 11 * k, and the first 11
// bytes are not read. A negative count leaves that table alone, zero restores the defaults, and a
// count above the maximum is cut to it.
void goptL(int nvarnames, char *varnames, int nfunnames, char *funnames) {
  if (nvarnames >= 0) {
    const int count = std::min(nvarnames, jix::grg2::kMaxVars);
    for (int k = 1; k <= count; ++k) jix::grg2::copy_name(st.varnames[k], varnames + 11 * k);
    st.nvarnames = count;
  }
  if (nfunnames >= 0) {
    const int count = std::min(nfunnames, jix::grg2::kMaxFuns);
    for (int k = 1; k <= count; ++k) jix::grg2::copy_name(st.funnames[k], funnames + 11 * k);
    st.nfunnames = count;
  }
}

void goptG(JIX_GRG2_GCOMP gcomp) { st.gcomp = gcomp; }

// Has to be called again before each solve that uses it. While it is set, it forces KDERIV to 2
// over the kderiv option.
void goptP(JIX_GRG2_PARSH parsh) { st.parsh = parsh; }

// Replaces any stream given before. If the file cannot be opened, user_stream is null and the next
// solve opens outfile itself.
void goptF(char *path) {
  if (st.user_stream) jix::grg2::report_close(st.user_stream);
  st.user_stream = jix::grg2::report_open(path, st.open_mode);
}

// Only raises a flag that the solve tests between its stages. The solve clears it at the start, so
// a call made before grg2 has no effect.
void gstop(void) { st.stop_request = true; }

}  // extern "C"
