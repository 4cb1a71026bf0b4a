// Splines and scattered interpolation: the interpolating, least-squares,
// smoothing and constrained fits (MATHSTAT_113 and CONLSQ) that hand back
// a library spline record written into seven output variables, the knots
// of BSKNOTS, values and integrals of a spline structure (SPVALUE,
// SPINTEG) rebuilt into a record, and SCAT2DINTERP. Nothing here calls
// back into user code.
//
// A spline record is seven 8-byte slots: d, t, the addresses of d orders,
// d coefficient counts and d sequence lengths, of d sequence addresses and
// of t coefficient-block addresses. Records and structures are made and
// read only in single (code 4) and double (code 5) precision and for one
// or two domain dimensions and one target; every count a structure gives
// is checked against the tag data before anything is copied.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

int JIX_ImslSplineFromStruct(JIX_VPTR sv, int64_t d, int64_t t, int precision, int64_t form, void **record);
int JIX_ImslSplineStoreKnots(JIX_VPTR *outs, const void *record, int64_t d, int64_t t, int64_t total_seq,
                             int64_t total_coef, int precision);
int JIX_ImslSplineStoreBreakpoints(JIX_VPTR *outs, const void *record, int64_t d, int64_t t, int64_t total_seq,
                                   int64_t total_coef, int precision);

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;

[[noreturn]] void refuse_here(const std::string &text) {
  const std::string message = std::string(imsl::ring_current()) + ": " + text;
  JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_ERROR, MSG_LONGJMP, message.c_str());
  throw std::logic_error("unreachable");
}

template <class T> const T *slot_array(const int64_t *rec, int s) {
  return reinterpret_cast<const T *>(static_cast<intptr_t>(rec[s]));
}

// Procedures that make or read records take only codes 4 and 5.
void require_precision(Frame &f) {
  if (f.precision() != 4 && f.precision() != 5) f.refuse("the precision code must be 4 or 5");
}

// One tag of a spline structure: found by name (a missing tag raises the
// core's message), of the required type, with at least `need` elements.
struct Tag {
  char *data;
  JIX_MEMINT count;
};

Tag find_tag(JIX_VPTR sv, const char *name, int type, int64_t need) {
  JIX_ARRAY *desc = nullptr;
  char *data = static_cast<char *>(JIX_StructGetTagAddress(sv, name, 0, 1, &desc));
  JIX_VPTR tmpl = nullptr;
  JIX_StructTagInfoByName(sv->value.s.sdef, name, MSG_RET, &tmpl);
  if (!tmpl || tmpl->type != type)
    refuse_here(std::string("the tag ") + name + " must be of type " +
                (type == JIX_TYP_LONG64  ? "LONG64"
                 : type == JIX_TYP_FLOAT ? "FLOAT"
                                         : "DOUBLE"));
  const JIX_MEMINT count = desc ? desc->n_elts : 1;
  if (need > count) refuse_here(std::string("the tag ") + name + " has fewer elements than its counts ask");
  return {data, count};
}

int64_t load64(const char *p, int64_t i) {
  int64_t v;
  std::memcpy(&v, p + 8 * i, sizeof v);
  return v;
}

void store_vector(JIX_VPTR out, int type, const void *src, int64_t n) {
  JIX_VPTR tmp = nullptr;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_NONE, &tmp);
  std::memcpy(data, src, static_cast<size_t>(n) * static_cast<size_t>(JIX_TypeSizeFunc(type)));
  JIX_VarCopy(tmp, out);
}

int store_record(JIX_VPTR *outs, const void *record, int64_t d, int64_t t, int64_t total_seq, int64_t total_coef,
                 int precision, bool knots) {
  const auto *rec = static_cast<const int64_t *>(record);
  const int type = precision == 4 ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  const size_t e = precision == 4 ? 4 : 8;
  JIX_StoreScalar(outs[0], JIX_TYP_LONG64, &d);
  JIX_StoreScalar(outs[1], JIX_TYP_LONG64, &t);
  for (int s = 2; s <= 4; ++s) store_vector(outs[s], JIX_TYP_LONG64, slot_array<int64_t>(rec, s), d);
  const int64_t *nseq = slot_array<int64_t>(rec, 4);
  const auto *const *seq = slot_array<const char *>(rec, 5);
  const auto *const *coef = slot_array<const char *>(rec, 6);
  std::vector<char> buf(static_cast<size_t>(total_seq) * e);
  if (knots) {
    int64_t at = 0;
    for (int64_t i = 0; i < d && at < total_seq; ++i) {
      const int64_t n = std::min(nseq[i], total_seq - at);
      std::memcpy(buf.data() + static_cast<size_t>(at) * e, seq[i], static_cast<size_t>(n) * e);
      at += n;
    }
  } else {
    std::memcpy(buf.data(), seq[0], static_cast<size_t>(std::min(nseq[0], total_seq)) * e);
  }
  store_vector(outs[5], type, buf.data(), total_seq);
  store_vector(outs[6], type, coef[0], total_coef);
  return 1;
}

