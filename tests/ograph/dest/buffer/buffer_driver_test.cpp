// The BUFFER driver's slots on real OSMesa contexts: the device identity, the
// frame buffer's size under both colour models, resizing to the same size,
// acquire and release with the destination context stack (a full stack
// refuses), the current software window context dropped by acquire and by
// target destruction, and instances (none yet, reuse at one size, refused
// after a resize, colour and depth put back).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstring>
#include <vector>

#include "ograph/dest/buffer/bufmesa_dev.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/wmesa_dev.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(BufferDriver);

namespace ws = jix::winsys;

class BufferDriver : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // Windows, where a test needs one, come from the headless window system.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    table_ = JIX_DSTableFind("BUFFER");
    ASSERT_NE(table_, nullptr);
  }
  // A context with a target of w x h pixels.
  JIX_DS_CONTEXT *make(int model, JIX_LONG w, JIX_LONG h) {
    JIX_DS_CONTEXT *ctx = table_->CreateContext(model, MSG_RET, nullptr);
    if (!ctx) return nullptr;
    ctx->table = table_;
    const JIX_LONG rect[4] = {5, 7, w, h};
    if (!table_->CreateTarget(ctx, rect, 0, nullptr, nullptr, MSG_RET, nullptr)) {
      table_->DestroyContext(ctx, MSG_RET, nullptr);
      return nullptr;
    }
    return ctx;
  }
  void destroy(JIX_DS_CONTEXT *ctx) {
    table_->DestroyTarget(ctx, MSG_RET, nullptr);
    table_->DestroyContext(ctx, MSG_RET, nullptr);
  }
  static JIX_BUFFER_DS_CONTEXT *buf(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_BUFFER_DS_CONTEXT *>(ctx); }
  // Clears the bound frame buffer to one colour and the depth to d.
  static void clear(float r, float g, float b, double d) {
    glClearColor(r, g, b, 1.0f);
    glClearDepth(d);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }
  JIX_DS_TABLE *table_ = nullptr;
};

TEST_F(BufferDriver, TableAndIdentity) {
  EXPECT_STREQ(table_->GetDeviceID(), "[Buffer Mesa Device][1.0][Talwen, Inc.][]");
  EXPECT_EQ(table_->CreateContext, &JIX_BufferDSCreateContext);
  EXPECT_EQ(table_->DrawInstance, &JIX_BufferDSDrawInstance);
  // The frame is finished by the default slot.
  EXPECT_EQ(table_->FinishFrame, &JIX_DSFinishFrame);
  JIX_DS_CONTEXT *ctx = make(0, 4, 4);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->front_buffer, 1);
  EXPECT_EQ(ctx->x_resolution, 1.0);
  EXPECT_NE(ctx->mm, nullptr);
  JIX_LONG max[4] = {-1, -1, -1, -1};
  table_->GetMaxDimensions(ctx, max);
  EXPECT_EQ(max[0], 0);
  EXPECT_EQ(max[1], 0);
  GLint mw = 0, mh = 0;
  OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &mw);
  OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &mh);
  EXPECT_EQ(max[2], mw);
  EXPECT_EQ(max[3], mh);
  destroy(ctx);
}

// The target's origin is always 0, 0; both colour models keep RGBA pixels
// (the indexed model is emulated over RGBA).
TEST_F(BufferDriver, TargetSizes) {
  struct Case {
    int model;
    JIX_LONG w, h;
  };
  for (const Case c : {Case{0, 100, 50}, Case{1, 100, 50}, Case{0, 1, 1}}) {
    SCOPED_TRACE(c.model);
    JIX_DS_CONTEXT *ctx = make(c.model, c.w, c.h);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->color_model, c.model);
    JIX_LONG rect[4];
    table_->GetDimensions(ctx, rect);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], c.w);
    EXPECT_EQ(rect[3], c.h);
    ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
    clear(1, 0, 0, 1.0);
    const UCHAR *fb = buf(ctx)->frame_buffer;
    const size_t last = static_cast<size_t>(c.w * c.h - 1) * 4;
    EXPECT_EQ(fb[last], 255);
    EXPECT_EQ(fb[last + 1], 0);
    EXPECT_EQ(fb[last + 3], 255);
    table_->ReleaseContext(ctx, MSG_RET, nullptr);
    destroy(ctx);
  }
}

