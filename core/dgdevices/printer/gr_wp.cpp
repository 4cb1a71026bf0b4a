// The PRINTER device: its state, init, the page geometry, documents and
// pages, the device font, the operations of the printing dialogs, the
// DEVICE keywords and HELP.
#include "dgdevices/printer/gr_wp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "dgdevices/device_file.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/devtab.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

// Keeps the one process-wide printer record and drives documents, pages, geometry and fonts from
// it. Opening or replacing a context recomputes the geometry and then selects the stock font, and
// the keyword handlers change the same record and recompute whatever depends on it. Documents and
// pages are opened on demand: a page start opens a document when there is none, and a change of
// orientation or scale ends the open page but keeps its document. The page flag is set only while
// the document flag is, and the document flag only while a context is held.
JIX_PRINTER_STATE g_state;

bool has(int32_t bit) { return (g_state.flags & bit) != 0; }
// Both bits go together, because a page cannot outlive its document.
void clear_document_flags() { g_state.flags &= ~(JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE); }
// Printer pixels per device unit. With scale 2 and zoom 1, a character 50 pixels wide measures 25
// units. Callers divide by the result, so neither factor may be 0.
double pixel_scale() { return static_cast<double>(g_state.scale) * static_cast<double>(g_state.zoom); }

// MSG_LONGJMP leaves the routine, so callers use the context afterwards without testing it again.
void need_context() {
  if (!printer_ready()) JIX_Message(JIX_M_GR2_PRT_CREERR, MSG_LONGJMP);
}

void char_size_from_font() {
  JIX_DEVICE &d = printer_device();
  const double s = pixel_scale();
  d.x_ch_size = static_cast<JIX_LONG>(g_state.char_width / s);
  d.y_ch_size = static_cast<JIX_LONG>(g_state.char_height / s);
}

// Keeps the float size in the state and the truncated one in the device record, so both must be
// changed through here to stay in step. The height is a divisor and must not be 0.
void set_page_size(float w, float h) {
  JIX_DEVICE &d = printer_device();
  g_state.page_w = w;
  g_state.page_h = h;
  d.x_size = d.x_vsize = static_cast<JIX_LONG>(w);
  d.y_size = d.y_vsize = static_cast<JIX_LONG>(h);
  d.aspect = w / h;
}

// Ends the open page of the open document: false when the context
// refuses. The polyline is drawn first.
bool end_open_page() {
  JIX_PRINTEREmpty();
  if (!has(JIX_PRINTER_F_PAGE)) return true;
  // The flag is dropped before the call, so a page the context refuses counts as closed and is not
  // ended a second time.
  g_state.flags &= ~JIX_PRINTER_F_PAGE;
  return g_state.dc->end_page();
}

// Ends the open document with its job (or file). A page that cannot be
// ended raises -903 (with action) and leaves the document open; a document
// that cannot be sent is reported as -904 (with send_action) once it is
// closed.
void end_document(int action, int send_action) {
  // With no open document this does nothing, so callers need not check first.
  if (!has(JIX_PRINTER_F_DOCUMENT) || !g_state.dc) return;
  JIX_PRINTEREmpty();
  if (has(JIX_PRINTER_F_PAGE)) {
    if (!g_state.dc->end_page()) {
      // With MSG_RET the message comes back here, hence the return; both flags stay set, so a
      // later call tries the page again.
      JIX_Message(JIX_M_GR2_PRT_ENDPGERR, action);
      return;
    }
    g_state.flags &= ~JIX_PRINTER_F_PAGE;
  }
  // The flags are cleared before the job is sent, because a send_action of MSG_LONGJMP does not
  // come back and the document must already count as closed.
  clear_document_flags();
  if (!g_state.dc->end_document()) JIX_Message(JIX_M_GR2_PRT_ENDDOCERR, send_action);
}

// The orientation request of DEVICE: 1 landscape, 0 portrait, -1 neither.
struct Orientation {
  int portrait_given, landscape_given;
  JIX_LONG portrait, landscape;
};

