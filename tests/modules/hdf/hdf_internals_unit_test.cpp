// The HDF module's inner tables and helpers, linked from its sources: the
// type correspondences and names, type-keyword resolution and the
// attachment registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hdf_common.hpp"
#include "hdf_unit_fixture.hpp"

namespace jix_hdf {
namespace {

class HdfInternals : public HdfUnitSession {};

TEST_F(HdfInternals, TypeNamesFollowTheLowTwelveBits) {
  struct Case {
    int32 type;
    const char *name;
  };
  const Case cases[] = {
      {0, "DFNT_NONE"},     {1, "DFNT_VERSION"}, {2, "UNDEFINED=2"},          {3, "DFNT_UCHAR8"},
      {4, "DFNT_CHAR8"},    {5, "DFNT_FLOAT32"}, {6, "DFNT_FLOAT64"},         {7, "DFNT_FLOAT128"},
      {8, "UNDEFINED=8"},   {20, "DFNT_INT8"},   {21, "DFNT_UINT8"},          {22, "DFNT_INT16"},
      {23, "DFNT_UINT16"},  {24, "DFNT_INT32"},  {25, "DFNT_UINT32"},         {26, "DFNT_INT64"},
      {27, "DFNT_UINT64"},  {28, "DFNT_INT128"}, {29, "UNDEFINED=29"},        {30, "DFNT_UINT128"},
      {41, "UNDEFINED=41"}, {42, "DFNT_CHAR16"}, {43, "DFNT_UCHAR16"},        {44, "UNDEFINED=44"},
      {45, "UNDEFINED"},    {4095, "UNDEFINED"}, {24 + 0x1000, "DFNT_INT32"}, {4 + 0x4000, "DFNT_CHAR8"},
  };
  for (const Case &c : cases) EXPECT_EQ(hdf_type_name(c.type), c.name) << c.type;
}

TEST_F(HdfInternals, TypeMappingsAgreeBothWays) {
  // Every JIX type with an HDF counterpart comes back to itself.
  const int jix_types[] = {JIX_TYP_BYTE,   JIX_TYP_INT,  JIX_TYP_LONG,  JIX_TYP_FLOAT,  JIX_TYP_DOUBLE,
                           JIX_TYP_STRING, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64, JIX_TYP_ULONG64};
  for (int t : jix_types) {
    EXPECT_EQ(hdf_type_to_jix(jix_type_to_hdf(t)), t) << t;
    EXPECT_STRNE(jix_type_name(t), "UNKNOWN");
  }
  for (int t : {JIX_TYP_UNDEF, JIX_TYP_COMPLEX, JIX_TYP_STRUCT, JIX_TYP_DCOMPLEX, JIX_TYP_PTR, JIX_TYP_OBJREF}) {
    EXPECT_EQ(jix_type_to_hdf(t), 0) << t;
    EXPECT_STREQ(jix_type_name(t), "UNKNOWN");
  }
  // The record paths read characters as bytes and refuse flag bits but the
  // native-order one.
  EXPECT_EQ(hdf_type_to_jix(DFNT_CHAR8), JIX_TYP_STRING);
  EXPECT_EQ(hdf_type_to_jix_bytes(DFNT_CHAR8), JIX_TYP_BYTE);
  EXPECT_EQ(hdf_type_to_jix_bytes(DFNT_UCHAR8 | 0x1000), JIX_TYP_BYTE);
  EXPECT_EQ(hdf_type_to_jix(DFNT_INT8), JIX_TYP_BYTE);
  EXPECT_EQ(hdf_type_to_jix(0), JIX_TYP_FLOAT);
  EXPECT_NE(raised([] {
              hdf_type_to_jix_bytes(DFNT_INT16 | 0x4000);
            }).find("Unsupported or unknown HDF data type (16406)"),
            std::string::npos);
  EXPECT_NE(raised([] { hdf_type_to_jix(28); }).find("Unsupported or unknown HDF data type (28)"),
            std::string::npos);
}

TEST_F(HdfInternals, TypeKeywordsResolveToOneType) {
  TypeFlags flags{};
  EXPECT_EQ(hdf_type_from_keywords(flags, kSdTypeKeywords, kSdTypeKeywordCount, DFNT_FLOAT32), DFNT_FLOAT32);
  auto index_of = [](const TypeKeyword *list, int n, const char *name) {
    for (int i = 0; i < n; i++)
      if (std::string(list[i].name) == name) return i;
    return -1;
  };
  struct Case {
    const char *name;
    int32 type;
  };
  const Case sd[] = {{"BYTE", DFNT_UINT8},    {"DFNT_INT8", DFNT_INT8},  {"UINT", DFNT_UINT16},
                     {"ULONG", DFNT_UINT32},  {"DULONG", DFNT_UINT64},   {"SHORT", DFNT_INT16},
                     {"INT", DFNT_INT16},     {"LONG", DFNT_INT32},      {"DLONG", DFNT_INT64},
                     {"FLOAT", DFNT_FLOAT32}, {"DOUBLE", DFNT_FLOAT64},  {"STRING", DFNT_CHAR8},
                     {"CHAR", DFNT_CHAR8},    {"DFNT_CHAR", DFNT_CHAR8}, {"DFNT_UINT64", DFNT_UINT64}};
  // Each keyword alone chooses its type from its own list.
  auto expect_alone = [&](const TypeKeyword *list, int n, const Case &c) {
    TypeFlags one{};
    int i = index_of(list, n, c.name);
    ASSERT_GE(i, 0) << c.name;
    one.set[i] = 1;
    EXPECT_EQ(hdf_type_from_keywords(one, list, n, 0), c.type) << c.name;
  };
  for (const Case &c : sd) expect_alone(kSdTypeKeywords, kSdTypeKeywordCount, c);
  const Case v[] = {{"DFNT_CHAR8", DFNT_CHAR8}, {"DFNT_UCHAR8", DFNT_UCHAR8}, {"DFNT_UINT8", DFNT_UINT8}};
  for (const Case &c : v) expect_alone(kVTypeKeywords, kVTypeKeywordCount, c);
  EXPECT_EQ(index_of(kSdTypeKeywords, kSdTypeKeywordCount, "DFNT_UCHAR8"), -1);
  // Two flags naming the same type still count as two.
  TypeFlags two{};
  two.set[index_of(kSdTypeKeywords, kSdTypeKeywordCount, "BYTE")] = 1;
  two.set[index_of(kSdTypeKeywords, kSdTypeKeywordCount, "DFNT_UINT8")] = 1;
  EXPECT_NE(raised([&] {
              hdf_type_from_keywords(two, kSdTypeKeywords, kSdTypeKeywordCount, 0);
            }).find("Too many data types specified."),
            std::string::npos);
}

TEST_F(HdfInternals, RegistryKeepsKindsAndFilesApart) {
  JIX_VPTR id = JIX_GettmpLong(0);
  std::string said;
  auto check = [&](int32 value, int kind) {
    id->value.l = value;
    said = raised([&] { EXPECT_EQ(hdf_check_attached(id, kind), value); });
    return said == "returned";
  };
  // Identifiers in one bucket (199 apart), of two files and both kinds.
  hdf_attach_register(5, 1, kAttachVgroup);
  hdf_attach_register(5 + 199, 1, kAttachVdata);
  hdf_attach_register(5 + 398, 2, kAttachVgroup);
  hdf_attach_register(0, 1, kAttachVgroup);  // never registered
  EXPECT_TRUE(check(5, kAttachVgroup));
  EXPECT_FALSE(check(5, kAttachVdata));
  EXPECT_NE(said.find("is not a valid VDATA."), std::string::npos) << said;
  EXPECT_TRUE(check(5 + 199, kAttachEither));
  EXPECT_FALSE(check(5 + 199, kAttachVgroup));
  EXPECT_FALSE(check(0, kAttachEither));
  EXPECT_NE(said.find("is not a valid VDATA or VGROUP."), std::string::npos) << said;
  EXPECT_FALSE(check(5 + 199, kAttachVgroup));
  EXPECT_NE(said.find("is not a valid VGROUP."), std::string::npos) << said;
  // A failed attach (-1) is registered like any other value.
  hdf_attach_register(-1, 2, kAttachVdata);
  EXPECT_TRUE(check(-1, kAttachVdata));
  hdf_attach_remove_file(1);
  EXPECT_FALSE(check(5, kAttachVgroup));
  EXPECT_FALSE(check(5 + 199, kAttachVdata));
  EXPECT_TRUE(check(5 + 398, kAttachVgroup));
  // Removed entries are reused; removal takes every entry of the id.
  hdf_attach_register(7, 3, kAttachVgroup);
  hdf_attach_register(7, 3, kAttachVgroup);
  hdf_attach_remove(7, kAttachVgroup);
  EXPECT_FALSE(check(7, kAttachEither));
  hdf_attach_remove(5 + 398, kAttachVgroup);
  hdf_attach_remove(-1, kAttachVdata);
  EXPECT_FALSE(check(5 + 398, kAttachVgroup));
  // The other open identifiers share the registry: a file or an image of
  // the same value is no Vgroup or Vdata, and removing one kind leaves the
  // others; a failed opening is not registered.
  hdf_note_open(9, 9, kOpenHFile);
  hdf_note_open(9 + 199, 9, kOpenGrImage);
  hdf_note_open(FAIL, 9, kOpenGrImage);
  EXPECT_FALSE(check(9, kAttachEither));
  EXPECT_FALSE(check(9 + 199, kAttachEither));
  EXPECT_EQ(hdf_open_file_of(9 + 199, kOpenGrImage), 9);
  EXPECT_EQ(hdf_open_file_of(FAIL, kOpenGrImage), FAIL);
  hdf_attach_register(9, 9, kAttachVgroup);
  hdf_attach_remove(9, kAttachVgroup);
  EXPECT_EQ(hdf_open_file_of(9, kOpenHFile), 9);
  // An HDF-EOS file's entries go with its own close, not with HDF_CLOSE of
  // an HDF file of the same value, and the other way round.
  hdf_note_open(11, 9, kOpenGrid);
  hdf_attach_remove_file(9);
  EXPECT_EQ(hdf_open_file_of(9, kOpenHFile), FAIL);
  EXPECT_EQ(hdf_open_file_of(9 + 199, kOpenGrImage), FAIL);
  EXPECT_EQ(hdf_open_file_of(11, kOpenGrid), 9);
  hdf_eos_remove_file(9);
  EXPECT_EQ(hdf_open_file_of(11, kOpenGrid), FAIL);
  JIX_Deltmp(id);
}

TEST_F(HdfInternals, VariableSizesAndAddresses) {
  JIX_VPTR s = JIX_StrToSTRING("abc");
  EXPECT_EQ(hdf_var_byte_size(s), 4);
  EXPECT_EQ(static_cast<char *>(hdf_data_address(s))[0], 'a');
  JIX_VPTR e = JIX_StrToSTRING("");
  EXPECT_EQ(hdf_var_byte_size(e), 0);
  EXPECT_EQ(hdf_data_address(e), nullptr);
  JIX_VPTR d = JIX_GettmpDouble(2.5);
  EXPECT_EQ(hdf_var_byte_size(d), 8);
  EXPECT_EQ(*static_cast<double *>(hdf_data_address(d)), 2.5);
  JIX_VPTR a;
  int32 dims[2] = {3, 2};
  hdf_make_temp_array(JIX_TYP_INT, 2, dims, JIX_ARR_FILL_ZERO, &a);
  EXPECT_EQ(hdf_var_byte_size(a), 12);
  EXPECT_FALSE(hdf_dims_differ(2, a->value.arr->dim, dims));
  dims[1] = 4;
  EXPECT_TRUE(hdf_dims_differ(2, a->value.arr->dim, dims));
  for (JIX_VPTR v : {s, e, d, a}) JIX_Deltmp(v);
}

}  // namespace
}  // namespace jix_hdf
