// Compile state and the services the actions share (see gen_state.hpp).
#include "compiler/codegen/gen_state.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {

namespace {

// ---- Compiler memory: every block of a compilation, freed together ----------
std::vector<void *> &compiler_blocks() {
  // Created at the first call, so an allocation does not depend on the order in which static
  // objects are set up.
  static std::vector<void *> blocks;
  return blocks;
}

// ---- Concatenation-state records --------------------------------------------
struct ConcatState {
  // The records form a stack, and brackets counts the open brackets of the top one.
  ConcatState *link;
  int32_t brackets;
};
JIX_LINKNODE_POOL g_concat_pool;
ConcatState *g_concat = nullptr;

}  // namespace

// There has to be a record on the stack; gen_begin pushes the first one before any action runs.
int &concat_brackets() { return g_concat->brackets; }

// The symbols of a rule are linked from the last back to the first. rhs(top, 4, 1) takes three
// links, and a position equal to len is top itself.
ParseNode *rhs(ParseNode *top, int len, int position) {
  ParseNode *n = top;
  for (int i = len; i > position; --i) n = n->link;
  return n;
}

CompileState &compile_state() {
  static CompileState state;
  return state;
}

Scanner *gen_scanner() { return compile_state().scanner; }

// Resets what a compilation that did not reach gen_end may have left, including its concatenation
// records, and then pushes one with no open bracket. The pooling switch keeps its setting.
void gen_begin(Scanner *scanner) {
  CompileState &c = compile_state();
  c.block_depth = 0;
  c.for_depth = 0;
  c.labels.clear();
  c.constructs.clear();
  c.scanner = scanner;
  while (g_concat) JIX_ConcatStatePop();
  JIX_ConcatStatePush();
}

void gen_end() {
  while (g_concat) JIX_ConcatStatePop();
  compile_state().constructs.clear();
  compile_state().scanner = nullptr;
  // This releases every list and string taken from compiler memory, so no List or compiler_strdup
  // text may be used after it.
  JIX_CompilerFree(nullptr);
}

// ---- Constant pooling -------------------------------------------------------

namespace {

// Each type has a tree of its own, so an integer 1 and a float 1.0 never share a constant. Null
// means that the type is not pooled.
JIX_RBTREE *pool_tree(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return builtin_tree(BuiltinTree::CompilerConstants_BYTE);
    case JIX_TYP_INT: return builtin_tree(BuiltinTree::CompilerConstants_INT);
    case JIX_TYP_LONG: return builtin_tree(BuiltinTree::CompilerConstants_LONG);
    case JIX_TYP_FLOAT: return builtin_tree(BuiltinTree::CompilerConstants_FLOAT);
    case JIX_TYP_DOUBLE: return builtin_tree(BuiltinTree::CompilerConstants_DOUBLE);
    case JIX_TYP_STRING: return builtin_tree(BuiltinTree::CompilerConstants_STRING);
    case JIX_TYP_UINT: return builtin_tree(BuiltinTree::CompilerConstants_UINT);
    case JIX_TYP_ULONG: return builtin_tree(BuiltinTree::CompilerConstants_ULONG);
    case JIX_TYP_LONG64: return builtin_tree(BuiltinTree::CompilerConstants_LONG64);
    case JIX_TYP_ULONG64: return builtin_tree(BuiltinTree::CompilerConstants_ULONG64);
    default: return nullptr;
  }
}

constexpr int kPooledTypes[] = {JIX_TYP_BYTE,   JIX_TYP_INT,  JIX_TYP_LONG,  JIX_TYP_FLOAT,  JIX_TYP_DOUBLE,
                                JIX_TYP_STRING, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64, JIX_TYP_ULONG64};

// The key of a constant in its tree: a pointer to the value (strings: to
// the permanent text, "" for the empty string).
const void *pool_key(const JIX_VARIABLE &v, const char **text) {
  // For a string the key is the address of the caller's text variable, so that variable has to
  // live as long as the key is in use.
  if (v.type == JIX_TYP_STRING) {
    *text = v.value.str.slen ? v.value.str.s : "";
    return text;
  }
  return &v.value;
}

