// Element kernels against plain loops over the same data. Each operator
// benchmark runs with one thread (Arg 1) and with the machine's processors
// (Arg 0); the plain loops are the one-thread reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "viz/array_routines.hpp"
#include "viz/binary.hpp"
#include "viz/unary.hpp"

namespace {

constexpr JIX_MEMINT kN = 10000000;

template <class T> JIX_VPTR filled(int type, JIX_MEMINT n, T step) {
  JIX_VPTR v;
  T *d = static_cast<T *>(jix::oper_temp(type, 1, &n, &v));
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = T(i % 1000) * step;
  return v;
}

// The value of a temporary seen as a named variable (as the interpreter's
// operands are); the temporary keeps owning it.
JIX_VARIABLE as_named(JIX_VPTR t) {
  JIX_VARIABLE v = *t;
  v.flags = static_cast<UCHAR>(v.flags & ~JIX_VAR_TEMP);
  return v;
}

void set_threads(const benchmark::State &state) { JIX_ThreadPoolInit(state.range(0) == 1 ? 1 : JIX_ThreadNumCPU()); }

template <class T, int Type> void BM_Add(benchmark::State &state) {
  set_threads(state);
  JIX_VPTR a = filled<T>(Type, kN, T(0.5)), b = filled<T>(Type, kN, T(0.25));
  for (auto _ : state) JIX_Deltmp(JIX_OperBinaryCall(JIX_BINOP_ADD, a, b));
  JIX_Deltmp(a);
  JIX_Deltmp(b);
}

// c = a * 2.0 + 1.0: two operator calls, as the interpreter makes them.
template <class T, int Type> void BM_MulAdd(benchmark::State &state) {
  set_threads(state);
  JIX_VPTR a = filled<T>(Type, kN, T(0.5));
  // The constants in the array's own type, as 2.0 and 1.0 (FLOAT) or 2.0D
  // and 1.0D (DOUBLE) are written.
  JIX_VARIABLE two{}, one{};
  two.type = one.type = Type;
  *reinterpret_cast<T *>(&two.value) = T(2);
  *reinterpret_cast<T *>(&one.value) = T(1);
  for (auto _ : state) {
    JIX_VPTR t = JIX_OperBinaryCall(JIX_BINOP_MUL, a, &two);
    JIX_Deltmp(JIX_OperBinaryCall(JIX_BINOP_ADD, t, &one));
    JIX_Deltmp(t);
  }
  JIX_Deltmp(a);
}

// c = a * 2.0 + 1.0 on FLOAT arrays of range(1) elements (the sizes a cache
// holds, and 10^8, where the result blocks are huge), one thread (range(0)
// 1) or the pool (0).
void BM_MulAddSized(benchmark::State &state) {
  set_threads(state);
  const JIX_MEMINT n = state.range(1);
  JIX_VPTR a = filled<float>(JIX_TYP_FLOAT, n, 0.5f);
  JIX_VARIABLE two{}, one{};
  two.type = one.type = JIX_TYP_FLOAT;
  two.value.f = 2;
  one.value.f = 1;
  for (auto _ : state) {
    JIX_VPTR t = jix::binary_call(JIX_BINOP_MUL, a, &two, false);
    JIX_Deltmp(jix::binary_call(JIX_BINOP_ADD, t, &one, true));
  }
  state.SetItemsProcessed(state.iterations() * n);
  JIX_Deltmp(a);
}

// A FLOAT element function over 10^7 elements (range(1) is the operation).
void BM_FloatMath(benchmark::State &state) {
  set_threads(state);
  const int op = int(state.range(1));
  JIX_VPTR a = filled<float>(JIX_TYP_FLOAT, kN, op == JIX_UOP_EXP ? 0.01f : 0.001f);
  JIX_VARIABLE named = as_named(a);  // a temporary operand would become the result
  for (auto _ : state) JIX_Deltmp(jix::unary_apply(op, &named));
  JIX_Deltmp(a);
}

// MAX of 10^7 FLOAT elements: the places of both extremes.
void BM_Max(benchmark::State &state) {
  set_threads(state);
  JIX_VPTR a = filled<float>(JIX_TYP_FLOAT, kN, 0.5f);
  JIX_VARIABLE named = as_named(a);
  JIX_VPTR argv[1] = {&named};
  for (auto _ : state) JIX_Deltmp(jix::fn_max(1, argv, nullptr));
  JIX_Deltmp(a);
}

template <class T> void BM_PlainAdd(benchmark::State &state) {
  std::vector<T> a(kN), b(kN), c(kN);
  for (JIX_MEMINT i = 0; i < kN; ++i) a[size_t(i)] = T(i % 1000), b[size_t(i)] = T(i % 7);
  for (auto _ : state) {
    std::vector<T> r(kN);  // the operators also make a new result each time
    for (JIX_MEMINT i = 0; i < kN; ++i) r[size_t(i)] = a[size_t(i)] + b[size_t(i)];
    benchmark::DoNotOptimize(r.data());
  }
}

template <class S, int From, int To> void BM_Convert(benchmark::State &state) {
  set_threads(state);
  JIX_VPTR a = filled<S>(From, kN, S(1));
  for (auto _ : state) JIX_Deltmp(JIX_VarTypeConvert(a, To));
  JIX_Deltmp(a);
}

void BM_Gather(benchmark::State &state) {
  set_threads(state);
  JIX_VPTR src = filled<float>(JIX_TYP_FLOAT, kN, 1.0f);
  JIX_MEMINT n = 1000000;
  JIX_VPTR index;
  auto *idx = static_cast<JIX_LONG *>(jix::oper_temp(JIX_TYP_LONG, 1, &n, &index));
  for (JIX_MEMINT i = 0; i < n; ++i) idx[i] = JIX_LONG((i * 7919) % kN);
  try {
    JIX_VARIABLE named = as_named(src);
    for (auto _ : state) JIX_Deltmp(JIX_SubscriptGather(&named, index, 1, 0));
  } catch (const jix::MessageUnwind &) {
    state.SkipWithError(("the gather raised error " + std::to_string(jix::error_state_code())).c_str());
  }
  JIX_Deltmp(index);
  JIX_Deltmp(src);
}

// A[0:*:2, 1:*:3] of a 4000 by 2500 FLOAT array.
void BM_StridedExtract(benchmark::State &state) {
  JIX_MEMINT dim[2] = {4000, 2500};
  JIX_VPTR a;
  std::memset(jix::oper_temp(JIX_TYP_FLOAT, 2, dim, &a), 0, sizeof(float) * 4000 * 2500);
  JIX_VARIABLE values[4]{};
  const JIX_LONG bounds[4] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) values[i].type = JIX_TYP_LONG, values[i].value.l = bounds[i];
  JIX_VPTR stack[4] = {&values[0], &values[1], &values[2], &values[3]};
  const int mask = 5 * 8 + 5;  // i:*:s, i:*:s
  JIX_VARIABLE named = as_named(a);
  try {
    for (auto _ : state)
      JIX_Deltmp(JIX_SubscriptExtractRange(&named, a->value.arr, a->value.arr->data, 2, mask, &stack[3], nullptr));
  } catch (const jix::MessageUnwind &) {
    state.SkipWithError(("the extract raised error " + std::to_string(jix::error_state_code())).c_str());
  }
  JIX_Deltmp(a);
}

BENCHMARK(BM_PlainAdd<float>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAdd<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add<float, JIX_TYP_FLOAT>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add<double, JIX_TYP_DOUBLE>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulAdd<float, JIX_TYP_FLOAT>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulAdd<double, JIX_TYP_DOUBLE>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulAddSized)
    ->ArgsProduct({{1, 0}, {300000, 1000000, 3000000, 10000000, 100000000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatMath)
    ->ArgsProduct({{1}, {JIX_UOP_SIN, JIX_UOP_COS, JIX_UOP_EXP, JIX_UOP_ALOG, JIX_UOP_SQRT, JIX_UOP_TANH}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Max)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert<float, JIX_TYP_FLOAT, JIX_TYP_DOUBLE>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert<JIX_LONG, JIX_TYP_LONG, JIX_TYP_FLOAT>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gather)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StridedExtract)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
