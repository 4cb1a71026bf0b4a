/*
 * Device Services: the driver table of object-graphics destinations and its device context.
 *
 * A driver is a JIX_DS_TABLE: a header and 130 operation slots in a fixed
 * order, then five saved slots and a pointer to a window or printer
 * extension that lives in the same allocation after the driver's part.
 * Every table starts as a copy of the default table and a driver overwrites
 * the slots it implements. Each destination owns one JIX_DS_CONTEXT, the
 * first argument of almost every slot.
 *
 * Colours passed to and kept by the slots are 32-bit words whose bytes in
 * memory order are red, green, blue and alpha (or the colour index in the
 * first byte); on this platform the first byte is the lowest.
 */
#ifndef JIX_EXPORT_OGDS_H
#define JIX_EXPORT_OGDS_H

JIX_BEGIN_DECLS

typedef struct _jix_ds_context JIX_DS_CONTEXT;
typedef struct _jix_ds_table JIX_DS_TABLE;

#define JIX_DS_SLOT_COUNT 130

/* Table flags. */
#define JIX_DS_TABLE_F_WIN 0x1   /* a window extension follows the record */
#define JIX_DS_TABLE_F_PRINT 0x2 /* a printer extension follows the record */

/* Context flags. */
#define JIX_DS_CTX_F_PROJECTION 0x2 /* a view has set up its projection */
#define JIX_DS_CTX_F_DEPTH_TEST 0x4
#define JIX_DS_CTX_F_DEPTH_WRITE 0x8
#define JIX_DS_CTX_F_LIGHTING 0x10
#define JIX_DS_CTX_F_LIGHT_PASS 0x20     /* a view is drawing its lights */
#define JIX_DS_CTX_F_DRAWING 0x40        /* a draw of the destination is in progress */
#define JIX_DS_CTX_F_SELECT 0x80         /* selection pass */
#define JIX_DS_CTX_F_TILED 0x100         /* render in tiles */
#define JIX_DS_CTX_F_COLOR_LOCK 0x200    /* the destination's set-colour does nothing */
#define JIX_DS_CTX_F_ABORTED 0x400       /* a draw method was aborted; status holds why */
#define JIX_DS_CTX_F_ERROR_PENDING 0x800 /* raise the status again after the release */
#define JIX_DS_CTX_F_VECTOR 0x1000       /* vector output (feedback) in progress */
#define JIX_DS_CTX_F_INSTANCE 0x2000     /* an instance is being drawn */
#define JIX_DS_CTX_F_SOFT_MATRIX 0x4000  /* model transforms kept by the matrix manager */
#define JIX_DS_CTX_F_BOTTOM 0x8000       /* bottom colour set */
#define JIX_DS_CTX_F_AMBIENT 0x10000
#define JIX_DS_CTX_F_DIFFUSE 0x20000
#define JIX_DS_CTX_F_SPECULAR 0x40000
#define JIX_DS_CTX_F_EMISSION 0x80000
#define JIX_DS_CTX_F_ALPHA_LOCK 0x100000 /* SetAlphaChannel does nothing */

/* The shade record of SetShadeRange and GetShadeRange: kind 0 the light
   model value (value[0]), kind 1 the colour-index shading range (low, high). */
typedef struct {
  JIX_LONG kind;
  JIX_LONG value[2];
} JIX_DS_SHADE_RANGE;

/* The identifiers of the aliased containers being drawn. */
typedef struct {
  JIX_LONG64 count;
  JIX_LONG64 capacity;
  JIX_LONG *ids;
} JIX_DS_ALIAS_STACK;

