// The bitmap-button painter on Qt's offscreen platform, by its pixels: the
// transparency rules of the bitmap, where the bitmap goes, the frame of a
// FLAT button, the greyed face of a disabled one, and the face a realized
// bitmap button gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_bitmap_button.hpp"
#include "windows/layer/winsys.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtBitmapButton);

constexpr QRgb kBackground = 0xFF102030;
constexpr std::uint32_t kKey = 0xFF00FF, kInk = 0x00FF00;

// A bitmap of its own pixels (0xAARRGGBB; alpha given only for 32 bits).
struct Bitmap {
  std::vector<std::uint32_t> pixels;
  WIDGET_BITMAP b{};
  Bitmap(int width, int height, int bits, std::vector<std::uint32_t> p) : pixels(std::move(p)) {
    b.width = width;
    b.height = height;
    b.bits = bits;
    b.pixels = pixels.data();
  }
};

// 3 × 2: the key colour at (0, 0) and (2, 1), ink elsewhere.
Bitmap keyed(int bits) {
  constexpr std::uint32_t a = 0xFF000000u;  // opaque
  return Bitmap(3, 2, bits, {a | kKey, a | kInk, a | kInk, a | kInk, a | kInk, a | kKey});
}

QImage canvas(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kBackground);
  return image;
}

QRgb rgb(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The box of the pixels of one colour, (-1, -1) when none has it.
QRect box_of(const QImage &image, std::uint32_t colour) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (rgb(image, x, y) == colour) r = r.united(QRect(x, y, 1, 1));
  return r.isNull() ? QRect(-1, -1, 0, 0) : r;
}

class QtBitmapButton : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(code_of("b0 = widget_base() & widget_control, b0, /realize"), 0);  // the application object
  }
  static QImage paint(const BitmapButtonFace &face, int width = 20, int height = 12, bool styled = true) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    DrawThemedBitmapButton(p, styled ? QApplication::style() : nullptr, image.rect(), face);
    return image;
  }
};

TEST_F(QtBitmapButton, TheBitmapsTransparencyRules) {
  Bitmap plain = keyed(24), alpha = keyed(32);
  alpha.pixels[1] = 0x00000000u | kInk;  // fully transparent ink
  const struct {
    const char *name;
    const WIDGET_BITMAP *bitmap;
    bool mask;
    QRgb at00, at10, at21;
  } cases[] = {
      {"copied", &plain.b, false, kKey, kInk, kKey},
      {"the top-left colour left out", &plain.b, true, kBackground & 0xFFFFFF, kInk, kBackground & 0xFFFFFF},
      // Its own alpha decides; MASK then counts for nothing.
      {"32 bits: blended by alpha", &alpha.b, true, kKey, kBackground & 0xFFFFFF, kKey},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = canvas(5, 4);
    {
      QPainter p(&image);
      DrawButtonBitmap(c.bitmap, c.mask, p, 1, 1, 3, 2);
    }
    EXPECT_EQ(rgb(image, 1, 1), c.at00);
    EXPECT_EQ(rgb(image, 2, 1), c.at10);
    EXPECT_EQ(rgb(image, 3, 2), c.at21);
    EXPECT_EQ(rgb(image, 0, 0), kBackground & 0xFFFFFF);  // nothing outside
    EXPECT_EQ(rgb(image, 4, 3), kBackground & 0xFFFFFF);
  }
}

