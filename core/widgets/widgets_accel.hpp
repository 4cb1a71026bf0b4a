// ACCELERATOR strings of buttons and IGNORE_ACCELERATORS lists: the token
// reader, the key-name table and the parser; and the blending of a
// four-plane image over a background colour for the tree's node bitmaps.
// Main thread only.
#pragma once

#include "jix_export.h"

// Modifier bits of an accelerator.
constexpr unsigned kAccelAlt = 0x1, kAccelCtrl = 0x2, kAccelShift = 0x4;

// The next token of an accelerator string, copied into buffer cut to size - 1
// characters, and *cursor moved past it; null at the end of the text. White
// space separates tokens; "+" is a token by itself.
char *JIX_WidgetAccelNextToken(const char **cursor, char *buffer, int size);
// The virtual-key code of a key name of the 44-name table (BackSpace, Tab,
// Space, NumPad0..NumPad9, NumPadMultiply, NumPadAdd, NumPadSubtract,
// NumPadDecimal, NumPadDivide need a modifier; Return, Escape, Prior/PageUp,
// Next/PageDown, End, Home, Left, Right, Up, Down, Insert, Del, F1..F12 do
// not), any case; a single character not in the table is itself upper-cased
// and needs a modifier. 0 for anything else.
int JIX_WinAccelKeyLookup(const char *token, int *needs_modifier);
// The first name of the table for a key code, or null.
const char *JIX_WinAccelKeyName(int code);
// Parses an ACCELERATOR string: up to three of ALT, CTRL, SHIFT (any case)
// each followed by "+", then one key. The modifier bits into *modifiers, the
// key code into key (with its NUL when key_size is above 1). A malformed
// string raises -729, a key that needs a modifier given without one -731
// (MSG_LONGJMP).
void JIX_WidgetParseAccelerator(const char *text, unsigned *modifiers, char *key, int key_size);

// A BYTE [w, h, 4] image (red, green, blue and alpha planes) blended over
// the background colour: a new temporary BYTE [w, h, 3], channel by channel
// background * (255 - alpha) / 255 + value * alpha / 255, each quotient
// truncated. Null for any other array.
JIX_VPTR JIX_WidgetBlendImageAlpha(JIX_VPTR image, int red, int green, int blue);

// ---- Ignored accelerators --------------------------------------------------------

// The IGNORE_ACCELERATORS record of a TEXT, DRAW, COMBOBOX, TABLE or
// PROPERTYSHEET widget (null when it has none); place, when given, receives
// the address of the field that holds it. Null, and nothing stored, for
// other types and for a null widget.
DECELERATOR_DATA *JIX_WidgetIgnoredAccelData(WIDGET_REC *w, DECELERATOR_DATA ***place);
// Makes the record of an IGNORE_ACCELERATORS value: 1 ignores every
// accelerator, strings name the ones ignored (each parsed; a malformed one
// raises, and the record stays with the widget), another number none.
// 1 when a record was made.
int JIX_WidgetSetIgnoredAccels(WIDGET_REC *w, JIX_VPTR value);
void JIX_WidgetFreeIgnoredAccels(WIDGET_REC *w);
// Suspends the matching accelerators of w's top-level base while w has the
// keyboard focus, and gives them back.
void JIX_WidgetSuspendAccels(WIDGET_REC *w);
void JIX_WidgetSuspendAccelsInTree(WIDGET_REC *w, DECELERATOR_DATA *record);
DECELERATOR_DATA *JIX_WidgetRestoreAccels(WIDGET_REC *w);
// Takes a button off the suspended list that holds it.
void JIX_WidgetUnlinkSuspendedAccel(WIDGET_REC *button);
// WIDGET_CONTROL's IGNORE_ACCELERATORS.
void JIX_WidgetControlIgnoreAccels(WIDGET_REC *w, JIX_VPTR value);
