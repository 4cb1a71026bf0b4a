// What the axis does with the text atom for its tick labels: making a
// label text object, giving it strings and an orientation. Owners and
// string counts go straight to the text atom (JIX_igTextSetSubParent,
// JIX_igTextGetStringCount).
#pragma once

#include "jix_export.h"

// The orientation an axis gives its label text.
typedef struct {
  float alignment;
  float vertical_alignment;
  float baseline[3];
  float updir[3];
} JIX_AXIS_TEXT_ORIENT;

namespace jix {

// A new JIXgrText object with n empty strings, ENABLE_FORMATTING 1 and the
// orientation, as a temporary object reference that the caller takes over;
// the object is destroyed only explicitly (by its owner).
JIX_VPTR axis_text_make(JIX_MEMINT n, const JIX_AXIS_TEXT_ORIENT *orient, int action);
// Sets ALIGNMENT, VERTICAL_ALIGNMENT, BASELINE and UPDIR.
void axis_text_orient(JIX_HEAPVAR *text, const JIX_AXIS_TEXT_ORIENT *orient);
// STRINGS becomes n empty strings and LOCATIONS the scalar 0.
void axis_text_reset_strings(JIX_HEAPVAR *text, JIX_MEMINT n);
// SUBPARENT of a text object becomes owner (0 detaches); anything that is
// not a live text object is left alone.
void axis_text_set_owner(JIX_HEAPVAR *text, JIX_HVID owner);
// The number of strings of a text object (0 for anything else).
JIX_MEMINT axis_text_count(JIX_HEAPVAR *text);
// Hands the shared label formatter the text atom's string, font and
// formatting operations.
void axis_use_text_services();

}  // namespace jix
