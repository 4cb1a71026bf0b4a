// After JIX_COMShutdownCOM the host library's state is failed for good, so
// this check has a process of its own.
#include "idispatch.hpp"
#include "jixmscomax.h"
#include "test_objects.hpp"

#include <gtest/gtest.h>

using namespace jix::automation;
using namespace jix::testobjects;

TEST(HostLibraryState, AfterShutdownEveryExportFails) {
  RegisterAll();
  JIX_COM_HANDLE calc = JIX_COMCreateIDispObject(&kCalculatorClsid);
  ASSERT_NE(calc, nullptr);
  JIX_COMShutdownCOM();
  EXPECT_EQ(InitCount(), 0);
  EXPECT_EQ(JIX_COMEnsureInit(), JIX_COM_STATE_FAILED);
  EXPECT_EQ(InitCount(), 0);  // a failed state is never retried
  VARIANT result;
  VariantInit(&result);
  int32_t index = 0, n = 0, m = 0;
  uint32_t words[4];
  char text[8];
  IDispatch *dispatch = nullptr;
  EXPECT_EQ(JIX_COMCreateIDispObject(&kCalculatorClsid), nullptr);
  EXPECT_EQ(JIX_COMGetProperty(calc, "Memory", &result, nullptr, &index), E_FAIL);
  EXPECT_EQ(JIX_COMCallMethod(calc, "Add", &result, nullptr, &index), E_FAIL);
  EXPECT_EQ(JIX_COMQueryMethod(calc, "Add", &n), E_FAIL);
  EXPECT_EQ(JIX_COMGetJIXParmFlags(calc, "Add", INVOKE_FUNC, words, 4, &n), E_FAIL);
  EXPECT_EQ(JIX_COMGetArgumentCount(calc, "Add", INVOKE_FUNC, &n, &m), E_FAIL);
  EXPECT_EQ(JIX_COMGetDefaultValue(calc, "Add", INVOKE_FUNC, 1, &result), E_FAIL);
  EXPECT_EQ(JIX_COMClearErrorInfo(calc), E_FAIL);
  EXPECT_EQ(JIX_COMGetErrorInfo(calc, text, 8, text, 8), E_FAIL);
  EXPECT_EQ(JIX_COMIDispatchFromInstance(calc, &dispatch), 0);
  EXPECT_EQ(JIX_COMRegisterEventFunctions(nullptr, nullptr), JIX_COM_STATE_FAILED);
  // Destroying fails too, so the wrapper is freed here.
  JIX_COMDestroyIDispObject(calc);
  delete static_cast<jix::mscomax::CJIXIDispatch *>(calc);
}
