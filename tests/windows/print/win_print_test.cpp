// Printing a graphics window's picture (JIX_WinExportGraphicsWindow with
// flag 1): no print server gives -635; with a private print server the
// picture arrives as one PDF page of the destination's paper, scaled to fit
// its printable area, as poppler reads and renders it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/call.hpp"
#include "dgdevices/window/gr_win.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/gui/win_services.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPrint);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPrintServer);

constexpr const char *kScript = JIX_TEST_SOURCE_DIR "/dgdevices/cups_private.sh";

int raised(void (*f)()) {
  JIX_MessageResetSysvErrorState();
  return jixtest::raised_code(f);
}

std::string read_file(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The value of a "Name: value" line of pdfinfo's report.
std::string info_field(const std::string &info, const std::string &name) {
  const size_t at = info.find(name + ":");
  if (at == std::string::npos) return "";
  size_t from = info.find_first_not_of(' ', at + name.size() + 1);
  const size_t end = info.find('\n', from);
  return info.substr(from, end - from);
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

// A window whose picture is grey 128 on its left half and black on its
// right half.
class WinPrint : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    run("set_plot, 'WIN' & device, decomposed=0 & loadct_grey = bindgen(256) & tvlct, loadct_grey, loadct_grey, "
        "loadct_grey");
    ASSERT_EQ(code_of("window, 0, xsize=40, ysize=20, retain=2"), 0);
    run("a = bytarr(40, 20) & a[0:19, *] = 128b & tv, a");
  }
  void TearDown() override { JIX_WINResetSession(); }
};

TEST_F(WinPrint, WithoutAPrinterPrintingGives635) {
  setenv("CUPS_SERVER", "/nonexistent/jix-no-server.sock", 1);
  EXPECT_EQ(raised([] { JIX_WinExportGraphicsWindow(0, 1); }), JIX_M_WIN_NOPRINTER);
  // What is no WIN window is ignored, printer or not.
  EXPECT_EQ(raised([] { JIX_WinExportGraphicsWindow(9, 1); }), 0);
}

// The page layout without a server: the picture centred in the area at the
// largest scale that fits.
TEST_F(WinPrint, ThePictureIsFittedIntoThePrintableArea) {
  const std::vector<std::uint32_t> rgb = {0x808080, 0x000000};  // 2 x 1
  std::string pdf;
  ASSERT_TRUE(jix::win_picture_pdf(rgb.data(), 2, 1, 200, 300, 10, 20, 180, 260, &pdf));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  const fs::path file = fs::temp_directory_path() / ("win_print_test_" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf;
  const std::string info = command_output("pdfinfo '" + file.string() + "' 2>&1");
  EXPECT_EQ(info_field(info, "Pages"), "1");
  EXPECT_EQ(info_field(info, "Page size"), "200 x 300 pts");
  // At 72 dpi: 180 wide, 90 high, from x 10 and y 20 + (260 - 90) / 2 = 105.
  const std::string pgm = file.string() + ".pgm";
  ASSERT_EQ(
      std::system(("pdftoppm -r 72 -gray -singlefile '" + file.string() + "' '" + file.string() + "'").c_str()), 0);
  const std::string img = read_file(pgm);
  fs::remove(file);
  fs::remove(pgm);
  int w = 0, h = 0, maxval = 0, used = 0;
  ASSERT_EQ(std::sscanf(img.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used), 3);
  ASSERT_EQ(w, 200);
  ASSERT_EQ(h, 300);
  const unsigned char *px = reinterpret_cast<const unsigned char *>(img.data()) + used + 1;
  const auto at = [&](int x, int y) { return static_cast<int>(px[y * w + x]); };
  EXPECT_NEAR(at(50, 150), 128, 2);  // left pixel
  EXPECT_EQ(at(150, 150), 0);        // right pixel
  EXPECT_EQ(at(100, 100), 255);      // above the picture
  EXPECT_EQ(at(100, 200), 255);      // below it
  EXPECT_EQ(at(5, 150), 255);        // left margin
  EXPECT_NEAR(at(11, 106), 128, 2);  // just inside its corners
  EXPECT_EQ(at(188, 193), 0);
}

// A private print server whose default queue has US letter paper, printable
// area 1/4 inch in from the sides and 1/2 inch from top and bottom.
class WinPrintServer : public WinPrint {
 protected:
  fs::path dir_;
  int status_ = -1;
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("win_print_test_srv_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    const int rc =
        std::system((std::string("bash '") + kScript + "' start '" + dir_.string() + "' Letter >/dev/null").c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (status_ == 77) FAIL() << "cupsd is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(status_, 0) << "the private print server did not start";
    setenv("CUPS_SERVER", (dir_ / "cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", (dir_ / "root").c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    WinPrint::SetUp();
  }
  void TearDown() override {
    if (status_ == 0) WinPrint::TearDown();
    if (std::system((std::string("bash '") + kScript + "' stop '" + dir_.string() + "'").c_str()) != 0)
      std::fprintf(stderr, "stopping the print server failed\n");
    fs::remove_all(dir_);
  }
  fs::path job(int n) const {
    const fs::path p = dir_ / "out" / ("job-" + std::to_string(n));
    for (int i = 0; i < 150 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(p) ? p : fs::path();
  }
};

TEST_F(WinPrintServer, ThePictureArrivesAsOneLetterPage) {
  EXPECT_EQ(raised([] { JIX_WinExportGraphicsWindow(0, 1); }), 0);
  const fs::path pdf = job(1);
  ASSERT_FALSE(pdf.empty()) << "no job arrived";
  EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
  const std::string options = read_file(pdf.string() + ".options");
  EXPECT_EQ(options.substr(0, options.find('\n')), "JIX graphics window");
  const std::string info = command_output("pdfinfo '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(info_field(info, "Pages"), "1");
  EXPECT_EQ(info_field(info, "Page size"), "612 x 792 pts (letter)");
  // 612 x 792 pt less 18 pt sides and 36 pt top and bottom: 576 x 720, so
  // the 40 x 20 picture is 576 x 288 pt from x 18, y 36 + (720 - 288) / 2.
  const fs::path out = dir_ / "page";
  ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -singlefile '" + pdf.string() + "' '" + out.string() + "'").c_str()),
            0);
  const std::string img = read_file(out.string() + ".pgm");
  int w = 0, h = 0, maxval = 0, used = 0;
  ASSERT_EQ(std::sscanf(img.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used), 3);
  ASSERT_EQ(w, 612);
  ASSERT_EQ(h, 792);
  const unsigned char *px = reinterpret_cast<const unsigned char *>(img.data()) + used + 1;
  const auto at = [&](int x, int y) { return static_cast<int>(px[y * w + x]); };
  EXPECT_NEAR(at(150, 400), 128, 2);
  EXPECT_EQ(at(450, 400), 0);
  EXPECT_EQ(at(300, 245), 255);
  EXPECT_EQ(at(300, 547), 255);
  EXPECT_EQ(at(10, 400), 255);
  EXPECT_EQ(at(602, 400), 255);
  EXPECT_NEAR(at(20, 254), 128, 2);
  EXPECT_EQ(at(592, 538), 0);
}

}  // namespace