/* Vector flags (the flags word of JIX_DS_VECTOR_STATE). */
#define JIX_DS_VECTOR_F_EPS 0x1          /* write EPS text */
#define JIX_DS_VECTOR_F_SORT 0x2         /* sort primitives by depth */
#define JIX_DS_VECTOR_F_SORT2 0x4        /* second sorting method; not read by the writers */
#define JIX_DS_VECTOR_F_SHADING 0x8      /* interpolate colours along lines and across triangles */
#define JIX_DS_VECTOR_F_SHADED_POLY 0x10 /* a smoothly shaded polygon was drawn */
#define JIX_DS_VECTOR_F_TEXT_GEOM 0x20   /* draw text as geometry, not as text */
#define JIX_DS_VECTOR_F_TEXT_MARKS 0x40  /* a text was drawn through a marker */
#define JIX_DS_VECTOR_F_CMYK 0x80        /* CMYK colours */
#define JIX_DS_VECTOR_F_ISOLATIN1 0x100  /* re-encode text fonts to ISO Latin-1 */
#define JIX_DS_VECTOR_F_PDF 0x200        /* write PDF */

/* Pass-through markers left in the feedback stream while drawing in vector
   mode: glPassThrough of the code, then one glPassThrough per value, so a
   marker of k values takes JIX_DS_MARK_FLOATS(k) floats of the stream. */
#define JIX_DS_MARK_THICK 700      /* width (at least 1) */
#define JIX_DS_MARK_LINESTYLE 701  /* 16-bit pattern, repeat factor */
#define JIX_DS_MARK_IMAGE 702      /* handle index of the image just drawn */
#define JIX_DS_MARK_TEXT 703       /* handle index of the text just drawn */
#define JIX_DS_MARK_BEGIN_VIEW 704 /* viewport x, y, width, height */
#define JIX_DS_MARK_END_VIEW 705   /* no values */
#define JIX_DS_MARK_ERASE 706      /* x, y, width, height, red, green, blue (0..1) */
#define JIX_DS_MARK_DEPTH_FUNC 707 /* the library's depth-function code */
#define JIX_DS_MARK_FLOATS(k) (2 + 2 * (k))
/* The number of values of marker code (700..707), -1 for other codes. */
#define JIX_DS_MARK_VALUES(code) \
  ((code) == 700   ? 1 \
   : (code) == 701 ? 2 \
   : (code) == 702 ? 1 \
   : (code) == 703 ? 1 \
   : (code) == 704 ? 4 \
   : (code) == 705 ? 0 \
   : (code) == 706 ? 7 \
   : (code) == 707 ? 1 \
                   : -1)

/* The state of vector output, part of every device context. */
typedef struct {
  JIX_VPTR feedback;      /* temporary float vector given to glFeedbackBuffer */
  JIX_LONG feedback_size; /* floats in it: 65536 at begin, 131072 more after each overflow */
  JIX_LONG kind;          /* output kind: 0 recorded against the screen for the clipboard,
                                 1 recorded against and played into the context's surface */
  union {
    JIX_ULONG flags; /* JIX_DS_VECTOR_F_* */
    JIX_ULONG options;
  } JIX_UNNAMED(u_flags);
  float scale;         /* metafile output pixels per rendered pixel; 1.0 after a restore */
  void *metafile_dc;   /* the metafile drawing context being recorded */
  void *metafile;      /* the finished metafile */
  void *text_memory;   /* shared memory receiving EPS text for the clipboard */
  char *text;          /* its locked address, or null */
  char *file_name;     /* output file given to BeginVectorFile, or null */
  JIX_SFILE *stream;   /* open EPS file, or null */
  JIX_LONG rect[4];    /* x, y, width, height given to BeginVectorFile */
  double x_resolution; /* copied at begin: hundredths of a millimetre per pixel */
  double y_resolution;
  JIX_LONG text_capacity;        /* bytes of the text memory */
  JIX_LONG text_length;          /* bytes used, the terminating zero not counted */
  void **texts;                  /* handle table: texts and images met in feedback mode */
  JIX_LONG n_texts;              /* handles used */
  JIX_LONG texts_capacity;       /* handles allocated ("Cache Handles", grown by 10) */
  char *font_list;               /* PostScript font names used, each followed by a blank */
  JIX_LONG64 font_list_capacity; /* 1024 at begin, doubled when full */
  void *pdf;                     /* the PDF document drawn into */
} JIX_DS_VECTOR_STATE;

/* The device context. Every driver's context starts with these fields and
   may append its own after them. */
