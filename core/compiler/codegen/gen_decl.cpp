// Actions of declarations: name lists and parameters, COMPILE_OPT, COMMON,
// FORWARD_FUNCTION, and the PRO and FUNCTION headers that open a routine.
#include <algorithm>
#include <cstring>

#include "compiler/interp/common.hpp"
#include "compiler/codegen/gen_state.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

// First (47, 161, 163) and further (48, 162, 164) items of a list.
void rul_list(ParseNode *top, ParseNode *out, int rule) {
  Pair item = rec<Pair>(top);
  bool first = rule == 47 || rule == 161 || rule == 163;
  // For a further item, rhs(top, 3, 1) goes two links back from the last symbol, past the
  // separator, to the list built so far. The copy shares its item array with that record, and
  // list_append may free the array when it grows, so the earlier record must not be read
  // afterwards.
  List l = first ? list_new() : rec<List>(rhs(top, 3, 1));
  list_append(l, item);
  rec<List>(out) = l;
}

// name (49), KEY=name (50): first the variable, second the keyword.
void rul_param(ParseNode *top, ParseNode *out, int rule) {
  if (rule == 49) {
    rec<Pair>(out) = Pair{rec<Name>(top).id, nullptr};
    return;
  }
  if (std::strcmp(token_value(rhs(top, 3, 2)).text, "=") != 0) JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
  // Also reached after the error above, which returns, so the list still gets its item and parsing
  // goes on.
  rec<Pair>(out) = Pair{rec<Name>(top).id, rec<Name>(rhs(top, 3, 1)).id};
}

namespace {

struct Option {
  const char *name;
  uint32_t flags;
};
constexpr Option kOptions[] = {
    {"JIX2", JIX_PROBLK_F_STRICTARR | JIX_PROBLK_F_DEFINT32},
    {"HIDDEN", JIX_PROBLK_F_HIDDEN},
    {"OBSOLETE", JIX_PROBLK_F_OBSOLETE},
    {"STRICTARR", JIX_PROBLK_F_STRICTARR},
    {"DEFINT32", JIX_PROBLK_F_DEFINT32},
    {"NOSAVE", JIX_PROBLK_F_NOSAVE},
    {"STATIC", JIX_PROBLK_F_STATIC},
    {"STRICTARRSUBS", JIX_PROBLK_F_STRICTARRSUBS},
    {"LOGICAL_PREDICATE", JIX_PROBLK_F_LOGICAL_PREDICATE},
};

// The names set bits in the routine being compiled and nothing here clears one, so options add up
// over several statements. An unknown name is reported and the names after it still count. JIX2
// alone sets both STRICTARR and DEFINT32.
void compile_opt(const std::vector<JIX_IDENT *> &names) {
  PROBLK *r = routine();
  for (JIX_IDENT *n : names) {
    const Option *o = std::find_if(std::begin(kOptions), std::end(kOptions),
                                   [&](const Option &x) { return !std::strcmp(x.name, n->name); });
    if (o == std::end(kOptions))
      JIX_CompileError(JIX_M_BADCOMPILEOPT, MSG_RET, n->name);
    else
      r->flags |= o->flags;
  }
  // The test reads the routine's flags, not the names just given, so the scanner is told again at
  // each later COMPILE_OPT of the same routine. gen_scanner() is null once gen_end has run.
  if ((r->flags & JIX_PROBLK_F_DEFINT32) && gen_scanner()) gen_scanner()->set_defint32(true);
}

void common(JIX_IDENT *block, const std::vector<JIX_IDENT *> &vars) {
  // A block named without variables has to be found by name; a failed lookup is an error, not a
  // new block.
  if (vars.empty()) {
    JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(block, 0, 0);
    if (!b)
      JIX_CompileError(JIX_M_BAD_COMMON, MSG_RET, block->name);
    else
      JIX_CommonBlockBindAll(b);
    return;
  }
  common_block_bind_list(routine(), block, vars.data(), static_cast<int>(vars.size()));
}

void forward_function(const std::vector<JIX_IDENT *> &names) {
  for (JIX_IDENT *n : names)
    if (!sysrtn_lookup(true, n->name) && !sysrtn_is_fake(true, n->name)) JIX_RoutineGetOrCreate(n, user_functions());
}

constexpr int kMaxParameters = 65534;

void routine_header(bool function, const Name &name, const List &list) {
  CodeGenState &g = codegen();
  PROBLK *current = g.routine;
  bool method = name.qualified != 0;
  // SELF counts as a parameter, so a method may list 65533 names and a plain routine 65534.
  int n = list.count + (method ? 1 : 0);
  if (n > kMaxParameters) JIX_CompileError(JIX_M_MAX_IDENTS, MSG_LONGJMP);
  if (compiling_statement(current)) {
    JIX_CompileError(JIX_M_MUST_RUN, MSG_RET);
    return;
  }
  // A header is accepted while the main program is current and has no code yet. This refusal and
  // the one above return before any compile state is touched, so g.routine stays what it was.
  if (current != JIX_MainProgram() || current->code_len != 0) {
    JIX_CompileError(JIX_M_PROFIRST, MSG_RET, name.id->name);
    return;
  }
  // A routine compiled while a call of it is active: once the compilation
  // is over the session goes back to the main level, so that no frame goes
  // on in the code replaced.
  auto *old = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(function ? user_functions() : user_procedures(), name.id));
  if (old && routine_on_call_stack(old)) {
    JIX_Message(JIX_M_PRO_ACTIVE, MSG_INFO, name.id->name);
    compile_state().return_to_main = true;
  }
  uint32_t flags = function ? JIX_PROBLK_F_FUNCTION : 0;
  if (method) {
    flags |= JIX_PROBLK_F_METHOD;
    if (!std::strcmp(name.method->name, "INIT") || !std::strcmp(name.method->name, "CLEANUP"))
      flags |= JIX_PROBLK_F_INIT_CLEANUP;
  }
  // Positional parameters in source order, then keyword parameters by
  // keyword name; a method's SELF comes first.
  std::vector<Pair> params;
  // For a method with the list x, ZED=z, y, ABLE=a the order becomes SELF, x, y, ABLE, ZED, which
  // fixes the parameter numbers 0 to 4.
  if (method) params.push_back(Pair{JIX_IdentHash("SELF", 0, 0, MSG_LONGJMP, nullptr), nullptr});
  for (int i = 0; i < list.count; ++i)
    if (!list.items[i].second) params.push_back(list.items[i]);
  size_t first_keyword = params.size();
  for (int i = 0; i < list.count; ++i)
    if (list.items[i].second) params.push_back(list.items[i]);
  std::stable_sort(params.begin() + static_cast<long>(first_keyword), params.end(),
                   [](const Pair &a, const Pair &b) { return std::strcmp(a.second->name, b.second->name) < 0; });
  for (size_t i = first_keyword; i < params.size(); ++i) {
    flags |= JIX_PROBLK_F_KEYWORDS;
    if (!std::strcmp(params[i].second->name, "_EXTRA")) flags |= JIX_PROBLK_F_EXTRA;
    if (!std::strcmp(params[i].second->name, "_REF_EXTRA")) flags |= JIX_PROBLK_F_REF_EXTRA;
  }
  if ((flags & JIX_PROBLK_F_EXTRA) && (flags & JIX_PROBLK_F_REF_EXTRA))
    JIX_CompileError(JIX_M_ONLY1EXTRATYPE, MSG_LONGJMP);

