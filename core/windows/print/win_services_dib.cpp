// Pictures of windows in their device-independent form, and the progress
// dialog of the print jobs (win_services.hpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "windows/images/w_bitmap.hpp"
#include "windows/print/w_print.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

// Packs widget bitmaps into device-independent pictures, copies bitmaps, palettes and window
// contents, and runs a print job under a progress dialog. Both packing entry points share pack()
// and differ in the allocator they hand it. During a job the print code calls print_go_on, which
// pumps the waiting messages so that a click or key reaches JIX_WinPrintDlgProc; that sets the
// cancelled flag in g_print, which the next answer reports. g_print is a single shared record, so
// it describes one job at a time.
constexpr const char *kDibPurpose = "device-independent picture";
constexpr const char *kPrintDialogClass = "JIXPrintDialog";
constexpr std::uint32_t kStandard16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                           0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The print job in progress: the user's cancel and the dialog's window.
struct PrintState {
  bool cancelled = false;
  ws::WindowId dialog = ws::kNoWindow;
};
PrintState g_print;

// The colour table of a picture of that depth.
std::vector<std::uint32_t> colour_table(int bits, const JIX_WIN_PALETTE *palette) {
  const int n = 1 << bits;
  std::vector<std::uint32_t> table(static_cast<size_t>(n), 0);
  // Entries beyond a short palette stay black, and the top byte of each entry is dropped.
  if (palette) {
    for (int i = 0; i < n && i < palette->count; ++i) table[static_cast<size_t>(i)] = palette->entries[i] & 0xFFFFFF;
  } else if (bits == 1) {
    table[1] = 0xFFFFFF;
  } else if (bits == 4) {
    std::copy(std::begin(kStandard16), std::end(kStandard16), table.begin());
  } else {
    for (int i = 0; i < n; ++i) {
      // Three bits of red, three of green and two of blue, each stretched to 0..255: index 0xE3
      // has red 7, green 0 and blue 3 and becomes 0xFF00FF.
      const std::uint32_t r = ((i >> 5) & 7) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
      table[static_cast<size_t>(i)] = r << 16 | g << 8 | b;
    }
  }
  return table;
}

