// The graphic atom base: the state every drawable atom shares (colour,
// palette, opacity, clip planes, depth overrides, coordinate conversions, data
// range, shader, named vertex-attribute and multitexture arrays), its
// properties, the common part of drawing around an atom's DRAWSELF, and the
// atom's cumulative transform. Atoms begin their keyword records with the ones
// below and call the exported functions from their own methods.
#pragma once

#include <vector>

#include "ograph/scene/component.hpp"

namespace jix {

using GrGraphicView = JIX_GR_GRAPHIC_DATA;

// GRAPHICFLAGS bits.
inline constexpr JIX_LONG kGraphicDirty = 0x4;
inline constexpr JIX_LONG kGraphicRangeValid = 0x8;
inline constexpr JIX_LONG kGraphicDataChanged = 0x10;

// The setting record (INIT and SETPROPERTY); atoms begin theirs with it.
struct GrGraphicSetKw {
  GrSetKw gr;
  float alpha_channel;
  int alpha_given;
  JIX_VPTR clip_planes;
  int clip_given;
  JIX_VPTR color;
  int color_given;
  JIX_LONG depth_test_disable;
  int dtd_given;
  JIX_LONG depth_test_function;
  int dtf_given;
  JIX_LONG depth_write_disable;
  int dwd_given;
  JIX_VPTR palette;
  int palette_given;
  JIX_VPTR shader;
  int shader_given;
  JIX_VPTR conv[3];  // XCOORD_CONV, YCOORD_CONV, ZCOORD_CONV
  int conv_given[3];
};

// The getting record (GETPROPERTY).
struct GrGraphicGetKw {
  GrGetKw gr;
  JIX_VPTR alpha_channel, clip_planes, color, depth_test_disable, depth_test_function, depth_write_disable, palette,
      shader;
  JIX_VPTR conv[3];   // X/Y/ZCOORD_CONV
  JIX_VPTR range[3];  // X/Y/ZRANGE
};

std::vector<JIX_KW_ITEM> gr_graphic_set_entries();
std::vector<JIX_KW_ITEM> gr_graphic_get_entries();

// Indices into an ALL structure's tag list, in this order: COMPONENT_VERSION,
// NAME, HIDE, PARENT (the component's), ALPHA_CHANNEL, CLIP_PLANES, COLOR,
// DEPTH_TEST_DISABLE, DEPTH_TEST_FUNCTION, DEPTH_WRITE_DISABLE, PALETTE,
// SHADER, XCOORD_CONV, XRANGE, YCOORD_CONV, YRANGE, ZCOORD_CONV, ZRANGE.
struct GrGraphicAllTags {
  int index[18];
};

// Dimension lists (count, then dimensions) that JIX_igGraphicSetTagDims
// writes for the variable-shaped tags of an ALL structure.
struct GrGraphicTagDims {
  JIX_MEMINT clip_planes[3];
  JIX_MEMINT color[2];
  JIX_MEMINT pair[2];
};

bool gr_is_graphic(JIX_HEAPVAR *obj);
GrGraphicView *gr_graphic_part(JIX_HEAPVAR *obj);

// The coordinate-conversion matrix of offsets and scales (row-vector form).
void gr_conversion_matrix(const double x[2], const double y[2], const double z[2], double m[16]);

// Methods (argv[0] is the atom).
JIX_VPTR gr_graphic_init(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_draw(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_graphic_getctm(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_graphic_getdataxyzrange(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_setvertexattributedata(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_getvertexattributedata(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_setmultitexturecoord(int argc, JIX_VPTR argv[], char *argk);
void gr_graphic_getmultitexturecoord(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The native parts of INIT, SETPROPERTY and GETPROPERTY that atoms build
// on (their records begin with the ones above). INIT: 1, or 0 after raising
// with action. SETPROPERTY: refusals follow the property rule, *error_flag
// (when given) is set when a value was refused.
int JIX_igGraphicInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrGraphicSetKw *kw, int action,
                      JIX_ERRSTATE *errstate);
void JIX_igGraphicSetProperty(JIX_HEAPVAR *obj, jix::GrGraphicSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate);
void JIX_igGraphicGetProperty(JIX_HEAPVAR *obj, jix::GrGraphicGetKw *kw, JIX_VPTR all,
                              const jix::GrGraphicAllTags *tags, int action, JIX_ERRSTATE *errstate);
// The dimension lists and types of CLIP_PLANES, COLOR and the six pairs in
// an ALL tag list, as the atom's current values need them.
void JIX_igGraphicSetTagDims(JIX_HEAPVAR *obj, jix::GrGraphicTagDims *dims, const jix::GrGraphicAllTags *tags,
                             JIX_STRUCT_TAG_DEF *tag_list);
// The other functions are declared in export/jix_oggraphic.h.

}  // extern "C"
