// Button and menu-entry images (see w_bitmap.hpp): the BMP reader, the
// candidate files of a bitmap name, the greyed copies and the conversions of
// BYTE images.
#include "windows/images/w_bitmap.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// A bitmap larger than this (pixels) is not made.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// The owner-draw bits of a button's style.
constexpr int32_t kOwnerDrawBits = 0xB;

// A new bitmap of width × height pixels (all 0), or null.
WIDGET_BITMAP *bitmap_new(int64_t width, int64_t height, int bits) {
  // The product is taken in 64 bits, so two 32-bit sizes cannot overflow it. The limit itself
  // passes: 8192 × 8192 is exactly 1 << 26 pixels, 256 MiB of pixel data.
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return nullptr;
  const size_t n = static_cast<size_t>(width * height);
  void *block = JIX_MemAllocQuiet(sizeof(WIDGET_BITMAP) + n * sizeof(uint32_t));
  if (!block) return nullptr;
  auto *b = static_cast<WIDGET_BITMAP *>(block);
  b->width = static_cast<int32_t>(width);
  b->height = static_cast<int32_t>(height);
  b->bits = bits;
  b->reserved = 0;
  // The pixels lie straight after the header in the same block, so one free releases both and the
  // pixels pointer must never be freed by itself.
  b->pixels = reinterpret_cast<uint32_t *>(b + 1);
  std::memset(b->pixels, 0, n * sizeof(uint32_t));
  return b;
}

constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// ---- BMP files ------------------------------------------------------------------

uint32_t u16(const std::vector<unsigned char> &d, size_t at) {
  // BMP numbers are little-endian. There is no bounds check here: the caller must know that at + 1
  // (at + 3 for u32) is inside the data.
  return d[at] | static_cast<uint32_t>(d[at + 1]) << 8;
}
uint32_t u32(const std::vector<unsigned char> &d, size_t at) { return u16(d, at) | u16(d, at + 2) << 16; }

bool read_file(const char *path, std::vector<unsigned char> &out) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) return false;
  unsigned char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    out.insert(out.end(), chunk, chunk + n);
    // The cap is the largest 32-bit image plus 64 KiB for headers, 268,500,992 bytes. It is tested
    // after every chunk, so an endless or huge file stops early.
    if (out.size() > static_cast<size_t>(4 * kMaxPixels + 65536)) return false;
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and a partly
  // read file is refused.
  return !std::ferror(f.get());
}

// The value of a pixel word under a BI_BITFIELDS mask, scaled to 0-255.
uint32_t masked(uint32_t word, uint32_t mask) {
  // An empty mask must leave here: the search for its lowest set bit would not end, and the
  // scaling would divide by zero.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t m = mask >> shift, v = (word & mask) >> shift;
  // Scales with rounding: under mask 0x7C00 the word 0x4000 gives v = 16 and m = 31, so (16 × 255
  // + 15) / 31 = 132. The 64-bit product keeps wide masks from overflowing.
  return m == 255 ? v : static_cast<uint32_t>((uint64_t{v} * 255 + m / 2) / m);
}

