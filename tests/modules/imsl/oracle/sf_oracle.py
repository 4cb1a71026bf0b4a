#!/usr/bin/env python3
"""Writes sf_oracle_table.inc: reference values of the real special
functions and distribution functions of the numerical libraries, computed
with mpmath at 50 digits from the exact double arguments (and, for the
single-precision exports, from the arguments rounded to float).

Each row: {name, alt, nin, {x, y, z, w}, double reference, double outcome,
single reference, single outcome, tolerance in units of 1e-16 relative}.
Outcome: 0 a value, 1 a note (underflow, the value is 0), 4 a fatal error;
-1 (single only) when an argument has no float (it rounds to infinity).
A name of the special-function table with alt 1 means its alternative form;
"NCT" (t, df, delta), "ELRJ", "POISSONCDF", "HYPERGEOCDF" and "BINOMIALCDF"
are the scalar procedures' exports.

Run from this folder after changing the cases:
    /usr/bin/python3 sf_oracle.py > sf_oracle_table.inc
"""
import math
import sys

import mpmath as mp
import numpy as np

np.seterr(over="ignore")

mp.mp.dps = 50
FLT_MAX = float(np.finfo(np.float32).max)
FLT_MIN = float(np.finfo(np.float32).tiny)
DBL_MIN = sys.float_info.min

F = "fatal"  # the case must be refused with a fatal error


def f32(x):
    return float(np.float32(x))


def mpf(x):
    return mp.mpf(x)


# ---- the functions, as mpmath sees them ----

def kelvin_d(fn):
    return lambda x: mp.diff(lambda t: fn(0, t), mpf(x))


def deep(f):
    # 1 - x and 2p - 1 must be exact for the tiny arguments
    with mp.workdps(700):
        return +f()


def ncdf_inv(p):
    return deep(lambda: mp.sqrt(2) * mp.erfinv(2 * mpf(p) - 1))


def root(f, p, x0):
    return mp.findroot(lambda x: f(x) - p, mpf(x0), tol=mp.mpf(10) ** -45)


def chi_cdf(x, nu):
    if x <= 0:
        return mpf(0)
    return mp.gammainc(mpf(nu) / 2, 0, mpf(x) / 2, regularized=True)


def chi_inv(p, nu):
    from scipy.stats import chi2
    return root(lambda x: chi_cdf(x, nu), mpf(p), chi2.ppf(float(p), float(nu)))


def ncchi_cdf(x, nu, lam):
    if x <= 0:
        return mpf(0)
    h = mpf(lam) / 2
    return mp.nsum(lambda j: mp.exp(-h) * h ** j / mp.factorial(j) * chi_cdf(x, mpf(nu) + 2 * j), [0, mp.inf])


def ncchi_inv(p, nu, lam):
    from scipy.stats import ncx2
    from scipy.stats import chi2
    x0 = ncx2.ppf(float(p), float(nu), float(lam)) if lam > 0 else chi2.ppf(float(p), float(nu))
    return root(lambda x: ncchi_cdf(x, nu, lam), mpf(p), x0)


def t_cdf(t, nu):
    t, nu = mpf(t), mpf(nu)
    tail = mp.betainc(nu / 2, mpf(1) / 2, 0, nu / (nu + t * t), regularized=True) / 2
    return 1 - tail if t > 0 else tail


def t_inv(p, nu):
    from scipy.stats import t as tdist
    if p == 0.5:
        return mpf(0)
    return root(lambda x: t_cdf(x, nu), mpf(p), tdist.ppf(float(p), float(nu)))


def f_cdf(x, d1, d2):
    if x <= 0:
        return mpf(0)
    x, d1, d2 = mpf(x), mpf(d1), mpf(d2)
    return mp.betainc(d1 / 2, d2 / 2, 0, d1 * x / (d1 * x + d2), regularized=True)


def f_inv(p, d1, d2):
    from scipy.stats import f as fdist
    return root(lambda x: f_cdf(x, d1, d2), mpf(p), fdist.ppf(float(p), float(d1), float(d2)))


def beta_cdf(x, a, b):
    x = min(max(x, 0.0), 1.0)
    return mp.betainc(mpf(a), mpf(b), 0, mpf(x), regularized=True)


