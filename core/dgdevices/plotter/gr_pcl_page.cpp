// The PCL device's pages: the row source (portrait rows from the top, or
// landscape rows turned out of the frame buffer 32 at a time), the three
// page writers with the row compression, and the colour correction.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "dgdevices/plotter/gr_pcl.hpp"

namespace jix {
namespace {

// Turns the frame buffer into PCL raster commands. A page writer calls JIX_PCLRowsBegin, then
// takes rows from JIX_PCLNextRow until it returns null, and sends each through JIX_PCLPut. The row
// source hides orientation and colour planes from the writers; its position lives in g_rows, so
// only one page can be in progress. The writers differ in how they send a row: plain, in the
// cheapest of three compression methods, or as separately placed pieces. The colour table and its
// interpolation are used when images are drawn, not while a page is written.
constexpr int kStripRows = 32;
constexpr int kMaxRuns = 128;   // a row needing this many runs cannot use the method
constexpr int kSwitchCost = 5;  // bytes of the method command
// Charged for a segment's commands on top of its data. It is also the least distance between two
// starts at which a new segment is opened.
constexpr int kSegmentCost = 29;
constexpr int kMaxSegments = 128;

JIX_PCL_STATE &st() { return pcl_state(); }

// The row-reading state, kept while a page is written.
struct RowSource {
  int buffers = 1;
  const UCHAR *data[3] = {nullptr, nullptr, nullptr};
  int bytes_per_line = 0;  // of the rows given
  int row = 0;             // portrait: the next frame-buffer row (counting down)
  // Landscape: the turned strip of each buffer, and the rows produced.
  std::vector<UCHAR> strips[3];
  // The page's raster with width and height exchanged and cut to kStripRows rows.
  JIX_RASTER strip_raster{};
  // kStripRows means the strip is used up, so the next request for a row refills it.
  int strip_next = kStripRows;
  int produced = 0;
  int plane = 1;  // colour: the plane given next
  // Pointers into the frame buffer or the strips; in landscape they hold only until the next
  // refill.
  const UCHAR *current[3] = {nullptr, nullptr, nullptr};
};
RowSource g_rows;

void put_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void put_text(const char *fmt, ...) {
  JIX_PCL_STATE &s = st();
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(s.fmt_buf, sizeof(s.fmt_buf), fmt, ap);
  va_end(ap);
  // vsnprintf returns the length the text would have had, or a negative value on error. The clamp
  // keeps JIX_PCLPut within fmt_buf. The longest page header, with both offsets at their bounds,
  // takes 53 of the 63 usable bytes.
  n = std::clamp(n, 0, static_cast<int>(sizeof(s.fmt_buf)) - 1);
  JIX_PCLPut(s.fmt_buf, n);
}

// Asks for three planes a row in colour mode; it has to be sent before raster graphics start.
const char *color_setup() { return st().color ? "\033&l0C\033*r-3U" : ""; }

void raster_head() {
  const JIX_PCL_STATE &s = st();
  // An octal escape ends after three digits, so "\0339" is the escape character followed by 9.
  put_text("\033*t%dR\0339\033&l0E\033*p%dx%dY%s\033*r1A", s.resolution, s.x_offset, s.y_offset, color_setup());
}

// Refills the landscape strips from the frame-buffer columns at `produced`.
void refill_strips() {
  RowSource &g = g_rows;
  const JIX_RASTER &r = st().raster;
  for (int b = 0; b < g.buffers; ++b) {
    JIX_RASTER src = r;
    src.data = const_cast<UCHAR *>(g.data[b]);
    JIX_RASTER dst = g.strip_raster;
    dst.data = g.strips[b].data();
    // `produced` is a multiple of 32 here. A landscape page 2850 dots wide takes 90 refills, the
    // last of which gives only 2 rows.
    JIX_BitmapLandscape(&src, &dst, g.produced);
  }
  g.strip_next = 0;
}

// Advances to the next row position; false after the last.
bool next_position() {
  RowSource &g = g_rows;
  const JIX_PCL_STATE &s = st();
  if (!s.landscape) {
    if (g.row < 0) return false;
    // Row 0 of the frame buffer is the bottom of the picture, while the printer wants the top
    // first, so the rows count down.
    for (int b = 0; b < g.buffers; ++b) g.current[b] = g.data[b] + static_cast<int64_t>(g.row) * g.bytes_per_line;
    --g.row;
    return true;
  }
  if (g.produced >= s.raster.width) {
    // Swapping with an empty vector gives the memory back, which clear() wouldn't do. Row pointers
    // handed out earlier are invalid from here.
    for (std::vector<UCHAR> &strip : g.strips) std::vector<UCHAR>().swap(strip);
    return false;
  }
  if (g.strip_next >= kStripRows) refill_strips();
  for (int b = 0; b < g.buffers; ++b)
    g.current[b] = g.strips[b].data() + static_cast<int64_t>(g.strip_next) * g.bytes_per_line;
  ++g.strip_next;
  ++g.produced;
  return true;
}

// A blank row gives 0. The None and Compressed writers still send it, as a row of no bytes, to
// move down one row.
int trimmed(const UCHAR *row, int n) {
  while (n > 0 && row[n - 1] == 0) --n;
  return n;
}

// Method 1: pairs {count - 1, byte} of up to 256 equal bytes.
bool run_length(const UCHAR *row, int n, std::vector<UCHAR> &out) {
  // 300 equal bytes become the pairs {255, b} and {43, b}. The 128th run makes it fail, with part
  // of the row in `out`, which the caller must then ignore.
  int runs = 0;
  for (int i = 0; i < n;) {
    int len = 1;
    while (i + len < n && len < 256 && row[i + len] == row[i]) ++len;
    if (++runs >= kMaxRuns) return false;
    out.push_back(static_cast<UCHAR>(len - 1));
    out.push_back(row[i]);
    i += len;
  }
  return true;
}

// Method 2: repeat runs (header 1 - length) and literal runs (length - 1).
bool pack_bits(const UCHAR *row, int n, std::vector<UCHAR> &out) {
  // A literal run goes on until a byte equals the one before it, so it takes in the first byte of
  // a repeat. A B B B becomes 01 A B, then FF B.
  int runs = 0;
  for (int i = 0; i < n;) {
    int len = 1;
    if (i + 1 < n && row[i + 1] == row[i]) {
      while (i + len < n && len < 128 && row[i + len] == row[i]) ++len;
      if (++runs >= kMaxRuns) return false;
      // The header is a negative signed byte: 5 equal bytes give -4, stored as FC. With runs held
      // to 128 it goes no lower than -127.
      out.push_back(static_cast<UCHAR>(static_cast<signed char>(1 - len)));
      out.push_back(row[i]);
    } else {
      while (i + len < n && len < 128 && row[i + len] != row[i + len - 1]) ++len;
      if (++runs >= kMaxRuns) return false;
      out.push_back(static_cast<UCHAR>(len - 1));
      out.insert(out.end(), row + i, row + i + len);
    }
    i += len;
  }
  return true;
}

}  // namespace

bool pcl_pack_row(const UCHAR *row, int n, int method, std::vector<UCHAR> &out) {
  out.clear();
  if (method == 1) return run_length(row, n, out);
  if (method == 2) return pack_bits(row, n, out);
  // Any other method, 0 among them, is a plain copy that can't fail.
  out.assign(row, row + n);
  return true;
}

// Fills three tables of 17 x 17 x 17 nodes, one for each output component, with blue varying
// fastest. A node is the trilinear mix of the cube's eight corners plus a correction for grey.
void pcl_default_lut(UCHAR lut[JIX_PCL_LUT_SIZE]) {
  // The corners of the colour cube: black, the primaries, their pairwise
  // mixtures (component-wise maxima) and white; index bit 2 red, 1 green,
  // 0 blue.
  static constexpr double kBlack[3] = {165, 133, 133}, kRed[3] = {255, 168, 104}, kGreen[3] = {208, 255, 159},
                          kBlue[3] = {152, 189, 255};
  static constexpr double kGrey[3] = {218, 216, 206};
  double corner[8][3] = {};
  for (int c = 0; c < 3; ++c) {
    corner[0][c] = kBlack[c];
    corner[4][c] = kRed[c];
    corner[2][c] = kGreen[c];
    corner[1][c] = kBlue[c];
    corner[6][c] = std::max(kRed[c], kGreen[c]);
    corner[5][c] = std::max(kRed[c], kBlue[c]);
    corner[3][c] = std::max(kGreen[c], kBlue[c]);
    corner[7][c] = 255;
  }
  const auto trilinear = [&corner](double u, double v, double w, int c) {
    double sum = 0;
    for (int k = 0; k < 8; ++k)
      sum += corner[k][c] * ((k & 4) ? u : 1 - u) * ((k & 2) ? v : 1 - v) * ((k & 1) ? w : 1 - w);
    return sum;
  };
  // Mid grey is lifted to its measured value; the lift falls off linearly
  // with the distance from the centre and vanishes at the corners.
  const double reach = 8 * std::sqrt(3.0);
  constexpr int n = JIX_PCL_LUT_NODES;
  for (int c = 0; c < 3; ++c) {
    // The distance between the wanted grey and the mean of the corners. For red the mean is
    // 219.125 and the grey 218, so it is -1.125: a lift can also lower a component.
    const double lift = kGrey[c] - trilinear(0.5, 0.5, 0.5, c);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double d = std::sqrt(double((i - 8) * (i - 8) + (j - 8) * (j - 8) + (k - 8) * (k - 8)));
          const double v = trilinear(i / 16.0, j / 16.0, k / 16.0, c) + lift * std::max(0.0, 1 - d / reach);
          lut[c * JIX_PCL_LUT_TABLE + (i * n + j) * n + k] =
              static_cast<UCHAR>(std::clamp(std::lround(v), 0L, 255L));
        }
  }
}

}  // namespace jix