// Decodes an uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel. With map
// set, palette entries take the system's colours: the first pixel's entry
// the window colour, the three greys of 3-D drawing the button colours.
WIDGET_BITMAP *decode_bmp(const std::vector<unsigned char> &d, bool map) {
  // 26 bytes are the 14-byte file header and the shortest, 12-byte, information header; the reads
  // at offsets 10 and 14 and the whole short layout depend on this check.
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return nullptr;
  const size_t off_bits = u32(d, 10), header = u32(d, 14);
  int64_t width, height;
  uint32_t bpp, compression = 0, colours_used = 0;
  size_t palette_at, entry_size;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  bool has_masks = false;
  // The 12-byte header has 16-bit sizes, no compression field and palette entries of 3 bytes; the
  // longer ones have 32-bit sizes and entries of 4 bytes.
  if (header == 12) {
    width = u16(d, 18);
    height = static_cast<int16_t>(u16(d, 20));
    bpp = u16(d, 24);
    palette_at = 26;
    entry_size = 3;
  } else if (header >= 40 && header <= 124 && d.size() >= 14 + header) {
    width = static_cast<int32_t>(u32(d, 18));
    height = static_cast<int32_t>(u32(d, 22));
    bpp = u16(d, 28);
    compression = u32(d, 30);
    colours_used = u32(d, 46);
    palette_at = 14 + header;
    entry_size = 4;
    if (compression == 3) {  // BI_BITFIELDS
      // The masks follow a 40-byte header and lie inside a longer one; a
      // header of another length may end before them: they must be in the
      // file all the same.
      const int n_masks = header >= 56 ? 4 : 3;
      // Offset 54 is the end of the 14-byte file header plus a 40-byte information header. With
      // only three masks read, masks[3] stays 0 and the pixels become opaque.
      size_t at = 54;
      if (d.size() < at + 4 * static_cast<size_t>(n_masks)) return nullptr;
      if (header == 40) palette_at += 12;
      for (int i = 0; i < n_masks; ++i, at += 4) masks[i] = u32(d, at);
      has_masks = true;
    }
  } else {
    return nullptr;
  }
  // Run-length compression is refused, and masks are accepted for 32-bit pixels only.
  if (compression != 0 && !(compression == 3 && bpp == 32)) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  const bool top_down = height < 0;
  // A negative height marks a file stored top row first. It is held in 64 bits, so even the lowest
  // 32-bit value can be negated.
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return nullptr;

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const size_t most = size_t{1} << bpp;
    // A count of 0, or one too large, means the full palette: at 4 bits a pixel, 0 or 20 gives 16
    // entries and 10 gives 10. Pixels may then name entries that are not there.
    size_t count = colours_used && colours_used < most ? colours_used : most;
    if (palette_at + count * entry_size > d.size()) return nullptr;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = palette_at + i * entry_size;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored and the
      // colour made opaque.
      palette.push_back(argb(0xFF, d[at + 2], d[at + 1], d[at]));
    }
  }
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits take 30 bytes, and (240 + 31) /
  // 32 × 4 = 32.
  const size_t stride = static_cast<size_t>((width * bpp + 31) / 32 * 4);
  // off_bits is compared first so that the subtraction cannot wrap. After this line every row lies
  // inside the data, and the pixel loops read without further checks.
  if (off_bits > d.size() || stride * static_cast<size_t>(height) > d.size() - off_bits) return nullptr;

  auto index_at = [&](const unsigned char *row, int64_t x) -> uint32_t {
    switch (bpp) {
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. At 4 bits a pixel, even
      // x is likewise the high half of its byte.
      case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
      case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
      default: return row[x];
    }
  };
  if (map && !palette.empty()) {
    // The first pixel of the file: the bottom left one of a bottom-up file.
    const uint32_t first = index_at(d.data() + off_bits, 0);
    // The greys go first and the first pixel's entry last, so an image whose background is itself
    // 0xC0C0C0 gets the window colour there, not the button face. Only that one entry changes;
    // another entry of equal colour does not follow it.
    for (uint32_t &c : palette) {
      switch (c & 0xFFFFFF) {
        case 0x808080: c = 0xFF000000 | winsys::system_colour(winsys::SystemColour::kButtonShadow); break;
        case 0xC0C0C0: c = 0xFF000000 | winsys::system_colour(winsys::SystemColour::kButtonFace); break;
        case 0xDFDFDF: c = 0xFF000000 | winsys::system_colour(winsys::SystemColour::kButtonLight); break;
        default: break;
      }
    }
    if (first < palette.size()) palette[first] = 0xFF000000 | winsys::system_colour(winsys::SystemColour::kWindow);
  }

  WIDGET_BITMAP *b = bitmap_new(width, height, static_cast<int>(bpp));
  if (!b) return nullptr;
  for (int64_t y = 0; y < height; ++y) {
    // Bitmaps in memory have their top row first, so a bottom-up file is read from its last row:
    // with height 3, y = 0 takes file row 2.
    const int64_t file_row = top_down ? y : height - 1 - y;
    const unsigned char *row = d.data() + off_bits + stride * static_cast<size_t>(file_row);
    uint32_t *out = b->pixels + y * width;
    for (int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        const uint32_t i = index_at(row, x);
        // An index past a short palette gives opaque black instead of a read beyond the vector.
        out[x] = i < palette.size() ? palette[i] : 0xFF000000;
      } else if (bpp == 24) {
        const unsigned char *p = row + 3 * x;
        out[x] = argb(0xFF, p[2], p[1], p[0]);
      } else {
        const unsigned char *p = row + 4 * x;
        const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        if (has_masks)
          out[x] = argb(masks[3] ? masked(word, masks[3]) : 0xFF, masked(word, masks[0]), masked(word, masks[1]),
                        masked(word, masks[2]));
        else
          out[x] = word;  // the fourth byte as it is stored: the alpha of a 32-bit section
      }
    }
  }
  return b;
}

