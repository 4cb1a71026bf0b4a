/*
 * The GRG2 optimiser: a generalized reduced gradient solver for smooth
 * nonlinear programs with bounds on the variables and on the functions.
 *
 * Every array crosses this interface 1-based: p[1] is the first element and
 * p[0] is never read or written. An absent bound is exactly 1.0e30 (upper) or
 * -1.0e30 (lower). All state is process-global: one solve at a time, run on
 * the calling thread, which is also the thread the user's routines run on.
 */
#ifndef JIX_EXPORT_GRG2_H
#define JIX_EXPORT_GRG2_H

JIX_BEGIN_DECLS

/* The user's function routine: stores g_1..g_nfuns into g[1..nfuns] for the
   point x[1..nvars] (user units). The result is ignored. */
typedef int (*JIX_GRG2_GCOMP)(double *g, double *x);
/* The user's derivative routine: stores dg_i/dx_j as float into
   grad[i * (nvars + 1) + j], i = 1..nfuns, j = 1..nvars; g holds the function
   values at x. The result is ignored. */
typedef int (*JIX_GRG2_PARSH)(double *g, double *x, int nfuns, int nvars, float *grad);

/* Solves one problem: nobj > 0 maximises, nobj < 0 minimises function |nobj|
   unless the "maximize" or "minimize" option decides. x holds the start and
   receives the final point; *inform the termination code. */
JIX_EXPORT void grg2(int nvars, double *xlb, double *xub, int nfuns, int nobj, double *glb, double *gub, char *title,
                     char *outfile, double *x, int *inform);
/* Sets one option by name (lower-cased in place); "default" resets them all. */
JIX_EXPORT void goptD(char *name, double value);
/* Names of the variables and functions for the report: tables of 11-byte
   records, record k at byte 11 * k. A count of 0 forgets, < 0 keeps. */
JIX_EXPORT void goptL(int nvarnames, char *varnames, int nfunnames, char *funnames);
JIX_EXPORT void goptG(JIX_GRG2_GCOMP gcomp);
JIX_EXPORT void goptP(JIX_GRG2_PARSH parsh);
/* Opens a report stream that the next solves reopen on their report path. */
JIX_EXPORT void goptF(char *path);
/* Asks a running solve to stop at its next check (termination code 8). */
JIX_EXPORT void gstop(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_GRG2_H */
