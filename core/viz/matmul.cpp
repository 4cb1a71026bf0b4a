// Matrix products over row-major blocks: the language's A (first dimension
// n, second k) is k rows of n values, B (k by m) is m rows of k, and the
// product (n by m) is m rows of n. Seen column by column this is the
// column-major product of an n x k matrix with a k x m one, which is what the
// BLAS gemm routines compute: FLOAT, DOUBLE, COMPLEX and DCOMPLEX products of
// some size go to them. Every other product, and those the BLAS cannot take,
// runs a blocked loop cut by elements of the product over the thread pool.
#include "viz/matmul.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/os.hpp"
#include "host/thread.hpp"
#include "host/tpool.hpp"
#include "runtime/values/types.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// ---- The BLAS ---------------------------------------------------------------

// The gemm entries of the C interface with 64-bit sizes (column-major
// layout 102, no transposition 111), and the library's thread-count setting.
struct Blas {
  using I = int64_t;
  void (*sgemm)(int, int, int, I, I, I, float, const float *, I, const float *, I, float, float *, I);
  void (*dgemm)(int, int, int, I, I, I, double, const double *, I, const double *, I, double, double *, I);
  void (*cgemm)(int, int, int, I, I, I, const void *, const void *, I, const void *, I, const void *, void *, I);
  void (*zgemm)(int, int, int, I, I, I, const void *, const void *, I, const void *, I, const void *, void *, I);
  void (*set_threads)(int);
};

const Blas *g_blas;  // the library once loaded

// The library computes on the calling thread only (see blas_multiply).
void blas_one_thread() {
  if (g_blas) g_blas->set_threads(1);
}
constexpr int kColMajor = 102, kNoTrans = 111;

// The threaded OpenBLAS of 64-bit sizes, which is installed beside the
// system's BLAS, not in its place, so that what other libraries compute
// through that one stays as it is. Loaded at the first product that needs
// it (its start-up, and the threads it starts, are not paid by a session
// that never multiplies matrices), and local, so that its names never stand
// in for another library's. Null when it is not installed.
const Blas *blas_library() {
  static const Blas *const loaded = []() -> const Blas * {
    // Its threads wait for the next product asleep, not spinning (2^4
    // cycles, where the library's own default is 2^28, a tenth of a second
    // during which they would take processors from whatever the pool runs
    // next). The library reads the setting as it loads; a setting of the
    // user's stands, and the environment is left as it was.
    char value[JIX_OS_ENV_MAX];
    const bool set = !JIX_OSGetEnv("OPENBLAS_THREAD_TIMEOUT", value, 0) &&
                     JIX_OSSetEnvInternal("OPENBLAS_THREAD_TIMEOUT=4", 0, MSG_RET);
    void *h = dlopen("libopenblas64.so.0", RTLD_NOW | RTLD_LOCAL);
    if (set) JIX_OSSetEnvInternal("OPENBLAS_THREAD_TIMEOUT=", 0, MSG_RET);
    if (!h) return nullptr;
    static Blas b;
    b.sgemm = reinterpret_cast<decltype(b.sgemm)>(dlsym(h, "cblas_sgemm"));
    b.dgemm = reinterpret_cast<decltype(b.dgemm)>(dlsym(h, "cblas_dgemm"));
    b.cgemm = reinterpret_cast<decltype(b.cgemm)>(dlsym(h, "cblas_cgemm"));
    b.zgemm = reinterpret_cast<decltype(b.zgemm)>(dlsym(h, "cblas_zgemm"));
    b.set_threads = reinterpret_cast<decltype(b.set_threads)>(dlsym(h, "openblas_set_num_threads"));
    if (!b.sgemm || !b.dgemm || !b.cgemm || !b.zgemm || !b.set_threads) return nullptr;
    g_blas = &b;
    blas_one_thread();
    tpool_on_resize(blas_one_thread);
    return &b;
  }();
  return loaded;
}

