// The parser driver: the rules reduced for statements (through the actions'
// reduction trace), precedence and associativity, and syntax errors with the
// position of their caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/parse/actions_table.hpp"
#include "compiler/compile_harness.hpp"
#include "compiler/parse/parser.hpp"
#include "compiler/parse/parser_tables.hpp"
#include "jix_export.h"
#include "runtime/messages/message.hpp"
#include "support/own_process.hpp"

namespace {
// The compilations put a standard error unit of their own behind unit -2
// (compile_harness.hpp): the suite runs in a process of its own when the
// program runs whole, and the others keep the unit start-up made.
JIX_TEST_SUITE_IN_OWN_PROCESS(Parser);

using namespace jix;

struct Result {
  int ok;
  std::vector<int> rules;
  int errors;
  int caret;
};

Result parse(std::vector<std::string> lines) {
  jixtest::Compilation c(lines, lines.size() > 1 ? jixtest::Mode::File : jixtest::Mode::Statement);
  return {c->ok, reduction_trace(), c->errors, c->caret};
}

// The binary operator rules in the order reduced.
std::vector<int> binops(const std::vector<int> &rules) {
  std::vector<int> out;
  for (int r : rules)
    if (r == 125 || r == 127 || r == 128 || r == 130 || r == 132 || r == 134 || r == 118 || r == 122)
      out.push_back(r);
  return out;
}

TEST(Parser, TablesHaveTheNumberedRules) {
  EXPECT_EQ(grammar::tables().n_rules, kGrammarRules);
  EXPECT_STREQ(rule_action_name(130), "rul_binop");
  EXPECT_STREQ(rule_action_name(60), "rul_kwname");
  EXPECT_EQ(rule_action(40), nullptr);
  EXPECT_EQ(rule_action(116), nullptr);
}

// A rule of grammar.y as written: its left-hand side, the length of its
// right-hand side, and the comment after it ("  5 rul_stmt_next").
struct WrittenRule {
  std::string lhs;
  int length = 0;
  std::string comment;
};

// The grammar's text, found below the core's folder wherever it lies.
std::string grammar_text() {
  const std::filesystem::path core = std::filesystem::path(JIX_TEST_SOURCE_DIR) / ".." / "core";
  for (const auto &entry : std::filesystem::recursive_directory_iterator(core))
    if (entry.path().filename() == "grammar.y") {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
  return "";
}

// The rules between the two "%%" lines, in the order bison numbers them.
std::vector<WrittenRule> written_rules(const std::string &text) {
  const size_t begin = text.find("\n%%\n");
  const size_t end = text.find("\n%%", begin + 4);
  if (begin == std::string::npos || end == std::string::npos) return {};
  const std::string body = text.substr(begin + 4, end - begin - 4);
  std::vector<WrittenRule> rules;
  std::string lhs, pending;  // pending: a name that may start a rule
  bool open = false, prec = false;
  auto start = [&] {
    rules.push_back({lhs, 0, ""});
    open = true;
  };
  for (size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (body.compare(i, 2, "/*") == 0) {
      const size_t close = body.find("*/", i + 2);
      if (open) rules.back().comment = body.substr(i + 2, close - i - 2);
      i = close + 2;
    } else if (c == '\'') {
      const size_t close = body.find('\'', i + 1);
      if (!open) return {};
      ++rules.back().length;
      i = close + 1;
    } else if (c == ':' || c == '|' || c == ';') {
      if (c == ':') lhs = pending, pending.clear();
      open = false;
      if (c != ';') start();
      ++i;
    } else {
      size_t j = i;
      while (j < body.size() &&
             (std::isalnum(static_cast<unsigned char>(body[j])) || body[j] == '_' || body[j] == '%'))
        ++j;
      if (j == i) return {};  // nothing this reader knows
      const std::string word = body.substr(i, j - i);
      i = j;
      // A name followed by ':' starts the next rule rather than ending this one.
      size_t k = i;
      while (k < body.size() && std::isspace(static_cast<unsigned char>(body[k]))) ++k;
      if (k < body.size() && body[k] == ':') {
        pending = word;
        continue;
      }
      if (!open) return {};
      if (word == "%empty") continue;
      if (word == "%prec") {
        prec = true;
        continue;
      }
      if (prec) {
        prec = false;
        continue;
      }
      ++rules.back().length;
    }
  }
  return rules;
}

// Every rule of the grammar, read from grammar.y, against the tables bison
// made of it and the action table: its number written beside it is its
// place, and the action named there is the one the table holds for it. A
// rule added out of order or without its action fails here.
TEST(Parser, EveryRuleHasTheActionWrittenBesideIt) {
  const std::string text = grammar_text();
  ASSERT_FALSE(text.empty()) << "grammar.y not found";
  const std::vector<WrittenRule> rules = written_rules(text);
  const grammar::Tables &t = grammar::tables();
  ASSERT_EQ(static_cast<int>(rules.size()) + 1, t.n_rules) << "rule 0 is bison's own";
  for (size_t i = 0; i < rules.size(); ++i) {
    const int rule = static_cast<int>(i) + 1;
    const WrittenRule &w = rules[i];
    std::istringstream comment(w.comment);
    int number = -1;
    std::string action;
    comment >> number >> action;
    ASSERT_EQ(number, rule) << w.lhs << ": a rule's comment gives its number";
    // The tables number the rules from 1 (their 0 stands for an error).
    EXPECT_EQ(t.tname[t.r1[rule + 1]], w.lhs) << "rule " << rule;
    EXPECT_EQ(t.r2[rule + 1], w.length) << "rule " << rule;
    const char *held = rule_action_name(rule);
    EXPECT_EQ(held ? held : "", action) << "rule " << rule;
    EXPECT_EQ(rule_action(rule) != nullptr, !action.empty()) << "rule " << rule;
  }
}

TEST(Parser, StatementsReduceTheirRules) {
  struct Case {
    const char *text;
    std::vector<int> key;  // in this order among the reductions
  } cases[] = {
      {"x = 5", {45, 100, 140, 25, 21, 5}},
      {"x += 5", {25, 21}},
      {"a[i] = v", {104, 25, 21}},
      {"x++", {26}},
      {"++x", {27}},
      {"(a = b)", {25, 22}},
      {"print, a, /b, c=1", {54, 57, 56, 59, 55, 58, 55, 52}},
      {"o->m, 1", {53, 52}},
      {"if a then b else c", {30, 31, 29}},
      {"for i = 0, 9 do s = s + i", {35, 33, 130, 21, 32}},
      {"for i = 0, 9, 2 do s = i", {35, 34, 32}},
      {"foreach e, arr, k do x = e", {39, 37}},
      {"while a do b", {82, 80, 79}},
      {"repeat a until b", {83, 82, 81}},
      {"goto, here & here: x = 1", {17, 7}},
      {"here: x = 1", {7, 21}},
      {"s.t[1] = *p", {106, 108, 99, 25}},
      {"x = [[1, 2], [2:3]]", {152, 157, 153, 151, 143, 154, 151, 143, 153, 151}},
      {"x = {a, b:1, c:2}", {167, 162, 159, 144}},
      {"x = a ? b : c", {120, 119, 118}},
      {"x = a && b", {123, 122}},
      {"x = (a)[1]", {102, 105}},
  };
  for (const Case &c : cases) {
    Result r = parse({c.text});
    EXPECT_EQ(r.ok, 1) << c.text;
    EXPECT_EQ(r.errors, 0) << c.text;
    size_t at = 0;
    for (int k : c.key) {
      auto it = std::find(r.rules.begin() + static_cast<long>(at), r.rules.end(), k);
      EXPECT_NE(it, r.rules.end()) << c.text << ": rule " << k;
      if (it != r.rules.end()) at = static_cast<size_t>(it - r.rules.begin()) + 1;
    }
  }
}

TEST(Parser, BlocksCasesAndRoutines) {
  Result r = parse({"pro p, a, KEY=k", "  case a of", "    1: b = 1", "    else: begin", "      c = 2", "    end",
                    "  endcase", "end"});
  EXPECT_EQ(r.ok, 1);
  for (int k : {44, 50, 85, 90, 88, 91, 36, 12, 84})
    EXPECT_NE(std::find(r.rules.begin(), r.rules.end(), k), r.rules.end()) << k;
  Result s = parse({"switch x of", "1: a = 1", "endswitch"});
  EXPECT_EQ(s.ok, 1);
  EXPECT_NE(std::find(s.rules.begin(), s.rules.end(), 95), s.rules.end());
}

TEST(Parser, PrecedenceAndAssociativity) {
  struct Case {
    const char *text;
    std::vector<int> order;  // operator rules in reduction order
  } cases[] = {
      {"x = a + b * c", {132, 130}},  // * before +
      {"x = a * b + c", {132, 130}},
      {"x = a - b - c", {130, 130}},  // left to right
      {"x = a ^ b ^ c", {134, 134}},  // right: the inner a^(b^c) reduces the right one first
      {"x = -a ^ b", {134, 128}},     // -(a^b)
      {"x = a eq b and c", {127, 125}},
      {"x = a and b && c", {125, 122}},
      {"x = a ? b : c ? d : e", {118, 118}},
      {"x = not a eq b", {128, 127}},  // (NOT a) EQ b
      {"x = a + -b", {128, 130}},      // a unary operator may open any operand
      {"x = a * -b", {128, 132}},
      {"x = 2 ^ -1", {128, 134}},
      {"x = -a * b", {132, 128}},           // the unary operator binds like + and -: -(a*b)
      {"x = -a + b", {128, 130}},           // (-a)+b
      {"x = a * -b * c", {132, 128, 132}},  // a * -(b*c)
  };
  for (const Case &c : cases) {
    Result r = parse({c.text});
    EXPECT_EQ(r.ok, 1) << c.text;
    EXPECT_EQ(binops(r.rules), c.order) << c.text;
  }
  // a^b^c: the first operand's factor reduces before the exponent operator
  // of the second; right association keeps both 134 after the last factor.
  Result r = parse({"x = a ^ b ^ c"});
  auto last_const = std::find(r.rules.rbegin(), r.rules.rend(), 137);
  auto first_pow = std::find(r.rules.begin(), r.rules.end(), 134);
  EXPECT_LT(r.rules.rend() - last_const - 1, first_pow - r.rules.begin());
}

TEST(Parser, SyntaxErrorsCarryTheirCaret) {
  struct Case {
    const char *text;
    int caret;
  } cases[] = {{"x = = 1", 4}, {"x = (1", 6}, {"if a do b", 5}, {"for i, a then b", 0}, {"x = 1 +", 7}};
  for (const Case &c : cases) {
    Result r = parse({c.text});
    EXPECT_EQ(r.ok, 0) << c.text;
    EXPECT_EQ(r.errors, 1) << c.text;
    EXPECT_EQ(r.caret, c.caret) << c.text;
  }
  EXPECT_EQ(parse({""}).ok, 0);  // an empty line is no statement
}

}  // namespace
