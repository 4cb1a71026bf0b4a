// The special-function and distribution exports of both numerical
// libraries, in both precisions, against the mpmath tables of oracle/.
#include <cfloat>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "numlib_support.hpp"

using namespace numtest;

namespace {

struct SfCase {
  const char *name;
  int alt;
  int nin;
  double args[4];
  double ref;
  int outcome;
  double ref_single;
  int outcome_single;
  int tol;
};

#include "oracle/sf_oracle_table.inc"

struct CBesselCase {
  char kind;
  double nu;
  double z[2];
  int m;
  double values[5][2];
  int outcome;
  int tol;
};

#include "oracle/cbessel_oracle_table.inc"

// The exports behind each function: single, double, the kinds of the
// positional words (R real, I integer) and the library.
struct Pair {
  jixnum_export single, dbl;
  const char *kinds;
  bool math;
};

const std::map<std::pair<std::string, int>, Pair> &pairs() {
  static const std::map<std::pair<std::string, int>, Pair> p = {
      {{"BESSK0_EXP", 0}, {imsl_20207, imsl_20208, "R", true}},
      {{"BESSK1_EXP", 0}, {imsl_20209, imsl_20210, "R", true}},
      {{"BESSI0_EXP", 0}, {imsl_20203, imsl_20204, "R", true}},
      {{"BESSI1_EXP", 0}, {imsl_20205, imsl_20206, "R", true}},
      {{"FRESNEL_SINE", 0}, {imsl_20447, imsl_20448, "R", true}},
      {{"FRESNEL_COSINE", 0}, {imsl_20445, imsl_20446, "R", true}},
      {{"ELRF", 0}, {imsl_20439, imsl_20440, "RRR", true}},
      {{"ELRD", 0}, {imsl_20437, imsl_20438, "RRR", true}},
      {{"ELRC", 0}, {imsl_20435, imsl_20436, "RR", true}},
      {{"ELE", 0}, {imsl_20431, imsl_20432, "R", true}},
      {{"ELK", 0}, {imsl_20433, imsl_20434, "R", true}},
      {{"KELVIN_BEI0", 0}, {imsl_20461, imsl_20462, "R", true}},
      {{"KELVIN_BEI0", 1}, {imsl_20469, imsl_20470, "R", true}},
      {{"KELVIN_BER0", 0}, {imsl_20459, imsl_20460, "R", true}},
      {{"KELVIN_BER0", 1}, {imsl_20467, imsl_20468, "R", true}},
      {{"KELVIN_KEI0", 0}, {imsl_20465, imsl_20466, "R", true}},
      {{"KELVIN_KEI0", 1}, {imsl_20473, imsl_20474, "R", true}},
      {{"KELVIN_KER0", 0}, {imsl_20463, imsl_20464, "R", true}},
      {{"KELVIN_KER0", 1}, {imsl_20471, imsl_20472, "R", true}},
      {{"AIRY_AI", 0}, {imsl_20409, imsl_20410, "R", true}},
      {{"AIRY_AI", 1}, {imsl_20411, imsl_20412, "R", true}},
      {{"AIRY_BI", 0}, {imsl_20413, imsl_20414, "R", true}},
      {{"AIRY_BI", 1}, {imsl_20415, imsl_20416, "R", true}},
      {{"ERF", 0}, {imsl_20179, imsl_20180, "R", true}},
      {{"ERF", 1}, {imsl_20183, imsl_20184, "R", true}},
      {{"ERFC", 0}, {imsl_20181, imsl_20182, "R", true}},
      {{"ERFC", 1}, {imsl_20185, imsl_20186, "R", true}},
      {{"GAMMA", 0}, {imsl_20227, imsl_20228, "R", true}},
      {{"LNGAMMA", 0}, {imsl_20229, imsl_20230, "R", true}},
      {{"NORMALCDF", 0}, {imsls_20173, imsls_20174, "R", false}},
      {{"NORMALCDF", 1}, {imsls_20169, imsls_20170, "R", false}},
      {{"BETA", 0}, {imsl_20257, imsl_20258, "RR", true}},
      {{"LNBETA", 0}, {imsl_20261, imsl_20262, "RR", true}},
      {{"GAMMAI", 0}, {imsl_20231, imsl_20232, "RR", true}},
      {{"CHISQCDF", 0}, {imsls_20175, imsls_20176, "RR", false}},
      {{"CHISQCDF", 1}, {imsls_20177, imsls_20178, "RR", false}},
      {{"CHISQCDF_NC", 0}, {imsls_20310, imsls_20311, "RRR", false}},
      {{"CHISQCDF_NC", 1}, {imsls_20312, imsls_20313, "RRR", false}},
      {{"TCDF", 0}, {imsls_20183, imsls_20184, "RR", false}},
      {{"TCDF", 1}, {imsls_20167, imsls_20168, "RR", false}},
      {{"GAMMACDF", 0}, {imsls_20181, imsls_20182, "RR", false}},
      {{"BETAI", 0}, {imsl_20259, imsl_20260, "RRR", true}},
      {{"FCDF", 0}, {imsls_20179, imsls_20180, "RRR", false}},
      {{"FCDF", 1}, {imsls_20185, imsls_20186, "RRR", false}},
      {{"BETACDF", 0}, {imsls_20086, imsls_20087, "RRR", false}},
      {{"BETACDF", 1}, {imsls_20090, imsls_20091, "RRR", false}},
      {{"BINORMALCDF", 0}, {imsls_20088, imsls_20089, "RRR", false}},
      {{"NCT", 0}, {imsls_20338, imsls_20339, "RIR", false}},
      {{"NCT", 1}, {imsls_20340, imsls_20341, "RIR", false}},
      {{"ELRJ", 0}, {imsl_20441, imsl_20442, "RRRR", true}},
      {{"POISSONCDF", 0}, {imsls_20189, imsls_20190, "IR", false}},
      {{"HYPERGEOCDF", 0}, {imsls_20187, imsls_20188, "IIII", false}},
      {{"BINOMIALCDF", 0}, {imsls_20171, imsls_20172, "IIR", false}},
  };
  return p;
}

std::string describe(const SfCase &c, bool single) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s alt %d (%.17g, %.17g, %.17g, %.17g) %s", c.name, c.alt, c.args[0], c.args[1],
                c.args[2], c.args[3], single ? "single" : "double");
  return buf;
}