// A keyword set to 0 asks for the opposite orientation, and landscape wins a conflict. PORTRAIT=0
// gives 1, LANDSCAPE=0 gives 0, both set to 1 or both set to 0 give 1, and neither given yields
// -1.
int wanted_orientation(const Orientation &o) {
  const bool landscape = o.landscape != 0 || (o.portrait_given && o.portrait == 0 && o.landscape == 0);
  const bool portrait = o.portrait != 0 || (o.landscape_given && o.landscape == 0 && !landscape);
  if (landscape) return 1;
  if (portrait) return 0;
  return -1;
}

// Turns the page within the open document: the current page is ended, the context reset, and the
// next page start uses the new orientation. Asking for the present orientation returns at once and
// leaves the page open.
void set_orientation(bool landscape) {
  if (landscape == has(JIX_PRINTER_F_LANDSCAPE)) return;
  if (has(JIX_PRINTER_F_DOCUMENT) && !end_open_page()) {
    // A document whose page cannot be ended is closed here, so that the error does not leave it
    // marked as open.
    g_state.dc->end_document();
    clear_document_flags();
    JIX_Message(JIX_M_GR1_PRT_STRPAGEDOC, MSG_LONGJMP);
  }
  g_state.flags &= ~JIX_PRINTER_F_PAGE;
  if (!g_state.dev_mode) g_state.dev_mode = std::make_unique<JIX_PRINTER_SETTINGS>();
  g_state.dev_mode->set("orientation-requested", landscape ? "4" : "3");
  if (!g_state.dc->reset(g_state.dev_mode.get())) JIX_Message(JIX_M_GR1_PRT_PAGEORIEN, MSG_LONGJMP);
  // The flag follows only a successful reset, and must be set before the geometry is computed,
  // which reads it to choose the default page.
  if (landscape)
    g_state.flags |= JIX_PRINTER_F_LANDSCAPE;
  else
    g_state.flags &= ~JIX_PRINTER_F_LANDSCAPE;
  JIX_PrinterComputeGeometry(0);
}

// ---- DEVICE keywords ---------------------------------------------------------

struct PrinterKeywords {
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  int glyph_cache_given;
  JIX_LONG glyph_cache;
  int font_given;
  JIX_STRING font;
  JIX_LONG inches, device_units;
  int xoffset_given, yoffset_given, xsize_given, ysize_given;
  float xoffset, yoffset, xsize, ysize;
  JIX_VPTR get_page_size, get_current_font, get_fontnames, get_fontnum;
  JIX_LONG close_document, index_color, true_color;
  Orientation orientation;
  float scale_factor;
  JIX_LONG tt_font;
};
// Static storage is needed because the keyword table holds the addresses of these members.
PrinterKeywords g_kw{};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};
constexpr int kZero = JIX_KW_ZERO;
constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;