// The sum of slot 4 and the product of slot 3 over d dimensions.
void record_totals(const int64_t *rec, int64_t &d, int64_t &t, int64_t &seq, int64_t &prod, int64_t &first) {
  d = rec[0];
  t = rec[1];
  const int64_t *nc = slot_array<int64_t>(rec, 3), *ns = slot_array<int64_t>(rec, 4);
  seq = 0;
  prod = 1;
  for (int64_t i = 0; i < d; ++i) seq += ns[i], prod *= nc[i];
  first = nc[0];
}

bool is_string(const imsl::ArgData &a) {
  return a.present && a.var && a.var->type == JIX_TYP_STRING && !(a.var->flags & JIX_VAR_NOSCALAR_MASK);
}

// The form argument: 0 or 1 only.
void require_form(Frame &f, int k) {
  const int64_t form = f.value(k);
  if (form != 0 && form != 1) f.refuse("the form must be 0 (knots) or 1 (breakpoints)");
}

}  // namespace

int JIX_ImslSplineFromStruct(JIX_VPTR sv, int64_t d, int64_t t, int precision, int64_t form, void **record) {
  *record = nullptr;
  if (d < 1 || d > 2) refuse_here("a spline structure has 1 or 2 domain dimensions");
  if (t != 1) refuse_here("a spline structure has one target");
  const bool single = precision == 4;
  const int rtype = single ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  const bool knots = form == 0;
  const Tag order = find_tag(sv, "ORDER", JIX_TYP_LONG64, d);
  const Tag ncoef = find_tag(sv, "NUM_COEF", JIX_TYP_LONG64, d);
  const Tag nseq = find_tag(sv, knots ? "NUM_KNOTS" : "NUM_BREAKPOINTS", JIX_TYP_LONG64, d);
  const char *seq_name = knots ? "KNOTS" : "BREAKPOINTS";
  const Tag seq = find_tag(sv, seq_name, rtype, 1);
  const Tag coef = find_tag(sv, "COEF", rtype, 1);
  // Counts: positive; the sequences one after the other within the tag,
  // each long enough for what is copied from it; t blocks of c within COEF.
  std::vector<int64_t> start(static_cast<size_t>(d));
  int64_t at = 0, c = 1;
  for (int64_t i = 0; i < d; ++i) {
    const int64_t k = load64(order.data, i), nc = load64(ncoef.data, i), ns = load64(nseq.data, i);
    if (k < 1 || nc < 1 || ns < 1 || k > (int64_t(1) << 32) || nc > (int64_t(1) << 32) || ns > (int64_t(1) << 32))
      refuse_here("the spline structure's counts must be positive");
    if (knots && ns < k + nc) refuse_here("NUM_KNOTS must be at least ORDER + NUM_COEF");
    start[static_cast<size_t>(i)] = at;
    at += ns;
    if (at > seq.count) refuse_here(std::string("the tag ") + seq_name + " has fewer elements than its counts ask");
    c *= nc;
    if (c > coef.count) refuse_here("the tag COEF has fewer elements than its counts ask");
  }
  if (!knots && d != 1) refuse_here("a breakpoint-form structure has one domain dimension");
  const size_t e = single ? 4 : 8;
  CallList list;
  list.integer(d).integer(t);
  list.add(jixnum_ptr(order.data, JIXNUM_T_LONG64, d))
      .add(jixnum_ptr(knots ? ncoef.data : nseq.data, JIXNUM_T_LONG64, d));
  list.options();
  jixnum_export make = knots ? (single ? imsl_20048 : imsl_20049) : (single ? imsl_20036 : imsl_20037);
  void *rec = JIX_ImslCallArgsPointer(make, list.list());
  if (!rec) return 1;
  *record = rec;
  const auto *slots = static_cast<const int64_t *>(rec);
  auto *const *rseq = slot_array<char *>(slots, 5);
  auto *const *rcoef = slot_array<char *>(slots, 6);
  const int64_t *rcount = slot_array<int64_t>(slots, 3);
  if (knots) {
    for (int64_t j = 0; j < t; ++j)
      std::memcpy(rcoef[j], coef.data + static_cast<size_t>(j * c) * e, static_cast<size_t>(c) * e);
    for (int64_t i = 0; i < d; ++i)
      std::memcpy(rseq[i], seq.data + static_cast<size_t>(start[static_cast<size_t>(i)]) * e,
                  static_cast<size_t>(load64(order.data, i) + load64(ncoef.data, i)) * e);
  } else {
    // the record holds order * (nbreak - 1) coefficients
    const int64_t nc = load64(ncoef.data, 0);
    if (nc > rcount[0] || nc > coef.count) refuse_here("NUM_COEF does not fit ORDER * (NUM_BREAKPOINTS - 1)");
    std::memcpy(rseq[0], seq.data, static_cast<size_t>(load64(nseq.data, 0)) * e);
    std::memcpy(rcoef[0], coef.data, static_cast<size_t>(nc) * e);
  }
  return 1;
}

