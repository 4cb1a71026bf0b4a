// Icon lists of bases and image galleries of trees (see w_images.hpp).
#include "windows/images/w_images.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/images/w_images_png.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// Builds and owns the pictures that trees and top-level bases show. The tree half keeps a Gallery
// behind the root's untyped pointer: JIX_WinTreeAddBitmap finds or makes the collection of the
// image's size, shares an equal picture or stores a new one, and returns a packed pair that the
// release and read functions unpack from the node's node_image. The icon half turns file names or
// a BYTE picture into a list of 32-bit bitmaps, decoding icon files here and leaving other files
// to LoadBitmapFile. Both halves own their bitmaps and free them with JIX_WinBitmapFree. A gallery
// must exist on the root before nodes add images, and a node's pair must be released while that
// gallery is still there.
constexpr int kBuiltinSize = 16;
constexpr int kBuiltinImages = 3;  // leaf, folder, open folder

// The user images of a collection keep the picture as given (opaque
// colours, for comparison and reading back) beside the bitmap shown (the
// mask colour transparent when masked).
struct Collection {
  // The first builtin places hold built-in pictures, so user images start at index builtin, which
  // is 0 in collections made for other sizes.
  int width = 0, height = 0, builtin = 0;
  // The vectors of a collection run in parallel: one index names the same image in each, so a
  // place must be added to all of them together. An entry of images is null for an unmasked user
  // image, whose raw is shown instead; an entry of raw is null for a built-in one.
  std::vector<WIDGET_BITMAP *> images, raw;
  std::vector<int> use;
  std::vector<uint32_t> mask_colour;
  std::vector<int> masked;
};

// Above this many images a new one takes the first unused place.
constexpr size_t kReuseAbove = 32;

// Owns the bitmaps of its collections. A Collection frees nothing itself, so the vector may move
// collections as it grows; copying one and keeping both in a gallery would free the same bitmaps
// twice.
struct Gallery {
  std::vector<Collection> collections;
  ~Gallery() {
    for (Collection &c : collections) {
      for (WIDGET_BITMAP *b : c.images) JIX_WinBitmapFree(b);
      for (WIDGET_BITMAP *b : c.raw) JIX_WinBitmapFree(b);
    }
  }
};

// Casts away const as well, so the read-only queries can share it; a null pointer stays null and
// is checked by the callers.
Gallery *gallery_of(const void *g) { return static_cast<Gallery *>(const_cast<void *>(g)); }

// The built-in pictures, drawn on a transparent 16 × 16 field: a page with
// a folded corner, a closed folder, an open folder.
WIDGET_BITMAP *builtin_picture(int which) {
  // The array is four 16 × 16 planes, red, green, blue, alpha, each with its bottom row first.
  // Zero filling leaves untouched pixels with alpha 0, so only what set() draws becomes visible.
  JIX_MEMINT dims[3] = {kBuiltinSize, kBuiltinSize, 4};
  JIX_VPTR image = nullptr;
  auto *p = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_ZERO, &image));
  const int n = kBuiltinSize * kBuiltinSize;
  auto set = [&](int x, int y, uint32_t rgb) {  // y from the top
    // Turns a row counted from the top into one counted from the bottom: x = 3, y = 1 gives (16 -
    // 1 - 1) * 16 + 3 = 227.
    const int i = (kBuiltinSize - 1 - y) * kBuiltinSize + x;
    p[i] = static_cast<UCHAR>(rgb >> 16);
    p[n + i] = static_cast<UCHAR>(rgb >> 8);
    p[2 * n + i] = static_cast<UCHAR>(rgb);
    p[3 * n + i] = 255;
  };
  for (int y = 1; y < 15; ++y)
    for (int x = 2; x < 14; ++x) {
      if (which == 0) {
        // The condition cuts the top right corner off the page: column 12 starts at y = 3 and
        // column 13 at y = 4, while columns 2 to 11 start at y = 1.
        if (x < 12 || y > x - 10) set(x, y, x == 2 || x == 13 || y == 1 || y == 14 ? 0x404040 : 0xFFFFFF);
      } else if (y >= 3 && y <= 13) {
        // Row 3 is drawn only for x = 2 to 7, which leaves the folder's tab standing above the
        // rest of its top edge.
        const bool tab = y == 3 && x > 7;
        if (tab) continue;
        // The open folder gets an extra dark line at y = 6; rows 4 and 5 above it take the light
        // colour, the rows below it the darker fill.
        const bool edge = x == 2 || x == 13 || y == 3 || y == 13 || (which == 2 && y == 6);
        set(x, y, edge ? 0x806020 : (which == 2 && y < 6 ? 0xFFF0C0 : 0xE0B040));
      }
    }
  WIDGET_BITMAP *b = JIX_WinDibFromRGBA(image);
  // The bitmap has been made from the array by now, so the temporary can go; it must not be
  // released before that.
  JIX_Deltmp(image);
  return b;
}

