// The pattern compiler of the regular-expression engine: POSIX extended
// syntax into a tree (kept for the sub-expression split) and a state machine
// (for the one-pass overall match).
//
// Syntax: alternation '|', concatenation, the repeats '*', '+', '?', {m},
// {m,}, {m,n}, {,n} (counts at most 32767), groups '(' ')', '.', the anchors '^' and
// '$' anywhere, '\c' for the character c, and bracket expressions with
// ranges, [:class:], [=c=], [.c.]; the brackets [[:<:]] and [[:>:]] stand
// for the start and the end of a word (word characters: letters, digits and
// '_'). A ')' without its '(' is an ordinary character; a repeat with
// nothing before it is an error.
#include "runtime/strings/regex.hpp"

#include <cstring>
#include <new>

#include "runtime/strings/regex_program.hpp"

// Turns a pattern into a RegexProgram in two passes and leaves it owned by the Regex object.
// Parser descends from alternation through concatenation and repeats to single atoms, appending
// nodes, child lists and character sets; Emitter then walks that tree from its root and appends
// instructions. Both passes write into the same program and refer to its entries by index, so
// parsing must finish and the root must be set before emission starts. An error in either pass is
// thrown as Failure and ends in Regex::compile, which returns its code.
extern "C" JIX_EXPORT void *JIX_RegexMalloc(uint32_t size) { return JIX_MemAllocQuiet(size); }

extern "C" JIX_EXPORT void *JIX_RegexRealloc(void *block, uint32_t size) {
  return JIX_MemReallocErrstate(block, size, "regex_realloc", MSG_SUPPRESS, nullptr);
}

extern "C" JIX_EXPORT void JIX_RegexFree(void *block) { JIX_MemFreeQuiet(block); }

namespace jix {
namespace {

constexpr int kDupMax = 0x7fff;
// Upper limit on emitted instructions, needed because nested counts multiply: x{1024}{1024}
// expands to 1048576 set instructions, which fills the limit exactly, so adding the final match
// instruction fails with kRegESize.
constexpr size_t kMaxCode = size_t{1} << 20;

struct Failure {
  int code;
};

bool is_upper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

// Members of a named character class, in the C locale.
bool class_member(const char *name, size_t n, unsigned c) {
  auto is = [&](const char *s) { return std::strlen(s) == n && std::memcmp(s, name, n) == 0; };
  const bool alpha = is_upper(c) || is_lower(c);
  if (is("alpha")) return alpha;
  if (is("digit")) return is_digit(c);
  if (is("alnum")) return alpha || is_digit(c);
  if (is("upper")) return is_upper(c);
  if (is("lower")) return is_lower(c);
  if (is("space")) return c == ' ' || (c >= '\t' && c <= '\r');
  if (is("blank")) return c == ' ' || c == '\t';
  if (is("punct")) return c > 32 && c < 127 && !alpha && !is_digit(c);
  if (is("print")) return c >= 32 && c < 127;
  if (is("graph")) return c > 32 && c < 127;
  if (is("cntrl")) return c < 32 || c == 127;
  if (is("xdigit")) return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  // An unknown name throws instead of returning false, so that a misspelt class is reported and
  // does not act as an empty set. Bytes above 127 belong to none of the classes.
  throw Failure{kRegECtype};
}

class Parser {
 public:
  Parser(const char *p, size_t n, int flags, RegexProgram &prog)
      : p_(reinterpret_cast<const unsigned char *>(p)), end_(p_ + n), icase_(flags & kRegIcase), prog_(prog) {}

  int parse() {
    int root = alternation();
    if (p_ != end_) throw Failure{kRegEParen};  // only an unmatched ')' at depth > 0 stops early
    return root;
  }

 private:
  const unsigned char *p_;
  const unsigned char *end_;
  bool icase_;
  RegexProgram &prog_;
  int depth_ = 0;

  bool at_end() const { return p_ == end_; }

  // The meaning of a, b and c depends on the kind: a set has its index in a; a list has its first
  // position in kids and its length; a group has its inner node and number; a repeat has its
  // child, minimum and maximum, with -1 for no maximum. The result is an index, which stays valid
  // when the node vector grows.
  int node(RegNode kind, int a = 0, int b = 0, int c = 0) {
    prog_.nodes.push_back({kind, a, b, c});
    return static_cast<int>(prog_.nodes.size()) - 1;
  }

