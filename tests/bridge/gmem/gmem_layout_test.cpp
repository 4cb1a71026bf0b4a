// The segment layout as another program reads it: values written through
// the exported interface into real shared memory, read back by an
// independent Python reader that knows only the layout (read_segment.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gmem_values.hpp"
#include "jix_gmem.h"

namespace {

using namespace gmemtest;

// The Python reader's line for each object.
std::vector<std::string> read_back(const std::vector<std::string> &segments) {
  // The paths go to the shell unquoted, so they must not contain spaces or shell characters. All
  // segments are read in one run, and callers rely on the lines coming back in argument order.
  std::string command = "/usr/bin/python3 " JIX_TEST_GMEM_DIR "/read_segment.py";
  for (const std::string &s : segments) command.append(" ").append(object_path(s));
  std::vector<std::string> lines;
  FILE *p = popen(command.c_str(), "r");
  // An empty result makes the callers' line-count assertion fail, so a reader that cannot start is
  // not mistaken for a match.
  if (!p) return lines;
  char buffer[8192];
  // A line longer than 8191 characters would arrive as two entries and upset the count.
  while (fgets(buffer, sizeof buffer, p)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(p);
  return lines;
}

// Each test gets a freshly initialised interface. Segments made through map are recorded and
// unmapped before the interface is released, also when an assertion ends the test early.
class GmemLayout : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(initialize(JIX_TEST_LIBRARY_DIR), 0) << JIX_GMEM_GetLastError(); }
  void TearDown() override {
    for (const std::string &s : mapped_) JIX_GMEM_UnmapSegment(s.c_str(), 1);
    JIX_GMEM_Release();
  }
  std::string map(const std::string &stem, uint64_t size, int lock = 0, int hidden = 0) {
    const std::string n = name(stem);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(JIX_GMEM_MapSegment(n.c_str(), size, lock, hidden), 0) << JIX_GMEM_GetLastError();
    mapped_.push_back(n);
    // Tests must use this returned name, not the stem, in later calls.
    return n;
  }
  std::vector<std::string> mapped_;
};

// The header part shared by every successful write to an unlocked, visible segment with no byte
// order given.
const std::string kPlain = "status=0 marker=0xcab order=1 hidden=0 lock=0 lockname='' ";

