// The METAFILE device (see gr_wmf.hpp): the metafile's life cycle, the
// resolution and the font, buffered and dashed vectors, polygon fills,
// images, text, the colour table, the DEVICE keywords and HELP.
#include "dgdevices/metafile/gr_wmf.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dgdevices/device_file.hpp"
#include "dgdevices/window/gr_win.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/devtab.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

using emf::Color;
using emf::Object;
using emf::Point;

constexpr const char *kApplication = "Talwen, Inc., JIX";
constexpr const char *kTitle = "Metafile Graphic";
// The limit is tested before a point is added, so a run holds at most 256 points. The segment that
// meets a full buffer flushes it and begins a new run with both of its ends.
constexpr size_t kMaxPending = 256;
// Counted in bytes: set_font cuts the recorded face name to this length, while the font object
// itself is created from the full face name.
constexpr size_t kMaxFaceName = 32;
constexpr size_t kMaxTrueTypeName = 1024;

// Drawn and skipped lengths, in metafile pixels, of line styles 1 .. 5.
const std::vector<int> kDashes[6] = {{}, {2, 8}, {14, 14}, {14, 9, 2, 9}, {18, 6, 2, 6, 2, 6}, {26, 14}};

// The device's whole state, shared by the static helpers and the extern "C" entry points. Pending
// points are already in metafile coordinates, and pen, color, pen_width and linestyle describe how
// they will be drawn, so the points must be flushed before any of those four change.
JIX_METAFILE_STATE g_mf;
bool g_exit_registered = false;

emf::Metafile &dc() { return g_mf.dc; }

void exit_handler() { metafile_close(); }

// A colour value has red in its low byte. In true-colour mode the low 24 bits of c are taken as
// they are; otherwise c is clamped to 0 .. 255 and looks up a table entry stored blue, green, red.
// An entry 10, 20, 30 therefore becomes 30 + (20 << 8) + (10 << 16), or 0x0A141E.
Color gdi_color(JIX_LONG c) {
  if (g_mf.true_color) return static_cast<Color>(c) & 0xFFFFFFu;
  const int i = static_cast<int>(std::clamp<JIX_LONG>(c, 0, 255));
  const UCHAR *e = g_mf.colors + 40 + 4 * i;
  return static_cast<Color>(e[2]) | static_cast<Color>(e[1]) << 8 | static_cast<Color>(e[0]) << 16;
}

// Device y counts up from the bottom and metafile y counts down from the top. With y_size 480, y 0
// becomes 479 and y 479 becomes 0.
Point to_metafile(JIX_LONG x, JIX_LONG y) { return {x, metafile_device().y_size - y - 1}; }

// The pen width of a line thickness: rounded, 1 .. 100 pixels.
JIX_LONG pen_width_of(float thick) {
  // 2.4 gives 2 and 2.5 gives 3. The bounds are tested before the cast because converting an
  // out-of-range double is undefined, and the negated test also sends NaN to width 1.
  const double t = static_cast<double>(thick) + 0.5;
  if (!(t >= 1.0)) return 1;
  if (t >= 100.0) return 100;
  return static_cast<JIX_LONG>(t);
}

// Null and stock handles are ignored, so callers can pass whatever they hold. The context is told
// to forget the object while its handle is still valid. The handle comes by value, so a caller
// that keeps its own copy has to overwrite it afterwards.
void delete_drawing_object(Object o) {
  if (!o || (o & emf::kStock)) return;
  dc().forget(o);
  emf::delete_object(o);
}

// Sizes, resolution and aspect from the reference screen and the picture
// size in centimetres.
void set_resolution() {
  JIX_DEVICE &d = metafile_device();
  d.x_px_cm = static_cast<float>(emf::kScreen.width_px) / static_cast<float>(emf::kScreen.width_mm) * 10.0f;
  d.y_px_cm = static_cast<float>(emf::kScreen.height_px) / static_cast<float>(emf::kScreen.height_mm) * 10.0f;
  // The resolution is cut to whole pixels per centimetre before the multiplication, and check_size
  // does the same. At 37.8 pixels per centimetre a width of 17.78 cm gives 37 * 17.78 = 657.86, so
  // 657 pixels.
  d.x_size = d.x_vsize = static_cast<JIX_LONG>(static_cast<float>(static_cast<int>(d.x_px_cm)) * g_mf.x_size);
  d.y_size = d.y_vsize = static_cast<JIX_LONG>(static_cast<float>(static_cast<int>(d.y_px_cm)) * g_mf.y_size);
  d.aspect = g_mf.x_size / g_mf.y_size;
}

