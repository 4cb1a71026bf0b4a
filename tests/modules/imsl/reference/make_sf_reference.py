#!/usr/bin/python3
"""Writes sf_reference.inc: values of the module's special functions and
distributions from scipy (the t quantile from mpmath), at a few well-conditioned points per function and
form, for the end-to-end test through the built module (module_sf_test.cpp).
Single-precision rows are computed at the float-rounded inputs.

    /usr/bin/python3 make_sf_reference.py > sf_reference.inc
    /usr/bin/python3 make_sf_reference.py scalars > sf_scalar_reference.inc
"""
import sys

import mpmath as mp
import numpy as np
from scipy import special as sp
from scipy import stats

def t_inverse(p, v):
    """The t quantile from mpmath (scipy's is good to about 1e-10 only)."""
    mp.mp.dps = 40
    v = mp.mpf(v)

    def cdf(t):
        tail = mp.betainc(v / 2, mp.mpf(1) / 2, 0, v / (v + t * t), regularized=True) / 2
        return 1 - tail if t > 0 else tail

    return float(mp.findroot(lambda t: cdf(t) - mp.mpf(p), float(stats.t.ppf(p, float(v)))))


# name, alternative, function, points (tuples of inputs)
ROWS = [
    ("BESSK0_EXP", 0, sp.k0e, [(0.5,), (2.0,), (700.0,)]),
    ("BESSK1_EXP", 0, sp.k1e, [(0.5,), (3.0,)]),
    ("BESSI0_EXP", 0, sp.i0e, [(0.5,), (-4.0,)]),
    ("BESSI1_EXP", 0, sp.i1e, [(0.5,), (-4.0,)]),
    ("FRESNEL_SINE", 0, lambda x: sp.fresnel(x)[0], [(0.5,), (-1.5,)]),
    ("FRESNEL_COSINE", 0, lambda x: sp.fresnel(x)[1], [(0.5,), (-1.5,)]),
    ("ELRF", 0, sp.elliprf, [(1.0, 2.0, 3.0), (0.5, 1.0, 4.0)]),
    ("ELRD", 0, sp.elliprd, [(1.0, 2.0, 3.0), (0.5, 1.0, 4.0)]),
    ("ELRC", 0, sp.elliprc, [(1.0, 2.0), (2.0, 0.5)]),
    ("ELE", 0, sp.ellipe, [(0.25,), (0.75,)]),
    ("ELK", 0, sp.ellipk, [(0.25,), (0.75,)]),
    ("KELVIN_BER0", 0, sp.ber, [(1.0,), (2.5,)]),
    ("KELVIN_BER0", 1, sp.berp, [(1.0,), (2.5,)]),
    ("KELVIN_BEI0", 0, sp.bei, [(1.0,), (2.5,)]),
    ("KELVIN_BEI0", 1, sp.beip, [(1.0,), (2.5,)]),
    ("KELVIN_KER0", 0, sp.ker, [(1.0,), (2.5,)]),
    ("KELVIN_KER0", 1, sp.kerp, [(1.0,), (2.5,)]),
    ("KELVIN_KEI0", 0, sp.kei, [(1.0,), (2.5,)]),
    ("KELVIN_KEI0", 1, sp.keip, [(1.0,), (2.5,)]),
    ("AIRY_AI", 0, lambda x: sp.airy(x)[0], [(0.5,), (-1.0,)]),
    ("AIRY_AI", 1, lambda x: sp.airy(x)[1], [(0.5,), (-1.0,)]),
    ("AIRY_BI", 0, lambda x: sp.airy(x)[2], [(0.5,), (-1.0,)]),
    ("AIRY_BI", 1, lambda x: sp.airy(x)[3], [(0.5,), (-1.0,)]),
    ("ERF", 0, sp.erf, [(0.5,), (-1.25,)]),
    ("ERF", 1, sp.erfinv, [(0.5,), (-0.25,)]),
    ("ERFC", 0, sp.erfc, [(0.5,), (2.0,)]),
    ("ERFC", 1, sp.erfcinv, [(0.5,), (1.5,)]),
    ("GAMMA", 0, sp.gamma, [(0.5,), (4.5,), (-1.5,)]),
    ("LNGAMMA", 0, sp.gammaln, [(0.5,), (20.5,)]),
    ("NORMALCDF", 0, sp.ndtr, [(0.5,), (-1.5,)]),
    ("NORMALCDF", 1, sp.ndtri, [(0.75,), (0.25,)]),
    ("BETA", 0, sp.beta, [(2.0, 3.0), (0.5, 1.5)]),
    ("LNBETA", 0, sp.betaln, [(2.0, 3.0), (10.5, 1.5)]),
    ("GAMMAI", 0, lambda a, x: sp.gammainc(a, x) * sp.gamma(a), [(2.0, 1.5), (0.5, 3.0)]),
    ("CHISQCDF", 0, lambda x, v: stats.chi2.cdf(x, v), [(2.0, 3.0), (5.0, 4.0)]),
    ("CHISQCDF", 1, lambda p, v: stats.chi2.ppf(p, v), [(0.5, 3.0), (0.75, 4.0)]),
    ("CHISQCDF_NC", 0, lambda x, v, l: stats.ncx2.cdf(x, v, l), [(2.0, 3.0, 1.0), (5.0, 4.0, 2.0)]),
    ("CHISQCDF_NC", 1, lambda p, v, l: stats.ncx2.ppf(p, v, l), [(0.5, 3.0, 1.0)]),
    ("TCDF", 0, lambda t, v: stats.t.cdf(t, v), [(1.0, 3.0), (-0.5, 10.0)]),
    ("TCDF", 1, lambda p, v: t_inverse(p, v), [(0.75, 3.0), (0.3, 10.0)]),
    ("GAMMACDF", 0, lambda x, a: sp.gammainc(a, x), [(1.5, 2.0), (3.0, 0.5)]),
    ("BETAI", 0, lambda x, a, b: sp.betainc(a, b, x), [(0.3, 2.0, 3.0), (0.6, 0.5, 1.5)]),
    ("FCDF", 0, lambda x, a, b: stats.f.cdf(x, a, b), [(1.5, 3.0, 7.0)]),
    ("FCDF", 1, lambda p, a, b: stats.f.ppf(p, a, b), [(0.6, 3.0, 7.0)]),
    ("BETACDF", 0, lambda x, a, b: stats.beta.cdf(x, a, b), [(0.3, 2.0, 3.0)]),
    ("BETACDF", 1, lambda p, a, b: stats.beta.ppf(p, a, b), [(0.4, 2.0, 3.0)]),
    ("BINORMALCDF", 0,
     lambda x, y, r: stats.multivariate_normal([0, 0], [[1, r], [r, 1]]).cdf([x, y]),
     [(0.5, -0.25, 0.0), (1.0, 1.0, 0.5)]),
]


