// Selection and instances of the software renderer, in an off-screen
// context: named squares drawn in selection mode come back nearest first,
// one entry per first name, with the tie rule, the sub-selection and the
// overflow rule; instances captured and drawn back through fake image and
// depth slots that hand out known pixels and depths.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "ograph/render/mesa/mesa_select.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace {

class MesaSelect : public jixtest::StatementTest {};

// Projection covering the whole 64 x 64 context; larger z is nearer.
void setup_view() {
  // Coordinates are pixels, and z from -10 to 10 is visible with window depth (10 - z) / 20, so z
  // = 5 gives 0.25 and z = -5 gives 0.75. glOrtho multiplies the current matrix, so the identity
  // must be loaded first or repeated passes in one context would compound.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 64, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void square(float x, float y, float z, float size = 16.0f) {
  glBegin(GL_QUADS);
  glVertex3f(x, y, z);
  glVertex3f(x + size, y, z);
  glVertex3f(x + size, y + size, z);
  glVertex3f(x, y + size, z);
  glEnd();
}

struct Named {
  // The first name pushed is the bottom of the stack and the first name in the hit record; it is
  // the one that identifies the entry.
  std::vector<JIX_LONG> names;  // pushed in this order; may be empty
  float z;
  // The default keeps the square inside the 64-pixel view; a value such as 200 puts it outside.
  float x = 10.0f;
};

// Holds copies, so the buffers handed back by the library can be freed before the checks run. The
// two flags keep a null pointer apart from an empty list.
struct Result {
  std::vector<JIX_ULONG> names;
  std::vector<JIX_LONG> sub;
  bool null_result = true;
  bool sub_null = true;
};

