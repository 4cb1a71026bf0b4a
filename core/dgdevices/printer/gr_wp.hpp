// The PRINTER device: direct graphics printed through the print server.
// The device draws on a printer context: the default destination of the
// print server, whose pages are drawn at 600 dots per inch into a PDF
// document that is sent as one job ("JIXGr1Document") when the document
// ends, or written to a file. Vectors are buffered into polylines with the
// device's own dashes; polygons are filled even-odd with solid or repeating
// pattern brushes; images are scaled bitmaps; text is drawn in a font of
// the system. Main thread only; the working state is one process-wide
// record beside the device record.
#ifndef JIX_DGDEVICES_GR_WP_HPP
#define JIX_DGDEVICES_GR_WP_HPP

#include <cups/cups.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/fonts/win_fonts.hpp"
#include "jix_export.h"

// The settings of a printer: the option list a job is created with (media,
// orientation-requested, copies, and whatever else the destination gave),
// kept by the print server's client library (the operations are the
// printer's library's, gr_wp_cups.cpp).
struct JIX_PRINTER_SETTINGS {
  int num_options = 0;
  cups_option_t *options = nullptr;
  int scale_percent = 0;  // the page's scale of the printing dialogs; 0 none
  JIX_PRINTER_SETTINGS() = default;
  JIX_PRINTER_SETTINGS(const JIX_PRINTER_SETTINGS &) = delete;
  JIX_PRINTER_SETTINGS &operator=(const JIX_PRINTER_SETTINGS &) = delete;
  ~JIX_PRINTER_SETTINGS();
  // The value of an option, or null.
  const char *get(const char *name) const;
  void set(const char *name, const char *value);
  // Whether the orientation asks for a landscape page (4 or 5).
  bool landscape() const;
};

// The destination a printer context prints to.
struct JIX_PRINTER_NAMES {
  std::string name, instance;
};

struct JIX_PRINTER_POINT {
  int32_t x, y;
  bool operator==(const JIX_PRINTER_POINT &) const = default;
};

// What the device knows of a printer context's page: the printable area in
// printer pixels and in millimetres, and whether images can be drawn.
struct JIX_PRINTER_CAPS {
  int32_t width_px = 0, height_px = 0;
  int32_t offset_x_px = 0, offset_y_px = 0;  // the printable area's corner on the paper
  double width_mm = 0, height_mm = 0;
  bool stretch_images = true;
};

// A font for the context to draw in: the face, em height in printer pixels,
// weight and slant.
struct JIX_PRINTER_FONT {
  std::string face;
  double height = 0;
  int weight = 400;
  int italic = 0;
};

// A fill: a solid colour, or a pattern of width x height colours (the rows
// from the top) repeated across the page from its origin.
struct JIX_PRINTER_BRUSH {
  uint32_t rgb = 0;  // red | green << 8 | blue << 16
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pattern;
};

// An image of width x height pixels, colours as in brushes, its rows from
// the top.
struct JIX_PRINTER_IMAGE {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// A rectangle of printer pixels, left <= x < right, top <= y < bottom.
struct JIX_PRINTER_RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const JIX_PRINTER_RECT &) const = default;
};

// A pen: colour, width in printer pixels, square or round ends, and the
// lengths of its dashes and gaps in turn (dash first; empty: solid).
struct JIX_PRINTER_PEN {
  uint32_t rgb = 0;
  double width = 1;
  bool square_caps = false;
  std::vector<double> dashes;
};

