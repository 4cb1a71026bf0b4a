// The spline procedures against the recording stand-in: the export of
// each precision and mode and the order of its list, the recorded name,
// the seven result variables written from a scripted record, the record
// rebuilt from a spline structure, and the refusals of inconsistent
// precision codes, forms, dimensions and structure tags.
#include <cstring>
#include <map>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Renders pointers with their type and element count as well as their name, so a list also shows
// which precision and length were announced to the library. XY:5:10 is the variable XY passed as
// DOUBLE with 2 * 5 elements.
class Spline : public Session {
 protected:
  static std::string render(const imslrec::Call &c) {
    static const char *const names[] = {"XY", "F",  "XO", "YO", "SUR", "X",  "Y",  "Z",   "KX",  "KY", "WX", "WY",
                                        "E1", "E2", "L1", "L2", "R1",  "R2", "W2", "LAM", "CON", "P",  "V",  "K"};
    return render_list(c, [&](const jixnum_word &w) {
      // Stays as ptr when no variable in the table has this address, so a temporary copy passed in
      // place of the variable's own data shows up as a difference.
      std::string name = "ptr";
      for (const char *n : names)
        if (w.v.p == data_of(n)) name = n;
      return name + ':' + std::to_string(w.type) + ':' + std::to_string(w.count);
    });
  }
};

