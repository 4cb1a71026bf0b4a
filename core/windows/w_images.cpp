// Icon lists of bases and image galleries of trees (see w_images.hpp).
#include "windows/w_images.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/wid_w_cb.hpp"
#include "windows/winsys.hpp"

namespace jix {
namespace {

constexpr int kBuiltinSize = 16;
constexpr int kBuiltinImages = 3;  // leaf, folder, open folder

struct Collection {
  int width = 0, height = 0, builtin = 0;
  std::vector<WIDGET_BITMAP *> images;
  std::vector<int> use;
};

struct Gallery {
  std::vector<Collection> collections;
  ~Gallery() {
    for (Collection &c : collections)
      for (WIDGET_BITMAP *b : c.images) JIX_WinBitmapFree(b);
  }
};

Gallery *gallery_of(const void *g) { return static_cast<Gallery *>(const_cast<void *>(g)); }

// The built-in pictures, drawn on a transparent 16 × 16 field: a page with
// a folded corner, a closed folder, an open folder.
WIDGET_BITMAP *builtin_picture(int which) {
  JIX_MEMINT dims[3] = {kBuiltinSize, kBuiltinSize, 4};
  JIX_VPTR image = nullptr;
  auto *p = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_ZERO, &image));
  const int n = kBuiltinSize * kBuiltinSize;
  auto set = [&](int x, int y, uint32_t rgb) {  // y from the top
    const int i = (kBuiltinSize - 1 - y) * kBuiltinSize + x;
    p[i] = static_cast<UCHAR>(rgb >> 16);
    p[n + i] = static_cast<UCHAR>(rgb >> 8);
    p[2 * n + i] = static_cast<UCHAR>(rgb);
    p[3 * n + i] = 255;
  };
  for (int y = 1; y < 15; ++y)
    for (int x = 2; x < 14; ++x) {
      if (which == 0) {
        if (x < 12 || y > x - 10) set(x, y, x == 2 || x == 13 || y == 1 || y == 14 ? 0x404040 : 0xFFFFFF);
      } else if (y >= 3 && y <= 13) {
        const bool tab = y == 3 && x > 7;
        if (tab) continue;
        const bool edge = x == 2 || x == 13 || y == 3 || y == 13 || (which == 2 && y == 6);
        set(x, y, edge ? 0x806020 : (which == 2 && y < 6 ? 0xFFF0C0 : 0xE0B040));
      }
    }
  WIDGET_BITMAP *b = JIX_WinDibFromRGBA(image);
  JIX_Deltmp(image);
  return b;
}

bool same_pixels(const WIDGET_BITMAP *a, const WIDGET_BITMAP *b) {
  return a && b && a->width == b->width && a->height == b->height && a->bits == b->bits &&
         std::memcmp(a->pixels, b->pixels, sizeof(uint32_t) * static_cast<size_t>(a->width) * a->height) == 0;
}

}  // namespace

GalleryStats gallery_stats(const void *g, int collection) {
  GalleryStats s;
  const Gallery *gallery = gallery_of(g);
  if (!gallery) return s;
  s.collections = static_cast<int>(gallery->collections.size());
  if (collection < 0 || collection >= s.collections) return s;
  const Collection &c = gallery->collections[static_cast<size_t>(collection)];
  s.images = static_cast<int>(c.images.size());
  s.builtin = c.builtin;
  s.width = c.width;
  s.height = c.height;
  return s;
}

int gallery_use_count(const void *g, int collection, int image) {
  const Gallery *gallery = gallery_of(g);
  if (!gallery || collection < 0 || collection >= static_cast<int>(gallery->collections.size())) return 0;
  const Collection &c = gallery->collections[static_cast<size_t>(collection)];
  return image >= 0 && image < static_cast<int>(c.use.size()) ? c.use[static_cast<size_t>(image)] : 0;
}

const WIDGET_BITMAP *gallery_bitmap(const void *g, int collection, int image) {
  const Gallery *gallery = gallery_of(g);
  if (!gallery || collection < 0 || collection >= static_cast<int>(gallery->collections.size())) return nullptr;
  const Collection &c = gallery->collections[static_cast<size_t>(collection)];
  return image >= 0 && image < static_cast<int>(c.images.size()) ? c.images[static_cast<size_t>(image)] : nullptr;
}

}  // namespace jix

using namespace jix;

JIX_WIN_ICON_LIST *JIX_WinLoadIcons(JIX_VPTR icons, int mask) {
  auto *list = static_cast<JIX_WIN_ICON_LIST *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_WIN_ICON_LIST), "icon list"));
  list->icons = JIX_VARIABLE{};
  list->mask = mask;
  try {
    if (icons) JIX_WinCopyValue(icons, &list->icons);
  } catch (...) {
    JIX_MemFree(list, "icon list", MSG_RET);
    throw;
  }
  return list;
}

