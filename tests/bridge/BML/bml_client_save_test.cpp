// SAVE and RESTORE, and an XDR file written and read back, in a session of
// a client linked against libjix_bml.so only, in and out of process: the
// core that the layer loads at run time reaches the system's XDR routines
// (a sanitizer build's core must have their library from the start, or the
// sanitizer's interceptors would call nothing).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bml_client_session.hpp"
#include "jix_bml.h"

namespace {

class ClientSave : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/bml_client_save_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    cookie_ = session_of(session_name_of(GetParam()));
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
    ::unlink((folder_ + "/values.sav").c_str());
    ::unlink((folder_ + "/values.xdr").c_str());
    ::rmdir(folder_.c_str());
  }
  // Runs the statement; its failure names it with the layer's text.
  ::testing::AssertionResult run(const std::string &statement) {
    if (JIX_BML_ExecuteString(cookie_, statement.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << statement << ": " << JIX_BML_GetLastError(nullptr);
  }
  long long number(const char *name) {
    const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, name);
    return v ? v->value.l : -1;
  }
  std::string folder_;
  int32_t cookie_ = 0;
};

TEST_P(ClientSave, SaveAndRestoreGiveBackEveryValue) {
  const std::string file = "'" + folder_ + "/values.sav'";
  ASSERT_TRUE(
      run("a = dindgen(5) * 1.5d & b = [1b, 255b] & c = [-2s, 3s] & d = 70000uL & e = -5LL & f = 2.5 & "
          "s = {x: 3L, name: 'saved'}"));
  ASSERT_TRUE(run("save, a, b, c, d, e, f, s, filename=" + file));
  ASSERT_TRUE(run("a = 0 & b = 0 & c = 0 & d = 0 & e = 0 & f = 0 & s = 0"));
  ASSERT_TRUE(run("restore, " + file));
  ASSERT_TRUE(
      run("ok = 0L + min(a eq dindgen(5) * 1.5d) + min(b eq [1b, 255b]) + min(c eq [-2s, 3s]) + "
          "(d eq 70000uL) + (e eq -5LL) + (f eq 2.5) + (s.x eq 3L) + (s.name eq 'saved') + "
          "(size(a, /type) eq 5) + (size(d, /type) eq 13) + (size(e, /type) eq 14)"));
  EXPECT_EQ(number("ok"), 11);
}

TEST_P(ClientSave, AnXdrFileIsReadBackAsWritten) {
  const std::string file = "'" + folder_ + "/values.xdr'";
  ASSERT_TRUE(run("openw, u, " + file +
                  ", /get_lun, /xdr & writeu, u, 7b, -3s, 65535u, -100000L, 4000000000uL, "
                  "1.25, -2.5d, -9000000000LL & free_lun, u"));
  ASSERT_TRUE(
      run("b = 0b & i = 0s & ui = 0u & l = 0L & ul = 0uL & x = 0.0 & y = 0d & ll = 0LL & "
          "openr, u, " +
          file + ", /get_lun, /xdr & readu, u, b, i, ui, l, ul, x, y, ll & free_lun, u"));
  ASSERT_TRUE(
      run("ok = 0L + (b eq 7b) + (i eq -3s) + (ui eq 65535u) + (l eq -100000L) + (ul eq 4000000000uL) + "
          "(x eq 1.25) + (y eq -2.5d) + (ll eq -9000000000LL)"));
  EXPECT_EQ(number("ok"), 8);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ClientSave, ::testing::Values("", "save"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return *info.param ? std::string("OutOfProcess") : std::string("InProcess");
                         });

}  // namespace
