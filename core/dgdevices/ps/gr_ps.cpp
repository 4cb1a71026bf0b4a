// The PostScript device: its state, the font table, the DEVICE keywords,
// HELP, session reset and the empty and load_colors slots.
#include "dgdevices/ps/gr_ps.hpp"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "dgdevices/device_file.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/devtab.hpp"
#include "files/streams/sfile.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

// Keeps the PostScript device's settings and font table, and applies the DEVICE keywords to them.
// A DEVICE call reads its keywords into g_kw, or straight into g_ps, then takes them in a fixed
// order: files, preview, page, fonts, and raw output last. Font choices gather in one pending
// index that is selected near the end, so size, family and encoding changes in one call cost one
// selection. The preview buffer is owned outside g_ps, which is replaced as a whole on a reset.
// The device record repeats the page size, character size and colour count, so code that changes
// one must change the other.
constexpr const char *kUndefinedUserFont = "<Undefined-User-Font>";

// The 35 standard fonts, then the user slots.
JIX_PS_FONT *make_fonts() {
  static JIX_PS_FONT fonts[JIX_PS_N_FONTS];
  // clang-format off
  static const char *const kStandard[JIX_PS_FIRST_USER_FONT] = {
      "NewCenturySchlbk-Italic", "Bookman-LightItalic", "Helvetica", "Courier-Bold", "Helvetica-Narrow-Bold",
      "Courier-BoldOblique", "Times-Italic", "Times-Bold", "NewCenturySchlbk-Roman", "Helvetica-Narrow-Oblique",
      "Bookman-DemiItalic", "Symbol", "Bookman-Demi", "Helvetica-BoldOblique", "Bookman-Light",
      "Helvetica-Oblique", "AvantGarde-Book", "AvantGarde-DemiOblique", "AvantGarde-BookOblique",
      "AvantGarde-Demi", "Helvetica-Narrow", "ZapfChancery-MediumItalic", "Courier-Oblique",
      "NewCenturySchlbk-BoldItalic", "Helvetica-Bold", "Times-Roman", "Times-BoldItalic",
      "Helvetica-Narrow-BoldOblique", "NewCenturySchlbk-Bold", "Palatino-Bold", "Courier", "Palatino-Italic",
      "Palatino-Roman", "Palatino-BoldItalic", "ZapfDingbats"};
  // clang-format on
  for (int i = 0; i < JIX_PS_N_FONTS; i++) {
    JIX_PS_FONT &f = fonts[i];
    f.name = i < JIX_PS_FIRST_USER_FONT ? kStandard[i] : kUndefinedUserFont;
    // Symbol and ZapfDingbats carry their own character sets, so they are not re-encoded as
    // ISOLatin1 or AdobeStandard; JIX_PSHelp shows them as FontSpecific. User slots start out the
    // same way.
    f.encodable = (i < JIX_PS_FIRST_USER_FONT && f.name != "Symbol" && f.name != "ZapfDingbats") ? 1 : 0;
  }
  return fonts;
}

JIX_PS_FONT *const g_fonts = make_fonts();

// The index of a font by exact name (the table's own names).
int font_index(const char *name) {
  for (int i = 0; i < JIX_PS_N_FONTS; i++)
    if (g_fonts[i].name == name) return i;
  return -1;
}

// DEVICE writes some keywords into this record while it is still parsing, before any check has
// run.
JIX_PS_STATE g_ps;
// Frees with MSG_RET, so a failure is reported and control returns to the destructor or reset that
// asked for it.
struct MemFree {
  void operator()(UCHAR *m) const { JIX_MemFree(m, "PostScript framebuffer", MSG_RET); }
};
// Owner of the preview buffer. g_ps.preview_raster.data is a borrowed copy of the same pointer, so
// the two must be set and cleared together, as ps_alloc_preview and ps_free_preview do.
std::unique_ptr<UCHAR, MemFree> g_preview;

// Font families: the fonts by style word, then the fallback.
struct StyleFont {
  int style;
  const char *font;
};
struct Family {
  const char *fallback;
  // Unused places have a null font, which the lookup skips. Helvetica fills all eight, so a ninth
  // style there needs a larger array.
  StyleFont fonts[8];
};
// The position is the family number used by kFamilyKeywords and passed to JIX_PSFontFromFamily, so
// entries cannot be moved alone. Entry 0 stands for no family and has no fonts.
const Family kFamilies[] = {
    {nullptr, {{0, nullptr}}},
    {"Courier", {{0, "Courier"}, {1, "Courier-Oblique"}, {4, "Courier-Bold"}, {5, "Courier-BoldOblique"}}},
    {"Helvetica",
     {{0, "Helvetica"},
      {1, "Helvetica-Oblique"},
      {4, "Helvetica-Bold"},
      {5, "Helvetica-BoldOblique"},
      {16, "Helvetica-Narrow"},
      {17, "Helvetica-Narrow-Oblique"},
      {20, "Helvetica-Narrow-Bold"},
      {21, "Helvetica-Narrow-BoldOblique"}}},
    {"Times-Roman", {{0, "Times-Roman"}, {2, "Times-Italic"}, {4, "Times-Bold"}, {6, "Times-BoldItalic"}}},
    {"NewCenturySchlbk-Roman",
     {{0, "NewCenturySchlbk-Roman"},
      {2, "NewCenturySchlbk-Italic"},
      {4, "NewCenturySchlbk-Bold"},
      {6, "NewCenturySchlbk-BoldItalic"}}},
    {"Bookman-Light",
     {{8, "Bookman-Light"}, {10, "Bookman-LightItalic"}, {32, "Bookman-Demi"}, {34, "Bookman-DemiItalic"}}},
    {"Symbol", {{0, "Symbol"}}},
    {"AvantGarde-Book",
     {{32, "AvantGarde-Demi"},
      {33, "AvantGarde-DemiOblique"},
      {64, "AvantGarde-Book"},
      {65, "AvantGarde-BookOblique"}}},
    {"ZapfChancery-MediumItalic", {{130, "ZapfChancery-MediumItalic"}}},
    {"Palatino-Roman",
     {{0, "Palatino-Roman"}, {2, "Palatino-Italic"}, {4, "Palatino-Bold"}, {6, "Palatino-BoldItalic"}}},
    {"ZapfDingbats", {{0, "ZapfDingbats"}}},
};
constexpr int kFamilyCount = sizeof(kFamilies) / sizeof(kFamilies[0]);

