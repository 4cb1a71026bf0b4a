// RANDOM and RANDOMOPT against the recording stand-in: the lists of every
// selector's export (parameter order and precision, the switch 20430, the
// scale option), the selectors outside the table, the double temporary of
// selector 19 in single precision, and RANDOMOPT's calls, stores and check.
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"X", "F", "L", "C", "P"};

class Random : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(6) + 5 & F = fltarr(6) + 5 & L = lon64arr(6) + 5 & C = dblarr(4) & P = dblarr(3)");
    run("s = 7LL & seed = 0LL & gen = 0LL");
  }
  // RANDOM with the precision code and the arguments given (position ->
  // text); the others undefined.
  static std::string random(int precision, const std::map<int, std::string> &args) {
    std::string st = "MATHSTAT_181, " + std::to_string(precision) + "L, s";
    for (int k = 2; k <= 35; ++k) {
      auto it = args.find(k);
      st += ", " + (it == args.end() ? std::string("u") : it->second);
    }
    return st;
  }
  static std::string render(const imslrec::Call &c) {
    return render_list(c, [](const jixnum_word &w) {
      std::string name = "tmp" + std::to_string(w.type) + ":" + std::to_string(w.count);
      for (const char *n : kNames)
        if (w.v.p == data_of(n)) name = n;
      return name;
    });
  }
};

TEST_F(Random, EachSelectorBuildsItsList) {
  const struct {
    int precision;
    std::map<int, std::string> args;
    const char *export_name, *list;
  } cases[] = {
      // 1-3 by the table; 20430 after the array only with argument 27
      {5, {{2, "6LL"}, {9, "X"}, {35, "2"}, {27, "1"}}, "imsls_20219", "6 | 14280 X 20430 0"},
      {5, {{2, "6LL"}, {9, "X"}, {35, "2"}}, "imsls_20219", "6 | 14280 X 0"},
      {4, {{2, "6LL"}, {9, "F"}, {35, "1"}, {27, "0"}}, "imsls_20215", "6 | 14280 F 20430 0"},
      {4, {{2, "6LL"}, {9, "F"}, {35, "3"}}, "imsls_20084", "6 | 14280 F 0"},
      // one export in both precisions: 4 in the routine's precision
      {4, {{2, "6LL"}, {9, "L"}, {35, "4"}, {8, "0.25d"}}, "imsls_20217", "6 f0.25 | 14280 L 0"},
      {5, {{2, "6LL"}, {9, "L"}, {35, "4"}, {8, "0.25"}}, "imsls_20217", "6 d0.25 | 14280 L 0"},
      // 5 reads 2, 3, 9 and 35 only; everything else undefined
      {5, {{2, "6LL"}, {9, "X"}, {35, "5"}, {3, "2.5d"}}, "imsls_20223", "6 d2.5 | 14280 X 0"},
      {5, {{2, "2LL"}, {9, "X"}, {35, "7"}, {5, "2LL"}, {4, "C"}}, "imsls_20221", "2 2 C | 14280 X 0"},
      // 13 in single: the shape single, the scale widened after 20670
      {4,
       {{2, "6LL"}, {9, "F"}, {35, "13"}, {3, "1.5d"}, {14, "2.25d"}},
       "imsls_20060",
       "6 f1.5 | 20670 d2.25 14280 F 0"},
      {5,
       {{2, "6LL"}, {9, "X"}, {35, "15"}, {15, "1"}, {16, "2"}, {17, "5"}},
       "imsls_20246",
       "6 d1 d2 d5 | 14280 X 0"},
      // the export's order: 23 22 24; 26 25; 33 34 and the address 32
      {5,
       {{2, "6LL"}, {9, "L"}, {35, "20"}, {22, "15LL"}, {23, "10LL"}, {24, "40LL"}},
       "imsls_20043",
       "6 10 15 40 | 14280 L 0"},
      {4, {{2, "6LL"}, {9, "L"}, {35, "21"}, {25, "0.5"}, {26, "12LL"}}, "imsls_20046", "6 12 f0.5 | 14280 L 0"},
      {4,
       {{2, "2LL"}, {9, "L"}, {35, "26"}, {32, "P"}, {33, "9LL"}, {34, "3LL"}},
       "imsls_20460",
       "2 9 3 P | 14280 L 0"},
      {5, {{2, "6LL"}, {9, "L"}, {35, "22"}}, "imsls_20463", "6 | 14280 L 0"},
      {4, {{2, "6LL"}, {9, "L"}, {35, "24"}, {29, "6LL"}}, "imsls_20464", "6 6 | 14280 L 0"},
      {5, {{2, "6LL"}, {9, "X"}, {35, "25"}, {30, "1"}, {31, "2"}}, "imsls_20410", "6 d1 d2 | 14280 X 0"},
      // 19: the double export with doubles; in double precision the array
      {5, {{2, "6LL"}, {9, "X"}, {35, "19"}, {20, "5"}, {21, "20"}}, "imsls_20045", "6 d5 d20 | 14280 X 0"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const std::string st = random(c.precision, c.args);
    const std::string out = run(st);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << st << "\n" << out;
    EXPECT_EQ(calls[0].name, c.export_name) << st;
    EXPECT_EQ(render(calls[0]), c.list) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << st;
  }
}

// Selector 19 in single precision: the double export writes a double
// temporary, converted into the FLOAT array afterwards (not 8-byte values
// into 4-byte elements).
TEST_F(Random, SingleFDistributionGoesThroughDoubles) {
  imslrec::Script sc;
  sc.action = [](const jixnum_list *l) {
    const jixnum_word &w = l->w[l->n - 2];
    ASSERT_EQ(w.type, JIXNUM_T_DOUBLE);
    ASSERT_GE(w.count, 6);
    double *d = static_cast<double *>(w.v.p);
    for (int i = 0; i < 6; ++i) d[i] = 1.5 + i;
  };
  imslrec::script("imsls_20045", sc);
  // eight elements, six drawn: the last two keep their values
  run("F = fltarr(8) + 5 & F[7] = 0.1");
  run(random(4, {{2, "6LL"}, {9, "F"}, {35, "19"}, {20, "2.5d"}, {21, "7"}}));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "6 d2.5 d7 | 14280 tmp5:8 0");
  EXPECT_EQ(run("print, F"), run("print, float([1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 5, 0.1])"));
}

