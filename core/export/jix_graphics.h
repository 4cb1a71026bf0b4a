/*
 * Direct graphics: the device record and its function slots, the records the
 * slots receive, and the plot, axis and colour state behind !P, !X, !Y, !Z,
 * !D and !MOUSE.
 *
 * Every record here is laid out as the structure programs see: each field
 * at the next multiple of its natural alignment, the tags in order. Fields
 * past the tags (the device's aspect and slots, the axis working fields) are
 * not part of the structure.
 */
#ifndef JIX_EXPORT_GRAPHICS_H
#define JIX_EXPORT_GRAPHICS_H

JIX_BEGIN_DECLS

/* ---- Axis and plot records ----------------------------------------------- */

/* One axis: !X, !Y and !Z (structure !AXIS). */
typedef struct {
  JIX_STRING title;
  JIX_LONG type;  /* 0 linear, 1 logarithmic, 3 map projection (X only) */
  JIX_LONG style; /* style bits */
  JIX_LONG ticks; /* major intervals */
  float ticklen, thick;
  double range[2];             /* requested data range */
  double crange[2];            /* range of the last plot */
  double s[2];                 /* normal = s[0] + s[1] * data */
  float margin[2], omargin[2]; /* in character units */
  float window[2], region[2];  /* in normal coordinates */
  float charsize;
  JIX_LONG minor;
  double tickv[60];
  JIX_STRING tickname[60];
  JIX_LONG gridstyle;
  JIX_STRING tickformat[10];
  double tickinterval;
  JIX_LONG ticklayout;
  JIX_STRING tickunits[10];
  /* Not tags: working fields of the plotting code. */
  JIX_VPTR tick_get;
  JIX_LONG log_minor;
} JIX_AXIS;

/* The plot defaults: !P (structure !PLT). */
typedef struct {
  JIX_LONG background;
  float charsize, charthick;
  JIX_LONG clip[6]; /* device units {x0, y0, x1, y1, z0, z1} */
  JIX_LONG color;
  JIX_LONG font; /* -1 vector fonts, 0 device fonts, 1 TrueType */
  JIX_LONG linestyle;
  JIX_LONG multi[5];
  JIX_LONG noclip, noerase, nsum;
  float position[4];
  JIX_LONG psym;
  float region[4];
  JIX_STRING subtitle;
  float symsize;
  double t[16]; /* the 4 x 4 transform */
  JIX_LONG t3d;
  float thick;
  JIX_STRING title;
  float ticklen;
  JIX_LONG channel;
} JIX_PLOT_COM;

/* The cursor record: !MOUSE. */
typedef struct {
  JIX_LONG x, y, button, time;
} JIX_MOUSE;

/* ---- Records handed to the device slots ---------------------------------- */

/* Coordinate systems of a point. */
#define JIX_COORD_DATA 0    /* the user's values, through the axis scaling */
#define JIX_COORD_DEVICE 1  /* device units held as floating-point values */
#define JIX_COORD_NORMAL 2  /* 0 to 1 across the visible area */
#define JIX_COORD_IDEVICE 4 /* device units with integer x and y: what slots receive */

/* A point in one of three forms, chosen by the precision and the coordinate
   system: double (d), float (f) or integer device (i, either precision). w is
   the homogeneous weight: 1 after a 2-D conversion, the perspective divisor
   after a 3-D one. The storage is the same for all forms, so a point can be
   converted in place. The forms are named types: C++ allows no type to be
   declared inside the member union that has no name. */
typedef struct JIX_GR_POINT_D_s {
  double x, y, z, w;
} JIX_GR_POINT_D;
typedef struct JIX_GR_POINT_F_s {
  float x, y, z, w;
} JIX_GR_POINT_F;
typedef struct JIX_GR_POINT_I_s {
  JIX_LONG x, y;
  float z, w;
} JIX_GR_POINT_I;
typedef struct JIX_GR_POINT_s {
  union {
    JIX_GR_POINT_D d;
    JIX_GR_POINT_F f;
    JIX_GR_POINT_I i;
  } JIX_UNNAMED(u);
} JIX_GR_POINT;

/* The attribute record of every drawing request. It owns nothing it points
   at. */
typedef struct {
  JIX_LONG color;
  float thick;
  JIX_LONG linestyle;
  double *transform; /* 16 doubles (3-D drawing) or null */
  JIX_LONG *clip;    /* {x0, y0, x1, y1} in integer device units, or null */
  JIX_AXIS *x_axis, *y_axis, *z_axis;
  JIX_LONG channel;
} JIX_GR_ATTR;

