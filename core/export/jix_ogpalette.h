/*
 * Palettes of object graphics: the services that destinations, device caches
 * and drivers use of a JIXgrPalette object.
 */
#ifndef JIX_EXPORT_OGPALETTE_H
#define JIX_EXPORT_OGPALETTE_H

JIX_BEGIN_DECLS

/* What a device cache remembers of the palette it was built from. */
typedef struct {
  JIX_HVID palette; /* 0: none */
  double serial;    /* the palette's serial number when the record was made */
} JIX_GR_PALETTE_REF;

/* A new reference record (MSG_LONGJMP on allocation failure); its holder
   frees it with JIX_MemFree. */
JIX_EXPORT JIX_GR_PALETTE_REF *JIX_igCreatePaletteRef(JIX_HVID palette);
/* 0 when the palette has changed since ref was made, or ref names another
   palette; else 1 (also when the palette no longer exists). */
JIX_EXPORT int JIX_igComparePaletteRef(JIX_HVID palette, const JIX_GR_PALETTE_REF *ref);
/* The base (which != 0) or current table's bytes, three planes of
   *n_entries; null and 0 when the palette has no table. */
JIX_EXPORT UCHAR *igPaletteGetLUT(JIX_HEAPVAR *palette, JIX_LONG *n_entries, int which);
/* The inverse (dither) table of the current table, built when missing;
   null when the palette has no entries. */
JIX_EXPORT UCHAR *JIX_igPaletteGetInvTable(JIX_HEAPVAR *palette);
/* Entry index (taken as a byte) of a planar table of n entries into the
   four bytes rgba; an index of n or more leaves them as they were. */
JIX_EXPORT void JIX_igPaletteLUTColor(const UCHAR *lut, JIX_LONG n, JIX_LONG index, UCHAR *rgba);
/* A new palette object holding a grey ramp of max(n, 1) entries, or null. */
JIX_EXPORT JIX_HEAPVAR *JIX_igPaletteNew(JIX_LONG n);
/* Recomputes the current table from the base table, the stretches and the
   gamma, and counts the change. */
JIX_EXPORT void JIX_igPaletteCompute(JIX_HEAPVAR *palette);
/* The restore step of a palette read back from a SAVE file. */
JIX_EXPORT void JIX_igPaletteRestore(JIX_HEAPVAR *palette);
/* New zero base and current tables of n entries: 1, or 0 after reporting
   through action. */
JIX_EXPORT int JIX_igPaletteAllocLUT(JIX_HEAPVAR *palette, JIX_LONG n, int action);
/* Frees the base, current and inverse tables (N becomes 0). */
JIX_EXPORT void JIX_igPaletteFreeLUT(JIX_HEAPVAR *palette);

JIX_END_DECLS

#endif
