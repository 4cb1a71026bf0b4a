// Images and the cursor seen by a recording device of the screen device's
// sizes (640 x 512, 40 units to the centimetre): the strides of true-colour
// images, what TV, TVSCL and TVRD hand to the pixels slot (position, size,
// transfer record, data), the cursor codes of TVCRS and CURSOR, and the
// centring of one-bit bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/raster/tv.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"

namespace {

using Transfer = jixtest::RecordedTransfer;

jixtest::Recording &rec() { return jixtest::recording(); }

// The screen device's sizes; it reads pixels back in bytes or words.
jixtest::RecorderOptions recorder_options() {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(640, 512, 6, 9, 40,
                                                         jixtest::kRecordDraw | jixtest::kRecordErase |
                                                             jixtest::kRecordLeave | jixtest::kRecordPixels |
                                                             jixtest::kRecordCursor);
  o.flags = JIX_D_READ_PIXELS | JIX_D_KEEP_POINTER | JIX_D_WORD_PIXELS;
  return o;
}

JIX_DEVICE &recorder() { return jixtest::recorder_record("TVREC"); }

class TvTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("TVREC", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("TVREC", MSG_RET));
    rec() = jixtest::Recording{};
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  // The one transfer a statement makes.
  static Transfer transfer(const std::string &statement) {
    rec().transfers.clear();
    const std::string out = run(statement.c_str());
    EXPECT_EQ(rec().transfers.size(), 1u) << statement << "\n" << out;
    return rec().transfers.empty() ? Transfer{} : rec().transfers.back();
  }
  // The cursor codes a statement sends.
  static std::vector<int> codes(const std::string &statement) {
    rec().cursor_codes.clear();
    run(statement.c_str());
    return rec().cursor_codes;
  }
};

// Where a transfer went and how its data lies.
std::string geometry(const Transfer &t) {
  return std::string(t.write ? "write" : "read") + " at " + std::to_string(t.x) + "," + std::to_string(t.y) + " " +
         std::to_string(t.width) + "x" + std::to_string(t.height) + " distance " + std::to_string(t.tv.true_) +
         " strides " + std::to_string(t.tv.pixel_stride) + "," + std::to_string(t.tv.line_stride) + " words " +
         std::to_string(t.tv.words);
}

// A temporary array of the dimensions (freed by the Call).
JIX_VPTR image(jixtest::Call &call, std::vector<JIX_MEMINT> dims) {
  JIX_VPTR v = nullptr;
  JIX_MakeTempArray(JIX_TYP_BYTE, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_ZERO, &v);
  return call.own(v);
}

TEST_F(TvTest, ColorStrides) {
  struct Case {
    std::vector<JIX_MEMINT> dims;
    JIX_LONG interleave;
    int width, height, distance, pixel_stride, line_stride;
  };
  const Case cases[] = {
      {{3, 4, 2}, 1, 4, 2, 1, 3, 12},
      {{4, 3, 2}, 2, 4, 2, 4, 1, 12},
      {{4, 2, 3}, 3, 4, 2, 8, 1, 4},
      // One channel: the dimensions other than 1 are the width and height.
      {{1, 5, 7}, 0, 5, 7, 0, 1, 5},
      {{5, 1, 7}, 0, 5, 7, 0, 1, 5},
      {{3, 4, 2}, 0, 3, 4, 0, 1, 3},
      {{5, 7}, 0, 5, 7, 0, 1, 5},
      {{6}, 0, 6, 1, 0, 1, 6},
      // A one-row true-colour image has lost its last dimension.
      {{3, 4}, 1, 4, 1, 1, 3, 12},
      {{4, 3}, 2, 4, 1, 4, 1, 12},
      {{3}, 1, 1, 1, 1, 3, 3},
  };
  for (const Case &c : cases) {
    jixtest::Call call;
    JIX_GR_TV_ATTR tv{};
    tv.true_ = c.interleave;
    int w = -1;
    int h = -1;
    JIX_setup_color_stride(image(call, c.dims), &tv, &w, &h);
    const std::string label = "dims " + std::to_string(c.dims.size()) + " first " + std::to_string(c.dims[0]) +
                              " true " + std::to_string(c.interleave);
    EXPECT_EQ(w, c.width) << label;
    EXPECT_EQ(h, c.height) << label;
    EXPECT_EQ(tv.true_, c.distance) << label;
    EXPECT_EQ(tv.pixel_stride, c.pixel_stride) << label;
    EXPECT_EQ(tv.line_stride, c.line_stride) << label;
  }
}

