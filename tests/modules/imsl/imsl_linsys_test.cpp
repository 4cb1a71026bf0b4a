// The dense linear-system procedures against the recording stand-in: which
// export each precision and method picks, the typed list it builds (fixed
// words, then options, then 0), where norm values land, and what is refused
// before any call.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Variables the lists may point at; a pointer word is shown by the name of
// the variable whose data it addresses, "0" when null.
const char *const kNames[] = {"A",   "B",  "F",  "P",  "X",  "INV", "C1", "C2", "EF", "AUX", "R",  "Q",  "RES",
                              "BAS", "PV", "UL", "VR", "SV", "T1",  "T2", "CM", "BL", "BU",  "XL", "XU", "CT"};

class LinearSystems : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("A = dblarr(3, 3) & B = dblarr(3) & F = dblarr(3, 3) & P = lonarr(3) & X = dblarr(3)");
    run("INV = dblarr(3, 3) & C1 = dblarr(1) & C2 = dblarr(1) & EF = dblarr(3, 3) & AUX = dblarr(3)");
    run("R = dblarr(3, 3) & Q = dblarr(3, 3) & RES = dblarr(3) & BAS = lonarr(1) & PV = lonarr(3)");
    run("UL = dblarr(3, 3) & VR = dblarr(3, 3) & SV = dblarr(3) & T1 = 1d-8 & T2 = 1d-6");
    run("CM = dblarr(3) & BL = dblarr(1) & BU = dblarr(1) & XL = dblarr(3) & XU = dblarr(3) & CT = lonarr(1)");
    run("s = 7LL");
  }

  // The list of a call as text: words separated by blanks, "|" where the
  // options start; reals as d<value> (double) or f<value> (single).
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
};

struct ListCase {
  const char *statement;
  const char *export_name;
  const char *list;
};

