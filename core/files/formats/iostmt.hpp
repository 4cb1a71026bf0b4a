// The I/O statements PRINT, PRINTF, READ, READF and READS over the one
// transfer engine JIX_IOTransfer (export/jix_files.h), which every data
// transfer of the system goes through, and the formatting of values into
// strings (JIX_IOFormatToString) that STRING uses.
#pragma once

#include "jix_export.h"

namespace jix {

// The built-in procedures.
void io_print(int argc, JIX_VPTR argv[], char *argk);
void io_printf(int argc, JIX_VPTR argv[], char *argk);
void io_read(int argc, JIX_VPTR argv[], char *argk);
void io_readf(int argc, JIX_VPTR argv[], char *argk);
void io_reads(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
