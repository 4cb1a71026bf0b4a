/*
 * The TrueType engine: glyph metrics and outlines read from the image of a
 * font file held whole in memory, and the triangulated glyph geometry that
 * the text drawers read. The records below are read field by field by the
 * hardware renderer plug-in and extension modules, so their field order is
 * fixed. Every length in em units is a signed 16.16 fixed-point number
 * (65536 is one em).
 */
#ifndef JIX_EXPORT_TRUETYPE_H
#define JIX_EXPORT_TRUETYPE_H

JIX_BEGIN_DECLS

/* Metrics of one glyph (or of the whole font), 16.16 em values. Note the
   order of the box: xMin, xMax, then yMin, yMax. */
typedef struct JIX_TT_METRICS_s {
  int32_t ascent;       /* hhea ascender */
  int32_t descent;      /* hhea descender, negative below the baseline */
  int32_t advance;      /* advance width (font-wide: the largest) */
  int32_t left_bearing; /* left side bearing (font-wide: the smallest) */
  int32_t x_min, x_max; /* glyph box (font-wide: the head box) */
  int32_t y_min, y_max;
} JIX_TT_METRICS;

/* A growable byte array on the C run-time heap (malloc/realloc/free). A
   buffer of length 0 has no data. */
typedef struct JIX_TT_BUFFER_s {
  uint8_t *data;
  int32_t length; /* in bytes */
} JIX_TT_BUFFER;

/* A decoded glyph outline. */
typedef struct JIX_TT_OUTLINE_s {
  int32_t n_contours;
  int32_t n_points;
  int32_t origin_x, origin_y; /* sum of the offsets applied (16.16) */
  int32_t advance_x;          /* advance width (16.16) */
  int32_t advance_y;          /* 0 after decoding */
  JIX_TT_BUFFER end_points;   /* int16: last point of each contour */
  JIX_TT_BUFFER on_curve;     /* bytes: 1 on the curve, 0 control point */
  JIX_TT_BUFFER x;            /* int32 16.16 per point */
  JIX_TT_BUFFER y;            /* int32 16.16 per point, negated (down) */
} JIX_TT_OUTLINE;

/* One point of a glyph's contours, in the size's units, y upward. */
typedef struct JIX_TRI_POINT_s {
  float x, y, z;
} JIX_TRI_POINT;

/* The cleaned contours of a glyph at one size. */
typedef struct JIX_TRI_CONTOURS_s {
  int32_t n_contours;
  int32_t *counts;       /* points per contour, in contour order */
  int32_t capacity;      /* point slots allocated */
  int32_t n_points;      /* points in use, tessellator vertices included */
  JIX_TRI_POINT *points; /* contours one after the other, not closed */
} JIX_TRI_CONTOURS;

/* The triangles of a glyph: list 0 holds groups {3, i, j, k} of indices
   into the contour set's points. The arrays are sized for as many lists as
   the glyph has contours; the reserved pair is zeroed and never filled. */
typedef struct JIX_TRI_TRIANGLES_s {
  int32_t n_lists; /* lists in use: 1 for a glyph */
  int32_t *lengths;
  JIX_LONG **lists;
  int32_t *reserved_lengths;
  JIX_LONG **reserved_lists;
} JIX_TRI_TRIANGLES;

/* A font image is the whole file in memory, data[0, size), with the index
   of a face of a collection (0 for a plain font file). Every offset, length
   and count read from the file is checked against the image: the readers
   never look outside it. */

/* Metrics of glyph `glyph`, font-wide values when font_wide is nonzero.
   0; -1 when a table it needs is missing; -6 when the glyph cannot be
   located in the image. A glyph without data has an all-zero box. */
JIX_EXPORT int JIX_tt_GetGlyphMetrics(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph,
                                      int font_wide, JIX_TT_METRICS *metrics);

/* Fonts, sizes and the glyph cache. */

struct JIX_TT_FONT_s;
struct JIX_TT_SIZE_GROUP_s;
struct JIX_TT_CHAR_s;
struct JIX_TT_GLYPH_s;

