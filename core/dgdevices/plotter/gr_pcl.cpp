// The PCL device: its state, the frame buffers, the output file, the
// drawing slots, the DEVICE keywords and HELP.
#include "dgdevices/plotter/gr_pcl.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/device_file.hpp"
#include "dgraphics/devtab.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

// Turns drawing calls into dots in a frame buffer and sends finished pages to a file. The drawing
// slots call JIX_PCLEnsurePage first, which makes sure of the file and the buffers, and set
// page_used last. The dots stay in memory until JIX_PCLEndPage runs the page writer that optimize
// selects; its bytes go through the small buffer of JIX_PCLPut to the unit. Erasing, closing the
// file, and a change of resolution, orientation or size end the page first, because the writers
// read the geometry from g_pcl while they work. g_pcl holds the state between calls, g_kw the
// keywords of one DEVICE call.
constexpr const char *kDefaultFile = "jix.pcl";
constexpr const char *kFramePurpose = "PCL frame buffer";
constexpr const char *kBitmapPurpose = "PCL bitmap";

// The purpose travels with the pointer, so that buffers allocated for different uses can share one
// owner type.
struct MemFree {
  const char *purpose = kFramePurpose;
  void operator()(UCHAR *m) const { JIX_MemFree(m, purpose, MSG_RET); }
};
using Buffer = std::unique_ptr<UCHAR, MemFree>;

// The owners of the frame buffers the state points into.
Buffer g_mono;
// Each owner here has a raw twin in g_pcl.planes, as g_mono has in raster.data. The two must
// change together, or the drawing code keeps a pointer to freed memory.
Buffer g_plane_mem[3];

// The starting page is 7 by 5 inches at 300 dots per inch, hence 2100 by 1500 dots and (2100 + 7)
// / 8 = 263 bytes a row. No buffer is made yet: data and the planes stay null, and page 0 means no
// file.
JIX_PCL_STATE make_state() {
  JIX_PCL_STATE s{};
  s.resolution = 300;
  s.x_offset = 150;
  s.y_offset = 300;
  JIX_RASTER &r = s.raster;
  r.width = 2100;
  r.height = 1500;
  r.bytes_per_line = (r.width + 7) / 8;
  r.dash_scale = 1;
  r.dither_method = JIX_DITHER_FLOYD_STEINBERG;
  // Dot 0 of a byte is its high bit, the leftmost dot when the row is sent.
  for (int i = 0; i < 8; i++) r.bit_mask[i] = static_cast<UCHAR>(0x80 >> i);
  r.flags = JIX_RASTER_INVERT;
  s.writers[0] = JIX_PCLWritePageNone;
  s.writers[1] = JIX_PCLWritePageCompressed;
  s.writers[2] = JIX_PCLWritePageSimple;
  pcl_default_lut(s.lut);
  return s;
}

// Built during static initialisation. That works across source files because pcl_default_lut
// computes from constants only and not from another object that might not be built yet.
JIX_PCL_STATE g_pcl = make_state();

// The unit number can't tell this, since lun keeps its value after JIX_PCLCloseFile(0).
bool file_open() { return g_pcl.page != 0; }
// Looks at the current mode's buffers only. After a change of mode it is false until
// JIX_PCLAllocFrame has made the buffers of the new mode.
bool frame_exists() { return g_pcl.color ? g_pcl.planes[0] != nullptr : g_pcl.raster.data != nullptr; }
// Widened before multiplying, since height times row length can pass the range of a 32-bit integer
// on large pages.
size_t frame_bytes() {
  return static_cast<size_t>(g_pcl.raster.height) * static_cast<size_t>(g_pcl.raster.bytes_per_line);
}

// Zero is the blank dot in both modes; the page writers count on it when they drop trailing zero
// bytes or skip blank rows.
void clear_frame() {
  if (g_pcl.color) {
    for (UCHAR *p : g_pcl.planes)
      if (p) std::memset(p, 0, frame_bytes());
  } else if (g_pcl.raster.data) {
    std::memset(g_pcl.raster.data, 0, frame_bytes());
  }
}

