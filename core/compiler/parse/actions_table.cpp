// The action table (see actions_table.hpp).
#include "compiler/parse/actions_table.hpp"

#include <array>

#include "compiler/codegen/gen_state.hpp"

namespace jix {
namespace {

// Each entry records its reduction in the trace, then runs the action.
template <Action A> void traced(ParseNode *top, ParseNode *out, int rule) {
  // The rule is recorded before the action runs, so the trace includes it even when the action
  // unwinds.
  reduction_trace().push_back(rule);
  A(top, out, rule);
}

// A rule that build leaves unset keeps both pointers null, which is how a rule without an action
// is told apart.
struct Entry {
  Action fn;
  const char *name;
};

// Rule number -> action, as grammar.y writes it beside each rule.
std::array<Entry, kGrammarRules> build() {
  std::array<Entry, kGrammarRules> t{};
  auto set = [&](std::initializer_list<int> rules, Action fn, const char *name) {
    // The index is not checked, so each listed number must lie from 0 to 175. A rule listed twice
    // keeps the later action.
    for (int r : rules) t[static_cast<size_t>(r)] = {fn, name};
  };
// From one name the macro makes both the traced wrapper and its text: S(rul_goto, 17) stores
// traced<rul_goto> and "rul_goto" at index 17.
#define S(name, ...) set({__VA_ARGS__}, traced<name>, #name)
  S(rul_stmt_next, 5);
  S(rul_label, 7);
  S(rul_block, 12);
  S(rul_goto, 17);
  S(rul_stmt_assign, 21, 22);
  S(rul_stmt_assign_incr, 23, 24);
  S(rul_assign_op, 25);
  S(rul_stmt_incr, 26, 27);
  S(rul_if_end, 28, 29);
  S(rul_if_then, 30);
  S(rul_if_else, 31);
  S(rul_for, 32);
  // The named constants stand for 33 and 34. The action is shared and uses the rule number it
  // receives to tell the two forms apart.
  S(rul_for_head, kRuleForPlain, kRuleForWithStep);
  S(rul_for_var, 35);
  S(rul_begin, 36);
  S(rul_foreach, 37);
  S(rul_foreach_head, kRuleForeachPlain, kRuleForeachWithKey);
  S(rul_method_name, 41, 42);
  S(rul_decl, 43, 44);
  S(rul_name, 45);
  S(rul_null_name, 46);
  S(rul_list, 47, 48, 161, 162, 163, 164);
  S(rul_param, 49, 50);
  S(rul_call_pro, 51, 52);
  S(rul_pro_head, 53, 54);
  S(rul_args, 55, 56);
  S(rul_arg, 57);
  S(rul_kwarg, 58);
  S(rul_kwarg_set, 59);
  // Covers 19 consecutive rules, both ends included; renumbering the grammar means moving these
  // bounds too.
  for (int r = 60; r <= 78; ++r) S(rul_kwname, r);
  S(rul_while, 79);
  S(rul_while_head, 80);
  S(rul_repeat, 81);
  S(rul_mark, 82, 83);
  S(rul_case, 84);
  S(rul_case_head, 85);
  S(rul_case_items, 87);
  S(rul_case_item, 88);
  S(rul_empty_item, 89, 96);
  S(rul_case_label, 90);
  S(rul_case_else, 91);
  S(rul_switch, 92);
  S(rul_switch_items, 94);
  S(rul_switch_item, 95);
  S(rul_deref, 99);
  S(rul_ref_name, 100);
  S(rul_ref_paren_index, 101, 103);
  S(rul_ref_paren, 102);
  S(rul_ref_index, 104, 105);
  S(rul_struct_base, 106);
  S(rul_tag, 107, 108, 174, 175);
  S(rul_subs, 109, 110);
  S(rul_sub, 111, 112, 113, 114, 115);
  S(rul_cond_end, 118);
  S(rul_cond_else, 119);
  S(rul_cond, 120);
  S(rul_andor_end, 122);
  S(rul_andor, 123);
  S(rul_binop, 125, 127, 130, 132, 134);
  S(rul_unop, 128);
  S(rul_fact_ref, 137);
  S(rul_fact_preinc, 138);
  S(rul_fact_postinc, 139);
  S(rul_fact_const, 140);
  S(rul_fact_paren, 141);
  S(rul_fact_other, 143, 144);
  S(rul_fact_call, 145);
  S(rul_fact_assign, 146, 147, 148);
  S(rul_bracket, 151);
  S(rul_bracket_open, 152);
  S(rul_bracket_add, 153, 154);
  S(rul_bracket_elem, 157);
  S(rul_struct, 158, 159, 160);
  S(rul_struct_value, 166);
  S(rul_struct_item, 167, 168);
  S(rul_call_args, 169, 170);
  S(rul_fn_head, 171, 172);
#undef S
  return t;
}

const std::array<Entry, kGrammarRules> &table() {
  // Built once, on the first call, and constant from then on.
  static const auto t = build();
  return t;
}

}  // namespace

Action rule_action(int rule) {
  // Numbers out of range give null just as rules without an action do. The parser's tables count
  // rules from 1, so it subtracts one before asking.
  return rule >= 0 && rule < kGrammarRules ? table()[static_cast<size_t>(rule)].fn : nullptr;
}
const char *rule_action_name(int rule) {
  return rule >= 0 && rule < kGrammarRules ? table()[static_cast<size_t>(rule)].name : nullptr;
}

std::vector<int> &reduction_trace() {
  // One trace is shared by all parses, and parser_run clears it as it starts, so a nested parse
  // discards what the outer one had recorded.
  static std::vector<int> trace;
  return trace;
}

}  // namespace jix