// One selection pass over the squares through the slots.
Result pick(jixtest::OsMesaContext &gl, const std::vector<Named> &squares, int later_wins, bool want_sub = true) {
  JIX_DS_CONTEXT *ctx = gl.context();
  JIX_DS_TABLE *t = ctx->table;
  // Selection must begin before anything is drawn, since hits are recorded into the buffer that
  // this call sets up. The table's slots must have been filled beforehand.
  EXPECT_EQ(t->BeginSelect(ctx, MSG_RET, nullptr), 1);
  EXPECT_NE(ctx->selection_buffer, nullptr);
  setup_view();
  for (const Named &s : squares) {
    // Names are pushed before the square and popped after it. Changing the name stack closes the
    // pending hit record, so each visible square gets a record of its own.
    for (JIX_LONG n : s.names) t->PushName(ctx, n);
    square(s.x, 10.0f, s.z);
    for (size_t k = 0; k < s.names.size(); ++k) t->PopName(ctx);
    // Resetting the (empty) name stack closes the unnamed square's record.
    if (s.names.empty()) glInitNames();
  }
  Result r;
  // Start values that GetSelection must overwrite: on an empty result the checks below want a
  // count of 0, which -1 would fail.
  JIX_LONG count = -1, sub_count = -1;
  // A bogus non-null address, so a null seen afterwards was written by GetSelection. When no
  // sub-selection is wanted the slot gets a null pointer instead, and this value is neither read
  // nor freed.
  void *sub = reinterpret_cast<void *>(1);
  auto *names = static_cast<JIX_ULONG *>(
      t->GetSelection(ctx, &count, want_sub ? &sub : nullptr, &sub_count, later_wins, MSG_RET, nullptr));
  r.null_result = names == nullptr;
  if (names)
    r.names.assign(names, names + count);
  else
    EXPECT_EQ(count, 0);
  if (want_sub) {
    r.sub_null = sub == nullptr;
    if (sub)
      r.sub.assign(static_cast<JIX_LONG *>(sub), static_cast<JIX_LONG *>(sub) + sub_count);
    else
      EXPECT_EQ(sub_count, 0);
    // The returned buffers belong to the caller. Both are freed here, after their contents were
    // copied into the result.
    if (sub) JIX_MemFree(sub, "GL SubSelection buffer", MSG_RET);
  }
  if (names) JIX_MemFree(names, "GL Select Buffer return", MSG_RET);
  // Ending comes after the hits are fetched, because it also drops the context's selection buffer.
  EXPECT_EQ(t->EndSelect(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(ctx->selection_buffer, nullptr);
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  return r;
}

jixtest::OsMesaContext &filled(jixtest::OsMesaContext &gl) {
  // Puts the renderer's functions into the context's table. pick() calls through those slots, so
  // this has to run first; the context is returned to allow chaining.
  mesa_fill_slots(gl.table());
  return gl;
}

TEST_F(MesaSelect, HitsComeNearestFirstOneEntryPerFirstName) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  filled(gl);
  // In the third row the squares have depths 0.9, 0.75, 0.2 and 0.4. Name 10 occurs twice and
  // keeps 0.2, which puts it ahead of 20 at 0.4 and 30 at 0.75. In the tie rows both depths are
  // equal, so later_wins alone settles the order.
  const struct {
    const char *what;
    std::vector<Named> squares;
    int later_wins;
    std::vector<JIX_ULONG> want;
  } cases[] = {
      {"three depths", {{{10}, 0}, {{20}, 5}, {{30}, -5}}, 0, {20, 10, 30}},
      {"outside the view is no hit", {{{10}, 0}, {{40}, 9, 200}}, 0, {10}},
      {"same first name keeps the nearer depth", {{{10}, -8}, {{30}, -5}, {{10}, 6}, {{20}, 2}}, 0, {10, 20, 30}},
      {"tie: earlier stays first", {{{11}, 3}, {{12}, 3}}, 0, {11, 12}},
      {"tie: later wins", {{{11}, 3}, {{12}, 3}}, 1, {12, 11}},
      {"first name decides, not the last", {{{5, 6}, 1}, {{6, 5}, 2}}, 0, {6, 5}},
  };
  for (const auto &c : cases) {
    Result r = pick(gl, c.squares, c.later_wins);
    EXPECT_FALSE(r.null_result) << c.what;
    EXPECT_EQ(r.names, c.want) << c.what;
  }
}

TEST_F(MesaSelect, NothingHitGivesNullAndStaysInRenderMode) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = filled(gl).context();
  ASSERT_EQ(JIX_MesaBeginSelect(ctx, MSG_RET, nullptr), 1);
  setup_view();
  JIX_MesaPushName(ctx, 4);
  // Both coordinates start at 100, beyond the 64-pixel view, so the square is clipped away and
  // leaves no hit.
  square(100, 100, 0);
  JIX_MesaPopName(ctx);
  // Non-zero counts and a non-null pointer go in, so the zeros and the null below must come from
  // the call.
  JIX_LONG count = 5, sub_count = 5;
  void *sub = &count;
  EXPECT_EQ(JIX_MesaGetSelection(ctx, &count, &sub, &sub_count, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(sub_count, 0);
  // The mode is read before EndSelect, so fetching the selection must itself have returned to
  // GL_RENDER, even with no hits.
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  EXPECT_EQ(JIX_MesaEndSelect(ctx, MSG_RET, nullptr), 1);
}

TEST_F(MesaSelect, SubSelectionIsTheNearestRecordsFollowingNames) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  filled(gl);
  // The square at z = 4 is nearest. Its first name 7 becomes the entry and the remaining 3 and 9
  // the sub-selection; the 8 under name 2 is ignored because that hit is farther away.
  Result r = pick(gl, {{{1}, -3}, {{7, 3, 9}, 4}, {{2, 8}, 0}}, 0);
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{7, 2, 1}));
  EXPECT_FALSE(r.sub_null);
  EXPECT_EQ(r.sub, (std::vector<JIX_LONG>{3, 9}));
  // A nearest hit with one name: no sub-selection.
  r = pick(gl, {{{1}, 5}, {{7, 3, 9}, 4}}, 0);
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{1, 7}));
  // The second hit still has the further names 3 and 9, but they must not stand in for the nearest
  // hit's missing ones.
  EXPECT_TRUE(r.sub_null);
  // Without a place for it nothing is made.
  r = pick(gl, {{{7, 3, 9}, 4}}, 0, false);
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{7}));
}

