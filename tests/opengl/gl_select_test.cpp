// Selection: the hit list from hand-made hit records (a dispatch table whose
// render mode answers the test's hit count over the buffer the driver
// handed it), and a real selection pass on the EGL binding that picks a
// drawn triangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

// The selection entry points of a renderer whose selection pass ends with
// the test's records in the buffer and the test's hit count.
class HitRecords {
 public:
  explicit HitRecords(std::vector<GLuint> records, GLint hits) {
    self() = this;
    records_ = std::move(records);
    hits_ = hits;
    table_ = gl();
    table_.SelectBuffer = [](GLsizei, GLuint *buf) { self()->buffer_ = buf; };
    table_.RenderMode = [](GLenum mode) -> GLint {
      HitRecords *r = self();
      r->modes.push_back(mode);
      if (mode != GL_RENDER || !r->buffer_) return 0;
      if (!r->records_.empty()) std::memcpy(r->buffer_, r->records_.data(), r->records_.size() * sizeof(GLuint));
      return r->hits_;
    };
    previous_ = jix::gl::set_dispatch(&table_);
  }
  ~HitRecords() {
    jix::gl::set_dispatch(previous_);
    self() = nullptr;
  }
  std::vector<GLenum> modes;

 private:
  static HitRecords *&self() {
    static HitRecords *r = nullptr;
    return r;
  }
  std::vector<GLuint> records_;
  GLint hits_ = 0;
  GLuint *buffer_ = nullptr;
  JIX_GL_DISPATCH table_{};
  JIX_GL_DISPATCH *previous_ = nullptr;
};

struct Result {
  std::vector<GLuint> names;
  std::vector<GLuint> path;
  bool null = true;
};

class GlSelect : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(64, 64);
    ctx_ = &c_->ds;
  }
  // A pass over records with the given hit count.
  Result pick(std::vector<GLuint> records, GLint hits, int prefer_later = 0, std::vector<GLenum> *modes = nullptr) {
    HitRecords r(std::move(records), hits);
    EXPECT_EQ(JIX_GLBeginSelect(ctx_, MSG_RET, nullptr), 1);
    Result out = collect(prefer_later);
    JIX_GLEndSelect(ctx_, MSG_RET, nullptr);
    EXPECT_EQ(ctx_->selection_buffer, nullptr);
    if (modes) *modes = r.modes;
    return out;
  }
  Result collect(int prefer_later) {
    Result out;
    JIX_LONG count = -1;
    JIX_LONG path_count = -1;
    void *path = reinterpret_cast<void *>(1);
    JIX_ERRSTATE es{};
    auto *names =
        static_cast<GLuint *>(JIX_GLGetSelection(ctx_, &count, &path, &path_count, prefer_later, MSG_RET, &es));
    out.null = names == nullptr;
    if (names)
      out.names.assign(names, names + count);
    else
      EXPECT_EQ(count, 0);
    if (path)
      out.path.assign(static_cast<GLuint *>(path), static_cast<GLuint *>(path) + path_count);
    else
      EXPECT_EQ(path_count, 0);
    JIX_MemFree(names, "GL Select Buffer return", MSG_RET);
    JIX_MemFree(path, "GL SubSelection buffer", MSG_RET);
    return out;
  }
  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
};

using Names = std::vector<GLuint>;

TEST_F(GlSelect, NoHitsGiveNullAndLeaveRenderMode) {
  std::vector<GLenum> modes;
  const Result r = pick({}, 0, 0, &modes);
  EXPECT_TRUE(r.null);
  // Select, then render to read the hits, and nothing more until the end.
  EXPECT_EQ(modes, (std::vector<GLenum>{GL_SELECT, GL_RENDER, GL_RENDER}));
}

TEST_F(GlSelect, HitsAreDistinctFirstNamesNearestFirst) {
  struct Case {
    const char *what;
    std::vector<GLuint> records;
    GLint hits;
    int prefer_later;
    Names names;
    Names path;
  };
  const Case cases[] = {
      {"one name at 300 and 100", {1, 300, 400, 5, 1, 100, 200, 5}, 2, 0, {5}, {}},
      {"sorted by depth", {1, 900, 900, 3, 1, 100, 100, 4, 1, 500, 500, 2}, 3, 0, {4, 2, 3}, {}},
      // Ties: the first record in buffer order, or the last with prefer_later.
      {"tie, first wins", {2, 100, 100, 1, 8, 2, 100, 100, 2, 9}, 2, 0, {1, 2}, {8}},
      {"tie, later wins", {2, 100, 100, 1, 8, 2, 100, 100, 2, 9}, 2, 1, {2, 1}, {9}},
      {"path below the nearest", {1, 50, 50, 3, 3, 10, 10, 7, 12, 15}, 2, 0, {7, 3}, {12, 15}},
      // Depths are unsigned: 0x80000000 is far, not negative.
      {"unsigned depths", {1, 0x80000000u, 0x80000000u, 1, 1, 5, 5, 2}, 2, 0, {2, 1}, {}},
      // A hit without names (empty name stack) names nothing.
      {"record without names", {0, 1, 1, 1, 500, 500, 6}, 2, 0, {6}, {}},
  };
  for (const Case &k : cases) {
    const Result r = pick(k.records, k.hits, k.prefer_later);
    EXPECT_FALSE(r.null) << k.what;
    EXPECT_EQ(r.names, k.names) << k.what;
    EXPECT_EQ(r.path, k.path) << k.what;
  }
}