// Compares whole words, alpha included. Size and depth are checked first because memcmp reads as
// many words from b as a has. A null on either side never matches.
bool same_pixels(const WIDGET_BITMAP *a, const WIDGET_BITMAP *b) {
  return a && b && a->width == b->width && a->height == b->height && a->bits == b->bits &&
         std::memcmp(a->pixels, b->pixels, sizeof(uint32_t) * static_cast<size_t>(a->width) * a->height) == 0;
}

}  // namespace

// A null gallery gives all zeros; a collection index out of range still gives the number of
// collections, with the other fields zero.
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

// The result still belongs to the gallery: it is freed with it, or when a new image takes over an
// unused place.
const WIDGET_BITMAP *gallery_bitmap(const void *g, int collection, int image) {
  const Gallery *gallery = gallery_of(g);
  if (!gallery || collection < 0 || collection >= static_cast<int>(gallery->collections.size())) return nullptr;
  const Collection &c = gallery->collections[static_cast<size_t>(collection)];
  if (image < 0 || image >= static_cast<int>(c.images.size())) return nullptr;
  const size_t i = static_cast<size_t>(image);
  return c.images[i] ? c.images[i] : c.raw[i];
}

}  // namespace jix

using namespace jix;

WIDGET_BITMAP *JIX_WinDib24FromRGB(JIX_VPTR image) {
  // The array descriptor may be read only once the flag says there is one, so the order of the
  // tests matters. The test for 3 planes is needed because JIX_WinBitmapFromBytes also accepts
  // packed bits and four planes.
  if (!image || !(image->flags & JIX_VAR_ARRAY) || image->value.arr->n_dim != 3 || image->value.arr->dim[2] != 3)
    return nullptr;
  return JIX_WinBitmapFromBytes(image, 0, 0);
}

// The destination must hold 3 * width * height bytes. Asking for more than the bitmap has is
// allowed: the part outside is filled with 0 (black). Alpha is dropped.
size_t JIX_WinBitmapReadRGB(const WIDGET_BITMAP *bitmap, int width, int height, UCHAR *destination) {
  if (!bitmap || !bitmap->pixels || !destination) return 0;
  if (width <= 0) width = bitmap->width;
  if (height <= 0) height = bitmap->height;
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row y of the planes is the bitmap's row y from the bottom.
      const uint32_t p =
          x < bitmap->width && y < bitmap->height ? JIX_WinBitmapPixel(bitmap, x, bitmap->height - 1 - y) : 0;
      // For a 2 × 2 block a plane is 4 bytes, and the top left pixel (x = 0, y = 1 from the
      // bottom) goes to offsets 2, 6 and 10.
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      destination[i] = static_cast<UCHAR>(p >> 16);
      destination[plane + i] = static_cast<UCHAR>(p >> 8);
      destination[2 * plane + i] = static_cast<UCHAR>(p);
    }
  return 3 * plane;
}

size_t JIX_WinImageListReadRGB(const WIDGET_BITMAP *image, uint32_t background, UCHAR *destination) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return 0;
  // The image drawn over the background (0x00RRGGBB), then read back.
  const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  std::vector<uint32_t> pixels(n);
  const uint32_t back[3] = {background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF};
  // Each channel is mixed as (c * a + back * (255 - a)) / 255, rounded down: c = 200, a = 128 over
  // 100 gives 38300 / 255 = 150. Alpha 255 keeps the pixel and alpha 0 gives exactly the
  // background.
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = image->pixels[i], a = p >> 24;
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const uint32_t c = p >> (16 - 8 * k) & 0xFF;
      out |= ((c * a + back[k] * (255 - a)) / 255) << (16 - 8 * k);
    }
    pixels[i] = out;
  }
  // Only the header is copied, to reuse the size with other pixels. The work bitmap points into
  // the local vector and must never be passed to JIX_WinBitmapFree.
  WIDGET_BITMAP work = *image;
  work.pixels = pixels.data();
  return JIX_WinBitmapReadRGB(&work, 0, 0, destination);
}

