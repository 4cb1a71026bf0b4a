// A loadable direct-graphics driver for the tests: the record recdev_dev,
// whose slots say on standard error when they are called.
#include <cstdio>

#include "jix_export.h"

namespace {

void say(const char *what, int value) { std::fprintf(stderr, "%s %d\n", what, value); }

JIX_DEVICE make() {
  JIX_DEVICE d{};
  static char name[] = "RECDEV";
  d.name = JIX_STRING{6, 0, name};
  d.x_size = d.x_vsize = 400;
  d.y_size = d.y_vsize = 300;
  d.n_colors = d.table_size = 16;
  d.window = -1;
  d.leave_graphics = [](int keep) { say("leave", keep); };
  d.empty = [] { say("empty", 0); };
  d.init = [] { say("init", 0); };
  return d;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) JIX_DEVICE recdev_dev = make();
}
