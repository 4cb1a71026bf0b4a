// The covariance procedures against the recording stand-in: the fixed
// words and option lists they build from their arguments (order, switches
// by presence, the constant of 25450, the group-column triples, element
// addresses, widening of the real values), and the precisions' exports.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class Covariance : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    // a2 .. a25 stand for the arguments of that position
    make_numbered('a', 2, 25, "dblarr(6)");
    run("a13 = [0LL, 3LL, -1LL] & a9l = [2LL, 4LL, 5LL] & f18 = fltarr(3) & s = 7LL");
  }
  static size_t element_bytes(int32_t type) { return type == JIXNUM_T_FLOAT || type == JIXNUM_T_LONG ? 4 : 8; }
  // Words as text; a pointer is the variable it addresses (aK, a9l, f18),
  // with +k for element k; "|" where the options start.
  static std::string render(const imslrec::Call &c) {
    std::vector<std::string> names = {"a9l", "f18"};
    for (int k = 2; k <= 25; ++k) names.push_back(numbered('a', k));
    return render_list(c, [&](const jixnum_word &w) {
      const std::string name = element_name(w.v.p, names, element_bytes(w.type), 6);
      if (!name.empty()) return name;
      return std::string(w.v.p ? "?" : "null");
    });
  }
};

TEST_F(Covariance, ListsFollowTheArgumentsGiven) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      // COVARIANCES: nothing optional, then everything in table order.
      {"MATHSTAT_126, 5L, s, a2, 5LL, 3LL, u, u, u, u, u, u, u, u, u, u, u, u, a17", "imsls_20211",
       "5 3 a2 | 14280 a17 0"},
      {"MATHSTAT_126, 4L, s, a2, 5LL, 3LL, 1, a6, a7, a8, 2LL, a10, 1, 1, 1, a14, a15, a16, a17", "imsls_20210",
       "5 3 a2 | 14280 a17 20800 a15 20400 a16 15400 a14 11790 a6 15330 11020 11030 14820 16082 a7 13130 a8 "
       "16078 2 15640 a10 0"},
      // switches act by presence: defined variables holding 0 still send
      {"MATHSTAT_126, 5L, s, a2, 5LL, 3LL, 0, u, u, u, u, u, 0, 0, 0, u, u, u, a17", "imsls_20211",
       "5 3 a2 | 14280 a17 15330 11020 11030 14820 0"},
      // PARTIAL_COV: argument 5 read and unused; 20693 value, address, address
      {"MATHSTAT_267, 5L, s, a2, 2LL, 3LL, a5, u, u, u, u, u, a11", "imsls_20357", "2 3 a2 | 14280 a11 0"},
      {"MATHSTAT_267, 4L, s, a2, 2LL, 3LL, a5, a6, 0, 0, a9l, a10, a11", "imsls_20356",
       "2 3 a2 | 14280 a11 20693 2 a9l a10 20690 20691 20443 a6 0"},
      // POOLED_COV: 4 before 5, then 6; 14280 before 15470; the triple of 13
      {"MATHSTAT_271, 5L, s, a2, 4LL, 10LL, 3LL, 2LL, u, u, u, u, u, u, u, a14", "imsls_20345",
       "10 3 a2 2 | 14280 a14 15470 4 0"},
      {"MATHSTAT_271, 4L, s, a2, 4LL, 10LL, 3LL, 2LL, a7, a8, a9, a10, a11, a12, a13, a14", "imsls_20344",
       "10 3 a2 2 | 14280 a14 15470 4 20443 0 a12 3 -1 12100 a7 20820 a8 13130 a10 15280 a11 20400 a9 0"},
      // ROBUST_COV: 5 before 4; 15470 before 14280; the constants always
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 2.5d, 9d, u, u, u, u, u, u, u, u, u, a25",
       "imsls_20363", "10 3 a2 2 | 15470 4 14280 a25 13720 d2.5 15040 d9 0"},
      // everything: 25450 with 1 whatever argument 10 holds, 18 by element,
      // 17 only behind 16
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, 50LL, a8, a9l, 7, a11, 0, 0, 2.5d, 9d, a16, a17, a18, a19, "
       "a20, "
       "a21, a22, a23, a24, a25",
       "imsls_20363",
       "10 3 a2 2 | 15470 4 14280 a25 13720 d2.5 15040 d9 20443 2 a8 4 5 20850 a18 a18+1 a18+2 20830 20840 25450 1 "
       "12970 50 13130 a21 15280 a22 20400 a24 20870 a19 20820 a20 12100 a23 20210 a16 a17 0"},
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 2.5d, 9d, u, a17, u, u, u, u, u, u, u, "
       "a25",
       "imsls_20363", "10 3 a2 2 | 15470 4 14280 a25 13720 d2.5 15040 d9 0"},
      // single precision: the constants widened, 18 by float elements
      {"MATHSTAT_280, 4L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 0.25, 4.0, u, u, f18, u, u, u, u, u, u, "
       "a25",
       "imsls_20362", "10 3 a2 2 | 15470 4 14280 a25 13720 d0.25 15040 d4 20850 f18 f18+1 f18+2 0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << c.statement;
  }
}

