#include "compiler/interp/interp.hpp"

#include <emmintrin.h>
#include <strings.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/codegen/compile_driver.hpp"
#include "compiler/devtools/debug.hpp"
#include "compiler/interp/executive.hpp"
#include "host/mapping_guard.hpp"
#include "host/shm.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/interp_fast.hpp"
#include "compiler/interp/loop_plan.hpp"
#include "compiler/interp/native_reentry.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/devtools/profiler.hpp"
#include "compiler/codegen/symbols.hpp"
#include "compiler/interp/traps.hpp"
#include "host/timers.hpp"
#include "runtime/routines/arg_watch.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/array_create.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/routines/scope.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/structs/structref.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "runtime/containers/hash.hpp"
#include "runtime/containers/list.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/messages/unwind.hpp"
#include "viz/assign.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/gather.hpp"
#include "viz/oper_overload.hpp"
#include "viz/static_methods.hpp"
#include "viz/subscript.hpp"
#include "widgets/widgets.hpp"

namespace jix {
namespace {

using namespace interp_fast;

// The fast paths of the loop are taken (see interp_set_fast_paths), and
// the mode the loop's dispatch table was made for.
bool g_fast_paths = true;
bool g_dispatch_fast = true;

UCHAR *g_call_next = nullptr;
JIX_VPTR g_return_value = nullptr;  // a function value returned out of an activation
int32_t g_call_depth = 0;
// The EXECUTE calls in progress, innermost last.
struct ExecuteCall {
  JIX_FRAME *frame;  // the frame the text runs in
  bool quiet;        // its run-time errors are not printed
};
std::vector<ExecuteCall> g_execute_calls;
// One zero byte per positional argument: the keyword block of calls without
// keywords.
const char kNoKeywords[65536] = {};
// Every exception bit: the statement check of !EXCEPT = 2 reports them all.
constexpr uint32_t kExceptAllBits = 0xFFFF;

// The value of !EXCEPT, read at every statement marker.
const JIX_INT *except_level_data() {
  static const JIX_INT kNone = 0;
  JIX_IDENT *name = JIX_IdentHash("!EXCEPT", 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  JIX_SYSVAR *sv = name ? JIX_SysvarLookup(name) : nullptr;
  return sv && sv->data ? static_cast<const JIX_INT *>(sv->data) : &kNone;
}

// The short no-ops are numbered by their length.
static_assert(kLength<OP_NOP1> == 1 && kLength<OP_NOP2> == 2 && kLength<OP_NOP3> == 3 && kLength<OP_NOP4> == 4 &&
              kLength<OP_NOP5> == 5 && kLength<OP_NOP6> == 6 && kLength<OP_NOP7> == 7);

// The instruction at p, past the short no-ops that pad it to its alignment.
[[gnu::always_inline]] inline UCHAR *skip_padding(UCHAR *p) {
  if (*p >= OP_NOP1 && *p <= OP_NOP7) p += *p - (OP_NOP1 - 1);
  return p;
}

inline void free_temp(JIX_VPTR v) {
  if (v->flags & JIX_VAR_TEMP) JIX_Deltmp(v);
}

// Pushes v, or with under set inserts it beneath the top entry and the n
// entries under it; returns the new stack pointer.
inline JIX_VPTR *place(JIX_VPTR *sp, JIX_VPTR v, bool under, int n) {
  if (under) {
    std::memmove(sp - n, sp - n - 1, static_cast<size_t>(n + 1) * sizeof(JIX_VPTR));
    sp[-n - 1] = v;
  } else {
    sp[0] = v;
  }
  return sp + 1;
}

[[noreturn]] void internal(const char *what) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what);
  __builtin_unreachable();
}

[[noreturn]] void not_available(UCHAR op) {
  char text[160];
  std::snprintf(text, sizeof text, "%s cannot be executed: the service it needs is not available",
                op < kOpcodeCount && opcode_info(op).name ? opcode_info(op).name : "invalid opcode");
  internal(text);
}

// The COMMON variable named by the symbol at offset below the routine's
// data-segment end: its block's variable array + the symbol's slot.
JIX_VPTR common_variable(JIX_FRAME *f, uint32_t offset) {
  const JIX_SYMBOL *s = routine_symbol(f->routine, offset);
  if (!s->common) internal("COMMON reference to a symbol without a block");
  return reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(s->common->vars) + s->slot);
}

// ---- FOR loops --------------------------------------------------------------

// The loop types and their values as wide numbers.
bool for_type_ok(int t) {
  switch (t) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}
bool is_float(int t) { return t == JIX_TYP_FLOAT || t == JIX_TYP_DOUBLE; }

__int128 get_int(int t, const JIX_ALLTYPES &v) {
  switch (t) {
    case JIX_TYP_BYTE: return v.c;
    case JIX_TYP_INT: return v.i;
    case JIX_TYP_UINT: return v.ui;
    case JIX_TYP_LONG: return v.l;
    case JIX_TYP_ULONG: return v.ul;
    case JIX_TYP_LONG64: return v.l64;
    default: return v.ul64;
  }
}
void set_int(int t, JIX_ALLTYPES &v, __int128 x) {
  switch (t) {
    case JIX_TYP_BYTE: v.c = static_cast<UCHAR>(x); break;
    case JIX_TYP_INT: v.i = static_cast<JIX_INT>(x); break;
    case JIX_TYP_UINT: v.ui = static_cast<JIX_UINT>(x); break;
    case JIX_TYP_LONG: v.l = static_cast<JIX_LONG>(x); break;
    case JIX_TYP_ULONG: v.ul = static_cast<JIX_ULONG>(x); break;
    case JIX_TYP_LONG64: v.l64 = static_cast<JIX_LONG64>(x); break;
    default: v.ul64 = static_cast<JIX_ULONG64>(x); break;
  }
}
double get_float(int t, const JIX_ALLTYPES &v) { return t == JIX_TYP_FLOAT ? v.f : v.d; }
void int_range(int t, __int128 &lo, __int128 &hi) {
  switch (t) {
    case JIX_TYP_BYTE:
      lo = 0;
      hi = 255;
      break;
    case JIX_TYP_INT:
      lo = INT16_MIN;
      hi = INT16_MAX;
      break;
    case JIX_TYP_UINT:
      lo = 0;
      hi = UINT16_MAX;
      break;
    case JIX_TYP_LONG:
      lo = INT32_MIN;
      hi = INT32_MAX;
      break;
    case JIX_TYP_ULONG:
      lo = 0;
      hi = UINT32_MAX;
      break;
    case JIX_TYP_LONG64:
      lo = INT64_MIN;
      hi = INT64_MAX;
      break;
    default:
      lo = 0;
      hi = UINT64_MAX;
      break;
  }
}

// A scalar loop operand converted to type t into out; the limit and the
// increment must fit the type.
void for_operand(JIX_VPTR v, int t, JIX_ALLTYPES &out) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) {
    if (!(v->flags & JIX_VAR_ARRAY) || v->value.arr->n_elts != 1) JIX_MessageVarError(JIX_M_NOT1ELT, v, MSG_LONGJMP);
  }
  if (!is_float(t)) {
    // Range check in double precision: a limit beyond the type never fits.
    JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    double x = (d->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<double *>(d->value.arr->data) : d->value.d;
    if (d != v) free_temp(d);
    __int128 lo, hi;
    int_range(t, lo, hi);
    if (x < static_cast<double>(lo) || x > static_cast<double>(hi))
      JIX_Message(JIX_M_FOR_LOOP_OVERFLOW, MSG_LONGJMP, "loop limit or increment");
  }
  JIX_VPTR c = JIX_VarTypeConvert(v, t);
  if (c->flags & JIX_VAR_ARRAY)
    std::memcpy(&out, c->value.arr->data, static_cast<size_t>(c->value.arr->elt_len));
  else
    out = c->value;
  if (c != v) free_temp(c);
}

// A loop record names its variables by slot offset when they live in the
// frame (the same code runs in every activation of the routine), else by
// address. record_var writes the 8-byte field and says which form it took.
bool record_var(JIX_FRAME *f, JIX_VPTR var, UCHAR *field) {
  auto *slots = reinterpret_cast<UCHAR *>(f->vars);
  auto *at = reinterpret_cast<UCHAR *>(var);
  bool in_frame = at >= slots && at < slots + static_cast<size_t>(f->n_vars) * sizeof(JIX_VARIABLE);
  uint64_t where = in_frame ? static_cast<uint64_t>(at - slots) : reinterpret_cast<uint64_t>(var);
  std::memcpy(field, &where, 8);
  return in_frame;
}
JIX_VPTR recorded_var(JIX_FRAME *f, const UCHAR *field, bool in_frame) {
  uint64_t where;
  std::memcpy(&where, field, 8);
  return in_frame ? reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + where)
                  : reinterpret_cast<JIX_VPTR>(where);
}
JIX_VPTR for_var(JIX_FRAME *f, UCHAR *rec) { return recorded_var(f, rec + 16, rec[1] != 0); }

// True while the loop variable v is within the limit (past it for a
// negative increment).
bool for_in_range(int t, const JIX_ALLTYPES &v, const JIX_ALLTYPES &limit, bool down) {
  if (is_float(t)) {
    double a = get_float(t, v), b = get_float(t, limit);
    return down ? a >= b : a <= b;
  }
  __int128 a = get_int(t, v), b = get_int(t, limit);
  return down ? a >= b : a <= b;
}

