// The interpreter loop (interpreter, jix_compiler.h): runs compiled code over
// an evaluation stack of variable pointers. Each instruction ends with a
// jump through a table of label addresses to the next one, operands are read
// in place as opcodes.def lays them out, and nothing is allocated per
// instruction on the plain paths. Operators between two scalars of the common
// numeric types, the store of such a value into a local variable, the test
// of a conditional jump, one scalar subscript of a numeric array and the
// step of an integer FOR counter are computed in the loop itself; a FOR loop
// whose body is straight-line scalar arithmetic runs from a plan made from
// its code (compiler/interp/loop_plan.hpp). Calls of
// user routines push a frame and go on in the same loop; only calls from
// native code (JIX_InterpCallFromSysproc) start a nested activation.
//
// Statement markers set their executed mark and record the statement in the
// frame; the duties that are usually idle (timers, interrupts, stepping,
// tracing) cost one test of the interpreter state and timer words.
//
// Errors unwind as MessageUnwind to the activation, which asks the traps
// (compiler/interp/traps.hpp) where execution resumes.
#pragma once

#include "jix_export.h"

namespace jix {

// Where the built-in routine being called from compiled code would return:
// its instruction's successor and the stack above its frame's base once the
// call's arguments are gone. Valid while the routine runs (CATCH reads it).
UCHAR *interp_call_next_pc();
// True while an EXECUTE call runs in frame f; quiet: its errors are not printed.
bool interp_execute_state(JIX_FRAME *f, bool *quiet);
// Continues the stopped current frame from pc: returns out of it go on in
// its callers up to the main level.
UCHAR *interp_resume(UCHAR *pc);
int32_t interp_call_depth();
// Whether the loop takes its fast paths (compiler/interp/interp_fast.hpp), from the
// next activation on; on from the start. Off, every instruction takes its
// general path: the tests compare the two.
void interp_set_fast_paths(bool on);
// The read, the store and the step (++ or --) of the elements of a value
// that n subscripts select, as the subscript instructions do them (the
// values of the subscripts at top, the last one on top, which stay the
// caller's): a list, a hash or an object of a class with bracket methods
// answers through them. The read frees v and the store value when they are
// temporaries.
JIX_VPTR interp_subscript_read(JIX_VPTR v, JIX_VPTR *top, int n, uint32_t kinds);
void interp_subscript_store(JIX_VPTR target, JIX_VPTR value, JIX_VPTR *top, int n, uint32_t kinds);
void interp_subscript_step(JIX_VPTR target, JIX_VPTR *top, int n, uint32_t kinds, bool up);
// Compiles CLASS__METHOD.pro from the path for the first class in the
// object's method search order that has such a file, unless one of them
// already has the method compiled.
void interp_load_method_file(JIX_HEAPVAR *hv, JIX_IDENT *method, bool function);

// The interpreter's reading of an instruction's operands.
inline uint16_t op_u16(const UCHAR *pc, int at) {
  uint16_t v;
  __builtin_memcpy(&v, pc + at, 2);
  return v;
}
inline int32_t op_i32(const UCHAR *pc, int at) {
  int32_t v;
  __builtin_memcpy(&v, pc + at, 4);
  return v;
}
inline uint32_t op_u32(const UCHAR *pc, int at) {
  uint32_t v;
  __builtin_memcpy(&v, pc + at, 4);
  return v;
}
inline void *op_ptr(const UCHAR *pc, int at) {
  void *v;
  __builtin_memcpy(&v, pc + at, sizeof v);
  return v;
}

}  // namespace jix
