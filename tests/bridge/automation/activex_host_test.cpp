// The control host's event sink: records, names, delivery and the stock
// DISPIDs, with the control-like test object firing into it.
#include "activex.hpp"
#include "test_objects.hpp"

#include <gtest/gtest.h>

using namespace jix::automation;
using namespace jix::testobjects;
using jix::mscomax::CJIXActiveX;

namespace {

// One call of Describe. The names and types are copied into vectors, so a test can compare them
// after the sink's call has returned.
struct Described {
  std::vector<std::string> names;
  std::vector<int32_t> vartypes;
};
// One call of Deliver. has_name keeps a null name apart from an empty one, since both leave name
// empty.
struct Delivered {
  void *description;
  int32_t widget;
  DISPID id;
  std::string name;
  bool has_name;
  int32_t count;
  LONG first_value;
};

// The callbacks are plain functions without a context argument, so what they record has to live in
// globals; SetUp empties the lists before each test of the fixture.
std::vector<Described> g_described;
std::vector<Delivered> g_delivered;
bool g_refuse = false;
// Only its address matters: it is the description that Describe hands out and that must come back
// in Deliver.
int g_token = 0;

// A null result refuses the event, but the call is recorded first, so refused descriptions count
// in g_described too.
void *Describe(char **names, int32_t *vartypes, int32_t count) {
  g_described.push_back({{names, names + count}, {vartypes, vartypes + count}});
  return g_refuse ? nullptr : &g_token;
}

// Arguments arrive last parameter first, so args[count - 1] is the event's first parameter; with
// no arguments 0 is stored. lVal is read without a look at vt, so first_value means something only
// when that parameter is a VT_I4.
void Deliver(void *description, int32_t widget, DISPID id, const char *name, VARIANT *args, int32_t count) {
  g_delivered.push_back(
      {description, widget, id, name ? name : "", name != nullptr, count, count ? args[count - 1].lVal : 0});
}

class ControlHost : public ::testing::Test {
 protected:
  // g_refuse must be reset here because a test may leave it true. The callbacks are registered
  // before the control is bound and anything fires.
  void SetUp() override {
    ASSERT_EQ(JIX_COMRegisterEventFunctions(Describe, Deliver), JIX_COM_STATE_USABLE);
    RegisterAll();
    g_described.clear();
    g_delivered.clear();
    g_refuse = false;
    control_ = ComPtr<IDispatch>(NewControl());
    host_ = std::make_unique<CJIXActiveX>(kControlClsid, 17);
    ASSERT_EQ(host_->BindControl(control_.get()), S_OK);
  }
  // Declared before host_, so that it is destroyed after it: the fixture's reference to the
  // control outlasts the host.
  ComPtr<IDispatch> control_;
  std::unique_ptr<CJIXActiveX> host_;
};

}  // namespace

TEST_F(ControlHost, DescribedEventCarriesItsNames) {
  EXPECT_TRUE(host_->EventInterface() == kControlEvents);
  ASSERT_EQ(Fire(host_->Sink(), kChanged, {Variant::I4(5), Variant::String(u"five")}), S_OK);
  ASSERT_EQ(g_described.size(), 1u);
  // Entry i describes rgvarg[i]: the last parameter first.
  EXPECT_EQ(g_described[0].names, (std::vector<std::string>{"Label", "Value"}));
  EXPECT_EQ(g_described[0].vartypes, (std::vector<int32_t>{VT_BSTR, VT_I4}));
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].description, &g_token);
  EXPECT_EQ(g_delivered[0].widget, 17);
  EXPECT_EQ(g_delivered[0].id, kChanged);
  EXPECT_EQ(g_delivered[0].name, "Changed");
  EXPECT_EQ(g_delivered[0].count, 2);
  // Fired as (5, "five"), delivered as args[0] = "five" and args[1] = 5, so args[2 - 1].lVal is 5.
  EXPECT_EQ(g_delivered[0].first_value, 5);
}

// The numbers count parameters from the first while the entries run from the last: of three
// arguments, entry 0 is Param2, the VT_BOOL. The missing name reaches Deliver as null.
TEST_F(ControlHost, UndescribedEventGetsNumberedNamesAndNoName) {
  ASSERT_EQ(Fire(host_->Sink(), kUndescribed, {Variant::I4(1), Variant::R8(2), Variant::Bool(true)}), S_OK);
  ASSERT_EQ(g_described.size(), 1u);
  EXPECT_EQ(g_described[0].names, (std::vector<std::string>{"Param2", "Param1", "Param0"}));
  EXPECT_EQ(g_described[0].vartypes, (std::vector<int32_t>{VT_BOOL, VT_R8, VT_I4}));
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_FALSE(g_delivered[0].has_name);
  EXPECT_EQ(g_delivered[0].count, 3);
}