// Index of the entry with the smallest squared distance in red, green and blue. The first of
// equally near entries wins, and an exact match ends the search; best_d is -1 until an entry has
// been measured.
int nearest(const std::vector<std::uint32_t> &table, std::uint32_t rgb) {
  int best = 0;
  long best_d = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    const auto c = table[i];
    const long dr = static_cast<long>((c >> 16) & 0xFF) - static_cast<long>((rgb >> 16) & 0xFF);
    const long dg = static_cast<long>((c >> 8) & 0xFF) - static_cast<long>((rgb >> 8) & 0xFF);
    const long db = static_cast<long>(c & 0xFF) - static_cast<long>(rgb & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// The packed picture in a block of the given allocator; null when it
// cannot be made.
template <class Alloc>
JIX_WIN_DIB_HEADER *pack(const WIDGET_BITMAP *b, const JIX_WIN_PALETTE *palette, Alloc alloc, size_t *size) {
  if (!b || b->width <= 0 || b->height <= 0 || !b->pixels) return nullptr;
  JIX_WIN_DIB_HEADER h;
  // The header may raise the depth (a 16-bit bitmap is packed at 24), so the code below goes by
  // h.bit_count and not b->bits.
  JIX_WinDibHeaderInit(&h, b->width, b->height, b->bits);
  const std::vector<std::uint32_t> table = h.bit_count <= 8 ? colour_table(h.bit_count, palette)
                                                            : std::vector<std::uint32_t>{};
  *size = sizeof h + 4 * table.size() + h.image_size;
  auto *block = static_cast<std::uint8_t *>(alloc(*size));
  if (!block) return nullptr;
  // The zeros matter: pixel indexes are ORed into the rows below, and the row padding and each
  // table entry's fourth byte are not written again.
  std::memset(block, 0, *size);
  std::memcpy(block, &h, sizeof h);
  for (size_t i = 0; i < table.size(); ++i) {
    std::uint8_t *e = block + sizeof h + 4 * i;
    e[0] = table[i] & 0xFF;
    e[1] = (table[i] >> 8) & 0xFF;
    e[2] = (table[i] >> 16) & 0xFF;
  }
  auto *dib = reinterpret_cast<JIX_WIN_DIB_HEADER *>(block);
  // Needs the header already in the block. Its colours_used is 0, so the count by depth (2, 16 or
  // 256) equals table.size().
  std::uint8_t *rows = JIX_WinDibBits(dib);
  const size_t stride = h.image_size / static_cast<size_t>(b->height);
  for (int y = 0; y < b->height; ++y) {
    // The bitmap's top row goes to the end of the block, as rows are stored from the bottom.
    std::uint8_t *out = rows + stride * static_cast<size_t>(b->height - 1 - y);
    for (int x = 0; x < b->width; ++x) {
      const std::uint32_t p =
          b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(x)];
      if (h.bit_count == 24) {
        out[3 * x] = p & 0xFF;
        out[3 * x + 1] = (p >> 8) & 0xFF;
        out[3 * x + 2] = (p >> 16) & 0xFF;
      } else {
        const int per_byte = 8 / h.bit_count;
        // Leftmost pixel in the highest bits: at 1 bit, x = 10 falls in byte 1 with shift 8 - 3 =
        // 5.
        const int shift = 8 - h.bit_count * (x % per_byte + 1);
        out[x / per_byte] |= static_cast<std::uint8_t>(nearest(table, p & 0xFFFFFF) << shift);
      }
    }
  }
  return dib;
}

// Header and pixels share one allocation, with pixels pointing just past the header, so they are
// released together. The pixels are left unset for the caller to fill; null for an empty size or
// when memory runs out.
WIDGET_BITMAP *bitmap_block(int width, int height, int bits) {
  if (width <= 0 || height <= 0) return nullptr;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto *b = static_cast<WIDGET_BITMAP *>(JIX_MemAllocQuiet(sizeof(WIDGET_BITMAP) + n * sizeof(std::uint32_t)));
  if (!b) return nullptr;
  b->width = width;
  b->height = height;
  b->bits = bits;
  b->reserved = 0;
  b->pixels = reinterpret_cast<std::uint32_t *>(b + 1);
  return b;
}

bool print_go_on() { return JIX_WinPrintAbortProc(nullptr, 0) != 0; }

// The progress dialog of one job: open while it lives, the cancelled flag
// cleared at its start.
class PrintDialog {
 public:
  PrintDialog(const std::string &document, const JIX_WIN_PRINTER_DC *dc) {
    // Cleared before the window is made, so an earlier job's cancel cannot stop this one even when
    // no dialog opens.
    g_print.cancelled = false;
    ws::CreateParams p;
    p.class_name = kPrintDialogClass;
    p.title = "JIX Print";
    p.proc = JIX_WinPrintDlgProc;
    p.role = ws::CreateParams::Role::kDialog;
    p.width = 240;
    p.height = 120;
    p.visible = false;
    window_ = ws::create_window(p);
    // The job goes on without a dialog when no window can be made.
    if (!window_) return;
    std::string shown = document.substr(0, 31);
    const std::string printer = dc ? dc->name : std::string();
    const std::string port = dc ? dc->instance : std::string();
    ws::print_dialog_build(window_, "JIX Print", {"Printing", shown, "on     the", printer, "on", port});
    g_print.dialog = window_;
    JIX_WinCenterWindow(window_);
    // Shown last, so the user does not see the window unfilled or jump to the centre.
    ws::show_window(window_);
  }
  ~PrintDialog() {
    // Forgotten before it is destroyed, so g_print does not hold the ID of a dead window.
    g_print.dialog = ws::kNoWindow;
    if (window_) ws::destroy_window(window_);
  }
  // A copy would destroy the same window twice.
  PrintDialog(const PrintDialog &) = delete;
  PrintDialog &operator=(const PrintDialog &) = delete;

 private:
  ws::WindowId window_ = ws::kNoWindow;
};

}  // namespace