// Rows stand in alphabetical order between an empty first row and a null terminator. FONT and
// SET_FONT share one target and are therefore synonyms.
const JIX_KW_ITEM kPrinterKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLOSE_DOCUMENT", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close_document},
    {"DEVICE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.device_units},
    {"FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
    {"GET_CURRENT_FONT", 0, 1, kOut, nullptr, &g_kw.get_current_font},
    {"GET_FONTNAMES", 0, 1, kOut, nullptr, &g_kw.get_fontnames},
    {"GET_FONTNUM", 0, 1, kOut, nullptr, &g_kw.get_fontnum},
    {"GET_PAGE_SIZE", 0, 1, kOut, nullptr, &g_kw.get_page_size},
    {"GLYPH_CACHE", JIX_TYP_LONG, 1, 0, &g_kw.glyph_cache_given, &g_kw.glyph_cache},
    {"INCHES", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.inches},
    {"INDEX_COLOR", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.index_color},
    {"LANDSCAPE", JIX_TYP_LONG, 1, 0, &g_kw.orientation.landscape_given, &g_kw.orientation.landscape},
    {"PORTRAIT", JIX_TYP_LONG, 1, 0, &g_kw.orientation.portrait_given, &g_kw.orientation.portrait},
    {"SCALE_FACTOR", JIX_TYP_FLOAT, 1, kZero, nullptr, &g_kw.scale_factor},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"SET_FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
    {"TRUE_COLOR", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.true_color},
    {"TT_FONT", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.tt_font},
    {"XOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.xoffset_given, &g_kw.xoffset},
    {"XSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.xsize_given, &g_kw.xsize},
    {"YOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.yoffset_given, &g_kw.yoffset},
    {"YSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.ysize_given, &g_kw.ysize},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// Fetched at first use and then kept in the state for later calls.
JIX_TT_FONT_CONTEXT *font_context() {
  if (!g_state.tt_context) g_state.tt_context = JIX_ttFontContextGet(&printer_device());
  return static_cast<JIX_TT_FONT_CONTEXT *>(g_state.tt_context);
}

// Called only when a font name was given. A request for font names or their number only lists the
// matches and leaves the current font alone; otherwise TT_FONT decides between the TrueType font
// and the device font.
void font_keyword() {
  const std::string name = string_text(g_kw.font);
  if (g_kw.get_fontnames || g_kw.get_fontnum) {
    JIX_WinListFontNames(g_state.dc.get(), name.c_str(), g_kw.get_fontnames, g_kw.get_fontnum, g_kw.tt_font ? 1 : 0);
  } else if (!g_kw.tt_font) {
    JIX_PrinterSelectFont(name.c_str());
  } else {
    if (name.empty()) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, "");
    const std::string limited = name.substr(0, 1024);
    if (!JIX_ttSetFont(font_context(), limited.c_str())) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, limited.c_str());
    // Stored only once the font has loaded, so HELP and GET_CURRENT_FONT go on naming the previous
    // one after a failure.
    g_state.tt_font_name = limited;
  }
}

// Converts the keywords to device units: centimetres by default, inches with INCHES, and no
// conversion with DEVICE, which overrides INCHES. At 600 units per inch, XSIZE=5 with INCHES is 5
// x 2.54 x 236.22, about 3000 units.
void size_keywords() {
  const JIX_DEVICE &d = printer_device();
  const bool units = g_kw.device_units != 0;
  const double inch = g_kw.inches && !units ? 2.54 : 1.0;
  const double kx = (units ? 1.0 : d.x_px_cm) * inch, ky = (units ? 1.0 : d.y_px_cm) * inch;
  if (g_kw.xoffset_given) g_state.x_off = static_cast<float>(g_kw.xoffset * kx);
  if (g_kw.yoffset_given) g_state.y_off = static_cast<float>(g_kw.yoffset * ky);
  if (!g_kw.xsize_given && !g_kw.ysize_given) return;
  // A size of no device unit, or past the integers, is refused and the page
  // keeps its size.
  const double w = g_kw.xsize_given ? g_kw.xsize * kx : g_state.page_w;
  const double h = g_kw.ysize_given ? g_kw.ysize * ky : g_state.page_h;
  // Both sizes are checked before either is stored, so one bad value leaves width and height
  // unchanged. The message returns, and the remaining keywords of the call are still handled.
  if (g_kw.xsize_given && !device_size_fits(w, INT32_MAX))
    return JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "XSIZE");
  if (g_kw.ysize_given && !device_size_fits(h, INT32_MAX))
    return JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "YSIZE");
  // Buffered lines belong to the old page size and are drawn before it changes.
  JIX_PRINTEREmpty();
  set_page_size(static_cast<float>(w), static_cast<float>(h));
}

// Runs after the font keyword but before orientation and scale, so GET_CURRENT_FONT sees a font
// set in the same call while GET_PAGE_SIZE reports the page before those two change it.
void output_keywords() {
  if (g_kw.get_page_size) {
    JIX_VPTR v = nullptr;
    auto *p = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 2, JIX_ARR_FILL_ZERO, &v));
    // The whole printable area in device units, not the XSIZE by YSIZE window.
    p[0] = g_state.width_units;
    p[1] = g_state.height_units;
    JIX_VarCopy(v, g_kw.get_page_size);
  }
  if (g_kw.get_current_font)
    JIX_VarCopy(JIX_StrToSTRING(g_kw.tt_font ? g_state.tt_font_name.c_str() : g_state.font_name.c_str()),
                g_kw.get_current_font);
}

