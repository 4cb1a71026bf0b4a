// SCAT2DINTERP against the recording stand-in: the export of each
// precision and the order of its list (the count first, the grid's sizes
// between the data and the grid, the surface after 10260), the status
// variable and the check of the math library.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class Spline : public Session {
 protected:
  static std::string render(const imslrec::Call &c) {
    static const char *const names[] = {"XY", "F", "XO", "YO", "SUR"};
    std::ostringstream out;
    for (size_t i = 0; i < c.words.size(); ++i) {
      if (i) out << ' ';
      if (static_cast<int64_t>(i) == c.nfixed) out << "| ";
      const jixnum_word &w = c.words[i];
      if (w.kind == JIXNUM_INT) {
        out << w.v.i;
      } else if (w.kind == JIXNUM_PTR) {
        std::string name = "ptr";
        for (const char *n : names)
          if (w.v.p == data_of(n)) name = n;
        out << name << ':' << w.type << ':' << w.count;
      } else {
        out << "kind" << w.kind;
      }
    }
    return out.str();
  }
};

TEST_F(Spline, ScatteredInterpolationBuildsItsList) {
  const struct {
    const char *precision, *make, *export_name, *list;
  } cases[] = {
      {"5L", "XY = dblarr(2, 5) & F = dblarr(5) & XO = dblarr(3) & YO = dblarr(4) & SUR = dblarr(4, 3)", "imsl_20079",
       "5 XY:5:10 F:5:5 3 4 XO:5:3 YO:5:4 | 10260 SUR:5:12 0"},
      {"4L", "XY = fltarr(2, 5) & F = fltarr(5) & XO = fltarr(3) & YO = fltarr(4) & SUR = fltarr(4, 3)", "imsl_20078",
       "5 XY:4:10 F:4:5 3 4 XO:4:3 YO:4:4 | 10260 SUR:4:12 0"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run(c.make);
    run("s = 7LL");
    const std::string st = std::string("MATHSTAT_185, ") + c.precision + ", s, XY, F, XO, YO, 5LL, 3LL, 4LL, SUR";
    const std::string out = run(st);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << out;
    EXPECT_EQ(calls[0].name, c.export_name);
    EXPECT_EQ(render(calls[0]), c.list);
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u);
  }
}

TEST_F(Spline, ScatteredInterpolationNeedsEveryArgument) {
  run("s = 7LL & XY = dblarr(2, 5) & F = dblarr(5) & XO = dblarr(3) & YO = dblarr(4) & SUR = dblarr(4, 3)");
  imslrec::reset();
  const std::string out = run("MATHSTAT_185, 5L, s, XY, F, XO, YO, 5LL, 3LL, u, SUR");
  EXPECT_TRUE(computing_calls().empty()) << out;
  EXPECT_NE(out.find("SCAT2DINTERP: argument 8 must be defined"), std::string::npos) << out;
}

}  // namespace
