// The Faure-sequence procedures against the recording stand-in: the base
// check and digit count of MATHSTAT_313 (no frame, no call), FAURE_INIT's
// list and the copy of the nine state fields out of the library's record
// (which is freed), FAURE_NEXT_PT's record rebuilt from the variables, one
// call per point, the fields written back (not after a fatal error, and
// unchanged when no point is asked for), and the refusals of variables
// that cannot hold the state.
#include <cstring>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

struct Record {
  int64_t f0;
  int64_t *coord;
  int64_t dim;
  int64_t digits;
  int64_t f32;
  int64_t *index_digits;
  int64_t *pascal;
  int64_t *work;
  double scale;
};

class FaureProcedures : public Session {
 protected:
  // The state variables of a sequence of dimension 2 with 3 digits.
  static void make_state() {
    run("s = 7LL & f0 = 0LL & c = lon64arr(6) & f16 = 0LL & f24 = 0LL & f32 = 0LL & dg = lon64arr(3) & "
        "pm = lon64arr(9) & wk = lon64arr(12) & sc = 0d & k = 0LL & pts = dblarr(2, 4)");
  }
  static std::vector<int64_t> longs(const std::string &name, size_t n) {
    std::vector<int64_t> v(n);
    std::memcpy(v.data(), data_of(name), n * sizeof(int64_t));
    return v;
  }
};

TEST_F(FaureProcedures, BaseCheckAndDigitCount) {
  const struct {
    const char *d, *base;
    int64_t digits;  // -1: the base is refused, the count left at 99
  } cases[] = {
      {"1", "2", 30}, {"3", "3", 19}, {"8", "11", 8}, {"8", "u", 8},  {"1", "u", 30}, {"2", "u", 30},
      {"24", "u", 6}, {"3", "u", 19}, {"2", "4", -1}, {"6", "5", -1}, {"1", "1", -1}, {"5", "9", -1},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run("nd = 99LL & bad = 0L");
    const int64_t ring = imsl::ring_index();
    const std::string out = run(std::string("MATHSTAT_313, ") + c.d + "LL, " + c.base + ", nd, bad");
    const std::string label = std::string(c.d) + " " + c.base;
    EXPECT_EQ(out, "") << label;
    EXPECT_TRUE(computing_calls().empty()) << label;
    EXPECT_EQ(imsl::ring_index(), ring) << label;
    EXPECT_EQ(number("print, nd"), c.digits < 0 ? 99 : c.digits) << label;
    EXPECT_EQ(number("print, bad"), c.digits < 0 ? -1 : 0) << label;
  }
  // without a base, 8 is odd-stepped to 9 (not prime) and then 11
  run("nd = 0LL & bad = 0L");
  run("MATHSTAT_313, 9LL, u, nd, bad");
  EXPECT_EQ(number("print, nd"), 8);
  // outputs that cannot hold what is stored are refused
  for (const char *statement : {"MATHSTAT_313, 3LL, u, 0L, bad", "MATHSTAT_313, 3LL, 4LL, 0LL, 0LL"}) {
    const std::string out = flat(statement);
    EXPECT_NE(out.find("MATHSTAT_313: argument"), std::string::npos) << statement << "\n" << out;
  }
}

