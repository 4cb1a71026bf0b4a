// Transforms: FFTCOMP (complex, real, cosine and sine fast Fourier
// transforms), FFTINIT (their initialisation tables) and LAPLACE_INV (the
// numerical inverse Laplace transform of a user function of a complex
// variable).
//
// FFTCOMP and FFTINIT choose their export by the kind argument and the
// precision code, which may be a complex code. LAPLACE_INV calls the
// function of its module-wide slot JIX_ImslLaplaceFcn back through a
// complex thunk under the error guard.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

imsl::FunctionSlot JIX_ImslLaplaceFcn;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kFcn = 0;  // context slot of JIX_ImslLaplaceFcn

// The export of a kind (1 cosine, 2 sine, other) and precision code: the
// real exports for codes 4 and 5, the complex ones (other kinds only) for 6
// and 9; null: no call.
struct KindRow {
  jixnum_export c4, c5, c6, c9;
};

jixnum_export by_code(const KindRow &r, int code) {
  switch (code) {
    case 4: return r.c4;
    case 5: return r.c5;
    case 6: return r.c6;
    case 9: return r.c9;
    default: return nullptr;
  }
}

// The transform thunks: z as a complex scalar, one complex element back.
std::complex<float> laplace_single(std::complex<float> z) {
  std::complex<float> r(0, 0);
  imsl::user_function_vector(kFcn, {imsl::UserArg::scalar(&z, JIX_TYP_COMPLEX)}, &r, 1, JIX_TYP_COMPLEX);
  return r;
}
std::complex<double> laplace_double(std::complex<double> z) {
  std::complex<double> r(0, 0);
  imsl::user_function_vector(kFcn, {imsl::UserArg::scalar(&z, JIX_TYP_DCOMPLEX)}, &r, 1, JIX_TYP_DCOMPLEX);
  return r;
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// A real argument read by its type as a double, rounded to single when
// single.
double real_at(const Frame &f, int k, bool single) {
  const imsl::ArgData &a = f.arg(k);
  if (!a.data || a.count < 1) return 0;
  double d;
  if (a.type == JIX_TYP_FLOAT || a.type == JIX_TYP_COMPLEX) {
    float v;
    std::memcpy(&v, a.data, sizeof v);
    d = v;
  } else if (a.type == JIX_TYP_DOUBLE || a.type == JIX_TYP_DCOMPLEX) {
    std::memcpy(&d, a.data, sizeof d);
  } else {
    d = static_cast<double>(f.value(k));
  }
  return single ? static_cast<double>(static_cast<float>(d)) : d;
}

int real_size(int code) { return code == 5 || code == 9 ? 8 : 4; }

}  // namespace

// FFTCOMP: 2 data; 3 first size; 4 second size; 5 dimension count; 6 the
// table of FFTINIT (optional); 7 backward (presence); 8 kind; 9 output.
void jix_imsl_mathstat_140(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Value), req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Flag),  req(Arg::Value), req(Arg::Address)};
  Frame f("FFTCOMP", argc, argv, specs, 8);
  const int64_t dims = f.value(5), kind = f.value(8);
  const KindRow row = kind == 1   ? KindRow{imsl_20401, imsl_20402, nullptr, nullptr}
                      : kind == 2 ? KindRow{imsl_20403, imsl_20404, nullptr, nullptr}
                                  : KindRow{imsl_20120, imsl_20121, dims == 2 ? imsl_20128 : imsl_20126,
                                            dims == 2 ? imsl_20129 : imsl_20127};
  CallList list;
  list.integer(f.value(3));
  if (dims != 1) list.integer(f.value(4));
  list.add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(9));
  if (f.given(6)) list.option(10009).add(f.pointer(6));
  if (f.given(7)) list.option(10008);
  const jixnum_export fn = by_code(row, f.precision());
  if (fn) JIX_ImslCallArgs(fn, list.list());
  f.check(M);
}

