// HOUGH and RADON: the keyword table, the computation type, the sampling
// grid and its defaults, the RHO and THETA vectors, the back projection
// checks and the kernel tables over the kernels of houghradon_inc.
//
// THETA and RHO values given by the caller are converted in temporaries;
// the caller's variables receive the converted, default or rebuilt vectors
// only once every check has passed and the kernel has run.
#include "image/houghradon.hpp"

#include <algorithm>
#include <cmath>

#include "image/houghradon_inc.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

namespace hk = houghradon_kernels;

// These values serve both as the caller argument of the driver and as bits in the keyword table's
// masks, so they must stay distinct bits. LINEAR carries only the RADON bit.
constexpr int kHough = 1;
constexpr int kRadon = 2;
constexpr int kBoth = kHough | kRadon;
constexpr double kPi = 3.141592653589793;

#define HR_FIELD(field) JIX_KW_OFFSET(JIX_HOUGHRADON_KW, field)
// DOUBLE, GRAY, RMIN, XMIN and YMIN have a separate given field because zero is a meaningful value
// for them. For the other numeric settings the driver has no such flag: a zero spacing or count
// stands for a default.
const JIX_KW_ITEM kHoughRadonKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BACKPROJECT", JIX_TYP_LONG, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(backproject)},
    {"DOUBLE", JIX_TYP_LONG, kBoth, JIX_KW_ZERO, HR_FIELD(double_given), HR_FIELD(double_value)},
    {"DRHO", JIX_TYP_DOUBLE, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(drho)},
    {"DX", JIX_TYP_DOUBLE, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(dx)},
    {"DY", JIX_TYP_DOUBLE, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(dy)},
    {"GRAY", JIX_TYP_LONG, kBoth, 0, HR_FIELD(gray_given), HR_FIELD(gray)},
    {"LINEAR", JIX_TYP_LONG, kRadon, JIX_KW_ZERO, nullptr, HR_FIELD(linear)},
    {"NRHO", JIX_TYP_LONG64, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(nrho)},
    {"NTHETA", JIX_TYP_LONG64, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(ntheta)},
    {"NX", JIX_TYP_LONG64, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(nx)},
    {"NY", JIX_TYP_LONG64, kBoth, JIX_KW_ZERO, nullptr, HR_FIELD(ny)},
    {"RHO", 0, kBoth, JIX_KW_OUT | JIX_KW_ZERO, nullptr, HR_FIELD(rho)},
    {"RMIN", JIX_TYP_DOUBLE, kBoth, 0, HR_FIELD(rmin_given), HR_FIELD(rmin)},
    {"THETA", 0, kBoth, JIX_KW_OUT | JIX_KW_ZERO, nullptr, HR_FIELD(theta)},
    {"XMIN", JIX_TYP_DOUBLE, kBoth, 0, HR_FIELD(xmin_given), HR_FIELD(xmin)},
    {"YMIN", JIX_TYP_DOUBLE, kBoth, 0, HR_FIELD(ymin_given), HR_FIELD(ymin)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef HR_FIELD

bool is_complex(int type) { return type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX; }

// The computation type: the array's own type when DOUBLE, COMPLEX or
// DCOMPLEX, else FLOAT; a given DOUBLE keyword then picks the precision.
int computation_type(int array_type, const JIX_HOUGHRADON_KW &kw) {
  const bool cx = is_complex(array_type);
  int type = array_type == JIX_TYP_DOUBLE || cx ? array_type : JIX_TYP_FLOAT;
  if (kw.double_given) {
    if (kw.double_value)
      type = cx ? JIX_TYP_DCOMPLEX : JIX_TYP_DOUBLE;
    else
      type = cx ? JIX_TYP_COMPLEX : JIX_TYP_FLOAT;
  }
  return type;
}

// The type of the RHO, THETA and cos/sin vectors: complex computations still use real coordinates,
// in the matching precision.
int real_type(int type) {
  return type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
}

// A derived count: values beyond any array size are clamped so that the
// allocation refuses them; NaN gives 0.
JIX_LONG64 count_of(double v) {
  // The limit lies below 2^63, about 9.22e18, so the cast is always defined, even for infinity.
  constexpr double kMax = 4.0e18;
  // Written as a negated comparison so that NaN takes this branch together with zero and negative
  // values.
  if (!(v > 0)) return 0;
  // The cast drops the fraction, so callers that need rounding up apply ceil first.
  return v >= kMax ? static_cast<JIX_LONG64>(kMax) : static_cast<JIX_LONG64>(v);
}

// The elements of a THETA or RHO value (scalar or array) of the real type.
struct Vector {
  JIX_VPTR var = nullptr;
  const char *data = nullptr;
  JIX_MEMINT n = 0;
  // real must be the type the vector was built with, because it alone decides how the bytes are
  // read. FLOAT elements are widened to double.
  double at(JIX_MEMINT k, int real) const {
    return real == JIX_TYP_DOUBLE ? reinterpret_cast<const double *>(data)[k]
                                  : reinterpret_cast<const float *>(data)[k];
  }
};

Vector vector_of(JIX_VPTR v) {
  Vector out;
  char *data = nullptr;
  out.var = v;
  JIX_VarGetData(v, &out.n, &data, 1);
  out.data = data;
  return out;
}

// Tells a keyword variable that brings values from one that is undefined and is passed only to
// receive them.
bool holds_value(JIX_VPTR v) { return v && v->type != JIX_TYP_UNDEF; }

// A caller's value converted to the real type, in a temporary unless it has
// that type already.
Vector converted_vector(JIX_VPTR v, int real, nrdrv::Temps &temps) {
  JIX_VPTR c = JIX_VarTypeConvert(v, real);
  // Without a conversion c is the caller's own variable, which must not be put under temps.
  // store_back later recognises this case by the same pointer.
  if (c != v) temps.own(c);
  return vector_of(c);
}

// A vector of n elements of the real type with element k = value(k).
template <class F> Vector make_vector(int real, JIX_MEMINT n, nrdrv::Temps &temps, F &&value) {
  JIX_VPTR v = nullptr;
  char *d = JIX_MakeTempVector(real, n, JIX_ARR_FILL_NONE, &v);
  temps.own(v);
  // value(k) is computed in double and narrowed only when stored in a FLOAT vector.
  for (JIX_MEMINT k = 0; k < n; ++k) {
    if (real == JIX_TYP_DOUBLE)
      reinterpret_cast<double *>(d)[k] = value(k);
    else
      reinterpret_cast<float *>(d)[k] = static_cast<float>(value(k));
  }
  return vector_of(v);
}

// The default angles k / NTHETA · π (the quotient in the real type).
Vector default_theta(int real, JIX_MEMINT n, nrdrv::Temps &temps) {
  return make_vector(real, n, temps, [real, n](JIX_MEMINT k) {
    // The division by n leaves out the end point: for n = 4 the angles are 0, π/4, π/2 and 3π/4.
    // An angle of π would describe the same lines as 0, with ρ negated.
    const double q = real == JIX_TYP_DOUBLE ? static_cast<double>(k) / static_cast<double>(n)
                                            : static_cast<double>(static_cast<float>(k) / static_cast<float>(n));
    return q * kPi;
  });
}

// The cos/sin table of the angles: cos θ[k] at k, sin θ[k] at n + k.
Vector cos_sin_table(const Vector &theta, int real, nrdrv::Temps &temps) {
  // Both halves share one allocation, so the driver reaches the sines by skipping n elements and
  // frees the two together.
  const JIX_MEMINT n = theta.n;
  return make_vector(real, 2 * n, temps, [&](JIX_MEMINT k) {
    return k < n ? std::cos(theta.at(k, real)) : std::sin(theta.at(k - n, real));
  });
}

// Vector keeps its data as a char pointer, so offsets into it are counted in bytes and need this
// factor.
JIX_MEMINT element_size(int real) { return real == JIX_TYP_DOUBLE ? sizeof(double) : sizeof(float); }

// The caller's variable receives value when they differ and it can take it
// (not a constant, not an expression).
void store_back(JIX_VPTR caller, const Vector &value, nrdrv::Temps &temps) {
  if (!caller || !value.var || value.var == caller) return;
  if (caller->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP)) return;
  JIX_VarCopy(temps.release(value.var), caller);
}

}  // namespace

