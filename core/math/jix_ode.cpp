// LSODE: advances dy/dx = Derivs(x, y) over one interval with the ODE
// integrator, calling the user's language functions for the derivatives and,
// with PARTIAL, for the Jacobian. Everything is computed in DOUBLE.
#include "math/jix_ode.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "math/lsodar.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/arg_watch.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/ezcall_callback.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

struct LsodeKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR atol;
  int partial_given;
  JIX_STRING partial;
  JIX_LONG quiet;
  double rtol;
};
const JIX_KW_ITEM kLsodeKw[] = {{"", 0, 0, 0, nullptr, nullptr},
                                {"ATOL", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LsodeKw, atol)},
                                {"PARTIAL", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(LsodeKw, partial_given),
                                 JIX_KW_OFFSET(LsodeKw, partial)},
                                {"QUIET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LsodeKw, quiet)},
                                {"RTOL", JIX_TYP_DOUBLE, 1, 0, nullptr, JIX_KW_OFFSET(LsodeKw, rtol)},
                                {nullptr, 0, 0, 0, nullptr, nullptr}};

// Calls the current record's function as F(t, y) for count values into out.
void call_user(OdeInt n, double *t, double *y, JIX_MEMINT count, double *out) {
  ez_call(out, count, {ez_scalar(t), ez_vector(y, n)});
}

void derivs_thunk(OdeInt *neq, double *t, double *y, double *ydot) { call_user(*neq, t, y, *neq, ydot); }

// The Jacobian function's record hangs in the derivative record's context.
// Its result holds df_j/dy_i at [i, j]; the integrator wants df_i/dy_j at
// (i, j), so the block is transposed in place.
void jacobian_thunk(OdeInt *neq, double *t, double *y, OdeInt *, OdeInt *, double *pd, OdeInt *nrowpd) {
  JIX_EZ_CALLBACK *derivs = JIX_EzCallbackCurrent();
  const OdeInt n = *neq, rows = *nrowpd;
  {
    EzCurrentCallback jac(static_cast<JIX_EZ_CALLBACK *>(derivs->user));
    call_user(n, t, y, n * n, pd);
  }
  // The result arrived packed n by n; spread it to the leading dimension.
  if (rows != n)
    for (OdeInt j = n - 1; j >= 0; --j)
      for (OdeInt i = n - 1; i >= 0; --i) pd[i + j * rows] = pd[i + j * n];
  for (OdeInt j = 0; j < n; ++j)
    for (OdeInt i = j + 1; i < n; ++i) std::swap(pd[i + j * rows], pd[j + i * rows]);
}

bool is_named(JIX_VPTR v) { return !(v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)); }

// The integrator keeps one process-wide state: an LSODE started from inside
// the user's functions would overwrite the state of the one that called them.
bool g_integrating = false;
class IntegrationScope {
 public:
  IntegrationScope() {
    if (g_integrating)
      JIX_Message(JIX_M_ODE_ERROR, MSG_LONGJMP, "LSODE cannot be called while an LSODE integration is running.");
    g_integrating = true;
  }
  IntegrationScope(const IntegrationScope &) = delete;
  IntegrationScope &operator=(const IntegrationScope &) = delete;
  ~IntegrationScope() { g_integrating = false; }
};

}  // namespace

