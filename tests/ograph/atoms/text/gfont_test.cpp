// JIXgrFont from native code: the FreeType use every font holds, the
// vector-font number of "Hershey" names, the realisation order NAME,
// SUBSTITUTE, "Helvetica" with its messages only at the first realisation,
// and the default font of the texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ograph/atoms/text/gfont.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

// The names a device context accepts, and the calls it got.
std::set<std::string> g_accepted;
// Each call is kept in order as "name/number", so a test can check both which fonts were tried and
// in what sequence.
std::vector<std::string> g_tried;

// Stands in for the context's SetFont slot. It is a plain function that captures nothing, so its
// answers and its log live in the two globals above; "Hershey*5" with vector number 5 is logged as
// "Hershey*5/5".
int accepting_set_font(JIX_DS_CONTEXT *, const char *name, int vector_font, int) {
  g_tried.push_back(std::string(name) + "/" + std::to_string(vector_font));
  return g_accepted.count(name) ? 1 : 0;
}

class GrFont : public jixtest::StatementTest {
 protected:
  jixtest::DsRecording rec;
  std::vector<JIX_HVID> made;
  void SetUp() override {
    StatementTest::SetUp();
    // Closes the library whatever its count, so the use counts checked below start from 0.
    JIX_FTShutdown();
    rec.table()->SetFont = accepting_set_font;
    g_accepted.clear();
    g_tried.clear();
  }
  void TearDown() override {
    // Fonts are remembered by heap id, not by pointer, so one that has already gone is skipped.
    // Cleanup comes before the delete because it gives back the font's FreeType use.
    for (JIX_HVID id : made)
      if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
        JIX_grFontCleanup(hv, MSG_RET, nullptr);
        JIX_HeapVarDelete(id, nullptr, 0);
      }
    JIX_FTShutdown();
  }
  // A null argument leaves that property at its default, while an empty string still counts as
  // given. The font is recorded in made before its properties are set, so TearDown reaches it even
  // if that step fails.
  JIX_HEAPVAR *font(const char *name = nullptr, const char *substitute = nullptr) {
    JIX_HEAPVAR *f = JIX_grFontCreateDefault(1);
    EXPECT_NE(f, nullptr);
    if (!f) return nullptr;
    made.push_back(f->hvid);
    jix::GrFontSetKw kw{};
    if (name) {
      JIX_StrStore(&kw.name, name);
      kw.name_given = 1;
    }
    if (substitute) {
      JIX_StrStore(&kw.substitute, substitute);
      kw.substitute_given = 1;
    }
    JIX_grFontSetProperty(f, &kw, 0, nullptr, MSG_RET, nullptr);
    JIX_StrDelete(&kw.name, 1);
    JIX_StrDelete(&kw.substitute, 1);
    return JIX_HeapVarHashFind(made.back());
  }
  int realize(JIX_HEAPVAR *f) { return JIX_grFontRealize(f, rec.table(), rec.context(), 1); }
};

TEST_F(GrFont, EveryFontHoldsOneFreeTypeUse) {
  EXPECT_EQ(JIX_FTUseCount(), 0);
  JIX_HEAPVAR *a = font();
  JIX_HEAPVAR *b = font();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(JIX_FTUseCount(), 2);
  EXPECT_TRUE(JIX_FTIsOpen());
  JIX_grFontCleanup(a, MSG_RET, nullptr);
  EXPECT_EQ(JIX_FTUseCount(), 1);
  JIX_grFontCleanup(JIX_HeapVarHashFind(made[1]), MSG_RET, nullptr);
  EXPECT_FALSE(JIX_FTIsOpen());
  // Both fonts are already cleaned up; left in the list, they would be cleaned a second time by
  // TearDown.
  made.clear();
  // Session reset closes the library whatever the count.
  font();
  font();
  JIX_grFontSessionReset(nullptr);
  EXPECT_FALSE(JIX_FTIsOpen());
  EXPECT_EQ(JIX_FTUseCount(), 0);
}

