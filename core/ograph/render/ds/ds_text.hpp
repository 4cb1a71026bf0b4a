// The default text cache: a string laid out once per destination into a
// text record of substrings (runs of one font, size and position), which a
// driver's DrawText then draws. The layout works with the three font
// technologies of the context's text mode: vector fonts (1), TrueType fonts
// (2) and device fonts (3).
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* Substring flags: how its characters are walked. */
#define JIX_DS_SUB_CODES 0x1  /* 32-bit codes (code page 1) */
#define JIX_DS_SUB_SYMBOL 0x2 /* single bytes (TrueType code page -1) */

/* One run of characters that share font, size and position ("text
   substring"). A run whose characters do not lie in the record's string
   (the decoded codes of a "!Z" list) keeps them right after the record. */
typedef struct JIX_DS_TEXT_SUBSTRING_s {
  const char *chars;
  int32_t length; /* bytes of chars */
  union {
    int64_t vector; /* vector font number (text mode 1) */
    void *truetype; /* JIX_TT_FONT (2) */
    void *device;   /* device font record (3) */
  } font;
  double x;           /* start along the baseline, text units (1.0 a line height) */
  float y;            /* baseline shift (sub- and superscripts) */
  float scale;        /* size relative to the font size */
  uint32_t flags;     /* JIX_DS_SUB_* */
  int32_t line;       /* 0 the first line */
  float left, right;  /* scale x the run's horizontal extent + x */
  uint32_t tt_value;  /* 0 */
  int32_t start, end; /* offsets of the last command and the position after it */
  int32_t moved;      /* a position command came before the run */
  struct JIX_DS_TEXT_SUBSTRING_s *next;
} JIX_DS_TEXT_SUBSTRING;

/* A laid-out text ("text cache"), one allocation with its string after it.
   Extent: e0 top and e1 bottom (relative to the baseline), e2 advance, e3
   set by the first run, e4 left and e5 right, e6 and e7 the highest and
   lowest vertical positions counted in lines. */
typedef struct {
  uint32_t length; /* characters in string */
  char *string;    /* the record's copy, after the UTF-8 conversion */
  JIX_DS_TEXT_SUBSTRING *substrings;
  float extent[8];
  void *device_polygon; /* made by a device-font drawing, null when created */
  void *device_texture;
  /* What the drawing of device text reads, and what it stores for the
     vector writer. */
  int32_t kind;       /* device text: 0 plain, 1 filled background */
  UCHAR color[3];     /* device text's own colour */
  int32_t erase_fill; /* 1 fills with the erase colour */
  char font_name[80];
  float font_size;
  float modelview[16];
  float projection[16];
  float viewport[4];
  float alignment;    /* 0 left, 0.5 centre, 1 right */
  float alignment2;   /* second value of the caller's pair */
  float metric_scale; /* 1.0, or the size group's scale in vector output */
  void *layout;       /* "Text layout" of the drawing, null when created */
  float reserved;
  int32_t layout_count; /* entries of layout */
} JIX_DS_TEXT_CACHE;

/* The UTF-8 conversion of the text layout, in two passes.
   Pass 0 measures string[0, *length): 1 when it holds multi-byte UTF-8
   characters, with *length set to the converted length; 0 (with *length
   left alone) when it holds none, or a byte of 0x80 and above that is not
   part of a well-formed character: then the string is stored unchanged.
   Pass 1 writes the conversion of string into out, which holds the length
   of pass 0 plus the terminator: ASCII as it is ("!" doubled when
   formatting is 0) and each character as the command "!Z(XXXX)" of its
   code point. Only the low 16 bits of a code point are kept, so a
   character above U+FFFF (four bytes) comes out as another one: U+1F600 as
   "!Z(F600)". *length gets the bytes written. */
int JIX_DSConvertUTF8(int pass, const char *string, int formatting, int *length, char *out);

JIX_END_DECLS
