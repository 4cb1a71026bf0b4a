// What the 8-bit and 24-bit single-file image writers share: their keyword
// record and the compression the keywords choose.
#pragma once

#include "hdf_common.hpp"

namespace jix_hdf {

// The keywords of DFR8_PUTIMAGE and DFR8_ADDIMAGE (mask 3) and of
// DF24_ADDIMAGE (mask 1, without PALETTE).
struct RasterKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int force_given;
  int force_baseline;
  int imcomp;
  int jpeg;
  JIX_VPTR palette;
  JIX_VPTR quality;
  int rle;
};
const JIX_KW_ITEM *raster_keyword_table();

// The compression the keywords choose (COMP_NONE, COMP_RLE, COMP_IMCOMP or
// COMP_JPEG) with its JPEG parameters; *chosen tells whether any keyword
// chose one. Two choices raise JIX_M_HDF_RIG_SETCOMPRESS_CONFLICT; IMCOMP
// where it is not allowed raises JIX_M_HDF_DFR8_PUTIMAGE_IMCOMP.
int32 raster_compression(const RasterKeywords &kw, bool imcomp_allowed, comp_info *cinfo, bool *chosen);

// A UINT scalar temporary (the last-reference functions).
JIX_VPTR raster_uint(uint16 value);

// The reference routines, call(file, ref): a failure raises message with the
// reference, its variable's name and the file.
using RefCall = intn (*)(const char *, uint16);
void ref_routine(JIX_VPTR argv[], RefCall call, int message);

// The counting routines, call(file): the count (or the library's -1) as a LONG.
JIX_VPTR file_count(JIX_VPTR argv[], intn (*call)(const char *));

}  // namespace jix_hdf
