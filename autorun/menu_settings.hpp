// The disc menu's settings: the settings file (an INI file named after the
// program), what its values mean, the buttons it names and where they go.
// Nothing here shows a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace autorun {

// An INI file read once: sections and keys are found without regard to
// case (the first of a repeated key counts), values are cut at 255
// characters, and a key that is not there gives the default.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const std::string &text);
  // The file's text; false when it cannot be read.
  bool Load(const std::string &path);
  std::string Value(const std::string &section, const std::string &key, const std::string &fallback = "") const;

 private:
  struct Entry {
    std::string section, key, value;  // section and key upper-cased
  };
  std::vector<Entry> entries_;
};

constexpr size_t kValueLimit = 255;

// One value of the settings file, read afresh (empty default).
std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key,
                         const std::string &fallback = "");

// "R,G,B" as a colour number text "&H" + blue + green + red, two hex digits
// each (each part clamped to 0..255); any other text unchanged.
std::string ParseColor(const std::string &text);
// The numeric value of a colour number text (decimal, or hexadecimal with
// &H and an optional closing &): blue in the high byte, red in the low one.
// Nothing for a text that is not one.
std::optional<uint32_t> ColorValue(const std::string &text);
// True, False (any case) or a number (nonzero is true); anything else false.
bool ParseBoolean(const std::string &text);

// The form's design: its size and colour, and the buttons' places, in twips.
constexpr int kTwipsPerPixel = 15;
constexpr int kFormWidth = 7215, kFormHeight = 5025;
constexpr uint32_t kDesignColor = 0x006B1F2F;
constexpr int kButtonTop = 4560, kButtonHeight = 375, kButtonWidth = 1515;
constexpr int kButtonCount = 4;
constexpr int kDesignLeft[kButtonCount] = {240, 1980, 3720, 5460};

struct ButtonPlace {
  bool visible = false;
  int left = 0, width = kButtonWidth;
};
// Where the buttons go for a count of shown entries (0 to 4): the layout
// table; buttons beyond the count stay hidden.
std::vector<ButtonPlace> LayoutFor(int count);

struct MenuButton {
  std::string caption;
  std::string action;
};

// The entries of BUTTON1 .. BUTTON4 whose Show is true, in order.
std::vector<MenuButton> LoadButtons(const IniFile &ini);

// What the start of the program decided.
struct MenuPlan {
  enum Kind { kFail, kRunDefault, kShow } kind = kFail;
  std::string message;         // kFail: the text of the error box
  std::string default_action;  // kRunDefault
  std::string caption = "Pyx Auto Run";
  uint32_t color = kDesignColor;
  std::string picture;  // the picture file's path
  std::vector<MenuButton> buttons;
};

// Reads the settings file as the menu starts: a missing file or picture is
// a failure with its text; a DIALOG Show that is not true runs the default
// action; otherwise the window is to be shown.
MenuPlan PlanMenu(const std::string &settings_path, const std::string &current_directory);

// The settings file of a program: <current directory>/<program name>.ini,
// the program's file name without its extension.
std::string SettingsPath(const std::string &current_directory, const std::string &program_file);

}  // namespace autorun
