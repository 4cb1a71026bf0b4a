// Prediction and hypothesis tests of the statistics library on the
// regression records of regress.cpp: predictions with their intervals and
// the diagnostics of the observations from a polynomial or a multiple fit,
// and the test of a linear hypothesis H*b = G on a multiple fit with its
// hypothesis sums of squares and cross-products.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. Matrices are in row order.
//
//   export                   fixed words               options
//   imsls_20128, 20129       PTR the polynomial        14280 PTR predicted values out (R, n)
//   (polynomial prediction)  record, INT n, PTR x      15400 PTR weights of the rows (R, n;
//                            (R, n)                          default 1): the variance of an
//                                                            observation is s^2 / w
//                                                      18000 PTR observed responses y (R, n)
//                                                      15535 PTR the confidence level in
//                                                            percent (R, 1; default 95;
//                                                            0 < level < 100)
//                                                      14425 PTR lower, PTR upper limits out
//                                                            (R, n each): confidence interval
//                                                            of the mean response
//                                                      13830 PTR lower, PTR upper limits out
//                                                            (R, n each): prediction interval
//                                                            of an observation
//                                                      13810 PTR, PTR out (R, n each): the
//                                                            standard errors of the mean
//                                                            response and of the prediction
//                                                      12750 PTR leverages out (R, n)
//                                                      14220 PTR residuals y - yhat out (R, n)
//                                                      14760 PTR standardized (internally
//                                                            studentized) residuals out (R, n)
//                                                      11160 PTR deleted (externally
//                                                            studentized) residuals out (R, n)
//                                                      11010 PTR Cook's distances out (R, n)
//                                                      11200 PTR DFFITS out (R, n)
//                            -> NONE. Intervals: yhat -+ t(df, (1 + level/100)/2) * se with
//                            se of the mean s*sqrt(q) and of the prediction s*sqrt(1/w + q),
//                            q = x'(X'WX)^-1 x; leverage h = w*q. The diagnostics treat the
//                            rows as observations of the fit (r = sqrt(w)*e / (s*sqrt(1 -
//                            h)), deleted residual with s of the fit without the row, Cook's
//                            D = r^2 h / (p (1 - h)) with p the coefficients kept, DFFITS =
//                            deleted residual * sqrt(h / (1 - h))); they need 18000, and a
//                            row with h >= 1 gets NaN. A row with a NaN gets NaN throughout.
//   imsls_20106, 20107       PTR the multiple-         14280 PTR predicted values out (R, n*D;
//   (multiple prediction)    regression record, INT          row i, dependent d at i*D + d)
//                            n, PTR x (R, n*W)         18000 PTR observed responses (R, n*D)
//                                                      14220 PTR residuals out (R, n*D)
//                                                      the other options as in the
//                                                            polynomial prediction (R, n
//                                                            each); the intervals and the
//                                                            studentized diagnostics are those
//                                                            of the first dependent variable
//                            -> NONE.
//   imsls_20366, 20367       PTR the multiple-         15180 INT nh, PTR G (R, nh*D): the
//   (hypothesis test)        regression record, R nh         right-hand side of H*b = G
//                            (a whole number), PTR H         (default 0); nh must be the one
//                            (R, nh*K; row i the             of the fixed words
//                            coefficients of the       20950 PTR, PTR out (R, 1 each): Wilks'
//                            hypothesis i on the K           lambda and its p-value
//                            coefficients)             20951 the same for Roy's largest root
//                                                      20952 the same for the Hotelling-
//                                                            Lawley trace
//                                                      20953 the same for Pillai's trace
//                            -> R: the F statistic of the hypothesis (D = 1), or the F
//                            approximation of Wilks' lambda (Rao's; D > 1). With the
//                            hypothesis SSCP matrix SH = (Hb - G)' (H V H')^+ (Hb - G), V =
//                            (X'WX)^-1, q = rank(H V H'), the error SSCP E with v error
//                            degrees of freedom, the statistics come from the eigenvalues
//                            of E^-1 SH; the p-values from their F approximations (Roy's an
//                            upper bound). A singular E is the fatal error 109.
//   imsls_20364, 20365       PTR the multiple-         14280 PTR the hypothesis SSCP matrix SH
//   (hypothesis SSCP)        regression record, INT          out (R, D*D)
//                            nh, PTR H (R, nh*K), PTR  15180 as in the hypothesis test
//                            the error SSCP E out (R,  20943 PTR the degrees of freedom out (R,
//                            D*D)                            2): q and v
//                            -> NONE.
// Records copied out of a prediction-information array must have had their
// address words rebuilt: a record whose words do not point into itself is
// refused (fatal error 109).
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <lapacke.h>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"
#include "regress_record.hpp"
#include "sf_real.hpp"