namespace jix {
namespace {

// The same purpose string goes to the allocation and to the freeing of both the list and its icons
// array.
constexpr const char *kIconListPurpose = "JIX Icon List";

// Little-endian read without a bounds check: the caller must know that at + 1 (at + 3 for le32)
// lies inside the data.
uint32_t le16(const std::vector<unsigned char> &d, size_t at) {
  return d[at] | static_cast<uint32_t>(d[at + 1]) << 8;
}
uint32_t le32(const std::vector<unsigned char> &d, size_t at) { return le16(d, at) | le16(d, at + 2) << 16; }

// Appends to out. An empty file gives true with no bytes, which load_icon_file then rejects by its
// length test.
bool read_all(const std::string &path, std::vector<unsigned char> &out) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// Header and pixels share one block, so a single free releases both. The pixels start as 0, fully
// transparent. The limit of 4096 a side bounds what a size read from a file can make us allocate,
// at most 64 MB of pixels; a larger or empty size gives null.
WIDGET_BITMAP *new_bitmap(int width, int height) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto *b = static_cast<WIDGET_BITMAP *>(JIX_MemAllocQuiet(sizeof(WIDGET_BITMAP) + n * sizeof(uint32_t)));
  if (!b) return nullptr;
  b->width = width;
  b->height = height;
  b->bits = 32;
  b->reserved = 0;
  b->pixels = reinterpret_cast<uint32_t *>(b + 1);
  std::memset(b->pixels, 0, n * sizeof(uint32_t));
  return b;
}

// A PNG image of an icon file (as large images are stored).
WIDGET_BITMAP *decode_png_entry(const std::vector<unsigned char> &d, size_t at, size_t size) {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  if (!decode_png_image(d.data() + at, size, &width, &height, &pixels)) return nullptr;
  WIDGET_BITMAP *b = new_bitmap(width, height);
  // Relies on decode_png_image giving width × height pixels, which is what new_bitmap has made
  // room for.
  if (b) std::copy(pixels.begin(), pixels.end(), b->pixels);
  return b;
}

// One image of an icon file: a PNG image, or a device-independent bitmap of
// 1, 4, 8, 24 or 32 bits a pixel with its AND mask (the header's height
// counts both).
WIDGET_BITMAP *decode_icon_image(const std::vector<unsigned char> &d, size_t at, size_t size) {
  // Written as a subtraction so that a large offset and size from the file cannot wrap around in a
  // sum.
  if (at > d.size() || size > d.size() - at) return nullptr;
  // A PNG image has no bitmap header, so it must be recognised by its signature before the header
  // fields are read.
  if (size >= 8 && d[at] == 0x89 && d[at + 1] == 'P' && d[at + 2] == 'N' && d[at + 3] == 'G')
    return decode_png_entry(d, at, size);
  if (size < 40 || le32(d, at) < 40) return nullptr;
  const size_t header = le32(d, at);
  const int width = static_cast<int32_t>(le32(d, at + 4));
  // An image 32 pixels high has 64 here, since the AND mask's rows are counted too.
  const int height = static_cast<int32_t>(le32(d, at + 8)) / 2;
  const uint32_t bpp = le16(d, at + 14), compression = le32(d, at + 16);
  if (compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return nullptr;
  // A count of 0 means the full palette, and one too large for the depth is treated the same: at 4
  // bits a pixel both give 16 entries.
  uint32_t colours = bpp <= 8 ? le32(d, at + 32) : 0;
  if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
  const size_t palette = at + header;
  const size_t xor_at = palette + 4 * static_cast<size_t>(colours);
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes of which 15 are used.
  const size_t xor_row = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  const size_t and_row = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t and_at = xor_at + xor_row * static_cast<size_t>(std::max(height, 0));
  // This test covers all later reads of palette and colour rows, as the palette lies before
  // xor_at. Non-positive sizes are refused first, because converted to size_t they would make the
  // sum meaningless.
  if (width <= 0 || height <= 0 || xor_at + xor_row * static_cast<size_t>(height) > at + size) return nullptr;
  // An image whose data ends before a complete AND mask is still accepted; without the mask its
  // pixels of 24 bits or fewer are all opaque.
  const bool has_and = and_at + and_row * static_cast<size_t>(height) <= at + size;
  WIDGET_BITMAP *b = new_bitmap(width, height);
  if (!b) return nullptr;
  for (int y = 0; y < height; ++y) {
    const size_t row = xor_at + xor_row * static_cast<size_t>(height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bpp == 32) {
        const size_t p = row + 4 * static_cast<size_t>(x);
        argb = static_cast<uint32_t>(d[p + 3]) << 24 | d[p + 2] << 16 | d[p + 1] << 8 | d[p];
      } else if (bpp == 24) {
        const size_t p = row + 3 * static_cast<size_t>(x);
        argb = 0xFF000000u | d[p + 2] << 16 | d[p + 1] << 8 | d[p];
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x = 2 starts at bit 8
        // and takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the same byte shifted by
        // 0.
        const uint32_t index = d[row + bit / 8] >> (8 - bpp - bit % 8) & ((1u << bpp) - 1);
        // A pixel may name an entry beyond a short palette; it then takes the last colour instead
        // of reading into the pixel rows.
        const size_t e = palette + 4 * std::min<size_t>(index, colours - 1);
        argb = 0xFF000000u | d[e + 2] << 16 | d[e + 1] << 8 | d[e];
      }
      // 32-bit images carry their own alpha, so the AND mask is applied to the other depths only.
      if (has_and && bpp != 32) {
        const size_t mrow = and_at + and_row * static_cast<size_t>(height - 1 - y);
        // A set bit makes the pixel transparent, bit 7 being the leftmost: x = 10 tests byte 1
        // shifted by 5.
        if (d[mrow + static_cast<size_t>(x) / 8] >> (7 - x % 8) & 1) argb = 0;
      }
      b->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = argb;
    }
  }
  return b;
}

// A copy of the bitmap at width × height (nearest pixels).
WIDGET_BITMAP *scaled(const WIDGET_BITMAP *src, int width, int height) {
  // Source positions are rounded down: going from 48 to 32 pixels, x = 1 takes column 1, x = 2
  // column 3 and x = 31 column 46, so the index stays inside the source.
  WIDGET_BITMAP *b = new_bitmap(width, height);
  if (!b) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          src->pixels[static_cast<size_t>(y * src->height / height) * static_cast<size_t>(src->width) +
                      static_cast<size_t>(x * src->width / width)];
  return b;
}

// The first icon of an icon file at the large and the small size (from the
// images nearest to each); false when the file is no icon file.
bool load_icon_file(const std::vector<unsigned char> &d, WIDGET_BITMAP **large, WIDGET_BITMAP **small) {
  *large = *small = nullptr;
  // An icon file starts with the words 0 and 1 and the number of images, followed by one 16-byte
  // entry for each image. The whole directory must fit before any entry is read.
  if (d.size() < 6 || le16(d, 0) != 0 || le16(d, 2) != 1) return false;
  const uint32_t count = le16(d, 4);
  if (count == 0 || 6 + 16 * static_cast<size_t>(count) > d.size()) return false;
  for (int want : {kJixIconLarge, kJixIconSmall}) {
    WIDGET_BITMAP *best = nullptr;
    int best_d = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const size_t e = 6 + 16 * static_cast<size_t>(k);
      // An entry holds its image's byte size at offset 8 and its position at offset 12. The width
      // used below comes from the decoded image, not from the entry.
      WIDGET_BITMAP *b = decode_icon_image(d, le32(d, e + 12), le32(d, e + 8));
      if (!b) continue;
      const int diff = std::abs(b->width - want);
      // Strictly less, so the earlier of two equally near images wins: with 16 and 48 pixels in
      // that order, a wanted 32 takes the 16. The loser is freed at once, so only one candidate is
      // held.
      if (!best || diff < best_d) {
        JIX_WinBitmapFree(best);
        best = b;
        best_d = diff;
      } else {
        JIX_WinBitmapFree(b);
      }
    }
    // If nothing decodes for the large size, nothing would for the small one either.
    if (!best) break;
    // An image that already has the wanted size is handed over as it is; otherwise the scaled copy
    // replaces it and the source is freed. Hence large and small are always separate bitmaps, each
    // freed on its own.
    WIDGET_BITMAP *sized = best->width == want && best->height == want ? best : scaled(best, want, want);
    if (sized != best) JIX_WinBitmapFree(best);
    (want == kJixIconLarge ? *large : *small) = sized;
  }
  if (*large && *small) return true;
  // One of the two can still be null, for example when scaling ran out of memory. The caller gets
  // both or neither.
  JIX_WinBitmapFree(*large);
  JIX_WinBitmapFree(*small);
  *large = *small = nullptr;
  return false;
}

