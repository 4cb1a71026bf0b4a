// Random numbers: RANDOM fills the caller's array with values of one of 26
// distributions chosen by a selector; RANDOMOPT sets the generator and its
// seeds and reads them back. Neither calls back into user code.
#include <cstring>
#include <vector>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int S = JIX_IMSL_LIB_STAT;

// The export pairs (single, double) of selectors 1 to 3.
const jixnum_export kBasic[3][2] = {
    {imsls_20215, imsls_20216},
    {imsls_20218, imsls_20219},
    {imsls_20084, imsls_20085},
};

// The arguments each selector reads besides 2, 9 and 35 (0 ends a row).
const int kUses[27][4] = {
    {0}, {0},      {0},          {0},      {8},     {3},  {6, 7},       {5, 4},   {0},
    {0}, {10},     {11},         {12, 13}, {3, 14}, {10}, {15, 16, 17}, {18},     {19},
    {3}, {20, 21}, {23, 22, 24}, {26, 25}, {0},     {28}, {29},         {30, 31}, {33, 34, 32},
};

}  // namespace

// RANDOM: 2 the number of values; 35 the selector; 9 the array that
// receives them; 27 switch 20430 for selectors 1-3; the distributions'
// parameters in 3-8, 10-26 and 28-34 (only those the selector uses are
// read, and those must be defined).
void jix_imsl_mathstat_181(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Value),   opt(Arg::Real),  opt(Arg::Address), opt(Arg::Value), opt(Arg::Real),   // 2-6
      opt(Arg::Real),    opt(Arg::Real),  req(Arg::Address), opt(Arg::Real),  opt(Arg::Real),   // 7-11
      opt(Arg::Real),    opt(Arg::Real),  opt(Arg::Real),    opt(Arg::Real),  opt(Arg::Real),   // 12-16
      opt(Arg::Real),    opt(Arg::Value), opt(Arg::Real),    opt(Arg::Real),  opt(Arg::Real),   // 17-21
      opt(Arg::Value),   opt(Arg::Value), opt(Arg::Value),   opt(Arg::Real),  opt(Arg::Value),  // 22-26
      opt(Arg::Flag),    opt(Arg::Value), opt(Arg::Value),   opt(Arg::Real),  opt(Arg::Real),   // 27-31
      opt(Arg::Address), opt(Arg::Value), opt(Arg::Value),   req(Arg::Value)};                  // 32-35
  Frame f("RANDOM", argc, argv, specs, 34);
  const int64_t selector = f.value(35);
  // Selectors 1-6 index tables: nothing below 1 is a distribution.
  if (selector < 1) f.refuse("the distribution selector must lie in 1 .. 26");
  if (selector > 26) {
    f.check(S);
    return;
  }
  for (int k : kUses[selector])
    if (k != 0 && !f.given(k)) f.refuse("argument " + std::to_string(k) + " must be defined");

  const bool single = f.single();
  CallList list;
  list.integer(f.value(2));
  jixnum_export fn = nullptr;
  // Selector 19 has only a double export: in single precision it writes
  // into a double temporary that is converted into argument 9 afterwards.
  std::vector<double> widened;
  bool convert = false;
  switch (selector) {
    case 1:
    case 2:
    case 3: fn = kBasic[selector - 1][single ? 0 : 1]; break;
    case 4: fn = imsls_20217, list.real(f.real(8), single); break;
    case 5: fn = single ? imsls_20222 : imsls_20223, list.real(f.real(3), single); break;
    case 6: fn = single ? imsls_20224 : imsls_20225, list.real(f.real(6), single).real(f.real(7), single); break;
    case 7: fn = single ? imsls_20220 : imsls_20221, list.integer(f.value(5)).add(f.pointer(4)); break;
    case 8: fn = single ? imsls_20056 : imsls_20057; break;
    case 9: fn = single ? imsls_20062 : imsls_20063; break;
    case 10: fn = single ? imsls_20050 : imsls_20051, list.real(f.real(10), single); break;
    case 11: fn = single ? imsls_20058 : imsls_20059, list.real(f.real(11), single); break;
    case 12: fn = single ? imsls_20052 : imsls_20053, list.real(f.real(12), single).real(f.real(13), single); break;
    case 13: fn = single ? imsls_20060 : imsls_20061, list.real(f.real(3), single); break;
    case 14: fn = single ? imsls_20054 : imsls_20055, list.real(f.real(10), single); break;
    case 15:
      fn = single ? imsls_20245 : imsls_20246;
      list.real(f.real(15), single).real(f.real(16), single).real(f.real(17), single);
      break;
    case 16: fn = single ? imsls_20048 : imsls_20049, list.integer(f.value(18)); break;
    case 17: fn = single ? imsls_20040 : imsls_20041, list.real(f.real(19), single); break;
    case 18: fn = single ? imsls_20038 : imsls_20039, list.real(f.real(3), single); break;
    case 19:
      fn = imsls_20045;
      list.add(jixnum_dbl(f.real(20))).add(jixnum_dbl(f.real(21)));
      convert = single && f.arg(9).type == JIX_TYP_FLOAT;
      break;
    case 20:
      fn = single ? imsls_20042 : imsls_20043;
      list.integer(f.value(23)).integer(f.value(22)).integer(f.value(24));
      break;
    case 21: fn = single ? imsls_20046 : imsls_20047, list.integer(f.value(26)).real(f.real(25), single); break;
    case 22: fn = imsls_20463; break;
    case 23: fn = single ? imsls_20427 : imsls_20428, list.integer(f.value(28)); break;
    case 24: fn = imsls_20464, list.integer(f.value(29)); break;
    case 25: fn = single ? imsls_20409 : imsls_20410, list.real(f.real(30), single).real(f.real(31), single); break;
    default: fn = imsls_20460, list.integer(f.value(33)).integer(f.value(34)).add(f.pointer(32)); break;
  }
  list.options();
  if (selector == 13) list.option(20670).add(jixnum_dbl(f.real(14)));
  const imsl::ArgData &out = f.arg(9);
  if (convert) {
    // from the array's own values: what the export does not write comes
    // back unchanged
    const float *src = reinterpret_cast<const float *>(out.data);
    widened.assign(src, src + out.count);
    list.option(14280).add(jixnum_ptr(widened.data(), JIXNUM_T_DOUBLE, static_cast<int64_t>(out.count)));
  } else {
    list.option(14280).add(f.pointer(9));
  }
  if (selector <= 3 && f.given(27)) list.option(20430);
  JIX_ImslCallArgs(fn, list.list());
  if (convert) {
    float *dst = reinterpret_cast<float *>(out.data);
    for (size_t i = 0; i < widened.size(); ++i) dst[i] = static_cast<float>(widened[i]);
  }
  f.check(S);
}

