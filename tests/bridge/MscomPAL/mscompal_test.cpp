// The COM adapter against the stand-in bridge layer: binding and release,
// the GUID text, wrappers and their operations with the adapter's HRESULTs
// and texts, the client's receivers, and the conversion between VARIANTs
// and value records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

#include "mscom_pal.hpp"
#include "mscompal_support.hpp"
#include "support/own_process.hpp"

using namespace jix::automation;
using namespace jix::mscompal;
using namespace mscompaltest;

namespace {

// The adapter binds the bridge layer and counts its users once for the
// process: each test of binding and release runs in a process of its own.
class Adapter : public ::testing::Test {
 protected:
  // Only the environment is prepared here; the adapter is not bound until a test makes its first
  // call. The log's name carries the process id, so a test that runs in its own process reads a
  // log that nobody else writes to.
  void SetUp() override { log_ = UseBridgeLayer(JIX_TEST_FAKE_BML_DIR); }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void, so a failed
  // registration still returns a cookie. The registration is logged as a transaction of cookie 0,
  // so counts of the new cookie's transactions start at none.
  int32_t Register(const char16_t *class_name = u"jixtestclass") {
    int32_t cookie = 0;
    EXPECT_EQ(JIX_MSCOMPAL_RegisterWrapper(class_name, 0, u"", &cookie), S_OK);
    return cookie;
  }
  // The file is read again at each call. A test that keeps the returned lines holds a snapshot and
  // has to call again to see what later operations added.
  std::vector<std::string> Log() const { return Lines(log_); }
  std::string log_;
};

// A SAFEARRAY whose stored bounds are the given counts, in stored order.
SAFEARRAY *Stored(VARTYPE vt, std::vector<ULONG> counts, LONG lower = 0) {
  // The counts are passed in reverse because SafeArrayCreateEx takes the bounds in the opposite
  // order to the one rgsabound keeps: {2, 3} goes in as 3, 2 and is stored as 2, 3. Every
  // dimension gets the same lower bound.
  std::vector<SAFEARRAYBOUND> bounds;
  for (auto it = counts.rbegin(); it != counts.rend(); ++it) bounds.push_back({*it, lower});
  return SafeArrayCreateEx(vt, UINT(bounds.size()), bounds.data(), nullptr);
}

// Nothing checks T against the array's element type, so the caller must pair them: LONG for VT_I4,
// double for VT_R8, VARIANT for VT_VARIANT. The elements are reached directly, in the order in
// which they are stored.
template <class T> T *Data(SAFEARRAY *sa) { return static_cast<T *>(sa->pvData); }

// A client object that is another wrapper: its Cookie property.
class WrapperObject final : public IDispatch {
 public:
  explicit WrapperObject(LONG cookie) : cookie_(cookie) {}
  HRESULT QueryInterface(const IID &iid, void **object) override {
    return AnswerInterface<IDispatch>(this, iid, object, {&IID_IUnknown, &IID_IDispatch});
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing, because the tests keep these objects on the stack. The count
  // starts at 1 for the test's own hold, so a value of 1 at the end shows that each added
  // reference was given back.
  ULONG Release() override { return --refs_; }
  HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID &, LPOLESTR *names, UINT, LCID, DISPID *ids) override {
    // Only the first name is looked at, and its text is compared, not its pointer. Any name but
    // Cookie is refused, so an adapter asking for another property would not take the object for a
    // wrapper.
    if (std::u16string(names[0]) != u"Cookie") return DISP_E_UNKNOWNNAME;
    *ids = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, const IID &, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *, UINT *) override {
    // The id, the flags and the parameters are ignored, since Cookie is the one name that gets an
    // id. The result pointer is written without a check, so a caller has to supply a VARIANT.
    result->vt = VT_I4;
    result->lVal = cookie_;
    return S_OK;
  }
  ULONG refs_ = 1;

 private:
  LONG cookie_;
};

}  // namespace

// ---- binding and the library ------------------------------------------------------------

TEST_F(Adapter, InitializeBindsAndInitialisesOnceLeavingTheWorkingDirectory) {
  JIX_TEST_IN_OWN_PROCESS();
  char before[4096], after[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
  const auto log = Log();
  // The two counts work together. The longer prefix proves that one call had these arguments, and
  // the bare word, which matches any arguments, proves that the second JIX_MSCOMPAL_Initialize did
  // not reach the layer again.
  EXPECT_EQ(Count(log, "Initialize flags=0x1 control=1 "), 1);
  EXPECT_EQ(Count(log, "Initialize"), 1);
}

TEST_F(Adapter, ReleaseUnloadsOnceAndALaterBindingLoadsAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  // Before any binding: only the count goes down.
  EXPECT_EQ(JIX_MSCOMPAL_Release(), S_OK);
  EXPECT_EQ(Count(Log(), "Release"), 0);
  // The early release has already lowered the count, so the release after this binding does not
  // make the next Initialize load anew. Two successful Initialize calls therefore leave one line
  // in the log, whereas the next test, without the early release, gets two.
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Release(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Release(), S_OK);
  EXPECT_EQ(Count(Log(), "Initialize"), 1) << "the count was used up before the first binding";
}

TEST_F(Adapter, ASecondReleaseAfterABindingDoesNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Release(), S_OK);
  // Count matches prefixes, so "Release" would also count ReleaseWrapper and ReleaseMemory lines.
  // The number is exact here because the test registers no wrapper and passes no values.
  EXPECT_EQ(Count(Log(), "Release"), 1);
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_Release(), S_OK);
  // Still 1 after a second binding and release, while Initialize has gone up to 2: the later
  // binding starts the layer again, but its release no longer reaches the layer.
  EXPECT_EQ(Count(Log(), "Release"), 1);
  EXPECT_EQ(Count(Log(), "Initialize"), 2);
}

TEST(AdapterBinding, ALayerWithoutOneEntryIsNotBound) {
  JIX_TEST_IN_OWN_PROCESS();
  UseBridgeLayer(JIX_TEST_NOBIND_DIR);
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), E_FAIL);
  EXPECT_EQ(LastError(0), "GetProcAddress(libjix_bml.so) failed for: JIX_BML_AttachObject");
  // The preset 7 shows that a failed binding returns before the cookie is written. A refusal by a
  // bound layer behaves differently and sets the cookie to 0, as the registration test checks.
  int32_t cookie = 7;
  EXPECT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"x", 0, u"", &cookie), E_FAIL);
  EXPECT_EQ(cookie, 7);
}

TEST(AdapterBinding, NoLayerInTheNamedFolderFallsThroughToTheOthers) {
  // The folder named first has no bridge layer; the adapter's own folder
  // (this program's) has none either; the installation's has the real one.
  UseBridgeLayer("/nonexistent-bml-folder");
  setenv("JIX_DIR", JIX_TEST_INSTALL_DIR, 1);
  EXPECT_EQ(JIX_MSCOMPAL_Initialize(), S_OK);
}

