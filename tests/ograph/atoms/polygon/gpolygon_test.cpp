// Connectivity validation: the groups counted, each defect reported, and
// the repair (ended list, zeroed group) or the strict refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

class ConnList : public jixtest::StatementTest {};

TEST_F(ConnList, ValidationAndRepair) {
  struct Case {
    std::vector<JIX_LONG> list;
    JIX_LONG64 vertices;
    JIX_LONG64 polygons;  // counted in repair mode
    std::vector<JIX_LONG> repaired;
    const char *defect;  // reported, or null
  } cases[] = {
      {{}, 4, 0, {}, nullptr},
      {{3, 0, 1, 2, 0, 2, 2, 3, -1, 7}, 4, 2, {3, 0, 1, 2, 0, 2, 2, 3, -1, 7}, nullptr},
      {{3, 0, 1, 2, -2, 1, 2}, 4, 1, {3, 0, 1, 2, -1, 1, 2}, "bad vertex count"},
      {{3, 0, 1, 2, 3, 1, 2}, 4, 1, {3, 0, 1, 2, -1, 1, 2}, "invalid final polygon"},
      {{3, 0, 1, 2, 3, 1, 4, 2, 2, 0, 3}, 4, 2, {3, 0, 1, 2, 0, 0, 0, 0, 2, 0, 3}, "invalid vertex reference"},
      {{2, -1, 0}, 4, 0, {0, 0, 0}, "invalid vertex reference"},
  };
  for (const Case &c : cases) {
    std::vector<JIX_LONG> list = c.list;
    JIX_LONG64 n = -1;
    jixtest::captured().clear();
    EXPECT_EQ(JIX_GrPolyMakeConnArrValid(list.data(), static_cast<JIX_LONG64>(list.size()), c.vertices, &n, 0), 1);
    EXPECT_EQ(n, c.polygons);
    EXPECT_EQ(list, c.repaired);
    const std::string said = jixtest::captured();
    if (c.defect) {
      EXPECT_NE(said.find(std::string("invalid connectivity list detected (") + c.defect + ")."), std::string::npos)
          << said;
    } else {
      EXPECT_EQ(said, "");
    }
    // Strict: refused at the defect, the list untouched.
    list = c.list;
    EXPECT_EQ(JIX_GrPolyMakeConnArrValid(list.data(), static_cast<JIX_LONG64>(list.size()), c.vertices, &n, 1),
              c.defect ? 0 : 1);
    EXPECT_EQ(list, c.list);
  }
}

}  // namespace