using namespace jixnum;

namespace {

using regress::f_pvalue;

// What one predicted row needs: yhat per dependent variable, q = x'Vx.
struct RowFit {
  std::vector<double> yhat;
  double q = kNaN;
};

// The options both prediction exports take, read against n and D.
template <class R> struct PredictOptions {
  R *pred = nullptr, *res = nullptr, *lev = nullptr, *stdres = nullptr, *delres = nullptr, *cook = nullptr,
    *dffits = nullptr;
  R *pair[3][2] = {};
  const R *w = nullptr, *y = nullptr, *level = nullptr;
};

template <class R> bool read_predict_options(Args &a, int64_t n, int64_t D, PredictOptions<R> &o) {
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: o.pred = option_array<R>(a, n * D, "the predicted values"); break;
      case 15400: o.w = option_array<R>(a, n, "the weights"); break;
      case 18000: o.y = option_array<R>(a, n * D, "the observed responses"); break;
      case 15535: o.level = option_array<R>(a, 1, "the confidence level"); break;
      case 14425:
      case 13830:
      case 13810: {
        const int p = code == 14425 ? 0 : code == 13830 ? 1 : 2;
        o.pair[p][0] = option_array<R>(a, n, "the lower limits");
        o.pair[p][1] = option_array<R>(a, n, "the upper limits");
        break;
      }
      case 12750: o.lev = option_array<R>(a, n, "the leverages"); break;
      case 14220: o.res = option_array<R>(a, n * D, "the residuals"); break;
      case 14760: o.stdres = option_array<R>(a, n, "the standardized residuals"); break;
      case 11160: o.delres = option_array<R>(a, n, "the deleted residuals"); break;
      case 11010: o.cook = option_array<R>(a, n, "the Cook's distances"); break;
      case 11200: o.dffits = option_array<R>(a, n, "the DFFITS"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return false;
  if (!o.y && (o.res || o.stdres || o.delres || o.cook || o.dffits)) {
    a.fail(kInvalidOptionValue, "The residuals and the diagnostics need the observed responses (option 18000).");
    return false;
  }
  if (o.level) {
    const double c = static_cast<double>(*o.level);
    if (!(c > 0 && c < 100)) {
      a.fail(kInvalidOptionValue, "The confidence level %g must lie between 0 and 100 percent.", c);
      return false;
    }
  }
  return true;
}

// Writes every requested output of row i from its fit; s2 and dfe of the
// first dependent variable, p the coefficients kept.
template <class R>
void write_row(const PredictOptions<R> &o, int64_t i, int64_t D, const RowFit &rf, double s2, double dfe, double p,
               double tq) {
  const double w = o.w ? static_cast<double>(o.w[i]) : 1.0;
  const bool usable = !std::isnan(rf.q) && !std::isnan(w) && w > 0;
  for (int64_t d = 0; d < D; ++d) {
    const double yh = usable ? rf.yhat[static_cast<size_t>(d)] : kNaN;
    if (o.pred) o.pred[i * D + d] = static_cast<R>(yh);
    if (o.res) o.res[i * D + d] = static_cast<R>(static_cast<double>(o.y[i * D + d]) - yh);
  }
  const double yh = usable ? rf.yhat[0] : kNaN, q = usable ? rf.q : kNaN;
  const double s = std::sqrt(s2);
  const double se_mean = s * std::sqrt(q), se_pred = s * std::sqrt(1 / w + q);
  const double half[3][2] = {{tq * se_mean, tq * se_mean}, {tq * se_pred, tq * se_pred}, {0, 0}};
  for (int p_ = 0; p_ < 2; ++p_)
    if (o.pair[p_][0]) {
      o.pair[p_][0][i] = static_cast<R>(yh - half[p_][0]);
      o.pair[p_][1][i] = static_cast<R>(yh + half[p_][1]);
    }
  if (o.pair[2][0]) o.pair[2][0][i] = static_cast<R>(se_mean), o.pair[2][1][i] = static_cast<R>(se_pred);
  const double h = w * q;
  if (o.lev) o.lev[i] = static_cast<R>(h);
  if (!o.y) return;
  const double e = std::sqrt(w) * (static_cast<double>(o.y[i * D]) - yh);
  const bool inside = h < 1;
  const double r = inside ? e / (s * std::sqrt(1 - h)) : kNaN;
  const double s2_del = (dfe * s2 - e * e / (1 - h)) / (dfe - 1);
  const double t = inside && dfe > 1 && s2_del > 0 ? e / (std::sqrt(s2_del) * std::sqrt(1 - h)) : kNaN;
  if (o.stdres) o.stdres[i] = static_cast<R>(r);
  if (o.delres) o.delres[i] = static_cast<R>(t);
  if (o.cook) o.cook[i] = static_cast<R>(inside ? r * r * h / (p * (1 - h)) : kNaN);
  if (o.dffits) o.dffits[i] = static_cast<R>(inside ? t * std::sqrt(h / (1 - h)) : kNaN);
}

// The two-sided t quantile of the level.
double t_quantile(const double *level_percent, double dfe) {
  const double c = level_percent ? *level_percent : 95.0;
  if (!(dfe > 0)) return kNaN;
  SfError e;
  return t_inv(0.5 + c / 200, dfe, e);
}

// (X'WX)^-1 of a multiple-regression record.
template <class R> std::vector<double> record_inverse(const regress::MultiView<R> &rec, double *kept) {
  const size_t k_ = static_cast<size_t>(rec.head->K);
  std::vector<double> Rm(k_ * k_), keep(k_);
  for (size_t i = 0; i < k_ * k_; ++i) Rm[i] = static_cast<double>(rec.a[2][i]);
  *kept = 0;
  for (size_t i = 0; i < k_; ++i) keep[i] = static_cast<double>(rec.a[3][i]), *kept += keep[i] > 0 ? 1 : 0;
  return regress::inverse_xtx(Rm.data(), keep.data(), k_);
}

// ---- prediction ----

template <class R> jixnum_value poly_predict(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const jixnum_word *rw = a.word(0);
  if (!rw || rw->kind != JIXNUM_PTR || !rw->v.p) {
    a.fail(kNullPointer, "The polynomial record is a null address.");
    return jixnum_none();
  }
  regress::PolyView<R> rec;
  if (!regress::open_poly<R>(static_cast<unsigned char *>(rw->v.p), rec)) {
    a.fail(kInvalidOptionValue, "The polynomial record is not a valid record of this precision.");
    return jixnum_none();
  }
  const int64_t n = a.integer(1);
  if (a.ok() && bad_count(n))
    a.fail(kInvalidOptionValue, "The number of rows %lld must be positive.", static_cast<long long>(n));
  const R *x = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), n, "the x values")) : nullptr;
  PredictOptions<R> o;
  if (!a.ok() || !read_predict_options<R>(a, n, 1, o)) return jixnum_none();
  const size_t P = static_cast<size_t>(rec.P);
  regress::PolyFit pf;
  pf.alpha.assign(rec.a[0], rec.a[0] + P), pf.beta.assign(rec.a[1], rec.a[1] + P);
  pf.gamma.assign(rec.a[2], rec.a[2] + P + 1), pf.norm.assign(rec.a[3], rec.a[3] + P + 1);
  const double s2 = rec.stats[0], dfe = rec.stats[1];
  double level = o.level ? static_cast<double>(*o.level) : 95.0;
  const double tq = t_quantile(&level, dfe);
  RowFit rf;
  rf.yhat.assign(1, 0);
  for (int64_t i = 0; i < n; ++i) {
    const double xi = static_cast<double>(x[i]);
    rf.q = kNaN, rf.yhat[0] = kNaN;
    if (!std::isnan(xi)) {
      const std::vector<double> pk = regress::orth_values(pf, P, xi);
      double f = 0, q = 0;
      for (size_t k = 0; k <= P; ++k) f += pf.gamma[k] * pk[k], q += pk[k] * pk[k] / pf.norm[k];
      rf.yhat[0] = f, rf.q = q;
    }
    write_row<R>(o, i, 1, rf, s2, dfe, static_cast<double>(P + 1), tq);
  }
  return jixnum_none();
}

