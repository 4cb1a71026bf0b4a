// The span writer of software and region fills, seen by a recording device:
// line spans (direction, rotation back, pen joining, z at the ends) through
// the draw slot, pattern rows through the pixels slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dgraphics/raster/fill_span.hpp"
#include "dgraphics/graphics.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Ends are kept in the order they were drawn, so comparing x0 with x1 recovers the direction.
// Initialisers list both points first and both z values last, and equality is exact, floats
// included.
struct Line {
  int x0, y0, x1, y1;
  float z0, z1;
  bool operator==(const Line &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Line &l) {
  return os << "(" << l.x0 << "," << l.y0 << "," << l.z0 << ")-(" << l.x1 << "," << l.y1 << "," << l.z1 << ")";
}

// The attributes and bytes are copies, so a test can check them after the writer has moved on to
// another row.
struct Row {
  int x, y, width, height, write;
  JIX_GR_TV_ATTR tv;
  std::vector<UCHAR> bytes;
};

struct Log {
  std::vector<Line> lines;
  std::vector<Row> rows;
  std::vector<const JIX_GR_ATTR *> attrs;
  bool bad_w = false;
};
// The device slots carry no user data, so the recording functions and the tests meet in this one
// static log. A test that compares counts from zero has to reset it first.
Log &log() {
  static Log l;
  return l;
}

void record_line(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  log().lines.push_back({from->i.x, from->i.y, to->i.x, to->i.y, from->i.z, to->i.z});
  log().attrs.push_back(attr);
  // Once a w other than 1 is seen the flag stays set until the log is replaced.
  log().bad_w |= from->i.w != 1.0f || to->i.w != 1.0f;
}

void record_row(UCHAR *data, int x, int y, int width, int height, int write, JIX_GR_TV_ATTR *tv) {
  // Copies width bytes, a single row whatever the height says; the tests separately require a
  // height of 1.
  log().rows.push_back({x, y, width, height, write, *tv, std::vector<UCHAR>(data, data + width)});
}

// Returns the same static object each time, so a change a test makes to flags or x_size lasts
// beyond that test unless it is undone.
JIX_DEVICE &recorder() {
  static JIX_DEVICE d = [] {
    JIX_DEVICE r{};
    // Static because the device keeps a pointer to it after the lambda returns.
    static char name[] = "SPANREC";
    r.name = JIX_STRING{7, 0, name};
    r.x_size = r.x_vsize = 20;
    r.y_size = r.y_vsize = 10;
    r.n_colors = r.table_size = 256;
    r.fill_dist = 1;
    r.window = -1;
    r.draw = record_line;
    r.pixels = record_row;
    return r;
  }();
  return d;
}

class FillSpan : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(jixtest::add_device_once(recorder()));
    ASSERT_TRUE(JIX_SetPlotSelect("SPANREC", MSG_RET));
    // Cleared after the device is selected, so whatever selection may have drawn is not counted.
    log() = Log{};
    poly_.attr = &attr_;
  }
  void TearDown() override {
    // Undoes the pen flag and the 4000 pixel width that single tests set; this runs even when an
    // assertion ended the test early.
    recorder().flags = 0;
    recorder().x_size = 20;
    JIX_SetPlotSelect("Z", MSG_RET);
    StatementTest::TearDown();
  }
  void lines(int style, float angle = 0, float cos = 0, float sin = 0) {
    poly_.style = style;
    // The slot is stored as a generic function pointer, so the style set above has to match the
    // function's real signature. The same holds in pattern().
    poly_.func = reinterpret_cast<void (*)(void)>(recorder().draw);
    poly_.fill.lines.a.angle = angle;
    poly_.geom.dir.cos = cos;
    poly_.geom.dir.sin = sin;
  }
  // Only the pointer is stored: the vector must hold width * height bytes and stay alive and
  // unresized while spans are written.
  void pattern(std::vector<UCHAR> &bytes, int width, int height) {
    poly_.style = JIX_GR_FILL_PATTERN;
    poly_.func = reinterpret_cast<void (*)(void)>(recorder().pixels);
    poly_.fill.pattern = bytes.data();
    poly_.geom.size.width = width;
    poly_.geom.size.height = height;
  }
  // Each drawn line's direction: +1 left to right, -1 right to left.
  static std::vector<int> directions() {
    std::vector<int> out;
    // A span one pixel wide or a vertical line counts as -1, so use this on wider level spans.
    for (const Line &l : log().lines) out.push_back(l.x1 > l.x0 ? 1 : -1);
    return out;
  }
  JIX_GR_ATTR attr_{};
  JIX_GR_POLY_ATTR poly_{};
};

