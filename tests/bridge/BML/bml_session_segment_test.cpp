// Shared-memory segments of out-of-process sessions against the real
// libjix_gmem.so: names, the value round trip, the refusals before mapping,
// failures with the library's reason, forgetting and unmapping.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bml_gmem.hpp"
#include "gmem_values.hpp"

namespace {

// Looks at the system's own file for the segment, so the tests do not have to rely on what the
// segment object says about itself.
bool shm_exists(const std::string &name) {
  struct stat st {};
  return ::stat(("/dev/shm/jixgmem." + name).c_str(), &st) == 0;
}

class Segment : public ::testing::Test {
 protected:
  // The library has to be bound before a segment can be made. Success is 1 here, as for mapping,
  // writing and unmapping.
  void SetUp() override { ASSERT_EQ(seg_.BindLibrary(JIX_TEST_LIB_DIR), 1) << seg_.ErrorText(); }
  void TearDown() override {
    // Unmap on an unmapped segment is an error, hence the check. A segment that was forgotten is
    // not seen here, and the test must remove it itself.
    if (seg_.IsMapped()) seg_.Unmap(1);
  }
  bml::CBmlGmemSegment seg_;
};

TEST_F(Segment, FirstNameOfTheProcessIsNumberTwoAndLivesUntilUnmapped) {
  const std::string expected = "_GMEM$" + std::to_string(::getpid()) + "$2";
  // NextName only looks ahead: the mapping below still gets number 2. The numbers count per
  // process, so this test needs one in which nothing was mapped before.
  EXPECT_EQ(bml::CBmlGmemSegment::NextName(), expected);
  ASSERT_EQ(seg_.CreateAndMap(4096), 1) << seg_.ErrorText();
  EXPECT_EQ(seg_.Name(), expected);
  EXPECT_EQ(seg_.Size(), 4096u);
  EXPECT_TRUE(shm_exists(expected));
  ASSERT_EQ(seg_.Unmap(1), 1) << seg_.ErrorText();
  EXPECT_FALSE(seg_.IsMapped());
  EXPECT_FALSE(shm_exists(expected));
  // Every mapping makes a new name.
  ASSERT_EQ(seg_.CreateAndMap(4096), 1);
  EXPECT_EQ(seg_.Name(), "_GMEM$" + std::to_string(::getpid()) + "$3");
}

TEST_F(Segment, OperationsBeforeMappingAreRefused) {
  auto v = gmemtest::scalar<int32_t>(JIX_TYP_LONG, 7);
  bml::JIX_GMEM_STATUS st{};
  EXPECT_EQ(seg_.CreateAndMap(0), 0) << "a size of 0 maps nothing";
  EXPECT_EQ(seg_.WriteValue(&v->v, 0, 0, &st), 0);
  EXPECT_STREQ(seg_.ErrorText(), "Global memory has not been mapped.");
  EXPECT_EQ(seg_.ErrorCode(), -1);
  EXPECT_EQ(seg_.ReadValue(1, &st), nullptr);
  EXPECT_STREQ(seg_.ErrorText(), "Global memory has not been mapped.");
  EXPECT_EQ(seg_.Unmap(1), 0);
  EXPECT_STREQ(seg_.ErrorText(), "Global memory has not been mapped.");
  // The null variable is noticed before the missing mapping, so the code goes back from -1 to 0
  // although the segment is still unmapped.
  EXPECT_EQ(seg_.WriteValue(nullptr, 0, 0, &st), 0);
  EXPECT_EQ(seg_.ErrorCode(), 0) << "a null variable is no error of the segment";
}

TEST_F(Segment, ValuesRoundTripAsCopiesAndAsTemporaries) {
  ASSERT_EQ(seg_.CreateAndMap(4096), 1) << seg_.ErrorText();
  bml::JIX_GMEM_STATUS st{};
  auto d = gmemtest::scalar<double>(JIX_TYP_DOUBLE, -1.25e300);
  ASSERT_EQ(seg_.WriteValue(&d->v, 0, 0, &st), 1) << seg_.ErrorText();
  // One write serves both reads: reading does not use up the value, whichever mode is asked for.
  for (int mode : {1, 0}) {
    JIX_VARIABLE *r = seg_.ReadValue(mode, &st);
    ASSERT_NE(r, nullptr) << seg_.ErrorText();
    EXPECT_EQ(st.status, 0);
    EXPECT_EQ(r->type, JIX_TYP_DOUBLE);
    EXPECT_EQ(r->value.d, -1.25e300) << "mode " << mode;
  }
  seg_.CleanupTemporaries();
  auto a = gmemtest::array<int16_t>(JIX_TYP_INT, {3, 2}, {1, -2, 3, -4, 5, -6});
  ASSERT_EQ(seg_.WriteValue(&a->v, 0, 0, &st), 1) << seg_.ErrorText();
  JIX_VARIABLE *r = seg_.ReadValue(1, &st);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(r->value.arr->n_dim, 2);
  EXPECT_EQ(r->value.arr->dim[0], 3);
  // Compares all six 16-bit elements, 12 bytes, as raw memory, so their order is checked too.
  EXPECT_EQ(std::memcmp(r->value.arr->data, a->data.data(), a->data.size()), 0);
  // A scalar-only write refuses the array.
  EXPECT_EQ(seg_.WriteValue(&a->v, 1, 0, &st), 0);
  // The library's own code, -16, arrives in the status record, while the segment reports its
  // general -1.
  EXPECT_EQ(st.status, -16);
  EXPECT_EQ(seg_.ErrorCode(), -1);
}

TEST_F(Segment, TooSmallForTheValueGivesTheNeededSize) {
  ASSERT_EQ(seg_.CreateAndMap(256), 1) << seg_.ErrorText();
  auto a = gmemtest::array<double>(JIX_TYP_DOUBLE, {1000}, std::vector<double>(1000, 2.5));
  bml::JIX_GMEM_STATUS st{};
  EXPECT_EQ(seg_.WriteValue(&a->v, 0, 0, &st), 0);
  EXPECT_EQ(st.status, -4);
  // The needed size is that of the data: 1000 doubles of 8 bytes each are 8000, far beyond the 256
  // mapped.
  EXPECT_EQ(st.size, 8000u);
  EXPECT_NE(std::string(seg_.ErrorText()), "");
}

TEST_F(Segment, FailedMappingCarriesTheLibrarysReason) {
  // A size of 2 to the power 62 bytes is more than the system can map, so each attempt must fail.
  EXPECT_EQ(seg_.CreateAndMap(uint64_t{1} << 62), 0);
  const std::string text = seg_.ErrorText();
  EXPECT_EQ(seg_.ErrorCode(), -1);
  // A match at position 0 means that the text starts with this prefix.
  EXPECT_EQ(text.rfind("Failed to create/map global memory.  ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::strlen("Failed to create/map global memory.  ")) << "the library's reason follows";
  EXPECT_LE(text.size(), 1023u);
  EXPECT_FALSE(seg_.IsMapped());
  // Five names were tried and none of them is left behind.
  const int pid = ::getpid();
  // Numbering starts at 2, so five attempts use 2 to 6. This too counts on a process that has
  // mapped nothing before.
  for (int n = 2; n <= 6; ++n) EXPECT_FALSE(shm_exists("_GMEM$" + std::to_string(pid) + "$" + std::to_string(n)));
}

TEST_F(Segment, ForgettingLeavesTheSegmentMapped) {
  ASSERT_EQ(seg_.CreateAndMap(1024), 1);
  // Copied first, because the name is the only way to reach the segment once the object has
  // forgotten it.
  const std::string name = seg_.Name();
  EXPECT_EQ(seg_.ForgetSegment(), 0);
  EXPECT_FALSE(seg_.IsMapped());
  EXPECT_EQ(seg_.Size(), 0u);
  EXPECT_TRUE(shm_exists(name)) << "forgotten, not unmapped";
  // Calls the library directly by name, since the object no longer knows the segment and TearDown
  // would leave it behind. This routine reports success as 0, not 1.
  EXPECT_EQ(bml::gmem_routines().UnmapSegment(name.c_str(), 1), 0);
  EXPECT_FALSE(shm_exists(name));
}

}  // namespace
