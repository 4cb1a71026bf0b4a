// The !MAP record and its system variable, the editing of its clip pipeline
// and MAP_CLIP_SET.
#include "geometry/maps.hpp"

#include <cmath>
#include <cstring>
#include <span>

#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {
namespace {

// Holds the one map record behind !MAP and edits the clip pipeline inside it, a table of stage
// rows closed by a row of kind PIPELINE_END. MAP_CLIP_SET copies the target record, adds or
// replaces stage rows on the copy, sorts them by kind and writes the pipeline back. The
// map_stage_* functions are its tools and work on whichever record they are given. The angle and
// unit-vector helpers turn degrees into the plane normals and points that the rows store.
constexpr double kD2R = 0.017453292519943295;

// Zero initialisation also makes the pipeline empty, because kind 0 in its first row is
// PIPELINE_END.
JIX_MAP g_map{};

// !MAP's structure, and its row of the built-in table of system variables.
JIX_MEMINT kD2[] = {1, 2}, kD4[] = {1, 4}, kD7[] = {1, 7}, kD16[] = {1, 16}, kD8x12[] = {2, 8, 12};
// Order and types must follow the fields of JIX_MAP, since structure data is cast straight to that
// record. PIPELINE is 8 by 12 here because the first dimension varies fastest, which matches the C
// array [12][8].
JIX_STRUCT_TAG_DEF kMapTags[] = {sysvar_tag("PROJECTION", JIX_TYP_LONG),
                                 sysvar_tag("SIMPLE", JIX_TYP_LONG),
                                 sysvar_tag("FILL_METHOD", JIX_TYP_LONG),
                                 sysvar_tag("UP_FLAGS", JIX_TYP_LONG),
                                 sysvar_tag("UP_NAME", JIX_TYP_STRING),
                                 sysvar_tag("P0LON", JIX_TYP_DOUBLE),
                                 sysvar_tag("P0LAT", JIX_TYP_DOUBLE),
                                 sysvar_tag("U0", JIX_TYP_DOUBLE),
                                 sysvar_tag("V0", JIX_TYP_DOUBLE),
                                 sysvar_tag("SINO", JIX_TYP_DOUBLE),
                                 sysvar_tag("COSO", JIX_TYP_DOUBLE),
                                 sysvar_tag("ROTATION", JIX_TYP_DOUBLE),
                                 sysvar_tag("SINR", JIX_TYP_DOUBLE),
                                 sysvar_tag("COSR", JIX_TYP_DOUBLE),
                                 sysvar_tag("A", JIX_TYP_DOUBLE),
                                 sysvar_tag("E2", JIX_TYP_DOUBLE),
                                 sysvar_tag("UV", JIX_TYP_DOUBLE, kD2),
                                 sysvar_tag("POLE", JIX_TYP_DOUBLE, kD7),
                                 sysvar_tag("UV_BOX", JIX_TYP_DOUBLE, kD4),
                                 sysvar_tag("LL_BOX", JIX_TYP_DOUBLE, kD4),
                                 sysvar_tag("SEGMENT_LENGTH", JIX_TYP_DOUBLE),
                                 sysvar_tag("P", JIX_TYP_DOUBLE, kD16),
                                 sysvar_tag("PIPELINE", JIX_TYP_DOUBLE, kD8x12),
                                 {}};

std::span<const SysvarRow> map_rows() {
  static const SysvarRow rows[] = {
      sysvar_struct("!MAP", "!MAP", 0, 0, g_map, nullptr, kMapTags),
  };
  return rows;
}

// The comma expression gives a value to initialise, so the registration runs during static
// initialisation. It hands over the function, and the rows are built when that function is first
// called.
[[maybe_unused]] const bool g_registered = (sysvar_register_rows(SysvarBlock::Map, map_rows), true);

double kind_of(const double *row) { return row[0]; }

// The row of the end of the pipeline (kMapStageRows when every row holds a
// stage, which only a program writing the rows itself can make).
int end_row(const JIX_MAP &map) {
  // The bound is tested before the row is read, so twelve occupied rows give 12 and no read past
  // the table.
  int r = 0;
  while (r < kMapStageRows && map.pipeline[r][0] != PIPELINE_END) ++r;
  return r;
}

}  // namespace

