// The fonts' calls in the core library: each loads the fonts' library
// (libjix_fonts.so) at the first call and forwards to it. Without the
// library no font of the system can be made (the devices then keep their
// vector fonts), none is listed, no glyph library opens and no PNG image
// is read.
#include "dgdevices/fonts/fonts_library.hpp"

#include "host/backend_library.hpp"

namespace jix {
namespace {

const FontsCoreCalls kCore = {JIX_FontParseModifiers, JIX_WinFontNameParse, JIX_SFileGetName, JIX_ttLocateFont,
                              unit_record};

const FontsLibrary *library() {
  static const FontsLibrary *const table =
      backend_table<FontsLibrary>(kFontsLibraryFile, kFontsLibraryEntry, &kCore);
  return table;
}

}  // namespace

bool win_text_raster(const JIX_WIN_FONT &font, const std::string &utf8, int w, int h, int descent,
                     RasterMask &mask) {
  const FontsLibrary *f = library();
  return f && f->win_text_raster(font, utf8, w, h, descent, mask);
}

std::vector<TtInstalledFace> tt_installed_faces() {
  const FontsLibrary *f = library();
  return f ? f->tt_installed_faces() : std::vector<TtInstalledFace>();
}

bool decode_png_image(const unsigned char *data, std::size_t size, int *width, int *height,
                      std::vector<std::uint32_t> *pixels) {
  const FontsLibrary *f = library();
  return f && f->decode_png_image(data, size, width, height, pixels);
}

}  // namespace jix

JIX_WIN_FONT_HANDLE JIX_WinCreateFontFromName(const char *name) {
  const jix::FontsLibrary *f = jix::library();
  return f ? f->JIX_WinCreateFontFromName(name) : nullptr;
}

JIX_WIN_FONT_HANDLE JIX_WinStockDeviceFont() {
  const jix::FontsLibrary *f = jix::library();
  return f ? f->JIX_WinStockDeviceFont() : nullptr;
}

void JIX_WinListFontNames(const void *dc, const char *pattern, JIX_VPTR names, JIX_VPTR count, int tt_flag) {
  if (const jix::FontsLibrary *f = jix::library())
    return f->JIX_WinListFontNames(dc, pattern, names, count, tt_flag);
  // No fonts of the system: none listed.
  if (count) {
    JIX_LONG n = 0;
    JIX_StoreScalar(count, JIX_TYP_LONG, &n);
  }
  if (names) JIX_VarCopy(JIX_StrToSTRING(""), names);
}

std::string JIX_WinTextUtf8(const char *text) {
  const jix::FontsLibrary *f = jix::library();
  return f ? f->JIX_WinTextUtf8(text) : std::string();
}

JIX_LONG JIX_WinFontTextWidth(const JIX_WIN_FONT &font, const char *text) {
  const jix::FontsLibrary *f = jix::library();
  return f ? f->JIX_WinFontTextWidth(font, text) : 0;
}

#define JIX_FONTS_FORWARD_(result, name, params, args) JIX_BACKEND_FORWARD(jix::library, result, name, params, args)
JIX_FONTS_GLYPH_CALLS(JIX_FONTS_FORWARD_)
#undef JIX_FONTS_FORWARD_
