// Axis geometry and drawing: the vertex pairs of the three kinds of line
// records for each tick direction, layout, extension and a log axis, minor
// ticks without majors, the draw order of DRAWSELF, the cache that keeps an
// unchanged axis from being rebuilt, a dirty axis in two destinations, and
// label and title positions that stay finite when labels are empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::RecordingDestination;
using jixtest::StatementTest;

// The polylines the recording table was asked to make: the vertices and
// the strip flag of each record, by record.
struct Made {
  // Flat x, y, z triples: a record of two vertices holds six values.
  std::vector<double> v;
  JIX_LONG strip;
  // Nonzero when the maker handed the vertex array over, so that capture_destroy has to free it.
  int owns;
};
// Keyed by the address that capture_create returns as the device object. It is shared by the whole
// process, so SetUp clears it and TearDown expects it to be empty.
std::map<void *, Made> g_made;
// Counts creations and is not lowered on destruction, so a rebuild shows even when the number of
// live records ends up the same.
int g_created = 0;

// The descriptor is copied shallowly: rec->vertices remains the caller's pointer, while g_made
// gets its own copy of the coordinates. The tests read that copy, which assumes double precision
// vertices.
void *capture_create(JIX_DS_CONTEXT *, void *desc_in, int owns, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_GR_POLYLINE_DESC *>(desc_in);
  auto *rec =
      static_cast<JIX_GR_POLYLINE_DESC *>(JIX_MemAllocErrstate(sizeof *d, "test polyline", MSG_LONGJMP, nullptr));
  *rec = *d;
  const auto *p = static_cast<const double *>(d->vertices);
  g_made[rec] = Made{std::vector<double>(p, p + 3 * d->n_vertices), d->strip, owns};
  ++g_created;
  return rec;
}

// Text extents as a device that reports no extent at all for an empty
// string.
void empty_has_no_extent(JIX_DS_CONTEXT *ctx, void *text, float *e) {
  // The ordinary extents come first, since e[2] decides whether all eight values are zeroed.
  JIX_DSGetTextDimensions(ctx, text, e);
  if (e[2] == 0) std::fill(e, e + 8, 0.0f);
}

int capture_destroy(JIX_DS_CONTEXT *, void *object, int, JIX_ERRSTATE *) {
  auto *rec = static_cast<JIX_GR_POLYLINE_DESC *>(object);
  // The ownership flag has to be read before the erase below, and the vertices freed while the
  // record still holds their pointer.
  if (g_made[rec].owns) JIX_MemFreeErrstate(rec->vertices, "test vertices", MSG_RET, nullptr);
  g_made.erase(rec);
  JIX_MemFreeErrstate(rec, "test polyline", MSG_RET, nullptr);
  return 1;
}

// A segment (p, q), rounded so that tables compare exactly.
struct Seg {
  double p[3], q[3];
  // Nothing is rounded: coordinates match within an absolute 1e-9, so 0.6000000000000001 equals
  // 0.6. The ends are ordered, and a segment drawn from q to p does not equal one from p to q.
  bool operator==(const Seg &o) const {
    for (int k = 0; k < 3; ++k)
      if (std::fabs(p[k] - o.p[k]) > 1e-9 || std::fabs(q[k] - o.q[k]) > 1e-9) return false;
    return true;
  }
};
// Lets googletest print the coordinates when a comparison of segments fails.
std::ostream &operator<<(std::ostream &os, const Seg &s) {
  return os << "(" << s.p[0] << "," << s.p[1] << "," << s.p[2] << ")-(" << s.q[0] << "," << s.q[1] << "," << s.q[2]
            << ")";
}