TEST_F(MesaSelect, RecordsWithoutNamesArePassedOver) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  filled(gl);
  // The unnamed squares are the nearest; their records carry no names and
  // must neither give an entry nor lend the next record's words.
  Result r = pick(gl, {{{}, 9}, {{4, 5}, 1}, {{}, 8}, {{6}, 2}}, 0);
  // Of the named squares, 6 at z = 2 beats 4 at z = 1. The nearest named hit has one name, hence
  // no sub-selection, although the farther one carries a 5.
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{6, 4}));
  EXPECT_TRUE(r.sub_null);
  r = pick(gl, {{{}, 9}, {{4, 5}, 3}}, 0);
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{4}));
  // The sub-selection comes from the nearest record that has names, not from the unnamed one in
  // front of it.
  EXPECT_EQ(r.sub, (std::vector<JIX_LONG>{5}));
  // Only unnamed hits: nothing to hand back.
  r = pick(gl, {{{}, 9}}, 0);
  // There was a hit, but it yields no entry, so the result is null just as when nothing is hit.
  EXPECT_TRUE(r.null_result);
  EXPECT_TRUE(r.names.empty());
}

TEST_F(MesaSelect, OverflowKeepsOnlyCompleteRecords) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  filled(gl);
  // Records of two names take 5 words: 409 fit in 2048, the 410th is cut.
  std::vector<Named> squares;
  // First names are all different, so no records merge, and z rises by 0.03 per square from -9,
  // which keeps every depth distinct and inside the view.
  for (JIX_LONG i = 0; i < 600; ++i)
    squares.push_back({{1000 + i, 5}, -9.0f + 18.0f * static_cast<float>(i) / 600.0f});
  Result r = pick(gl, squares, 0);
  // A record is a name count, two depths and the names. 409 records of 5 words use 2045, and the 3
  // words left cannot hold another.
  ASSERT_EQ(r.names.size(), 409u);
  // Later squares are nearer: the last complete record comes first.
  EXPECT_EQ(r.names.front(), 1408u);
  // The farthest square, i = 0, was recorded first and survives; the squares lost to the overflow
  // are the nearest ones, from i = 409 on.
  EXPECT_EQ(r.names.back(), 1000u);
  EXPECT_EQ(r.sub, (std::vector<JIX_LONG>{5}));
  // Three-word records without names fill the buffer first: none are used.
  squares.clear();
  // 682 records of 3 words use 2046 of the 2048. The named square needs 4 words, so its record is
  // incomplete and must not be used, although it is the nearest.
  for (int i = 0; i < 682; ++i) squares.push_back({{}, 0.0f});
  squares.push_back({{77}, 1.0f});
  r = pick(gl, squares, 0);
  EXPECT_TRUE(r.null_result);
}

// The hits of `squares` named squares, read from the test's records in
// place of those the library wrote (the library's hit count stays).
Result pick_records(jixtest::OsMesaContext &gl, int squares, std::vector<JIX_ULONG> records) {
  JIX_DS_CONTEXT *ctx = gl.context();
  JIX_DS_TABLE *t = ctx->table;
  EXPECT_EQ(t->BeginSelect(ctx, MSG_RET, nullptr), 1);
  // Kept so that the real buffer can be put back after the test's own words have been read.
  void *library = ctx->selection_buffer;
  setup_view();
  // These squares exist to give the library a hit count of `squares`. Their names, from 50 up,
  // should never appear in a result, since the records they produce are replaced below.
  for (int i = 0; i < squares; ++i) {
    t->PushName(ctx, 50 + i);
    square(10.0f, 10.0f, static_cast<float>(i));
    t->PopName(ctx);
  }
  // The rest of the buffer claims the most names it can.
  records.resize(JIX_MESA_SELECT_WORDS, 0xFFFFFFF0u);
  ctx->selection_buffer = records.data();
  Result r;
  JIX_LONG count = -1, sub_count = -1;
  void *sub = nullptr;
  auto *names = static_cast<JIX_ULONG *>(t->GetSelection(ctx, &count, &sub, &sub_count, 0, MSG_RET, nullptr));
  // The library's pointer goes back before EndSelect, which clears this field; the vector keeps
  // ownership of the substituted words.
  ctx->selection_buffer = library;
  r.null_result = names == nullptr;
  if (names) r.names.assign(names, names + count);
  r.sub_null = sub == nullptr;
  if (sub) r.sub.assign(static_cast<JIX_LONG *>(sub), static_cast<JIX_LONG *>(sub) + sub_count);
  JIX_MemFree(sub, "GL SubSelection buffer", MSG_RET);
  JIX_MemFree(names, "GL Select Buffer return", MSG_RET);
  EXPECT_EQ(t->EndSelect(ctx, MSG_RET, nullptr), 1);
  return r;
}

