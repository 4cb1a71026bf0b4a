// CALL_EXTERNAL against the functions of the test module's library.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/dlink.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::scalar;
using jixtest::string_scalar;

// Runs jix::fn_call_external through a Call that holds the library path, the entry name, the
// arguments and any keywords, then checks the result variable or the raised message code. The
// entries are small C functions taking (argc, argv), so a result also shows how the arguments
// reached them.
const char *const kLibrary = JIX_TEST_MODULE_DIR "/testmod.so";

TEST(CallExternal, ArgumentsByReference) {
  JIX_VARIABLE image = string_scalar(kLibrary), entry = string_scalar("ce_sum");
  JIX_VARIABLE a = scalar<JIX_LONG>(JIX_TYP_LONG, 40), b = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  Call call("CALL_EXTERNAL");
  // ce_sum adds up argc LONGs, so 40 + 2 = 42 also shows that the library and entry names are not
  // passed on. With no result keyword the result is a LONG.
  JIX_VPTR r = call.arg(&image).arg(&entry).arg(&a).arg(&b).fun(jix::fn_call_external);
  EXPECT_EQ(r->type, JIX_TYP_LONG);
  EXPECT_EQ(r->value.l, 42);
}

TEST(CallExternal, ArraysAreChangedInPlaceAndValuesPassByValue) {
  JIX_VARIABLE image = string_scalar(kLibrary), entry = string_scalar("ce_fill");
  float data[5] = {-1, -1, -1, -1, -1};
  jixtest::ArrayValue arr(JIX_TYP_FLOAT, data, 4, sizeof(float));
  JIX_VARIABLE count = scalar<JIX_LONG>(JIX_TYP_LONG, 4);
  // One flag per argument after the entry name: 0 passes the array's address, so ce_fill writes
  // into data itself; 1 puts the count 4 in the argv slot, which ce_fill reads as an integer, not
  // a pointer.
  UCHAR flags[2] = {0, 1};
  jixtest::ArrayValue value(JIX_TYP_BYTE, flags, 2, 1);
  Call call("CALL_EXTERNAL");
  JIX_VPTR r =
      call.arg(&image).arg(&entry).arg(arr.var()).arg(&count).kw("VALUE", value.var()).fun(jix::fn_call_external);
  EXPECT_EQ(r->value.l, 4);
  EXPECT_FLOAT_EQ(data[0], 0);
  EXPECT_FLOAT_EQ(data[3], 3);
  EXPECT_FLOAT_EQ(data[4], -1);  // nothing past the array is touched
}

TEST(CallExternal, DoubleResult) {
  JIX_VARIABLE image = string_scalar(kLibrary), entry = string_scalar("ce_half");
  JIX_VARIABLE x = scalar<double>(JIX_TYP_DOUBLE, 5.0);
  JIX_VARIABLE one = scalar<JIX_INT>(JIX_TYP_INT, 1);
  Call call("CALL_EXTERNAL");
  // ce_half returns a C double, so D_VALUE must be set for 5.0 / 2 to arrive as 2.5.
  JIX_VPTR r = call.arg(&image).arg(&entry).arg(&x).kw("D_VALUE", &one).fun(jix::fn_call_external);
  EXPECT_EQ(r->type, JIX_TYP_DOUBLE);
  EXPECT_DOUBLE_EQ(r->value.d, 2.5);
}

TEST(CallExternal, Refusals) {
  JIX_VARIABLE image = string_scalar(kLibrary);
  JIX_VARIABLE missing = string_scalar("no_such_entry"), entry = string_scalar("ce_sum");
  JIX_VARIABLE z{};
  z.type = JIX_TYP_COMPLEX;
  UCHAR flags[1] = {1};
  jixtest::ArrayValue value(JIX_TYP_BYTE, flags, 1, 1);
  JIX_VARIABLE one = scalar<JIX_INT>(JIX_TYP_INT, 1);
  {
    Call call("CALL_EXTERNAL");
    call.arg(&image).arg(&missing);
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::fn_call_external); }), JIX_M_DYNAMIC_LINKER);
  }
  {
    Call call("CALL_EXTERNAL");
    // ce_sum exists, so the refusal comes from the flag that asks for a COMPLEX by value.
    call.arg(&image).arg(&entry).arg(&z).kw("VALUE", value.var());
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::fn_call_external); }), JIX_M_CALLEXT_ARGTOOBIG);
  }
  {
    Call call("CALL_EXTERNAL");
    call.arg(&image).arg(&entry).kw("D_VALUE", &one).kw("F_VALUE", &one);
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::fn_call_external); }), JIX_M_KEYWORD_CONFLICT);
  }
}

}  // namespace
