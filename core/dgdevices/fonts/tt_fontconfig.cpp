// The faces installed on this machine as fontconfig lists them (the TrueType
// lookup's source, tt_lookup.cpp). In the fonts' library beside the core.
#include <fontconfig/fontconfig.h>

#include "dgdevices/fonts/tt_lookup.hpp"

namespace jix {

// Copies family, style, file and index of each listed face into plain records, giving an empty
// list when fontconfig cannot be loaded.
std::vector<TtInstalledFace> tt_installed_faces() {
  std::vector<TtInstalledFace> faces;
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) return faces;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
  // The empty pattern matches every font; the object set limits which properties come back.
  FcFontSet *set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern *font = set->fonts[i];
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
    int index = 0;
    // A face without a family or file is left out; a missing index becomes 0 and a missing style
    // stays unset.
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    TtInstalledFace face;
    // The strings belong to the font set, so they must be copied before it is destroyed below.
    face.family = reinterpret_cast<const char *>(family);
    face.file = reinterpret_cast<const char *>(file);
    face.index = index;
    if (FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch)
      face.style = reinterpret_cast<const char *>(style);
    faces.push_back(std::move(face));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return faces;
}

}  // namespace jix
