// Pictures in their device-independent form (depths, colour tables, rows
// bottom first), copies of bitmaps and palettes, the capture of a window's
// picture, and printing a picture with the progress dialog: nothing without
// a destination, the dialog's texts, Cancel abandoning the page, and with a
// private print server the page as one PDF job.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/print/w_print.hpp"
#include "windows/gui/win_services.hpp"

namespace fs = std::filesystem;
namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(DeviceIndependentPicture);
JIX_TEST_SUITE_IN_OWN_PROCESS(PrintWithDialog);
JIX_TEST_SUITE_IN_OWN_PROCESS(PrintServer);

// A statement with a number put in (through a buffer: g++ at -O3 reports
// false overlaps for literals joined to std::to_string).
std::string with_number(const char *format, int n) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

constexpr const char *kScript = JIX_TEST_SOURCE_DIR "/dgdevices/cups_private.sh";

struct BitmapFree {
  void operator()(WIDGET_BITMAP *b) const { JIX_WinBitmapFree(b); }
};
using BitmapPtr = std::unique_ptr<WIDGET_BITMAP, BitmapFree>;
struct DibFree {
  void operator()(JIX_WIN_DIB_HEADER *d) const { JIX_MemFreeQuiet(d); }
};
using DibPtr = std::unique_ptr<JIX_WIN_DIB_HEADER, DibFree>;

// A bitmap of the given depth from 0x00RRGGBB pixels, the top row first.
BitmapPtr bitmap(int width, int height, int bits, const std::vector<std::uint32_t> &rgb) {
  BitmapPtr held(
      static_cast<WIDGET_BITMAP *>(JIX_MemAllocQuiet(sizeof(WIDGET_BITMAP) + rgb.size() * sizeof(std::uint32_t))));
  WIDGET_BITMAP *b = held.get();
  b->width = width;
  b->height = height;
  b->bits = bits;
  b->reserved = 0;
  b->pixels = reinterpret_cast<std::uint32_t *>(b + 1);
  for (size_t i = 0; i < rgb.size(); ++i) b->pixels[i] = 0xFF000000u | rgb[i];
  return held;
}

