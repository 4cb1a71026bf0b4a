// The scanner (see scan.hpp).
#include "compiler/parse/scan.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "compiler/grammar_tokens.hpp"
#include "compiler/parse/parser.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/structs/struct.hpp"

namespace {
// Both functions below use this one pool. A node is taken for each token and goes back through
// JIX_ParseNodeFree. The characters a token points at are not in the pool: the Scanner that made
// the token owns them.
JIX_LINKNODE_POOL g_node_pool;
constexpr const char *kNodePurpose = "scanner blocks";
}  // namespace

// The node is cleared here, so a token's type, builtin and routine read as zero until someone sets
// them. The result is written to without a null test, which relies on the MSG_LONGJMP failure mode
// not coming back with null.
extern "C" jix::ParseNode *JIX_ParseNodeAlloc(void) {
  void *n = JIX_LinkNodeAlloc(&g_node_pool, 200, sizeof(jix::ParseNode), kNodePurpose, MSG_LONGJMP, nullptr);
  std::memset(n, 0, sizeof(jix::ParseNode));
  return static_cast<jix::ParseNode *>(n);
}

// Null is accepted and ignored. The size passed must equal the one used in JIX_ParseNodeAlloc,
// since both name the same pool.
extern "C" void JIX_ParseNodeFree(jix::ParseNode *node) {
  if (node) JIX_LinkNodeFree(&g_node_pool, node, sizeof(jix::ParseNode));
}

namespace jix {
namespace {
using namespace grammar;

// Reserved words and the token class of each.
const std::map<std::string, int> &reserved() {
  // clang-format off
  static const std::map<std::string, int> words = {
      {"AND", T_LOGOP}, {"OR", T_LOGOP}, {"XOR", T_LOGOP},
      {"EQ", T_RELOP}, {"NE", T_RELOP}, {"LE", T_RELOP}, {"LT", T_RELOP}, {"GE", T_RELOP}, {"GT", T_RELOP},
      {"MOD", T_MULOP}, {"NOT", T_UNOP},
      {"PRO", T_DECL}, {"FUNCTION", T_DECL}, {"COMMON", T_DECL}, {"COMPILE_OPT", T_DECL},
      {"FORWARD_FUNCTION", T_DECL},
      {"END", T_ENDW}, {"ENDIF", T_ENDW}, {"ENDELSE", T_ENDW}, {"ENDFOR", T_ENDW}, {"ENDFOREACH", T_ENDW},
      {"ENDREP", T_ENDW}, {"ENDSWITCH", T_ENDW}, {"ENDWHILE", T_ENDW}, {"ENDCASE", T_ENDW},
      {"BEGIN", T_BEGIN}, {"CASE", T_CASE}, {"SWITCH", T_SWITCH},
      {"THEN", T_THEN}, {"DO", T_THEN}, {"OF", T_THEN},
      {"IF", T_IF}, {"ELSE", T_ELSE}, {"FOR", T_FOR}, {"FOREACH", T_FOR},
      {"WHILE", T_WHILE}, {"REPEAT", T_REPEAT}, {"UNTIL", T_UNTIL},
      {"GOTO", T_GOTO}, {"ON_IOERROR", T_GOTO}, {"INHERITS", T_INHERITS},
      // Reserved as names, but written as procedure-call statements.
      {"BREAK", T_IDENT}, {"CONTINUE", T_IDENT},
  };
  // clang-format on
  return words;
}

// The cast to unsigned char is needed because isalpha is undefined for negative values, which a
// plain char above 127 can have. '!' is not accepted here; next() handles it separately.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The last non-blank character before any comment is a continuation '$'.
// Returns the length of the line without it (npos when the line does not
// continue).
size_t continuation_cut(const std::string &line) {
  // Quotes are tracked so that a ';' inside a string does not count as the start of a comment. For
  // "x = a $ ; note" the comment starts at 8, the blank before it is trimmed, the '$' is found at
  // 6 and 6 is returned.
  char quote = 0;
  size_t end = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      end = i;
      break;
    }
  }
  while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  if (end == 0 || line[end - 1] != '$') return std::string::npos;
  size_t i = end - 1;
  // A '$' that ends a name is part of the name, unless the name is only
  // the '$' after a blank or an operator.
  if (i > 0 && name_char(line[i - 1])) {
    // Walks back to the start of the run of name characters before the '$'. In "x = ab$" the run
    // starts with 'a', so the '$' belongs to the name and the line does not continue. In "x = 12$"
    // it starts with a digit, which cannot begin a name, so the '$' does continue the line.
    size_t s = i;
    while (s > 0 && name_char(line[s - 1])) --s;
    if (name_start(line[s])) return std::string::npos;
  }
  return i;
}

}  // namespace

