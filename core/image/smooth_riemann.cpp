// RIEMANN: one angle of a parallel-beam projection, summed from an image
// into a profile or spread from the profile back over the image.
#include <cmath>
#include <cstring>

#include "image/smooth.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

const JIX_KW_ARR_DESC kCor = {JIX_KW_OFFSET(JIX_RIEMANN_KW, cor), 2, 2, nullptr};

const JIX_KW_ITEM kRiemannKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BACKPROJECT", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | 4, nullptr, JIX_KW_OFFSET(JIX_RIEMANN_KW, mode)},
    {"BILINEAR", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | 1, nullptr, JIX_KW_OFFSET(JIX_RIEMANN_KW, mode)},
    {"CENTER", JIX_TYP_FLOAT, 1, 0, JIX_KW_OFFSET(JIX_RIEMANN_KW, center_given),
     JIX_KW_OFFSET(JIX_RIEMANN_KW, center)},
    {"COR", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, JIX_KW_OFFSET(JIX_RIEMANN_KW, cor_given),
     const_cast<JIX_KW_ARR_DESC *>(&kCor)},
    {"CUBIC", JIX_TYP_FLOAT, 1, 0, JIX_KW_OFFSET(JIX_RIEMANN_KW, cubic_given), JIX_KW_OFFSET(JIX_RIEMANN_KW, cubic)},
    {"D", JIX_TYP_FLOAT, 1, 0, nullptr, JIX_KW_OFFSET(JIX_RIEMANN_KW, d)},
    {"ROW", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(JIX_RIEMANN_KW, row_given), JIX_KW_OFFSET(JIX_RIEMANN_KW, row)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// An argument worked on as FLOAT: the caller's FLOAT array itself, or a
// FLOAT copy whose values go back to the caller's variable when the call
// has added to them.
struct FloatArg {
  JIX_VPTR var = nullptr;   // the caller's argument
  JIX_VPTR work = nullptr;  // the FLOAT array summed into
  float *data() const { return reinterpret_cast<float *>(work->value.arr->data); }
};

// A FLOAT argument is worked on in place, so sums reach the caller's array directly; another type
// gets a converted copy owned by temps, which has to outlive the returned FloatArg.
FloatArg float_arg(JIX_VPTR v, int dims_needed, bool at_least, nrdrv::Temps &temps) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  const int nd = v->value.arr->n_dim;
  if (at_least ? nd < dims_needed : nd != dims_needed)
    JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, dims_needed, JIX_VarName(v));
  FloatArg a;
  a.var = v;
  a.work = v;
  if (v->type != JIX_TYP_FLOAT) a.work = temps.own(JIX_VarTypeConvert(v, JIX_TYP_FLOAT));
  return a;
}

// Converts count elements from first on of a FLOAT copy back into the
// caller's variable of another type.
void store_back(const FloatArg &a, JIX_MEMINT first, JIX_MEMINT count, nrdrv::Temps &temps) {
  if (a.work == a.var) return;
  JIX_VPTR back = temps.own(JIX_VarTypeConvert(a.work, a.var->type));
  const JIX_MEMINT size = a.var->value.arr->elt_len;
  // Only the summed range is copied, so the other rows of a profile array keep their exact values:
  // a LONG element of 16777217 would come back from the FLOAT copy as 16777216.
  std::memcpy(a.var->value.arr->data + first * size, back->value.arr->data + first * size,
              static_cast<size_t>(count * size));
}

}  // namespace