TEST_F(GrFont, DefaultsAndTheVectorFontNumber) {
  JIX_HEAPVAR *f = font();
  ASSERT_NE(f, nullptr);
  const jix::GrFontView *v = jix::gr_font_part(f);
  EXPECT_EQ(v->version, 851);
  EXPECT_EQ(v->fontflags, 1);
  EXPECT_STREQ(v->name.s, "Helvetica");
  EXPECT_STREQ(v->substitute.s, "Helvetica");
  EXPECT_FLOAT_EQ(v->size, 12.0f);
  EXPECT_FLOAT_EQ(v->thick, 1.0f);
  EXPECT_EQ(v->hershey, 0);
  struct Case {
    const char *name;
    JIX_LONG hershey;
  };
  // The number after the star is the vector font, a bare "Hershey" means 3, case is ignored, and
  // any other name gives 0.
  for (const Case &c : {Case{"Hershey*5", 5}, Case{"Hershey", 3}, Case{"hershey*12", 12}, Case{"Times", 0}}) {
    JIX_HEAPVAR *g = font(c.name);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(jix::gr_font_part(g)->hershey, c.hershey) << c.name;
  }
}

TEST_F(GrFont, RealisationFallsBackWithMessagesOnlyTheFirstTime) {
  JIX_HEAPVAR *f = font("Nowhere", "Neither");
  ASSERT_NE(f, nullptr);
  g_accepted = {"Helvetica"};
  jixtest::captured().clear();
  EXPECT_EQ(realize(f), 1);
  const std::string first = jixtest::captured();
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Nowhere/0", "Neither/0", "Helvetica/0"}));
  EXPECT_NE(first.find("Requested font does not exist: Nowhere."), std::string::npos) << first;
  EXPECT_NE(first.find("Requested font does not exist: Neither."), std::string::npos) << first;
  // The bits under 0xC remember which candidate was selected: 0x4 for NAME, 0x8 for SUBSTITUTE,
  // and both for the "Helvetica" fallback.
  EXPECT_EQ(jix::gr_font_part(f)->fontflags & 0xC, 0xC);
  // Later realisations go to the fallback directly and quietly.
  g_tried.clear();
  jixtest::captured().clear();
  EXPECT_EQ(realize(f), 1);
  EXPECT_EQ(jixtest::captured(), "");
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Helvetica/0"}));
  // A new substitute is tried again (the choice is forgotten).
  jix::GrFontSetKw kw{};
  JIX_StrStore(&kw.substitute, "Courier");
  kw.substitute_given = 1;
  JIX_grFontSetProperty(f, &kw, 0, nullptr, MSG_RET, nullptr);
  JIX_StrDelete(&kw.substitute, 1);
  // "Helvetica" stays accepted too, so "Courier" must win by its place in the order. "Nowhere" is
  // tried again first because setting the substitute cleared the remembered choice.
  g_accepted.insert("Courier");
  g_tried.clear();
  EXPECT_EQ(realize(f), 1);
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Nowhere/0", "Courier/0"}));
  EXPECT_EQ(jix::gr_font_part(f)->fontflags & 0xC, 0x8);
  g_tried.clear();
  EXPECT_EQ(realize(f), 1);
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Courier/0"}));  // s = 8 skips NAME
}

TEST_F(GrFont, AVectorFontIsSelectedByItsNumber) {
  JIX_HEAPVAR *f = font("Hershey*5");
  g_accepted = {"Hershey*5"};
  EXPECT_EQ(realize(f), 1);
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Hershey*5/5"}));
  EXPECT_EQ(jix::gr_font_part(f)->fontflags & 0xC, 0x4);
}

TEST_F(GrFont, NothingSelectableGivesZero) {
  // The empty string replaces the default substitute, which is itself "Helvetica". SetUp emptied
  // the accepted names, so every attempt fails.
  JIX_HEAPVAR *f = font("Nowhere", "");
  jixtest::captured().clear();
  EXPECT_EQ(realize(f), 0);
  const std::string out = jixtest::captured();
  EXPECT_EQ(g_tried, (std::vector<std::string>{"Nowhere/0", "Helvetica/0"}));  // an empty substitute is skipped
  EXPECT_NE(out.find("Requested font does not exist: Helvetica."), std::string::npos) << out;
}

}  // namespace
