// The WIN device slot (DEVICE keywords) and the help slot (HELP, /DEVICE):
// colour model, write mask, graphics function, fonts, cursors, the retain
// default, the window state and rectangle copies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

// Values of the cursor selector.
constexpr JIX_LONG kCursorOriginal = 1;
// The selector values are separate bits because CURSOR_CROSSHAIR and CURSOR_ORIGINAL share
// cursor_select. Giving both yields 1 | 8 = 9, which load_cursor recognises and ignores.
constexpr JIX_LONG kCursorCrosshair = 8;
// These limits count characters without the terminator. The copies pass limit + 1 to snprintf, so
// the state's name arrays must hold 51 and 33 bytes.
constexpr size_t kTrueTypeNameMax = 50;
constexpr size_t kFaceNameMax = 32;
constexpr size_t kFontRequestMax = 1024;

// The keyword values of one call, read by address. RETAIN, SET_WRITE_MASK
// and SET_CHARACTER_SIZE go straight into the device state instead.
struct WinKeywords {
  JIX_LONG bypass;
  JIX_LONG copy[7];
  // 6 or 7 after a COPY keyword. The seventh value names a source window, so copy_rectangle tests
  // this count before it reads copy[6].
  JIX_MEMINT n_copy;
  JIX_LONG cursor_select;
  JIX_INT cursor_image[16];
  JIX_MEMINT n_cursor_image;
  JIX_INT cursor_mask[16];
  JIX_MEMINT n_cursor_mask;
  JIX_LONG cursor_standard;
  JIX_LONG cursor_xy[2];
  JIX_MEMINT n_cursor_xy;
  // Presence is kept apart from the value so that DECOMPOSED=0 differs from no DECOMPOSED at all.
  // The other *_given fields serve the same purpose.
  int decomposed_given;
  JIX_LONG decomposed;
  // FONT and SET_FONT both write this pair, so the steps below treat them as one keyword.
  int font_given;
  JIX_STRING font;
  JIX_VPTR get_current_font;
  JIX_VPTR get_decomposed;
  JIX_VPTR get_fontnames;
  JIX_VPTR get_fontnum;
  JIX_VPTR get_function;
  JIX_VPTR get_screen_size;
  JIX_VPTR get_visual_depth;
  JIX_VPTR get_visual_name;
  JIX_VPTR get_widget_handle;
  JIX_VPTR get_window_position;
  JIX_VPTR get_write_mask;
  int glyph_cache_given;
  JIX_LONG glyph_cache;
  int print_file_given;
  JIX_STRING print_file;
  int retain_given;
  int write_mask_given;
  int function_given;
  JIX_LONG function;
  JIX_VPTR translation;
  int tt_font_given;
  int widget_id_given;
  JIX_LONG widget_id;
  JIX_VPTR window_state;
};
WinKeywords g_kw{};
// TT_FONT keeps its value from one call to the next.
JIX_LONG g_tt_font = 0;
// SET_CHARACTER_SIZE's count (the values go into the device record).
JIX_MEMINT g_n_char_size = 0;

// Each descriptor gives the target array, the least and greatest number of values accepted, and
// where the count goes.
const JIX_KW_ARR_DESC kCopy = {g_kw.copy, 6, 7, &g_kw.n_copy};
const JIX_KW_ARR_DESC kCursorImage = {g_kw.cursor_image, 16, 16, &g_kw.n_cursor_image};
const JIX_KW_ARR_DESC kCursorMask = {g_kw.cursor_mask, 16, 16, &g_kw.n_cursor_mask};
const JIX_KW_ARR_DESC kCursorXy = {g_kw.cursor_xy, 2, 2, &g_kw.n_cursor_xy};

// Zeroing matters because g_kw outlives the call: without it a keyword given last time would still
// look set.
constexpr int kZero = JIX_KW_ZERO;
// An output keyword that is absent leaves a null pointer, which is what the "if (g_kw.get_...)"
// tests rely on.
constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;

template <class T> void *arr(const T &desc) { return const_cast<JIX_KW_ARR_DESC *>(&desc); }

