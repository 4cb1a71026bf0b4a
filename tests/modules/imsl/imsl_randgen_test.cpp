// The random-generation procedures against the recording stand-in: the
// lists of RANDOM_ARMA, RANDOM_ORDER, RAND_TABLE_2WAY, RAND_FROM_DATA,
// RANDOM_SAMPLE and RAND_ORTH_MAT in both precisions with and without their
// options; RANDOM_TABLE's four switches acted on in their order with one
// check after them (none set: no call, the check still runs), the switches
// required; the required arguments and companions refused before any call;
// library errors reported under the routine's name.
#include <map>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"W",  "AR", "MA", "C",   "V",  "NI", "NO", "W0", "AL", "ML", "X",  "RT", "CT",
                              "TB", "D",  "Y",  "POP", "SM", "NP", "IX", "SF", "Q",  "PM", "EV", "T"};

class RandgenProcedures : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("W = dblarr(8) & AR = dblarr(2) & MA = dblarr(1) & C = dblarr(1) & V = dblarr(1) & NI = dblarr(9) & "
        "NO = dblarr(9) & W0 = dblarr(2) & AL = lon64arr(2) & ML = lon64arr(1) & X = dblarr(3)");
    run("RT = lon64arr(2) & CT = lon64arr(3) & TB = lon64arr(6) & D = dblarr(24) & Y = dblarr(12) & "
        "POP = dblarr(5) & SM = dblarr(2) & NP = 0LL & IX = lon64arr(2) & SF = dblarr(2) & Q = dblarr(25) & "
        "PM = dblarr(25) & EV = dblarr(5) + 1 & T = dblarr(130)");
  }
  // MATHSTAT_<number> with the precision code and the arguments given
  // (position -> text), the others undefined.
  static std::string statement(int number, int nargs, int precision, const std::map<int, std::string> &args) {
    std::string st = "MATHSTAT_";
    st += std::to_string(number) + ", " + std::to_string(precision) + "L, s";
    for (int k = 2; k < nargs; ++k) {
      auto it = args.find(k);
      st += ", ";
      st += it == args.end() ? std::string("u") : it->second;
    }
    return st;
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
  static std::vector<std::string> names_and_lists() {
    std::vector<std::string> out;
    for (const imslrec::Call &c : computing_calls()) out.push_back(c.name + " " + render(c));
    return out;
  }
};