// The block comes from JIX_MemAlloc and passes to the caller.
JIX_WIN_DIB_HEADER *JIX_WinBitmapToDib(const WIDGET_BITMAP *bitmap, const JIX_WIN_PALETTE *palette) {
  size_t size = 0;
  return pack(
      bitmap, palette, [](size_t n) { return JIX_MemAlloc(n, kDibPurpose, MSG_RET); }, &size);
}

std::vector<std::uint8_t> JIX_WinBitmapToGlobalDib(const WIDGET_BITMAP *bitmap, const JIX_WIN_PALETTE *palette) {
  std::vector<std::uint8_t> out;
  size_t size = 0;
  std::unique_ptr<std::uint8_t[]> block;
  JIX_WIN_DIB_HEADER *dib = pack(
      bitmap, palette,
      [&block](size_t n) {
        // The outer pointer owns the block, so it is freed on return once its bytes are copied. A
        // failed allocation gives null, which pack() passes on and which ends as an empty vector.
        block.reset(new (std::nothrow) std::uint8_t[n]);
        return static_cast<void *>(block.get());
      },
      &size);
  if (dib) out.assign(block.get(), block.get() + size);
  return out;
}

WIDGET_BITMAP *JIX_WinCopyBitmap(const WIDGET_BITMAP *bitmap) {
  if (!bitmap) return nullptr;
  // Gives null for an empty size, so the copy below runs on a real block.
  WIDGET_BITMAP *b = bitmap_block(bitmap->width, bitmap->height, bitmap->bits);
  if (b)
    std::memcpy(b->pixels, bitmap->pixels,
                static_cast<size_t>(b->width) * static_cast<size_t>(b->height) * sizeof(std::uint32_t));
  return b;
}

std::unique_ptr<JIX_WIN_PALETTE> JIX_WinCopyPalette(const JIX_WIN_PALETTE *palette, int count) {
  if (!palette) return nullptr;
  auto copy = std::make_unique<JIX_WIN_PALETTE>();
  // The caller's count, not the palette's own, decides how many entries are copied: 300 is cut to
  // 256, and a negative count gives an empty palette.
  copy->count = static_cast<std::uint16_t>(std::clamp(count, 0, 256));
  std::copy(palette->entries, palette->entries + copy->count, copy->entries);
  return copy;
}

WIDGET_BITMAP *JIX_WinCaptureWindow(ws::WindowId window) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!window || !ws::capture_window(window, &pixels, &width, &height)) return nullptr;
  WIDGET_BITMAP *b = bitmap_block(width, height, 24);
  if (!b) return nullptr;
  // The top byte is set to 0xFF whatever the capture held there.
  for (size_t i = 0; i < pixels.size(); ++i) b->pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFF);
  return b;
}

// Handles messages until none is left or the user cancels, then returns 0 to stop the job and 1 to
// go on. Neither argument is used.
int JIX_WinPrintAbortProc(const JIX_WIN_PRINTER_DC *, int) {
  while (!g_print.cancelled && ws::pump_messages()) {
  }
  return g_print.cancelled ? 0 : 1;
}

// A click, a close, Return or Escape marks the job cancelled. The window stays up until the
// PrintDialog object goes, which happens when the print call returns.
long JIX_WinPrintDlgProc(ws::WindowId, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kClick:
    case ws::MsgKind::kClose: g_print.cancelled = true; return 0;
    case ws::MsgKind::kKeyDown:
      if (m.vkey == ws::kVkReturn || m.vkey == ws::kVkEscape) {
        g_print.cancelled = true;
        return 0;
      }
      return 1;
    default: return 1;
  }
}

namespace jix {

// Returns 1 when printed, 0 when cancelled, and -1 without a default destination or on failure.
int win_print_picture_dialog(const std::uint32_t *rgb, int width, int height, const char *document) {
  std::unique_ptr<JIX_WIN_PRINTER_DC> dc = JIX_WinGetDefaultPrinterDC();
  if (!dc) return -1;
  PrintDialog dialog(document ? document : "", dc.get());
  const bool printed = win_print_picture(rgb, width, height, print_go_on);
  // Tested before the result, since a cancelled job also makes win_print_picture return false.
  if (g_print.cancelled) return 0;
  return printed ? 1 : -1;
}

}  // namespace jix
