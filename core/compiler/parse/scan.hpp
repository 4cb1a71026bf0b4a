// The scanner: turns statement text, line by line, into tokens delivered as
// parse nodes. A line source gives the lines; a '$' that is the last
// non-blank character before any comment continues the statement on the next
// line, '&' and the end of a line end a statement, ';' starts a comment
// outside strings. Names are letters, digits, '_' and '$' after a letter or
// '_' ('!' starts a system-variable name) and are kept upper case. The
// reserved words and operators come as token classes (grammar.y), each
// token carrying its text; whether '*', '-', '+' and '/' are binary or not
// is decided by whether the previous token ended an operand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// A parse node: 88 bytes from the "scanner blocks" pool.
struct ParseNode {
  ParseNode *link;   // the node below on the parse stack
  uint32_t symbol;   // token kind or nonterminal symbol number
  int32_t state;     // parser state
  int32_t dot_call;  // a '.' before name( taken as a method call
  int32_t column;    // scan position of the token in its line
  alignas(8) unsigned char value[64];
};
static_assert(sizeof(ParseNode) == 88, "a parse node is 88 bytes");

// The value record of a token node.
struct TokenValue {
  const char *text;  // the token's text (names upper case), owned by the scanner
  int32_t length;
  int32_t line;     // line number of the token in its source
  int32_t type;     // constants: the type code
  int32_t builtin;  // function names: 1 for a built-in routine
  union {
    uint8_t b;
    int16_t i;
    uint16_t ui;
    int32_t l;
    uint32_t ul;
    int64_t l64;
    uint64_t ul64;
    float f;
    double d;
    JIX_STRING s;
  } v;
  void *routine;  // function names: the routine record, when known
};
static_assert(sizeof(TokenValue) <= 64, "a token value fits a node");
inline TokenValue &token_value(ParseNode *n) { return *reinterpret_cast<TokenValue *>(n->value); }

// Gives the next line (without its newline); false at the end of input.
using LineSource = std::function<bool(std::string &line)>;

class Scanner {
 public:
  // defint32: unsuffixed integers that do not fit INT are LONG when they fit.
  explicit Scanner(LineSource source, bool defint32 = false);
  ~Scanner();
  Scanner(const Scanner &) = delete;
  Scanner &operator=(const Scanner &) = delete;

  // The next token as a fresh node (token kind in symbol); end of input
  // gives kind 0. Literal range errors are reported as compile errors and
  // the token is kept with its value clipped.
  ParseNode *next();
  // The character after the current token, blanks skipped (0 at the end of
  // the line): the parser's look past the token for '(' decisions.
  char peek_char() const;
  // The current source line, the scan position of the last token, the
  // line number, for the compile-error caret.
  const std::string &line() const { return line_; }
  int token_column() const { return token_col_; }
  int line_number() const { return line_no_; }
  bool at_end() const { return eof_; }
  // COMPILE_OPT DEFINT32 from here on.
  void set_defint32(bool on) { defint32_ = on; }
  // True when the text after the current token is a name followed by '('
  // (the parser's look past a '.' for a method call).
  bool name_paren_follows() const;
  // True when the scanner reported a syntax error of a token on the line it
  // reads now: the grammar's refusal of that token is the same fault, and is
  // not reported again.
  bool syntax_error_on_line() const { return syntax_error_line_ == line_no_ && line_no_ > 0; }

 private:
  bool read_line();
  ParseNode *make(int kind, const char *text, size_t len);
  ParseNode *scan_number();
  ParseNode *scan_string(char quote);
  ParseNode *scan_radix(const std::string &digits, int radix);
  ParseNode *integer_token(uint64_t value, bool overflow, const std::string &suffix);
  const char *keep(const std::string &text);
  // Reports a malformed token (an unclosed string, a digit out of its
  // radix) as a syntax error at the token.
  void syntax_error();

  LineSource source_;
  bool defint32_;
  std::string line_;
  size_t pos_ = 0;
  int token_col_ = 0;
  int line_no_ = 0;
  bool have_line_ = false;
  bool eof_ = false;
  bool sep_pending_ = false;   // a statement was begun and needs its separator
  bool operand_end_ = false;   // the previous token ended an operand
  int syntax_error_line_ = 0;  // the line of the last syntax error reported here
  std::vector<std::unique_ptr<char[]>> texts_;
};

// True when text (upper case) is a reserved word.
bool is_reserved_word(const std::string &upper);
// The reserved words in alphabetical order.
std::vector<std::string> reserved_words();

}  // namespace jix

extern "C" {
// A node from the token-node pool ("scanner blocks", 200 to a block, never
// freed), zeroed; JIX_ParseNodeFree returns one.
jix::ParseNode *JIX_ParseNodeAlloc(void);
void JIX_ParseNodeFree(jix::ParseNode *node);

// The longest name JIX_GettokCheckValidName accepts.
#define JIX_GETTOK_NAME_MAX 1000
// Converts text into out (room for JIX_GETTOK_NAME_MAX + 1 characters):
// blanks become "_" when blanks_to_underscore is set, letters upper case when
// keep_upper is set (else they keep their case). 1 when the name, upper
// cased, is at most JIX_GETTOK_NAME_MAX characters, starts with a letter or
// "_", continues with letters, digits, "_" and "$", and is no reserved word;
// else 0.
int JIX_GettokCheckValidName(char *out, const char *text, int blanks_to_underscore, int keep_upper);
}
