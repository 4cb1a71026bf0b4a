// The Z device seen through its picture and depth buffers: vectors against
// the software raster, depth testing, dashes carried across vectors, the
// graphics functions, erase, pixel transfers with their errors, DEVICE
// keywords, HELP and session reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dgdevices/z/gr_z.hpp"
#include "support/call.hpp"
#include "support/z_device.hpp"

namespace {

class ZTest : public jixtest::ZDeviceTest {
 protected:
  static JIX_Z_STATE &z() { return jix::z_state(); }
  static UCHAR px(int x, int y) { return z().pixels[y * jix::z_device().x_size + x]; }
  static int16_t depth(int x, int y) { return z().depth[y * jix::z_device().x_size + x]; }
  // The lit pixels of the picture's lower-left w x h corner, one string per row from the top.
  static std::vector<std::string> picture(int w, int h) {
    std::vector<std::string> rows;
    for (int y = h - 1; y >= 0; y--) {
      std::string r;
      for (int x = 0; x < w; x++) r += px(x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  static std::vector<UCHAR> bytes() {
    JIX_MEMINT n = static_cast<JIX_MEMINT>(jix::z_device().x_size) * jix::z_device().y_size * z().bytes_per_pixel;
    return {z().pixels, z().pixels + n};
  }
  static void line(int x0, int y0, float z0, int x1, int y1, float z1, JIX_LONG color, JIX_LONG style = 0) {
    JIX_GR_POINT a{}, b{};
    a.i.x = x0;
    a.i.y = y0;
    a.i.z = z0;
    b.i.x = x1;
    b.i.y = y1;
    b.i.z = z1;
    JIX_GR_ATTR attr{};
    attr.color = color;
    attr.linestyle = style;
    JIX_ZDraw(&a, &b, &attr);
  }
};

// The thin solid vectors of PLOTS light the pixels the software raster lights
// for the same ends.
TEST_F(ZTest, VectorsLightThePixelsOfTheRaster) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{0, 0, 9, 3}, {9, 3, 0, 0}, {2, 1, 4, 9}, {0, 5, 9, 5}, {3, 0, 3, 7}, {0, 0, 7, 7}, {8, 1, 1, 6}, {5, 5, 5, 5}};
  for (const Case &c : cases) {
    run("erase");
    std::string cmd = "plots, [" + std::to_string(c.x0) + ", " + std::to_string(c.x1) + "], [" + std::to_string(c.y0) +
                      ", " + std::to_string(c.y1) + "], /device, color=7";
    run(cmd.c_str());
    std::vector<UCHAR> raster_bytes(12 * 12, 0);
    JIX_RASTER r{};
    r.data = raster_bytes.data();
    r.width = r.height = r.bytes_per_line = 12;
    r.dash_scale = 1;
    r.flags = JIX_RASTER_BYTES;
    JIX_GR_POINT a{}, b{};
    a.i.x = c.x0;
    a.i.y = c.y0;
    b.i.x = c.x1;
    b.i.y = c.y1;
    JIX_GR_ATTR attr{};
    attr.color = 1;
    JIX_RasterDraw(&a, &b, &attr, &r);
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 12; x++)
        EXPECT_EQ(px(x, y) == 7, raster_bytes[y * 12 + x] != 0) << cmd << " at " << x << "," << y;
  }
}

TEST_F(ZTest, ExactSmallLines) {
  run("erase");
  run("plots, [0, 4], [0, 2], /device, color=1");
  EXPECT_EQ(picture(5, 3), (std::vector<std::string>{"...##", ".##..", "#...."}));
  // A vector running off the picture is clipped, not wrapped into other rows.
  run("erase");
  run("plots, [636, 645], [0, 0], /device, color=1");
  EXPECT_EQ(px(639, 0), 1);
  EXPECT_EQ(px(0, 1), 0);
  run("plots, [-20, -5], [-20, -5], /device, color=1");
}

// Without a fill of its own the device is filled in software through its
// vectors, and thick vectors are filled the same way.
TEST_F(ZTest, PolygonsAndThickLinesAreFilled) {
  run("erase");
  run("polyfill, [1, 5, 5, 1], [1, 1, 3, 3], /device, color=4");
  EXPECT_EQ(px(3, 2), 4);
  EXPECT_EQ(px(7, 2), 0);
  run("erase");
  run("plots, [2, 20], [10, 10], /device, color=6, thick=5");
  EXPECT_EQ(px(10, 9), 6);
  EXPECT_EQ(px(10, 11), 6);
  EXPECT_EQ(px(10, 15), 0);
}

TEST_F(ZTest, XorTwiceLeavesThePictureUnchanged) {
  run("erase, 3");
  run("plots, [10, 100, 50], [10, 30, 90], /device, color=1");
  std::vector<UCHAR> before = bytes();
  run("device, set_graphics_function=6");
  run("plots, [0, 200], [5, 60], /device, color='5A'x");
  EXPECT_NE(bytes(), before);
  run("plots, [0, 200], [5, 60], /device, color='5A'x");
  EXPECT_EQ(bytes(), before);
}

TEST_F(ZTest, DepthTiesDrawAndNearerHides) {
  line(0, 5, 0.5f, 20, 5, 0.5f, 3);
  line(10, 0, 0.5f, 10, 10, 0.5f, 4);  // same depth: drawn over
  EXPECT_EQ(px(10, 5), 4);
  line(0, 5, 0.25f, 20, 5, 0.25f, 9);  // farther: hidden everywhere the first lies
  EXPECT_EQ(px(3, 5), 3);
  EXPECT_EQ(px(10, 5), 4);
  EXPECT_EQ(depth(3, 5), static_cast<int16_t>(0.5f * 65530 - 32765));
  line(0, 7, 1.5f, 4, 7, -2.0f, 2);  // clamped to 1 .. 0
  EXPECT_EQ(depth(0, 7), 32765);
  EXPECT_EQ(depth(4, 7), -32765);
  EXPECT_EQ(depth(30, 30), -32765);
}

TEST_F(ZTest, DashesContinueAcrossVectors) {
  // The pattern is 24 pixels long and starts with the pen down.
  line(0, 0, 0, 29, 0, 0, 1, 4);
  std::vector<std::string> one = picture(30, 1);
  line(0, 2, 0, 17, 2, 0, 1, 4);  // 18 more pixels end the second period
  JIX_ZResetSession();
  line(0, 0, 0, 9, 0, 0, 1, 4);
  line(10, 0, 0, 29, 0, 0, 1, 4);  // continues the pattern of the first piece
  EXPECT_EQ(picture(30, 1), one);
  EXPECT_EQ(one[0].substr(0, 24), "#########...#...#...#...");
}

TEST_F(ZTest, EraseClearsToItsColourAndResetsDepth) {
  run("erase");
  EXPECT_NE(z().pixels, nullptr);
  EXPECT_EQ(bytes(), std::vector<UCHAR>(640 * 480, 0));
  line(0, 0, 1, 5, 0, 1, 2);
  run("erase, 9");
  EXPECT_EQ(bytes(), std::vector<UCHAR>(640 * 480, 9));
  EXPECT_EQ(depth(0, 0), -32765);
  run("device, set_write_mask='0F'x");
  run("erase, 'F0'x");
  EXPECT_EQ(px(1, 1), 0);
}

TEST_F(ZTest, ErasePerChannelAt24Bits) {
  run("device, set_pixel_depth=24");
  run("erase, '102030'x");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0x20, 0x10}));
  run("erase, 'FFFFFF'x, channel=2");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0xFF, 0x10}));
  run("device, set_write_mask='FFFF7F'x");
  run("erase, 0, channel=3");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0xFF, 0x00}));
  EXPECT_EQ(z().plain_store, 0);
  EXPECT_EQ(z().rgb_mask[0], 0x7F);  // the masks are restored after the channel write
  EXPECT_EQ(z().rgb_mask[1], 0xFF);
}

