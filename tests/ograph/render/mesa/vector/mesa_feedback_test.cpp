// Feedback capture and primitive keys: the buffer's exact fill and overflow
// through slots 125 and 126 in a real feedback context, and the keys of
// hand-made feedback streams (joined lines, depth sorting inside views and
// between barriers, polygons that are not triangles, unmarked texts and
// images, malformed streams).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "support/vector_fixture.hpp"

namespace {

// Checks feedback capture with real GL drawing between BeginFeedback and EndFeedback, and key
// building with float streams that Stream assembles and makeFeedbackKeys reads. The stream tests
// append entries in drawing order, then compare the keys' count, depth, entry or sequence with
// what the stream implies. Sorting and record lookup also depend on the context's vector state, so
// those tests set its flags and handle table before they build keys. Real capture runs in the
// order begin, draw, end, and the drawing is repeated when end returns 0.
class MesaFeedback : public jixtest::VectorTest {};

// A hand-made feedback stream of an RGB destination (vertex size 7).
struct Stream {
  std::vector<float> f;
  // Appends exactly 7 floats, the position and then four ones. The entry sizes follow from this: a
  // line takes 1 + 2 * 7 = 15 floats, a triangle 2 + 3 * 7 = 23.
  void vertex(float x, float y, float z) { f.insert(f.end(), {x, y, z, 1, 1, 1, 1}); }
  Stream &line(float x0, float y0, float z0, float x1, float y1, float z1, bool reset = false) {
    f.push_back(reset ? GL_LINE_RESET_TOKEN : GL_LINE_TOKEN);
    vertex(x0, y0, z0);
    vertex(x1, y1, z1);
    return *this;
  }
  Stream &triangle(float z, float x = 0) {
    f.insert(f.end(), {static_cast<float>(GL_POLYGON_TOKEN), 3});
    vertex(x, 0, z);
    vertex(x + 1, 0, z);
    vertex(x, 1, z);
    return *this;
  }
  // Vertex i lies at (i, i * i), so no two vertices coincide and a test can tell from x and y
  // which one ended up in a key.
  Stream &polygon(int n, float z) {
    f.insert(f.end(), {static_cast<float>(GL_POLYGON_TOKEN), static_cast<float>(n)});
    for (int i = 0; i < n; ++i) vertex(static_cast<float>(i), static_cast<float>(i * i), z);
    return *this;
  }
  // A pass-through entry carries a single float, so the code and its values each need a token of
  // their own. A marker with four values, such as the one view() writes, is five entries or 10
  // floats, and a reader must take the values together with the code.
  Stream &marker(int code, std::initializer_list<float> values = {}) {
    f.insert(f.end(), {static_cast<float>(GL_PASS_THROUGH_TOKEN), static_cast<float>(code)});
    for (float v : values) f.insert(f.end(), {static_cast<float>(GL_PASS_THROUGH_TOKEN), v});
    return *this;
  }
  Stream &view(float w = 10) { return marker(JIX_DS_MARK_BEGIN_VIEW, {0, 0, w, 10}); }
  Stream &end_view() { return marker(JIX_DS_MARK_END_VIEW); }
  // The marker has to follow the pixel token's vertex directly; its value is the index of the
  // image's record in the context's handle table.
  Stream &pixels(float z, float index) {
    f.push_back(GL_DRAW_PIXEL_TOKEN);
    vertex(0, 0, z);
    return marker(JIX_DS_MARK_IMAGE, {index});
  }
  Stream &bitmap(float z, float index) {
    f.push_back(GL_BITMAP_TOKEN);
    vertex(0, 0, z);
    return marker(JIX_DS_MARK_TEXT, {index});
  }
};

// The sequence numbers of the keys, in their order.
std::vector<int> order(const jix::FeedbackKeys *k) {
  std::vector<int> out;
  if (k)
    for (int32_t i = 0; i < k->count; ++i) out.push_back(k->keys[static_cast<size_t>(i)].sequence);
  return out;
}

TEST_F(MesaFeedback, ExactFillDoesNotOverflowAndOneValueMoreDrawsAgainWithALargerBuffer) {
  ctx()->vector.flags = JIX_DS_VECTOR_F_PDF;  // no writer: only the capture is checked
  JIX_DS_TABLE *t = ctx()->table;
  JIX_LONG rect[4] = {0, 0, kWidth, kHeight};
  // A pass-through entry is two floats.
  ASSERT_EQ(t->BeginFeedback(ctx(), MSG_RET, nullptr), 1);
  // 32768 entries of two floats make 65536 floats, exactly the size the buffer starts with.
  for (int i = 0; i < 65536 / 2; ++i) glPassThrough(1.0f);
  EXPECT_EQ(t->EndFeedback(ctx(), rect, MSG_RET, nullptr), 1);

  ASSERT_EQ(t->BeginFeedback(ctx(), MSG_RET, nullptr), 1);
  // One entry more needs 65538 floats, which no longer fit. EndFeedback then returns 0, grows the
  // size to 3 * 65536 = 196608 and stays in feedback mode, so the caller must issue the same
  // drawing again before it ends the capture a second time.
  for (int i = 0; i < 65536 / 2 + 1; ++i) glPassThrough(1.0f);
  EXPECT_EQ(t->EndFeedback(ctx(), rect, MSG_RET, nullptr), 0);
  EXPECT_EQ(ctx()->vector.feedback_size, 196608);
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_FEEDBACK);
  for (int i = 0; i < 65536 / 2 + 1; ++i) glPassThrough(1.0f);
  EXPECT_EQ(t->EndFeedback(ctx(), rect, MSG_RET, nullptr), 1);
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  EXPECT_EQ(ctx()->feedback_buffer, nullptr);

