// Vertex data of the object-graphics atoms: polygon and polyline vertices
// from one [k, n] array or from X, Y [, Z] (shapes, conversion, ranges, the
// reject flag and the error-record protocol), and plot vertices (no X, X,
// MIN_VALUE / MAX_VALUE, polar) in both precisions, with a polar plot and
// mixed-type vertices against coord_vertex_reference.py (numpy).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dgraphics/coord/coord_vertex.hpp"
#include "jix_export.h"
#include "math/nr_driv.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

#include "dgraphics/coord/coord_vertex_reference_table.inc"

using jixtest::captured;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Read before and after a call, so that a test compares two counts; the absolute number also
// includes the temporaries its own inputs hold.
int checked_out() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP); }

// Element type of a type code used by the tests.
template <class T> constexpr int type_of() {
  // The last branch takes any type not named above it, so a new element type needs its own branch
  // here, or its arrays would be labelled LONG64.
  if constexpr (std::is_same_v<T, float>)
    return JIX_TYP_FLOAT;
  else if constexpr (std::is_same_v<T, double>)
    return JIX_TYP_DOUBLE;
  else if constexpr (std::is_same_v<T, JIX_INT>)
    return JIX_TYP_INT;
  else if constexpr (std::is_same_v<T, JIX_LONG>)
    return JIX_TYP_LONG;
  else
    return JIX_TYP_LONG64;
}

// Temporaries of a test, deleted when it ends, and the arrays it makes.
class Arrays {
 public:
  // Null passes straight through, so the result of a refused call can be handed over without a
  // check; vertices() relies on this.
  JIX_VPTR own(JIX_VPTR v) { return v ? temps_.own(v) : v; }
  // An array of element type T with the dimensions, from values (converted).
  template <class T, class V> JIX_VPTR make(const std::vector<JIX_MEMINT> &dims, const std::vector<V> &values) {
    // The number of dimensions is not checked, so dims may hold at most JIX_MAX_ARRAY_DIM entries.
    JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
    for (size_t i = 0; i < dims.size(); i++) d[i] = dims[i];
    JIX_VPTR v = nullptr;
    // The array is requested without a fill and the loop below writes values.size() elements, so
    // values must hold exactly the product of dims: {3, 4} needs 12. Fewer would leave elements
    // unset, more would run past the end.
    auto *data = reinterpret_cast<T *>(
        JIX_MakeTempArray(type_of<T>(), static_cast<int>(dims.size()), d, JIX_ARR_FILL_NONE, &v));
    for (size_t i = 0; i < values.size(); i++) data[i] = static_cast<T>(values[i]);
    return own(v);
  }
  // Both template arguments matter: V is deduced from the values and T is named by the caller, so
  // a list of doubles can become an INT or FLOAT vector.
  template <class T, class V> JIX_VPTR vector(const std::vector<V> &values) {
    return make<T>({static_cast<JIX_MEMINT>(values.size())}, values);
  }

 private:
  // Owns the inputs as well as the results, so they stay valid until the Arrays object goes out of
  // scope, even when an ASSERT leaves the test early.
  jix::nrdrv::Temps temps_;
};

// NaN-aware equality of vertex coordinates.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// T must be the element type the array really has, since the data is reinterpreted and not
// converted. Widening float to double is exact, so a FLOAT result can be compared with 0.1f but
// not with 0.1.
template <class T> std::vector<double> values_of(JIX_VPTR v) {
  const JIX_ARRAY *a = v->value.arr;
  const T *p = reinterpret_cast<const T *>(a->data);
  return std::vector<double>(p, p + a->n_elts);
}

std::vector<JIX_MEMINT> dims_of(JIX_VPTR v) {
  const JIX_ARRAY *a = v->value.arr;
  return std::vector<JIX_MEMINT>(a->dim, a->dim + a->n_dim);
}

// The error flag and record live as long as one test, and googletest builds a new fixture for the
// next. Within a test they carry over from call to call, so a test with several failures must
// reset them unless the carry-over is what it examines.
class VertexTest : public jixtest::StatementTest {
 protected:
  struct Outcome {
    JIX_VPTR result = nullptr;
    // The start value -99 exposes an axis the call does not write: for two-coordinate vertices the
    // z range is expected to be 0, which only an actual store can give.
    double min[3] = {-99, -99, -99}, max[3] = {-99, -99, -99};
  };
  // One call with the test's error flag and record; the result is owned.
  Outcome vertices(std::vector<JIX_VPTR> args, int precision, int reject = 0) {
    Outcome o;
    o.result = arrays.own(JIX_GrVertexDataFromArgs(static_cast<int>(args.size()), args.data(), o.min, o.max,
                                                   precision, reject, &error, &es));
    return o;
  }
  Arrays arrays;
  int error = 0;
  JIX_ERRSTATE es{};
};

