// The loadable direct-graphics drivers: the libraries in the distribution's
// drivers folder.
#include "dgraphics/driver_search.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "dgraphics/devtab.hpp"
#include "files/fileop.hpp"
#include "jix_export.h"

// Collects the matching file names of the drivers folder, sorts them and passes the full paths to
// the loadable-driver tree, which must already be set up.
extern "C" void JIX_FillPathFindGrDrivers(void) {
  static const char *const kDrivers[] = {"bin", "bin.x86_64", "drivers"};
  char dir[JIX_FILEPATH_MAX + 1];
  JIX_FilePathFromDist(0, dir, nullptr, nullptr, 3, kDrivers);
  jix::DirListing listing(dir);
  if (!listing.ok()) return;
  static const std::string kSuffix = ".so";
  std::vector<std::string> names;
  while (const char *name = listing.next()) {
    std::string n = name;
    // The strict size comparison keeps out a file called just ".so", which has no base name to
    // register.
    if (n.size() > kSuffix.size() && n.compare(n.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
      names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) JIX_LoadableDriverAdd((std::string(dir) + "/" + n).c_str());
}