// ---- DEVICE keywords ---------------------------------------------------------

// The keyword values of a call, read by address. Those stored straight into
// the state are in the table below.
struct PsKeywords {
  JIX_LONG family[kFamilyCount - 1];  // AVANTGARDE .. ZAPFDINGBATS, table order
  JIX_LONG style;
  int bits_given;
  JIX_LONG bits_per_pixel;
  JIX_LONG close_file;
  int cmyk_given;
  int color_given;
  int decomposed_given;
  int encapsulated_given;
  int filename_given;
  JIX_STRING filename;
  JIX_LONG font_index;
  float font_size;
  JIX_VPTR get_decomposed;
  int glyph_cache_given;
  JIX_LONG glyph_cache;
  JIX_LONG inches;
  int isolatin1_given;
  JIX_LONG isolatin1;
  int landscape_given, portrait_given;
  JIX_LONG landscape, portrait;
  int level_given;
  int output_given;
  JIX_STRING output;
  int preview_given;
  int pre_depth_given;
  JIX_LONG pre_depth;
  int pre_resolution_given;
  JIX_LONG pre_resolution;
  int pre_xsize_given, pre_ysize_given;
  float pre_xsize, pre_ysize;
  float scale_factor;
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  int set_font_given, user_font_given;
  // Shared by SET_FONT and USER_FONT, which differ in their flags alone.
  JIX_STRING set_font;
  JIX_LONG tt_font;
  int xoffset_given, yoffset_given, xsize_given, ysize_given;
  float xoffset, yoffset, xsize, ysize;
};
PsKeywords g_kw{};

// The family keywords in the order of PsKeywords::family, with their family.
struct FamilyKeyword {
  const char *name;
  int family;
};
// The i-th entry names the keyword stored in g_kw.family[i], so this order must follow the family
// addresses in kPsKeywords. The number beside it is an index into kFamilies: TIMES is place 7 here
// but family 3 there.
constexpr FamilyKeyword kFamilyKeywords[kFamilyCount - 1] = {
    {"AVANTGARDE", 7}, {"BKMAN", 5},  {"COURIER", 1}, {"HELVETICA", 2},    {"PALATINO", 9},
    {"SCHOOLBOOK", 4}, {"SYMBOL", 6}, {"TIMES", 3},   {"ZAPFCHANCERY", 8}, {"ZAPFDINGBATS", 10},
};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};

constexpr int kZero = JIX_KW_ZERO;
// Each style keyword adds its own bit to the shared g_kw.style, so BOLD with ITALIC yields 0x4 |
// 0x2 = 6, the Times-BoldItalic entry of the Times family.
constexpr int kStyle = JIX_KW_ZERO | JIX_KW_VALUE;

