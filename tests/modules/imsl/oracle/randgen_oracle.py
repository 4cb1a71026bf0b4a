#!/usr/bin/env python3
"""Writes randgen_oracle_table.inc: references for the random-generation
exports of the statistics library (ARMA series, order statistics, two-way
tables, resampling from data, samples, orthogonal and correlation
matrices), for checks of samples drawn with fixed seeds:

- an ARMA series with lags, a constant, given noise and starting values,
  filtered by scipy.signal.lfilter;
- the mean, autocorrelations and their 5-standard-error bounds (Bartlett's
  formula) of an ARMA(1, 1) series from its psi weights;
- order statistics: points x with the distribution function F(x) of U(3),
  U(5) and the spacing U(5) - U(3) of 10 uniforms (beta distributions) and
  of the normal order statistics, with the Kolmogorov-Smirnov critical value
  at level 0.001;
- every 2 x 3 table with the row totals (3, 2) and column totals (2, 2, 1)
  and its probability from scipy.stats.random_table, with the chi-squared
  critical value;
- Taylor and Thompson's resampling of a small data set: the nearest
  neighbours by scipy.spatial.cKDTree and the exact mean and covariance of
  the values drawn, with bounds from the fourth moments;
- the chi-squared critical value for the 10 pairs of 5 rows;
- the entries of a Haar orthogonal matrix of order 5 ((q + 1) / 2 is
  beta(2, 2)), and the power sums of the eigenvalues of a correlation matrix.

Run from this folder after changing the cases:
    /usr/bin/python3 randgen_oracle.py > randgen_oracle_table.inc
"""
import itertools
import math

import numpy as np
from scipy import signal, spatial, stats

DRAWS = 20000  # samples of the order-statistic, table and matrix checks
LEVEL = 0.999


def num(v):
    v = float(v)
    if math.isnan(v) or math.isinf(v):
        return "NAN"
    return repr(v)


def arr(values):
    return "{" + ", ".join(num(v) for v in values) + "}"


def ints(values):
    return "{" + ", ".join(str(int(v)) for v in values) + "}"


def ks_points(dist):
    q = np.arange(1, 10) / 10.0
    xs = dist.ppf(q)
    return xs, dist.cdf(xs)


def arma_filtered():
    # w_t = c + 0.5 w_{t-1} - 0.2 w_{t-3} + a_t - 0.4 a_{t-2}
    ar, ar_lags = [0.5, -0.2], [1, 3]
    ma, ma_lags = [0.4], [2]
    c, n = 0.3, 8
    noise = [0.25, -0.5, 1.0, 0.125, -0.75, 0.5, 0.0, 2.0, -1.25, 0.375]  # a_{-1}, a_0, a_1..a_8
    w0 = [1.5, -0.5, 2.0]  # w_{-2}, w_{-1}, w_0
    mq, mp = max(ma_lags), max(ar_lags)
    a = np.array(noise)
    v = np.array([c + a[mq + t] - sum(m * a[mq + t - l] for m, l in zip(ma, ma_lags)) for t in range(n)])
    den = np.zeros(mp + 1)
    den[0] = 1
    for f, l in zip(ar, ar_lags):
        den[l] = -f
    zi = signal.lfiltic([1.0], den, y=w0[::-1])
    w, _ = signal.lfilter([1.0], den, v, zi=zi)
    print("const ArmaFixed kArmaFixed = {")
    print(f"    {n}, {arr(ar)}, {ints(ar_lags)}, {arr(ma)}, {ints(ma_lags)}, {num(c)},")
    print(f"    {arr(noise)}, {arr(w0)},")
    print(f"    {arr(w)}}};")


def arma_moments():
    phi, theta, c, var, n = 0.6, 0.3, 0.8, 2.0, 200000
    # psi weights of (1 - theta B) / (1 - phi B)
    psi = signal.lfilter([1.0, -theta], [1.0, -phi], np.r_[1.0, np.zeros(400)])
    gamma = np.array([var * np.dot(psi[: len(psi) - k], psi[k:]) for k in range(len(psi))])
    rho = gamma / gamma[0]
    mean = c / (1 - phi)
    mean_se = math.sqrt(var * ((1 - theta) / (1 - phi)) ** 2 / n)
    lags = [1, 2, 3]
    bounds = []
    for k in lags:
        s = 0.0
        for i in range(1, 300):
            s += (rho[i + k] + rho[abs(i - k)] - 2 * rho[k] * rho[i]) ** 2
        bounds.append(5 * math.sqrt(s / n))
    print("const ArmaMoments kArmaMoments = {")
    print(f"    {num(phi)}, {num(theta)}, {num(c)}, {num(var)}, {n}, {num(mean)}, {num(5 * mean_se)},")
    # Bartlett: Var(c0) = (2 / n) (gamma_0^2 + 2 sum_{k >= 1} gamma_k^2)
    c0_var = 2 * (gamma[0] ** 2 + 2 * np.sum(gamma[1:300] ** 2)) / n
    print(f"    {num(gamma[0])}, {num(5 * math.sqrt(c0_var))},")
    print(f"    {arr(rho[1:4])}, {arr(bounds)}}};")