// An element in column j of row i falls at profile position ((i - cor[1]) * sin + (j - cor[0]) *
// cos) / d + center, theta in radians. Both directions share this walk; bit 4 only decides whether
// p or the image is written.
void JIX_RiemannSum(float *p, int n, float *image, const JIX_MEMINT *dims, const float *theta, const float *d,
                    int mode, const float *cor, const float *center, float a) {
  int limit = n;
  // Linear weights touch p[k + 1] and cubic ones p[k + 2], so the limit shrinks to keep them
  // inside the profile. For n = 10 the largest k is 9 without interpolation, 8 for linear and 7
  // for cubic.
  if (mode & 3) --limit;
  if (mode & 2) --limit;
  const double th = *theta;
  const float s = static_cast<float>(std::sin(th));
  const float c = static_cast<float>(std::cos(th));
  const float step = c / *d;
  // Without interpolation the added half turns the truncation to k into rounding to the nearest
  // element: 4.7 becomes 5.2 and lands in p[5].
  const float offset = (mode & 3) == 0 ? 0.5f : 0.0f;
  const float base = static_cast<float>(static_cast<double>(*center) + offset);
  const JIX_MEMINT l0 = dims[0], l1 = dims[1];
  const float flimit = static_cast<float>(limit);
  for (JIX_MEMINT i = 0; i < l1; ++i) {
    // Worked out afresh for each row, so rounding from the repeated steps does not carry over.
    // Interpolating with theta 0, d 1, cor[0] 4 and center 5, it starts at 1 and reaches 5 at
    // column 4.
    float pos = ((static_cast<float>(i) - cor[1]) * s + (-cor[0]) * c) / *d + base;
    float *row = image + i * l0;
    for (JIX_MEMINT j = 0; j < l0; ++j, pos += step) {
      // Below 0, not a number, infinite or past the limit: skipped before
      // the position becomes an index.
      if (!(pos >= 0.0f) || !(pos < flimit)) continue;
      const int k = static_cast<int>(pos);
      if (k >= limit) continue;
      const float f = pos - static_cast<float>(k);
      float &v = row[j];
      switch (mode) {
        case 0: p[k] += v; break;
        case 1:
          // The element is shared between two neighbours by distance: 8 at position 3.25 puts 6
          // into p[3] and 2 into p[4].
          p[k] += v - f * v;
          p[k + 1] += f * v;
          break;
        case 2: {
          // The four weights add up to 1: for a = -1 and f = 0.5 they are -0.125, 0.625, 0.625 and
          // -0.125.
          const float f2 = f * f, f3 = f2 * f;
          if (k > 0) p[k - 1] += (f3 - 2 * f2 + f) * (a * v);
          p[k] += ((a + 2) * f3 - (a + 3) * f2 + 1) * v;
          p[k + 1] += ((2 * a + 3) * f2 - (a + 2) * f3 - a * f) * v;
          if (k < limit - 1) p[k + 2] += (f2 - f3) * (a * v);
          break;
        }
        case 4: v += p[k]; break;
        case 5: v += p[k] + (p[k + 1] - p[k]) * f; break;
        case 6: {
          // The same cubic weights as in mode 2, gathered by powers of f. At k = 0 there is no p[k
          // - 1], so p[0] stands in for it.
          const float u = k > 0 ? p[k - 1] : p[k], w = p[k], A = p[k + 1], B = p[k + 2];
          v += (((a * (w + u - A - B) + 2 * (w - A)) * f + (a * (2 * (A - u) + B - w) + 3 * (A - w))) * f +
                a * (u - A)) *
                   f +
               w;
          break;
        }
        default: return;
      }
    }
  }
}

void pro_riemann(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<JIX_RIEMANN_KW> k;
  JIX_RIEMANN_KW &kw = k.kw;
  kw.d = 1.0f;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kRiemannKw, plain, 1, &kw);

  nrdrv::Temps temps;
  FloatArg prof = float_arg(plain[0], kw.row_given ? 2 : 1, kw.row_given != 0, temps);
  const JIX_ARRAY *pa = prof.work->value.arr;
  const JIX_MEMINT n = pa->dim[0];
  JIX_MEMINT first = 0;
  if (kw.row_given) {
    // Rows are counted over all dimensions after the first: a 10 x 4 x 3 profile array has 12, and
    // ROW = 11 starts at element 110.
    if (kw.row < 0 || kw.row >= pa->n_elts / n)
      JIX_Message(JIX_M_BADARRSUB, MSG_LONGJMP, JIX_VarName(plain[0]), "ROW");
    first = static_cast<JIX_MEMINT>(kw.row) * n;
  }
  FloatArg img = float_arg(plain[1], 2, false, temps);
  const float theta = static_cast<float>(JIX_DoubleScalar(plain[2]));
  const JIX_ARRAY *ia = img.work->value.arr;
  if (!kw.cor_given) {
    kw.cor[0] = static_cast<float>(ia->dim[0]) * 0.5f;
    kw.cor[1] = static_cast<float>(ia->dim[1]) * 0.5f;
  }
  if (!kw.center_given) kw.center = static_cast<float>(n) * 0.5f;
  float a = 0.0f;
  // A positive CUBIC means a = -1 whatever its size, and a negative one is used as given; zero
  // leaves cubic weights off.
  if (kw.cubic_given && kw.cubic != 0.0f) {
    kw.mode |= 2;
    a = kw.cubic > 0.0f ? -1.0f : kw.cubic;
  }
  if ((kw.mode & 3) == 3) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);

  JIX_RiemannSum(prof.data() + first, static_cast<int>(n), img.data(), ia->dim, &theta, &kw.d, kw.mode, kw.cor,
                 &kw.center, a);
  // The array that received the sums gets them back in its own type.
  if (kw.mode & 4)
    store_back(img, 0, ia->n_elts, temps);
  else
    store_back(prof, first, n, temps);
}

}  // namespace jix
