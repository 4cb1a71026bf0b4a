// GRID3: the modified quadratic Shepard method over a uniform cell grid, in
// single precision (square roots are taken in double and rounded to float).
#include "geometry/gridding/grid3.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "geometry/gridding/grid_sph.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Applied to squared distances: a neighbour whose rs exceeds the previous one by less than this
// fraction of rs counts as equally far, as with 3.99999 followed by 4.0.
constexpr float kRtol = 1e-5f;  // relative distance tolerance
constexpr float kSf = 1.0f;     // stabilisation factor
// Also sizes NPTS in the fit, so raising it grows that array with it. The language function lowers
// NQ and NW to this or to n - 1, whichever is smaller.
constexpr int32_t kLmax = 40;   // neighbours in a fit at most

using gridding::root;

// int(v) + 1, the 1-based cell of an offset in cell widths. Values far
// outside the grid are held at a distance that still truncates safely.
int64_t cell_of(float v) {
  // Written as a negated comparison so that NaN fails it too and takes the low limit. Callers then
  // clamp or bound the cell they get, since the result may lie below 1 or above NR.
  if (!(v > -1e9f)) v = -1e9f;
  if (!(v < 1e9f)) v = 1e9f;
  return static_cast<int64_t>(v) + 1;
}

// The cell grid as 1-based arrays.
struct Cells {
  // The first index runs fastest: with nr = 3, cell (2, 3, 1) is element 1 + 3 * 2 = 7. A zero
  // entry marks an empty cell; other entries are 1-based node numbers.
  const int32_t *head;  // 0-based array, indexed through at()
  int64_t nr;
  int32_t at(int64_t i, int64_t j, int64_t k) const { return head[(i - 1) + nr * ((j - 1) + nr * (k - 1))]; }
};

}  // namespace

void JIX_Grid3Givens(float *a, float *b, float *c, float *s) { gridding::givens(a, b, c, s); }

void JIX_Grid3Rotate(const int32_t *n, const float *c, const float *s, float *x, float *y) {
  gridding::rotate(*n, *c, *s, x, y);
}

// Sorts the nodes into NR cubed cells, each a linked list through CELLNEXT that starts at CELLHEAD
// and ends at a node linked to itself. IER is 1 for fewer than two nodes or no cells, and 2 when
// the nodes have no extent along some axis.
void JIX_Grid3Cells(const int32_t *n, const float *x, const float *y, const float *z, const int32_t *nr,
                    int32_t *cellhead, int32_t *cellnext, float *minima, float *widths, int32_t *ier) {
  const int32_t nn = *n;
  const int64_t r = *nr;
  if (nn < 2 || r < 1) {
    *ier = 1;
    return;
  }
  const float *c[3] = {x, y, z};
  float lo[3], w[3];
  for (int d = 0; d < 3; ++d) {
    const auto [mn, mx] = std::minmax_element(c[d], c[d] + nn);
    lo[d] = *mn;
    w[d] = (*mx - *mn) / static_cast<float>(r);
    // The width is a divisor here and in the searches, so nodes lying in a plane of constant x, y
    // or z cannot be gridded.
    if (w[d] == 0) {
      *ier = 2;
      return;
    }
  }
  std::fill(cellhead, cellhead + r * r * r, 0);
  // Each node goes in at the front of its list, so counting down leaves the lists in ascending
  // order. Nodes 2 and 5 in one cell give head 2, link 2 to 5, and 5 to itself.
  for (int32_t node = nn; node >= 1; --node) {
    int64_t idx[3];
    // Held inside the grid at both ends: a NaN coordinate must not index
    // outside CELLHEAD.
    for (int d = 0; d < 3; ++d) idx[d] = std::clamp<int64_t>(cell_of((c[d][node - 1] - lo[d]) / w[d]), 1, r);
    int32_t &head = cellhead[(idx[0] - 1) + r * ((idx[1] - 1) + r * (idx[2] - 1))];
    // Ending a list with a self link rather than 0 keeps every link nonzero, so its sign is free
    // to serve as a mark in JIX_Grid3Nearest.
    cellnext[node - 1] = head == 0 ? node : head;
    head = node;
  }
  for (int d = 0; d < 3; ++d) {
    minima[d] = lo[d];
    widths[d] = w[d];
  }
  *ier = 0;
}