TEST_F(TvTest, ColorStrideErrors) {
  struct Case {
    std::vector<JIX_MEMINT> dims;
    JIX_LONG interleave;
    int code;
  };
  const Case cases[] = {
      {{3, 4, 2}, 3, JIX_M_TOOFEWELTS},  // channel dimension 2
      {{4, 2, 2}, 2, JIX_M_TOOFEWELTS},        {{2, 5}, 1, JIX_M_TOOFEWELTS},
      {{4, 4}, 3, JIX_M_TOOFEWELTS},  // a missing dimension counts as 1
      {{3, 4, 2, 2}, 1, JIX_M_ARRAY_MUSTBEND}, {{3, 4, 2}, 4, JIX_M_BADARGVAL},
      {{3, 4, 2}, -1, JIX_M_BADARGVAL},        {{3, 4}, 7, JIX_M_BADARGVAL},
  };
  for (const Case &c : cases) {
    jixtest::Call call;
    JIX_VPTR v = image(call, c.dims);
    JIX_GR_TV_ATTR tv{};
    tv.true_ = c.interleave;
    int w = 0;
    int h = 0;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_setup_color_stride(v, &tv, &w, &h); }), c.code)
        << "first " << c.dims[0] << " true " << c.interleave;
  }
}

TEST_F(TvTest, TrueColourTransfer) {
  const Transfer t = transfer("tv, bindgen(3, 4, 2), true=1");
  EXPECT_EQ(geometry(t), "write at 0,0 4x2 distance 1 strides 3,12 words 1");
  EXPECT_EQ(t.tv.temporary, 1);  // an expression's value
  std::vector<int> expect(24);
  for (int i = 0; i < 24; ++i) expect[i] = i;
  EXPECT_EQ(t.data, expect);
  EXPECT_EQ(transfer("b = bytarr(1, 5, 7) & tv, b").tv.temporary, 0);  // the variable itself
  const Transfer b = transfer("tv, b");
  EXPECT_EQ(b.width, 5);
  EXPECT_EQ(b.height, 7);
  EXPECT_EQ(b.tv.true_, 0);
  // A conversion to BYTE is the routine's own temporary.
  EXPECT_EQ(transfer("f = fltarr(2, 2) & tv, f").tv.temporary, 1);
}

TEST_F(TvTest, RecordFields) {
  run("!p.channel = 2 & !order = 1");
  Transfer t = transfer("tv, bytarr(2, 2)");
  EXPECT_EQ(t.tv.channel, 2);
  EXPECT_EQ(t.tv.order, 1);
  t = transfer("tv, bytarr(2, 2), channel=3, order=0");
  EXPECT_EQ(t.tv.channel, 3);
  EXPECT_EQ(t.tv.order, 0);
  // The fourth argument is the channel.
  t = transfer("tv, bytarr(2, 2), 7, 8, 1, channel=3");
  EXPECT_EQ(t.tv.channel, 1);
  EXPECT_EQ(t.x, 7);
  EXPECT_EQ(t.y, 8);
  run("!p.channel = 0 & !order = 0");
  t = transfer("tv, [[-1, 2], [300, 4]], /words");
  EXPECT_EQ(t.tv.words, 2);
  EXPECT_EQ(t.data, (std::vector<int>{-1, 2, 300, 4}));
  // Without XSIZE and YSIZE the record has the visible size.
  t = transfer("tv, bytarr(2, 2), 1, 1");
  EXPECT_EQ(t.tv.xsize_given, 0);
  EXPECT_EQ(t.tv.xsize, 640);
  EXPECT_EQ(t.tv.ysize, 512);
  t = transfer("tv, bytarr(2, 2), 1, 1, xsize=30");
  EXPECT_EQ(t.tv.xsize_given, 1);
  EXPECT_EQ(t.tv.ysize_given, 0);
  EXPECT_EQ(t.tv.xsize, 30);
  EXPECT_EQ(t.tv.ysize, 512);
}

