// The numerical libraries' error model: the callback as the only way out,
// the register that n1rty answers and e1psh/e1pop clear, the error options,
// and the checks of every list and array before anything is touched.
#include <cstdio>

#include "numlib_support.hpp"

using namespace numtest;

namespace {

class NumlibErrors : public NumlibTest {};

// The option list the module hands a library at its first call, under that
// library's codes: types 1 and 2 printed, 4 and 5 not stopping, callback cb.
List module_options(int64_t print, int64_t stop, int64_t callback, jixnum_word cb) {
  List l;
  l.opt(jixnum_int(print)).opt(jixnum_int(1)).opt(jixnum_int(1));
  l.opt(jixnum_int(print)).opt(jixnum_int(2)).opt(jixnum_int(1));
  l.opt(jixnum_int(stop)).opt(jixnum_int(4)).opt(jixnum_int(0));
  l.opt(jixnum_int(stop)).opt(jixnum_int(5)).opt(jixnum_int(0));
  l.opt(jixnum_int(callback)).opt(cb);
  return l;
}

jixnum_value gamma_d(double x) {
  List l;
  l.fixed(jixnum_dbl(x));
  return call(imsl_20228, l);
}

jixnum_value tcdf_d(double t, double df) {
  List l;
  l.fixed(jixnum_dbl(t)).fixed(jixnum_dbl(df));
  return call(imsls_20184, l);
}

void pop(jixnum_export psh, jixnum_export pop) {
  List a, b;
  a.fixed(jixnum_txt(" "));
  b.fixed(jixnum_txt(" "));
  call(psh, a);
  call(pop, b);
}

// The register: the most serious type since it was cleared; cleared when a
// computing export starts and by e1psh followed by e1pop; separate for the
// two libraries.
TEST_F(NumlibErrors, RegisterAnswersClearsAndStaysPerLibrary) {
  // whatever an earlier test left in the statistics register goes first
  pop(imsls_e1psh, imsls_e1pop);
  ASSERT_EQ(n1rty_stat(), 0);
  gamma_d(-2.0);  // a pole: fatal
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].type, 4);
  EXPECT_EQ(reports()[0].code, 9006);
  EXPECT_EQ(reports()[0].routine, "imsl_20228");
  EXPECT_EQ(n1rty_math(), 4);
  EXPECT_EQ(n1rty_math(), 4) << "reading the register does not clear it";
  EXPECT_EQ(n1rty_stat(), 0) << "the statistics register is its own";
  {
    List l;
    l.fixed(jixnum_int(2));
    EXPECT_EQ(imsl_n1rty(l.done()).v.i, 0) << "only n1rty(1) answers the type";
  }
  pop(imsl_e1psh, imsl_e1pop);
  EXPECT_EQ(n1rty_math(), 0);

  gamma_d(-3.0);
  List pop_only;
  pop_only.fixed(jixnum_txt(" "));
  call(imsl_e1pop, pop_only);
  EXPECT_EQ(n1rty_math(), 4) << "e1pop without e1psh clears nothing";

  EXPECT_EQ(gamma_d(4.0).v.d, 6.0);
  EXPECT_EQ(n1rty_math(), 0) << "the next computing call starts with a clear register";

  // a note: underflow of erfc
  List l;
  l.fixed(jixnum_dbl(30.0));
  EXPECT_EQ(call(imsl_20182, l).v.d, 0.0);
  EXPECT_EQ(n1rty_math(), 1);

  tcdf_d(1.0, -1.0);
  EXPECT_EQ(n1rty_stat(), 4);
  EXPECT_EQ(n1rty_math(), 1);
  pop(imsls_e1psh, imsls_e1pop);
  EXPECT_EQ(n1rty_stat(), 0);
  EXPECT_EQ(n1rty_math(), 1);
}

