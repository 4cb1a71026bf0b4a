// The multivariate procedures against the recording stand-in: the lists
// with none and with every option (their lengths and order), the three
// 64-bit integers of DISCR_ANALYSIS around argument 7, FACTOR_ANALYSIS's
// cells copied into argument 19, the raw 8 bytes of its argument 11, and the
// refusals of arguments that would be read past their end.
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Expected lists can name just these variables: render matches a pointer word against the data
// address of each one. TESTF is left out, so SetUp has to create it separately.
const char *const kVars[] = {"X",    "SEED", "W",   "FR", "COLS", "MEANS", "CNT",  "SSQ", "MEM",  "IDX",
                             "IND",  "P1",   "P2",  "GC", "GM",   "COV",   "COEF", "CLS", "PROB", "TAB",
                             "DIST", "ST",   "NM",  "C",  "VEC",  "CUM",   "COR",  "SE",  "VAL",  "UIN",
                             "EIG",  "UQ",   "ROT", "RM", "TEST", "FS",    "FC",   "IT",  "CRIT", "LOAD"};

class Multivar : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    // Giving every name an array of its own keeps the addresses distinct, which render depends on.
    // This has to run before the next two statements, which replace some of the arrays with
    // integer ones or other lengths.
    for (const char *v : kVars) run(std::string(v) + " = dblarr(9)");
    // IDX holds three different values so that a list shows where each one went: with IND as
    // argument 7, the words come out as 2 IND 5 -1.
    run("IDX = [2LL, 5LL, -1LL] & IND = lonarr(4) & COLS = lonarr(2) & MEM = lonarr(9) & CNT = lonarr(3)");
    // The -1 fill makes a store visible: a test that expects nothing to be written compares
    // against dblarr(3) - 1. TEST is for precision 5 and TESTF for precision 4, because argument
    // 19 must have the type of the call's reals.
    run("TEST = dblarr(3) - 1 & TESTF = fltarr(3) - 1 & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) {
    return render_list(c, [](const jixnum_word &w) {
      // A pointer that belongs to no listed variable is shown by its type and count. The cells
      // that FACTOR_ANALYSIS passes after 10510 are rendered this way, since argument 19 itself is
      // not in the list.
      std::string name = "tmp" + std::to_string(w.type) + ":" + std::to_string(w.count);
      for (const char *n : kVars)
        if (w.v.p == data_of(n)) name = n;
      return name;
    });
  }
};

TEST_F(Multivar, ProceduresBuildTheirLists) {
  const struct {
    const char *proc;
    int precision, last;
    // The key is the argument's position and the value is the expression passed there. An optional
    // position left out adds nothing to the list, and a switch given as 1 adds its code alone:
    // arguments 10 and 11 of DISCR_ANALYSIS become 20460 20444.
    std::map<int, std::string> args;
    const char *export_name, *list;
    // Counts the fixed words, the options and the closing 0, but not the bar that render inserts.
    // For "3 C | 14280 VAL 0" that is 2 + 3 = 5.
    size_t words;
  } cases[] = {
      // K_MEANS: argument 11 is ignored
      {"MATHSTAT_153",
       5,
       15,
       {{2, "X"}, {3, "4LL"}, {4, "9LL"}, {5, "2LL"}, {6, "SEED"}, {7, "3LL"}, {11, "'ignored'"}, {15, "MEM"}},
       "imsls_20115",
       "9 2 X 3 SEED | 15470 4 14280 MEM 0",
       10},
      {"MATHSTAT_153",
       4,
       15,
       {{2, "X"},
        {3, "4LL"},
        {4, "9LL"},
        {5, "2LL"},
        {6, "SEED"},
        {7, "3LL"},
        {8, "W"},
        {9, "FR"},
        {10, "COLS"},
        {11, "1"},
        {12, "MEANS"},
        {13, "CNT"},
        {14, "SSQ"},
        {15, "MEM"}},
       "imsls_20114",
       "9 2 X 3 SEED | 15470 4 14280 MEM 15400 W 11790 FR 15750 COLS 15740 MEANS 10670 CNT 15770 SSQ 0",
       22},
      // DISCR_ANALYSIS without options
      {"MATHSTAT_281",
       5,
       23,
       {{2, "X"}, {3, "6LL"}, {4, "4LL"}, {5, "150LL"}, {6, "3LL"}},
       "imsls_20037",
       "150 4 X 3 | 15470 6 0",
       7},
      // every option: the integers of argument 8 around A7
      {"MATHSTAT_281",
       5,
       23,
       {{2, "X"},    {3, "6LL"},   {4, "4LL"},  {5, "150LL"}, {6, "3LL"}, {7, "IND"}, {8, "IDX"},  {9, "2LL"},
        {10, "1"},   {11, "1"},    {12, "P1"},  {13, "P2"},   {14, "GC"}, {15, "GM"}, {16, "COV"}, {17, "COEF"},
        {18, "CLS"}, {19, "PROB"}, {20, "TAB"}, {21, "DIST"}, {22, "ST"}, {23, "NM"}},
       "imsls_20037",
       "150 4 X 3 | 15470 6 20443 2 IND 5 -1 13170 2 20460 20444 20445 P1 20447 P2 12100 GC 13130 GM 20300 COV "
       "20449 COEF 20451 CLS 20453 PROB 20459 TAB 20455 DIST 20457 ST 20400 NM 0",
       40},
      {"MATHSTAT_175", 5, 11, {{2, "C"}, {3, "3LL"}, {11, "VAL"}}, "imsls_20117", "3 C | 14280 VAL 0", 5},
      {"MATHSTAT_175",
       4,
       11,
       {{2, "C"},
        {3, "3LL"},
        {4, "1"},
        {5, "1"},
        {6, "VEC"},
        {7, "CUM"},
        {8, "COR"},
        {9, "99LL"},
        {10, "SE"},
        {11, "VAL"}},
       "imsls_20116",
       "3 C | 14280 VAL 15820 11030 15780 VEC 15790 CUM 15800 COR 15810 99 SE 0",
       16},
      // FACTOR_ANALYSIS: 10 (12280) before 9 (11940)
      {"MATHSTAT_137",
       5,
       24,
       {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {9, "4LL"}, {10, "1"}, {24, "LOAD"}},
       "imsls_20119",
       "3 C 1 | 14280 LOAD 12280 11940 4 0",
       9},
  };
  for (const auto &c : cases) {
    const std::string st = procedure_call(c.proc, c.precision, c.last, c.args);
    EXPECT_EQ(list_of(st, c.export_name, render), c.list) << st;
    // Reads the record left by the statement that list_of has just run; nothing is executed a
    // second time.
    const auto calls = computing_calls();
    // Without this guard calls[0] would be read from an empty vector when the procedure made no
    // call.
    if (calls.size() == 1) {
      EXPECT_EQ(calls[0].words.size(), c.words) << st;
    }
  }
}