std::string read_file(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string command_output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(DeviceIndependentPicture, RowsGoBottomFirstPaddedTo32Bits) {
  // 3 x 2: red, green, blue over white, grey, black.
  BitmapPtr b = bitmap(3, 2, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x000000});
  DibPtr dib(JIX_WinBitmapToDib(b.get(), nullptr));
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->bit_count, 24);
  EXPECT_EQ(dib->image_size, 24u);  // two rows of 9 bytes padded to 12
  EXPECT_EQ(JIX_WinDibColorCount(dib.get()), 0);
  const std::uint8_t *rows = JIX_WinDibBits(dib.get());
  // The first stored row is the bottom one, blue-green-red bytes.
  EXPECT_EQ(std::vector<int>(rows, rows + 12), (std::vector<int>{255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(rows + 12, rows + 21), (std::vector<int>{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  EXPECT_EQ(jix::win_dib_to_rgb(dib.get()),
            (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x000000}));
  // The clipboard's form holds the same bytes.
  const std::vector<std::uint8_t> global = JIX_WinBitmapToGlobalDib(b.get(), nullptr);
  ASSERT_EQ(global.size(), sizeof(JIX_WIN_DIB_HEADER) + 24);
  EXPECT_EQ(std::memcmp(global.data(), dib.get(), global.size()), 0);
}

TEST(DeviceIndependentPicture, SmallDepthsTakeTheNearestColourOfTheirTable) {
  // 1 bit: black and white, 2 table entries.
  BitmapPtr mono = bitmap(9, 1, 1, {0, 0xFFFFFF, 0x202020, 0xE0E0E0, 0, 0, 0, 0, 0xFFFFFF});
  DibPtr d1(JIX_WinBitmapToDib(mono.get(), nullptr));
  ASSERT_TRUE(d1);
  EXPECT_EQ(d1->bit_count, 1);
  EXPECT_EQ(JIX_WinDibColorCount(d1.get()), 2);
  EXPECT_EQ(d1->image_size, 4u);
  const std::uint8_t *bits = JIX_WinDibBits(d1.get());
  EXPECT_EQ(bits[0], 0x50);  // 0 1 0 1 0 0 0 0, leftmost pixel the high bit
  EXPECT_EQ(bits[1], 0x80);
  // 8 bits with a palette: its entries make the table.
  JIX_WIN_PALETTE palette;
  palette.count = 3;
  palette.entries[0] = 0x112233;
  palette.entries[1] = 0xFF0000;
  palette.entries[2] = 0x0000FF;
  BitmapPtr eight = bitmap(2, 1, 8, {0x0000F0, 0xF00000});
  DibPtr d8(JIX_WinBitmapToDib(eight.get(), &palette));
  ASSERT_TRUE(d8);
  EXPECT_EQ(JIX_WinDibColorCount(d8.get()), 256);
  const auto *table = reinterpret_cast<const std::uint8_t *>(d8.get()) + sizeof(JIX_WIN_DIB_HEADER);
  EXPECT_EQ(std::vector<int>(table, table + 4), (std::vector<int>{0x33, 0x22, 0x11, 0}));
  EXPECT_EQ(JIX_WinDibBits(d8.get())[0], 2);
  EXPECT_EQ(JIX_WinDibBits(d8.get())[1], 1);
  EXPECT_EQ(JIX_WinBitmapToDib(nullptr, nullptr), nullptr);
  EXPECT_TRUE(JIX_WinBitmapToGlobalDib(nullptr, nullptr).empty());
}

TEST(DeviceIndependentPicture, CopiesOfBitmapsAndPalettes) {
  BitmapPtr b = bitmap(2, 2, 32, {1, 2, 3, 4});
  BitmapPtr copy(JIX_WinCopyBitmap(b.get()));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->pixels, b->pixels);
  EXPECT_EQ(copy->bits, 32);
  EXPECT_EQ(std::vector<std::uint32_t>(copy->pixels, copy->pixels + 4),
            std::vector<std::uint32_t>(b->pixels, b->pixels + 4));
  EXPECT_EQ(JIX_WinCopyBitmap(nullptr), nullptr);
  JIX_WIN_PALETTE palette;
  palette.count = 5;
  for (int i = 0; i < 5; ++i) palette.entries[i] = 0x10101u * static_cast<std::uint32_t>(i + 1);
  const auto three = JIX_WinCopyPalette(&palette, 3);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->version, 0x300);
  EXPECT_EQ(three->count, 3);
  EXPECT_EQ(three->entries[2], 0x30303u);
  EXPECT_EQ(three->entries[3], 0u);
  EXPECT_EQ(JIX_WinCopyPalette(&palette, 1000)->count, 256);
  EXPECT_EQ(JIX_WinCopyPalette(nullptr, 3), nullptr);
}

class PrintWithDialog : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen";
    hl::print_dialogs().clear();
  }
  // A 640 x 480 picture: the left half grey 128, the right half black.
  static std::vector<std::uint8_t> picture() {
    std::vector<std::uint32_t> rgb(640 * 480, 0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 320; ++x) rgb[static_cast<size_t>(y) * 640 + x] = 0x808080;
    return jix::win_dib_from_rgb(rgb.data(), 640, 480);
  }
  static int print(const std::vector<std::uint8_t> &dib) {
    return JIX_WinPrintDib(reinterpret_cast<const JIX_WIN_DIB_HEADER *>(dib.data()));
  }
};

TEST_F(PrintWithDialog, CapturingAWindowReadsWhatItShows) {
  ws::CreateParams p;
  p.width = 4;
  p.height = 2;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  const std::vector<std::uint32_t> shown = {1, 2, 3, 4, 5, 6, 7, 0xABCDEF};
  ws::ImageView v;
  v.data = shown.data();
  v.width = 4;
  v.height = 2;
  v.stride = 16;
  ws::present(w, v, ws::Rect{0, 0, 4, 2});
  BitmapPtr b(JIX_WinCaptureWindow(w));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 4);
  EXPECT_EQ(b->height, 2);
  EXPECT_EQ(JIX_WinBitmapPixel(b.get(), 3, 1), 0xABCDEFu);
  EXPECT_EQ(JIX_WinBitmapPixel(b.get(), 0, 0), 1u);
  ws::destroy_window(w);
  EXPECT_EQ(JIX_WinCaptureWindow(w), nullptr);
  EXPECT_EQ(JIX_WinCaptureWindow(ws::kNoWindow), nullptr);
}

TEST_F(PrintWithDialog, WithoutADestinationNothingIsShownOrSent) {
  setenv("CUPS_SERVER", "/nonexistent/jix-no-server.sock", 1);
  EXPECT_EQ(print(picture()), 0);
  EXPECT_TRUE(hl::print_dialogs().empty());
}

TEST_F(PrintWithDialog, TheDialogsProcedureCancels) {
  for (ws::MsgKind kind : {ws::MsgKind::kClick, ws::MsgKind::kClose, ws::MsgKind::kKeyDown}) {
    ws::Message m;
    m.kind = kind;
    m.vkey = ws::kVkEscape;
    EXPECT_EQ(JIX_WinPrintDlgProc(ws::kNoWindow, m), 0);
    EXPECT_EQ(JIX_WinPrintAbortProc(nullptr, 0), 0);
  }
  ws::Message other;
  other.kind = ws::MsgKind::kPaint;
  EXPECT_EQ(JIX_WinPrintDlgProc(ws::kNoWindow, other), 1);
}