int JIX_ImslSplineStoreKnots(JIX_VPTR *outs, const void *record, int64_t d, int64_t t, int64_t total_seq,
                             int64_t total_coef, int precision) {
  return store_record(outs, record, d, t, total_seq, total_coef, precision, true);
}

int JIX_ImslSplineStoreBreakpoints(JIX_VPTR *outs, const void *record, int64_t d, int64_t t, int64_t total_seq,
                                   int64_t total_coef, int precision) {
  return store_record(outs, record, d, t, total_seq, total_coef, precision, false);
}

// BSKNOTS: 2 the data; 3 their number; 4 the order (10036); 5 the optimal
// knots (10037, presence); 6 the iteration limit (10148); 7 the knots out.
void jix_imsl_mathstat_114(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), opt(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Value), req(Arg::Address)};
  Frame f("BSKNOTS", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(7));
  if (f.given(4)) list.option(10036).integer(f.value(4));
  if (f.given(6)) list.option(10148).integer(f.value(6));
  if (f.given(5)) list.option(10037);
  JIX_ImslCallArgs(f.single() ? imsl_20052 : imsl_20053, list.list());
  f.check(M);
}

// The spline and piecewise-polynomial fits of seven modes (the recorded
// name is argument 28's text, the mode argument 29); argument 30 present
// asks for a knot-form result; 31 to 37 receive it.
void jix_imsl_mathstat_113(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Address), opt(Arg::Address), req(Arg::Value),   opt(Arg::Value),    // 2-6
      opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 7-11
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Flag),     // 12-16
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),     // 17-21
      opt(Arg::Flag),    opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), req(Arg::Value),    // 22-26
      opt(Arg::Flag),    req(Arg::Name),    req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Address),  // 27-31
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 32-36
      opt(Arg::Address)};                                                                             // 37
  static const jixnum_export kModes[7][2] = {
      {imsl_20040, imsl_20041}, {imsl_20042, imsl_20043}, {imsl_20050, imsl_20051}, {imsl_20058, imsl_20059},
      {imsl_20066, imsl_20067}, {imsl_20064, imsl_20065}, {imsl_20076, imsl_20077},
  };
  Frame f(Frame::EnterLater{"MATHSTAT_113"}, argc, argv, specs, 36);
  if (!is_string(f.arg(28))) f.refuse("argument 28 must be the routine's name (a string)");
  const std::string name = f.text(28);
  f.enter(name.c_str());
  require_precision(f);
  const int64_t mode = f.value(29);
  if (mode < 0 || mode > 6) f.refuse("the mode must lie in 0 .. 6");
  const int64_t dims = f.value(26);
  const bool one = dims == 1, two_values = dims == 2, knots = f.given(30);
  if (!one) {
    if (!f.given(4)) f.refuse("argument 4 must be defined");
    if (!f.given(6)) f.refuse("argument 6 must be defined");
  }
  CallList list;
  list.integer(f.value(5)).add(f.pointer(2));
  if (one) {
    list.add(f.pointer(3));
    if (f.given(14)) list.integer(f.value(14));
    list.options();
    if (f.given(7) && knots) list.option(10036).integer(f.value(7));
  } else {
    list.integer(f.value(6)).add(f.pointer(3)).add(f.pointer(4));
    if (f.given(14)) list.integer(f.value(14)).integer(f.value(15));
    list.options();
    if (f.given(7) && knots) list.option(10036).integer(f.value(7)).integer(f.value(8));
  }
  if (f.given(9)) {
    list.option(10035).add(f.pointer(9));
    if (two_values) list.add(f.pointer(10));
  }
  if (f.given(12)) {
    list.option(10141).add(f.pointer(12));
    if (two_values) list.add(f.pointer(13));
  }
  if (f.given(16)) list.option(10143);
  if (f.given(11)) list.option(10145).add(f.pointer(11));
  if (f.given(21)) list.option(10030);
  if (f.given(19)) list.option(11009).add(f.pointer(19)).add(f.pointer(20));
  if (f.given(17)) list.option(11010).add(f.pointer(17)).add(f.pointer(18));
  if (f.given(23)) {
    // the smoothing parameter: a real argument passes as a double
    const int type = f.arg(23).type;
    if (type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE)
      list.option(10149).add(jixnum_dbl(f.real(23)));
    else
      list.option(10149).integer(f.value(23));
  }
  if (f.given(22)) list.option(10029);
  if (f.given(24)) list.option(10141).add(f.pointer(24));
  if (f.given(25)) list.option(11012).add(f.pointer(25));
  imsl::LibraryBlock rec(M);
  rec.set(JIX_ImslCallArgsPointer(kModes[mode][f.single() ? 0 : 1], list.list()));
  const int precision = f.precision();
  f.check(M);
  if (!rec.made()) return;
  int64_t d, t, seq, prod, first;
  record_totals(static_cast<const int64_t *>(rec.get()), d, t, seq, prod, first);
  if (knots)
    JIX_ImslSplineStoreKnots(argv + 31, static_cast<const int64_t *>(rec.get()), d, t, seq, prod, precision);
  else
    JIX_ImslSplineStoreBreakpoints(argv + 31, static_cast<const int64_t *>(rec.get()), d, t, seq, first, precision);
}

