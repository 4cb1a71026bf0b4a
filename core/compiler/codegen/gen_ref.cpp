// Actions of names, references, subscripts, assignments and increments.
#include <cstring>

#include "compiler/codegen/gen_state.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {

UCHAR binary_opcode(const char *text, size_t length);

namespace {

// A null name stands for a reference that lies on the stack, or for an open structure reference
// when open is set as well.
Value reference(JIX_IDENT *name) {
  Value v = empty_value();
  v.name = name;
  return v;
}

bool is_decrement(ParseNode *incop) { return token_value(incop).text[0] == '-'; }

// A second ++ or -- on one reference is refused.
void check_once(const Value &ref) {
  // The mark is set by prefix_value and postfix_value, and a parenthesised value keeps it, so
  // (++a)++ is reported here.
  if (ref.incremented) JIX_CompileError(JIX_M_LVALINCRONLYONE, MSG_RET);
}

// The store of an assignment (after any retraction); keep leaves the
// subscript values for an increment of the same target that follows.
void store(Value &ref, bool keep) {
  retract(ref);
  // The right side is already on the stack when the left one is loaded above it. The rotation by
  // one exchanges them, so the operator finds left below right as in an ordinary binary
  // expression.
  if (ref.assign_op) {
    // The subscript values are left in place, because the store below needs them again.
    JIX_CompileVarRef(ref, kCompoundLeft, false);
    emit_op_u16(routine(), OP_ROT, 0, 1);
    emit_op_byte(routine(), ref.assign_op, 1);
  }
  JIX_CompileVarRef(ref, kStore, !keep);
}

// ++ref / --ref as a value: the value after the change.
void prefix_value(Value ref, bool decrement, ParseNode *out) {
  check_once(ref);
  retract(ref);
  // The subscripts stay for the load that follows, and that load uses them up.
  JIX_CompileVarRef(ref, decrement ? kDecr : kIncr, false);
  load_retractable(ref, out);
  // Set after load_retractable, which writes the whole record and would overwrite it.
  rec<Value>(out).incremented = 1;
}

// ref++ / ref-- as a value: the value before the change.
void postfix_value(Value ref, bool decrement, ParseNode *out) {
  check_once(ref);
  retract(ref);
  JIX_CompileVarRef(ref, kValue, false);
  int sv = JIX_SubscriptValueCount(ref.nsubs, ref.kinds);
  if (ref.nsubs || ref.open) {
    // The loaded value goes beneath the subscripts (and an unnamed
    // reference on the stack); an open structure reference is not on it.
    int n = sv + (!ref.name && !ref.open ? 1 : 0);
    emit_op_u16(routine(), OP_ROT, 1, static_cast<uint16_t>(n));
  } else {
    emit_op_u16(routine(), OP_POSTCOPY, 1, ref.name ? 0 : 1);
    emit_op(routine(), OP_POP);
  }
  JIX_CompileVarRef(ref, decrement ? kDecr : kIncr, true);
  // The result has no range: loading the target again would give the changed value, not this one.
  rec<Value>(out) = empty_value();
  rec<Value>(out).incremented = 1;
}

}  // namespace

void rul_name(ParseNode *top, ParseNode *out, int) {
  JIX_IDENT *id = JIX_IdentHash(token_value(top).text, 0, 0, MSG_LONGJMP, nullptr);
  rec<Name>(out) = Name{id, id, 0, nullptr};
}

void rul_null_name(ParseNode *, ParseNode *out, int) {
  // The leading "!" makes JIX_CompileVarRef treat this as a system variable.
  JIX_IDENT *id = JIX_IdentHash("!NULL", 0, 0, MSG_LONGJMP, nullptr);
  rec<Name>(out) = Name{id, id, 0, nullptr};
}

void rul_ref_name(ParseNode *top, ParseNode *out, int) { rec<Value>(out) = reference(rec<Name>(top).id); }

void rul_deref(ParseNode *top, ParseNode *out, int) {
  Value ref = rec<Value>(top);
  retract(ref);
  JIX_CompileVarRef(ref, kValue, true);
  // The pointer has to be loaded as a value first; what OP_DEREF leaves is an unnamed reference on
  // the stack.
  emit_op(routine(), OP_DEREF);
  rec<Value>(out) = reference(nullptr);
}

// ( expr ) as a reference: the value on the stack, with its load retractable.
void rul_ref_paren(ParseNode *top, ParseNode *out, int) {
  Value v = rec<Value>(top->link);
  // Just the reference fields are cleared. The range, the saved fields and the increment mark stay
  // in the record for a later retract and check_once.
  v.name = nullptr;
  v.nsubs = 0;
  v.kinds = 0;
  v.open = 0;
  v.assign_op = 0;
  rec<Value>(out) = v;
}

