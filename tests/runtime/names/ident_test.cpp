/*
 * Checks the interning tables for identifiers and string constants mostly by comparing record
 * addresses: equal text must give the same record, and a lookup after growth must still return it.
 * Two thin helpers fill in the fixed arguments of the interning calls. The tables belong to the
 * whole process and start out unmade, so the tests that use them ask for a process of their own
 * before their first call. A small chained table with its own record type exposes the order inside
 * the chains. The listing tests divert terminal output into a string and search it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/names/ident.hpp"
#include "support/own_process.hpp"

namespace {

// With len left at 0 the name is measured up to its terminator: "abc" gives a record of length 3.
// A positive len takes that many bytes instead.
JIX_IDENT *intern(const char *name, int flags = 0, int32_t len = 0) {
  return JIX_IdentHash(name, len, flags, MSG_LONGJMP, nullptr);
}

// The identifier and string-constant tables are made at their first use and
// only grow: a test of what they hold runs in a process of its own.

TEST(IdentHash, FoldingInternsUpperCaseOnlyWhenAsked) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_IDENT *folded = intern("abc", JIX_IDENT_F_UPCASE);
  ASSERT_NE(folded, nullptr);
  EXPECT_STREQ(folded->name, "ABC");
  EXPECT_EQ(folded->len, 3);
  EXPECT_EQ(intern("ABC"), folded);
  JIX_IDENT *lower = intern("abc");
  EXPECT_NE(lower, folded);
  EXPECT_STREQ(lower->name, "abc");
}

TEST(IdentHash, LookupOnlyNeverAdds) {
  JIX_TEST_IN_OWN_PROCESS();
  intern("X");  // the table exists from here on
  // The count is read after the first interning because making the table adds the predefined
  // names, which would otherwise look like an addition by the lookups.
  int32_t before = jix::ident_table_stats().count;
  EXPECT_EQ(intern("NEVER_INTERNED", JIX_IDENT_F_LOOKUP), nullptr);
  EXPECT_EQ(intern("never_interned", JIX_IDENT_F_LOOKUP | JIX_IDENT_F_UPCASE), nullptr);
  EXPECT_EQ(jix::ident_table_stats().count, before);
  // Adding the name for real shows that the null results above meant absence: the same folded
  // lookup now finds this record.
  JIX_IDENT *added = intern("NEVER_INTERNED");
  EXPECT_EQ(intern("never_interned", JIX_IDENT_F_LOOKUP | JIX_IDENT_F_UPCASE), added);
}

TEST(IdentHash, FirstUseMakesTableWithPredefinedIdentifiersInOrder) {
  JIX_TEST_IN_OWN_PROCESS();
  // Reading the statistics does not make the table, so this has to come before any interning call.
  EXPECT_EQ(jix::ident_table_stats().buckets, 0);
  // A lookup-only call is enough to make the table, even though it adds no name of its own.
  JIX_IDENT *self = intern("SELF", JIX_IDENT_F_LOOKUP);
  jix::HashTableStats st = jix::ident_table_stats();
  EXPECT_EQ(st.buckets, 2137);
  EXPECT_EQ(st.count, 70);
  // The threshold is two records per bucket: 2 * 2137 = 4274.
  EXPECT_EQ(st.threshold, 4274);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self, JIX_IdentPredef[67]);
  EXPECT_EQ(jix::ident_predef(jix::kPredef_SELF), self);

  struct Case {
    int index;
    const char *text;
  };
  // These samples pin names to fixed indexes. The positions are not a sort order: INHERITS at 60
  // follows JIX_CONTAINER_TOP at 59, so sorting or inserting names would shift what an index
  // means.
  for (const Case &c :
       {Case{0, "!D"}, Case{1, "$MAIN$"}, Case{2, "<unknown>"}, Case{9, "CONTINUE"}, Case{19, "JIXGRCOMPONENT"},
        Case{29, "JIXGRPALETTE"}, Case{39, "JIXGRSHADER"}, Case{49, "JIXITCOMPONENT"}, Case{59, "JIX_CONTAINER_TOP"},
        Case{60, "INHERITS"}, Case{69, "_JIXITCONTAINER"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(JIX_IdentPredef[c.index]->name, c.text);
    EXPECT_EQ(intern(c.text, JIX_IDENT_F_LOOKUP), JIX_IdentPredef[c.index]);
  }
  // Each predefined record must also be reachable through its hash chain, not just through the
  // array.
  for (int i = 0; i < JIX_IDENT_PREDEF_COUNT; i++) {
    ASSERT_NE(JIX_IdentPredef[i], nullptr) << i;
    EXPECT_EQ(intern(JIX_IdentPredef[i]->name, JIX_IDENT_F_LOOKUP), JIX_IdentPredef[i]) << i;
  }
}

TEST(IdentHash, NoCopyKeepsCallersTextButFoldedNamesAreCopied) {
  JIX_TEST_IN_OWN_PROCESS();
  // The record keeps this very pointer, so the text has to live as long as the table does; a
  // static array does.
  static const char permanent[] = "PERMANENT_NAME";
  JIX_IDENT *kept = intern(permanent, JIX_IDENT_F_NOCOPY);
  // Compares addresses, not characters: a copied name would have equal text and still fail here.
  EXPECT_EQ(kept->name, permanent);

  // The fold buffer is reused by every call: a record pointing into it would
  // change its name with the next folded interning.
  JIX_IDENT *folded = intern("first_folded", JIX_IDENT_F_UPCASE | JIX_IDENT_F_NOCOPY);
  intern("second_folded", JIX_IDENT_F_UPCASE);
  EXPECT_STREQ(folded->name, "FIRST_FOLDED");
  EXPECT_EQ(intern("FIRST_FOLDED", JIX_IDENT_F_LOOKUP), folded);
}

TEST(IdentHash, GivenLengthUsesThatManyBytes) {
  JIX_TEST_IN_OWN_PROCESS();
  // The source goes on after the third byte, so the stored name must be a terminated copy of "ABC"
  // and not a pointer into "ABCDEF".
  JIX_IDENT *prefix = intern("ABCDEF", 0, 3);
  EXPECT_STREQ(prefix->name, "ABC");
  EXPECT_EQ(intern("ABC"), prefix);
  // The length is applied to the source and the result is folded: "abcxyz" becomes "abc", then
  // "ABC", which is the record already there.
  EXPECT_EQ(intern("abcxyz", JIX_IDENT_F_UPCASE, 3), prefix);
}

TEST(IdentHash, FoldedNamesAreCutAtOneThousandCharacters) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string longname(1500, 'q');
  JIX_IDENT *given = intern(longname.c_str(), JIX_IDENT_F_UPCASE, 1500);
  JIX_IDENT *terminated = intern(longname.c_str(), JIX_IDENT_F_UPCASE);
  EXPECT_EQ(given->len, 1000);
  EXPECT_EQ(given, terminated);
  // An unfolded name of exactly 1000 letters finds the cut record, so the cut text is what was
  // hashed and stored.
  EXPECT_EQ(intern(std::string(1000, 'Q').c_str()), given);
  // Without folding the whole name counts.
  EXPECT_EQ(intern(longname.c_str())->len, 1500);
}

TEST(IdentHash, BytesAboveAsciiHashInRangeAndStayDistinct) {
  JIX_TEST_IN_OWN_PROCESS();
  // 0xC1 hashes as 'A' (0x41): same bucket, different names.
  EXPECT_EQ(jix::ident_text_hash("\xC1", 1), jix::ident_text_hash("A", 1));
  const char *names[] = {"\xC1", "A", "\xFF\xFE\x80", "\x7F\x7E\x00", "CAF\xC3\xA9"};
  std::vector<JIX_IDENT *> recs;
  for (const char *n : names) recs.push_back(intern(n));
  // Comparing each record with the earlier ones covers each pair once, ten pairs for five names.
  for (size_t i = 0; i < recs.size(); i++) {
    EXPECT_EQ(intern(names[i], JIX_IDENT_F_LOOKUP), recs[i]) << i;
    for (size_t j = 0; j < i; j++) EXPECT_NE(recs[i], recs[j]) << i << " " << j;
  }
  // Folding leaves bytes that are not lower-case letters alone.
  EXPECT_STREQ(intern("caf\xC3\xA9", JIX_IDENT_F_UPCASE)->name, "CAF\xC3\xA9");
}

TEST(IdentHash, HashFollowsTheTable) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(jix::ident_text_hash("", 0), 0u);
  EXPECT_EQ(jix::ident_text_hash("A", 1), 0x3A41BBC0u);
  // The running value is doubled before the next byte's value is added, so the order of the
  // letters matters. The sum is taken in 32 bits, here 0x74837780 + 0x318C0FC0 = 0xA60F8740.
  EXPECT_EQ(jix::ident_text_hash("AB", 2), 2u * 0x3A41BBC0u + 0x318C0FC0u);
  EXPECT_EQ(jix::ident_text_hash("\x01", 1), 0x14AD0FC0u);
}

TEST(IdentHash, GrowthThroughPrimeSizesKeepsEveryRecord) {
  JIX_TEST_IN_OWN_PROCESS();
  std::vector<std::pair<std::string, JIX_IDENT *>> names;
  intern("X0");
  names.emplace_back("X0", intern("X0"));
  // 70 predefined + 4204 more reaches the threshold of 4274 exactly.
  while (jix::ident_table_stats().count < 4274) {
    // The vector already holds X0, so the numbering starts at NAME_1 and no name repeats; a repeat
    // would leave the count unchanged.
    std::string n = "NAME_" + std::to_string(names.size());
    names.emplace_back(n, intern(n.c_str()));
  }
  // Reaching the threshold is not enough to grow: the table still has its first size at 4274
  // records, and the next one moves it to 4397 buckets with a threshold of 2 * 4397 = 8794.
  EXPECT_EQ(jix::ident_table_stats().buckets, 2137);
  names.emplace_back("THE_4275TH", intern("THE_4275TH"));
  jix::HashTableStats st = jix::ident_table_stats();
  EXPECT_EQ(st.buckets, 4397);
  EXPECT_EQ(st.count, 4275);
  EXPECT_EQ(st.threshold, 8794);
  // Callers hold record addresses, so growth may relink the records but must not move them.
  for (const auto &[text, rec] : names) ASSERT_EQ(intern(text.c_str(), JIX_IDENT_F_LOOKUP), rec) << text;
  for (int i = 0; i < JIX_IDENT_PREDEF_COUNT; i++)
    ASSERT_EQ(intern(JIX_IdentPredef[i]->name, JIX_IDENT_F_LOOKUP), JIX_IdentPredef[i]);
}

TEST(HashTableNextSize, StepsThroughThePrimeList) {
  struct Case {
    int32_t n, next;
  };
  // The result is the first listed size strictly above n: 4396 gives 4397, while 2137 gives 4397
  // and not itself. The last size returns itself, so there is no step beyond it.
  for (const Case &c : {Case{0, 421}, Case{421, 1051}, Case{1051, 2137}, Case{2137, 4397}, Case{4396, 4397},
                        Case{9104807, 18209621}, Case{18209620, 18209621}, Case{18209621, 18209621}}) {
    EXPECT_EQ(jix::hash_table_next_size(c.n), c.next) << c.n;
  }
}

// A small table of the same kind, to look at its chains.
struct TestRec {
  TestRec *next = nullptr;
  std::string text;
};
// Tells the table template how to reach a record's link, text and length. The link is returned by
// reference because the table has to rewrite it when it inserts or rehashes.
struct TestTraits {
  using Record = TestRec;
  static TestRec *&next(TestRec &r) { return r.next; }
  static const char *text(const TestRec &r) { return r.text.data(); }
  static int32_t length(const TestRec &r) { return static_cast<int32_t>(r.text.size()); }
};

TEST(ChainedTable, ChainsStayOrderedThroughGrowth) {
  // The core's tables live for the process, and so does this one.
  static jix::ChainedTable<TestTraits> table("test table", "old test table");
  table.create(421);
  // The table stores bare pointers, so each record is allocated separately and keeps its address
  // while this vector grows.
  std::vector<std::unique_ptr<TestRec>> recs;
  for (int i = 0; i < 3000; i++) {
    auto r = std::make_unique<TestRec>();
    // For example i = 27 gives seven letters B followed by 27. The three remainders together
    // repeat only after 7 * 26 * 97 = 17654 numbers, so the 3000 texts are all different.
    r->text = std::string(static_cast<size_t>(i % 7 + 1), static_cast<char>('A' + i % 26)) + std::to_string(i % 97);
    // The returned link is either the one that points at the matching record or the place where a
    // new record keeps the chain in order, so the same link serves the test and the insertion.
    TestRec **link = table.find_link(r->text.data(), TestTraits::length(*r));
    if (jix::ChainedTable<TestTraits>::matches(*link, r->text.data(), TestTraits::length(*r))) continue;
    table.insert(link, r.get());
    recs.push_back(std::move(r));
  }
  EXPECT_GT(table.stats().buckets, 421);
  int multi = 0;
  table.visit_chains([&](int32_t, TestRec *r) {
    // Counts chains of two or more records; if there were none, the order check below would pass
    // without comparing anything.
    if (r && r->next) multi++;
    for (; r && r->next; r = r->next) {
      const TestRec &a = *r, &b = *r->next;
      // Shorter texts come first, and texts of equal length descend: "B1" stands before "A1", and
      // both stand before "AA1".
      ASSERT_TRUE(a.text.size() < b.text.size() || (a.text.size() == b.text.size() && a.text > b.text))
          << a.text << " before " << b.text;
    }
  });
  EXPECT_GT(multi, 0);
  for (const auto &r : recs) EXPECT_EQ(*table.find_link(r->text.data(), TestTraits::length(*r)), r.get());
}

// ---- String constants -------------------------------------------------------

JIX_STRING *sconst(const char *text, int32_t len, int flags = 0) {
  // Here the length is taken as given and not measured, so 0 means the empty text even when text
  // points at characters.
  return JIX_StrConstIntern(text, len, flags, MSG_LONGJMP, nullptr);
}

TEST(StrConst, SameTextSameAddress) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_STRING *a = sconst("hello", 5);
  // A second buffer with the same characters shows that the match is made on text and not on the
  // caller's address.
  std::string copy = "hello";
  EXPECT_EQ(sconst(copy.c_str(), 5), a);
  EXPECT_NE(sconst("Hello", 5), a);
  EXPECT_EQ(a->slen, 5);
  EXPECT_EQ(a->stype, 0);
  EXPECT_STREQ(a->s, "hello");
  EXPECT_NE(a->s, copy.c_str());
  EXPECT_EQ(jix::strconst_table_stats().buckets, 1051);
}

TEST(StrConst, EmptyTextIsTheOneStaticString) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_STRING *e = sconst("", 0);
  EXPECT_EQ(e, jix::strconst_empty());
  EXPECT_EQ(sconst("abc", 0), e);
  // A null pointer is accepted with length 0, and even a lookup-only call gets the empty string,
  // since it needs no table entry.
  EXPECT_EQ(sconst(nullptr, 0, JIX_STRCONST_F_LOOKUP), e);
  EXPECT_EQ(e->slen, 0);
  // The empty text is never stored in the table.
  EXPECT_EQ(jix::strconst_table_stats().count, 0);
}

TEST(StrConst, LookupNoCopyAndGivenLength) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(sconst("absent", 6, JIX_STRCONST_F_LOOKUP), nullptr);
  static const char permanent[] = "kept text";
  JIX_STRING *kept = sconst(permanent, 9, JIX_STRCONST_F_NOCOPY);
  EXPECT_EQ(kept->s, permanent);
  EXPECT_EQ(sconst("kept text", 9, JIX_STRCONST_F_LOOKUP), kept);
  // Texts equal in their first length bytes are one constant.
  JIX_STRING *ab = sconst("abXYZ", 2);
  EXPECT_EQ(sconst("abQQQ", 2), ab);
  // The stored copy ends after the two given bytes, although the source goes on.
  EXPECT_STREQ(ab->s, "ab");
}

TEST(StrConst, GrowthKeepsEveryConstant) {
  JIX_TEST_IN_OWN_PROCESS();
  std::vector<std::pair<std::string, JIX_STRING *>> all;
  // 2103 is one more than twice the first size of 1051 buckets, just enough to make the table grow
  // once.
  for (int i = 0; i < 2103; i++) {
    std::string t = "constant " + std::to_string(i);
    all.emplace_back(t, sconst(t.c_str(), static_cast<int32_t>(t.size())));
  }
  EXPECT_EQ(jix::strconst_table_stats().buckets, 2137);
  for (const auto &[t, s] : all)
    ASSERT_EQ(sconst(t.c_str(), static_cast<int32_t>(t.size()), JIX_STRCONST_F_LOOKUP), s);
}

std::string g_help;
// The text comes with a length, so exactly n bytes are appended; a line end arrives as a flag and
// not as a character.
void capture_help(int flags, char *buf, int n) {
  g_help.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_help += '\n';
}

std::string listing(void (*help)()) {
  g_help.clear();
  // Output is diverted only around the call, so messages from the test framework do not end up in
  // the listing.
  JIX_ToutPush(capture_help);
  help();
  JIX_ToutPop();
  return g_help;
}

TEST(TableHelp, IdentifierListingCountsAndNamesEveryEntry) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_IDENT *id = intern("LISTED_BY_HELP");
  jix::HashTableStats st = jix::ident_table_stats();
  std::string out = listing(JIX_IdentHashHelp);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // heading comes first.
  EXPECT_EQ(out.rfind("Identifier hash table:\n", 0), 0u) << out.substr(0, 200);
  EXPECT_NE(out.find("    Maintained # identifiers: " + std::to_string(st.count) + "\n"), std::string::npos);
  EXPECT_NE(out.find("    Resize threshold: " + std::to_string(st.threshold) + "\n"), std::string::npos);
  // The stored count and the total printed with the entries must agree.
  EXPECT_NE(out.find("    Total # entries:  " + std::to_string(st.count) + "\n"), std::string::npos);
  EXPECT_NE(out.find("            >" + std::string(id->name) + "<\n"), std::string::npos);
}

TEST(TableHelp, StringConstantListingShowsTheTexts) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_StrConstIntern("a constant text", 0 + 15, 0, MSG_LONGJMP, nullptr);
  jix::HashTableStats st = jix::strconst_table_stats();
  std::string out = listing(JIX_StrConstHelp);
  EXPECT_EQ(out.rfind("String Constant hash table:\n", 0), 0u);
  EXPECT_NE(out.find("    Maintained # string constants: " + std::to_string(st.count) + "\n"), std::string::npos);
  EXPECT_NE(out.find("            >a constant text<\n"), std::string::npos) << out.substr(0, 400);
}

}  // namespace