TEST(AdapterGuid, VersionFourTextsThatDiffer) {
  const char *first = JIX_MSCOMPAL_CreateGUID();
  // The text is copied before the second call because both calls return the same buffer.
  // Afterwards the first pointer already reads as the second GUID, so comparing through the
  // pointers would find the two texts equal.
  const std::string a = first;
  const char *second = JIX_MSCOMPAL_CreateGUID();
  // Compares the two addresses, not the texts.
  EXPECT_EQ(first, second);
  EXPECT_NE(a, std::string(second));
  // The fixed 4 at the head of the third group is the version. The head of the fourth group is
  // limited to 8, 9, a or b because the standard variant sets its top two bits to binary 10.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  // An independent reader takes it as a version-4 GUID of the standard variant.
  const std::string command =
      "python3 -c \"import uuid,sys; u=uuid.UUID(sys.argv[1]); "
      "print(u.version, u.variant == uuid.RFC_4122, str(u) == sys.argv[1])\" " +
      a;
  // Python's uuid accepts several spellings but prints lower case with hyphens, so the third True
  // also proves that the adapter's text is already in that form.
  FILE *p = popen(command.c_str(), "r");
  ASSERT_TRUE(p);
  char out[64] = {};
  ASSERT_TRUE(fgets(out, sizeof out, p));
  pclose(p);
  EXPECT_STREQ(out, "4 True True\n");
}

// ---- wrappers and their failures ----------------------------------------------------------

TEST_F(Adapter, AnUnknownCookieIsRefusedByEveryOperation) {
  VARIANT v;
  VariantInit(&v);
  BSTR text = nullptr;
  int32_t flag = 1;
  // The calls are made while the array is being built, in the order listed; the loop below only
  // compares the results. The text read after the loop is therefore the one left when all the
  // calls were over.
  struct Case {
    const char *what;
    HRESULT got;
  } cases[] = {
      {"ReleaseWrapper", JIX_MSCOMPAL_ReleaseWrapper(4242)},
      {"CreateObject", JIX_MSCOMPAL_CreateObject(4242, 0, nullptr, nullptr, 0, "")},
      {"DestroyObject", JIX_MSCOMPAL_DestroyObject(4242)},
      {"CallMethod", JIX_MSCOMPAL_CallMethod(4242, u"m", 0, nullptr, nullptr, nullptr)},
      {"SetProperty", JIX_MSCOMPAL_SetProperty(4242, u"p", 1, &v, &flag)},
      {"GetProperty", JIX_MSCOMPAL_GetProperty(4242, u"p", &v)},
      {"SetJIXVariable", JIX_MSCOMPAL_SetJIXVariable(4242, u"v", v)},
      {"GetJIXVariable", JIX_MSCOMPAL_GetJIXVariable(4242, u"v", &v)},
      {"ExecuteString", JIX_MSCOMPAL_ExecuteString(4242, u"x=1")},
      {"Abort", JIX_MSCOMPAL_Abort(4242)},
      {"GetObjVariableName", JIX_MSCOMPAL_GetObjVariableName(4242, &text)},
      {"GetObjClassName", JIX_MSCOMPAL_GetObjClassName(4242, &text)},
      {"GetProcNameFromCookie", JIX_MSCOMPAL_GetProcNameFromCookie(4242, &text)},
      {"DestroyProxyWrapper", JIX_MSCOMPAL_DestroyProxyWrapper(4242)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, E_INVALIDARG) << c.what;
  // With no record for 4242 there is no wrapper to hold the text, so it is found under cookie 0,
  // the adapter's own. The log check that follows shows the refusal comes before any transaction
  // is begun.
  EXPECT_EQ(LastError(0), "Invalid cookie.  Object has not been created.");
  EXPECT_EQ(Count(Log(), "BeginTransaction 4242"), 0);
  int32_t event[9] = {1};
  EXPECT_EQ(JIX_MSCOMPAL_OnEvent(0, event), E_UNEXPECTED);
  // The callbacks have no adapter text for it.
  EXPECT_EQ(JIX_MSCOMPAL_UnregisterOutputCallback(4242), E_UNEXPECTED);
  // The cookie is unknown too, yet the answer is E_POINTER: a missing receiver is noticed before
  // the cookie is looked up.
  EXPECT_EQ(JIX_MSCOMPAL_RegisterNotifyCallback(4242, nullptr, 0), E_POINTER);
}

TEST_F(Adapter, RegistrationTracksTheNamesAndARefusalGivesTheLayersText) {
  int32_t cookie = 0;
  // The class name holds a character outside ASCII to check the conversion both ways: one UTF-16
  // unit, 00E9, reaches the layer's log as the two UTF-8 bytes C3 A9 and comes back to the client
  // as the same letter.
  ASSERT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"Calc\u00e9", 1, u"proc", &cookie), S_OK);
  EXPECT_GE(cookie, 1000);
  BSTR name = nullptr;
  ASSERT_EQ(JIX_MSCOMPAL_GetObjClassName(cookie, &name), S_OK);
  EXPECT_EQ(Text(name), "Calc\xc3\xa9");
  SysFreeString(name);
  ASSERT_EQ(JIX_MSCOMPAL_GetProcNameFromCookie(cookie, &name), S_OK);
  EXPECT_EQ(Text(name), "proc");
  SysFreeString(name);
  EXPECT_EQ(Count(Log(), "RegisterWrapper Calc\xc3\xa9 1 proc"), 1);
  // A null cookie pointer is refused before the transaction starts. That is why three registration
  // calls in this test leave only two begin and two end lines for cookie 0.
  EXPECT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"x", 0, u"", nullptr), E_POINTER);

  // The preset 9 must turn into 0, so a client that ignores the HRESULT is not left with a stale
  // number that looks like a cookie.
  int32_t refused = 9;
  EXPECT_EQ(JIX_MSCOMPAL_RegisterWrapper(u"refused", 0, u"", &refused), E_FAIL);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(LastError(0), "The wrapper was refused.");
  // Every registration runs between a begin and an end of cookie 0.
  EXPECT_EQ(Count(Log(), "BeginTransaction 0"), 2);
  EXPECT_EQ(Count(Log(), "EndTransaction 0"), 2);
}

