// Glyph contour sets: the "tricont" records and the two cleaning passes
// that leave simple contours for the tessellator.
#include <cstring>
#include <vector>

#include "dgdevices/fonts/tt_glyph.hpp"
#include "dgdevices/fonts/tt_glyph_build.hpp"

namespace jix {
namespace {

// Allocates and frees contour, count and triangle records, and cleans contour sets in place. The
// points of all contours lie end to end in one array and counts gives each length, so a contour
// starts at the sum of the counts before it; both passes carry that sum along as begin. The first
// pass shortens contours, the second splits them and lengthens the count list. Constructors build
// on zeroed blocks, which lets the destructors release a half-built record.
constexpr const char *kLabel = "tricont";

void *alloc_zeroed(size_t n, JIX_ERRSTATE *errstate) {
  // A zero-sized request still takes one byte, so a null result means failure and not an empty
  // array.
  void *p = JIX_MemAllocErrstate(n ? n : 1, kLabel, MSG_SUPPRESS, errstate);
  if (p) std::memset(p, 0, n ? n : 1);
  return p;
}

// Raises the recorded allocation failure with the caller's action.
void raise(int action, JIX_ERRSTATE *errstate, JIX_ERRSTATE *local) {
  if (errstate) *errstate = *local;
  JIX_MessageThrowErrstate(action, local);
}

bool same(const JIX_TRI_POINT &a, const JIX_TRI_POINT &b) { return a.x == b.x && a.y == b.y; }

// Removes point at of the whole set, shifting the later points down.
void remove_point(JIX_TRI_CONTOURS *set, int32_t at) {
  // Points of later contours move down too, so the caller must lower the count of the contour that
  // held this one.
  std::memmove(set->points + at, set->points + at + 1, sizeof(JIX_TRI_POINT) * size_t(set->n_points - at - 1));
  set->n_points--;
}

void remove_duplicates_and_spikes(JIX_TRI_CONTOURS *set) {
  int32_t begin = 0;
  for (int32_t c = 0; c < set->n_contours; c++) {
    int32_t &count = set->counts[c];
    for (int32_t k = 0; k < count;) {
      const JIX_TRI_POINT *p = set->points + begin;
      const int32_t prev = (k + count - 1) % count, next = (k + 1) % count;
      // A point goes when it repeats its predecessor or when its neighbours coincide, which makes
      // it a spike's tip. With A B C B D, C goes first, then the second B as a duplicate, leaving
      // A B D. One or two points also meet the test through the wrap, so such a contour shrinks to
      // a count of 0 but keeps its place.
      if (same(p[k], p[prev]) || same(p[prev], p[next])) {
        remove_point(set, begin + k);
        count--;
        // The removal gives other points new neighbours, also across the wrap at index 0, so the
        // contour is tested again from its start.
        k = 0;
      } else {
        k++;
      }
    }
    begin += count;
  }
}

// Inserts a contour of count points after contour c in the count list.
void insert_count(JIX_TRI_CONTOURS *set, int32_t c, int32_t count) {
  auto *grown =
      static_cast<int32_t *>(JIX_MemAllocMSG_LONGJMP(sizeof(int32_t) * size_t(set->n_contours + 1), kLabel));
  std::memcpy(grown, set->counts, sizeof(int32_t) * size_t(c + 1));
  grown[c + 1] = count;
  std::memcpy(grown + c + 2, set->counts + c + 1, sizeof(int32_t) * size_t(set->n_contours - c - 1));
  JIX_MemFree(set->counts, kLabel, MSG_RET);
  set->counts = grown;
  set->n_contours++;
}

void split_pinch_points(JIX_TRI_CONTOURS *set) {
  int32_t begin = 0;
  std::vector<JIX_TRI_POINT> moved;
  for (int32_t c = 0; c < set->n_contours; c++) {
  rescan:
    const int32_t count = set->counts[c];
    JIX_TRI_POINT *p = set->points + begin;
    for (int32_t n = 1; n < count; n++) {
      for (int32_t l = 0; l < n; l++) {
        if (!same(p[l], p[n])) continue;
        // Points l + 1 .. n go to a new contour right after this one.
        const int32_t cut = n - l;
        // A B C D B E meets its repeat at l = 1, n = 4, so cut = 3: C D B moves behind E, giving A
        // B E and C D B. Each keeps one copy of B, and the total number of points is unchanged.
        moved.assign(p + l + 1, p + n + 1);
        std::memmove(p + l + 1, p + n + 1, sizeof(JIX_TRI_POINT) * size_t(count - n - 1));
        std::memcpy(p + count - cut, moved.data(), sizeof(JIX_TRI_POINT) * size_t(cut));
        set->counts[c] = count - cut;
        insert_count(set, c, cut);
        // The shortened contour may repeat another point, so it is scanned again with its new
        // count. The new contour gets its turn as c + 1. Each split takes at least one point away,
        // so this ends.
        goto rescan;
      }
    }
    begin += count;
  }
}

}  // namespace

void tt_clean_contours(JIX_TRI_CONTOURS *set) {
  // Duplicates and spikes must go first: the split would otherwise cut them off as contours of one
  // or two points instead of dropping them.
  remove_duplicates_and_spikes(set);
  split_pinch_points(set);
}

}  // namespace jix

