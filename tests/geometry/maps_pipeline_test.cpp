// Editing the clip pipeline of a map record: removing every stage of a kind,
// finding or appending one, the limit of 11 stages, and the order by kind.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/maps.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::raised_code;

// A record whose stages have the kinds given, each with its position as
// parameter 1 so that moved rows can be told apart.
JIX_MAP with_stages(const std::vector<int> &kinds) {
  JIX_MAP m{};
  for (size_t i = 0; i < kinds.size(); ++i) {
    m.pipeline[i][0] = kinds[i];
    m.pipeline[i][1] = static_cast<double>(i);
  }
  return m;
}

// (kind, parameter 1) of each stage up to the end row.
std::vector<std::pair<int, double>> stages(const JIX_MAP &m) {
  std::vector<std::pair<int, double>> out;
  for (int r = 0; r < jix::kMapStageRows && m.pipeline[r][0] != 0; ++r)
    out.emplace_back(static_cast<int>(m.pipeline[r][0]), m.pipeline[r][1]);
  return out;
}

using Stages = std::vector<std::pair<int, double>>;

class MapPipeline : public jixtest::StatementTest {};

TEST_F(MapPipeline, RemoveTakesOutEveryStageOfTheKind) {
  JIX_MAP m = with_stages({2, 3, 2, 3, 4});
  jix::map_stage_remove(jix::PIPELINE_TRANS, m);
  EXPECT_EQ(stages(m), (Stages{{2, 0}, {2, 2}, {4, 4}}));
  jix::map_stage_remove(jix::PIPELINE_SPLIT, m);
  EXPECT_EQ(stages(m), (Stages{{2, 0}, {2, 2}, {4, 4}}));
  jix::map_stage_remove(jix::PIPELINE_PLANE, m);
  EXPECT_EQ(stages(m), (Stages{{4, 4}}));
}

TEST_F(MapPipeline, EnsureFindsOrAppends) {
  JIX_MAP m = with_stages({2, 3});
  EXPECT_EQ(jix::map_stage_ensure(jix::PIPELINE_TRANS, m), m.pipeline[1]);
  EXPECT_EQ(jix::map_stage_ensure(jix::PIPELINE_UVBOX, m), nullptr);
  EXPECT_EQ(stages(m), (Stages{{2, 0}, {3, 1}, {4, 0}}));
}

TEST_F(MapPipeline, ElevenStagesAtMost) {
  JIX_MAP m = with_stages({2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  m.pipeline[11][0] = 9;  // stale data beyond the end row is overwritten
  double *row = jix::map_stage_add(m);
  ASSERT_EQ(row, m.pipeline[10]);
  EXPECT_EQ(m.pipeline[11][0], 0);
  row[0] = jix::PIPELINE_TRANS;
  EXPECT_EQ(raised_code([&] { jix::map_stage_add(m); }), JIX_M_INTERR);
  EXPECT_EQ(stages(m).size(), 11u);
}

TEST_F(MapPipeline, SortOrdersByKindAndAddsTheProjection) {
  JIX_MAP m = with_stages({4, 2, 1, 2, 1});
  jix::map_stage_sort(m);
  // The exchange sort moves the stages of one kind as it goes.
  EXPECT_EQ(stages(m), (Stages{{1, 2}, {1, 4}, {2, 3}, {2, 1}, {3, 0}, {4, 0}}));
  JIX_MAP empty{};
  jix::map_stage_sort(empty);
  EXPECT_TRUE(stages(empty).empty());
}

}  // namespace