// Runs the same statement in both precisions. The grid result is passed by its own address under
// 10260, with 3 * 4 = 12 elements, so the library writes straight into SUR.
TEST_F(Spline, ScatteredInterpolationBuildsItsList) {
  const struct {
    const char *precision, *make, *export_name, *list;
  } cases[] = {
      {"5L", "XY = dblarr(2, 5) & F = dblarr(5) & XO = dblarr(3) & YO = dblarr(4) & SUR = dblarr(4, 3)",
       "imsl_20079", "5 XY:5:10 F:5:5 3 4 XO:5:3 YO:5:4 | 10260 SUR:5:12 0"},
      {"4L", "XY = fltarr(2, 5) & F = fltarr(5) & XO = fltarr(3) & YO = fltarr(4) & SUR = fltarr(4, 3)",
       "imsl_20078", "5 XY:4:10 F:4:5 3 4 XO:4:3 YO:4:4 | 10260 SUR:4:12 0"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    // The variables are made anew in the type that belongs to the precision code; the type number
    // in the rendered list, 5 for DOUBLE and 4 for FLOAT, depends on it.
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

// Arguments are counted from 0, starting with the precision code, which makes the undefined u
// number 8. Everything else is valid, so the refusal can only come from that one argument.
TEST_F(Spline, ScatteredInterpolationNeedsEveryArgument) {
  run("s = 7LL & XY = dblarr(2, 5) & F = dblarr(5) & XO = dblarr(3) & YO = dblarr(4) & SUR = dblarr(4, 3)");
  imslrec::reset();
  const std::string out = run("MATHSTAT_185, 5L, s, XY, F, XO, YO, 5LL, 3LL, u, SUR");
  EXPECT_TRUE(computing_calls().empty()) << out;
  EXPECT_NE(out.find("SCAT2DINTERP: argument 8 must be defined"), std::string::npos) << out;
}

}  // namespace

namespace {

using imsltest::Session;

// A record as the library hands it out: seven slots over arrays of this
// fixture.
struct FakeRecord {
  // The last slot is spare and stays 0. The other slots hold addresses of members of this same
  // object, so a copy would still point into the original: pass it by reference and keep it alive
  // while a script can return it.
  int64_t slots[8] = {};
  // For one dimension the second entry of each array is left unset, so it must not be read.
  int64_t order[2], ncoef[2], nseq[2];
  // These sizes bound what a test may ask for: at most 32 knots in each dimension and 64
  // coefficients.
  double seq0[32] = {}, seq1[32] = {}, coef0[64] = {};
  double *seq[2] = {seq0, seq1};
  double *coef[1] = {coef0};
  // The lists are copied without a length check, so give each of them d values and no more than
  // two.
  FakeRecord(int64_t d, std::initializer_list<int64_t> k, std::initializer_list<int64_t> nc,
             std::initializer_list<int64_t> ns) {
    std::copy(k.begin(), k.end(), order);
    std::copy(nc.begin(), nc.end(), ncoef);
    std::copy(ns.begin(), ns.end(), nseq);
    slots[0] = d;
    slots[1] = 1;
    slots[2] = reinterpret_cast<intptr_t>(order);
    slots[3] = reinterpret_cast<intptr_t>(ncoef);
    slots[4] = reinterpret_cast<intptr_t>(nseq);
    // This slot leads to a table of pointers, one for each dimension, unlike the three before it,
    // which lead directly to the counts. The next slot works the same way with a single entry.
    slots[5] = reinterpret_cast<intptr_t>(seq);
    slots[6] = reinterpret_cast<intptr_t>(coef);
    // The first sequence counts from 0 and the second from 100, so the place where one ends and
    // the other begins can be seen in a joined result.
    for (int i = 0; i < 32; ++i) seq0[i] = i, seq1[i] = 100 + i;
    for (int i = 0; i < 64; ++i) coef0[i] = 0.5 * i;
  }
};

// Makes the export return the address of r.slots. Only the address is stored, so r must live until
// the statement has run; frees_of later looks for the same address.
void hand_out(const std::string &export_name, FakeRecord &r) {
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_ptr(r.slots, JIXNUM_T_UNDEF, -1);
  imslrec::script(export_name, s);
}

// Common ground of the tests for procedures that work with spline records. Their results come back
// through a record which the procedure has to copy out and release, hence the helpers for counting
// releases apart from computing calls.
class SplineFits : public Session {
 protected:
  // The computing calls but the freeing of records.
  static std::vector<imslrec::Call> computing_calls() {
    // Hides the base version, which counts the releases too; without this a procedure that makes
    // one call and frees its record would seem to make two.
    std::vector<imslrec::Call> out;
    for (const imslrec::Call &c : Session::computing_calls())
      if (c.name != "imsl_free_allocated_memory") out.push_back(c);
    return out;
  }
  // Compares the address and not just the number of releases, so freeing some other block does not
  // pass for freeing this record.
  static size_t frees_of(const void *record) {
    size_t n = 0;
    for (const imslrec::Call &c : imslrec::calls_of("imsl_free_allocated_memory"))
      if (c.words[0].v.p == record) ++n;
    return n;
  }
  static std::string render(const imslrec::Call &c) {
    static const char *const names[] = {"X",  "Y",  "Z",  "KX", "KY",  "WX",  "WY", "E1", "E2", "L1",
                                        "L2", "R1", "R2", "W2", "LAM", "CON", "P",  "V",  "K",  "T"};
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
        out << name;
      } else if (w.kind == JIXNUM_DBL) {
        // The letter in front keeps the kinds apart: a DOUBLE 3 prints as d3, a FLOAT 3 as f3 and
        // an integer 3 as plain 3.
        out << "d" << w.v.d;
      } else if (w.kind == JIXNUM_FLT) {
        out << "f" << w.v.f;
      } else {
        out << "kind" << w.kind;
      }
    }
    return out.str();
  }
  void SetUp() override {
    Session::SetUp();
    // L1 and R1, and L2 and R2 on the lines below, are scalars, yet the lists show them by name
    // because they are passed by the address of their value.
    run("s = 7LL & X = dblarr(6) & Y = dblarr(6) & Z = dblarr(36) & KX = dblarr(10) & KY = dblarr(10)");
    run("WX = dblarr(6) & WY = dblarr(6) & E1 = dblarr(2) & E2 = dblarr(2) & L1 = 1LL & L2 = 0d & R1 = 2LL");
    run("R2 = 0d & W2 = dblarr(6) & LAM = dblarr(1) & CON = dblarr(10) & P = dblarr(4) & V = dblarr(4)");
    // Leaves the test with an empty record of calls, whatever the statements above caused.
    imslrec::reset();
  }
  // MATHSTAT_113 with the given arguments (by position; unset are u).
  static std::string call113(const std::map<int, std::string> &given) {
    // Written out position by position because the procedure takes 38 arguments, numbered 0 to 37,
    // and a test sets only a few of them.
    std::string st = "MATHSTAT_113";
    for (int k = 0; k <= 37; ++k) {
      auto it = given.find(k);
      // A value from the map wins. Otherwise positions 31 to 37 get the variables o31 to o37,
      // where the results can be read afterwards, and lower positions get the undefined variable
      // u.
      st += ", " + (it != given.end() ? it->second : (k >= 31 ? "o" + std::to_string(k) : std::string("u")));
    }
    return run(st);
  }
};

// Argument 29 is the mode and argument 26 the number of dimensions, and together they pick the
// export: mode 0 in one dimension gives imsl_20041, mode 3 in two gives imsl_20059. The order of
// options is fixed by the procedure, not by argument numbers.
TEST_F(SplineFits, ModesBuildTheirLists) {
  const std::map<int, std::string> base1 = {{0, "5L"},  {1, "s"},    {2, "X"},          {3, "Y"},
                                            {5, "6LL"}, {26, "1LL"}, {28, "'CSINTERP'"}};
  // Compared with the first base it adds the data Z and a second size, and leaves argument 26 for
  // each row to set.
  const std::map<int, std::string> base2 = {{0, "5L"}, {1, "s"},   {2, "X"},   {3, "Y"},
                                            {4, "Z"},  {5, "6LL"}, {6, "6LL"}, {28, "'BS2D'"}};
  // Takes the map by value, so the base is not altered. Assigning through the index replaces a key
  // that already exists, which insert would not do; the single-precision call at the end relies on
  // this to turn 5L into 4L.
  auto with = [](std::map<int, std::string> m, std::initializer_list<std::pair<const int, std::string>> more) {
    for (const auto &p : more) m[p.first] = p.second;
    return m;
  };
  // In the first row code 10141 appears twice, for WX near the front and for W2 near the end, so a
  // comparison by set of codes would not be enough. In the smoothing row the parameter 3LL stays
  // an integer in the list, while 0.25d in the first row stays a double.
  const struct {
    const char *label;
    std::map<int, std::string> args;
    const char *export_name, *list;
  } cases[] = {
      {"cubic, every option in order",
       with(base1, {{29, "0LL"},
                    {9, "KX"},
                    {12, "WX"},
                    {16, "1"},
                    {11, "E1"},
                    {21, "1"},
                    {19, "L1"},
                    {20, "L2"},
                    {17, "R1"},
                    {18, "R2"},
                    {23, "0.25d"},
                    {22, "1"},
                    {24, "W2"},
                    {25, "LAM"}}),
       "imsl_20041",
       "6 X Y | 10035 KX 10141 WX 10143 10145 E1 10030 11009 L1 L2 11010 R1 R2 10149 d0.25 10029 10141 W2 11012 LAM "
       "0"},
      // no 10036 without argument 30, even with argument 7
      {"order without knot form", with(base1, {{29, "1LL"}, {7, "3LL"}, {14, "4LL"}}), "imsl_20043", "6 X Y 4 | 0"},
      {"order with knot form", with(base1, {{29, "2LL"}, {7, "3LL"}, {30, "1"}}), "imsl_20051", "6 X Y | 10036 3 0"},
      {"least squares", with(base1, {{29, "4LL"}, {7, "3LL"}, {14, "5LL"}, {30, "1"}, {12, "WX"}, {11, "E1"}}),
       "imsl_20067", "6 X Y 5 | 10036 3 10141 WX 10145 E1 0"},
      {"smoothing with an integer parameter", with(base1, {{29, "6LL"}, {23, "3LL"}}), "imsl_20077",
       "6 X Y | 10149 3 0"},
      {"two dimensions",
       with(base2, {{26, "2LL"},
                    {29, "3LL"},
                    {7, "3LL"},
                    {8, "2LL"},
                    {30, "1"},
                    {9, "KX"},
                    {10, "KY"},
                    {12, "WX"},
                    {13, "WY"}}),
       "imsl_20059", "6 X 6 Y Z | 10036 3 2 10035 KX KY 10141 WX WY 0"},
      // a selector neither 1 nor 2: the 2-D layout without second values
      {"selector 3",
       with(base2,
            {{26, "3LL"}, {29, "5LL"}, {14, "4LL"}, {15, "5LL"}, {9, "KX"}, {10, "KY"}, {12, "WX"}, {13, "WY"}}),
       "imsl_20065", "6 X 6 Y Z 4 5 | 10035 KX 10141 WX 0"},
  };
  for (const auto &c : cases) {
    // Adds the label to each failure, since the statement itself is long and differs between rows
    // in a few positions only.
    SCOPED_TRACE(c.label);
    imslrec::reset();
    const std::string out = call113(c.args);
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 1u) << out;
    EXPECT_EQ(calls[0].name, c.export_name);
    EXPECT_EQ(render(calls[0]), c.list);
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
  }
  // single precision: the single export of the row
  imslrec::reset();
  call113(with(base1, {{0, "4L"}, {29, "6LL"}}));
  // Must hold before the first call is indexed. The single export imsl_20076 stands one below the
  // double one, imsl_20077, expected for the same mode above.
  ASSERT_EQ(computing_calls().size(), 1u);
  EXPECT_EQ(computing_calls()[0].name, "imsl_20076");
}

