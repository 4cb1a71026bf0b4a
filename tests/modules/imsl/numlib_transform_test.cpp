// The transform exports of the math library against the numpy / scipy /
// mpmath table of oracle/transform_oracle.py: complex, two-dimensional,
// packed real, cosine and sine transforms in both precisions, backward
// after forward, the tables and their checks, and the inverse Laplace
// transform with its per-point status and errors.
#include <algorithm>
#include <complex>

#include "numlib_support.hpp"

namespace {

using numtest::List;
using cd = std::complex<double>;
using cf = std::complex<float>;

// One transform case. Its expected values start at offset in kFftValues: count of them for real
// kinds, 2 * count for complex ones, as real and imaginary parts alternate. The struct has to
// precede the included table, which is built from it.
struct FftRow {
  int kind, n0, n1, stride, offset, count;
};
// function is the case number that transform_function switches on, so the numbering of the two
// must agree.
struct LaplaceRow {
  int function;
  double t, value;
};

#include "oracle/transform_oracle_table.inc"

// The numbers are the ones in the kind column of the table, so they must not be reordered.
enum Kind { kComplex = 0, kComplex2d = 1, kReal = 2, kCosine = 3, kSine = 4 };

class Transforms : public numtest::NumlibTest {};

using numtest::words::code_of;

using numtest::words::ptr;

// The data of the table's cases.
std::vector<cd> data(int n, bool complex_data) {
  std::vector<cd> x(static_cast<size_t>(n));
  // The expected values belong to exactly this input, so the formula may only change together with
  // the table. The quadratic phase avoids a symmetry that could hide a wrong element order.
  for (int j = 0; j < n; ++j) x[j] = cd(std::cos(0.37 * j * j + 0.1), complex_data ? std::sin(1.7 * j) - 0.2 : 0.0);
  return x;
}

struct Exports {
  jixnum_export single, dbl;
};

// Pairs the single and double exports of a kind. Any value other than the first four is taken as
// the sine transform.
Exports exports_of(int kind) {
  switch (kind) {
    case kComplex: return {imsl_20126, imsl_20127};
    case kComplex2d: return {imsl_20128, imsl_20129};
    case kReal: return {imsl_20120, imsl_20121};
    case kCosine: return {imsl_20401, imsl_20402};
    default: return {imsl_20403, imsl_20404};
  }
}

// Runs one transform of kind over x (complex kinds) or its real parts, in
// precision R; the output as complex numbers (real kinds: imaginary 0).
template <class R>
std::vector<cd> transform(int kind, int n0, int n1, const std::vector<cd> &x, bool backward,
                          const jixnum_word *table = nullptr) {
  using C = std::complex<R>;
  const bool cplx = kind == kComplex || kind == kComplex2d;
  const size_t total = x.size();
  // Both the complex and the real buffers are filled, which keeps the code free of branches; only
  // the pair that suits the kind is passed on.
  std::vector<C> cin(total), cout(total);
  std::vector<R> rin(total), rout(total);
  for (size_t i = 0; i < total; ++i) {
    cin[i] = C(static_cast<R>(x[i].real()), static_cast<R>(x[i].imag()));
    rin[i] = static_cast<R>(x[i].real());
  }
  List l;
  l.fixed(jixnum_int(n0));
  // Only the two-dimensional export takes a second length, so for the other kinds n1 is ignored
  // and callers pass 0.
  if (kind == kComplex2d) l.fixed(jixnum_int(n1));
  l.fixed(cplx ? ptr(cin) : ptr(rin));
  l.opt(jixnum_int(10260)).opt(cplx ? ptr(cout) : ptr(rout));
  if (backward) l.opt(jixnum_int(10008));
  // The table word is handed on just as the initialisation export returned it, with its type and
  // count, which the transform can check.
  if (table) l.opt(jixnum_int(10009)).opt(*table);
  const Exports e = exports_of(kind);
  numtest::call(std::is_same_v<R, float> ? e.single : e.dbl, l);
  std::vector<cd> out(total);
  // Converts to double whatever R is, so that the callers compare both precisions with the same
  // code.
  for (size_t i = 0; i < total; ++i) out[i] = cplx ? cd(cout[i]) : cd(rout[i]);
  return out;
}

TEST_F(Transforms, ForwardTransformsMatchTheOracle) {
  for (const FftRow &r : kFftRows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << ", n = " << r.n0 << " x " << r.n1);
    const bool cplx = r.kind == kComplex || r.kind == kComplex2d;
    const int total = r.kind == kComplex2d ? r.n0 * r.n1 : r.n0;
    const std::vector<cd> x = data(total, cplx);
    const std::vector<cd> yd = transform<double>(r.kind, r.n0, r.n1, x, false);
    const std::vector<cd> yf = transform<float>(r.kind, r.n0, r.n1, x, false);
    double scale = 0;
    for (int k = 0; k < r.count; ++k) {
      const cd want = cplx ? cd(kFftValues[r.offset + 2 * k], kFftValues[r.offset + 2 * k + 1])
                           : cd(kFftValues[r.offset + k]);
      // The first pass finds the largest expected magnitude. Rounding errors in a transform are
      // proportional to that and not to each element, so a relative test would fail at elements
      // close to zero.
      scale = std::max(scale, std::abs(want));
    }
    // The floor of 1 keeps the margin from vanishing when all expected values are small.
    scale = std::max(scale, 1.0);
    for (int k = 0; k < r.count; ++k) {
      const cd want = cplx ? cd(kFftValues[r.offset + 2 * k], kFftValues[r.offset + 2 * k + 1])
                           : cd(kFftValues[r.offset + k]);
      // The table keeps only every stride-th element of a long output: with a stride of 100, entry
      // 3 is output element 300.
      const size_t at = static_cast<size_t>(k) * static_cast<size_t>(r.stride);
      EXPECT_LT(std::abs(yd[at] - want), 1e-12 * scale) << "double, element " << at;
      EXPECT_LT(std::abs(yf[at] - want), 2e-5 * scale) << "single, element " << at;
    }
  }
  EXPECT_TRUE(numtest::reports().empty());
}