def beta_inv(p, a, b):
    from scipy.stats import beta as bdist
    return root(lambda x: beta_cdf(x, a, b), mpf(p), bdist.ppf(float(p), float(a), float(b)))


def bvn(h, k, rho):
    h, k, rho = mpf(h), mpf(k), mpf(rho)
    if rho == 1:
        return mp.ncdf(min(h, k))
    if rho == -1:
        return max(mpf(0), mp.ncdf(h) - mp.ncdf(-k))

    def dens(r):
        s = 1 - r * r
        return mp.exp(-(h * h - 2 * r * h * k + k * k) / (2 * s)) / (2 * mp.pi * mp.sqrt(s))
    return mp.ncdf(h) * mp.ncdf(k) + mp.quad(dens, [0, rho])


def nct_cdf(t, df, delta):
    t, df, delta = mpf(t), mpf(df), mpf(delta)
    if t < 0:
        return 1 - nct_cdf(-t, df, -delta)
    x = t * t / (t * t + df)
    d2 = delta * delta / 2

    def term(j):
        pj = mp.exp(-d2) * d2 ** j / mp.factorial(j)
        qj = delta * mp.exp(-d2) * d2 ** j / (mp.sqrt(2) * mp.gamma(j + mpf(3) / 2))
        return pj * mp.betainc(j + mpf(1) / 2, df / 2, 0, x, regularized=True) + \
            qj * mp.betainc(j + 1, df / 2, 0, x, regularized=True)
    return mp.ncdf(-delta) + mp.nsum(term, [0, mp.inf]) / 2


def nct_inv(p, df, delta):
    from scipy.stats import nct
    return root(lambda x: nct_cdf(x, df, delta), mpf(p), nct.ppf(float(p), float(df), float(delta)))


def poisson(k, theta):
    if k < 0:
        return mpf(0)
    return mp.gammainc(int(k) + 1, mpf(theta), mp.inf, regularized=True)


def hypergeo(k, n, m, l):
    k, n, m, l = int(k), int(n), int(m), int(l)
    lo = max(0, n + m - l)
    if k < lo:
        return mpf(0)
    tot = mp.binomial(l, n)
    return mp.fsum(mp.binomial(m, j) * mp.binomial(l - m, n - j) for j in range(lo, min(k, n, m) + 1)) / tot


def binom(k, n, p):
    k, n, p = int(k), int(n), mpf(p)
    if k < 0:
        return mpf(0)
    if k >= n:
        return mpf(1)
    return mp.fsum(mp.binomial(n, j) * p ** j * (1 - p) ** (n - j) for j in range(0, k + 1))


def rj_pv(x, y, z, p):
    # for p < 0 the Cauchy principal value: the mean of the limits from
    # both sides of the pole, the real part of the complex value
    return mp.re(mp.elliprj(mpf(x), mpf(y), mpf(z), mpf(p)))


def lngamma(x):
    return mp.re(mp.loggamma(mpf(x)))


