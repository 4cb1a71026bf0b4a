// Owning handles of cairo's objects and of the print server's destinations,
// for the code that prints and draws with cairo (the printer context, the
// printing of a window's picture, raster text).
#pragma once

#include <cairo.h>
#include <cups/cups.h>

#include <memory>

namespace jix {

struct CairoFree {
  void operator()(cairo_t *c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
  void operator()(cairo_pattern_t *p) const { cairo_pattern_destroy(p); }
  void operator()(cairo_scaled_font_t *f) const { cairo_scaled_font_destroy(f); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoFree>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoFree>;
using CairoScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, CairoFree>;

// One destination, as cupsGetNamedDest gives it, and its description.
struct CupsFree {
  void operator()(cups_dest_t *d) const { cupsFreeDests(1, d); }
  void operator()(cups_dinfo_t *i) const { cupsFreeDestInfo(i); }
};
using CupsDestPtr = std::unique_ptr<cups_dest_t, CupsFree>;
using CupsInfoPtr = std::unique_ptr<cups_dinfo_t, CupsFree>;

}  // namespace jix
