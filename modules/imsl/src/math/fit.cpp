// Least-squares fits with a user's basis functions (FCNLSQ), radial-basis
// fits (RADBF) handed back as a language structure, and their evaluation
// (RADBE) from that structure.
//
// The user's function is called back through thunks that read the
// identifier of the innermost call's context; the identifier comes from
// the module-wide JIX_ImslFitFcn. The built-in radial function
// JIX_ImslRadialDefault is sqrt(delta^2 + r^2) with delta from the
// module-wide JIX_ImslRadialDelta.
//
// A fit record is seven 8-byte slots: the dimension, the number of
// centres, the number of extra terms, the addresses of the centres and of
// the coefficients, the radial function and the delta (a FLOAT in a
// single-precision record, a DOUBLE in a double one). Its coefficients are
// the centres' ones followed by those of the extra terms, and the
// structure's COEFFICIENTS holds them all. Records and structures are made
// and read in single (code 4) and double (code 5) precision only; every
// count a structure gives is checked against its tags before the library
// sees them.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

imsl::FunctionSlot JIX_ImslFitFcn;
double JIX_ImslRadialDelta = 1.0;

float JIX_ImslRadialDefault(float r);
double JIX_ImslRadialDefault(double r);
int JIX_ImslRadialStructFromFit(const void *record, JIX_VPTR out, const char *name, int precision);
int JIX_ImslRadialFitFromStruct(JIX_VPTR sv, int64_t *single_record, int64_t *double_record, int unused,
                                int precision);

float JIX_ImslRadialDefault(float r) {
  const double d = static_cast<double>(r);
  return static_cast<float>(std::sqrt(JIX_ImslRadialDelta * JIX_ImslRadialDelta + d * d));
}

double JIX_ImslRadialDefault(double r) { return std::sqrt(JIX_ImslRadialDelta * JIX_ImslRadialDelta + r * r); }

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kFcn = 0;  // context slot of JIX_ImslFitFcn

// The thunks, single and double twins.
float basis_single(int64_t k, float x) {
  return static_cast<float>(imsl::user_function_scalar(
      kFcn, {imsl::UserArg::scalar(&k, JIX_TYP_LONG64), imsl::UserArg::scalar(&x, JIX_TYP_FLOAT)}, JIX_TYP_FLOAT));
}
double basis_double(int64_t k, double x) {
  return imsl::user_function_scalar(
      kFcn, {imsl::UserArg::scalar(&k, JIX_TYP_LONG64), imsl::UserArg::scalar(&x, JIX_TYP_DOUBLE)}, JIX_TYP_DOUBLE);
}
float radial_single(float r) { return static_cast<float>(imsl::scalar_thunk(kFcn, r, JIX_TYP_FLOAT)); }
double radial_double(double r) { return imsl::scalar_thunk(kFcn, r, JIX_TYP_DOUBLE); }

template <class F> int64_t fun_slot(F *f) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(f)); }

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

jixnum_word radial_word(bool user, bool single) {
  if (user) return single ? fun(radial_single) : fun(radial_double);
  return single ? fun(static_cast<float (*)(float)>(JIX_ImslRadialDefault))
                : fun(static_cast<double (*)(double)>(JIX_ImslRadialDefault));
}

[[noreturn]] void refuse_here(const std::string &text) {
  const std::string message = std::string(imsl::ring_current()) + ": " + text;
  JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_ERROR, MSG_LONGJMP, message.c_str());
  throw std::logic_error("unreachable");
}

// Records and structures exist in codes 4 and 5 only.
void require_precision(Frame &f) {
  if (f.precision() != 4 && f.precision() != 5) f.refuse("the precision code must be 4 or 5");
}

bool is_name(const imsl::ArgData &a) {
  return a.present && a.var && a.var->type == JIX_TYP_STRING && !(a.var->flags & JIX_VAR_NOSCALAR_MASK) &&
         a.var->value.str.slen > 0;
}

std::string name_text(const imsl::ArgData &a) {
  return std::string(a.var->value.str.s, static_cast<size_t>(a.var->value.str.slen));
}