FUNCS = {
    ("BESSK0_EXP", 0): lambda x: mp.exp(x) * mp.besselk(0, x),
    ("BESSK1_EXP", 0): lambda x: mp.exp(x) * mp.besselk(1, x),
    ("BESSI0_EXP", 0): lambda x: mp.exp(-abs(x)) * mp.besseli(0, x),
    ("BESSI1_EXP", 0): lambda x: mp.exp(-abs(x)) * mp.besseli(1, x),
    ("FRESNEL_SINE", 0): mp.fresnels,
    ("FRESNEL_COSINE", 0): mp.fresnelc,
    ("ELRF", 0): mp.elliprf,
    ("ELRD", 0): mp.elliprd,
    ("ELRC", 0): lambda x, y: mp.elliprc(x, y, pv=True),
    ("ELE", 0): mp.ellipe,
    ("ELK", 0): mp.ellipk,
    ("KELVIN_BER0", 0): lambda x: mp.ber(0, x),
    ("KELVIN_BEI0", 0): lambda x: mp.bei(0, x),
    ("KELVIN_KER0", 0): lambda x: mp.ker(0, x),
    ("KELVIN_KEI0", 0): lambda x: -mp.pi / 4 if x == 0 else mp.kei(0, x),
    ("KELVIN_BER0", 1): kelvin_d(mp.ber),
    ("KELVIN_BEI0", 1): kelvin_d(mp.bei),
    ("KELVIN_KER0", 1): kelvin_d(mp.ker),
    ("KELVIN_KEI0", 1): lambda x: mpf(0) if x == 0 else kelvin_d(mp.kei)(x),
    ("AIRY_AI", 0): mp.airyai,
    ("AIRY_AI", 1): lambda x: mp.airyai(x, derivative=1),
    ("AIRY_BI", 0): mp.airybi,
    ("AIRY_BI", 1): lambda x: mp.airybi(x, derivative=1),
    ("ERF", 0): mp.erf,
    ("ERF", 1): mp.erfinv,
    ("ERFC", 0): mp.erfc,
    ("ERFC", 1): lambda x: deep(lambda: mp.erfinv(1 - mpf(x))),
    ("GAMMA", 0): mp.gamma,
    ("LNGAMMA", 0): lngamma,
    ("NORMALCDF", 0): mp.ncdf,
    ("NORMALCDF", 1): ncdf_inv,
    ("BETA", 0): mp.beta,
    ("LNBETA", 0): lambda a, b: mp.log(mp.beta(a, b)),
    ("GAMMAI", 0): lambda a, x: mp.gammainc(a, 0, x),
    ("CHISQCDF", 0): chi_cdf,
    ("CHISQCDF", 1): chi_inv,
    ("CHISQCDF_NC", 0): ncchi_cdf,
    ("CHISQCDF_NC", 1): ncchi_inv,
    ("TCDF", 0): t_cdf,
    ("TCDF", 1): t_inv,
    ("GAMMACDF", 0): lambda x, a: mp.gammainc(a, 0, x, regularized=True) if x > 0 else mpf(0),
    ("BETAI", 0): lambda x, a, b: mp.betainc(a, b, 0, x, regularized=True),
    ("FCDF", 0): f_cdf,
    ("FCDF", 1): f_inv,
    ("BETACDF", 0): beta_cdf,
    ("BETACDF", 1): beta_inv,
    ("BINORMALCDF", 0): bvn,
    ("NCT", 0): nct_cdf,
    ("NCT", 1): nct_inv,
    ("ELRJ", 0): rj_pv,
    ("POISSONCDF", 0): poisson,
    ("HYPERGEOCDF", 0): hypergeo,
    ("BINOMIALCDF", 0): binom,
}

# Integer arguments (not rounded to float for the single exports).
INTARGS = {"NCT": (1,), "POISSONCDF": (0,), "HYPERGEOCDF": (0, 1, 2, 3), "BINOMIALCDF": (0, 1)}

# Cases: (name, alt, args, tolerance in 1e-16 relative). An argument tuple
# ending in F must be refused with a fatal error in both precisions.
U = 10      # well conditioned: about four units in the last place
R = 1000    # relative 1e-13
CASES = []


def case(name, alt, tol, *arglists):
    for a in arglists:
        CASES.append((name, alt, a, tol))


case("BESSK0_EXP", 0, U, (1e-300,), (1e-10,), (0.5,), (1.0,), (2.0,), (10.0,), (700.0,), (1e300,), (0.0, F), (-1.0, F))
case("BESSK1_EXP", 0, U, (1e-300,), (1e-10,), (0.5,), (2.0,), (10.0,), (700.0,), (1e10,), (0.0, F), (-2.0, F))
case("BESSI0_EXP", 0, U, (0.0,), (1e-300,), (-1e-10,), (0.5,), (-3.0,), (10.0,), (700.0,), (1e10,))
case("BESSI1_EXP", 0, U, (0.0,), (1e-300,), (-1e-10,), (0.5,), (-3.0,), (10.0,), (700.0,), (-1e10,))
case("FRESNEL_SINE", 0, R, (0.0,), (1e-300,), (1e-5,), (0.3,), (-0.7,), (1.0,), (1.5,), (-2.5,), (4.0,),
     (7.3,), (-20.0,), (1e5,), (-1e5,), (1e10,))
case("FRESNEL_COSINE", 0, R, (0.0,), (1e-300,), (-1e-5,), (0.3,), (1.0,), (1.5,), (-2.5,), (4.0,), (7.3,),
     (20.0,), (1e5,), (-1e5,), (1e10,))
