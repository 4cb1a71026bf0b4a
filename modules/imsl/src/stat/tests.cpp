// One- and two-sample tests: CHISQTEST (a user CDF, called back under the
// error guard), NORM1SAMP, NORM2SAMP, CONTINGENCY, SIGNTEST, WILCOXON (two-
// and one-sample forms) and NORMALITY.
//
// The export's value is stored into the procedure's result argument. Some
// options come with result cells of the procedure's own (64-bit integer
// and real cells, zeroed before the call) whose values are copied into
// their output arguments after a clean check.
#include <cstring>
#include <vector>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

namespace {

constexpr int kCdfSlot = 0;

imsl::FunctionSlot g_cdf;

float cdf_single(float x) { return static_cast<float>(imsl::scalar_thunk(kCdfSlot, x, JIX_TYP_FLOAT)); }
double cdf_double(double x) { return imsl::scalar_thunk(kCdfSlot, x, JIX_TYP_DOUBLE); }

// The value at argument k's data read as a 32-bit signed integer.
int64_t int32_of(const Frame &f, int k) {
  const imsl::ArgData &a = f.arg(k);
  if (!a.data) return 0;
  int32_t v;
  std::memcpy(&v, a.data, sizeof v);
  return v;
}

// One group of result cells: integer cells first, then real ones, each
// copied after the check to an element of its destination.
struct Cells {
  int64_t ints[4] = {};
  double reals[4] = {};  // doubles; floats use the first 4 bytes of each
  int n_int = 0, n_real = 0;
  // destination of each cell in order: argument and element
  std::vector<std::pair<int, int>> to;

  void add_words(CallList &list, bool single) {
    for (int i = 0; i < n_int; ++i) list.add(jixnum_ptr(&ints[i], JIXNUM_T_LONG64, 1));
    for (int i = 0; i < n_real; ++i) list.add(jixnum_ptr(&reals[i], single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, 1));
  }
  double value(int i, bool single) const {
    if (i < n_int) return static_cast<double>(ints[i]);
    const double &r = reals[i - n_int];
    if (!single) return r;
    float fl;
    std::memcpy(&fl, &r, sizeof fl);
    return fl;
  }
};

// Writes v into element `at` of argument k in the argument's own real type.
void put_element(const Frame &f, int k, int at, double v) {
  const imsl::ArgData &a = f.arg(k);
  if (a.type == JIX_TYP_FLOAT) {
    const float x = static_cast<float>(v);
    std::memcpy(a.data + 4 * at, &x, 4);
  } else {
    std::memcpy(a.data + 8 * at, &v, 8);
  }
}

// A cell group's destinations must be real arrays holding the elements the
// copy writes: refused before the call otherwise.
void require_cells(Frame &f, const Cells &c) {
  for (const auto &[k, at] : c.to) {
    const imsl::ArgData &a = f.arg(k);
    if ((a.type != JIX_TYP_FLOAT && a.type != JIX_TYP_DOUBLE) || a.count <= at)
      f.refuse("argument " + std::to_string(k) + " must be a real array of at least " + std::to_string(at + 1) +
               " elements");
  }
}

void copy_cells(const Frame &f, const Cells &c) {
  for (size_t i = 0; i < c.to.size(); ++i)
    put_element(f, c.to[i].first, c.to[i].second, c.value(static_cast<int>(i), f.single()));
}

// A group of cells copied into elements 0, 1, ... of argument k.
Cells cells_into(int k, int n_int, int n_real) {
  Cells c;
  c.n_int = n_int, c.n_real = n_real;
  for (int i = 0; i < n_int + n_real; ++i) c.to.push_back({k, i});
  return c;
}

void call_store_check(Frame &f, jixnum_export fn, CallList &list, int result) {
  const jixnum_value v = JIX_ImslCall(fn, list.list());
  f.store_real(result, v);
  f.check(S);
}

}  // namespace

