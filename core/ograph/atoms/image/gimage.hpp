// JIXgrImage: the image atom. A two-dimensional array of one to four
// channels shown as a rectangle in data space, or a very large image fed to
// the destination tile by tile at several resolution levels. A
// one-dimensional image is never drawn by itself; other atoms map it as a
// texture. The texture, surface and shader code read the instance through
// gr_image_part and JIX_igImageGetDimensions.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "export/jix_grimage.h"
#include "ograph/scene/graphic.hpp"

struct _jix_gr_cache_entry;
namespace jix {
struct ContainerNode;
}

namespace jix {

// IMAGEFLAGS bits.
inline constexpr JIX_LONG kImageOrder = 0x1;      // ORDER 1: rows run top to bottom
inline constexpr JIX_LONG kImageUserDims = 0x2;   // DIMENSIONS were given; else they follow the data
inline constexpr JIX_LONG kImageGreyscale = 0x8;  // one channel drawn as luminance even with a palette

// Flag word of an image cache entry: the low byte is the kind.
inline constexpr JIX_ULONG kImageEntryKindMask = 0xFF;
inline constexpr JIX_ULONG kImageEntryKindVector = 2;     // built in vector mode
inline constexpr JIX_ULONG kImageEntryGreyscale = 0x100;  // built as greyscale
inline constexpr JIX_ULONG kImageEntryResend = 0x200;     // SetImageData before the next use

inline constexpr JIX_INT kImageVersion = 851;

// The JIXGRIMAGE part of an instance (from JIXGRIMAGE_TOP on).
struct GrImageView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG channel;
  JIX_HVID data;  // the pixel variable (in the graphic's data object)
  double dimensions[2];
  float sub_rect[4];  // x, y, width, height in pixels; width or height 0: all
  JIX_LONG imageflags;
  double location[3];
  JIX_LONG image_1d;
  JIX_LONG interleave;  // 0 pixel [C, W, H], 1 line [W, C, H], 2 planar [W, H, C]
  JIX_LONG interpolate;
  JIX_LONG blend_functions[2];
  JIX_LONG tile_border_size;
  JIX_HVID tile_color;
  JIX_LONG tile_current_level;
  JIX_LONG tile_dimensions[2];
  JIX_LONG tile_level_mode;
  JIX_LONG tile_num_levels;
  JIX_LONG tile_show_boundaries;
  JIX_LONG tiled_image_dimensions[2];
  JIX_LONG tiling;
  JIX_LONG transform_mode;  // 0: corners go through the model transform; 1: they do not
  JIX_LONG depthoffset;
  JIX_LONG render_method;  // 0 texture, 1 pixel primitive, 2 handed on
  JIX_LONG tilespp;        // channels of the tiles; 0 until the first tile
  JIX_LONG internal_data_type;
  JIX_LONG64 bottom;
};

// The image keyword record (INIT and SETPROPERTY). The graphic keywords come
// first and go to the graphic base unchanged; the variable keywords hold the
// caller's variable.
struct GrImageSetKw {
  GrGraphicSetKw g;
  JIX_LONG blend_function[2];
  JIX_MEMINT blend_function_n;
  JIX_LONG channel;
  int channel_given;
  JIX_VPTR data;
  int data_given;
  JIX_LONG depth_offset;
  int depth_offset_given;
  JIX_VPTR dimensions;
  int dimensions_given;
  JIX_LONG greyscale;
  int greyscale_given;
  JIX_LONG image_1d;
  int image_1d_given;
  JIX_LONG interleave;
  int interleave_given;
  JIX_LONG internal_data_type;
  int internal_data_type_given;
  JIX_LONG interpolate;
  int interpolate_given;
  JIX_VPTR location;
  int location_given;
  JIX_LONG order;
  int order_given;
  JIX_LONG render_method;
  int render_method_given;
  JIX_LONG reset_data;
  int reset_data_given;
  JIX_VPTR share_data;
  int share_data_given;
  JIX_VPTR sub_rect;
  int sub_rect_given;
  JIX_LONG tile_border_size;
  int tile_border_size_given;
  JIX_VPTR tile_color;
  int tile_color_given;
  JIX_LONG tile_current_level;
  int tile_current_level_given;
  JIX_VPTR tile_dimensions;
  int tile_dimensions_given;
  JIX_LONG tile_level_mode;
  int tile_level_mode_given;
  JIX_LONG tile_num_levels;
  int tile_num_levels_given;
  JIX_LONG tile_show_boundaries;
  int tile_show_boundaries_given;
  JIX_VPTR tiled_image_dimensions;
  int tiled_image_dimensions_given;
  JIX_LONG tiling;
  int tiling_given;
  JIX_LONG transform_mode;
  int transform_mode_given;
};