// CONLSQ: 2 and 3 the data; 4 their number; 5 the spline-space dimension;
// 6 the constraints and 7 their number; 8 the hard ones (11080); 9 the
// weights (10141); 10 the order (10036); 11 the knots (10035); 12 to 18
// the knot-form result.
void jix_imsl_mathstat_123(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Address),  // 2-6
      req(Arg::Value),   req(Arg::Value),   opt(Arg::Address), req(Arg::Value),   opt(Arg::Address),  // 7-11
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Address), opt(Arg::Address)};                                                          // 17-18
  Frame f(Frame::EnterLater{"CONLSQ"}, argc, argv, specs, 17);
  f.enter("CONLSQ");
  require_precision(f);
  CallList list;
  list.integer(f.value(4))
      .add(f.pointer(2))
      .add(f.pointer(3))
      .integer(f.value(5))
      .integer(f.value(7))
      .add(f.pointer(6));
  list.options();
  list.option(11080).integer(f.value(8));
  list.option(10036).integer(f.value(10));
  if (f.given(11)) list.option(10035).add(f.pointer(11));
  if (f.given(9)) list.option(10141).add(f.pointer(9));
  imsl::LibraryBlock rec(M);
  rec.set(JIX_ImslCallArgsPointer(f.single() ? imsl_20086 : imsl_20087, list.list()));
  const int precision = f.precision();
  f.check(M);
  if (!rec.made()) return;
  int64_t d, t, seq, prod, first;
  record_totals(static_cast<const int64_t *>(rec.get()), d, t, seq, prod, first);
  JIX_ImslSplineStoreKnots(argv + 12, static_cast<const int64_t *>(rec.get()), d, t, seq, prod, precision);
}

