// The software renderer's driver record: which of the 130 slots it sets and
// which it keeps, its extensions, the base slots it calls first; and its
// frame-state and read-back slots in a real off-screen context.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/mesa/mesa_light.hpp"
#include "ograph/render/mesa/mesa_select.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_text.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace {

using Slot = void (*)();

// Treats the function pointers from GetDeviceID on as one array, so slot 0 is GetDeviceID itself.
// This holds only while those members stay contiguous and of pointer size; a data member put
// between them would shift every later number. n must lie in 0 to JIX_DS_SLOT_COUNT - 1. The
// result is a reference, so tests can overwrite a slot as well as read it.
Slot &slot_at(JIX_DS_TABLE *t, int n) {
  return reinterpret_cast<Slot *>(reinterpret_cast<char *>(t) + offsetof(JIX_DS_TABLE, GetDeviceID))[n];
}

// Brings slots of different signatures to one type so they can be compared. The result is for
// comparing; calling it would need a cast back to the function's real type.
template <class F> Slot as_slot(F f) { return reinterpret_cast<Slot>(f); }

// A copy of the default table as the device-table builder hands it out.
JIX_DS_TABLE *new_base(JIX_ULONG flags) {
  // The tests hand this block to JIX_MesaCreateTable, do not touch it afterwards, and release only
  // the record that call returns.
  auto *t = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
  // Members that the default builder does not fill then read as zero or null instead of leftover
  // heap contents.
  std::memset(static_cast<void *>(t), 0, sizeof *t);
  JIX_DSMakeDefaultTable(t);
  t->name = "BASE";
  // The flags decide which extension JIX_MesaCreateTable sets up; 0 asks for none.
  t->flags = flags;
  return t;
}

// Where there is a window or printer extension, it sits in the same block directly behind the
// record, so this one call releases both.
void free_record(JIX_DS_TABLE *t) { JIX_MemFree(t, "Mesa DIST", MSG_RET); }

// Never called: distinct addresses that mark what the base held.
void sentinel_fn() {}
// Slot 0 gets the address of sentinel_fn plus 16, slot 129 that address plus 2080, so no two slots
// share a value and none equals sentinel_fn itself. These addresses may be compared but not
// called, so a base filled with them works only as long as building a table calls none of its
// slots.
Slot sentinel(int n) { return reinterpret_cast<Slot>(reinterpret_cast<char *>(&sentinel_fn) + 16 * (n + 1)); }

// What the renderer puts into slot n, or null where it keeps the base's.
struct SlotCase {
  // Counted from GetDeviceID, as slot_at counts.
  int n;
  const char *name;
  Slot renderer;  // null: kept
};

