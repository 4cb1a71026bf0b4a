// A long built-in function stopped by an interrupt: the statement it was
// called in stops there with "Interrupted at:", its target untouched (the
// routine's partial value is not assigned), no CATCH takes the interrupt,
// and the session goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "compiler/interp/executive.hpp"
#include "support/statements.hpp"

namespace {

constexpr char kRoutines[] =
    "pro bi_caught, r\n"
    "  catch, e\n"
    "  if e ne 0 then begin\n"
    "    print, 'caught'\n"
    "    return\n"
    "  endif\n"
    "  r = median(randomu(3L, 4000, 4000), 25)\n"
    "end\n";

class BuiltinInterrupt : public jixtest::StatementTest {
 protected:
  // Runs statement while a helper thread asks for an interrupt once the
  // routine named is running (a MEDIAN filter of that size runs for
  // minutes: the interrupt always comes while it runs).
  static std::string run_interrupted(const char *statement, const char *routine) {
    std::atomic<bool> done{false};
    std::thread helper([&] {
      while (!done.load()) {
        const JIX_SYSFUN_DEF2 *r = JIX_InterpCurrentSysrtn();
        if (r && std::strcmp(r->name, routine) == 0) {
          jix::request_interrupt();
          return;
        }
        std::this_thread::yield();
      }
    });
    const std::string out = run(statement);
    done = true;
    helper.join();
    return out;
  }
};

TEST_F(BuiltinInterrupt, TheTargetKeepsItsValueAndTheSessionGoesOn) {
  jixtest::compile_text_once(kRoutines);
  const struct {
    const char *what;
    const char *setup;
    const char *statement;
    const char *check;
    const char *expected;
  } cases[] = {
      {"at the main level", "r = 5", "r = median(randomu(3L, 4000, 4000), 25) & print, 'not' + ' reached'",
       "print, r", "       5\n"},
      {"a new variable stays undefined", "", "q = median(randomu(3L, 4000, 4000), 25)", "print, n_elements(q)",
       "           0\n"},
      {"in a routine with a CATCH", "r = 5", "bi_caught, r", "print, r", "       5\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    run("delvar, r, q");
    run(c.setup);
    const std::string out = run_interrupted(c.statement, "MEDIAN");
    EXPECT_NE(out.find("% Interrupted at:"), std::string::npos) << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << out;
    EXPECT_EQ(out.find("caught"), std::string::npos) << out;
    EXPECT_FALSE(jix::interrupt_pending());
    run("retall");  // back at the main level from a routine stopped in
    EXPECT_EQ(run(c.check), c.expected);
    EXPECT_EQ(run("print, 1 + 1"), "       2\n");
  }
}

}  // namespace