// The name is visible only in messages, so the test provokes them: first a scripted fatal error
// with a text and an empty name, then refusals that carry the name in front.
TEST_F(SplineFits, NameComesFromArgument28) {
  const std::map<int, std::string> base = {{0, "5L"},  {1, "s"},    {2, "X"},   {3, "Y"},
                                           {5, "6LL"}, {26, "1LL"}, {29, "0LL"}};
  // Changes a single argument of a copy of base. Rows that need two changes use a lambda called on
  // the spot.
  auto with = [&](int k, const std::string &v) {
    auto m = base;
    m[k] = v;
    return m;
  };
  // the recorded name is the text; an empty one records an empty name
  imslrec::script("imsl_20041", {JIXNUM_ERR_FATAL, 3101, "scripted", false, {}, nullptr, 1});
  // The error text shows the name with the prefix IMSL_ in front.
  EXPECT_NE(call113(with(28, "'MYSPLINE'")).find("IMSL_MYSPLINE"), std::string::npos);
  imslrec::reset();
  imslrec::script("imsl_20041", {JIXNUM_ERR_FATAL, 3101, "scripted", false, {}, nullptr, 1});
  const std::string empty = call113(with(28, "''"));
  // With an empty name the prefix is followed directly by the colon, so the call is reported
  // without falling back on another name.
  EXPECT_NE(empty.find("IMSL_: "), std::string::npos) << empty;
  // a name that is no string, a mode outside the table, other precision
  // codes: refused before any call
  const struct {
    // The first row has no usable name, so its message begins with MATHSTAT_113. Mode 7 is the
    // first value past the table, and code 6, which the sparse procedures accept, is refused here.
    std::map<int, std::string> args;
    const char *message;
  } refused[] = {
      {with(28, "5"), "MATHSTAT_113: argument 28 must be the routine's name (a string)"},
      {[&] {
         auto m = with(28, "'FIT'");
         m[29] = "7LL";
         return m;
       }(),
       "FIT: the mode must lie in 0 .. 6"},
      {[&] {
         auto m = with(28, "'FIT'");
         m[0] = "6L";
         return m;
       }(),
       "FIT: the precision code must be 4 or 5"},
  };
  for (const auto &r : refused) {
    imslrec::reset();
    const std::string got = call113(r.args);
    EXPECT_TRUE(computing_calls().empty()) << got;
    EXPECT_NE(got.find(r.message), std::string::npos) << got;
    // A refusal must also leave the ring at its starting position, or the next statement would
    // begin with an entry left over.
    EXPECT_EQ(imsl::ring_index(), 0);
  }
}