// Makes the named font current (null: keeps the current one, or takes the
// stock device font when there is none) and reads its face and metrics. A
// font that cannot be made is reported and the current one stays.
bool set_font(const char *name) {
  // With a null name and a font already loaded this block is skipped, and the call just copies the
  // font's face and character size back into the state and the device.
  if (name || !g_mf.font) {
    JIX_WIN_FONT_HANDLE made = name ? JIX_WinCreateFontFromName(name) : JIX_WinStockDeviceFont();
    if (!made) {
      JIX_Message(JIX_M_CNTLDFONT, MSG_RET, name ? name : "");
      return false;
    }
    // The old font object goes once the new font is known to exist, which is what lets a failed
    // load leave the current font usable.
    delete_drawing_object(g_mf.font_object);
    g_mf.face_name.clear();
    emf::LogFont lf;
    lf.height = static_cast<int32_t>(made->height);
    lf.weight = static_cast<int32_t>(made->weight);
    lf.italic = static_cast<uint8_t>(made->italic);
    lf.face = made->face;
    g_mf.font_object = emf::create_font(lf);
    // The move comes last because lf is filled from made above.
    g_mf.font = std::move(made);
  }
  // This runs for an unchanged font too, so creating a metafile overwrites a character size set
  // earlier through SET_CHARACTER_SIZE.
  g_mf.face_name = g_mf.font->face.substr(0, kMaxFaceName);
  JIX_DEVICE &d = metafile_device();
  d.x_ch_size = g_mf.font->char_width;
  d.y_ch_size = g_mf.font->char_height;
  return true;
}

// Draws the pending points as one polyline in the current pen: solid, or
// dashed by the line style's pattern carried on from where it stopped.
void draw_pending() {
  std::vector<Point> &p = g_mf.pending;
  if (p.size() >= 2 && dc().is_open()) {
    const Object old = dc().select(g_mf.pen);
    // The style indexes kDashes and g_mf.dash directly; JIX_METAFILEDraw has clamped it to 0 .. 5.
    const int style = static_cast<int>(g_mf.linestyle);
    if (style == 0) {
      dc().polyline(p);
      // A polyline leaves out its last pixel.
      if (!(p.back() == p.front())) dc().set_pixel(p.back(), g_mf.color);
    } else {
      const std::vector<int> &pattern = kDashes[style];
      // A reference, so the position in the pattern outlives this call. element is the current
      // entry of the pattern (even ones are drawn, odd ones skipped) and left is how much of it
      // remains.
      JIX_METAFILE_DASH &st = g_mf.dash[style];
      dc().move_to(p[0]);
      for (size_t i = 1; i < p.size(); i++) {
        const double ax = p[i - 1].x, ay = p[i - 1].y;
        const double dx = p[i].x - ax, dy = p[i].y - ay;
        const double length = std::hypot(dx, dy);
        // A zero-length step has no direction, and dividing by its length would give NaN
        // coordinates.
        if (length <= 0) continue;
        const double ux = dx / length, uy = dy / length;
        double pos = 0;
        // Each pass goes to the end of the pattern element or of the segment, whichever is nearer.
        // Style 1 (2 drawn, 8 skipped) on a fresh 15-pixel horizontal line draws to 2, moves to
        // 10, draws to 12 and moves to 15, leaving 5 of the gap for the next segment.
        while (pos < length) {
          if (st.left >= length - pos) {
            st.left -= length - pos;
            pos = length;
          } else {
            pos += st.left;
            st.left = 0;
          }
          // Ends are computed from the segment's start and the running distance, then rounded, so
          // rounding errors do not add up from dash to dash.
          const Point end{static_cast<int32_t>(std::floor(ax + ux * pos + 0.5)),
                          static_cast<int32_t>(std::floor(ay + uy * pos + 0.5))};
          if (st.element % 2 == 0)
            dc().line_to(end);
          else
            dc().move_to(end);
          // The tolerance treats a remainder left by floating-point subtraction as used up,
          // instead of carrying it on as a tiny extra dash.
          if (st.left <= 1e-9) {
            st.element = (st.element + 1) % static_cast<int>(pattern.size());
            st.left = pattern[static_cast<size_t>(st.element)];
          }
        }
      }
    }
    dc().select(old);
  }
  // The points are dropped even when nothing was drawn, as with a single point or no open
  // metafile.
  p.clear();
}