/* Fill styles of JIX_GR_POLY_ATTR. */
#define JIX_GR_FILL_SOLID 0
#define JIX_GR_FILL_LINES 1
#define JIX_GR_FILL_PATTERN 2
#define JIX_GR_FILL_VERTEX_COLORS 3
#define JIX_GR_FILL_TEXTURE 4

/* The fill record of the polyfill slot. */
typedef struct {
  JIX_LONG style;
  JIX_GR_ATTR *attr;
  void (*func)(void); /* set by the software fill: the draw or pixels slot */
  union {
    struct {
      union {
        float angle;           /* lines: in radians */
        JIX_LONG fill_pattern; /* solid: the FILL_PATTERN index */
      } a;
      JIX_LONG spacing; /* device units */
    } lines;
    UCHAR *pattern; /* pattern and texture fills */
  } fill;
  union {
    struct {
      float cos, sin; /* lines: computed on first use */
    } dir;
    struct {
      JIX_LONG width, height; /* pattern size */
    } size;
  } geom;
  float *tex_coords; /* 2 n floats (texture fill) or null */
  float *inv_w;      /* 1/w of each vertex after the transform, or null */
  UCHAR interp, transparent, channels;
  void *z;           /* n per-vertex z values or null */
  JIX_LONG z_double; /* 1: z holds doubles, 0 floats */
  JIX_LONG *colors;  /* n colours (vertex-colour fill) or null */
  void *roi;
} JIX_GR_POLY_ATTR;

/* The pixel-transfer record of the pixels slot. */
typedef struct {
  int16_t xsize_given, ysize_given;
  JIX_LONG xsize, ysize;
  JIX_LONG channel;
  JIX_LONG order;
  JIX_LONG true_; /* interleave code in, channel distance out */
  JIX_LONG pixel_stride, line_stride;
  JIX_LONG temporary;
  JIX_LONG words; /* 1 bytes, 2 16-bit words */
} JIX_GR_TV_ATTR;

/* The text attribute record of the text slot. */
typedef struct {
  JIX_LONG font;
  JIX_LONG text_axes; /* 0..5; 6 and 7 act as 0 */
  float size;
  float orientation; /* degrees, counter-clockwise */
  float alignment;   /* 0 start, 0.5 middle, 1 end */
} JIX_GR_TEXT_ATTR;

/* ---- The device record --------------------------------------------------- */

/* Capability bits of FLAGS that the drawing code tests (0x4, 0x8, 0x10, 0x20,
   0x400 and 0x10000 are only published to programs). */
#define JIX_D_SCALABLE_PIXELS 0x1
#define JIX_D_ANGLE_TEXT 0x2
#define JIX_D_TEXT_NO_ALIGN 0x40
#define JIX_D_READ_PIXELS 0x80
#define JIX_D_KEEP_POINTER 0x100
#define JIX_D_WHITE_BACKGROUND 0x200
#define JIX_D_LINE_FILL 0x800
#define JIX_D_EMBEDDED_FORMAT 0x1000
#define JIX_D_PEN 0x2000
#define JIX_D_WORD_PIXELS 0x4000
#define JIX_D_DEPTH 0x20000
#define JIX_D_TRUETYPE 0x40000

