// Textures from image objects, through a CreateTexture slot that records the
// description it is handed: the shape of every kind of image array, the
// format with and without a palette or GREYSCALE, the channel limit, the
// sub-rectangle copies, the cache (one texture per image and destination,
// rebuilt when the image is dirty or the palette of a one-channel image
// changed) and the protocol of the private-copy flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/gtexture.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/scene/graphic.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// What the slot saw, and how it treats the private copy: keep it (flag set
// to 0, freed with the texture) or leave it to the caller (flag stays 1).
struct Created {
  JIX_GR_TEXTURE desc;
  int flag_in;
  int order, split, channel, kind;
  std::vector<UCHAR> texels;  // the bytes described, row after row
  bool texels_are_copy;
};
std::vector<Created> g_created;
bool g_keep = false;
bool g_fail = false;
int g_destroyed = 0;

struct MockTexture {
  void *kept;
};

void *mock_create(JIX_DS_CONTEXT *, void *desc_in, int *flag, int order, int split, int channel, int kind,
                  int action, JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_GR_TEXTURE *>(desc_in);
  Created c{*d, *flag, order, split, channel, kind, {}, *flag != 0};
  const int es = JIX_TypeSizeFunc(static_cast<int>(d->type));
  const size_t bytes = static_cast<size_t>(d->width) * static_cast<size_t>(d->height) *
                       static_cast<size_t>(d->channels) * static_cast<size_t>(es);
  const auto *p = static_cast<const UCHAR *>(d->texels);
  c.texels.assign(p, p + bytes);
  g_created.push_back(c);
  if (g_fail) {
    JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, action, errstate, "texture refused");
    return nullptr;
  }
  auto *t = static_cast<MockTexture *>(JIX_MemAlloc(sizeof(MockTexture), "mock texture", MSG_LONGJMP));
  t->kept = nullptr;
  if (g_keep && *flag) {
    t->kept = d->texels;
    *flag = 0;
  }
  return t;
}

int mock_destroy(JIX_DS_CONTEXT *, void *texture, int, JIX_ERRSTATE *) {
  auto *t = static_cast<MockTexture *>(texture);
  if (t->kept) JIX_MemFree(t->kept, "kept texels", MSG_RET);
  JIX_MemFree(t, "mock texture", MSG_RET);
  ++g_destroyed;
  return 1;
}

class GrTexture : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 64, 64);
    dest_->rec().table()->CreateTexture = mock_create;
    dest_->rec().table()->DestroyTexture = mock_destroy;
    g_created.clear();
    g_keep = g_fail = false;
    g_destroyed = 0;
  }
  void TearDown() override { dest_.reset(); }

  // A JIXgrImage instance without INIT, held in variable var.
  JIX_HVID image(const std::string &var) {
    const char *cls = "JIXgrImage";
    JIX_VARIABLE name{};
    name.type = JIX_TYP_STRING;
    name.value.str.s = const_cast<char *>(cls);
    name.value.str.slen = static_cast<decltype(name.value.str.slen)>(std::strlen(cls));
    JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&name);
    const JIX_HVID id = hv->hvid;
    run((var + " = obj_valid(" + std::to_string(id) + ", /CAST)").c_str());
    JIX_HeapVarHashFind(id)->refcount--;
    return id;
  }
  static jix::GrImageView *part(JIX_HVID id) {
    JIX_HEAPVAR *obj = JIX_HeapVarHashFind(id);
    const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRIMAGE_TOP", MSG_LONGJMP, nullptr);
    return reinterpret_cast<jix::GrImageView *>(obj->var.value.s.arr->data + off);
  }
  // Gives the image a pixel array of type and dims whose element i is
  // value(i).
  static void pixels(JIX_HVID id, int type, std::vector<JIX_MEMINT> dims) {
    JIX_VPTR v = nullptr;
    char *d = JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_ZERO, &v);
    const JIX_MEMINT n = v->value.arr->n_elts;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      if (type == JIX_TYP_BYTE) reinterpret_cast<UCHAR *>(d)[i] = static_cast<UCHAR>(i % 251);
      if (type == JIX_TYP_UINT) reinterpret_cast<uint16_t *>(d)[i] = static_cast<uint16_t>(i * 7);
    }
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
    JIX_Deltmp(v);
    part(id)->data = hv->hvid;
  }
  void *texture(JIX_HVID image_id) {
    return JIX_GrCreateTexFromImageObj(JIX_HeapVarHashFind(image_id), dest_->object(), dest_->rec().table(),
                                       dest_->context(), 0, MSG_RET, nullptr);
  }
  JIX_HVID palette() {
    run("pal = obj_new('JIXgrPalette', bindgen(256), bindgen(256), bindgen(256))");
    return id_of("pal");
  }
  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

