// The parser driver (see parser.hpp).
#include "compiler/parse/parser.hpp"

#include "compiler/codegen/compile_driver.hpp"

#include <cstring>
#include <string>

#include "compiler/parse/actions_table.hpp"
#include "compiler/codegen/code.hpp"
#include "compiler/codegen/gen_state.hpp"
#include "compiler/parse/parser_tables.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/grammar_tokens.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {
using namespace grammar;

struct ParseAbandon {};

Scanner *g_scanner = nullptr;
PROBLK *g_routine = nullptr;
// Set when the current parse met a syntax error (cleared as a parse starts).
bool g_syntax_error = false;

// Words of a token class that one rule needs (THEN, DO and OF share a
// class, as do FOR and FOREACH): rule, right-hand position from the left
// (1-based), the word.
struct WordCheck {
  int rule;
  int position;
  const char *word;
};
constexpr WordCheck kWordChecks[] = {
    {30, 3, "THEN"}, {33, 4, "DO"},      {34, 6, "DO"}, {35, 1, "FOR"}, {38, 1, "FOREACH"},
    {38, 5, "DO"},   {39, 1, "FOREACH"}, {39, 7, "DO"}, {80, 3, "DO"},  {85, 2, "OF"},
};

int symbol_of_token(int token) {
  const Tables &t = tables();
  if (token == 0) return 0;
  return token <= t.max_token ? t.translate[token] : 2;  // 2: the undefined token
}

// The right-hand node at position (1-based from the left) of a reduction
// whose topmost node is top and length len.
ParseNode *rhs_node(ParseNode *top, int len, int position) {
  ParseNode *n = top;
  for (int i = len; i > position; --i) n = n->link;
  return n;
}

void set_error_position(int column) {
  if (CompileErrorContext *ctx = message_hooks().compile) {
    ctx->source_line = g_scanner->line().c_str();
    ctx->position = column;
    ctx->line = g_scanner->line_number();
  }
}

// The end of the input reached inside a routine: the message names the
// file's last line.
void report_end_of_input() {
  if (CompileErrorContext *ctx = message_hooks().compile) ctx->eof_line = g_scanner->line_number();
  JIX_CompileError(JIX_M_PROGEOF, MSG_RET);
}

// Turns name( into a function-call head when it is one, and a.b( into a
// method call, before the token is shifted.
void resolve_paren(ParseNode *tok, int previous_token) {
  if (tok->symbol == '.' && g_scanner->name_paren_follows()) {
    // a.b( is a method call: compiled as a->b( with the dot-call flag.
    tok->symbol = T_ARROW;
    tok->dot_call = 1;
    return;
  }
  if (tok->symbol != T_IDENT || g_scanner->peek_char() != '(') return;
  if (previous_token == T_ARROW || previous_token == T_DECL || previous_token == T_DCOLON) return;
  void *routine = nullptr;
  int builtin = 0;
  PROBLK *current = codegen().routine ? codegen().routine : g_routine;
  ParenUse use = paren_decision(token_value(tok).text, previous_token == '.', current, &routine, &builtin);
  if (use == ParenUse::FunctionCall) {
    tok->symbol = T_FUNCNAME;
    token_value(tok).routine = routine;
    token_value(tok).builtin = builtin;
  }
}

// The end of the code: OP_RETEND for a routine (not the main program, not a
// statement compiled into a buffer), then OP_END.
void finish_code() {
  PROBLK *r = codegen().routine;
  if (r != JIX_MainProgram() && !compiling_statement(r)) emit_op(r, OP_RETEND);
  codegen().statement_start = false;
  emit_op(r, OP_END);
}

}  // namespace

ParenUse paren_decision(const char *name, bool after_dot, PROBLK *routine, void **routine_out, int *builtin_out) {
  // a.b( has no subscript form for tags: it is a method call.
  if (after_dot) return ParenUse::MethodCall;
  JIX_IDENT *id = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
  if (routine && JIX_RoutineLookupVariable(id, routine, 0, 0) != 0) return ParenUse::Subscript;
  if (JIX_SYSFUN_DEF2 *f = sysrtn_lookup(true, name)) {
    *routine_out = f;
    *builtin_out = 1;
    return ParenUse::FunctionCall;
  }
  if (!std::strcmp(name, "CALL_FUNCTION") || !std::strcmp(name, "CALL_METHOD") || !std::strcmp(name, "EXECUTE"))
    return ParenUse::FunctionCall;
  // A function calling itself: its own record is not saved yet while its
  // body compiles, so the call binds to the record that the save fills.
  if (routine && (routine->flags & JIX_PROBLK_F_FUNCTION) && routine->name == id) {
    *routine_out = JIX_RoutineGetOrCreate(id, user_functions());
    return ParenUse::FunctionCall;
  }
  void *user = JIX_RBtreeSearch_ID(user_functions(), id);
  if (user) {
    *routine_out = user;
    return ParenUse::FunctionCall;
  }
  // A function whose program file is on the path: the call binds to its
  // record now, and the first call compiles the file.
  if (JIX_CompSourceExists(name)) {
    *routine_out = JIX_RoutineGetOrCreate(id, user_functions());
    return ParenUse::FunctionCall;
  }
  return ParenUse::Subscript;
}