// RANDOMOPT: 2 the seed; 3 the generator; 4 the seed out (the Mersenne
// Twister's seed when 6 is given, the current seed otherwise); 5 the
// generator out; 6 the Mersenne Twister's 64-bit seed. Outputs are 64-bit
// integers.
void jix_imsl_mathstat_182(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Value), opt(Arg::Value), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Value)};
  Frame f("RANDOMOPT", argc, argv, specs, 5);
  // The results are written as 64 bits: only 64-bit integer variables
  // can take them.
  for (int k : {4, 5})
    if (f.given(k) && f.arg(k).type != JIX_TYP_LONG64 && f.arg(k).type != JIX_TYP_ULONG64)
      f.refuse("argument " + std::to_string(k) + " must be a 64-bit integer");
  auto store = [&](int k, const jixnum_value &v) {
    const imsl::ArgData &a = f.arg(k);
    const int64_t value = v.kind == JIXNUM_INT ? v.v.i : 0;
    std::memcpy(a.data, &value, sizeof value);
  };
  bool called = false;
  if (f.given(6)) {
    CallList list;
    list.integer(f.value(6));
    list.options();
    const jixnum_value v = JIX_ImslCall(imsls_20459, list.list());
    if (f.given(4)) store(4, v);
    called = true;
  }
  if (f.given(5)) {
    CallList list;
    store(5, JIX_ImslCall(imsls_20461, list.list()));
    called = true;
  }
  if (f.given(4) && !f.given(6)) {
    CallList list;
    store(4, JIX_ImslCall(imsls_20213, list.list()));
    called = true;
  }
  if (f.given(3)) {
    CallList list;
    list.integer(f.value(3));
    list.options();
    JIX_ImslCallArgs(imsls_20212, list.list());
    called = true;
  }
  if (f.given(2)) {
    CallList list;
    list.integer(f.value(2));
    list.options();
    JIX_ImslCallArgs(imsls_20214, list.list());
    called = true;
  }
  // A failed setting must not pass for success: the check runs whenever the
  // library was asked anything.
  if (called)
    f.check(S);
  else
    f.leave_now();
}