// The lookup is case-sensitive and the keys are upper case, so the caller must convert first.
// BREAK and CONTINUE count as reserved here even though their token class is T_IDENT.
bool is_reserved_word(const std::string &upper) {
  auto it = reserved().find(upper);
  return it != reserved().end();
}

}  // namespace jix

extern "C" int JIX_GettokCheckValidName(char *out, const char *text, int blanks_to_underscore, int keep_upper) {
  using jix::name_char;
  using jix::name_start;
  size_t n = std::strlen(text);
  // Clears out before text is read, so the two must not be the same buffer. An empty or too long
  // text leaves out empty; a name refused further down still leaves its converted text there, so
  // only the return value tells whether it is valid.
  out[0] = '\0';
  if (n == 0 || n > JIX_GETTOK_NAME_MAX) return 0;
  std::string upper(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    // The blank is replaced before the checks, so "my tag" passes as MY_TAG with the option set
    // and fails on the blank without it.
    char c = text[i] == ' ' && blanks_to_underscore ? '_' : text[i];
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out[i] = keep_upper ? upper[i] : c;
  }
  out[n] = '\0';
  if (!name_start(upper[0])) return 0;
  // The checks run on the upper-case copy whatever keep_upper says, so "end" is refused as the
  // reserved word END even when out keeps its lower case.
  for (char c : upper)
    if (!name_char(c)) return 0;
  return jix::is_reserved_word(upper) ? 0 : 1;
}

namespace {

// Structure tags are named by the rule for names.
bool tag_name_rule(const char *text, std::string *out) {
  // Blanks become '_' and letters upper case, so the tag "my tag" is stored as MY_TAG. The output
  // string is changed only when the name is accepted.
  char name[JIX_GETTOK_NAME_MAX + 1];
  if (!JIX_GettokCheckValidName(name, text, 1, 1)) return false;
  *out = name;
  return true;
}
// Initialising this constant installs the rule at program start; its value is not read. The rule
// can be called at any time after that, because the word table it reaches is a local static built
// on first use.
[[maybe_unused]] const bool g_tag_name_rule_installed = (jix::set_struct_tag_name_rule(tag_name_rule), true);

}  // namespace

// Null and empty text give 0. Unlike the tag rule, blanks are not converted, so "a b" is not an
// identifier.
extern "C" int JIX_GettokIsValidIdent(const char *text) {
  if (!text || !*text) return 0;
  char buf[JIX_GETTOK_NAME_MAX + 1];
  if (std::strlen(text) > JIX_GETTOK_NAME_MAX) return 0;
  return JIX_GettokCheckValidName(buf, text, 0, 0);
}