class AxisDraw : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_made.clear();
    g_created = 0;
    // The string is also the variable name by which statements reach the destination, as in
    // "axis->drawself, dest, view".
    dest_ = std::make_unique<RecordingDestination>("dest");
    hook(*dest_);
    run("view = obj_new('JIXgrView')");
  }
  void TearDown() override {
    run("obj_destroy, [axis, view]");
    dest_.reset();
    // Checked last, after both the axis and the destination are gone, so a record still in the map
    // was released by neither.
    EXPECT_TRUE(g_made.empty());
  }

  // Has to run before the first build in a destination: segs looks records up with at(), which
  // throws for one that capture_create did not make.
  static void hook(RecordingDestination &d) {
    d.rec().table()->CreatePolyline = capture_create;
    d.rec().table()->DestroyPolyline = capture_destroy;
  }

  // Looked up afresh on each call, because a test may assign another object to the variable.
  JIX_HEAPVAR *axis() { return hv_of("axis"); }

  // Builds the axis in dest; the records by kind (kind 0: all in chain order).
  struct Built {
    // The segments are copies and outlive the records. The entry pointers belong to the cache and
    // are good only until the axis is rebuilt or destroyed.
    std::vector<Seg> lines, major, minor;
    JIX_GR_CACHE_ENTRY *first = nullptr, *major_entry = nullptr, *minor_entry = nullptr;
    int chain = 0;
  };
  // Takes six values at a time as one separate segment, so twelve values give two. This reading
  // fits records whose strip flag is 0, not connected polylines.
  static std::vector<Seg> segs(void *rec) {
    std::vector<Seg> out;
    const std::vector<double> &v = g_made.at(rec).v;
    for (size_t i = 0; i + 6 <= v.size(); i += 6)
      out.push_back(Seg{{v[i], v[i + 1], v[i + 2]}, {v[i + 3], v[i + 4], v[i + 5]}});
    return out;
  }
  Built build(RecordingDestination &d) {
    Built b;
    JIX_ERRSTATE es{};
    b.first = JIX_igAxisBuild(axis(), d.object(), hv_of("view"), &b.major_entry, &b.minor_entry, MSG_RET, &es);
    // The chain is linked through owner_link. Major and minor ticks have entries of their own: a
    // plain axis makes three records, yet its chain counts 1.
    for (JIX_GR_CACHE_ENTRY *e = b.first; e; e = static_cast<JIX_GR_CACHE_ENTRY *>(e->owner_link)) {
      ++b.chain;
      std::vector<Seg> s = segs(e->object);
      b.lines.insert(b.lines.end(), s.begin(), s.end());
    }
    if (b.major_entry) b.major = segs(b.major_entry->object);
    if (b.minor_entry) b.minor = segs(b.minor_entry->object);
    return b;
  }
  Built build() { return build(*dest_); }

  // Vertical marks of an X axis at the given x, from y0 to y1.
  static std::vector<Seg> marks(const std::vector<double> &xs, double y0, double y1) {
    std::vector<Seg> out;
    for (double x : xs) out.push_back(Seg{{x, y0, 0}, {x, y1, 0}});
    return out;
  }
  // m ticks cut a step into m + 1 parts: between majors 0 and 2, m = 3 gives 0.5, 1 and 1.5. With
  // fewer than two majors there is no step and the result is empty.
  static std::vector<double> minor_x(const std::vector<double> &majors, int m) {
    std::vector<double> out;
    for (size_t i = 1; i < majors.size(); ++i)
      for (int j = 1; j <= m; ++j) out.push_back(majors[i - 1] + j * (majors[i] - majors[i - 1]) / (m + 1));
    return out;
  }

  std::unique_ptr<RecordingDestination> dest_;
};

