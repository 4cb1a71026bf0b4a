// The helpers the mesh atoms share: strip and fan hints, line-style
// stipples, fill patterns loaded into the device, X/Y/ZRANGE from DATA,
// computed normals dropped and the palette reference of a cache entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

// Checks the polygon, polyline and pattern helpers by calling them directly and comparing what
// they write back. Cases that need no interpreter objects fill a descriptor on the stack and pass
// it in. The fixture cases create objects by running statements, fetch the heap variable behind a
// name, overwrite instance fields through field() with arrays made by hold_array() or hold(), and
// then call the helper. Device calls go to a recording table, and messages are read from a
// captured text that is cleared before the call under test.
class GrMeshHelpers : public jixtest::StatementTest {
 protected:
  // Looks up the byte offset of the tag in the structure definition and returns a reference into
  // the instance data, so assigning to the result changes the object itself. T must match the
  // stored type of the tag, because nothing here converts or checks it.
  template <class T> static T &field(JIX_HEAPVAR *obj, const char *tag) {
    const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
    return *reinterpret_cast<T *>(obj->var.value.s.arr->data + off);
  }
  // A private pointer heap variable holding a [n_coords, n] array.
  template <class T> static JIX_HVID hold_array(int type, int n_coords, const std::vector<T> &values) {
    // The vertex count is a whole division, so values must hold a multiple of n_coords: 10 values
    // with n_coords 2 give a [2, 5] array. The copy below takes every value, whatever the division
    // dropped.
    JIX_MEMINT dim[2] = {n_coords, static_cast<JIX_MEMINT>(values.size()) / n_coords};
    JIX_VPTR v = nullptr;
    char *data = JIX_MakeTempArray(type, 2, dim, JIX_ARR_FILL_NONE, &v);
    // Raw bytes are copied, so the type code passed in must describe the same element type as T.
    std::memcpy(data, values.data(), values.size() * sizeof(T));
    return hold(v);
  }
  // A private pointer heap variable taking over the temporary v.
  static JIX_HVID hold(JIX_VPTR v) {
    // STEAL moves the data of the temporary into the heap variable, which leaves just the emptied
    // temporary to be returned by JIX_Deltmp.
    const JIX_HVID id =
        JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
    JIX_Deltmp(v);
    return id;
  }
};

// ---- Hints ----