// Builds the expected table in three passes: each slot starts as kept, the set calls overwrite the
// renderer's, and the kept list is then checked against the result. A new renderer slot needs a
// set call here, its number taken out of the kept list, and both totals in the test below changed.
std::vector<SlotCase> slot_cases() {
  const std::vector<int> kept = {0,  1,  2,  4,  5,  6,   8,   10,  11,  12,  13,  14,  16,
                                 19, 20, 49, 51, 52, 53,  58,  59,  65,  66,  67,  68,  69,
                                 70, 85, 86, 87, 88, 112, 113, 115, 116, 117, 118, 123, 124};
  std::vector<SlotCase> out(JIX_DS_SLOT_COUNT);
  // A slot named in neither list keeps this null entry and an empty name, so it is compared as
  // kept and pushes the kept total past the length of the list.
  for (int n = 0; n < JIX_DS_SLOT_COUNT; ++n) out[static_cast<size_t>(n)] = {n, "", nullptr};
  // Writes by slot number, so the order of the calls does not matter. If a number is used twice
  // the last call wins, and the set total comes out one short.
  auto set = [&](int n, const char *name, Slot f) { out[static_cast<size_t>(n)] = {n, name, f}; };
  set(3, "DestroyContext", as_slot(JIX_MesaDestroyContext));
  set(125, "BeginFeedback", as_slot(JIX_MesaBeginFeedback));
  set(126, "EndFeedback", as_slot(JIX_MesaEndFeedback));
  set(127, "BeginVectorFile", as_slot(JIX_MesaBeginVectorFile));
  set(128, "EndVectorFile", as_slot(JIX_MesaEndVectorFile));
  set(129, "WriteVectorFile", as_slot(JIX_MesaWriteVectorFile));
  set(7, "Erase", as_slot(JIX_MesaErase));
  set(9, "Flush", as_slot(JIX_MesaFlush));
  set(15, "GetDeviceInfo", as_slot(JIX_MesaGetDeviceInfo));
  set(17, "BeginRender", as_slot(JIX_MesaBeginRender));
  set(18, "EndRender", as_slot(JIX_MesaEndRender));
  set(21, "BeginModelView", as_slot(JIX_MesaBeginModelView));
  set(22, "EndModelView", as_slot(JIX_MesaEndModelView));
  set(23, "BeginProjection", as_slot(JIX_MesaBeginProjection));
  set(24, "EndProjection", as_slot(JIX_MesaEndProjection));
  set(25, "BeginInstance", as_slot(JIX_MesaBeginInstance));
  set(26, "CreateInstance", as_slot(JIX_MesaCreateInstance));
  set(27, "DrawInstance", as_slot(JIX_MesaDrawInstance));
  set(28, "BeginSelect", as_slot(JIX_MesaBeginSelect));
  set(29, "SetPickMatrix", as_slot(JIX_MesaSetPickMatrix));
  set(30, "PushName", as_slot(JIX_MesaPushName));
  set(31, "PopName", as_slot(JIX_MesaPopName));
  set(32, "GetSelection", as_slot(JIX_MesaGetSelection));
  set(33, "EndSelect", as_slot(JIX_MesaEndSelect));
  set(34, "CreateAmbientLight", as_slot(JIX_MesaCreateAmbientLight));
  set(35, "CreateDirectedLight", as_slot(JIX_MesaCreateDirectedLight));
  set(36, "CreatePointLight", as_slot(JIX_MesaCreatePointLight));
  set(37, "CreateSpotLight", as_slot(JIX_MesaCreateSpotLight));
  set(38, "DestroyLight", as_slot(JIX_MesaDestroyLight));
  set(39, "DrawLight", as_slot(JIX_MesaDrawLight));
  set(40, "SetLighting", as_slot(JIX_MesaSetLighting));
  set(41, "SetShadeRange", as_slot(JIX_MesaSetShadeRange));
  set(42, "GetShadeRange", as_slot(JIX_MesaGetShadeRange));
  set(43, "ResetLights", as_slot(JIX_MesaResetLights));
  set(44, "SetFrustum", as_slot(JIX_MesaSetFrustum));
  set(45, "SetOrtho", as_slot(JIX_MesaSetOrtho));
  set(46, "SetViewport", as_slot(JIX_MesaSetViewport));
  set(47, "SetScissor", as_slot(JIX_MesaSetScissor));
  set(48, "SetColorMask", as_slot(JIX_MesaSetColorMask));
  set(50, "SetColor", as_slot(JIX_MesaSetColor));
  set(54, "SetStyle", as_slot(JIX_MesaSetStyle));
  set(56, "SetLineStyle", as_slot(JIX_MesaSetLineStyle));
  set(57, "SetThick", as_slot(JIX_MesaSetThick));
  set(60, "SetAntialias", as_slot(JIX_MesaSetAntialias));
  set(61, "SetStencilBufferFill", as_slot(JIX_MesaSetStencilBufferFill));
  set(62, "SetShading", as_slot(JIX_MesaSetShading));
  set(63, "SetCulling", as_slot(JIX_MesaSetCulling));
  set(64, "SetDepthCue", as_slot(JIX_MesaSetDepthCue));
  set(71, "SetClipPlanes", as_slot(JIX_MesaSetClipPlanes));
  set(72, "EnableClipPlanes", as_slot(JIX_MesaEnableClipPlanes));
  set(73, "DisableClipPlanes", as_slot(JIX_MesaDisableClipPlanes));
  set(74, "GetClipPlanes", as_slot(JIX_MesaGetClipPlanes));
  set(75, "RemoveClipPlanes", as_slot(JIX_MesaRemoveClipPlanes));
  set(76, "MultMatrix", as_slot(JIX_MesaMultMatrix));
  set(77, "PopMatrix", as_slot(JIX_MesaPopMatrix));
  set(78, "PushMatrix", as_slot(JIX_MesaPushMatrix));
  set(79, "LoadMatrix", as_slot(JIX_MesaLoadMatrix));
  set(80, "ReadDepthBuffer", as_slot(JIX_MesaReadDepthBuffer));
  set(81, "WriteDepthBuffer", as_slot(JIX_MesaWriteDepthBuffer));
  set(82, "SetDepthTest", as_slot(JIX_MesaSetDepthTest));
  set(83, "SetDepthWrite", as_slot(JIX_MesaSetDepthWrite));
  set(84, "SetDepthFunction", as_slot(JIX_MesaSetDepthFunction));
  set(93, "ReadImage", as_slot(JIX_MesaReadImage));
  set(105, "CreatePolyline", as_slot(JIX_MesaCreatePolyline));
  set(107, "UpdatePolyline", as_slot(JIX_MesaUpdatePolyline));
  set(109, "CreatePolygon", as_slot(JIX_MesaCreatePolygon));
  set(110, "DestroyPolygon", as_slot(JIX_MesaDestroyPolygon));
  set(111, "DrawPolygon", as_slot(JIX_MesaDrawPolygon));
  set(114, "DrawText", as_slot(JIX_MesaDrawText));
  set(101, "GetTextureTileCount", as_slot(JIX_MesaGetTextureTileCount));
  set(102, "CreateTexture", as_slot(JIX_MesaCreateTexture));
  set(103, "SetTexture", as_slot(JIX_MesaSetTexture));
  set(104, "DestroyTexture", as_slot(JIX_MesaDestroyTexture));
  set(89, "CreateImage", as_slot(JIX_MesaCreateImage));
  set(90, "DestroyImage", as_slot(JIX_MesaDestroyImage));
  set(94, "SetImageData", as_slot(JIX_MesaSetImageData));
  set(95, "QueryRequiredTiles", as_slot(JIX_MesaQueryRequiredTiles));
  set(96, "SetTileLoaded", as_slot(JIX_MesaSetTileLoaded));
  set(97, "SetTileData", as_slot(JIX_MesaSetTileData));
  set(98, "TileDataLoaded", as_slot(JIX_MesaTileDataLoaded));
  set(99, "DeleteTileData", as_slot(JIX_MesaDeleteTileData));
  set(100, "ComputeVisibleTiles", as_slot(JIX_MesaComputeVisibleTiles));
  set(91, "DrawImage", as_slot(JIX_MesaDrawImage));
  set(92, "ReadFilteredData", as_slot(JIX_MesaReadFilteredData));
  set(119, "CreateShader", as_slot(JIX_MesaCreateShader));
  set(120, "DestroyShader", as_slot(JIX_MesaDestroyShader));
  set(121, "ActivateShader", as_slot(JIX_MesaActivateShader));
  set(122, "DeactivateShader", as_slot(JIX_MesaDeactivateShader));
  set(55, "SetFillPattern", as_slot(JIX_MesaSetFillPattern));
  set(106, "DestroyPolyline", as_slot(JIX_MesaDestroyPolyline));
  set(108, "DrawPolyline", as_slot(JIX_MesaDrawPolyline));
  // Cross-checks the two lists: a number that is both set and listed as kept fails here with its
  // slot number. The name is overwritten so that later failure messages say "kept".
  for (int n : kept) {
    EXPECT_EQ(out[static_cast<size_t>(n)].renderer, nullptr) << n;
    out[static_cast<size_t>(n)].name = "kept";
  }
  return out;
}