namespace jix {

std::vector<std::string> reserved_words() {
  std::vector<std::string> words;
  // The map iterates in key order, which is what makes the result alphabetical.
  for (const auto &entry : reserved()) words.push_back(entry.first);
  return words;
}

Scanner::Scanner(LineSource source, bool defint32) : source_(std::move(source)), defint32_(defint32) {}

Scanner::~Scanner() = default;

// Each text gets its own heap array, so growth of texts_ moves only the owning pointers and the
// addresses already handed out stay valid. Nothing is released before the Scanner is destroyed,
// and a token's text must not be used after that.
const char *Scanner::keep(const std::string &text) {
  auto buf = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(buf.get(), text.c_str(), text.size() + 1);
  texts_.push_back(std::move(buf));
  return texts_.back().get();
}

namespace {

// Points the compile-error report at a column of the line being scanned.
// Also done for each new line: the report must never keep the text of a
// line that has been replaced.
void point_errors_at(const std::string &line, int column, int line_no) {
  // Without a compilation in progress there is no context and nothing happens. The context stores
  // a raw pointer into line, so line must be the scanner's lasting line_ and not a temporary.
  if (CompileErrorContext *ctx = message_hooks().compile) {
    ctx->source_line = line.c_str();
    ctx->position = column;
    ctx->line = line_no;
  }
}

}  // namespace

bool Scanner::read_line() {
  std::string next;
  // The line is read into a local first, so at the end of input line_ and line_no_ still describe
  // the last real line and errors found there can be shown.
  if (!source_(next)) return false;
  ++line_no_;
  line_ = next;
  pos_ = 0;
  have_line_ = true;
  point_errors_at(line_, 0, line_no_);
  return true;
}

// The order matters: the position is set and the parser is told before the message goes out,
// because the parser decides from that call whether to stay quiet. Recording the line lets
// syntax_error_on_line() keep the grammar from reporting the same fault again. The function
// returns, and the callers still deliver a token.
void Scanner::syntax_error() {
  point_errors_at(line_, token_col_, line_no_);
  parser_syntax_error_seen();
  syntax_error_line_ = line_no_;
  JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
}

// The column comes from token_col_, which next() sets before any token is built. The text is
// copied, so it outlives the replacement of line_.
ParseNode *Scanner::make(int kind, const char *text, size_t len) {
  ParseNode *n = JIX_ParseNodeAlloc();
  n->symbol = static_cast<uint32_t>(kind);
  n->column = token_col_;
  TokenValue &v = token_value(n);
  std::string t(text, len);
  v.text = keep(t);
  v.length = static_cast<int32_t>(len);
  v.line = line_no_;
  return n;
}

// Looks without moving pos_ and stays within the current line. A continuation '$' or the ';' of a
// comment is returned like any other character.
char Scanner::peek_char() const {
  size_t p = pos_;
  while (p < line_.size() && (line_[p] == ' ' || line_[p] == '\t')) ++p;
  return p < line_.size() ? line_[p] : 0;
}

// With '.' as the current token, "a.b (x)" gives true, since blanks are allowed on both sides of
// the name. Reserved words are not told apart, and a '(' on a continuation line is not seen.
bool Scanner::name_paren_follows() const {
  size_t p = pos_;
  while (p < line_.size() && (line_[p] == ' ' || line_[p] == '\t')) ++p;
  if (p >= line_.size() || !name_start(line_[p])) return false;
  while (p < line_.size() && name_char(line_[p])) ++p;
  while (p < line_.size() && (line_[p] == ' ' || line_[p] == '\t')) ++p;
  return p < line_.size() && line_[p] == '(';
}

ParseNode *Scanner::integer_token(uint64_t value, bool overflow, const std::string &suffix_in) {
  std::string suffix;
  for (char c : suffix_in) suffix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The token's text runs from token_col_ to pos_, so the callers must move pos_ past the digits
  // and the suffix before they call this.
  ParseNode *n = make(T_CONST, line_.c_str() + token_col_, pos_ - token_col_);
  TokenValue &v = token_value(n);
  // Reports the error at the literal and carries on: each branch still sets a type, so the parser
  // gets a constant token in any case.
  auto fail = [&](int code) {
    point_errors_at(line_, token_col_, line_no_);
    JIX_CompileError(code, MSG_RET);
  };
  if (suffix == "B") {
    if (overflow || value > 255) fail(JIX_M_BYTTOOBIG);
    v.type = JIX_TYP_BYTE, v.v.b = static_cast<uint8_t>(value);
  } else if (suffix == "S") {
    if (overflow || value > 32767) fail(JIX_M_INTTOOBIG);
    v.type = JIX_TYP_INT, v.v.i = static_cast<int16_t>(value);
  } else if (suffix == "U" || suffix == "US") {
    if (overflow || value > 65535) fail(JIX_M_UINTTOOBIG);
    v.type = JIX_TYP_UINT, v.v.ui = static_cast<uint16_t>(value);
  } else if (suffix == "L") {
    if (overflow || value > 2147483647u) fail(JIX_M_LONGTOOBIG);
    v.type = JIX_TYP_LONG, v.v.l = static_cast<int32_t>(value);
  } else if (suffix == "UL") {
    if (overflow || value > 4294967295u) fail(JIX_M_ULONGTOOBIG);
    v.type = JIX_TYP_ULONG, v.v.ul = static_cast<uint32_t>(value);
  } else if (suffix == "LL") {
    // No message row names the 64-bit limits: a literal beyond them is a
    // syntax error at the literal.
    if (overflow || value > 9223372036854775807ull) fail(JIX_M_BADSYNTAX);
    v.type = JIX_TYP_LONG64, v.v.l64 = static_cast<int64_t>(value);
  } else if (suffix == "ULL") {
    if (overflow) fail(JIX_M_BADSYNTAX);
    v.type = JIX_TYP_ULONG64, v.v.ul64 = value;
  } else if (suffix.empty()) {
    if (overflow || value > 9223372036854775807ull) {
      fail(JIX_M_BADSYNTAX);
      v.type = JIX_TYP_LONG64, v.v.l64 = INT64_MAX;
    } else if (!defint32_ && value <= 32767) {
      v.type = JIX_TYP_INT, v.v.i = static_cast<int16_t>(value);
    } else if (value <= 2147483647u) {
      v.type = JIX_TYP_LONG, v.v.l = static_cast<int32_t>(value);
    } else {
      v.type = JIX_TYP_LONG64, v.v.l64 = static_cast<int64_t>(value);
    }
  } else {
    fail(JIX_M_BADSYNTAX);
    v.type = JIX_TYP_INT;
  }
  operand_end_ = true;
  return n;
}

// The integer suffixes, longest first.
static size_t suffix_length(const std::string &line, size_t p) {
  // A suffix added here also needs a branch in integer_token, which treats one it does not know as
  // a syntax error.
  static const char *const kSuffixes[] = {"ULL", "LL", "UL", "US", "B", "S", "U", "L"};
  for (const char *s : kSuffixes) {
    size_t n = std::strlen(s);
    if (p + n > line.size()) continue;
    bool match = true;
    for (size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(line[p + i])) != s[i]) match = false;
    // The suffix must end the word. In "10L" the L is taken, while in "10Lx" it is not and the
    // letters are left for the next token.
    if (match && !(p + n < line.size() && name_char(line[p + n]))) return n;
  }
  return 0;
}

