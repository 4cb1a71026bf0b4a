// Unformatted transfers: the element routines of the transfer engine for
// plain and XDR reads and writes (modes 0-3), the conversions a unit's
// attributes ask for (Swap Endian, VAX Float), Fortran f77 record framing,
// and the READU and WRITEU statements.
#pragma once

#include "files/formats/iostmt_state.hpp"
#include "jix_export.h"

extern "C" {

void io_read_unf(void);
void io_write_unf(void);
void JIX_IOXdrRead(void);
void JIX_IOXdrWrite(void);

// Converts elements in place between the file's and the native
// representation (reading: file to native).
void io_unf_data_conv(int reading, int type, void *data, JIX_MEMINT n, int flags);

// Fortran records: nonzero when the record at the current position has
// 8-byte markers; the length of that record (its markers checked).
int JIX_IOF77MarkerWidth(void);
JIX_MEMINT JIX_IOF77RecordStart(void);

// VAX floating formats: F (4 bytes) and D (8 bytes), in place.
void JIX_CvtFloatToVAX(float *v, JIX_MEMINT n);
void JIX_CvtVAXToFloat(float *v, JIX_MEMINT n);
void JIX_CvtDoubleToVAX(double *v, JIX_MEMINT n);
void JIX_CvtVAXToDouble(double *v, JIX_MEMINT n);

}  // extern "C"

namespace jix {

// Byte-swaps n elements of 2, 4 or 8 bytes in place.
void JIX_ByteSwapBuffer(void *data, JIX_MEMINT n, int width);

// The engine's steps around the values of a statement on a Fortran unit:
// before (the record's markers) and after (also after an error).
void io_f77_begin(IOState &st, bool input);
void io_f77_end(IOState &st, bool input);

// READU and WRITEU.
void io_readu(int argc, JIX_VPTR argv[], char *argk);
void io_writeu(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