class MesaDevTable : public jixtest::StatementTest {};

// The base is filled with sentinels instead of the default functions. A kept slot must therefore
// carry the very pointer the base had; filling it again with the same default would not pass.
TEST_F(MesaDevTable, SetsNinetyOneSlotsAndKeepsThirtyNine) {
  JIX_DS_TABLE *base = new_base(0);
  for (int n = 0; n < JIX_DS_SLOT_COUNT; ++n) slot_at(base, n) = sentinel(n);
  JIX_DS_TABLE *t = JIX_MesaCreateTable(base);
  ASSERT_NE(t, nullptr);
  const auto cases = slot_cases();
  int set = 0, kept = 0;
  for (const SlotCase &c : cases) {
    if (c.renderer) {
      EXPECT_EQ(slot_at(t, c.n), c.renderer) << "slot " << c.n << " " << c.name;
      ++set;
    } else {
      EXPECT_EQ(slot_at(t, c.n), sentinel(c.n)) << "slot " << c.n << " " << c.name;
      ++kept;
    }
  }
  // The totals 91 and 39 add up to the 130 slots. Moving one slot from the renderer to the base
  // would give 90 and 40, even if slot_cases were changed to match.
  EXPECT_EQ(set, 91);
  EXPECT_EQ(kept, 39);
  EXPECT_STREQ(t->name, "Mesa3D");
  // The record begins with the plain table, so the same address serves as both types.
  auto *rec = reinterpret_cast<JIX_MESA_DS_TABLE *>(t);
  // Slots 46 and 102 now hold the renderer's functions, but what the base had there must survive
  // in these two fields, or the renderer could not call it first.
  EXPECT_EQ(as_slot(rec->base_SetViewport), sentinel(46));
  EXPECT_EQ(as_slot(rec->base_CreateTexture), sentinel(102));
  free_record(t);
}

// Builds one table for each flag combination and looks at where its extension pointer leads and
// what lies there. With both flags set, the window extension wins.
TEST_F(MesaDevTable, ExtensionFollowsTheFlags) {
  struct Case {
    JIX_ULONG flags;
    int extension;  // 0 none, 1 window, 2 printer
  } cases[] = {
      {0, 0}, {JIX_DS_TABLE_F_WIN, 1}, {JIX_DS_TABLE_F_PRINT, 2}, {JIX_DS_TABLE_F_WIN | JIX_DS_TABLE_F_PRINT, 1}};
  for (const Case &c : cases) {
    JIX_DS_TABLE *t = JIX_MesaCreateTable(new_base(c.flags));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, c.flags);
    // The first byte behind the record, which is where an extension has to start.
    auto *area = reinterpret_cast<char *>(t) + sizeof(JIX_MESA_DS_TABLE);
    if (c.extension == 0) {
      // Without an extension the pointer leads back to the table itself and is not null, so a null
      // test cannot tell whether there is one.
      EXPECT_EQ(t->extension, t) << c.flags;
    } else if (c.extension == 1) {
      ASSERT_EQ(t->extension, area) << c.flags;
      JIX_DS_WIN_TABLE expected{};
      JIX_DS_WinInit(&expected);
      // The expected struct starts zeroed and is filled by the same init function, so the
      // comparison also covers members which that function leaves alone: they must be zero in the
      // area too.
      EXPECT_EQ(std::memcmp(&expected, area, sizeof expected), 0) << c.flags;
      // Calls one function through the extension pointer, which shows that the area holds usable
      // pointers as well as matching bytes.
      EXPECT_EQ(static_cast<JIX_DS_WIN_TABLE *>(t->extension)->Reserved8(nullptr), 1);
    } else {
      ASSERT_EQ(t->extension, area) << c.flags;
      JIX_DS_PRINT_TABLE expected{};
      JIX_DS_PrintInit(&expected);
      EXPECT_EQ(std::memcmp(&expected, area, sizeof expected), 0) << c.flags;
    }
    free_record(t);
  }
}

TEST_F(MesaDevTable, MaximaComeFromTheLibraryOnce) {
  // Must run before the first table is built, so that values left by earlier tests in this process
  // do not decide the result.
  mesa_dev_reset_max_dimensions();
  JIX_DS_TABLE *a = JIX_MesaCreateTable(new_base(0));
  JIX_DS_TABLE *b = JIX_MesaCreateTable(new_base(0));
  GLint w = 0, h = 0;
  OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
  OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
  // Without this check, a query that left w at 0 would let a record with a zero width pass.
  EXPECT_GT(w, 0);
  for (JIX_DS_TABLE *t : {a, b}) {
    auto *rec = reinterpret_cast<JIX_MESA_DS_TABLE *>(t);
    EXPECT_EQ(rec->max_width, w);
    EXPECT_EQ(rec->max_height, h);
    free_record(t);
  }
}

// A calling driver that replaced slot 46 before handing the base over.
int g_driver_viewports = 0;
float g_driver_rect[4];
// Counts the call and copies the rectangle, then forwards to the default function, so the base's
// usual viewport handling still takes place.
void driver_set_viewport(JIX_DS_CONTEXT *ctx, const float *rect) {
  ++g_driver_viewports;
  std::memcpy(g_driver_rect, rect, sizeof g_driver_rect);
  JIX_DSSetViewport(ctx, rect);
}
int g_driver_textures = 0;
// Returns the counter's address as a recognisable non-null value. It is no texture and must not be
// passed to a texture slot or freed.
void *driver_create_texture(JIX_DS_CONTEXT *, void *, int *, int, int, int, int, int, JIX_ERRSTATE *) {
  ++g_driver_textures;
  return &g_driver_textures;
}

