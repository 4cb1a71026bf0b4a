/*
 * Colour values of graphics atoms: one colour or a colour per vertex.
 *
 * Colours are stored as BYTE values in private pointer heap variables: a
 * scalar is a colour index, a 1-D array of 3 or 4 one RGB or RGBA colour (or
 * n indices when a colour vector is asked for), a [1, n], [3, n] or [4, n]
 * array n indices, RGB or RGBA colours.
 */
#ifndef JIX_EXPORT_OGCOLOR_H
#define JIX_EXPORT_OGCOLOR_H

JIX_BEGIN_DECLS

#define JIX_GR_COLOR_F_INDEX 0x1     /* colour index (or indices) instead of RGB */
#define JIX_GR_COLOR_F_ALPHA 0x2     /* four channels (RGBA) instead of three */
#define JIX_GR_COLOR_F_TRANSIENT 0x4 /* cleared by every colour function */

/* A colour handed to destinations and renderers. */
typedef struct {
  JIX_ULONG flags; /* JIX_GR_COLOR_F_*; other bits stay as the caller set them */
  JIX_LONG count;  /* colours in a colour vector; 0 for a single colour */
  union {
    UCHAR index;   /* single colour index */
    UCHAR rgba[4]; /* single colour: red, green, blue, alpha */
    UCHAR *vector; /* colour vector: the first byte of the variable's data */
    JIX_ULONG64 bits;
  } c;
} JIX_GR_COLOR;

/* Fills color from a BYTE variable; single set reads a 1-D array of 3 or 4
   as one colour. Raises JIX_M_INVALCOLOR (MSG_LONGJMP) for other types and
   shapes. */
JIX_EXPORT void JIX_igInitColorFromVPTR(JIX_GR_COLOR *color, JIX_VPTR var, int single);
/* Stores a single-colour property value (null or a negative scalar: black
   when black_default is nonzero, else white) in a new private pointer heap
   variable; its identifier, 0 on failure. */
JIX_EXPORT JIX_HVID JIX_igMakeSingleColorPtr(JIX_VPTR value, int black_default, int action, JIX_ERRSTATE *errstate);
/* Stores a colour-array property value; 0 when refused (the refusal recorded
   in errstate, *error_flag set). */
JIX_EXPORT JIX_HVID igMakeColorArrayPtr(JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate);
/* As igMakeColorArrayPtr; old is deleted only when value was accepted. */
JIX_EXPORT JIX_HVID igChangeColorArrayPtr(JIX_HVID old, JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate);
/* A zero-filled BYTE colour array for n vertices laid out like the colour
   held by color_hvid; 0 on failure. */
JIX_EXPORT JIX_HVID JIX_igNewColorArrayVar(JIX_HVID color_hvid, int vector, JIX_LONG n);
/* Element i (wrapping around the colour count) of a colour variable. */
JIX_EXPORT void JIX_igColorFromArray(JIX_GR_COLOR *color, JIX_VPTR var, JIX_LONG i, int vector);
JIX_EXPORT void JIX_igColorToArray(const JIX_GR_COLOR *color, JIX_VPTR var, JIX_LONG i, int vector);
/* result = a + f (b - a); index colours pick a for f <= 0.5, else b. */
JIX_EXPORT void JIX_igColorInterpolate(const JIX_GR_COLOR *a, const JIX_GR_COLOR *b, float f, JIX_GR_COLOR *result);

JIX_END_DECLS

#endif