// Backward after forward multiplies by the transform's factor.
TEST_F(Transforms, BackwardAfterForwardScalesTheData) {
  struct Case {
    int kind, n0, n1;
  };
  // The lengths include 1, an odd prime, an even one and a 3 x 5 grid, as the packed real order
  // differs between odd and even lengths. The cosine kind starts at 2, its smallest length.
  const Case cases[] = {{kComplex, 1, 0}, {kComplex, 7, 0}, {kComplex, 1000, 0}, {kComplex2d, 3, 5},
                        {kReal, 1, 0},    {kReal, 2, 0},    {kReal, 7, 0},       {kReal, 64, 0},
                        {kCosine, 2, 0},  {kCosine, 9, 0},  {kSine, 1, 0},       {kSine, 9, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", n = " << c.n0);
    const bool cplx = c.kind == kComplex || c.kind == kComplex2d;
    const int total = c.kind == kComplex2d ? c.n0 * c.n1 : c.n0;
    // Neither direction divides by anything, so the round trip gives the length: 3 * 5 = 15 for
    // the grid. The cosine and sine kinds act like a transform of the extended data, which gives 2
    // * 8 = 16 and 2 * 10 = 20 for nine points.
    const double factor = c.kind == kCosine ? 2.0 * (c.n0 - 1) : c.kind == kSine ? 2.0 * (c.n0 + 1) : total;
    const std::vector<cd> x = data(total, cplx);
    const std::vector<cd> back =
        transform<double>(c.kind, c.n0, c.n1, transform<double>(c.kind, c.n0, c.n1, x, false), true);
    for (int i = 0; i < total; ++i) EXPECT_LT(std::abs(back[i] - factor * x[i]), 1e-10 * factor) << i;
  }
}

// The worked example of the packed order: x = (1, 2, 3, 4).
TEST_F(Transforms, PackedRealOrderOfFourPoints) {
  const std::vector<cd> y = transform<double>(kReal, 4, 0, {1.0, 2.0, 3.0, 4.0}, false);
  // The full transform is 10, -2 + 2i, -2, -2 - 2i. The last value is the conjugate of the second
  // and is dropped, which leaves r0, Re1, Im1, r2.
  const double want[] = {10, -2, 2, -2};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y[i].real(), want[i], 1e-14) << i;
  const std::vector<cd> odd = transform<double>(kReal, 3, 0, {1.0, 2.0, 4.0}, false);
  // (7, -2 + 1.732i, -2 - 1.732i): r0, Re1, Im1
  EXPECT_NEAR(odd[0].real(), 7, 1e-14);
  EXPECT_NEAR(odd[1].real(), -2, 1e-14);
  // An odd length has no unpaired last term, so the output ends with an imaginary part.
  EXPECT_NEAR(odd[2].real(), std::sqrt(3.0), 1e-14);
}