TEST_F(ControlHost, SecondFiringReusesItsRecord) {
  Fire(host_->Sink(), kChanged, {Variant::I4(1), Variant::String(u"a")});
  Fire(host_->Sink(), kChanged, {Variant::I4(2), Variant::String(u"b")});
  EXPECT_EQ(g_described.size(), 1u);
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(g_delivered[1].first_value, 2);
  // A later firing with fewer arguments delivers only those.
  Fire(host_->Sink(), kChanged, {Variant::I4(3)});
  ASSERT_EQ(g_delivered.size(), 3u);
  EXPECT_EQ(g_delivered[2].count, 1);
}

// The refusal is remembered: the second firing fails as well, yet Describe has run only once.
TEST_F(ControlHost, RefusedDescriptionIsNeverDelivered) {
  g_refuse = true;
  EXPECT_EQ(Fire(host_->Sink(), kChanged, {Variant::I4(1), Variant::String(u"a")}), E_FAIL);
  EXPECT_EQ(Fire(host_->Sink(), kChanged, {Variant::I4(1), Variant::String(u"a")}), E_FAIL);
  EXPECT_EQ(g_described.size(), 1u);
  EXPECT_TRUE(g_delivered.empty());
}

// The result can depend on the argument count as well as the DISPID: DISPID_MOUSEDOWN gives E_FAIL
// with four arguments but E_NOTIMPL with one. Neither callback may run for any of these.
TEST_F(ControlHost, StockDispidsAreNotDelivered) {
  std::vector<Variant> four = {Variant::I4(1), Variant::I4(0), Variant::I4(3), Variant::I4(4)};
  struct Case {
    DISPID id;
    std::vector<Variant> args;
    HRESULT hr;
  } cases[] = {
      {DISPID_CLICK, {}, E_NOTIMPL},
      {DISPID_DBLCLICK, {}, E_NOTIMPL},
      {DISPID_KEYDOWN, {Variant::I4(1)}, E_NOTIMPL},
      {DISPID_MOUSEMOVE, four, E_NOTIMPL},
      {DISPID_MOUSEDOWN, four, E_FAIL},
      {DISPID_MOUSEUP, four, E_FAIL},
      {DISPID_MOUSEDOWN, {Variant::I4(1)}, E_NOTIMPL},
      {0, {}, E_NOTIMPL},
  };
  for (auto &c : cases) EXPECT_EQ(Fire(host_->Sink(), c.id, c.args), c.hr) << c.id;
  // kChanged is an event the sink would deliver; with null DISPPARAMS it must be turned down
  // before Describe is called.
  EXPECT_EQ(host_->Sink()->Invoke(kChanged, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  EXPECT_TRUE(g_described.empty());
  EXPECT_TRUE(g_delivered.empty());
}

TEST_F(ControlHost, SinkInterfacesAndTheWrappedControl) {
  void *got = nullptr;
  EXPECT_EQ(host_->Sink()->QueryInterface(kControlEvents, &got), S_OK);
  EXPECT_EQ(got, host_->Sink());
  EXPECT_EQ(host_->Sink()->QueryInterface(IID_IPropertyNotifySink, &got), S_OK);
  EXPECT_EQ(static_cast<IPropertyNotifySink *>(got)->OnChanged(1), S_OK);
  EXPECT_EQ(host_->Sink()->QueryInterface(IID_ITypeInfo, &got), E_NOINTERFACE);
  // Two successful QueryInterface calls came before and nothing was released, yet the count
  // expected here is 2, not 4.
  EXPECT_EQ(host_->Sink()->AddRef(), 2u);
  EXPECT_EQ(host_->Sink()->Release(), 1u);
  UINT n;
  EXPECT_EQ(host_->Sink()->GetTypeInfoCount(&n), E_NOTIMPL);
  // The host is a wrapper of the control for the other exports.
  Variant caption;
  int32_t index;
  ASSERT_EQ(JIX_COMGetProperty(static_cast<jix::mscomax::CJIXIDispatch *>(host_.get()), "Caption", caption.get(),
                               nullptr, &index),
            S_OK);
  EXPECT_EQ(std::u16string(caption->bstrVal), u"Dial");
  // release() gives up the fixture's ownership, so host_ is null at teardown and the host is not
  // deleted a second time.
  JIX_COMDestroyAxControl(static_cast<jix::mscomax::CJIXIDispatch *>(host_.release()));
}

TEST(ControlHostCreation, NoControlIsHosted) {
  RegisterAll();
  const CLSID unknown = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  for (const CLSID *clsid : {&unknown, &kControlClsid}) {
    // Starts non-null so that the check below proves the call itself wrote the null. The
    // registered control's class is expected to fail just like the unknown one.
    void *window = reinterpret_cast<void *>(1);
    EXPECT_EQ(JIX_COMCreateAxControl(clsid, nullptr, 3, &window), nullptr);
    EXPECT_EQ(window, nullptr);
  }
}