// BYTE maps to the slot with a DOUBLE result. Slot 1, BYTE with a FLOAT result, depends on two
// types and is chosen by the driver instead.
int JIX_HoughRadonTypeIndex(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 2;
    case JIX_TYP_FLOAT: return 3;
    case JIX_TYP_DOUBLE: return 4;
    case JIX_TYP_COMPLEX: return 5;
    case JIX_TYP_DCOMPLEX: return 6;
    default: return 0;
  }
}

// The two overloads differ in the type of p0 and slope, so the argument type picks the precision
// of the walk.
JIX_HOUGHRADON_LINE JIX_HoughRadonLineRange(float p0, float slope, JIX_MEMINT nmin, JIX_MEMINT nmaj, int width) {
  return hk::line_range<float>(p0, slope, nmin, nmaj, width);
}
JIX_HOUGHRADON_LINE JIX_HoughRadonLineRange(double p0, double slope, JIX_MEMINT nmin, JIX_MEMINT nmaj, int width) {
  return hk::line_range<double>(p0, slope, nmin, nmaj, width);
}

// Each kernel is its family's template for one source type, real type and
// plane count.
#define HOUGHRADON_KERNEL_DEF(name, ...) \
  void name(JIX_HOUGHRADON_KERNEL) { \
    __VA_ARGS__(hk::Args{src, dst, vec_a, vec_b, nx, ny, nrho, ntheta, drho, rmin, xmin, ymin, dx, dy, dtheta, \
                         gray, linear}); \
  }
