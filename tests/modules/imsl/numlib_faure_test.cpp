// The Faure sequence of the statistics library against
// oracle/faure_oracle.py (scipy's unscrambled Halton sequence for the van
// der Corput coordinate, whole points from the definition in rationals):
// the points and their indices in both precisions, the default base and
// skip, the refused bases and dimensions, sequences side by side, and a
// state record that does not fit together.
#include "numlib_support.hpp"

#include <cstddef>

namespace {

#include "oracle/faure_oracle_table.inc"

using numtest::List;
using namespace numtest::words;

// The state record of imsls_20451 (the layout its contract gives).
struct Record {
  // Tests read these fields through the pointer the library returns, so their order and widths
  // must match the library's own record exactly. A reordered or narrowed field would make every
  // later one read wrong memory.
  int64_t base;
  int64_t *coord;
  int64_t dim;
  int64_t ndigits;
  int64_t index;
  int64_t *digits;
  int64_t *binom;
  int64_t *work;
  double inv_base;
};
// Eight fields of 8 bytes put inv_base at offset 64 and the total at 72, so padding or a 4-byte
// pointer stops the build instead of misreading records.
static_assert(sizeof(Record) == 72 && offsetof(Record, inv_base) == 64);

class Faure : public numtest::NumlibTest {};

// Starts a sequence; base or skip < 0 leaves the option out.
Record *start(int64_t dim, int64_t base = -1, int64_t skip = -1) {
  List l;
  l.fixed(I(dim));
  // Zero is passed on as a given value; only negative arguments count as absent. A test that needs
  // a negative skip to reach the library must build its own list.
  if (base >= 0) l.opt(I(40016)).opt(I(base));
  if (skip >= 0) l.opt(I(40017)).opt(I(skip));
  const jixnum_value v = numtest::call(imsls_20451, l);
  // A refused start answers with a kind other than JIXNUM_PTR, which becomes nullptr here, so
  // callers check for null before they read a field.
  return v.kind == JIXNUM_PTR ? static_cast<Record *>(v.v.p) : nullptr;
}

void release(Record *r) {
  List l;
  l.fixed(jixnum_ptr(r, JIXNUM_T_UNDEF, -1));
  numtest::call(imsls_20452, l);
}

// Draws one point of the record's dimension; the index drawn into *index.
template <class R> std::vector<R> draw(Record *r, int64_t *index = nullptr) {
  // The fill of -1 lies outside the range of sequence points, so a coordinate the export failed to
  // write cannot pass for a drawn one. The vector's length comes from the record, which must
  // therefore be valid.
  std::vector<R> x(static_cast<size_t>(r->dim), R(-1));
  std::vector<int64_t> k(1, -1);
  List l;
  l.fixed(jixnum_ptr(r, JIXNUM_T_UNDEF, -1)).opt(I(14280)).opt(ptr(x));
  l.opt(I(40018)).opt(jixnum_ptr(k.data(), JIXNUM_T_LONG64, 1));
  // The element type picks the export, float for imsls_20453 and double for imsls_20454. The
  // vector has to match, because an array of the other precision is refused with 614.
  numtest::call(std::is_same_v<R, float> ? imsls_20453 : imsls_20454, l);
  if (index) *index = k[0];
  return x;
}

TEST_F(Faure, PointsAgreeWithTheDefinition) {
  for (const FaureCase &c : kFaureCases) {
    Record *r = start(c.dim, c.base, c.skip);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->base, c.base);
    EXPECT_EQ(r->dim, c.dim);
    // Before the first draw the index already equals the skip, so the first point carries index
    // skip and not skip + 1.
    EXPECT_EQ(r->index, c.skip);
    EXPECT_DOUBLE_EQ(r->inv_base, 1.0 / static_cast<double>(c.base));
    for (int64_t k = 0; k < c.count; ++k) {
      int64_t index = -1;
      const std::vector<double> x = draw<double>(r, &index);
      EXPECT_EQ(index, c.skip + k);
      // The expected points lie one after another, dim values each: with dim 3, coordinate 1 of
      // point 2 is element 2 * 3 + 1 = 7.
      for (int64_t j = 0; j < c.dim; ++j)
        EXPECT_NEAR(x[static_cast<size_t>(j)], c.points[k * c.dim + j], 1e-15) << c.base << " " << k << " " << j;
    }
    EXPECT_EQ(r->index, c.skip + c.count);
    release(r);
  }
  // single precision: the same points rounded
  const FaureCase &c = kFaureCases[1];
  Record *r = start(c.dim, c.base, c.skip);
  for (int64_t k = 0; k < c.count; ++k) {
    const std::vector<float> x = draw<float>(r);
    for (int64_t j = 0; j < c.dim; ++j)
      EXPECT_LE(numtest::float_ulps(x[static_cast<size_t>(j)], static_cast<float>(c.points[k * c.dim + j])), 1);
  }
  release(r);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Faure, FirstCoordinateIsTheVanDerCorputSequence) {
  // The first coordinate depends on the base and the index but not on the dimension, so dimensions
  // 1 and 2 in base 2 share one table. The run from 1000 checks that a skip lands on the same
  // sequence further on.
  const struct {
    int64_t dim, base, skip;
    const double *expected;
    int64_t n;
  } cases[] = {
      {1, 2, 0, kCorput2, 64},
      {2, 2, 0, kCorput2, 64},
      {2, 2, 1000, kCorput2From1000, 64},
      {3, 3, 0, kCorput3, 81},
  };
  for (const auto &c : cases) {
    Record *r = start(c.dim, c.base, c.skip);
    ASSERT_NE(r, nullptr);
    for (int64_t k = 0; k < c.n; ++k) ASSERT_DOUBLE_EQ(draw<double>(r)[0], c.expected[k]) << c.dim << " " << k;
    release(r);
  }
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Faure, DefaultsAreTheLeastPrimeAndTheCustomarySkip) {
  // The bases are the least primes not below the dimension, 11 for 8 and 29 for 24. The skips
  // equal base^4 - 1, as 11^4 - 1 = 14640, and the digit counts are the largest m with base^m
  // below 2^31: 11^8 = 214358881 fits, 11^9 = 2357947691 does not.
  const struct {
    int64_t dim, base, ndigits, skip;
  } cases[] = {{1, 2, 30, 15}, {2, 2, 30, 15}, {8, 11, 8, 14640}, {24, 29, 6, 707280}};
  for (const auto &c : cases) {
    Record *r = start(c.dim);
    ASSERT_NE(r, nullptr) << c.dim;
    EXPECT_EQ(r->base, c.base);
    EXPECT_EQ(r->ndigits, c.ndigits);
    EXPECT_EQ(r->index, c.skip);
    // the digits of the index, least significant first
    int64_t k = 0;
    // Horner's rule from the top digit down. For base 11 and skip 14640 the four low digits are
    // all 10, and k runs 10, 120, 1330, 14640 after the leading zeros.
    for (int64_t i = c.ndigits - 1; i >= 0; --i) k = k * c.base + r->digits[i];
    EXPECT_EQ(k, c.skip);
    release(r);
  }
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Faure, UnusableStartsAreRefused) {
  // In order: a composite base, a prime base below the dimension, base 1, dimension 0, and a
  // negative skip. A value of -1 leaves that option out.
  const struct {
    int64_t dim, base, skip, code;
  } cases[] = {
      {2, 4, -1, 65112}, {6, 5, -1, 65112}, {1, 1, -1, 65112}, {0, -1, -1, 65117}, {3, 3, -2, 109},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    List l;
    l.fixed(I(c.dim));
    if (c.base >= 0) l.opt(I(40016)).opt(I(c.base));
    // Only -1 means absent here, so the skip of -2 does reach the library; start() would drop it
    // as negative.
    if (c.skip != -1) l.opt(I(40017)).opt(I(c.skip));
    const jixnum_value v = numtest::call(imsls_20451, l);
    EXPECT_NE(v.kind, JIXNUM_PTR) << c.dim << " " << c.base;
    ASSERT_FALSE(numtest::reports().empty()) << c.dim << " " << c.base;
    EXPECT_EQ(numtest::reports()[0].code, c.code);
    EXPECT_EQ(numtest::n1rty_stat(), c.code == 109 ? JIXNUM_ERR_TERMINAL : JIXNUM_ERR_FATAL);
  }
}