// A private print server whose default queue has US letter paper.
class PrintServer : public PrintWithDialog {
 protected:
  fs::path dir_;
  int status_ = -1;
  void SetUp() override {
    dir_ = fs::temp_directory_path() / with_number("win_services_dib_test_%d", static_cast<int>(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    const std::string dir = dir_.string();
    const int rc =
        std::system((std::string("bash '") + kScript + "' start '" + dir + "' Letter >/dev/null").c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (status_ == 77) FAIL() << "cupsd is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(status_, 0) << "the private print server did not start";
    setenv("CUPS_SERVER", (dir_ / "cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", (dir_ / "root").c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    PrintWithDialog::SetUp();
  }
  void TearDown() override {
    const std::string dir = dir_.string();
    if (std::system((std::string("bash '") + kScript + "' stop '" + dir + "'").c_str()) != 0)
      std::fprintf(stderr, "stopping the print server failed\n");
    fs::remove_all(dir_);
  }
  // Waits for the backend to move the job's file into out/ (an inotify
  // event), at most a minute in all.
  fs::path job(int n) const {
    const fs::path out = dir_ / "out", p = out / with_number("job-%d", n);
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) return {};
    inotify_add_watch(fd, out.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    for (int round = 0; round < 60 && !fs::exists(p); ++round) {
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 1000) > 0) {
        char events[4096];
        if (read(fd, events, sizeof events) < 0) break;
      }
    }
    close(fd);
    return fs::exists(p) ? p : fs::path();
  }
};

TEST_F(PrintServer, APictureIsOnePageOfItsProportionsWithTheDialogOpen) {
  EXPECT_EQ(print(picture()), 1);
  ASSERT_EQ(hl::print_dialogs().size(), 1u);
  const hl::PrintDialogFacts &d = hl::print_dialogs()[0];
  EXPECT_EQ(d.caption, "JIX Print");
  EXPECT_EQ(d.lines, (std::vector<std::string>{"Printing", "JIX graphics", "on     the", "jixtest", "on", ""}));
  EXPECT_FALSE(ws::window_exists(d.window));  // closed with the job
  const fs::path pdf = job(1);
  ASSERT_FALSE(pdf.empty()) << "no job arrived";
  const std::string pdf_path = pdf.string(), out_path = (dir_ / "page").string();
  const std::string info = command_output("pdfinfo '" + pdf_path + "' 2>&1");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(info.substr(info.find_first_not_of(' ', pages + 6), 2), "1\n");
  // Rendered at 72 dpi on letter paper: the picture 576 pt wide (the
  // printable width) and 432 pt high, 4:3 as the picture is.
  ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -singlefile '" + pdf_path + "' '" + out_path + "'").c_str()), 0);
  const std::string img = read_file(out_path + ".pgm");
  int w = 0, h = 0, maxval = 0, used = 0;
  ASSERT_EQ(std::sscanf(img.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used), 3);
  const unsigned char *px = reinterpret_cast<const unsigned char *>(img.data()) + used + 1;
  int top = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    if (px[y * w + 450] < 64) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  EXPECT_NEAR(bottom - top + 1, 432, 2);
  EXPECT_NEAR(px[(top + bottom) / 2 * w + 150], 128, 2);
}

TEST_F(PrintServer, CancelBeforeTheJobIsSentLeavesNoJob) {
  hl::DialogAnswer cancel;
  cancel.cancel = true;
  hl::answer_dialog(cancel);
  EXPECT_EQ(print(picture()), 0);
  ASSERT_EQ(hl::print_dialogs().size(), 1u);
  EXPECT_TRUE(hl::print_dialogs()[0].cancelled);
  EXPECT_EQ(command_output("lpstat -W all -o 2>/dev/null"), "");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "job-1"));
}

// Raw output goes to the destination unchanged: line ends, carriage
// returns and every byte value as the file holds them.
TEST_F(PrintServer, RawPrintingSendsTheBytesUnchanged) {
  std::string bytes = "line one\r\nline two\n\rno end";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes.append(200, 'x');
  bytes += "\n";
  const fs::path file = dir_ / "raw.bin";
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(JIX_WinPrintFileRaw(file.c_str()), 1);
  const fs::path out = job(1);
  ASSERT_FALSE(out.empty()) << "no job arrived";
  EXPECT_EQ(read_file(out), bytes);
}

}  // namespace