TEST_F(Adapter, AFailedMethodKeepsTheLayersTextOnTheWrapperAndEndsItsTransaction) {
  // The adapter's last text is the process's: none before this test.
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t cookie = Register();
  EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"fail", 0, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(LastError(cookie), "The method failed.");
  // The layer's text is kept on the wrapper's record alone. The adapter's own text, under cookie
  // 0, stays empty, which can only be checked while nothing earlier in the process has set it.
  EXPECT_EQ(LastError(0), "");
  const auto log = Log();
  EXPECT_EQ(Count(log, "BeginTransaction " + std::to_string(cookie)), 1);
  EXPECT_EQ(Count(log, "EndTransaction " + std::to_string(cookie)), 1);
  // A later success leaves the text.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie, u"x = 1"), S_OK);
  EXPECT_EQ(LastError(cookie), "The method failed.");
}

TEST_F(Adapter, ABusyProcessGivesAccessDeniedAndDropsEvents) {
  const int32_t cookie = Register();
  setenv("FAKE_BML_BUSY", "1", 1);
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie, u"x = 1"), E_ACCESSDENIED);
  EXPECT_EQ(LastError(0), "The object's associated JIX process is currently busy.");
  // Unlike a method's failure, which stays on the wrapper, a busy refusal leaves its text in both
  // places, under cookie 0 and under the wrapper's cookie.
  EXPECT_EQ(LastError(cookie), "The object's associated JIX process is currently busy.");
  int32_t event[9] = {2, 10, 20, 1};
  // A dropped event answers S_FALSE, which is still a success code for COM, so a client testing
  // with FAILED sees no error. The log count of 1 at the end belongs to the second event alone.
  EXPECT_EQ(JIX_MSCOMPAL_OnEvent(cookie, event), S_FALSE);
  unsetenv("FAKE_BML_BUSY");
  EXPECT_EQ(Count(Log(), "ExecuteString"), 0);
  EXPECT_EQ(JIX_MSCOMPAL_OnEvent(cookie, event), S_OK);
  EXPECT_EQ(Count(Log(), "OnEvent " + std::to_string(cookie) + " 2 10 20 1 "), 1);
}

TEST(AdapterErrors, TheLayersCodesMapToResults) {
  CJixMscomPal &pal = Pal();
  struct Case {
    int32_t code;
    HRESULT hr;
    const char *adapter_text;  // null: unchanged
  } cases[] = {
      {-4001, E_ABORT, nullptr},
      {-2002, E_ABORT, nullptr},
      {-2003, E_ACCESSDENIED, nullptr},
      {-2001, E_ACCESSDENIED, "The object's associated JIX process is currently busy."},
      {-2004, E_FAIL, "There is no JIX activity to abort."},
      {-1, E_FAIL, nullptr},
      {-437, E_FAIL, nullptr},
  };
  for (const Case &c : cases) {
    // A known text is planted before each code. A mapping that sets no text must leave "before" in
    // place, and one that does must replace it; without the reset, a case would be judged by the
    // text of the case before it.
    pal.SetError(-1, u"before");
    EXPECT_EQ(pal.MapBmlError(c.code), c.hr) << c.code;
    EXPECT_EQ(Utf8FromUtf16(pal.ErrorText()), c.adapter_text ? c.adapter_text : "before") << c.code;
    if (c.adapter_text) {
      // The stored code is compared only where the mapping writes a text. For the other codes the
      // planted error is what remains.
      EXPECT_EQ(pal.ErrorCode(), c.code);
    }
  }
}

TEST_F(Adapter, AProcedureCallAndTheObjectsLife) {
  const int32_t cookie = Register();
  const std::string c = std::to_string(cookie);
  VARIANT args[2];
  // The VARIANT is copied bit by bit out of a temporary that is gone at the end of the statement.
  // That works for numbers, which own nothing; a text copied this way would point at a freed BSTR.
  args[0] = *Variant::I4(5).get();
  args[1] = *Variant::R8(2.5).get();
  int32_t flags[2] = {JIX_BML_ARG_IN, JIX_BML_ARG_IN};
  EXPECT_EQ(JIX_MSCOMPAL_CreateObject(cookie, 2, args, flags, 77, "KEY=1"), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"step", 2, args, flags, nullptr), S_OK);
  BSTR name = nullptr;
  EXPECT_EQ(JIX_MSCOMPAL_GetObjVariableName(cookie, &name), S_OK);
  EXPECT_EQ(Text(name), "FAKEOBJ" + c);
  SysFreeString(name);
  EXPECT_EQ(JIX_MSCOMPAL_DestroyObject(cookie), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_ReleaseWrapper(cookie), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie, u"x = 1"), E_INVALIDARG);
  const auto log = Log();
  EXPECT_EQ(Count(log, "CreateObject " + c + " argc=2 window=77 keywords=[KEY=1]"), 1);
  // Two lines are expected because the same arguments go in twice, once with CreateObject and once
  // with the method step.
  EXPECT_EQ(Count(log, "  arg 0 flags=0x1 LONG 5"), 2);
  EXPECT_EQ(Count(log, "  arg 1 flags=0x1 DOUBLE 2.5"), 2);
  EXPECT_EQ(Count(log, "CallMethod " + c + " step argc=2 procedure"), 1);
  EXPECT_EQ(Count(log, "BeginTransaction " + c), Count(log, "EndTransaction " + c));
  EXPECT_EQ(Count(log, "ReleaseMemory"), 0) << "only memory the adapter took is given back";
}

TEST_F(Adapter, AnInOutTextComesBackAsANewTextAndTheOldOneIsFreed) {
  const int32_t cookie = Register();
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"ab");
  int32_t flag = JIX_BML_ARG_INOUT;
  Variant result;
  // The counter is read right before the call and compared right after the value check. LastError
  // frees a BSTR of its own, so using it in between would shift the difference away from the
  // single free expected for the old "ab".
  const std::size_t frees = BstrFreeCount();
  ASSERT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"twice", 1, &arg, &flag, result.get()), S_OK);
  ASSERT_EQ(arg.vt, VT_BSTR);
  EXPECT_EQ(Text(arg.bstrVal), "abab");
  EXPECT_EQ(BstrFreeCount(), frees + 1);
  // The result is the first argument as the method left it.
  EXPECT_EQ(result->vt, VT_BSTR);
  EXPECT_EQ(Text(result->bstrVal), "abab");
  VariantClear(&arg);
  EXPECT_EQ(Count(Log(), "  arg 0 flags=0x2 STRING 'ab'"), 1);
}