// Frees the buffers of both modes, whichever is current, so a new geometry can't meet a buffer of
// the old size.
void free_frames() {
  g_mono.reset();
  g_pcl.raster.data = nullptr;
  for (int b = 0; b < 3; ++b) {
    g_plane_mem[b].reset();
    g_pcl.planes[b] = nullptr;
  }
}

// Returns a zeroed buffer of the current geometry, so raster.height and bytes_per_line must be set
// before the call. At least one byte is asked for. A failed allocation leaves by longjmp, so
// callers need no null test.
Buffer alloc_frame(const char *free_purpose) {
  const size_t n = std::max<size_t>(frame_bytes(), 1);
  Buffer m(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(n, kFramePurpose)), MemFree{free_purpose});
  std::memset(m.get(), 0, n);
  return m;
}

// The raster of colour plane b: the monochrome raster's geometry and
// dithering over the plane's bytes.
JIX_RASTER plane_raster(int b) {
  // A copy, so that pointing data at a plane leaves the page's own raster untouched.
  JIX_RASTER r = g_pcl.raster;
  r.data = g_pcl.planes[b];
  return r;
}

// The ink of colour index c in plane b: 1 where the colour lacks full
// intensity of the plane's component.
JIX_LONG plane_ink(JIX_LONG c, int b) {
  // The map holds 256 reds, then 256 greens, then 256 blues. An entry of (255, 0, 0) gives ink 0
  // in plane 0 and 1 in planes 1 and 2. Indices outside 0..255 take the nearest end.
  const UCHAR *map = JIX_ColorMapAddr();
  return map[b * 256 + std::clamp<JIX_LONG>(c, 0, 255)] < 255 ? 1 : 0;
}

// A dashed line goes on from where the line before it stopped (the dash
// state is the raster's, shared by every line), so drawing it once into
// each colour plane would put the dashes of the three planes out of step
// and paint them in wrong colours. It is drawn once, into a mask over the
// line's box, and the mask is put into each plane: set where the colour
// has ink of the plane, cleared where it has none.
void draw_dashed_in_planes(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  const JIX_RASTER &page = g_pcl.raster;
  if (!g_pcl.planes[0] || page.width <= 0 || page.height <= 0) return;
  // The coordinates are 64-bit so that adding the margin to an extreme end point can't overflow
  // before the clamp.
  const auto clamp_x = [&page](int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, 0, page.width - 1)); };
  const auto clamp_y = [&page](int64_t y) { return static_cast<int>(std::clamp<int64_t>(y, 0, page.height - 1)); };
  // Room for the half width and the end caps of a thick line.
  const float thick = std::isfinite(attr->thick) ? std::clamp(attr->thick, 0.0f, 1e6f) : 0.0f;
  // A thickness of 3 gives a margin of 5 dots on each side; a thin line needs none. A thickness
  // that isn't finite was set to 0 above.
  const int64_t margin = thick > 1.0f ? static_cast<int64_t>(std::ceil(thick)) + 2 : 0;
  const int64_t x0 = std::min(from->i.x, to->i.x), x1 = std::max(from->i.x, to->i.x);
  const int64_t y0 = std::min(from->i.y, to->i.y), y1 = std::max(from->i.y, to->i.y);
  // The box starts on a byte of the page, so that mask bytes are page bytes.
  const int left = clamp_x(x0 - margin) & ~7, right = clamp_x(x1 + margin);
  const int bottom = clamp_y(y0 - margin), top = clamp_y(y1 + margin);
  JIX_RASTER mask = page;
  // With left a multiple of 8, first + bytes_per_line comes to right / 8 + 1, which is never more
  // than the page's row length. For left 8 and right 21 the mask is 14 dots wide and covers page
  // bytes 1 and 2.
  mask.width = right - left + 1;
  mask.height = top - bottom + 1;
  mask.bytes_per_line = (mask.width + 7) / 8;
  std::vector<UCHAR> bits(static_cast<size_t>(mask.bytes_per_line) * static_cast<size_t>(mask.height));
  mask.data = bits.data();
  // A thin line's end points are held on the page before they are drawn;
  // the box holds them at the same place.
  JIX_GR_POINT a = *from, b = *to;
  // A thick line keeps its true end points, because moving one onto the page would change the
  // slope.
  if (thick <= 1.0f) {
    a.i.x = clamp_x(a.i.x);
    a.i.y = clamp_y(a.i.y);
    b.i.x = clamp_x(b.i.x);
    b.i.y = clamp_y(b.i.y);
  }
  // From here the points are relative to the box; the mask's row 0 is page row `bottom`.
  a.i.x -= left;
  a.i.y -= bottom;
  b.i.x -= left;
  b.i.y -= bottom;
  JIX_GR_ATTR on = *attr;
  // The mask records only where the dashes fall. The line's real colour is applied plane by plane
  // below.
  on.color = 1;
  JIX_RasterDraw(&a, &b, &on, &mask);
  const int first = left / 8;
  for (int p = 0; p < 3; ++p) {
    const bool ink = plane_ink(attr->color, p) != 0;
    for (int y = 0; y < mask.height; ++y) {
      const UCHAR *m = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(mask.bytes_per_line);
      UCHAR *row = g_pcl.planes[p] + static_cast<int64_t>(bottom + y) * page.bytes_per_line + first;
      if (ink) {
        for (int k = 0; k < mask.bytes_per_line; ++k) row[k] |= m[k];
      } else {
        // Clears just the dots the dashes cover, so the gaps leave earlier drawing as it was.
        for (int k = 0; k < mask.bytes_per_line; ++k) row[k] &= static_cast<UCHAR>(~m[k]);
      }
    }
  }
}