namespace {
void subscripted(ParseNode *top, ParseNode *out, int rule) {
  const Subs s = rec<Subs>(top->link);
  ParseNode *base = rhs(top, 4, 1);
  // For rules 101 and 104 the base is a bare name. Otherwise it is a value record, which carries
  // its range along with the new subscripts.
  Value v = (rule == 101 || rule == 104) ? reference(rec<Name>(base).id) : rec<Value>(base);
  v.nsubs = static_cast<uint8_t>(s.count);
  v.kinds = s.kinds;
  rec<Value>(out) = v;
}
}  // namespace

void rul_ref_paren_index(ParseNode *top, ParseNode *out, int rule) {
  if (routine()->flags & JIX_PROBLK_F_STRICTARR)
    JIX_CompileError(JIX_M_BADSYNTAX_OBSSUBSCR, MSG_RET);
  else if (sysvar_warn().parens)
    JIX_CompileError(JIX_M_OBSOLETE_ARRIDX, MSG_INFO);
  subscripted(top, out, rule);
}

void rul_ref_index(ParseNode *top, ParseNode *out, int rule) { subscripted(top, out, rule); }

void rul_struct_base(ParseNode *top, ParseNode *out, int) {
  Value ref = rec<Value>(top->link);
  retract(ref);
  // The base goes on the stack as an open reference, and each tag step then works on that one, so
  // the record needs no name.
  JIX_CompileVarRef(ref, kOpenStruct, true);
  Value v = reference(nullptr);
  v.open = 1;
  rec<Value>(out) = v;
}

// .tag (107), .tag[subscripts] (108), .(index) (174), .(index)[subscripts]
// (175). A tag given by index has no name: its index value, loaded by the
// expression's own code, lies beneath the step's subscripts.
void rul_tag(ParseNode *top, ParseNode *out, int rule) {
  const bool by_index = rule == 174 || rule == 175;
  const bool subscripted = rule == 108 || rule == 175;
  JIX_IDENT *tag = nullptr;
  if (!by_index) tag = JIX_IdentHash(token_value(rhs(top, rule == 107 ? 2 : 5, 2)).text, 0, 0, MSG_LONGJMP, nullptr);
  if (!subscripted) {
    // Tag code is emitted step by step from left to right, while the load or store at the end is
    // left to JIX_CompileVarRef through the open flag.
    emit_tag(routine(), tag);
  } else {
    const Subs s = rec<Subs>(top->link);
    emit_tag_index(routine(), tag, static_cast<UCHAR>(s.count), s.kinds);
  }
  Value v = reference(nullptr);
  v.open = 1;
  rec<Value>(out) = v;
}

void rul_sub(ParseNode *top, ParseNode *out, int rule) {
  // Rules 114 and 115 describe one bound and set at most star; 111 to 113 turn the bounds into a
  // kind: i is 0, * is 1, i:j is 2, i:* is 3, i:j:k is 4 and i:*:k is 5.
  Subs s{1, 0, 0};
  switch (rule) {
    case 114: s.star = 1; break;
    case 115: break;
    case 111: s.kinds = rec<Subs>(top).star ? 1 : 0; break;
    case 112: {
      bool first = rec<Subs>(rhs(top, 3, 1)).star, second = rec<Subs>(top).star;
      if (first) JIX_CompileError(JIX_M_NOSCNALL, MSG_RET);
      s.kinds = second ? 3 : 2;
      break;
    }
    default: {  // 113
      bool first = rec<Subs>(rhs(top, 5, 1)).star, second = rec<Subs>(rhs(top, 5, 3)).star,
           third = rec<Subs>(top).star;
      if (first) JIX_CompileError(JIX_M_NOSCNALL, MSG_RET);
      if (third) JIX_CompileError(JIX_M_NOSCNALL_STRIDE, MSG_RET);
      s.kinds = second ? 5 : 4;
      break;
    }
  }
  rec<Subs>(out) = s;
}

constexpr int kMaxSubscripts = 8;

