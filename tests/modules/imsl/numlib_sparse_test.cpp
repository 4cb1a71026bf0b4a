// The band and coordinate sparse exports of the math library against the
// scipy table of oracle/sparse_oracle.py in all four precisions, with the
// factors they hand out rebuilt (P*A*Q = L*U, P*A*P^T = L*L^H), solved
// with again, and freed; large random coordinate systems by their
// residuals; the errors of singular, indefinite and malformed input.
#include <algorithm>
#include <complex>
#include <functional>
#include <map>
#include <random>

#include "numlib_support.hpp"

namespace {

#include "oracle/sparse_oracle_table.inc"

using numtest::List;
using numtest::reports;
using cd = std::complex<double>;
using cf = std::complex<float>;

using numtest::words::code_of;
// The real type that goes with T, taken from what std::abs returns: float for float and cf, double
// for double and cd. The condition and pivot figures are typed with it.
template <class T> using RealOf = decltype(std::abs(T{}));
template <class T> constexpr bool kComplex = std::is_same_v<T, cf> || std::is_same_v<T, cd>;

using numtest::words::ptr;
// Stands in the right-hand side's place when a call is to factor without solving.
jixnum_word null_ptr() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }
using numtest::words::I;

// A complex T reads v as interleaved pairs, so {1, 2, 3, 4} gives (1,2) and (3,4) and N must be
// even; a real T takes all N values as they are.
template <class T, size_t N> std::vector<T> vec(const double (&v)[N]) {
  std::vector<T> out;
  if constexpr (kComplex<T>) {
    using R = typename T::value_type;
    for (size_t i = 0; i < N; i += 2) out.push_back(T(static_cast<R>(v[i]), static_cast<R>(v[i + 1])));
  } else {
    for (size_t i = 0; i < N; ++i) out.push_back(static_cast<T>(v[i]));
  }
  return out;
}

// The length comes from want, so got must be at least as long. Both sides are widened to double
// complex, which lets one formula serve every precision; an all-zero want divides by zero.
template <class T, class U> double rel_error(const std::vector<T> &got, const std::vector<U> &want) {
  double err = 0, scale = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::abs(static_cast<cd>(got[i]) - static_cast<cd>(want[i])));
    scale = std::max(scale, std::abs(static_cast<cd>(want[i])));
  }
  return err / scale;
}

// The base bound per precision; tests multiply it by 10 or 100 where a longer chain of operations
// adds more rounding.
template <class T> double tolerance() { return std::is_same_v<T, float> || std::is_same_v<T, cf> ? 2e-5 : 1e-12; }

// One coordinate element as the interpreter lays it out.
template <class T> struct Elem {
  // Indices count from 0. The struct takes 32 bytes for double complex and 24 for the other types,
  // float being padded to the alignment of the indices.
  int64_t row, col;
  T val;
};
// The word refers to the vector's own storage, so the vector must neither grow nor go away before
// the call is over. An empty vector gives a count of 0.
template <class T> jixnum_word elems(std::vector<Elem<T>> &v) {
  return jixnum_ptr(v.data(), JIXNUM_T_STRUCT, static_cast<int64_t>(v.size()));
}

// The array lengths decide how v is read: as many values as indices means real values for any T,
// even a complex one; otherwise v must hold 2 * N numbers, a pair per element.
template <class T, size_t N, size_t M>
std::vector<Elem<T>> triples(const long long (&r)[N], const long long (&c)[N], const double (&v)[M]) {
  // real values for every type, or interleaved pairs
  std::vector<T> vals;
  if constexpr (M == N)
    vals.assign(std::begin(v), std::end(v));
  else
    vals = vec<T>(v);
  std::vector<Elem<T>> out;
  for (size_t k = 0; k < N; ++k) out.push_back({r[k], c[k], vals[k]});
  return out;
}

// Blocks handed out by the exports are returned through the library and not with free() or delete.
// The word carries no element type and -1 as its length.
void free_block(void *p) {
  List l;
  l.fixed(jixnum_ptr(p, JIXNUM_T_UNDEF, -1));
  imsl_free_allocated_memory(l.done());
}

class Sparse : public numtest::NumlibTest {};