// Made on first use: the addresses in the device record and state.
const JIX_KW_ITEM *keyword_table() {
  // Two values are written starting at x_ch_size, so the second lands in the field right after it.
  // The order of those fields in the device record matters here.
  static const JIX_KW_ARR_DESC char_size = {&win_device().x_ch_size, 2, 2, &g_n_char_size};
  // Entries stand in ascending order of name and end with a null name; a new keyword has to go in
  // at its sorted place. RETAIN and SET_WRITE_MASK point into the window state, so their new
  // values are already there before the first step of JIX_WINDevice runs.
  static const JIX_KW_ITEM t[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"BYPASS_TRANSLATION", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.bypass},
      {"COPY", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, arr(kCopy)},
      {"CURSOR_CROSSHAIR", JIX_TYP_LONG, 1, kZero | JIX_KW_VALUE | kCursorCrosshair, nullptr, &g_kw.cursor_select},
      {"CURSOR_IMAGE", JIX_TYP_INT, 1, JIX_KW_ARRAY, nullptr, arr(kCursorImage)},
      {"CURSOR_MASK", JIX_TYP_INT, 1, JIX_KW_ARRAY, nullptr, arr(kCursorMask)},
      {"CURSOR_ORIGINAL", JIX_TYP_LONG, 1, kZero | JIX_KW_VALUE | kCursorOriginal, nullptr, &g_kw.cursor_select},
      {"CURSOR_STANDARD", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.cursor_standard},
      {"CURSOR_XY", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, arr(kCursorXy)},
      {"DECOMPOSED", JIX_TYP_LONG, 1, 0, &g_kw.decomposed_given, &g_kw.decomposed},
      {"FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
      {"GET_CURRENT_FONT", 0, 1, kOut, nullptr, &g_kw.get_current_font},
      {"GET_DECOMPOSED", 0, 1, kOut, nullptr, &g_kw.get_decomposed},
      {"GET_FONTNAMES", 0, 1, kOut, nullptr, &g_kw.get_fontnames},
      {"GET_FONTNUM", 0, 1, kOut, nullptr, &g_kw.get_fontnum},
      {"GET_GRAPHICS_FUNCTION", 0, 1, kOut, nullptr, &g_kw.get_function},
      {"GET_SCREEN_SIZE", 0, 1, kOut, nullptr, &g_kw.get_screen_size},
      {"GET_VISUAL_DEPTH", 0, 1, kOut, nullptr, &g_kw.get_visual_depth},
      {"GET_VISUAL_NAME", 0, 1, kOut, nullptr, &g_kw.get_visual_name},
      {"GET_WIDGET_HANDLE", 0, 1, kOut, nullptr, &g_kw.get_widget_handle},
      {"GET_WINDOW_POSITION", 0, 1, kOut, nullptr, &g_kw.get_window_position},
      {"GET_WRITE_MASK", 0, 1, kOut, nullptr, &g_kw.get_write_mask},
      {"GLYPH_CACHE", JIX_TYP_LONG, 1, 0, &g_kw.glyph_cache_given, &g_kw.glyph_cache},
      {"PRINT_FILE", JIX_TYP_STRING, 1, 0, &g_kw.print_file_given, &g_kw.print_file},
      {"RETAIN", JIX_TYP_LONG, 1, 0, &g_kw.retain_given, &win_state().retain_default},
      {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&char_size)},
      {"SET_FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
      {"SET_GRAPHICS_FUNCTION", JIX_TYP_LONG, 1, 0, &g_kw.function_given, &g_kw.function},
      {"SET_WRITE_MASK", JIX_TYP_LONG, 1, 0, &g_kw.write_mask_given, &win_state().write_mask},
      {"TRANSLATION", 0, 1, kOut, nullptr, &g_kw.translation},
      {"TT_FONT", JIX_TYP_LONG, 1, 0, &g_kw.tt_font_given, &g_tt_font},
      {"WIDGET_ID", JIX_TYP_LONG, 1, 0, &g_kw.widget_id_given, &g_kw.widget_id},
      {"WINDOW_STATE", 0, 1, kOut, nullptr, &g_kw.window_state},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

void store_long(JIX_VPTR v, JIX_LONG value) { JIX_StoreScalar(v, JIX_TYP_LONG, &value); }

void store_string(JIX_VPTR v, const char *text) { JIX_VarCopy(JIX_StrToSTRING(text), v); }

// Rejects temporaries and read-only variables as output targets, and does not return when it does.
// The store functions call it first, before they make a temporary vector.
void need_named(JIX_VPTR v) {
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}

void flush() {
  if (win_device().empty) win_device().empty();
}

// The opening routine may be unset, and opening may leave the index negative, so callers have to
// look at d.window again afterwards.
void open_window_if_none() {
  JIX_DEVICE &d = win_device();
  if (d.window < 0 && d.window_rtn) d.window_rtn(0, nullptr, nullptr);
}

// The current record, after opening window 0 when there is none.
JIX_WIN_WINDOW *current_record() {
  open_window_if_none();
  const JIX_DEVICE &d = win_device();
  return d.window >= 0 ? JIX_WINWindowFind(static_cast<int>(d.window), 0) : nullptr;
}

// The current record, which must be a native window (-558).
JIX_WIN_WINDOW *current_native() {
  // A missing record and a pixmap end in the same message, which jumps out. Callers can therefore
  // use w->hwnd without a test of their own.
  JIX_WIN_WINDOW *w = current_record();
  if (!w || !(w->flags & JIX_WIN_F_NATIVE))
    JIX_Message(JIX_M_WINDOW_NOPIXMAP, MSG_LONGJMP, static_cast<int>(win_device().window));
  return w;
}

// Visits records chain by chain, not in order of index. The next pointer is read after f returns,
// so f must not free or unlink the record it is given.
template <class F> void for_each_record(F f) {
  for (JIX_WIN_WINDOW *chain : win_state().chains)
    for (JIX_WIN_WINDOW *w = chain; w; w = w->next) f(w);
}

// The context is fetched on the first need and kept in the state. A null result is not remembered
// as a failure: the next call tries again.
JIX_TT_FONT_CONTEXT *font_context() {
  JIX_WIN_STATE &s = win_state();
  if (!s.tt_context) s.tt_context = JIX_ttFontContextGet(&win_device());
  return static_cast<JIX_TT_FONT_CONTEXT *>(s.tt_context);
}

// ---- Steps of DEVICE ---------------------------------------------------------

void set_write_mask_brush() {
  // The null brush stands for "no masking" and is the starting point. Only the low 24 bits count:
  // a mask of 0xFFFFFF keeps the null brush, while 0x0000FF on a decomposed TrueColor display gets
  // a solid one.
  JIX_WIN_STATE &s = win_state();
  s.mask_brush = RasterBrush::null();
  if (s.true_color && s.decomposed && (s.write_mask & 0xFFFFFFu) != 0xFFFFFFu)
    s.mask_brush = JIX_WINSolidBrush(JIX_WINMaskColor(s.write_mask));
}

void store_translation(JIX_VPTR out) {
  need_named(out);
  const JIX_WIN_STATE &s = win_state();
  JIX_VPTR v = nullptr;
  if (s.true_color) {
    // Three ramps of 256 entries, one for each byte of a colour value: entry 5 is 5, entry 261 is
    // 5 * 256 = 1280 and entry 517 is 5 * 65536 = 327680.
    auto *t = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 768, JIX_ARR_FILL_NONE, &v));
    for (JIX_LONG i = 0; i < 256; ++i) {
      t[i] = i;
      t[256 + i] = i * 256;
      t[512 + i] = i * 65536;
    }
  } else {
    // At least one element, so the vector is never empty. Indices past the last usable colour
    // repeat it: with 256 displayable colours and n_colors of 200, entries 0 to 199 map to
    // themselves and 200 to 255 all hold 199.
    const JIX_MEMINT n = std::max<JIX_MEMINT>(std::min<int64_t>(s.displayable_colors, 1 << 24), 1);
    const JIX_MEMINT top = std::max<JIX_LONG>(win_device().n_colors - 1, 0);
    auto *t = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, n, JIX_ARR_FILL_NONE, &v));
    for (JIX_MEMINT i = 0; i < n; ++i) t[i] = static_cast<UCHAR>(std::min(i, top));
  }
  JIX_VarCopy(v, out);
}

