// Polygon scan conversion by an active edge list (dgraphics/raster/scan_edges.hpp),
// and POLYFILLV over it.
//
// Each non-horizontal side is an edge active on the lines from its lower end
// up to the line below its upper end; x holds its crossing of the current
// line's centre less 0.5, so that a pixel x lies inside a pair of crossings
// when a.x <= x <= b.x.
#include "dgraphics/raster/polyfill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "compiler/interp/executive.hpp"
#include "dgraphics/raster/scan_edges.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace {

struct Edge {
  int64_t end;    // first line (from the lowest vertex) on which the edge is no longer active
  int64_t start;  // first line (from the lowest vertex) on which it is active
  Edge *prev;     // in the active list
  Edge *next;     // in its bucket or in the active list
  float dx;       // x step per line
  float x;        // crossing of the current line's centre, less 0.5
};

// A float span bound as an int (ceil or floor already applied).
int span_bound(float f) {
  if (f >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

// Spans between the first and second active edge, the third and fourth, ...
// The right end is the floor (not the truncation toward zero) of the
// crossing, so that the pixel-centre rule holds at negative x as well.
void emit(const Edge *head, int y, JIX_POLYFILL_SPAN_FN writer, void *data) {
  for (const Edge *a = head; a && a->next; a = a->next->next) {
    int left = span_bound(std::ceil(a->x));
    int right = span_bound(std::floor(a->next->x));
    if (right >= left) writer(left, right, y, data);
  }
}

}  // namespace

void jix::polyfill_scan_rows(const int32_t *x, const int32_t *y, int n, int line_step, int64_t y_low, int64_t y_high,
                             JIX_POLYFILL_SPAN_FN writer, void *data) {
  if (n < 3) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  if (line_step < 1) line_step = 1;
  const int64_t ymin = *std::min_element(y, y + n);
  const int64_t ymax = *std::max_element(y, y + n);
  const auto make = [&](int lo, int hi, Edge &e) {
    e.dx = static_cast<float>(int64_t{x[hi]} - x[lo]) / static_cast<float>(int64_t{y[hi]} - y[lo]);
    e.x = static_cast<float>(x[lo] + 0.5 * static_cast<double>(e.dx) - 0.5);
    e.start = y[lo] - ymin;
    e.end = y[hi] - ymin;
    e.prev = e.next = nullptr;
  };
  const auto line = [&](const jix::ScanActiveList<Edge> &active, int64_t k) {
    const int64_t line_y = ymin + k;
    if (line_step == 1 || line_y % line_step == 0) emit(active.head(), static_cast<int>(line_y), writer, data);
  };
  const auto skip = [](Edge &e, int64_t lines) {
    e.x = static_cast<float>(e.x + static_cast<double>(lines) * e.dx);
  };
  jix::scan_polygon<Edge>(
      y, n, ymin, y_low - ymin, std::min(ymax, y_high + 1) - ymin, make, line, [](Edge &e) { e.x += e.dx; }, skip);
}

extern "C" void JIX_PolyfillScan(const int32_t *x, const int32_t *y, int n, int line_step,
                                 JIX_POLYFILL_SPAN_FN writer, void *data) {
  jix::polyfill_scan_rows(x, y, n, line_step, INT32_MIN, INT32_MAX, writer, data);
}

namespace jix {
namespace {

// The span writer of POLYFILLV: counts, then writes, the subscripts of the
// spans clipped to the Sx by Sy array.
struct SubscriptSpans {
  int64_t count = 0;
  int32_t sx = 0;
  int32_t sy = 0;
  void *out = nullptr;  // the result's next element (null while counting)
  int32_t run_length = 0;
  bool wide = false;  // the result is LONG64
  // Spans since the last look for an interrupt, and whether one stopped
  // the count or the writing (the call then drops the result).
  int32_t spans = 0;
  bool stopped = false;
};

// Spans counted or written between two looks for an interrupt.
constexpr int32_t kInterruptSpans = 64;

// True once an interrupt has stopped the spans.
bool interrupted(SubscriptSpans &s) {
  if (!s.stopped && ++s.spans == kInterruptSpans) {
    s.spans = 0;
    s.stopped = interrupt_pending();
  }
  return s.stopped;
}

// A span clipped to the array; false when nothing of it is left.
bool clip_span(const SubscriptSpans &s, int &left, int &right, int y) {
  if (y < 0 || y >= s.sy) return false;
  left = std::max(left, 0);
  right = std::min(right, s.sx - 1);
  return right >= left;
}

void count_span(int left, int right, int y, void *data) {
  auto &s = *static_cast<SubscriptSpans *>(data);
  if (interrupted(s) || !clip_span(s, left, right, y)) return;
  int64_t add = s.run_length ? 2 : int64_t{right} - left + 1;
  if (__builtin_add_overflow(s.count, add, &s.count)) JIX_Message(JIX_M_POLYFILLV_OVERFLOW, MSG_LONGJMP);
}

template <class T> void write_subscripts(SubscriptSpans &s, int left, int right, int y) {
  auto *out = static_cast<T *>(s.out);
  const int64_t row = int64_t{y} * s.sx;
  if (s.run_length) {
    *out++ = static_cast<T>(int64_t{right} - left + 1);
    *out++ = static_cast<T>(row + left);
  } else {
    for (int64_t i = row + left; i <= row + right; i++) *out++ = static_cast<T>(i);
  }
  s.out = out;
}

void write_span(int left, int right, int y, void *data) {
  auto &s = *static_cast<SubscriptSpans *>(data);
  if (interrupted(s) || !clip_span(s, left, right, y)) return;
  if (s.wide)
    write_subscripts<JIX_LONG64>(s, left, right, y);
  else
    write_subscripts<JIX_LONG>(s, left, right, y);
}

void require_vertex_array(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->value.arr->n_elts > std::numeric_limits<int32_t>::max()) JIX_MessageVE_NOMEMINT64(v, MSG_LONGJMP);
}

}  // namespace

JIX_VPTR fn_polyfillv(int argc, JIX_VPTR argv[], char *) {
  require_vertex_array(argv[1]);
  require_vertex_array(argv[0]);
  nrdrv::Temps temps;  // the LONG copies of X and Y
  JIX_VPTR ys = nrdrv::converted(argv[1], JIX_TYP_LONG, temps);
  JIX_VPTR xs = nrdrv::converted(argv[0], JIX_TYP_LONG, temps);
  SubscriptSpans spans;
  spans.sx = JIX_LongScalar(argv[2]);
  spans.sy = JIX_LongScalar(argv[3]);
  if (spans.sx < 1 || spans.sy < 1) JIX_Message(JIX_M_BADARRDIM, MSG_LONGJMP);
  JIX_MEMINT n = xs->value.arr->n_elts;
  if (n != ys->value.arr->n_elts) JIX_Message(JIX_M_POLYFILL_BADXY, MSG_LONGJMP);
  if (n < 2) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  if (argc > 4) spans.run_length = JIX_LongScalar(argv[4]) != 0;

  const int vertices = static_cast<int>(n);
  // Only the array's rows are scanned: a vertex far off it (or a NaN made
  // LONG) costs nothing.
  const auto scan = [&](JIX_POLYFILL_SPAN_FN writer) {
    polyfill_scan_rows(nrdrv::data<int32_t>(xs), nrdrv::data<int32_t>(ys), vertices, 1, 0, spans.sy - 1, writer,
                       &spans);
  };
  scan(count_span);
  if (spans.stopped) return JIX_GettmpLong(-1);  // dropped by the call
  if (spans.count == 0) {
    JIX_Message(JIX_M_POLYFILLV_N, MSG_INFO | MSG_ATTR_QUIET);
    return JIX_GettmpLong(-1);
  }
  spans.wide = int64_t{spans.sx} * spans.sy >= (int64_t{1} << 31);
  JIX_VPTR result = nullptr;
  spans.out =
      JIX_MakeTempVector(spans.wide ? JIX_TYP_LONG64 : JIX_TYP_LONG, spans.count, JIX_ARR_FILL_NONE, &result);
  scan(write_span);
  return result;
}

}  // namespace jix