// FACTOR_ANALYSIS with every option: 42 entries, the three cells after
// 10510 (a 64-bit integer and two reals of the precision), argument 11's
// 8 bytes as they are; the cells land in argument 19 as reals.
TEST_F(Multivar, FactorAnalysisCellsAndEveryOption) {
  for (int precision : {4, 5}) {
    // Drops the call recorded in the previous pass, which would otherwise break the check below
    // for exactly one call.
    imslrec::reset();
    imslrec::Script sc;
    // Plays the library's part by writing results through the pointers in the list. The precision
    // is captured by value, so the stored action does not depend on the loop variable.
    sc.action = [precision](const jixnum_list *l) {
      // Starting at nfixed skips the fixed words, so an integer there cannot be taken for an
      // option code. The bound i + 3 < n keeps the three words after the code inside the list.
      for (int64_t i = l->nfixed; i + 3 < l->n; ++i)
        if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 10510) {
          // The type is checked before the write because storing eight bytes in a narrower cell
          // would overrun it. A failing ASSERT here leaves only the lambda; the checks after the
          // call still run.
          ASSERT_EQ(l->w[i + 1].type, JIXNUM_T_LONG64);
          *static_cast<int64_t *>(l->w[i + 1].v.p) = 7;
          ASSERT_EQ(l->w[i + 2].type, precision == 5 ? JIXNUM_T_DOUBLE : JIXNUM_T_FLOAT);
          if (precision == 5) {
            *static_cast<double *>(l->w[i + 2].v.p) = 2.5;
            *static_cast<double *>(l->w[i + 3].v.p) = 0.125;
          } else {
            *static_cast<float *>(l->w[i + 2].v.p) = 2.5f;
            *static_cast<float *>(l->w[i + 3].v.p) = 0.125f;
          }
        }
    };
    imslrec::script(precision == 5 ? "imsls_20119" : "imsls_20118", sc);
    // The variable has to follow the precision: passing the double TEST with code 4 is one of the
    // refused cases further down.
    const std::string test = precision == 5 ? "TEST" : "TESTF";
    // Argument 11 is a double in both passes. It is not narrowed for precision 4, so the expected
    // text has d0.75 either way.
    run(procedure_call(
        "MATHSTAT_137", precision, 24,
        {{2, "C"},   {3, "3LL"},    {4, "1LL"},  {5, "99LL"},  {6, "1"},    {7, "1"},     {8, "1"},    {9, "4LL"},
         {10, "1"},  {11, "0.75d"}, {12, "UIN"}, {13, "50LL"}, {14, "8LL"}, {15, "EIG"},  {16, "UQ"},  {17, "ROT"},
         {18, "RM"}, {19, test},    {20, "FS"},  {21, "FC"},   {22, "IT"},  {23, "CRIT"}, {24, "LOAD"}}));
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u);
    // 3 fixed words, 2 for LOAD, 26 up to and including 10510 and its three cells with the
    // switches counted singly, 10 for the last four outputs and the 0 would not tally by pairs, so
    // a lost or doubled word shows up here even between the two compared stretches of text.
    EXPECT_EQ(calls[0].words.size(), 42u);
    std::string r = render(calls[0]);
    // The text stops at 10510 because the next three words address the module's own cells, whose
    // rendering differs between the precisions. The rest of the list is looked for separately.
    const std::string head =
        "3 C 1 | 14280 LOAD 12900 99 13890 13880 15240 12280 11940 4 10070 d0.75 15210 UIN 12970 50 "
        "13080 8 20015 EIG 20016 UQ 15220 ROT 11310 RM 10510 ";
    EXPECT_EQ(r.substr(0, head.size()), head) << r;
    EXPECT_NE(r.find(" 15080 FS 13430 FC 11860 IT 12690 CRIT 0"), std::string::npos) << r;
    // The integer cell arrives as a real, 7d or 7., since argument 19 is a floating array.
    // Printing both sides through the interpreter keeps the comparison free of its number format.
    EXPECT_EQ(flat("print, " + test), flat(precision == 5 ? "print, [7d, 2.5, 0.125]" : "print, [7., 2.5, 0.125]"));
  }
}