using jix::g_rows;
using jix::st;

extern "C" {

// Sets the row source to the page's first row. The frame buffers must stay allocated and keep
// their geometry until the last row has been taken, since only pointers to them are kept.
void JIX_PCLRowsBegin(void) {
  JIX_PCL_STATE &s = st();
  jix::RowSource &g = g_rows;
  g.buffers = s.color ? 3 : 1;
  for (int b = 0; b < 3; ++b) g.data[b] = s.color ? s.planes[b] : (b == 0 ? s.raster.data : nullptr);
  g.plane = 1;
  if (!s.landscape) {
    g.bytes_per_line = s.raster.bytes_per_line;
    g.row = s.raster.height - 1;
    return;
  }
  // A turned row is as long as the page is high: 2100 dots give 263 bytes.
  g.bytes_per_line = (s.raster.height + 7) / 8;
  g.strip_raster = s.raster;
  g.strip_raster.width = s.raster.height;
  g.strip_raster.height = jix::kStripRows;
  g.strip_raster.bytes_per_line = g.bytes_per_line;
  for (int b = 0; b < g.buffers; ++b)
    g.strips[b].assign(static_cast<size_t>(jix::kStripRows) * static_cast<size_t>(g.bytes_per_line), 0);
  g.strip_next = jix::kStripRows;
  g.produced = 0;
}

const UCHAR *JIX_PCLNextRow(int *count, char *letter) {
  jix::RowSource &g = g_rows;
  // The position moves only when a row's first plane is due; the other two planes read the same
  // position.
  if (g.plane == 1 && !jix::next_position()) return nullptr;
  const UCHAR *row = g.current[g.plane - 1];
  *count = jix::trimmed(row, g.bytes_per_line);
  *letter = g.plane < g.buffers ? 'V' : 'W';
  // V announces that more planes of the row follow, W ends it. With a single buffer the plane
  // stays 1, so each call moves to a new row and gives W.
  g.plane = g.plane < g.buffers ? g.plane + 1 : 1;
  return row;
}

void JIX_PCLWritePageNone(void) {
  jix::raster_head();
  JIX_PCLRowsBegin();
  int n = 0;
  char letter = 'W';
  while (const UCHAR *row = JIX_PCLNextRow(&n, &letter)) {
    jix::put_text("\033*b%d%c", n, letter);
    JIX_PCLPut(row, n);
  }
  // Ends with a printer reset, which drops the settings, so each page header sends them all again.
  jix::put_text("\033*rB\033E");
}

void JIX_PCLWritePageCompressed(void) {
  jix::raster_head();
  JIX_PCLRowsBegin();
  // No method is in force after a reset, so -1 makes the first row name one.
  int method = -1;
  std::vector<UCHAR> packed[3];
  int n = 0;
  char letter = 'W';
  while (const UCHAR *row = JIX_PCLNextRow(&n, &letter)) {
    int best = 0, best_cost = 0;
    for (int m = 0; m < 3; ++m) {
      if (!jix::pcl_pack_row(row, n, m, packed[m])) continue;
      // Changing the method costs 5 bytes, so a row of 100 plain bytes isn't switched to a method
      // needing 96: 96 + 5 is more than 100. Blank rows cost 0 in the current method and never
      // cause a switch.
      const int cost = static_cast<int>(packed[m].size()) + (m == method ? 0 : jix::kSwitchCost);
      // Method 0 always packs, so it gives the first cost to beat; on a tie the lower method
      // stays.
      if (m == 0 || cost < best_cost) {
        best = m;
        best_cost = cost;
      }
    }
    if (best != method) jix::put_text("\033*b%dM", best);
    method = best;
    jix::put_text("\033*b%d%c", static_cast<int>(packed[best].size()), letter);
    JIX_PCLPut(packed[best].data(), static_cast<int>(packed[best].size()));
  }
  jix::put_text("\033*rB\033E");
}

void JIX_PCLWritePageSimple(void) {
  JIX_PCL_STATE &s = st();
  jix::put_text("\033*t%dR\0339\033&l0E%s", s.resolution, "");
  JIX_PCLRowsBegin();
  // Cursor positions are in 1/300 inch, so a dot is 4 units wide at 75 dots per inch and 1 at 300.
  const int step = 300 / s.resolution;
  int y = s.y_offset;
  int n = 0;
  char letter = 'W';
  struct Segment {
    int from, to;  // bytes [from, to) of the row
  };
  std::vector<Segment> segments;
  for (const UCHAR *row; (row = JIX_PCLNextRow(&n, &letter)) != nullptr; y += step) {
    int lead = 0;
    while (lead < n && row[lead] == 0) ++lead;
    // Skips a blank row without sending anything. The loop header still adds `step` to y, so later
    // rows land where they should.
    if (lead == n) continue;
    segments.clear();
    bool whole = false;
    for (int i = lead; i < n && !whole;) {
      int end = i;
      while (end < n && row[end] != 0) ++end;
      // A short gap is cheaper to send as zero bytes than to jump over, so the run joins the
      // segment before it.
      if (!segments.empty() && i - segments.back().from < jix::kSegmentCost) {
        segments.back().to = end;
      } else {
        segments.push_back({i, end});
        whole = static_cast<int>(segments.size()) == jix::kMaxSegments;
      }
      i = end;
      while (i < n && row[i] == 0) ++i;
    }
    int bytes = 0;
    for (const Segment &g : segments) bytes += g.to - g.from;
    // One piece from the first to the last inked byte is taken when splitting saves nothing. For a
    // row of 100 bytes, [0, 10) and [60, 100) cost 58 + 50 = 108 against 129 and stay split; [0,
    // 10) and [30, 100) cost 138 and are joined. With 128 segments the scan stopped early, so
    // joining is needed to cover the rest.
    if (whole || jix::kSegmentCost * static_cast<int>(segments.size()) + bytes >= n - lead + jix::kSegmentCost)
      segments.assign(1, {lead, n});
    for (const Segment &g : segments) {
      // The byte offset becomes dots and then cursor units: byte 10 at 75 dots per inch lies 10 *
      // 8 * 4 = 320 units right of x_offset.
      jix::put_text("\033*p%dx%dY\033*r1A\033*b%dW", s.x_offset + g.from * 8 * step, y, g.to - g.from);
      JIX_PCLPut(row + g.from, g.to - g.from);
      jix::put_text("\033*rB");
    }
  }
  jix::put_text("\033E");
}

// Interpolates between the eight table nodes around the colour, in integers scaled by 16: first
// along red, then green, then blue.
void JIX_PCLColorCorrect(int red, int green, int blue, UCHAR out[3]) {
  const JIX_PCL_STATE &s = st();
  const auto split = [](int v, int &node, int &frac) {
    v = std::clamp(v, 0, 255);
    node = v / 16;
    // 255 counts as a full step above node 15, so it reaches node 16 exactly, while node + 1 stays
    // inside the table. A value of 200 gives node 12 and fraction 8.
    frac = v == 255 ? 16 : v % 16;
    if (node > 15) node = 15;
  };
  int i = 0, j = 0, k = 0, fr = 0, fg = 0, fb = 0;
  split(red, i, fr);
  split(green, j, fg);
  split(blue, k, fb);
  constexpr int n = JIX_PCL_LUT_NODES;
  for (int c = 0; c < 3; ++c) {
    const UCHAR *t = s.lut + c * JIX_PCL_LUT_TABLE;
    const auto T = [t](int a, int b, int d) { return static_cast<int>(t[(a * n + b) * n + d]); };
    int A = 16 * T(i, j, k) + fr * (T(i + 1, j, k) - T(i, j, k));
    A += (fg * (16 * T(i, j + 1, k) + fr * (T(i + 1, j + 1, k) - T(i, j + 1, k)) - A)) >> 4;
    int B = 16 * T(i, j, k + 1) + fr * (T(i + 1, j, k + 1) - T(i, j, k + 1));
    B += (fg * (16 * T(i, j + 1, k + 1) + fr * (T(i + 1, j + 1, k + 1) - T(i, j + 1, k + 1)) - B)) >> 4;
    A += (fb * (B - A)) >> 4;
    // Removes the scale of 16 and rounds halves up: 3208 is 200.5 and gives 201.
    out[c] = static_cast<UCHAR>(std::clamp((A >> 4) + ((A >> 3) & 1), 0, 255));
  }
}

}  // extern "C"
