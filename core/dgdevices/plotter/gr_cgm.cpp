// The CGM device: its state, the file and picture life cycle, the drawing
// slots (polylines, text, polygons, cell arrays, colour tables), the DEVICE
// keywords and HELP.
#include "dgdevices/plotter/gr_cgm.hpp"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "dgdevices/device_file.hpp"
#include "dgraphics/devtab.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

constexpr const char *kDefaultFile = "jix.cgm";

// One state serves the whole device, so only one file can be open at a time. Its attribute fields
// remember what was last written, which lets the drawing slots leave out elements that would
// repeat it.
JIX_CGM_STATE g_cgm = cgm_default_state();

struct MemFree {
  void operator()(UCHAR *m) const { JIX_MemFree(m, "CGM frame buffer", MSG_RET); }
};
// Owns the memory that g_cgm.buffer merely points to. It is kept from one file to the next and
// freed in the exit handler.
std::unique_ptr<UCHAR, MemFree> g_buffer;

JIX_CGM_STATE &st() { return g_cgm; }
// The functions of the chosen encoding. An element is written as header with class, id and
// parameter length in bytes, then the parameters, then end; the length must be known before the
// first parameter goes out.
const JIX_CGM_ENCODING &ops() { return *g_cgm.ops; }
bool clear_text() { return g_cgm.encoding == JIX_CGM_TEXT; }

// Attributes fall back to their defaults in each new CGM picture, so the remembered values must do
// the same. Otherwise a colour left from the last picture would look already set and its element
// would be skipped.
void reset_attributes() {
  const JIX_CGM_STATE d = cgm_default_state();
  JIX_CGM_STATE &s = st();
  s.line_color = d.line_color;
  s.linestyle = d.linestyle;
  s.text_color = d.text_color;
  s.fill_color = d.fill_color;
  s.line_width = d.line_width;
  s.char_height = d.char_height;
  s.orientation = d.orientation;
  s.alignment = d.alignment;
}

// An element without parameters.
void empty_element(int cls, int id) {
  ops().header(cls, id, 0);
  ops().end();
}

// An element of one empty string (BEGIN METAFILE, BEGIN PICTURE).
void empty_string_element(int cls, int id) {
  ops().header(cls, id, 2);
  ops().string("", 0);
  ops().end();
}

void byte_element(int cls, int id, int v) {
  ops().header(cls, id, 1);
  ops().byte(v);
  ops().end();
}

// A word parameter, or its keyword in clear text.
void enum_word(int v, const char *token) {
  if (clear_text())
    cgm_text_token(token);
  else
    ops().word(v);
}

// The last valid coordinate is the size less one: on a page 1000 wide, 1200 becomes 999 and -5
// becomes 0.
JIX_LONG clamp_x(JIX_LONG x) { return std::clamp<JIX_LONG>(x, 0, cgm_device().x_vsize - 1); }
JIX_LONG clamp_y(JIX_LONG y) { return std::clamp<JIX_LONG>(y, 0, cgm_device().y_vsize - 1); }

void point(JIX_LONG x, JIX_LONG y) {
  ops().word(static_cast<int>(clamp_x(x)));
  ops().word(static_cast<int>(clamp_y(y)));
}

// The colour map is three planes of 256 bytes, so the components of entry j lie 256 apart. The
// four parameter bytes are the index and its three components.
void colour_entry(int j) {
  const UCHAR *map = JIX_ColorMapAddr();
  ops().header(5, 34, 4);
  ops().byte(j);
  ops().byte(map[j]);
  ops().byte(map[256 + j]);
  ops().byte(map[512 + j]);
  ops().end();
}

void flush_polyline() {
  JIX_CGM_STATE &s = st();
  if (s.n_points == 0) return;
  const int n = s.n_points;
  // Cleared before the writing starts, so that points are not written a second time if the output
  // fails part way.
  s.n_points = 0;
  // Two words of two bytes for each point: three points announce 12 bytes.
  ops().header(4, 1, 4 * n);
  for (int i = 0; i < 2 * n; i++) ops().word(s.points[i]);
  ops().end();
}