// Creates the metafile under the current name (closing an open one first);
// a failure is raised, or with quiet only returns false.
bool create_metafile(bool quiet = false) {
  // Closing also draws the pending vectors, so they end up in the old metafile.
  if (dc().is_open()) metafile_close();
  if (!g_exit_registered) {
    JIX_ExitRegister(exit_handler);
    g_exit_registered = true;
  }
  // The sizes must be computed before create, which takes the pixel size from the device.
  set_resolution();
  const JIX_DEVICE &d = metafile_device();
  // The picture size is passed in hundredths of a millimetre: 17.78 cm becomes 17780.
  if (!dc().create(g_mf.file_name, static_cast<int32_t>(g_mf.x_size * 1000.0f),
                   static_cast<int32_t>(g_mf.y_size * 1000.0f), static_cast<int32_t>(d.x_size),
                   static_cast<int32_t>(d.y_size), kApplication, kTitle)) {
    if (quiet) return false;
    JIX_MessageSyscode(JIX_M_GR1_MF_OPENERR, JIX_MSG_SYSCODE_ERRNO, errno, MSG_LONGJMP, g_mf.file_name.c_str());
  }
  // Loads the stock font when there is none, and puts the font's character size into the device.
  set_font(nullptr);
  return true;
}

// Drawing calls open the metafile on demand; a failure to create it is raised here and does not
// return.
void ensure_open() {
  if (!dc().is_open()) create_metafile();
}

// The colour table's entries as the palette of an 8-bit bitmap.
std::vector<uint8_t> palette() { return std::vector<uint8_t>(g_mf.colors + 40, g_mf.colors + 40 + 256 * 4); }

void store_string(JIX_VPTR v, const std::string &s) { JIX_VarCopy(JIX_StrToSTRING(s.c_str()), v); }

// Fetched on first use and then kept; metafile_reset leaves it in place.
JIX_TT_FONT_CONTEXT *font_context() {
  if (!g_mf.tt_context) g_mf.tt_context = JIX_ttFontContextGet(&metafile_device());
  return static_cast<JIX_TT_FONT_CONTEXT *>(g_mf.tt_context);
}

// ---- DEVICE keywords ---------------------------------------------------------

struct MetafileKeywords {
  JIX_LONG close_file;
  int filename_given;
  JIX_STRING filename;
  int font_given;
  JIX_STRING font;
  JIX_VPTR get_current_font;
  JIX_VPTR get_fontnames;
  JIX_VPTR get_fontnum;
  int glyph_cache_given;
  JIX_LONG glyph_cache;
  JIX_LONG inches;
  JIX_LONG index_color;
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  int set_font_given;
  JIX_STRING set_font;
  int true_color_given;
  JIX_LONG true_color;
  JIX_LONG tt_font;
  int xsize_given;
  float xsize;
  int ysize_given;
  float ysize;
};
// Static because the keyword table holds the addresses of its fields. Values can therefore survive
// from one DEVICE call to the next, so an optional value is to be read only after checking its
// _given flag or once it has been cleared.
MetafileKeywords g_kw{};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};

constexpr int kZero = JIX_KW_ZERO;
constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;

// The names are in alphabetical order; put a new keyword in its place rather than at the end.
const JIX_KW_ITEM kMetafileKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLOSE_FILE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close_file},
    {"FILENAME", JIX_TYP_STRING, 1, 0, &g_kw.filename_given, &g_kw.filename},
    {"FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
    {"GET_CURRENT_FONT", 0, 1, kOut, nullptr, &g_kw.get_current_font},
    {"GET_FONTNAMES", 0, 1, kOut, nullptr, &g_kw.get_fontnames},
    {"GET_FONTNUM", 0, 1, kOut, nullptr, &g_kw.get_fontnum},
    {"GLYPH_CACHE", JIX_TYP_LONG, 1, 0, &g_kw.glyph_cache_given, &g_kw.glyph_cache},
    {"INCHES", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.inches},
    {"INDEX_COLOR", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.index_color},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"SET_FONT", JIX_TYP_STRING, 1, 0, &g_kw.set_font_given, &g_kw.set_font},
    {"TRUE_COLOR", JIX_TYP_LONG, 1, kZero, &g_kw.true_color_given, &g_kw.true_color},
    {"TT_FONT", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.tt_font},
    {"XSIZE", JIX_TYP_FLOAT, 1, kZero, &g_kw.xsize_given, &g_kw.xsize},
    {"YSIZE", JIX_TYP_FLOAT, 1, kZero, &g_kw.ysize_given, &g_kw.ysize},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