// Writes every case to a segment of its own, then reads them all with one run of the Python reader
// and compares line by line.
TEST_F(GmemLayout, EveryKindOfValueReadsBackFromTheLayout) {
  struct Case {
    const char *what;
    // Owns the variable and whatever it points to until the write loop has run.
    std::unique_ptr<Value> value;
    std::string expected;
  };
  std::vector<Case> cases;
  auto add = [&](const char *what, std::unique_ptr<Value> v, const std::string &tail) {
    cases.push_back({what, std::move(v), kPlain + tail});
  };
  // Type 0 with no value field. This and the scalar cases below expect the array fields ndim, n,
  // elt and len to stay 0.
  add("undefined", undefined(), "type=0 ndim=0 n=0 elt=0 len=0 dims=[]");
  add("byte", scalar<UCHAR>(JIX_TYP_BYTE, 200), "type=1 ndim=0 n=0 elt=0 len=0 dims=[] value=200");
  add("int", scalar<JIX_INT>(JIX_TYP_INT, -3), "type=2 ndim=0 n=0 elt=0 len=0 dims=[] value=-3");
  add("long", scalar<JIX_LONG>(JIX_TYP_LONG, -70000), "type=3 ndim=0 n=0 elt=0 len=0 dims=[] value=-70000");
  // The floating-point inputs are exact in binary, so the reader's decimal text can be compared
  // literally.
  add("float", scalar<float>(JIX_TYP_FLOAT, 2.5f), "type=4 ndim=0 n=0 elt=0 len=0 dims=[] value=2.5");
  add("double", scalar<double>(JIX_TYP_DOUBLE, -0.125), "type=5 ndim=0 n=0 elt=0 len=0 dims=[] value=-0.125");
  add("complex", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1.5f, -2.0f}),
      "type=6 ndim=0 n=0 elt=0 len=0 dims=[] value=(1.5,-2.0)");
  add("double complex", scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {0.25, 8.0}),
      "type=9 ndim=0 n=0 elt=0 len=0 dims=[] value=(0.25,8.0)");
  add("object reference, as its heap identifier", scalar<JIX_HVID>(JIX_TYP_OBJREF, 17),
      "type=11 ndim=0 n=0 elt=0 len=0 dims=[] value=17");
  add("uint", scalar<JIX_UINT>(JIX_TYP_UINT, 65535), "type=12 ndim=0 n=0 elt=0 len=0 dims=[] value=65535");
  // Above 2147483647, so a reader that took the field as signed would print a negative number.
  add("ulong", scalar<JIX_ULONG>(JIX_TYP_ULONG, 4000000000u),
      "type=13 ndim=0 n=0 elt=0 len=0 dims=[] value=4000000000");
  // -(2^40) needs more than 32 bits, so a truncated write or read would show.
  add("long64", scalar<JIX_LONG64>(JIX_TYP_LONG64, -(1LL << 40)),
      "type=14 ndim=0 n=0 elt=0 len=0 dims=[] value=-1099511627776");
  add("ulong64", scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 18446744073709551615ull),
      "type=15 ndim=0 n=0 elt=0 len=0 dims=[] value=18446744073709551615");
  // The accented letter is two UTF-8 bytes, which makes the text six bytes long for five
  // characters.
  add("scalar string", text("h\xc3\xa9llo"), "type=7 ndim=0 n=0 elt=0 len=0 dims=[] value='h\xc3\xa9llo'");
  add("empty string", text(""), "type=7 ndim=0 n=0 elt=0 len=0 dims=[] value=''");
  // Two 16-byte descriptors, then "ab" with its terminator (3) and the lone terminator of "" (1):
  // 32 + 4 = 36.
  add("string array, 2 x 16 + 3 + 1 bytes", strings({"ab", ""}),
      "type=7 ndim=1 n=2 elt=16 len=36 dims=[2] data=['ab', '']");
  add("byte vector", array<UCHAR>(JIX_TYP_BYTE, {3}, {1, 2, 255}),
      "type=1 ndim=1 n=3 elt=1 len=3 dims=[3] data=[1, 2, 255]");
  add("float 2-D", array<float>(JIX_TYP_FLOAT, {2, 2}, {0.5f, 1, 2, 3}),
      "type=4 ndim=2 n=4 elt=4 len=16 dims=[2, 2] data=[0.5, 1.0, 2.0, 3.0]");
  // 2^63 sets only the top bit, so a signed reading would come out negative.
  add("ulong64 vector", array<JIX_ULONG64>(JIX_TYP_ULONG64, {2}, {1, 1ull << 63}),
      "type=15 ndim=1 n=2 elt=8 len=16 dims=[2] data=[1, 9223372036854775808]");
  add("dcomplex vector", array<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {1}, {{1, -1}}),
      "type=9 ndim=1 n=1 elt=16 len=16 dims=[1] data=[(1.0,-1.0)]");
  // Covers the higher ranks by adding dimensions of 1: rank 3 gives dims [2, 1, 1], while n stays
  // 2 and len stays 2 x 2 = 4 bytes.
  for (int rank = 3; rank <= 8; rank++) {
    std::vector<JIX_MEMINT> dims(static_cast<size_t>(rank), 1);
    dims[0] = 2;
    std::string d = "[2";
    for (int k = 1; k < rank; k++) d += ", 1";
    add("int array of rank 3 to 8", array<JIX_INT>(JIX_TYP_INT, dims, {7, -7}),
        "type=2 ndim=" + std::to_string(rank) + " n=2 elt=2 len=4 dims=" + d + "] data=[7, -7]");
  }
  std::vector<std::string> names;
  for (size_t k = 0; k < cases.size(); k++) {
    // 64 bytes hold the largest case, the 36-byte string array; the index keeps the names
    // distinct.
    const std::string n = map("layout" + std::to_string(k), 64);
    JIX_GMEM_STATUS st{};
    ASSERT_EQ(JIX_GMEM_WriteVar(n.c_str(), &cases[k].value->v, 0, 0, &st), 0)
        << cases[k].what << ": " << JIX_GMEM_GetLastError();
    names.push_back(n);
  }
  const std::vector<std::string> lines = read_back(names);
  // Fatal, because the loop below indexes lines by case number.
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t k = 0; k < cases.size(); k++) EXPECT_EQ(lines[k], cases[k].expected) << cases[k].what;
}

