// The special-function and distribution procedures against the recording
// stand-in: which export each precision and flag picks, the typed lists it
// passes, where results land, and what is refused before any call.
#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class SpecialFunctions : public Session {
 protected:
  // Scripts every call of an export to return value (in its precision).
  static void returns(const std::string &name, double value, bool single) {
    imslrec::Script s;
    s.times = -1;
    s.has_result = true;
    s.result = single ? jixnum_flt(static_cast<float>(value)) : jixnum_dbl(value);
    imslrec::script(name, s);
  }
  static void expect_words(const imslrec::Call &c, const std::vector<std::pair<int, double>> &fixed,
                           const std::string &label) {
    ASSERT_EQ(c.words.size(), fixed.size() + 1) << label;
    EXPECT_EQ(c.nfixed, static_cast<int64_t>(fixed.size())) << label;
    for (size_t i = 0; i < fixed.size(); ++i) {
      const jixnum_word &w = c.words[i];
      EXPECT_EQ(w.kind, fixed[i].first) << label << " word " << i;
      const double v = w.kind == JIXNUM_FLT ? w.v.f : w.kind == JIXNUM_DBL ? w.v.d : static_cast<double>(w.v.i);
      EXPECT_EQ(v, fixed[i].second) << label << " word " << i;
    }
    EXPECT_EQ(c.words.back().kind, JIXNUM_INT) << label;
    EXPECT_EQ(c.words.back().v.i, 0) << label;
  }

  struct Refusal {
    const char *statement;
    const char *message;
  };
  // Each statement, run after setup, is refused with its message before any
  // computing call; with same_ring, no routine name is entered either.
  void expect_refusals(const std::string &setup, const std::vector<Refusal> &cases, bool same_ring) {
    for (const Refusal &c : cases) {
      imslrec::reset();
      run(setup);
      const int64_t ring = imsl::ring_index();
      const std::string out = run(c.statement);
      EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
      EXPECT_TRUE(computing_calls().empty()) << c.statement;
      if (same_ring) {
        EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
      }
    }
  }
};

struct TcdfCase {
  const char *statement;
  const char *export_name;
  int real_kind;
  const char *result;
};

TEST_F(SpecialFunctions, TcdfPicksThePairByFlagAndPrecision) {
  const TcdfCase cases[] = {
      {"r = 0.0 & MATHSTAT_263, 4L, s, 1.5, 3LL, 0.25, u, r", "imsls_20338", JIXNUM_FLT, "print, 0.75"},
      {"r = 0d & MATHSTAT_263, 5L, s, 1.5d, 3LL, 0.25d, u, r", "imsls_20339", JIXNUM_DBL, "print, 0.75d"},
      {"r = 0.0 & MATHSTAT_263, 4L, s, 1.5, 3LL, 0.25, 1, r", "imsls_20340", JIXNUM_FLT, "print, 0.75"},
      {"r = 0d & MATHSTAT_263, 5L, s, 1.5d, 3LL, 0.25d, 0, r", "imsls_20341", JIXNUM_DBL, "print, 0.75d"},
  };
  for (const TcdfCase &c : cases) {
    imslrec::reset();
    returns(c.export_name, 0.75, c.real_kind == JIXNUM_FLT);
    run("s = 7LL");
    run(c.statement);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << c.statement;
    EXPECT_EQ(calls[0].name, c.export_name);
    expect_words(calls[0], {{c.real_kind, 1.5}, {JIXNUM_INT, 3}, {c.real_kind, 0.25}}, c.statement);
    EXPECT_EQ(run("print, r"), run(c.result)) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
  }
  // Another precision code calls nothing and still writes the status.
  imslrec::reset();
  run("s = 7LL & r = 0d & MATHSTAT_263, 6L, s, 1.5d, 3LL, 0.25d, u, r");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u);
}

