// The eigensystem procedures against the recording stand-in: which export
// each precision (and for EIG argument 4's presence) picks, the typed list
// built from the arguments given, codes without an export, and what is
// refused before any call.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Variables of SetUp that may stand as pointers in an expected list. A new variable must be added
// here too before a list can show it by name.
const char *const kNames[] = {"A", "B", "IV", "NF", "NC", "V", "W", "AL", "BE"};

class Eigensystems : public Session {
 protected:
  // The same double and complex arrays serve all four precision codes, which works because the
  // tests look at the list that is built and not at computed values. The variable u is left
  // undefined here and stands for an argument not given.
  void SetUp() override {
    Session::SetUp();
    run("A = dblarr(3, 3) & B = dblarr(3, 3) & IV = dblarr(2) & NF = 0LL & NC = 0LL");
    run("V = dcomplexarr(3, 3) & W = dcomplexarr(3) & AL = dcomplexarr(3) & BE = dblarr(3) & s = 7LL");
  }

  // The list as text: "|" where the options start, pointers by variable.
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
};

// One statement with the export it must reach and its whole list as text. The lists are compared
// as complete strings, so the order of the options counts as much as their presence.
struct ListCase {
  const char *statement;
  const char *export_name;
  const char *list;
};

// Arguments are numbered from 0, the precision code being argument 0. With 5L, s, A, 3LL, 1, IV,
// NF, u, u, W, argument 4 is given, so the export is imsl_20025. W comes first as 10260, V is
// absent, IV and NF follow 11008, NC is absent and 0 ends the list.
TEST_F(Eigensystems, ExportAndListFollowTheArguments) {
  const ListCase cases[] = {
      // EIG: the general column, every option in the order 8, 5 (with 6), 7
      {"MATHSTAT_133, 4L, s, A, 3LL, u, IV, NF, NC, V, W", "imsl_20026",
       "3 A | 10260 W 10095 V 11008 IV NF 10259 NC 0"},
      {"MATHSTAT_133, 5L, s, A, 3LL, u, u, u, u, u, W", "imsl_20027", "3 A | 10260 W 0"},
      {"MATHSTAT_133, 6L, s, A, 3LL, u, u, u, u, V, W", "imsl_20028", "3 A | 10260 W 10095 V 0"},
      {"MATHSTAT_133, 9L, s, A, 3LL, u, u, u, NC, u, W", "imsl_20029", "3 A | 10260 W 10259 NC 0"},
      // argument 4 given, whatever its value (0 too): the second column
      {"MATHSTAT_133, 4L, s, A, 3LL, 0, u, u, u, u, W", "imsl_20024", "3 A | 10260 W 0"},
      {"MATHSTAT_133, 5L, s, A, 3LL, 1, IV, NF, u, u, W", "imsl_20025", "3 A | 10260 W 11008 IV NF 0"},
      {"MATHSTAT_133, 6L, s, A, 3LL, 0, u, u, u, V, W", "imsl_20030", "3 A | 10260 W 10095 V 0"},
      {"MATHSTAT_133, 9L, s, A, 3LL, 1, u, u, u, u, W", "imsl_20031", "3 A | 10260 W 0"},
      // argument 6 alone passes nothing
      {"MATHSTAT_133, 5L, s, A, 3LL, u, u, NF, u, u, W", "imsl_20027", "3 A | 10260 W 0"},
      // GENEIG in its four precisions
      {"MATHSTAT_222, 4L, s, A, B, 3LL, AL, BE, u", "imsl_20449", "3 A B AL BE | 0"},
      {"MATHSTAT_222, 5L, s, A, B, 3LL, AL, BE, V", "imsl_20450", "3 A B AL BE | 10095 V 0"},
      {"MATHSTAT_222, 6L, s, A, B, 3LL, AL, BE, u", "imsl_20429", "3 A B AL BE | 0"},
      {"MATHSTAT_222, 9L, s, A, B, 3LL, AL, BE, V", "imsl_20430", "3 A B AL BE | 10095 V 0"},
      // EIGSYMGEN: double for 5, single for any other code
      {"MATHSTAT_134, 5L, s, A, B, 3LL, V, W", "imsl_20035", "3 A B | 10260 W 10095 V 0"},
      {"MATHSTAT_134, 4L, s, A, B, 3LL, u, W", "imsl_20034", "3 A B | 10260 W 0"},
      {"MATHSTAT_134, 6L, s, A, B, 3LL, u, W", "imsl_20034", "3 A B | 10260 W 0"},
      {"MATHSTAT_134, 9L, s, A, B, 3LL, V, W", "imsl_20034", "3 A B | 10260 W 10095 V 0"},
  };
  for (const ListCase &c : cases) {
    // Without the reset the calls of earlier cases would still be counted and the size check below
    // would fail.
    imslrec::reset();
    // A status that is not 0 beforehand, so that the 0 seen afterwards must have been written by
    // the procedure.
    run("s = 7LL");
    const std::string out = run(c.statement);
    auto calls = computing_calls();
    // An ASSERT, because calls[0] is read next and must exist.
    ASSERT_EQ(calls.size(), 1u) << c.statement << "\n" << out;
    EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
    EXPECT_EQ(render(calls[0]), c.list) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
    // The error type is asked for once per call. This query is recorded too, but computing_calls
    // leaves it out.
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u) << c.statement;
  }
}

// EIG is tried with argument 4 absent and given, as each column has its own exports. EIGSYMGEN has
// no case here because it takes the single export for any code but 5. An unknown code is no error:
// the status still becomes 0 and the error type is still asked for once.
TEST_F(Eigensystems, CodesOutsideTheTablesCallNothing) {
  const char *const statements[] = {
      "MATHSTAT_133, 7L, s, A, 3LL, u, u, u, u, u, W",  "MATHSTAT_133, 3L, s, A, 3LL, 1, u, u, u, u, W",
      "MATHSTAT_133, 10L, s, A, 3LL, 1, u, u, u, u, W", "MATHSTAT_222, 7L, s, A, B, 3LL, AL, BE, u",
      "MATHSTAT_222, -1L, s, A, B, 3LL, AL, BE, u",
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

// IV needs NF beside it, since both go into the list after 11008. The reverse, NF without IV, is
// accepted and passes nothing.
TEST_F(Eigensystems, IntervalWithoutItsCountIsRefused) {
  imslrec::reset();
  run("s = 7LL");
  const int64_t ring = imsl::ring_index();
  const std::string out = flat("MATHSTAT_133, 5L, s, A, 3LL, 1, IV, u, u, u, W");
  EXPECT_NE(out.find("EIG: argument 6 must be defined"), std::string::npos) << out;
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(Eigensystems, LibraryErrorsNameTheProcedure) {
  imslrec::Script s;
  s.type = JIXNUM_ERR_FATAL;
  s.code = 2028;
  s.text = "The matrix B is not positive definite.";
  imslrec::script("imsl_20035", s);
  // Code 5 is needed here: the error is scripted for imsl_20035, and any other code would go to
  // imsl_20034 and meet no error.
  const std::string out = flat("MATHSTAT_134, 5L, s, A, B, 3LL, u, W");
  EXPECT_NE(out.find("EIGSYMGEN"), std::string::npos) << out;
  EXPECT_NE(out.find("The matrix B is not positive definite."), std::string::npos) << out;
}

}  // namespace