TEST(GrPolygonHints, StripFanAndQuadRuns) {
  // Codes come in pairs, one for opening a run and one for continuing it: 3 and 4 for triangle
  // strips, 5 and 6 for fans, 1 and 2 for quad strips. A position is the index of a group's count
  // in conn, not the number of the group. In the fan, 0,1,2 is followed by 0,2,3, which repeats
  // the first and last vertex. In the strip, 0,1,2 is followed by 2,1,3, which repeats the last
  // edge reversed. An opening code appears only where a second group joins, hence the empty lists
  // of codes.
  struct Case {
    const char *what;
    std::vector<JIX_LONG> conn;
    JIX_LONG vertices;
    std::vector<std::pair<int, int>> codes;  // (position, code); all other bytes 0
  } cases[] = {
      {"triangle strip", {3, 0, 1, 2, 3, 2, 1, 3, 3, 2, 3, 4, 3, 4, 3, 5}, 6, {{0, 3}, {4, 4}, {8, 4}, {12, 4}}},
      {"triangle fan", {3, 0, 1, 2, 3, 0, 2, 3, 3, 0, 3, 4}, 6, {{0, 5}, {4, 6}, {8, 6}}},
      {"quad strip", {4, 0, 1, 3, 2, 4, 1, 4, 5, 3, 4, 4, 6, 7, 5}, 8, {{0, 1}, {5, 2}, {10, 2}}},
      {"fan and strip tie: the strip wins", {3, 0, 0, 0, 3, 0, 0, 5, 3, 1, 2, 3}, 6, {{0, 3}, {4, 4}}},
      {"an empty group keeps the strip", {3, 0, 1, 2, 0, 3, 2, 1, 3, 3, 2, 3, 4}, 6, {{0, 3}, {5, 4}, {9, 4}}},
      {"a quadrilateral after triangles opens a run",
       {3, 0, 1, 2, 3, 2, 1, 3, 4, 0, 1, 2, 3, 4, 1, 4, 5, 2},
       6,
       {{0, 3}, {4, 4}, {8, 1}, {13, 2}}},
      {"a pentagon ends the run", {3, 0, 1, 2, 5, 0, 1, 2, 3, 4, 3, 2, 1, 3}, 6, {}},
      {"-1 ends the walk", {3, 0, 1, 2, -1, 3, 2, 1, 3, 3, 2, 3, 4}, 6, {}},
  };
  for (const Case &c : cases) {
    std::vector<JIX_LONG> conn = c.conn;
    JIX_GR_POLYGON_DESC d{};
    d.connectivity = conn.data();
    d.conn_length = static_cast<JIX_LONG>(conn.size());
    d.n_vertices = c.vertices;
    // An unrelated bit is set beforehand to show that the ownership bit is added without
    // disturbing the others.
    JIX_ULONG flags = 0x1;
    ASSERT_EQ(igPolyCacheBuildHints(&d, &flags, MSG_RET, nullptr), 1) << c.what;
    ASSERT_NE(d.hints, nullptr) << c.what;
    EXPECT_EQ(flags, 0x1u | JIX_MESA_POLY_OWN_HINTS) << c.what;
    // The hint list has one byte per connectivity element, counts and indices alike, so
    // conn.size() bytes can be read.
    std::vector<int> want(conn.size(), 0), got(d.hints, d.hints + conn.size());
    for (auto [pos, code] : c.codes) want[static_cast<size_t>(pos)] = code;
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(conn, c.conn) << c.what;
    // The ownership bit marks a list allocated by the helper. The descriptor is a plain stack
    // value that releases nothing, so the list is freed here.
    JIX_MemFree(d.hints, "Polygon hint list", MSG_RET);
  }
}

