// The Device Services table and device context: the default table and its
// slots, the extensions, the building and registration of driver tables, and
// the software transforms a view installs while it draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/devtab.hpp"
#include "ograph/render/ds/ds_table.hpp"
#include "support/ds_recording.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;
using jixtest::DsRecording;
using jixtest::StatementTest;

using Ctx = jixtest::DsContext;

// Adds nothing to StatementTest. Its tests share the registered default table, so a test that
// wants to change a table works on a local copy, a driver record or a recording table.
class DeviceServices : public StatementTest {};

// Looks at the top matrix alone. A stack with leftover pushes could still pass, which is why the
// tests compare depth separately where it matters.
bool is_identity(const JIX_MM_STACK &s) { return JIX_MMIsIdentity_d(s.top->matrix) == 1; }

// ---- The default table -----------------------------------------------------

TEST_F(DeviceServices, DefaultTableIsRegisteredWithEveryDefaultSlot) {
  // The name is given in lower case although the table carries it in upper case, so this lookup
  // also shows that case is ignored.
  JIX_DS_TABLE *t = JIX_DSTableFind("device_services");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, jix::ds_default_table());
  EXPECT_STREQ(t->name, "DEVICE_SERVICES");
  EXPECT_EQ(t->reserved, 0u);
  EXPECT_EQ(t->flags, 0u);
  EXPECT_EQ(t->extension, nullptr);
  EXPECT_STREQ(t->GetDeviceID(), "[Device Services][1.0][Talwen, Inc.][]");
  // A second table filled from zero serves as the reference: a slot of the registered table that
  // had been replaced by a driver would differ from it.
  JIX_DS_TABLE fresh{};
  JIX_DSMakeDefaultTable(&fresh);
  // Walks the slots by number, so a slot that the default builder forgets shows up as null under
  // its own name in the trace.
  for (int n = 0; n < JIX_DS_SLOT_COUNT; n++) {
    SCOPED_TRACE(jix::ds_slot_name(n));
    EXPECT_NE(jix::ds_slot_get(t, n), nullptr);
    EXPECT_EQ(jix::ds_slot_get(t, n), jix::ds_slot_get(&fresh, n));
  }
  // Slots by number and name agree with the members.
  EXPECT_EQ(jix::ds_slot_get(t, 57), reinterpret_cast<jix::DsSlot>(t->SetThick));
  // Number 129 is still a slot while 130 has no name, which pins the upper end of the numbering.
  // Inserting a slot in the middle would shift these numbers and fail here.
  EXPECT_EQ(jix::ds_slot_get(t, 129), reinterpret_cast<jix::DsSlot>(t->WriteVectorFile));
  EXPECT_EQ(jix::ds_slot_number("SetThick"), 57);
  EXPECT_STREQ(jix::ds_slot_name(0), "GetDeviceID");
  EXPECT_EQ(jix::ds_slot_name(130), nullptr);
}

// Each preset field holds something the default builder would not leave there by chance, so any
// write outside the ordinary slots is noticed.
TEST_F(DeviceServices, MakeDefaultTableLeavesHeaderSavedSlotsAndExtensionAlone) {
  JIX_DS_WIN_TABLE ext{};
  JIX_DS_TABLE t{};
  t.reserved = 7;
  t.name = "MINE";
  t.flags = JIX_DS_TABLE_F_WIN;
  // One saved slot is set and its neighbour saved_PopMatrix stays null. Together they show that
  // the builder neither clears nor fills the saved group.
  t.saved_PushMatrix = JIX_DSPushMatrix;
  t.extension = &ext;
  // The argument itself comes back, which lets a caller chain the call; a null argument comes back
  // as null instead of being written through.
  EXPECT_EQ(JIX_DSMakeDefaultTable(&t), &t);
  EXPECT_EQ(t.reserved, 7u);
  EXPECT_STREQ(t.name, "MINE");
  EXPECT_EQ(t.flags, static_cast<JIX_ULONG>(JIX_DS_TABLE_F_WIN));
  EXPECT_EQ(t.saved_PushMatrix, &JIX_DSPushMatrix);
  EXPECT_EQ(t.saved_PopMatrix, nullptr);
  EXPECT_EQ(t.extension, &ext);
  EXPECT_EQ(t.SetThick, &JIX_DSSetThick);
  EXPECT_EQ(JIX_DSMakeDefaultTable(nullptr), nullptr);
}

// ---- The default context ---------------------------------------------------

TEST_F(DeviceServices, FreshContextHasItsStartingValues) {
  // A new context has no table attached. The tests that use Ctx therefore call the JIX_DS
  // functions directly instead of going through ctx->table.
  Ctx ctx;
  ASSERT_NE(ctx.get(), nullptr);
  EXPECT_EQ(ctx->flags, 0u);
  EXPECT_EQ(ctx->style, 1);
  EXPECT_EQ(ctx->x_resolution, 1.0);
  EXPECT_EQ(ctx->y_resolution, 1.0);
  EXPECT_EQ(ctx->palette, 0);
  EXPECT_EQ(ctx->text_mode, 0);
  EXPECT_EQ(ctx->table, nullptr);
  EXPECT_EQ(ctx->acquire_count, 0);
  EXPECT_EQ(ctx->texture, nullptr);
  EXPECT_EQ(ctx->clip_plane_count, 0);
  ASSERT_NE(ctx->mm, nullptr);
  // The projection stack is the selected one at the start. Matrix calls meant for the models need
  // JIX_DSBeginModelView first.
  EXPECT_EQ(ctx->mm->stack_select, JIX_MM_PROJECTION);
  EXPECT_EQ(ctx->mm->projection.depth, 1);
  EXPECT_EQ(ctx->mm->model_view.depth, 1);
  EXPECT_TRUE(is_identity(ctx->mm->projection));
  EXPECT_TRUE(is_identity(ctx->mm->model_view));
  // The colour model is ignored by the default.
  Ctx indexed;
  // Created by hand because the model is the first argument: 1 is passed and color_model still
  // reads 0. The test then has to destroy the context itself.
  JIX_DS_CONTEXT *c = JIX_DSCreateContext(1, MSG_RET, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->color_model, 0);
  EXPECT_EQ(JIX_DSDestroyContext(c, MSG_RET, nullptr), 1);
}

