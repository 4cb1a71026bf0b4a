// Call frames (JIX_FRAME, jix_compiler.h) and the interpreter stack.
//
// Frames are carved in call order from frame blocks: the first block is the
// 6408-byte "Initial Frameblock" made at start-up with the main-level frame
// at its start; further blocks are made when a frame does not fit and freed
// when their last frame goes. A block's first word points to its end.
//
// Each routine frame embeds a node of the temporary pool: pushing the frame
// pushes a level of temporaries, popping it pops the level (a function's
// result is first moved into the caller's level). The main level uses the
// pool's base level.
//
// The interpreter stack is a chain of blocks of variable pointers: the base
// block (1648 entries and a reserve of 400 at start-up) and blocks made for
// deep calls, owned by the frame that needed them.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

constexpr int32_t kInitialFrameBlock = 6408;
constexpr int32_t kBaseStackEntries = 1648;
constexpr int32_t kStackReserve = 400;

// The current and the main-level frame (the main frame exists after
// frames_init).
JIX_FRAME *&current_frame();
JIX_FRAME *main_frame();

// Makes the first frame block, the main frame bound to $MAIN$ and the base
// interpreter stack. Idempotent.
void frames_init();

// Pushes a frame for routine with all its slots cleared and each parameter
// bound to its own slot, linked to the current frame, its level of temporaries pushed, its stack at stack_base;
// it becomes the current frame.
JIX_FRAME *frame_push(PROBLK *routine, JIX_VPTR *stack_base);
// Pops the current frame: releases its variables and the values bound to its
// by-value parameters, its keyword levels, its stack block; when result is a
// temporary it is moved into the caller's level first. The caller becomes
// current.
void frame_pop(JIX_VPTR result);

// The variable that slot byte offset names in frame: a slot of its own, or
// the alternate local store's entry.
inline JIX_VPTR frame_slot(JIX_FRAME *f, uint32_t offset) {
  return offset < static_cast<uint32_t>(f->n_vars) * sizeof(JIX_VARIABLE)
             ? reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + offset)
             : JIX_FrameAltLocal(offset, f);
}

// Number of frames from the current one to the main level (main = 1).
int frame_depth();

// The interpreter stack: its limit for the current frame (one past the last
// usable entry) and the peak use.
JIX_VPTR *stack_limit_for(JIX_VPTR *sp);
int32_t stack_peak();

}  // namespace jix