// A printer context: documents and pages, and drawing in printer pixels
// (x from the left, y from the top of the printable area) in colours
// red | green << 8 | blue << 16. The operations that can fail return false.
class JIX_PRINTER_CONTEXT {
 public:
  virtual ~JIX_PRINTER_CONTEXT() = default;
  virtual JIX_PRINTER_CAPS caps() const = 0;
  // Takes the media and orientation of settings (null: the destination's
  // defaults, portrait).
  virtual bool reset(const JIX_PRINTER_SETTINGS *settings) = 0;
  // A document named name; with file its output goes there instead of a job.
  virtual bool start_document(const char *name, const char *file) = 0;
  // Ends the document: the job is sent, or the file written.
  virtual bool end_document() = 0;
  virtual bool start_page() = 0;
  virtual bool end_page() = 0;
  // The lines through the points with a pen of that colour and width; the
  // last point's pixel is left out.
  virtual void polyline(const JIX_PRINTER_POINT *points, int n, uint32_t rgb, int width) = 0;
  virtual void move_to(JIX_PRINTER_POINT p) = 0;
  // A line from the current position to p (p's pixel left out), which then
  // becomes the current position.
  virtual void line_to(JIX_PRINTER_POINT p, uint32_t rgb, int width) = 0;
  virtual void set_pixel(JIX_PRINTER_POINT p, uint32_t rgb) = 0;
  // Fills the polygon by the even-odd rule.
  virtual bool fill_polygon(const JIX_PRINTER_POINT *points, int n, const JIX_PRINTER_BRUSH &brush) = 0;
  // Draws the image scaled into the rectangle at (left, top) of w x h pixels.
  virtual bool stretch_image(const JIX_PRINTER_IMAGE &image, int left, int top, int w, int h) = 0;
  // The advance width of text (UTF-8) in printer pixels.
  virtual double text_width(const JIX_PRINTER_FONT &font, const std::string &text) = 0;
  // Draws text with its baseline's start at (x, y).
  virtual void text(const JIX_PRINTER_FONT &font, int x, int y, const std::string &text, uint32_t rgb) = 0;
  // Limits all later drawing to the rectangle; null drawing everywhere.
  virtual void set_clip(const JIX_PRINTER_RECT *clip) = 0;
  // The lines through the points with the pen.
  virtual void stroke(const JIX_PRINTER_POINT *points, int n, const JIX_PRINTER_PEN &pen) = 0;
  // Fills the ellipse inside the box.
  virtual bool fill_ellipse(const JIX_PRINTER_RECT &box, const JIX_PRINTER_BRUSH &brush) = 0;
  // Text with its baseline's start at (x, y), drawn through the matrix
  // {xx, yx, xy, yy}: the point (u, v) of the text set in the font (v
  // downwards, printer pixels) lands at (x + xx u + xy v, y + yx u + yy v).
  virtual void text_matrix(const JIX_PRINTER_FONT &font, double x, double y, const double matrix[4],
                           const std::string &text, uint32_t rgb) = 0;
};
using JIX_PRINTER_CONTEXT_PTR = std::unique_ptr<JIX_PRINTER_CONTEXT>;

// The state of a line style's dashes: the segment being drawn and the
// length left in it.
struct JIX_PRINTER_DASH {
  int index;
  double left;
};

// The working state of the device.
struct JIX_PRINTER_STATE {
  int32_t flags = 0;  // the JIX_PRINTER_F_* bits
  JIX_PRINTER_CONTEXT_PTR dc;
  std::unique_ptr<JIX_PRINTER_SETTINGS> dev_mode;
  std::unique_ptr<JIX_PRINTER_NAMES> dev_names;
  bool palette_made = false;
  std::array<uint32_t, 256> palette{};  // colours of the palette entries
  JIX_WIN_FONT_HANDLE font;             // the device font, or null
  JIX_PRINTER_FONT printer_font;        // the same in printer pixels
  std::string file_name;
  std::string font_name;
  std::string tt_font_name;
  void *tt_context = nullptr;
  int32_t pen_color = 0x1000000;  // a colour reference
  int32_t pen_width = 1;
  int32_t line_style = 0;
  float scale = 1;
  float width_mm0 = 0, height_mm0 = 0;
  float zoom = 1;
  int32_t char_width = 0, char_height = 0;
  bool stretch_images = true;             // the context's raster capability
  std::vector<JIX_PRINTER_POINT> points;  // the polyline buffer, up to 256
  float x_off = 0, y_off = 0;
  float page_w = 0, page_h = 0;
  int32_t width_units = 0, height_units = 0;
};

constexpr int32_t JIX_PRINTER_F_CONTEXT = 0x1;
constexpr int32_t JIX_PRINTER_F_DOCUMENT = 0x2;
constexpr int32_t JIX_PRINTER_F_TRUE_COLOR = 0x4;
constexpr int32_t JIX_PRINTER_F_LANDSCAPE = 0x10;
constexpr int32_t JIX_PRINTER_F_PAGE = 0x20;
constexpr int32_t JIX_PRINTER_F_TO_FILE = 0x40;