// A context's TrueType font context is keyed by the context's address; it
// goes with the context, so that one made later at the same address starts
// without the old one's font (which the font cache may have freed since).
TEST_F(DeviceServices, DestroyingAContextFreesItsTrueTypeFontContext) {
  // The order matters here: the font is set before the context is destroyed, so a font context
  // that survived would be found again with a font that is not null.
  JIX_DS_CONTEXT *c = JIX_DSCreateContext(0, MSG_RET, nullptr);
  ASSERT_NE(c, nullptr);
  JIX_TT_FONT_CONTEXT *tt = JIX_ttFontContextGet(c);
  ASSERT_NE(tt, nullptr);
  ASSERT_EQ(JIX_ttSetFont(tt, "Helvetica"), 1);
  // The link is made by hand, as asking for a font context by address does not by itself show up
  // in this test as a link from the device context.
  c->tt_context = tt;
  // From here on the address is a lookup key and nothing else. It must not be dereferenced once
  // the context is destroyed.
  const void *address = c;
  EXPECT_EQ(JIX_DSDestroyContext(c, MSG_RET, nullptr), 1);
  // Asking again with the old key has to give an empty font context. If the old one had been kept,
  // its font would still be Helvetica's.
  JIX_TT_FONT_CONTEXT *again = JIX_ttFontContextGet(address);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->font, nullptr);
  // This one belongs to no living device context, so no destroy call would release it.
  JIX_ttFontContextFree(again);
}

// ---- Slot defaults -----------------------------------------------------------

TEST_F(DeviceServices, SetThickRoundsThicknessOverResolution) {
  // The width is thick / resolution rounded to the nearest integer with halves going up. For
  // example 5.0 / 2.0 = 2.5 gives 3, and 1.2 / 0.5 = 2.4 gives 2.
  struct Case {
    double resolution;
    float thick;
    int width;
  };
  // The rows sit on both sides of the rounding step: 2.4 and 2.5 part at the half, 0.49 falls to
  // 0, and 70 / 35.2778 is about 1.98 and becomes 2. Rounding halves to even would fail the 2.5
  // row.
  const Case cases[] = {
      {1.0, 1.0f, 1},
      {1.0, 2.4f, 2},
      {1.0, 2.5f, 3},
      {1.0, 0.0f, 0},
      {1.0, 0.49f, 0},
      {2.0, 5.0f, 3},
      {35.27777777777778, 70.0f, 2},
      {0.5, 1.2f, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.resolution << " " << k.thick);
    Ctx ctx;
    // The vertical resolution is a deliberate odd value: if it took part, 5.0 / 7.0 would give 1
    // where the table expects 3.
    JIX_DSSetResolution(ctx.get(), k.resolution, 7.0);
    EXPECT_EQ(JIX_DSSetThick(ctx.get(), k.thick), k.width);
    EXPECT_EQ(ctx->line_width, k.width);
  }
  // A width that no integer holds is limited, not undefined.
  Ctx ctx;
  // 1.0 / 1e-30 is 1e30, far beyond a 32-bit integer. Converting that directly would be undefined
  // in C++, so the slot has to clamp before it converts; NaN ends as 0.
  JIX_DSSetResolution(ctx.get(), 1e-30, 1.0);
  EXPECT_EQ(JIX_DSSetThick(ctx.get(), 1.0f), 2147483647);
  EXPECT_EQ(JIX_DSSetThick(ctx.get(), NAN), 0);
}

// The arrays start as 1 to 4, so the -1 values must have been written by the calls. The default
// device thus answers -1 for a size it does not know.
TEST_F(DeviceServices, DimensionsAndResolutionDefaults) {
  Ctx ctx;
  JIX_LONG r[4] = {1, 2, 3, 4};
  JIX_DSGetMaxDimensions(ctx.get(), r);
  EXPECT_EQ(std::vector<JIX_LONG>(r, r + 4), (std::vector<JIX_LONG>{-1, -1, -1, -1}));
  JIX_LONG d[4] = {1, 2, 3, 4};
  JIX_DSGetDimensions(ctx.get(), d);
  EXPECT_EQ(std::vector<JIX_LONG>(d, d + 4), (std::vector<JIX_LONG>{-1, -1, -1, -1}));
  JIX_DSSetResolution(ctx.get(), 35.27777777777778, 20.0);
  double x = 0, y = 0;
  JIX_DSGetResolution(ctx.get(), &x, &y);
  EXPECT_EQ(x, 35.27777777777778);
  EXPECT_EQ(y, 20.0);
}

TEST_F(DeviceServices, ValueSlotsStoreIntoTheContext) {
  Ctx ctx;
  JIX_DS_CONTEXT *c = ctx.get();
  // Pairs each setter with the member it must write, so one loop covers all slots of this shape. A
  // new slot with the same signature needs just one more row.
  struct Case {
    const char *slot;
    void (*set)(JIX_DS_CONTEXT *, int);
    JIX_LONG JIX_DS_CONTEXT::*field;
  };
  const Case cases[] = {
      {"SetStyle", JIX_DSSetStyle, &JIX_DS_CONTEXT::style},
      {"SetLineQuality", JIX_DSSetLineQuality, &JIX_DS_CONTEXT::line_quality},
      {"SetQuality", JIX_DSSetQuality, &JIX_DS_CONTEXT::quality},
      {"SetAntialias", JIX_DSSetAntialias, &JIX_DS_CONTEXT::antialias},
      {"SetStencilBufferFill", JIX_DSSetStencilBufferFill, &JIX_DS_CONTEXT::stencil_fill},
      {"SetShading", JIX_DSSetShading, &JIX_DS_CONTEXT::shading},
      {"SetDepthFunction", JIX_DSSetDepthFunction, &JIX_DS_CONTEXT::depth_function},
      {"SetDepthOffset", JIX_DSSetDepthOffset, &JIX_DS_CONTEXT::depth_offset},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.slot);
    // 17 is stored as it is, with no range check in the setter. Writing 0 afterwards shows that
    // the field is replaced rather than combined with the old value.
    k.set(c, 17);
    EXPECT_EQ(c->*k.field, 17);
    k.set(c, 0);
    EXPECT_EQ(c->*k.field, 0);
  }
  // High and low bits are both set, so a setter that kept just the low half would be caught.
  JIX_DSSetLineStyle(c, 0x30000F0F);
  EXPECT_EQ(c->line_style, 0x30000F0F);
  JIX_DSSetDepthFunction(c, 2);
  EXPECT_EQ(JIX_DSGetDepthFunction(c), 2);
  JIX_DSSetShininess(c, 25.0f);
  EXPECT_EQ(c->shininess, 25.0f);
  EXPECT_EQ(JIX_DSSetFontSize(c, 12.5f), 1);
  EXPECT_EQ(c->font_size, 12.5f);
  // The two integers merely provide distinct addresses. The context keeps the pointer it is given,
  // and a null texture clears it again.
  int texture = 0, fallback = 0;
  JIX_DSSetTexture(c, &texture, nullptr, nullptr);
  EXPECT_EQ(c->texture, &texture);
  JIX_DSSetTexture(c, nullptr, nullptr, nullptr);
  EXPECT_EQ(c->texture, nullptr);
  JIX_DSReserved53(c, &fallback);
  EXPECT_EQ(c->fallback_tile_texture, &fallback);
  JIX_GR_COLOR tile{};
  // The colour ends up inside the context by value. Flags, first byte and last byte are compared,
  // so a copy that stops short or skips the flags fails.
  tile.flags = JIX_GR_COLOR_F_ALPHA;
  tile.c.rgba[0] = 10;
  tile.c.rgba[3] = 40;
  JIX_DSSetTileColor(c, &tile);
  EXPECT_EQ(c->tile_color.flags, static_cast<JIX_ULONG>(JIX_GR_COLOR_F_ALPHA));
  EXPECT_EQ(c->tile_color.c.rgba[0], 10);
  EXPECT_EQ(c->tile_color.c.rgba[3], 40);
}