// Follows a record into the seven output variables: o31 and o32 take the first two slots, o33 to
// o35 the orders and the two sets of counts, o36 the sequences and o37 the coefficients.
TEST_F(SplineFits, ResultsAreWrittenFromTheRecord) {
  const std::map<int, std::string> args = {{0, "5L"},  {1, "s"},    {2, "X"},      {3, "Y"},
                                           {5, "6LL"}, {26, "1LL"}, {28, "'FIT'"}, {29, "0LL"}};
  // breakpoint form: the coefficient vector has the first count (12), not
  // a product
  FakeRecord bp(1, {4}, {12}, {4});
  hand_out("imsl_20041", bp);
  call113(args);
  EXPECT_EQ(frees_of(bp.slots), 1u);
  EXPECT_EQ(flat("print, o31, o32, o33, o34, o35"), flat("print, 1LL, 1LL, [4LL], [12LL], [4LL]"));
  // With the filling rule of FakeRecord, element 3 of the sequence is 3 and coefficient 11 is 0.5
  // * 11 = 5.5, so the last coefficient is checked as well.
  EXPECT_EQ(flat("print, n_elements(o36), n_elements(o37), size(o37, /type), o36[3], o37[11]"),
            flat("print, 4L, 12L, 5L, 3d, 5.5d"));
  // knot form in two dimensions: the sequences one after the other, the
  // coefficients the product of the counts
  FakeRecord kf(2, {3, 2}, {4, 5}, {7, 7});
  hand_out("imsl_20059", kf);
  auto two = args;
  two[4] = "Z";
  two[6] = "6LL";
  two[26] = "2LL";
  two[29] = "3LL";
  two[30] = "1";
  call113(two);
  EXPECT_EQ(flat("print, o31, o33, o34, o35"), flat("print, 2LL, [3LL, 2LL], [4LL, 5LL], [7LL, 7LL]"));
  // Two sequences of 7 make 14 values: index 6 is the last of the first sequence and index 7, with
  // 100, the first of the second. The coefficients number 4 * 5 = 20.
  EXPECT_EQ(flat("print, n_elements(o36), o36[6], o36[7], n_elements(o37)"), flat("print, 14L, 6d, 100d, 20L"));
  // a library error leaves the outputs as they were; the record is freed
  run("o31 = -1");
  imslrec::reset();
  FakeRecord again(1, {4}, {12}, {4});
  // Combines a fatal error with a returned record, the case in which a return straight after the
  // error would leave the record unreleased.
  imslrec::Script failing{JIXNUM_ERR_FATAL, 3101, "scripted", true, jixnum_ptr(again.slots, JIXNUM_T_UNDEF, -1),
                          nullptr,          1};
  imslrec::script("imsl_20041", failing);
  call113(args);
  EXPECT_EQ(flat("print, o31"), flat("print, -1"));
  EXPECT_EQ(frees_of(again.slots), 1u);
}

