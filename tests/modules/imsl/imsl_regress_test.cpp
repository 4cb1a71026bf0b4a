// The regression procedures against the recording stand-in: the lists they
// build, the record requested and freed on every path, the second call, the
// prediction-information arrays (sizes, header, checksum), the relink of a
// copied image and the partial hypothesis's list of ten words.
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"
#include "../../../modules/imsl/src/stat/regress.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"X",  "Y",  "W",  "FR", "FI", "RS", "AV", "SC",  "XI", "RK",
                              "SQ", "TB", "CO", "H",  "O7", "O8", "O9", "O10", "PI", "INFO"};

// A record as the library would make it: the fixed part with D, K and K - W,
// the address words, and bytes that sum to a negative value.
std::vector<unsigned char> &fake_record() {
  static std::vector<unsigned char> block;
  return block;
}

void make_fake_multi(int64_t D, int64_t K, int64_t W, int64_t elem) {
  const int64_t arrays = K * K + K + 2 * D * K + D * D + 3 * W + 3 * D + 1;
  auto &b = fake_record();
  b.assign(static_cast<size_t>(144 + arrays * elem), 0xF0);  // -16 each
  const int64_t head[5] = {0, 0, D, K, K - W};
  std::memcpy(b.data(), head, sizeof head);
}

void make_fake_poly(int64_t P, bool single) {
  const size_t fixed = single ? 32 : 64, elem = single ? 4 : 8;
  auto &b = fake_record();
  b.assign(fixed + 40 + static_cast<size_t>(4 * P + (single ? 4 : 3)) * elem, 1);
  std::memcpy(b.data() + fixed + 32, &P, 8);
}

// Scripts the fit export to hand out the fake record through its slot
// option (the word after `code`).
void hand_out_record(const char *export_name, int64_t code) {
  imslrec::Script s;
  s.action = [code](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == code) {
        *static_cast<void **>(l->w[i + 1].v.p) = fake_record().data();
        return;
      }
  };
  imslrec::script(export_name, s);
}

class Regression : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(2, 8) & Y = dblarr(8) & W = dblarr(8) & FR = dblarr(8) & FI = dblarr(8) & RS = dblarr(8)");
    run("AV = dblarr(15) & SC = dblarr(1) & XI = dblarr(9) & RK = lonarr(1) & SQ = dblarr(3) & TB = dblarr(12)");
    run("CO = dblarr(3) & H = dblarr(3) & O7 = dblarr(1) & O8 = dblarr(1) & O9 = dblarr(1) & O10 = dblarr(1)");
    run("PI = 0b & INFO = 0b & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) {
    return render_list(c, [](const jixnum_word &w) {
      std::string name = "?";
      for (const char *n : kNames)
        if (w.v.p == data_of(n)) name = n;
      if (name == "?" && w.v.p == fake_record().data()) name = "REC";
      if (name == "?" && w.type == JIXNUM_T_UNDEF && w.count == 1) name = "SLOT";
      return name;
    });
  }
  static size_t frees() { return imslrec::calls_of("imsls_free_allocated_memory").size(); }
};

TEST_F(Regression, FitListsFollowTheArgumentsGiven) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_162, 5L, s, X, Y, 8LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, u, CO", "imsls_20203",
       "8 2 X Y | 14280 CO 0"},
      {"MATHSTAT_162, 4L, s, X, Y, 8LL, 2LL, 1LL, W, FI, FR, 1, RS, AV, u, SC, XI, u, RK, u, CO", "imsls_20202",
       "8 2 X Y | 14280 CO 13350 20900 1 15050 FI 15400 W 11790 FR 10090 AV 14220 RS 15490 SC 10700 XI 14110 RK 0"},
      {"MATHSTAT_174, 5L, s, X, Y, 8LL, 2LL, u, u, u, u, u, u, u, u, u, u, CO", "imsls_20103",
       "2 X Y 8 | 14280 CO 0"},
      {"MATHSTAT_174, 4L, s, X, Y, 8LL, 2LL, W, RS, AV, SQ, u, FI, TB, XI, SC, FR, CO", "imsls_20102",
       "2 X Y 8 | 14280 CO 15400 W 14720 TB 14690 FI 10090 AV 14220 RS 15490 SC 15520 FR 11210 SQ 14730 XI 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
}