TEST_F(BufferDriver, SetDimensions) {
  JIX_DS_CONTEXT *ctx = make(0, 8, 6);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  clear(0, 1, 0, 1.0);
  table_->ReleaseContext(ctx, MSG_RET, nullptr);
  UCHAR *before = buf(ctx)->frame_buffer;
  const std::vector<UCHAR> pixels(before, before + 8 * 6 * 4);
  // The same size: nothing changes, not even the block.
  const JIX_LONG same[4] = {0, 0, 8, 6};
  EXPECT_EQ(table_->SetDimensions(ctx, same, MSG_RET, nullptr), 1);
  EXPECT_EQ(buf(ctx)->frame_buffer, before);
  EXPECT_EQ(std::memcmp(before, pixels.data(), pixels.size()), 0);
  // A new size: the next acquire binds the new block.
  const JIX_LONG bigger[4] = {3, 3, 20, 10};
  EXPECT_EQ(table_->SetDimensions(ctx, bigger, MSG_RET, nullptr), 1);
  JIX_LONG rect[4];
  table_->GetDimensions(ctx, rect);
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[2], 20);
  EXPECT_EQ(rect[3], 10);
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  GLint vp[4];
  clear(0, 0, 1, 1.0);
  GLint w = 0;
  OSMesaGetIntegerv(OSMESA_WIDTH, &w);
  EXPECT_EQ(w, 20);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(buf(ctx)->frame_buffer[(20 * 10 - 1) * 4 + 2], 255);
  table_->ReleaseContext(ctx, MSG_RET, nullptr);
  destroy(ctx);
}

// Acquire pushes the context; a full stack (ten entries) makes it answer 0.
// Releasing the inner one makes the outer current again.
TEST_F(BufferDriver, ContextStack) {
  JIX_DS_CONTEXT *outer = make(0, 4, 4);
  JIX_DS_CONTEXT *inner = make(0, 6, 6);
  ASSERT_TRUE(outer && inner);
  const int depth = JIX_igSrcDestContextDepth();
  ASSERT_EQ(table_->AcquireContext(outer, MSG_RET, nullptr), 1);
  ASSERT_EQ(table_->AcquireContext(inner, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_igSrcDestContextDepth(), depth + 2);
  EXPECT_EQ(OSMesaGetCurrentContext(), buf(inner)->osmesa);
  table_->ReleaseContext(inner, MSG_RET, nullptr);
  EXPECT_EQ(OSMesaGetCurrentContext(), buf(outer)->osmesa);
  GLint w = 0;
  OSMesaGetIntegerv(OSMESA_WIDTH, &w);
  EXPECT_EQ(w, 4);
  table_->ReleaseContext(outer, MSG_RET, nullptr);
  EXPECT_EQ(JIX_igSrcDestContextDepth(), depth);

  int pushed = 0;
  while (JIX_igSrcDestContextDepth() < 10) {
    ASSERT_EQ(JIX_igSrcDestPushContext(nullptr, nullptr), 1);
    ++pushed;
  }
  EXPECT_EQ(table_->AcquireContext(outer, MSG_RET, nullptr), 0);
  for (int i = 0; i < pushed; ++i) JIX_igSrcDestPopContext();
  destroy(inner);
  destroy(outer);
}

// The window code's current context is forgotten whenever an off-screen
// context takes over and when a target goes.
TEST_F(BufferDriver, ForgetsWindowContext) {
  // A software window context on a window of the headless window system.
  if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  ws::CreateParams p;
  p.width = 6;
  p.height = 5;
  p.proc = [](ws::WindowId, const ws::Message &) -> long { return 1; };
  const ws::WindowId window = ws::create_window(p);
  ASSERT_NE(window, ws::kNoWindow);
  JIX_WMESA_CONTEXT *wmesa = JIX_WMesaCreateContext(window, nullptr, nullptr, 1);
  ASSERT_NE(wmesa, nullptr);
  JIX_DS_CONTEXT *ctx = make(0, 4, 4);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(JIX_WMesaMakeCurrent(wmesa), 1);
  EXPECT_EQ(JIX_MesaWindowRcGetCurrent(), wmesa);
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_MesaWindowRcGetCurrent(), nullptr);
  table_->ReleaseContext(ctx, MSG_RET, nullptr);
  EXPECT_EQ(JIX_WMesaMakeCurrent(wmesa), 1);
  table_->DestroyTarget(ctx, MSG_RET, nullptr);
  EXPECT_EQ(JIX_MesaWindowRcGetCurrent(), nullptr);
  EXPECT_EQ(buf(ctx)->osmesa, nullptr);
  EXPECT_EQ(buf(ctx)->frame_buffer, nullptr);
  // Without a target nothing can be acquired.
  EXPECT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 0);
  EXPECT_EQ(JIX_WMesaMakeCurrent(nullptr), 1);
  table_->DestroyContext(ctx, MSG_RET, nullptr);
  JIX_WMesaDestroyContext(wmesa);
  ws::destroy_window(window);
}