// INDEX_COLOR is handled first, so with both keywords the flag is cleared and then set again, and
// the device ends with 16777216 colours.
void color_keywords() {
  JIX_DEVICE &d = printer_device();
  if (g_kw.index_color && has(JIX_PRINTER_F_TRUE_COLOR)) {
    g_state.flags &= ~JIX_PRINTER_F_TRUE_COLOR;
    d.n_colors = 256;
  }
  if (g_kw.true_color && !has(JIX_PRINTER_F_TRUE_COLOR)) {
    g_state.flags |= JIX_PRINTER_F_TRUE_COLOR;
    d.n_colors = 16777216;
  }
}

void scale_keyword() {
  // Zero stands for a keyword that was not given, so an explicit SCALE_FACTOR=0 also changes
  // nothing.
  if (g_kw.scale_factor == 0.0f) return;
  if (has(JIX_PRINTER_F_DOCUMENT) && !end_open_page()) {
    g_state.dc->end_document();
    clear_document_flags();
    JIX_Message(JIX_M_GR1_PRT_ENDPAGEDOC, MSG_LONGJMP);
  }
  g_state.flags &= ~JIX_PRINTER_F_PAGE;
  if (g_state.zoom <= 0) g_state.zoom = 1;
  // Dividing by zoom makes the product of the two equal the requested factor: factor 2 with zoom
  // 0.5 stores scale 4. A page 4800 pixels wide then counts 2400 units.
  g_state.scale = g_kw.scale_factor / g_state.zoom;
  JIX_PrinterComputeGeometry(0);
}

// Ownership of both handles passes to the state.
void adopt_settings(JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names) {
  JIX_PrinterSetDevMode(settings);
  JIX_PrinterSetDevNames(names);
}

}  // namespace

JIX_PRINTER_STATE &printer_state() { return g_state; }

bool printer_ready() { return has(JIX_PRINTER_F_CONTEXT) && g_state.dc; }

bool printer_open() {
  // A printer the set-up dialog chose before the device was first asked
  // for is kept.
  if (!printer_ready()) {
    std::unique_ptr<JIX_PRINTER_SETTINGS> settings;
    std::unique_ptr<JIX_PRINTER_NAMES> names;
    JIX_PRINTER_CONTEXT_PTR dc = printer_default_context(&settings, &names);
    if (!dc) return false;
    g_state.dc = std::move(dc);
    g_state.dev_mode = std::move(settings);
    g_state.dev_names = std::move(names);
    // Only the colour mode survives a new default context; orientation, document, page and file
    // output start afresh.
    g_state.flags = (g_state.flags & JIX_PRINTER_F_TRUE_COLOR) | JIX_PRINTER_F_CONTEXT;
  }
  g_state.stretch_images = g_state.dc->caps().stretch_images;
  // Remembers this page size as the reference that later zoom factors are measured against.
  JIX_PrinterComputeGeometry(1);
  JIX_PrinterSelectFont(nullptr);
  JIX_PRINTERLoadColors(0, 256);
  g_state.pen_color = JIX_PrinterColorRef(0);
  g_state.pen_width = 1;
  printer_device().n_colors = has(JIX_PRINTER_F_TRUE_COLOR) ? 16777216 : 256;
  return true;
}
JIX_DEVICE &printer_device() { return gr_printer_device(); }

}  // namespace jix

using jix::g_kw;
using jix::g_state;