// Without argument 19 no 10510 and nothing stored; with a library error the
// cells are not copied.
TEST_F(Multivar, FactorAnalysisCellsOnlyWhenAskedAndSucceeded) {
  run(procedure_call("MATHSTAT_137", 5, 24, {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {24, "LOAD"}}));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "3 C 1 | 14280 LOAD 0");
  // TEST is not passed in this call, so it must still hold the fill from SetUp.
  EXPECT_EQ(flat("print, TEST"), flat("print, dblarr(3) - 1"));
  imslrec::reset();
  imslrec::Script sc;
  sc.type = 4;
  sc.code = 11205;
  // The integer cell is filled even though the call reports an error. If the module copied the
  // cells regardless, TEST would begin with 7 instead of -1.
  sc.action = [](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 10510) *static_cast<int64_t *>(l->w[i + 1].v.p) = 7;
  };
  imslrec::script("imsls_20119", sc);
  const std::string out =
      flat(procedure_call("MATHSTAT_137", 5, 24, {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {19, "TEST"}, {24, "LOAD"}}));
  // Only the procedure's name is looked for, as the script sets no message text of its own.
  EXPECT_NE(out.find("FACTOR_ANALYSIS"), std::string::npos) << out;
  EXPECT_EQ(flat("print, TEST"), flat("print, dblarr(3) - 1"));
}

// Arguments read as 64-bit words or copied into must be wide and long
// enough; undefined required arguments are refused; no call is made.
TEST_F(Multivar, ArgumentsReadPastTheirEndAreRefused) {
  // Each entry breaks one rule. For argument 8, [2L, 5, 1] has three elements that are too narrow,
  // and [2LL, 5LL] is wide enough but one short; IDX without argument 7 is refused too. For
  // FACTOR_ANALYSIS, 0.75 has four bytes, dblarr(2) lacks a third element, and TEST is double in a
  // single precision call. PRINC_COMP gets argument 9 without 10, and K_MEANS lacks argument 7.
  const struct {
    const char *proc;
    int precision, last;
    std::map<int, std::string> args;
    // An entry that ends after the colon fixes only which procedure refuses, not the wording.
    const char *message;
  } cases[] = {
      {"MATHSTAT_281",
       5,
       23,
       {{2, "X"}, {3, "6LL"}, {4, "4LL"}, {5, "150LL"}, {6, "3LL"}, {7, "IND"}, {8, "[2L, 5, 1]"}},
       "DISCR_ANALYSIS: argument 8 must hold three 64-bit integers"},
      {"MATHSTAT_281",
       5,
       23,
       {{2, "X"}, {3, "6LL"}, {4, "4LL"}, {5, "150LL"}, {6, "3LL"}, {7, "IND"}, {8, "[2LL, 5LL]"}},
       "DISCR_ANALYSIS: argument 8 must hold three 64-bit integers"},
      {"MATHSTAT_281",
       5,
       23,
       {{2, "X"}, {3, "6LL"}, {4, "4LL"}, {5, "150LL"}, {6, "3LL"}, {8, "IDX"}},
       "DISCR_ANALYSIS: "},
      {"MATHSTAT_137",
       5,
       24,
       {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {11, "0.75"}, {24, "LOAD"}},
       "FACTOR_ANALYSIS: argument 11 must be an 8-byte value"},
      {"MATHSTAT_137",
       5,
       24,
       {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {19, "dblarr(2)"}, {24, "LOAD"}},
       "FACTOR_ANALYSIS: "},
      {"MATHSTAT_137", 4, 24, {{2, "C"}, {3, "3LL"}, {4, "1LL"}, {19, "TEST"}, {24, "LOAD"}}, "FACTOR_ANALYSIS: "},
      {"MATHSTAT_175", 5, 11, {{2, "C"}, {3, "3LL"}, {9, "10LL"}, {11, "VAL"}}, "PRINC_COMP: "},
      {"MATHSTAT_153", 5, 15, {{2, "X"}, {3, "4LL"}, {4, "9LL"}, {5, "2LL"}, {6, "SEED"}, {15, "MEM"}}, "K_MEANS: "},
  };
  for (const auto &c : cases) expect_refused(procedure_call(c.proc, c.precision, c.last, c.args), c.message);
}

}  // namespace
