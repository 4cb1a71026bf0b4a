// Differential equations: ODE (an explicit pair and a stiff pair, each a
// manager and a stepper), PDE_MOL (the method of lines) and POISSON2D.
//
// ODE and PDE_MOL drive the library's stepping interface: the manager
// creates a solver state (task 1), the stepper integrates one solution row
// in place to the next output time, and the manager releases the state
// (task 3) on every path out. The user's equations reach the library
// through thunks; two module-wide slots hold their identifiers: the
// equations (right-hand side) and the second routine (the Jacobian of ODE,
// the boundary routine of PDE_MOL and POISSON2D).
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::companion;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kEquations = 0;  // context slot of the right-hand side
constexpr int kSecond = 1;     // of the Jacobian or boundary routine

imsl::FunctionSlot g_equations;
imsl::FunctionSlot g_second;

using imsl::UserArg;
using imsl::UserOut;

// ---- thunks ----

template <class R> constexpr int type_of() { return std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE; }

// ODE: f(t, y) -> n values.
template <class R> void ode_rhs(int64_t n, R t, R *y, R *out) {
  imsl::user_function_vector(kEquations, {UserArg::scalar(&t, type_of<R>()), UserArg::vector(y, n, type_of<R>())},
                             out, n, type_of<R>());
}
// ODE: jac(t, y, v) -> n * n values.
template <class R> void ode_jacobian(int64_t n, R t, R *y, R *v, R *out) {
  imsl::user_function_vector(
      kSecond,
      {UserArg::scalar(&t, type_of<R>()), UserArg::vector(y, n, type_of<R>()), UserArg::vector(v, n, type_of<R>())},
      out, n * n, type_of<R>());
}
// PDE_MOL: f(n, t, x, u, ux, uxx) -> n values.
template <class R> void pde_rhs(int64_t n, R t, R x, R *u, R *ux, R *uxx, R *out) {
  imsl::user_function_vector(kEquations,
                             {UserArg::scalar(&n, JIX_TYP_LONG64), UserArg::scalar(&t, type_of<R>()),
                              UserArg::scalar(&x, type_of<R>()), UserArg::vector(u, n, type_of<R>()),
                              UserArg::vector(ux, n, type_of<R>()), UserArg::vector(uxx, n, type_of<R>())},
                             out, n, type_of<R>());
}
// PDE_MOL: the boundary procedure (n, t, x, alpha, beta, gamma).
template <class R> void pde_boundary(int64_t n, R t, R x, R *al, R *be, R *ga) {
  imsl::user_procedure(
      kSecond,
      {UserArg::scalar(&n, JIX_TYP_LONG64), UserArg::scalar(&t, type_of<R>()), UserArg::scalar(&x, type_of<R>())},
      {UserOut{al, n, type_of<R>()}, UserOut{be, n, type_of<R>()}, UserOut{ga, n, type_of<R>()}});
}
// POISSON2D: f(x, y) and g(side, x, y), one scalar each.
template <class R> R poisson_rhs(R x, R y) {
  return static_cast<R>(imsl::user_function_scalar(
      kEquations, {UserArg::scalar(&x, type_of<R>()), UserArg::scalar(&y, type_of<R>())}, type_of<R>()));
}
template <class R> R poisson_boundary(int64_t side, R x, R y) {
  return static_cast<R>(imsl::user_function_scalar(
      kSecond,
      {UserArg::scalar(&side, JIX_TYP_LONG64), UserArg::scalar(&x, type_of<R>()), UserArg::scalar(&y, type_of<R>())},
      type_of<R>()));
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// The first 8 bytes of an argument's data (fewer when it holds fewer,
// zero-padded), as the raw word of an option.
int64_t raw_word(const Frame &f, int k) {
  const imsl::ArgData &a = f.arg(k);
  int64_t w = 0;
  if (!f.given(k) || !a.data) return 0;
  const JIX_MEMINT bytes = a.count * JIX_TypeSizeFunc(a.type);
  std::memcpy(&w, a.data, static_cast<size_t>(bytes < 8 ? bytes : 8));
  return w;
}

// Element i of an integer or real array argument, converted.
int64_t element(const Frame &f, int k, JIX_MEMINT i) {
  const imsl::ArgData &a = f.arg(k);
  if (!f.given(k) || !a.data || i >= a.count) return 0;
  const char *p = a.data + i * JIX_TypeSizeFunc(a.type);
  switch (a.type) {
    case JIX_TYP_BYTE: return *reinterpret_cast<const uint8_t *>(p);
    case JIX_TYP_INT: return *reinterpret_cast<const int16_t *>(p);
    case JIX_TYP_UINT: return *reinterpret_cast<const uint16_t *>(p);
    case JIX_TYP_LONG: return *reinterpret_cast<const int32_t *>(p);
    case JIX_TYP_ULONG: return *reinterpret_cast<const uint32_t *>(p);
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: {
      int64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case JIX_TYP_FLOAT: return static_cast<int64_t>(*reinterpret_cast<const float *>(p));
    case JIX_TYP_DOUBLE: return static_cast<int64_t>(*reinterpret_cast<const double *>(p));
    default: return 0;
  }
}

// Stores v into element i of an array argument of an integer or real type.
void store_element(const Frame &f, int k, JIX_MEMINT i, int64_t v) {
  const imsl::ArgData &a = f.arg(k);
  if (!f.given(k) || !a.data || i >= a.count) return;
  char *p = a.data + i * JIX_TypeSizeFunc(a.type);
  switch (a.type) {
    case JIX_TYP_LONG: *reinterpret_cast<int32_t *>(p) = static_cast<int32_t>(v); break;
    case JIX_TYP_ULONG: *reinterpret_cast<uint32_t *>(p) = static_cast<uint32_t>(v); break;
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: std::memcpy(p, &v, sizeof v); break;
    case JIX_TYP_FLOAT: *reinterpret_cast<float *>(p) = static_cast<float>(v); break;
    case JIX_TYP_DOUBLE: *reinterpret_cast<double *>(p) = static_cast<double>(v); break;
    default: break;
  }
}

// The integrator state ODE and PDE_MOL step with: the manager made it; each
// step copies the previous row into the next and integrates it in place;
// the state is released on every path.
struct Stepping {
  jixnum_export manager;
  int64_t state = 0;
  bool created = false;
  void release() {
    if (!created) return;
    created = false;
    CallList l;
    l.integer(3).add(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
    JIX_ImslCallArgs(manager, l.list());
  }
};

// The current time word of the precision.
struct Clock {
  bool single;
  float tf = 0;
  double td = 0;
  void set(double t) { single ? (void)(tf = static_cast<float>(t)) : (void)(td = t); }
  jixnum_word pointer() { return single ? jixnum_ptr(&tf, JIXNUM_T_FLOAT, 1) : jixnum_ptr(&td, JIXNUM_T_DOUBLE, 1); }
};

double time_at(const Frame &f, int k, JIX_MEMINT i, bool single) {
  const imsl::ArgData &a = f.arg(k);
  if (!a.data || i >= a.count) return 0;
  if (a.type == JIX_TYP_FLOAT) return reinterpret_cast<const float *>(a.data)[i];
  if (a.type == JIX_TYP_DOUBLE) {
    const double d = reinterpret_cast<const double *>(a.data)[i];
    return single ? static_cast<double>(static_cast<float>(d)) : d;
  }
  return static_cast<double>(element(f, k, i));
}

}  // namespace

// ODE: 2 times, 3 initial values, 4 the equations, 5 n_t, 6 neq; 7-10, 22,
// 23 addresses of options; 11 the Jacobian; 12-17 raw option words; 18-20
// the step outputs; 21 the solver choice (given: the stiff pair); 24 the
// solution (n_t rows of neq).
void jix_imsl_mathstat_171(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), opt(Arg::Name),    req(Arg::Value32),
                                  req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Name),    opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("ODE", argc, argv, specs, 23);
  imsl::ContextScope scope;
  scope.context().function[kEquations] = g_equations.resolve(f.arg(4).var);
  const imsl::ArgData &jac = f.arg(11);
  const bool has_jacobian = jac.present && jac.var->type == JIX_TYP_STRING &&
                            !(jac.var->flags & JIX_VAR_NOSCALAR_MASK) && jac.var->value.str.slen > 0;
  scope.context().function[kSecond] = has_jacobian ? g_second.resolve(jac.var) : g_second.ident;
  const bool single = f.single();
  const int64_t nt = static_cast<int32_t>(f.value(5));
  const int64_t neq = f.value(6);
  if (neq < 1) f.refuse("the number of equations must be positive");
  const int64_t rows = nt < 1 ? 1 : nt;
  f.require_elements(2, rows);
  f.require_elements(3, neq);
  f.require_elements(24, rows * neq);
  for (int k : {18, 19, 20}) f.require_elements(k, f.given(k) ? rows : 0);
  const bool stiff = f.given(21);
  jixnum_export manager = stiff ? (single ? imsl_20114 : imsl_20115) : (single ? imsl_20118 : imsl_20119);
  jixnum_export stepper = stiff ? (single ? imsl_20112 : imsl_20113) : (single ? imsl_20116 : imsl_20117);

  Stepping st{manager};
  int64_t w_jac = 0, w_steps = 0, w_evals = 0;
  CallList setup;
  setup.integer(1).add(jixnum_ptr(&st.state, JIXNUM_T_LONG64, 1));
  setup.options();
  const struct {
    int64_t code;
    int arg;
  } addresses[] = {{11017, 23}, {11018, 8}, {11019, 10}, {11020, 9}, {11021, 22}, {11022, 7}};
  for (const auto &o : addresses)
    if (f.given(o.arg)) setup.option(o.code).add(f.pointer(o.arg));
  const struct {
    int64_t code;
    int arg;
  } raws[] = {{10077, 14}, {10071, 17}, {10309, 15}, {10310, 13}, {10078, 12}, {10311, 16}};
  for (const auto &o : raws)
    if (f.given(o.arg)) setup.option(o.code).integer(raw_word(f, o.arg));
  if (f.given(20)) setup.option(10081).add(jixnum_ptr(&w_jac, JIXNUM_T_LONG64, 1));
  if (f.given(18)) setup.option(10082).add(jixnum_ptr(&w_steps, JIXNUM_T_LONG64, 1));
  if (f.given(19)) setup.option(10312).add(jixnum_ptr(&w_evals, JIXNUM_T_LONG64, 1));
  if (has_jacobian) setup.option(10118).add(single ? fun(ode_jacobian<float>) : fun(ode_jacobian<double>));
  JIX_ImslCallArgs(manager, setup.list());
  st.created = st.state != 0;

  Clock clock{single};
  clock.set(time_at(f, 2, 0, single));
  const JIX_MEMINT esize = single ? 4 : 8;
  const size_t row_bytes = static_cast<size_t>(esize * neq);
  char *sol = f.arg(24).data;
  std::memcpy(sol, f.arg(3).data, row_bytes);
  imsl::last_error_code() = 0;
  imsl::guarded_call(
      f, scope.context(),
      [&] {
        for (int64_t i = 0; i < nt - 1 && imsl::last_error_code() == 0 && st.created; ++i) {
          char *row = sol + (i + 1) * static_cast<int64_t>(row_bytes);
          std::memcpy(row, row - row_bytes, row_bytes);
          CallList step;
          step.integer(neq).add(clock.pointer()).real(time_at(f, 2, i + 1, single), single);
          step.add(jixnum_ptr(row, single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, neq)).integer(st.state);
          step.add(single ? fun(ode_rhs<float>) : fun(ode_rhs<double>));
          step.abort_flag(&scope.context().abort);
          JIX_ImslCallArgs(stepper, step.list());
          if (scope.context().error) return;
          store_element(f, 18, i + 1, w_steps);
          store_element(f, 20, i + 1, w_jac);
          if (f.given(19)) store_element(f, 19, i + 1, w_evals);
        }
      },
      [&] { st.release(); });
  st.release();
  f.check(M);
}

