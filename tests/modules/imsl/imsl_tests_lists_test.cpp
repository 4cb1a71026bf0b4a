// The one- and two-sample test procedures against the recording stand-in:
// their lists (options in the procedures' own order, result cells of their
// own), the copies of the cells after the check, the value stored into the
// result argument, and CHISQTEST's user CDF under the error guard.
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class SampleTestProcedures : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    make_numbered('G', 2, 23, "dblarr(4)");
    run("s = 7LL");
  }
  // Words: integers, d<value> for doubles, variables by name (Gk, or Gk+1
  // for the element after the first), Ci / Cr for integer and real cells.
  static std::string render(const imslrec::Call &c) {
    std::vector<std::string> names;
    for (int k = 2; k <= 23; ++k) names.push_back(numbered('G', k));
    return render_list(
        c,
        [&](const jixnum_word &w) {
          const std::string name = element_name(w.v.p, names, 8, 2);
          if (!name.empty()) return name;
          return std::string(w.type == JIXNUM_T_LONG64 ? "Ci" : "Cr");
        },
        "FUN");
  }
};

TEST_F(SampleTestProcedures, ListsFollowTheProceduresOrder) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_167, 5L, s, G2, 4LL, u, u, u, u, u, u, u, u, u, G13", "imsls_20135", "4 G2 | 0"},
      {"MATHSTAT_167, 5L, s, G2, 4LL, G4, G5, G6, G7, G8, G9, G10, G11, G12, G13", "imsls_20135",
       "4 G2 | 20004 G4 10510 Ci Cr Cr 10560 G6 G6+1 10590 G7 G7+1 20001 G8 20003 G9 14830 G10 20002 G11 15130 Ci "
       "Cr Cr "
       "0"},
      {"MATHSTAT_168, 5L, s, G2, G3, 4LL, 3LL, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, G23",
       "imsls_20137", "4 G2 3 G3 | 0"},
      {"MATHSTAT_168, 5L, s, G2, G3, 4LL, 3LL, u, u, u, u, u, G11, u, u, G14, G15, u, u, u, u, u, u, u, G23",
       "imsls_20137", "4 G2 3 G3 | 13120 Cr Cr 16073 Ci Cr Cr 16074 Cr Cr Cr 0"},
      {"MATHSTAT_125, 4L, s, G2, 2LL, 2LL, G5, G6, G7, G8, G9, G10, G11", "imsls_20096",
       "2 2 G2 | 10450 Ci Cr Cr 12880 Ci Cr Cr 11570 G7 10480 G8 10500 G9 14790 G10 0"},
      {"MATHSTAT_186, 5L, s, G2, 4LL, G4, G5, G6, G7, G8", "imsls_20099",
       "4 G2 | 13460 G6 15830 G7 20006 G5 20005 G4 0"},
      // WILCOXON: the form by argument 5; the fuzz by address or by value
      {"MATHSTAT_195, 5L, s, G2, G3, 4LL, 3LL, G6, G7, G8", "imsls_20083", "4 G2 3 G3 | 11880 G6 14810 G7 0"},
      {"MATHSTAT_195, 5L, s, G2, u, 4LL, u, u, G7, G8", "imsls_20337", "4 G2 | 14280 G8 14810 G7 0"},
      {"MATHSTAT_195, 4L, s, G2, u, 4LL, u, 0.5, u, G8", "imsls_20336", "4 G2 | 14280 G8 11870 d0.5 0"},
      // NORMALITY ignores 6 to 8
      {"MATHSTAT_170, 5L, s, G2, 4LL, G4, G5, 'x', 3, G8, G9", "imsls_20125", "4 G2 | 12780 G4 14550 G5 0"},
  };
  for (const auto &c : cases) {
    run("G6 = dblarr(4)");
    EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
  }
  // every option of NORM2SAMP: 50 entries, the last the 0
  imslrec::reset();
  run("MATHSTAT_168, 5L, s, G2, G3, 4LL, 3LL, G6, G7, G8, G9, G10, G11, G12, G13, G14, G15, G16, G17, G18, G19, "
      "G20, "
      "G21, G22, G23");
  auto calls = imslrec::calls_of("imsls_20137");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].words.size(), 50u);
  EXPECT_EQ(
      render(calls[0]),
      "4 G2 3 G3 | 20001 G6 20002 G7 20003 G8 20004 G9 13120 Cr Cr 16076 G12 G12+1 16077 G13 G13+1 16073 Ci Cr Cr "
      "16074 Cr Cr Cr 13850 G16 10530 G17 G17+1 10510 Ci Cr Cr 14840 Cr Cr 16075 G21 G21+1 11920 Ci Ci Cr Cr 0");
}

// Fills the cells of the options in `codes` with 7, 8, 9, 10 in order and
// returns the value r.
void fill_cells(const char *export_name, std::vector<int64_t> codes, double r) {
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_dbl(r);
  s.action = [codes](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i < l->n; ++i) {
      if (l->w[i].kind != JIXNUM_INT) continue;
      bool ours = false;
      for (int64_t c : codes) ours = ours || l->w[i].v.i == c;
      if (!ours) continue;
      int64_t v = 7;
      for (int64_t k = i + 1; k < l->n && l->w[k].kind == JIXNUM_PTR; ++k, ++v) {
        if (l->w[k].type == JIXNUM_T_LONG64) *static_cast<int64_t *>(l->w[k].v.p) = v;
        if (l->w[k].type == JIXNUM_T_DOUBLE) *static_cast<double *>(l->w[k].v.p) = static_cast<double>(v) + 0.5;
        if (l->w[k].type == JIXNUM_T_FLOAT) *static_cast<float *>(l->w[k].v.p) = static_cast<float>(v) + 0.5f;
      }
    }
  };
  imslrec::script(export_name, s);
}

