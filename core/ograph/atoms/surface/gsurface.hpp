// The surface atom: a grid of Z values (optionally on X and Y) kept as one
// [3, NX, NY] vertex array in the graphic's data object, drawn as points,
// wire mesh, filled, ruled or lego surfaces.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

inline constexpr JIX_INT kSurfaceVersion = 851;

// SURFACEFLAGS bits.
inline constexpr JIX_LONG kSurfShowSkirt = 0x1;
inline constexpr JIX_LONG kSurfTextureInterp = 0x2;
inline constexpr JIX_LONG kSurfExplicitXY = 0x4;
inline constexpr JIX_LONG kSurfHiddenLines = 0x8;
inline constexpr JIX_LONG kSurfUserMax = 0x10;
inline constexpr JIX_LONG kSurfUserMin = 0x20;
inline constexpr JIX_LONG kSurfNoZeroSkip = 0x40;
inline constexpr JIX_LONG kSurfExtendedLego = 0x80;
inline constexpr JIX_LONG kSurfTriangles = 0x100;

// Vertex flag bits of the drawing rebuild.
inline constexpr UCHAR kVfValid = 0x1;
inline constexpr UCHAR kVfEdgeX = 0x2;  // edge to k+1
inline constexpr UCHAR kVfEdgeY = 0x4;  // edge to k+NX
inline constexpr UCHAR kVfCell = 0x8;   // the cell whose first corner is k
inline constexpr UCHAR kVfBorderX = 0x10;
inline constexpr UCHAR kVfBorderY = 0x20;

// The JIXGRSURFACE part of an instance (from JIXGRSURFACE_TOP on).
struct GrSurfaceView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID data;
  JIX_LONG precision;
  double skirt;
  JIX_HVID vertcolors;
  JIX_HVID btmcolor;
  JIX_HVID ambient;
  JIX_HVID diffuse;
  JIX_HVID specular;
  JIX_HVID emission;
  float shininess;
  JIX_LONG surfaceflags;
  JIX_LONG linestyle;
  double maxvalue;
  double minvalue;
  JIX_LONG shading;
  JIX_LONG shaderange[2];
  JIX_LONG style;
  JIX_HVID normals;
  JIX_HVID txtrcoord;
  JIX_HVID txtrmap;  // counted object reference
  JIX_LONG txtrhighres;
  float thick;
  JIX_LONG depthoffset;
  JIX_LONG antialias;
  JIX_LONG64 bottom;
};

// The INIT and SETPROPERTY record; the graphic keywords come first.
struct GrSurfaceSetKw {
  GrGraphicSetKw g;
  JIX_VPTR ambient;
  int ambient_given;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR bottom;
  int bottom_given;
  JIX_VPTR datax;
  int datax_given;
  JIX_VPTR datay;
  int datay_given;
  JIX_VPTR dataz;
  int dataz_given;
  JIX_LONG depth_offset;
  int depth_offset_given;
  JIX_VPTR diffuse;
  int diffuse_given;
  JIX_LONG double_flag;
  int double_flag_given;
  JIX_VPTR emission;
  int emission_given;
  JIX_LONG extended_lego;
  int extended_lego_given;
  JIX_LONG hidden_lines;
  int hidden_lines_given;
  JIX_VPTR linestyle;
  int linestyle_given;
  double max_value;
  int max_value_given;
  double min_value;
  int min_value_given;
  JIX_LONG reset_data;
  int reset_data_given;
  JIX_LONG shade_range[2];
  JIX_MEMINT shade_range_n;
  JIX_LONG shading;
  int shading_given;
  JIX_VPTR share_data;
  int share_data_given;
  float shininess;
  int shininess_given;
  JIX_LONG show_skirt;
  int show_skirt_given;
  double skirt;
  int skirt_given;
  JIX_VPTR specular;
  int specular_given;
  JIX_LONG style;
  int style_given;
  JIX_VPTR texture_coord;
  int texture_coord_given;
  JIX_LONG texture_highres;
  int texture_highres_given;
  JIX_LONG texture_interp;
  int texture_interp_given;
  JIX_VPTR texture_map;
  int texture_map_given;
  float thick;
  int thick_given;
  JIX_LONG use_triangles;
  int use_triangles_given;
  JIX_VPTR vert_colors;
  int vert_colors_given;
  JIX_LONG zero_opacity_skip;
  int zero_opacity_skip_given;
};