TEST_F(FaureProcedures, InitPassesItsListAndCopiesTheRecord) {
  make_state();
  int64_t coord[6] = {1, 2, 0, 1, 2, 2}, digits[3] = {2, 1, 0}, pascal[9] = {1, 1, 1, 0, 1, 2, 0, 0, 1};
  int64_t work[12];
  for (int i = 0; i < 12; ++i) work[i] = 100 + i;
  Record rec{3, coord, 2, 3, 5, digits, pascal, work, 1.0 / 3};
  const struct {
    const char *base, *skip, *list;
  } cases[] = {
      {"3LL", "5LL", "2 | 40017 5 40016 3 0"},
      {"u", "5LL", "2 | 40017 5 0"},
      {"3LL", "u", "2 | 40016 3 0"},
      {"u", "u", "2 | 0"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    imslrec::Script sc;
    sc.has_result = true;
    sc.result = jixnum_ptr(&rec, JIXNUM_T_UNDEF, -1);
    imslrec::script("imsls_20451", sc);
    run("s = 7LL & n = 2LL");
    const std::string statement = std::string("MATHSTAT_314, s, n, ") + c.base + ", " + c.skip +
                                  ", f0, c, f24, f32, dg, pm, wk, sc";
    const std::string out = run(statement);
    EXPECT_EQ(out, "") << statement;
    auto calls = computing_calls();
    ASSERT_EQ(calls.size(), 2u) << statement;
    EXPECT_EQ(calls[0].name, "imsls_20451");
    EXPECT_EQ(render_list(calls[0], [](const jixnum_word &) { return "p"; }), c.list) << statement;
    // the record is freed
    EXPECT_EQ(calls[1].name, "imsls_20452");
    ASSERT_GE(calls[1].words.size(), 1u);
    EXPECT_EQ(calls[1].words[0].v.p, &rec);
    EXPECT_EQ(number("print, s"), 0);
    EXPECT_EQ(number("print, n"), 2);
  }
  EXPECT_EQ(number("print, f0"), 3);
  EXPECT_EQ(number("print, f24"), 3);
  EXPECT_EQ(number("print, f32"), 5);
  EXPECT_EQ(longs("c", 6), std::vector<int64_t>(coord, coord + 6));
  EXPECT_EQ(longs("dg", 3), std::vector<int64_t>(digits, digits + 3));
  EXPECT_EQ(longs("pm", 9), std::vector<int64_t>(pascal, pascal + 9));
  EXPECT_EQ(longs("wk", 12), std::vector<int64_t>(work, work + 12));
  double scale = 0;
  std::memcpy(&scale, data_of("sc"), sizeof scale);
  EXPECT_EQ(scale, 1.0 / 3);
}

TEST_F(FaureProcedures, InitRefusesVariablesThatCannotHoldTheState) {
  int64_t coord[6] = {}, digits[3] = {}, pascal[9] = {}, work[12] = {};
  Record rec{3, coord, 2, 3, 5, digits, pascal, work, 1.0 / 3};
  const char *const statements[] = {
      // too few elements for n x F24, for F24 x F24, of another type
      "MATHSTAT_314, s, 2LL, u, u, f0, lon64arr(5), f24, f32, dg, pm, wk, sc",
      "MATHSTAT_314, s, 2LL, u, u, f0, c, f24, f32, dg, lon64arr(8), wk, sc",
      "MATHSTAT_314, s, 2LL, u, u, f0, c, f24, f32, dg, pm, wk, 0.0",
      "MATHSTAT_314, s, 2LL, u, u, f0, lonarr(6), f24, f32, dg, pm, wk, sc",
      // no dimension
      "MATHSTAT_314, s, u, u, u, f0, c, f24, f32, dg, pm, wk, sc",
  };
  for (const char *statement : statements) {
    make_state();
    imslrec::reset();
    imslrec::Script sc;
    sc.has_result = true;
    sc.result = jixnum_ptr(&rec, JIXNUM_T_UNDEF, -1);
    imslrec::script("imsls_20451", sc);
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(statement);
    EXPECT_NE(out.find("FAURE_INIT: argument"), std::string::npos) << statement << "\n" << out;
    EXPECT_EQ(imsl::ring_index(), ring) << statement;
    // a record that was made is freed all the same
    const auto calls = computing_calls();
    if (!calls.empty()) {
      ASSERT_EQ(calls.size(), 2u) << statement;
      EXPECT_EQ(calls[1].name, "imsls_20452") << statement;
    }
  }
}

TEST_F(FaureProcedures, NextPointRebuildsTheRecordAndWritesBack) {
  make_state();
  run("f0 = 3LL & f16 = 2LL & f24 = 3LL & f32 = 5LL & sc = 1d/3 & dg = [2LL, 1, 0]");
  // the stand-in advances the index and checks the record it receives
  std::vector<Record> seen;
  imslrec::Script sc;
  sc.times = -1;
  sc.action = [&](const jixnum_list *l) {
    auto *r = static_cast<Record *>(l->w[0].v.p);
    seen.push_back(*r);
    r->f32 += 1;
    r->index_digits[0] = 7;
  };
  imslrec::script("imsls_20454", sc);
  run("MATHSTAT_315, 5L, s, 3L, k, f0, c, f16, f24, f32, dg, pm, wk, sc, pts");
  const auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 3u);
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].name, "imsls_20454");
    EXPECT_EQ(render_words(calls[i], {"k"}, "p"), "p | 14280 p 40018 k 0");
    EXPECT_EQ(calls[i].words[2].v.p, static_cast<char *>(data_of("pts")) + i * 2 * sizeof(double)) << i;
    EXPECT_EQ(seen[i].f0, 3);
    EXPECT_EQ(seen[i].dim, 2);
    EXPECT_EQ(seen[i].digits, 3);
    EXPECT_EQ(seen[i].f32, 5 + static_cast<int64_t>(i));
    EXPECT_EQ(seen[i].scale, 1.0 / 3);
    EXPECT_EQ(static_cast<void *>(seen[i].coord), data_of("c"));
    EXPECT_EQ(static_cast<void *>(seen[i].index_digits), data_of("dg"));
    EXPECT_EQ(static_cast<void *>(seen[i].pascal), data_of("pm"));
    EXPECT_EQ(static_cast<void *>(seen[i].work), data_of("wk"));
  }
  EXPECT_EQ(number("print, f32"), 8);
  EXPECT_EQ(longs("dg", 3), std::vector<int64_t>({7, 1, 0}));
  EXPECT_EQ(number("print, s"), 0);

  // single precision: the other export, points 4 bytes apart
  imslrec::reset();
  run("ptf = fltarr(2, 2)");
  run("MATHSTAT_315, 4L, s, 2L, k, f0, c, f16, f24, f32, dg, pm, wk, sc, ptf");
  auto single = computing_calls();
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[1].name, "imsls_20453");
  EXPECT_EQ(single[1].words[2].v.p, static_cast<char *>(data_of("ptf")) + 2 * sizeof(float));

  // no point asked for: no call, the fields written back as they were
  for (const char *count : {"0L", "-3L"}) {
    imslrec::reset();
    run("f32 = 11LL");
    run(std::string("MATHSTAT_315, 5L, s, ") + count + ", k, f0, c, f16, f24, f32, dg, pm, wk, sc, pts");
    EXPECT_TRUE(computing_calls().empty()) << count;
    EXPECT_EQ(number("print, f32"), 11) << count;
    EXPECT_EQ(number("print, f0"), 3) << count;
  }
}