TEST_F(SampleTestProcedures, CellsAreCopiedIntoTheirOwnOutputs) {
  fill_cells("imsls_20137", {16073, 16074}, 0.25);
  run("MATHSTAT_168, 5L, s, G2, G3, 4LL, 3LL, u, u, u, u, u, u, u, u, G14, G15, u, u, u, u, u, u, u, G23");
  EXPECT_EQ(flat("print, G14[0:2], G15[0:2], G23[0]"), flat("print, [7d, 8.5, 9.5], [7.5d, 8.5, 9.5], 0.25d"));
  // only argument 11 of the pair: two cells, the second copied
  imslrec::reset();
  fill_cells("imsls_20137", {13120}, 0.5);
  run("G10 = dblarr(4) & G11 = dblarr(4)");
  run("MATHSTAT_168, 5L, s, G2, G3, 4LL, 3LL, u, u, u, u, u, G11, u, u, u, u, u, u, u, u, u, u, u, G23");
  EXPECT_EQ(flat("print, G11[0], G10[0]"), flat("print, 8.5d, 0d"));
  // the integer cell of NORM1SAMP in single precision: 7 becomes 7.0
  imslrec::reset();
  fill_cells("imsls_20134", {10510}, 0.75);
  run("F5 = fltarr(3) & R = 0.");
  run("MATHSTAT_167, 4L, s, fltarr(4), 4LL, u, F5, u, u, u, u, u, u, u, R");
  EXPECT_EQ(flat("print, F5, R"), flat("print, [7., 8.5, 9.5], 0.75"));
  // a fatal error: the value is stored, the cells are not copied
  imslrec::reset();
  imslrec::Script fail;
  fail.type = 4;
  fail.code = 11072;
  fail.has_result = true;
  fail.result = jixnum_dbl(0.125);
  imslrec::script("imsls_20125", fail);
  run("G4 = dblarr(2) & G9 = 0d");
  const std::string out = flat("MATHSTAT_170, 5L, s, G2, 4LL, G4, u, u, u, u, G9");
  EXPECT_NE(out.find("STAT_NOT_ENOUGH_OBSERVATIONS"), std::string::npos) << out;
  EXPECT_EQ(run("print, G9"), run("print, 0.125d"));
  // a cell output too short is refused before any call
  expect_refused("MATHSTAT_167, 5L, s, G2, 4LL, u, dblarr(2), u, u, u, u, u, u, u, G13",
                 "NORM1SAMP: argument 5 must be a real array of at least 3 elements.");
}

TEST_F(SampleTestProcedures, ChisqtestCallsTheUserCdfUnderTheGuard) {
  compile("la_cdf",
          "function la_cdf, x\n  return, x / 10d\nend\n"
          "function la_bad_cdf, x\n  message, 'no cdf here'\n  return, 0\nend\n");
  // the library calls the thunk of argument 0 with 2.5
  double seen = 0;
  auto evaluate = [&seen](const jixnum_list *l) {
    using Cdf = double (*)(double);
    seen = reinterpret_cast<Cdf>(l->w[0].v.fn)(2.5);
  };
  imslrec::Script s;
  s.action = evaluate;
  s.has_result = true;
  s.result = jixnum_dbl(0.5);
  imslrec::script("imsls_20209", s);
  run("R = 0d & nc = 3L & n = 5L");
  run("MATHSTAT_118, 5L, s, 'la_cdf', nc, G4, n, u, u, u, u, u, u, u, u, u, u, G16, R");
  auto calls = imslrec::calls_of("imsls_20209");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "FUN 5 3 G4 | 11110 G16 0");
  EXPECT_TRUE(calls[0].has_abort_flag);
  EXPECT_EQ(seen, 0.25);
  EXPECT_EQ(run("print, R, s"), run("print, 0.5d, 0LL"));
  // an empty name keeps the function of the call before
  imslrec::reset();
  imslrec::script("imsls_20209", s);
  seen = 0;
  run("MATHSTAT_118, 5L, s, '', nc, G4, n, G6, G7, G8, G9, 1, G11, G12, G13, G14, G15, G16, R");
  EXPECT_EQ(seen, 0.25);
  EXPECT_EQ(
      render(imslrec::calls_of("imsls_20209")[0]),
      "FUN 5 3 G4 | 11110 G16 10300 G7 G9 11100 11790 G6 13450 G8 10370 G12 10390 G13 10350 G11 11140 G15 10450 "
      "G14 0");
  // a user function that fails: the error passes, nothing is written
  imslrec::reset();
  imslrec::script("imsls_20209", s);
  run("R = 3d & s = 7LL");
  const int64_t ring = imsl::ring_index();
  const std::string out = flat("MATHSTAT_118, 5L, s, 'la_bad_cdf', nc, G4, n, u, u, u, u, u, u, u, u, u, u, G16, R");
  EXPECT_NE(out.find("no cdf here"), std::string::npos) << out;
  EXPECT_EQ(run("print, R, s"), run("print, 3d, 7LL"));
  EXPECT_EQ(imsl::ring_index(), ring) << "the ring is back where it was";
}

}  // namespace
