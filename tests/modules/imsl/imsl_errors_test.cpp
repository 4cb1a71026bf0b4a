// The error glue against the recording stand-in: the one-time set-up of both
// libraries, the routine-name ring, library messages of every type printed,
// stored or raised, and the error-name lookups.
#include <cstring>

#include "imsl_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using imsltest::Session;

class ErrorGlue : public Session {};

// The list that JIX_ImslEnter hands to one library's error options.
std::vector<int64_t> option_ints(const imslrec::Call &c) {
  // Keeps the integer words in their order and drops the callback word, so a set-up list of 15
  // words gives 14 numbers.
  std::vector<int64_t> out;
  for (const jixnum_word &w : c.words)
    if (w.kind == JIXNUM_INT) out.push_back(w.v.i);
  return out;
}

// The set-up is done once per process, so what this test sees depends on no procedure having run
// before it. TCDF computes in the statistics library alone, yet its first call must set up the
// mathematics library as well.
TEST_F(ErrorGlue, FirstCallSetsUpBothLibrariesOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  if (imsl::libraries_set_up()) GTEST_SKIP() << "needs the process's first procedure call";
  run("r = 0d & s = 5LL & MATHSTAT_263, 5L, s, 1d, 3LL, 0d, u, r");
  auto math = imslrec::calls_of("imsl_20306");
  auto stat = imslrec::calls_of("imsls_20228");
  ASSERT_EQ(math.size(), 1u);
  ASSERT_EQ(stat.size(), 1u);
  // No fixed arguments: the whole list consists of options.
  EXPECT_EQ(math[0].nfixed, 0);
  EXPECT_EQ(option_ints(math[0]),
            (std::vector<int64_t>{10188, 1, 1, 10188, 2, 1, 10190, 4, 0, 10190, 5, 0, 10195, 0}));
  EXPECT_EQ(option_ints(stat[0]),
            (std::vector<int64_t>{14520, 1, 1, 14520, 2, 1, 14530, 4, 0, 14530, 5, 0, 11420, 0}));
  // The callback word stands just before the ending 0.
  ASSERT_EQ(math[0].words.size(), 15u);
  // Counting from 0, word 12 is the option code 10195, word 13 the callback and word 14 the ending
  // 0.
  EXPECT_EQ(math[0].words[13].kind, JIXNUM_FUN);
  EXPECT_EQ(reinterpret_cast<void *>(math[0].words[13].v.fn), reinterpret_cast<void *>(&JIX_ImslErrorCallbackMath));
  EXPECT_EQ(reinterpret_cast<void *>(stat[0].words[13].v.fn), reinterpret_cast<void *>(&JIX_ImslErrorCallbackStat));
  EXPECT_EQ(imslrec::math_callback(), &JIX_ImslErrorCallbackMath);

  // This clears the recorded calls but not the glue's own note that the set-up is done, so empty
  // lists afterwards show that the second call skipped it.
  imslrec::reset();
  run("MATHSTAT_263, 5L, s, 1d, 3LL, 0d, u, r");
  EXPECT_TRUE(imslrec::calls_of("imsl_20306").empty());
  EXPECT_TRUE(imslrec::calls_of("imsls_20228").empty());
  // Shows that the second call did reach the library, so the missing set-up calls do not come from
  // a statement that failed early.
  EXPECT_EQ(imslrec::calls_of("imsls_20339").size(), 1u);
}

// One scripted library message during TCDF (double precision, no flag).
struct MessageCase {
  const char *label;
  // The sign picks the callback and is removed before the call: {3, -101} reports type 3 with code
  // 101 to the mathematics callback.
  std::vector<std::pair<int64_t, int64_t>> reports;  // (type, code) in order; code < 0: math library
  bool raised;
  const char *expect;  // text the line or the raised message begins with ("" nothing printed)
  // The module's own code and not the library's: statistics code 103 gives 20003, a code without a
  // table row gives -1, and 0 means that none is kept.
  int64_t last_code;   // the last error code afterwards
};

class Messages : public Session, public ::testing::WithParamInterface<MessageCase> {};

