// LINKIMAGE: routines of a shareable library become built-in routines.
#include <gtest/gtest.h>

#include <string>

#include "dgraphics/devtab.hpp"
#include "support/statements.hpp"
#include "support/own_process.hpp"

namespace {

const std::string kLibrary = JIX_TEST_MODULE_DIR "/testmod.so";

class Linkimage : public jixtest::StatementTest {
 protected:
  static std::string run(const std::string &statement) { return StatementTest::run(statement.c_str()); }
};

TEST_F(Linkimage, FunctionWithItsArgumentCounts) {
  EXPECT_EQ(run("linkimage, 'li_twice', '" + kLibrary + "', 1, min_args=1, max_args=1"), "");
  EXPECT_EQ(run("print, li_twice(21)"), "          42\n");
  // The counts are the routine's own from now on.
  EXPECT_NE(run("print, li_twice()").find("Incorrect number of arguments"), std::string::npos);
}

TEST_F(Linkimage, ProcedureWithKeywordsUnderItsOwnName) {
  EXPECT_EQ(run("linkimage, 'count_them', '" + kLibrary + "', 0, 'li_count', /keywords"), "");
  EXPECT_EQ(run("count_them, 1, 'a', [2, 3], n=k & print, k"), "           3\n");
}

// A device library's record joins the device table under its own name.
TEST_F(Linkimage, DeviceRecordJoinsTheDeviceTable) {
  // The start-up device is the Z buffer.
  JIX_TEST_WITHOUT_DISPLAY();
  const std::string driver = JIX_TEST_DIST_DIR "/bin/bin.x86_64/drivers/recdev.so";
  EXPECT_EQ(jix::gr_device_lookup("RECDEV"), nullptr);
  EXPECT_EQ(run("linkimage, 'unused', '" + driver + "', 2, 'recdev_dev'"), "");
  ASSERT_NE(jix::gr_device_lookup("RECDEV"), nullptr);
  EXPECT_EQ(run("set_plot, 'recdev' & print, !d.name, !d.x_size"), "RECDEV         400\n");
  // The entry defaults to the name.
  EXPECT_EQ(run("linkimage, 'recdev_dev', '" + driver + "', /device & set_plot, 'z' & set_plot, 'recdev'"), "");
  // A full reset unloads the library, and its device goes with it.
  run(".full_reset_session");
  EXPECT_EQ(jix::gr_device_lookup("RECDEV"), nullptr);
  EXPECT_EQ(run("print, !d.name"), "Z\n");
}

TEST_F(Linkimage, RefusalsRegisterNothing) {
  // Without the routines the tests before it linked (a full reset unloads
  // their library).
  run(".full_reset_session");
  struct Case {
    std::string statement;
    const char *message;
  } cases[] = {
      {"linkimage, 'li_nothere', '" + kLibrary + "', 1", "li_nothere"},
      {"linkimage, 'li_twice', 'no/such/library.so', 1", "no/such/library.so"},
      {"linkimage, 'li_twice', '" + kLibrary + "', 3", "out of allowed range"},
      {"linkimage, 'li_twice', '" + kLibrary + "', 1, min_args=2, max_args=1", "MAX_ARGS"},
      {"linkimage, '', '" + kLibrary + "', 1", "Null string"},
      {"linkimage, 'no_such_dev', '" + kLibrary + "', /device", "no_such_dev"},
  };
  for (const Case &c : cases) {
    std::string out = run(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_NE(run("print, li_twice(1)").find("undefined"), std::string::npos) << c.statement;
  }
}

}  // namespace
