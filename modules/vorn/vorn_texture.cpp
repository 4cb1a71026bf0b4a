// Moving-window texture statistics of an image, and the class-majority
// filter of a class image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vorn_module.hpp"

namespace jixvorn {

// ---- VORN_TEXTURE_STATISTICS ----------------------------------------------------

namespace {

// Computes a value per pixel from a moving window: up to five statistics of an image, or the
// commonest or rarest class around pixels of listed classes. The statistics routine makes its own
// output and work arrays, and passes the window's values to the language's histogram when entropy
// is asked for. The class filter works in arrays the caller supplies, checked before the first
// pixel. At the border the two differ: the statistics leave a margin of zeros where the window
// does not fit, the filter repeats the edge pixels.
struct TextureKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_INT entropy, mean, range, skew, variance;
  JIX_VPTR mask;
};
const JIX_KW_ITEM kTextureKw[] = {
    {"ENTROPY", JIX_TYP_INT, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, entropy)},
    {"MASK_PTR", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, mask)},
    {"MEAN", JIX_TYP_INT, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, mean)},
    {"RANGE", JIX_TYP_INT, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, range)},
    {"SKEW", JIX_TYP_INT, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, skew)},
    {"VARIANCE", JIX_TYP_INT, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TextureKw, variance)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

JIX_LONG scalar_as_long(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  return JIX_LongScalar(v);
}

// The entropy of a window as the calling application defines it: each
// nonzero bin's count is divided by the number of bins, not by the number
// of window values, so this is not the entropy of the window's value
// distribution. The histogram is the language's HISTOGRAM(values, NBINS=).
double window_entropy(JIX_VPTR values, JIX_VPTR nbins_var, JIX_LONG nbins) {
  static char argk[] = {0, 'N', 'B', 'I', 'N', 'S', 0};
  JIX_VPTR args[2] = {values, nbins_var};
  jixmod::Temp h(JIX_histogram(2, args, argk));
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(h.get(), JIX_TYP_LONG), h.get());
  JIX_VPTR l = conv.get() ? conv.get() : h.get();
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(l, &n, &data, 0);
  const auto *counts = reinterpret_cast<const JIX_LONG *>(data);
  double e = 0;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (counts[i] != 0) {
      // Since the divisor is the bin count, the terms need not sum to 1 and the result can be
      // negative: counts 3 and 6 in 4 bins give 0.75 and 1.5, and an entropy of about -0.39. Empty
      // bins are skipped because 0 * log(0) is NaN.
      double pb = static_cast<double>(counts[i]) / static_cast<double>(nbins);
      e -= pb * std::log(pb);
    }
  return e;
}

}  // namespace