extern "C" {

// Gives code with C linkage the same record that printer_state() returns.
JIX_PRINTER_STATE *const JIX_PrinterState = &g_state;

// MSG_RET makes failures plain reports, so the exit continues.
void JIX_PrinterExitHandler(void) { jix::end_document(MSG_RET, MSG_RET); }

void JIX_PRINTERResetSession(void) { jix::end_document(MSG_RET, MSG_RET); }

void JIX_PRINTERInit(void) {
  static bool exit_registered = false;
  // Init may run more than once, but the handler is registered only the first time.
  if (!exit_registered) JIX_ExitRegister(JIX_PrinterExitHandler);
  exit_registered = true;
  g_state.pen_width = 1;
  g_state.line_style = 0;
  // The geometry divides by scale, so it needs a nonzero value before the printer is opened.
  g_state.scale = 1;
  g_state.zoom = 1;
  // The result is not needed here: without a printer the context flag stays clear, and
  // need_context() raises the error when the device is used.
  jix::printer_open();
}

// Derives units, resolution, offsets, page window and character size from the context's page. It
// replaces earlier offset, size and character size settings with defaults, so callers run it after
// changing flags, settings or scale.
void JIX_PrinterComputeGeometry(int remember) {
  if (!jix::has(JIX_PRINTER_F_CONTEXT) || !g_state.dc) return;
  JIX_DEVICE &d = jix::printer_device();
  const JIX_PRINTER_CAPS c = g_state.dc->caps();
  const double w = c.width_mm, h = c.height_mm;
  if (remember) {
    g_state.width_mm0 = static_cast<float>(w);
    g_state.height_mm0 = static_cast<float>(h);
  }
  if (g_state.dev_mode) {
    g_state.zoom = 1;
  } else {
    // Comparing diagonals makes the factor independent of a quarter turn: a remembered 200 x 250
    // mm page against 250 x 200 gives 1, against 100 x 125 gives 2.
    const double now = std::hypot(w, h);
    g_state.zoom = now > 0 ? static_cast<float>(std::hypot(g_state.width_mm0, g_state.height_mm0) / now) : 1.0f;
  }
  if (g_state.zoom <= 0) g_state.zoom = 1;
  const double s = jix::pixel_scale();
  g_state.width_units = static_cast<int32_t>(c.width_px / s);
  g_state.height_units = static_cast<int32_t>(c.height_px / s);
  // Device units per centimetre. At scale 1 and zoom 1, 4800 pixels over 203.2 mm give 236.22,
  // which is 600 per inch; scale 2 halves it.
  d.x_px_cm = static_cast<float>(g_state.width_units * 10.0 / (w * g_state.zoom));
  d.y_px_cm = static_cast<float>(g_state.height_units * 10.0 / (h * g_state.zoom));
  const bool landscape = jix::has(JIX_PRINTER_F_LANDSCAPE);
  g_state.x_off = static_cast<float>(1.905 * d.x_px_cm);
  g_state.y_off = static_cast<float>((landscape ? 1.905 : 12.7) * d.y_px_cm);
  // The default window is 7 x 5 inches in portrait and 9.5 x 7 in landscape, so portrait at 600
  // units per inch is about 4200 x 3000 units.
  jix::set_page_size(static_cast<float>((landscape ? 24.13 : 17.78) * d.x_px_cm),
                     static_cast<float>((landscape ? 17.78 : 12.7) * d.y_px_cm));
  jix::char_size_from_font();
}

void JIX_PrinterSelectFont(const char *name) {
  // The old font is released before the new one is tried, so after a failure the device holds no
  // font and an empty font name, while the character sizes keep their last values.
  g_state.font.reset();
  g_state.font_name.clear();
  g_state.font = name ? JIX_WinCreateFontFromName(name) : JIX_WinStockDeviceFont();
  if (!g_state.font) {
    JIX_Message(JIX_M_CNTLDFONT, MSG_RET, name ? name : "");
    return;
  }
  // The font's sizes are pixels of the 96-dpi reference screen.
  constexpr double k = JIX_PRINTER_DPI / 96.0;
  const JIX_WIN_FONT &f = *g_state.font;
  g_state.font_name = f.face.substr(0, 31);
  // The factor is 600 / 96 = 6.25, so a font 16 screen pixels high becomes 100 printer pixels. The
  // full face is kept here; font_name holds at most 31 characters of it.
  g_state.printer_font = JIX_PRINTER_FONT{f.face, f.height * k, static_cast<int>(f.weight), f.italic};
  g_state.char_width = static_cast<int32_t>(f.char_width * k);
  g_state.char_height = static_cast<int32_t>(f.char_height * k);
  if (g_state.zoom <= 0) g_state.zoom = 1;
  jix::char_size_from_font();
}

void JIX_PrinterStartDocument(void) {
  jix::need_context();
  // Only one document can be open, so the previous one is finished and sent first; a failure there
  // jumps out before a new one starts.
  if (jix::has(JIX_PRINTER_F_DOCUMENT)) jix::end_document(MSG_LONGJMP, MSG_LONGJMP);
  const char *file = jix::has(JIX_PRINTER_F_TO_FILE) ? g_state.file_name.c_str() : nullptr;
  if (!g_state.dc->start_document(JIX_PRINTER_DOCUMENT_NAME, file)) {
    jix::clear_document_flags();
    JIX_Message(JIX_M_GR2_PRT_STRDOCERR, MSG_LONGJMP);
  }
  g_state.flags |= JIX_PRINTER_F_DOCUMENT;
}

// Safe to repeat: it opens a document when needed and does nothing when a page is already open.
void JIX_PrinterStartPage(void) {
  if (!jix::has(JIX_PRINTER_F_DOCUMENT)) JIX_PrinterStartDocument();
  if (jix::has(JIX_PRINTER_F_PAGE)) return;
  if (!g_state.dc->start_page()) {
    // Ends the document as well, so that a failed page start leaves none open.
    g_state.dc->end_document();
    jix::clear_document_flags();
    JIX_Message(JIX_M_GR1_PRT_STRPAGEDOC, MSG_LONGJMP);
  }
  g_state.flags |= JIX_PRINTER_F_PAGE;
}

void JIX_PrinterEndDocument(void) { jix::end_document(MSG_LONGJMP, MSG_LONGJMP); }

// The state keeps ownership; the pointer lasts until other settings are stored.
JIX_PRINTER_SETTINGS *JIX_PrinterGetDevMode(void) { return g_state.dev_mode.get(); }
JIX_PRINTER_NAMES *JIX_PrinterGetDevNames(void) { return g_state.dev_names.get(); }

void JIX_PrinterSetDevMode(JIX_PRINTER_SETTINGS *settings) {
  // Resetting a unique_ptr to the pointer it already holds would delete the object and keep a
  // dangling pointer, hence the comparison.
  if (settings != g_state.dev_mode.get()) g_state.dev_mode.reset(settings);
}

void JIX_PrinterSetDevNames(JIX_PRINTER_NAMES *names) {
  if (names != g_state.dev_names.get()) g_state.dev_names.reset(names);
}

void JIX_PrinterSetDC(JIX_PRINTER_CONTEXT_PTR dc, JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names,
                      const char *file_name) {
  // On this path the settings and names are not adopted and remain the caller's.
  if (!dc) return;
  if (g_state.dc) {
    // The old context's document is finished before it goes; a page that
    // cannot be ended leaves everything as it was.
    jix::end_document(MSG_LONGJMP, MSG_RET);
    g_state.flags &= ~(JIX_PRINTER_F_CONTEXT | JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE);
    // Points left in the buffer were meant for the old context and must not be drawn on the new
    // one.
    g_state.points.clear();
  }
  g_state.dc = std::move(dc);
  g_state.flags |= JIX_PRINTER_F_CONTEXT;
  // Null settings mean portrait. The flag and the settings must both be in place before the
  // geometry is computed, since it reads the flag and fixes zoom at 1 when settings exist.
  if (settings && settings->landscape())
    g_state.flags |= JIX_PRINTER_F_LANDSCAPE;
  else
    g_state.flags &= ~JIX_PRINTER_F_LANDSCAPE;
  jix::adopt_settings(settings, names);
  // A scale factor set for the previous printer is dropped.
  g_state.scale = 1;
  g_state.stretch_images = g_state.dc->caps().stretch_images;
  JIX_PrinterComputeGeometry(0);
  JIX_PrinterSelectFont(nullptr);
  // The name is only stored here; the context receives it when the next document starts.
  if (file_name) {
    g_state.flags |= JIX_PRINTER_F_TO_FILE;
    g_state.file_name = file_name;
  } else {
    g_state.flags &= ~JIX_PRINTER_F_TO_FILE;
    g_state.file_name.clear();
  }
}

void JIX_PrinterApplyDevMode(JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names) {
  jix::need_context();
  // The context is reset before the handles are taken, so a refusal leaves the state's settings,
  // names and orientation unchanged. Unlike a change of context, this keeps the current scale.
  if (!g_state.dc->reset(settings)) JIX_Message(JIX_M_GR1_PRT_RESETFAIL, MSG_LONGJMP);
  if (settings && settings->landscape())
    g_state.flags |= JIX_PRINTER_F_LANDSCAPE;
  else
    g_state.flags &= ~JIX_PRINTER_F_LANDSCAPE;
  jix::adopt_settings(settings, names);
  JIX_PrinterComputeGeometry(0);
}

void JIX_PRINTERDevice(int argc, JIX_VPTR *argv, char *argk) {
  jix::need_context();
  jix::KwFreeScope scope;
  // Clears the values of the previous call, since keywords left out of this one may not be
  // written.
  g_kw = jix::PrinterKeywords{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kPrinterKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::printer_device();
  // Takes effect only with both values, which are device units and are stored as given.
  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  if (g_kw.glyph_cache_given) JIX_ttSetCacheSize(jix::font_context(), static_cast<int>(g_kw.glyph_cache));
  if (g_kw.font_given) jix::font_keyword();
  jix::size_keywords();
  jix::output_keywords();
  // Closes the document before orientation and scale are handled, so those two then find no open
  // page to end.
  if (g_kw.close_document) jix::end_document(MSG_LONGJMP, MSG_LONGJMP);
  jix::color_keywords();
  const int orientation = jix::wanted_orientation(g_kw.orientation);
  if (orientation >= 0) jix::set_orientation(orientation == 1);
  jix::scale_keyword();
}

void JIX_PRINTERHelp(int, JIX_VPTR *) {
  // Reported, not raised: HELP goes on after the device's part.
  if (!jix::printer_ready()) {
    JIX_Message(JIX_M_GR2_PRT_CREERR, MSG_RET);
    return;
  }
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  const JIX_DEVICE &d = jix::printer_device();
  // File output takes precedence over the printer's name; with neither, no such line is printed.
  if (jix::has(JIX_PRINTER_F_TO_FILE))
    JIX_ToutPrintf(kNl, "    Filename : %s", g_state.file_name.c_str());
  else if (g_state.dev_names && !g_state.dev_names->name.empty())
    JIX_ToutPrintf(kNl, "    Printer : %s", g_state.dev_names->name.c_str());
  JIX_ToutPrintf(kNl, "    Orientation: %s", jix::has(JIX_PRINTER_F_LANDSCAPE) ? "Landscape" : "Portrait");
  JIX_ToutPrintf(kNl, "    Scale Factor: %g", jix::pixel_scale());
  // Counts device units per inch, so a scale factor of 2 on a 600-dpi page reports about 300.
  JIX_ToutPrintf(kNl, "    Resolution: %d dots per inch", static_cast<int>(d.x_px_cm * 2.54));
  JIX_ToutPrintf(kNl, "    Current Font: %s,\tCurrent TrueType Font: %s",
                 g_state.font_name.empty() ? "<default>" : g_state.font_name.c_str(),
                 g_state.tt_font_name.empty() ? "<default>" : g_state.tt_font_name.c_str());
  // Turns device units back into centimetres: 4200 units at 236.22 per centimetre print as about
  // 17.78 cm, or 7 inches.
  const double w = g_state.page_w / d.x_px_cm, h = g_state.page_h / d.y_px_cm;
  JIX_ToutPrintf(kNl, "    Size (X,Y): (%g,%g) cm., (%g,%g) in.", w, h, w / 2.54, h / 2.54);
  const double x = g_state.x_off / d.x_px_cm, y = g_state.y_off / d.y_px_cm;
  JIX_ToutPrintf(kNl, "    Offset (X,Y): (%g,%g) cm., (%g,%g) in.", x, y, x / 2.54, y / 2.54);
}

}  // extern "C"