// ---- BYTE images ----------------------------------------------------------------

const JIX_ARRAY *byte_array(JIX_VPTR v, int n_dim) {
  if (!v || v->type != JIX_TYP_BYTE || !(v->flags & JIX_VAR_ARRAY)) return nullptr;
  const JIX_ARRAY *a = v->value.arr;
  return a->n_dim == n_dim ? a : nullptr;
}

// A colour image of planes (the array's first row the bottom one).
WIDGET_BITMAP *from_planes(const JIX_ARRAY *a, int planes, int bits, bool first_transparent) {
  // A null array is accepted, so callers can pass the result of byte_array unchecked.
  if (!a || a->dim[2] != planes) return nullptr;
  const int64_t w = a->dim[0], h = a->dim[1], n = w * h;
  WIDGET_BITMAP *b = bitmap_new(w, h, bits);
  if (!b) return nullptr;
  const UCHAR *s = a->data;
  // The key colour is that of the array's first pixel, the bottom left one. Its alpha is 0 so that
  // it compares with the low 24 bits of a pixel. Reading it is valid because bitmap_new has
  // already refused empty sizes.
  const uint32_t first = argb(0, s[0], s[n], s[2 * n]);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const int64_t i = y * w + x;
      uint32_t c = argb(planes == 4 ? s[3 * n + i] : 0xFF, s[i], s[n + i], s[2 * n + i]);
      // Every pixel of the key colour becomes transparent, wherever it lies, and keeps its red,
      // green and blue.
      if (first_transparent && (c & 0xFFFFFF) == first) c &= 0xFFFFFF;
      b->pixels[(h - 1 - y) * w + x] = c;
    }
  return b;
}

// Clearing the slot as well as freeing it lets the callers return early, or fail to make a new
// image, without leaving a dangling pointer.
void free_into(WIDGET_BITMAP *&slot) {
  JIX_WinBitmapFree(slot);
  slot = nullptr;
}

// The extension counts anywhere in the name, and only in all lower or all upper case: "a.bmp.old"
// has one, "a.Bmp" has none.
bool has_extension(const std::string &name) {
  return name.find(".bmp") != std::string::npos || name.find(".BMP") != std::string::npos;
}

}  // namespace

int grey_level(int red, int green, int blue) {
  // The weighted brightness is averaged with 255, which washes the colour out: pure red gives 76,
  // then (76 + 255) / 2 = 165. Black gives 127, the darkest result possible.
  const int c = static_cast<int>(0.11 * blue + 0.59 * green + 0.3 * red);
  return (c + 255) / 2;
}

