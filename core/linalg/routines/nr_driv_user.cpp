// Language drivers of the numerical routines that evaluate a function
// written in the language: Simpson and Romberg integration (QSIMP, QROMB,
// QROMO), variable-metric and direction-set minimisation (DFPMIN, POWELL),
// one Runge-Kutta step (RK4) and Newton's and Broyden's methods (NEWTON,
// BROYDEN).
//
// Each driver makes a callback record for the function it was given by name
// and keeps it current while its routine runs; the routine calls back
// through a thunk of the signature it expects. The thunks read what they
// need (sizes, a second record) from the current record's context word, so
// a language function may call the drivers again. An error raised by the
// function unwinds through the routine: the scope puts the previous record
// back and frees the routine's scratch, and the outputs hold the zeros
// stored at the start.
#include <cstring>

#include "linalg/integ.hpp"
#include "linalg/minim.hpp"
#include "linalg/nonlin.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/arg_watch.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/ezcall_callback.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// ---- Keywords -----------------------------------------------------------

// Selector values of the open-interval rules of QROMO.
constexpr int kMidpnt = 0, kMidexp = 1, kMidinf = 2, kMidsql = 3, kMidsqu = 4;

struct IntegKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  int eps_given;
  double eps;
  int jmax_given;
  JIX_LONG jmax;
  int k_given;
  JIX_LONG k;
  JIX_LONG mode;
};
#define JIX_INTEG_KW_COMMON \
  JIX_NR_KW_DOUBLE(IntegKw), \
      {"EPS", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(IntegKw, eps_given), JIX_KW_OFFSET(IntegKw, eps)}, { \
    "JMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(IntegKw, jmax_given), JIX_KW_OFFSET(IntegKw, jmax) \
  }
#define JIX_INTEG_KW_K \
  { "K", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(IntegKw, k_given), JIX_KW_OFFSET(IntegKw, k) }
#define JIX_INTEG_KW_MODE(name, value) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (value), nullptr, JIX_KW_OFFSET(IntegKw, mode) }
const JIX_KW_ITEM kQsimpKw[] = {JIX_INTEG_KW_COMMON, JIX_NR_KW_END};
const JIX_KW_ITEM kQrombKw[] = {JIX_INTEG_KW_COMMON, JIX_INTEG_KW_K, JIX_NR_KW_END};
const JIX_KW_ITEM kQromoKw[] = {JIX_INTEG_KW_COMMON,
                                JIX_INTEG_KW_K,
                                JIX_INTEG_KW_MODE("MIDEXP", kMidexp),
                                JIX_INTEG_KW_MODE("MIDINF", kMidinf),
                                JIX_INTEG_KW_MODE("MIDPNT", kMidpnt),
                                JIX_INTEG_KW_MODE("MIDSQL", kMidsql),
                                JIX_INTEG_KW_MODE("MIDSQU", kMidsqu),
                                JIX_NR_KW_END};

struct MinKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  int eps_given;
  double eps;
  JIX_VPTR iter;
  int itmax_given;
  JIX_LONG itmax;
  int stepmax_given;
  double stepmax;
  int tolx_given;
  double tolx;
};
const JIX_KW_ITEM kDfpminKw[] = {
    JIX_NR_KW_DOUBLE(MinKw),
    {"EPS", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(MinKw, eps_given), JIX_KW_OFFSET(MinKw, eps)},
    {"ITER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MinKw, iter)},
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(MinKw, itmax_given), JIX_KW_OFFSET(MinKw, itmax)},
    {"STEPMAX", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(MinKw, stepmax_given), JIX_KW_OFFSET(MinKw, stepmax)},
    {"TOLX", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(MinKw, tolx_given), JIX_KW_OFFSET(MinKw, tolx)},
    JIX_NR_KW_END};
const JIX_KW_ITEM kPowellKw[] = {
    JIX_NR_KW_DOUBLE(MinKw),
    {"ITER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MinKw, iter)},
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(MinKw, itmax_given), JIX_KW_OFFSET(MinKw, itmax)},
    JIX_NR_KW_END};