// The forward templates name the source type apart from the real type because BYTE images are read
// without conversion. The back projections need only the real type, as their input is converted
// first. The last argument is 2 for complex data.
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardByteFloat, hk::hough_forward<UCHAR, float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardByteDouble, hk::hough_forward<UCHAR, double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardFloat, hk::hough_forward<float, float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardDouble, hk::hough_forward<double, double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardComplex, hk::hough_forward<float, float, 2>)
HOUGHRADON_KERNEL_DEF(JIX_HoughForwardDComplex, hk::hough_forward<double, double, 2>)
HOUGHRADON_KERNEL_DEF(JIX_HoughBackFloat, hk::hough_back<float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughBackDouble, hk::hough_back<double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_HoughBackComplex, hk::hough_back<float, 2>)
HOUGHRADON_KERNEL_DEF(JIX_HoughBackDComplex, hk::hough_back<double, 2>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardByteFloat, hk::radon_forward<UCHAR, float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardByteDouble, hk::radon_forward<UCHAR, double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardFloat, hk::radon_forward<float, float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardDouble, hk::radon_forward<double, double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardComplex, hk::radon_forward<float, float, 2>)
HOUGHRADON_KERNEL_DEF(JIX_RadonForwardDComplex, hk::radon_forward<double, double, 2>)
HOUGHRADON_KERNEL_DEF(JIX_RadonBackFloat, hk::radon_back<float, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonBackDouble, hk::radon_back<double, 1>)
HOUGHRADON_KERNEL_DEF(JIX_RadonBackComplex, hk::radon_back<float, 2>)
HOUGHRADON_KERNEL_DEF(JIX_RadonBackDComplex, hk::radon_back<double, 2>)
#undef HOUGHRADON_KERNEL_DEF

