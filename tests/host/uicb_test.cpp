/*
 * Checks the host's callback registry: an unregistered callback gives a fixed default, a
 * registration returns the previous callback, and registering null restores the default.
 * Registrations and g_log are global and outlast a test, so the test of the defaults has to run
 * before the one that registers.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/uicb.hpp"
#include "jix_export.h"

namespace {

std::string g_log;
int dialog_no() { return 0; }
int dialog_yes() { return 7; }
void show_bp(const char *file, int line, int code) {
  g_log += std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(code);
}
int rline(int cont, int flags) { return cont + flags; }
// 2 to the power 40 does not fit in 32 bits, so a result narrowed on the way back would be
// noticed.
JIX_MEMINT notify(const char *, JIX_VARIABLE *, JIX_VARIABLE *) { return JIX_MEMINT{1} << 40; }
void yield(int flags) { g_log += "yield" + std::to_string(flags); }
void update_log(int flag) { g_log += "log" + std::to_string(flag); }

TEST(Uicb, DefaultsWhenNothingIsRegistered) {
  EXPECT_EQ(JIX_UicbResetSessionDialog(), 1) << "a reset goes on without a dialog";
  EXPECT_EQ(JIX_UicbRlineFromKbrd(0, 0x10), 0);
  EXPECT_EQ(JIX_UicbShowCompileErr("a.pro", 3, 4, 1), 0);
  EXPECT_EQ(JIX_UicbToutMoreQuery(), 0);
  EXPECT_EQ(JIX_UicbJIXNotify("n", nullptr, nullptr), 0);
  EXPECT_EQ(JIX_UicbGetAppWindow(), nullptr);
  EXPECT_FALSE(JIX_UicbModalMsgIsRegistered());
  JIX_UicbShowBreakpoint("a.pro", 1, 5);  // nothing happens
  JIX_UicbYield(1);
  // The two calls above return nothing to check; the empty log shows that no logging callback ran.
  EXPECT_EQ(g_log, "");
}

TEST(Uicb, RegisteredCallbacksAreCalledAndReplaced) {
  EXPECT_EQ(JIX_UicbRegResetSessionDialog(dialog_no), nullptr);
  EXPECT_EQ(JIX_UicbResetSessionDialog(), 0);
  EXPECT_EQ(JIX_UicbRegResetSessionDialog(dialog_yes), dialog_no) << "registration returns the previous one";
  EXPECT_EQ(JIX_UicbResetSessionDialog(), 7);
  JIX_UicbRegShowBreakpoint(show_bp);
  JIX_UicbShowBreakpoint("a.pro", 12, 9);
  EXPECT_EQ(g_log, "a.pro:12:9");
  JIX_UicbRegRlineFromKbrd(rline);
  EXPECT_EQ(JIX_UicbRlineFromKbrd(1, 1), 2);
  // The flag words reach the host.
  g_log.clear();
  JIX_UicbRegYield(yield);
  JIX_UicbRegUpdateLog(update_log);
  JIX_UicbYield(1);
  JIX_UicbUpdateLog(0);
  JIX_UicbUpdateLog(1);
  EXPECT_EQ(g_log, "yield1log0log1");
  // Unregistered because these two append to the global g_log, which would otherwise keep growing
  // with later calls.
  JIX_UicbRegYield(nullptr);
  JIX_UicbRegUpdateLog(nullptr);
  JIX_UicbRegJIXNotify(notify);
  EXPECT_EQ(JIX_UicbJIXNotify("n", nullptr, nullptr), JIX_MEMINT{1} << 40);
  // Unregistering brings the default back.
  EXPECT_EQ(JIX_UicbRegResetSessionDialog(nullptr), dialog_yes);
  EXPECT_EQ(JIX_UicbResetSessionDialog(), 1);
}

}  // namespace