// A table from the initialisation exports is accepted by the transform it
// was made for and refused by any other.
TEST_F(Transforms, TablesFitOnlyTheirTransform) {
  struct Case {
    jixnum_export init;
    int kind, n, table_n, table_kind;
    bool accepted;
  };
  // The first four cases match in kind and length. The others break one condition each: a length
  // of 9 for 8 points, a real table given to the cosine transform and a sine table given to the
  // real one.
  const Case cases[] = {
      {imsl_20125, kComplex, 8, 8, kComplex, true},  {imsl_20123, kReal, 8, 8, kReal, true},
      {imsl_20490, kCosine, 8, 8, kCosine, true},    {imsl_20422, kSine, 8, 8, kSine, true},
      {imsl_20125, kComplex, 8, 9, kComplex, false}, {imsl_20123, kCosine, 8, 8, kReal, false},
      {imsl_20422, kReal, 8, 8, kSine, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", table n " << c.table_n);
    // Cleared for each case, as a refused table leaves a report that would fail the checks of the
    // next one.
    numtest::reports().clear();
    List init;
    init.fixed(jixnum_int(c.table_n));
    const jixnum_value t = numtest::call(c.init, init);
    ASSERT_EQ(t.kind, JIXNUM_PTR);
    ASSERT_EQ(t.type, JIXNUM_T_DOUBLE);
    // Two header elements, the length and the kind, then n cosines and n sines. For n = 8 that is
    // 18 elements, with the sines starting at index 10.
    ASSERT_EQ(t.count, 2 * c.table_n + 2);
    const double *tab = static_cast<const double *>(t.v.p);
    EXPECT_EQ(tab[0], c.table_n);
    EXPECT_EQ(tab[2], 1.0) << "cos 0";
    EXPECT_EQ(tab[2 + c.table_n], 0.0) << "sin 0";
    const bool cplx = c.kind == kComplex;
    const std::vector<cd> x = data(c.n, cplx);
    const std::vector<cd> with = transform<double>(c.kind, c.n, 0, x, false, &t);
    if (c.accepted) {
      EXPECT_TRUE(numtest::reports().empty());
      const std::vector<cd> without = transform<double>(c.kind, c.n, 0, x, false);
      // Exact equality: a table passed in must give the very same results as the one the transform
      // makes for itself.
      for (int i = 0; i < c.n; ++i) EXPECT_EQ(with[i], without[i]);
    } else {
      ASSERT_FALSE(numtest::reports().empty());
      EXPECT_EQ(numtest::reports()[0].type, 5);
      EXPECT_EQ(numtest::reports()[0].code, 109);
    }
    List f;
    // The table belongs to the caller and is released at the end of each case, after the last read
    // through tab.
    f.fixed(t);
    imsl_free_allocated_memory(f.done());
  }
  // the single-precision complex table holds FLOAT elements
  List init;
  init.fixed(jixnum_int(4));
  const jixnum_value t = numtest::call(imsl_20124, init);
  EXPECT_EQ(t.type, JIXNUM_T_FLOAT);
  EXPECT_EQ(static_cast<const float *>(t.v.p)[1], 3.0f) << "the complex kind";
  List f;
  f.fixed(t);
  imsl_free_allocated_memory(f.done());
}

TEST_F(Transforms, SizesOutOfRangeAreRefused) {
  std::vector<double> x(4), out(4);
  const struct {
    jixnum_export fn;
    // Each length is just below or well below what its export accepts. A cosine transform of one
    // point has no interval, and its round-trip factor 2 (n - 1) would be 0.
    int64_t n;
  } cases[] = {{imsl_20402, 1}, {imsl_20404, 0}, {imsl_20121, -3}, {imsl_20490, 1}};
  for (const auto &c : cases) {
    numtest::reports().clear();
    List l;
    l.fixed(jixnum_int(c.n));
    // The initialisation export takes the length alone, so data and output are added for the
    // transforms only.
    if (c.fn != imsl_20490) l.fixed(ptr(x)).opt(jixnum_int(10260)).opt(ptr(out));
    const jixnum_value v = numtest::call(c.fn, l);
    ASSERT_FALSE(numtest::reports().empty()) << c.n;
    EXPECT_EQ(numtest::reports()[0].code, 109);
    // A refused call must not return a pointer, since a caller could take it for a table or a
    // result.
    EXPECT_NE(v.kind, JIXNUM_PTR);
  }
}

// ---- the inverse Laplace transform ----

int g_function = 0;
// The callback receives nothing but s, so its settings and its counter are globals. laplace resets
// this one before each call.
int g_calls = 0;
// A negative value turns the abort off; otherwise it is the number of evaluations answered before
// the callback asks to stop.
int g_abort_after = -1;
const jixnum_list *g_list = nullptr;

