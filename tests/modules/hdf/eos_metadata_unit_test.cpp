// The check of HDF-EOS structural metadata text: the text the library
// writes for a grid passes, and each way of damaging it that made the
// library's parse run off its buffers is refused.
#include <gtest/gtest.h>

#include <string>

#include "hdf_eos.hpp"
#include "hdf_unit_fixture.hpp"

namespace jix_hdf {
namespace {

// Each test here hands a whole metadata text to eos_metadata_text_sound, with the kind of object
// being opened and, optionally, a pointer to its name, and checks the yes or no that comes back.
// This text is the accepted starting point. The damaged texts are copies of it with a single edit
// made by replaced, so a wrong answer points straight at that edit.
const std::string kGridText =
    "GROUP=SwathStructure\n"
    "END_GROUP=SwathStructure\n"
    "GROUP=GridStructure\n"
    "\tGROUP=GRID_1\n"
    "\t\tGridName=\"Grid1\"\n"
    "\t\tXDim=8\n"
    "\t\tUpperLeftPointMtrs=(0.000000,40000000.000000)\n"
    "\t\tGROUP=Dimension\n"
    "\t\t\tOBJECT=Dimension_1\n"
    "\t\t\t\tDimensionName=\"Band\"\n"
    "\t\t\t\tSize=3\n"
    "\t\t\tEND_OBJECT=Dimension_1\n"
    "\t\tEND_GROUP=Dimension\n"
    "\t\tGROUP=DataField\n"
    "\t\t\tOBJECT=DataField_1\n"
    "\t\t\t\tDataFieldName=\"Temp\"\n"
    "\t\t\t\tDataType=DFNT_FLOAT32\n"
    "\t\t\t\tDimList=(\"YDim\",\"XDim\")\n"
    "\t\t\tEND_OBJECT=DataField_1\n"
    "\t\tEND_GROUP=DataField\n"
    "\t\tGROUP=MergedFields\n"
    "\t\tEND_GROUP=MergedFields\n"
    "\tEND_GROUP=GRID_1\n"
    "END_GROUP=GridStructure\n"
    "GROUP=PointStructure\n"
    "END_GROUP=PointStructure\n"
    "END\n";

// Changes the first occurrence only, so a pattern has to be long enough to hit the intended line.
// A pattern that is absent fails the test and returns the text unchanged, since replace at npos
// would throw.
std::string replaced(std::string text, const std::string &what, const std::string &with) {
  size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

class EosMetadata : public HdfUnitSession {};

// A null name asks about the structure alone. A given name must match whole and within the kind
// asked for: "Grid" is only a prefix of "Grid1", and "Grid1" is not found among the points.
TEST_F(EosMetadata, TheLibrarysTextPassesAndNamesItsGrid) {
  const std::string grid1 = "Grid1", grid2 = "Grid2", grid = "Grid";
  EXPECT_TRUE(eos_metadata_text_sound(kGridText, kOpenGrid, nullptr));
  EXPECT_TRUE(eos_metadata_text_sound(kGridText, kOpenGrid, &grid1));
  EXPECT_FALSE(eos_metadata_text_sound(kGridText, kOpenGrid, &grid2));
  EXPECT_FALSE(eos_metadata_text_sound(kGridText, kOpenGrid, &grid));
  // No swath or point in it, and none named.
  EXPECT_TRUE(eos_metadata_text_sound(kGridText, kOpenSwath, nullptr));
  EXPECT_FALSE(eos_metadata_text_sound(kGridText, kOpenPoint, &grid1));
}

TEST_F(EosMetadata, DamagedTextsAreRefused) {
  struct Case {
    std::string what, with;
  };
  // The first entry passes a length because a plain literal would end at the NUL: 5 characters,
  // the NUL and 9 more make 15.
  const Case cases[] = {
      {"GROUP=Dimension", std::string("GROUP\0Dimension", 15)},  // cut at the NUL: unclosed groups
      {"GROUP=Dimension", "GROUP\tDimension"},
      {"\t\tEND_GROUP=Dimension", "\t\tEND_GROUP=Dimensiom"},
      {"\t\t\tEND_OBJECT=Dimension_1\n", ""},
      {"\t\tGROUP=MergedFields\n\t\tEND_GROUP=MergedFields\n", ""},
      {"\t\tXDim=8", "\tXDim=8"},
      {"\t\tXDim=8", "\t\tXDim"},
      {"(0.000000,40000000.000000)", "(0,0,0)"},
      {"(0.000000,40000000.000000)", "(0.000000,40000000.000000"},
      {"(\"YDim\",\"XDim\")", "(a,b,c,d,e,f,g,h,i)"},
      {"\t\tGridName=\"Grid1\"\n", ""},
      {"GROUP=PointStructure\nEND_GROUP=PointStructure\n", ""},
      {"END_GROUP=SwathStructure\n", "END_GROUP=SwathStructure\nGROUP=SwathStructure\nEND_GROUP=SwathStructure\n"},
      {"END\n", ""},
      {"\t\t\t\tSize=3\n", ""},
      {"DimensionName", "DimensionNamf"},
      {"END\n", "END\nmore\n"},
      {"\t\tXDim=8", "\t\tXDim=" + std::string(600, '8')},
  };
  for (const Case &c : cases) {
    std::string text = replaced(kGridText, c.what, c.with);
    // A NUL ends the text as the library reads it.
    text = text.substr(0, text.find('\0'));
    EXPECT_FALSE(eos_metadata_text_sound(text, kOpenGrid, nullptr)) << c.what << " -> " << c.with;
  }
  // Eight dimension names are still accepted; with the nine-name case above, this fixes the limit
  // from both sides.
  EXPECT_TRUE(
      eos_metadata_text_sound(replaced(kGridText, "(\"YDim\",\"XDim\")", "(a,b,c,d,e,f,g,h)"), kOpenGrid, nullptr));
}

}  // namespace
}  // namespace jix_hdf
