// The check of an HDF-EOS file's structural metadata before the library
// parses it. The library reads the text from the file's StructMetadata.N
// attributes into room of 32000 bytes for each, finds the structure, its
// groups and their ends with string searches that it does not test for
// failure, and copies values into fixed buffers: one NUL byte, a group
// without its end or a list of more values than its buffer holds makes it
// read or write outside them. A structure's routines hand the library an id
// of another file (-1) when the text of its own file does not hold
// together, so that they fail as the library fails.
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
#include "hdf_common.hpp"  // HDF4's types, which the HDF-EOS2 header needs first
#include "HdfEosDef.h"
// clang-format on
#include "hdf_eos.hpp"

namespace jix_hdf {

namespace {

constexpr size_t kPieceMax = 32000;  // the library's room for each attribute
constexpr size_t kLineMax = 511;     // its room for a value of one line

// A structure kind as its text names it: the root group, the prefix of a
// structure's group, the key of its name and the groups the library looks
// for inside every structure.
struct KindText {
  int kind;
  const char *root, *prefix, *name_key;
  std::vector<std::string_view> groups;
};

const KindText &kind_text(int kind) {
  static const KindText kinds[] = {
      {kOpenSwath,
       "SwathStructure",
       "SWATH_",
       "SwathName",
       {"Dimension", "DimensionMap", "IndexDimensionMap", "GeoField", "DataField", "MergedFields"}},
      {kOpenGrid, "GridStructure", "GRID_", "GridName", {"Dimension", "DataField", "MergedFields"}},
      {kOpenPoint, "PointStructure", "POINT_", "PointName", {"Level", "LevelLink"}}};
  for (const KindText &k : kinds)
    if (k.kind == kind) return k;
  return kinds[0];
}

// The most values a parenthesized list of the key may hold: the library
// parses these into arrays of that many.
size_t list_limit(std::string_view key) {
  static const struct {
    std::string_view key;
    size_t most;
  } limits[] = {
      {"DimList", kEosMaxRank}, {"TilingDimensions", kEosMaxRank}, {"UpperLeftPointMtrs", 2}, {"LowerRightMtrs", 2},
      {"ProjParams", 13},       {"GeoDimList", kEosMaxRank},       {"CompressionParams", 5}};
  for (const auto &l : limits)
    if (l.key == key) return l.most;
  return SIZE_MAX;
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view unquoted(std::string_view v) {
  return v.size() >= 2 && v.front() == '"' && v.back() == '"' ? v.substr(1, v.size() - 2) : v;
}

// A value of a key line: a parenthesized list is closed and holds at most
// its key's number of values.
bool value_sound(std::string_view key, std::string_view value) {
  if (value.empty() || value.front() != '(') return true;
  if (value.back() != ')') return false;
  size_t n = 1;
  for (char c : value) n += c == ',';
  return n <= list_limit(key);
}

// The keys the library looks up in every object of a group (and in a
// point level's own group), named by the group that holds them.
const std::vector<std::string_view> &keys_inside(std::string_view group) {
  static const std::vector<std::string_view> none, dimension{"DimensionName", "Size"},
      map{"GeoDimension", "DataDimension", "Offset", "Increment"}, index_map{"GeoDimension", "DataDimension"},
      geo{"GeoFieldName", "DataType", "DimList"}, data{"DataFieldName", "DataType", "DimList"},
      link{"Parent", "Child", "LinkField"}, point_field{"PointFieldName", "DataType", "Order"}, level{"LevelName"};
  if (group == "Dimension") return dimension;
  if (group == "DimensionMap") return map;
  if (group == "IndexDimensionMap") return index_map;
  if (group == "GeoField") return geo;
  if (group == "DataField") return data;
  if (group == "LevelLink") return link;
  if (starts(group, "Level_")) return point_field;
  return none;
}

struct Structure {
  std::string name;
  std::vector<std::string> groups;
};

}  // namespace

bool eos_metadata_text_sound(std::string_view text, int kind, const std::string *name) {
  const KindText &k = kind_text(kind);
  struct Open {
    bool group;
    std::string_view name;
    std::vector<std::string_view> missing;  // keys the library will look up here
  };
  std::vector<Open> stack;
  std::vector<Structure> structures;
  int roots_seen[3] = {};
  const char *roots[3] = {"SwathStructure", "GridStructure", "PointStructure"};
  bool ended = false;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (ended) {
      if (!line.empty()) return false;
      continue;
    }
    size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') tabs++;
    std::string_view body = line.substr(tabs);
    if (body.size() > kLineMax || body.find('\0') != std::string_view::npos) return false;
    const size_t depth = stack.size();
    const bool end_group = starts(body, "END_GROUP="), end_object = starts(body, "END_OBJECT=");
    if (end_group || end_object) {
      // The end of what is open, one level out, under its name.
      std::string_view closed = body.substr(end_group ? 10 : 11);
      if (depth == 0 || tabs != depth - 1 || stack.back().group != end_group || stack.back().name != closed ||
          !stack.back().missing.empty())
        return false;
      stack.pop_back();
      continue;
    }
    if (tabs != depth) return false;
    if (body == "END") {
      if (depth != 0) return false;
      ended = true;
      continue;
    }
    const bool group = starts(body, "GROUP="), object = starts(body, "OBJECT=");
    if (group || object) {
      std::string_view opened = body.substr(group ? 6 : 7);
      if (opened.empty()) return false;
      if (depth == 0) {
        // The three roots, each once.
        int r = 0;
        while (r < 3 && opened != roots[r]) r++;
        if (!group || r == 3 || roots_seen[r]++) return false;
      } else if (depth == 1 && stack[0].name == k.root) {
        if (!group || !starts(opened, k.prefix)) return false;
        structures.emplace_back();
      } else if (depth == 2 && stack[0].name == k.root && group) {
        structures.back().groups.emplace_back(opened);
      }
      std::vector<std::string_view> missing;
      if (object && depth >= 1) missing = keys_inside(stack.back().name);
      if (group && starts(opened, "Level_")) missing = {"LevelName"};
      stack.push_back({group, opened, missing});
      continue;
    }
    // A key and its value, inside a group.
    size_t eq = body.find('=');
    if (depth == 0 || eq == std::string_view::npos || eq == 0) return false;
    std::string_view key = body.substr(0, eq), value = body.substr(eq + 1);
    if (!value_sound(key, value)) return false;
    auto &missing = stack.back().missing;
    for (auto it = missing.begin(); it != missing.end(); ++it)
      if (*it == key) {
        missing.erase(it);
        break;
      }
    if (depth == 2 && stack[0].name == k.root && key == k.name_key) structures.back().name = unquoted(value);
  }
  if (!ended || !stack.empty() || roots_seen[0] != 1 || roots_seen[1] != 1 || roots_seen[2] != 1) return false;
  bool named = name == nullptr;
  for (const Structure &s : structures) {
    if (s.name.empty()) return false;
    for (std::string_view g : k.groups) {
      bool found = false;
      for (const std::string &have : s.groups) found = found || have == g;
      if (!found) return false;
    }
    named = named || s.name == *name;
  }
  return named;
}

namespace {

// The text of the file's metadata attributes, each up to its first NUL;
// false when a piece is missing, not of bytes, longer than the library's
// room, or has more than NULs after its text.
bool metadata_text(int32 sd_id, std::string &text) {
  size_t pieces = 0;
  for (;; pieces++) {
    std::string attr = "StructMetadata." + std::to_string(pieces);
    int32 index = SDfindattr(sd_id, attr.c_str());
    if (index < 0) break;
    char attr_name[H4_MAX_NC_NAME + 1] = {};
    int32 nt = 0, count = 0;
    if (SDattrinfo(sd_id, index, attr_name, &nt, &count) < 0 || DFKNTsize(nt) != 1 || count < 1 ||
        static_cast<size_t>(count) > kPieceMax)
      return false;
    std::vector<char> piece(static_cast<size_t>(count), '\0');
    if (SDreadattr(sd_id, index, piece.data()) < 0) return false;
    size_t len = strnlen(piece.data(), piece.size());
    for (size_t i = len; i < piece.size(); i++)
      if (piece[i] != '\0') return false;
    text.append(piece.data(), len);
  }
  // The whole text and its ending NUL fit the library's room.
  return pieces > 0 && text.size() < kPieceMax * pieces;
}

std::map<int32, std::string> &structure_names() {
  static std::map<int32, std::string> names;
  return names;
}

}  // namespace

bool eos_metadata_sound(int32 file, int kind, const std::string *name) {
  int32 hdf_file = 0, sd_id = 0;
  if (EHidinfo(file, &hdf_file, &sd_id) != 0) return true;  // not a file of the library: it refuses it itself
  std::string text;
  return metadata_text(sd_id, text) && eos_metadata_text_sound(text, kind, name);
}

void eos_note_structure(int32 id, const std::string &name) {
  if (id != FAIL) structure_names()[id] = name;
}

std::string eos_structure_name(int32 id) {
  auto it = structure_names().find(id);
  return it != structure_names().end() ? it->second : std::string();
}

namespace {

// The structure each region or period id of an interface belongs to.
std::map<int32, int32> &selections(int kind) {
  static std::map<int, std::map<int32, int32>> tables;
  return tables[kind];
}

}  // namespace

int32 eos_note_selection(int kind, int32 structure, int32 id) {
  if (id != FAIL) selections(kind)[id] = structure;
  return id;
}

bool eos_selection_made(int kind, int32 id) { return selections(kind).count(id) != 0; }

int32 eos_selection_structure(int kind, int32 id) {
  auto it = selections(kind).find(id);
  return it != selections(kind).end() ? it->second : FAIL;
}

void eos_forget_selections(int kind, int32 structure) {
  std::erase_if(selections(kind), [&](const auto &entry) { return entry.second == structure; });
}

int32 eos_sound_id(int32 id) {
  for (int kind : {kOpenSwath, kOpenGrid, kOpenPoint}) {
    int32 file = hdf_open_file_of(id, kind);
    if (file == FAIL) continue;
    auto it = structure_names().find(id);
    return eos_metadata_sound(file, kind, it != structure_names().end() ? &it->second : nullptr) ? id : FAIL;
  }
  return id;
}

}  // namespace jix_hdf
