// The goodness-of-fit procedures against the recording stand-in: their
// lists (the mode option of RANDOMNESS_TEST, the optional ones in the
// procedures' own order), the value stored by RANDOMNESS_TEST, and
// KOLMOGOROV1's user CDF: the precision of its argument and result, a new
// function on every call, an error passing through the guard, and a name
// that is not a string.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class GoodnessOfFit : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    // a2 .. a16 stand for the arguments of that position
    make_numbered('a', 2, 16, "dblarr(6)");
    run("s = 7LL");
  }
  static std::string render(const imslrec::Call &c) {
    return render_list(
        c,
        [](const jixnum_word &w) {
          std::string name = "?";
          for (int k = 2; k <= 16; ++k)
            if (w.v.p == data_of(numbered('a', k))) name = numbered('a', k);
          return name;
        },
        "FUN");
  }
};

TEST_F(GoodnessOfFit, ListsFollowTheProceduresOrder) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_270, 5L, s, a2, 10LL, 3LL, u, u, u, u, u, u, u, a12", "imsls_20305", "10 3 a2 | 14280 a12 0"},
      {"MATHSTAT_270, 4L, s, a2, 10LL, 3LL, a5, a6, a7, a8, a9, a10, a11, a12", "imsls_20304",
       "10 3 a2 | 14280 a12 15400 a5 11790 a6 20800 a9 30035 a10 13130 a8 16069 a7 20400 a11 0"},
      // the mode's option right after the fixed words; other modes: none
      {"MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 1LL, a6, a7, u, u, u, u, u, u, u, u, a16", "imsls_20309",
       "50 a2 4 | 30029 a6 a7 0"},
      {"MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 2LL, u, u, 3LL, a9, u, u, u, u, u, u, a16", "imsls_20309",
       "50 a2 4 | 30027 3 a9 0"},
      {"MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 3LL, u, u, u, u, a10, u, u, u, u, u, a16", "imsls_20309",
       "50 a2 4 | 30025 a10 0"},
      {"MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 4LL, u, u, u, u, u, a11, u, u, u, u, a16", "imsls_20309",
       "50 a2 4 | 30023 a11 0"},
      {"MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 0LL, a6, a7, 3LL, a9, a10, a11, u, u, u, u, a16", "imsls_20309",
       "50 a2 4 | 0"},
      {"MATHSTAT_277, 4L, s, a2, 50LL, 4LL, 5LL, u, u, u, u, u, u, a12, a13, a14, a15, a16", "imsls_20308",
       "50 a2 4 | 11185 a14 30032 a12 10450 a13 30030 a15 0"},
      {"MATHSTAT_265, 5L, s, a2, a3, 6LL, 5LL, u, u, u, a9", "imsls_20321", "6 a2 5 a3 | 14280 a9 0"},
      {"MATHSTAT_265, 5L, s, a2, a3, 6LL, 5LL, a6, a7, a8, a9", "imsls_20321",
       "6 a2 5 a3 | 14280 a9 30020 a7 30021 a8 30019 a6 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
  // every option: MVAR_NORMALITY 20 entries, KOLMOGOROV2 13
  EXPECT_EQ(imslrec::calls_of("imsls_20321")[0].words.size(), 13u);
  imslrec::reset();
  run("MATHSTAT_270, 4L, s, a2, 10LL, 3LL, a5, a6, a7, a8, a9, a10, a11, a12");
  EXPECT_EQ(imslrec::calls_of("imsls_20304")[0].words.size(), 20u);
}

TEST_F(GoodnessOfFit, RandomnessTestStoresItsValueAndNeedsItsModesArguments) {
  imslrec::Script sc;
  sc.has_result = true;
  sc.result = jixnum_dbl(0.125);
  imslrec::script("imsls_20309", sc);
  run("r = 0d");
  run("MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 3LL, u, u, u, u, a10, u, u, u, u, u, r");
  EXPECT_EQ(run("print, r"), run("print, 0.125d"));
  expect_refused("MATHSTAT_277, 5L, s, a2, 50LL, 4LL, 2LL, u, u, 3LL, u, u, u, u, u, u, u, a16",
                 "RANDOMNESS_TEST: argument 9 must be defined.");
}