// A single-precision real is widened exactly: the double holds the float's
// value, not the decimal it was written as.
TEST_F(Covariance, SinglePrecisionConstantsAreWidened) {
  run("MATHSTAT_280, 4L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 0.1, 0.3, u, u, u, u, u, u, u, u, u, a25");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto &w = calls[0].words;
  ASSERT_GE(w.size(), 12u);
  EXPECT_EQ(w[9].kind, JIXNUM_DBL);
  EXPECT_EQ(w[9].v.d, static_cast<double>(0.1f));
  EXPECT_EQ(w[11].kind, JIXNUM_DBL);
  EXPECT_EQ(w[11].v.d, static_cast<double>(0.3f));
}

// What is refused before any call: a group-column triple that is not three
// 64-bit integers (it would be read past its end), the three reals of
// ROBUST_COV's argument 18 of the wrong precision or too few, a missing
// companion, an undefined required argument.
TEST_F(Covariance, UnsafeArgumentsAreRefused) {
  const struct {
    const char *statement, *message;
  } cases[] = {
      {"MATHSTAT_271, 5L, s, a2, 4LL, 10LL, 3LL, 2LL, u, u, u, u, u, a12, [0L, 3L, -1L], a14",
       "argument 13 must hold three 64-bit integers"},
      {"MATHSTAT_271, 5L, s, a2, 4LL, 10LL, 3LL, 2LL, u, u, u, u, u, a12, [0LL, 3LL], a14",
       "argument 13 must hold three 64-bit integers"},
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, a8, [1d, 2d, 3d], u, u, u, u, 2.5d, 9d, u, u, u, u, u, u, "
       "u, "
       "u, u, a25",
       "argument 9 must hold three 64-bit integers"},
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 2.5d, 9d, u, u, [1d, 2d], u, u, u, u, u, "
       "u, "
       "a25",
       "ROBUST_COV"},
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, 2.5d, 9d, u, u, f18, u, u, u, u, u, u, "
       "a25",
       "ROBUST_COV"},
      {"MATHSTAT_267, 5L, s, a2, 2LL, 3LL, u, u, u, u, a9l, u, a11", "argument 10 must be defined"},
      {"MATHSTAT_126, 5L, s, a2, 5LL, 3LL, u, u, u, u, u, u, u, u, u, u, u, u, undefined_out",
       "argument 17 must be defined"},
      {"MATHSTAT_280, 5L, s, a2, 4LL, 3LL, 10LL, 2LL, u, u, u, u, u, u, u, u, 9d, u, u, u, u, u, u, u, u, u, a25",
       "argument 14 must be defined"},
  };
  for (const auto &c : cases) expect_refused(c.statement, c.message);
}

}  // namespace
