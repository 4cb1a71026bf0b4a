// IMAGE_STATISTICS: count, sums, mean, variance, standard deviation and
// extremes of an array's elements, selected, weighted or grouped by a mask,
// optionally through a lookup table and with channels along the first
// dimension.
#include "image/image_stats.hpp"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Turns one array into summary numbers in a single pass. The keyword table fills a StatsKw by
// field offset, and the procedure then checks the operands and outputs before it reads an element.
// Each pixel that counts feeds its elements, read as doubles, to a Totals record: one shared
// record normally, or one per mask value in labelled mode. After the pass the records are turned
// into scalars or into vectors indexed by label. Type errors are worked out before the pass but
// raised inside it, at the first pixel that counts.
struct StatsKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int background_given;
  float background;
  int labeled;
  int vector;
  int weighted;
  JIX_VPTR lut;
  JIX_VPTR mask;
  JIX_VPTR minimum;
  JIX_VPTR maximum;
  JIX_VPTR data_sum;
  JIX_VPTR weight_sum;
  JIX_VPTR sum_of_squares;
  JIX_VPTR mean;
  JIX_VPTR variance;
  JIX_VPTR stddev;
  JIX_VPTR count;
};

// The field is zeroed first, so an output keyword the caller leaves out stays null; check_output
// and the store helpers rely on that to skip it.
#define OUT_KW(name, field) \
  { name, 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, field) }
