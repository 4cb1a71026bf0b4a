/*
 * The software raster of devices that build a page or preview image in
 * memory: one bit or one byte per pixel, thin and thick lines with the
 * dashed line styles, polygon fill (solid or patterned), dithering of 8-bit
 * images into 1-bit rasters, and the transposing copy of landscape pages.
 *
 * Coordinates are integer device units; drawing never fails on them: end
 * points and vertices are pulled into the raster. Main thread only: the
 * line-style state (shared by every raster, carried from one line to the
 * next) and the current raster and fill record are module-level.
 */
#ifndef JIX_EXPORT_RASTER_H
#define JIX_EXPORT_RASTER_H

JIX_BEGIN_DECLS

/* Dithering methods of a raster. */
#define JIX_DITHER_REVERSE 0 /* reads the raster back into the image */
#define JIX_DITHER_THRESHOLD 1
#define JIX_DITHER_FLOYD_STEINBERG 2
#define JIX_DITHER_ORDERED 3

/* Raster flags. */
#define JIX_RASTER_INVERT 0x1 /* dithering takes 255 - v for each image value v */
#define JIX_RASTER_BYTES 0x2  /* one byte per pixel (255 or 0) instead of one bit */

/* A raster: row y starts at data + y * bytes_per_line. In a 1-bit raster
   pixel x of a row is byte x / 8, mask bit_mask[x % 8]. */
typedef struct {
  UCHAR *data;
  JIX_LONG width, height; /* pixels per row, rows */
  JIX_LONG bytes_per_line;
  /* Multiplies the dash lengths of the line styles; thick lines use its
     magnitude, and a negative value asks them for end caps. */
  JIX_LONG dash_scale;
  JIX_LONG dither_method; /* JIX_DITHER_* */
  uint32_t threshold;     /* the low byte is the threshold method's threshold */
  UCHAR bit_mask[8];
  uint32_t flags; /* JIX_RASTER_* */
} JIX_RASTER;

/* Draws the line from - to (integer device points) in attr's colour (on when
   not 0), line style and thickness: above 1 as filled polygons, with the
   raster's dash scale. */
JIX_EXPORT void JIX_RasterDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, JIX_RASTER *raster);
/* Draws the line from - to of attr's thickness as filled quadrilaterals
   through fill, a function of the polyfill slot's form (null:
   JIX_PolyfillSoftware), with the dashes of attr's line style scaled by the
   magnitude of dash_scale (0 counts as 1); a negative dash_scale adds end
   caps to lines thicker than 6. On a depth device (JIX_D_DEPTH) the fill
   record carries the vertices' z, from the start point's z to the end
   point's. */
JIX_EXPORT void JIX_RasterDrawThick(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, JIX_D_POLYFILL fill,
                                    int dash_scale);
/* Fills the polygon (x[i], y[i]), i < n (clamped into the raster in place),
   solid in poly's colour or, for a pattern fill, with its pattern bytes. */
JIX_EXPORT void JIX_RasterPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly, JIX_RASTER *raster);
/* Dithers the image (width x height bytes) into the 1-bit raster at (x, y) by
   the raster's method, or reads the raster back into it (method 0). tv's
   order 1 takes the image rows from the last. -91 when the image does not
   lie inside the raster, -3 for an unknown method. */
JIX_EXPORT void JIX_Dither(UCHAR *image, int width, int height, JIX_RASTER *raster, int x, int y,
                           JIX_GR_TV_ATTR *tv);
/* Copies the 1-bit raster src turned into dst: source row r becomes
   destination column r, from source column offset on. -3 when dst is
   narrower than src is high. */
JIX_EXPORT void JIX_BitmapLandscape(JIX_RASTER *src, JIX_RASTER *dst, int offset);
/* The name of dithering method i: "Reverse", "Threshold", "Floyd-Steinberg",
   "Ordered"; "Reverse" outside 0..3. */
JIX_EXPORT const char *JIX_DitherMethodNamesFunc(int method);

#ifdef __cplusplus
static_assert(sizeof(JIX_RASTER) == 48, "a raster record is 48 bytes");
#endif

JIX_END_DECLS

#endif /* JIX_EXPORT_RASTER_H */