TEST_F(AxisDraw, TickDirectionsPlaceTheMarks) {
  // Major marks are 0.2 long and minor ones 0.1 in every direction. Direction 2 centres them on
  // the line, hence -0.1 to 0.1 and -0.05 to 0.05.
  const std::vector<double> majors = {0, 2, 4, 6, 8, 10};
  struct Case {
    int tickdir;
    double lo, hi, minor_lo, minor_hi;
  } cases[] = {{0, 0, 0.2, 0, 0.1}, {1, -0.2, 0, -0.1, 0}, {2, -0.1, 0.1, -0.05, 0.05}};
  for (const Case &c : cases) {
    SCOPED_TRACE("TICKDIR " + std::to_string(c.tickdir));
    run(("axis = obj_new('JIXgrAxis', RANGE=[0, 10], /NOTEXT, TICKDIR=" + std::to_string(c.tickdir) + ")").c_str());
    const Built b = build();
    EXPECT_EQ(b.chain, 1);
    EXPECT_EQ(b.lines, (std::vector<Seg>{{{0, 0, 0}, {10, 0, 0}}}));
    EXPECT_EQ(b.major, marks(majors, c.lo, c.hi));
    EXPECT_EQ(b.minor, marks(minor_x(majors, 3), c.minor_lo, c.minor_hi));
    for (auto &[rec, made] : g_made) {
      EXPECT_EQ(made.strip, 0);  // separate segments
      EXPECT_EQ(made.owns, 1);
    }
    // The next pass assigns a new object to the same variable, so this one has to go while its
    // name still reaches it.
    run("obj_destroy, axis");
  }
}

TEST_F(AxisDraw, ExtendLengthensTheLineAndLocationPlacesIt) {
  run("axis = obj_new('JIXgrAxis', 1, RANGE=[0, 10], /EXTEND, /NOTEXT, LOCATION=[3, 0, 5], MINOR=0)");
  const Built b = build();
  // The line runs along y, a quarter past each end of the range, with x = 3 and z = 5 from
  // LOCATION. The ticks keep to the range: six of them, the second at y = 2.
  EXPECT_EQ(b.lines, (std::vector<Seg>{{{3, -0.25, 5}, {3, 10.25, 5}}}));
  ASSERT_EQ(b.major.size(), 6u);
  EXPECT_EQ(b.major[1], (Seg{{3, 2, 5}, {3.2, 2, 5}}));
  // MINOR=0 gives no entry at all, not an entry with an empty record.
  EXPECT_EQ(b.minor_entry, nullptr);
}

TEST_F(AxisDraw, LogAxisMinorTicksAtWholeMultiples) {
  run("axis = obj_new('JIXgrAxis', RANGE=[1, 1000], /LOG, MINOR=8, /NOTEXT)");
  const Built b = build();
  std::vector<double> want;
  // Positions are base ten logarithms. Eight minor ticks fall on the multiples 2 to 9 of each
  // decade, so 20 is expected at about 1.301, and three decades make 24 marks.
  for (double decade : {1.0, 10.0, 100.0})
    for (int k = 2; k <= 9; ++k) want.push_back(std::log10(k * decade));
  EXPECT_EQ(b.major, marks({0, 1, 2, 3}, 0, 0.2));
  EXPECT_EQ(b.minor, marks(want, 0, 0.1));
}

TEST_F(AxisDraw, MinorTicksWithoutMajorsSplitTheStepRange) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], MAJOR=0, MINOR=4, /NOTEXT)");
  const Built b = build();
  EXPECT_EQ(b.major_entry, nullptr);
  const JIX_GR_AXIS_DATA *a = jix::axis_part(axis());
  std::vector<double> want;
  for (int j = 1; j <= 4; ++j) {
    // With no majors to lie between, four ticks cut the step range into five parts, and those
    // outside the output range are left out.
    const double v = a->steprange[0] + j * (a->steprange[1] - a->steprange[0]) / 5;
    if (v >= a->outrange[0] && v <= a->outrange[1]) want.push_back(v);
  }
  // An empty list would also match an axis that drew no minor ticks, and the comparison below
  // would prove nothing.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(b.minor, marks(want, 0, 0.1));
}

