// TRANSPOSE's kernel, JIX_transpose: the dimensions of an array permuted
// (reversed by default), written in the result's order. Dimensions of
// length 1 are dropped and neighbours that stay neighbours in the source are
// merged, so every permutation comes down to one of two moves: runs that are
// contiguous in both (the source's first dimension stays first) copied whole,
// or a plane whose first dimension is strided in the source, copied in square
// tiles that fit in cache. Elements move as words of their size; the work is
// cut over the thread pool by runs or by bands of tiles.
#include <algorithm>
#include <cstdint>

#include "host/tpool.hpp"
#include "viz/array_routines.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// An element of 16 bytes (DCOMPLEX, a string descriptor) as one word; no
// element that reaches TRANSPOSE is larger (structures are refused).
struct Word16 {
  uint64_t lo, hi;
};
static_assert(sizeof(JIX_DCOMPLEX) == 16 && sizeof(JIX_STRING) == 16);

// The result's dimensions with, for each, the step between neighbours in
// the source (in elements), after dropping and merging.
struct Layout {
  int nd = 0;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM] = {};
  JIX_MEMINT from[JIX_MAX_ARRAY_DIM] = {};  // source step
  JIX_MEMINT to[JIX_MAX_ARRAY_DIM] = {};    // result step
};

Layout simplify(int rd, const JIX_MEMINT *dim, const JIX_MEMINT *from) {
  Layout l;
  for (int i = 0; i < rd; ++i) {
    if (dim[i] == 1) continue;
    if (l.nd > 0 && from[i] == l.from[l.nd - 1] * l.dim[l.nd - 1]) {
      l.dim[l.nd - 1] *= dim[i];
      continue;
    }
    l.dim[l.nd] = dim[i];
    l.from[l.nd] = from[i];
    ++l.nd;
  }
  JIX_MEMINT s = 1;
  for (int i = 0; i < l.nd; ++i) l.to[i] = s, s *= l.dim[i];
  return l;
}

// The source and result offsets of outer index `index` over the dimensions
// of l other than those flagged in skip (mixed radix, first fastest).
void outer_offsets(const Layout &l, unsigned skip, JIX_MEMINT index, JIX_MEMINT *src, JIX_MEMINT *dst) {
  *src = *dst = 0;
  for (int i = 0; i < l.nd; ++i) {
    if (skip & (1u << i)) continue;
    const JIX_MEMINT d = index % l.dim[i];
    index /= l.dim[i];
    *src += d * l.from[i];
    *dst += d * l.to[i];
  }
}

// Tiles of kTile x kTile elements: 32 x 32 of 8 bytes is 8 KiB each way.
constexpr JIX_MEMINT kTile = 32;

// Rows [q0, q1) of a plane: dst[i + q * dq] = src[i * s0 + q] for i < n0.
template <class W>
void transpose_band(const W *src, W *dst, JIX_MEMINT n0, JIX_MEMINT s0, JIX_MEMINT dq, JIX_MEMINT q0,
                    JIX_MEMINT q1) {
  for (JIX_MEMINT i0 = 0; i0 < n0; i0 += kTile) {
    const JIX_MEMINT i1 = std::min(n0, i0 + kTile);
    for (JIX_MEMINT q = q0; q < q1; ++q) {
      const W *s = src + q;
      W *d = dst + q * dq;
      for (JIX_MEMINT i = i0; i < i1; ++i) d[i] = s[i * s0];
    }
  }
}

// Runs tasks [0, count) of work over the pool when the pool's rule splits n
// elements of size bytes, else on the calling thread.
template <class F> void run_tasks(JIX_MEMINT count, JIX_MEMINT n, JIX_MEMINT size, F &&task_range) {
  const int threads = tpool_nthreads();
  if (count >= 2 && tpool_slice_for(n, size, nullptr) > 0) {
    const int t = int(std::min<JIX_MEMINT>(threads, count));
    tpool_for_each(t, [&](int i) { task_range(count * i / t, count * (i + 1) / t); });
  } else {
    task_range(0, count);
  }
}