TEST_F(DeviceServices, FlagSlotsSetAndClearTheirBits) {
  Ctx ctx;
  JIX_DS_CONTEXT *c = ctx.get();
  // These setters do two things: they store the colour whatever the last argument is, and they set
  // or clear one flag bit according to it.
  struct Case {
    const char *slot;
    void (*set)(JIX_DS_CONTEXT *, JIX_ULONG, int);
    JIX_ULONG JIX_DS_CONTEXT::*field;
    JIX_ULONG bit;
  };
  const Case cases[] = {
      {"SetBottomColor", JIX_DSSetBottomColor, &JIX_DS_CONTEXT::bottom_color, 0x8000},
      {"SetAmbient", JIX_DSSetAmbient, &JIX_DS_CONTEXT::ambient, 0x10000},
      {"SetDiffuse", JIX_DSSetDiffuse, &JIX_DS_CONTEXT::diffuse, 0x20000},
      {"SetSpecular", JIX_DSSetSpecular, &JIX_DS_CONTEXT::specular, 0x40000},
      {"SetEmission", JIX_DSSetEmission, &JIX_DS_CONTEXT::emission, 0x80000},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.slot);
    // Bit 0x1 belongs to none of the rows and must survive. For SetAmbient the flags go from 0x1
    // to 0x10001 and back to 0x1; a plain assignment would lose the first bit.
    c->flags = 0x1;
    k.set(c, 0xFF102030u, 1);
    EXPECT_EQ(c->*k.field, 0xFF102030u);
    EXPECT_EQ(c->flags, 0x1u | k.bit);
    k.set(c, 0xFF000000u, 0);
    EXPECT_EQ(c->*k.field, 0xFF000000u);
    EXPECT_EQ(c->flags, 0x1u);
  }
  c->flags = 0;
  // The flag follows the second argument: 1, 0 sets 0x10, while 0, 1 leaves the flags at 0.
  JIX_DSSetLighting(c, 1, 0);
  EXPECT_EQ(c->flags, 0x10u);
  JIX_DSSetLighting(c, 0, 1);
  EXPECT_EQ(c->flags, 0u);
  JIX_DSSetDepthTest(c, 1);
  EXPECT_EQ(c->flags, 0x4u);
  EXPECT_EQ(JIX_DSGetDepthTest(c), 1);
  EXPECT_EQ(JIX_DSGetDepthWrite(c), 0);
  // Any non-zero value turns the bit on, and the getter reports 1 and not the 5 that was passed.
  // The depth test bit 0x4 stays, so the sum is 0xC.
  JIX_DSSetDepthWrite(c, 5);
  EXPECT_EQ(c->flags, 0xCu);
  EXPECT_EQ(JIX_DSGetDepthWrite(c), 1);
  // Clearing the test must leave the write bit alone: 0xC becomes 0x8.
  JIX_DSSetDepthTest(c, 0);
  EXPECT_EQ(c->flags, 0x8u);
  EXPECT_EQ(JIX_DSGetDepthTest(c), 0);
}

TEST_F(DeviceServices, AlphaLockKeepsTheAlpha) {
  Ctx ctx;
  JIX_DSSetAlphaChannel(ctx.get(), 0.25f);
  EXPECT_EQ(ctx->alpha, 0.25f);
  // While this bit is set the setter returns with the alpha unchanged, so 0.25 remains after a
  // request for 0.75. Once the bit is cleared, the same call takes effect.
  ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
  JIX_DSSetAlphaChannel(ctx.get(), 0.75f);
  EXPECT_EQ(ctx->alpha, 0.25f);
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ALPHA_LOCK);
  JIX_DSSetAlphaChannel(ctx.get(), 0.75f);
  EXPECT_EQ(ctx->alpha, 0.75f);
}

TEST_F(DeviceServices, ClipPlaneDefaultsAddNothingAndReadZeros) {
  Ctx ctx;
  // The count is preset to 3 so that the answers can be told apart: 3 is the unchanged count, 2
  // would be the number passed in and 5 the sum.
  ctx->clip_plane_count = 3;
  const double planes[8] = {1, 0, 0, -1, 0, 1, 0, -1};
  EXPECT_EQ(JIX_DSSetClipPlanes(ctx.get(), 2, planes), 3);
  EXPECT_EQ(ctx->clip_plane_count, 3);
  double out[12];
  // Nine marks the elements that were not written. Two planes of four numbers fill out[0] to
  // out[7], and the last four elements must keep the mark.
  for (double &v : out) v = 9.0;
  JIX_DSGetClipPlanes(ctx.get(), 0, 2, out);
  for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], 0.0) << i;
  for (int i = 8; i < 12; i++) EXPECT_EQ(out[i], 9.0) << i;  // exactly count x 4
  JIX_DSGetClipPlanes(ctx.get(), 0, 0, out);
  EXPECT_EQ(out[8], 9.0);
}