// The record is requested for 13, 16 or 18; the second call comes for 16
// or 18 with the routine recorded again; the record is freed in every case,
// and an array is made only for 13.
TEST_F(Regression, MultipleRecordSecondCallAndFreeing) {
  const struct {
    const char *args;  // arguments 13 to 18
    const char *second;
    bool array;
  } cases[] = {
      {"INFO, u, u, u, u, u", nullptr, true},
      {"u, u, u, SQ, u, u", "REC | 10740 SQ 0", false},
      {"u, u, u, u, u, TB", "REC | 10720 TB 0", false},
      {"INFO, u, u, SQ, u, TB", "REC | 10720 TB 10740 SQ 0", true},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    make_fake_multi(1, 3, 2, 8);
    hand_out_record("imsls_20203", 14140);
    run("INFO = 0b & s = 7LL");
    const std::string st = std::string("MATHSTAT_162, 5L, s, X, Y, 8LL, 2LL, 1LL, u, u, u, u, u, u, ") + c.args +
                           ", CO";
    const std::string out = run(st);
    auto fits = imslrec::calls_of("imsls_20203");
    ASSERT_EQ(fits.size(), 1u) << st << "\n" << out;
    EXPECT_EQ(render(fits[0]), "8 2 X Y | 14280 CO 20900 1 14140 SLOT 0") << st;
    auto second = imslrec::calls_of("imsls_20105");
    if (c.second) {
      ASSERT_EQ(second.size(), 1u) << st;
      EXPECT_EQ(render(second[0]), c.second) << st;
      EXPECT_EQ(imslrec::calls_of("imsls_n1rty").size(), 2u) << st;
    } else {
      EXPECT_TRUE(second.empty()) << st;
    }
    EXPECT_EQ(frees(), 1u) << st;
    EXPECT_EQ(run("print, n_elements(INFO)"), run(c.array ? "print, 392L" : "print, 1L")) << st;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << st;
  }
  // without any of them no record is asked for and nothing is freed
  imslrec::reset();
  run("MATHSTAT_162, 5L, s, X, Y, 8LL, 2LL, 1LL, u, u, u, u, u, u, u, u, u, u, u, u, CO");
  EXPECT_EQ(frees(), 0u);
}

// N = 160 + S with the element size of the precision; the header holds the
// precision, N and the checksum of the image as single-precision values.
TEST_F(Regression, MultipleInfoSizeAndHeader) {
  const struct {
    int precision;
    int64_t D, W;
    bool no_intercept;
    int n;
  } cases[] = {
      {5, 1, 2, true, 328},
      {5, 1, 2, false, 392},
      {4, 1, 2, false, 16 + 144 + 29 * 4},
      {5, 3, 2, false, 16 + 144 + (9 + 3 + 18 + 9 + 6 + 9 + 1) * 8},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    const int64_t K = c.W + (c.no_intercept ? 0 : 1);
    make_fake_multi(c.D, K, c.W, c.precision == 5 ? 8 : 4);
    hand_out_record(c.precision == 5 ? "imsls_20203" : "imsls_20202", 14140);
    run("INFO = 0b");
    std::ostringstream st;
    st << "MATHSTAT_162, " << c.precision << "L, s, X, Y, 8LL, " << c.W << "LL, " << c.D << "LL, u, u, u, "
       << (c.no_intercept ? "1" : "u") << ", u, u, INFO, u, u, u, u, u, CO";
    run(st.str());
    ASSERT_EQ(run("print, n_elements(INFO)"), run("print, " + std::to_string(c.n) + "L")) << st.str();
    const auto *info = static_cast<const unsigned char *>(data_of("INFO"));
    float h[3];
    std::memcpy(h, info, sizeof h);
    EXPECT_EQ(h[0], static_cast<float>(c.precision));
    EXPECT_EQ(h[1], static_cast<float>(c.n));
    // every image byte is -16 but the first 40 (the five words, mostly 0)
    float sum = 0.0f;
    for (int i = 16; i < c.n; ++i) sum += static_cast<float>(static_cast<int8_t>(info[i]));
    EXPECT_EQ(h[2], sum);
    EXPECT_LT(h[2], 0.0f);
    EXPECT_EQ(std::memcmp(info + 16, fake_record().data(), static_cast<size_t>(c.n) - 16), 0);
    EXPECT_EQ(frees(), 1u);
  }
}

TEST_F(Regression, PolynomialInfoAndItsAbsence) {
  for (bool single : {false, true}) {
    imslrec::reset();
    make_fake_poly(3, single);
    hand_out_record(single ? "imsls_20102" : "imsls_20103", 13840);
    run("PI = 0b");
    const std::string st = std::string("MATHSTAT_174, ") + (single ? "4L" : "5L") +
                           ", s, X, Y, 8LL, 3LL, u, u, u, u, PI, u, u, u, u, u, CO";
    run(st);
    const int n = 60 + (4 * 3 + 10) * (single ? 4 : 8);
    ASSERT_EQ(run("print, n_elements(PI)"), run("print, " + std::to_string(n) + "L")) << st;
    const auto *pi = static_cast<const unsigned char *>(data_of("PI"));
    float h[3];
    std::memcpy(h, pi, sizeof h);
    EXPECT_EQ(h[1], static_cast<float>(n));
    EXPECT_EQ(h[2], single ? 4.0f : 5.0f);
    EXPECT_EQ(h[0], imsl::image_checksum(pi + 12, static_cast<size_t>(n) - 12));
    EXPECT_EQ(std::memcmp(pi + 12, fake_record().data(), static_cast<size_t>(n) - 12), 0);
    EXPECT_EQ(frees(), 1u);
  }
  imslrec::reset();
  run("MATHSTAT_174, 5L, s, X, Y, 8LL, 3LL, u, u, u, u, u, u, u, u, u, u, CO");
  EXPECT_EQ(render(computing_calls()[0]), "3 X Y 8 | 14280 CO 0");
  EXPECT_EQ(frees(), 0u);
}

