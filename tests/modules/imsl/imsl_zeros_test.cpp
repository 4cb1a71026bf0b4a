// The zero procedures against the recording stand-in: the lists they
// build (thunk words, option order, the three rules of code 11082), which
// thunk each precision passes, the user function reached through the
// thunk, and a system function with the wrong number of values.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"R", "G", "EA", "ER", "EP", "ET", "IT", "X", "XG", "TOL", "FN", "C", "Z"};

const char *const kUserFunctions =
    "function zt_cube, x\n"
    "  return, x^3\n"
    "end\n"
    "function zt_pair, x\n"
    "  return, [x[0] + 1, x[1] * 2]\n"
    "end\n"
    "function zt_one, x\n"
    "  return, [x[0]]\n"
    "end\n";

class Zeros : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("zt_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    run("R = dblarr(2) & G = dblarr(2) & EA = 1d-9 & ER = 1d-9 & EP = 1d-5 & ET = 1d-2 & IT = lonarr(2)");
    run("X = dblarr(2) & XG = dblarr(2) & TOL = 1d-10 & FN = 0d & C = dblarr(4) & Z = dcomplexarr(3) & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
  // The one computing call of a statement.
};

TEST_F(Zeros, ListsFollowTheArgumentsGiven) {
  const struct {
    const char *statement, *export_name, *list;
    bool abort_flag;
  } cases[] = {
      // ZEROFCN: options in the order 10018 11035 11036 11023 11024 10113 10100 10099.
      {"MATHSTAT_196, 5L, s, 'zt_cube', u, u, u, u, u, u, u, u, R", "imsl_20139", "fun | 10260 R 0", true},
      {"MATHSTAT_196, 4L, s, 'zt_cube', 2LL, 50LL, EA, ER, EP, G, IT, ET, R", "imsl_20138",
       "fun | 10260 R 10018 2 11035 EP 11036 ER 11023 G 11024 EA 10113 50 10100 IT 10099 ET 0", true},
      // ZEROSYS: n second; an empty Jacobian name passes no 10118.
      {"MATHSTAT_198, 5L, s, 'zt_pair', 2LL, '', u, u, u, u, X", "imsl_20141", "fun 2 | 10260 X 0", true},
      {"MATHSTAT_198, 5L, s, 'zt_pair', 2LL, 'zt_pair', 30LL, XG, TOL, FN, X", "imsl_20141",
       "fun 2 | 10260 X 11035 XG 10113 30 10100 TOL 10119 FN 10118 fun 0", true},
      // ZEROPOLY: the degree first; 11082 unless only argument 5 is given.
      {"MATHSTAT_197, 5L, s, C, 4LL, u, u, Z", "imsl_20135", "3 C | 10260 Z 11082 0", false},
      {"MATHSTAT_197, 4L, s, C, 4LL, u, 1, Z", "imsl_20134", "3 C | 10260 Z 0", false},
      {"MATHSTAT_197, 6L, s, C, 4LL, 1, u, Z", "imsl_20136", "3 C | 10260 Z 11082 0", false},
      {"MATHSTAT_197, 9L, s, C, 4LL, 1, 1, Z", "imsl_20137", "3 C | 10260 Z 11082 0", false},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render(call), c.list) << c.statement;
    EXPECT_EQ(call.has_abort_flag, c.abort_flag) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
  }
  // A precision code without an export calls nothing and writes the status.
  imslrec::reset();
  run("s = 7LL");
  run("MATHSTAT_197, 3L, s, C, 4LL, u, u, Z");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

// The system thunk follows "single unless code 5"; the Jacobian thunk is
// the single one only for code 4.
TEST_F(Zeros, ThunkPrecisionsOfTheSystem) {
  auto words = [](const char *code) {
    const std::string st = std::string("MATHSTAT_198, ") + code + ", s, 'zt_pair', 2LL, 'zt_pair', u, u, u, u, X";
    const imslrec::Call c = only_call(st);
    return std::make_pair(c.words.at(0).v.fn, c.words.at(c.words.size() - 2).v.fn);
  };
  const auto single = words("4L"), dbl = words("5L"), complex = words("6L");
  EXPECT_NE(single.first, dbl.first);
  EXPECT_NE(single.second, dbl.second);
  EXPECT_EQ(complex.first, single.first);
  EXPECT_EQ(complex.second, dbl.second);
}

// A scripted library that evaluates the thunk: the user function of the
// slot is reached, and a system function with too few values raises the
// module's message with the library call abandoned.
TEST_F(Zeros, ThunksCallTheUserFunctions) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double)>(l->w[0].v.fn);
    static_cast<double *>(l->w[2].v.p)[0] = f(2.0);
  };
  imslrec::script("imsl_20139", s);
  run("MATHSTAT_196, 5L, s, 'zt_cube', u, u, u, u, u, u, u, u, R");
  EXPECT_EQ(run("print, R[0]"), run("print, 8d"));
  // The slot keeps the function when the name is empty.
  imslrec::script("imsl_20139", s);
  run("R = dblarr(2) & MATHSTAT_196, 5L, s, '', u, u, u, u, u, u, u, u, R");
  EXPECT_EQ(run("print, R[0]"), run("print, 8d"));
  imslrec::Script sys;
  sys.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, double *, double *)>(l->w[0].v.fn);
    double x[2] = {1, 3}, out[2] = {0, 0};
    f(2, x, out);
    if (jixnum_abort_pending(l)) return;
    static_cast<double *>(l->w[3].v.p)[0] = out[0];
    static_cast<double *>(l->w[3].v.p)[1] = out[1];
  };
  imslrec::script("imsl_20141", sys);
  run("MATHSTAT_198, 5L, s, 'zt_pair', 2LL, '', u, u, u, u, X");
  EXPECT_EQ(run("print, X"), run("print, [2d, 6d]"));
  imslrec::script("imsl_20141", sys);
  run("X = dblarr(2)");
  const std::string out = flat("MATHSTAT_198, 5L, s, 'zt_one', 2LL, '', u, u, u, u, X");
  EXPECT_NE(out.find("Incorrect number of elements for user-supplied routine."), std::string::npos) << out;
  EXPECT_EQ(run("print, X"), run("print, [0d, 0d]"));
}

}  // namespace
