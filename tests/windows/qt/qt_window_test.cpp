// The Qt back end on Qt's offscreen platform: the display test, the lazy
// application object with the locale kept, the image window (grab equals
// what was presented, resize and growth), events through QTest, the catch
// point and the idle wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "windows/qt/qt_backend.hpp"
#include "support/own_process.hpp"
#include "support/process_usage.hpp"
#include "support/stderr_capture.hpp"
#include "support/win_fixture.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtOffscreen);
JIX_TEST_SUITE_IN_OWN_PROCESS(NoDisplay);

using jixtest::count;
using jixtest::last;
using jixtest::received;

// Read by record_proc. SetUp turns it off again, because a test may leave it on when an ASSERT
// returns early.
bool g_raise_on_press = false;

// Keeps a copy of each message before it may throw, so the press that raises is still found in
// received(). The exception leaves through the layer's dispatch, which is what the error test
// exercises.
long record_proc(ws::WindowId, const ws::Message &m) {
  received().push_back(m);
  if (g_raise_on_press && m.kind == ws::MsgKind::kButtonDown) throw jix::MessageUnwind{1};
  return 0;
}


// One pass may not be enough, since handling an event can post further ones; five passes let such
// follow-ups arrive. Whether a pass found anything is ignored.
void settle() {
  for (int i = 0; i < 5; ++i) ws::pump_messages();
}

class QtOffscreen : public ::testing::Test {
 protected:
  // The variables must be set before active_system() is asked, because the choice it reports holds
  // for the rest of the process. When another back end was chosen earlier, the test skips rather
  // than fails.
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    received().clear();
    g_raise_on_press = false;
  }

  // Returns with the messages of creation already recorded, so a test that counts messages clears
  // received() after calling this. The identifier is not checked here; a test that needs a window
  // compares it with kNoWindow.
  ws::WindowId make(int width, int height) {
    ws::CreateParams p;
    p.title = "JIX 0";
    p.width = width;
    p.height = height;
    p.proc = record_proc;
    const ws::WindowId w = ws::create_window(p);
    settle();
    return w;
  }
};

// The window must exist, since the widget pointer is used unchecked. Format_RGB32 leaves the top
// byte of a pixel set, so callers mask with 0xFFFFFF before comparing.
QImage grab(ws::WindowId w) { return ws::qt_widget(w)->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Red steps with x, green with y and blue stays at 0x40: the pixel at (2, 3) is 74, 33, 64, or
// 0x4A2140. As 37 and 11 are odd, no two pixels repeat below 256 columns and rows, so a shifted or
// swapped row shows up. No pixel is black, which keeps the picture apart from newly exposed area.
std::vector<std::uint32_t> pattern(int width, int height) {
  std::vector<std::uint32_t> image(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint32_t>((x * 37) & 255) << 16 |
                                                       static_cast<std::uint32_t>((y * 11) & 255) << 8 | 0x40u;
  return image;
}

}  // namespace

TEST_F(QtOffscreen, ApplicationMadeOnFirstWindowOnlyAndLocaleKept) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_FALSE(ws::application_exists());
  ws::ScreenFacts f;
  ASSERT_TRUE(ws::screen_facts(&f, false));  // facts without the toolkit
  EXPECT_FALSE(ws::application_exists());
  // Qt's constructor would take the locale from the environment.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // Fixes the starting point, so the name compared after the window is made does not depend on how
  // the process began.
  std::setlocale(LC_ALL, "C");
  const ws::WindowId w = make(20, 10);
  ASSERT_NE(w, ws::kNoWindow);
  EXPECT_TRUE(ws::application_exists());
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  char text[32];
  // The name alone could mislead; formatting a number shows the decimal separator really in force,
  // which would be a comma under a German locale.
  std::snprintf(text, sizeof text, "%.5f", 1.5);
  EXPECT_STREQ(text, "1.50000");
  EXPECT_STREQ(ws::qt_widget(w)->metaObject()->className(), "JIXL1GraphicWindow");
}