template <class R> jixnum_value multi_predict(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  regress::MultiView<R> rec;
  if (!regress::view_multi<R>(a, a.word(0), rec)) return jixnum_none();
  const int64_t D = rec.head->D, K = rec.head->K, icpt = rec.head->intercept, W = K - icpt;
  const int64_t n = a.integer(1);
  if (a.ok() && bad_count(n))
    a.fail(kInvalidOptionValue, "The number of rows %lld must be positive.", static_cast<long long>(n));
  const R *x = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), n * W, "the independent variables"))
                      : nullptr;
  PredictOptions<R> o;
  if (!a.ok() || !read_predict_options<R>(a, n, D, o)) return jixnum_none();
  double kept = 0;
  const std::vector<double> V = record_inverse<R>(rec, &kept);
  const double dfe = static_cast<double>(rec.a[10][0]), s2 = static_cast<double>(rec.a[10][1]);
  double level = o.level ? static_cast<double>(*o.level) : 95.0;
  const double tq = t_quantile(&level, dfe);
  const size_t k_ = static_cast<size_t>(K);
  std::vector<double> z(k_);
  RowFit rf;
  rf.yhat.assign(static_cast<size_t>(D), 0);
  for (int64_t i = 0; i < n; ++i) {
    bool ok = true;
    size_t c = 0;
    if (icpt) z[c++] = 1;
    for (int64_t j = 0; j < W; ++j, ++c) z[c] = static_cast<double>(x[i * W + j]), ok = ok && !std::isnan(z[c]);
    rf.q = kNaN;
    if (ok) {
      double q = 0;
      for (size_t r = 0; r < k_; ++r)
        for (size_t s = 0; s < k_; ++s) q += z[r] * V[r * k_ + s] * z[s];
      rf.q = q;
      for (int64_t d = 0; d < D; ++d) {
        double f = 0;
        for (size_t k = 0; k < k_; ++k) f += static_cast<double>(rec.a[0][static_cast<size_t>(d) * k_ + k]) * z[k];
        rf.yhat[static_cast<size_t>(d)] = f;
      }
    }
    write_row<R>(o, i, D, rf, s2, dfe, kept, tq);
  }
  return jixnum_none();
}

