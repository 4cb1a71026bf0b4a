// Argument descriptions checked and satisfied by JIX_EzCall and undone by
// JIX_EzCallCleanup, the computation type, bulk conversion and shape checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// The text is returned as stored, with any line breaks left in, so a searched phrase must lie
// within one line of the message.
std::string last_text() {
  const JIX_STRING &m = jix::error_state().fields.msg;
  return std::string(m.s ? m.s : "", static_cast<size_t>(m.slen));
}

// Makes a zero-filled array that belongs to the given Call, so the pointer must not be used after
// that Call has ended.
JIX_VPTR array(Call &c, int type, std::initializer_list<JIX_MEMINT> dims) {
  std::vector<JIX_MEMINT> d(dims);
  JIX_VPTR out = nullptr;
  JIX_MakeTempArray(type, static_cast<int>(d.size()), d.data(), JIX_ARR_FILL_ZERO, &out);
  return c.own(out);
}

// A named (non-temporary) variable the test owns.
struct Named {
  // Starts zeroed so that the copy in the constructor writes into an empty variable. The
  // destructor releases whatever it holds by then, including a value written back by the cleanup.
  JIX_VARIABLE v{};
  explicit Named(JIX_VPTR temporary) { JIX_VarCopy(temporary, &v); }
  ~Named() { JIX_Delvar(&v); }
};

// Sets one bit per type, at the position of its type code, which is the form allowed_types takes.
uint32_t types_mask(std::initializer_list<int> types) {
  uint32_t m = 0;
  for (int t : types) m |= 1u << t;
  return m;
}

// The remaining fields stay zero, which asks for no conversion and no step before or after the
// call; a test sets those it needs.
JIX_EZ_ARG read_arg(uint16_t dims, uint32_t types) {
  JIX_EZ_ARG a{};
  a.allowed_dims = dims;
  a.allowed_types = types;
  a.access = JIX_EZ_ACCESS_R;
  return a;
}

// The argument of a check run as a built-in routine (for the name prefix).
JIX_VPTR g_v = nullptr;
// The routine body handed to the Call captures nothing, so it finds its argument through these two
// pointers. They refer to locals of one loop pass and must be set anew before each run.
JIX_EZ_ARG *g_a = nullptr;

// The low 16 bits stand for the 16 type codes. Five are cleared, which leaves 11 allowed, so a
// message that names the shorter set lists the five refused ones.
constexpr uint32_t kNumeric = 0xffff & ~((1u << JIX_TYP_UNDEF) | (1u << JIX_TYP_STRING) | (1u << JIX_TYP_STRUCT) |
                                         (1u << JIX_TYP_PTR) | (1u << JIX_TYP_OBJREF));

// With three types allowed out of 16, the message says what the argument must be. When only the
// vector is left out of all the dimensions, it says instead what the argument cannot be.
TEST(EzCall, TypeAndDimensionMessagesListTheShorterSet) {
  struct Case {
    uint16_t dims;
    uint32_t types;
    bool array;  // a 1-D FLOAT array, else a FLOAT scalar
    int code;
    const char *text;
  };
  const Case cases[] = {
      {JIX_EZ_DIM_ANY, types_mask({JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_LONG}), false, JIX_M_EZ_TYPERR,
       "TEST_ROUTINE: Argument must be of type BYTE, INT, or LONG: "},
      {JIX_EZ_DIM_ANY, types_mask({JIX_TYP_DOUBLE, JIX_TYP_DCOMPLEX}), false, JIX_M_EZ_TYPERR,
       "Argument must be of type DOUBLE or DCOMPLEX: "},
      {JIX_EZ_DIM_ANY, types_mask({JIX_TYP_LONG}), false, JIX_M_EZ_TYPERR, "Argument must be of type LONG: "},
      {JIX_EZ_DIM_ARRAY(1) | JIX_EZ_DIM_ARRAY(2), kNumeric, false, JIX_M_EZ_DIMERR,
       "Argument must be a vector or an array with 2 dimensions: "},
      {JIX_EZ_DIM_SCALAR, kNumeric, true, JIX_M_EZ_DIMERR, "Argument must be a scalar: "},
      {JIX_EZ_DIM_SCALAR | JIX_EZ_DIM_ARRAY(2) | JIX_EZ_DIM_ARRAY(3), kNumeric, true, JIX_M_EZ_DIMERR,
       "Argument must be a scalar, or an array with 2, or 3"},
      {JIX_EZ_DIM_ANY & ~JIX_EZ_DIM_ARRAY(1), kNumeric, true, JIX_M_EZ_DIMERR, "Argument cannot be a vector: "},
  };
  for (const Case &k : cases) {
    Call c;
    JIX_VARIABLE scalar = jixtest::scalar<float>(JIX_TYP_FLOAT, 1.0f);
    // The scalar is a local of this pass and needs no owner, whereas the array is released with
    // the Call.
    JIX_VPTR v = k.array ? array(c, JIX_TYP_FLOAT, {3}) : &scalar;
    JIX_EZ_ARG a = read_arg(k.dims, k.types);
    g_v = v;
    g_a = &a;
    EXPECT_EQ(raised_code([&] { c.pro([](int, JIX_VPTR *, char *) { JIX_EzCall(1, &g_v, g_a); }); }), k.code)
        << k.text;
    // Looks for a part of the message, so most cases leave out the routine's name; the first one
    // includes it.
    EXPECT_NE(last_text().find(k.text), std::string::npos) << last_text();
  }
}