int most_serious() {
  int t = 0;
  for (const Reported &r : reports()) t = std::max<int>(t, static_cast<int>(r.type));
  return t;
}

class NumlibSf : public NumlibTest {};

// Every row in double precision: the value within the row's tolerance, or
// the outcome the table demands (a note and 0, a fatal error and NaN), the
// register answering the same type.
TEST_F(NumlibSf, DoubleExportsMatchTheOracle) {
  for (const SfCase &c : kSfCases) {
    SCOPED_TRACE(describe(c, false));
    auto it = pairs().find({c.name, c.alt});
    ASSERT_NE(it, pairs().end());
    const Pair &p = it->second;
    ASSERT_EQ(static_cast<int>(std::strlen(p.kinds)), c.nin);
    reports().clear();
    List l;
    for (int k = 0; k < c.nin; ++k)
      l.fixed(p.kinds[k] == 'I' ? jixnum_int(static_cast<int64_t>(c.args[k])) : jixnum_dbl(c.args[k]));
    jixnum_value v = call(p.dbl, l);
    ASSERT_EQ(v.kind, JIXNUM_DBL);
    int64_t reg = p.math ? n1rty_math() : n1rty_stat();
    EXPECT_EQ(most_serious(), c.outcome);
    EXPECT_EQ(reg, c.outcome);
    if (c.outcome == 4) {
      EXPECT_TRUE(std::isnan(v.v.d)) << v.v.d;
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_GE(reports()[0].code, 9001);
      EXPECT_LE(reports()[0].code, 9070);
    } else if (c.ref == 0.0) {
      EXPECT_EQ(v.v.d, 0.0);
    } else {
      EXPECT_LE(std::fabs(v.v.d - c.ref), c.tol * 1e-16 * std::fabs(c.ref)) << v.v.d << " vs " << c.ref;
    }
  }
}

