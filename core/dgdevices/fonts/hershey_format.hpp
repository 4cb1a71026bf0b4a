// Embedded text-formatting commands ("!U", "!3", "!Z(41)" ...): the parser of
// one command, the formatter that cuts a text into runs of one position,
// size and font, vector text drawn through the current device, and the
// removal of the commands for devices that cannot read them.
#pragma once

#include "jix_export.h"

extern "C" {

// Item kinds.
#define JIX_HERSH_TEXT 0
#define JIX_HERSH_LEVEL 1
#define JIX_HERSH_SUBLEVEL 2
#define JIX_HERSH_FONT 3
#define JIX_HERSH_SAVE 4
#define JIX_HERSH_RESTORE 5
#define JIX_HERSH_ENTRY_FONT 6
#define JIX_HERSH_NEWLINE 7
#define JIX_HERSH_ONE_CHAR_FONT 8
#define JIX_HERSH_CODE_LIST 9

// Options and run flags.
#define JIX_HERSH_OPT_COMMANDS 0x1  // interpret commands
#define JIX_HERSH_OPT_LIST 0x2      // a "!Z" was read: its list comes next
#define JIX_HERSH_RUN_CODES 0x1     // the run holds 32-bit codes (code page 1)
#define JIX_HERSH_RUN_SYMBOL 0x2    // a font command of the step chose font 9 or 10

// One parsed item: a command's kind and table value, or a text's bytes.
typedef struct {
  uint8_t kind;
  const char *text;
  int32_t value;  // the command's value, or the text's length in bytes
} JIX_HERSH_ITEM;

typedef void (*JIX_HERSH_FONT_CB)(void *data, uint16_t font);  // font 0: the entry font

typedef struct {
  double x;
  uint16_t level, sublevel;
  int32_t line;
} JIX_HERSH_SAVED;

#define JIX_HERSH_SAVES 8
#define JIX_HERSH_LIST_CODES 64  // codes of a "!Z" list handed out per run

// The formatter's state, owned by the caller for one pass over one text.
typedef struct {
  char *text;            // the state's own copy, or the caller's text (never written)
  const char *position;  // next byte to interpret; null once a plain text was handed out
  int32_t length;
  void *cb_data;
  JIX_HERSH_FONT_CB font_cb;
  int16_t save_depth;  // -1: none saved
  JIX_HERSH_SAVED saves[JIX_HERSH_SAVES];
  double x;  // character units; the caller stores the end of each run here
  uint16_t level, sublevel;
  const char *pending;  // the rest of a run after its one-character-font character
  int32_t pending_length;
  uint16_t restore_font;
  const char *list_rest;  // text after the ")" of a code list, in the same item
  int32_t list_rest_length;
  uint16_t options;
  int32_t line;
  // Owned by the state: the decoded codes of a "!Z" list, and the part of a
  // list longer than the buffer still to decode (up to its ")").
  int32_t codes[JIX_HERSH_LIST_CODES];
  const char *list_next;
  const char *list_close;
  uint8_t copied;  // text is the state's copy
} JIX_HERSH_FORMAT_STATE;

// One run handed out by the formatter; the caller owns and reuses it.
typedef struct JIX_HERSH_TEXT_RUN_s {
  const char *text;  // the run's bytes, or its 32-bit codes
  int32_t length;
  double x;    // start, character units
  float y;     // baseline offset, character heights
  float size;  // size factor
  uint8_t flags;
  int32_t line;
  int32_t start, end;  // offsets of the last item interpreted and of the position after it
  int32_t moved;       // a level, sublevel, restore or new-line command was interpreted
  struct JIX_HERSH_TEXT_RUN_s *next;
} JIX_HERSH_TEXT_RUN;

// The callback data of vector text.
typedef struct {
  int32_t entry_font;
  int32_t current_font;
} JIX_HERSH_FONT_PAIR;

// Parses the item at p of a terminated text; returns the position after it.
const char *JIX_hersh_ParseCommand(const char *p, JIX_HERSH_ITEM *item);
// Starts a pass over text[0, len). With copy the state works on a copy
// (allocated with action and errstate); free it with JIX_hersh_FormatFree.
// 1 when the state has a text.
int JIX_hersh_FormatInit(JIX_HERSH_FORMAT_STATE *state, const char *text, int len, void *cb_data,
                         JIX_HERSH_FONT_CB font_cb, uint16_t options, int copy, int action, JIX_ERRSTATE *errstate);
// The next run for layout row `row` (0 direct-graphics TrueType, 1 vector
// text, 2 and 3 object graphics); 0 at the end or after a reported error.
int JIX_hersh_FormatNext(JIX_HERSH_FORMAT_STATE *state, JIX_HERSH_TEXT_RUN *run, int16_t row);
// Frees the state's copy of its text (nothing when it has none).
void JIX_hersh_FormatFree(JIX_HERSH_FORMAT_STATE *state, const char *purpose);
// The font callback of vector text; pair is a JIX_HERSH_FONT_PAIR.
void JIX_hersh_FontChangeCB(void *pair, uint16_t font);
// Draws one line of vector text at `at` (normal coordinates, float form);
// returns its width in normal units. A negative size only measures.
double JIX_hersh_GraphText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, const char *text);
// Copies text without its commands into out (size n); -365 when it does not
// fit in n - 2 characters.
void JIX_hersh_StripCommands(const char *text, char *out, int n);

}  // extern "C"
