// The COM adapter against the real bridge layer with in-process sessions:
// statements and variables, a failed object creation, a failed event with
// its error information, and two client threads on one wrapper.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "mscompal_support.hpp"
#include "support/process_usage.hpp"
#include "support/own_process.hpp"

using namespace jix::automation;
using namespace mscompaltest;

namespace {

// The layer binds the real bridge layer and starts the core once in a
// process: each test runs in a process of its own.
class RealLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // the test runs again alone
    UseBridgeLayer(JIX_TEST_LIBRARY_DIR);
    setenv("JIX_PATH", JIX_TEST_PRO_DIR, 1);
    ASSERT_EQ(JIX_MSCOMPAL_Initialize(), S_OK) << LastError(0);
    ASSERT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"jixpaltest", 0, u"", &cookie_), S_OK) << LastError(0);
    ASSERT_EQ(JIX_MSCOMPAL_CreateObject(cookie_, 0, nullptr, nullptr, 0, ""), S_OK) << LastError(cookie_);
  }
  void TearDown() override {
    if (cookie_) JIX_MSCOMPAL_ReleaseWrapper(cookie_);
  }
  int32_t cookie_ = 0;
};

}  // namespace

TEST_F(RealLayer, StatementsAndVariablesOfTheSession) {
  JIX_TEST_IN_OWN_PROCESS();
  VARIANT five;
  VariantInit(&five);
  five.vt = VT_I4;
  five.lVal = 5;
  ASSERT_EQ(JIX_MSCOMPAL_SetJIXVariable(cookie_, u"a", five), S_OK) << LastError(cookie_);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"b = a * 2.5d & c = 'tw' + 'o'"), S_OK) << LastError(cookie_);
  Variant b, c;
  ASSERT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie_, u"b", b.get()), S_OK) << LastError(cookie_);
  EXPECT_EQ(b->vt, VT_R8);
  EXPECT_EQ(b->dblVal, 12.5);
  ASSERT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie_, u"c", c.get()), S_OK);
  EXPECT_EQ(Text(c->bstrVal), "two");
  Variant again;
  ASSERT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie_, u"c", again.get()), S_OK) << LastError(cookie_);
  EXPECT_EQ(Text(again->bstrVal), "two");
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"x = undefined_function_xyz(1)"), E_FAIL);
  EXPECT_NE(LastError(cookie_), "");
}

// A failure reports its own text, never the one an earlier failure left.
TEST_F(RealLayer, EachFailureLeavesItsOwnText) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"s_of_it = {a: 1}"), S_OK) << LastError(cookie_);
  VARIANT empty, null;
  VariantInit(&empty);
  VariantInit(&null);
  null.vt = VT_NULL;
  int32_t in = JIX_BML_ARG_IN;
  struct Step {
    const char *what;
    std::function<HRESULT()> call;
    const char *text;  // the whole text, or a part of it
  };
  const Step steps[] = {
      {"a failed statement", [&] { return JIX_MSCOMPAL_ExecuteString(cookie_, u"x = undefined_function_first(1)"); },
       "UNDEFINED_FUNCTION_FIRST"},
      {"an argument that does not convert",
       [&] { return JIX_MSCOMPAL_CallMethod(cookie_, u"ping", 1, &null, &in, nullptr); }, "Unexpected error."},
      {"another failed statement",
       [&] { return JIX_MSCOMPAL_ExecuteString(cookie_, u"undefined_procedure_second"); },
       "UNDEFINED_PROCEDURE_SECOND"},
      {"a value that does not convert", [&] { return JIX_MSCOMPAL_SetJIXVariable(cookie_, u"x", empty); },
       "Unexpected error."},
      {"an undefined variable",
       [&] {
         Variant v;
         return JIX_MSCOMPAL_GetJIXVariable(cookie_, u"never_set_third", v.get());
       },
       "Undefined variable: 'never_set_third'"},
      {"a result that does not convert",
       [&] {
         Variant v;
         return JIX_MSCOMPAL_GetJIXVariable(cookie_, u"s_of_it", v.get());
       },
       "Unsupported data type: JIX_TYP_STRUCT"},
      {"a method that does not exist",
       [&] { return JIX_MSCOMPAL_CallMethod(cookie_, u"nosuchmethod", 0, nullptr, nullptr, nullptr); },
       "NOSUCHMETHOD"},
      {"a property value that does not convert",
       [&] { return JIX_MSCOMPAL_SetProperty(cookie_, u"whatever", 1, &null, &in); }, "Unexpected error."},
  };
  for (const Step &step : steps) {
    EXPECT_EQ(step.call(), E_FAIL) << step.what;
    EXPECT_NE(LastError(cookie_).find(step.text), std::string::npos) << step.what << ": " << LastError(cookie_);
  }
}

TEST_F(RealLayer, AFailedCreationLeavesOneTextInTheRecordAndTheAdapter) {
  JIX_TEST_IN_OWN_PROCESS();
  int32_t other = 0;
  ASSERT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"jixpaltest_nosuchclass", 0, u"", &other), S_OK) << LastError(0);
  EXPECT_TRUE(FAILED(JIX_MSCOMPAL_CreateObject(other, 0, nullptr, nullptr, 0, "")));
  const std::string text = LastError(other);
  EXPECT_NE(text, "");
  EXPECT_EQ(LastError(0), text);
  // Its transaction ended: the next call is not refused as busy.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(other, u"y = 1"), S_OK) << LastError(other);
  EXPECT_EQ(JIX_MSCOMPAL_ReleaseWrapper(other), S_OK);
}

