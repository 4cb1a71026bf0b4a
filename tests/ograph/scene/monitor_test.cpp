// Monitor information: the enumeration from a scripted window system (the
// column limits and zeroed columns), the object's heap variables across
// refreshes and CLEANUP, the fallbacks without monitors, and the real
// sources: the headless display, Qt's offscreen screens, and two monitors
// of an X server under Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ograph/scene/monitor.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Monitor);
JIX_TEST_SUITE_IN_OWN_PROCESS(MonitorHeadless);
JIX_TEST_SUITE_IN_OWN_PROCESS(MonitorOffscreen);
JIX_TEST_SUITE_IN_OWN_PROCESS(MonitorXvfb);

using jix::JIX_MONITOR_INFO;
using jix::MonitorDevice;
using jix::MonitorSnapshot;

MonitorDevice device(int x, int y, int w, int h, int taskbar, double dpi, bool primary) {
  MonitorDevice d;
  d.x = x;
  d.y = y;
  d.width = w;
  d.height = h;
  d.work_x = x;
  d.work_y = y;
  d.work_width = w;
  d.work_height = h - taskbar;
  d.dpi_x = d.dpi_y = dpi;
  d.primary = primary;
  return d;
}

class Monitor : public jixtest::StatementTest {
 protected:
  void TearDown() override { jix::monitor_source_for_test({}); }
  static void script(MonitorSnapshot snap) {
    jix::monitor_source_for_test([snap] { return snap; });
  }
  static const JIX_LONG *longs(JIX_VPTR v) { return reinterpret_cast<const JIX_LONG *>(v->value.arr->data); }
  static const double *doubles(JIX_VPTR v) { return reinterpret_cast<const double *>(v->value.arr->data); }
};