TEST_F(GlSelect, AnOverflowedPassUsesOnlyCompleteRecords) {
  // 511 records of one name (2044 words), then one of 3 names that would
  // end past the 2048 words.
  std::vector<GLuint> records;
  for (GLuint i = 0; i < 511; ++i) records.insert(records.end(), {1, 1000 - i, 1000, i + 1});
  records.insert(records.end(), {3, 1, 1, 99});
  const Result r = pick(records, -1);
  ASSERT_EQ(r.names.size(), 511u);
  EXPECT_EQ(r.names.front(), 511u);  // the nearest of the complete ones
  EXPECT_EQ(r.names.back(), 1u);
}

// A record that claims more names than the buffer holds is never read, nor
// any after it, whatever hit count the library gave.
TEST_F(GlSelect, RecordsRunningPastTheBufferAreCut) {
  // One record filling the 2048 words exactly: 2045 names.
  std::vector<GLuint> full = {2045, 1, 1, 9};
  for (GLuint i = 0; i < 2044; ++i) full.push_back(100 + i);
  const Result whole = pick(full, 1);
  EXPECT_EQ(whole.names, (Names{9}));
  ASSERT_EQ(whole.path.size(), 2044u);
  EXPECT_EQ(whole.path.back(), 2143u);
  struct Case {
    const char *what;
    std::vector<GLuint> records;
    GLint hits;
    Names names;
  };
  const Case cases[] = {
      {"one word past the end", {2046, 1, 1, 9}, 1, {}},
      {"a later record past the end", {1, 10, 10, 4, 5000, 5, 5, 7}, 2, {4}},
      {"more hits than records", {1, 10, 10, 4}, 600, {4}},
      {"a name count near the word's limit", {0xFFFFFFFFu, 5, 5, 7}, 1, {}},
  };
  for (const Case &k : cases) {
    std::vector<GLuint> records = k.records;
    // The rest of the buffer claims the most names it can.
    records.resize(JIX_GL_SELECT_WORDS, 0xFFFFFFF0u);
    const Result r = pick(records, k.hits);
    EXPECT_EQ(r.null, k.names.empty()) << k.what;
    EXPECT_EQ(r.names, k.names) << k.what;
    EXPECT_TRUE(r.path.empty()) << k.what;
  }
}

TEST_F(GlSelect, AnotherPassCanFollowAndTheNameStackIsTheLibrarys) {
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  ASSERT_TRUE(rc()->MakeCurrent(c_->device_context, c_->rendering_context));
  gl().Viewport(0, 0, 64, 64);
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
  gl().Ortho(0, 64, 0, 64, -10, 10);
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
  // Two triangles over the whole pick region; the one at z 5 is nearer
  // (depth 0.25 against 0.75).
  auto scene = [&] {
    JIX_GLPushName(ctx_, 21);
    gl().Begin(GL_TRIANGLES);
    gl().Vertex3f(0, 0, -5);
    gl().Vertex3f(64, 0, -5);
    gl().Vertex3f(32, 64, -5);
    gl().End();
    gl().PopName();
    JIX_GLPushName(ctx_, 22);
    JIX_GLPushName(ctx_, 30);
    gl().Begin(GL_TRIANGLES);
    gl().Vertex3f(0, 0, 5);
    gl().Vertex3f(64, 0, 5);
    gl().Vertex3f(32, 64, 5);
    gl().End();
    gl().PopName();
    gl().PopName();
  };
  ASSERT_EQ(JIX_GLBeginSelect(ctx_, MSG_RET, nullptr), 1);
  scene();
  Result r = collect(0);
  EXPECT_EQ(r.names, (Names{22, 21}));
  EXPECT_EQ(r.path, (Names{30}));
  GLint mode = 0;
  gl().GetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_SELECT);
  // A second pass over a point outside both triangles.
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
  gl().Translatef(0, 100, 0);
  scene();
  r = collect(0);
  EXPECT_TRUE(r.null);
  JIX_GLEndSelect(ctx_, MSG_RET, nullptr);
  gl().GetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
}

}  // namespace