TEST_F(LinearSystems, ListsFollowTheArgumentsGiven) {
  const ListCase cases[] = {
      // LINLSQ: every argument used, tolerances widened to double, 13 before 12.
      {"MATHSTAT_221, 4L, s, 3LL, 3LL, 1LL, B, A, CM, BL, BU, XL, XU, 0.25, 0.5, CT, RES, 7LL, X", "imsl_20475",
       "3 3 1 A B CM BL BU CT XL XU | 10260 X 10173 RES 10110 d0.5 10290 d0.25 10305 7 0"},
      {"MATHSTAT_221, 5L, s, 3LL, 3LL, 1LL, B, A, CM, BL, BU, XL, XU, 0.25d, 0.5d, CT, RES, 7LL, X", "imsl_20476",
       "3 3 1 A B CM BL BU CT XL XU | 10260 X 10173 RES 10110 d0.5 10290 d0.25 10305 7 0"},
      // QRSOL: no matrix gives 0 in its place; a given factor and residual.
      {"MATHSTAT_177, 5L, s, B, u, 3LL, 3LL, AUX, P, u, R, u, BAS, X", "imsl_20013",
       "3 3 0 B | 10260 X 11002 R BAS 0"},
      {"MATHSTAT_177, 4L, s, B, A, 3LL, 3LL, AUX, P, F, R, RES, BAS, X", "imsl_20012",
       "3 3 A B | 10260 X 11002 R BAS 10007 10151 P F 10171 AUX 10173 RES 0"},
      // QRFAC, with and without the pivoting argument.
      {"MATHSTAT_176, 5L, s, A, 3LL, 3LL, AUX, P, F, u, Q, R", "imsl_20013",
       "3 3 A 0 | 10006 10151 P F 11002 Q R 10171 AUX 0"},
      {"MATHSTAT_176, 4L, s, A, 3LL, 3LL, AUX, P, F, PV, Q, R", "imsl_20012",
       "3 3 A 0 | 10006 10151 P F 11002 Q R 10171 AUX 10178 PV 0"},
      // SVDCOMP in the four precisions; tolerances and inverse in order 8, 9, 5.
      {"MATHSTAT_193, 4L, s, A, 3LL, 3LL, u, UL, VR, u, u, SV", "imsl_20018", "3 3 A | 10260 SV 11001 UL VR 0"},
      {"MATHSTAT_193, 6L, s, A, 3LL, 3LL, u, UL, VR, u, u, SV", "imsl_20020", "3 3 A | 10260 SV 11001 UL VR 0"},
      {"MATHSTAT_193, 9L, s, A, 3LL, 3LL, INV, UL, VR, T1, T2, SV", "imsl_20021",
       "3 3 A | 10260 SV 11001 UL VR 10200 T1 10203 T2 10153 INV 0"},
      // Factor: pivots only for LU (between 10151 and the factor).
      {"MATHSTAT_157, 5L, s, A, F, 3LL, P, u, u, u, u, 0LL", "imsl_20001", "3 A 0 | 10006 10151 P F 0"},
      {"MATHSTAT_157, 5L, s, A, F, 3LL, P, 1, INV, C1, EF, 0LL", "imsl_20001",
       "3 A 0 | 10006 10151 P F 10270 C1 10001 10153 INV 11003 EF 0"},
      {"MATHSTAT_157, 4L, s, A, F, 3LL, P, u, u, u, u, 1LL", "imsl_20002", "3 A 0 | 10006 10151 F 0"},
      {"MATHSTAT_157, 5L, s, A, F, 3LL, u, u, u, C1, u, 2LL", "imsl_20009", "3 A 0 | 10006 10151 F 10270 C1 0"},
      {"MATHSTAT_157, 6L, s, A, F, 3LL, P, u, u, u, u, 0LL", "imsl_20010", "3 A 0 | 10006 10151 P F 0"},
      {"MATHSTAT_157, 9L, s, A, F, 3LL, u, u, u, u, u, 1LL", "imsl_20005", "3 A 0 | 10006 10151 F 0"},
      // Solve: both condition outputs give 10270 twice; a given factor.
      {"MATHSTAT_158, 5L, s, B, A, 3LL, u, u, u, u, C1, C2, 0LL, X", "imsl_20001",
       "3 A B | 10260 X 10270 C1 10270 C2 0"},
      {"MATHSTAT_158, 5L, s, B, u, 3LL, 1, P, F, INV, u, u, 0LL, X", "imsl_20001",
       "3 0 B | 10260 X 10001 10153 INV 10007 10151 P F 0"},
      {"MATHSTAT_158, 4L, s, B, u, 3LL, u, u, F, u, u, u, 1LL, X", "imsl_20002", "3 0 B | 10260 X 10007 10151 F 0"},
      {"MATHSTAT_158, 4L, s, B, A, 3LL, u, u, u, u, u, u, 2LL, X", "imsl_20008", "3 A B | 10260 X 0"},
      {"MATHSTAT_158, 9L, s, B, A, 3LL, u, u, u, u, u, u, 0LL, X", "imsl_20011", "3 A B | 10260 X 0"},
      // INV: inverse only through the LU exports.
      {"MATHSTAT_152, 6L, s, A, 3LL, INV", "imsl_20010", "3 A 0 | 10155 10153 INV 0"},
      {"MATHSTAT_152, 5L, s, A, 3LL, INV", "imsl_20001", "3 A 0 | 10155 10153 INV 0"},
      // Norms: a switch holding 0 adds nothing, as does one not given.
      {"r0 = 0d & MATHSTAT_215, 5L, s, 3LL, 3LL, A, 0, 1, r0", "imsl_20482", "3 3 A | 10324 0"},
      {"r0 = 0.0 & MATHSTAT_215, 4L, s, 3LL, 3LL, A, u, u, r0", "imsl_20481", "3 3 A | 0"},
      {"r0 = 0d & MATHSTAT_216, 5L, s, 3LL, 1LL, 1LL, A, 1, 0, 1, r0", "imsl_20486", "3 1 1 A | 11150 10323 0"},
      {"r0 = 0d & MATHSTAT_217, 5L, s, 3LL, 4LL, 0LL, A, 0, 1, 0, r0", "imsl_20484", "3 A 4 0 | 10324 0"},
      {"r0 = 0.0 & MATHSTAT_217, 4L, s, 3LL, 4LL, 0LL, A, 1, 1, 1, r0", "imsl_20483",
       "3 A 4 0 | 11150 10323 10324 0"},
  };
  for (const ListCase &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const std::string out = run(c.statement);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << c.statement << "\n" << out;
    EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
    EXPECT_EQ(render(calls[0]), c.list) << c.statement;
    EXPECT_FALSE(calls[0].has_abort_flag) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u) << c.statement;
  }
}