JIX_WIN_ICON_LIST *JIX_WinCopyIconList(const JIX_WIN_ICON_LIST *list) {
  if (!list) return nullptr;
  return JIX_WinLoadIcons(const_cast<JIX_VPTR>(&list->icons), list->mask);
}

void JIX_WinFreeIconList(WIDGET_REC *base) {
  auto *list = static_cast<JIX_WIN_ICON_LIST *>(base->native.base.icons);
  if (!list) return;
  base->native.base.icons = nullptr;
  JIX_Delvar(&list->icons);
  JIX_MemFree(list, "icon list", MSG_RET);
}

uint64_t JIX_WinPackImagePair(uint32_t collection, uint32_t image) {
  return uint64_t{collection} | uint64_t{image} << 32;
}

void *JIX_WinTreeNewImageGallery(WIDGET_REC *) {
  auto gallery = std::make_unique<Gallery>();
  Collection c;
  c.width = c.height = kBuiltinSize;
  c.builtin = kBuiltinImages;
  for (int i = 0; i < kBuiltinImages; ++i) {
    c.images.push_back(builtin_picture(i));
    c.use.push_back(1);  // never given back
  }
  gallery->collections.push_back(std::move(c));
  return gallery.release();
}

void JIX_WinTreeFreeImageGallery(WIDGET_REC *root) {
  std::unique_ptr<Gallery> gallery(gallery_of(root->native.tree.gallery));
  root->native.tree.gallery = nullptr;
}

uint64_t JIX_WinTreeAddBitmap(WIDGET_REC *node, JIX_VPTR image) {
  WIDGET_REC *root = node->native.tree.root;
  Gallery *gallery = root ? gallery_of(root->native.tree.gallery) : nullptr;
  if (!gallery || !image || !(image->flags & JIX_VAR_ARRAY) || image->value.arr->n_dim != 3)
    return JIX_WinPackImagePair(0, 0);
  const JIX_MEMINT planes = image->value.arr->dim[2];
  JIX_VPTR rgb = image;
  if (planes == 4) {
    const uint32_t window = winsys::system_colour(winsys::SystemColour::kWindow);
    rgb = JIX_WidgetBlendImageAlpha(image, window >> 16 & 0xFF, window >> 8 & 0xFF, window & 0xFF);
  }
  WIDGET_BITMAP *b = !rgb ? nullptr
                      : (node->options & WOPT_MASK) ? JIX_WinDibFromRGB(rgb)
                                                     : JIX_WinBitmapFromBytes(rgb, 0, 0);
  if (rgb && rgb != image) JIX_Deltmp(rgb);
  if (!b) return JIX_WinPackImagePair(0, 0);
  size_t ci = 0;
  while (ci < gallery->collections.size() &&
         (gallery->collections[ci].width != b->width || gallery->collections[ci].height != b->height))
    ++ci;
  if (ci == gallery->collections.size()) {
    Collection c;
    c.width = b->width;
    c.height = b->height;
    gallery->collections.push_back(std::move(c));
  }
  Collection &c = gallery->collections[ci];
  size_t free_place = c.images.size();
  for (size_t i = static_cast<size_t>(c.builtin); i < c.images.size(); ++i) {
    if (same_pixels(c.images[i], b)) {
      JIX_WinBitmapFree(b);
      ++c.use[i];
      return JIX_WinPackImagePair(static_cast<uint32_t>(ci), static_cast<uint32_t>(i));
    }
    if (!c.images[i] && free_place == c.images.size()) free_place = i;
  }
  if (free_place == c.images.size()) {
    c.images.push_back(b);
    c.use.push_back(1);
  } else {
    c.images[free_place] = b;
    c.use[free_place] = 1;
  }
  return JIX_WinPackImagePair(static_cast<uint32_t>(ci), static_cast<uint32_t>(free_place));
}

void JIX_WinTreeReleaseBitmap(WIDGET_REC *node) {
  WIDGET_REC *root = node->native.tree.root;
  if (!root || root == node) return;
  Gallery *gallery = gallery_of(root->native.tree.gallery);
  if (!gallery) return;
  const size_t ci = static_cast<size_t>(node->native.tree.node_image & 0xFFFFFFFF);
  const size_t ii = static_cast<size_t>(node->native.tree.node_image >> 32);
  node->native.tree.node_image = 0;
  if (ci >= gallery->collections.size()) return;
  Collection &c = gallery->collections[ci];
  if (ii < static_cast<size_t>(c.builtin) || ii >= c.images.size() || c.use[ii] <= 0) return;
  if (--c.use[ii] == 0) {
    JIX_WinBitmapFree(c.images[ii]);
    c.images[ii] = nullptr;
  }
}
