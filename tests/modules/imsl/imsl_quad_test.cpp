// The quadrature procedures against the recording stand-in: the export
// each mode and precision picks, the lists they build (selector values,
// the tails of each mode, GQUAD's conditional words, SMOOTHDATA1D's
// defaults), the results stored, the thunks reaching the user functions
// of the three slots, and a failing user function.
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"EST",  "CYC", "NEV", "NSUB", "PTS", "LO", "HI", "ER", "EA", "ME", "EH", "BASE",
                              "SKIP", "W",   "X",   "RA",   "RB",  "FX", "NF", "AB", "XD", "FD", "SM", "R"};

const char *const kUserFunctions =
    "function qt_sq, x\n"
    "  return, x * x\n"
    "end\n"
    "function qt_cube, x\n"
    "  return, x^3\n"
    "end\n"
    "function qt_xy, x, y\n"
    "  return, x * 10 + y\n"
    "end\n"
    "function qt_sum, x\n"
    "  return, x[0] + x[1] + x[2]\n"
    "end\n"
    "function qt_bad, x\n"
    "  return, undefined_qt_function(x)\n"
    "end\n";

class Quadrature : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("qt_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    run("EST = 0d & CYC = dblarr(4) & NEV = 0L & NSUB = 0L & PTS = [0.5d] & LO = dblarr(2) & HI = dblarr(2)");
    run("ER = 1d-3 & EA = 1d-4 & ME = 1000L & EH = 0d & BASE = 3L & SKIP = 5L & R = 9d");
    run("W = dblarr(4) & X = dblarr(4) & RA = dblarr(4) & RB = dblarr(4) & FX = [-1d] & NF = 1L & AB = [0.5d, 1d]");
    run("XD = dindgen(8) & FD = dblarr(8) & SM = dblarr(8) & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
  // An INTFCN statement: every argument undefined unless given.
  static std::string intfcn(int code, int mode, std::map<int, std::string> given) {
    std::string s = "MATHSTAT_150, " + std::to_string(code) + "L, s";
    given[36] = std::to_string(mode) + "LL";
    if (!given.count(37)) given[37] = "R";
    for (int k = 2; k < 38; ++k) s += ", " + (given.count(k) ? given[k] : std::string("u"));
    return s;
  }
};

// The reals and tail every mode below shares.
std::map<int, std::string> base_args() {
  return {{2, "'qt_sq'"}, {3, "0.5d"}, {4, "2d"},    {19, "1d-6"}, {21, "1d-7"},
          {26, "100LL"},  {28, "NEV"}, {29, "NSUB"}, {20, "EST"}};
}

TEST_F(Quadrature, IntfcnModesBuildTheirLists) {
  const char *tail = "10010 d1e-06 10011 d1e-07 10021 100 10022 NSUB 10023 NEV 10020 EST 0";
  auto with = [](std::map<int, std::string> extra) {
    auto m = base_args();
    for (auto &e : extra) m[e.first] = e.second;
    return m;
  };
  const struct {
    int code, mode;
    std::map<int, std::string> args;
    const char *export_name;
    std::string list;
  } cases[] = {
      {5, 0, base_args(), "imsl_20093", std::string("fun d0.5 d2 | ") + tail},
      {4, 0, base_args(), "imsl_20092", std::string("fun f0.5 f2 | ") + tail},
      // every code but 4 is double
      {6, 0, base_args(), "imsl_20093", std::string("fun d0.5 d2 | ") + tail},
      {5, 1, with({{30, "3LL"}}), "imsl_20089", std::string("fun d0.5 d2 | 10019 3 ") + tail},
      {5, 2, with({{33, "1LL"}, {32, "PTS"}}), "imsl_20091", std::string("fun d0.5 d2 1 PTS | ") + tail},
      // mode 3: 12 then 15 non-zero: the later test wins (3)
      {5, 3, with({{12, "1"}, {15, "1"}, {8, "-0.5d"}, {9, "0.25d"}}), "imsl_20099",
       std::string("fun d0.5 d2 3 d-0.5 d0.25 | ") + tail},
      {5, 3, with({{13, "1"}, {8, "-0.5d"}, {9, "0d"}}), "imsl_20099",
       std::string("fun d0.5 d2 2 d-0.5 d0 | ") + tail},
      {5, 3, with({{14, "1"}, {8, "0d"}, {9, "0d"}}), "imsl_20099", std::string("fun d0.5 d2 4 d0 d0 | ") + tail},
      // mode 4: 23 and 16 non-zero pass 6; the bound is argument 7
      {5, 4, with({{23, "1"}, {16, "1"}, {7, "1.5d"}}), "imsl_20095", std::string("fun d1.5 6 | ") + tail},
      {5, 4, with({{23, "1"}, {7, "1.5d"}}), "imsl_20095", std::string("fun d1.5 7 | ") + tail},
      {5, 4, with({{22, "1"}, {7, "1.5d"}}), "imsl_20095", std::string("fun d1.5 5 | ") + tail},
      // mode 5: 31 then 18 (8 wins when both)
      {5, 5, with({{31, "1"}, {18, "1"}, {6, "10d"}}), "imsl_20097", std::string("fun d0.5 d2 8 d10 | ") + tail},
      {5, 5, with({{31, "1"}, {6, "10d"}}), "imsl_20097", std::string("fun d0.5 d2 9 d10 | ") + tail},
      // mode 6: its own list, 10010 but neither 10011 nor 10022
      {5, 6, with({{18, "1"}, {6, "2d"}, {27, "CYC"}, {24, "40LL"}, {25, "30LL"}}), "imsl_20101",
       "fun d0.5 8 d2 | 10276 CYC 10275 40 10271 30 10010 d1e-06 10021 100 10023 NEV 10020 EST 0"},
      {5, 7, with({{5, "1d"}}), "imsl_20105", std::string("fun d0.5 d2 d1 | ") + tail},
      // mode 8: neither 10021 nor 10022 and 10023
      {5, 8, base_args(), "imsl_20103", "fun d0.5 d2 | 10010 d1e-06 10011 d1e-07 10020 EST 0"},
      {5, 9, with({{10, "'qt_sq'"}, {11, "'qt_cube'"}}), "imsl_20109", std::string("fun d0.5 d2 fun fun | ") + tail},
      // no selector argument non-zero: 0 reaches the library (which refuses it)
      {5, 5, base_args(), "imsl_20097", std::string("fun d0.5 d2 0 d0 | ") + tail},
      // outputs not given: null words, the options still there
      {5,
       0,
       {{3, "0d"}, {4, "1d"}},
       "imsl_20093",
       "fun d0 d1 | 10010 d0 10011 d0 10021 0 10022 0 10023 0 10020 0 0"},
  };
  for (const auto &c : cases) {
    const std::string st = intfcn(c.code, c.mode, c.args);
    const imslrec::Call call = only_call(st);
    EXPECT_EQ(call.name, c.export_name) << st;
    EXPECT_EQ(render(call), c.list) << st;
    EXPECT_TRUE(call.has_abort_flag) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
  }
  // Single precision widens the tail's reals to doubles.
  const imslrec::Call single = only_call(intfcn(4, 8, {{3, "0.5"}, {4, "2.0"}, {19, "0.25"}, {21, "0.125"}}));
  EXPECT_EQ(render(single), "fun f0.5 f2 | 10010 d0.25 10011 d0.125 10020 0 0");
  // A mode outside 0 to 9 makes no call and is refused.
  imslrec::reset();
  const std::string out = flat(intfcn(5, 10, base_args()));
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_NE(out.find("INTFCN: the mode must lie in 0 to 9"), std::string::npos) << out;
}

// The returned real lands in the result; the thunks reach the functions of
// the three slots, in the precision of the call; an empty name keeps the
// slot.
TEST_F(Quadrature, IntfcnResultAndThunks) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double, double)>(l->w[0].v.fn);
    auto g = reinterpret_cast<double (*)(double)>(l->w[3].v.fn);
    auto h = reinterpret_cast<double (*)(double)>(l->w[4].v.fn);
    *static_cast<double *>(l->w[l->n - 2].v.p) = f(3, 4) + g(3) + h(2);  // 34 + 9 + 8 into EST
  };
  s.has_result = true;
  s.result = jixnum_dbl(2.5);
  imslrec::script("imsl_20109", s);
  run(intfcn(5, 9, {{2, "'qt_xy'"}, {10, "'qt_sq'"}, {11, "'qt_cube'"}, {20, "EST"}}));
  EXPECT_EQ(run("print, EST"), run("print, 51d"));
  EXPECT_EQ(run("print, R"), run("print, 2.5d"));
  // Single precision: the float thunks, a float result into a FLOAT output;
  // the empty name (and the number) keep slots B and C.
  imslrec::Script sf;
  sf.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<float (*)(float, float)>(l->w[0].v.fn);
    auto g = reinterpret_cast<float (*)(float)>(l->w[3].v.fn);
    *static_cast<float *>(l->w[l->n - 2].v.p) = f(1.5f, 0.5f) + g(0.5f);
  };
  sf.has_result = true;
  sf.result = jixnum_flt(0.75f);
  imslrec::script("imsl_20108", sf);
  run("EF = 0.0 & RF = 0.0");
  run(intfcn(4, 9, {{2, "'qt_xy'"}, {10, "''"}, {11, "3"}, {20, "EF"}, {37, "RF"}, {3, "0.0"}, {4, "1.0"}}));
  EXPECT_EQ(run("print, EF"), run("print, 15.75"));  // 15 + 0.5 (qt_xy) + 0.25 (qt_sq)
  EXPECT_EQ(run("print, RF"), run("print, 0.75"));
}

