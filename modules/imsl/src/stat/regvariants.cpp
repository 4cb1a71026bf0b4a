// Regressor matrices, stepwise and all-best-subsets regression and the
// L-norm fits. Only REGRESSORS hands a result back as a new array (the
// library's matrix copied, then freed); the others write through the
// addresses of outputs the wrapper made.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "regress.hpp"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::TempVar;

// REGRESSORS: 2 the data; 3, 4 the counts of class and continuous
// variables; 5 the rows R; 6 the number of effects, 11 the variables per
// effect and 9 their indices (12300, passed when 11 is given); 7 the
// variables' columns (16030); 8 the coding (1: 11270 with 2, 2: 11270 with
// 3); 10 (13210); 12 the C x R regressor matrix out.
void jix_imsl_mathstat_184(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),  req(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Address), opt(Arg::Value),  opt(Arg::Address),
                                  opt(Arg::Value),   opt(Arg::Address), req(Arg::Address)};
  Frame f("REGRESSORS", argc, argv, specs, 11);
  imsl::LibraryBlock matrix{S};
  int64_t columns = 0;
  {
    CallList list;
    list.integer(f.value(5)).add(f.pointer(2)).integer(f.value(3)).integer(f.value(4));
    list.options();
    list.option(16000).add(matrix.slot_word());
    if (f.given(7)) list.option(16030).add(f.pointer(7));
    if (f.given(11)) list.option(12300).integer(f.value(6)).add(f.pointer(11)).add(f.pointer(9));
    if (f.given(10)) list.option(13210).integer(f.value(10));
    if (f.given(8)) {
      const int64_t coding = f.value(8);
      if (coding == 1) list.option(11270).integer(2);
      if (coding == 2) list.option(11270).integer(3);
    }
    const jixnum_value v = JIX_ImslCall(f.single() ? imsls_20122 : imsls_20123, list.list());
    columns = v.kind == JIXNUM_PTR ? static_cast<int64_t>(reinterpret_cast<intptr_t>(v.v.p)) : v.v.i;
    if (v.kind != JIXNUM_PTR && v.kind != JIXNUM_INT) columns = 0;
  }
  f.check(S);  // raises on an error; the matrix is freed on the way out
  const int type = f.single() ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  const size_t elem = f.single() ? 4 : 8;
  JIX_MEMINT dims[2] = {static_cast<JIX_MEMINT>(columns), static_cast<JIX_MEMINT>(static_cast<int32_t>(f.value(5)))};
  if (dims[0] < 1 || dims[1] < 1) f.refuse("the regressor matrix has no elements");
  TempVar temp;
  char *out = JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, temp.out());
  if (matrix.made())
    std::memcpy(out, matrix.get(), static_cast<size_t>(dims[0]) * static_cast<size_t>(dims[1]) * elem);
  JIX_VarCopy(temp.release(), f.arg(12).var);
}

// STEPWISE: 2 the data; 3 the responses; 4 the rows; 5 the candidates; 6-12
// switches (10060, 11630, 12410, 12680, 11770, 10200, 14860); 13 (13490);
// 14 (11760); 15 with 22 the forced candidates (15670); 16-21 and 23-29
// outputs and inputs by address.
void jix_imsl_mathstat_192(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address)};
  Frame f("STEPWISE", argc, argv, specs, 28);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  imsl::add_given(f, list,
                  {{6, 10060, Pass::Switch},
                   {7, 11630, Pass::Switch},
                   {8, 12410, Pass::Switch},
                   {9, 12680, Pass::Switch},
                   {11, 10200, Pass::Switch},
                   {10, 11770, Pass::Switch},
                   {12, 14860, Pass::Switch},
                   {21, 15400},
                   {20, 11790}});
  if (f.given(22)) list.option(15670).integer(f.value(15)).add(f.pointer(22));
  imsl::add_given(f, list,
                  {{14, 11760, Pass::Value},
                   {16, 15680},
                   {13, 13490, Pass::Value},
                   {17, 20007},
                   {18, 20008},
                   {19, 15050},
                   {24, 10090},
                   {25, 10720},
                   {26, 10740},
                   {27, 15910},
                   {28, 15900},
                   {23, 15880},
                   {29, 15890}});
  JIX_ImslCallArgs(f.single() ? imsls_20112 : imsls_20113, list.list());
  f.check(S);
}

// ALLBEST: 2 the data; 3 the responses; 4 the rows; 5 the candidates;
// 15660 always; 6 (15400); 7 (11790); 8 (14370); 9, 10 switches (10050,
// 12890); 11 (13040); 12 (13050); the pairs 13/14 (15670), 15/16 (16065),
// 17/18 (16066), 19/20 (16067), each passed when its second is given.
void jix_imsl_mathstat_100(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),   opt(Arg::Flag),
                                  opt(Arg::Flag),    opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address)};
  Frame f("ALLBEST", argc, argv, specs, 19);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  list.option(15660);
  imsl::add_given(f, list,
                  {{6, 15400},
                   {7, 11790},
                   {8, 14370, Pass::Value},
                   {9, 10050, Pass::Switch},
                   {10, 12890, Pass::Switch},
                   {11, 13040, Pass::Value},
                   {12, 13050, Pass::Value}});
  if (f.given(14)) list.option(15670).integer(f.value(13)).add(f.pointer(14));
  if (f.given(16)) list.option(16065).add(f.pointer(15)).add(f.pointer(16));
  if (f.given(18)) list.option(16066).add(f.pointer(17)).add(f.pointer(18));
  if (f.given(20)) list.option(16067).add(f.pointer(19)).add(f.pointer(20));
  JIX_ImslCallArgs(f.single() ? imsls_20108 : imsls_20109, list.list());
  f.check(S);
}

// LNORMREGRESS: 2 the rows; 3 the independent variables; 4 the method (1
// least absolute values, 2 the Lp norm, else the Chebyshev fit); 5 the data;
// 6 the responses; 7 no intercept (13350); 8-10 the reals of method 2
// (11370, 30010, 15040), passed as doubles; 11-22 options by address; 23
// the coefficients (14280, always).
void jix_imsl_mathstat_279(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),   req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), opt(Arg::Flag),    opt(Arg::Real),    opt(Arg::Real),
                                  opt(Arg::Real),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("LNORMREGRESS", argc, argv, specs, 22);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(5)).add(f.pointer(6));
  list.options();
  const int64_t method = f.value(4);
  if (method == 2) {
    list.option(30010).add(jixnum_dbl(f.real(9)));
    list.option(14280).add(f.pointer(23));
    list.option(15040).add(jixnum_dbl(f.real(10)));
    list.option(11370).add(jixnum_dbl(f.real(8)));
  } else {
    list.option(method == 1 ? 30009 : 30011);
    list.option(14280).add(f.pointer(23));
  }
  imsl::add_given(f, list,
                  {{11, 15400},
                   {12, 11790},
                   {7, 13350, Pass::Switch},
                   {19, 14110},
                   {20, 20681},
                   {22, 20400},
                   {13, 30012},
                   {14, 30013},
                   {18, 16069},
                   {21, 11140},
                   {17, 25580},
                   {16, 14400},
                   {15, 30014}});
  JIX_ImslCall(f.single() ? imsls_20324 : imsls_20325, list.list());
  f.check(S);
}