// ---- DEVICE keywords ---------------------------------------------------------

struct PclKeywords {
  // The `_given` members and the counts tell an absent keyword from one passed as zero, which
  // matters for values such as XOFFSET=0 or LANDSCAPE=0. Keywords without one treat zero as
  // absent.
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  UCHAR colormap[JIX_PCL_LUT_SIZE];
  JIX_MEMINT n_colormap;
  int threshold_given;
  JIX_LONG close_file;
  int filename_given;
  JIX_STRING filename;
  int color_given;
  JIX_LONG color;
  JIX_LONG floyd, ordered;
  int optimize_given;
  JIX_LONG optimize;
  JIX_LONG resolution;
  int portrait_given, landscape_given;
  JIX_LONG portrait, landscape;
  JIX_LONG inches, pixels;
  float xsize, ysize;
  int xoffset_given, yoffset_given;
  float xoffset, yoffset;
};
// The keyword table stores addresses of these members, so the record must stay in place and be
// reset by assignment.
PclKeywords g_kw{};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};
// Read into g_kw rather than straight into the state, so that JIX_PCLDevice can take over the
// table only when it has all its elements.
const JIX_KW_ARR_DESC kColormap = {g_kw.colormap, JIX_PCL_LUT_SIZE, JIX_PCL_LUT_SIZE, &g_kw.n_colormap};

constexpr int kZero = JIX_KW_ZERO;