std::vector<std::string> bitmap_file_candidates(const char *name) {
  std::vector<std::string> out;
  if (!name || !*name) return out;
  const std::string n(name);
  const bool ext = has_extension(n);
  // A candidate that would not fit in a path is left out: cut, it could
  // name another file.
  auto with_suffixes = [&](const std::string &stem) {
    // "open" yields "open", "open.bmp" and "open.BMP" in that order; a name with an extension is
    // tried only as it stands.
    for (const char *suffix : {"", ".bmp", ".BMP"}) {
      if (*suffix && ext) continue;
      std::string c = stem;
      c.append(suffix);
      if (c.size() <= static_cast<size_t>(kPathMax)) out.push_back(std::move(c));
    }
  };
  with_suffixes(n);
  if (n[0] == ';') return out;
  const std::string path = sysvar_path_text("!PATH");
  const char *cursor = path.c_str();
  std::vector<char> element(2 * kPathMax + 2);
  // The name is appended to each element directly, which relies on the call ending the element
  // with a separator. The cursor points into path, so path must not change during the loop.
  while (JIX_FilePathGetNextSegment(JIX_FILEPATH_SEG_ADD_SEP, &cursor, element.data())) {
    std::string stem(element.data());
    with_suffixes(stem.append(n));
  }
  const JIX_STRING *dir = JIX_SysvDirFunc();
  std::string stem = dir && dir->slen > 0 ? std::string(dir->s, static_cast<size_t>(dir->slen)) : std::string();
  if (!path_ends_in_sep(stem)) stem += kPathSep;
  // The distribution's own bitmaps come last, so a file of the same name found as given or along
  // !PATH takes precedence.
  stem.append("resource/bitmaps/").append(n);
  with_suffixes(stem);
  return out;
}

}  // namespace jix

using namespace jix;

void JIX_WinBitmapFree(WIDGET_BITMAP *bitmap) {
  if (bitmap) JIX_MemFreeQuiet(bitmap);
}

// A position outside, or a null bitmap, answers 0, which is also the answer for a black pixel. The
// alpha is dropped.
uint32_t JIX_WinBitmapPixel(const WIDGET_BITMAP *b, int x, int y) {
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return 0;
  return b->pixels[static_cast<int64_t>(y) * b->width + x] & 0xFFFFFF;
}

WIDGET_BITMAP *JIX_WinBitmapFromBytes(JIX_VPTR value, int width, int height) {
  if (const JIX_ARRAY *a = byte_array(value, 2)) {
    const int64_t w8 = a->dim[0];
    // The size asked for is cut to what the array holds: rows of 3 bytes asked for at width 30
    // give 24 pixels.
    const int64_t w = std::min<int64_t>(width, 8 * w8), h = std::min<int64_t>(height, a->dim[1]);
    WIDGET_BITMAP *b = bitmap_new(w, h, 1);
    if (!b) return nullptr;
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        // Here the lowest bit is the leftmost pixel, the reverse of a BMP file: x = 10 is bit 2 of
        // byte 1. Rows are not flipped either, so the array's first row is the top one.
        const bool set = (a->data[y * w8 + (x >> 3)] >> (x & 7)) & 1;
        b->pixels[y * w + x] = set ? 0xFF000000 : 0xFFFFFFFF;
      }
    return b;
  }
  // A colour array sets its own size; width and height are not used for it.
  if (const JIX_ARRAY *a = byte_array(value, 3)) {
    if (a->dim[2] == 3) return from_planes(a, 3, 24, false);
    if (a->dim[2] == 4) return from_planes(a, 4, 32, false);
  }
  return nullptr;
}

// Three planes still make a 32-bit bitmap, because the transparent background lives in the alpha;
// the depth also makes MakeGreyedBitmap choose the copy that keeps it.
WIDGET_BITMAP *JIX_WinDibFromRGB(JIX_VPTR image) { return from_planes(byte_array(image, 3), 3, 32, true); }

WIDGET_BITMAP *JIX_WinDibFromRGBA(JIX_VPTR image) { return from_planes(byte_array(image, 3), 4, 32, false); }

WIDGET_BITMAP *GreyBitmap24(const WIDGET_BITMAP *src) {
  if (!src) return nullptr;
  WIDGET_BITMAP *b = bitmap_new(src->width, src->height, 24);
  if (!b) return nullptr;
  const int64_t n = int64_t{src->width} * src->height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c = src->pixels[i];
    const uint32_t g = static_cast<uint32_t>(grey_level(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
    b->pixels[i] = argb(0xFF, g, g, g);
  }
  return b;
}

WIDGET_BITMAP *GreyBitmap32(const WIDGET_BITMAP *src) {
  if (!src || src->bits != 32) return nullptr;
  WIDGET_BITMAP *b = bitmap_new(src->width, src->height, 32);
  if (!b) return nullptr;
  const int64_t n = int64_t{src->width} * src->height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c = src->pixels[i], alpha = c >> 24;
    // The grey is multiplied by the alpha: grey 165 at alpha 128 becomes 165 × 128 / 255 = 82, and
    // a fully transparent pixel becomes all 0.
    const uint32_t g = static_cast<uint32_t>(grey_level(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF)) * alpha / 255;
    b->pixels[i] = argb(alpha, g, g, g);
  }
  return b;
}

