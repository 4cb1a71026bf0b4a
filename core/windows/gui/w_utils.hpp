// Small services of the GUI layer that widgets and devices share: font names
// printed back from a font, and the font cache through which many widgets
// share one font per distinct description. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "dgdevices/fonts/win_fonts.hpp"
#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// Writes the font name of font into buffer (at most size bytes with the NUL):
// the face, "*" and the height when it is not 0, then *THIN, *LIGHT, *BOLD or
// *HEAVY for those exact weights, *DRAFT or *PROOF, *FIXED or *VARIABLE, the
// family (*ROMAN, *SWISS, *MODERN, *SCRIPT, *DECORATIVE), *ITALIC,
// *UNDERLINE, *STRIKEOUT. 1, or 0 without a font or a buffer.
int JIX_WinFontToName(const JIX_WIN_FONT *font, char *buffer, int size);

// One shared font and the number of its users.
struct FONT_CACHE_ENTRY {
  JIX_WIN_FONT *font;
  JIX_LONG use_count;
};
// Entries 0 .. count - 1 are in use; at most 99 ever are (one is spare).
struct FONT_CACHE {
  FONT_CACHE_ENTRY entries[100];
  int16_t count;
};
static_assert(sizeof(FONT_CACHE) == 1608, "FONT_CACHE layout");

// Empties the cache without deleting any font.
void JIX_WinFontCacheInit(FONT_CACHE *cache);
// Deletes every font in use and empties the cache.
void JIX_WinFontCacheFree(FONT_CACHE *cache);
// The shared font of the name's description (one more use), or null when
// the name gives no font or 99 entries are in use. A name that does not
// parse raises -629.
JIX_WIN_FONT *JIX_WinFontCacheAcquire(FONT_CACHE *cache, const char *name);
// The index of the first entry whose font has the font's description, or -1.
int JIX_WinFontCacheFind(const FONT_CACHE *cache, const JIX_WIN_FONT *font);
// One use less of the entry of font's description; at 0 its font is deleted
// and the later entries move down, in order.
void JIX_WinFontCacheRelease(FONT_CACHE *cache, const JIX_WIN_FONT *font);

// The AND and XOR planes of a cursor made from 16 image rows and 16 mask
// rows (null: the image) at the system cursor size width x height: each row
// is mirrored (bit i of a row is pixel i from the left); image 1 mask 1
// is black, image 0 mask 1 white, mask 0 transparent. A system cursor larger
// than 16 x 16 gets the image in its middle. The hot spot (clipped to 0..15,
// its row counted from the bottom row of the image) becomes the planes' own,
// counted from the top left. Planes are rows of width / 8 bytes, most
// significant bit leftmost.
struct JIX_WIN_CURSOR_PLANES {
  int width = 16, height = 16;
  int hot_x = 0, hot_y = 0;
  std::vector<std::uint8_t> and_plane, xor_plane;
};
void JIX_WinCursorPlanes(const int16_t image[16], const int16_t *mask, int hot_x, int hot_y, int width, int height,
                         JIX_WIN_CURSOR_PLANES *planes);

// The font specification the native-window layer makes a widget's font
// from: the face fontconfig resolved (font, when there is one) else the
// name's own, the height, weight and decorations of the name, and the
// family (or a fixed pitch) as the hint for a face not installed.
jix::winsys::FontSpec JIX_WinFontSpec(const JIX_WIN_FONT_ATTRS &attrs, const JIX_WIN_FONT *font);

// The text metrics of a font.
struct JIX_WIN_TEXTMETRIC {
  JIX_LONG tmHeight, tmAveCharWidth, tmExternalLeading, tmAscent, tmDescent;
};
// The metrics of font (null: the default font). With a text, its width and
// height in that font go to *width and *height; without, *width is 0 and
// *height the font's line height. Without a display the outputs are not
// written and the metrics are all 0.
JIX_WIN_TEXTMETRIC JIX_WinGetTextExtent(const char *text, const JIX_WIN_FONT *font, int *width, int *height);

// Moves the window, keeping its size, so that its centre is the primary
// screen's centre, and has it drawn again.
void JIX_WinCenterWindow(jix::winsys::WindowId window);

// Draws one of four one-pixel 3-D frames around rect {left, top, right,
// bottom} into image (an RGB image of the project, as owner-drawn controls
// paint): 0 raised (shadow bottom and right, light top and left), 1 sunken,
// 2 raised with a dark outline, 3 sunken with a dark outline, in the style's
// shadow, highlight and light colours and black. Lines end before their end
// point, as a pen moving from point to point draws; pixels outside the image
// are left out. Other types draw nothing.
struct JIX_WIN_RECT {
  int left, top, right, bottom;
};
namespace jix {
class RasterImage;
}
void JIX_WinDraw3DFrame(jix::RasterImage *image, int type, const JIX_WIN_RECT &rect);

// A place or size as the record's 16-bit fields hold it: a value beyond
// their range is held at its nearer end (a window 100000 pixels wide is
// 32767 wide, not -31072).
constexpr int16_t JIX_WinRecord16(long v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The options bit of a draw widget made inside an ActiveX host's window.
constexpr uint64_t kWoptHostedDraw = 0x8000000;

// The copy request of a top-level base's unhandled command, of the WIN
// device's Ctrl+C and of an ActiveX host: a hosted draw widget's own window
// is copied; otherwise, while Ctrl and C are held, the draw widget under
// the pointer. Direct graphics puts the WIN window's picture on the
// clipboard, object graphics the window object's. 1 when the request was
// for a draw widget (also when nothing could be copied), else 0.
int CopyDrawWidgetToClipboard(jix::winsys::WindowId window);

// The scroll-bar handler of a scrolling base's window (caller kind 2,
// viewport flag 0) and of a draw widget's scroll frame (kind 1, flag 1):
// moves the bar of the message (horizontal or vertical) by the scroll code
// (winsys kSb*) and the content with it, and for a draw widget with
// VIEWPORT_EVENTS posts the viewport event once the bar rests. The track
// position is read from the bar (thumb is not used).
void JIX_WinScrollHandler(jix::winsys::WindowId window, jix::winsys::ScrollBar bar, int code, int thumb, int kind,
                          int flag);
