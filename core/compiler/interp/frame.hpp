// Call frames (JIX_FRAME, jix_compiler.h) and the interpreter stack.
//
// Frames are carved in call order from frame blocks: the first block is the
// 6408-byte "Initial Frameblock" made at start-up with the main-level frame
// at its start; further blocks are made when a frame does not fit and freed
// when their last frame goes (the last one freed is kept for the next). A
// block's first word points to its end.
//
// Each routine frame embeds a node of the temporary pool: pushing the frame
// pushes a level of temporaries, popping it pops the level (a function's
// result is first moved into the caller's level). The interpreter's usual
// call defers the level instead (runtime/memory/tmpvar.hpp), which then
// costs nothing unless the callee leaves a temporary behind. The main level
// uses the pool's base level.
//
// The interpreter stack is a chain of blocks of variable pointers: the base
// block (1648 entries and a reserve of 400 at start-up) and blocks made for
// deep calls, owned by the frame that needed them.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "compiler/interp/keywords.hpp"
#include "jix_export.h"
#include "runtime/memory/tmpvar.hpp"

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

// ---- Frame and stack blocks (for the call path in line below) -------------

namespace frame_store {

// A frame block: the word that points to its end, the next free byte, the
// block below.
struct FrameBlock {
  UCHAR *end;
  UCHAR *top;
  FrameBlock *below;
};
constexpr size_t kHeader = (sizeof(JIX_FRAME) + 15) & ~size_t{15};
inline UCHAR *block_start(FrameBlock *b) {
  return reinterpret_cast<UCHAR *>(b) + ((sizeof(FrameBlock) + 15) & ~size_t{15});
}

struct StackBlock {
  StackBlock *below;
  int32_t entries;
  JIX_VPTR *base() { return reinterpret_cast<JIX_VPTR *>(this + 1); }
};

extern FrameBlock *g_blocks;  // newest block
extern JIX_FRAME *g_current;
extern StackBlock *g_stacks;  // newest stack block; the base block is the last
extern bool g_loops_saved;    // some active call keeps copies of its loop records

// Bytes a frame of n_vars slots and n_args parameter bindings takes.
[[gnu::always_inline]] inline size_t frame_room(int32_t n_vars, int32_t n_args) {
  return kHeader + static_cast<size_t>(n_vars) * sizeof(JIX_VARIABLE) +
         static_cast<size_t>(n_args) * sizeof(JIX_VPTR);
}
[[gnu::always_inline]] inline bool frame_carve_fits(size_t room) {
  return g_blocks && static_cast<size_t>(g_blocks->end - g_blocks->top) >= room;
}

// Clears a frame header with plain 16-byte stores: the string instruction a
// fixed-size memset of this length becomes starts too slowly for a call.
static_assert(kHeader % 16 == 0);
template <size_t... I> [[gnu::always_inline]] inline void clear_header(UCHAR *p, std::index_sequence<I...>) {
  const __m128i zero = _mm_setzero_si128();
  (_mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 * I), zero), ...);
}

// Clears a variable slot (undefined, owning nothing) with plain stores.
[[gnu::always_inline]] inline void clear_slot(JIX_VARIABLE *slot) {
  static_assert(sizeof(JIX_VARIABLE) == 24);
  const __m128i zero = _mm_setzero_si128();
  auto *at = reinterpret_cast<UCHAR *>(slot);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(at), zero);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(at + 16), zero);
}