// Every row in single precision: within 2 units in the last place of the
// correctly rounded float at the float arguments; overflow and underflow
// of single precision as their own outcomes.
TEST_F(NumlibSf, SingleExportsMatchTheOracle) {
  for (const SfCase &c : kSfCases) {
    if (c.outcome_single < 0) continue;  // no float argument
    SCOPED_TRACE(describe(c, true));
    const Pair &p = pairs().at({c.name, c.alt});
    reports().clear();
    List l;
    for (int k = 0; k < c.nin; ++k)
      l.fixed(p.kinds[k] == 'I' ? jixnum_int(static_cast<int64_t>(c.args[k]))
                                : jixnum_flt(static_cast<float>(c.args[k])));
    jixnum_value v = call(p.single, l);
    ASSERT_EQ(v.kind, JIXNUM_FLT);
    EXPECT_EQ(most_serious(), c.outcome_single);
    if (c.outcome_single == 4)
      EXPECT_TRUE(std::isnan(v.v.f));
    else
      EXPECT_LE(float_ulps(v.v.f, static_cast<float>(c.ref_single)), 2.0) << v.v.f << " vs " << c.ref_single;
  }
}

// Messages leave only through the callback: the refused and overflowing
// rows print nothing (and GSL's aborting handler is off).
TEST_F(NumlibSf, FaultsPrintNothing) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  size_t faults = 0;
  for (const SfCase &c : kSfCases) {
    if (c.outcome == 0) continue;
    const Pair &p = pairs().at({c.name, c.alt});
    List l;
    for (int k = 0; k < c.nin; ++k)
      l.fixed(p.kinds[k] == 'I' ? jixnum_int(static_cast<int64_t>(c.args[k])) : jixnum_dbl(c.args[k]));
    call(p.dbl, l);
    ++faults;
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_EQ(reports().size(), faults);
}

// The library codes of a run file of the module's error tables.
std::set<int64_t> codes_of(const std::string &file) {
  std::set<int64_t> codes;
  std::ifstream in(file);
  std::string line;
  // "- rows 1–4, library codes 102–105: ..." or "- row 7, library code 120: ..."
  std::regex run(R"(library codes? (\d+)(?:\xE2\x80\x93(\d+))?:)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, run)) continue;
    int64_t lo = std::stoll(m[1]), hi = m[2].matched ? std::stoll(m[2]) : lo;
    for (int64_t c = lo; c <= hi; ++c) codes.insert(c);
  }
  return codes;
}

// Every code the libraries report while running the tables names a row of
// the module's error table of that library (else the message would say
// "<unknown error>").
TEST_F(NumlibSf, ReportedCodesAreInTheErrorTables) {
  const std::set<int64_t> math = codes_of(JIX_IMSL_DATA_DIR "/math_error_runs.txt");
  const std::set<int64_t> stat = codes_of(JIX_IMSL_DATA_DIR "/stat_error_runs.txt");
  ASSERT_GT(math.size(), 1000u);
  ASSERT_GT(stat.size(), 1000u);
  for (const SfCase &c : kSfCases) {
    const Pair &p = pairs().at({c.name, c.alt});
    for (bool single : {false, true}) {
      reports().clear();
      List l;
      for (int k = 0; k < c.nin; ++k) {
        if (p.kinds[k] == 'I')
          l.fixed(jixnum_int(static_cast<int64_t>(c.args[k])));
        else
          l.fixed(single ? jixnum_flt(static_cast<float>(c.args[k])) : jixnum_dbl(c.args[k]));
      }
      call(single ? p.single : p.dbl, l);
      for (const Reported &r : reports())
        EXPECT_TRUE((p.math ? math : stat).count(r.code)) << describe(c, single) << ": code " << r.code;
    }
  }
  const jixnum_export exports[4] = {imsl_20220, imsl_20222, imsl_20224, imsl_20226};
  for (const CBesselCase &c : kCBesselCases) {
    reports().clear();
    double order = c.nu, z[2] = {c.z[0], c.z[1]}, out[10];
    List l;
    l.fixed(jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1))
        .fixed(jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1))
        .fixed(jixnum_int(c.m));
    l.opt(jixnum_int(10260)).opt(jixnum_ptr(out, JIXNUM_T_DCOMPLEX, c.m));
    call(exports[std::string("IJKY").find(c.kind)], l);
    for (const Reported &r : reports()) EXPECT_TRUE(math.count(r.code)) << c.kind << " code " << r.code;
  }
}

