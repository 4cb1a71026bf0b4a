// The module frame: the method guard lets the core's unwind through
// untouched and turns every other exception into a message; the RAII holders
// release what they hold on every way out.
#include <functional>
#include <stdexcept>

#include "jix_modframe.hpp"
#include "module_fixture.hpp"

namespace {

class Frame : public jixmodtest::SessionTest {
 protected:
  void SetUp() override { start("/nonexistent"); }
};

// What a body raised, seen from outside the guard: the action of the
// unwind, or -1 for none.
template <class F> int unwind_action(F &&f) {
  try {
    f();
  } catch (const jix::MessageUnwind &u) {
    return u.action;
  }
  return -1;
}

TEST_F(Frame, GuardPassesTheCoresUnwindAndReportsTheRest) {
  int translated = 0, unknown = 0;
  auto translate = [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::runtime_error &) {
      translated++;
      JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    } catch (...) {
    }
  };
  auto report_unknown = [&] {
    unknown++;
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  };
  struct Case {
    const char *what;
    std::function<void()> body;
    int translated, unknown;
    long code;
  } cases[] = {
      // A message raised by the body (or by language code it called) is
      // neither translated nor reported as unknown: it reaches the caller.
      {"core unwind", [] { JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, "x"); }, 0, 0, JIX_M_FILE_NAMETOOLONG},
      {"library exception", [] { throw std::runtime_error("library"); }, 1, 0, JIX_M_KEYWORD_CONFLICT},
      {"anything else", [] { throw 42; }, 0, 1, JIX_M_KEYWORD_CONFLICT},
      {"allocation", [] { throw std::bad_alloc(); }, 0, 0, JIX_M_CNTGETMEM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    translated = unknown = 0;
    JIX_MessageResetSysvErrorState();
    int action = unwind_action([&] { jixmod::guard(c.body, translate, report_unknown); });
    EXPECT_EQ(action & 0xFF, MSG_LONGJMP);
    EXPECT_EQ(translated, c.translated);
    EXPECT_EQ(unknown, c.unknown);
    EXPECT_EQ(JIX_SysvErrorCodeValue(), c.code);
  }
  EXPECT_EQ(jixmod::guard([] { return 7; }, translate, report_unknown), 7);
}

TEST_F(Frame, HoldersReleaseOnEveryWayOut) {
  // A temporary held while the core unwinds goes back to the pool.
  const int before = JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP);
  unwind_action([] {
    jixmod::Temp t(JIX_StrToSTRING("held"));
    JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, "x");
  });
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), before);
  // A heap mark set for a scope is cleared when it ends, however it ends,
  // and a mark that was already there stays.
  run("o = obj_new('JIX_Container')");
  JIX_HVID id = hv_of("o")->hvid;
  unwind_action([&] {
    jixmod::HeapMark mark(id, JIX_HV_DESTROYING);
    EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_DESTROYING);
    JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, "x");
  });
  EXPECT_FALSE(JIX_HeapVarHashFind(id)->flags & JIX_HV_DESTROYING);
  JIX_HeapVarHashFind(id)->flags |= JIX_HV_NOSAVE;
  { jixmod::HeapMark mark(id, JIX_HV_NOSAVE); }
  EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_NOSAVE);
  // An object that is destroyed inside the scope is left alone.
  {
    jixmod::HeapMark mark(id, JIX_HV_STATIC);
    jixmod::destroy_object(id);
  }
  EXPECT_EQ(run("print, obj_valid(o)"), "   0\n");
}

}  // namespace
