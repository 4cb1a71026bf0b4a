// Special functions and probability distributions: the real special-function
// dispatcher (MATHSTAT_135), the complex Bessel dispatcher (MATHSTAT_104),
// and the t, Poisson, hypergeometric, binomial and Carlson RJ procedures.
#include <cstring>
#include <string>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

// The row of a dispatcher's table that the call names; the call is refused
// when there is none.
template <class Row, size_t N>
const Row *named_row(imsl::Frame &f, const Row (&table)[N], const std::string &name, const char *unknown) {
  for (const Row &r : table)
    if (name == r.name) return &r;
  f.refuse(unknown);
}

struct SpecialFunction {
  const char *name;
  jixnum_export single_fn, double_fn;
  jixnum_export alt_single, alt_double;  // null: no alternative form
  int library;
};

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int S = JIX_IMSL_LIB_STAT;

const SpecialFunction kSpecialFunctions[33] = {
    {"BESSK0_EXP", imsl_20207, imsl_20208, nullptr, nullptr, M},
    {"BESSK1_EXP", imsl_20209, imsl_20210, nullptr, nullptr, M},
    {"BESSI0_EXP", imsl_20203, imsl_20204, nullptr, nullptr, M},
    {"BESSI1_EXP", imsl_20205, imsl_20206, nullptr, nullptr, M},
    {"FRESNEL_SINE", imsl_20447, imsl_20448, nullptr, nullptr, M},
    {"FRESNEL_COSINE", imsl_20445, imsl_20446, nullptr, nullptr, M},
    {"ELRF", imsl_20439, imsl_20440, nullptr, nullptr, M},
    {"ELRD", imsl_20437, imsl_20438, nullptr, nullptr, M},
    {"ELRC", imsl_20435, imsl_20436, nullptr, nullptr, M},
    {"ELE", imsl_20431, imsl_20432, nullptr, nullptr, M},
    {"ELK", imsl_20433, imsl_20434, nullptr, nullptr, M},
    {"KELVIN_BEI0", imsl_20461, imsl_20462, imsl_20469, imsl_20470, M},
    {"KELVIN_BER0", imsl_20459, imsl_20460, imsl_20467, imsl_20468, M},
    {"KELVIN_KEI0", imsl_20465, imsl_20466, imsl_20473, imsl_20474, M},
    {"KELVIN_KER0", imsl_20463, imsl_20464, imsl_20471, imsl_20472, M},
    {"AIRY_AI", imsl_20409, imsl_20410, imsl_20411, imsl_20412, M},
    {"AIRY_BI", imsl_20413, imsl_20414, imsl_20415, imsl_20416, M},
    {"ERF", imsl_20179, imsl_20180, imsl_20183, imsl_20184, M},
    {"ERFC", imsl_20181, imsl_20182, imsl_20185, imsl_20186, M},
    {"GAMMA", imsl_20227, imsl_20228, nullptr, nullptr, M},
    {"LNGAMMA", imsl_20229, imsl_20230, nullptr, nullptr, M},
    {"NORMALCDF", imsls_20173, imsls_20174, imsls_20169, imsls_20170, S},
    {"BETA", imsl_20257, imsl_20258, nullptr, nullptr, M},
    {"LNBETA", imsl_20261, imsl_20262, nullptr, nullptr, M},
    {"GAMMAI", imsl_20231, imsl_20232, nullptr, nullptr, M},
    {"CHISQCDF", imsls_20175, imsls_20176, imsls_20177, imsls_20178, S},
    {"CHISQCDF_NC", imsls_20310, imsls_20311, imsls_20312, imsls_20313, S},
    {"TCDF", imsls_20183, imsls_20184, imsls_20167, imsls_20168, S},
    {"GAMMACDF", imsls_20181, imsls_20182, nullptr, nullptr, S},
    {"BETAI", imsl_20259, imsl_20260, nullptr, nullptr, M},
    {"FCDF", imsls_20179, imsls_20180, imsls_20185, imsls_20186, S},
    {"BETACDF", imsls_20086, imsls_20087, imsls_20090, imsls_20091, S},
    {"BINORMALCDF", imsls_20088, imsls_20089, nullptr, nullptr, S},
};

struct ComplexBessel {
  const char *name;
  jixnum_export complex_fn, dcomplex_fn;
};

