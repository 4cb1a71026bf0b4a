// Widgets a program makes and destroys over and over on Qt's offscreen
// platform: a base holding a table, a label or an object-graphics draw
// widget, and a graphics window made with /FREE and deleted. The heap in
// use stays flat from round to round (counted by the C library, so no
// machine load changes it).
#include <gtest/gtest.h>

#include <malloc.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtLifetime);

class QtLifetime : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    // No display either: the direct-graphics window is Qt's too.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    QtOffscreenTest::SetUp();
  }
  // One round, then the events the toolkit queued meanwhile, as a
  // program's event loop takes them between its statements.
  void once(const char *statements) {
    run(statements);
    QApplication::processEvents();
  }
};

long in_use() { return static_cast<long>(mallinfo2().uordblks); }

TEST_F(QtLifetime, WidgetsMadeAndDestroyedKeepTheHeapFlat) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer's allocator keeps its own counts";
#endif
  struct Case {
    const char *name, *once;
  };
  run("v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & v->add, m & "
      "m->add, obj_new('JIXgrPolygon', [0, 1, 1], [0, 0, 1], color=[255, 0, 0])");
  const Case cases[] = {
      {"table",
       "b = widget_base() & t = widget_table(b, value=indgen(4, 4)) & widget_control, b, /realize & "
       "widget_control, b, /destroy"},
      {"label",
       "b = widget_base() & l = widget_label(b, value='a label') & widget_control, b, /realize & "
       "widget_control, b, /destroy"},
      {"draw",
       "b = widget_base() & d = widget_draw(b, xsize=100, ysize=80, graphics_level=2, renderer=0) & "
       "widget_control, b, /realize & widget_control, d, get_value=w & w->draw, v & "
       "widget_control, b, /destroy"},
      {"window", "window, /free, xsize=100, ysize=80 & wdelete, !d.window"},
  };
  // The first rounds make what is made once (the toolkit's caches, pools'
  // first blocks); a thousand more then keep less than a small record each
  // (a table kept its window's property record, about 200 bytes). A pool's
  // new block (about 16 kB) can still come in a run, and in runs of 200
  // rounds it came in all three now and then: hence the long runs, and the
  // least of three counts.
  constexpr int kTimes = 1000;
  constexpr long kPerRound = 64;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 50; ++i) once(c.once);
    long least = -1;
    for (int round = 0; round < 3; ++round) {
      const long before = in_use();
      for (int i = 0; i < kTimes; ++i) once(c.once);
      const long grown = in_use() - before;
      if (least < 0 || grown < least) least = grown;
    }
    EXPECT_LE(least, kPerRound * kTimes) << least << " bytes kept over " << kTimes << " rounds";
  }
}

}  // namespace