case("ELRF", 0, U, (1.0, 2.0, 3.0), (0.0, 1.0, 2.0), (1e-300, 1.0, 1.0), (0.5, 0.5, 0.5), (1e10, 1.0, 3e-5),
     (1e300, 1e300, 1e300), (-1.0, 1.0, 1.0, F), (0.0, 0.0, 1.0, F))
case("ELRD", 0, U, (1.0, 2.0, 3.0), (0.0, 2.0, 1.0), (2.0, 3.0, 4.0), (1e-10, 1.0, 1.0), (0.0, 0.0, 1.0, F),
     (1.0, 1.0, 0.0, F), (-1.0, 2.0, 3.0, F))
case("ELRC", 0, U, (0.0, 0.25), (2.25, 2.0), (0.25, 2.0), (1.0, 1.0), (1e-10, 1.0), (1.0, 1e10), (0.25, -2.0),
     (2.0, -0.5), (1.0, 0.0, F), (-1.0, 1.0, F))
case("ELK", 0, U, (0.0,), (0.5,), (-1.0,), (0.9,), (0.999999,), (-1e10,), (1.0, F), (2.0, F))
case("ELE", 0, U, (0.0,), (0.5,), (-1.0,), (0.9,), (0.999999,), (1.0,), (-1e10,), (1.5, F))
for alt in (0, 1):
    case("KELVIN_BER0", alt, R, (0.0,), (1e-5,), (1.0,), (-1.0,), (3.5,), (10.0,), (50.0,))
    case("KELVIN_BEI0", alt, R, (0.0,), (1e-5,), (1.0,), (-1.0,), (3.5,), (10.0,), (50.0,))
    case("KELVIN_KER0", alt, R, (1e-5,), (1.0,), (3.5,), (10.0,), (50.0,), (-1.0, F))
    case("KELVIN_KEI0", alt, R, (1e-5,), (1.0,), (3.5,), (10.0,), (50.0,), (-1.0, F))
case("KELVIN_KER0", 0, R, (0.0, F))
case("KELVIN_KEI0", 0, R, (0.0,))
case("KELVIN_KER0", 1, R, (0.0, F))
case("KELVIN_KEI0", 1, R, (0.0,))
for alt in (0, 1):
    case("AIRY_AI", alt, R, (0.0,), (1e-10,), (1.0,), (-1.0,), (10.0,), (-10.0,), (-50.0,), (25.0,), (200.0,))
    case("AIRY_BI", alt, R, (0.0,), (1e-10,), (1.0,), (-1.0,), (10.0,), (-10.0,), (-50.0,), (25.0,), (200.0, F))
case("ERF", 0, U, (0.0,), (1e-300,), (-1e-20,), (0.3,), (-1.0,), (2.5,), (6.0,), (-30.0,))
case("ERFC", 0, U, (0.0,), (1e-20,), (0.3,), (-1.0,), (2.5,), (10.0,), (26.0,), (27.5,), (-30.0,))
case("ERF", 1, U, (0.0,), (1e-300,), (-1e-20,), (0.3,), (-0.9,), (0.999999,), (1.0, F), (-1.0, F), (1.5, F))
case("ERFC", 1, U, (1.0,), (1e-300,), (1e-20,), (0.3,), (1.9,), (1.999999,), (0.0, F), (2.0, F), (-0.5, F))
case("GAMMA", 0, U, (1e-300,), (-1e-300,), (0.5,), (1.0,), (5.0,), (-0.5,), (-2.5,), (30.5,), (100.0,),
     (171.5,), (-170.5,), (-190.5,), (0.0, F), (-1.0, F), (-2.0, F), (171.7, F))
case("LNGAMMA", 0, R, (1e-300,), (0.5,), (1.0,), (2.0,), (3.0,), (-0.5,), (-2.5,), (100.0,), (1e10,), (1e300,),
     (0.0, F), (-3.0, F))
