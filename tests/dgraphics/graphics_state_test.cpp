// The graphics state: the leave-graphics protocol seen by a recording
// device, the session reset, and what selecting a device does to !P, !D and
// the colour map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/devtab.hpp"
#include "dgraphics/graphics.hpp"
#include "geometry/maps.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "support/device.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Every slot call of the recording device, in order.
std::vector<std::string> &calls() {
  static std::vector<std::string> log;
  return log;
}
void log_call(const std::string &what) { calls().push_back(what); }

JIX_DEVICE make_recorder() {
  JIX_DEVICE d{};
  static char name[] = "RECORDER";
  d.name = JIX_STRING{8, 0, name};
  d.x_size = d.x_vsize = 300;
  d.y_size = d.y_vsize = 200;
  d.n_colors = d.table_size = 9;
  d.window = -1;
  d.flags = JIX_D_WHITE_BACKGROUND;
  d.draw = [](JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *) { log_call("draw"); };
  d.erase = [](JIX_GR_ATTR *a) { log_call("erase " + std::to_string(a->color)); };
  d.leave_graphics = [](int keep) { log_call("leave " + std::to_string(keep)); };
  d.empty = [] { log_call("empty"); };
  d.load_colors = [](int first, int n) {
    log_call("load_colors " + std::to_string(first) + " " + std::to_string(n));
  };
  d.device = [](int argc, JIX_VPTR *, char *) { log_call("device " + std::to_string(argc)); };
  d.help = [](int, JIX_VPTR *) { JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "    recorder report"); };
  d.init = [] { log_call("init"); };
  d.reset_session = [] { log_call("reset_session"); };
  d.window_rtn = [](int argc, JIX_VPTR *, char *) {
    log_call("window " + std::to_string(argc));
    jix::gr_current_device()->window = 3;
  };
  d.wset = [](int argc, JIX_VPTR *argv, char *) {
    log_call("wset " + std::to_string(argc) + " " + std::to_string(argv[0]->value.l) +
             ((argv[0]->flags & JIX_VAR_READONLY) ? " ro" : ""));
  };
  d.wmenu = [](int, JIX_VPTR *, char *) -> JIX_VPTR {
    log_call("wmenu");
    return JIX_GettmpLong(5);
  };
  return d;
}

JIX_DEVICE &recorder() {
  static JIX_DEVICE d = make_recorder();
  return d;
}

class GraphicsState : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(jixtest::add_device_once(recorder()));
    recorder().window = -1;
    run("set_plot, 'recorder'");
    calls().clear();
  }
  void TearDown() override {
    run("set_plot, 'z'");
    JIX_GrLeaveGraphics(0);
  }
};

TEST_F(GraphicsState, LeaveGraphicsHookRunsOnceWhenDisarmedAndStaysForMessages) {
  run("empty");  // arms the hook
  EXPECT_EQ(calls(), std::vector<std::string>{"empty"});
  // Messages run it with 1 and leave it armed: twice here.
  JIX_Message(JIX_M_GENERIC, MSG_INFO, "one");
  JIX_Message(JIX_M_GENERIC, MSG_INFO, "two");
  // Disarming runs it once; then nothing is pending.
  JIX_GrLeaveGraphics(0);
  JIX_GrLeaveGraphics(0);
  JIX_Message(JIX_M_GENERIC, MSG_INFO, "three");
  EXPECT_EQ(calls(), (std::vector<std::string>{"empty", "leave 1", "leave 1", "leave 0"}));
}

TEST_F(GraphicsState, SetPlotRunsThePendingHookBeforeTheChange) {
  run("empty");
  calls().clear();
  run("set_plot, 'null'");
  EXPECT_EQ(calls(), std::vector<std::string>{"leave 0"});
  // The NULL device has no hook: drawing there disarms.
  JIX_GrArmLeaveGraphics();
  calls().clear();
  JIX_GrLeaveGraphics(0);
  EXPECT_TRUE(calls().empty());
}

TEST_F(GraphicsState, SelectionSetsColoursClipAndTheDeviceView) {
  EXPECT_EQ(run("print, !d.name, !d.x_size"), "RECORDER         300\n");
  JIX_PLOT_COM *p = JIX_PlotComAddr();
  // Drawing on white: background the last colour.
  EXPECT_EQ(p->background, 8);
  EXPECT_EQ(p->color, 0);
  EXPECT_EQ(p->clip[2], 299);
  EXPECT_EQ(p->clip[3], 199);
  EXPECT_FLOAT_EQ(recorder().aspect, 1.5f);
  EXPECT_EQ(&jix::sysv_device(), &recorder());
  run("set_plot, 'z'");
  EXPECT_EQ(p->background, 0);
  EXPECT_EQ(p->color, 255);
  EXPECT_EQ(p->clip[2], 639);
  EXPECT_EQ(run("print, !d.name, !d.x_size, !d.flags"), "Z         640      414908\n");
  // !D is read-only to programs.
  EXPECT_NE(run("!d.x_size = 5").find("% "), std::string::npos);
}