TEST_F(MesaDevTable, RemembersTheBaseSlotsTheRendererCalls) {
  jixtest::OsMesaContext gl(32, 32);
  ASSERT_TRUE(gl.ok());
  JIX_DS_TABLE *base = new_base(0);
  // Both slots have to be replaced before JIX_MesaCreateTable runs, because that call takes over
  // the base's pointers.
  base->SetViewport = driver_set_viewport;
  base->CreateTexture = driver_create_texture;
  JIX_DS_TABLE *t = JIX_MesaCreateTable(base);
  auto *rec = reinterpret_cast<JIX_MESA_DS_TABLE *>(t);
  EXPECT_EQ(rec->base_SetViewport, &driver_set_viewport);
  // Null arguments are fine here because driver_create_texture reads none of them.
  EXPECT_EQ(rec->base_CreateTexture(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr), &g_driver_textures);
  JIX_DS_CONTEXT *ctx = gl.context();
  // The slots receive a context and no table, so the context has to name the record whose
  // remembered base slots should run.
  ctx->table = t;
  const float rect[4] = {2, 3, 20, 10};
  t->SetViewport(ctx, rect);
  EXPECT_EQ(g_driver_viewports, 1);
  EXPECT_EQ(g_driver_rect[2], 20.0f);
  EXPECT_EQ(ctx->viewport[1], 3.0f);
  GLint vp[4], box[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{2, 3, 20, 10}));
  // The scissor box follows the viewport although the scissor test itself stays off.
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{2, 3, 20, 10}));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  // The default base slot serves a base the driver left alone.
  JIX_DS_TABLE *plain = JIX_MesaCreateTable(new_base(0));
  ctx->table = plain;
  const float other[4] = {1, 1, 8, 8};
  plain->SetViewport(ctx, other);
  // Still 1: the second record remembers its own base slot, so the driver's function from the
  // first table is not reached.
  EXPECT_EQ(g_driver_viewports, 1);
  EXPECT_EQ(ctx->viewport[2], 8.0f);
  // The context outlives both records in this scope, so it gets its own table back before they are
  // freed.
  ctx->table = gl.table();
  free_record(t);
  free_record(plain);
}

// ---- Frame state in an off-screen context ------------------------------------

class MesaDevFrame : public jixtest::StatementTest {
 protected:
  // The order matters: the off-screen context has to exist before the SetViewport slot makes GL
  // calls, and the table has to be in the context before one of its slots is used. Tests therefore
  // start with a viewport covering all 64 x 64 pixels.
  void SetUp() override {
    StatementTest::SetUp();
    gl_ = std::make_unique<jixtest::OsMesaContext>(64, 64);
    ASSERT_TRUE(gl_->ok());
    table_ = JIX_MesaCreateTable(new_base(0));
    ctx()->table = table_;
    const float full[4] = {0, 0, 64, 64};
    table_->SetViewport(ctx(), full);
  }
  // Undoes SetUp in reverse. The context gets its own table back first, so that it is not
  // destroyed while pointing at the tested record; only then is that record freed.
  void TearDown() override {
    ctx()->table = gl_->table();
    gl_.reset();
    free_record(table_);
    StatementTest::TearDown();
  }
  JIX_DS_CONTEXT *ctx() { return gl_->context(); }
  JIX_DS_TABLE *t() { return table_; }
  jixtest::OsMesaContext &gl() { return *gl_; }
  // Pixels of the given packed colour inside and outside a rectangle.
  std::pair<int, int> count_in_out(uint32_t packed, int x, int y, int w, int h) {
    // The rectangle is half open: 8, 4, 16, 10 covers columns 8 to 23 and rows 4 to 13, which is
    // 160 pixels. The loops assume the fixture's 64 x 64 context.
    int in = 0, out = 0;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) {
        // A pixel must match in all four channels, alpha included, to be counted at all.
        if (gl().pixel(i, j) != packed) continue;
        (i >= x && i < x + w && j >= y && j < y + h ? in : out)++;
      }
    return {in, out};
  }

 private:
  std::unique_ptr<jixtest::OsMesaContext> gl_;
  JIX_DS_TABLE *table_ = nullptr;
};

// Packed with red in the lowest byte and alpha in the highest, the same layout as the context's
// colour.
constexpr uint32_t kRed = 0xFF0000FFu;