/* The font through which a device, a window or a text-font record draws. */
typedef struct JIX_TT_FONT_CONTEXT_s {
  struct JIX_TT_FONT_s *font;         /* current font, or null */
  const void *key;                    /* the owner's address */
  struct JIX_TT_FONT_CONTEXT_s *next; /* process-wide list, newest first */
} JIX_TT_FONT_CONTEXT;

/* A loaded font: this header followed at once by the whole font file.
   Loaded fonts stay until the process ends. */
typedef struct JIX_TT_FONT_s {
  struct JIX_TT_FONT_s *next;          /* process-wide list, newest first */
  JIX_IDENT *name;                     /* the name as asked for, upper-cased */
  uint8_t *data;                       /* the file image behind the header */
  uint32_t face;                       /* face index inside a collection */
  float scale[2];                      /* direct-graphics, object-graphics scale */
  struct JIX_TT_SIZE_GROUP_s *groups;  /* by ascending size */
  struct JIX_TT_SIZE_GROUP_s *current; /* null until a size is set */
  uint32_t data_size;                  /* bytes of the file image */
} JIX_TT_FONT;

/* The characters and glyphs of one font at one size. */
typedef struct JIX_TT_SIZE_GROUP_s {
  struct JIX_TT_SIZE_GROUP_s *next; /* the next larger size of the font */
  float unit;                       /* 1.0; divided by a scale of the font */
  float size;                       /* units per em of the glyph geometry */
  JIX_LINKNODE_POOL glyph_pool;
  struct JIX_TT_GLYPH_s *glyphs; /* newest first */
  JIX_LINKNODE_POOL char_pool;
  struct JIX_TT_CHAR_s *chars; /* newest first */
} JIX_TT_SIZE_GROUP;

typedef struct JIX_TT_CHAR_s {
  struct JIX_TT_CHAR_s *next;
  uint32_t code;
  uint32_t glyph_index;
  struct JIX_TT_GLYPH_s *glyph; /* the cached geometry, or null */
} JIX_TT_CHAR;

/* A cached glyph. Drawable only when code is nonzero and triangles is
   present; code 0 marks released geometry. */
typedef struct JIX_TT_GLYPH_s {
  struct JIX_TT_GLYPH_s *next;     /* next glyph of the same size group */
  struct JIX_TT_GLYPH_s *lru_next; /* process-wide cache list, oldest first */
  struct JIX_TT_SIZE_GROUP_s *group;
  uint32_t glyph_index;
  int16_t code; /* low 16 bits of the code that made it */
  JIX_TRI_TRIANGLES *triangles;
  JIX_TRI_CONTOURS *contours;
  JIX_LONG64 stamp; /* use stamp; 64 bits, so it never wraps */
} JIX_TT_GLYPH;

/* Selects the context's font at `size` (units per em), making the size
   group when it is new; a context without a font gets "Helvetica" first. */
JIX_EXPORT void JIX_tt_SetFontSize(JIX_TT_FONT_CONTEXT *context, float size);
/* The glyph of character `code` in the font's current size group, built
   and cached when needed; null when the code cannot be mapped or memory ran
   out. triangulate nonzero also triangulates new geometry. */
JIX_EXPORT JIX_TT_GLYPH *JIX_tt_GetGlyph(JIX_TT_FONT *font, uint32_t code, int triangulate, int action,
                                         JIX_ERRSTATE *errstate);
/* How JIX_tt_WalkString splits text: -1 single bytes, 0 the locale's
   multibyte characters, 1 32-bit codes. Returns code_page; the context is
   not used. */
JIX_EXPORT int JIX_tt_SetCodePage(JIX_TT_FONT_CONTEXT *context, int code_page);
/* The code of the character at *position of string[0, length), *position
   moved past it; -1 (and *position -1) at the end. The context is not used. */
JIX_EXPORT int JIX_tt_WalkString(JIX_TT_FONT_CONTEXT *context, const char *string, int length, int *position);

/* End of fonts, sizes and the glyph cache. */

JIX_END_DECLS

#endif /* JIX_EXPORT_TRUETYPE_H */