void end_picture() {
  JIX_CGM_STATE &s = st();
  if (!s.picture_open) return;
  s.picture_open = 0;
  // Pending points belong to this picture and must go out before the element that ends it.
  flush_polyline();
  empty_element(0, 5);
}

// Called first by each drawing slot. It returns at once inside an open picture; otherwise it opens
// the default file if none is open and writes the start of a picture. Callers compare attributes
// only afterwards, because the reset here changes what they compare with.
void picture_start() {
  JIX_CGM_STATE &s = st();
  if (s.file_open && s.picture_open) return;
  if (!s.file_open) JIX_CGMOpenFile(kDefaultFile);
  reset_attributes();
  empty_string_element(0, 3);
  const UCHAR *map = JIX_ColorMapAddr();
  const auto b = static_cast<size_t>(s.background);
  // The background belongs to the picture descriptor, so it has to stand between the begin picture
  // element and the one that opens the body.
  ops().header(2, 7, 3);
  ops().byte(map[b]);
  ops().byte(map[256 + b]);
  ops().byte(map[512 + b]);
  ops().end();
  // The erase colour serves one picture; the next starts on index 0 unless another erase sets it.
  s.background = 0;
  empty_element(0, 4);
  // The standard's default interior is hollow, so without this element polygons would appear as
  // outlines or not at all.
  ops().header(5, 22, 2);
  enum_word(1, "SOLID");
  ops().end();
  s.picture_open = 1;
  // Colour tables do not carry over between pictures, so a loaded one is written again into each.
  if (s.colors_loaded == 1) {
    const int n = static_cast<int>(std::min<JIX_LONG>(cgm_device().n_colors, 256));
    for (int j = 0; j < n; j++) colour_entry(j);
  }
}

// The colour index written for a requested colour.
JIX_LONG colour_index(JIX_LONG c) {
  JIX_CGM_STATE &s = st();
  c = std::clamp<JIX_LONG>(c, 0, 255);
  // colors_loaded is 1 once a table was loaded, -1 while none was and no warning has been given,
  // and 0 after the warning. Without a table, index 200 is written as 1, while 0 and 1 pass
  // unchanged; with one, 200 stays 200.
  if (s.colors_loaded != 1 && c >= 2) {
    if (s.colors_loaded == -1) {
      s.colors_loaded = 0;
      JIX_Message(JIX_M_CGM_NOCOLORMAP, MSG_RET);
    }
    c = 1;
  }
  return c;
}

// A colour attribute element (5, id) when the colour differs from *last.
void colour_attribute(int id, JIX_LONG c, JIX_LONG *last) {
  c = colour_index(c);
  // Comparing before flushing lets a run of vectors in one colour keep growing as a single
  // polyline. When the colour does change, the points gathered so far must go out first, or they
  // would take the new colour.
  if (c == *last) return;
  flush_polyline();
  *last = c;
  byte_element(5, id, static_cast<int>(c));
}

bool same(const int32_t *p, JIX_LONG x, JIX_LONG y) { return p[0] == x && p[1] == y; }

// Does not check for room. JIX_CGMDraw flushes a full list before it adds to it.
void add_point(JIX_LONG x, JIX_LONG y) {
  JIX_CGM_STATE &s = st();
  s.points[2 * s.n_points] = static_cast<int32_t>(x);
  s.points[2 * s.n_points + 1] = static_cast<int32_t>(y);
  s.n_points++;
}

// ---- DEVICE keywords -------------------------------------------------------

struct CgmKeywords {
  JIX_LONG encoding;
  JIX_LONG close_file;
  JIX_LONG colors;
  int filename_given;
  JIX_STRING filename;
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
};
// Static because the keyword table below holds the addresses of its fields. BINARY, TEXT, NCAR and
// ENCODING all store into the one encoding field, so JIX_CGMDevice has a single value to test.
CgmKeywords g_kw{};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};
constexpr int kFlag = JIX_KW_ZERO | JIX_KW_VALUE;

