// The compiled form of a pattern, shared by the compiler and the matcher of
// the regular-expression engine.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/strings/regex.hpp"

namespace jix {

// A set of byte values.
struct RegCharSet {
  std::array<uint64_t, 4> bits{};
  void add(unsigned c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
  bool has(unsigned c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

enum class RegNode : uint8_t { kEmpty, kSet, kBol, kEol, kWordStart, kWordEnd, kGroup, kConcat, kAlt, kRepeat };

// A node of the pattern's tree.
//   kSet: a = set index.   kGroup: a = child, b = group number (from 1).
//   kConcat, kAlt: a = first entry in kids, b = number of children.
//   kRepeat: a = child, b = minimum, c = maximum (-1: no limit).
struct RegTreeNode {
  RegNode kind;
  int a = 0, b = 0, c = 0;
};

enum class RegOp : uint8_t { kSet, kSplit, kJmp, kAssert, kMatch };

// An instruction of the state machine. kSet: x = set index, then the next
// instruction; kSplit: both x and y; kJmp: x; kAssert: x = the RegNode kind
// tested, then the next instruction.
struct RegInst {
  RegOp op;
  int x = 0, y = 0;
};

struct RegexProgram {
  RegVec<RegTreeNode> nodes;
  RegVec<int> kids;
  RegVec<RegCharSet> sets;
  RegVec<RegInst> code;
  int root = 0;
  int nsub = 0;
};

}  // namespace jix
