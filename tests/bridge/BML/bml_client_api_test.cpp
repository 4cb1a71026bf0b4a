// The library as a client program uses it: linked against libjix_bml.so
// only, the core found by the locator at run time beside the library, with
// no variable set.
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

#include "jix_bml.h"

namespace {

TEST(BmlClient, RunsStatementsInTheCoreItLoaded) {
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "bml_client = 6 * 7"), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "bml_client");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value.i, 42);
  // The core is in the process, but its names are not in the global scope:
  // the layer loaded it privately.
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "JIX_ExecuteStr"), nullptr);
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
  JIX_BML_Release();
}

}  // namespace