// The slots take (left, right, top, bottom, near, far); the matrix manager
// gets (left, right, bottom, top, near, far).
TEST_F(DeviceServices, FrustumAndOrthoExchangeTopAndBottom) {
  // Both slots have the same signature as each other and the same as their matrix manager
  // partners, so one row needs only the two function pointers.
  struct Case {
    const char *slot;
    void (*slot_fn)(JIX_DS_CONTEXT *, double, double, double, double, double, double);
    JIX_MM *(*mm_fn)(JIX_MM *, double, double, double, double, double, double);
  };
  const Case cases[] = {
      {"SetFrustum", JIX_DSSetFrustum, JIX_MMFrustum},
      {"SetOrtho", JIX_DSSetOrtho, JIX_MMOrtho},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.slot);
    // Three fresh contexts start from an identity projection: one is driven through the slot, one
    // gets the exchanged order directly and one gets the order unchanged.
    Ctx ctx, expected, swapped;
    k.slot_fn(ctx.get(), -1.0, 2.0, 3.0, -0.5, 1.0, 10.0);
    k.mm_fn(expected->mm, -1.0, 2.0, -0.5, 3.0, 1.0, 10.0);
    k.mm_fn(swapped->mm, -1.0, 2.0, 3.0, -0.5, 1.0, 10.0);
    const double *got = ctx->mm->projection.top->matrix;
    for (int i = 0; i < 16; i++) EXPECT_EQ(got[i], expected->mm->projection.top->matrix[i]) << i;
    // Guards the test itself: with these bounds the two orders give different matrices, so the
    // match above cannot come from values for which the exchange makes no difference.
    EXPECT_NE(std::memcmp(got, swapped->mm->projection.top->matrix, sizeof(double) * 16), 0);
  }
}

TEST_F(DeviceServices, ViewportIsStoredAndTruncatedForTheMatrixManager) {
  Ctx ctx;
  // The second value separates truncation from rounding down: -3.7 becomes -3, where a floor would
  // give -4. The context keeps the fractions; the matrix manager has integers.
  const float vp[4] = {10.9f, -3.7f, 101.5f, 50.0f};
  JIX_DSSetViewport(ctx.get(), vp);
  for (int i = 0; i < 4; i++) EXPECT_EQ(ctx->viewport[i], vp[i]);
  EXPECT_EQ(ctx->mm->viewport[0], 10);
  EXPECT_EQ(ctx->mm->viewport[1], -3);
  EXPECT_EQ(ctx->mm->viewport[2], 101);
  EXPECT_EQ(ctx->mm->viewport[3], 50);
}

TEST_F(DeviceServices, MatrixSlotsDriveTheMatrixManager) {
  Ctx ctx;
  JIX_DS_CONTEXT *c = ctx.get();
  JIX_DSBeginModelView(c, nullptr);
  EXPECT_EQ(c->mm->stack_select, JIX_MM_MODELVIEW);
  // Elements 12 to 14 hold the translation 5, 6, 7, so reading them back from the top of the stack
  // shows which matrix was multiplied.
  const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // The push comes before the multiply, so the translation lands on the second level. Popping must
  // then uncover the identity that BeginModelView left.
  JIX_DSPushMatrix(c, MSG_RET, nullptr);
  EXPECT_EQ(c->mm->model_view.depth, 2);
  JIX_DSMultMatrix(c, t);
  EXPECT_EQ(c->mm->model_view.top->matrix[12], 5.0);
  EXPECT_EQ(c->mm->model_view.top->matrix[14], 7.0);
  JIX_DSPopMatrix(c, MSG_RET, nullptr);
  EXPECT_EQ(c->mm->model_view.depth, 1);
  EXPECT_TRUE(is_identity(c->mm->model_view));
  // A later traversal starts again from identity.
  JIX_DSMultMatrix(c, t);
  // The multiply just before, without a push, dirties the bottom level. Beginning the model view
  // again has to reset it, or transforms of one traversal would carry over into the next.
  JIX_DSBeginModelView(c, nullptr);
  EXPECT_TRUE(is_identity(c->mm->model_view));
  // The end of a view leaves the projection current and identity.
  JIX_DSSetOrtho(c, -1, 1, 1, -1, 1, 2);
  // Selects the projection explicitly, because the model view stack has been current since
  // BeginModelView.
  JIX_MMSelectStack(c->mm, JIX_MM_PROJECTION);
  JIX_DSSetOrtho(c, -1, 1, 2, -1, 1, 3);
  EXPECT_FALSE(is_identity(c->mm->projection));
  // The other stack is made current on purpose: EndProjection must select the projection by itself
  // and reset it, not merely reset whatever is current.
  JIX_MMSelectStack(c->mm, JIX_MM_MODELVIEW);
  JIX_DSEndProjection(c);
  EXPECT_EQ(c->mm->stack_select, JIX_MM_PROJECTION);
  EXPECT_TRUE(is_identity(c->mm->projection));
}

TEST_F(DeviceServices, LightDefaultsReportUnimplementedAndReturnNull) {
  Ctx ctx;
  JIX_DS_CONTEXT *c = ctx.get();
  const float att[3] = {1, 0, 0};
  const double dir[3] = {0, 0, 1};
  const float fdir[3] = {0, 0, -1};
  // The four creators differ in their arguments. Captureless lambdas bring them to this one
  // pointer type and ignore what a given light does not take.
  struct Case {
    const char *name;
    void *(*create)(JIX_DS_CONTEXT *, const float *, const double *, const float *);
  };
  const Case cases[] = {
      {"CreateAmbientLight",
       [](JIX_DS_CONTEXT *x, const float *, const double *, const float *) {
         return JIX_DSCreateAmbientLight(x, 1.0f, 0xFFFFFFFFu, MSG_RET, nullptr);
       }},
      {"CreateDirectedLight",
       [](JIX_DS_CONTEXT *x, const float *a, const double *d, const float *) {
         return JIX_DSCreateDirectedLight(x, 1.0f, a, 0xFFFFFFFFu, d, 0, MSG_RET, nullptr);
       }},
      {"CreatePointLight",
       [](JIX_DS_CONTEXT *x, const float *a, const double *d, const float *) {
         return JIX_DSCreatePointLight(x, 1.0f, a, 0xFFFFFFFFu, d, 1, MSG_RET, nullptr);
       }},
      {"CreateSpotLight",
       [](JIX_DS_CONTEXT *x, const float *a, const double *d, const float *f) {
         return JIX_DSCreateSpotLight(x, 1.0f, a, 0xFFFFFFFFu, d, f, 30.0f, 2.0f, 2, MSG_RET, nullptr);
       }},
  };
  // Clears an error that an earlier test may have left, so that the final check for code 0 speaks
  // about these calls alone.
  JIX_MessageResetSysvErrorState();
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared for each light; otherwise a message from an earlier row would remain in the text
    // that is searched.
    captured().clear();
    EXPECT_EQ(k.create(c, att, dir, fdir), nullptr);
    EXPECT_NE(captured().find(std::string(k.name) + " is currently unimplemented."), std::string::npos)
        << captured();
  }
  captured().clear();
  // Destroying reports failure with 0, whereas drawing has no result, so for DrawLight the message
  // is the only sign.
  EXPECT_EQ(JIX_DSDestroyLight(c, nullptr, MSG_RET, nullptr), 0);
  JIX_DSDrawLight(c, nullptr, 0, nullptr);
  EXPECT_NE(captured().find("DestroyLight is currently unimplemented."), std::string::npos) << captured();
  EXPECT_NE(captured().find("DrawLight is currently unimplemented."), std::string::npos) << captured();
  // Informational: no error is left behind.
  EXPECT_EQ(jix::error_state_code(), 0);
}