def lit(v, single):
    """A literal of the language for v."""
    if single:
        t = repr(float(np.float32(v)))
        return t if ("e" in t or "." in t) else t + ".0"
    t = repr(float(v))
    return t.replace("e", "d") if "e" in t else t + "d"


# Statements of the scalar procedures: (template with {R} for a real literal
# placeholder list, inputs, function); precision code and result type vary.
SCALARS = [
    ("MATHSTAT_263, {P}, s, {0}, 3LL, {1}, u, r", (1.0, 0.5), lambda t, d: stats.nct.cdf(t, 3, d)),
    ("MATHSTAT_263, {P}, s, {0}, 8LL, {1}, 1, r", (0.7, -0.5), lambda p, d: stats.nct.ppf(p, 8, d)),
    ("MATHSTAT_263, {P}, s, {0}, 1LL, {1}, u, r", (2.0, 0.0), lambda t, d: 0.5 + np.arctan(t) / np.pi),
    ("MATHSTAT_149, {P}, s, 2LL, 5LL, 4LL, 20LL, r", (), lambda: stats.hypergeom.cdf(2, 20, 4, 5)),
    ("MATHSTAT_111, {P}, s, 3LL, 10LL, {0}, r", (0.25,), lambda p: stats.binom.cdf(3, 10, p)),
    ("MATHSTAT_213, {P}, s, {0}, {1}, {2}, {3}, r", (1.0, 2.0, 3.0, 4.0), sp.elliprj),
    ("MATHSTAT_213, {P}, s, {0}, {1}, {2}, {3}, r", (2.0, 3.0, 4.0, -0.5), sp.elliprj),
]


def scalar_rows():
    for template, inputs, fn in SCALARS:
        for single in (False, True):
            args = [float(np.float32(v)) if single else v for v in inputs]
            value = float(fn(*args))
            stmt = template.replace("{P}", "4L" if single else "5L")
            stmt = stmt.format(*[lit(v, single) for v in inputs])
            init = "r = 0.0" if single else "r = 0d"
            if single:
                value = float(np.float32(value))
            print(f'{{"{init} & {stmt}", {int(single)}, {value!r}}},')


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "scalars":
        print("// Generated by make_sf_reference.py from scipy; do not edit.")
        print("// {statement, single, value}")
        scalar_rows()
        return
    print("// Generated by make_sf_reference.py from scipy; do not edit.")
    print("// {name, alternative, inputs, x, y, z, double value, single value}")
    for name, alt, fn, points in ROWS:
        for p in points:
            xs = list(p) + [0.0] * (3 - len(p))
            d = float(fn(*p))
            f32 = [float(np.float32(v)) for v in p]
            s = float(np.float32(fn(*f32)))
            print(f'{{"{name}", {alt}, {len(p)}, {xs[0]!r}, {xs[1]!r}, {xs[2]!r}, {d!r}, {s!r}}},')


if __name__ == "__main__":
    main()