TEST(EzCall, StringGivenToNumericArgumentListsTheFiveDisallowedTypes) {
  JIX_VARIABLE s = jixtest::string_scalar("x");
  JIX_VPTR v = &s;
  JIX_EZ_ARG a = read_arg(JIX_EZ_DIM_ANY, kNumeric);
  EXPECT_EQ(raised_code([&] { JIX_EzCall(1, &v, &a); }), JIX_M_EZ_TYPERR);
  // Outside a routine the long text is broken at the line's width.
  EXPECT_NE(last_text().find("Argument cannot be of type UNDEFINED, STRING, STRUCT, POINTER, or OBJREF:"),
            std::string::npos)
      << last_text();
}

TEST(EzCall, SquareCheckAndNamedOutputAreEnforced) {
  Call c;
  JIX_VPTR m = array(c, JIX_TYP_FLOAT, {3, 4});
  JIX_EZ_ARG a = read_arg(JIX_EZ_DIM_ANY, kNumeric);
  // A 3 by 4 array satisfies the type and dimension masks, so the squareness test is what refuses
  // it.
  a.pre = JIX_EZ_PRE_SQMATRIX;
  EXPECT_EQ(raised_code([&] { JIX_EzCall(1, &m, &a); }), JIX_M_ARRAY_MUSTBESQ);
  EXPECT_NE(last_text().find("Input must be a square matrix"), std::string::npos);

  JIX_EZ_ARG out{};
  out.access = JIX_EZ_ACCESS_W;
  // A temporary is the value of an expression and has no name under which a result could be kept,
  // so write access to it is refused.
  JIX_VPTR expr = c.own(JIX_GettmpLong(1));
  EXPECT_EQ(raised_code([&] { JIX_EzCall(1, &expr, &out); }), JIX_M_NOEXPR);
  EXPECT_NE(last_text().find("Expression must be named variable in this context"), std::string::npos);
}

TEST(EzCall, ConvertedTransposedArgumentIsWrittenBackOnlyWhenAsked) {
  for (bool write_back : {false, true}) {
    Call c;
    JIX_MEMINT dims[] = {2, 3};
    JIX_VPTR t = nullptr;
    auto *p = reinterpret_cast<JIX_INT *>(JIX_MakeTempArray(JIX_TYP_INT, 2, dims, JIX_ARR_FILL_ZERO, &t));
    // Each element holds its own offset. As the first subscript varies fastest, element [0, 1] of
    // the 2 by 3 array lies at offset 2 and holds 2.
    for (int i = 0; i < 6; ++i) p[i] = static_cast<JIX_INT>(i);
    Named n(t);  // n holds the INT 2x3 array
    JIX_VPTR v = &n.v;
    JIX_EZ_ARG a = read_arg(JIX_EZ_DIM_ARRAY(2), kNumeric);
    a.access = JIX_EZ_ACCESS_RW;
    a.convert = JIX_TYP_DOUBLE;
    a.pre = JIX_EZ_PRE_TRANSPOSE;
    // With zero, the working copy is dropped at cleanup. With write-back, the transposition has to
    // be asked for as well, or the variable would receive the 3 by 2 shape.
    a.post = write_back ? (JIX_EZ_POST_WRITEBACK | JIX_EZ_POST_TRANSPOSE) : 0;
    JIX_EzCall(1, &v, &a);
    ASSERT_NE(a.tmp, nullptr);
    EXPECT_EQ(a.uservar, a.tmp);
    EXPECT_EQ(a.tmp->type, JIX_TYP_DOUBLE);
    // The value the routine reads is the array of the working copy and not that of n.
    EXPECT_EQ(a.value.arr, a.tmp->value.arr);
    ASSERT_EQ(a.tmp->value.arr->dim[0], 3);  // transposed
    const double *w = reinterpret_cast<const double *>(a.tmp->value.arr->data);
    EXPECT_EQ(w[1], 2.0);  // element [1, 0] of the transpose is [0, 1] of the original
    // Takes the same count, variables and descriptions as the call before it, since the working
    // copy to write back or free is recorded in the description.
    JIX_EzCallCleanup(1, &v, &a);
    EXPECT_EQ(a.tmp, nullptr);
    // Write-back stores the converted copy, so the variable changes from INT to DOUBLE; without it
    // the variable keeps its type.
    EXPECT_EQ(n.v.type, write_back ? JIX_TYP_DOUBLE : JIX_TYP_INT);
    EXPECT_EQ(n.v.value.arr->dim[0], 2);  // transposed back on write-back
  }
}

