// Regions of interest from native code: counting vertex arguments, the
// buffer's growth and its 64-bit capacity test, the refused block sizes,
// precision changes (also of an empty buffer), the replacement layouts with
// wrapping runs, the removal kernels, and the methods COMPUTEGEOMETRY and
// CONTAINSPOINTS on region objects against shapely and numpy references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "support/call.hpp"
#include "support/objects.hpp"
#include "support/statements.hpp"

namespace {

// One reference polygon with its expected measures. The probe arrays hold x, y, z triples, and
// each has a code array in parallel, n_tilted or n_flat entries long.
struct MethodCase {
  int n;
  const double *tilted;  // n triples in a tilted plane
  const double *flat;    // the same polygon in z = 0
  double area;
  double centroid[3];  // in the tilted plane
  double perimeter;
  // Measured on the stretched vertices. A non-uniform scale changes the area by a factor that
  // depends on the plane's tilt, so this value can't be had from area by one constant.
  double scaled_area;  // after the scale (2, 0.5, 3)
  int n_tilted;
  const double *tilted_probes;
  const int *tilted_codes;
  int n_flat;
  const double *flat_probes;
  const int *flat_codes;
};

#include "anroi_reference_table.inc"

class AnRoi : public jixtest::ObjectTest {
 protected:
  // A new region (INIT with no arguments).
  JIX_HVID make() { return ObjectTest::make({JIX_StrToSTRING("JIXANROI")}); }
  static JIX_HEAPVAR *obj(JIX_HVID id) { return JIX_HeapVarHashFind(id); }
  static JIX_ANROI_INSTANCE *part(JIX_HVID id) { return JIX_anROIInstance(obj(id)); }
  // Builds a temporary from values in memory order, first dimension fastest, so dims {3, n} take n
  // consecutive x, y, z triples. Any type other than DOUBLE is written as float, so pass only
  // FLOAT or DOUBLE. The caller releases the result.
  static JIX_VPTR array(int type, std::vector<JIX_MEMINT> dims, const std::vector<double> &values) {
    JIX_VPTR v = nullptr;
    char *d = JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), 0, &v);
    for (size_t i = 0; i < values.size(); ++i) {
      if (type == JIX_TYP_DOUBLE)
        reinterpret_cast<double *>(d)[i] = values[i];
      else
        reinterpret_cast<float *>(d)[i] = static_cast<float>(values[i]);
    }
    return v;
  }
  // With base 0 each vertex's x equals its original index, so a list read back shows which
  // vertices moved where; iota(3, 80) gives 80, 81, 82.
  static std::vector<double> iota(int n, double base = 0) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(base + i);
    return out;
  }
  // Appends vertices with x from xs and y = z = 0.
  static void append_x(JIX_HVID id, const std::vector<double> &xs, int type = JIX_TYP_FLOAT) {
    // Start at the used count with finish -1 is the append form of the replacement call. The type
    // argument sets only the type of the inputs; the region's precision decides how the buffer
    // stores them.
    const auto n = static_cast<JIX_MEMINT>(xs.size());
    JIX_VPTR args[2] = {array(type, {n}, xs), array(type, {n}, std::vector<double>(xs.size(), 0))};
    int flag = 0;
    JIX_ERRSTATE es{};
    EXPECT_EQ(
        JIX_anROIReplaceVertices(obj(id), part(id)->nusedverts, -1, 2, args, n, nullptr, nullptr, 0, &flag, &es), 1);
    EXPECT_EQ(flag, 0);
    JIX_Deltmp(args[0]);
    JIX_Deltmp(args[1]);
  }
  // The x of every used vertex.
  static std::vector<double> xs(JIX_HVID id) {
    JIX_ANROI_INSTANCE *r = part(id);
    std::vector<double> out;
    void *v = JIX_anROIVertices(r, MSG_RET);
    // Vertices lie interleaved as x, y, z, hence the stride of 3. A null buffer ends the loop at
    // once and gives an empty list.
    for (JIX_MEMINT i = 0; v && i < r->nusedverts; ++i)
      out.push_back(r->precision ? static_cast<double *>(v)[3 * i] : static_cast<float *>(v)[3 * i]);
    return out;
  }
  // Returns -1 for a region that has no vertex buffer.
  static int buffer_type(JIX_HVID id) {
    JIX_HEAPVAR *b = JIX_HeapVarHashFind(part(id)->data);
    return b ? b->var.type : -1;
  }
};