TEST_F(TvTest, Placement) {
  struct Case {
    JIX_LONG flags;
    const char *statement;
    int x, y, xsize, ysize;
  };
  run("!x.s = [0.1, 0.01] & !y.s = [0.2, 0.02]");
  const Case cases[] = {
      // By index: 6 columns of 100 x 50 on 640 x 512, from the top left.
      {0, "tv, bytarr(100, 50), 5", 500, 462, 100, 50},
      {0, "tv, bytarr(100, 50), 6", 0, 412, 100, 50},
      {0, "tv, bytarr(100, 50), 0", 0, 462, 100, 50},
      // The image size, not XSIZE, on a device without scalable pixels.
      {0, "tv, bytarr(100, 50), 5, xsize=200, ysize=100", 500, 462, 100, 50},
      // Scalable pixels keep XSIZE and YSIZE: 3 columns of 200 x 100.
      {JIX_D_SCALABLE_PIXELS, "tv, bytarr(100, 50), 5, xsize=200, ysize=100", 400, 312, 200, 100},
      // An image wider than the area: no columns, the origin.
      {0, "tv, bytarr(700, 5), 3", 0, 0, 700, 5},
      // Positions and sizes in device units, centimetres, inches, normal,
      // device and data coordinates.
      {0, "tv, [1b], 10.9, 20.2", 10, 20, 640, 512},
      {0, "tv, [1b], 2, 3, /centimeters", 80, 120, 640, 512},
      {0, "tv, [1b], 1, 2, /inches", 101, 203, 640, 512},
      {0, "tv, [1b], 1, 1, /centimeters, xsize=2, ysize=0.5", 40, 40, 80, 20},
      {0, "tv, [1b], 0.5, 0.25, /normal", 320, 128, 640, 512},
      {0, "tv, [1b], 12.7, 3.2, /device", 12, 3, 640, 512},
      // Data: normal 0.2 and 0.4; a size less the image of the origin
      // (normal 0.3 - 0.1 across, 0.4 - 0.2 up).
      {0, "tv, [1b], 10, 10, /data, xsize=20, ysize=10", 128, 205, 128, 103},
      // NORMAL wins over DEVICE; units do not apply to coordinates.
      {0, "tv, [1b], 0.5, 0.5, /normal, /device, /inches", 320, 256, 640, 512},
  };
  for (const Case &c : cases) {
    recorder().flags = JIX_D_READ_PIXELS | c.flags;
    const Transfer t = transfer(c.statement);
    EXPECT_EQ(t.x, c.x) << c.statement;
    EXPECT_EQ(t.y, c.y) << c.statement;
    EXPECT_EQ(t.tv.xsize, c.xsize) << c.statement;
    EXPECT_EQ(t.tv.ysize, c.ysize) << c.statement;
  }
}

TEST_F(TvTest, TvsclRange) {
  struct Case {
    JIX_LONG table_size;
    const char *statement;
    int top;
  };
  const Case cases[] = {
      {9, "tvscl, findgen(20)", 8},
      {9, "tvscl, findgen(20), top=100", 100},
      {256, "tvscl, findgen(300)", 255},
      {1000, "tvscl, findgen(300)", 255},  // capped at a byte
      {2, "tvscl, findgen(300)", 255},     // too small a table: the full range
      {9, "tvscl, findgen(20), top=400", 255},
  };
  for (const Case &c : cases) {
    recorder().table_size = c.table_size;
    const Transfer t = transfer(c.statement);
    ASSERT_FALSE(t.data.empty()) << c.statement;
    EXPECT_EQ(t.data.front(), 0) << c.statement;
    EXPECT_EQ(t.data.back(), c.top) << c.statement;
    for (size_t i = 1; i < t.data.size(); ++i) EXPECT_LE(t.data[i - 1], t.data[i]) << c.statement;
  }
  recorder().table_size = 256;
  // NaN takes no part in the range with NAN.
  const Transfer t = transfer("tvscl, [!values.f_nan, 0, 10], /nan");
  EXPECT_EQ(t.data, (std::vector<int>{0, 0, 255}));
}

