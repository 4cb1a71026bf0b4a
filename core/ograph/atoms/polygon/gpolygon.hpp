// Helpers of the mesh atoms (polygon, polyline, surface) that are not
// exported: fill patterns, ranges recomputed from DATA, computed normals
// dropped, the palette reference of a cache entry.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

// POLYGONFLAGS: NORMALS holds normals the polygon computed itself.
#define JIX_GR_POLYGON_F_COMPUTED_NORMALS 0x10

namespace jix {

// POLYGONFLAGS bits (0x10 above).
inline constexpr JIX_LONG kPolygonReject = 0x3;         // 0 none, 1 normals away, 2 normals toward
inline constexpr JIX_LONG kPolygonTextureInterp = 0x4;  // bilinear texels
inline constexpr JIX_LONG kPolygonHiddenLines = 0x8;    // points and lines with hidden-line removal
inline constexpr JIX_LONG kPolygonZeroOpacity = 0x20;   // zero-opacity texels are drawn

inline constexpr JIX_INT kPolygonVersion = 851;

// The JIXGRPOLYGON part of an instance (from JIXGRPOLYGON_TOP on).
struct GrPolygonView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID data;  // the vertex variable (in the graphic's data object)
  JIX_LONG precision;
  JIX_HVID fillpattern;  // counted object reference
  JIX_HVID polygons;
  JIX_HVID normals;
  JIX_LONG polygonflags;
  JIX_LONG shading;
  JIX_LONG shaderange[2];
  JIX_LONG style;
  JIX_HVID txtrcoord;
  JIX_HVID txtrmap;  // counted object reference
  JIX_HVID partcolors;
  JIX_HVID parthide;
  JIX_HVID vertcolors;
  JIX_HVID btmcolor;
  JIX_HVID ambient;
  JIX_HVID diffuse;
  JIX_HVID specular;
  JIX_HVID emission;
  float shininess;
  JIX_LONG linestyle;
  float thick;
  JIX_LONG depthoffset;
  JIX_LONG antialias;
  JIX_LONG stencil_buffer_fill;
  JIX_LONG64 bottom;
};

// The INIT and SETPROPERTY record; the graphic keywords come first.
struct GrPolygonSetKw {
  GrGraphicSetKw g;
  JIX_VPTR ambient;
  int ambient_given;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR bottom;
  int bottom_given;
  JIX_VPTR data;
  int data_given;
  JIX_LONG depth_offset;
  int depth_offset_given;
  JIX_VPTR diffuse;
  int diffuse_given;
  JIX_LONG double_flag;
  int double_flag_given;
  JIX_VPTR emission;
  int emission_given;
  JIX_VPTR fill_pattern;
  int fill_pattern_given;
  JIX_LONG hidden_lines;
  int hidden_lines_given;
  JIX_VPTR linestyle;
  int linestyle_given;
  JIX_VPTR normals;
  int normals_given;
  JIX_VPTR part_colors;
  int part_colors_given;
  JIX_VPTR part_hide;
  int part_hide_given;
  JIX_VPTR polygons;
  int polygons_given;
  JIX_LONG reject;
  int reject_given;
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
  JIX_VPTR specular;
  int specular_given;
  JIX_LONG stencil_buffer_fill;
  int stencil_buffer_fill_given;
  JIX_LONG style;
  int style_given;
  JIX_VPTR texture_coord;
  int texture_coord_given;
  JIX_LONG texture_interp;
  int texture_interp_given;
  JIX_VPTR texture_map;
  int texture_map_given;
  float thick;
  int thick_given;
  JIX_VPTR vert_colors;
  int vert_colors_given;
  JIX_LONG zero_opacity_skip;
  int zero_opacity_skip_given;
};

// The GETPROPERTY record: output variables.
struct GrPolygonGetKw {
  GrGraphicGetKw g;
  JIX_VPTR ambient, antialias, bottom, data, depth_offset, diffuse, double_flag, emission, fill_pattern,
      hidden_lines, linestyle, normals, part_colors, part_hide, polygons, reject, shade_range, shading, shininess,
      specular, stencil_buffer_fill, style, texture_coord, texture_interp, texture_map, thick, vert_colors,
      zero_opacity_skip;
};

// The polygon's own tags of the ALL structure, by index; the graphic fills
// those named in g.
struct GrPolygonAllTags {
  GrGraphicAllTags g;
  int ambient, antialias, bottom, depth_offset, diffuse, double_flag, emission, fill_pattern, hidden_lines,
      linestyle, normals, part_colors, part_hide, polygons, reject, shade_range, shading, shininess, specular,
      stencil_buffer_fill, style, texture_coord, texture_interp, texture_map, thick, vert_colors, zero_opacity_skip;
};

