// The edge tables of the scan-line polygon fills (the general fill and the
// Z device's), written once over the edge record. An edge record E has
// int64_t start and end (lines from the polygon's lowest vertex: the first
// on which the edge is active, the first on which it no longer is), E *prev
// and E *next, and float x (its crossing of the current line) and dx (the
// change per line); what else it carries is the fill's own.
//
// Polygons of fewer than kScanTableVertices vertices keep their edges in a
// fixed table sorted once; larger ones bucket them by their first line in
// one scratch block, so that activation costs no sorting per line.
#pragma once

#include <algorithm>
#include <cstdint>

#include "jix_export.h"
#include "math/nr_driv.hpp"

namespace jix {

constexpr int kScanTableVertices = 16;

// Edge a comes before edge b among edges that start on the same line.
template <class E> bool scan_before(const E &a, const E &b) { return a.x < b.x || (a.x == b.x && a.dx < b.dx); }

// Sorts edges[0 .. n - 1] on (start, x, dx) by a Shell sort with the gaps
// ... 40, 13, 4, 1, from the largest below n, links them in that order
// through next and returns the first (null when n is 0).
template <class E> E *scan_sort(E **edges, int n) {
  const auto key_less = [](const E *a, const E *b) {
    if (a->start != b->start) return a->start < b->start;
    return scan_before(*a, *b);
  };
  int h = 1;
  while (3 * h + 1 < n) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int i = h; i < n; i++) {
      E *e = edges[i];
      int j = i;
      for (; j >= h && key_less(e, edges[j - h]); j -= h) edges[j] = edges[j - h];
      edges[j] = e;
    }
  }
  for (int i = 0; i < n; i++) edges[i]->next = i + 1 < n ? edges[i + 1] : nullptr;
  return n > 0 ? edges[0] : nullptr;
}

// Calls side(lo, hi) for each side of the closed polygon y[0 .. n - 1] that
// is not horizontal, lo and hi the indices of its lower and upper vertex;
// returns how many there are, and in *last_start the last line (from ymin)
// on which one starts.
template <class Side> int scan_sides(const int32_t *y, int n, int64_t ymin, int64_t *last_start, Side side) {
  int count = 0;
  *last_start = 0;
  for (int i = 0; i < n; i++) {
    const int j = i + 1 == n ? 0 : i + 1;
    if (y[i] == y[j]) continue;
    const int lo = y[i] < y[j] ? i : j;
    const int hi = lo == i ? j : i;
    *last_start = std::max<int64_t>(*last_start, y[lo] - ymin);
    side(lo, hi);
    count++;
  }
  return count;
}

// Brings edge e to the scan window of lines first .. n_lines - 1: false
// when it is active on none of them; one that began below first is moved
// on to it by skip(e, lines) (x, and whatever else the fill steps, advanced
// by that many lines at once) and starts there.
template <class E, class Skip> bool scan_window(E &e, int64_t first, int64_t n_lines, Skip skip) {
  if (e.end <= first || e.start >= n_lines) return false;
  if (e.start < first) {
    skip(e, first - e.start);
    e.start = first;
  }
  return true;
}

// The bucketed table of a large polygon: one list head per line from first
// to last, followed by n_edges records, in one scratch block owned by
// temps. make(edges) fills the records; each kept by keep(e) then goes into
// the list of its start line (from first .. last), ordered by x, then dx
// (before an equal one).
template <class E, class Make, class Keep>
E **scan_buckets(int64_t first, int64_t last, int n_edges, nrdrv::Temps &temps, Make make, Keep keep) {
  const JIX_MEMINT n_heads = last - first + 1;
  const JIX_MEMINT bytes = n_heads * static_cast<JIX_MEMINT>(sizeof(E *)) +
                           n_edges * static_cast<JIX_MEMINT>(sizeof(E));
  JIX_VPTR block = nullptr;
  char *p = JIX_GetScratch(&block, bytes, 1);
  temps.own(block);
  E **heads = reinterpret_cast<E **>(p);
  std::fill(heads, heads + n_heads, nullptr);
  E *edges = reinterpret_cast<E *>(p + n_heads * sizeof(E *));
  make(edges);
  for (E *e = edges; e < edges + n_edges; e++) {
    if (!keep(*e)) continue;
    E **at = &heads[e->start - first];
    while (*at && scan_before(**at, *e)) at = &(*at)->next;
    e->next = *at;
    *at = e;
  }
  return heads;
}