// The GETPROPERTY record: output variables.
struct GrImageGetKw {
  GrGraphicGetKw g;
  JIX_VPTR blend_function, channel, data, depth_offset, dimensions, greyscale, image_1d, interleave,
      internal_data_type, interpolate, location, order, render_method, sub_rect, tiled_image_dimensions,
      tile_border_size, tile_color, tile_current_level, tile_dimensions, tile_level_mode, tile_num_levels,
      tile_show_boundaries, tiling, transform_mode;
};

// The indices of the ALL structure's tags; igImageGetProperty fills the
// image's own, the graphic fills those named in g.
struct GrImageAllTags {
  GrGraphicAllTags g;
  int blend_function, channel, depth_offset, dimensions, greyscale, image_1d, interleave, internal_data_type,
      interpolate, location, order, render_method, sub_rect, tiled_image_dimensions, tile_border_size, tile_color,
      tile_current_level, tile_dimensions, tile_level_mode, tile_num_levels, tile_show_boundaries, tiling,
      transform_mode;
};

// Dimension lists igImageSetTagDims writes for the array tags.
struct GrImageTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT two[2];
  JIX_MEMINT three[2];
  JIX_MEMINT four[2];
  JIX_MEMINT tile_color[2];
};

// The image part of an object whose class is or inherits JIXgrImage.
GrImageView *gr_image_part(JIX_HEAPVAR *obj);
bool gr_is_image(JIX_HEAPVAR *obj);
// The live pixel variable of the image, or null.
JIX_HEAPVAR *gr_image_data(const GrImageView *image);
// The live heap variable of id, or null.
JIX_HEAPVAR *image_live(JIX_HVID id);

// The keyword tables (terminated) of INIT/SETPROPERTY and GETPROPERTY.
const JIX_KW_ITEM *gr_image_set_table();
const JIX_KW_ITEM *gr_image_get_table();

// Test hooks: the available memory in bytes (-1: ask the system) and the
// tile cache size (-1: computed again at the next INIT).
void image_set_available_memory_for_test(JIX_LONG64 bytes);
void image_set_tile_cache_size_for_test(int mb);

// The filter parameters of the image's SHADER (a shader or a filter chain):
// its identifier (0 for none), 1 for a chain, the force flag and the serial
// number. walk clears the changed marks of a chain's shaders and counts the
// chain's serial number up when any was set.
struct ImageFilterParams {
  JIX_HVID shader;
  JIX_LONG chain;
  JIX_LONG force;
  JIX_ULONG serial;
};
ImageFilterParams image_filter_params(JIX_HEAPVAR *image, bool walk);
// True when palette is valid (validated with action) and its colour table
// equals the first entries of the identity ramp.
bool image_palette_is_identity(JIX_HVID palette, int action);

// A tile position less the sub-rectangle origin at the tile's level; a
// level below 0 or of 32 and more leaves the origin out.
JIX_LONG image_tile_origin(JIX_LONG position, float origin, JIX_LONG level);