const JIX_HOUGHRADON_KERNEL_FN JIX_HoughForwardKernels[7] = {nullptr,
                                                             JIX_HoughForwardByteFloat,
                                                             JIX_HoughForwardByteDouble,
                                                             JIX_HoughForwardFloat,
                                                             JIX_HoughForwardDouble,
                                                             JIX_HoughForwardComplex,
                                                             JIX_HoughForwardDComplex};
// Slots 1 and 2 are empty because back projection converts its input to the computation type,
// which is never BYTE.
const JIX_HOUGHRADON_KERNEL_FN JIX_HoughBackKernels[7] = {
    nullptr, nullptr, nullptr, JIX_HoughBackFloat, JIX_HoughBackDouble, JIX_HoughBackComplex, JIX_HoughBackDComplex};
// The order must match that of the other three tables, since the driver computes one slot and uses
// it with whichever table applies.
const JIX_HOUGHRADON_KERNEL_FN JIX_RadonForwardKernels[7] = {nullptr,
                                                             JIX_RadonForwardByteFloat,
                                                             JIX_RadonForwardByteDouble,
                                                             JIX_RadonForwardFloat,
                                                             JIX_RadonForwardDouble,
                                                             JIX_RadonForwardComplex,
                                                             JIX_RadonForwardDComplex};
const JIX_HOUGHRADON_KERNEL_FN JIX_RadonBackKernels[7] = {
    nullptr, nullptr, nullptr, JIX_RadonBackFloat, JIX_RadonBackDouble, JIX_RadonBackComplex, JIX_RadonBackDComplex};