const ComplexBessel kComplexBessel[4] = {
    {"BESSI", imsl_20219, imsl_20220},
    {"BESSJ", imsl_20221, imsl_20222},
    {"BESSK", imsl_20223, imsl_20224},
    {"BESSY", imsl_20225, imsl_20226},
};

// The real type of the routine's precision.
int real_type(const Frame &f) { return f.single() ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE; }

// A scalar procedure: precision 4 or 5 calls the pair's export with the
// list and stores the value into the result argument; any other code calls
// nothing. Then the check.
void scalar_call(Frame &f, CallList &list, jixnum_export single_fn, jixnum_export double_fn, int result_arg,
                 int library) {
  const int p = f.precision();
  if (p == 4 || p == 5) {
    f.require_type(result_arg, p == 4 ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE);
    const jixnum_value v = JIX_ImslCall(p == 4 ? single_fn : double_fn, list.list());
    f.store_real(result_arg, v);
  }
  f.check(library);
}

}  // namespace

// TCDF: 2 real t (or p); 3 integer; 4 real; 5 flag (inverse); 6 result.
void jix_imsl_mathstat_263(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Real), req(Arg::Value), req(Arg::Real), opt(Arg::Flag),
                                  req(Arg::Address)};
  Frame f("TCDF", argc, argv, specs, 5);
  const bool single = f.precision() == 4;
  CallList list;
  list.real(f.real(2), single).integer(f.value(3)).real(f.real(4), single);
  if (f.given(5))
    scalar_call(f, list, imsls_20340, imsls_20341, 6, JIX_IMSL_LIB_STAT);
  else
    scalar_call(f, list, imsls_20338, imsls_20339, 6, JIX_IMSL_LIB_STAT);
}

// HYPERGEOCDF: 2..5 integers; 6 result.
void jix_imsl_mathstat_149(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Value), req(Arg::Value),
                                  req(Arg::Address)};
  Frame f("HYPERGEOCDF", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4)).integer(f.value(5));
  scalar_call(f, list, imsls_20187, imsls_20188, 6, JIX_IMSL_LIB_STAT);
}

// BINOMIALCDF: 2, 3 integers; 4 real; 5 result.
void jix_imsl_mathstat_111(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Real), req(Arg::Address)};
  Frame f("BINOMIALCDF", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).real(f.real(4), f.precision() == 4);
  scalar_call(f, list, imsls_20171, imsls_20172, 5, JIX_IMSL_LIB_STAT);
}

// ELRJ: 2..5 reals; 6 result.
void jix_imsl_mathstat_213(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Real), req(Arg::Real), req(Arg::Real), req(Arg::Real), req(Arg::Address)};
  Frame f("ELRJ", argc, argv, specs, 5);
  const bool single = f.precision() == 4;
  CallList list;
  for (int k = 2; k <= 5; ++k) list.real(f.real(k), single);
  scalar_call(f, list, imsl_20441, imsl_20442, 6, JIX_IMSL_LIB_MATH);
}

// POISSONCDF: 2 array of 64-bit integers k; 3 array of reals theta;
// 4 count n; 5 result array. Element i of the result is F(k[i]; theta[i]).
void jix_imsl_mathstat_172(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value), req(Arg::Address)};
  Frame f("POISSONCDF", argc, argv, specs, 4);
  const int p = f.precision();
  const int64_t n = f.value(4);
  if ((p == 4 || p == 5) && n > 0) {
    const int type = p == 4 ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
    if (f.arg(2).type != JIX_TYP_LONG64 && f.arg(2).type != JIX_TYP_ULONG64)
      f.refuse("argument 2 must be of type LONG64");
    f.require_type(3, type);
    f.require_type(5, type);
    for (int k : {2, 3, 5}) f.require_elements(k, n);
    const char *ks = f.arg(2).data;
    const char *theta = f.arg(3).data;
    char *out = f.arg(5).data;
    const size_t step = static_cast<size_t>(JIX_TypeSizeFunc(f.arg(3).type));
    const jixnum_export fn = p == 4 ? imsls_20189 : imsls_20190;
    CallList list;
    for (int64_t i = 0; i < n; ++i) {
      int64_t k;
      std::memcpy(&k, ks + i * 8, 8);
      list.clear();
      list.integer(k);
      if (p == 4) {
        float t;
        std::memcpy(&t, theta + i * step, sizeof t);
        list.add(jixnum_flt(t));
      } else {
        double t;
        std::memcpy(&t, theta + i * step, sizeof t);
        list.add(jixnum_dbl(t));
      }
      const jixnum_value v = JIX_ImslCall(fn, list.list());
      if (p == 4 && v.kind == JIXNUM_FLT) std::memcpy(out + i * step, &v.v.f, sizeof v.v.f);
      if (p == 5 && v.kind == JIXNUM_DBL) std::memcpy(out + i * step, &v.v.d, sizeof v.v.d);
      if (imsl::serious_error_pending()) break;
    }
  }
  f.check(JIX_IMSL_LIB_STAT);
}