// Methods (argv[0] is the image).
void gr_image_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_image_drawself(int argc, JIX_VPTR argv[], char *argk);
void gr_image_settiledata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_image_tiledataloaded(int argc, JIX_VPTR argv[], char *argk);
void gr_image_deletetiledata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_image_readfiltereddata(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// Width, height and channels of an image's data.
typedef struct {
  int32_t width;
  int32_t height;
  int32_t channels;
} JIX_GR_IMAGE_DIMS;

// 0 when DATA names no live variable, else 1 and the dimensions, as
// IMAGE_1D, INTERLEAVE and the array's shape give them.
int JIX_igImageGetDimensions(const jix::GrImageView *image, JIX_GR_IMAGE_DIMS *dims);

// Levels of a tiled image: 1, plus one for each halving while the image is
// larger than a tile.
int gImage_CalcNumLevels(const JIX_LONG tile_dims[2], const JIX_LONG image_dims[2]);
// The process-wide tile cache size in megabytes (-1 before the first INIT).
int igImageGetTileCacheSize(void);
// The tile cache size the first INIT computes: the preference, lowered to
// the available memory less 256 MB (never below 256) when that is smaller.
int JIX_igImageInitTileCacheSize(void);
// Commit callback of the tile cache size preference.
void JIX_igImageTileCacheCommit(void);

// 1, or 0 after the half-made object was cleaned up and the error raised
// with action.
int igImageInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrImageSetKw *kw, int action,
                JIX_ERRSTATE *errstate);
// Applies the record; refused values keep the old ones, *error_flag (when
// given) is set, and unless action is MSG_SUPPRESS the last error is raised.
void igImageSetProperty(JIX_HEAPVAR *obj, jix::GrImageSetKw *kw, int init, int *error_flag, int action,
                        JIX_ERRSTATE *errstate);
void igImageGetProperty(JIX_HEAPVAR *obj, jix::GrImageGetKw *kw, JIX_VPTR all, const jix::GrImageAllTags *tags,
                        int action, JIX_ERRSTATE *errstate);
int igImageSetTagDims(JIX_HEAPVAR *obj, jix::GrImageTagDims *dims, const jix::GrImageAllTags *tags,
                      JIX_STRUCT_TAG_DEF *tag_list);
int igImageCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// The fix-up of an image restored from a SAVE file; 1 on success.
int JIX_igImageRestore(JIX_HEAPVAR *obj, int cleanup, int action, JIX_ERRSTATE *errstate);
void JIX_igImageRegisterProperties(JIX_HEAPVAR *obj);
// 1 and *result the variable to store (v, or a converted temporary the
// caller frees) when v is acceptable pixel data; else 0, *error_flag 1 and
// the message recorded in errstate.
int JIX_igImageCheckData(JIX_VPTR v, JIX_VPTR *result, int internal_type, int tile, int one_d, int render_method,
                         int *error_flag, JIX_ERRSTATE *errstate);

// Drawing and the destination's image record (gImage_ChooseImageFormat,
// gImage_GetWorldCoords, igImageEnsureCache and JIX_GrImageDrawSelf are in
// export/jix_gimage.h).
// Transforms count points of per_point (2 or 3) values in place: model_only
// by the image's transform, else on to window pixels of viewport.
void JIX_igImageTransformPoints(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, const float *viewport,
                                double *points, int per_point, int count, int model_only);
// The corners in window pixels of the destination's viewport, x and y
// ordered; untransformed (may be null) as given.
void JIX_igImageGetWindowCoords(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double corners[6],
                                double untransformed[6]);
// Fills the description of the pixels; *copy is 1 when the data are a
// private copy of the sub-rectangle. 1, or 0 when the data are gone or the
// copy could not be made.
int JIX_igImageBuildDesc(JIX_GR_IMAGE_DESC *desc, JIX_HEAPVAR *image, JIX_HEAPVAR *dest,
                         const JIX_GR_IMAGE_DIMS *dims, JIX_HVID palette, int *grey, int *copy, int action,
                         JIX_ERRSTATE *errstate);
int JIX_igImageFilterChanged(jix::ContainerNode *node, void *changed);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using ImageMethods = AtomMethods<GrImageSetKw, gr_image_set_table, igImageInit, igImageSetProperty,
                                 JIX_igImageRestore, igImageCleanup>;

}  // namespace jix