// ---- hypotheses ----

// The hypothesis H*b = G of a record: its SSCP matrix SH (D x D), its
// degrees of freedom q, the error SSCP E and its degrees of freedom v.
struct Hypothesis {
  std::vector<double> SH, E;
  double q = 0, v = 0;
  size_t D = 0;
};

template <class R>
bool hypothesis(Args &a, const regress::MultiView<R> &rec, int64_t nh, const R *H, const R *G, Hypothesis &out) {
  const size_t D = static_cast<size_t>(rec.head->D), k_ = static_cast<size_t>(rec.head->K),
               h_ = static_cast<size_t>(nh);
  double kept = 0;
  const std::vector<double> V = record_inverse<R>(rec, &kept);
  std::vector<double> M(h_ * h_, 0), diff(h_ * D, 0);
  for (size_t i = 0; i < h_; ++i) {
    for (size_t j = 0; j < h_; ++j) {
      double s = 0;
      for (size_t p = 0; p < k_; ++p)
        for (size_t r = 0; r < k_; ++r)
          s += static_cast<double>(H[i * k_ + p]) * V[p * k_ + r] * static_cast<double>(H[j * k_ + r]);
      M[i * h_ + j] = s;
    }
    for (size_t d = 0; d < D; ++d) {
      double s = G ? -static_cast<double>(G[i * D + d]) : 0.0;
      for (size_t p = 0; p < k_; ++p)
        s += static_cast<double>(H[i * k_ + p]) * static_cast<double>(rec.a[0][d * k_ + p]);
      diff[i * D + d] = s;
    }
  }
  std::vector<double> Mp;
  const int64_t q = regress::pseudo_inverse_sym(M, h_, std::is_same_v<R, float> ? 1e-5 : 1e-10, Mp);
  if (q < 1) {
    a.fail(kInvalidOptionValue, "The hypothesis has rank 0 on the coefficients of the fit.");
    return false;
  }
  out.D = D, out.q = static_cast<double>(q), out.v = static_cast<double>(rec.a[10][0]);
  out.SH.assign(D * D, 0), out.E.assign(D * D, 0);
  for (size_t d = 0; d < D; ++d)
    for (size_t e = 0; e < D; ++e) {
      double s = 0;
      for (size_t i = 0; i < h_; ++i)
        for (size_t j = 0; j < h_; ++j) s += diff[i * D + d] * Mp[i * h_ + j] * diff[j * D + e];
      out.SH[d * D + e] = s;
      out.E[d * D + e] = static_cast<double>(rec.a[1][d * D + e]);
    }
  return true;
}

