// Fonts by name (see win_fonts.hpp): fontconfig finds the face, cairo's
// FreeType back end gives the metrics and the text widths.
#include "dgdevices/fonts/win_fonts.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <strings.h>
#include <vector>

#include "dgraphics/plots/text.hpp"

// Owns the cairo scaled font. The header can keep this type opaque because a shared_ptr fixes its
// deleter where the object is made, in make_font.
struct JIX_WIN_FONT_ENGINE {
  cairo_scaled_font_t *scaled = nullptr;
  ~JIX_WIN_FONT_ENGINE() {
    if (scaled) cairo_scaled_font_destroy(scaled);
  }
};

namespace jix {
namespace {

struct PatternFree {
  void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;
struct FontSetFree {
  void operator()(FcFontSet *s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet *s) const { FcObjectSetDestroy(s); }
};
struct FaceFree {
  void operator()(cairo_font_face_t *f) const { cairo_font_face_destroy(f); }
};
struct OptionsFree {
  void operator()(cairo_font_options_t *o) const { cairo_font_options_destroy(o); }
};

// Treats names differing only in case as equal, so a set keeps the first spelling inserted:
// "Arial" and "ARIAL" make one entry.
struct FoldCaseLess {
  bool operator()(const std::string &a, const std::string &b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The names every fontconfig set-up resolves to an installed face.
constexpr const char *kGenericFamilies[] = {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui"};

// Initialises fontconfig on the first call and remembers the outcome, so a failure gives null on
// every later call too. The configuration is fontconfig's own and must not be destroyed by
// callers.
FcConfig *config() {
  static bool ready = FcInit() != FcFalse;
  return ready ? FcConfigGetCurrent() : nullptr;
}

bool generic_family(const std::string &face) {
  for (const char *g : kGenericFamilies)
    if (strcasecmp(g, face.c_str()) == 0) return true;
  return false;
}

bool family_installed(const std::string &face) {
  // Generic names are aliases rather than families of font files, so the listing below could miss
  // them.
  if (generic_family(face)) return true;
  Pattern p(FcPatternCreate());
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(face.c_str()));
  std::unique_ptr<FcObjectSet, ObjectSetFree> os(FcObjectSetBuild(FC_FAMILY, nullptr));
  // Fontconfig compares families without regard to case, which matters because the parsed face is
  // upper-cased.
  std::unique_ptr<FcFontSet, FontSetFree> set(FcFontList(config(), p.get(), os.get()));
  return set && set->nfont > 0;
}

// Pixels, since make_font gives the scaled font an identity transformation and a size matrix of
// the pixel height.
double advance(cairo_scaled_font_t *f, const std::string &utf8) {
  cairo_text_extents_t e{};
  cairo_scaled_font_text_extents(f, utf8.c_str(), &e);
  return e.x_advance;
}

// The font of the family at the height, weight and slant; null when
// fontconfig or cairo cannot make it.
JIX_WIN_FONT_HANDLE make_font(const std::string &family, JIX_LONG height, int weight, int italic) {
  if (!config()) return nullptr;
  Pattern want(FcPatternCreate());
  FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  // Fontconfig has a weight scale of its own: 400 becomes 80 and 700 becomes 200.
  FcPatternAddInteger(want.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(want.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(want.get(), FC_PIXEL_SIZE, static_cast<double>(height));
  FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
  // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
  // rules first and the defaults for what is still unset second.
  FcConfigSubstitute(config(), want.get(), FcMatchPattern);
  FcDefaultSubstitute(want.get());
  FcResult result = FcResultNoMatch;
  // This finds the nearest font, not necessarily the family asked for; callers that insist on the
  // family check it beforehand.
  Pattern match(FcFontMatch(config(), want.get(), &result));
  if (!match) return nullptr;

  auto font = std::make_unique<JIX_WIN_FONT>();
  FcChar8 *chosen = nullptr;
  // The string belongs to the match pattern, so it is copied into the font before that pattern is
  // destroyed.
  font->face = FcPatternGetString(match.get(), FC_FAMILY, 0, &chosen) == FcResultMatch
                   ? reinterpret_cast<const char *>(chosen)
                   : family;
  font->height = height;
  font->weight = weight;
  font->italic = italic ? 1 : 0;

  std::unique_ptr<cairo_font_face_t, FaceFree> face(cairo_ft_font_face_create_for_pattern(match.get()));
  // Cairo reports failure through an object in an error state rather than a null pointer, hence
  // the status tests here and on the scaled font.
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_matrix_t size, ctm;
  cairo_matrix_init_scale(&size, static_cast<double>(height), static_cast<double>(height));
  cairo_matrix_init_identity(&ctm);
  // Unhinted metrics: the widths are the outlines' own, the same on every
  // machine with the same fonts.
  std::unique_ptr<cairo_font_options_t, OptionsFree> options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  auto engine = std::make_shared<JIX_WIN_FONT_ENGINE>();
  // Stored in the engine at once, so that its destructor also releases the object when the status
  // test fails.
  engine->scaled = cairo_scaled_font_create(face.get(), &size, &ctm, options.get());
  if (cairo_scaled_font_status(engine->scaled) != CAIRO_STATUS_SUCCESS) return nullptr;

  cairo_font_extents_t fe{};
  cairo_scaled_font_extents(engine->scaled, &fe);
  font->ascent = std::lround(fe.ascent);
  // The sum is rounded, not its parts: ascent 12.4 and descent 3.4 give an ascent of 12 and a
  // height of 16.
  font->char_height = std::lround(fe.ascent + fe.descent);
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  // The 95 characters from space to tilde are measured as one string; a total of 665 pixels gives
  // 7.
  font->char_width = std::lround(advance(engine->scaled, printable) / static_cast<double>(printable.size()));
  font->engine = std::move(engine);
  return font;
}

}  // namespace
}  // namespace jix

JIX_WIN_FONT_HANDLE JIX_WinCreateFontFromName(const char *name) {
  if (!name) return nullptr;
  JIX_WIN_FONT_ATTRS attrs;
  JIX_WinFontNameParse(name, &attrs);
  // Without the family test a misspelt face would quietly yield whatever font fontconfig thinks
  // nearest.
  if (!attrs.face[0] || !jix::family_installed(attrs.face)) return nullptr;
  const int weight = attrs.weight ? attrs.weight : 400;
  const int italic = attrs.italic;
  // The devices draw at the em height in pixels: the height's size either
  // way (the character height, or the cell height the devices have always
  // taken as the em).
  const JIX_LONG asked = attrs.height < 0 ? -attrs.height : attrs.height;
  // Heights 20 and -20 both ask for an em of 20 pixels; 0 takes the default.
  JIX_WIN_FONT_HANDLE font = jix::make_font(attrs.face, asked ? asked : JIX_WIN_DEFAULT_FONT_HEIGHT, weight, italic);
  if (!font) {
    JIX_Message(JIX_M_MSWIN_ERR, MSG_RET, "Unable to create font.");
    return nullptr;
  }
  // Keeps the request beside the result: attrs.weight may stay 0 where weight holds 400, and
  // attrs.face is the name asked for, not the family chosen.
  font->attrs = attrs;
  return font;
}

JIX_WIN_FONT_HANDLE JIX_WinStockDeviceFont() {
  return jix::make_font("sans-serif", JIX_WIN_DEFAULT_FONT_HEIGHT, 400, 0);
}

int JIX_WinFontEnumProc(const char *face, JIX_WIN_FONT_ENUM *c) {
  if (!c->counting && !c->names) return 0;
  if (strcasecmp(face, "Marlett") == 0) return 1;
  if (!c->pattern[0]) {
    c->count = 0;
    return 0;
  }
  bool match;
  if (const char *star = std::strchr(c->pattern, '*')) {
    const std::string before(c->pattern, static_cast<std::size_t>(star - c->pattern));
    // Text after the star is not compared: "Deja*Mono" also takes "DejaVu Sans".
    match = before.empty() || std::strstr(face, before.c_str()) != nullptr;
  } else {
    const std::size_t n = std::strlen(face);
    match = std::strlen(c->pattern) >= n && strncasecmp(c->pattern, face, n) == 0;
  }
  if (!match) return 1;
  if (c->names) {
    // Tested before storing, so the index stays inside the array and count ends at size. The
    // counting pass has no names array and thus no limit.
    if (c->count >= c->size) return 0;
    JIX_StrStore(&c->names[c->count], face);
  }
  ++c->count;
  return 1;
}

namespace {

// Every face once, in the order of their names (any case).
std::vector<std::string> installed_faces() {
  std::set<std::string, jix::FoldCaseLess> found;
  if (!jix::config()) return {};
  jix::Pattern all(FcPatternCreate());
  std::unique_ptr<FcObjectSet, jix::ObjectSetFree> os(FcObjectSetBuild(FC_FAMILY, nullptr));
  std::unique_ptr<FcFontSet, jix::FontSetFree> set(FcFontList(jix::config(), all.get(), os.get()));
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8 *family = nullptr;
    // One font can carry several family names, for instance in different languages; each becomes
    // an entry of its own.
    for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
      found.insert(reinterpret_cast<const char *>(family));
  }
  return {found.begin(), found.end()};
}

void enumerate(const std::vector<std::string> &faces, JIX_WIN_FONT_ENUM *context) {
  for (const std::string &face : faces)
    if (!JIX_WinFontEnumProc(face.c_str(), context)) break;
}

}  // namespace

// Runs the same face list through the matcher twice, first to count and then to store, so the
// vector can be made at its exact size.
void JIX_WinListFontNames(const void *, const char *pattern, JIX_VPTR names, JIX_VPTR count, int tt_flag) {
  // The TrueType engine knows no fonts of its own: with tt_flag the list is
  // empty.
  JIX_WIN_FONT_ENUM context{};
  std::vector<std::string> faces;
  if (!tt_flag) {
    faces = installed_faces();
    JIX_StrBase_strlcpy(context.pattern, pattern ? pattern : "", sizeof context.pattern);
    context.counting = 1;
    enumerate(faces, &context);
    // From here on only a names array keeps a pass alive in JIX_WinFontEnumProc.
    context.counting = 0;
  }
  JIX_LONG found = context.count;
  JIX_VPTR v = nullptr;
  if (names && found > 0) {
    // The storing pass takes at most as many as were counted.
    context.names = reinterpret_cast<JIX_STRING *>(
        JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(found), JIX_ARR_FILL_ZERO, &v));
    context.size = found;
    // Doubles as the store index, so it must start again from 0.
    context.count = 0;
    enumerate(faces, &context);
  }
  if (count) JIX_StoreScalar(count, JIX_TYP_LONG, &found);
  // With no match no vector was made, and names receives an empty string instead.
  if (names) JIX_VarCopy(v ? v : JIX_StrToSTRING(""), names);
}

JIX_LONG JIX_WinFontTextWidth(const JIX_WIN_FONT &font, const char *text) {
  if (!font.engine || !font.engine->scaled || !text || !*text) return 0;
  // Only the total is rounded, so fractions of single advances do not add up to an error in long
  // text.
  return std::lround(jix::advance(font.engine->scaled, JIX_WinTextUtf8(text)));
}

std::string JIX_WinTextUtf8(const char *text) {
  std::string out;
  // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and pass the
  // ASCII test.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // Two bytes cover all of 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9, the top two bits in the first
      // and the low six in the second.
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}
