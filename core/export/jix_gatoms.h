/*
 * Helpers that the line and mesh atoms share with the renderers and the
 * geometry code: line-style stipples, the strip and fan hints of a polygon
 * description. Connectivity validation is in jix_gpolygon.h.
 */
#ifndef JIX_EXPORT_GATOMS_H
#define JIX_EXPORT_GATOMS_H

JIX_BEGIN_DECLS

/* Packed line styles: repeat factor in the upper 16 bits, stipple mask in
   the lower 16 (bit 0 first). The predefined LINESTYLE values 0 to 6. */
#define JIX_GR_LINESTYLE_SOLID 0x1FFFF
#define JIX_GR_LINESTYLE_DOTTED 0x21111
#define JIX_GR_LINESTYLE_DASHED 0x20F0F
#define JIX_GR_LINESTYLE_DASH_DOT 0x23939
#define JIX_GR_LINESTYLE_DASH_DOT3 0x227C9
#define JIX_GR_LINESTYLE_LONG_DASHES 0x21F1F
#define JIX_GR_LINESTYLE_NONE 0x10000

/* Sets the device stipple of a LINESTYLE value: a value with any of its
   upper 16 bits set (65536 and more, every negative value) is used as the
   packed stipple itself; 1 to 6 are the predefined styles; everything else
   is solid. Returns 1 when the mask draws something, 0 when it is 0. */
JIX_EXPORT int JIX_GrSetLineStyleMask(JIX_LONG style, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx);

/* What JIX_GrSetFillPattern hands to the SetFillPattern slot: the values
   of a JIXgrPattern object. */
typedef struct {
  JIX_LONG style;     /* JIX_GR_PATTERN_SOLID, _LINES or _BITS */
  UCHAR pattern[128]; /* 32 rows of 32 bits */
  float spacing;
  float orientation;
  float thick;
} JIX_GR_FILL_PATTERN_RECORD;

/* Fills the hint list of a polygon description with the strip and fan codes
   (JIX_MESA_HINT_*) of its groups, for meshes of at least 6 vertices and
   lists of at least 12 entries (else nothing is done). Without a list one of
   conn_length zero bytes is allocated ("Polygon hint list"), stored in the
   description and bit 0x20 (JIX_MESA_POLY_OWN_HINTS) set in *flags: the
   device polygon made with those flags frees it. A group running past the
   end is reported ("invalid final polygon", returning) and ends the walk.
   Returns 1, or 0 when the allocation failed (reported by action). */
JIX_EXPORT int igPolyCacheBuildHints(JIX_GR_POLYGON_DESC *desc, JIX_ULONG *flags, int action,
                                     JIX_ERRSTATE *errstate);

/* The texture of a JIXgrImage object on a destination, kept in the
   destination's cache under the image's identifier (owner tag 1) and
   rebuilt when the image is dirty or, for one-channel images not shown
   GREYSCALE, when the palette in effect changed. Null for a missing or
   foreign image, a colour-index destination, an image without pixels, a
   SUB_RECT clamped to no pixels, and after a failure (more than 4 channels,
   allocation, CreateTexture, cache insertion: raised with action). The
   cache owns the texture; allow_split is handed to CreateTexture. */
JIX_EXPORT void *JIX_GrCreateTexFromImageObj(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_DS_TABLE *table,
                                             JIX_DS_CONTEXT *ctx, int allow_split, int action,
                                             JIX_ERRSTATE *errstate);

JIX_END_DECLS

#endif /* JIX_EXPORT_GATOMS_H */