// Products below this many multiply-adds stay in the loop: it is as fast
// there, and a 4 x 4 transform needs no 30 MB library.
constexpr JIX_MEMINT kBlasMinWork = JIX_MEMINT{1} << 15;

template <class T>
constexpr bool has_gemm_v = std::is_same_v<T, float> || std::is_same_v<T, double> ||
                            std::is_same_v<T, JIX_COMPLEX> || std::is_same_v<T, JIX_DCOMPLEX>;

// True when every part of the n complex values is finite (its exponent
// bits are not all set).
template <class T> bool all_finite(const T *x, JIX_MEMINT n) {
  using P = part_t<T>;
  using U = std::conditional_t<sizeof(P) == 8, uint64_t, uint32_t>;
  constexpr U kExponent = sizeof(P) == 8 ? U(0x7FF0000000000000ull) : U(0x7F800000u);
  const P *p = reinterpret_cast<const P *>(x);
  bool bad = false;
  for (JIX_MEMINT i = 0; i < 2 * n; ++i) {
    U u;
    std::memcpy(&u, p + i, sizeof u);
    bad |= (u & kExponent) == kExponent;
  }
  return !bad;
}

// The tiles of a product through the library: at most kBlasTile x kBlasTile
// elements each, the same tiles whatever the number of threads.
constexpr JIX_MEMINT kBlasTile = 256;

// c = a b through gemm when the BLAS can take it: from the main thread only.
// The product is cut into the same tiles for any thread count, each tile
// computed by the library on the thread that takes it, the pool's threads
// sharing them when the pool's rule splits the product: every element is
// summed the same way on one thread or many (the library's own threads cut
// a product differently for each count of them, which changes last bits).
// False when the loop must do it.
template <class T> bool blas_multiply(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const T *a, const T *b, T *c) {
  if (n * k * m < kBlasMinWork || !thread_is_main()) return false;
  // The library scales complex operands by 1 + 0i, which turns an infinite
  // part into NaN where the plain product keeps it: such operands stay in
  // the loop.
  if constexpr (is_complex_v<T>)
    if (!all_finite(a, n * k) || !all_finite(b, k * m)) return false;
  const Blas *blas = blas_library();
  if (!blas) return false;
  const JIX_MEMINT across = (n + kBlasTile - 1) / kBlasTile, tiles = across * ((m + kBlasTile - 1) / kBlasTile);
  // Tile t: rows i0.. of the product's columns j0.. (column-major: a is n x k
  // with leading dimension n, b k x m with k, c n x m with n).
  auto tile = [&](JIX_MEMINT t) {
    const JIX_MEMINT i0 = t % across * kBlasTile, j0 = t / across * kBlasTile;
    const int64_t N = std::min(kBlasTile, n - i0), M = std::min(kBlasTile, m - j0), K = k, lda = n, ldc = n;
    const T *ta = a + i0, *tb = b + j0 * k;
    T *tc = c + j0 * n + i0;
    if constexpr (std::is_same_v<T, float>) {
      blas->sgemm(kColMajor, kNoTrans, kNoTrans, N, M, K, 1.0f, ta, lda, tb, K, 0.0f, tc, ldc);
    } else if constexpr (std::is_same_v<T, double>) {
      blas->dgemm(kColMajor, kNoTrans, kNoTrans, N, M, K, 1.0, ta, lda, tb, K, 0.0, tc, ldc);
    } else {
      const T one{1, 0}, zero{0, 0};
      auto gemm = std::is_same_v<T, JIX_COMPLEX> ? blas->cgemm : blas->zgemm;
      gemm(kColMajor, kNoTrans, kNoTrans, N, M, K, &one, ta, lda, tb, K, &zero, tc, ldc);
    }
  };
  if (tiles > 1 && tpool_slice_for(n * m, JIX_MEMINT(sizeof(T)), nullptr) > 0)
    tpool_for_chunks(static_cast<int>(tiles), blas_threads(), [&](int t) { tile(t); });
  else
    for (JIX_MEMINT t = 0; t < tiles; ++t) tile(t);
  return true;
}