TEST(EzCall, SelectTypeFollowsArgumentsAndDoubleKeyword) {
  struct Case {
    std::initializer_list<int> allowed;
    // double_value counts only if double_given is set. With INT and DOUBLE arguments, a keyword
    // left out gives DOUBLE, while one given as 0 forces FLOAT.
    int double_given, double_value, float_result, complex_result;
    std::initializer_list<int> args;
    int want;
  };
  // Without the keyword, a DOUBLE argument leads to double precision, but a LONG64 one does not
  // and gives FLOAT. Asking for double precision with a COMPLEX argument gives DCOMPLEX.
  const Case cases[] = {
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, 0, 0, 0, 0, {JIX_TYP_INT, JIX_TYP_DOUBLE}, JIX_TYP_DOUBLE},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, 1, 0, 0, 0, {JIX_TYP_INT, JIX_TYP_DOUBLE}, JIX_TYP_FLOAT},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, 1, 1, 0, 0, {JIX_TYP_BYTE}, JIX_TYP_DOUBLE},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, 0, 0, 0, 0, {JIX_TYP_LONG64}, JIX_TYP_FLOAT},
      {{JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX}, 0, 0, 0, 0, {JIX_TYP_DOUBLE}, JIX_TYP_DCOMPLEX},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX},
       0,
       0,
       1,
       1,
       {JIX_TYP_FLOAT},
       JIX_TYP_COMPLEX},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX},
       0,
       0,
       1,
       1,
       {JIX_TYP_DOUBLE},
       JIX_TYP_DCOMPLEX},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX},
       1,
       1,
       0,
       0,
       {JIX_TYP_COMPLEX},
       JIX_TYP_DCOMPLEX},
      {{JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, 1, 1, 1, 1, {JIX_TYP_FLOAT}, JIX_TYP_FLOAT},  // DCOMPLEX not allowed
  };
  for (const Case &k : cases) {
    // A table indexed by type code, with a nonzero entry for each type that may be chosen.
    UCHAR allowed[16] = {};
    for (int t : k.allowed) allowed[t] = 1;
    std::vector<JIX_VARIABLE> vars;
    for (int t : k.args) vars.push_back(jixtest::scalar<double>(static_cast<UCHAR>(t), 0.0));
    std::vector<JIX_VPTR> argv;
    // The addresses are taken only after vars is complete, because a push_back may move its
    // elements and leave earlier pointers dangling.
    for (auto &v : vars) argv.push_back(&v);
    argv.push_back(nullptr);  // absent arguments are skipped
    EXPECT_EQ(ez_select_type(allowed, k.double_given, k.double_value, k.float_result, k.complex_result,
                             static_cast<int>(argv.size()), argv.data()),
              k.want);
  }
  UCHAR none[16] = {};
  // When no type is allowed there is nothing to choose, which is reported as an internal error.
  EXPECT_EQ(raised_code([&] { ez_select_type(none, 0, 0, 0, 0, 0, nullptr); }), JIX_M_INTERR);
}