// The number of bytes of the value union that count for the type. Comparing more would bring in
// bytes that are no part of the constant.
size_t value_bytes(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_FLOAT: return 4;
    default: return 8;
  }
}

}  // namespace

// The trees hold offsets into the code of one routine, so they have to be emptied whenever
// compilation moves to another.
void gen_pooling_restart() {
  for (int type : kPooledTypes) JIX_RBtreeClear(pool_tree(type), nullptr, nullptr);
}

void gen_set_pooling(bool on) {
  compile_state().pooling = on;
  // Emptied when switching off as well, so that no old offset is found when pooling is switched on
  // again.
  gen_pooling_restart();
}

int32_t pool_lookup(const JIX_VARIABLE &v) {
  if (!compile_state().pooling) return -1;
  JIX_RBTREE *tree = pool_tree(v.type);
  if (!tree) return -1;
  const char *text = nullptr;
  void *found = JIX_RBtreeSearch(tree, pool_key(v, &text));
  if (!found) return -1;
  // Offsets are stored one higher, since offset 0 would look like a null result: 120 is kept as
  // 121 and comes back as 120.
  auto offset = static_cast<int32_t>(reinterpret_cast<intptr_t>(found) - 1);
  // Floating keys compare by value; pooling goes by the bit pattern, so
  // 0.0 and -0.0 stay two constants.
  const auto *earlier = reinterpret_cast<const JIX_VARIABLE *>(code_at(routine(), offset));
  if (v.type != JIX_TYP_STRING && std::memcmp(&earlier->value, &v.value, value_bytes(v.type)) != 0) return -1;
  return offset;
}

void pool_enter(const JIX_VARIABLE &v, int32_t var_offset) {
  if (!compile_state().pooling) return;
  JIX_RBTREE *tree = pool_tree(v.type);
  if (!tree) return;
  // If -0.0 were entered, a later 0.0 would find it under the same key, fail the comparison of
  // bits in pool_lookup and never be shared.
  if (v.type == JIX_TYP_FLOAT && v.value.f == 0.0f && std::signbit(v.value.f)) return;  // -0.0 keys as 0.0
  if (v.type == JIX_TYP_DOUBLE && v.value.d == 0.0 && std::signbit(v.value.d)) return;
  const char *text = nullptr;
  JIX_RBtreeInsert(tree, pool_key(v, &text), reinterpret_cast<void *>(static_cast<intptr_t>(var_offset) + 1),
                   nullptr, MSG_LONGJMP, nullptr);
}

// ---- References ---------------------------------------------------------------

Value empty_value() {
  Value v{};
  // A negative start tells retract that there is no load to take back.
  v.range_start = -1;
  v.level = 1;
  return v;
}