// Finds the nearest unmarked node to P by visiting cubic shells of cells around P's cell, then
// marks it by negating its link. Repeated calls therefore give the neighbours in order of
// distance. NP and DSQ are both 0 when no unmarked node remains. The caller has to restore the
// signs.
void JIX_Grid3Nearest(const float *px, const float *py, const float *pz, const float *x, const float *y,
                      const float *z, const int32_t *nr, const int32_t *cellhead, int32_t *cellnext,
                      const float *minima, const float *widths, int32_t *np, float *dsq) {
  const int64_t r = *nr;
  const Cells cells{cellhead, r};
  const float p[3] = {*px, *py, *pz};
  int64_t centre[3], box_lo[3], box_hi[3], sh_lo[3], sh_hi[3];
  for (int d = 0; d < 3; ++d) {
    // A point outside the grid starts from the closest border cell.
    centre[d] = std::clamp<int64_t>(cell_of((p[d] - minima[d]) / widths[d]), 1, r);
    box_lo[d] = 1;
    box_hi[d] = r;
    sh_lo[d] = sh_hi[d] = centre[d];
  }
  int32_t best = 0;
  float best_dsq = 0;
  for (;;) {
    for (int64_t k = sh_lo[2]; k <= sh_hi[2]; ++k) {
      if (k < box_lo[2] || k > box_hi[2]) continue;
      for (int64_t j = sh_lo[1]; j <= sh_hi[1]; ++j) {
        if (j < box_lo[1] || j > box_hi[1]) continue;
        for (int64_t i = sh_lo[0]; i <= sh_hi[0]; ++i) {
          if (i < box_lo[0] || i > box_hi[0]) continue;
          // Cells inside the shell were visited in earlier rounds, so only its six faces are new.
          // The first shell is a single cell, which counts as a face.
          const bool on_face = k == sh_lo[2] || k == sh_hi[2] || j == sh_lo[1] || j == sh_hi[1] || i == sh_lo[0] ||
                               i == sh_hi[0];
          if (!on_face) continue;
          int32_t l = cells.at(i, j, k);
          if (l == 0) continue;
          for (;;) {
            const int32_t next = cellnext[l - 1];
            // A negative link means the node is already taken. It is passed over as a candidate,
            // but its list is still followed through the absolute value below.
            if (next > 0) {
              const float dx = x[l - 1] - p[0], dy = y[l - 1] - p[1], dz = z[l - 1] - p[2];
              const float rs = dx * dx + dy * dy + dz * dz;
              if (best == 0) {
                best = l;
                best_dsq = rs;
                // The first candidate bounds the search: nothing closer can lie outside the cells
                // that meet the cube of half-width rad around P. The box is set just once; later,
                // closer candidates leave it larger than needed, which costs time but not
                // correctness.
                const float rad = root(rs);
                for (int d = 0; d < 3; ++d) {
                  box_lo[d] = std::max<int64_t>(1, cell_of((p[d] - minima[d] - rad) / widths[d]));
                  box_hi[d] = std::min<int64_t>(r, cell_of((p[d] - minima[d] + rad) / widths[d]));
                }
              } else if (rs < best_dsq) {
                best = l;
                best_dsq = rs;
              }
            }
            const int32_t ln = next < 0 ? -next : next;
            if (ln == l) break;
            l = ln;
          }
        }
      }
    }
    // The search ends once the shells have reached every side of the box. Until a candidate turns
    // up the box is the whole grid, so distant nodes are still found.
    bool covers = true;
    for (int d = 0; d < 3; ++d) covers = covers && sh_lo[d] <= box_lo[d] && sh_hi[d] >= box_hi[d];
    if (covers) break;
    for (int d = 0; d < 3; ++d) {
      --sh_lo[d];
      ++sh_hi[d];
    }
  }
  *np = best;
  *dsq = best_dsq;
  // The mark makes the next call skip this node; negating the link again removes it.
  if (best != 0) cellnext[best - 1] = -cellnext[best - 1];
}

