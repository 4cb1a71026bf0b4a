// The development environment's settings groups (w_commnd.hpp): a settings
// file of our own in the user's "pref" directory keeps, per group, the same
// value names, kinds and defaults a front end expects, and the group readers
// and writers fill and store the records it exchanges by selector. Also the
// two conversions between the front end's font strings and LOGFONT records.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/paths/app_user_dir.hpp"
#include "files/replace_file.hpp"
#include "jix_export.h"
#include "windows/layer/display_dpi.hpp"
#include "windows/devenv/w_commnd.hpp"

namespace jix {
namespace {

constexpr char kStoreName[] = "jixde_settings.txt";
constexpr size_t kFileListUnit = 1024;

// One stored value: a text or a 32-bit number.
struct StoredValue {
  bool number = false;
  std::string text;
  std::uint32_t value = 0;
};
// Group name -> value name -> value, in the order read or made.
using Groups = std::map<std::string, std::map<std::string, StoredValue>>;

std::string escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The file's lines: "[group]" starts a group; "number NAME=value" and
// "text NAME=value" (a backslash escapes '\\', new lines and returns) are
// its values; anything else is skipped.
Groups parse_store(std::istream &in) {
  Groups groups;
  std::map<std::string, StoredValue> *current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &groups[line.substr(1, line.size() - 2)];
      continue;
    }
    if (!current) continue;
    const size_t blank = line.find(' ');
    const size_t eq = line.find('=', blank == std::string::npos ? 0 : blank);
    if (blank == std::string::npos || eq == std::string::npos) continue;
    const std::string kind = line.substr(0, blank);
    const std::string name = line.substr(blank + 1, eq - blank - 1);
    const std::string text = line.substr(eq + 1);
    StoredValue v;
    if (kind == "number") {
      v.number = true;
      v.value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    } else if (kind == "text") {
      v.text = unescape(text);
    } else {
      continue;
    }
    (*current)[name] = std::move(v);
  }
  return groups;
}

void write_store(std::ostream &out, const Groups &groups) {
  out << "# Settings of the JIX development environment, kept by JIX.\n";
  for (const auto &[group, values] : groups) {
    out << '[' << group << "]\n";
    for (const auto &[name, v] : values) {
      if (v.number)
        out << "number " << name << '=' << v.value << '\n';
      else
        out << "text " << name << '=' << escape(v.text) << '\n';
    }
  }
}

// The settings file, its "pref" directory made when missing; empty when
// the directory cannot be had.
std::string store_path() {
  std::string dir;
  if (!macro_pref_dir(dir, MSG_SUPPRESS)) return {};
  return dir + "/" + kStoreName;
}

Groups load_store() {
  const std::string path = store_path();
  if (path.empty()) return {};
  std::ifstream in(path);
  return in ? parse_store(in) : Groups{};
}

// Writes the value into the file: the whole file is read, changed and put
// in place of the old one, so a reader never sees half of it.
bool store_value(const std::string &group, const std::string &name, const StoredValue &v) {
  const std::string path = store_path();
  if (path.empty()) return false;
  Groups groups = load_store();
  groups[group][name] = v;
  std::ostringstream text;
  write_store(text, groups);
  const std::string bytes = text.str();
  ReplacingFile out;
  return out.open(path.c_str()) >= 0 && out.write(bytes.data(), bytes.size()) && out.commit();
}

const StoredValue *find_value(const Groups &groups, const std::string &group, const std::string &name) {
  auto g = groups.find(group);
  if (g == groups.end()) return nullptr;
  auto v = g->second.find(name);
  return v == g->second.end() ? nullptr : &v->second;
}

// The text of a value as stored, however long, or the default; a missing
// value is written with its default; one of the other kind gives the
// default and is left as it is.
std::string get_text(const char *group, const char *name, const char *def) {
  const Groups groups = load_store();
  if (const StoredValue *v = find_value(groups, group, name)) return v->number ? def : v->text;
  StoredValue d;
  d.text = def;
  store_value(group, name, d);
  return def;
}