struct _jix_ds_context {
  JIX_ULONG flags;     /* JIX_DS_CTX_F_* */
  JIX_LONG status;     /* error status of an aborted draw method */
  double x_resolution; /* thousandths of a centimetre per device pixel */
  double y_resolution;
  JIX_LONG view_counter;
  JIX_LONG style;   /* 0 points, 1 lines, 2 filled, 16/17 with hidden lines */
  JIX_LONG quality; /* 0 low, 1 medium, 2 high */
  JIX_LONG antialias;
  JIX_LONG stencil_fill;
  JIX_LONG shading; /* 0 flat, 1 Gouraud */
  JIX_ULONG color;  /* current colour; alpha byte 255 */
  float alpha;      /* current alpha 0..1 */
  JIX_ULONG erase_color;
  JIX_ULONG bottom_color; /* valid with JIX_DS_CTX_F_BOTTOM */
  JIX_GR_COLOR tile_color;
  void *fallback_tile_texture;
  void *texture;          /* the bound texture record */
  JIX_LONG target[4];     /* x, y, width, height of the output target */
  float viewport[4];      /* x, y, width, height of the current viewport */
  float view_angle;       /* radians spanned by the drawing view at its eye */
  JIX_LONG tile_limit[2]; /* largest tile width and height of one pass */
  JIX_LONG tile_size[2];  /* tile width and height */
  JIX_LONG tile_index;    /* current tile, -1 none yet */
  JIX_LONG tiles_across;
  JIX_LONG tiles_down;
  JIX_ULONG tile_origin[2];
  float tile_rect[4];  /* the tile being rendered */
  float tiled_area[4]; /* the whole area being rendered in tiles */
  double eye[3];
  double view_plane_rect[4];
  JIX_LONG color_model; /* 0 RGB, 1 colour index */
  JIX_LONG n_colors;
  JIX_LONG line_width; /* device pixels */
  JIX_LONG line_style;
  JIX_LONG line_quality;
  JIX_DS_TABLE *table;
  JIX_MM *mm;
  void *instance_buffer;
  void *instance_image;
  JIX_LONG palette; /* heap identifier of the palette object; 0 none */
  double palette_serial;
  JIX_LONG owner;         /* heap identifier of the destination */
  JIX_ULONG *index_table; /* colour index -> device index, or null */
  JIX_LONG front_buffer;
  JIX_LONG acquire_count;
  JIX_LONG text_mode; /* 1 vector font, 2 TrueType, 3 device font; 0 unset */
  void *tt_context;
  JIX_LONG vector_font;
  void *device_font;
  JIX_ULONG font_name_hash;
  float font_size; /* points */
  JIX_DS_ALIAS_STACK alias;
  JIX_DS_VECTOR_STATE vector;
  char *font_name;
  void *feedback_buffer;
  JIX_LONG feedback_size;
  void *feedback_output;
  float pick_box[4]; /* centre x + 0.5, centre y + 0.5, width, height */
  void *selection_buffer;
  int16_t clip_plane_count;
  JIX_LONG depth_function;
  JIX_LONG depth_offset;
  float shininess;
  JIX_ULONG ambient; /* each valid with its flag */
  JIX_ULONG diffuse;
  JIX_ULONG specular;
  JIX_ULONG emission;
};

/* The destroy slots share one form, so that a graphics cache can keep any of
   them as the destroy function of its device object. */
typedef int (*JIX_DS_DESTROY_FN)(JIX_DS_CONTEXT *ctx, void *object, int action, JIX_ERRSTATE *errstate);

/* The 130 slots: X(number, name, result, (arguments)). The default of slot
   Name is JIX_DS<Name>; its pointer type is JIX_DS_<Name>_FN. */
