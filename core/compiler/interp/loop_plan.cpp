#include "compiler/interp/loop_plan.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/executive.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/interp_fast.hpp"
#include "host/timers.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "widgets/widgets.hpp"

namespace jix {
namespace {

using namespace interp_fast;

// ---- The steps of a plan ----------------------------------------------------

// The operators and the computation types of a plan's steps, in the order of
// their step codes: code = operator index * kTypes + type index.
#define JIX_PLAN_OPERATORS(X) \
  X(ADD) X(SUBTRACT) X(MUL) X(DIV) X(MOD) X(MIN) X(MAX) X(EQ) X(NE) X(LE) X(LT) X(GE) X(GT)
#define JIX_PLAN_TYPES(X, OP) \
  X(OP, BYTE) X(OP, INT) X(OP, UINT) X(OP, LONG) X(OP, ULONG) X(OP, LONG64) X(OP, ULONG64) X(OP, FLOAT) X(OP, DOUBLE)
// The counter types of the fused step.
#define JIX_PLAN_COUNTERS(X) X(BYTE) X(INT) X(UINT) X(LONG) X(ULONG) X(LONG64) X(ULONG64)

constexpr int kTypes = 9;
#define JIX_COUNT_ONE(...) +1
constexpr int kOperators = 0 JIX_PLAN_OPERATORS(JIX_COUNT_ONE);
#undef JIX_COUNT_ONE
constexpr uint16_t kCopyCode = kOperators * kTypes;
constexpr uint16_t kStepCode = kCopyCode + 1;  // + the counter's type index

// Index of a computation type among JIX_PLAN_TYPES (-1: none).
constexpr std::array<int8_t, 256> make_type_index() {
  std::array<int8_t, 256> t{};
  for (int8_t &x : t) x = -1;
  const int codes[kTypes] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_UINT,  JIX_TYP_LONG,  JIX_TYP_ULONG,
                             JIX_TYP_LONG64, JIX_TYP_ULONG64, JIX_TYP_FLOAT, JIX_TYP_DOUBLE};
  for (int i = 0; i < kTypes; ++i) t[size_t(codes[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr std::array<int8_t, 256> kTypeIndex = make_type_index();

// Index of an operator among JIX_PLAN_OPERATORS (-1: none).
constexpr std::array<int8_t, 256> make_operator_index() {
  std::array<int8_t, 256> t{};
  for (int8_t &x : t) x = -1;
  int8_t i = 0;
#define JIX_INDEX_ONE(OP) t[OP_##OP] = i++;
  JIX_PLAN_OPERATORS(JIX_INDEX_ONE)
#undef JIX_INDEX_ONE
  return t;
}
constexpr std::array<int8_t, 256> kOperatorIndex = make_operator_index();

// An operand as the plan keeps it: one of the variables the body names (its
// index in the plan's table), a constant embedded in the code (its offset
// from the loop record), or one of the plan's own temporaries (its index).
struct Operand {
  enum Kind : UCHAR { kVar, kConst, kTemp } kind = kVar;
  UCHAR type = 0;  // the operand's type code
  int32_t where = 0;
};

// A step as made: the operator and type (code), the statement it belongs
// to, its result and operands.
struct Step {
  uint16_t code;
  uint16_t stmt;
  Operand dst, a, b;
};

// A step as run: the operands resolved to the variables of the frame.
struct RunStep {
  uint16_t code;
  uint16_t stmt;
  JIX_VPTR dst, a, b;
};

// Where the interpreter takes a statement up when the plan leaves it
// (offset from the record), and the statement marker the frame then shows
// as its statement (-1: the one it showed when the plan began).
struct Statement {
  int32_t start;
  int32_t marker;
};

// A variable the body names: a frame slot (its byte offset) or the variable
// bound to a parameter (its index); the type the plan is made for, whether
// the body stores into it, and where it is in the frame the plan runs in.
struct VarUse {
  bool param;
  uint32_t where;
  UCHAR type;
  bool stored;
  JIX_VPTR at = nullptr;
};

// A constant outside the body that the body refers to (OP_CONSTREF): its
// offset from the record and its bytes when the plan was made.
struct OuterConst {
  int32_t at;
  UCHAR bytes[sizeof(JIX_VARIABLE)];
};

constexpr int kMaxTemps = 32;
constexpr int kMaxStatements = 1024;
// Failed attempts at a plan (operand types not settled yet, or not plain)
// before the loop is left to the interpreter for good.
constexpr UCHAR kRetries = 8;
// A plan that gives up in its first iteration this many times running is
// dropped, and the loop left to the interpreter.
constexpr int kGiveUps = 4;

struct Plan {
  const UCHAR *rec = nullptr;
  const UCHAR *next = nullptr;
  int32_t body = 0;  // offset of the body's first instruction
  UCHAR counter_type = 0;
  std::vector<UCHAR> code;       // the body as it was, executed marks set
  std::vector<int32_t> markers;  // offsets of the body's statement markers
  std::vector<OuterConst> outer;
  std::vector<VarUse> vars;
  std::vector<Step> steps;  // ending with the counter's step
  std::vector<RunStep> run;
  std::vector<Statement> statements;
  int32_t last_marker = -1;  // the body's last marker, or -1
  JIX_VARIABLE temps[kMaxTemps] = {};
  int give_ups = 0;
};

// ---- The cache ------------------------------------------------------------

constexpr size_t kCacheSlots = 64;
std::array<std::unique_ptr<Plan>, kCacheSlots> g_plans;
uint64_t g_runs = 0;

size_t cache_slot(const UCHAR *rec) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(rec) >> 3) * 0x9E3779B97F4A7C15ull >> 58) % kCacheSlots;
}

// ---- Making a plan ----------------------------------------------------------

// Length of a body instruction the planner knows (0: it does not).
int32_t body_length(const UCHAR *p) { return instruction_size(p); }

bool is_fast_type(int t) { return kTypeIndex[size_t(t)] >= 0; }

// The computation type of an operator on operands of types a and b, as
// fast_binary chooses it: the type of the higher promotion rank.
int common_type(int a, int b) { return kFastRank[size_t(a)] >= kFastRank[size_t(b)] ? a : b; }

// Finds the plan's variables in frame f: false when one is missing, when two
// of them are one variable (parameters bound to one variable), or when the
// body stores into the counter.
bool variables_apart(Plan &p, JIX_FRAME *f, JIX_VPTR counter) {
  const uint32_t slot_bytes = static_cast<uint32_t>(f->n_vars) * sizeof(JIX_VARIABLE);
  for (size_t i = 0; i < p.vars.size(); ++i) {
    VarUse &v = p.vars[i];
    if (v.param) {
      if (v.where >= static_cast<uint32_t>(f->n_args)) return false;
      v.at = f->args[v.where];
    } else {
      if (v.where >= slot_bytes) return false;
      v.at = reinterpret_cast<JIX_VPTR>(reinterpret_cast<UCHAR *>(f->vars) + v.where);
    }
    if (v.stored && v.at == counter) return false;
    for (size_t j = 0; j < i; ++j)
      if (p.vars[j].at == v.at) return false;
  }
  return true;
}

// Reads the body [body, next) of the loop whose record is rec in frame f
// into p; false when the body has anything the plan does not take, or its
// variables' types would not stay as they are.
bool make_plan(Plan &p, JIX_FRAME *f, UCHAR *rec, UCHAR *next, JIX_VPTR counter) {
  const int32_t end = static_cast<int32_t>(next - rec);
  const uint32_t slot_bytes = static_cast<uint32_t>(f->n_vars) * sizeof(JIX_VARIABLE);
  auto *vars = reinterpret_cast<UCHAR *>(f->vars);
  std::vector<Operand> stack;
  int temps = 0;
  // The variable's entry, made on its first use: plain scalars of the fast
  // types only, whose stores leave them as they are.
  auto var_use = [&](bool param, uint32_t where) -> int {
    for (size_t i = 0; i < p.vars.size(); ++i)
      if (p.vars[i].param == param && p.vars[i].where == where) return static_cast<int>(i);
    JIX_VPTR v = param ? (where < static_cast<uint32_t>(f->n_args) ? f->args[where] : nullptr)
                 : where < slot_bytes && where % sizeof(JIX_VARIABLE) == 0 ? reinterpret_cast<JIX_VPTR>(vars + where)
                                                                           : nullptr;
    if (!v || v->flags || v->flags2 || !is_fast_type(v->type)) return -1;
    p.vars.push_back({param, where, v->type, false});
    return static_cast<int>(p.vars.size()) - 1;
  };
  int32_t stmt_start = p.body;
  int32_t marker = -1;  // the body's last marker so far
  for (int32_t at = p.body; at < end;) {
    const UCHAR *insn = rec + at;
    const int32_t len = body_length(insn);
    if (len <= 0 || at + len > end) return false;
    const UCHAR op = *insn;
    if ((op >= OP_NOP1 && op <= OP_NOP7) || op == OP_NOPN) {
      at += len;
      continue;
    }
    if (opcode_is_marker(op)) {
      // (A marker with a breakpoint is planned as its plain form, which the
      // plan runs once the breakpoint is gone.)
      if (!stack.empty()) return false;
      p.markers.push_back(at);
      marker = stmt_start = at;
    } else if (op == OP_LVAR16 || op == OP_LVAR32 || op == OP_LVARX16 || op == OP_LVARX32 || op == OP_PARAM) {
      // (The forms that may name the alternate store are taken for a slot
      // the frame has, which take_up checks each time.)
      const uint32_t where = op == OP_LVAR32 || op == OP_LVARX32 ? op_u32(insn, 4) : op_u16(insn, 2);
      const int i = var_use(op == OP_PARAM, where);
      if (i < 0) return false;
      stack.push_back({Operand::kVar, p.vars[size_t(i)].type, i});
    } else if (op == OP_CONST || op == OP_CONSTREF) {
      // The embedded variable: in this instruction, or 8 bytes into an
      // earlier OP_CONST (which may lie before the body).
      const int32_t var_at = op == OP_CONST ? at + 8 : at + op_i32(insn, 4);
      if (var_at < -static_cast<int32_t>(1 << 30) || var_at + static_cast<int32_t>(sizeof(JIX_VARIABLE)) > end)
        return false;
      JIX_VARIABLE v;
      std::memcpy(static_cast<void *>(&v), rec + var_at, sizeof v);
      if ((v.flags & ~JIX_VAR_READONLY) || v.flags2 || !is_fast_type(v.type)) return false;
      if (var_at < p.body) {
        OuterConst c{var_at, {}};
        std::memcpy(c.bytes, rec + var_at, sizeof c.bytes);
        p.outer.push_back(c);
      }
      stack.push_back({Operand::kConst, v.type, var_at});
    } else if (kOperatorIndex[op] >= 0) {
      if (stack.size() < 2 || temps == kMaxTemps) return false;
      const Operand b = stack.back();
      stack.pop_back();
      const Operand a = stack.back();
      stack.pop_back();
      const int type = a.type == b.type ? a.type : common_type(a.type, b.type);
      const bool compare = op >= OP_EQ && op <= OP_GT;
      const Operand dst{Operand::kTemp, static_cast<UCHAR>(compare ? JIX_TYP_BYTE : type), temps++};
      p.steps.push_back({static_cast<uint16_t>(kOperatorIndex[op] * kTypes + kTypeIndex[size_t(type)]),
                         static_cast<uint16_t>(p.statements.size()), dst, a, b});
      stack.push_back(dst);
    } else if (op == OP_STORE) {
      // The value, then the target pushed just before the store; a value
      // that is a step's result is the last step's.
      if (stack.size() != 2 || stack.back().kind != Operand::kVar) return false;
      const Operand target = stack.back(), value = stack.front();
      stack.clear();
      // A store leaves the variable's type as it is.
      if (value.type != target.type || p.statements.size() >= kMaxStatements) return false;
      p.vars[size_t(target.where)].stored = true;
      if (value.kind == Operand::kTemp) {
        p.steps.back().dst = target;
      } else {
        if (value.kind == Operand::kVar && value.where == target.where) return false;
        p.steps.push_back({kCopyCode, static_cast<uint16_t>(p.statements.size()), target, value, value});
      }
      p.statements.push_back({stmt_start, marker});
      stmt_start = at + len;
    } else {
      return false;
    }
    at += len;
  }
  if (!stack.empty() || p.statements.empty()) return false;
  // The counter is the loop's own.
  if (!variables_apart(p, f, counter)) return false;
  // A statement taken up before the iteration's first marker shows the one
  // its frame last ran: the body's last, of the iteration before.
  p.last_marker = marker;
  for (Statement &s : p.statements)
    if (s.marker < 0) s.marker = p.last_marker;
  p.steps.push_back({static_cast<uint16_t>(kStepCode + kTypeIndex[p.counter_type]), 0, {}, {}, {}});
  for (const Step &s : p.steps)
    if (s.code < kCopyCode && s.dst.kind == Operand::kTemp) p.temps[s.dst.where].type = s.dst.type;
  p.code.assign(rec + p.body, rec + end);
  for (int32_t m : p.markers) {
    UCHAR &marker_op = p.code[size_t(m - p.body)];
    if (marker_op == OP_LINEBRK) marker_op = OP_LINE;
    if (marker_op == OP_SRCLINEBRK) marker_op = OP_SRCLINE;
    p.code[size_t(m - p.body + 1)] |= 1;
  }
  p.run.resize(p.steps.size());
  return true;
}

// ---- Taking a plan up ---------------------------------------------------------

// The pending duties of a statement start or a loop's poll.
bool attention() {
  return (interp_state_word().load(std::memory_order_relaxed) |
          timers_pending_count().load(std::memory_order_relaxed)) != 0;
}

enum class TakeUp { kRun, kNotNow, kStale };

// Whether the plan may run now in frame f: the body is still the code it
// was made from, with plain markers (no breakpoint), the variables have the
// types it was made for, and nothing a statement start does is pending.
// Marks the body's statements executed and resolves the steps' operands.
TakeUp take_up(Plan &p, JIX_FRAME *f, UCHAR *rec, JIX_VPTR counter) {
  if (attention()) return TakeUp::kNotNow;
  // The main level's statement starts report temporaries left checked out
  // and run deferred widget destruction.
  if (!f->caller && (!tmpvar_level_empty() || widget_deferred_destroy_pending())) return TakeUp::kNotNow;
  // The code, each marker's executed mark aside; a marker in its breakpoint
  // form is the code as it was, not to be run here.
  const UCHAR *live = rec + p.body;
  const UCHAR *made = p.code.data();
  size_t from = 0;
  for (int32_t m : p.markers) {
    const size_t at = static_cast<size_t>(m - p.body);
    if (live[at] != made[at]) {
      const bool breakpoint = (made[at] == OP_LINE && live[at] == OP_LINEBRK) ||
                              (made[at] == OP_SRCLINE && live[at] == OP_SRCLINEBRK);
      return breakpoint ? TakeUp::kNotNow : TakeUp::kStale;
    }
    if (std::memcmp(live + from, made + from, at + 1 - from) != 0 || (live[at + 1] | 1) != made[at + 1])
      return TakeUp::kStale;
    from = at + 2;
  }
  if (std::memcmp(live + from, made + from, p.code.size() - from) != 0) return TakeUp::kStale;
  for (const OuterConst &c : p.outer)
    if (std::memcmp(rec + c.at, c.bytes, sizeof c.bytes) != 0) return TakeUp::kStale;
  if (!variables_apart(p, f, counter)) return TakeUp::kStale;
  for (const VarUse &v : p.vars)
    if (v.at->type != v.type || v.at->flags || v.at->flags2) return TakeUp::kStale;
  for (int32_t m : p.markers) rec[m + 1] |= 1;
  auto resolve = [&](const Operand &o) -> JIX_VPTR {
    switch (o.kind) {
      case Operand::kVar: return p.vars[size_t(o.where)].at;
      case Operand::kConst: return reinterpret_cast<JIX_VPTR>(rec + o.where);
      default: return &p.temps[o.where];
    }
  };
  for (size_t i = 0; i + 1 < p.steps.size(); ++i) {
    const Step &s = p.steps[i];
    p.run[i] = {s.code, s.stmt, resolve(s.dst), resolve(s.a), resolve(s.b)};
  }
  p.run.back() = {p.steps.back().code, 0, counter, nullptr, nullptr};
  return TakeUp::kRun;
}

// ---- Running a plan -----------------------------------------------------------

// op on the two operands into the result, as fast_binary computes it; false
// for what the fast path leaves to the general path.
template <UCHAR Op, int Code> [[gnu::always_inline]] inline bool plan_binary(const RunStep &s) {
  using T = element_t<Code>;
  const T x = s.a->type == Code ? fast_operand_as<T>(s.a) : fast_operand<T>(s.a);
  const T y = s.b->type == Code ? fast_operand_as<T>(s.b) : fast_operand<T>(s.b);
  uint64_t v;
  UCHAR type;
  if (!fast_compute<Op, Code>(x, y, v, type)) return false;
  set_fast_value(s.dst, v);
  return true;
}

// Runs the plan's steps from the top of the body until the loop ends, a
// step gives up, or a duty is pending at the end of an iteration. (Starting
// on a cache line, its steps keep their alignment whatever code the library
// puts before it, and with it their speed.)
[[gnu::aligned(64)]] LoopPlanExit run_plan(Plan &p, JIX_FRAME *f, UCHAR *rec, UCHAR *next) {
  const std::atomic<int16_t> *const state_word = &interp_state_word();
  const std::atomic<int> *const timer_word = &timers_pending_count();
  const bool with_step = *next == OP_FORSTEPNEXT;
  const RunStep *const first = p.run.data();
  const RunStep *s = first;
  bool whole_iteration = false;
  static void *const labels[] = {
#define JIX_LABEL_ADDRESS(OP, T) &&at_##OP##_##T,
#define JIX_OPERATOR_LABELS(OP) JIX_PLAN_TYPES(JIX_LABEL_ADDRESS, OP)
      JIX_PLAN_OPERATORS(JIX_OPERATOR_LABELS)
#undef JIX_OPERATOR_LABELS
#undef JIX_LABEL_ADDRESS
          && at_copy,
#define JIX_STEP_ADDRESS(T) &&at_step_##T,
      JIX_PLAN_COUNTERS(JIX_STEP_ADDRESS)
#undef JIX_STEP_ADDRESS
  };
  static_assert(sizeof labels / sizeof labels[0] == kStepCode + 7, "one label per step code");
#define JIX_NEXT_STEP goto *labels[s->code]
  JIX_NEXT_STEP;
#define JIX_OPERATOR_CASE(OP, T) \
  at_##OP##_##T : if (!plan_binary<OP_##OP, JIX_TYP_##T>(*s)) [[unlikely]] goto give_up; \
  ++s; \
  JIX_NEXT_STEP;
#define JIX_OPERATOR_CASES(OP) JIX_PLAN_TYPES(JIX_OPERATOR_CASE, OP)
  JIX_PLAN_OPERATORS(JIX_OPERATOR_CASES)
#undef JIX_OPERATOR_CASES
#undef JIX_OPERATOR_CASE
at_copy:
  // value = target as copy_plain makes it: type and flags already agree.
  s->dst->value = s->a->value;
  ++s;
  JIX_NEXT_STEP;
#define JIX_STEP_CASE(T) \
  at_step_##T : whole_iteration = true; \
  if (!fast_for_step<element_t<JIX_TYP_##T>>(s->dst->value, rec, with_step)) goto loop_done; \
  if ((state_word->load(std::memory_order_relaxed) | timer_word->load(std::memory_order_relaxed)) != 0) \
      [[unlikely]] \
    goto duty; \
  s = first; \
  JIX_NEXT_STEP;
  JIX_PLAN_COUNTERS(JIX_STEP_CASE)
#undef JIX_STEP_CASE
#undef JIX_NEXT_STEP
loop_done:
  if (p.last_marker >= 0) f->stmt_start = rec + p.last_marker;
  p.give_ups = 0;
  return {next + kLength<OP_FORNEXT, OP_FORSTEPNEXT>, false};
duty:
  if (p.last_marker >= 0) f->stmt_start = rec + p.last_marker;
  p.give_ups = 0;
  return {rec + p.body, true};
give_up : {
  const Statement &st = p.statements[s->stmt];
  if (st.marker >= 0) f->stmt_start = rec + st.marker;
  if (whole_iteration)
    p.give_ups = 0;
  else
    ++p.give_ups;
  return {rec + st.start, false};
}
}

// A new plan for the loop into the cache slot; false when the body cannot
// be planned now (the record counts the attempt).
bool replan(std::unique_ptr<Plan> &slot, JIX_FRAME *f, UCHAR *rec, UCHAR *next, JIX_VPTR counter) {
  slot.reset();
  if (rec[2] >= kRetries) {
    rec[2] = kLoopPlanNever;
    return false;
  }
  ++rec[2];
  const int8_t counter_index = kTypeIndex[counter->type];
  if (counter_index < 0 || counter_index >= 7 || (counter->flags & JIX_VAR_NOSCALAR_MASK)) return false;
  try {
    auto p = std::make_unique<Plan>();
    p->rec = rec;
    p->next = next;
    p->body = *rec == OP_FORSTEP ? kLength<OP_FORSTEP> : kLength<OP_FOR>;
    p->counter_type = counter->type;
    if (!make_plan(*p, f, rec, next, counter)) return false;
    slot = std::move(p);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

}  // namespace

LoopPlanExit loop_plan_run(JIX_FRAME *f, UCHAR *rec, UCHAR *next, JIX_VPTR counter) {
  std::unique_ptr<Plan> &slot = g_plans[cache_slot(rec)];
  if (!slot || slot->rec != rec || slot->next != next || slot->counter_type != counter->type) {
    if (!replan(slot, f, rec, next, counter)) return {};
  }
  switch (take_up(*slot, f, rec, counter)) {
    case TakeUp::kRun: break;
    case TakeUp::kNotNow: return {};
    case TakeUp::kStale:
      if (!replan(slot, f, rec, next, counter) || take_up(*slot, f, rec, counter) != TakeUp::kRun) return {};
      break;
  }
  Plan &p = *slot;
  rec[2] = 0;
  ++g_runs;
  LoopPlanExit exit = run_plan(p, f, rec, next);
  if (p.give_ups >= kGiveUps) {
    rec[2] = kLoopPlanNever;
    slot.reset();
  }
  return exit;
}

uint64_t loop_plan_runs() { return g_runs; }

}  // namespace jix
