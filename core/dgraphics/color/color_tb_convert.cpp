// Colour-space conversion: the twelve strided kernels between RGB bytes and
// the other colour spaces, COLOR_CONVERT, and the exported RGB to HSV and
// HLS conversions.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "dgraphics/color/color_tb.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

// A byte from a value already offset for rounding: truncated toward zero and
// held to 0 .. 255; NaN gives 0.
UCHAR to_byte(double x) {
  // Written as a negated test because a comparison with NaN is false: `x <= 0` would let NaN
  // through to the cast, which is undefined for it.
  if (!(x > 0)) return 0;
  if (x >= 255) return 255;
  return static_cast<UCHAR>(x);
}

// ---- The element conversions -------------------------------------------

// The hue in degrees [0, 360) of a colour with maximum mx and minimum mn
// of its components; 0 for a grey.
float hue_of(int r, int g, int b, int mx, int mn) {
  // Returning here also keeps d below from being 0, which the three divisions need.
  if (mx == mn) return 0;
  const auto d = static_cast<float>(mx - mn);
  const float rc = static_cast<float>(mx - r) / d;
  const float gc = static_cast<float>(mx - g) / d;
  const float bc = static_cast<float>(mx - b) / d;
  float h;
  // On a tie for the maximum, red is taken before green and green before blue. The three cases
  // centre on 0, 2 and 4 sixths of the circle, and the difference added moves at most one sixth
  // either way.
  if (r == mx)
    h = bc - gc;
  else if (g == mx)
    h = 2 + rc - bc;
  else
    h = 4 + gc - rc;
  h *= 60;
  // Negative hues come from the red case when blue exceeds green: (255, 0, 128) gives 0.498 - 1 =
  // -0.502, so about -30.1 degrees, stored as 329.9.
  if (h < 0) h += 360;
  return h;
}

void rgb_to_hsv(const UCHAR (&c)[3], float (&o)[3]) {
  const int mx = std::max({c[0], c[1], c[2]});
  const int mn = std::min({c[0], c[1], c[2]});
  o[0] = hue_of(c[0], c[1], c[2], mx, mn);
  // Black has mx 0 and would divide by zero, so its saturation is set to 0.
  o[1] = mx ? static_cast<float>(mx - mn) / static_cast<float>(mx) : 0.0f;
  o[2] = static_cast<float>(mx) / 255.0f;
}

void rgb_to_hls(const UCHAR (&c)[3], float (&o)[3]) {
  const int mx = std::max({c[0], c[1], c[2]});
  const int mn = std::min({c[0], c[1], c[2]});
  // 510 is twice 255, so l is the mean of the largest and smallest component on a scale of 0 to 1.
  const float l = static_cast<float>(mx + mn) / 510.0f;
  o[0] = hue_of(c[0], c[1], c[2], mx, mn);
  o[1] = l;
  // Greys are taken out first: black would give 0 / 0 in the first formula below and white 0 / 0
  // in the second. For (255, 128, 0) the sum is 255, l is 0.5 and the saturation 255 / 255 = 1.
  if (mx == mn)
    o[2] = 0;
  else if (l <= 0.5f)
    o[2] = static_cast<float>(mx - mn) / static_cast<float>(mx + mn);
  else
    o[2] = static_cast<float>(static_cast<double>(mx - mn) / (510.0 - (mx + mn)));
}