TEST_F(Monitor, TwoMonitorsWithThePrimarySecond) {
  script({2, {device(0, 0, 1024, 768, 0, 96, false), device(1024, 0, 1280, 1024, 40, 120, true)}});
  JIX_MONITOR_INFO info{};
  ASSERT_EQ(jix::JIX_MonitorInfoGet("", &info, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(info.count, 2);
  EXPECT_EQ(info.primary, 1);
  EXPECT_EQ(info.extended, 1);
  ASSERT_EQ(info.rectangles->value.arr->n_dim, 2);
  EXPECT_EQ(info.rectangles->value.arr->dim[0], 4);
  EXPECT_EQ(info.rectangles->value.arr->dim[1], 2);
  const std::vector<JIX_LONG> rect(longs(info.rectangles), longs(info.rectangles) + 8);
  EXPECT_EQ(rect, (std::vector<JIX_LONG>{0, 0, 1024, 768, 1024, 0, 1280, 1024}));
  const std::vector<JIX_LONG> work(longs(info.work_areas), longs(info.work_areas) + 8);
  EXPECT_EQ(work, (std::vector<JIX_LONG>{0, 0, 1024, 768, 1024, 0, 1280, 984}));
  EXPECT_NEAR(doubles(info.resolutions)[0], 0.026458, 5e-7);
  EXPECT_DOUBLE_EQ(doubles(info.resolutions)[1], 2.54 / 96);
  EXPECT_DOUBLE_EQ(doubles(info.resolutions)[2], 2.54 / 120);
  EXPECT_EQ(info.names->type, JIX_TYP_STRING);
  EXPECT_EQ(info.names->value.arr->n_elts, 2);
  jix::JIX_MonitorInfoFree(&info);
  EXPECT_EQ(info.names, nullptr);
  EXPECT_EQ(info.resolutions, nullptr);
}

// The columns follow the devices but never pass the count; columns the
// devices do not reach stay zero, resolutions included.
TEST_F(Monitor, ColumnsNeverPassTheCountAndTheRestAreZero) {
  struct Case {
    int count;
    int devices;
    int primary_device;
    int primary;
  };
  const Case cases[] = {{2, 3, 2, -1}, {3, 1, 0, 0}, {1, 1, 0, 0}};
  for (const Case &c : cases) {
    MonitorSnapshot snap;
    snap.count = c.count;
    for (int i = 0; i < c.devices; ++i)
      snap.devices.push_back(device(100 * (i + 1), 7, 50, 60, 5, 72, i == c.primary_device));
    script(snap);
    JIX_MONITOR_INFO info{};
    ASSERT_EQ(jix::JIX_MonitorInfoGet("", &info, MSG_LONGJMP, nullptr), 1);
    EXPECT_EQ(info.count, c.count);
    EXPECT_EQ(info.primary, c.primary) << c.count << " " << c.devices;
    EXPECT_EQ(info.rectangles->value.arr->n_elts, 4 * c.count);
    EXPECT_EQ(info.resolutions->value.arr->n_elts, 2 * c.count);
    for (int k = 0; k < c.count; ++k) {
      const bool filled = k < c.devices;
      EXPECT_EQ(longs(info.rectangles)[4 * k], filled ? 100 * (k + 1) : 0) << k;
      EXPECT_EQ(longs(info.work_areas)[4 * k + 3], filled ? 55 : 0) << k;
      EXPECT_EQ(doubles(info.resolutions)[2 * k + 1], filled ? 2.54 / 72 : 0.0) << k;
    }
    jix::JIX_MonitorInfoFree(&info);
  }
}

TEST_F(Monitor, NoMonitorsGiveNullVariablesAndTheOneColumnFallbacks) {
  script({});
  JIX_MONITOR_INFO info{};
  ASSERT_EQ(jix::JIX_MonitorInfoGet("", &info, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(info.primary, -1);
  EXPECT_EQ(info.extended, 0);
  EXPECT_EQ(info.names, nullptr);
  EXPECT_EQ(info.rectangles, nullptr);
  EXPECT_EQ(info.work_areas, nullptr);
  EXPECT_EQ(info.resolutions, nullptr);
  run("m = obj_new('JIXsysMonitorInfo')");
  EXPECT_EQ(run("print, m->GetNumberOfMonitors(), m->GetPrimaryMonitorIndex(), m->IsExtendedDesktop()"),
            "       0      -1       0\n");
  // [4, 1] and [2, 1]: the trailing dimension of 1 is not kept.
  EXPECT_EQ(run("r = m->GetRectangles() & help, r"), "R               LONG      = Array[4]\n");
  EXPECT_EQ(run("print, max(abs(r)), max(abs(m->GetRectangles(/EXCLUDE_TASKBAR)))"), "           0           0\n");
  EXPECT_EQ(run("r = m->GetResolutions() & help, r & print, max(abs(r))"),
            "R               DOUBLE    = Array[2]\n       0.0000000\n");
  EXPECT_EQ(run("n = m->GetMonitorNames() & help, n & print, strlen(n)"),
            "N               STRING    = Array[1]\n           0\n");
}

TEST_F(Monitor, EveryQueryRefreshesAndCleanupLeavesNothing) {
  script({1, {device(0, 0, 800, 600, 30, 96, true)}});
  run("m = obj_new('JIXsysMonitorInfo', DISPLAY_NAME=':5')");
  EXPECT_EQ(run("m->GetProperty, DISPLAY_NAME=d & print, d"), ":5\n");
  EXPECT_EQ(run("print, m->GetRectangles()"), "           0           0         800         600\n");
  EXPECT_EQ(run("print, m->GetRectangles(/EXCLUDE_TASKBAR)"), "           0           0         800         570\n");
  JIX_HEAPVAR *obj = hv_of("m");
  ASSERT_NE(obj, nullptr);
  auto held = [&](const char *tag) {
    return *reinterpret_cast<JIX_HVID *>(obj->var.value.s.arr->data +
                                         JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr));
  };
  const char *tags[] = {"_DISPLAY_NAMES", "_RECTANGLES", "_RECTANGLESNOTB", "_RESOLUTIONS"};
  std::vector<JIX_HVID> first;
  for (const char *t : tags) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(held(t));
    ASSERT_NE(hv, nullptr) << t;
    EXPECT_TRUE(hv->flags & JIX_HV_PTR);
    EXPECT_TRUE(hv->flags & JIX_HV_NOAUTO);
    first.push_back(held(t));
  }
  // Monitors rearranged show at the next query; the old variables are gone.
  script({2, {device(0, 0, 800, 600, 30, 96, false), device(800, 0, 640, 480, 0, 96, true)}});
  EXPECT_EQ(run("print, m->GetNumberOfMonitors(), m->GetPrimaryMonitorIndex(), m->IsExtendedDesktop()"),
            "       2       1       1\n");
  for (JIX_HVID id : first) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr) << id;
  std::vector<JIX_HVID> second;
  for (const char *t : tags) second.push_back(held(t));
  EXPECT_EQ(run("n = m->GetMonitorNames() & print, n_elements(n), max(strlen(n))"), "           2           0\n");
  run("m->SetProperty, DISPLAY_NAME='other' & m->GetProperty, DISPLAY_NAME=d, MONITORINFO_VERSION=v");
  EXPECT_EQ(run("print, d, n_elements(v)"), "other           0\n");
  run("obj_destroy, m");
  for (JIX_HVID id : second) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr) << id;
}