// pos_ must already stand after the digits and any radix letter, because the size suffix is read
// from there. For '1F'x the digits give 1, then 1 * 16 + 15 = 31.
ParseNode *Scanner::scan_radix(const std::string &digits, int radix) {
  uint64_t value = 0;
  bool overflow = false;
  for (char c : digits) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                        : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    // A digit outside the radix is reported once and ends the conversion. The value read so far
    // still becomes a token, so the parser does not go without one.
    if (d < 0 || d >= radix) {
      syntax_error();
      break;
    }
    // Tested before the multiplication, which wraps silently in unsigned arithmetic. The flag
    // stays set, so a wrapped value that looks small is still known to be out of range.
    if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(radix)) overflow = true;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
  }
  size_t n = suffix_length(line_, pos_);
  std::string suffix = line_.substr(pos_, n);
  pos_ += n;
  return integer_token(value, overflow, suffix);
}

ParseNode *Scanner::scan_number() {
  size_t start = pos_;
  while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
  bool is_float = false;
  // A '.' followed by a letter other than E or D is not taken as a fraction, so the number ends
  // before it and the '.' becomes its own token. For ".5" the digit loop above takes nothing and
  // the fraction starts here.
  if (pos_ < line_.size() && line_[pos_] == '.' &&
      !(pos_ + 1 < line_.size() && std::isalpha(static_cast<unsigned char>(line_[pos_ + 1])) &&
        std::toupper(static_cast<unsigned char>(line_[pos_ + 1])) != 'E' &&
        std::toupper(static_cast<unsigned char>(line_[pos_ + 1])) != 'D')) {
    // "1.": a fraction; "1.e5" and "1.d0" too; "a.b"-like text never gets here.
    is_float = true;
    ++pos_;
    while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
  }
  char exp = 0;
  if (pos_ < line_.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line_[pos_])));
    if (c == 'E' || c == 'D') {
      size_t p = pos_ + 1;
      if (p < line_.size() && (line_[p] == '+' || line_[p] == '-')) ++p;
      // An exponent needs at least one digit after the optional sign. Otherwise the letter may
      // begin a word: in "2eq 3" the 'e' is followed by a name character, so 2 stays an integer
      // and EQ is scanned next.
      if (p < line_.size() && std::isdigit(static_cast<unsigned char>(line_[p]))) {
        exp = c;
        std::string mant = line_.substr(start, pos_ - start);
        pos_ = p;
        while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        is_float = true;
      } else if (const size_t q = pos_ + 1; is_float || !(q < line_.size() && name_char(line_[q]))) {
        // "1.5D", "2E": the exponent letter alone gives the type. A sign
        // with no digit after it is not the exponent's: "2d-x" is 2d - x.
        exp = c;
        pos_ = q;
        is_float = true;
      }
    }
  }
  if (!is_float) {
    uint64_t value = 0;
    bool overflow = false;
    for (size_t i = start; i < pos_; ++i) {
      uint64_t d = static_cast<uint64_t>(line_[i] - '0');
      // The same test before multiplying as in scan_radix, with base 10.
      if (value > (UINT64_MAX - d) / 10) overflow = true;
      value = value * 10 + d;
    }
    size_t n = suffix_length(line_, pos_);
    std::string suffix = line_.substr(pos_, n);
    pos_ += n;
    return integer_token(value, overflow, suffix);
  }
  std::string text = line_.substr(start, pos_ - start);
  // strtod knows only 'e' as the decimal exponent letter, so "1.5d3" is converted as "1.5e3" and
  // gives 1500. The type has already been noted in exp. The token's own text is taken from the
  // line and keeps the 'd'.
  for (char &c : text)
    if (c == 'd' || c == 'D') c = 'e';
  // A letter without digits gives only the type, so "1.5D" is converted as "1.5".
  if (!text.empty() && (text.back() == 'e' || text.back() == 'E')) text.pop_back();
  ParseNode *n = make(T_CONST, line_.c_str() + start, pos_ - start);
  TokenValue &v = token_value(n);
  double d = std::strtod(text.c_str(), nullptr);
  // Only D makes a DOUBLE. An E exponent and a plain fraction are both FLOAT, narrowed from the
  // double that strtod returns.
  if (exp == 'D') {
    v.type = JIX_TYP_DOUBLE, v.v.d = d;
  } else {
    v.type = JIX_TYP_FLOAT, v.v.f = static_cast<float>(d);
  }
  operand_end_ = true;
  return n;
}