// ---- The loop ---------------------------------------------------------------

template <class T> T mul_add(T acc, T x, T y) {
  if constexpr (is_complex_v<T>) {
    T p = complex_multiply(x, y);
    return T{acc.r + p.r, acc.i + p.i};
  } else if constexpr (std::is_integral_v<T>) {
    using W = std::conditional_t<(sizeof(T) < 4), uint32_t, std::make_unsigned_t<T>>;
    return T(W(acc) + W(x) * W(y));  // integers wrap
  } else {
    return acc + x * y;
  }
}

// Elements [e0, e1) of c = a b. A tile of a (kRowsP rows of a run of kColsJ
// values) is kept in cache while every row of the slice takes its share of
// it; each element still sums its terms in the order p = 0, 1, ..., k - 1.
template <class T>
void multiply_elements(JIX_MEMINT n, JIX_MEMINT k, const T *a, const T *b, T *c, JIX_MEMINT e0, JIX_MEMINT e1) {
  constexpr JIX_MEMINT kColsJ = std::max<JIX_MEMINT>(1, 4096 / JIX_MEMINT(sizeof(T)));
  constexpr JIX_MEMINT kRowsP = 64;
  std::fill(c + e0, c + e1, T{});
  const JIX_MEMINT i0 = e0 / n, i1 = (e1 + n - 1) / n;  // rows touched
  const JIX_MEMINT j_lo = i1 - i0 == 1 ? e0 - i0 * n : 0, j_hi = i1 - i0 == 1 ? e1 - i0 * n : n;
  for (JIX_MEMINT p0 = 0; p0 < k; p0 += kRowsP) {
    const JIX_MEMINT p1 = std::min(k, p0 + kRowsP);
    for (JIX_MEMINT j0 = j_lo; j0 < j_hi; j0 += kColsJ) {
      const JIX_MEMINT j1 = std::min(j_hi, j0 + kColsJ);
      for (JIX_MEMINT i = i0; i < i1; ++i) {
        // The part of row i inside both the slice and the tile.
        const JIX_MEMINT lo = std::max(j0, e0 - i * n), hi = std::min(j1, e1 - i * n);
        if (lo >= hi) continue;
        T *ci = c + i * n;
        for (JIX_MEMINT p = p0; p < p1; ++p) {
          const T bv = b[i * k + p];
          const T *ap = a + p * n;
          for (JIX_MEMINT j = lo; j < hi; ++j) ci[j] = mul_add(ci[j], bv, ap[j]);
        }
      }
    }
  }
}

template <class T> void multiply(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const T *a, const T *b, T *c) {
  if constexpr (has_gemm_v<T>)
    if (blas_multiply(n, k, m, a, b, c)) return;
  matmul_loop(n, k, m, a, b, c);
}

// The first two dimensions of a value as a matrix, and whether it is a
// vector (one dimension) that may stand either way.
struct Shape {
  JIX_MEMINT d0 = 1, d1 = 1;
  bool vector = false;
};

Shape shape_of(JIX_VPTR v) {
  Shape s;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    s.vector = true;
    return s;
  }
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim > 2) JIX_Message(JIX_M_MAT_MULT_INCOMPAT, MSG_LONGJMP);
  s.d0 = a->dim[0];
  s.d1 = a->n_dim == 2 ? a->dim[1] : 1;
  s.vector = a->n_dim == 1;
  return s;
}

}  // namespace

int blas_threads() { return std::max(1, std::min(tpool_nthreads(), host_physical_cores())); }

template <class T> bool matmul_loop(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const T *a, const T *b, T *c) {
  return tpool_run(n * m, JIX_MEMINT(sizeof(T)), nullptr,
                   [&](JIX_MEMINT e0, JIX_MEMINT e1) { multiply_elements(n, k, a, b, c, e0, e1); });
}