TEST(GrPolygonHints, SmallMeshesGetNoListAndAGivenListIsReused) {
  // These inputs sit just under the two limits: 11 elements with 6 vertices, and 12 elements with
  // 5 vertices. The 12-element fan with 6 vertices in the test above does get a list.
  std::vector<JIX_LONG> eleven = {3, 0, 1, 2, 3, 2, 1, 3, 3, 2, 3};
  std::vector<JIX_LONG> strip = {3, 0, 1, 2, 3, 2, 1, 3, 3, 2, 3, 4};
  struct {
    std::vector<JIX_LONG> *conn;
    JIX_LONG vertices;
  } none[] = {{&eleven, 6}, {&strip, 5}};
  for (auto &c : none) {
    JIX_GR_POLYGON_DESC d{};
    d.connectivity = c.conn->data();
    d.conn_length = static_cast<JIX_LONG>(c.conn->size());
    d.n_vertices = c.vertices;
    JIX_ULONG flags = 0;
    EXPECT_EQ(igPolyCacheBuildHints(&d, &flags, MSG_RET, nullptr), 1);
    EXPECT_EQ(d.hints, nullptr);
    EXPECT_EQ(flags, 0u);
  }
  // The sizes are large enough for a list, so only the null connectivity can stop the walk here.
  JIX_GR_POLYGON_DESC none_conn{};
  none_conn.n_vertices = 100;
  none_conn.conn_length = 100;
  JIX_ULONG flags = 0;
  EXPECT_EQ(igPolyCacheBuildHints(&none_conn, &flags, MSG_RET, nullptr), 1);
  EXPECT_EQ(none_conn.hints, nullptr);

  // A list supplied by the caller is filled in place and the ownership bit stays clear, which
  // leaves the caller's memory with the caller.
  std::vector<UCHAR> mine(strip.size(), 0);
  JIX_GR_POLYGON_DESC d{};
  d.connectivity = strip.data();
  d.conn_length = static_cast<JIX_LONG>(strip.size());
  d.n_vertices = 6;
  d.hints = mine.data();
  EXPECT_EQ(igPolyCacheBuildHints(&d, &flags, MSG_RET, nullptr), 1);
  EXPECT_EQ(d.hints, mine.data());
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(std::vector<int>(mine.begin(), mine.end()), (std::vector<int>{3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(GrMeshHelpers, HintWalkReportsAGroupRunningPastTheEnd) {
  // The group at position 12 asks for 5 vertices but one element is left. The call still returns 1
  // and keeps the strip codes found before it; the last two bytes stay 0.
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 3, 2, 1, 3, 3, 2, 3, 4, 5, 0};
  JIX_GR_POLYGON_DESC d{};
  d.connectivity = conn.data();
  d.conn_length = static_cast<JIX_LONG>(conn.size());
  d.n_vertices = 6;
  JIX_ULONG flags = 0;
  jixtest::captured().clear();
  EXPECT_EQ(igPolyCacheBuildHints(&d, &flags, MSG_RET, nullptr), 1);
  EXPECT_NE(jixtest::captured().find("invalid connectivity list detected (invalid final polygon)."),
            std::string::npos)
      << jixtest::captured();
  EXPECT_EQ(std::vector<int>(d.hints, d.hints + conn.size()),
            (std::vector<int>{3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0}));
  JIX_MemFree(d.hints, "Polygon hint list", MSG_RET);
}

// ---- Connectivity walkers ----

TEST_F(GrMeshHelpers, StoredListsAreRepairedInPlace) {
  JIX_VPTR v = nullptr;
  // With 4 vertices the valid indices are 0 to 3, so the 9 spoils the second triangle.
  const std::vector<JIX_LONG> list = {3, 0, 1, 2, 3, 0, 1, 9, 2, 0, 1};
  auto *data = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(list.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(list.begin(), list.end(), data);
  const JIX_HVID id = hold(v);
  // Starting from -1 shows that the count is really written, also when the answer is 0.
  JIX_LONG64 n = -1;
  jixtest::captured().clear();
  // All four elements of the bad triangle become 0, which reads as four empty groups and keeps the
  // later group at its old position. The first triangle and the two-vertex group remain, so the
  // count is 2.
  JIX_igGetConnectivity(id, 4, &n);
  EXPECT_EQ(n, 2);
  auto *held = reinterpret_cast<JIX_LONG *>(JIX_HeapVarHashFind(id)->var.value.arr->data);
  EXPECT_EQ(std::vector<JIX_LONG>(held, held + list.size()),
            (std::vector<JIX_LONG>{3, 0, 1, 2, 0, 0, 0, 0, 2, 0, 1}));
  EXPECT_NE(jixtest::captured().find("(invalid vertex reference)."), std::string::npos);
  // No list: no polygons, nothing said.
  jixtest::captured().clear();
  n = -1;
  JIX_igGetConnectivity(0, 4, &n);
  EXPECT_EQ(n, 0);
  n = -1;
  JIX_HeapVarDelete(id, nullptr, 0);
  // The id now names a deleted heap variable, and it is treated like the null id above.
  JIX_igGetConnectivity(id, 4, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(jixtest::captured(), "");
}

TEST(GrConnWalk, GroupOffsetsAndPolylineCounts) {
  // Offsets point at the count of a group. The counts here sit at 1, 7 and 10, with empty groups
  // at 0, 5 and 6, and the -1 at 13 hides the group at 14.
  std::vector<JIX_LONG> conn = {0, 3, 0, 1, 2, 0, 0, 2, 3, 4, 2, 5, 6, -1, 2, 7, 8};
  JIX_GR_POLYLINE_DESC d{};
  d.connectivity = conn.data();
  d.conn_length = static_cast<JIX_LONG>(conn.size());
  d.n_vertices = 9;
  // Empty groups are passed over, before and between polylines.
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 0), 1);
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 1), 7);
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 2), 10);
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 3), -1);  // after the -1
  EXPECT_EQ(JIX_GrConnCountPolys(conn.data(), d.conn_length), 3);
  // A group that does not fit ends the list.
  std::vector<JIX_LONG> cut = {2, 0, 1, 4, 1, 2};
  d.connectivity = cut.data();
  d.conn_length = 6;
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 0), 0);
  // The second group starts at 3 and wants 4 vertices, but two elements follow it.
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 1), -1);
  EXPECT_EQ(JIX_GrConnCountPolys(cut.data(), 6), 1);
  EXPECT_EQ(JIX_GrConnCountPolys(cut.data(), 0), 0);
  d.connectivity = nullptr;
  // Without a list the offset is 0, even for an index as high as 5.
  EXPECT_EQ(JIX_GrConnGroupOffset(&d, 5), 0);
}