void store_window_state(JIX_VPTR out) {
  need_named(out);
  // The first pass finds the size, the second sets the flags. The result has at least 65 elements
  // and grows with the highest index: window 80 gives 81 elements, and no windows at all give 65
  // zeros.
  int highest = -1;
  for_each_record([&](JIX_WIN_WINDOW *w) { highest = std::max(highest, static_cast<int>(w->index)); });
  const JIX_MEMINT n = std::max(65, highest + 1);
  JIX_VPTR v = nullptr;
  auto *t = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, n, JIX_ARR_FILL_ZERO, &v));
  for_each_record([&](JIX_WIN_WINDOW *w) {
    if (w->index >= 0) t[w->index] = 1;
  });
  JIX_VarCopy(v, out);
}

void store_ints(JIX_VPTR out, JIX_INT a, JIX_INT b) {
  need_named(out);
  JIX_VPTR v = nullptr;
  auto *t = reinterpret_cast<JIX_INT *>(JIX_MakeTempVector(JIX_TYP_INT, 2, JIX_ARR_FILL_NONE, &v));
  t[0] = a;
  t[1] = b;
  JIX_VarCopy(v, out);
}

// Order of precedence: original or crosshair, then CURSOR_STANDARD, then a 16-row CURSOR_IMAGE.
void load_cursor() {
  const JIX_LONG select = g_kw.cursor_select;
  if (select == (kCursorOriginal | kCursorCrosshair)) return;
  const bool image = g_kw.n_cursor_image == 16;
  // Leaving before current_native matters: a DEVICE call without cursor keywords must neither open
  // a window nor fail because the current one is a pixmap.
  if (select == 0 && g_kw.cursor_standard == 0 && !image) return;
  JIX_WIN_WINDOW *w = current_native();
  winsys::CursorId cursor = 0;
  if (select == kCursorOriginal) {
    cursor = winsys::standard_cursor(32512);
  } else if (select == kCursorCrosshair) {
    cursor = winsys::cross_cursor();
  } else if (g_kw.cursor_standard != 0) {
    cursor = winsys::standard_cursor(static_cast<int>(g_kw.cursor_standard & 0xFFFF));
  } else {
    int16_t rows[16], mask[16];
    for (int i = 0; i < 16; ++i) {
      rows[i] = static_cast<int16_t>(g_kw.cursor_image[i]);
      mask[i] = static_cast<int16_t>(g_kw.cursor_mask[i]);
    }
    // A mask counts only with all 16 rows; otherwise null is passed. The hot spot is (0, 0) unless
    // the call gave both coordinates.
    cursor = JIX_WinCreateCursor(rows, g_kw.n_cursor_mask == 16 ? mask : nullptr,
                                 static_cast<int>(g_kw.cursor_xy[0]), static_cast<int>(g_kw.cursor_xy[1]));
  }
  // When no cursor could be made, the class keeps the one it has.
  if (!cursor) return;
  const winsys::CursorId old = winsys::set_class_cursor(winsys::window_class(w->hwnd), cursor);
  // Setting the same cursor again returns it as the old one, and destroying it then would take
  // away the cursor just installed.
  if (old && old != cursor) winsys::destroy_cursor(old);
}

