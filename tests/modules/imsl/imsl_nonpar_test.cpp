// The exact and nonparametric test procedures against the recording
// stand-in: their lists (fixed words, always-passed options, the optional
// ones in the procedures' own order, widened reals, the elements and
// element address of the workspace argument), the value stored into the
// result argument or nothing stored, and the name errors are reported
// under.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class Nonparametric : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    make_numbered('a', 2, 11, "dblarr(6)");
    run("f8 = [0.5, 0.25, 2.] & d8 = [0.125d, 4d, 8d] & l9 = [5LL, 6LL, 7LL, 8LL] & l4 = [1LL, 3LL] & s = 7LL");
  }
  // Words as text: integers, d<v> for doubles, a pointer as the variable
  // it addresses (+k for element k); "|" where the options start.
  static std::string render(const imslrec::Call &c) {
    std::vector<std::string> names = {"l9", "l4"};
    for (int k = 2; k <= 11; ++k) names.push_back(numbered('a', k));
    return render_list(c, [&](const jixnum_word &w) {
      const std::string name = element_name(w.v.p, names, 8, 6);
      return name.empty() ? std::string("?") : name;
    });
  }
};

TEST_F(Nonparametric, ListsFollowTheProceduresOrder) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      // EXACT_NETWORK: single precision widens the reals of argument 8;
      // argument 7 is ignored; 20660 only for a nonzero argument 10
      {"MATHSTAT_254, 4L, s, a2, 3LL, 2LL, a5, a6, 'anything', f8, l9, 0LL, a11", "imsls_20249",
       "3 2 a2 | 20610 a6 20620 a5 20650 d0.5 d0.25 d2 20640 5 6 7 l9+3 0"},
      {"MATHSTAT_254, 5L, s, a2, 3LL, 2LL, a5, a6, u, d8, l9, 2LL, a11", "imsls_20250",
       "3 2 a2 | 20610 a6 20620 a5 20650 d0.125 d4 d8 20640 5 6 7 l9+3 20660 0"},
      {"MATHSTAT_253, 5L, s, a2, 2LL, 4LL, a5, a6, a7, a8", "imsls_20248", "2 4 a2 | 20610 a6 20620 a5 20630 a7 0"},
      // FRIEDMANS_TEST: only argument 8; all three ordered 9, 7, 8
      {"MATHSTAT_261, 5L, s, a2, 6LL, 4LL, 0.5d, 0.05d, u, a8, u, a10", "imsls_20315",
       "6 4 a2 | 11870 d0.5 10070 d0.05 30016 a8 0"},
      {"MATHSTAT_261, 4L, s, a2, 6LL, 4LL, 0.5, 0.25, a7, a8, a9, a10", "imsls_20314",
       "6 4 a2 | 11870 d0.5 10070 d0.25 11230 a9 14810 a7 30016 a8 0"},
      {"MATHSTAT_257, 5L, s, a2, 5LL, 0.25d, a5", "imsls_20331", "5 a2 | 14280 a5 11870 d0.25 0"},
      // CSTRENDS: the two integers of argument 4 after 30017
      {"MATHSTAT_256, 5L, s, a2, 9LL, u, 0d, u, u, a8", "imsls_20335", "9 a2 | 14280 a8 11870 d0 0"},
      {"MATHSTAT_256, 5L, s, a2, 9LL, l4, 1d, a6, a7, a8", "imsls_20335",
       "9 a2 | 14280 a8 11870 d1 13440 a7 14810 a6 30017 1 3 0"},
      {"MATHSTAT_259, 5L, s, a2, a3, 3LL, a5", "imsls_20323", "3 a2 a3 | 14280 a5 0"},
      {"MATHSTAT_260, 4L, s, a2, a3, 3LL, 0.5, a6", "imsls_20318", "3 a2 a3 | 11870 d0.5 14280 a6 0"},
      {"MATHSTAT_258, 5L, s, a2, 9LL, 0d, u, u, a7", "imsls_20329", "9 a2 | 14280 a7 11870 d0 0"},
      {"MATHSTAT_258, 5L, s, a2, 9LL, 0d, a5, a6, a7", "imsls_20329",
       "9 a2 | 14280 a7 11870 d0 13440 a6 14810 a5 0"},
      {"MATHSTAT_252, 5L, s, a2, 8LL, 3LL, a5, a6", "imsls_20361", "8 3 a2 | 20600 a5 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
}