  // The next begin starts small again.
  ASSERT_EQ(t->BeginFeedback(ctx(), MSG_RET, nullptr), 1);
  EXPECT_EQ(ctx()->vector.feedback_size, 65536);
  JIX_ERRSTATE es{};
  // The refused begin leaves the running capture alone, which is why the EndFeedback below still
  // succeeds.
  EXPECT_EQ(t->BeginFeedback(ctx(), MSG_SUPPRESS, &es), 0);  // already on
  EXPECT_EQ(es.global_code, JIX_M_INTERR);
  EXPECT_EQ(t->EndFeedback(ctx(), rect, MSG_RET, nullptr), 1);
}

TEST_F(MesaFeedback, JoinedSegmentsAreOneKeyAndALineResetStartsAnother) {
  Stream joined;
  joined.line(0, 0, 0.1f, 5, 5, 0.2f).line(5, 5, 0.2f, 9, 1, 0.6f);
  auto keys = makeFeedbackKeys(ctx(), joined.f.data(), static_cast<JIX_LONG>(joined.f.size()), MSG_RET, nullptr);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->count, 1);
  EXPECT_EQ(keys->keys[0].segments, 2);
  // The shared point (5, 5) counts once: the mean is taken over three points, 0.9 / 3 = 0.3, not
  // over the four vertices in the stream.
  EXPECT_FLOAT_EQ(keys->keys[0].depth, (0.1f + 0.2f + 0.6f) / 3);

  Stream reset;
  // Same coordinates as before; only the reset token on the second line keeps the two segments
  // from being joined.
  reset.line(0, 0, 0.1f, 5, 5, 0.2f).line(5, 5, 0.2f, 9, 1, 0.6f, true);
  keys = makeFeedbackKeys(ctx(), reset.f.data(), static_cast<JIX_LONG>(reset.f.size()), MSG_RET, nullptr);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->count, 2);

  Stream apart;  // the next line starts elsewhere
  apart.line(0, 0, 0, 5, 5, 0).line(6, 5, 0, 9, 1, 0);
  keys = makeFeedbackKeys(ctx(), apart.f.data(), static_cast<JIX_LONG>(apart.f.size()), MSG_RET, nullptr);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->count, 2);
}

TEST_F(MesaFeedback, SortingInsideViewsFollowsDepthAndTheDepthFunction) {
  struct Case {
    const char *name;
    JIX_ULONG flags;
    Stream stream;
    // Sequence numbers count keys, not stream entries. The view's begin and end markers have keys,
    // but the depth function marker has none: in the equal depth streams the view is 0, the
    // triangles are 1 and 2, and the end is 3.
    std::vector<int> expected;
  };
  auto equal_depth = [](int func) {
    Stream s;
    s.view().marker(JIX_DS_MARK_DEPTH_FUNC, {static_cast<float>(func)}).triangle(0.5f).triangle(0.5f).end_view();
    return s;
  };
  Stream by_depth;
  // The triangles get sequences 1, 2 and 3 with depths 0.1, 0.9 and 0.5. Drawing the farthest
  // first gives 2, 3, 1 between the fixed view markers 0 and 4.
  by_depth.view().triangle(0.1f).triangle(0.9f).triangle(0.5f).end_view();
  Stream outside;  // before the first view and after its end
  outside.triangle(0.1f).triangle(0.9f).view().triangle(0.1f).triangle(0.9f).end_view().triangle(0.1f).triangle(
      0.9f);
  Stream open_only;  // a view never closed is not sorted
  open_only.view().triangle(0.1f).triangle(0.9f);
  Stream width_704;  // a viewport 704 wide is a value, not a second view
  width_704.view(704).triangle(0.1f).triangle(0.9f).end_view();
  const Case cases[] = {
      {"greater depth first", JIX_DS_VECTOR_F_SORT, by_depth, {0, 2, 3, 1, 4}},
      {"no sort flag", 0, by_depth, {0, 1, 2, 3, 4}},
      {"equal depth, GL_LESS: later first", JIX_DS_VECTOR_F_SORT, equal_depth(GL_LESS), {0, 2, 1, 3}},
      {"equal depth, GL_LEQUAL: order kept", JIX_DS_VECTOR_F_SORT, equal_depth(GL_LEQUAL), {0, 1, 2, 3}},
      {"keys outside views", JIX_DS_VECTOR_F_SORT, outside, {0, 1, 2, 4, 3, 5, 6, 7}},
      {"no closed view", JIX_DS_VECTOR_F_SORT, open_only, {0, 1, 2}},
      {"marker values", JIX_DS_VECTOR_F_SORT, width_704, {0, 2, 1, 3}},
  };
  for (const Case &c : cases) {
    ctx()->vector.flags = c.flags;
    auto keys =
        makeFeedbackKeys(ctx(), c.stream.f.data(), static_cast<JIX_LONG>(c.stream.f.size()), MSG_RET, nullptr);
    EXPECT_EQ(order(keys.get()), c.expected) << c.name;
  }
}

