// The WIN window procedure and cursor slot on the headless window system:
// CURSOR waits ended by injected mouse messages (with no host loop to
// dispatch them), reading the pointer, typing forwarded to the host, and the
// keys of JIX_WINKeyToChar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinProcTest);

namespace hl = jix::winsys::headless;
namespace ws = jix::winsys;

std::vector<std::pair<unsigned, JIX_MEMINT>> g_sent;

// Mouse messages waiting for the next CURSOR wait to begin, with their
// delays.
std::vector<std::pair<ws::Message, int>> g_pending;

class WinProcTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    ::setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    run("set_plot, 'WIN'");
    run("window, 0, xsize=100, ysize=80");
    g_sent.clear();
    g_pending.clear();
    // The wait yields to the host once it has begun: only then are the
    // delayed messages queued, so that however long the machine takes to
    // reach the wait, they arrive during it (the host loop dispatches
    // nothing; the wait does).
    JIX_UicbRegYield([](int) {
      for (auto &[m, delay_ms] : g_pending) hl::post(window(), m, delay_ms);
      g_pending.clear();
    });
  }
  void TearDown() override {
    JIX_UicbRegYield(nullptr);
    JIX_WINResetSession();
  }

  static ws::WindowId window() { return jix::win_state().target_hwnd; }
  // Queues a mouse message: with delay_ms 0 at once, before the wait;
  // otherwise delay_ms after the next wait has begun.
  static void mouse(ws::MsgKind kind, int x, int y, int button, unsigned state, int delay_ms,
                    std::uint64_t time = 0) {
    ws::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.button = button;
    m.key_state = state;
    m.time = time;
    if (delay_ms > 0)
      g_pending.emplace_back(m, delay_ms);
    else
      hl::post(window(), m, 0);
  }
  // Runs CURSOR with the keywords and returns "x y button" as printed.
  static std::string cursor(const char *keywords) {
    run((std::string("cursor, x, y, /device") + keywords).c_str());
    return run("print, x, y, !mouse.button, format='(3I6)'");
  }
};

// CURSOR,/DOWN ignores motion and returns at the first press, with Y from
// the bottom and TIME the tick at which the wait began.
TEST_F(WinProcTest, DownWaitsForThePress) {
  const std::uint64_t before = ws::tick_count();
  mouse(ws::MsgKind::kMouseMove, 5, 5, 0, 0, 10);
  mouse(ws::MsgKind::kButtonDown, 12, 30, ws::kButtonLeft, ws::kStateLeft, 30);
  mouse(ws::MsgKind::kButtonDown, 50, 50, ws::kButtonRight, ws::kStateRight, 40);
  EXPECT_EQ(cursor(", /down"), "    12    49     1\n");
  const std::uint64_t after = ws::tick_count();
  const long time = number("print, !mouse.time");
  // TIME is a LONG: the tick count's low 32 bits, taken before the press
  // (at 30 ms of the wait) ended it.
  const auto since = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(before));
  const auto until = static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(time));
  EXPECT_GE(since, 0);
  EXPECT_GE(until, 30);
}

// The wait modes: /UP takes the release, /CHANGE takes motion too, and a
// press with Control held on the left button gives 2.
TEST_F(WinProcTest, WaitModes) {
  mouse(ws::MsgKind::kButtonDown, 1, 1, ws::kButtonLeft, ws::kStateLeft, 5);
  mouse(ws::MsgKind::kButtonUp, 7, 8, ws::kButtonMiddle, 0, 15);
  EXPECT_EQ(cursor(", /up"), "     7    71     2\n");
  mouse(ws::MsgKind::kMouseMove, 20, 10, 0, ws::kStateRight, 5);
  EXPECT_EQ(cursor(", /change"), "    20    69     4\n");
  mouse(ws::MsgKind::kButtonDown, 3, 4, ws::kButtonLeft, ws::kStateLeft | ws::kStateControl, 5);
  EXPECT_EQ(cursor(", /down"), "     3    75     2\n");
  mouse(ws::MsgKind::kButtonDown, 3, 4, ws::kButtonMiddle, ws::kStateMiddle | ws::kStateLeft, 5);
  EXPECT_EQ(cursor(", /wait"), "     3    75     3\n");
}