  PROBLK *r = JIX_ProgramDefNew(n, MSG_LONGJMP, nullptr);
  r->flags |= flags;
  r->name = name.id;
  r->n_vars = n;
  r->n_params = n;
  // One 8-byte keyword pointer for each parameter lies at the end of the data area: five
  // parameters take the 40 bytes below data_end. SELF and positional parameters have a null entry
  // there.
  r->data_len = n * 8;
  r->newest_srcline = -1;
  auto *keyword_table = reinterpret_cast<JIX_IDENT **>(r->data_end - r->data_len);
  for (int i = 0; i < n; ++i) keyword_table[i] = params[static_cast<size_t>(i)].second;
  // Code emitted from here on belongs to the new block. The marker position, the labels and the
  // pooled constants belong to the block compiled before and are dropped with it; a pooled offset
  // kept here would be looked up in the wrong code.
  g.routine = r;
  g.last_marker_end = -1;
  compile_state().labels.clear();
  if (compile_state().pooling) gen_pooling_restart();

  // The header's own line marker, at once.
  g.statement_start = true;
  // The NOP is there to bring out the marker that precedes the first instruction of a statement,
  // and is then filled over. Setting statement_start again lets the first real statement have a
  // marker of its own.
  int32_t at = emit_op(r, OP_NOP1);
  code_nop_fill(r, at, at + 1);
  g.statement_start = true;

  for (int i = 0; i < n; ++i) {
    JIX_IDENT *var = params[static_cast<size_t>(i)].first;
    uint32_t sym = JIX_RoutineLookupVariable(var, r, 1, 1);
    JIX_SYMBOL *s = routine_symbol(r, sym);
    // A slot is a byte offset, 24 for each variable. push_variable divides by 24 to get the
    // parameter number back, so parameter 2 has slot 48.
    auto slot = static_cast<uint32_t>(i * 24);
    // A variable named twice keeps its first slot: x as parameters 0 and 2 already holds slot 0
    // when 48 is wanted, and that is reported.
    if (s->slot != JIX_SYMBOL_NO_SLOT && s->slot != slot)
      JIX_CompileError(JIX_M_SYMDEF, MSG_RET, var->name);
    else
      s->slot = slot;
  }
}

}  // namespace

void rul_decl(ParseNode *top, ParseNode *out, int rule) {
  ParseNode *word_node = rhs(top, rule == 43 ? 2 : 4, 1);
  const char *word = token_value(word_node).text;
  Name name = rec<Name>(rhs(top, rule == 43 ? 2 : 4, 2));
  List list = rule == 44 ? rec<List>(top) : List{};
  std::vector<JIX_IDENT *> names;
  for (int i = 0; i < list.count; ++i) names.push_back(list.items[i].first);
  auto starts = [&](const char *w) { return !std::strncmp(word, w, std::strlen(w)); };
  if (starts("COMMON") || starts("COMPILE_OPT")) {
    if (name.qualified) JIX_CompileError(JIX_M_BADSYNTAX, MSG_LONGJMP);
    if (starts("COMMON")) {
      common(name.id, names);
    } else {
      // The first name after the word is parsed apart from the list, so it goes back in front
      // here. For COMMON the same position holds the block, and for a header the routine.
      names.insert(names.begin(), name.id);
      compile_opt(names);
    }
  } else if (starts("FORWARD_FUNCTION")) {
    names.insert(names.begin(), name.id);
    forward_function(names);
  } else {
    routine_header(starts("FUNCTION"), name, list);
  }
  set_stmt(out, nullptr);
}

}  // namespace jix
