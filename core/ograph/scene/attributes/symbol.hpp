// JIXgrSymbol: the marker that plots, polylines, contours and regions of
// interest draw at their vertices. A symbol is one of 26 built-in shapes
// (symbol_shapes.cpp) or any graphic or model given as DATA, drawn at every
// vertex. The host calls JIX_igSymbolDrawSelf once per vertex; a built-in
// shape's polyline and polygon records are kept in the destination's graphics
// cache under the symbol's identifier (told apart by their destroy slot).
#pragma once

#include "jix_export.h"

namespace jix {

inline constexpr int kSymbolShapes = 26;
inline constexpr int kSymbolVertices = 32;
inline constexpr int kSymbolConn = 35;
inline constexpr JIX_LONG kSymbolObject = 255;  // the code of a DATA symbol

// FLAGS bits (the low byte is the code).
inline constexpr JIX_LONG kSymbolCodeMask = 0xFF;
inline constexpr JIX_LONG kSymbolChanged = 0x1000;  // device records must be rebuilt
inline constexpr JIX_LONG kSymbolDrawing = 0x2000;  // an object symbol is being drawn
inline constexpr JIX_LONG kSymbolFilled = 0x4000;

extern float g_symbol_vertices[kSymbolShapes][kSymbolVertices][3];
extern JIX_LONG g_symbol_conn[kSymbolShapes][kSymbolConn];
extern JIX_LONG g_symbol_star_filled[kSymbolConn];

// The JIXGRSYMBOL part of an instance.
struct GrSymbolView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG antialias;   // 0..3
  JIX_HVID color;       // single colour heap variable, 0: the host's colour
  JIX_HVID fill_color;  // the same for the fill
  JIX_HVID data;        // the object drawn for code 255, else 0
  double size[3];       // data units per symbol unit
  float thick;          // 0..10
  JIX_LONG flags;       // code and kSymbol* bits
  JIX_HVID uvalue;
  JIX_STRING name;
  float alpha_channel;  // 0..1
  JIX_LONG64 bottom;
};

// The setting record of INIT and SETPROPERTY.
struct GrSymbolSetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  float alpha_channel;
  int alpha_channel_given;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR color;
  int color_given;
  JIX_VPTR data;
  int data_given;
  JIX_LONG filled;
  int filled_given;
  JIX_VPTR fill_color;
  int fill_color_given;
  JIX_STRING name;
  int name_given;
  JIX_VPTR size;
  int size_given;
  float thick;
  int thick_given;
  JIX_VPTR uvalue;
  int uvalue_given;
};

GrSymbolView *gr_symbol_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the symbol).
JIX_VPTR gr_symbol_init(int argc, JIX_VPTR argv[], char *argk);
void gr_symbol_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_symbol_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_symbol_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The upgrade of a symbol restored from a file (heap flag 0x10): symbols of
// class version below 610 get ALPHA_CHANNEL 1.0, the colour variable its
// private mark; the flag is cleared.
void JIX_igSymbolRestore(JIX_HEAPVAR *symbol);
// INIT's body: the defaults, the optional data argument (an object: code 255;
// else a scalar code clamped to 0..26), then the keywords. 1, or 0 when the
// data argument was refused (reported, returning).
int JIX_igSymbolInit(JIX_HEAPVAR *symbol, JIX_VPTR data, jix::GrSymbolSetKw *kw);
// SETPROPERTY's body. DATA and ANTIALIAS refusals are raised; SIZE and
// ALPHA_CHANNEL refusals are reported and the rest applied.
void JIX_igSymbolSetProperty(JIX_HEAPVAR *symbol, jix::GrSymbolSetKw *kw);
// Fixes the types of the COLOR and DATA tags of the ALL structure: COLOR a
// BYTE vector of the colour's length (color_dims receives it) or a LONG,
// DATA an object reference for code 255 or a LONG. tags holds ALPHA_CHANNEL,
// ANTIALIAS, COLOR, DATA, NAME, SIZE, THICK in this order.
void JIX_igSymbolSetTagDims(JIX_HEAPVAR *symbol, JIX_STRUCT_TAG_DEF *tags, JIX_MEMINT color_dims[2]);
// Fills the ALL structure made from those tags.
void JIX_igSymbolGetProperty(JIX_HEAPVAR *symbol, JIX_VPTR all);
// Draws the symbol at position (ndim 2 or 3 doubles), oriented by baseline
// and up (3 floats each; null: x and y), in its own colours when
// own_colours is nonzero, else in whatever colour the host set. dest is the
// destination being drawn, view the view (passed on to an object symbol's
// DRAW). Errors are reported and end this vertex only.
void JIX_igSymbolDrawSelf(JIX_HEAPVAR *symbol, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, const float *baseline,
                          const float *up, const double *position, int ndim, int own_colours);
// The eight corners (x, y, z each) of the box a symbol label takes at
// position: the symbol's box scaled by SIZE, grown on every side by the
// largest extent times margin, turned by the baseline and up vectors and
// moved to position.
void JIX_igSymbolLabelBox(jix::GrSymbolView *symbol, const double position[3], const float *baseline,
                          const float *up, double margin, double corners[8][3]);
}  // extern "C"

// A SYMBOL property value as a host keeps it: a new private pointer heap
// variable holding a copy of the array of symbol objects; 0 for a null
// scalar or when an element is not a valid symbol (reported, returning).
// A value that is not an object reference is raised.
JIX_HVID igMakeSymbolArrayPtr(JIX_VPTR value);