void hsv_to_rgb(const float (&c)[3], UCHAR (&o)[3]) {
  const float s = c[1];
  const float d = 255.0f * c[2];
  // A grey does not depend on the hue, so the hue is not looked at, even if it is NaN.
  if (s == 0) {
    // The small offset lifts a product that float rounding left just under a whole number;
    // otherwise the value is truncated, so 127.5 becomes 127, unlike the linear spaces, which add
    // 0.5.
    o[0] = o[1] = o[2] = to_byte(d + 0.0005f);
    return;
  }
  // Into [0, 360): a hue that is not a number counts as 0.
  float h = std::fmod(c[0], 360.0f);
  // fmod keeps the sign of its first argument, so -30 stays -30 and becomes 330 here.
  if (h < 0) h += 360;
  // Adding 360 to a tiny negative hue can round to exactly 360, which this also turns into 0.
  if (!(h < 360)) h = 0;
  const float f = h / 60;
  const int sector = std::min(static_cast<int>(f), 5);
  const float t = f - static_cast<float>(sector);
  const float p = d * (1 - s);
  // Within a sector one component stays at d, one at p, and the third falls (q) or rises (u) with
  // t. Hue 90 with s and value 1 gives f = 1.5, sector 1, t = 0.5 and q = 127.5, so the row {q, d,
  // p} yields 127, 255, 0.
  const float q = d * (1 - s * t);
  const float u = d * (1 - s * (1 - t));
  const float by_sector[6][3] = {{d, u, p}, {q, d, p}, {p, d, u}, {p, q, d}, {u, p, d}, {d, p, q}};
  for (int k = 0; k < 3; ++k) o[k] = to_byte(by_sector[sector][k] + 0.0005f);
}

// One component of HLS to RGB at its own hue.
float hls_component(float m1, float m2, float h) {
  // The caller shifts the hue by 120 either way, so values outside 0 to 360 are normal here.
  // Exactly 360 is left alone and falls through to m1, the same result as hue 0.
  if (h > 360)
    h = std::fmod(h, 360.0f);
  else if (h < 0)
    h = std::fmod(h, 360.0f) + 360;
  // The component climbs from m1 to m2 over the first 60 degrees, holds m2 up to 180, falls back
  // by 240 and stays at m1. A NaN hue fails each test and gives m1.
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}

void hls_to_rgb(const float (&c)[3], UCHAR (&o)[3]) {
  const float h = c[0], l = c[1], s = c[2];
  if (s == 0) {
    o[0] = o[1] = o[2] = to_byte(255 * l + 0.0005f);
    return;
  }
  // m2 is the highest and m1 the lowest component, with l as their mean. Hue 0, l 0.5, s 1 gives
  // m2 = 1 and m1 = 0; the shifted hues 120, 0 and -120 (wrapped to 240) then yield 255, 0, 0.
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  const float hues[3] = {h + 120, h, h - 120};
  for (int k = 0; k < 3; ++k) o[k] = to_byte(255 * hls_component(m1, m2, hues[k]) + 0.0005f);
}

// The linear spaces: each output component is a row of coefficients applied
// to the inputs, plus an offset.
struct Affine {
  double m[3][3];
  // Added after the products, so it is in the units of the output, not of the input.
  double offset[3];
};

// Row k of a applied to x; coefficients of 0 take no part (an infinite or
// missing input of a component the row does not use stays out).
double apply_row(const Affine &a, int k, const double (&x)[3]) {
  double sum = 0;
  // Skipping the term matters because 0 times infinity or NaN is NaN and would spoil the whole
  // sum.
  for (int j = 0; j < 3; ++j)
    if (a.m[k][j] != 0) sum += a.m[k][j] * x[j];
  return sum + a.offset[k];
}

// The unit-range components of an RGB colour, each held as a float.
void unit_rgb(const UCHAR (&c)[3], double (&x)[3]) {
  for (int k = 0; k < 3; ++k) x[k] = static_cast<float>(c[k]) / 255.0f;
}

// The first row sums to 1 and the other two to 0 up to rounding, so a grey gets its own level and
// practically no colour difference. The same holds for the YIQ and YPbPr tables.
constexpr Affine kRgbYuv{{{0.299, 0.587, 0.114},
                          {-0.14713769751693, -0.28886230248307, 0.436},
                          {0.615, -0.5149857346647646, -0.10001426533523537}},
                         {0, 0, 0}};
constexpr Affine kRgbYiq{{{0.299, 0.587, 0.114},
                          {0.5957161349127745, -0.27445283783925645, -0.3212632970735181},
                          {0.21145640212011788, -0.5225910452916112, 0.3111346431714933}},
                         {0, 0, 0}};
