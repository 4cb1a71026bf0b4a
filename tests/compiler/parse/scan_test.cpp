// The scanner: token kinds and values of every literal form, names, reserved
// words, strings, continuation and comments, and the literal range errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/parse/parser_tables.hpp"
#include "compiler/parse/scan.hpp"
#include "jix_export.h"
#include "runtime/messages/message.hpp"

namespace {
using namespace jix;

// The token code of a token by its name in the grammar ("identifier").
int kind(const char *name) {
  const grammar::Tables &t = grammar::tables();
  // Bison keeps the quotes of an alias in its symbol names, so both the quoted and the bare
  // spelling are tried.
  std::string quoted = std::string("\"") + name + "\"";
  for (int sym = 0; sym < t.n_tokens; ++sym) {
    if (quoted != t.tname[sym] && std::string(name) != t.tname[sym]) continue;
    // The translate table leads from token code to symbol, so it is searched backwards for the
    // first code that yields this symbol; max_token is itself a valid index.
    for (int code = 0; code <= t.max_token; ++code)
      if (t.translate[code] == sym) return code;
  }
  ADD_FAILURE() << name;
  return -1;
}
// These are filled in before main runs, so grammar::tables() must already work during static
// initialisation. The names must match those in the grammar exactly.
const int T_IDENT = kind("identifier"), T_NULL = kind("!NULL"), T_CONST = kind("constant"),
          T_SEP = kind("end of statement"), T_ASSIGN = kind("assignment operator"), T_INCOP = kind("++ or --"),
          T_RELOP = kind("relational operator"), T_ADDOP = kind("additive operator"),
          T_UNOP = kind("unary operator"), T_MULOP = kind("multiplicative operator"), T_STAR = kind("*"),
          T_SLASH = kind("/"), T_IF = kind("IF"), T_THEN = kind("THEN, DO or OF"), T_ELSE = kind("ELSE"),
          T_ENDW = kind("END word");

// The text is a copy, so a Tok doesn't depend on the life of the node it was read from.
struct Tok {
  int kind;
  std::string text;
  int type = 0;
};

// Runs the scanner over the lines and returns its tokens, the closing one of kind 0 included. When
// nodes is given, the parse nodes are handed to the caller, who can then read their values.
std::vector<Tok> scan(std::vector<std::string> lines, bool defint32 = false,
                      std::vector<ParseNode *> *nodes = nullptr) {
  size_t i = 0;
  // The scanner pulls its lines through this callback, which is how a continued statement gets its
  // next line; false means there are no more.
  Scanner s(
      [&](std::string &out) {
        if (i >= lines.size()) return false;
        out = lines[i++];
        return true;
      },
      defint32);
  std::vector<Tok> toks;
  for (;;) {
    ParseNode *n = s.next();
    TokenValue &v = token_value(n);
    toks.push_back({static_cast<int>(n->symbol), std::string(v.text, static_cast<size_t>(v.length)), v.type});
    if (nodes)
      nodes->push_back(n);
    else
      JIX_ParseNodeFree(n);
    if (n->symbol == 0) break;
  }
  return toks;
}

// One constant alone on a line: its type and value node.
ParseNode *constant(const std::string &text, bool defint32 = false) {
  std::vector<ParseNode *> nodes;
  scan({text}, defint32, &nodes);
  // The three nodes are the constant, the end of statement and the end of input. A literal split
  // in two by mistake would raise the count.
  EXPECT_EQ(nodes.size(), 3u) << text;
  EXPECT_EQ(static_cast<int>(nodes[0]->symbol), T_CONST) << text;
  return nodes[0];
}

TEST(Scanner, IntegerLiteralsAndSuffixes) {
  // Without a suffix the value picks the type: 32767 still fits an INT, 32768 needs a LONG, and
  // 3000000000 is above 2147483647 and becomes a LONG64. A double quote before digits starts an
  // octal number, so "17 is 1 * 8 + 7 = 15.
  struct Case {
    const char *text;
    int type;
    int64_t value;
  } cases[] = {
      {"5", JIX_TYP_INT, 5},          {"32767", JIX_TYP_INT, 32767},
      {"32768", JIX_TYP_LONG, 32768}, {"3000000000", JIX_TYP_LONG64, 3000000000LL},
      {"7b", JIX_TYP_BYTE, 7},        {"7S", JIX_TYP_INT, 7},
      {"7u", JIX_TYP_UINT, 7},        {"7US", JIX_TYP_UINT, 7},
      {"7l", JIX_TYP_LONG, 7},        {"7UL", JIX_TYP_ULONG, 7},
      {"7ll", JIX_TYP_LONG64, 7},     {"7ULL", JIX_TYP_ULONG64, 7},
      {"'1F'X", JIX_TYP_INT, 31},     {"'ff'xb", JIX_TYP_BYTE, 255},
      {"'17'O", JIX_TYP_INT, 15},     {"\"17", JIX_TYP_INT, 15},
      {"\"17L", JIX_TYP_LONG, 15},
  };
  for (const Case &c : cases) {
    TokenValue &v = token_value(constant(c.text));
    EXPECT_EQ(v.type, c.type) << c.text;
    // The value has to be read through the member that belongs to its type. ULONG64 shares the
    // last branch with LONG64, which serves for a value as small as 7.
    int64_t got = v.type == JIX_TYP_BYTE    ? v.v.b
                  : v.type == JIX_TYP_INT   ? v.v.i
                  : v.type == JIX_TYP_UINT  ? v.v.ui
                  : v.type == JIX_TYP_LONG  ? v.v.l
                  : v.type == JIX_TYP_ULONG ? v.v.ul
                                            : v.v.l64;
    EXPECT_EQ(got, c.value) << c.text;
  }
  EXPECT_EQ(token_value(constant("40000", true)).type, JIX_TYP_LONG);
}

TEST(Scanner, FloatingLiterals) {
  struct Case {
    const char *text;
    int type;
    double value;
  } cases[] = {{"1.5", JIX_TYP_FLOAT, 1.5},     {".5", JIX_TYP_FLOAT, 0.5},    {"2.", JIX_TYP_FLOAT, 2.0},
               {"1e3", JIX_TYP_FLOAT, 1000.0},  {"1.5D", JIX_TYP_DOUBLE, 1.5}, {"2d-1", JIX_TYP_DOUBLE, 0.2},
               {"1.5e+2", JIX_TYP_FLOAT, 150.0}};
  for (const Case &c : cases) {
    TokenValue &v = token_value(constant(c.text));
    EXPECT_EQ(v.type, c.type) << c.text;
    // A float is widened to double before the comparison. That works because the FLOAT values in
    // the table are exact in binary; 0.2, which is not, appears only as a DOUBLE.
    EXPECT_DOUBLE_EQ(v.type == JIX_TYP_FLOAT ? v.v.f : v.v.d, c.value) << c.text;
  }
}

// An exponent letter whose sign has no digit after it ends the number: the
// letter gives the type and the sign is the next operator.
TEST(Scanner, ExponentSignWithoutDigitsEndsTheNumber) {
  // The field number is the exact text expected for the first token, which shows where the scanner
  // stopped.
  struct Case {
    const char *text, *number;
    int type;
    std::vector<int> rest;  // the token kinds after the number
  };
  // In "2d-x" the character after the sign is no digit, so the number is "2d" and the minus comes
  // back as an additive operator; in "2d-3" the whole text is one constant. Single characters such
  // as '(' have their own character code as token kind. In '2e'x the e is a hexadecimal digit, not
  // an exponent.
  const Case cases[] = {
      {"2d-x", "2d", JIX_TYP_DOUBLE, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"1.5d+x", "1.5d", JIX_TYP_DOUBLE, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"2e-x", "2e", JIX_TYP_FLOAT, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"1.e-x", "1.e", JIX_TYP_FLOAT, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"2D-(3)", "2D", JIX_TYP_DOUBLE, {T_ADDOP, '(', T_CONST, ')', T_SEP, 0}},
      {"2e+", "2e", JIX_TYP_FLOAT, {T_ADDOP, T_SEP, 0}},
      {"2d-3", "2d-3", JIX_TYP_DOUBLE, {T_SEP, 0}},
      {"2e", "2e", JIX_TYP_FLOAT, {T_SEP, 0}},
      {"2d - x", "2d", JIX_TYP_DOUBLE, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"2l-x", "2l", JIX_TYP_LONG, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"2ul-x", "2ul", JIX_TYP_ULONG, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"'7'o-x", "'7'o", JIX_TYP_INT, {T_ADDOP, T_IDENT, T_SEP, 0}},
      {"'2e'x-x", "'2e'x", JIX_TYP_INT, {T_ADDOP, T_IDENT, T_SEP, 0}},
  };
  for (const Case &c : cases) {
    auto t = scan({c.text});
    ASSERT_FALSE(t.empty()) << c.text;
    EXPECT_EQ(t[0].kind, T_CONST) << c.text;
    EXPECT_EQ(t[0].text, c.number) << c.text;
    EXPECT_EQ(t[0].type, c.type) << c.text;
    std::vector<int> rest;
    for (size_t i = 1; i < t.size(); ++i) rest.push_back(t[i].kind);
    EXPECT_EQ(rest, c.rest) << c.text;
  }
  // The sign belongs to the exponent here: 2 times ten to the power -3.
  EXPECT_DOUBLE_EQ(token_value(constant("2d-3")).v.d, 0.002);
}

TEST(Scanner, RangeErrorsAreCompileErrors) {
  // Each suffixed literal is one above the largest value of its type, such as 256 for a byte. The
  // last has no suffix and is too large even for 64 unsigned bits.
  const char *cases[] = {"256b", "32768s", "65536u", "2147483648l", "4294967296ul", "99999999999999999999"};
  for (const char *c : cases) {
    CompileErrorContext ctx{};
    // While this hook is set, compile errors are counted in ctx. It has to be cleared before ctx
    // goes out of scope, or the hook would keep a dangling pointer.
    message_hooks().compile = &ctx;
    scan({c});
    message_hooks().compile = nullptr;
    EXPECT_EQ(ctx.error_count, 1) << c;
  }
  CompileErrorContext ok{};
  message_hooks().compile = &ok;
  // The largest value of each type must pass without an error, which pins the limits from the
  // other side.
  scan({"255b & 32767s & 65535u & 2147483647l & 4294967295ul & 18446744073709551615ull"});
  message_hooks().compile = nullptr;
  EXPECT_EQ(ok.error_count, 0);
}

TEST(Scanner, StringsNamesAndWords) {
  auto t = scan({"s = 'it''s' + \"a\"\"b\" & x = !null"});
  // Eleven tokens: three for the first assignment's start, the plus, the second string, the '&',
  // three for x = !null, then the end of statement and the end of input. The check also guards the
  // indexing below.
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[0].kind, T_IDENT);
  EXPECT_EQ(t[0].text, "S");
  // A string's text comes without its outer quotes and with each doubled quote reduced to one.
  EXPECT_EQ(t[2].text, "it's");
  EXPECT_EQ(t[2].type, JIX_TYP_STRING);
  EXPECT_EQ(t[3].kind, T_ADDOP);
  EXPECT_EQ(t[4].text, "a\"b");
  EXPECT_EQ(t[5].kind, T_SEP);
  EXPECT_EQ(t[8].kind, T_NULL);
  // The scanner only classifies words, so the line need not be a valid statement. Names and
  // reserved words are recognised in lower case, and '$' and a leading '!' stay part of a name.
  auto w = scan({"if a eq b then x$y = !dir else endif"});
  std::vector<int> kinds;
  for (auto &k : w) kinds.push_back(k.kind);
  EXPECT_EQ(kinds, (std::vector<int>{T_IF, T_IDENT, T_RELOP, T_IDENT, T_THEN, T_IDENT, T_ASSIGN, T_IDENT, T_ELSE,
                                     T_ENDW, T_SEP, 0}));
  EXPECT_EQ(w[5].text, "X$Y");
  EXPECT_EQ(w[7].text, "!DIR");
}