TEST_F(Adapter, InOutValuesByReferenceAreWrittenThroughTheClientsReference) {
  const int32_t cookie = Register();
  LONG number = 21;
  double real = 1.25;
  // VARIANT_TRUE travels to the layer as BYTE 1, and the method doubles it to 2. On the way back
  // any value other than zero becomes VARIANT_TRUE again, so the client does not see the 2.
  VARIANT_BOOL yes = VARIANT_TRUE;
  BSTR text = SysAllocString(u"ab");
  VARIANT args[4];
  args[0].vt = VT_BYREF | VT_I4;
  args[0].plVal = &number;
  args[1].vt = VT_BYREF | VT_R8;
  args[1].pdblVal = &real;
  args[2].vt = VT_BYREF | VT_BOOL;
  args[2].pboolVal = &yes;
  args[3].vt = VT_BYREF | VT_BSTR;
  args[3].pbstrVal = &text;
  int32_t flags[4] = {JIX_BML_ARG_INOUT, JIX_BML_ARG_INOUT, JIX_BML_ARG_INOUT, JIX_BML_ARG_INOUT};
  ASSERT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"twice", 4, args, flags, nullptr), S_OK) << LastError(cookie);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(yes, VARIANT_TRUE) << "BYTE 2 is still true";
  EXPECT_EQ(Text(text), "abab");
  // The VT_BYREF bit has to survive: the adapter writes through the client's pointers and does not
  // replace the argument VARIANTs with values of their own.
  for (const VARIANT &a : args) EXPECT_TRUE(a.vt & VT_BYREF);
  SysFreeString(text);
  // A reference whose type the returned value cannot take is refused; a
  // currency takes a DOUBLE scaled back.
  VARIANT cy;
  int64_t money = 0;
  cy.vt = VT_BYREF | VT_CY;
  cy.byref = &money;
  JIX_VARIABLE text_value{};
  text_value.type = JIX_TYP_STRING;
  const int32_t word = JIX_BML_ARG_INOUT;
  // The converter is called directly here, with the flag word passed by hand. Its error text still
  // lands on the record of the cookie it is given, so LastError reads it as it would after a full
  // call.
  EXPECT_FALSE(Pal().ValueToVariant(cookie, &text_value, &cy, &word));
  EXPECT_EQ(LastError(cookie), "Unsupported data type: JIX_TYP_STRING");
  JIX_VARIABLE amount{};
  amount.type = JIX_TYP_DOUBLE;
  // A currency is a 64-bit integer counting ten-thousandths, so 1.2345 is stored as 12345.
  amount.value.d = 1.2345;
  EXPECT_TRUE(Pal().ValueToVariant(cookie, &amount, &cy, &word));
  EXPECT_EQ(money, 12345);
}

TEST_F(Adapter, ResultsThatCannotBeReturnedLeaveTheVariantEmpty) {
  const int32_t cookie = Register();
  struct Case {
    const char16_t *method;
    const char *text;
    bool array;
  } cases[] = {
      {u"give_fake_complex", "Unsupported data type: JIX_TYP_COMPLEX", false},
      {u"give_fake_dcomplex", "Unsupported data type: JIX_TYP_DCOMPLEX", false},
      {u"give_fake_ptr", "Unsupported data type: JIX_TYP_PTR", false},
      {u"give_fake_undefined", "Unsupported data type: JIX_TYP_UNDEF", false},
      {u"give_fake_objref", "Object references must be in-only (constant).  They cannot be returned.", false},
      {u"give_fake_objref_array", "Object references must be in-only (constant).  They cannot be returned.", true},
  };
  for (const Case &c : cases) {
    // A scalar result replaces what the VARIANT held.
    Variant result = c.array ? Variant() : Variant::I4(3);
    EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie, c.method, 0, nullptr, nullptr, result.get()), E_FAIL);
    EXPECT_EQ(result->vt, VT_EMPTY);
    EXPECT_EQ(LastError(cookie), c.text);
  }
}

TEST_F(Adapter, AnArgumentWithoutAValueFailsTheCallWithUnexpectedError) {
  const int32_t cookie = Register();
  for (VARTYPE vt : {VT_EMPTY, VT_NULL}) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = vt;
    int32_t flag = JIX_BML_ARG_IN;
    EXPECT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"m", 1, &arg, &flag, nullptr), E_FAIL);
    EXPECT_EQ(LastError(cookie), "Unexpected error.");
  }
  // The argument fails to convert before the layer is asked, so no CallMethod line appears for
  // either type.
  EXPECT_EQ(Count(Log(), "CallMethod"), 0);
}

TEST_F(Adapter, PropertiesAndVariablesRoundTrip) {
  const int32_t cookie = Register();
  int32_t flag = JIX_BML_ARG_IN;
  Variant value = Variant::String(u"caption");
  ASSERT_EQ(JIX_MSCOMPAL_SetProperty(cookie, u"title", 1, value.get(), &flag), S_OK);
  Variant got;
  ASSERT_EQ(JIX_MSCOMPAL_GetProperty(cookie, u"title", got.get()), S_OK);
  EXPECT_EQ(Text(got->bstrVal), "caption");
  EXPECT_EQ(JIX_MSCOMPAL_GetProperty(cookie, u"missing", got.get()), E_FAIL);
  EXPECT_EQ(LastError(cookie), "Property does not exist or failure in retrieving property value.");

  // A 2 x 3 array of the client's row order goes in and comes back the same.
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_I4;
  array.parray = Stored(VT_I4, {2, 3});
  for (int i = 0; i < 6; ++i) Data<LONG>(array.parray)[i] = i;
  ASSERT_EQ(JIX_MSCOMPAL_SetJIXVariable(cookie, u"a", array), S_OK);
  Variant back;
  ASSERT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie, u"a", back.get()), S_OK);
  ASSERT_EQ(back->vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(back->parray->cDims, 2);
  EXPECT_EQ(back->parray->rgsabound[0].cElements, 2u);
  EXPECT_EQ(back->parray->rgsabound[1].cElements, 3u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Data<LONG>(back->parray)[i], i);
  // The language holds it column by column.
  EXPECT_EQ(Count(Log(), "SetJIXVariable " + std::to_string(cookie) + " a LONG[2,3] {0,3,1,4,2,5}"), 1);
  SafeArrayDestroy(array.parray);
  // The VARIANT still holds the array from the previous read. A failed read has to empty it, so
  // the client cannot mistake the old value for the variable it asked for.
  EXPECT_EQ(JIX_MSCOMPAL_GetJIXVariable(cookie, u"nothing", back.get()), E_FAIL);
  EXPECT_EQ(back->vt, VT_EMPTY);
}

// ---- receivers ----------------------------------------------------------------------------

namespace {
std::vector<std::pair<std::string, uint64_t>> g_output;
std::vector<std::string> g_notified;
// One function serves both wrappers, so the user value is what tells them apart. The text is
// copied into a std::string at once, and the BSTR is not freed here.
void Output(BSTR text, uint64_t user) { g_output.push_back({Text(text), user}); }
void Notify(BSTR a, BSTR b, uint64_t user) {
  g_notified.push_back(Text(a) + "|" + Text(b) + "|" + std::to_string(user));
}
}  // namespace

