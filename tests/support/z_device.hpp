// A fixture for tests that draw on the Z device: statements run through
// StatementTest, and the device starts each test freshly reset. Pictures can
// be compared with golden PNG images by an outside reader (Pillow, through
// tests/dgdevices/golden/compare_png.py).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dgdevices/z/gr_z.hpp"
#include "support/statements.hpp"

namespace jixtest {

// Draws the statements on a freshly reset Z device of its default 640 x 480
// pixels, erased first to the background colour, writes the 8-bit picture
// (first row the bottom one) to raw, and makes back the current device again.
inline void z_picture_of(const char *drawing, const std::filesystem::path &raw, int background, const char *back) {
  StatementTest::run_statement("set_plot, 'z'");
  JIX_ZResetSession();
  StatementTest::run_statement(("erase, " + std::to_string(background)).c_str());
  StatementTest::run_statement(drawing);
  {
    std::ofstream f(raw, std::ios::binary);
    f.write(reinterpret_cast<const char *>(jix::z_state().pixels), 640 * 480);
  }
  JIX_ZResetSession();
  StatementTest::run_statement(("set_plot, '" + std::string(back) + "'").c_str());
}

class ZDeviceTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    run("set_plot, 'z'");
    JIX_ZResetSession();
  }
  void TearDown() override { JIX_ZResetSession(); }

  // The picture as a binary PGM file (8 bits) or PPM file (24 bits) in
  // golden_actual/ of the test's working folder; returns its path.
  static std::filesystem::path write_pgm(const std::string &name) {
    std::filesystem::path dir = std::filesystem::current_path() / "golden_actual";
    std::filesystem::create_directories(dir);
    const int bpp = jix::z_state().bytes_per_pixel;
    std::filesystem::path path = dir / (name + (bpp == 3 ? ".ppm" : ".pgm"));
    std::ofstream f(path, std::ios::binary);
    const JIX_DEVICE &d = jix::z_device();
    f << (bpp == 3 ? "P6\n" : "P5\n") << d.x_size << ' ' << d.y_size << "\n255\n";
    // The picture's first row is the bottom one; image files start at the top.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(d.x_size) * bpp;
    for (int y = d.y_size - 1; y >= 0; --y)
      f.write(reinterpret_cast<const char *>(jix::z_state().pixels) + y * row, row);
    return path;
  }
  // Compares the picture named name with the golden image golden_dir/name.png
  // (golden_dir relative to tests/); 0 when they are equal. With
  // JIX_REGENERATE_GOLDEN=1 the golden image is written instead.
  static int compare_golden(const std::string &name, const char *golden_dir) {
    const std::filesystem::path actual = write_pgm(name);
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 '" JIX_TEST_SOURCE_DIR "/dgdevices/golden/compare_png.py' '" << actual.string()
        << "' '" JIX_TEST_SOURCE_DIR "/" << golden_dir << "/" << name << ".png'";
    return std::system(cmd.str().c_str());
  }
};

}  // namespace jixtest
