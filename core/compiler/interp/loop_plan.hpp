// Loop plans: a FOR loop over an integer counter whose body is straight-line
// scalar arithmetic (statements like s = s + i or t = t + (i mod 7) on local
// variables and constants) runs from a plan made from its compiled code the
// first time its FORNEXT goes round: each operator with its operands
// resolved and its type chosen once, one step per operator, the counter's
// step and test fused into the end of the body. The code itself is not
// touched; the plan is kept beside it (a small cache keyed by the loop's
// record) and checked against the code and the variables' types each time
// the loop is taken up by it.
//
// Every operator of a plan computes what the interpreter's fast path
// computes (interp_fast.hpp), on operands of the types the plan was made
// for. Whatever the fast path would leave to the general path (an integer
// division by zero) ends the plan at the start of that statement, which the
// interpreter then runs itself, as it runs everything a plan does not take:
// other instructions, a breakpoint in the body, stepping, tracing, !EXCEPT =
// 2, a pending interrupt or timer (the plan stops where the loop's own poll
// would see it), operands of other kinds or types.
#pragma once

#include "jix_export.h"

namespace jix {

// Where the loop goes on after its plan ran: pc null when no plan ran (the
// interpreter runs the body); poll: the plan ended an iteration with a duty
// pending, which the loop's poll at the top of the body takes.
struct LoopPlanExit {
  UCHAR *pc = nullptr;
  bool poll = false;
};

// The plan state of a FOR record (its byte 2, which the compiler leaves 0
// and nothing else uses): not looked at yet (or looked at without a plan
// fewer than the retry limit times), or never to be planned.
constexpr UCHAR kLoopPlanNever = 0xFF;

// Fewer iterations left than this and the plan is not worth checking.
constexpr int64_t kLoopPlanMinIterations = 16;

// Runs the body of the FOR loop whose record is rec by its plan (made now
// when there is none), from the top of the body; next is the loop's
// FORNEXT/FORSTEPNEXT instruction, counter its variable (of an integer
// type). Called after the counter stepped and stayed within its limit, with
// !EXCEPT other than 2 (whose check at every statement start no plan does).
LoopPlanExit loop_plan_run(JIX_FRAME *f, UCHAR *rec, UCHAR *next, JIX_VPTR counter);

// The number of times a plan has run (for the tests: that a loop was
// planned).
uint64_t loop_plan_runs();

}  // namespace jix