  // Callers gather items locally first, since nested lists append to kids while they are parsed
  // and a list must lie there in one run. For ab\|c the concatenation takes kids 0 and 1, then the
  // alternation takes kids 2 and 3. A single item needs no list node.
  int list_node(RegNode kind, const RegVec<int> &items) {
    if (items.size() == 1) return items[0];
    int first = static_cast<int>(prog_.kids.size());
    prog_.kids.insert(prog_.kids.end(), items.begin(), items.end());
    return node(kind, first, static_cast<int>(items.size()));
  }

  // Ignoring case is settled here by putting both cases into the set; the emitter has no case
  // handling of its own.
  int set_node(const RegCharSet &set) {
    RegCharSet s = set;
    if (icase_) {
      for (unsigned c = 'A'; c <= 'Z'; c++) {
        if (s.has(c) || s.has(c + 32)) {
          s.add(c);
          s.add(c + 32);
        }
      }
    }
    prog_.sets.push_back(s);
    return node(RegNode::kSet, static_cast<int>(prog_.sets.size()) - 1);
  }

  int alternation() {
    RegVec<int> alts;
    alts.push_back(concatenation());
    while (!at_end() && *p_ == '|') {
      p_++;
      alts.push_back(concatenation());
    }
    return list_node(RegNode::kAlt, alts);
  }

  int concatenation() {
    RegVec<int> items;
    while (!at_end() && *p_ != '|' && !(*p_ == ')' && depth_ > 0)) items.push_back(repeated());
    // Reached for an empty pattern, for "()" and for an empty branch as in "a\|\|b"; the node
    // emits no instruction and so matches the empty text.
    if (items.empty()) return node(RegNode::kEmpty);
    return list_node(RegNode::kConcat, items);
  }

  // Reads a decimal count and gives -1 when no digit is present. Checking the limit after each
  // digit also keeps v from overflowing, as it is at most 32767 before the next multiplication.
  int number() {
    int v = 0;
    bool any = false;
    while (!at_end() && is_digit(*p_)) {
      v = v * 10 + (*p_++ - '0');
      if (v > kDupMax) throw Failure{kRegBadBr};
      any = true;
    }
    return any ? v : -1;
  }

  int repeated() {
    int n = atom();
    // An anchor is nothing to repeat.
    if (prog_.nodes[static_cast<size_t>(n)].kind == RegNode::kBol && !at_end() &&
        (*p_ == '*' || *p_ == '+' || *p_ == '?' || *p_ == '{'))
      throw Failure{kRegBadRpt};
    // Repeats may follow one another, each wrapping the node built so far: a{2}* is a star around
    // the repeat of a.
    while (!at_end()) {
      int lo, hi;
      if (*p_ == '*') {
        lo = 0, hi = -1;
      } else if (*p_ == '+') {
        lo = 1, hi = -1;
      } else if (*p_ == '?') {
        lo = 0, hi = 1;
      } else if (*p_ == '{') {
        p_++;
        lo = number();
        // A missing minimum counts as 0 only before a comma. So {,5} gives 0 to 5, {3,} gives 3
        // with hi at -1 for no limit, {3} keeps hi equal to lo, and {} is refused.
        if (lo < 0 && !at_end() && *p_ == ',') lo = 0;
        if (lo < 0) throw Failure{at_end() ? kRegEBrace : kRegBadBr};
        hi = lo;
        if (!at_end() && *p_ == ',') {
          p_++;
          hi = number();
        }
        if (at_end()) throw Failure{kRegEBrace};
        if (*p_ != '}') throw Failure{kRegBadBr};
        if (hi >= 0 && hi < lo) throw Failure{kRegBadBr};
      } else {
        break;
      }
      p_++;
      n = node(RegNode::kRepeat, n, lo, hi);
    }
    return n;
  }

  int atom() {
    // The caller must make sure that a character is left; concatenation tests this before each
    // item.
    unsigned c = *p_++;
    switch (c) {
      case '(': {
        // The number is taken before the inside is parsed, so groups count by their opening
        // parenthesis: in ((a)b) the outer one is 1 and the inner one 2.
        int group = ++prog_.nsub;
        depth_++;
        int inner = alternation();
        depth_--;
        if (at_end()) throw Failure{kRegEParen};
        p_++;
        return node(RegNode::kGroup, inner, group);
      }
      case '*':
      case '+':
      case '?':
      case '{': throw Failure{kRegBadRpt};
      case '^': return node(RegNode::kBol);
      case '$': return node(RegNode::kEol);
      case '.': {
        RegCharSet all;
        all.bits.fill(~uint64_t{0});
        return set_node(all);
      }
      case '[': return bracket();
      case '\\':
        if (at_end()) throw Failure{kRegEEscape};
        // The escaped character is taken literally whatever it is, so \d stands for the letter d
        // and not for a digit.
        c = *p_++;
        break;
      default: break;
    }
    RegCharSet one;
    one.add(c);
    return set_node(one);
  }