void font_keywords() {
  if (!g_kw.font_given && !g_kw.set_font_given) return;
  // SET_FONT wins when both it and FONT are given.
  const std::string name = string_text(g_kw.set_font_given ? g_kw.set_font : g_kw.font);
  // With GET_FONTNAMES or GET_FONTNUM the name serves as the text to list fonts by, and the
  // current font does not change.
  if (g_kw.get_fontnames || g_kw.get_fontnum) {
    JIX_WinListFontNames(nullptr, name.c_str(), g_kw.get_fontnames, g_kw.get_fontnum, g_kw.tt_font != 0);
  } else if (!g_kw.tt_font) {
    // The result can be ignored: set_font has reported a failure itself and kept the old font.
    set_font(name.c_str());
  } else {
    if (name.empty()) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, "");
    const std::string tt = name.substr(0, kMaxTrueTypeName);
    if (!JIX_ttSetFont(font_context(), tt.c_str())) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, tt.c_str());
    // Reached when the font was accepted, since a refusal raises an error above; the recorded name
    // thus stays that of the last font set.
    g_mf.tt_font_name = tt;
  }
}

// How far beyond the picture vectors and polygons reach (device_file.hpp):
// a point turned upside down (the picture's height less its y) stays an
// int, well within what metafile readers take.
constexpr int64_t kReach = int64_t{1} << 22;

// A picture size in centimetres the header can hold: its frame, in
// hundredths of a millimetre, is an int.
constexpr double kMostCentimetres = INT32_MAX / 1000.0;

// Refuses a size that gives no pixel (-959 or -960) or more than the header
// holds (-124), before anything changes.
void check_size(float cm, float px_cm, int too_small, const char *name) {
  // The same whole-pixel resolution as in set_resolution is used. At 37 pixels per centimetre,
  // 0.02 cm gives 0.74 and is refused, while 0.03 cm gives 1.11 and passes. Zero, negative and NaN
  // sizes are refused here as well.
  if (std::isnan(cm) || !(static_cast<double>(cm) * static_cast<int>(px_cm) >= 1))
    JIX_Message(too_small, MSG_LONGJMP);
  if (!(cm <= kMostCentimetres)) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, name);
}

void size_keywords() {
  if (!g_kw.xsize_given && !g_kw.ysize_given) return;
  const float factor = g_kw.inches ? 2.54f : 1.0f;
  const JIX_DEVICE &d = metafile_device();
  // Both sizes are checked before either is stored, so a bad YSIZE does not leave a new XSIZE
  // behind. A size that is not given keeps its value.
  if (g_kw.xsize_given) check_size(g_kw.xsize * factor, d.x_px_cm, JIX_M_GR1_MF_BADXSIZE, "XSIZE");
  if (g_kw.ysize_given) check_size(g_kw.ysize * factor, d.y_px_cm, JIX_M_GR1_MF_BADYSIZE, "YSIZE");
  if (g_kw.xsize_given) g_mf.x_size = g_kw.xsize * factor;
  if (g_kw.ysize_given) g_mf.y_size = g_kw.ysize * factor;
  // A new size means a new metafile at once: an open one is closed, and the next is created under
  // the current file name.
  create_metafile();
}

void reset_dashes() {
  // Each style starts at the beginning of its first drawn element. Style 0 is solid and has an
  // empty pattern, so reading its first entry would be out of range.
  for (int s = 1; s < 6; s++) g_mf.dash[s] = JIX_METAFILE_DASH{0, static_cast<double>(kDashes[s][0])};
}