// A record that claims more names than the buffer holds is never read, nor
// any after it.
TEST_F(MesaSelect, RecordsRunningPastTheBufferAreCut) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  filled(gl);
  // One record filling the 2048 words exactly: 2045 names.
  std::vector<JIX_ULONG> full = {2045, 1, 1, 9};
  for (JIX_ULONG i = 0; i < 2044; ++i) full.push_back(100 + i);
  Result r = pick_records(gl, 1, full);
  EXPECT_EQ(r.names, (std::vector<JIX_ULONG>{9}));
  ASSERT_EQ(r.sub.size(), 2044u);
  // The last name is 100 + 2043 = 2143, so the record is read up to the buffer's final word.
  EXPECT_EQ(r.sub.back(), 2143);
  // 2046 names need 2049 words, one too many. In the second row the first record ends at word 4
  // and is kept, while the next claims 5000 names and is dropped despite its nearer depth. In the
  // last row, adding 3 to 0xFFFFFFFF wraps to 2 in 32 bits, so a bounds check done with such a sum
  // would let it through.
  const struct {
    const char *what;
    int squares;
    std::vector<JIX_ULONG> records;
    std::vector<JIX_ULONG> want;
  } cases[] = {
      {"one word past the end", 1, {2046, 1, 1, 9}, {}},
      {"a later record past the end", 2, {1, 10, 10, 4, 5000, 5, 5, 7}, {4}},
      {"a name count near the word's limit", 1, {0xFFFFFFFFu, 5, 5, 7}, {}},
  };
  for (const auto &c : cases) {
    r = pick_records(gl, c.squares, c.records);
    EXPECT_EQ(r.null_result, c.want.empty()) << c.what;
    EXPECT_EQ(r.names, c.want) << c.what;
    EXPECT_TRUE(r.sub_null) << c.what;
  }
}

// ---- Instances -----------------------------------------------------------------

// Fake image and depth slots: a W x H target whose pixels and depths are
// known patterns, with failure switches and a log of what was drawn.
struct Fakes {
  // Reported by fake_dimensions. 8 x 6 differs from the real 64 x 64 context, so results show
  // which size the code used.
  JIX_LONG width = 8, height = 6;
  bool fail_read = false, fail_create = false, fail_depth = false;
  // live_images goes up on create and down on destroy, so anything above the expected number is a
  // leaked image.
  int reads = 0, creates = 0, destroys = 0, depth_reads = 0, live_images = 0;
  std::vector<std::vector<float>> viewports;
  std::vector<float> placement;
  const void *drawn = nullptr;
  std::vector<JIX_ULONG> written;
  std::vector<float> written_rect;
  JIX_MESA_IMAGE_DESC created{};
  // A copy, because the pixels themselves are freed together with the fake image.
  std::vector<UCHAR> created_pixels;
  // Flat list with two entries per call: on, then force.
  std::vector<int> lighting;
};
// The slots are plain functions with no pointer to the fixture, so they reach its state through
// this global. It is set from SetUp to TearDown; no fake may run outside that span.
Fakes *g_fakes = nullptr;

// Owns its pixel block, which fake_destroy_image frees along with it.
struct FakeImage {
  UCHAR *data;
};

void fake_error(JIX_ERRSTATE *errstate) {
  // Records an error in the caller's state without printing it, so the failure test can check that
  // the code reaches the outer call.
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate, "fake slot failure");
}

