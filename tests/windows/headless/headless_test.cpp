// The headless back end of the native-window layer: windows as images,
// injected messages, the catch point, growth and the palette display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "windows/headless/headless.hpp"
#include "support/own_process.hpp"
#include "support/win_fixture.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Headless);
JIX_TEST_SUITE_IN_OWN_PROCESS(Headless8);

using jixtest::count;
using jixtest::last;
using jixtest::received;

long g_answer = 1;  // what the procedure answers
bool g_raise_on_press = false;

long record_proc(ws::WindowId, const ws::Message &m) {
  received().push_back(m);
  if (g_raise_on_press && m.kind == ws::MsgKind::kButtonDown) throw jix::MessageUnwind{1};
  return m.kind == ws::MsgKind::kClose ? g_answer : 0;
}


class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", palette() ? "headless8" : "headless", 1);
    const ws::System wanted = palette() ? ws::System::kHeadless8 : ws::System::kHeadless;
    if (ws::active_system() != wanted) GTEST_SKIP() << "another back end was chosen in this process";
    received().clear();
    g_answer = 1;
    g_raise_on_press = false;
  }
  // The windows a test made go with it, with what they still had queued:
  // a paint left waiting would be the next test's first message.
  void TearDown() override {
    g_raise_on_press = false;
    if (made_.empty()) return;
    for (ws::WindowId w : made_)
      if (ws::window_exists(w)) ws::destroy_window(w);
    while (ws::pump_messages()) {
    }
  }
  virtual bool palette() const { return false; }

  ws::WindowId make(int width, int height, bool visible = true) {
    ws::CreateParams p;
    p.title = "JIX 0";
    p.x = 10;
    p.y = 20;
    p.width = width;
    p.height = height;
    p.create_data = 7;
    p.proc = record_proc;
    p.visible = visible;
    made_.push_back(ws::create_window(p));
    return made_.back();
  }

 private:
  std::vector<ws::WindowId> made_;
};

class Headless8 : public Headless {
  bool palette() const override { return true; }
};

}  // namespace

TEST_F(Headless, CreationShowsAndDestructionIsTheLastMessage) {
  const ws::WindowId w = make(40, 30);
  ASSERT_NE(w, ws::kNoWindow);
  // kCreate with the creation data already in word 0, then the size.
  ASSERT_GE(received().size(), 2u);
  EXPECT_EQ(received()[0].kind, ws::MsgKind::kCreate);
  EXPECT_EQ(received()[1].kind, ws::MsgKind::kSize);
  EXPECT_EQ(received()[1].width, 40);
  EXPECT_EQ(ws::window_word(w), 7);
  // The first showing asks for the whole client area, once.
  EXPECT_TRUE(ws::pump_messages());
  ASSERT_EQ(count(ws::MsgKind::kPaint), 1);
  const ws::Rect r = last(ws::MsgKind::kPaint)->rect;
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 40);
  EXPECT_EQ(r.height, 30);
  EXPECT_FALSE(ws::pump_messages());
  ws::destroy_window(w);
  EXPECT_EQ(received().back().kind, ws::MsgKind::kDestroy);
  EXPECT_FALSE(ws::window_exists(w));
  ws::destroy_window(w);  // an unknown id is ignored
  EXPECT_EQ(count(ws::MsgKind::kDestroy), 1);
}

TEST_F(Headless, PresentCopiesOnlyTheRectangle) {
  const ws::WindowId w = make(4, 3);
  std::vector<std::uint32_t> image(12);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = 0x010203u * static_cast<std::uint32_t>(i + 1);
  ws::ImageView v{image.data(), 4, 3, 16, 32};
  ws::present(w, v, ws::Rect{1, 1, 2, 5});  // clipped to the window
  std::vector<std::uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_image(w, &shown, &width, &height));
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1;
      EXPECT_EQ(shown[static_cast<std::size_t>(y * 4 + x)], inside ? image[static_cast<std::size_t>(y * 4 + x)] : 0u)
          << x << "," << y;
    }
}