TEST_F(GraphicsState, InterpolateStretchesTheColourMapFromTheOldTableSize) {
  UCHAR *map = JIX_ColorMapAddr();
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) map[c * 256 + i] = static_cast<UCHAR>(c * 10 + (i < 9 ? i * 20 : 255));
  std::vector<UCHAR> before(map, map + 768);
  run("set_plot, 'ps', /interpolate");
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      int from = static_cast<int>(static_cast<double>(i) * static_cast<double>(8.0f / 255.0f));
      ASSERT_EQ(map[c * 256 + i], before[c * 256 + from]) << "table " << c << " entry " << i;
    }
  EXPECT_EQ(map[255], before[8]);
  EXPECT_EQ(map[256 + 32], before[256 + 1]);
  // Back from 256 to 9 entries: entry i takes old entry trunc(i x 31.875).
  std::vector<UCHAR> wide(map, map + 768);
  for (int i = 0; i < 256; ++i) map[i] = wide[i] = static_cast<UCHAR>(i);
  run("set_plot, 'recorder', /interpolate");
  const int expected[9] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(map[i], expected[i]) << i;
  EXPECT_EQ(calls().back(), "load_colors 0 9");
}

TEST_F(GraphicsState, TrueTypeDevicesMakeTheirFontContextCurrent) {
  // A device keeps the context it made for the process: none may be made
  // before this test.
  JIX_TEST_IN_OWN_PROCESS();
  // SET_PLOT makes a device's context current only once the device has one.
  run("set_plot, 'ps'");
  EXPECT_EQ(jix::tt_current_context(), nullptr);
  auto *ps_dev = static_cast<JIX_DEVICE *>(jix::gr_device_lookup("PS"));
  JIX_ttSelectDeviceFont(ps_dev, 1);
  JIX_TT_FONT_CONTEXT *ps = jix::tt_current_context();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->key, ps_dev);
  ASSERT_NE(ps->font, nullptr);
  ASSERT_NE(ps->font->current, nullptr);
  EXPECT_EQ(ps->font->current->size, 222.0f);
  // HP has no TrueType text, Z has no context yet: the context stays.
  run("set_plot, 'hp'");
  EXPECT_EQ(jix::tt_current_context(), ps);
  run("set_plot, 'z'");
  EXPECT_EQ(jix::tt_current_context(), ps);
  JIX_ttFontContextGet(jix::gr_device_lookup("Z"));
  run("set_plot, 'ps'");
  run("set_plot, 'z'");
  EXPECT_EQ(jix::tt_current_context()->key, jix::gr_device_lookup("Z"));
  run("set_plot, 'ps'");
  EXPECT_EQ(jix::tt_current_context(), ps);
  EXPECT_EQ(JIX_ttSetFont(ps, "Helvetica"), 1);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 256);
  JIX_ttSetCacheSize(ps, 0);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 1);
  JIX_ttSetCacheSize(nullptr, 500);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 500);
}

TEST_F(GraphicsState, CopyLoadsTheMapUnchanged) {
  UCHAR *map = JIX_ColorMapAddr();
  map[3] = 77;
  run("set_plot, 'recorder', /copy");
  EXPECT_EQ(map[3], 77);
  EXPECT_EQ(calls(), std::vector<std::string>{"load_colors 0 9"});
  calls().clear();
  run("set_plot, 'recorder'");
  EXPECT_TRUE(calls().empty());
}

TEST_F(GraphicsState, DeviceLevelRoutinesReachTheirSlots) {
  run("device, 1, 2");  // DEVICE takes no positional arguments
  run("device");
  run("window, 4");
  EXPECT_EQ(run("print, !d.window"), "           3\n");
  run("wset");
  run("w = 2");
  run("wset, w");
  EXPECT_EQ(run("print, wmenu(['a'])"), "           5\n");
  run("tvset, 6");
  // Printing at the terminal ran the hook that WINDOW and WMENU armed.
  EXPECT_EQ(calls(), (std::vector<std::string>{"device 0", "window 1", "leave 0", "wset 1 0 ro", "wset 1 2", "wmenu",
                                               "leave 0", "wset 1 6 ro"}));
  // Slots the recorder lacks.
  for (const char *s : {"wshow", "wdelete, 1", "tvshow", "tvdelete"})
    EXPECT_NE(run(s).find("Routine is not defined for current graphics device."), std::string::npos) << s;
}