TEST_F(RandgenProcedures, EachProcedureBuildsItsList) {
  const std::map<int, std::string> arma = {{2, "8LL"}, {3, "2LL"}, {4, "AR"}, {5, "1LL"}, {6, "MA"}, {15, "W"}};
  std::map<int, std::string> arma_all = arma;
  arma_all.insert({{7, "C"}, {8, "V"}, {9, "NI"}, {10, "NO"}, {11, "AL"}, {12, "ML"}, {13, "1"}, {14, "W0"}});
  std::map<int, std::string> arma_switch = arma;
  arma_switch[13] = "0";  // a switch by its presence: 0 sets it too
  const std::map<int, std::string> order = {{2, "10LL"}, {3, "3LL"}, {4, "5LL"}, {6, "X"}};
  auto with = [](std::map<int, std::string> m, std::initializer_list<std::pair<const int, std::string>> more) {
    for (const auto &p : more) m[p.first] = p.second;
    return m;
  };
  const std::map<int, std::string> sample = {{2, "POP"}, {3, "5LL"}, {4, "1LL"}, {5, "2LL"}, {11, "SM"}};
  const struct {
    int number, nargs, precision;
    std::map<int, std::string> args;
    const char *export_name, *list;
  } cases[] = {
      {268, 16, 5, arma, "imsls_20073", "8 2 AR 1 MA | 14280 W 0"},
      {268, 16, 4, arma_all, "imsls_20072",
       "8 2 AR 1 MA | 14280 W 20430 25015 C 25025 V 25030 NI 25050 W0 25060 AL 25070 ML 25080 NO 0"},
      {268, 16, 5, arma_switch, "imsls_20073", "8 2 AR 1 MA | 14280 W 20430 0"},
      // argument 5 picks uniform (not 0) or normal samples
      {300, 7, 5, with(order, {{5, "1"}}), "imsls_20426", "10 3 5 | 14280 X 0"},
      {300, 7, 4, with(order, {{5, "-2"}}), "imsls_20425", "10 3 5 | 14280 X 0"},
      {300, 7, 5, with(order, {{5, "0"}}), "imsls_20424", "10 3 5 | 14280 X 0"},
      {300, 7, 4, with(order, {{5, "0"}}), "imsls_20423", "10 3 5 | 14280 X 0"},
      // one export in both precisions
      {302,
       7,
       5,
       {{2, "2LL"}, {3, "3LL"}, {4, "RT"}, {5, "CT"}, {6, "TB"}},
       "imsls_20462",
       "2 3 RT CT | 14280 TB 0"},
      {302,
       7,
       4,
       {{2, "2LL"}, {3, "3LL"}, {4, "RT"}, {5, "CT"}, {6, "TB"}},
       "imsls_20462",
       "2 3 RT CT | 14280 TB 0"},
      // the order of the export: 2, 5, 4, 6, 3
      {304,
       8,
       5,
       {{2, "6LL"}, {3, "4LL"}, {4, "12LL"}, {5, "2LL"}, {6, "D"}, {7, "Y"}},
       "imsls_20414",
       "6 2 12 D 4 | 14280 Y 0"},
      {304,
       8,
       4,
       {{2, "6LL"}, {3, "4LL"}, {4, "12LL"}, {5, "2LL"}, {6, "D"}, {7, "Y"}},
       "imsls_20413",
       "6 2 12 D 4 | 14280 Y 0"},
      {305, 12, 5, sample, "imsls_20430", "5 1 POP 2 | 14280 SM 0"},
      {305, 12, 4, with(sample, {{6, "1"}, {8, "NP"}, {9, "IX"}}), "imsls_20429",
       "5 1 POP 2 | 14280 SM 40008 NP IX 0"},
      // a further call: the sample through 40009, not 14280 (11 ignored)
      {305, 12, 5, with(sample, {{7, "1"}, {8, "NP"}, {9, "IX"}, {10, "SF"}}), "imsls_20430",
       "5 1 POP 2 | 40009 NP IX SF 0"},
      {306, 6, 5, {{2, "5LL"}, {5, "Q"}}, "imsls_20412", "5 | 14280 Q 0"},
      {306, 6, 4, {{2, "5LL"}, {3, "PM"}, {4, "EV"}, {5, "Q"}}, "imsls_20411", "5 | 14280 Q 11300 PM 10180 EV 0"},
  };
  for (const auto &c : cases) {
    const std::string st = statement(c.number, c.nargs, c.precision, c.args);
    const imslrec::Call call = only_call(st);
    EXPECT_EQ(call.name, c.export_name) << st;
    EXPECT_EQ(render(call), c.list) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << st;
  }
}

// RANDOM_TABLE: 3 sets the GFSR table, 5 the shuffle table, 4 gets the
// GFSR table, 6 the shuffle table, in that order, whatever the order of the
// arguments; the gets pass a null address and the table through 14280.
TEST_F(RandgenProcedures, RandomTableActsOnItsSwitchesInOrder) {
  const struct {
    int precision;
    const char *switches;
    std::vector<std::string> calls;
  } cases[] = {
      {5, "0, 0, 0, 0", {}},
      {5, "1, 0, 0, 0", {"imsls_20458 T | 0"}},
      {4, "0, 1, 0, 0", {"imsls_20457 0 | 14280 T 0"}},
      {4, "0, 0, 1, 0", {"imsls_20421 T | 0"}},
      {5, "0, 0, 2, 0", {"imsls_20422 T | 0"}},
      {5, "0, 0, 0, -1", {"imsls_20420 0 | 14280 T 0"}},
      {4, "0, 0, 0, 1", {"imsls_20419 0 | 14280 T 0"}},
      {5,
       "1, 1, 1, 1",
       {"imsls_20458 T | 0", "imsls_20422 T | 0", "imsls_20457 0 | 14280 T 0", "imsls_20420 0 | 14280 T 0"}},
      {4,
       "1, 1, 1, 1",
       {"imsls_20458 T | 0", "imsls_20421 T | 0", "imsls_20457 0 | 14280 T 0", "imsls_20419 0 | 14280 T 0"}},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    std::string st = "MATHSTAT_301, ";
    st += std::to_string(c.precision) + "L, s, T, " + c.switches;
    run("s = 7LL");
    const std::string out = run(st);
    EXPECT_EQ(names_and_lists(), c.calls) << st << "\n" << out;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
  }
  // every switch 0: the table need not be there
  imslrec::reset();
  run("s = 7LL & MATHSTAT_301, 5L, s, u, 0, 0, 0, 0");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u);
}

