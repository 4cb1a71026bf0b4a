// Polygon scan conversion by an active edge list, and POLYFILLV over it.
//
// Each non-horizontal side is an edge active on the lines from its lower end
// up to the line below its upper end; x holds its crossing of the current
// line's centre less 0.5, so that a pixel x lies inside a pair of crossings
// when a.x <= x <= b.x. Small polygons keep their edges in a fixed table
// sorted once; larger ones bucket the edges by their first line in one
// scratch block, so that activation costs no sorting per line.
#include "dgraphics/polyfill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/nr_driv.hpp"
#include "runtime/sysrtn.hpp"

namespace {

struct Edge {
  int64_t end;    // first line (from the lowest vertex) on which the edge is no longer active
  int64_t start;  // first line (from the lowest vertex) on which it is active
  Edge *prev;     // in the active list
  Edge *next;     // in its bucket or in the active list
  float dx;       // x step per line
  float x;        // crossing of the current line's centre, less 0.5
};

constexpr int kTableVertices = 16;

// A float span bound as an int (ceil or floor already applied).
int span_bound(float f) {
  if (f >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

// Edge a comes before edge b among edges that start on the same line.
bool before(const Edge &a, const Edge &b) { return a.x < b.x || (a.x == b.x && a.dx < b.dx); }

void shell_sort(Edge **edges, int n) {
  auto key_less = [](const Edge *a, const Edge *b) {
    if (a->start != b->start) return a->start < b->start;
    return before(*a, *b);
  };
  int h = 1;
  while (3 * h + 1 < n) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int i = h; i < n; i++) {
      Edge *e = edges[i];
      int j = i;
      for (; j >= h && key_less(e, edges[j - h]); j -= h) edges[j] = edges[j - h];
      edges[j] = e;
    }
  }
}

// The active edges, ordered by x.
class ActiveList {
 public:
  // Puts e after every edge with a smaller x, or an equal x and a smaller dx.
  void insert(Edge *e) {
    Edge *prev = nullptr;
    Edge *at = head_;
    while (at && before(*at, *e)) {
      prev = at;
      at = at->next;
    }
    link(e, prev, at);
  }

  // Spans between the first and second edge, the third and fourth, ... The
  // right end is the floor (not the truncation toward zero) of the crossing,
  // so that the pixel-centre rule holds at negative x as well.
  void emit(int y, JIX_POLYFILL_SPAN_FN writer, void *data) const {
    for (const Edge *a = head_; a && a->next; a = a->next->next) {
      int left = span_bound(std::ceil(a->x));
      int right = span_bound(std::floor(a->next->x));
      if (right >= left) writer(left, right, y, data);
    }
  }

  // Drops the edges that end on the next line and steps the others, keeping
  // the list in order of x.
  void advance(int64_t next_line) {
    for (Edge *e = head_; e;) {
      Edge *next = e->next;
      if (e->end == next_line) {
        unlink(e);
      } else {
        e->x += e->dx;
        Edge *p = e->prev;
        if (p && p->x > e->x) {
          unlink(e);
          while (p->prev && p->prev->x > e->x) p = p->prev;
          link(e, p->prev, p);
        }
      }
      e = next;
    }
  }

 private:
  void link(Edge *e, Edge *prev, Edge *next) {
    e->prev = prev;
    e->next = next;
    if (prev)
      prev->next = e;
    else
      head_ = e;
    if (next) next->prev = e;
  }
  void unlink(Edge *e) {
    if (e->prev)
      e->prev->next = e->next;
    else
      head_ = e->next;
    if (e->next) e->next->prev = e->prev;
  }

  Edge *head_ = nullptr;
};

// The edges of the polygon's non-horizontal sides, written to out when it is
// not null; returns their number, and the last line on which one starts.
int make_edges(const int32_t *x, const int32_t *y, int n, int64_t ymin, Edge *out, int64_t *last_start) {
  int count = 0;
  *last_start = 0;
  for (int i = 0; i < n; i++) {
    int j = i + 1 == n ? 0 : i + 1;
    if (y[i] == y[j]) continue;
    int lo = y[i] < y[j] ? i : j;
    int hi = lo == i ? j : i;
    *last_start = std::max<int64_t>(*last_start, y[lo] - ymin);
    if (out) {
      Edge &e = out[count];
      e.dx = static_cast<float>(int64_t{x[hi]} - x[lo]) / static_cast<float>(int64_t{y[hi]} - y[lo]);
      e.x = static_cast<float>(x[lo] + 0.5 * static_cast<double>(e.dx) - 0.5);
      e.start = y[lo] - ymin;
      e.end = y[hi] - ymin;
      e.prev = e.next = nullptr;
    }
    count++;
  }
  return count;
}

}  // namespace

