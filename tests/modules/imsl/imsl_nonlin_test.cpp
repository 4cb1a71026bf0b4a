// NONLINREGRESS, NONLINOPT and SURVIVAL_GLM against the recording stand-in:
// the lists they build from the arguments given (the derivative only for a
// non-empty string, the two-part options by their deciding argument, the
// survival fit's whole 58-word list), NONLINREGRESS's own result buffer
// copied into argument 28 only after a clean check and refused when
// argument 28 is too small, the model and derivative thunks, SURVIVAL_GLM's
// 64-bit result, its second call and the record freed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kUserFunctions =
    "function nl_f, x, th\n"
    "  return, th[0] * x[0] + th[1]\n"
    "end\n"
    "function nl_d, x, th\n"
    "  return, [x[0], 1d]\n"
    "end\n"
    "function nl_short, x, th\n"
    "  return, [x[0]]\n"
    "end\n"
    "function nl_fail, x, th\n"
    "  message, 'model failed'\n"
    "end\n";

std::vector<std::string> &names() {
  static std::vector<std::string> n;
  return n;
}

using Given = std::vector<std::pair<int, std::string>>;

// the statement MATHSTAT_<num>, with argument k given by `given`, u elsewhere
std::string with(int num, int n, const char *precision, const Given &given) {
  std::vector<std::string> args(static_cast<size_t>(n), "u");
  args[0] = precision, args[1] = "s";
  for (const auto &g : given) args[static_cast<size_t>(g.first)] = g.second;
  std::string st = "MATHSTAT_";
  st += std::to_string(num);
  for (const auto &a : args) st += ", ", st += a;
  return st;
}

// "A<k>": the variable of argument k in the tests below
std::string array_name(int k) {
  std::string name = "A";
  name += std::to_string(k);
  return name;
}

std::string statement(int num, int n, const char *precision,
                      std::initializer_list<std::pair<int, std::string>> given) {
  return with(num, n, precision, Given(given));
}

// A statement, the export it calls and the list it passes.
struct ListCase {
  std::string statement;
  const char *export_name, *list;
};

class Nonlin : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("nl_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    names() = {"X", "Y", "TH", "R", "REC"};
    run("X = dblarr(1, 4) & Y = dblarr(4) & TH = dblarr(2) - 1 & R = 0LL & s = 7LL");
    std::string make;
    for (int k = 2; k <= 42; ++k) {
      const std::string v = array_name(k);
      names().push_back(v);
      if (!make.empty()) make += " & ";
      make += v;
      make += " = dblarr(4)";
    }
    run(make);
  }
  static std::string render(const imslrec::Call &c) {
    return render_list(c, [](const jixnum_word &w) -> std::string {
      if (!w.v.p) return "0";
      for (const std::string &n : names())
        if (w.v.p == data_of(n)) return n;
      if (w.type == JIXNUM_T_UNDEF && w.count == 1) return "SLOT";
      if (w.type == JIXNUM_T_UNDEF && w.count == -1) return "REC";
      return "?";
    });
  }
  static Given arrays(int from, int to) {
    Given a;
    for (int k = from; k <= to; ++k) a.emplace_back(k, array_name(k));
    return a;
  }
  // The one call of the case's statement, checked against its list.
  static imslrec::Call expect_list(const ListCase &c) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name);
    EXPECT_EQ(render(call), c.list);
    EXPECT_TRUE(call.has_abort_flag);
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
    return call;
  }
};

