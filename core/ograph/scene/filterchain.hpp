// JIXgrFilterChain: an ordered container of shaders that an image uses as
// its SHADER, so that several shader passes filter one image. The exported
// functions are declared in export/jix_ogdata.h.
#pragma once

#include "jix_export.h"

namespace jix {

// The JIXGRFILTERCHAIN part of an instance (from JIXGRFILTERCHAIN_TOP on).
struct GrFilterChainView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG force_filter;  // nonzero: members are activated with their force flag set
  JIX_ULONG serialnum;    // _SERIALNUM
  JIX_LONG64 bottom;
};

// The chain part of an object's heap variable (the class is not checked).
GrFilterChainView *gr_filterchain_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the chain).
JIX_VPTR gr_filterchain_init(int argc, JIX_VPTR argv[], char *argk);
void gr_filterchain_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_filterchain_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_filterchain_add(int argc, JIX_VPTR argv[], char *argk);
void gr_filterchain_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