TEST_F(Adapter, OutputReachesEachWrappersReceiverUntilItIsRemoved) {
  const int32_t a = Register(), b = Register();
  ASSERT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(a, Output, 11), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(b, Output, 22), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(a, nullptr, 0), E_POINTER);
  ASSERT_EQ(JIX_MSCOMPAL_RegisterNotifyCallback(b, Notify, 5), S_OK);
  // From here on only b has an output receiver. The thread output of b and its later output from
  // the calling thread give two entries with 22, and the output of a in between must add none with
  // 11.
  ASSERT_EQ(JIX_MSCOMPAL_UnregisterOutputCallback(a), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(b, u"output thread"), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(a, u"output here"), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(b, u"output here"), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(b, u"notify"), S_OK);
  // Output of b from another thread; none for a once removed; b again.
  ASSERT_EQ(g_output.size(), 2u);
  EXPECT_EQ(g_output[0], (std::pair<std::string, uint64_t>{"from a native thread", 22}));
  EXPECT_EQ(g_output[1], (std::pair<std::string, uint64_t>{"from the calling thread", 22}));
  EXPECT_EQ(g_notified, (std::vector<std::string>{"first text|second text|5"}));
  ASSERT_EQ(JIX_MSCOMPAL_UnregisterNotifyCallback(b), S_OK);
  ASSERT_EQ(JIX_MSCOMPAL_ExecuteString(b, u"notify"), S_OK);
  EXPECT_EQ(g_notified.size(), 1u);
}

TEST_F(Adapter, ProxyRecordsNeverReachTheLayer) {
  ASSERT_EQ(JIX_MSCOMPAL_CreateProxyWrapper(555), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(JIX_MSCOMPAL_GetObjClassName(555, &name), S_OK);
  // The class name of a proxy record is an empty BSTR, not a null one, so the pointer is checked
  // apart from the length: SysStringLen gives 0 for both.
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(SysStringLen(name), 0u);
  SysFreeString(name);
  EXPECT_EQ(JIX_MSCOMPAL_DestroyProxyWrapper(555), S_OK);
  EXPECT_EQ(JIX_MSCOMPAL_DestroyProxyWrapper(555), E_INVALIDARG);
  EXPECT_EQ(Count(Log(), "RegisterWrapper"), 0);
  EXPECT_EQ(Count(Log(), "ReleaseWrapper"), 0);
}

// ---- threads ------------------------------------------------------------------------------

namespace {
int32_t g_released = 0;
HRESULT g_release_result = S_OK;
std::string g_text_during;
void ReleaseFromAnotherThread(BSTR, uint64_t cookie) {
  // The join holds the receiver, and with it the running call, until the release has returned. A
  // release that waited for the call to end would therefore hang here: the call would wait for the
  // receiver and the receiver for the release.
  std::thread([cookie] { g_release_result = JIX_MSCOMPAL_ReleaseWrapper(int32_t(cookie)); }).join();
  g_released = int32_t(cookie);
  // Read after the join, when the release is complete but ExecuteString has not yet returned. The
  // cookie has no record by then, so the lookup falls back to the adapter's own text.
  g_text_during = LastError(int32_t(cookie));
}
}  // namespace

TEST_F(Adapter, AWrapperReleasedDuringItsOwnCallOutlivesTheCall) {
  // The adapter's last text is the process's: none before this test.
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t cookie = Register();
  // This failure puts a text on the wrapper's record first. The empty text seen by the receiver
  // then proves that the record was no longer found, and not merely that it had nothing to say.
  ASSERT_EQ(JIX_MSCOMPAL_CallMethod(cookie, u"fail", 0, nullptr, nullptr, nullptr), E_FAIL);
  ASSERT_EQ(JIX_MSCOMPAL_RegisterOutputCallback(cookie, ReleaseFromAnotherThread, uint64_t(cookie)), S_OK);
  // The receiver runs inside the call's transaction and releases the
  // wrapper from another thread; the call still ends on its own record.
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie, u"output here"), S_OK);
  EXPECT_EQ(g_released, cookie);
  EXPECT_EQ(g_release_result, S_OK);
  EXPECT_EQ(g_text_during, "") << "the record is out of the table: the adapter's own text";
  EXPECT_EQ(JIX_MSCOMPAL_ExecuteString(cookie, u"x = 1"), E_INVALIDARG);
  const auto log = Log();
  EXPECT_EQ(Count(log, "EndTransaction " + std::to_string(cookie)), 3);
}

TEST_F(Adapter, ReleasesRacingCallsOnOneWrapper) {
  // Calls and releases of the same cookies from several threads: every
  // call either runs on a record or is refused for an unknown cookie.
  std::vector<int32_t> cookies;
  for (int i = 0; i < 8; ++i) cookies.push_back(Register());
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int32_t c : cookies)
        for (int k = 0; k < 20; ++k) {
          // The method always fails, so E_FAIL means that the call ran on a record and
          // E_INVALIDARG that the wrapper was already gone. Three threads make 20 calls on each of
          // 8 cookies, 480 in all, and any other result is counted as bad.
          const HRESULT hr = JIX_MSCOMPAL_CallMethod(c, u"fail", 0, nullptr, nullptr, nullptr);
          if (hr != E_FAIL && hr != E_INVALIDARG) ++bad;
          // The returned text is dropped on purpose: which text it is depends on whether the
          // release came first. The call is there so that reading a record's text races with the
          // releases too.
          LastError(c);
        }
    });
  // The releasing thread goes through the cookies in the same order as the callers, so that
  // releases can meet calls on the same wrapper.
  threads.emplace_back([&] {
    for (int32_t c : cookies) JIX_MSCOMPAL_ReleaseWrapper(c);
  });
  // All threads must be joined before the results are read, because their lambdas refer to the
  // local cookies and counter. gtest's checks are left to the main thread.
  for (auto &t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  for (int32_t c : cookies) EXPECT_EQ(JIX_MSCOMPAL_DestroyObject(c), E_INVALIDARG);
}

// ---- conversion ---------------------------------------------------------------------------

class Conversion : public Adapter {
 protected:
  // The base class has to go first, since it names the layer's folder before the first export is
  // called. A proxy record is enough for these tests: the converters need a record to put their
  // error texts on, not a registered wrapper.
  void SetUp() override {
    Adapter::SetUp();
    ASSERT_EQ(JIX_MSCOMPAL_CreateProxyWrapper(kCookie), S_OK);
  }
  void TearDown() override {
    // The adapter frees what each conversion allocated inside the value, one value at a time. The
    // JIX_VARIABLE structures are still alive at this point; owned_ deletes them later, together
    // with the fixture.
    for (auto &v : values_) pal_.FreeArgumentValues(kCookie, 1, &v);
  }
  // Converts a VARIANT and checks that the outcome is the expected one, ok. The value starts
  // zeroed and is listed before the conversion, so TearDown also covers values whose conversion
  // failed. Each one is allocated separately, so returned pointers stay valid while the vectors
  // grow.
  JIX_VARIABLE *Value(VARIANT *v, int32_t *flag = nullptr, bool ok = true) {
    auto *value = new JIX_VARIABLE{};
    owned_.emplace_back(value);
    values_.push_back(value);
    EXPECT_EQ(pal_.VariantToValue(kCookie, v, value, flag), ok);
    return value;
  }
  static constexpr int32_t kCookie = 31;
  CJixMscomPal &pal_ = Pal();
  std::vector<std::unique_ptr<JIX_VARIABLE>> owned_;
  std::vector<JIX_VARIABLE *> values_;
};