constexpr Affine kRgbYpbpr{{{0.299, 0.587, 0.114}, {-0.168736, -0.331264, 0.5}, {0.5, -0.418688, -0.081312}},
                           {0, 0, 0}};
// These rows take unit-range inputs but give byte-scale outputs: the first sums to 219, so with
// the offset it spans 16 for black to 235 for white, while greys sit at 128 in the other two.
constexpr Affine kRgbYcbcr{{{65.481, 128.553, 24.966}, {-37.797, -74.203, 112}, {112, -93.786, -18.214}},
                           {16, 128, 128}};
constexpr Affine kYuvRgb{
    {{1, 0, 1.1398373983739838}, {1, -0.39465170435897035, -0.5805986066674976}, {1, 2.032110091743119, 0}},
    {0, 0, 0}};
constexpr Affine kYiqRgb{{{1, 0.956294832320894, 0.6210251254447288},
                          {1, -0.2721214740839773, -0.6473809535176157},
                          {1, -1.1069899085671282, 1.7046149754988293}},
                         {0, 0, 0}};
constexpr Affine kYpbprRgb{{{1, 0, 1.402}, {1, -0.344136, -0.714136}, {1, 1.772, 0}}, {0, 0, 0}};
// This table takes raw byte values. Its offsets fold in the removal of 16 and 128 from the inputs:
// for red, -(16 * 1.16438 + 128 * 1.59603) is about -222.922.
constexpr Affine kYcbcrRgb{{{1.16438, 0, 1.59603}, {1.16438, -0.391763, -0.812968}, {1.16438, 2.01723, 0}},
                           {-222.922, 135.575, -276.836}};

// The table is a template argument so that each space becomes a plain function with the signature
// walk expects; the table must therefore keep static storage.
template <const Affine &A> void rgb_to_linear(const UCHAR (&c)[3], float (&o)[3]) {
  double x[3];
  unit_rgb(c, x);
  for (int k = 0; k < 3; ++k) o[k] = static_cast<float>(apply_row(A, k, x));
}

template <const Affine &A> void linear_to_rgb(const float (&c)[3], UCHAR (&o)[3]) {
  const double x[3] = {c[0], c[1], c[2]};
  // The result is in unit range, so it is scaled to bytes and rounded to nearest; colours outside
  // the RGB range are clamped by to_byte.
  for (int k = 0; k < 3; ++k) o[k] = to_byte(apply_row(A, k, x) * 255 + 0.5);
}

void rgb_to_ycbcr(const UCHAR (&c)[3], UCHAR (&o)[3]) {
  double x[3];
  unit_rgb(c, x);
  // The rows already give byte-scale values, so there is no factor of 255. No half is added, so
  // fractions are dropped: pure red gives 81.481, 90.203 and 240, stored as 81, 90, 240.
  for (int k = 0; k < 3; ++k) o[k] = to_byte(apply_row(kRgbYcbcr, k, x));
}

void ycbcr_to_rgb(const UCHAR (&c)[3], UCHAR (&o)[3]) {
  const double x[3] = {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])};
  // Already on the byte scale, so only the rounding half is added. The input (16, 128, 128) comes
  // to about -0.00008 + 0.5 and gives 0 in red.
  for (int k = 0; k < 3; ++k) o[k] = to_byte(apply_row(kYcbcrRgb, k, x) + 0.5);
}

// ---- The kernels -----------------------------------------------------------

// The one kernel shape: every element triple along the walk through F.
template <class In, class Out, void (*F)(const In (&)[3], Out (&)[3])>
void walk(const void *const in[3], void *const out[3], const ColorWalk &w) {
  // The casts are unchecked: callers must pass components of the in_type and out_type listed
  // beside this kernel in kConversions.
  const In *c[3] = {static_cast<const In *>(in[0]), static_cast<const In *>(in[1]), static_cast<const In *>(in[2])};
  Out *d[3] = {static_cast<Out *>(out[0]), static_cast<Out *>(out[1]), static_cast<Out *>(out[2])};
  JIX_MEMINT k = 0;
  // The inner loop also steps after its last element, so row_step counts from one step past the
  // row's end, not from the last element.
  for (JIX_MEMINT row = 0; row < w.rows; ++row, k += w.row_step) {
    for (JIX_MEMINT i = 0; i < w.per_row; ++i, k += w.step) {
      // The triple is copied out and converted before anything is written, so outputs may be the
      // very same arrays as the inputs when both element types have the same size.
      const In x[3] = {c[0][k], c[1][k], c[2][k]};
      Out y[3];
      F(x, y);
      for (int j = 0; j < 3; ++j) d[j][k] = y[j];
    }
  }
}