void store_window_position(JIX_VPTR out) {
  need_named(out);
  JIX_WIN_WINDOW *w = current_native();
  const JIX_WIN_STATE &s = win_state();
  int cx = 0, cy = 0, cw = 0, ch = 0;
  winsys::client_origin(w->hwnd, &cx, &cy);
  winsys::client_size(w->hwnd, &cw, &ch);
  // The restored frame: the borders share the extra width, the caption
  // takes the rest of the extra height above the client area.
  const int fw = s.frame_extra_width, fh = s.frame_extra_height;
  // Screen y grows downward here. With a client origin of (100, 130), a client height of 512 and
  // an extra width of 16, each border is 8 wide, so left is 92 and bottom is 130 + 512 + 8 = 650.
  const int left = cx - fw / 2;
  const int bottom = cy + ch + fw / 2;
  store_ints(out, static_cast<JIX_INT>(static_cast<int16_t>(left + fw)),
             static_cast<JIX_INT>(static_cast<int16_t>(bottom - fh)));
}

void select_font(const std::string &name) {
  JIX_WIN_STATE &s = win_state();
  JIX_DEVICE &d = win_device();
  if (g_kw.tt_font_given) {
    // An empty name or a refused font jumps out before tt_font_name is written, so the recorded
    // name stays that of the last accepted font.
    if (name.empty()) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, "");
    const std::string request = name.substr(0, kFontRequestMax);
    if (!JIX_ttSetFont(font_context(), request.c_str())) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, request.c_str());
    std::snprintf(s.tt_font_name, kTrueTypeNameMax + 1, "%s", request.c_str());
    return;
  }
  JIX_WIN_FONT_HANDLE font = JIX_WinCreateFontFromName(name.c_str());
  // Unlike the TrueType branch, an unknown font name is passed over silently, and the old font and
  // character size stay.
  if (!font) return;
  open_window_if_none();
  // The state takes over the handle, leaving the local one moved from, so everything below reads
  // through s.font.
  s.font = std::move(font);
  std::snprintf(s.face_name, kFaceNameMax + 1, "%s", s.font->face.c_str());
  const JIX_WIN_FONT &f = *s.font;
  // Character height is the ascent without the internal leading. With char_height 16, height 13
  // and ascent 13, the leading is 3 and y_ch_size becomes 10. These sizes replace any from
  // SET_CHARACTER_SIZE in the same call, since those were stored during keyword parsing.
  const JIX_LONG internal_leading = f.char_height - f.height;
  d.x_ch_size = f.char_width;
  d.y_ch_size = f.ascent - internal_leading;
}

