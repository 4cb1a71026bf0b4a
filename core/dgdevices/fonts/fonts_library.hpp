// The fonts' library of its own (libjix_fonts.so, beside the core library):
// fonts by name and their metrics (dgdevices/fonts/win_fonts.cpp), the WIN
// device's hardware text raster (gr_win_text_raster.cpp) and the installed
// TrueType faces (tt_fontconfig.cpp) over fontconfig and cairo's FreeType
// back end, the PNG images of icon files (windows/images/w_images_png.cpp) through
// cairo, and the object-graphics glyphs over FreeType
// (ograph/atoms/text/ftglyph*.cpp). The core calls these by name (win_fonts.hpp,
// gr_win.hpp, tt_lookup.hpp, jix_ftglyph.h); in the core library they are
// defined in fonts_library.cpp, which loads the library at the first call,
// and in a program that links the fonts' code with the core's objects (the
// unit tests) they are the fonts' own.
#pragma once

#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "dgraphics/plots/text.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "windows/images/w_images_png.hpp"

// The object-graphics glyphs' exported calls: result, name, parameters,
// arguments.
#define JIX_FONTS_GLYPH_CALLS(X) \
  X(int, JIX_FTInit, (void), ()) \
  X(int, JIX_FTRelease, (void), ()) \
  X(int, JIX_FTShutdown, (void), ()) \
  X(uint32_t, JIX_FTGeneration, (void), ()) \
  X(int, JIX_FTUseCount, (void), ()) \
  X(int, JIX_FTIsOpen, (void), ()) \
  X(const char *, JIX_FTErrorText, (int code), (code)) \
  X(void *, JIX_FTOpenFace, (const char *name), (name)) \
  X(int, JIX_FTSetCharSize, (void *face, float size, int xres, int yres), (face, size, xres, yres)) \
  X(int, JIX_FTSelectCharmap, (void *face, int mode), (face, mode)) \
  X(void, JIX_FTStringExtent, (void *face, const char *string, int length, int kerning, float *extent), \
    (face, string, length, kerning, extent)) \
  X(int, ftRenderText, \
    (JIX_DS_CONTEXT * ctx, void *text, const JIX_FT_TEXT_OPTIONS *options, float glyph_size, int action, \
     JIX_ERRSTATE *errstate), \
    (ctx, text, options, glyph_size, action, errstate)) \
  X(void, JIX_FTFontCommandFace, (void *state, uint16_t command), (state, command)) \
  X(void, JIX_FTFormatFontCallback, (void *state, uint16_t command), (state, command))

namespace jix {

// What the core reaches in the library.
struct FontsLibrary {
  decltype(&::JIX_WinCreateFontFromName) JIX_WinCreateFontFromName;
  decltype(&::JIX_WinStockDeviceFont) JIX_WinStockDeviceFont;
  decltype(&::JIX_WinListFontNames) JIX_WinListFontNames;
  decltype(&::JIX_WinTextUtf8) JIX_WinTextUtf8;
  decltype(&::JIX_WinFontTextWidth) JIX_WinFontTextWidth;
  decltype(&jix::win_text_raster) win_text_raster;
  decltype(&jix::tt_installed_faces) tt_installed_faces;
  decltype(&jix::decode_png_image) decode_png_image;
#define JIX_FONTS_LIBRARY_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_FONTS_GLYPH_CALLS(JIX_FONTS_LIBRARY_MEMBER_)
#undef JIX_FONTS_LIBRARY_MEMBER_
};

// What the fonts' code calls in the core beyond its exported interface.
struct FontsCoreCalls {
  decltype(&::JIX_FontParseModifiers) JIX_FontParseModifiers;
  decltype(&::JIX_WinFontNameParse) JIX_WinFontNameParse;
  decltype(&::JIX_SFileGetName) JIX_SFileGetName;
  decltype(&::JIX_ttLocateFont) JIX_ttLocateFont;
  decltype(&jix::unit_record) unit_record;
};

constexpr const char *kFontsLibraryFile = "libjix_fonts.so";
// extern "C" const FontsLibrary *jix_fonts_library(const FontsCoreCalls *core)
constexpr const char *kFontsLibraryEntry = "jix_fonts_library";

}  // namespace jix