TEST_F(Faure, SequencesSideBySideStayIndependent) {
  Record *a = start(3, 5, 7);
  Record *b = start(3, 5, 7);
  Record *alone = start(3, 5, 7);
  std::vector<std::vector<double>> interleaved;
  for (int k = 0; k < 12; ++k) {
    interleaved.push_back(draw<double>(a));
    // b is drawn only after even k, six times in twelve rounds, so its index ends at 7 + 6 = 13.
    // Drawing it between the draws of a would expose any state the two records shared.
    if (k % 2 == 0) draw<double>(b);
  }
  // Exact equality is right here, since both records must run through the same arithmetic from the
  // same start.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(draw<double>(alone), interleaved[static_cast<size_t>(k)]) << k;
  EXPECT_EQ(b->index, 13);
  release(a);
  release(b);
  release(alone);
}

TEST_F(Faure, StatesThatDoNotFitAreRefusedAndKept) {
  // a copy of a record whose fields are then spoiled one by one
  Record *r = start(3, 3, 5);
  ASSERT_NE(r, nullptr);
  const struct {
    const char *what;
    void (*spoil)(Record &);
  } cases[] = {
      {"base not prime", [](Record &s) { s.base = 4; }},
      {"base below the dimension", [](Record &s) { s.dim = 4; }},
      {"digit count", [](Record &s) { s.ndigits = 5; }},
      {"index digit", [](Record &s) { s.digits[0] = 3; }},
      {"Pascal entry", [](Record &s) { s.binom[1] = -1; }},
      {"null array", [](Record &s) { s.work = nullptr; }},
  };
  const size_t m = static_cast<size_t>(r->ndigits);
  for (const auto &c : cases) {
    numtest::reports().clear();
    // The digit and binomial arrays are copied as well as the record, so a spoiled entry stays out
    // of r, which is used again below. The binomial table is square, m rows of m entries.
    std::vector<int64_t> digits(r->digits, r->digits + m), binom(r->binom, r->binom + m * m);
    Record s = *r;
    s.digits = digits.data();
    s.binom = binom.data();
    c.spoil(s);
    // The snapshot is taken after spoiling, so the comparison shows what the call changed.
    // Comparing the record's bytes covers the pointers but not what they point to, hence the
    // separate copy of the digits.
    const Record before = s;
    const std::vector<int64_t> digits_before = digits;
    // Four elements are enough even for the case that raises dim to 4, so the vector's length
    // cannot be the reason for the refusal.
    std::vector<double> x(4, -1);
    List l;
    l.fixed(jixnum_ptr(&s, JIXNUM_T_UNDEF, -1)).opt(I(14280)).opt(ptr(x));
    numtest::call(imsls_20454, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.what;
    EXPECT_EQ(numtest::reports()[0].code, 65112) << c.what;
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.what;
    EXPECT_EQ(digits, digits_before) << c.what;
    EXPECT_EQ(x, std::vector<double>(4, -1)) << c.what;
  }
  // a point vector too short, or of the other precision
  for (bool single : {false, true}) {
    numtest::reports().clear();
    // Two doubles are too few for a point of dimension 3 in the double export, and have the wrong
    // type for the single one. Either way the index must stay at 5, since a refused draw may not
    // advance the sequence.
    std::vector<double> x(2, -1);
    List l;
    l.fixed(jixnum_ptr(r, JIXNUM_T_UNDEF, -1)).opt(I(14280)).opt(ptr(x));
    numtest::call(single ? imsls_20453 : imsls_20454, l);
    ASSERT_FALSE(numtest::reports().empty());
    EXPECT_EQ(numtest::reports()[0].code, 614);
    EXPECT_EQ(r->index, 5);
  }
  release(r);
}

}  // namespace