// The scripted action calls the error callbacks while TCDF's library call is running, as a library
// would. The glue then asks imsls_n1rty for the error type, and the outcome is read from the
// printed text, the caught flag, the last code and the recorded calls.
TEST_P(Messages, PrintedStoredOrRaised) {
  const MessageCase &c = GetParam();
  run("r = 0d & s = 7LL");
  imslrec::Script s;
  s.action = [&](const jixnum_list *) {
    for (auto [type, code] : c.reports) {
      if (code < 0)
        JIX_ImslErrorCallbackMath(type, -code, "t", "the library's words");
      else
        JIX_ImslErrorCallbackStat(type, code, "t", "the library's words");
    }
  };
  // The register of the statistics library answers the type that matters:
  // here the last one it reported.
  int64_t worst = 0;
  // Despite its name this holds the last statistics type and not the highest. For {6, 103}
  // followed by {4, 65000} it is 4. Reports to the mathematics library leave it at 0, and then
  // imsls_n1rty is not scripted.
  for (auto [type, code] : c.reports)
    if (code >= 0) worst = type;
  imslrec::script("imsls_20339", s);
  if (worst) {
    imslrec::Script n;
    n.has_result = true;
    n.result = jixnum_int(worst);
    imslrec::script("imsls_n1rty", n);
  }
  const int64_t ring = imsl::ring_index();
  const std::string out = flat("tcdf_try, s, r, caught");
  // Holds for raised errors as well: unwinding must take the routine name off the ring again.
  EXPECT_EQ(imsl::ring_index(), ring) << c.label;
  // The status becomes 0 even when the error is raised, so it does not tell a caller that the call
  // failed.
  EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.label << ": status written";
  EXPECT_EQ(run("print, caught"), run(c.raised ? "print, 1" : "print, 0")) << c.label << ": " << out;
  if (*c.expect)
    EXPECT_NE(out.find(c.expect), std::string::npos) << c.label << ": " << out;
  else
    EXPECT_EQ(out.find("IMSL Error"), std::string::npos) << c.label << ": " << out;
  EXPECT_EQ(imsl::last_error_code(), c.last_code) << c.label;
  // The push and pop of the library's error stack must both be recorded when an error is raised,
  // and not both when it is merely printed or stored.
  const bool e1 = !imslrec::calls_of("imsls_e1psh").empty() && !imslrec::calls_of("imsls_e1pop").empty();
  EXPECT_EQ(e1, c.raised) << c.label;
}

// Types 4, 5 and 7 raise, and 7 is worded like 4. Types 1 to 3 print and go on, 6 keeps its code
// without printing, and 8 leaves no trace. When 6 is followed by 4, the code 20003 stored first
// gives way to 21059.
INSTANTIATE_TEST_SUITE_P(
    Types, Messages,
    ::testing::Values(
        // The statistics library reports no type at the check: the last code
        // is cleared again.
        MessageCase{"warning, math code",
                    {{3, -101}},
                    false,
                    "IMSL Error: IMSL_TCDF: Warning: MATH_WRONG_NUM_ARGS: the library's words",
                    0},
        MessageCase{"warning", {{3, 101}}, false, "IMSL Error: IMSL_TCDF: Warning: <unknown error>: ", -1},
        MessageCase{"note", {{1, 103}}, false, "IMSL Error: IMSL_TCDF: Note: STAT_UNKNOWN_OPTION: ", 20003},
        MessageCase{"alert", {{2, 103}}, false, "IMSL Error: IMSL_TCDF: Alert: STAT_UNKNOWN_OPTION: ", 20003},
        MessageCase{"fatal",
                    {{4, 65000}},
                    true,
                    "IMSL Error: IMSL_TCDF: Fatal error: STAT_INADEQUATE_SPACE: the library's words",
                    21059},
        MessageCase{
            "terminal", {{5, 103}}, true, "IMSL Error: IMSL_TCDF: Terminal error: STAT_UNKNOWN_OPTION", 20003},
        MessageCase{"type 7", {{7, 103}}, true, "IMSL Error: IMSL_TCDF: Fatal error: STAT_UNKNOWN_OPTION", 20003},
        MessageCase{"type 6 stored only", {{6, 103}}, false, "", 20003},
        MessageCase{"type 6 then fatal",
                    {{6, 103}, {4, 65000}},
                    true,
                    "IMSL Error: IMSL_TCDF: Fatal error: STAT_INADEQUATE_SPACE",
                    21059},
        MessageCase{
            "unknown code", {{4, 424242}}, true, "IMSL Error: IMSL_TCDF: Fatal error: <unknown error>: ", -1},
        MessageCase{"type outside 1-7 ignored", {{8, 103}}, false, "", 0}));

// Quiet mode suppresses the printed line but not the bookkeeping: the last error code is still
// 20003.
TEST_F(ErrorGlue, WarningIsQuietUnderQuiet) {
  run("r = 0d & s = 7LL");
  imslrec::Script s;
  s.action = [](const jixnum_list *) { JIX_ImslErrorCallbackStat(3, 103, "t", "words"); };
  imslrec::script("imsls_20339", s);
  imslrec::Script n;
  n.has_result = true;
  // The type must be answered here, since the last code is cleared when the library reports none
  // at the check.
  n.result = jixnum_int(3);
  imslrec::script("imsls_n1rty", n);
  run("!quiet = 1");
  const std::string out = run("MATHSTAT_263, 5L, s, 1d, 3LL, 0d, u, r");
  // Set back before the expectations, so that quiet mode does not carry over into later
  // statements.
  run("!quiet = 0");
  EXPECT_EQ(out.find("IMSL Error"), std::string::npos) << out;
  EXPECT_EQ(imsl::last_error_code(), 20003);
}