JIX_IDENT *intern(const std::string &text) {
  return JIX_IdentHash(text.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// One tag of a fit structure: found by name (a missing tag raises the
// core's message) and of the required type.
struct Tag {
  char *data;
  JIX_MEMINT count;
};

const char *type_name(int type) {
  switch (type) {
    case JIX_TYP_LONG64: return "LONG64";
    case JIX_TYP_FLOAT: return "FLOAT";
    case JIX_TYP_DOUBLE: return "DOUBLE";
    default: return "STRING";
  }
}

Tag find_tag(JIX_VPTR sv, const char *name, int type) {
  JIX_ARRAY *desc = nullptr;
  char *data = static_cast<char *>(JIX_StructGetTagAddress(sv, name, 0, 1, &desc));
  JIX_VPTR tmpl = nullptr;
  JIX_StructTagInfoByName(sv->value.s.sdef, name, MSG_RET, &tmpl);
  if (!tmpl || tmpl->type != type)
    refuse_here(std::string("the tag ") + name + " must be of type " + type_name(type));
  return {data, desc ? desc->n_elts : 1};
}

int64_t load64(const char *p) {
  int64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Runs the export under the error guard; a record it returned is kept in
// rec (freed by its holder on every path).
void guarded_pointer(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list,
                     imsl::LibraryBlock &rec) {
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { rec.set(JIX_ImslCallArgsPointer(fn, list.list())); }, [] {});
}

void guarded_args(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list) {
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { JIX_ImslCallArgs(fn, list.list()); }, [] {});
}

}  // namespace

int JIX_ImslRadialStructFromFit(const void *record, JIX_VPTR out, const char *name, int precision) {
  const auto *rec = static_cast<const char *>(record);
  const bool single = precision == 4;
  const int rtype = single ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  const size_t e = single ? 4 : 8;
  const int64_t dim = load64(rec), nc = load64(rec + 8), extra = load64(rec + 16);
  if (dim < 1 || nc < 1 || extra < 0 || dim > (int64_t(1) << 31) || nc > (int64_t(1) << 31) || extra > dim + 1)
    refuse_here("the library returned an inconsistent fit");
  const int64_t ncoef = nc + extra;
  JIX_MEMINT centre_dims[] = {2, static_cast<JIX_MEMINT>(dim), static_cast<JIX_MEMINT>(nc)};
  JIX_MEMINT coef_dims[] = {1, static_cast<JIX_MEMINT>(ncoef)};
  JIX_STRUCT_TAG_DEF tags[8] = {};
  const char *names[7] = {"DIMENSION",    "NUM_CENTERS", "EXTRA_TERMS", "CENTERS",
                          "COEFFICIENTS", "RADIAL_FCN",  "DELTA"};
  const int types[7] = {JIX_TYP_LONG64, JIX_TYP_LONG64, JIX_TYP_LONG64, rtype, rtype, JIX_TYP_STRING, rtype};
  for (int i = 0; i < 7; ++i) {
    tags[i].name = JIX_StructTagIdentHash(names[i])->name;
    tags[i].type = reinterpret_cast<void *>(static_cast<intptr_t>(types[i]));
  }
  tags[3].dims = centre_dims;
  tags[4].dims = coef_dims;
  JIX_STRUCT_DEF *sdef = JIX_MakeStruct(nullptr, tags);
  JIX_VPTR tmp = nullptr;
  try {
    JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  } catch (...) {
    JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);
    throw;
  }
  JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);  // the temporary holds its own reference
  auto at = [&](const char *tag) { return static_cast<char *>(JIX_StructGetTagAddress(tmp, tag, 0, 1, nullptr)); };
  std::memcpy(at("DIMENSION"), &dim, 8);
  std::memcpy(at("NUM_CENTERS"), &nc, 8);
  std::memcpy(at("EXTRA_TERMS"), &extra, 8);
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(at("RADIAL_FCN")), name ? name : "");
  if (single) {
    const auto d = static_cast<float>(JIX_ImslRadialDelta);
    std::memcpy(at("DELTA"), &d, sizeof d);
  } else {
    std::memcpy(at("DELTA"), &JIX_ImslRadialDelta, sizeof JIX_ImslRadialDelta);
  }
  const auto *centres = reinterpret_cast<const char *>(static_cast<intptr_t>(load64(rec + 24)));
  const auto *coef = reinterpret_cast<const char *>(static_cast<intptr_t>(load64(rec + 32)));
  std::memcpy(at("CENTERS"), centres, static_cast<size_t>(dim * nc) * e);
  std::memcpy(at("COEFFICIENTS"), coef, static_cast<size_t>(ncoef) * e);
  JIX_VarCopy(tmp, out);
  return 1;
}