struct RootKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR check;
  int double_given;
  int use_double;
  int eps_given;
  double eps;
  int itmax_given;
  JIX_LONG itmax;
  int stepmax_given;
  double stepmax;
  int tolf_given;
  double tolf;
  int tolmin_given;
  double tolmin;
  int tolx_given;
  double tolx;
};
const JIX_KW_ITEM kRootKw[] = {
    {"CHECK", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RootKw, check)},
    JIX_NR_KW_DOUBLE(RootKw),
    {"EPS", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(RootKw, eps_given), JIX_KW_OFFSET(RootKw, eps)},
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(RootKw, itmax_given), JIX_KW_OFFSET(RootKw, itmax)},
    {"STEPMAX", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(RootKw, stepmax_given), JIX_KW_OFFSET(RootKw, stepmax)},
    {"TOLF", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(RootKw, tolf_given), JIX_KW_OFFSET(RootKw, tolf)},
    {"TOLMIN", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(RootKw, tolmin_given), JIX_KW_OFFSET(RootKw, tolmin)},
    {"TOLX", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(RootKw, tolx_given), JIX_KW_OFFSET(RootKw, tolx)},
    JIX_NR_KW_END};

// A keyword value, or its default.
template <class V> V given_or(int given, V value, V fallback) { return given ? value : fallback; }

template <class T> void store_value(JIX_VPTR dst, T value) { JIX_StoreScalar(dst, type_of<T>(), &value); }
void store_long(JIX_VPTR dst, int value) {
  JIX_LONG v = value;
  JIX_StoreScalar(dst, JIX_TYP_LONG, &v);
}

// v converted to type: v itself when it has the type already, else a new
// temporary that t owns. Its data and element count.
template <class T> T *work_data(JIX_VPTR v, int type, Temps &t, JIX_VPTR *work, JIX_MEMINT *n) {
  JIX_VarEnsureSimple(v);
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  if (c != v) t.own(c);
  *work = c;
  char *d = nullptr;
  JIX_VarGetData(c, n, &d, 1);
  return reinterpret_cast<T *>(d);
}

// A new temporary with v's shape and the converted values of v (never v),
// its data and element count.
template <class T> T *copy_data(JIX_VPTR v, int type, Temps &t, JIX_VPTR *out, JIX_MEMINT *n) {
  JIX_VarEnsureSimple(v);
  *out = working_copy(v, type, false, t);
  char *d = nullptr;
  JIX_VarGetData(*out, n, &d, 1);
  return reinterpret_cast<T *>(d);
}