typedef void (*JIX_D_DRAW)(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
typedef int (*JIX_D_TEXT)(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
typedef void (*JIX_D_ERASE)(JIX_GR_ATTR *attr);
typedef void (*JIX_D_CURSOR)(int function, JIX_MOUSE *mouse);
typedef void (*JIX_D_POLYFILL)(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
typedef void (*JIX_D_INT)(int value);
typedef void (*JIX_D_VOID)(void);
typedef void (*JIX_D_LOAD_COLORS)(int first, int count);
typedef void (*JIX_D_PIXELS)(UCHAR *data, int x, int y, int width, int height, int write, JIX_GR_TV_ATTR *tv);
typedef void (*JIX_D_ROUTINE)(int argc, JIX_VPTR *argv, char *argk);
typedef void (*JIX_D_HELP)(int argc, JIX_VPTR *argv);
typedef JIX_VPTR (*JIX_D_FUNCTION)(int argc, JIX_VPTR *argv, char *argk);

/* A direct-graphics device. The fields from name to zoom are the !DEVICE
   structure; !D views the current device's record. */
typedef struct {
  JIX_STRING name;               /* upper case; the key under which it is registered */
  JIX_LONG x_size, y_size;       /* drawing area, device units */
  JIX_LONG x_vsize, y_vsize;     /* visible area */
  JIX_LONG x_ch_size, y_ch_size; /* default character */
  float x_px_cm, y_px_cm;        /* device units per centimetre */
  JIX_LONG n_colors, table_size;
  JIX_LONG fill_dist; /* between the lines of a software solid fill */
  JIX_LONG window;    /* current window, -1 when none */
  JIX_LONG unit;      /* output unit of a file device, 0 when none */
  JIX_LONG flags;     /* JIX_D_* */
  JIX_LONG origin[2];
  JIX_LONG zoom[2];
  float aspect; /* x_vsize / y_vsize, set when the device becomes current */
  JIX_D_DRAW draw;
  JIX_D_TEXT text;
  JIX_D_ERASE erase;
  JIX_D_CURSOR cursor;
  JIX_D_POLYFILL polyfill;
  JIX_D_INT leave_graphics; /* 0: being disarmed, 1: stays armed */
  JIX_D_VOID empty;
  JIX_D_LOAD_COLORS load_colors;
  JIX_D_PIXELS pixels;
  JIX_D_ROUTINE device;
  JIX_D_HELP help;
  JIX_D_VOID init; /* run each time the record is registered */
  JIX_D_VOID reset_session;
  JIX_D_ROUTINE window_rtn; /* (0, null, null) opens a default window */
  JIX_D_ROUTINE wdelete;
  JIX_D_ROUTINE wshow;
  JIX_D_ROUTINE wset;
  JIX_D_FUNCTION wmenu;
  void *window_system;
} JIX_DEVICE;

/* Registers a device under its name upper-cased, replacing one of the same
   name and running its init slot. 1, or 0 when it could not be entered
   (reported with action). */
JIX_EXPORT int JIX_AddDevice(JIX_DEVICE *dev, int action);
/* The record behind !P. */
JIX_EXPORT JIX_PLOT_COM *JIX_PlotComAddr(void);
/* The colour map: 256 red, then 256 green, then 256 blue entries. */
JIX_EXPORT UCHAR *JIX_ColorMapAddr(void);
/* Fills the polygon (x[i], y[i]), i < n (integer device units, changed in
   place), in software for a device without a polyfill slot of its own: solid
   and line fills (styles 0, 1) as vectors through the device draw slot,
   pattern fills (style 2) as pixel rows through the pixels slot; -538 when
   the device lacks the slot. Other styles draw nothing. */
JIX_EXPORT void JIX_PolyfillSoftware(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);

/* The neighbour lists of the count triangles (three point indices each, in
   triangles[0 .. 3 count)) over n_points points, as a temporary LONG vector
   the caller frees with JIX_Deltmp: offsets L[0 .. n_points], then each
   point's neighbours L[L[v]] .. L[L[v + 1] - 1] in the triangles' vertex
   order, a ring around an interior point, an open fan after the point
   itself for a boundary point, nothing for a point in no triangle. Raises
   -91 "Triangle List" for an index outside [0, n_points), -3 "Triangulation
   is invalid" when the triangles around a point do not chain into one fan. */
JIX_EXPORT JIX_VPTR JIX_TriangulationToAdjList(JIX_LONG *triangles, int count, int n_points);

/* Converts n RGB colours (bytes 0 to 255) to hue in degrees [0, 360) (0 for
   greys), saturation and value (0 to 1). */
JIX_EXPORT void JIX_RgbToHsv(UCHAR *red, UCHAR *green, UCHAR *blue, float *hue, float *saturation, float *value,
                             int n);
/* Converts n RGB colours to hue as JIX_RgbToHsv, lightness and saturation (0
   to 1). */
JIX_EXPORT void JIX_RgbToHls(UCHAR *red, UCHAR *green, UCHAR *blue, float *hue, float *lightness, float *saturation,
                             int n);

/* The strides of image for a pixel transfer: from tv->true_ (the interleave
   code 0 to 3) fills tv's channel distance (into true_), pixel stride and
   line stride, and the image's width and height in pixels. Codes 1 to 3 take
   an image of at most 3 dimensions (-180; missing ones count as 1) whose
   channel dimension holds 3 (-177); other codes are refused (-91). With code
   0 the image is one channel, its dimensions other than 1 its width and
   height. */
JIX_EXPORT void JIX_setup_color_stride(JIX_VPTR image, JIX_GR_TV_ATTR *tv, int *width, int *height);

/* Draws text at `at` (float form, normal coordinates), line by line at the
   "!C" breaks; the width of the widest line in normal units. The text is cut
   at each break while its line is drawn and is intact on return. */
JIX_EXPORT double JIX_GraphText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);

#ifdef __cplusplus
static_assert(sizeof(JIX_GR_POINT) == 32, "a point holds the double form");
static_assert(sizeof(JIX_GR_ATTR) == 64, "the attribute record is 64 bytes");
#endif

JIX_END_DECLS

#endif /* JIX_EXPORT_GRAPHICS_H */