// PDE_MOL: 2 npde, 3 initial values, 4 times, 5 points, 6 nx, 7 the
// equations, 8 the boundary procedure, 9 n_t, 10 and 11 the tolerances
// (10073, 10072), 12 the second state (11151) with its history 13, 14 the
// solution (n_t rows of nx npde).
void jix_imsl_mathstat_224(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Value),   opt(Arg::Name),
                                  opt(Arg::Name),    req(Arg::Value32), req(Arg::Real),
                                  req(Arg::Real),    opt(Arg::Address), companion(Arg::Address, 12),
                                  req(Arg::Address)};
  Frame f("PDE_MOL", argc, argv, specs, 13);
  imsl::ContextScope scope;
  scope.context().function[kEquations] = g_equations.resolve(f.arg(7).var);
  scope.context().function[kSecond] = g_second.resolve(f.arg(8).var);
  const bool single = f.single();
  const int64_t npde = f.value(2), nx = f.value(6);
  const int64_t nt = static_cast<int32_t>(f.value(9));
  if (npde < 1 || nx < 1) f.refuse("the numbers of equations and points must be positive");
  const int64_t n = npde * nx, rows = nt < 1 ? 1 : nt;
  f.require_elements(3, n);
  f.require_elements(4, rows);
  f.require_elements(5, nx);
  f.require_elements(14, rows * n);
  if (f.given(12)) {
    f.require_elements(12, n);
    f.require_elements(13, rows * n);
  }
  jixnum_export manager = single ? imsl_20523 : imsl_20524;
  jixnum_export stepper = single ? imsl_20487 : imsl_20488;
  Stepping st{manager};
  CallList setup;
  setup.integer(1).add(jixnum_ptr(&st.state, JIXNUM_T_LONG64, 1));
  setup.options();
  setup.option(10072).add(jixnum_dbl(f.real(11)));
  setup.option(10073).add(jixnum_dbl(f.real(10)));
  if (f.given(12)) setup.option(11151).add(f.pointer(12));
  JIX_ImslCallArgs(manager, setup.list());
  st.created = st.state != 0;

  Clock clock{single};
  clock.set(time_at(f, 4, 0, single));
  const size_t row_bytes = static_cast<size_t>((single ? 4 : 8) * n);
  char *sol = f.arg(14).data;
  std::memcpy(sol, f.arg(3).data, row_bytes);
  if (f.given(12)) std::memcpy(f.arg(13).data, f.arg(12).data, row_bytes);
  imsl::last_error_code() = 0;
  imsl::guarded_call(
      f, scope.context(),
      [&] {
        for (int64_t i = 0; i < nt - 1 && imsl::last_error_code() == 0 && st.created; ++i) {
          char *row = sol + (i + 1) * static_cast<int64_t>(row_bytes);
          std::memcpy(row, row - row_bytes, row_bytes);
          CallList step;
          step.integer(npde).add(clock.pointer()).real(time_at(f, 4, i + 1, single), single).integer(nx);
          step.add(f.pointer(5))
              .add(jixnum_ptr(row, single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, n))
              .integer(st.state);
          step.add(single ? fun(pde_rhs<float>) : fun(pde_rhs<double>));
          step.add(single ? fun(pde_boundary<float>) : fun(pde_boundary<double>));
          step.abort_flag(&scope.context().abort);
          JIX_ImslCallArgs(stepper, step.list());
          if (scope.context().error) return;
          if (f.given(12))
            std::memcpy(f.arg(13).data + (i + 1) * static_cast<int64_t>(row_bytes), f.arg(12).data, row_bytes);
        }
      },
      [&] { st.release(); });
  st.release();
  f.check(M);
}