// ---- Polygon and polyline vertices ------------------------------------------

TEST_F(VertexTest, OneArrayKeepsItsShapeAndGivesTheRangeOfEachAxis) {
  // Values are listed in storage order with the first dimension running fastest, so each group of
  // dims[0] numbers is one vertex. In the first row, 1, 2, 3 is vertex 0 and -4, 5, 6 is vertex 1;
  // the smallest x among 1, -4, 7, 0.5 is -4, which gives min[0].
  struct Case {
    const char *what;
    JIX_VPTR arg;
    int precision;
    int type;
    std::vector<JIX_MEMINT> dims;
    std::vector<double> values;
    std::vector<double> min, max;
  } cases[] = {
      {"[3, 4] FLOAT copied",
       arrays.make<float>({3, 4}, std::vector<double>{1, 2, 3, -4, 5, 6, 7, -8, 9, 0.5, 0.25, -1}),
       0,
       JIX_TYP_FLOAT,
       {3, 4},
       {1, 2, 3, -4, 5, 6, 7, -8, 9, 0.5, 0.25, -1},
       {-4, -8, -1},
       {7, 5, 9}},
      {"[2, 3] DOUBLE to FLOAT: rounded, z range 0",
       arrays.make<double>({2, 3}, std::vector<double>{0.1, -2, 3, 4, -5, 6}),
       0,
       JIX_TYP_FLOAT,
       {2, 3},
       {0.1f, -2, 3, 4, -5, 6},
       {-5, -2, 0},
       {3, 6, 0}},
      {"[2, 2, 2] LONG to DOUBLE: later dimensions are vertices too",
       arrays.make<JIX_LONG>({2, 2, 2}, std::vector<int>{1, 10, 2, 20, 3, 30, -4, -40}),
       1,
       JIX_TYP_DOUBLE,
       {2, 2, 2},
       {1, 10, 2, 20, 3, 30, -4, -40},
       {-4, -40, 0},
       {3, 30, 0}},
      {"[3] INT: one vertex",
       arrays.vector<JIX_INT>(std::vector<int>{7, -3, 2}),
       1,
       JIX_TYP_DOUBLE,
       {3},
       {7, -3, 2},
       {7, -3, 2},
       {7, -3, 2}},
      {"NaN first vertex without the reject flag: the range comes from the others",
       arrays.make<double>({3, 3}, std::vector<double>{kNaN, kNaN, kNaN, 1, 2, 3, -kInf, 0, 1}),
       1,
       JIX_TYP_DOUBLE,
       {3, 3},
       {kNaN, kNaN, kNaN, 1, 2, 3, -kInf, 0, 1},
       {-kInf, 0, 1},
       {1, 2, 3}},
  };
  for (const Case &c : cases) {
    Outcome o = vertices({c.arg}, c.precision);
    ASSERT_NE(o.result, nullptr) << c.what;
    // The result must be a new variable even when the input already has the wanted type, as in the
    // FLOAT row. Both are owned by arrays, so returning the argument itself would register one
    // temporary twice.
    EXPECT_NE(o.result, c.arg) << c.what;
    EXPECT_EQ(o.result->type, c.type) << c.what;
    EXPECT_EQ(dims_of(o.result), c.dims) << c.what;
    std::vector<double> got = c.type == JIX_TYP_FLOAT ? values_of<float>(o.result) : values_of<double>(o.result);
    ASSERT_EQ(got.size(), c.values.size()) << c.what;
    // Compared one by one because NaN is unequal to itself: a plain vector comparison would fail
    // on the row with a NaN vertex even when the result is right.
    for (size_t i = 0; i < got.size(); i++) EXPECT_TRUE(same(got[i], c.values[i])) << c.what << " at " << i;
    // Exact equality works for the ranges because no expected bound is NaN. An infinity does count
    // here: the -kInf in the last row is its x minimum.
    EXPECT_EQ(std::vector<double>(o.min, o.min + 3), c.min) << c.what;
    EXPECT_EQ(std::vector<double>(o.max, o.max + 3), c.max) << c.what;
    EXPECT_EQ(error, 0) << c.what;
  }
}