TEST_F(RealLayer, MethodsOfTheObject) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie_, u"ping", 0, nullptr, nullptr, nullptr), S_OK) << LastError(cookie_);
  EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie_, u"nosuchmethod", 0, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_NE(LastError(cookie_), "");
  BSTR name = nullptr;
  ASSERT_EQ(JIX_MSCOMPAL_GetObjVariableName(cookie_, &name), S_OK);
  EXPECT_NE(Text(name), "");
  SysFreeString(name);
  EXPECT_EQ(JIX_MSCOMPAL_DestroyObject(cookie_), S_OK) << LastError(cookie_);
  // A later call is not refused as busy.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"y = 2"), S_OK) << LastError(cookie_);
}

TEST_F(RealLayer, AFailedEventSetsTheThreadsErrorInformation) {
  JIX_TEST_IN_OWN_PROCESS();
  // The object has no OnMouseUp method.
  int32_t event[9] = {2, 10, 20, 1};
  EXPECT_EQ(JIX_MSCOMPAL_OnEvent(cookie_, event), E_UNEXPECTED);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  ASSERT_TRUE(info);
  BSTR source = nullptr, description = nullptr;
  info->GetSource(&source);
  info->GetDescription(&description);
  EXPECT_EQ(Text(source), "ERROR: Event 'OnMouseUp' : exported wrapper object 'jixpaltest'");
  EXPECT_NE(Text(description), "");
  EXPECT_EQ(LastError(cookie_), Text(source) + ".\n" + Text(description) + "\n");
  SysFreeString(source);
  SysFreeString(description);
}

namespace {
struct During {
  int32_t cookie;
  HRESULT second_call = S_OK;
  std::string second_text;
  HRESULT abort = S_FALSE;
  bool abort_now = false;
  int seen = 0;
};
During g_during;
std::thread g_aborter;
void WhileTheCallRuns(BSTR, uint64_t) {
  if (g_during.seen++) return;
  // Another client thread, while the first holds the wrapper's transaction.
  // An abort returns once the call it interrupts has ended: that thread is
  // joined after the call.
  if (g_during.abort_now) {
    g_aborter = std::thread([] { g_during.abort = JIX_MSCOMPAL_Abort(g_during.cookie); });
    return;
  }
  std::thread([] {
    g_during.second_call = JIX_MSCOMPAL_ExecuteString(g_during.cookie, u"z = 2");
    g_during.second_text = LastError(0);
  }).join();
}
}  // namespace

TEST_F(RealLayer, ASecondThreadIsRefusedWhileTheFirstHoldsTheTransaction) {
  JIX_TEST_IN_OWN_PROCESS();
  g_during.cookie = cookie_;
  ASSERT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(cookie_, WhileTheCallRuns, 0), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"print, 'first'"), S_OK) << LastError(cookie_);
  ASSERT_GE(g_during.seen, 1);
  EXPECT_EQ(g_during.second_call, E_ACCESSDENIED);
  EXPECT_EQ(g_during.second_text, "The object's associated JIX process is currently busy.");
  // Free again afterwards.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"z = 3"), S_OK) << LastError(cookie_);
}

TEST_F(RealLayer, AbortFromASecondThreadEndsTheRunningCall) {
  JIX_TEST_IN_OWN_PROCESS();
  g_during.cookie = cookie_;
  g_during.abort_now = true;
  ASSERT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(cookie_, WhileTheCallRuns, 0), S_OK);
  // The loop runs far longer than any abort takes to arrive.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"print, 'go' & for i = 0LL, 400000000000LL do x = i"), E_ABORT)
      << LastError(cookie_);
  ASSERT_TRUE(g_aborter.joinable());
  g_aborter.join();
  EXPECT_EQ(g_during.abort, S_OK);
  EXPECT_EQ(LastError(cookie_), "Command aborted.");
  // The wrapper is free again.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"z = 3"), S_OK) << LastError(cookie_);
}

// A SAFEARRAY of a million doubles written to one name again and again, and
// the result read back: the adapter's process stays flat (each write used
// to keep the array it replaced, 8 MB a time).
TEST_F(RealLayer, MillionDoubleSafeArraysInAndOutKeepTheMemoryFlat) {
  JIX_TEST_IN_OWN_PROCESS();
  constexpr ULONG kCount = 1000000;
  SAFEARRAYBOUND bound{kCount, 0};
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ARRAY | VT_R8;
  x.parray = SafeArrayCreateEx(VT_R8, 1, &bound, nullptr);
  ASSERT_NE(x.parray, nullptr);
  auto *data = static_cast<double *>(x.parray->pvData);
  long after_first = 0;
  for (int round = 0; round < 100; ++round) {
    for (ULONG i = 0; i < kCount; ++i) data[i] = i * 0.5 + round;
    ASSERT_EQ(JIX_MSCOMPAL_SetJIXVariable(cookie_, u"x", x), S_OK) << LastError(cookie_);
    ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(cookie_, u"y = x*2d + 1d"), S_OK) << LastError(cookie_);
    Variant y;
    ASSERT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie_, u"y", y.get()), S_OK) << LastError(cookie_);
    ASSERT_EQ(y->vt, VT_ARRAY | VT_R8);
    const auto *back = static_cast<const double *>(y->parray->pvData);
    ASSERT_EQ(back[kCount - 1], data[kCount - 1] * 2 + 1);
    if (round == 9) after_first = jixtest::resident_kb(getpid());
  }
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(jixtest::resident_kb(getpid()) - after_first, 24 * 1024) << "kB grown over 90 round trips";
  }
  SafeArrayDestroy(x.parray);
}