template <class R> bool read_g(Args &a, int64_t nh, int64_t D, const R **G) {
  const int64_t rows = a.integer(a.cursor());
  a.skip(1);
  if (a.ok() && rows != nh) {
    a.fail(kInvalidOptionValue, "G has %lld rows where the hypothesis has %lld.", static_cast<long long>(rows),
           static_cast<long long>(nh));
    return false;
  }
  *G = option_array<R>(a, nh * D, "the right-hand side G");
  return a.ok();
}

// Wilks, Roy, Hotelling-Lawley, Pillai: value and p-value each.
void multivariate(const Hypothesis &h, const std::vector<double> &ev, double out[4][2]) {
  const double p = static_cast<double>(h.D), q = h.q, v = h.v;
  double wilks = 1, pillai = 0, hl = 0, roy = 0;
  for (double l : ev) wilks /= 1 + l, pillai += l / (1 + l), hl += l, roy = std::max(roy, l);
  const double s = std::min(p, q), m = (std::fabs(p - q) - 1) / 2, n = (v - p - 1) / 2;
  {
    const double r = v - (p - q + 1) / 2, u = (p * q - 2) / 4;
    const double t = p * p + q * q - 5 > 0 ? std::sqrt((p * p * q * q - 4) / (p * p + q * q - 5)) : 1.0;
    const double df1 = p * q, df2 = r * t - 2 * u, lt = std::pow(wilks, 1 / t);
    out[0][0] = wilks, out[0][1] = f_pvalue((1 - lt) / lt * df2 / df1, df1, df2);
  }
  {
    const double r = std::max(p, q), df1 = r, df2 = v - r + q;
    out[1][0] = roy, out[1][1] = f_pvalue(df2 / df1 * roy, df1, df2);
  }
  if (n > 0) {
    const double b = (p + 2 * n) * (q + 2 * n) / 2 / (2 * n + 1) / (n - 1);
    const double df1 = p * q, df2 = 4 + (p * q + 2) / (b - 1), c = (df2 - 2) / 2 / n;
    out[2][0] = hl, out[2][1] = f_pvalue(df2 / df1 * hl / c, df1, df2);
  } else {
    const double df1 = s * (2 * m + s + 1), df2 = s * (s * n + 1);
    out[2][0] = hl, out[2][1] = f_pvalue(df2 / df1 / s * hl, df1, df2);
  }
  {
    const double df1 = s * (2 * m + s + 1), df2 = s * (2 * n + s + 1);
    out[3][0] = pillai, out[3][1] = f_pvalue(df2 / df1 * pillai / (s - pillai), df1, df2);
  }
}