// Builds one weighted equation of the least-squares fit around node K: six quadratic terms, three
// linear terms and the difference of the values. The weight (r - d) / (r d) falls to zero at the
// radius; r = 2 and d = 1 give 0.5. A node at distance zero or beyond the radius yields a zero
// row, which constrains nothing.
void JIX_Grid3Row(const float *xk, const float *yk, const float *zk, const float *fk, const float *xi,
                  const float *yi, const float *zi, const float *fi, const float *s1, const float *s2,
                  const float *r, float *row) {
  const float dx = *xi - *xk, dy = *yi - *yk, dz = *zi - *zk;
  const float d = root(dx * dx + dy * dy + dz * dz);
  if (d <= 0 || d >= *r) {
    std::fill(row, row + 10, 0.0f);
    return;
  }
  const float w = (*r - d) / *r / d;
  // Dividing the linear terms by a typical distance and the quadratic ones by a typical squared
  // distance brings the columns to similar size, so the diagonal can be compared with one
  // tolerance. The fit undoes this after solving.
  const float w1 = w / *s1, w2 = w / *s2;
  row[0] = dx * dx * w2;
  row[1] = dx * dy * w2;
  row[2] = dy * dy * w2;
  row[3] = dx * dz * w2;
  row[4] = dy * dz * w2;
  row[5] = dz * dz * w2;
  row[6] = dx * w1;
  row[7] = dy * w1;
  row[8] = dz * w1;
  row[9] = (*fi - *fk) * w;
}

namespace {

// The 10 by 10 matrix of one fit: column j holds equation j, B(i, j) 1-based.
struct FitMatrix {
  // Equations are stored as columns so that each lies contiguous in memory, as the rotation needs.
  // Entries 1 to 9 are the coefficients and entry 10 the right-hand side.
  float b[10][10];
  float *col(int j) { return b[j - 1]; }
  float &at(int i, int j) { return b[j - 1][i - 1]; }
  // Rotates equation i against equation j so that entry j of equation i vanishes. Entries before j
  // must already be zero in both, as only the 10 - j entries after it are rotated along.
  void eliminate(int j, int i) {
    float c = 0, s = 0;
    JIX_Grid3Givens(&at(j, j), &at(j, i), &c, &s);
    const int32_t below = 10 - j;
    JIX_Grid3Rotate(&below, &c, &s, &at(j + 1, j), &at(j + 1, i));
  }
  float min_diag() {
    float d = std::fabs(at(1, 1));
    // Stops at 9, since entry (10, 10) belongs to the right-hand side and is no pivot. A small
    // pivot means the neighbours hardly determine some coefficient.
    for (int j = 2; j <= 9; ++j) d = std::min(d, std::fabs(at(j, j)));
    return d;
  }
};

}  // namespace

