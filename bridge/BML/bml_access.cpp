// Callback registries and the out-of-process access placeholder.
#include "bml_access.hpp"

#include <cstring>

int32_t CJixInteractiveAccess::RegisterInteractiveCallback(JIX_BML_SESSION_INTERACTIVE_CB callback) {
  return bml::interactive_registry().Register(callback);
}

void CJixInteractiveAccess::UnregisterInteractiveCallback() { bml::interactive_registry().Unregister(); }

namespace bml {

namespace {
// One registry for each kind of entry (the kinds are distinct types).
template <class Entry> CallbackRegistry<Entry> &registry_for() {
  static CallbackRegistry<Entry> r;
  return r;
}
} // namespace

CallbackRegistry<OutputEntry> &output_registry() { return registry_for<OutputEntry>(); }
CallbackRegistry<ArrayFreeEntry> &array_free_registry() { return registry_for<ArrayFreeEntry>(); }
CallbackRegistry<NotifyEntry> &notify_registry() { return registry_for<NotifyEntry>(); }
CallbackRegistry<JIX_BML_SESSION_INTERACTIVE_CB> &interactive_registry() {
  return registry_for<JIX_BML_SESSION_INTERACTIVE_CB>();
}

void FillErrorState(BmlErrorState &state, int32_t code, char *text) {
  std::memset(&state, 0, sizeof state);
  state.code = code;
  state.msg.slen = static_cast<int32_t>(std::strlen(text));
  state.msg.s = text;
}

namespace {
constexpr const char *kNoServer = "Out-of-process sessions are not available in this installation.";
}

CJixVizClient::CJixVizClient() {
  CopyCut(error_, sizeof error_, kNoServer);
  FillErrorState(state_record_, -3000, error_);
}

int32_t CJixVizClient::Initialize(const char *, CBmlConfig *) {
  FillErrorState(state_record_, -3000, error_);
  return 0;
}

int32_t CJixVizClient::ExecuteString(const char *, int32_t, void *) {
  FillErrorState(state_record_, -3000, error_);
  return -3000;
}

} // namespace bml
