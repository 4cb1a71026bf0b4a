// Fonts by name for the devices that draw text in a font of the system
// (the METAFILE and PRINTER devices): a name FACE*MODIFIER*...*SIZE is looked
// up with fontconfig and measured with cairo. Sizes are in pixels of the
// 96-dpi reference screen. Main thread only.
#ifndef JIX_DGDEVICES_WIN_FONTS_HPP
#define JIX_DGDEVICES_WIN_FONTS_HPP

#include <cstring>
#include <memory>
#include <string>

#include "jix_export.h"

// What a font name FACE*MODIFIER*... asks for. The face is upper-cased;
// height in logical units (positive: cell height, negative: character
// height, 0: default); weight 0 (any) or 100..900; quality 0 default, 1
// draft, 2 proof; pitch_family: pitch in the low two bits (1 fixed, 2
// variable), family in the high four (0x10 roman, 0x20 swiss, 0x30 modern,
// 0x40 script, 0x50 decorative).
struct JIX_WIN_FONT_ATTRS {
  JIX_LONG height = 0;
  JIX_LONG weight = 0;
  unsigned char italic = 0, underline = 0, strikeout = 0, quality = 0, pitch_family = 0;
  char face[50] = {};
  bool operator==(const JIX_WIN_FONT_ATTRS &o) const {
    return height == o.height && weight == o.weight && italic == o.italic && underline == o.underline &&
           strikeout == o.strikeout && quality == o.quality && pitch_family == o.pitch_family &&
           std::strcmp(face, o.face) == 0;
  }
};

// Parses a font name into attrs. A face of 50 or more characters, a
// modifier of 12 or more, and a modifier that is neither a height nor one of
// BOLD DECORATIVE DRAFT FIXED HEAVY ITALIC LIGHT MODERN PROOF ROMAN SCRIPT
// STRIKEOUT SWISS THIN UNDERLINE VARIABLE raise -629 (MSG_LONGJMP). An empty
// modifier ends the name; a later modifier overrides an earlier one.
void JIX_WinFontNameParse(const char *name, JIX_WIN_FONT_ATTRS *attrs);

// The measuring engine of a font (cairo's scaled font); opaque here.
struct JIX_WIN_FONT_ENGINE;

// A font made from a name: what a device needs to describe it in its output
// and to measure text in it.
struct JIX_WIN_FONT {
  JIX_WIN_FONT_ATTRS attrs;  // as the name asked (the font's description)
  std::string face;          // the family fontconfig chose
  JIX_LONG height = 0;       // character (em) height, pixels
  JIX_LONG weight = 400;     // 100 thin ... 400 normal, 700 bold ... 900 heavy
  int italic = 0;
  JIX_LONG char_width = 0;   // average advance of the printable ASCII characters
  JIX_LONG char_height = 0;  // ascent plus descent
  JIX_LONG ascent = 0;
  std::shared_ptr<JIX_WIN_FONT_ENGINE> engine;
};
using JIX_WIN_FONT_HANDLE = std::unique_ptr<JIX_WIN_FONT>;

// The em height a name without a size gets, and the stock device font's.
constexpr JIX_LONG JIX_WIN_DEFAULT_FONT_HEIGHT = 13;

// The font for name, or null when its face is missing or not installed.
// A name that does not parse raises -629 (JIX_WinFontNameParse).
JIX_WIN_FONT_HANDLE JIX_WinCreateFontFromName(const char *name);
// The stock device font: fontconfig's "sans-serif" at the default height.
JIX_WIN_FONT_HANDLE JIX_WinStockDeviceFont();
// Stores the names of the installed font families matching pattern (see
// JIX_WinFontEnumProc; an empty pattern matches nothing) into names (a STRING
// vector, or '' when none) and their count into count (LONG); either may be
// null. dc is the device whose fonts are listed (null: the display; all
// share the system's fonts). With tt_flag the fonts known to the TrueType
// engine are listed instead.
void JIX_WinListFontNames(const void *dc, const char *pattern, JIX_VPTR names, JIX_VPTR count, int tt_flag);

// The state of one listing pass over the faces: the pattern (at most 32
// characters), whether the pass counts, the names array of the storing pass
// (size entries) and the matches so far.
struct JIX_WIN_FONT_ENUM {
  char pattern[33];
  int counting;
  JIX_STRING *names;
  JIX_LONG size;
  JIX_LONG count;
};
// One face of a listing pass: 1 to go on, 0 to stop. Neither counting nor
// storing: stop. "Marlett" (any case) is skipped. An empty pattern sets the
// count to 0 and stops. A pattern with '*' matches every face when it starts
// with '*', else when its part before the first '*' occurs in the face
// (case counts); without '*' the pattern must begin with the whole face, any
// case (ARIAL matches "arial bold", not "ari"). A match is stored at the next
// index (the storing pass stops when names is full) and counted.
int JIX_WinFontEnumProc(const char *face, JIX_WIN_FONT_ENUM *context);
// Latin-1 text as UTF-8, as cairo takes it.
std::string JIX_WinTextUtf8(const char *text);
// The advance width of text (Latin-1 bytes) in font, pixels.
JIX_LONG JIX_WinFontTextWidth(const JIX_WIN_FONT &font, const char *text);

#endif  // JIX_DGDEVICES_WIN_FONTS_HPP