extern "C" void JIX_PolyfillScan(const int32_t *x, const int32_t *y, int n, int line_step,
                                 JIX_POLYFILL_SPAN_FN writer, void *data) {
  if (n < 3) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  if (line_step < 1) line_step = 1;
  const int64_t ymin = *std::min_element(y, y + n);
  const int64_t ymax = *std::max_element(y, y + n);

  int64_t last_start = 0;
  const int n_edges = make_edges(x, y, n, ymin, nullptr, &last_start);
  if (n_edges < 2) return;

  ActiveList active;
  const bool bucketed = n >= kTableVertices;
  Edge table[kTableVertices];
  Edge *sorted[kTableVertices];
  Edge **heads = nullptr;
  jix::nrdrv::Temps temps;  // the bucketed table's block
  if (!bucketed) {
    make_edges(x, y, n, ymin, table, &last_start);
    for (int k = 0; k < n_edges; k++) sorted[k] = &table[k];
    shell_sort(sorted, n_edges);
  } else {
    const JIX_MEMINT n_heads = last_start + 1;
    const JIX_MEMINT bytes =
        n_heads * static_cast<JIX_MEMINT>(sizeof(Edge *)) + n_edges * static_cast<JIX_MEMINT>(sizeof(Edge));
    JIX_VPTR block = nullptr;
    char *p = JIX_GetScratch(&block, bytes, 1);
    temps.own(block);
    heads = reinterpret_cast<Edge **>(p);
    std::fill(heads, heads + n_heads, nullptr);
    auto *edges = reinterpret_cast<Edge *>(p + n_heads * sizeof(Edge *));
    make_edges(x, y, n, ymin, edges, &last_start);
    for (Edge *e = edges; e < edges + n_edges; e++) {
      Edge **at = &heads[e->start];
      while (*at && before(**at, *e)) at = &(*at)->next;
      e->next = *at;
      *at = e;
    }
  }

  int next_sorted = 0;
  for (int64_t line_y = ymin; line_y < ymax; line_y++) {
    const int64_t line = line_y - ymin;
    if (!bucketed) {
      while (next_sorted < n_edges && sorted[next_sorted]->start == line) active.insert(sorted[next_sorted++]);
    } else if (line <= last_start) {
      for (Edge *e = heads[line]; e;) {
        Edge *next = e->next;
        active.insert(e);
        e = next;
      }
    }
    if (line_step == 1 || line_y % line_step == 0) active.emit(static_cast<int>(line_y), writer, data);
    active.advance(line + 1);
  }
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
};

// A span clipped to the array; false when nothing of it is left.
bool clip_span(const SubscriptSpans &s, int &left, int &right, int y) {
  if (y < 0 || y >= s.sy) return false;
  left = std::max(left, 0);
  right = std::min(right, s.sx - 1);
  return right >= left;
}

void count_span(int left, int right, int y, void *data) {
  auto &s = *static_cast<SubscriptSpans *>(data);
  if (!clip_span(s, left, right, y)) return;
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
  if (!clip_span(s, left, right, y)) return;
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
  JIX_PolyfillScan(nrdrv::data<int32_t>(xs), nrdrv::data<int32_t>(ys), vertices, 1, count_span, &spans);
  if (spans.count == 0) {
    JIX_Message(JIX_M_POLYFILLV_N, MSG_INFO | MSG_ATTR_QUIET);
    return JIX_GettmpLong(-1);
  }
  spans.wide = int64_t{spans.sx} * spans.sy >= (int64_t{1} << 31);
  JIX_VPTR result = nullptr;
  spans.out = JIX_MakeTempVector(spans.wide ? JIX_TYP_LONG64 : JIX_TYP_LONG, spans.count, JIX_ARR_FILL_NONE, &result);
  JIX_PolyfillScan(nrdrv::data<int32_t>(xs), nrdrv::data<int32_t>(ys), vertices, 1, write_span, &spans);
  return result;
}

}  // namespace jix