TEST_F(BufferDriver, Instances) {
  JIX_DS_CONTEXT *ctx = make(0, 10, 8);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(table_->BeginInstance(ctx), 1);
  // None saved yet.
  EXPECT_EQ(table_->DrawInstance(ctx, 1, 0, nullptr), 0);
  clear(1, 0, 0, 0.25);
  ASSERT_EQ(table_->CreateInstance(ctx, MSG_RET, nullptr), 1);
  void *record = ctx->instance_buffer;
  ASSERT_NE(record, nullptr);
  const auto *head = static_cast<const JIX_BUFFER_INSTANCE *>(record);
  EXPECT_EQ(head->depth_width, 10);
  EXPECT_EQ(head->depth_height, 8);
  EXPECT_EQ(head->row_length, 40);
  // Saved again at the same size: the same record.
  ASSERT_EQ(table_->CreateInstance(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(ctx->instance_buffer, record);

  // Another picture, then the instance back: colour, and depth when asked.
  clear(0, 0, 1, 1.0);
  ASSERT_EQ(table_->DrawInstance(ctx, 1, 0, nullptr), 1);
  const UCHAR *fb = buf(ctx)->frame_buffer;
  EXPECT_EQ(fb[0], 255);
  EXPECT_EQ(fb[2], 0);
  float z = 0;
  glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  EXPECT_NEAR(z, 0.25, 1e-4);
  clear(0, 0, 1, 1.0);
  ASSERT_EQ(table_->DrawInstance(ctx, 0, 0, nullptr), 1);
  glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  EXPECT_NEAR(z, 1.0, 1e-4);
  table_->ReleaseContext(ctx, MSG_RET, nullptr);

  // After a resize the instance no longer fits: 0, frame buffer untouched.
  const JIX_LONG rect[4] = {0, 0, 12, 8};
  ASSERT_EQ(table_->SetDimensions(ctx, rect, MSG_RET, nullptr), 1);
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  clear(0, 1, 0, 1.0);
  EXPECT_EQ(table_->DrawInstance(ctx, 1, 0, nullptr), 0);
  EXPECT_EQ(buf(ctx)->frame_buffer[1], 255);
  EXPECT_EQ(buf(ctx)->frame_buffer[0], 0);
  // Saved at the new size: a new record that fits.
  ASSERT_EQ(table_->CreateInstance(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(static_cast<const JIX_BUFFER_INSTANCE *>(ctx->instance_buffer)->depth_width, 12);
  EXPECT_EQ(table_->DrawInstance(ctx, 1, 0, nullptr), 1);
  table_->ReleaseContext(ctx, MSG_RET, nullptr);
  destroy(ctx);
}

}  // namespace
