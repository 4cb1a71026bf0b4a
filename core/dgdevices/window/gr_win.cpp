// The WIN device record, its shared state, the display facts, the init and
// reset_session slots and the drawing-context set-up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dgdevices/window/gr_win.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

JIX_WIN_STATE g_state = [] {
  JIX_WIN_STATE s{};
  s.display_dc = nullptr;
  s.write_mask = 0xFFFFFF;
  s.function = 3;
  s.next_index = 32;
  s.true_color = 1;
  s.decomposed = 1;
  s.screen_width = 1280;
  s.screen_height = 1024;
  s.visual_depth = 24;
  s.displayable_colors = int64_t{1} << 24;
  s.cursor.mode = -1;
  s.cursor.shown = 1;
  s.cursor.last_x = s.cursor.last_y = -1;
  s.cursor.motion_index = -1;
  return s;
}();

JIX_DEVICE g_win = [] {
  JIX_DEVICE d{};
  static const char kName[] = "WIN";
  d.name = JIX_STRING{3, 0, const_cast<char *>(kName)};
  d.x_size = d.x_vsize = 640;
  d.y_size = d.y_vsize = 512;
  d.x_ch_size = 6;
  d.y_ch_size = 9;
  d.x_px_cm = d.y_px_cm = 40.0f;
  // A true-colour display's colours until the display is measured.
  d.table_size = 256;
  d.n_colors = 16777216;
  d.fill_dist = 1;
  d.window = -1;
  d.flags = JIX_D_TRUETYPE | 0x10000 | JIX_D_KEEP_POINTER | JIX_D_READ_PIXELS | 0x3C;
  d.zoom[0] = d.zoom[1] = 1;
  d.aspect = 0.0f;
  d.draw = JIX_WINDraw;
  d.text = JIX_WINText;
  d.erase = JIX_WINErase;
  d.cursor = JIX_WINCursor;
  d.polyfill = JIX_WINPolyfill;
  d.leave_graphics = [](int) { JIX_WINLeaveGraphics(); };
  d.empty = JIX_WINEmpty;
  d.load_colors = JIX_WINLoadColors;
  d.pixels = JIX_WINPixels;
  d.device = JIX_WINDevice;
  d.help = JIX_WINHelp;
  d.init = JIX_WINInit;
  d.reset_session = JIX_WINResetSession;
  d.window_rtn = JIX_WINWindow;
  d.wdelete = JIX_WINWDelete;
  d.wshow = JIX_WINWShow;
  d.wset = JIX_WINWSet;
  return d;
}();

bool g_measured = false;

// The system font of the display.
constexpr const char *kSystemFont = "DejaVu Sans Mono";

// Its design metrics, in font units: an em of 2048, ascender 1901,
// descender 483, and every character 1233 wide.
constexpr double kSystemFontEm = 2048, kSystemFontAscender = 1901, kSystemFontDescender = 483,
                 kSystemFontAdvance = 1233;

// The character size of a font as the device takes it: the mean advance,
// and the ascent less the internal leading.
void take_char_size(JIX_DEVICE &d, JIX_LONG width, JIX_LONG ascent, JIX_LONG char_height, JIX_LONG height) {
  const JIX_LONG internal_leading = char_height - height;
  if (width > 0) d.x_ch_size = width;
  if (ascent - internal_leading > 0) d.y_ch_size = ascent - internal_leading;
}

}  // namespace

JIX_WIN_STATE &win_state() { return g_state; }
JIX_DEVICE &win_device() { return g_win; }

void win_device_chosen() {
  if (g_state.font) return;
  // What measuring the system font at the default height gives, the
  // extents and advances scaled from the design metrics unhinted
  // (win_fonts.cpp), so that start-up loads no font library.
  constexpr double h = JIX_WIN_DEFAULT_FONT_HEIGHT;
  take_char_size(g_win, std::lround(h * kSystemFontAdvance / kSystemFontEm),
                 std::lround(h * kSystemFontAscender / kSystemFontEm),
                 std::lround(h * (kSystemFontAscender + kSystemFontDescender) / kSystemFontEm),
                 JIX_WIN_DEFAULT_FONT_HEIGHT);
}

void win_display_needed() {
  if (!g_measured) win_measure_display();
}

void win_measure_display_if_free() {
  if (!winsys::display_test_pending()) win_display_needed();
}

void win_font_needed() {
  win_display_needed();
  if (!g_state.font) JIX_WINMeasureFont();
}

void win_measure_display() {
  JIX_WIN_STATE &s = g_state;
  JIX_DEVICE &d = g_win;
  winsys::ScreenFacts f;
  if (!winsys::screen_facts(&f, false)) {
    // No display: the facts of a common screen, so that pixmaps work.
    f.width = 1280;
    f.height = 1024;
    f.width_mm = 338;
    f.height_mm = 270;
  }
  g_measured = true;
  s.screen_width = f.width;
  s.screen_height = f.height;
  if (f.width_mm > 0) d.x_px_cm = static_cast<float>(f.width / (0.1 * f.width_mm));
  if (f.height_mm > 0) d.y_px_cm = static_cast<float>(f.height / (0.1 * f.height_mm));
  s.visual_depth = std::min(f.depth, 24);
  s.frame_extra_width = f.frame_width;
  s.frame_extra_height = f.frame_height;
  if (f.palette) {
    s.displayable_colors = f.palette_size;
    s.reserved_colors = f.reserved;
    int table = f.palette_size - f.reserved;
    if (table > 0) {
      s.static_colors = 0;
      d.table_size = d.n_colors = table;
    } else {
      s.static_colors = 1;
      d.table_size = d.n_colors = 256;
    }
    s.true_color = 0;
    s.decomposed = 0;
  } else {
    s.static_colors = 0;
    s.true_color = 1;
    s.decomposed = 1;
    s.reserved_colors = 0;
    d.table_size = 256;
    s.displayable_colors = int64_t{1} << std::clamp(s.visual_depth, 0, 62);
    d.n_colors = 16777216;
  }
  s.function = 3;
  // The logical palette: entry n grey n / TABLE_SIZE * 255, every entry
  // open to animation.
  int n = std::clamp(d.table_size, 0, 256);
  s.palette = RasterPalette(n);
  for (int i = 0; i < n; ++i) {
    auto g = static_cast<uint8_t>(static_cast<double>(i) / d.table_size * 255.0);
    s.palette[i] = RasterPaletteEntry{g, g, g, kRasterPaletteAnimate};
  }
}

