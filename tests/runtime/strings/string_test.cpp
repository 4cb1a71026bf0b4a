// String descriptors (ownership of store, dup, delete and resize),
// comparisons, case conversion, the bounded copies, the case-insensitive
// search and wildcard matching.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/memory/memory.hpp"
#include "runtime/messages/unwind.hpp"
#include "runtime/strings/string_text.hpp"
#include "support/own_process.hpp"

namespace {

// The tests compare differences of this counter, not absolute values. One text block is expected
// to account for its characters, the terminator and 24 bytes more: "shared" makes 7 + 24 = 31. An
// allocation between two readings that is not part of the expected sum breaks such a test.
JIX_MEMINT bytes_in_use() { return jix::mem_stats().current; }

// d may stay uninitialized because JIX_StrStore overwrites a descriptor without looking at its old
// contents. The caller owns the block and releases it with JIX_StrDelete.
JIX_STRING owned(const char *text) {
  JIX_STRING d;
  JIX_StrStore(&d, text);
  return d;
}

// Makes a descriptor with stype 0, which owns nothing and refers to the text given. The cast only
// fits the field type; these texts are mostly literals and must not be written to. A zero byte in
// the text would end it early, as the length comes from strlen.
JIX_STRING fixed(const char *text) { return {static_cast<int32_t>(std::strlen(text)), 0, const_cast<char *>(text)}; }

// ---- Storing -------------------------------------------------------------

TEST(StrStore, NullAndEmptyGiveTheEmptyString) {
  for (const char *text : {static_cast<const char *>(nullptr), ""}) {
    // The old contents are deliberately invalid: freeing or reading the pointer would crash. This
    // holds JIX_StrStore to plain overwriting, on which owned() relies.
    JIX_STRING d = {7, 1, reinterpret_cast<char *>(1)};
    JIX_MEMINT before = bytes_in_use();
    JIX_StrStore(&d, text);
    EXPECT_EQ(d.slen, 0);
    EXPECT_EQ(d.stype, 0);
    EXPECT_EQ(d.s, nullptr);
    // The empty string takes no block at all, so there is nothing to delete afterwards.
    EXPECT_EQ(bytes_in_use(), before);
  }
}

TEST(StrStore, CopiesIntoAnOwnedBlock) {
  char text[] = "hello";
  JIX_STRING d = owned(text);
  EXPECT_EQ(d.slen, 5);
  EXPECT_EQ(d.stype, 1);
  EXPECT_NE(d.s, text);
  EXPECT_STREQ(d.s, "hello");
  // Five characters and the terminator: blocks are made to fit, with no spare room.
  EXPECT_EQ(jix::mem_usable_size(d.s), 6u);
  JIX_MEMINT before = bytes_in_use();
  JIX_StrDelete(&d, 1);
  EXPECT_LT(bytes_in_use(), before);
  EXPECT_EQ(d.slen, 0);
  EXPECT_EQ(d.s, nullptr);
}

TEST(StrStore, ErrstateFormFreesTheOldTextOnlyWhenAsked) {
  JIX_STRING d = owned("old text");
  JIX_MEMINT with_old = bytes_in_use();
  ASSERT_EQ(JIX_StrStoreErrstate(&d, 1, "new", nullptr, MSG_LONGJMP, nullptr), 1);
  EXPECT_STREQ(d.s, "new");
  // "old text" takes 8 + 1 = 9 bytes and "new" 3 + 1 = 4, so the counter falls by 5 in all. Had
  // the old block been kept it would have risen by 28.
  EXPECT_EQ(bytes_in_use(), with_old - static_cast<JIX_MEMINT>(9 + 24) + (4 + 24)) << "old block freed";
  // keep shares the block of d. The next store leaves that block alone and gives d another one, so
  // from then on each descriptor owns its own block and both are deleted.
  JIX_STRING keep = d;
  ASSERT_EQ(JIX_StrStoreErrstate(&d, 0, "other", "my purpose", MSG_LONGJMP, nullptr), 1);
  EXPECT_STREQ(keep.s, "new") << "without free_old the old text is the caller's";
  EXPECT_STREQ(d.s, "other");
  JIX_StrDelete(&keep, 1);
  JIX_StrDelete(&d, 1);
  // A static old text is never freed.
  JIX_STRING s = fixed("static");
  // free_old is set here as well, yet nothing may be freed, since stype 0 says the text is not
  // owned.
  ASSERT_EQ(JIX_StrStoreErrstate(&s, 1, "", nullptr, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(s.slen, 0);
}

TEST(StrStore, StaticTextsAreReferredToNotCopied) {
  const char *text = "abcdef";
  JIX_STRING d = owned("owned");
  JIX_MEMINT before = bytes_in_use();
  // A length of -1 means the whole text up to its terminator, here 6.
  JIX_StrStoreStatic(&d, 1, text, -1);
  EXPECT_LT(bytes_in_use(), before) << "free_old freed the owned text";
  EXPECT_EQ(d.s, text);
  EXPECT_EQ(d.slen, 6);
  EXPECT_EQ(d.stype, 0);
  // The descriptor still points at the full text, so s[3] is 'd' and not a terminator; slen alone
  // says where a shortened static text ends.
  JIX_StrStoreStatic(&d, 1, text, 3);  // a static old text is left alone
  EXPECT_EQ(d.slen, 3);
  EXPECT_EQ(d.s, text);
  // Length 0 gives the plain empty string with a null pointer, not a pointer to the text with no
  // characters.
  JIX_StrStoreStatic(&d, 0, text, 0);
  EXPECT_EQ(d.slen, 0);
  EXPECT_EQ(d.s, nullptr);
}

TEST(StrStore, FromIdentRefersToTheName) {
  JIX_IDENT *id = JIX_IdentHash("PLOT", 0, 0, MSG_LONGJMP, nullptr);
  JIX_STRING d;
  JIX_StrFromIdent(&d, id);
  // The descriptor borrows the name held by the identifier and has stype 0, so JIX_StrDelete would
  // leave the name alone.
  EXPECT_EQ(d.s, id->name);
  EXPECT_EQ(d.slen, 4);
  EXPECT_EQ(d.stype, 0);
  EXPECT_EQ(JIX_StrAnyDynamic(&d, 1), 0);
}

// The empty descriptor's pointer is never read (writers may leave anything
// there), and the text is the descriptor's bytes, not its C string.
TEST(StringText, ReadsTheDescriptorsBytesOnly) {
  char stale[] = "stale";
  const JIX_STRING empty{0, 0, stale}, absent_text{3, 0, nullptr};
  EXPECT_EQ(jix::string_text(empty), "");
  EXPECT_STREQ(jix::string_cstr(empty), "");
  EXPECT_EQ(jix::string_text(absent_text), "");
  EXPECT_STREQ(jix::string_cstr(absent_text), "");
  EXPECT_EQ(jix::string_text(static_cast<const JIX_STRING *>(nullptr)), "");

  // The length 4 covers the zero byte in the middle and stops before 'd'. Reading up to the first
  // zero would give "a", and reading the whole array would bring in the 'd'.
  char bytes[] = {'a', '\0', 'b', 'c', 'd'};
  const JIX_STRING held{4, 0, bytes};
  EXPECT_EQ(jix::string_text(held), std::string("a\0bc", 4));
  EXPECT_EQ(jix::string_text(&held), std::string("a\0bc", 4));
  JIX_STRING d = owned("some text");
  EXPECT_EQ(jix::string_text(d), "some text");
  EXPECT_EQ(jix::string_cstr(d), d.s);  // in place, not a copy
  JIX_StrDelete(&d, 1);
}

TEST(StrStore, ToSTRINGMakesADynamicTemporary) {
  JIX_VPTR v = JIX_StrToSTRING("text");
  EXPECT_EQ(v->type, JIX_TYP_STRING);
  // TEMP and DYNAMIC together mark a pool variable that holds memory of its own. JIX_Deltmp at the
  // end takes the variable itself, so the text is not deleted separately.
  EXPECT_TRUE(v->flags & JIX_VAR_TEMP);
  EXPECT_TRUE(v->flags & JIX_VAR_DYNAMIC);
  EXPECT_EQ(v->value.str.stype, 1);
  EXPECT_STREQ(v->value.str.s, "text");
  JIX_Deltmp(v);
}

// ---- Duplicating and deleting ----------------------------------------------

TEST(StrDelete, OnlyOwningDescriptorsAreTouched) {
  char buf[] = "fixed";
  JIX_STRING d[] = {
      {5, 0, buf},                               // static: unchanged
      {0, 1, reinterpret_cast<char *>(0x1234)},  // slen 0 owns nothing: unchanged
      owned("mine"),
  };
  // One call handles all three kinds, so a skipped descriptor must not end the loop before the
  // owned one. The address 0x1234 would crash if it were freed; slen 0 protects it although stype
  // is 1.
  JIX_StrDelete(d, 3);
  EXPECT_EQ(d[0].slen, 5);
  EXPECT_EQ(d[0].s, buf);
  EXPECT_EQ(d[1].stype, 1);
  EXPECT_EQ(d[1].s, reinterpret_cast<char *>(0x1234));
  // A deleted descriptor becomes the empty string, so deleting it once more has nothing to
  // release.
  EXPECT_EQ(d[2].slen, 0);
  EXPECT_EQ(d[2].stype, 0);
  EXPECT_EQ(d[2].s, nullptr);
  JIX_STRING e = owned("again");
  EXPECT_EQ(JIX_StrDeleteErrstate(&e, 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(e.s, nullptr);
  EXPECT_EQ(JIX_StrDeleteErrstate(nullptr, 0, MSG_LONGJMP, nullptr), 1);
}

TEST(StrDup, SharedOwnedTextsGetBlocksOfTheirOwn) {
  JIX_STRING original = owned("shared");
  char fixed_text[] = "fixed";
  // The first two entries are plain copies of original, so three descriptors now point at one
  // block. Deleting them in this state would free it more than once; JIX_StrDup is what ends the
  // sharing.
  JIX_STRING d[] = {original, original, {5, 0, fixed_text}, {0, 0, nullptr}};
  JIX_MEMINT before = bytes_in_use();
  JIX_StrDup(d, 4);
  // Two blocks of 31 bytes are added, one for each owned entry. The static and the empty entry
  // take none, and the block of original is not released.
  EXPECT_EQ(bytes_in_use(), before + 2 * (7 + 24));
  EXPECT_NE(d[0].s, original.s);
  EXPECT_NE(d[1].s, original.s);
  EXPECT_NE(d[0].s, d[1].s);
  EXPECT_STREQ(d[0].s, "shared");
  EXPECT_STREQ(d[1].s, "shared");
  EXPECT_EQ(d[0].stype, 1);
  EXPECT_EQ(d[2].s, fixed_text) << "static texts stay shared";
  EXPECT_EQ(d[3].s, nullptr);
  // The last two entries own nothing, so the answer is 0; with the whole array the two copies make
  // it 1.
  EXPECT_EQ(JIX_StrAnyDynamic(d + 2, 2), 0);
  EXPECT_EQ(JIX_StrAnyDynamic(d, 4), 1);
  JIX_StrDelete(d, 4);
  JIX_StrDelete(&original, 1);
  // before was read while original still held its block. With the copies and original deleted, the
  // count is one block of 31 bytes lower.
  EXPECT_EQ(bytes_in_use(), before - (7 + 24));
}

// Limits the address space so that a large allocation is refused; a test
// that does runs in a process of its own, so the limit ends with the test. The address
// sanitizer reserves far more address space than any limit allows, so under
// it the tests that need a refused allocation are skipped.
bool refuse_large_allocations() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  // 512u << 20 is 512 MiB, half of the 1 << 30 bytes the tests ask for, so those requests fail.
  // The soft and the hard limit are both lowered, and an ordinary process cannot raise the hard
  // one again.
  struct rlimit lim = {512u << 20, 512u << 20};
  return setrlimit(RLIMIT_AS, &lim) == 0;
#endif
}

// Why a test that needs a refused allocation cannot run here.
constexpr const char *kNoLimit =
#if defined(__SANITIZE_ADDRESS__)
    "the address sanitizer reserves more address space than any limit allows";
#else
    "the address-space limit could not be set";
#endif

TEST(StrDup, FailureEmptiesTheFailingDescriptorAndAllAfterIt) {
  JIX_TEST_IN_OWN_PROCESS();
  char small[] = "abc";
  // The second descriptor claims 1 << 30 characters although small holds four bytes. That works
  // because the allocation is refused before any text is copied. The entries around it show what
  // happens before and after the failure.
  JIX_STRING d[] = {owned("first"), {1 << 30, 1, small}, owned("third"), {3, 0, small}};
  char *first_before = d[0].s;
  // Kept because the failure clears d[2], after which this pointer is the one way left to reach
  // the block and see that it still holds its text.
  char *third_shared = d[2].s;
  if (!refuse_large_allocations()) JIX_SKIP_FOR_MACHINE() << kNoLimit;
  JIX_ERRSTATE es;
  // Cleared so that the code found afterwards is known to come from this call.
  es.global_code = 0;
  // MSG_SUPPRESS with an error state makes the failure come back as 0, with the message in es. The
  // plain JIX_StrDup at the end of the test throws MessageUnwind for the same failure.
  EXPECT_EQ(JIX_StrDupErrstate(d, 4, "my copy", MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.global_code, JIX_M_CNTGETMEM);
  EXPECT_NE(std::string(es.msg).find("my copy"), std::string::npos) << es.msg;
  EXPECT_NE(d[0].s, first_before) << "descriptors before the failure were duplicated";
  EXPECT_STREQ(d[0].s, "first");
  // Everything from the failing entry on is emptied, the static one included. Otherwise the third
  // entry would still share a block with its source, and deleting the array would free a text that
  // belongs to someone else. After the failure the array holds just its own copies and empty
  // strings.
  for (int i = 1; i < 4; i++) {
    EXPECT_EQ(d[i].slen, 0) << i;
    EXPECT_EQ(d[i].stype, 0) << i;
    EXPECT_EQ(d[i].s, nullptr) << i;
  }
  EXPECT_STREQ(third_shared, "third") << "the shared text was not freed";

  JIX_STRING again[] = {{1 << 30, 1, small}};
  EXPECT_THROW(JIX_StrDup(again, 1), jix::MessageUnwind);
  EXPECT_EQ(again[0].s, nullptr);
}

// ---- Resizing ------------------------------------------------------------

TEST(StrEnsureLength, KeepsALargeEnoughOwnedBlock) {
  JIX_STRING d = owned("0123456789");
  char *block = d.s;
  // Shrinking changes slen and keeps the block, so no allocation is needed.
  JIX_StrEnsureLength(&d, 3);
  EXPECT_EQ(d.s, block);
  EXPECT_EQ(d.slen, 3);
  EXPECT_EQ(d.stype, 1);
  // The block still has room for ten characters, but the choice goes by slen, which is 3 by now.
  // Asking for 8 therefore makes a new block of 8 + 1 = 9 bytes.
  JIX_StrEnsureLength(&d, 8);  // longer than the descriptor says: a new block
  EXPECT_NE(d.s, nullptr);
  EXPECT_EQ(d.slen, 8);
  EXPECT_EQ(jix::mem_usable_size(d.s), 9u);
  JIX_MEMINT before = bytes_in_use();
  // Length 0 releases the block, 9 + 24 = 33 bytes, and leaves the usual empty descriptor instead
  // of an owned block with no characters.
  JIX_StrEnsureLength(&d, 0);
  EXPECT_EQ(bytes_in_use(), before - (9 + 24));
  EXPECT_EQ(d.slen, 0);
  EXPECT_EQ(d.s, nullptr);
}

TEST(StrEnsureLength, StaticTextsGetANewBlock) {
  const char *text = "static text";
  JIX_STRING d = fixed(text);
  // Three characters would fit in the static text, but the caller is about to write to the string,
  // so it must get a block of its own.
  JIX_StrEnsureLength(&d, 3);
  EXPECT_NE(d.s, text);
  EXPECT_EQ(d.stype, 1);
  EXPECT_EQ(d.slen, 3);
  EXPECT_EQ(jix::mem_usable_size(d.s), 4u);
  // Copies four bytes, terminator included, which fills the new block exactly.
  std::memcpy(d.s, "xyz", 4);
  EXPECT_STREQ(text, "static text");
  JIX_StrDelete(&d, 1);
  JIX_STRING marked = {0, 1, nullptr};  // slen 0 with a stype owns nothing
  ASSERT_EQ(JIX_StrEnsureLengthErrstate(&marked, 2, nullptr, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(jix::mem_usable_size(marked.s), 3u);
  JIX_StrDelete(&marked, 1);
}

TEST(StrEnsureLength, RefusedAllocationLeavesTheStringAsItWas) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_STRING d = owned("keep me");
  // The block is remembered to prove that it survives the failure: a new block has to be obtained
  // before the old one is given up. JIX_StrDup behaves differently and empties the descriptor that
  // failed.
  char *block = d.s;
  if (!refuse_large_allocations()) JIX_SKIP_FOR_MACHINE() << kNoLimit;
  JIX_ERRSTATE es;
  es.global_code = 0;
  EXPECT_EQ(JIX_StrEnsureLengthErrstate(&d, 1 << 30, "big text", MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.global_code, JIX_M_CNTGETMEM);
  EXPECT_EQ(d.s, block);
  EXPECT_EQ(d.slen, 7);
  EXPECT_STREQ(d.s, "keep me");
}

// ---- Comparing and sorting --------------------------------------------------

TEST(StrCmp, UnsignedBytesAndTheEmptyString) {
  // The results are exactly -1, 0 or 1, not just a sign. Bytes compare as unsigned: 0xC3 is 195
  // and comes after 'z', while as a signed char it would be negative and come first. Two empty
  // strings are equal whatever their stype.
  struct Case {
    JIX_STRING a, b;
    int cmp;
  } cases[] = {
      {{0, 0, nullptr}, fixed("a"), -1},     {fixed("b"), fixed("a"), 1},    {fixed("abc"), fixed("abc"), 0},
      {fixed("ab"), fixed("abc"), -1},       {fixed("\xc3"), fixed("z"), 1},  // bytes above 127 after ASCII
      {{0, 1, nullptr}, {0, 0, nullptr}, 0}, {fixed("B"), fixed("a"), -1},
  };
  for (const Case &c : cases) {
    // The texts are put into the message only when slen is not 0, since s may be null for an empty
    // string.
    EXPECT_EQ(JIX_StrCmp(&c.a, &c.b), c.cmp) << (c.a.slen ? c.a.s : "") << " vs " << (c.b.slen ? c.b.s : "");
    // Swapping the operands has to flip the sign, so each row tests both directions.
    EXPECT_EQ(JIX_StrCmp(&c.b, &c.a), -c.cmp);
  }
  JIX_STRING upper = fixed("HELLO"), lower = fixed("hello"), other = fixed("help");
  EXPECT_EQ(JIX_StrCmpFoldCase(&upper, &lower), 0);
  // With case folded the texts first differ at the fourth letter, 'l' against 'p'.
  EXPECT_LT(JIX_StrCmpFoldCase(&upper, &other), 0);
  EXPECT_GT(JIX_StrCmpFoldCase(&other, &lower), 0);
}

TEST(StrCmp, SortOrdersByBytes) {
  std::vector<JIX_STRING> d = {fixed("pear"), fixed("Apple"), {0, 0, nullptr}, fixed("apple"), fixed("fig")};
  // Sorts the descriptors themselves, so their texts stay where they are. Capitals come before
  // small letters in byte order: "Apple" precedes "apple", and the empty string is first.
  JIX_StrArraySort(d.data(), static_cast<JIX_MEMINT>(d.size()));
  std::vector<std::string> got;
  for (const JIX_STRING &s : d) got.push_back(s.slen ? s.s : "");
  EXPECT_EQ(got, (std::vector<std::string>{"", "Apple", "apple", "fig", "pear"}));
  // One element and none at all, even with a null pointer, have nothing to sort; these calls only
  // need to return.
  JIX_StrArraySort(d.data(), 1);
  JIX_StrArraySort(nullptr, 0);
}

// ---- Zero-terminated texts ---------------------------------------------------

TEST(StrCase, ConvertsInPlaceAndIntoABuffer) {
  char text[] = "Mixed Case 123_x";
  // Source and destination are the same buffer, so the conversion may not rely on the two being
  // apart.
  JIX_StrUpCase(text, text);
  EXPECT_STREQ(text, "MIXED CASE 123_X");
  char out[32];
  JIX_StrDownCase(out, text);
  EXPECT_STREQ(out, "mixed case 123_x");
  // out still holds the longer text from before, so the terminator has to be written even when
  // there is nothing to convert.
  JIX_StrUpCase(out, "");
  EXPECT_STREQ(out, "");
}

TEST(StrDupPerm, CopiesIntoPermanentMemory) {
  char text[] = "permanent";
  char *copy = JIX_StrDupPerm(text, "test copy", MSG_LONGJMP);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, "permanent");
}

TEST(StrBase, BoundedCopies) {
  // strlcpy returns the full source length however little was copied, strbcopy returns 1 when the
  // text was cut and 0 otherwise. The size includes the terminator: "abc" needs 4, and with 3 just
  // "ab" fits. Size 0 leaves no room even for the terminator, so nothing is written.
  struct Case {
    const char *src;
    size_t size;
    const char *dst;  // what dst holds afterwards (null: untouched)
    size_t lcpy;      // result of strlcpy
    int bcopy;        // result of strbcopy
  } cases[] = {
      {"abc", 4, "abc", 3, 0}, {"abc", 3, "ab", 3, 1},      {"hello", 3, "he", 5, 1},
      {"hello", 1, "", 5, 1},  {"hello", 0, nullptr, 5, 1}, {"", 5, "", 0, 0},
  };
  for (const Case &c : cases) {
    char a[16], b[16];
    std::memset(a, '#', sizeof a);
    std::memset(b, '#', sizeof b);
    EXPECT_EQ(JIX_StrBase_strlcpy(a, c.src, c.size), c.lcpy) << c.src << "/" << c.size;
    EXPECT_EQ(JIX_StrBase_strbcopy(b, c.src, c.size), c.bcopy) << c.src << "/" << c.size;
    if (c.dst) {
      EXPECT_STREQ(a, c.dst);
      EXPECT_STREQ(b, c.dst);
    } else {
      EXPECT_EQ(a[0], '#');
      EXPECT_EQ(b[0], '#');
    }
    // The first byte beyond the allowed area must still hold the fill character. For size 0 that
    // is the first byte of the buffer.
    EXPECT_EQ(a[c.size], '#') << "nothing written past size";
  }
}

TEST(StrBase, BoundedAppend) {
  // The size is that of the whole buffer, not of the room left. The result is the length the full
  // text would have had: "abc" and "def" give 6 at any size in the table. With size 5 one more
  // character fits, with size 4 none.
  struct Case {
    const char *dst, *src;
    size_t size;
    const char *result;
    size_t wanted;
  } cases[] = {
      {"abc", "def", 10, "abcdef", 6},
      {"abc", "def", 5, "abcd", 6},
      {"abc", "def", 4, "abc", 6},
      {"", "xy", 2, "x", 2},
  };
  for (const Case &c : cases) {
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.dst);
    EXPECT_EQ(JIX_StrBase_strlcat(buf, c.src, c.size), c.wanted) << c.dst << "+" << c.src << "/" << c.size;
    EXPECT_STREQ(buf, c.result);
    EXPECT_EQ(buf[c.size], '#');
  }
  // No terminator within size: nothing is written, the result is size + len(src).
  char full[4] = {'a', 'b', 'c', 'd'};
  // All four bytes are in use and none is a terminator, so the existing text counts as 4 long, and
  // 4 + 3 = 7 is returned.
  EXPECT_EQ(JIX_StrBase_strlcat(full, "xyz", 4), 7u);
  EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);
}

TEST(StrBase, WideFormsCountCharacters) {
  const uint16_t src[] = {0x41, 0x3A9, 0x4E2D, 0};  // A, Omega, a CJK character
  uint16_t dst[8];
  // The fill is not zero, so a zero found later was written by the function.
  std::fill(std::begin(dst), std::end(dst), 0xFFFF);
  // Size 4 is three characters and the terminator, an exact fit. Taken as bytes, 4 would hold a
  // single character and its terminator.
  EXPECT_EQ(JIX_StrBase_wstrbcopy(dst, src, 4), 0);
  EXPECT_EQ(dst[2], 0x4E2D);
  EXPECT_EQ(dst[3], 0);
  EXPECT_EQ(JIX_StrBase_wstrbcopy(dst, src, 3), 1);
  EXPECT_EQ(dst[2], 0);
  // Size 0 changes nothing, so dst still holds the two characters left by the call before, and the
  // append below builds on them.
  EXPECT_EQ(JIX_StrBase_wstrbcopy(dst, src, 0), 1);
  EXPECT_EQ(JIX_StrBase_wstrlcat(dst, src, 8), 5u);  // "AΩ" + "AΩ中"
  EXPECT_EQ(dst[4], 0x4E2D);
  EXPECT_EQ(dst[5], 0);
  // dst already holds five characters, which with the terminator fill size 6. Nothing is added,
  // and the result is the wanted length, 5 + 3 = 8.
  EXPECT_EQ(JIX_StrBase_wstrlcat(dst, src, 6), 8u);
  EXPECT_EQ(dst[5], 0);
}

TEST(StrFindNoCase, FindsTheFirstOccurrenceIgnoringCase) {
  const char *hay = "Hello World, hello world";
  // "WORLD" also occurs later in the text, but the first hit at 6 counts. An empty needle gives
  // null, unlike strstr, which returns the start of the text. The last needle is the whole text
  // plus one character, so the search must stop at the end of the text.
  struct Case {
    const char *needle;
    long pos;  // -1: not found
  } cases[] = {
      {"WORLD", 6}, {"hello", 0}, {"O w", 4}, {"d", 10}, {"worlds", -1}, {"", -1}, {"Hello World, hello world!", -1},
  };
  for (const Case &c : cases) {
    char *p = JIX_StrFindNoCase(hay, c.needle);
    const char *want = c.pos < 0 ? nullptr : hay + c.pos;
    EXPECT_EQ(p, want) << c.needle;
  }
  EXPECT_EQ(JIX_StrFindNoCase("", "a"), nullptr);
}

TEST(StrMatchWildcard, PatternTable) {
  // The pattern has to cover the whole text. A ']' right after '[' closes an empty set: "[]a]"
  // matches neither text, while "[!]a]" is any character followed by "a]". A '-' before the
  // closing bracket stands for itself, and so does a backslash at the end of the pattern. A
  // bracket that is never closed matches nothing. Option 16 ignores case, also in ranges and
  // negated sets, so "x[!B]" rejects "xb".
  struct Case {
    const char *pattern, *text;
    int options, match;
  } cases[] = {
      {"a*c", "abc", 0, 1},
      {"a*c", "ac", 0, 1},
      {"a*c", "abbbc", 0, 1},
      {"a*c", "abcd", 0, 0},
      {"a**c", "abc", 0, 1},
      {"*", "", 0, 1},
      {"*", "anything", 0, 1},
      {"", "", 0, 1},
      {"", "a", 0, 0},
      {"a*", "a", 0, 1},
      {"*b*b*", "abcbd", 0, 1},
      {"*b*b*", "abcd", 0, 0},
      {"a?c", "abc", 0, 1},
      {"a?c", "ac", 0, 0},
      {"?", "", 0, 0},
      {"[!a]x", "bx", 0, 1},
      {"[!a]x", "ax", 0, 0},
      {"[^a]x", "bx", 0, 1},
      {"[abc]", "b", 0, 1},
      {"[abc]", "d", 0, 0},
      {"[a-c]x", "bx", 0, 1},
      {"[a-c]x", "dx", 0, 0},
      {"[a-]", "-", 0, 1},
      {"[a-]", "a", 0, 1},
      {"[]a]", "a", 0, 0},
      {"[]a]", "]a]", 0, 0},
      {"[]", "", 0, 0},
      {"[!]a]", "xa]", 0, 1},
      {"[a-", "a", 0, 0},
      {"[abc", "a", 0, 0},
      {"*[abc", "xa", 0, 0},
      {"[\\]]", "]", 0, 1},
      {"[\\!x]", "!", 0, 1},
      {"a\\*", "a*", 0, 1},
      {"a\\*", "ab", 0, 0},
      {"a\\", "a\\", 0, 1},
      {"a\\?", "a?", 0, 1},
      {"HELP*", "help_me", 16, 1},
      {"HELP*", "help_me", 0, 0},
      {"[A-C]", "b", 16, 1},
      {"[a-c]", "B", 16, 1},
      {"[a-c]", "B", 0, 0},
      {"x[!B]", "xb", 16, 0},
      {"*.PRO", "plot.pro", 16, 1},
      {"*.pro", "plot.pro.bak", 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(JIX_StrMatchWildcard(c.pattern, c.text, c.options), c.match)
        << "'" << c.pattern << "' vs '" << c.text << "' options " << c.options;
}

TEST(StrMatchWildcard, LongTextsWithManyStarsStayFast) {
  std::string text(20000, 'a');
  std::string pattern;
  // Thirty times "*a", then "*b". A matcher that tried every way of dividing 20000 letters among
  // the stars would not finish in reasonable time.
  for (int i = 0; i < 30; i++) pattern += "*a";
  pattern += "*b";
  // The text has no 'b', so a match fails at the very last piece, the worst case for trying again.
  // The 'b' added next lets the final star take up whatever the others leave.
  EXPECT_EQ(JIX_StrMatchWildcard(pattern.c_str(), text.c_str(), 0), 0);
  text += "b";
  EXPECT_EQ(JIX_StrMatchWildcard(pattern.c_str(), text.c_str(), 0), 1);
}

}  // namespace
