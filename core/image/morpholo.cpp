// DILATE and ERODE: the argument checks, the region and offset list of
// JIX_MorphApply, and the kernels of each mode.
#include "image/morpholo.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Hands each entry's kernel table to one routine, which picks a mode and result type from the
// keywords, converts the image to the type that mode's kernel reads, fills the result and packs
// region and offsets into a JIX_MORPH_WORK. The kernels do no bounds checks: they rely on a region
// that is not empty and on at least one offset, and the routine returns the filled result early
// when either fails. Dilations that count hits or take maxima work in a scratch array as large as
// the image and write the result at the end; the other kernels write it directly.
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  int background;
  int constrained;
  int gray;
  int preserve_type;
  int threshold;
  int uint;
  int ulong;
  // Null when VALUES is absent; its presence selects grey mode even without GRAY.
  JIX_VPTR values;
} MorphKw;

// Mask 2: DILATE only; 3: both.
const JIX_KW_ITEM kMorphKw[] = {
    {"BACKGROUND", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, background)},
    {"CONSTRAINED", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, constrained)},
    {"GRAY", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, gray)},
    {"PRESERVE_TYPE", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, preserve_type)},
    {"THRESHOLD", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, threshold)},
    {"UINT", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, uint)},
    {"ULONG", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, ulong)},
    {"VALUES", 0, 3, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, values)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Calls f(p) for the element index of every region point, in storage order.
template <class F> void for_region(const JIX_MORPH_WORK &w, F &&f) {
  const JIX_MEMINT plane = w.dims[0] * w.dims[1];
  for (JIX_MEMINT z = 0; z < w.extent[2]; ++z)
    for (JIX_MEMINT y = 0; y < w.extent[1]; ++y) {
      // Steps by the image's dimensions, not the region's extents, since the region is a box
      // inside the larger image.
      const JIX_MEMINT row = w.first + z * plane + y * w.dims[0];
      for (JIX_MEMINT x = 0; x < w.extent[0]; ++x) f(row + x);
    }
}

JIX_MEMINT element_count(const JIX_MORPH_WORK &w) { return w.dims[0] * w.dims[1] * w.dims[2]; }

// Calls f with a value of the result's element type.
template <class F> void with_result(int type, F &&f) {
  // The default branch serves ULONG, the one other type JIX_MorphApply passes on.
  switch (type) {
    case JIX_TYP_BYTE: f(UCHAR{}); break;
    case JIX_TYP_UINT: f(uint16_t{}); break;
    default: f(JIX_ULONG{}); break;
  }
}

// Stores the low bits of the 32-bit values acc into the result.
void store_low_bits(const JIX_MORPH_WORK &w, const JIX_ULONG *acc) {
  // Narrowing waits until the maxima are final: of the candidates 250 and 300 the maximum is 300,
  // stored in a BYTE result as 44. Narrowing each candidate first would have kept 250.
  with_result(w.result_type, [&](auto r) {
    using R = decltype(r);
    R *out = static_cast<R *>(w.result);
    for (JIX_MEMINT i = 0; i < element_count(w); ++i) out[i] = static_cast<R>(acc[i]);
  });
}

// The threshold of the counting modes (a negative one counts as 0).
JIX_ULONG threshold_of(const JIX_MORPH_WORK &w) { return w.threshold > 0 ? static_cast<JIX_ULONG>(w.threshold) : 0; }

// The grey candidate of source value v under structuring element i.
JIX_ULONG candidate(const JIX_MORPH_WORK &w, JIX_ULONG v, JIX_MEMINT i) {
  return w.values ? static_cast<JIX_ULONG>(v + static_cast<JIX_ULONG>(w.values[i])) : v;
}

// A grey dilation into 32-bit values that start at the result's fill
// (as JIX_MorphApply made it, widened) and are stored when done.
template <class F> void dilate_32(const JIX_MORPH_WORK &w, JIX_ULONG fill, F &&body) {
  nrdrv::Temps temps;
  JIX_ULONG *acc = nrdrv::scratch<JIX_ULONG>(element_count(w), temps);
  // Covers the whole image, not just the region, because sources also write outside the region and
  // store_low_bits overwrites every result element, including those that nothing reached.
  std::fill(acc, acc + element_count(w), fill);
  for_region(w, [&](JIX_MEMINT p) { body(acc, p); });
  store_low_bits(w, acc);
}

}  // namespace