// The result points into the variable's own data, so edits through it change the caller's
// structure. An anonymous structure has no id and is refused here, even where map_layout would
// accept its layout.
JIX_MAP *map_given_record(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
  const JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  if (!sdef->id || std::strcmp(sdef->id->name, "!MAP") != 0)
    JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, "MAP_STRUCTURE", "!MAP");
  return reinterpret_cast<JIX_MAP *>(v->value.s.arr->data);
}

bool map_layout(const JIX_STRUCT_DEF *sdef) {
  JIX_STRUCT_DEF *map = JIX_StructGetNamedDefByStr("!MAP");
  return sdef && map && (sdef == map || JIX_StructDefEqual(const_cast<JIX_STRUCT_DEF *>(sdef), map));
}

JIX_MAP &map_sysv_record() { return g_map; }

// Up to b the value returns unchanged, and up to 2b one turn is enough: with b = 180, 190 gives
// -170. Larger values go through fmod with an offset of the same sign as a: 750 gives fmod(930,
// 360) - 180 = 30, and -750 gives -30.
double angle_wrap(double a, double b) {
  const double m = std::fabs(a);
  if (m <= b) return a;
  if (m <= 2 * b) return a > 0 ? a - 2 * b : a + 2 * b;
  const double c = a > 0 ? b : -b;
  return std::fmod(c + a, 2 * b) - c;
}

void map_ll_to_xyz(double lon, double lat, double xyz[3]) {
  const double phi = lat * kD2R, cphi = std::cos(phi);
  xyz[2] = std::sin(phi);
  // The special cases avoid the rounding of cos and sin at these angles, where cos(90 * kD2R) is
  // tiny but not zero. They match exact values between -180 and 180, so a longitude such as 270
  // must be wrapped first.
  if (std::fabs(lon) == 180) {
    xyz[0] = -cphi;
    xyz[1] = 0;
  } else if (std::fabs(lon) == 90) {
    xyz[0] = 0;
    xyz[1] = lon > 0 ? cphi : -cphi;
  } else {
    const double lam = lon * kD2R;
    xyz[0] = std::cos(lam) * cphi;
    xyz[1] = std::sin(lam) * cphi;
  }
}

// ---- Pipeline editing -------------------------------------------------------------

double *map_stage_add(JIX_MAP &map) {
  // The search stops one row short because the last row is kept for the end mark. The new row
  // still has kind 0 on return, so the caller must set element 0 or the pipeline ends there.
  for (int r = 0; r < kMapStageRows - 1; ++r) {
    if (map.pipeline[r][0] != PIPELINE_END) continue;
    map.pipeline[r + 1][0] = PIPELINE_END;
    std::memset(map.pipeline[r], 0, sizeof map.pipeline[r]);
    return map.pipeline[r];
  }
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Too many mapping clip stages.");
  return nullptr;
}

// Compacts in place: kept is at most r, so no row is overwritten before it is read. Removing kind
// 2 from 2, 3, 2, 4 leaves 3, 4, end; the old row behind the end mark is ignored.
void map_stage_remove(int kind, JIX_MAP &map) {
  const int end = end_row(map);
  int kept = 0;
  for (int r = 0; r < end; ++r) {
    if (kind_of(map.pipeline[r]) == kind) continue;
    if (kept != r) std::memcpy(map.pipeline[kept], map.pipeline[r], sizeof map.pipeline[r]);
    ++kept;
  }
  if (kept < end) map.pipeline[kept][0] = PIPELINE_END;
}

// A null result tells the caller that the row is new and its parameters are still zero.
double *map_stage_ensure(int kind, JIX_MAP &map) {
  const int end = end_row(map);
  for (int r = 0; r < end; ++r)
    if (kind_of(map.pipeline[r]) == kind) return map.pipeline[r];
  map_stage_add(map)[0] = kind;
  return nullptr;
}