// The special-function dispatcher: 2 input x; 3 count n; 4 alternative flag;
// 5 function name; 6 result; 7 input y and 8 input z when given by count.
void jix_imsl_mathstat_135(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),  req(Arg::Name),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f(Frame::EnterLater{"MATHSTAT_135"}, argc, argv, specs, argc - 2);
  const std::string name = f.text(5);
  f.enter(name.c_str());
  const SpecialFunction *row = named_row(f, kSpecialFunctions, name, "unknown special function");
  const bool alternative = f.value(4) != 0;
  if (alternative && !row->alt_single) f.refuse("has no alternative form");
  const bool dbl = f.precision() == 5;
  const jixnum_export fn = alternative ? (dbl ? row->alt_double : row->alt_single)
                                       : (dbl ? row->double_fn : row->single_fn);
  const int inputs = argc - 6;
  const int64_t n = f.value(3);
  if (n > 0) {
    const int type = real_type(f);
    f.require_type(2, type);
    f.require_type(6, type);
    for (int k = 7; k < argc; ++k) f.require_type(k, type);
    f.require_elements(2, n);
    f.require_elements(6, n);
    for (int k = 7; k < argc; ++k) f.require_elements(k, n);
    const char *in[3] = {f.arg(2).data, inputs > 1 ? f.arg(7).data : nullptr, inputs > 2 ? f.arg(8).data : nullptr};
    char *out = f.arg(6).data;
    const size_t step = static_cast<size_t>(JIX_TypeSizeFunc(f.arg(2).type));
    CallList list;
    for (int64_t i = 0; i < n; ++i) {
      list.clear();
      for (int j = 0; j < inputs; ++j) {
        if (dbl) {
          double x;
          std::memcpy(&x, in[j] + i * step, sizeof x);
          list.add(jixnum_dbl(x));
        } else {
          float x;
          std::memcpy(&x, in[j] + i * step, sizeof x);
          list.add(jixnum_flt(x));
        }
      }
      const jixnum_value v = JIX_ImslCall(fn, list.list());
      if (!dbl && v.kind == JIXNUM_FLT) std::memcpy(out + i * step, &v.v.f, sizeof v.v.f);
      if (dbl && v.kind == JIXNUM_DBL) std::memcpy(out + i * step, &v.v.d, sizeof v.v.d);
      if (imsl::serious_error_pending()) break;
    }
  }
  f.check(row->library);
}

// The complex Bessel dispatcher: 2 order; 3 complex arguments z; 4 orders per
// argument m; 5 count n; 6 function name; 7 result (n blocks of m values).
void jix_imsl_mathstat_104(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Name),    req(Arg::Address)};
  Frame f(Frame::EnterLater{"MATHSTAT_104"}, argc, argv, specs, 6);
  const std::string name = f.text(6);
  f.enter(name.c_str());
  const ComplexBessel *row = named_row(f, kComplexBessel, name, "unknown Bessel function");
  const bool dbl = f.precision() == 9;
  const jixnum_export fn = dbl ? row->dcomplex_fn : row->complex_fn;
  const int64_t m = f.value(4);
  const int64_t n = f.value(5);
  if (m < 0) f.refuse("argument 4 must not be negative");
  if (n > 0) {
    const int type = dbl ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX;
    f.require_type(3, type);
    f.require_type(7, type);
    f.require_elements(3, n);
    f.require_elements(7, n, m);
    CallList list;
    for (int64_t i = 0; i < n; ++i) {
      list.clear();
      list.add(f.pointer(2)).add(f.pointer(3, i)).integer(m).options();
      list.option(10260).add(f.pointer(7, i * m));
      JIX_ImslCall(fn, list.list());
      if (imsl::serious_error_pending()) break;
    }
  }
  f.check(JIX_IMSL_LIB_MATH);
}