TEST_F(SpecialFunctions, ScalarDistributionsPassTheirInputsInOrder) {
  returns("imsls_20188", 0.5, false);
  returns("imsls_20172", 0.5, false);
  returns("imsl_20442", 0.5, false);
  returns("imsl_20441", 0.5, true);
  run("s = 7LL & r = 0d & MATHSTAT_149, 5L, s, 2LL, 5, 4L, 20LL, r");
  run("MATHSTAT_111, 5L, s, 3LL, 10LL, 0.25d, r");
  run("MATHSTAT_213, 5L, s, 1d, 2d, 3d, 4d, r");
  run("rf = 0.0 & MATHSTAT_213, 4L, s, 1.0, 2.0, 3.0, 4.0, rf");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "imsls_20188");
  expect_words(calls[0], {{JIXNUM_INT, 2}, {JIXNUM_INT, 5}, {JIXNUM_INT, 4}, {JIXNUM_INT, 20}}, "HYPERGEOCDF");
  EXPECT_EQ(calls[1].name, "imsls_20172");
  expect_words(calls[1], {{JIXNUM_INT, 3}, {JIXNUM_INT, 10}, {JIXNUM_DBL, 0.25}}, "BINOMIALCDF");
  EXPECT_EQ(calls[2].name, "imsl_20442");
  expect_words(calls[2], {{JIXNUM_DBL, 1}, {JIXNUM_DBL, 2}, {JIXNUM_DBL, 3}, {JIXNUM_DBL, 4}}, "ELRJ");
  EXPECT_EQ(calls[3].name, "imsl_20441");
  expect_words(calls[3], {{JIXNUM_FLT, 1}, {JIXNUM_FLT, 2}, {JIXNUM_FLT, 3}, {JIXNUM_FLT, 4}}, "ELRJ single");
  EXPECT_EQ(run("print, rf"), run("print, 0.5"));
  // ELRJ checks the math library.
  EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 2u);
}

TEST_F(SpecialFunctions, PoissonStepsThroughItsArrays) {
  imslrec::Script s;
  s.times = -1;
  s.action = [](const jixnum_list *) {};
  returns("imsls_20190", 0.0, false);
  run("s = 7LL & k = [1LL, 2LL, 3LL] & th = [0.5d, 1.5d, 2.5d] & r = dblarr(3)");
  // Results come back per element: script distinct values.
  imslrec::reset();
  for (double v : {0.1, 0.2, 0.3}) {
    imslrec::Script one;
    one.has_result = true;
    one.result = jixnum_dbl(v);
    imslrec::script("imsls_20190", one);
  }
  run("MATHSTAT_172, 5L, s, k, th, 3LL, r");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i)
    expect_words(calls[i], {{JIXNUM_INT, i + 1}, {JIXNUM_DBL, 0.5 + i}}, "element " + std::to_string(i));
  EXPECT_EQ(run("print, r"), run("print, [0.1d, 0.2d, 0.3d]"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // n = 0 calls nothing; the status is still written.
  imslrec::reset();
  run("s = 7LL & MATHSTAT_172, 5L, s, k, th, 0LL, r");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // Single precision over FLOAT data.
  imslrec::reset();
  returns("imsls_20189", 0.5, true);
  run("thf = [0.5, 1.5] & rf = fltarr(2) & MATHSTAT_172, 4L, s, k, thf, 2LL, rf");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 2u);
  expect_words(calls[1], {{JIXNUM_INT, 2}, {JIXNUM_FLT, 1.5}}, "single");
  EXPECT_EQ(run("print, rf"), run("print, [0.5, 0.5]"));
}