TEST_F(FillSpan, SolidSpansAlternateDirection) {
  lines(JIX_GR_FILL_SOLID);
  jix::gr_fill_span_begin();
  for (int y = 0; y < 4; ++y) jix::gr_fill_span(2, 9, y, &poly_);
  ASSERT_EQ(log().lines.size(), 4u);
  // Which way the first span runs is left open; just the alternation after it is fixed.
  int first = directions()[0];
  EXPECT_EQ(directions(), (std::vector<int>{first, -first, first, -first}));
  for (int y = 0; y < 4; ++y) {
    const Line &l = log().lines[y];
    EXPECT_EQ(std::min(l.x0, l.x1), 2);
    EXPECT_EQ(std::max(l.x0, l.x1), 9);
    EXPECT_EQ(l.y0, y);
    EXPECT_EQ(l.y1, y);
    EXPECT_EQ(l.z0, 0.0f);
    EXPECT_EQ(l.z1, 0.0f);
    EXPECT_EQ(log().attrs[y], &attr_);
  }
  EXPECT_FALSE(log().bad_w);
}

Line reversed(const Line &l) { return {l.x1, l.y1, l.x0, l.y0, l.z1, l.z0}; }

// The drawn line in want's order when it is want drawn the other way.
Line as_wanted(const Line &got, const Line &want) { return reversed(got) == want ? want : got; }

TEST_F(FillSpan, AngledLineSpansComeBackRotated) {
  // Back: x = round(x' cos - y' sin), y = round(x' sin + y' cos), halves away
  // from zero.
  struct Case {
    // The 0.7 cases use a cos and sin that do not belong to that angle: the turn must come from
    // the stored direction, while the angle decides whether to turn at all. With 0.5 and 0.5, the
    // point (1, 2) gives x = 0.5 - 1 = -0.5 and y = 0.5 + 1 = 1.5, hence (-1, 2).
    float angle, cos, sin;
    int x_left, x_right, y;
    Line want;  // left end first
  } cases[] = {
      {1.5707964f, 0.0f, 1.0f, 2, 7, 3, {-3, 2, -3, 7, 0, 0}},  // a quarter turn
      {0.7f, 0.5f, 0.5f, -3, 3, 0, {-2, -2, 2, 2, 0, 0}},       // -1.5 -> -2, 1.5 -> 2
      {0.7f, 0.5f, 0.5f, 1, 5, 2, {-1, 2, 2, 4, 0, 0}},         // -0.5 -> -1, 3.5 -> 4
      {0.0f, 0.5f, 0.5f, 1, 5, 2, {1, 2, 5, 2, 0, 0}},          // no angle: not turned
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "span " << c.x_left << ".." << c.x_right << " on " << c.y);
    log() = Log{};
    lines(JIX_GR_FILL_LINES, c.angle, c.cos, c.sin);
    jix::gr_fill_span_begin();
    jix::gr_fill_span(c.x_left, c.x_right, c.y, &poly_);
    ASSERT_EQ(log().lines.size(), 1u);
    EXPECT_EQ(as_wanted(log().lines[0], c.want), c.want);
  }
}

