// Direct graphics as the runtime core reaches it.
#pragma once

extern "C" {

// Runs the pending leave-graphics hook of the current graphics device, if
// any; with 0 it also disarms it.
void JIX_GrLeaveGraphics(int flag);

}  // extern "C"