TEST_F(QtOffscreen, GrabEqualsThePresentedImage) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(32, 24);
  ASSERT_NE(w, ws::kNoWindow);
  const std::vector<std::uint32_t> image = pattern(32, 24);
  // A row is 32 pixels of 4 bytes, so 128 bytes lie between rows. The rectangle covers the whole
  // window, which lets the loop below check every pixel.
  ws::present(w, ws::ImageView{image.data(), 32, 24, 32 * 4, 32}, ws::Rect{0, 0, 32, 24});
  const QImage shown = grab(w);
  ASSERT_EQ(shown.width(), 32);
  ASSERT_EQ(shown.height(), 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, image[static_cast<std::size_t>(y * 32 + x)]) << x << "," << y;
}

TEST_F(QtOffscreen, ResizeKeepsThePictureTopLeftAndGrowthPaintsOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(16, 16);
  const std::vector<std::uint32_t> image = pattern(16, 16);
  ws::present(w, ws::ImageView{image.data(), 16, 16, 16 * 4, 32}, ws::Rect{0, 0, 16, 16});
  // Drops the paint messages of creation, which would otherwise be counted with the one the growth
  // asks for.
  received().clear();
  ws::resize_client(w, 24, 16);
  settle();
  ASSERT_NE(last(ws::MsgKind::kSize), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kSize)->width, 24);
  // Going from 16 to 24 columns exposes only columns 16 to 23, so the single paint rectangle
  // starts at x 16 and is 8 wide and 16 high. Nothing is presented into that strip here, so the
  // grab below finds it black.
  ASSERT_EQ(count(ws::MsgKind::kPaint), 1);
  const ws::Rect r = last(ws::MsgKind::kPaint)->rect;
  EXPECT_EQ(r.x, 16);
  EXPECT_EQ(r.width, 8);
  EXPECT_EQ(r.height, 16);
  const QImage shown = grab(w);
  ASSERT_EQ(shown.width(), 24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, x < 16 ? image[static_cast<std::size_t>(y * 16 + x)] : 0u)
          << x << "," << y;
  // Shrinking asks for nothing.
  received().clear();
  ws::resize_client(w, 10, 10);
  settle();
  EXPECT_EQ(count(ws::MsgKind::kPaint), 0);
}

TEST_F(QtOffscreen, MouseKeysAndInputMethodBecomeMessages) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(40, 40);
  QWidget *widget = ws::qt_widget(w);
  received().clear();
  QTest::mousePress(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 7));
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 7));
  ASSERT_NE(last(ws::MsgKind::kButtonDown), nullptr);
  // A reference into the recorded messages, taken once press and release are both in and not used
  // after the next clear().
  const ws::Message &down = *last(ws::MsgKind::kButtonDown);
  EXPECT_EQ(down.button, ws::kButtonLeft);
  EXPECT_EQ(down.x, 5);
  EXPECT_EQ(down.y, 7);
  EXPECT_TRUE(down.key_state & ws::kStateControl);
  EXPECT_TRUE(down.key_state & ws::kStateLeft);
  ASSERT_NE(last(ws::MsgKind::kButtonUp), nullptr);
  // The state of a release describes the buttons still held afterwards, so the left bit is gone,
  // while the press above already includes its own button.
  EXPECT_FALSE(last(ws::MsgKind::kButtonUp)->key_state & ws::kStateLeft);

  received().clear();
  QTest::keyClick(widget, Qt::Key_Delete);
  ASSERT_NE(last(ws::MsgKind::kKeyDown), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kKeyDown)->vkey, ws::kVkDelete);
  received().clear();
  // One key gives two views of itself: the character is the lower-case 'a' that was typed, while
  // the virtual key is the upper-case 'A' whatever the shift state.
  QTest::keyClick(widget, Qt::Key_A, Qt::NoModifier);
  ASSERT_NE(last(ws::MsgKind::kChar), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kChar)->ch, static_cast<std::uint32_t>('a'));
  EXPECT_EQ(last(ws::MsgKind::kKeyDown)->vkey, 'A');
  EXPECT_EQ(count(ws::MsgKind::kKeyUp), 1);

  received().clear();
  QInputMethodEvent commit;
  // Three UTF-8 bytes, C3 A9 and 'z', must arrive as two UTF-16 units. sendEvent delivers before
  // it returns, so no pumping is needed.
  commit.setCommitString(QString::fromUtf8("\xc3\xa9z"));
  QApplication::sendEvent(widget, &commit);
  ASSERT_NE(last(ws::MsgKind::kImeCommit), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kImeCommit)->text16, std::u16string(u"\u00e9z"));
}