def order_statistics():
    n, first, last = 10, 3, 5
    rows = [
        ("U(3)", stats.beta(first, n - first + 1)),
        ("U(5)", stats.beta(last, n - last + 1)),
        ("U(5) - U(3)", stats.beta(last - first, n - last + first + 1)),
    ]
    print(f"constexpr int64_t kOrderN = {n}, kOrderFirst = {first}, kOrderLast = {last};")
    print("const KsCase kOrderUniform[] = {")
    for name, d in rows:
        xs, fs = ks_points(d)
        print(f"    {{\"{name}\", {arr(xs)}, {arr(fs)}}},")
    print("};")
    # the normal order statistics: X(k) = Phi^-1(U(k))
    print("const KsCase kOrderNormal[] = {")
    for name, d in rows[:2]:
        xs, fs = ks_points(d)
        print(f"    {{\"{name}\", {arr(stats.norm.ppf(xs))}, {arr(fs)}}},")
    print("};")


def two_way_tables():
    rows, cols = [3, 2], [2, 2, 1]
    dist = stats.random_table(rows, cols)
    tables = []
    for cells in itertools.product(*[range(min(r, c) + 1) for r in rows[:1] for c in cols[:2]]):
        a, b = cells
        first = [a, b, rows[0] - a - b]
        if first[2] < 0 or first[2] > cols[2]:
            continue
        second = [cols[j] - first[j] for j in range(3)]
        if min(second) < 0:
            continue
        t = np.array([first, second])
        tables.append((t.ravel(), dist.pmf(t)))
    total = sum(p for _, p in tables)
    print(f"const int64_t kTableRows[] = {ints(rows)};")
    print(f"const int64_t kTableCols[] = {ints(cols)};")
    print("const TableCase kTables[] = {")
    for cells, p in tables:
        print(f"    {{{ints(cells)}, {num(p)}}},")
    print("};")
    print(f"const double kTablesTotal = {num(total)};")
    print(f"const double kTablesChi2 = {num(stats.chi2.ppf(LEVEL, len(tables) - 1))};")


def resampling():
    x = np.array([[0.0, 0.0], [1.0, 0.2], [2.5, 0.1], [0.3, 1.7], [1.9, 2.2], [3.6, 1.1],
                  [0.7, 3.4], [2.8, 3.9], [4.4, 2.9], [5.1, 0.6], [4.0, 4.8], [1.4, 5.3]])
    n, d = x.shape
    k = 4
    _, nb = spatial.cKDTree(x).query(x, k=k)
    var_u = (k - 1) / k ** 2
    half = math.sqrt(3 * (k - 1)) / k
    means = np.array([x[row].mean(axis=0) for row in nb])
    mu = means.mean(axis=0)
    # given row j: y = m_j + sum u_i d_i, E = m_j, Cov = var_u sum d_i d_i'
    second = np.zeros((d, d))
    for j in range(n):
        dev = x[nb[j]] - means[j]
        second += var_u * dev.T @ dev + np.outer(means[j] - mu, means[j] - mu)
    cov = second / n
    # fourth moments for the bounds: the mixture's E[(y_s - mu_s)^2 (y_t - mu_t)^2]
    # by Gauss-Legendre quadrature of the uniform weights (exact: degree 4)
    nodes, weights = np.polynomial.legendre.leggauss(3)
    u_nodes = 1 / k + half * nodes
    u_weights = weights / 2
    fourth = np.zeros((d, d))
    for j in range(n):
        dev = x[nb[j]]
        for combo in itertools.product(range(3), repeat=k):
            u = u_nodes[list(combo)]
            w = np.prod(u_weights[list(combo)])
            y = means[j] + (u[:, None] * (dev - means[j])).sum(axis=0) - mu
            fourth += w * np.outer(y ** 2, y ** 2) / n
    mean_bound = 5 * np.sqrt(np.diag(cov) / DRAWS)
    cross = np.zeros((d, d))
    for s in range(d):
        for t in range(d):
            if s == t:
                cross[s, t] = fourth[s, s] - cov[s, s] ** 2
            else:
                # Var[(y_s - mu_s)(y_t - mu_t)] <= E[(y_s - mu_s)^2 (y_t - mu_t)^2]
                cross[s, t] = fourth[s, t]
    cov_bound = 5 * np.sqrt(cross / DRAWS)
    print(f"constexpr int64_t kDataRows = {n}, kDataDim = {d}, kDataNeighbours = {k};")
    print(f"const double kData[] = {arr(x.ravel())};")
    print(f"const double kDataMean[] = {arr(mu)};")
    print(f"const double kDataMeanBound[] = {arr(mean_bound)};")
    print(f"const double kDataCov[] = {arr(cov.ravel())};")
    print(f"const double kDataCovBound[] = {arr(cov_bound.ravel())};")


def samples():
    print(f"const double kPairsChi2 = {num(stats.chi2.ppf(LEVEL, 9))};")


def orthogonal():
    n = 5
    xs, fs = ks_points(stats.beta((n - 1) / 2, (n - 1) / 2))
    print(f"constexpr int64_t kOrthN = {n};")
    print(f"const KsCase kOrthEntry = {{\"(q + 1) / 2\", {arr(xs)}, {arr(fs)}}};")
    ev = np.array([2.5, 1.2, 0.8, 0.4, 0.1])
    c = np.diag(ev)
    sums = [np.trace(np.linalg.matrix_power(c, p)) for p in range(1, n + 1)]
    print(f"const double kCorrEigen[] = {arr(ev)};")
    print(f"const double kCorrPowerSums[] = {arr(sums)};")


def main():
    print("// Generated by randgen_oracle.py; do not edit.")
    print(f"constexpr int64_t kDraws = {DRAWS};")
    print(f"const double kDrawsKs = {num(stats.kstwo.ppf(LEVEL, DRAWS))};")
    arma_filtered()
    arma_moments()
    order_statistics()
    two_way_tables()
    resampling()
    samples()
    orthogonal()


main()
