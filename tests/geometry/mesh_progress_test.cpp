// Progress reporting of mesh operations, driven from C into language
// reporters that record every call: the percentages of each step size, the
// final report, stopping, USERDATA by reference, function beside method, and
// the refusals of the keywords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::raised_code;

// Reporters that print what they were given: "F<percent>" from the function,
// "M<percent>" from the method, and "(u)" when USERDATA came along.
constexpr const char *kReporters =
    "function mpt_rec, p, userdata=u\n"
    "  if n_elements(u) gt 0 then begin\n"
    "    print, 'F', p, '(u)', format='(A, I0, A)'\n"
    "    u = u + 1\n"
    "  endif else print, 'F', p, format='(A, I0)'\n"
    "  p = 'changed by the reporter'\n"
    "  return, 1\n"
    "end\n"
    "function mpt_stop, p\n  print, 'S', p, format='(A, I0)'\n  return, 0\nend\n"
    "function mpt_struct, p\n  return, {a: 1}\nend\n"
    "pro mpt_obj__define\n  s = {mpt_obj, n: 0L}\nend\n"
    "function mpt_obj::step, p, userdata=u\n"
    "  print, 'M', p, n_elements(u) gt 0 ? '(u)' : '', format='(A, I0, A)'\n"
    "  return, 1\n"
    "end\n";

class MeshProgress : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kReporters);
    captured().clear();
  }
  static std::string &captured() { return jixtest::captured(); }
  // The reports printed so far, one word per line joined by blanks.
  static std::string reports() {
    std::string out;
    for (char ch : captured()) out += ch == '\n' ? ' ' : ch;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
};

// Keyword values over the test's own storage.
struct Keywords {
  JIX_VARIABLE callback{}, method{}, object{}, percent{}, userdata{};
  jix::JIX_MESH_PROGRESS_KW kw{};
  Keywords &function(const char *name) {
    callback = jixtest::string_scalar(name);
    kw.callback_given = 1, kw.callback = &callback;
    return *this;
  }
  Keywords &step(JIX_LONG p) {
    percent = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, p);
    kw.percent_given = 1, kw.percent = &percent;
    return *this;
  }
  Keywords &with_method(JIX_HVID id, const char *name) {
    object = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, id);
    method = jixtest::string_scalar(name);
    kw.object_given = kw.method_given = 1, kw.object = &object, kw.method = &method;
    return *this;
  }
  Keywords &with_userdata(JIX_LONG v) {
    userdata = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, v);
    kw.userdata_given = 1, kw.userdata = &userdata;
    return *this;
  }
};

// A run of units units of work, each counted done = 1, 2, ...; false when a
// reporter stopped it.
bool run_units(Keywords &k, int units) {
  jix::JIX_MESH_PROGRESS p;
  jix::JIX_MeshProgressInit(&p, &k.kw);
  jix::JIX_MeshProgressSetTotal(&p, units);
  bool finished = true;
  for (int i = 1; i <= units && finished; ++i) finished = jix::JIX_MeshProgressStep(&p, i) != 0;
  jix::JIX_MeshProgressFinish(&p);
  return finished;
}

TEST_F(MeshProgress, PercentagesAreCountedPerReportAndEndAt100) {
  const struct {
    JIX_LONG percent;
    int units;
    const char *want;
  } cases[] = {
      {100, 10, "F0 F100"},             // the first unit and the last
      {25, 10, "F0 F25 F50 F75 F100"},  // the last unit reaches 100 itself
      {30, 10, "F0 F30 F60 F90 F100"},  // 100 from the finish
      {50, 1, "F0 F100"},               // one unit: its report, then the finish
      {5, 4, "F0 F5 F10 F15 F100"},     // steps below one unit: one report per unit
      {10, 0, "F100"},                  // no work: the final report alone
  };
  for (const auto &c : cases) {
    captured().clear();
    Keywords k;
    k.function("mpt_rec").step(c.percent);
    EXPECT_TRUE(run_units(k, c.units));
    EXPECT_EQ(reports(), c.want) << c.percent << "% of " << c.units;
  }
}

TEST_F(MeshProgress, DefaultStepIsFivePercent) {
  Keywords k;
  k.function("MPT_REC");
  EXPECT_TRUE(run_units(k, 100));
  std::string want;
  for (int p = 0; p <= 100; p += 5) want += (p ? " F" : "F") + std::to_string(p);
  EXPECT_EQ(reports(), want);
}

TEST_F(MeshProgress, AZeroResultStopsAndTheFinishStillReports) {
  Keywords k;
  k.function("mpt_stop").step(10);
  EXPECT_FALSE(run_units(k, 50));
  EXPECT_EQ(reports(), "S0 S100");
}

