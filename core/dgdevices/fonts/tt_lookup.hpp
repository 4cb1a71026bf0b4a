// TrueType font lookup: a font name (a family followed by modifiers, each
// introduced by '*') is resolved through the distribution's font map
// resource/fonts/tt/ttfont.map, then through the fonts installed on this
// machine, which fontconfig lists. An installed face is named by its family
// for the regular style and by "Family Style" otherwise ("DejaVu Sans Bold");
// names compare exactly, ignoring case, with no substitution.
//
// The font map holds one entry per line:
//   "Font Name"  file  [direct-graphics scale  [object-graphics scale]]
// A file beginning with '*' sends the lookup to the installed fonts; a line
// starting with '#' is a comment. A missing or zero scale counts as 1.0.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

extern "C" {

// Opens the font file of name for reading: 1 with *unit the file unit,
// scales[0..1] the map's scales (1.0 unless given) and *face the face
// index (0 unless an installed collection gives one); 0 when not found.
int JIX_ttLocateFont(const char *name, int *unit, float *scales, uint32_t *face);
// The path of the font file of name into path (size bytes) and its face
// index, the file's unit closed again: 1, or 0 when not found or when the
// path does not fit.
int JIX_ttLocateFontFile(const char *name, char *path, size_t size, uint32_t *face);
// The name under which name is looked up in the map: the base name (aliases
// courier, times, helvetica, symbol put in standard form), followed by
// " Bold" and " Italic" as its modifiers ask. out holds at least 1024 bytes.
char *JIX_ttResolveFontName(const char *name, char *out);
// Opens the installed font of name (bold falling back to plain): 1 with
// *unit and *face, or 0.
int JIX_ttInstalledFontOpen(const char *name, int *unit, uint32_t *face);
// The file (at most 1024 characters, into path) and face index of the
// installed face called name: 1, or 0 when there is none.
int JIX_ttInstalledFontPath(const char *name, char *path, uint32_t *face);
// The same for a face listed as a part of a collection's name: 1 or 0.
int JIX_ttCollectionFontPath(const char *name, char *path, uint32_t *face);
// Up to maximum names of the map (or of the installed fonts) that match
// pattern, or null; *count gets their number. The list ("Fontname list")
// and each name ("Fontname") are the caller's to free.
char **JIX_ttFontMapLookup(const char *pattern, int maximum, int *count);
char **JIX_ttRegistryFontLookup(const char *pattern, int maximum, int *count);
// name against pattern; a pattern "family:style" matches the name's family
// and, when with_style is nonzero, its style. 1 or 0.
int JIX_ttFontNameMatch(const char *name, const char *pattern, int with_style);
// Case-sensitive '?' and '*' match; after a '*' a literal run is found at
// its first occurrence, without backtracking. 1 or 0.
int JIX_ttWildcardMatch(const char *text, const char *pattern);

}  // extern "C"

namespace jix {

// The path of the font map, or another file of the font directory.
std::string tt_font_dir_file(const char *file);
// Overrides the font map's path (tests); empty returns to the distribution's.
void tt_set_font_map_path(const std::string &path);
// Forgets the installed-font list so that the next lookup reads fontconfig's
// configuration again (FONTCONFIG_FILE included).
void tt_installed_fonts_reload();

// A registry-like value: listed name (faces joined by " & ") and file.
struct TtInstalledValue {
  std::string name;
  std::string data;
};
// Replaces the installed fonts by a fixed list of values (tests of the
// registry rules: collections joined with " & ", ".fon" data); an empty
// list returns to fontconfig. Data that are no absolute path lie in folder.
void tt_set_installed_values(const std::vector<TtInstalledValue> &values, const std::string &folder);

// A face fontconfig lists: its family, its style (empty when it has none),
// its file and its index in the file.
struct TtInstalledFace {
  std::string family, style, file;
  int index = 0;
};
// Every face of fontconfig's configuration (loaded afresh), in its order.
// In the fonts' library (tt_fontconfig.cpp).
std::vector<TtInstalledFace> tt_installed_faces();

}  // namespace jix