// Properties the tables show through pairs of rows: odd and even
// symmetry, limits, and distributions that must coincide.
TEST_F(NumlibSf, IdentitiesBetweenFunctions) {
  auto d1 = [](jixnum_export f, double x) {
    List l;
    l.fixed(jixnum_dbl(x));
    return call(f, l).v.d;
  };
  auto d2 = [](jixnum_export f, double x, double y) {
    List l;
    l.fixed(jixnum_dbl(x)).fixed(jixnum_dbl(y));
    return call(f, l).v.d;
  };
  auto d3 = [](jixnum_export f, double x, double y, double z) {
    List l;
    l.fixed(jixnum_dbl(x)).fixed(jixnum_dbl(y)).fixed(jixnum_dbl(z));
    return call(f, l).v.d;
  };
  // Fresnel integrals are odd, and tend to 1/2
  for (double x : {0.4, 3.3, 1234.5}) {
    EXPECT_EQ(d1(imsl_20448, -x), -d1(imsl_20448, x));
    EXPECT_EQ(d1(imsl_20446, -x), -d1(imsl_20446, x));
  }
  EXPECT_NEAR(d1(imsl_20448, 1e5), 0.5, 4e-6);
  // noncentral chi-square with lambda 0 is the central one
  for (double x : {0.5, 2.0, 9.0}) EXPECT_EQ(d3(imsls_20311, x, 3.0, 0.0), d2(imsls_20176, x, 3.0));
  // t with one degree of freedom is Cauchy's distribution
  for (double t : {-7.0, -0.3, 0.0, 2.0, 50.0})
    EXPECT_NEAR(d2(imsls_20184, t, 1.0), 0.5 + std::atan(t) / M_PI, 1e-15);
  // the bivariate normal with rho = 0 is the product of the marginals
  for (double h : {-1.5, 0.2, 2.0}) {
    double k = 0.7;
    EXPECT_NEAR(d3(imsls_20089, h, k, 0.0), d1(imsls_20174, h) * d1(imsls_20174, k), 1e-16);
  }
  EXPECT_TRUE(reports().empty());
}

// The complex Bessel functions (double complex) against mpmath, with the
// outcome the table demands for overflow, poles and underflow.
TEST_F(NumlibSf, ComplexBesselMatchesTheOracle) {
  const jixnum_export exports[4] = {imsl_20220, imsl_20222, imsl_20224, imsl_20226};
  for (const CBesselCase &c : kCBesselCases) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%c nu %.17g z (%.17g, %.17g) m %d", c.kind, c.nu, c.z[0], c.z[1], c.m);
    SCOPED_TRACE(buf);
    jixnum_export fn = exports[std::string("IJKY").find(c.kind)];
    reports().clear();
    double order = c.nu;
    double z[2] = {c.z[0], c.z[1]};
    double out[12];
    for (double &o : out) o = -12345.0;
    List l;
    l.fixed(jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1))
        .fixed(jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1))
        .fixed(jixnum_int(c.m));
    l.opt(jixnum_int(10260)).opt(jixnum_ptr(out, JIXNUM_T_DCOMPLEX, c.m));
    call(fn, l);
    EXPECT_EQ(most_serious(), c.outcome);
    EXPECT_EQ(n1rty_math(), c.outcome);
    EXPECT_EQ(out[2 * c.m], -12345.0) << "written past the block";
    for (int j = 0; j < c.m; ++j) {
      std::complex<double> got(out[2 * j], out[2 * j + 1]), ref(c.values[j][0], c.values[j][1]);
      if (std::isnan(ref.real())) {
        EXPECT_TRUE(std::isnan(got.real())) << "order +" << j;
      } else if (ref == 0.0) {
        EXPECT_EQ(got, ref) << "order +" << j;
      } else {
        EXPECT_LE(std::abs(got - ref), c.tol * 1e-16 * std::abs(ref))
            << "order +" << j << ": " << got << " vs " << ref;
      }
    }
  }
}