// Steps the loop variable; false when the loop ends. Integer steps that
// would leave the type end the loop instead of wrapping.
bool for_step(JIX_VPTR var, UCHAR *rec, bool with_step) {
  int t = rec[3];
  if (var->type == JIX_TYP_UNDEF) JIX_Message(JIX_M_BAD_FOR, MSG_LONGJMP);
  // A counter the body made an array is refused as the entry refuses an
  // array start: the array stays as the body left it.
  if (var->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVarError(JIX_M_NOT1ELT, var, MSG_LONGJMP);
  if (var->type != t) {
    JIX_VPTR c = JIX_VarTypeConvert(var, t);
    if (c != var) JIX_VarCopy(c, var);
  }
  JIX_ALLTYPES limit, step;
  std::memcpy(&limit, rec + 24, 16);
  if (with_step) std::memcpy(&step, rec + 40, 16);
  if (is_float(t)) {
    double s = with_step ? get_float(t, step) : 1.0;
    if (t == JIX_TYP_FLOAT)
      var->value.f += static_cast<float>(s);
    else
      var->value.d += s;
    return for_in_range(t, var->value, limit, s < 0);
  }
  __int128 s = with_step ? get_int(t, step) : 1;
  __int128 next = get_int(t, var->value) + s;
  __int128 lo, hi;
  int_range(t, lo, hi);
  bool fits = next >= lo && next <= hi;
  if (fits) set_int(t, var->value, next);
  return fits && for_in_range(t, var->value, limit, s < 0);
}

// The loop entry: start into the variable, operands converted into the
// record; false when the loop runs no time.
bool for_enter(JIX_FRAME *f, UCHAR *rec, JIX_VPTR start, JIX_VPTR var, JIX_VPTR limit, JIX_VPTR step) {
  if (var->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVarError(JIX_M_NOEXPR, var, MSG_LONGJMP);
  if (start->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVarError(JIX_M_NOT1ELT, start, MSG_LONGJMP);
  int t = start->type;
  if (!for_type_ok(t)) JIX_Message(JIX_M_BAD_FOR, MSG_LONGJMP);
  JIX_ALLTYPES lim{}, inc{};
  for_operand(limit, t, lim);
  if (step) for_operand(step, t, inc);
  JIX_VarCopy(start, var);
  rec[1] = record_var(f, var, rec + 16) ? 1 : 0;
  rec[3] = static_cast<UCHAR>(t);
  std::memcpy(rec + 24, &lim, 16);
  if (step) std::memcpy(rec + 40, &inc, 16);
  bool down = step && (is_float(t) ? get_float(t, inc) < 0 : get_int(t, inc) < 0);
  return for_in_range(t, var->value, lim, down);
}

// The loop step: the integer counters that kept their loop's type are
// stepped here, the rest by for_step.
[[gnu::always_inline]] inline bool for_next(JIX_VPTR var, UCHAR *rec, bool with_step) {
  if (var->type == rec[3] && !(var->flags & JIX_VAR_NOSCALAR_MASK)) {
    // The usual counter is tested first: a jump through a table of types
    // costs more than the test.
    if (var->type == JIX_TYP_LONG) [[likely]]
      return fast_for_step<JIX_LONG>(var->value, rec, with_step);
    if (var->type == JIX_TYP_LONG64) return fast_for_step<JIX_LONG64>(var->value, rec, with_step);
    switch (var->type) {
      case JIX_TYP_INT: return fast_for_step<JIX_INT>(var->value, rec, with_step);
      case JIX_TYP_BYTE: return fast_for_step<UCHAR>(var->value, rec, with_step);
      case JIX_TYP_UINT: return fast_for_step<JIX_UINT>(var->value, rec, with_step);
      case JIX_TYP_ULONG: return fast_for_step<JIX_ULONG>(var->value, rec, with_step);
      case JIX_TYP_ULONG64: return fast_for_step<JIX_ULONG64>(var->value, rec, with_step);
      default: break;
    }
  }
  return for_step(var, rec, with_step);
}

// Whether the integer counter of a loop that goes on (stepped by for_next)
// has enough iterations left for the loop's plan.
inline bool for_many_left(JIX_VPTR var, const UCHAR *rec, bool with_step) {
  if (var->type != rec[3] || (var->flags & JIX_VAR_NOSCALAR_MASK)) return false;
  constexpr int64_t n = kLoopPlanMinIterations;
  switch (var->type) {
    case JIX_TYP_LONG: return fast_for_at_least<JIX_LONG>(var->value, rec, with_step, n);
    case JIX_TYP_LONG64: return fast_for_at_least<JIX_LONG64>(var->value, rec, with_step, n);
    case JIX_TYP_INT: return fast_for_at_least<JIX_INT>(var->value, rec, with_step, n);
    case JIX_TYP_BYTE: return fast_for_at_least<UCHAR>(var->value, rec, with_step, n);
    case JIX_TYP_UINT: return fast_for_at_least<JIX_UINT>(var->value, rec, with_step, n);
    case JIX_TYP_ULONG: return fast_for_at_least<JIX_ULONG>(var->value, rec, with_step, n);
    case JIX_TYP_ULONG64: return fast_for_at_least<JIX_ULONG64>(var->value, rec, with_step, n);
    default: return false;
  }
}

// ---- FOREACH loops ----------------------------------------------------------

// Record layout: byte 1 loop variable in the frame; byte 2 state bits; 16
// loop variable; 24 the value iterated; 32 key variable; 40 a variable
// holding the current element index as a LONG64.
constexpr uint8_t kForeachKeyInFrame = 1;  // bit 0: the key variable is in the frame
constexpr uint8_t kForeachOwned = 2;       // bit 1: the value is held by the loop

JIX_VPTR foreach_value(UCHAR *rec) {
  JIX_VPTR v;
  std::memcpy(&v, rec + 24, sizeof v);
  return v;
}
JIX_VPTR foreach_position(UCHAR *rec) { return reinterpret_cast<JIX_VPTR>(rec + 40); }

// A structure of one element is walked tag by tag.
bool foreach_by_tag(JIX_VPTR v) {
  return v->type == JIX_TYP_STRUCT && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts == 1;
}

// Elements of the value: an array element by element, a scalar once, a
// structure of one element tag by tag.
JIX_MEMINT foreach_count(JIX_VPTR v) {
  if (foreach_by_tag(v)) return v->value.s.sdef->ntags;
  if (JIX_MEMINT n = 0; list_foreach_count(v, n) || hash_foreach_count(v, n)) return n;
  if (v->flags & JIX_VAR_ARRAY) return v->value.arr->n_elts;
  return (v->flags & JIX_VAR_NULL) || v->type == JIX_TYP_UNDEF ? 0 : 1;
}

// Element i of the value into the loop variable (as a scalar), and its
// index (a hash: its key) into the key variable.
void foreach_assign(JIX_FRAME *f, UCHAR *rec, JIX_MEMINT i, bool key) {
  JIX_VPTR v = foreach_value(rec);
  JIX_VPTR var = for_var(f, rec);
  if (foreach_by_tag(v)) {
    JIX_VPTR tag = JIX_StructGetTagValue(v, v->value.s.sdef->tags[i].id);
    JIX_VarCopy(tag, var);
  } else if (JIX_MEMINT n = 0; list_foreach_count(v, n)) {
    list_element_into(v, i, var);
  } else if (hash_foreach_count(v, n)) {
    // A hash gives each value with its key.
    hash_entry_into(v, i, var, key ? recorded_var(f, rec + 32, (rec[2] & kForeachKeyInFrame) != 0) : nullptr);
    return;
  } else {
    void *at = (v->flags & JIX_VAR_ARRAY) ? static_cast<void *>(v->value.arr->data + i * v->value.arr->elt_len)
                                          : static_cast<void *>(&v->value);
    JIX_StoreScalarOrStruct(v, var, at);
  }
  if (key) {
    JIX_LONG64 k = i;
    JIX_StoreScalar(recorded_var(f, rec + 32, (rec[2] & kForeachKeyInFrame) != 0), JIX_TYP_LONG64, &k);
  }
}

// A temporary value (or the loop variable iterated by itself) is held in a
// variable the loop owns: temporaries are reclaimed between statements, and
// the body runs statements.
constexpr const char *kForeachHeld = "FOREACH value";

// Every value a loop holds, with its loop and frame: a loop left by BREAK,
// by a RETURN or by an error gives its value back too (a loop's record may
// be gone by then, so the list alone knows what is held).
struct HeldValue {
  JIX_FRAME *frame;
  const UCHAR *rec;
  JIX_VPTR value;
};
std::vector<HeldValue> g_held;

void free_held(JIX_VPTR v) {
  JIX_Delvar(v);
  JIX_MemFree(v, kForeachHeld, MSG_RET);
}

// Releases the held values that match.
template <class Pred> void release_held_if(Pred pred) {
  for (size_t i = g_held.size(); i-- > 0;) {
    if (!pred(g_held[i])) continue;
    JIX_VPTR v = g_held[i].value;
    g_held.erase(g_held.begin() + static_cast<long>(i));
    free_held(v);
  }
}

// The values held by frames no longer on the frame chain.
void release_held_of_gone_frames() {
  if (g_held.empty()) return;
  release_held_if([](const HeldValue &h) {
    for (JIX_FRAME *f = current_frame(); f; f = f->caller)
      if (f == h.frame) return false;
    return true;
  });
}

void foreach_release(UCHAR *rec) {
  if (!(rec[2] & kForeachOwned)) return;
  rec[2] &= static_cast<UCHAR>(~kForeachOwned);
  JIX_FRAME *f = current_frame();
  release_held_if([&](const HeldValue &h) { return h.rec == rec && h.frame == f; });
}

// A forward jump to just past a FOREACH loop's next instruction leaves the
// loop (BREAK): the loop's held value goes.
inline void foreach_left(const UCHAR *target) {
  constexpr int32_t next_length = kLength<OP_FOREACHNEXT, OP_FOREACHKEYNEXT>;
  if (g_held.empty() || (target[-next_length] != OP_FOREACHNEXT && target[-next_length] != OP_FOREACHKEYNEXT))
    return;
  const UCHAR *next = target - next_length;
  const UCHAR *rec = next + op_i32(next, 4);
  if ((*rec != OP_FOREACH && *rec != OP_FOREACHKEY) || rec + op_i32(rec, 4) != next) return;
  foreach_release(const_cast<UCHAR *>(rec));
}

bool foreach_enter_checked(JIX_FRAME *f, UCHAR *rec, JIX_VPTR var, JIX_VPTR value, JIX_VPTR key) {
  if (var->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVarError(JIX_M_NOEXPR, var, MSG_LONGJMP);
  if (key && (key->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) JIX_MessageVarError(JIX_M_NOEXPR, key, MSG_LONGJMP);
  if (!(value->flags & (JIX_VAR_ARRAY | JIX_VAR_NULL))) {
    if (value->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, value, MSG_LONGJMP);
    if ((value->type == JIX_TYP_PTR || value->type == JIX_TYP_OBJREF) && value->value.hvid == 0) return false;
    // Of the objects, LIST and HASH have elements to go through.
    if (JIX_MEMINT n = 0;
        value->type == JIX_TYP_OBJREF && !list_foreach_count(value, n) && !hash_foreach_count(value, n))
      JIX_Message(JIX_M_ILLGL_OBJREF_OP, MSG_LONGJMP);
  }
  // A loop entered again (after a BREAK or a jump out) gives back what it held.
  if (!g_held.empty()) release_held_if([&](const HeldValue &h) { return h.rec == rec && h.frame == f; });
  if (foreach_count(value) == 0) return false;
  rec[1] = record_var(f, var, rec + 16) ? 1 : 0;
  rec[2] = key && record_var(f, key, rec + 32) ? kForeachKeyInFrame : 0;
  if ((value->flags & JIX_VAR_TEMP) || value == var || value == key) {
    auto *held = static_cast<JIX_VPTR>(JIX_MemAlloc(sizeof(JIX_VARIABLE), kForeachHeld, MSG_LONGJMP));
    std::memset(static_cast<void *>(held), 0, sizeof *held);
    if (value->flags & JIX_VAR_TEMP)
      JIX_VarCopy(value, held);  // takes the temporary's value
    else
      JIX_VarCopy_strip(value, held, 0);
    value = held;
    rec[2] |= kForeachOwned;
    g_held.push_back(HeldValue{f, rec, held});
    frame_leave_usual_return(f);  // the general return releases what the loop holds
  }
  std::memcpy(rec + 24, &value, sizeof value);
  JIX_VPTR pos = foreach_position(rec);
  std::memset(static_cast<void *>(pos), 0, sizeof *pos);
  pos->type = JIX_TYP_LONG64;
  try {
    foreach_assign(f, rec, 0, key != nullptr);
  } catch (...) {
    foreach_release(rec);
    throw;
  }
  return true;
}

// The loop entry; false when the loop runs no time. The value is consumed:
// held by the loop, or freed.
bool foreach_enter(JIX_FRAME *f, UCHAR *rec, JIX_VPTR var, JIX_VPTR value, JIX_VPTR key) {
  bool enter;
  try {
    enter = foreach_enter_checked(f, rec, var, value, key);
  } catch (...) {
    if (!(rec[2] & kForeachOwned)) free_temp(value);
    throw;
  }
  if (!enter) free_temp(value);
  return enter;
}

// The next element; false when the loop ends (a held value is released).
// The count is read afresh: the body may have changed the variable iterated.
bool foreach_step(JIX_FRAME *f, UCHAR *rec, bool key) {
  // The elements of an array are scalars: a loop variable the body made an
  // array is refused, as FOR refuses its counter, and stays as it is.
  // (Structures, a structure's tags and the elements of a list or a hash
  // may be arrays themselves.)
  if (JIX_VPTR var = for_var(f, rec); var->flags & JIX_VAR_NOSCALAR_MASK) [[unlikely]] {
    JIX_VPTR v = foreach_value(rec);
    JIX_MEMINT n = 0;
    if (v->type != JIX_TYP_STRUCT && !list_foreach_count(v, n) && !hash_foreach_count(v, n))
      JIX_MessageVarError(JIX_M_NOT1ELT, var, MSG_LONGJMP);
  }
  JIX_VPTR pos = foreach_position(rec);
  JIX_MEMINT i = ++pos->value.l64;
  if (i >= foreach_count(foreach_value(rec))) {
    foreach_release(rec);
    return false;
  }
  foreach_assign(f, rec, i, key);
  return true;
}

// ---- Subscripts -------------------------------------------------------------

// True when each of the n subscripts on the stack (the last one at top) is a
// single scalar value: form 0 for all of them, and no array (nor the null
// value) among the values.
bool all_scalar_subscripts(JIX_VPTR *top, int n, uint32_t kinds) {
  if (n <= 0 || n > JIX_MAX_ARRAY_DIM) return false;
  if (kinds & ((1u << (3 * n)) - 1)) return false;
  for (int j = 0; j < n; j++)
    if (top[-j]->flags & (JIX_VAR_NOSCALAR_MASK | JIX_VAR_NULL)) return false;
  return true;
}

// Element e of v as a new scalar temporary with its own text or reference.
JIX_VPTR element_as_scalar(JIX_VPTR v, JIX_MEMINT e) {
  const VarData d = var_data(v);
  JIX_VPTR s = JIX_Gettmp();
  s->type = v->type;
  s->flags = static_cast<UCHAR>(s->flags | (v->flags & JIX_VAR_BOOLEAN));
  std::memcpy(&s->value, d.data + e * d.elt_len, static_cast<size_t>(d.elt_len));
  own_copied_elements(v->type, nullptr, reinterpret_cast<UCHAR *>(&s->value), 1);
  if (s->type == JIX_TYP_STRING) s->flags |= JIX_VAR_DYNAMIC;
  return s;
}

// Whether the subscripts of v go to its class's bracket methods (the read
// one, or with store the one that stores): a list, a hash, or one object
// whose class defines that method. (The elements of an array of objects are
// selected as those of any other array.)
bool brackets_overloaded(JIX_VPTR v, int n, bool store) {
  if (n <= 0 || v->type != JIX_TYP_OBJREF) return false;
  if (JIX_MEMINT count = 0; list_foreach_count(v, count) || hash_foreach_count(v, count)) return true;
  return !(v->flags & JIX_VAR_ARRAY) &&
         overload_defines(v, store ? "_OVERLOADBRACKETSLEFTSIDE" : "_OVERLOADBRACKETSRIGHTSIDE", !store);
}

// The selected elements of v as a new temporary; v, when it is a temporary,
// is freed (the extraction and the gather free it themselves).
JIX_VPTR subscript_fetch(JIX_VPTR v, JIX_VPTR *top, int n, uint32_t kinds, bool pop) {
  int consumed = 0;
  // A file variable subscripted with a record number (its last subscript)
  // reads that record; the subscripts before it select within the record.
  // (The kinds word holds the last subscript's form in its lowest bits.)
  if ((v->flags & JIX_VAR_FILE) && n >= 1 && (kinds & 7) == 0) {
    JIX_VPTR record = JIX_AssocRead(v, JIX_FILEINTScalar(top[0]));
    if (n == 1) return record;
    return subscript_fetch(record, top - 1, n - 1, kinds >> 3, pop);
  }
  // A list, a hash or an object of such a class answers its subscripts
  // through its bracket method.
  if (brackets_overloaded(v, n, false)) {
    JIX_VPTR r =
        JIX_SubscriptOverloadBrackets(v, n, static_cast<int>(kinds), top, pop ? &consumed : nullptr, nullptr);
    free_temp(v);
    return r;
  }
  // Scalar subscripts only (a[i], b[i, j]) name one element: the result is
  // a scalar, not a one-element array.
  if (all_scalar_subscripts(top, n, kinds) && v->type != JIX_TYP_STRUCT) {
    JIX_VPTR r = element_as_scalar(v, subscript_scalar_element(v, top, n, nullptr, pop ? &consumed : nullptr));
    free_temp(v);
    return r;
  }
  JIX_ARRAY one;
  JIX_ARRAY *arr = subscript_descriptor(v, &one, 1);
  if (JIX_VPTR r =
          JIX_SubscriptExtractRange(v, arr, arr->data, n, static_cast<int>(kinds), top, pop ? &consumed : nullptr))
    return r;
  JIX_VPTR index = JIX_SubscriptGeneral(v, top, n, static_cast<int>(kinds), pop ? &consumed : nullptr, 0);
  if (!index) {
    free_temp(v);
    return JIX_GettmpNULL();
  }
  return JIX_SubscriptGather(v, index, 0, 1);
}

// ---- System variables, pointers ---------------------------------------------

// The system-variable record of the instruction at pc; a name left by the
// compiler (flag byte at flag_at set) is looked up once and replaced by the
// record in place.
JIX_SYSVAR *sysvar_operand(UCHAR *pc, int flag_at) {
  if (pc[flag_at]) return JIX_InterpResolveSysvar(pc + flag_at, pc + 8, MSG_LONGJMP);
  return static_cast<JIX_SYSVAR *>(op_ptr(pc, 8));
}

// Stores value (freed when temporary) into the system variable.
void sysvar_store(JIX_SYSVAR *sv, JIX_VPTR value) {
  try {
    JIX_SysvarAssign(&sv->template_var, sv->data, value, sv->name->name, sv, 1);
  } catch (...) {
    free_temp(value);
    throw;
  }
  free_temp(value);
}

// The heap variable a pointer scalar designates.
JIX_HEAPVAR *deref_heapvar(JIX_VPTR p) {
  if (p->type != JIX_TYP_PTR) JIX_MessageVarError(JIX_M_REQPTR, p, MSG_LONGJMP);
  if (p->flags & JIX_VAR_ARRAY) {
    if (p->value.arr->n_elts != 1) JIX_MessageVarError(JIX_M_NOTSCALAR, p, MSG_LONGJMP);
  }
  JIX_HVID id = (p->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_HVID *>(p->value.arr->data) : p->value.hvid;
  if (id == 0) JIX_Message(JIX_M_PTR_NULL, MSG_LONGJMP);
  JIX_HEAPVAR *hv = JIX_HeapVarFindOrError(id, MSG_LONGJMP);
  if (!(hv->flags & JIX_HV_PTR)) JIX_Message(JIX_M_PTR_BAD, MSG_LONGJMP, JIX_HeapVarName(id, 1, 0));
  return hv;
}

// ---- Calls ------------------------------------------------------------------

struct CallSite {
  uint32_t flags;
  int n;
  const UCHAR *index;  // keyword map index table, or null
  int width;
  const char *names;  // the names part of the map, or the zero block
  void *routine;
};

CallSite call_site(const UCHAR *pc) {
  CallSite c;
  c.flags = op_u32(pc, 4);
  c.n = op_u16(pc, 8);
  uint16_t map_len = op_u16(pc, 10);
  c.routine = op_ptr(pc, 16);
  c.width = c.n <= 255 ? 1 : 2;
  if (map_len) {
    c.index = pc + 24;
    c.names = reinterpret_cast<const char *>(pc + 24 + c.width * c.n);
  } else {
    c.index = nullptr;
    c.names = kNoKeywords;
  }
  return c;
}
inline int map_index(const CallSite &c, int j) { return c.width == 1 ? c.index[j] : op_u16(c.index, 2 * j); }
// The name of argument j in the names part of the map.
const char *map_name(const CallSite &c, int j) {
  const char *p = c.names;
  for (int i = 0; i < j; ++i) p += std::strlen(p) + 1;
  return p;
}

// Whether the instruction at next takes the value of the call before it
// into a variable (y = f(x)) or returns it: a store copies the value (or
// changes nothing when the value is the variable stored into, as in x =
// REFORM(x, ..., /OVERWRITE)), and a return copies it or takes it from a
// frame that ends.
bool value_stored(const UCHAR *next) {
  if (!next) return false;
  switch (*next) {
    case OP_RETURN: return true;
    case OP_LVAR16:
    case OP_LVARX16:
    case OP_CVAR16:
    case OP_PARAM:
      static_assert(kLength<OP_LVAR16> == 4 && kLength<OP_LVARX16> == 4 && kLength<OP_CVAR16> == 4 &&
                    kLength<OP_PARAM> == 4);
      return next[4] == OP_STORE;
    case OP_LVAR32:
    case OP_LVARX32:
    case OP_CVAR32:
      static_assert(kLength<OP_LVAR32> == 8 && kLength<OP_LVARX32> == 8 && kLength<OP_CVAR32> == 8);
      return next[8] == OP_STORE;
    default: return false;
  }
}

// Calls a built-in routine with the n arguments at args; returns a
// function's result (null for a procedure).
JIX_VPTR call_builtin(const CallSite &c, JIX_VPTR *args, JIX_VPTR *scratch) {
  // Where the call's value goes (read before the routine runs, which may
  // run other calls).
  const UCHAR *const next = g_call_next;
  auto *rec = static_cast<JIX_SYSFUN_DEF2 *>(c.routine);
  bool has_kw = c.names != kNoKeywords;  // arguments in source order keep their names
  int positional = c.n;
  if (has_kw)
    for (positional = 0; positional < c.n && c.names[positional] == '\0';) ++positional;
  if (has_kw && !(rec->flags & JIX_SYSFUN_DEF_F_KEYWORDS)) JIX_Message(JIX_M_KEYWORD_ILLEGAL, MSG_LONGJMP);
  if (positional < rec->arg_min || (rec->arg_max != JIX_SYSFUN_UNLIMITED && positional > rec->arg_max)) {
    set_current_sysrtn(rec);
    JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  }
  JIX_VPTR *argv = args;
  if (c.index) {
    for (int j = 0; j < c.n; ++j) scratch[j] = args[map_index(c, j)];
    argv = scratch;
  }
  char *argk = (rec->flags & JIX_SYSFUN_DEF_F_KEYWORDS) ? const_cast<char *>(c.names) : nullptr;
  JIX_FRAME *f = current_frame();
  const JIX_SYSFUN_DEF2 *saved = current_sysrtn();
  f->sysrtn = rec;
  set_current_sysrtn(rec);
  JIX_VPTR result = nullptr;
  bool profiled = rec->flags & JIX_SYSFUN_DEF_F_PROFILE;
  JIX_IDENT *prf_name = profiled ? JIX_IdentHash(rec->name, 0, 0, MSG_RET, nullptr) : nullptr;
  if (prf_name) JIX_ProfilerHook(prf_name, 1, 1);
  try {
    // A built-in method called by its name (CALL_FUNCTION('CLASS::METHOD',
    // ...)) trusts its first argument as a method call's SELF.
    if ((rec->flags & (JIX_SYSFUN_DEF_F_METHOD | JIX_SYSFUN_DEF_F_STATIC)) == JIX_SYSFUN_DEF_F_METHOD &&
        positional > 0)
      obj_check_method_self(rec->name, argv[0]);
    result = sysrtn_invoke(rec, c.flags & kCallFunction, c.n, argv, argk);
  } catch (...) {
    f->sysrtn = nullptr;
    set_current_sysrtn(saved);
    if (prf_name) JIX_ProfilerHook(prf_name, 1, 0);
    throw;
  }
  f->sysrtn = nullptr;
  set_current_sysrtn(saved);
  if (prf_name) JIX_ProfilerHook(prf_name, 1, 0);
  bool handed_back = false;
  for (int j = 0; j < c.n; ++j) {
    if (args[j] != result)
      free_temp(args[j]);
    else
      handed_back = true;
  }
  // A function that hands back one of its arguments as it stands (LONG of
  // a LONG) gives a value, like any other expression: what receives it (a
  // parameter, TEMPORARY, an output argument) must never reach the
  // caller's variable through it. Only a store or a return of it needs no
  // copy of its own.
  if (handed_back && !(result->flags & JIX_VAR_TEMP) && !value_stored(next)) [[unlikely]]
    result = sysrtn_argument_value(result);
  if ((c.flags & kCallFunction) && interrupt_pending()) [[unlikely]] {
    // A long function that saw the interrupt stopped part way: what it
    // returns is not its result, and the statement goes no further. (A
    // procedure has nothing to keep from a target: the interpreter stops
    // at its next statement, as it would have.)
    if (result) free_temp(result);
    throw BuiltinInterrupted{};
  }
  if (mapping_guard_news_pending()) [[unlikely]] {
    // The routine touched a shared memory segment that another process cut
    // short.
    try {
      shm_raise_if_cut();
    } catch (...) {
      if (result) free_temp(result);
      throw;
    }
  }
  return result;
}

// Matches a keyword as written against the routine's keyword parameters
// (unique abbreviation; a full name wins); the parameter index or -1.
int match_keyword(PROBLK *r, const char *name) {
  size_t len = std::strlen(name);
  int found = -1;
  bool ambiguous = false;
  auto **table = reinterpret_cast<JIX_IDENT **>(r->data_end - static_cast<size_t>(r->n_params) * 8);
  for (int i = 0; i < r->n_params; ++i) {
    JIX_IDENT *k = table[i];
    if (!k || static_cast<size_t>(k->len) < len || strncasecmp(k->name, name, len) != 0) continue;
    if (static_cast<size_t>(k->len) == len) return i;
    if (found >= 0) ambiguous = true;
    found = i;
  }
  if (ambiguous) JIX_Message(JIX_M_KEYWORD_AMBIGUOUS, MSG_LONGJMP, name);
  return found;
}

// The keyword parameter named name exactly, or -1.
int keyword_param(PROBLK *r, const char *name) {
  auto **table = reinterpret_cast<JIX_IDENT **>(r->data_end - static_cast<size_t>(r->n_params) * 8);
  for (int i = 0; i < r->n_params; ++i)
    if (table[i] && !std::strcmp(table[i]->name, name)) return i;
  return -1;
}

// A keyword argument matched to a parameter of the routine called.
struct KeywordBinding {
  int param;
  JIX_VPTR value;
  JIX_IDENT *ref_name = nullptr;  // set: a keyword the routine takes through _REF_EXTRA
};

// Matches the n keyword arguments of a call of r (names as written, "0"
// for _EXTRA, "00" for _STRICT_EXTRA) to its parameters. The tags of a
// structure passed through _EXTRA count as keywords of their own; those the
// routine lacks are dropped, or refused under _STRICT_EXTRA. A routine that
// declares _EXTRA receives every keyword it lacks in one anonymous
// structure bound to that parameter; otherwise an unknown keyword is an
// error. Later arguments win over earlier ones for the same parameter.
std::vector<KeywordBinding> match_call_keywords(PROBLK *r, int n, const char *(*name_of)(const void *, int),
                                                JIX_VPTR (*value_of)(const void *, int), const void *site) {
  std::vector<KeywordBinding> out;
  const int extra = (r->flags & JIX_PROBLK_F_EXTRA) ? keyword_param(r, "_EXTRA") : -1;
  const int ref_extra = (r->flags & JIX_PROBLK_F_REF_EXTRA) ? keyword_param(r, "_REF_EXTRA") : -1;
  std::vector<JIX_IDENT *> extra_names;
  std::vector<JIX_VPTR> extra_values;
  auto take = [&](const char *name, JIX_VPTR value, bool strict, bool ignorable) {
    int i = match_keyword(r, name);
    if (i >= 0 && i != extra && i != ref_extra) {
      out.push_back({i, value});
    } else if (ref_extra >= 0) {
      // Taken by reference: the routine can pass the variable on.
      JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
      for (KeywordBinding &k : out)
        if (k.ref_name == id) {
          k.value = value;
          return;
        }
      out.push_back({ref_extra, value, id});
    } else if (extra >= 0) {
      JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
      for (size_t k = 0; k < extra_names.size(); ++k)
        if (extra_names[k] == id) {
          extra_values[k] = value;
          return;
        }
      extra_names.push_back(id);
      extra_values.push_back(value);
    } else if (strict || !ignorable) {
      JIX_Message(JIX_M_KEYWORD_BAD, MSG_LONGJMP, name, r->name->name);
    } else {
      free_temp(value);
    }
  };
  for (int j = 0; j < n; ++j) {
    const char *name = name_of(site, j);
    JIX_VPTR value = value_of(site, j);
    const bool strict = !std::strcmp(name, "00");
    if (!strict && std::strcmp(name, "0") != 0 && strcasecmp(name, "_REF_EXTRA") != 0) {
      take(name, value, false, false);
      continue;
    }
    if (value->type == JIX_TYP_UNDEF) continue;
    if (value->type == JIX_TYP_STRING) {
      // The names of keywords the calling routine received through
      // _REF_EXTRA: each is passed on by reference.
      for (const RefExtraKeyword &k : ref_extra_named(current_frame(), value))
        take(k.name->name, k.var, strict, true);
      free_temp(value);
      continue;
    }
    if (value->type != JIX_TYP_STRUCT) JIX_MessageVarError(JIX_M_KEYWORD_BADEXTRA, value, MSG_LONGJMP);
    JIX_STRUCT_DEF *sdef = value->value.s.sdef;
    for (int t = 0; t < sdef->ntags; ++t) {
      JIX_IDENT *tag = sdef->tags[t].id;
      take(tag->name, JIX_StructGetTagValue(value, tag), strict, true);
    }
    free_temp(value);
  }
  if (!extra_names.empty()) {
    JIX_VPTR s = struct_from_values(extra_values.data(), static_cast<int>(extra_values.size()), nullptr,
                                    extra_names.data(), 0, true, true);
    out.push_back({extra, s});
  }
  return out;
}

// Binds argument a to parameter i of the new frame: named variables by
// reference, values moved into the parameter's own slot.
void bind(JIX_FRAME *f, int i, JIX_VPTR a) {
  if (a->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) {
    JIX_VarCopy(a, &f->vars[i]);
    f->args[i] = &f->vars[i];
  } else {
    f->args[i] = a;
  }
}

// The word at a call's offset 4 (its flags, its argument count, its keyword
// map's length) has none of these bits in a call the usual call may take: a
// user routine's, with fewer than 64 arguments and no keyword map.
constexpr uint64_t kCallNotUsual = kCallMethod | kCallDynamic | kCallBuiltin | (uint64_t{0xFFC0} << 32) |
                                   (uint64_t{0xFFFF} << 48);

// Whether the interpreter stack has room for `entries` more from sp: the
// current frame's stack is in the newest block, and this is the test of
// stack_limit_for there.
[[gnu::always_inline]] inline bool stack_fits(JIX_VPTR *sp, int32_t entries) {
  frame_store::StackBlock *const b = frame_store::g_stacks;
  JIX_VPTR *const base = b->base();
  return sp >= base && sp + entries <= base + b->entries;
}

// Whether a call with n positional arguments fits the routine: its first n
// parameters are positional ones (all of them in a routine without keyword
// parameters, whose table of keyword names is not read).
inline bool positional_fits(const PROBLK *r, int n) {
  if (n > r->n_params) return false;
  if (!(r->flags & JIX_PROBLK_F_KEYWORDS)) return true;
  auto *const *name = reinterpret_cast<JIX_IDENT *const *>(r->data_end - static_cast<size_t>(r->n_params) * 8);
  for (auto *const *end = name + n; name != end; ++name)
    if (*name) return false;
  return true;
}

// Binds the matched keywords to the new frame; those taken through
// _REF_EXTRA are recorded for the frame, and the parameter receives their
// names.
void bind_keywords(JIX_FRAME *f, const std::vector<KeywordBinding> &keywords) {
  std::vector<RefExtraKeyword> by_reference;
  int ref_param = -1;
  for (const KeywordBinding &k : keywords) {
    if (!k.ref_name) {
      bind(f, k.param, k.value);
      continue;
    }
    by_reference.push_back({k.ref_name, k.value});
    ref_param = k.param;
  }
  if (ref_param >= 0) bind(f, ref_param, ref_extra_bind(f, by_reference));
}

// Steps every element of v by one, up or down; an object reference goes
// through its class's ++ or -- method when it overloads operators.
void increment_value(JIX_VPTR v, bool up) {
  if ((v->flags & JIX_VAR_NOSCALAR_MASK) || v->type == JIX_TYP_OBJREF) {
    JIX_VarIncrement(v, nullptr, up);
  } else {
    JIX_VarIncrCheck(v, up);
    JIX_VarIncrementData(v->type, &v->value, 1, up);
  }
}

// The value of v before a postfix ++ or -- steps it, as a new temporary: an
// object whose class defines _OVERLOADPOSTINCREMENTCOPY gives what that
// method returns, anything else a copy.
JIX_VPTR value_before_step(JIX_VPTR v) {
  JIX_VPTR copy = JIX_Gettmp();
  try {
    if (v->type == JIX_TYP_OBJREF && overload_defines(v, "_OVERLOADPOSTINCREMENTCOPY"))
      JIX_OperCallOverloadMethod("_OVERLOADPOSTINCREMENTCOPY", v, copy, 0, nullptr);
    else
      JIX_VarCopy_strip(v, copy, 0);
  } catch (...) {
    JIX_Deltmp(copy);
    throw;
  }
  return copy;
}

// Turns the n subscripts under sp into element indices of target (popping
// them when pop is set) and hands the index array to fn; false when a
// subscript is the null value, which selects nothing.
template <class Fn>
bool with_element_indices(JIX_VPTR target, JIX_VPTR *&sp, int n, uint32_t kinds, bool pop, Fn fn) {
  int consumed = 0;
  JIX_VPTR index = nullptr;
  if (all_scalar_subscripts(sp - 1, n, kinds)) {
    // One element, checked as a read checks it.
    const JIX_MEMINT e = subscript_scalar_element(target, sp - 1, n, nullptr, pop ? &consumed : nullptr);
    JIX_MEMINT one = 1;
    *reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempArray(JIX_TYP_LONG64, 1, &one, 0, &index)) = e;
  } else {
    index = JIX_SubscriptGeneral(target, sp - 1, n, static_cast<int>(kinds), pop ? &consumed : nullptr, 0);
  }
  if (pop) sp -= JIX_SubscriptValueCount(n, kinds);
  if (!index) return false;
  try {
    fn(index);
  } catch (...) {
    JIX_Deltmp(index);
    throw;
  }
  JIX_Deltmp(index);
  return true;
}

// Stores value (freed when a temporary) into the elements of target that the
// n subscripts at top select (the last one at top); with pop the
// subscripts are used up, their temporaries freed, and the caller pops them.
void subscript_store(JIX_VPTR target, JIX_VPTR value, JIX_VPTR *top, int n, uint32_t kinds, bool pop) {
  int consumed = 0;
  if ((target->flags & JIX_VAR_FILE) && n == 1 && kinds == 0) {
    JIX_AssocWrite(target, JIX_FILEINTScalar(top[0]), value);
    free_temp(value);
    return;
  }
  if (brackets_overloaded(target, n, true)) {
    // A list, a hash or an object of such a class stores through its
    // bracket method.
    JIX_SubscriptOverloadBrackets(target, n, static_cast<int>(kinds), top, pop ? &consumed : nullptr, value);
    return;
  }
  if (all_scalar_subscripts(top, n, kinds)) {
    // One element named: a scalar is stored there, an array as a block
    // starting there.
    try {
      subscript_assign_scalars(target, value, top, n, pop ? &consumed : nullptr);
    } catch (...) {
      free_temp(value);
      throw;
    }
    free_temp(value);
    return;
  }
  // Ranges store in place, without an index per element.
  if (subscript_assign_ranges(target, value, top, n, static_cast<int>(kinds), pop ? &consumed : nullptr)) return;
  JIX_VPTR *sp = top + 1;
  if (!with_element_indices(target, sp, n, kinds, pop,
                            [&](JIX_VPTR index) { JIX_SubscriptAssign(target, index, value, 0); }))
    free_temp(value);
}

// Steps the elements of target that the subscripts at top select by one, up
// or down (an index named twice is stepped twice); pop as subscript_store.
void subscript_step(JIX_VPTR target, JIX_VPTR *top, int n, uint32_t kinds, bool pop, bool up) {
  if (brackets_overloaded(target, n, false)) {
    // An element of a list, a hash or an object of such a class is read
    // through its bracket method, stepped, and stored back through the
    // other one.
    JIX_VPTR element = JIX_SubscriptOverloadBrackets(target, n, static_cast<int>(kinds), top, nullptr, nullptr);
    try {
      increment_value(element, up);
    } catch (...) {
      JIX_Deltmp(element);
      throw;
    }
    int consumed = 0;
    JIX_SubscriptOverloadBrackets(target, n, static_cast<int>(kinds), top, pop ? &consumed : nullptr, element);
    return;
  }
  JIX_VPTR *sp = top + 1;
  with_element_indices(target, sp, n, kinds, pop,
                       [&](JIX_VPTR index) { JIX_VarIncrementSubscript(target, index, 0, up); });
}

// The text of a routine or method name given as an argument.
JIX_IDENT *name_argument(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVarError(JIX_M_NOTSCALAR, v, MSG_LONGJMP);
  if (v->value.str.slen == 0) JIX_MessageVarError(JIX_M_NULLSTR, v, MSG_LONGJMP);
  return JIX_IdentHash(v->value.str.s, v->value.str.slen, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// The classes searched for a method of class name: the class, then its
// superclasses depth first in INHERITS order.
void method_search_order(JIX_IDENT *name, std::vector<JIX_IDENT *> &out, int depth = 0) {
  if (depth > 64) return;
  out.push_back(name);
  for (JIX_IDENT *super : obj_superclass_names(name)) method_search_order(super, out, depth + 1);
}

// Before a method is looked up: when no class of the object's hierarchy has
// it compiled or built in, the first class whose file class__method.pro is
// on the path has that file compiled.
void load_method_file(JIX_HEAPVAR *hv, JIX_IDENT *method, bool function) {
  // A method the class has cached is in its hierarchy already.
  if (obj_method_known(hv, method, function)) return;
  const char *cls = obj_class_name(hv);
  if (!cls || std::strstr(method->name, "::")) return;
  std::vector<JIX_IDENT *> order;
  method_search_order(JIX_IdentHash(cls, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr), order);
  JIX_RBTREE *tree = function ? user_functions() : user_procedures();
  std::vector<std::string> names;
  for (JIX_IDENT *c : order) {
    std::string name = std::string(c->name) + "::" + method->name;
    JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
    auto *r = id ? static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, id)) : nullptr;
    if ((r && r->code_len > 0) || sysrtn_lookup(function, name.c_str())) return;
    names.push_back(std::move(name));
  }
  for (const std::string &name : names) {
    if (!JIX_CompSourceExists(name.c_str())) continue;
    JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
    JIX_CompileLibraryRoutine(JIX_RoutineGetOrCreate(id, tree), function);
    return;
  }
}

// Method calls and the calls through CALL_FUNCTION, CALL_PROCEDURE and
// CALL_METHOD. The arguments are first put in source order in place (the
// call site then needs no map); a routine or method name given as the first
// argument is dropped. Built-in routines and methods run here: true, with a
// function's value in res. For a compiled routine c is made a plain call of
// it (a method's receiver replaced by its SELF) and false is returned.
bool indirect_call(CallSite &c, JIX_VPTR *args, JIX_VPTR *scratch, JIX_VPTR &res) {
  const bool function = (c.flags & kCallFunction) != 0;
  const bool has_kw = c.index != nullptr;
  if (has_kw) {
    for (int j = 0; j < c.n; ++j) scratch[j] = args[map_index(c, j)];
    std::memcpy(args, scratch, static_cast<size_t>(c.n) * sizeof(JIX_VPTR));
    c.index = nullptr;
  }
  auto drop_name = [&]() -> JIX_IDENT * {
    if (c.n < 1 || c.names[0] != '\0') JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP | kMsgAttrNoName);
    JIX_VPTR v = args[0];
    JIX_IDENT *id = name_argument(v);
    free_temp(v);
    std::memmove(args, args + 1, static_cast<size_t>(c.n - 1) * sizeof(JIX_VPTR));
    --c.n;
    if (has_kw) ++c.names;  // past the name's empty entry
    return id;
  };
  if (!(c.flags & kCallMethod)) {
    JIX_IDENT *name = drop_name();
    if (JIX_SYSFUN_DEF2 *b = sysrtn_lookup(function, name->name)) {
      c.routine = b;
      c.flags = kCallBuiltin | kCallResolved | (function ? kCallFunction : 0);
      res = call_builtin(c, args, scratch);
      return true;
    }
    c.routine = JIX_RoutineGetOrCreate(name, function ? user_functions() : user_procedures());
    c.flags = kCallResolved | (function ? kCallFunction : 0);
    return false;
  }
  JIX_IDENT *method = (c.flags & kCallDynamic) ? drop_name() : static_cast<JIX_IDENT *>(c.routine);
  if (c.n < 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP | kMsgAttrNoName);
  JIX_VPTR receiver = args[0];
  if (function && receiver->type != JIX_TYP_OBJREF && receiver->type != JIX_TYP_STRUCT) {
    // A method of a built-in type: the value is the routine's first argument.
    if (JIX_SYSFUN_DEF2 *b = static_method_lookup(receiver->type, method->name)) {
      c.routine = b;
      c.flags = kCallBuiltin | kCallResolved | kCallFunction;
      res = call_builtin(c, args, scratch);
      return true;
    }
  }
  if ((c.flags & kCallDotMethod) && function && receiver->type != JIX_TYP_OBJREF) {
    // a.b(i, j) on a structure: the tag b subscripted.
    if (has_kw) JIX_Message(JIX_M_KEYWORD_ILLEGAL, MSG_LONGJMP);
    JIX_StructRefBegin(receiver, 0, 0, nullptr, nullptr, nullptr, 0);
    int used = 0;
    JIX_StructRefTag(method, c.n - 1, 0, args + c.n - 1, &used);
    res = JIX_StructRefFetch(1, 1);
    return true;
  }
  JIX_HEAPVAR *hv = obj_receiver(receiver);
  load_method_file(hv, method, function);
  bool builtin = false;
  void *routine = obj_method_for_call(hv, method, function, builtin);
  if (builtin) {
    JIX_VPTR result = function ? JIX_Gettmp() : nullptr;
    JIX_ObjCallMethodCore(JIX_OBJ_CALL_ORDINARY, method, hv, result, c.n - 1, args + 1,
                          has_kw ? const_cast<char *>(c.names) : nullptr, nullptr, 0, 0);
    for (int j = 0; j < c.n; ++j)
      if (args[j] != result) free_temp(args[j]);
    res = result;
    return true;
  }
  JIX_VPTR self = JIX_GettmpObjRef(hv->hvid);
  free_temp(receiver);
  args[0] = self;
  c.routine = routine;
  c.flags = kCallResolved | (function ? kCallFunction : 0);
  return false;
}

// What an instruction's general path leaves: where execution goes on and
// the stack top there.
struct Step {
  UCHAR *pc;
  JIX_VPTR *sp;
};

// The usual call of OP_CALL at pc in frame f, whose word at offset 4 is
// site (it has none of kCallNotUsual's bits): the callee's frame, made
// current, with its stack at the arguments below sp; null, having done
// nothing, when the routine is not compiled or profiled, has a keyword
// parameter among the first n, or its stack or frame does not fit where the
// usual call puts them. Named variables are bound by reference, plain values
// copied into the parameter's slot (their temporaries handed back); any
// other value is copied once every parameter is bound, so that a copy that
// fails leaves none unbound. The callee's level of temporaries is deferred.
// (Its values are few, and named once each: in the interpreter's loop, where
// it is put in line, more of them would go to memory.)
//
// With computed given the last argument is not on the stack (sp counts it
// all the same) but that plain scalar, which an operator has just computed
// (its flags clear), and which goes straight into the last parameter's slot.
template <bool Computed = false>
[[gnu::always_inline]] inline JIX_FRAME *usual_call(UCHAR *pc, JIX_VPTR *sp, JIX_FRAME *f, uint64_t site,
                                                    const JIX_VARIABLE *computed = nullptr) {
  using namespace frame_store;
  auto *const r = static_cast<PROBLK *>(op_ptr(pc, 16));
  const int n = static_cast<int>(site >> 32);
  JIX_VPTR *const args = sp - n;
  if (r->code_len == 0 || n > r->n_params || (r->flags & JIX_PROBLK_F_PROFILE)) [[unlikely]]
    return nullptr;
  if ((r->flags & JIX_PROBLK_F_KEYWORDS) && !positional_fits(r, n)) [[unlikely]]
    return nullptr;
  if (!stack_fits(args, r->stack_depth + kStackReserve)) [[unlikely]]
    return nullptr;
  const int32_t n_vars = r->n_vars, n_params = r->n_params;
  const size_t room = frame_room(n_vars, n_params);
  if (!frame_carve_fits(room)) [[unlikely]]
    return nullptr;
  JIX_FRAME *const callee = frame_carve<true>(n_vars, n_params, room, n);
  JIX_VARIABLE *const vars = frame_slots_of(callee);
  JIX_VPTR *const bound = reinterpret_cast<JIX_VPTR *>(vars + n_vars);
  uint64_t later = 0;
  for (int j = 0; j < (Computed ? n - 1 : n); ++j) {
    JIX_VPTR a = args[j];
    JIX_VPTR slot = &vars[j];
    if (plain_scalar(a) && (a->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) [[likely]] {
      copy_plain_into_slot(a, slot);
      bound[j] = slot;
      continue;
    }
    clear_slot(slot);
    if (!(a->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) {
      bound[j] = a;
    } else {
      bound[j] = slot;
      later |= uint64_t{1} << j;
    }
  }
  if constexpr (Computed) {
    // As copy_plain_into_slot copies such a value: every byte written.
    JIX_VPTR slot = &vars[n - 1];
    const uint64_t head = computed->type;
    std::memcpy(slot, &head, sizeof head);
    slot->value = computed->value;
    bound[n - 1] = slot;
  }
  // 2: a function's value for the usual return (set before the frame is
  // entered, which may keep copies of the routine's loop records for it).
  static_assert(JIX_PROBLK_F_FUNCTION == 1);
  callee->result_wanted = (site & kCallFunction) ? static_cast<UCHAR>(1 + (r->flags & JIX_PROBLK_F_FUNCTION)) : 0;
  frame_enter<true>(callee, r, args);
  if (later) [[unlikely]] {
    // A copy can free the caller's temporaries: the level is pushed first.
    tmpvar_push_deferred();
    for (int j = 0; j < n; ++j)
      if (later & (uint64_t{1} << j)) JIX_VarCopy(args[j], &vars[j]);
  }
  callee->return_depth = static_cast<int32_t>(args - f->stack_base);
  callee->return_pc = pc + kCallHead;  // no keyword map
  f->resume = pc;
  return callee;
}

// OP_CALL at pc in frame f beyond the usual call: built-in routines,
// methods, CALL_FUNCTION and its kin, keywords, routines not compiled yet,
// a stack block of the callee's own. A call of a compiled routine makes
// its frame current and goes on at its code.
[[gnu::noinline]] Step call_general_path(UCHAR *pc, JIX_VPTR *sp, JIX_FRAME *f) {
  CallSite c = call_site(pc);
  UCHAR *next = pc + 24 + op_u16(pc, 10);
  JIX_VPTR *args = sp - c.n;
  if (c.flags & (kCallMethod | kCallDynamic)) {
    g_call_next = next;
    g_call_depth = static_cast<int32_t>(args - f->stack_base);
    JIX_VPTR res = nullptr;
    if (indirect_call(c, args, sp, res)) {
      sp = args;
      if (c.flags & kCallFunction) *sp++ = res ? res : JIX_GettmpNULL();
      pc = next;
      return {pc, sp};
    }
  }
  if (c.flags & kCallBuiltin) {
    g_call_next = next;
    g_call_depth = static_cast<int32_t>(args - f->stack_base);
    JIX_VPTR res = call_builtin(c, args, sp);
    sp = args;
    if (c.flags & kCallFunction) *sp++ = res ? res : JIX_GettmpNULL();
    pc = next;
    return {pc, sp};
  }
  auto *r = static_cast<PROBLK *>(c.routine);
  if (r->code_len == 0) resolve_undefined_routine(r, (c.flags & kCallFunction) != 0);
  int positional = c.n;
  if (c.names != kNoKeywords)
    for (positional = 0; positional < c.n && c.names[positional] == '\0';) ++positional;
  int n_positional_params = 0;
  {
    auto **table = reinterpret_cast<JIX_IDENT **>(r->data_end - static_cast<size_t>(r->n_params) * 8);
    while (n_positional_params < r->n_params && !table[n_positional_params]) ++n_positional_params;
  }
  if (positional > n_positional_params) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP | kMsgAttrNoName);
  // Keywords are matched before the frame exists, so that a bad one
  // leaves nothing to undo.
  struct Site {
    const CallSite *c;
    JIX_VPTR *args;
    int positional;
  } site{&c, args, positional};
  // A call without keywords has nothing to match. The bindings live in
  // a scope of their own that closes before the next instruction: a
  // computed goto out of a scope runs no destructors.
  JIX_FRAME *callee;
  {
    std::vector<KeywordBinding> keywords;
    if (positional < c.n)
      keywords = match_call_keywords(
          r, c.n - positional,
          [](const void *p, int j) {
            auto *s = static_cast<const Site *>(p);
            return map_name(*s->c, s->positional + j);
          },
          [](const void *p, int j) {
            auto *s = static_cast<const Site *>(p);
            int at = s->positional + j;
            return s->args[s->c->index ? map_index(*s->c, at) : at];
          },
          &site);
    // The callee's stack continues the caller's, or gets a block of its
    // own when its depth does not fit.
    bool own_stack = args + r->stack_depth + kStackReserve > stack_limit_for(args);
    callee = frame_push_full(r, args);
    callee->return_depth = static_cast<int32_t>(args - f->stack_base);
    if (own_stack) JIX_InterpStackAlloc(callee, r->stack_depth + kStackReserve, MSG_LONGJMP, 1, 1);
    for (int j = 0; j < positional; ++j) bind(callee, j, args[c.index ? map_index(c, j) : j]);
    if (!keywords.empty()) bind_keywords(callee, keywords);
  }
  callee->return_pc = next;
  callee->result_wanted = (c.flags & kCallFunction) ? 1 : 0;
  f->resume = pc;
  sp = callee->stack_base;
  pc = r->code;
  return {pc, sp};
}

// OP_RETURN or OP_RETEND at pc in frame f beyond the usual return: a
// .return request, a procedure, a value that is not plain, the end of the
// activation whose first frame is first (a null stack top: the activation
// returns pc), a frame with more to give back. The caller is current
// afterwards, unless the activation ends.
[[gnu::noinline]] Step return_general_path(UCHAR *pc, JIX_VPTR *sp, JIX_FRAME *f, JIX_FRAME *first) {
  if (f->return_request) {
    // .return: stop before the routine returns. A function's value is
    // on the stack, which a stop does not keep: its RETURN statement
    // runs again (after its marker) when execution goes on.
    f->return_request = 0;
    const bool value = *pc == OP_RETURN && (f->routine->flags & JIX_PROBLK_F_FUNCTION);
    if (value) free_temp(*--sp);
    UCHAR *mark = f->stmt_start;
    const int mark_length = mark && (*mark == OP_LINE || *mark == OP_LINEBRK) ? 4 : 16;
    f->resume = value && mark ? mark + mark_length : pc;
    JIX_Traceback("Return encountered:", 4);
    return {f->resume, nullptr};
  }
  JIX_VPTR result = nullptr;
  if (f->routine->flags & JIX_PROBLK_F_FUNCTION) {
    JIX_VPTR v = *pc == OP_RETURN ? *--sp : JIX_GettmpInt(0);
    if (v->flags & JIX_VAR_TEMP) {
      result = v;
    } else {
      auto *at = reinterpret_cast<UCHAR *>(v);
      auto *slots = reinterpret_cast<UCHAR *>(f->vars);
      bool local = at >= slots && at < slots + static_cast<size_t>(f->n_vars) * sizeof(JIX_VARIABLE);
      if (g_dispatch_fast && plain_scalar(v)) [[likely]] {
        result = fast_return_value(v, local);
      } else {
        result = JIX_Gettmp();
        JIX_VarCopy_strip(v, result, local && !(v->flags & JIX_VAR_READONLY));
        result->flags |= JIX_VAR_TEMP;  // the copy does not keep the destination's mark
      }
    }
  }
  if (!g_held.empty()) {
    JIX_FRAME *leaving = f;
    release_held_if([&](const HeldValue &h) { return h.frame == leaving; });
  }
  if (f == first || !f->caller) {
    g_return_value = result;  // the activation's caller takes it
    return {pc, nullptr};
  }
  bool wanted = f->result_wanted;
  UCHAR *back = f->return_pc;
  int32_t depth = f->return_depth;
  JIX_FRAME *caller = f->caller;  // the frame that the pop makes current
  // v = f(...) into a local variable of the caller: a plain value goes
  // there at once, and its temporary goes back before the pop (which
  // then has no result to move into the caller's level).
  if (g_dispatch_fast && wanted && result && back[0] == OP_LVAR16 && back[kLength<OP_LVAR16>] == OP_STORE &&
      fast_store(result, reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(caller->vars) + op_u16(back, 2)))) {
    frame_pop_full(nullptr);
    ref_extra_release_gone();
    return {skip_padding(back + kLength<OP_LVAR16> + kLength<OP_STORE>), caller->stack_base + depth};
  }
  frame_pop_full(result);
  ref_extra_release_gone();
  sp = caller->stack_base + depth;
  if (wanted)
    *sp++ = result ? result : JIX_GettmpNULL();
  else if (result)
    JIX_Deltmp(result);
  return {back, sp};
}

// PRINT of the n values at args; temporaries among them are freed.
void print_values(JIX_VPTR *args, int n) {
  static JIX_SYSFUN_DEF2 *print = sysrtn_lookup(false, "PRINT");
  if (!print) internal("the PRINT procedure is not registered");
  CallSite c{kCallBuiltin | kCallResolved, n, nullptr, 1, kNoKeywords, print};
  JIX_VPTR scratch[1];
  call_builtin(c, args, scratch);
}

}  // namespace

bool interp_execute_state(JIX_FRAME *f, bool *quiet) {
  for (auto it = g_execute_calls.rbegin(); it != g_execute_calls.rend(); ++it)
    if (it->frame == f) {
      *quiet = it->quiet;
      return true;
    }
  return false;
}

UCHAR *interp_call_next_pc() { return g_call_next; }
void interp_load_method_file(JIX_HEAPVAR *hv, JIX_IDENT *method, bool function) {
  load_method_file(hv, method, function);
}
// Objects find the files of their INIT and CLEANUP methods through it.
[[maybe_unused]] static const bool g_method_files_installed =
    (obj_set_method_file_loader(interp_load_method_file), true);
int32_t interp_call_depth() { return g_call_depth; }
void interp_set_fast_paths(bool on) { g_fast_paths = on; }
JIX_VPTR interp_subscript_read(JIX_VPTR v, JIX_VPTR *top, int n, uint32_t kinds) {
  return subscript_fetch(v, top, n, kinds, false);
}
void interp_subscript_store(JIX_VPTR target, JIX_VPTR value, JIX_VPTR *top, int n, uint32_t kinds) {
  subscript_store(target, value, top, n, kinds, false);
}
void interp_subscript_step(JIX_VPTR target, JIX_VPTR *top, int n, uint32_t kinds, bool up) {
  subscript_step(target, top, n, kinds, false, up);
}

static UCHAR *run(UCHAR *pc, JIX_VPTR *sp, JIX_FRAME *first);

namespace {

constexpr const char *kExecuteCode = "EXECUTE code";

// EXECUTE: compiles the string as a statement of the current frame and runs
// it there, with the stack continuing above sp; 1 when it compiled and ran
// without an error, else 0 (the error has been reported). Frames the
// statement's calls left open are popped.

// The truth of an optional quiet argument of EXECUTE.
bool quiet_argument(JIX_VPTR v) { return v && JIX_VarIsTrue(v, JIX_VAR_ISTRUE_ARR_1ELT | JIX_VAR_ISTRUE_INT) != 0; }

int execute_text(JIX_VPTR text, JIX_VPTR *sp, bool quiet_compile, bool quiet_run) {
  native_reentry_check();
  if (text->type != JIX_TYP_STRING || (text->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVarError(JIX_M_NOTSCALAR, text, MSG_LONGJMP);
  // Marks the frame as running EXECUTE, so that the message layer knows
  // whether errors of the executed text are printed.
  struct Mark {
    Mark(JIX_FRAME *f, bool quiet) { g_execute_calls.push_back({f, quiet}); }
    ~Mark() { g_execute_calls.pop_back(); }
  } mark(current_frame(), quiet_run);
  std::string statement = text->value.str.slen
                              ? std::string(text->value.str.s, static_cast<size_t>(text->value.str.slen))
                              : std::string();
  // A CATCH or ON_IOERROR the text set in its frame cannot resume in the
  // text once it is freed.
  struct Buffer {
    UCHAR *code = static_cast<UCHAR *>(JIX_MemAlloc(kStatementCodeBuffer, kExecuteCode, MSG_LONGJMP));
    ~Buffer() {
      traps_drop_in_code(code, code + kStatementCodeBuffer);
      JIX_MemFree(code, kExecuteCode, MSG_RET);
    }
  } buffer;
  JIX_FRAME *f = current_frame();
  // The statement markers of the text record themselves as the frame's
  // position; once the text is freed the frame is back at the statement
  // that called EXECUTE.
  struct Position {
    JIX_FRAME *f;
    UCHAR *stmt_start, *resume;
    ~Position() {
      f->stmt_start = stmt_start;
      f->resume = resume;
    }
  } position{f, f->stmt_start, f->resume};
  const int ref_levels = struct_ref_level_count();
  // The text's temporaries have a level of their own: an error in it frees
  // what it left checked out (the values on its part of the stack), which the
  // frame's level would otherwise report as still checked out.
  JIX_TMPVAR_NODE level{};
  JIX_TmpvarPushLevel(&level);
  try {
    int32_t size =
        compile_statement(statement, buffer.code, kStatementCodeBuffer, kStmtHandedOver, nullptr, quiet_compile);
    if (size) run(buffer.code, sp, f);
    tmpvar_join_and_pop(&level);
    return size ? 1 : 0;
  } catch (const MessageUnwind &) {
    struct_ref_level_count() = ref_levels;
    while (current_frame() != f && current_frame()->caller) frame_pop(nullptr);
    JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
    JIX_TmpvarPopLevel(&level);
    return 0;
  }
}

}  // namespace

// The loop of one activation: runs from pc in the current frame until END,
// a stop, or the return out of the activation's first frame.
static UCHAR *run(UCHAR *pc, JIX_VPTR *sp, JIX_FRAME *first) {
  // The activation ends where its first frame returns: the general path
  // ends it (a frame of the usual call runs first when execution goes on
  // inside it, or when EXECUTE runs text there).
  frame_leave_usual_return(first);
  static const JIX_INT *const g_except_level = except_level_data();
  // The duties that are usually idle at a statement start (an interrupt,
  // stepping, tracing, a due timer) show in one of these two words: both
  // zero, a marker does nothing more than mark the statement.
  // (Kept in static storage, as are the dispatch table and its mode: the
  // values the loop keeps in locals compete for the registers that pc, sp
  // and f need.)
  static const std::atomic<int16_t> *const state_word = &interp_state_word();
  static const std::atomic<int> *const timer_word = &timers_pending_count();
  // The current frame, read by most instructions: pinned to a callee-saved
  // register where the compiler allows it, since in this large function it
  // would otherwise live in memory and every frame field read would first
  // wait on its load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  register JIX_FRAME *f asm("r15") = current_frame();
#else
  JIX_FRAME *f = current_frame();
#endif
  // The end of the last tag step (padding included): an OP_REFBASE there
  // continues the open reference (s.a.b) instead of popping a new base.
  const UCHAR *tag_end = nullptr;
  // Each instruction ends with a jump through this table (label addresses,
  // a g++ extension) straight to the code of the next one: one indirect
  // jump per instruction kind, which the branch predictor learns far better
  // than the single shared jump of the switch. The switch makes the first
  // dispatch of the activation.
  //
  // With the fast paths turned off (interp_set_fast_paths) the instructions
  // that have one dispatch to their general path instead, and so does the
  // first dispatch.
  static void *dispatch[256];
  static bool dispatch_made = false;
  if (!dispatch_made || g_dispatch_fast != g_fast_paths) {
    for (void *&d : dispatch) d = &&at_other;
      // Every opcode of the table has its label at_OP_<name> below.
#define JIX_OPCODE(name, num, align, len, delta, layout, effect) dispatch[OP_##name] = &&at_OP_##name;
#include "compiler/codegen/opcodes.def"
#undef JIX_OPCODE
    if (!g_fast_paths) {
      for (UCHAR op :
           {OP_ADD, OP_SUBTRACT, OP_MUL, OP_DIV, OP_MIN, OP_MAX, OP_MOD, OP_EQ, OP_NE, OP_LE, OP_LT, OP_GE, OP_GT})
        dispatch[op] = &&binary_general;
      dispatch[OP_STORE] = &&store_general;
      dispatch[OP_JUMPF] = &&jumpf_general;
      dispatch[OP_JUMPFL] = &&jumpf_general;
      dispatch[OP_FORNEXT] = &&fornext_general;
      dispatch[OP_FORSTEPNEXT] = &&fornext_general;
      dispatch[OP_INDEX] = &&index_general;
      dispatch[OP_INDEXSTORE] = &&indexstore_general;
      dispatch[OP_CALL] = &&call_general;
      dispatch[OP_RETURN] = &&return_general;
      dispatch[OP_RETEND] = &&return_general;
    }
    g_dispatch_fast = g_fast_paths;
    dispatch_made = true;
  }
#define JIX_NEXT_INSTRUCTION goto *dispatch[*pc]
// The short no-ops that pad the code to the next instruction's alignment,
// passed over without a dispatch of their own where they usually follow.
// (The padding after a tag step, whose end matters to OP_REFBASE, follows
// the tag step, which leaves it to the no-op's own handler.)
#define JIX_SKIP_PADDING() pc = skip_padding(pc)
// Where a loop goes round again it polls what a statement start polls, so
// that a loop written on one line still runs due timers and stops on an
// interrupt. It stops where it goes on, at a point with nothing on the stack.
// An interrupt stops here, the place to go on from printed.
#define JIX_STOP_IF_INTERRUPTED() \
  if (interp_state() == kInterpInterrupt) { \
    JIX_BailOut(0); /* finishes a key's interrupt */ \
    set_interp_state(kInterpRunning); \
    f->resume = pc; \
    JIX_Traceback("Interrupted at:", 4); \
    return pc; \
  }
#define JIX_ATTENTION() \
  ((state_word->load(std::memory_order_relaxed) | timer_word->load(std::memory_order_relaxed)) != 0)
// (A shared memory segment found cut short counts among the pending timer
// events until reported.)
#define JIX_LOOP_POLL() \
  if (JIX_ATTENTION() && (timers_pending() || interp_state() == kInterpInterrupt)) [[unlikely]] { \
    shm_raise_if_cut(); \
    if (timers_pending()) JIX_AsyncTimerInvokeCallbacks(); \
    JIX_STOP_IF_INTERRUPTED(); \
  }
  // The element read by a subscript for the operator that follows (OP_INDEX).
  JIX_VARIABLE element{};
  // A scalar computed as a call's last argument (its plain value, marked
  // read-only): the usual call copies it into the parameter's slot, the
  // general path makes it a temporary first. Nothing else sees it.
  JIX_VARIABLE arg_scratch{};
  auto fast_element_copy = [&element](JIX_VPTR t) {
    t->type = element.type;
    t->flags = static_cast<UCHAR>(element.flags | JIX_VAR_TEMP);
    t->value = element.value;
  };
  if (!g_dispatch_fast) JIX_NEXT_INSTRUCTION;
  for (;;) {
    switch (static_cast<Opcode>(*pc)) {
      case OP_LVAR32:
      at_OP_LVAR32:
        *sp++ = reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + op_u32(pc, 4));
        pc += kLength<OP_LVAR32>;
        JIX_NEXT_INSTRUCTION;
      case OP_LVAR16:
      at_OP_LVAR16:
        *sp++ = reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + op_u16(pc, 2));
        pc += kLength<OP_LVAR16>;
        JIX_SKIP_PADDING();
        JIX_NEXT_INSTRUCTION;
      case OP_LVARX32:
      at_OP_LVARX32:
        *sp++ = frame_slot(f, op_u32(pc, 4));
        pc += kLength<OP_LVARX32>;
        JIX_NEXT_INSTRUCTION;
      case OP_LVARX16:
      at_OP_LVARX16:
        *sp++ = frame_slot(f, op_u16(pc, 2));
        pc += kLength<OP_LVARX16>;
        JIX_NEXT_INSTRUCTION;
      case OP_CVAR32:
      at_OP_CVAR32:
        *sp++ = common_variable(f, op_u32(pc, 4));
        pc += kLength<OP_CVAR32>;
        JIX_NEXT_INSTRUCTION;
      case OP_CVAR16:
      at_OP_CVAR16:
        *sp++ = common_variable(f, op_u16(pc, 2));
        pc += kLength<OP_CVAR16>;
        JIX_NEXT_INSTRUCTION;
      case OP_PARAM:
      at_OP_PARAM : {
        uint16_t i = op_u16(pc, 2);
        if (i >= f->n_args) internal("parameter index beyond the routine's parameters");
        *sp++ = f->args[i];
        pc += kLength<OP_PARAM>;
        JIX_SKIP_PADDING();
        JIX_NEXT_INSTRUCTION;
      }
      case OP_CONST:
      at_OP_CONST:
        *sp++ = reinterpret_cast<JIX_VPTR>(pc + 8);
        pc += kLength<OP_CONST>;
        JIX_NEXT_INSTRUCTION;
      // The operand already leads to the embedded variable itself (8 bytes
      // into the earlier OP_CONST), not to that instruction's start.
      case OP_CONSTREF:
      at_OP_CONSTREF:
        *sp++ = reinterpret_cast<JIX_VPTR>(pc + op_i32(pc, 4));
        pc += kLength<OP_CONSTREF>;
        JIX_NEXT_INSTRUCTION;
// The arithmetic and comparison operators on two scalars of the common
// numeric types. A result that the next instructions store into a local
// variable (s = s + i) goes there at once, without a temporary; so does a
// comparison that a conditional jump tests (if n lt 2 then ...), whose value
// is 0 or 1, true or false by either rule of truth.
#define JIX_FAST_BINARY(OP) \
  { \
    JIX_VPTR r = sp[-1], l = sp[-2]; \
    uint64_t v; \
    UCHAR type; \
    if (fast_binary<OP>(l, r, v, type)) [[likely]] { \
      /* The next instruction past its padding (a comparison's jump, a */ \
      /* call; a store follows without padding). */ \
      UCHAR *const next = skip_padding(pc + kLength<OP>); \
      if constexpr (OP >= OP_EQ && OP <= OP_GT) { \
        if (*next == OP_JUMPF || *next == OP_JUMPFL) { \
          give_back_if_temp(l); \
          give_back_if_temp(r); \
          sp -= 2; \
          const int32_t rel = v ? kLength<OP_JUMPF, OP_JUMPFL> : op_i32(next, 4); \
          pc = next + rel; \
          if (rel < 0) JIX_LOOP_POLL(); \
          /* A target can be padded (the part after THEN's statement). */ \
          if (*pc >= OP_NOP1 && *pc <= OP_NOP7 && pc != tag_end) pc += *pc - (OP_NOP1 - 1); \
          JIX_NEXT_INSTRUCTION; \
        } \
      } \
      if (pc[kLength<OP>] == OP_LVAR16 && pc[kLength<OP> + kLength<OP_LVAR16>] == OP_STORE) { \
        JIX_VPTR target = \
            reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + op_u16(pc + kLength<OP>, 2)); \
        if (plain_target(target)) { \
          give_back_if_temp(l); \
          give_back_if_temp(r); \
          fast_assign(target, v, type); \
          sp -= 2; \
          pc += kLength<OP> + kLength<OP_LVAR16> + kLength<OP_STORE>; \
          JIX_SKIP_PADDING(); \
          JIX_NEXT_INSTRUCTION; \
        } \
      } \
      /* The last argument of a call (fib(n - 1)) goes straight into the */ \
      /* parameter's slot by the usual call, else to the call in the */ \
      /* argument scratch, bound by value as a constant is. */ \
      if (*next == OP_CALL && op_u16(next, 8) != 0) { \
        give_back_if_temp(l); \
        give_back_if_temp(r); \
        fast_assign(&arg_scratch, v, type); \
        --sp; \
        pc = next; \
        goto call_computed; \
      } \
      sp[-2] = fast_result(l, r, v, type); \
      --sp; \
      pc = next; \
      JIX_NEXT_INSTRUCTION; \
    } \
    goto binary_general; \
  }
      case OP_ADD:
      at_OP_ADD:
        JIX_FAST_BINARY(OP_ADD)
      case OP_SUBTRACT:
      at_OP_SUBTRACT:
        JIX_FAST_BINARY(OP_SUBTRACT)
      case OP_MUL:
      at_OP_MUL:
        JIX_FAST_BINARY(OP_MUL)
      case OP_DIV:
      at_OP_DIV:
        JIX_FAST_BINARY(OP_DIV)
      case OP_MOD:
      at_OP_MOD:
        JIX_FAST_BINARY(OP_MOD)
      case OP_MIN:
      at_OP_MIN:
        JIX_FAST_BINARY(OP_MIN)
      case OP_MAX:
      at_OP_MAX:
        JIX_FAST_BINARY(OP_MAX)
      case OP_EQ:
      at_OP_EQ:
        JIX_FAST_BINARY(OP_EQ)
      case OP_NE:
      at_OP_NE:
        JIX_FAST_BINARY(OP_NE)
      case OP_LE:
      at_OP_LE:
        JIX_FAST_BINARY(OP_LE)
      case OP_LT:
      at_OP_LT:
        JIX_FAST_BINARY(OP_LT)
      case OP_GE:
      at_OP_GE:
        JIX_FAST_BINARY(OP_GE)
      case OP_GT:
      at_OP_GT:
        JIX_FAST_BINARY(OP_GT)
#undef JIX_FAST_BINARY
      case OP_POW:
      at_OP_POW:
      case OP_AND:
      at_OP_AND:
      case OP_OR:
      at_OP_OR:
      case OP_XOR:
      at_OP_XOR:
      case OP_MATMUL:
      at_OP_MATMUL:
      case OP_MATMUL2:
      at_OP_MATMUL2:
      binary_general : {
        if (sp[-1] == &element) [[unlikely]] {
          // An element the fast path left (an integer division by zero):
          // a temporary like any other.
          JIX_VPTR t = tmpvar_take();
          fast_element_copy(t);
          sp[-1] = t;
        }
        JIX_VPTR r = sp[-1], l = sp[-2];
        JIX_VPTR res = binary_call(*pc, l, r, true);  // l and r are freed just below
        --sp;
        sp[-1] = res;
        free_temp(l);
        free_temp(r);
        pc += kLength<OP_ADD, OP_SUBTRACT, OP_MUL, OP_DIV, OP_MIN, OP_MAX, OP_POW, OP_MOD, OP_AND, OP_OR, OP_XOR,
                      OP_EQ, OP_NE, OP_LE, OP_LT, OP_GE, OP_GT, OP_MATMUL, OP_MATMUL2>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_NEG:
      at_OP_NEG:
      case OP_NOT:
      at_OP_NOT:
      case OP_LNOT:
      at_OP_LNOT : {
        int uop = *pc == OP_NEG ? JIX_UOP_MINUSUNARY : *pc == OP_NOT ? JIX_UOP_NOT : JIX_UOP_TILDE;
        JIX_VPTR v = sp[-1];
        JIX_VPTR res =
            JIX_OperUnaryDispatch(1, &v, nullptr, nullptr, JIX_OperUnaryTypeMaps(uop), JIX_OperUnaryTable(uop));
        if (res != v) free_temp(v);
        sp[-1] = res;
        pc += kLength<OP_NEG, OP_NOT, OP_LNOT>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_STORE:
      at_OP_STORE : {
        JIX_VPTR target = sp[-1], value = sp[-2];
        if (fast_store(value, target)) [[likely]] {
          sp -= 2;
          pc += kLength<OP_STORE>;
          JIX_SKIP_PADDING();
          JIX_NEXT_INSTRUCTION;
        }
        goto store_general;
      }
      store_general : {
        JIX_VPTR target = sp[-1], value = sp[-2];
        sp -= 2;
        if (target->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) {
          free_temp(value);
          JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, target, MSG_LONGJMP);
        }
        JIX_VarCopy(value, target);
        pc += kLength<OP_STORE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_ROT:
      at_OP_ROT : {
        int n = op_u16(pc, 2);
        if (pc[1]) {
          JIX_VPTR t = sp[-1];
          std::memmove(sp - n, sp - n - 1, static_cast<size_t>(n) * sizeof(JIX_VPTR));
          sp[-n - 1] = t;
        } else {
          JIX_VPTR e = sp[-1 - n];
          std::memmove(sp - 1 - n, sp - n, static_cast<size_t>(n) * sizeof(JIX_VPTR));
          sp[-1] = e;
        }
        pc += kLength<OP_ROT>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_DUP:
      at_OP_DUP : {
        int n = op_u16(pc, 2);
        JIX_VPTR e = pc[1] ? sp[-1] : sp[-1 - n];
        if (e->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVarError(JIX_M_NOEXPR, e, MSG_LONGJMP);
        sp = place(sp, e, pc[1] != 0, n);
        pc += kLength<OP_DUP>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_POSTCOPY:
      at_OP_POSTCOPY : {
        int n = op_u16(pc, 2);
        sp = place(sp, value_before_step(sp[-1]), pc[1] != 0, n);
        pc += kLength<OP_POSTCOPY>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_JUMP:
      at_OP_JUMP : {
        int32_t rel = op_i32(pc, 4);
        if (rel > kLength<OP_FOREACHNEXT, OP_FOREACHKEYNEXT>) foreach_left(pc + rel);
        pc += rel;
        if (rel < 0) JIX_LOOP_POLL();
        JIX_NEXT_INSTRUCTION;
      }
      case OP_JUMPF:
      at_OP_JUMPF:
      case OP_JUMPFL:
      at_OP_JUMPFL : {
        JIX_VPTR v = sp[-1];
        if (fast_scalar(v)) [[likely]] {
          --sp;
          const bool t = fast_truth(v, *pc == OP_JUMPFL);
          give_back_if_temp(v);
          const int32_t rel = t ? kLength<OP_JUMPF, OP_JUMPFL> : op_i32(pc, 4);
          pc += rel;
          if (rel < 0) JIX_LOOP_POLL();
          JIX_NEXT_INSTRUCTION;
        }
        goto jumpf_general;
      }
      jumpf_general : {
        JIX_VPTR v = *--sp;
        int kind = JIX_VAR_ISTRUE_ARR_1ELT | JIX_VAR_ISTRUE_UNDEF_ERR | (*pc == OP_JUMPFL ? JIX_VAR_ISTRUE_INT : 0);
        int t = JIX_VarIsTrue(v, kind);
        free_temp(v);
        const int32_t rel = t ? kLength<OP_JUMPF, OP_JUMPFL> : op_i32(pc, 4);
        pc += rel;
        if (rel < 0) JIX_LOOP_POLL();
        JIX_NEXT_INSTRUCTION;
      }
      case OP_ANDTHEN:
      at_OP_ANDTHEN:
      case OP_ORELSE:
      at_OP_ORELSE : {
        JIX_VPTR v = *--sp;
        int t = JIX_VarIsTrue(v, JIX_VAR_ISTRUE_ARR_1ELT | JIX_VAR_ISTRUE_UNDEF_ERR | JIX_VAR_ISTRUE_INT);
        free_temp(v);
        bool and_then = *pc == OP_ANDTHEN;
        if ((and_then && !t) || (!and_then && t)) {
          *sp++ = JIX_GettmpByte(t ? 1 : 0);
          pc += op_i32(pc, 4);
        } else {
          pc += kLength<OP_ANDTHEN, OP_ORELSE>;
        }
        JIX_NEXT_INSTRUCTION;
      }
      case OP_TRUTH:
      at_OP_TRUTH : {
        JIX_VPTR v = sp[-1];
        int t = JIX_VarIsTrue(v, JIX_VAR_ISTRUE_ARR_1ELT | JIX_VAR_ISTRUE_UNDEF_ERR | JIX_VAR_ISTRUE_INT);
        free_temp(v);
        sp[-1] = JIX_GettmpByte(t ? 1 : 0);
        pc += kLength<OP_TRUTH>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_LINEBRK:
      at_OP_LINEBRK:
      case OP_SRCLINEBRK:
      at_OP_SRCLINEBRK : {
        f->stmt_start = pc;
        int32_t at = static_cast<int32_t>(pc - f->routine->code);
        // The length before the marker can change form (a ONCE breakpoint
        // that fires is deleted, restoring the plain marker).
        const int length = *pc == OP_LINEBRK ? kLength<OP_LINEBRK, OP_LINE> : kLength<OP_SRCLINEBRK, OP_SRCLINE>;
        JIX_VPTR *const top = sp;  // captured by value: sp stays in a register
        bool stop = debug_breakpoint_reached(f->routine, at,
                                             [top](JIX_VPTR cond) { return execute_text(cond, top, true, true); });
        f->stmt_start = pc;  // the condition ran as a statement of this frame
        if (stop) {
          f->resume = pc + length;
          pc[1] |= 1;
          debug_step_request(StepMode::None, 0, nullptr);
          set_interp_state(kInterpRunning);
          JIX_Traceback("Breakpoint at:", 4);
          return f->resume;
        }
        if (length == 4) goto at_OP_LINE;
        goto at_OP_SRCLINE;
      }
// A statement start of `length` bytes: marks the statement, does the duties
// of a statement start when one is pending, and at the main level reports
// and frees the temporaries an earlier statement left behind.
#define JIX_STATEMENT_START(length) \
  { \
    pc[1] |= 1; \
    f->stmt_start = pc; \
    if (*g_except_level == 2) [[unlikely]] \
      JIX_ExceptCheckFPE(1, 1, 1, kExceptAllBits); \
    if (JIX_ATTENTION()) [[unlikely]] { \
      shm_raise_if_cut(); \
      const bool due = timers_pending(); \
      if (due) JIX_AsyncTimerInvokeCallbacks(); \
      JIX_STOP_IF_INTERRUPTED(); \
      if (interp_state() == kInterpTrace) JIX_DebugReportPosition(); \
      if (interp_state() == kInterpStep && debug_step_stops_here(f)) { \
        set_interp_state(kInterpRunning); \
        f->resume = pc + (length); \
        JIX_Traceback("Stepped to:", 4); \
        return pc; \
      } \
    } \
    /* (Only the main level has no caller.) */ \
    if (!f->caller) [[unlikely]] { \
      if (sp == f->stack_base && !tmpvar_level_empty() && f == main_frame() && \
          JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP) > 0) [[unlikely]] { \
        JIX_Message(JIX_M_TMPCLEANUP, MSG_RET); \
        JIX_TmpvarControl(JIX_TMPVAR_CTL_HELPFREE); \
      } \
      if (widget_deferred_destroy_pending()) [[unlikely]] \
        JIX_WidgetProcessDeferredDestroy(); \
    } \
    pc += (length); \
    JIX_NEXT_INSTRUCTION; \
  }
      case OP_LINE:
      at_OP_LINE:
        JIX_STATEMENT_START(kLength<OP_LINE>)
      case OP_SRCLINE:
      at_OP_SRCLINE:
        JIX_STATEMENT_START(kLength<OP_SRCLINE>)
      case OP_FOR:
      at_OP_FOR:
      case OP_FORSTEP:
      at_OP_FORSTEP : {
        bool step = *pc == OP_FORSTEP;
        int k = step ? 4 : 3;
        JIX_VPTR *a = sp - k;
        sp -= k;
        bool enter;
        try {
          enter = for_enter(f, pc, a[0], a[1], a[2], step ? a[3] : nullptr);
        } catch (...) {
          free_temp(a[0]);  // the start, when it was not moved
          free_temp(a[2]);
          if (step) free_temp(a[3]);
          throw;
        }
        free_temp(a[2]);
        if (step) free_temp(a[3]);
        if (enter) {
          pc += step ? kLength<OP_FORSTEP> : kLength<OP_FOR>;
        } else {
          UCHAR *next = pc + op_i32(pc, 4);
          pc = next + kLength<OP_FORNEXT, OP_FORSTEPNEXT>;
        }
        JIX_NEXT_INSTRUCTION;
      }
// The loop step by stepper (for_next, or for_step alone on the general
// path): back to the loop body, or past the loop.
#define JIX_FOR_NEXT(stepper) \
  { \
    UCHAR *rec = pc + op_i32(pc, 4); \
    bool step = *pc == OP_FORSTEPNEXT; \
    if (stepper(for_var(f, rec), rec, step)) [[likely]] { \
      pc = rec + (step ? kLength<OP_FORSTEP> : kLength<OP_FOR>); \
      JIX_LOOP_POLL(); \
    } else { \
      pc += kLength<OP_FORNEXT, OP_FORSTEPNEXT>; \
    } \
    JIX_NEXT_INSTRUCTION; \
  }
      case OP_FORNEXT:
      at_OP_FORNEXT:
      case OP_FORSTEPNEXT:
      at_OP_FORSTEPNEXT : {
        // The usual step, and then the body by the loop's plan
        // (compiler/interp/loop_plan.hpp) when it has one and enough iterations
        // are left to make checking it worth while.
        UCHAR *rec = pc + op_i32(pc, 4);
        const bool step = *pc == OP_FORSTEPNEXT;
        JIX_VPTR var = for_var(f, rec);
        if (!for_next(var, rec, step)) [[unlikely]] {
          pc += kLength<OP_FORNEXT, OP_FORSTEPNEXT>;
          JIX_NEXT_INSTRUCTION;
        }
        UCHAR *const next = pc;
        pc = rec + (step ? kLength<OP_FORSTEP> : kLength<OP_FOR>);
        JIX_LOOP_POLL();
        if (rec[2] != kLoopPlanNever && *g_except_level != 2 && for_many_left(var, rec, step)) [[unlikely]] {
          const LoopPlanExit done = loop_plan_run(f, rec, next, var);
          if (done.pc) {
            pc = done.pc;
            if (done.poll) JIX_LOOP_POLL();
          }
        }
        JIX_NEXT_INSTRUCTION;
      }
      fornext_general:
        JIX_FOR_NEXT(for_step)
#undef JIX_FOR_NEXT
      case OP_FOREACH:
      at_OP_FOREACH:
      case OP_FOREACHKEY:
      at_OP_FOREACHKEY : {
        bool key = *pc == OP_FOREACHKEY;
        int k = key ? 3 : 2;
        JIX_VPTR *a = sp - k;
        sp -= k;
        if (foreach_enter(f, pc, a[0], a[1], key ? a[2] : nullptr))
          pc += kLength<OP_FOREACH, OP_FOREACHKEY>;
        else
          pc += op_i32(pc, 4) + kLength<OP_FOREACHNEXT, OP_FOREACHKEYNEXT>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_FOREACHNEXT:
      at_OP_FOREACHNEXT:
      case OP_FOREACHKEYNEXT:
      at_OP_FOREACHKEYNEXT : {
        UCHAR *rec = pc + op_i32(pc, 4);
        if (foreach_step(f, rec, *pc == OP_FOREACHKEYNEXT)) {
          pc = rec + 64;
          JIX_LOOP_POLL();
        } else {
          pc += kLength<OP_FOREACHNEXT, OP_FOREACHKEYNEXT>;
        }
        JIX_NEXT_INSTRUCTION;
      }
      case OP_CASETEST:
      at_OP_CASETEST : {
        JIX_VPTR label = sp[-1], sel = sp[-2];
        --sp;
        JIX_VPTR eq = JIX_OperBinaryCall(JIX_BINOP_EQ, sel, label);
        free_temp(label);
        int t = JIX_VarIsTrue(eq, JIX_VAR_ISTRUE_ARR_1ELT | JIX_VAR_ISTRUE_INT);
        JIX_Deltmp(eq);
        if (t) {
          --sp;
          free_temp(sel);
          pc += kLength<OP_CASETEST>;
        } else {
          pc += op_i32(pc, 4);
        }
        JIX_NEXT_INSTRUCTION;
      }
      case OP_NOCASE:
      at_OP_NOCASE:
        free_temp(*--sp);
        JIX_Message(JIX_M_NOCASEMATCH, MSG_LONGJMP);
        JIX_NEXT_INSTRUCTION;
      case OP_POP:
      at_OP_POP:
      case OP_ENDSWITCH:
      at_OP_ENDSWITCH:
        free_temp(*--sp);
        pc += kLength<OP_POP, OP_ENDSWITCH>;
        JIX_NEXT_INSTRUCTION;
      case OP_CONCAT:
      at_OP_CONCAT : {
        int n = op_u16(pc, 2);
        JIX_VPTR res = JIX_OperConcat(n, sp - n, pc[1]);
        for (int i = 0; i < n; ++i) free_temp(sp[-n + i]);
        sp -= n;
        *sp++ = res;
        pc += kLength<OP_CONCAT>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_INDEX:
      at_OP_INDEX : {
        // a[i]: one scalar subscript of a plain numeric array. The element
        // is the right operand of the operator that follows (s + a[i]): it
        // goes in the activation's element variable, which the operator's
        // fast path reads and forgets, instead of a temporary (its general
        // path makes the temporary).
        JIX_VPTR v = sp[-1], s = sp[-2];
        JIX_MEMINT e;
        if (pc[2] == 1 && op_u32(pc, 4) == 0 && fast_element(v, s, e)) [[likely]] {
          sp -= 2;
          if (pc[1])
            give_back_if_temp(s);  // popped
          else
            ++sp;
          if (pc[1] && kFastOperator[pc[kLength<OP_INDEX>]]) {
            fast_element_into(&element, v, e, 0);
            *sp++ = &element;
          } else {
            JIX_VPTR res = tmpvar_take();
            fast_element_into(res, v, e, JIX_VAR_TEMP);
            *sp++ = res;
          }
          free_temp(v);
          pc += kLength<OP_INDEX>;
          JIX_NEXT_INSTRUCTION;
        }
        goto index_general;
      }
      case OP_SYSVINDEX:
      at_OP_SYSVINDEX:
      case OP_INDEXREF:
      at_OP_INDEXREF:
      case OP_SYSVINDEXREF:
      at_OP_SYSVINDEXREF:
      index_general : {
        // The ...REF forms load the left operand of a compound assignment:
        // its right-hand value lies above the subscripts and stays on top.
        bool sysv = *pc == OP_SYSVINDEX || *pc == OP_SYSVINDEXREF;
        int above = *pc == OP_INDEXREF || *pc == OP_SYSVINDEXREF ? 1 : 0;
        bool pop = pc[1] != 0;
        int n = pc[sysv ? 3 : 2];
        uint32_t kinds = op_u32(pc, 4);
        JIX_VPTR v = sysv ? JIX_SysvarGet(sysvar_operand(pc, 2)) : *--sp;
        JIX_VPTR res;
        try {
          res = subscript_fetch(v, sp - 1 - above, n, kinds, pop);
        } catch (...) {
          free_temp(v);  // the errors come before the value is freed
          throw;
        }
        if (pop) {
          int k = JIX_SubscriptValueCount(n, kinds);
          std::memmove(sp - above - k, sp - above, static_cast<size_t>(above) * sizeof(JIX_VPTR));
          sp -= k;
        }
        *sp++ = res;
        pc += sysv ? kLength<OP_SYSVINDEX, OP_SYSVINDEXREF> : kLength<OP_INDEX, OP_INDEXREF>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_INDEXSTORE:
      at_OP_INDEXSTORE : {
        // a[i] = v: one scalar subscript of a plain numeric array, a scalar
        // value.
        JIX_VPTR target = sp[-1], value = sp[-2], s = sp[-3];
        if (pc[2] == 1 && op_u32(pc, 4) == 0 && fast_element_store(target, s, value)) [[likely]] {
          give_back_if_temp(value);
          sp -= 2;
          if (pc[1]) {
            give_back_if_temp(s);
            --sp;
          }
          pc += kLength<OP_INDEXSTORE>;
          JIX_NEXT_INSTRUCTION;
        }
        goto indexstore_general;
      }
      indexstore_general : {
        bool pop = pc[1] != 0;
        int n = pc[2];
        uint32_t kinds = op_u32(pc, 4);
        JIX_VPTR target = sp[-1], value = sp[-2];
        sp -= 2;
        if (target->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) {
          free_temp(value);
          JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, target, MSG_LONGJMP);
        }
        subscript_store(target, value, sp - 1, n, kinds, pop);
        if (pop) sp -= JIX_SubscriptValueCount(n, kinds);
        pc += kLength<OP_INDEXSTORE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_INDEXINC:
      at_OP_INDEXINC:
      case OP_INDEXDEC:
      at_OP_INDEXDEC : {
        // a[s]++: the subscripts become element indices, which are then
        // stepped in place (an index named twice is stepped twice).
        bool pop = pc[1] != 0;
        int n = pc[2];
        uint32_t kinds = op_u32(pc, 4);
        JIX_VPTR target = *--sp;
        if (target->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))
          JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, target, MSG_LONGJMP);
        subscript_step(target, sp - 1, n, kinds, pop, *pc == OP_INDEXINC);
        if (pop) sp -= JIX_SubscriptValueCount(n, kinds);
        pc += kLength<OP_INDEXINC, OP_INDEXDEC>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_SYSV:
      at_OP_SYSV:
        *sp++ = JIX_SysvarGet(sysvar_operand(pc, 1));
        pc += kLength<OP_SYSV>;
        JIX_NEXT_INSTRUCTION;
      case OP_SYSVSTORE:
      at_OP_SYSVSTORE : {
        JIX_SYSVAR *sv = sysvar_operand(pc, 1);
        sysvar_store(sv, *--sp);
        pc += kLength<OP_SYSVSTORE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_SYSVINDEXSTORE:
      at_OP_SYSVINDEXSTORE : {
        // The elements are stored into a copy of the whole value, which is
        // then assigned back, so the variable's own checks and actions apply.
        bool pop = pc[1] != 0;
        int n = pc[3];
        uint32_t kinds = op_u32(pc, 4);
        JIX_SYSVAR *sv = sysvar_operand(pc, 2);
        JIX_VPTR value = *--sp;
        JIX_VPTR whole = nullptr;
        JIX_VPTR index = nullptr;
        try {
          whole = JIX_SysvarGet(sv);
          if (!(whole->flags & JIX_VAR_ARRAY)) JIX_MessageVarError(JIX_M_NOTARRAY, whole, MSG_LONGJMP);
          int consumed = 0;
          // One element named: the value goes there as a block; else
          // through element indices (none when a subscript is null).
          bool stored = all_scalar_subscripts(sp - 1, n, kinds);
          if (stored)
            subscript_assign_scalars(whole, value, sp - 1, n, pop ? &consumed : nullptr);
          else
            index = JIX_SubscriptGeneral(whole, sp - 1, n, static_cast<int>(kinds), pop ? &consumed : nullptr, 0);
          if (pop) sp -= JIX_SubscriptValueCount(n, kinds);
          if (index) {
            JIX_VPTR v = value;  // the assignment takes the value
            value = nullptr;
            JIX_SubscriptAssign(whole, index, v, 0);
            JIX_Deltmp(index);
            index = nullptr;
            stored = true;
          }
          if (stored) {
            JIX_VPTR w = whole;  // the store frees the copy
            whole = nullptr;
            sysvar_store(sv, w);
          }
          if (whole) JIX_Deltmp(whole);
          whole = nullptr;
        } catch (...) {
          if (index) JIX_Deltmp(index);
          if (whole) JIX_Deltmp(whole);
          if (value) free_temp(value);
          throw;
        }
        if (value) free_temp(value);
        pc += kLength<OP_SYSVINDEXSTORE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_REFBASE:
      at_OP_REFBASE : {
        if (pc == tag_end) {
          pc += kLength<OP_REFBASE>;
          JIX_NEXT_INSTRUCTION;
        }
        JIX_VPTR base = *--sp;
        struct_ref_begin_on_value(base);
        pc += kLength<OP_REFBASE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_INDEXREFBASE:
      at_OP_INDEXREFBASE : {
        bool pop = pc[1] != 0;
        int n = pc[2];
        uint32_t kinds = op_u32(pc, 4);
        JIX_VPTR base = *--sp;
        int used = 0;
        if (base->type != JIX_TYP_STRUCT && base->type != JIX_TYP_OBJREF && base->type != JIX_TYP_UNDEF) {
          // No tags: the tag step names a variable attribute of the elements.
          struct_ref_begin_on_value(subscript_fetch(base, sp - 1, n, kinds, pop));
          used = JIX_SubscriptValueCount(n, kinds);
        } else {
          JIX_StructRefBegin(base, n, kinds, nullptr, sp - 1, &used, 0);
        }
        if (pop) sp -= used;
        pc += kLength<OP_INDEXREFBASE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_SYSVREFBASE:
      at_OP_SYSVREFBASE:
      case OP_SYSVINDEXREFBASE:
      at_OP_SYSVINDEXREFBASE : {
        // A variable that lives in a record is reached in place; a computed
        // one is read into a temporary and cannot be changed through the
        // reference.
        bool indexed = *pc == OP_SYSVINDEXREFBASE;
        JIX_SYSVAR *sv = sysvar_operand(pc, indexed ? 2 : 1);
        sysvar_before_read(sv);
        bool pop = indexed && pc[1] != 0;
        int n = indexed ? pc[3] : 0;
        uint32_t kinds = indexed ? op_u32(pc, 4) : 0;
        JIX_VPTR base = &sv->template_var;
        if (base->type != JIX_TYP_STRUCT) {
          // No tags: the tag step names a variable attribute of the value.
          JIX_VPTR v = JIX_SysvarGet(sv);
          struct_ref_begin_on_value(indexed ? subscript_fetch(v, sp - 1, n, kinds, pop) : v);
          if (pop) sp -= JIX_SubscriptValueCount(n, kinds);
          pc += kLength<OP_SYSVREFBASE, OP_SYSVINDEXREFBASE>;
          JIX_NEXT_INSTRUCTION;
        }
        auto *data = static_cast<UCHAR *>(sv->data);
        int store_error = (sv->template_var.flags & JIX_VAR_READONLY) ? JIX_M_SYSV_NOWRT : 0;
        if (!data || sv->set) {
          base = JIX_SysvarGet(sv);
          data = nullptr;
          store_error = JIX_M_SYSV_NOWRT;
        }
        int used = 0;
        JIX_StructRefBegin(base, n, kinds, data, sp - 1, &used, store_error);
        if (pop) sp -= used;
        pc += kLength<OP_SYSVREFBASE, OP_SYSVINDEXREFBASE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_TAG:
      at_OP_TAG:
      case OP_TAGINDEX:
      at_OP_TAGINDEX : {
        bool indexed = *pc == OP_TAGINDEX;
        auto *tag = static_cast<JIX_IDENT *>(op_ptr(pc, indexed ? 16 : 8));
        int used = 0;
        JIX_StructRefTag(tag, indexed ? pc[1] : 0, indexed ? op_u32(pc, 4) : 0, sp - 1, &used);
        sp -= used;
        pc += indexed ? kLength<OP_TAGINDEX> : kLength<OP_TAG>;
        tag_end = pc;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_REFFETCH:
      at_OP_REFFETCH : {
        JIX_VPTR v = JIX_StructRefFetch(1, pc[1]);
        *sp++ = v;
        pc += kLength<OP_REFFETCH>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_REFSTORE:
      at_OP_REFSTORE:
        JIX_StructRefStore(*--sp, pc[1]);
        pc += kLength<OP_REFSTORE>;
        JIX_NEXT_INSTRUCTION;
      case OP_REFINC:
      at_OP_REFINC:
      case OP_REFDEC:
      at_OP_REFDEC:
        JIX_StructRefIncrement(pc[1], *pc == OP_REFINC);
        pc += kLength<OP_REFINC, OP_REFDEC>;
        JIX_NEXT_INSTRUCTION;
      case OP_STRUCT:
      at_OP_STRUCT : {
        bool is_class = pc[1] != 0;
        int n_entries = op_u16(pc, 2);
        int n_values = op_u16(pc, 4);
        auto *name = static_cast<JIX_IDENT *>(op_ptr(pc, 8));
        auto **entries = reinterpret_cast<JIX_IDENT **>(pc + kStructHead);
        int n_items = n_entries;
        if (is_class && n_items > 0) {
          ++entries;  // the class name comes first
          --n_items;
        }
        JIX_VPTR res = JIX_StructBuild(sp - 1, n_items, name, is_class ? 1 : 0, n_items ? entries : nullptr,
                                       n_entries == 0 ? n_values : 0);
        sp -= n_values;
        *sp++ = res;
        pc += kStructHead + 8 * n_entries;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_DEREF:
      at_OP_DEREF : {
        JIX_VPTR p = sp[-1];
        JIX_HEAPVAR *hv = deref_heapvar(p);
        JIX_VPTR target = &hv->var;
        if (p->flags & JIX_VAR_TEMP) {
          // A temporary pointer (an element of a pointer array, a function's
          // result) that holds the last reference to the heap variable: take
          // the value before the temporary goes. While other references keep
          // the heap variable, it is the target itself, so that it can be
          // stored into (*p[i] = value).
          if (JIX_HeapRefCount_IsEnabled() && hv->refcount <= 1) {
            JIX_VPTR copy = JIX_Gettmp();
            if (target->type != JIX_TYP_UNDEF) JIX_VarCopy_strip(target, copy, 0);
            copy->flags |= JIX_VAR_TEMP;
            target = copy;
          }
          JIX_Deltmp(p);
        }
        sp[-1] = target;
        pc += kLength<OP_DEREF>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_RANGE:
      at_OP_RANGE : {
        int n = op_u16(pc, 2);
        JIX_VPTR res = JIX_MakeRangeArray(n, sp - n);
        for (int i = 0; i < n; ++i) free_temp(sp[-n + i]);
        sp -= n;
        *sp++ = res;
        pc += kLength<OP_RANGE>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_INC:
      at_OP_INC:
      case OP_DEC:
      at_OP_DEC:
      case OP_INCTOP:
      at_OP_INCTOP:
      case OP_DECTOP:
      at_OP_DECTOP : {
        bool up = *pc == OP_INC || *pc == OP_INCTOP;
        bool keep = *pc == OP_INCTOP || *pc == OP_DECTOP;
        JIX_VPTR v = sp[-1];
        if (!keep) --sp;
        if (v->flags & JIX_VAR_READONLY) JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, v, MSG_LONGJMP);
        increment_value(v, up);
        if (!keep) free_temp(v);
        pc += kLength<OP_INC, OP_DEC, OP_INCTOP, OP_DECTOP>;
        JIX_NEXT_INSTRUCTION;
      }
// Where the callee of the usual call at pc starts: its stack at the
// arguments (site's count of them, the computed one included), its code
// read through the call's own routine pointer.
#define JIX_CALL_ENTRY() \
  do { \
    sp -= static_cast<int>(site >> 32); \
    pc = static_cast<PROBLK *>(op_ptr(pc, 16))->code; \
  } while (0)
      case OP_CALL:
      at_OP_CALL : {
        // The usual call: a compiled user routine with positional arguments
        // only (fewer than 64 of them), each bound straight into the new
        // frame. The flags, the argument count and the keyword map's length
        // are tested as one word.
        uint64_t site;
        std::memcpy(&site, pc + 4, sizeof site);
        if (!(site & kCallNotUsual)) [[likely]] {
          if (JIX_FRAME *callee = usual_call(pc, sp, f, site)) [[likely]] {
            f = callee;
            JIX_CALL_ENTRY();
            goto call_entered;
          }
        }
        goto call_general;
      }
      call_computed : {
        // A call whose last argument an operator has just computed into the
        // argument scratch (not on the stack yet).
        uint64_t site;
        std::memcpy(&site, pc + 4, sizeof site);
        if (!(site & kCallNotUsual)) [[likely]] {
          if (JIX_FRAME *callee = usual_call<true>(pc, sp, f, site, &arg_scratch)) [[likely]] {
            f = callee;
            JIX_CALL_ENTRY();
            goto call_entered;
          }
        }
        arg_scratch.flags = JIX_VAR_READONLY;
        sp[-1] = &arg_scratch;
        goto call_general;
      }
      call_entered : {
        // The usual call has made f current, sp and pc its own.
        // A routine's code opens with the marker of its header line and then
        // its first statement's: with no duty pending, the first would do
        // nothing the second does not redo, and the second only marks its
        // statement (a called frame is not the main level's).
        if (pc[0] == OP_SRCLINE && pc[kLength<OP_SRCLINE>] == OP_LINE && !JIX_ATTENTION()) {
          pc[1] |= 1;
          pc += kLength<OP_SRCLINE>;
          if (*g_except_level != 2) [[likely]] {
            pc[1] |= 1;
            f->stmt_start = pc;
            pc += kLength<OP_LINE>;
          }
        }
        JIX_NEXT_INSTRUCTION;
      }
      call_general : {
        // The general path sees the argument scratch as a temporary of its own.
        if (sp[-1] == &arg_scratch) [[unlikely]] {
          JIX_VPTR t = tmpvar_take();
          t->type = arg_scratch.type;
          t->flags = JIX_VAR_TEMP;
          t->value = arg_scratch.value;
          sp[-1] = t;
        }
        const Step to = call_general_path(pc, sp, f);
        f = current_frame();
        pc = to.pc;
        sp = to.sp;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_RETURN:
      at_OP_RETURN:
      case OP_RETEND:
      at_OP_RETEND : {
        // The usual return: a function's plain value to the compiled code of
        // this activation that called it, from a frame that holds nothing
        // but its slots and temporaries. The value goes into a temporary of
        // the caller's level (or is the temporary already), or straight into
        // the caller's local variable when the caller stores it there (tested
        // once the frame is gone, as the general path tests it). Only the
        // usual call makes such a frame (its result wanted as 2: a function
        // called for its value, so never from the main level; whatever ties
        // more to the frame takes the mark away, frame_leave_usual_return).
        // Keyword levels that a built-in routine left are released by the
        // general path. (With the fast paths off, the dispatch goes to the
        // general path.)
        if (*pc == OP_RETURN && f->result_wanted == 2 && kw_pending_levels() <= f->kw_depth && plain_scalar(sp[-1]))
            [[likely]] {
          JIX_VPTR v = *--sp;
          JIX_FRAME *const caller = f->caller;
          UCHAR *const back = f->return_pc;
          JIX_VPTR *const base = caller->stack_base + f->return_depth;
          // The value's record is read before the frame goes (it can be a
          // slot of the frame): its type and flags as one word.
          static_assert(offsetof(JIX_VARIABLE, flags) == 1 && offsetof(JIX_VARIABLE, value) == 8);
          uint16_t type_flags;
          std::memcpy(&type_flags, v, sizeof type_flags);
          const JIX_ALLTYPES value = v->value;
          const bool temp = type_flags & (JIX_VAR_TEMP << 8);
          // (What routines take through _REF_EXTRA is theirs: a frame of the
          // usual call holds none, and the frames that did were forgotten
          // as they returned or were unwound.)
          frame_pop_usual(f, temp ? tmpvar_node(v) : nullptr);
          f = caller;
          sp = base;
          if (back[0] == OP_LVAR16 && back[kLength<OP_LVAR16>] == OP_STORE) {
            JIX_VPTR target = reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + op_u16(back, 2));
            if (plain_target(target)) {
              if (temp) tmpvar_give_back(v);
              // The type, the flags without the read-only and temporary
              // marks, the second flag byte and the padding zero.
              const uint64_t head = type_flags & ~(uint64_t{JIX_VAR_READONLY | JIX_VAR_TEMP} << 8);
              std::memcpy(target, &head, sizeof head);
              target->value = value;
              pc = back + kLength<OP_LVAR16> + kLength<OP_STORE>;
              JIX_SKIP_PADDING();
              JIX_NEXT_INSTRUCTION;
            }
          }
          if (kFastOperator[back[0]]) {
            // The right operand of the operator that follows (fib(n - 1) +
            // fib(n - 2)): the value goes in the element variable, which
            // the operator's fast path reads and forgets, as a subscript's
            // element does (its general path makes the temporary).
            if (temp) tmpvar_give_back(v);
            const uint64_t head = type_flags & ~(uint64_t{JIX_VAR_READONLY | JIX_VAR_TEMP} << 8);
            std::memcpy(&element, &head, sizeof head);
            element.value = value;
            *sp++ = &element;
            pc = back;
            JIX_NEXT_INSTRUCTION;
          }
          JIX_VPTR result = v;
          if (!temp) {
            result = tmpvar_take();
            result->type = static_cast<UCHAR>(type_flags);
            result->flags = static_cast<UCHAR>(((type_flags >> 8) & ~JIX_VAR_READONLY) | JIX_VAR_TEMP);
            result->value = value;
          }
          *sp++ = result;
          pc = back;
          JIX_NEXT_INSTRUCTION;
        }
        goto return_general;
      }
      return_general : {
        const Step to = return_general_path(pc, sp, f, first);
        if (!to.sp) return to.pc;
        f = current_frame();
        pc = to.pc;
        sp = to.sp;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_RETALL:
      at_OP_RETALL:
        JIX_InterpUnwindTo(nullptr);
        return pc;
      case OP_ONIOERROR:
      at_OP_ONIOERROR : {
        int32_t rel = op_i32(pc, 4);
        f->ioerror_target = rel ? reinterpret_cast<uint64_t>(pc + rel) : 0;
        pc += kLength<OP_ONIOERROR>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_STOP:
      at_OP_STOP : {
        int n = op_u16(pc, 2);
        if (n) {
          // The values are printed as by PRINT (which frees them) before
          // the stop is reported.
          sp -= n;
          print_values(sp, n);
        }
        f->resume = pc + kLength<OP_STOP>;
        JIX_Traceback("Stop encountered:", 4);
        return pc + kLength<OP_STOP>;
      }
      case OP_NOP1:
      at_OP_NOP1:
      case OP_NOP2:
      at_OP_NOP2:
      case OP_NOP3:
      at_OP_NOP3:
      case OP_NOP4:
      at_OP_NOP4:
      case OP_NOP5:
      at_OP_NOP5:
      case OP_NOP6:
      at_OP_NOP6:
      case OP_NOP7:
      at_OP_NOP7:
      case OP_NOPN:
      at_OP_NOPN : {
        bool after_tag = pc == tag_end;
        pc += instruction_size(pc);
        if (after_tag) tag_end = pc;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_EXECUTE:
      at_OP_EXECUTE:
      case OP_EXECUTEN:
      at_OP_EXECUTEN : {
        // EXECUTE(text [, quiet_compile [, quiet_run]]).
        int n = *pc == OP_EXECUTE ? 1 : op_u16(pc, 2);
        if (n < 1 || n > 3) internal("BAD EXECUTE2 opcode parameter");
        JIX_VPTR *args = sp - n;
        int ok;
        try {
          ok = execute_text(args[0], sp, n > 1 && quiet_argument(args[1]), n > 2 && quiet_argument(args[2]));
        } catch (...) {
          for (int i = 0; i < n; ++i) free_temp(args[i]);
          throw;
        }
        for (int i = 0; i < n; ++i) free_temp(args[i]);
        sp = args;
        *sp++ = JIX_GettmpInt(static_cast<JIX_INT>(ok));
        pc += *pc == OP_EXECUTE ? kLength<OP_EXECUTE> : kLength<OP_EXECUTEN>;
        JIX_NEXT_INSTRUCTION;
      }
      case OP_END:
      at_OP_END:
        shm_raise_if_cut();
        return pc;
      default:
      at_other:
        not_available(*pc);
    }
  }
}
#undef JIX_NEXT_INSTRUCTION
#undef JIX_LOOP_POLL
#undef JIX_ATTENTION
#undef JIX_SKIP_PADDING
#undef JIX_STOP_IF_INTERRUPTED

}  // namespace jix

namespace jix {
namespace {

// Runs one activation from pc in the current frame, resuming at CATCH and
// ON_IOERROR targets; errors that no frame of the activation takes go on.
UCHAR *activation(UCHAR *pc, JIX_FRAME *first, JIX_VPTR *sp) {
  const int ref_levels = struct_ref_level_count();
  for (;;) {
    try {
      return run(pc, sp, first);
    } catch (MessageUnwind &u) {
      // Structure references the error left open are abandoned.
      struct_ref_level_count() = ref_levels;
      TrapResume at{};
      bool resumed = trap_resolve(u, first, at);
      release_held_of_gone_frames();
      ref_extra_release_gone();
      if (!resumed) throw;
      if (!at.pc) return at.frame->resume;
      pc = at.pc;
      sp = at.frame->stack_base + at.depth;
    } catch (const StatementEnd &) {
      struct_ref_level_count() = ref_levels;
      traps_statement_ended();
      release_held_of_gone_frames();
      ref_extra_release_gone();
      return nullptr;
    } catch (const BuiltinInterrupted &) {
      // As at a statement start, but at the statement the routine was
      // called in, which resumes from its start.
      struct_ref_level_count() = ref_levels;
      UCHAR *resume = traps_builtin_interrupted();
      release_held_of_gone_frames();
      ref_extra_release_gone();
      JIX_BailOut(0);
      set_interp_state(kInterpRunning);
      JIX_Traceback("Interrupted at:", 4);
      return resume;
    }
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

namespace jix {
namespace {

// The variables of the active frames, the values FOREACH loops hold, the
// COMMON blocks and the system variables are roots of the garbage
// collector: what they reference is in use.
void offer_interpreter_roots() {
  static bool offered = false;
  if (offered) return;
  heap_add_root_source([](HeapRootVisit visit) {
    for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
      for (int32_t i = 0; i < f->n_vars; ++i) visit(&f->vars[i]);
      for (int32_t i = 0; i < f->n_alt; ++i) visit(&f->alt_locals[i]);
    }
    for (const HeldValue &h : g_held) visit(h.value);
    JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::CommonBlocks), &visit,
                          [](JIX_IDENT *, void *value, void *data) -> int {
                            auto *b = static_cast<JIX_COMMON_BLOCK *>(value);
                            HeapRootVisit v = *static_cast<HeapRootVisit *>(data);
                            for (int32_t i = 0; i < b->n_vars; ++i) v(&b->vars[i]);
                            return 1;
                          });
    JIX_SysvarTraverse(
        [](JIX_IDENT *, JIX_VPTR v, void *, void *data) -> int {
          (*static_cast<HeapRootVisit *>(data))(v);
          return 1;
        },
        &visit);
  });
  offered = true;
}

}  // namespace
}  // namespace jix

extern "C" {

UCHAR *interpreter(UCHAR *code, int interactive, UCHAR *callback_code) {
  native_reentry_check();
  frames_init();
  offer_interpreter_roots();
  traps_install_hooks();
  JIX_FRAME *f = current_frame();
  f->typed = interactive ? 1 : 0;
  if (interp_state() != 5 && interp_state() != 6)
    set_interp_state(debug_step_pending() ? kInterpStep : kInterpRunning);
  UCHAR *stop = activation(callback_code ? callback_code : code, f, f->stack_base);
  if (g_return_value) JIX_Deltmp(g_return_value);
  g_return_value = nullptr;
  return stop;
}

}  // extern "C"

UCHAR *jix::interp_resume(UCHAR *pc) {
  native_reentry_check();
  frames_init();
  traps_install_hooks();
  JIX_FRAME *f = current_frame();
  f->typed = 0;
  if (interp_state() != 5 && interp_state() != 6)
    set_interp_state(debug_step_pending() ? kInterpStep : kInterpRunning);
  // The activation's first frame is the main level, so that a return out of
  // the stopped routine continues in its caller.
  UCHAR *stop = activation(pc, main_frame(), f->stack_base);
  if (g_return_value) JIX_Deltmp(g_return_value);
  g_return_value = nullptr;
  return stop;
}

extern "C" {

void JIX_InterpCallFromSysproc(JIX_SYSPROC_CALL *call) {
  native_reentry_check();
  frames_init();
  traps_install_hooks();
  if (!call->routine) {
    // A routine not compiled yet is compiled from its program file on the
    // path, as a call from the language would do.
    if (!call->name) JIX_Message(JIX_M_UPRO_UNDEF, MSG_LONGJMP, "");
    PROBLK *r = JIX_RoutineGetOrCreate(call->name, call->is_function ? user_functions() : user_procedures());
    if (r->code_len == 0) resolve_undefined_routine(r, call->is_function != 0);
    call->routine = r;
  }
  PROBLK *r = call->routine;
  // The arguments stay the calling routine's, temporaries too: they are
  // passed by reference for the whole call, and the caller frees them
  // afterwards. Their temporary marks are lifted meanwhile, so that neither
  // binding nor keyword matching takes them over.
  struct CallerTemps {
    std::vector<JIX_VPTR> held;
    explicit CallerTemps(const JIX_SYSPROC_CALL *c) {
      for (int j = 0; j < c->argc; ++j)
        if (JIX_VPTR a = c->argv[j]; a->flags & JIX_VAR_TEMP) {
          a->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);
          held.push_back(a);
        }
    }
    ~CallerTemps() {
      for (JIX_VPTR a : held) a->flags |= JIX_VAR_TEMP;
    }
  } caller_temps(call);
  JIX_FRAME *caller = current_frame();
  const JIX_SYSFUN_DEF2 *saved_rtn = current_sysrtn();
  UCHAR *saved_next = g_call_next;
  int32_t saved_depth = g_call_depth;
  // The keyword block names each argument (empty for positional ones);
  // keywords are matched before the frame exists.
  int positional = call->argc;
  std::vector<KeywordBinding> keywords;
  if (call->argk) {
    std::vector<const char *> names;
    const char *p = call->argk;
    for (positional = 0; positional < call->argc && *p == '\0'; ++positional) ++p;
    for (int j = positional; j < call->argc; ++j, p += std::strlen(p) + 1) names.push_back(p);
    struct Site {
      const char *const *names;
      JIX_VPTR *values;
    } site{names.data(), call->argv + positional};
    keywords = match_call_keywords(
        r, call->argc - positional, [](const void *s, int j) { return static_cast<const Site *>(s)->names[j]; },
        [](const void *s, int j) { return static_cast<const Site *>(s)->values[j]; }, &site);
  }
  {
    auto **table = reinterpret_cast<JIX_IDENT **>(r->data_end - static_cast<size_t>(r->n_params) * 8);
    int n_positional_params = 0;
    while (n_positional_params < r->n_params && !table[n_positional_params]) ++n_positional_params;
    if (positional > n_positional_params) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP | kMsgAttrNoName);
  }
  JIX_FRAME *callee = frame_push(r, nullptr);
  JIX_InterpStackAlloc(callee, r->stack_depth + call->argc + kStackReserve, MSG_LONGJMP, 1, 1);
  callee->callback_boundary = 1;
  callee->nested_first = 1;
  callee->result_wanted = 0;
  for (int j = 0; j < positional; ++j) bind(callee, j, call->argv[j]);
  bind_keywords(callee, keywords);
  // The routine's own statements run outside the built-in routine that
  // called it: their errors are reported without that routine's name.
  set_current_sysrtn(nullptr);
  try {
    g_return_value = nullptr;
    activation(r->code, callee, callee->stack_base);
  } catch (...) {
    while (current_frame() != caller) frame_pop(nullptr);
    set_current_sysrtn(saved_rtn);
    g_call_next = saved_next;
    g_call_depth = saved_depth;
    throw;
  }
  JIX_VPTR result = g_return_value;
  g_return_value = nullptr;
  while (current_frame() != callee && current_frame() != caller) frame_pop(nullptr);
  if (current_frame() == callee) frame_pop(result);
  call->result = result;
  set_current_sysrtn(saved_rtn);
  g_call_next = saved_next;
  g_call_depth = saved_depth;
  // A built-in that holds an argument's data stops here when the routine
  // it called re-made that argument (the result is the level's temporary).
  jix::arg_watch_check();
}

JIX_SYSVAR *JIX_InterpResolveSysvar(UCHAR *unresolved, UCHAR *ref, int action) {
  void *field;
  std::memcpy(&field, ref, sizeof field);
  if (!*unresolved) return static_cast<JIX_SYSVAR *>(field);
  auto *name = static_cast<JIX_IDENT *>(field);
  JIX_SYSVAR *found = JIX_SysvarLookup(name);
  if (!found) {
    JIX_Message(JIX_M_NOTSYSVAR, action, name->name);
    return nullptr;
  }
  std::memcpy(ref, &found, sizeof found);
  *unresolved = 0;
  return found;
}

JIX_FRAME *JIX_InterpFrameAtLevel(int level) {
  frames_init();
  JIX_FRAME *f = current_frame();
  if (level == 0) return f;
  if (level < 0) {
    for (int i = 0; i < -level && f->caller; ++i) f = f->caller;
    return f;
  }
  int depth = frame_depth();
  if (level >= depth) return f;
  for (int i = depth; i > level; --i) f = f->caller;
  return f;
}

void JIX_InterpUnwindTo(JIX_FRAME *target) {
  frames_init();
  if (!target) target = main_frame();
  while (current_frame() != target && current_frame()->caller) {
    if (current_frame()->callback_boundary) {
      frame_pop(nullptr);
      ref_extra_release_gone();
      throw MessageUnwind{MSG_LONGJMP};
    }
    frame_pop(nullptr);
  }
  // The values the FOREACH loops of the frames left held go with them.
  release_held_of_gone_frames();
  ref_extra_release_gone();
}

const JIX_SYSFUN_DEF2 *JIX_InterpCurrentSysrtn(void) { return current_sysrtn(); }

}  // extern "C"