// Covers two procedures: one that returns a record through its last seven arguments, and one that
// has its result written directly into KX and so needs no record.
TEST_F(SplineFits, ConstrainedAndKnotListsAndResult) {
  // The counts agree with each other for the knot form: order 4 plus 6 coefficients makes 10
  // knots, the lengths expected of c7 and c6.
  FakeRecord kf(1, {4}, {6}, {10});
  hand_out("imsl_20087", kf);
  run("MATHSTAT_123, 5L, s, X, Y, 6LL, 6LL, CON, 2LL, 1LL, WX, 4LL, KX, c1, c2, c3, c4, c5, c6, c7");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "6 X Y 6 2 CON | 11080 1 10036 4 10035 KX 10141 WX 0");
  EXPECT_EQ(flat("print, c1, c3, c4, n_elements(c6), n_elements(c7)"), flat("print, 1LL, [4LL], [6LL], 10L, 6L"));
  imslrec::reset();
  // The knot vector KX is named right after 10260, and the codes for order, 20 and the final
  // switch follow. The call list was reset above, so one call is expected again.
  run("MATHSTAT_114, 4L, s, X, 6LL, 3LL, 1, 20LL, KX");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "imsl_20052");
  EXPECT_EQ(render(calls[0]), "6 X | 10260 KX 10036 3 10148 20 10037 0");
}

