// WATERSHED: the argument checks, the level sort and the flooding.
#include "image/watershed.hpp"

#include <algorithm>
#include <cstdint>

#include "image/label.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Flooding with labels of the unsigned type U. The four markers are the
// top values of U; every other value (watershed 0 or a basin) is a label.
// max_basins (0: none) is the most basins the result type can number.
template <class U>
JIX_MEMINT flood(const UCHAR *image, JIX_MEMINT nx, JIX_MEMINT ny, int connectivity, U *lab, JIX_MEMINT *sorted,
                 JIX_MEMINT max_basins) {
  // For 16-bit labels the markers are 65535 down to 65532 and labels stop at 65530, so one
  // comparison tells a label, watershed 0 included, from a marker.
  constexpr U kInit = static_cast<U>(~U(0));  // not yet reached
  constexpr U kMask = kInit - 1;              // at the current level, not yet assigned
  constexpr U kInQueue = kInit - 2;           // waiting in the queue
  constexpr U kFrame = kInit - 3;             // outer frame
  constexpr U kWshed = 0;
  constexpr U kLastLabel = kInit - 5;
  auto labelled = [](U v) { return v < kFrame; };

  const JIX_MEMINT n = nx * ny;
  std::fill(lab, lab + n, kInit);
  // The frame gives every interior pixel a full set of neighbours without bounds tests. Its marker
  // matches none of the tests in the flooding, so nothing spreads into it; it becomes 0 at the
  // end.
  for (JIX_MEMINT x = 0; x < nx; ++x) lab[x] = lab[(ny - 1) * nx + x] = kFrame;
  for (JIX_MEMINT y = 0; y < ny; ++y) lab[y * nx] = lab[y * nx + nx - 1] = kFrame;

  // Counting sort of the interior pixels by level, storage order within one.
  JIX_MEMINT start[257] = {0};
  // Counting one slot higher makes the running sum leave level h in start[h] up to, not including,
  // start[h + 1]. Levels 5, 3, 5 give level 3 the slot 0 and level 5 the slots 1 and 2.
  for (JIX_MEMINT y = 1; y < ny - 1; ++y)
    for (JIX_MEMINT x = 1; x < nx - 1; ++x) ++start[image[y * nx + x] + 1];
  for (int h = 0; h < 256; ++h) start[h + 1] += start[h];
  JIX_MEMINT next[256];
  std::copy(start, start + 256, next);
  for (JIX_MEMINT y = 1; y < ny - 1; ++y)
    for (JIX_MEMINT x = 1; x < nx - 1; ++x) sorted[next[image[y * nx + x]]++] = y * nx + x;

  // The four sides come first so that connectivity 4 uses just the start of the table. The order
  // matters to the result, since a pixel's label can depend on which neighbour is met first.
  const JIX_MEMINT nb[8] = {-nx, 1, nx, -1, -nx + 1, nx + 1, nx - 1, -nx - 1};
  const int nn = connectivity == 8 ? 8 : 4;
  nrdrv::Temps temps;
  PixelQueue queue(temps);
  bool flag = false;
  JIX_MEMINT basins = 0;
  U current = 0;
  for (int h = 0; h < 256; ++h) {
    const JIX_MEMINT first = start[h], end = start[h + 1];
    if (first == end) continue;
    for (JIX_MEMINT i = first; i < end; ++i) {
      const JIX_MEMINT p = sorted[i];
      lab[p] = kMask;
      // There is no early exit: a pixel with three labelled neighbours is queued three times, and
      // the later visits start from the label the first one left.
      for (int k = 0; k < nn; ++k)
        if (labelled(lab[p + nb[k]])) {
          queue.push(p);
          lab[p] = kInQueue;
        }
    }
    while (!queue.empty()) {
      // All neighbours of a pixel are looked at before the next pixel is taken, so one that queued
      // another already has its own label by then.
      const JIX_MEMINT p = queue.pop();
      for (int k = 0; k < nn; ++k) {
        const JIX_MEMINT q = p + nb[k];
        const U v = lab[q];
        if (v == kWshed) {
          // A watershed taken from a neighbour is provisional and flag records that: a queued
          // pixel meeting 0, then 7, ends as 7. One made where two basins meet clears flag: 7,
          // then 4, gives 0, and another 7 does not change it.
          if (lab[p] == kInQueue) {
            lab[p] = kWshed;
            flag = true;
          }
        } else if (v == kMask) {
          lab[q] = kInQueue;
          queue.push(q);
        } else if (labelled(v)) {
          if (lab[p] == kInQueue) {
            lab[p] = v;
          } else if (lab[p] == kWshed) {
            if (flag) lab[p] = v;
          } else if (labelled(lab[p]) && lab[p] != v) {
            lab[p] = kWshed;
            flag = false;
          }
        }
      }
    }
    for (JIX_MEMINT i = first; i < end; ++i) {
      const JIX_MEMINT p = sorted[i];
      // Whatever is still kMask was not reached from any existing label, so it starts a new basin,
      // and the loop below spreads its label over the connected pixels of the same level.
      if (lab[p] != kMask) continue;
      ++basins;
      if (max_basins && basins > max_basins) JIX_Message(JIX_M_WATERSHED_OVERFLOW, MSG_LONGJMP);
      // The label stops short of the markers while basins goes on counting.
      if (current < kLastLabel) ++current;
      lab[p] = current;
      queue.push(p);
      while (!queue.empty()) {
        const JIX_MEMINT r = queue.pop();
        for (int k = 0; k < nn; ++k) {
          const JIX_MEMINT q = r + nb[k];
          if (lab[q] == kMask) {
            lab[q] = current;
            queue.push(q);
          }
        }
      }
    }
  }
  for (JIX_MEMINT x = 0; x < nx; ++x) lab[x] = lab[(ny - 1) * nx + x] = 0;
  for (JIX_MEMINT y = 0; y < ny; ++y) lab[y * nx] = lab[y * nx + nx - 1] = 0;
  return basins;
}

struct WatershedKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int boundary_initialize;
  int connectivity;
  int long_labels;
  JIX_VPTR nregions;
};

const JIX_KW_ITEM kWatershedKw[] = {
    {"BOUNDARY_INITIALIZE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WatershedKw, boundary_initialize)},
    {"CONNECTIVITY", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(WatershedKw, connectivity)},
    {"LONG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WatershedKw, long_labels)},
    {"NREGIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WatershedKw, nregions)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

JIX_MEMINT JIX_WatershedInt(const UCHAR *image, JIX_MEMINT nx, JIX_MEMINT ny, int connectivity, JIX_INT *labels,
                            JIX_MEMINT *sorted) {
  // The unsigned view makes room for the markers at the top of the range, while the limit of 32767
  // keeps every basin number positive in a signed INT.
  return flood(image, nx, ny, connectivity, reinterpret_cast<uint16_t *>(labels), sorted, 32767);
}

JIX_MEMINT JIX_WatershedLong(const UCHAR *image, JIX_MEMINT nx, JIX_MEMINT ny, int connectivity, JIX_LONG *labels,
                             JIX_MEMINT *sorted) {
  return flood(image, nx, ny, connectivity, reinterpret_cast<uint32_t *>(labels), sorted, 0);
}

JIX_VPTR fn_watershed(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<WatershedKw> k;
  WatershedKw &kw = k.kw;
  kw.connectivity = 4;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kWatershedKw, plain, 1, &kw);
  JIX_VPTR image = plain[0];
  nrdrv::Temps temps;
  JIX_VPTR bytes = byte_image_2d(image, temps);
  const JIX_ARRAY *a = bytes->value.arr;
  if (a->dim[0] < 3 || a->dim[1] < 3) JIX_MessageVarError(JIX_M_TOOFEWELTS, image, MSG_LONGJMP);
  if (kw.connectivity != 4 && kw.connectivity != 8)
    JIX_Message(JIX_M_KEYWORD_BADVALUE, MSG_LONGJMP, "CONNECTIVITY", "Must be 4 or 8");
  if (kw.boundary_initialize) {
    // The caller's own BYTE array is never changed: its border is zeroed in
    // a copy.
    if (bytes == image && !(image->flags & JIX_VAR_TEMP)) {
      bytes = temps.own(JIX_Gettmp());
      JIX_VarCopy(image, bytes);
    }
    JIX_zero_edges(bytes->value.arr, 1);
  }
  // Read again, since bytes may now be the copy.
  a = bytes->value.arr;
  const JIX_MEMINT nx = a->dim[0], ny = a->dim[1];
  JIX_MEMINT dims[2] = {nx, ny};
  JIX_VPTR result = nullptr;
  char *labels = JIX_MakeTempArray(kw.long_labels ? JIX_TYP_LONG : JIX_TYP_INT, 2, dims, JIX_ARR_FILL_NONE, &result);
  temps.own(result);
  JIX_MEMINT *sorted = nrdrv::scratch<JIX_MEMINT>(nx * ny, temps);
  const JIX_MEMINT basins =
      kw.long_labels
          ? JIX_WatershedLong(a->data, nx, ny, kw.connectivity, reinterpret_cast<JIX_LONG *>(labels), sorted)
          : JIX_WatershedInt(a->data, nx, ny, kw.connectivity, reinterpret_cast<JIX_INT *>(labels), sorted);
  // The count is stored only after the flooding, so running out of INT labels raises its error
  // before NREGIONS is written.
  if (kw.nregions) {
    JIX_StoreScalarZero(kw.nregions, JIX_TYP_ULONG);
    JIX_ULONG count = static_cast<JIX_ULONG>(basins);
    JIX_StoreScalar(kw.nregions, JIX_TYP_ULONG, &count);
  }
  return temps.release(result);
}

}  // namespace jix