TEST_F(Monitor, RestoredObjectIsRefreshedAndLosesTheMark) {
  script({1, {device(0, 0, 640, 480, 0, 96, true)}});
  run("m = obj_new('JIXsysMonitorInfo')");
  JIX_HEAPVAR *obj = hv_of("m");
  ASSERT_NE(obj, nullptr);
  obj->flags |= JIX_HV_STALE;
  run("m->GetProperty, DISPLAY_NAME=d");
  EXPECT_FALSE(obj->flags & JIX_HV_STALE);
  EXPECT_EQ(run("print, m->GetNumberOfMonitors()"), "       1\n");
}

// ---- The window system's own monitors -------------------------------------

// The window system is chosen once, at the first question: the environment
// is set before the core starts.
class MonitorHeadless : public Monitor {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    Monitor::SetUp();
  }
  void TearDown() override {
    Monitor::TearDown();
    unsetenv("JIX_WINDOW_SYSTEM");
  }
};

class MonitorOffscreen : public Monitor {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Monitor::SetUp();
  }
  void TearDown() override {
    Monitor::TearDown();
    unsetenv("QT_QPA_PLATFORM");
  }
};

TEST_F(MonitorHeadless, OneMonitorAt96Dpi) {
  run("m = obj_new('JIXsysMonitorInfo')");
  EXPECT_EQ(run("print, m->GetNumberOfMonitors(), m->GetPrimaryMonitorIndex(), m->IsExtendedDesktop()"),
            "       1       0       0\n");
  EXPECT_EQ(run("print, m->GetRectangles()"), "           0           0        1280        1024\n");
  EXPECT_EQ(run("print, m->GetResolutions(), format='(2f10.6)'"), "  0.026458  0.026458\n");
  unsetenv("JIX_WINDOW_SYSTEM");
}

TEST_F(MonitorOffscreen, QtScreensAreListed) {
  JIX_MONITOR_INFO info{};
  ASSERT_EQ(jix::JIX_MonitorInfoGet("", &info, MSG_LONGJMP, nullptr), 1);
  ASSERT_GE(info.count, 1);
  EXPECT_EQ(info.primary, 0);
  EXPECT_EQ(info.extended, info.count >= 2 ? 1 : 0);
  const JIX_LONG *r = longs(info.rectangles);
  EXPECT_GT(r[2], 0);
  EXPECT_GT(r[3], 0);
  EXPECT_GT(doubles(info.resolutions)[0], 0.0);
  jix::JIX_MonitorInfoFree(&info);
}

// Under Xvfb: two monitors made with xrandr --setmonitor, the primary one
// second, listed by a separate jix process on that display.
TEST(MonitorXvfb, TwoMonitorsFromXrandrWithThePrimarySecond) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xrandr", X_OK) != 0)
    FAIL() << "Xvfb or xrandr not installed (scripts/setup.sh installs it)";
  // A server of its own on a display it picks free, so that no other run's
  // server is reached.
  jixtest::XvfbServer server;
  const std::string display = server.start();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  std::string env = "DISPLAY=" + display + " ";
  bool up = false;
  for (int i = 0; i < 50 && !up; ++i) {
    up = std::system((env + "xrandr >/dev/null 2>&1").c_str()) == 0;
    if (!up) usleep(100000);
  }
  ASSERT_TRUE(up);
  // A takes the screen's output, which replaces the monitor the server
  // made for it; B has none.
  ASSERT_EQ(std::system((env + "xrandr --setmonitor A 640/169x1024/271+0+0 screen && " + env +
                         "xrandr --setmonitor '*B' 640/169x1024/271+640+0 none")
                            .c_str()),
            0);
  // Some X servers answer --setmonitor but keep no such monitors.
  if (std::system((env + "xrandr --listmonitors | grep -q '^Monitors: 2'").c_str()) != 0)
    JIX_SKIP_FOR_MACHINE() << "the X server keeps no monitors made by xrandr --setmonitor";
  const std::string cmd = "cd /tmp && env -u JIX_WINDOW_SYSTEM -u QT_QPA_PLATFORM " + env + JIX_TEST_PROGRAM +
                          " -quiet -e \"m = obj_new('JIXsysMonitorInfo') & print, m->GetNumberOfMonitors(), "
                          "m->GetPrimaryMonitorIndex(), m->IsExtendedDesktop() & print, m->GetRectangles() & "
                          "print, m->GetResolutions(), format='(4f10.6)'\" </dev/null 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  // The X server lists the primary monitor first, and Qt keeps its order.
  EXPECT_EQ(out,
            "       2       0       1\n"
            "         640           0         640        1024\n"
            "           0           0         640        1024\n"
            "  0.026458  0.026458  0.026458  0.026458\n");
}

}  // namespace