const JIX_KW_ITEM kCgmKeywords[] = {
    {"BINARY", JIX_TYP_LONG, 1, kFlag | JIX_CGM_BINARY, nullptr, &g_kw.encoding},
    {"CLOSE_FILE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_kw.close_file},
    {"COLORS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_kw.colors},
    {"ENCODING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_kw.encoding},
    {"FILENAME", JIX_TYP_STRING, 1, 0, &g_kw.filename_given, &g_kw.filename},
    {"NCAR", JIX_TYP_LONG, 1, kFlag | JIX_CGM_NCAR, nullptr, &g_kw.encoding},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"TEXT", JIX_TYP_LONG, 1, kFlag | JIX_CGM_TEXT, nullptr, &g_kw.encoding},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

}  // namespace

JIX_CGM_STATE cgm_default_state() {
  JIX_CGM_STATE s{};
  s.encoding = JIX_CGM_BINARY;
  s.out = JIX_POUT_CNTL{-100, 0, 75, nullptr, 0, 120};
  s.ops = cgm_encoding(JIX_CGM_BINARY);
  // Neither loaded nor warned about; see colour_index.
  s.colors_loaded = -1;
  s.line_color = 1;
  s.text_color = 1;
  s.fill_color = 1;
  // Matches no real text size, so the first text of a picture writes its character height.
  s.char_height = -1.0f;
  s.record_flags = JIX_CGM_RECORD_FLAGS;
  return s;
}

JIX_CGM_STATE &cgm_state() { return g_cgm; }

// The lookup is done once and its result kept. A failed lookup leaves by the error message, so the
// dereference is not reached with a null pointer.
JIX_DEVICE &cgm_device() {
  static JIX_DEVICE *d = nullptr;
  if (!d) d = gr_device_lookup("CGM");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "CGM device not registered");
  return *d;
}

}  // namespace jix

using jix::g_cgm;
using jix::g_kw;
using jix::ops;

extern "C" {

void JIX_CGMOpenFile(const char *name) {
  JIX_CGM_STATE &s = g_cgm;
  // A close with 0 keeps s.unit, which the next lines take up again for the new file.
  if (s.file_open) JIX_CGMCloseFile(0);
  // The unit of a file closed for a new one is kept, also when opening the
  // new one failed, and serves the next open; else a free unit is taken.
  int unit = s.unit != 0 ? static_cast<int>(s.unit) : -100;
  if (!s.exit_registered) {
    // Registered at the first open, so that a file opened by FILENAME and
    // never drawn on is also finished at exit.
    JIX_ExitRegister(JIX_CGMExitHandler);
    s.exit_registered = 1;
  }
  // The state is marked open only after this succeeds. If it fails, file_open is still 0 and no
  // later call writes to a file that is not there.
  unit = jix::device_file_open(jix::cgm_device(), unit, name, MSG_LONGJMP);
  s.unit = unit;
  s.out.unit = unit;
  s.out.curcol = 0;
  s.file_open = 1;
  s.picture_open = 0;
  s.n_points = 0;
  if (!jix::g_buffer) {
    jix::g_buffer.reset(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(JIX_CGM_BUFFER_SIZE, "CGM output buffer")));
  }
  s.buffer = jix::g_buffer.get();
  s.record_flags = JIX_CGM_RECORD_FLAGS;
  // The buffer may be left over from an earlier file, so it is reset before the first element is
  // written.
  jix::cgm_reset_buffer();

  jix::empty_string_element(0, 1);
  ops().header(1, 1, 2);
  ops().word(1);
  ops().end();
  static const char kDescription[] = "JIX Graphics Metafile";
  // prepare gives the length the string will have in this encoding. It runs before the header,
  // which must announce that length plus one byte for the string's own count.
  const int n = ops().prepare(kDescription, static_cast<int>(sizeof(kDescription) - 1));
  ops().header(1, 2, n + 1);
  ops().string(kDescription, n);
  ops().end();
  ops().header(1, 11, 6);
  if (jix::clear_text()) {
    jix::cgm_text_token("drawingplus");
  } else {
    ops().word(1);
    ops().word(-1);
    ops().word(0);
  }
  ops().end();
  jix::byte_element(1, 9, 255);
  jix::reset_attributes();
}