// The GETPROPERTY record: output variables.
struct GrSurfaceGetKw {
  GrGraphicGetKw g;
  JIX_VPTR ambient, antialias, bottom, data, depth_offset, diffuse, double_flag, emission, extended_lego,
      hidden_lines, linestyle, max_value, min_value, shade_range, shading, shininess, show_skirt, skirt, specular,
      style, texture_coord, texture_highres, texture_interp, texture_map, thick, use_triangles, vert_colors,
      zero_opacity_skip;
};

// The surface's own tags of the ALL structure, by index.
struct GrSurfaceAllTags {
  GrGraphicAllTags g;
  int ambient, antialias, bottom, depth_offset, diffuse, double_flag, emission, extended_lego, hidden_lines,
      linestyle, max_value, min_value, shade_range, shading, shininess, show_skirt, skirt, specular, style,
      texture_coord, texture_highres, texture_interp, texture_map, thick, use_triangles, vert_colors,
      zero_opacity_skip;
};

// Dimension lists ({count, dimensions...}) of the variable tags.
struct GrSurfaceTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT colour[5][2];  // AMBIENT, BOTTOM, DIFFUSE, EMISSION, SPECULAR
  JIX_MEMINT linestyle[2];
  JIX_MEMINT shade_range[2];
  JIX_MEMINT texture_coord[3];
  JIX_MEMINT vert_colors[3];
};

GrSurfaceView *gr_surface_part(JIX_HEAPVAR *obj);
const JIX_KW_ITEM *gr_surface_set_table();

// The grid of the held vertex array: NX, NY and the array itself (null
// without data).
struct SurfaceGrid {
  const JIX_ARRAY *array = nullptr;
  JIX_LONG nx = 0, ny = 0;
  bool is_double = false;
};
SurfaceGrid surface_grid(const GrSurfaceView &s);

// Methods (argv[0] is the surface).
void gr_surface_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_surface_drawself(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

int JIX_igSurfaceInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, jix::GrSurfaceSetKw *kw, int action,
                      JIX_ERRSTATE *errstate);
void JIX_igSurfaceRegisterProperties(JIX_HEAPVAR *self);
int JIX_igSurfaceCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate);
int JIX_igSurfaceRestore(JIX_HEAPVAR *self, int cleaning, int action, JIX_ERRSTATE *errstate);
void JIX_igSurfaceSetProperty(JIX_HEAPVAR *self, jix::GrSurfaceSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate);
int JIX_igSurfaceSetDataZ(JIX_HEAPVAR *self, jix::GrSurfaceView *surface, jix::GrSurfaceSetKw *kw, JIX_VPTR value,
                          int *error_flag, JIX_ERRSTATE *errstate);
int JIX_igSurfaceSetDataX(JIX_HEAPVAR *self, jix::GrSurfaceView *surface, jix::GrSurfaceSetKw *kw, JIX_VPTR value,
                          int *error_flag, JIX_ERRSTATE *errstate);
int JIX_igSurfaceSetDataY(JIX_HEAPVAR *self, jix::GrSurfaceView *surface, jix::GrSurfaceSetKw *kw, JIX_VPTR value,
                          int *error_flag, JIX_ERRSTATE *errstate);
void JIX_igSurfaceGetProperty(JIX_HEAPVAR *self, jix::GrSurfaceGetKw *kw, JIX_VPTR all,
                              const jix::GrSurfaceAllTags *tags, int action, JIX_ERRSTATE *errstate);
void JIX_igSurfaceSetAllTagDims(JIX_HEAPVAR *self, jix::GrSurfaceTagDims *dims, const jix::GrSurfaceAllTags *tags,
                                JIX_STRUCT_TAG_DEF *tag_list);
// Bounding box of the vertices that count (z within the limits, nothing
// NaN); all zero without data or without a counting vertex.
void JIX_igSurfaceComputeRange(const jix::GrSurfaceView *surface, double lo[3], double hi[3]);
void JIX_igSurfaceDiscardNormals(JIX_HEAPVAR *self);

// Per-vertex flags (one byte per grid vertex, caller frees with
// JIX_MemFree "Surface edge nodes"); zrange gets the lowest and highest
// valid z. Null without data.
UCHAR *JIX_igSurfaceVertexFlags(const jix::GrSurfaceView *surface, double zrange[2]);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using SurfaceMethods = AtomMethods<GrSurfaceSetKw, gr_surface_set_table, JIX_igSurfaceInit, JIX_igSurfaceSetProperty,
                                   JIX_igSurfaceRestore, JIX_igSurfaceCleanup>;

}  // namespace jix
