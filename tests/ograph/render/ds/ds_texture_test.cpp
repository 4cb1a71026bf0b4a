// The default texture slots: interleave conversion of hand-made line and
// plane interleaved texels (bytes and 16-bit elements, padded rows), which
// descriptors the texture record copies and which it refers to, who owns the
// texels afterwards, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ograph/render/ds/ds_texture.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

using Ctx = jixtest::DsContext;

class DsTexture : public jixtest::StatementTest {};

JIX_GR_TEXTURE descriptor(void *texels, int w, int h, int nc, int row_length, int interleave,
                          int type = JIX_TYP_BYTE) {
  JIX_GR_TEXTURE t{};
  t.texels = texels;
  t.width = w;
  t.height = h;
  t.channels = nc;
  t.row_length = row_length;
  t.interleave = interleave;
  t.type = type;
  t.tile_width = 7;  // carried along untouched
  return t;
}

// A 3 x 2 RGB image whose sample of channel c at (x, y) is 100c + 10y + x,
// pixel interleaved: what every conversion must give.
std::vector<UCHAR> expected_pixels() {
  std::vector<UCHAR> v;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) v.push_back(static_cast<UCHAR>(100 * c + 10 * y + x));
  return v;
}

// The same image line interleaved (rows R G B of row 0, then of row 1) and
// planar, each source row padded to `row` bytes with 0xEE.
std::vector<UCHAR> source(int mode, int row) {
  std::vector<UCHAR> v;
  auto put_row = [&](int c, int y) {
    for (int x = 0; x < 3; ++x) v.push_back(static_cast<UCHAR>(100 * c + 10 * y + x));
    for (int p = 3; p < row; ++p) v.push_back(0xEE);
  };
  if (mode == 1) {
    for (int y = 0; y < 2; ++y)
      for (int c = 0; c < 3; ++c) put_row(c, y);
  } else {
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < 2; ++y) put_row(c, y);
  }
  return v;
}

TEST_F(DsTexture, ConvertsLineAndPlaneInterleaveToPixels) {
  struct Case {
    int mode, src_row;
  } cases[] = {{1, 3}, {2, 3}, {1, 5}, {2, 4}};
  for (const Case &k : cases) {
    SCOPED_TRACE("mode " + std::to_string(k.mode) + " row " + std::to_string(k.src_row));
    std::vector<UCHAR> src = source(k.mode, k.src_row);
    std::vector<UCHAR> dst(2 * 10, 0x55);  // destination rows of 10 bytes: 9 used
    JIX_GR_TEXTURE s = descriptor(src.data(), 3, 2, 3, k.src_row, k.mode);
    JIX_GR_TEXTURE d = descriptor(dst.data(), 3, 2, 3, 10, 0);
    ASSERT_EQ(JIX_DSConvertInterleave(&s, &d, k.mode, MSG_RET, nullptr), 1);
    const std::vector<UCHAR> want = expected_pixels();
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(std::vector<UCHAR>(dst.begin() + 10 * y, dst.begin() + 10 * y + 9),
                std::vector<UCHAR>(want.begin() + 9 * y, want.begin() + 9 * y + 9));
      EXPECT_EQ(dst[10 * y + 9], 0x55);  // the row's padding is left alone
    }
  }
}

TEST_F(DsTexture, CopiesWholeElementsOfTheDataType) {
  // Two channels of 16-bit values, planar, 2 x 1.
  const int16_t src[] = {0x0102, 0x0304, -2, 0x7FFF};
  int16_t dst[4] = {};
  JIX_GR_TEXTURE s = descriptor(const_cast<int16_t *>(src), 2, 1, 2, 4, 2, JIX_TYP_INT);
  JIX_GR_TEXTURE d = descriptor(dst, 2, 1, 2, 8, 0, JIX_TYP_INT);
  ASSERT_EQ(JIX_DSConvertInterleave(&s, &d, 2, MSG_RET, nullptr), 1);
  EXPECT_EQ(dst[0], 0x0102);
  EXPECT_EQ(dst[1], -2);
  EXPECT_EQ(dst[2], 0x0304);
  EXPECT_EQ(dst[3], 0x7FFF);
}