#define JIX_MATMUL_LOOP(code) \
  template bool matmul_loop(JIX_MEMINT, JIX_MEMINT, JIX_MEMINT, const element_t<code> *, const element_t<code> *, \
                            element_t<code> *);
JIX_MATMUL_LOOP(JIX_TYP_BYTE)
JIX_MATMUL_LOOP(JIX_TYP_INT)
JIX_MATMUL_LOOP(JIX_TYP_UINT)
JIX_MATMUL_LOOP(JIX_TYP_LONG)
JIX_MATMUL_LOOP(JIX_TYP_ULONG)
JIX_MATMUL_LOOP(JIX_TYP_LONG64)
JIX_MATMUL_LOOP(JIX_TYP_ULONG64)
JIX_MATMUL_LOOP(JIX_TYP_FLOAT)
JIX_MATMUL_LOOP(JIX_TYP_DOUBLE)
JIX_MATMUL_LOOP(JIX_TYP_COMPLEX)
JIX_MATMUL_LOOP(JIX_TYP_DCOMPLEX)
#undef JIX_MATMUL_LOOP

JIX_VPTR matrix_product(JIX_VPTR left, JIX_VPTR right) {
  oper_check_operand(left);
  oper_check_operand(right);
  int type = binary_result_type(left->type, right->type);
  if (left->type == JIX_TYP_STRING && right->type == JIX_TYP_STRING) type = JIX_TYP_FLOAT;
  if (!type) {
    const int bad = type_is_heap(left->type) ? left->type : right->type;
    if (bad == JIX_TYP_PTR) JIX_OperIllegalPtr(nullptr, nullptr, 0);
    JIX_OperIllegalObjref(nullptr, nullptr, 0);
  }
  Shape a = shape_of(left), b = shape_of(right);
  // A vector stands as the row or column that makes the product defined.
  if (a.vector && b.vector) {
    b.d1 = b.d0;  // outer product: A a column of n, B a row of m
    b.d0 = 1;
  } else if (a.vector) {
    if (b.d0 == a.d0) std::swap(a.d0, a.d1);
  } else if (b.vector) {
    if (a.d1 != b.d0) std::swap(b.d0, b.d1);
  }
  if (a.d1 != b.d0) JIX_Message(JIX_M_MAT_MULT_INCOMPAT, MSG_LONGJMP);
  const JIX_MEMINT n = a.d0, k = a.d1, m = b.d1;

  JIX_VPTR ta = left->type == type ? left : JIX_VarTypeConvert(left, type);
  JIX_VPTR tb = nullptr, result = nullptr;
  try {
    tb = right->type == type ? right : JIX_VarTypeConvert(right, type);
    JIX_MEMINT dim[2] = {n, m};
    void *c = oper_temp(type, 2, dim, &result);
    void *pa = oper_data(ta), *pb = oper_data(tb);
    with_type_code(type, [&](auto code) {
      using T = element_t<decltype(code)::value>;
      if constexpr (is_numeric_v<T>)
        multiply(n, k, m, static_cast<const T *>(pa), static_cast<const T *>(pb), static_cast<T *>(c));
    });
  } catch (...) {
    if (result) JIX_Deltmp(result);
    if (tb && tb != right) JIX_Deltmp(tb);
    if (ta != left) JIX_Deltmp(ta);
    throw;
  }
  if (tb != right) JIX_Deltmp(tb);
  if (ta != left) JIX_Deltmp(ta);
  return result;
}

}  // namespace jix

extern "C" {

void JIX_MatrixMultiplyDouble(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const double *a, const double *b,
                              double *c) {
  jix::multiply(n, k, m, a, b, c);
}

void JIX_MatrixMultiplyFloat(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const float *a, const float *b, float *c) {
  jix::multiply(n, k, m, a, b, c);
}

}  // extern "C"
