// Reading headers that another process wrote: a view bound to memory the
// test owns (on the heap, so that the sanitizer build sees any read outside
// it), first with a valid value, then with one field of the header or of a
// string record made inconsistent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gmem_values.hpp"
#include "gmem_view.hpp"

namespace {

using namespace gmemtest;

// A segment of the given data capacity in a heap block of exactly its size.
struct Segment {
  explicit Segment(uint64_t capacity) : bytes(capacity + JIX_GMEM_SEGMENT_OVERHEAD) {
    EXPECT_TRUE(view.Bind(bytes.data(), bytes.size())) << view.ErrorText();
  }
  JIX_GMEM_SEGMENT_HEADER &header() { return *reinterpret_cast<JIX_GMEM_SEGMENT_HEADER *>(bytes.data()); }
  unsigned char *data() { return bytes.data() + JIX_GMEM_HEADER_SIZE; }
  JIX_GMEM_STRING_RECORD &record(int k) { return reinterpret_cast<JIX_GMEM_STRING_RECORD *>(data())[k]; }
  std::vector<unsigned char> bytes;
  gmem::CGlobalMemoryVariable view;
};

TEST(GmemView, ValuesReadBackInPlaceAndCopied) {
  Segment s(200);
  auto floats = array<float>(JIX_TYP_FLOAT, {3, 2}, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(s.view.Write(&floats->v, false, 0, nullptr), 0);
  JIX_VARIABLE *in_place = s.view.Read(true, nullptr);
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(in_place->value.arr->data, s.data()) << "in place, the data is the segment's memory";
  EXPECT_EQ(in_place->value.arr->n_dim, 2);
  EXPECT_EQ(in_place->value.arr->dim[1], 2);
  EXPECT_EQ(in_place->value.arr->dim[2], 1) << "unused dimensions are 1";
  JIX_VARIABLE *copied = s.view.Read(false, nullptr);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->value.arr->data, s.data());
  EXPECT_EQ(reinterpret_cast<float *>(copied->value.arr->data)[5], 6.0f);

  auto texts = strings({"one", "", "three"});
  ASSERT_EQ(s.view.Write(&texts->v, false, 0, nullptr), 0);
  for (bool place : {true, false}) {
    JIX_VARIABLE *v = s.view.Read(place, nullptr);
    ASSERT_NE(v, nullptr);
    auto *e = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
    EXPECT_EQ(string_of(e[0]), "one");
    EXPECT_EQ(e[1].s, nullptr) << "an empty string has no text";
    EXPECT_EQ(string_of(e[2]), "three");
    EXPECT_EQ(e[2].stype, 1);
    const bool inside = reinterpret_cast<unsigned char *>(e[2].s) >= s.data() &&
                        reinterpret_cast<unsigned char *>(e[2].s) < s.data() + 200;
    EXPECT_EQ(inside, place);
  }
}

// Each case writes a valid value, spoils it and reads: nothing comes back,
// with status -8 and the reason, in place and copied.
TEST(GmemView, InconsistentHeadersAreInvalidData) {
  struct Case {
    const char *what;
    std::function<std::unique_ptr<Value>()> value;
    std::function<void(Segment &)> spoil;
  };
  auto doubles = [] { return array<double>(JIX_TYP_DOUBLE, {4, 2}, std::vector<double>(8, 2.0)); };
  auto texts = [] { return strings({"ab", "cde"}); };
  const Case cases[] = {
      {"count above the capacity", doubles,
       [](Segment &s) {
         s.header().dim[0] = 400;
         s.header().n_elts = 800;
         s.header().data_length = 6400;
       }},
      {"data length above the capacity", doubles, [](Segment &s) { s.header().data_length = 201; }},
      {"data length negative", doubles, [](Segment &s) { s.header().data_length = -8; }},
      {"dimension product differs from the count", doubles, [](Segment &s) { s.header().n_elts = 9; }},
      {"data length differs from count x element size", doubles, [](Segment &s) { s.header().data_length = 56; }},
      {"9 dimensions", doubles, [](Segment &s) { s.header().n_dim = 9; }},
      {"negative number of dimensions", doubles, [](Segment &s) { s.header().n_dim = -1; }},
      {"a dimension of 0", doubles,
       [](Segment &s) {
         s.header().dim[1] = 0;
         s.header().n_elts = 0;
       }},
      {"dimensions whose product overflows", doubles,
       [](Segment &s) {
         s.header().n_dim = 2;
         s.header().dim[0] = s.header().dim[1] = int64_t{1} << 32;
         s.header().n_elts = 0;
       }},
      {"element size not matching the type", doubles, [](Segment &s) { s.header().elt_size = 4; }},
      {"string distance outside the data area", texts, [](Segment &s) { s.record(1).distance = 10000; }},
      {"string distance before the data area", texts, [](Segment &s) { s.record(1).distance = -100; }},
      {"string length past the data length", texts, [](Segment &s) { s.record(0).length = 60; }},
      {"negative string length", texts, [](Segment &s) { s.record(0).length = -2; }},
      {"text without its NUL", texts, [](Segment &s) { s.data()[32 + 2] = 'x'; }},
      {"records beyond the data length", texts, [](Segment &s) { s.header().data_length = 20; }},
      {"texts longer than the data area after the records", texts,
       [](Segment &s) {
         // both records point at the second text: together more than the area
         s.record(0).distance = s.record(1).distance + 16;
         s.record(0).length = 3;
       }},
      {"scalar string longer than the capacity", [] { return text("abc"); },
       [](Segment &s) {
         const int64_t n = 200;
         std::memcpy(s.header().value, &n, sizeof n);
       }},
      {"scalar string of negative length", [] { return text("abc"); },
       [](Segment &s) {
         const int64_t n = -1;
         std::memcpy(s.header().value, &n, sizeof n);
       }},
  };
  for (const Case &c : cases) {
    for (bool place : {true, false}) {
      Segment s(200);
      auto v = c.value();
      ASSERT_EQ(s.view.Write(&v->v, false, 0, nullptr), 0) << c.what;
      ASSERT_NE(s.view.Read(place, nullptr), nullptr) << c.what << ": the valid value reads";
      c.spoil(s);
      JIX_GMEM_STATUS st{};
      EXPECT_EQ(s.view.Read(place, &st), nullptr) << c.what;
      EXPECT_EQ(st.status, -8) << c.what;
      EXPECT_EQ(s.view.ErrorCode(), -8) << c.what;
      EXPECT_EQ(std::string(s.view.ErrorText()).rfind("Invalid data: ", 0), 0u)
          << c.what << ": " << s.view.ErrorText();
    }
  }
}

TEST(GmemView, StatusesOfTheLastWrite) {
  Segment s(100);
  struct Case {
    int64_t status;
    const char *text;
  } cases[] = {
      {-1, "Last global memory write generated an error: Unknown error"},
      {-16, "Last global memory write generated an error: Data not scalar"},
      {-8, "Last global memory write generated an error: Invalid data"},
      {7, "Last global memory write generated an error: Unknown error"},
  };
  for (const Case &c : cases) {
    s.header().status = c.status;
    JIX_GMEM_STATUS st{};
    EXPECT_EQ(s.view.Read(false, &st), nullptr) << c.status;
    EXPECT_EQ(st.status, c.status) << c.status;
    EXPECT_STREQ(s.view.ErrorText(), c.text);
  }
  // -4 and -2 hand out what the header says of the failure.
  s.header().status = -4;
  const int64_t needed = 4000;
  std::memcpy(s.header().value, &needed, sizeof needed);
  JIX_GMEM_STATUS st{};
  JIX_VARIABLE *v = s.view.Read(true, &st);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_ULONG64);
  EXPECT_EQ(v->value.ul64, 4000u);
  EXPECT_EQ(st.size, 4000u);
  s.header().status = -2;
  s.header().type = JIX_TYP_PTR;
  v = s.view.Read(true, &st);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_PTR);
  EXPECT_EQ(st.type, JIX_TYP_PTR);
  // A type code no writer uses.
  s.header().status = 0;
  s.header().type = 16;
  EXPECT_EQ(s.view.Read(true, &st), nullptr);
  EXPECT_EQ(st.status, -2);
  EXPECT_STREQ(s.view.ErrorText(), "Unsupported JIX data type: .");
}

TEST(GmemView, BindingNeedsMemoryOfTheMinimumSize) {
  gmem::CGlobalMemoryVariable view;
  EXPECT_FALSE(view.Bind(nullptr, 500));
  EXPECT_STREQ(view.ErrorText(), "Pointer to global shared memory is NULL.");
  std::vector<unsigned char> bytes(191);
  EXPECT_FALSE(view.Bind(bytes.data(), bytes.size()));
  EXPECT_STREQ(view.ErrorText(), "Minimum size for global shared memory must be 192 bytes.");
  // A header with its marker is not new; its other bits are kept.
  bytes.assign(300, 0);
  uint32_t flags = JIX_GMEM_FLAG_HIDDEN;
  std::memcpy(bytes.data() + 8, &flags, sizeof flags);
  ASSERT_TRUE(view.Bind(bytes.data(), bytes.size()));
  EXPECT_TRUE(view.NewHeader());
  EXPECT_EQ(view.Header()->flags, JIX_GMEM_MARKER | JIX_GMEM_FLAG_HIDDEN);
  ASSERT_TRUE(view.Bind(bytes.data(), bytes.size()));
  EXPECT_FALSE(view.NewHeader());
}

}  // namespace