TEST_F(MesaDevFrame, EraseClearsTheViewportOrTheRectangle) {
  struct Case {
    JIX_LONG rect[4];
    JIX_ULONG mode;  // context flags
    int in, out;     // red pixels expected inside and outside rect (whole area for a zero rect)
    GLint viewport[4];
  } cases[] = {
      {{0, 0, 0, 0}, 0, 64 * 64, 0, {0, 0, 64, 64}},
      {{8, 4, 16, 0}, 0, 64 * 64, 0, {0, 0, 64, 64}},  // one zero size is the whole viewport
      {{8, 4, 16, 10}, 0, 160, 0, {8, 4, 16, 10}},
      {{0, 0, 0, 0}, JIX_DS_CTX_F_SELECT, 0, 0, {0, 0, 64, 64}},
      {{8, 4, 16, 10}, JIX_DS_CTX_F_SELECT, 0, 0, {8, 4, 16, 10}},
  };
  for (const Case &c : cases) {
    gl().clear();
    const float full[4] = {0, 0, 64, 64};
    // Erasing a rectangle leaves the viewport set to that rectangle, so each case has to start
    // from the full one again.
    t()->SetViewport(ctx(), full);
    // The mode is set for the Erase call alone. In select mode no pixel may change, yet the
    // viewport and the remembered erase colour are still expected to be updated.
    ctx()->flags = c.mode;
    ctx()->color = 0xFF0000FFu;
    t()->Erase(ctx(), c.rect, 1);
    ctx()->flags = 0;
    // One zero size is enough to make the erase cover the whole viewport; the origin 8, 4 in the
    // second case is then ignored.
    const bool whole = c.rect[2] == 0 || c.rect[3] == 0;
    const auto [in, out] = whole ? count_in_out(kRed, 0, 0, 64, 64)
                                 : count_in_out(kRed, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    EXPECT_EQ(in, c.in) << c.rect[2] << " mode " << c.mode;
    EXPECT_EQ(out, c.out) << c.rect[2] << " mode " << c.mode;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(std::vector<GLint>(vp, vp + 4), std::vector<GLint>(c.viewport, c.viewport + 4));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(ctx()->erase_color, 0xFF0000FFu);
  }
}

TEST_F(MesaDevFrame, EraseInVectorModeLeavesOnlyItsMarker) {
  gl().clear();
  // Neither at the origin nor of full size, so the marker can match only if it carries the
  // viewport and not the context's size.
  const float vp[4] = {4, 6, 40, 30};
  t()->SetViewport(ctx(), vp);
  std::vector<GLfloat> feedback(256, -1.0f);
  // GL requires the buffer to be named before feedback mode is entered.
  glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
  glRenderMode(GL_FEEDBACK);
  ctx()->flags |= JIX_DS_CTX_F_VECTOR;
  ctx()->color = 0x00FF8033u;  // red 0x33, green 0x80, blue 0xFF
  const JIX_LONG zero[4] = {0, 0, 0, 0};
  t()->Erase(ctx(), zero, 1);
  ctx()->flags &= ~JIX_DS_CTX_F_VECTOR;
  // Leaving feedback mode returns the number of floats written. The vector flag is cleared by now,
  // so the colour check at the end reads an ordinary context.
  const GLint n = glRenderMode(GL_RENDER);
  // Marker 706 carries 7 values. With the code itself that makes 8 pass-through entries of two
  // floats each, a token and a number, hence 16.
  ASSERT_EQ(n, JIX_DS_MARK_FLOATS(JIX_DS_MARK_VALUES(706)));
  ASSERT_EQ(n, 16);
  // The code, then the viewport, then red, green and blue divided by 255. The alpha byte of the
  // colour is not part of the marker.
  const float values[8] = {706.0f, 4, 6, 40, 30, 0x33 / 255.0f, 0x80 / 255.0f, 1.0f};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(feedback[static_cast<size_t>(2 * i)], static_cast<GLfloat>(GL_PASS_THROUGH_TOKEN)) << i;
    EXPECT_FLOAT_EQ(feedback[static_cast<size_t>(2 * i + 1)], values[i]) << i;
  }
  EXPECT_EQ(gl().count_not(0), 0);  // nothing cleared
}

TEST_F(MesaDevFrame, MarkerCodesAndSizes) {
  // The renderer's own marker codes are the shared ones.
  EXPECT_EQ(JIX_MESA_TOKEN_THICK, JIX_DS_MARK_THICK);
  EXPECT_EQ(JIX_MESA_TOKEN_LINESTYLE, JIX_DS_MARK_LINESTYLE);
  EXPECT_EQ(JIX_MESA_TOKEN_TEXT, JIX_DS_MARK_TEXT);
  EXPECT_EQ(JIX_MESA_TOKEN_BEGIN_PROJ, JIX_DS_MARK_BEGIN_VIEW);
  EXPECT_EQ(JIX_MESA_TOKEN_END_PROJ, JIX_DS_MARK_END_VIEW);
  EXPECT_EQ(JIX_MESA_TOKEN_ERASE, JIX_DS_MARK_ERASE);
  EXPECT_EQ(JIX_MESA_TOKEN_DEPTH_FUNC, JIX_DS_MARK_DEPTH_FUNC);
  const int values[8] = {1, 2, 1, 1, 4, 0, 7, 1};
  // The array index is the code less 700, so code 706 is followed by 7 values and code 705 by
  // none.
  for (int code = 700; code <= 707; ++code) EXPECT_EQ(JIX_DS_MARK_VALUES(code), values[code - 700]) << code;
  // A code past the last marker answers -1, which cannot be mistaken for a marker without values.
  EXPECT_EQ(JIX_DS_MARK_VALUES(708), -1);
  EXPECT_EQ(JIX_DS_MARK_FLOATS(JIX_DS_MARK_VALUES(705)), 2);
  // Marker 705 really takes two floats of the stream.
  std::vector<GLfloat> feedback(16, -1.0f);
  glFeedbackBuffer(16, GL_2D, feedback.data());
  glRenderMode(GL_FEEDBACK);
  // EndProjection is called here without a BeginProjection before it, so the test sets the
  // projection flag itself and clears it again below.
  ctx()->flags |= JIX_DS_CTX_F_VECTOR | JIX_DS_CTX_F_PROJECTION;
  t()->EndProjection(ctx());
  ctx()->flags &= ~(JIX_DS_CTX_F_VECTOR | JIX_DS_CTX_F_PROJECTION);
  // Only the token and the code were written: one entry for a marker that has no values.
  EXPECT_EQ(glRenderMode(GL_RENDER), 2);
  EXPECT_EQ(feedback[1], 705.0f);
  // The flag bits are distinct and the field shares its word with the
  // name the renderer's text and polygon slots use.
  JIX_ULONG all = 0;
  for (JIX_ULONG bit : {JIX_DS_VECTOR_F_EPS, JIX_DS_VECTOR_F_SORT, JIX_DS_VECTOR_F_SORT2, JIX_DS_VECTOR_F_SHADING,
                        JIX_DS_VECTOR_F_SHADED_POLY, JIX_DS_VECTOR_F_TEXT_GEOM, JIX_DS_VECTOR_F_TEXT_MARKS,
                        JIX_DS_VECTOR_F_CMYK, JIX_DS_VECTOR_F_ISOLATIN1, JIX_DS_VECTOR_F_PDF}) {
    // The bits seen so far are collected in all, so any overlap with an earlier flag shows up as a
    // non-zero result.
    EXPECT_EQ(all & bit, 0u);
    all |= bit;
  }
  // Ten flags fill the ten lowest bits without a gap.
  EXPECT_EQ(all, 0x3FFu);
  ctx()->vector.flags = JIX_DS_VECTOR_F_PDF;
  // Written through one name and read through the other: both must refer to the same word.
  EXPECT_EQ(ctx()->vector.options, 0x200u);
  ctx()->vector.flags = 0;
}