// Settles types and spacings, then branches: the forward transform derives the ρ and θ grid from
// the image, and the back projection derives the image grid from RHO and THETA. Both branches
// leave a, result, slot, theta and rho ready for the single kernel call at the end.
JIX_VPTR JIX_HoughRadon(int argc, JIX_VPTR argv[], char *argk, int caller) {
  KwScope<JIX_HOUGHRADON_KW> k;
  JIX_HOUGHRADON_KW &kw = k.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kHoughRadonKw, plain, caller, &kw);
  const bool hough = caller == kHough;
  JIX_VPTR array = plain[0];
  JIX_VarEnsureSimple(array);
  if (!(array->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(array, MSG_LONGJMP);
  if (array->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(array));
  // Without GRAY, HOUGH runs with 0 and RADON with 1.
  if (!kw.gray_given) kw.gray = hough ? 0 : 1;
  const int type = computation_type(array->type, kw);
  const int real = real_type(type);
  // A zero or vanishing spacing becomes 1, which also keeps it out of later divisions. Negative
  // spacings are kept.
  if (std::fabs(kw.dx) <= 1e-12) kw.dx = 1;
  if (std::fabs(kw.dy) <= 1e-12) kw.dy = 1;

  nrdrv::Temps temps;
  Vector theta, rho;
  // Given angles override NTHETA in both directions.
  if (holds_value(kw.theta)) {
    theta = converted_vector(kw.theta, real, temps);
    kw.ntheta = theta.n;
  }
  // For a forward transform these are NX and NY; for a back projection they are NTHETA and NRHO.
  const JIX_MEMINT dim0 = array->value.arr->dim[0], dim1 = array->value.arr->dim[1];
  JIX_VPTR a = array;
  JIX_VPTR result = nullptr;
  double dtheta = 0;
  int slot = 0;
  // Centres the grid on the origin: NX = 5 and DX = 1 give XMIN = -2, so x runs from -2 to 2. It
  // reads kw.nx and kw.ny, so each branch must settle those before calling it.
  const auto default_origin = [&kw] {
    if (!kw.xmin_given) kw.xmin = static_cast<double>(kw.nx - 1) * (-0.5 * kw.dx);
    if (!kw.ymin_given) kw.ymin = static_cast<double>(kw.ny - 1) * (-0.5 * kw.dy);
  };

  if (!kw.backproject) {
    if (std::fabs(kw.drho) <= 1e-12) {
      // With DX = DY = 1 the default spacing is 1 for HOUGH and about 0.707 for RADON.
      kw.drho = std::sqrt((kw.dx * kw.dx + kw.dy * kw.dy) * 0.5);
      if (!hough) kw.drho *= 0.7071067811865476;
    }
    // The image's own size replaces any NX or NY given by the caller.
    kw.nx = dim0;
    kw.ny = dim1;
    // A BYTE image stays as it is, since slots 1 and 2 read bytes directly.
    if (array->type != JIX_TYP_BYTE) {
      a = JIX_VarTypeConvert(array, type);
      if (a != array) temps.own(a);
    }
    default_origin();
    // xmax and ymax are the largest distances of a sample from the origin along each axis, so
    // extent bounds |ρ| for every line through a sample. A centred 5 by 5 image with unit spacing
    // gives 2, 2 and about 2.83.
    const double xmax = std::max(std::fabs(kw.xmin), std::fabs(static_cast<double>(kw.nx - 1) * kw.dx + kw.xmin));
    const double ymax = std::max(std::fabs(kw.ymin), std::fabs(static_cast<double>(kw.ny - 1) * kw.dy + kw.ymin));
    const double extent = std::sqrt(xmax * xmax + ymax * ymax);
    if (kw.ntheta <= 0) {
      if (hough) {
        // For that 5 by 5 image and DRHO = 1 this is ceil(8.89) = 9 angles.
        kw.ntheta = count_of(std::ceil(extent * kPi / std::fabs(kw.drho)));
      } else {
        const JIX_LONG64 diagonal2 = kw.nx * kw.nx + kw.ny * kw.ny;
        // RADON's count depends on the number of samples and not on their spacing: 5 by 5 gives
        // ceil(15.71) = 16.
        kw.ntheta = count_of(std::ceil(std::sqrt(static_cast<double>(diagonal2)) * kPi / 1.4142135623730951));
      }
    }
    // This has to follow the choice of NTHETA, which sets the length of the default vector.
    if (!theta.var) theta = default_theta(real, kw.ntheta, temps);
    // The count is odd, so that with the default RMIN the middle element is ρ = 0. An extent of
    // 2.83 with DRHO = 1 gives 3 * 2 + 1 = 7 values, and RMIN = -3 makes them run from -3 to 3.
    if (kw.nrho <= 0) kw.nrho = count_of(std::ceil(extent / std::fabs(kw.drho)) * 2 + 1);
    if (!kw.rmin_given) kw.rmin = (1 - static_cast<double>(kw.nrho)) * 0.5 * kw.drho;
    const double drho = kw.drho, rmin = kw.rmin;
    // The forward transform always builds RHO from RMIN and DRHO; values already in the caller's
    // RHO variable are not read.
    rho = make_vector(real, kw.nrho, temps,
                      [drho, rmin](JIX_MEMINT m) { return static_cast<double>(m) * drho + rmin; });
    JIX_MEMINT dims[2] = {kw.ntheta, kw.nrho};
    JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &result);
    temps.own(result);
    // The source type alone cannot tell slot 1 from slot 2, so the result type is examined here
    // too.
    slot = a->type == JIX_TYP_BYTE && type == JIX_TYP_FLOAT ? 1 : JIX_HoughRadonTypeIndex(a->type);
    if (slot < 1 || slot > 6) JIX_Message(JIX_M_BADTYPE, MSG_LONGJMP, "Result");
  } else {
    if (holds_value(kw.rho)) {
      rho = converted_vector(kw.rho, real, temps);
      kw.nrho = rho.n;
    }
    // This catches absent keywords. A variable that was passed but is undefined gets past it and
    // is refused by the next test, because its Vector has no var.
    if (!kw.theta || !kw.rho) JIX_Message(JIX_M_HOUGHRADON_BACKMISS, MSG_LONGJMP);
    // Two values of each are needed for the spacings.
    if (!theta.var || !rho.var || dim0 != theta.n || dim1 != rho.n || theta.n < 2 || rho.n < 2)
      JIX_Message(JIX_M_HOUGHRADON_INCOMPAT, MSG_LONGJMP);
    a = JIX_VarTypeConvert(array, type);
    if (a != array) temps.own(a);
    const double rho0 = rho.at(0, real), rho_last = rho.at(rho.n - 1, real);
    // RMIN and DRHO given by the caller are overridden by the RHO vector. The spacings come from
    // the first two elements alone, so they describe the whole vector only if it is evenly spaced.
    kw.rmin = rho0;
    if (real == JIX_TYP_DOUBLE) {
      kw.drho = rho.at(1, real) - rho0;
      dtheta = theta.at(1, real) - theta.at(0, real);
    } else {
      // For FLOAT vectors the subtraction is done in single precision, so the spacing is rounded
      // like the elements themselves.
      kw.drho = static_cast<float>(rho.at(1, real)) - static_cast<float>(rho0);
      dtheta = static_cast<float>(theta.at(1, real)) - static_cast<float>(theta.at(0, real));
    }
    const double rho_max = std::max(std::fabs(rho0), std::fabs(rho_last));
    // The side of the square whose half diagonal is the largest |ρ|. RHO from -3 to 3 with unit
    // spacings gives 6 / 1.414 + 1 = 5.24, cut to 5, which is the image size that produced those
    // values above.
    const double side = rho_max * 2 / std::sqrt(kw.dx * kw.dx + kw.dy * kw.dy) + 1;
    if (kw.nx <= 0) kw.nx = count_of(side);
    if (kw.ny <= 0) kw.ny = count_of(side);
    default_origin();
    JIX_MEMINT dims[2] = {kw.nx, kw.ny};
    JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &result);
    temps.own(result);
    slot = JIX_HoughRadonTypeIndex(type);
    if (slot < 3 || slot > 6) JIX_Message(JIX_M_BADTYPE, MSG_LONGJMP, "Result");
  }

  // Every check has passed: run the kernel.
  const bool back = kw.backproject != 0;
  const void *vec_a = rho.data, *vec_b = theta.data;
  Vector table;
  if (hough != back) {  // forward Hough and Radon back projection work from cos θ and sin θ
    table = cos_sin_table(theta, real, temps);
    vec_a = table.data;
    // The sine half starts theta.n elements into the table, as cos_sin_table lays it out.
    vec_b = table.data + theta.n * element_size(real);
  }
  const JIX_HOUGHRADON_KERNEL_FN kernel = hough ? (back ? JIX_HoughBackKernels : JIX_HoughForwardKernels)[slot]
                                                : (back ? JIX_RadonBackKernels : JIX_RadonForwardKernels)[slot];
  kernel(a->value.arr->data, result->value.arr->data, vec_a, vec_b, kw.nx, kw.ny, kw.nrho, kw.ntheta, kw.drho,
         kw.rmin, kw.xmin, kw.ymin, kw.dx, kw.dy, dtheta, kw.gray, kw.linear);
  // The table is purely internal, unlike theta and rho, which may still go to the caller.
  if (table.var) temps.drop(table.var);
  // This must wait until the kernel is done, because theta and rho may point into the caller's own
  // variables.
  store_back(kw.theta, theta, temps);
  store_back(kw.rho, rho, temps);
  return temps.release(result);
}

JIX_VPTR fn_hough(int argc, JIX_VPTR argv[], char *argk) { return JIX_HoughRadon(argc, argv, argk, kHough); }
JIX_VPTR fn_radon(int argc, JIX_VPTR argv[], char *argk) { return JIX_HoughRadon(argc, argv, argk, kRadon); }

}  // namespace jix