int JIX_ImslRadialFitFromStruct(JIX_VPTR sv, int64_t *single_record, int64_t *double_record, int, int precision) {
  if (!sv || sv->type != JIX_TYP_STRUCT) refuse_here("the fit must be a structure");
  const bool single = precision == 4;
  const int rtype = single ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  int64_t *rec = single ? single_record : double_record;
  const Tag delta = find_tag(sv, "DELTA", rtype);
  const Tag fcn = find_tag(sv, "RADIAL_FCN", JIX_TYP_STRING);
  const Tag coef = find_tag(sv, "COEFFICIENTS", rtype);
  const Tag centres = find_tag(sv, "CENTERS", rtype);
  const Tag extra = find_tag(sv, "EXTRA_TERMS", JIX_TYP_LONG64);
  const Tag nc = find_tag(sv, "NUM_CENTERS", JIX_TYP_LONG64);
  const Tag dim = find_tag(sv, "DIMENSION", JIX_TYP_LONG64);
  const int64_t d = load64(dim.data), n = load64(nc.data), x = load64(extra.data);
  if (d < 1 || n < 1 || d > (int64_t(1) << 31) || n > (int64_t(1) << 31))
    refuse_here("DIMENSION and NUM_CENTERS must be positive");
  if (x != 0 && x != 1 && x != d + 1) refuse_here("EXTRA_TERMS must be 0, 1 or DIMENSION + 1");
  if (centres.count < d * n) refuse_here("the tag CENTERS has fewer elements than DIMENSION x NUM_CENTERS");
  if (coef.count < n + x) refuse_here("the tag COEFFICIENTS has fewer elements than NUM_CENTERS + EXTRA_TERMS");
  rec[0] = d;
  rec[1] = n;
  rec[2] = x;
  rec[3] = static_cast<int64_t>(reinterpret_cast<intptr_t>(centres.data));
  rec[4] = static_cast<int64_t>(reinterpret_cast<intptr_t>(coef.data));
  const bool user = reinterpret_cast<const JIX_STRING *>(fcn.data)->slen > 0;
  if (single) {
    rec[5] = user ? fun_slot(radial_single) : fun_slot(static_cast<float (*)(float)>(JIX_ImslRadialDefault));
    float v;
    std::memcpy(&v, delta.data, sizeof v);
    rec[6] = 0;
    std::memcpy(&rec[6], &v, sizeof v);
    JIX_ImslRadialDelta = v;
  } else {
    rec[5] = user ? fun_slot(radial_double) : fun_slot(static_cast<double (*)(double)>(JIX_ImslRadialDefault));
    double v;
    std::memcpy(&v, delta.data, sizeof v);
    std::memcpy(&rec[6], &v, sizeof v);
    JIX_ImslRadialDelta = v;
  }
  return 1;
}

