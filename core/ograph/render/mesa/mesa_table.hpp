// The software renderer's slots of the Device Services table.
#pragma once

#include "jix_export.h"

// Puts the renderer's implementations into their slots of table, which
// holds a copy of the default table (JIX_DSMakeDefaultTable); the other
// slots keep what they hold.
void mesa_fill_slots(JIX_DS_TABLE *table);