TEST_F(GraphicsState, EraseEntryTestsForTheSlot) {
  JIX_GR_ATTR attr{};
  attr.color = 4;
  JIX_GrEraseDevice(&attr);
  EXPECT_EQ(calls().back(), "erase 4");
  // A device without an erase slot: -538, not a crash.
  const auto erase = recorder().erase;
  recorder().erase = nullptr;
  bool raised = false;
  try {
    JIX_GrEraseDevice(&attr);
  } catch (...) {
    raised = true;
  }
  recorder().erase = erase;
  EXPECT_TRUE(raised);
  EXPECT_NE(jixtest::captured().find("Routine is not defined for current graphics device."), std::string::npos);
}

TEST_F(GraphicsState, EnsureWindowOpensTheDefaultWindowOnce) {
  JIX_GrEnsureWindow(0);
  JIX_GrEnsureWindow(0);
  EXPECT_EQ(calls(), std::vector<std::string>{"window 0"});
  jix::SysvMagic &m = jix::sysv_magic();
  const jix::SysvMagic saved = m;
  m.embed = 1;
  JIX_GrEnsureWindow(1);
  EXPECT_EQ(m.window, 3);
  EXPECT_EQ(m.xsize, 300);
  EXPECT_EQ(m.ysize, 200);
  m = saved;
}

TEST_F(GraphicsState, HelpListsTheDevicesAndTheCurrentOnesReport) {
  // The devices other tests add stay in the table: none may be added before.
  JIX_TEST_IN_OWN_PROCESS();
  // Other tests of this process may have registered devices of their own.
  const std::string help = run("help, /device");
  EXPECT_EQ(help.rfind("Available Graphics Devices: CGM ", 0), 0u) << help;
  EXPECT_NE(help.find(" PS RECORDER WIN Z\n"), std::string::npos) << help;
  const std::string tail = "Current graphics device: RECORDER\n    recorder report\n";
  ASSERT_GE(help.size(), tail.size());
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail) << help;
}

TEST_F(GraphicsState, SessionResetRestoresTheStartUpValues) {
  // The start-up device is the Z buffer.
  JIX_TEST_WITHOUT_DISPLAY();
  JIX_PLOT_COM *p = JIX_PlotComAddr();
  p->font = 1;
  p->ticklen = 0.5f;
  p->t[1] = 3;
  JIX_StrStore(&p->title, "a title");
  jix::gr_axis(0).margin[0] = 1;
  JIX_StrStore(&jix::gr_axis(1).tickname[3], "three");
  jix::gr_axis(2).margin[1] = 7;
  jix::gr_axis(0).s[1] = 9;
  jix::gr_order() = 1;
  jix::gr_mouse().x = 5;
  JIX_StrStore(&jix::map_sysv_record().up_name, "myproj");
  JIX_ColorMapAddr()[10] = 0;
  JIX_GraphicsResetSession();
  EXPECT_EQ(calls(), std::vector<std::string>{"reset_session"});
  EXPECT_EQ(p->font, -1);
  EXPECT_FLOAT_EQ(p->ticklen, 0.02f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p->t[i], i % 5 == 0 ? 1.0 : 0.0) << i;
  EXPECT_EQ(p->title.slen, 0);
  EXPECT_EQ(jix::gr_axis(0).margin[0], 10);
  EXPECT_EQ(jix::gr_axis(0).margin[1], 3);
  EXPECT_EQ(jix::gr_axis(1).margin[0], 4);
  EXPECT_EQ(jix::gr_axis(1).margin[1], 2);
  EXPECT_EQ(jix::gr_axis(2).margin[1], 0);
  EXPECT_EQ(jix::gr_axis(1).tickname[3].slen, 0);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(jix::gr_axis(a).s[0], 0);
    EXPECT_EQ(jix::gr_axis(a).s[1], 1);
  }
  EXPECT_EQ(jix::gr_order(), 0);
  EXPECT_EQ(jix::gr_mouse().x, 0);
  EXPECT_EQ(jix::map_sysv_record().up_name.slen, 0);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(JIX_ColorMapAddr()[i], i % 256) << i;
  // The preferred device is current again, and the records stay registered.
  EXPECT_EQ(run("print, !d.name"), "Z\n");
  EXPECT_EQ(jix::gr_device_lookup("RECORDER"), &recorder());
}

}  // namespace