TEST(Scanner, OperatorsByContext) {
  // '-', '*' and '/' after an operand are binary, else unary, dereference
  // or a keyword slash.
  auto t = scan({"a = -b * *p - c & plot, /xlog, x/2"});
  std::vector<int> kinds;
  for (auto &k : t) kinds.push_back(k.kind);
  // The first minus follows '=' and is unary. The first '*' follows b and multiplies, the second
  // follows an operator and dereferences p, and the minus after p is binary again.
  EXPECT_EQ(kinds, (std::vector<int>{T_IDENT, T_ASSIGN, T_UNOP,  T_IDENT, T_MULOP, T_STAR,  T_IDENT,
                                     T_ADDOP, T_IDENT,  T_SEP,   T_IDENT, ',',     T_SLASH, T_IDENT,
                                     ',',     T_IDENT,  T_MULOP, T_CONST, T_SEP,   0}));
  // A compound assignment is one token, even when its operator is a word: and= comes back as
  // "AND=" in a single piece.
  auto c = scan({"a += 1 & a and= b & a##=c & a++"});
  EXPECT_EQ(c[1].kind, T_ASSIGN);
  EXPECT_EQ(c[5].text, "AND=");
  EXPECT_EQ(c[9].text, "##=");
  EXPECT_EQ(c[13].kind, T_INCOP);
}

