// The metafile player: a metafile made by the writer in memory, played onto
// a recording printer context, gives each drawing call at the place the
// window extent and the output rectangle make of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dgdevices/metafile/gr_wmf_emf.hpp"
#include "dgdevices/printer_recording.hpp"
#include "ograph/dest/window/win_vector.hpp"

namespace {

namespace emf = jix::emf;
using jixtest::ContextLog;
using jixtest::RecordingContext;

uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A metafile of 100 x 50 logical units with one of each record kind the
// writer makes, and the objects it used.
std::vector<uint8_t> sample_metafile() {
  emf::Metafile mf;
  EXPECT_TRUE(mf.create("", 2646, 1323, 100, 50, "JIX", ""));
  mf.set_map_mode(emf::kMapAnisotropic);
  mf.set_window_ext(100, 50);
  mf.set_viewport_ext(100, 50);
  // A clipped red dot.
  mf.save_dc();
  mf.intersect_clip_rect(10, 5, 60, 30);
  const emf::Object red = emf::create_solid_brush(0x0000FF);
  const emf::Object old_brush = mf.select(red);
  const emf::Object old_pen = mf.select(emf::kNullPen);
  mf.ellipse(10, 10, 21, 21);
  mf.select(old_pen);
  mf.select(old_brush);
  mf.restore_dc();
  // A dashed green line, square ends.
  const emf::Object dashed = emf::create_ext_pen(emf::kPenGeometric | emf::kPenEndcapSquare | emf::kPenUserStyle, 1,
                                                 0x00FF00, jix::emf_pen_style(0x00FF, 1));
  mf.select(dashed);
  mf.polyline16({{0, 0}, {50, 0}, {50, 25}});
  // Text turned a quarter about its own position (30, 20).
  emf::LogFont lf;
  lf.height = 12;
  lf.weight = 700;
  lf.italic = 1;
  lf.face = "Helvetica";
  const emf::Object font = emf::create_font(lf);
  mf.select(font);
  mf.set_text_color(0xFF0000);
  mf.set_bk_mode(emf::kBkTransparent);
  mf.set_text_align(emf::kAlignBaseline);
  mf.set_graphics_mode(emf::kGraphicsAdvanced);
  const float turn[6] = {0, -1, 1, 0, 10, 50};
  mf.set_world_transform(turn);
  mf.text_out({30, 20}, "Hi", {6, 6}, 12, 3);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  mf.set_world_transform(identity);
  mf.set_graphics_mode(emf::kGraphicsCompatible);
  // A 2 x 2 bitmap, rows bottom up: red, green below blue, white.
  emf::Dib dib;
  dib.width = dib.height = 2;
  dib.bits = 24;
  dib.rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  mf.stretch_dibits({70, 30}, 20, 10, 2, 2, dib, emf::kSrcCopy);
  // A filled rectangle of the area 0 <= x < 10, 0 <= y < 5.
  mf.fill_rect(0, 0, 10, 5, red);
  mf.set_pixel({99, 49}, 0x123456);
  mf.select(emf::kBlackPen);
  mf.select(emf::kWhiteBrush);
  mf.select(emf::kSystemFont);
  for (emf::Object o : {red, dashed, font}) {
    mf.forget(o);
    emf::delete_object(o);
  }
  EXPECT_TRUE(mf.close());
  return mf.bytes();
}

TEST(MetafilePlayer, EveryRecordKindLandsScaledOnTheContext) {
  const std::vector<uint8_t> bytes = sample_metafile();
  ContextLog log;
  RecordingContext dc(log);
  ASSERT_TRUE(emf::play(bytes, dc, JIX_PRINTER_RECT{0, 0, 200, 100}));
  const std::vector<std::string> expected = {
      "clip 20,10-120,60",
      "ellipse 20,20-40,40 c0000FF",
      "clip none",
      "stroke 0,0 100,0 100,50 c00FF00 w2 square dashes 16 16",
      "text 60,40 'Hi' Helvetica 12 w700 italic [0 -2 2 0] cFF0000",
      "image 140,60 40x20",
      "fill 0,0 20,0 20,10 0,10 c0000FF",
      "pixel 198,98 c123456",
      "clip none",
  };
  EXPECT_EQ(log.calls, expected);
  ASSERT_EQ(log.images.size(), 1u);
  const std::vector<uint32_t> top_down = {0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00};
  EXPECT_EQ(log.images[0].pixels, top_down);
}

TEST(MetafilePlayer, TheOutputRectangleOffsetsAndStretchesEachAxis) {
  const std::vector<uint8_t> bytes = sample_metafile();
  ContextLog log;
  RecordingContext dc(log);
  ASSERT_TRUE(emf::play(bytes, dc, JIX_PRINTER_RECT{1000, 500, 1100, 600}));
  // One logical unit is one pixel across and two down.
  EXPECT_EQ(log.calls.at(0), "clip 1010,510-1060,560");
  EXPECT_EQ(log.calls.at(5), "image 1070,560 20x20");
}

TEST(MetafilePlayer, DamagedMetafilesStopWithoutReadingPastTheirEnd) {
  const std::vector<uint8_t> good = sample_metafile();
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only half there", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
  std::vector<uint8_t> cut(good.begin(), good.end() - 30);
  cases.push_back({"cut inside a record", cut});
  std::vector<uint8_t> wrong = good;
  wrong[40] ^= 0xFF;  // the signature
  cases.push_back({"no signature", wrong});
  // The first polyline's point count made huge.
  std::vector<uint8_t> huge = good;
  for (size_t at = u32(good, 4); at + 8 <= good.size(); at += u32(good, at + 4)) {
    if (u32(good, at) == emf::kPolyline16) {
      huge[at + 24] = huge[at + 25] = huge[at + 26] = huge[at + 27] = 0xFF;
      break;
    }
  }
  cases.push_back({"point count past the record", huge});
  for (const Case &c : cases) {
    ContextLog log;
    RecordingContext dc(log);
    EXPECT_FALSE(emf::play(c.bytes, dc, JIX_PRINTER_RECT{0, 0, 200, 100})) << c.what;
  }
}

}  // namespace
