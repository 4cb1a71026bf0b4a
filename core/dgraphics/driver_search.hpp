// The loadable direct-graphics drivers of the distribution.
#pragma once

extern "C" {

// Hands JIX_LoadableDriverAdd the full path of every library (".so") in the
// folder drivers below the distribution's platform bin folder, in name
// order; a missing folder has none.
void JIX_FillPathFindGrDrivers(void);

}  // extern "C"