// ---- Line styles ----

TEST(GrLineStyle, PackedStipplesAndTheDrawResult) {
  // The low 16 bits of the packed value hold the pattern, and the result is 0 exactly when they
  // are all clear: style 6 packs to 0x10000 and draws nothing. Small values outside the table,
  // such as 7 and 65535, get the packed value of style 0. Values with high bits set, such as
  // 0x30055, pass through unchanged.
  struct Case {
    JIX_LONG style;
    JIX_LONG packed;
    int draws;
  } cases[] = {
      {0, 0x1FFFF, 1},       {1, 0x21111, 1}, {2, 0x20F0F, 1},     {3, 0x23939, 1},     {4, 0x227C9, 1},
      {5, 0x21F1F, 1},       {6, 0x10000, 0}, {7, 0x1FFFF, 1},     {65535, 0x1FFFF, 1}, {0x30055, 0x30055, 1},
      {0x50000, 0x50000, 0}, {-1, -1, 1},     {-65536, -65536, 0},
  };
  for (const Case &c : cases) {
    jixtest::DsRecording rec;
    EXPECT_EQ(JIX_GrSetLineStyleMask(c.style, rec.table(), rec.context()), c.draws) << c.style;
    // The style is sent to the device even when the result says there is nothing to draw.
    ASSERT_EQ(rec.names(), (std::vector<std::string>{"SetLineStyle"})) << c.style;
    EXPECT_EQ(static_cast<JIX_LONG>(rec.calls()[0].args[0]), c.packed) << c.style;
  }
}

// ---- Fill patterns ----

JIX_GR_FILL_PATTERN_RECORD g_loaded;
// The device table takes a plain function, so capture_pattern leaves its findings in these
// globals. Tests reset g_loads before a call to count the loads of that call.
int g_loads;
bool g_cleared;
void capture_pattern(JIX_DS_CONTEXT *, const void *p) {
  ++g_loads;
  g_cleared = !p;
  // The record is copied so that it can be examined after the call. A null pointer leaves the
  // previous copy untouched.
  if (p) std::memcpy(&g_loaded, p, sizeof g_loaded);
}