RasterFormat win_image_format() { return g_state.true_color ? RasterFormat::kRgb32 : RasterFormat::kIndex8; }

void win_default_size(int *width, int *height) {
  if (JIX_PrefValueJIX_GR_WIN_QSCREEN()) {
    *width = g_state.screen_width / 2;
    *height = g_state.screen_height / 2;
  } else {
    *width = static_cast<int>(JIX_PrefValueJIX_GR_WIN_WIDTH());
    *height = static_cast<int>(JIX_PrefValueJIX_GR_WIN_HEIGHT());
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WINSetAspect(void) {
  JIX_DEVICE &d = g_win;
  if (d.y_vsize != 0) {
    d.aspect = static_cast<float>(d.x_vsize) / static_cast<float>(d.y_vsize);
  } else if (JIX_PrefValueJIX_GR_WIN_QSCREEN()) {
    d.aspect = static_cast<float>(g_state.screen_width) / static_cast<float>(g_state.screen_height);
  } else {
    d.aspect = static_cast<float>(JIX_PrefValueJIX_GR_WIN_WIDTH()) /
               static_cast<float>(JIX_PrefValueJIX_GR_WIN_HEIGHT());
  }
}

void JIX_WINResetWindowState(void) {
  JIX_DEVICE &d = g_win;
  d.window = -1;
  int w = 0, h = 0;
  win_default_size(&w, &h);
  d.x_size = d.x_vsize = w;
  d.y_size = d.y_vsize = h;
  JIX_WINSetAspect();
  g_state.cursor.waiting = 0;
  g_state.target = nullptr;
  g_state.target_hwnd = winsys::kNoWindow;
  g_state.target_flags = 0;
  g_state.display_dc = nullptr;
}

void JIX_WINSetupDC(JIX_WIN_DC dc) {
  JIX_WIN_STATE &s = g_state;
  JIX_DEVICE &d = g_win;
  if (s.thickness == 0) {
    s.thickness = 1;
    s.linestyle = 1;
    int top = d.table_size - 1;
    if (s.true_color) {
      auto g = static_cast<uint32_t>(top & 0xFF);
      s.pen_color = g | g << 8 | g << 16;
    } else {
      s.pen_color = 0x01000000u | static_cast<uint32_t>(std::max(top, 0));
      JIX_PLOT_COM *p = JIX_PlotComAddr();
      if (p->color > top) p->color = top;
    }
  }
  if (!dc) return;
  dc->select_palette(&s.palette);
  if (!s.have_pen) {
    s.pen = RasterPen{RasterPen::kSolid, s.thickness, s.pen_color};
    s.have_pen = 1;
  }
  dc->select_pen(s.pen);
  dc->set_text_color(s.pen_color);
  dc->set_bk_color(win_palette_index(0));
  dc->set_bk_opaque(false);
}

void JIX_WINMeasureFont(void) {
  JIX_WIN_STATE &s = g_state;
  JIX_DEVICE &d = g_win;
  if (!s.font) {
    s.font = JIX_WinCreateFontFromName(kSystemFont);
    if (!s.font) s.font = JIX_WinStockDeviceFont();
    if (!s.font) return;
    std::snprintf(s.face_name, sizeof s.face_name, "%s", s.font->face.c_str());
  }
  const JIX_WIN_FONT &f = *s.font;
  take_char_size(d, f.char_width, f.ascent, f.char_height, f.height);
}

void JIX_WINInit(void) {
  // An X display's screen is asked at the first need; its colours are true
  // colour, so the table below is not wanted for it.
  win_measure_display_if_free();
  g_state.retain_default = static_cast<int32_t>(JIX_PrefValueJIX_GR_WIN_RETAIN());
  // The hardware font is measured when the device first becomes current
  // (dgraphics/graphics.cpp).
  JIX_DEVICE &d = g_win;
  int n = d.table_size;
  if (n >= 256 || n <= 0) return;
  UCHAR *map = JIX_ColorMapAddr();
  for (int i = 0; i < n; ++i) {
    // A table of one entry holds black alone.
    auto v = static_cast<UCHAR>(n > 1 ? i * 255 / (n - 1) : 0);
    map[i] = map[256 + i] = map[512 + i] = v;
  }
}

void JIX_WINResetSession(void) {
  JIX_WIN_STATE &s = g_state;
  for (int c = 0; c < JIX_WIN_CHAINS; ++c) {
    while (JIX_WIN_WINDOW *w = s.chains[c]) {
      if (w->index < 0) JIX_Message(JIX_M_WINDOW_BADNUM, MSG_LONGJMP, w->index);
      JIX_WINWindowFree(w->index, 1);
      // A window whose destruction did not reach the window procedure (the
      // layer could not deliver it) must still leave the chain, or this
      // loop would never end.
      if (s.chains[c] == w) win_release_record(w);
    }
  }
  s.retain_default = static_cast<int32_t>(JIX_PrefValueJIX_GR_WIN_RETAIN());
}

}  // extern "C"
