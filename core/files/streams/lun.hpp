// Logical units: the table of units -2..128 over streams, the GET_LUN
// reservations of units 100..128, the standard units, and the checks every
// unit operation starts with. The exported side is JIX_File* in
// export/jix_files.h; this is what the core reads directly.
#pragma once

#include "files/streams/sfile.hpp"
#include "jix_export.h"

namespace jix {

// The record of an open unit, or null (closed or out of range).
JIX_FILE_UNIT *unit_record(int unit);

// Installs a stream as the unit's stream: the unit's old stream (if any) is
// closed, a record is made when the unit has none. Used to put a stream
// opened elsewhere behind a unit number.
void unit_install(int unit, JIX_SFILE *stream, JIX_MEMINT width);

// JIX_FileOpenUnit with more options of the stream's open (kSFileOptReplace).
int unit_open(const char *name, JIX_FILE_OPEN_ARGS *args, uint32_t options, int action, JIX_ERRSTATE *es);
// JIX_FileOpenUnitBasic with those options: a whole file the core writes
// (kSFileOptReplace) is written beside the one it replaces.
int unit_open_basic(int unit, const char *name, int access, int flags, uint32_t options, int action,
                    JIX_ERRSTATE *es);

// Set once the standard units are open.
bool units_initialized();

// GET_LUN and FREE_LUN as built-in routines.
void lun_get_lun(int argc, JIX_VPTR argv[], char *argk);
void lun_free_lun(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
