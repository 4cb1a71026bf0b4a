// The COM host library's exports against the test automation objects.
#include "jixmscomax.h"
#include "test_objects.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include <cstring>
#include <vector>

using namespace jix::automation;
using namespace jix::testobjects;

namespace {

// Gives each test a fresh calculator made through the library's own creation export. The
// initialised state and the registered classes are shared by the whole process, so SetUp relies on
// both calls being repeatable.
class HostLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(JIX_COMEnsureInit(), JIX_COM_STATE_USABLE);
    RegisterAll();
    calc_ = JIX_COMCreateIDispObject(&kCalculatorClsid);
    ASSERT_NE(calc_, nullptr);
  }
  void TearDown() override { JIX_COMDestroyIDispObject(calc_); }
  // Null until SetUp gets that far, because GoogleTest runs TearDown even after a fatal failure in
  // SetUp.
  JIX_COM_HANDLE calc_ = nullptr;
};

// Arguments in call order, laid out last first as DISPPARAMS wants them.
struct Args {
  explicit Args(std::vector<Variant> in) : values(std::move(in)) {
    // Plain copies of the records that take no ownership, so raw must never be cleared. Arguments
    // 1, 2, 7.5 are stored as 7.5, 2, 1.
    for (auto it = values.rbegin(); it != values.rend(); ++it) raw.push_back(*it->get());
    // Taken only after the loop, because push_back may move the storage. params points into this
    // object's raw, so a copied Args would still refer to the original's records.
    params = {raw.empty() ? nullptr : raw.data(), nullptr, UINT(raw.size()), 0};
  }
  std::vector<Variant> values;  // own what raw refers to
  std::vector<VARIANT> raw;
  DISPPARAMS params;
};

}  // namespace

TEST(HostLibraryState, EnsureInitTwiceInitialisesOnce) {
  EXPECT_EQ(JIX_COMEnsureInit(), JIX_COM_STATE_USABLE);
  EXPECT_EQ(JIX_COMEnsureInit(), JIX_COM_STATE_USABLE);
  // Counts initialisations of the automation layer, so the second call must find the usable state
  // and not initialise again.
  EXPECT_EQ(InitCount(), 1);
}

TEST_F(HostLibrary, MethodsAndPropertiesAnswer) {
  struct Case {
    const char *what;
    bool method;
    const char *name;
    std::vector<Variant> args;
    HRESULT hr;
    double expected;
  };
  // "add" in lower case with one argument gives 2 + 10 = 12, 10 being the default of the second
  // parameter. "Hidden" has no entry in the type information, yet the object itself still answers
  // it.
  Case cases[] = {
      {"two arguments", true, "Add", {Variant::R8(2), Variant::R8(3)}, S_OK, 5},
      {"the default", true, "add", {Variant::R8(2)}, S_OK, 12},
      {"property", false, "Memory", {}, S_OK, 0},
      {"indexed property", false, "Cell", {Variant::I4(1), Variant::I4(2)}, S_OK, 0},
      {"unknown name", true, "Nope", {}, DISP_E_UNKNOWNNAME, 0},
      {"undescribed name", false, "Hidden", {}, S_OK, 42},
  };
  for (auto &c : cases) {
    Args a(std::move(c.args));
    Variant result;
    // Starts at a value no call should leave. Both exports must set it to -1 when no argument is
    // at fault, and also when the name is unknown.
    int32_t index = 7;
    HRESULT hr = c.method ? JIX_COMCallMethod(calc_, c.name, result.get(), &a.params, &index)
                          : JIX_COMGetProperty(calc_, c.name, result.get(), &a.params, &index);
    EXPECT_EQ(hr, c.hr) << c.what;
    EXPECT_EQ(index, -1) << c.what;
    // On failure the result holds no number to compare, so only successful calls are checked.
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(result->dblVal, c.expected) << c.what;
    }
  }
}

