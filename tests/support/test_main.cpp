// The main program of every GoogleTest program of the tree: GoogleTest's,
// with the suites that need a process of their own run in one, and a skip
// that is not the machine's failing the run (own_process.hpp).
#include <gtest/gtest.h>

#include "own_process.hpp"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return jixtest::run_tests();
}