// The header of a frame carved for the interpreter's usual call, which
// sets the header's fields of the call itself (the routine, the caller, the
// stack's base, the keyword depth, the level of temporaries, the return's
// place and kind) and frame_carve's: only the others are cleared (the stack
// block, the typed-statement offset, the positions, the traps and flags, the
// built-in routine, the alternate store and the structure level).
[[gnu::always_inline]] inline void clear_header_usual(UCHAR *p) {
  static_assert(offsetof(JIX_FRAME, stack_block) == 32 && offsetof(JIX_FRAME, block) == 40 &&
                offsetof(JIX_FRAME, n_vars) == 48 && offsetof(JIX_FRAME, code_offset) == 52 &&
                offsetof(JIX_FRAME, resume) == 56 && offsetof(JIX_FRAME, stmt_start) == 64 &&
                offsetof(JIX_FRAME, return_pc) == 72 && offsetof(JIX_FRAME, ioerror_target) == 80 &&
                offsetof(JIX_FRAME, sysrtn) == 120 && offsetof(JIX_FRAME, args) == 128 &&
                offsetof(JIX_FRAME, n_args) == 136 && offsetof(JIX_FRAME, n_alt) == 140 &&
                offsetof(JIX_FRAME, alt_locals) == 144 && offsetof(JIX_FRAME, kw_depth) == 152 &&
                offsetof(JIX_FRAME, struct_level) == 160 && offsetof(JIX_FRAME, return_depth) == 164);
  const __m128i zero = _mm_setzero_si128();
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p + 32), zero);  // stack_block
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 48), zero);  // n_vars .. resume
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 64), zero);  // stmt_start, return_pc
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 80), zero);  // ioerror_target .. sysrtn
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 96), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 112), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 136), zero);  // n_args .. alt_locals
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p + 160), zero);  // struct_level, return_depth
}

// A frame of n_vars slots carved from the newest block, which has room.
// n_args pointers of the parameter bindings follow the slots; each from
// n_bound on starts bound to its parameter's own slot (the caller binds the
// first n_bound and fills or clears their slots). The header (for the usual
// call, as clear_header_usual says) and the other slots are cleared, the
// bindings only set.
[[gnu::always_inline]] inline JIX_VARIABLE *frame_slots_of(JIX_FRAME *f) {
  return reinterpret_cast<JIX_VARIABLE *>(reinterpret_cast<UCHAR *>(f) + kHeader);
}
template <bool Usual = false>
[[gnu::always_inline]] inline JIX_FRAME *frame_carve(int32_t n_vars, int32_t n_args, size_t room,
                                                     int32_t n_bound = 0) {
  FrameBlock *const b = g_blocks;
  auto *f = reinterpret_cast<JIX_FRAME *>(b->top);
  // (Locals, not the header's fields, are read below: the stores into the
  // slots could otherwise be taken to change the header.)
  JIX_VARIABLE *const vars = frame_slots_of(f);
  auto *const args = reinterpret_cast<JIX_VPTR *>(vars + n_vars);
  if constexpr (Usual)
    clear_header_usual(reinterpret_cast<UCHAR *>(f));
  else
    clear_header(reinterpret_cast<UCHAR *>(f), std::make_index_sequence<kHeader / 16>());
  f->vars = vars;
  f->block = b;
  f->n_vars = n_vars;
  f->args = args;
  f->n_args = n_args;
  // The slots: few in the usual routine, not worth a call of memset.
  for (int32_t i = n_bound; i < n_vars; ++i) clear_slot(&vars[i]);
  for (int32_t i = n_bound; i < n_args; ++i) args[i] = &vars[i];
  b->top += room;
  return f;
}

// A block left empty goes (the first one stays; the last one to go is kept
// for the next block needed).
void frame_block_release(FrameBlock *b);

// Gives back the frame's room.
[[gnu::always_inline]] inline void frame_uncarve(JIX_FRAME *f) {
  auto *b = static_cast<FrameBlock *>(f->block);
  b->top = reinterpret_cast<UCHAR *>(f);
  if (b->top == block_start(b) && b->below && b == g_blocks) [[unlikely]]
    frame_block_release(b);
}

// A routine with loops entered while an outer call of it is active keeps
// copies of its loop records for the new frame.
void frame_keep_loops(JIX_FRAME *f, PROBLK *routine);
// Drops the copies kept of the routine's loop records: its code is being
// replaced, and the copies belong to the old code.
void frame_forget_loops(PROBLK *routine);