template <class C> C transform_function(C s) {
  ++g_calls;
  // The counter has already gone up, so with a limit of 3 the first three calls return values and
  // the fourth makes the request.
  if (g_abort_after >= 0 && g_calls > g_abort_after) {
    jixnum_abort_request(g_list);
    return C(0);
  }
  // The inverses are exp(-2t), t, exp(-1 / (4t)) / (2 sqrt(pi) t^1.5) and sin t, in the order of
  // the cases.
  switch (g_function) {
    case 0: return C(1) / (s + C(2));
    case 1: return C(1) / (s * s);
    case 2: return std::exp(-std::sqrt(s));
    default: return C(1) / (s * s + C(1));
  }
}

// Holds doubles for either precision. An empty status means that the export left no status block,
// which is how the tests recognise a fatal error or an abort.
struct LaplaceOut {
  std::vector<double> values, total, disc, trunc, cond, decay;
  double abscissa = 0, largest = 0, count = 0;
  std::vector<int32_t> status;
};

// One call of the double export over points t with the settings given.
template <class R>
LaplaceOut laplace(const std::vector<double> &points, double sigma0 = 0, double relerr = 0, double eta = 0,
                   int64_t limit = 0, volatile int32_t *abort_flag = nullptr) {
  using C = std::complex<R>;
  const size_t n = points.size();
  std::vector<R> t(points.begin(), points.end()), v(n), total(n), disc(n), trunc(n), cond(n), decay(n), ab(1), lg(1),
      cnt(1);
  void *status = nullptr;
  List l;
  l.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&transform_function<C>)));
  // Only sigma0 follows the precision of the call; the tolerances below are double words for both
  // exports.
  l.fixed(std::is_same_v<R, float> ? jixnum_flt(static_cast<float>(sigma0)) : jixnum_dbl(sigma0));
  l.fixed(jixnum_int(static_cast<int64_t>(n))).fixed(ptr(t));
  l.opt(jixnum_int(10260)).opt(ptr(v));
  l.opt(jixnum_int(11124)).opt(jixnum_dbl(0));
  l.opt(jixnum_int(11125)).opt(jixnum_dbl(relerr));
  l.opt(jixnum_int(11126)).opt(jixnum_dbl(eta));
  l.opt(jixnum_int(11127)).opt(jixnum_int(limit));
  l.opt(jixnum_int(11128)).opt(ptr(total)).opt(jixnum_int(11129)).opt(ptr(disc));
  l.opt(jixnum_int(11130)).opt(ptr(trunc)).opt(jixnum_int(11131)).opt(ptr(cond));
  l.opt(jixnum_int(11132)).opt(ptr(ab)).opt(jixnum_int(11133)).opt(ptr(decay));
  l.opt(jixnum_int(11134)).opt(ptr(lg)).opt(jixnum_int(11135)).opt(ptr(cnt));
  // The export stores the address of a block it allocates itself, so this passes the address of
  // the pointer, and the block has to be released further down.
  l.opt(jixnum_int(11136)).opt(jixnum_ptr(&status, JIXNUM_T_UNDEF, 1));
  // The finished list is const, but the abort flag is a field of the list and not an option, so it
  // is set here before the call.
  jixnum_list *list = const_cast<jixnum_list *>(l.done());
  list->abort_flag = abort_flag;
  // Must be set before the export runs, because the callback sends its abort request through this
  // list.
  g_list = list;
  g_calls = 0;
  (std::is_same_v<R, float> ? imsl_20457 : imsl_20458)(list);
  LaplaceOut out;
  out.values.assign(v.begin(), v.end());
  out.total.assign(total.begin(), total.end());
  out.disc.assign(disc.begin(), disc.end());
  out.trunc.assign(trunc.begin(), trunc.end());
  out.cond.assign(cond.begin(), cond.end());
  out.decay.assign(decay.begin(), decay.end());
  out.abscissa = ab[0];
  out.largest = lg[0];
  out.count = cnt[0];
  // The block is copied and released at once, so nothing in the result points into library memory.
  // It stays null if the call was refused or stopped.
  if (status) {
    const int32_t *s = static_cast<const int32_t *>(status);
    out.status.assign(s, s + n);
    List f;
    f.fixed(jixnum_ptr(status, JIXNUM_T_UNDEF, -1));
    imsl_free_allocated_memory(f.done());
  }
  return out;
}