// Fits to each node a quadratic through its own value, from its nearest neighbours. RSQ gets the
// squared radius of influence per node, RMAX the largest radius, and A nine coefficients per node.
// IER is 1 for counts out of range, 2 for coinciding nodes, and 3 when the nodes do not determine
// a fit.
void JIX_Grid3Fit(const int32_t *n, const float *x, const float *y, const float *z, const float *f,
                  const int32_t *nq, const int32_t *nw, const int32_t *nr, int32_t *cellhead, int32_t *cellnext,
                  float *minima, float *widths, float *rmax, float *rsq, float *a, const float *dtol, int32_t *ier) {
  const int32_t nn = *n, q = *nq, w = *nw;
  const int32_t lmax = std::min(kLmax, nn - 1);
  // Nine unknowns need at least nine neighbours, and a node is not its own neighbour, so fewer
  // than ten nodes always end here.
  if (q < 9 || w < 1 || *nr < 1 || std::max(q, w) > lmax) {
    *ier = 1;
    return;
  }
  JIX_Grid3Cells(n, x, y, z, nr, cellhead, cellnext, minima, widths, ier);
  if (*ier != 0) {
    *ier = 3;
    return;
  }
  // Flips the sign of a link, so the same call sets a mark and clears it.
  auto mark = [&](int32_t node) { cellnext[node - 1] = -cellnext[node - 1]; };
  auto dist_sq = [&](int32_t i, int32_t k) {
    const float dx = x[i - 1] - x[k - 1], dy = y[i - 1] - y[k - 1], dz = z[i - 1] - z[k - 1];
    return dx * dx + dy * dy + dz * dz;
  };
  float rsmx = 0;
  // Filled from index 1; element 0 is unused.
  int32_t npts[kLmax + 1];
  for (int32_t k = 1; k <= nn; ++k) {
    const float xk = x[k - 1], yk = y[k - 1], zk = z[k - 1], fk = f[k - 1];
    // Hides node k from the search, which would otherwise return it first at distance zero.
    mark(k);
    float rs = 0, sum = 0, rws = 0, rq = 0, avsq = 0, rsold = 0;
    int32_t lnp = 0, neq = 0;
    // Neighbours in order of distance until both radii are set.
    for (;;) {
      // Adds the previous neighbour's distance before the next is fetched, so when a radius is set
      // below, sum covers exactly the lnp - 1 neighbours inside it.
      sum += rs;
      // Every permitted neighbour is in use and none was left to mark the edge, so a radius still
      // unset goes slightly past the farthest one: its squared distance times 1.1.
      if (lnp == lmax) {
        if (rws == 0) rws = 1.1f * rs;
        if (rq == 0) {
          neq = lmax;
          rq = root(1.1f * rs);
          avsq = sum / static_cast<float>(neq);
        }
        break;
      }
      ++lnp;
      rsold = rs;
      int32_t np = 0;
      JIX_Grid3Nearest(&xk, &yk, &zk, x, y, z, nr, cellhead, cellnext, minima, widths, &np, &rs);
      // A neighbour at distance zero is a second node at the same place, where no single surface
      // can match both values.
      if (rs == 0) {
        *ier = 2;
        return;
      }
      npts[lnp] = np;
      // A radius must not separate nodes that are equally far, so the choice waits for the next
      // clear gap in distance.
      if ((rs - rsold) / rs < kRtol) continue;
      // The radius is the distance of the first neighbour left out: with nw = 32, the 33rd at the
      // earliest. rws stays squared, while rq is a true distance.
      if (rws == 0 && lnp > w) rws = rs;
      if (rq == 0 && lnp > q) {
        neq = lnp - 1;
        rq = root(rs);
        avsq = sum / static_cast<float>(neq);
      }
      if (lnp > std::max(q, w)) break;
    }
    rsq[k - 1] = rws;
    rsmx = std::max(rsmx, rws);
    const float av = root(avsq);
    FitMatrix B{};
    int32_t i = 1;
    bool solved = false;
    for (;;) {
      for (; i <= neq; ++i) {
        // The first ten equations fill the ten columns. Later ones reuse column 10, whose first
        // nine entries the previous eliminations have cleared: equation 14 is written there and
        // rotated into columns 1 to 9.
        const int32_t np = npts[i], row = std::min(i, 10);
        JIX_Grid3Row(&xk, &yk, &zk, &fk, &x[np - 1], &y[np - 1], &z[np - 1], &f[np - 1], &av, &avsq, &rq,
                     B.col(row));
        for (int j = 1; j < row; ++j) B.eliminate(j, row);
      }
      // When the pivots are too small, the loop takes in more neighbours and resumes at the
      // current i. Equations already absorbed keep their weights, and av and avsq stay fixed so
      // that all equations share one scaling.
      if (B.min_diag() >= *dtol) {
        solved = true;
        break;
      }
      if (neq == lmax) break;
      // One more equation, and a radius that reaches past it.
      for (;;) {
        rsold = rs;
        ++neq;
        if (neq == lmax) {
          rq = root(1.1f * rs);
          break;
        }
        // Neighbours fetched earlier for the other radius are reused from NPTS. With neq raised to
        // 18 and lnp = 33, the distance to neighbour 19 is simply recomputed; a new search runs
        // only when neq catches up with lnp.
        if (neq == lnp) {
          ++lnp;
          int32_t np = 0;
          JIX_Grid3Nearest(&xk, &yk, &zk, x, y, z, nr, cellhead, cellnext, minima, widths, &np, &rs);
          if (np == 0) {
            *ier = 2;
            return;
          }
          npts[lnp] = np;
        } else {
          rs = dist_sq(npts[neq + 1], k);
        }
        if ((rs - rsold) / rs >= kRtol) {
          rq = root(rs);
          break;
        }
      }
    }
    if (!solved) {
      // Stabilise by damping the quadratic terms.
      for (int r = 1; r <= 6; ++r) {
        // Each pass adds the equation "coefficient r = 0" with weight kSf, first clearing what the
        // last equation left in column 10. Elimination can start at r because the entries before
        // it are zero.
        for (int s = r; s <= 10; ++s) B.at(s, 10) = 0;
        B.at(r, 10) = kSf;
        for (int j = r; j <= 9; ++j) B.eliminate(j, 10);
      }
      // Damping says nothing about the three linear terms, so neighbours that leave those
      // undetermined still fail.
      if (B.min_diag() < *dtol) {
        *ier = 3;
        return;
      }
    }
    // Back-substitution: equation j reads sum over i >= j of B(i, j) A(i) = B(10, j).
    float *ak = a + 9 * static_cast<int64_t>(k - 1);
    // Works upward from the last coefficient, since each equation involves only its own unknown
    // and later ones. The pivots have passed the DTOL test before this division.
    for (int j = 9; j >= 1; --j) {
      float t = B.at(10, j);
      for (int s = j + 1; s <= 9; ++s) t -= B.at(s, j) * ak[s - 1];
      ak[j - 1] = t / B.at(j, j);
    }
    // Returns to unscaled coordinates: the columns were divided by avsq and av, so the solved
    // coefficients are too large by the same factors.
    for (int s = 0; s < 6; ++s) ak[s] /= avsq;
    for (int s = 6; s < 9; ++s) ak[s] /= av;
    // Clears the marks on k and on every neighbour fetched, so the next node searches the full set
    // and JIX_Grid3Eval finds only positive links.
    mark(k);
    for (int32_t s = 1; s <= lnp; ++s) mark(npts[s]);
  }
  *rmax = root(rsmx);
  *ier = 0;
}