TEST_F(MesaDevFrame, IndexedEraseUsesTheLookupTable) {
  ctx()->color_model = 1;
  ctx()->n_colors = 2;  // no palette: a grey ramp of two entries, 0 and 255
  // Swaps the two entries. Index 0 becomes entry 1, grey 255, and index 1 becomes entry 0, black.
  // Index 5 is beyond the two colours, so it is not looked up.
  JIX_ULONG map[2] = {1, 0};
  ctx()->index_table = map;
  const JIX_LONG zero[4] = {0, 0, 0, 0};
  struct Case {
    JIX_ULONG index;
    uint32_t pixel;
  } cases[] = {{0, 0xFFFFFFFFu}, {1, 0xFF000000u}, {5, 0xFF0000FFu} /* no map entry: the clear colour stays red */};
  for (const Case &c : cases) {
    gl().clear(1, 0, 0, 1);
    ctx()->color = c.index;
    t()->Erase(ctx(), zero, 0);
    EXPECT_EQ(gl().pixel(3, 3), c.pixel) << c.index;
  }
  // The map is a local array, so the context must let go of it before the test returns.
  ctx()->index_table = nullptr;
  ctx()->color_model = 0;
}

// The mask has red in its top byte, while the pixel has red in its lowest. Any non-zero byte opens
// its whole channel: 0x010100 lets red and green through and gives yellow. Alpha is written even
// with mask 0, which is why black ends with alpha 255. With colour model 1 the mask has no effect.
TEST_F(MesaDevFrame, ColorMaskWritesOnlyTheChannelsAsked) {
  struct Case {
    JIX_ULONG mask;
    JIX_LONG model;
    uint32_t pixel;  // after clearing black with the mask set, then white
  } cases[] = {
      {0xFF0000, 0, 0xFF0000FFu}, {0x00FF00, 0, 0xFF00FF00u}, {0x0000FF, 0, 0xFFFF0000u},
      {0x010100, 0, 0xFF00FFFFu}, {0, 0, 0xFF000000u},        {0x00FF00, 1, 0xFFFFFFFFu},
  };
  for (const Case &c : cases) {
    // The previous case's mask is still in force and would keep the clear to black from reaching
    // the channels it closed.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().clear(0, 0, 0, 0);
    // Has to come before SetColorMask, whose result depends on the colour model.
    ctx()->color_model = c.model;
    t()->SetColorMask(ctx(), c.mask);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl().pixel(1, 1), c.pixel) << std::hex << c.mask << " model " << c.model;
  }
  ctx()->color_model = 0;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Each component of the rectangle is multiplied by the same component of the viewport, origin
// included: 0.5, 0.5, 0.5, 0.25 with 10, 4, 40, 20 gives the box 5, 2, 20, 5. A zero width or
// height switches the test off.
TEST_F(MesaDevFrame, ScissorIsScaledByTheViewportOrSwitchedOff) {
  const float vp[4] = {10, 4, 40, 20};
  t()->SetViewport(ctx(), vp);
  struct Case {
    float rect[4];
    bool on;
    GLint box[4];
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.25f}, true, {5, 2, 20, 5}},
      {{1, 1, 1, 1}, true, {10, 4, 40, 20}},
      {{0.5f, 0.5f, 0, 0.5f}, false, {}},
      {{0.5f, 0.5f, 0.5f, 0}, false, {}},
  };
  for (const Case &c : cases) {
    // Switched on beforehand, so the cases with a zero size show that the slot itself turns the
    // test off.
    glEnable(GL_SCISSOR_TEST);
    t()->SetScissor(ctx(), c.rect);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.on) << c.rect[2];
    if (!c.on) continue;
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), std::vector<GLint>(c.box, c.box + 4));
  }
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(MesaDevFrame, DeviceInfoAnswersWhenTheBufferIsLargeEnough) {
  GLint tex = 0, clip = 0, vpd[2] = {};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
  glGetIntegerv(GL_MAX_CLIP_PLANES, &clip);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, vpd);
  // The expected answers are taken from the same GL context that the slot asks, so the test does
  // not depend on a particular library build.
  const std::string renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
  const std::string version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  const std::string vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
  struct Case {
    int key;
    // For a string this is its length plus one for the terminator, for numbers 4 bytes each. Key
    // 11 answers an empty string, so a single byte will do.
    int needs;                  // smallest buffer that answers
    std::vector<int32_t> ints;  // the integers answered (strings below)
    std::string text;
  } cases[] = {
      {0, static_cast<int>(renderer.size()) + 1, {}, renderer},
      {1, static_cast<int>(version.size()) + 1, {}, version},
      {2, static_cast<int>(vendor.size()) + 1, {}, vendor},
      {3, 8, {tex, tex}, ""},
      {4, 8, {vpd[0], vpd[1]}, ""},
      {5, 4, {clip}, ""},
      {6, 4, {1}, ""},
      {7, 8, {tex, tex}, ""},
      {8, 4, {0}, ""},
      {9, 4, {0}, ""},
      {10, 4, {0}, ""},
      {11, 1, {}, ""},
      {12, 4, {0}, ""},
      {13, 4, {0}, ""},
      {14, 4, {0}, ""},
      {15, 4, {0}, ""},
  };
  for (const Case &c : cases) {
    // The x marks untouched memory: a refused request must leave the first byte as it was.
    std::vector<char> buf(256, 'x');
    // One byte short answers 0 and writes nothing.
    EXPECT_EQ(t()->GetDeviceInfo(ctx(), c.key, buf.data(), c.needs - 1), 0) << c.key;
    EXPECT_EQ(buf[0], 'x') << c.key;
    ASSERT_EQ(t()->GetDeviceInfo(ctx(), c.key, buf.data(), c.needs), 1) << c.key;
    // An empty integer list marks the keys that answer with text.
    if (c.ints.empty()) {
      EXPECT_EQ(std::string(buf.data()), c.text) << c.key;
    } else {
      std::vector<int32_t> got(c.ints.size());
      std::memcpy(got.data(), buf.data(), 4 * got.size());
      EXPECT_EQ(got, c.ints) << c.key;
    }
  }
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(t()->GetDeviceInfo(ctx(), 3, small, 4), 0);
  EXPECT_EQ(t()->GetDeviceInfo(ctx(), 11, small, 1), 1);
  EXPECT_EQ(small[0], '\0');
  char big[64];
  // Keys run from 0 to 15; outside that range the answer is 0 however large the buffer is.
  EXPECT_EQ(t()->GetDeviceInfo(ctx(), 16, big, 64), 0);
  EXPECT_EQ(t()->GetDeviceInfo(ctx(), -1, big, 64), 0);
}