constexpr int JIX_PRINTER_MAX_POINTS = 256;
constexpr int JIX_PRINTER_DPI = 600;
constexpr const char *JIX_PRINTER_DOCUMENT_NAME = "JIXGr1Document";

extern "C" {

extern JIX_PRINTER_STATE *const JIX_PrinterState;

// The device slots.
void JIX_PRINTERInit(void);
void JIX_PRINTERDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
int JIX_PRINTERText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_PRINTERErase(JIX_GR_ATTR *attr);
void JIX_PRINTERPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_PRINTEREmpty(void);
void JIX_PRINTERLeaveGraphics(int keep);
void JIX_PRINTERLoadColors(int first, int count);
void JIX_PRINTERPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
void JIX_PRINTERDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_PRINTERHelp(int argc, JIX_VPTR *argv);
// Session reset: an open document is ended, so that its job prints.
void JIX_PRINTERResetSession(void);

// The operations of the printing dialogs. The handles given to the Set
// operations pass to the device, which frees the one it held (the same
// handle is left alone).
JIX_PRINTER_SETTINGS *JIX_PrinterGetDevMode(void);
JIX_PRINTER_NAMES *JIX_PrinterGetDevNames(void);
void JIX_PrinterSetDevMode(JIX_PRINTER_SETTINGS *settings);
void JIX_PrinterSetDevNames(JIX_PRINTER_NAMES *names);
// A new context (null: nothing happens), with its settings and names and
// an output file (null: jobs). An open document of the old context is ended
// first; a failure to end its page raises -903 and changes nothing.
void JIX_PrinterSetDC(JIX_PRINTER_CONTEXT_PTR dc, JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names,
                      const char *file_name);
// Resets the context with settings (-953 on failure, the handles then stay
// the caller's) and takes both handles.
void JIX_PrinterApplyDevMode(JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names);

// The internal operations.
void JIX_PrinterComputeGeometry(int remember);
void JIX_PrinterSelectFont(const char *name);
void JIX_PrinterStartDocument(void);
void JIX_PrinterStartPage(void);
// Ends the open document (drawing the polyline and ending the page first);
// -903 when the page cannot be ended, the document then stays open.
void JIX_PrinterEndDocument(void);
int32_t JIX_PrinterColorRef(JIX_LONG color);
void JIX_PrinterDashLine(JIX_PRINTER_POINT a, JIX_PRINTER_POINT b);
// The exit handler: an open document is ended so that its job prints.
void JIX_PrinterExitHandler(void);

}  // extern "C"

namespace jix {

JIX_PRINTER_STATE &printer_state();
JIX_DEVICE &printer_device();
// Whether the PRINTER device has a printer.
bool printer_ready();
// Sets the PRINTER device up with its printer: the one it has, else the
// print server's default destination, opened now; false when there is none.
bool printer_open();
// The context of the print server's default destination (null when there
// is none), drawing at 600 dots per inch into PDF.
JIX_PRINTER_CONTEXT_PTR printer_default_context(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                                std::unique_ptr<JIX_PRINTER_NAMES> *names);
// The context of the print server's destination name (empty: the default
// one) with the paper, orientation and job options of settings (null: the
// destination's defaults); null when there is no such destination or it
// cannot take the settings.
JIX_PRINTER_CONTEXT_PTR printer_destination_context(const std::string &name, const JIX_PRINTER_SETTINGS *settings);
// A context of no destination, for documents that go to a file (the file
// named when a document starts): it needs no print server. The paper is
// that of settings' media (US letter without one); null when the settings
// name a paper that is not known.
JIX_PRINTER_CONTEXT_PTR printer_file_context(const JIX_PRINTER_SETTINGS *settings);
// The colour of a colour reference: true colour as it is, palette-relative
// through the palette.
uint32_t printer_rgb(int32_t ref);
// The dash pattern of line style 1 .. 5 in printer pixels, dash first.
const std::vector<int> &printer_dash_pattern(int style);
// The dash state of each line style, as it stands.
JIX_PRINTER_DASH *printer_dash_state();

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_WP_HPP
