// Test helpers for interactive-tools windows: the folder of the scene,
// notifier and view classes the system ships, and the records waiting in a
// window's queue.
#pragma once

#include <string>
#include <vector>

#include "ograph/roi/itevent.hpp"

namespace jixtest {

// Puts the shipped classes of JIXitWindow (their source folder: the test
// program's distribution folder has no library) in front of !PATH.
inline std::string it_library_path_statement() {
  return "!PATH = '" JIX_TEST_SOURCE_DIR "/../core/ograph/roi/lib:' + !PATH";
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
