// A full session reset unloads the numerical libraries with the module:
// a library loaded again starts with an empty register and no callback.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "numlib_support.hpp"

using namespace numtest;

namespace {

// Resolves three exports by name from one dlopen of a library, so that calls through its pointers
// reach that load alone. The test raises an error through the first load, closes it, and compares
// register and reports after a second load of the same path. There is no destructor: whoever
// creates a Loaded must dlclose its handle, and if dlopen fails every pointer stays null.
struct Loaded {
  void *handle = nullptr;
  jixnum_export gamma = nullptr, n1rty = nullptr, options = nullptr;
  explicit Loaded(const std::string &path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    gamma = reinterpret_cast<jixnum_export>(dlsym(handle, "imsl_20228"));
    n1rty = reinterpret_cast<jixnum_export>(dlsym(handle, "imsl_n1rty"));
    options = reinterpret_cast<jixnum_export>(dlsym(handle, "imsl_20306"));
  }
  int64_t type() const {
    List l;
    l.fixed(jixnum_int(1));
    return n1rty(l.done()).v.i;
  }
};

TEST(NumlibReload, StateStartsAfreshAfterUnload) {
  // a private copy, so that the copy linked into this program stays apart
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("jixnum_reload_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path lib = dir / "libjixnum_math.so";
  fs::copy_file(JIXNUM_MATH_LIBRARY, lib, fs::copy_options::overwrite_existing);
  reports().clear();
  {
    Loaded a(lib.string());
    ASSERT_NE(a.handle, nullptr) << dlerror();
    ASSERT_TRUE(a.gamma && a.n1rty && a.options);
    List o;
    // Option 10195 takes the callback as its next word; reports() lives in the test program and
    // therefore outlives the unload.
    o.opt(jixnum_int(10195)).opt(jixnum_fun(reinterpret_cast<jixnum_fn>(&record)));
    a.options(o.done());
    List g;
    g.fixed(jixnum_dbl(-1.0));
    a.gamma(g.done());
    EXPECT_EQ(a.type(), 4);
    EXPECT_EQ(reports().size(), 1u);
    // From here on the pointers in a dangle.
    ASSERT_EQ(dlclose(a.handle), 0);
  }
  {
    Loaded b(lib.string());
    ASSERT_NE(b.handle, nullptr) << dlerror();
    // Read before b makes any failing call: a library still mapped would answer the 4 left by a.
    EXPECT_EQ(b.type(), 0) << "the register survived the unload";
    List g;
    g.fixed(jixnum_dbl(-1.0));
    b.gamma(g.done());
    EXPECT_EQ(b.type(), 4);
    // The one report is from the first load; the second failure set the register to 4 and added
    // none.
    EXPECT_EQ(reports().size(), 1u) << "the callback of the earlier load is still installed";
    dlclose(b.handle);
  }
  fs::remove_all(dir);
}

}  // namespace