TEST_F(MesaDevFrame, ReadImageReadsTheViewport) {
  const float vp[4] = {8, 8, 4, 2};
  t()->SetViewport(ctx(), vp);
  // The area is blue and the scissored clear below makes just pixel 8, 8 red. That is the
  // viewport's origin, so a read from the wrong place or in the wrong order would not begin with
  // red and then blue.
  gl().clear(0, 0, 1, 1);
  glEnable(GL_SCISSOR_TEST);
  glScissor(8, 8, 1, 1);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  struct Case {
    JIX_LONG channels;
    std::vector<UCHAR> first, second;  // the pixel at the viewport origin, and the next one
  } cases[] = {
      {3, {255, 0, 0}, {0, 0, 255}},
      {4, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {1, {255}, {255}},  // the library's luminance is the clamped sum of the channels
      {2, {255, 255}, {255, 255}},
  };
  for (const Case &c : cases) {
    JIX_GR_TEXTURE d{};
    d.width = 4;
    d.height = 2;
    d.channels = c.channels;
    // Starts at a value the slot does not answer with, so an untouched flag can be told from 0 and
    // 1.
    int allocated = -1;
    // With texels null the slot allocates the pixels, reports that with allocated = 1 and leaves
    // it to the caller to free them.
    auto *px = static_cast<UCHAR *>(t()->ReadImage(ctx(), &d, &allocated, MSG_RET, nullptr));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(d.texels, px);
    EXPECT_EQ(d.row_length, 4 * c.channels);
    EXPECT_EQ(std::vector<UCHAR>(px, px + c.channels), c.first) << c.channels;
    EXPECT_EQ(std::vector<UCHAR>(px + c.channels, px + 2 * c.channels), c.second) << c.channels;
    JIX_MemFree(px, "image data", MSG_RET);
  }
  // Refused without reading: another interleave, a padded caller row, five
  // channels.
  std::vector<UCHAR> own(64, 7);
  struct Bad {
    JIX_LONG channels, row_length, interleave;
    bool buffer;
  } bad[] = {{3, 12, 1, true}, {3, 16, 0, true}, {5, 20, 0, false}, {0, 0, 0, false}};
  for (const Bad &b : bad) {
    JIX_GR_TEXTURE d{};
    d.width = 4;
    d.height = 2;
    d.channels = b.channels;
    d.row_length = b.row_length;
    d.interleave = b.interleave;
    d.texels = b.buffer ? own.data() : nullptr;
    int allocated = -1;
    EXPECT_EQ(t()->ReadImage(ctx(), &d, &allocated, MSG_RET, nullptr), nullptr) << b.channels << " " << b.row_length;
    // A refusal leaves the caller's flag and texels pointer as they were, so nothing needs to be
    // freed afterwards.
    EXPECT_EQ(allocated, -1);
    EXPECT_EQ(d.texels, b.buffer ? own.data() : nullptr);
  }
  EXPECT_EQ(std::vector<UCHAR>(own.begin(), own.end()), std::vector<UCHAR>(64, 7));
  // A caller buffer of the right row length is filled and not owned.
  JIX_GR_TEXTURE d{};
  d.width = 4;
  d.height = 2;
  d.channels = 3;
  d.row_length = 12;
  d.texels = own.data();
  int allocated = -1;
  EXPECT_EQ(t()->ReadImage(ctx(), &d, &allocated, MSG_RET, nullptr), own.data());
  // With 0 the memory stays the caller's. Here it belongs to a vector and must not be passed to
  // JIX_MemFree.
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(own[0], 255);
  // Byte 5 is the blue of the second pixel: three bytes for the first pixel, then red and green.
  EXPECT_EQ(own[5], 255);
}

TEST_F(MesaDevFrame, IndexedReadImageMapsToTheNearestEntry) {
  ctx()->color_model = 1;
  // No palette is set, so the three entries form a ramp. Grey 60 is 60 away from entry 0 and 67
  // from entry 1, which gives 0; grey 70 is 57 away from entry 1, which gives 1. At 191 the
  // distances are equal and the lower index wins; 192 is 63 from entry 2 and 65 from entry 1.
  ctx()->n_colors = 3;  // grey ramp 0, 127, 255
  struct Case {
    int grey;
    UCHAR index;
  } cases[] = {{127, 1}, {255, 2}, {0, 0}, {60, 0}, {70, 1}, {191, 1} /* 64 from 127 and from 255 */, {192, 2}};
  for (const Case &c : cases) {
    const float g = static_cast<float>(c.grey) / 255.0f;
    gl().clear(g, g, g, 1);
    // Makes sure the buffer holds exactly the intended grey. One step off near 191 would test the
    // other side of the boundary.
    ASSERT_EQ(gl().pixel(0, 0) & 0xFF, static_cast<uint32_t>(c.grey));
    JIX_GR_TEXTURE d{};
    d.width = 2;
    d.height = 2;
    d.channels = 1;
    d.format = 1;
    int allocated = 0;
    auto *px = static_cast<UCHAR *>(t()->ReadImage(ctx(), &d, &allocated, MSG_RET, nullptr));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], c.index) << c.grey;
    // One byte a pixel in a 2 x 2 image, so index 3 is the last pixel.
    EXPECT_EQ(px[3], c.index) << c.grey;
    JIX_MemFree(px, "image data", MSG_RET);
  }
  ctx()->color_model = 0;
}

