// The automation layer: texts, variants, safe arrays, class identifiers and
// the class registry, the thread's error object and built type information.
#include "automation.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace jix::automation;

namespace {

// Reads the four bytes in front of the first character, where a BSTR keeps its length in bytes, so
// "hello" gives 10. memcpy avoids reading them through a pointer of another type. The text must
// not be null, since the address is formed by stepping back from it.
uint32_t StoredPrefix(BSTR s) {
  uint32_t n;
  std::memcpy(&n, reinterpret_cast<unsigned char *>(s) - 4, 4);
  return n;
}

// A counted object, to see references taken and given back.
class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(const IID &iid, void **object) override {
    // The comma expression clears the caller's pointer first and then yields E_NOINTERFACE as the
    // returned value.
    if (!(iid == IID_IUnknown)) return *object = nullptr, E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, so a Counted can live on a test's stack and its count can still
  // be read after the references are given back.
  ULONG Release() override { return --refs; }
  // Starts at 1 for the test itself. A count back at 1 therefore means that everything else has
  // returned its references.
  ULONG refs = 1;
};

struct InitScope {
  InitScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~InitScope() { CoUninitialize(); }
};

}  // namespace

TEST(AutomationText, BstrHasByteLengthPrefixAndTerminator) {
  // Has no terminator and holds a zero in the middle, so only the allocation that takes an
  // explicit length can carry all three characters.
  const char16_t with_zero[] = {u'a', 0, u'b'};
  struct Case {
    BSTR s;
    // Expected length in UTF-16 units, without the terminator; the byte lengths below are twice
    // this.
    UINT chars;
  } cases[] = {{SysAllocString(u"hello"), 5},
               {SysAllocString(u""), 0},
               {SysAllocStringLen(with_zero, 3), 3},
               {SysAllocStringLen(nullptr, 4), 4}};
  for (auto &c : cases) {
    ASSERT_NE(c.s, nullptr);
    EXPECT_EQ(StoredPrefix(c.s), c.chars * 2);
    EXPECT_EQ(SysStringLen(c.s), c.chars);
    EXPECT_EQ(SysStringByteLen(c.s), c.chars * 2);
    // The terminator lies just past the counted characters and is in neither length. It must be
    // there even for the text allocated from a null source.
    EXPECT_EQ(c.s[c.chars], 0);
    SysFreeString(c.s);
  }
  // Null in gives null out, whereas the empty text above is a real allocation of length 0. The
  // length function reads both as 0.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(AutomationText, FreesAreCountedOncePerText) {
  // The count is cumulative, so the tests compare differences. Freeing null must not add to it,
  // which is why two calls give only one more.
  std::size_t before = BstrFreeCount();
  SysFreeString(SysAllocString(u"x"));
  SysFreeString(nullptr);
  EXPECT_EQ(BstrFreeCount(), before + 1);
}

