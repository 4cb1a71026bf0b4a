// The implementations of the module's routines (one for each group of
// aliases), declared from the generated list.
#pragma once

#include "jix_export.h"

namespace jix_hdf {

#define HDF_IMPL_FUN(impl) JIX_VPTR impl(int argc, JIX_VPTR argv[], char *argk);
#define HDF_IMPL_PRO(impl) void impl(int argc, JIX_VPTR argv[], char *argk);
#include "hdf_impls.inc"
#undef HDF_IMPL_FUN
#undef HDF_IMPL_PRO

}  // namespace jix_hdf