TEST_F(GrMeshHelpers, FillPatternsLoadedAndTheirDrawResult) {
  jixtest::DsRecording rec;
  rec.table()->SetFillPattern = capture_pattern;
  JIX_DS_CONTEXT *ctx = rec.context();
  run("empty = obj_new('JIXgrPattern', 2, PATTERN=bytarr(32, 4))");
  run("lines = obj_new('JIXgrPattern', 1, PATTERN=bytarr(32, 4), SPACING=3, ORIENTATION=45, THICK=2)");
  run("b = bytarr(32, 4) & b[5] = 16 & bits = obj_new('JIXgrPattern', 2, PATTERN=b)");
  run("m = obj_new('JIXgrModel')");
  // The result depends on the pattern alone: an all-zero bitmap gives 0, one set bit is enough for
  // 1, and line patterns give 1 although their bitmap is zero. The select flag suppresses the load
  // without changing the result.
  struct Case {
    const char *var;
    int result;
  } cases[] = {{"empty", 0}, {"lines", 1}, {"bits", 1}};
  for (const Case &c : cases) {
    for (int select = 0; select < 2; ++select) {
      g_loads = 0;
      if (select)
        ctx->flags |= JIX_DS_CTX_F_SELECT;
      else
        ctx->flags &= ~JIX_DS_CTX_F_SELECT;
      EXPECT_EQ(JIX_GrSetFillPattern(id_of(c.var), rec.table(), ctx), c.result) << c.var << select;
      EXPECT_EQ(g_loads, select ? 0 : 1) << c.var << select;
    }
  }
  // The record of the last unselected load.
  ctx->flags &= ~JIX_DS_CTX_F_SELECT;
  ASSERT_EQ(JIX_GrSetFillPattern(id_of("lines"), rec.table(), ctx), 1);
  EXPECT_EQ(g_loaded.style, 1);
  EXPECT_FLOAT_EQ(g_loaded.spacing, 3.0f);
  EXPECT_FLOAT_EQ(g_loaded.orientation, 45.0f);
  EXPECT_FLOAT_EQ(g_loaded.thick, 2.0f);
  ASSERT_EQ(JIX_GrSetFillPattern(id_of("bits"), rec.table(), ctx), 1);
  EXPECT_EQ(g_loaded.style, 2);
  EXPECT_EQ(g_loaded.pattern[5], 16);
  // 0 clears the pattern in every state; a foreign or missing object is
  // ignored.
  for (JIX_ULONG flags : {0u, static_cast<JIX_ULONG>(JIX_DS_CTX_F_SELECT)}) {
    ctx->flags = flags;
    g_loads = 0;
    EXPECT_EQ(JIX_GrSetFillPattern(0, rec.table(), ctx), 1);
    EXPECT_EQ(g_loads, 1);
    EXPECT_TRUE(g_cleared);
  }
  ctx->flags = 0;
  g_loads = 0;
  // A model object and an unknown id both give 1, with no call to the device.
  EXPECT_EQ(JIX_GrSetFillPattern(id_of("m"), rec.table(), ctx), 1);
  EXPECT_EQ(JIX_GrSetFillPattern(987654, rec.table(), ctx), 1);
  EXPECT_EQ(g_loads, 0);
}

TEST_F(GrMeshHelpers, FillPatternShortOrMissingBits) {
  jixtest::DsRecording rec;
  rec.table()->SetFillPattern = capture_pattern;
  run("b = bytarr(32, 4) + 255b & p = obj_new('JIXgrPattern', 2, PATTERN=b)");
  JIX_HEAPVAR *p = hv_of("p");
  // This is a reference into the object, so the assignments to bits below replace its PATTERN
  // pointer.
  JIX_HVID &bits = field<JIX_HVID>(p, "PATTERN");
  // A shorter PATTERN array: its bytes and zeros after them, nothing read
  // past its end.
  JIX_HeapVarDelete(bits, nullptr, 0);
  JIX_VPTR v = nullptr;
  std::memset(JIX_MakeTempVector(JIX_TYP_BYTE, 10, JIX_ARR_FILL_NONE, &v), 0xAB, 10);
  bits = hold(v);
  // The filler differs from both 0xAB and 0, so the zeros expected from byte 10 on must have come
  // from the load.
  std::memset(&g_loaded, 0x55, sizeof g_loaded);
  g_loads = 0;
  EXPECT_EQ(JIX_GrSetFillPattern(id_of("p"), rec.table(), rec.context()), 1);
  ASSERT_EQ(g_loads, 1);
  for (int k = 0; k < 128; ++k) EXPECT_EQ(g_loaded.pattern[k], k < 10 ? 0xAB : 0) << k;
  // PATTERN gone: the device is left alone.
  JIX_HeapVarDelete(bits, nullptr, 0);
  g_loads = 0;
  EXPECT_EQ(JIX_GrSetFillPattern(id_of("p"), rec.table(), rec.context()), 1);
  EXPECT_EQ(g_loads, 0);
  // The heap variable is already deleted; storing 0 leaves the object with a null pointer instead
  // of a stale id.
  bits = 0;
}

