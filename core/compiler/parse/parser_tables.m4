# Bison skeleton of the language's parser: it writes only the LR tables and
# the symbol names. The driver that runs over them (JIX_ParserRun in
# parser.cpp) shifts tokens, calls each rule's action from the action table
# and keeps the parse stack of parse nodes itself, so no generated driver is
# compiled.
m4_include(b4_skeletonsdir/[c.m4])

b4_output_begin([b4_spec_header_file])[
// Generated from grammar.y: token kinds of the language's parser.
#pragma once

namespace jix::grammar {
enum Token : int {
]b4_symbol_foreach([b4_token_enum])[};
}  // namespace jix::grammar
]b4_output_end

b4_output_begin([b4_parser_file_name])[
// Generated from grammar.y: the LR tables of the language's parser.
#include "compiler/parse/parser_tables.hpp"

#define YY_NULLPTR nullptr

namespace jix::grammar {
namespace {
const int yytranslate[] = {]b4_translate[};
const int yypact[] = {]b4_pact[};
const int yydefact[] = {]b4_defact[};
const int yypgoto[] = {]b4_pgoto[};
const int yydefgoto[] = {]b4_defgoto[};
const int yytable[] = {]b4_table[};
const int yycheck[] = {]b4_check[};
const int yyr1[] = {]b4_r1[};
const int yyr2[] = {]b4_r2[};
const char *const yytname[] = {]b4_tname[};
}  // namespace

const Tables &tables() {
  static const Tables t = {
      ]b4_final_state_number[, ]b4_last[, ]b4_tokens_number[, ]b4_nterms_number[, ]b4_rules_number[,
      ]b4_states_number[, ]b4_pact_ninf[, ]b4_table_ninf[, ]b4_code_max[,
      yytranslate, yypact, yydefact, yypgoto, yydefgoto, yytable, yycheck, yyr1, yyr2, yytname};
  return t;
}
}  // namespace jix::grammar
]b4_output_end
