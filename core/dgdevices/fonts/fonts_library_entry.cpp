// The entry of the fonts' library (libjix_fonts.so): the table of its calls
// the core reaches, and the core's functions it calls beyond the exported
// interface (which the library takes from libjix.so), forwarded through the
// table the core hands over. A program that links the fonts' code with the
// core's objects has neither.
#include "dgdevices/fonts/fonts_library.hpp"

namespace {

const jix::FontsCoreCalls *g_core = nullptr;

const jix::FontsLibrary kLibrary = {JIX_WinCreateFontFromName,
                                    JIX_WinStockDeviceFont,
                                    JIX_WinListFontNames,
                                    JIX_WinTextUtf8,
                                    JIX_WinFontTextWidth,
                                    jix::win_text_raster,
                                    jix::tt_installed_faces,
                                    jix::decode_png_image,
#define JIX_FONTS_LIBRARY_ENTRY_(result, name, params, args) &::name,
                                    JIX_FONTS_GLYPH_CALLS(JIX_FONTS_LIBRARY_ENTRY_)
#undef JIX_FONTS_LIBRARY_ENTRY_
};

}  // namespace

int JIX_FontParseModifiers(const char *name, int *bits, int *size) {
  return g_core->JIX_FontParseModifiers(name, bits, size);
}
void JIX_WinFontNameParse(const char *name, JIX_WIN_FONT_ATTRS *attrs) { g_core->JIX_WinFontNameParse(name, attrs); }
const char *JIX_SFileGetName(JIX_SFILE *s) { return g_core->JIX_SFileGetName(s); }
int JIX_ttLocateFont(const char *name, int *unit, float *scales, uint32_t *face) {
  return g_core->JIX_ttLocateFont(name, unit, scales, face);
}
JIX_FILE_UNIT *jix::unit_record(int unit) { return g_core->unit_record(unit); }

extern "C" __attribute__((visibility("default"))) const jix::FontsLibrary *jix_fonts_library(
    const jix::FontsCoreCalls *core) {
  g_core = core;
  return &kLibrary;
}
