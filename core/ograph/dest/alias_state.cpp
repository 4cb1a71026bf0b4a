// The alias stack of a device context: the containers through which the
// object being drawn was reached as an alias, innermost last.
#include "ograph/dest/srcdest.hpp"

namespace {

constexpr JIX_LONG64 kAliasGrowth = 10;

}  // namespace

extern "C" int JIX_igDrawAliasState(JIX_DS_CONTEXT *ctx, JIX_HVID container, int free_flag, int action,
                                    JIX_ERRSTATE *errstate) {
  JIX_DS_ALIAS_STACK &s = ctx->alias;
  // 0 pops, except on an empty stack, where it is pushed like any other
  // identifier; with free_flag it frees the list.
  if (container || (!free_flag && s.count == 0)) {
    if (s.count >= s.capacity) {
      const JIX_LONG64 capacity = s.capacity + kAliasGrowth;
      void *grown = JIX_MemReallocErrstate(s.ids, static_cast<size_t>(capacity) * sizeof(JIX_LONG), "Alias Cache",
                                           action, errstate);
      if (!grown) return 0;
      s.ids = static_cast<JIX_LONG *>(grown);
      s.capacity = capacity;
    }
    s.ids[s.count++] = static_cast<JIX_LONG>(container);
    return 1;
  }
  if (!free_flag) {
    s.count--;
    return 1;
  }
  if (s.ids) JIX_MemFreeErrstate(s.ids, "Alias List", action, errstate);
  s.ids = nullptr;
  s.count = s.capacity = 0;
  return 1;
}
