// The colour lookup table of object graphics (JIXgrPalette): a base table of
// N red, green and blue bytes, the current table derived from it by a bottom
// stretch, a top stretch and a gamma, the inverse table built on demand, and
// the reference record by which device caches notice a changed palette.
#pragma once

#include "jix_export.h"

namespace jix {

// The JIXGRPALETTE part of an instance (from JIXGRPALETTE_TOP on).
struct GrPaletteView {
  JIX_LONG64 top;
  double serialnum;  // change counter of the current table
  JIX_INT version;
  float gamma;
  JIX_LONG bottomstretch;  // percent
  JIX_LONG topstretch;     // percent
  JIX_LONG nentries;
  JIX_HVID origlut;   // pointer: BYTE[3 N], reds, greens, blues
  JIX_HVID currlut;   // pointer: the same layout
  JIX_HVID invtable;  // pointer: the inverse colour table
  JIX_HVID uvalue;    // pointer
  JIX_STRING name;
  JIX_LONG64 bottom;
};

// The palette part of a live palette object, or null.
GrPaletteView *gr_palette_of(JIX_HVID palette);
// The palette part of an object's heap variable (the class is not checked).
GrPaletteView *gr_palette_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the object).
JIX_VPTR gr_palette_init(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_palette_getrgb(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_palette_nearestcolor(int argc, JIX_VPTR argv[], char *argk);
void gr_palette_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_palette_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_palette_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_palette_setrgb(int argc, JIX_VPTR argv[], char *argk);
void gr_palette_loadct(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

// The exported services are declared in export/jix_ogpalette.h.