TEST(EzCall, MatrixShapeChecks) {
  struct Case {
    std::initializer_list<JIX_MEMINT> dims;
    // In these cases 0 asks for a vector, 1 for a square matrix and 2 for any 2-D matrix. A zero
    // in a or b leaves that extent unchecked.
    int kind;
    JIX_MEMINT a, b;
    const char *wrong;  // null: accepted
    JIX_MEMINT n, m;
  };
  // For the accepted {4, 2} matrix, n is the second extent, 2, and m the first, 4. Asking for 4
  // rows of the same array is therefore refused, as it has only 2.
  const Case cases[] = {
      {{5}, 0, 0, 0, nullptr, 5, 5},
      {{5}, 0, 4, 0, "does not have correct size", 0, 0},
      {{2, 3}, 0, 0, 0, "must be a column vector", 0, 0},
      {{3, 3}, 1, 3, 0, nullptr, 3, 3},
      {{3, 4}, 1, 0, 0, "must be a square matrix", 0, 0},
      {{4, 2}, 2, 2, 4, nullptr, 2, 4},  // rows are the second extent
      {{4, 2}, 2, 4, 0, "does not have correct size", 0, 0},
      {{4}, 2, 0, 0, "must be a 2-D matrix", 0, 0},
  };
  for (const Case &k : cases) {
    Call c;
    JIX_VPTR v = array(c, JIX_TYP_FLOAT, k.dims);
    // Set to zero for each case and compared only when the shape is accepted.
    JIX_MEMINT n = 0, m = 0;
    const int code = raised_code([&] { JIX_EzCheckMatrixShape(v, k.a, k.b, k.kind, "A", &n, &m); });
    if (!k.wrong) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(n, k.n);
      EXPECT_EQ(m, k.m);
    } else {
      EXPECT_EQ(code, JIX_M_EZ_BADMATRIX);
      EXPECT_NE(last_text().find(std::string("Argument A ") + k.wrong), std::string::npos) << last_text();
    }
  }
  JIX_VARIABLE s = jixtest::scalar<float>(JIX_TYP_FLOAT, 1.0f);
  // A scalar is refused with a code of its own, ahead of any shape message.
  EXPECT_EQ(raised_code([&] { JIX_EzCheckMatrixShape(&s, 0, 0, 0, "A", nullptr, nullptr); }), JIX_M_NOTARRAY);
}

TEST(EzCall, ConvertArgsGivesWorkingCopiesAndFreesOnlyThose) {
  Call c;
  // INT differs from the requested DOUBLE, so this argument needs a converted copy; the scalar and
  // the small array are DOUBLE already and are passed through.
  JIX_VPTR big = array(c, JIX_TYP_INT, {6});
  JIX_VPTR small = array(c, JIX_TYP_DOUBLE, {2});
  JIX_VARIABLE s = jixtest::scalar<double>(JIX_TYP_DOUBLE, 4.0);
  JIX_VPTR argv[] = {big, nullptr, &s, small};
  JIX_VPTR out[4];
  JIX_MEMINT n[4];
  void *data[4];
  // The starting value -2 is no valid index, so a result left unset would show.
  int size[4], smallest = -2;
  JIX_EzConvertArgs(4, argv, nullptr, JIX_TYP_DOUBLE, nullptr, out, n, data, size, &smallest);
  EXPECT_NE(out[0], big);
  EXPECT_EQ(out[0]->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(n[1], 0);
  EXPECT_EQ(out[2], &s);
  EXPECT_EQ(n[2], 1);
  // A scalar reports an element size of 0, while the DOUBLE array below reports 8 bytes.
  EXPECT_EQ(size[2], 0);
  EXPECT_EQ(data[2], &s.value);
  EXPECT_EQ(out[3], small);
  EXPECT_EQ(size[3], 8);
  // The arrays have 6 and 2 elements, so index 3 is the shortest. The scalar's single element and
  // the absent argument's count of 0 do not compete.
  EXPECT_EQ(smallest, 3);
  JIX_EzConvertArgsFree(4, argv, out);  // frees out[0] only; the Call frees the rest

  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 0);
  JIX_VPTR pv[] = {&p};
  // The type is given for each argument here, in place of the one common type used above, and a
  // pointer is still refused.
  int types[] = {JIX_TYP_PTR};
  EXPECT_NE(
      raised_code([&] { JIX_EzConvertArgs(1, pv, nullptr, 0, types, out, nullptr, nullptr, nullptr, nullptr); }), 0);
}

}  // namespace
