/*
 * The image descriptor that the image atom hands to a destination's image
 * slots (create, set data, tile data), and the option words of the create
 * and set-data slots.
 */
#ifndef JIX_EXPORT_GRIMAGE_H
#define JIX_EXPORT_GRIMAGE_H

#include "jix_types.h"

JIX_BEGIN_DECLS

typedef struct {
  UCHAR *data;
  JIX_LONG width; /* pixels */
  JIX_LONG height;
  JIX_LONG channels;   /* 1 to 4 */
  JIX_LONG row_length; /* bytes */
  JIX_LONG interleave; /* 0 pixel, 1 line, 2 plane */
  JIX_LONG format;     /* 1: the single channel holds colour indices */
  JIX_LONG tile_width; /* TILE_DIMENSIONS; the create slot may lower them */
  JIX_LONG tile_height;
  JIX_LONG border;        /* TILE_BORDER_SIZE */
  JIX_LONG data_type;     /* a JIX_TYP_* code; 0 is taken as JIX_TYP_BYTE */
  JIX_LONG internal_type; /* INTERNAL_DATA_TYPE: 2 half float, 3 float, else 8-bit */
} JIX_GR_IMAGE_DESC;

/* Words of the options array of the create-image slot. */
enum {
  JIX_GR_IMAGE_OPT_BLEND = 0,   /* blend codes: source in bits 4-7, destination in bits 8-11 */
  JIX_GR_IMAGE_OPT_CHANNEL = 1, /* 0xRRGGBB channel mask; 0 is taken as 0xFFFFFF */
  JIX_GR_IMAGE_OPT_TILING = 2,
  JIX_GR_IMAGE_OPT_ORDER = 3,    /* bit 0 of IMAGEFLAGS: rows top first */
  JIX_GR_IMAGE_OPT_HANDOVER = 4, /* the data is a temporary given to the slot */
  JIX_GR_IMAGE_OPT_INTERPOLATE = 5,
  JIX_GR_IMAGE_OPT_RENDER_METHOD = 6,
  JIX_GR_IMAGE_OPT_SHADER = 7, /* heap identifier of the SHADER, 0 none */
  JIX_GR_IMAGE_OPT_COUNT = 8
};

/* Words of the arguments array of the set-image-data slot. */
enum { JIX_GR_SETDATA_OPT_HANDOVER = 0, JIX_GR_SETDATA_OPT_INTERPOLATE = 1, JIX_GR_SETDATA_OPT_COUNT = 2 };

/* Resamples packed pixels (rows bottom first) of format (GL_COLOR_INDEX to
   GL_LUMINANCE_ALPHA) from type_in to type_out (GL_BYTE to GL_FLOAT):
   bilinear when enlarging both ways, else the mean of each 2 x 2 block.
   0 when done, 100900 for the format, 1280 for a type, 100902 when the
   scratch cannot be had (reported with action into errstate). */
JIX_EXPORT int JIX_gluScaleImage(unsigned int format, int width_in, int height_in, unsigned int type_in,
                                 const void *data_in, int width_out, int height_out, unsigned int type_out,
                                 void *data_out, int action, JIX_ERRSTATE *errstate);

/* The view of the required-tiles and visible-tiles slots. */
typedef struct {
  const double *modelview;  /* 16 */
  const double *projection; /* 16 */
  const float *viewport;    /* x, y, width, height */
  const double *world;      /* x0, y0, z0, x1, y1, z1 */
  JIX_LONG level;           /* -1 chooses */
  JIX_LONG level_cap;       /* 0 or less: none */
  JIX_LONG all_visible;     /* ALL_VISIBLE (required tiles only) */
  JIX_LONG mark;            /* required tiles only */
  JIX_LONG *count;          /* required tiles only: the count out */
} JIX_GR_TILE_VIEW_ARGS;

/* A rectangle of level pixels of the tile slots; all for DELETETILEDATA. */
typedef struct {
  JIX_LONG x, y, width, height, level;
  JIX_LONG all;
} JIX_GR_TILE_RECT_ARGS;

/* The arguments of the set-tile-data slot (its SHADER is a separate word). */
typedef struct {
  JIX_LONG x, y, width, height, level;
  JIX_LONG pinned;    /* NO_FREE */
  JIX_LONG budget_mb; /* tile-cache budget */
  JIX_LONG interpolate;
  JIX_LONG filter_chain; /* the SHADER is a container of filters */
  JIX_LONG shader_flag;
} JIX_GR_TILE_DATA_ARGS;

/* The arguments of the draw-image slot after its window rectangle (x0, y0,
   z0, x1, y1, z1 floats, window pixels; may be null). A null record draws
   with world null, TRANSFORM_MODE 0, level -1, no cap, no boundaries, no
   interpolation, no budget, no SHADER and action MSG_RET. */
typedef struct {
  const double *world;         /* x0, y0, z0, x1, y1, z1, or null */
  const double *untransformed; /* not read by the software renderer */
  JIX_LONG transform_mode;     /* 0: load the identity before the image transform */
  JIX_LONG level;              /* -1 chooses */
  JIX_LONG level_cap;          /* TILE_NUM_LEVELS; 0 or less: none */
  JIX_LONG show_boundaries;    /* TILE_SHOW_BOUNDARIES */
  JIX_LONG interpolate;
  JIX_LONG budget_mb;    /* tile-cache budget */
  JIX_HVID shader;       /* SHADER, 0 none */
  JIX_LONG filter_chain; /* the SHADER is a container of filters */
  JIX_LONG shader_flag;  /* not read by the software renderer */
  JIX_LONG stamp;        /* the filter chain's serial number */
  JIX_LONG action;
} JIX_GR_DRAW_IMAGE_ARGS;

/* The arguments of the read-filtered-data slot (action and error state are
   separate): a rectangle of level pixels (all zero for an untiled image). */
typedef struct {
  JIX_LONG x, y, width, height, level;
  JIX_LONG budget_mb;
  JIX_HVID shader; /* SHADER, 0 none */
  JIX_LONG filter_chain;
  JIX_LONG shader_flag;   /* not read by the software renderer */
  JIX_LONG read_position; /* READ_POSITION: -1 all filters, 0 none, n the first n */
  JIX_LONG data_type;     /* DATA_TYPE: 0 byte, 1 int, 2 float, 3 unsigned int */
} JIX_GR_READ_FILTERED_ARGS;

JIX_END_DECLS

#endif