// SPVALUE: 2 the points (x); 3 the structure (1-D) or the y points (2-D);
// 4 the structure (2-D); 5 and 6 the point counts; 7 and 8 the derivative
// orders; 9 the domain dimension; 10 the form; 11 the values out.
void jix_imsl_mathstat_190(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), opt(Arg::Address), req(Arg::Value),
                                  opt(Arg::Value),   req(Arg::Value),   opt(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Address)};
  Frame f("SPVALUE", argc, argv, specs, 10);
  require_precision(f);
  require_form(f, 10);
  const int64_t d = f.value(9), form = f.value(10);
  const bool one = d == 1;
  if (!one && !f.given(4)) f.refuse("argument 4 must be defined");
  imsl::LibraryBlock rec(M);
  // two dimensions: knot form whatever the form says, as the export is
  JIX_ImslSplineFromStruct(f.arg(one ? 3 : 4).var, d, 1, f.precision(), one && form == 1 ? 1 : 0, rec.slot());
  if (!rec.made()) {
    f.check(M);
    return;
  }
  const bool single = f.single();
  CallList list;
  jixnum_export fn;
  const jixnum_word record = jixnum_ptr(*rec.slot(), JIXNUM_T_UNDEF, -1);
  if (one) {
    fn = form == 1 ? (single ? imsl_20044 : imsl_20045) : (single ? imsl_20054 : imsl_20055);
    list.real(0.0, single).add(record);
    list.options();
    list.option(11051).integer(f.value(5)).add(f.pointer(2)).add(f.pointer(11));
    list.option(10028).integer(f.value(7));
  } else {
    fn = single ? imsl_20060 : imsl_20061;
    list.real(0.0, single).real(0.0, single).add(record);
    list.options();
    list.option(11051)
        .integer(f.value(5))
        .add(f.pointer(2))
        .integer(f.value(6))
        .add(f.pointer(3))
        .add(f.pointer(11));
    list.option(10028).integer(f.value(7)).integer(f.value(8));
  }
  JIX_ImslCall(fn, list.list());
  f.check(M);
}

// SPINTEG: 2 and 3 the x limits; 4 the structure (1-D) or the lower y
// limit; 5 the upper y limit; 6 the structure (2-D); 7 the domain
// dimension; 8 the form; 9 the integral out.
void jix_imsl_mathstat_189(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Real),    req(Arg::Real),  req(Arg::Address), opt(Arg::Real),
                                  opt(Arg::Address), req(Arg::Value), req(Arg::Value),   req(Arg::Address)};
  Frame f("SPINTEG", argc, argv, specs, 8);
  require_precision(f);
  require_form(f, 8);
  const int64_t d = f.value(7), form = f.value(8);
  const bool one = d == 1;
  if (!one && (!f.given(5) || !f.given(6))) f.refuse("arguments 5 and 6 must be defined");
  static const jixnum_export kIntegrals[6] = {imsl_20046, imsl_20047, imsl_20056,
                                              imsl_20057, imsl_20062, imsl_20063};
  imsl::LibraryBlock rec(M);
  JIX_ImslSplineFromStruct(f.arg(one ? 4 : 6).var, d, 1, f.precision(), one && form == 1 ? 1 : 0, rec.slot());
  if (!rec.made()) {
    f.check(M);
    return;
  }
  const bool single = f.single();
  const jixnum_word record = jixnum_ptr(*rec.slot(), JIXNUM_T_UNDEF, -1);
  CallList list;
  jixnum_export fn;
  if (one) {
    fn = kIntegrals[(form == 1 ? 0 : 2) + (single ? 0 : 1)];
    list.real(f.real(2), single).real(f.real(3), single).add(record);
  } else {
    fn = kIntegrals[single ? 4 : 5];
    list.real(f.real(2), single).real(f.real(3), single).real(f.real(4), single).real(f.real(5), single).add(record);
  }
  const jixnum_value v = JIX_ImslCall(fn, list.list());
  f.store_real(9, v);
  f.check(M);
}

// SCAT2DINTERP: 2 the points (x, y pairs), 3 the values, 4 and 5 the
// output grid's x and y, 6 the number of points, 7 and 8 the grid's sizes,
// 9 the pre-made surface. Every argument is required.
void jix_imsl_mathstat_185(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Value),   req(Arg::Value),   req(Arg::Address)};
  Frame f("SCAT2DINTERP", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(6)).add(f.pointer(2)).add(f.pointer(3)).integer(f.value(7)).integer(f.value(8));
  list.add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(9));
  JIX_ImslCallArgs(f.single() ? imsl_20078 : imsl_20079, list.list());
  f.check(M);
}