template <class T>
void band_lu_case(jixnum_export fn, const std::vector<T> &A, const std::vector<T> &b, const std::vector<T> &x_want,
                  const std::vector<T> &xt_want) {
  SCOPED_TRACE(code_of<T>());
  // These must match the tables: the band matrix holds (2 + 1 + 1) * 7 = 28 values.
  const int64_t n = 7, kl = 2, ku = 1;
  // The copies are what the exports get, so that the last check can compare a with the unchanged
  // A.
  auto a = A, rhs = b;
  // The factor needs kl more rows than the matrix, because row exchanges widen the upper band from
  // ku to kl + ku: (2 * 2 + 1 + 1) * 7 = 42 values.
  std::vector<T> factor((2 * kl + ku + 1) * n), x(n), xt(n), direct(n);
  std::vector<int32_t> piv(n);
  std::vector<RealOf<T>> rcond(1);
  reports().clear();
  // First call: factor only, with a null right-hand side, keeping the pivots, the factor and the
  // reciprocal condition number.
  List f;
  f.fixed(I(n)).fixed(ptr(a)).fixed(I(kl)).fixed(I(ku)).fixed(null_ptr());
  f.opt(I(10006))
      .opt(I(10151))
      .opt(ptr(piv))
      .opt(ptr(factor))
      .opt(I(10270))
      .opt(ptr(rcond))
      .opt(I(11119))
      .opt(I(32));
  fn(f.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  if (!kComplex<T>) {
    // The library estimates the condition number, so 10 percent of the table's value is allowed.
    // The complex types are merely checked for a positive result.
    EXPECT_NEAR(1.0 / rcond[0], kBandCond[0], 0.1 * kBandCond[0]) << "an estimate of the condition number";
  } else {
    EXPECT_GT(rcond[0], 0.0);
  }
  // Both solves reuse piv and factor from the first call, so they depend on its having succeeded;
  // 10001 switches to the transposed system.
  for (int trans : {0, 1}) {
    List s;
    s.fixed(I(n)).fixed(ptr(a)).fixed(I(kl)).fixed(I(ku)).fixed(ptr(rhs));
    s.opt(I(10260)).opt(ptr(trans ? xt : x)).opt(I(10007)).opt(I(10151)).opt(ptr(piv)).opt(ptr(factor));
    if (trans) s.opt(I(10001));
    fn(s.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
  }
  EXPECT_LT(rel_error(x, x_want), tolerance<T>());
  EXPECT_LT(rel_error(xt, xt_want), tolerance<T>());
  // factoring and solving in one call
  List d;
  // No pivot or factor array is passed here, so the export has to do without the caller's storage.
  d.fixed(I(n)).fixed(ptr(a)).fixed(I(kl)).fixed(I(ku)).fixed(ptr(rhs)).opt(I(10260)).opt(ptr(direct));
  fn(d.done());
  EXPECT_LT(rel_error(direct, x_want), tolerance<T>());
  // Exact equality is meant: after four calls not a single bit of difference is tolerated.
  EXPECT_EQ(a, A) << "the matrix is not written";
}

TEST_F(Sparse, BandLuAgreesWithScipyInAllPrecisions) {
  // The export, the template argument and the table types must agree on each line; the two real
  // types share one set of tables and the two complex types another.
  band_lu_case<float>(imsl_20425, vec<float>(kBandA), vec<float>(kBandB), vec<float>(kBandX), vec<float>(kBandXt));
  band_lu_case<double>(imsl_20426, vec<double>(kBandA), vec<double>(kBandB), vec<double>(kBandX),
                       vec<double>(kBandXt));
  band_lu_case<cf>(imsl_20501, vec<cf>(kBandAc), vec<cf>(kBandBc), vec<cf>(kBandXc), vec<cf>(kBandXch));
  band_lu_case<cd>(imsl_20502, vec<cd>(kBandAc), vec<cd>(kBandBc), vec<cd>(kBandXc), vec<cd>(kBandXch));
}

template <class T>
void band_pd_case(jixnum_export fn, const std::vector<T> &A, const std::vector<T> &b, const std::vector<T> &x_want) {
  SCOPED_TRACE(code_of<T>());
  const int64_t n = 8, kd = 2;
  auto a = A, rhs = b;
  // No pivoting takes place in a Cholesky factorization, so the factor fits the band of the
  // matrix: (2 + 1) * 8 = 24 values.
  std::vector<T> factor((kd + 1) * n), x(n), direct(n);
  std::vector<RealOf<T>> rcond(1);
  reports().clear();
  List f;
  f.fixed(I(n)).fixed(ptr(a)).fixed(I(kd)).fixed(null_ptr());
  f.opt(I(10006)).opt(I(10151)).opt(ptr(factor)).opt(I(10270)).opt(ptr(rcond));
  fn(f.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  if (!kComplex<T>) {
    EXPECT_NEAR(1.0 / rcond[0], kPdBandCond[0], 0.1 * kPdBandCond[0]);
  }
  // R^H R rebuilds A (upper band storage)
  double err = 0;
  // Only the upper triangle within the band is visited; the product of two such factors has
  // nothing outside it, and the lower half is its conjugate.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = i; j <= std::min(n - 1, i + kd); ++j) {
      cd s = 0;
      // R(k, j) is zero for k < j - kd, so the sum starts there. For i = 2, j = 3 it runs over k =
      // 1 and 2; at k = 1 it reads factor[10] and factor[3], and the sum is compared with A[11].
      for (int64_t k = std::max<int64_t>(0, j - kd); k <= i; ++k)
        s += std::conj(static_cast<cd>(factor[(kd + k - i) * n + i])) *
             static_cast<cd>(factor[(kd + k - j) * n + j]);
      err = std::max(err, std::abs(s - static_cast<cd>(A[(kd + i - j) * n + j])));
    }
  // This error is absolute, unlike rel_error, so the bound suits matrices whose entries are of
  // moderate size.
  EXPECT_LT(err, 10 * tolerance<T>());
  List s;
  s.fixed(I(n)).fixed(ptr(a)).fixed(I(kd)).fixed(ptr(rhs)).opt(I(10260)).opt(ptr(x));
  s.opt(I(10007)).opt(I(10151)).opt(ptr(factor));
  fn(s.done());
  List d;
  d.fixed(I(n)).fixed(ptr(a)).fixed(I(kd)).fixed(ptr(rhs)).opt(I(10260)).opt(ptr(direct));
  fn(d.done());
  // Reports have not been cleared since the factoring call, so this one check covers both solves.
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_LT(rel_error(x, x_want), tolerance<T>());
  EXPECT_LT(rel_error(direct, x_want), tolerance<T>());
}

TEST_F(Sparse, PositiveDefiniteBandAgreesWithScipyInAllPrecisions) {
  band_pd_case<float>(imsl_20427, vec<float>(kPdBandA), vec<float>(kPdBandB), vec<float>(kPdBandX));
  band_pd_case<double>(imsl_20428, vec<double>(kPdBandA), vec<double>(kPdBandB), vec<double>(kPdBandX));
  band_pd_case<cf>(imsl_20503, vec<cf>(kPdBandAc), vec<cf>(kPdBandBc), vec<cf>(kPdBandXc));
  band_pd_case<cd>(imsl_20504, vec<cd>(kPdBandAc), vec<cd>(kPdBandBc), vec<cd>(kPdBandXc));
}

// Each case must give exactly one report with its own code. The lambdas refer to the vectors
// below, which therefore have to stay alive through the loop.
TEST_F(Sparse, BandErrors) {
  // a zero column: singular; a negative diagonal: not positive definite
  std::vector<double> band(4 * 4, 1.0), x(4), b(4, 1.0), pd(2 * 4, 0.0), factor(6 * 4);
  std::vector<int32_t> piv(4);
  // With codiagonals 1 and 2 the band has four rows of four; clearing index 2 of each row empties
  // matrix column 2 completely, so no pivot can be found there.
  for (int r = 0; r < 4; ++r) band[r * 4 + 2] = 0.0;
  // The second stored row, pd[4] to pd[7], is the diagonal. It becomes 2, 2, -1, 2 with zeros
  // beside it, so the factorization fails at the third pivot.
  for (int j = 0; j < 4; ++j) pd[4 + j] = j == 2 ? -1.0 : 2.0;
  const struct {
    const char *label;
    int64_t code;
    std::function<void()> run;
  } cases[] = {
      {"singular band", 1004,
       [&] {
         List l;
         l.fixed(I(4)).fixed(ptr(band)).fixed(I(1)).fixed(I(2)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
         imsl_20426(l.done());
       }},
      {"indefinite band", 1018,
       [&] {
         List l;
         l.fixed(I(4)).fixed(ptr(pd)).fixed(I(1)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
         imsl_20428(l.done());
       }},
      {"10007 without the factor", 104,
       [&] {
         List l;
         l.fixed(I(4)).fixed(ptr(band)).fixed(I(1)).fixed(I(2)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x)).opt(
             I(10007));
         imsl_20426(l.done());
       }},
      {"a factor array too short", 614,
       [&] {
         // For order 4 with codiagonals 1 and 2 the factor takes (2 * 1 + 2 + 1) * 4 = 20 values,
         // so 5 are too few.
         std::vector<double> small(5);
         List l;
         l.fixed(I(4)).fixed(ptr(band)).fixed(I(1)).fixed(I(2)).fixed(null_ptr());
         l.opt(I(10006)).opt(I(10151)).opt(ptr(piv)).opt(ptr(small));
         imsl_20426(l.done());
       }},
      {"codiagonals beyond the order", 109,
       [&] {
         // An order 4 matrix has at most 3 codiagonals on a side, so 4 is the first count out of
         // range.
         List l;
         l.fixed(I(4)).fixed(ptr(band)).fixed(I(4)).fixed(I(0)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
         imsl_20426(l.done());
       }},
  };
  for (const auto &c : cases) {
    reports().clear();
    c.run();
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label << ": " << reports()[0].text;
  }
}

// L (strictly lower) and U elements of a handed-out factor; checks that
// (L*U)(i, j) = A(p[i], q[j]) for every place.
template <class T>
double rebuild_lu_error(const std::vector<Elem<T>> &A, int64_t n, const Elem<T> *f, int32_t count, const int64_t *p,
                        const int64_t *q) {
  // Rows are kept as maps from column to value, so the work follows the number of stored elements
  // and the order 2000 system stays affordable.
  std::vector<std::map<int64_t, cd>> L(n), U(n);
  for (int32_t k = 0; k < count; ++k) {
    EXPECT_TRUE(f[k].row >= 0 && f[k].row < n && f[k].col >= 0 && f[k].col < n);
    (f[k].row > f[k].col ? L : U)[f[k].row][f[k].col] += static_cast<cd>(f[k].val);
  }
  std::vector<int64_t> pinv(n), qinv(n);
  // Turns the permutations round, since elements of A are looked up by original index: p = {2, 0,
  // 1} gives pinv = {1, 2, 0}, so row 2 of A lands in row 0. Both must be true permutations of 0
  // .. n - 1.
  for (int64_t k = 0; k < n; ++k) pinv[p[k]] = k, qinv[q[k]] = k;
  std::vector<std::map<int64_t, cd>> PAQ(n);
  double scale = 0;
  // Elements that name the same place are added up, as in the random system, which can draw a
  // place twice.
  for (const auto &e : A)
    PAQ[pinv[e.row]][qinv[e.col]] += static_cast<cd>(e.val),
        scale = std::max(scale, std::abs(static_cast<cd>(e.val)));
  double err = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Starting from row i of U accounts for the unit diagonal of L, which is not among the stored
    // elements.
    std::map<int64_t, cd> row = U[i];
    for (const auto &[k, l] : L[i])
      for (const auto &[j, u] : U[k]) row[j] += l * u;
    // After the subtraction the row holds the error itself, including places present on just one
    // side, such as a missing element or leftover fill.
    for (const auto &[j, v] : PAQ[i]) row[j] -= v;
    for (const auto &[j, v] : row) err = std::max(err, std::abs(v));
  }
  return err / scale;
}

template <class T>
void coordinate_lu_case(jixnum_export fn, std::vector<Elem<T>> A, const std::vector<double> &bd,
                        const std::vector<T> &x_want, const std::vector<T> &xt_want) {
  SCOPED_TRACE(code_of<T>());
  const int64_t n = static_cast<int64_t>(x_want.size());
  // The right-hand side is real for every type; converting it to T gives the complex cases zero
  // imaginary parts.
  std::vector<T> b(bd.begin(), bd.end()), x(n), xt(n), xg(n), xgt(n);
  std::vector<int32_t> count(1), count2(1);
  std::vector<RealOf<T>> rc(1), umin(1), umax(1);
  std::vector<int64_t> nl(1), nu(1), na(1);
  // The export stores the addresses of blocks it allocated here, so the list gets the address of
  // each pointer. The caller then owns the blocks and has to free them.
  void *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
  reports().clear();
  List f;
  f.fixed(I(n)).fixed(I(static_cast<int64_t>(A.size()))).fixed(elems(A)).fixed(null_ptr());
  f.opt(I(10006)).opt(I(11092)).opt(ptr(count)).opt(I(10270)).opt(ptr(rc)).opt(I(11123)).opt(ptr(umin));
  f.opt(I(11118)).opt(ptr(umax)).opt(I(11107)).opt(ptr(nl)).opt(ptr(nu)).opt(ptr(na)).opt(I(11111)).opt(I(1));
  f.opt(I(11109)).opt(jixnum_ptr(&p1, JIXNUM_T_UNDEF, 1)).opt(jixnum_ptr(&p2, JIXNUM_T_UNDEF, 1));
  f.opt(jixnum_ptr(&p3, JIXNUM_T_UNDEF, 1));
  fn(f.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // All three pointers are dereferenced below, so a missing one has to end the case here.
  ASSERT_TRUE(p1 && p2 && p3);
  EXPECT_EQ(count[0], nl[0] + nu[0]);
  // U carries the whole diagonal, so it can't have fewer than n elements; L holds what lies
  // strictly below.
  EXPECT_GE(nu[0], n);
  // Ties three outputs together: the reciprocal condition number must be the ratio of the values
  // returned for 11123 and 11118.
  EXPECT_NEAR(rc[0], umin[0] / umax[0], 1e-6 * rc[0]);
  const auto *fe = static_cast<Elem<T> *>(p1);
  const auto *pp = static_cast<int64_t *>(p2), *qq = static_cast<int64_t *>(p3);
  EXPECT_LT(rebuild_lu_error(A, n, fe, count[0], pp, qq), 10 * tolerance<T>());
  // the factor handed back: the triangular sweeps
  std::vector<Elem<T>> fel(fe, fe + count[0]);
  std::vector<int64_t> pv(pp, pp + n), qv(qq, qq + n);
  free_block(p1), free_block(p2), free_block(p3);
  // The solves with a given factor pass no matrix elements at all, so a right answer can come from
  // the factor and the permutations alone.
  std::vector<Elem<T>> none;
  for (int trans : {0, 1}) {
    List s;
    s.fixed(I(n)).fixed(I(0)).fixed(elems(none)).fixed(ptr(b)).opt(I(10260)).opt(ptr(trans ? xgt : xg));
    s.opt(I(11092)).opt(ptr(count2)).opt(I(11110)).opt(I(count[0])).opt(elems(fel)).opt(ptr(pv)).opt(ptr(qv));
    s.opt(I(11092)).opt(ptr(count2)).opt(I(10007));
    if (trans) s.opt(I(10001));
    fn(s.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    // The count reported for a given factor must be the one passed in with it.
    EXPECT_EQ(count2[0], count[0]);
  }
  EXPECT_LT(rel_error(xg, x_want), 100 * tolerance<T>());
  EXPECT_LT(rel_error(xgt, xt_want), 100 * tolerance<T>());
  // factoring and solving at once, with refinement, and transposed
  for (int trans : {0, 1}) {
    List d;
    // Here the matrix is passed again and no factor is, so the call factors afresh for each of the
    // two directions.
    d.fixed(I(n)).fixed(I(static_cast<int64_t>(A.size()))).fixed(elems(A)).fixed(ptr(b));
    d.opt(I(10260)).opt(ptr(trans ? xt : x)).opt(I(11092)).opt(ptr(count2)).opt(I(11099)).opt(I(3));
    if (trans) d.opt(I(10001));
    fn(d.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
  }
  EXPECT_LT(rel_error(x, x_want), 100 * tolerance<T>());
  EXPECT_LT(rel_error(xt, xt_want), 100 * tolerance<T>());
}

TEST_F(Sparse, CoordinateLuRebuildsAndAgreesWithSpsolve) {
  const std::vector<double> b(std::begin(kLuB), std::end(kLuB));
  coordinate_lu_case<double>(imsl_20492, triples<double>(kLuRows, kLuCols, kLuVals), b, vec<double>(kLuX),
                             vec<double>(kLuXt));
  // kLuVals has one number per element and kLuValsc two, which is how triples() knows to read
  // pairs for the complex cases.
  coordinate_lu_case<float>(imsl_20491, triples<float>(kLuRows, kLuCols, kLuVals), b, vec<float>(kLuX),
                            vec<float>(kLuXt));
  coordinate_lu_case<cd>(imsl_20512, triples<cd>(kLuRows, kLuCols, kLuValsc), b, vec<cd>(kLuXc), vec<cd>(kLuXch));
  coordinate_lu_case<cf>(imsl_20511, triples<cf>(kLuRows, kLuCols, kLuValsc), b, vec<cf>(kLuXc), vec<cf>(kLuXch));
}

// The symbolic and numeric records of the Cholesky export.
struct Records {
  // Six 64-bit words each, filled by the export. The tests read some as addresses and S[2] as a
  // count.
  int64_t S[6] = {}, N[6] = {};
  // A word is the address of a cell that in turn holds the array's address, so two steps lead to
  // the data. V must be the array's real element type; nothing checks it.
  template <class V> static const V *at(int64_t word) {
    return *reinterpret_cast<V *const *>(static_cast<intptr_t>(word));
  }
};

template <class T>
void coordinate_pd_case(jixnum_export fn, jixnum_export release, const std::vector<Elem<T>> &A, bool full) {
  SCOPED_TRACE(std::to_string(code_of<T>()) + (full ? " full" : " lower"));
  const int64_t n = 50;
  auto a = A;
  std::vector<T> b(std::begin(kPdB), std::end(kPdB)), x(n), xr(n);
  const std::vector<T> want(std::begin(kPdX), std::end(kPdX));
  std::vector<int32_t> count(1);
  Records r;
  reports().clear();
  List f;
  f.fixed(I(n)).fixed(I(static_cast<int64_t>(a.size()))).fixed(elems(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
  f.opt(I(11092)).opt(ptr(count)).opt(I(11083)).opt(jixnum_ptr(r.S, JIXNUM_T_LONG64, 6)).opt(I(11088));
  f.opt(I(11086)).opt(jixnum_ptr(r.N, JIXNUM_T_LONG64, 6));
  fn(f.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_LT(rel_error(x, want), 100 * tolerance<T>());
  // The count is taken from the low 32 bits of the word, so whatever the upper half holds has no
  // influence.
  const int64_t lower = static_cast<int32_t>(r.S[2]);
  // The reported count includes the n diagonal elements, which are stored apart from the lower
  // ones.
  EXPECT_EQ(count[0], lower + n);
  const int64_t *rows = Records::at<int64_t>(r.S[0]), *cp = Records::at<int64_t>(r.S[1]),
                *ip = Records::at<int64_t>(r.S[3]), *perm = Records::at<int64_t>(r.S[5]);
  const T *lv = Records::at<T>(r.N[3]), *dg = Records::at<T>(r.N[5]);
  EXPECT_EQ(cp[n], lower);
  // With index pointers equal to column pointers, one k can address both the row index and the
  // value of an element, which the loop below relies on.
  EXPECT_TRUE(std::equal(cp, cp + n + 1, ip));
  // L L^H = P A P^T, place by place
  std::vector<std::vector<std::pair<int64_t, cd>>> col(n);
  for (int64_t j = 0; j < n; ++j) {
    col[j].push_back({j, static_cast<cd>(dg[j])});
    for (int64_t k = cp[j]; k < cp[j + 1]; ++k) {
      // The diagonal was added from dg just above, so an element at or above it in this array
      // would be counted twice or lie in the wrong triangle.
      EXPECT_GT(rows[k], j);
      col[j].push_back({rows[k], static_cast<cd>(lv[k])});
    }
  }
  std::vector<int64_t> pinv(n);
  for (int64_t k = 0; k < n; ++k) pinv[perm[k]] = k;
  std::map<std::pair<int64_t, int64_t>, cd> diff;
  // L times its conjugate transpose is the sum over columns j of the products v1 * conj(v2);
  // keeping i1 >= i2 collects the lower triangle once.
  for (int64_t j = 0; j < n; ++j)
    for (const auto &[i1, v1] : col[j])
      for (const auto &[i2, v2] : col[j])
        if (i1 >= i2) diff[{i1, i2}] += v1 * std::conj(v2);
  // Elements above the diagonal are passed over, so the full form, which holds both halves, is
  // subtracted just once like the lower form.
  for (const auto &e : A)
    if (e.row >= e.col) {
      int64_t i = pinv[e.row], j = pinv[e.col];
      cd v = static_cast<cd>(e.val);
      // The permutation can carry an element across the diagonal: if row 3 goes to 1 and column 2
      // to 4, it lands at (1, 4) and is entered at (4, 1) with its conjugate.
      if (i < j) std::swap(i, j), v = std::conj(v);
      diff[{i, j}] -= v;
    }
  double err = 0;
  for (const auto &[k, v] : diff) err = std::max(err, std::abs(v));
  EXPECT_LT(err, 100 * tolerance<T>());
  // the factor given back through R: words 1 .. 6 lead to column pointers,
  // index pointers, perm, row indices, diagonal, lower values
  const void *loc[6] = {cp, ip, perm, rows, dg, lv};
  int64_t R[6];
  // Each word gets the address of a cell in loc and not of the array, the same two-step form that
  // Records::at follows. loc must therefore live until the call returns.
  for (int w = 0; w < 6; ++w) R[w] = reinterpret_cast<intptr_t>(&loc[w]);
  std::vector<int32_t> count2(1);
  std::vector<Elem<T>> none;
  List s;
  s.fixed(I(n)).fixed(I(0)).fixed(elems(none)).fixed(ptr(b)).opt(I(10260)).opt(ptr(xr));
  s.opt(I(10007)).opt(I(11087)).opt(jixnum_ptr(R, JIXNUM_T_LONG64, 6)).opt(I(11092)).opt(ptr(count2));
  fn(s.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(count2[0], count[0]);
  EXPECT_LT(rel_error(xr, want), 100 * tolerance<T>());
  // From here on rows, cp, ip, perm, lv and dg must not be read, as the two releases take their
  // arrays away.
  List fn_n;
  fn_n.fixed(jixnum_ptr(r.N, JIXNUM_T_LONG64, 6));
  release(fn_n.done());
  List fs;
  fs.fixed(jixnum_ptr(r.S, JIXNUM_T_LONG64, 6));
  imsl_free_symbolic_factor(fs.done());
  EXPECT_TRUE(reports().empty()) << "each record is freed once";
  // The same list is used again, so the export sees the record as the first release left it and
  // must refuse with a single report.
  release(fn_n.done());
  ASSERT_EQ(reports().size(), 1u) << "a second release is refused";
}

TEST_F(Sparse, CoordinateCholeskyRebuildsAndAgreesWithSpsolve) {
  for (bool full : {false, true}) {
    // The argument's value is ignored; its type alone selects T. Both storage forms are checked
    // against the same solution.
    auto pick = [&](auto tag) {
      using T = decltype(tag);
      return full ? triples<T>(kPdFullRows, kPdFullCols, kPdFullVals) : triples<T>(kPdRows, kPdCols, kPdVals);
    };
    // The release export for the numeric record depends on the precision, so it is passed along
    // with the solver; the symbolic record has one release for all types.
    coordinate_pd_case<double>(imsl_20496, imsl_20518, pick(double{}), full);
    coordinate_pd_case<float>(imsl_20495, imsl_20517, pick(float{}), full);
    coordinate_pd_case<cd>(imsl_20516, imsl_20520, pick(cd{}), full);
    coordinate_pd_case<cf>(imsl_20515, imsl_20519, pick(cf{}), full);
  }
}

// Random systems of order 2000: the residual of the solution.
TEST_F(Sparse, LargeRandomCoordinateSystems) {
  const int64_t n = 2000;
  // A fixed seed repeats the same draws on each run with a given standard library.
  std::mt19937_64 gen(58);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int64_t> pick(0, n - 1);
  std::vector<Elem<double>> A, S;
  for (int64_t i = 0; i < n; ++i) {
    // The diagonal lies between 3 and 5 and the row draws two more values of size at most 1, so
    // each row stays diagonally dominant and A nonsingular. A draw of j == i adds a second element
    // at the diagonal place.
    A.push_back({i, i, 4 + u(gen)});
    S.push_back({i, i, 8.0});
    for (int k = 0; k < 2; ++k) {
      const int64_t j = pick(gen);
      A.push_back({i, j, u(gen)});
      // Stored in the lower triangle whichever way the pair was drawn: i = 3, j = 10 becomes (10,
      // 3). Skipping j == i keeps the diagonal at exactly 8, well above the few small entries a
      // row usually gathers.
      if (j != i) S.push_back({std::max(i, j), std::min(i, j), u(gen)});
    }
  }
  std::vector<double> b(n), x(n), xs(n);
  for (auto &v : b) v = u(gen);
  std::vector<int32_t> count(1);
  void *p[3] = {};
  List l;
  l.fixed(I(n)).fixed(I(static_cast<int64_t>(A.size()))).fixed(elems(A)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
  l.opt(I(11092)).opt(ptr(count)).opt(I(11109));
  for (auto &s : p) l.opt(jixnum_ptr(&s, JIXNUM_T_UNDEF, 1));
  imsl_20492(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_LT(rebuild_lu_error(A, n, static_cast<Elem<double> *>(p[0]), count[0], static_cast<int64_t *>(p[1]),
                             static_cast<int64_t *>(p[2])),
            1e-12);
  // The rebuild above reads these blocks, so they are freed only after it.
  for (void *q : p) free_block(q);
  List c;
  c.fixed(I(n)).fixed(I(static_cast<int64_t>(S.size()))).fixed(elems(S)).fixed(ptr(b)).opt(I(10260)).opt(ptr(xs));
  imsl_20496(c.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // Computes the largest entry of |b - M v|. With sym set, an off-diagonal element also acts at
  // its mirrored place, because S stores one triangle; the diagonal is left out of that so it
  // counts once.
  auto residual = [&](const std::vector<Elem<double>> &M, const std::vector<double> &v, bool sym) {
    std::vector<double> r(b);
    for (const auto &e : M) {
      r[e.row] -= e.val * v[e.col];
      if (sym && e.row != e.col) r[e.col] -= e.val * v[e.row];
    }
    double m = 0;
    for (double d : r) m = std::max(m, std::fabs(d));
    return m;
  };
  EXPECT_LT(residual(A, x, false), 1e-11);
  EXPECT_LT(residual(S, xs, true), 1e-11);
}

TEST_F(Sparse, CoordinateErrors) {
  // Order 2 allows columns 0 and 1, so column 2 is the first one outside.
  std::vector<Elem<double>> outside = {{0, 0, 1.0}, {1, 2, 1.0}};
  // The determinant is 1 * 4 - 2 * 2 = 0; in exact steps the second pivot becomes 4 - 2 * 2 = 0.
  std::vector<Elem<double>> singular = {{0, 0, 1.0}, {0, 1, 2.0}, {1, 0, 2.0}, {1, 1, 4.0}};
  // Only the lower triangle is given. The first pivot is 1 and the second 1 - 2 * 2 = -3, which
  // has no real square root.
  std::vector<Elem<double>> indefinite = {{0, 0, 1.0}, {1, 0, 2.0}, {1, 1, 1.0}};
  std::vector<double> b = {1, 1}, x(2);
  // badp names row 0 twice and row 1 not at all, while q is a proper permutation, so the row order
  // is what has to be refused.
  std::vector<int64_t> badp = {0, 0}, q = {0, 1};
  const struct {
    const char *label;
    jixnum_export fn;
    std::vector<Elem<double>> *A;
    int64_t code;
    bool given;
  } cases[] = {
      {"element outside the matrix (LU)", imsl_20492, &outside, 109, false},
      {"element outside the matrix (Cholesky)", imsl_20496, &outside, 109, false},
      {"singular", imsl_20492, &singular, 1004, false},
      {"not positive definite", imsl_20496, &indefinite, 1018, false},
      {"a given factor whose permutation repeats", imsl_20492, &singular, 109, true},
  };
  for (const auto &c : cases) {
    reports().clear();
    List l;
    l.fixed(I(2))
        .fixed(I(static_cast<int64_t>(c.A->size())))
        .fixed(elems(*c.A))
        .fixed(ptr(b))
        .opt(I(10260))
        .opt(ptr(x));
    // The matrix's own four elements double as the factor; their count and indices are in range,
    // which leaves the permutation as the fault to report.
    if (c.given) l.opt(I(11110)).opt(I(4)).opt(elems(*c.A)).opt(ptr(badp)).opt(ptr(q));
    c.fn(l.done());
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label << ": " << reports()[0].text;
  }
}

}  // namespace