TEST_F(MeshProgress, UserdataIsTheCallersVariableAsKeyword) {
  Keywords k;
  k.function("mpt_rec").step(50).with_userdata(10);
  EXPECT_TRUE(run_units(k, 4));
  EXPECT_EQ(reports(), "F0(u) F50(u) F100(u)");
  // Each report added one to the caller's own variable.
  EXPECT_EQ(k.userdata.type, JIX_TYP_LONG);
  EXPECT_EQ(k.userdata.value.l, 13);
}

TEST_F(MeshProgress, MethodReportsAloneOrBehindTheFunction) {
  jixtest::StatementTest::run("mpt_o = obj_new('mpt_obj')");
  JIX_VPTR o = JIX_GetVarAddr("MPT_O");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->type, JIX_TYP_OBJREF);
  captured().clear();
  {
    Keywords k;
    k.with_method(o->value.hvid, "step").step(50).with_userdata(1);
    EXPECT_TRUE(run_units(k, 4));
    EXPECT_EQ(reports(), "M0(u) M50(u) M100(u)");
  }
  captured().clear();
  {
    // Both: the function takes every report that a unit makes due, so the
    // method is never reached, and the final 100 goes to the function alone.
    Keywords k;
    k.function("mpt_rec").with_method(o->value.hvid, "step").step(50);
    EXPECT_TRUE(run_units(k, 4));
    EXPECT_EQ(reports(), "F0 F50 F100");
  }
  captured().clear();
  {
    // A unit whose counter also passes the threshold as the function's
    // report advanced it reaches the method too; its 100 ends the run.
    Keywords k;
    k.function("mpt_rec").with_method(o->value.hvid, "step").step(100);
    EXPECT_TRUE(run_units(k, 1));
    EXPECT_EQ(reports(), "F0 M100");
  }
  captured().clear();
  {
    Keywords k;
    k.with_method(0, "step");  // a null object makes no reports
    EXPECT_TRUE(run_units(k, 4));
    EXPECT_EQ(reports(), "");
  }
}

TEST_F(MeshProgress, RefusedKeywordsRaiseBeforeAnyReport) {
  std::vector<JIX_STRING> one = jixtest::strings({"mpt_rec"});
  jixtest::ArrayValue names(JIX_TYP_STRING, one.data(), 1, sizeof(JIX_STRING));
  const struct {
    const char *what;
    void (*set)(Keywords &);
    int code;
  } cases[] = {
      {"PERCENT=0", [](Keywords &k) { k.function("mpt_rec").step(0); }, JIX_M_KEYWORD_BADVAL},
      {"PERCENT=101", [](Keywords &k) { k.function("mpt_rec").step(101); }, JIX_M_KEYWORD_BADVAL},
      {"callback not a string",
       [](Keywords &k) {
         k.function("x");
         k.callback = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
       },
       JIX_M_REQSTR},
      {"object alone",
       [](Keywords &k) {
         k.with_method(0, "step");
         k.kw.method_given = 0;
       },
       JIX_M_CLIP_REQKEYWORD},
      {"method alone",
       [](Keywords &k) {
         k.with_method(0, "step");
         k.kw.object_given = 0;
       },
       JIX_M_CLIP_REQKEYWORD},
      {"object not an object reference",
       [](Keywords &k) {
         k.with_method(0, "step");
         k.object = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
       },
       JIX_M_REQOBJREF},
      {"method not a string",
       [](Keywords &k) {
         k.with_method(0, "step");
         k.method = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
       },
       JIX_M_REQSTR},
  };
  for (const auto &c : cases) {
    captured().clear();
    Keywords k;
    c.set(k);
    EXPECT_EQ(raised_code([&] { run_units(k, 10); }), c.code) << c.what;
    EXPECT_EQ(reports().find('F'), std::string::npos) << c.what;
  }
  // A callback array is not a scalar.
  Keywords k;
  k.function("mpt_rec");
  k.kw.callback = names.var();
  EXPECT_EQ(raised_code([&] { run_units(k, 10); }), JIX_M_NOTSCALAR);
}

TEST_F(MeshProgress, MissingKeywordIsNamedFirst) {
  Keywords k;
  k.with_method(0, "step");
  k.kw.method_given = 0;
  EXPECT_NE(raised_code([&] { run_units(k, 1); }), 0);
  const JIX_STRING &m = jix::error_state().fields.msg;
  const std::string text(m.s, static_cast<size_t>(m.slen));
  EXPECT_NE(text.find("The PROGRESS_METHOD keyword is required with the PROGRESS_OBJECT"), std::string::npos)
      << text;
}

TEST_F(MeshProgress, ReporterErrorsUnwindThroughTheRun) {
  const struct {
    const char *function;
    int code;
  } cases[] = {{"mpt_no_such_function", JIX_M_UPRO_UNDEF}, {"mpt_struct", JIX_M_STRUCTCONV}};
  for (const auto &c : cases) {
    Keywords k;
    k.function(c.function);
    EXPECT_EQ(raised_code([&] { run_units(k, 3); }), c.code) << c.function;
  }
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
}

}  // namespace
