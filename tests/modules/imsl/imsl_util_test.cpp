// The utility procedures against the recording stand-in: the words they
// pass (the low 32 bits of a day, the unit or none, the norm's option
// order), the loops of MACHINE by precision code, the values stored back,
// and STATDATA's list; the refusals of outputs that cannot hold what is
// stored.
#include <cstring>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Outputs come in the types the procedures store: r for double, rf for float, and 32-bit integers
// for the dates. The variable u is not set here and stands for an argument left out.
class Utilities : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("s = 7LL & x = dblarr(4) & y = dblarr(4) & ix = 0L & r = 0d & rf = 0.0 & nd = 0L & dd = 0L & mm = 0L & yy = "
        "0L");
  }
  static jixnum_value result(double d) { return jixnum_dbl(d); }
};

TEST_F(Utilities, DatesPassTheirWords) {
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_int(-36522);
  imslrec::script("imsl_20313", s);
  // 2^32 + 5: only the low 32 bits of the day go
  run("MATHSTAT_130, 5L, s, 4294967301LL, 3LL, 2026LL, nd");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "imsl_20313");
  // Day, month and year are the first three of the four words, passed by value. The result comes
  // back as the return value and is then stored in nd.
  ASSERT_EQ(calls[0].words.size(), 4u);
  EXPECT_EQ(calls[0].words[0].v.i, 5);
  EXPECT_EQ(calls[0].words[1].v.i, 3);
  EXPECT_EQ(calls[0].words[2].v.i, 2026);
  EXPECT_EQ(run("print, nd"), run("print, -36522L"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  imslrec::reset();
  run("MATHSTAT_131, 4L, s, 100LL, dd, mm, yy");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "imsl_20312");
  ASSERT_EQ(calls[0].words.size(), 5u);
  EXPECT_EQ(calls[0].words[0].v.i, 100);
  // Here the results go the other way: the words are the addresses of the variables' own data, so
  // the library writes into them directly.
  EXPECT_EQ(calls[0].words[1].v.p, data_of("dd"));
  EXPECT_EQ(calls[0].words[3].v.p, data_of("yy"));
}