TEST_F(QtOffscreen, CtrlBreakIsTakenForThePumpBeforeAnyWindowSeesIt) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(40, 40);
  QWidget *widget = ws::qt_widget(w);
  EXPECT_FALSE(ws::take_break_key());
  received().clear();
  QTest::keyClick(widget, Qt::Key_Pause);  // without Ctrl: the window's key
  ASSERT_NE(last(ws::MsgKind::kKeyDown), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kKeyDown)->vkey, ws::kVkPause);
  EXPECT_FALSE(ws::take_break_key());
  received().clear();
  QTest::keyClick(widget, Qt::Key_Pause, Qt::ControlModifier);
  // Other messages of the click may be recorded; only the Pause key itself must be absent.
  for (const ws::Message &m : received()) EXPECT_NE(m.vkey, ws::kVkPause) << "the window saw the break key";
  EXPECT_TRUE(ws::take_break_key());
  EXPECT_FALSE(ws::take_break_key());  // once per press
  ws::destroy_window(w);
}

TEST_F(QtOffscreen, AnErrorRaisedInAQtHandlerIsKeptAndRaisedAfterwards) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(20, 20);
  QWidget *widget = ws::qt_widget(w);
  // From here on record_proc throws on every button press, until the flag is cleared near the end
  // of the test.
  g_raise_on_press = true;
  // Qt's frames see a normal return.
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  // The kept error is handed over once: the first call throws it and forgets it, so the second
  // finds nothing.
  EXPECT_THROW(ws::raise_pending(), jix::MessageUnwind);
  EXPECT_NO_THROW(ws::raise_pending());
  // A layer call that hands control to Qt raises it on its way out.
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  // The timer fires only when an event loop runs, so this press happens inside wait_message below
  // and not here.
  QTimer::singleShot(0, widget,
                     [widget] { QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); });
  bool thrown = false;
  // One wait may end for some other event before the timer has run, so up to 20 waits of 20 ms are
  // tried. The loop stops at the first throw.
  for (int i = 0; i < 20 && !thrown; ++i) {
    try {
      ws::wait_message(20);
    } catch (const jix::MessageUnwind &) {
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown);
  // The window still answers.
  g_raise_on_press = false;
  received().clear();
  QTest::mouseMove(widget, QPoint(9, 9));
  QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, QPoint(9, 9));
  ASSERT_NE(last(ws::MsgKind::kButtonDown), nullptr);
  EXPECT_EQ(last(ws::MsgKind::kButtonDown)->button, ws::kButtonRight);
  EXPECT_TRUE(ws::window_exists(w));
}

// The toolkit's floating-point flags are not the program's: a layer call
// that runs Qt code raising underflow leaves the status word as it was,
// while the flags our own window procedure raises meanwhile stay.
bool g_divide_on_press = false;
// The volatile operands keep the compiler from folding the division, so it runs here and raises
// FE_DIVBYZERO. The result is infinity, with no trap under the default environment. The message is
// then recorded as usual.
long dividing_proc(ws::WindowId w, const ws::Message &m) {
  if (g_divide_on_press && m.kind == ws::MsgKind::kButtonDown) {
    volatile double zero = 0;
    volatile double r = 1.0 / zero;
    (void)r;
  }
  return record_proc(w, m);
}
// 1e-300 squared would be 1e-600, far below the smallest double, so the product becomes 0 and
// raises underflow. It stands in for arithmetic done inside the toolkit.
void toolkit_underflow() {
  volatile double tiny = 1e-300;
  volatile double r = tiny * tiny;
  (void)r;
}