// Selectors below 1 are refused before any call; above 26 nothing is
// generated, the array keeps its values and the check runs.
TEST_F(Random, SelectorsOutsideTheTable) {
  for (const char *sel : {"0", "-3"}) {
    imslrec::reset();
    const std::string out = run(random(5, {{2, "6LL"}, {9, "X"}, {35, sel}}));
    EXPECT_TRUE(computing_calls().empty()) << sel;
    EXPECT_NE(out.find("RANDOM: the distribution selector must lie in 1 .. 26"), std::string::npos) << out;
    EXPECT_EQ(run("print, s"), run("print, 7LL"));
  }
  EXPECT_EQ(error_code(random(5, {{2, "6LL"}, {9, "X"}, {35, "0"}})), number("print, !error_state.code"));
  imslrec::reset();
  run("X = dblarr(6) + 5");
  run(random(5, {{2, "6LL"}, {9, "X"}, {35, "27"}}));
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u);
  EXPECT_EQ(run("print, X"), run("print, dblarr(6) + 5"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // a parameter the selector reads must be defined
  imslrec::reset();
  const std::string out = run(random(5, {{2, "6LL"}, {9, "X"}, {35, "6"}, {6, "1"}}));
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_NE(out.find("argument 7 must be defined"), std::string::npos) << out;
}

TEST_F(Random, OptionsCallInOrderAndStore) {
  // 4 with 6: the twister's seed into 4, no current-seed call
  imslrec::Script twister;
  twister.has_result = true;
  twister.result = jixnum_int(0x123456789LL);
  imslrec::script("imsls_20459", twister);
  imslrec::Script which;
  which.has_result = true;
  which.result = jixnum_int(3);
  imslrec::script("imsls_20461", which);
  run("MATHSTAT_182, 5L, s, 11LL, 2LL, seed, gen, 77LL");
  std::vector<std::string> names;
  for (const auto &c : computing_calls()) names.push_back(c.name + " " + render(c));
  const std::vector<std::string> want = {"imsls_20459 77 | 0", "imsls_20461 | 0", "imsls_20212 2 | 0",
                                         "imsls_20214 11 | 0"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(run("print, seed"), run("print, 4886718345LL"));
  EXPECT_EQ(run("print, gen"), run("print, 3LL"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u);

  // 4 alone: the current seed
  imslrec::reset();
  imslrec::Script current;
  current.has_result = true;
  current.result = jixnum_int(424242);
  imslrec::script("imsls_20213", current);
  run("s = 7LL & MATHSTAT_182, 4L, s, u, u, seed, u, u");
  ASSERT_EQ(computing_calls().size(), 1u);
  EXPECT_EQ(computing_calls()[0].name, "imsls_20213");
  EXPECT_EQ(run("print, seed"), run("print, 424242LL"));

  // nothing given: no call, no check, the status untouched
  imslrec::reset();
  run("s = 7LL & MATHSTAT_182, 5L, s, u, u, u, u, u");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_TRUE(imslrec::calls_of("imsls_n1rty").empty());
  EXPECT_EQ(run("print, s"), run("print, 7LL"));
  // the name ring is back: a later error names its own routine
  EXPECT_NE(run(random(5, {{2, "6LL"}, {9, "X"}, {35, "0"}})).find("RANDOM:"), std::string::npos);
}

// A failed generator choice or twister seed is reported, not passed over:
// the check runs whenever the library was called (argument 2 or not).
TEST_F(Random, FailedSettingsAreReported) {
  for (const char *st : {"MATHSTAT_182, 5L, s, u, 99LL, u, u, u", "MATHSTAT_182, 5L, s, u, u, seed, u, 5LL"}) {
    imslrec::reset();
    imslrec::Script bad;
    bad.type = JIXNUM_ERR_TERMINAL;
    bad.code = 109;
    bad.text = "The generator is out of range.";
    imslrec::script(std::string(st).find("99LL") != std::string::npos ? "imsls_20212" : "imsls_20459", bad);
    run("s = 7LL");
    const std::string out = flat(st);
    EXPECT_NE(out.find("RANDOMOPT"), std::string::npos) << st << "\n" << out;
    EXPECT_NE(out.find("The generator is out of range."), std::string::npos) << st << "\n" << out;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << st;
  }
  // only argument 3: the choice and the check, the status written
  imslrec::reset();
  run("s = 7LL & MATHSTAT_182, 5L, s, u, 4LL, u, u, u");
  ASSERT_EQ(computing_calls().size(), 1u);
  EXPECT_EQ(computing_calls()[0].name, "imsls_20212");
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

// The 64-bit results are refused for variables that cannot hold them.
TEST_F(Random, OutputsMustBe64BitIntegers) {
  for (const char *st : {"MATHSTAT_182, 5L, s, u, u, 0L, u, u", "MATHSTAT_182, 5L, s, u, u, u, 0., u"}) {
    imslrec::reset();
    const std::string out = flat(st);
    EXPECT_TRUE(computing_calls().empty()) << st;
    EXPECT_NE(out.find("must be a 64-bit integer"), std::string::npos) << out;
  }
}

}  // namespace