TEST_F(DeviceServices, AnswerDefaultsKnowNothing) {
  Ctx ctx;
  JIX_DS_CONTEXT *c = ctx.get();
  char buffer[64] = "x";
  EXPECT_EQ(JIX_DSGetDeviceInfo(c, 0, buffer, sizeof buffer), 0);
  // Output arguments in this test start with values other than the expected answer, so a default
  // that returns without writing them is caught.
  JIX_LONG hits = 5, subs = 5;
  void *sub = buffer;
  EXPECT_EQ(JIX_DSGetSelection(c, &hits, &sub, &subs, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(subs, 0);
  EXPECT_EQ(sub, nullptr);
  int status = 1;
  EXPECT_EQ(JIX_DSReadDepthBuffer(c, nullptr, &status, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(status, 0);
  status = 1;
  JIX_DSWriteDepthBuffer(c, nullptr, nullptr, &status);
  EXPECT_EQ(status, 0);
  status = 1;
  EXPECT_EQ(JIX_DSReadImage(c, nullptr, &status, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(status, 0);
  int16_t nx = 0, ny = 0;
  // The tile count needs no context: with null it still answers 1 by 1 and reports success, so a
  // caller can loop over tiles without a special case.
  EXPECT_EQ(JIX_DSGetTextureTileCount(nullptr, &nx, &ny), 1);
  EXPECT_EQ(nx, 1);
  EXPECT_EQ(ny, 1);
  // Nine floats for a call that writes eight: the last one keeps 3.0 and shows that the call stays
  // within its length.
  float extent[9];
  for (float &v : extent) v = 3.0f;
  JIX_DSGetTextDimensions(c, nullptr, extent);
  for (int i = 0; i < 8; i++) EXPECT_EQ(extent[i], 0.0f) << i;
  EXPECT_EQ(extent[8], 3.0f);
  EXPECT_EQ(JIX_DSCreateText(c, "abc", 1, 0, nullptr, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_DSCreateTexture(c, nullptr, nullptr, 0, 0, 0, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_DSCreatePolygon(c, nullptr, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_DSCreatePolyline(c, nullptr, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_DSCreateShader(c, "", "", 0, 0, 0, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(JIX_DSActivateShader(c, nullptr, 0, 0, 0, 0, nullptr), 0);
  // Feedback and vector files answer 0, not supported, while the begin, end and acquire calls
  // below answer 1 so that drawing can go on over a default table.
  EXPECT_EQ(JIX_DSBeginFeedback(c, MSG_RET, nullptr), 0);
  EXPECT_EQ(JIX_DSWriteVectorFile(c, "text", MSG_RET, nullptr), 0);
  // The successes.
  EXPECT_EQ(JIX_DSAcquireContext(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_DSBeginRender(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_DSEndRender(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_DSCreateTarget(c, nullptr, 0, nullptr, nullptr, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_DSReserved20(c), 1);
  EXPECT_EQ(JIX_DSDrawInstance(c, 1, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_DSEndSelect(c, MSG_RET, nullptr), 1);
  // No slot touched the state.
  EXPECT_EQ(c->flags, 0u);
  EXPECT_EQ(c->style, 1);
}

// ---- Extensions --------------------------------------------------------------

TEST_F(DeviceServices, FreshWindowExtensionAnswersEverySlot) {
  // Starts from zero, so each pointer found below was set by the init call and not left over from
  // a driver.
  JIX_DS_WIN_TABLE ext{};
  JIX_DS_WinInit(&ext);
  ASSERT_NE(ext.Reserved0, nullptr);
  ASSERT_NE(ext.SetTitle, nullptr);
  ASSERT_NE(ext.UpdateColorCount, nullptr);
  ASSERT_NE(ext.Show, nullptr);
  ASSERT_NE(ext.SetCursor, nullptr);
  ASSERT_NE(ext.RegisterCursor, nullptr);
  ASSERT_NE(ext.SetEventMask, nullptr);
  ASSERT_NE(ext.SetTimerInterval, nullptr);
  ASSERT_NE(ext.Reserved8, nullptr);
  Ctx ctx;
  const UCHAR image[32] = {}, mask[32] = {};
  // A table whose driver registers no cursors and keeps no timer is still
  // safe to ask.
  EXPECT_EQ(ext.RegisterCursor(nullptr, nullptr, image, mask, 1, 1, 0), nullptr);
  ext.SetTimerInterval(ctx.get(), 0.5f);
  ext.SetEventMask(ctx.get(), 0x10, 0);
  ext.SetTitle(ctx.get(), "title");
  ext.Show(ctx.get(), 1, 1);
  ext.SetCursor(ctx.get(), 0, 0, image, mask, 0, 0);
  ext.UpdateColorCount(ctx.get());
  ext.Reserved0(ctx.get(), nullptr);
  // Of the window defaults called here, this one answers 1, while RegisterCursor answers null; the
  // others return nothing that is checked.
  EXPECT_EQ(ext.Reserved8(ctx.get()), 1);
  EXPECT_EQ(ctx->flags, 0u);
}

TEST_F(DeviceServices, FreshPrinterExtensionDoesNothing) {
  JIX_DS_PRINT_TABLE ext{};
  JIX_DS_PrintInit(&ext);
  ASSERT_NE(ext.NewPage, nullptr);
  ASSERT_NE(ext.NewDocument, nullptr);
  ASSERT_NE(ext.Reserved2, nullptr);
  Ctx ctx;
  ext.NewPage(ctx.get());
  ext.NewDocument(ctx.get());
  char buffer[16];
  // The answer is 0 and the buffer is deliberately not examined, since it was never filled before
  // the call.
  EXPECT_EQ(ext.Reserved2(ctx.get(), 3, buffer, sizeof buffer), 0);
}

// ---- Building and registering the tables ---------------------------------------

std::vector<std::string> &init_calls() {
  // Created at first use and kept for the whole process, so a test must clear it before it
  // compares the list. The names are in the order in which the inits ran.
  static std::vector<std::string> calls;
  return calls;
}

JIX_DS_TABLE *init_fails(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  init_calls().emplace_back("fails");
  // An init that gives up releases the copy it was handed before it returns null; nothing else in
  // this test frees that copy.
  JIX_MemFree(base, "device table", MSG_RET);
  return nullptr;
}

// A window driver: its own longer record with the extension after it.
struct WinDriver {
  // The common part is a whole JIX_DS_TABLE held as a member. Callers see just its address and
  // reach the extension through the pointer in it.
  JIX_DS_TABLE table;
  JIX_LONG own[2];
  JIX_DS_WIN_TABLE ext;
};
// Has static storage because the registry hands out this very address, and it can still be looked
// up after the test has ended.
WinDriver g_win_driver;
const JIX_DS_DRIVER *g_seen_pairs = nullptr;
JIX_DS_TABLE *g_seen_base = nullptr;

// Returns a value that the default would not give for a thickness of 1, and does not use the
// context, so it can be called with null.
int window_thick(JIX_DS_CONTEXT *, float) { return 99; }

JIX_DS_TABLE *init_window(JIX_DS_TABLE *base, const JIX_DS_DRIVER *pairs) {
  init_calls().emplace_back("window");
  g_seen_pairs = pairs;
  g_seen_base = base;
  // Set on the copy before it is duplicated, so the driver's record gets the flag as well. The
  // extension and SetThick are set afterwards and exist in the record alone.
  base->flags |= JIX_DS_TABLE_F_WIN;
  g_win_driver.table = *base;
  g_win_driver.table.extension = &g_win_driver.ext;
  JIX_DS_WinInit(&g_win_driver.ext);
  g_win_driver.table.SetThick = window_thick;
  // Returns a record other than the one it was given. The builder must register what the init
  // returns, not the copy it passed in.
  return &g_win_driver.table;
}

TEST_F(DeviceServices, DriverPairsAreWalkedFromLastToFirst) {
  init_calls().clear();
  // One pair for each outcome: an init that works, no init and no module to load, and an init that
  // returns null.
  const JIX_DS_DRIVER pairs[] = {
      {"DSTEST_WINDOW", init_window},
      {"DSTEST_NO_MODULE", nullptr},
      {"DSTEST_FAILS", init_fails},
  };
  captured().clear();
  jix::ds_build_tables(pairs, 3);
  // The last pair ran first, and the failure did not stop the walk: the window driver before it in
  // the list was still built.
  EXPECT_EQ(init_calls(), (std::vector<std::string>{"fails", "window"}));

  // The failing init: -540 once, nothing registered.
  const std::string out = captured();
  const std::string msg = "Error initializing graphics device DSTEST_FAILS.";
  ASSERT_NE(out.find(msg), std::string::npos) << out;
  // Searches again one character past the first match, so a second copy of the same message would
  // be found.
  EXPECT_EQ(out.find(msg, out.find(msg) + 1), std::string::npos) << out;
  EXPECT_EQ(JIX_DSTableFind("DSTEST_FAILS"), nullptr);
  // The pair without init nor module: skipped without a word.
  EXPECT_EQ(out.find("DSTEST_NO_MODULE"), std::string::npos) << out;
  EXPECT_EQ(JIX_DSTableFind("DSTEST_NO_MODULE"), nullptr);

  // The driver got a copy of the default table and the pair list; its own
  // record is registered under the pair's name.
  EXPECT_EQ(g_seen_pairs, pairs);
  ASSERT_NE(g_seen_base, nullptr);
  JIX_DS_TABLE *win = JIX_DSTableFind("dstest_window");
  ASSERT_EQ(win, &g_win_driver.table);
  // init_window sets no name, so this one was filled in by the builder from the pair. The lookup
  // above used lower case on purpose.
  EXPECT_STREQ(win->name, "DSTEST_WINDOW");
  EXPECT_EQ(win->flags, static_cast<JIX_ULONG>(JIX_DS_TABLE_F_WIN));
  EXPECT_EQ(win->extension, &g_win_driver.ext);
  // Null is fine as a context here because window_thick ignores it. GetDeviceID below was not
  // replaced and still holds the default.
  EXPECT_EQ(win->SetThick(nullptr, 1.0f), 99);
  EXPECT_EQ(win->GetDeviceID, &JIX_DSGetDeviceID);
  EXPECT_EQ(static_cast<JIX_DS_WIN_TABLE *>(win->extension)->Reserved8(nullptr), 1);
  // The default table is untouched by the driver's changes.
  EXPECT_EQ(jix::ds_default_table()->SetThick, &JIX_DSSetThick);
  EXPECT_EQ(jix::ds_default_table()->flags, 0u);
  // init_window copied the base and returned its own record, so the base is still allocated and
  // the test has to release it.
  JIX_MemFree(g_seen_base, "device table", MSG_RET);
}

TEST_F(DeviceServices, BuildingTwiceDoesNothingTheSecondTime) {
  // May already have run in this process; the call is harmless then, and the test needs the tables
  // to exist before it compares pointers.
  JIX_DSTablesInit();
  JIX_DS_TABLE *first = JIX_DSTableFind("DEVICE_SERVICES");
  ASSERT_NE(first, nullptr);
  // Of the five drivers PRINTER, BUFFER, MESA and VRML are built in;
  // WINDOW needs the OpenGL plug-in.
  for (int i = 0; i < jix::kDsDriverCount; i++) {
    const char *name = jix::ds_drivers()[i].name;
    SCOPED_TRACE(name);
    if (std::strcmp(name, "WINDOW") != 0)
      EXPECT_NE(JIX_DSTableFind(name), nullptr);
    else
      EXPECT_EQ(JIX_DSTableFind(name), nullptr);
  }
  // Emptied after the first build, so the check below covers the repeated calls alone. Both entry
  // points must be silent and must keep the same default table, as others may hold its address.
  captured().clear();
  JIX_DSTablesInit();
  JIX_DeviceTableInit();
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(JIX_DSTableFind("DEVICE_SERVICES"), first);
  EXPECT_EQ(jix::ds_default_table(), first);
}

TEST_F(DeviceServices, DriverOrderAndRegistration) {
  // The order is part of the contract, since the tables are built from the end of this list to its
  // start. The array must have as many names as kDsDriverCount.
  const char *names[] = {"PRINTER", "WINDOW", "MESA", "BUFFER", "VRML"};
  for (int i = 0; i < jix::kDsDriverCount; i++) EXPECT_STREQ(jix::ds_drivers()[i].name, names[i]);
  // The entry just past the count has a null name, so the list can also be walked without knowing
  // its length.
  EXPECT_EQ(jix::ds_drivers()[jix::kDsDriverCount].name, nullptr);

  // Static, because registration keeps the pointer and not a copy, as the lookups below show. A
  // local table would leave a dangling entry behind.
  static JIX_DS_TABLE mine{};
  JIX_DSMakeDefaultTable(&mine);
  mine.name = "DSTEST_MINE";
  EXPECT_EQ(JIX_DSTableRegister(&mine, MSG_RET), 1);
  EXPECT_EQ(JIX_DSTableFind("dstest_mine"), &mine);
  EXPECT_EQ(JIX_DSTableFind("DSTEST_MINE"), &mine);
  // A table without a name cannot be registered.
  static JIX_DS_TABLE nameless{};
  EXPECT_EQ(JIX_DSTableRegister(&nameless, MSG_RET), 0);
  // Null and empty names are refused alike with 0. A null name is also accepted by the lookup,
  // which finds nothing.
  nameless.name = "";
  EXPECT_EQ(JIX_DSTableRegister(&nameless, MSG_RET), 0);
  EXPECT_EQ(JIX_DSTableFind(nullptr), nullptr);
}

TEST_F(DeviceServices, MissingDriverModuleGivesNoEntry) {
  captured().clear();
  // An unknown, an empty and a null name give the same quiet null, so a driver that is not
  // installed is not reported as an error.
  EXPECT_EQ(JIX_ObjGrDriverLoad("DSTEST_NO_SUCH"), nullptr);
  EXPECT_EQ(JIX_ObjGrDriverLoad(""), nullptr);
  EXPECT_EQ(JIX_ObjGrDriverLoad(nullptr), nullptr);
  EXPECT_EQ(captured(), "");
}

// ---- Loadable driver modules ------------------------------------------------------

namespace fs = std::filesystem;

// A distribution whose binary directory holds copies of the test module, and
// a working directory that holds one too. The distribution folder is read at
// start-up: each test runs in a process of its own.
class DsDriverModules : public StatementTest {
 protected:
  // The process number keeps the folders of test processes that run at the same time apart.
  fs::path root_ = fs::temp_directory_path() / ("ds_modules_" + std::to_string(getpid()));
  fs::path dist_ = root_ / "dist";
  fs::path work_ = root_ / "work";
  // Taken while the fixture is constructed, before SetUp changes the directory, so that TearDown
  // can return to it.
  fs::path cwd_ = fs::current_path();
  void SetUp() override {
    // TearDown has the same test. The two must agree, or the outer process would remove folders
    // and change directories that it never set up.
    if (!jixtest::running_alone()) return;  // the test runs again alone
    const fs::path bin = dist_ / "bin" / "bin.x86_64";
    fs::create_directories(bin);
    fs::create_directories(work_ / "bin" / "bin.x86_64");
    // The file name is the driver name in lower case followed by _driver.so, so this copy answers
    // to DSTEST.
    fs::copy_file(JIX_TEST_DSDRIVER, bin / "dstest_driver.so");
    // A library without the entry.
    fs::copy_file(JIX_TEST_MODULE_DIR "/testmod.so", bin / "noentry_driver.so");
    // Modules that only the working directory has.
    fs::copy_file(JIX_TEST_DSDRIVER, work_ / "dscwd_driver.so");
    // The same module is placed under another suffix and in a matching subdirectory, so that a
    // search relative to the working directory would have something to find in each form.
    fs::copy_file(JIX_TEST_DSDRIVER, work_ / "dscwd_driver.dll");
    fs::copy_file(JIX_TEST_DSDRIVER, work_ / "bin" / "bin.x86_64" / "dscwd_driver.so");
    // Has to precede StatementTest::SetUp, because the distribution folder is read at start-up and
    // a later change would go unnoticed.
    setenv("JIX_DIR", dist_.c_str(), 1);
    fs::current_path(work_);
    StatementTest::SetUp();
  }
  void TearDown() override {
    if (!jixtest::running_alone()) return;
    // Leaves the working folder before the tree is deleted, so the process does not end up in a
    // directory that no longer exists.
    fs::current_path(cwd_);
    fs::remove_all(root_);
  }
};

TEST_F(DsDriverModules, ModuleInBinaryDirectoryIsLoadedAndRegistered) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_DS_DRIVER_INIT init = JIX_ObjGrDriverLoad("DSTEST");
  ASSERT_NE(init, nullptr);
  // The module name is the lower-case driver name.
  EXPECT_EQ(JIX_ObjGrDriverLoad("dsTest"), init);

  // The inits are all null, which makes the builder look for a module for each pair. Only the
  // first of the three can be loaded.
  const JIX_DS_DRIVER pairs[] = {{"DSTEST", nullptr}, {"NOENTRY", nullptr}, {"DSCWD", nullptr}};
  captured().clear();
  jix::ds_build_tables(pairs, 3);
  EXPECT_EQ(captured(), "");
  JIX_DS_TABLE *t = JIX_DSTableFind("DSTEST");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, jix::ds_default_table());
  EXPECT_STREQ(t->name, "DSTEST");
  // This mark and the next two slots come from the module: 2 goes into SetStyle and 1002 comes
  // back from GetDepthFunction, without any context. SetThick was left alone and is still the
  // default.
  EXPECT_EQ(t->reserved, 0x5D5Du);
  t->SetStyle(nullptr, 2);
  EXPECT_EQ(t->GetDepthFunction(nullptr), 1002);
  EXPECT_EQ(t->SetThick, &JIX_DSSetThick);
  // A library without the entry, and modules in the working directory only,
  // give no driver and no message.
  EXPECT_EQ(JIX_DSTableFind("NOENTRY"), nullptr);
  EXPECT_EQ(JIX_DSTableFind("DSCWD"), nullptr);
}

TEST_F(DsDriverModules, WorkingDirectoryIsNeverSearched) {
  JIX_TEST_IN_OWN_PROCESS();
  // Makes sure the copy really lies in the current directory; otherwise the null below could
  // simply mean that the file was missing.
  ASSERT_TRUE(fs::exists("dscwd_driver.so"));
  EXPECT_EQ(JIX_ObjGrDriverLoad("DSCWD"), nullptr);
  EXPECT_EQ(JIX_ObjGrDriverLoad("NOENTRY"), nullptr);
}

// ---- Software transforms ------------------------------------------------------

// What a view with DOUBLE does around its models.
void fake_view_step(JIX_DS_CONTEXT *ctx, bool fail) {
  // Swaps the five model view slots of the context's table in place and puts them back when it
  // goes out of scope, which covers both the normal end and the error below.
  jix::DsSoftTransforms soft(ctx);
  JIX_DS_TABLE *t = ctx->table;
  // The scale of 2 makes the first element differ from identity, so the check below proves that
  // the matrix manager did the multiplication.
  const double m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
  t->BeginModelView(ctx, nullptr);
  t->PushMatrix(ctx, MSG_RET, nullptr);
  t->MultMatrix(ctx, m);
  EXPECT_EQ(ctx->mm->model_view.top->matrix[0], 2.0);
  EXPECT_TRUE(ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX);
  // Leaves the function as a C++ exception, so PopMatrix and EndModelView are skipped while the
  // destructor of soft still runs.
  if (fail) JIX_Message(JIX_M_GR2_UNIMPLEMENTED, MSG_LONGJMP, "fake view");
  t->PopMatrix(ctx, MSG_RET, nullptr);
  t->EndModelView(ctx);
}

TEST_F(DeviceServices, SoftwareTransformsAreRestoredAfterTheView) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "abandoned by an error" : "drawn");
    DsRecording rec;
    JIX_DS_CONTEXT *ctx = rec.context();
    ASSERT_NE(ctx, nullptr);
    JIX_DS_TABLE *t = rec.table();
    // A copy by value is needed: the slots are exchanged inside the same table, so a pointer to it
    // would show the changed state.
    const JIX_DS_TABLE before = *t;
    try {
      fake_view_step(ctx, fail);
    } catch (...) {
      // Reached on the failing pass alone; an exception during the normal pass counts as a
      // failure.
      EXPECT_TRUE(fail);
    }
    // The five slots ran as the matrix-manager defaults, not the driver's.
    EXPECT_EQ(rec.count("BeginModelView"), 0) << rec.log();
    EXPECT_EQ(rec.count("PushMatrix"), 0);
    EXPECT_EQ(rec.count("MultMatrix"), 0);
    // The saved slots are not cleared when the view ends. They go on holding the driver's
    // functions next to the restored ones.
    EXPECT_EQ(t->saved_PushMatrix, before.PushMatrix);
    EXPECT_EQ(t->saved_PopMatrix, before.PopMatrix);
    EXPECT_EQ(t->saved_MultMatrix, before.MultMatrix);
    EXPECT_EQ(t->saved_BeginModelView, before.BeginModelView);
    EXPECT_EQ(t->saved_EndModelView, before.EndModelView);
    // ... and now hold the driver's operations again.
    EXPECT_EQ(t->BeginModelView, before.BeginModelView);
    EXPECT_EQ(t->EndModelView, before.EndModelView);
    EXPECT_EQ(t->MultMatrix, before.MultMatrix);
    EXPECT_EQ(t->PopMatrix, before.PopMatrix);
    EXPECT_EQ(t->PushMatrix, before.PushMatrix);
    EXPECT_FALSE(ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX);
    // A real call after the restore has to reach the recorder again. The count of 1 also shows
    // that no earlier push was logged.
    t->PushMatrix(ctx, MSG_RET, nullptr);
    EXPECT_EQ(rec.count("PushMatrix"), 1);
  }
}

TEST_F(DeviceServices, NestedSoftwareTransformsRestoreOnlyAtTheOuterEnd) {
  DsRecording rec;
  JIX_DS_CONTEXT *ctx = rec.context();
  JIX_DS_TABLE *t = rec.table();
  // Kept before any swap, so it is the driver's own function that the saved slot and the final
  // state are compared with.
  const JIX_DS_PushMatrix_FN driver = t->PushMatrix;
  {
    jix::DsSoftTransforms outer(ctx);
    {
      // The inner object must not save again. By now the slot holds JIX_DSPushMatrix, and saving
      // that over saved_PushMatrix would lose the driver's function for good.
      jix::DsSoftTransforms inner(ctx);
      EXPECT_EQ(t->PushMatrix, &JIX_DSPushMatrix);
    }
    // Still the software version after the inner scope has closed, since the outer view is not
    // finished. Restoring here would send the rest of its transforms to the driver.
    EXPECT_EQ(t->PushMatrix, &JIX_DSPushMatrix);
    EXPECT_EQ(t->saved_PushMatrix, driver);
    EXPECT_TRUE(ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX);
  }
  EXPECT_EQ(t->PushMatrix, driver);
  EXPECT_FALSE(ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX);
}

// ---- The recording table ------------------------------------------------------

TEST_F(DeviceServices, RecordingTableLogsAndDoesWhatTheDefaultDoes) {
  DsRecording rec;
  JIX_DS_CONTEXT *ctx = rec.context();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->table, rec.table());
  JIX_DS_TABLE *t = ctx->table;
  t->PushName(ctx, 17);
  // The recorder logs the call and also passes it on: at resolution 1.0 the thickness 2.5 becomes
  // 3, as with the plain default.
  EXPECT_EQ(t->SetThick(ctx, 2.5f), 3);
  EXPECT_EQ(ctx->line_width, 3);
  EXPECT_STREQ(t->GetDeviceID(), "[Device Services][1.0][Talwen, Inc.][]");
  // The context stands in as an arbitrary non-null polygon. The log prints it as a star, which
  // keeps the text the same from run to run, while ptrs holds the real address.
  t->DrawPolygon(ctx, ctx, MSG_RET, nullptr);
  t->PopName(ctx);
  EXPECT_EQ(rec.names(),
            (std::vector<std::string>{"PushName", "SetThick", "GetDeviceID", "DrawPolygon", "PopName"}));
  EXPECT_EQ(rec.log(), "PushName(17) SetThick(2.5) GetDeviceID() DrawPolygon(0, *) PopName()");
  // The recorded number agrees with the slot numbering of the table, where PushName is 30.
  EXPECT_EQ(rec.calls()[0].slot, 30);
  EXPECT_EQ(rec.calls()[3].ptrs[0], ctx);
  // With a list of names the result is filtered but keeps the order of the calls, so a test can
  // check pairs without listing what lies between them.
  EXPECT_EQ(rec.names({"PushName", "PopName"}), (std::vector<std::string>{"PushName", "PopName"}));
  EXPECT_EQ(rec.count("SetThick"), 1);
  rec.clear();
  EXPECT_TRUE(rec.calls().empty());
}

}  // namespace