TEST_F(QtOffscreen, TheToolkitsFloatingPointFlagsStayOutOfTheProgram) {
  JIX_TEST_IN_OWN_PROCESS();
  ws::CreateParams p;
  p.width = p.height = 20;
  p.proc = dividing_proc;
  const ws::WindowId w = ws::create_window(p);
  settle();
  QWidget *widget = ws::qt_widget(w);
  ASSERT_NE(widget, nullptr);
  struct Case {
    const char *call;
    bool (*run)();
  };
  // The three layer calls that run Qt's loop. The lambdas capture nothing, so they convert to
  // plain function pointers. Given no descriptors, idle_wait can end only by its 50 ms timeout,
  // answering -1; the answers themselves are not checked.
  const Case cases[] = {
      {"pump_messages", [] { return ws::pump_messages(); }},
      {"wait_message", [] { return ws::wait_message(50); }},
      {"idle_wait", [] { return ws::idle_wait(nullptr, 0, 50) == -1; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    for (bool ours : {false, true}) {
      g_divide_on_press = ours;
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(FE_INEXACT);  // the program's own, kept
      // The window procedure's division falls between two underflows. Restoring the flags once
      // around the whole call would lose the division, and keeping everything would let the
      // underflow through, so the two kinds must be told apart during the call.
      QTimer::singleShot(0, widget, [widget, ours] {
        toolkit_underflow();
        if (ours) QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        toolkit_underflow();
      });
      c.run();
      // Read at once, before the checks below can run floating-point code of their own.
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      EXPECT_FALSE(raised & FE_UNDERFLOW) << "ours " << ours;
      EXPECT_TRUE(raised & FE_INEXACT);
      EXPECT_EQ((raised & FE_DIVBYZERO) != 0, ours);
      // Lets go of the button, so that the next round's press starts from the same state.
      if (ours) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    }
  }
  // SetUp does not reset this flag, so the test does it.
  g_divide_on_press = false;
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(QtOffscreen, IdleWaitRunsTheLoopUntilInputOrTimeout) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_FALSE(ws::idle_wait_active());  // no application object yet
  const ws::WindowId w = make(10, 10);
  ASSERT_TRUE(ws::idle_wait_active());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The -1 entry is passed over but keeps its place, so input on the pipe is answered with its
  // index, 1.
  const int watched[2] = {-1, fds[0]};
  // Nothing has been written yet, so the wait runs its full 30 ms and answers -1.
  EXPECT_EQ(ws::idle_wait(watched, 2, 30), -1);
  // Window messages are delivered meanwhile; the descriptor ends the wait.
  received().clear();
  QWidget *widget = ws::qt_widget(w);
  QTimer::singleShot(10, widget, [widget, fds] {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    const char byte = 1;
    EXPECT_EQ(write(fds[1], &byte, 1), 1);
  });
  // The timer's callback runs inside this wait: the press is delivered first and the byte then
  // ends the wait, long before the 5 seconds are up.
  EXPECT_EQ(ws::idle_wait(watched, 2, 5000), 1);
  EXPECT_EQ(count(ws::MsgKind::kButtonDown), 1);
  close(fds[0]);
  close(fds[1]);
}

// A wait inside a wait (a modal dialog's event loop run from a callback
// of the program's) watches a descriptor the outer one watches too: the
// toolkit keeps one notifier a descriptor, so the two share it. Input the
// inner wait does not watch ends the outer wait once the inner one is
// over, and the toolkit says nothing of it.
TEST_F(QtOffscreen, NestedIdleWaitsShareTheirDescriptors) {
  make(10, 10);
  int shared[2], outer_only[2], inner_only[2];
  ASSERT_EQ(pipe(shared), 0);
  ASSERT_EQ(pipe(outer_only), 0);
  ASSERT_EQ(pipe(inner_only), 0);
  jixtest::StderrCapture errors;
  const auto poke = [](int fd) {
    const char byte = 1;
    EXPECT_EQ(write(fd, &byte, 1), 1);
  };
  // -2 is neither an index nor the timeout's -1, so it would show that the inner wait never ran.
  int inner_answer = -2, spurious = 0;
  std::chrono::steady_clock::time_point inner_done;
  // This callback runs within the outer wait and starts the inner one. The outer wait's byte comes
  // 20 ms later and must not disturb the inner wait; the byte at 80 ms ends it with index 1. An
  // answer of -1 is counted as spurious and tried again.
  QTimer::singleShot(10, [&] {
    QTimer::singleShot(20, [&] { poke(outer_only[1]); });
    QTimer::singleShot(80, [&] { poke(inner_only[1]); });
    const int watched[2] = {shared[0], inner_only[0]};
    // Input for the outer wait alone does not end this one.
    for (int i = 0; i < 20 && (inner_answer = ws::idle_wait(watched, 2, 2000)) == -1; ++i) ++spurious;
    inner_done = std::chrono::steady_clock::now();
  });
  const int watched[2] = {shared[0], outer_only[0]};
  const int outer_answer = ws::idle_wait(watched, 2, 5000);
  const auto outer_done = std::chrono::steady_clock::now();
  EXPECT_EQ(inner_answer, 1);
  EXPECT_EQ(spurious, 0);
  EXPECT_EQ(outer_answer, 1);
  // The outer wait's input arrived while the inner one ran. Returning within a second of the inner
  // wait's end shows that the input was noticed, and that the 5 second timeout did not end it.
  EXPECT_LT(outer_done - inner_done, std::chrono::milliseconds(1000));
  char byte = 0;
  // Both pipes are emptied, so that the next wait can be ended only by the shared descriptor,
  // index 0.
  ASSERT_EQ(read(outer_only[0], &byte, 1), 1);
  ASSERT_EQ(read(inner_only[0], &byte, 1), 1);
  // A descriptor both watched: the wait that runs takes it.
  QTimer::singleShot(10, [&] { poke(shared[1]); });
  EXPECT_EQ(ws::idle_wait(watched, 2, 5000), 0);
  const std::string said = errors.text();
  // Qt warns on standard error when two notifiers of one type watch the same descriptor; the text
  // searched for is part of that warning.
  EXPECT_EQ(said.find("socket notifiers"), std::string::npos) << said;
  for (int *p : {shared, outer_only, inner_only}) {
    close(p[0]);
    close(p[1]);
  }
}

// A modal loop opened and closed from the program's wait a few hundred
// times: the shared notifiers go with their waits, memory stays flat.
TEST_F(QtOffscreen, NestedIdleWaitsRepeatedLeaveNothing) {
  make(10, 10);
  int outer[2], inner[2];
  ASSERT_EQ(pipe(outer), 0);
  ASSERT_EQ(pipe(inner), 0);
  // One modal loop: the outer wait runs the callback, whose inner wait ends on a byte in the inner
  // pipe. The callback then writes to the outer pipe, which ends the outer wait. Each wait lists
  // its own descriptor second, hence the answer 1, and both descriptors are shared. Both bytes are
  // read back, so the next round starts with empty pipes.
  const auto round = [&] {
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(1, [&] {
        const char byte = 1;
        EXPECT_EQ(write(inner[1], &byte, 1), 1);
      });
      const int watched[2] = {outer[0], inner[0]};
      EXPECT_EQ(ws::idle_wait(watched, 2, 2000), 1);
      char byte = 0;
      EXPECT_EQ(read(inner[0], &byte, 1), 1);
      EXPECT_EQ(write(outer[1], &byte, 1), 1);
    });
    const int watched[2] = {inner[0], outer[0]};
    EXPECT_EQ(ws::idle_wait(watched, 2, 2000), 1);
    char byte = 0;
    EXPECT_EQ(read(outer[0], &byte, 1), 1);
  };
  // Warm-up rounds, so that first-time allocations are not counted as growth.
  for (int i = 0; i < 50; ++i) round();
  const long before = jixtest::resident_kb(getpid());
  for (int i = 0; i < 400; ++i) round();
  if (jixtest::kResidentMemoryTells) {
    // 512 KB over 400 rounds allows about 1.3 KB a round, so even a small leak per wait goes over
    // the limit.
    EXPECT_LT(jixtest::resident_kb(getpid()) - before, 512);
  }
  for (int *p : {outer, inner}) {
    close(p[0]);
    close(p[1]);
  }
}