namespace {

// A row lists the instructions of one mode. The increment rows have 0 for system variables because
// emit_system_variable handles those modes before it reads the table.
struct ModeRow {
  UCHAR sysv, sysv_index, index, final_op, open_op, above;
};
// Per mode: system variable, system variable with subscripts, variable with
// subscripts, final instruction after a variable push, open reference,
// entries above the subscripts. 0: none.
constexpr ModeRow kModes[8] = {
    {OP_SYSV, OP_SYSVINDEX, OP_INDEX, 0, OP_REFFETCH, 0},
    {OP_SYSV, OP_SYSVINDEXREF, OP_INDEXREF, 0, OP_REFFETCH, 1},
    {OP_SYSVSTORE, OP_SYSVINDEXSTORE, OP_INDEXSTORE, OP_STORE, OP_REFSTORE, 1},
    {OP_SYSVREFBASE, OP_SYSVINDEXREFBASE, OP_INDEXREFBASE, OP_REFBASE, OP_REFBASE, 0},
    {0, 0, OP_INDEXINC, OP_INC, OP_REFINC, 0},
    {0, 0, 0, OP_INCTOP, 0, 0},
    {0, 0, OP_INDEXDEC, OP_DEC, OP_REFDEC, 0},
    {0, 0, 0, OP_DECTOP, 0, 0},
};

constexpr int32_t kShortOperandLimit = 48128;

// Pushes the address of a named variable of the routine being compiled.
void push_variable(JIX_IDENT *name) {
  PROBLK *r = routine();
  uint32_t sym = JIX_RoutineLookupVariable(name, r, 1, 1);
  JIX_SYMBOL *s = routine_symbol(r, sym);
  // A common variable is addressed by its symbol number, not by a slot, so none is allocated for
  // it.
  if (s->common) {
    if (sym <= kShortOperandLimit)
      emit_op_u16(r, OP_CVAR16, 0, static_cast<uint16_t>(sym));
    else
      emit_op_u32(r, OP_CVAR32, sym);
    return;
  }
  if (s->slot == JIX_SYMBOL_NO_SLOT) {
    // Locals get a slot at their first use. The symbol is fetched again afterwards, so the new
    // slot is read wherever the symbol now lies.
    JIX_RoutineAllocVarSlot(sym, r);
    s = routine_symbol(r, sym);
  }
  uint32_t slot = s->slot;
  // Parameters have the lowest slots: with three parameters slot 48 is parameter 2, and slot 72 is
  // the first local.
  if (slot / 24 < static_cast<uint32_t>(r->n_params)) {
    emit_op_u16(r, OP_PARAM, 0, static_cast<uint16_t>(slot / 24));
    return;
  }
  // A routine compiled into its own segment is run in frames built with
  // all its slots; a statement compiled into a buffer may name a slot the
  // running frame lacks, so it uses the forms that fall back to the
  // frame's alternate local store.
  bool certain = !compiling_statement(r);
  // Slot 48128 still takes the 16-bit form and the next one the 32-bit form.
  if (slot <= kShortOperandLimit)
    emit_op_u16(r, certain ? OP_LVAR16 : OP_LVARX16, 0, static_cast<uint16_t>(slot));
  else
    emit_op_u32(r, certain ? OP_LVAR32 : OP_LVARX32, slot);
}

void emit_system_variable(const Value &ref, int mode, bool pop) {
  PROBLK *r = routine();
  if (mode == kIncr || mode == kDecr) {
    // Load, modify, store.
    JIX_CompileVarRef(ref, kValue, false);
    emit_op(r, mode == kIncr ? OP_INCTOP : OP_DECTOP);
    JIX_CompileVarRef(ref, kStore, pop);
    return;
  }
  void *record = JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::SystemVariables), ref.name);
  if (record && (static_cast<JIX_SYSVAR *>(record)->flags & JIX_SYSV_F_OBSOLETE) && sysvar_warn().obs_sysvars)
    JIX_CompileError(JIX_M_OBSOLETE_SYSV, MSG_INFO, ref.name->name);
  // A variable not found is not an error here: the instruction gets the name in place of the
  // record, and the flag tells the emitter which of the two it is.
  const void *operand = record ? record : static_cast<const void *>(ref.name);
  const ModeRow &m = kModes[mode];
  if (ref.nsubs)
    emit_sysv_index(r, m.sysv_index, pop, operand, record == nullptr, ref.nsubs, ref.kinds);
  else
    emit_sysv(r, m.sysv, operand, record == nullptr);
}

}  // namespace