TEST_F(HostLibrary, SetPropertyPassesTheNamedValue) {
  // The indices come first and the new value last. Reversed, the value lands in rgvarg[0], where
  // the single named argument DISPID_PROPERTYPUT has to be.
  Args a({Variant::I4(1), Variant::I4(2), Variant::R8(7.5)});
  int32_t index = 0;
  ASSERT_EQ(JIX_COMSetProperty(calc_, "Cell", &a.params, &index), S_OK);
  EXPECT_EQ(Seen().last_flags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(Seen().last_named, 1u);
  EXPECT_EQ(Seen().last_named_id, DISPID_PROPERTYPUT);
  // The caller's record keeps its own named arguments.
  EXPECT_EQ(a.params.cNamedArgs, 0u);
  // The name is supplied in the call to the object only; the caller's params must come back
  // without a pointer to the library's own data.
  EXPECT_EQ(a.params.rgdispidNamedArgs, nullptr);
  // Reads back with the two indices alone, which shows that 7.5 was stored as the value and not
  // taken for a third index.
  Args where({Variant::I4(1), Variant::I4(2)});
  Variant result;
  ASSERT_EQ(JIX_COMGetProperty(calc_, "Cell", result.get(), &where.params, &index), S_OK);
  EXPECT_EQ(result->dblVal, 7.5);
}

TEST_F(HostLibrary, SetPropertyWithoutValueDoesNotCallTheObject) {
  // The object counts the calls it receives, so an equal count afterwards shows that the library
  // refused by itself.
  int before = Seen().invokes;
  Args none({});
  int32_t index = 5;
  EXPECT_EQ(JIX_COMSetProperty(calc_, "Memory", &none.params, &index), E_INVALIDARG);
  EXPECT_EQ(JIX_COMSetProperty(calc_, "Memory", nullptr, &index), E_INVALIDARG);
  // This refusal comes before the argument index is touched, unlike the calls above that reset it
  // to -1.
  EXPECT_EQ(index, 5);
  EXPECT_EQ(Seen().invokes, before);
}

TEST_F(HostLibrary, PutByReferenceOnlyWithSuchAnEntry) {
  IDispatch *peer = NewCalculator();
  struct Case {
    const char *name;
    Variant value;
    WORD flags;
  } cases[] = {
      {"Peer", Variant::Dispatch(peer), DISPATCH_PROPERTYPUTREF},
      {"PeerNoRef", Variant::Dispatch(peer), DISPATCH_PROPERTYPUT},
      {"Memory", Variant::R8(1), DISPATCH_PROPERTYPUT},
  };
  // Taken after the table is built, so the references held by its variants are already included
  // and only those left behind by the calls make a difference.
  ULONG refs_before = static_cast<DispatchObject *>(peer)->References();
  for (auto &c : cases) {
    Args a({c.value});
    int32_t index;
    HRESULT hr = JIX_COMSetProperty(calc_, c.name, &a.params, &index);
    // Success is required only of the rows that pass an object; for the number only the flags seen
    // by the object are checked.
    EXPECT_TRUE(hr == S_OK || c.value->vt != VT_DISPATCH) << c.name;
    EXPECT_EQ(Seen().last_flags, c.flags) << c.name;
  }
  // The reference taken for the put by reference is given back: the
  // calculator holds one, the test's variants the others.
  EXPECT_EQ(static_cast<DispatchObject *>(peer)->References(), refs_before + 1);
  // Gives back the reference that NewCalculator handed to the test.
  peer->Release();
}

TEST_F(HostLibrary, OutAndArrayArguments) {
  LONG whole = 0;
  double scale = 10;
  // Laid out by hand, last argument first: raw[2] is the input 3.25, raw[1] receives the whole
  // part, and raw[0] is the scale, read as 10 and written back as 20.
  VARIANT raw[3];
  for (auto &v : raw) VariantInit(&v);
  raw[2].vt = VT_R8;
  raw[2].dblVal = 3.25;
  raw[1].vt = VT_I4 | VT_BYREF;
  raw[1].plVal = &whole;
  raw[0].vt = VT_R8 | VT_BYREF;
  raw[0].pdblVal = &scale;
  DISPPARAMS params = {raw, nullptr, 3, 0};
  Variant result;
  int32_t index;
  ASSERT_EQ(JIX_COMCallMethod(calc_, "Split", result.get(), &params, &index), S_OK);
  EXPECT_EQ(whole, 3);
  EXPECT_EQ(scale, 20);
  EXPECT_EQ(result->dblVal, 2.5);

  // A type mismatch names the argument, counted from the last.
  raw[1].vt = VT_R8;
  EXPECT_EQ(JIX_COMCallMethod(calc_, "Split", result.get(), &params, &index), DISP_E_TYPEMISMATCH);
  // The index is the position in rgvarg. The middle of three arguments is 1 from either end, and
  // raw[1] is the one whose type was changed.
  EXPECT_EQ(index, 1);

  SAFEARRAYBOUND bound = {4, 0};
  SAFEARRAY *values = SafeArrayCreateEx(VT_I4, 1, &bound, nullptr);
  for (LONG i = 0; i < 4; ++i) static_cast<LONG *>(values->pvData)[i] = i + 1;
  VARIANT by_ref;
  VariantInit(&by_ref);
  by_ref.vt = VT_ARRAY | VT_I4 | VT_BYREF;
  // The variant holds the address of the test's own pointer, so the method changes this array in
  // place: the last element goes from 4 to 8. Ownership stays with the test, which destroys it.
  by_ref.pparray = &values;
  DISPPARAMS one = {&by_ref, nullptr, 1, 0};
  ASSERT_EQ(JIX_COMCallMethod(calc_, "DoubleAll", result.get(), &one, &index), S_OK);
  EXPECT_EQ(static_cast<LONG *>(values->pvData)[3], 8);
  SafeArrayDestroy(values);
}

TEST_F(HostLibrary, ExceptionsKeepTheirTexts) {
  char source[64], description[64];
  // The argument selects the scode the object raises. With 0 there is no specific code, so the
  // call returns DISP_E_EXCEPTION and the texts are kept with the handle only.
  Args zero({Variant::I4(0)});
  int32_t index;
  EXPECT_EQ(JIX_COMCallMethod(calc_, "Fail", nullptr, &zero.params, &index), DISP_E_EXCEPTION);
  EXPECT_EQ(JIX_COMGetErrorInfo(calc_, source, sizeof source, description, sizeof description), S_OK);
  EXPECT_STREQ(source, "JixTest.Calculator");
  EXPECT_STREQ(description, "Division by zero");
  IErrorInfo *thread_error = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &thread_error), S_FALSE);  // no thread error object for scode 0

  Args coded({Variant::I4(int32_t(0x80041234))});
  // A failing scode replaces DISP_E_EXCEPTION as the result, and the thread's error object now
  // carries the description as well.
  EXPECT_EQ(JIX_COMCallMethod(calc_, "Fail", nullptr, &coded.params, &index), HRESULT(0x80041234));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  Bstr text;
  info->GetDescription(text.put());
  EXPECT_EQ(text.view(), u"Division by zero");
  GUID guid;
  info->GetGUID(&guid);
  EXPECT_TRUE(guid == IID_IDispatch);

  // Small buffers stay terminated; a 1-byte one is empty.
  char tiny[1] = {'x'}, four[4];
  // Sizes count the terminator, so 4 bytes hold "Div" and 1 byte holds nothing else. Truncating is
  // not an error.
  EXPECT_EQ(JIX_COMGetErrorInfo(calc_, tiny, 1, four, 4), S_OK);
  EXPECT_EQ(tiny[0], 0);
  EXPECT_STREQ(four, "Div");
  EXPECT_EQ(JIX_COMClearErrorInfo(calc_), S_OK);
  // Reading after clearing gives empty texts, not the earlier ones, so the filled buffers from
  // above must be overwritten.
  JIX_COMGetErrorInfo(calc_, source, sizeof source, description, sizeof description);
  EXPECT_STREQ(source, "");
  EXPECT_STREQ(description, "");
}