// CHISQTEST: 2 the CDF's name; 3 categories and 5 observations (32-bit);
// 4 data; 6 (11790); 7 with 9 (10300); 8 (13450); 10 (11100, flag); 11
// (10350); 12 (10370); 13 (10390); 14 (10450); 15 (11140); 16 (11110,
// always); 17 the result.
void jix_imsl_mathstat_118(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      opt(Arg::Name),    req(Arg::Value32), req(Arg::Address), req(Arg::Value32),
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), companion(Arg::Address, 7),
      opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Address), opt(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f("CHISQTEST", argc, argv, specs, 16);
  imsl::ContextScope scope;
  scope.context().function[kCdfSlot] = g_cdf.resolve(f.arg(2).var);
  CallList list;
  list.add(
      jixnum_fun(f.single() ? reinterpret_cast<jixnum_fn>(cdf_single) : reinterpret_cast<jixnum_fn>(cdf_double)));
  list.integer(int32_of(f, 5)).integer(int32_of(f, 3)).add(f.pointer(4));
  list.options();
  list.option(11110).add(f.pointer(16));
  if (f.given(7)) list.option(10300).add(f.pointer(7)).add(f.pointer(9));
  imsl::add_given(f, list,
                  {{10, 11100, Pass::Switch},
                   {6, 11790},
                   {8, 13450},
                   {12, 10370},
                   {13, 10390},
                   {11, 10350},
                   {15, 11140},
                   {14, 10450}});
  const jixnum_value v = imsl::guarded_export(f, scope, f.single() ? imsls_20208 : imsls_20209, list);
  f.store_real(17, v);
  f.check(S);
}

// NORM1SAMP: 2 sample; 3 n; 4 (20004); 5 cells of 10510; 6 (10560, two
// elements); 7 (10590, two elements); 8 (20001); 9 (20003); 10 (14830); 11
// (20002); 12 cells of 15130; 13 the result.
void jix_imsl_mathstat_167(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("NORM1SAMP", argc, argv, specs, 12);
  Cells t = cells_into(5, 1, 2), v = cells_into(12, 1, 2);
  if (f.given(5)) require_cells(f, t);
  if (f.given(12)) require_cells(f, v);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  if (f.given(4)) list.option(20004).add(f.pointer(4));
  if (f.given(5)) t.add_words(list.option(10510), f.single());
  if (f.given(6)) list.option(10560).add(f.pointer(6, 0)).add(f.pointer(6, 1));
  if (f.given(7)) list.option(10590).add(f.pointer(7, 0)).add(f.pointer(7, 1));
  imsl::add_given(f, list, {{8, 20001}, {9, 20003}, {10, 14830}, {11, 20002}});
  if (f.given(12)) v.add_words(list.option(15130), f.single());
  call_store_check(f, f.single() ? imsls_20134 : imsls_20135, list, 13);
  if (f.given(5)) copy_cells(f, t);
  if (f.given(12)) copy_cells(f, v);
}

// NORM2SAMP: 2, 3 the samples; 4, 5 their sizes; 6 to 9 (20001 to
// 20004); 10, 11 the two cells of 13120; 12 (16076), 13 (16077) two
// elements each; 14 cells of 16073; 15 cells of 16074; 16 (13850); 17
// (10530, two elements); 18 cells of 10510; 19, 20 the cells of 14840; 21
// (16075, two elements); 22 cells of 11920; 23 the result.
void jix_imsl_mathstat_168(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("NORM2SAMP", argc, argv, specs, 22);
  // the split groups: each cell to its own argument, when that one is given
  Cells means, vars;
  means.n_real = vars.n_real = 2;
  for (int k : {10, 11})
    if (f.given(k)) means.to.push_back({k, 0});
  for (int k : {19, 20})
    if (f.given(k)) vars.to.push_back({k, 0});
  Cells pooled = cells_into(14, 1, 2), satt = cells_into(15, 0, 3), chi = cells_into(18, 1, 2),
        ft = cells_into(22, 2, 2);
  const bool has_means = f.given(10) || f.given(11), has_vars = f.given(19) || f.given(20);
  for (const auto &[k, c] : {std::pair<int, Cells *>{14, &pooled}, {15, &satt}, {18, &chi}, {22, &ft}})
    if (f.given(k)) require_cells(f, *c);
  require_cells(f, means), require_cells(f, vars);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).integer(f.value(5)).add(f.pointer(3));
  list.options();
  imsl::add_given(f, list, {{6, 20001}, {7, 20002}, {8, 20003}, {9, 20004}});
  if (has_means) means.add_words(list.option(13120), f.single());
  if (f.given(12)) list.option(16076).add(f.pointer(12, 0)).add(f.pointer(12, 1));
  if (f.given(13)) list.option(16077).add(f.pointer(13, 0)).add(f.pointer(13, 1));
  if (f.given(14)) pooled.add_words(list.option(16073), f.single());
  if (f.given(15)) satt.add_words(list.option(16074), f.single());
  if (f.given(16)) list.option(13850).add(f.pointer(16));
  if (f.given(17)) list.option(10530).add(f.pointer(17, 0)).add(f.pointer(17, 1));
  if (f.given(18)) chi.add_words(list.option(10510), f.single());
  if (has_vars) vars.add_words(list.option(14840), f.single());
  if (f.given(21)) list.option(16075).add(f.pointer(21, 0)).add(f.pointer(21, 1));
  if (f.given(22)) ft.add_words(list.option(11920), f.single());
  call_store_check(f, f.single() ? imsls_20136 : imsls_20137, list, 23);
  // the copies, in the order of arguments 10, 11, 19, 20, 18, 15, 14, 22
  if (has_means) {
    for (size_t i = 0; i < 2; ++i) {
      const int k = 10 + static_cast<int>(i);
      if (f.given(k)) put_element(f, k, 0, means.value(static_cast<int>(i), f.single()));
    }
  }
  if (has_vars) {
    for (size_t i = 0; i < 2; ++i) {
      const int k = 19 + static_cast<int>(i);
      if (f.given(k)) put_element(f, k, 0, vars.value(static_cast<int>(i), f.single()));
    }
  }
  if (f.given(18)) copy_cells(f, chi);
  if (f.given(15)) copy_cells(f, satt);
  if (f.given(14)) copy_cells(f, pooled);
  if (f.given(22)) copy_cells(f, ft);
}