// A host loop that yields: the wait ends with what it dispatched.
TEST_F(WinProcTest, HostYieldDispatches) {
  static int yields;
  yields = 0;
  JIX_UicbRegYield([](int) {
    ++yields;
    ws::Message m;
    m.kind = ws::MsgKind::kButtonDown;
    m.x = 40;
    m.y = 0;
    m.button = ws::kButtonMiddle;
    m.key_state = ws::kStateMiddle;
    hl::post(jix::win_state().target_hwnd, m);
    ws::pump_messages();
  });
  EXPECT_EQ(cursor(", /down"), "    40    79     2\n");
  EXPECT_EQ(yields, 1);
  JIX_UicbRegYield(nullptr);
}

// A press stamped before the wait began does not end it, nor does one
// already queued when the wait starts.
TEST_F(WinProcTest, EarlierPressIgnored) {
  mouse(ws::MsgKind::kButtonDown, 9, 9, ws::kButtonLeft, ws::kStateLeft, 0);
  mouse(ws::MsgKind::kButtonDown, 10, 10, ws::kButtonLeft, ws::kStateLeft, 10, 1);
  mouse(ws::MsgKind::kButtonDown, 30, 20, ws::kButtonRight, ws::kStateRight, 30);
  EXPECT_EQ(cursor(", /down"), "    30    59     4\n");
}

// CURSOR without waiting reads the pointer: outside the window -1, -1.
TEST_F(WinProcTest, NoWaitReadsThePointer) {
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(window(), &f));
  hl::set_pointer(f.x + 10, f.y + 20);
  hl::set_held(ws::kStateLeft | ws::kStateRight);
  EXPECT_EQ(cursor(", /nowait"), "    10    59     5\n");
  hl::set_pointer(f.x - 5, f.y + 20);
  hl::set_held(0);
  EXPECT_EQ(cursor(", /nowait"), "    -1    -1     0\n");
  // TVCRS moves the pointer, y from the bottom.
  run("tvcrs, 15, 70");
  int x = 0, y = 0;
  ASSERT_TRUE(ws::pointer_position(window(), &x, &y));
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 9);
}

// The cursor slot refuses a pixmap.
TEST_F(WinProcTest, CursorOnPixmapRefused) {
  run("window, 3, /pixmap");
  EXPECT_EQ(code_of("cursor, x, y, /nowait"), -558);
}

// Typing into a plain graphics window reaches the host as character
// messages; Control+C and the modifier characters do not.
TEST_F(WinProcTest, TypingReachesTheHost) {
  JIX_UicbRegSendInputMessage([](unsigned message, JIX_MEMINT ch, JIX_MEMINT) { g_sent.emplace_back(message, ch); });
  for (std::uint32_t ch : {std::uint32_t{'p'}, std::uint32_t{'C'}, std::uint32_t{17}, std::uint32_t{'\r'}}) {
    ws::Message m;
    m.kind = ws::MsgKind::kChar;
    m.ch = ch;
    m.key_state = ch == 'C' ? ws::kStateControl : 0;
    hl::post(window(), m);
  }
  while (ws::pump_messages()) {
  }
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0], std::make_pair(0x0102u, JIX_MEMINT{'p'}));
  EXPECT_EQ(g_sent[1], std::make_pair(0x0102u, JIX_MEMINT{'\r'}));
  JIX_UicbRegSendInputMessage(nullptr);
}