TEST_F(LinearSystems, NormValueLandsInThePrecisionOfTheCall) {
  imslrec::Script d;
  d.has_result = true;
  d.result = jixnum_dbl(2.5);
  imslrec::script("imsl_20482", d);
  run("r0 = 0d & MATHSTAT_215, 5L, s, 3LL, 3LL, A, 1, 0, r0");
  EXPECT_EQ(run("print, r0"), run("print, 2.5d"));
  imslrec::Script f;
  f.has_result = true;
  f.result = jixnum_flt(1.25f);
  imslrec::script("imsl_20485", f);
  run("r1 = 0.0 & MATHSTAT_216, 4L, s, 3LL, 1LL, 1LL, A, 0, 0, 0, r1");
  EXPECT_EQ(run("print, r1"), run("print, 1.25"));
}

TEST_F(LinearSystems, CodesWithoutAnExportCallNothingAndWriteTheStatus) {
  const char *const statements[] = {
      "MATHSTAT_193, 3L, s, A, 3LL, 3LL, u, UL, VR, u, u, SV",
      "MATHSTAT_157, 7L, s, A, F, 3LL, P, u, u, u, u, 0LL",
      "MATHSTAT_158, 0L, s, B, A, 3LL, u, u, u, u, u, u, 1LL, X",
      "MATHSTAT_152, 2L, s, A, 3LL, INV",
  };
  for (const char *st : statements) {
    imslrec::reset();
    run("s = 7LL");
    const int64_t ring = imsl::ring_index();
    run(st);
    EXPECT_TRUE(computing_calls().empty()) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u) << st;
    EXPECT_EQ(imsl::ring_index(), ring) << st;
  }
}

struct Refusal {
  const char *statement;
  const char *message;
};

TEST_F(LinearSystems, MethodsWithoutAnExportAreRefusedBeforeAnyCall) {
  const Refusal cases[] = {
      {"MATHSTAT_157, 5L, s, A, F, 3LL, P, u, u, u, u, 3LL", "LUFAC: method must be 0, 1 or 2"},
      {"MATHSTAT_157, 5L, s, A, F, 3LL, P, u, u, u, u, -1LL", "LUFAC: method must be 0, 1 or 2"},
      {"MATHSTAT_158, 4L, s, B, A, 3LL, u, u, u, u, u, u, 5LL, X", "LUSOL: method must be 0, 1 or 2"},
      {"MATHSTAT_157, 6L, s, A, F, 3LL, u, u, u, u, u, 2LL", "LUFAC: method 2 has no complex form"},
      {"MATHSTAT_158, 9L, s, B, A, 3LL, u, u, u, u, u, u, 2LL, X", "LUSOL: method 2 has no complex form"},
      // LU needs its pivot array, also as a given factor.
      {"MATHSTAT_157, 5L, s, A, F, 3LL, u, u, u, u, u, 0LL", "LUFAC: argument 5 must be defined"},
      {"MATHSTAT_158, 5L, s, B, u, 3LL, u, u, F, u, u, u, 0LL, X", "LUSOL: argument 6 must be defined"},
      // A QR factor needs its pivots and auxiliary array.
      {"MATHSTAT_177, 5L, s, B, u, 3LL, 3LL, u, P, F, R, u, BAS, X", "QRSOL: argument 6 must be defined"},
  };
  for (const Refusal &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
  }
}

TEST_F(LinearSystems, FactorRecordsTheNameOfItsMethod) {
  imslrec::Script s;
  s.type = JIXNUM_ERR_FATAL;
  s.code = 1004;
  s.text = "The matrix is singular.";
  const char *const names[] = {"LUFAC", "CHFAC", "CHNNDFAC"};
  for (int m = 0; m < 3; ++m) {
    imslrec::reset();
    imslrec::script(m == 0 ? "imsl_20001" : m == 1 ? "imsl_20003" : "imsl_20009", s);
    const std::string out =
        flat("s = 7LL & MATHSTAT_157, 5L, s, A, F, 3LL, P, u, u, u, u, " + std::to_string(m) + "LL");
    EXPECT_NE(out.find(names[m]), std::string::npos) << out;
    EXPECT_NE(out.find("The matrix is singular."), std::string::npos) << out;
  }
}

}  // namespace
