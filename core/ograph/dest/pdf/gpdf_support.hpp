// What the PDF output needs beside the PDF library: page images from
// read-back pixels and from captured images with their transparency masks,
// runs of smooth-shaded triangles written as free-form triangle-mesh
// shadings, the encoding of a font, the names of the library's errors and
// the metrics of the 13 standard fonts.
//
// The library reports errors through a callback from inside its own C
// frames, where nothing may unwind: JIX_PdfErrorHandler only records the
// error (and clears the document's), and pdf_call raises it as -601 once
// the library call has returned.
#pragma once

#include <hpdf.h>

#include <type_traits>

#include "jix_export.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

extern "C" {

// The smooth-shaded triangles of one run ("shaded polygon buffer"): 15
// floats a triangle, x, y, red, green, blue for each vertex.
typedef struct {
  float *data;
  int32_t capacity;  // floats
  int32_t length;    // floats used
} JIX_PDF_SHADE_BUFFER;

// One character of a standard font: its code in the font's own encoding
// (-1 for none), its Unicode value and its width in 1/1000 em.
typedef struct {
  int16_t code;
  uint16_t unicode;
  int16_t width;
} JIX_PDF_CHAR_WIDTH;

// A page image of read-back pixels: 4 bytes a pixel (red, green, blue,
// alpha), rows bottom-up, format 5. Null when the library refuses.
HPDF_Image JIX_PdfLoadReadImage(HPDF_Doc doc, const UCHAR *pixels, int format, int width, int height);
// A page image of a captured image (its last vector drawing: pixels, size,
// format as a GL format code, colour-index maps, and the image's colour
// write mask), with a stencil mask of the pixels whose alpha is 128 or
// less; null for a format it cannot take.
HPDF_Image JIX_PdfConvertImage(HPDF_Doc doc, const JIX_GR_IMAGE_CACHE *image);
// Appends one triangle; when the buffer cannot grow nothing is stored and
// the failure is reported with action into errstate.
void JIX_PdfAddShadedPolygon(JIX_PDF_SHADE_BUFFER *buf, float x1, float y1, float x2, float y2, float x3, float y3,
                             float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                             float b3, int action, JIX_ERRSTATE *errstate);
// Paints the buffer's triangles on the page as one shading and empties the
// buffer. A run whose box has no width or no height paints no area and is
// dropped.
void JIX_PdfWriteShadedPolygons(HPDF_Doc doc, HPDF_Page page, JIX_PDF_SHADE_BUFFER *buf, int action,
                                JIX_ERRSTATE *errstate);
// "90msp-RKSJ-H" for the Japanese fonts, null for "Symbol", else
// "WinAnsiEncoding".
const char *JIX_PdfFontEncoding(HPDF_Doc doc, const char *font_name);
// The library's error callback (user data: the document).
void JIX_PdfErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void *user_data);
// The name of a library error code, "Unknown error" for any other.
const char *JIX_PdfErrorName(JIX_ULONG code);
// The extent of text in a standard font (ascent, descent, advance, left
// bearing, x minimum, x maximum, y maximum, y minimum, in units of the font
// size): 1, or 0 when name is not one of the 13 (upper case, "*" between
// the parts: "HELVETICA*BOLD").
int JIX_PdfStdFontMetrics(const char *name, const char *text, int length, float *extent);

}  // extern "C"

namespace jix {

// Raises the error the handler recorded, if any (once).
void pdf_raise_pending();
// Runs a library call and then raises what its errors recorded.
template <typename F> auto pdf_call(F f) {
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    pdf_raise_pending();
  } else {
    auto r = f();
    pdf_raise_pending();
    return r;
  }
}

}  // namespace jix
