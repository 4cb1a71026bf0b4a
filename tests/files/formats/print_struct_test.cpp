// Free-format output of structures and heap references, taken through the
// string formatter: plain braces, the implied-print blocks, pointer names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/streams/io_buf.hpp"
#include "files/formats/iostmt_state.hpp"
#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/memory/memory.hpp"

namespace {

// Takes over r: the text is copied into std::string before JIX_Deltmp, so a caller must not touch
// r afterwards. A scalar result gives a vector of one line, an array result one line for each
// element.
std::vector<std::string> lines_of(JIX_VPTR r) {
  std::vector<std::string> out;
  if (!(r->flags & JIX_VAR_ARRAY)) {
    // A null text pointer is read as an empty line, since building a std::string from a null
    // pointer is undefined.
    out.emplace_back(r->value.str.s ? r->value.str.s : "");
  } else {
    auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
    for (JIX_MEMINT i = 0; i < r->value.arr->n_elts; ++i) out.emplace_back(s[i].s ? s[i].s : "");
  }
  JIX_Deltmp(r);
  return out;
}

class PrintValues : public ::testing::Test {
 protected:
  // Runs before each test, so the output buffer is set up only while it has no base yet.
  void SetUp() override {
    JIX_FileInitStdUnits();
    if (!jix::io_buffer().base) JIX_IOBufInit();
  }
  // {A: 1, B: [2, 3], C: 'hi'}, n elements, element k's A being k + 1.
  static JIX_VPTR small_struct(JIX_MEMINT n) {
    // One dimension of length 2, which gives B its two values.
    static JIX_MEMINT pair[2] = {1, 2};
    // The entry with a null name ends the list.
    static JIX_STRUCT_TAG_DEF tags[] = {
        {const_cast<char *>("A"), nullptr, reinterpret_cast<void *>(JIX_TYP_INT), 0},
        {const_cast<char *>("B"), pair, reinterpret_cast<void *>(JIX_TYP_INT), 0},
        {const_cast<char *>("C"), nullptr, reinterpret_cast<void *>(JIX_TYP_STRING), 0},
        {nullptr, nullptr, nullptr, 0}};
    // Built on the first call and shared by later ones; the tag offsets used below come from this
    // same definition.
    static JIX_STRUCT_DEF *sdef = JIX_MakeStruct(nullptr, tags);
    JIX_VPTR v;
    char *data = JIX_MakeTempStructVector(sdef, n, &v, 1);
    for (JIX_MEMINT e = 0; e < n; ++e) {
      // Elements are stepped by the array's own elt_len, not by adding up the field sizes, so
      // padding inside the structure is counted.
      char *elt = data + e * v->value.s.arr->elt_len;
      JIX_VPTR tag;
      auto a = static_cast<JIX_INT>(e + 1);
      // The offset of each tag is asked for by its index. With e = 0 the value stored in A is 1,
      // with e = 1 it is 2.
      std::memcpy(elt + JIX_StructTagInfoByIndex(sdef, 0, MSG_LONGJMP, &tag), &a, sizeof a);
      JIX_INT b[2] = {2, 3};
      std::memcpy(elt + JIX_StructTagInfoByIndex(sdef, 1, MSG_LONGJMP, &tag), b, sizeof b);
      JIX_StrStore(reinterpret_cast<JIX_STRING *>(elt + JIX_StructTagInfoByIndex(sdef, 2, MSG_LONGJMP, &tag)), "hi");
    }
    if (n == 1) v->flags &= static_cast<UCHAR>(~JIX_VAR_ARRAY) | JIX_VAR_STRUCT;
    return v;
  }
  // Formats one value with no format string, so the layout depends on overload_mode alone: 1 for
  // the plain form, 2 for the implied-print blocks. The result is freed in lines_of; v stays with
  // the caller.
  static std::vector<std::string> shown(JIX_VPTR v, int overload_mode) {
    JIX_VPTR r = JIX_IOFormatToString(1, &v, nullptr, overload_mode, nullptr, 0);
    return lines_of(r);
  }
};

TEST_F(PrintValues, StructureBetweenBracesWithTagArraysEndingTheirLines) {
  JIX_VPTR v = small_struct(2);
  // B's array ends its line; C's string then starts a line and drops its blank.
  EXPECT_EQ(shown(v, 1),
            (std::vector<std::string>{"{       1       2       3", "hi}{       2", "       2       3", "hi}"}));
  JIX_Deltmp(v);
}

TEST_F(PrintValues, ImpliedPrintOfAStructureArrayIsABracketedListOfBlocks) {
  JIX_VPTR v = small_struct(2);
  // Twelve lines come back: the two brackets and five for each element. Only the first element's
  // closing brace has a comma after it.
  EXPECT_EQ(shown(v, 2),
            (std::vector<std::string>{"[", "    {", "        \"A\": 1,", "        \"B\": [2, 3],",
                                      "        \"C\": \"hi\"", "    },", "    {", "        \"A\": 2,",
                                      "        \"B\": [2, 3],", "        \"C\": \"hi\"", "    }", "]"}));
  JIX_Deltmp(v);
}

TEST_F(PrintValues, PointerNames) {
  struct Case {
    JIX_HVID id;
    const char *text;
  } cases[] = {{0, "<NullPointer>"}, {7, "<PtrHeapVar7>"}};
  // The name is made from the id alone: no heap variable 7 is created here, and id 0 prints as the
  // null pointer.
  for (const Case &c : cases) {
    JIX_VARIABLE p{};
    p.type = JIX_TYP_PTR;
    p.value.hvid = c.id;
    EXPECT_EQ(shown(&p, 1), std::vector<std::string>{c.text});
  }
  JIX_VARIABLE null_obj{};
  // Everything but the type is zero, so the same zero id now prints under the object name instead
  // of the pointer one.
  null_obj.type = JIX_TYP_OBJREF;
  EXPECT_EQ(shown(&null_obj, 1), std::vector<std::string>{"<NullObject>"});
}

// A formatted string freed as a temporary gives back its text: repeated
// formatting leaves the allocation count where it was.
TEST_F(PrintValues, FormattedStringFreesItsText) {
  JIX_VARIABLE five{};
  five.type = JIX_TYP_INT;
  five.value.i = 5;
  JIX_VPTR v = &five;
  JIX_STRING fmt{};
  JIX_StrStore(&fmt, "(I4)");
  // The lambda returns nothing because ASSERT_STREQ needs a void function; it leaves the lambda
  // only, not the test.
  auto once = [&] {
    JIX_VPTR r = JIX_IOFormatToString(1, &v, &fmt, 0, nullptr, 0);
    ASSERT_STREQ(r->value.str.s, "   5");
    JIX_Deltmp(r);
  };
  once();  // the first call sets up the temporaries and the format scratch
  // Has to be read after the warm-up call, or memory kept from that first call would look like a
  // leak.
  const JIX_MEMINT before = jix::mem_stats().current;
  for (int i = 0; i < 10; ++i) once();
  EXPECT_EQ(jix::mem_stats().current, before);
  // The format is not a temporary, so its text is freed by hand. It is alive at both readings of
  // the count and does not disturb the comparison.
  JIX_StrDelete(&fmt, 1);
}

}  // namespace