TEST_F(GmemLayout, FlagsLockNameAndByteOrderField) {
  // The last two arguments are lock and hidden, in that order, so each segment differs from the
  // plain one in a single flag.
  const std::string plain = map("plain", 16), hidden = map("hidden", 16, 0, 1), locked = map("locked", 16, 1, 0);
  auto v = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  // Big and little both have to read back as order=0; the field does not tell them apart.
  ASSERT_EQ(JIX_GMEM_WriteVar(plain.c_str(), &v->v, 0, JIX_GMEM_BYTE_ORDER_BIG, nullptr), 0);
  ASSERT_EQ(JIX_GMEM_WriteVar(hidden.c_str(), &v->v, 0, JIX_GMEM_BYTE_ORDER_LITTLE, nullptr), 0);
  ASSERT_EQ(JIX_GMEM_WriteVar(locked.c_str(), &v->v, 0, JIX_GMEM_BYTE_ORDER_NONE, nullptr), 0);
  const std::string tail = "type=3 ndim=0 n=0 elt=0 len=0 dims=[] value=5";
  // The lock name carries the id of the process that mapped the segment, here the test itself:
  // process 4321 gives GMEMLOCK_4321.
  const std::string lock_name = "GMEMLOCK_" + std::to_string(getpid());
  const std::vector<std::string> lines = read_back({plain, hidden, locked});
  ASSERT_EQ(lines.size(), 3u);
  // The byte-order field is 1 only when no order was given.
  EXPECT_EQ(lines[0], "status=0 marker=0xcab order=0 hidden=0 lock=0 lockname='' " + tail);
  EXPECT_EQ(lines[1], "status=0 marker=0xcab order=0 hidden=1 lock=0 lockname='' " + tail);
  EXPECT_EQ(lines[2], "status=0 marker=0xcab order=1 hidden=0 lock=1 lockname='" + lock_name + "' " + tail);
}

TEST_F(GmemLayout, RefusedWritesLeaveTheirStatusInTheHeader) {
  // 79 is one byte short of the ten 8-byte doubles written below, so it tests the exact limit.
  const std::string small = map("small", 79), structure = map("struct", 64), scalars = map("scalars", 64);
  auto doubles = array<double>(JIX_TYP_DOUBLE, {10}, std::vector<double>(10, 1.0));
  JIX_GMEM_STATUS st{};
  EXPECT_EQ(JIX_GMEM_WriteVar(small.c_str(), &doubles->v, 0, 0, &st), -1);
  EXPECT_EQ(st.status, -4);
  // The size needed is reported, not the size of the segment.
  EXPECT_EQ(st.size, 80u);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Global memory size too small: Current size :79 Needed size: 80");
  // The value is irrelevant, as the type alone causes the refusal.
  auto s = scalar<int>(JIX_TYP_STRUCT, 0);
  EXPECT_EQ(JIX_GMEM_WriteVar(structure.c_str(), &s->v, 0, 0, &st), -1);
  EXPECT_EQ(st.status, -2);
  EXPECT_EQ(st.type, JIX_TYP_STRUCT);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Unsupported JIX data type: JIX_TYP_STRUCT.");
  // One float would fit in 64 bytes; it is refused because an array of one element is still an
  // array when the third argument asks for scalars only.
  auto one = array<float>(JIX_TYP_FLOAT, {1}, {1.0f});
  EXPECT_EQ(JIX_GMEM_WriteVar(scalars.c_str(), &one->v, 1, 0, &st), -1);
  EXPECT_EQ(st.status, -16);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Cannot write array variable when requested to only write scalar values.");
  const std::vector<std::string> lines = read_back({small, structure, scalars});
  ASSERT_EQ(lines.size(), 3u);
  // Only the size refusal records needed=80, and it alone shows order=0. Its type stays 0 although
  // doubles were offered.
  EXPECT_EQ(
      lines[0],
      "status=-4 marker=0xcab order=0 hidden=0 lock=0 lockname='' type=0 ndim=0 n=0 elt=0 len=0 dims=[] needed=80");
  // Here the refused type does reach the header, as type=8, while the scalar-only refusal below
  // leaves type=0.
  EXPECT_EQ(lines[1],
            "status=-2 marker=0xcab order=1 hidden=0 lock=0 lockname='' type=8 ndim=0 n=0 elt=0 len=0 dims=[]");
  EXPECT_EQ(lines[2],
            "status=-16 marker=0xcab order=1 hidden=0 lock=0 lockname='' type=0 ndim=0 n=0 elt=0 len=0 dims=[]");
}

}  // namespace