TEST_F(Conversion, ScalarsTakeTheirLanguageTypes) {
  struct Case {
    VARTYPE vt;
    int64_t bits;
    int type;
    double expected;
  } cases[] = {
      {VT_I2, -3, JIX_TYP_INT, -3},
      {VT_I4, -70000, JIX_TYP_LONG, -70000},
      {VT_ERROR, 5, JIX_TYP_LONG, 5},
      {VT_UINT, 70000, JIX_TYP_ULONG, 70000},
      {VT_UI2, 65535, JIX_TYP_UINT, 65535},
      {VT_I1, -1, JIX_TYP_BYTE, 255},
      {VT_UI1, 200, JIX_TYP_BYTE, 200},
      {VT_CY, 12345, JIX_TYP_DOUBLE, 1.2345},
      {VT_BOOL, -1, JIX_TYP_BYTE, 1},
      {VT_BOOL, 0, JIX_TYP_BYTE, 0},
      {VT_I8, -5000000000LL, JIX_TYP_LONG64, -5000000000.0},
  };
  for (const Case &c : cases) {
    VARIANT v;
    VariantInit(&v);
    v.vt = c.vt;
    v.llVal = c.bits;
    // The masks cut the number down to the width of its type and leave zeros above it. VT_I2 with
    // -3 becomes FFFD, so a conversion that read more than 16 bits would give 65533. VT_I1 with -1
    // becomes FF and is expected as 255, because BYTE is unsigned.
    if (c.vt == VT_I1 || c.vt == VT_UI1) v.llVal = c.bits & 0xFF;
    if (c.vt == VT_BOOL || c.vt == VT_I2 || c.vt == VT_UI2) v.llVal = c.bits & 0xFFFF;
    if (c.vt == VT_I4 || c.vt == VT_ERROR || c.vt == VT_UINT) v.llVal = c.bits & 0xFFFFFFFF;
    JIX_VARIABLE *value = Value(&v);
    EXPECT_EQ(value->type, c.type) << c.vt;
    double got = 0;
    switch (value->type) {
      case JIX_TYP_INT: got = value->value.i; break;
      case JIX_TYP_LONG: got = value->value.l; break;
      case JIX_TYP_ULONG: got = value->value.ul; break;
      case JIX_TYP_UINT: got = value->value.ui; break;
      case JIX_TYP_BYTE: got = value->value.c; break;
      case JIX_TYP_DOUBLE: got = value->value.d; break;
      case JIX_TYP_LONG64: got = double(value->value.l64); break;
    }
    EXPECT_DOUBLE_EQ(got, c.expected) << c.vt;
    // No flag is set on a scalar, since it holds no allocated memory to give back.
    EXPECT_EQ(value->flags, 0) << c.vt;
  }
  Variant date;
  date->vt = VT_DATE;
  date->date = 2.5;
  EXPECT_EQ(Value(date.get())->value.d, 2.5);
  // Through a reference, and through a reference to a VARIANT.
  double d = 7.5;
  VARIANT by_ref;
  by_ref.vt = VT_BYREF | VT_R8;
  by_ref.pdblVal = &d;
  EXPECT_EQ(Value(&by_ref)->value.d, 7.5);
  VARIANT outer;
  outer.vt = VT_BYREF | VT_VARIANT;
  // Two steps lead to the number: outer points to by_ref, which itself points to d. The conversion
  // has to follow both and still arrive at 7.5.
  outer.pvarVal = &by_ref;
  EXPECT_EQ(Value(&outer)->value.d, 7.5);
  for (VARTYPE vt : {VT_EMPTY, VT_NULL, VT_DECIMAL}) {
    VARIANT none;
    VariantInit(&none);
    none.vt = vt;
    Value(&none, nullptr, false);
  }
}

TEST_F(Conversion, TextsOwnTheirCopyAndAnEmptyTextHasNone) {
  Variant text = Variant::String(u"h\u00e9");
  JIX_VARIABLE *value = Value(text.get());
  EXPECT_EQ(value->type, JIX_TYP_STRING);
  EXPECT_EQ(value->flags, JIX_VAR_DYNAMIC);
  // The length counts UTF-8 bytes, not characters: h takes one and the accented letter two, which
  // makes 3.
  EXPECT_EQ(value->value.str.slen, 3);
  EXPECT_EQ(value->value.str.stype, 1);
  EXPECT_STREQ(value->value.str.s, "h\xc3\xa9");
  // COM treats a null BSTR and one of length zero as the same empty text, so both must give the
  // same value, with nothing allocated. SysFreeString accepts the null one.
  for (BSTR empty : {static_cast<BSTR>(nullptr), SysAllocStringLen(u"", 0)}) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = empty;
    JIX_VARIABLE *e = Value(&v);
    EXPECT_EQ(e->value.str.slen, 0);
    EXPECT_EQ(e->value.str.s, nullptr);
    EXPECT_EQ(e->flags, 0);
    SysFreeString(empty);
  }
  // A returned empty text is a null BSTR.
  JIX_VARIABLE empty_string{};
  empty_string.type = JIX_TYP_STRING;
  Variant out;
  ASSERT_TRUE(pal_.ValueToVariant(kCookie, &empty_string, out.get(), nullptr));
  EXPECT_EQ(out->vt, VT_BSTR);
  EXPECT_EQ(out->bstrVal, nullptr);
}

TEST_F(Conversion, ATwoByThreeArrayKeepsItsDimensionsInEitherOrder) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = Stored(VT_I4, {2, 3});
  for (int i = 0; i < 6; ++i) Data<LONG>(v.parray)[i] = 10 * i;
  // The client's element 1 stands at (0, 1). With the row-major flag the data is rearranged so
  // that the first index runs fastest, which moves it to 0 + 1 * 2 = 2. Without the flag the
  // elements are copied as they stand and it stays at 1. The dimensions read 2 and 3 either way.
  for (int32_t flag : {JIX_BML_ARG_IN | JIX_BML_ARG_ROWMAJOR, JIX_BML_ARG_IN}) {
    JIX_VARIABLE *value = Value(&v, &flag);
    ASSERT_EQ(value->flags, JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
    JIX_ARRAY *a = value->value.arr;
    EXPECT_EQ(a->n_dim, 2);
    EXPECT_EQ(a->dim[0], 2);
    EXPECT_EQ(a->dim[1], 3);
    EXPECT_EQ(a->n_elts, 6);
    EXPECT_EQ(a->elt_len, 4);
    auto *data = reinterpret_cast<JIX_LONG *>(a->data);
    // The client's element 1 (row-major index (0, 1)).
    EXPECT_EQ(data[(flag & JIX_BML_ARG_ROWMAJOR) ? 2 : 1], 10) << flag;
  }
  SafeArrayDestroy(v.parray);
}