TEST_F(QtOffscreen, ClassCursorAndStandardShapes) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(10, 10);
  QWidget *widget = ws::qt_widget(w);
  const ws::CursorId cross = ws::cross_cursor();
  // The widget was made before the class cursor is set, so the next check also shows that existing
  // windows of the class take it.
  EXPECT_EQ(ws::set_class_cursor("JIXL1GraphicWindow", cross), 0u);
  EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
  const ws::CursorId hand = ws::standard_cursor(32649);
  ws::set_class_cursor("JIXL1GraphicWindow", hand);
  EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
  // Destroying a cursor the class still uses must not leave the widget with a dead shape; it falls
  // back to the arrow.
  ws::destroy_cursor(hand);
  EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
  std::uint16_t rows[16] = {0x8000};
  // The hot spot (20, -3) lies outside the 16 by 16 picture and is brought to its nearest edge,
  // (15, 0).
  const ws::CursorId made = ws::create_cursor(rows, nullptr, 20, -3);
  ws::set_class_cursor("JIXL1GraphicWindow", made);
  EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(widget->cursor().hotSpot(), QPoint(15, 0));
}

TEST_F(QtOffscreen, OtherThreadsMakeNoWindowsAndPresentNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(8, 8);
  ASSERT_NE(w, ws::kNoWindow);
  const std::vector<std::uint32_t> image(64, 0xFFFFFFu);
  ws::WindowId made = 1;
  std::thread other([&] {
    ws::CreateParams p;
    p.width = p.height = 8;
    p.proc = record_proc;
    made = ws::create_window(p);
    ws::present(w, ws::ImageView{image.data(), 8, 8, 32, 32}, ws::Rect{0, 0, 8, 8});
    EXPECT_FALSE(ws::on_gui_thread());
  });
  // The join comes before made is read and keeps the variables captured by reference alive while
  // the thread uses them.
  other.join();
  EXPECT_EQ(made, ws::kNoWindow);
  // The thread's image was all white, so a black pixel shows that its present() drew nothing.
  EXPECT_EQ(grab(w).pixel(3, 3) & 0xFFFFFFu, 0u);
}