TEST_F(Nonparametric, ResultsAreStoredOnlyWhereTheProcedureHasOne) {
  // the four with a result argument store the export's value there
  const struct {
    const char *statement, *export_name, *result;
  } stored[] = {
      {"MATHSTAT_254, 5L, s, a2, 2LL, 2LL, a5, a6, u, d8, l9, 0LL, r", "imsls_20250", "r"},
      {"MATHSTAT_253, 5L, s, a2, 2LL, 2LL, a5, a6, a7, r", "imsls_20248", "r"},
      {"MATHSTAT_261, 5L, s, a2, 2LL, 2LL, 0d, 0.05d, u, u, u, r", "imsls_20315", "r"},
      {"MATHSTAT_252, 5L, s, a2, 2LL, 2LL, a5, r", "imsls_20361", "r"},
  };
  for (const auto &c : stored) {
    imslrec::reset();
    imslrec::Script sc;
    sc.has_result = true;
    sc.result = jixnum_dbl(0.375);
    imslrec::script(c.export_name, sc);
    run("r = 0d");
    run(c.statement);
    EXPECT_EQ(run("print, r"), run("print, 0.375d")) << c.statement;
  }
  // single precision: a float result
  imslrec::reset();
  imslrec::Script sf;
  sf.has_result = true;
  sf.result = jixnum_flt(0.75f);
  imslrec::script("imsls_20360", sf);
  run("r = 0.");
  run("MATHSTAT_252, 4L, s, fltarr(4), 2LL, 2LL, fltarr(1), r");
  EXPECT_EQ(run("print, r"), run("print, 0.75"));
  // the others store nothing of the value: the output holds what the
  // library wrote through its address
  imslrec::reset();
  imslrec::Script w;
  w.has_result = true;
  w.result = jixnum_dbl(99);
  w.times = -1;
  w.action = [](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 14280) static_cast<double *>(l->w[i + 1].v.p)[0] = 2.5;
  };
  for (const char *name : {"imsls_20331", "imsls_20335", "imsls_20323", "imsls_20329", "imsls_20319"})
    imslrec::script(name, w);
  const char *unstored[] = {
      "MATHSTAT_257, 5L, s, a2, 5LL, 0d, o",     "MATHSTAT_256, 5L, s, a2, 5LL, u, 0d, u, u, o",
      "MATHSTAT_259, 5L, s, a2, a3, 2LL, o",     "MATHSTAT_258, 5L, s, a2, 5LL, 0d, u, u, o",
      "MATHSTAT_260, 5L, s, a2, a3, 2LL, 0d, o",
  };
  for (const char *st : unstored) {
    run("o = dblarr(4)");
    run(st);
    EXPECT_EQ(flat("print, o"), flat("print, [2.5d, 0, 0, 0]")) << st;
  }
}

TEST_F(Nonparametric, ErrorsAndRefusals) {
  // a library error inside MATHSTAT_260 names KTRENDS
  imslrec::Script fail;
  fail.type = 4;
  fail.code = 11120;
  imslrec::script("imsls_20319", fail);
  const std::string out = flat("MATHSTAT_260, 5L, s, a2, a3, 2LL, -1d, a6");
  EXPECT_NE(out.find("IMSL_KTRENDS"), std::string::npos) << out;
  EXPECT_NE(out.find("STAT_NEGATIVE_FUZZ"), std::string::npos) << out;
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // the workspace argument must hold four 64-bit integers, argument 8
  // three reals of the precision; undefined always-passed arguments stop
  const struct {
    const char *statement, *message;
  } refused[] = {
      {"MATHSTAT_254, 5L, s, a2, 2LL, 2LL, a5, a6, u, d8, [1LL, 2LL, 3LL], 0LL, a11",
       "EXACT_NETWORK: argument 9 has fewer elements than the count asks."},
      {"MATHSTAT_254, 5L, s, a2, 2LL, 2LL, a5, a6, u, d8, [1L, 2L, 3L, 4L], 0LL, a11",
       "EXACT_NETWORK: argument 9 must be of type LONG64."},
      {"MATHSTAT_254, 5L, s, a2, 2LL, 2LL, a5, a6, u, f8, l9, 0LL, a11",
       "EXACT_NETWORK: argument 8 must be of type DOUBLE."},
      {"MATHSTAT_256, 5L, s, a2, 9LL, [1LL], 0d, u, u, a8",
       "CSTRENDS: argument 4 has fewer elements than the count asks."},
      {"MATHSTAT_253, 5L, s, a2, 2LL, 2LL, a5, u, a7, a8", "EXACT_ENUM: argument 6 must be defined."},
      {"MATHSTAT_261, 5L, s, a2, 6LL, 4LL, u, 0.05d, u, u, u, a10", "FRIEDMANS_TEST: argument 5 must be defined."},
  };
  for (const auto &c : refused) expect_refused(c.statement, c.message);
}

}  // namespace
