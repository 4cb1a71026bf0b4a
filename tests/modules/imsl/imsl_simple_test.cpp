// The descriptive-statistics procedures against the recording stand-in:
// the lists they build (fixed words, option order, element addresses of
// the two-way table, switches by value), and the precisions' exports.
#include <iterator>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"X",  "Y",  "CP", "MK",  "BL",  "BH",  "T",   "ST",  "CM",  "CV",  "FR",  "W",  "FZ",
                              "RK", "A8", "A9", "A10", "A11", "A12", "A13", "A14", "A15", "A16", "A17", "A18"};

class Descriptive : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(10) & Y = dblarr(10) & CP = dblarr(10) & MK = dblarr(10) & BL = dblarr(2) & BH = dblarr(2)");
    run("T = dblarr(20) & ST = dblarr(28) & CM = 95d & CV = 90d & FR = dblarr(10) & W = dblarr(10) & FZ = 0d");
    run("RK = dblarr(10) & A8 = dblarr(5) & A9 = lonarr(1) & A10 = dblarr(5) & A11 = lonarr(1) & A12 = dblarr(5)");
    run("A13 = lonarr(5) & A14 = dblarr(5) & A15 = lonarr(1) & A16 = dblarr(5) & A17 = lonarr(1) & A18 = lonarr(5)");
    run("s = 7LL");
  }
  // Words as text; a pointer is the variable it addresses, with +k for
  // element k of a variable of 8-byte elements.
  static std::string render(const imslrec::Call &c) {
    const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    return render_list(c, [&](const jixnum_word &w) {
      const std::string name = element_name(w.v.p, names, 8, 10);
      return name.empty() ? std::string("?") : name;
    });
  }
};

TEST_F(Descriptive, ListsFollowTheArgumentsGiven) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      // SIMPLESTAT: 15400 and 11790 before the switches 18011, 13150, 13160.
      {"MATHSTAT_187, 5L, s, X, 3LL, 2LL, CM, CV, u, u, u, u, u, ST", "imsls_20207",
       "3 2 X | 14280 ST 10890 CM 10920 CV 0"},
      {"MATHSTAT_187, 4L, s, X, 3LL, 2LL, CM, CV, 1, FR, 1, 1, W, ST", "imsls_20206",
       "3 2 X | 14280 ST 10890 CM 10920 CV 15400 W 11790 FR 18011 13150 13160 0"},
      // FREQTABLE one-way: the bounds alone when 9 is given.
      {"MATHSTAT_144, 5L, s, X, 5LL, u, u, 4LL, CP, MK, 0.5d, 10d, T", "imsls_20079",
       "4 X 5 | 14280 T 12620 d0.5 d10 0"},
      {"MATHSTAT_144, 4L, s, X, 5LL, u, u, 4LL, CP, MK, 0.25, 10.0, T", "imsls_20078",
       "4 X 5 | 14280 T 12620 d0.25 d10 0"},
      {"MATHSTAT_144, 5L, s, X, 5LL, u, u, 4LL, CP, MK, u, u, T", "imsls_20079",
       "4 X 5 | 14280 T 11090 MK 10630 CP 0"},
      {"MATHSTAT_144, 5L, s, X, 5LL, u, u, 4LL, u, u, u, u, T", "imsls_20079", "4 X 5 | 14280 T 0"},
      // FREQTABLE two-way, n = 5: elements 0 and 4 of 8, 0 and 5 of 7.
      {"MATHSTAT_144, 5L, s, X, 5LL, Y, 3LL, 4LL, CP, MK, BL, BH, T", "imsls_20371",
       "4 X Y 5 3 | 14280 T 20954 BL BH BL+1 BH+1 11090 MK MK+4 10630 CP CP+5 0"},
      {"MATHSTAT_144, 4L, s, X, 5LL, Y, 3LL, 4LL, u, u, u, u, T", "imsls_20370", "4 X Y 5 3 | 14280 T 0"},
      // RANKS: every switch 0 gives seven entries; switches by value.
      {"MATHSTAT_183, 5L, s, X, 5LL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FZ, RK", "imsls_20205",
       "5 X | 14280 RK 11880 FZ 0"},
      {"MATHSTAT_183, 4L, s, X, 5LL, 1, 0, 2, 0, 0, 0, 0, 0, 0, -1, FZ, RK", "imsls_20204",
       "5 X | 14280 RK 11880 FZ 10160 11560 15300 0"},
      {"MATHSTAT_183, 5L, s, X, 5LL, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, FZ, RK", "imsls_20205",
       "5 X | 14280 RK 11880 FZ 10260 12190 12860 14080 14120 14390 15100 0"},
      // SORTDATA: 14960 before 12810, addresses 15 16 14 and 11 10 12.
      {"MATHSTAT_188, 5L, s, X, 1LL, 5LL, 2LL, u, u, u, u, A10, A11, A12, u, A14, A15, A16, u, u", "imsls_20081",
       "5 2 X 1 | 14960 A15 A16 A14 12810 A11 A10 A12 0"},
      {"MATHSTAT_188, 4L, s, X, 1LL, 5LL, 2LL, 1, 1, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17, A18",
       "imsls_20080",
       "5 2 X 1 | 10120 11180 12310 A9 11790 A8 13760 A13 13510 A18 A17 14960 A15 A16 A14 12810 A11 A10 A12 0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
    EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 1u) << c.statement;
  }
}

// A companion left undefined while its leader is given is refused before
// any call.
TEST_F(Descriptive, CompanionsMustBeDefined) {
  const char *const statements[] = {
      "MATHSTAT_144, 5L, s, X, 5LL, u, u, 4LL, u, u, 0.5d, u, T",
      "MATHSTAT_188, 5L, s, X, 1LL, 5LL, 2LL, u, u, u, u, A10, u, A12, u, u, u, u, u, u",
      "MATHSTAT_188, 5L, s, X, 1LL, 5LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, A17, u",
  };
  for (const char *st : statements) expect_refused(st, "must be defined");
}

}  // namespace