void JIX_CGMCloseFile(int final) {
  JIX_CGM_STATE &s = g_cgm;
  if (!s.file_open) return;
  const int unit = static_cast<int>(s.unit);
  // Whatever happens while the file is ended, it is closed.
  struct Closer {
    JIX_CGM_STATE &s;
    int unit, final;
    ~Closer() {
      s.file_open = 0;
      s.picture_open = 0;
      s.n_points = 0;
      s.partitions_left = s.bytes_left = 0;
      // After a final close the unit is forgotten, so the next open takes a free one instead of
      // reusing this number.
      if (final) s.unit = 0;
      s.out.curcol = 0;
      // Reports without jumping, since leaving a destructor by an error would cut short whatever
      // is already unwinding.
      jix::device_file_close(jix::cgm_device(), unit, final, MSG_RET);
    }
  } closer{s, unit, final};
  jix::flush_polyline();
  jix::end_picture();
  jix::empty_element(0, 2);
  // The elements above may still be in the buffer; they have to reach the file before the closer
  // runs at the end of this function.
  ops().flush();
}

void JIX_CGMExitHandler(void) {
  // The file is finished first, because its last elements still pass through the buffer freed
  // next.
  JIX_CGMCloseFile(1);
  jix::g_buffer.reset();
  g_cgm.buffer = nullptr;
}

void JIX_CGMDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  JIX_CGM_STATE &s = g_cgm;
  jix::picture_start();
  jix::colour_attribute(4, attr->color, &s.line_color);
  // Indexed by the line style, giving the CGM line type: style 1 becomes type 3, dotted, and style
  // 2 becomes type 2, dashed. Styles 2 and 5 share a type, and values outside 0 to 5 are drawn
  // solid.
  static const int kLineType[6] = {1, 3, 2, 4, 5, 2};
  const JIX_LONG style = attr->linestyle >= 0 && attr->linestyle <= 5 ? attr->linestyle : 0;
  if (style != s.linestyle) {
    jix::flush_polyline();
    s.linestyle = style;
    ops().header(5, 2, 2);
    ops().word(kLineType[style]);
    ops().end();
  }
  const float width = attr->thick > 1.0f ? attr->thick : 1.0f;
  if (width != s.line_width) {
    jix::flush_polyline();
    s.line_width = width;
    ops().header(5, 3, 4);
    ops().real(width);
    ops().end();
  }
  // Clamped before the comparison below, so the test sees the same coordinates as the stored
  // points.
  const JIX_LONG x0 = jix::clamp_x(from->i.x), y0 = jix::clamp_y(from->i.y);
  const JIX_LONG x1 = jix::clamp_x(to->i.x), y1 = jix::clamp_y(to->i.y);
  if (s.n_points >= JIX_CGM_MAX_POINTS) jix::flush_polyline();
  const int32_t *last = s.n_points ? s.points + 2 * (s.n_points - 1) : nullptr;
  // Vectors that touch are joined into one polyline. (0,0)-(10,0) followed by (10,0)-(10,10) is
  // kept as three points and written once; a vector given backwards is joined by its other end in
  // the next branch.
  if (last && jix::same(last, x0, y0)) {
    jix::add_point(x1, y1);
  } else if (last && jix::same(last, x1, y1)) {
    jix::add_point(x0, y0);
  } else {
    jix::flush_polyline();
    jix::add_point(x0, y0);
    jix::add_point(x1, y1);
  }
}

