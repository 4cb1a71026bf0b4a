// The semantic actions, by rule number of grammar.y. Each is called by the
// parser right after its rule is reduced, with the topmost right-hand node
// and the node that stands for the left-hand side.
//
// The actions are those of gen_state.hpp; each entry also appends its rule
// number to the reduction trace (reduction_trace()), which the parser tests
// read. A rule without an action has a null entry.
#pragma once

#include <vector>

#include "compiler/parse/scan.hpp"

namespace jix {

using Action = void (*)(ParseNode *top, ParseNode *out, int rule);

constexpr int kGrammarRules = 176;

// Rules whose action tells one form from another by the rule's number (the
// numbers in grammar.y's comments).
constexpr int kRuleForPlain = 33;        // FOR v = a, b DO
constexpr int kRuleForWithStep = 34;     // FOR v = a, b, step DO
constexpr int kRuleForeachPlain = 38;    // FOREACH v, values DO
constexpr int kRuleForeachWithKey = 39;  // FOREACH v, values, key DO

// The action of a rule, or null.
Action rule_action(int rule);
// The name of a rule's action ("rul_binop"), or null.
const char *rule_action_name(int rule);

// Rule numbers the actions saw, in order; cleared by the parser at the start.
std::vector<int> &reduction_trace();

}  // namespace jix
