// The analysis-of-variance and categorical-model procedures against the
// recording stand-in: their fixed words and option lists in the procedures'
// own order, presence switches, widened and unwidened reals, CAT_GLM's
// operands and whole list, and the results stored before the check.
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class AnovaProcedures : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    make_numbered('G', 2, 31, "dblarr(4)");
    run("s = 7LL & R = 0d & C = 5LL");
  }
  // Words: integers, d<value> for doubles, f<value> for floats, variables
  // by name, "null" for an address of an argument not given.
  static std::string render(const imslrec::Call &c) {
    return render_list(c, [](const jixnum_word &w) {
      std::string name = w.v.p ? "?" : "null";
      for (int k = 2; k <= 31; ++k)
        if (w.v.p && w.v.p == data_of(numbered('G', k))) name = numbered('G', k);
      if (w.v.p && w.v.p == data_of("C")) name = "C";
      return name;
    });
  }
  // The statement calling procedure num with arguments 2..last: the text
  // of `values` where it gives one, else Gk for the ones listed, u
  // (undefined) for the others.
  static std::string statement(int num, const char *prec, int last, std::initializer_list<int> given,
                               const std::map<int, std::string> &values = {}) {
    std::map<int, std::string> args = values;
    for (int k : given) args.emplace(k, numbered('G', k));
    return procedure_call("MATHSTAT_" + std::to_string(num), prec, last, args);
  }
};