extern "C" {

JIX_TRI_CONTOURS *JIX_triContoursNew(int32_t n_contours, int32_t capacity, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  std::memset(&local, 0, sizeof local);
  if (n_contours < 0) n_contours = 0;
  if (capacity < 0) capacity = 0;
  auto *set = static_cast<JIX_TRI_CONTOURS *>(jix::alloc_zeroed(sizeof(JIX_TRI_CONTOURS), &local));
  if (set) set->counts = static_cast<int32_t *>(jix::alloc_zeroed(sizeof(int32_t) * size_t(n_contours), &local));
  if (set && set->counts)
    set->points = static_cast<JIX_TRI_POINT *>(jix::alloc_zeroed(sizeof(JIX_TRI_POINT) * size_t(capacity), &local));
  if (!set || !set->points) {
    JIX_triContoursFree(set);
    jix::raise(action, errstate, &local);
    return nullptr;
  }
  set->n_contours = n_contours;
  set->capacity = capacity;
  set->n_points = 0;
  return set;
}

int32_t *JIX_triContourCountsNew(int32_t n_contours, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  std::memset(&local, 0, sizeof local);
  auto *counts =
      static_cast<int32_t *>(jix::alloc_zeroed(sizeof(int32_t) * size_t(n_contours > 0 ? n_contours : 0), &local));
  if (!counts) jix::raise(action, errstate, &local);
  return counts;
}

JIX_TRI_TRIANGLES *JIX_triTrianglesNew(int32_t n_lists, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  std::memset(&local, 0, sizeof local);
  const size_t n = size_t(n_lists > 0 ? n_lists : 0);
  auto *t = static_cast<JIX_TRI_TRIANGLES *>(jix::alloc_zeroed(sizeof(JIX_TRI_TRIANGLES), &local));
  bool ok = t != nullptr;
  if (ok) ok = (t->lengths = static_cast<int32_t *>(jix::alloc_zeroed(sizeof(int32_t) * n, &local))) != nullptr;
  if (ok) ok = (t->lists = static_cast<JIX_LONG **>(jix::alloc_zeroed(sizeof(JIX_LONG *) * n, &local))) != nullptr;
  if (ok)
    ok = (t->reserved_lengths = static_cast<int32_t *>(jix::alloc_zeroed(sizeof(int32_t) * n, &local))) != nullptr;
  if (ok)
    ok = (t->reserved_lists = static_cast<JIX_LONG **>(jix::alloc_zeroed(sizeof(JIX_LONG *) * n, &local))) !=
         nullptr;
  if (!ok) {
    JIX_triTrianglesFree(t);
    jix::raise(action, errstate, &local);
    return nullptr;
  }
  // n_lists is still 0 here. JIX_triTrianglesFree releases only the lists below n_lists, so
  // whoever stores a list must set it too, as JIX_triTriangulate does.
  return t;
}

void JIX_triContourCountsFree(int32_t *counts) {
  if (counts) JIX_MemFree(counts, jix::kLabel, MSG_RET);
}

void JIX_triContoursFree(JIX_TRI_CONTOURS *set) {
  if (!set) return;
  if (set->points) JIX_MemFree(set->points, jix::kLabel, MSG_RET);
  if (set->counts) JIX_MemFree(set->counts, jix::kLabel, MSG_RET);
  JIX_MemFree(set, jix::kLabel, MSG_RET);
}

void JIX_triTrianglesFree(JIX_TRI_TRIANGLES *t) {
  if (!t) return;
  if (t->lists) {
    for (int32_t i = 0; i < t->n_lists; i++)
      if (t->lists[i]) JIX_MemFree(t->lists[i], jix::kLabel, MSG_RET);
    JIX_MemFree(t->lists, jix::kLabel, MSG_RET);
  }
  if (t->lengths) JIX_MemFree(t->lengths, jix::kLabel, MSG_RET);
  if (t->reserved_lists) JIX_MemFree(t->reserved_lists, jix::kLabel, MSG_RET);
  if (t->reserved_lengths) JIX_MemFree(t->reserved_lengths, jix::kLabel, MSG_RET);
  JIX_MemFree(t, jix::kLabel, MSG_RET);
}

}  // extern "C"