// THRESHOLD is the exception among the targets: its value goes directly into g_pcl.raster, and
// only the flag lands in g_kw.
const JIX_KW_ITEM kPclKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLOSE_FILE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close_file},
    {"COLOR", JIX_TYP_LONG, 1, 0, &g_kw.color_given, &g_kw.color},
    {"FILENAME", JIX_TYP_STRING, 1, 0, &g_kw.filename_given, &g_kw.filename},
    {"FLOYD", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.floyd},
    {"INCHES", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.inches},
    {"LANDSCAPE", JIX_TYP_LONG, 1, 0, &g_kw.landscape_given, &g_kw.landscape},
    {"OPTIMIZE", JIX_TYP_LONG, 1, 0, &g_kw.optimize_given, &g_kw.optimize},
    {"ORDERED", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.ordered},
    {"PIXELS", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.pixels},
    {"PORTRAIT", JIX_TYP_LONG, 1, 0, &g_kw.portrait_given, &g_kw.portrait},
    {"RESOLUTION", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.resolution},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"SET_COLORMAP", JIX_TYP_BYTE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kColormap)},
    {"THRESHOLD", JIX_TYP_LONG, 1, 0, &g_kw.threshold_given, &g_pcl.raster.threshold},
    {"XOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.xoffset_given, &g_kw.xoffset},
    {"XSIZE", JIX_TYP_FLOAT, 1, kZero, nullptr, &g_kw.xsize},
    {"YOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.yoffset_given, &g_kw.yoffset},
    {"YSIZE", JIX_TYP_FLOAT, 1, kZero, nullptr, &g_kw.ysize},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// Takes the smallest resolution not below v, and 300 for anything above 150: 120 gives 150 with
// dash scale 3, 400 gives 300 with dash scale 4.
JIX_LONG snap_resolution(JIX_LONG v, JIX_LONG &dash_scale) {
  static constexpr JIX_LONG kSteps[] = {75, 100, 150};
  for (int i = 0; i < 3; ++i)
    if (v <= kSteps[i]) {
      dash_scale = i + 1;
      return kSteps[i];
    }
  dash_scale = 4;
  return 300;
}

// The page geometry a DEVICE call asks for: width and height in dots, set
// when something changed them.
struct PageRequest {
  // Starts from the current geometry. The keyword functions change it in turn, and JIX_PCLDevice
  // applies the result once at the end.
  int width, height;
  bool set = false;
  bool char_size = false;
};

void resolution_keyword(PageRequest &page) {
  if (!g_kw.resolution) return;
  JIX_DEVICE &d = pcl_device();
  const JIX_LONG res = snap_resolution(g_kw.resolution, g_pcl.raster.dash_scale);
  if (res == g_pcl.resolution) return;
  // The old page must be written before the resolution changes, because its writer puts the
  // resolution in the page's header.
  JIX_PCLEndPage();
  // Keeps the page's size in inches: 2100 dots at 300 become 1050 at 150. The product is 64-bit
  // and taken before the division, so nothing is lost early.
  page.width = static_cast<int>(int64_t{page.width} * res / g_pcl.resolution);
  page.height = static_cast<int>(int64_t{page.height} * res / g_pcl.resolution);
  page.set = page.char_size = true;
  g_pcl.resolution = static_cast<int16_t>(res);
  d.x_px_cm = d.y_px_cm = static_cast<float>(res / 2.54);
}

// A page length or position in dots from a keyword's value, truncated;
// values beyond any page (or not a number) are held at a bound that keeps
// the page arithmetic within the integer range.
// Page lengths beyond any printer: the page arithmetic stays within the
// integers below this.
constexpr double kMostDots = 1 << 24;

// Converting an out-of-range or NaN double to int is undefined, so both cases are dealt with
// before the cast.
int dots_of(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kMostDots, kMostDots));
}

// Turns the page to the orientation asked for, when it is not so already.
void orientation(int want, PageRequest &page) {
  if (want == g_pcl.landscape) return;
  // Has to come before landscape is changed, because the row source reads it to decide which way
  // to walk the frame buffer.
  JIX_PCLEndPage();
  g_pcl.landscape = want;
  const double res = g_pcl.resolution;
  // Replaces any scaled size with the orientation's standard one, in dots of the new resolution:
  // at 300, 2850 by 2100 for landscape and 2100 by 1500 for portrait.
  page.width = static_cast<int>((want ? 9.5 : 7.0) * res);
  page.height = static_cast<int>((want ? 7.0 : 5.0) * res);
  // Offsets are in 1/300 inch at every resolution, so these aren't scaled.
  g_pcl.x_offset = 150;
  g_pcl.y_offset = want ? 150 : 300;
  page.set = page.char_size = true;
}

// PORTRAIT before LANDSCAPE, each by its value: LANDSCAPE=0 asks for
// portrait, PORTRAIT=0 for landscape.
void orientation_keywords(PageRequest &page) {
  // With both PORTRAIT=1 and LANDSCAPE=1 the later test wins and the page ends up landscape.
  if (g_kw.portrait_given) orientation(g_kw.portrait == 0, page);
  if (g_kw.landscape_given) orientation(g_kw.landscape != 0, page);
}

