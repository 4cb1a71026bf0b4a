// The time-series procedures against the recording stand-in: the list each
// builds (fixed words, the options in the export's order, the widened and
// unwidened reals), ARMA's buffers, copy into argument 28, its second call
// with the model the first produced, the model's release on every path, and
// the refusals of undefined or inconsistent arguments.
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// The variables the rendered lists name.
const char *const kVars[] = {"X", "Y",   "Z",  "B",   "P",   "N",   "SS",   "LD", "T",    "Q",
                             "V", "C",   "O",  "A",   "M",   "MI",  "SE",   "F",  "LAGS", "G",
                             "E", "RES", "CV", "ACV", "RSS", "OUT", "OUTF", "PR", "TOL"};

class TimeSeries : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(20) & Y = dblarr(4) & Z = dblarr(4) & B = dblarr(2) & P = dblarr(4) & N = 0L & SS = 0d");
    run("LD = 0d & T = dblarr(4) & Q = dblarr(4) & V = dblarr(2) & C = dblarr(4) & O = dblarr(20) & A = dblarr(8)");
    run("M = 0d & MI = 1.5d & SE = dblarr(8) & F = fltarr(20) & LAGS = lonarr(4) + 1 & G = dblarr(4) & E = "
        "dblarr(3)");
    run("RES = dblarr(20) & CV = dblarr(16) & ACV = dblarr(8) & RSS = 0d & OUT = dblarr(6) - 7 & OUTF = fltarr(6) - "
        "7");
    run("PR = 90d & TOL = 1d-6 & s = 7LL");
  }
  static std::string render(const imslrec::Call &c, int64_t from = 0) {
    return render_list(
        c,
        [](const jixnum_word &w) {
          std::string name = "tmp" + std::to_string(w.type) + ":" + std::to_string(w.count);
          for (const char *n : kVars)
            if (w.v.p == data_of(n)) name = n;
          return name;
        },
        "fun", from);
  }
};