// The result of a routine that worked on a copy of v (copy_data) goes back
// to v when v is a variable, or when v had another type (as a converted
// working vector always does); an expression of the type is left alone.
void give_result(JIX_VPTR work, JIX_VPTR v, int type, Temps &t) {
  if (v->type != type || !(v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) give(work, v, t);
}

// ---- Thunks ---------------------------------------------------------------

// The sizes and records the thunks of one driver call read from the current
// record's context word.
struct Context {
  i64 n;
  JIX_EZ_CALLBACK *gradient;  // DFPMIN's second record
};
const Context &context() { return *static_cast<const Context *>(JIX_EzCallbackCurrent()->user); }

// The integrands are JIX_EzCallbackFloat and JIX_EzCallbackDouble.
template <class T> nr::Fn<T> integrand() {
  if constexpr (sizeof(T) == 4)
    return JIX_EzCallbackFloat;
  else
    return JIX_EzCallbackDouble;
}

// F(X) of a 1-based vector of the context's size, one value.
template <class T> T objective_thunk(T *x) {
  const i64 n = context().n;
  T y = 0;
  ez_call(&y, 1, {ez_vector(x + 1, n)});
  return y;
}

// Dfunc(X) into g through the second record, made current for the call.
template <class T> void gradient_thunk(T *x, T *g) {
  const Context c = context();
  EzCurrentCallback use(c.gradient);
  ez_call(g + 1, c.n, {ez_vector(x + 1, c.n)});
}

// Derivs(x, Y) into dydx.
template <class T> void derivs_thunk(T x, const T *y, T *dydx) {
  const i64 n = context().n;
  ez_call(dydx + 1, n, {ez_scalar(&x), ez_vector(const_cast<T *>(y) + 1, n)});
}

// F(X) of a system of n equations.
template <class T> void system_thunk(i64 n, T *x, T *fx) { ez_call(fx + 1, n, {ez_vector(x + 1, n)}); }

// ---- Integration ----------------------------------------------------------

// Converted loop arguments, freed however the driver leaves.
struct LoopArgs {
  int argc;
  JIX_VPTR *argv;
  JIX_VPTR conv[2]{};
  JIX_MEMINT n[2]{};
  void *data[2]{};
  int size[2]{};
  int shape = -1;
  LoopArgs(int c, JIX_VPTR *v, int type) : argc(c), argv(v) {
    JIX_EzConvertArgs(argc, argv, nullptr, type, nullptr, conv, n, data, size, &shape);
    if (shape < 0) shape = argc - 1;  // all scalars: the last one shapes the result
  }
  LoopArgs(const LoopArgs &) = delete;
  LoopArgs &operator=(const LoopArgs &) = delete;
  ~LoopArgs() { JIX_EzConvertArgsFree(argc, argv, conv); }
  template <class T> T at(int i, JIX_MEMINT e) const {
    return *reinterpret_cast<const T *>(static_cast<const char *>(data[i]) + e * size[i]);
  }
};

enum class Integrator { Simpson, Romberg, Open };

JIX_VPTR integrate(Integrator which, int argc, JIX_VPTR argv[], char *argk) {
  const JIX_KW_ITEM *table = which == Integrator::Simpson   ? kQsimpKw
                             : which == Integrator::Romberg ? kQrombKw
                                                            : kQromoKw;
  KwScope<IntegKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, table, nullptr, 1, &k.kw);
  int mode = static_cast<int>(k.kw.mode);
  if (mode > kMidsqu) mode = kMidpnt;
  if (which == Integrator::Open && ((argc == 2) != (mode == kMidexp))) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  const int n_loop = argc - 1;  // A, and B unless QROMO integrates to infinity
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[1], n_loop > 1 ? argv[2] : nullptr});
  EzCallbackScope cb(1, argv[0]);
  LoopArgs l(n_loop, argv + 1, type);
  const ArgWatch watch(n_loop, argv + 1);  // A and B are read between calls
  Temps t;
  JIX_VPTR out = nullptr;
  char *res = JIX_VarMakeTempFromTemplate(l.conv[l.shape], type, nullptr, &out, 0);
  t.own(out);
  const JIX_MEMINT count = l.size[l.shape] ? l.n[l.shape] : 1;
  const JIX_LONG jmax_default = which == Integrator::Open ? 14 : 20;
  const int jmax = static_cast<int>(given_or<JIX_LONG>(k.kw.jmax_given, k.kw.jmax, jmax_default));
  const int kpts = static_cast<int>(given_or<JIX_LONG>(k.kw.k_given, k.kw.k, 5));
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    const T eps = static_cast<T>(given_or(k.kw.eps_given, k.kw.eps, sizeof(T) == 4 ? 1.0e-6 : 1.0e-12));
    nr::Stage<T> rule = nr::midpnt<T>;
    if (mode == kMidexp) rule = nr::midexp<T>;
    if (mode == kMidinf) rule = nr::midinf<T>;
    if (mode == kMidsql) rule = nr::midsql<T>;
    if (mode == kMidsqu) rule = nr::midsqu<T>;
    T *r = reinterpret_cast<T *>(res);
    for (JIX_MEMINT e = 0; e < count; ++e) {
      const T a = l.at<T>(0, e);
      const T b = n_loop > 1 ? l.at<T>(1, e) : T(0);
      switch (which) {
        case Integrator::Simpson: r[e] = nr::qsimp<T>(integrand<T>(), a, b, eps, jmax); break;
        case Integrator::Romberg: r[e] = nr::qromb<T>(integrand<T>(), a, b, eps, jmax, kpts); break;
        case Integrator::Open: r[e] = nr::qromo<T>(integrand<T>(), a, b, rule, eps, jmax, kpts); break;
      }
    }
  });
  return t.release(out);
}

}  // namespace