int JIX_CGMText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *ta, char *text) {
  JIX_CGM_STATE &s = g_cgm;
  jix::picture_start();
  // Flushed even if no attribute changes, so that text and lines reach the file in the order they
  // were drawn.
  jix::flush_polyline();
  jix::colour_attribute(14, attr->color, &s.text_color);
  if (ta->size != s.char_height) {
    s.char_height = ta->size;
    ops().header(5, 15, 2);
    ops().word(static_cast<int>(ta->size * static_cast<float>(jix::cgm_device().y_ch_size)));
    ops().end();
  }
  if (ta->orientation != s.orientation) {
    s.orientation = ta->orientation;
    // The four words are the up vector (h, g) and the base vector (g, -h), scaled by 1000. For 45
    // degrees h is -707 and g is 707: up points to (-707, 707) and the base line runs along (707,
    // 707).
    const double a = -ta->orientation * 3.14159265 / 180;
    const int h = static_cast<int>(1000 * std::sin(a)), g = static_cast<int>(1000 * std::cos(a));
    ops().header(5, 16, 8);
    ops().word(h);
    ops().word(g);
    ops().word(g);
    ops().word(-h);
    ops().end();
  }
  if (ta->alignment != s.alignment) {
    s.alignment = ta->alignment;
    const float f = ta->alignment;
    // The fraction is sorted into thirds: 0 is left, 0.5 centre and 1 right.
    const int horizontal = f < 0.33f ? 1 : f < 0.66f ? 2 : 3;
    ops().header(5, 18, 12);
    if (jix::clear_text()) {
      static const char *const kNames[3] = {"LEFT", "CTR", "RIGHT"};
      JIX_Pout(&s.out, 0, "%s BOTTOM", kNames[horizontal - 1]);
    } else {
      ops().word(horizontal);
      ops().word(0);
    }
    ops().real(0);
    ops().real(0);
    ops().end();
  }
  const int n = ops().prepare(text, static_cast<int>(std::strlen(text)));
  // Two words of position, one flag word and one count byte make 7; strings of 255 or more need
  // two more bytes for the long count. Ten characters announce 17 bytes, 300 announce 309.
  ops().header(4, 4, n < 255 ? n + 7 : n + 9);
  jix::point(at->i.x, at->i.y);
  jix::enum_word(1, "FINAL");
  ops().string(text, n);
  ops().end();
  return static_cast<int>(static_cast<float>(n) * 546.0f * ta->size);
}

void JIX_CGMErase(JIX_GR_ATTR *attr) {
  // Only remembered here and written by the next picture_start. A picture is not begun until
  // something is drawn, so repeated erases leave no empty pictures in the file.
  if (attr) g_cgm.background = std::clamp<JIX_LONG>(attr->color, 0, 255);
  jix::end_picture();
}

void JIX_CGMPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  JIX_CGM_STATE &s = g_cgm;
  jix::picture_start();
  jix::flush_polyline();
  jix::colour_attribute(23, poly && poly->attr ? poly->attr->color : 1, &s.fill_color);
  ops().header(4, 7, 4 * n);
  // Coordinates are clamped to the page as vector ends are; their low 16
  // bits alone would fold far points back onto it.
  for (int i = 0; i < n; i++) jix::point(x[i], y[i]);
  ops().end();
}

void JIX_CGMEmpty(void) {
  if (!g_cgm.file_open) return;
  // Two stages: first the encoder's buffer goes to the file unit, then the unit itself is flushed.
  ops().flush();
  JIX_FileFlushUnit(static_cast<int>(g_cgm.unit));
}

void JIX_CGMLoadColors(int first, int count) {
  // An open picture gets the new entries at once, after the lines drawn with the old ones. Without
  // one, setting colors_loaded is enough, since picture_start writes the table.
  if (g_cgm.picture_open) {
    jix::flush_polyline();
    // Cuts the range to the 256 entries: first -2 with count 5 writes entries 0 to 2.
    const int from = std::max(first, 0);
    const int to = std::min(first + count, 256);
    for (int j = from; j < to; j++) jix::colour_entry(j);
  }
  g_cgm.colors_loaded = 1;
}