// Comma-separated numbers read as atoi reads them; a missing piece is 0.
void get_numbers(const char *group, const char *name, const char *def, int *out, int n) {
  const std::string text = get_text(group, name, def);
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    if (pos == std::string::npos || pos > text.size()) {
      out[i] = 0;
      continue;
    }
    out[i] = std::atoi(text.c_str() + pos);
    const size_t comma = text.find(',', pos);
    pos = comma == std::string::npos ? std::string::npos : comma + 1;
  }
}

std::string numbers_text(const int *v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

void set_numbers(const char *group, const char *name, const int *v, int n) {
  JIX_WinRegSetString(group, name, numbers_text(v, n).c_str());
}

constexpr const char *kMain = "Main Window";

template <class T> T *zero_then(T *record) {
  if (record) *record = T{};
  return record;
}

// The three pane groups share one record and their value names.
JIX_WinPaneSizes *get_pane(JIX_WinPaneSizes *r, const char *group, const char *def) {
  if (!r) return nullptr;
  get_numbers(group, "Size", def, &r->width, 2);
  get_numbers(group, "FloatingSize", def, &r->floating_width, 2);
  return r;
}

int set_pane(const JIX_WinPaneSizes *r, const char *group, bool floating_always) {
  if (!r) return 0;
  set_numbers(group, "Size", &r->width, 2);
  if (floating_always || numbers_text(&r->floating_width, 2) != "-1,-1")
    set_numbers(group, "FloatingSize", &r->floating_width, 2);
  return 1;
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_WinRegGetString(const char *group, const char *name, const char *def, char *buffer, int size) {
  if (!buffer || size < 1) return 0;
  // A value longer than the buffer is handed out cut to it; what is stored
  // stays as it is.
  const std::string text = get_text(group, name, def ? def : "");
  JIX_StrBase_strlcpy(buffer, text.c_str(), static_cast<size_t>(size));
  return static_cast<int>(std::strlen(buffer));
}

std::uint32_t JIX_WinRegGetDword(const char *group, const char *name, std::uint32_t def) {
  const Groups groups = load_store();
  if (const StoredValue *v = find_value(groups, group, name)) return v->number ? v->value : def;
  StoredValue d;
  d.number = true;
  d.value = def;
  store_value(group, name, d);
  return def;
}

int JIX_WinRegSetString(const char *group, const char *name, const char *text) {
  StoredValue v;
  v.text = text ? text : "";
  return store_value(group, name, v) ? 1 : 0;
}

int JIX_WinRegSetDword(const char *group, const char *name, std::uint32_t value) {
  StoredValue v;
  v.number = true;
  v.value = value;
  return store_value(group, name, v) ? 1 : 0;
}

JIX_WinMainWindowSettings *JIX_WinGetMainWindowSettings(JIX_WinMainWindowSettings *r) {
  if (!zero_then(r)) return nullptr;
  r->default_fonts = static_cast<int>(JIX_WinRegGetDword(kMain, "DefaultFonts", 1));
  get_numbers(kMain, "Position", "-1,-1", &r->x, 2);
  get_numbers(kMain, "Size", "-1,-1", &r->width, 2);
  r->layout = static_cast<int>(JIX_WinRegGetDword(kMain, "Layout", 2));
  r->minimized = static_cast<int>(JIX_WinRegGetDword(kMain, "Minimized", 0));
  r->maximized = static_cast<int>(JIX_WinRegGetDword(kMain, "Maximized", 0));
  r->mdi_maximized = static_cast<int>(JIX_WinRegGetDword(kMain, "MDIMaximized", 0));
  r->specified = static_cast<int>(JIX_WinRegGetDword(kMain, "Specified", 0));
  return r;
}

int JIX_WinSetMainWindowSettings(const JIX_WinMainWindowSettings *r) {
  if (!r) return 0;
  if (r->default_fonts != -2)
    JIX_WinRegSetDword(kMain, "DefaultFonts", static_cast<std::uint32_t>(r->default_fonts));
  if (numbers_text(&r->x, 2) != "-1,-1") set_numbers(kMain, "Position", &r->x, 2);
  if (numbers_text(&r->width, 2) != "-1,-1") set_numbers(kMain, "Size", &r->width, 2);
  if (r->layout != 3) JIX_WinRegSetDword(kMain, "Layout", static_cast<std::uint32_t>(r->layout));
  const struct {
    const char *name;
    int value;
  } flags[] = {{"Maximized", r->maximized},
               {"Minimized", r->minimized},
               {"MDIMaximized", r->mdi_maximized},
               {"Specified", r->specified}};
  for (const auto &f : flags)
    if (f.value != -2) JIX_WinRegSetDword(kMain, f.name, static_cast<std::uint32_t>(f.value));
  return 1;
}

JIX_WinPaneSizes *JIX_WinGetCommandInputSettings(JIX_WinPaneSizes *r) {
  JIX_WinMainWindowSettings main;
  if (r) JIX_WinGetMainWindowSettings(&main);
  return get_pane(r, "Command Input", "400, -1");
}
JIX_WinPaneSizes *JIX_WinGetOutputLogSettings(JIX_WinPaneSizes *r) {
  JIX_WinMainWindowSettings main;
  if (r) JIX_WinGetMainWindowSettings(&main);
  return get_pane(r, "Output Log", "-1, -1");
}
JIX_WinPaneSizes *JIX_WinGetProjectSettings(JIX_WinPaneSizes *r) { return get_pane(r, "Project", "-1, -1"); }
int JIX_WinSetCommandInputSettings(const JIX_WinPaneSizes *r) { return set_pane(r, "Command Input", false); }
int JIX_WinSetOutputLogSettings(const JIX_WinPaneSizes *r) { return set_pane(r, "Output Log", false); }
int JIX_WinSetProjectSettings(const JIX_WinPaneSizes *r) { return set_pane(r, "Project", true); }

namespace {
constexpr const char *kWatch = "Variable Watch";
constexpr const char *kSheets[] = {"LocalsSheet", "ParamsSheet", "CommonsSheet", "SystemSheet"};
}  // namespace

JIX_WinVariableWatchSettings *JIX_WinGetVariableWatchSettings(JIX_WinVariableWatchSettings *r) {
  if (!zero_then(r)) return nullptr;
  get_numbers(kWatch, "Size", "-1, -1", &r->width, 2);
  get_numbers(kWatch, "FloatingSize", "-1, -1", &r->floating_width, 2);
  r->scroll_width = static_cast<int>(JIX_WinRegGetDword(kWatch, "ScrollWidth", 0));
  for (int i = 0; i < 4; ++i) get_numbers(kWatch, kSheets[i], "10,20,30", r->sheets[i], 3);
  return r;
}

int JIX_WinSetVariableWatchSettings(const JIX_WinVariableWatchSettings *r) {
  if (!r) return 0;
  set_numbers(kWatch, "Size", &r->width, 2);
  set_numbers(kWatch, "FloatingSize", &r->floating_width, 2);
  JIX_WinRegSetDword(kWatch, "ScrollWidth", static_cast<std::uint32_t>(r->scroll_width));
  for (int i = 0; i < 4; ++i) set_numbers(kWatch, kSheets[i], r->sheets[i], 3);
  return 1;
}

JIX_WinFileList *JIX_WinGetFileListSettings(JIX_WinFileList *r, const char *group) {
  if (!zero_then(r)) return nullptr;
  r->count = static_cast<int>(JIX_WinRegGetDword(group, "NumRecentFiles", 10));
  // The block holds the stored text whole: at least count x 1024 + 1 bytes,
  // more when the text is longer.
  const std::string text = get_text(group, "RecentFiles", "");
  const size_t room = std::max(static_cast<size_t>(std::max(r->count, 0)) * kFileListUnit, text.size()) + 1;
  auto *block = static_cast<char *>(JIX_MemAllocQuiet(static_cast<JIX_MEMINT>(room)));
  if (block) {
    std::memcpy(block, text.c_str(), text.size() + 1);
    r->text = block;
  }
  return r;
}

int JIX_WinSetFileListSettings(const JIX_WinFileList *r, const char *group) {
  if (!r) return 0;
  JIX_WinRegSetDword(group, "NumRecentFiles", static_cast<std::uint32_t>(r->count));
  JIX_WinRegSetString(group, "RecentFiles", r->text ? r->text : "");
  return 1;
}

JIX_WinBreakpointList *JIX_WinGetBreakpointSettings(JIX_WinBreakpointList *r) {
  if (!zero_then(r)) return nullptr;
  r->count = static_cast<int>(JIX_WinRegGetDword("Breakpoints", "NumBreakpoints", 0));
  r->length = static_cast<int>(JIX_WinRegGetDword("Breakpoints", "BreakpointsLength", 0));
  if (r->count <= 0) return r;
  // Each text at its stored length, one after another with its NUL; the
  // block is at least count x length + 1 bytes.
  std::vector<std::string> texts;
  size_t total = 0;
  for (int i = 0; i < r->count; ++i) {
    texts.push_back(get_text("Breakpoints", ("Breakpoints" + std::to_string(i)).c_str(), ""));
    total += texts.back().size() + 1;
  }
  const size_t room = std::max(static_cast<size_t>(r->count) * static_cast<size_t>(std::max(r->length, 0)), total) +
                      1;
  auto *block = static_cast<char *>(JIX_MemAllocQuiet(static_cast<JIX_MEMINT>(room)));
  if (!block) return r;
  std::memset(block, 0, room);
  char *p = block;
  for (const std::string &t : texts) {
    std::memcpy(p, t.c_str(), t.size() + 1);
    p += t.size() + 1;
  }
  r->texts = block;
  return r;
}

int JIX_WinSetBreakpointSettings(const JIX_WinBreakpointList *r) {
  if (!r) return 0;
  JIX_WinRegSetDword("Breakpoints", "NumBreakpoints", static_cast<std::uint32_t>(r->count));
  JIX_WinRegSetDword("Breakpoints", "BreakpointsLength", static_cast<std::uint32_t>(r->length));
  const char *p = r->texts;
  for (int i = 0; p && i < r->count; ++i) {
    JIX_WinRegSetString("Breakpoints", ("Breakpoints" + std::to_string(i)).c_str(), p);
    p += std::strlen(p) + 1;
  }
  return 1;
}

namespace {
// MulDiv: a * b / c rounded to the nearest, halves away from zero.
int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  const long long n = static_cast<long long>(a) * b;
  const long long q = (2 * (n < 0 ? -n : n) + (c < 0 ? -c : c)) / (2LL * (c < 0 ? -c : c));
  return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}
int display_pixels_per_inch() {
  double x = 96, y = 96;
  JIX_WinDisplayDpi(&x, &y);
  return static_cast<int>(y + 0.5);
}
}  // namespace

int JIX_WinFontName2LOGFONT(JIX_LOGFONTA *out, const char *text) {
  if (!out || !text || !*text) return 0;
  std::string copy(text, strnlen(text, 255));
  const int ppi = display_pixels_per_inch();
  std::vector<std::string> pieces;
  std::stringstream ss(copy);
  for (std::string piece; std::getline(ss, piece, ',');)
    if (!piece.empty()) pieces.push_back(piece);
  if (pieces.empty()) return 0;
  *out = JIX_LOGFONTA{};
  JIX_StrBase_strlcpy(out->lfFaceName, pieces[0].c_str(), sizeof out->lfFaceName);
  if (pieces.size() < 2) return 0;
  out->lfHeight = -mul_div(std::atoi(pieces[1].c_str()), ppi, 72);
  out->lfWeight = pieces.size() > 2 && std::atoi(pieces[2].c_str()) != 0 ? 700 : 400;
  out->lfItalic = pieces.size() > 3 && std::atoi(pieces[3].c_str()) != 0 ? 1 : 0;
  return 1;
}

char *JIX_WinLOGFONT2FontName(const JIX_LOGFONTA *font, char *buffer, int size) {
  if (!font || !buffer || size < 1) return buffer;
  char face[sizeof font->lfFaceName + 1] = {};
  std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);
  std::snprintf(buffer, static_cast<size_t>(size), "%s,%d,%d,%d", face,
                -mul_div(font->lfHeight, 72, display_pixels_per_inch()), font->lfWeight > 400 ? 1 : 0,
                static_cast<int>(font->lfItalic));
  return buffer;
}

}  // extern "C"