// Keys to characters: the key's text when it is exactly one character, else
// the special-key table (Delete counts as the character 127); modifiers
// from the key state.
TEST_F(WinProcTest, KeyToChar) {
  struct Case {
    int vkey;
    const char *text;
    unsigned state;
    int result, ch, modifiers;
  } cases[] = {
      {'A', "a", 0, 1, 'a', 0},
      {'A', "A", ws::kStateShift, 1, 'A', 1},
      {'E', "\xC3\xA9", 0, 1, 0xE9, 0},
      {'E', "ab", 0, 0, 0, 0},
      {ws::kVkShift, "", ws::kStateShift, 0, 1, 1},
      {ws::kVkControl, "", ws::kStateControl, 0, 2, 2},
      {ws::kVkCapital, "", 0, 0, 3, 0},
      {ws::kVkAlt, "", ws::kStateAlt, 0, 4, 8},
      {ws::kVkLeft, "", 0, 0, 5, 0},
      {ws::kVkRight, "", 0, 0, 6, 0},
      {ws::kVkUp, "", 0, 0, 7, 0},
      {ws::kVkDown, "", 0, 0, 8, 0},
      {ws::kVkPrior, "", 0, 0, 9, 0},
      {ws::kVkNext, "", 0, 0, 10, 0},
      {ws::kVkHome, "", 0, 0, 11, 0},
      {ws::kVkEnd, "", ws::kStateControl | ws::kStateShift, 0, 12, 3},
      {ws::kVkDelete, "\x7f", 0, 1, 127, 0},
      {ws::kVkDelete, "", 0, 1, 127, 0},
      {ws::kVkF1, "", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ws::Message m;
    m.kind = ws::MsgKind::kKeyDown;
    m.vkey = c.vkey;
    m.text = c.text;
    m.key_state = c.state;
    int ch = -1, mods = -1;
    EXPECT_EQ(JIX_WINKeyToChar(c.vkey, &m, &ch, &mods), c.result) << c.vkey;
    EXPECT_EQ(ch, c.ch) << c.vkey;
    EXPECT_EQ(mods, c.modifiers) << c.vkey;
  }
  hl::set_caps_lock(true);
  ws::Message m;
  int ch = 0, mods = 0;
  JIX_WINKeyToChar('Q', &m, &ch, &mods);
  EXPECT_EQ(mods, 4);
}

// ---- Paint -------------------------------------------------------------------

// Delivers what is queued so that a test starts from an empty queue.
void drain() {
  for (int i = 0; i < 100 && hl::queued_messages() > 0; ++i) ws::pump_messages();
}

void paint(ws::WindowId window, ws::Rect rect) {
  ws::Message m;
  m.kind = ws::MsgKind::kPaint;
  m.rect = rect;
  hl::post(window, m);
}

// A paint message dispatches the messages pending behind it, with and
// without a backing store; a second paint of the same window delivered by
// that dispatch does not dispatch again (what follows it stays queued).
TEST_F(WinProcTest, PaintDispatchesPendingMessagesWithoutReentering) {
  run("window, 1, xsize=20, ysize=10, retain=0 & window, 2, xsize=20, ysize=10, retain=2");
  for (int index : {1, 2}) {
    const ws::WindowId w = jixtest::win_record(index)->hwnd;
    drain();
    paint(w, ws::Rect{0, 0, 20, 10});
    mouse(ws::MsgKind::kMouseMove, 3, 4, 0, 0, 0);
    ws::pump_messages();
    EXPECT_EQ(hl::queued_messages(), 0) << "window " << index;

    paint(w, ws::Rect{0, 0, 20, 10});
    paint(w, ws::Rect{0, 0, 5, 5});
    mouse(ws::MsgKind::kMouseMove, 5, 6, 0, 0, 0);
    ws::pump_messages();
    EXPECT_EQ(hl::queued_messages(), 1) << "window " << index;
    drain();
  }
}

// An iconic window with a backing store shows the store less its last row
// and column stretched over the client area; a normal one the store itself.
TEST_F(WinProcTest, IconicWindowShowsTheStretchedBackingStore) {
  run("window, 3, xsize=4, ysize=3, retain=2");
  JIX_WIN_WINDOW *rec = jixtest::win_record(3);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->backing, nullptr);
  jix::RasterImage &store = *rec->backing->image();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      store.rgb_row(y)[x] = 0x010000u * static_cast<uint32_t>(x + 1) + static_cast<uint32_t>(y + 1);
  drain();
  paint(rec->hwnd, ws::Rect{0, 0, 4, 3});
  drain();
  std::vector<std::uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_image(rec->hwnd, &shown, &width, &height));
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(shown[static_cast<size_t>(y * 4 + x)], store.rgb_row(y)[x]) << x << "," << y;

  ws::iconify_window(rec->hwnd);
  ASSERT_TRUE(ws::is_iconic(rec->hwnd));
  paint(rec->hwnd, ws::Rect{0, 0, 1, 1});
  drain();
  ASSERT_TRUE(hl::presented_image(rec->hwnd, &shown, &width, &height));
  const int from_x[] = {0, 1, 1, 2}, from_y[] = {0, 1, 1};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(shown[static_cast<size_t>(y * 4 + x)], store.rgb_row(from_y[y])[from_x[x]]) << x << "," << y;
}

}  // namespace