// The arguments the lists need are refused undefined before any call, with
// the status left alone: RANDOM_TABLE's switches, a table its switches use,
// the companions of RANDOM_SAMPLE's switches and the outputs.
TEST_F(RandgenProcedures, MissingArgumentsAreRefusedBeforeAnyCall) {
  const std::map<int, std::string> sample = {{2, "POP"}, {3, "5LL"}, {4, "1LL"}, {5, "2LL"}};
  auto with = [](std::map<int, std::string> m, std::initializer_list<std::pair<const int, std::string>> more) {
    for (const auto &p : more) m[p.first] = p.second;
    return m;
  };
  const struct {
    std::string statement;
    const char *message;
  } cases[] = {
      {"MATHSTAT_301, 5L, s, T, 0, u, 0, 0", "RANDOM_TABLE: argument 4 must be defined"},
      {"MATHSTAT_301, 5L, s, T, 0, 0, 0, u", "RANDOM_TABLE: argument 6 must be defined"},
      {"MATHSTAT_301, 5L, s, u, 0, 1, 0, 0", "RANDOM_TABLE: argument 2 must be defined"},
      {statement(268, 16, 5, {{2, "8LL"}, {3, "2LL"}, {4, "AR"}, {5, "1LL"}, {6, "MA"}}),
       "RANDOM_ARMA: argument 15 must be defined"},
      {statement(300, 7, 5, {{2, "10LL"}, {3, "3LL"}, {4, "5LL"}, {6, "X"}}),
       "RANDOM_ORDER: argument 5 must be defined"},
      {statement(302, 7, 5, {{2, "2LL"}, {3, "3LL"}, {5, "CT"}, {6, "TB"}}),
       "RAND_TABLE_2WAY: argument 4 must be defined"},
      {statement(304, 8, 4, {{2, "6LL"}, {3, "4LL"}, {4, "12LL"}, {5, "2LL"}, {7, "Y"}}),
       "RAND_FROM_DATA: argument 6 must be defined"},
      {statement(305, 12, 5, sample), "RANDOM_SAMPLE: argument 11 must be defined"},
      {statement(305, 12, 5, with(sample, {{6, "1"}, {8, "NP"}, {11, "SM"}})),
       "RANDOM_SAMPLE: argument 9 must be defined"},
      {statement(305, 12, 5, with(sample, {{7, "1"}, {8, "NP"}, {9, "IX"}, {11, "SM"}})),
       "RANDOM_SAMPLE: argument 10 must be defined"},
      {statement(306, 6, 5, {{2, "5LL"}, {4, "EV"}}), "RAND_ORTH_MAT: argument 5 must be defined"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const std::string out = flat(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_TRUE(imslrec::calls().empty() || computing_calls().empty()) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << c.statement;
  }
}

// A library error is reported under the routine's name; RANDOM_TABLE goes
// on with its other switches and checks once after them.
TEST_F(RandgenProcedures, LibraryErrorsNameTheRoutine) {
  imslrec::Script fatal;
  fatal.type = JIXNUM_ERR_TERMINAL;
  fatal.code = 109;
  fatal.text = "The totals disagree.";
  imslrec::script("imsls_20462", fatal);
  run("s = 7LL");
  std::string out = flat(statement(302, 7, 5, {{2, "2LL"}, {3, "3LL"}, {4, "RT"}, {5, "CT"}, {6, "TB"}}));
  EXPECT_NE(out.find("RAND_TABLE_2WAY"), std::string::npos) << out;
  EXPECT_NE(out.find("The totals disagree."), std::string::npos) << out;

  imslrec::reset();
  fatal.text = "The GFSR table belongs to generator 7.";
  imslrec::script("imsls_20458", fatal);
  out = flat("MATHSTAT_301, 5L, s, T, 1, 0, 1, 0");
  EXPECT_NE(out.find("RANDOM_TABLE"), std::string::npos) << out;
  EXPECT_NE(out.find("belongs to generator 7"), std::string::npos) << out;
  EXPECT_EQ(computing_calls().size(), 2u);
  EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u);
}

}  // namespace