void JIX_MorphDilateBinary(const JIX_MORPH_WORK &w) {
  const UCHAR *img = w.image;
  UCHAR *out = static_cast<UCHAR *>(w.result);
  const JIX_ULONG t = threshold_of(w);
  // Without a threshold one hit is enough, so the ones go straight into the result, which
  // JIX_MorphApply has already zeroed, and no counters are needed.
  if (t == 0) {
    for_region(w, [&](JIX_MEMINT p) {
      if (img[p])
        for (JIX_MEMINT i = 0; i < w.n; ++i) out[p + w.offsets[i]] = 1;
    });
    return;
  }
  nrdrv::Temps temps;
  JIX_ULONG *hits = nrdrv::scratch<JIX_ULONG>(element_count(w), temps);
  std::fill(hits, hits + element_count(w), JIX_ULONG{0});
  for_region(w, [&](JIX_MEMINT p) {
    if (img[p])
      for (JIX_MEMINT i = 0; i < w.n; ++i) ++hits[p + w.offsets[i]];
  });
  // More than t hits are needed: with a THRESHOLD of 2, an element hit twice stays 0 and one hit
  // three times becomes 1.
  for (JIX_MEMINT i = 0; i < element_count(w); ++i) out[i] = hits[i] > t ? 1 : 0;
}

void JIX_MorphErodeBinary(const JIX_MORPH_WORK &w) {
  const UCHAR *img = w.image;
  UCHAR *out = static_cast<UCHAR *>(w.result);
  const JIX_ULONG t = threshold_of(w);
  for_region(w, [&](JIX_MEMINT p) {
    JIX_ULONG zeros = 0;
    // Stops as soon as t + 1 zeros are seen, since the point has then failed. With t = 0 the first
    // zero ends it; with t = 2 two zeros still give 1.
    for (JIX_MEMINT i = 0; i < w.n && zeros <= t; ++i)
      if (!img[p + w.offsets[i]]) ++zeros;
    out[p] = zeros <= t ? 1 : 0;
  });
}

void JIX_MorphDilateGray(const JIX_MORPH_WORK &w) {
  const auto *img = reinterpret_cast<const JIX_ULONG *>(w.image);
  dilate_32(w, 0, [&](JIX_ULONG *acc, JIX_MEMINT p) {
    const JIX_ULONG v = img[p];
    if (v == 0) return;  // a zero pixel is never a source
    for (JIX_MEMINT i = 0; i < w.n; ++i) {
      JIX_ULONG &q = acc[p + w.offsets[i]];
      q = std::max(q, candidate(w, v, i));
    }
  });
}

void JIX_MorphDilateConstrained(const JIX_MORPH_WORK &w) {
  const auto *img = reinterpret_cast<const JIX_ULONG *>(w.image);
  const auto b = static_cast<JIX_ULONG>(w.background);
  dilate_32(w, b, [&](JIX_ULONG *acc, JIX_MEMINT p) {
    const JIX_ULONG v = img[p];
    if (v == b) return;
    for (JIX_MEMINT i = 0; i < w.n; ++i) {
      const JIX_MEMINT q = p + w.offsets[i];
      // Only background elements compete for a maximum; an element that already has a value keeps
      // it, however large the candidate. Reading img rather than acc keeps this test independent
      // of what earlier sources wrote.
      if (img[q] == b)
        acc[q] = std::max(acc[q], candidate(w, v, i));
      else
        acc[q] = img[q];
    }
  });
}

