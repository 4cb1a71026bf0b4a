// The GRG2 optimiser's process-global state and the routines that share it.
//
// One object holds everything: the option cells and registrations that the
// interface functions set, and the problem, basis, iteration and bookkeeping
// state of one solve. The routines are its members so that they read the state
// by the names the algorithm uses. All arrays are 1-based (element 0 unused).
//
// Modules: grg2_state.cpp (options, state, relative differences, scaled
// function evaluation, phase-1 objective), grg2_deriv.cpp (Jacobian, scaling,
// derivative check), grg2_report.cpp (the report), grg2_basis.cpp (binding
// set, basis, reduced gradient), grg2_search.cpp (search direction),
// grg2_line.cpp (one-dimensional search), grg2_main.cpp (main iteration) and
// grg2.cpp (the exported interface).
#pragma once

#include <cstdio>
#include <vector>

#include "jix_export.h"

namespace jix::grg2 {

constexpr int kMaxVars = 1000;
constexpr int kMaxFuns = 1001;
constexpr double kInf = 1.0e30;       // an absent bound, compared exactly
constexpr double kZero = 1.0e-15;     // zero threshold of values and pivots
constexpr double kZeroDen = 1.0e-30;  // zero threshold of the interpolation denominator
constexpr double kDegStep = 1.0e-6;   // largest degenerate step
constexpr const char *kBanner = "GRG232 97.06";

// One cell per option name of goptD; -1 means unset.
struct OptionCells {
  double epnewt, epinit, epstop, epspiv, epskt, ph1eps, pstep;
  int ipr, nstop, itlim, limser, limeval, iquad, kderiv, modcg, doscale, maxr, maxb, ckgrad, maximize, minimize,
      flush, report;
};

double RELDIFF(double a, double b);
double MAXRELDIFF(const double *x, const double *y, int k);

struct Solver {
  Solver() { reset_cells(); }

  // ---- Interface state (kept between solves) ----
  OptionCells cells{};
  bool options_given = false;
  bool bad_option = false;
  char bad_name[11] = {};
  JIX_GRG2_GCOMP gcomp = nullptr;
  JIX_GRG2_PARSH parsh = nullptr;
  char varnames[kMaxVars + 1][11] = {};
  char funnames[kMaxFuns + 1][11] = {};
  int nvarnames = 0, nfunnames = 0;
  bool stop_request = false;
  FILE *stream = nullptr;       // the report stream of the running solve
  FILE *user_stream = nullptr;  // the stream supplied by goptF
  const char *open_mode = "w";
  bool solving = false;
  bool cg_message_pending = true;  // the conjugate-gradient method has not been named yet

  // ---- Parameters of the solve ----
  double EPNEWT, EPINIT, EPSTOP, EPSTOP_USER, EPSPIV, EPSKT, PH1EPS, PSTEP;
  int IPR, NSTOP, ITLIM, LIMSER, LIMEVAL, IQUAD, KDERIV, MODCG, DOSCALE, MAXR, MAXB, CKGRAD, FLUSH;
  int MAXRP;  // the effective Hessian limit min(MAXR, n)
  bool maxim = false;
  double EPS;

  // ---- Problem ----
  int n = 0, m = 0, NOBJ = 0;
  int bw = 0;  // row width of BINV: max(MAXB, n) + 1
  std::vector<double> X, ALB, UB, G, G0, XINIT, SCALE, XPREV;
  std::vector<int> FIXED, CTYPE;
  std::vector<float> GRAD;
  std::vector<double> BINV, R;

  // ---- Basis and sets ----
  int NBIND = 0, NNONB = 0, NSB = 0, NSB_PREV = 0;
  std::vector<int> IBC, INONB, IBV, INBV, IUB, ICAND;
  std::vector<int> IBC_OLD, SB_OLD;
  std::vector<int> ICOLS, INORM;
  std::vector<double> CNORM, DBND, RRP;

  // ---- Iteration vectors ----
  std::vector<double> GRADF, GRADFP, U, D, V, Y;

  // ---- Scalars and flags ----
  int NVIOL = 0;
  double PHMULT = 0, TRUOBJ = 0, SINF0 = 0, TRUOBJ0 = 0;
  double STEP = 0, STPBST = 0, STEPMX = 0;
  int LV = 0, SBHIT = 0;
  double KTERR = 0;
  int KTVAR = 0;
  double RELCHG = 0, COND = 1, FREF = kInf, FOBJ = 0;
  int INFORM = -1;
  bool REMEDY = false, RESET = false, BASISCHG = false, REBUILD = false, DEGEN = false, ATBOUND = false,
       NOBOUNDHIT = false, PH1DONE = false, UNBOUNDED = false, SEARCHOK = false, SCALED = false;
  bool scale_computed = false;
  bool VM = false;
  bool nondegenerate = true;
  int cg_steps = 0;

