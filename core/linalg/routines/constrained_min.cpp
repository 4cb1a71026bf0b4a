// CONSTRAINED_MIN: minimises or maximises a language function of bounded
// variables subject to bounded constraint functions with the GRG2 optimiser.
// The user's function receives the vector of variables and returns every
// function value, the objective among them; everything runs in DOUBLE.
#include <string>
#include <vector>

#include "jix_export.h"
#include "math/nr_driv.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/ezcall_callback.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

struct ConstrainedMinKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int epstop_given;
  double epstop;
  JIX_LONG limser;
  JIX_LONG maximize;
  JIX_LONG nstop;
  int report_given;
  JIX_STRING report;
  int title_given;
  JIX_STRING title;
};

const JIX_KW_ITEM kConstrainedMinKw[] = {
    {"EPSTOP", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(ConstrainedMinKw, epstop_given),
     JIX_KW_OFFSET(ConstrainedMinKw, epstop)},
    {"LIMSER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConstrainedMinKw, limser)},
    {"MAXIMIZE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConstrainedMinKw, maximize)},
    {"NSTOP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConstrainedMinKw, nstop)},
    {"REPORT", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(ConstrainedMinKw, report_given),
     JIX_KW_OFFSET(ConstrainedMinKw, report)},
    {"TITLE", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(ConstrainedMinKw, title_given),
     JIX_KW_OFFSET(ConstrainedMinKw, title)},
    JIX_NR_KW_END};

// The sizes the function thunk reads from the current record's context word.
struct Sizes {
  JIX_MEMINT n, ncon;
};

int gcomp_thunk(double *g, double *x) {
  const auto *sizes = static_cast<const Sizes *>(JIX_EzCallbackCurrent()->user);
  ez_call(g + 1, sizes->ncon, {ez_vector(x + 1, sizes->n)});
  return 0;
}

void set_option(const char *name, double value) {
  std::string s = name;
  goptD(s.data(), value);
}

// The DOUBLE form of a bounds argument (an array), with its element count.
double *bounds_data(JIX_VPTR v, Temps &t, JIX_MEMINT *n) {
  JIX_VarEnsureSimple(v);
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  JIX_VPTR c = converted(v, JIX_TYP_DOUBLE, t);
  char *d = nullptr;
  JIX_VarGetData(c, n, &d, 1);
  return reinterpret_cast<double *>(d);
}

}  // namespace

void pro_constrained_min(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ConstrainedMinKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kConstrainedMinKw, nullptr, 1, &k.kw);
  JIX_VPTR xvar = argv[0];
  if (xvar->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVarError(JIX_M_NOEXPR, xvar, MSG_LONGJMP);
  if (argc > 5) JIX_StoreScalarZero(argv[5], JIX_TYP_LONG);

  Temps t;
  JIX_VarEnsureSimple(xvar);
  // A copy: the optimiser calls the function with its working point, and
  // the function may re-make X.
  JIX_VPTR xwork = working_copy(xvar, JIX_TYP_DOUBLE, false, t);
  JIX_MEMINT n = 0;
  char *xd = nullptr;
  JIX_VarGetData(xwork, &n, &xd, 1);

  JIX_MEMINT nx = 0, ng = 0;
  double *xbnd = bounds_data(argv[1], t, &nx);
  if (nx != 2 * n) JIX_Message(JIX_M_GRG2_BADBND, MSG_LONGJMP);
  double *gbnd = bounds_data(argv[2], t, &ng);
  const JIX_MEMINT ncon = ng / 2;
  const JIX_LONG nobj = JIX_LongScalar(argv[3]);
  if (nobj < 0 || nobj >= ncon) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Nobj");

  Sizes sizes{n, ncon};
  EzCallbackScope cb(1, argv[4], &sizes);

  std::string report = "nofile";
  if (k.kw.report_given)
    report = string_text(k.kw.report);
  else
    set_option("report", 0);
  set_option("epstop", k.kw.epstop_given ? k.kw.epstop : 1.0e-4);
  set_option("limser", k.kw.limser > 0 ? static_cast<double>(k.kw.limser) : 10000.0);
  set_option("nstop", k.kw.nstop > 0 ? static_cast<double>(k.kw.nstop) : 3.0);
  goptG(gcomp_thunk);
  std::string title = "JIX CONSTRAINED_MIN Report";
  if (k.kw.title_given) title = string_text(k.kw.title);

  // The optimiser reads its arrays 1-based.
  double *x1 = reinterpret_cast<double *>(xd) - 1;
  const auto one_based = [](const double *from, JIX_MEMINT count) {
    std::vector<double> v(static_cast<size_t>(count) + 1, 0.0);
    for (JIX_MEMINT i = 0; i < count; ++i) v[static_cast<size_t>(i) + 1] = from[i];
    return v;
  };
  std::vector<double> xlb = one_based(xbnd, n), xub = one_based(xbnd + n, n);
  std::vector<double> glb = one_based(gbnd, ncon), gub = one_based(gbnd + ncon, ncon);
  const int signed_nobj = k.kw.maximize ? static_cast<int>(nobj + 1) : -static_cast<int>(nobj + 1);
  int inform = 0;
  grg2(static_cast<int>(n), xlb.data(), xub.data(), static_cast<int>(ncon), signed_nobj, glb.data(), gub.data(),
       title.data(), report.data(), x1, &inform);

  give(xwork, xvar, t);
  if (argc > 5) {
    JIX_LONG code = inform;
    JIX_StoreScalar(argv[5], JIX_TYP_LONG, &code);
  }
}

}  // namespace jix
