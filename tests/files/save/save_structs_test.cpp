// Structure definitions met by RESTORE: a structure the session lacks is
// defined by its NAME__DEFINE procedure from the path first, one that
// conflicts with the session's is refused, or with
// RELAXED_STRUCTURE_ASSIGNMENT converted tag by tag by name, and a class
// comes back with its superclasses. The writer is a process of its own, so
// the reader's session never held the file's definitions.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/save/save_fixture.hpp"

namespace {

class SaveStructsTest : public jixtest::SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    file_ = dir_ + "/structs.sav";
  }
  std::string restore(const std::string &keywords = "") {
    return run(("restore, '" + file_ + "'" + keywords).c_str());
  }
  std::string file_;
};

TEST_F(SaveStructsTest, ConflictingDefinitionsAreRefusedOrConverted) {
  struct Case {
    const char *session;   // the session's definition, made before RESTORE
    const char *keywords;  // of RESTORE
    const char *check;
    const char *expected;  // what check prints
    const char *message;   // a message RESTORE must report, or null
  } cases[] = {
      // Another tag count.
      {"q = {sv_a, i: 0, f: 0.0, extra: 'x'}", "", "print, size(v, /tname), w", "INT      11\n",
       "Wrong number of tags defined for structure: SV_A"},
      {"q = {sv_b, i: 0, f: 0.0, extra: 'x'}", ", /relaxed_structure_assignment",
       "print, v.i, v.f, '[' + v.extra + ']', w", "       7      2.50000[]      11\n", nullptr},
      // A tag type changed from INT to FLOAT.
      {"q = {sv_c, i: 0.0, f: 0.0}", "", "print, size(v, /tname), w", "INT      11\n",
       "Unable to restore structure, tag type disagrees"},
      {"q = {sv_d, i: 0.0, f: 0.0}", ", /relaxed_structure_assignment", "print, v.i, v.f, size(v.i, /tname)",
       "      7.00000      2.50000FLOAT\n", nullptr},
      // A tag renamed: without RELAXED the value is taken position by position.
      {"q = {sv_e, i: 0, g: 0.0}", "", "print, v.i, v.g", "       7      2.50000\n", "Tag names disagree"},
      {"q = {sv_f, i: 0, g: 0.0}", ", /relaxed_structure_assignment", "print, v.i, v.g", "       7      0.00000\n",
       nullptr},
      // A tag of another shape, the count the same: the shape check names
      // the structure and the tag.
      {"q = {sv_g, i: 0, f: fltarr(2)}", "", "print, size(v, /tname), w", "INT      11\n",
       "Conflicting data structures: SV_G,F."},
      {"q = {sv_h, i: 0, f: fltarr(2)}", ", /relaxed_structure_assignment", "print, v.i, v.f & print, w",
       "       7      2.50000      0.00000\n      11\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.session);
    std::string name = std::string(c.session).substr(5, 4);
    in_child("v = {" + name + ", i: 7, f: 2.5} & w = 11 & save, v, w, filename='" + file_ + "'");
    run(c.session);
    run("v = 0 & w = 0");
    std::string out = restore(c.keywords);
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // A conflict in the tags' shapes is not one in their count.
    EXPECT_EQ(c.message && out.find("Wrong number of tags") != std::string::npos,
              std::strstr(c.message ? c.message : "", "Wrong number of tags") != nullptr)
        << out;
    EXPECT_EQ(run(c.check), c.expected) << out;
  }
}

TEST_F(SaveStructsTest, UnknownStructureIsDefinedByItsProcedureFirst) {
  in_child("v = {sv_def, a: 3, b: 4.5} & save, v, filename='" + file_ + "'");
  // The session's definition has a third tag: with RELAXED the file's value
  // is converted into it; NO_COMPILE takes the file's definition as it is.
  std::ofstream(dir_ + "/sv_def__define.pro") << "pro sv_def__define\n  print, 'defining'\n"
                                                 "  s = {sv_def, a: 0, b: 0.0, c: 'new'}\nend\n";
  run(("cd, '" + dir_ + "'").c_str());
  std::string out = restore(", /relaxed_structure_assignment");
  EXPECT_NE(out.find("defining"), std::string::npos) << out;
  EXPECT_EQ(run("print, v.a, v.b, '[' + v.c + ']'"), "       3      4.50000[]\n");
}

TEST_F(SaveStructsTest, NoCompileTakesTheFileDefinition) {
  in_child("v = {sv_nc, a: 3, b: 4.5} & save, v, filename='" + file_ + "'");
  std::ofstream(dir_ + "/sv_nc__define.pro") << "pro sv_nc__define\n  print, 'defining'\n"
                                                "  s = {sv_nc, a: 0, b: 0.0, c: 'new'}\nend\n";
  run(("cd, '" + dir_ + "'").c_str());
  std::string out = restore(", /no_compile");
  EXPECT_EQ(out.find("defining"), std::string::npos) << out;
  EXPECT_EQ(run("print, n_tags(v), v.a"), "           2       3\n");
}

// An anonymous structure whose named part is converted is read with the
// file's definitions, which go away again after each RESTORE: restoring it
// over and over keeps the memory in use unchanged.
TEST_F(SaveStructsTest, ConvertedAnonymousStructureLeavesNoDefinitionBehind) {
  in_child("v = {a: 1, part: {sv_part, x: 1, y: 2.0}} & save, v, filename='" + file_ + "'");
  run("q = {sv_part, x: 1.5d, z: 3}");
  restore(", /relaxed_structure_assignment");
  run("m0 = memory(/current)");
  for (int i = 0; i < 10; ++i) restore(", /relaxed_structure_assignment");
  EXPECT_EQ(run("print, memory(/current) - m0, v.a, v.part.x, v.part.z, size(v.part.x, /tname)"),
            "           0       1       1.0000000       0DOUBLE\n");
}

TEST_F(SaveStructsTest, ClassComesBackWithItsSuperclasses) {
  in_child(
      "b = {sv_base, v: 0L} & s = {sv_sub, inherits sv_base, w: 0.0} & o = obj_new('sv_sub') & "
      "save, o, filename='" +
      file_ + "'");
  restore();
  EXPECT_EQ(run("print, obj_isa(o, 'sv_base'), obj_isa(o, 'sv_sub')"), "   1   1\n");
}

}  // namespace