TEST_F(Conversion, ArraysTheLanguageCannotHoldAreRefusedWithTheirTexts) {
  struct Case {
    const char *what;
    VARTYPE vt;
    std::vector<ULONG> counts;
    LONG lower;
    const char *text;
  } cases[] = {
      {"lower bound 1", VT_R8, {4}, 1, "Safearray lLbound MUST be zero."},
      {"nine dimensions",
       VT_R8,
       {1, 1, 1, 1, 1, 1, 1, 1, 2},
       0,
       "Number of dimensions on client array exceeds maximum allowable JIX array dimensions of 8"},
      {"typed objects",
       VT_DISPATCH,
       {2},
       0,
       "Array of object references must be an array of variants, with each variant containing an object reference."},
      {"booleans", VT_BOOL, {2}, 0, ""},
  };
  for (const Case &c : cases) {
    // The text is cleared for each case because the booleans are refused without one. Without this
    // step their expected empty text would be hidden by the message of the case before.
    pal_.FindWrapper(kCookie)->SetError(-1, u"");
    VARIANT v;
    v.vt = VT_ARRAY | c.vt;
    v.parray = Stored(c.vt, c.counts, c.lower);
    ASSERT_TRUE(v.parray) << c.what;
    Value(&v, nullptr, false);
    EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()), c.text) << c.what;
    SafeArrayDestroy(v.parray);
  }
}

TEST_F(Conversion, VariantArraysTakeTheFirstElementsTypeAndRefuseOthers) {
  VARIANT v;
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = Stored(VT_VARIANT, {3});
  auto *e = Data<VARIANT>(v.parray);
  for (int i = 0; i < 3; ++i) {
    e[i].vt = VT_R8;
    e[i].dblVal = i + 0.5;
  }
  JIX_VARIABLE *value = Value(&v);
  EXPECT_EQ(value->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(reinterpret_cast<double *>(value->value.arr->data)[2], 2.5);
  // A text among doubles would be read as a double: refused.
  e[1].vt = VT_BSTR;
  // The array owns this text from now on; destroying an array of VARIANTs clears its elements, so
  // it is not freed separately. The expected message names the type of the odd element, not that
  // of the first.
  e[1].bstrVal = SysAllocString(u"x");
  Value(&v, nullptr, false);
  EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()), "Unsupported data type: JIX_TYP_STRING");
  SafeArrayDestroy(v.parray);
}

TEST_F(Conversion, ObjectArraysAreNeverWrittenBack) {
  const int32_t a = Register(), b = Register();
  WrapperObject first(a), second(b);
  VARIANT v;
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = Stored(VT_VARIANT, {2});
  WrapperObject *objects[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    Data<VARIANT>(v.parray)[i].vt = VT_DISPATCH;
    Data<VARIANT>(v.parray)[i].pdispVal = objects[i];
    objects[i]->AddRef();  // the array's reference
  }
  int32_t flag = JIX_BML_ARG_INOUT;
  JIX_VARIABLE *value = Value(&v, &flag);
  EXPECT_EQ(value->type, JIX_TYP_OBJREF);
  EXPECT_EQ(reinterpret_cast<JIX_HVID *>(value->value.arr->data)[1], JIX_HVID(100 * b));
  // The adapter changes the caller's flag word from in-out to in, which is what keeps the objects
  // from being written back after a call.
  EXPECT_EQ(flag & (JIX_BML_ARG_IN | JIX_BML_ARG_INOUT), JIX_BML_ARG_IN);
  // A scalar object that is no wrapper.
  VARIANT plain;
  plain.vt = VT_UNKNOWN;
  plain.punkVal = nullptr;
  Value(&plain, nullptr, false);
  EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()),
            "Object reference must be another JIX COM wrapper object.");
  // A wrapper the layer does not know (the stand-in refuses cookie 99).
  WrapperObject unknown(99);
  VARIANT refused;
  refused.vt = VT_DISPATCH;
  refused.pdispVal = &unknown;
  Value(&refused, nullptr, false);
  EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()),
            "Object referenced cookie does not map to any known wrapper objects.");
  // Destroying the array drops the reference added for each element, taking the count from 2 back
  // to 1. The check below would also show a reference that the conversion took and did not return.
  SafeArrayDestroy(v.parray);
  EXPECT_EQ(first.refs_, 1u);
}

namespace {
// A language array of n values of type T with the dimensions given.
template <class T> struct LanguageArray {
  // The record points into its own object: v to a, and a to data. It has to be used where it was
  // built, because a copy would still point at the first one. Six doubles with dimensions {2, 3}
  // give elt_len 8, n_elts 6 and arr_len 48; that the dimensions multiply to the element count is
  // up to the caller.
  LanguageArray(int type, std::vector<JIX_MEMINT> dims, std::vector<T> elements) : data(std::move(elements)) {
    a.elt_len = sizeof(T);
    a.n_elts = JIX_MEMINT(data.size());
    a.arr_len = a.n_elts * a.elt_len;
    a.data = reinterpret_cast<UCHAR *>(data.data());
    a.n_dim = UCHAR(dims.size());
    for (int d = 0; d < JIX_MAX_ARRAY_DIM; ++d) a.dim[d] = d < int(dims.size()) ? dims[size_t(d)] : 1;
    v.type = UCHAR(type);
    // Marked as an array but not as dynamic, since the memory belongs to the vector and is not the
    // adapter's to free.
    v.flags = JIX_VAR_ARRAY;
    v.value.arr = &a;
  }
  std::vector<T> data;
  JIX_ARRAY a{};
  JIX_VARIABLE v{};
};
}  // namespace