void fake_dimensions(JIX_DS_CONTEXT *, JIX_LONG *r) {
  r[0] = r[1] = 0;
  r[2] = g_fakes->width;
  r[3] = g_fakes->height;
}
void fake_viewport(JIX_DS_CONTEXT *ctx, const float *v) {
  g_fakes->viewports.emplace_back(v, v + 4);
  // The context's own copy is kept in step with the logged call, for code that reads the viewport
  // from the context.
  std::memcpy(ctx->viewport, v, 4 * sizeof(float));
}
void *fake_read_image(JIX_DS_CONTEXT *, void *desc, int *status, int, JIX_ERRSTATE *errstate) {
  ++g_fakes->reads;
  auto *d = static_cast<JIX_MESA_IMAGE_DESC *>(desc);
  *status = 0;
  if (g_fakes->fail_read) {
    fake_error(errstate);
    return nullptr;
  }
  // row_length counts bytes, not pixels: an 8 x 6 target with 3 channels has rows of 24 bytes and
  // 144 bytes in all.
  const size_t n = static_cast<size_t>(d->row_length) * static_cast<size_t>(d->height);
  auto *p = static_cast<UCHAR *>(JIX_MemAlloc(n, "fake pixels", MSG_RET));
  // Each byte depends on its position, wrapping at 256: byte 5 is 36 and byte 37 is 260 - 256 = 4.
  // Shifted or reordered pixels would therefore show.
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<UCHAR>(i * 7 + 1);
  d->data = p;
  d->type = 1;
  *status = 1;
  return p;
}
void *fake_create_image(JIX_DS_CONTEXT *, void *desc, void *, const JIX_LONG *, int, JIX_ERRSTATE *errstate) {
  ++g_fakes->creates;
  // Failing before the pixels are taken over leaves them with the caller, who still has to free
  // them.
  if (g_fakes->fail_create) {
    fake_error(errstate);
    return nullptr;
  }
  auto *d = static_cast<JIX_MESA_IMAGE_DESC *>(desc);
  g_fakes->created = *d;
  g_fakes->created_pixels.assign(d->data, d->data + d->row_length * d->height);
  auto *img = static_cast<FakeImage *>(JIX_MemAlloc(sizeof(FakeImage), "fake image", MSG_RET));
  img->data = d->data;  // the image keeps the pixels
  ++g_fakes->live_images;
  return img;
}
int fake_destroy_image(JIX_DS_CONTEXT *, void *image, int, JIX_ERRSTATE *) {
  ++g_fakes->destroys;
  --g_fakes->live_images;
  auto *img = static_cast<FakeImage *>(image);
  // The pixels go first, since their address is stored in the block freed next.
  JIX_MemFree(img->data, "fake pixels", MSG_RET);
  JIX_MemFree(img, "fake image", MSG_RET);
  return 1;
}
void fake_draw_image(JIX_DS_CONTEXT *, void *image, const float *placement, const void *, JIX_ERRSTATE *) {
  g_fakes->drawn = image;
  g_fakes->placement.assign(placement, placement + 5);
}
void *fake_read_depth(JIX_DS_CONTEXT *, const float *rect, int *allocated, int, JIX_ERRSTATE *errstate) {
  ++g_fakes->depth_reads;
  *allocated = 0;
  if (g_fakes->fail_depth) {
    fake_error(errstate);
    return nullptr;
  }
  const size_t n = static_cast<size_t>(rect[2]) * static_cast<size_t>(rect[3]);
  auto *z = static_cast<JIX_ULONG *>(JIX_MemAlloc(n * sizeof(JIX_ULONG), "fake depths", MSG_RET));
  // Consecutive values from 0x10000000, so each depth tells its own index. The block is not kept
  // here; the allocated flag tells the caller that it must free it.
  for (size_t i = 0; i < n; ++i) z[i] = 0x10000000u + static_cast<JIX_ULONG>(i);
  *allocated = 1;
  return z;
}
void fake_write_depth(JIX_DS_CONTEXT *, const void *values, const float *rect, int *status) {
  const size_t n = static_cast<size_t>(rect[2]) * static_cast<size_t>(rect[3]);
  const auto *z = static_cast<const JIX_ULONG *>(values);
  // Copied because the values are the caller's memory; the tests compare them after the call has
  // returned.
  g_fakes->written.assign(z, z + n);
  g_fakes->written_rect.assign(rect, rect + 4);
  *status = 1;
}
void fake_lighting(JIX_DS_CONTEXT *, int on, int force) {
  g_fakes->lighting.push_back(on);
  g_fakes->lighting.push_back(force);
}