JIX_VPTR fn_lsode(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LsodeKw> k;
  k.kw.rtol = 1e-7;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 5)));
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kLsodeKw, plain.data(), 1, &k.kw);
  // Every temporary of the driver is made before the callback scopes, which
  // free what is made inside them when an error unwinds.
  nrdrv::Temps temps;

  JIX_VPTR y_arg = plain[0];
  if (!(y_arg->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(y_arg, MSG_LONGJMP);
  if (!is_named(y_arg)) JIX_MessageVE_NOEXPR(y_arg, MSG_LONGJMP);
  // The state is integrated in a copy, which the derivatives are called
  // with: they may re-make Y. A DOUBLE Y receives the new state afterwards,
  // as when the integration works in its own storage.
  const bool in_place = y_arg->type == JIX_TYP_DOUBLE;
  JIX_VPTR y = nrdrv::working_copy(y_arg, JIX_TYP_DOUBLE, false, temps);
  OdeInt n = y->value.arr->n_elts;
  // The state goes back into a DOUBLE Y however the integration ends (an
  // error of the derivatives leaves the last state reached): into its own
  // storage while the derivatives left Y as it was, else as a new value.
  struct StateBack {
    JIX_VPTR y_arg, y;
    const JIX_ARRAY *arr;
    bool armed;
    bool same_storage() const {
      return y_arg->type == JIX_TYP_DOUBLE && (y_arg->flags & JIX_VAR_ARRAY) && y_arg->value.arr == arr &&
             arr->arr_len == y->value.arr->arr_len;
    }
    ~StateBack() {
      if (armed && same_storage()) std::memcpy(arr->data, y->value.arr->data, static_cast<size_t>(arr->arr_len));
    }
  } state_back{y_arg, y, in_place ? y_arg->value.arr : nullptr, in_place};
  double t = JIX_DoubleScalar(plain[1]);
  double tout = t + JIX_DoubleScalar(plain[2]);

  JIX_VPTR partial_name = k.kw.partial_given ? temps.own(JIX_GettmpJIXString(&k.kw.partial)) : nullptr;

  OdeInt itol = 1;
  double atol_scalar = 1e-7;
  double *atol = &atol_scalar;
  if (k.kw.atol) {
    JIX_VPTR a = JIX_VarTypeConvert(k.kw.atol, JIX_TYP_DOUBLE);
    if (a != k.kw.atol) temps.own(a);
    if (a->flags & JIX_VAR_ARRAY) {
      const JIX_MEMINT na = a->value.arr->n_elts;
      atol = reinterpret_cast<double *>(a->value.arr->data);
      if (na >= n)
        itol = 2;
      else if (na != 1)
        JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(n), "ATOL");
    } else {
      atol_scalar = a->value.d;
    }
  }

  OdeInt lrw = std::max<OdeInt>(22 + 9 * n + n * n, 20 + 16 * n), liw = 20 + n;
  JIX_VPTR scratch = nullptr;
  char *work = JIX_GetScratch(&scratch, lrw + liw, 8);
  temps.own(scratch);
  double *rwork = reinterpret_cast<double *>(work);
  OdeInt *iwork = reinterpret_cast<OdeInt *>(work + 8 * lrw);
  std::fill(rwork, rwork + lrw, 0.0);
  std::fill(iwork, iwork + liw, 0);

  JIX_VPTR status = n_plain >= 5 ? plain[4] : nullptr;
  if (status && !is_named(status)) JIX_MessageVE_NOEXPR(status, MSG_LONGJMP);

  OdeInt istate = 1;
  {
    IntegrationScope integrating;
    EzCallbackScope derivs(2, plain[3]);
    OdeJacFn jac = nullptr;
    OdeInt jt = 2;
    // The Jacobian's record is not current: its thunk makes it current for
    // each call.
    std::optional<EzCallbackScope> jacobian;
    if (partial_name) {
      jacobian.emplace(2, partial_name, nullptr, false);
      derivs.record().user = &jacobian->record();
      jac = jacobian_thunk;
      jt = 1;
    }
    if (status) {
      JIX_LONG minus_one = -1;
      JIX_StoreScalar(status, JIX_TYP_LONG, &minus_one);
    }
    OdeInt itask = 1, iopt = 0, ng = 0, root_flags = 0;
    double rtol = k.kw.rtol;
    const ArgWatch watch({k.kw.atol});  // the tolerances are read between calls
    lsodar(derivs_thunk, &n, reinterpret_cast<double *>(y->value.arr->data), &t, &tout, &itol, &rtol, atol, &itask,
           &istate, &iopt, rwork, &lrw, iwork, &liw, jac, &jt, nullptr, &ng, &root_flags, k.kw.quiet != 0);
  }

  if (status) {
    JIX_LONG final_state = static_cast<JIX_LONG>(istate);
    JIX_StoreScalar(status, JIX_TYP_LONG, &final_state);
  }
  if (in_place && !state_back.same_storage()) {
    state_back.armed = false;
    nrdrv::give(nrdrv::working_copy(y, JIX_TYP_DOUBLE, false, temps), y_arg, temps);
  }
  return temps.release(y);
}

}  // namespace jix