TEST_F(VertexTest, SeparateVectorsBecomeOneVertexArray) {
  JIX_VPTR x = arrays.vector<double>(std::vector<double>{0.1, 1, 2, 3, -4});
  JIX_VPTR y = arrays.vector<double>(std::vector<double>{5, 6, -7, 8, 9.7});
  Outcome o = vertices({x, y}, 0);
  ASSERT_NE(o.result, nullptr);
  EXPECT_EQ(o.result->type, JIX_TYP_FLOAT);
  EXPECT_EQ(dims_of(o.result), (std::vector<JIX_MEMINT>{2, 5}));
  // X and Y are interleaved, vertex by vertex. 0.1 and 9.7 have no exact float form, so the
  // expected values are the float literals.
  EXPECT_EQ(values_of<float>(o.result), (std::vector<double>{0.1f, 5, 1, 6, 2, -7, 3, 8, -4, 9.7f}));
  EXPECT_EQ(std::vector<double>(o.min, o.min + 3), (std::vector<double>{-4, -7, 0}));
  // The bound is 9.7f and not 9.7: the range describes the converted vertices, not the DOUBLE
  // input.
  EXPECT_EQ(std::vector<double>(o.max, o.max + 3), (std::vector<double>{3, 9.7f, 0}));

  JIX_VPTR z = arrays.vector<JIX_LONG>(std::vector<int>{1, 2, 3, 4, -5});
  o = vertices({x, y, z}, 1);
  ASSERT_NE(o.result, nullptr);
  EXPECT_EQ(dims_of(o.result), (std::vector<JIX_MEMINT>{3, 5}));
  // Element 14 is 3 * 4 + 2, the z of the fifth and last vertex.
  EXPECT_EQ(values_of<double>(o.result)[14], -5);
  EXPECT_EQ(o.min[2], -5);
  EXPECT_EQ(o.max[2], 4);
  EXPECT_EQ(error, 0);
}

// Numbers of the mixed-type reference: X INT, Y DOUBLE, Z LONG64.
TEST_F(VertexTest, MixedTypesConvertElementByElementAsNumpy) {
  std::vector<double> ys(kMixedY, kMixedY + kMixedN);
  JIX_VPTR x = arrays.vector<JIX_INT>(std::vector<JIX_INT>(kMixedX, kMixedX + kMixedN));
  JIX_VPTR y = arrays.vector<double>(ys);
  JIX_VPTR z = arrays.vector<JIX_LONG64>(std::vector<JIX_LONG64>(kMixedZ, kMixedZ + kMixedN));
  struct Expect {
    // The precision picks both the element type of the result and the set of reference numbers, as
    // the rounding to float changes vertices and ranges alike.
    int precision;
    const double *vertices, *min, *max;
  } expects[] = {{0, kMixedVerticesF, kMixedMinF, kMixedMaxF}, {1, kMixedVerticesD, kMixedMinD, kMixedMaxD}};
  for (const Expect &e : expects) {
    Outcome o = vertices({x, y, z}, e.precision);
    ASSERT_NE(o.result, nullptr);
    std::vector<double> got = e.precision ? values_of<double>(o.result) : values_of<float>(o.result);
    EXPECT_EQ(got, std::vector<double>(e.vertices, e.vertices + 3 * kMixedN)) << e.precision;
    EXPECT_EQ(std::vector<double>(o.min, o.min + 3), std::vector<double>(e.min, e.min + 3)) << e.precision;
    EXPECT_EQ(std::vector<double>(o.max, o.max + 3), std::vector<double>(e.max, e.max + 3)) << e.precision;
  }
}