JIX_VPTR fn_qsimp(int argc, JIX_VPTR argv[], char *argk) { return integrate(Integrator::Simpson, argc, argv, argk); }
JIX_VPTR fn_qromb(int argc, JIX_VPTR argv[], char *argk) { return integrate(Integrator::Romberg, argc, argv, argk); }
JIX_VPTR fn_qromo(int argc, JIX_VPTR argv[], char *argk) { return integrate(Integrator::Open, argc, argv, argk); }

// ---- Minimisation -------------------------------------------------------

void pro_dfpmin(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDfpminKw, nullptr, 1, &k.kw);
  JIX_VPTR x = argv[0], fmin = argv[2];
  const double gtol = JIX_DoubleScalar(argv[1]);
  Context ctx{0, nullptr};
  EzCallbackScope func(1, argv[3], &ctx);
  EzCallbackScope grad(1, argv[4], nullptr, false);
  ctx.gradient = &grad.record();
  const int type = select_real(k.kw.double_given, k.kw.use_double, {x});
  JIX_StoreScalarZero(fmin, type);
  if (k.kw.iter) JIX_StoreScalarZero(k.kw.iter, JIX_TYP_LONG);
  Temps t;
  JIX_VPTR work = nullptr;
  int iter = 0;
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_MEMINT n = 0;
    // A copy: the functions are called with the working vector, and may
    // re-make X.
    T *p = copy_data<T>(x, type, t, &work, &n);
    ctx.n = n;
    const double eps = given_or(k.kw.eps_given, k.kw.eps, sizeof(T) == 4 ? 3.0e-8 : 3.0e-16);
    const double tolx = given_or(k.kw.tolx_given, k.kw.tolx, 4 * eps);
    T fret = 0;
    nr::dfpmin<T>(p - 1, n, static_cast<T>(gtol), &iter, &fret, objective_thunk<T>, gradient_thunk<T>,
                  static_cast<int>(given_or<JIX_LONG>(k.kw.itmax_given, k.kw.itmax, 200)), static_cast<T>(eps),
                  static_cast<T>(tolx), static_cast<T>(given_or(k.kw.stepmax_given, k.kw.stepmax, 100.0)));
    store_value(fmin, fret);
  });
  give_result(work, x, type, t);
  if (k.kw.iter) store_long(k.kw.iter, iter);
}

void pro_powell(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kPowellKw, nullptr, 1, &k.kw);
  JIX_VPTR p = argv[0], xi = argv[1], fmin = argv[3];
  const double ftol = JIX_DoubleScalar(argv[2]);
  Context ctx{0, nullptr};
  EzCallbackScope func(1, argv[4], &ctx);
  i64 n = 0;
  check_shape(xi, 0, 0, kSquare, "XI", &n);
  check_shape(p, n, 0, kColumn, "P", nullptr);
  ctx.n = n;
  const int type = select_real(k.kw.double_given, k.kw.use_double, {p});
  JIX_StoreScalarZero(fmin, type);
  if (k.kw.iter) JIX_StoreScalarZero(k.kw.iter, JIX_TYP_LONG);
  Temps t;
  JIX_VPTR pw = nullptr, xw = nullptr;
  int iter = 0;
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_MEMINT np = 0, nx = 0;
    // A copy of P: the function is called with the working point, and may
    // re-make P. XI is worked on between the calls.
    T *pd = copy_data<T>(p, type, t, &pw, &np);
    work_data<T>(xi, type, t, &xw, &nx);
    View<T> dirs(xw, n, n);
    const ArgWatch watch({xi});
    T fret = 0;
    nr::powell<T>(pd - 1, dirs, n, static_cast<T>(ftol), &iter, &fret, objective_thunk<T>,
                  static_cast<int>(given_or<JIX_LONG>(k.kw.itmax_given, k.kw.itmax, 200)));
    store_value(fmin, fret);
  });
  if (xw != xi) give(xw, xi, t);
  give_result(pw, p, type, t);
  if (k.kw.iter) store_long(k.kw.iter, iter);
}