TEST_F(DsTexture, ConversionRefusesDescriptorsThatDoNotMatch) {
  std::vector<UCHAR> src = source(1, 3), dst(18);
  const JIX_GR_TEXTURE s = descriptor(src.data(), 3, 2, 3, 3, 1);
  struct Case {
    const char *what;
    JIX_GR_TEXTURE src, dst;
  } cases[] = {
      {"width", s, descriptor(dst.data(), 2, 2, 3, 9, 0)},
      {"height", s, descriptor(dst.data(), 3, 1, 3, 9, 0)},
      {"channels", s, descriptor(dst.data(), 3, 2, 4, 12, 0)},
      {"type", s, descriptor(dst.data(), 3, 2, 3, 18, 0, JIX_TYP_INT)},
      {"no destination texels", s, descriptor(nullptr, 3, 2, 3, 9, 0)},
      {"no source texels", descriptor(nullptr, 3, 2, 3, 3, 1), descriptor(dst.data(), 3, 2, 3, 9, 0)},
      // Rows shorter than their elements would be read or written past.
      {"short destination rows", s, descriptor(dst.data(), 3, 2, 3, 8, 0)},
      {"short source rows", descriptor(src.data(), 3, 2, 3, 2, 1), descriptor(dst.data(), 3, 2, 3, 9, 0)},
  };
  for (Case &k : cases) {
    SCOPED_TRACE(k.what);
    JIX_ERRSTATE es{};
    EXPECT_EQ(JIX_DSConvertInterleave(&k.src, &k.dst, 1, MSG_SUPPRESS, &es), 0);
    EXPECT_EQ(es.code, JIX_M_INTERR);
    EXPECT_NE(std::string(es.msg).find("invalid parms"), std::string::npos) << es.msg;
  }
  // Another mode converts nothing and succeeds.
  std::vector<UCHAR> untouched(18, 9);
  JIX_GR_TEXTURE d = descriptor(untouched.data(), 3, 2, 3, 9, 0);
  JIX_GR_TEXTURE s0 = s;
  EXPECT_EQ(JIX_DSConvertInterleave(&s0, &d, 0, MSG_RET, nullptr), 1);
  EXPECT_EQ(untouched, std::vector<UCHAR>(18, 9));
}

