// Every routine of the language-level test programs, compiled and walked
// instruction by instruction: each step the walker takes is the opcode
// table's length (or the length the instruction holds), each instruction
// starts at its alignment, each code-offset operand leads to an instruction
// start, the loop records chain through FOR and FOREACH entries only, and
// the walk ends at OP_END. The loop records, breakpoints, SAVE, the profiler
// and coverage all walk code this way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/problk.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

int32_t rd32(const UCHAR *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t rd16(const UCHAR *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

bool is_loop_entry(UCHAR op) {
  return op == jix::OP_FOR || op == jix::OP_FORSTEP || op == jix::OP_FOREACH || op == jix::OP_FOREACHKEY;
}

// The next instruction of each loop entry.
UCHAR matching_next(UCHAR entry) {
  switch (entry) {
    case jix::OP_FOR: return jix::OP_FORNEXT;
    case jix::OP_FORSTEP: return jix::OP_FORSTEPNEXT;
    case jix::OP_FOREACH: return jix::OP_FOREACHNEXT;
    default: return jix::OP_FOREACHKEYNEXT;
  }
}

struct WalkTotals {
  long routines = 0;
  long instructions = 0;
  std::set<int> opcodes_seen;
};

// Walks r; returns the faults found, one line each.
std::string walk(PROBLK *r, WalkTotals &totals) {
  std::string faults;
  const std::string who = r->name ? r->name->name : "?";
  auto fault = [&](int32_t at, const std::string &what) {
    faults += who + " at " + std::to_string(at) + ": " + what + "\n";
  };
  std::vector<int32_t> starts;
  bool ended = false;
  for (int32_t at = 0; at >= 0 && at < r->code_len;) {
    const UCHAR *p = r->code + at;
    const UCHAR op = *p;
    if (op == 0 || op >= jix::kOpcodeCount) {
      fault(at, "invalid opcode " + std::to_string(op));
      break;
    }
    starts.push_back(at);
    totals.opcodes_seen.insert(op);
    ++totals.instructions;
    const jix::OpcodeInfo &info = jix::opcode_info(op);
    if (at % std::min<int>(info.align, 8) != 0) fault(at, std::string(info.name) + " misaligned");
    if (op == jix::OP_END) {
      if (jix::next_instruction_offset(r, at) != 0) fault(at, "the walk goes on past OP_END");
      ended = true;
      break;
    }
    int32_t expected = info.length;
    if (op == jix::OP_CALL) {
      expected = jix::kCallHead + rd16(p + 10);
      if (rd16(p + 10) % 2) fault(at, "keyword map of odd length");
    } else if (op == jix::OP_STRUCT) {
      expected = jix::kStructHead + 8 * rd16(p + 2);
    } else if (op == jix::OP_NOPN) {
      expected = p[1];
      if (expected < 8) fault(at, "OP_NOPN shorter than the short no-ops");
    }
    if (expected <= 0) {
      fault(at, std::string(info.name) + " has no length");
      break;
    }
    if (jix::instruction_size(p) != expected) fault(at, std::string(info.name) + " size disagrees with the table");
    const int32_t next = jix::next_instruction_offset(r, at);
    if (next != at + expected) {
      fault(at, std::string(info.name) + " steps to " + std::to_string(next) + ", the table says " +
                    std::to_string(at + expected));
      break;
    }
    at = next;
  }
  if (!ended) fault(r->code_len, "no OP_END");
  auto is_start = [&](int32_t at) { return std::binary_search(starts.begin(), starts.end(), at); };
  for (int32_t at : starts) {
    const UCHAR *p = r->code + at;
    const UCHAR op = *p;
    if (!jix::opcode_has_rel_target(op)) continue;
    const int32_t target = at + rd32(p + 4);
    if (op == jix::OP_CONSTREF) {
      if (!is_start(target - 8) || r->code[target - 8] != jix::OP_CONST)
        fault(at, "OP_CONSTREF leads to no constant");
    } else if (op == jix::OP_ONIOERROR && rd32(p + 4) == 0) {
      // the resume point cleared
    } else if (!is_start(target)) {
      fault(at, std::string(jix::opcode_info(op).name) + " leads to " + std::to_string(target) +
                    ", no instruction start");
    } else if (is_loop_entry(op) && r->code[target] != matching_next(op)) {
      fault(at, "loop entry leads to no matching next instruction");
    }
  }
  // The chain of loop records that a routine entered again copies.
  int32_t at = static_cast<int32_t>(r->loop_chain);
  for (int i = 0; i < r->n_loops; ++i) {
    if (!is_start(at) || !is_loop_entry(r->code[at])) {
      fault(at, "loop chain names no loop entry");
      break;
    }
    at = rd32(r->code + at + 8);
  }
  ++totals.routines;
  return faults;
}

class TestProgramWalk : public StatementTest {};

TEST_F(TestProgramWalk, EveryRoutineOfTheTestProgramsStepsAsTheTableSays) {
  WalkTotals totals;
  std::string faults;
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::recursive_directory_iterator(JIX_TEST_SOURCE_DIR "/pro"))
    if (e.is_regular_file() && e.path().extension() == ".pro") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);
  for (const auto &file : files) {
    // A program's main statements are walked before the next file replaces them.
    if (jix::compile_file(file.string().c_str()) == 1 && JIX_MainProgram()->code_len > 0)
      faults += walk(JIX_MainProgram(), totals);
  }
  struct Visit {
    WalkTotals *totals;
    std::string *faults;
  } visit{&totals, &faults};
  for (JIX_RBTREE *tree : {jix::user_procedures(), jix::user_functions()})
    JIX_RBtreeTraverse_ID(tree, &visit, [](JIX_IDENT *, void *value, void *data) -> int {
      auto *r = static_cast<PROBLK *>(value);
      auto *v = static_cast<Visit *>(data);
      if (r != JIX_MainProgram() && r->code_len > 0) *v->faults += walk(r, *v->totals);
      return 1;
    });
  EXPECT_EQ(faults, "");
  // The programs exercise the instruction set broadly: most opcodes appear.
  EXPECT_GT(totals.routines, 500);
  EXPECT_GT(totals.opcodes_seen.size(), 80u) << totals.instructions << " instructions walked";
}

}  // namespace
