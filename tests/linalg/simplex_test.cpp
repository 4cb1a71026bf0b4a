// SIMPLEX: optima of small linear programs with each kind of constraint,
// the infeasible and unbounded status, the outputs, and the bad-input
// messages.
#include <gtest/gtest.h>

#include <string>

#include "support/statements.hpp"

namespace {

class SimplexDriver : public jixtest::StatementTest {};

TEST_F(SimplexDriver, SolvesPrograms) {
  struct Case {
    const char *statement, *want;
  };
  const Case cases[] = {
      // max 2x + 3y, x + y <= 4, x + 3y <= 6: (3, 1) gives 9.
      {"print, simplex([2.0, 3], [[4.0, -1, -1], [6.0, -1, -3]], 2, 0, 0, status=s), s",
       "      9.00000      3.00000      1.00000\n           0\n"},
      // min x + y, x + 2y >= 2, 3x + y >= 3: (0.8, 0.6) gives 1.4.
      {"print, simplex([-1d, -1], [[2d, -1, -2], [3d, -3, -1]], 0, 2, 0), format='(3f8.4)'",
       " -1.4000  0.8000  0.6000\n"},
      // max x + y, x <= 1.5, x + y = 2.
      {"r = simplex([1.0, 1], [[1.5, -1, 0], [2.0, -1, -1]], 1, 0, 1) & print, r[0], r[1] + r[2]",
       "      2.00000      2.00000\n"},
      {"print, size(simplex([2.0, 3], [[4.0, -1, -1], [6.0, -1, -3]], 2, 0, 0, /double), /type)", "           5\n"},
      {"print, size(simplex([2d, 3], [[4.0, -1, -1], [6.0, -1, -3]], 2, 0, 0), /type)", "           5\n"},
      // x <= 1 and x >= 2: infeasible, zeros.
      {"print, simplex([1.0], [[1.0, -1], [2.0, -1]], 1, 1, 0, status=s), s",
       "      0.00000      0.00000\n           2\n"},
      // max x with x >= 1: unbounded.
      {"r = simplex([1.0], [1.0, -1], 0, 1, 0, status=s) & print, s", "           1\n"},
      {"r = simplex([2.0, 3], [[4.0, -1, -1], [6.0, -1, -3]], 2, 0, 0, tab, iz, ip) & print, size(tab, "
       "/dimensions), size(iz, /type), ip",
       "           3           4\n          14\n                     1                     2\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statement), c.want) << c.statement;
}

TEST_F(SimplexDriver, Messages) {
  struct Case {
    const char *statement, *want;
  };
  const Case cases[] = {
      {"r = simplex([1.0, 1], [[1.0, -1], [2.0, -1]], 2, 0, 0)",
       "% SIMPLEX: Incompatible dimensions for Zequation and Constraint.\n"},
      {"r = simplex([1.0], [[1.0, -1], [2.0, -1]], 1, 0, 0)",
       "% SIMPLEX: Number of Constraint equations does not agree with M1+M2+M3.\n"},
      {"r = simplex([1.0], [[-1.0, -1]], 1, 0, 0)",
       "% SIMPLEX: Constraint values (first column) must be nonnegative.\n"},
      {"r = simplex(1.0, [[1.0, -1]], 1, 0, 0)", "% SIMPLEX: Expression must be an array in this context:"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statement).substr(0, std::string(c.want).size()), c.want);
}

}  // namespace
