// The colour table: TVLCT reads the colour map, or loads it from RGB bytes
// or from HSV or HLS colours and hands the changed entries to the current
// device.
#include <algorithm>
#include <vector>

#include "dgraphics/color/color_tb.hpp"
#include "dgraphics/graphics.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

// Entries of each table of the colour map.
constexpr int kMapEntries = 256;

// Bits of the colour code: HLS 1, HSV 2; both together act as HSV.
constexpr int kCodeHls = 1;
constexpr int kCodeHsv = 2;

struct TvlctKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG get;
  JIX_LONG code;
};

const JIX_KW_ITEM kTvlctKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"GET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TvlctKw, get)},
    {"HLS", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | kCodeHls, nullptr, JIX_KW_OFFSET(TvlctKw, code)},
    {"HSV", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | kCodeHsv, nullptr, JIX_KW_OFFSET(TvlctKw, code)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Table k of the colour map from entry start.
UCHAR *map_entries(int k, int start) { return JIX_ColorMapAddr() + k * kMapEntries + start; }

// TVLCT, /GET: entries start .. n - 1 into one [len, 3] array or three
// vectors.
void read_table(int n_colors, JIX_VPTR *colors, int start, int n) {
  const JIX_MEMINT len = n - start;
  Temps temps;
  JIX_VPTR out[3] = {};
  if (n_colors == 1) {
    JIX_MEMINT dims[2] = {len, 3};
    UCHAR *p = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &out[0]));
    temps.own(out[0]);
    for (int k = 0; k < 3; ++k) std::copy_n(map_entries(k, start), len, p + k * len);
  } else {
    for (int k = 0; k < 3; ++k) {
      UCHAR *p = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, len, JIX_ARR_FILL_NONE, &out[k]));
      temps.own(out[k]);
      std::copy_n(map_entries(k, start), len, p);
    }
  }
  for (int k = 0; k < n_colors; ++k) JIX_VarCopy(temps.release(out[k]), colors[k]);
}

// TVLCT loading: the colour arguments into entries start onward, at most
// n - start of them, then the device's load_colors slot.
void load_table(int n_colors, JIX_VPTR *colors, int start, int n, int code, const JIX_DEVICE &dev) {
  if (n_colors == 1 && !(colors[0]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(colors[0], MSG_LONGJMP);
  const int type = code ? JIX_TYP_FLOAT : JIX_TYP_BYTE;
  const size_t size = code ? sizeof(float) : 1;
  Temps temps;
  const void *component[3];
  JIX_MEMINT len = n - start;
  if (n_colors == 1) {
    JIX_VPTR c = JIX_VarTypeConvert(colors[0], type);
    if (c != colors[0]) temps.own(c);
    const JIX_ARRAY *a = c->value.arr;
    if (a->n_dim != 2 || a->dim[1] != 3)
      JIX_Message(JIX_M_ARRAY_2DDIMMISMATCH, MSG_LONGJMP, 1, 3, JIX_VarName(colors[0]));
    const auto *data = reinterpret_cast<const char *>(a->data);
    for (int k = 0; k < 3; ++k) component[k] = data + static_cast<size_t>(k * a->dim[0]) * size;
    len = std::min(len, a->dim[0]);
  } else {
    for (int k = 0; k < 3; ++k) {
      JIX_VPTR c = JIX_VarTypeConvert(colors[k], type);
      if (c != colors[k]) temps.own(c);
      JIX_MEMINT count;
      char *data;
      JIX_VarGetData(c, &count, &data, 0);
      component[k] = data;
      len = std::min(len, count);
    }
  }
  void *const entries[3] = {map_entries(0, start), map_entries(1, start), map_entries(2, start)};
  const ColorWalk walk{len, 1, 1, 0};
  if (code == kCodeHls)
    color_conversion(kHlsToRgb).kernel(component, entries, walk);
  else if (code)
    color_conversion(kHsvToRgb).kernel(component, entries, walk);
  else
    for (int k = 0; k < 3; ++k)
      std::copy_n(static_cast<const UCHAR *>(component[k]), len, static_cast<UCHAR *>(entries[k]));
  if (!dev.load_colors) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  dev.load_colors(start, static_cast<int>(len));
}

}  // namespace

void pro_tvlct(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<TvlctKw> k;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 1)));
  const int n_args = JIX_KWProcessByOffset(argc, argv, argk, kTvlctKw, plain.data(), 1, &k.kw);
  if (n_args < 1 || n_args > 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_GrArmLeaveGraphics();
  const JIX_DEVICE &dev = gr_device_view();
  // The colour map holds 256 entries, whatever the device's table.
  const int n = std::clamp<JIX_LONG>(dev.table_size, 0, kMapEntries);
  if (n == 0) return;
  const int n_colors = n_args % 2 ? n_args : n_args - 1;
  const int start = n_args % 2 ? 0 : std::clamp<JIX_LONG>(JIX_LongScalar(plain[n_args - 1]), 0, n - 1);
  if (k.kw.get)
    read_table(n_colors, plain.data(), start, n);
  else
    load_table(n_colors, plain.data(), start, n, k.kw.code, dev);
}

}  // namespace jix
