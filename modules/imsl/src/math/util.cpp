// Utilities: DATETODAYS, DAYSTODATE, CONSTANT, MACHINE, NORM and STATDATA.
// Each makes one library call or a short loop of calls and stores what the
// library gives back into the caller's variables.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::companion;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int S = JIX_IMSL_LIB_STAT;

}  // namespace

// DATETODAYS: 2 day (its low 32 bits); 3 month; 4 year; 5 the day number
// out (a 32-bit integer). The precision code is not used.
void jix_imsl_mathstat_130(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value32), req(Arg::Value), req(Arg::Value), req(Arg::Address)};
  Frame f("DATETODAYS", argc, argv, specs, 4);
  // four bytes are stored into argument 5
  f.require_type(5, JIX_TYP_LONG);
  CallList list;
  list.integer(static_cast<int32_t>(f.value(2))).integer(f.value(3)).integer(f.value(4));
  const jixnum_value v = JIX_ImslCall(imsl_20313, list.list());
  if (v.kind == JIXNUM_INT) {
    const int32_t days = static_cast<int32_t>(v.v.i);
    std::memcpy(f.arg(5).data, &days, sizeof days);
  }
  f.check(M);
}

// DAYSTODATE: 2 the day number; 3 day, 4 month, 5 year: written by the
// library. The precision code is not used.
void jix_imsl_mathstat_131(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f("DAYSTODATE", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(2)).add(f.pointer(3)).add(f.pointer(4)).add(f.pointer(5));
  JIX_ImslCall(imsl_20312, list.list());
  f.check(M);
}

// CONSTANT: 2 the name (a string); 3 the unit (a string; empty or not
// given: none); 4 the value out.
void jix_imsl_mathstat_124(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Name), opt(Arg::Name), req(Arg::Address)};
  Frame f("CONSTANT", argc, argv, specs, 3);
  // without a string there is no name to pass
  f.require_type(2, JIX_TYP_STRING);
  const std::string name = f.text(2);
  const bool has_unit = f.given(3) && f.arg(3).type == JIX_TYP_STRING;
  const std::string unit = has_unit ? f.text(3) : std::string();
  CallList list;
  list.add(jixnum_txt(name.c_str()));
  list.add(unit.empty() ? jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0) : jixnum_txt(unit.c_str()));
  f.store_real(4, JIX_ImslCall(f.single() ? imsl_20310 : imsl_20311, list.list()));
  f.check(M);
}

// MACHINE: 2 the values out: by precision code 4 eight floats, 5 eight
// doubles, 14 thirteen 64-bit integers (from index 0), any other nothing.
void jix_imsl_mathstat_159(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address)};
  Frame f("MACHINE", argc, argv, specs, 1);
  const int code = f.precision();
  // the values are stored element by element into argument 2
  if (code == 4 || code == 5 || code == 14) {
    f.require_type(2, code == 4 ? JIX_TYP_FLOAT : code == 5 ? JIX_TYP_DOUBLE : JIX_TYP_LONG64);
    f.require_elements(2, code == 14 ? 13 : 8);
  }
  char *out = f.arg(2).data;
  CallList list;
  if (code == 4 || code == 5) {
    for (int i = 1; i <= 8; ++i) {
      list.clear();
      list.integer(i);
      const jixnum_value v = JIX_ImslCall(code == 4 ? imsl_20308 : imsl_20309, list.list());
      if (code == 4) {
        const float x = v.kind == JIXNUM_FLT ? v.v.f : static_cast<float>(v.v.d);
        std::memcpy(out + (i - 1) * sizeof x, &x, sizeof x);
      } else {
        const double x = v.kind == JIXNUM_DBL ? v.v.d : static_cast<double>(v.v.f);
        std::memcpy(out + (i - 1) * sizeof x, &x, sizeof x);
      }
    }
  } else if (code == 14) {
    for (int i = 0; i <= 12; ++i) {
      list.clear();
      list.integer(i);
      const int64_t x = JIX_ImslCall(imsl_20307, list.list()).v.i;
      std::memcpy(out + i * sizeof x, &x, sizeof x);
    }
  }
  f.check(M);
}

// NORM: 2 x; 3 y (10325); 4 the element count; 5 switch (10323); 6 switch
// (10324) with 7 the index of the largest element out; 8 the norm out.
void jix_imsl_mathstat_166(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), opt(Arg::Address),          req(Arg::Value),  opt(Arg::Flag),
                                  opt(Arg::Flag),    companion(Arg::Address, 6), req(Arg::Address)};
  Frame f("NORM", argc, argv, specs, 7);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2));
  list.options();
  if (f.given(6)) list.option(10324).add(f.pointer(7));
  if (f.given(5)) list.option(10323);
  if (f.given(3)) list.option(10325).add(f.pointer(3));
  f.store_real(8, JIX_ImslCall(f.single() ? imsl_20315 : imsl_20316, list.list()));
  f.check(M);
}

// STATDATA: 2 the data-set number; 3 the data out.
void jix_imsl_mathstat_191(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Address)};
  Frame f("STATDATA", argc, argv, specs, 2);
  CallList list;
  list.integer(f.value(2));
  list.options();
  list.option(14280).add(f.pointer(3));
  JIX_ImslCallArgs(f.single() ? imsls_20110 : imsls_20111, list.list());
  f.check(S);
}