// Returns a DOUBLE array of columns, rows and one plane per keyword set. The planes come in the
// fixed order range, mean, variance, entropy, skew, whatever order the caller named them in.
JIX_VPTR VORN_TEXTURE_STATISTICS(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<TextureKw> kw;
  JIX_VPTR plain[4] = {nullptr, nullptr, nullptr, nullptr};
  kw.process(argc, argv, argk, kTextureKw, 1, plain);
  JIX_VPTR image = plain[0];
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(image, JIX_TYP_DOUBLE), image);
  JIX_VPTR dimage = conv.get() ? conv.get() : image;
  const JIX_LONG kx = scalar_as_long(plain[1]), ky = scalar_as_long(plain[2]), nbins = scalar_as_long(plain[3]);
  const JIX_ARRAY *a = dimage->value.arr;
  if (a->n_dim != 2) fail("Error: The passed in image data must be a 2 dimensional array.");
  const int64_t cols = a->dim[0], rows = a->dim[1];
  if (ky >= rows) fail("Error: Image row dimension is too small for the kernel y size.");
  if (kx >= cols) fail("Error: Image col dimension is too small for the kernel x size.");
  // A negative odd size passes this test, as its remainder is -1; the loop condition on kx and ky
  // then leaves the result all zero.
  if (kx % 2 == 0) fail("Error: Kx must be odd.");
  if (ky % 2 == 0) fail("Error: Ky must be odd.");
  const bool want_range = kw.range != 0, want_mean = kw.mean != 0, want_var = kw.variance != 0,
             want_ent = kw.entropy != 0, want_skew = kw.skew != 0;
  const int n_stats = want_range + want_mean + want_var + want_ent + want_skew;
  if (n_stats == 0) fail("Error: At least one keyword must be set: range, mean, variance, entropy, skew.");
  if (want_ent && nbins < 1) fail("Error: Number of bins must be greater than 0.");

  JIX_MEMINT dims[3] = {cols, rows, n_stats};
  JIX_VPTR out = nullptr;
  // The zero fill is the value of the margin and of masked pixels, which the loops below do not
  // write.
  double *result = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 3, dims, JIX_ARR_FILL_ZERO, &out));
  // hold owns the result while later steps can still unwind, such as a MASK_PTR that is not an
  // array; release hands it to the caller at the end.
  jixmod::Temp hold(out);
  const int64_t hx = kx / 2, hy = ky / 2;  // kx, ky are odd; negative ones leave no pixel
  const int64_t nwin = window_count(kx, ky);
  // The window values as a DOUBLE array for HISTOGRAM, and the bin count.
  jixmod::Temp values;
  double *vals = nullptr;
  // vals stays null when neither entropy nor skew is wanted, and the window loop uses that to skip
  // storing the values.
  if ((want_ent || want_skew) && nwin > 0) {
    JIX_VPTR v = nullptr;
    vals = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, nwin, JIX_ARR_FILL_ZERO, &v));
    values = jixmod::Temp(v);
  }
  jixmod::Temp nbins_var(JIX_GettmpLong(nbins));
  std::vector<UCHAR> mask;
  if (kw.mask) {
    if (!(kw.mask->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.mask, MSG_LONGJMP);
    jixmod::Temp mconv = jixmod::Temp::if_temp(JIX_VarTypeConvert(kw.mask, JIX_TYP_LONG), kw.mask);
    JIX_VPTR m = mconv.get() ? mconv.get() : kw.mask;
    // The list of subscripts becomes one byte per pixel, so the loop tests a pixel in one step
    // however long the list is. An empty vector means that no mask was given.
    mask.assign(static_cast<size_t>(cols * rows), 0);
    const auto *e = reinterpret_cast<const JIX_LONG *>(m->value.arr->data);
    // Subscripts outside the image mark nothing.
    for (JIX_MEMINT i = 0; i < m->value.arr->n_elts; ++i)
      if (e[i] != -1 && e[i] >= 0 && e[i] < cols * rows) mask[static_cast<size_t>(e[i])] = 1;
  }
  const double *img = reinterpret_cast<const double *>(a->data);
  const double n = static_cast<double>(kx) * static_cast<double>(ky);
  const int64_t plane = cols * rows;
  // The window must fit whole: with 5 columns and kx = 3, x runs from 1 to 3.
  for (int64_t y = hy; kx >= 1 && ky >= 1 && y < rows - hy; ++y) {
    for (int64_t x = hx; x < cols - hx; ++x) {
      const int64_t at = y * cols + x;
      // A masked pixel is skipped as a centre, but its value still counts in its neighbours'
      // windows.
      if (!mask.empty() && mask[static_cast<size_t>(at)]) continue;
      double mx = -1e34, mn = 1e34, sum = 0, sumsq = 0;
      int64_t k = 0;
      for (int64_t yy = y - hy; yy <= y + hy; ++yy)
        for (int64_t xx = x - hx; xx <= x + hx; ++xx) {
          double v = img[yy * cols + xx];
          mx = std::max(mx, v);
          mn = std::min(mn, v);
          sum += v;
          if (want_var || want_skew) sumsq += v * v;
          if (vals) vals[k++] = v;
        }
      double mean = 0, variance = 0, entropy = 0, skew = 0;
      if (want_mean || want_var || want_skew) mean = sum / n;
      // The sample variance from running sums: 1, 2, 3 give a sum of 6, a mean of 2 and a sum of
      // squares of 14, so (14 - 12) / 2 = 1.
      if (want_var || want_skew) variance = (sumsq - mean * sum) / (n - 1);
      // A constant window keeps entropy 0 without calling the histogram. Otherwise the histogram
      // reads the array that vals has just refilled in place.
      if (want_ent && mn != mx) entropy = window_entropy(values.get(), nbins_var.get(), nbins);
      if (want_skew) {
        double s3 = 0;
        for (int64_t i = 0; i < nwin; ++i) {
          double d = vals[i] - mean;
          s3 += d * d * d;
        }
        // The deviation uses n - 1 but the mean of the cubes uses n. For 1, 1, 4 the variance is 3
        // and s3 is 6, so the skew is 6 / (5.196 * 3), about 0.385.
        if (variance != 0) skew = s3 / (std::pow(std::sqrt(variance), 3) * n);
      }
      int q = 0;
      // q advances just for the statistics asked for, so the planes have no gaps: with MEAN and
      // SKEW alone, skew is plane 1. The order here fixes the plane order of the result.
      if (want_range) result[q++ * plane + at] = mx - mn;
      if (want_mean) result[q++ * plane + at] = mean;
      if (want_var) result[q++ * plane + at] = variance;
      if (want_ent) result[q++ * plane + at] = entropy;
      if (want_skew) result[q++ * plane + at] = skew;
    }
  }
  return hold.release();
}

// ---- VORN_CLASS_MAJORITY -------------------------------------------------------------

namespace {

float float_of(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  JIX_VPTR f = JIX_CvtFlt(1, &v);
  // The conversion can hand back v itself, which must not be freed here; made takes f only when it
  // is a new variable, and the value is read before made goes.
  jixmod::Temp made = jixmod::Temp::if_temp(f, v);
  return f->value.f;
}

}  // namespace