// ---- No display -------------------------------------------------------------

// A display no server of this machine has: the tests' servers take the
// lowest free numbers.
constexpr const char *kNoServer = ":65000";

struct NoDisplayCase {
  const char *display;   // null: unset
  const char *platform;  // null: unset
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The environment is set before the layer is first asked. Every call must then refuse quietly,
// because Qt ends the process when an application object is built without a usable platform.
TEST_P(NoDisplay, NoWindowAndNoApplicationObject) {
  unsetenv("JIX_WINDOW_SYSTEM");
  unsetenv("WAYLAND_DISPLAY");
  const NoDisplayCase &c = GetParam();
  if (c.display)
    setenv("DISPLAY", c.display, 1);
  else
    unsetenv("DISPLAY");
  if (c.platform)
    setenv("QT_QPA_PLATFORM", c.platform, 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  // An application object made earlier in the process would answer for the display, so the case
  // could show nothing.
  if (ws::application_exists()) GTEST_SKIP() << "the application object exists in this process";
  EXPECT_FALSE(ws::display_available());
  EXPECT_EQ(ws::active_system(), ws::System::kNone);
  ws::CreateParams p;
  p.width = p.height = 10;
  p.proc = record_proc;
  EXPECT_EQ(ws::create_window(p), ws::kNoWindow);
  int primary = -1;
  EXPECT_TRUE(ws::monitors(&primary).empty());
  ws::ScreenFacts f;
  EXPECT_FALSE(ws::screen_facts(&f, true));
  EXPECT_FALSE(ws::pump_messages());
  // Checked last, so that it covers all the calls above.
  EXPECT_FALSE(ws::application_exists());
}

// The four cases are nothing set at all, a display that no server answers, a platform name Qt does
// not have, and the X platform asked for by name with that same dead display.
INSTANTIATE_TEST_SUITE_P(Environments, NoDisplay,
                         ::testing::Values(NoDisplayCase{nullptr, nullptr}, NoDisplayCase{kNoServer, nullptr},
                                           NoDisplayCase{nullptr, "nosuch"}, NoDisplayCase{kNoServer, "xcb"}));
