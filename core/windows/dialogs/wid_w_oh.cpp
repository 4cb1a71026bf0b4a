// The online-help window (wid_w_oh.hpp).
#include "windows/dialogs/wid_w_oh.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "widgets/wid_olh.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

namespace ws = winsys;

constexpr char kClass[] = "JIXOLHWindow";

// The record of the one help window, shared by the window procedure and the slots below. While
// window is 0 the slots that set the title, list or text do nothing.
struct HelpWindow {
  ws::WindowId window = ws::kNoWindow;
  int checked = -1;        // the topic marked in the Topics menu
  std::string base_title;  // "JIX Help"
};
HelpWindow &help() {
  static HelpWindow h;
  return h;
}

void forget_window() { help() = HelpWindow{}; }

// The busy cursor around work the user asked for.
struct Busy {
  Busy() { JIX_WinSetBusyCursor(1); }
  // Runs on whichever return leaves the scope, after the topic work is done.
  ~Busy() { JIX_WinSetBusyCursor(0); }
};

}  // namespace

ws::WindowId olh_window() { return help().window; }

long OlhWindowWndProc(ws::WindowId window, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kSize: {
      if (m.minimized) return 1;
      // For a client 615 wide, a is 600 and s is 200: the list spans 5 to 205 and the text 210 to
      // 610, leaving 5 between them and 5 at the right edge.
      const int a = m.width - 15, s = a / 3, h = m.height - 10;
      ws::help_window_place(window, ws::Rect{5, 5, s, h}, ws::Rect{s + 10, 5, a - s, h});
      return 0;
    }
    case ws::MsgKind::kClose:
      JIX_WidgetOlhClose();
      // Cleared before the window goes, so a kDestroy that follows finds no match here.
      forget_window();
      return 1;  // the default destroys the window
    case ws::MsgKind::kSelChange: {
      Busy busy;
      JIX_WidgetOlhShowTopic(m.index);
      return 0;
    }
    case ws::MsgKind::kMenuCommand: {
      if (m.command == ws::kHelpIntro) {
        JIX_WidgetOlhShowIntro();
        return 0;
      }
      if (m.command == ws::kHelpQuit) {
        JIX_WidgetOlhClose();
        forget_window();
        ws::destroy_window(window);
        return 0;
      }
      if (m.command >= ws::kHelpTopicBase) {
        const int topic = m.command - ws::kHelpTopicBase;
        // Choosing the marked topic again neither moves the mark nor loads anything.
        if (topic == help().checked) return 0;
        Busy busy;
        ws::help_window_check(window, topic);
        help().checked = topic;
        JIX_WidgetOlhLoadTopics(topic);
        return 0;
      }
      return 1;
    }
    case ws::MsgKind::kDestroy:
      // The comparison keeps the record when a different window is destroyed, such as one whose
      // parts could not be built and which was never recorded.
      if (help().window == window) forget_window();
      return 0;
    default: return 1;
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_WSI_OlhShowWindow(JIX_STRING *titles, int count, int checked) {
  HelpWindow &h = help();
  // A recorded id whose window no longer exists counts as closed, and a new window takes its
  // place. When the window is still there, titles and checked are ignored.
  if (h.window && ws::window_exists(h.window)) {
    if (ws::is_iconic(h.window)) ws::show_window(h.window);
    ws::raise_window(h.window);
    return 1;
  }
  std::vector<std::string> topics;
  for (int i = 0; i < count; ++i)
    topics.emplace_back(titles[i].slen ? titles[i].s : "", static_cast<size_t>(titles[i].slen));
  char title[50];
  std::snprintf(title, sizeof title, "%s Help", "JIX");
  ws::CreateParams p;
  p.class_name = kClass;
  p.title = title;
  p.width = 600;
  p.height = 400;
  p.proc = OlhWindowWndProc;
  p.visible = false;
  // Its margins and the gap between the list and the text show the window
  // colour, as every top-level window's background.
  p.widget_face = true;
  const ws::WindowId w = ws::create_window(p);
  if (!w) return 0;
  if (!ws::help_window_build(w, topics, checked)) {
    ws::destroy_window(w);
    return 0;
  }
  // Recorded once the parts are built, so a failure above returns 0 with the record as it was.
  h.window = w;
  h.checked = checked;
  h.base_title = title;
  ws::show_window(w);
  // The parts are in place from the start.
  int width = 0, height = 0;
  // The size message is made by hand from the measured client size, so the first layout uses the
  // same code as later resizes.
  if (ws::client_size(w, &width, &height)) {
    ws::Message m;
    m.kind = ws::MsgKind::kSize;
    m.width = width;
    m.height = height;
    OlhWindowWndProc(w, m);
  }
  return 1;
}

void JIX_WSI_OlhSetTopic(const char *topic, JIX_VPTR subtopics) {
  HelpWindow &h = help();
  if (!h.window) return;
  char title[100];
  std::snprintf(title, sizeof title, "%s  [Topic:  %s]", h.base_title.c_str(), topic ? topic : "");
  ws::set_title(h.window, title);
  ws::help_window_set_text(h.window, "", false);
  std::vector<std::string> rows;
  if (subtopics && subtopics->type == JIX_TYP_STRING) {
    // An empty array element still becomes a row, so row numbers stay equal to element indices; an
    // empty scalar string gives an empty list.
    if (subtopics->flags & JIX_VAR_ARRAY) {
      const auto *s = reinterpret_cast<const JIX_STRING *>(subtopics->value.arr->data);
      for (JIX_MEMINT i = 0; i < subtopics->value.arr->n_elts; ++i)
        rows.emplace_back(s[i].slen ? s[i].s : "", static_cast<size_t>(s[i].slen));
    } else if (subtopics->value.str.slen) {
      rows.emplace_back(subtopics->value.str.s, static_cast<size_t>(subtopics->value.str.slen));
    }
  }
  ws::help_window_set_list(h.window, rows);
}

// A nonzero first replaces the old text, otherwise the new text is added. The length bounds the
// copy, so text needs no terminator, and first with length 0 just empties the area.
void JIX_WSI_OlhAppendText(int first, void *, const char *text, int length) {
  HelpWindow &h = help();
  if (!h.window || !text || length < 0) return;
  ws::help_window_set_text(h.window, std::string(text, static_cast<size_t>(length)), !first);
}

void JIX_WSI_OlhQuitHelp(void) {}

}  // extern "C"
