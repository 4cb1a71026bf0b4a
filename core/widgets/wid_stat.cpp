// HELP, /WIDGETS, /UNDOCUMENTED: the default font, the three record pools,
// the kill groups and the ID hash.
#include <vector>

#include "widgets/widgets.hpp"

namespace jix {
namespace {

constexpr int kLine = JIX_TOUT_F_NLPOST;

// Prints the free count before the total; the casts match the %d conversions.
void pool_line(const char *what, WidgetPoolCounts c) {
  JIX_ToutPrintf(kLine, "Unused Widget %s Structs:  %d/%d", what, static_cast<int>(c.free),
                 static_cast<int>(c.total));
}

// Handed to JIX_HashTableHelp as a callback, so it fetches the statistics again instead of
// receiving them.
void hash_lines(int32_t) {
  const WidgetHashStats s = widget_hash_stats();
  JIX_ToutPrintf(kLine, "    Maintained # widget records: %d", s.records);
  JIX_ToutPrintf(kLine, "    Resize threshold: %d", s.threshold);
}

}  // namespace
}  // namespace jix

using namespace jix;

void JIX_WidgetHelpStats(void) {
  JIX_WidgetInstallWSI();
  // Held to the end, so the pools, links and hash table do not change under the lock between the
  // lines printed.
  WidgetLock lock;
  const char *font = widget_default_font();
  JIX_ToutPrintf(kLine, "Default Widget Font: %s", font && *font ? font : "<none>");
  pool_line("Record", widget_record_pool_counts());
  pool_line("Event", widget_event_pool_counts());
  pool_line("Callback", widget_callback_pool_counts());
  JIX_ToutPrintf(kLine, "Widget Kill Group Association module:");
  // The first call only counts; the second fills a vector of that size. The lock keeps the count
  // valid between them.
  const int n = widget_group_links(nullptr, 0);
  std::vector<WidgetGroupLink> links(static_cast<size_t>(n));
  widget_group_links(links.data(), n);
  JIX_ToutPrintf(kLine, "    # of kill associations:  %d", n);
  for (const WidgetGroupLink &l : links)
    JIX_ToutPrintf(kLine, "        %d -> %d", static_cast<int>(l.leader), static_cast<int>(l.member));
  const WidgetPoolCounts g = widget_group_pool_counts();
  JIX_ToutPrintf(kLine, "    # of free kill association structs:  %d/%d", static_cast<int>(g.free),
                 static_cast<int>(g.total));
  const WidgetHashStats s = widget_hash_stats();
  // The hash section is left out when there is no bucket array yet.
  if (s.buckets) JIX_HashTableHelp(s.buckets, s.n_buckets, "Widget ID", hash_lines, nullptr);
}