TEST_F(TvTest, ReadTransfers) {
  run("x = tvrd(1, 2, 3, 4, true=2)");
  ASSERT_EQ(rec().transfers.size(), 1u);
  EXPECT_EQ(geometry(rec().transfers.back()), "read at 1,2 3x4 distance 3 strides 1,9 words 1");
  EXPECT_EQ(run("help, x"), "X               BYTE      = Array[3, 3, 4]\n");
  // What the device read is the result.
  EXPECT_EQ(run("print, x[0:3]"), "   1   2   3   4\n");
  // The whole area by default, the fifth argument the channel.
  run("y = tvrd(0, 0, 2, 1, 3, /order)");
  EXPECT_EQ(rec().transfers.back().tv.channel, 3);
  EXPECT_EQ(rec().transfers.back().tv.order, 1);
  EXPECT_EQ(run("help, tvrd()"), "<Expression>    BYTE      = Array[640, 512]\n");
  EXPECT_EQ(run("help, tvrd(600, 500)"), "<Expression>    BYTE      = Array[40, 12]\n");
  EXPECT_EQ(run("print, tvrd(0, 0, 3, 1, /words)"), "       0      -1      -2\n");
  const char *refused[] = {"x = tvrd(10, 10, 631, 10)", "x = tvrd(0, -1, 5, 5)", "x = tvrd(0, 0, 5, -5)",
                           "x = tvrd(640, 0)"};
  for (const char *s : refused) {
    run(s);
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL) << s;
  }
  recorder().flags = 0;
  run("x = tvrd()");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_TV_CNTREAD);
  run("x = 0 & tv, bytarr(2, 2), /words");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_NO_WORDS);
}

TEST_F(TvTest, TvcrsCodes) {
  struct Case {
    JIX_LONG flags;
    const char *statement;
    int code;
  };
  const Case cases[] = {
      {JIX_D_KEEP_POINTER, "tvcrs", 9},
      {JIX_D_KEEP_POINTER, "tvcrs, 0", 9},
      {JIX_D_KEEP_POINTER, "tvcrs, /hide_cursor", 4},
      {JIX_D_KEEP_POINTER, "tvcrs, 1", 5},
      {JIX_D_KEEP_POINTER, "tvcrs, 1, /hide_cursor", 5},
      {0, "tvcrs", 4},
      {0, "tvcrs, 0", 4},
  };
  for (const Case &c : cases) {
    recorder().flags = c.flags;
    EXPECT_EQ(codes(c.statement), std::vector<int>{c.code}) << c.statement;
  }
  // Two arguments move the pointer there.
  EXPECT_EQ(codes("tvcrs, 100, 200"), std::vector<int>{1});
  EXPECT_EQ(jix::gr_mouse().x, 100);
  EXPECT_EQ(jix::gr_mouse().y, 200);
  codes("tvcrs, 0.5, 0.25, /normal");
  EXPECT_EQ(jix::gr_mouse().x, 320);
  EXPECT_EQ(jix::gr_mouse().y, 128);
}

TEST_F(TvTest, CursorWaitCodes) {
  struct Case {
    const char *statement;
    int code;
  };
  const Case cases[] = {
      {"cursor, x, y", 3},
      {"cursor, x, y, 0", 2},
      {"cursor, x, y, 1", 3},
      {"cursor, x, y, 2", 6},
      {"cursor, x, y, 3", 8},
      {"cursor, x, y, 4", 7},
      {"cursor, x, y, 9", 3},
      {"cursor, x, y, -1", 3},
      {"cursor, x, y, /nowait", 2},
      {"cursor, x, y, /change", 6},
      {"cursor, x, y, /down", 8},
      {"cursor, x, y, /up", 7},
      {"cursor, x, y, /wait", 3},
      {"cursor, x, y, 3, /nowait", 2},
      {"tvrdc, x, y, 3", 8},
      // Several wait keywords: the first of CHANGE, DOWN, NOWAIT, UP, WAIT.
      {"cursor, x, y, /wait, /down", 8},
  };
  for (const Case &c : cases) EXPECT_EQ(codes(c.statement), std::vector<int>{c.code}) << c.statement;
}

