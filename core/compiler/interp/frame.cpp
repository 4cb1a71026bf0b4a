#include "compiler/interp/frame.hpp"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define JIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JIX_LEAK_CHECKED 1
#endif
#endif
#if defined(JIX_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/keywords.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/devtools/profiler.hpp"
#include "compiler/interp/traps.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/values/types.hpp"

namespace jix {

namespace frame_store {
FrameBlock *g_blocks = nullptr;
JIX_FRAME *g_current = nullptr;
StackBlock *g_stacks = nullptr;
bool g_loops_saved = false;
}  // namespace frame_store

namespace {

using namespace frame_store;

constexpr size_t kFrameBlockMin = 65536;

JIX_FRAME *g_main = nullptr;
int32_t g_stack_total = 0;
int32_t g_stack_peak = 0;

// The last block left empty, kept for the next one needed: calls that go
// back and forth over a block's edge (a recursion as deep as the first
// block holds) would otherwise make and free a block each time.
FrameBlock *g_spare = nullptr;

FrameBlock *new_block(size_t size, const char *purpose) {
  FrameBlock *b;
  if (g_spare && static_cast<size_t>(g_spare->end - reinterpret_cast<UCHAR *>(g_spare)) >= size) {
    b = g_spare;
    g_spare = nullptr;
    size = static_cast<size_t>(b->end - reinterpret_cast<UCHAR *>(b));
  } else {
    b = static_cast<FrameBlock *>(JIX_MemAlloc(size, purpose, MSG_LONGJMP));
  }
  b->end = reinterpret_cast<UCHAR *>(b) + size;
  b->top = block_start(b);
  b->below = g_blocks;
  g_blocks = b;
  return b;
}

// Room for a frame of n slots: in the newest block, else in a new one.
JIX_FRAME *carve(int32_t n_vars, int32_t n_args) {
  const size_t room = frame_room(n_vars, n_args);
  if (!frame_carve_fits(room)) new_block(std::max(kFrameBlockMin, room + 64), "frame block");
  return frame_carve(n_vars, n_args, room);
}

// The main-level frame lives in address space of its own, reserved for
// kMainSlotsReserved slots and made usable as its slots grow, so that it
// never moves: code of the main level that is running (a typed statement, the
// main program) holds the frame and addresses of its variables while a
// statement handed over from native code, EXECUTE or SCOPE_VARFETCH adds
// main-level variables. Only beyond the reservation does it move to a block
// of its own, as any other frame would have to.
constexpr size_t kMainSlotsReserved = size_t{1} << 22;
constexpr size_t kMainCommitStep = 64 * 1024;

struct MainStore {
  UCHAR *base = nullptr;  // the reservation; null when the main frame is elsewhere
  size_t size = 0;        // bytes reserved
  size_t usable = 0;      // bytes made usable from the start
};
MainStore g_main_store;

// Makes the first `bytes` of the reservation usable; false when the system
// refuses.
bool main_store_commit(size_t bytes) {
  MainStore &m = g_main_store;
  if (bytes <= m.usable) return true;
  if (bytes > m.size) return false;
  size_t want = std::min(m.size, (bytes + kMainCommitStep - 1) / kMainCommitStep * kMainCommitStep);
  if (mprotect(m.base + m.usable, want - m.usable, PROT_READ | PROT_WRITE) != 0) return false;
  m.usable = want;
  return true;
}

// The main frame at the start of a new reservation, or null when none can be
// made (the main frame is then carved from the first block).
JIX_FRAME *main_store_frame() {
  MainStore &m = g_main_store;
  const size_t size = kHeader + kMainSlotsReserved * sizeof(JIX_VARIABLE);
  void *at = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  m.base = static_cast<UCHAR *>(at);
  m.size = size;
  m.usable = 0;
  if (!main_store_commit(kHeader)) {
    munmap(at, size);
    m = MainStore{};
    return nullptr;
  }
#if defined(JIX_LEAK_CHECKED)
  // The leak checker looks for live pointers in the usable part of it (the
  // main level's variables) as it looks in the heap.
  __lsan_register_root_region(at, size);
#endif
  auto *f = reinterpret_cast<JIX_FRAME *>(m.base);  // fresh pages are zero
  f->vars = reinterpret_cast<JIX_VARIABLE *>(m.base + kHeader);
  return f;
}

// Grows the main frame in place to n_vars slots (the new ones undefined);
// false, having changed nothing, when its reservation cannot hold them.
bool main_store_grow(JIX_FRAME *f, int32_t n_vars) {
  if (!g_main_store.base || reinterpret_cast<UCHAR *>(f) != g_main_store.base) return false;
  if (n_vars <= f->n_vars) return true;
  if (!main_store_commit(kHeader + static_cast<size_t>(n_vars) * sizeof(JIX_VARIABLE))) return false;
  std::memset(static_cast<void *>(f->vars + f->n_vars), 0,
              static_cast<size_t>(n_vars - f->n_vars) * sizeof(JIX_VARIABLE));
  f->n_vars = n_vars;
  return true;
}

// The slot count the main frame grows to for want slots: at least 256,
// doubling, within the reservation when want fits it.
int32_t main_slots_for(int32_t have, int32_t want) {
  int64_t n = std::max<int64_t>(256, have);
  while (n < want) n *= 2;
  if (g_main_store.base && want <= static_cast<int64_t>(kMainSlotsReserved))
    n = std::min<int64_t>(n, static_cast<int64_t>(kMainSlotsReserved));
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

void release_alt(JIX_FRAME *f) {
  for (int32_t i = 0; i < f->n_alt; ++i) JIX_Delvar(&f->alt_locals[i]);
  if (f->alt_locals) JIX_MemFree(f->alt_locals, "frame alt local variable store", MSG_RET);
  f->alt_locals = nullptr;
  f->n_alt = 0;
}

// FOR and FOREACH keep their running state (loop variable, limit, step) in
// their instruction. A routine that is entered again while an outer call of
// it is still active would overwrite the outer call's loops: such a call
// keeps a copy of every loop instruction of the routine and puts it back when
// the call ends, however it ends. Each copy is the whole instruction and
// nothing beyond it (the markers around a loop change on their own: a
// breakpoint set meanwhile, the executed marks).
struct SavedLoops {
  PROBLK *routine;
  UCHAR *code;                                                  // the code they were taken from
  std::vector<std::pair<int32_t, std::vector<UCHAR>>> records;  // offset, bytes
};
std::unordered_map<JIX_FRAME *, SavedLoops> g_saved_loops;

bool routine_active(const PROBLK *routine, JIX_FRAME *from) {
  for (JIX_FRAME *f = from; f; f = f->caller)
    if (f->routine == routine) return true;
  return false;
}

bool is_loop_record(UCHAR op) { return op == OP_FOR || op == OP_FORSTEP || op == OP_FOREACH || op == OP_FOREACHKEY; }

void save_loops(JIX_FRAME *f, PROBLK *routine) {
  SavedLoops saved{routine, routine->code, {}};
  int32_t at = static_cast<int32_t>(routine->loop_chain);
  for (int i = 0; i < routine->n_loops && at >= 0 && at < routine->code_len; ++i) {
    const UCHAR *rec = routine->code + at;
    if (!is_loop_record(*rec)) break;
    const int32_t len = instruction_size(rec);
    if (len <= 0 || at + len > routine->code_len) break;
    saved.records.emplace_back(at, std::vector<UCHAR>(rec, rec + len));
    int32_t previous;
    std::memcpy(&previous, rec + 8, sizeof previous);
    at = previous;
  }
  g_saved_loops.insert_or_assign(f, std::move(saved));
  g_loops_saved = true;
  frame_leave_usual_return(f);  // the general return puts the records back
}

void restore_loops(JIX_FRAME *f) {
  if (g_saved_loops.empty()) return;  // the common case: no routine entered again
  auto it = g_saved_loops.find(f);
  if (it == g_saved_loops.end()) return;
  const SavedLoops &saved = it->second;
  if (saved.routine->code == saved.code)  // the code was not replaced meanwhile
    for (const auto &[at, bytes] : saved.records) std::memcpy(saved.code + at, bytes.data(), bytes.size());
  g_saved_loops.erase(it);
  g_loops_saved = !g_saved_loops.empty();
}

}  // namespace

JIX_FRAME *&current_frame() { return g_current; }
JIX_FRAME *main_frame() { return g_main; }

namespace {

// !QUIET for the message layer: messages marked quiet are not printed while
// it is set.
int quiet_hook() {
  static JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!QUIET", 0, 0, MSG_RET, nullptr));
  return sv && sv->data ? static_cast<int>(*static_cast<const JIX_LONG *>(sv->data)) : 0;
}

}  // namespace

void frames_init() {
  if (!message_hooks().quiet) message_hooks().quiet = quiet_hook;
  if (g_main) return;
  new_block(kInitialFrameBlock, "Initial Frameblock");
  JIX_VPTR *stack = JIX_InterpStackAlloc(nullptr, kBaseStackEntries, MSG_LONGJMP, 1, 0);
  g_main = main_store_frame();
  if (!g_main) g_main = carve(0, 0);
  g_main->routine = JIX_MainProgram();
  g_main->stack_base = stack;
  g_current = g_main;
}

namespace frame_store {

void frame_block_release(FrameBlock *b) {
  g_blocks = b->below;
  if (g_spare) JIX_MemFree(g_spare, "frame block", MSG_RET);
  g_spare = b;
}

void frame_keep_loops(JIX_FRAME *f, PROBLK *routine) {
  if (routine_active(routine, f->caller)) save_loops(f, routine);
}

void frame_forget_loops(PROBLK *routine) {
  std::erase_if(g_saved_loops, [routine](const auto &entry) { return entry.second.routine == routine; });
  g_loops_saved = !g_saved_loops.empty();
}

}  // namespace frame_store

JIX_FRAME *frame_push_full(PROBLK *routine, JIX_VPTR *stack_base) {
  JIX_FRAME *f = carve(routine->n_vars, routine->n_params);
  frame_enter(f, routine, stack_base);
  if (routine->flags & JIX_PROBLK_F_PROFILE) JIX_ProfilerHook(routine->name, 0, 1);
  return f;
}

void frame_end_level(JIX_FRAME *f, JIX_TMPVAR_NODE *keep) {
  tmpvar_push_deferred();
  if (!f->tmp_node.next) return;  // deferred before a reset of the pool
  if (keep) tmpvar_relink(keep, &f->tmp_node);
  if (!tmpvar_level_empty()) JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
  tmpvar_pop_level(&f->tmp_node);
}

void frame_pop_usual_rest(JIX_FRAME *f, JIX_TMPVAR_NODE *keep) { frame_pop_plain(f, keep ? &keep->var : nullptr); }

void frame_pop_full(JIX_VPTR result) {
  JIX_FRAME *f = g_current;
  if (f->routine && (f->routine->flags & JIX_PROBLK_F_PROFILE)) JIX_ProfilerHook(f->routine->name, 0, 0);
  JIX_TMPVAR_NODE *const keep = result && (result->flags & JIX_VAR_TEMP) ? tmpvar_node(result) : nullptr;
  // A deferred level keeps the result in front of its mark until it ends.
  const bool deferred = g_tmpvar_levels.deferred == &f->tmp_node;
  if (keep && !deferred && f->tmp_node.next) tmpvar_relink(keep, &f->tmp_node);
  if (kw_pending_levels() > f->kw_depth) kw_release_to(f->kw_depth);
  frame_release_slots(f);
  if (f->alt_locals) release_alt(f);
  if (!deferred || !tmpvar_end_deferred(&f->tmp_node, keep)) frame_end_level(f, deferred ? keep : nullptr);
  if (f->stack_block) {
    auto *sb = static_cast<StackBlock *>(f->stack_block);
    // Blocks go newest first; this one and any left above it.
    while (g_stacks) {
      StackBlock *b = g_stacks;
      g_stacks = b->below;
      g_stack_total -= b->entries;
      JIX_MemFree(b, "interpreter stack", MSG_RET);
      if (b == sb) break;
    }
  }
  restore_loops(f);
  g_current = f->caller;
  frame_uncarve(f);
}

int frame_depth() {
  int n = 0;
  for (JIX_FRAME *f = g_current; f; f = f->caller) ++n;
  return n;
}

bool routine_on_call_stack(const PROBLK *routine) { return routine_active(routine, g_current); }

int32_t stack_peak() { return g_stack_peak; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_FRAME *JIX_CurrentFrame(void) { return g_current; }
JIX_FRAME *JIX_MainFrame(void) { return g_main; }

JIX_VPTR JIX_FrameAltLocal(uint32_t slot_offset, JIX_FRAME *frame) {
  int32_t index = static_cast<int32_t>(slot_offset / sizeof(JIX_VARIABLE)) - frame->n_vars;
  if (index < 0) return &frame->vars[slot_offset / sizeof(JIX_VARIABLE)];
  // The main frame grows in place instead, while its reservation lasts.
  if (frame == g_main && frame->n_alt == 0) {
    const int32_t want = static_cast<int32_t>(slot_offset / sizeof(JIX_VARIABLE)) + 1;
    if (main_store_grow(frame, main_slots_for(frame->n_vars, want)) && want <= frame->n_vars)
      return &frame->vars[want - 1];
  }
  if (index >= frame->n_alt) {
    int32_t n = std::max(index + 1, std::max(16, frame->n_alt * 2));
    auto *store = static_cast<JIX_VARIABLE *>(
        JIX_MemAlloc(static_cast<size_t>(n) * sizeof(JIX_VARIABLE), "alternate local frame store", MSG_LONGJMP));
    std::memset(store, 0, static_cast<size_t>(n) * sizeof(JIX_VARIABLE));
    if (frame->n_alt)
      std::memcpy(store, frame->alt_locals, static_cast<size_t>(frame->n_alt) * sizeof(JIX_VARIABLE));
    traps_variables_moved(frame->alt_locals, frame->alt_locals + frame->n_alt, store);
    if (frame->alt_locals) JIX_MemFree(frame->alt_locals, "frame alt local variable store", MSG_RET);
    frame->alt_locals = store;
    frame->n_alt = n;
    frame_leave_usual_return(frame);  // the general return releases the store
  }
  return &frame->alt_locals[index];
}

// Gives the main-level frame n_vars slots: in place while its reservation
// holds them, else by moving it into a block of its own. The entries of the
// alternate store whose slots now exist move into them.
void JIX_FrameResize(int32_t n_vars) {
  JIX_FRAME *old = g_current;
  if (old != g_main) {
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "only the main-level frame can be resized");
  }
  if (n_vars < old->n_vars) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "New frame is too small");
  const int32_t old_n = old->n_vars;
  JIX_VARIABLE *const old_vars = old->vars;
  JIX_FRAME *f = old;
  if (!main_store_grow(old, n_vars)) {
    size_t size = kHeader + static_cast<size_t>(n_vars) * sizeof(JIX_VARIABLE);
    auto *b = static_cast<FrameBlock *>(JIX_MemAlloc(size + 8 + 64, "new frame on resize", MSG_LONGJMP));
    b->end = reinterpret_cast<UCHAR *>(b) + size + 8 + 64;
    b->top = b->end;  // the block holds this frame alone
    b->below = nullptr;
    f = reinterpret_cast<JIX_FRAME *>(block_start(b));
    std::memset(static_cast<void *>(f), 0, size);
    *f = *old;
    f->vars = reinterpret_cast<JIX_VARIABLE *>(reinterpret_cast<UCHAR *>(f) + kHeader);
    std::memcpy(static_cast<void *>(f->vars), old_vars, static_cast<size_t>(old_n) * sizeof(JIX_VARIABLE));
    f->n_vars = n_vars;
    f->args = nullptr;
    f->n_args = 0;
    f->block = b;
    if (g_main_store.base == reinterpret_cast<UCHAR *>(old)) {
      // The reservation stays mapped: code still running at the main level
      // may hold the old frame, which must stay readable, as an old block
      // does.
      g_main_store = MainStore{};
    } else if (auto *old_block = static_cast<FrameBlock *>(old->block);
               old_block->end == old_block->top && old_block->below == nullptr && old_block != g_blocks) {
      JIX_MemFree(old_block, "freeing frame due to resize", MSG_RET);
    } else {
      old_block->top = reinterpret_cast<UCHAR *>(old);
    }
    g_main = g_current = f;
    // A CATCH variable among the slots follows them.
    traps_variables_moved(old_vars, old_vars + old_n, f->vars);
  }
  // Alternate entries whose slot now exists move in; the rest move down.
  const int32_t n_alt = f->n_alt;
  const int32_t moved = std::min(n_alt, n_vars - old_n);
  if (moved <= 0) return;
  JIX_VARIABLE *alt = f->alt_locals;
  std::memcpy(static_cast<void *>(&f->vars[old_n]), alt, static_cast<size_t>(moved) * sizeof(JIX_VARIABLE));
  traps_variables_moved(alt, alt + moved, f->vars + old_n);
  if (moved == n_alt) {
    JIX_MemFree(alt, "frame alt local variable store", MSG_RET);
    f->alt_locals = nullptr;
    f->n_alt = 0;
    return;
  }
  std::memmove(static_cast<void *>(alt), alt + moved, static_cast<size_t>(n_alt - moved) * sizeof(JIX_VARIABLE));
  std::memset(static_cast<void *>(alt + (n_alt - moved)), 0, static_cast<size_t>(moved) * sizeof(JIX_VARIABLE));
  traps_variables_moved(alt + moved, alt + n_alt, alt);
}

void JIX_MainFrameAddPendingVars(void) {
  JIX_FRAME *f = g_current;
  if (f != g_main) return;
  int32_t want = f->routine->n_vars;
  if (want <= f->n_vars) return;
  JIX_FrameResize(main_slots_for(f->n_vars, want));
}

JIX_VPTR *JIX_InterpStackAlloc(JIX_FRAME *frame, int32_t entries, int action, int extra, int second) {
  int32_t n = std::max(entries, kBaseStackEntries) + (extra ? kStackReserve : 0);
  auto *b = static_cast<StackBlock *>(
      JIX_MemAlloc(sizeof(StackBlock) + static_cast<size_t>(n) * sizeof(JIX_VPTR), "interpreter stack", action));
  if (!b) return nullptr;
  b->entries = n;
  b->below = g_stacks;
  g_stacks = b;
  g_stack_total += n;
  g_stack_peak = std::max(g_stack_peak, g_stack_total);
  if (frame) {
    frame->stack_block = b;
    if (second) frame->stack_base = b->base();
  }
  return b->base();
}

int JIX_InterpStackGrowBase(int32_t entries, int action) {
  if (!g_stacks || g_stacks->below || g_current != g_main) {
    JIX_Message(JIX_M_INTERR, action, "attempt to resize non-base interpreter stack");
    return 0;
  }
  int32_t n = std::max<int32_t>(2048, g_stacks->entries);
  while (n < entries) n *= 2;
  auto *b = static_cast<StackBlock *>(JIX_MemRealloc(
      g_stacks, sizeof(StackBlock) + static_cast<size_t>(n) * sizeof(JIX_VPTR), "interpreter stack", action));
  if (!b) return 0;
  g_stack_total += n - b->entries;
  g_stack_peak = std::max(g_stack_peak, g_stack_total);
  b->entries = n;
  g_stacks = b;
  g_main->stack_base = b->base();
  return 1;
}

}  // extern "C"