class MesaInstance : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Must be set before a test draws or captures anything, as every fake except fake_error uses
    // it.
    g_fakes = &fakes;
  }
  void TearDown() override {
    g_fakes = nullptr;
    StatementTest::TearDown();
  }
  // The renderer's slots with the image and depth slots faked.
  void install(jixtest::OsMesaContext &gl) {
    JIX_DS_TABLE *t = gl.table();
    // The real slots are filled first; in the reverse order this call could overwrite the fakes.
    mesa_fill_slots(t);
    t->GetDimensions = fake_dimensions;
    t->SetViewport = fake_viewport;
    t->ReadImage = fake_read_image;
    t->CreateImage = fake_create_image;
    t->DestroyImage = fake_destroy_image;
    t->DrawImage = fake_draw_image;
    t->ReadDepthBuffer = fake_read_depth;
    t->WriteDepthBuffer = fake_write_depth;
    t->SetLighting = fake_lighting;
  }
  // Frees what an instance left in the context.
  static void release(JIX_DS_CONTEXT *ctx) {
    // Goes through the fake, so live_images is updated. It has to be called from the test body,
    // while g_fakes is still set.
    if (ctx->instance_image) fake_destroy_image(ctx, ctx->instance_image, MSG_RET, nullptr);
    ctx->instance_image = nullptr;
    if (ctx->instance_buffer) JIX_MemFree(ctx->instance_buffer, "instance buffer", MSG_RET);
    ctx->instance_buffer = nullptr;
  }
  Fakes fakes;
};

TEST_F(MesaInstance, CreateCapturesColoursAndDepthsDrawPutsThemBack) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  install(gl);
  JIX_DS_CONTEXT *ctx = gl.context();
  JIX_DS_TABLE *t = ctx->table;
  // Beginning alone creates no instance, so the draw that follows must return 0 without touching
  // the viewport or the image slot.
  EXPECT_EQ(t->BeginInstance(ctx), 1);
  // Nothing to draw before an instance exists.
  EXPECT_EQ(t->DrawInstance(ctx, 1, MSG_RET, nullptr), 0);
  EXPECT_TRUE(fakes.viewports.empty());
  EXPECT_EQ(fakes.drawn, nullptr);

  ASSERT_EQ(t->CreateInstance(ctx, MSG_RET, nullptr), 1);
  auto *inst = static_cast<JIX_MESA_INSTANCE *>(ctx->instance_buffer);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(ctx->instance_image, nullptr);
  // The capture sets the viewport once, to the whole target as reported by the fake.
  EXPECT_EQ(fakes.viewports, (std::vector<std::vector<float>>{{0, 0, 8, 6}}));
  EXPECT_EQ(fakes.created.width, 8);
  EXPECT_EQ(fakes.created.height, 6);
  EXPECT_EQ(fakes.created.channels, 3);
  // 8 pixels of 3 channels give 24 bytes with no padding, and 6 such rows give the 144 bytes
  // checked below.
  EXPECT_EQ(fakes.created.row_length, 24);
  EXPECT_EQ(fakes.created.reserved, 0);
  EXPECT_EQ(fakes.created.format, 4);
  ASSERT_EQ(fakes.created_pixels.size(), 144u);
  EXPECT_EQ(fakes.created_pixels[5], 36);
  // The depths are kept in the instance itself, one for each of the 8 x 6 pixels.
  for (JIX_LONG i = 0; i < 48; ++i) EXPECT_EQ(inst->depth[i], 0x10000000u + static_cast<JIX_ULONG>(i));

  EXPECT_EQ(t->DrawInstance(ctx, 1, MSG_RET, nullptr), 1);
  EXPECT_EQ(fakes.viewports.back(), (std::vector<float>{0, 0, 8, 6}));
  EXPECT_EQ(fakes.drawn, ctx->instance_image);
  EXPECT_EQ(fakes.placement, (std::vector<float>{0, 0, 0, 8, 6}));
  // Exactly one lighting call was made, with both arguments 0.
  EXPECT_EQ(fakes.lighting, (std::vector<int>{0, 0}));
  ASSERT_EQ(fakes.written.size(), 48u);
  EXPECT_EQ(fakes.written[47], 0x10000000u + 47);
  EXPECT_EQ(fakes.written_rect, (std::vector<float>{0, 0, 8, 6}));
  // Drawing leaves both tests disabled and the projection matrix current; callers that need
  // another state must set it again.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  GLdouble proj[16];
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  // Column by column, this equals glOrtho(0, 8, 0, 6, 0, 1): x = 8 maps to 8 * 2/8 - 1 = 1, so one
  // unit is one pixel of the target.
  const double want[16] = {2.0 / 8, 0, 0, 0, 0, 2.0 / 6, 0, 0, 0, 0, -2, 0, -1, -1, -1, 1};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(proj[k], want[k], 1e-6) << k;

  // Without restore depth the depths stay as they are.
  fakes.written.clear();
  EXPECT_EQ(t->DrawInstance(ctx, 0, MSG_RET, nullptr), 1);
  EXPECT_TRUE(fakes.written.empty());
  release(ctx);
  EXPECT_EQ(fakes.live_images, 0);
}

