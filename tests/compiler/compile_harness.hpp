// Compiles source text through the scanner, the parser and the actions, and
// lists the code: for the code generation and parser tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/codegen/gen_state.hpp"
#include "compiler/parse/parser.hpp"
#include "compiler/interp/problk.hpp"
#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/messages/message.hpp"
#include "runtime/messages/output.hpp"
#include "runtime/messages/unwind.hpp"

namespace jixtest {

inline std::string &compile_output() {
  static std::string out;
  return out;
}
inline void capture_output(int flags, char *buf, int n) {
  compile_output().append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) compile_output() += '\n';
}

struct Compiled {
  int ok = 0;
  int errors = 0;
  int caret = -1;
  std::string listing;  // "offset MNEMONIC operands" per instruction, OP_ dropped
  std::string output;   // what the compilation printed (messages with their caret lines)
  PROBLK *routine = nullptr;
};

// The disassembly with one blank between fields and without the OP_ prefix.
inline std::string tidy_listing(PROBLK *r) {
  std::istringstream in(jix::code_disassemble(r));
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w, tidy;
    while (words >> w) {
      if (w.rfind("OP_", 0) == 0) w = w.substr(3);
      tidy += (tidy.empty() ? "" : " ") + w;
    }
    out += tidy + "\n";
  }
  return out;
}

enum class Mode { Statement, File };

// A compilation. Statement: one statement typed at the prompt, compiled
// into a buffer; File: the text of a program file (the main program, or the
// routine its header opens), with constant pooling on.
class Compilation {
 public:
  Compilation(std::vector<std::string> lines, Mode mode = Mode::Statement) {
    // Each compilation: a test before it may have popped the capture or
    // put the standard error unit back.
    jix::thread_assert_main();
    jix::stdunits_open();
    jix::unit_attach(jix::kUnitStderr, "<stderr>", stderr, 0, 200);
    if (jix::tout_top() != capture_output) JIX_ToutPush(capture_output);
    jix::main_program_init();
    compile_output().clear();
    size_t i = 0;
    jix::Scanner s([&](std::string &out) {
      if (i >= lines.size()) return false;
      out = lines[i++];
      return true;
    });
    PROBLK *main = JIX_MainProgram();
    if (mode == Mode::Statement) {
      target_ = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
      target_->saved_code_len = target_->code_len;
      target_->code = buffer_;
      target_->code_len = 0;
      target_->stmt_capacity = sizeof buffer_;
    } else {
      JIX_RoutineReset(main);
      target_ = main;
    }
    jix::codegen_begin(target_);
    jix::codegen().statement_start = true;
    jix::codegen().source_path = JIX_StrConstIntern("t.pro", 5, 0, MSG_LONGJMP, nullptr);
    jix::gen_set_pooling(mode == Mode::File);
    jix::CompileErrorContext ctx{};
    ctx.file = "t.pro";
    ctx.position = -1;
    jix::message_hooks().compile = &ctx;
    try {
      result_.ok = jix::parser_run(s, target_);
      if (result_.ok && !JIX_CompileCheckLabels()) result_.ok = 0;
    } catch (const jix::MessageUnwind &) {
      result_.ok = -1;
    }
    jix::message_hooks().compile = nullptr;
    jix::codegen_end();
    result_.errors = ctx.error_count;
    result_.caret = ctx.position;
    result_.routine = jix::codegen().routine;
    if (result_.routine->code_len > 0) result_.listing = tidy_listing(result_.routine);
    result_.output = compile_output();
  }
  ~Compilation() {
    PROBLK *r = result_.routine;
    if (r && r != JIX_MainProgram() && r != target_) jix::program_def_free(r);
    if (target_ != JIX_MainProgram()) {
      target_->code = target_->code_block;
      target_->stmt_capacity = 0;
      jix::program_def_free(target_);
    }
    jix::codegen().routine = nullptr;
  }
  const Compiled &operator*() const { return result_; }
  const Compiled *operator->() const { return &result_; }

 private:
  Compiled result_;
  PROBLK *target_ = nullptr;
  UCHAR buffer_[8192];
};

}  // namespace jixtest