template <class W> void permute(const Layout &l, const W *src, W *dst, JIX_MEMINT n, JIX_MEMINT size) {
  if (l.nd == 0 || (l.nd == 1 && l.from[0] == 1)) {
    run_tasks(n / 4096 + 1, n, size, [&](JIX_MEMINT t0, JIX_MEMINT t1) {
      const JIX_MEMINT e0 = std::min(n, t0 * 4096), e1 = std::min(n, t1 * 4096);
      std::copy(src + e0, src + e1, dst + e0);
    });
    return;
  }
  if (l.from[0] == 1) {
    // Runs of the first dimension, contiguous in both.
    const JIX_MEMINT run = l.dim[0], runs = n / run;
    run_tasks(runs, n, size, [&](JIX_MEMINT r0, JIX_MEMINT r1) {
      for (JIX_MEMINT r = r0; r < r1; ++r) {
        JIX_MEMINT s, d;
        outer_offsets(l, 1u, r, &s, &d);
        std::copy(src + s, src + s + run, dst + d);
      }
    });
    return;
  }
  // The plane of the first dimension and the one that is contiguous in the
  // source (there is one: the source's first dimension went somewhere).
  int q = 1;
  while (l.from[q] != 1) ++q;
  const JIX_MEMINT n0 = l.dim[0], nq = l.dim[q], s0 = l.from[0], dq = l.to[q];
  const JIX_MEMINT bands = (nq + kTile - 1) / kTile, planes = n / (n0 * nq);
  run_tasks(planes * bands, n, size, [&](JIX_MEMINT t0, JIX_MEMINT t1) {
    for (JIX_MEMINT t = t0; t < t1; ++t) {
      JIX_MEMINT s, d;
      outer_offsets(l, 1u | (1u << q), t / bands, &s, &d);
      const JIX_MEMINT b = t % bands;
      transpose_band(src + s, dst + d, n0, s0, dq, b * kTile, std::min(nq, (b + 1) * kTile));
    }
  });
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_transpose(int argc, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  oper_check_operand(v);
  if (!(v->flags & JIX_VAR_ARRAY)) return v;  // a scalar is its own transpose
  const JIX_ARRAY *a = v->value.arr;
  const int nd = a->n_dim;
  int perm[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < nd; ++i) perm[i] = nd - 1 - i;
  if (nd == 1) perm[0] = 1;  // a vector becomes one row: [1, n]
  if (argc > 1) {
    JIX_VPTR p = JIX_VarTypeConvert(argv[1], JIX_TYP_LONG);
    const JIX_LONG *pv = static_cast<const JIX_LONG *>(oper_data(p));
    bool ok = oper_count(p) == nd;
    bool seen[JIX_MAX_ARRAY_DIM] = {};
    for (int i = 0; ok && i < nd; ++i) {
      ok = pv[i] >= 0 && pv[i] < nd && !seen[pv[i]];
      if (ok) seen[pv[i]] = true, perm[i] = pv[i];
    }
    if (p != argv[1]) JIX_Deltmp(p);
    if (!ok) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Permutation");
  }
  const int rd = std::max(nd, nd == 1 ? 2 : nd);
  JIX_MEMINT src_dim[JIX_MAX_ARRAY_DIM], dim[JIX_MAX_ARRAY_DIM], step[JIX_MAX_ARRAY_DIM];
  std::fill(src_dim, src_dim + JIX_MAX_ARRAY_DIM, JIX_MEMINT(1));
  std::copy(a->dim, a->dim + nd, src_dim);
  // Zeroed although every stride read is set below: g++ 12 at -O3 cannot see
  // that a permutation entry stays below rd and warns.
  JIX_MEMINT s = 1, src_stride[JIX_MAX_ARRAY_DIM] = {};
  for (int i = 0; i < rd; ++i) src_stride[i] = s, s *= src_dim[i];
  for (int i = 0; i < rd; ++i) {
    const int from = nd == 1 ? (i == 0 ? 1 : 0) : perm[i];
    dim[i] = src_dim[from];
    step[i] = src_stride[from];
  }
  JIX_VPTR out = nullptr;
  UCHAR *dst = static_cast<UCHAR *>(oper_temp(v->type, rd, dim, &out));
  const JIX_MEMINT size = a->elt_len, n = a->n_elts;
  const Layout l = simplify(rd, dim, step);
  const UCHAR *src = a->data;
  switch (size) {
    case 1: permute(l, src, dst, n, size); break;
    case 2: permute(l, reinterpret_cast<const uint16_t *>(src), reinterpret_cast<uint16_t *>(dst), n, size); break;
    case 4: permute(l, reinterpret_cast<const uint32_t *>(src), reinterpret_cast<uint32_t *>(dst), n, size); break;
    case 8: permute(l, reinterpret_cast<const uint64_t *>(src), reinterpret_cast<uint64_t *>(dst), n, size); break;
    default: permute(l, reinterpret_cast<const Word16 *>(src), reinterpret_cast<Word16 *>(dst), n, size); break;
  }
  own_copied_elements(v->type, nullptr, dst, n);  // strings copied, heap references counted
  return out;
}

}  // extern "C"