void JIX_MorphErodeGray(const JIX_MORPH_WORK &w) {
  const auto *img = reinterpret_cast<const JIX_ULONG *>(w.image);
  with_result(w.result_type, [&](auto r) {
    using R = decltype(r);
    R *out = static_cast<R *>(w.result);
    for_region(w, [&](JIX_MEMINT p) {
      if (!w.values) {
        // Reading offset 0 unconditionally needs n of at least 1. The loop ends early at 0 because
        // an unsigned minimum cannot go lower.
        JIX_ULONG m = img[p + w.offsets[0]];
        for (JIX_MEMINT i = 1; i < w.n && m; ++i) m = std::min(m, img[p + w.offsets[i]]);
        out[p] = static_cast<R>(m);
        return;
      }
      JIX_LONG64 m = 0;
      for (JIX_MEMINT i = 0; i < w.n; ++i) {
        // The difference is taken in signed 64 bits so that it can go below zero: 3 - 5 gives -2,
        // which the next test turns into 0, where 32-bit unsigned arithmetic would wrap to a huge
        // value.
        const JIX_LONG64 d = static_cast<JIX_LONG64>(img[p + w.offsets[i]]) - w.values[i];
        if (d <= 0) {
          m = 0;
          break;
        }
        // The i == 0 test seeds the minimum; without it the starting 0 would win over every
        // positive difference.
        if (i == 0 || d < m) m = d;
      }
      out[p] = static_cast<R>(m);
    });
  });
}