void size_keywords(PageRequest &page) {
  const bool inches = g_kw.inches != 0, dots = !inches && g_kw.pixels != 0;
  // Dots per unit, with INCHES winning over PIXELS and centimetres as the default. The centimetre
  // factor is cut to a whole number: 118 at 300 dots per inch, so XSIZE=10 gives 1180 dots.
  const double k = inches ? g_pcl.resolution : dots ? 1.0 : static_cast<int>(g_pcl.resolution / 2.54);
  // A size of no dot, or past any printer, is refused and the page keeps
  // its size.
  const auto size = [k, &page](float v, const char *name, int &dots) {
    // Zero is what an absent keyword leaves, so it means no change and isn't reported.
    if (v == 0.0f) return;
    if (!device_size_fits(v * k, kMostDots)) return JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, name);
    dots = dots_of(v * k);
    page.set = true;
  };
  size(g_kw.xsize, "XSIZE", page.width);
  size(g_kw.ysize, "YSIZE", page.height);
}

void offset_keywords() {
  const bool inches = g_kw.inches != 0, dots = !inches && g_kw.pixels != 0;
  // Converts to 1/300 inch, not to dots. With PIXELS the factor is 300 / resolution, which divides
  // evenly for the four resolutions: 4, 3, 2 and 1. XOFFSET=2 in centimetres gives 236.
  const double m = inches ? 300.0 : dots ? static_cast<double>(300 / g_pcl.resolution) : 118.0;
  // No page is ended here. The writers read the offsets when a page is written, so a new offset
  // also holds for what is already drawn on the current page.
  if (g_kw.xoffset_given) g_pcl.x_offset = dots_of(g_kw.xoffset * m);
  if (g_kw.yoffset_given) g_pcl.y_offset = dots_of(g_kw.yoffset * m);
}

}  // namespace

JIX_PCL_STATE &pcl_state() { return g_pcl; }
JIX_DEVICE &pcl_device() {
  // Looked up on first use and then kept; a failed lookup leaves the pointer null, so the next
  // call tries again.
  static JIX_DEVICE *d = nullptr;
  if (!d) d = gr_device_lookup("PCL");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "PCL device not registered");
  return *d;
}

}  // namespace jix

using jix::g_kw;
using jix::g_pcl;