// The source is left as it is and the caller owns the copy. Depths below 32 all go through the
// 24-bit form, whose result is opaque.
WIDGET_BITMAP *MakeGreyedBitmap(const WIDGET_BITMAP *bitmap) {
  if (!bitmap) return nullptr;
  return bitmap->bits == 32 ? GreyBitmap32(bitmap) : GreyBitmap24(bitmap);
}

WIDGET_BITMAP *LoadBitmapFile(const char *path, int32_t *width, int32_t *height) {
  *width = *height = 0;
  std::vector<unsigned char> data;
  if (!path || !read_file(path, data)) return nullptr;
  // The first decoding keeps the file's colours and tells the depth, which decides whether a
  // second one from the same bytes is needed.
  WIDGET_BITMAP *b = decode_bmp(data, false);
  if (!b) return nullptr;
  *width = b->width;
  *height = b->height;
  if (b->bits <= 8) {
    // Palette images again with the window and 3-D colours in place of
    // the first pixel's colour and the greys; the size stays the first's.
    JIX_WinBitmapFree(b);
    b = decode_bmp(data, true);
  }
  return b;
}

// The first candidate that decodes wins; one that is absent or not a readable BMP is passed over
// silently. The caller owns the bitmap.
WIDGET_BITMAP *FindBitmapFile(const char *name, int32_t *width, int32_t *height) {
  for (const std::string &candidate : bitmap_file_candidates(name))
    if (WIDGET_BITMAP *b = LoadBitmapFile(candidate.c_str(), width, height)) return b;
  return nullptr;
}

void MakeButtonBitmaps(WIDGET_REC *w) {
  auto &n = w->native.button;
  // Both old images go before the new value is looked at, so a failure below leaves the button
  // with none instead of stale ones.
  free_into(n.bitmap);
  free_into(n.bitmap_greyed);
  JIX_VPTR v = n.value_var;
  if (v && v->type == JIX_TYP_STRING) {
    const JIX_STRING &s = v->value.str;
    const std::string name = s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
    n.bitmap = FindBitmapFile(name.c_str(), &n.bitmap_width, &n.bitmap_height);
    if (!n.bitmap) {
      // MSG_RET lets the code go on after the message, and the button stops being a bitmap button:
      // clearing the 0xB bits turns a style of 0x5B into 0x50.
      JIX_Message(JIX_M_WIDGET_OPEN_BMP, MSG_RET, name.c_str());
      n.value_kind = 1;
      w->win_style &= ~kOwnerDrawBits;
      w->options &= ~WOPT_BITMAP;
    }
  } else {
    // The size comes from the shared creation arguments, so they must still be those of this
    // button when this runs.
    const WIDGET_CREATE_ARGS &a = widget_create_args();
    n.bitmap_width = a.u.button.bitmap_width;
    n.bitmap_height = a.u.button.bitmap_height;
    n.bitmap = JIX_WinBitmapFromBytes(v, n.bitmap_width, n.bitmap_height);
  }
  if (n.bitmap) n.bitmap_greyed = MakeGreyedBitmap(n.bitmap);
}

void SetButtonBitmap(WIDGET_REC *w, JIX_VPTR image) {
  auto &n = w->native.button;
  // The old image is freed before the checks, so a null or unsuitable value removes the menu
  // image.
  free_into(n.menu_image);
  // Menu images are available on every window system of this platform.
  if (!image || !(image->flags & JIX_VAR_ARRAY) || image->value.arr->n_dim != 3) return;
  // Only the plane count is tested here; an array that is not BYTE is refused by byte_array inside
  // the conversion and leaves the slot null.
  switch (image->value.arr->dim[2]) {
    case 3: n.menu_image = JIX_WinDibFromRGB(image); break;
    case 4: n.menu_image = JIX_WinDibFromRGBA(image); break;
    default: break;
  }
}