TEST_F(TimeSeries, ProceduresBuildTheirLists) {
  const struct {
    const char *proc;
    int precision, last;
    std::map<int, std::string> args;
    const char *export_name, *list;
  } cases[] = {
      {"MATHSTAT_312",
       5,
       16,
       {{2, "2LL"}, {3, "B"}, {4, "P"}, {5, "N"}, {6, "SS"}, {7, "LD"}, {14, "1d-3"}},
       "imsls_20456",
       "2 B P N SS LD | 15040 d0.001 0"},
      // every option: after 25920 the count 11 and 8, 9, 10; the given
      // options in the export's order
      {"MATHSTAT_312",
       4,
       16,
       {{2, "2LL"},
        {3, "B"},
        {4, "P"},
        {5, "N"},
        {6, "SS"},
        {7, "LD"},
        {8, "Y"},
        {9, "Z"},
        {10, "C"},
        {11, "1LL"},
        {12, "T"},
        {13, "Q"},
        {14, "0.5"},
        {15, "V"},
        {16, "A"}},
       "imsls_20455",
       "2 B P N SS LD | 15040 d0.5 25920 1 Y Z C 40015 T 14000 Q 15380 V 40013 A 0"},
      {"MATHSTAT_312",
       5,
       16,
       {{2, "2LL"}, {3, "B"}, {4, "P"}, {5, "N"}, {6, "SS"}, {7, "LD"}, {13, "Q"}, {14, "1d-3"}, {16, "A"}},
       "imsls_20456",
       "2 B P N SS LD | 15040 d0.001 14000 Q 40013 A 0"},
      // GARCH: everything passed; the bound widened in single precision
      {"MATHSTAT_266",
       4,
       11,
       {{2, "1LL"},
        {3, "2LL"},
        {4, "20LL"},
        {5, "F"},
        {6, "G"},
        {7, "2.5"},
        {8, "CV"},
        {9, "M"},
        {10, "RSS"},
        {11, "E"}},
       "imsls_20376",
       "1 2 20 F G | 30043 d2.5 30041 M 30042 RSS 30039 CV 14280 E 0"},
      {"MATHSTAT_264",
       5,
       7,
       {{2, "A"}, {3, "100LL"}, {4, "6LL"}, {5, "2LL"}, {6, "3LL"}, {7, "Y"}},
       "imsls_20327",
       "100 A 6 2 | 30008 3 14280 Y 0"},
      {"MATHSTAT_262", 4, 4, {{2, "F"}, {3, "5LL"}, {4, "O"}}, "imsls_20332", "5 F | 14280 O 0"},
      // AUTOCORRELATION orders the given options 8, 9, 5, 6
      {"MATHSTAT_255",
       5,
       10,
       {{2, "X"}, {3, "4LL"}, {4, "20LL"}, {5, "MI"}, {6, "SE"}, {7, "2LL"}, {8, "ACV"}, {9, "M"}, {10, "A"}},
       "imsls_20301",
       "20 X 4 | 14280 A 30045 ACV 30006 M 30002 MI 30004 SE 2 0"},
      {"MATHSTAT_255", 5, 10, {{2, "X"}, {3, "4LL"}, {4, "20LL"}, {10, "A"}}, "imsls_20301", "20 X 4 | 14280 A 0"},
      // BOXCOXTRANS: the power single, the shift widened; 25000 only for a
      // non-zero argument 6
      {"MATHSTAT_251",
       4,
       7,
       {{2, "F"}, {3, "20LL"}, {4, "0.5d"}, {5, "1.25d"}, {6, "3"}, {7, "OUTF"}},
       "imsls_20074",
       "20 F f0.5 | 14280 OUTF 14560 d1.25 25000 0"},
      {"MATHSTAT_251",
       4,
       7,
       {{2, "F"}, {3, "20LL"}, {4, "0.5d"}, {5, "1.25d"}, {6, "0"}, {7, "OUTF"}},
       "imsls_20074",
       "20 F f0.5 | 14280 OUTF 14560 d1.25 0"},
      {"MATHSTAT_251",
       5,
       7,
       {{2, "X"}, {3, "20LL"}, {4, "0.5d"}, {5, "1.25d"}, {6, "0"}, {7, "O"}},
       "imsls_20075",
       "20 X d0.5 | 14280 O 14560 d1.25 0"},
      // DIFFERENCE: argument 6 is a switch whatever it holds
      {"MATHSTAT_132",
       5,
       10,
       {{2, "X"}, {3, "LAGS"}, {4, "20LL"}, {5, "1LL"}, {6, "0"}, {7, "0"}, {8, "N"}, {9, "LAGS"}, {10, "O"}},
       "imsls_20131",
       "20 X 1 LAGS | 14280 O 11540 14500 12840 N 13620 LAGS 0"},
      {"MATHSTAT_132",
       5,
       10,
       {{2, "X"}, {3, "LAGS"}, {4, "20LL"}, {5, "1LL"}, {10, "O"}},
       "imsls_20131",
       "20 X 1 LAGS | 14280 O 0"},
  };
  for (const auto &c : cases) {
    const std::string st = procedure_call(c.proc, c.precision, c.last, c.args);
    EXPECT_EQ(list_of(st, c.export_name, [](const imslrec::Call &call) { return render(call); }), c.list) << st;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << st;
  }
}

// KALMAN with every option fills 14 words behind its tolerance pair: 13
// option words and the ending 0.
TEST_F(TimeSeries, KalmanOptionAreaWithEveryOption) {
  run(procedure_call("MATHSTAT_312", 5, 16,
                     {{2, "2LL"},
                      {3, "B"},
                      {4, "P"},
                      {5, "N"},
                      {6, "SS"},
                      {7, "LD"},
                      {8, "Y"},
                      {9, "Z"},
                      {10, "C"},
                      {11, "1LL"},
                      {12, "T"},
                      {13, "Q"},
                      {14, "0.5"},
                      {15, "V"},
                      {16, "A"}}));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].nfixed, 6);
  EXPECT_EQ(static_cast<int64_t>(calls[0].words.size()) - calls[0].nfixed - 2, 14);
}

// Arguments the lists read without a presence test are refused when
// undefined, before any call; so are companions of a given option.
TEST_F(TimeSeries, UndefinedRequiredArgumentsAreRefused) {
  const struct {
    const char *proc;
    int last;
    std::map<int, std::string> args;
    const char *message;
  } cases[] = {
      {"MATHSTAT_312", 16, {{2, "2LL"}, {3, "B"}, {4, "P"}, {5, "N"}, {6, "SS"}, {7, "LD"}}, "KALMAN"},
      {"MATHSTAT_312",
       16,
       {{2, "2LL"}, {3, "B"}, {4, "P"}, {5, "N"}, {6, "SS"}, {7, "LD"}, {8, "Y"}, {9, "Z"}, {10, "C"}, {14, "1d-3"}},
       "KALMAN"},
      {"MATHSTAT_251", 7, {{2, "F"}, {3, "20LL"}, {4, "0.5d"}, {5, "1.25d"}, {7, "OUTF"}}, "BOXCOXTRANS"},
      {"MATHSTAT_255", 10, {{2, "X"}, {3, "4LL"}, {4, "20LL"}, {6, "SE"}, {10, "A"}}, "AUTOCORRELATION"},
      {"MATHSTAT_264", 7, {{2, "A"}, {3, "100LL"}, {4, "6LL"}, {5, "2LL"}, {7, "Y"}}, "LACK_OF_FIT"},
  };
  for (const auto &c : cases)
    expect_refused(procedure_call(c.proc, 5, c.last, c.args), std::string(c.message) + ": ");
}