void print_file(const std::string &name) {
  if (!JIX_WinGetDefaultPrinterDC()) JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
  JIX_WinPrintFileRaw(name.c_str());
}

// ---- The rectangle copy -------------------------------------------------------

// A copy of rect of the context's image in an image of its own.
std::unique_ptr<RasterImage> snapshot(const RasterContext &src, int x, int y, int w, int h) {
  // A context without an image still yields a copy of the requested size, in the device's own
  // format, with no pixels stored into it.
  RasterImage *from = src.image();
  std::unique_ptr<RasterImage> img;
  try {
    img = std::make_unique<RasterImage>(w, h, from ? from->format() : win_image_format());
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "rectangle copy");
  }
  if (!from) return img;
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      // Clipping is done per pixel, so the copy keeps its size and alignment when the rectangle
      // hangs over an edge: with x = -3, columns 0 to 2 are skipped and column 3 receives source
      // column 0.
      const int xx = x + i, yy = y + r;
      if (xx >= 0 && yy >= 0 && xx < from->width() && yy < from->height()) img->store(i, r, from->pixel(xx, yy));
    }
  return img;
}

void copy_rectangle() {
  // COPY's order is source x and y, width and height, destination x and y, then the optional
  // source window.
  const JIX_LONG xs = g_kw.copy[0], ys = g_kw.copy[1], nx = g_kw.copy[2], ny = g_kw.copy[3];
  const JIX_LONG xd = g_kw.copy[4], yd = g_kw.copy[5];
  if (nx < 1 || ny < 1) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "rectangle size");
  JIX_WIN_WINDOW *w = current_record();
  if (!w) return;
  JIX_WIN_STATE &s = win_state();
  JIX_DEVICE &d = win_device();
  const JIX_LONG channel = JIX_PlotComAddr()->channel;
  WinChannelMask channel_mask(s.decomposed ? channel : 0);

  JIX_WIN_DC dst = win_record_context(w);
  if (!dst || !dst->image()) return;
  // Device y counts from the bottom and image rows from the top. With a y_size of 512, yd 100 and
  // ny 50, the top row is 512 - 100 - 50 = 362.
  const int dst_top = static_cast<int>(d.y_size - yd - ny);

  // The source, always read from a copy of its rectangle so that a copy
  // within one drawable sees the picture as it was.
  const RasterContext *src = dst;
  int src_top = static_cast<int>(d.y_size - ys - ny);
  // Naming the current window as source is the same as naming none, so that case keeps the values
  // set above.
  if (g_kw.n_copy == 7 && g_kw.copy[6] != d.window) {
    // A negative index names no record (the lookup would hand out a new one).
    JIX_WIN_WINDOW *from = g_kw.copy[6] >= 0 ? JIX_WINWindowFind(static_cast<int>(g_kw.copy[6]), 0) : nullptr;
    if (!from) JIX_Message(JIX_M_WINDOW_BAD, MSG_LONGJMP, static_cast<int>(g_kw.copy[6]));
    int fw = 0, fh = 0;
    // The source's own height is needed for the flip, as it may differ from the current window's:
    // height 300, ys 20 and ny 50 give row 230.
    JIX_WINWindowSize(from, &fw, &fh);
    src = win_record_context(from);
    src_top = static_cast<int>(fh - ys - ny);
  }
  if (!src) return;
  std::unique_ptr<RasterImage> bits =
      snapshot(*src, static_cast<int>(xs), src_top, static_cast<int>(nx), static_cast<int>(ny));
  RasterContext temp;
  temp.select_palette(&s.palette);
  temp.select_image(bits.get());
  dst->select_palette(&s.palette);

  uint32_t rop = kRopSrcCopy;
  // The operation code goes in by address, so the blit uses whatever this call leaves in rop. The
  // matching call with 0 follows the blit, and nothing may return between the two.
  JIX_WINSelectBlitRop(dst, &rop, 1);
  raster_bit_blt(*dst, static_cast<int>(xd), dst_top, static_cast<int>(nx), static_cast<int>(ny), &temp, 0, 0, rop);
  JIX_WINSelectBlitRop(dst, &rop, 0);
  // Detaches the image while it still exists, since temp was only lent the pointer that bits owns.
  temp.select_image(nullptr);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// The steps run in a fixed order, and several queries report the state before the same call
