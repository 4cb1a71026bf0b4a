// Colour quantisation: COLOR_QUAN turns a true-colour image into colour
// indexes and a colour table, with an adaptive palette made by splitting
// boxes of the colour histogram (at the mean of the axis of largest variance
// or at the median of the axis of largest range), optional error diffusion,
// a uniform colour cube with Floyd-Steinberg dithering, or a translation
// table kept from an earlier call.
//
// Colours are binned into 32768 cells of five bits per component: cell =
// (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3). Channel 0 of a cell
// is its blue, 1 its green, 2 its red bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "dgraphics/color/color_tb.hpp"
#include "dgraphics/graphics.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

constexpr int kCells = 32768;

struct QuanKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG colors;
  JIX_LONG cube;
  JIX_LONG dither;
  JIX_VPTR error;
  JIX_VPTR get_translation;
  JIX_LONG map_all;
  JIX_VPTR translation;
  JIX_LONG variance;
};

const JIX_KW_ITEM kQuanKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"COLORS", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(QuanKw, colors)},
    {"CUBE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, cube)},
    {"DITHER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, dither)},
    {"ERROR", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, error)},
    {"GET_TRANSLATION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, get_translation)},
    {"MAP_ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, map_all)},
    {"TRANSLATION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(QuanKw, translation)},
    {"VARIANCE", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(QuanKw, variance)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The pixels: three component pointers walked width pixels a row, rows
// rows, pixel_stride apart within a row and line_stride between rows.
struct Pixels {
  const UCHAR *component[3];
  JIX_MEMINT width, rows;
  JIX_MEMINT pixel_stride, line_stride;

  template <class F> void each(F &&f) const {
    for (JIX_MEMINT y = 0; y < rows; ++y) {
      const JIX_MEMINT row = y * line_stride;
      for (JIX_MEMINT x = 0; x < width; ++x) {
        const JIX_MEMINT at = row + x * pixel_stride;
        f(x, y * width + x, component[0][at], component[1][at], component[2][at]);
      }
    }
  }
};

int cell_of(int r, int g, int b) { return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3); }
int channel(int cell, int k) { return (cell >> (5 * k)) & 31; }

// A box of the histogram: a range of the colour list and its statistics.
struct Box {
  int first, last;
  JIX_LONG64 count;
  float spread;
  int min[3], max[3];
  int mean[3];  // 5-bit while splitting, 8-bit in the finished palette
  int axis;
};

class Palette {
 public:
  Palette(std::vector<uint32_t> &counts, std::vector<int> &list, bool variance)
      : counts_(counts), list_(list), variance_(variance) {}

  // The statistics of box b over its cells.
  void statistics(Box &b) const {
    double s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
    b.count = 0;
    for (int k = 0; k < 3; ++k) b.min[k] = 31, b.max[k] = 0;
    for (int p = b.first; p <= b.last; ++p) {
      const int cell = list_[static_cast<size_t>(p)];
      const double c = counts_[static_cast<size_t>(cell)];
      b.count += counts_[static_cast<size_t>(cell)];
      for (int k = 0; k < 3; ++k) {
        const int v = channel(cell, k);
        b.min[k] = std::min(b.min[k], v);
        b.max[k] = std::max(b.max[k], v);
        s1[k] += c * v;
        s2[k] += c * v * v;
      }
    }
    double var[3] = {0, 0, 0};
    b.spread = 0;
    for (int k = 0; k < 3; ++k) {
      const float v = static_cast<float>(s2[k]) -
                      static_cast<float>(s1[k]) * static_cast<float>(s1[k]) / static_cast<float>(b.count);
      // Truncated to an unsigned 32-bit value; float rounding can make it a
      // little negative, a huge box can exceed the range.
      var[k] = v > 0 ? (v < 4294967040.0f ? static_cast<double>(static_cast<uint32_t>(v)) : 4294967040.0) : 0.0;
      b.mean[k] = static_cast<int>(static_cast<JIX_LONG64>(s1[k]) / b.count);
      b.spread += static_cast<float>(var[k]);
    }
    if (variance_) {
      b.axis = var[0] > var[1] ? 0 : 1;
      if (var[2] > var[b.axis]) b.axis = 2;
    } else {
      const int range[3] = {b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]};
      b.axis = range[0] >= range[1] ? 0 : 1;
      if (range[2] >= range[b.axis]) b.axis = 2;
    }
  }

  // Sorts box b's range of the colour list by its axis (stable, 32 buckets)
  // and returns where its upper part starts.
  int split_position(const Box &b) {
    const int axis = b.axis;
    std::array<int, 33> start{};
    for (int p = b.first; p <= b.last; ++p)
      ++start[static_cast<size_t>(channel(list_[static_cast<size_t>(p)], axis)) + 1];
    for (int k = 0; k < 32; ++k) start[static_cast<size_t>(k) + 1] += start[static_cast<size_t>(k)];
    std::vector<int> sorted(static_cast<size_t>(b.last - b.first + 1));
    for (int p = b.first; p <= b.last; ++p) {
      const int cell = list_[static_cast<size_t>(p)];
      sorted[static_cast<size_t>(start[static_cast<size_t>(channel(cell, axis))]++)] = cell;
    }
    std::copy(sorted.begin(), sorted.end(), list_.begin() + b.first);
    if (variance_) {
      for (int p = b.first + 1; p <= b.last; ++p)
        if (channel(list_[static_cast<size_t>(p)], axis) > b.mean[axis]) return p;
      return b.last;
    }
    const JIX_LONG64 half = b.count / 2;
    JIX_LONG64 sum = 0;
    int p = b.first;
    while (p <= b.last && sum < half) sum += counts_[static_cast<size_t>(list_[static_cast<size_t>(p++)])];
    return std::clamp(p, b.first + 1, b.last);
  }

  // Splits the box of the whole list until there are `size` boxes or none
  // can be split.
  std::vector<Box> boxes(int n, int size) {
    std::vector<Box> box(static_cast<size_t>(size));
    box[0].first = 0;
    box[0].last = n - 1;
    statistics(box[0]);
    int pos = 0, open = 1, done = 0;
    while (open + done < size && open > 0) {
      Box &b = box[static_cast<size_t>(pos)];
      if (b.first == b.last) {
        ++pos;
        ++done;
        --open;
        continue;
      }
      const int s = split_position(b);
      Box &added = box[static_cast<size_t>(pos + open)];
      added.first = s;
      added.last = b.last;
      b.last = s - 1;
      statistics(b);
      statistics(added);
      for (int i = 0; i < open; ++i) {
        Box &here = box[static_cast<size_t>(pos + i)];
        if (here.count < box[static_cast<size_t>(pos + i + 1)].count)
          std::swap(here, box[static_cast<size_t>(pos + i + 1)]);
        if (here.count < added.count) std::swap(here, added);
      }
      ++open;
    }
    return box;
  }

 private:
  std::vector<uint32_t> &counts_;
  std::vector<int> &list_;
  bool variance_;
};

// The adaptive palette: builds the boxes, fills the translation table (cell
// to index) and the colour table, and returns the quantisation error.
struct Adaptive {
  std::vector<Box> box;
  double error = 0;
};

Adaptive build_palette(const Pixels &px, bool map_all, bool variance, int colors, int16_t *table,
                       UCHAR *const rgb[3]) {
  std::vector<uint32_t> counts(kCells, map_all ? 1u : 0u);
  // Full 32-bit counts, so that the boxes weigh large images correctly; a
  // cell stops at the top of the range rather than wrap.
  px.each([&](JIX_MEMINT, JIX_MEMINT, int r, int g, int b) {
    uint32_t &c = counts[static_cast<size_t>(cell_of(r, g, b))];
    if (c != UINT32_MAX) ++c;
  });
  std::vector<int> list;
  for (int c = 0; c < kCells; ++c)
    if (counts[static_cast<size_t>(c)]) list.push_back(c);
  const int n = static_cast<int>(list.size());
  Palette palette(counts, list, variance);
  Adaptive out;
  out.box = palette.boxes(n, std::min(colors, n));
  for (size_t i = 0; i < out.box.size(); ++i) {
    Box &b = out.box[i];
    double n_px = 0, s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
    for (int p = b.first; p <= b.last; ++p) {
      const int cell = list[static_cast<size_t>(p)];
      const double c = counts[static_cast<size_t>(cell)];
      n_px += c;
      for (int k = 0; k < 3; ++k) {
        const double v = channel(cell, k);
        s1[k] += c * v;
        s2[k] += c * v * v;
      }
      table[cell] = static_cast<int16_t>(i);
    }
    const auto big_n = static_cast<JIX_LONG64>(n_px);
    for (int k = 0; k < 3; ++k) {
      b.mean[k] = static_cast<int>((big_n / 2 + 8 * static_cast<JIX_LONG64>(s1[k])) / big_n);
      out.error += s2[k] - s1[k] * s1[k] / n_px;
    }
    for (int k = 0; k < 3; ++k) rgb[k][i] = static_cast<UCHAR>(b.mean[2 - k]);
  }
  return out;
}

// Error diffusion with the adaptive palette: 3/8 of a pixel's error to the
// next pixel, 3/8 below and 1/4 below to the right. The nearest palette entry
// of each cell met is kept in a cache of its own, so the translation table
// stays the undithered one.
void dither_adaptive(const Pixels &px, const std::vector<Box> &box, UCHAR *out) {
  std::vector<int> cache(kCells, 0);
  for (size_t i = 0; i < box.size(); ++i)
    cache[static_cast<size_t>(cell_of(box[i].mean[2], box[i].mean[1], box[i].mean[0]))] = static_cast<int>(i) + 1;
  std::vector<int> error[3];
  for (auto &e : error) e.assign(static_cast<size_t>(px.width) + 1, 0);
  int carry[3] = {0, 0, 0};
  const auto last = static_cast<size_t>(px.width);
  px.each([&](JIX_MEMINT x, JIX_MEMINT at, int r, int g, int b) {
    if (x == 0) {
      // The element past the row only collects what the last pixel sends
      // right; cleared so that it cannot grow over many rows.
      for (int k = 0; k < 3; ++k) carry[k] = 0, error[k][last] = 0;
    }
    const auto ux = static_cast<size_t>(x);
    int v[3] = {r, g, b};  // red, green, blue
    for (int k = 0; k < 3; ++k) v[k] = std::clamp(v[k] + error[k][ux], 0, 255);
    int &entry = cache[static_cast<size_t>(cell_of(v[0], v[1], v[2]))];
    if (entry == 0) {
      long best = 1L << 30;
      for (size_t i = 0; i < box.size(); ++i) {
        long d = 0;
        for (int k = 0; k < 3; ++k) {
          const long diff = v[k] - box[i].mean[2 - k];
          d += diff * diff;
        }
        if (d < best) best = d, entry = static_cast<int>(i) + 1;
      }
    }
    const Box &chosen = box[static_cast<size_t>(entry - 1)];
    out[at] = static_cast<UCHAR>(entry - 1);
    for (int k = 0; k < 3; ++k) {
      const int diff = v[k] - chosen.mean[2 - k];
      const int t = diff * 3 / 8;
      error[k][ux + 1] += t;
      error[k][ux] = carry[k] + t;
      carry[k] = diff / 4;
    }
  });
}

// The uniform cube of c levels per component with Floyd-Steinberg dithering.
void cube_path(const Pixels &px, int c, UCHAR *const rgb[3], UCHAR *out) {
  std::vector<int> level(static_cast<size_t>(c));
  for (int i = 0; i < c; ++i) level[static_cast<size_t>(i)] = i * 255 / (c - 1);
  for (int r = 0; r < c; ++r)
    for (int g = 0; g < c; ++g)
      for (int b = 0; b < c; ++b) {
        const auto at = static_cast<size_t>(r * c * c + g * c + b);
        rgb[0][at] = static_cast<UCHAR>(level[static_cast<size_t>(r)]);
        rgb[1][at] = static_cast<UCHAR>(level[static_cast<size_t>(g)]);
        rgb[2][at] = static_cast<UCHAR>(level[static_cast<size_t>(b)]);
      }
  // Sixteenths of the error, a guard element on each side of the row.
  std::vector<int> error[3];
  for (auto &e : error) e.assign(static_cast<size_t>(px.width) + 2, 0);
  int carry[3] = {0, 0, 0};
  const auto guard = static_cast<size_t>(px.width) + 1;
  px.each([&](JIX_MEMINT x, JIX_MEMINT at, int r, int g, int b) {
    if (x == 0) {
      // The guards only collect what the row's ends send outwards; cleared
      // so that they cannot grow over many rows.
      for (int k = 0; k < 3; ++k) carry[k] = 0, error[k][0] = error[k][guard] = 0;
    }
    const auto ux = static_cast<size_t>(x) + 1;
    const int comp[3] = {r, g, b};
    int index = 0;
    for (int k = 0; k < 3; ++k) {
      const int v = std::clamp(comp[k] + error[k][ux] / 16, 0, 255);
      const int l = ((c - 1) * v + 127) / 255;
      const int e = v - level[static_cast<size_t>(l)];
      index = index * c + l;
      error[k][ux - 1] += 3 * e;
      error[k][ux] = carry[k] + 5 * e;
      error[k][ux + 1] += 7 * e;
      carry[k] = e;
    }
    out[at] = static_cast<UCHAR>(index);
  });
}

}  // namespace

JIX_VPTR fun_color_quan(int argc, JIX_VPTR argv[], char *argk) {
  QuanKw kw{};
  kw.colors = gr_device_view().table_size;
  kw.variance = 1;
  std::vector<JIX_VPTR> args(static_cast<size_t>(std::max(argc, 1)));
  KwFreeScope scope;
  const int n_args = JIX_KWProcessByOffset(argc, argv, argk, kQuanKw, args.data(), 1, &kw);
  scope.kw_free = kw._jix_kw_free;
  if (kw.cube) {
    if (kw.translation || kw.get_translation || kw.map_all) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    if (kw.cube < 2 || kw.cube > 6) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Cube must be from 2 to 6");
    kw.colors = kw.cube * kw.cube * kw.cube;
  }
  if (kw.colors > 256 || kw.colors < 2) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "number of colors");

  Temps temps;
  Pixels px{};
  std::vector<JIX_MEMINT> result_dims;
  if (n_args == 5) {
    JIX_VPTR image = args[0];
    if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
    image = nrdrv::converted(image, JIX_TYP_BYTE, temps);
    const JIX_LONG dim = JIX_LongScalar(args[1]);
    if (dim <= 0 || dim > image->value.arr->n_dim) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Color dimension");
    JIX_GR_TV_ATTR tv{};
    tv.true_ = dim;
    int width = 0, height = 0;
    JIX_setup_color_stride(image, &tv, &width, &height);
    const UCHAR *data = image->value.arr->data;
    for (int k = 0; k < 3; ++k) px.component[k] = data + k * static_cast<JIX_MEMINT>(tv.true_);
    px.width = width;
    px.rows = height;
    px.pixel_stride = tv.pixel_stride;
    px.line_stride = tv.line_stride;
    result_dims = {width, height};
  } else if (n_args == 6) {
    const JIX_ARRAY *fewest = nullptr;
    for (int k = 0; k < 3; ++k) {
      JIX_VPTR c = args[static_cast<size_t>(k)];
      if (!(c->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(c, MSG_LONGJMP);
      c = nrdrv::converted(c, JIX_TYP_BYTE, temps);
      px.component[k] = c->value.arr->data;
      if (!fewest || c->value.arr->n_elts <= fewest->n_elts) fewest = c->value.arr;
    }
    px.width = fewest->n_elts;
    px.rows = 1;
    px.pixel_stride = 1;
    result_dims.assign(fewest->dim, fewest->dim + fewest->n_dim);
  } else {
    JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  }
  JIX_VPTR *table_args = &args[static_cast<size_t>(n_args - 3)];

  // The colour table, unless a translation table is given, and the result.
  UCHAR *rgb[3] = {};
  JIX_VPTR rgb_var[3] = {};
  if (!kw.translation)
    for (int k = 0; k < 3; ++k) {
      rgb[k] =
          reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, kw.colors, JIX_ARR_FILL_ZERO, &rgb_var[k]));
      temps.own(rgb_var[k]);
    }
  JIX_VPTR result = nullptr;
  UCHAR *out = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, static_cast<int>(result_dims.size()),
                                                           result_dims.data(), JIX_ARR_FILL_ZERO, &result));
  temps.own(result);

  double error = 0;
  if (kw.cube) {
    cube_path(px, static_cast<int>(kw.cube), rgb, out);
  } else if (kw.translation) {
    JIX_VPTR t = kw.translation;
    if (!(t->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(t, MSG_LONGJMP);
    if (t->type != JIX_TYP_INT || t->value.arr->n_elts != kCells)
      JIX_Message(JIX_M_GR2_VOL_BYTVOL, MSG_LONGJMP, JIX_VarName(t), "Integer (32768)");
    const auto *table = reinterpret_cast<const int16_t *>(t->value.arr->data);
    px.each([&](JIX_MEMINT, JIX_MEMINT at, int r, int g, int b) {
      out[at] = static_cast<UCHAR>(table[cell_of(r, g, b)]);
    });
  } else {
    JIX_VPTR table_var = nullptr;
    auto *table =
        reinterpret_cast<int16_t *>(JIX_MakeTempVector(JIX_TYP_INT, kCells, JIX_ARR_FILL_ZERO, &table_var));
    temps.own(table_var);
    const Adaptive palette =
        build_palette(px, kw.map_all != 0, kw.variance != 0, static_cast<int>(kw.colors), table, rgb);
    error = palette.error;
    if (kw.dither) {
      dither_adaptive(px, palette.box, out);
    } else {
      px.each([&](JIX_MEMINT, JIX_MEMINT at, int r, int g, int b) {
        out[at] = static_cast<UCHAR>(table[cell_of(r, g, b)]);
      });
    }
    if (kw.get_translation) JIX_VarCopy(temps.release(table_var), kw.get_translation);
  }

  if (!kw.translation)
    for (int k = 0; k < 3; ++k) JIX_VarCopy(temps.release(rgb_var[k]), table_args[k]);
  if (kw.error) {
    float e = static_cast<float>(error);
    JIX_StoreScalar(kw.error, JIX_TYP_FLOAT, &e);
  }
  return temps.release(result);
}

}  // namespace jix