// Dimension lists ({count, dimensions...}) of the polygon's variable tags.
struct GrPolygonTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT colour[5][2];  // AMBIENT, BOTTOM, DIFFUSE, EMISSION, SPECULAR
  JIX_MEMINT linestyle[2];
  JIX_MEMINT shade_range[2];
  JIX_MEMINT normals[3];
  JIX_MEMINT texture_coord[3];
  JIX_MEMINT polygons[2];
  JIX_MEMINT part_hide[2];
  JIX_MEMINT part_colors[3];
  JIX_MEMINT vert_colors[3];
};

GrPolygonView *gr_polygon_part(JIX_HEAPVAR *obj);

const JIX_KW_ITEM *gr_polygon_set_table();
const JIX_KW_ITEM *gr_polygon_get_table();

// Methods (argv[0] is the polygon).
void gr_polygon_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_polygon_drawself(int argc, JIX_VPTR argv[], char *argk);

// COMPUTE_MESH_NORMALS(vertices [, connectivity]).
JIX_VPTR fn_compute_mesh_normals(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// Loads the JIXgrPattern object pattern into the device, or clears the
// device pattern when pattern is 0 (in every state). A missing or foreign
// object, or one whose PATTERN is gone, leaves the device alone. In a
// selection pass nothing is loaded. Returns 0 when the pattern draws
// nothing (STYLE 2 with no bit set), else 1.
int JIX_GrSetFillPattern(JIX_HVID pattern, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx);

// Recomputes PRECISION and X/Y/ZRANGE of a polygon or polyline from its
// DATA and clears its data-changed flag; a polygon first drops the normals
// it computed. NaN coordinates are passed over; an axis without a number
// gets [0, 0]. Other objects are left alone; DATA whose first dimension is
// not 2 or 3 leaves everything, the flag included, as it was.
void JIX_igGraphicComputeXYZRange(JIX_HEAPVAR *graphic);

// Deletes NORMALS of a polygon when the polygon computed them (POLYGONFLAGS
// 0x10), clears the field and the bit and marks the polygon dirty.
void JIX_igPolygonDropComputedNormals(JIX_HEAPVAR *polygon);

// Pre-destroy callback of cache entries that keep a palette reference in
// their owner word: frees it ("polygon texture image pal"); 0 when the free
// failed (the entry then stays), else 1.
int JIX_igCacheEntryFreePaletteRef(JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate);

// The polygon class. Init: 1, or 0 after the half-made polygon was cleaned
// up and the error raised with action. SetProperty: refusals collected,
// *error_flag set, the last one raised with action (MSG_SUPPRESS: kept).
int JIX_igPolygonInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, jix::GrPolygonSetKw *kw, int action,
                      JIX_ERRSTATE *errstate);
void JIX_igPolygonRegisterProperties(JIX_HEAPVAR *self);
void JIX_igPolygonSetProperty(JIX_HEAPVAR *self, jix::GrPolygonSetKw *kw, int initializing, int *error_flag,
                              int action, JIX_ERRSTATE *errstate);
// The shapes and types of the polygon's tags in tag_list, for an ALL
// structure of the current values.
void JIX_igPolygonSetTagDims(JIX_HEAPVAR *self, jix::GrPolygonTagDims *dims, const jix::GrPolygonAllTags *tags,
                             JIX_STRUCT_TAG_DEF *tag_list);
void JIX_igPolygonGetProperty(JIX_HEAPVAR *self, jix::GrPolygonGetKw *kw, JIX_VPTR all,
                              const jix::GrPolygonAllTags *tags, int action, JIX_ERRSTATE *errstate);
// The upgrade of a restored polygon (nothing when it carries no restored
// mark): 1, or 0 with the mark kept.
int JIX_igPolygonRestore(JIX_HEAPVAR *self, int in_cleanup, int action, JIX_ERRSTATE *errstate);
int JIX_igPolygonCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate);
// Repairs POLYGONS against the current vertex count (after a change of the
// shared data); nothing without DATA or POLYGONS.
void JIX_igPolygonCheckConnectivity(JIX_HEAPVAR *self);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using PolygonMethods = AtomMethods<GrPolygonSetKw, gr_polygon_set_table, JIX_igPolygonInit, JIX_igPolygonSetProperty,
                                   JIX_igPolygonRestore, JIX_igPolygonCleanup>;

}  // namespace jix