// changes it: GET_DECOMPOSED, GET_CURRENT_FONT and GET_GRAPHICS_FUNCTION all return the old
// setting. GET_WRITE_MASK returns the new one, as parsing has already stored it.
void JIX_WINDevice(int argc, JIX_VPTR *argv, char *argk) {
  win_font_needed();
  JIX_WIN_STATE &s = win_state();
  JIX_DEVICE &d = win_device();
  KwFreeScope scope;
  // 1: the hot spot starts at (0, 0) in every call.
  g_kw.cursor_xy[0] = g_kw.cursor_xy[1] = 0;
  // The strings are static and have no zeroing flag in the table, so they are cleared by hand to
  // keep the previous call's text from being seen.
  g_kw.font = JIX_STRING{};
  g_kw.print_file = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, keyword_table(), nullptr, 1, &scope.kw_free);
  if (g_kw.n_cursor_xy != 2) g_kw.cursor_xy[0] = g_kw.cursor_xy[1] = 0;

  // 2, 3: the write mask.
  if (g_kw.get_write_mask) store_long(g_kw.get_write_mask, static_cast<JIX_LONG>(s.write_mask));
  if (g_kw.write_mask_given) set_write_mask_brush();
  // 4: a widget's native window (0 when there is no such widget, or it has
  // no window yet).
  if (g_kw.widget_id_given && g_kw.get_widget_handle) {
    WIDGET_REC *widget = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(g_kw.widget_id));
    store_long(g_kw.get_widget_handle, widget ? static_cast<JIX_LONG>(widget->client_window) : 0);
  }
  // 5: facts of the display and the font.
  if (g_kw.get_decomposed) store_long(g_kw.get_decomposed, s.decomposed ? 1 : 0);
  if (g_kw.get_visual_depth) store_long(g_kw.get_visual_depth, s.visual_depth);
  if (g_kw.get_visual_name) store_string(g_kw.get_visual_name, s.true_color ? "TrueColor" : "PseudoColor");
  if (g_kw.get_current_font) store_string(g_kw.get_current_font, g_tt_font ? s.tt_font_name : s.face_name);
  // 6, 7: translation bypass and decomposition.
  if (g_kw.bypass) JIX_Message(JIX_M_WIN_CNTBYPASSTVECT, MSG_RET);
  // Only a nonzero DECOMPOSED draws a message on a display that is not TrueColor, and the message
  // returns, so the remaining steps still run.
  if (g_kw.decomposed_given) {
    if (s.true_color)
      s.decomposed = g_kw.decomposed ? 1 : 0;
    else if (g_kw.decomposed)
      JIX_Message(JIX_M_WIN_CNTDECOM, MSG_RET);
  }
  // 8: the translation vector.
  if (g_kw.translation) store_translation(g_kw.translation);
  // 9: font names, which leave the font as it is.
  bool font_given = g_kw.font_given != 0;
  if (font_given && (g_kw.get_fontnames || g_kw.get_fontnum)) {
    // Together with GET_FONTNAMES or GET_FONTNUM the font string is a search pattern. Clearing
    // font_given keeps select_font from treating it as a name further down.
    const std::string pattern = string_text(g_kw.font);
    JIX_WinListFontNames(nullptr, pattern.c_str(), g_kw.get_fontnames, g_kw.get_fontnum,
                         g_kw.tt_font_given && g_tt_font ? 1 : 0);
    font_given = false;
  }
  // 10-12: window state, retain default, screen size.
  if (g_kw.window_state) store_window_state(g_kw.window_state);
  // Parsing wrote the raw value into the state, so it is limited afterwards: 5 becomes 2 and -1
  // becomes 0.
  if (g_kw.retain_given) s.retain_default = std::clamp<int32_t>(s.retain_default, 0, 2);
  if (g_kw.get_screen_size)
    store_ints(g_kw.get_screen_size, static_cast<JIX_INT>(s.screen_width), static_cast<JIX_INT>(s.screen_height));
  // 13-15: the graphics function, read before it is set.
  if (g_kw.get_function) {
    JIX_INT f = static_cast<JIX_INT>(s.function);
    JIX_StoreScalar(g_kw.get_function, JIX_TYP_INT, &f);
  }
  // Must come before the function changes: win_flush_lines looks up the raster operation when it
  // draws, so vectors still buffered would otherwise come out in the new function.
  flush();
  // The function is an index into JIX_WINFunctions, hence the limit to 0 to 15.
  if (g_kw.function_given) s.function = static_cast<int32_t>(std::clamp<JIX_LONG>(g_kw.function, 0, 15));
  // 16-18: copy, cursor, window position.
  if (g_kw.n_copy >= 6) copy_rectangle();
  load_cursor();
  if (g_kw.get_window_position) store_window_position(g_kw.get_window_position);
  // 19-21: glyph cache, font, printing.
  if (g_kw.glyph_cache_given) JIX_ttSetCacheSize(font_context(), static_cast<int>(g_kw.glyph_cache));
  // The font comes after the window position query and the copy, so those see the window as it was
  // before a font change.
  if (font_given) select_font(string_text(g_kw.font));
  if (g_kw.print_file_given) print_file(string_text(g_kw.print_file));
  (void)d;
}

