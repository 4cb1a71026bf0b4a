// Golden pictures of the Z device: a page of text in each vector font, drawn
// through XYOUTS with the formatting commands, compared pixel for pixel with
// the PNG images in golden/ by an outside reader (Pillow).
//
// To regenerate the images after a deliberate change of the drawing, run
// this test with JIX_REGENERATE_GOLDEN=1 and review the new images before
// committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/z_device.hpp"

namespace {

constexpr int kWidth = 360, kHeight = 160;

class ZGolden : public jixtest::ZDeviceTest, public ::testing::WithParamInterface<int> {
 protected:
  // The picture as a binary PGM file; returns its path.
  static std::filesystem::path write_pgm(const std::string &name) {
    std::filesystem::path dir = std::filesystem::current_path() / "golden_actual";
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / (name + ".pgm");
    std::ofstream f(path, std::ios::binary);
    const JIX_DEVICE &d = jix::z_device();
    f << "P5\n" << d.x_size << ' ' << d.y_size << "\n255\n";
    // The picture's first row is the bottom one; image files start at the top.
    for (int y = d.y_size - 1; y >= 0; --y)
      f.write(reinterpret_cast<const char *>(jix::z_state().pixels) + static_cast<std::ptrdiff_t>(y) * d.x_size,
              d.x_size);
    return path;
  }
  static int compare(const std::filesystem::path &actual, const std::string &golden) {
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 '" JIX_TEST_SOURCE_DIR "/dgdevices/golden/compare_png.py' '" << actual.string()
        << "' '" JIX_TEST_SOURCE_DIR "/dgdevices/golden/" << golden << "'";
    return std::system(cmd.str().c_str());
  }
};

// Every printable code, the level and case commands, a saved position, a
// line break, centred and end-aligned lines and a turned baseline.
TEST_P(ZGolden, TextPageInEachVectorFont) {
  const int font = GetParam();
  std::string f = "!";
  f += std::to_string(font);
  std::ostringstream page;
  page << "device, set_resolution=[" << kWidth << ", " << kHeight
       << "] & erase & !p.font = -1 & !p.charsize = 1.25\n";
  const char *lines[] = {
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "abcdefghijklmnopqrstuvwxyz",
      "0123456789 !!\"#$%&''()*+,-./:;<=>?@[\\]^_`{|}~",
      "x!U2!N + y!D3!N = !Ecap!N!Ilow!N !Sa!R!Ub!N",
  };
  int y = kHeight - 20;
  for (const char *l : lines) {
    page << "xyouts, 6, " << y << ", '" << f << l << "', /device, color=255\n";
    y -= 24;
  }
  page << "xyouts, " << kWidth / 2 << ", 40, '" << f << "Centred!Cline two', /device, alignment=0.5\n";
  page << "xyouts, " << kWidth - 6 << ", 8, '" << f << "End', /device, alignment=1.0, color=128\n";
  page << "xyouts, 20, 6, '" << f << "Turned', /device, orientation=30, charsize=1.0, color=200\n";
  std::istringstream statements(page.str());
  for (std::string st; std::getline(statements, st);) {
    run(st.c_str());
    ASSERT_EQ(jixtest::captured(), "") << st;
  }
  std::string name = "text_font_";
  name += std::to_string(font);
  EXPECT_EQ(compare(write_pgm(name), name + ".png"), 0) << "font " << font;
}

INSTANTIATE_TEST_SUITE_P(Fonts, ZGolden, ::testing::Range(3, 21));

}  // namespace