// Blends the quadratics of the nodes whose radius of influence reaches P, weighted by closeness.
// Needs the cells, radii and coefficients of a successful JIX_Grid3Fit. The result is 0 where no
// node reaches.
float JIX_Grid3Eval(const float *px, const float *py, const float *pz, const int32_t *n, const float *x,
                    const float *y, const float *z, const float *f, const int32_t *nr, const int32_t *cellhead,
                    const int32_t *cellnext, const float *minima, const float *widths, const float *rmax,
                    const float *rsq, const float *a) {
  (void)n;
  const int64_t r = *nr;
  const Cells cells{cellhead, r};
  const float p[3] = {*px, *py, *pz};
  int64_t lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    // No radius exceeds RMAX, so only cells within that distance of P can contribute. A range left
    // empty means P is too far outside the grid.
    lo[d] = std::max<int64_t>(1, cell_of((p[d] - minima[d] - *rmax) / widths[d]));
    hi[d] = std::min<int64_t>(r, cell_of((p[d] - minima[d] + *rmax) / widths[d]));
    if (lo[d] > hi[d]) return 0;
  }
  float sw = 0, swq = 0;
  for (int64_t k = lo[2]; k <= hi[2]; ++k)
    for (int64_t j = lo[1]; j <= hi[1]; ++j)
      for (int64_t i = lo[0]; i <= hi[0]; ++i) {
        int32_t l = cells.at(i, j, k);
        if (l == 0) continue;
        for (;;) {
          const float dx = p[0] - x[l - 1], dy = p[1] - y[l - 1], dz = p[2] - z[l - 1];
          const float ds = dx * dx + dy * dy + dz * dz;
          const float rs = rsq[l - 1];
          if (ds < rs) {
            // Returns the data value itself at a node, where the weight would divide by zero.
            if (ds == 0) return f[l - 1];
            const float rds = rs * ds;
            // This is ((R - d) / (R d)) squared, expanded so that one square root suffices. For rs
            // = 4 and ds = 1 it is (4 + 1 - 4) / 4 = 0.25.
            const float wt = (rs + ds - 2 * root(rds)) / rds;
            const float *c = a + 9 * static_cast<int64_t>(l - 1);
            const float ql = c[0] * dx * dx + c[1] * dx * dy + c[2] * dy * dy + c[3] * dx * dz + c[4] * dy * dz +
                             c[5] * dz * dz + c[6] * dx + c[7] * dy + c[8] * dz + f[l - 1];
            sw += wt;
            swq += wt * ql;
          }
          const int32_t next = cellnext[l - 1];
          if (next == l) break;
          l = next;
        }
      }
  return sw == 0 ? 0 : swq / sw;
}