TEST_F(AxisDraw, LayoutsOneAndTwo) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], TICKLAYOUT=1, /NOTEXT)");
  Built b = build();
  EXPECT_EQ(b.first, nullptr);
  EXPECT_EQ(b.major_entry, nullptr);
  EXPECT_EQ(b.minor_entry, nullptr);
  EXPECT_EQ(g_created, 0);
  // Box style, exact: both lines, the two end edges and a separator per tick.
  run("axis->setproperty, TICKLAYOUT=2, /EXACT, MINOR=0");
  b = build();
  ASSERT_GE(b.lines.size(), 2u);
  EXPECT_EQ(b.lines[0], (Seg{{0, 0, 0}, {10, 0, 0}}));
  // The distance of the second line is not fixed by the test; it is read here, and the edges must
  // then reach exactly that far.
  const double far = b.lines[1].p[1];
  EXPECT_EQ(b.lines[1], (Seg{{0, far, 0}, {10, far, 0}}));
  // Two lines, two end edges and six separators for the ticks 0, 2, 4, 6, 8 and 10: ten segments.
  EXPECT_EQ(b.lines.size(), 2u + 2u + 6u);
  EXPECT_EQ(b.lines[2], (Seg{{0, 0, 0}, {0, far, 0}}));
  EXPECT_EQ(b.lines.back(), (Seg{{10, 0, 0}, {10, far, 0}}));
}

TEST_F(AxisDraw, DrawOrderAndLineStyles) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], /NOTEXT, GRIDSTYLE=2, SUBGRIDSTYLE=[1, 'F0F0'x], THICK=3)");
  // Drops the calls recorded so far, leaving those of DRAWSELF alone.
  dest_->rec().clear();
  run("axis->drawself, dest, view");
  const std::vector<std::string> names =
      dest_->rec().names({"PushName", "SetThick", "SetLineStyle", "DrawPolyline", "PopName", "SetAlphaChannel"});
  // Three polylines are drawn under one name and thickness. Each tick style is set just before its
  // polyline and followed by another SetLineStyle, which the values below show to be the return to
  // solid.
  EXPECT_EQ(names,
            (std::vector<std::string>{"PushName", "SetThick", "SetAlphaChannel", "SetLineStyle", "DrawPolyline",
                                      "SetLineStyle", "DrawPolyline", "SetLineStyle", "SetLineStyle", "DrawPolyline",
                                      "SetLineStyle", "SetThick", "PopName", "SetAlphaChannel"}));
  std::vector<double> styles;
  for (const jixtest::DsCall &c : dest_->rec().calls())
    if (std::string(c.name) == "SetLineStyle") styles.push_back(c.args.at(0));
  const double solid = 0x1ffff;
  ASSERT_EQ(styles.size(), 5u);
  EXPECT_EQ(styles[0], solid);
  EXPECT_NE(styles[1], solid);  // GRIDSTYLE 2
  EXPECT_EQ(styles[2], solid);
  // The two elements of SUBGRIDSTYLE arrive as one number, the first above the low 16 bits: 1 *
  // 65536 + 0xF0F0.
  EXPECT_EQ(styles[3], double(0x1F0F0));
  EXPECT_EQ(styles[4], solid);
}

TEST_F(AxisDraw, UnchangedAxisIsNotRebuilt) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], /NOTEXT)");
  const Built first = build();
  // One record each for the line, the major ticks and the minor ticks.
  EXPECT_EQ(g_created, 3);
  const Built again = build();
  EXPECT_EQ(g_created, 3);
  EXPECT_EQ(again.first, first.first);
  EXPECT_EQ(again.major_entry, first.major_entry);
  // A change marks it dirty: the records are made afresh.
  run("axis->setproperty, TICKLEN=0.5");
  const Built changed = build();
  // All three records are made again, although only the tick length changed: 3 + 3 = 6.
  EXPECT_EQ(g_created, 6);
  EXPECT_EQ(changed.major[0], (Seg{{0, 0, 0}, {0, 0.5, 0}}));
}

