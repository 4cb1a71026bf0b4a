// Fake graphics devices of the tests: each is entered in the device table
// once per process, however many tests of the process use it.
#pragma once

#include <algorithm>
#include <vector>

#include "jix_export.h"

namespace jixtest {

// Registers dev unless this process has already; false when it cannot be.
inline bool add_device_once(JIX_DEVICE &dev) {
  static std::vector<const JIX_DEVICE *> added;
  if (std::find(added.begin(), added.end(), &dev) != added.end()) return true;
  if (!JIX_AddDevice(&dev, MSG_RET)) return false;
  added.push_back(&dev);
  return true;
}

}  // namespace jixtest
