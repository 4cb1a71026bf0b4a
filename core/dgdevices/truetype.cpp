// TrueType font contexts, one per device record (see truetype.hpp).
#include "dgdevices/truetype.hpp"

#include <list>

namespace jix {
namespace {

// Newest first; the list only grows, records live for the process.
std::list<JIX_TT_CONTEXT> &contexts() {
  static std::list<JIX_TT_CONTEXT> list;
  return list;
}
JIX_TT_CONTEXT *g_current = nullptr;

}  // namespace

JIX_TT_CONTEXT *tt_current_context() { return g_current; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_TT_CONTEXT *JIX_ttFontContextGet(const void *key) {
  for (JIX_TT_CONTEXT &c : contexts())
    if (c.key == key) return &c;
  contexts().push_front(JIX_TT_CONTEXT{key, 0, 0});
  return &contexts().front();
}

void JIX_ttSelectDeviceFont(JIX_DEVICE *dev, int) {
  JIX_TT_CONTEXT *c = JIX_ttFontContextGet(dev);
  c->x_ch = dev->x_ch_size;
  c->y_ch = dev->y_ch_size;
  g_current = c;
}

}  // extern "C"