TEST_F(FillSpan, PenDeviceJoinsSolidSpans) {
  recorder().flags = JIX_D_PEN;
  lines(JIX_GR_FILL_SOLID);
  jix::gr_fill_span_begin();
  // The spans shrink, so each join also moves sideways. If the first runs left to right it ends at
  // (9, 0), the join goes to (8, 1), the second runs back to (3, 1) and the next join goes to (4,
  // 2).
  jix::gr_fill_span(2, 9, 0, &poly_);
  jix::gr_fill_span(3, 8, 1, &poly_);
  jix::gr_fill_span(4, 7, 2, &poly_);
  const std::vector<Line> &l = log().lines;
  ASSERT_EQ(l.size(), 5u);
  // span, join, span, join, span: the pen never leaves the paper.
  for (size_t i = 1; i < l.size(); ++i) {
    EXPECT_EQ(l[i].x0, l[i - 1].x1) << i;
    EXPECT_EQ(l[i].y0, l[i - 1].y1) << i;
  }
  EXPECT_EQ(l[1].y0, 0);
  EXPECT_EQ(l[1].y1, 1);
  EXPECT_EQ(l[3].y0, 1);
  EXPECT_EQ(l[3].y1, 2);
  EXPECT_NE(directions()[0], directions()[2]);
  // A new fill starts without a join.
  jix::gr_fill_span_begin();
  jix::gr_fill_span(0, 5, 7, &poly_);
  EXPECT_EQ(log().lines.size(), 6u);
  // Line fills and other devices are not joined.
  lines(JIX_GR_FILL_LINES);
  // No new fill is begun here, so the solid span just drawn must not be joined to a line fill
  // either.
  jix::gr_fill_span(0, 5, 8, &poly_);
  jix::gr_fill_span(0, 5, 9, &poly_);
  EXPECT_EQ(log().lines.size(), 8u);
  recorder().flags = 0;
  lines(JIX_GR_FILL_SOLID);
  jix::gr_fill_span_begin();
  jix::gr_fill_span(0, 5, 8, &poly_);
  jix::gr_fill_span(0, 5, 9, &poly_);
  EXPECT_EQ(log().lines.size(), 10u);
}

// The bytes a pattern row must carry: pixel i is pattern byte
// (y mod h) * w + (left + i) mod w.
std::vector<UCHAR> expected_row(const std::vector<UCHAR> &pat, int w, int h, int left, int y, int count) {
  std::vector<UCHAR> out;
  // Needs left and y at zero or above, since % of a negative would index before the pattern. For
  // the 3 x 2 pattern, left 4 and y 3 start at row 1, column 1: 21, 22, 20 and so on.
  for (int i = 0; i < count; ++i) out.push_back(pat[(y % h) * w + (left + i) % w]);
  return out;
}

TEST_F(FillSpan, PatternRowsAreClampedToTheDevice) {
  std::vector<UCHAR> pat = {10, 11, 12, 20, 21, 22};  // 3 x 2
  struct Case {
    int x_left, x_right, y;
    int want_left, want_count;  // count 0: nothing written
  } cases[] = {
      {4, 9, 3, 4, 6},  {-5, 25, 0, 0, 20}, {17, 40, 9, 17, 3}, {0, 0, 5, 0, 1},
      {3, 8, -1, 0, 0}, {3, 8, 10, 0, 0},   {20, 30, 2, 0, 0},  {-9, -1, 2, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "span " << c.x_left << ".." << c.x_right << " on " << c.y);
    log() = Log{};
    pattern(pat, 3, 2);
    jix::gr_fill_span(c.x_left, c.x_right, c.y, &poly_);
    if (c.want_count == 0) {
      EXPECT_TRUE(log().rows.empty());
      continue;
    }
    ASSERT_EQ(log().rows.size(), 1u);
    const Row &r = log().rows[0];
    // The pattern is anchored to device column 0, not to the span's start, so a span from -5
    // begins at column 0 with the first pattern byte.
    EXPECT_EQ(r.x, c.want_left);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.want_count);
    EXPECT_EQ(r.height, 1);
    EXPECT_EQ(r.write, 1);
    EXPECT_EQ(r.tv.true_, 0);
    EXPECT_EQ(r.tv.pixel_stride, 1);
    EXPECT_EQ(r.tv.line_stride, c.want_count);
    EXPECT_EQ(r.tv.temporary, 0);
    EXPECT_EQ(r.bytes, expected_row(pat, 3, 2, c.want_left, c.y, c.want_count));
  }
  EXPECT_TRUE(log().lines.empty());
}