class Arma : public TimeSeries {
 protected:
  // ARMA with the arguments given; 2, 3, 4, 5 and 28 from the parameters.
  static std::string arma(int precision, int p, int q, const std::string &out,
                          std::map<int, std::string> args = {}) {
    args.emplace(2, precision == 5 ? "X" : "F");
    args.emplace(3, std::to_string(p) + "LL");
    args.emplace(4, std::to_string(q) + "LL");
    args.emplace(5, "20LL");
    args.emplace(28, out);
    return procedure_call("MATHSTAT_103", precision, 28, args);
  }
  // Scripts the estimation: the buffers receive 1, 10, 11, ... and 20, 21,
  // ...; a model slot, when passed, receives kBlock.
  template <class R> static void script_estimation(const char *name, int p, int q, int64_t type = 0) {
    imslrec::Script sc;
    sc.type = type;
    sc.code = 11225;
    sc.action = [p, q](const jixnum_list *l) {
      const jixnum_word *w = l->w + l->nfixed;
      ASSERT_EQ(w[0].v.i, 14280);
      *static_cast<R *>(w[1].v.p) = 1;
      ASSERT_EQ(w[2].count, p > 0 ? p : 1);
      ASSERT_EQ(w[3].count, q > 0 ? q : 1);
      for (int i = 0; i < (p > 0 ? p : 1); ++i) static_cast<R *>(w[2].v.p)[i] = static_cast<R>(10 + i);
      for (int i = 0; i < (q > 0 ? q : 1); ++i) static_cast<R *>(w[3].v.p)[i] = static_cast<R>(20 + i);
      for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
        if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 16056 && l->w[i + 1].kind == JIXNUM_PTR)
          *static_cast<void **>(l->w[i + 1].v.p) = kBlock;
    };
    imslrec::script(name, sc);
  }
  static inline char block_storage[8];
  static inline void *const kBlock = block_storage;
};

// p = 0: the autoregressive buffer still holds one element, nothing is
// copied from it, the moving-average estimates follow the constant.
TEST_F(Arma, EstimatesCopiedByOrder) {
  script_estimation<float>("imsls_20126", 0, 2);
  run(arma(4, 0, 2, "OUTF"));
  EXPECT_EQ(flat("print, OUTF"), flat("print, [1., 20, 21, -7, -7, -7]"));
  imslrec::reset();
  script_estimation<double>("imsls_20127", 2, 1);
  run(arma(5, 2, 1, "OUT"));
  EXPECT_EQ(flat("print, OUT"), flat("print, [1d, 10, 11, 20, -7, -7]"));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "20 X 2 1 | 14280 tmp5:1 tmp5:2 tmp5:1 0");
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

// Every estimation option: 38 entries in the export's order; the tolerance
// as the address of a copy (not argument 18's data); 21 and 22 unused.
TEST_F(Arma, EveryEstimationOption) {
  script_estimation<double>("imsls_20127", 2, 1);
  run(arma(5, 2, 1, "OUT", {{6, "1LL"},  {7, "50LL"}, {8, "0LL"},   {9, "3LL"},        {10, "1"},  {11, "1"},
                            {12, "1"},   {13, "1"},   {14, "LAGS"}, {15, "LAGS"},      {16, "PR"}, {17, "G"},
                            {18, "TOL"}, {19, "M"},   {20, "E"},    {21, "'ignored'"}, {22, "X"},  {23, "RES"},
                            {24, "A"},   {25, "CV"},  {26, "ACV"},  {27, "RSS"}}));
  auto est = imslrec::calls_of("imsls_20127");
  ASSERT_EQ(est.size(), 1u);
  EXPECT_EQ(est[0].words.size(), 38u);
  std::string r = render(est[0]);
  // the model slot and the tolerance cell are the procedure's own
  EXPECT_EQ(r,
            "20 X 2 1 | 14280 tmp5:1 tmp5:2 tmp5:1 10110 LAGS 13110 LAGS 10930 13340 20019 G 12970 50 12700 13180 "
            "20018 E 16055 RES 16053 CV 14220 ACV 14740 RSS 16056 tmp0:1 20017 0 M 16051 tmp5:1 0");
  const jixnum_word &tol = est[0].words[35];
  EXPECT_NE(tol.v.p, data_of("TOL"));
  auto fc = imslrec::calls_of("imsls_20133");
  ASSERT_EQ(fc.size(), 1u);
  EXPECT_EQ(fc[0].words[0].v.p, kBlock);
  EXPECT_EQ(render(fc[0], 1), "3 | 14280 A 18000 PR 10210 1 0");
}

