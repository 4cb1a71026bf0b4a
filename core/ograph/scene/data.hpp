// Shared data of the graphic atoms (JIXgrData): a container whose members
// are the atoms that draw the same data value, held in a private pointer
// heap variable (PDATA). The object lives while it has users; membership
// keeps no atom alive. The exported functions are declared in
// export/jix_ogdata.h.
#pragma once

#include "jix_export.h"

namespace jix {

// The JIXGRDATA part of an instance (from JIXGRDATA_TOP on).
struct GrDataView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID pdata;  // pointer: the data value; 0 none
  JIX_LONG64 bottom;
};

// The data part of an object's heap variable (the class is not checked).
GrDataView *gr_data_part(JIX_HEAPVAR *obj);
// The data part of a live JIXgrData, or null.
GrDataView *gr_data_of(JIX_HVID id);

// CLEANUP (argv[0] is the data object).
void gr_data_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
