// The size of point records over a field list, and the matching of a
// requested field list against a level's fields.
#include <gtest/gtest.h>

#include <string>

#include "hdf_eos.hpp"
#include "hdf_unit_fixture.hpp"

namespace jix_hdf {
namespace {

class EosPointRecords : public HdfUnitSession {};

TEST_F(EosPointRecords, RecordSizesSumTypesTimesOrders) {
  struct Case {
    int n;
    int32 types[3], orders[3];
    int32 size;
  };
  const Case cases[] = {
      {2, {DFNT_FLOAT32, DFNT_CHAR8, 0}, {2, 8, 0}, 16},
      {3, {DFNT_INT16, DFNT_FLOAT64, DFNT_INT32}, {1, 3, 1}, 30},
      {2, {DFNT_INT32, DFNT_FLOAT64}, {0, -4}, 12},  // orders below 1 count as 1
      {0, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(eos_pt_record_size(c.n, c.types, c.orders), c.size) << c.size;
  const int32 text[1] = {DFNT_CHAR8}, zero[1] = {0};
  EXPECT_NE(raised([&] { eos_pt_record_size(1, text, zero); }).find("A positive field length must be specified"),
            std::string::npos);
  const int32 unknown[1] = {-1}, one[1] = {1};
  EXPECT_NE(raised([&] { eos_pt_record_size(1, unknown, one); }).find("Unsupported or unknown HDF data type (-1)."),
            std::string::npos);
}

TEST_F(EosPointRecords, RequestedFieldsTakeTheLevelsTypesInTheirOwnOrder) {
  const int32 types[3] = {DFNT_INT32, DFNT_FLOAT64, DFNT_CHAR8}, orders[3] = {1, 2, 8};
  int32 t[4], o[4];
  ASSERT_EQ(eos_pt_match_fields("Name,ID", "ID,Time,Name", types, orders, t, o), 2);
  EXPECT_EQ(t[0], DFNT_CHAR8);
  EXPECT_EQ(o[0], 8);
  EXPECT_EQ(t[1], DFNT_INT32);
  // Names match whole: a prefix is not a field.
  ASSERT_EQ(eos_pt_match_fields("Tim,Time", "ID,Time,Name", types, orders, t, o), 2);
  EXPECT_EQ(t[0], -1);
  EXPECT_EQ(t[1], DFNT_FLOAT64);
  EXPECT_EQ(o[1], 2);
  std::string many = "a";
  for (int i = 0; i < 256; i++) many += ",a";
  EXPECT_NE(raised([&] {
              eos_pt_match_fields(many, "a", types, orders, t, o);
            }).find("The number of fields (257) exceeds the maximum of 256."),
            std::string::npos);
}

}  // namespace
}  // namespace jix_hdf