// FFTINIT: 2 n; 3 table length in real elements; 4 kind; 5 output.
void jix_imsl_mathstat_141(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Value), req(Arg::Address)};
  Frame f("FFTINIT", argc, argv, specs, 4);
  const int64_t n = f.value(2), length = f.value(3), kind = f.value(4);
  static const KindRow kRows[3] = {
      {imsl_20489, imsl_20490, nullptr, nullptr},
      {imsl_20421, imsl_20422, nullptr, nullptr},
      {imsl_20122, imsl_20123, imsl_20124, imsl_20125},
  };
  const jixnum_export fn = by_code(kind == 1 ? kRows[0] : kind == 2 ? kRows[1] : kRows[2], f.precision());
  // the copy must stay inside the output and inside the table (two header
  // elements and n cosines and n sines)
  const imsl::ArgData &out = f.arg(5);
  if (fn) {
    const int64_t most = 2 + 2 * std::min<int64_t>(std::max<int64_t>(n, 0), INT64_MAX / 4);
    if (length < 0 || length > most) f.refuse("table length outside 0 to 2*n + 2");
    const int64_t room = static_cast<int64_t>(out.count) * JIX_TypeSizeFunc(out.type) / real_size(f.precision());
    if (length > room) f.refuse("output too short for the table");
  }
  imsl::LibraryBlock table(M);
  if (fn) {
    CallList list;
    list.integer(n);
    list.options();
    table.set(JIX_ImslCallArgsPointer(fn, list.list()));
  }
  f.check(M);
  // a table is only made when fn was called, with the length checked above
  if (table.get() && length > 0)
    std::memcpy(out.data, table.get(), static_cast<size_t>(length) * static_cast<size_t>(real_size(f.precision())));
}

// LAPLACE_INV: 2 the transform function; 3 the singularity estimate; 4 n;
// 5 points; 6-8 reals after 11124-11126; 9 the coefficient limit; 10 the
// per-point status out (optional, n LONG64); 11-18 the error estimates and
// decay information out; 19 the values out.
void jix_imsl_mathstat_223(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Value32),
                                  opt(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address)};
  Frame f("LAPLACE_INV", argc, argv, specs, 18);
  const bool single = f.precision() == 4;
  const int64_t n = f.value(4);
  // the status is written element by element: it must hold n 64-bit integers
  if (f.given(10) && n > 0) {
    f.require_type(10, JIX_TYP_LONG64);
    f.require_elements(10, n);
  }
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslLaplaceFcn.resolve(f.arg(2).var);
  CallList list;
  list.add(single ? fun(laplace_single) : fun(laplace_double));
  list.real(real_at(f, 3, single), single);
  list.integer(static_cast<int32_t>(n));
  list.add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(19));
  list.option(11124).add(jixnum_dbl(real_at(f, 6, single)));
  list.option(11125).add(jixnum_dbl(real_at(f, 7, single)));
  list.option(11126).add(jixnum_dbl(real_at(f, 8, single)));
  list.option(11127).integer(static_cast<int32_t>(f.value(9)));
  list.option(11128).add(f.pointer(11));
  list.option(11129).add(f.pointer(14));
  list.option(11130).add(f.pointer(12));
  list.option(11131).add(f.pointer(13));
  list.option(11132).add(f.pointer(15));
  list.option(11133).add(f.pointer(16));
  list.option(11134).add(f.pointer(17));
  list.option(11135).add(f.pointer(18));
  imsl::LibraryBlock status(M);
  list.option(11136).add(status.slot_word());
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { JIX_ImslCallArgs(single ? imsl_20457 : imsl_20458, list.list()); }, [] {});
  f.check(M);
  if (f.given(10) && status.get()) {
    const int32_t *s = static_cast<const int32_t *>(status.get());
    char *out = f.arg(10).data;
    for (int64_t i = 0; i < n; ++i) {
      if (s[i] < 0 || s[i] > 4) continue;
      const int64_t v = s[i] + 1;
      std::memcpy(out + i * 8, &v, sizeof v);
    }
  }
}