// FCNLSQ: 2 the basis function's name; 3 the number of basis functions;
// 4 and 5 the data (x, f); 6 the number of data points; 7 the weights
// (10141), 8 the intercept out (10144), 9 the sum of squared residuals out
// (10145); 10 the coefficients out.
void jix_imsl_mathstat_139(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("FCNLSQ", argc, argv, specs, 9);
  // A missing or empty name leaves no function: the call then stops with
  // the frame's message instead of calling an earlier call's function.
  JIX_ImslFitFcn.ident = is_name(f.arg(2)) ? intern(name_text(f.arg(2))) : nullptr;
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslFitFcn.ident;
  const bool single = f.single();
  CallList list;
  list.add(single ? fun(basis_single) : fun(basis_double));
  list.integer(f.value(3)).integer(f.value(6)).add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(10));
  if (f.given(7)) list.option(10141).add(f.pointer(7));
  if (f.given(8)) list.option(10144).add(f.pointer(8));
  if (f.given(9)) list.option(10145).add(f.pointer(9));
  guarded_args(f, scope, single ? imsl_20074 : imsl_20075, list);
  f.check(M);
}

// RADBF: 2 the abscissae (dimension x points); 3 the data; 4 the number of
// centres; 5 the dimension; 6 the number of points; 7 accepted (11065);
// 8 the centres (11067); 9 the extra terms (11068); 10 the radial
// function's name; 11 the delta (11064); 12 the weights (10141); 13 the
// flag of 11081; 14 the variable that receives the fit structure.
void jix_imsl_mathstat_180(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Address), req(Arg::Address), opt(Arg::Value),
                                  opt(Arg::Name),    req(Arg::Real),    opt(Arg::Address), opt(Arg::Flag),
                                  opt(Arg::Address)};
  Frame f("RADBF", argc, argv, specs, 13);
  require_precision(f);
  const bool user = is_name(f.arg(10));
  const std::string name = user ? name_text(f.arg(10)) : std::string();
  if (user) JIX_ImslFitFcn.ident = intern(name);
  JIX_ImslRadialDelta = f.real(11);
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslFitFcn.ident;
  const bool single = f.single();
  CallList list;
  list.integer(f.value(5)).integer(f.value(6)).add(f.pointer(2)).add(f.pointer(3)).integer(f.value(4));
  list.options();
  list.option(11067).add(f.pointer(8));
  list.option(11064).add(f.pointer(11));
  list.option(11068).integer(f.value(9));
  if (f.given(12)) list.option(10141).add(f.pointer(12));
  if (f.given(7)) list.option(11065).add(f.pointer(7));
  if (f.given(13)) list.option(11081);
  list.option(11062).add(radial_word(user, single));
  imsl::LibraryBlock rec(M);
  const int precision = f.precision();
  guarded_pointer(f, scope, single ? imsl_20080 : imsl_20081, list, rec);
  f.check(M);
  if (rec.get()) JIX_ImslRadialStructFromFit(rec.get(), argv[14], name.c_str(), precision);
}

// RADBE: 2 the points (dimension x n); 3 the fit structure; 4 read and not
// used; 5 the number of points; 6 the radial function's name; 7 the values
// out. Without a name in 6, a structure naming a user function has that
// function called.
void jix_imsl_mathstat_179(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), opt(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Name),    req(Arg::Address)};
  Frame f("RADBE", argc, argv, specs, 6);
  require_precision(f);
  if (is_name(f.arg(6))) JIX_ImslFitFcn.ident = intern(name_text(f.arg(6)));
  int64_t single_record[7] = {}, double_record[7] = {};
  JIX_ImslRadialFitFromStruct(f.arg(3).var, single_record, double_record, 0, f.precision());
  if (!is_name(f.arg(6))) {
    const auto *s =
        static_cast<const JIX_STRING *>(JIX_StructGetTagAddress(f.arg(3).var, "RADIAL_FCN", 0, 1, nullptr));
    if (s->slen > 0) JIX_ImslFitFcn.ident = intern(std::string(s->s, static_cast<size_t>(s->slen)));
  }
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslFitFcn.ident;
  const bool single = f.single();
  int64_t *rec = single ? single_record : double_record;
  CallList list;
  list.integer(f.value(5)).add(f.pointer(2)).add(jixnum_ptr(rec, JIXNUM_T_UNDEF, -1));
  list.options();
  list.option(10260).add(f.pointer(7));
  guarded_args(f, scope, single ? imsl_20082 : imsl_20083, list);
  f.check(M);
}