// The module's own option lists are accepted as they stand; settings are
// recorded and leave the callback as the only way out. Faulty lists are
// terminal errors, told through the callback once installed.
TEST_F(NumlibErrors, ErrorOptions) {
  auto cb = jixnum_fun(reinterpret_cast<jixnum_fn>(&record));
  List m = module_options(10188, 10190, 10195, cb);
  call(imsl_20306, m);
  List s = module_options(14520, 14530, 11420, cb);
  call(imsls_20228, s);
  EXPECT_TRUE(reports().empty());

  struct Bad {
    const char *what;
    bool math;
    std::vector<jixnum_word> words;
    int64_t code;
  };
  const Bad bad[] = {
      {"unknown option", true, {jixnum_int(4711), jixnum_int(1)}, 103},
      {"statistics code in the math options", true, {jixnum_int(14520), jixnum_int(1), jixnum_int(1)}, 103},
      {"type outside 1..7", false, {jixnum_int(14520), jixnum_int(8), jixnum_int(1)}, 109},
      {"callback that is not a function", true, {jixnum_int(10195), jixnum_int(5)}, 102},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.what);
    reports().clear();
    List l;
    for (const jixnum_word &w : b.words) l.opt(w);
    call(b.math ? imsl_20306 : imsls_20228, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, 5);
    EXPECT_EQ(reports()[0].code, b.code);
  }
  // the callback survived the refused lists
  reports().clear();
  gamma_d(0.0);
  EXPECT_EQ(reports().size(), 1u);
}

// Lists that do not match an export's contract: refused with a terminal
// error before any computation, the value NaN.
TEST_F(NumlibErrors, MalformedListsAreTerminal) {
  struct Case {
    const char *what;
    jixnum_export fn;
    std::vector<jixnum_word> fixed;
    std::vector<jixnum_word> options;
    bool end;
    int64_t code;
  };
  const Case cases[] = {
      {"too few fixed words", imsl_20258, {jixnum_dbl(1.0)}, {}, true, 102},
      {"too many fixed words", imsl_20180, {jixnum_dbl(1.0), jixnum_dbl(2.0)}, {}, true, 102},
      {"no ending 0", imsl_20180, {jixnum_dbl(1.0)}, {}, false, 102},
      {"a float in the double export", imsl_20180, {jixnum_flt(1.0f)}, {}, true, 102},
      {"a double in the single export", imsl_20179, {jixnum_dbl(1.0)}, {}, true, 102},
      {"a real where an integer belongs", imsls_20190, {jixnum_dbl(2.0), jixnum_dbl(1.0)}, {}, true, 102},
      {"an option the export does not know",
       imsls_20174,
       {jixnum_dbl(0.5)},
       {jixnum_int(10260), jixnum_int(1)},
       true,
       103},
      {"an option of an export without options",
       imsl_20442,
       {jixnum_dbl(1), jixnum_dbl(2), jixnum_dbl(3), jixnum_dbl(4)},
       {jixnum_int(1), jixnum_int(2)},
       true,
       103},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    List l;
    for (const jixnum_word &w : c.fixed) l.fixed(w);
    for (const jixnum_word &w : c.options) l.opt(w);
    jixnum_value v = call(c.fn, l, c.end);
    ASSERT_EQ(reports().size(), 1u) << (reports().empty() ? "" : reports()[0].text);
    EXPECT_EQ(reports()[0].type, 5);
    EXPECT_EQ(reports()[0].code, c.code) << reports()[0].text;
    EXPECT_TRUE(v.kind == JIXNUM_FLT ? std::isnan(v.v.f) : std::isnan(v.v.d));
  }
  reports().clear();
  EXPECT_TRUE(std::isnan(imsl_20180(nullptr).v.d));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 150);
}