// ---- Counting vertex arguments ----

TEST_F(AnRoi, CountVertexArgsFollowsTheShapeRules) {
  struct Case {
    const char *what;
    std::vector<std::vector<JIX_MEMINT>> dims;  // empty dims: a scalar
    // Separate x, y and z are matched by element count, not by shape: a [2, 2] array goes with two
    // vectors of 4 and counts as 4 vertices.
    JIX_MEMINT count;
    // Zero means no error is expected. Four arguments give a count of 0 without an error, so a
    // count of 0 alone does not signal a failure.
    int code;
  } cases[] = {
      {"[2, 5]", {{2, 5}}, 5, 0},
      {"[3, 4]", {{3, 4}}, 4, 0},
      {"vector of 3 is one vertex", {{3}}, 1, 0},
      {"vector of 2 is one vertex", {{2}}, 1, 0},
      {"vector of 6", {{6}}, 0, JIX_M_PLOTS_BADDIM},
      {"[4, 2]", {{4, 2}}, 0, JIX_M_PLOTS_BADDIM},
      {"one scalar", {{}}, 0, JIX_M_NOTARRAY},
      {"x, y", {{3}, {3}}, 3, 0},
      {"x, y, z", {{2, 2}, {4}, {4}}, 4, 0},
      {"lengths differ", {{3}, {4}}, 0, JIX_M_GR2_BADARRAYLENGTHS},
      {"z differs", {{3}, {3}, {2}}, 0, JIX_M_GR2_BADARRAYLENGTHS},
      {"scalars", {{}, {}, {}}, 1, 0},
      {"four arguments", {{1}, {1}, {1}, {1}}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<JIX_VPTR> args;
    for (const auto &d : c.dims) {
      if (d.empty()) {
        args.push_back(JIX_GettmpDouble(1.5));
      } else {
        // The fill needs one value per element: {2, 5} takes 10 values although it describes only
        // 5 vertices.
        JIX_MEMINT n = 1;
        for (JIX_MEMINT k : d) n *= k;
        args.push_back(array(JIX_TYP_FLOAT, d, iota(static_cast<int>(n))));
      }
    }
    int flag = 0;
    JIX_ERRSTATE es{};
    EXPECT_EQ(JIX_anROICountVertexArgs(static_cast<int>(args.size()), args.data(), &flag, &es), c.count);
    EXPECT_EQ(flag, c.code != 0);
    if (c.code) {
      EXPECT_EQ(es.code, c.code);
    }
    for (JIX_VPTR a : args) JIX_Deltmp(a);
  }
}

// ---- Buffer growth and capacity ----

TEST_F(AnRoi, BufferGrowsInBlocks) {
  const JIX_HVID a = make();
  EXPECT_EQ(part(a)->data, 0);
  EXPECT_EQ(part(a)->blocksize, 100);
  // Set before the first append, because the buffer is allocated only then. Ten vertices fill one
  // block exactly; the eleventh needs a second block, which makes the capacity 20.
  part(a)->blocksize = 10;
  append_x(a, iota(10));
  EXPECT_EQ(part(a)->nallocverts, 10);
  append_x(a, {10});
  EXPECT_EQ(part(a)->nallocverts, 20);
  EXPECT_EQ(xs(a), iota(11));

  const JIX_HVID b = make();
  part(b)->blocksize = 10;
  // One append may need several blocks: 25 vertices round up to 3 blocks of 10.
  append_x(b, iota(25));
  EXPECT_EQ(part(b)->nallocverts, 30);
  EXPECT_EQ(part(b)->nusedverts, 25);

  // Vertices given at INIT come before its keywords: the first buffer has
  // the default block, BLOCK_SIZE governs later growth.
  JIX_VPTR argv[3] = {JIX_StrToSTRING("JIXANROI"), array(JIX_TYP_FLOAT, {2, 5}, iota(10)), JIX_GettmpLong(10)};
  // One NUL-terminated name per entry of argv, in order. The two empty names mark the class name
  // and the vertex array as positional, and the third makes the last argument BLOCK_SIZE.
  char argk[] = "\0\0BLOCK_SIZE";
  JIX_VPTR ref = JIX_ObjNew(3, argv, argk);
  for (JIX_VPTR v : argv) JIX_Deltmp(v);
  // The fixture releases what held_ lists, so the region stays alive for the rest of the test.
  held_.push_back(ref);
  const JIX_HVID c = ref->value.hvid;
  EXPECT_EQ(part(c)->nallocverts, 100);
  EXPECT_EQ(part(c)->blocksize, 10);
  // The 5 vertices from INIT plus 96 make 101, one more than the first buffer holds. Growth now
  // rounds to blocks of 10, giving 110 rather than 200.
  append_x(c, iota(96));
  EXPECT_EQ(part(c)->nallocverts, 110);
}

TEST_F(AnRoi, CapacityAtOrBeyond2To31IsRefusedWithoutOverflow) {
  const JIX_HVID a = make();
  // Gives the region a buffer first, so that the checks below can show a refusal leaves its id,
  // capacity and contents alone.
  append_x(a, {1, 2, 3});
  const JIX_HVID data = part(a)->data;
  struct Case {
    JIX_LONG blocksize;
    // The capacity tested is n rounded up to whole blocks, so n itself may still fit: 2^31 - 1
    // vertices in blocks of 100 round up to 2147483700, which is beyond 2^31.
    JIX_LONG64 n;
  } cases[] = {
      // 2^30 * 2 wraps a 32-bit product to a negative capacity.
      {1 << 30, (JIX_LONG64(1) << 30) + 1},
      {100, (JIX_LONG64(1) << 31) - 1},
      {0x7fffffff, 0x7fffffff + JIX_LONG64(1)},
  };
  for (const Case &c : cases) {
    part(a)->blocksize = c.blocksize;
    int flag = 0;
    JIX_ERRSTATE es{};
    EXPECT_EQ(JIX_anROIReserve(obj(a), c.n, &flag, &es), 0) << c.n;
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(es.code, JIX_M_NOMEMINT64);
    EXPECT_NE(std::string(es.msg).find("DATA"), std::string::npos) << es.msg;
    // The refusal has to come before the old buffer is released or its counts are changed.
    EXPECT_EQ(part(a)->data, data);
    EXPECT_EQ(part(a)->nallocverts, 100);
  }
  EXPECT_EQ(xs(a), (std::vector<double>{1, 2, 3}));
}

TEST_F(AnRoi, BlockSizeOfZeroOrLessIsRefusedAndTheOldValueKept) {
  const JIX_HVID a = make();
  for (JIX_LONG bad : {0, -1, -100}) {
    JIX_ANROI_SETKW kw{};
    // The given field tells the setter that the keyword was passed. Without it a block size of 0
    // could not be told from an absent keyword.
    kw.block_size_given = 1;
    kw.block_size = bad;
    kw.interior_given = 1;
    kw.interior = 1;
    int flag = 0;
    JIX_ERRSTATE es{};
    JIX_anROISetProperties(obj(a), &kw, 0, &flag, MSG_SUPPRESS, &es);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(es.code, JIX_M_KEYWORD_BADVAL);
    EXPECT_NE(std::string(es.msg).find("BLOCK_SIZE"), std::string::npos);
    EXPECT_EQ(part(a)->blocksize, 100);
    // The later keywords still apply.
    EXPECT_TRUE(part(a)->flags & JIX_ANROI_F_INTERIOR);
    part(a)->flags = 0;
    // Raised by the setting routine itself with another action.
    EXPECT_EQ(jixtest::raised_code([&] { JIX_anROISetProperties(obj(a), &kw, 0, nullptr, MSG_LONGJMP, nullptr); }),
              JIX_M_KEYWORD_BADVAL);
  }
  // Growth still works with the kept block size.
  append_x(a, iota(101));
  // 101 vertices in blocks of the kept size 100 take two blocks.
  EXPECT_EQ(part(a)->nallocverts, 200);
}

// ---- Precision changes ----

TEST_F(AnRoi, PrecisionChangeRebuildsTheBufferWithTheSameValues) {
  const JIX_HVID a = make();
  // These values are exact in single precision, so the trip to double and back can be compared
  // with exact equality.
  append_x(a, {0.5, 1.25, -3});
  JIX_ANROI_SETKW kw{};
  kw.double_given = 1;
  kw.dbl = 1;
  JIX_anROISetProperties(obj(a), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(part(a)->precision, 1);
  EXPECT_EQ(buffer_type(a), JIX_TYP_DOUBLE);
  EXPECT_EQ(part(a)->nusedverts, 3);
  EXPECT_EQ(xs(a), (std::vector<double>{0.5, 1.25, -3}));
  // double_given is still 1 from the first call, so this asks for single precision rather than
  // leaving the precision alone.
  kw.dbl = 0;
  JIX_anROISetProperties(obj(a), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(buffer_type(a), JIX_TYP_FLOAT);
  EXPECT_EQ(xs(a), (std::vector<double>{0.5, 1.25, -3}));
}

TEST_F(AnRoi, PrecisionChangeOfAnEmptyBufferFreesIt) {
  const JIX_HVID a = make();
  append_x(a, {1, 2});
  // DATA = 0 empties the region and keeps the buffer.
  JIX_ANROI_SETKW kw{};
  kw.data_given = 1;
  kw.data = JIX_GettmpLong(0);
  JIX_anROISetProperties(obj(a), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
  JIX_Deltmp(kw.data);
  EXPECT_EQ(part(a)->nusedverts, 0);
  EXPECT_EQ(part(a)->nallocverts, 100);
  const JIX_HVID old = part(a)->data;
  // Stops here if there is no buffer, since the later lookup of the old id would then prove
  // nothing.
  ASSERT_NE(old, 0);

  JIX_ANROI_SETKW dbl{};
  dbl.double_given = 1;
  dbl.dbl = 1;
  int flag = 0;
  JIX_ERRSTATE es{};
  JIX_anROISetProperties(obj(a), &dbl, 0, &flag, MSG_SUPPRESS, &es);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(part(a)->data, 0);
  EXPECT_EQ(part(a)->nallocverts, 0);
  // The old heap variable must be gone, not merely detached from the region, or it would leak.
  EXPECT_EQ(JIX_HeapVarHashFind(old), nullptr);
  // Ranges are read without a buffer, and new vertices come in the new type.
  part(a)->flags |= JIX_ANROI_F_RANGES_STALE;
  JIX_anROIComputeRanges(obj(a));
  EXPECT_EQ(part(a)->xrange[1], 0);
  // The inputs are FLOAT on purpose: the DOUBLE buffer seen next can only come from the precision
  // set while the region was empty.
  append_x(a, {7, 8}, JIX_TYP_FLOAT);
  EXPECT_EQ(buffer_type(a), JIX_TYP_DOUBLE);
  EXPECT_EQ(xs(a), (std::vector<double>{7, 8}));
}

// ---- Replacing and removing ----

TEST_F(AnRoi, ReplaceLayoutsOnTenVertices) {
  // The run from start to finish is inclusive and wraps when start is greater. In the wrapping
  // rows the last new vertices refill the freed front slots and the rest go to the tail: for 8 to
  // 2 with five new ones, 82, 83, 84 land at 0 to 2 and 80, 81 at the end. With three, all fit at
  // the front.
  struct Case {
    JIX_MEMINT start, finish, n;
    std::vector<double> expected;
    double xmin, xmax;  // returned range, widened by vertex s - 1 and by
                        // vertex f + 1 of the updated list where they exist
  } cases[] = {
      {8, 2, 5, {82, 83, 84, 3, 4, 5, 6, 7, 80, 81}, 3, 84},
      // The list shrinks to 7: index s - 1 = 7 is past its end and is not
      // read; index f + 1 of the new list holds 4.
      {8, 2, 2, {80, 81, 3, 4, 5, 6, 7}, 4, 81},
      {8, 2, 3, {80, 81, 82, 3, 4, 5, 6, 7}, 3, 82},
      {8, 1, 6, {84, 85, 2, 3, 4, 5, 6, 7, 80, 81, 82, 83}, 2, 85},
      {2, 4, 1, {0, 1, 80, 5, 6, 7, 8, 9}, 1, 80},
      {2, 3, 4, {0, 1, 80, 81, 82, 83, 4, 5, 6, 7, 8, 9}, 1, 83},
      {0, 9, 3, {80, 81, 82}, 80, 82},
      {10, -1, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 80, 81}, 9, 81},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " finish " << c.finish << " n " << c.n);
    const JIX_HVID a = make();
    append_x(a, iota(10));
    // Brings the ranges up to date, so the append row can extend them from a known state.
    JIX_anROIComputeRanges(obj(a));
    JIX_VPTR args[2] = {array(JIX_TYP_DOUBLE, {c.n}, iota(static_cast<int>(c.n), 80)),
                        array(JIX_TYP_DOUBLE, {c.n}, std::vector<double>(size_t(c.n), 0))};
    double minv[3], maxv[3];
    int flag = 0;
    JIX_ERRSTATE es{};
    // Cleared so that the bits checked below come from this replacement and not from the first
    // append.
    part(a)->flags = 0;
    // Both neighbour flags are passed, but the append row is widened only by vertex 9. If index
    // finish + 1 = 0 counted too, its minimum would be 0.
    ASSERT_EQ(JIX_anROIReplaceVertices(obj(a), c.start, c.finish, 2, args, c.n, minv, maxv,
                                       JIX_ANROI_NEIGHBOUR_BEFORE | JIX_ANROI_NEIGHBOUR_AFTER, &flag, &es),
              1);
    JIX_Deltmp(args[0]);
    JIX_Deltmp(args[1]);
    EXPECT_EQ(xs(a), c.expected);
    EXPECT_EQ(minv[0], c.xmin);
    EXPECT_EQ(maxv[0], c.xmax);
    const bool append = c.start == 10;
    // Replacing may drop the vertex that set an extreme, so the ranges need a new walk. Appending
    // can only widen them, which is done in place: the upper x goes from 9 to 81.
    EXPECT_EQ((part(a)->flags & JIX_ANROI_F_RANGES_STALE) != 0, !append);
    EXPECT_TRUE(part(a)->flags & JIX_ANROI_F_PLANE_STALE);
    EXPECT_TRUE(part(a)->flags & JIX_ANROI_F_VERTS_CHANGED);
    if (append) {
      EXPECT_EQ(part(a)->xrange[1], 81);
    }
  }
}

TEST_F(AnRoi, RemovalKernelsMoveTheKeptVerticesAndReportRanges) {
  struct Case {
    // The removed run wraps past the last vertex, and the kept vertices close up at the front in
    // their old order.
    JIX_MEMINT start, count;
    std::vector<double> kept;
    // The range covers the removed vertices and the neighbour on each side, also across the wrap:
    // removing 3 and 4 reports 2 to 5, removing 0 reports 0 to 9. A count of 0 at 5 still reports
    // 4 to 6.
    double xmin, xmax;
  } cases[] = {
      {8, 4, {2, 3, 4, 5, 6, 7}, 0, 9},  // wraps: 8, 9, 0, 1
      {3, 2, {0, 1, 2, 5, 6, 7, 8, 9}, 2, 5},
      {0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9},
      {9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 9},
      {5, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 6},
      {4, 10, {}, 0, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    std::vector<double> d;
    std::vector<float> f;
    // y is half of x, so a kernel that moved or measured the coordinates of a vertex out of step
    // would show.
    for (int i = 0; i < 10; ++i)
      for (double x : {double(i), 0.5 * i, 0.0}) d.push_back(x), f.push_back(float(x));
    double minv[3], maxv[3], fmin[3], fmax[3];
    EXPECT_EQ(JIX_anROIRemoveVerticesDouble(d.data(), 10, c.start, c.count, minv, maxv, 3), 1);
    EXPECT_EQ(JIX_anROIRemoveVerticesFloat(f.data(), 10, c.start, c.count, fmin, fmax, 3), 1);
    // Only the kept prefix is compared; what the kernels leave behind it is not checked.
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(d[3 * i], c.kept[i]);
      EXPECT_EQ(d[3 * i + 1], 0.5 * c.kept[i]);
      EXPECT_EQ(f[3 * i], c.kept[i]);
    }
    EXPECT_EQ(minv[0], c.xmin);
    EXPECT_EQ(maxv[0], c.xmax);
    EXPECT_EQ(maxv[1], 0.5 * c.xmax);
    EXPECT_EQ(fmin[0], c.xmin);
    EXPECT_EQ(fmax[0], c.xmax);
  }
}

// ---- Methods against shapely and numpy ----

class AnRoiMethods : public AnRoi {
 protected:
  JIX_HVID make_from(const double *v, int n, int type) {
    JIX_VPTR argv[2] = {JIX_StrToSTRING("JIXANROI"), array(type, {3, n}, std::vector<double>(v, v + 3 * n))};
    JIX_VPTR ref = JIX_ObjNew(2, argv, nullptr);
    JIX_Deltmp(argv[0]);
    JIX_Deltmp(argv[1]);
    held_.push_back(ref);
    return ref->value.hvid;
  }
  // NAN fails every near or equal comparison, so an output that was not requested or not filled in
  // cannot pass by accident.
  struct Geometry {
    double area = NAN, centroid[3] = {NAN, NAN, NAN}, perimeter = NAN;
    unsigned result = 0;
  };
  // COMPUTEGEOMETRY with the outputs asked for and an optional scale.
  static Geometry measure(JIX_HVID id, bool area, bool centroid, bool perimeter, const double *scale = nullptr) {
    jixtest::Call call("JIXANROI::COMPUTEGEOMETRY");
    jixtest::Named a, c, p;
    call.arg(call.own(JIX_GettmpObjRef(id)));
    if (area) call.kw("AREA", a.get());
    if (centroid) call.kw("CENTROID", c.get());
    if (perimeter) call.kw("PERIMETER", p.get());
    if (scale) call.kw("SPATIAL_SCALE", call.own(array(JIX_TYP_DOUBLE, {3}, {scale[0], scale[1], scale[2]})));
    Geometry g;
    g.result = call.fun(jix::anroi_computegeometry)->value.ui;
    // With a result of 0 the output variables are not read, and the NAN defaults stand.
    if (!g.result) return g;
    if (area) g.area = a.scalar();
    if (perimeter) g.perimeter = p.scalar();
    if (centroid) {
      // The centroid is DOUBLE for single precision regions as well, which the cast below relies
      // on.
      EXPECT_EQ(c.var.type, JIX_TYP_DOUBLE);
      for (int k = 0; k < 3; ++k) g.centroid[k] = reinterpret_cast<double *>(c.var.value.arr->data)[k];
    }
    return g;
  }
  static std::vector<int> contains(JIX_HVID id, const double *probes, int n) {
    jixtest::Call call("JIXANROI::CONTAINSPOINTS");
    call.arg(call.own(JIX_GettmpObjRef(id)));
    call.arg(call.own(array(JIX_TYP_DOUBLE, {3, n}, std::vector<double>(probes, probes + 3 * n))));
    JIX_VPTR r = call.fun(jix::anroi_containspoints);
    EXPECT_EQ(r->type, JIX_TYP_UINT);
    std::vector<int> out;
    // A single probe yields a scalar, which has no array block to read from.
    if (n == 1) {
      out.push_back(r->value.ui);
    } else {
      for (int i = 0; i < n; ++i) out.push_back(reinterpret_cast<JIX_UINT *>(r->value.arr->data)[i]);
    }
    return out;
  }
};

TEST_F(AnRoiMethods, TiltedPolygonsMatchShapely) {
  const double scale[3] = {2, 0.5, 3};
  for (const MethodCase &m : kMethodCases) {
    SCOPED_TRACE(testing::Message() << "polygon of " << m.n << " vertices");
    const JIX_HVID roi = make_from(m.tilted, m.n, JIX_TYP_DOUBLE);
    const Geometry g = measure(roi, true, true, true);
    EXPECT_EQ(g.result, 1u);
    // Area and perimeter use a tolerance relative to their size; the centroid uses an absolute
    // one, since a coordinate may be near zero.
    EXPECT_NEAR(g.area, m.area, 1e-9 * m.area);
    EXPECT_NEAR(g.perimeter, m.perimeter, 1e-9 * m.perimeter);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.centroid[k], m.centroid[k], 1e-9);
    // Measuring refits the plane as a side effect and clears the bit.
    EXPECT_FALSE(part(roi)->flags & JIX_ANROI_F_PLANE_STALE);

    // A non-uniform scale: AREA alone and AREA with CENTROID agree with the
    // area of the scaled vertices; the centroid scales with them.
    const Geometry alone = measure(roi, true, false, false, scale);
    // Asked for twice because the area must not depend on whether the centroid is requested with
    // it.
    const Geometry both = measure(roi, true, true, false, scale);
    EXPECT_NEAR(alone.area, m.scaled_area, 1e-9 * m.scaled_area);
    EXPECT_NEAR(both.area, m.scaled_area, 1e-9 * m.scaled_area);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(both.centroid[k], scale[k] * m.centroid[k], 1e-9);

    // Single precision measures within the rounding of the vertices.
    const JIX_HVID froi = make_from(m.tilted, m.n, JIX_TYP_FLOAT);
    const Geometry fg = measure(froi, true, true, true);
    EXPECT_NEAR(fg.area, m.area, 1e-5 * m.area);
    EXPECT_NEAR(fg.perimeter, m.perimeter, 1e-5 * m.perimeter);

    EXPECT_EQ(contains(roi, m.tilted_probes, m.n_tilted),
              std::vector<int>(m.tilted_codes, m.tilted_codes + m.n_tilted));
    const JIX_HVID flat = make_from(m.flat, m.n, JIX_TYP_DOUBLE);
    EXPECT_EQ(contains(flat, m.flat_probes, m.n_flat), std::vector<int>(m.flat_codes, m.flat_codes + m.n_flat));
    const JIX_HVID fflat = make_from(m.flat, m.n, JIX_TYP_FLOAT);
    EXPECT_EQ(contains(fflat, m.flat_probes, m.n_flat), std::vector<int>(m.flat_codes, m.flat_codes + m.n_flat));
  }
}

TEST_F(AnRoiMethods, SquarePlaneFollowsTheWinding) {
  const double ccw[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // The same corners in the opposite order, so the normal turns from +z to -z while area,
  // perimeter and centroid stay the same.
  const double cw[] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
  struct Case {
    const double *v;
    double c;
  } cases[] = {{ccw, 1}, {cw, -1}};
  for (const Case &c : cases) {
    const JIX_HVID roi = make_from(c.v, 4, JIX_TYP_FLOAT);
    // INIT leaves the plane stale; the values below exist only after the measuring call has fitted
    // it.
    EXPECT_TRUE(part(roi)->flags & JIX_ANROI_F_PLANE_STALE);
    const Geometry g = measure(roi, true, true, true);
    const double *plane = part(roi)->plane;
    EXPECT_EQ(plane[0], 0);
    EXPECT_EQ(plane[1], 0);
    EXPECT_EQ(plane[2], c.c);
    EXPECT_EQ(plane[3], 0);
    EXPECT_DOUBLE_EQ(g.area, 1);
    EXPECT_DOUBLE_EQ(g.perimeter, 4);
    EXPECT_DOUBLE_EQ(g.centroid[0], 0.5);
    EXPECT_DOUBLE_EQ(g.centroid[1], 0.5);
    EXPECT_DOUBLE_EQ(g.centroid[2], 0);
  }
  // Points and paths leave PLANE alone.
  const JIX_HVID pts = make_from(cw, 4, JIX_TYP_FLOAT);
  // The vertices are the clockwise ones, whose fitted normal would have z = -1. A plane[2] that is
  // still 1 therefore shows that no fit took place.
  part(pts)->type = JIX_ANROI_TYPE_POINTS;
  measure(pts, true, true, true);
  EXPECT_TRUE(part(pts)->flags & JIX_ANROI_F_PLANE_STALE);
  EXPECT_EQ(part(pts)->plane[2], 1);
}

TEST_F(AnRoiMethods, EmptyRegionMeasuresNothing) {
  const JIX_HVID roi = make();
  const Geometry g = measure(roi, true, false, false);
  EXPECT_EQ(g.result, 0u);
  const double p[3] = {0, 0, 0};
  // An empty region is no error here: the single probe gets the scalar code 0.
  EXPECT_EQ(contains(roi, p, 1), std::vector<int>{0});
}

}  // namespace