TEST_F(QtBitmapButton, WhereTheBitmapGoes) {
  Bitmap ink(4, 2, 24, std::vector<std::uint32_t>(8, 0xFF000000u | kInk));
  const struct {
    const char *name;
    int alignment;
    bool toolbar, pressed, flat;
    QPoint at;
  } cases[] = {
      {"left", 1, false, false, false, {2, 5}},
      {"right", 3, false, false, false, {20 - 4 - 2, 5}},
      {"centred", 0, false, false, false, {(20 - 4 + 3) / 2 - 1, 5}},
      {"pressed moves it", 0, false, true, false, {(20 - 4 + 3) / 2, 6}},
      {"pressed flat does not", 1, false, true, true, {2, 5}},
      {"a toolbar centres it", 1, true, true, false, {(20 - 4) / 2, 5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BitmapButtonFace face;
    face.bitmap = &ink.b;
    face.alignment = c.alignment;
    face.toolbar = c.toolbar;
    face.pressed = c.pressed;
    face.flat = c.flat;
    EXPECT_EQ(box_of(paint(face), kInk), QRect(c.at, QSize(4, 2)));
  }
}

TEST_F(QtBitmapButton, AFlatButtonShowsNoFrameUntilHotOrPressed) {
  Bitmap ink(2, 2, 24, std::vector<std::uint32_t>(4, 0xFF000000u | kInk));
  const auto untouched = [](const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (rgb(image, x, y) != kInk && rgb(image, x, y) != (kBackground & 0xFFFFFF)) return false;
    return true;
  };
  const struct {
    const char *name;
    bool flat, hot, pressed, toolbar, styled;
    bool frame;
  } cases[] = {
      {"flat", true, false, false, false, true, false},
      {"flat in a toolbar", true, false, false, true, true, false},
      {"flat and hot", true, true, false, false, true, true},
      {"flat and pressed", true, false, true, false, true, true},
      {"framed", false, false, false, false, true, true},
      {"framed in a toolbar", false, false, false, true, true, true},
      {"framed without a style", false, false, false, false, false, true},
      {"flat without a style", true, false, false, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BitmapButtonFace face;
    face.bitmap = &ink.b;
    face.flat = c.flat;
    face.hot = c.hot;
    face.pressed = c.pressed;
    face.toolbar = c.toolbar;
    EXPECT_EQ(!untouched(paint(face, 24, 16, c.styled)), c.frame);
  }
}

TEST_F(QtBitmapButton, ADisabledButtonShowsItsInsensitiveBitmapOrTheNormalOneGreyed) {
  Bitmap ink(2, 2, 24, std::vector<std::uint32_t>(4, 0xFF000000u | kInk));
  Bitmap grey(2, 2, 24, std::vector<std::uint32_t>(4, 0xFF000000u | 0xC0C0C0));
  BitmapButtonFace face;
  face.bitmap = &ink.b;
  face.flat = true;  // no frame: only the bitmap's pixels change
  face.alignment = 1;
  face.disabled = true;
  face.insensitive = &grey.b;
  EXPECT_EQ(box_of(paint(face), 0xC0C0C0), QRect(2, 5, 2, 2));
  EXPECT_EQ(box_of(paint(face), kInk).x(), -1);
  face.insensitive = nullptr;
  const std::uint32_t greyed = (~kInk & 0xFFFFFF) ^ 0x404040;
  const QImage image = paint(face);
  EXPECT_EQ(box_of(image, greyed), QRect(2, 5, 2, 2));
  EXPECT_EQ(rgb(image, 1, 5), kBackground & 0xFFFFFF);  // only the bitmap's area
}

TEST_F(QtBitmapButton, ARealizedBitmapButtonsFace) {
  // A 24-bit BYTE image: red at the first pixel of the array (the bottom
  // left), green elsewhere; a bitmap button masks unless told otherwise.
  ASSERT_EQ(code_of("img = bytarr(4, 3, 3) & img[*, *, 1] = 255 & img[0, 0, 1] = 0 & img[0, 0, 0] = 255 & "
                    "b = widget_base(/toolbar_buttons, /row) & x = widget_button(b, value=img, /flat, mask=0) & "
                    "y = widget_button(b, value=img) & widget_control, b, /realize"),
            0);
  const auto face_of = [this](const char *var, BitmapButtonFace *face) {
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + var)));
    return w && JIX_WinBitmapButtonFace(w->top_window, false, false, face);
  };
  BitmapButtonFace face;
  ASSERT_TRUE(face_of("x", &face));
  EXPECT_TRUE(face.flat);
  EXPECT_TRUE(face.toolbar);
  EXPECT_FALSE(face.mask);
  ASSERT_NE(face.bitmap, nullptr);
  EXPECT_EQ(face.bitmap->width, 4);
  EXPECT_EQ(face.bitmap->height, 3);
  // Centred in the toolbar base: (10, 6) to (13, 8), the red pixel at the
  // bottom left.
  QImage image = paint(face, 24, 15);
  EXPECT_EQ(box_of(image, 0x00FF00), QRect(10, 6, 4, 3));
  EXPECT_EQ(box_of(image, 0xFF0000), QRect(10, 8, 1, 1));
  // Masked: the top-left colour, green, is left out.
  ASSERT_TRUE(face_of("y", &face));
  EXPECT_TRUE(face.mask);
  EXPECT_FALSE(face.flat);
  image = paint(face, 24, 15);
  EXPECT_EQ(box_of(image, 0x00FF00).x(), -1);
  EXPECT_EQ(box_of(image, 0xFF0000), QRect(10, 8, 1, 1));
  EXPECT_FALSE(JIX_WinBitmapButtonFace(ws::kNoWindow, false, false, &face));
}

}  // namespace