int parser_run(Scanner &scanner, PROBLK *routine) {
  const Tables &t = tables();
  Scanner *saved_scanner = g_scanner;
  PROBLK *saved_routine = g_routine;
  g_scanner = &scanner;
  g_routine = routine;
  g_syntax_error = false;
  reduction_trace().clear();
  if (!codegen().routine) {
    g_scanner = saved_scanner;
    g_routine = saved_routine;
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "parser_run: no routine is being compiled");
  }
  gen_begin(&scanner);
  bool line_start = true;             // the next token shifted opens a statement
  const char *routine_end = nullptr;  // the closing word of a routine

  ParseNode *top = JIX_ParseNodeAlloc();  // the bottom node holds state 0
  ParseNode *lookahead = nullptr;
  int previous_token = -1;
  bool statements = false;
  bool ok = false;
  // Whether the input read so far is inside a procedure or function of a
  // file, which the end of the input leaves without its END.
  auto inside_routine = [&] {
    return scanner.line_number() > 0 && statements && codegen().routine != JIX_MainProgram() &&
           !compiling_statement(codegen().routine);
  };
  auto release_stack = [&]() {
    while (top) {
      ParseNode *below = top->link;
      JIX_ParseNodeFree(top);
      top = below;
    }
    JIX_ParseNodeFree(lookahead);
    lookahead = nullptr;
  };
  try {
    for (;;) {
      int state = top->state;
      int n = t.pact[state];
      int rule;
      if (n == t.pact_ninf) {
        rule = t.defact[state];
      } else {
        if (!lookahead) {
          lookahead = scanner.next();
          resolve_paren(lookahead, previous_token);
          set_error_position(lookahead->column);
        }
        int sym = symbol_of_token(static_cast<int>(lookahead->symbol));
        n += sym;
        if (n >= 0 && n <= t.last && t.check[n] == sym) {
          int act = t.table[n];
          if (act > 0) {  // shift
            lookahead->state = act;
            lookahead->link = top;
            top = lookahead;
            previous_token = static_cast<int>(lookahead->symbol);
            // A statement's line markers carry the line of its first token.
            if (line_start && lookahead->symbol != T_SEP) codegen().line = token_value(lookahead).line;
            line_start = lookahead->symbol == T_SEP;
            if (lookahead->symbol != T_SEP) statements = true;
            lookahead = nullptr;
            if (act == t.final_state) {  // the end of input was shifted
              ok = true;
              break;
            }
            continue;
          }
          if (act == t.table_ninf || act == 0)
            rule = 0;
          else
            rule = -act;
        } else {
          rule = t.defact[state];
        }
      }
      if (rule == 0) {  // a syntax error at the lookahead
        int column = lookahead ? lookahead->column : scanner.token_column();
        set_error_position(column);
        bool eof = lookahead && lookahead->symbol == 0;
        if (eof && inside_routine()) {
          report_end_of_input();
        } else {
          // A malformed token the scanner reported is this error already.
          const bool reported = scanner.syntax_error_on_line();
          parser_syntax_error_seen();
          if (!reported) JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
        }
        break;
      }
      // The tables number rules from 1 (their rule 0 stands for an error);
      // the grammar's and the actions' numbers are one less.
      int len = t.r2[rule];
      int lhs = t.r1[rule];
      // A program without its END is complete only at the end of the input:
      // reduced before a token that begins no statement (an operator word
      // such as LE at the start of a statement), that token is the error,
      // not the end of the program with the rest of the input left unread.
      if (lhs == t.r1[2] && len == 1 && lookahead && lookahead->symbol != 0) {
        set_error_position(lookahead->column);
        parser_syntax_error_seen();
        JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
        break;
      }
      rule -= 1;
      for (const WordCheck &w : kWordChecks) {
        if (w.rule != rule) continue;
        ParseNode *word = rhs_node(top, len, w.position);
        if (std::strcmp(token_value(word).text, w.word) != 0) {
          set_error_position(word->column);
          parser_syntax_error_seen();
          JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
          throw ParseAbandon{};
        }
      }
      if (rule == 2) routine_end = token_value(rhs_node(top, len, 2)).text;
      ParseNode *out = len > 0 ? top : JIX_ParseNodeAlloc();
      if (Action a = rule_action(rule)) a(top, out, rule);
      ParseNode *below = top;
      if (len > 0) {
        below = top->link;
        for (int i = 1; i < len; ++i) {
          ParseNode *next = below->link;
          JIX_ParseNodeFree(below);
          below = next;
        }
      }
      out->symbol = static_cast<uint32_t>(lhs);
      int g = t.pgoto[lhs - t.n_tokens] + below->state;
      int next_state = (g >= 0 && g <= t.last && t.check[g] == below->state) ? t.table[g]
                                                                             : t.defgoto[lhs - t.n_tokens];
      out->state = next_state;
      out->link = below;
      top = out;
      if (lhs == t.r1[2]) {  // the program is complete (after its END, or at the end of input)
        // Only a main program may end with its input: a procedure or
        // function needs its END.
        if (rule == 1 && inside_routine()) {
          report_end_of_input();
          break;
        }
        ok = true;
        break;
      }
    }
    if (ok && routine_end && std::strcmp(routine_end, "END") != 0 && std::strcmp(routine_end, "<EOL>") != 0)
      JIX_CompileError(JIX_M_WRONGEND, MSG_RET, "END");
    if (ok && statements) finish_code();
  } catch (const ParseAbandon &) {
    ok = false;
  } catch (...) {
    release_stack();
    gen_end();
    g_scanner = saved_scanner;
    g_routine = saved_routine;
    throw;
  }
  release_stack();
  gen_end();
  g_scanner = saved_scanner;
  g_routine = saved_routine;
  return ok && statements ? 1 : 0;
}

bool parser_syntax_error() { return g_syntax_error; }

void parser_syntax_error_seen() {
  g_syntax_error = true;
  compile_syntax_error_seen();
}

void parser_set_input(Scanner *scanner, PROBLK *routine) {
  g_scanner = scanner;
  g_routine = routine;
}

}  // namespace jix

extern "C" int JIX_ParserRun(void) {
  if (!jix::g_scanner) {
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_ParserRun: no input installed");
    return 0;
  }
  return jix::parser_run(*jix::g_scanner, jix::g_routine);
}