// ---- Runge-Kutta step -----------------------------------------------------

JIX_VPTR fn_rk4(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const double x = JIX_DoubleScalar(argv[2]), h = JIX_DoubleScalar(argv[3]);
  Context ctx{0, nullptr};
  EzCallbackScope derivs(2, argv[4], &ctx);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1]});
  Temps t;
  return dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_VPTR yw = nullptr, dw = nullptr;
    JIX_MEMINT n = 0, nd = 0;
    T *y = work_data<T>(argv[0], type, t, &yw, &n);
    T *dydx = work_data<T>(argv[1], type, t, &dw, &nd);
    if (n != nd) JIX_Message(JIX_M_NR_RK4VECELTS, MSG_LONGJMP);
    ctx.n = n;
    const ArgWatch watch({argv[0], argv[1]});
    // A converted Y is reused for the output: each element of Y is read
    // for the last time just before the output's element is written.
    JIX_VPTR out = yw;
    T *yout = y;
    if (yw == argv[0]) {
      yout = reinterpret_cast<T *>(JIX_VarMakeTempFromTemplate(argv[0], type, nullptr, &out, 0));
      t.own(out);
    }
    nr::rk4<T>(y - 1, dydx - 1, n, static_cast<T>(x), static_cast<T>(h), yout - 1, derivs_thunk<T>);
    return t.release(out);
  });
}

// ---- Nonlinear systems ----------------------------------------------------

namespace {

JIX_VPTR solve_system(bool newton, int argc, JIX_VPTR argv[], char *argk) {
  KwScope<RootKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kRootKw, nullptr, 1, &k.kw);
  if (k.kw.check) JIX_StoreScalarZero(k.kw.check, JIX_TYP_LONG);
  EzCallbackScope func(1, argv[1]);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  Temps t;
  int check = 0;
  JIX_VPTR out = dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_VPTR work = nullptr;
    JIX_MEMINT n = 0;
    T *x = copy_data<T>(argv[0], type, t, &work, &n);
    const int itmax = static_cast<int>(given_or<JIX_LONG>(k.kw.itmax_given, k.kw.itmax, 200));
    const T tolf = static_cast<T>(given_or(k.kw.tolf_given, k.kw.tolf, 1.0e-4));
    const T tolmin = static_cast<T>(given_or(k.kw.tolmin_given, k.kw.tolmin, 1.0e-6));
    const T tolx = static_cast<T>(given_or(k.kw.tolx_given, k.kw.tolx, 1.0e-7));
    const T stepmax = static_cast<T>(given_or(k.kw.stepmax_given, k.kw.stepmax, 100.0));
    if (newton) {
      // EPS is accepted and has no use here: Newton's method has no
      // noise-level parameter.
      nr::newt<T>(x - 1, n, &check, system_thunk<T>, itmax, tolf, tolmin, tolx, stepmax);
    } else {
      const T eps = static_cast<T>(given_or(k.kw.eps_given, k.kw.eps, sizeof(T) == 4 ? 1.0e-7 : 1.0e-14));
      nr::broydn<T>(x - 1, n, &check, system_thunk<T>, eps, itmax, tolf, tolmin, tolx, stepmax);
    }
    return work;
  });
  if (k.kw.check) store_long(k.kw.check, check);
  return t.release(out);
}

}  // namespace

JIX_VPTR fn_broyden(int argc, JIX_VPTR argv[], char *argk) { return solve_system(false, argc, argv, argk); }
JIX_VPTR fn_newton(int argc, JIX_VPTR argv[], char *argk) { return solve_system(true, argc, argv, argk); }

}  // namespace jix