// The active edges, ordered by x.
template <class E> class ScanActiveList {
 public:
  // Puts e after every edge with a smaller x, or an equal x and a smaller dx.
  void insert(E *e) {
    E *prev = nullptr;
    E *at = head_;
    while (at && scan_before(*at, *e)) {
      prev = at;
      at = at->next;
    }
    link(e, prev, at);
  }

  E *head() const { return head_; }

  // Drops the edges that end on the next line and steps the others with
  // step(e) (which moves x on by dx), keeping the list in order of x: an
  // edge now left of its predecessor moves back to the first place where
  // the predecessor's x is not greater.
  template <class Step> void advance(int64_t next_line, Step step) {
    for (E *e = head_; e;) {
      E *next = e->next;
      if (e->end == next_line) {
        unlink(e);
      } else {
        step(*e);
        E *p = e->prev;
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
  void link(E *e, E *prev, E *next) {
    e->prev = prev;
    e->next = next;
    if (prev)
      prev->next = e;
    else
      head_ = e;
    if (next) next->prev = e;
  }
  void unlink(E *e) {
    if (e->prev)
      e->prev->next = e->next;
    else
      head_ = e->next;
    if (e->next) e->next->prev = e->prev;
  }

  E *head_ = nullptr;
};

// Scan-converts the closed polygon with vertex lines y[0 .. n - 1], ymin
// the lowest: make(lo, hi, e) fills the record of each non-horizontal side
// (lo and hi its lower and upper vertex); on each line k = first .. n_lines
// - 1 the edges starting there join the active list, line(active, k) draws,
// and step(e) moves every edge that goes on to the next line. Lines below
// first are not walked: skip(e, lines) moves an edge that began there on to
// first at once (see scan_window). Fewer than two edges draw nothing.
template <class E, class Make, class Line, class Step, class Skip>
void scan_polygon(const int32_t *y, int n, int64_t ymin, int64_t first, int64_t n_lines, Make make, Line line,
                  Step step, Skip skip) {
  first = std::max<int64_t>(first, 0);
  if (first >= n_lines) return;
  int64_t last_start = 0;
  const int n_edges = scan_sides(y, n, ymin, &last_start, [](int, int) {});
  if (n_edges < 2) return;
  const auto make_all = [&](E *out) {
    int k = 0;
    scan_sides(y, n, ymin, &last_start, [&](int lo, int hi) { make(lo, hi, out[k++]); });
  };
  const auto keep = [&](E &e) { return scan_window(e, first, n_lines, skip); };
  // The last line on which a kept edge can start.
  const int64_t last = std::clamp<int64_t>(last_start, first, n_lines - 1);
  E table[kScanTableVertices - 1];
  E *sorted = nullptr;
  E **heads = nullptr;
  nrdrv::Temps temps;  // the bucketed table's block
  if (n < kScanTableVertices) {
    make_all(table);
    E *order[kScanTableVertices - 1];
    int kept = 0;
    for (int k = 0; k < n_edges; k++)
      if (keep(table[k])) order[kept++] = &table[k];
    sorted = scan_sort(order, kept);
  } else {
    heads = scan_buckets<E>(first, last, n_edges, temps, make_all, keep);
  }
  ScanActiveList<E> active;
  for (int64_t k = first; k < n_lines; k++) {
    if (!heads) {
      while (sorted && sorted->start == k) {
        E *e = sorted;
        sorted = sorted->next;
        active.insert(e);
      }
    } else if (k <= last) {
      for (E *e = heads[k - first]; e;) {
        E *next = e->next;
        active.insert(e);
        e = next;
      }
    }
    line(static_cast<const ScanActiveList<E> &>(active), k);
    active.advance(k + 1, step);
  }
}

}  // namespace jix