// Copies pixels whose class is not listed in argument 2 and replaces the others by a class from
// their window. Rule 0 takes the class with the highest count, any other rule the lowest. The
// arrays values, distinct and counts are scratch space, refilled for each listed pixel.
void VORN_CLASS_MAJORITY(int argc, JIX_VPTR argv[], char *) {
  const int32_t ns = long_arg(argv[8]), nl = long_arg(argv[9]), kx = long_arg(argv[10]), ky = long_arg(argv[11]);
  const int64_t npix = std::max<int64_t>(int64_t{ns} * nl, 0);
  const int64_t w = window_count(kx, ky);
  const int32_t n_change = long_arg(argv[2]);
  const int32_t *image = array_of<int32_t>(argv[0], 1, JIX_TYP_LONG, npix, "ns*nl");
  const int32_t *change =
      array_of<int32_t>(argv[1], 2, JIX_TYP_LONG, std::max(n_change, 0), "the count of argument 3");
  int32_t *result = array_of<int32_t>(argv[3], 4, JIX_TYP_LONG, npix, "ns*nl");
  int32_t *values = array_of<int32_t>(argv[4], 5, JIX_TYP_LONG, w, "kx*ky");
  int32_t *distinct = array_of<int32_t>(argv[5], 6, JIX_TYP_LONG, w, "kx*ky");
  uint32_t *counts = array_of<uint32_t>(argv[6], 7, 0, w, "kx*ky");
  const int32_t rule = long_arg(argv[7]);
  const uint32_t centre_weight = static_cast<uint32_t>(long_arg(argv[12]));

  UCHAR *progress = nullptr;
  const volatile UCHAR *abort_byte = nullptr;
  if (argc > 13) {
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(argv[13], &n, &data, 0);
    JIX_MEMINT bytes = (argv[13]->flags & JIX_VAR_ARRAY) ? argv[13]->value.arr->arr_len : 0;
    // Four bytes are needed for the float written after each pixel. A scalar leaves bytes at 0 and
    // is refused here too.
    if (bytes < 4) fail("Error: Argument 14 must be an array of at least 4 bytes.");
    progress = reinterpret_cast<UCHAR *>(data);
    // The abort flag lives in memory the caller may write while this runs.
    if (n == 1034)
      abort_byte = progress + 1033;
    else if (n == 4241)
      abort_byte = progress + 4240;
  }
  float start = 0, end = 100;
  if (argc > 14) start = float_of(argv[14]);
  if (argc > 15) end = float_of(argv[15]);

  // An even window reaches one further towards the start: a size of 4 spans -2 to 1, a size of 3
  // spans -1 to 1. A size of 0 spans 0 to -1, which is empty, in step with window_count.
  const int64_t dy0 = -floor_div2(ky), dy1 = floor_div2(ky - 1);
  const int64_t dx0 = -floor_div2(kx), dx1 = floor_div2(kx - 1);
  int64_t done = 0;
  for (int64_t y = 0; y < nl; ++y) {
    for (int64_t x = 0; x < ns; ++x) {
      // Stopping here leaves this pixel and the later ones in result as the caller passed them.
      if (abort_byte && *abort_byte != 0) return;
      const int64_t at = y * ns + x;
      const int32_t v = image[at];
      bool listed = false;
      for (int32_t i = 0; i < n_change && !listed; ++i) listed = change[i] == v;
      if (!listed) {
        result[at] = v;
      } else {
        int64_t nw = 0;
        for (int64_t dy = dy0; dy <= dy1; ++dy) {
          // Clamping repeats the edge pixels, so nw reaches exactly kx*ky, the length checked for
          // the scratch arrays.
          const int64_t yy = std::clamp<int64_t>(y + dy, 0, nl - 1);
          for (int64_t dx = dx0; dx <= dx1; ++dx)
            values[nw++] = image[yy * ns + std::clamp<int64_t>(x + dx, 0, ns - 1)];
        }
        int64_t nd = 0;
        for (int64_t k = 0; k < nw; ++k) {
          int64_t d = 0;
          while (d < nd && distinct[d] != values[k]) ++d;
          if (d < nd) {
            ++counts[d];
          } else {
            distinct[nd] = values[k];
            // The extra weight is added once, when the pixel's own class is first met: seen 3
            // times with a weight of 2, it counts 5.
            counts[nd] = values[k] == v ? centre_weight + 1 : 1;
            ++nd;
          }
        }
        int64_t best = 0;
        for (int64_t d = 0; d < nd; ++d) {
          bool better = rule == 0 ? counts[d] > counts[best] : counts[d] < counts[best];
          // A tie goes to the pixel's own class if it is among the tied; otherwise the class met
          // first in the window stays.
          if (better || (counts[d] == counts[best] && distinct[d] == v)) best = d;
        }
        result[at] = nd > 0 ? distinct[best] : v;
      }
      ++done;
      if (progress) {
        float p = (end - start) * static_cast<float>(done) / static_cast<float>(npix) + start;
        // Copied as bytes, since a byte array need not be aligned for a float.
        std::memcpy(progress, &p, sizeof p);
      }
    }
  }
}

}  // namespace jixvorn