// A carved frame for routine becomes the current one: linked to the
// current frame, its keyword depth noted, its level of temporaries pushed
// (or deferred).
template <bool Deferred = false>
[[gnu::always_inline]] inline void frame_enter(JIX_FRAME *f, PROBLK *routine, JIX_VPTR *stack_base) {
  f->routine = routine;
  f->caller = g_current;
  f->stack_base = stack_base;
  f->kw_depth = kw_pending_levels();
  if (routine->n_loops > 0) frame_keep_loops(f, routine);
  if constexpr (Deferred)
    tmpvar_defer_level(&f->tmp_node);
  else
    tmpvar_push_level(&f->tmp_node);
  g_current = f;
}

// The frame's room goes with it: only values that own something (memory,
// a heap reference) need releasing.
[[gnu::always_inline]] inline void frame_release_slots(JIX_FRAME *f) {
  for (int32_t i = 0; i < f->n_vars; ++i)
    if (JIX_VARIABLE &v = f->vars[i];
        (v.flags & JIX_VAR_DYNAMIC) || v.type == JIX_TYP_PTR || v.type == JIX_TYP_OBJREF)
      JIX_Delvar(&v);
}

}  // namespace frame_store

// Whether the current frame f returns by frame_pop_plain: nothing but its
// slots and its level of temporaries to give back (no profiling, no keyword
// level left, no alternate store, no stack block of its own, no loop state
// kept for it).
[[gnu::always_inline]] inline bool frame_pops_plain(const JIX_FRAME *f) {
  using namespace frame_store;
  return f->routine && !(f->routine->flags & JIX_PROBLK_F_PROFILE) && kw_pending_levels() <= f->kw_depth &&
         !f->alt_locals && !f->stack_block && !g_loops_saved;
}

// Ends the current frame f's level of temporaries beyond the usual case:
// its level pushed, or deferred with temporaries left in it. keep (null, or
// a temporary of the level) goes to the caller's level, and the rest is
// released. (A level deferred when the pool was reset is no level any more:
// what it held stays with the current one.)
void frame_end_level(JIX_FRAME *f, JIX_TMPVAR_NODE *keep);

// frame_pop of the current frame f for which frame_pops_plain holds; its
// caller becomes current. A temporary result is first given to the caller's
// level.
[[gnu::always_inline]] inline void frame_pop_plain(JIX_FRAME *f, JIX_VPTR temp_result) {
  using namespace frame_store;
  JIX_TMPVAR_NODE *const keep = temp_result ? tmpvar_node(temp_result) : nullptr;
  if (g_tmpvar_levels.deferred == &f->tmp_node) [[likely]] {
    frame_release_slots(f);
    if (!tmpvar_end_deferred(&f->tmp_node, keep)) [[unlikely]]
      frame_end_level(f, keep);
  } else {
    if (keep && f->tmp_node.next) tmpvar_relink(keep, &f->tmp_node);
    frame_release_slots(f);
    if (!tmpvar_pop_level_plain(&f->tmp_node)) [[unlikely]]
      frame_end_level(f, nullptr);
  }
  g_current = f->caller;
  frame_uncarve(f);
}

// A frame of the interpreter's usual call that returns a function's value
// has result_wanted 2: its return takes the usual path, which releases only
// its slots and its level of temporaries. Whatever ties more to the frame
// (a value a FOREACH loop holds, an alternate local store, copies of its
// loop records, a .RETURN request) sends its return to the general path by
// this mark. (The usual call takes no profiled routine: such a frame owes
// the profiler no exit, whatever profiling does meanwhile.)
[[gnu::always_inline]] inline void frame_leave_usual_return(JIX_FRAME *f) {
  if (f->result_wanted == 2) f->result_wanted = 1;
}

