// What the axis needs of the text atom for its tick labels: making a label
// text object, giving it strings, orientation and an owner, and counting
// its strings. The text atom installs these operations (and the label
// formatter's JIX_AXIS_TEXT_SERVICES) when it starts; until then an axis
// makes no label text of its own.
#pragma once

#include "jix_export.h"

// The orientation an axis gives its label text.
typedef struct {
  float alignment;
  float vertical_alignment;
  float baseline[3];
  float updir[3];
} JIX_AXIS_TEXT_ORIENT;

typedef struct {
  // A new JIXgrText object with n empty strings, ENABLE_FORMATTING 1 and
  // the orientation, as a temporary object reference that the caller takes
  // over; null after reporting by action.
  JIX_VPTR (*make)(JIX_MEMINT n, const JIX_AXIS_TEXT_ORIENT *orient, int action);
  // Sets ALIGNMENT, VERTICAL_ALIGNMENT, BASELINE and UPDIR.
  void (*orient)(JIX_HEAPVAR *text, const JIX_AXIS_TEXT_ORIENT *orient);
  // STRINGS becomes n empty strings and LOCATIONS the scalar 0.
  void (*reset_strings)(JIX_HEAPVAR *text, JIX_MEMINT n);
  // SUBPARENT becomes owner (0 detaches); no reference counts change.
  void (*set_subparent)(JIX_HEAPVAR *text, JIX_HVID owner);
  // The number of strings: the STRINGS length, 1 for a scalar, 0 for none.
  JIX_MEMINT (*string_count)(JIX_HEAPVAR *text);
} JIX_AXIS_TEXT_OPS;

extern "C" {

// Installs the operations (null removes them).
void JIX_AxisSetTextOps(const JIX_AXIS_TEXT_OPS *ops);
// The installed operations, or null.
const JIX_AXIS_TEXT_OPS *JIX_AxisTextOps(void);

}  // extern "C"