TEST(Scanner, ContinuationAndComments) {
  // A trailing '$' continues; one ending a name does not.
  auto t = scan({"a = 1 + $ ; comment", "  2 ; more", "b$", "; only a comment"});
  std::vector<int> kinds;
  for (auto &k : t) kinds.push_back(k.kind);
  // The first two lines give one statement, with no separator where the '$' stood. The line
  // holding only a comment still yields its own end of statement.
  EXPECT_EQ(kinds,
            (std::vector<int>{T_IDENT, T_ASSIGN, T_CONST, T_ADDOP, T_CONST, T_SEP, T_IDENT, T_SEP, T_SEP, 0}));
  EXPECT_EQ(t[6].text, "B$");
  auto s = scan({"print, 'a;b' ; c"});
  // A semicolon inside quotes is text; the one after the string starts the comment, which leaves
  // just the end of statement.
  EXPECT_EQ(s[2].text, "a;b");
  EXPECT_EQ(s[3].kind, T_SEP);
}

TEST(CheckValidName, ConvertsAndJudgesNames) {
  struct Case {
    const char *text;
    // A nonzero blanks turns blanks into underscores before the name is judged; a nonzero upper
    // writes the result in upper case.
    int blanks, upper;
    int valid;
    const char *out;
  } cases[] = {
      {"alpha", 0, 1, 1, "ALPHA"},
      {"alpha", 0, 0, 1, "alpha"},  // the check is on the upper case form only
      {"_x$1", 0, 1, 1, "_X$1"},
      {"two words", 1, 1, 1, "TWO_WORDS"},
      {"two words", 0, 1, 0, "TWO WORDS"},  // a blank is no identifier character
      {"1abc", 0, 1, 0, "1ABC"},
      {"$abc", 0, 1, 0, "$ABC"},
      {"a-b", 0, 1, 0, "A-B"},
      {"", 0, 1, 0, ""},
      {"begin", 0, 1, 0, "BEGIN"},  // reserved words, whatever their case
      {"Endwhile", 0, 0, 0, "Endwhile"},
      {"beginning", 0, 1, 1, "BEGINNING"},
  };
  for (const Case &c : cases) {
    // One more than the longest name, for the terminating null.
    char out[JIX_GETTOK_NAME_MAX + 1];
    EXPECT_EQ(JIX_GettokCheckValidName(out, c.text, c.blanks, c.upper), c.valid) << c.text;
    // The converted text is written for refused names too: "1abc" returns 0 but still leaves
    // "1ABC".
    EXPECT_STREQ(out, c.out) << c.text;
  }
}

TEST(CheckValidName, LengthLimit) {
  char out[JIX_GETTOK_NAME_MAX + 1];
  std::string longest(JIX_GETTOK_NAME_MAX, 'a');
  EXPECT_EQ(JIX_GettokCheckValidName(out, longest.c_str(), 0, 1), 1);
  EXPECT_EQ(std::string(out), std::string(JIX_GETTOK_NAME_MAX, 'A'));
  // One character over the limit is refused. Only the return value is checked here, not what is
  // left in the buffer.
  std::string too_long = longest + "b";
  EXPECT_EQ(JIX_GettokCheckValidName(out, too_long.c_str(), 0, 1), 0);
}

}  // namespace