constexpr int kB = JIX_TYP_BYTE;
constexpr int kF = JIX_TYP_FLOAT;

// Indexed by code - 1.
const ColorConversionInfo kConversions[kColorConversions] = {
    {"HLS_RGB", kF, kB, walk<float, UCHAR, hls_to_rgb>},
    {"HSV_RGB", kF, kB, walk<float, UCHAR, hsv_to_rgb>},
    {"YUV_RGB", kF, kB, walk<float, UCHAR, linear_to_rgb<kYuvRgb>>},
    {"YIQ_RGB", kF, kB, walk<float, UCHAR, linear_to_rgb<kYiqRgb>>},
    {"YPBPR_RGB", kF, kB, walk<float, UCHAR, linear_to_rgb<kYpbprRgb>>},
    {"YCBCR_RGB", kB, kB, walk<UCHAR, UCHAR, ycbcr_to_rgb>},
    {"RGB_HLS", kB, kF, walk<UCHAR, float, rgb_to_hls>},
    {"RGB_HSV", kB, kF, walk<UCHAR, float, rgb_to_hsv>},
    {"RGB_YUV", kB, kF, walk<UCHAR, float, rgb_to_linear<kRgbYuv>>},
    {"RGB_YIQ", kB, kF, walk<UCHAR, float, rgb_to_linear<kRgbYiq>>},
    {"RGB_YPBPR", kB, kF, walk<UCHAR, float, rgb_to_linear<kRgbYpbpr>>},
    {"RGB_YCBCR", kB, kB, walk<UCHAR, UCHAR, rgb_to_ycbcr>},
};

// ---- COLOR_CONVERT -------------------------------------------------------

struct ConvertKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Element i belongs to the conversion with code i + 1, in the order of kConversions.
  JIX_LONG conversion[kColorConversions];
  JIX_LONG interleave;
};

void *conversion_field(int i) {
  // Gives a byte offset into ConvertKw dressed as a pointer, as the keyword table's last field
  // expects; it must not be dereferenced.
  return reinterpret_cast<void *>(offsetof(ConvertKw, conversion) + static_cast<size_t>(i) * sizeof(JIX_LONG));
}

// The keywords: one per conversion, then INTERLEAVE.
struct ConvertKeywordTable {
  // The two extra items are INTERLEAVE and the entry with a null name that ends the list.
  JIX_KW_ITEM items[kColorConversions + 2];
  ConvertKeywordTable() : items{} {
    for (int i = 0; i < kColorConversions; ++i)
      items[i] = {kConversions[i].keyword, JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, conversion_field(i)};
    items[kColorConversions] = {"INTERLEAVE", JIX_TYP_LONG, 1,
                                JIX_KW_ZERO,  nullptr,      JIX_KW_OFFSET(ConvertKw, interleave)};
    items[kColorConversions + 1] = {nullptr, 0, 0, 0, nullptr, nullptr};
  }
};

// The code of the one conversion keyword set; -125 for none, -122 naming
// them for more than one.
int conversion_code(const ConvertKw &kw) {
  std::vector<int> given;
  for (int i = 0; i < kColorConversions; ++i)
    if (kw.conversion[i]) given.push_back(i);
  if (given.empty()) JIX_Message(JIX_M_KEYWORD_REQ, MSG_LONGJMP);
  if (given.size() > 1) {
    // Joins the names as a phrase: with three set, the result reads "HLS_RGB, YIQ_RGB and
    // RGB_HSV".
    std::string names = kConversions[given[0]].keyword;
    for (size_t k = 1; k < given.size(); ++k)
      names += std::string(k + 1 == given.size() ? " and " : ", ") + kConversions[given[k]].keyword;
    JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, names.c_str());
  }
  return given[0] + 1;
}