// Names are in ASCII order, which puts PREVIEW before PRE_DEPTH because 'V' sorts before '_'; a
// new keyword should keep that order. CMYK, COLOR, DECOMPOSED, ENCAPSULATED, LANGUAGE_LEVEL and
// PREVIEW point into g_ps, so their old values are gone by the time JIX_PSDevice looks at them.
const JIX_KW_ITEM kPsKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"AVANTGARDE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[0]},
    {"BITS_PER_PIXEL", JIX_TYP_LONG, 1, 0, &g_kw.bits_given, &g_kw.bits_per_pixel},
    {"BKMAN", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[1]},
    {"BOLD", JIX_TYP_LONG, 1, kStyle | 0x4, nullptr, &g_kw.style},
    {"BOOK", JIX_TYP_LONG, 1, kStyle | 0x40, nullptr, &g_kw.style},
    {"CLOSE_FILE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close_file},
    {"CMYK", JIX_TYP_LONG, 1, 0, &g_kw.cmyk_given, &g_ps.cmyk},
    {"COLOR", JIX_TYP_LONG, 1, 0, &g_kw.color_given, &g_ps.color},
    {"COURIER", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[2]},
    {"DECOMPOSED", JIX_TYP_LONG, 1, 0, &g_kw.decomposed_given, &g_ps.decomposed},
    {"DEMI", JIX_TYP_LONG, 1, kStyle | 0x20, nullptr, &g_kw.style},
    {"ENCAPSULATED", JIX_TYP_LONG, 1, 0, &g_kw.encapsulated_given, &g_ps.encapsulated},
    {"FILENAME", JIX_TYP_STRING, 1, 0, &g_kw.filename_given, &g_kw.filename},
    {"FONT_INDEX", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.font_index},
    {"FONT_SIZE", JIX_TYP_FLOAT, 1, kZero, nullptr, &g_kw.font_size},
    {"GET_DECOMPOSED", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, &g_kw.get_decomposed},
    {"GLYPH_CACHE", JIX_TYP_LONG, 1, 0, &g_kw.glyph_cache_given, &g_kw.glyph_cache},
    {"HELVETICA", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[3]},
    {"INCHES", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.inches},
    {"ISOLATIN1", JIX_TYP_LONG, 1, 0, &g_kw.isolatin1_given, &g_kw.isolatin1},
    {"ITALIC", JIX_TYP_LONG, 1, kStyle | 0x2, nullptr, &g_kw.style},
    {"LANDSCAPE", JIX_TYP_LONG, 1, 0, &g_kw.landscape_given, &g_kw.landscape},
    {"LANGUAGE_LEVEL", JIX_TYP_LONG, 1, 0, &g_kw.level_given, &g_ps.language_level},
    {"LIGHT", JIX_TYP_LONG, 1, kStyle | 0x8, nullptr, &g_kw.style},
    {"MEDIUM", JIX_TYP_LONG, 1, kStyle | 0x80, nullptr, &g_kw.style},
    {"NARROW", JIX_TYP_LONG, 1, kStyle | 0x10, nullptr, &g_kw.style},
    {"OBLIQUE", JIX_TYP_LONG, 1, kStyle | 0x1, nullptr, &g_kw.style},
    {"OUTPUT", JIX_TYP_STRING, 1, 0, &g_kw.output_given, &g_kw.output},
    {"PALATINO", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[4]},
    {"PORTRAIT", JIX_TYP_LONG, 1, 0, &g_kw.portrait_given, &g_kw.portrait},
    {"PREVIEW", JIX_TYP_LONG, 1, 0, &g_kw.preview_given, &g_ps.preview},
    {"PRE_DEPTH", JIX_TYP_LONG, 1, 0, &g_kw.pre_depth_given, &g_kw.pre_depth},
    {"PRE_RESOLUTION", JIX_TYP_LONG, 1, 0, &g_kw.pre_resolution_given, &g_kw.pre_resolution},
    {"PRE_XSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.pre_xsize_given, &g_kw.pre_xsize},
    {"PRE_YSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.pre_ysize_given, &g_kw.pre_ysize},
    {"SCALE_FACTOR", JIX_TYP_FLOAT, 1, kZero, nullptr, &g_kw.scale_factor},
    {"SCHOOLBOOK", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[5]},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"SET_FONT", JIX_TYP_STRING, 1, 0, &g_kw.set_font_given, &g_kw.set_font},
    {"SYMBOL", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[6]},
    {"TIMES", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[7]},
    {"TT_FONT", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.tt_font},
    {"USER_FONT", JIX_TYP_STRING, 1, 0, &g_kw.user_font_given, &g_kw.set_font},
    {"XOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.xoffset_given, &g_kw.xoffset},
    {"XSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.xsize_given, &g_kw.xsize},
    {"YOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.yoffset_given, &g_kw.yoffset},
    {"YSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.ysize_given, &g_kw.ysize},
    {"ZAPFCHANCERY", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[8]},
    {"ZAPFDINGBATS", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.family[9]},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The context is fetched on first use and kept in g_ps. A reset clears the pointer with the rest
// of the state, so the next use asks for it again.
JIX_TT_FONT_CONTEXT *font_context() {
  if (!g_ps.tt_context) g_ps.tt_context = JIX_ttFontContextGet(&ps_device());
  return static_cast<JIX_TT_FONT_CONTEXT *>(g_ps.tt_context);
}

// Reports a refused keyword and returns, so the rest of the DEVICE call still takes effect.
void bad_value(const char *what) { JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, what); }

// The largest page offset, in points: far past any paper, and with the page
// added still within the integers of the bounding box.
constexpr double kMostOffset = 1 << 30;

// The family of the call: 0 when no family keyword was given, -1 when only
// style keywords were; two family keywords are refused.
int requested_family() {
  int given = -1;
  for (int i = 0; i < kFamilyCount - 1; i++) {
    if (!g_kw.family[i]) continue;
    // The message does not come back from MSG_LONGJMP, so a second family keyword ends the call
    // here.
    if (given >= 0) {
      std::string both = std::string(kFamilyKeywords[given].name) + " and " + kFamilyKeywords[i].name;
      JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, both.c_str());
    }
    given = i;
  }
  if (given >= 0) return kFamilyKeywords[given].family;
  return g_kw.style ? -1 : 0;
}

// Step 5 of DEVICE: the preview raster's size, depth and resolution.
void preview_keywords() {
  JIX_RASTER &r = g_ps.preview_raster;
  const bool inches = g_kw.inches != 0;
  bool x_given = g_kw.pre_xsize_given != 0, y_given = g_kw.pre_ysize_given != 0;
  double pre_x = g_kw.pre_xsize, pre_y = g_kw.pre_ysize;
  // Without a given size, the present one is turned into inches: 128 pixels at 72 per inch is
  // 1.778 inches.
  if (!x_given) pre_x = static_cast<double>(r.width) / g_ps.preview_resolution;
  if (!y_given) pre_y = static_cast<double>(r.height) / g_ps.preview_resolution;
  bool x_carried = false, y_carried = false;
  UCHAR depth = g_ps.preview_depth;
  JIX_LONG resolution = g_ps.preview_resolution;
  const bool depth_given = g_kw.pre_depth_given && (g_kw.pre_depth == 1 || g_kw.pre_depth == 8);
  if (depth_given)
    depth = static_cast<UCHAR>(g_kw.pre_depth);
  else if (g_kw.pre_depth_given)
    bad_value("PRE_DEPTH");
  if (g_kw.pre_resolution_given) {
    if (g_kw.pre_resolution <= 0) {
      bad_value("PRE_RESOLUTION");
    } else {
      resolution = g_kw.pre_resolution;
      // The size carried over is in inches, while the scale below expects the units of the call.
      // In centimetres 1.778 inches becomes 4.516, and at a new resolution of 144 that is 4.516 *
      // 144 / 2.54 = 256 pixels, the same physical width.
      if (!x_given) pre_x *= inches ? 1.0 : 2.54;
      if (!y_given) pre_y *= inches ? 1.0 : 2.54;
      x_carried = !x_given;
      y_carried = !y_given;
      x_given = y_given = true;
    }
  }
  // A size carried over to a new resolution is rounded, not truncated: it
  // keeps its physical size without losing a pixel to the conversions.
  const double f = inches ? resolution : resolution / 2.54;
  const auto pixels = [f](double size, bool carried) {
    return carried ? std::round(size * f) : std::trunc(size * f);
  };
  double w = r.width, h = r.height;
  if (x_given) {
    w = pixels(pre_x, x_carried);
    // One-bit lines are made of whole bytes, so the width goes up to a multiple of 8. A PRE_XSIZE
    // of 5 cm at 72 per inch truncates to 141 pixels and becomes 144.
    if (depth == 1) w = std::ceil(w / 8) * 8;
  }
  if (y_given) h = pixels(pre_y, y_carried);
  // A raster that cannot be held (a negative size, a line of more bits or
  // a whole of more bytes than an int counts) is refused, and the preview
  // stays as it was.
  const auto within = [](double v) { return std::isgreaterequal(v, 0.0) && std::islessequal(v, double{INT32_MAX}); };
  const bool x_bad = !within(w * depth), y_bad = !within(h);
  if (x_bad || y_bad || w * depth / 8 * h > INT32_MAX) {
    // Picks the keyword to name: first a given size that is out of range by itself, then a changed
    // resolution, then whatever else was given. A depth of 8 with 50000 by 50000 pixels passes
    // both single checks but needs 2.5e9 bytes, and is refused for the product.
    if (x_bad && g_kw.pre_xsize_given)
      bad_value("PRE_XSIZE");
    else if (y_bad && g_kw.pre_ysize_given)
      bad_value("PRE_YSIZE");
    else if (resolution != g_ps.preview_resolution)
      bad_value("PRE_RESOLUTION");
    else if (g_kw.pre_xsize_given)
      bad_value("PRE_XSIZE");
    else if (g_kw.pre_ysize_given)
      bad_value("PRE_YSIZE");
    else
      bad_value("PRE_DEPTH");
    return;
  }
  const bool depth_changed = depth != g_ps.preview_depth;
  const bool width_changed = w != r.width, height_changed = h != r.height;
  g_ps.preview_depth = depth;
  if (depth_given) {
    if (depth == 8)
      r.flags |= JIX_RASTER_BYTES;
    else
      r.flags &= ~static_cast<uint32_t>(JIX_RASTER_BYTES);
  }
  g_ps.preview_resolution = resolution;
  r.width = static_cast<JIX_LONG>(w);
  r.height = static_cast<JIX_LONG>(h);
  // Bytes per line follow from width and depth, so a change in either recomputes them: 144 pixels
  // take 18 bytes at depth 1 and 144 at depth 8.
  if (width_changed || depth_changed) r.bytes_per_line = r.width * g_ps.preview_depth / 8;
  // A buffer of the old shape cannot serve the new one, and none is needed once PREVIEW is 0.
  // ps_alloc_preview makes the next buffer from the new dimensions.
  if (r.data && (!g_ps.preview || width_changed || height_changed || depth_changed)) ps_free_preview();
}

// Writes the state, the device's size and its visible size together, in thousandths of a
// centimetre. The flags let XSIZE or YSIZE change one axis and leave the other.
void set_size(JIX_LONG x, JIX_LONG y, bool set_x = true, bool set_y = true) {
  JIX_DEVICE &d = ps_device();
  if (set_x) g_ps.x_size = d.x_size = d.x_vsize = x;
  if (set_y) g_ps.y_size = d.y_size = d.y_vsize = y;
}

// Steps 6 and 7: orientation, page defaults, offsets and sizes.
void page_keywords() {
  if (g_kw.landscape_given || g_kw.portrait_given) {
    if (g_kw.landscape_given) g_ps.landscape = g_kw.landscape != 0;
    // PORTRAIT is looked at last and wins when both are given. LANDSCAPE=0 means portrait, and
    // PORTRAIT=0 means landscape.
    if (g_kw.portrait_given) g_ps.landscape = g_kw.portrait == 0;
    // Naming an orientation, even the current one, puts back its default page, so the explicit
    // offsets and sizes must be applied after this. Offsets are in points and sizes in 1/1000 cm:
    // portrait has offsets of 0.75 and 5 inches and a 7 by 5 inch area (17780 by 12700).
    g_ps.x_offset = 54;
    if (g_ps.landscape) {
      g_ps.y_offset = 738;
      set_size(24130, 17780);
    } else {
      g_ps.y_offset = 360;
      set_size(17780, 12700);
    }
  }
  const bool inches = g_kw.inches != 0;
  const double per_offset = inches ? 72.0 : 28.346457;
  const double per_size = inches ? 2540.0 : 1000.0;
  // A value the page cannot take is refused, and the page keeps what it had.
  const auto offset = [per_offset](float v, const char *name, JIX_LONG &to) {
    const double points = v * per_offset;
    // The test is written so that a NaN fails it. Negative offsets within the limit are accepted,
    // and fractions are dropped: 2 cm is 56.69 points, stored as 56.
    if (!std::islessequal(std::fabs(points), kMostOffset)) return bad_value(name);
    to = static_cast<JIX_LONG>(points);
  };
  const auto size = [per_size](float v, const char *name, bool x) {
    const double units = v * per_size;
    if (!device_size_fits(units, INT32_MAX)) return bad_value(name);
    set_size(static_cast<JIX_LONG>(units), static_cast<JIX_LONG>(units), x, !x);
  };
  if (g_kw.xoffset_given) offset(g_kw.xoffset, "XOFFSET", g_ps.x_offset);
  if (g_kw.yoffset_given) offset(g_kw.yoffset, "YOFFSET", g_ps.y_offset);
  if (g_kw.xsize_given) size(g_kw.xsize, "XSIZE", true);
  if (g_kw.ysize_given) size(g_kw.ysize, "YSIZE", false);
}

// Step 13 without TT_FONT: the font of that name, or a user slot given it.
int user_font(const std::string &name) {
  for (int i = 0; i < JIX_PS_N_FONTS; i++)
    if (strcasecmp(g_fonts[i].name.c_str(), name.c_str()) == 0) return i;
  int slot = -1;
  for (int i = JIX_PS_FIRST_USER_FONT; i < JIX_PS_N_FONTS && slot < 0; i++)
    if (g_fonts[i].name == kUndefinedUserFont) slot = i;
  for (int i = JIX_PS_FIRST_USER_FONT; i < JIX_PS_N_FONTS && slot < 0; i++) {
    bool mapped = false;
    for (int16_t m : g_ps.font_map) mapped = mapped || m == i;
    if (!mapped) slot = i;
  }
  if (slot < 0) slot = JIX_PS_N_FONTS - 1;
  // The whole record is replaced, so nothing read for the slot's former font is kept for the new
  // one.
  g_fonts[slot] = JIX_PS_FONT{name, "", 0, 0, 0, 0};
  int16_t &last = g_ps.font_map[JIX_PS_FONT_MAP_SIZE - 1];
  // If the last font command (!20) pointed at the slot just taken, it moves on to the next slot
  // when that is still undefined. From the defaults, the first user font takes slot 35 and !20
  // then points at 36, if the table has that slot.
  if (slot == last && slot + 1 < JIX_PS_N_FONTS && g_fonts[slot + 1].name == kUndefinedUserFont)
    last = static_cast<int16_t>(slot + 1);
  return slot;
}

// Images use 1, 2, 4 or 8 bits, so a request is rounded up to one of these: 3 becomes 4 and 5
// becomes 8. Zero and negative values become 1, and anything above 8 becomes 8.
JIX_LONG round_bits(JIX_LONG b) {
  if (b < 2) return 1;
  if (b == 2) return 2;
  if (b <= 4) return 4;
  return 8;
}

}  // namespace

// Builds a fresh state without touching g_ps or the font table, so fonts that a user defined stay
// in their slots after a reset.
JIX_PS_STATE ps_default_state() {
  JIX_PS_STATE s{};
  s.language_level = 1;
  s.x_offset = 54;
  s.y_offset = 360;
  s.x_size = 17780;
  s.y_size = 12700;
  s.scale_factor = 1.0f;
  s.segments = -1;
  // The -1 values match no actual width, line style or colour, so the first real setting differs
  // from them.
  s.cur_width = -1.0f;
  s.cur_linestyle = -1;
  s.cur_color = -1;
  s.bits_per_pixel = 4;
  s.preview_depth = 8;
  s.preview_resolution = 72;
  JIX_RASTER &r = s.preview_raster;
  r.width = r.height = r.bytes_per_line = 128;
  r.flags = JIX_RASTER_BYTES;
  // The leftmost pixel is the high bit of its byte: mask 0 is 0x80 and mask 7 is 0x01.
  for (int i = 0; i < 8; i++) r.bit_mask[i] = static_cast<UCHAR>(0x80 >> i);
  s.font_size = 12.0f;
  s.font = 2;
  // clang-format off
  static const char *const kMap[JIX_PS_FONT_MAP_SIZE - 1] = {
      "Helvetica", "Helvetica-Bold", "Helvetica-Narrow", "Helvetica-Narrow-BoldOblique", "Times-Roman",
      "Times-BoldItalic", "Symbol", "ZapfDingbats", "Courier", "Courier-Oblique", "Palatino-Roman",
      "Palatino-Italic", "Palatino-Bold", "Palatino-BoldItalic", "AvantGarde-Book", "NewCenturySchlbk-Roman",
      "NewCenturySchlbk-Bold"};
  // clang-format on
  for (int i = 0; i < JIX_PS_FONT_MAP_SIZE - 1; i++) s.font_map[i] = static_cast<int16_t>(font_index(kMap[i]));
  // The first 17 entries serve font commands !3 to !19; this last one, !20, starts at the first
  // user slot.
  s.font_map[JIX_PS_FONT_MAP_SIZE - 1] = JIX_PS_FIRST_USER_FONT;
  s.metrics_font = -1;
  s.out = JIX_POUT_CNTL{-100, 0, 75, nullptr, 0, 256};
  return s;
}

JIX_PS_STATE &ps_state() { return g_ps; }
JIX_PS_FONT *ps_fonts() { return g_fonts; }
// The device is looked up once and remembered. An unregistered device ends the call through
// MSG_LONGJMP, so callers can use the reference without a check.
JIX_DEVICE &ps_device() {
  static JIX_DEVICE *d = nullptr;
  if (!d) d = gr_device_lookup("PS");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "PS device not registered");
  return *d;
}

// Returns the existing buffer if there is one. The size comes from height and bytes_per_line, so
// preview_keywords must have dropped a buffer whose shape changed.
UCHAR *ps_alloc_preview() {
  JIX_RASTER &r = g_ps.preview_raster;
  if (!r.data) {
    size_t n = static_cast<size_t>(r.height) * static_cast<size_t>(r.bytes_per_line);
    // A failed allocation turns the preview off as it unwinds.
    const JIX_LONG kind = g_ps.preview;
    g_ps.preview = 0;
    // One byte is requested for an empty raster, so that its data pointer is still set and marks
    // the buffer as allocated.
    auto *m = static_cast<UCHAR *>(JIX_MemAlloc(n ? n : 1, "PostScript preview buffer", MSG_LONGJMP));
    g_ps.preview = kind;
    g_preview.reset(m);
    r.data = m;
  }
  return r.data;
}

void ps_free_preview() {
  g_preview.reset();
  g_ps.preview_raster.data = nullptr;
}

}  // namespace jix

using jix::g_fonts;
using jix::g_kw;
using jix::g_ps;

extern "C" {

// Turns a family number and style bits into a font index. Bookman with style 0 has no exact entry,
// so it reports the missing font and gives Bookman-Light; a number outside the table falls back to
// Helvetica. Family 0 gives the first user slot, silently when the style is 0 too.
int JIX_PSFontFromFamily(int family, int style) {
  if (family == 0 && style == 0) return JIX_PS_FIRST_USER_FONT;
  const char *fallback = "Helvetica";
  if (family >= 0 && family < jix::kFamilyCount) {
    const jix::Family &f = jix::kFamilies[family];
    for (const jix::StyleFont &s : f.fonts)
      if (s.font && s.style == style) return jix::font_index(s.font);
    if (family == 0) {
      JIX_Message(JIX_M_PS_NOSUCHFONT, MSG_INFO, g_fonts[JIX_PS_FIRST_USER_FONT].name.c_str());
      return JIX_PS_FIRST_USER_FONT;
    }
    fallback = f.fallback;
  }
  JIX_Message(JIX_M_PS_NOSUCHFONT, MSG_INFO, fallback);
  return jix::font_index(fallback);
}

void JIX_PSInit(void) {
  // The new state has a null buffer pointer, so the old buffer is released while both still agree.
  // An open document is not closed here; JIX_PSResetSession does that beforehand.
  jix::ps_free_preview();
  g_ps = jix::ps_default_state();
}

void JIX_PSResetSession(void) {
  // A document left open would keep its unit for good and never be
  // finished: it is closed as at exit before the state starts afresh.
  if (g_ps.file_open) JIX_PSCloseFile(1);
  JIX_PSInit();
  // The fields of the device record that DEVICE sets go back with the state:
  // a size, character size or colour count of the old session would
  // otherwise be drawn on the new session's default page.
  JIX_DEVICE &d = jix::ps_device();
  d.x_size = d.x_vsize = g_ps.x_size;
  d.y_size = d.y_vsize = g_ps.y_size;
  // At the default 12 points these factors store a character cell of 222 by 352 units of 1/1000
  // cm.
  d.x_ch_size = static_cast<JIX_LONG>(222.25 * g_ps.font_size / 12);
  d.y_ch_size = static_cast<JIX_LONG>(352.77777777777777 * g_ps.font_size / 12);
  d.n_colors = g_ps.decomposed ? 16777216 : 256;
  d.aspect = static_cast<float>(d.x_vsize) / static_cast<float>(d.y_vsize);
}

void JIX_PSEmpty(void) {
  if (g_ps.file_open) JIX_FileFlushUnit(static_cast<int>(g_ps.unit));
}

// Forgets the colour last in use, because the same index may now stand for a different colour.
void JIX_PSLoadColors(int, int) { g_ps.cur_color = -1; }

void JIX_PSDevice(int argc, JIX_VPTR *argv, char *argk) {
  // Releases what keyword processing allocated when the call returns, so strings in g_kw must be
  // copied out before then, as string_text does here.
  jix::KwFreeScope scope;
  // String entries in the table are not marked for zeroing, so they are emptied by hand and
  // nothing from an earlier call is carried over.
  g_kw.filename = g_kw.output = g_kw.set_font = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kPsKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::ps_device();
  const int family = jix::requested_family();

  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  // Closing comes before opening, so one call with CLOSE_FILE and FILENAME finishes the old
  // document and then starts the new one.
  if (g_kw.close_file && g_ps.file_open) JIX_PSCloseFile(1);
  if (g_kw.filename_given) JIX_PSOpenFile(jix::string_text(g_kw.filename).c_str());
  if (g_kw.get_decomposed) {
    // DECOMPOSED from the same call is already in g_ps, so the value returned is the new one.
    JIX_LONG v = g_ps.decomposed ? 1 : 0;
    JIX_StoreScalar(g_kw.get_decomposed, JIX_TYP_LONG, &v);
  }
  if (g_kw.decomposed_given) d.n_colors = g_ps.decomposed ? 16777216 : 256;
  // Rounded as it is taken: a call that a later keyword stops leaves no
  // depth the images cannot use.
  if (g_kw.bits_given) g_ps.bits_per_pixel = jix::round_bits(g_kw.bits_per_pixel);
  jix::preview_keywords();
  jix::page_keywords();
  if (g_kw.scale_factor != 0.0f) {
    // A scale that makes no page (or not a number) is refused.
    if (std::isgreater(g_kw.scale_factor, 0.0f) && std::isfinite(g_kw.scale_factor))
      g_ps.scale_factor = g_kw.scale_factor;
    else
      jix::bad_value("SCALE_FACTOR");
  }
  if (g_kw.level_given && (g_ps.language_level < 1 || g_ps.language_level > 2)) {
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "LANGUAGE_LEVEL; Defaulting to 2");
    g_ps.language_level = 2;
  }
  // Runs after the level check, so CMYK raises the level to 2 even when the same call asks for
  // LANGUAGE_LEVEL=1.
  if (g_kw.cmyk_given && g_ps.cmyk) g_ps.language_level = 2;
  if (g_kw.glyph_cache_given) JIX_ttSetCacheSize(jix::font_context(), static_cast<int>(g_kw.glyph_cache));

  // Index of the font to select at the end, or -1 for none. Later keywords overwrite it, so a name
  // from SET_FONT wins over a family keyword.
  int pending = -1;
  bool size_in_effect = false;
  // A size whose characters the device's integers cannot hold is refused.
  const float s = g_kw.font_size;
  // A NaN also ends up here, since it differs from zero and fails the comparison. A size of 18
  // passes and gives characters of 333 by 529 units.
  if (s != 0.0f && !std::islessequal(std::fabs(352.77777777777777 * s / 12), double{INT32_MAX})) {
    jix::bad_value("FONT_SIZE");
  } else if (s != 0.0f && s != g_ps.font_size) {
    g_ps.font_size = s;
    d.x_ch_size = static_cast<JIX_LONG>(222.25 * s / 12);
    d.y_ch_size = static_cast<JIX_LONG>(352.77777777777777 * s / 12);
    // The current font is selected again even if no other font keyword was given, so that the new
    // size reaches it.
    pending = g_ps.font;
    size_in_effect = true;
  }
  // Style keywords alone apply to Helvetica, family 2: BOLD by itself gives Helvetica-Bold.
  if (family != 0) pending = JIX_PSFontFromFamily(family < 0 ? 2 : family, static_cast<int>(g_kw.style));
  if (g_kw.set_font_given || g_kw.user_font_given) {
    std::string name = jix::string_text(g_kw.set_font);
    if (g_kw.tt_font) {
      if (name.empty() || !JIX_ttSetFont(jix::font_context(), name.c_str()))
        JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, name.c_str());
      // The name is stored once the font has been accepted, so a refused name leaves the previous
      // TrueType font in the state. This branch does not touch pending.
      JIX_StrStoreErrstate(&g_ps.tt_font, 1, name.c_str(), nullptr, MSG_LONGJMP, nullptr);
    } else if (!name.empty()) {
      pending = jix::user_font(name);
    }
  }
  if (g_kw.font_index) {
    if (g_kw.font_index < 3 || g_kw.font_index > 20) JIX_Message(JIX_M_PS_BADFONTIDX, MSG_LONGJMP);
    g_ps.font_map[g_kw.font_index - 3] = static_cast<int16_t>(pending >= 0 ? pending : g_ps.font);
    // With FONT_INDEX the chosen font goes into the mapping and the current font stays.
    // FONT_INDEX=5 with TIMES and BOLD stores Times-Bold in font_map[2] and selects nothing. A
    // size change in the same call still needs a selection, so then the mapped font is selected.
    if (pending >= 0 && !size_in_effect) pending = -1;
  }
  if (g_kw.isolatin1_given && g_kw.isolatin1 != g_ps.isolatin1) {
    g_ps.isolatin1 = g_kw.isolatin1;
    JIX_PSResetMetrics();
    // Metrics depend on the encoding, so after the reset the current font is selected again unless
    // another is already pending.
    if (pending < 0) pending = g_ps.font;
  }
  if (pending >= 0) JIX_PSSelectFont(pending);
  // Computed after page_keywords, so it reflects any new size; the default page gives 17780 /
  // 12700 = 1.4.
  d.aspect = static_cast<float>(d.x_vsize) / static_cast<float>(d.y_vsize);
  if (g_kw.output_given) {
    // The text needs a page to land on, and marking that page records that it has content. Coming
    // last, the text follows the file and font changes of the same call.
    jix::ps_need_page();
    JIX_Pout(&g_ps.out, jix::kPsLine, nullptr, jix::string_text(g_kw.output).c_str());
    g_ps.page_marked = 1;
  }
}

