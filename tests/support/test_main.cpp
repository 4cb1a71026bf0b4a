// The main program of the unit tests: GoogleTest's, with the suites that
// need a process of their own run in one (support/own_process.hpp).
#include <gtest/gtest.h>

#include "support/own_process.hpp"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return jixtest::run_tests();
}