void map_stage_sort(JIX_MAP &map) {
  if (map.pipeline[0][0] == PIPELINE_END) return;
  // The projection row is added before the rows are counted, so it takes part in the sort. It
  // needs a free row: eleven stages without a projection raise the error of map_stage_add.
  map_stage_ensure(PIPELINE_TRANS, map);
  const int end = end_row(map);
  double held[8];
  // Ascending kind puts splits and planes, which work on the sphere, before the projection, and
  // the map-coordinate box after it. Rows of equal kind may change places: planes A and B followed
  // by a split become split, B, A.
  for (int i = 0; i < end; ++i)
    for (int j = i + 1; j < end; ++j) {
      if (!(kind_of(map.pipeline[i]) > kind_of(map.pipeline[j]))) continue;
      std::memcpy(held, map.pipeline[i], sizeof held);
      std::memcpy(map.pipeline[i], map.pipeline[j], sizeof held);
      std::memcpy(map.pipeline[j], held, sizeof held);
    }
}

void map_stage_show(const JIX_MAP &map) {
  static const char *const kNames[] = {"PIPELINE_END", "PIPELINE_SPLIT", "PIPELINE_PLANE", "PIPELINE_TRANS",
                                       "PIPELINE_UVBOX"};
  const int end = end_row(map);
  for (int r = 0; r < end; ++r) {
    const double *row = map.pipeline[r];
    const int kind = static_cast<int>(row[0]);
    // A kind outside the table prints an empty name. Elements 5 to 7, the split point's unit
    // vector, are not printed.
    const char *name = kind >= 0 && kind <= PIPELINE_UVBOX ? kNames[kind] : "";
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%12s %f %f %f %f", name, row[1], row[2], row[3], row[4]);
  }
}

// ---- MAP_CLIP_SET -------------------------------------------------------------------

namespace {

// The keyword tables address these fields by byte offset. Each n_ field receives the element count
// of its array and doubles as the test for whether the keyword was given.
struct ClipSetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR map_structure;
  int reset;
  double clip_ll[4];
  JIX_MEMINT n_clip_ll;
  double split[6];
  JIX_MEMINT n_split;
  double clip_plane[4];
  JIX_MEMINT n_clip_plane;
  int transform;
  double clip_uv[4];
  JIX_MEMINT n_clip_uv;
  int show;
};
const JIX_KW_ARR_DESC kClipLl = {JIX_KW_OFFSET(ClipSetKw, clip_ll), 4, 4, JIX_KW_OFFSET(ClipSetKw, n_clip_ll)};
const JIX_KW_ARR_DESC kSplit = {JIX_KW_OFFSET(ClipSetKw, split), 6, 6, JIX_KW_OFFSET(ClipSetKw, n_split)};
const JIX_KW_ARR_DESC kClipPlane = {JIX_KW_OFFSET(ClipSetKw, clip_plane), 4, 4,
                                    JIX_KW_OFFSET(ClipSetKw, n_clip_plane)};