void JIX_CGMPixels(UCHAR *data, int x, int y, int nx, int ny, int, JIX_GR_TV_ATTR *tv) {
  JIX_CGM_STATE &s = g_cgm;
  const JIX_DEVICE &d = jix::cgm_device();
  if (s.colors_loaded == -1) {
    s.colors_loaded = 0;
    JIX_Message(JIX_M_CGM_NOCOLORMAP, MSG_RET);
  }
  // The far corner in 64 bits: a place and a size near the ends of the
  // range would overflow.
  const JIX_LONG64 far_x = tv && tv->xsize_given ? JIX_LONG64(x) + tv->xsize - 1 : JIX_LONG64(d.x_vsize) - 1;
  const JIX_LONG64 far_y = tv && tv->ysize_given ? JIX_LONG64(y) + tv->ysize - 1 : JIX_LONG64(d.y_vsize) - 1;
  // Arguments are checked before picture_start, so a bad place or size does not leave a picture
  // begun in the file.
  if (x < 0 || x >= d.x_vsize) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "X");
  if (y < 0 || y >= d.y_vsize) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Y");
  if (far_x >= d.x_vsize || far_x < INT_MIN) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "XSIZE");
  if (far_y >= d.y_vsize || far_y < INT_MIN) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "YSIZE");
  const int x1 = static_cast<int>(far_x), y1 = static_cast<int>(far_y);
  jix::picture_start();
  jix::flush_polyline();
  // Binary rows must fill whole words, so an odd row gets one zero byte; clear text needs none.
  const int pad = !jix::clear_text() && (nx & 1) ? 1 : 0;
  // The 20 bytes are three corners of 4 and four words of 2. A binary image 5 wide and 3 high
  // announces (5 + 1) * 3 + 20 = 38.
  ops().header(4, 9, (nx + pad) * ny + 20);
  // The corners are the first cell, the one diagonally opposite and the end of the first row. With
  // order set, the first row of data lies along y1 and later rows go towards y; otherwise it
  // starts at y.
  if (tv && tv->order) {
    jix::point(x, y1);
    jix::point(x1, y);
    jix::point(x1, y1);
  } else {
    jix::point(x, y);
    jix::point(x1, y1);
    jix::point(x1, y);
  }
  // The columns declared are the image's own; the pad byte only keeps each
  // row on a word boundary.
  ops().word(nx);
  ops().word(ny);
  ops().word(0);
  ops().word(1);
  const UCHAR *p = data;
  for (int row = 0; row < ny; row++) {
    for (int i = 0; i < nx; i++) ops().byte(*p++);
    if (pad) ops().byte(0);
  }
  ops().end();
}

void JIX_CGMDevice(int argc, JIX_VPTR *argv, char *argk) {
  JIX_CGM_STATE &s = g_cgm;
  jix::KwFreeScope scope;
  g_kw.filename = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kCgmKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::cgm_device();
  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
    // Cleared once used, so a later call without the keyword does not apply the old size again.
    g_kw.n_char_size = 0;
  }
  // The steps run in this order so that one call can close a file, change the encoding and open a
  // new file in it.
  if (g_kw.close_file && s.file_open) JIX_CGMCloseFile(1);
  if (g_kw.encoding) {
    // A file keeps the encoding it was begun in, so the change is refused while one is open.
    if (s.file_open) JIX_Message(JIX_M_CGM_CNTCNGOFILENCOD, MSG_LONGJMP);
    if (g_kw.encoding < JIX_CGM_BINARY || g_kw.encoding > JIX_CGM_NCAR)
      JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "encoding type (1 = binary, 2 = text, 3 = NCAR binary)");
    s.encoding = g_kw.encoding;
    // The function table must change together with the encoding number, since clear_text() looks
    // at one and ops() at the other.
    s.ops = jix::cgm_encoding(static_cast<int>(s.encoding));
  }
  if (g_kw.filename_given) JIX_CGMOpenFile(jix::string_text(g_kw.filename).c_str());
  if (g_kw.colors) {
    if (g_kw.colors < 2 || g_kw.colors > 256)
      JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "maximum colors (range = 2 to 256)");
    // The default drawing colour becomes the highest index: 16 colours give 15.
    JIX_PlotComAddr()->color = g_kw.colors - 1;
    d.n_colors = d.table_size = g_kw.colors;
  }
}

void JIX_CGMHelp(int, JIX_VPTR *) {
  const char *file = "<none>";
  JIX_FILE_STAT fs{};
  if (g_cgm.file_open) {
    JIX_FileStat(static_cast<int>(g_cgm.unit), &fs);
    if (fs.name) file = fs.name;
  }
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  JIX_ToutPrintf(kNl, "    File: %s", file);
  static const char *const kNames[3] = {"Binary", "Text", "NCAR"};
  // The encoding runs from 1 to 3, which JIX_CGMDevice enforces before storing it, so the index
  // stays within the three names.
  JIX_ToutPrintf(kNl, "    Encoding: %s    Number of colors: %d", kNames[g_cgm.encoding - 1],
                 static_cast<int>(jix::cgm_device().n_colors));
}

}  // extern "C"
