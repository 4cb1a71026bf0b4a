/*
 * Vector fonts: stroke fonts read one at a time from the distribution file
 * resource/fonts/hersh1.chr, and the walker that splits text into character
 * codes. Main thread only: the loaded font and the glyph being read are
 * process-wide.
 */
#ifndef JIX_EXPORT_HERSHEY_H
#define JIX_EXPORT_HERSHEY_H

JIX_BEGIN_DECLS

/* Makes font `font` (3 to 39) the loaded font; returns the number loaded,
   3 in place of a number out of range or of a font the file lacks. */
JIX_EXPORT int JIX_hersh_LoadFont(int font);
/* code != 0: starts that character's glyph; *a gets its advance, *scale
   its scale; returns the number of stroke words to read. code 0: reads the
   next stroke word into (*a, *b) (scale may be null); returns 1 for a move,
   0 for a draw. */
JIX_EXPORT int JIX_hersh_GetGlyph(int code, int *a, int *b, float *scale);
/* How the walker splits text: -1 single bytes, 0 the locale's multibyte
   characters, 1 32-bit codes. Returns page. */
JIX_EXPORT int JIX_hersh_SetCodePage(int page);
/* The code of the character at *pos of text[0, len) and *pos moved past it;
   -1 (and *pos -1) at the end. A walk starts at position 0. */
JIX_EXPORT int JIX_hersh_WalkString(const char *text, int len, int *pos);
/* The M size in glyph units: 19 for group 0 (direct graphics), 24 for
   group 1 (object graphics), 0 for any other group. */
JIX_EXPORT int JIX_hersh_GetMSize(int16_t group);

JIX_END_DECLS

#endif /* JIX_EXPORT_HERSHEY_H */
