// Font names parsed and printed back, the font cache, cursor planes, text
// extents, centring and 3-D frames (w_utils.hpp).
#include "windows/gui/w_utils.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dgdevices/window/gr_win.hpp"
#include "dgdevices/window/win_raster.hpp"
#include "dgraphics/raster/tv.hpp"
#include "export/jix_itevent.h"
#include "export/jix_ogds_geom.h"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itwindow.hpp"
#include "widgets/widgets.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace {

// The modifiers of a font name, sorted by name: the lookup stops at the
// first entry that sorts after the modifier.
struct FontModifier {
  // Upper case, as the parser raises each modifier to upper case before comparing.
  const char *name;
  void (*apply)(JIX_WIN_FONT_ATTRS &a);
};
// One byte holds both values: the pitch in the two low bits, the family in the four high ones.
// Each helper keeps the other's part, so FIXED then MODERN gives 0x01, then 0x31, and the reverse
// order gives the same.
constexpr unsigned char kPitchMask = 0x03, kFamilyMask = 0xF0;
void pitch(JIX_WIN_FONT_ATTRS &a, unsigned char v) { a.pitch_family = (a.pitch_family & kFamilyMask) | v; }
void family(JIX_WIN_FONT_ATTRS &a, unsigned char v) { a.pitch_family = (a.pitch_family & kPitchMask) | v; }
// A new entry must go in at its strcmp place; out of order, it or its neighbours may not be found.
constexpr FontModifier kFontModifiers[] = {
    {"BOLD", [](JIX_WIN_FONT_ATTRS &a) { a.weight = 700; }},
    {"DECORATIVE", [](JIX_WIN_FONT_ATTRS &a) { family(a, 0x50); }},
    {"DRAFT", [](JIX_WIN_FONT_ATTRS &a) { a.quality = 1; }},
    {"FIXED", [](JIX_WIN_FONT_ATTRS &a) { pitch(a, 1); }},
    {"HEAVY", [](JIX_WIN_FONT_ATTRS &a) { a.weight = 900; }},
    {"ITALIC", [](JIX_WIN_FONT_ATTRS &a) { a.italic = 1; }},
    {"LIGHT", [](JIX_WIN_FONT_ATTRS &a) { a.weight = 300; }},
    {"MODERN", [](JIX_WIN_FONT_ATTRS &a) { family(a, 0x30); }},
    {"PROOF", [](JIX_WIN_FONT_ATTRS &a) { a.quality = 2; }},
    {"ROMAN", [](JIX_WIN_FONT_ATTRS &a) { family(a, 0x10); }},
    {"SCRIPT", [](JIX_WIN_FONT_ATTRS &a) { family(a, 0x40); }},
    {"STRIKEOUT", [](JIX_WIN_FONT_ATTRS &a) { a.strikeout = 1; }},
    {"SWISS", [](JIX_WIN_FONT_ATTRS &a) { family(a, 0x20); }},
    {"THIN", [](JIX_WIN_FONT_ATTRS &a) { a.weight = 100; }},
    {"UNDERLINE", [](JIX_WIN_FONT_ATTRS &a) { a.underline = 1; }},
    {"VARIABLE", [](JIX_WIN_FONT_ATTRS &a) { pitch(a, 2); }},
};

// A height modifier: a digit first, or '-' and a digit.
bool is_height(const char *m) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The second character is read only after '-', so an empty string is never read past its end. A
  // lone '-' is no height and is then looked up as a name.
  return digit(m[0]) || (m[0] == '-' && digit(m[1]));
}

constexpr int kCacheEntries = 100;

// Deletes a font the cache owns.
void delete_font(JIX_WIN_FONT *font) { JIX_WIN_FONT_HANDLE{font}.reset(); }

// Names just the weights the modifiers can set. Any other weight is left out of the printed name
// and so is lost when that name is parsed again.
const char *weight_name(JIX_LONG weight) {
  switch (weight) {
    case 100: return "*THIN";
    case 300: return "*LIGHT";
    case 700: return "*BOLD";
    case 900: return "*HEAVY";
    default: return nullptr;
  }
}

