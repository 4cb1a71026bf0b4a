// The disc menu's settings (see menu_settings.hpp).
#include "menu_settings.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace autorun {

namespace {

std::string trim(const std::string &s) {
  const char *blanks = " \t\r\n\f\v";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool same_word(const std::string &a, const char *b) { return upper(trim(a)) == b; }

bool is_file(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The leading number of a text as a colour component: blanks first, then a
// decimal number (rounded); 0 when there is none.
long component(const std::string &text) {
  const std::string t = trim(text);
  char *end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v)) return 0;
  if (v < 0) return 0;
  if (v > 255) return 255;
  return std::lround(v);
}

}  // namespace

IniFile::IniFile(const std::string &text) {
  std::istringstream in(text);
  std::string line, section;
  bool have_section = false, first = true;
  while (std::getline(in, line)) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = upper(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      have_section = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (!have_section || eq == std::string::npos) continue;
    std::string value = trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entries_.push_back(Entry{section, upper(trim(line.substr(0, eq))), value.substr(0, kValueLimit)});
  }
}

bool IniFile::Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *this = IniFile(text.str());
  return true;
}

std::string IniFile::Value(const std::string &section, const std::string &key, const std::string &fallback) const {
  const std::string s = upper(trim(section)), k = upper(trim(key));
  for (const Entry &e : entries_)
    if (e.section == s && e.key == k) return e.value;
  return fallback.substr(0, kValueLimit);
}

std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key,
                         const std::string &fallback) {
  IniFile ini;
  if (!ini.Load(file)) return fallback.substr(0, kValueLimit);
  return ini.Value(section, key, fallback);
}

std::string ParseColor(const std::string &text) {
  if (text.find(',') == std::string::npos) return text;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  parts.resize(3);
  char out[16];
  std::snprintf(out, sizeof out, "&H%02lX%02lX%02lX", component(parts[2]), component(parts[1]), component(parts[0]));
  return out;
}

std::optional<uint32_t> ColorValue(const std::string &text) {
  std::string t = trim(text);
  int base = 10;
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
    t = t.substr(2);
    if (!t.empty() && t.back() == '&') t.pop_back();
    base = 16;
  }
  if (t.empty() || t.size() > 10) return std::nullopt;
  char *end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(t.c_str(), &end, base);
  if (*end || errno || t[0] == '-' || t[0] == '+' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

bool ParseBoolean(const std::string &text) {
  const std::string t = trim(text);
  if (same_word(t, "TRUE")) return true;
  if (same_word(t, "FALSE") || t.empty()) return false;
  char *end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return *end == 0 && std::isfinite(v) && v != 0;
}

std::vector<ButtonPlace> LayoutFor(int count) {
  std::vector<ButtonPlace> places(kButtonCount);
  auto put = [&](int i, int left, int width) { places[static_cast<size_t>(i)] = ButtonPlace{true, left, width}; };
  switch (count) {
    case 1: put(0, 3000, 1515); break;
    case 2:
      put(0, 240, 2895);
      put(1, 4075, 2895);
      break;
    case 3:
      put(0, 240, 1815);
      put(1, 2640, 1815);
      put(2, 5050, 1815);
      break;
    case 4:
      for (int i = 0; i < kButtonCount; i++) put(i, kDesignLeft[i], kButtonWidth);
      break;
    default: break;
  }
  return places;
}

std::vector<MenuButton> LoadButtons(const IniFile &ini) {
  std::vector<MenuButton> buttons;
  for (int n = 1; n <= kButtonCount; n++) {
    const std::string section = "BUTTON" + std::to_string(n);
    if (ParseBoolean(ini.Value(section, "Show")))
      buttons.push_back(MenuButton{ini.Value(section, "Caption"), ini.Value(section, "Action")});
  }
  return buttons;
}

std::string SettingsPath(const std::string &current_directory, const std::string &program_file) {
  std::string name = program_file.substr(program_file.find_last_of('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string dir = current_directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name + ".ini";
}

MenuPlan PlanMenu(const std::string &settings_path, const std::string &current_directory) {
  MenuPlan plan;
  IniFile ini;
  if (!is_file(settings_path) || !ini.Load(settings_path)) {
    plan.message = settings_path + " doesn't exist. INI filename must be the same as EXE filename.";
    return plan;
  }
  if (!ParseBoolean(ini.Value("DIALOG", "Show"))) {
    plan.kind = MenuPlan::kRunDefault;
    plan.default_action = ini.Value("DIALOG", "DefaultAction");
    return plan;
  }
  plan.buttons = LoadButtons(ini);
  // A colour that is not a number keeps the design's.
  if (std::optional<uint32_t> color = ColorValue(ParseColor(ini.Value("DIALOG", "BackColor")))) plan.color = *color;
  std::string picture = ini.Value("DIALOG", "Picture");
  if (!picture.empty() && picture[0] != '/') {
    std::string dir = current_directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    picture = dir + picture;
  }
  if (!is_file(picture)) {
    plan.message = "Couldn't find splash screen picture - " + picture;
    return plan;
  }
  plan.picture = picture;
  plan.caption = ini.Value("DIALOG", "Caption");
  plan.kind = MenuPlan::kShow;
  return plan;
}

}  // namespace autorun
