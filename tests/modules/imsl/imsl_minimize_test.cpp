// The minimisation procedures against the recording stand-in: the lists
// of FMIN's two variants, FMINV and NLINLSQ's two export pairs (thunk
// words, option order, the rules of arguments 5, 6, 25 and 26), the
// refusal of precision codes whose export and thunks disagree, and the
// thunks reaching the user functions through the shared slots: a result
// stored only when the call succeeds, a residual function with one value
// too many, an objective that raises an error.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"R", "FO", "GO", "XG", "XS", "FS", "GTOL", "ST", "RT", "MS",
                              "X", "LB", "UB", "FV", "FJ", "RK", "JI",   "AT", "TR", "RTOL"};

const char *const kUserFunctions =
    "function mt_sq, x\n"
    "  return, (x - 1)^2\n"
    "end\n"
    "function mt_sum, x\n"
    "  return, x[0]^2 + x[1]^2\n"
    "end\n"
    "function mt_res, m, x\n"
    "  return, dindgen(m) + x[0]\n"
    "end\n"
    "function mt_long, m, x\n"
    "  return, dindgen(m + 1)\n"
    "end\n"
    "function mt_fail, x\n"
    "  message, 'objective failed'\n"
    "end\n";

class Minimize : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("mt_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    run("R = 0d & FO = 0d & GO = 0d & XG = dblarr(2) & XS = dblarr(2) & FS = 1d & GTOL = 1d & ST = 1d & RT = 1d");
    run("MS = 1d & X = dblarr(2) & LB = dblarr(2) & UB = dblarr(2) & FV = dblarr(3) & FJ = dblarr(6) & RK = 0LL");
    run("JI = dblarr(4) & AT = 1d & TR = 1d & RTOL = 1d & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
};

TEST_F(Minimize, ListsFollowTheArguments) {
  const std::string u13 = "u, u, u, u, u, u, u, u, u, u, u, u, u";
  const struct {
    std::string statement;
    const char *export_name, *list;
  } cases[] = {
      // FMIN plain: every option, 7, 8, 9 and 12 ignored
      {"MATHSTAT_142, 5L, s, 'mt_sq', 0d, 4d, '', 1.5d, 9d, FO, GO, 50LL, 1d-4, 9d, 1d-6, R", "imsl_20143",
       "fun d0 d4 | 10100 d1e-06 10010 d1.5 10101 d0.0001 10103 50 0"},
      {"MATHSTAT_142, 4L, s, 'mt_sq', 0d, 4d, 5, 1.5d, 9d, FO, GO, 50LL, 1d-4, 9d, 1d-6, R", "imsl_20142",
       "fun f0 f4 | 10100 d1e-06 10010 d1.5 10101 d0.0001 10103 50 0"},
      // the derivative variant: 6 and 11 ignored
      {"MATHSTAT_142, 5L, s, 'mt_sq', 0d, 4d, 'mt_sq', 1.5d, 2d, FO, GO, 50LL, 1d-4, 1d-5, 1d-6, R", "imsl_20145",
       "fun fun d0 d4 | 10100 d1e-06 10011 d2 10108 d1e-05 10103 50 10116 FO 10117 GO 0"},
      // FMINV: options in the order 10100 10106 11025 11026 11027 11028
      // 11029 10112 10113 10114 10103 10115 10116 10105
      {"MATHSTAT_143, 5L, s, 'mt_sum', 2LL, " + std::string("'', ") + u13 + ", X", "imsl_20147",
       "fun 2 | 10260 X 0"},
      {"MATHSTAT_143, 4L, s, 'mt_sum', 2LL, 'mt_sum', 5LL, 6LL, 7LL, 8LL, XG, 1LL, XS, FS, GTOL, ST, RT, MS, FO, X",
       "imsl_20146",
       "fun 2 | 10260 X 10100 RT 10106 MS 11025 XG 11026 FS 11027 ST 11028 GTOL 11029 XS 10112 8 10113 6 10114 7 "
       "10103 5 "
       "10115 1 10116 FO 10105 fun 0"},
      // NLINLSQ: the first pair even with argument 26 alone; 6 by presence
      {"MATHSTAT_163, 5L, s, 'mt_res', 3LL, 2LL, '', 0, 7LL, 8LL, 9LL, 10LL, XG, XS, FS, GTOL, ST, RT, AT, MS, TR, "
       "RTOL, FV, FJ, RK, JI, u, UB, X",
       "imsl_20149",
       "fun 3 2 | 10260 X 10100 RT 10106 RTOL 10107 TR 11026 FS 11027 ST 11033 XS 11028 GTOL 11029 XG 11034 MS "
       "11003 AT "
       "10112 9 10113 8 10291 10 10103 7 10292 10294 RK 10296 FJ 10299 JI 10049 FV 0"},
      {"MATHSTAT_163, 5L, s, 'mt_res', 3LL, 2LL, 'mt_res', u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, "
       "LB, UB, X",
       "imsl_20418", "fun 3 2 0 LB UB | 10260 X 10118 fun 0"},
      {"MATHSTAT_163, 4L, s, 'mt_res', 3LL, 2LL, '', u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, "
       "LB, UB, X",
       "imsl_20417", "fun 3 2 0 LB UB | 10260 X 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name);
    EXPECT_EQ(render(call), c.list);
    EXPECT_TRUE(call.has_abort_flag);
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
  }
}

TEST_F(Minimize, PrecisionCodesThatDisagreeAreRefused) {
  const std::string u13 = "u, u, u, u, u, u, u, u, u, u, u, u, u";
  for (const std::string &st :
       {"MATHSTAT_143, 6L, s, 'mt_sum', 2LL, ''," + u13 + ", X",
        "MATHSTAT_163, 9L, s, 'mt_res', 3LL, 2LL, ''," + u13 + ", u, u, u, u, u, u, u, u, X"}) {
    SCOPED_TRACE(st);
    imslrec::reset();
    const std::string out = flat(st);
    EXPECT_TRUE(computing_calls().empty()) << out;
    EXPECT_NE(out.find(": the precision code must be 4 or 5"), std::string::npos) << out;
    EXPECT_EQ(imsl::ring_index(), 0);
  }
  // argument 26 must come with 25's... and 25 needs 26
  imslrec::reset();
  const std::string out = flat(
      "MATHSTAT_163, 5L, s, 'mt_res', 3LL, 2LL, '', u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, LB, u, "
      "X");
  EXPECT_NE(out.find("NLINLSQ: argument 26 must be defined"), std::string::npos) << out;
}

TEST_F(Minimize, ThunksReachTheUserFunctions) {
  // FMIN: the library's value is stored; the objective is the slot's
  imslrec::Script fmin;
  fmin.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double)>(l->w[0].v.fn);
    EXPECT_DOUBLE_EQ(f(3.0), 4.0);
  };
  fmin.has_result = true;
  fmin.result = jixnum_dbl(1.25);
  imslrec::script("imsl_20143", fmin);
  run("MATHSTAT_142, 5L, s, 'mt_sq', 0d, 4d, '', 1d, u, u, u, 10LL, 0d, u, 0d, R");
  EXPECT_EQ(run("print, R"), run("print, 1.25d"));
  // FMINV: f(n, x) gets x as a vector
  imslrec::Script fminv;
  fminv.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(int64_t, double *)>(l->w[0].v.fn);
    double x[2] = {3, 4};
    static_cast<double *>(l->w[3].v.p)[0] = f(2, x);
  };
  imslrec::script("imsl_20147", fminv);
  const std::string fminv_out =
      run("MATHSTAT_143, 5L, s, 'mt_sum', 2LL, '', u, u, u, u, u, u, u, u, u, u, u, u, u, X");
  EXPECT_EQ(run("print, X[0]"), run("print, 25d")) << fminv_out;
  // NLINLSQ: r(m, x) into m values; one value too many raises the
  // module's message, the ring is back and the status kept
  auto residuals = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, int64_t, double *, double *)>(l->w[0].v.fn);
    double x[2] = {0.5, 0}, out[3] = {-1, -1, -1};
    f(3, 2, x, out);
    if (jixnum_abort_pending(l)) return;
    std::copy(out, out + 3, static_cast<double *>(l->w[4].v.p));
  };
  imslrec::Script nl;
  nl.action = residuals;
  imslrec::script("imsl_20149", nl);
  run("X = dblarr(3)");
  run("MATHSTAT_163, 5L, s, 'mt_res', 3LL, 2LL, '', u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, "
      "X");
  EXPECT_EQ(flat("print, X"), flat("print, [0.5d, 1.5d, 2.5d]"));
  imslrec::script("imsl_20149", nl);
  run("X = dblarr(3) & s = 3LL");
  const int64_t ring = imsl::ring_index();
  const std::string out = flat(
      "MATHSTAT_163, 5L, s, 'mt_long', 3LL, 2LL, '', u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, "
      "X");
  EXPECT_NE(out.find("Incorrect number of elements for user-supplied routine."), std::string::npos) << out;
  EXPECT_EQ(imsl::ring_index(), ring);
  EXPECT_EQ(run("print, s"), run("print, 3LL"));
  EXPECT_EQ(flat("print, X"), flat("print, [0d, 0d, 0d]"));
  // an objective that raises: the error passes, FMIN stores nothing
  imslrec::Script failing;
  failing.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double)>(l->w[0].v.fn);
    f(1.0);
  };
  failing.has_result = true;
  failing.result = jixnum_dbl(9.0);
  imslrec::script("imsl_20143", failing);
  run("R = -1d");
  const std::string err = flat("MATHSTAT_142, 5L, s, 'mt_fail', 0d, 4d, '', 1d, u, u, u, 10LL, 0d, u, 0d, R");
  EXPECT_NE(err.find("objective failed"), std::string::npos) << err;
  EXPECT_EQ(run("print, R"), run("print, -1d"));
  EXPECT_EQ(run("print, s"), run("print, 3LL"));
  EXPECT_EQ(imsl::ring_index(), ring);
}

}  // namespace
