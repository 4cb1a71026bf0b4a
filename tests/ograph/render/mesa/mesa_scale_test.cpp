// The pixel scaler against reference tables computed with scipy and numpy
// (mesa_scale_reference.py), its type conversions and its error codes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "jix_export.h"

namespace {

struct ScaleCase {
  const char *what;
  // The wi x hi input and wo x ho output sizes are in pixels; in and out hold the interleaved
  // floats, nc per pixel.
  int nc, wi, hi, wo, ho;
  std::vector<float> in, out;
};

const std::vector<ScaleCase> &reference() {
  // Built once, on the first call. The included text lands inside the initialiser braces, so it
  // may hold nothing but ScaleCase entries and comments.
  static const std::vector<ScaleCase> cases = {
#include "mesa_scale_reference.inc"
  };
  return cases;
}

unsigned int format_of(int nc) {
  // Any count other than 2, 3 or 4 falls through to GL_LUMINANCE.
  return nc == 4 ? GL_RGBA : nc == 3 ? GL_RGB : nc == 2 ? GL_LUMINANCE_ALPHA : GL_LUMINANCE;
}

TEST(MesaScaleImage, FloatResultsMatchTheReference) {
  for (const auto &c : reference()) {
    // The buffer takes its size from the reference, and the -1 fill helps to show values the
    // scaler left unwritten.
    std::vector<float> out(c.out.size(), -1.0f);
    ASSERT_EQ(JIX_gluScaleImage(format_of(c.nc), c.wi, c.hi, GL_FLOAT, c.in.data(), c.wo, c.ho, GL_FLOAT, out.data(),
                                MSG_RET, nullptr),
              0)
        << c.what;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-3) << c.what << " at " << i;
  }
}

TEST(MesaScaleImage, ByteOutputTruncates) {
  const uint8_t in[2] = {0, 255};
  // Filled with 9 so that the expected 0 in the first pixel proves a write.
  uint8_t out[3] = {9, 9, 9};
  ASSERT_EQ(
      JIX_gluScaleImage(GL_LUMINANCE, 2, 1, GL_UNSIGNED_BYTE, in, 3, 1, GL_UNSIGNED_BYTE, out, MSG_RET, nullptr), 0);
  // The middle pixel lies halfway: 127.5 is cut to 127, where rounding would give 128.
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{0, 127, 255}));
  // 127.9 is stored as 127; a float output keeps it.
  const float f[1] = {127.9f};
  uint8_t b = 0;
  float g = 0;
  ASSERT_EQ(JIX_gluScaleImage(GL_LUMINANCE, 1, 1, GL_FLOAT, f, 1, 1, GL_UNSIGNED_BYTE, &b, MSG_RET, nullptr), 0);
  ASSERT_EQ(JIX_gluScaleImage(GL_LUMINANCE, 1, 1, GL_FLOAT, f, 1, 1, GL_FLOAT, &g, MSG_RET, nullptr), 0);
  EXPECT_EQ(b, 127);
  EXPECT_FLOAT_EQ(g, 127.9f);
  // Signed values truncate toward zero; unsigned outputs keep the low bytes.
  const int16_t s[2] = {-7, 0};
  int8_t sb[3] = {};
  ASSERT_EQ(JIX_gluScaleImage(GL_LUMINANCE, 2, 1, GL_SHORT, s, 3, 1, GL_BYTE, sb, MSG_RET, nullptr), 0);
  // The middle value is -3.5 and becomes -3; rounding down would give -4.
  EXPECT_EQ(std::vector<int>(sb, sb + 3), (std::vector<int>{-7, -3, 0}));
  const float big[1] = {300.0f};
  ASSERT_EQ(JIX_gluScaleImage(GL_LUMINANCE, 1, 1, GL_FLOAT, big, 1, 1, GL_UNSIGNED_BYTE, &b, MSG_RET, nullptr), 0);
  // 300 is 0x12C, so the stored byte is 0x2C, or 44, and not a clamped 255.
  EXPECT_EQ(b, 300 & 0xFF);
}

TEST(MesaScaleImage, ErrorCodesComeInOrder) {
  const uint8_t in[1] = {1};
  uint8_t out[1] = {0};
  struct Case {
    unsigned int format, type_in, type_out;
    int code;
  };
  // The first row has a bad format and two bad types, and the format's code 100900 wins. With a
  // valid format, a bad input or output type gives 1280. The last row shows the lowest accepted
  // format and type, one above the rejected values.
  const Case cases[] = {
      {GL_RGBA + 100, 0, 0, 100900},         {GL_COLOR_INDEX - 1, GL_FLOAT, GL_FLOAT, 100900},
      {GL_RGB, GL_FLOAT + 1, 0, 1280},       {GL_RGB, GL_BYTE - 1, GL_FLOAT, 1280},
      {GL_RGB, GL_FLOAT, GL_DOUBLE, 1280},   {GL_LUMINANCE_ALPHA + 1, GL_FLOAT, GL_FLOAT, 100900},
      {GL_COLOR_INDEX, GL_BYTE, GL_BYTE, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JIX_gluScaleImage(c.format, 1, 1, c.type_in, in, 1, 1, c.type_out, out, MSG_RET, nullptr), c.code)
        << c.format << " " << c.type_in << " " << c.type_out;
}

}  // namespace