// ---- The language function ----

namespace {

struct Grid3Kw {
  JIX_KW_RESULT_FIRST_FIELD;
  float delta[3];
  JIX_MEMINT n_delta;
  float dtol;
  int grid;
  JIX_LONG ngrid[3];
  JIX_MEMINT n_ngrid;
  JIX_LONG nq;
  int nr_given;
  JIX_LONG nr;
  JIX_LONG nw;
  float start[3];
  JIX_MEMINT n_start;
};

// The keyword values of the call in progress (one GRID3 at a time).
Grid3Kw g_kw;

const JIX_KW_ARR_DESC kDeltaDesc = {JIX_KW_OFFSET(Grid3Kw, delta), 1, 3, JIX_KW_OFFSET(Grid3Kw, n_delta)};
const JIX_KW_ARR_DESC kNgridDesc = {JIX_KW_OFFSET(Grid3Kw, ngrid), 1, 3, JIX_KW_OFFSET(Grid3Kw, n_ngrid)};
const JIX_KW_ARR_DESC kStartDesc = {JIX_KW_OFFSET(Grid3Kw, start), 3, 3, JIX_KW_OFFSET(Grid3Kw, n_start)};
const JIX_KW_ITEM kGrid3Kw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"DELTA", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDeltaDesc)},
    {"DTOL", JIX_TYP_FLOAT, 1, 0, nullptr, JIX_KW_OFFSET(Grid3Kw, dtol)},
    {"GRID", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Grid3Kw, grid)},
    {"NGRID", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kNgridDesc)},
    {"NQ", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(Grid3Kw, nq)},
    {"NR", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Grid3Kw, nr_given), JIX_KW_OFFSET(Grid3Kw, nr)},
    {"NW", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(Grid3Kw, nw)},
    {"START", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kStartDesc)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void reset_keywords() {
  // Clears the counts and flags of the previous call, by which the function tells which keywords
  // were given. It has to run before the keywords are processed.
  g_kw = Grid3Kw{};
  g_kw.dtol = 0.01f;
  g_kw.ngrid[0] = g_kw.ngrid[1] = g_kw.ngrid[2] = 25;
  g_kw.nq = 17;
  g_kw.nw = 32;
}

// Undoes the argument conversion, frees the temporaries and the keyword
// texts when the routine leaves, however it leaves.
struct CallScope {
  int argc = 0;
  JIX_VPTR *argv = nullptr;
  JIX_EZ_ARG *ez = nullptr;
  JIX_VPTR scratch = nullptr;
  JIX_VPTR result = nullptr;
  ~CallScope() {
    if (scratch) JIX_Deltmp(scratch);
    if (result) JIX_Deltmp(result);
    if (ez) JIX_EzCallCleanup(argc, argv, ez);
    KwFree::release(std::exchange(g_kw._jix_kw_free, 0));
  }
};

constexpr uint32_t kGrid3Types = (1u << JIX_TYP_INT) | (1u << JIX_TYP_LONG) | (1u << JIX_TYP_FLOAT) |
                                 (1u << JIX_TYP_DOUBLE) | (1u << JIX_TYP_UINT) | (1u << JIX_TYP_ULONG) |
                                 (1u << JIX_TYP_LONG64) | (1u << JIX_TYP_ULONG64);