// The subscript values, and for the storing modes the value above them, have to be on the stack
// already. With pop false the subscripts, or an unnamed reference, remain for another access to
// the same target. An open reference is handled first, since it has no name and its subscripts are
// already in the tag instructions.
void JIX_CompileVarRef(const Value &ref, int mode, bool pop) {
  PROBLK *r = routine();
  const ModeRow &m = kModes[mode];
  if (ref.open) {
    if (mode == kOpenStruct)
      emit_op(r, OP_REFBASE);
    else if (m.open_op)
      emit_op_byte(r, m.open_op, pop);
    return;
  }
  if (ref.name && ref.name->name[0] == '!') {
    emit_system_variable(ref, mode, pop);
    return;
  }
  int sv = JIX_SubscriptValueCount(ref.nsubs, ref.kinds);
  if (ref.name) {
    push_variable(ref.name);
  } else if (ref.nsubs) {
    // The unnamed reference lies below its subscripts and whatever is above those. With two
    // subscript values and a value to store it is 3 entries down; pop moves it to the top,
    // otherwise it is copied there.
    emit_op_u16(r, pop ? OP_ROT : OP_DUP, 0, static_cast<uint16_t>(sv + m.above));
  }
  if (ref.nsubs) {
    emit_index(r, m.index, pop, ref.nsubs, ref.kinds);
    return;
  }
  // When the reference is used up and nothing lies above it, it is on top already and needs no
  // stack instruction.
  if (!ref.name) {
    if (!pop)
      emit_op_u16(r, OP_DUP, 0, m.above);
    else if (m.above == 1)
      emit_op_u16(r, OP_ROT, 0, 1);
  }
  if (m.final_op) emit_op(r, m.final_op);
}

void retract(Value &ref) {
  if (ref.range_start < 0) return;
  // Subscripts given after the value was loaded follow the reference's own
  // only when it has none: (a)[i] is a[i], but (a[1:2])[0] is an element of
  // the value a[1:2], and (s.t)[0] one of the value s.t (a[1:2, 0] and s.t[0]
  // would be other elements): those stay values, subscripted as loaded.
  if ((ref.saved_open || ref.saved_nsubs) && !ref.nsubs) {
    code_nop_fill(routine(), ref.range_start, ref.range_end);
    ref.kinds = ref.saved_kinds;
    ref.nsubs = ref.saved_nsubs;
    ref.name = ref.saved_name;
    ref.open = ref.saved_open;
  }
  // The range is used up, so a second retract of the same record returns at once.
  ref.range_start = -1;
}

// Emits the load and records where it lies and what it loaded, which is what retract works from.
// If code_len is 100 before and 112 after the load and a marker ended at 104, the range is 104 to
// 112 and the marker stays outside it.
void load_retractable(const Value &ref, ParseNode *out) {
  Value v = empty_value();
  v.range_start = routine()->code_len;
  JIX_CompileVarRef(ref, kValue, true);
  v.range_end = routine()->code_len;
  // The load begins after any line marker or padding it emitted first.
  if (v.range_end > v.range_start && codegen().last_marker_end > v.range_start &&
      codegen().last_marker_end <= v.range_end)
    v.range_start = codegen().last_marker_end;
  v.saved_name = ref.name;
  v.saved_kinds = ref.kinds;
  v.saved_nsubs = ref.nsubs;
  v.saved_open = ref.open;
  v.incremented = ref.incremented;
  rec<Value>(out) = v;
}

// ---- Jumps, END checks, lists ---------------------------------------------------

namespace {
// Emits without a line marker. The flag is put back afterwards, so the marker goes to the next
// ordinary instruction of the statement instead of being lost.
template <class F> int32_t unmarked(F emit) {
  CodeGenState &s = codegen();
  bool start = s.statement_start;
  s.statement_start = false;
  int32_t at = emit();
  s.statement_start = start;
  return at;
}
}  // namespace

int32_t emit_jump_unmarked(UCHAR op, int32_t operand) {
  return unmarked([&] { return emit_jump(routine(), op, operand); });
}
int32_t emit_op_unmarked(UCHAR op) {
  return unmarked([&] { return emit_op(routine(), op); });
}

UCHAR conditional_jump_op() { return (routine()->flags & JIX_PROBLK_F_LOGICAL_PREDICATE) ? OP_JUMPFL : OP_JUMPF; }