TEST_F(FaureProcedures, NextPointWritesNothingBackAfterAFatalError) {
  make_state();
  run("f0 = 3LL & f16 = 2LL & f24 = 3LL & f32 = 5LL & sc = 1d/3");
  imslrec::Script sc;
  sc.times = -1;
  sc.type = JIXNUM_ERR_FATAL;
  sc.code = 65112;
  sc.action = [](const jixnum_list *l) { static_cast<Record *>(l->w[0].v.p)->f32 = 99; };
  imslrec::script("imsls_20454", sc);
  const int64_t ring = imsl::ring_index();
  const std::string out = run("MATHSTAT_315, 5L, s, 4L, k, f0, c, f16, f24, f32, dg, pm, wk, sc, pts");
  EXPECT_NE(out.find("FAURE_NEXT_PT"), std::string::npos) << out;
  // the loop stops at the first fatal error
  EXPECT_EQ(computing_calls().size(), 1u);
  EXPECT_EQ(number("print, f32"), 5);
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(FaureProcedures, NextPointRefusesStatesThatDoNotFit) {
  const char *const cases[][2] = {
      // the arrays shorter than the fields say, or the points
      {"c = lon64arr(5)", "argument 5"},
      {"dg = lon64arr(2)", "argument 9"},
      {"pm = lon64arr(8)", "argument 10"},
      {"wk = lon64arr(11)", "argument 11"},
      {"pts = dblarr(7)", "argument 13"},
      // of another type
      {"pts = fltarr(8)", "argument 13"},
      {"f32 = 5L", "argument 8"},
      {"sc = 0.5", "argument 12"},
      // fields out of range
      {"f16 = 0LL", "the state's dimension or digit count is out of range"},
      {"f24 = 1000LL", "the state's dimension or digit count is out of range"},
      {"f16 = 4611686018427387904LL", "the state's dimension or digit count is out of range"},
  };
  for (const auto &c : cases) {
    make_state();
    run("f0 = 3LL & f16 = 2LL & f24 = 3LL & f32 = 5LL & sc = 1d/3");
    run(c[0]);
    imslrec::reset();
    const int64_t ring = imsl::ring_index();
    const std::string out = flat("MATHSTAT_315, 5L, s, 4L, k, f0, c, f16, f24, f32, dg, pm, wk, sc, pts");
    EXPECT_NE(out.find(std::string("FAURE_NEXT_PT: ") + c[1]), std::string::npos) << c[0] << "\n" << out;
    EXPECT_TRUE(computing_calls().empty()) << c[0];
    EXPECT_EQ(imsl::ring_index(), ring) << c[0];
  }
}

}  // namespace
