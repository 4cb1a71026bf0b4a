/*
 * The image atom (JIXgrImage) seen from destinations and drivers: the
 * device record an image keeps in a destination's cache, the corners of
 * the image and the device format code of its pixels, and the body of its
 * DRAWSELF.
 */
#ifndef JIX_EXPORT_GIMAGE_H
#define JIX_EXPORT_GIMAGE_H

JIX_BEGIN_DECLS

/* Device format code of an image of channels channels: 3, 4, 5 for 2, 3, 4
   channels; 1 for palette lookup; 0 for grey (*grey, when given, set when
   one channel is drawn as luminance) and for counts outside 1 to 4. */
JIX_EXPORT int gImage_ChooseImageFormat(int channels, JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HVID palette,
                                        int *grey, int action);
/* The two corners (x0, y0, z0, x1, y1, z1) of the image: through the
   image's model transform in TRANSFORM_MODE 0, as given otherwise; x and y
   ordered. untransformed (may be null) receives them as given. */
JIX_EXPORT void gImage_GetWorldCoords(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double corners[6],
                                      double untransformed[6]);
/* The destination's cache entry of the image holding an up-to-date device
   image (built, refreshed with new data or rebuilt as needed), or null after
   the error was raised with action. acquired: the caller holds the
   destination's device context. */
JIX_EXPORT struct _jix_gr_cache_entry *igImageEnsureCache(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view,
                                                          JIX_HVID palette, int acquired, int action,
                                                          JIX_ERRSTATE *errstate);
/* JIXGRIMAGE::DRAWSELF (argv: the image, the destination, the view). */
JIX_EXPORT void JIX_GrImageDrawSelf(int argc, JIX_VPTR argv[]);

JIX_END_DECLS

#endif