TEST_F(Nonlin, RegressionListsFollowTheArguments) {
  auto full = arrays(13, 27);
  for (auto g : std::initializer_list<std::pair<int, std::string>>{{2, "'nl_f'"},
                                                                   {3, "2LL"},
                                                                   {4, "X"},
                                                                   {5, "Y"},
                                                                   {6, "4LL"},
                                                                   {7, "1LL"},
                                                                   {8, "7LL"},
                                                                   {9, "8LL"},
                                                                   {10, "9LL"},
                                                                   {11, "10LL"},
                                                                   {12, "'nl_d'"},
                                                                   {28, "TH"}})
    full.push_back(g);
  const ListCase cases[] = {
      {statement(165, 29, "5L", {{2, "'nl_f'"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {28, "TH"}}),
       "imsls_20121", "fun 2 4 1 X Y | 14280 ? 0"},
      // an empty derivative name and one that is not a string: no 12520
      {statement(165, 29, "4L",
                 {{2, "'nl_f'"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {12, "''"}, {28, "TH"}}),
       "imsls_20120", "fun 2 4 1 X Y | 14280 ? 0"},
      {statement(165, 29, "5L",
                 {{2, "'nl_f'"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {12, "3"}, {28, "TH"}}),
       "imsls_20121", "fun 2 4 1 X Y | 14280 ? 0"},
      {with(165, 29, "5L", full), "imsls_20121",
       "fun 2 4 1 X Y | 14280 ? 20012 A16 20011 A15 20009 A13 20010 A14 15050 A19 20014 A18 13075 A17 12970 7 "
       "13000 9 13060 10 12030 8 15000 A20 15010 A21 11185 A22 16070 A23 14640 A24 16080 A25 14220 A26 16069 A27 "
       "12520 fun 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    const imslrec::Call call = expect_list(c);
    // the result buffer: M elements of the precision, not argument 28
    ASSERT_GT(call.words.size(), 7u);
    EXPECT_EQ(call.words[7].type, std::string(c.export_name) == "imsls_20120" ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE);
    EXPECT_EQ(call.words[7].count, 2);
  }
}

TEST_F(Nonlin, ConstrainedListsFollowTheArguments) {
  auto full = arrays(12, 26);
  for (auto g : std::initializer_list<std::pair<int, std::string>>{{2, "'nl_f'"},
                                                                   {3, "'nl_d'"},
                                                                   {4, "4LL"},
                                                                   {5, "0LL"},
                                                                   {6, "1LL"},
                                                                   {7, "2LL"},
                                                                   {8, "2LL"},
                                                                   {9, "50LL"},
                                                                   {10, "X"},
                                                                   {11, "Y"},
                                                                   {27, "TH"}})
    full.push_back(g);
  auto no_pairs = full;
  no_pairs.erase(
      std::remove_if(no_pairs.begin(), no_pairs.end(), [](const auto &g) { return g.first == 17 || g.first == 21; }),
      no_pairs.end());
  const ListCase cases[] = {
      {statement(283, 28, "5L",
                 {{2, "'nl_f'"}, {4, "4LL"}, {6, "1LL"}, {7, "2LL"}, {10, "X"}, {11, "Y"}, {27, "TH"}}),
       "imsls_20359", "fun 2 4 1 X Y | 14280 TH 0"},
      {with(283, 28, "4L", full), "imsls_20358",
       "fun 2 4 1 X Y | 14280 TH 15000 A12 20470 A15 20480 A16 11790 A14 15400 A13 20491 A19 13060 50 14640 A26 "
       "16080 A24 14220 A25 12520 fun 20540 0 2 A17 A18 20500 A23 20520 A21 A20 A22 0"},
      // 18, 20 and 22 pass nothing without 17 and 21
      {with(283, 28, "5L", no_pairs), "imsls_20359",
       "fun 2 4 1 X Y | 14280 TH 15000 A12 20470 A15 20480 A16 11790 A14 15400 A13 20491 A19 13060 50 14640 A26 "
       "16080 A24 14220 A25 12520 fun 20500 A23 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    expect_list(c);
  }
  // 17 without its companions is refused before any call
  imslrec::reset();
  const std::string out = flat(statement(283, 28, "5L",
                                         {{2, "'nl_f'"},
                                          {4, "4LL"},
                                          {5, "0LL"},
                                          {6, "1LL"},
                                          {7, "2LL"},
                                          {8, "2LL"},
                                          {10, "X"},
                                          {11, "Y"},
                                          {17, "A17"},
                                          {27, "TH"}}));
  EXPECT_NE(out.find("NONLINOPT: argument 18 must be defined"), std::string::npos) << out;
  EXPECT_TRUE(computing_calls().empty());
}

TEST_F(Nonlin, ResultBufferReachesArgument28OnlyAfterACleanCheck) {
  const std::string call =
      statement(165, 29, "5L",
                {{2, "'nl_f'"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {12, "'nl_d'"}, {28, "TH"}});
  // the model and derivative thunks wrap the observation and the parameters
  imslrec::Script fit;
  fit.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(int64_t, double *, int64_t, double *)>(l->w[0].v.fn);
    double x[1] = {3}, th[2] = {2, 0.5}, g[2] = {-1, -1};
    double *buffer = static_cast<double *>(l->w[7].v.p);
    buffer[0] = f(1, x, 2, th);  // 2*3 + 0.5
    const jixnum_word *d = nullptr;
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 12520) d = &l->w[i + 1];
    ASSERT_NE(d, nullptr);
    reinterpret_cast<void (*)(int64_t, double *, int64_t, double *, double *)>(d->v.fn)(1, x, 2, th, g);
    buffer[1] = g[0] * 10 + g[1];  // 31
  };
  imslrec::script("imsls_20121", fit);
  const std::string out = run(call);
  EXPECT_EQ(flat("print, TH"), flat("print, [6.5d, 31d]")) << out;
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // a fatal library error: the status is set by the check, 28 untouched
  imslrec::Script fatal;
  fatal.action = [](const jixnum_list *l) { static_cast<double *>(l->w[7].v.p)[0] = 99; };
  fatal.type = 4;
  fatal.code = 11247;
  imslrec::script("imsls_20121", fatal);
  run("TH = [-1d, -1d]");
  const std::string err = flat(call);
  EXPECT_NE(err.find("NONLINREGRESS"), std::string::npos) << err;
  EXPECT_EQ(flat("print, TH"), flat("print, [-1d, -1d]"));
  // argument 28 with fewer than M elements of the precision: refused
  // before the call
  for (const char *small : {"dblarr(1)", "fltarr(3)", "'ab'"}) {
    SCOPED_TRACE(small);
    imslrec::reset();
    std::string assign = "T1 = ";
    assign += small;
    run(assign);
    const std::string refused = flat(statement(
        165, 29, "5L", {{2, "'nl_f'"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {28, "T1"}}));
    EXPECT_NE(refused.find("NONLINREGRESS: argument 28 has fewer elements than the count asks"), std::string::npos)
        << refused;
    EXPECT_TRUE(computing_calls().empty());
    EXPECT_EQ(imsl::ring_index(), 0);
  }
  // an empty model name names no function: refused, no earlier model used
  imslrec::reset();
  const std::string unnamed = flat(
      statement(165, 29, "5L", {{2, "''"}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {28, "TH"}}));
  EXPECT_NE(unnamed.find("NONLINREGRESS: argument 2 must name the model function"), std::string::npos) << unnamed;
  EXPECT_TRUE(computing_calls().empty());
}

TEST_F(Nonlin, UserFunctionErrorsPassThroughTheGuard) {
  // a derivative with M - 1 values, and a model that raises: the error
  // passes, the ring is back, the status and argument 28 are untouched
  const struct {
    const char *model, *derivative, *message;
  } cases[] = {{"'nl_f'", "'nl_short'", "Incorrect number of elements for user-supplied routine."},
               {"'nl_fail'", "''", "model failed"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model);
    imslrec::Script s;
    s.action = [](const jixnum_list *l) {
      double x[1] = {1}, th[2] = {1, 1}, g[2];
      reinterpret_cast<double (*)(int64_t, double *, int64_t, double *)>(l->w[0].v.fn)(1, x, 2, th);
      if (jixnum_abort_pending(l)) return;
      for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
        if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 12520)
          reinterpret_cast<void (*)(int64_t, double *, int64_t, double *, double *)>(l->w[i + 1].v.fn)(1, x, 2, th,
                                                                                                       g);
      if (!jixnum_abort_pending(l)) static_cast<double *>(l->w[7].v.p)[0] = 5;
    };
    for (const char *precision : {"5L", "4L"}) {
      imslrec::script(precision[0] == '5' ? "imsls_20121" : "imsls_20120", s);
      run("TH = [-1d, -1d] & s = 3LL");
      const int64_t ring = imsl::ring_index();
      const std::string out = flat(statement(
          165, 29, precision,
          {{2, c.model}, {3, "2LL"}, {4, "X"}, {5, "Y"}, {6, "4LL"}, {7, "1LL"}, {12, c.derivative}, {28, "TH"}}));
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
      EXPECT_EQ(imsl::ring_index(), ring);
      EXPECT_EQ(run("print, s"), run("print, 3LL"));
      EXPECT_EQ(flat("print, TH"), flat("print, [-1d, -1d]"));
    }
  }
}

TEST_F(Nonlin, SurvivalListsFollowTheArguments) {
  const Given head = {{2, "X"}, {19, "19LL"}, {20, "20LL"}, {22, "22LL"}, {27, "27LL"}, {30, "30LL"}, {43, "R"}};
  auto only32 = head;
  only32.emplace_back(32, "32LL");
  // every argument: the list needs 58 words, the ending 0 included
  auto every = head;
  for (int k : {3, 4, 5, 6, 7, 8, 9, 12, 15, 18, 24, 25, 28, 29, 35, 36, 41, 42})
    every.emplace_back(k, array_name(k));
  for (int k : {10, 11, 13, 14, 17, 21, 23, 31, 32, 33, 34, 37, 39})
    every.emplace_back(k, std::to_string(k).append("LL"));
  every.emplace_back(16, "1");
  every.emplace_back(26, "1");
  every.emplace_back(38, "1.5d");
  every.emplace_back(40, "0.25d");
  const char *full =
      "27 20 22 19 X | 15470 30 20680 31 32 33 20684 SLOT 20170 34 20130 11 20120 10 20150 13 11380 A8 12970 14 "
      "13350 20200 23 A29 A9 20210 21 A12 20230 17 20240 A24 A4 20260 A5 20290 A7 20300 A6 13130 A18 20330 A3 "
      "12690 A15 20370 A28 20400 A25 20682 A35 A36 0";
  const struct {
    std::string statement;
    const char *export_name, *list;
    size_t words;
  } cases[] = {
      {with(284, 44, "5L", head), "imsls_20252", "27 20 22 19 X | 15470 30 0", 8},
      {with(284, 44, "4L", only32), "imsls_20251", "27 20 22 19 X | 15470 30 20680 -1 32 -1 0", 12},
      {with(284, 44, "5L", every), "imsls_20252", full, 58},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name);
    EXPECT_EQ(render(call), c.list);
    EXPECT_EQ(call.words.size(), c.words);
    EXPECT_EQ(call.nfixed, 5);
    EXPECT_FALSE(call.has_abort_flag);
  }
  // without 41: no record, no second call, nothing freed
  imslrec::reset();
  run(with(284, 44, "5L", head));
  EXPECT_TRUE(imslrec::calls_of("imsls_20369").empty());
  EXPECT_TRUE(imslrec::calls_of("imsls_free_allocated_memory").empty());
}

TEST_F(Nonlin, SurvivalSecondCallAndRecord) {
  const Given args = {{2, "X"},    {19, "8LL"}, {20, "0LL"},  {22, "1LL"}, {27, "4LL"}, {30, "1LL"}, {37, "2LL"},
                      {38, "1.5"}, {39, "3LL"}, {40, "0.25"}, {41, "A41"}, {42, "A42"}, {43, "R"}};
  static double record_block[4];
  for (const char *precision : {"5L", "4L"}) {
    SCOPED_TRACE(precision);
    const bool single = precision[0] == '4';
    imslrec::reset();
    imslrec::Script fit;
    fit.action = [](const jixnum_list *l) {
      for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
        if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 20684)
          *static_cast<void **>(l->w[i + 1].v.p) = record_block;
    };
    fit.has_result = true;
    fit.result = jixnum_int(int64_t(1) << 40);
    imslrec::script(single ? "imsls_20251" : "imsls_20252", fit);
    run("R = 0LL");
    run(with(284, 44, precision, args));
    EXPECT_EQ(run("print, R"), run("print, 1099511627776LL"));
    const auto second = imslrec::calls_of(single ? "imsls_20368" : "imsls_20369");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].words[0].v.p, record_block);
    EXPECT_EQ(render(second[0]), single ? "REC 2 X f1.5 3 f0.25 | 14280 A41 20686 A42 0"
                                        : "REC 2 X d1.5 3 d0.25 | 14280 A41 20686 A42 0");
    const auto frees = imslrec::calls_of("imsls_free_allocated_memory");
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0].words[0].v.p, record_block);
  }
  // a fit that reports a fatal error and hands out no record: no second
  // call, the fit's error is the one raised
  imslrec::reset();
  imslrec::Script fatal;
  fatal.type = 4;
  fatal.code = 20440;
  imslrec::script("imsls_20252", fatal);
  const std::string out = flat(with(284, 44, "5L", args));
  EXPECT_NE(out.find("STAT_INVALID_CENSORING_CODE"), std::string::npos) << out;
  EXPECT_TRUE(imslrec::calls_of("imsls_20369").empty());
  EXPECT_TRUE(imslrec::calls_of("imsls_free_allocated_memory").empty());
  // the result goes into a narrower output converted, never past its end
  imslrec::reset();
  imslrec::Script small;
  small.has_result = true;
  small.result = jixnum_int(6);
  imslrec::script("imsls_20252", small);
  run("R4 = 0L");
  run(with(284, 44, "5L", {{2, "X"}, {19, "8LL"}, {20, "0LL"}, {22, "1LL"}, {27, "4LL"}, {30, "1LL"}, {43, "R4"}}));
  EXPECT_EQ(run("print, R4"), run("print, 6L"));
}

}  // namespace
