// THIN: skeletons of the nonzero regions of an image.
#include "image/thin.hpp"

#include <cstdint>
#include <cstring>

#include "image/label.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The offsets of the eight neighbours d0..d7, east first, turning towards
// the next row.
struct Neighbours {
  int d[8];
  explicit Neighbours(int nx) : d{1, nx + 1, nx, nx - 1, -1, -nx - 1, -nx, -nx + 1} {}
  int at(int i) const { return d[i & 7]; }
};

// Whether p must stay: one of the three tests that keep an element whose
// removal would break the connection of its neighbours.
bool kept(const UCHAR *img, int p, const Neighbours &nb) {
  UCHAR v[8];
  for (int i = 0; i < 8; ++i) v[i] = img[p + nb.d[i]];
  // Both neighbours in p's own row are empty but the rows before and after hold something, so p
  // may be the bridge between them; the next test is the same for columns.
  if (!v[0] && !v[4] && (v[1] || v[2] || v[3]) && (v[5] || v[6] || v[7])) return true;
  if (!v[2] && !v[6] && (v[3] || v[4] || v[5]) && (v[7] || v[0] || v[1])) return true;
  for (int r = 0; r < 8; r += 2) {
    // Sides r and r - 2 are empty and the diagonal between them is a kept element, which p links
    // to whatever else surrounds it. Elements marked 3 still count as nonzero here.
    if (v[r] || v[(r + 6) & 7] || v[(r + 7) & 7] != 2) continue;
    for (int j = 1; j <= 5; ++j)
      if (v[(r + j) & 7]) return true;
  }
  return false;
}

int nonzero_neighbours(const UCHAR *img, int p, const Neighbours &nb) {
  int n = 0;
  for (int i = 0; i < 8; ++i) n += img[p + nb.d[i]] != 0;
  return n;
}

struct ThinKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int neighbor_count;
  int prune;
};

const JIX_KW_ITEM kThinKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"NEIGHBOR_COUNT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ThinKw, neighbor_count)},
    {"PRUNE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ThinKw, prune)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

int JIX_ThinSkeleton(const UCHAR *src, UCHAR *img, int nx, int ny, int *first, int *last) {
  int ranges = 0;
  std::memset(img, 0, static_cast<size_t>(nx));
  for (int y = 1; y < ny - 1; ++y) {
    const int row = y * nx;
    int lo = -1, hi = -1;
    img[row] = 0;
    for (int x = 1; x < nx - 1; ++x) {
      // src is read before img is written, and its border is never read, so both may be the same
      // array.
      const UCHAR b = src[row + x] != 0;
      img[row + x] = b;
      if (b) {
        if (lo < 0) lo = row + x;
        hi = row + x;
      }
    }
    img[row + nx - 1] = 0;
    if (lo >= 0) {
      // Gaps inside a row stay in its range: with nx = 10, foreground in columns 3 and 7 of row 2
      // gives 23 to 27. A row without foreground gets no entry.
      first[ranges] = lo;
      last[ranges] = hi;
      ++ranges;
    }
  }
  std::memset(img + static_cast<JIX_MEMINT>(ny - 1) * nx, 0, static_cast<size_t>(nx));
  const Neighbours nb(nx);
  // Ends after a round over all four sides that removes nothing. Elements marked 2 are never
  // tested again and each further round needs a removal, so the loop terminates.
  for (bool removed = true; removed;) {
    removed = false;
    for (int dir = 0; dir < 8; dir += 2) {
      const int look = nb.d[dir];
      for (int r = 0; r < ranges; ++r)
        for (int p = first[r]; p <= last[r]; ++p) {
          // Only undecided elements bare on the side being looked at are candidates. A neighbour
          // marked 3 is not yet 0, so a sub-pass does not eat on through the region along the
          // scan.
          if (img[p] != 1 || img[p + look] != 0) continue;
          if (kept(img, p, nb)) {
            img[p] = 2;
          } else {
            img[p] = 3;
            removed = true;
          }
        }
      for (int r = 0; r < ranges; ++r)
        for (int p = first[r]; p <= last[r]; ++p)
          if (img[p] == 3) img[p] = 0;
    }
  }
  return ranges;
}

void JIX_ThinNeighbors(UCHAR *img, int nx, const int *first, const int *last, int ranges, int counting) {
  const Neighbours nb(nx);
  if (counting) {
    // Counting in place works because a count is at least 1, so no element turns to 0 under its
    // neighbours: an isolated one gives 1, a straight line's end 2, its middle 3.
    for (int r = 0; r < ranges; ++r)
      for (int p = first[r]; p <= last[r]; ++p)
        if (img[p]) img[p] = static_cast<UCHAR>(1 + nonzero_neighbours(img, p, nb));
    return;
  }
  // Removals show at once to elements scanned later. A row of three loses its first, then its
  // second, whose only neighbour is now the third; the third has none left and stays.
  for (bool removed = true; removed;) {
    removed = false;
    for (int r = 0; r < ranges; ++r)
      for (int p = first[r]; p <= last[r]; ++p)
        if (img[p] && nonzero_neighbours(img, p, nb) == 1) {
          img[p] = 0;
          removed = true;
        }
  }
}

JIX_VPTR fn_thin(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ThinKw> k;
  ThinKw &kw = k.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kThinKw, plain, 1, &kw);
  JIX_VPTR image = plain[0];
  nrdrv::Temps temps;
  JIX_VPTR bytes = byte_image_2d(image, temps);
  const JIX_ARRAY *a = bytes->value.arr;
  if (a->dim[0] < 5 || a->dim[1] < 5)
    JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "5 or greater", JIX_VarName(image));
  if (a->n_elts >= (JIX_MEMINT{1} << 31)) JIX_MessageVE_NOMEMINT64(image, MSG_LONGJMP);
  JIX_VPTR result = bytes;
  // A temporary is thinned in place and returned itself; otherwise a new array is filled, which
  // leaves the caller's variable unchanged.
  if (!(bytes->flags & JIX_VAR_TEMP)) {
    result = nullptr;
    JIX_MakeTempArray(JIX_TYP_BYTE, 2, const_cast<JIX_MEMINT *>(a->dim), JIX_ARR_FILL_NONE, &result);
    temps.own(result);
  }
  const int nx = static_cast<int>(a->dim[0]), ny = static_cast<int>(a->dim[1]);
  int *first = nrdrv::scratch<int>(ny, temps);
  int *last = nrdrv::scratch<int>(ny, temps);
  UCHAR *img = result->value.arr->data;
  const int ranges = JIX_ThinSkeleton(a->data, img, nx, ny, first, last);
  // Pruning comes first so that the counts describe the pruned skeleton.
  if (ranges && kw.prune) JIX_ThinNeighbors(img, nx, first, last, ranges, 0);
  if (ranges && kw.neighbor_count) JIX_ThinNeighbors(img, nx, first, last, ranges, 1);
  return temps.release(result);
}

}  // namespace jix