// Spline structures as the language makes them.
const char *const kStruct1 =
    "sp = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: dindgen(9), COEF: dindgen(5) + 10}";
// Both dimensions share one KNOTS array: 3 + 4 = 7 knots, then 2 + 3 = 5, twelve in all. The 4 * 3
// = 12 coefficients run from 50 to 61, values that FakeRecord does not put at the same places.
const char *const kStruct2 =
    "sp2 = {ORDER: [3LL, 2LL], NUM_COEF: [4LL, 3LL], NUM_KNOTS: [7LL, 5LL], KNOTS: dindgen(12), COEF: dindgen(12) + "
    "50}";

// Passing a structure takes two library calls: imsl_20049 provides an empty record, which the
// procedure fills from the tags, and a second export works on it. Since the scripted record
// belongs to the test, what was written into it can be inspected after the statement.
TEST_F(SplineFits, StructuresBecomeRecords) {
  run(kStruct1);
  run(kStruct2);
  // the record made for the structure is filled from its tags: the second
  // knot sequence starts after the first one's count
  FakeRecord r1(1, {4}, {5}, {9}), r2(2, {3, 2}, {4, 3}, {7, 5});
  hand_out("imsl_20049", r1);
  run("MATHSTAT_190, 5L, s, P, sp, u, 4LL, u, 1LL, u, 1LL, 0LL, V");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "imsl_20049");
  EXPECT_EQ(calls[1].name, "imsl_20055");
  EXPECT_EQ(r1.seq0[8], 8.0);
  // The constructor had left 2.0 here, so 14.0 shows that the COEF tag, 10 + 4, was copied in.
  EXPECT_EQ(r1.coef0[4], 14.0);
  // 2-D: the export of two dimensions whatever the form, knot form
  imslrec::reset();
  hand_out("imsl_20049", r2);
  run("MATHSTAT_190, 5L, s, P, V, sp2, 4LL, 4LL, 0LL, 1LL, 2LL, 1LL, Z");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].name, "imsl_20061");
  // The constructor's 100 has been replaced by element 7 of KNOTS, the first one behind the seven
  // knots of the first dimension. The last knot, element 11, arrives at seq1[4].
  EXPECT_EQ(r2.seq1[0], 7.0);
  EXPECT_EQ(r2.seq1[4], 11.0);
  EXPECT_EQ(r2.coef0[11], 61.0);
  // A record made only for the duration of the call must be released by the procedure itself,
  // exactly once.
  EXPECT_EQ(frees_of(r2.slots), 1u);
  // SPINTEG: the breakpoint and knot exports of one dimension, the 2-D one
  const struct {
    const char *statement, *make, *integral;
  } integrals[] = {
      {"MATHSTAT_189, 5L, s, 0d, 1d, sp, u, u, 1LL, 0LL, r", "imsl_20049", "imsl_20057"},
      {"MATHSTAT_189, 4L, s, 0d, 1d, spf, u, u, 1LL, 0LL, r", "imsl_20048", "imsl_20056"},
      {"MATHSTAT_189, 5L, s, 0d, 1d, 0d, 1d, sp2, 2LL, 1LL, r", "imsl_20049", "imsl_20063"},
  };
  // The single-precision row needs FLOAT knots and coefficients, because the tag types are checked
  // against the precision code.
  run("spf = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: findgen(9), COEF: findgen(5)}");
  for (const auto &c : integrals) {
    SCOPED_TRACE(c.statement);
    imslrec::reset();
    // One shape serves each row, the two-dimensional one included: both sequence arrays always
    // exist and have room for 32 values, and coef0 for 64.
    FakeRecord r(1, {4}, {5}, {9});
    hand_out(c.make, r);
    imslrec::Script v;
    v.has_result = true;
    v.result = jixnum_dbl(2.5);
    imslrec::script(c.integral, v);
    run("r = 0d");
    run(c.statement);
    calls = computing_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, c.make);
    EXPECT_EQ(calls[1].name, c.integral);
  }
}