extern "C" {

// Must run before a drawing slot draws or sets page_used, since both the open and the allocation
// reset that flag.
void JIX_PCLEnsurePage(void) {
  if (!jix::file_open()) JIX_PCLOpenFile(jix::kDefaultFile);
  if (!jix::frame_exists()) JIX_PCLAllocFrame();
}

void JIX_PCLAllocFrame(void) {
  if (jix::frame_exists()) return;
  if (g_pcl.color) {
    for (int b = 0; b < 3; ++b) {
      // The owner takes each plane before the raw pointer is published, so a pointer in
      // g_pcl.planes has an owner behind it.
      jix::g_plane_mem[b] = jix::alloc_frame(jix::kFramePurpose);
      g_pcl.planes[b] = jix::g_plane_mem[b].get();
    }
  } else {
    jix::g_mono = jix::alloc_frame(jix::kBitmapPurpose);
    g_pcl.raster.data = jix::g_mono.get();
  }
  g_pcl.page_used = 0;
}

void JIX_PCLOpenFile(const char *name) {
  static bool exit_registered = false;
  if (g_pcl.lun != 0) {
    // Finishes the earlier file but keeps its unit for the new one. If that file is closed
    // already, the call returns at once.
    JIX_PCLCloseFile(0);
  } else {
    g_pcl.lun = -100;
    // lun goes back to 0 when a unit is released, so this branch can run many times; the static
    // flag keeps the handler to one registration.
    if (!exit_registered) JIX_ExitRegister(JIX_PCLExitHandler);
    exit_registered = true;
  }
  g_pcl.lun = jix::device_file_open(jix::pcl_device(), g_pcl.lun, name, MSG_IO_LONGJMP);
  g_pcl.out_count = 0;
  g_pcl.page_used = 0;
  // Set last, because a nonzero page means an open file. If the open leaves by longjmp, the device
  // still counts as closed.
  g_pcl.page = 1;
}

void JIX_PCLCloseFile(int free_unit) {
  if (!jix::file_open()) return;
  // The last page and then the buffered bytes have to go out while page is nonzero and lun still
  // names the unit.
  JIX_PCLEndPage();
  JIX_PCLFlushBuffer();
  const int unit = g_pcl.lun;
  // The state is settled before the close, which may leave by longjmp; the exit handler then finds
  // no open file and doesn't try again. The local copy of the unit survives the reset of lun.
  g_pcl.page = 0;
  if (free_unit) g_pcl.lun = 0;
  jix::device_file_close(jix::pcl_device(), unit, free_unit != 0, MSG_LONGJMP);
}

void JIX_PCLExitHandler(void) { JIX_PCLCloseFile(1); }

// Fills the 72-byte buffer and flushes it whenever it is full, so there is room for at least one
// byte at each turn. With 10 bytes waiting, a call with 100 sends one full buffer of 72 and leaves
// 38. A count of 0 does nothing.
void JIX_PCLPut(const void *bytes, int count) {
  const auto *p = static_cast<const UCHAR *>(bytes);
  while (count > 0) {
    const int n = std::min(count, JIX_PCL_OUT_BUF - g_pcl.out_count);
    std::memcpy(g_pcl.out_buf + g_pcl.out_count, p, static_cast<size_t>(n));
    g_pcl.out_count += n;
    p += n;
    count -= n;
    if (g_pcl.out_count == JIX_PCL_OUT_BUF) JIX_PCLFlushBuffer();
  }
}

void JIX_PCLFlushBuffer(void) {
  const int n = g_pcl.out_count;
  // Emptied before the write, so that an error leaving the write can't make the same bytes go out
  // twice.
  g_pcl.out_count = 0;
  if (n > 0) JIX_PoutRaw(g_pcl.lun, reinterpret_cast<const char *>(g_pcl.out_buf), n);
}

void JIX_PCLEndPage(void) {
  // Chosen anew for each page because the mode may have changed. JIX_PCLWritePageSimple sends
  // every row it gets as a complete row at its own height, which doesn't suit rows split into
  // planes.
  g_pcl.writers[2] = g_pcl.color ? JIX_PCLWritePageCompressed : JIX_PCLWritePageSimple;
  if (jix::file_open() && jix::frame_exists() && g_pcl.page_used) {
    // The page is done whatever its writing comes to.
    g_pcl.page_used = 0;
    // Resets the printer before the first page of a file. Later pages need no such prefix, as the
    // writers end with the same command.
    if (g_pcl.page == 1) JIX_PCLPut("\033E", 2);
    g_pcl.writers[g_pcl.optimize]();
    g_pcl.page++;
    jix::clear_frame();
  }
  g_pcl.page_used = 0;
}

void JIX_PCLSetPageSize(int width, int height) {
  JIX_RASTER &r = g_pcl.raster;
  if (width <= 0) width = r.width;
  if (height <= 0) height = r.height;
  const bool any_buffer = r.data || g_pcl.planes[0];
  // An unchanged size keeps the buffers and the drawing in them. Without a buffer the code goes
  // on, so the device record gets the size in any case.
  if (width == r.width && height == r.height && any_buffer) return;
  // The order matters: the page is written from the old buffers with the old geometry, then they
  // are freed, and only then may the raster change. JIX_PCLEnsurePage makes new ones at the next
  // drawing.
  JIX_PCLEndPage();
  jix::free_frames();
  r.width = width;
  r.height = height;
  r.bytes_per_line = (width + 7) / 8;
  JIX_DEVICE &d = jix::pcl_device();
  d.x_size = d.x_vsize = width;
  d.y_size = d.y_vsize = height;
  d.aspect = static_cast<float>(width) / static_cast<float>(height);
}

void JIX_PCLDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  JIX_PCLEnsurePage();
  if (!g_pcl.color) {
    // One bit a dot needs no colour mapping, so the caller's attributes go through unchanged.
    JIX_RasterDraw(from, to, attr, &g_pcl.raster);
  } else if (attr->linestyle > 0) {
    jix::draw_dashed_in_planes(from, to, attr);
  } else {
    for (int b = 0; b < 3; ++b) {
      // A copy for each plane, because the colour index is replaced by that plane's ink and the
      // caller's attributes must stay as they are.
      JIX_GR_ATTR a = *attr;
      a.color = jix::plane_ink(attr->color, b);
      JIX_RASTER r = jix::plane_raster(b);
      JIX_RasterDraw(from, to, &a, &r);
    }
  }
  g_pcl.page_used = 1;
}