// CONTINGENCY: 2 table; 3 rows; 4 columns; 5 cells of 10450; 6 cells of
// 12880; 7 (11570); 8 (10480); 9 (10500); 10 (14790); 11 the result.
void jix_imsl_mathstat_125(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("CONTINGENCY", argc, argv, specs, 10);
  Cells pearson = cells_into(5, 1, 2), ratio = cells_into(6, 1, 2);
  if (f.given(5)) require_cells(f, pearson);
  if (f.given(6)) require_cells(f, ratio);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  if (f.given(5)) pearson.add_words(list.option(10450), f.single());
  if (f.given(6)) ratio.add_words(list.option(12880), f.single());
  imsl::add_given(f, list, {{7, 11570}, {8, 10480}, {9, 10500}, {10, 14790}});
  call_store_check(f, f.single() ? imsls_20096 : imsls_20097, list, 11);
  if (f.given(5)) copy_cells(f, pearson);
  if (f.given(6)) copy_cells(f, ratio);
}

// SIGNTEST: 2 sample; 3 n; 4 (20005); 5 (20006); 6 (13460); 7 (15830); 8
// the result.
void jix_imsl_mathstat_186(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("SIGNTEST", argc, argv, specs, 7);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  imsl::add_given(f, list, {{6, 13460}, {7, 15830}, {5, 20006}, {4, 20005}});
  call_store_check(f, f.single() ? imsls_20098 : imsls_20099, list, 8);
}

// WILCOXON: 2 first sample; 3 second sample and 5 its size (the two-sample
// form when 5 is given); 4 size of the first; 6 the fuzz (11880 by
// address, or 11870 by value in the one-sample form); 7 (14810); 8 the
// result (two-sample) or 14280's output (one-sample).
void jix_imsl_mathstat_195(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), opt(Arg::Address), req(Arg::Value),  opt(Arg::Value),
                                  opt(Arg::Real),    opt(Arg::Address), req(Arg::Address)};
  Frame f("WILCOXON", argc, argv, specs, 7);
  CallList list;
  if (f.given(5)) {
    list.integer(f.value(4)).add(f.pointer(2)).integer(f.value(5)).add(f.pointer(3));
    list.options();
    if (f.given(6)) list.option(11880).add(f.pointer(6));
    if (f.given(7)) list.option(14810).add(f.pointer(7));
    call_store_check(f, f.single() ? imsls_20082 : imsls_20083, list, 8);
    return;
  }
  list.integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(8));
  if (f.given(6)) list.option(11870).add(jixnum_dbl(f.real(6)));
  if (f.given(7)) list.option(14810).add(f.pointer(7));
  JIX_ImslCall(f.single() ? imsls_20336 : imsls_20337, list.list());
  f.check(S);
}

// NORMALITY: 2 sample; 3 n; 4 (12780); 5 (14550); 6 to 8 accepted; 9 the
// result.
void jix_imsl_mathstat_170(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Flag),    opt(Arg::Flag),  opt(Arg::Flag),    req(Arg::Address)};
  Frame f("NORMALITY", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  if (f.given(4)) list.option(12780).add(f.pointer(4));
  if (f.given(5)) list.option(14550).add(f.pointer(5));
  call_store_check(f, f.single() ? imsls_20124 : imsls_20125, list, 9);
}