TEST_F(SpecialFunctions, DispatcherPicksMainOrAlternativeExport) {
  struct Case {
    const char *statement;
    const char *export_name;
    int inputs;
    int kind;
  };
  const Case cases[] = {
      {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'ERF', r", "imsl_20180", 1, JIXNUM_DBL},
      {"MATHSTAT_135, 5L, s, x, 2LL, 1, 'ERF', r", "imsl_20184", 1, JIXNUM_DBL},
      {"MATHSTAT_135, 4L, s, xf, 2LL, 0, 'ERF', rf", "imsl_20179", 1, JIXNUM_FLT},
      {"MATHSTAT_135, 4L, s, xf, 2LL, 1LL, 'ERF', rf", "imsl_20183", 1, JIXNUM_FLT},
      {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'NORMALCDF', r", "imsls_20174", 1, JIXNUM_DBL},
      {"MATHSTAT_135, 5L, s, x, 2LL, 2, 'NORMALCDF', r", "imsls_20170", 1, JIXNUM_DBL},
      {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'BETA', r, y", "imsl_20258", 2, JIXNUM_DBL},
      {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'BINORMALCDF', r, y, z", "imsls_20089", 3, JIXNUM_DBL},
  };
  for (const Case &c : cases) {
    imslrec::reset();
    returns(c.export_name, 0.5, c.kind == JIXNUM_FLT);
    run("s = 7LL & x = [1d, 2d] & y = [3d, 4d] & z = [5d, 6d] & r = dblarr(2) & xf = [1.0, 2.0] & rf = fltarr(2)");
    run(c.statement);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 2u) << c.statement;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(calls[i].name, c.export_name) << c.statement;
      std::vector<std::pair<int, double>> words;
      for (int j = 0; j < c.inputs; ++j) words.push_back({c.kind, 1.0 + i + 2 * j});
      expect_words(calls[i], words, c.statement);
    }
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
    const char *expect = c.kind == JIXNUM_FLT ? "print, [0.5, 0.5]" : "print, [0.5d, 0.5d]";
    EXPECT_EQ(run(c.kind == JIXNUM_FLT ? "print, rf" : "print, r"), run(expect)) << c.statement;
    // The row's library is checked.
    const bool stat = std::string(c.export_name).rfind("imsls_", 0) == 0;
    EXPECT_EQ(imslrec::calls_of(stat ? "imsls_n1rty" : "imsl_n1rty").size(), 1u) << c.statement;
  }
}

TEST_F(SpecialFunctions, DispatcherRefusesBeforeAnyCall) {
  expect_refusals(
      "s = 7LL & x = [1d, 2d] & r = dblarr(2) & r3 = fltarr(2) & yf = [1.0, 2.0] & y1 = [1d]",
      {
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'erf', r", "IMSL Error: erf: unknown special function."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'NOSUCH', r", "IMSL Error: NOSUCH: unknown special function."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, '', r", "IMSL Error: MATHSTAT_135: unknown special function."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 1, 'GAMMA', r", "IMSL Error: GAMMA: has no alternative form."},
          {"MATHSTAT_135, 5L, s, x, 3LL, 0, 'ERF', r", "IMSL Error: ERF: argument 2 has fewer elements"},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'ERF', r3", "IMSL Error: ERF: argument 6 must be of type DOUBLE."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'BETA', r, yf", "IMSL Error: BETA: argument 7 must be of type DOUBLE."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'BETA', r, y1", "IMSL Error: BETA: argument 7 has fewer elements"},
          {"MATHSTAT_135, 4L, s, x, 2LL, 0, 'ERF', r", "IMSL Error: ERF: argument 2 must be of type FLOAT."},
          {"MATHSTAT_135, 5L, s, x, 2LL, 0, 'ERF', u", "IMSL Error: MATHSTAT_135: argument 6 must be defined."},
      },
      true);
}

TEST_F(SpecialFunctions, ComplexBesselCallsOncePerArgument) {
  run("s = 7LL & nu = 0.5d & z = dcomplex([1, 2], [0.5, -1]) & r = dcomplexarr(6)");
  run("MATHSTAT_104, 9L, s, nu, z, 3LL, 2LL, 'BESSJ', r");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 2u);
  char *z = static_cast<char *>(data_of("z"));
  char *r = static_cast<char *>(data_of("r"));
  for (int i = 0; i < 2; ++i) {
    const auto &w = calls[static_cast<size_t>(i)].words;
    EXPECT_EQ(calls[static_cast<size_t>(i)].name, "imsl_20222");
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(calls[static_cast<size_t>(i)].nfixed, 3);
    EXPECT_EQ(w[0].v.p, data_of("nu"));
    EXPECT_EQ(w[0].type, JIX_TYP_DOUBLE);
    EXPECT_EQ(w[1].v.p, z + i * 16);
    EXPECT_EQ(w[1].type, JIX_TYP_DCOMPLEX);
    EXPECT_EQ(w[1].count, 2 - i);
    EXPECT_EQ(w[2].v.i, 3);
    EXPECT_EQ(w[3].v.i, 10260);
    EXPECT_EQ(w[4].v.p, r + i * 3 * 16);
    EXPECT_EQ(w[4].count, 6 - 3 * i);
    EXPECT_EQ(w[5].kind, JIXNUM_INT);
    EXPECT_EQ(w[5].v.i, 0);
  }
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // The complex export for any other code; n = 0 calls nothing.
  imslrec::reset();
  run("zc = complex([1, 2], [0, 0]) & rc = complexarr(2) & MATHSTAT_104, 6L, s, 0.0, zc, 1LL, 2LL, 'BESSK', rc");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "imsl_20223");
  imslrec::reset();
  run("s = 7LL & MATHSTAT_104, 9L, s, nu, z, 3LL, 0LL, 'BESSI', r");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(SpecialFunctions, ComplexBesselRefusals) {
  expect_refusals(
      "s = 7LL & nu = 0.5d & z = dcomplex([1, 2], [0.5, -1]) & r = dcomplexarr(6)",
      {
          {"MATHSTAT_104, 9L, s, nu, z, 3LL, 2LL, 'BESSX', r", "IMSL Error: BESSX: unknown Bessel function."},
          {"MATHSTAT_104, 9L, s, nu, z, 3LL, 2LL, 'bessj', r", "IMSL Error: bessj: unknown Bessel function."},
          {"MATHSTAT_104, 9L, s, nu, z, 4LL, 2LL, 'BESSJ', r", "IMSL Error: BESSJ: argument 7 has fewer elements"},
          {"MATHSTAT_104, 9L, s, nu, z, 3LL, 3LL, 'BESSJ', r", "IMSL Error: BESSJ: argument 3 has fewer elements"},
          {"MATHSTAT_104, 9L, s, nu, z, -1LL, 2LL, 'BESSJ', r",
           "IMSL Error: BESSJ: argument 4 must not be negative."},
          {"MATHSTAT_104, 6L, s, nu, z, 3LL, 2LL, 'BESSJ', r",
           "IMSL Error: BESSJ: argument 3 must be of type COMPLEX."},
      },
      true);
}