TEST_F(Headless, ResizeKeepsThePictureTopLeftAndGrowthPaintsOnlyTheNewArea) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(4, 4);
  ws::pump_messages();
  std::vector<std::uint32_t> image(16, 0xABCDEFu);
  ws::present(w, ws::ImageView{image.data(), 4, 4, 16, 32}, ws::Rect{0, 0, 4, 4});
  received().clear();
  struct Case {
    int width, height;
    int paints;
    ws::Rect rect;
  };
  // Wider: the strip on the right; taller: the strip below; smaller: none;
  // both at once: the whole window.
  const Case cases[] = {{6, 4, 1, {4, 0, 2, 4}}, {6, 7, 1, {0, 4, 6, 3}}, {3, 3, 0, {}}, {5, 5, 1, {0, 0, 5, 5}}};
  for (const Case &c : cases) {
    received().clear();
    hl::user_resize(w, c.width, c.height);
    ASSERT_NE(last(ws::MsgKind::kSize), nullptr);
    EXPECT_EQ(last(ws::MsgKind::kSize)->width, c.width);
    while (ws::pump_messages()) {
    }
    ASSERT_EQ(count(ws::MsgKind::kPaint), c.paints) << c.width << "x" << c.height;
    if (c.paints) {
      const ws::Rect r = last(ws::MsgKind::kPaint)->rect;
      EXPECT_EQ(r.x, c.rect.x);
      EXPECT_EQ(r.y, c.rect.y);
      EXPECT_EQ(r.width, c.rect.width);
      EXPECT_EQ(r.height, c.rect.height);
    }
  }
  std::vector<std::uint32_t> shown;
  int width = 0, height = 0;
  hl::presented_image(w, &shown, &width, &height);
  ASSERT_EQ(width, 5);
  // What was drawn survives at the top left (3 x 3 after the shrink); the
  // rest was cleared.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(shown[static_cast<std::size_t>(y * 5 + x)], x < 3 && y < 3 ? 0xABCDEFu : 0u) << x << "," << y;
}

TEST_F(Headless, AnErrorInTheProcedureReachesTheCallerAndTheWindowStillAnswers) {
  const ws::WindowId w = make(10, 10);
  ws::pump_messages();
  g_raise_on_press = true;
  ws::Message press;
  press.kind = ws::MsgKind::kButtonDown;
  press.button = ws::kButtonLeft;
  ws::Message move;
  move.kind = ws::MsgKind::kMouseMove;
  hl::post(w, press);
  hl::post(w, move);
  EXPECT_THROW(ws::pump_messages(), jix::MessageUnwind);
  // Raised once only; the queue goes on.
  received().clear();
  EXPECT_TRUE(ws::pump_messages());
  EXPECT_EQ(count(ws::MsgKind::kMouseMove), 1);
  hl::post(w, press);
  EXPECT_THROW(ws::pump_messages(), jix::MessageUnwind);
  EXPECT_TRUE(ws::window_exists(w));
}

TEST_F(Headless, CloseLeftToTheDefaultDestroysTheWindow) {
  const ws::WindowId kept = make(5, 5), closed = make(5, 5);
  g_answer = 0;  // handled: the window stays
  ws::post_close(kept);
  while (ws::pump_messages()) {
  }
  EXPECT_TRUE(ws::window_exists(kept));
  g_answer = 1;
  ws::post_close(closed);
  while (ws::pump_messages()) {
  }
  EXPECT_FALSE(ws::window_exists(closed));
  EXPECT_TRUE(ws::window_exists(kept));
}

TEST_F(Headless, WaitingSeesADelayedMessageArrive) {
  const ws::WindowId w = make(5, 5);
  ws::pump_messages();
  received().clear();
  ws::Message press;
  press.kind = ws::MsgKind::kButtonDown;
  // A second is long enough for the first two checks to be made before the
  // message is due, even on a machine under heavy load.
  constexpr int kDelay = 1000;
  const std::uint64_t before = ws::tick_count();
  hl::post(w, press, kDelay);
  EXPECT_FALSE(ws::pump_messages());  // not due yet
  EXPECT_FALSE(ws::wait_message(5));
  EXPECT_TRUE(ws::wait_message(30000));
  ASSERT_EQ(count(ws::MsgKind::kButtonDown), 1);
  EXPECT_GE(last(ws::MsgKind::kButtonDown)->time, before + kDelay);
  EXPECT_GE(ws::tick_count(), before + kDelay);
}