TEST_F(HostLibrary, ArgumentCountsAndDefaults) {
  struct Case {
    const char *name;
    int32_t kind;
    HRESULT hr;
    // A property put counts the new value as a parameter: "Cell" has two indices and a value, so
    // 3. A known name without an entry of the requested kind gives S_FALSE, and an unknown name is
    // an error.
    int32_t required, optional;
  } cases[] = {
      {"Add", INVOKE_FUNC, S_OK, 1, 1},         {"Split", INVOKE_FUNC, S_OK, 3, 0},
      {"Cell", INVOKE_PROPERTYPUT, S_OK, 3, 0}, {"Cell", INVOKE_FUNC, S_FALSE, 0, 0},
      {"Hidden", INVOKE_FUNC, S_FALSE, 0, 0},   {"Nope", INVOKE_FUNC, DISP_E_UNKNOWNNAME, 0, 0},
  };
  for (auto &c : cases) {
    // The 9s show that both counts are set to 0 even when there is no description to count from.
    int32_t required = 9, optional = 9;
    EXPECT_EQ(JIX_COMGetArgumentCount(calc_, c.name, c.kind, &required, &optional), c.hr) << c.name;
    EXPECT_EQ(required, c.required) << c.name;
    EXPECT_EQ(optional, c.optional) << c.name;
  }
  int32_t n;
  EXPECT_EQ(JIX_COMGetArgumentCount(calc_, "Add", INVOKE_FUNC, &n, nullptr), E_POINTER);

  // Starts with a text to show that the variant's former value is replaced by the default.
  Variant value = Variant::String(u"held");
  EXPECT_EQ(JIX_COMGetDefaultValue(calc_, "Add", INVOKE_FUNC, 1, value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_R8);
  EXPECT_EQ(value->dblVal, 10);
  // Parameter 0 has no default and 5 is past the two parameters of "Add". Both are answered with
  // S_FALSE and not with an error.
  EXPECT_EQ(JIX_COMGetDefaultValue(calc_, "Add", INVOKE_FUNC, 0, value.get()), S_FALSE);
  EXPECT_EQ(JIX_COMGetDefaultValue(calc_, "Add", INVOKE_FUNC, 5, value.get()), S_FALSE);
  EXPECT_EQ(JIX_COMGetDefaultValue(calc_, "Add", INVOKE_FUNC, 1, nullptr), E_FAIL);
}

TEST_F(HostLibrary, ParameterFlagWords) {
  // The type goes in the upper 16 bits and the flags in the lower. VT_R8 (5) with PARAMFLAG_FIN
  // (1) gives 0x00050001.
  auto word = [](VARTYPE vt, USHORT flags) { return uint32_t(vt) << 16 | flags; };
  struct Case {
    const char *name;
    int32_t kind;
    std::vector<uint32_t> words;
  } cases[] = {
      {"Split",
       INVOKE_FUNC,
       {word(VT_R8, PARAMFLAG_FIN), word(VT_I4 | VT_BYREF, PARAMFLAG_FOUT),
        word(VT_R8 | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT)}},
      {"Add",
       INVOKE_FUNC,
       {word(VT_R8, PARAMFLAG_FIN), word(VT_R8, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)}},
      {"Sum", INVOKE_FUNC, {word(VT_R8 | VT_ARRAY, PARAMFLAG_FIN)}},
      {"DoubleAll", INVOKE_FUNC, {word(VT_I4 | VT_ARRAY | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT)}},
      // A pointer to a dispatch type: VT_DISPATCH, with VT_BYREF kept.
      {"Peer", INVOKE_PROPERTYPUTREF, {word(VT_DISPATCH | VT_BYREF, PARAMFLAG_FIN)}},
      {"Peer", INVOKE_PROPERTYPUT, {word(VT_DISPATCH | VT_BYREF, PARAMFLAG_FIN)}},
  };
  for (auto &c : cases) {
    uint32_t words[8];
    // Fills the buffer with a marker so that the word after the last expected one can show that
    // nothing was written too far. Each row has fewer than 8 words, so that word exists.
    std::fill(std::begin(words), std::end(words), 0xDEADBEEFu);
    int32_t count = -1;
    ASSERT_EQ(JIX_COMGetJIXParmFlags(calc_, c.name, c.kind, words, 8, &count), S_OK) << c.name;
    ASSERT_EQ(count, int32_t(c.words.size())) << c.name;
    for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words[i], c.words[i]) << c.name << " " << i;
    EXPECT_EQ(words[c.words.size()], 0xDEADBEEFu) << c.name;
  }
  uint32_t words[3] = {0, 0xDEADBEEFu, 0xDEADBEEFu};
  int32_t count;
  // "Split" has three parameters but there is room for one. The call still succeeds, and the count
  // is the number of words written, not the number of parameters.
  ASSERT_EQ(JIX_COMGetJIXParmFlags(calc_, "Split", INVOKE_FUNC, words, 1, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(words[1], 0xDEADBEEFu);
  EXPECT_EQ(JIX_COMGetJIXParmFlags(calc_, "Hidden", INVOKE_FUNC, words, 3, &count), S_FALSE);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(JIX_COMGetJIXParmFlags(calc_, "Split", INVOKE_FUNC, nullptr, 3, &count), E_POINTER);
  EXPECT_EQ(JIX_COMGetJIXParmFlags(calc_, "Split", INVOKE_FUNC, words, 3, nullptr), E_POINTER);
}

TEST_F(HostLibrary, QueryMethodAnswersForEveryKnownName) {
  int32_t out = 5;
  EXPECT_EQ(JIX_COMQueryMethod(calc_, "Add", &out), S_OK);
  EXPECT_EQ(out, 0);
  // Asks whether the object knows the name, not whether it is described, so "Hidden" succeeds here
  // although the calls that need a description give S_FALSE.
  EXPECT_EQ(JIX_COMQueryMethod(calc_, "Hidden", &out), S_OK);
  EXPECT_EQ(JIX_COMQueryMethod(calc_, "Nope", &out), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(JIX_COMQueryMethod(calc_, nullptr, &out), DISP_E_UNKNOWNNAME);
}

TEST_F(HostLibrary, CreationPathsAndInterfaces) {
  EXPECT_NE(Seen().live, 0);
  JIX_COM_HANDLE local = JIX_COMCreateIDispObject(&kLocalOnlyClsid);
  EXPECT_NE(local, nullptr);  // made by the second attempt, as a local server
  JIX_COMDestroyIDispObject(local);
  const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(JIX_COMCreateIDispObject(&unknown), nullptr);
  EXPECT_EQ(JIX_COMCreateIDispObject(nullptr), nullptr);

  IDispatch *object = NewCalculator();
  // Reads the object's count directly, so the checks below can tell the calls that keep a
  // reference from those that only lend a pointer.
  auto refs = [object] { return static_cast<DispatchObject *>(object)->References(); };
  JIX_COM_HANDLE wrapped = JIX_COMCreateIDispObjectFromIDispatch(object);
  ASSERT_NE(wrapped, nullptr);
  // One reference for the test and one for the wrapper.
  EXPECT_EQ(refs(), 2u);
  IDispatch *inside = nullptr;
  // Answers 1 for success, not an HRESULT. The pointer comes without a reference of its own, as
  // the unchanged count shows, so the caller must not release it.
  EXPECT_EQ(JIX_COMIDispatchFromInstance(wrapped, &inside), 1);
  EXPECT_EQ(inside, object);
  EXPECT_EQ(refs(), 2u);
  // Lends the pointer in the same way: any reference taken while asking for the interface has been
  // given back by the time it returns.
  EXPECT_EQ(JIX_COMIDispatchFromIUnknown(object), object);
  EXPECT_EQ(refs(), 2u);
  // A class identifier in braces takes 38 characters and a terminator, so 40 bytes are enough. The
  // call is given no size and relies on the caller for that room.
  char clsid[40];
  EXPECT_EQ(JIX_COMCopyCLSIDFromIDispatch(object, clsid), 1);
  // The identifier comes from the object's type information, so it is that of the type and not the
  // one the class is created by.
  EXPECT_STREQ(clsid, GuidText(kCalculatorType).c_str());
  JIX_COMDestroyIDispObject(wrapped);
  EXPECT_EQ(refs(), 1u);
  object->Release();
  EXPECT_EQ(JIX_COMIDispatchFromIUnknown(nullptr), nullptr);
}

TEST(HostLibraryExports, EveryOrdinalNameIsExported) {
  // RTLD_NOW makes unresolved functions fail here and not at a later call. RTLD_LOCAL keeps the
  // names out of the global scope, so the lookups go through this handle.
  void *library = dlopen(JIX_TEST_MSCOMAX, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(JIX_COMOrdinalCount, 23);
  for (int i = 0; i < JIX_COMOrdinalCount; ++i)
    EXPECT_NE(dlsym(library, JIX_COMOrdinals[i].name), nullptr) << JIX_COMOrdinals[i].name;
  EXPECT_NE(dlsym(library, "JIX_COMRegisterClass"), nullptr);
  // The layer's functions come from the process's one automation library,
  // not from a copy inside the host library.
  Dl_info where{};
  // dlsym on a handle also searches the libraries it depends on, so finding the name proves
  // little. dladdr tells which file the address lies in, and it returns 0 on failure.
  ASSERT_NE(dladdr(dlsym(library, "SysAllocString"), &where), 0);
  EXPECT_NE(std::string(where.dli_fname).find("libjix_automation.so"), std::string::npos) << where.dli_fname;
  // Closed last, because where.dli_fname belongs to the loader's record of a loaded library.
  dlclose(library);
}