// A failing user function ends the procedure with its error: the result
// and the status are not written and the ring is back where it was.
TEST_F(Quadrature, FailingIntegrandLeavesTheOutputs) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double)>(l->w[0].v.fn);
    f(1.0);
    if (!jixnum_abort_pending(l)) f(2.0);
  };
  s.has_result = true;
  s.result = jixnum_dbl(1.0);
  imslrec::script("imsl_20093", s);
  const int64_t ring = imsl::ring_index();
  const std::string out = flat("s = 7LL & " + intfcn(5, 0, {{2, "'qt_bad'"}, {3, "0d"}, {4, "1d"}}));
  EXPECT_NE(out.find("UNDEFINED_QT_FUNCTION"), std::string::npos) << out;
  EXPECT_EQ(run("print, R"), run("print, 9d"));
  EXPECT_EQ(run("print, s"), run("print, 7LL"));
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(Quadrature, OtherProceduresBuildTheirLists) {
  const struct {
    const char *statement, *export_name, *list;
    bool abort_flag;
  } cases[] = {
      // INTFCNHYPER: tolerances always, 10277 and 10020 when given.
      {"MATHSTAT_151, 5L, s, 'qt_sum', LO, HI, 2LL, u, ER, u, EA, R", "imsl_20107",
       "fun 2 LO HI | 11035 EA 11036 ER 0", true},
      {"MATHSTAT_151, 4L, s, 'qt_sum', LO, HI, 2LL, ME, ER, EH, EA, R", "imsl_20106",
       "fun 2 LO HI | 11035 EA 11036 ER 10277 ME 10020 EH 0", true},
      {"MATHSTAT_151, 9L, s, 'qt_sum', LO, HI, 2LL, ME, ER, EH, EA, R", "imsl_20107",
       "fun 2 LO HI | 11035 EA 11036 ER 10277 ME 10020 EH 0", true},
      // INTFCN_QMC: then base and skip when given.
      {"MATHSTAT_401, 5L, s, 'qt_sum', LO, HI, 2LL, u, ER, u, EA, BASE, SKIP, R", "imsl_20698",
       "fun 2 LO HI | 11035 EA 11036 ER 12100 BASE 12101 SKIP 0", true},
      {"MATHSTAT_401, 4L, s, 'qt_sum', LO, HI, 2LL, ME, ER, EH, EA, u, SKIP, R", "imsl_20697",
       "fun 2 LO HI | 11035 EA 11036 ER 10277 ME 10020 EH 12101 SKIP 0", true},
      // GQUAD: fixed words when given; switches in the order 5, 6, 8, 7.
      {"MATHSTAT_148, 5L, s, 4LL, W, X, 1, 1, 1, 1, u, u, u, u, u, u", "imsl_20111",
       "4 W X | 10240 10241 10242 10243 0", false},
      {"MATHSTAT_148, 4L, s, 4LL, W, X, 0, 0, 1, 0, 1, RA, RB, u, u, AB", "imsl_20110",
       "4 W X | 10243 11014 AB 11015 RA 0", false},
      {"MATHSTAT_148, 6L, s, 4LL, W, X, 0, 0, 0, 0, 2, RA, RB, NF, FX, u", "imsl_20110",
       "4 W X | 11013 NF FX 11016 RA RB 0", false},
      {"MATHSTAT_148, 5L, s, u, u, u, 0, 1, 0, 0, u, u, u, u, u, u", "imsl_20111", "| 10241 0", false},
      // FCN_DERIV: the point in the precision, the step and tolerance as doubles.
      {"MATHSTAT_219, 5L, s, 'qt_cube', 2d, 0.125d, 1d-6, 2LL, R", "imsl_20424",
       "fun d2 | 10036 2 11137 d0.125 11138 d1e-06 0", true},
      {"MATHSTAT_219, 4L, s, 'qt_cube', 2.0, 0.125, 0.5, 3LL, R", "imsl_20423",
       "fun f2 | 10036 3 11137 d0.125 11138 d0.5 0", true},
      // SMOOTHDATA1D: 500, 1.0 and 0.0 when 5, 6 and 7 are not given.
      {"MATHSTAT_214, 5L, s, XD, FD, 8LL, u, u, u, SM", "imsl_20420",
       "8 XD FD | 10260 SM 10016 500 12001 d1 12002 d0 0", false},
      {"MATHSTAT_214, 4L, s, XD, FD, 8LL, 20LL, 2.5, 0.125, SM", "imsl_20419",
       "8 XD FD | 10260 SM 10016 20 12001 d2.5 12002 d0.125 0", false},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render(call), c.list) << c.statement;
    EXPECT_EQ(call.has_abort_flag, c.abort_flag) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
  }
}

// The array-argument thunk wraps the library's vector; FCN_DERIV's result
// is stored.
TEST_F(Quadrature, ArrayThunkAndStoredResults) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(int64_t, double *)>(l->w[0].v.fn);
    double x[3] = {1, 2, 4.5};
    *static_cast<double *>(l->w[l->n - 2].v.p) = f(3, x);
  };
  s.has_result = true;
  s.result = jixnum_dbl(-1.25);
  imslrec::script("imsl_20107", s);
  EXPECT_EQ(run("MATHSTAT_151, 5L, s, 'qt_sum', LO, HI, 3LL, u, ER, EH, EA, R"), "");
  EXPECT_EQ(run("print, EH"), run("print, 7.5d"));
  EXPECT_EQ(run("print, R"), run("print, -1.25d"));
  imslrec::Script d;
  d.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double)>(l->w[0].v.fn);
    EXPECT_EQ(f(2.0), 8.0);
  };
  d.has_result = true;
  d.result = jixnum_dbl(12.0);
  imslrec::script("imsl_20424", d);
  run("MATHSTAT_219, 5L, s, 'qt_cube', 2d, 0.125d, 1d-6, 1LL, R");
  EXPECT_EQ(run("print, R"), run("print, 12d"));
}

}  // namespace
