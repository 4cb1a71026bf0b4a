// Picture files a program names for its widgets: bitmap files (BITMAP of
// buttons, trees and bases) and icon files (a base's icons), read by the
// window layer's own readers. The input is written to a scratch file and read
// both as a bitmap and as an icon file, masked and not: every reader must
// give a picture of the size it reports or none, and read nothing outside the
// file.
#include <cstdlib>
#include <string>

#include "fuzz_common.hpp"
#include "widgets/widgets.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/images/w_images.hpp"

namespace {

void check(const WIDGET_BITMAP *b) {
  if (!b) return;
  if (b->width <= 0 || b->height <= 0 || !b->pixels) std::abort();
  // Touch the first and last pixel: a buffer shorter than its size is seen.
  volatile uint32_t first = b->pixels[0];
  volatile uint32_t last = b->pixels[static_cast<size_t>(b->width) * static_cast<size_t>(b->height) - 1];
  (void)first;
  (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1u << 20) return 0;
  jixfuzz::init(true);
  static const std::string path = jixfuzz::scratch_path(".img");
  jixfuzz::write_file(path, data, size);

  int32_t w = 0, h = 0;
  WIDGET_BITMAP *b = LoadBitmapFile(path.c_str(), &w, &h);
  check(b);
  if (b && (w <= 0 || h <= 0)) std::abort();
  JIX_WinBitmapFree(b);

  for (int masked : {0, 1}) {
    JIX_VPTR name = JIX_StrToSTRING(path.c_str());
    JIX_WIN_ICON_LIST *list = JIX_WinLoadIcons(name, masked);
    JIX_Deltmp(name);
    for (int i = 0; i < list->count; ++i) check(list->icons[i]);
    WIDGET_REC base{};
    base.native.base.icons = list;
    JIX_WinFreeIconList(&base);
  }
  return 0;
}