const char *family_name(unsigned char pitch_family) {
  switch (pitch_family & 0xF0) {
    case 0x10: return "*ROMAN";
    case 0x20: return "*SWISS";
    case 0x30: return "*MODERN";
    case 0x40: return "*SCRIPT";
    case 0x50: return "*DECORATIVE";
    default: return nullptr;
  }
}

}  // namespace

// Splits the name at each '*': first the face, then modifiers in any order, a later one replacing
// an earlier one of the same kind. "Helvetica*bold*-12" gives face HELVETICA, weight 700 and
// height -12. What is not named stays 0. Errors leave through MSG_LONGJMP and do not return here,
// with attrs possibly half filled.
void JIX_WinFontNameParse(const char *name, JIX_WIN_FONT_ATTRS *attrs) {
  *attrs = JIX_WIN_FONT_ATTRS{};
  const char *p = name;
  size_t n = 0;
  for (; *p && *p != '*'; ++p) {
    // Keeps the last byte of face for the terminating zero, which the reset of attrs has already
    // put there.
    if (n == sizeof attrs->face - 1) JIX_Message(JIX_M_MSWIN_ERR, MSG_LONGJMP, "font name too long");
    attrs->face[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  while (*p == '*') {
    // Room for 11 characters and the zero; the longest name in the table, DECORATIVE, has 10.
    char modifier[12] = {};
    size_t m = 0;
    for (++p; *p && *p != '*'; ++p) {
      if (m == sizeof modifier - 1) JIX_Message(JIX_M_MSWIN_ERR, MSG_LONGJMP, "font modifier too long");
      modifier[m++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    // An empty modifier ends the parse without an error: in "ARIAL*BOLD**ITALIC" the ITALIC is not
    // read.
    if (m == 0) break;
    if (is_height(modifier)) {
      // strtol stops at the first character that is no digit, so "12PT" counts as 12.
      attrs->height = static_cast<JIX_LONG>(std::strtol(modifier, nullptr, 10));
      continue;
    }
    const FontModifier *found = nullptr;
    for (const FontModifier &e : kFontModifiers) {
      const int order = std::strcmp(modifier, e.name);
      if (order == 0) found = &e;
      // SERIF, for example, sorts after SCRIPT and before STRIKEOUT, so the search ends at
      // STRIKEOUT with nothing found.
      if (order <= 0) break;
    }
    // The next line relies on this call not returning, as found is null here.
    if (!found) JIX_Message(JIX_M_MSWIN_ERR, MSG_LONGJMP, "invalid font modifier");
    found->apply(*attrs);
  }
}

// Writes a name that JIX_WinFontNameParse can read back, in a fixed order: face, height, weight,
// quality, pitch, family, then the styles. A name too long for the buffer is cut, and the result
// is still 1; 0 means only unusable arguments.
int JIX_WinFontToName(const JIX_WIN_FONT *font, char *buffer, int size) {
  if (!font || !buffer || size < 1) return 0;
  const JIX_WIN_FONT_ATTRS &a = font->attrs;
  const size_t n = static_cast<size_t>(size);
  if (a.height)
    std::snprintf(buffer, n, "%s*%d", a.face, static_cast<int>(a.height));
  else
    std::snprintf(buffer, n, "%s", a.face);
  const char *quality[] = {nullptr, "*DRAFT", "*PROOF"};
  // The two pitch bits can hold 3, so the table needs a fourth, empty entry.
  const char *pitch[] = {nullptr, "*FIXED", "*VARIABLE", nullptr};
  const char *parts[] = {weight_name(a.weight),
                         a.quality < 3 ? quality[a.quality] : nullptr,
                         pitch[a.pitch_family & 0x3],
                         family_name(a.pitch_family),
                         a.italic ? "*ITALIC" : nullptr,
                         a.underline ? "*UNDERLINE" : nullptr,
                         a.strikeout ? "*STRIKEOUT" : nullptr};
  for (const char *part : parts)
    if (part) JIX_StrBase_strlcat(buffer, part, n);
  return 1;
}

// The entries stay unset; nothing reads one at or beyond count.
void JIX_WinFontCacheInit(FONT_CACHE *cache) { cache->count = 0; }

// Deletes the fonts whatever their use counts, so each pointer handed out by
// JIX_WinFontCacheAcquire is dead afterwards. The cache itself is empty and can be used again.
void JIX_WinFontCacheFree(FONT_CACHE *cache) {
  for (int i = 0; i < cache->count; ++i) {
    delete_font(cache->entries[i].font);
    cache->entries[i].font = nullptr;
    cache->entries[i].use_count = 0;
  }
  cache->count = 0;
}

// The font is made before the search because entries are compared by attributes, not by name: two
// names that give equal attributes share one font. On a hit, or when the cache is full, the handle
// deletes the new font on return. The cache owns the font it returns; pair each success with one
// JIX_WinFontCacheRelease.
JIX_WIN_FONT *JIX_WinFontCacheAcquire(FONT_CACHE *cache, const char *name) {
  JIX_WIN_FONT_HANDLE made = JIX_WinCreateFontFromName(name);
  if (!made) return nullptr;
  const int found = JIX_WinFontCacheFind(cache, made.get());
  if (found >= 0) {
    ++cache->entries[found].use_count;
    return cache->entries[found].font;
  }
  // The last slot stays free: with 98 entries one more is taken, with 99 the answer is null.
  if (cache->count + 1 >= kCacheEntries) return nullptr;
  FONT_CACHE_ENTRY &e = cache->entries[cache->count++];
  e.font = made.release();
  e.use_count = 1;
  return e.font;
}

// Compares values, not pointers, so a font made elsewhere with equal attributes finds the cached
// one.
int JIX_WinFontCacheFind(const FONT_CACHE *cache, const JIX_WIN_FONT *font) {
  if (!font) return -1;
  for (int i = 0; i < cache->count; ++i)
    if (cache->entries[i].font->attrs == font->attrs) return i;
  return -1;
}

void JIX_WinFontCacheRelease(FONT_CACHE *cache, const JIX_WIN_FONT *font) {
  const int i = JIX_WinFontCacheFind(cache, font);
  if (i < 0) return;
  FONT_CACHE_ENTRY &e = cache->entries[i];
  if (--e.use_count > 0) return;
  // Must come before the move, which overwrites the slot e refers to. If the caller passed the
  // cached font itself, its pointer is dead from here on.
  delete_font(e.font);
  // Closes the gap so that the used entries stay contiguous: with count 5 and i 2, entries 3 and 4
  // move to 2 and 3, and slot 4 is cleared below.
  std::memmove(&cache->entries[i], &cache->entries[i + 1],
               static_cast<size_t>(cache->count - i - 1) * sizeof(FONT_CACHE_ENTRY));
  --cache->count;
  cache->entries[cache->count] = FONT_CACHE_ENTRY{nullptr, 0};
}

// Turns a 16 x 16 image and mask into an AND and an XOR plane: 1/0 is transparent, 0/1 white, 0/0
// black. Without a mask the image is its own mask, so its set bits are black, the rest is
// transparent and no white appears.
void JIX_WinCursorPlanes(const int16_t image[16], const int16_t *mask, int hot_x, int hot_y, int width, int height,
                         JIX_WIN_CURSOR_PLANES *planes) {
  hot_x = std::clamp(hot_x, 0, 15);
  hot_y = std::clamp(hot_y, 0, 15);
  // The 16 x 16 planes: two bytes a row, the high byte first.
  UCHAR and16[32], xor16[32];
  for (int r = 0; r < 16; ++r) {
    const auto img = static_cast<std::uint16_t>(image[r]);
    const auto msk = static_cast<std::uint16_t>(mask ? mask[r] : image[r]);
    std::uint16_t and_word = 0, xor_word = 0;
    for (int i = 0; i < 16; ++i) {
      const bool im = (img >> i) & 1, mk = (msk >> i) & 1;
      // Bit 0 of an image word is the leftmost pixel, while a plane has its leftmost pixel in the
      // high bit, so the bits are mirrored. Image and mask both 0x0001 give an AND word of 0x7FFF
      // and an XOR word of 0: one black pixel at the left.
      const std::uint16_t out = static_cast<std::uint16_t>(1u << (15 - i));
      if (!mk)
        and_word |= out;  // transparent
      else if (!im)
        xor_word |= out;  // white; image 1 is black (both 0)
    }
    and16[2 * r] = static_cast<UCHAR>(and_word >> 8);
    and16[2 * r + 1] = static_cast<UCHAR>(and_word & 0xFF);
    xor16[2 * r] = static_cast<UCHAR>(xor_word >> 8);
    xor16[2 * r + 1] = static_cast<UCHAR>(xor_word & 0xFF);
  }
  JIX_MEMINT x0 = 0, y0 = 0;
  // A smaller cursor is not cropped: the planes are then 16 x 16 whatever size was asked for.
  if (width <= 16 && height <= 16) {
    planes->width = planes->height = 16;
    planes->and_plane.assign(and16, and16 + 32);
    planes->xor_plane.assign(xor16, xor16 + 32);
  } else {
    planes->width = width;
    planes->height = height;
    const size_t bytes = (static_cast<size_t>(width) * static_cast<size_t>(height) + 7) / 8;
    // AND all ones with XOR all zeros is transparent, so the area around the centred image does
    // not show. A 32 x 32 cursor takes 128 bytes a plane.
    planes->and_plane.assign(bytes, 0xFF);
    planes->xor_plane.assign(bytes, 0);
    // Only this call reports where the image landed; the second copy has the same sizes and passes
    // null for the offsets.
    JIX_BitmapCenterCopy(and16, 16, 16, planes->and_plane.data(), width, height, &x0, &y0);
    JIX_BitmapCenterCopy(xor16, 16, 16, planes->xor_plane.data(), width, height, nullptr, nullptr);
  }
  planes->hot_x = static_cast<int>(x0) + hot_x;
  // hot_y counts from the bottom row, the planes from the top: hot_y 0 is row 15 of the image,
  // moved down by y0.
  planes->hot_y = static_cast<int>(y0) + 15 - hot_y;
}

jix::winsys::FontSpec JIX_WinFontSpec(const JIX_WIN_FONT_ATTRS &attrs, const JIX_WIN_FONT *font) {
  namespace ws = jix::winsys;
  ws::FontSpec spec;
  // A face recorded in the font goes before the one in the attributes; everything else comes from
  // attrs alone, even when a font is given.
  spec.face = font && !font->face.empty() ? font->face : attrs.face;
  spec.height = attrs.height;
  spec.weight = attrs.weight;
  spec.italic = attrs.italic != 0;
  spec.underline = attrs.underline != 0;
  spec.strikeout = attrs.strikeout != 0;
  switch (attrs.pitch_family & 0xF0) {
    case 0x10: spec.hint = ws::FontHint::kSerif; break;
    case 0x20: spec.hint = ws::FontHint::kSansSerif; break;
    case 0x30: spec.hint = ws::FontHint::kTypeWriter; break;
    case 0x40: spec.hint = ws::FontHint::kCursive; break;
    case 0x50: spec.hint = ws::FontHint::kDecorative; break;
    // The pitch decides only when no family is named: 0x01 asks for a monospace face, but 0x31 for
    // the typewriter one.
    default: spec.hint = (attrs.pitch_family & 0x3) == 1 ? ws::FontHint::kMonospace : ws::FontHint::kAny; break;
  }
  return spec;
}

// With null text only the font's line height is wanted, and the width is 0. A null font passes no
// font description on. Both width and height must point to storage; when the metrics cannot be
// had, they keep their old values and the returned record is all 0.
JIX_WIN_TEXTMETRIC JIX_WinGetTextExtent(const char *text, const JIX_WIN_FONT *font, int *width, int *height) {
  jix::winsys::FontSpec spec;
  if (font) spec = JIX_WinFontSpec(font->attrs, font);
  jix::winsys::TextMetrics m;
  int w = 0, h = 0;
  if (!jix::winsys::text_metrics(font ? &spec : nullptr, text, &m, &w, &h)) return JIX_WIN_TEXTMETRIC{0, 0, 0, 0, 0};
  if (text) {
    *width = w;
    *height = h;
  } else {
    *width = 0;
    *height = m.height;
  }
  return JIX_WIN_TEXTMETRIC{m.height, m.ave_char_width, m.external_leading, m.ascent, m.descent};
}

void JIX_WinCenterWindow(jix::winsys::WindowId window) {
  namespace ws = jix::winsys;
  int cw = 0, ch = 0, fw = 0, fh = 0;
  ws::ScreenFacts screen;
  if (!ws::client_size(window, &cw, &ch) || !ws::screen_facts(&screen, false)) return;
  // A child window keeps no frame; a top-level one has the frame's extras,
  // the border on every side and the caption on top, and is placed by its
  // frame's top left.
  if (!ws::parent_window(window)) ws::frame_extras(&fw, &fh);
  // On a 1280 x 1024 screen, a 400 x 300 client with extras of 8 and 28 goes to 640 - 204 = 436
  // and 512 - 164 = 348. A window larger than the screen gets a negative position, as nothing is
  // clamped.
  const int left = screen.width / 2 - (cw + fw) / 2, top = screen.height / 2 - (ch + fh) / 2;
  ws::move_window(window, left, top);
  // Posted rather than drawn at once, so the whole client area is repainted when the message is
  // handled.
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = ws::Rect{0, 0, cw, ch};
  ws::post_message(window, paint);
}

namespace {

// A pen moving over an image: line_to draws from the current point up to,
// not including, the end point (horizontal and vertical lines).
struct Pen {
  jix::RasterImage *image;
  std::uint32_t colour = 0;
  int x = 0, y = 0;
  void move_to(int to_x, int to_y) {
    x = to_x;
    y = to_y;
  }
  void line_to(int to_x, int to_y) {
    // The step is fixed at the start, so a slanted line such as 0,0 to 3,1 would step past its end
    // and never stop. From 2,5 to 5,5 the columns 2, 3 and 4 are drawn, and the pen rests on 5,5.
    const int dx = (to_x > x) - (to_x < x), dy = (to_y > y) - (to_y < y);
    for (; x != to_x || y != to_y; x += dx, y += dy) image->store(x, y, colour);  // outside the image: left out
    image->touch(jix::RasterRect{0, 0, image->width(), image->height()});
  }
  // Two lines from a through b to c in the colour.
  void corner(std::uint32_t c, int ax, int ay, int bx, int by, int cx, int cy) {
    // The point b is drawn by the second line and c is not drawn at all; callers pass c one pixel
    // further where the end must be covered.
    colour = c;
    move_to(ax, ay);
    line_to(bx, by);
    line_to(cx, cy);
  }
};

}  // namespace

// Right and bottom are inclusive here: the frame covers column R and row B. Types 0 and 2 have the
// bright colour at the top and left, types 1 and 3 the dark one. Other types draw nothing.
void JIX_WinDraw3DFrame(jix::RasterImage *image, int type, const JIX_WIN_RECT &r) {
  namespace ws = jix::winsys;
  if (!image || type < 0 || type > 3) return;
  const std::uint32_t shadow = ws::system_colour(ws::SystemColour::kButtonShadow);
  const std::uint32_t highlight = ws::system_colour(ws::SystemColour::kButtonHighlight);
  const std::uint32_t light = ws::system_colour(ws::SystemColour::kButtonLight);
  constexpr std::uint32_t kBlack = 0;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  Pen pen{image};
  switch (type) {
    case 0:
      // For a frame 0,0 to 3,2 the shadow takes row 2 and column 3 in full, because T - 1 lets the
      // line reach row 0. The light line then takes the six-pixel rest's complement: 2,0, 1,0, 0,0
      // and 0,1.
      pen.corner(shadow, L, B, R, B, R, T - 1);
      pen.corner(light, R - 1, T, L, T, L, B);
      break;
    case 1:
      // Both lines cover the bottom left pixel, so the order counts: the shadow comes last and
      // keeps it.
      pen.corner(light, L, B, R, B, R, T);
      pen.corner(shadow, R, T, L, T, L, B + 1);
      break;
    case 2:
      // Here the black line comes last and takes the bottom left pixel from the highlight.
      pen.corner(highlight, R - 1, T, L, T, L, B + 1);
      pen.corner(kBlack, L, B, R, B, R, T - 1);
      break;
    case 3:
      // The reverse of type 2: the highlight, drawn last, keeps the bottom left pixel, while black
      // keeps the top right one.
      pen.corner(kBlack, R, T, L, T, L, B + 1);
      pen.corner(highlight, L, B, R, B, R, T);
      break;
  }
}

// ---- Copying a draw widget, scrolling --------------------------------------------

namespace ws = jix::winsys;

// A hosted draw widget is copied directly. For another window, Ctrl and C must both be down, and
// the window under the pointer is taken instead. 0 means the keys or the widget did not fit; 1
// means a draw widget was found, even if it had no object to read.
int CopyDrawWidgetToClipboard(ws::WindowId window) {
  ws::WindowId source = window;
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w || w->type != WIDGET_T_DRAW || !(w->options & kWoptHostedDraw)) {
    if (!ws::key_down(ws::kVkControl) || !ws::key_down('C')) return 0;
    source = ws::window_under_pointer();
    w = source ? JIX_WinWidgetFromWindow(source) : nullptr;
    if (!w) return 0;
  }
  if (w->type != WIDGET_T_DRAW) return 0;
  if (w->options & WOPT_DIRECT_GRAPHICS) {
    // The word kept on a direct-graphics window is the index of its graphics window.
    JIX_WinExportGraphicsWindow(static_cast<int>(ws::window_word(source)), 0);
    return 1;
  }
  if (w->native.draw.object_window)
    if (JIX_HEAPVAR *object = JIX_HeapVarHashFind(w->native.draw.object_id)) JIX_igWindowReadImage(object, 0);
  return 1;
}

namespace {

// The step for one arrow click grows with the ratio of range to page: range 1000 and page 200 give
// 1000 / 200 + 9 = 14. The inner max keeps the divisor from being 0.
int scroll_step(const ws::ScrollInfo &s) {
  const int range = s.max - s.min + 1;
  if (s.page == 0) return 1;
  return std::max(range, s.page) / std::max(1, std::min(range, s.page)) + 9;
}

// The object-graphics window of a draw widget told where its visible part
// is now; its object, or null for a widget without one.
JIX_HEAPVAR *object_view_moved(WIDGET_REC *d, int x, int y) {
  // The object window field is looked at only for widgets that do not use direct graphics.
  if ((d->options & WOPT_DIRECT_GRAPHICS) || !d->native.draw.object_window) return nullptr;
  // The object may have been destroyed while its widget lives on; MSG_RET lets that come back as
  // null.
  JIX_HEAPVAR *object = JIX_ObjValidate(d->native.draw.object_id, MSG_RET);
  if (!object) return nullptr;
  if (JIX_DS_CONTEXT *ctx = jix::srcdest_context(d->native.draw.object_id))
    JIX_igWindowSetScrollState(ctx, 0, 0, 0, 1, static_cast<float>(x), static_cast<float>(y));
  return object;
}

// The viewport event of a draw widget, and the object-graphics window told
// where its visible part is.
void viewport_moved(WIDGET_REC *d, int x, int y) {
  JIX_WIN_DRAW_EVENT e;
  e.type = JIX_DRAW_EV_VIEWPORT;
  e.x = x;
  e.y = y;
  // The widget's own event goes out first, whether or not an object is there to be told.
  JIX_WINPostDrawEvent(d, e);
  JIX_HEAPVAR *object = object_view_moved(d, x, y);
  if (!object) return;
  static const char kItWindow[] = "JIXITWINDOW";
  if (!JIX_ObjContainsClassByStr(object->var.value.s.sdef->object, kItWindow, static_cast<int>(sizeof kItWindow - 1),
                                 0, MSG_RET))
    return;
  const jix::ItWindowData *it = jix::it_window_data(object);
  // The scroll event is queued only when the object's event mask asks for it.
  if (!it || !(it->eventmask & jix::kItMaskScroll)) return;
  if (JIX_IT_EVENT *e = JIX_itEventNewEventRecord(d->native.draw.object_id)) {
    e->object = d->native.draw.object_id;
    e->kind = JIX_IT_EVENT_SCROLL;
    e->u.scroll.x = x;
    e->u.scroll.y = y;
    JIX_itEventQueueEvent(d->native.draw.object_id, e);
  }
}

}  // namespace

// Works out the new position, moves the contents, stores the position in the bar, then tells the
// draw widget. With kind 1 the window is a scroll frame whose linked window belongs to the draw
// widget; other kinds stop after the bar. The unnamed argument is not used: a thumb position comes
// from the bar's track value.
void JIX_WinScrollHandler(ws::WindowId window, ws::ScrollBar bar, int code, int, int kind, int flag) {
  const ws::WindowId linked = JIX_WinPropGetLinkedWindow(window);
  WIDGET_REC *d = nullptr;
  if (kind == 1) {
    d = linked ? JIX_WinWidgetFromWindow(linked) : nullptr;
    if (d && !JIX_WinScrollbarsOn(d)) return;
  }
  ws::ScrollInfo s;
  ws::scroll_info(window, bar, &s);
  const int range = s.max - s.min + 1, step = scroll_step(s);
  int shift = 0, pos = s.pos;
  switch (code) {
    case ws::kSbLineUp: {
      if (s.pos < 1) return;
      // The last step is cut to what is left: from position 5 with a step of 14 it moves 5 and
      // ends at 0.
      const int by = std::min(step, s.pos);
      shift = by;
      pos = s.pos - by;
      break;
    }
    case ws::kSbLineDown: {
      if (s.pos + s.page >= range) return;
      // With range 1000, page 200 and position 795, only 5 remain, so the view ends exactly at
      // 800.
      const int by = std::min(step, range - s.pos - s.page);
      shift = -by;
      pos = s.pos + by;
      break;
    }
    case ws::kSbPageUp: {
      const int by = std::min(s.page, s.pos);
      shift = by;
      pos = s.pos - by;
      break;
    }
    case ws::kSbPageDown: {
      const int by = std::min(s.page, range - s.pos - s.page);
      shift = -by;
      pos = s.pos + by;
      break;
    }
    case ws::kSbThumbPosition:
    case ws::kSbThumbTrack: {
      int t = std::min(s.track, range - s.page);
      // The lower bound is applied last, so a page larger than the range gives 0 and not a
      // negative position.
      t = std::max(t, 0);
      // The contents move against the thumb: from 100 to 250 the shift is -150.
      shift = s.pos - t;
      pos = t;
      break;
    }
    default: return;  // the end of a scroll, and codes without a move
  }
  // With app_scroll set only the bar moves here and the window's contents stay put.
  if (!(kind == 1 && d && d->native.draw.app_scroll)) {
    if (bar == ws::ScrollBar::kHorizontal)
      ws::scroll_window(window, shift, 0);
    else
      ws::scroll_window(window, 0, shift);
  }
  s.pos = std::max(pos, 0);
  ws::set_scroll_info(window, bar, s);
  // While the thumb is dragged the contents follow, but the widget hears nothing until the final
  // thumb position arrives.
  if (kind != 1 || code == ws::kSbThumbTrack || !d) return;
  // Only one bar moved, but the view position needs both, and they must be read after the new
  // position is stored.
  ws::ScrollInfo h, v;
  ws::scroll_info(window, ws::ScrollBar::kHorizontal, &h);
  ws::scroll_info(window, ws::ScrollBar::kVertical, &v);
  // The bar counts from the top, the view from the bottom: with max 999 and page 200, position 0
  // gives y 800 and position 800 gives y 0.
  const int x = h.pos, y = v.max - v.page - v.pos + 1;
  if ((d->options & WOPT_VIEWPORT_EVENTS) && flag == 1) {
    viewport_moved(d, x, y);
    return;
  }
  // Without viewport events the window object's visible part still
  // follows the bars.
  if (flag == 1) object_view_moved(d, x, y);
  // Not reached when a viewport event was sent above, so a hosted widget gets one kind of notice
  // or the other.
  if (d->options & kWoptHostedDraw) {
    ws::Message m;
    m.kind = ws::MsgKind::kHostScrolled;
    ws::post_message(linked, m);
  }
}
