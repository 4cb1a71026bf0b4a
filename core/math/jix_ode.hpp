// LSODE: the language driver of the ODE integrator.
#pragma once

#include "jix_export.h"

namespace jix {

// LSODE(Y, X, H, Derivs [, Status]) -> the DOUBLE state at X + H.
JIX_VPTR fn_lsode(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