TEST_F(GrTexture, ShapeOfEveryKindOfImage) {
  struct Case {
    const char *what;
    int image_1d, interleave, type;
    std::vector<JIX_MEMINT> dims;
    JIX_LONG width, height, channels, il, row_bytes, format_with_palette, format_without;
  } cases[] = {
      {"1-D, one dimension", 1, 0, JIX_TYP_BYTE, {16}, 16, 1, 1, 0, 16, 1, 0},
      {"1-D, line", 1, 1, JIX_TYP_BYTE, {16, 3}, 16, 1, 3, 1, 16, 4, 4},
      {"1-D, plane", 1, 2, JIX_TYP_BYTE, {16, 2}, 16, 1, 2, 2, 16, 3, 3},
      {"1-D, pixel", 1, 0, JIX_TYP_BYTE, {4, 16}, 16, 1, 4, 0, 64, 5, 5},
      {"2-D, two dimensions", 0, 0, JIX_TYP_BYTE, {64, 64}, 64, 64, 1, 0, 64, 1, 0},
      {"2-D, pixel RGB", 0, 0, JIX_TYP_BYTE, {3, 32, 16}, 32, 16, 3, 0, 96, 4, 4},
      {"2-D, line RGB", 0, 1, JIX_TYP_BYTE, {32, 3, 16}, 32, 16, 3, 1, 32, 4, 4},
      {"2-D, plane grey-alpha", 0, 2, JIX_TYP_BYTE, {8, 8, 2}, 8, 8, 2, 2, 8, 3, 3},
      {"2-D, pixel one channel", 0, 0, JIX_TYP_BYTE, {1, 8, 8}, 8, 8, 1, 0, 8, 0, 0},
      {"2-D, UINT RGBA", 0, 0, JIX_TYP_UINT, {4, 4, 4}, 4, 4, 4, 0, 32, 5, 5},
  };
  const JIX_HVID pal = palette();
  for (const Case &c : cases) {
    for (bool with_palette : {true, false}) {
      g_created.clear();
      const JIX_HVID id = image("im");
      pixels(id, c.type, c.dims);
      part(id)->image_1d = c.image_1d;
      part(id)->interleave = c.interleave;
      part(id)->internal_data_type = 3;
      part(id)->channel = 0xFF00FF;
      dest_->context()->palette = with_palette ? pal : 0;
      ASSERT_NE(texture(id), nullptr) << c.what;
      ASSERT_EQ(g_created.size(), 1u) << c.what;
      const JIX_GR_TEXTURE &d = g_created[0].desc;
      EXPECT_EQ(d.width, c.width) << c.what;
      EXPECT_EQ(d.height, c.height) << c.what;
      EXPECT_EQ(d.channels, c.channels) << c.what;
      EXPECT_EQ(d.interleave, c.il) << c.what;
      EXPECT_EQ(d.row_length, c.row_bytes) << c.what;
      EXPECT_EQ(d.format, with_palette ? c.format_with_palette : c.format_without) << c.what;
      EXPECT_EQ(d.type, c.type) << c.what;
      EXPECT_EQ(d.precision, 3) << c.what;
      EXPECT_EQ(d.tile_border, 0) << c.what;
      EXPECT_EQ(d.texels, JIX_HeapVarHashFind(part(id)->data)->var.value.arr->data) << c.what;
      EXPECT_EQ(g_created[0].flag_in, 0) << c.what;
      EXPECT_EQ(g_created[0].kind, c.image_1d ? 1 : 2) << c.what;
      EXPECT_EQ(g_created[0].channel, 0xFF00FF) << c.what;
      EXPECT_EQ(g_created[0].split, 0) << c.what;
    }
  }
}