// Null for a null source, when memory runs out, or when a side is over the limit of new_bitmap.
// The source's bits value is kept, unlike the 32 that new_bitmap sets.
WIDGET_BITMAP *copy_bitmap(const WIDGET_BITMAP *src) {
  WIDGET_BITMAP *b = src ? new_bitmap(src->width, src->height) : nullptr;
  if (b) {
    b->bits = src->bits;
    std::memcpy(b->pixels, src->pixels, sizeof(uint32_t) * static_cast<size_t>(src->width) * src->height);
  }
  return b;
}

}  // namespace
}  // namespace jix

JIX_WIN_ICON_LIST *JIX_WinNewIconList(int capacity) {
  auto *list =
      static_cast<JIX_WIN_ICON_LIST *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_WIN_ICON_LIST), kIconListPurpose));
  list->count = 0;
  // At least one place, so an empty list still has an array.
  list->capacity = std::max(capacity, 1);
  // A failure of the second allocation arrives here as an exception; the list must be freed before
  // it goes on, since nobody else knows of it yet.
  try {
    list->icons = static_cast<WIDGET_BITMAP **>(
        JIX_MemAllocMSG_LONGJMP(sizeof(WIDGET_BITMAP *) * static_cast<size_t>(list->capacity), kIconListPurpose));
  } catch (...) {
    JIX_MemFree(list, kIconListPurpose, MSG_RET);
    throw;
  }
  return list;
}

