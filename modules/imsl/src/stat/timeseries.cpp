// Time series: KALMAN, GARCH, LACK_OF_FIT, PARTIAL_AC, AUTOCORRELATION,
// BOXCOXTRANS, DIFFERENCE and ARMA. None calls back into user code or keeps
// state between calls; the library writes its results into the caller's
// variables, and ARMA copies its estimates from its own buffers into
// argument 28 and, when forecasts are asked for, hands the model that the
// estimation made to the forecast export within the same call.
#include <cstring>
#include <vector>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

// KALMAN: 2 the state dimension; 3-7 state, covariance, count, residual sum
// of squares and log-determinant (updated in place); 8 the observation with
// its companions 9 (observation matrix), 10 (its covariance) and 11 (the
// number of observations); 12 the transition matrix; 13 the state noise
// covariance; 14 the tolerance (always); 15, 16 the innovation and its
// covariance out.
void jix_imsl_mathstat_312(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),          req(Arg::Address),          req(Arg::Address),
                                  req(Arg::Address),        req(Arg::Address),          req(Arg::Address),
                                  opt(Arg::Address),        companion(Arg::Address, 8), companion(Arg::Address, 8),
                                  companion(Arg::Value, 8), opt(Arg::Address),          opt(Arg::Address),
                                  req(Arg::Real),           opt(Arg::Address),          opt(Arg::Address)};
  Frame f("KALMAN", argc, argv, specs, 15);
  CallList list;
  list.integer(f.value(2));
  for (int k = 3; k <= 7; ++k) list.add(f.pointer(k));
  list.options();
  list.option(15040).add(jixnum_dbl(f.real(14)));
  if (f.given(8)) list.option(25920).integer(f.value(11)).add(f.pointer(8)).add(f.pointer(9)).add(f.pointer(10));
  imsl::add_given(f, list, {{12, 40015}, {13, 14000}, {15, 15380}, {16, 40013}});
  JIX_ImslCallArgs(f.single() ? imsls_20455 : imsls_20456, list.list());
  f.check(S);
}

// GARCH: 2 p; 3 q; 4 the series length; 5 the series; 6 the initial
// estimates; 7 the bound of the constant; 8 the covariance of the estimates
// out; 9 the log-likelihood out; 10 the AIC out; 11 the estimates out. All
// are passed.
void jix_imsl_mathstat_266(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),  req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), req(Arg::Real),   req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address)};
  Frame f("GARCH", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4)).add(f.pointer(5)).add(f.pointer(6));
  list.options();
  list.option(30043).add(jixnum_dbl(f.real(7)));
  list.option(30041).add(f.pointer(9));
  list.option(30042).add(f.pointer(10));
  list.option(30039).add(f.pointer(8));
  list.option(14280).add(f.pointer(11));
  JIX_ImslCallArgs(f.single() ? imsls_20376 : imsls_20377, list.list());
  f.check(S);
}

// LACK_OF_FIT: 2 the autocorrelations; 3 the number of observations; 4 the
// largest lag; 5 the number of free parameters; 6 the smallest lag; 7 the
// statistic and p-value out.
void jix_imsl_mathstat_264(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Value), req(Arg::Address)};
  Frame f("LACK_OF_FIT", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4)).integer(f.value(5));
  list.options();
  list.option(30008).integer(f.value(6));
  list.option(14280).add(f.pointer(7));
  JIX_ImslCallArgs(f.single() ? imsls_20326 : imsls_20327, list.list());
  f.check(S);
}

// PARTIAL_AC: 2 the autocorrelations; 3 the largest lag; 4 the partial
// autocorrelations out.
void jix_imsl_mathstat_262(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Address)};
  Frame f("PARTIAL_AC", argc, argv, specs, 3);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(4));
  JIX_ImslCallArgs(f.single() ? imsls_20332 : imsls_20333, list.list());
  f.check(S);
}

// AUTOCORRELATION: 2 the series; 3 the largest lag; 4 its length; 5 the mean
// to use (30002); 6 the standard errors out with 7 their method (30004); 8
// the autocovariances out (30045); 9 the mean out (30006); 10 the
// autocorrelations out.
void jix_imsl_mathstat_255(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), companion(Arg::Value, 6),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("AUTOCORRELATION", argc, argv, specs, 9);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).integer(f.value(3));
  list.options();
  list.option(14280).add(f.pointer(10));
  imsl::add_given(f, list, {{8, 30045}, {9, 30006}, {5, 30002}});
  if (f.given(6)) list.option(30004).add(f.pointer(6)).integer(f.value(7));
  JIX_ImslCallArgs(f.single() ? imsls_20300 : imsls_20301, list.list());
  f.check(S);
}

// BOXCOXTRANS: 2 the data; 3 their number; 4 the power (a fixed word of the
// routine's precision); 5 the shift (14560, widened); 6 non-zero: the
// inverse (25000); 7 the result out.
void jix_imsl_mathstat_251(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Real),
                                  req(Arg::Real),    req(Arg::Value), req(Arg::Address)};
  Frame f("BOXCOXTRANS", argc, argv, specs, 6);
  const bool single = f.single();
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).real(f.real(4), single);
  list.options();
  list.option(14280).add(f.pointer(7));
  list.option(14560).add(jixnum_dbl(f.real(5)));
  if (f.value(6) != 0) list.option(25000);
  JIX_ImslCallArgs(single ? imsls_20074 : imsls_20075, list.list());
  f.check(S);
}