template <class R> jixnum_value hypothesis_test(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  regress::MultiView<R> rec;
  if (!regress::view_multi<R>(a, a.word(0), rec)) return real_value<R>(kNaN);
  const int64_t D = rec.head->D, K = rec.head->K;
  const double nh_real = a.real(1, std::is_same_v<R, float>);
  const int64_t nh = std::isfinite(nh_real) && nh_real >= 1 && nh_real <= 0x7fffffff ? static_cast<int64_t>(nh_real)
                                                                                     : 0;
  if (a.ok() && (nh < 1 || static_cast<double>(nh) != nh_real))
    a.fail(kInvalidOptionValue, "The number of hypothesis rows %g must be a positive whole number.", nh_real);
  const R *H = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), nh * K, "the hypothesis")) : nullptr;
  const R *G = nullptr;
  R *outs[4][2] = {};
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 15180: read_g<R>(a, nh, D, &G); break;
      case 20950:
      case 20951:
      case 20952:
      case 20953: {
        const size_t k = static_cast<size_t>(code - 20950);
        outs[k][0] = option_array<R>(a, 1, "the statistic");
        outs[k][1] = option_array<R>(a, 1, "the p-value");
        break;
      }
      default: a.unknown_option(code);
    }
  }
  Hypothesis h;
  if (!a.ok() || !hypothesis<R>(a, rec, nh, H, G, h)) return real_value<R>(kNaN);
  const int d_ = static_cast<int>(h.D);
  // the eigenvalues of E^-1 SH: SH z = lambda E z
  std::vector<double> A = h.SH, B = h.E, ev(h.D);
  if (LAPACKE_dsygv(LAPACK_ROW_MAJOR, 1, 'N', 'U', d_, A.data(), d_, B.data(), d_, ev.data()) != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue,
                     "The error sums of squares and cross-products are singular: the hypothesis cannot be tested.");
    return real_value<R>(kNaN);
  }
  for (double &l : ev) l = std::max(l, 0.0);
  double stats[4][2];
  multivariate(h, ev, stats);
  for (int k = 0; k < 4; ++k)
    if (outs[k][0]) *outs[k][0] = static_cast<R>(stats[k][0]), *outs[k][1] = static_cast<R>(stats[k][1]);
  double F;
  if (D == 1) {
    F = (h.SH[0] / h.q) / (h.E[0] / h.v);
  } else {
    const double p = static_cast<double>(D), q = h.q, r = h.v - (p - q + 1) / 2, u = (p * q - 2) / 4;
    const double t = p * p + q * q - 5 > 0 ? std::sqrt((p * p * q * q - 4) / (p * p + q * q - 5)) : 1.0;
    const double lt = std::pow(stats[0][0], 1 / t);
    F = (1 - lt) / lt * (r * t - 2 * u) / (p * q);
  }
  return real_value<R>(F);
}

template <class R> jixnum_value hypothesis_sscp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  regress::MultiView<R> rec;
  if (!regress::view_multi<R>(a, a.word(0), rec)) return jixnum_none();
  const int64_t D = rec.head->D, K = rec.head->K;
  const int64_t nh = a.integer(1);
  if (a.ok() && bad_count(nh))
    a.fail(kInvalidOptionValue, "The number of hypothesis rows %lld must be positive.", static_cast<long long>(nh));
  const R *H = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), nh * K, "the hypothesis")) : nullptr;
  R *E = a.ok() ? static_cast<R *>(a.array(3, real_code<R>(), D * D, "the error SSCP")) : nullptr;
  const R *G = nullptr;
  R *sh = nullptr, *dof = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: sh = option_array<R>(a, D * D, "the hypothesis SSCP"); break;
      case 15180: read_g<R>(a, nh, D, &G); break;
      case 20943: dof = option_array<R>(a, 2, "the degrees of freedom"); break;
      default: a.unknown_option(code);
    }
  }
  Hypothesis h;
  if (!a.ok() || !hypothesis<R>(a, rec, nh, H, G, h)) return jixnum_none();
  for (size_t i = 0; i < h.SH.size(); ++i) {
    if (sh) sh[i] = static_cast<R>(h.SH[i]);
    E[i] = static_cast<R>(h.E[i]);
  }
  if (dof) dof[0] = static_cast<R>(h.q), dof[1] = static_cast<R>(h.v);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20128(const jixnum_list *l) { return poly_predict<float>(l, "imsls_20128"); }
extern "C" jixnum_value imsls_20129(const jixnum_list *l) { return poly_predict<double>(l, "imsls_20129"); }
extern "C" jixnum_value imsls_20106(const jixnum_list *l) { return multi_predict<float>(l, "imsls_20106"); }
extern "C" jixnum_value imsls_20107(const jixnum_list *l) { return multi_predict<double>(l, "imsls_20107"); }
extern "C" jixnum_value imsls_20366(const jixnum_list *l) { return hypothesis_test<float>(l, "imsls_20366"); }
extern "C" jixnum_value imsls_20367(const jixnum_list *l) { return hypothesis_test<double>(l, "imsls_20367"); }
extern "C" jixnum_value imsls_20364(const jixnum_list *l) { return hypothesis_sscp<float>(l, "imsls_20364"); }
extern "C" jixnum_value imsls_20365(const jixnum_list *l) { return hypothesis_sscp<double>(l, "imsls_20365"); }
