// Language drivers of least-squares fitting with the user's functions:
// Levenberg-Marquardt iterations of a nonlinear model (MRQMIN) and the linear
// fit of basis functions by singular value decomposition (NR__SVDFIT).
#include <cmath>

#include "linalg/fit.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/arg_watch.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/ezcall_callback.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

using namespace nrdrv;

struct MrqKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  int itmax_given;
  JIX_LONG itmax;
  int itmin_given;
  JIX_LONG itmin;
  JIX_VPTR niter;
  int tolerance_given;
  double tolerance;
};
const JIX_KW_ITEM kMrqKw[] = {
    JIX_NR_KW_DOUBLE(MrqKw),
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(MrqKw, itmax_given), JIX_KW_OFFSET(MrqKw, itmax)},
    {"ITMIN", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(MrqKw, itmin_given), JIX_KW_OFFSET(MrqKw, itmin)},
    {"NITER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MrqKw, niter)},
    {"TOLERANCE", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(MrqKw, tolerance_given), JIX_KW_OFFSET(MrqKw, tolerance)},
    JIX_NR_KW_END};

constexpr JIX_LONG kDefaultItmax = 20;
constexpr JIX_LONG kDefaultItmin = 5;
constexpr double kDefaultTolerance = 1e-6;
// The damping value that starts a fit, and the one given back after a
// singular step.
constexpr double kStartLambda = -0.01;
constexpr double kFailedLambda = -1;

// v converted to type: the working variable (v itself, or a new temporary
// owned by t), its data and its element count.
template <class T> T *working_data(JIX_VPTR v, int type, Temps &t, JIX_VPTR *work, i64 *n) {
  JIX_VarEnsureSimple(v);
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  if (c != v) t.own(c);
  char *d = nullptr;
  JIX_MEMINT count = 0;
  JIX_VarGetData(c, &count, &d, 1);
  if (work) *work = c;
  *n = count;
  return reinterpret_cast<T *>(d);
}

// Gives the named variable dst a new zeroed array of type.
void fresh_output(JIX_VPTR dst, int type, std::initializer_list<JIX_MEMINT> dims) {
  Temps t;
  give(make_array(type, dims, t), dst, t);
}

// Model thunk: F(x, A) returns the model value and the MA derivatives, which
// land in dyda[0..ma] (the spare slot first) and hand the value back.
template <class T> void model_thunk(T x, T *a, T *ymod, T *dyda, i64 ma) {
  ez_call<T>(dyda, ma + 1, {ez_scalar(&x), ez_vector(a + 1, ma)});
  *ymod = dyda[0];
}

// Basis thunk: F(x, MA) returns the MA basis functions at x.
template <class T> void basis_thunk(T x, T *afunc, i64 ma) {
  JIX_LONG64 count = ma;
  ez_call<T>(afunc + 1, ma, {ez_scalar(&x), ez_scalar(&count)});
}

// The length checks the two fits share.
void check_counts(JIX_VPTR argv[], int a_index, i64 na, i64 ma, i64 nx, i64 ny, i64 nsig, i64 ndata) {
  if (na != ma) JIX_Message(JIX_M_NR_WRONGNUM, MSG_LONGJMP, name_of(argv[a_index]));
  if (ny != ndata) JIX_Message(JIX_M_NR_WRONGNUM, MSG_LONGJMP, name_of(argv[1]));
  if (nx != ny) JIX_Message(JIX_M_NR_WRONGNUM, MSG_LONGJMP, name_of(argv[2]));
  if (nsig != ny) JIX_Message(JIX_M_NR_WRONGNUM, MSG_LONGJMP, name_of(argv[3]));
}

template <class T> void store_scalar(JIX_VPTR dst, T value) { JIX_StoreScalar(dst, type_of<T>(), &value); }

}  // namespace

