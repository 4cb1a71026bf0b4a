/*
 * The graphic atom base: what every drawable atom shares. Atoms call these
 * from their own methods; each takes the atom's object heap variable first.
 * GRAPHICFLAGS bits: 0x4 dirty (device caches must be rebuilt), 0x8 range
 * valid (XRANGE, YRANGE, ZRANGE describe data; the coordinate conversions
 * apply), 0x10 data changed.
 */
#ifndef JIX_EXPORT_OGGRAPHIC_H
#define JIX_EXPORT_OGGRAPHIC_H

JIX_BEGIN_DECLS

/* The graphic part of CLEANUP (colour, clip planes, attribute lists, the
   references on SHADER and PALETTE), then the component's; its result. */
JIX_EXPORT int JIX_igGraphicCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
/* The bodies of CLEANUP and DRAW (argv[0] the atom; DRAW: destination, view). */
JIX_EXPORT void JIX_GrGraphicCleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_GrGraphicDraw(int argc, JIX_VPTR argv[], char *argk);
/* The matrix (16 doubles, row-vector form) from the atom's data coordinates
   up to top (0: the tree's top) or, with view, to the view's eye
   coordinates; path (null or path_length containers) names the aliases to
   follow. Raises -927 when the path cannot be followed. */
JIX_EXPORT void JIX_igGraphicGetCTM(JIX_HEAPVAR *obj, JIX_HEAPVAR *view, JIX_HVID top, double m[16],
                                    const JIX_HVID *path, JIX_MEMINT path_length);
/* The upgrade of an atom restored from an older version; 1. */
JIX_EXPORT int JIX_igGraphicRestore(JIX_HEAPVAR *obj, int flag, void *unused, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_igGraphicSetDirty(JIX_HEAPVAR *obj, int on);
JIX_EXPORT int JIX_igGraphicGetDirty(JIX_HEAPVAR *obj);
JIX_EXPORT void JIX_igGraphicSetRangeValid(JIX_HEAPVAR *obj, int on);
JIX_EXPORT void JIX_igGraphicSetDataChanged(JIX_HEAPVAR *obj, int on);
JIX_EXPORT int igGraphicGetDataDirty(JIX_HEAPVAR *obj);
JIX_EXPORT void igGraphicSetXYZRange(JIX_HEAPVAR *obj, double xmin, double xmax, double ymin, double ymax,
                                     double zmin, double zmax);
/* The colour value the atom holds, or null. */
JIX_EXPORT JIX_VPTR JIX_igGraphicGetColorVar(JIX_HEAPVAR *obj);
/* ACTIVATE of a shader, or of every shader of a filter chain; *activated is
   set when a call answered 1. The shader object, or null. */
JIX_EXPORT JIX_HEAPVAR *JIX_igGraphicActivateShader(JIX_HVID shader, JIX_VPTR destination, int *activated);
JIX_EXPORT void JIX_igGraphicDeactivateShader(JIX_HEAPVAR *shader, JIX_VPTR destination);
/* Lists of named values (JIXGRSHADER_VARIABLE nodes): the node of name
   (exact bytes) or null; freeing deletes every node, name and value. */
JIX_EXPORT JIX_HEAPVAR *JIX_igShaderVarListFind(JIX_HVID first, const JIX_STRING *name);
JIX_EXPORT void JIX_igShaderVarListFree(JIX_HVID first);
/* The first JIXgrView above the atom, or null. */
JIX_EXPORT JIX_HEAPVAR *JIX_igComponentNextParent(JIX_HEAPVAR *obj, const JIX_HVID *path, JIX_MEMINT path_length);

JIX_END_DECLS

#endif