void grey_table() {
  for (int i = 0; i < 256; i++) {
    UCHAR *e = g_mf.colors + 40 + 4 * i;
    e[0] = e[1] = e[2] = static_cast<UCHAR>(i);
    e[3] = 0;
  }
}

}  // namespace

JIX_METAFILE_STATE &metafile_state() { return g_mf; }

JIX_DEVICE &metafile_device() {
  static JIX_DEVICE *d = nullptr;
  // The entry is looked up once and the pointer kept; after a failed lookup the next call tries
  // again.
  if (!d) d = gr_device_lookup("METAFILE");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "METAFILE device not registered");
  return *d;
}

// Style 0, and anything below it, gives an empty vector, which means a solid line.
const std::vector<int> &metafile_dash_pattern(int linestyle) { return kDashes[std::clamp(linestyle, 0, 5)]; }

void metafile_close() {
  // Makes closing twice harmless, which the exit handler relies on when the metafile has already
  // been closed.
  if (!dc().is_open()) return;
  // Buffered vectors exist in memory alone until this call, so closing first would lose them.
  draw_pending();
  if (!dc().close())
    JIX_MessageSyscode(JIX_M_GR1_MF_CLOSEERR, JIX_MSG_SYSCODE_ERRNO, errno, MSG_LONGJMP, g_mf.file_name.c_str());
}

void metafile_reset(bool measure_font) {
  if (dc().is_open()) {
    // Unlike metafile_close, a reset discards the buffered vectors and ignores a failed close.
    g_mf.pending.clear();
    dc().close();
  }
  // The handles are released before being overwritten below; null ones and the stock pen pass
  // through unharmed.
  delete_drawing_object(g_mf.pen);
  delete_drawing_object(g_mf.font_object);
  g_mf.true_color = 0;
  // The stock pen goes with the colour 0 and width 1 set below. A first line with those attributes
  // finds nothing changed and creates no pen.
  g_mf.pen = emf::kBlackPen;
  g_mf.font.reset();
  g_mf.font_object = 0;
  g_mf.file_name = "jix.emf";
  g_mf.face_name.clear();
  g_mf.tt_font_name.clear();
  g_mf.color = 0;
  g_mf.pen_width = 1;
  g_mf.linestyle = 0;
  // The default picture is 7 by 5 inches: 7 * 2.54 = 17.78 and 5 * 2.54 = 12.7.
  g_mf.x_size = 17.78f;
  g_mf.y_size = 12.7f;
  grey_table();
  reset_dashes();
  JIX_DEVICE &d = metafile_device();
  d.n_colors = 256;
  // Needs the picture sizes set above.
  set_resolution();
  if (measure_font) set_font(nullptr);
}

void metafile_measure_font() {
  if (!g_mf.font) set_font(nullptr);
}

}  // namespace jix

using jix::g_kw;
using jix::g_mf;
using jix::emf::Object;
using jix::emf::Point;

