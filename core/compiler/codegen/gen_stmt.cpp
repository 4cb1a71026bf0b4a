// Actions of statements: separators and blocks, IF, WHILE, REPEAT, FOR,
// FOREACH, CASE and SWITCH with their jump patching, BREAK and CONTINUE,
// labels, GOTO and ON_IOERROR.
#include <cstring>

#include "compiler/codegen/gen_state.hpp"
#include "compiler/grammar_tokens.hpp"
#include "compiler/parse/actions_table.hpp"
#include "runtime/messages/message.hpp"

namespace jix {

namespace {

PROBLK *r() { return routine(); }
int32_t here() { return routine()->code_len; }

// Opens a loop, CASE or SWITCH whose head record is in node.
void open_construct(ParseNode *node, Construct kind) {
  Head &h = rec<Head>(node);
  h.kind = kind;
  h.brk = 0;
  h.cont = 0;
  compile_state().constructs.push_back(node);
}
// Closes the innermost one; the record is copied out first since the node
// may be the output node of the completing rule.
Head close_construct() {
  auto &open = compile_state().constructs;
  Head h = rec<Head>(open.back());
  open.pop_back();
  return h;
}

bool is_loop(Construct k) { return k != Construct::Case && k != Construct::Switch; }

const char *text_of(ParseNode *n) { return token_value(n).text; }

}  // namespace

void stmt_break() {
  auto &open = compile_state().constructs;
  if (open.empty()) {
    JIX_CompileError(JIX_M_BAD_BREAK_POS, MSG_RET);
    return;
  }
  int32_t at = emit_jump(r(), OP_JUMP);
  code_chain_add(r(), rec<Head>(open.back()).brk, at);
}

void stmt_continue() {
  auto &open = compile_state().constructs;
  if (open.empty()) {
    JIX_CompileError(JIX_M_BAD_CONTINUE_POS, MSG_RET);
    return;
  }
  Head &h = rec<Head>(open.back());
  if (!is_loop(h.kind)) {
    JIX_CompileError(JIX_M_NO_CONTINUE_IN_CASE, MSG_RET);
    return;
  }
  int32_t at = emit_jump(r(), OP_JUMP);
  code_chain_add(r(), h.cont, at);
}

// ---- Statements and blocks ----------------------------------------------------

void rul_stmt_next(ParseNode *top, ParseNode *out, int) {
  const char *end = rec<Stmt>(top->link).end_word;
  codegen().statement_start = true;
  set_stmt(out, end);
}

void rul_begin(ParseNode *, ParseNode *out, int) {
  ++compile_state().block_depth;
  codegen().statement_start = true;
  set_stmt(out, nullptr);
}

void rul_block(ParseNode *top, ParseNode *out, int) {
  --compile_state().block_depth;
  set_stmt(out, text_of(top));
}

// ---- Labels, GOTO, ON_IOERROR ---------------------------------------------------

namespace {
Label &label(JIX_IDENT *name) {
  for (Label &l : compile_state().labels)
    if (l.name == name) return l;
  compile_state().labels.push_back(Label{name, false, -1});
  return compile_state().labels.back();
}
}  // namespace

void rul_label(ParseNode *top, ParseNode *out, int) {
  JIX_IDENT *name = JIX_IdentHash(text_of(top->link), 0, 0, MSG_LONGJMP, nullptr);
  Label &l = label(name);
  if (l.defined) {
    JIX_CompileError(JIX_M_MLTLABDEF, MSG_RET);
  } else {
    code_chain_resolve(r(), l.offset, -1, here());
    l.defined = true;
    l.offset = here();
  }
  set_stmt(out, nullptr);
}

void rul_goto(ParseNode *top, ParseNode *out, int) {
  bool io = !std::strcmp(text_of(rhs(top, 3, 1)), "ON_IOERROR");
  const char *target = text_of(top);
  if (io && !std::strcmp(target, "NULL")) {
    emit_jump(r(), OP_ONIOERROR, 0);
  } else {
    Label &l = label(JIX_IdentHash(target, 0, 0, MSG_LONGJMP, nullptr));
    int32_t at = emit_jump(r(), io ? OP_ONIOERROR : OP_JUMP);
    Label &again = label(l.name);  // emission may not move labels, but stay safe
    if (again.defined)
      code_patch_rel(r(), at, again.offset);
    else
      code_chain_add(r(), again.offset, at);
  }
  set_stmt(out, nullptr);
}

// ---- IF ------------------------------------------------------------------------

void rul_if_then(ParseNode *, ParseNode *out, int) {
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = emit_jump(r(), conditional_jump_op());
}

void rul_if_else(ParseNode *top, ParseNode *out, int) {
  check_end(top->link, "ENDIF");
  int32_t j = rec<Head>(rhs(top, 3, 1)).jump;
  int32_t k = emit_jump_unmarked(OP_JUMP);
  code_patch_rel(r(), j, here());
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = k;
}

void rul_if_end(ParseNode *top, ParseNode *out, int rule) {
  check_end(top, rule == 28 ? "ENDIF" : "ENDELSE");
  code_patch_rel(r(), rec<Head>(top->link).jump, here());
  set_stmt(out, nullptr);
}

// ---- WHILE and REPEAT ---------------------------------------------------------

void rul_mark(ParseNode *, ParseNode *out, int rule) {
  rec<Head>(out) = Head{};
  rec<Head>(out).start = here();
  if (rule == 83) {
    codegen().statement_start = true;
    open_construct(out, Construct::Repeat);
  }
}

void rul_while_head(ParseNode *top, ParseNode *out, int) {
  int32_t mark = rec<Head>(rhs(top, 3, 1)).start;
  rec<Head>(out) = Head{};
  rec<Head>(out).start = mark;
  rec<Head>(out).jump = emit_jump_unmarked(conditional_jump_op());
  open_construct(out, Construct::While);
}

void rul_while(ParseNode *top, ParseNode *out, int) {
  check_end(top, "ENDWHILE");
  Head h = close_construct();
  int32_t back = emit_jump_unmarked(OP_JUMP);
  code_patch_rel(r(), back, h.start);
  code_patch_rel(r(), h.jump, here());
  code_chain_resolve(r(), h.brk, 0, here());
  code_chain_resolve(r(), h.cont, 0, h.start);
  set_stmt(out, nullptr);
}

void rul_repeat(ParseNode *top, ParseNode *out, int) {
  check_end(rhs(top, 6, 3), "ENDREP");
  int32_t until = rec<Head>(rhs(top, 6, 5)).start;
  Head h = close_construct();
  int32_t back = emit_jump(r(), conditional_jump_op());
  code_patch_rel(r(), back, h.start);
  code_chain_resolve(r(), h.brk, 0, here());
  code_chain_resolve(r(), h.cont, 0, until);
  set_stmt(out, nullptr);
}

// ---- FOR and FOREACH ---------------------------------------------------------------

namespace {
// Enters a FOR-type instruction at at into the routine's chain of them.
void chain_loop(int32_t at) {
  PROBLK *p = r();
  int32_t previous = p->n_loops > 0 ? static_cast<int32_t>(p->loop_chain) : -1;
  std::memcpy(code_at(p, at) + 8, &previous, 4);
  p->loop_chain = static_cast<uint32_t>(at);
  ++p->n_loops;
}

// The closing instruction of a FOR or FOREACH: back to the entry, whose
// operand then names it (the exit is just after it); CONTINUE goes to it.
void close_loop(ParseNode *body, const char *end_word) {
  check_end(body, end_word);
  Head h = close_construct();
  int32_t next = emit_jump_unmarked(h.close_op);
  code_patch_rel(r(), next, h.jump);
  code_patch_rel(r(), h.jump, next);
  code_chain_resolve(r(), h.cont, 0, next);
  code_chain_resolve(r(), h.brk, 0, here());
}
// Emits the entry instruction of a FOR-type loop and opens the loop on out.
void open_loop(ParseNode *out, UCHAR entry_op, UCHAR close_op, Construct kind) {
  int32_t at = Insn(entry_op).emit(r());
  chain_loop(at);
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = at;
  rec<Head>(out).close_op = close_op;
  open_construct(out, kind);
}
}  // namespace

void rul_for_var(ParseNode *top, ParseNode *out, int) {
  Value var = rec<Value>(rhs(top, 4, 2));
  if (var.assign_op || std::strcmp(text_of(rhs(top, 4, 3)), "=") != 0)
    JIX_CompileError(JIX_M_FOR_LOOP_NOCMPASSIGN, MSG_RET);
  if (var.nsubs || var.open || !var.name || var.name->name[0] == '!' || var.range_start >= 0)
    JIX_CompileError(JIX_M_ONLYSIMFOR, MSG_RET);
  else
    JIX_CompileVarRef(var, kValue, true);
  ++compile_state().for_depth;
  rec<Value>(out) = empty_value();
}

void rul_for_head(ParseNode *, ParseNode *out, int rule) {
  bool step = rule == kRuleForWithStep;
  open_loop(out, step ? OP_FORSTEP : OP_FOR, step ? OP_FORSTEPNEXT : OP_FORNEXT, Construct::For);
}

void rul_for(ParseNode *top, ParseNode *out, int) {
  close_loop(top, "ENDFOR");
  --compile_state().for_depth;
  set_stmt(out, nullptr);
}

void rul_foreach_head(ParseNode *top, ParseNode *out, int rule) {
  bool key = rule == kRuleForeachWithKey;
  // The loop variable goes beneath the value to iterate, the key variable on top.
  Value var = rec<Value>(rhs(top, key ? 7 : 5, 2));
  retract(var);
  JIX_CompileVarRef(var, kValue, true);
  emit_op_u16(r(), OP_ROT, 1, 1);
  if (key) {
    Value k = rec<Value>(top->link);
    retract(k);
    JIX_CompileVarRef(k, kValue, true);
  }
  open_loop(out, key ? OP_FOREACHKEY : OP_FOREACH, key ? OP_FOREACHKEYNEXT : OP_FOREACHNEXT, Construct::Foreach);
}

void rul_foreach(ParseNode *top, ParseNode *out, int) {
  close_loop(top, "ENDFOREACH");
  set_stmt(out, nullptr);
}

// ---- CASE and SWITCH ------------------------------------------------------------

void rul_case_head(ParseNode *top, ParseNode *out, int) {
  bool is_switch = rhs(top, 2, 1)->link->symbol == static_cast<uint32_t>(grammar::T_SWITCH);
  ++compile_state().block_depth;
  rec<Head>(out) = Head{};
  open_construct(out, is_switch ? Construct::Switch : Construct::Case);
}

void rul_case_label(ParseNode *, ParseNode *out, int) {
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = emit_jump(r(), OP_CASETEST);
  rec<Head>(out).start = here();
}

void rul_case_else(ParseNode *, ParseNode *out, int) {
  emit_op(r(), OP_POP);
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = -1;
  rec<Head>(out).is_else = 1;
  rec<Head>(out).start = here();
}

namespace {
// An item with its label: END check, the exit jump, the test patched past it.
Head finish_item(ParseNode *top, const char *end_word) {
  ParseNode *label_node = rhs(top, 3, 1);
  Head label = rec<Head>(label_node);
  check_end(top->link, end_word, label.is_else ? "ENDELSE" : nullptr);
  int32_t x = emit_jump_unmarked(OP_JUMP);
  if (!label.is_else) code_patch_rel(r(), label.jump, here());
  codegen().statement_start = true;
  Head item{};
  item.start = label.start;
  item.exit = x;
  return item;
}
}  // namespace

void rul_case_item(ParseNode *top, ParseNode *out, int) { rec<Head>(out) = finish_item(top, "ENDCASE"); }
void rul_switch_item(ParseNode *top, ParseNode *out, int) { rec<Head>(out) = finish_item(top, "ENDSWITCH"); }

void rul_empty_item(ParseNode *, ParseNode *out, int) {
  codegen().statement_start = true;
  rec<Head>(out) = Head{};
  rec<Head>(out).exit = -1;
}

// CASE items: the exit jumps form a relative chain.
void rul_case_items(ParseNode *top, ParseNode *out, int) {
  int32_t x = rec<Head>(top).exit;
  Head list = rec<Head>(top->link);
  if (x >= 0) code_rel_chain_add(r(), list.exit, x);
  rec<Head>(out) = list;
}

// SWITCH items: the pending jump of the previous item falls through into
// this item's statement.
void rul_switch_items(ParseNode *top, ParseNode *out, int) {
  Head item = rec<Head>(top);
  Head list = rec<Head>(top->link);
  if (item.exit >= 0) {
    if (list.exit >= 0) code_patch_rel(r(), list.exit, item.start);
    list.exit = item.exit;
  }
  rec<Head>(out) = list;
}

namespace {
void close_case(ParseNode *top, UCHAR end_op, const char *end_word, bool relative_chain) {
  Head items = rec<Head>(top->link);
  check_end(top, end_word);  // a token's record opens with its text
  Head h = close_construct();
  emit_op_unmarked(end_op);
  if (relative_chain)
    code_rel_chain_resolve(r(), items.exit, here());
  else if (items.exit >= 0)
    code_patch_rel(r(), items.exit, here());
  code_chain_resolve(r(), h.brk, 0, here());
  --compile_state().block_depth;
}
}  // namespace

void rul_case(ParseNode *top, ParseNode *out, int) {
  close_case(top, OP_NOCASE, "ENDCASE", true);
  set_stmt(out, nullptr);
}

void rul_switch(ParseNode *top, ParseNode *out, int) {
  close_case(top, OP_ENDSWITCH, "ENDSWITCH", false);
  set_stmt(out, nullptr);
}

}  // namespace jix
