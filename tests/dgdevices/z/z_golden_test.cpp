// Golden pictures of the Z device: a page of text in each vector font, drawn
// through XYOUTS with the formatting commands, compared pixel for pixel with
// the PNG images in golden/ by an outside reader (Pillow).
//
// To regenerate the images after a deliberate change of the drawing, run
// this test with JIX_REGENERATE_GOLDEN=1 and review the new images before
// committing them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/z_device.hpp"

namespace {

constexpr int kWidth = 360, kHeight = 160;

class ZGolden : public jixtest::ZDeviceTest, public ::testing::WithParamInterface<int> {};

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
  EXPECT_EQ(compare_golden(name, "dgdevices/golden"), 0) << "font " << font;
}

INSTANTIATE_TEST_SUITE_P(Fonts, ZGolden, ::testing::Range(3, 21));

}  // namespace
