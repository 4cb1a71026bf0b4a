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
int g_glyph_cache_limit = 256;

}  // namespace

JIX_TT_CONTEXT *tt_current_context() { return g_current; }
int tt_glyph_cache_limit() { return g_glyph_cache_limit; }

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

int JIX_ttSetFont(JIX_TT_CONTEXT *, const char *) { return 0; }

void JIX_ttSetCacheSize(JIX_TT_CONTEXT *, int glyphs) { g_glyph_cache_limit = glyphs < 1 ? 1 : glyphs; }

}  // extern "C"
