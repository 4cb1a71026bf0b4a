// Callback registries.
#include "bml_access.hpp"

#include <cstring>

// Keeps one process-wide registry for each kind of callback, made on first use, and passes
// interactive registrations on to theirs.
int32_t CJixInteractiveAccess::RegisterInteractiveCallback(JIX_BML_SESSION_INTERACTIVE_CB callback) {
  return bml::interactive_registry().Register(callback);
}

void CJixInteractiveAccess::UnregisterInteractiveCallback() { bml::interactive_registry().Unregister(); }

namespace bml {

namespace {
// One registry for each kind of entry (the kinds are distinct types).
template <class Entry> CallbackRegistry<Entry> &registry_for() {
  // One static for each Entry type: two kinds with the same function pointer type would share a
  // callback and a count.
  static CallbackRegistry<Entry> r;
  return r;
}
}  // namespace

CallbackRegistry<OutputEntry> &output_registry() { return registry_for<OutputEntry>(); }
CallbackRegistry<ArrayFreeEntry> &array_free_registry() { return registry_for<ArrayFreeEntry>(); }
CallbackRegistry<NotifyEntry> &notify_registry() { return registry_for<NotifyEntry>(); }
CallbackRegistry<JIX_BML_SESSION_INTERACTIVE_CB> &interactive_registry() {
  return registry_for<JIX_BML_SESSION_INTERACTIVE_CB>();
}

void FillErrorState(BmlErrorState &state, int32_t code, char *text) {
  // Leaves every field not set below at zero, so the other strings have length 0.
  std::memset(&state, 0, sizeof state);
  state.code = code;
  state.msg.slen = static_cast<int32_t>(std::strlen(text));
  // Borrowed, not copied: text must be non-null and outlive the record.
  state.msg.s = text;
}

}  // namespace bml
