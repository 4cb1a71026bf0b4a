// Actions of calls: function and procedure heads, arguments and keywords,
// the call instruction, EXECUTE, and the procedure-call statements that are
// compiled as statements (RETURN, RETALL, STOP, BREAK, CONTINUE).
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/codegen/gen_state.hpp"
#include "compiler/interp/problk.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {

// These actions build calls as the parser reduces them: names and arguments are gathered into
// small records on the parse nodes, and the call instruction is emitted once the argument list is
// complete. A head action settles the flags and target and, for a method, emits the receiver ahead
// of the arguments. The argument actions keep a count and a linked keyword list, which the final
// procedure or function action hands to the shared emitter. Function heads push a concatenation
// state that the final function action pops, so the two must stay paired. Statements such as
// RETURN and STOP pass through the procedure rule but get their own instructions.
void stmt_break();
void stmt_continue();

namespace {

bool named(const JIX_IDENT *id, const char *name) { return id && !std::strcmp(id->name, name); }

// The flags of a method call from its name.
uint32_t method_flags(const Name &m, bool dot) {
  // The bare method name is tested, not the joined identifier, so a qualified call such as A::INIT
  // is recognised too.
  uint32_t f = kCallMethod;
  if (dot) f |= kCallDotMethod;
  if (m.qualified) f |= kCallResolved;
  if (named(m.method, "INIT") || named(m.method, "CLEANUP")) f |= kCallInitCleanup;
  return f;
}

// The receiver of a method call, as a value.
void emit_receiver(ParseNode *aref) {
  // The reference is retracted and compiled again as a value. This runs when the head is reduced,
  // before the argument list, so the receiver comes first among the call's operands.
  Value ref = rec<Value>(aref);
  retract(ref);
  JIX_CompileVarRef(ref, kValue, true);
}

std::vector<CallKeyword> keyword_list(const Call &c, int shift) {
  std::vector<CallKeyword> out;
  // The list is linked newest first, so inserting each item at the front restores source order.
  // Shift moves positions past a receiver: in a method call with arguments (a, K=b), K has
  // position 1 and is passed on as 2.
  for (const KwItem *k = c.keywords; k; k = k->next)
    out.insert(out.begin(), CallKeyword{k->position + shift, k->name});
  return out;
}

// Reports with the built-in routine's name standing for "%N".
void report_for(const JIX_SYSFUN_DEF2 *record, int code) {
  JIX_SYSFUN_DEF2 *saved = current_sysrtn();
  // The current routine is global state read by the message code, so it is put back on both the
  // normal and the unwinding path.
  set_current_sysrtn(record);
  try {
    JIX_CompileError(code, MSG_RET);
  } catch (...) {
    set_current_sysrtn(saved);
    throw;
  }
  set_current_sysrtn(saved);
}

constexpr int kMaxArguments = 65534;

// A routine of the same kind as record with the same entry point that is
// not obsolete, else null.
const JIX_SYSFUN_DEF2 *current_form_of(const JIX_SYSFUN_DEF2 *record, bool function) {
  struct Search {
    const JIX_SYSFUN_DEF2 *obsolete;
    const JIX_SYSFUN_DEF2 *found;
  } search{record, nullptr};
  JIX_RBtreeTraverse_ID(
      builtin_tree(function ? BuiltinTree::SystemFunctions : BuiltinTree::SystemProcedures), &search,
      [](JIX_IDENT *, void *value, void *data) {
        auto *s = static_cast<Search *>(data);
        const auto *r = static_cast<const JIX_SYSFUN_DEF2 *>(value);
        // Returning 0 ends the traversal at the first match, and any other record returns 1. The
        // search record itself is skipped, so found stays null when no other name shares the entry
        // point.
        if (r == s->obsolete || (r->flags & JIX_SYSFUN_DEF_F_OBSOLETE) || r->funct_addr != s->obsolete->funct_addr)
          return 1;  // go on
        s->found = r;
        return 0;
      });
  return search.found;
}

// With !WARN.OBS_ROUTINES set, a call of an obsolete routine is told as it
// is compiled.
void tell_obsolete_call(const Call &head, uint32_t flags) {
  // Method and dynamic calls carry no routine record, so there is nothing to test for them at
  // compile time.
  if (!sysvar_warn().obs_routines || (flags & (kCallMethod | kCallDynamic)) || !head.routine) return;
  // The built-in flag decides what head.routine points to: a system routine record when set,
  // otherwise a PROBLK. The flag and the pointer must therefore be set together.
  if (flags & kCallBuiltin) {
    const auto *record = static_cast<const JIX_SYSFUN_DEF2 *>(head.routine);
    if (!(record->flags & JIX_SYSFUN_DEF_F_OBSOLETE)) return;
    if (const JIX_SYSFUN_DEF2 *other = current_form_of(record, (flags & kCallFunction) != 0))
      JIX_CompileError(JIX_M_OBSOLETE_SYSRTN2, MSG_INFO, other->name, record->name);
    else
      JIX_CompileError(JIX_M_OBSOLETE_SYSRTN1, MSG_INFO, record->name);
  } else if (static_cast<const PROBLK *>(head.routine)->flags & JIX_PROBLK_F_OBSOLETE) {
    JIX_CompileError(JIX_M_OBSOLETE_USERRTN, MSG_INFO, head.name->name);
  }
}

// Emits the call of head with its arguments.
void emit_routine_call(const Call &head, const Call &args, bool function) {
  PROBLK *r = routine();
  uint32_t flags = head.flags | (function ? kCallFunction : 0);
  int n = args.count;
  int shift = 0;
  // CALL_METHOD is both method and dynamic. Its head emits no receiver, so nothing is added to the
  // count of written arguments.
  if ((flags & kCallMethod) && !(flags & kCallDynamic)) {
    ++n;  // the receiver is the first argument
    shift = 1;
  }
  // The limit is checked after the receiver is counted, so a method call may have at most 65533
  // written arguments.
  if (n > kMaxArguments) JIX_CompileError(JIX_M_MAX_IDENTS, MSG_LONGJMP);
  std::vector<CallKeyword> keywords = keyword_list(args, shift);
  if (flags & kCallBuiltin) {
    const auto *record = static_cast<const JIX_SYSFUN_DEF2 *>(head.routine);
    if (!keywords.empty() && !(record->flags & JIX_SYSFUN_DEF_F_KEYWORDS))
      JIX_CompileError(JIX_M_KEYWORD_ILLEGAL, MSG_RET);
    // Keywords are included in n but not in the built-in's limits: f(a, b, K=c) has n = 3 and is
    // checked as 2 positional arguments.
    int positional = n - static_cast<int>(keywords.size());
    if (positional < record->arg_min || positional > record->arg_max) report_for(record, JIX_M_WRGNUMARGS);
  }
  tell_obsolete_call(head, flags);
  // Without a known routine record the instruction carries the name identifier instead, as it does
  // for every method and dynamic call.
  const void *operand = (flags & (kCallMethod | kCallDynamic)) || !head.routine ? head.name : head.routine;
  emit_call(r, flags, n, operand, keywords);
}

// EXECUTE(text [, quiet [, ...]]).
void emit_execute(const Call &args) {
  if (args.keywords) JIX_CompileError(JIX_M_KEYWORD_ILLEGAL, MSG_RET);
  if (args.count == 1) {
    emit_op(routine(), OP_EXECUTE);
  } else if (args.count == 2 || args.count == 3) {
    emit_op_u16(routine(), OP_EXECUTEN, 0, static_cast<uint16_t>(args.count));
  } else {
    // This temporary record only supplies the name for the message, since no table record is at
    // hand here.
    JIX_SYSFUN_DEF2 record{};
    record.name = const_cast<char *>("EXECUTE");
    report_for(&record, JIX_M_WRGNUMARGS);
  }
}

// RETURN, RETALL and STOP.
bool special_statement(const Call &head, const Call &args) {
  const JIX_IDENT *name = head.name;
  bool is_return = named(name, "RETURN"), is_retall = named(name, "RETALL"), is_stop = named(name, "STOP"),
       is_break = named(name, "BREAK"), is_continue = named(name, "CONTINUE");
  if (!(is_return || is_retall || is_stop || is_break || is_continue)) return false;
  if (args.keywords) JIX_CompileError(JIX_M_KEYWORD_ILLEGAL, MSG_RET);
  PROBLK *r = routine();
  if (is_return) {
    // The routine being compiled decides the rule: a function needs exactly one value, a procedure
    // takes none. When the report returns, the instruction is still emitted and parsing goes on.
    bool function = (r->flags & JIX_PROBLK_F_FUNCTION) != 0;
    if (function && args.count != 1)
      JIX_CompileError(JIX_M_BAD_FRETURN, MSG_RET);
    else if (!function && args.count != 0)
      JIX_CompileError(JIX_M_BAD_PRETURN, MSG_RET);
    emit_op(r, OP_RETURN);
  } else if (is_retall) {
    emit_op(r, OP_RETALL);
  } else if (is_stop) {
    emit_op_u16(r, OP_STOP, 0, static_cast<uint16_t>(args.count));
    emit_op(r, OP_NOP1);
  } else if (is_break) {
    stmt_break();
  } else {
    stmt_continue();
  }
  return true;
}

}  // namespace