// Each structure that is built here breaks one rule and keeps the others, so the message
// identifies the check. With NUM_KNOTS 8 the nine knots present are enough, but ORDER + NUM_COEF
// is 4 + 5 = 9, so the count itself is refused.
TEST_F(SplineFits, StructuresAndFormsAreChecked) {
  // The rows with sq = sp start from this valid structure and put the fault in the arguments: 11
  // dimensions, a form of 2 or 3, or a precision code of 6.
  run(kStruct1);
  const struct {
    const char *make, *statement, *message;
  } cases[] = {
      {"sq = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], COEF: dindgen(5)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V", "Tag name KNOTS is undefined for structure"},
      {"sq = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: findgen(9), COEF: dindgen(5)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V",
       "SPVALUE: the tag KNOTS must be of type DOUBLE"},
      {"sq = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: dindgen(8), COEF: dindgen(5)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V",
       "SPVALUE: the tag KNOTS has fewer elements than its counts ask"},
      {"sq = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: dindgen(9), COEF: dindgen(4)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V",
       "SPVALUE: the tag COEF has fewer elements than its counts ask"},
      {"sq = {ORDER: [4L], NUM_COEF: [5LL], NUM_KNOTS: [9LL], KNOTS: dindgen(9), COEF: dindgen(5)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V",
       "SPVALUE: the tag ORDER must be of type LONG64"},
      {"sq = {ORDER: [4LL], NUM_COEF: [5LL], NUM_KNOTS: [8LL], KNOTS: dindgen(9), COEF: dindgen(5)}",
       "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 0LL, V",
       "SPVALUE: NUM_KNOTS must be at least ORDER + NUM_COEF"},
      {"sq = sp", "MATHSTAT_190, 5L, s, P, V, sq, 4LL, 4LL, 1LL, 1LL, 11LL, 0LL, V",
       "SPVALUE: a spline structure has 1 or 2 domain dimensions"},
      {"sq = sp", "MATHSTAT_190, 5L, s, P, sq, u, 4LL, u, 1LL, u, 1LL, 2LL, V",
       "SPVALUE: the form must be 0 (knots) or 1 (breakpoints)"},
      {"sq = sp", "MATHSTAT_189, 5L, s, 0d, 1d, sq, u, u, 1LL, 3LL, V", "SPINTEG: the form must be 0 (knots) or 1"},
      {"sq = sp", "MATHSTAT_189, 6L, s, 0d, 1d, sq, u, u, 1LL, 0LL, V",
       "SPINTEG: the precision code must be 4 or 5"},
      {"sq = sp", "MATHSTAT_123, 9L, s, X, Y, 6LL, 6LL, CON, 2LL, 1LL, WX, 4LL, KX, c1, c2, c3, c4, c5, c6, c7",
       "CONLSQ: the precision code must be 4 or 5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    // Builds the structure before the reset, so that only the calls of the tested statement are
    // counted.
    run(c.make);
    imslrec::reset();
    const std::string out = flat(c.statement);
    // Not even the export that provides the empty record may have been called, so the checks must
    // come before it and a refusal leaves no record to release.
    EXPECT_TRUE(computing_calls().empty()) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(imsl::ring_index(), 0);
  }
}

}  // namespace