// With a list given, the icon is taken even on failure: it is then freed and 0 returned, so the
// caller must not use or free it afterwards.
int JIX_WinIconListAdd(JIX_WIN_ICON_LIST *list, WIDGET_BITMAP *icon) {
  if (!list || !icon) return 0;
  if (list->count == list->capacity) {
    const int capacity = list->capacity + 4;
    // The new array is filled before the old one is freed, so when memory runs out the list keeps
    // its icons and stays usable.
    auto *grown =
        static_cast<WIDGET_BITMAP **>(JIX_MemAllocQuiet(sizeof(WIDGET_BITMAP *) * static_cast<size_t>(capacity)));
    if (!grown) {
      JIX_WinBitmapFree(icon);
      return 0;
    }
    std::memcpy(grown, list->icons, sizeof(WIDGET_BITMAP *) * static_cast<size_t>(list->count));
    JIX_MemFree(list->icons, kIconListPurpose, MSG_RET);
    list->icons = grown;
    list->capacity = capacity;
  }
  list->icons[list->count++] = icon;
  return 1;
}

WIDGET_BITMAP *JIX_WinIconFromBitmap(const WIDGET_BITMAP *bitmap, int masked) {
  WIDGET_BITMAP *icon = copy_bitmap(bitmap);
  // This also catches a null bitmap, which must not reach the read of its height below.
  if (!icon) return nullptr;
  icon->bits = 32;
  // Rows are stored from the top, so the bottom left pixel is in row height - 1.
  const uint32_t transparent = JIX_WinBitmapPixel(bitmap, 0, bitmap->height - 1);
  const size_t n = static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t rgb = icon->pixels[i] & 0xFFFFFF;
    // The source's alpha is discarded: each pixel ends up either fully opaque or 0. Every pixel of
    // the transparent colour is cleared, not just those joined to the corner.
    icon->pixels[i] = masked && rgb == transparent ? 0 : 0xFF000000u | rgb;
  }
  return icon;
}

