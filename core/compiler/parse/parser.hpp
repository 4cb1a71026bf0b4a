// The parser driver: a table-driven LR parser over the tables bison builds
// from grammar.y. Tokens come from the scanner as parse nodes; after each
// reduction the rule's action (actions_table.hpp) is called with the
// topmost right-hand node and the output node, the left-hand symbol is
// stamped into the output node and the other right-hand nodes go back to
// the pool. Before a token is shifted, name( is decided to be a function
// call or a subscript and a.b( a method call (paren_decision).
#pragma once

#include "compiler/parse/scan.hpp"

namespace jix {

// What name( or a.b( is.
enum class ParenUse { Subscript, FunctionCall, MethodCall };
// The one place that decides. name: an identifier (upper case) followed by
// '('; after_dot: it follows '.'. routine: the routine being compiled (its
// variables are subscripted), or null. A function call fills routine_out
// and builtin_out.
ParenUse paren_decision(const char *name, bool after_dot, PROBLK *routine, void **routine_out, int *builtin_out);

// Parses the scanner's text; 1 after a successful parse, 0 on a failure or
// when the text held no statement. routine: for the function-call decision.
int parser_run(Scanner &scanner, PROBLK *routine);

}  // namespace jix

extern "C" {
// Runs the parser over the current compilation's scanner (installed by the
// compilation driver with parser_set_input).
int JIX_ParserRun(void);
}

namespace jix {
void parser_set_input(Scanner *scanner, PROBLK *routine);
// Whether the last parse met a syntax error (the grammar refused a token,
// or the scanner a malformed one).
bool parser_syntax_error();
// Notes a syntax error of the running parse before it is reported: a typed
// line's first attempt goes quiet from here on and is retried.
void parser_syntax_error_seen();
}  // namespace jix
