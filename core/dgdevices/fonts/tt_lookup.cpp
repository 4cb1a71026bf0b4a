// TrueType font lookup through the font map and the installed fonts (see
// tt_lookup.hpp).
#include "dgdevices/fonts/tt_lookup.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "dgdevices/fonts/hershey.hpp"
#include "dgraphics/plots/text.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/sfile.hpp"

namespace jix {
namespace {

// Finds the file and face for a font name with modifiers, and lists font names that match a
// pattern. JIX_ttLocateFont resolves the name, searches the font map for it, and turns to the
// installed fonts when the map gives no open unit. Installed fonts are name and file values in one
// process-wide list, filled from fontconfig on first use or fixed by tt_set_installed_values;
// whole names are tried before the faces inside collections. The listing functions read the same
// map and the same values.
constexpr int kPathLimit = 1024;
constexpr int kMapLineChars = 131;
constexpr int kPatternChars = 1023;
constexpr int kBold = 0x2;
constexpr int kItalic = 0x80;
constexpr const char *kTrueType = "TrueType";

std::string &map_override() {
  static std::string path;
  return path;
}

// The installed fonts as named values, the way the lookup rules read them.
struct Installed {
  bool loaded = false;
  bool fixed = false;  // set by tt_set_installed_values
  std::vector<TtInstalledValue> values;
  std::string folder;  // of data that are no absolute path
};
Installed &installed() {
  static Installed s;
  return s;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool iequal(const std::string &a, const std::string &b) { return a.size() == b.size() && lower(a) == lower(b); }

bool is_truetype_file(const std::string &file) {
  const std::string l = lower(file);
  return l.size() > 4 && (l.compare(l.size() - 4, 4, ".ttf") == 0 || l.compare(l.size() - 4, 4, ".ttc") == 0);
}

bool regular_style(const std::string &style) {
  static const char *const kRegular[] = {"regular", "book", "normal", "roman", "standard"};
  const std::string l = lower(style);
  for (const char *r : kRegular)
    if (l == r) return true;
  return style.empty();
}

// fontconfig's TrueType faces, one value per file: a collection's faces in
// index order joined by " & ", so that a face's position is its index.
std::vector<TtInstalledValue> fontconfig_values() {
  std::vector<TtInstalledValue> values;
  std::map<std::string, std::map<int, std::string>> files;
  for (const TtInstalledFace &face : tt_installed_faces()) {
    if (face.index < 0 || face.index >= 0x10000) continue;  // named instances of variable fonts
    if (!is_truetype_file(face.file)) continue;
    std::string name = face.family;
    if (!regular_style(face.style)) name += " " + face.style;
    files[face.file].emplace(face.index, name);
  }
  for (const auto &[file, faces] : files) {
    std::string joined;
    for (const auto &[index, name] : faces) {
      if (!joined.empty()) joined += " & ";
      joined += name;
    }
    // Faces 0 Foo and 1 Foo Bold of one file give the value Foo & Foo Bold (TrueType), the form
    // JIX_ttCollectionFontPath takes apart.
    values.push_back(TtInstalledValue{joined + " (TrueType)", file});
  }
  // files is in path order. Lookups take the first matching value, so sorting by name affects
  // which one that is.
  std::sort(values.begin(), values.end(),
            [](const TtInstalledValue &a, const TtInstalledValue &b) { return a.name < b.name; });
  return values;
}

const Installed &installed_fonts() {
  Installed &s = installed();
  if (!s.loaded) {
    s.values = fontconfig_values();
    s.folder.clear();
    s.loaded = true;
  }
  return s;
}

// A file unit open for reading on path, or JIX_FILE_UNIT_NONE; quiet.
int open_unit(const std::string &path) {
  if (path.empty()) return JIX_FILE_UNIT_NONE;
  JIX_ERRSTATE es{};
  return JIX_FileOpenUnitBasic(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_R, 0, MSG_SUPPRESS, &es);
}

// The font map, closed however reading ends.
struct MapFile {
  std::FILE *f = nullptr;
  std::string path;
  MapFile() : path(tt_font_dir_file("ttfont.map")) { f = std::fopen(path.c_str(), "r"); }
  MapFile(const MapFile &) = delete;
  MapFile &operator=(const MapFile &) = delete;
  ~MapFile() {
    if (f) std::fclose(f);
  }
  // The next line, at most kMapLineChars characters, without its line end.
  bool next(std::string *line) {
    char buf[kMapLineChars + 1];
    // A line of more than 131 characters, line end included, comes in pieces, its rest being read
    // as the next line. f must be open; callers test it first.
    if (!std::fgets(buf, sizeof buf, f)) return false;
    line->assign(buf);
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return true;
  }
};

bool blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(const std::string &s, size_t i) {
  while (i < s.size() && blank(s[i])) ++i;
  return i;
}

// An unsigned decimal (digits, optionally a point and digits) at i; 1.0 when
// missing or zero.
float map_number(const std::string &s, size_t *i) {
  size_t j = *i;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  }
  // i stays put without a number, so when the first scale is missing the second call stops at the
  // same text and both are 1.0.
  if (j == *i) return 1.0f;
  const float v = std::strtof(s.substr(*i, j - *i).c_str(), nullptr);
  *i = j;
  return v == 0.0f ? 1.0f : v;
}

// A map entry: the quoted name at i (i at the opening quote), then the file
// and the two scales. nullopt when the closing quote is missing.
struct MapEntry {
  std::string name, file;
  float scales[2] = {1.0f, 1.0f};
};
// For the map line "Foo Bold" foob.ttf 0.9 the name is Foo Bold, the file foob.ttf and the scales
// 0.9 and 1.0. Without with_rest only the name is read, which is enough for listing.
std::optional<MapEntry> map_entry(const std::string &line, size_t i, bool with_rest) {
  const size_t close = line.find('"', i + 1);
  if (close == std::string::npos) return std::nullopt;
  MapEntry e;
  e.name = line.substr(i + 1, close - i - 1);
  if (!with_rest) return e;
  size_t j = skip_blanks(line, close + 1);
  size_t k = j;
  while (k < line.size() && !blank(line[k])) ++k;
  e.file = line.substr(j, k - j);
  j = skip_blanks(line, k);
  e.scales[0] = map_number(line, &j);
  j = skip_blanks(line, j);
  e.scales[1] = map_number(line, &j);
  return e;
}

void bad_map(const std::string &path) { JIX_Message(JIX_M_BAD_FONTFORMAT, MSG_RET, path.c_str(), kTrueType); }

// Compares whole value names without regard to case. The pointer leads into the installed list and
// holds only until that list is refilled or set.
const TtInstalledValue *find_value(const std::string &name) {
  for (const TtInstalledValue &v : installed_fonts().values)
    if (iequal(v.name, name)) return &v;
  return nullptr;
}

// The file a value's data name: ".ttf" in place of another kind of file,
// and the installed-font folder in front of a name without a folder.
bool value_path(std::string data, char *path) {
  if (data.find(".ttf") == std::string::npos && data.find(".TTF") == std::string::npos &&
      data.find(".ttc") == std::string::npos && data.find(".TTC") == std::string::npos) {
    const size_t slash = data.rfind('/');
    // Only a dot in the last path component counts, so /a.b/foo.fot becomes /a.b/foo.ttf and the
    // folder keeps its dot.
    const size_t point = data.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (point != std::string::npos) data.erase(point);
    data += ".ttf";
  }
  std::string full = data;
  if (data.empty() || data[0] != '/') {
    const std::string &folder = installed_fonts().folder;
    full = (folder.empty() ? std::string(".") : folder) + "/" + data;
  }
  // Up to 1024 characters plus the terminator are written, so path needs kPathLimit + 1 bytes, as
  // JIX_ttInstalledFontOpen provides.
  if (full.size() > static_cast<size_t>(kPathLimit)) return false;
  std::memcpy(path, full.c_str(), full.size() + 1);
  return true;
}

char **new_list(int maximum) {
  return static_cast<char **>(
      JIX_MemAlloc(static_cast<size_t>(maximum > 0 ? maximum : 1) * sizeof(char *), "Fontname list", MSG_RET));
}

// A full list counts as success; false means an allocation failed. The list is made with the first
// name and sized for maximum at once, so it never grows and stays null when nothing matches.
bool add_name(char ***list, int *count, int maximum, const std::string &name, const char *label) {
  if (*count >= maximum) return true;
  if (!*list && !(*list = new_list(maximum))) return false;
  auto *copy = static_cast<char *>(JIX_MemAlloc(name.size() + 1, label, MSG_RET));
  if (!copy) return false;
  std::memcpy(copy, name.c_str(), name.size() + 1);
  (*list)[(*count)++] = copy;
  return true;
}

}  // namespace

std::string tt_font_dir_file(const char *file) {
  // With an override, other files are looked for beside the map: for /a/my.map, ttfont.map yields
  // /a/my.map and x.ttf yields /a/x.ttf. An override without a folder uses the current one.
  if (!map_override().empty()) {
    const std::string &m = map_override();
    const size_t slash = m.rfind('/');
    if (std::strcmp(file, "ttfont.map") == 0) return m;
    return (slash == std::string::npos ? std::string(".") : m.substr(0, slash)) + "/" + file;
  }
  static const char *const kSubdirs[] = {"resource", "fonts", "tt"};
  return resource_file_path(file, nullptr, 3, kSubdirs);
}

void tt_set_font_map_path(const std::string &path) { map_override() = path; }

void tt_installed_fonts_reload() {
  Installed &s = installed();
  if (!s.fixed) s.loaded = false;
}

void tt_set_installed_values(const std::vector<TtInstalledValue> &values, const std::string &folder) {
  Installed &s = installed();
  // An empty list ends the fixed state: loaded becomes false too, and the next lookup fills values
  // from fontconfig and clears folder.
  s.fixed = !values.empty();
  s.loaded = s.fixed;
  s.values = values;
  s.folder = folder;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Cuts the name at its first star, gives the four alias families their spelling and appends the
// styles: helvetica* with the bold bit set gives Helvetica Bold. out must hold kPathLimit bytes;
// longer results are cut to 1023 characters.
char *JIX_ttResolveFontName(const char *name, char *out) {
  std::string base(name);
  const size_t star = base.find('*');
  if (star != std::string::npos) base.erase(star);
  if (base.size() < 25) {
    static const char *const kAliases[][2] = {
        {"courier", "Courier"}, {"times", "Times"}, {"helvetica", "Helvetica"}, {"symbol", "Symbol"}};
    const std::string l = lower(base.substr(0, 24));
    for (const auto &a : kAliases)
      if (l == a[0]) base = a[1];
  }
  int bits = 0, size = 0;
  JIX_FontParseModifiers(name, &bits, &size);
  if (bits & kBold) base += " Bold";
  if (bits & kItalic) base += " Italic";
  if (base.size() > static_cast<size_t>(kPathLimit - 1)) base.resize(kPathLimit - 1);
  std::memcpy(out, base.c_str(), base.size() + 1);
  return out;
}

// Returns 1 with an open unit, which the caller must close. The first map entry with the resolved
// name settles the scales even when its file is empty, starts with a star or cannot be opened; the
// installed fonts then supply the file. A file from the map has face 0.
int JIX_ttLocateFont(const char *name, int *unit, float *scales, uint32_t *face) {
  *face = 0;
  scales[0] = scales[1] = 1.0f;
  *unit = JIX_FILE_UNIT_NONE;
  {
    MapFile map;
    char resolved[kPathLimit];
    JIX_ttResolveFontName(name, resolved);
    std::string line;
    while (map.f && *resolved && map.next(&line)) {
      const size_t i = skip_blanks(line, 0);
      if (i >= line.size() || line[i] != '"') continue;
      std::optional<MapEntry> e = map_entry(line, i, true);
      if (!e) {
        bad_map(map.path);
        break;
      }
      if (!iequal(e->name, resolved)) continue;
      scales[0] = e->scales[0];
      scales[1] = e->scales[1];
      if (!e->file.empty() && e->file[0] != '*') {
        *unit = open_unit(tt_font_dir_file(e->file.c_str()));
        if (*unit == JIX_FILE_UNIT_NONE) *unit = open_unit(e->file);
        if (*unit == JIX_FILE_UNIT_NONE) JIX_Message(JIX_M_CNTLDFONT, MSG_RET, name);
      }
      break;
    }
  }
  if (*unit != JIX_FILE_UNIT_NONE) return 1;
  // Takes the name as given, not the resolved one, because the callee reads the modifiers itself.
  return JIX_ttInstalledFontOpen(name, unit, face);
}

int JIX_ttInstalledFontOpen(const char *name, int *unit, uint32_t *face) {
  if (!name || !*name) return 0;
  int bits = 0, size = 0;
  JIX_FontParseModifiers(name, &bits, &size);
  std::string base(name);
  const size_t star = base.find('*');
  if (star != std::string::npos)
    base.erase(star);
  else
    while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string styled = base;
  if (bits & kBold) styled += " Bold";
  if (bits & kItalic) styled += " Italic";
  char path[kPathLimit + 1];
  bool found = JIX_ttInstalledFontPath(styled.c_str(), path, face);
  // A styled face that is not installed falls back to the plain family: Foo with the bold bit
  // tries Foo Bold, then Foo.
  if (!found && styled != base) found = JIX_ttInstalledFontPath(base.c_str(), path, face);
  if (!found) return 0;
  *unit = open_unit(path);
  if (*unit == JIX_FILE_UNIT_NONE) {
    JIX_Message(JIX_M_CNTLDFONT, MSG_RET, name);
    return 0;
  }
  return 1;
}

// Whole names are tried before members of collections, so a value of its own wins over a face
// inside a joined one. The bare name comes last, for values without a type suffix. A whole-name
// match is face 0.
int JIX_ttInstalledFontPath(const char *name, char *path, uint32_t *face) {
  const std::string n(name);
  const TtInstalledValue *v = find_value(n + " (TrueType)");
  if (!v) v = find_value(n + " (True Type)");
  if (!v) v = find_value(n);
  if (!v) return JIX_ttCollectionFontPath(name, path, face);
  *face = 0;
  return value_path(v->data, path) ? 1 : 0;
}

// Walks the parts between ampersands, counting them as the face index. In Foo & Foo Bold
// (TrueType), Foo Bold fails against the first part and matches the start of the second, so face
// is 1. Only the start is compared because a part keeps its trailing blank or type suffix. Case
// matters here, unlike in find_value.
int JIX_ttCollectionFontPath(const char *name, char *path, uint32_t *face) {
  const size_t n = std::strlen(name);
  for (const TtInstalledValue &v : installed_fonts().values) {
    if (v.name.find('&') == std::string::npos) continue;
    uint32_t index = 0;
    size_t start = 0;
    while (true) {
      const size_t amp = v.name.find('&', start);
      const std::string part = v.name.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      if (part.compare(0, n, name) == 0 && part.size() >= n) {
        *face = index;
        return value_path(v.data, path) ? 1 : 0;
      }
      if (amp == std::string::npos) break;
      start = amp + 1;
      while (start < v.name.size() && v.name[start] == ' ') ++start;
      ++index;
    }
  }
  return 0;
}

char **JIX_ttFontMapLookup(const char *pattern, int maximum, int *count) {
  *count = 0;
  MapFile map;
  if (!map.f) return nullptr;
  char **list = nullptr;
  std::string line;
  while (map.next(&line)) {
    const size_t i = skip_blanks(line, 0);
    if (i < line.size() && line[i] == '#') continue;
    if (i >= line.size() || line[i] != '"') {
      // Blank lines are reported here as well, while JIX_ttLocateFont passes over them silently.
      bad_map(map.path);
      continue;
    }
    std::optional<MapEntry> e = map_entry(line, i, false);
    if (!e) {
      bad_map(map.path);
      // Without a closing quote the rest of the map is given up; the names collected so far are
      // returned.
      break;
    }
    if (*count < maximum && JIX_ttFontNameMatch(e->name.c_str(), pattern, 1) &&
        !add_name(&list, count, maximum, e->name, "Fontname"))
      break;
  }
  return list;
}

char **JIX_ttRegistryFontLookup(const char *pattern, int maximum, int *count) {
  *count = 0;
  char **list = nullptr;
  for (const TtInstalledValue &v : installed_fonts().values) {
    const std::string data = lower(v.data.substr(0, kPathLimit));
    const bool collection = data.find(".ttc") != std::string::npos;
    if (!collection && data.find(".ttf") == std::string::npos) continue;
    if (*count >= maximum) break;
    std::string name = v.name.substr(0, kPathLimit);
    const size_t cut = name.find(" (True");
    if (cut != std::string::npos) name.erase(cut);
    if (!JIX_ttFontNameMatch(name.c_str(), pattern, 1)) continue;
    // The pattern was matched against the joined name; now each face is added by itself, so Foo &
    // Foo Bold yields Foo and Foo Bold, as far as maximum allows.
    if (collection && name.find(" & ") != std::string::npos) {
      size_t start = 0;
      while (*count < maximum) {
        const size_t sep = name.find(" & ", start);
        if (!add_name(&list, count, maximum, name.substr(start, sep == std::string::npos ? sep : sep - start),
                      "fontname"))
          return list;
        if (sep == std::string::npos) break;
        start = sep + 3;
      }
    } else if (!add_name(&list, count, maximum, name, "Fontname")) {
      break;
    }
  }
  return list;
}

// With a colon the pattern is family:style. Foo Bold Italic splits into Foo and Bold Italic, so
// Foo:Bold* matches it. Without a colon the pattern is held against the full name. A with_style of
// 0 ignores what follows the colon.
int JIX_ttFontNameMatch(const char *name, const char *pattern, int with_style) {
  std::string p(pattern);
  if (p.size() > static_cast<size_t>(kPatternChars)) p.resize(kPatternChars);
  const size_t colon = p.find(':');
  if (colon == std::string::npos) return JIX_ttWildcardMatch(name, p.c_str());
  const std::string n(name);
  const size_t bold = n.find(" Bold"), italic = n.find(" Italic");
  // npos is the largest size_t, so the minimum is the earlier style word, or npos when there is
  // none; family is then the full name and style is empty.
  const size_t cut = std::min(bold, italic);
  const std::string family = n.substr(0, cut);
  const std::string style = cut == std::string::npos ? std::string() : n.substr(cut + 1);
  if (!JIX_ttWildcardMatch(family.c_str(), p.substr(0, colon).c_str())) return 0;
  if (with_style && !JIX_ttWildcardMatch(style.c_str(), p.substr(colon + 1).c_str())) return 0;
  return 1;
}

int JIX_ttWildcardMatch(const char *text, const char *pattern) {
  const std::string t(text), p(pattern);
  size_t ti = 0, pi = 0;
  bool last_star = false;
  while (pi < p.size()) {
    if (p[pi] == '*') {
      last_star = true;
      ++pi;
      size_t end = pi;
      while (end < p.size() && p[end] != '*' && p[end] != '?') ++end;
      if (end == pi) continue;
      const size_t at = t.find(p.substr(pi, end - pi), ti);
      if (at == std::string::npos) return 0;
      ti = at + (end - pi);
      pi = end;
      last_star = false;
    } else if (p[pi] == '?') {
      if (ti >= t.size()) return 0;
      ++ti;
      ++pi;
      last_star = false;
    } else {
      if (ti >= t.size() || t[ti] != p[pi]) return 0;
      ++ti;
      ++pi;
      last_star = false;
    }
  }
  // The text must be used up unless the pattern ended in a star. Foo* on Foo Bold stops at ti = 3
  // with last_star set and matches; plain Foo stops there with it clear and fails.
  return ti == t.size() || last_star ? 1 : 0;
}

}  // extern "C"

// Opens the font just to learn its file name, then closes the unit again; the scales are dropped
// and face is passed on.
int JIX_ttLocateFontFile(const char *name, char *path, size_t size, uint32_t *face) {
  int unit = JIX_FILE_UNIT_NONE;
  float scales[2];
  if (!JIX_ttLocateFont(name, &unit, scales, face)) return 0;
  std::string file;
  if (JIX_FILE_UNIT *rec = jix::unit_record(unit); rec && rec->stream)
    if (const char *n = JIX_SFileGetName(rec->stream)) file = n;
  JIX_ERRSTATE es{};
  JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &es);
  // The terminator needs a byte of path, so a name of size characters or more is refused rather
  // than cut.
  if (file.empty() || file.size() >= size) return 0;
  std::memcpy(path, file.c_str(), file.size() + 1);
  return 1;
}