void rul_subs(ParseNode *top, ParseNode *out, int rule) {
  uint32_t kind = rec<Subs>(top).kinds;
  if (rule == 109) {
    rec<Subs>(out) = Subs{1, kind, 0};
    return;
  }
  Subs s = rec<Subs>(rhs(top, 3, 1));
  if (s.count >= kMaxSubscripts) {
    // The ninth subscript is reported and moves the count to 9, so a tenth finds 9 and stays
    // silent.
    if (s.count == kMaxSubscripts) JIX_CompileError(JIX_M_TOOMANYSUBS, MSG_RET, kMaxSubscripts);
    s.count = kMaxSubscripts + 1;  // reported once; the code is not used
  } else {
    ++s.count;
    // Three bits for each subscript, the last one lowest: [i, *, 2:5] gives 0, then 1, then 1 * 8
    // + 2 = 10. Eight subscripts take 24 bits.
    s.kinds = (s.kinds << 3) | kind;
  }
  rec<Subs>(out) = s;
}

void rul_fact_ref(ParseNode *top, ParseNode *out, int) {
  Value ref = rec<Value>(top);
  // A count of 9 marks a list already reported; it is cut back so that the emitters get a count in
  // range.
  if (ref.nsubs > kMaxSubscripts) ref.nsubs = kMaxSubscripts;
  load_retractable(ref, out);
}

void rul_fact_preinc(ParseNode *top, ParseNode *out, int) {
  prefix_value(rec<Value>(top), is_decrement(top->link), out);
}

void rul_fact_postinc(ParseNode *top, ParseNode *out, int) {
  postfix_value(rec<Value>(top->link), is_decrement(top), out);
}

// Nothing is emitted here. The operator goes into the record, and the store waits for the action
// of the complete assignment, which knows whether the subscripts are needed again.
void rul_assign_op(ParseNode *top, ParseNode *out, int) {
  Value ref = rec<Value>(rhs(top, 3, 1));
  const char *text = token_value(rhs(top, 3, 2)).text;
  if (ref.incremented) JIX_CompileError(JIX_M_LVALINCRASSIGN, MSG_RET);
  size_t n = std::strlen(text);
  ref.assign_op = 0;
  if (n > 1) {
    // The text without its last character is looked up: "+=" gives OP_ADD, while "==" leaves "=",
    // which has no opcode and is refused.
    ref.assign_op = binary_opcode(text, n - 1);
    if (!ref.assign_op || text[n - 1] != '=') JIX_CompileError(JIX_M_ILLOP, MSG_RET);
  } else if (text[0] != '=') {
    JIX_CompileError(JIX_M_ILLOP, MSG_RET);
  }
  rec<Value>(out) = ref;
}

namespace {
// The assignment node of the assignment forms 21-24 and 146-148.
ParseNode *assignment_of(ParseNode *top, int rule) {
  switch (rule) {
    case 21: return top;
    case 22:
    case 146: return top->link;
    case 23:
    // The assignment lies two links back, behind the operator and the closing parenthesis.
    case 147: return top->link->link;
    default: return top->link;  // 24, 148: ++ ( assignment )
  }
}
}  // namespace

void rul_stmt_assign(ParseNode *top, ParseNode *out, int rule) {
  Value ref = rec<Value>(assignment_of(top, rule));
  store(ref, false);
  set_stmt(out, nullptr);
}

void rul_stmt_assign_incr(ParseNode *top, ParseNode *out, int rule) {
  Value ref = rec<Value>(assignment_of(top, rule));
  bool decrement = is_decrement(rule == 23 ? top : rhs(top, 4, 1));
  // The subscript values are kept for the increment, which then removes them, so the statement
  // leaves none behind.
  store(ref, true);
  ref.assign_op = 0;
  JIX_CompileVarRef(ref, decrement ? kDecr : kIncr, true);
  set_stmt(out, nullptr);
}

void rul_stmt_incr(ParseNode *top, ParseNode *out, int rule) {
  Value ref = rec<Value>(rule == 26 ? top->link : top);
  bool decrement = is_decrement(rule == 26 ? top : top->link);
  check_once(ref);
  retract(ref);
  JIX_CompileVarRef(ref, decrement ? kDecr : kIncr, true);
  set_stmt(out, nullptr);
}

void rul_fact_assign(ParseNode *top, ParseNode *out, int rule) {
  Value ref = rec<Value>(assignment_of(top, rule));
  // The value of an assignment is the target read back after the store, so the subscripts have to
  // survive it. store() also ends the record's range, which makes the later retract in the
  // increment helpers do nothing.
  store(ref, true);
  ref.assign_op = 0;
  if (rule == 146)
    load_retractable(ref, out);
  else if (rule == 147)
    postfix_value(ref, is_decrement(top), out);
  else
    prefix_value(ref, is_decrement(rhs(top, 4, 1)), out);
}

}  // namespace jix
