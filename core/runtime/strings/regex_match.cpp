// The matcher of the regular-expression engine.
//
// Overall match: the state machine runs once over the text with a thread
// started at every position until a match is found. Threads are kept in
// order of their starting position and a state reached twice at one
// position keeps its earliest start, so the first match recorded has the
// leftmost start; threads of that start run on to find its longest end.
//
// Sub-expressions: the matched span is split along the tree. For a node
// known to cover [i, j], the sets of ends each child can reach from a
// position (memoised for this call) tell which splits are possible; the
// earliest child takes the longest share that still lets the rest reach j,
// and each repeat iteration likewise, so earlier sub-expressions are as long
// as the whole match allows. A group reports the span of its last iteration.
#include <algorithm>
#include <map>
#include <new>
#include <tuple>

#include "runtime/strings/regex_program.hpp"

namespace jix {
namespace {

bool is_word(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a zero-width assertion holds at position pos of the text.
bool assertion(RegNode kind, const unsigned char *t, int len, int pos) {
  bool before = pos > 0 && is_word(t[pos - 1]);
  bool after = pos < len && is_word(t[pos]);
  switch (kind) {
    case RegNode::kBol: return pos == 0;
    case RegNode::kEol: return pos == len;
    case RegNode::kWordStart: return after && !before;
    case RegNode::kWordEnd: return before && !after;
    default: return false;
  }
}

struct Thread {
  int pc;
  int start;
};

class Simulation {
 public:
  Simulation(const RegexProgram &prog, const unsigned char *t, int len)
      : prog_(prog), t_(t), len_(len), mark_(prog.code.size(), -1) {}

  // The leftmost-longest match, or start -1.
  RegMatch run() {
    RegVec<Thread> cur, next;
    for (int pos = 0; pos <= len_; pos++) {
      if (best_.start < 0) add(cur, 0, pos, pos);
      if (best_.start >= 0) {
        // Threads that started later than the match found cannot win.
        while (!cur.empty() && cur.back().start > best_.start) cur.pop_back();
      }
      if (cur.empty() && best_.start >= 0) break;
      if (pos == len_) break;
      next.clear();
      const unsigned c = t_[pos];
      for (const Thread &th : cur) {
        const RegInst &in = prog_.code[static_cast<size_t>(th.pc)];
        if (in.op == RegOp::kSet && prog_.sets[static_cast<size_t>(in.x)].has(c))
          add(next, th.pc + 1, th.start, pos + 1);
      }
      std::swap(cur, next);
    }
    return best_;
  }

 private:
  const RegexProgram &prog_;
  const unsigned char *t_;
  int len_;
  RegVec<int> mark_;  // the position for which each instruction was last added
  RegVec<int> stack_;
  RegMatch best_{-1, -1};

  // Adds the thread at pc and every instruction reachable from it without
  // reading a character.
  void add(RegVec<Thread> &list, int pc, int start, int pos) {
    stack_.clear();
    stack_.push_back(pc);
    while (!stack_.empty()) {
      int at = stack_.back();
      stack_.pop_back();
      if (mark_[static_cast<size_t>(at)] == pos) continue;
      mark_[static_cast<size_t>(at)] = pos;
      const RegInst &in = prog_.code[static_cast<size_t>(at)];
      switch (in.op) {
        case RegOp::kSet: list.push_back({at, start}); break;
        case RegOp::kSplit:
          stack_.push_back(in.y);
          stack_.push_back(in.x);
          break;
        case RegOp::kJmp: stack_.push_back(in.x); break;
        case RegOp::kAssert:
          if (assertion(static_cast<RegNode>(in.x), t_, len_, pos)) stack_.push_back(at + 1);
          break;
        case RegOp::kMatch:
          if (best_.start < 0 || start < best_.start || (start == best_.start && pos > best_.end))
            best_ = {start, pos};
          break;
      }
    }
  }
};

using Ends = RegVec<int>;  // sorted positions

bool contains(const Ends &e, int j) { return std::binary_search(e.begin(), e.end(), j); }

void merge_into(Ends &dst, const Ends &src) {
  Ends out;
  out.reserve(dst.size() + src.size());
  std::set_union(dst.begin(), dst.end(), src.begin(), src.end(), std::back_inserter(out));
  dst.swap(out);
}

class Splitter {
 public:
  Splitter(const RegexProgram &prog, const unsigned char *t, int len, int limit, size_t nmatch, RegMatch *m)
      : prog_(prog), t_(t), len_(len), limit_(limit), nmatch_(nmatch), m_(m) {}

  void assign(int n, int i, int j) {
    const RegTreeNode &node = prog_.nodes[static_cast<size_t>(n)];
    switch (node.kind) {
      case RegNode::kGroup:
        if (static_cast<size_t>(node.b) < nmatch_) m_[node.b] = {i, j};
        assign(node.a, i, j);
        return;
      case RegNode::kAlt:
        for (int k = 0; k < node.b; k++) {
          int kid = prog_.kids[static_cast<size_t>(node.a + k)];
          if (contains(ends(kid, i), j)) {
            assign(kid, i, j);
            return;
          }
        }
        return;
      case RegNode::kConcat: {
        int p = i;
        for (int k = 0; k < node.b; k++) {
          int kid = prog_.kids[static_cast<size_t>(node.a + k)];
          if (k + 1 == node.b) {
            assign(kid, p, j);
            return;
          }
          const Ends e = ends(kid, p);
          for (auto it = e.rbegin(); it != e.rend(); ++it) {
            if (contains(ends_seq(n, k + 1, *it), j)) {
              assign(kid, p, *it);
              p = *it;
              break;
            }
          }
        }
        return;
      }
      case RegNode::kRepeat: {
        const bool unbounded = node.c < 0;
        // For an unbounded repeat past its minimum: the positions from which
        // further non-empty iterations reach j.
        RegVec<char> reach;
        if (unbounded) {
          reach.assign(static_cast<size_t>(j - i + 1), 0);
          reach[static_cast<size_t>(j - i)] = 1;
          for (int q = j - 1; q >= i; q--) {
            for (int k : ends(node.a, q)) {
              if (k > q && k <= j && reach[static_cast<size_t>(k - i)]) {
                reach[static_cast<size_t>(q - i)] = 1;
                break;
              }
            }
          }
        }
        auto completes = [&](int c, int k) {
          if (unbounded && c >= node.b) return reach[static_cast<size_t>(k - i)] != 0;
          return contains(ends_rep(n, c, k), j);
        };
        int p = i;
        int c = 0;
        for (;;) {
          if (p == j) {
            // Iterations still owed by the minimum match the empty text; so
            // does one iteration of a repeat that made none, when it can.
            if (c >= node.b && !(c == 0 && contains(ends(node.a, p), p))) return;
            if (c >= node.b) {
              assign(node.a, p, p);
              return;
            }
            assign(node.a, p, p);
            c++;
            continue;
          }
          const Ends e = ends(node.a, p);
          int chosen = -1;
          for (auto it = e.rbegin(); it != e.rend() && *it > p; ++it) {
            if (*it <= j && completes(c + 1, *it)) {
              chosen = *it;
              break;
            }
          }
          if (chosen < 0) return;
          assign(node.a, p, chosen);
          p = chosen;
          c++;
        }
      }
      default: return;
    }
  }

 private:
  const RegexProgram &prog_;
  const unsigned char *t_;
  int len_;
  int limit_;
  size_t nmatch_;
  RegMatch *m_;
  using Key = std::tuple<int, int, int, int>;  // what, node, count or child, position
  std::map<Key, Ends, std::less<Key>, RegexAllocator<std::pair<const Key, Ends>>> memo_;

  // The positions a node can reach from pos, no further than the match's end.
  const Ends &ends(int n, int pos) {
    Key key{0, n, 0, pos};
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const RegTreeNode node = prog_.nodes[static_cast<size_t>(n)];
    Ends e;
    switch (node.kind) {
      case RegNode::kEmpty: e.push_back(pos); break;
      case RegNode::kSet:
        if (pos < limit_ && prog_.sets[static_cast<size_t>(node.a)].has(t_[pos])) e.push_back(pos + 1);
        break;
      case RegNode::kBol:
      case RegNode::kEol:
      case RegNode::kWordStart:
      case RegNode::kWordEnd:
        if (assertion(node.kind, t_, len_, pos)) e.push_back(pos);
        break;
      case RegNode::kGroup: e = ends(node.a, pos); break;
      case RegNode::kConcat: e = ends_seq(n, 0, pos); break;
      case RegNode::kAlt:
        for (int k = 0; k < node.b; k++) merge_into(e, ends(prog_.kids[static_cast<size_t>(node.a + k)], pos));
        break;
      case RegNode::kRepeat: e = ends_rep(n, 0, pos); break;
    }
    return memo_.emplace(key, std::move(e)).first->second;
  }

  // The positions the children k … of a concatenation reach from pos.
  const Ends &ends_seq(int n, int k, int pos) {
    Key key{1, n, k, pos};
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const RegTreeNode node = prog_.nodes[static_cast<size_t>(n)];
    Ends e;
    if (k == node.b) {
      e.push_back(pos);
    } else {
      const Ends first = ends(prog_.kids[static_cast<size_t>(node.a + k)], pos);
      for (int q : first) merge_into(e, ends_seq(n, k + 1, q));
    }
    return memo_.emplace(key, std::move(e)).first->second;
  }

  // The positions a repeat reaches from pos after c iterations already made.
  const Ends &ends_rep(int n, int c, int pos) {
    const RegTreeNode node = prog_.nodes[static_cast<size_t>(n)];
    const bool unbounded = node.c < 0;
    if (unbounded) c = std::min(c, node.b);
    Key key{2, n, c, pos};
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    Ends e;
    if (unbounded && c >= node.b) {
      // Any number of further non-empty iterations.
      RegVec<char> seen(static_cast<size_t>(limit_ - pos + 1), 0);
      RegVec<int> work{pos};
      seen[0] = 1;
      while (!work.empty()) {
        int p = work.back();
        work.pop_back();
        for (int q : ends(node.a, p)) {
          if (q > p && !seen[static_cast<size_t>(q - pos)]) {
            seen[static_cast<size_t>(q - pos)] = 1;
            work.push_back(q);
          }
        }
      }
      for (size_t k = 0; k < seen.size(); k++)
        if (seen[k]) e.push_back(pos + static_cast<int>(k));
    } else {
      if (c >= node.b) e.push_back(pos);
      if (unbounded || c < node.c) {
        const Ends step = ends(node.a, pos);
        for (int q : step) {
          // Empty iterations only serve to reach the minimum.
          if (q > pos || c < node.b) merge_into(e, ends_rep(n, c + 1, q));
        }
      }
    }
    return memo_.emplace(key, std::move(e)).first->second;
  }
};

}  // namespace

int Regex::exec(const char *text, size_t len, size_t nmatch, RegMatch *match) const {
  if (!prog_) return kRegBadPat;
  if (len > static_cast<size_t>(INT32_MAX)) return kRegESpace;
  const auto *t = reinterpret_cast<const unsigned char *>(text ? text : "");
  const int n = static_cast<int>(len);
  try {
    RegMatch whole = Simulation(*prog_, t, n).run();
    if (whole.start < 0) return kRegNoMatch;
    if (nmatch == 0) return kRegOk;
    match[0] = whole;
    for (size_t k = 1; k < nmatch; k++) match[k] = {-1, -1};
    if (nmatch > 1 && prog_->nsub > 0) {
      Splitter(*prog_, t, n, whole.end, nmatch, match).assign(prog_->root, whole.start, whole.end);
    }
  } catch (const std::bad_alloc &) {
    return kRegESpace;
  }
  return kRegOk;
}

}  // namespace jix