void JIX_PCLPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  JIX_PCLEnsurePage();
  if (!g_pcl.color) {
    JIX_RasterPolyfill(x, y, n, poly, &g_pcl.raster);
  } else {
    for (int b = 0; b < 3; ++b) {
      // Without attributes the fill uses colour index 0. The copy has to outlive the call below,
      // since p.attr points at it.
      JIX_GR_ATTR a = poly->attr ? *poly->attr : JIX_GR_ATTR{};
      a.color = jix::plane_ink(a.color, b);
      JIX_GR_POLY_ATTR p = *poly;
      p.attr = &a;
      JIX_RASTER r = jix::plane_raster(b);
      JIX_RasterPolyfill(x, y, n, &p, &r);
    }
  }
  g_pcl.page_used = 1;
}

// Stores an image; a request to read one back is ignored. In colour mode the 256 map entries are
// corrected instead of every pixel, then each plane dithers its own component of the image.
void JIX_PCLPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv) {
  if (!write) return;
  JIX_PCLEnsurePage();
  if (!g_pcl.color) {
    JIX_Dither(data, nx, ny, &g_pcl.raster, x, y, tv);
  } else if (int64_t{nx} * ny > 0) {
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    struct Free {
      const char *purpose;
      void operator()(UCHAR *m) const { JIX_MemFree(m, purpose, MSG_RET); }
    };
    std::unique_ptr<UCHAR, Free> colors(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(768, "PCL color buffer")),
                                        Free{"PCL color buffer"});
    // The correction works on a copy, so the session's colour map keeps its values.
    std::memcpy(colors.get(), JIX_ColorMapAddr(), 768);
    UCHAR *c = colors.get();
    for (int i = 0; i < 256; ++i) {
      UCHAR out[3] = {0, 0, 0};
      // All three components go to `out` before being stored, because they are read from the same
      // arrays that are then overwritten.
      JIX_PCLColorCorrect(c[i], c[256 + i], c[512 + i], out);
      for (int k = 0; k < 3; ++k) c[k * 256 + i] = out[k];
    }
    std::unique_ptr<UCHAR, Free> image(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(n, "PCL dither buffer")),
                                       Free{"PCL dither buffer"});
    for (int b = 0; b < 3; ++b) {
      const UCHAR *component = c + b * 256;
      for (size_t i = 0; i < n; ++i) image.get()[i] = component[data[i]];
      JIX_RASTER r = jix::plane_raster(b);
      JIX_Dither(image.get(), nx, ny, &r, x, y, tv);
    }
  }
  g_pcl.page_used = 1;
}

void JIX_PCLErase(JIX_GR_ATTR *) { JIX_PCLEndPage(); }

// Only bytes of pages already written go out. The page being drawn stays in the frame buffer until
// it ends.
void JIX_PCLEmpty(void) {
  if (!jix::file_open()) return;
  JIX_PCLFlushBuffer();
  JIX_FileFlushUnit(g_pcl.lun);
}

// Nothing to send: the map is read at the time of each drawing, so new colours affect later
// drawing and not the dots already set.
void JIX_PCLLoadColors(int, int) {}

