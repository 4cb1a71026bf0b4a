// The ODE integrator: Adams and BDF methods of variable step and order in
// Nordsieck form with automatic switching between them, an iteration matrix
// for the stiff case, and root finding on constraint functions.
//
// Every argument goes by address with 64-bit integers and doubles; arrays
// are described 1-based; all vectors live in the caller's work arrays rwork
// and iwork (layout in lsodar.cpp). The state is process-wide: one
// integration at a time, and no call from inside a callback.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

using OdeInt = JIX_LONG64;
// f(neq, t, y, ydot): store f(t, y) in ydot. t must not be changed.
using OdeDerivFn = void (*)(OdeInt *neq, double *t, double *y, double *ydot);
// jac(neq, t, y, ml, mu, pd, nrowpd): the Jacobian df_i/dy_j into pd (full:
// pd(i, j); banded: pd(i - j + mu + 1, j)); pd is zero on entry.
using OdeJacFn = void (*)(OdeInt *neq, double *t, double *y, OdeInt *ml, OdeInt *mu, double *pd, OdeInt *nrowpd);
// g(neq, t, y, ng, gout): the ng constraint values.
using OdeRootFn = void (*)(OdeInt *neq, double *t, double *y, OdeInt *ng, double *gout);

// Integrates dy/dt = f(t, y) from t towards tout (see lsodar.cpp for the
// task and state codes and the work-array layout).
void lsodar(OdeDerivFn f, OdeInt *neq, double *y, double *t, double *tout, OdeInt *itol, double *rtol, double *atol,
            OdeInt *itask, OdeInt *istate, OdeInt *iopt, double *rwork, OdeInt *lrw, OdeInt *iwork, OdeInt *liw,
            OdeJacFn jac, OdeInt *jt, OdeRootFn g, OdeInt *ng, OdeInt *root_flags, int quiet);

// Machine constants 1..5 (smallest and largest double, two roundoff units,
// log10(2)); any other index is a fatal integrator message.
double d1mach(OdeInt *i);

// The weighted max-norm: max |v(i)| * w(i), 0 for n <= 0.
double ode_weighted_norm(OdeInt *n, const double *v, const double *w);

// Issues one integrator message line: msg, then ni integers and nr reals
// (each after three blanks). Level 2 is fatal and unwinds.
void ode_message(const char *msg, OdeInt level, OdeInt ni, OdeInt i1, OdeInt i2, OdeInt nr, double r1, double r2);

}  // namespace jix