bool JIX_WinIconMaskBitmaps(const WIDGET_BITMAP *bitmap, const uint32_t *transparent, WIDGET_BITMAP **mask,
                            WIDGET_BITMAP **colour) {
  *mask = *colour = nullptr;
  if (!bitmap) return false;
  *mask = copy_bitmap(bitmap);
  *colour = copy_bitmap(bitmap);
  // The caller gets two bitmaps to free, or two nulls; a single successful copy is not handed out.
  if (!*mask || !*colour) {
    JIX_WinBitmapFree(*mask);
    JIX_WinBitmapFree(*colour);
    *mask = *colour = nullptr;
    return false;
  }
  for (int x = 0; x < bitmap->width; ++x)
    for (int y = 0; y < bitmap->height; ++y) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(bitmap->width) + static_cast<size_t>(x);
      const uint32_t rgb = bitmap->pixels[i] & 0xFFFFFF;
      const bool clear = transparent && rgb == *transparent;
      (*mask)->pixels[i] = clear ? 0xFFFFFFFFu : 0xFF000000u;
      (*colour)->pixels[i] = clear ? 0xFF000000u : 0xFF000000u | rgb;
    }
  return true;
}

JIX_WIN_ICON_LIST *JIX_WinLoadIcons(JIX_VPTR value, int masked) {
  // The result is a list in every case that returns, empty when the value gives no icon.
  JIX_WIN_ICON_LIST *list = JIX_WinNewIconList(4);
  if (!value) return list;
  if (value->type == JIX_TYP_STRING) {
    // A scalar string is treated as an array of one element, with names pointing into the value
    // itself.
    const JIX_MEMINT n = (value->flags & JIX_VAR_ARRAY) ? value->value.arr->n_elts : 1;
    const auto *names = (value->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(value->value.arr->data)
                                                       : &value->value.str;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const std::string name = names[i].slen > 0 ? std::string(names[i].s, static_cast<size_t>(names[i].slen)) : "";
      std::vector<unsigned char> data;
      WIDGET_BITMAP *large = nullptr, *small = nullptr;
      bool made = false;
      // When the data is not an icon file, load_icon_file leaves both pointers null and the same
      // name is tried as a bitmap file.
      if (!name.empty() && read_all(name, data) && load_icon_file(data, &large, &small)) {
        JIX_WinIconListAdd(list, large);
        JIX_WinIconListAdd(list, small);
        made = true;
      } else if (!name.empty()) {
        int32_t w = 0, h = 0;
        if (WIDGET_BITMAP *b = LoadBitmapFile(name.c_str(), &w, &h)) {
          // The icon is a separate copy, so the loaded bitmap is freed whether or not the copy
          // succeeded.
          WIDGET_BITMAP *icon = JIX_WinIconFromBitmap(b, masked);
          JIX_WinBitmapFree(b);
          if (icon) made = JIX_WinIconListAdd(list, icon) != 0;
        }
      }
      // An empty name ends up here too. The loop then goes on, so one bad name does not lose the
      // icons of the others.
      if (!made) JIX_Message(JIX_M_WIDGET_TLB_BADICONFILE, MSG_INFO | MSG_ATTR_QUIET, name.c_str());
    }
  } else if (value->type == JIX_TYP_BYTE) {
    if (WIDGET_BITMAP *b = JIX_WinDib24FromRGB(value)) {
      WIDGET_BITMAP *icon = JIX_WinIconFromBitmap(b, masked);
      JIX_WinBitmapFree(b);
      if (icon) JIX_WinIconListAdd(list, icon);
    }
  }
  return list;
}

JIX_WIN_ICON_LIST *JIX_WinCopyIconList(const JIX_WIN_ICON_LIST *list) {
  if (!list) return nullptr;
  // The capacity is the number of icons, so adding the copies does not grow the array. An icon
  // that cannot be copied is left out, and the copy may then hold fewer.
  JIX_WIN_ICON_LIST *copy = JIX_WinNewIconList(list->count);
  for (int i = 0; i < list->count; ++i)
    if (WIDGET_BITMAP *icon = copy_bitmap(list->icons[i])) JIX_WinIconListAdd(copy, icon);
  return copy;
}