void JIX_PCLDevice(int argc, JIX_VPTR *argv, char *argk) {
  jix::KwFreeScope scope;
  // Clears what the last call left, since a stale `_given` flag would repeat its keyword.
  g_kw = jix::PclKeywords{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kPclKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::pcl_device();
  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  if (g_kw.n_colormap == JIX_PCL_LUT_SIZE) std::memcpy(g_pcl.lut, g_kw.colormap, sizeof(g_pcl.lut));

  // Comes before FILENAME, so a call with both releases the old unit and then opens the new file.
  if (g_kw.close_file && jix::file_open()) JIX_PCLCloseFile(1);
  if (g_kw.filename_given) JIX_PCLOpenFile(jix::string_text(g_kw.filename).c_str());
  if (g_kw.color_given) {
    const auto on = static_cast<UCHAR>(g_kw.color & 0xFF);
    if (on && !g_pcl.color) d.n_colors = d.table_size = 256;
    if (!on && g_pcl.color) d.n_colors = d.table_size = 2;
    g_pcl.color = on;
  }
  if (g_kw.threshold_given)
    g_pcl.raster.dither_method = JIX_DITHER_THRESHOLD;
  else if (g_kw.ordered)
    g_pcl.raster.dither_method = JIX_DITHER_ORDERED;
  else if (g_kw.floyd)
    g_pcl.raster.dither_method = JIX_DITHER_FLOYD_STEINBERG;
  // optimize is an index into the writers and into the names in JIX_PCLHelp, so a value outside
  // 0..2 is ignored.
  if (g_kw.optimize_given && g_kw.optimize >= 0 && g_kw.optimize <= 2)
    g_pcl.optimize = static_cast<UCHAR>(g_kw.optimize);

  jix::PageRequest page{static_cast<int>(g_pcl.raster.width), static_cast<int>(g_pcl.raster.height)};
  // The order of these steps sets precedence: the resolution rescales the page, an orientation
  // replaces that size, and XSIZE or YSIZE override both using the new resolution.
  jix::resolution_keyword(page);
  jix::orientation_keywords(page);
  jix::size_keywords(page);
  if (page.char_size) {
    // Follows the new resolution and replaces a SET_CHARACTER_SIZE from the same call; at 300 dots
    // per inch it gives 26 by 42 dots.
    d.x_ch_size = static_cast<JIX_LONG>(0.0875 * g_pcl.resolution);
    d.y_ch_size = static_cast<JIX_LONG>(0.14 * g_pcl.resolution);
  }
  if (page.set) JIX_PCLSetPageSize(page.width, page.height);
  // Comes after the orientation, which resets both offsets and would wipe out the ones given here.
  jix::offset_keywords();
}

void JIX_PCLHelp(int, JIX_VPTR *) {
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  const char *file = "<none>";
  JIX_FILE_STAT fs{};
  if (jix::file_open()) {
    JIX_FileStat(g_pcl.lun, &fs);
    if (fs.name) file = fs.name;
  }
  static const char *const kEncodings[3] = {"None", "Using builtin PCL abilities", "Simple"};
  const JIX_RASTER &r = g_pcl.raster;
  JIX_ToutPrintf(kNl, "    File: %s", file);
  JIX_ToutPrintf(kNl, "    Current page: %d", static_cast<int>(g_pcl.page));
  JIX_ToutPrintf(kNl, "    Output optimization: %s", kEncodings[g_pcl.optimize]);
  if (r.dither_method == JIX_DITHER_THRESHOLD)
    JIX_ToutPrintf(kNl, "    Dither method: %s (%d)", JIX_DitherMethodNamesFunc(r.dither_method),
                   static_cast<int>(r.threshold));
  else
    JIX_ToutPrintf(kNl, "    Dither method: %s", JIX_DitherMethodNamesFunc(static_cast<int>(r.dither_method)));
  JIX_ToutPrintf(kNl, "    Resolution: %d dots per inch", g_pcl.resolution);
  JIX_ToutPrintf(kNl, "    Mode: %s, Color %s", g_pcl.landscape ? "Landscape" : "Portrait",
                 g_pcl.color ? "Enabled" : "Disabled");
  const double xin = g_pcl.x_offset / 300.0, yin = g_pcl.y_offset / 300.0;
  // The pixel figures turn 1/300 inch into dots, truncated: an offset of 150 at 75 dots per inch
  // shows as 37.
  JIX_ToutPrintf(kNl, "    Offset (X,Y): (%g, %g) cm., (%g, %g) in.\t(%d, %d) pixels.", xin * 2.54, yin * 2.54, xin,
                 yin, static_cast<int>(int64_t{g_pcl.x_offset} * g_pcl.resolution / 300),
                 static_cast<int>(int64_t{g_pcl.y_offset} * g_pcl.resolution / 300));
  const double win = static_cast<double>(r.width) / g_pcl.resolution;
  const double hin = static_cast<double>(r.height) / g_pcl.resolution;
  JIX_ToutPrintf(kNl, "    Size (X,Y): (%g, %g) cm., (%g, %g) in\t(%d, %d) pixels", win * 2.54, hin * 2.54, win, hin,
                 static_cast<int>(r.width), static_cast<int>(r.height));
}

}  // extern "C"