TEST_F(MesaInstance, SameSizeReusesTheBufferAResizeReallocates) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  install(gl);
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_MesaCreateInstance(ctx, MSG_RET, nullptr), 1);
  // The address is remembered to tell reuse from a new allocation; the image, by contrast, is
  // replaced on every capture.
  void *first = ctx->instance_buffer;
  ASSERT_EQ(JIX_MesaCreateInstance(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(ctx->instance_buffer, first);
  EXPECT_EQ(fakes.destroys, 1);  // the old image was replaced
  EXPECT_EQ(fakes.live_images, 1);
  // 20 x 3 has 60 pixels against 48 before, so the old depth block would be too small. Index 59
  // below is the last new depth.
  fakes.width = 20;
  fakes.height = 3;
  ASSERT_EQ(JIX_MesaCreateInstance(ctx, MSG_RET, nullptr), 1);
  auto *inst = static_cast<JIX_MESA_INSTANCE *>(ctx->instance_buffer);
  EXPECT_EQ(inst->image.width, 20);
  EXPECT_EQ(inst->image.height, 3);
  EXPECT_EQ(inst->depth[59], 0x10000000u + 59);
  EXPECT_EQ(fakes.live_images, 1);
  release(ctx);
}

TEST_F(MesaInstance, IndexedDestinationsCaptureOneChannel) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  install(gl);
  JIX_DS_CONTEXT *ctx = gl.context();
  // Set before the capture, which picks the channel count from it: 1 instead of 3, so a row is 8
  // bytes.
  ctx->color_model = 1;
  ASSERT_EQ(JIX_MesaCreateInstance(ctx, MSG_RET, nullptr), 1);
  EXPECT_EQ(fakes.created.channels, 1);
  EXPECT_EQ(fakes.created.row_length, 8);
  EXPECT_EQ(fakes.created.format, 1);
  release(ctx);
}

TEST_F(MesaInstance, FailuresUndoTheirWorkAndReportTheError) {
  const struct {
    const char *what;
    bool read, create, depth;
  } cases[] = {
      {"read image", true, false, false}, {"create image", false, true, false}, {"read depth", false, false, true}};
  for (const auto &c : cases) {
    jixtest::OsMesaContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    install(gl);
    JIX_DS_CONTEXT *ctx = gl.context();
    // The fixture's fakes outlive each round, so switches and counters are reset here. The
    // assignment keeps the object's address, and g_fakes stays valid.
    fakes = Fakes{};
    // A good instance first: a failing replacement leaves nothing behind.
    ASSERT_EQ(JIX_MesaCreateInstance(ctx, MSG_RET, nullptr), 1) << c.what;
    fakes.fail_read = c.read;
    fakes.fail_create = c.create;
    fakes.fail_depth = c.depth;
    JIX_ERRSTATE es;
    // Cleared first, so a non-zero code afterwards comes from the failed call.
    es.global_code = 0;
    EXPECT_EQ(JIX_MesaCreateInstance(ctx, MSG_SUPPRESS, &es), 0) << c.what;
    EXPECT_NE(es.global_code, 0) << c.what;
    EXPECT_EQ(ctx->instance_buffer, nullptr) << c.what;
    EXPECT_EQ(ctx->instance_image, nullptr) << c.what;
    // Covers the earlier good image as well as any image made before the failing step.
    EXPECT_EQ(fakes.live_images, 0) << c.what;
    // After a failed capture the context acts as if no instance had ever been made, and the draw
    // is refused.
    EXPECT_EQ(JIX_MesaDrawInstance(ctx, 1, MSG_RET, nullptr), 0) << c.what;
  }
}

}  // namespace
