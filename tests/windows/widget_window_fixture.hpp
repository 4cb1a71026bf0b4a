// A core on the headless window system with the widget test routines, and
// what the tests of the widget windows' procedures read: the events queued
// on a top-level base as text, messages posted and delivered; a core on Qt's
// offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/layer/winsys.hpp"

namespace jixtest {

// The events WIDGET_EVENT takes from the queue of the base whose ID the
// variable b holds, each as its structure's name and the values of its tags
// after HANDLER ("WIDGET_SLIDER 10 0"); run runs a statement.
inline std::vector<std::string> taken_events(std::string (*run)(const char *)) {
  static const char *const kEvents =
      "function wwf_events, b\n"
      "  out = ''\n"
      "  while 1 do begin\n"
      "    ev = widget_event(b, /nowait)\n"
      "    if ev.id eq 0 then return, out\n"
      "    line = tag_names(ev, /structure_name)\n"
      "    for i = 3, n_tags(ev) - 1 do begin\n"
      "      v = ev.(i)\n"
      "      if size(v, /type) eq 1 then v = fix(v)\n"
      "      line = line + ' ' + strtrim(string(v), 2)\n"
      "    endfor\n"
      "    if out eq '' then out = line else out = out + '|' + line\n"
      "  endwhile\n"
      "end\n";
  compile_text_once(kEvents);
  std::string out = run("print, wwf_events(b)");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> lines;
  for (std::size_t from = 0; !out.empty();) {
    const std::size_t bar = out.find('|', from);
    lines.push_back(out.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return lines;
}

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

// A core on the Qt back end with Qt's offscreen platform.
class QtOffscreenTest : public StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (jix::winsys::active_system() != jix::winsys::System::kQt)
      GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override { run("widget_control, /reset"); }
};

}  // namespace jixtest