// The complex Bessel exports read and write through addresses: each is
// checked against its type and element count first, and nothing is
// written when a check fails.
TEST_F(NumlibErrors, ComplexBesselChecksItsArrays) {
  double order = 0.5, z[2] = {1.0, 2.0};
  float orderf = 0.5f;
  double block[8];
  struct Case {
    const char *what;
    jixnum_export fn;
    jixnum_word order, z;
    int64_t m;
    std::vector<jixnum_word> options;
    int64_t code;
  };
  const Case cases[] = {
      {"block one element short",
       imsl_20222,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       3,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 2)},
       614},
      {"block of the wrong type",
       imsl_20222,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DOUBLE, 8)},
       614},
      {"z of the wrong type",
       imsl_20224,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DOUBLE, 2),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       614},
      {"float order for the double-complex export",
       imsl_20220,
       jixnum_ptr(&orderf, JIXNUM_T_FLOAT, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       614},
      {"empty z",
       imsl_20226,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 0),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       614},
      {"null order",
       imsl_20222,
       jixnum_ptr(nullptr, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       150},
      {"order as a value",
       imsl_20222,
       jixnum_dbl(0.5),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       102},
      {"m < 0",
       imsl_20222,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       -1,
       {jixnum_int(10260), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       132},
      {"no result block",
       imsl_20222,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {},
       104},
      {"unknown option",
       imsl_20222,
       jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1),
       jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1),
       1,
       {jixnum_int(10261), jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 4)},
       103},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (double &b : block) b = 7.0;
    reports().clear();
    List l;
    l.fixed(c.order).fixed(c.z).fixed(jixnum_int(c.m));
    for (const jixnum_word &w : c.options) l.opt(w);
    call(c.fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, 5);
    EXPECT_EQ(reports()[0].code, c.code) << reports()[0].text;
    EXPECT_EQ(n1rty_math(), 5);
    for (double b : block) EXPECT_EQ(b, 7.0) << "written although refused";
  }
}

// m = 0 asks for nothing: no value is written and nothing is reported.
TEST_F(NumlibErrors, ComplexBesselWithoutOrders) {
  double order = 1.0, z[2] = {1.0, 0.0}, block[2] = {7.0, 7.0};
  List l;
  l.fixed(jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1)).fixed(jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1)).fixed(jixnum_int(0));
  l.opt(jixnum_int(10260)).opt(jixnum_ptr(block, JIXNUM_T_DCOMPLEX, 0));
  call(imsl_20222, l);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(n1rty_math(), 0);
  EXPECT_EQ(block[0], 7.0);
}

// Domain faults of the complex Bessel functions are fatal, overflow too;
// an underflow is a note with 0.
TEST_F(NumlibErrors, ComplexBesselDomain) {
  struct Case {
    jixnum_export fn;
    double nu, re, im;
    int type;
    int64_t code;
  };
  const Case cases[] = {
      {imsl_20224, 0.0, 0.0, 0.0, 4, 9011},     // K0(0)
      {imsl_20226, 1.0, 0.0, 0.0, 4, 9011},     // Y1(0)
      {imsl_20222, -0.5, 1.0, 0.0, 4, 9055},    // negative order
      {imsl_20220, 0.0, 800.0, 0.0, 4, 9009},   // I0(800) overflows
      {imsl_20224, 0.0, 800.0, 0.0, 1, 9015},   // K0(800) underflows
      {imsl_20224, 200.0, 1e-3, 0.0, 4, 9012},  // K200(0.001) overflows
      {imsl_20222, 1500.0, 1.0, 0.0, 4, 9026},  // orders above 1000 are refused
      {imsl_20226, 0.0, kInf, 0.0, 4, 9026},    // z not finite
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nu);
    reports().clear();
    double order = c.nu, z[2] = {c.re, c.im}, out[2] = {1.0, 1.0};
    List l;
    l.fixed(jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1)).fixed(jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1)).fixed(jixnum_int(1));
    l.opt(jixnum_int(10260)).opt(jixnum_ptr(out, JIXNUM_T_DCOMPLEX, 1));
    call(c.fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, c.type);
    EXPECT_EQ(reports()[0].code, c.code);
    if (c.type == 1) {
      EXPECT_EQ(out[0], 0.0);
    } else {
      EXPECT_TRUE(std::isnan(out[0]));
    }
  }
}

// The free routines take only what the library handed out.
TEST_F(NumlibErrors, FreeRoutinesRefuseForeignBlocks) {
  double mine[4];
  for (jixnum_export fn : {imsl_free_allocated_memory, imsl_free_symbolic_factor}) {
    reports().clear();
    List l;
    l.fixed(jixnum_ptr(mine, JIXNUM_T_DOUBLE, 4));
    call(fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, 5);
    reports().clear();
    List n;
    n.fixed(jixnum_ptr(nullptr, JIXNUM_T_UNDEF, -1));
    call(fn, n);
    EXPECT_TRUE(reports().empty()) << "a null block is nothing to free";
  }
}

}  // namespace