  // ---- Counters ----
  int NSEARCH = 0, nfeval = 0, ngrad = 0, nparsh = 0, nnewton = 0, nnewton_iters = 0, nnewton_fail = 0, ncutback = 0,
      nbndviol = 0, NSTOPCNT = 0, NOCHANGE = 0, ndegen = 0, nsearch_at_tol = 0, ndoublings = 0;
  int log_lines = 0;

  // ---- One-dimensional search ----
  std::vector<double> XS0, XBBEST, GBEST, COLBORDER, ROWB, RR, XB1, XB2, XB3;
  double TRUOBJBEST = 0, FBEST = 0, XSTEP = 0, THMIN = 0, TARGET = 0, CORNER = 0, S1 = 0, S2 = 0, S3 = 0;
  int NVIOLBEST = 0, EXTRAP = 0, next_slot = 3;
  bool NEWTONFAIL = false;
  int newton_last_iters = 0;
  std::vector<double> W1, W2;  // perturbed function values of the differences

  // ---- Storage access ----
  double &binv(int r, int c) { return BINV[static_cast<size_t>(r) * bw + c]; }
  float &grad(int i, int j) { return GRAD[static_cast<size_t>(i) * (n + 1) + j]; }
  static double &rel(std::vector<double> &r, int i, int j) { return r[static_cast<size_t>(j) * (j - 1) / 2 + i]; }
  bool limit_reached() const { return LIMEVAL > 0 && nfeval >= LIMEVAL; }
  double objsign() const { return maxim ? -1.0 : 1.0; }

  // ---- Interface (grg2.cpp) ----
  void solve(int nvars, const double *xlb, const double *xub, int nfuns, int nobj, const double *glb,
             const double *gub, const char *title, const char *outfile, double *x, int *inform);
  void finish(bool normal, double started);

  // ---- Options and state (grg2_state.cpp) ----
  void reset_cells();
  void size_solve();
  void free_solve();
  int FUNEVAL(double *g, double *x);
  void INFEASOBJ(int mode);

  // ---- Derivatives and scaling (grg2_deriv.cpp) ----
  int call_gcomp(double *g, double *x);
  void FWDDIFF(double *g, double *x);
  void CENTDIFF();
  void call_parsh();
  void CHECKDERIV(int nv, int nf, double *x, double *g, float *gr);
  void SCALEFACTORS();
  void APPLYSCALE();
  void REMOVESCALE();

  // ---- Report (grg2_report.cpp) ----
  void out(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  void report_header(const char *title);
  void report_problem();
  void report_parameters();
  void report_start();
  void report_logline(double stepsize);
  void report_termination();
  void report_final();
  void report_summary();

  // ---- Binding set and basis (grg2_basis.cpp) ----
  void CONSBS();
  void REDGRA(double *gradf);
  double acoef(int i, int v);
  void TANGENT();
  void DEGTEST();
  void CHUZQ();

  // ---- Search direction (grg2_search.cpp) ----
  bool DIREC();
  void CG(bool &msgflag);
  void RESETHESS();
  void BFGSUPDATE(double ytd, double gtp);
  void ADDCOLUMN();
  void DROPCOLUMN(int p);

  // ---- One-dimensional search (grg2_line.cpp) ----
  void SEARCH();
  void REDOBJ();
  void EXTRAPOLATE();
  void NEWTONBASICS();

  // ---- Main iteration (grg2_main.cpp) ----
  void ITERATE();
  void KTERROR(double &kterr, int &ktvar);
  void LOGLINE();
};

// The packed upper-triangular factor operations of the quasi-Newton direction
// (grg2_search.cpp), on k columns of r (element (i, j) at j(j-1)/2 + i).
void RANKONE(std::vector<double> &r, std::vector<double> v, int k, double x);
void RUPDATE(std::vector<double> &r, std::vector<double> &v, int k);
void RDOWNDATE(std::vector<double> &r, std::vector<double> &v, int k, int &ok);
void RSOLVE(const std::vector<double> &r, std::vector<double> &b, int k);

extern Solver st;

}  // namespace jix::grg2