JIX_VPTR JIX_MorphApply(int argc, JIX_VPTR argv[], char *argk, const MorphKernel kernels[3], int erode) {
  KwScope<MorphKw> k;
  MorphKw &kw = k.kw;
  JIX_VPTR plain[5] = {};
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kMorphKw, plain, erode ? 1 : 2, &kw);
  JIX_VPTR image = plain[0];
  JIX_VPTR structure = plain[1];

  // CONSTRAINED takes precedence over GRAY and VALUES. The mode indexes the kernel table, so its
  // numbering must match the order there.
  const int mode = kw.constrained ? 2 : (kw.gray || kw.values) ? 1 : 0;
  int result_type = kw.ulong ? JIX_TYP_ULONG : kw.uint ? JIX_TYP_UINT : JIX_TYP_BYTE;
  // Overrides UINT and ULONG, and its type check applies in binary mode too, although the result
  // is then made BYTE below.
  if (kw.preserve_type) {
    if (image->type != JIX_TYP_BYTE && image->type != JIX_TYP_UINT && image->type != JIX_TYP_ULONG)
      JIX_Message(JIX_M_MORPH_BADPT, MSG_LONGJMP);
    result_type = image->type;
  }
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  if (!(structure->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(structure, MSG_LONGJMP);
  if (mode == 0) result_type = JIX_TYP_BYTE;

  nrdrv::Temps temps;
  // The kernels cast the image data to exactly these types, so a change here must be matched in
  // them.
  const int image_type = mode == 0 ? JIX_TYP_BYTE : JIX_TYP_ULONG;
  JIX_VPTR img = image->type == image_type ? image : temps.own(JIX_VarTypeConvert(image, image_type));
  JIX_VPTR st = structure->type == JIX_TYP_BYTE ? structure : temps.own(JIX_VarTypeConvert(structure, JIX_TYP_BYTE));
  const JIX_ARRAY *ia = img->value.arr;
  const JIX_ARRAY *sa = st->value.arr;
  if (ia->n_dim > 3) JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "1, 2, or 3", JIX_VarName(image));
  if (sa->n_dim > ia->n_dim) JIX_MessageVarError(JIX_M_INCOMPAT_DIM, structure, MSG_LONGJMP);

  JIX_VPTR result = temps.own(
      JIX_BasicArray(result_type, ia->n_dim, const_cast<JIX_MEMINT *>(ia->dim), JIX_ARR_FILL_NONE, nullptr));
  const JIX_MEMINT total = ia->n_elts;
  with_result(result_type, [&](auto r) {
    using R = decltype(r);
    R *out = reinterpret_cast<R *>(result->value.arr->data);
    // This fill is what remains wherever a kernel writes nothing, and is the whole result when the
    // routine returns before calling one.
    std::fill(out, out + total, mode == 2 ? static_cast<R>(kw.background) : R{0});
  });

  JIX_MORPH_WORK w{};
  JIX_MEMINT s[3], o[3], stride[3];
  bool empty = false;
  for (int j = 0; j < 3; ++j) {
    w.dims[j] = j < ia->n_dim ? ia->dim[j] : 1;
    s[j] = j < sa->n_dim ? sa->dim[j] : 1;
    // Elements between neighbours along each dimension: an image of 4 by 5 by 6 gives 1, 4 and 20.
    stride[j] = j == 0 ? 1 : stride[j - 1] * w.dims[j - 1];
    if (s[j] > w.dims[j]) JIX_Message(JIX_M_MORPH_BADDIM, MSG_LONGJMP);
    // The default origin is the middle, rounded up for even sizes: 3 gives 1, 4 gives 2.
    o[j] = 2 + j < n_plain ? JIX_MEMINTScalar(plain[2 + j]) : s[j] / 2;
    // The margins keep every offset inside the image. With 10 points, size 3 and origin 1, both
    // are 1 and the region is points 1 to 8. An origin outside the structure also works: at -1 the
    // offsets are 1 to 3, so the margins are 0 and 3.
    const JIX_MEMINT lo = std::max<JIX_MEMINT>(o[j], 0), hi_margin = std::max<JIX_MEMINT>(s[j] - o[j] - 1, 0);
    w.extent[j] = w.dims[j] - hi_margin - lo;
    w.first += lo * stride[j];
    if (w.extent[j] <= 0) empty = true;
  }

  const UCHAR *sd = sa->data;
  JIX_MEMINT n = 0;
  for (JIX_MEMINT i = 0; i < sa->n_elts; ++i) n += sd[i] != 0;
  const JIX_LONG64 *vals = nullptr;
  if (kw.values) {
    if (!(kw.values->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.values, MSG_LONGJMP);
    JIX_VPTR vv = kw.values->type == JIX_TYP_LONG64 ? kw.values
                                                    : temps.own(JIX_VarTypeConvert(kw.values, JIX_TYP_LONG64));
    if (vv->value.arr->n_elts != sa->n_elts) JIX_Message(JIX_M_MORPH_SAME, MSG_LONGJMP);
    vals = reinterpret_cast<const JIX_LONG64 *>(vv->value.arr->data);
  }
  // Comes after the VALUES checks, so a wrong VALUES is reported even when there is nothing to
  // compute.
  if (n == 0 || empty) return temps.release(result);

  // The offsets of the nonzero structure elements, then their values.
  JIX_LONG64 *list = nrdrv::scratch<JIX_LONG64>(vals ? 2 * n : n, temps);
  JIX_MEMINT at = 0;
  for (JIX_MEMINT i = 0; i < sa->n_elts; ++i) {
    if (!sd[i]) continue;
    // Splits the linear index into coordinates. In a 3 by 3 structure with origin (1, 1) on an
    // image 10 wide, element 7 is (1, 2) and its offset is 0 + 1 * 10 = 10; element 0 gives -1 -
    // 10 = -11.
    const JIX_MEMINT c0 = i % s[0], c1 = (i / s[0]) % s[1], c2 = i / (s[0] * s[1]);
    list[at] = (c0 - o[0]) * stride[0] + (c1 - o[1]) * stride[1] + (c2 - o[2]) * stride[2];
    // VALUES is indexed by the position in the full structure, the list by the count of nonzero
    // elements, so each value stays paired with its offset.
    if (vals) list[n + at] = vals[i];
    ++at;
  }
  w.image = ia->data;
  w.result = result->value.arr->data;
  w.result_type = result_type;
  w.offsets = list;
  w.n = n;
  w.values = vals ? list + n : nullptr;
  w.background = kw.background;
  w.threshold = kw.threshold;
  kernels[mode](w);
  return temps.release(result);
}

namespace {
const MorphKernel kDilateKernels[3] = {JIX_MorphDilateBinary, JIX_MorphDilateGray, JIX_MorphDilateConstrained};
// The null slot belongs to mode 2, which only CONSTRAINED selects; ERODE parses its keywords with
// mask 1, which leaves that keyword out.
const MorphKernel kErodeKernels[3] = {JIX_MorphErodeBinary, JIX_MorphErodeGray, nullptr};
}  // namespace

JIX_VPTR fn_dilate(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MorphApply(argc, argv, argk, kDilateKernels, 0);
}
JIX_VPTR fn_erode(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MorphApply(argc, argv, argk, kErodeKernels, 1);
}

}  // namespace jix