TEST_F(AxisDraw, DirtyAxisInTwoDestinations) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], /NOTEXT)");
  RecordingDestination other("dest2");
  hook(other);
  build();
  build(other);
  EXPECT_NE(JIX_igSrcDestCacheSeek(other.object(), axis()->hvid, nullptr, nullptr), nullptr);
  run("axis->setproperty, MINOR=1");
  build();
  // The first build after the change destroyed the records in both.
  EXPECT_EQ(JIX_igSrcDestCacheSeek(other.object(), axis()->hvid, nullptr, nullptr), nullptr);
  const Built b = build(other);
  // MINOR=1 puts one tick in each of the five steps between the majors 0 to 10.
  EXPECT_EQ(b.minor.size(), 5u);
  // The second destination is a local that ends with this test, before TearDown destroys the axis,
  // so its records are cleared while it still exists.
  JIX_igSrcDestCacheClear(other.object());
}

TEST_F(AxisDraw, EmptyLabelsKeepPositionsFinite) {
  jixtest::compile_text(
      "function odd_blank, axis, index, value\n"
      "  return, (index mod 2) ? '' : string(value, format='(i0)')\n"
      "end\n");
  dest_->data()->quality = 2;
  // Replaced before the build, which is when the labels are laid out.
  dest_->rec().table()->GetTextDimensions = empty_has_no_extent;
  run("title = obj_new('JIXgrText', 'Title')");
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], TICKFORMAT='odd_blank', TITLE=title)");
  build();
  EXPECT_EQ(run("axis->getproperty, TICKTEXT=tt & tt->getproperty, STRINGS=s & print, s[1] eq '', ' ', s[2]"),
            "   1 4\n");
  // Every label location and the title's stay finite.
  const JIX_GR_AXIS_DATA *a = jix::axis_part(axis());
  JIX_VPTR texts = jix::axis_pointee(a->ticktext);
  ASSERT_NE(texts, nullptr);
  // Returns -1 when the text or its location array is missing, 0 when a coordinate is not finite,
  // and otherwise the number of coordinates, so one comparison checks both presence and
  // finiteness.
  auto finite_locations = [](JIX_HVID text) {
    JIX_HEAPVAR *t = JIX_HeapVarHashFind(text);
    JIX_HEAPVAR *loc = t ? JIX_HeapVarHashFind(jix::gr_text_part(t)->locations) : nullptr;
    if (!loc || !(loc->var.flags & JIX_VAR_ARRAY)) return -1;
    const auto *d = reinterpret_cast<const double *>(loc->var.value.arr->data);
    for (JIX_MEMINT i = 0; i < loc->var.value.arr->n_elts; ++i)
      if (!std::isfinite(d[i])) return 0;
    return static_cast<int>(loc->var.value.arr->n_elts);
  };
  EXPECT_EQ(finite_locations(texts->value.hvid), 18);  // six labels of x, y, z
  EXPECT_EQ(finite_locations(a->title), 3);
  run("obj_destroy, title");
}

TEST_F(AxisDraw, HigherLevelsTakeTheFontOfTheSingleLevelZeroText) {
  run("f = obj_new('JIXgrFont', SIZE=20)");
  run("axis = obj_new('JIXgrAxis', RANGE=[2458850d, 2458924d], TICKUNITS=['Days', 'Months'])");
  run("axis->getproperty, TICKTEXT=t0 & t0->setproperty, FONT=f");
  build();
  const JIX_GR_AXIS_DATA *a = jix::axis_part(axis());
  JIX_MEMINT nrec = 0;
  const JIX_GR_AXIS_LEVEL *recs = jix::axis_levels(a, &nrec);
  // Level 0 keeps its text in the axis part itself, so two units leave one record, and recs[0] is
  // the months.
  ASSERT_EQ(nrec, 1);
  JIX_VPTR texts = jix::axis_pointee(recs[0].ticktext);
  ASSERT_NE(texts, nullptr);
  JIX_HEAPVAR *t1 = JIX_HeapVarHashFind(texts->value.hvid);
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(jix::gr_text_part(t1)->font, hv_of("f")->hvid);
  // The font is counted once more for its new user and outlives the axis.
  run("obj_destroy, axis");
  EXPECT_EQ(run("print, obj_valid(f)"), "   1\n");
  // Leaves a null object in the variable, which TearDown still passes to obj_destroy.
  run("axis = obj_new() & obj_destroy, f");
}

}  // namespace
