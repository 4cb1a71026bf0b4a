// Linked into every GoogleTest program: a test whose suite could not be set
// up (a fatal failure in SetUpTestSuite, such as a fixture server that did
// not start) fails. GoogleTest on its own reports such tests as skipped, and
// CTest counts them as skipped, so a missing fixture would pass as tests not
// run.
#include <gtest/gtest.h>

namespace {

class SuiteSetupGuard : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    const ::testing::TestSuite *suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (suite && suite->ad_hoc_test_result().Failed())
      ADD_FAILURE() << "the test suite's set-up failed (its failure is reported above): the test cannot run";
  }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetupGuard);
  return true;
}();

}  // namespace