  bool take(const char *text) {
    size_t n = std::strlen(text);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, text, n) != 0) return false;
    p_ += n;
    return true;
  }

  // One element of a bracket expression for use as a range end: a plain
  // character, [.c.] or [=c=]; -1 for a class (which ends no range).
  int element(RegCharSet &set) {
    // A class adds its members straight to the set, while the other forms return their character
    // and leave it to the caller to add it alone or as a range end.
    if (*p_ == '[' && end_ - p_ > 1 && (p_[1] == ':' || p_[1] == '.' || p_[1] == '=')) {
      unsigned char kind = p_[1];
      const unsigned char *start = p_ + 2;
      const unsigned char *q = start;
      while (q + 1 < end_ && !(q[0] == kind && q[1] == ']')) q++;
      if (q + 1 >= end_) throw Failure{kRegEBrack};
      size_t n = static_cast<size_t>(q - start);
      p_ = q + 2;
      if (kind == ':') {
        for (unsigned c = 0; c < 256; c++)
          if (class_member(reinterpret_cast<const char *>(start), n, c)) set.add(c);
        return -1;
      }
      if (n != 1) throw Failure{kRegECollate};
      return *start;
    }
    return *p_++;
  }

  int bracket() {
    // The word-boundary brackets are assertions, not sets.
    if (take("[:<:]]")) return node(RegNode::kWordStart);
    if (take("[:>:]]")) return node(RegNode::kWordEnd);
    RegCharSet set;
    bool negate = false;
    if (!at_end() && *p_ == '^') {
      negate = true;
      p_++;
    }
    bool first = true;
    for (;;) {
      if (at_end()) throw Failure{kRegEBrack};
      // A ']' in first place, also after '^', is a member: []a] holds ']' and 'a'.
      if (*p_ == ']' && !first) {
        p_++;
        break;
      }
      first = false;
      int lo = element(set);
      if (lo < 0) continue;
      // A '-' directly before the closing bracket is no range operator, so [a-] holds 'a' and '-'.
      if (end_ - p_ >= 2 && *p_ == '-' && p_[1] != ']') {
        p_++;
        int hi = element(set);
        // This refuses a class as the upper end, where hi is -1, and a descending range such as
        // [z-a].
        if (hi < 0 || hi < lo) throw Failure{kRegERange};
        for (int c = lo; c <= hi; c++) set.add(static_cast<unsigned>(c));
      } else {
        set.add(static_cast<unsigned>(lo));
      }
    }
    if (negate) {
      if (icase_) {
        // Fold before negating, so that [^a] refuses 'A' as well.
        for (unsigned c = 'A'; c <= 'Z'; c++) {
          if (set.has(c) || set.has(c + 32)) {
            set.add(c);
            set.add(c + 32);
          }
        }
      }
      for (auto &w : set.bits) w = ~w;
    }
    // The case folding in set_node leaves a negated set as it is, because both cases of each
    // letter are by now either in it or out of it.
    return set_node(set);
  }
};

// Emits the state machine of the tree.
class Emitter {
 public:
  explicit Emitter(RegexProgram &prog) : prog_(prog) {}

  void run() {
    emit(prog_.root);
    add({RegOp::kMatch});
  }

 private:
  RegexProgram &prog_;

  int here() const { return static_cast<int>(prog_.code.size()); }
  int add(RegInst i) {
    if (prog_.code.size() >= kMaxCode) throw Failure{kRegESize};
    prog_.code.push_back(i);
    return here() - 1;
  }

