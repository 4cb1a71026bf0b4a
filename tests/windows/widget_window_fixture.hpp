// A core on the headless window system with the widget test routines, and
// what the tests of the widget windows' procedures read: the events queued
// on a top-level base as text, messages posted and delivered.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/winsys.hpp"

namespace jixtest {

class WidgetWindowTest : public StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    if (jix::winsys::active_system() != jix::winsys::System::kHeadless)
      GTEST_SKIP() << "another back end was chosen in this process";
    run("help, /enable_test_sysrtns, /undocumented");
  }
  void TearDown() override { run("widget_control, /reset"); }

  static WIDGET_REC *record(JIX_ULONG id) { return JIX_WidgetHashFind(nullptr, id); }
  // The widget whose ID the variable holds.
  static WIDGET_REC *var(const std::string &name) {
    return record(static_cast<JIX_ULONG>(number("print, " + name)));
  }
  static void realize(WIDGET_REC *w) { jix::wsi().Realize(w); }
  // Posts the message to the window and delivers everything queued.
  static void send(jix::winsys::WindowId window, jix::winsys::Message m) {
    jix::winsys::headless::post(window, std::move(m));
    while (jix::winsys::pump_messages()) {
    }
  }
  static jix::winsys::Message message(jix::winsys::MsgKind kind) {
    jix::winsys::Message m;
    m.kind = kind;
    return m;
  }
  // The LONG or INT field at a byte offset of a queued event's image.
  static long field(const WIDGET_EVENT_NODE *n, std::size_t offset, std::size_t size) {
    if (size == 2) {
      JIX_INT v;
      std::memcpy(&v, n->data.bytes + offset, sizeof v);
      return v;
    }
    JIX_LONG v;
    std::memcpy(&v, n->data.bytes + offset, sizeof v);
    return v;
  }
  // The events queued on a FIFO (a top-level base, or the root record for
  // the global one): "kind widget-id" each.
  static std::vector<std::string> queued(const WIDGET_REC *owner) {
    std::vector<std::string> out;
    for (const WIDGET_EVENT_NODE *n = owner->ev_head; n; n = n->next)
      out.push_back(std::to_string(n->kind) + " " + std::to_string(n->widget ? n->widget->id : 0));
    return out;
  }
  static const WIDGET_EVENT_NODE *last_event(const WIDGET_REC *owner) { return owner->ev_tail; }
};

}  // namespace jixtest