TEST_F(DsTexture, RecordConvertsMultiChannelLineAndPlaneTexels) {
  Ctx ctx;
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::vector<UCHAR> src = source(mode, 4);
    JIX_GR_TEXTURE desc = descriptor(src.data(), 3, 2, 3, 4, mode);
    int converted = 0;
    auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(
        JIX_DSCreateTexture(ctx.get(), &desc, &converted, 0, 0, 0, 0, MSG_RET, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(converted, 1);  // the caller may free a temporary copy now
    EXPECT_EQ(t->desc.interleave, 0);
    EXPECT_EQ(t->desc.row_length, 9);
    EXPECT_EQ(t->desc.tile_width, 7);
    ASSERT_NE(t->desc.texels, src.data());
    EXPECT_EQ(t->own_texels, t->desc.texels);
    const auto *px = static_cast<const UCHAR *>(t->desc.texels);
    EXPECT_EQ(std::vector<UCHAR>(px, px + 18), expected_pixels());
    EXPECT_EQ(desc.interleave, mode);  // the caller's descriptor is not changed
    EXPECT_EQ(JIX_DSDestroyTexture(ctx.get(), t, MSG_RET, nullptr), 1);
  }
}

TEST_F(DsTexture, RecordRefersToTexelsThatNeedNoConversion) {
  Ctx ctx;
  UCHAR grey[6] = {1, 2, 3, 4, 5, 6};
  std::vector<UCHAR> rgb = expected_pixels();
  struct Case {
    const char *what;
    JIX_GR_TEXTURE desc;
  } cases[] = {
      {"one channel, line interleave", descriptor(grey, 3, 2, 1, 3, 1)},
      {"one channel, planar", descriptor(grey, 3, 2, 1, 3, 2)},
      {"pixel interleave", descriptor(rgb.data(), 3, 2, 3, 9, 0)},
      {"unknown mode", descriptor(rgb.data(), 3, 2, 3, 9, 5)},
  };
  for (Case &k : cases) {
    SCOPED_TRACE(k.what);
    int converted = 0;
    auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(
        JIX_DSCreateTexture(ctx.get(), &k.desc, &converted, 0, 0, 0, 0, MSG_RET, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(t->desc.texels, k.desc.texels);
    EXPECT_EQ(t->desc.interleave, 0);
    EXPECT_EQ(t->desc.row_length, k.desc.row_length);
    EXPECT_EQ(t->own_texels, nullptr);
    JIX_DSDestroyTexture(ctx.get(), t, MSG_RET, nullptr);
  }
  EXPECT_EQ(grey[0], 1);  // destroying the records left the caller's texels
}

TEST_F(DsTexture, TemporaryCopyThatNeedsNoConversionPassesToTheRecord) {
  // The caller marks its texels as a copy made for this call; the record
  // keeps them and frees them when destroyed (the sanitizer build sees a
  // leak or a double free otherwise); the flag says the caller must not.
  Ctx ctx;
  auto *copy = static_cast<UCHAR *>(JIX_MemAlloc(6, "test texels", MSG_RET));
  std::memset(copy, 3, 6);
  JIX_GR_TEXTURE desc = descriptor(copy, 3, 2, 1, 3, 0);
  int converted = 1;
  auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(
      JIX_DSCreateTexture(ctx.get(), &desc, &converted, 0, 0, 0, 0, MSG_RET, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(t->own_texels, copy);
  EXPECT_EQ(JIX_DSDestroyTexture(ctx.get(), t, MSG_RET, nullptr), 1);
}

TEST_F(DsTexture, FailedConversionMakesNoRecord) {
  Ctx ctx;
  EXPECT_EQ(JIX_DSCreateTexture(ctx.get(), nullptr, nullptr, 0, 0, 0, 0, MSG_RET, nullptr), nullptr);
  // Line-interleaved texels with rows too short for their width.
  std::vector<UCHAR> src(18);
  JIX_GR_TEXTURE desc = descriptor(src.data(), 3, 2, 3, 2, 1);
  int converted = 1;
  JIX_ERRSTATE es{};
  EXPECT_EQ(JIX_DSCreateTexture(ctx.get(), &desc, &converted, 0, 0, 0, 0, MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(es.code, JIX_M_INTERR);
  EXPECT_EQ(converted, 0);  // the caller keeps (and frees) its copy
}

TEST_F(DsTexture, TileCountAndBinding) {
  Ctx ctx;
  int16_t nx = 0, ny = 0;
  EXPECT_EQ(JIX_DSGetTextureTileCount(nullptr, &nx, &ny), 1);
  EXPECT_EQ(nx, 1);
  EXPECT_EQ(ny, 1);
  int marker = 0;
  JIX_DSSetTexture(ctx.get(), &marker, nullptr, nullptr);
  EXPECT_EQ(ctx->texture, &marker);
  JIX_DSSetTexture(ctx.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(ctx->texture, nullptr);
  // The default table holds these slots.
  JIX_DS_TABLE t{};
  JIX_DSMakeDefaultTable(&t);
  EXPECT_EQ(t.CreateTexture, &JIX_DSCreateTexture);
  EXPECT_EQ(t.DestroyTexture, &JIX_DSDestroyTexture);
  EXPECT_EQ(t.SetTexture, &JIX_DSSetTexture);
}

}  // namespace
