// One library file under its two names in one process: the bridge layer's
// binding loads it as libjix_gmem.so and maps a segment through the
// exported interface; the core, in an in-process session of the layer,
// registers it as the module jix_gmem.dlm describes and lists that segment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "bml_gmem.hpp"
#include "jix_bml.h"

namespace {

TEST(GmemBothNames, ASegmentMappedByTheBridgeIsListedByTheModule) {
  bml::CBmlGmemSegment binding;
  ASSERT_EQ(binding.BindLibrary(nullptr), 1) << binding.ErrorText();
  const std::string segment = "BOTH_NAMES_" + std::to_string(getpid());
  ASSERT_EQ(bml::gmem_routines().MapSegment(segment.c_str(), 48, 0, 0), 0) << bml::gmem_routines().GetLastError();

  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  const std::string dlm = std::string(JIX_TEST_LIBRARY_DIR) + "/jix_gmem.dlm";
  ASSERT_EQ(JIX_BML_ExecuteString(c, ("DLM_REGISTER, '" + dlm + "'").c_str()), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "GMEM_INFO, OUTPUT=listed & listed = STRJOIN(listed, '|')"), 0)
      << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "listed");
  ASSERT_NE(v, nullptr) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(v->type, JIX_TYP_STRING);
  const std::string listed(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  EXPECT_EQ(listed, "[ ] " + segment + "   48   <Undefined>");
  EXPECT_EQ(bml::gmem_routines().UnmapSegment(segment.c_str(), 1), 0);
  JIX_BML_DestroyJIXProcess(c);
  JIX_BML_Release();
}

}  // namespace