// DIFFERENCE: 2 the series; 3 the periods; 4 the series length; 5 the
// number of differences; 6 switch 11540 (drop the lost rows); 7 switch
// 14500 (mark them missing); 8 the number lost out (12840); 9 the orders
// (13620); 10 the differenced series out.
void jix_imsl_mathstat_132(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("DIFFERENCE", argc, argv, specs, 9);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).integer(f.value(5)).add(f.pointer(3));
  list.options();
  list.option(14280).add(f.pointer(10));
  imsl::add_given(f, list, {{6, 11540, Pass::Switch}, {7, 14500, Pass::Switch}, {8, 12840}, {9, 13620}});
  JIX_ImslCallArgs(f.single() ? imsls_20130 : imsls_20131, list.list());
  f.check(S);
}

// ARMA: 2 the series; 3 p; 4 q; 5 the series length; 6 the backward origin
// of the forecasts (10210); 7 the iteration limit (12970); 8 with 19 the
// mean (20017); 9 the number of forecasts (with 24); 10-13 switches 10930,
// 12700, 13180, 13340; 14, 15 the lags (10110, 13110); 16 the probability
// of the limits (18000); 17, 20 the initial estimates (20019, 20018); 18 the
// tolerance (16051, passed as the address of a copy); 21, 22 accepted and
// unused; 23 the residuals (16055); 24 the forecasts out (asks for them);
// 25 the covariance (16053); 26 the autocovariances (14220); 27 the
// residual sum of squares (14740); 28 the 1 + p + q estimates out.
void jix_imsl_mathstat_103(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Value),  // 2-5
                                  opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Value),   companion(Arg::Value, 24),  // 6-9
                                  opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Flag),    opt(Arg::Flag),  // 10-13
                                  opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address),  // 14-17
                                  opt(Arg::Real),    companion(Arg::Address, 8),
                                  opt(Arg::Address),  // 18-20
                                  opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address),  // 21-24
                                  opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};  // 25-28
  Frame f("ARMA", argc, argv, specs, 27);
  const bool single = f.single();
  const int64_t p = f.value(3), q = f.value(4);
  if (p < 0 || q < 0) f.refuse("p and q must not be negative");
  if (p > 100000 || q > 100000) f.refuse("p and q are too large");
  // argument 28 receives 1 + p + q reals of the routine's precision
  imsl::require_reals(f, 28, 1 + p + q);

  // the work buffers (constant, autoregressive, moving-average), each of at
  // least one element, in the routine's precision
  const size_t width = single ? sizeof(float) : sizeof(double);
  const int32_t type = single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
  const int64_t nar = p > 0 ? p : 1, nma = q > 0 ? q : 1;
  std::vector<unsigned char> cbuf(width), arbuf(width * static_cast<size_t>(nar)),
      mabuf(width * static_cast<size_t>(nma));
  // the tolerance goes as the address of a copy of its value
  double cell_d = f.given(18) ? f.real(18) : 0.0;
  float cell_f = static_cast<float>(cell_d);
  imsl::LibraryBlock model(S);

  CallList list;
  list.integer(f.value(5)).add(f.pointer(2)).integer(p).integer(q);
  list.options();
  list.option(14280)
      .add(jixnum_ptr(cbuf.data(), type, 1))
      .add(jixnum_ptr(arbuf.data(), type, nar))
      .add(jixnum_ptr(mabuf.data(), type, nma));
  imsl::add_given(f, list,
                  {{14, 10110},
                   {15, 13110},
                   {10, 10930, Pass::Switch},
                   {13, 13340, Pass::Switch},
                   {17, 20019},
                   {7, 12970, Pass::Value},
                   {11, 12700, Pass::Switch},
                   {12, 13180, Pass::Switch},
                   {20, 20018},
                   {23, 16055},
                   {25, 16053},
                   {26, 14220},
                   {27, 14740}});
  if (f.given(24)) list.option(16056).add(model.slot_word());
  if (f.given(8)) list.option(20017).integer(f.value(8)).add(f.pointer(19));
  if (f.given(18)) {
    if (single)
      list.option(16051).add(jixnum_ptr(&cell_f, JIXNUM_T_FLOAT, 1));
    else
      list.option(16051).add(jixnum_ptr(&cell_d, JIXNUM_T_DOUBLE, 1));
  }
  JIX_ImslCallArgs(single ? imsls_20126 : imsls_20127, list.list());
  // a library error ends the call here: the buffers and the model are
  // released by their holders, argument 28 is left alone
  f.check(S);

  unsigned char *out = reinterpret_cast<unsigned char *>(f.arg(28).data);
  std::memcpy(out, cbuf.data(), width);
  std::memcpy(out + width, arbuf.data(), width * static_cast<size_t>(p));
  std::memcpy(out + width * static_cast<size_t>(1 + p), mabuf.data(), width * static_cast<size_t>(q));
  std::vector<unsigned char>().swap(cbuf);
  std::vector<unsigned char>().swap(arbuf);
  std::vector<unsigned char>().swap(mabuf);
  if (!f.given(24)) return;

  // the forecasts from the model the estimation made; the set-up of the
  // libraries was done by the first entry, so this only records the name
  f.enter("ARMA");
  CallList forecast;
  forecast.add(jixnum_ptr(model.get(), JIXNUM_T_UNDEF, -1)).integer(f.value(9));
  forecast.options();
  forecast.option(14280).add(f.pointer(24));
  imsl::add_given(f, forecast, {{16, 18000}, {6, 10210, Pass::Value}});
  JIX_ImslCallArgs(single ? imsls_20132 : imsls_20133, forecast.list());
  model.release();
  f.check(S);
}
