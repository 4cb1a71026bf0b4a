// The regressor-matrix, stepwise, all-best and L-norm procedures against the
// recording stand-in: the lists they build from the arguments given, the
// regressor matrix copied into a new C x R array (zero-filled when the
// library hands none out) and freed on every path, and the reals of the
// Lp method read in the routine's precision and passed as doubles.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"X",  "Y",  "CO", "NV", "IN", "OUT", "A1", "A2", "A3", "A4", "A5", "A6", "A7",
                              "A8", "A9", "B1", "B2", "B3", "B4",  "B5", "B6", "B7", "B8", "C1", "C2"};

std::vector<double> &fake_matrix() {
  static std::vector<double> m;
  return m;
}

class RegressionVariants : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(3, 8) & Y = dblarr(8) & CO = lonarr(4) & NV = lonarr(2) & IN = lonarr(3) & OUT = 0");
    run("A1 = dblarr(8) & A2 = dblarr(8) & A3 = dblarr(8) & A4 = dblarr(8) & A5 = dblarr(8) & A6 = dblarr(8)");
    run("A7 = dblarr(8) & A8 = dblarr(8) & A9 = dblarr(8) & B1 = dblarr(8) & B2 = dblarr(8) & B3 = dblarr(8)");
    run("B4 = dblarr(8) & B5 = dblarr(8) & B6 = dblarr(8) & B7 = dblarr(8) & B8 = dblarr(8)");
    run("C1 = dblarr(8) & C2 = dblarr(8) & s = 7LL");
  }
  // The statement calling MATHSTAT_<num> with `n` arguments: 0 and 1 as
  // given, the others from `given` (position, text), u elsewhere.
  static std::string statement(int num, int n, const char *precision,
                               std::initializer_list<std::pair<int, const char *>> given) {
    std::vector<std::string> args(static_cast<size_t>(n), "u");
    args[0] = precision, args[1] = "s";
    for (const auto &g : given) args[static_cast<size_t>(g.first)] = g.second;
    std::string st = "MATHSTAT_" + std::to_string(num);
    for (const auto &a : args) st += ", " + a;
    return st;
  }
  static std::string render(const imslrec::Call &c) {
    std::ostringstream out;
    for (size_t i = 0; i < c.words.size(); ++i) {
      if (i) out << ' ';
      if (static_cast<int64_t>(i) == c.nfixed) out << "| ";
      const jixnum_word &w = c.words[i];
      if (w.kind == JIXNUM_INT) {
        out << w.v.i;
      } else if (w.kind == JIXNUM_DBL) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "d%.9g", w.v.d);
        out << buf;
      } else if (w.kind == JIXNUM_PTR) {
        std::string name = "?";
        for (const char *nm : kNames)
          if (w.v.p == data_of(nm)) name = nm;
        if (name == "?" && w.type == JIXNUM_T_UNDEF && w.count == 1) name = "SLOT";
        out << name;
      } else {
        out << "kind" << w.kind;
      }
    }
    return out.str();
  }
  static size_t frees() { return imslrec::calls_of("imsls_free_allocated_memory").size(); }
};