TEST_F(SpecialFunctions, PoissonRefusals) {
  expect_refusals(
      "s = 7LL & k = [1LL, 2LL, 3LL] & kl = [1L, 2L, 3L] & th = [0.5d, 1.5d, 2.5d] & r = dblarr(3) & "
      "r2 = dblarr(2)",
      {
          {"MATHSTAT_172, 5L, s, k, th, 4LL, r", "IMSL Error: POISSONCDF: argument 2 has fewer elements"},
          {"MATHSTAT_172, 5L, s, kl, th, 3LL, r", "IMSL Error: POISSONCDF: argument 2 must be of type LONG64."},
          {"MATHSTAT_172, 4L, s, k, th, 3LL, r", "IMSL Error: POISSONCDF: argument 3 must be of type FLOAT."},
          {"MATHSTAT_172, 5L, s, k, th, 3LL, r2", "IMSL Error: POISSONCDF: argument 5 has fewer elements"},
      },
      false);
}

// The libraries clear their error register at every call: a fatal error of
// an early element must still end the procedure, and the loop stops there.
TEST_F(SpecialFunctions, FatalErrorOfAnEarlyElementIsRaised) {
  struct Case {
    const char *statement;
    const char *export_name;
    const char *message;
  };
  const Case cases[] = {
      {"MATHSTAT_135, 5L, s, x, 3LL, 0, 'GAMMA', r", "imsl_20228", "IMSL Error: IMSL_GAMMA: Fatal error: "},
      {"MATHSTAT_172, 5L, s, k, x, 3LL, r", "imsls_20190", "IMSL Error: IMSL_POISSONCDF: Fatal error: "},
      {"MATHSTAT_104, 9L, s, 0d, z, 1LL, 3LL, 'BESSK', zr", "imsl_20224",
       "IMSL Error: IMSL_BESSK: Terminal error: "},
  };
  for (const Case &c : cases) {
    imslrec::reset();
    imslrec::Script first;
    first.type = std::string(c.export_name) == "imsl_20224" ? 5 : 4;
    first.code = 9011;
    first.text = "first element failed";
    imslrec::script(c.export_name, first);
    run("s = 7LL & x = [0d, 1d, 2d] & r = dblarr(3) & k = [1LL, 2LL, 3LL] & z = dcomplexarr(3) & zr = "
        "dcomplexarr(3)");
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_NE(out.find("first element failed"), std::string::npos) << c.statement << "\n" << out;
    EXPECT_EQ(computing_calls().size(), 1u) << c.statement;
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
  }
}

TEST_F(SpecialFunctions, ValueArgumentsConvertByType) {
  // A 4-byte integer is widened, a real truncated: the degrees of freedom
  // word is 3 in every case.
  for (const char *df : {"3", "3L", "3LL", "3.9", "3.2d", "3b", "'3'"}) {
    imslrec::reset();
    run(std::string("s = 7LL & r = 0d & MATHSTAT_263, 5L, s, 1d, ") + df + ", 0d, u, r");
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << df;
    EXPECT_EQ(calls[0].words[1].v.i, 3) << df;
  }
}

}  // namespace
