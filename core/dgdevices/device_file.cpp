#include "dgdevices/device_file.hpp"

#include "jix_export.h"

namespace jix {

int device_file_open(JIX_DEVICE &dev, int unit, const char *name, int action) {
  unit = JIX_FileOpenUnitBasic(unit, name, JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, action,
                               nullptr);
  JIX_FileSetClose(unit, 0);
  dev.unit = unit;
  return unit;
}

void device_file_close(JIX_DEVICE &dev, int unit, bool final, int action) {
  dev.unit = 0;
  JIX_FileSetClose(unit, 1);
  JIX_FileCloseUnit(unit, final ? JIX_FILE_CLOSE_RELEASE : 0, nullptr, action, nullptr);
}

}  // namespace jix