// Whether none of frame f's slots holds anything to release.
[[gnu::always_inline]] inline bool frame_slots_hold_nothing(const JIX_FRAME *f) {
  bool hold = false;
  for (int32_t i = 0; i < f->n_vars; ++i) {
    const JIX_VARIABLE &v = f->vars[i];
    hold |= (v.flags & JIX_VAR_DYNAMIC) || v.type == JIX_TYP_PTR || v.type == JIX_TYP_OBJREF;
  }
  return !hold;
}

// frame_pop_plain for the interpreter's usual return, which calls nothing
// in the usual case (slots that hold nothing, a deferred level that ends,
// a block that keeps frames): keep, a temporary result or null, stays in
// front of the caller's level. The caller becomes current.
void frame_pop_usual_rest(JIX_FRAME *f, JIX_TMPVAR_NODE *keep);
[[gnu::always_inline]] inline void frame_pop_usual(JIX_FRAME *f, JIX_TMPVAR_NODE *keep) {
  using namespace frame_store;
  auto *const b = static_cast<FrameBlock *>(f->block);
  if (frame_slots_hold_nothing(f) && g_tmpvar_levels.deferred == &f->tmp_node &&
      reinterpret_cast<UCHAR *>(f) != block_start(b) && tmpvar_end_deferred(&f->tmp_node, keep)) [[likely]] {
    g_current = f->caller;
    b->top = reinterpret_cast<UCHAR *>(f);
    return;
  }
  frame_pop_usual_rest(f, keep);
}

// frame_push and frame_pop for every case.
JIX_FRAME *frame_push_full(PROBLK *routine, JIX_VPTR *stack_base);
void frame_pop_full(JIX_VPTR result);

// Pushes a frame for routine with all its slots cleared and each parameter
// bound to its own slot, linked to the current frame, its level of
// temporaries pushed, its stack at stack_base; it becomes the current frame.
// The usual call (room in the newest block, no profiling) stays in line.
[[gnu::always_inline]] inline JIX_FRAME *frame_push(PROBLK *routine, JIX_VPTR *stack_base) {
  using namespace frame_store;
  const size_t room = frame_room(routine->n_vars, routine->n_params);
  if (!frame_carve_fits(room) || (routine->flags & JIX_PROBLK_F_PROFILE)) [[unlikely]]
    return frame_push_full(routine, stack_base);
  JIX_FRAME *f = frame_carve(routine->n_vars, routine->n_params, room);
  frame_enter(f, routine, stack_base);
  return f;
}

// Pops the current frame: releases its variables and the values bound to its
// by-value parameters, its keyword levels, its stack block; when result is a
// temporary it is moved into the caller's level first. The caller becomes
// current. The usual return (nothing but slots to release) stays in line.
[[gnu::always_inline]] inline void frame_pop(JIX_VPTR result) {
  JIX_FRAME *f = frame_store::g_current;
  if (!frame_pops_plain(f)) [[unlikely]] {
    frame_pop_full(result);
    return;
  }
  frame_pop_plain(f, result && (result->flags & JIX_VAR_TEMP) ? result : nullptr);
}

// The variable that slot byte offset names in frame: a slot of its own, or
// the alternate local store's entry.
inline JIX_VPTR frame_slot(JIX_FRAME *f, uint32_t offset) {
  return offset < static_cast<uint32_t>(f->n_vars) * sizeof(JIX_VARIABLE)
             ? reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + offset)
             : JIX_FrameAltLocal(offset, f);
}

// Number of frames from the current one to the main level (main = 1).
int frame_depth();

// Whether a frame on the call stack runs routine.
bool routine_on_call_stack(const PROBLK *routine);

// The interpreter stack: its limit for the current frame (one past the last
// usable entry) and the peak use.
[[gnu::always_inline]] inline JIX_VPTR *stack_limit_for(JIX_VPTR *sp) {
  for (frame_store::StackBlock *b = frame_store::g_stacks; b; b = b->below)
    if (sp >= b->base() && sp <= b->base() + b->entries) return b->base() + b->entries;
  return sp;
}
int32_t stack_peak();

}  // namespace jix