TEST_F(RegressionVariants, ListsFollowTheArgumentsGiven) {
  const struct {
    std::string statement;
    const char *export_name, *list;
  } cases[] = {
      // REGRESSORS: 11270 only for the selectors 1 and 2; 12300 only with 11
      {statement(184, 13, "5L", {{2, "X"}, {3, "2LL"}, {4, "1LL"}, {5, "8LL"}, {12, "OUT"}}), "imsls_20123",
       "8 X 2 1 | 16000 SLOT 0"},
      {statement(184, 13, "4L",
                 {{2, "X"},
                  {3, "2LL"},
                  {4, "1LL"},
                  {5, "8LL"},
                  {6, "3LL"},
                  {7, "CO"},
                  {8, "1"},
                  {9, "IN"},
                  {10, "2LL"},
                  {11, "NV"},
                  {12, "OUT"}}),
       "imsls_20122", "8 X 2 1 | 16000 SLOT 16030 CO 12300 3 NV IN 13210 2 11270 2 0"},
      {statement(184, 13, "5L", {{2, "X"}, {3, "2LL"}, {4, "1LL"}, {5, "8LL"}, {8, "2"}, {12, "OUT"}}),
       "imsls_20123", "8 X 2 1 | 16000 SLOT 11270 3 0"},
      {statement(184, 13, "5L", {{2, "X"}, {3, "2LL"}, {4, "1LL"}, {5, "8LL"}, {8, "3"}, {9, "IN"}, {12, "OUT"}}),
       "imsls_20123", "8 X 2 1 | 16000 SLOT 0"},
      // STEPWISE: every argument, then 15 without 22
      {statement(192, 30, "5L", {{2, "X"}, {3, "Y"}, {4, "8LL"}, {5, "3LL"}}), "imsls_20113", "8 3 X Y | 0"},
      {statement(192, 30, "4L",
                 {{2, "X"},   {3, "Y"},   {4, "8LL"}, {5, "3LL"}, {6, "1"},    {7, "1"},    {8, "1"},
                  {9, "1"},   {10, "1"},  {11, "1"},  {12, "1"},  {13, "9LL"}, {14, "2LL"}, {15, "1LL"},
                  {16, "A1"}, {17, "A2"}, {18, "A3"}, {19, "A4"}, {20, "A5"},  {21, "A6"},  {22, "CO"},
                  {23, "A7"}, {24, "A8"}, {25, "A9"}, {26, "B1"}, {27, "B2"},  {28, "B3"},  {29, "B4"}}),
       "imsls_20112",
       "8 3 X Y | 10060 11630 12410 12680 10200 11770 14860 15400 A6 11790 A5 15670 1 CO 11760 2 15680 A1 "
       "13490 9 20007 A2 20008 A3 15050 A4 10090 A8 10720 A9 10740 B1 15910 B2 15900 B3 15880 A7 15890 B4 0"},
      {statement(192, 30, "5L", {{2, "X"}, {3, "Y"}, {4, "8LL"}, {5, "3LL"}, {15, "2LL"}}), "imsls_20113",
       "8 3 X Y | 0"},
      // ALLBEST: 15660 always; each pair passed when its second is given
      {statement(100, 21, "5L",
                 {{2, "X"}, {3, "Y"}, {4, "8LL"}, {5, "3LL"}, {13, "1LL"}, {15, "A1"}, {17, "A2"}, {19, "A3"}}),
       "imsls_20109", "8 3 X Y | 15660 0"},
      {statement(100, 21, "4L",
                 {{2, "X"},
                  {3, "Y"},
                  {4, "8LL"},
                  {5, "3LL"},
                  {6, "A1"},
                  {7, "A2"},
                  {8, "2LL"},
                  {9, "1"},
                  {10, "1"},
                  {11, "1LL"},
                  {12, "3LL"},
                  {13, "1LL"},
                  {14, "CO"},
                  {15, "A3"},
                  {16, "NV"},
                  {17, "A4"},
                  {18, "IN"},
                  {19, "A5"},
                  {20, "A6"}}),
       "imsls_20108",
       "8 3 X Y | 15660 15400 A1 11790 A2 14370 2 10050 12890 13040 1 13050 3 15670 1 CO 16065 A3 NV "
       "16066 A4 IN 16067 A5 A6 0"},
      // LNORMREGRESS: the head of each method, then every option in order
      {statement(279, 24, "5L", {{2, "8LL"}, {3, "3LL"}, {4, "1"}, {5, "X"}, {6, "Y"}, {8, "0.5d"}, {23, "A1"}}),
       "imsls_20325", "8 3 X Y | 30009 14280 A1 0"},
      {statement(
           279, 24, "4L",
           {{2, "8LL"}, {3, "3LL"}, {4, "2"}, {5, "X"}, {6, "Y"}, {8, "0.1"}, {9, "1.5"}, {10, "0.3"}, {23, "A1"}}),
       "imsls_20324", "8 3 X Y | 30010 d1.5 14280 A1 15040 d0.300000012 11370 d0.100000001 0"},
      {statement(279, 24, "5L",
                 {{2, "8LL"},
                  {3, "3LL"},
                  {4, "2"},
                  {5, "X"},
                  {6, "Y"},
                  {8, "0.1d"},
                  {9, "1.5d"},
                  {10, "0.3d"},
                  {23, "A1"}}),
       "imsls_20325", "8 3 X Y | 30010 d1.5 14280 A1 15040 d0.3 11370 d0.1 0"},
      {statement(279, 24, "5L",
                 {{2, "8LL"},   {3, "3LL"}, {4, "7"},   {5, "X"},   {6, "Y"},   {7, "1"},   {8, "0.1d"}, {9, "1.5d"},
                  {10, "0.3d"}, {11, "A2"}, {12, "A3"}, {13, "A4"}, {14, "A5"}, {15, "A6"}, {16, "A7"},  {17, "A8"},
                  {18, "A9"},   {19, "B1"}, {20, "B2"}, {21, "B3"}, {22, "B4"}, {23, "A1"}}),
       "imsls_20325",
       "8 3 X Y | 30011 14280 A1 15400 A2 11790 A3 13350 14110 B1 20681 B2 20400 B4 30012 A4 30013 A5 16069 A9 "
       "11140 B3 25580 A8 14400 A7 30014 A6 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
}

// The export's result is C; argument 12 receives the library's matrix as a
// C x R array of the routine's precision (R the low 32 bits of argument 5),
// zero-filled when none was handed out; the matrix is freed once, also when
// the library reports a fatal error (and then no array is made).
TEST_F(RegressionVariants, RegressorMatrixCopiedAndFreed) {
  const struct {
    const char *precision, *rows;
    bool hand_out, fatal;
    const char *size, *type;
  } cases[] = {
      {"5L", "8LL", true, false, "print, [3L, 8L]", "print, 5L"},
      {"4L", "8LL", true, false, "print, [3L, 8L]", "print, 4L"},
      {"5L", "4294967304LL", true, false, "print, [3L, 8L]", "print, 5L"},
      {"5L", "8LL", false, false, "print, [3L, 8L]", "print, 5L"},
      {"5L", "8LL", true, true, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    auto &m = fake_matrix();
    m.assign(24, 0);
    const bool single = std::strcmp(c.precision, "4L") == 0;
    for (int i = 0; i < 24; ++i) {
      if (single) {
        const float v = static_cast<float>(i + 1);
        std::memcpy(reinterpret_cast<char *>(m.data()) + 4 * i, &v, 4);
      } else {
        m[static_cast<size_t>(i)] = i + 1;
      }
    }
    imslrec::Script sc;
    sc.has_result = true;
    sc.result = jixnum_int(3);
    if (c.fatal) sc.type = 4, sc.code = 109;
    const bool hand_out = c.hand_out;
    sc.action = [hand_out](const jixnum_list *l) {
      for (int64_t i = l->nfixed; i + 1 < l->n; ++i)
        if (hand_out && l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 16000) {
          *static_cast<void **>(l->w[i + 1].v.p) = fake_matrix().data();
          return;
        }
    };
    imslrec::script(single ? "imsls_20122" : "imsls_20123", sc);
    run("OUT = 0");
    const std::string st =
        statement(184, 13, c.precision, {{2, "X"}, {3, "2LL"}, {4, "1LL"}, {5, c.rows}, {12, "OUT"}});
    const std::string out = flat(st);
    SCOPED_TRACE(st + "\n" + out);
    auto calls = computing_calls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].words[0].v.i, std::strcmp(c.rows, "8LL") == 0 ? 8 : 4294967304LL);
    EXPECT_EQ(frees(), c.hand_out ? 1u : 0u);
    if (c.fatal) {
      EXPECT_NE(out.find("scripted message"), std::string::npos);
      EXPECT_EQ(run("print, size(OUT, /n_dimensions)"), run("print, 0L"));
      continue;
    }
    EXPECT_EQ(run("print, long(size(OUT, /dimensions))"), run(c.size));
    EXPECT_EQ(run("print, size(OUT, /type)"), run(c.type));
    EXPECT_EQ(run("print, fix(OUT[1, 0]), fix(OUT[0, 1]), fix(OUT[2, 7])"),
              run(c.hand_out ? "print, 2, 4, 24" : "print, 0, 0, 0"));
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
  }
}

}  // namespace