void JIX_WinFreeIconList(WIDGET_REC *base) {
  auto *list = static_cast<JIX_WIN_ICON_LIST *>(base->native.base.icons);
  if (!list) return;
  // The base lets go of the list before it is freed, so a second call finds null and does nothing.
  base->native.base.icons = nullptr;
  for (int i = 0; i < list->count; ++i) JIX_WinBitmapFree(list->icons[i]);
  JIX_MemFree(list->icons, kIconListPurpose, MSG_RET);
  JIX_MemFree(list, kIconListPurpose, MSG_RET);
}

const WIDGET_BITMAP *JIX_WinPickIcon(WIDGET_REC *base, int size) {
  const auto *list = base ? static_cast<const JIX_WIN_ICON_LIST *>(base->native.base.icons) : nullptr;
  if (!list) return nullptr;
  const WIDGET_BITMAP *best = nullptr;
  int best_d = 0;
  for (int i = 0; i < list->count; ++i) {
    const WIDGET_BITMAP *icon = list->icons[i];
    // With icons of 32 and 16 pixels, a size of 24 is 8 away from both and the first in the list,
    // the 32, is taken. The result still belongs to the list.
    const int d = std::abs(icon->width - size);
    if (!best || d < best_d) {
      best = icon;
      best_d = d;
    }
    if (d == 0) break;
  }
  return best;
}

uint64_t JIX_WinPackImagePair(uint32_t collection, uint32_t image) {
  // Widening image before the shift keeps its bits: collection 1, image 34 gives 0x2200000001.
  return uint64_t{collection} | uint64_t{image} << 32;
}

void *JIX_WinTreeNewImageGallery(WIDGET_REC *) {
  auto gallery = std::make_unique<Gallery>();
  Collection c;
  // This collection is pushed first and so has index 0; the packed value 0 therefore names the
  // leaf picture, which is also what a failed JIX_WinTreeAddBitmap returns.
  c.width = c.height = kBuiltinSize;
  c.builtin = kBuiltinImages;
  for (int i = 0; i < kBuiltinImages; ++i) {
    c.images.push_back(builtin_picture(i));
    c.raw.push_back(nullptr);
    c.use.push_back(1);  // never given back
    c.mask_colour.push_back(0);
    c.masked.push_back(1);
  }
  gallery->collections.push_back(std::move(c));
  // Ownership passes to the caller as an untyped pointer; JIX_WinTreeFreeImageGallery turns it
  // back into a Gallery to delete it.
  return gallery.release();
}