const JIX_KW_ARR_DESC kClipUv = {JIX_KW_OFFSET(ClipSetKw, clip_uv), 4, 4, JIX_KW_OFFSET(ClipSetKw, n_clip_uv)};
// The rows stay in alphabetical order, as keyword lookup with abbreviations expects, and the null
// name ends the table.
const JIX_KW_ITEM kClipSetKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLIP_LL", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kClipLl)},
    {"CLIP_PLANE", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kClipPlane)},
    {"CLIP_UV", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kClipUv)},
    {"MAP_STRUCTURE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ClipSetKw, map_structure)},
    {"RESET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ClipSetKw, reset)},
    {"SHOW", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ClipSetKw, show)},
    {"SPLIT", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kSplit)},
    {"TRANSFORM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ClipSetKw, transform)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};


// Elements 5 to 7 are left alone; they are zero after map_stage_add, and add_split fills them
// afterwards.
void set_row(double *row, int kind, double a, double b, double c, double d) {
  row[0] = kind;
  row[1] = a;
  row[2] = b;
  row[3] = c;
  row[4] = d;
}

// Meridian planes for the longitudes lon_a..lon_b and parallel planes for
// the latitudes lat_a..lat_b. A span of a whole turn or more keeps every
// longitude, so it adds no meridian plane.
void add_clip_ll(const double ll[4], JIX_MAP &map) {
  const double lon_a = ll[0], lat_a = ll[1], lon_b = ll[2], lat_b = ll[3];
  const double span = std::fabs(lon_b - lon_a);
  if (lon_a != lon_b && span < 360) {
    // At longitude L this plane evaluates to cos(lat) * sin(L - lon_a), so it keeps the half turn
    // east of lon_a. The next one keeps the half turn west of lon_b: limits 10 and 50 leave
    // 10..50. At a span of 180 both planes are the same, so one row is enough.
    set_row(map_stage_add(map), PIPELINE_PLANE, -std::sin(lon_a * kD2R), std::cos(lon_a * kD2R), 0, 0);
    if (span != 180)
      set_row(map_stage_add(map), PIPELINE_PLANE, std::sin(lon_b * kD2R), -std::cos(lon_b * kD2R), 0, 0);
  }
  if (lat_a != lat_b) {
    // The plane keeps z >= sin(lat_a): a limit of 30 stores (0, 0, 1, -0.5). A southern limit of
    // -90 or a northern one of 90 would cut nothing, so poles take no row.
    if (std::fabs(lat_a) != 90) set_row(map_stage_add(map), PIPELINE_PLANE, 0, 0, 1, -std::sin(lat_a * kD2R));
    if (std::fabs(lat_b) != 90) set_row(map_stage_add(map), PIPELINE_PLANE, 0, 0, -1, std::sin(lat_b * kD2R));
  }
}

// A split stage: the plane normalised with its sign chosen so that d <= 0
// (then c >= 0, then b >= 0), and the unit vector of the split point.
void add_split(const double s[6], JIX_MAP &map) {
  // Wrapping lets map_ll_to_xyz use its exact cases, as when 270 becomes -90. The negated latitude
  // test also refuses NaN.
  const double lon = angle_wrap(s[0], 180), lat = s[1];
  if (!(lat >= -90 && lat <= 90)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Latitude");
  double *row = map_stage_add(map);
  double a = s[2], b = s[3], c = s[4], d = s[5];
  double g = std::sqrt(a * a + b * b + c * c);
  if (g != 0) {
    // A negative g flips all four values in the divisions below: (0, 0, 2, 1) becomes (0, 0, -1,
    // -0.5). A zero normal is stored undivided.
    if (d > 0 || (d == 0 && (c < 0 || (c == 0 && b < 0)))) g = -g;
    a /= g;
    b /= g;
    c /= g;
    d /= g;
  }
  set_row(row, PIPELINE_SPLIT, a, b, c, d);
  map_ll_to_xyz(lon, lat, row + 5);
}

void add_plane(const double p[4], JIX_MAP &map) {
  double g = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // Dividing by 1 keeps a zero normal from producing NaN. The offset is scaled with the normal, so
  // the plane stays put, and the sign is kept because it selects the side that survives: (0, 0, 2,
  // -1) becomes (0, 0, 1, -0.5).
  if (g == 0) g = 1;
  set_row(map_stage_add(map), PIPELINE_PLANE, p[0] / g, p[1] / g, p[2] / g, p[3] / g);
}

}  // namespace

void pro_map_clip_set(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ClipSetKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kClipSetKw, nullptr, 1, &k.kw);
  const ClipSetKw &kw = k.kw;
  JIX_MAP *target = kw.map_structure ? map_given_record(kw.map_structure) : &map_sysv_record();

  // The pipeline is built on a copy and stored only when every step has
  // succeeded: a refused stage or a bad latitude leaves the record as it was.
  JIX_MAP work = *target;
  // Without RESET the new planes and splits join those already stored, so repeated calls
  // accumulate them.
  if (kw.reset) std::memset(work.pipeline, 0, sizeof work.pipeline);
  if (kw.n_clip_ll) add_clip_ll(kw.clip_ll, work);
  if (kw.n_split) add_split(kw.split, work);
  if (kw.n_clip_plane) add_plane(kw.clip_plane, work);
  if (kw.transform) {
    // Removing the old row first keeps a single projection stage; the UV box below is replaced in
    // the same way.
    map_stage_remove(PIPELINE_TRANS, work);
    map_stage_add(work)[0] = PIPELINE_TRANS;
  }
  if (kw.n_clip_uv) {
    map_stage_remove(PIPELINE_UVBOX, work);
    set_row(map_stage_add(work), PIPELINE_UVBOX, kw.clip_uv[0], kw.clip_uv[1], kw.clip_uv[2], kw.clip_uv[3]);
  }
  // With CLIP_UV alone, this step also supplies the projection that the box needs before it.
  map_stage_sort(work);
  std::memcpy(target->pipeline, work.pipeline, sizeof work.pipeline);
  if (kw.show) map_stage_show(*target);
}

}  // namespace jix
