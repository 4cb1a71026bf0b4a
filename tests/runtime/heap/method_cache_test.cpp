// The methods a class has found stay right while routines and classes
// change: a method compiled for a subclass after the inherited one was
// called, a method compiled again, a built-in method overridden later, the
// session reset, and one call site serving objects of several classes.
#include <gtest/gtest.h>

#include <string>

#include "support/statements.hpp"

namespace {

using jixtest::compile_text;

class MethodCache : public jixtest::StatementTest {
 protected:
  // Classes A and B (B inherits A) and A::WHO giving 'A'.
  static void define_classes() {
    compile_text(
        "pro a__define\n  s = {a, x: 0}\nend\n"
        "pro b__define\n  s = {b, inherits a}\nend\n"
        "pro c__define\n  s = {c, inherits b}\nend\n"
        "function a::who\n  return, 'A'\nend\n");
  }
};

TEST_F(MethodCache, AMethodCompiledForASubclassLaterIsTheOneCalled) {
  define_classes();
  run("o = obj_new('c')");
  EXPECT_EQ(run("print, o->who()"), "A\n");
  compile_text("function b::who\n  return, 'B'\nend\n");
  EXPECT_EQ(run("print, o->who()"), "B\n") << "the inherited method cached for C gives way";
  compile_text("function c::who\n  return, 'C'\nend\n");
  EXPECT_EQ(run("print, o->who()"), "C\n");
  compile_text("function c::who\n  return, 'C2'\nend\n");
  EXPECT_EQ(run("print, o->who()"), "C2\n") << "a method compiled again runs its new code";
  run("p = obj_new('b')");
  EXPECT_EQ(run("print, p->who()"), "B\n");
  compile_text("function a::who\n  return, 'A2'\nend\n");
  EXPECT_EQ(run("print, p->who(), ' ', o->who(), ' ', (obj_new('a'))->who()"), "B C2 A2\n");
}

TEST_F(MethodCache, ABuiltInMethodOverriddenLaterIsTheOneCalled) {
  compile_text("pro mylist__define\n  s = {mylist, inherits list}\nend\n");
  run("l = obj_new('mylist') & l->add, 1 & l->add, 2");
  EXPECT_EQ(run("print, l.count()"), "           2\n");
  compile_text("pro mylist::add, v\n  self->list::add, v * 10\nend\n");
  run("l->add, 3");
  EXPECT_EQ(run("print, l[2], l.count()"), "      30           3\n");
  // A list of the class itself keeps the built-in method.
  run("k = list() & k->add, 3");
  EXPECT_EQ(run("print, k[0]"), "       3\n");
}

TEST_F(MethodCache, ASessionResetForgetsWhatTheClassesFound) {
  for (const char *reset : {".reset_session", ".full_reset_session"}) {
    SCOPED_TRACE(reset);
    define_classes();
    compile_text("function b::who\n  return, 'B'\nend\n");
    run("o = obj_new('c')");
    EXPECT_EQ(run("print, o->who()"), "B\n");
    run(reset);
    // The same names, with other methods: only A has one now.
    define_classes();
    run("o = obj_new('c')");
    EXPECT_EQ(run("print, o->who()"), "A\n");
    run(reset);
  }
}

TEST_F(MethodCache, OneCallSiteServesObjectsOfEveryClass) {
  define_classes();
  compile_text(
      "function c::who\n  return, 'C'\nend\n"
      "function all_who, objs\n  s = ''\n"
      "  for i = 0, n_elements(objs) - 1 do s = s + (objs[i])->who()\n  return, s\nend\n");
  run("objs = [obj_new('a'), obj_new('b'), obj_new('c'), obj_new('b'), obj_new('c'), obj_new('a')]");
  EXPECT_EQ(run("print, all_who(objs)"), "AACACA\n");
  compile_text("function b::who\n  return, 'B'\nend\n");
  EXPECT_EQ(run("print, all_who(objs)"), "ABCBCA\n");
  // The variable the call site reads takes an object of another class.
  run("o = obj_new('a') & s = o->who() & o = obj_new('c') & s = s + o->who()");
  EXPECT_EQ(run("print, s"), "AC\n");
}

}  // namespace