TEST_F(TvTest, CursorPosition) {
  rec().mouse_reply = JIX_MOUSE{160, 128, 4, 77};
  codes("!err = 0 & cursor, x, y, /device, /nowait");
  EXPECT_EQ(run("print, !err, !mouse.button"), "           4           4\n");
  EXPECT_EQ(run("help, x, y"),
            "X               LONG      =          160\n"
            "Y               LONG      =          128\n");
  codes("cursor, x, y, /normal, /nowait");
  EXPECT_EQ(run("help, x, y"),
            "X               DOUBLE    =       0.25000000\n"
            "Y               DOUBLE    =       0.25000000\n");
  // Data: through !X.S and !Y.S.
  run("!x.s = [0.125, 0.0625] & !y.s = [0.0, 0.5]");
  codes("cursor, x, y, /nowait");
  EXPECT_EQ(run("print, x, y"), "       2.0000000      0.50000000\n");
  rec().mouse_reply = JIX_MOUSE{-1, -1, 0, 78};
  codes("cursor, x, y, /device, /nowait");
  EXPECT_EQ(run("print, x, y, !err"), "          -1          -1           0\n");
}

TEST_F(TvTest, MissingSlots) {
  recorder().cursor = nullptr;
  recorder().pixels = nullptr;
  const char *statements[] = {"tvcrs, 1", "cursor, x, y, /nowait", "tv, bytarr(2, 2)", "tvscl, findgen(2, 2)",
                              "x = tvrd()"};
  for (const char *s : statements) {
    run("message, /reset");
    run(s);
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_NOROUTINE) << s;
  }
}

// The bit of a packed one-bit bitmap.
bool bit(const std::vector<UCHAR> &bits, JIX_MEMINT i) { return (bits[i >> 3] >> (7 - (i & 7))) & 1; }

TEST(BitmapCenterCopy, PlacesTheSourceInTheMiddle) {
  struct Case {
    JIX_MEMINT sw, sh, dw, dh, x_offset, y_offset;
  };
  const Case cases[] = {
      {16, 16, 32, 32, 8, 8},
      {3, 5, 8, 8, 2, 1},
      {5, 3, 7, 4, 1, 0},
      {8, 8, 8, 8, 0, 0},
      // A source wider than the destination is cut at its edge.
      {20, 4, 16, 8, 0, 2},
  };
  for (const Case &c : cases) {
    std::vector<UCHAR> src(static_cast<size_t>((c.sw * c.sh + 7) / 8));
    for (JIX_MEMINT i = 0; i < c.sw * c.sh; ++i)
      if ((i % c.sw + 2 * (i / c.sw)) % 3 == 0) src[i >> 3] |= static_cast<UCHAR>(0x80 >> (i & 7));
    std::vector<UCHAR> dst(static_cast<size_t>((c.dw * c.dh + 7) / 8), 0xA5);
    const std::vector<UCHAR> before = dst;
    JIX_MEMINT xo = -1;
    JIX_MEMINT yo = -1;
    JIX_BitmapCenterCopy(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh, &xo, &yo);
    const std::string label = std::to_string(c.sw) + "x" + std::to_string(c.sh);
    EXPECT_EQ(xo, c.x_offset) << label;
    EXPECT_EQ(yo, c.y_offset) << label;
    for (JIX_MEMINT r = 0; r < c.dh; ++r) {
      for (JIX_MEMINT col = 0; col < c.dw; ++col) {
        const JIX_MEMINT d = r * c.dw + col;
        const JIX_MEMINT sc = col - xo;
        const JIX_MEMINT sr = r - yo;
        const bool inside = sc >= 0 && sc < c.sw && sr >= 0 && sr < c.sh;
        const bool want = inside ? bit(src, sr * c.sw + sc) : bit(before, d);
        EXPECT_EQ(bit(dst, d), want) << label << " at " << col << "," << r;
      }
    }
  }
  // The offsets are optional.
  std::vector<UCHAR> src(2, 0xFF);
  std::vector<UCHAR> dst(8, 0);
  JIX_BitmapCenterCopy(src.data(), 4, 4, dst.data(), 8, 8, nullptr, nullptr);
  EXPECT_EQ(dst, (std::vector<UCHAR>{0, 0, 0x3C, 0x3C, 0x3C, 0x3C, 0, 0}));
}

}  // namespace