extern "C" {

// No font is loaded at start-up; that waits for metafile_measure_font or the first metafile.
void JIX_METAFILEInit(void) { jix::metafile_reset(false); }

void JIX_METAFILEDraw(JIX_GR_POINT *p0, JIX_GR_POINT *p1, JIX_GR_ATTR *attr) {
  // Comes before ensure_open, so a line that misses the reach altogether does not create a file.
  if (!jix::DeviceReach(jix::metafile_device(), jix::kReach).clip_line(p0, p1)) return;
  jix::ensure_open();
  const jix::emf::Color c = jix::gdi_color(attr->color);
  const JIX_LONG w = jix::pen_width_of(attr->thick);
  const bool new_pen = !g_mf.pen || c != g_mf.color || w != g_mf.pen_width;
  const JIX_LONG style = std::clamp<JIX_LONG>(attr->linestyle, 0, 5);
  if (style != g_mf.linestyle) {
    // draw_pending reads g_mf.linestyle, so the old points must be drawn before the new style is
    // stored.
    jix::draw_pending();
    g_mf.linestyle = style;
  }
  // For the same reason a changed pen flushes first: the buffered points belong to the pen deleted
  // just below.
  if (g_mf.pending.size() >= jix::kMaxPending || new_pen) jix::draw_pending();
  if (new_pen) {
    jix::delete_drawing_object(g_mf.pen);
    g_mf.pen = jix::emf::create_pen(jix::emf::kPenSolid, static_cast<int32_t>(w), c);
    g_mf.color = c;
    g_mf.pen_width = w;
  }
  const Point a = jix::to_metafile(p0->i.x, p0->i.y), b = jix::to_metafile(p1->i.x, p1->i.y);
  std::vector<Point> &pending = g_mf.pending;
  // A single point is set as a pixel, without passing through the buffer. It is skipped when it
  // equals the last buffered point, and the buffered run stays as it is.
  if (a == b) {
    if (!pending.empty() && pending.back() == a) return;
    const Object old = jix::dc().select(g_mf.pen);
    jix::dc().set_pixel(a, g_mf.color);
    jix::dc().select(old);
    return;
  }
  // A segment that shares an end with the last buffered point extends the run, reversed if
  // necessary. After (0,0)-(5,0), the segment (9,5)-(5,0) appends (9,5). Anything else starts a
  // new run.
  if (!pending.empty() && pending.back() == a) {
    pending.push_back(b);
  } else if (!pending.empty() && pending.back() == b) {
    pending.push_back(a);
  } else {
    jix::draw_pending();
    pending.push_back(a);
    pending.push_back(b);
  }
}

void JIX_METAFILEEmpty(void) { jix::draw_pending(); }

void JIX_METAFILEErase(JIX_GR_ATTR *attr) {
  // On an open metafile the earlier drawing stays recorded and is painted over by the rectangle.
  // Without one a metafile is created, and a failure to do so ends the erase silently.
  if (jix::dc().is_open())
    jix::draw_pending();
  else if (!jix::create_metafile(true))
    return;
  const jix::emf::Color c = jix::gdi_color(attr ? attr->color : 0);
  jix::dc().set_bk_color(c);
  const Object brush = jix::emf::create_solid_brush(c);
  const JIX_DEVICE &d = jix::metafile_device();
  jix::dc().fill_rect(0, 0, static_cast<int32_t>(d.x_size), static_cast<int32_t>(d.y_size), brush);
  jix::delete_drawing_object(brush);
}

void JIX_METAFILEPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  jix::ensure_open();
  // The metafile replays in order, so vectors drawn earlier have to be written before the polygon
  // to stay beneath it.
  jix::draw_pending();
  // A polygon reaching past the box around the picture is clipped to it
  // (one wholly outside draws nothing).
  jix::DeviceReach reach(jix::metafile_device(), jix::kReach);
  if (n > 0 && !reach.clip_polygon(n, x, y)) return;
  Object brush = 0;
  if (poly->style == JIX_GR_FILL_PATTERN) {
    const int32_t w = poly->geom.size.width, h = poly->geom.size.height;
    if (w <= 0 || h <= 0 || !poly->fill.pattern)
      JIX_MessageSyscode(JIX_M_GR1_MF_GRERROR, JIX_MSG_SYSCODE_NONE, 0, MSG_LONGJMP);
    jix::emf::Dib dib;
    dib.width = w;
    dib.height = h;
    dib.bits = 8;
    dib.palette = jix::palette();
    // Bitmap rows are padded to a multiple of four bytes while the pattern's rows are packed,
    // hence the copy row by row: a 5-pixel row takes 8 bytes.
    const size_t row = jix::emf::dib_row_bytes(w, 8);
    dib.rows.assign(row * static_cast<size_t>(h), 0);
    for (int32_t r = 0; r < h; r++)
      std::memcpy(dib.rows.data() + row * static_cast<size_t>(r),
                  poly->fill.pattern + static_cast<size_t>(r) * static_cast<size_t>(w), static_cast<size_t>(w));
    brush = jix::emf::create_pattern_brush(dib);
  } else {
    brush = jix::emf::create_solid_brush(jix::gdi_color(poly->attr ? poly->attr->color : 0));
  }
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; i++) points.push_back(jix::to_metafile(x[i], y[i]));
  // The null pen leaves the polygon without an outline, so the fill alone is drawn.
  const Object pen = jix::emf::create_pen(jix::emf::kPenNull, 1, 0);
  const Object old_pen = jix::dc().select(pen);
  const Object old_brush = jix::dc().select(brush);
  const bool drawn = jix::dc().polygon(points);
  // The old objects are selected again and the temporary ones deleted before the result is
  // checked, because the error message jumps out and would skip the clean-up.
  jix::dc().select(old_pen);
  jix::dc().select(old_brush);
  jix::delete_drawing_object(brush);
  jix::delete_drawing_object(pen);
  if (!drawn) JIX_Message(JIX_M_GR1_MF_POLYERR, MSG_LONGJMP);
}