TEST_F(VertexTest, FailuresAreRecordedNotRaisedAndLeaveNoTemporaries) {
  // A plain variable on the stack, not a temporary, so it must not be given to arrays.
  JIX_VARIABLE scalar = jixtest::scalar<float>(JIX_TYP_FLOAT, 1.0f);
  JIX_VPTR v5 = arrays.vector<double>(std::vector<double>{1, 2, 3, 4, 5});
  JIX_VPTR v4 = arrays.vector<float>(std::vector<double>{1, 2, 3, 4});
  JIX_VPTR nan_first = arrays.vector<double>(std::vector<double>{kNaN, 2, 3, 4, 5});
  JIX_VPTR inf_last = arrays.vector<double>(std::vector<double>{1, 2, 3, 4, kInf});
  JIX_VPTR pointers = nullptr;
  JIX_MEMINT two = 2;
  // Two null pointers: the array has a valid shape and length, so only its element type can be the
  // reason for the refusal after the loop.
  JIX_MakeTempArray(JIX_TYP_PTR, 1, &two, JIX_ARR_FILL_ZERO, &pointers);
  arrays.own(pointers);
  struct Case {
    const char *what;
    std::vector<JIX_VPTR> args;
    int precision, reject;
    int code;
  } cases[] = {
      {"[4, 3]", {arrays.make<float>({4, 3}, std::vector<double>(12, 1.0))}, 0, 0, JIX_M_PLOTS_BADDIM},
      {"one scalar", {&scalar}, 0, 0, JIX_M_NOTARRAY},
      {"one array, precision 2",
       {arrays.make<float>({2, 2}, std::vector<double>(4, 1.0))},
       2,
       0,
       JIX_M_GR2_POINTERROR},
      {"X of 5, Y of 4", {v5, v4}, 0, 0, JIX_M_GR2_BADARRAYLENGTHS},
      {"X, Y of 5, Z of 4", {v5, v5, v4}, 1, 0, JIX_M_GR2_BADARRAYLENGTHS},
      {"Y a scalar", {v5, &scalar}, 0, 0, JIX_M_NOTARRAY},
      {"two vectors, precision -1", {v5, v5}, -1, 0, JIX_M_GR2_POINTERROR},
      {"reject: NaN in the first vertex of one array",
       {arrays.make<double>({2, 2}, std::vector<double>{kNaN, 1, 2, 3})},
       0,
       1,
       JIX_M_INVALID_DATA},
      {"reject: NaN in the first vertex of X, Y", {nan_first, v5}, 1, 1, JIX_M_INVALID_DATA},
      {"reject: infinity in the last vertex of X, Y, Z", {v5, v5, inf_last}, 0, 1, JIX_M_INVALID_DATA},
  };
  // Taken after the table has made all its arrays. An unchanged count after a call then shows that
  // whatever the call made on its way to the failure was deleted again.
  const int before = checked_out();
  for (const Case &c : cases) {
    // The flag must be cleared for each row: with a failure still pending, the next one would
    // print the old message and the check for empty output would fail.
    error = 0;
    es = JIX_ERRSTATE{};
    captured().clear();
    double min[3], max[3];
    JIX_VPTR r = nullptr;
    // data() of the const row gives pointers to const elements, so the call gets a copy of the
    // list.
    std::vector<JIX_VPTR> args = c.args;
    // A raised code of 0 means the call returned normally; the failure must show up only in error
    // and es.
    EXPECT_EQ(jixtest::raised_code([&] {
                r = JIX_GrVertexDataFromArgs(static_cast<int>(args.size()), args.data(), min, max, c.precision,
                                             c.reject, &error, &es);
              }),
              0)
        << c.what;
    EXPECT_EQ(r, nullptr) << c.what;
    EXPECT_EQ(error, 1) << c.what;
    EXPECT_EQ(es.global_code, c.code) << c.what;
    EXPECT_EQ(captured(), "") << c.what;
    EXPECT_EQ(checked_out(), before) << c.what;
  }

  // Data that cannot be converted is refused through the record as well.
  error = 0;
  es = JIX_ERRSTATE{};
  EXPECT_EQ(vertices({pointers, pointers}, 0).result, nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_NE(es.global_code, 0);
  EXPECT_NE(std::string(es.msg).find("Pointer"), std::string::npos) << es.msg;

  // Without the reject flag the same data goes through.
  error = 0;
  Outcome o = vertices({nan_first, v5, inf_last}, 1);
  ASSERT_NE(o.result, nullptr);
  // A NaN is skipped for its own axis, not for the whole vertex. Vertex 0 is (NaN, 1, 1): x starts
  // from the next vertex, which makes its minimum 2, while y and z still take their minimum 1 from
  // vertex 0.
  EXPECT_EQ(std::vector<double>(o.min, o.min + 3), (std::vector<double>{2, 1, 1}));
  EXPECT_EQ(std::vector<double>(o.max, o.max + 3), (std::vector<double>{5, 5, kInf}));
}

TEST_F(VertexTest, SecondFailureShowsThePendingMessageFirst) {
  JIX_VPTR x = arrays.vector<double>(std::vector<double>{1, 2, 3, 4, 5});
  JIX_VPTR y = arrays.vector<double>(std::vector<double>{1, 2, 3, 4});
  EXPECT_EQ(vertices({x, y}, 0).result, nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(es.global_code, JIX_M_GR2_BADARRAYLENGTHS);
  EXPECT_EQ(captured(), "");

  // error is deliberately left at 1 from the call above. The earlier message is printed now, and
  // the record is then overwritten with the new failure, so one message is pending at a time.
  EXPECT_EQ(vertices({arrays.make<float>({4, 3}, std::vector<double>(12, 0.0))}, 0).result, nullptr);
  EXPECT_EQ(captured(), "% Input arrays must have the same number of elements.\n");
  EXPECT_EQ(error, 1);
  EXPECT_EQ(es.global_code, JIX_M_PLOTS_BADDIM);

  // A success leaves the flag and the pending message alone.
  captured().clear();
  // The same variable serves as X and Y, which guarantees equal lengths. error and es still hold
  // the second failure, and a successful call must neither print nor clear it.
  EXPECT_NE(vertices({x, x}, 1).result, nullptr);
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(error, 1);
  EXPECT_EQ(es.global_code, JIX_M_PLOTS_BADDIM);
}

TEST_F(VertexTest, CountOutsideOneToThreeReturnsNullSilently) {
  JIX_VPTR x = arrays.vector<double>(std::vector<double>{1, 2});
  for (int argc : {0, 4}) {
    // All four entries are valid vectors whatever argc says, so the count alone decides the
    // outcome.
    JIX_VPTR args[4] = {x, x, x, x};
    double min[3], max[3];
    EXPECT_EQ(JIX_GrVertexDataFromArgs(argc, args, min, max, 0, 0, &error, &es), nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(es.global_code, 0);
  }
}

// A descriptor that claims 2^31 elements over a small buffer: the count is
// refused before any element is read.
TEST_F(VertexTest, ThirtyTwoBitLimit) {
  float buffer[4] = {};
  jixtest::ArrayValue big(JIX_TYP_FLOAT, buffer, JIX_MEMINT{1} << 31, sizeof(float));
  JIX_ARRAY *a = big.var()->value.arr;
  // The shape is rewritten as [2, 2^30], whose product is still the claimed 2^31 elements, one
  // more than a 32-bit signed int can hold. The leading 2 makes it a proper vertex array, so its
  // shape gives no other ground for refusal.
  a->n_dim = 2;
  a->dim[0] = 2;
  a->dim[1] = JIX_MEMINT{1} << 30;
  EXPECT_EQ(vertices({big.var()}, 0).result, nullptr);
  EXPECT_EQ(es.global_code, JIX_M_NOMEMINT64);
  // Cleared so that the next failure is a first one and has no pending message to show.
  error = 0;
  JIX_VPTR y = arrays.vector<double>(std::vector<double>{1, 2});
  EXPECT_EQ(vertices({y, big.var()}, 0).result, nullptr);
  EXPECT_EQ(es.global_code, JIX_M_NOMEMINT64);

  double min[3], max[3];
  float *data = nullptr;
  int n = 0;
  JIX_VPTR result = nullptr;
  // The plot functions take no error flag or record: they raise, so the code is caught here
  // instead of being read from es.
  EXPECT_EQ(jixtest::raised_code(
                [&] { JIX_GrPlotDataFloat(nullptr, big.var(), 0, 0, &data, &n, min, max, 0, 0, 0, 0, &result); }),
            JIX_M_NOMEMINT64);
  EXPECT_EQ(result, nullptr);
}

// ---- Plot vertices -------------------------------------------------------------

struct PlotCase {
  // One row serves both precisions: the numbers are kept as double and converted to the type under
  // test. An empty vertices list marks a row whose results are only compared approximately.
  const char *what;
  std::vector<double> x;  // empty: no X
  std::vector<double> y;
  bool polar = false;
  // The flags decide whether a limit applies; a value of 0 without its flag is no limit, so the
  // rows leave it at 0.
  bool min_given = false, max_given = false;
  double min_value = 0, max_value = 0;
  std::vector<double> vertices;  // x, y of each vertex (z is kZ)
  double range[4];               // x min, y min, x max, y max
  int y_type = 0;                // 0: the function's own precision
};

// -1.5 is exact in float as well as in double, so z and its range can be compared for equality in
// both precisions.
constexpr double kZ = -1.5;
const double kHalfPi = std::acos(0.0);

// Without X, x is the index. A y beyond a given limit becomes NaN, one equal to it stays: with
// MAX_VALUE 2, {1, 5, 2} gives (0, 1), (1, NaN), (2, 2). A y that is not finite is left out of the
// y range, but with X given its x still counts: {-4, 9, 6} with {1, NaN, 3} stores (0, NaN) for
// the second vertex, yet x max is 9. In polar rows X is the radius and Y the angle, and such a
// vertex adds nothing to either range.
const PlotCase kPlotCases[] = {
    {"Y with a NaN, no X", {}, {1, kNaN, 3}, false, false, false, 0, 0, {0, 1, 1, kNaN, 2, 3}, {0, 1, 2, 3}},
    {"MAX_VALUE 2", {}, {1, 5, 2}, false, false, true, 0, 2, {0, 1, 1, kNaN, 2, 2}, {0, 1, 2, 2}},
    {"MAX_VALUE cuts the first value out of the range too",
     {},
     {5, 1, 2},
     false,
     false,
     true,
     0,
     2,
     {0, kNaN, 1, 1, 2, 2},
     {0, 1, 2, 2}},
    {"MIN_VALUE -1", {}, {-3, 0, 4}, false, true, false, -1, 0, {0, kNaN, 1, 0, 2, 4}, {0, 0, 2, 4}},
    {"no finite Y: y range 0", {}, {kNaN, kInf}, false, false, false, 0, 0, {0, kNaN, 1, kInf}, {0, 0, 1, 0}},
    {"X longer than Y: Y's count",
     {4, -2, 7, 100},
     {1, 2, 3},
     false,
     false,
     false,
     0,
     0,
     {4, 1, -2, 2, 7, 3},
     {-2, 1, 7, 3}},
    {"Y longer than X: X's count", {4, -2}, {1, 2, 3}, false, false, false, 0, 0, {4, 1, -2, 2}, {-2, 1, 4, 2}},
    {"X with a NaN y: x 0, the x still in the range",
     {-4, 9, 6},
     {1, kNaN, 3},
     false,
     false,
     false,
     0,
     0,
     {-4, 1, 0, kNaN, 6, 3},
     {-4, 1, 9, 3}},
    {"X with a cut-off: x kept",
     {-4, 5, 6},
     {1, 9, 3},
     false,
     false,
     true,
     0,
     8,
     {-4, 1, 5, kNaN, 6, 3},
     {-4, 1, 6, 3}},
    {"X with a NaN first value: the range comes from the others",
     {kNaN, 5, 6},
     {1, 2, 3},
     false,
     false,
     false,
     0,
     0,
     {kNaN, 1, 5, 2, 6, 3},
     {5, 1, 6, 3}},
    {"LONG Y is converted", {}, {3, -2}, false, false, false, 0, 0, {0, 3, 1, -2}, {0, -2, 1, 3}, JIX_TYP_LONG},
    {"polar: angles 0 and 0 (radius 1, 2)", {1, 2}, {0, 0}, true, false, false, 0, 0, {1, 0, 2, 0}, {1, 0, 2, 0}},
    {"polar: an angle that is not finite gives (0, angle), no range",
     {3, 9},
     {0, kNaN},
     true,
     false,
     false,
     0,
     0,
     {3, 0, 0, kNaN},
     {3, 0, 3, 0}},
    {"polar: range from the vertices, not from radius and angle",
     {5, 2},
     {2 * kHalfPi, 2 * kHalfPi},
     true,
     false,
     false,
     0,
     0,
     {},
     {}},
};

template <class T>
void plot(JIX_VPTR x, JIX_VPTR y, const PlotCase &c, T **data, int *n, double min[3], double max[3],
          JIX_VPTR *result) {
  // The float function takes z and the limits as float, hence the casts, while both functions
  // return the ranges as double.
  if constexpr (std::is_same_v<T, float>)
    JIX_GrPlotDataFloat(x, y, c.polar, static_cast<float>(kZ), data, n, min, max, static_cast<float>(c.min_value),
                        c.min_given, static_cast<float>(c.max_value), c.max_given, result);
  else
    JIX_GrPlotDataDouble(x, y, c.polar, kZ, data, n, min, max, c.min_value, c.min_given, c.max_value, c.max_given,
                         result);
}

template <class T> void check_plot_cases() {
  for (const PlotCase &c : kPlotCases) {
    Arrays arrays;
    // An empty list stands for a missing X and becomes a null pointer, which makes the function
    // use the index.
    JIX_VPTR x = c.x.empty() ? nullptr : arrays.vector<T>(c.x);
    JIX_VPTR y = c.y_type == JIX_TYP_LONG ? arrays.vector<JIX_LONG>(c.y) : arrays.vector<T>(c.y);
    // Counted after the inputs exist, so the result is the one extra temporary allowed after the
    // call, even where the LONG Y had to be converted.
    const int before = checked_out();
    T *data = nullptr;
    // A start value no call can return as a count, so an unwritten n fails the shape check below.
    int n = -1;
    double min[3], max[3];
    JIX_VPTR result = nullptr;
    plot<T>(x, y, c, &data, &n, min, max, &result);
    // The ASSERT macros return from this function, so it has to be void; a failure here also skips
    // the remaining rows.
    ASSERT_NE(result, nullptr) << c.what;
    arrays.own(result);
    EXPECT_EQ(checked_out(), before + 1) << c.what << ": converted copies freed";
    EXPECT_EQ(result->type, type_of<T>()) << c.what;
    EXPECT_EQ(dims_of(result), (std::vector<JIX_MEMINT>{3, n})) << c.what;
    // data points into the result and is no separate allocation. It stays valid only while arrays
    // holds the result, that is, to the end of this pass.
    EXPECT_EQ(reinterpret_cast<void *>(data), result->value.arr->data) << c.what;
    // Pi is not exact in either precision, so y is not exactly 0. In float it is off by about
    // 9e-8, which times the radius 5 gives about 4e-7, well within 1e-5.
    if (c.vertices.empty()) {  // radius 5 and 2 at angle pi: x near -5 and -2, y near 0
      ASSERT_EQ(n, 2);
      EXPECT_NEAR(min[0], -5, 1e-5);
      EXPECT_NEAR(max[0], -2, 1e-5);
      EXPECT_NEAR(min[1], 0, 1e-5);
      EXPECT_NEAR(max[1], 0, 1e-5);
      continue;
    }
    // The table holds two numbers per vertex and the result three, hence the steps of 2 and 3 in
    // the loop. A wrong count must stop here, before the loop would read past the table.
    ASSERT_EQ(static_cast<size_t>(n) * 2, c.vertices.size()) << c.what;
    for (int i = 0; i < n; i++) {
      // The expected number is rounded to T first, as the function's own result is; same() lets
      // the NaN vertices match.
      EXPECT_TRUE(same(data[3 * i], static_cast<T>(c.vertices[2 * i]))) << c.what << " x " << i;
      EXPECT_TRUE(same(data[3 * i + 1], static_cast<T>(c.vertices[2 * i + 1]))) << c.what << " y " << i;
      EXPECT_EQ(data[3 * i + 2], static_cast<T>(kZ)) << c.what << " z " << i;
    }
    EXPECT_EQ(std::vector<double>(min, min + 3), (std::vector<double>{c.range[0], c.range[1], kZ})) << c.what;
    EXPECT_EQ(std::vector<double>(max, max + 3), (std::vector<double>{c.range[2], c.range[3], kZ})) << c.what;
  }
}

TEST_F(VertexTest, PlotDataFloat) { check_plot_cases<float>(); }
TEST_F(VertexTest, PlotDataDouble) { check_plot_cases<double>(); }

TEST_F(VertexTest, PlotDataPolarQuarterTurn) {
  // Radius 1 at angles 0 and pi/2: near (1, 0) and (0, 1).
  Arrays a;
  double min[3], max[3];
  int n = 0;
  float *f = nullptr;
  JIX_VPTR result = nullptr;
  JIX_GrPlotDataFloat(a.vector<float>(std::vector<double>{1, 1}), a.vector<float>(std::vector<double>{0, kHalfPi}),
                      1, 0, &f, &n, min, max, 0, 0, 0, 0, &result);
  // Owned before the first ASSERT, so the result is deleted even if the count is wrong.
  a.own(result);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 0.0f);
  // The float nearest to pi/2 lies about 4.4e-8 above it, so the cosine is a tiny negative number
  // and not 0. The sine still rounds to exactly 1, which is why y is compared for equality.
  EXPECT_NEAR(f[3], 0, 1e-7);
  EXPECT_EQ(f[4], 1.0f);
  // The x minimum is that same tiny cosine, so it needs the same tolerance.
  EXPECT_NEAR(min[0], 0, 1e-7);
  EXPECT_EQ(max[0], 1);
  EXPECT_EQ(min[1], 0);
  EXPECT_EQ(max[1], 1);
}

TEST_F(VertexTest, PlotDataRaisesForNonArrays) {
  JIX_VARIABLE scalar = jixtest::scalar<float>(JIX_TYP_FLOAT, 1.0f);
  Arrays a;
  JIX_VPTR v = a.vector<float>(std::vector<double>{1, 2});
  double min[3], max[3];
  int n = 0;
  double *d = nullptr;
  JIX_VPTR result = nullptr;
  EXPECT_EQ(jixtest::raised_code(
                [&] { JIX_GrPlotDataDouble(nullptr, &scalar, 0, 0, &d, &n, min, max, 0, 0, 0, 0, &result); }),
            JIX_M_NOTARRAY);
  // v is FLOAT and the call is DOUBLE, so Y may need a converted copy. The unchanged count
  // requires any such copy to be gone by the time the bad X has been raised.
  const int before = checked_out();
  EXPECT_EQ(
      jixtest::raised_code([&] { JIX_GrPlotDataDouble(&scalar, v, 0, 0, &d, &n, min, max, 0, 0, 0, 0, &result); }),
      JIX_M_NOTARRAY);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(checked_out(), before);
}

// ulps: the distance between a and b in units of the last place of scale in
// T's precision.
template <class T> double ulps(double a, double b, double scale) {
  // The magnitude is taken so that the step towards infinity is the spacing above |scale|. For
  // float and scale 1 that spacing is 2^-23, so a difference of 2^-22 counts as 2. scale must be
  // finite, or the division yields NaN.
  const T s = static_cast<T>(std::fabs(scale));
  return std::fabs(a - b) / static_cast<double>(std::nextafter(s, std::numeric_limits<T>::infinity()) - s);
}

template <class T>
void check_polar_reference(const T *radius, const T *angle, const double *xs, const double *ys, const double *lo,
                           const double *hi) {
  Arrays a;
  JIX_VPTR x = a.vector<T>(std::vector<T>(radius, radius + kPolarN));
  JIX_VPTR y = a.vector<T>(std::vector<T>(angle, angle + kPolarN));
  T *data = nullptr;
  int n = 0;
  double min[3], max[3];
  JIX_VPTR result = nullptr;
  if constexpr (std::is_same_v<T, float>)
    JIX_GrPlotDataFloat(x, y, 1, static_cast<float>(kPolarZ), &data, &n, min, max, 0, 0, 0, 0, &result);
  else
    JIX_GrPlotDataDouble(x, y, 1, kPolarZ, &data, &n, min, max, 0, 0, 0, 0, &result);
  a.own(result);
  // Must hold before the loop, which reads kPolarN reference values from xs, ys and radius.
  ASSERT_EQ(n, kPolarN);
  // The cosine and sine of the C library and of numpy may part in their last
  // bit: a double product may move by as much; rounded to float first, the
  // factors agree, and a float product must match to the bit (formed in
  // double and then rounded, some would not).
  const double tolerance = std::is_same_v<T, float> ? 0.0 : 1.0;
  for (int i = 0; i < n; i++) {
    // Measured in units of the radius, not of the coordinate: near a quarter turn x is almost 0,
    // and its own last place would be far too fine a unit for the error of the product.
    EXPECT_LE(ulps<T>(data[3 * i], xs[i], radius[i]), tolerance) << "x " << i;
    EXPECT_LE(ulps<T>(data[3 * i + 1], ys[i], radius[i]), tolerance) << "y " << i;
    EXPECT_EQ(data[3 * i + 2], static_cast<T>(kPolarZ));
  }
  for (int k = 0; k < 3; k++) {
    // A bound has no single radius to go with it, so its own reference value sets the scale. Equal
    // values give 0 whatever the scale, so a float bound must match exactly.
    EXPECT_LE(ulps<T>(min[k], lo[k], lo[k]), tolerance) << "min " << k;
    EXPECT_LE(ulps<T>(max[k], hi[k], hi[k]), tolerance) << "max " << k;
  }
}

TEST_F(VertexTest, PlotDataPolarAsNumpy) {
  // Each precision has its own inputs and reference numbers, since rounding radius and angle to
  // float already changes the products.
  check_polar_reference<float>(kPolarRadiusF, kPolarAngleF, kPolarXF, kPolarYF, kPolarMinF, kPolarMaxF);
  check_polar_reference<double>(kPolarRadiusD, kPolarAngleD, kPolarXD, kPolarYD, kPolarMinD, kPolarMaxD);
}

}  // namespace
