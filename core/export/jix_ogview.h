/*
 * Views of object graphics: the view part of a JIXgrView instance and the
 * questions other code asks of a view on a destination (where its viewport
 * lies in device pixels, its view volume and its projection matrix), and the
 * covering rectangle of the views of a scene or view group.
 *
 * Rectangles are four floats {x, y, width, height} in device pixels with the
 * origin at the lower left. With full 0 the answers are those of drawing (in
 * tiled rendering the tile being rendered, and the volume cut down to the
 * part of the viewport on the destination); with full 1 they are those of the
 * whole viewport, as picking and GETCTM use them.
 */
#ifndef JIX_EXPORT_OGVIEW_H
#define JIX_EXPORT_OGVIEW_H

JIX_BEGIN_DECLS

/* From JIXGRVIEW_TOP: the view part (after the JIXgrContainer part). */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG viewflags;  /* bit 0: EYE x, y were given through CENTER */
  JIX_HVID color;      /* pointer: the background colour, or 0 */
  float depth_cue[2];  /* bright and dim planes */
  float dimensions[2]; /* in UNITS; width 0: the whole destination */
  JIX_LONG precision;  /* 1: double-precision transforms (DOUBLE) */
  double eye[3];       /* x, y on the view plane; z distance from it */
  float location[2];   /* lower-left corner in UNITS */
  float oblique[2];
  JIX_LONG projection;  /* 0 none (pixels), 1 orthographic, 2 perspective */
  JIX_LONG transparent; /* nonzero: the viewport is not erased */
  JIX_LONG units;       /* 0 pixels, 1 inches, 2 centimetres, 3 normalised */
  double view[4];       /* VIEWPLANE_RECT: x, y, width, height */
  double zclip[2];      /* near, far (near > far) */
  JIX_LONG64 bottom;
} JIX_GR_VIEW_DATA;

#define JIX_GR_VIEW_F_CENTER 0x1

/* The viewport of view on the destination sd, in device pixels. */
JIX_EXPORT void JIX_igViewGetViewport(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, float rect[4],
                                      int full);
/* The view volume (left, right, bottom, top, near, far). */
JIX_EXPORT void JIX_igViewGetVolume(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, double *left,
                                    double *right, double *bottom, double *top, double *znear, double *zfar,
                                    int full);
/* The projection matrix of the volume (row-vector form, 16 doubles). */
JIX_EXPORT void JIX_igViewGetProjMat(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, double m[16], int full);
/* Repairs a ZCLIP whose planes coincide (they become 1, -1) and, unless the
   eye was placed through CENTER, puts EYE x, y at the centre of
   VIEWPLANE_RECT. */
JIX_EXPORT void JIX_igViewNormalize(JIX_GR_VIEW_DATA *view);

/* The rectangle from the origin to the farthest right and top edges of the
   whole viewports of the visible views among the members of a scene, view
   group or other container obj on the destination sd; {0, 0, 0, 0} when there
   is none. */
JIX_EXPORT void JIX_igSceneViewportUnion(JIX_HEAPVAR *obj, JIX_GR_SRCDEST_DATA *sd, float rect[4]);

JIX_END_DECLS

#endif