TEST_F(MesaFeedback, AnImageWithoutDepthTestIsABarrierBetweenSortedGroups) {
  JIX_GR_IMAGE_CACHE *flat = image(GL_RGB, 1, 1, {1, 2, 3}, 1, 1, 0);
  JIX_GR_IMAGE_CACHE *deep = image(GL_RGB, 1, 1, {1, 2, 3}, 1, 1, 1);
  // The pixel entries' marker values index this table: 0 picks the image without depth test, 1 the
  // one with it. It must be filled before the keys are built, since the sort order depends on the
  // record.
  ctx()->vector.texts = static_cast<void **>(JIX_MemAlloc(2 * sizeof(void *), "Cache Handles", MSG_RET));
  ctx()->vector.texts[0] = flat;
  ctx()->vector.texts[1] = deep;
  ctx()->vector.n_texts = ctx()->vector.texts_capacity = 2;
  ctx()->vector.flags = JIX_DS_VECTOR_F_SORT;
  Stream s;
  s.view().triangle(0.1f).triangle(0.9f).pixels(0.0f, 0).triangle(0.2f).triangle(0.8f).end_view();
  auto keys = makeFeedbackKeys(ctx(), s.f.data(), static_cast<JIX_LONG>(s.f.size()), MSG_RET, nullptr);
  // The image is key 3 and keeps its place although its depth is 0. Keys 1 and 2 are sorted before
  // it and 4 and 5 after it, so 0.8 does not move ahead of 0.1.
  EXPECT_EQ(order(keys.get()), (std::vector<int>{0, 2, 1, 3, 5, 4, 6}));

  // With its depth test the image sorts with the rest (its depth 0.5).
  Stream d;
  d.view().triangle(0.1f).triangle(0.9f).pixels(0.5f, 1).triangle(0.2f).triangle(0.8f).end_view();
  keys = makeFeedbackKeys(ctx(), d.f.data(), static_cast<JIX_LONG>(d.f.size()), MSG_RET, nullptr);
  // Without a barrier the five keys form one group with depths 0.9, 0.8, 0.5, 0.2, 0.1, hence 2,
  // 5, 3, 4, 1.
  EXPECT_EQ(order(keys.get()), (std::vector<int>{0, 2, 5, 3, 4, 1, 6}));
  JIX_MemFree(ctx()->vector.texts, "Cache Handles", MSG_RET);
  ctx()->vector.texts = nullptr;
  ctx()->vector.n_texts = ctx()->vector.texts_capacity = 0;
}

TEST_F(MesaFeedback, APolygonOfMoreVerticesBecomesATriangleFanAndPrintsANote) {
  Stream s;
  s.polygon(5, 0.3f).triangle(0.1f).polygon(2, 0.2f);
  JIX_ERRSTATE es{};
  auto keys = makeFeedbackKeys(ctx(), s.f.data(), static_cast<JIX_LONG>(s.f.size()), MSG_SUPPRESS, &es);
  // The odd vertex count is only reported in the printed output; it must not count as an error.
  EXPECT_EQ(es.global_code, 0);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->count, 4);  // three of the fan, the triangle; two vertices make none
  EXPECT_NE(jixtest::captured().find("Unexpected vertex count"), std::string::npos) << jixtest::captured();
  // Fan triangle t has the vertices 0, t + 1, t + 2 of the polygon.
  for (int t = 0; t < 3; ++t) {
    // A fan key's entry reads like an ordinary triangle: token, count 3, then vertices of 7
    // floats. Index 2 + 7 is the second vertex's x, and 3 + 14 the third vertex's y.
    const float *e = keys->keys[static_cast<size_t>(t)].entry;
    EXPECT_EQ(e[0], GL_POLYGON_TOKEN);
    EXPECT_EQ(e[1], 3);
    EXPECT_EQ(e[2], 0);
    EXPECT_EQ(e[2 + 7], t + 1);
    EXPECT_EQ(e[2 + 14], t + 2);
    EXPECT_EQ(e[3 + 14], (t + 2) * (t + 2));
    EXPECT_FLOAT_EQ(keys->keys[static_cast<size_t>(t)].depth, 0.3f);
  }
}

