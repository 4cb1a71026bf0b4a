// REBIN: the dimension passes and the two tables of line kernels.
//
// Integer lines run in fixed point: growing steps by (512 * difference) div
// f, shrinking sums the group and divides with truncation toward zero.
// BYTE, INT, UINT, LONG and ULONG carry their sums and scaled differences in
// 64 bits, LONG64 and ULONG64 in 128 bits (ULONG64 sums unsigned), so no
// line overflows.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "image/geom.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// The arithmetic of an integer element type E: D for differences, S for sums.
template <class E> struct IntArith {
  using D = JIX_LONG64;
  using S = JIX_LONG64;
};
// The difference of two 64-bit values can need 65 bits, and scaling it by 512 adds nine more, so
// the default 64-bit D would overflow.
template <> struct IntArith<JIX_LONG64> {
  using D = i128;
  using S = i128;
};
// D stays signed although the elements are unsigned, because a falling pair gives a negative
// difference.
template <> struct IntArith<JIX_ULONG64> {
  using D = i128;
  using S = u128;
};

// Growing: each of the count inputs gives f outputs running from it toward
// its right neighbour (the last input repeats). Shrinking: output j is the
// mean of inputs j*f .. j*f + f - 1.
template <class E>
void rebin_line(const void *src_v, void *dst_v, JIX_MEMINT count, JIX_MEMINT stride, JIX_MEMINT f, int grow) {
  const E *src = static_cast<const E *>(src_v);
  E *dst = static_cast<E *>(dst_v);
  if (grow) {
    for (JIX_MEMINT i = 0; i < count; ++i) {
      const E b = src[i * stride];
      // The last input is its own neighbour, so its step is zero and its f outputs all equal it.
      const E c = i + 1 < count ? src[(i + 1) * stride] : b;
      E *out = dst + i * f * stride;
      if constexpr (std::is_floating_point_v<E>) {
        const E step = (c - b) / static_cast<E>(f);
        E v = b;
        // The first output of each block is b itself. Later ones come from repeated addition, so
        // rounding accumulates along the block.
        for (JIX_MEMINT j = 0; j < f; ++j, v += step) out[j * stride] = v;
      } else {
        using D = typename IntArith<E>::D;
        // q is the step per output in units of 1/512. From b = 0 to c = 10 with f = 4, q is 5120 /
        // 4 = 1280 and the outputs are 0, 2, 5, 7.
        const D q = (D{512} * (static_cast<D>(c) - static_cast<D>(b))) / static_cast<D>(f);
        // Division truncates toward zero, so a falling line starts at -511 to make e / 512 round
        // down instead. From 10 to 0 with f = 4, e runs -511, -1791, -3071, -4351 and the outputs
        // are 10, 7, 5, 2; starting at 0 would give 8 for the second one.
        D e = q < 0 ? D{-511} : D{0};
        for (JIX_MEMINT j = 0; j < f; ++j, e += q) out[j * stride] = static_cast<E>(static_cast<D>(b) + e / 512);
      }
    }
    return;
  }
  for (JIX_MEMINT j = 0; j < count; ++j) {
    const E *in = src + j * f * stride;
    if constexpr (std::is_floating_point_v<E>) {
      E s = 0;
      for (JIX_MEMINT i = 0; i < f; ++i) s += in[i * stride];
      dst[j * stride] = s / static_cast<E>(f);
    } else {
      using S = typename IntArith<E>::S;
      S s = 0;
      for (JIX_MEMINT i = 0; i < f; ++i) s += static_cast<S>(in[i * stride]);
      // Dividing only after the whole group is summed keeps the loss to one truncation per output:
      // -1 and -2 give -3 / 2 = -1.
      dst[j * stride] = static_cast<E>(s / static_cast<S>(f));
    }
  }
}

// Replication and sampling, by element size (T an unsigned integer of it).
template <class T>
void sample_line(const void *src_v, void *dst_v, JIX_MEMINT count, JIX_MEMINT stride, JIX_MEMINT f, int grow) {
  const T *src = static_cast<const T *>(src_v);
  T *dst = static_cast<T *>(dst_v);
  for (JIX_MEMINT i = 0; i < count; ++i) {
    if (grow) {
      const T v = src[i * stride];
      for (JIX_MEMINT j = 0; j < f; ++j) dst[(i * f + j) * stride] = v;
    } else {
      // Shrinking keeps the first element of each group of f and ignores the others.
      dst[i * stride] = src[i * f * stride];
    }
  }
}

// Indexed by type code, so the order of the entries is fixed. The null slots belong to types that
// refused_type turns away; fn_rebin calls the entry without testing it.
const RebinLineFn kRebinLine[16] = {nullptr,
                                    rebin_line<UCHAR>,
                                    rebin_line<int16_t>,
                                    rebin_line<JIX_LONG>,
                                    rebin_line<float>,
                                    rebin_line<double>,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    rebin_line<uint16_t>,
                                    rebin_line<JIX_ULONG>,
                                    rebin_line<JIX_LONG64>,
                                    rebin_line<JIX_ULONG64>};
// Sampling only moves bit patterns, so signed, unsigned and floating types of one size share an
// instance, as slots 3 and 4 do.
const RebinLineFn kSampleLine[16] = {nullptr,
                                     sample_line<uint8_t>,
                                     sample_line<uint16_t>,
                                     sample_line<uint32_t>,
                                     sample_line<uint32_t>,
                                     sample_line<uint64_t>,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     sample_line<uint16_t>,
                                     sample_line<uint32_t>,
                                     sample_line<uint64_t>,
                                     sample_line<uint64_t>};

struct RebinKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int sample;
};