TEST_F(Headless, DisplayFactsAndPointer) {
  ws::ScreenFacts f;
  ASSERT_TRUE(ws::screen_facts(&f, true));
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 1024);
  EXPECT_EQ(f.depth, 24);
  EXPECT_FALSE(f.palette);
  EXPECT_EQ(f.frame_width, 0);
  EXPECT_NEAR(f.width / (0.1 * f.width_mm), 96 / 2.54, 0.1);
  EXPECT_FALSE(ws::application_exists());
  int primary = -1;
  EXPECT_EQ(ws::monitors(&primary).size(), 1u);
  EXPECT_EQ(primary, 0);
  const ws::WindowId w = make(50, 50);
  ws::warp_pointer(w, 3, 4);
  int x = 0, y = 0;
  ASSERT_TRUE(ws::pointer_position(w, &x, &y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_FALSE(ws::foreign_window_valid(0x400001));
}

// Text is measured in fixed metrics scaled to the font's height: a
// negative height is the character height (the default font's is 13: 16 a
// line, 8 a character), a positive one the height of the line; a font
// without a height measures as the default.
TEST_F(Headless, TextMetricsFollowTheFontsHeight) {
  struct Case {
    int font_height;  // 0 with no font
    bool font;
    int line, character, ascent;
  };
  const Case cases[] = {
      {0, false, 16, 8, 13},   {-13, true, 16, 8, 13},
      {-26, true, 32, 16, 26}, {12, true, 12, 6, 10},
      {32, true, 32, 16, 26},  {0, true, 16, 8, 13},
      {1, true, 1, 1, 1},      {2000000000, true, 1 << 20, 1 << 19, 851968},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.font_height) + (c.font ? " font" : " none"));
    ws::FontSpec font;
    font.face = "Courier";
    font.height = c.font_height;
    ws::TextMetrics m;
    int width = -1, height = -1;
    ASSERT_TRUE(ws::text_metrics(c.font ? &font : nullptr, "abc", &m, &width, &height));
    EXPECT_EQ(m.height, c.line);
    EXPECT_EQ(m.ave_char_width, c.character);
    EXPECT_EQ(m.ascent, c.ascent);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_EQ(m.external_leading, 0);
    EXPECT_EQ(width, 3 * c.character);
    EXPECT_EQ(height, c.line);
  }
  // A list's rows in the window's font.
  const ws::WindowId w = make(200, 96);
  EXPECT_EQ(ws::item_height(w, 0), 16);
  ws::FontSpec big;
  big.height = 32;
  ws::set_window_font(w, &big);
  EXPECT_EQ(ws::item_height(w, 0), 32);
  EXPECT_EQ(ws::item_height(w, -1), hl::kFixedSelectionField + 16);
}

TEST_F(Headless8, PaletteDisplayShowsIndicesThroughThePalette) {
  ws::ScreenFacts f;
  ASSERT_TRUE(ws::screen_facts(&f, false));
  EXPECT_TRUE(f.palette);
  EXPECT_EQ(f.palette_size, 256);
  EXPECT_EQ(f.reserved, hl::kHeadlessReserved);
  const ws::WindowId w = make(2, 1);
  const std::uint8_t indices[2] = {5, 200};
  ws::present(w, ws::ImageView{indices, 2, 1, 2, 8}, ws::Rect{0, 0, 2, 1});
  const std::uint32_t colours[2] = {0xFF0000u, 0x00FF00u};
  ws::set_display_palette(5, 1, &colours[0]);
  ws::set_display_palette(200, 1, &colours[1]);
  // Loading colours changes what is shown at once, without presenting.
  std::vector<std::uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_image(w, &shown, &width, &height));
  EXPECT_EQ(shown[0], 0xFF0000u);
  EXPECT_EQ(shown[1], 0x00FF00u);
  std::vector<std::uint8_t> kept;
  ASSERT_TRUE(hl::presented_indices(w, &kept, &width, &height));
  EXPECT_EQ(kept[1], 200);
}
