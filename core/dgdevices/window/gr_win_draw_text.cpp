// The WIN device's hardware text: strings in the current hardware font,
// rasterised without smoothing (so that every pixel is either ink or not and
// xor drawing undoes itself), placed by the text alignment with the baseline
// on the given y, and combined with the picture by the graphics function.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/window/gr_win.hpp"

namespace jix {
namespace {

const JIX_WIN_FONT *current_font() {
  JIX_WIN_STATE &s = win_state();
  if (!s.font) JIX_WINMeasureFont();
  return s.font.get();
}

std::string text_of(const char *text, int length) {
  std::string t(text, static_cast<size_t>(std::max(length, 0)));
  return t;
}

// The string's ink over its cell (width x height, baseline at height -
// descent from the top).
bool render(const char *text, int length, RasterMask &mask, int *descent) {
  const JIX_WIN_FONT *font = current_font();
  int w = 0, h = 0, d = 0;
  if (!font || !win_text_extent(text, length, &w, &h, &d)) return false;
  mask.width = w;
  mask.height = h;
  *descent = d;
  if (w <= 0 || h <= 0) {
    mask.stride = 0;
    mask.bits.clear();
    return true;
  }
  return win_text_raster(*font, JIX_WinTextUtf8(text_of(text, length).c_str()), w, h, d, mask);
}

}  // namespace

bool win_text_extent(const char *text, int length, int *width, int *height, int *descent) {
  const JIX_WIN_FONT *font = current_font();
  if (!font || !text) return false;
  const std::string t = text_of(text, length);
  *width = static_cast<int>(JIX_WinFontTextWidth(*font, t.c_str()));
  *height = static_cast<int>(font->char_height);
  *descent = static_cast<int>(font->char_height - font->ascent);
  return true;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WINTextOut(JIX_WIN_DC dc, int x, int y, const char *text, int length) {
  if (!dc || !dc->image() || !text || length <= 0) return;
  const JIX_WIN_FUNCTION &f = JIX_WINFunctions[std::clamp(win_state().function, 0, 15)];
  if (f.rop2 == kRop2Nop) return;
  RasterMask mask;
  int descent = 0;
  if (!render(text, length, mask, &descent) || mask.width <= 0 || mask.height <= 0) return;
  if (f.rop2 != kRop2XorPen && f.rop2 != kRop2MergePen) {
    raster_text_out(*dc, x, y, mask);
    return;
  }
  // Through an off-screen cell of background 0, which the transfer leaves
  // without effect.
  RasterImage cell(mask.width, mask.height, dc->image()->format());
  RasterContext mem;
  mem.select_image(&cell);
  mem.select_palette(dc->palette());
  mem.set_text_color(dc->text_color());
  mem.set_bk_opaque(false);
  raster_text_out(mem, 0, 0, mask);
  raster_bit_blt(*dc, x, y, mask.width, mask.height, &mem, 0, 0, f.rop3);
  mem.select_image(nullptr);
}

int JIX_WINText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  win_flush_lines();
  JIX_DEVICE &d = win_device();
  if (d.window < 0) d.window_rtn(0, nullptr, nullptr);
  JIX_WIN_STATE &s = win_state();
  const JIX_WIN_COLORREF ref = JIX_WINColorRef(static_cast<JIX_ULONG>(attr ? attr->color : 0));
  JIX_WIN_DC dc = s.target;
  if (!dc || !text) return 0;
  const int length = static_cast<int>(std::strlen(text));
  int w = 0, h = 0, descent = 0;
  if (!win_text_extent(text, length, &w, &h, &descent)) return 0;
  const float alignment = text_attr ? text_attr->alignment : 0.0f;
  const int x = static_cast<int>(static_cast<float>(at->i.x) - static_cast<float>(w) * alignment);
  const int y = static_cast<int>(d.y_size - at->i.y - h + descent - 1);
  const uint32_t old_colour = dc->set_text_color(ref);
  const void *old_font = dc->select_font(s.font.get());
  JIX_WINTextOut(dc, x, y, text, length);
  dc->select_font(old_font);
  dc->set_text_color(old_colour);
  return w;
}

}  // extern "C"