TEST_F(MesaDevFrame, DepthWrittenIsDepthReadBack) {
  // The viewport is away from the origin so that leaving out its offset would read and write other
  // pixels.
  const float vp[4] = {4, 2, 32, 16};
  t()->SetViewport(ctx(), vp);
  const float rect[4] = {3, 5, 4, 3};
  // One value for each pixel of the 4 x 3 rectangle.
  std::vector<float> depth(12);
  for (size_t i = 0; i < depth.size(); ++i)
    depth[i] = static_cast<float>(static_cast<double>(i * 1000003 % 16777215) / 16777215.0);
  // The first and last values are set to the two ends of the depth range, so the limits make the
  // round trip as well.
  depth[0] = 0.0f;
  depth[11] = 1.0f;
  int ok = 0;
  t()->WriteDepthBuffer(ctx(), depth.data(), rect, &ok);
  EXPECT_EQ(ok, 1);
  // Writing depth needs GL state of its own; these checks make sure that none of it, neither the
  // depth test nor a closed colour mask, is left behind for later drawing.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // attributes restored
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  EXPECT_EQ(gl().count_not(0), 0);  // no colour written
  ok = 0;
  // The slot allocates the floats it returns, and the caller has to free them.
  auto *back = static_cast<float *>(t()->ReadDepthBuffer(ctx(), rect, &ok, MSG_RET, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ok, 1);
  for (size_t i = 0; i < depth.size(); ++i) EXPECT_FLOAT_EQ(back[i], depth[i]) << i;
  JIX_MemFree(back, "Mesa Get Z Buffer", MSG_RET);
  // The read is at the rectangle plus the viewport origin: window (7, 7).
  GLfloat z = -1;
  glReadPixels(7, 7, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  EXPECT_FLOAT_EQ(z, depth[0]);
  // The last value, index 11, is column 3 of row 2: 4 + 3 + 3 = 10 across and 2 + 5 + 2 = 9 up.
  glReadPixels(10, 9, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  EXPECT_FLOAT_EQ(z, depth[11]);
}

TEST_F(MesaDevFrame, LoadMatrixLoadsTheCurrentStack) {
  // Column by column as GL stores it, with the translation 5, 6, 7 in the last four numbers; a
  // transposed load would fail the byte comparison.
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  // The slot is given no stack to load. It uses whichever matrix mode is current, so the mode has
  // to be chosen first.
  glMatrixMode(GL_PROJECTION);
  t()->LoadMatrix(ctx(), m, 0);
  GLfloat got[16];
  glGetFloatv(GL_PROJECTION_MATRIX, got);
  EXPECT_EQ(std::memcmp(got, m, sizeof m), 0);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// Window positions are asked for under a projection that would clip them, since a clipped raster
// position becomes invalid in GL and later pixel drawing is dropped. The last case even lies
// outside the 64 x 64 window.
TEST_F(MesaDevFrame, WindowRasterPosLandsExactlyOutsideTheClip) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(100, 200, 100, 200, -1, 1);  // everything near the origin is clipped
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_SCISSOR_TEST);
  // A scissor of one pixel must neither affect the position nor be switched off by the call.
  glScissor(0, 0, 1, 1);
  const float cases[][3] = {
      {10.25f, 20.75f, 0.5f}, {0.5f, 0.5f, 0.0f}, {63.875f, 1.125f, 1.0f}, {100.5f, 70.25f, 0.25f}};
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  for (const auto &c : cases) {
    JIX_MesaSetWindowRasterPos(c[0], c[1], c[2]);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    // The position is worth reading only while it is valid, so the test stops here if it is not.
    ASSERT_TRUE(valid) << c[0];
    GLfloat pos[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_FLOAT_EQ(pos[0], c[0]);
    EXPECT_FLOAT_EQ(pos[1], c[1]);
    EXPECT_NEAR(pos[2], c[2], 1e-6);
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // From here on the checks are about side effects: projection, viewport width, scissor test and
    // matrix mode must be as they were before the call, so callers need not save them.
    EXPECT_EQ(std::memcmp(after, projection, sizeof after), 0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 64);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
  glDisable(GL_SCISSOR_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace
