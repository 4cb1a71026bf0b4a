// CONTOUR's stored paths and path output: the list of finished paths kept
// for filling and for PATH_INFO / PATH_XY, their areas and their order, the
// structures and coordinates returned, and the raw records of the path file.
//
// While paths are added the list is circular: g_paths names the newest path,
// whose next is the oldest. Sorting makes it a plain list from g_paths.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/plots/plot.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/sfile.hpp"

namespace jix {
namespace {

// Finished paths are kept as single memory blocks on one list that all the functions here share
// through g_paths and g_circular. Storing appends to the circle; sorting cuts it open and reorders
// it, after which the paths are either copied to the output variables or taken off one at a time.
// The path file bypasses that list and writes records straight from the point buffers of the
// contour state. Work on coordinates is done in float or double templates, chosen by the precision
// of the grid.
constexpr const char *kPurpose = "contour paths";
// A closing point this near (squared) to the first one is not stored.
constexpr double kSameSquared = 1e-12;

// Owns each node on the list; a node handed out by contour_take_path belongs to the caller.
JIX_CONTOUR_PATH *g_paths = nullptr;
// Tells which form the list is in. A walk that stops at a null next is valid only while this is
// false, so the circle has to be cut first.
bool g_circular = true;

bool double_precision() { return contour_state().grid->precision == 1; }

// The block holds all x values followed by all y values, so y starts at the returned pointer plus
// count.
template <class T> T *path_points(JIX_CONTOUR_PATH *p) { return static_cast<T *>(p->points); }

// The level's value at which a path of level i lies in data coordinates.
double level_data_value(JIX_LONG i) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  return plot_state().zvalue_given ? cs.level_value : cs.levels.data[i];
}

template <class T> JIX_GR_POINT convert_point(T x, T y, double z, int to) {
  JIX_GR_POINT p{};
  if constexpr (std::is_same_v<T, double>)
    p.d = {x, y, z, 1};
  else
    p.f = {x, y, static_cast<float>(z), 1};
  JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, to, std::is_same_v<T, double> ? 1 : 0, &contour_state().attr);
  return p;
}

// Converts (x[k], y[k]) at z from data to normal coordinates in place.
template <class T> void to_normal(T *x, T *y, JIX_MEMINT n, double z) {
  for (JIX_MEMINT k = 0; k < n; ++k) {
    const JIX_GR_POINT p = convert_point(x[k], y[k], z, JIX_COORD_NORMAL);
    if constexpr (std::is_same_v<T, double>)
      x[k] = p.d.x, y[k] = p.d.y;
    else
      x[k] = p.f.x, y[k] = p.f.y;
  }
}

// Shoelace sum over the edges, the last point joining the first. Counter-clockwise is positive:
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1, and the reverse order gives -1.
template <class T> double planar_area(const T *x, const T *y, JIX_MEMINT n) {
  double sum = 0;
  for (JIX_MEMINT i = 0, prev = n - 1; i < n; prev = i++)
    sum += static_cast<double>(x[prev]) * y[i] - static_cast<double>(x[i]) * y[prev];
  return sum / 2;
}

// Adds up the signed triangles that each edge forms with the north pole. Eastward edges count
// positive and westward ones negative, so what lies between the polygon and the pole cancels out.
// Inputs are in degrees.
template <class T> double spherical_area(const T *lon, const T *lat, JIX_MEMINT n) {
  constexpr double kRad = M_PI / 180;
  const auto hav = [](double t) { return (1 - std::cos(t)) / 2; };
  double sum = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const JIX_MEMINT j = i + 1 < n ? i + 1 : 0;
    // An edge along a meridian spans no area with the pole.
    if (lon[i] == lon[j]) continue;
    const double lat1 = lat[i] * kRad, lat2 = lat[j] * kRad;
    // Two triangle sides are the colatitudes of the end points; the third, c, is their
    // great-circle distance by the haversine formula.
    const double a = M_PI / 2 - lat1, b = M_PI / 2 - lat2;
    const double c =
        2 * std::asin(std::sqrt(hav(lat2 - lat1) + std::cos(lat1) * std::cos(lat2) * hav((lon[j] - lon[i]) * kRad)));
    const double s = (a + b + c) / 2;
    // L'Huilier's theorem gives the spherical excess, which is the triangle's area on a unit
    // sphere. The fabs keeps the root real when rounding turns a product near zero negative, as in
    // a very thin triangle.
    const double e = 4 * std::atan(std::sqrt(std::fabs(std::tan(s / 2) * std::tan((s - c) / 2) *
                                                       std::tan((s - a) / 2) * std::tan((s - b) / 2))));
    sum += lon[i] > lon[j] ? -e : e;
  }
  // From steradians to square degrees.
  return sum * (180 / M_PI) * (180 / M_PI);
}

template <class T> double polygon_area(const T *x, const T *y, JIX_MEMINT n) {
  if (n < 3) return 0;
  return contour_state().on_map ? spherical_area(x, y, n) : planar_area(x, y, n);
}

template <class T> void store_path(int kind) {
  JIX_CONTOUR_STATE &cs = contour_state();
  // An open path encloses nothing, so it is dropped when filling.
  if (kind == JIX_CONTOUR_POINT_OPEN_END && (cs.options & JIX_CONTOUR_FILL)) return;
  const T *x = static_cast<const T *>(cs.path_x), *y = static_cast<const T *>(cs.path_y);
  JIX_LONG count = cs.path_count;
  if (count >= 2) {
    // Compares the last point with the first. A square traced as 5 points, the fifth repeating the
    // first, is stored with a count of 4.
    const double dx = static_cast<double>(x[0]) - x[count - 1], dy = static_cast<double>(y[0]) - y[count - 1];
    if (dx * dx + dy * dy < kSameSquared) --count;
  }
  if (count < 2) return;
  JIX_ERRSTATE es{};
  // Node and coordinates share one allocation, so a single free releases both.
  const size_t bytes = sizeof(JIX_CONTOUR_PATH) + 2 * sizeof(T) * static_cast<size_t>(count);
  auto *node = static_cast<JIX_CONTOUR_PATH *>(JIX_MemAllocErrstate(bytes, kPurpose, MSG_SUPPRESS, &es));
  if (!node) {
    // The whole list is released before the error jumps out, since control does not come back
    // here.
    JIX_ContourFreePaths();
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  node->count = count;
  node->level = static_cast<int16_t>(cs.level);
  node->kind = static_cast<int16_t>(kind);
  node->points = node + 1;
  T *px = path_points<T>(node);
  std::memcpy(px, x, sizeof(T) * static_cast<size_t>(count));
  std::memcpy(px + count, y, sizeof(T) * static_cast<size_t>(count));
  // Without FILL each area is 0, so the stable sort leaves the paths in stored order and HIGH_LOW
  // comes out 0 in PATH_INFO.
  node->area = (cs.options & JIX_CONTOUR_FILL) ? polygon_area(px, px + count, count) : 0;
  if (!g_circular && g_paths) {
    // Added to after sorting: back to the circle, the last path the newest.
    JIX_CONTOUR_PATH *last = g_paths;
    while (last->next) last = last->next;
    last->next = g_paths;
    g_paths = last;
  }
  g_circular = true;
  if (g_paths) {
    // The new node goes between the newest and the oldest, then becomes the newest itself; no walk
    // is needed to append.
    node->next = g_paths->next;
    g_paths->next = node;
  } else {
    node->next = node;
  }
  g_paths = node;
}

// Fills the elements of PATH_INFO (one per path, in list order) and the
// [2, total] coordinates of PATH_XY.
template <class T> void path_outputs(JIX_CONTOUR_PATH *first) {
  const JIX_PLOT_STATE &ps = plot_state();
  const JIX_CONTOUR_STATE &cs = contour_state();
  JIX_MEMINT n_paths = 0, total = 0;
  for (JIX_CONTOUR_PATH *p = first; p; p = p->next) ++n_paths, total += p->count;
  // With no paths the output variables are not assigned.
  if (n_paths == 0) return;
  JIX_VPTR info = nullptr, xy = nullptr;
  if (ps.path_info) {
    JIX_STRUCT_DEF *sdef = std::is_same_v<T, double> ? JIX_StructDefCONTOUR_DBL_PATH_STRUCTURE()
                                                     : JIX_StructDefCONTOUR_PATH_STRUCTURE();
    char *data = JIX_MakeTempStructVector(sdef, n_paths, &info, 1);
    JIX_LONG offset = 0;
    char *element = data;
    for (JIX_CONTOUR_PATH *p = first; p; p = p->next, element += sdef->length) {
      // A negative area, meaning a clockwise path, sets the high_low flag.
      const UCHAR type = p->kind == JIX_CONTOUR_PATH_CLOSED ? 1 : 0, high_low = p->area < 0 ? 1 : 0;
      const int16_t level = p->level;
      const JIX_LONG n = p->count;
      const T value = static_cast<T>(level_data_value(p->level));
      std::memcpy(element + sdef->tags[0].offset, &type, 1);
      std::memcpy(element + sdef->tags[1].offset, &high_low, 1);
      std::memcpy(element + sdef->tags[2].offset, &level, sizeof level);
      std::memcpy(element + sdef->tags[3].offset, &n, sizeof n);
      std::memcpy(element + sdef->tags[4].offset, &offset, sizeof offset);
      std::memcpy(element + sdef->tags[5].offset, &value, sizeof value);
      // The offset counts points, not values: paths of 4 and 3 points get offsets 0 and 4. It
      // stays 0 when PATH_XY is not requested.
      if (ps.path_xy) offset += n;
    }
  }
  if (ps.path_xy) {
    JIX_MEMINT dim[2] = {2, total};
    const int type = std::is_same_v<T, double> ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
    T *out = reinterpret_cast<T *>(JIX_MakeTempArray(type, 2, dim, JIX_ARR_FILL_NONE, &xy));
    for (JIX_CONTOUR_PATH *p = first; p; p = p->next) {
      T *x = path_points<T>(p), *y = x + p->count;
      // This overwrites the stored points, so from here on the list holds normal coordinates,
      // while area keeps its value from data coordinates.
      if (!(cs.options & JIX_CONTOUR_PATH_DATA_COORDS)) to_normal(x, y, p->count, level_data_value(p->level));
      // Separate x and y runs become interleaved pairs, matching the leading dimension of 2.
      for (JIX_LONG k = 0; k < p->count; ++k) *out++ = x[k], *out++ = y[k];
    }
  }
  if (info) JIX_VarCopy(info, ps.path_info);
  if (xy) JIX_VarCopy(xy, ps.path_xy);
}

// The record header: TYPE, HIGH_LOW, LEVEL, N and VALUE packed, 12 bytes in
// single and 16 in double precision.
template <class T> void write_path() {
  JIX_CONTOUR_STATE &cs = contour_state();
  T *x = static_cast<T *>(cs.path_x), *y = static_cast<T *>(cs.path_y);
  const JIX_LONG n = cs.path_count;
  JIX_CONTOUR_PATH_HEADER &h = cs.path_header;
  h.n = n;
  // The direction must be taken before to_normal changes the buffers. A set flip inverts the flag:
  // an area of -2 gives 1 with flip 0, and 0 with flip 1.
  h.high_low = (polygon_area(x, y, n) < 0) != (cs.flip != 0) ? 1 : 0;
  // Converts the state's own buffers in place; no copy of the data coordinates is kept.
  if (!(cs.options & JIX_CONTOUR_PATH_DATA_COORDS)) to_normal(x, y, n, cs.level_value);
  const T value = static_cast<T>(h.value);
  char header[8 + sizeof(T)] = {};
  std::memcpy(header, &h.type, 1);
  std::memcpy(header + 1, &h.high_low, 1);
  std::memcpy(header + 2, &h.level, 2);
  std::memcpy(header + 4, &h.n, 4);
  std::memcpy(header + 8, &value, sizeof value);
  const int unit = static_cast<int>(cs.path_unit);
  JIX_PoutRaw(unit, header, static_cast<JIX_MEMINT>(sizeof header));
  JIX_PoutRaw(unit, reinterpret_cast<const char *>(x), static_cast<JIX_MEMINT>(sizeof(T)) * n);
  JIX_PoutRaw(unit, reinterpret_cast<const char *>(y), static_cast<JIX_MEMINT>(sizeof(T)) * n);
}

void close_path_file(int action) {
  JIX_CONTOUR_STATE &cs = contour_state();
  const int unit = static_cast<int>(cs.path_unit);
  if (!unit) return;
  // Cleared before closing, because an action that jumps on error would otherwise leave a unit
  // number behind for a later call to close again.
  cs.path_unit = 0;
  JIX_FileCloseUnit(unit, 0, nullptr, action, nullptr);
}

}  // namespace

// Detaches the first path in sorted order, or returns null when none are left. The caller must
// release it with contour_free_path. Its next field still points into the list.
JIX_CONTOUR_PATH *contour_take_path() {
  if (g_circular) JIX_ContourSortPaths();
  JIX_CONTOUR_PATH *p = g_paths;
  if (p) g_paths = p->next;
  return p;
}

void contour_free_path(JIX_CONTOUR_PATH *path) { JIX_MemFree(path, kPurpose, MSG_RET); }

void contour_path_file_abandon() {
  // A file the call left unfinished is given up: the one it would have
  // replaced stays as it was.
  if (const int unit = static_cast<int>(contour_state().path_unit); unit != 0)
    if (JIX_FILE_UNIT *u = unit_record(unit); u && u->stream) sfile_abandon(u->stream);
  close_path_file(MSG_SUPPRESS);
}

JIX_GR_POINT contour_convert_point(double x, double y, double z, int to) { return convert_point(x, y, z, to); }
JIX_GR_POINT contour_convert_point(float x, float y, double z, int to) { return convert_point(x, y, z, to); }

}  // namespace jix

using namespace jix;

// Follows the current map setting: square degrees on a map, squared coordinate units otherwise.
// The spherical versions below ignore that setting.
double JIX_ContourPolygonArea(const double *x, const double *y, JIX_MEMINT n) { return polygon_area(x, y, n); }
double JIX_ContourPolygonArea(const float *x, const float *y, JIX_MEMINT n) { return polygon_area(x, y, n); }
double JIX_ContourSphericalArea(const double *lon, const double *lat, JIX_MEMINT n) {
  return spherical_area(lon, lat, n);
}
double JIX_ContourSphericalArea(const float *lon, const float *lat, JIX_MEMINT n) {
  return spherical_area(lon, lat, n);
}

extern "C" {

void JIX_ContourStorePath(int kind) {
  if (double_precision())
    store_path<double>(kind);
  else
    store_path<float>(kind);
}

JIX_CONTOUR_PATH *JIX_ContourSortPaths(void) {
  // Already sorted, so repeated calls are cheap and paths already taken off do not matter.
  if (!g_circular) return g_paths;
  std::vector<JIX_CONTOUR_PATH *> order;
  if (g_paths) {
    JIX_CONTOUR_PATH *oldest = g_paths->next;
    // Cutting the link after the newest node ends the walk from the oldest, which collects the
    // paths in stored order.
    g_paths->next = nullptr;
    for (JIX_CONTOUR_PATH *p = oldest; p; p = p->next) order.push_back(p);
  }
  // Largest absolute area first; a stable sort keeps equal areas in the
  // order they were stored, so the output does not depend on the sort.
  std::stable_sort(order.begin(), order.end(), [](const JIX_CONTOUR_PATH *a, const JIX_CONTOUR_PATH *b) {
    // The sign only records direction, so sizes are compared without it: -5 comes before 3.
    return std::fabs(a->area) > std::fabs(b->area);
  });
  JIX_CONTOUR_PATH *head = nullptr;
  // Relinking from the back lets each node point at the one already placed after it.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  g_paths = head;
  g_circular = false;
  return head;
}

void JIX_ContourFreePaths(void) {
  if (g_paths && g_circular) {
    JIX_CONTOUR_PATH *oldest = g_paths->next;
    // The circle is opened first; otherwise the loop below would never meet a null next and would
    // return to freed nodes.
    g_paths->next = nullptr;
    g_paths = oldest;
  }
  while (g_paths) {
    JIX_CONTOUR_PATH *next = g_paths->next;
    contour_free_path(g_paths);
    g_paths = next;
  }
  g_circular = true;
}

// Sorting first gives path_outputs the null-terminated list it walks, in the same order
// contour_take_path uses.
void JIX_ContourPathOutputs(void) {
  JIX_CONTOUR_PATH *first = JIX_ContourSortPaths();
  if (double_precision())
    path_outputs<double>(first);
  else
    path_outputs<float>(first);
}

void JIX_ContourPathFile(int open) {
  if (!open) {
    // A failed close is raised as an error here, whereas contour_path_file_abandon suppresses it.
    close_path_file(MSG_IO_LONGJMP);
    return;
  }
  const JIX_STRING &name = plot_state().path_filename;
  // The name is built from its stored length, with an empty literal in place of a null pointer.
  const std::string text(name.s ? name.s : "", static_cast<size_t>(name.slen));
  // Written beside the file it replaces, put in its place when closed whole.
  contour_state().path_unit = unit_open_basic(JIX_FILE_UNIT_NONE, text.c_str(),
                                              JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, kSFileOptReplace,
                                              MSG_IO_LONGJMP, nullptr);
}

// Converts the state's point buffers to normal coordinates unless data coordinates were asked for,
// so anything that needs the data coordinates, such as JIX_ContourStorePath, has to run before it.
void JIX_ContourWritePath(void) {
  if (double_precision())
    write_path<double>();
  else
    write_path<float>();
}

}  // extern "C"