// Rule 41 is a plain method name, where both identifiers are the same. Otherwise class and method
// are joined as CLASS::METHOD for the call, the bare method is kept beside it, and the name is
// marked qualified.
void rul_method_name(ParseNode *top, ParseNode *out, int rule) {
  if (rule == 41) {
    JIX_IDENT *id = JIX_IdentHash(token_value(top).text, 0, 0, MSG_LONGJMP, nullptr);
    rec<Name>(out) = Name{id, id, 0, nullptr};
    return;
  }
  const char *cls = token_value(rhs(top, 3, 1)).text, *method = token_value(top).text;
  std::string joined = std::string(cls) + "::" + method;
  JIX_IDENT *id = JIX_IdentHash(joined.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  JIX_IDENT *m = JIX_IdentHash(method, 0, 0, MSG_LONGJMP, nullptr);
  rec<Name>(out) = Name{id, m, 1, nullptr};
}

void rul_kwname(ParseNode *top, ParseNode *out, int) {
  const char *text = compiler_strdup(token_value(top).text);
  rec<Name>(out) = Name{nullptr, nullptr, 0, text};
}

// An argument: its keyword name, or null for a positional one.
struct Arg {
  const char *keyword;
};

void rul_arg(ParseNode *, ParseNode *out, int) { rec<Arg>(out).keyword = nullptr; }

void rul_kwarg(ParseNode *top, ParseNode *out, int) {
  if (std::strcmp(token_value(rhs(top, 3, 2)).text, "=") != 0) JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
  rec<Arg>(out).keyword = rec<Name>(rhs(top, 3, 1)).text;
}

// The form that only names a keyword has no expression of its own, so an integer constant 1 is
// emitted as its value.
void rul_kwarg_set(ParseNode *top, ParseNode *out, int) {
  const char *name = rec<Name>(top).text;
  JIX_VARIABLE one{};
  one.type = JIX_TYP_INT;
  one.value.i = 1;
  emit_const(routine(), one);
  rec<Arg>(out).keyword = name;
}

// Rule 55 extends an existing list, other rules start an empty one. A keyword records the count
// before it is incremented, giving a zero-based position among all arguments: for (a, K=b, c), K
// gets 1 and the final count is 3.
void rul_args(ParseNode *top, ParseNode *out, int rule) {
  const char *keyword = rec<Arg>(top).keyword;
  Call c{};
  if (rule == 55) c = rec<Call>(rhs(top, 3, 1));
  if (keyword) {
    auto *k = static_cast<KwItem *>(JIX_CompilerAlloc(sizeof(KwItem)));
    *k = KwItem{c.keywords, c.count, keyword};
    c.keywords = k;
  }
  ++c.count;
  rec<Call>(out) = c;
}

// Procedure heads: expr->Method (53), name (54).
void rul_pro_head(ParseNode *top, ParseNode *out, int rule) {
  Call c{};
  if (rule == 53) {
    Name m = rec<Name>(top);
    bool dot = rhs(top, 3, 2)->dot_call != 0;
    emit_receiver(rhs(top, 3, 1));
    c.name = m.id;
    c.flags = method_flags(m, dot);
  } else {
    c.name = rec<Name>(top).id;
  }
  rec<Call>(out) = c;
}

void rul_call_pro(ParseNode *top, ParseNode *out, int rule) {
  Call head = rec<Call>(rule == 51 ? top : rhs(top, 3, 1));
  Call args = rule == 52 ? rec<Call>(top) : Call{};
  // Method calls are excluded first, so obj->STOP is compiled as an ordinary method call and not
  // as the statement.
  if (!(head.flags & kCallMethod) && special_statement(head, args)) {
    set_stmt(out, nullptr);
    return;
  }
  if (!(head.flags & kCallMethod)) {
    const char *name = head.name->name;
    // The lookup order sets precedence: a built-in procedure wins over a user procedure of the
    // same name. The user table is consulted last, so the dynamic call names never reach it.
    if (JIX_SYSFUN_DEF2 *b = sysrtn_lookup(false, name)) {
      head.routine = b;
      head.flags = kCallResolved | kCallBuiltin;
    } else if (!std::strcmp(name, "CALL_PROCEDURE")) {
      head.flags = kCallDynamic;
    } else if (!std::strcmp(name, "CALL_METHOD")) {
      head.flags = kCallDynamic | kCallMethod;
    } else {
      head.routine = JIX_RoutineGetOrCreate(head.name, user_procedures());
      head.flags = kCallResolved;
    }
  }
  emit_routine_call(head, args, false);
  set_stmt(out, nullptr);
}

// Function heads: a function name (171) or expr->Method (172).
void rul_fn_head(ParseNode *top, ParseNode *out, int rule) {
  Call c{};
  if (rule == 171) {
    // The last symbol of the rule is at top, so the name is one link below it. The token already
    // carries the routine and whether it is built in, so no lookup is made here.
    TokenValue &t = token_value(top->link);
    c.name = JIX_IdentHash(t.text, 0, 0, MSG_LONGJMP, nullptr);
    c.routine = t.routine;
    if (!std::strcmp(t.text, "CALL_FUNCTION"))
      c.flags = kCallDynamic;
    else if (!std::strcmp(t.text, "CALL_METHOD"))
      c.flags = kCallDynamic | kCallMethod;
    else
      c.flags = kCallResolved | (t.builtin ? kCallBuiltin : 0);
  } else {
    Name m = rec<Name>(top->link);
    bool dot = rhs(top, 4, 2)->dot_call != 0;
    emit_receiver(rhs(top, 4, 1));
    c.name = m.id;
    c.flags = method_flags(m, dot);
  }
  // Pushed after the receiver is emitted and before the arguments are parsed, so the arguments are
  // compiled under a state of their own.
  JIX_ConcatStatePush();
  rec<Call>(out) = c;
}

// Rule 169 has an argument list, which is merged into the head; otherwise the head's zero count
// and null keyword list stand. The single record then serves as both head and arguments.
void rul_call_args(ParseNode *top, ParseNode *out, int rule) {
  Call head = rec<Call>(rule == 169 ? rhs(top, 3, 1) : top->link);
  if (rule == 169) {
    Call args = rec<Call>(top->link);
    head.count = args.count;
    head.keywords = args.keywords;
  }
  rec<Call>(out) = head;
}

void rul_fact_call(ParseNode *top, ParseNode *out, int) {
  Call c = rec<Call>(top);
  // The enclosing concatenation state is restored before the call itself is emitted.
  JIX_ConcatStatePop();
  if (!(c.flags & (kCallMethod | kCallDynamic)) && named(c.name, "EXECUTE"))
    emit_execute(c);
  else
    emit_routine_call(c, c, true);
  rec<Value>(out) = empty_value();
}

}  // namespace jix