case("NORMALCDF", 0, R, (0.0,), (1e-300,), (-1.0,), (1.5,), (-10.0,), (8.0,), (-37.0,), (-40.0,))
case("NORMALCDF", 1, R, (0.5,), (1e-300,), (1e-10,), (0.025,), (0.9,), (0.999999,), (0.0, F), (1.0, F), (-0.1, F))
case("BETA", 0, U, (1.0, 1.0), (0.5, 0.5), (2.0, 3.5), (1e-10, 1.0), (30.0, 40.0), (1000.0, 1000.0),
     (0.0, 1.0, F), (-0.5, 2.0, F))
case("LNBETA", 0, R, (1.0, 1.0), (0.5, 0.5), (2.0, 3.5), (1e-10, 1.0), (1000.0, 1000.0), (1e10, 2.0),
     (0.0, 1.0, F))
case("GAMMAI", 0, R, (1.0, 0.0), (1.0, 1.0), (0.5, 2.0), (5.0, 3.0), (10.0, 30.0), (1e-3, 1e-3),
     (0.0, 1.0, F), (1.0, -1.0, F))
case("CHISQCDF", 0, R, (0.0, 2.0), (1.0, 1.0), (3.0, 2.0), (10.0, 5.0), (0.01, 10.0), (200.0, 100.0),
     (-1.0, 3.0), (1.0, 0.0, F))
case("CHISQCDF", 1, R, (0.5, 1.0), (0.05, 2.0), (0.99, 10.0), (1e-10, 5.0), (0.0, 3.0), (1.0, 3.0, F),
     (1.5, 3.0, F))
case("CHISQCDF_NC", 0, R, (1.0, 2.0, 0.0), (3.0, 2.0, 1.0), (10.0, 5.0, 3.0), (50.0, 4.0, 20.0),
     (2.0, 3.0, -1.0, F))
case("CHISQCDF_NC", 1, R, (0.5, 2.0, 0.0), (0.5, 2.0, 1.0), (0.9, 5.0, 3.0), (1.0, 2.0, 1.0, F))
case("TCDF", 0, R, (0.0, 1.0), (1.0, 1.0), (-3.0, 1.0), (2.0, 5.0), (-1.5, 10.0), (0.5, 0.5), (40.0, 3.0),
     (1.0, 0.0, F))
case("TCDF", 1, R, (0.5, 1.0), (0.75, 1.0), (0.975, 5.0), (0.01, 10.0), (0.0, 3.0, F), (1.0, 3.0, F))
case("GAMMACDF", 0, R, (0.0, 2.0), (1.0, 1.0), (3.0, 2.5), (0.5, 10.0), (100.0, 90.0), (1.0, 0.0, F))
case("BETAI", 0, R, (0.0, 2.0, 3.0), (0.5, 1.0, 1.0), (0.2, 2.0, 3.0), (0.9, 0.5, 5.0), (0.999, 30.0, 2.0),
     (1.5, 2.0, 3.0, F), (0.5, 0.0, 1.0, F))
case("FCDF", 0, R, (0.0, 2.0, 3.0), (1.0, 1.0, 1.0), (2.5, 5.0, 10.0), (0.1, 3.0, 7.0), (20.0, 4.0, 4.0),
     (1.0, 0.0, 2.0, F))
case("FCDF", 1, R, (0.5, 2.0, 3.0), (0.95, 5.0, 10.0), (0.01, 3.0, 7.0), (1.0, 2.0, 3.0, F))
case("BETACDF", 0, R, (0.0, 2.0, 3.0), (0.3, 2.0, 3.0), (0.9, 0.5, 0.5), (1.2, 2.0, 2.0), (0.5, -1.0, 2.0, F))
case("BETACDF", 1, R, (0.0, 2.0, 3.0), (0.5, 2.0, 3.0), (0.99, 0.5, 0.5), (1.0, 2.0, 3.0), (2.0, 2.0, 3.0, F))
case("BINORMALCDF", 0, R, (0.0, 0.0, 0.0), (0.0, 0.0, 0.5), (1.0, -0.5, 0.0), (1.0, 2.0, 0.3), (-1.0, 0.5, -0.7),
     (0.5, 0.5, 1.0), (0.5, -0.2, -1.0), (1.0, 1.2, 0.9999), (-0.3, 0.8, -0.9999), (2.0, 0.0, 0.4),
     (1.0, 1.0, 1.5, F))