ParseNode *Scanner::scan_string(char quote) {
  std::string text;
  size_t p = pos_ + 1;
  bool closed = false;
  while (p < line_.size()) {
    if (line_[p] == quote) {
      // A doubled quote stands for one quote character and does not close the string: 'it''s'
      // gives it's.
      if (p + 1 < line_.size() && line_[p + 1] == quote) {
        text += quote;
        p += 2;
        continue;
      }
      closed = true;
      ++p;
      break;
    }
    text += line_[p++];
  }
  pos_ = p;
  if (closed && pos_ < line_.size()) {
    char r = static_cast<char>(std::toupper(static_cast<unsigned char>(line_[pos_])));
    // X or O directly after the closing quote makes the string a hexadecimal or octal integer,
    // unless the letter begins a longer word. In 'FF'XL the L is a valid suffix, so it is a
    // number; in 'ab'xor the "or" is not, so the string stands and XOR is the next token.
    if ((r == 'X' || r == 'O') &&
        !(pos_ + 1 < line_.size() && name_char(line_[pos_ + 1]) && suffix_length(line_, pos_ + 1) == 0)) {
      ++pos_;
      return scan_radix(text, r == 'X' ? 16 : 8);
    }
  }
  // An unclosed string is reported but still delivered, holding the rest of the line.
  if (!closed) syntax_error();
  ParseNode *n = make(T_CONST, line_.c_str() + token_col_, pos_ - token_col_);
  TokenValue &v = token_value(n);
  v.type = JIX_TYP_STRING;
  // Replaces the raw source text that make() stored with the contents, without the outer quotes
  // and with doubled quotes reduced. The length has to be set along with it.
  v.text = keep(text);
  v.length = static_cast<int32_t>(text.size());
  operand_end_ = true;
  return n;
}