const JIX_KW_ITEM kRebinKw[] = {{"SAMPLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RebinKw, sample)},
                                {nullptr, 0, 0, 0, nullptr, nullptr}};

// The refusal of Array by its type code (0: accepted).
int refused_type(int type) {
  switch (type) {
    case JIX_TYP_UNDEF: return JIX_M_UNDEFVAR;
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX: return JIX_M_NOCOMPLEX;
    case JIX_TYP_STRING: return JIX_M_NOSTRING;
    case JIX_TYP_STRUCT: return JIX_M_NOSTRUCT;
    case JIX_TYP_PTR: return JIX_M_NOPTR;
    case JIX_TYP_OBJREF: return JIX_M_NOOBJREF;
    default: return 0;
  }
}

}  // namespace

// Both lookups return null for a code outside 0 to 15 as well as for a type without a kernel, so
// the caller has to test the result.
RebinLineFn JIX_RebinLine(int type) { return type >= 0 && type < 16 ? kRebinLine[type] : nullptr; }
RebinLineFn JIX_RebinSampleLine(int type) { return type >= 0 && type < 16 ? kSampleLine[type] : nullptr; }

// Resizes one dimension per pass, each pass reading the previous result and writing a new
// temporary, until cur equals want in every dimension.
JIX_VPTR fn_rebin(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<RebinKw> k;
  RebinKw &kw = k.kw;
  JIX_VPTR plain[9] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kRebinKw, plain, 1, &kw);
  JIX_VPTR array = plain[0];
  // This must precede the kernel lookup, since a refused type would select a null kernel.
  if (const int code = refused_type(array->type)) JIX_MessageVarError(code, array, MSG_LONGJMP);
  if (!(array->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(array, MSG_LONGJMP);
  if (array->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(array, MSG_LONGJMP);
  // The passes build plain BYTE arrays, so the boolean mark is remembered here and set again on
  // the result.
  const bool boolean = array->type == JIX_TYP_BYTE && (array->flags & JIX_VAR_BOOLEAN);

  int n_sizes = 0;
  JIX_MEMINT sizes[JIX_MAX_ARRAY_DIM];
  JIX_GetDimsFromArgs(argc - 1, plain + 1, &n_sizes, sizes);

  const JIX_ARRAY *a = array->value.arr;
  const int type = array->type;
  const int nk = std::max<int>(n_sizes, a->n_dim);
  JIX_MEMINT cur[JIX_MAX_ARRAY_DIM], want[JIX_MAX_ARRAY_DIM];
  // Dimensions absent on either side count as 1. A [4, 6] array with the single size 2 therefore
  // has want = [2, 1], and its second dimension is reduced to one element.
  for (int d = 0; d < JIX_MAX_ARRAY_DIM; ++d) {
    cur[d] = d < a->n_dim ? a->dim[d] : 1;
    want[d] = d < n_sizes ? sizes[d] : 1;
  }

  nrdrv::Temps temps;
  const RebinLineFn line = kw.sample ? kSampleLine[type] : kRebinLine[type];
  const JIX_MEMINT esize = a->elt_len;
  JIX_VPTR current = array;
  // The first dimension alone decides the order: if it grows, passes run from the last dimension
  // to the first, otherwise from first to last. The order can change integer results, because each
  // pass truncates.
  const bool backward = want[0] > cur[0];
  for (int step = 0; step < nk; ++step) {
    const int d = backward ? nk - 1 - step : step;
    const JIX_MEMINT m = cur[d], s = want[d];
    if (s == m) continue;
    JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
    std::copy(cur, cur + nk, dims);
    dims[d] = s;
    JIX_VPTR next = temps.own(JIX_Gettmp());
    next->type = static_cast<UCHAR>(type);
    JIX_MakeArray(nk, dims, next, esize);
    const bool grow = s > m;
    const JIX_MEMINT f = grow ? s / m : m / s;
    // Only whole factors are accepted. Going from 6 to 4 gives f = 1, and 4 * 1 is not 6, so the
    // request is refused.
    if ((grow ? m : s) * f != (grow ? s : m)) JIX_Message(JIX_M_ARRAY_DIMBADFACT, MSG_LONGJMP);

    // stride is the product of the dimensions below d and outer of those above it. Both use cur,
    // which already holds the sizes left by earlier passes. For [2, 3] and d = 1, stride is 2 and
    // outer 1: two lines, starting at elements 0 and 1.
    JIX_MEMINT stride = 1, outer = 1;
    for (int j = 0; j < d; ++j) stride *= cur[j];
    for (int j = d + 1; j < nk; ++j) outer *= cur[j];
    const UCHAR *src = current->value.arr->data;
    UCHAR *dst = next->value.arr->data;
    const JIX_MEMINT count = grow ? m : s;
    for (JIX_MEMINT o = 0; o < outer; ++o)
      for (JIX_MEMINT i = 0; i < stride; ++i)
        line(src + (o * m * stride + i) * esize, dst + (o * s * stride + i) * esize, count, stride, f, grow);
    // An intermediate result is dropped as soon as it has been read; the caller's array is never
    // dropped.
    if (current != array) temps.drop(current);
    current = next;
    cur[d] = s;
  }
  if (current == array) {
    // Nothing changed: a copy, never the argument itself.
    JIX_MakeTempArray(type, a->n_dim, const_cast<JIX_MEMINT *>(a->dim), JIX_ARR_FILL_NONE, &current);
    temps.own(current);
    std::memcpy(current->value.arr->data, a->data, static_cast<size_t>(a->arr_len));
  }
  if (boolean) current->flags |= JIX_VAR_BOOLEAN;
  return temps.release(current);
}

}  // namespace jix