void JIX_METAFILEPixels(UCHAR *data, int x, int y, int nx, int ny, int, JIX_GR_TV_ATTR *tv) {
  if (!jix::dc().is_open())
    jix::create_metafile();
  else
    jix::draw_pending();
  if (nx <= 0 || ny <= 0) JIX_Message(JIX_M_WIN_TVERR, MSG_LONGJMP);
  const bool true_color = tv && tv->true_;
  jix::emf::Dib dib;
  dib.width = nx;
  // A negative height marks a bitmap whose first row is the top one; a positive height puts the
  // first row at the bottom.
  dib.height = tv && tv->order ? -ny : ny;
  dib.bits = true_color ? 24 : 8;
  const size_t row = jix::emf::dib_row_bytes(nx, dib.bits);
  dib.rows.assign(row * static_cast<size_t>(ny), 0);
  if (true_color) {
    JIX_WINCopyTrueColorPixels(data, dib.rows.data(), static_cast<int>(row), nx, ny, tv, 0, 0);
  } else {
    dib.palette = jix::palette();
    // Without strides the data is taken as packed. With a line stride of 30 and a pixel stride of
    // 3, pixel 4 of row 2 is read from byte 2 * 30 + 4 * 3 = 72.
    const int64_t line = tv && tv->line_stride ? tv->line_stride : nx;
    const int64_t step = tv && tv->pixel_stride ? tv->pixel_stride : 1;
    for (int r = 0; r < ny; r++) {
      const UCHAR *src = data + r * line;
      uint8_t *dst = dib.rows.data() + row * static_cast<size_t>(r);
      for (int i = 0; i < nx; i++) dst[i] = src[i * step];
    }
  }
  // The drawn size can differ from the pixel count, in which case the image is stretched to it.
  const int32_t w = tv && tv->xsize_given ? static_cast<int32_t>(tv->xsize) : nx;
  const int32_t h = tv && tv->ysize_given ? static_cast<int32_t>(tv->ysize) : ny;
  // The top edge in 64 bits: a place and a size near the ends of the range
  // would overflow. One that the file's 32-bit coordinates cannot hold is a
  // picture that cannot be drawn.
  const int64_t top = int64_t{jix::metafile_device().y_size} - y - h;
  if (top < INT32_MIN || top > INT32_MAX) JIX_Message(JIX_M_WIN_TVERR, MSG_LONGJMP);
  const Point at{x, static_cast<int32_t>(top)};
  if (!jix::dc().stretch_dibits(at, w, h, nx, ny, dib, jix::emf::kSrcCopy))
    JIX_Message(JIX_M_WIN_TVERR, MSG_LONGJMP);
}

void JIX_METAFILELoadColors(int first, int count) {
  const JIX_DEVICE &d = jix::metafile_device();
  if (first < 0 || first >= d.table_size || first >= 256) return;
  // The count is cut to both the device's table and the 256 entries: first 250 with count 10 loads
  // 6 in a full table. A count of zero or less loads nothing.
  const int k = std::min({count, static_cast<int>(d.table_size) - first, 256 - first});
  const UCHAR *map = JIX_ColorMapAddr();
  for (int i = first; i < first + k; i++) {
    UCHAR *e = g_mf.colors + 40 + 4 * i;
    // The map holds all reds, then all greens, then all blues, and an entry stores them in reverse
    // order. Buffered vectors keep their colour, since it was converted when they were added; the
    // next line compares the converted value and so notices the change.
    e[0] = map[512 + i];
    e[1] = map[256 + i];
    e[2] = map[i];
  }
}

