// JIXgrPolyline: line strips through 2-D or 3-D vertices and a connectivity
// list, with symbols at the vertices, vertex or part colours, hidden parts,
// line styles and labels placed along the lines (the labels themselves are
// in glabel_geom.hpp).
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

inline constexpr JIX_INT kPolylineVersion = 851;

// POLYLINEFLAGS bits.
inline constexpr JIX_LONG kPolylineTextAlign = 0x1;        // USE_TEXT_ALIGNMENTS
inline constexpr JIX_LONG kPolylineLabelsStale = 0x2;      // label information to rebuild
inline constexpr JIX_LONG kPolylineColorsStale = 0x4;      // label colours to recompute
inline constexpr JIX_LONG kPolylineGapsStale = 0x8;        // label gaps to recompute
inline constexpr JIX_LONG kPolylineLabelVertColor = 0x10;  // LABEL_USE_VERTEX_COLOR

// The JIXGRPOLYLINE part of an instance (from JIXGRPOLYLINE_TOP on), in the
// order of the class's tag list.
struct GrPolylineView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG polylineflags;
  JIX_LONG antialias;
  JIX_HVID data;
  JIX_LONG precision;  // 0 FLOAT, 1 DOUBLE
  JIX_HVID label_nogaps;
  JIX_HVID label_objects;
  JIX_HVID label_offsets;
  JIX_HVID label_polylines;
  JIX_LONG linestyle;  // 0..6, or repeat x 65536 + mask
  JIX_HVID partcolors;
  JIX_HVID parthide;
  JIX_HVID polylines;
  JIX_HVID symbol;  // OBJREF of older layouts only
  JIX_HVID psymbol;
  float thick;
  JIX_LONG shading;
  JIX_HVID use_label_color;
  JIX_HVID use_label_orientation;
  JIX_HVID vertcolors;
  JIX_LONG64 label_info;  // JIX_GR_LABEL_INFO *, or 0
  JIX_LONG64 bottom;
};

// The keyword record of INIT and SETPROPERTY.
struct GrPolylineSetKw {
  GrGraphicSetKw g;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR data;
  int data_given;
  JIX_LONG dbl;
  int double_given;
  JIX_VPTR label_nogaps;
  int label_nogaps_given;
  JIX_VPTR label_objects;
  int label_objects_given;
  JIX_VPTR label_offsets;
  int label_offsets_given;
  JIX_VPTR label_polylines;
  int label_polylines_given;
  UCHAR label_use_vertex_color;
  int label_use_vertex_color_given;
  JIX_VPTR linestyle;
  int linestyle_given;
  JIX_VPTR part_colors;
  int part_colors_given;
  JIX_VPTR part_hide;
  int part_hide_given;
  JIX_VPTR polylines;
  int polylines_given;
  JIX_LONG reset_data;
  int reset_data_given;
  JIX_LONG shading;
  int shading_given;
  JIX_VPTR share_data;  // the caller's variable: an object reference
  int share_data_given;
  JIX_VPTR symbol;
  int symbol_given;
  float thick;
  int thick_given;
  JIX_VPTR use_label_color;
  int use_label_color_given;
  JIX_VPTR use_label_orientation;
  int use_label_orientation_given;
  UCHAR use_text_alignments;
  int use_text_alignments_given;
  JIX_VPTR vert_colors;
  int vert_colors_given;
};

// The GETPROPERTY record: output variables (NO_COPY is an input of the
// common part).
struct GrPolylineGetKw {
  GrGraphicGetKw g;
  JIX_VPTR antialias, data, dbl, label_nogaps, label_objects, label_offsets, label_polylines, label_use_vertex_color,
      linestyle, part_colors, part_hide, polylines, shading, symbol, thick, use_label_color, use_label_orientation,
      use_text_alignments, vert_colors;
};

// Indices of the ALL structure's tags: the graphic's, then the polyline's.
struct GrPolylineAllTags {
  GrGraphicAllTags g;
  int antialias, dbl, label_nogaps, label_objects, label_offsets, label_polylines, label_use_vertex_color, linestyle,
      part_colors, part_hide, polylines, shading, symbol, thick, use_label_color, use_label_orientation,
      use_text_alignments, vert_colors;
};

// The dimension lists the tag-dimension step fills (count, then dims).
struct GrPolylineTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT label_nogaps[2], label_objects[2], label_offsets[2], label_polylines[2], linestyle[2], part_colors[3],
      part_hide[2], polylines[2], symbol[2], use_label_color[2], use_label_orientation[2], vert_colors[3];
};

// The polyline part of an object whose class is or inherits JIXgrPolyline.
GrPolylineView *gr_polyline_part(JIX_HEAPVAR *obj);
bool gr_is_polyline(JIX_HEAPVAR *obj);

// The keyword tables (terminated).
const JIX_KW_ITEM *gr_polyline_set_table();
const JIX_KW_ITEM *gr_polyline_get_table();

// The ALL tag list: the 36 tags in their order, with their types when the
// values are absent.
struct AtomAllTag;
const AtomAllTag *gr_polyline_all_tags(int *count);
extern const GrPolylineAllTags kPolylineAllTags;

// Methods (argv[0] is the polyline).
void gr_polyline_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_polyline_drawself(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

void JIX_igPolylineRegisterReset(void);
// 1, or 0 after the half-made polyline was cleaned up and the error raised
// with action.
int JIX_igPolylineInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, jix::GrPolylineSetKw *kw, int action,
                       JIX_ERRSTATE *errstate);
void JIX_igPolylineRegisterProperties(JIX_HEAPVAR *self);
void JIX_igPolylineSetProperty(JIX_HEAPVAR *self, jix::GrPolylineSetKw *kw, int init, int *error_flag, int action,
                               JIX_ERRSTATE *errstate);
void JIX_igPolylineSetTagDims(JIX_HEAPVAR *self, jix::GrPolylineTagDims *dims, const jix::GrPolylineAllTags *tags,
                              JIX_STRUCT_TAG_DEF *tag_list);
void JIX_igPolylineGetProperty(JIX_HEAPVAR *self, jix::GrPolylineGetKw *kw, JIX_VPTR all,
                               const jix::GrPolylineAllTags *tags, int action, JIX_ERRSTATE *errstate);
int JIX_igPolylineCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate);
// The upgrade of a polyline restored from a SAVE file (restored mark set):
// 1, or 0 when the common part's upgrade failed (the mark stays).
int JIX_igPolylineRestore(JIX_HEAPVAR *self, int in_cleanup, int action, JIX_ERRSTATE *errstate);
void JIX_igPolylineSessionReset(JIX_HEAPVAR *self);
// 1 when the LABEL_OBJECTS value stored differs from the new one.
int JIX_igLabelObjectsChanged(JIX_VPTR stored, JIX_VPTR value);
// Detaches the texts of the stored LABEL_OBJECTS (SUBPARENT 0), deletes its
// heap variable and clears the field.
void JIX_igLabelObjectsRelease(jix::GrPolylineView *instance, JIX_VPTR stored);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using PolylineMethods =
    AtomMethods<GrPolylineSetKw, gr_polyline_set_table, JIX_igPolylineInit, JIX_igPolylineSetProperty,
                JIX_igPolylineRestore, JIX_igPolylineCleanup, AtomInitArgs::AfterSelf>;

}  // namespace jix