void JIX_WinTreeFreeImageGallery(WIDGET_REC *root) {
  // The gallery is deleted when this goes out of scope, after the root's pointer has been cleared.
  // Pairs still held by nodes mean nothing from then on.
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
    // The blended picture is a new temporary of three planes, so the code below handles one shape
    // only.
    rgb = JIX_WidgetBlendImageAlpha(image, window >> 16 & 0xFF, window >> 8 & 0xFF, window & 0xFF);
  }
  const int masked = (node->options & WOPT_MASK) ? 1 : 0;
  WIDGET_BITMAP *raw = rgb ? JIX_WinBitmapFromBytes(rgb, 0, 0) : nullptr;
  // Only a masked image needs a second bitmap with transparent pixels; for an unmasked one shown
  // stays null.
  WIDGET_BITMAP *shown = raw && masked ? JIX_WinDibFromRGB(rgb) : nullptr;
  // Freed only if it came from the blending; the caller's own image is left alone. Both bitmaps
  // must have been made before this.
  if (rgb && rgb != image) JIX_Deltmp(rgb);
  if (!raw || (masked && !shown)) {
    JIX_WinBitmapFree(raw);
    JIX_WinBitmapFree(shown);
    return JIX_WinPackImagePair(0, 0);
  }
  // The mask colour is the picture's first element: its bottom-left pixel.
  const uint32_t mask_colour = JIX_WinBitmapPixel(raw, 0, raw->height - 1);
  // Collections are told apart by exact size. A user image of 16 × 16 joins collection 0 behind
  // the built-in ones, so the first gets index 3.
  size_t ci = 0;
  while (ci < gallery->collections.size() &&
         (gallery->collections[ci].width != raw->width || gallery->collections[ci].height != raw->height))
    ++ci;
  if (ci == gallery->collections.size()) {
    Collection c;
    c.width = raw->width;
    c.height = raw->height;
    gallery->collections.push_back(std::move(c));
  }
  // Taken after the possible push_back, which may move the collections and would leave an earlier
  // reference dangling.
  Collection &c = gallery->collections[ci];
  // An identical image of the same masking (in use or not) is shared.
  for (size_t i = static_cast<size_t>(c.builtin); i < c.images.size(); ++i) {
    // Compares raw pictures, since shown may be null. The same pixels with and without a mask look
    // different, so they get separate places.
    if (c.masked[i] != masked || !same_pixels(c.raw[i], raw)) continue;
    JIX_WinBitmapFree(raw);
    JIX_WinBitmapFree(shown);
    // Brings an unused image back as well: its count goes from 0 to 1.
    ++c.use[i];
    return JIX_WinPackImagePair(static_cast<uint32_t>(ci), static_cast<uint32_t>(i));
  }
  size_t place = c.images.size();
  // With 32 images in the collection, built-in ones included, a new one is still appended; with
  // 33, the first place with count 0 is taken. Images in use never move, so pairs held by nodes
  // stay valid.
  if (c.images.size() > kReuseAbove)
    for (size_t i = static_cast<size_t>(c.builtin); i < c.images.size(); ++i)
      if (c.use[i] == 0) {
        place = i;
        break;
      }
  if (place == c.images.size()) {
    c.images.push_back(nullptr);
    c.raw.push_back(nullptr);
    c.use.push_back(0);
    c.mask_colour.push_back(0);
    c.masked.push_back(0);
  }
  // Frees what the reused place held; in a freshly added place both are null.
  JIX_WinBitmapFree(c.images[place]);
  JIX_WinBitmapFree(c.raw[place]);
  c.images[place] = shown;  // null: the picture itself is shown
  c.raw[place] = raw;
  c.use[place] = 1;
  c.mask_colour[place] = mask_colour;
  c.masked[place] = masked;
  return JIX_WinPackImagePair(static_cast<uint32_t>(ci), static_cast<uint32_t>(place));
}

void JIX_WinTreeReleaseBitmap(WIDGET_REC *node) {
  WIDGET_REC *root = node->native.tree.root;
  // The root holds the gallery and gives back no picture of its own.
  if (!root || root == node) return;
  Gallery *gallery = gallery_of(root->native.tree.gallery);
  if (!gallery) return;
  const size_t ci = static_cast<size_t>(node->native.tree.node_image & 0xFFFFFFFF);
  const size_t ii = static_cast<size_t>(node->native.tree.node_image >> 32);
  // Reset to the built-in leaf, which is not counted down, so a second release of the node changes
  // nothing.
  node->native.tree.node_image = 0;
  if (ci >= gallery->collections.size()) return;
  Collection &c = gallery->collections[ci];
  // An unused image stays; its place is taken again only by a new image
  // of a collection above kReuseAbove images.
  if (ii < static_cast<size_t>(c.builtin) || ii >= c.images.size() || c.use[ii] <= 0) return;
  // The test above keeps the count from going below 0 and the built-in pictures at 1.
  --c.use[ii];
}

// The destination must hold 3 * width * height bytes for the size of the node's image.
size_t JIX_WinTreeReadImage(WIDGET_REC *node, UCHAR *destination) {
  WIDGET_REC *root = node->native.tree.root;
  Gallery *gallery = root ? gallery_of(root->native.tree.gallery) : nullptr;
  if (!gallery) return 0;
  const size_t ci = static_cast<size_t>(node->native.tree.node_image & 0xFFFFFFFF);
  const size_t ii = static_cast<size_t>(node->native.tree.node_image >> 32);
  if (ci >= gallery->collections.size()) return 0;
  const Collection &c = gallery->collections[ci];
  if (ii >= c.images.size()) return 0;
  // The picture over its mask colour: a masked pixel is that colour.
  if (const WIDGET_BITMAP *raw = c.raw[ii]) return JIX_WinBitmapReadRGB(raw, 0, 0, destination);
  // Reached by the built-in pictures, which have no raw copy; their mask colour is 0, so the
  // transparent parts read back as black.
  return JIX_WinImageListReadRGB(c.images[ii], c.mask_colour[ii], destination);
}