// The complex export: the double-complex kernel at the float arguments,
// narrowed (1 unit of float relative to the value's modulus).
TEST_F(NumlibSf, ComplexBesselSingleIsTheNarrowedDouble) {
  const jixnum_export singles[4] = {imsl_20219, imsl_20221, imsl_20223, imsl_20225};
  const jixnum_export doubles[4] = {imsl_20220, imsl_20222, imsl_20224, imsl_20226};
  for (const CBesselCase &c : kCBesselCases) {
    if (c.outcome != 0) continue;
    int k = static_cast<int>(std::string("IJKY").find(c.kind));
    float orderf = static_cast<float>(c.nu);
    float zf[2] = {static_cast<float>(c.z[0]), static_cast<float>(c.z[1])};
    float outf[10];
    List ls;
    ls.fixed(jixnum_ptr(&orderf, JIXNUM_T_FLOAT, 1))
        .fixed(jixnum_ptr(zf, JIXNUM_T_COMPLEX, 1))
        .fixed(jixnum_int(c.m));
    ls.opt(jixnum_int(10260)).opt(jixnum_ptr(outf, JIXNUM_T_COMPLEX, c.m));
    reports().clear();
    call(singles[k], ls);
    int single_outcome = most_serious();
    double orderd = orderf;
    double zd[2] = {zf[0], zf[1]};
    double outd[10];
    List ld;
    ld.fixed(jixnum_ptr(&orderd, JIXNUM_T_DOUBLE, 1))
        .fixed(jixnum_ptr(zd, JIXNUM_T_DCOMPLEX, 1))
        .fixed(jixnum_int(c.m));
    ld.opt(jixnum_int(10260)).opt(jixnum_ptr(outd, JIXNUM_T_DCOMPLEX, c.m));
    reports().clear();
    call(doubles[k], ld);
    if (most_serious() != 0 || single_outcome != 0) continue;  // float range exceeded: its own outcome
    for (int j = 0; j < c.m; ++j) {
      double mod = std::hypot(outd[2 * j], outd[2 * j + 1]);
      double ulp = mod == 0.0 ? 0.0 : std::ldexp(1.0, std::ilogb(mod) - 23);
      EXPECT_LE(std::fabs(outf[2 * j] - outd[2 * j]), ulp) << c.kind << " " << c.nu << " order +" << j;
      EXPECT_LE(std::fabs(outf[2 * j + 1] - outd[2 * j + 1]), ulp) << c.kind << " " << c.nu << " order +" << j;
    }
  }
}

// Both sides of the cut: for real order the values below are the
// conjugates of those above; on the cut itself the upper side holds.
TEST_F(NumlibSf, ComplexBesselCutSides) {
  const jixnum_export exports[4] = {imsl_20220, imsl_20222, imsl_20224, imsl_20226};
  for (jixnum_export fn : exports) {
    for (double nu : {0.0, 0.3, 2.5}) {
      auto eval = [&](double re, double im) {
        double order = nu, z[2] = {re, im}, out[2];
        List l;
        l.fixed(jixnum_ptr(&order, JIXNUM_T_DOUBLE, 1))
            .fixed(jixnum_ptr(z, JIXNUM_T_DCOMPLEX, 1))
            .fixed(jixnum_int(1));
        l.opt(jixnum_int(10260)).opt(jixnum_ptr(out, JIXNUM_T_DCOMPLEX, 1));
        call(fn, l);
        return std::complex<double>(out[0], out[1]);
      };
      std::complex<double> above = eval(-3.0, 1e-300), below = eval(-3.0, -1e-300), on = eval(-3.0, 0.0);
      EXPECT_NEAR(above.real(), below.real(), 1e-15 * std::abs(above));
      EXPECT_NEAR(above.imag(), -below.imag(), 1e-15 * std::abs(above));
      EXPECT_NEAR(on.real(), above.real(), 1e-15 * std::abs(above));
      EXPECT_NEAR(on.imag(), above.imag(), 1e-15 * std::abs(above));
    }
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
