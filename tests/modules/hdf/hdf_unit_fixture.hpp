// The session the HDF module's unit tests run in: the module is linked in,
// so the core searches an empty directory for module descriptions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../common/module_fixture.hpp"
#include "export/jix_unwind.hpp"

extern "C" int JIX_Load(void);

namespace jix_hdf {

class HdfUnitSession : public jixmodtest::SessionTest {
 protected:
  static void SetUpTestSuite() {
    static const jixmodtest::TempDir no_modules;
    start(no_modules.path());
    // The module is loaded once in a process: the suites after the first
    // of a run find it there.
    static const int loaded = JIX_Load();
    ASSERT_EQ(loaded, 1);
  }
  // What the call printed as it unwound, or "returned" when it did not.
  template <class F> static std::string raised(F f) {
    jixmodtest::captured().clear();
    try {
      f();
    } catch (const jix::MessageUnwind &) {
      return jixmodtest::captured();
    }
    return "returned";
  }
};

}  // namespace jix_hdf