TEST(AutomationText, Utf8AndUtf16ConvertBothWays) {
  // Covers UTF-8 sequences of one to four bytes: 15 bytes here become 9 UTF-16 units, because the
  // last character needs a surrogate pair.
  std::string text = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";
  std::u16string wide = Utf16FromUtf8(text);
  EXPECT_EQ(wide, u"Grüß € \U0001F600");
  EXPECT_EQ(Utf8FromUtf16(wide), text);
  // Invalid bytes and unpaired surrogates become the replacement character.
  EXPECT_EQ(Utf16FromUtf8("a\xFF"
                          "b\xC3"),
            u"a\uFFFDb\uFFFD");
  // These three bytes would encode the surrogate 0xD800, which UTF-8 does not allow. Each byte is
  // replaced separately, so three replacement characters come out, not one.
  EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(AutomationGuid, TextFormHasBracesAndUpperCase) {
  // The first two bytes of Data4 form the fourth group of the text and the other six the last one.
  // The leading 0 of 0x0a and of 0x01 checks that each field is padded to its full width.
  GUID g = {0x0a1b2c3d, 0x4e5f, 0x6a7b, {0x8c, 0x9d, 0xae, 0xbf, 0x01, 0x23, 0x45, 0x67}};
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(&g, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}");
  GUID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_TRUE(back == g);
  // StringFromCLSID allocates the text and the caller frees it, here only after it has been parsed
  // back.
  CoTaskMemFree(text);
  EXPECT_EQ(CLSIDFromString(u"{0a1b2c3d-4e5f-6a7b-8c9d-aebf01234567}", &back), S_OK);
  EXPECT_TRUE(back == g);
}

TEST(AutomationGuid, MalformedTextIsRefused) {
  // In order: one digit short, a letter where the last hyphen belongs, a digit that is not
  // hexadecimal, no braces, nothing between the braces, and a program name that is not registered.
  // The last matters because CLSIDFromString also accepts registered names.
  const char16_t *bad[] = {u"{0A1B2C3D-4E5F-6A7B-8C9D-AEBF0123456}",
                           u"{0A1B2C3D-4E5F-6A7B-8C9DAAEBF01234567}",
                           u"{0A1B2C3D-4E5F-6A7B-8C9D-AEBF0123456G}",
                           u"0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567",
                           u"{}",
                           u"No.Such.Class"};
  for (const char16_t *text : bad) {
    GUID g;
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << Utf8FromUtf16(text);
  }
}

TEST(AutomationRegistry, ContextsProgIdsAndInitialisation) {
  static const CLSID local_only = {0x11112222, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  int made = 0;
  // The factory counts its calls and makes nothing, so the test can tell a refusal by the registry
  // from a refusal by the class. It holds a reference to the local counter, so the class must be
  // unregistered before this test returns.
  ASSERT_EQ(RegisterClass(local_only, u"Test.LocalOnly", CLSCTX_LOCAL_SERVER,
                          [&made](const IID &, void **object) {
                            ++made;
                            *object = nullptr;
                            return E_NOINTERFACE;
                          }),
            S_OK);
  // A non-null start value shows that a failed creation clears the pointer.
  void *object = reinterpret_cast<void *>(1);
  EXPECT_EQ(CoCreateInstance(&local_only, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // The second call reports S_FALSE but still counts, so it needs a CoUninitialize of its own;
  // hence the two calls below before InitCount is 0.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  // The class is registered for a local server only. A request for another context fails before
  // the factory runs, so the counter stays at 0.
  EXPECT_EQ(CoCreateInstance(&local_only, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(made, 0);
  // With a matching context the factory runs once, and its own result reaches the caller
  // unchanged.
  EXPECT_EQ(CoCreateInstance(&local_only, nullptr, CLSCTX_LOCAL_SERVER, &IID_IUnknown, &object), E_NOINTERFACE);
  EXPECT_EQ(made, 1);
  Counted outer;
  // Any outer object is refused, even though CLSCTX_ALL includes the registered context.
  EXPECT_EQ(CoCreateInstance(&local_only, &outer, CLSCTX_ALL, &IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(InitCount(), 0);

  CLSID found{};
  // Program names are matched without regard to case. For the same reason the registration of
  // another class under TEST.LOCALONLY below is refused as a duplicate.
  EXPECT_EQ(CLSIDFromProgID(u"test.localONLY", &found), S_OK);
  EXPECT_TRUE(found == local_only);
  EXPECT_EQ(CLSIDFromString(u"Test.LocalOnly", &found), S_OK);
  static const CLSID other = {0x11112223, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(RegisterClass(other, u"TEST.LOCALONLY", CLSCTX_ALL, [](const IID &, void **) { return E_FAIL; }),
            E_INVALIDARG);
  // Removes the name together with the class, so the lookup that succeeded above now fails.
  UnregisterClass(local_only);
  EXPECT_EQ(CLSIDFromProgID(u"Test.LocalOnly", &found), CO_E_CLASSSTRING);
}

TEST(AutomationVariant, CopyIsDeepAndClearGivesBack) {
  Counted object;
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_UNKNOWN;
  a.punkVal = &object;
  // The variant owns a reference of its own: one for the test and one for a makes 2, and the copy
  // in b makes 3.
  object.AddRef();
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 2u);

  // Copying over a held value clears it first.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"abc");
  ASSERT_EQ(VariantCopy(&b, &text), S_OK);
  // Giving up b's old value drops the last reference a variant held, so only the test's own is
  // left.
  EXPECT_EQ(object.refs, 1u);
  EXPECT_NE(b.bstrVal, text.bstrVal);
  EXPECT_EQ(std::u16string(b.bstrVal), u"abc");
  // Two frees for two variants confirm that the copy has its own allocation and that each is freed
  // once.
  std::size_t before = BstrFreeCount();
  VariantClear(&b);
  VariantClear(&text);
  EXPECT_EQ(BstrFreeCount(), before + 2);

  // A reference is copied as the address it holds.
  LONG target = 4;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  ASSERT_EQ(VariantCopy(&b, &ref), S_OK);
  EXPECT_EQ(b.plVal, &target);
  // A reference does not own its target, so clearing succeeds although the target is a local
  // variable.
  EXPECT_EQ(VariantClear(&b), S_OK);

  VARIANT bad;
  VariantInit(&bad);
  // A tag that names no supported type is refused by both copying and clearing, since neither
  // could know what the value holds.
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantCopy(&b, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

TEST(AutomationSafeArray, BoundsAreStoredReversed) {
  // Dimensions are given in call order, 3 elements from 0 and then 4 from 1. The record keeps the
  // last one first, so rgsabound[0] is {4, 1}.
  SAFEARRAYBOUND bounds[] = {{3, 0}, {4, 1}};
  SAFEARRAY *a = SafeArrayCreateEx(VT_R8, 2, bounds, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->cDims, 2);
  EXPECT_EQ(a->cbElements, 8u);
  EXPECT_EQ(a->rgsabound[0].cElements, 4u);
  EXPECT_EQ(a->rgsabound[0].lLbound, 1);
  EXPECT_EQ(a->rgsabound[1].cElements, 3u);
  EXPECT_TRUE(a->fFeatures & FADF_HAVEVARTYPE);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
  EXPECT_EQ(vt, VT_R8);
  void *data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  // Index 11 is the last of the 3 * 4 = 12 elements, so finding it in the copy shows that the
  // whole data block was copied.
  static_cast<double *>(data)[11] = 2.5;
  // An array whose data is being accessed cannot be destroyed. The refusal leaves it intact, so it
  // can still be unlocked, copied and destroyed below.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // One access allows one release; a further one is an error and does not take the lock count
  // below zero.
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

  SAFEARRAY *copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
  EXPECT_EQ(copy->rgsabound[0].lLbound, 1);
  EXPECT_EQ(static_cast<double *>(copy->pvData)[11], 2.5);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(AutomationSafeArray, ElementsAreGivenBackOnDestroy) {
  SAFEARRAYBOUND bound = {3, 0};
  SAFEARRAY *texts = SafeArrayCreateEx(VT_BSTR, 1, &bound, nullptr);
  ASSERT_NE(texts, nullptr);
  EXPECT_TRUE(texts->fFeatures & FADF_BSTR);
  auto *p = static_cast<BSTR *>(texts->pvData);
  p[0] = SysAllocString(u"a");
  // Element 1 stays null, as created, so destroying the array frees two texts and not three.
  p[2] = SysAllocString(u"c");
  std::size_t before = BstrFreeCount();
  SafeArrayDestroy(texts);
  EXPECT_EQ(BstrFreeCount(), before + 2);

  Counted object;
  SAFEARRAY *variants = SafeArrayCreateEx(VT_VARIANT, 1, &bound, nullptr);
  auto *v = static_cast<VARIANT *>(variants->pvData);
  v[1].vt = VT_UNKNOWN;
  v[1].punkVal = &object;
  object.AddRef();
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_VARIANT;
  // The variant now owns the array, so clearing the holder destroys it; the test must not destroy
  // it again.
  holder.parray = variants;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
  // The copy duplicates the array and each element in it: one reference for the test, one for the
  // original element and one for the copied element.
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&holder);
  VariantClear(&copy);
  EXPECT_EQ(object.refs, 1u);
}

TEST(AutomationSafeArray, RefusedShapes) {
  // The product of these counts does not fit in 64 bits. Creation has to notice that and return
  // null, because a wrapped size would give a block far too small for its bounds.
  SAFEARRAYBOUND huge[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(SafeArrayCreateEx(VT_R8, 3, huge, nullptr), nullptr);
  SAFEARRAYBOUND one = {1, 0};
  EXPECT_EQ(SafeArrayCreateEx(VT_RECORD, 1, &one, nullptr), nullptr);
  EXPECT_EQ(SafeArrayCreateEx(VT_R8, 0, &one, nullptr), nullptr);
  // Zero elements is a valid shape, unlike zero dimensions, and yields an array that must be
  // destroyed as usual.
  SAFEARRAYBOUND empty = {0, 0};
  SAFEARRAY *a = SafeArrayCreateEx(VT_I4, 1, &empty, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(AutomationErrorInfo, ThreadObjectIsHandedOverOnce) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
  create->SetSource(u"Calc");
  create->SetDescription(u"Division by zero");
  create->SetGUID(IID_IDispatch);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(info.put())), S_OK);
  SetErrorInfo(0, info.get());

  // The error object belongs to the thread that set it. The other thread looks while the object is
  // still waiting here, so finding nothing shows separation and not an earlier pickup.
  std::thread other([] {
    IErrorInfo *none = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
  });
  other.join();

  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
  Bstr source, description;
  got->GetSource(source.put());
  got->GetDescription(description.put());
  EXPECT_EQ(source.view(), u"Calc");
  EXPECT_EQ(description.view(), u"Division by zero");
  GUID g;
  got->GetGUID(&g);
  EXPECT_TRUE(g == IID_IDispatch);
  // The first GetErrorInfo took the object away from the thread, so a second call finds none.
  IErrorInfo *again = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
}

TEST(AutomationTypeInfo, TableBuildsDescriptions) {
  TypeInfoSpec events{{0xE0E0E0E0, 1, 1, {0}}, TKIND_DISPATCH, u"Events", {}, {}};
  events.funcs.push_back({u"Fired", 1, INVOKE_FUNC, {}, {{u"Count", {{VT_I4}}, PARAMFLAG_FIN, {}}}});
  // The 2 refers to the events type. References count from 1 in the order given to BuildTypeLib,
  // so 2 is the type at index 1; the Peer parameter below uses the same number.
  TypeInfoSpec main{
      {0xC0C0C0C0, 1, 1, {0}}, TKIND_DISPATCH, u"Main", {}, {{2, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}};
  FuncSpec sum{u"Sum", 7, INVOKE_FUNC, {{VT_R8}}, {}};
  // The type list runs from the outside in: a pointer to a safe array of doubles. It becomes a
  // chain of TYPEDESC records linked through lptdesc.
  sum.params.push_back({u"Values", {{VT_PTR, VT_SAFEARRAY, VT_R8}}, PARAMFLAG_FIN | PARAMFLAG_FOUT, {}});
  // Only a default value is supplied here; the builder adds PARAMFLAG_FHASDEFAULT itself, as the
  // check of scale below shows.
  sum.params.push_back({u"Scale", {{VT_R8}}, PARAMFLAG_FIN | PARAMFLAG_FOPT, Variant::R8(2.5)});
  sum.params.push_back({u"Peer", {{VT_PTR, VT_USERDEFINED}, 2}, PARAMFLAG_FIN, {}});
  main.funcs.push_back(sum);
  ComPtr<ITypeLib> lib = BuildTypeLib({main, events});
  ASSERT_EQ(lib->GetTypeInfoCount(), 2u);
  ComPtr<ITypeInfo> info = TypeInfoAt(lib.get(), 0);

  TYPEATTR *attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->cFuncs, 1);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  FUNCDESC *desc;
  ASSERT_EQ(info->GetFuncDesc(0, &desc), S_OK);
  EXPECT_EQ(desc->memid, 7);
  EXPECT_EQ(desc->cParams, 3);
  EXPECT_EQ(desc->cParamsOpt, 1);
  EXPECT_EQ(desc->elemdescFunc.tdesc.vt, VT_R8);
  const TYPEDESC &values = desc->lprgelemdescParam[0].tdesc;
  ASSERT_EQ(values.vt, VT_PTR);
  ASSERT_EQ(values.lptdesc->vt, VT_SAFEARRAY);
  EXPECT_EQ(values.lptdesc->lptdesc->vt, VT_R8);
  const PARAMDESC &scale = desc->lprgelemdescParam[1].paramdesc;
  EXPECT_EQ(scale.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
  EXPECT_EQ(scale.pparamdescex->varDefaultValue.dblVal, 2.5);
  EXPECT_EQ(info->GetFuncDesc(1, &desc), TYPE_E_ELEMENTNOTFOUND);

  // The user-defined parameter and the source interface lead to the events type.
  ASSERT_EQ(info->GetFuncDesc(0, &desc), S_OK);
  // The parameter is a pointer, so the reference sits in the record it points to and not in the
  // outer one.
  HREFTYPE peer = desc->lprgelemdescParam[2].tdesc.lptdesc->hreftype;
  ComPtr<ITypeInfo> peer_info;
  ASSERT_EQ(info->GetRefTypeInfo(peer, peer_info.put()), S_OK);
  HREFTYPE source;
  INT flags;
  ASSERT_EQ(info->GetRefTypeOfImplType(0, &source), S_OK);
  ASSERT_EQ(info->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  ComPtr<ITypeInfo> source_info;
  ASSERT_EQ(info->GetRefTypeInfo(source, source_info.put()), S_OK);
  ComPtr<ITypeLib> containing;
  UINT index = 9;
  ASSERT_EQ(source_info->GetContainingTypeLib(containing.put(), &index), S_OK);
  EXPECT_EQ(index, 1u);
  ComPtr<ITypeInfo> by_guid;
  ASSERT_EQ(containing->GetTypeInfoOfGuid(events.guid, by_guid.put()), S_OK);
  // The same pointer, not just an equal description: both routes through the library reach one
  // object.
  EXPECT_EQ(by_guid.get(), source_info.get());

  BSTR names[4] = {};
  UINT count = 0;
  // The member's name comes first and its parameters follow. There is room for 4, but only the 2
  // counted entries are filled, and the caller frees them.
  ASSERT_EQ(by_guid->GetNames(1, names, 4, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(names[0]), u"Fired");
  EXPECT_EQ(std::u16string(names[1]), u"Count");
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);

  // The first name is the member and later ones are its parameters, matched without regard to
  // case. The answers are the member id 7 and the parameter position 1.
  LPOLESTR lookup[] = {const_cast<LPOLESTR>(u"sUm"), const_cast<LPOLESTR>(u"scale")};
  MEMBERID ids[2];
  ASSERT_EQ(info->GetIDsOfNames(lookup, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], 1);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Nope")};
  EXPECT_EQ(info->GetIDsOfNames(unknown, 1, ids), DISP_E_UNKNOWNNAME);
  // A name that is not found overwrites its slot, so the 7 from the lookup before does not linger.
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST(AutomationHResult, DescriptionsAndUnknownCodes) {
  char text[64];
  JIX_AutoDescribeHResult(DISP_E_UNKNOWNNAME, text, sizeof text);
  EXPECT_STREQ(text, "Unknown name.");
  JIX_AutoDescribeHResult(HRESULT(0x80041234), text, sizeof text);
  EXPECT_STREQ(text, "Unknown error 0x80041234");
  // The size includes the terminator, so a buffer of 4 holds three characters of the description.
  JIX_AutoDescribeHResult(E_FAIL, text, 4);
  EXPECT_STREQ(text, "Uns");
}