TEST_F(GrTexture, GreyscaleOrderAndTheChannelLimit) {
  const JIX_HVID pal = palette();
  dest_->context()->palette = pal;
  const JIX_HVID id = image("im");
  pixels(id, JIX_TYP_BYTE, {64, 64});
  part(id)->imageflags = jix::kImageGreyscale | jix::kImageOrder;
  ASSERT_NE(texture(id), nullptr);
  EXPECT_EQ(g_created.at(0).desc.format, 0);
  EXPECT_EQ(g_created.at(0).order, 1);
  // [5, 8, 8] pixel interleaved: five channels.
  const JIX_HVID five = image("im5");
  pixels(five, JIX_TYP_BYTE, {5, 8, 8});
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(texture(five), nullptr);
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_IMAGECHANNELS);
  EXPECT_EQ(g_created.size(), 1u);
  // No image, a foreign object, no pixels, a colour-index destination.
  EXPECT_EQ(JIX_GrCreateTexFromImageObj(nullptr, dest_->object(), dest_->rec().table(), dest_->context(), 0, MSG_RET,
                                        nullptr),
            nullptr);
  EXPECT_EQ(JIX_GrCreateTexFromImageObj(dest_->object(), dest_->object(), dest_->rec().table(), dest_->context(), 0,
                                        MSG_RET, nullptr),
            nullptr);
  EXPECT_EQ(texture(image("empty")), nullptr);
  const JIX_HVID other = image("im2");
  pixels(other, JIX_TYP_BYTE, {3, 4, 4});
  dest_->data()->colormodel = 1;
  EXPECT_EQ(texture(other), nullptr);
  EXPECT_EQ(g_created.size(), 1u);
}

TEST_F(GrTexture, SubRectangles) {
  struct Case {
    const char *what;
    float rect[4];
    int interleave;
    std::vector<JIX_MEMINT> dims;
    bool copied;
    JIX_LONG x, y, w, h;  // the texels expected: the sub-rectangle of the image
  } cases[] = {
      {"larger than the image: all of it", {-2, -2, 10, 10}, 0, {8, 8}, true, 0, 0, 8, 8},
      {"width 0: no sub-rectangle", {2, 3, 0, 5}, 0, {8, 8}, false, 0, 0, 8, 8},
      {"corner 2 x 2", {6, 6, 4, 4}, 0, {8, 8}, true, 6, 6, 2, 2},
      {"pixel RGB", {1, 2, 3, 4}, 0, {3, 8, 8}, true, 1, 2, 3, 4},
      {"line RGB", {1, 2, 3, 4}, 1, {8, 3, 8}, true, 1, 2, 3, 4},
      {"plane RGB", {5, 0, 3, 2}, 2, {8, 8, 3}, true, 5, 0, 3, 2},
  };
  for (const Case &c : cases) {
    g_created.clear();
    const JIX_HVID id = image("im");
    pixels(id, JIX_TYP_BYTE, c.dims);
    part(id)->interleave = c.interleave;
    std::memcpy(part(id)->sub_rect, c.rect, sizeof c.rect);
    ASSERT_NE(texture(id), nullptr) << c.what;
    ASSERT_EQ(g_created.size(), 1u) << c.what;
    const Created &t = g_created[0];
    EXPECT_EQ(t.flag_in, c.copied ? 1 : 0) << c.what;
    EXPECT_EQ(t.desc.width, c.w) << c.what;
    EXPECT_EQ(t.desc.height, c.h) << c.what;
    const JIX_LONG nc = static_cast<JIX_LONG>(c.dims.size() == 2 ? 1 : 3);
    EXPECT_EQ(t.desc.row_length, c.interleave == 0 ? c.w * nc : c.w) << c.what;
    // Element (x, y, channel k) of the image in its own layout.
    auto at = [&](JIX_LONG x, JIX_LONG y, JIX_LONG k) -> UCHAR {
      JIX_LONG i = 0;
      if (nc == 1)
        i = x + 8 * y;
      else if (c.interleave == 0)
        i = k + 3 * (x + 8 * y);
      else if (c.interleave == 1)
        i = x + 8 * (k + 3 * y);
      else
        i = x + 8 * (y + 8 * k);
      return static_cast<UCHAR>(i % 251);
    };
    std::vector<UCHAR> want;
    if (c.interleave == 2) {
      for (JIX_LONG k = 0; k < nc; ++k)
        for (JIX_LONG y = 0; y < c.h; ++y)
          for (JIX_LONG x = 0; x < c.w; ++x) want.push_back(at(c.x + x, c.y + y, k));
    } else {
      for (JIX_LONG y = 0; y < c.h; ++y) {
        if (c.interleave == 1) {
          for (JIX_LONG k = 0; k < nc; ++k)
            for (JIX_LONG x = 0; x < c.w; ++x) want.push_back(at(c.x + x, c.y + y, k));
        } else {
          for (JIX_LONG x = 0; x < c.w; ++x)
            for (JIX_LONG k = 0; k < nc; ++k) want.push_back(at(c.x + x, c.y + y, k));
        }
      }
    }
    EXPECT_EQ(t.texels, want) << c.what;
  }
}