TEST_F(Conversion, AFixedClientArrayIsOverwrittenInPlaceOrLeftAlone) {
  VARIANT v;
  v.vt = VT_ARRAY | VT_R8;
  v.parray = Stored(VT_R8, {2, 2});
  v.parray->fFeatures |= FADF_FIXEDSIZE;
  // The -1 in each element and the saved array pointer let every refused case show that the
  // client's array was neither replaced nor partly overwritten.
  for (int i = 0; i < 4; ++i) Data<double>(v.parray)[i] = -1;
  SAFEARRAY *held = v.parray;
  const int32_t flag = JIX_BML_ARG_INOUT | JIX_BML_ARG_ROWMAJOR;
  struct Case {
    const char *what;
    JIX_VARIABLE *value;
    const char *text;
  };
  LanguageArray<float> floats(JIX_TYP_FLOAT, {2, 2}, {1, 2, 3, 4});
  LanguageArray<double> resized(JIX_TYP_DOUBLE, {2, 3}, {1, 2, 3, 4, 5, 6});
  // Has the same four elements and the same type as the client's array, so the number of
  // dimensions is the only thing that differs.
  LanguageArray<double> flat(JIX_TYP_DOUBLE, {4}, {1, 2, 3, 4});
  for (const Case &c : {Case{"float", &floats.v, "Array element type change during call."},
                        Case{"resized", &resized.v,
                             "Can't return modified (resized) safearray; client safearray is FIXED/STATIC/locked."},
                        Case{"one dimension", &flat.v, "Number of dimensions of array changed during call."}}) {
    EXPECT_FALSE(pal_.ValueToVariant(kCookie, c.value, &v, &flag)) << c.what;
    EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()), c.text);
    EXPECT_EQ(v.parray, held);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Data<double>(held)[i], -1) << c.what;
  }
  // Read by columns, the language array holds 1 and 2 in its first column and 3 and 4 in its
  // second. The client's order goes by rows, so its memory must read 1, 3, 2, 4.
  LanguageArray<double> same(JIX_TYP_DOUBLE, {2, 2}, {1, 2, 3, 4});
  ASSERT_TRUE(pal_.ValueToVariant(kCookie, &same.v, &v, &flag));
  EXPECT_EQ(v.parray, held);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
  // Column order in, row order out.
  EXPECT_EQ(std::vector<double>(Data<double>(held), Data<double>(held) + 4), (std::vector<double>{1, 3, 2, 4}));
  // A fixed byte array takes only bytes.
  VARIANT bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = Stored(VT_UI1, {4});
  bytes.parray->fFeatures |= FADF_STATIC;
  EXPECT_FALSE(pal_.ValueToVariant(kCookie, &flat.v, &bytes, &flag));
  EXPECT_EQ(Utf8FromUtf16(pal_.FindWrapper(kCookie)->ErrorText()),
            "Failed to overwrite client array since it is marked as FIXED & STATIC.");
  // The fixed and static marks were put by the test on arrays that SafeArrayCreateEx allocated.
  // They are taken off again before the destroy, so that the arrays are freed as ordinary ones.
  bytes.parray->fFeatures = FADF_HAVEVARTYPE;
  SafeArrayDestroy(bytes.parray);
  held->fFeatures &= USHORT(~FADF_FIXEDSIZE);
  SafeArrayDestroy(held);
}

TEST_F(Conversion, ANewArrayStoresTheLanguageDimensionsAsAnInputArrayIsRead) {
  LanguageArray<JIX_LONG> value(JIX_TYP_LONG, {2, 3}, {0, 3, 1, 4, 2, 5});
  Variant out;
  // Without a flag word the elements are rearranged between column and row order: 0 3 1 4 2 5
  // becomes 0 1 2 3 4 5. The read further down passes none either and reverses the step, so the
  // round trip ends with the elements it began with.
  ASSERT_TRUE(pal_.ValueToVariant(kCookie, &value.v, out.get(), nullptr));
  ASSERT_EQ(out->vt, VT_ARRAY | VT_I4);
  EXPECT_EQ(out->parray->rgsabound[0].cElements, 2u);
  EXPECT_EQ(out->parray->rgsabound[1].cElements, 3u);
  EXPECT_EQ(std::vector<LONG>(Data<LONG>(out->parray), Data<LONG>(out->parray) + 6),
            (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
  // Read back, it is the same language array.
  JIX_VARIABLE *again = Value(out.get());
  EXPECT_EQ(again->value.arr->dim[0], 2);
  EXPECT_EQ(std::vector<JIX_LONG>(reinterpret_cast<JIX_LONG *>(again->value.arr->data),
                                  reinterpret_cast<JIX_LONG *>(again->value.arr->data) + 6),
            value.data);
  // Into a by-reference VARIANT array of texts.
  JIX_STRING texts[2] = {{2, 0, const_cast<char *>("ab")}, {0, 0, nullptr}};
  LanguageArray<JIX_STRING> strings(JIX_TYP_STRING, {2}, {texts[0], texts[1]});
  // Starts as null, so the adapter has to create the array and store it through pparray. The
  // client's VARIANT keeps its type, and the array belongs to the test, which destroys it.
  SAFEARRAY *held = nullptr;
  VARIANT by_ref;
  by_ref.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  by_ref.pparray = &held;
  ASSERT_TRUE(pal_.ValueToVariant(kCookie, &strings.v, &by_ref, nullptr));
  EXPECT_EQ(by_ref.vt, VT_BYREF | VT_ARRAY | VT_VARIANT);
  ASSERT_TRUE(held);
  EXPECT_EQ(Data<VARIANT>(held)[0].vt, VT_BSTR);
  EXPECT_EQ(Text(Data<VARIANT>(held)[0].bstrVal), "ab");
  EXPECT_EQ(Data<VARIANT>(held)[1].bstrVal, nullptr);
  SafeArrayDestroy(held);
}

TEST(AdapterTypes, TheTablesAgree) {
  for (int type = JIX_TYP_BYTE; type <= JIX_TYP_ULONG64; ++type) {
    const VARTYPE vt = JIX_MscomPalTypeToVarType(type);
    // VT_ERROR is the table's answer for a type without a counterpart. It cannot be mapped back,
    // since VT_ERROR as an input is read as a LONG. Object references are left out of the round
    // trip as well.
    if (vt == VT_ERROR || type == JIX_TYP_OBJREF) continue;
    EXPECT_EQ(JIX_MscomPalVarTypeToType(vt), type) << JIX_MscomPalTypeName(type);
  }
  EXPECT_STREQ(JIX_MscomPalTypeName(6), "JIX_TYP_COMPLEX");
  EXPECT_STREQ(JIX_MscomPalTypeName(0), "JIX_TYP_UNDEF");
  EXPECT_STREQ(JIX_MscomPalTypeName(16), "JIX_TYP_UNDEF");
  EXPECT_EQ(JIX_MscomPalVarTypeSize(VT_VARIANT), 24);
  // A size of 0 goes with the refusal of boolean arrays in the conversion test, although a single
  // boolean does convert, to a BYTE.
  EXPECT_EQ(JIX_MscomPalVarTypeSize(VT_BOOL), 0);
  EXPECT_EQ(JIX_MscomPalTypeSize(JIX_TYP_STRING), int(sizeof(JIX_STRING)));
}