TEST_F(ErrorGlue, FatalErrorSeenByCatchAndErrorState) {
  run("r = 0d & s = 7LL");
  imslrec::Script s;
  s.type = 4;
  s.code = 65000;
  s.text = "no room";
  imslrec::script("imsls_20339", s);
  const std::string out = flat("tcdf_try, s, r, caught");
  EXPECT_NE(out.find("caught: IMSL Error: IMSL_TCDF: Fatal error: STAT_INADEQUATE_SPACE: no room"),
            std::string::npos)
      << out;
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(ErrorGlue, RingWrapsAfterTenAndComesBack) {
  const int64_t start = imsl::ring_index();
  const char *names[11] = {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10"};
  // The index moves on before a name is stored. From start 0, N0 goes to slot 1, N9 to slot 0 and
  // N10 to slot 1 again, where it replaces N0. N1 is still in slot 2.
  for (const char *n : names) JIX_ImslEnterName(n);
  // The eleventh name lies in the slot of the first.
  EXPECT_EQ(imsl::ring_index(), (start + 1) % 10);
  EXPECT_STREQ(imsl::ring_current(), "N10");
  EXPECT_STREQ(imsl::ring_slot(static_cast<int>((start + 2) % 10)), "N1");
  // One leave for each enter. The index comes back to the start, although the name N0 has been
  // overwritten.
  for (int i = 0; i < 11; ++i) JIX_ImslLeave();
  EXPECT_EQ(imsl::ring_index(), start);
}

TEST_F(ErrorGlue, LongNamesAreCutTo15Characters) {
  JIX_ImslEnterName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(imsl::ring_current(), "ABCDEFGHIJKLMNO");
  // Keeps enters and leaves balanced, as the ring is shared with the tests that follow.
  JIX_ImslLeave();
}

struct Lookup {
  int library;
  int64_t code;
  const char *name;
  int64_t module_code;
};

// A library code has a meaning only together with its library: 65000 is a known error in the
// statistics table and unknown in the mathematics one. A code without a row gives the placeholder
// name and -1, not a null pointer.
TEST(ErrorNames, LookupsByLibraryCode) {
  const Lookup cases[] = {
      {JIX_IMSL_LIB_MATH, 101, "MATH_WRONG_NUM_ARGS", 10002},
      {JIX_IMSL_LIB_MATH, 222, "MATH_INEQUALITY_VIOLATION_7", 10985},  // row 979, after the 60000s
      {JIX_IMSL_LIB_MATH, 15016, "MATH_LIFE_LE_ZERO", 10898},          // row 887
      {JIX_IMSL_LIB_MATH, 15017, "MATH_MONTH_BTN_1_12", 10899},        // row 888
      {JIX_IMSL_LIB_MATH, 16023, "IMSL_STEPSIZE_SELECTION", 10967},    // row 966 keeps its name
      {JIX_IMSL_LIB_MATH, 63014, "MATH_MAX_EVALS_EXCEEDED", 11081},    // the last row
      {JIX_IMSL_LIB_STAT, 65000, "STAT_INADEQUATE_SPACE", 21059},      // the first of two rows wins
      {JIX_IMSL_LIB_STAT, 102, "STAT_MAJOR_VIOLATION", 20002},
      {JIX_IMSL_LIB_MATH, 65000, "<unknown error>", -1},
      {JIX_IMSL_LIB_STAT, 0, "<unknown error>", -1},
  };
  for (const Lookup &c : cases) {
    // The lookups take the code first and the library second, the reverse of the order in Lookup.
    EXPECT_STREQ(JIX_ImslErrorName(c.code, c.library), c.name) << c.code;
    EXPECT_EQ(JIX_ImslErrorCode(c.code, c.library), c.module_code) << c.code;
  }
  size_t n = 0;
  const imsl::ErrorRow *stat = imsl::error_table(JIX_IMSL_LIB_STAT, &n);
  // An ASSERT, because rows up to index 1157 are read next.
  ASSERT_EQ(n, 1481u);
  // Module codes must be read from the row and not computed from its position. The neighbours at
  // 1155 and 1157 fit 20002 plus the index, giving 21157 and 21159, but index 1156 holds 21168
  // where that sum would be 21158.
  EXPECT_EQ(stat[1156].module_code, 21168);  // row 1157
  EXPECT_EQ(stat[1155].module_code, 21157);
  EXPECT_EQ(stat[1157].module_code, 21159);
  imsl::error_table(JIX_IMSL_LIB_MATH, &n);
  EXPECT_EQ(n, 1075u);
}

}  // namespace
