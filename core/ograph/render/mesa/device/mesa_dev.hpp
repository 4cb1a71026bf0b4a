// The software renderer's driver record and its frame-state slots; the
// record and the slot declarations are in export/jix_ogmesa_dev.h.
#pragma once

#include "jix_export.h"

// Puts the frame-state and read-back slots (7, 15, 46-48, 79-81, 93) into t.
void mesa_dev_fill_frame_slots(JIX_DS_TABLE *t);
// The renderer's record behind the context's table, or null when the table
// is not one JIX_MesaCreateTable made.
JIX_MESA_DS_TABLE *mesa_dev_record(JIX_DS_CONTEXT *ctx);
// Forgets the remembered maxima, so that the next creation asks again.
void mesa_dev_reset_max_dimensions();