TEST_F(AnovaProcedures, ListsFollowTheProceduresOrder) {
  const std::map<int, std::string> v4 = {{4, "3LL"}};
  const struct {
    std::string statement;
    const char *export_name, *list;
  } cases[] = {
      // ANOVA1: nothing optional, then every option
      {statement(101, "5L", 15, {2, 3, 15}, v4), "imsls_20093", "3 G2 G3 | 0"},
      {statement(101, "4L", 15, {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, v4), "imsls_20092",
       "3 G2 G3 | 18000 G5 10090 G6 16059 G7 16058 G8 12100 G9 12120 G10 12140 G11 16061 G12 14440 G13 16057 G14 0"},
      // ANOVAFACT: 5 by value; 6 and 7 by presence alone, after the addresses
      {statement(102, "5L", 11, {2, 3, 11}, v4), "imsls_20095", "3 G2 G3 | 0"},
      {statement(102, "5L", 11, {2, 3, 8, 9, 10, 11}, {{4, "3LL"}, {5, "2LL"}, {6, "0"}, {7, "0"}}), "imsls_20095",
       "3 G2 G3 | 13210 2 10090 G8 13130 G9 14980 G10 15620 13980 0"},
      {statement(102, "5L", 11, {2, 3, 11}, {{4, "3LL"}, {7, "'x'"}}), "imsls_20095", "3 G2 G3 | 13980 0"},
      // ANOVANESTED: the confidence widened in single precision
      {statement(275, "4L", 11, {4, 5, 11}, {{2, "2LL"}, {3, "1LL"}, {6, "95.5"}}), "imsls_20306",
       "2 1 G4 G5 10860 d95.5 | 0"},
      {statement(275, "5L", 11, {4, 5, 7, 8, 9, 10, 11}, {{2, "2LL"}, {3, "1LL"}, {6, "90d"}}), "imsls_20307",
       "2 1 G4 G5 10860 d90 | 10090 G7 15320 G8 11360 G9 30034 G10 0"},
      // ANOVABALANCED
      {statement(276, "4L", 16, {2, 4, 6, 7, 10, 16}, {{3, "2LL"}, {5, "12LL"}, {8, "2LL"}, {11, "95.25"}}),
       "imsls_20302", "2 G2 G10 2 G4 12 G6 G7 10860 d95.25 | 0"},
      {statement(276, "5L", 16, {2, 4, 6, 7, 9, 10, 12, 13, 14, 15, 16},
                 {{3, "2LL"}, {5, "12LL"}, {8, "2LL"}, {11, "95d"}}),
       "imsls_20303", "2 G2 G10 2 G4 12 G6 G7 10860 d95 | 20100 G9 10090 G12 15320 G13 11360 G14 30034 G15 0"},
      // MULTICOMP: argument 5 in the routine's precision, 6 widened, 7 always
      {statement(160, "4L", 7, {2, 7}, {{3, "4LL"}, {4, "20LL"}, {5, "0.25"}, {6, "0.5"}}), "imsls_20100",
       "4 G2 20 f0.25 | 14280 G7 10070 d0.5 0"},
      {statement(160, "5L", 7, {2, 7}, {{3, "4LL"}, {4, "20LL"}, {5, "0.25d"}}), "imsls_20101",
       "4 G2 20 d0.25 | 14280 G7 0"},
      // CAT_GLM: nothing optional; 20230 only when 16 is given, with 17's value;
      // operands not given still go with their option
      {statement(282, "5L", 31, {2}, {{19, "1LL"}, {20, "10LL"}, {22, "2LL"}, {27, "1LL"}, {30, "5LL"}, {31, "C"}}),
       "imsls_20077", "1 10 2 1 G2 15470 5 | 0"},
      {statement(282, "5L", 31, {2, 12},
                 {{19, "1LL"}, {20, "10LL"}, {21, "2LL"}, {22, "2LL"}, {27, "1LL"}, {30, "5LL"}, {31, "C"}}),
       "imsls_20077", "1 10 2 1 G2 15470 5 | 20210 2 G12 0"},
      {statement(282, "4L", 31, {2, 4, 16},
                 {{19, "1LL"}, {20, "10LL"}, {22, "2LL"}, {23, "3LL"}, {27, "1LL"}, {30, "5LL"}, {31, "C"}}),
       "imsls_20076", "1 10 2 1 G2 15470 5 | 20200 3 null null 20230 0 G16 20240 null G4 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
}

TEST_F(AnovaProcedures, CatGlmPassesEveryOptionWhole) {
  std::map<int, std::string> v = {{10, "1LL"}, {11, "2LL"},  {13, "3LL"}, {14, "40LL"}, {17, "2LL"},
                                  {19, "1LL"}, {20, "10LL"}, {21, "1LL"}, {22, "2LL"},  {23, "2LL"},
                                  {26, "0"},   {27, "1LL"},  {30, "5LL"}, {31, "C"}};
  const std::string st = statement(282, "5L", 31, {2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 18, 24, 25, 28, 29}, v);
  EXPECT_EQ(
      list_of(st, "imsls_20077", render),
      "1 10 2 1 G2 15470 5 | 20130 2 20120 1 20150 3 11380 G8 12970 40 13350 20200 2 G29 G9 20210 1 G12 20230 2 G16 "
      "20240 G24 G4 20260 G5 20290 G7 20300 G6 13130 G18 20330 G3 12690 G15 20370 G28 20400 G25 0");
  // seven fixed words and 41 option words, the closing 0 among them
  auto calls = imslrec::calls_of("imsls_20077");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].words.size(), 48u);
  EXPECT_EQ(calls[0].nfixed, 7);
}

TEST_F(AnovaProcedures, ResultsAreStoredBeforeTheCheck) {
  const struct {
    const char *export_name;
    jixnum_value value;
    std::string statement, result, expected;
  } cases[] = {
      {"imsls_20093", jixnum_dbl(0.125), statement(101, "5L", 15, {2, 3}, {{4, "3LL"}, {15, "R"}}), "R", "0.125d"},
      {"imsls_20092", jixnum_flt(0.25f), "F = 0. & " + statement(101, "4L", 15, {2, 3}, {{4, "3LL"}, {15, "F"}}),
       "F", "0.25"},
      {"imsls_20095", jixnum_dbl(0.5), statement(102, "5L", 11, {2, 3}, {{4, "3LL"}, {11, "R"}}), "R", "0.5d"},
      {"imsls_20307", jixnum_dbl(0.75),
       statement(275, "5L", 11, {4, 5}, {{2, "2LL"}, {3, "1LL"}, {6, "95d"}, {11, "R"}}), "R", "0.75d"},
      {"imsls_20303", jixnum_dbl(0.0625),
       statement(276, "5L", 16, {2, 4, 6, 7, 10}, {{3, "2LL"}, {5, "12LL"}, {8, "2LL"}, {11, "95d"}, {16, "R"}}),
       "R", "0.0625d"},
      {"imsls_20077", jixnum_int(6),
       statement(282, "5L", 31, {2}, {{19, "1LL"}, {20, "10LL"}, {22, "2LL"}, {27, "1LL"}, {30, "5LL"}, {31, "C"}}),
       "C", "6LL"},
  };
  for (const auto &c : cases) {
    // a clean call, then one whose fatal error the check raises
    for (int fatal = 0; fatal <= 1; ++fatal) {
      imslrec::reset();
      run("R = 0d & C = 5LL & s = 7LL");
      imslrec::Script sc;
      sc.has_result = true;
      sc.result = c.value;
      if (fatal) sc.type = 4, sc.code = 11072;
      imslrec::script(c.export_name, sc);
      const std::string out = flat(c.statement);
      EXPECT_EQ(run("print, " + c.result), run("print, " + c.expected)) << c.statement << "\n" << out;
      EXPECT_EQ(out.find("STAT_NOT_ENOUGH_OBSERVATIONS") != std::string::npos, fatal == 1) << c.statement << "\n"
                                                                                           << out;
    }
  }
}

TEST_F(AnovaProcedures, CatGlmRefusesANarrowResultVariable) {
  for (const char *result : {"5L", "5d", "intarr(2)"}) {
    expect_refused(statement(282, "5L", 31, {2},
                             {{19, "1LL"}, {20, "10LL"}, {22, "2LL"}, {27, "1LL"}, {30, "5LL"}, {31, result}}),
                   "CAT_GLM: argument 31 must be a 64-bit integer.");
  }
}

}  // namespace