void JIX_PSHelp(int, JIX_VPTR *) {
  // A reference into the table, so anything JIX_PSReadFontMap updates in this font shows in the
  // lines printed below.
  JIX_PS_FONT &cur = g_fonts[g_ps.font];
  if (g_ps.isolatin1 && !cur.mapped) JIX_PSReadFontMap();
  const char *file = "<none>";
  JIX_FILE_STAT st{};
  if (g_ps.file_open) {
    JIX_FileStat(static_cast<int>(g_ps.unit), &st);
    if (st.name) file = st.name;
  }
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  JIX_ToutPrintf(kNl, "    File: %s", file);
  // Reports the mode now in effect, which is a separate field from the one the ENCAPSULATED
  // keyword sets.
  const bool encap = g_ps.encapsulated_now != 0;
  JIX_ToutPrintf(kNl, "    Mode: %s, %sEncapsulated, %s Preview %s, Color %s",
                 g_ps.landscape ? "Landscape" : "Portrait", encap ? "" : "Non-", g_ps.preview == 2 ? "EPSF" : "EPSI",
                 encap && g_ps.preview ? "Enabled" : "Disabled", g_ps.color ? "Enabled" : "Disabled");
  JIX_ToutPrintf(kNl, "    Input Color Mode: %s", g_ps.decomposed ? "Decomposed" : "Gray/Indexed");
  JIX_ToutPrintf(kNl, "    Output Color Model: %s", g_ps.cmyk ? "CMYK" : "RGB");
  // Offsets are kept in points: the default 54 prints as 1.905 cm and 0.75 in. Sizes below are in
  // 1/1000 cm, so 17780 prints as 17.78 cm and 7 in.
  JIX_ToutPrintf(kNl, "    Offset (X,Y): (%g,%g) cm., (%g,%g) in.", g_ps.x_offset / 28.346456692913385,
                 g_ps.y_offset / 28.346456692913385, g_ps.x_offset / 72.0, g_ps.y_offset / 72.0);
  JIX_ToutPrintf(kNl, "    Size (X,Y): (%g,%g) cm., (%g,%g) in.", g_ps.x_size / 1000.0, g_ps.y_size / 1000.0,
                 g_ps.x_size / 2540.0, g_ps.y_size / 2540.0);
  JIX_ToutPrintf(kNl, "    Scale Factor: %g", g_ps.scale_factor);
  const JIX_RASTER &r = g_ps.preview_raster;
  // Held as a double so that the divisions below keep their fractions.
  const double res = g_ps.preview_resolution;
  JIX_ToutPrintf(kNl, "    Preview Size (X,Y): (%g,%g) cm., (%g,%g) in.", r.width / res * 2.54,
                 r.height / res * 2.54, r.width / res, r.height / res);
  JIX_ToutPrintf(kNl, "    Preview Depth: %d bits per pixel", g_ps.preview_depth);
  JIX_ToutPrintf(kNl, "    Font Size: %g", g_ps.font_size);
  JIX_ToutPrintf(kNl, "    Font Encoding: %s",
                 cur.encodable ? (g_ps.isolatin1 ? "ISOLatin1" : "AdobeStandard") : "FontSpecific");
  JIX_ToutPrintf(kNl, "    Font: %s\tTrueType Font: %s", cur.name.c_str(),
                 g_ps.tt_font.slen > 0 ? g_ps.tt_font.s : "<default>");
  JIX_ToutPrintf(kNl, "    # bits per image pixel: %d", g_ps.bits_per_pixel);
  JIX_ToutPrintf(kNl, "    Font Mapping:");
  // Prints two commands to a row, from !3 and !4 to !19 and !20. Command n is entry n - 3 of the
  // map, so the last row reads entries 16 and 17.
  for (int cmd = 3; cmd <= 19; cmd += 2) {
    const char *a = g_fonts[g_ps.font_map[cmd - 3]].name.c_str();
    const char *b = g_fonts[g_ps.font_map[cmd - 2]].name.c_str();
    JIX_ToutPrintf(kNl, "        %s(!%d) %-25s %s(!%d) %-25s", cmd < 10 ? " " : "", cmd, a, cmd + 1 < 10 ? " " : "",
                   cmd + 1, b);
  }
}

}  // extern "C"