// A sub-rectangle that starts at or beyond the image's edge covers no
// texels: no texture, no message, nothing read outside the image.
TEST_F(GrTexture, SubRectangleClampedToNothingMakesNoTexture) {
  const float rects[][4] = {{8, 0, 4, 4}, {0, 9, 4, 4}, {100, 100, 2, 2}};
  for (const auto &rect : rects) {
    const JIX_HVID id = image("im");
    pixels(id, JIX_TYP_BYTE, {3, 8, 8});
    std::memcpy(part(id)->sub_rect, rect, sizeof rect);
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(texture(id), nullptr);
    EXPECT_EQ(jix::error_state_code(), 0);
  }
  EXPECT_TRUE(g_created.empty());
}

TEST_F(GrTexture, OneTexturePerImageUntilItOrThePaletteChanges) {
  const JIX_HVID pal = palette();
  dest_->context()->palette = pal;
  const JIX_HVID indexed = image("a"), grey = image("b"), rgb = image("c");
  pixels(indexed, JIX_TYP_BYTE, {16, 16});
  pixels(grey, JIX_TYP_BYTE, {16, 16});
  part(grey)->imageflags = jix::kImageGreyscale;
  pixels(rgb, JIX_TYP_BYTE, {3, 16, 16});
  void *t[3] = {texture(indexed), texture(grey), texture(rgb)};
  EXPECT_EQ(g_created.size(), 3u);
  EXPECT_EQ(texture(indexed), t[0]);
  EXPECT_EQ(texture(grey), t[1]);
  EXPECT_EQ(texture(rgb), t[2]);
  EXPECT_EQ(g_created.size(), 3u);
  // A changed palette: only the palette image is rebuilt.
  run("pal->setrgb, 3, 255, 0, 0");
  texture(indexed);
  texture(grey);
  texture(rgb);
  EXPECT_EQ(g_created.size(), 4u);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_created.back().desc.format, 1);
  // A dirty image is rebuilt and no longer dirty.
  JIX_igGraphicSetDirty(JIX_HeapVarHashFind(rgb), 1);
  texture(rgb);
  EXPECT_EQ(g_created.size(), 5u);
  EXPECT_EQ(JIX_igGraphicGetDirty(JIX_HeapVarHashFind(rgb)), 0);
  texture(rgb);
  EXPECT_EQ(g_created.size(), 5u);
  // The image's own palette is the one in effect.
  run("pal2 = obj_new('JIXgrPalette', bindgen(256), bindgen(256), bindgen(256))");
  jix::gr_graphic_part(JIX_HeapVarHashFind(indexed))->palette = id_of("pal2");
  texture(indexed);
  EXPECT_EQ(g_created.size(), 6u);
  texture(indexed);
  EXPECT_EQ(g_created.size(), 6u);
  jix::gr_graphic_part(JIX_HeapVarHashFind(indexed))->palette = 0;
}

// The copy of a sub-rectangle: kept by the texture (flag set to 0 by the
// slot) it is freed with the texture; not kept, it is freed at once. A
// failed CreateTexture frees it and raises the slot's error.
TEST_F(GrTexture, PrivateCopyFlagProtocol) {
  for (bool keep : {true, false}) {
    g_keep = keep;
    g_created.clear();
    const JIX_HVID id = image(keep ? "kept" : "unkept");
    pixels(id, JIX_TYP_BYTE, {3, 8, 8});
    const float rect[4] = {1, 1, 4, 4};
    std::memcpy(part(id)->sub_rect, rect, sizeof rect);
    ASSERT_NE(texture(id), nullptr);
    EXPECT_EQ(g_created.at(0).flag_in, 1);
    // Rebuilding destroys the old texture (and a kept copy with it).
    JIX_igGraphicSetDirty(JIX_HeapVarHashFind(id), 1);
    ASSERT_NE(texture(id), nullptr);
  }
  g_fail = true;
  const JIX_HVID id = image("failing");
  pixels(id, JIX_TYP_BYTE, {3, 8, 8});
  const float rect[4] = {1, 1, 4, 4};
  std::memcpy(part(id)->sub_rect, rect, sizeof rect);
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(texture(id), nullptr);
  EXPECT_EQ(jix::error_state_code(), JIX_M_INTERR);
  g_fail = false;
}

}  // namespace
