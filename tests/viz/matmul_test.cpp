// The matrix products # and ##: the product's layout, vectors standing as
// rows or columns, outer products, types and the size mismatch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jix_export.h"
#include "support/call.hpp"
#include "viz/oper_fixture.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;

using jixtest::array;
using jixtest::dims;
using jixtest::elements;

// C[i, j] = sum over k of A[i, k] B[k, j], subscripts [first, second].
TEST(MatrixProduct, ColumnsOfATimesRowsOfB) {
  // A is 2 (first) by 3 (second): A[i, k] = storage[i + 2k].
  JIX_VPTR a = array<double>(JIX_TYP_DOUBLE, {2, 3}, {1, 2, 3, 4, 5, 6});
  JIX_VPTR b = array<double>(JIX_TYP_DOUBLE, {3, 2}, {1, 0, 2, 0, 1, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  EXPECT_EQ(dims(c), (std::vector<JIX_MEMINT>{2, 2}));
  // C[0,0] = 1*1 + 3*0 + 5*2 = 11, C[1,0] = 2 + 12 = 14, C[0,1] = 3 + 5 = 8, C[1,1] = 4 + 6 = 10.
  EXPECT_EQ(elements<double>(c), (std::vector<double>{11, 14, 8, 10}));
  JIX_Deltmp(c);
  // A ## B is B # A.
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL2, b, a);
  EXPECT_EQ(elements<double>(c), (std::vector<double>{11, 14, 8, 10}));
  JIX_Deltmp(c);
  JIX_Deltmp(a);
  JIX_Deltmp(b);
}

TEST(MatrixProduct, VectorsStandAsRowsOrColumns) {
  JIX_VPTR m = array<float>(JIX_TYP_FLOAT, {2, 2}, {1, 2, 3, 4});  // M[0,0]=1 M[1,0]=2 M[0,1]=3 M[1,1]=4
  JIX_VPTR v = array<float>(JIX_TYP_FLOAT, {2}, {1, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, v, m);  // v as [1, 2]: sums over M's first index
  EXPECT_EQ(elements<float>(c), (std::vector<float>{3, 7}));
  JIX_Deltmp(c);
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, m, v);  // v as [2, 1]: sums over M's second index
  EXPECT_EQ(elements<float>(c), (std::vector<float>{4, 6}));
  JIX_Deltmp(c);
  JIX_VPTR w = array<float>(JIX_TYP_FLOAT, {3}, {1, 2, 3});
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, v, w);  // two vectors: the outer product, 2 by 3
  EXPECT_EQ(dims(c), (std::vector<JIX_MEMINT>{2, 3}));
  EXPECT_EQ(elements<float>(c), (std::vector<float>{1, 1, 2, 2, 3, 3}));
  JIX_Deltmp(c);
  JIX_Deltmp(m);
  JIX_Deltmp(v);
  JIX_Deltmp(w);
}

TEST(MatrixProduct, TypesPromoteAndMismatchIsRefused) {
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {2, 2}, {1, 2, 3, 4});
  JIX_VPTR b = array<double>(JIX_TYP_DOUBLE, {2, 2}, {1, 0, 0, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  EXPECT_EQ(c->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(elements<double>(c), (std::vector<double>{1, 2, 3, 4}));
  JIX_Deltmp(c);
  JIX_VPTR i = array<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 1}, {{0, 1}});
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, i, i);
  EXPECT_EQ(c->type, JIX_TYP_COMPLEX);
  EXPECT_EQ(elements<JIX_COMPLEX>(c)[0].r, -1.0f);
  JIX_Deltmp(c);
  JIX_VPTR bad = array<double>(JIX_TYP_DOUBLE, {3, 2}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, bad); }), JIX_M_MAT_MULT_INCOMPAT);
  JIX_VPTR v3 = array<double>(JIX_TYP_DOUBLE, {3}, {1, 2, 3});
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, v3); }), JIX_M_MAT_MULT_INCOMPAT);
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 1);
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, &p, a); }), JIX_M_ILLGL_PTR_OP);
  for (JIX_VPTR t : {a, b, i, bad, v3}) JIX_Deltmp(t);
}

// The row-major helper: c (m rows of n) = b (m rows of k) times a (k rows of n).
TEST(MatrixProduct, RowMajorHelpers) {
  const double a[8] = {1, 0, 0, 0, 0, 1, 0, 0};  // 2 rows of 4
  const double b[2] = {3, 5};                    // 1 row of 2
  double c[4];
  JIX_MatrixMultiplyDouble(4, 2, 1, a, b, c);
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{3, 5, 0, 0}));
  const float fa[4] = {1, 2, 3, 4}, fb[2] = {1, -1};  // fa: 2 rows of 2; fb: 1 row of 2
  float fc[2];
  JIX_MatrixMultiplyFloat(2, 2, 1, fa, fb, fc);
  EXPECT_EQ(fc[0], -2.0f);
  EXPECT_EQ(fc[1], -2.0f);
}

}  // namespace