// One library call without argument 24, two with it; the model block is
// freed after the forecast call and before its check, which runs with the
// name recorded again.
TEST_F(Arma, ForecastUsesTheModelAndFreesIt) {
  script_estimation<double>("imsls_20127", 1, 1);
  run(arma(5, 1, 1, "OUT"));
  EXPECT_EQ(computing_calls().size(), 1u);
  EXPECT_TRUE(imslrec::calls_of("imsls_free_allocated_memory").empty());

  imslrec::reset();
  script_estimation<double>("imsls_20127", 1, 1);
  const int64_t ring = imsl::ring_index();
  run(arma(5, 1, 1, "OUT", {{9, "4LL"}, {24, "A"}}));
  std::vector<std::string> order;
  for (const imslrec::Call &c : imslrec::calls())
    if (c.name != "imsls_e1psh" && c.name != "imsls_e1pop") order.push_back(c.name);
  const std::vector<std::string> want = {"imsls_20127", "imsls_n1rty", "imsls_20133", "imsls_free_allocated_memory",
                                         "imsls_n1rty"};
  EXPECT_EQ(order, want);
  auto freed = imslrec::calls_of("imsls_free_allocated_memory");
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0].words[0].v.p, kBlock);
  EXPECT_EQ(imsl::ring_index(), ring);
  EXPECT_EQ(flat("print, OUT"), flat("print, [1d, 10, 20, -7, -7, -7]"));
}

// A fatal error in the estimation: argument 28 unwritten, no forecast, the
// model released anyway; a fatal error in the forecast comes after the
// release, the estimates already stored.
TEST_F(Arma, LibraryErrorsReleaseTheModel) {
  script_estimation<double>("imsls_20127", 1, 1, 4);
  const std::string first = flat(arma(5, 1, 1, "OUT", {{9, "4LL"}, {24, "A"}}));
  EXPECT_NE(first.find("ARMA"), std::string::npos) << first;
  EXPECT_EQ(flat("print, OUT"), flat("print, dblarr(6) - 7"));
  EXPECT_TRUE(imslrec::calls_of("imsls_20133").empty());
  ASSERT_EQ(imslrec::calls_of("imsls_free_allocated_memory").size(), 1u);

  imslrec::reset();
  script_estimation<double>("imsls_20127", 1, 1);
  imslrec::Script bad;
  bad.type = 4;
  bad.code = 11269;
  imslrec::script("imsls_20133", bad);
  const int64_t ring = imsl::ring_index();
  const std::string out = flat(arma(5, 1, 1, "OUT", {{9, "4LL"}, {24, "A"}}));
  EXPECT_NE(out.find("ARMA"), std::string::npos) << out;
  EXPECT_EQ(imslrec::calls_of("imsls_free_allocated_memory").size(), 1u);
  EXPECT_EQ(flat("print, OUT"), flat("print, [1d, 10, 20, -7, -7, -7]"));
  EXPECT_EQ(imsl::ring_index(), ring);
}

// Negative orders, an argument 28 of the wrong type or too short, and a
// forecast without its count are refused before any call.
TEST_F(Arma, InconsistentArgumentsAreRefused) {
  const struct {
    int precision, p, q;
    const char *out;
    std::map<int, std::string> args;
  } cases[] = {
      {5, -1, 1, "OUT", {}},         {5, 1, -2, "OUT", {}}, {5, 3, 3, "OUT", {}},  // 7 estimates into 6 elements
      {4, 1, 1, "OUT", {}},   // double array in single precision
      {5, 1, 1, "OUTF", {}},  // float array in double precision
      {5, 1, 1, "OUT", {{24, "A"}}},
  };
  for (const auto &c : cases) expect_refused(arma(c.precision, c.p, c.q, c.out, c.args), "ARMA: ");
}

}  // namespace
