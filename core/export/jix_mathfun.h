/*
 * Elementwise mathematical functions: the finiteness test, the special-
 * function element kernels (gamma, error functions, incomplete gamma,
 * exponential integral, Voigt profile, Bessel functions), their common
 * elementwise driver, the complex-part routines and the random numbers;
 * matrix inversion, the machine parameters and interpolation.
 */
#ifndef JIX_EXPORT_MATHFUN_H
#define JIX_EXPORT_MATHFUN_H

JIX_BEGIN_DECLS

/* 1 when the exponent field of x is not all ones (neither infinite nor NaN). */
JIX_EXPORT int JIX_finite(double x);

/* ---- Element kernel forms ------------------------------------------------- */

/* Real kernels of one and two arguments. */
typedef double (*JIX_MATHFUN_R1)(double x);
typedef double (*JIX_MATHFUN_R2)(double x, double y);
/* Iterative real kernel: (x, y, tolerance, iteration limit, status). The
   status receives the iterations used or a negative core message code. */
typedef double (*JIX_MATHFUN_RI2)(double x, double y, double eps, int itmax, int *status);
/* Complex kernels: the result first, then the arguments. */
typedef void (*JIX_MATHFUN_C1)(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
typedef void (*JIX_MATHFUN_CI2)(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x, double eps,
                                int itmax, int *status);

/* ---- Gamma and error functions ------------------------------------------- */

JIX_EXPORT double JIX_GammaSpecfun(double *x);
JIX_EXPORT double JIX_LogGammaSpecfun(double *x);
/* selector 0: erf, 1: erfc, 2: exp(x*x) * erfc(x). */
JIX_EXPORT void JIX_ErfSpecfun(double *x, double *result, int *selector);
JIX_EXPORT double JIX_GammaElement(double x);
JIX_EXPORT double JIX_LogGammaElement(double x);
JIX_EXPORT double JIX_ErfElement(double x);
JIX_EXPORT double JIX_ErfcElement(double x);
JIX_EXPORT double JIX_ErfcxElement(double x);
JIX_EXPORT void JIX_ComplexGamma(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z, int log);
JIX_EXPORT void JIX_ComplexLanczos(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z, int log);
JIX_EXPORT void JIX_ComplexGammaElement(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_ComplexLogGammaElement(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_ComplexErf(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_ComplexErfc(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_ComplexErfcx(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);

/* ---- Incomplete gamma, exponential integral, Voigt profile --------------- */

JIX_EXPORT double JIX_IGammaElement(double a, double x, double eps, int itmax, int *status);
JIX_EXPORT double JIX_IGammaSeries(double a, double x, double eps, int itmax, int *status);
JIX_EXPORT double JIX_IGammaContFrac(double a, double x, double eps, int itmax, int *status);
JIX_EXPORT void JIX_ComplexIncGamma(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x, double eps,
                                    int itmax, int *status);
JIX_EXPORT void JIX_ComplexIGammaSeries(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x,
                                        double eps, int itmax, int *status);
JIX_EXPORT void JIX_ComplexIGammaContFrac(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x,
                                          double eps, int itmax, int *status);
JIX_EXPORT double JIX_ExpIntElement(double n, double x, double eps, int itmax, int *status);
JIX_EXPORT double JIX_VoigtElement(double a, double u);
/* The normal integrals of GAUSSINT: one and two arguments. */
JIX_EXPORT double JIX_GaussInt1(double x);
JIX_EXPORT double JIX_GaussInt2(double x, double y);

/* ---- Bessel functions (x, order, eps, itmax, status) --------------------- */

JIX_EXPORT double JIX_BeselJCallback(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_BeselICallback(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_BeselKCallback(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_BeselYCallback(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_IntegerPower(double x, int n);
/* Order-0 and order-1 routines (x, result, selector): J0/J1 (selector 0) and
   Y0/Y1 (1); I and K unscaled (1) or scaled by exp(-|x|) and exp(x) (2). */
typedef void (*JIX_BESSEL_01_FN)(double *x, double *result, int *selector);
/* Sequence routines (x, alpha in [0, 1), nb, out[nb], ncalc): orders alpha + k. */
typedef void (*JIX_BESSEL_SEQ_FN)(double *x, double *alpha, int *nb, double *out, int *ncalc);
JIX_EXPORT void JIX_BesselJY0(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselJY1(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselI0(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselI1(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselK0(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselK1(double *x, double *result, int *selector);
JIX_EXPORT void JIX_BesselJSequence(double *x, double *alpha, int *nb, double *out, int *ncalc);
JIX_EXPORT void JIX_BesselYSequence(double *x, double *alpha, int *nb, double *out, int *ncalc);
JIX_EXPORT void JIX_BesselISequence(double *x, double *alpha, int *nb, double *out, int *ncalc);
JIX_EXPORT void JIX_BesselKSequence(double *x, double *alpha, int *nb, double *out, int *ncalc);
/* One element: kind 0 J, 1 I, 2 K, 3 Y; status (or null) receives a count
   or a negative message code. */
JIX_EXPORT double JIX_BesselEval(double x, double order, JIX_BESSEL_01_FN order0, JIX_BESSEL_01_FN order1,
                                 JIX_BESSEL_SEQ_FN sequence, double limit, int kind, int *status);

/* ---- Routines ------------------------------------------------------------- */

/* The common driver of the special functions: real kernel, complex kernel or
   null, the call, the number of element arguments (1 or 2), whether the pool
   may split the run and whether the kernel is iterative. */
JIX_EXPORT JIX_VPTR JIX_MathFunCommon(void (*real_kernel)(void), void (*complex_kernel)(void), int argc,
                                      JIX_VPTR argv[], char *argk, int n_elt_args, int pool, int iterative);
JIX_EXPORT JIX_VPTR JIX_conj(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ImaginaryComplex(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_ImaginaryDComplex(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_ConjComplex(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_ConjDComplex(void *src, void *dst, JIX_MEMINT n);

/* ---- Matrix inversion, machine parameters, interpolation ------------------ */

/* Invert the n x n matrix at data in place (row r holds the language
   elements A[*, r]); row and col are n-element buffers of the matrix's type,
   perm n 64-bit integers. Result: 0 inverted, 1 singular (an exactly zero
   pivot; the matrix is left partly transformed), 2 a pivot of magnitude
   below 1e-6 was met (the result may be inaccurate). */
JIX_EXPORT int JIX_InvertFloat(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n);
JIX_EXPORT int JIX_InvertDouble(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n);
/* Complex: pairs of (real, imaginary) parts. */
JIX_EXPORT int JIX_InvertComplex(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n);
JIX_EXPORT int JIX_InvertDComplex(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n);
/* The modulus of re + i im without overflow. */
JIX_EXPORT float JIX_ComplexAbs(float re, float im);
JIX_EXPORT double JIX_DComplexAbs(double re, double im);
/* Measures the single and double machine-parameter records once at start-up. */
JIX_EXPORT void JIX_MacharInit(void);
/* INTERPOLATE(P, X [, Y [, Z]]): a temporary owned by the caller. */
JIX_EXPORT JIX_VPTR JIX_interpolate(int argc, JIX_VPTR argv[], char *argk);

/* ---- The kernels under the names the numerical code uses ------------------ */

/* The same functions as the element kernels above, one symbol each:
   JIX_erf = JIX_ErfElement, JIX_igamma = JIX_IGammaElement, JIX_beselj =
   JIX_BeselJCallback (which ignores eps and itmax), and so on. */
JIX_EXPORT double JIX_erf(double x);
JIX_EXPORT double JIX_erfc(double x);
JIX_EXPORT double JIX_erfcx(double x);
JIX_EXPORT double JIX_gamma(double x);
JIX_EXPORT double JIX_lngamma(double x);
JIX_EXPORT void JIX_erf_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_erfc_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_erfcx_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_gamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT void JIX_lngamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z);
JIX_EXPORT double JIX_igamma(double a, double x, double eps, int itmax, int *status);
JIX_EXPORT void JIX_igamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x, double eps,
                                   int itmax, int *status);
JIX_EXPORT double JIX_expint(double n, double x, double eps, int itmax, int *status);
JIX_EXPORT double JIX_voigt(double a, double u);
JIX_EXPORT double JIX_beselj(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_beseli(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_besely(double x, double order, double eps, int itmax, int *status);
JIX_EXPORT double JIX_beselk(double x, double order, double eps, int itmax, int *status);

JIX_END_DECLS

#endif /* JIX_EXPORT_MATHFUN_H */