// A missing unit does not shorten the list. A null pointer keeps its place, so there are three
// words in every row.
TEST_F(Utilities, ConstantPassesTheUnitOrNone) {
  const struct {
    const char *statement, *export_name, *unit;  // unit null: none passed
  } cases[] = {
      {"MATHSTAT_124, 5L, s, 'Pi', u, r", "imsl_20311", nullptr},
      {"MATHSTAT_124, 5L, s, 'Pi', '', r", "imsl_20311", nullptr},
      {"MATHSTAT_124, 5L, s, 'C', 'km/s', r", "imsl_20311", "km/s"},
      {"MATHSTAT_124, 4L, s, 'C', 'km/s', rf", "imsl_20310", "km/s"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run(c.statement);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << c.statement;
    EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
    ASSERT_EQ(calls[0].words.size(), 3u) << c.statement;
    EXPECT_EQ(calls[0].words[0].kind, JIXNUM_TXT) << c.statement;
    const jixnum_word &u = calls[0].words[1];
    if (c.unit) {
      ASSERT_EQ(u.kind, JIXNUM_TXT) << c.statement;
      // Strings are recorded apart from the words, in order; the constant's name comes first, so
      // the last one is the unit.
      EXPECT_EQ(calls[0].texts.back(), c.unit) << c.statement;
    } else {
      EXPECT_EQ(u.kind, JIXNUM_PTR) << c.statement;
      EXPECT_EQ(u.v.p, nullptr) << c.statement;
    }
  }
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_dbl(2.75);
  imslrec::script("imsl_20311", s);
  run("MATHSTAT_124, 5L, s, 'Pi', u, r");
  EXPECT_EQ(run("print, r"), run("print, 2.75d"));
}

TEST_F(Utilities, MachineLoopsByPrecisionCode) {
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_int(42);
  // One statement makes many calls, and -1 keeps the script answering all of them; the 13 stored
  // values of 42 depend on it.
  s.times = -1;
  imslrec::script("imsl_20307", s);
  // 14: thirteen integers from code 0
  run("m = replicate(-1LL, 14) & MATHSTAT_159, 14L, s, m");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 13u);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(calls[i].name, "imsl_20307");
    EXPECT_EQ(calls[i].words[0].v.i, i);
  }
  // m has one element more than is written, so the -1 at the end shows that the loop stops after
  // 13.
  EXPECT_EQ(run("print, m"), run("print, [replicate(42LL, 13), -1LL]"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // 4 and 5: eight reals from code 1
  for (const char *c : {"4", "5"}) {
    imslrec::reset();
    // The scripted value must have the type the export returns, float for code 4 and double for
    // code 5.
    s.result = std::string(c) == "4" ? jixnum_flt(1.5f) : jixnum_dbl(1.5);
    imslrec::script(std::string(c) == "4" ? "imsl_20308" : "imsl_20309", s);
    run(std::string("m = ") + (std::string(c) == "4" ? "replicate(-1.0, 9)" : "replicate(-1d, 9)") +
        " & MATHSTAT_159, " + c + "L, s, m");
    calls = computing_calls();
    ASSERT_EQ(calls.size(), 8u) << c;
    // Element i receives the value for code i + 1, so m[0] comes from code 1 and m[7] from code 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(calls[i].words[0].v.i, i + 1) << c;
    // The suffix of the literals follows the precision, because float and double print in fields
    // of different width.
    EXPECT_EQ(run("print, m[0:7], m[8]"), run(std::string("print, replicate(1.5") + (*c == '4' ? "" : "d") +
                                              ", 8), -1" + (*c == '4' ? ".0" : "d")))
        << c;
  }
  // another code: nothing called, nothing written, status 0
  imslrec::reset();
  run("s = 7LL & m = replicate(-1d, 8) & MATHSTAT_159, 6L, s, m");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, m"), run("print, replicate(-1d, 8)"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

// The second row passes 0 for both flags and still gets 10323 and 10324: what counts is that an
// argument is given, not its value. The order is 10324 with the index, 10323, then 10325 with the
// second vector.
TEST_F(Utilities, NormOptionOrder) {
  const struct {
    const char *statement, *export_name;
    std::vector<int64_t> ints;  // the integer words in order; 0 stands for a pointer too
  } cases[] = {
      {"MATHSTAT_166, 5L, s, x, u, 4LL, u, u, u, r", "imsl_20316", {4, -1, 0}},
      {"MATHSTAT_166, 5L, s, x, y, 4LL, 0, 0, ix, r", "imsl_20316", {4, -1, 10324, -1, 10323, 10325, -1, 0}},
      {"MATHSTAT_166, 4L, s, x, y, 4LL, 1, u, u, rf", "imsl_20315", {4, -1, 10323, 10325, -1, 0}},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run(c.statement);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << c.statement;
    EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
    EXPECT_EQ(calls[0].nfixed, 2) << c.statement;
    std::vector<int64_t> got;
    // Words that are not integers become -1, so addresses stay out of the comparison. The third
    // row reads 4, x as -1, 10323, 10325, y as -1, and the closing 0.
    for (const auto &w : calls[0].words) got.push_back(w.kind == JIXNUM_INT ? w.v.i : -1);
    EXPECT_EQ(got, c.ints) << c.statement;
  }
}

TEST_F(Utilities, StatdataList) {
  run("d = dblarr(10) & MATHSTAT_191, 5L, s, 3LL, d");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "imsls_20111");
  ASSERT_EQ(calls[0].words.size(), 4u);
  EXPECT_EQ(calls[0].nfixed, 1);
  EXPECT_EQ(calls[0].words[0].v.i, 3);
  EXPECT_EQ(calls[0].words[1].v.i, 14280);
  // The library is given d's own storage to fill, so no copy follows the call.
  EXPECT_EQ(calls[0].words[2].v.p, data_of("d"));
  imslrec::reset();
  run("MATHSTAT_191, 4L, s, 3LL, d");
  // at() throws when no call was recorded, which fails the test where an index would read past the
  // end.
  EXPECT_EQ(computing_calls().at(0).name, "imsls_20110");
}

// Outputs that would be written past their end, and a name that is not a
// string, are refused before any call.
TEST_F(Utilities, UnsafeOutputsAreRefused) {
  // The rows in turn: a byte constant for the day number, 12 places for 13 integers, floats where
  // code 5 stores doubles, 7 places for 8 reals, a number as the constant's name, and a norm flag
  // whose index variable is undefined.
  const char *const statements[] = {
      "MATHSTAT_130, 5L, s, 1LL, 1LL, 2000LL, 0B",
      "MATHSTAT_159, 14L, s, lon64arr(12)",
      "MATHSTAT_159, 5L, s, fltarr(8)",
      "MATHSTAT_159, 4L, s, fltarr(7)",
      "MATHSTAT_124, 5L, s, 3, u, r",
      "MATHSTAT_166, 5L, s, x, u, 4LL, u, 1, u, r",
  };
  for (const char *st : statements) {
    imslrec::reset();
    const std::string out = flat(st);
    EXPECT_TRUE(computing_calls().empty()) << st << "\n" << out;
    // The refusals differ in wording, so only the word they share is looked for.
    EXPECT_NE(out.find("argument"), std::string::npos) << st << "\n" << out;
  }
}

}  // namespace