#define JIX_DS_SLOT_LIST(X) \
  X(0, GetDeviceID, const char *, (void)) \
  X(1, AcquireContext, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(2, CreateContext, JIX_DS_CONTEXT *, (int, int, JIX_ERRSTATE *)) \
  X(3, DestroyContext, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(4, ReleaseContext, void, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(5, CreateTarget, int, (JIX_DS_CONTEXT *, const JIX_LONG *, int, const char *, void *, int, JIX_ERRSTATE *)) \
  X(6, DestroyTarget, void, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(7, Erase, void, (JIX_DS_CONTEXT *, const JIX_LONG *, int)) \
  X(8, FinishFrame, void, (JIX_DS_CONTEXT *)) \
  X(9, Flush, void, (JIX_DS_CONTEXT *)) \
  X(10, GetMaxDimensions, void, (JIX_DS_CONTEXT *, JIX_LONG *)) \
  X(11, GetDimensions, void, (JIX_DS_CONTEXT *, JIX_LONG *)) \
  X(12, SetDimensions, int, (JIX_DS_CONTEXT *, const JIX_LONG *, int, JIX_ERRSTATE *)) \
  X(13, GetResolution, void, (JIX_DS_CONTEXT *, double *, double *)) \
  X(14, SetResolution, void, (JIX_DS_CONTEXT *, double, double)) \
  X(15, GetDeviceInfo, int, (JIX_DS_CONTEXT *, int, void *, int)) \
  X(16, SetDeviceInfo, void, (JIX_DS_CONTEXT *, int, void *)) \
  X(17, BeginRender, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(18, EndRender, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(19, Reserved19, void, (JIX_DS_CONTEXT *)) \
  X(20, Reserved20, int, (JIX_DS_CONTEXT *)) \
  X(21, BeginModelView, void, (JIX_DS_CONTEXT *, void *)) \
  X(22, EndModelView, void, (JIX_DS_CONTEXT *)) \
  X(23, BeginProjection, void, (JIX_DS_CONTEXT *)) \
  X(24, EndProjection, void, (JIX_DS_CONTEXT *)) \
  X(25, BeginInstance, int, (JIX_DS_CONTEXT *)) \
  X(26, CreateInstance, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(27, DrawInstance, int, (JIX_DS_CONTEXT *, int, int, JIX_ERRSTATE *)) \
  X(28, BeginSelect, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(29, SetPickMatrix, void, (JIX_DS_CONTEXT *, const float *)) \
  X(30, PushName, void, (JIX_DS_CONTEXT *, JIX_LONG)) \
  X(31, PopName, void, (JIX_DS_CONTEXT *)) \
  X(32, GetSelection, void *, (JIX_DS_CONTEXT *, JIX_LONG *, void **, JIX_LONG *, int, int, JIX_ERRSTATE *)) \
  X(33, EndSelect, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(34, CreateAmbientLight, void *, (JIX_DS_CONTEXT *, float, JIX_ULONG, int, JIX_ERRSTATE *)) \
  X(35, CreateDirectedLight, void *, \
    (JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, int, int, JIX_ERRSTATE *)) \
  X(36, CreatePointLight, void *, \
    (JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, int, int, JIX_ERRSTATE *)) \
  X(37, CreateSpotLight, void *, \
    (JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, const float *, float, float, int, int, \
     JIX_ERRSTATE *)) \
  X(38, DestroyLight, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(39, DrawLight, void, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(40, SetLighting, void, (JIX_DS_CONTEXT *, int, int)) \
  X(41, SetShadeRange, void, (JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *)) \
  X(42, GetShadeRange, void, (JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *)) \
  X(43, ResetLights, void, (JIX_DS_CONTEXT *)) \
  X(44, SetFrustum, void, (JIX_DS_CONTEXT *, double, double, double, double, double, double)) \
  X(45, SetOrtho, void, (JIX_DS_CONTEXT *, double, double, double, double, double, double)) \
  X(46, SetViewport, void, (JIX_DS_CONTEXT *, const float *)) \
  X(47, SetScissor, void, (JIX_DS_CONTEXT *, const float *)) \
  X(48, SetColorMask, void, (JIX_DS_CONTEXT *, JIX_ULONG)) \
  X(49, SetColorTable, void, (JIX_DS_CONTEXT *, const UCHAR *, int)) \
  X(50, SetColor, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(51, SetBottomColor, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(52, SetTileColor, void, (JIX_DS_CONTEXT *, const JIX_GR_COLOR *)) \
  X(53, Reserved53, void, (JIX_DS_CONTEXT *, void *)) \
  X(54, SetStyle, void, (JIX_DS_CONTEXT *, int)) \
  X(55, SetFillPattern, void, (JIX_DS_CONTEXT *, const void *)) \
  X(56, SetLineStyle, void, (JIX_DS_CONTEXT *, JIX_LONG)) \
  X(57, SetThick, int, (JIX_DS_CONTEXT *, float)) \
  X(58, SetLineQuality, void, (JIX_DS_CONTEXT *, int)) \
  X(59, SetQuality, void, (JIX_DS_CONTEXT *, int)) \
  X(60, SetAntialias, void, (JIX_DS_CONTEXT *, int)) \
  X(61, SetStencilBufferFill, void, (JIX_DS_CONTEXT *, int)) \
  X(62, SetShading, void, (JIX_DS_CONTEXT *, int)) \
  X(63, SetCulling, void, (JIX_DS_CONTEXT *, int)) \
  X(64, SetDepthCue, void, (JIX_DS_CONTEXT *, double, double, JIX_ULONG)) \
  X(65, SetAmbient, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(66, SetDiffuse, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(67, SetSpecular, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(68, SetEmission, void, (JIX_DS_CONTEXT *, JIX_ULONG, int)) \
  X(69, SetShininess, void, (JIX_DS_CONTEXT *, float)) \
  X(70, SetAlphaChannel, void, (JIX_DS_CONTEXT *, float)) \
  X(71, SetClipPlanes, int, (JIX_DS_CONTEXT *, int, const double *)) \
  X(72, EnableClipPlanes, void, (JIX_DS_CONTEXT *, int, int)) \
  X(73, DisableClipPlanes, void, (JIX_DS_CONTEXT *, int, int)) \
  X(74, GetClipPlanes, void, (JIX_DS_CONTEXT *, int, int, double *)) \
  X(75, RemoveClipPlanes, void, (JIX_DS_CONTEXT *, int, int)) \
  X(76, MultMatrix, void, (JIX_DS_CONTEXT *, const double *)) \
  X(77, PopMatrix, void, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(78, PushMatrix, void, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(79, LoadMatrix, void, (JIX_DS_CONTEXT *, const float *, int)) \
  X(80, ReadDepthBuffer, void *, (JIX_DS_CONTEXT *, const float *, int *, int, JIX_ERRSTATE *)) \
  X(81, WriteDepthBuffer, void, (JIX_DS_CONTEXT *, const void *, const float *, int *)) \
  X(82, SetDepthTest, void, (JIX_DS_CONTEXT *, int)) \
  X(83, SetDepthWrite, void, (JIX_DS_CONTEXT *, int)) \
  X(84, SetDepthFunction, void, (JIX_DS_CONTEXT *, int)) \
  X(85, GetDepthTest, int, (JIX_DS_CONTEXT *)) \
  X(86, GetDepthWrite, int, (JIX_DS_CONTEXT *)) \
  X(87, GetDepthFunction, int, (JIX_DS_CONTEXT *)) \
  X(88, SetDepthOffset, void, (JIX_DS_CONTEXT *, int)) \
  X(89, CreateImage, void *, (JIX_DS_CONTEXT *, void *, void *, const JIX_LONG *, int, JIX_ERRSTATE *)) \
  X(90, DestroyImage, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(91, DrawImage, void, (JIX_DS_CONTEXT *, void *, const float *, const void *, JIX_ERRSTATE *)) \
  X(92, ReadFilteredData, void *, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(93, ReadImage, void *, (JIX_DS_CONTEXT *, void *, int *, int, JIX_ERRSTATE *)) \
  X(94, SetImageData, int, (JIX_DS_CONTEXT *, void *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(95, QueryRequiredTiles, void *, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(96, SetTileLoaded, int, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(97, SetTileData, int, (JIX_DS_CONTEXT *, void *, const void *, JIX_MEMINT, const void *, int, JIX_ERRSTATE *)) \
  X(98, TileDataLoaded, int, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(99, DeleteTileData, int, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(100, ComputeVisibleTiles, void, (JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *)) \
  X(101, GetTextureTileCount, int, (void *, int16_t *, int16_t *)) \
  X(102, CreateTexture, void *, (JIX_DS_CONTEXT *, void *, int *, int, int, int, int, int, JIX_ERRSTATE *)) \
  X(103, SetTexture, void, (JIX_DS_CONTEXT *, void *, const void *, JIX_ERRSTATE *)) \
  X(104, DestroyTexture, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(105, CreatePolyline, void *, (JIX_DS_CONTEXT *, void *, int, int, JIX_ERRSTATE *)) \
  X(106, DestroyPolyline, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(107, UpdatePolyline, void, (JIX_DS_CONTEXT *, void *, void *, int, JIX_ERRSTATE *)) \
  X(108, DrawPolyline, void, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(109, CreatePolygon, void *, (JIX_DS_CONTEXT *, void *, JIX_ULONG, int, JIX_ERRSTATE *)) \
  X(110, DestroyPolygon, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(111, DrawPolygon, void, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(112, CreateText, void *, (JIX_DS_CONTEXT *, const char *, int, int, const float *, int, JIX_ERRSTATE *)) \
  X(113, DestroyText, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(114, DrawText, void, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(115, GetTextDimensions, void, (JIX_DS_CONTEXT *, void *, float *)) \
  X(116, SetFont, int, (JIX_DS_CONTEXT *, const char *, int, int)) \
  X(117, SetFontSize, int, (JIX_DS_CONTEXT *, float)) \
  X(118, GetFontNames, void *, (JIX_DS_CONTEXT *, const char *)) \
  X(119, CreateShader, void *, \
    (JIX_DS_CONTEXT *, const char *, const char *, int, int, int, JIX_STRING *, int, JIX_ERRSTATE *)) \
  X(120, DestroyShader, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(121, ActivateShader, int, (JIX_DS_CONTEXT *, void *, JIX_HVID, int, int, int, JIX_ERRSTATE *)) \
  X(122, DeactivateShader, void, (JIX_DS_CONTEXT *, void *)) \
  X(123, SetShaderUniform, void, (JIX_DS_CONTEXT *, void *, JIX_STRING *, JIX_HVID)) \
  X(124, SetShaderTexture, void, (JIX_DS_CONTEXT *, void *, JIX_STRING *, void *, int)) \
  X(125, BeginFeedback, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(126, EndFeedback, int, (JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *)) \
  X(127, BeginVectorFile, int, (JIX_DS_CONTEXT *, const char *, const JIX_LONG *, int, int, JIX_ERRSTATE *)) \
  X(128, EndVectorFile, int, (JIX_DS_CONTEXT *, int, JIX_ERRSTATE *)) \
  X(129, WriteVectorFile, int, (JIX_DS_CONTEXT *, const char *, int, JIX_ERRSTATE *))

#define JIX_DS_SLOT_TYPEDEF_(n, name, result, args) typedef result(*JIX_DS_##name##_FN) args;
JIX_DS_SLOT_LIST(JIX_DS_SLOT_TYPEDEF_)
#undef JIX_DS_SLOT_TYPEDEF_

/* The window extension. */
typedef struct {
  void (*Reserved0)(JIX_DS_CONTEXT *ctx, void *driver_data);
  void (*SetTitle)(JIX_DS_CONTEXT *ctx, const char *title);
  void (*UpdateColorCount)(JIX_DS_CONTEXT *ctx);
  void (*Show)(JIX_DS_CONTEXT *ctx, int what, int flag);
  void (*SetCursor)(JIX_DS_CONTEXT *ctx, int code, int value, const UCHAR *image, const UCHAR *mask, int hot_x,
                    int hot_y);
  /* Returns the stored cursor, or 0. */
  void *(*RegisterCursor)(void *ignored, JIX_IDENT *name, const UCHAR *image, const UCHAR *mask, int hot_x,
                          int hot_y, int replace);
  /* Bit 0x10 starts or stops the one-shot timer. */
  void (*SetEventMask)(JIX_DS_CONTEXT *ctx, JIX_ULONG set, JIX_ULONG clear);
  void (*SetTimerInterval)(JIX_DS_CONTEXT *ctx, float seconds);
  int (*Reserved8)(JIX_DS_CONTEXT *ctx);
} JIX_DS_WIN_TABLE;

/* The printer extension. */
typedef struct {
  void (*NewPage)(JIX_DS_CONTEXT *ctx);     /* end the page and start the next */
  void (*NewDocument)(JIX_DS_CONTEXT *ctx); /* end the page and the document */
  JIX_DS_GetDeviceInfo_FN Reserved2;
} JIX_DS_PRINT_TABLE;

/* The driver record. A driver may allocate a longer record and keep its own
   data after these fields; an extension follows the driver's part in the
   same allocation. */
#define JIX_DS_SLOT_MEMBER_(n, name, result, args) JIX_DS_##name##_FN name;
struct _jix_ds_table {
  JIX_ULONG64 reserved;
  const char *name; /* "DEVICE_SERVICES" for the default table */
  JIX_ULONG flags;  /* JIX_DS_TABLE_F_* */
  JIX_DS_SLOT_LIST(JIX_DS_SLOT_MEMBER_)
  /* Slots 21, 22, 76, 77 and 78 while a view draws with software transforms. */
  JIX_DS_BeginModelView_FN saved_BeginModelView;
  JIX_DS_EndModelView_FN saved_EndModelView;
  JIX_DS_MultMatrix_FN saved_MultMatrix;
  JIX_DS_PopMatrix_FN saved_PopMatrix;
  JIX_DS_PushMatrix_FN saved_PushMatrix;
  void *extension; /* the JIX_DS_WIN_TABLE or JIX_DS_PRINT_TABLE, or null */
};
#undef JIX_DS_SLOT_MEMBER_

/* One driver registration: its name and its init, which gets a fresh copy of
   the default table and the registration list and returns the driver's table
   (possibly another record) or null. A loadable driver module exports its
   init as "JIX_ObjGrDev_Init". */
typedef struct _jix_ds_driver JIX_DS_DRIVER;
typedef JIX_DS_TABLE *(*JIX_DS_DRIVER_INIT)(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
struct _jix_ds_driver {
  const char *name;
  JIX_DS_DRIVER_INIT init;
};

/* Fills a window extension with its defaults: every slot does nothing,
   RegisterCursor returns 0 and Reserved8 returns 1. */
JIX_EXPORT void JIX_DS_WinInit(JIX_DS_WIN_TABLE *ext);
/* Fills a printer extension with its defaults (each does nothing; Reserved2
   answers nothing, like the default GetDeviceInfo). */
JIX_EXPORT void JIX_DS_PrintInit(JIX_DS_PRINT_TABLE *ext);

/* Copies the 130 default slots into table and returns it; the header, saved
   slots and extension pointer stay as the caller set them. */
JIX_DS_TABLE *JIX_DSMakeDefaultTable(JIX_DS_TABLE *table);
/* Enters the table under its driver name in "GR2GraphicsDevices": 1 done, 0
   when the name cannot be made an identifier or the insert fails. */
int JIX_DSTableRegister(JIX_DS_TABLE *table, int action);
/* The table registered under name (any case), or null; builds the graphics
   tables first when they do not exist yet. */
JIX_DS_TABLE *JIX_DSTableFind(const char *name);
/* The "JIX_ObjGrDev_Init" entry of the module "<name in lower case>_driver.so"
   in the distribution's binary directory, or null. */
JIX_DS_DRIVER_INIT JIX_ObjGrDriverLoad(const char *name);
/* Builds the default table and the driver tables, once per process. */
void JIX_DSTablesInit(void);
/* The entries of the object-graphics drivers: each takes the fresh copy of
   the default table it is given (and frees it when it does not keep it) and
   answers the driver's table, or null to leave the driver out. */
JIX_DS_TABLE *JIX_PrinterDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
JIX_DS_TABLE *JIX_WindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
JIX_DS_TABLE *JIX_MesaWindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
JIX_DS_TABLE *VRMLD_Init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
JIX_DS_TABLE *JIX_BufferDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);

/* The default slots. */
#define JIX_DS_SLOT_DECL_(n, name, result, args) result JIX_DS##name args;
JIX_DS_SLOT_LIST(JIX_DS_SLOT_DECL_)
#undef JIX_DS_SLOT_DECL_

/* ---- Colour, dither and image routines ------------------------------------ */

/* A colour sequence handing out the colours of a JIX_GR_COLOR one by one,
   converted for the destination (JIX_DSPrepareCrayons fills it). */
typedef struct {
  UCHAR *start;        /* first colour of the source */
  UCHAR *current;      /* next colour to hand out */
  UCHAR *end;          /* last colour of the source */
  int32_t size;        /* bytes per source colour: 1 index, 3 RGB, 4 RGBA */
  int32_t count;       /* colours in the source, at least 1 */
  int32_t src_indexed; /* 1: the source colours are indices */
  int32_t dst_indexed; /* 1: the context's colour model is 1 */
  int32_t lut_entries;
  UCHAR *lut; /* the destination's planar LUT */
  JIX_ULONG *index_table;
  int32_t n_colors;
} JIX_DS_CRAYONS;

/* An image handed to the image routines (the layout of the texture record):
   interleave 0 pixel, 1 line, 2 plane; type a JIX_TYP_* code. */
typedef struct {
  UCHAR *data;
  JIX_LONG width;
  JIX_LONG height;
  JIX_LONG channels;   /* bytes per pixel of byte images */
  JIX_LONG row_length; /* bytes */
  JIX_LONG interleave;
  JIX_LONG type;
} JIX_DS_IMAGE;

/* The context's planar LUT (three planes of *n_entries bytes), or with
   expand 256 interleaved triples; *allocated 1 when the caller frees it. */
JIX_EXPORT void JIX_DSGetCurrentLUT(JIX_DS_CONTEXT *ctx, int expand, UCHAR **lut, JIX_LONG *n_entries,
                                    int *allocated, int action, JIX_ERRSTATE *errstate);
/* The palette's dither table, or null without a palette. */
JIX_EXPORT void JIX_DSGetCurrentInvTable(JIX_DS_CONTEXT *ctx, UCHAR **table, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_DSPrepareCrayons(JIX_DS_CRAYONS *seq, JIX_DS_CONTEXT *ctx, JIX_GR_COLOR *color, int action,
                                    JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_DSNextCrayon(JIX_DS_CRAYONS *seq, UCHAR *out);
JIX_EXPORT int JIX_DSGetCrayonAt(JIX_DS_CRAYONS *seq, UCHAR *out, JIX_LONG index, int advance);
JIX_EXPORT void JIX_DSCrayonColor(const JIX_DS_CRAYONS *seq, UCHAR *out, const UCHAR *src);
/* The dither table of a planar LUT of n entries as a temporary BYTE vector
   (*size its length), or null. */
JIX_EXPORT JIX_VPTR JIX_DSBuildDitherTable(const UCHAR *lut, JIX_LONG n, JIX_MEMINT *size, int action,
                                           JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_DSDitherImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, const UCHAR *lut, JIX_LONG n,
                                  const UCHAR *table, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_DSScaleImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, const JIX_LONG *rect);
JIX_EXPORT int JIX_DSPrepImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, int src_interleave, int dst_interleave,
                               int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_DSLUTAddColor(const UCHAR *color, UCHAR *palette, int *count, UCHAR *order);
JIX_EXPORT int JIX_PrinterDSConvertBand(const UCHAR *rgb, UCHAR *out, int width, int rows, int pixel_step,
                                        int row_stride, int out_stride, UCHAR *palette);

JIX_END_DECLS

#endif