// Rows ascend by character code, which puts WEIGHTED before WEIGHT_SUM because 'E' sorts below
// '_'. A new row should keep that order.
const JIX_KW_ITEM kStatsKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BACKGROUND", JIX_TYP_FLOAT, 1, 0, JIX_KW_OFFSET(StatsKw, background_given),
     JIX_KW_OFFSET(StatsKw, background)},
    OUT_KW("COUNT", count),
    OUT_KW("DATA_SUM", data_sum),
    {"LABELED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, labeled)},
    {"LUT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, lut)},
    {"MASK", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, mask)},
    OUT_KW("MAXIMUM", maximum),
    OUT_KW("MEAN", mean),
    OUT_KW("MINIMUM", minimum),
    OUT_KW("STDDEV", stddev),
    OUT_KW("SUM_OF_SQUARES", sum_of_squares),
    OUT_KW("VARIANCE", variance),
    {"VECTOR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, vector)},
    {"WEIGHTED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(StatsKw, weighted)},
    OUT_KW("WEIGHT_SUM", weight_sum),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef OUT_KW

// Exactly the types that element() can read; another type must be rejected before it gets there.
bool plain_type(int t) {
  return t == JIX_TYP_BYTE || t == JIX_TYP_INT || t == JIX_TYP_LONG || t == JIX_TYP_FLOAT || t == JIX_TYP_DOUBLE ||
         t == JIX_TYP_UINT || t == JIX_TYP_ULONG;
}
bool index_type(int t) {
  return t == JIX_TYP_BYTE || t == JIX_TYP_INT || t == JIX_TYP_LONG || t == JIX_TYP_UINT || t == JIX_TYP_ULONG;
}

// Element i of data of a plain type, as a double.
double element(const UCHAR *data, int type, JIX_MEMINT i) {
  switch (type) {
    case JIX_TYP_BYTE: return data[i];
    case JIX_TYP_INT: return reinterpret_cast<const int16_t *>(data)[i];
    case JIX_TYP_LONG: return reinterpret_cast<const JIX_LONG *>(data)[i];
    case JIX_TYP_FLOAT: return reinterpret_cast<const float *>(data)[i];
    case JIX_TYP_DOUBLE: return reinterpret_cast<const double *>(data)[i];
    // ULONG is read by the default branch, so an unchecked type would be read as ULONG too.
    case JIX_TYP_UINT: return reinterpret_cast<const uint16_t *>(data)[i];
    default: return reinterpret_cast<const JIX_ULONG *>(data)[i];
  }
}

// The message of a data or LUT type that cannot be counted (0 when it can).
int type_error(int data_type, const JIX_VPTR lut, const char **what) {
  *what = "DATA/LUT";
  if (!lut) return plain_type(data_type) ? 0 : JIX_M_IMGSTATS_ISBADTYPE;
  // Floating data cannot index a table. This is tested ahead of index_type so that it gets its own
  // message and not the general bad-type one.
  if (data_type == JIX_TYP_FLOAT || data_type == JIX_TYP_DOUBLE) return JIX_M_IMGSTATS_ISLUTNONINT;
  if (!index_type(data_type)) {
    *what = "DATA";
    return JIX_M_IMGSTATS_ISBADTYPE;
  }
  return plain_type(lut->type) ? 0 : JIX_M_IMGSTATS_ISBADTYPE;
}

// Totals of one group of values.
struct Totals {
  bool present = false;
  float min = 0, max = 0;
  double s1 = 0, s2 = 0;
  uint64_t n = 0;
  float weights = 0;

  // Extremes are compared in single precision, while the sums take the unrounded double. The first
  // value sets both extremes, so the initial zeros never compete with the data.
  void add(double value, float weight) {
    const float f = static_cast<float>(value);
    if (!present) {
      min = max = f;
      present = true;
    } else if (f < min) {
      min = f;
    } else if (f > max) {
      max = f;
    }
    ++n;
    s1 += value;
    s2 += value * value;
    weights += weight;
  }
  float mean() const {
    // The sum is rounded to float before the division; label_mean rounds the count instead. The
    // two can differ in the last digits, so they are not interchangeable.
    return n ? static_cast<float>(static_cast<double>(static_cast<float>(s1)) / static_cast<double>(n)) : 0.0f;
  }
  // Mean of a labelled group: the sum over the count in single precision.
  float label_mean() const { return n ? static_cast<float>(s1 / static_cast<double>(static_cast<float>(n))) : 0.0f; }
  // Sample variance from the running sums, (n·s2 - s1²) / (n·(n - 1)). For 1, 2, 3: n = 3, s1 = 6,
  // s2 = 14, giving (42 - 36) / 6 = 1. Fewer than two values give 0, which also avoids dividing by
  // zero.
  float variance() const {
    if (n < 2) return 0.0f;
    const double dn = static_cast<double>(n);
    const double q = dn * s2 - s1 * s1;
    return static_cast<float>(q / ((dn - 1) * dn));
  }
  float stddev() const { return static_cast<float>(std::sqrt(static_cast<double>(variance()))); }
};

void check_output(JIX_VPTR v) {
  if (v && (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}

void store_float(JIX_VPTR v, float x) {
  if (v) JIX_StoreScalar(v, JIX_TYP_FLOAT, &x);
}

// A FLOAT (or, for COUNT, ULONG) vector of one entry per label into v.
template <class T, class F> void store_vector(JIX_VPTR v, int type, const std::vector<Totals> &t, F value) {
  if (!v) return;
  JIX_VPTR tmp = nullptr;
  T *out =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(t.size()), JIX_ARR_FILL_NONE, &tmp));
  for (size_t i = 0; i < t.size(); ++i) out[i] = value(t[i]);
  JIX_VarCopy(tmp, v);
}

// Lengthens the label totals; exhausted memory is the system's message.
void grow(std::vector<Totals> &groups, size_t length) {
  try {
    groups.resize(length);
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "image statistics labels");
  }
}

}  // namespace

void pro_image_statistics(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<StatsKw> k;
  StatsKw &kw = k.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kStatsKw, plain, 1, &kw);
  JIX_VPTR data = plain[0];
  if (!(data->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(data, MSG_LONGJMP);
  const JIX_ARRAY *da = data->value.arr;
  if (kw.lut) {
    if (!(kw.lut->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.lut, MSG_LONGJMP);
    if (kw.lut->value.arr->n_dim != 1) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 1, "LUT");
  }
  // The mask holds either labels or weights, so the two readings exclude each other.
  if (kw.labeled && (kw.weighted || kw.weight_sum)) JIX_Message(JIX_M_IMGSTATS_ISLABELWEIGHTS, MSG_LONGJMP);
  const JIX_MEMINT channels = kw.vector ? da->dim[0] : 1;
  nrdrv::Temps temps;
  JIX_VPTR mask = nullptr;
  if (kw.mask) {
    if (!(kw.mask->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.mask, MSG_LONGJMP);
    const JIX_ARRAY *ma = kw.mask->value.arr;
    // With VECTOR the mask has no channel dimension: data of [3, 100, 50] needs a mask of [100,
    // 50].
    const int skip = kw.vector ? 1 : 0;
    bool fits = ma->n_dim == da->n_dim - skip;
    for (int i = 0; fits && i < ma->n_dim; ++i) fits = ma->dim[i] == da->dim[i + skip];
    if (!fits) JIX_Message(JIX_M_IMGSTATS_ISBADMASKDIMS, MSG_LONGJMP);
    const int mtype = kw.labeled ? JIX_TYP_ULONG : kw.weighted ? JIX_TYP_UINT : JIX_TYP_BYTE;
    mask = JIX_VarTypeConvert(kw.mask, mtype);
    // The conversion can hand back the caller's own variable; only a new one may be owned as a
    // temporary.
    if (mask != kw.mask) temps.own(mask);
  }
  // All outputs are checked before the first is written, so a bad one leaves the others untouched.
  for (JIX_VPTR v : {kw.minimum, kw.maximum, kw.data_sum, kw.weight_sum, kw.sum_of_squares, kw.mean, kw.variance,
                     kw.stddev, kw.count})
    check_output(v);
  // Scalar outputs are zeroed ahead of the pass, so an error raised during it leaves zeros and not
  // old values.
  if (!kw.labeled) {
    for (JIX_VPTR v :
         {kw.minimum, kw.maximum, kw.data_sum, kw.weight_sum, kw.sum_of_squares, kw.mean, kw.variance, kw.stddev})
      store_float(v, 0.0f);
    if (kw.count) JIX_StoreScalarZero(kw.count, JIX_TYP_ULONG);
  }

  const JIX_MEMINT pixels = channels ? da->n_elts / channels : 0;
  const char *what = nullptr;
  const int bad_type = type_error(data->type, kw.lut, &what);
  const UCHAR *lut_data = kw.lut ? kw.lut->value.arr->data : nullptr;
  const JIX_MEMINT lut_n = kw.lut ? kw.lut->value.arr->n_elts : 0;
  const int lut_type = kw.lut ? kw.lut->type : 0;

  Totals one;
  std::vector<Totals> groups;
  // A first guess at the number of labels: a 512 x 512 image starts with 512 groups.
  if (kw.labeled) grow(groups, static_cast<size_t>(std::sqrt(static_cast<double>(da->n_elts))));
  size_t used = 0, growth = 1;
  for (JIX_MEMINT px = 0; px < pixels; ++px) {
    JIX_ULONG m = 1;
    if (mask) m = static_cast<JIX_ULONG>(element(mask->value.arr->data, mask->type, px));
    // Zero deselects a pixel only without LABELED; as a label it has its own group, entry 0.
    if (!kw.labeled && m == 0) continue;
    // Raised only here, so a mask that selects nothing gives zeros even for data of an unsupported
    // type.
    if (bad_type) JIX_Message(bad_type, MSG_LONGJMP, what);
    Totals *t = &one;
    if (kw.labeled) {
      if (m >= groups.size()) {
        // The slack doubles at each enlargement, so slowly rising labels do not resize every time.
        // If the first label past the end is 600, the vector gets 602 entries; the next
        // enlargement adds 4 to its label.
        growth *= 2;
        grow(groups, static_cast<size_t>(m) + growth);
      }
      if (m + 1 > used) used = m + 1;
      // Taken after any enlargement, since resizing can move the records.
      t = &groups[m];
    }
    for (JIX_MEMINT c = 0; c < channels; ++c) {
      const JIX_MEMINT i = px * channels + c;
      double value;
      if (lut_data) {
        const double index = element(da->data, data->type, i);
        // Signed data can be negative, so both ends are tested before the cast; a table of 256
        // entries accepts 0 to 255.
        if (index < 0 || index >= static_cast<double>(lut_n)) JIX_Message(JIX_M_IMGSTATS_ISLUTOUT, MSG_LONGJMP);
        value = element(lut_data, lut_type, static_cast<JIX_MEMINT>(index));
      } else {
        value = element(da->data, data->type, i);
      }
      // The product replaces the value in everything that follows, extremes and squares included:
      // value 3 with weight 2 adds 6 to s1 and 36 to s2.
      if (kw.weighted) value *= static_cast<double>(m);
      // Channels of a pixel are pooled in one record, so three channels raise the count by 3 and
      // add the mask value three times. Without a mask m is 1, and the weight sum equals the
      // count.
      t->add(value, static_cast<float>(m));
    }
  }

  if (!kw.labeled) {
    const float lo = one.n ? one.min : 0.0f, hi = one.n ? one.max : 0.0f;
    store_float(kw.minimum, lo);
    store_float(kw.maximum, hi);
    store_float(kw.data_sum, static_cast<float>(one.s1));
    store_float(kw.weight_sum, one.weights);
    store_float(kw.sum_of_squares, static_cast<float>(one.s2));
    store_float(kw.mean, one.mean());
    store_float(kw.variance, one.variance());
    store_float(kw.stddev, one.stddev());
    if (kw.count) {
      JIX_ULONG n = static_cast<JIX_ULONG>(one.n);
      JIX_StoreScalar(kw.count, JIX_TYP_ULONG, &n);
    }
    return;
  }
  // Cuts the slack down to the highest label seen plus one. Labels 0 and 3 alone give four
  // entries, with 1 and 2 reported as zeros.
  groups.resize(used);
  store_vector<float>(kw.minimum, JIX_TYP_FLOAT, groups, [](const Totals &t) { return t.present ? t.min : 0.0f; });
  store_vector<float>(kw.maximum, JIX_TYP_FLOAT, groups, [](const Totals &t) { return t.present ? t.max : 0.0f; });
  store_vector<float>(kw.data_sum, JIX_TYP_FLOAT, groups, [](const Totals &t) { return static_cast<float>(t.s1); });
  store_vector<float>(kw.sum_of_squares, JIX_TYP_FLOAT, groups,
                      [](const Totals &t) { return static_cast<float>(t.s2); });
  store_vector<float>(kw.mean, JIX_TYP_FLOAT, groups, [](const Totals &t) { return t.label_mean(); });
  store_vector<float>(kw.variance, JIX_TYP_FLOAT, groups, [](const Totals &t) { return t.variance(); });
  store_vector<float>(kw.stddev, JIX_TYP_FLOAT, groups, [](const Totals &t) { return t.stddev(); });
  store_vector<JIX_ULONG>(kw.count, JIX_TYP_ULONG, groups,
                          [](const Totals &t) { return static_cast<JIX_ULONG>(t.n); });
}

}  // namespace jix