TEST_F(FillSpan, WidePatternSpansArriveInPiecesThatCoverThem) {
  recorder().x_size = 4000;
  std::vector<UCHAR> pat(7 * 3);
  for (size_t i = 0; i < pat.size(); ++i) pat[i] = static_cast<UCHAR>(i * 5 + 1);
  struct Case {
    // The last two cases straddle the piece limit: 1200 pixels fit one row, 1201 need at least
    // two.
    int x_left, x_right, want_left, want_right;
  } cases[] = {{500, 3499, 500, 3499}, {-100, 5000, 0, 3999}, {0, 1199, 0, 1199}, {0, 1200, 0, 1200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "span " << c.x_left << ".." << c.x_right);
    log() = Log{};
    pattern(pat, 7, 3);
    jix::gr_fill_span(c.x_left, c.x_right, 4, &poly_);
    ASSERT_FALSE(log().rows.empty());
    int next = c.want_left;
    for (const Row &r : log().rows) {
      EXPECT_LE(r.width, 1200);
      EXPECT_GT(r.width, 0);
      EXPECT_EQ(r.x, next);
      EXPECT_EQ(r.y, 4);
      EXPECT_EQ(r.tv.line_stride, r.width);
      // 1200 is not a multiple of 7, so a full piece that restarted the pattern instead of
      // continuing it would fail here.
      EXPECT_EQ(r.bytes, expected_row(pat, 7, 3, r.x, 4, r.width));
      next = r.x + r.width;
    }
    // Together with the x check in the loop this rules out gaps, overlaps and a short or long end.
    EXPECT_EQ(next, c.want_right + 1);
  }
}

TEST_F(FillSpan, RegionCallbackCarriesZAndStopsOnStatus) {
  lines(JIX_GR_FILL_SOLID);
  jix::gr_fill_span_begin();
  // A negative status is handed back unchanged and nothing is drawn.
  EXPECT_EQ(JIX_GrRoiSpanCallback(1, 6, 0.25f, 0.75f, 2, &poly_, -1), -1);
  EXPECT_TRUE(log().lines.empty());
  JIX_GrRoiSpanCallback(1, 6, 0.25f, 0.75f, 2, &poly_, 1);
  JIX_GrRoiSpanCallback(2, 5, -1.0f, 3.0f, 3, &poly_, 1);
  ASSERT_EQ(log().lines.size(), 2u);
  EXPECT_NE(directions()[0], directions()[1]);
  // Each z stays with its end, whichever way the span is drawn.
  for (size_t i = 0; i < 2; ++i) {
    const Line &l = log().lines[i];
    Line left_first = l.x0 < l.x1 ? l : reversed(l);
    EXPECT_EQ(left_first, i == 0 ? (Line{1, 2, 6, 2, 0.25f, 0.75f}) : (Line{2, 3, 5, 3, -1.0f, 3.0f}));
  }
  // Patterns go through the pixels slot as the software fill writes them.
  std::vector<UCHAR> pat = {1, 2, 3, 4};
  pattern(pat, 2, 2);
  JIX_GrRoiSpanCallback(-4, 3, 0, 0, 1, &poly_, 1);
  JIX_GrRoiSpanCallback(-4, 3, 0, 0, 12, &poly_, 1);
  ASSERT_EQ(log().rows.size(), 1u);
  EXPECT_EQ(log().rows[0].x, 0);
  EXPECT_EQ(log().rows[0].bytes, (std::vector<UCHAR>{3, 4, 3, 4}));
}

}  // namespace