// A fatal error of the fit: no second call, no array, the record freed.
TEST_F(Regression, FitErrorFreesTheRecord) {
  imslrec::reset();
  make_fake_multi(1, 3, 2, 8);
  imslrec::Script s;
  s.type = 4;
  s.code = 109;
  s.action = [](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 14140)
        *static_cast<void **>(l->w[i + 1].v.p) = fake_record().data();
  };
  imslrec::script("imsls_20203", s);
  const std::string out =
      flat("MATHSTAT_162, 5L, s, X, Y, 8LL, 2LL, 1LL, u, u, u, u, u, u, INFO, u, u, SQ, u, u, CO");
  EXPECT_NE(out.find("scripted message"), std::string::npos) << out;
  EXPECT_TRUE(imslrec::calls_of("imsls_20105").empty());
  EXPECT_EQ(frees(), 1u);
  EXPECT_EQ(run("print, n_elements(INFO)"), run("print, 1L"));
}

TEST_F(Regression, RelinkRewritesEveryAddress) {
  for (int is_double : {0, 1}) {
    const int64_t D = 2, W = 3, K = 4, e = is_double ? 8 : 4;
    const int64_t len[11] = {D * K, D * D, K * K, K, D * K, W, W, W, D, D, D + 1};
    std::vector<unsigned char> rec(static_cast<size_t>(144 + 56 * e), 0xAB);
    void *single_slot = nullptr, *double_slot = nullptr;
    JIX_ImslRelinkRegression(D, W, K, &single_slot, &double_slot, rec.data(), is_double);
    EXPECT_EQ(is_double ? double_slot : single_slot, rec.data());
    EXPECT_EQ(is_double ? single_slot : double_slot, nullptr);
    int64_t at = 144;
    for (int i = 0; i < 11; ++i) {
      void *addr;
      std::memcpy(&addr, rec.data() + 56 + 8 * i, 8);
      EXPECT_EQ(addr, rec.data() + at) << i;
      at += len[i] * e;
    }
    EXPECT_EQ(at, 144 + 56 * e);
    EXPECT_EQ(rec[55], 0xAB);  // the words before the addresses stay
  }
}

// HYPOTH_PARTIAL: the relinked copy, the 32-bit value, the address of 6 and
// the options in 9, 10, 7, 8 order; ten words after the fixed ones; the
// call's result in argument 11. A length that does not fit the image is
// refused before any call.
TEST_F(Regression, PartialHypothesis) {
  imslrec::reset();
  make_fake_multi(1, 3, 2, 8);
  hand_out_record("imsls_20203", 14140);
  run("MATHSTAT_162, 5L, s, X, Y, 8LL, 2LL, 1LL, u, u, u, u, u, u, INFO, u, u, u, u, u, CO");
  imslrec::reset();
  imslrec::Script r;
  r.has_result = true;
  r.result = jixnum_int(2);
  std::vector<unsigned char> seen;
  r.action = [&seen](const jixnum_list *l) {
    const auto *p = static_cast<const unsigned char *>(l->w[0].v.p);
    seen.assign(p, p + 392 - 16);
  };
  imslrec::script("imsls_20343", r);
  run("q = 0LL & MATHSTAT_278, 5L, s, INFO, 392LL, 1, 2L, H, O7, O8, O9, O10, q");
  auto calls = imslrec::calls_of("imsls_20343");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "? 2 H | 20947 O9 20944 O10 20945 O7 20946 O8 0");
  EXPECT_EQ(run("print, q"), run("print, 2LL"));
  ASSERT_EQ(seen.size(), 392u - 16);
  void *first;
  std::memcpy(&first, seen.data() + 56, 8);
  EXPECT_EQ(first, static_cast<char *>(calls[0].words[0].v.p) + 144);
  imslrec::reset();
  run("MATHSTAT_278, 5L, s, INFO, 392LL, u, 1L, H, u, u, u, u, q");
  EXPECT_EQ(render(imslrec::calls_of("imsls_20343")[0]), "? 1 H | 0");
  for (const char *st : {"MATHSTAT_278, 5L, s, INFO, 400LL, u, 1L, H, u, u, u, u, q",
                         "MATHSTAT_278, 5L, s, INFO, 100LL, u, 1L, H, u, u, u, u, q",
                         "MATHSTAT_278, 4L, s, INFO, 392LL, u, 1L, H, u, u, u, u, q",
                         "MATHSTAT_278, 5L, s, Y, 64LL, u, 1L, H, u, u, u, u, q"})
    expect_refused(st, "HYPOTH_PARTIAL: PREDICT_INFO is not valid, it must be exactly as returned by MULTIREGRESS.");
}

}  // namespace