TEST_F(GoodnessOfFit, Kolmogorov1CallsTheCdfOfEachCall) {
  compile("la60_cdfs",
          "function la60_half, x\n  return, x / 2\nend\n"
          "function la60_third, x\n  return, x / 3d\nend\n"
          "function la60_type, x\n  return, size(x, /type)\nend\n"
          "function la60_fails, x\n  message, 'cdf refused'\n  return, 0\nend\n");
  double seen = 0;
  imslrec::Script s;
  s.times = -1;
  s.action = [&seen](const jixnum_list *l) {
    if (l->w[0].kind != JIXNUM_FUN) return;
    if (l->w[2].type == JIXNUM_T_FLOAT) {
      using Cdf = float (*)(float);
      seen = static_cast<double>(reinterpret_cast<Cdf>(l->w[0].v.fn)(0.75f));
    } else {
      using Cdf = double (*)(double);
      seen = reinterpret_cast<Cdf>(l->w[0].v.fn)(0.75);
    }
  };
  imslrec::script("imsls_20317", s);
  imslrec::script("imsls_20316", s);
  run("MATHSTAT_269, 5L, s, 'la60_half', a3, 6LL, u, u, a7");
  auto calls = imslrec::calls_of("imsls_20317");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "FUN 6 a3 | 14280 a7 0");
  EXPECT_TRUE(calls[0].has_abort_flag);
  EXPECT_EQ(seen, 0.375);
  run("MATHSTAT_269, 5L, s, 'la60_third', a3, 6LL, a5, a6, a7");
  EXPECT_EQ(seen, 0.25);
  EXPECT_EQ(render(imslrec::calls_of("imsls_20317")[1]), "FUN 6 a3 | 14280 a7 30019 a5 13440 a6 0");
  // the argument's type follows the precision: FLOAT (4) and DOUBLE (5)
  run("MATHSTAT_269, 4L, s, 'la60_type', fltarr(6), 6LL, u, u, fltarr(3)");
  EXPECT_EQ(seen, 4.0);
  run("MATHSTAT_269, 5L, s, 'la60_type', a3, 6LL, u, u, a7");
  EXPECT_EQ(seen, 5.0);
  // single precision narrows the result
  run("MATHSTAT_269, 4L, s, 'la60_third', fltarr(6), 6LL, u, u, fltarr(3)");
  EXPECT_EQ(seen, static_cast<double>(0.25f));
  // an error in the CDF passes through the guard: status untouched, the
  // ring back where it was
  run("s = 7LL");
  const int64_t ring = imsl::ring_index();
  const std::string out = flat("MATHSTAT_269, 5L, s, 'la60_fails', a3, 6LL, u, u, a7");
  EXPECT_NE(out.find("cdf refused"), std::string::npos) << out;
  EXPECT_EQ(run("print, s"), run("print, 7LL"));
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(GoodnessOfFit, Kolmogorov1NameMustBeAString) {
  const int64_t ring = imsl::ring_index();
  const struct {
    const char *statement, *message;
  } cases[] = {
      {"MATHSTAT_269, 5L, s, 3, a3, 6LL, u, u, a7",
       "% MATHSTAT_269: String expression required in this context: <INT      (       3)>."},
      // undefined, and the other arguments are not looked at first
      {"MATHSTAT_269, 5L, s, u, a3, 6LL, u, u, u", "% MATHSTAT_269: String expression required in this context: U."},
  };
  for (const auto &c : cases) {
    const char *st = c.statement;
    imslrec::reset();
    run("s = 7LL");
    const std::string out = flat(st);
    EXPECT_TRUE(computing_calls().empty()) << st;
    EXPECT_EQ(out.substr(0, out.find('\n')), c.message) << st;
    EXPECT_EQ(run("print, s"), run("print, 7LL"));
    EXPECT_EQ(imsl::ring_index(), ring) << st;
  }
}

}  // namespace