  void emit(int n) {
    const RegTreeNode node = prog_.nodes[static_cast<size_t>(n)];
    switch (node.kind) {
      case RegNode::kEmpty: return;
      case RegNode::kSet: add({RegOp::kSet, node.a}); return;
      case RegNode::kBol:
      case RegNode::kEol:
      case RegNode::kWordStart:
      // The node kind itself is the operand that tells the four assertions apart.
      case RegNode::kWordEnd: add({RegOp::kAssert, static_cast<int>(node.kind)}); return;
      // Groups leave no trace in the machine; their numbers remain only in the tree.
      case RegNode::kGroup: emit(node.a); return;
      case RegNode::kConcat:
        for (int i = 0; i < node.b; i++) emit(prog_.kids[static_cast<size_t>(node.a + i)]);
        return;
      case RegNode::kAlt: {
        RegVec<int> jumps;
        for (int i = 0; i < node.b; i++) {
          int split = -1;
          // The second target is not known until the branch has been emitted, so it is patched
          // below. For a\|b the code is: 0 split to 1 or 3, 1 set a, 2 jump to 4, 3 set b.
          if (i + 1 < node.b) split = add({RegOp::kSplit, here() + 1, 0});
          emit(prog_.kids[static_cast<size_t>(node.a + i)]);
          if (i + 1 < node.b) {
            jumps.push_back(add({RegOp::kJmp}));
            prog_.code[static_cast<size_t>(split)].y = here();
          }
        }
        for (int j : jumps) prog_.code[static_cast<size_t>(j)].x = here();
        return;
      }
      case RegNode::kRepeat: {
        // The required copies come first. Without a maximum a loop follows, so a+ becomes: 0 set,
        // 1 split to 2 or 4, 2 set, 3 jump to 1. With a maximum, each further copy sits behind a
        // split to the end: a{2,4} is two sets, then twice a split and a set.
        for (int i = 0; i < node.b; i++) emit(node.a);
        if (node.c < 0) {
          int split = add({RegOp::kSplit, here() + 1, 0});
          emit(node.a);
          add({RegOp::kJmp, split});
          prog_.code[static_cast<size_t>(split)].y = here();
        } else {
          RegVec<int> splits;
          for (int i = node.b; i < node.c; i++) {
            splits.push_back(add({RegOp::kSplit, here() + 1, 0}));
            emit(node.a);
          }
          for (int s : splits) prog_.code[static_cast<size_t>(s)].y = here();
        }
        return;
      }
    }
  }
};

}  // namespace

// The program was constructed by placement new in a block from JIX_RegexMalloc, so it must be
// destroyed by hand and its block returned through JIX_RegexFree; a plain delete would use the
// wrong allocator.
void Regex::Free::operator()(RegexProgram *p) const {
  p->~RegexProgram();
  JIX_RegexFree(p);
}

Regex::Regex() = default;
Regex::~Regex() = default;
Regex::Regex(Regex &&) noexcept = default;
Regex &Regex::operator=(Regex &&) noexcept = default;

void Regex::reset() { prog_.reset(); }

size_t Regex::nsub() const { return prog_ ? static_cast<size_t>(prog_->nsub) : 0; }

int Regex::compile(const char *pattern, size_t len, int flags) {
  // The previous program goes first, so after a failed compile the object is empty and nsub gives
  // 0.
  prog_.reset();
  void *block = JIX_RegexMalloc(sizeof(RegexProgram));
  if (!block) return kRegESpace;
  std::unique_ptr<RegexProgram, Free> prog(new (block) RegexProgram());
  try {
    Parser parser(pattern, len, flags, *prog);
    prog->root = parser.parse();
    Emitter(*prog).run();
  } catch (const Failure &f) {
    return f.code;
  } catch (const std::bad_alloc &) {
    return kRegESpace;
  }
  // Ownership passes on only after both passes succeed; on an earlier return the local pointer
  // frees the partly built program.
  prog_ = std::move(prog);
  return kRegOk;
}

const char *Regex::error_text(int code) {
  switch (code) {
    case kRegOk: return "no error";
    case kRegNoMatch: return "the expression did not match";
    case kRegECollate: return "unknown collating element";
    case kRegECtype: return "unknown character class";
    case kRegEEscape: return "backslash at the end of the expression";
    case kRegEBrack: return "bracket expression without its closing ]";
    case kRegEParen: return "parentheses do not balance";
    case kRegEBrace: return "repeat count without its closing }";
    case kRegBadBr: return "invalid repeat count";
    case kRegERange: return "invalid range in bracket expression";
    case kRegESpace: return "out of memory";
    case kRegBadRpt: return "repeat operator with nothing to repeat";
    case kRegESize: return "expression too large";
    default: return "invalid regular expression";
  }
}

}  // namespace jix
