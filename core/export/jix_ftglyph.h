/*
 * The FreeType glyph interface of object-graphics text: one FreeType library
 * instance with a use count, a cache of faces opened by font name, character
 * size and character-map selection, string extents for the device text
 * record, the rendering of a laid-out text into a two-channel texture with
 * its textured quad, and the font-change callback of the string walker for
 * the embedded font commands !3 to !20.
 *
 * Faces are FT_Face handles passed as void *; this header does not need the
 * FreeType headers.
 */
#ifndef JIX_EXPORT_FTGLYPH_H
#define JIX_EXPORT_FTGLYPH_H

#include "jix_export.h"

JIX_BEGIN_DECLS

/* One character-layout entry of a rendered text (the device text record's
   "Text layout"): one per glyph and one per line end. x and y are first
   pixels, then normalised to 0..1 across the rendered ink box. */
typedef struct {
  int32_t offset; /* string offset of the character */
  int32_t line;
  double x;
  double y;
} JIX_FT_LAYOUT_ENTRY;

/* What ftRenderText reads of the text object. The caller fills it from the
   text's instance data. */
typedef struct {
  uint32_t text_flags;      /* TEXTFLAGS; bit 0x800 asks for kerning */
  int32_t selection_start;  /* SELECTION_START */
  int32_t selection_length; /* SELECTION_LENGTH, may be negative */
  int32_t draw_cursor;      /* DRAW_CURSOR */
  int32_t fill_background;  /* FILL_BACKGROUND */
  JIX_VPTR fill_color;      /* FILL_COLOR, or null when the text has none */
} JIX_FT_TEXT_OPTIONS;

/* The state of the walker's font-change callback: the face now in use and
   the face of the text (what command 0 returns to). */
typedef struct {
  void *current_face;
  void *text_face;
} JIX_FT_FONT_STATE;

/* Library uses. JIX_FTInit opens the library when it is closed and adds one
   use; JIX_FTRelease removes one (never below 0) and closes every cached
   face and the library when none is left; JIX_FTShutdown closes them
   whatever the count. Each returns 1; library errors raise JIX_M_FT_LIB. */
JIX_EXPORT int JIX_FTInit(void);
JIX_EXPORT int JIX_FTRelease(void);
JIX_EXPORT int JIX_FTShutdown(void);
/* The number of times the library has been closed. A text cache record
   made under an older number holds faces that no longer exist. */
JIX_EXPORT uint32_t JIX_FTGeneration(void);
/* The current use count and whether the library is open (for tests). */
JIX_EXPORT int JIX_FTUseCount(void);
JIX_EXPORT int JIX_FTIsOpen(void);

/* The text of a FreeType error code ("no error" when the code is unknown). */
JIX_EXPORT const char *JIX_FTErrorText(int code);
/* The face for a font name, from the cache or opened through the TrueType
   font lookup; null when the name cannot be resolved or loaded. Raises
   JIX_M_INTERR when the library is closed. */
JIX_EXPORT void *JIX_FTOpenFace(const char *name);
/* Sets the character size to size points at 72 dpi (the resolutions are
   not used); 1, or JIX_M_FT_SET_CHAR_SIZE raised. */
JIX_EXPORT int JIX_FTSetCharSize(void *face, float size, int xres, int yres);
/* Mode 1 selects the Unicode map, any other mode the map the face had when
   it was opened; 1, or 0 after a message. */
JIX_EXPORT int JIX_FTSelectCharmap(void *face, int mode);
/* The eight text extents of string[0, length): ascent, descent, advance,
   first left bearing, left, right, top, bottom. */
JIX_EXPORT void JIX_FTStringExtent(void *face, const char *string, int length, int kerning, float *extent);
/* Renders the device text record (a JIX_DS_TEXT_CACHE) at glyph_size
   pixels into a texture and a textured quad made through the context's
   slots; 1, or 0 with the record left without texture and polygon. A
   glyph size below 1 counts as 1. */
JIX_EXPORT int ftRenderText(JIX_DS_CONTEXT *ctx, void *text, const JIX_FT_TEXT_OPTIONS *options, float glyph_size,
                            int action, JIX_ERRSTATE *errstate);
/* The walker's font-change callback (state a JIX_FT_FONT_STATE): command 0
   makes the text face current, 3 to 20 the face of the font-number table
   (null when it cannot be opened); other commands change nothing. The
   renderer's text code knows it as JIX_FTFormatFontCallback. */
JIX_EXPORT void JIX_FTFontCommandFace(void *state, uint16_t command);
JIX_EXPORT void JIX_FTFormatFontCallback(void *state, uint16_t command);

JIX_END_DECLS

#endif /* JIX_EXPORT_FTGLYPH_H */