// ---- Ranges from DATA ----

TEST_F(GrMeshHelpers, RangesAndPrecisionFromData) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *cls;
    int n_coords;
    std::vector<float> data;
    // Order is x minimum, x maximum, then y and z. In the first case the vertex (NaN, 7) still
    // gives y its maximum of 7, and z is 0 to 0 because there are two coordinates. In the second,
    // x is NaN throughout and becomes 0 to 0, while -infinity counts as the z minimum.
    double range[6];
  } cases[] = {
      // NaN is passed over: the data before it still counts.
      {"JIXgrPolygon", 2, {1, 0, 5, 2, nan, 7, 3, -1, 4, 1}, {1, 5, -1, 7, 0, 0}},
      {"JIXgrPolyline", 3, {nan, 1, 2, nan, -3, 8, nan, 0, -inf}, {0, 0, -3, 1, -inf, 8}},
      {"JIXgrPolyline", 3, {2, inf, 4}, {2, 2, inf, inf, 4, 4}},
  };
  for (const Case &c : cases) {
    run((std::string("o = obj_new('") + c.cls + "')").c_str());
    JIX_HEAPVAR *o = hv_of("o");
    field<JIX_HVID>(o, "DATA") = hold_array(JIX_TYP_FLOAT, c.n_coords, c.data);
    // Preset to 1 so that the 0 expected for FLOAT data must be written by the range computation.
    field<JIX_LONG>(o, "PRECISION") = 1;
    JIX_igGraphicSetDataChanged(o, 1);
    JIX_igGraphicComputeXYZRange(o);
    o = hv_of("o");
    const JIX_GR_GRAPHIC_DATA *g = reinterpret_cast<JIX_GR_GRAPHIC_DATA *>(
        o->var.value.s.arr->data +
        JIX_StructTagInfoByName(o->var.value.s.sdef, "JIXITCOMPONENT_TOP", MSG_LONGJMP, nullptr));
    const double got[6] = {g->xrange[0], g->xrange[1], g->yrange[0], g->yrange[1], g->zrange[0], g->zrange[1]};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], c.range[k]) << c.cls << " " << k;
    EXPECT_EQ(field<JIX_LONG>(o, "PRECISION"), 0);
    EXPECT_EQ(igGraphicGetDataDirty(o), 0);
  }
}

// The steps share one object and build on each other: the x maximum of 1e300 from the first step
// is the marker that shows later calls stored no new range.
TEST_F(GrMeshHelpers, RangeEdgeCases) {
  run("o = obj_new('JIXgrPolygon')");
  JIX_HEAPVAR *o = hv_of("o");
  // DOUBLE data: PRECISION 1.
  field<JIX_HVID>(o, "DATA") = hold_array(JIX_TYP_DOUBLE, 2, std::vector<double>{1e300, -2, -1e300, 3});
  JIX_igGraphicSetDataChanged(o, 1);
  JIX_igGraphicComputeXYZRange(o);
  const JIX_GR_GRAPHIC_DATA *g = reinterpret_cast<JIX_GR_GRAPHIC_DATA *>(
      o->var.value.s.arr->data +
      JIX_StructTagInfoByName(o->var.value.s.sdef, "JIXITCOMPONENT_TOP", MSG_LONGJMP, nullptr));
  EXPECT_EQ(field<JIX_LONG>(o, "PRECISION"), 1);
  // 1e300 does not fit in a float, so this also proves that the range is kept in double precision.
  EXPECT_EQ(g->xrange[0], -1e300);
  EXPECT_EQ(g->xrange[1], 1e300);
  EXPECT_EQ(igGraphicGetDataDirty(o), 0);
  // Four values per vertex: nothing changes, the flag stays set.
  JIX_HeapVarDelete(field<JIX_HVID>(o, "DATA"), nullptr, 0);
  field<JIX_HVID>(o, "DATA") = hold_array(JIX_TYP_FLOAT, 4, std::vector<float>{9, 9, 9, 9});
  JIX_igGraphicSetDataChanged(o, 1);
  JIX_igGraphicComputeXYZRange(o);
  EXPECT_EQ(g->xrange[1], 1e300);
  EXPECT_EQ(igGraphicGetDataDirty(o), 1);
  // No DATA: nothing stored, the flag cleared.
  JIX_HeapVarDelete(field<JIX_HVID>(o, "DATA"), nullptr, 0);
  field<JIX_HVID>(o, "DATA") = 0;
  // The flag is still set from the refused array, which is what makes the 0 checked below
  // meaningful.
  JIX_igGraphicComputeXYZRange(o);
  EXPECT_EQ(g->xrange[1], 1e300);
  EXPECT_EQ(igGraphicGetDataDirty(o), 0);
  // Other classes and null are left alone.
  run("m = obj_new('JIXgrModel')");
  JIX_igGraphicComputeXYZRange(hv_of("m"));
  JIX_igGraphicComputeXYZRange(nullptr);
}