TEST_F(ZTest, PixelTransfersAndTheirErrors) {
  JIX_GR_TV_ATTR tv{};
  tv.words = 1;
  UCHAR in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
  JIX_ZPixels(in, 2, 3, 3, 2, 1, &tv);
  EXPECT_EQ(px(2, 3), 1);
  EXPECT_EQ(px(4, 4), 6);
  tv.order = 1;
  JIX_ZPixels(out, 2, 3, 3, 2, 0, &tv);
  EXPECT_EQ((std::vector<UCHAR>(out, out + 6)), (std::vector<UCHAR>{4, 5, 6, 1, 2, 3}));
  tv.order = 0;
  struct Err {
    int x, y, nx, ny, channel, words, depth_off, code;
  } errs[] = {
      {-1, 0, 1, 1, 0, 1, 0, JIX_M_BADARGVAL}, {638, 0, 3, 1, 0, 1, 0, JIX_M_BADARGVAL},
      {0, 478, 1, 3, 0, 1, 0, JIX_M_BADARGVAL}, {0, 0, 1, 1, 5, 1, 0, JIX_M_BADARGVAL},
      {0, 0, 1, 1, 1, 1, 0, JIX_M_Z_WORDS},     {0, 0, 1, 1, 0, 2, 0, JIX_M_Z_BYTES},
      {0, 0, 1, 1, 1, 2, 1, JIX_M_Z_NOTACTIVE},
  };
  for (const Err &e : errs) {
    z().depth_off = static_cast<UCHAR>(e.depth_off);
    tv.channel = e.channel;
    tv.words = e.words;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPixels(out, e.x, e.y, e.nx, e.ny, 0, &tv); }), e.code) << e.x << " " << e.channel;
  }
  z().depth_off = 0;
  int16_t zin[2] = {-5, 700}, zout[2] = {};
  tv.channel = 1;
  tv.words = 2;
  JIX_ZPixels(reinterpret_cast<UCHAR *>(zin), 0, 0, 2, 1, 1, &tv);
  JIX_ZPixels(reinterpret_cast<UCHAR *>(zout), 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(zout[1], 700);
}