JIX_MEMINT count_of(const JIX_EZ_ARG &a) { return a.value.arr->n_elts; }
// Valid only after JIX_EzCall has converted the argument to float.
const float *floats(const JIX_EZ_ARG &a) { return reinterpret_cast<const float *>(a.value.arr->data); }

}  // namespace

// With four arguments the result is a regular grid described by keywords. With seven, the last
// three are either the axes of a grid (GRID set) or the coordinates of separate points.
JIX_VPTR fn_grid3(int argc, JIX_VPTR argv[], char *argk) {
  reset_keywords();
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 7)));
  // The argument records outlive the scope, whose end reads them.
  JIX_EZ_ARG ez[7];
  CallScope scope;
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kGrid3Kw, plain.data(), 1, &g_kw);
  if (n_plain != 4 && n_plain != 7) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);

  for (int i = 0; i < n_plain; ++i) {
    ez[i] = JIX_EZ_ARG{};
    ez[i].allowed_dims = JIX_EZ_DIM_ANY & ~JIX_EZ_DIM_SCALAR;
    ez[i].allowed_types = kGrid3Types;
    ez[i].access = JIX_EZ_ACCESS_R;
    ez[i].convert = JIX_TYP_FLOAT;
  }
  // Filled in before the conversion starts, so the scope can undo it on any later exit.
  scope.argc = n_plain;
  scope.argv = plain.data();
  scope.ez = ez;
  JIX_EzCall(n_plain, plain.data(), ez);
  for (int i = 0; i < n_plain; ++i)
    if (count_of(ez[i]) > 2147483647) JIX_MessageVarError(JIX_M_NOMEMINT64, plain[i], MSG_LONGJMP);
  const JIX_MEMINT n = count_of(ez[0]);
  if (n < 10) JIX_MessageVarError(JIX_M_TOOFEWELTS, plain[0], MSG_LONGJMP);
  for (int i = 1; i < 4; ++i)
    if (count_of(ez[i]) != n)
      JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(n), JIX_VarName(plain[i]));
  // Axes may differ in length, whereas separate points need equally many x, y and z coordinates.
  const bool grid = n_plain == 7 && g_kw.grid != 0;
  if (n_plain == 7 && !grid)
    for (int i = 5; i < 7; ++i)
      if (count_of(ez[i]) != count_of(ez[4]))
        JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(count_of(ez[4])), JIX_VarName(plain[i]));

  const int32_t nn = static_cast<int32_t>(n);
  const int32_t limit = std::min<int32_t>(nn - 1, kLmax);
  // Only lowers the counts: 12 nodes turn the defaults 17 and 32 into 11. Values that are too
  // small pass through and are refused by the fit with IER 1.
  const auto clamp_count = [&](JIX_LONG v) { return static_cast<int32_t>(std::min<JIX_LONG>(v, limit)); };
  const int32_t nq = clamp_count(g_kw.nq), nw = clamp_count(g_kw.nw);
  // The default aims at no more than about three nodes per cell on average: 100 nodes give
  // ceil(3.22) = 4, hence 64 cells.
  const int32_t nr = g_kw.nr_given ? static_cast<int32_t>(g_kw.nr)
                                   : static_cast<int32_t>(std::ceil(std::pow(n / 3.0, 0.3333333333333333)));

  // One scratch block: CELLHEAD, CELLNEXT, minima, widths, RSQ, A.
  // An NR whose cell grid could not be counted in 64 bits cannot be had.
  if (nr > 0 && 4.0 * nr * nr * nr > 4.0e18) JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "GRID3 cell grid");
  // A count of zero or less reserves no cells; the fit rejects it before touching CELLHEAD.
  const int64_t cells = nr > 0 ? static_cast<int64_t>(nr) * nr * nr : 0;
  // Per node, 4 bytes of CELLNEXT, 4 of RSQ and 36 of coefficients make 44. Minima and widths take
  // 24 of the final 40.
  char *block = JIX_GetScratch(&scope.scratch, 4 * cells + 44 * static_cast<int64_t>(n) + 40, 1);
  int32_t *cellhead = reinterpret_cast<int32_t *>(block);
  int32_t *cellnext = cellhead + cells;
  float *minima = reinterpret_cast<float *>(cellnext + n);
  float *widths = minima + 3;
  float *rsq = widths + 3;
  float *coef = rsq + n;
  float rmax = 0;
  int32_t ier = 0;
  const float *x = floats(ez[0]), *y = floats(ez[1]), *z = floats(ez[2]), *f = floats(ez[3]);
  JIX_Grid3Fit(&nn, x, y, z, f, &nq, &nw, &nr, cellhead, cellnext, minima, widths, &rmax, rsq, coef, &g_kw.dtol,
               &ier);
  if (ier == 1) JIX_Message(JIX_M_GRID3_RANGEERR, MSG_LONGJMP);
  if (ier == 2) JIX_Message(JIX_M_GRID3_DUPNODES, MSG_LONGJMP);
  if (ier == 3) JIX_Message(JIX_M_GRID3_BADMATRIX, MSG_LONGJMP);

  auto eval = [&](float px, float py, float pz) {
    return JIX_Grid3Eval(&px, &py, &pz, &nn, x, y, z, f, &nr, cellhead, cellnext, minima, widths, &rmax, rsq, coef);
  };
  scope.result = JIX_Gettmp();
  scope.result->type = JIX_TYP_FLOAT;
  if (n_plain == 4 || grid) {
    JIX_MEMINT dim[3];
    float start[3], delta[3];
    const float *axis[3] = {nullptr, nullptr, nullptr};
    for (int d = 0; d < 3; ++d) {
      if (n_plain == 7) {
        dim[d] = count_of(ez[4 + d]);
        axis[d] = floats(ez[4 + d]);
        continue;
      }
      // Missing NGRID elements repeat the first one, while missing DELTA elements repeat the last:
      // NGRID=[10, 20] gives 10 points in z, DELTA=[0.1, 0.2] a z spacing of 0.2.
      dim[d] = g_kw.n_ngrid > d ? g_kw.ngrid[d] : g_kw.ngrid[0];
      start[d] = g_kw.n_start == 3 ? g_kw.start[d] : minima[d];
      if (g_kw.n_delta > 0) {
        delta[d] = g_kw.delta[std::min<JIX_MEMINT>(d, g_kw.n_delta - 1)];
      } else {
        // The default spacing puts the last grid point at the upper end of the data: from 0 to 10
        // with 11 points it is 1. A single point would otherwise divide by zero.
        const float divisor = dim[d] <= 1 ? 1.0f : static_cast<float>(dim[d] - 1);
        delta[d] = (minima[d] + static_cast<float>(nr) * widths[d] - start[d]) / divisor;
      }
    }
    float *out = reinterpret_cast<float *>(JIX_MakeArray(3, dim, scope.result, sizeof(float))->data);
    auto coord = [&](int d, JIX_MEMINT i) {
      return axis[d] ? axis[d][i] : start[d] + static_cast<float>(i) * delta[d];
    };
    // An interrupt stops the evaluation after a row, the rest of the
    // result left undefined.
    for (JIX_MEMINT k = 0; k < dim[2] && !interrupt_pending(); ++k)
      for (JIX_MEMINT j = 0; j < dim[1] && !interrupt_pending(); ++j)
        for (JIX_MEMINT i = 0; i < dim[0]; ++i) *out++ = eval(coord(0, i), coord(1, j), coord(2, k));
  } else {
    const JIX_ARRAY *xa = ez[4].value.arr;
    JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
    // The result takes the shape of the x coordinates; y and z need only match in element count.
    std::copy(xa->dim, xa->dim + xa->n_dim, dim);
    float *out = reinterpret_cast<float *>(JIX_MakeArray(xa->n_dim, dim, scope.result, sizeof(float))->data);
    const float *xo = floats(ez[4]), *yo = floats(ez[5]), *zo = floats(ez[6]);
    for (JIX_MEMINT i = 0; i < xa->n_elts; ++i) {
      if (i % 4096 == 0 && interrupt_pending()) break;
      out[i] = eval(xo[i], yo[i], zo[i]);
    }
  }
  JIX_VPTR result = scope.result;
  // Hands the result to the caller; left in the scope, it would be freed on return.
  scope.result = nullptr;
  return result;
}

}  // namespace jix