// Bit 0x10 of POLYGONFLAGS marks normals that were computed. Without it the array belongs to the
// user and survives; with it the array is dropped, and the unrelated bit 0x1 must remain.
TEST_F(GrMeshHelpers, ComputedNormalsOnlyAreDropped) {
  run("o = obj_new('JIXgrPolygon')");
  JIX_HEAPVAR *o = hv_of("o");
  const std::vector<float> n3 = {0, 0, 1, 0, 0, 1};
  // Given by the user: kept.
  const JIX_HVID user = hold_array(JIX_TYP_FLOAT, 3, n3);
  field<JIX_HVID>(o, "NORMALS") = user;
  JIX_igGraphicSetDirty(o, 0);
  JIX_igPolygonDropComputedNormals(o);
  EXPECT_EQ(field<JIX_HVID>(o, "NORMALS"), user);
  EXPECT_NE(JIX_HeapVarHashFind(user), nullptr);
  EXPECT_EQ(JIX_igGraphicGetDirty(o), 0);
  // The loop below overwrites the NORMALS field, so the user's array is deleted here first.
  JIX_HeapVarDelete(user, nullptr, 0);
  // Computed: deleted, field and bit cleared, dirty; also through the range
  // recomputation.
  for (int through_range = 0; through_range < 2; ++through_range) {
    // A fresh array is needed on each pass, since the pass before deleted its own. The object has
    // no DATA, so the second pass shows that the range computation drops normals even then.
    const JIX_HVID mine = hold_array(JIX_TYP_FLOAT, 3, n3);
    field<JIX_HVID>(o, "NORMALS") = mine;
    field<JIX_LONG>(o, "POLYGONFLAGS") = 0x10 | 0x1;
    JIX_igGraphicSetDirty(o, 0);
    if (through_range)
      JIX_igGraphicComputeXYZRange(o);
    else
      JIX_igPolygonDropComputedNormals(o);
    EXPECT_EQ(JIX_HeapVarHashFind(mine), nullptr);
    EXPECT_EQ(field<JIX_HVID>(o, "NORMALS"), 0u);
    EXPECT_EQ(field<JIX_LONG>(o, "POLYGONFLAGS"), 0x1);
    EXPECT_EQ(JIX_igGraphicGetDirty(o), 1);
  }
}

TEST_F(GrMeshHelpers, CacheEntryPaletteReferenceFreed) {
  JIX_GR_CACHE_ENTRY entry{};
  // The entry stores the pointer to the palette reference as an integer, with 0 meaning none.
  entry.owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(0));
  ASSERT_NE(entry.owner_word, 0u);
  EXPECT_EQ(JIX_igCacheEntryFreePaletteRef(&entry, MSG_RET, nullptr), 1);
  EXPECT_EQ(entry.owner_word, 0u);
  // The first call zeroed the word, so this second call finds nothing to free and still succeeds.
  EXPECT_EQ(JIX_igCacheEntryFreePaletteRef(&entry, MSG_RET, nullptr), 1);
}

}  // namespace
