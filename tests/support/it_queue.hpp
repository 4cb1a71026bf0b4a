// Test helpers for interactive-tools windows: the folder of the stand-in
// scene and notifier classes, and the records waiting in a window's queue.
#pragma once

#include <string>
#include <vector>

#include "ograph/roi/itevent.hpp"

namespace jixtest {

// The folder to put in front of !PATH for JIXitWindow's stand-in classes.
inline const char *it_fixtures_dir() { return JIX_TEST_SOURCE_DIR "/pro/ograph/roi/itfixtures"; }
inline std::string it_fixtures_path_statement() {
  return std::string("!PATH = '").append(it_fixtures_dir()).append(":' + !PATH");
}

// Copies of the records waiting in the window's queue, oldest first.
inline std::vector<JIX_IT_EVENT> queued(JIX_HVID window) {
  std::vector<JIX_IT_EVENT> out;
  if (JIX_IT_WINDOW_LINK *link = jix::it_event_link(window))
    for (const JIX_IT_EVENT *r = link->first; r; r = r->next) out.push_back(*r);
  return out;
}

// Frees the records waiting in the window's queue.
inline void clear_queue(JIX_HVID window) {
  JIX_IT_WINDOW_LINK *link = jix::it_event_link(window);
  if (!link || !link->first) return;
  JIX_itEventFreeEventRecord(link, link->first, link->last);
  link->first = link->last = nullptr;
}

}  // namespace jixtest
