// The front end's numbered settings; only the state word exists so far.
#include "windows/gui_values.hpp"

#include <cstring>

namespace {

JIX_ULONG g_state_word = 0;

}  // namespace

extern "C" {

int JIX_GetValue(int setting, void *buffer, int size) {
  if (setting != kGuiStateSetting || !buffer || size < static_cast<int>(sizeof g_state_word)) return 0;
  std::memcpy(buffer, &g_state_word, sizeof g_state_word);
  return 1;
}

int JIX_SetValue(int setting, const void *buffer, int size) {
  if (setting != kGuiStateSetting || !buffer || size < static_cast<int>(sizeof g_state_word)) return 0;
  std::memcpy(&g_state_word, buffer, sizeof g_state_word);
  return 1;
}

}  // extern "C"
