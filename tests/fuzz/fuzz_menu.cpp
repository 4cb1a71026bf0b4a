// The disc menu's settings file: the INI reader over any text, and what
// the menu makes of the values it reads (Booleans, colours, the buttons,
// command lines).
#include <cstddef>
#include <cstdint>
#include <string>

#include "menu_actions.hpp"
#include "menu_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const autorun::IniFile ini(text);
  for (const char *key : {"Show", "DefaultAction", "BackColor", "Picture", "Caption"}) {
    const std::string v = ini.Value("DIALOG", key);
    autorun::ParseBoolean(v);
    autorun::ColorValue(autorun::ParseColor(v));
    autorun::SplitCommand(v);
  }
  for (const autorun::MenuButton &b : autorun::LoadButtons(ini)) autorun::SplitCommand(b.action);
  autorun::LayoutFor(static_cast<int>(autorun::LoadButtons(ini).size()));
  // The text itself as one value.
  autorun::ColorValue(autorun::ParseColor(text));
  autorun::SplitCommand(text);
  return 0;
}