void check_end(ParseNode *stmt, const char *word, const char *also) {
  const char *end = rec<Stmt>(stmt).end_word;
  // A statement with no end word passes, as do the general END, the end of the line and the word
  // that fits the construct. The optional second word is tested next, and the message names both
  // when there are two.
  if (!end || !std::strcmp(end, "END") || !std::strcmp(end, "<EOL>") || !std::strcmp(end, word)) return;
  if (also && !std::strcmp(end, also)) return;
  if (also) {
    std::string both = std::string(word) + " or " + also;
    JIX_CompileError(JIX_M_WRONGEND, MSG_RET, both.c_str());
  } else {
    JIX_CompileError(JIX_M_WRONGEND, MSG_RET, word);
  }
}

const char *compiler_strdup(const char *text) {
  size_t n = std::strlen(text);
  auto *p = static_cast<char *>(JIX_CompilerAlloc(n + 1));
  // The extra byte copies the terminating zero.
  std::memcpy(p, text, n + 1);
  return p;
}

// A List is copied by value while its items stay in one shared block.
List list_new() {
  List l{};
  l.capacity = 50;
  l.items = static_cast<Pair *>(JIX_CompilerAlloc(sizeof(Pair) * 50));
  return l;
}

void list_append(List &l, Pair p) {
  // The capacity doubles from 50 to 100 to 200. The old block is freed, so any other copy of the
  // List then points at released memory, and callers have to go on with the one passed here.
  if (l.count == l.capacity) {
    auto *bigger = static_cast<Pair *>(JIX_CompilerAlloc(sizeof(Pair) * 2 * static_cast<size_t>(l.capacity)));
    std::memcpy(bigger, l.items, sizeof(Pair) * static_cast<size_t>(l.count));
    JIX_CompilerFree(l.items);
    l.items = bigger;
    l.capacity *= 2;
  }
  l.items[l.count++] = p;
}

}  // namespace jix

using namespace jix;

extern "C" {

void *JIX_CompilerAlloc(size_t length) {
  // A zero length asks for one byte, so the result is still a real block that can be recorded and
  // freed.
  void *p = JIX_MemAlloc(length ? length : 1, "compiler", MSG_LONGJMP);
  compiler_blocks().push_back(p);
  return p;
}

void JIX_CompilerFree(void *block) {
  auto &blocks = compiler_blocks();
  // One block is searched for among those recorded, and a pointer that is not there is ignored;
  // null releases them all.
  if (block) {
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i] == block) {
        // The last entry fills the gap, so removal moves no other entries; the order of the blocks
        // has no meaning.
        blocks[i] = blocks.back();
        blocks.pop_back();
        JIX_MemFree(block, "compiler 1", MSG_RET);
        return;
      }
    return;
  }
  for (void *p : blocks) JIX_MemFree(p, "compiler 2", MSG_RET);
  blocks.clear();
}

void JIX_ConcatStatePush(void) {
  auto *c = static_cast<ConcatState *>(JIX_LinkNodeAlloc(&g_concat_pool, 32, sizeof(ConcatState),
                                                         "concatenation state records", MSG_LONGJMP, nullptr));
  // A new record starts with no open bracket, so brackets inside it do not count as nested in
  // those of the record below.
  c->brackets = 0;
  c->link = g_concat;
  g_concat = c;
}

void JIX_ConcatStatePop(void) {
  ConcatState *c = g_concat;
  // Popping an empty stack does nothing.
  if (!c) return;
  g_concat = c->link;
  JIX_LinkNodeFree(&g_concat_pool, c, sizeof(ConcatState));
}

int JIX_CompileCheckLabels(void) {
  int ok = 1;
  // The loop goes on after an undefined label, so one pass reports them all. Without labels the
  // result is 1.
  for (const Label &l : compile_state().labels)
    if (!l.defined) {
      JIX_CompileError(JIX_M_UNDEFLAB, MSG_RET, l.name->name);
      ok = 0;
    }
  return ok;
}

}  // extern "C"