TEST_F(MesaFeedback, TextsAndImagesWithoutTheirMarkerMakeNoKey) {
  Stream s;
  s.f.push_back(GL_BITMAP_TOKEN);  // its marker never came (the handle table could not grow)
  s.vertex(1, 1, 0);
  s.triangle(0.5f);
  s.pixels(0.2f, 0);
  // Nothing follows this entry, so looking for its marker must stop at the end of the stream.
  s.f.push_back(GL_DRAW_PIXEL_TOKEN);  // last entry, unmarked
  s.vertex(1, 1, 0);
  auto keys = makeFeedbackKeys(ctx(), s.f.data(), static_cast<JIX_LONG>(s.f.size()), MSG_RET, nullptr);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->count, 2);
  EXPECT_EQ(keys->keys[0].entry[0], GL_POLYGON_TOKEN);
  EXPECT_EQ(keys->keys[1].entry[0], GL_DRAW_PIXEL_TOKEN);
  // Its marker names no record of the (empty) handle table.
  EXPECT_EQ(jix::feedback_record(ctx(), keys->keys[1]), nullptr);
}

TEST_F(MesaFeedback, MalformedStreamsStopWithAnInternalError) {
  struct Case {
    const char *name;
    std::vector<float> f;
    int keys;
  };
  Stream good;
  good.triangle(0.5f);
  std::vector<float> bad_token = good.f;
  bad_token.push_back(42.0f);
  std::vector<float> cut = good.f;  // a line entry cut short by the count
  // A line entry needs 15 floats, but only 3 are left here.
  cut.insert(cut.end(), {static_cast<float>(GL_LINE_TOKEN), 1, 2});
  const Case cases[] = {{"unknown token", bad_token, 1}, {"entry cut short", cut, 1}};
  for (const Case &c : cases) {
    JIX_ERRSTATE es{};
    auto keys = makeFeedbackKeys(ctx(), c.f.data(), static_cast<JIX_LONG>(c.f.size()), MSG_SUPPRESS, &es);
    EXPECT_EQ(es.global_code, JIX_M_INTERR) << c.name;
    ASSERT_TRUE(keys) << c.name;
    // The triangle read before the bad entry keeps its key, so an error still comes with a usable
    // partial result.
    EXPECT_EQ(keys->count, c.keys) << c.name;
  }
  Stream empty;
  EXPECT_FALSE(makeFeedbackKeys(ctx(), empty.f.data(), 0, MSG_RET, nullptr));
}

TEST_F(MesaFeedback, RealLinesAndTrianglesComeBackAsKeysWithTheirMarkers) {
  ctx()->vector.flags = JIX_DS_VECTOR_F_PDF;
  JIX_DS_TABLE *t = ctx()->table;
  ASSERT_EQ(t->BeginFeedback(ctx(), MSG_RET, nullptr), 1);
  marker(JIX_DS_MARK_THICK, {3});
  glBegin(GL_LINE_STRIP);
  glVertex2f(10, 10);
  glVertex2f(50, 10);
  glVertex2f(50, 60);
  glEnd();
  glBegin(GL_QUADS);
  glVertex2f(100, 10);
  glVertex2f(150, 10);
  glVertex2f(150, 60);
  glVertex2f(100, 60);
  glEnd();
  // Leaving feedback mode returns the number of floats captured, which is the length the key
  // builder needs. The buffer must be read before EndFeedback, which clears the context's pointer
  // to it.
  GLint n = glRenderMode(GL_RENDER);
  ASSERT_GT(n, 0);
  auto keys = makeFeedbackKeys(ctx(), static_cast<float *>(ctx()->feedback_buffer), n, MSG_RET, nullptr);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->count, 3);  // the strip, two triangles of the quad
  // The strip's two segments share (50, 10) and so merge into one key. The thickness marker makes
  // no key itself but sets that key's width.
  EXPECT_EQ(keys->keys[0].segments, 2);
  EXPECT_EQ(keys->keys[0].width, 3.0f);
  EXPECT_EQ(keys->keys[1].entry[0], GL_POLYGON_TOKEN);
  // Feedback mode is switched on again because EndFeedback expects to be the one that ends it.
  glRenderMode(GL_FEEDBACK);
  JIX_LONG rect[4] = {0, 0, kWidth, kHeight};
  EXPECT_EQ(t->EndFeedback(ctx(), rect, MSG_RET, nullptr), 1);
}

}  // namespace
