// Kill groups: the associations GROUP_LEADER makes, one list sorted by
// ascending member ID (a member's associations in the order they were made).
// Destroying a leader destroys its members; iconifying it iconifies them.
#include "widgets/widgets.hpp"

namespace jix {
namespace {

// Keeps one global linked list of leader and member ID pairs, its nodes drawn from a node pool.
// Adding a pair also sets a state bit on both records. Removal and iconifying search the list and
// turn the stored IDs back into records by hash lookup, so a pair may outlast its records. Add,
// Remove, Iconify and Purge hold a WidgetLock while they work on the list.
struct Association {
  Association *next;
  JIX_ULONG leader;
  JIX_ULONG member;
};

constexpr int kPerBlock = 20;

JIX_LINKNODE_POOL g_pool;
Association *g_list = nullptr;

// Takes the address of the link, so the head and inner nodes unlink alike. Afterwards *at is
// already the next association, and a caller must not advance.
void release(Association **at) {
  Association *a = *at;
  *at = a->next;
  JIX_LinkNodeFree(&g_pool, a, sizeof *a);
}

// Gone: no record, or one being destroyed.
bool gone(JIX_ULONG id) {
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, id);
  return !w || (w->state & WSTATE_DESTROYING);
}

}  // namespace

int widget_group_links(WidgetGroupLink *out, int max) {
  int n = 0;
  // Counts past max: with 5 associations and max 2, two are written and 5 is returned.
  for (Association *a = g_list; a; a = a->next, ++n)
    if (n < max) out[n] = {a->leader, a->member};
  return n;
}

WidgetPoolCounts widget_group_pool_counts() { return {JIX_LinkNodeFreeLength(&g_pool), g_pool.n_nodes}; }

}  // namespace jix

using namespace jix;

void JIX_WidgetGroupAdd(WIDGET_REC *leader, WIDGET_REC *member) {
  if (leader == member) return;
  WidgetLock lock;
  Association **at = &g_list;
  while (*at && (*at)->member < member->id) at = &(*at)->next;
  // Passing the member's existing entries keeps them in order and finds a duplicate pair: adding 5
  // to members 3, 5, 9 links before 9.
  for (; *at && (*at)->member == member->id; at = &(*at)->next)
    if ((*at)->leader == leader->id) return;
  // Allocated before anything is changed, so a failure leaves the list and state bits as they
  // were.
  auto *a = static_cast<Association *>(JIX_LinkNodeAlloc(
      &g_pool, kPerBlock, sizeof(Association), "getting widget group association memory", MSG_LONGJMP, nullptr));
  a->leader = leader->id;
  a->member = member->id;
  a->next = *at;
  *at = a;
  leader->state |= WSTATE_GROUP_LEADER;
  member->state |= WSTATE_GROUP_MEMBER;
}

void JIX_WidgetGroupRemove(JIX_ULONG id, int was_leader, int was_member) {
  WidgetLock lock;
  if (was_member)
    for (Association **at = &g_list; *at;) {
      if ((*at)->member == id)
        release(at);
      else
        at = &(*at)->next;
    }
  if (!was_leader) return;
  for (Association **at = &g_list; *at;) {
    if ((*at)->leader != id) {
      at = &(*at)->next;
      continue;
    }
    // Copied first, because release() gives the node back to the pool.
    const JIX_ULONG member = (*at)->member;
    release(at);
    WIDGET_REC *m = JIX_WidgetHashFind(nullptr, member);
    if (m && !(m->state & WSTATE_DESTROYING)) {
      // The destruction may change the list: walk it again from its start.
      wsi().Destroy(m);
      at = &g_list;
    }
  }
}

void JIX_WidgetGroupIconify(WIDGET_REC *leader, int iconify) {
  if (!(leader->state & WSTATE_GROUP_LEADER)) return;
  WidgetLock lock;
  const JIX_ULONG id = leader->id;
  for (Association *a = g_list; a; a = a->next) {
    if (a->leader != id) continue;
    WIDGET_REC *m = JIX_WidgetHashFind(nullptr, a->member);
    // One masked comparison demands mapped and not being destroyed.
    if (m && (m->state & (WSTATE_MAPPED | WSTATE_DESTROYING)) == WSTATE_MAPPED && widget_is_top_level(m))
      wsi().Iconify(m, iconify);
  }
}

void JIX_WidgetGroupPurge(void) {
  WidgetLock lock;
  for (Association **at = &g_list; *at;) {
    if (gone((*at)->leader) && gone((*at)->member))
      release(at);
    else
      at = &(*at)->next;
  }
}