// MRQMIN, F, X, Y, Sig, Ndata, A, Ia, Ma, Covar, Alpha, Chisq, Alamda
void pro_mrqmin(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MrqKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kMrqKw, nullptr, 1, &k.kw);
  const JIX_LONG itmax = k.kw.itmax_given ? k.kw.itmax : kDefaultItmax;
  const JIX_LONG itmin = k.kw.itmin_given ? k.kw.itmin : kDefaultItmin;
  const double tolerance = k.kw.tolerance_given ? k.kw.tolerance : kDefaultTolerance;
  JIX_VPTR a_arg = argv[5], covar_arg = argv[8], alpha_arg = argv[9], chisq_arg = argv[10], alamda_arg = argv[11];
  const int type = select_real(
      k.kw.double_given, k.kw.use_double,
      {argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], argv[9], argv[10], argv[11]});
  for (JIX_VPTR v : {chisq_arg, alamda_arg, a_arg, covar_arg, alpha_arg}) need_named(v);
  if (k.kw.niter) JIX_StoreScalarZero(k.kw.niter, JIX_TYP_LONG);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    // The outputs are set before the callback's scope, so that they stay
    // defined (zeros) when the user's function raises an error.
    store_scalar<T>(chisq_arg, 0);
    store_scalar<T>(alamda_arg, 0);
    const i64 ndata = JIX_MEMINTScalar(argv[4]), ma = JIX_MEMINTScalar(argv[7]);
    fresh_output(covar_arg, type, {ma, ma});
    fresh_output(alpha_arg, type, {ma, ma});
    if (ma > 1) check_shape(alpha_arg, ma, 0, kSquare, "ALPHA", nullptr);
    EzCallbackScope cb(2, argv[0]);
    Temps t;
    i64 nx = 0, ny = 0, nsig = 0, na = 0, nia = 0;
    const T *x = working_data<T>(argv[1], type, t, nullptr, &nx);
    const T *y = working_data<T>(argv[2], type, t, nullptr, &ny);
    const T *sig = working_data<T>(argv[3], type, t, nullptr, &nsig);
    // A copy of A: the model function is called with it, and may re-make A.
    JIX_VarEnsureSimple(a_arg);
    JIX_VPTR a_work = working_copy(a_arg, type, false, t);
    T *a = working_data<T>(a_work, type, t, nullptr, &na);
    const JIX_LONG *ia = working_data<JIX_LONG>(argv[6], JIX_TYP_LONG, t, nullptr, &nia);
    check_counts(argv, 5, na, ma, nx, ny, nsig, ndata);
    // The fit reads a flag for each of the MA parameters.
    if (nia < ma) JIX_Message(JIX_M_NR_WRONGNUM, MSG_LONGJMP, name_of(argv[6]));

    // Views over the two named outputs; the fits started by the user's
    // function (a nested MRQMIN) keep a state of their own.
    View<T> cv(covar_arg, ma, ma), al(alpha_arg, ma, ma);
    nr::MrqScope<T> state;
    const ArgWatch watch({argv[1], argv[2], argv[3], argv[6], covar_arg, alpha_arg});
    const auto step = [&](T *lambda, T *chisq) {
      return nr::mrqmin<T>(x - 1, y - 1, sig - 1, ndata, a - 1, ia - 1, ma, cv, al, chisq, model_thunk<T>, lambda);
    };
    T chisq = 0, alamda = static_cast<T>(kStartLambda);
    JIX_LONG i = 0;
    double c1 = 10000.0, c2 = 20000.0;
    bool failed = false;
    while (i < itmax) {
      if (!step(&alamda, &chisq)) {
        failed = true;
        break;
      }
      const double chi = chisq, reduced = chisq / static_cast<T>(ndata - ma);
      if (i > itmin && reduced < 100 && std::fabs((c2 - c1) / c2) < tolerance && c1 > chi &&
          std::fabs((c1 - chi) / c1) < tolerance)
        break;
      if (reduced < 1e-5) break;
      c2 = c1;
      c1 = chi;
      ++i;
    }
    if (!failed) {
      T final_lambda = 0;
      failed = !step(&final_lambda, &chisq);
    }
    if (failed) alamda = static_cast<T>(kFailedLambda);
    give(a_work, a_arg, t);
    store_scalar<T>(alamda_arg, alamda);
    store_scalar<T>(chisq_arg, chisq);
    if (k.kw.niter) JIX_StoreScalar(k.kw.niter, JIX_TYP_LONG, &i);
  });
}

// NR__SVDFIT, F, X, Y, Sig, Ndata, A, Ma, Covar, Chisq, W, Tol
void pro_nr_svdfit(int argc, JIX_VPTR argv[], char *argk) {
  int double_given = 0, double_value = 0;
  JIX_VPTR plain[11];
  JIX_EzDoubleKeyword(argc, argv, argk, plain, &double_given, &double_value);
  argv = plain;
  JIX_VPTR a_arg = argv[5], covar_arg = argv[7], chisq_arg = argv[8], w_arg = argv[9];
  const int type =
      select_real(double_given, double_value,
                  {argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], argv[9], argv[10]});
  for (JIX_VPTR v : {a_arg, chisq_arg, covar_arg, w_arg}) need_named(v);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    store_scalar<T>(chisq_arg, 0);
    const i64 ndata = JIX_MEMINTScalar(argv[4]), ma = JIX_MEMINTScalar(argv[6]);
    fresh_output(covar_arg, type, {ma, ma});
    fresh_output(w_arg, type, {ma});
    EzCallbackScope cb(2, argv[0]);
    Temps t;
    T *w = data<T>(w_arg);
    const T tol = static_cast<T>(JIX_DoubleScalar(argv[10]));
    i64 nx = 0, ny = 0, nsig = 0, na = 0;
    const T *x = working_data<T>(argv[1], type, t, nullptr, &nx);
    const T *y = working_data<T>(argv[2], type, t, nullptr, &ny);
    const T *sig = working_data<T>(argv[3], type, t, nullptr, &nsig);
    JIX_VPTR a_work = nullptr;
    T *a = working_data<T>(a_arg, type, t, &a_work, &na);
    check_counts(argv, 5, na, ma, nx, ny, nsig, ndata);
    JIX_VPTR u_arr = make_array(type, {ma, ndata}, t), v_arr = make_array(type, {ma, ma}, t);
    {
      View<T> u(u_arr, ndata, ma), v(v_arr, ma, ma), cv(covar_arg, ma, ma);
      const ArgWatch watch({argv[1], argv[2], argv[3], a_arg, covar_arg, w_arg});
      T chisq = 0;
      nr::svdfit<T>(x - 1, y - 1, sig - 1, ndata, a - 1, ma, u, v, w - 1, &chisq, tol, basis_thunk<T>);
      nr::svdfit_covar<T>(v, ma, w - 1, cv);
      store_scalar<T>(chisq_arg, chisq);
    }
    if (a_work != a_arg) give(a_work, a_arg, t);
  });
}

}  // namespace jix
