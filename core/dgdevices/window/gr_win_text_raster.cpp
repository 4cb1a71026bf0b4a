// The WIN device's hardware text rasterised (gr_win_draw_text.cpp places and
// combines it): cairo draws the string in the font's outlines without
// smoothing. In the fonts' library beside the core.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "dgdevices/printer/print_handles.hpp"
#include "dgdevices/window/gr_win.hpp"

namespace jix {
namespace {

using ScaledFont = CairoScaledFontPtr;

// The glyph rasteriser of a hardware font (family, height, weight, italic),
// made once: outlines of the family fontconfig chose, unhinted as the
// font's metrics are, drawn without smoothing.
using FontKey = std::tuple<std::string, JIX_LONG, JIX_LONG, int>;
// Entries are not removed by the code here, so the bare pointers rasteriser hands out stay valid.
// A null entry records a font that could not be made.
std::map<FontKey, ScaledFont> g_rasterisers;

cairo_scaled_font_t *rasteriser(const JIX_WIN_FONT &font) {
  FontKey key{font.face, font.height, font.weight, font.italic};
  auto it = g_rasterisers.find(key);
  if (it != g_rasterisers.end()) return it->second.get();
  cairo_scaled_font_t *made = nullptr;
  if (FcInit()) {
    FcPattern *want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8 *>(font.face.c_str()));
    // The font's weight is on the OpenType scale and fontconfig has its own: 400 becomes 80, 700
    // becomes 200.
    FcPatternAddInteger(want, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(font.weight)));
    FcPatternAddInteger(want, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(want, FC_PIXEL_SIZE, static_cast<double>(font.height));
    FcPatternAddBool(want, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (match) {
      cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(match);
      FcPatternDestroy(match);
      if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) {
        cairo_matrix_t size, ctm;
        cairo_matrix_init_scale(&size, static_cast<double>(font.height), static_cast<double>(font.height));
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // Glyph smoothing follows the font's options; the context's own antialias setting is for
        // shapes and need not affect text.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        made = cairo_scaled_font_create(face, &size, &ctm, options);
        cairo_font_options_destroy(options);
        // Cairo returns an error object instead of null, so the status decides; a failed font
        // becomes null for the caller.
        if (cairo_scaled_font_status(made) != CAIRO_STATUS_SUCCESS) {
          cairo_scaled_font_destroy(made);
          made = nullptr;
        }
      }
      // The scaled font holds its own reference to the face.
      cairo_font_face_destroy(face);
    }
  }
  // A failure is stored as well, so the fontconfig search is not repeated for the same key.
  auto &slot = g_rasterisers[key];
  slot.reset(made);
  return made;
}

}  // namespace

// Draws the string into a fresh w by h alpha image and copies it to the mask. On false the mask is
// untouched.
bool win_text_raster(const JIX_WIN_FONT &font, const std::string &utf8, int w, int h, int descent,
                     RasterMask &mask) {
  cairo_scaled_font_t *sf = rasteriser(font);
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  if (!sf || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_scaled_font(cr.get(), sf);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    // The origin is the left end of the baseline, with y growing downwards: h 16 and descent 4 put
    // it at y 12, leaving four rows below.
    cairo_move_to(cr.get(), 0, static_cast<double>(h - descent));
    cairo_show_text(cr.get(), utf8.c_str());
  }
  // Pending drawing must reach the memory before the bytes are read.
  cairo_surface_flush(surface.get());
  // Rows are padded to four bytes, so a width of 10 has a stride of 12; readers must step by
  // stride, not width.
  mask.stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char *data = cairo_image_surface_get_data(surface.get());
  mask.bits.assign(data, data + static_cast<size_t>(mask.stride) * static_cast<size_t>(h));
  return true;
}

}  // namespace jix