// POISSON2D: 2 the right-hand side, 3 the boundary function, 4 c; 5-8 ax,
// bx, ay, by; 9 nx, 10 ny; 11 the order word (10036); 12 the four side
// types; 13 the solution (10260).
void jix_imsl_mathstat_220(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),  opt(Arg::Name),  req(Arg::Real),    req(Arg::Real),
                                  req(Arg::Real),  req(Arg::Real),  req(Arg::Real),    req(Arg::Value),
                                  req(Arg::Value), opt(Arg::Value), req(Arg::Address), req(Arg::Address)};
  Frame f("POISSON2D", argc, argv, specs, 12);
  imsl::ContextScope scope;
  scope.context().function[kEquations] = g_equations.resolve(f.arg(2).var);
  scope.context().function[kSecond] = g_second.resolve(f.arg(3).var);
  const int p = f.precision();
  if (p == 4 || p == 5) {
    const bool single = p == 4;
    f.require_elements(12, 4);
    int32_t types[4];
    for (int i = 0; i < 4; ++i) {
      const int64_t t = element(f, 12, i);
      types[i] = (t == 1 || t == 2 || t == 3) ? static_cast<int32_t>(t) : -1;
    }
    CallList list;
    list.add(single ? fun(poisson_rhs<float>) : fun(poisson_rhs<double>));
    list.add(single ? fun(poisson_boundary<float>) : fun(poisson_boundary<double>));
    list.real(f.real(4), single).integer(f.value(9)).integer(f.value(10));
    for (int k : {5, 6, 7, 8}) list.real(f.real(k), single);
    list.add(jixnum_ptr(types, JIXNUM_T_LONG, 4));
    list.options();
    list.option(10036).integer(raw_word(f, 11));
    list.option(10260).add(f.pointer(13));
    list.abort_flag(&scope.context().abort);
    imsl::guarded_call(
        f, scope.context(), [&] { JIX_ImslCallArgs(single ? imsl_20443 : imsl_20444, list.list()); }, [] {});
  }
  f.check(M);
}
