// The user-function slots of the optimisation procedures: the objective
// (or residual) routine and its derivative (derivative, gradient or
// Jacobian). Every minimiser of the module, constrained or not, fills
// them from its name arguments and its thunks read them.
#pragma once

#include "../frame/imsl_frame.hpp"

namespace imsl {

// Context slots of the optimisation thunks.
constexpr int kObjectiveSlot = 0;
constexpr int kDerivativeSlot = 1;

FunctionSlot &objective_slot();
FunctionSlot &derivative_slot();

// Whether argument k is a string of non-zero length (a name that fills a
// slot).
bool names_a_function(const Frame &f, int k);

}  // namespace imsl