TEST_F(ZTest, TrueColourTransfers) {
  run("device, set_pixel_depth=24");
  JIX_GR_TV_ATTR tv{};
  tv.words = 1;
  // 2 x 1 pixels in each interleave, read back in the same one.
  const UCHAR pixel[6] = {10, 20, 30, 90, 50, 40};  // r g b  r g b
  const UCHAR line_[6] = {10, 90, 20, 50, 30, 40};  // r r g g b b
  struct Case {
    int dist;
    const UCHAR *src;
  } cases[] = {{1, pixel}, {2, line_}};
  for (const Case &c : cases) {
    run("erase");
    tv.true_ = c.dist;
    UCHAR in[6], out[6] = {};
    std::copy(c.src, c.src + 6, in);
    JIX_ZPixels(in, 0, 0, 2, 1, 1, &tv);
    EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 6)), (std::vector<UCHAR>(pixel, pixel + 6))) << c.dist;
    JIX_ZPixels(out, 0, 0, 2, 1, 0, &tv);
    EXPECT_EQ((std::vector<UCHAR>(out, out + 6)), (std::vector<UCHAR>(c.src, c.src + 6))) << c.dist;
  }
  // One value per pixel reads back the brightest byte, or one channel.
  UCHAR one[2] = {};
  tv.true_ = 0;
  JIX_ZPixels(one, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(one[0], 30);
  EXPECT_EQ(one[1], 90);
  tv.channel = 2;
  JIX_ZPixels(one, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(one[1], 50);
  // An unexpected distance: a write is refused, a read gives zeros.
  tv.channel = 0;
  tv.true_ = 5;
  UCHAR odd[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPixels(odd, 0, 0, 2, 1, 1, &tv); }), JIX_M_INTERR);
  JIX_ZPixels(odd, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ((std::vector<UCHAR>(odd, odd + 6)), std::vector<UCHAR>(6, 0));
}

TEST_F(ZTest, ChannelMasksRefuseOtherChannels) {
  UCHAR save[7] = {};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZChannelMasks(4, save); }), JIX_M_INTERR);
  JIX_ZChannelMasks(1, save);
  EXPECT_EQ(z().rgb_mask[1], 0);
  EXPECT_EQ(z().rgb_mask_not[2], 0xFF);
  JIX_ZChannelMasks(0, save);
  EXPECT_EQ(z().rgb_mask[1], 0xFF);
  EXPECT_EQ(z().plain_store, 1);
}

TEST_F(ZTest, DeviceKeywords) {
  run("device, set_resolution=[1, 100]");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(jix::z_device().x_size, 640);
  run("device, set_resolution=[2, 2]");
  EXPECT_FLOAT_EQ(jix::z_device().aspect, 1.0f);
  EXPECT_NE(z().pixels, nullptr);  // a new size makes the buffers at once
  EXPECT_EQ(z().clip[2], 1);
  EXPECT_EQ(run("device, set_pixel_depth=24, get_pixel_depth=p & print, p, !d.n_colors"), "       8    16777216\n");
  EXPECT_EQ(z().bytes_per_pixel, 3);
  run("device, set_pixel_depth=16");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(run("device, set_graphics_function=0, get_graphics_function=f & print, f"), "           3\n");
  run("device, set_graphics_function=2");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(z().function, 0);
  run("device, z_buffering=0");
  EXPECT_EQ(z().depth, nullptr);
  EXPECT_EQ(jix::z_device().flags & JIX_D_DEPTH, 0);
  run("device, /close");
  EXPECT_EQ(z().pixels, nullptr);
  EXPECT_EQ(run("device, decomposed=0, get_decomposed=d, set_write_mask='FF00FF'x, get_write_mask=m & print, d, m"),
            "           0    16777215\n");
  EXPECT_EQ(z().rgb_mask[1], 0);
  JIX_ZResetSession();
  EXPECT_EQ(jix::z_device().x_size, 640);
  EXPECT_EQ(jix::z_device().flags & JIX_D_DEPTH, JIX_D_DEPTH);
  EXPECT_EQ(z().bytes_per_pixel, 1);
}

}  // namespace