// v converted to type (held by temps when a new temporary): an undefined
// value, a file variable, a type other than the simple ones and a string are
// refused.
JIX_VPTR checked_input(JIX_VPTR v, int type, Temps &temps) {
  JIX_MEMINT n;
  char *data;
  // Called for its checks; the count and pointer it returns are not used.
  JIX_VarGetData(v, &n, &data, 1);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  // When no conversion was needed, c is the caller's own variable and must not be handed to temps.
  return c == v ? v : temps.own(c);
}

char *data_of(JIX_VPTR v) {
  JIX_MEMINT n;
  char *data;
  JIX_VarGetData(v, &n, &data, 0);
  return data;
}

// COLOR_CONVERT, i0, i1, i2, o0, o1, o2.
void convert_separate(const ColorConversionInfo &conv, JIX_VPTR argv[]) {
  Temps temps;
  JIX_VPTR in[3];
  for (int k = 0; k < 3; ++k) {
    in[k] = checked_input(argv[k], conv.in_type, temps);
    // Element counts are compared, not shapes: a [2, 6] array passes beside a vector of 12.
    if (k && var_count(in[k]) != var_count(in[0]))
      JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(var_count(in[0])), JIX_VarName(argv[k]));
  }
  const JIX_MEMINT n = var_count(in[0]);
  JIX_VPTR out[3];
  for (JIX_VPTR &o : out) {
    // A single element gives scalar outputs, even when the input was a one-element array;
    // otherwise the outputs take the dimensions of the first input.
    if (n == 1) {
      o = temps.own(JIX_Gettmp());
      o->type = static_cast<UCHAR>(conv.out_type);
      o->value = JIX_ALLTYPES{};
    } else {
      const JIX_ARRAY *a = in[0]->value.arr;
      JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
      std::copy(a->dim, a->dim + a->n_dim, dims);
      JIX_MakeTempArray(conv.out_type, a->n_dim, dims, JIX_ARR_FILL_NONE, &o);
      temps.own(o);
    }
  }
  const void *const src[3] = {data_of(in[0]), data_of(in[1]), data_of(in[2])};
  void *const dst[3] = {data_of(out[0]), data_of(out[1]), data_of(out[2])};
  conv.kernel(src, dst, ColorWalk{n, 1, 1, 0});
  // The outputs are stored after the kernel has finished, so the same variables can be given as
  // inputs and outputs.
  for (int k = 0; k < 3; ++k) JIX_VarCopy(temps.release(out[k]), argv[3 + k]);
}

// The text naming the shape an image with n_dim dimensions must have.
const char *image_shape(int n_dim, JIX_LONG interleave) {
  // The index is not checked here, so interleave must already be known to lie below n_dim;
  // convert_image tests that first.
  static const char *const kTwo[] = {"[3, n]", "[n, 3]"};
  static const char *const kThree[] = {"[3, m, n]", "[m, 3, n]", "[m, n, 3]"};
  return n_dim == 2 ? kTwo[interleave] : kThree[interleave];
}