int JIX_METAFILEText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  jix::ensure_open();
  if (!g_mf.font) JIX_Message(JIX_M_GR1_MF_NOHDWRFONT, MSG_LONGJMP);
  // Vectors drawn before the text stay under it.
  jix::draw_pending();
  const JIX_WIN_FONT &font = *g_mf.font;
  const Object old = jix::dc().select(g_mf.font_object);
  // at gives the baseline of the text, not the top of its characters.
  jix::dc().set_text_align(jix::emf::kAlignBaseline);
  jix::dc().set_text_color(jix::gdi_color(attr ? attr->color : 0));
  const JIX_LONG wx = JIX_WinFontTextWidth(font, text);
  // The advance of each character: the steps between the widths of the
  // text's beginnings, so that they add up to the whole width.
  std::vector<int32_t> advances;
  std::string prefix;
  JIX_LONG before = 0;
  for (const char *c = text; *c; ++c) {
    prefix += *c;
    // Measuring whole beginnings takes in any spacing that depends on neighbours. If "A" is 7 wide
    // and "AV" 13, the advances are 7 and 6.
    const JIX_LONG now = JIX_WinFontTextWidth(font, prefix.c_str());
    advances.push_back(static_cast<int32_t>(now - before));
    before = now;
  }
  const float f = text_attr ? text_attr->alignment : 0.0f;
  // The alignment shifts the start left by that fraction of the width: at x 100 with a width of
  // 40, 0 starts at 100, 0.5 at 80 and 1 at 60.
  const Point p{static_cast<int32_t>(static_cast<double>(at->i.x) - static_cast<double>(f) * wx),
                static_cast<int32_t>(jix::metafile_device().y_size - at->i.y - 1)};
  jix::dc().text_out(p, text, advances, static_cast<int32_t>(font.ascent),
                     static_cast<int32_t>(font.char_height - font.ascent));
  jix::dc().select(old);
  return static_cast<int>(wx);
}

void JIX_METAFILEDevice(int argc, JIX_VPTR *argv, char *argk) {
  jix::KwFreeScope scope;
  // The string entries carry no kZero flag, so values from an earlier call are cleared here.
  g_kw.filename = g_kw.font = g_kw.set_font = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kMetafileKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::metafile_device();
  if (g_kw.filename_given) {
    // Closing precedes the new name so that a close error names the right file. The new file is
    // not created here but by a size keyword or the next drawing call.
    jix::metafile_close();
    g_mf.file_name = jix::string_text(g_kw.filename);
  }
  // TRUE_COLOR changes the colour mode only when it is given.
  if (g_kw.true_color_given) {
    g_mf.true_color = g_kw.true_color > 0;
    d.n_colors = g_mf.true_color ? 16777216 : 256;
  }
  if (g_kw.glyph_cache_given) JIX_ttSetCacheSize(jix::font_context(), static_cast<int>(g_kw.glyph_cache));
  // Fonts come before sizes, so a metafile created by size_keywords takes up the font just chosen.
  jix::font_keywords();
  jix::size_keywords();
  // After the sizes: a new metafile takes the font's character size.
  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  // Answered after the font keywords, so a font set in the same call is the one returned.
  if (g_kw.get_current_font)
    jix::store_string(g_kw.get_current_font, g_kw.tt_font ? g_mf.tt_font_name : g_mf.face_name);
  // Last, so it also closes a metafile that the size keywords of this call have created.
  if (g_kw.close_file) jix::metafile_close();
}

void JIX_METAFILEHelp(int, JIX_VPTR *) {
  // Asking for help creates the metafile when none is open, which also loads a font for the lines
  // below.
  jix::ensure_open();
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  const JIX_DEVICE &d = jix::metafile_device();
  JIX_ToutPrintf(kNl, "    Filename : %s", g_mf.file_name.c_str());
  // Pixels per centimetre times 2.54, cut to an integer: 37.8 gives 96.
  JIX_ToutPrintf(kNl, "    Resolution: %d dots per inch", static_cast<int>(d.x_px_cm * 2.54));
  JIX_ToutPrintf(kNl, "    Current Font: %s,\tCurrent TrueType Font: %s",
                 g_mf.face_name.empty() ? "<default>" : g_mf.face_name.c_str(),
                 g_mf.tt_font_name.empty() ? "<default>" : g_mf.tt_font_name.c_str());
  JIX_ToutPrintf(kNl, "    Size (X,Y): (%g,%g) cm., (%g,%g) in.", static_cast<double>(g_mf.x_size),
                 static_cast<double>(g_mf.y_size), g_mf.x_size / 2.54, g_mf.y_size / 2.54);
}

}  // extern "C"
