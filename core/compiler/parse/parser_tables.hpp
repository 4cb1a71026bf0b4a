// The LR tables that bison builds from grammar.y (through the table-only
// skeleton parser_tables.m4), in the layout of its deterministic parsers.
#pragma once

namespace jix::grammar {

struct Tables {
  int final_state;  // the state that accepts
  int last;         // highest index of table and check
  int n_tokens;     // token symbols (terminals), error and end included
  int n_nonterms;
  int n_rules;  // rule 0 (the start rule) included
  int n_states;
  int pact_ninf;         // pact value: the state's action is its default reduction
  int table_ninf;        // table value: a syntax error
  int max_token;         // highest token code translate covers
  const int *translate;  // token code -> symbol number
  const int *pact, *defact, *pgoto, *defgoto, *table, *check;
  const int *r1;             // rule -> symbol number of its left-hand side
  const int *r2;             // rule -> length of its right-hand side
  const char *const *tname;  // symbol number -> name
};

const Tables &tables();

}  // namespace jix::grammar