// COLOR_CONVERT, image, result.
void convert_image(const ColorConversionInfo &conv, JIX_LONG interleave, JIX_VPTR image, JIX_VPTR result) {
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  Temps temps;
  JIX_VPTR in = checked_input(image, conv.in_type, temps);
  const JIX_ARRAY *a = image->value.arr;
  const int n_dim = a->n_dim;
  if (n_dim != 2 && n_dim != 3) JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "2D or 3D", JIX_VarName(image));
  if (interleave < 0 || interleave >= n_dim) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "INTERLEAVE");
  // Two different mistakes are told apart: no dimension of 3 is blamed on the image, while a 3 in
  // another place, such as [3, 100] with INTERLEAVE 1, is blamed on the keyword just below.
  if (std::none_of(a->dim, a->dim + n_dim, [](JIX_MEMINT d) { return d == 3; }))
    JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, image_shape(n_dim, interleave), JIX_VarName(image));
  if (a->dim[interleave] != 3) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "INTERLEAVE");

  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  std::copy(a->dim, a->dim + n_dim, dims);
  // A 2D image counts as having a third dimension of 1, so [3, n] and [n, 3] go through the same
  // cases as the 3D shapes.
  const JIX_MEMINT d0 = dims[0], d1 = dims[1], d2 = n_dim == 3 ? dims[2] : 1;
  JIX_MEMINT plane;  // offset between the components
  ColorWalk w{};
  switch (interleave) {
    case 0:  // pixel interleaved, [3, m, n]
      plane = 1;
      w = {d1, d2, 3, 0};
      break;
    case 1:  // line interleaved, [m, 3, n]
      plane = d0;
      // After d0 elements k stands on the next component's line, and 2 * d0 more skips the other
      // two. For [4, 3, 5] the first row uses k = 0 to 3 and the second starts at 4 + 8 = 12.
      w = {d0, d2, 1, 2 * d0};
      break;
    default:  // image interleaved, [m, n, 3]
      plane = d0 * d1;
      w = {d0, d1, 1, 0};
      break;
  }

  JIX_VPTR out = nullptr;
  JIX_MakeTempArray(conv.out_type, n_dim, dims, JIX_ARR_FILL_NONE, &out);
  temps.own(out);
  const size_t in_size = conv.in_type == JIX_TYP_BYTE ? 1 : sizeof(float);
  const size_t out_size = conv.out_type == JIX_TYP_BYTE ? 1 : sizeof(float);
  const char *src = data_of(in);
  char *dst = data_of(out);
  // plane counts elements but the pointers are char, hence the sizes. With a plane of 100, float
  // input components start at bytes 0, 400 and 800, and byte outputs at 0, 100 and 200.
  const void *const c[3] = {src, src + plane * in_size, src + 2 * plane * in_size};
  void *const d[3] = {dst, dst + plane * out_size, dst + 2 * plane * out_size};
  conv.kernel(c, d, w);
  JIX_VarCopy(temps.release(out), result);
}

}  // namespace

// There is no range check; a code outside 1 to 12 would read past the table.
const ColorConversionInfo &color_conversion(int code) { return kConversions[code - 1]; }

void pro_color_convert(int argc, JIX_VPTR argv[], char *argk) {
  static const ConvertKeywordTable table;
  KwScope<ConvertKw> k;
  // At least one element, so that the vector has storage even when argc is 0.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 1)));
  const int n = JIX_KWProcessByOffset(argc, argv, argk, table.items, plain.data(), 1, &k.kw);
  if (n != 2 && n != 6) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  const ColorConversionInfo &conv = color_conversion(conversion_code(k.kw));
  if (n == 6)
    convert_separate(conv, plain.data());
  else
    convert_image(conv, k.kw.interleave, plain[0], plain[1]);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_RgbToHsv(UCHAR *red, UCHAR *green, UCHAR *blue, float *hue, float *saturation, float *value, int n) {
  const void *const in[3] = {red, green, blue};
  void *const out[3] = {hue, saturation, value};
  // The arrays are walked as one row of n elements, each needing room for n; n of 0 or less does
  // nothing.
  color_conversion(kRgbToHsv).kernel(in, out, ColorWalk{n, 1, 1, 0});
}

void JIX_RgbToHls(UCHAR *red, UCHAR *green, UCHAR *blue, float *hue, float *lightness, float *saturation, int n) {
  const void *const in[3] = {red, green, blue};
  // Lightness is the second output here, where the HSV conversion has saturation; the order must
  // match what rgb_to_hls writes.
  void *const out[3] = {hue, lightness, saturation};
  color_conversion(kRgbToHls).kernel(in, out, ColorWalk{n, 1, 1, 0});
}

}  // extern "C"