// The loop repeats only when a line yields no token: on a continuation, or on the end-of-input
// characters. State carried between calls is the place in the line, whether the last token ended
// an operand, and whether a statement still lacks its separator.
ParseNode *Scanner::next() {
  for (;;) {
    if (!have_line_) {
      // Once eof_ is set the line source is not called again, and further calls keep giving the
      // end token.
      if (eof_ || !read_line()) {
        eof_ = true;
        token_col_ = static_cast<int>(line_.size());
        // Input can end right after a continued line, with tokens delivered but no separator. One
        // T_SEP is made first, and the next call gives the end of input.
        if (sep_pending_) {
          sep_pending_ = false;
          operand_end_ = false;
          return make(T_SEP, "", 0);
        }
        return make(JIXGRAM_EOF, "", 0);
      }
      // Two end-of-input characters stand for the end of the input.
      if (line_.size() >= 2 && line_[0] == 4 && line_[1] == 4) {
        have_line_ = false;
        eof_ = true;
        continue;
      }
    }
    // Found from the start of the line on each call, because whether a ';' or a quote counts
    // depends on the quotes before it.
    size_t cut = continuation_cut(line_);
    size_t limit = cut == std::string::npos ? line_.size() : cut;
    while (pos_ < limit && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    token_col_ = static_cast<int>(pos_);
    if (pos_ >= limit || line_[pos_] == ';') {
      if (cut != std::string::npos) {  // the statement goes on in the next line
        // No separator is made and operand_end_ is kept, so in "a $" followed by "- b" the minus
        // is still binary.
        have_line_ = false;
        continue;
      }
      have_line_ = false;
      // Puts the position at the end of the line, so that peek_char() gives 0 after the separator.
      // The line's text stays in line_ for error reports.
      pos_ = line_.size();
      // A new statement starts with no operand before it, so a leading '*' is T_STAR and a leading
      // '-' is unary.
      operand_end_ = false;
      sep_pending_ = false;
      return make(T_SEP, "", 0);
    }
    sep_pending_ = true;
    char c = line_[pos_];
    char c1 = pos_ + 1 < line_.size() ? line_[pos_ + 1] : 0;
    // Saved for the operator cases below, because op() overwrites operand_end_ when it makes the
    // token. After a name, '-' is T_ADDOP; in "a*-b" the '*' ended no operand, so the '-' is
    // T_UNOP.
    bool after_operand = operand_end_;
    auto op = [&](int kind, size_t len, bool ends_operand) {
      ParseNode *n = make(kind, line_.c_str() + pos_, len);
      pos_ += len;
      operand_end_ = ends_operand;
      return n;
    };
    if (name_start(c) || (c == '!' && pos_ + 1 < limit && name_start(c1))) {
      size_t s = pos_++;
      while (pos_ < line_.size() && name_char(line_[pos_])) ++pos_;
      std::string up = line_.substr(s, pos_ - s);
      for (char &ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      int kind = T_IDENT;
      if (up == "!NULL") kind = T_NULL;
      auto it = reserved().find(up);
      if (it != reserved().end()) kind = it->second;
      // The '=' must follow the word directly. NOT is excluded because its class is T_UNOP.
      if ((kind == T_LOGOP || kind == T_RELOP || kind == T_MULOP) && pos_ < line_.size() && line_[pos_] == '=') {
        ++pos_;  // AND=, EQ=, MOD=: compound assignment
        up += '=';
        kind = T_ASSIGN;
      }
      ParseNode *n = make(kind, up.c_str(), up.size());
      // Only names and !NULL count as operands here, so a sign after a word such as THEN or EQ is
      // unary.
      operand_end_ = kind == T_IDENT || kind == T_NULL;
      return n;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(c1))))
      return scan_number();
    // Has to come before the string case: a '"' directly followed by a digit does not open a
    // string, while a single quote does. "17 gives 1 * 8 + 7 = 15.
    if (c == '"' && std::isdigit(static_cast<unsigned char>(c1))) {
      // "17: an octal integer.
      size_t s = ++pos_;
      while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '7') ++pos_;
      return scan_radix(line_.substr(s, pos_ - s), 8);
    }
    if (c == '\'' || c == '"') return scan_string(c);
    switch (c) {
      case '&':
        if (c1 == '&') return op(T_ANDOR, 2, false);
        {
          ParseNode *n = op(T_SEP, 1, false);
          // op() came after sep_pending_ was set for this token, so it is cleared again: the '&'
          // is itself the separator.
          sep_pending_ = false;
          return n;
        }
      case '|':
        if (c1 == '|') return op(T_ANDOR, 2, false);
        break;
      case '~': return op(T_UNOP, 1, false);
      case '+':
        // Passes the operand state through. In "a++ - b" the '++' follows an operand, so the '-'
        // is binary; in "++a" it follows none, and the name sets the state.
        if (c1 == '+') return op(T_INCOP, 2, after_operand);
        if (c1 == '=') return op(T_ASSIGN, 2, false);
        return op(after_operand ? T_ADDOP : T_UNOP, 1, false);
      case '-':
        if (c1 == '-') return op(T_INCOP, 2, after_operand);
        if (c1 == '>') return op(T_ARROW, 2, false);
        if (c1 == '=') return op(T_ASSIGN, 2, false);
        return op(after_operand ? T_ADDOP : T_UNOP, 1, false);
      case '<':
      case '>':
        if (c1 == '=') return op(T_ASSIGN, 2, false);
        return op(T_ADDOP, 1, false);
      case '*':
        // "*=" is an assignment only after an operand. Elsewhere the '*' is a T_STAR by itself and
        // the '=' is scanned next; '/' follows the same rule.
        if (c1 == '=' && after_operand) return op(T_ASSIGN, 2, false);
        return op(after_operand ? T_MULOP : T_STAR, 1, false);
      case '/':
        if (c1 == '=' && after_operand) return op(T_ASSIGN, 2, false);
        return op(after_operand ? T_MULOP : T_SLASH, 1, false);
      case '#':
        if (c1 == '#')
          return op(pos_ + 2 < line_.size() && line_[pos_ + 2] == '=' ? T_ASSIGN : T_MULOP,
                    pos_ + 2 < line_.size() && line_[pos_ + 2] == '=' ? 3 : 2, false);
        if (c1 == '=') return op(T_ASSIGN, 2, false);
        return op(T_MULOP, 1, false);
      case '^':
        if (c1 == '=') return op(T_ASSIGN, 2, false);
        return op(T_POWOP, 1, false);
      case '=': return op(T_ASSIGN, 1, false);
      case ':':
        if (c1 == ':') return op(T_DCOLON, 2, false);
        return op(':', 1, false);
      case ')':
      case ']':
      // Single-character tokens use the character code as their kind. A closing bracket ends an
      // operand, so the '-' in "(a)-b" is binary.
      case '}': return op(c, 1, true);
      case '(':
      case '[':
      case '{':
      case ',':
      case '?':
      case '.': return op(c, 1, false);
      default: break;
    }
    // Any other character is an error at its position.
    ParseNode *n = op(JIXGRAM_UNDEF, 1, false);
    return n;
  }
}

}  // namespace jix