void JIX_WINHelp(int, JIX_VPTR *) {
  win_font_needed();
  const JIX_WIN_STATE &s = win_state();
  const JIX_DEVICE &d = win_device();
  constexpr int kLine = JIX_TOUT_F_NLPOST;
  JIX_ToutPrintf(kLine, "    Screen Resolution: %dx%d", s.screen_width, s.screen_height);
  JIX_ToutPrintf(kLine, "    Simultaneously displayable colors: %lld", static_cast<long long>(s.displayable_colors));
  JIX_ToutPrintf(kLine, "    Number of allowed color values: %d", static_cast<int>(d.n_colors));
  JIX_ToutPrintf(kLine, "    System colors reserved by Windows: %d", s.reserved_colors);
  JIX_ToutPrintf(kLine, "    JIX Color Table Entries: %d", static_cast<int>(d.table_size));
  if (s.static_colors) JIX_ToutPrintf(kLine, "    NOTE: this device has a STATIC color map");
  if (s.true_color) {
    JIX_ToutPrintf(kLine, "    NOTE: this is a TrueColor device");
    // The format supplies the rest of the word: "U" prints "Using" and "NOT u" prints "NOT using".
    JIX_ToutPrintf(kLine, "    %ssing Decomposed color", s.decomposed ? "U" : "NOT u");
  }
  // Limited again before indexing, so the table lookup does not depend on who last set the
  // function.
  const int fn = std::clamp(static_cast<int>(s.function), 0, 15);
  JIX_ToutPrintf(kLine, "    Graphics Function: %d (%s)", fn, JIX_WINFunctions[fn].name);
  JIX_ToutPrintf(kLine, "    Current Font: %s,\tCurrent TrueType Font: %s",
                 s.face_name[0] ? s.face_name : "<default>", s.tt_font_name[0] ? s.tt_font_name : "<default>");
  JIX_ToutPrintf(kLine, "    Default Backing Store: %s.", JIX_PrefValueJIX_GR_WIN_RETAIN() == 2 ? "Pixmap" : "None");
  if (win_window_count() == 0) return;
  JIX_ToutPrintf(kLine, "    Window Status:  (ID: Type(x, y, backing store))");
  for_each_record([](JIX_WIN_WINDOW *w) {
    int width = 0, height = 0;
    JIX_WINWindowSize(w, &width, &height);
    const bool native = (w->flags & JIX_WIN_F_NATIVE) != 0;
    // A pixmap record shows "None" even if it has a backing image, as only native windows are
    // reported with one.
    JIX_ToutPrintf(kLine, "       %3d: %s (%4d,%4d, %15s)", static_cast<int>(w->index), native ? "Window" : "Pixmap",
                   width, height, native && w->backing ? "Pixmap" : "None");
  });
}

}  // extern "C"