case("NCT", 0, R, (1.0, 5.0, 0.0), (1.0, 5.0, 1.0), (-1.0, 10.0, 0.5), (3.0, 3.0, 2.0), (0.0, 4.0, -1.0),
     (1.0, 0.0, 1.0, F))
case("NCT", 1, R, (0.5, 5.0, 1.0), (0.9, 10.0, 0.5), (0.1, 3.0, 2.0), (0.0, 3.0, 1.0, F))
case("ELRJ", 0, U, (1.0, 2.0, 3.0, 4.0), (0.0, 1.0, 2.0, 3.0), (2.0, 3.0, 4.0, 5.0), (1.0, 1.0, 1.0, 1.0),
     (2.0, 3.0, 4.0, -0.5), (0.0, 0.0, 1.0, 1.0, F), (1.0, 2.0, 3.0, 0.0, F))
case("POISSONCDF", 0, R, (0.0, 1.0), (3.0, 2.5), (10.0, 10.0), (-1.0, 2.0), (50.0, 20.0), (2.0, 0.0, F))
case("HYPERGEOCDF", 0, R, (2.0, 10.0, 7.0, 20.0), (0.0, 5.0, 5.0, 10.0), (3.0, 8.0, 9.0, 10.0),
     (6.0, 8.0, 9.0, 10.0), (8.0, 8.0, 9.0, 10.0), (1.0, 8.0, 9.0, 30.0), (2.0, 30.0, 9.0, 20.0, F),
     (1.0, -1.0, 2.0, 5.0, F))
case("BINOMIALCDF", 0, R, (3.0, 10.0, 0.3), (0.0, 5.0, 0.5), (10.0, 10.0, 0.4), (2.0, 10.0, 0.0),
     (2.0, 10.0, 1.0), (9.0, 10.0, 1.0), (-1.0, 10.0, 0.5), (30.0, 100.0, 0.25), (2.0, 10.0, 1.5, F),
     (1.0, -2.0, 0.5, F))


def lit(v):
    if math.isnan(v):
        return "kNaN"
    if math.isinf(v):
        return "kInf" if v > 0 else "-kInf"
    return repr(float(v))


def evaluate(name, alt, args, single):
    ints = INTARGS.get(name, ())
    a = [x if (i in ints or not single) else f32(x) for i, x in enumerate(args)]
    if any(math.isinf(x) for x in a):
        return math.nan, -1
    try:
        v = FUNCS[(name, alt)](*[mpf(x) if i not in ints else int(x) for i, x in enumerate(a)])
    except (ZeroDivisionError, ValueError):
        return math.nan, 4
    if isinstance(v, mp.mpc):
        if abs(mp.im(v)) > abs(mp.re(v)) * mp.mpf(10) ** -30 and abs(mp.im(v)) > mp.mpf(10) ** -300:
            return math.nan, 4
        v = mp.re(v)
    if not mp.isfinite(v):
        return math.nan, 4
    big, small = (FLT_MAX, FLT_MIN) if single else (sys.float_info.max, DBL_MIN)
    if abs(v) > big:
        return math.nan, 4
    if v != 0 and abs(v) < small:
        return 0.0, 1
    return float(np.float32(float(v))) if single else float(v), 0


def main():
    out = ["// Generated by sf_oracle.py (mpmath, 50 digits); do not edit.",
           "// {name, alt, nin, {x, y, z, w}, ref, outcome, ref single, outcome single, tol (1e-16)}",
           "const SfCase kSfCases[] = {"]
    for name, alt, args, tol in CASES:
        fatal = args[-1] is F
        if fatal:
            args = args[:-1]
        rows = []
        for single in (False, True):
            ints = INTARGS.get(name, ())
            if fatal and single and any(math.isinf(f32(x)) for i, x in enumerate(args) if i not in ints):
                rows.append((math.nan, -1))
            elif fatal:
                rows.append((math.nan, 4))
            else:
                rows.append(evaluate(name, alt, args, single))
        vals = list(args) + [0.0] * (4 - len(args))
        out.append("    {\"%s\", %d, %d, {%s}, %s, %d, %s, %d, %d}," % (
            name, alt, len(args), ", ".join(lit(v) for v in vals), lit(rows[0][0]), rows[0][1],
            lit(rows[1][0]), rows[1][1], tol))
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
