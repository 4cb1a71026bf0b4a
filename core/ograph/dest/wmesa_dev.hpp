// The software window rendering context made current last. OSMesa has one
// current context per process; every driver that makes another OSMesa
// context current, or destroys one, first forgets the window context so that
// the window code makes its own current again at its next draw.
#pragma once

#include "jix_export.h"

extern "C" {

// A software window rendering context (defined by the window driver).
typedef struct _jix_wmesa_context JIX_WMESA_CONTEXT;

// Records context as the current software window context. With null it
// answers 1 and does nothing else (the off-screen drivers' use). With a
// context it answers 1 as well: making a window context current belongs to
// the window driver, which is not on this platform yet.
int JIX_WMesaMakeCurrent(JIX_WMESA_CONTEXT *context);
// The software window context made current last, or null.
JIX_WMESA_CONTEXT *JIX_MesaWindowRcGetCurrent(void);

}  // extern "C"
