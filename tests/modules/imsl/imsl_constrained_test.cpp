// QUADPROG and LINPROG against the recording stand-in: the positional
// words, the solution after 10260, and the optional arguments in their
// order (none given: only the positional words, 10260 and the solution).
#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class ConstrainedProcedures : public Session {};

TEST_F(ConstrainedProcedures, QuadprogPassesItsList) {
  run("a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2) & "
      "na = 0LL & mu = dblarr(3) & obj = 0d");
  const struct {
    const char *statement, *list, *export_name;
  } cases[] = {
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x", "3 2 1 a b g h | 10260 x 0", "imsl_20155"},
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, na, mu, obj, 1LL, x",
       "3 2 1 a b g h | 10260 x 10131 obj 10126 mu 10125 na 0", "imsl_20155"},
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, mu, u, 0LL, x", "3 2 0 a b g h | 10260 x 10126 mu 0",
       "imsl_20155"},
      {"MATHSTAT_178, 4L, s, a, b, g, h, 3LL, 2LL, na, u, u, 1LL, x", "3 2 1 a b g h | 10260 x 10125 na 0",
       "imsl_20154"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render_words(call, {"a", "b", "g", "h", "x", "na", "mu", "obj"}, "?"), c.list) << c.statement;
    EXPECT_EQ(number("print, s"), 0) << c.statement;
  }
  // a missing required argument is refused before any call
  const std::string out = run("MATHSTAT_178, 5L, s, a, b, g, u, 3LL, 2LL, u, u, u, 1LL, x");
  EXPECT_NE(out.find("QUADPROG: argument 5 must be defined"), std::string::npos) << out;
}

TEST_F(ConstrainedProcedures, QuadprogRaisesTheLibrarysFatalError) {
  run("s = 7LL & a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2)");
  imslrec::Script s;
  s.type = JIXNUM_ERR_FATAL;
  s.code = 1055;
  imslrec::script("imsl_20155", s);
  const int64_t ring = imsl::ring_index();
  const std::string out = run("MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x");
  EXPECT_NE(out.find("QUADPROG"), std::string::npos) << out;
  EXPECT_NE(out.find("MATH_NOT_POSITIVE_DEFINITE_A"), std::string::npos) << out;
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(ConstrainedProcedures, LinprogPassesItsList) {
  run("a = dblarr(2, 3) & b = dblarr(3) & c = dblarr(2) & x = dblarr(2) & bu = dblarr(3) & du = dblarr(3) & "
      "ty = lonarr(3) & obj = 0d & xl = dblarr(2) & xu = dblarr(2)");
  const struct {
    const char *statement, *list, *export_name;
  } cases[] = {
      {"MATHSTAT_154, 5L, s, a, b, c, 3LL, 2LL, u, u, u, u, u, u, u, x", "3 2 a b c | 10260 x 0", "imsl_20153"},
      {"MATHSTAT_154, 5L, s, a, b, c, 3LL, 2LL, bu, du, ty, 50LL, obj, xl, xu, x",
       "3 2 a b c | 10260 x 10113 50 10121 bu 10122 ty 10123 xl 10124 xu 10126 du 10125 obj 0", "imsl_20153"},
      {"MATHSTAT_154, 4L, s, a, b, c, 3LL, 2LL, u, du, u, u, u, u, xu, x",
       "3 2 a b c | 10260 x 10124 xu 10126 du 0", "imsl_20152"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render_words(call, {"a", "b", "c", "x", "bu", "du", "ty", "obj", "xl", "xu"}, "?"), c.list)
        << c.statement;
    EXPECT_EQ(number("print, s"), 0) << c.statement;
  }
}

TEST_F(ConstrainedProcedures, AnUndefinedStatusStepsTheRingBack) {
  // the core's undefined-variable error while the frame reads its
  // arguments: the routine's name does not stay on the ring
  run("a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2) & nos = 0");
  run("tmp = temporary(nos)");
  const int64_t ring = imsl::ring_index();
  const std::string out = run("MATHSTAT_178, 5L, nos, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x");
  EXPECT_NE(out.find("Variable is undefined: NOS"), std::string::npos) << out;
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(imsl::ring_index(), ring);
}

}  // namespace