TEST_F(Transforms, InverseLaplaceMatchesTheAnalyticInverses) {
  for (const LaplaceRow &r : kLaplaceRows) {
    SCOPED_TRACE(testing::Message() << "function " << r.function << ", t = " << r.t);
    g_function = r.function;
    numtest::reports().clear();
    // The first function has its pole at s = -2. The singularities of the others have real part 0,
    // so 0 is the abscissa for them.
    const double sigma0 = r.function == 0 ? -2 : 0;
    const LaplaceOut d = laplace<double>({r.t}, sigma0);
    // Relative for ordinary values, with a small absolute part so that an inverse close to zero
    // does not demand an impossible accuracy.
    EXPECT_LT(std::fabs(d.values[0] - r.value), 1e-8 * (std::fabs(r.value) + 1e-8));
    ASSERT_EQ(d.status.size(), 1u);
    EXPECT_EQ(d.status[0], 0);
    // the estimate bounds the error actually made and adds up its parts
    EXPECT_GE(10 * d.total[0] + 1e-14, std::fabs(d.values[0] - r.value));
    EXPECT_NEAR(d.total[0], d.disc[0] + d.trunc[0] + d.cond[0], 1e-15 + 1e-12 * d.total[0]);
    // With a single point the largest estimate is that point's own, so the two are identical.
    EXPECT_EQ(d.largest, d.total[0]);
    EXPECT_EQ(d.abscissa, sigma0);
    EXPECT_GE(d.count, 5);
    EXPECT_TRUE(numtest::reports().empty());
    const LaplaceOut s = laplace<float>({r.t}, sigma0);
    EXPECT_LT(std::fabs(s.values[0] - r.value), 2e-3 * (std::fabs(r.value) + 1e-3));
  }
}

TEST_F(Transforms, InverseLaplaceStatusAndErrors) {
  g_function = 3;
  {
    // t = 0 has no value; a zero of sin is doubtful relative to its size;
    // a too small coefficient limit degrades the accuracy
    numtest::reports().clear();
    // A bad point does not spoil the others: t = 0 gets NaN and status 4, while t = 1 is computed
    // with status 0 in the same call.
    const LaplaceOut o = laplace<double>({0.0, 1.0});
    ASSERT_EQ(o.status.size(), 2u);
    EXPECT_EQ(o.status[0], 4);
    EXPECT_TRUE(std::isnan(o.values[0]));
    EXPECT_EQ(o.status[1], 0);
    ASSERT_FALSE(numtest::reports().empty());
    EXPECT_EQ(numtest::reports()[0].type, 3);
    EXPECT_EQ(numtest::reports()[0].code, 13525);
    // Seven coefficients are too few for the requested 1e-10, so the call uses all of them and
    // marks the point instead of failing.
    const LaplaceOut few = laplace<double>({1.0}, 0, 1e-10, 0, 7);
    EXPECT_GT(few.status[0], 0);
    EXPECT_EQ(few.count, 7);
  }
  // One fault per row: no points, a negative time, an eta of 1 and a coefficient limit of 4. A
  // limit of 0 is accepted, as the calls above show.
  const struct {
    std::vector<double> t;
    double eta;
    int64_t limit;
    int64_t code;
  } faults[] = {{{}, 0, 0, 13520}, {{1.0, -1.0}, 0, 0, 13521}, {{1.0}, 1.0, 0, 13523}, {{1.0}, 0, 4, 13524}};
  for (const auto &c : faults) {
    numtest::reports().clear();
    std::vector<double> t = c.t;
    const LaplaceOut o = laplace<double>(t, 0, 0, c.eta, c.limit);
    ASSERT_FALSE(numtest::reports().empty()) << c.code;
    EXPECT_EQ(numtest::reports()[0].type, 4);
    EXPECT_EQ(numtest::reports()[0].code, c.code);
    EXPECT_TRUE(o.status.empty()) << "no status block on a fatal error";
  }
  // a callback that asks to stop: no more evaluations, nothing reported,
  // no status block
  volatile int32_t flag = 0;
  // This global outlives the call, so it is put back to -1 right afterwards; otherwise later
  // inversions would stop after three evaluations too.
  g_abort_after = 3;
  numtest::reports().clear();
  const LaplaceOut o = laplace<double>({1.0, 2.0}, 0, 0, 0, 0, &flag);
  g_abort_after = -1;
  // Three answered evaluations and the one that made the request. A fifth would mean that the
  // export went on after being told to stop.
  EXPECT_EQ(g_calls, 4);
  EXPECT_TRUE(numtest::reports().empty());
  EXPECT_TRUE(o.status.empty());
}

}  // namespace
