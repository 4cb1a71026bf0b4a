// Image atoms from C: the instance view against the class layout, the data
// dimensions of every shape, the level count and the tile cache size, the
// device format codes, DRAWSELF's call order on a recording table, the
// device record kept across draws (new data sent, rebuilt when dirty or
// when the palette state changed), the description handed to the device
// (sub-rectangle copy), window coordinates, and the tile methods.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/prefs.hpp"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/scene/classes.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// ---- Image slots that keep what they were given --------------------------

struct ImageSlotLog {
  // The descriptors are shallow copies. Once a block has been handed over the fake frees it, so a
  // data pointer kept here may be compared but not read; created_bytes has the contents. Each
  // CreateImage call adds one entry to created, options and created_bytes, so the same index means
  // the same call in all three.
  std::vector<JIX_GR_IMAGE_DESC> created;         // descriptors of CreateImage (data pointer as given)
  std::vector<std::vector<JIX_LONG>> options;     // its option words
  std::vector<std::vector<UCHAR>> created_bytes;  // the bytes of handed-over copies
  std::vector<double> corners;                    // of the last CreateImage
  std::vector<JIX_GR_IMAGE_DESC> set_data;
  // Grows in step with windows: each DrawImage call adds one entry to both, with an empty window
  // entry when none was given.
  std::vector<JIX_GR_DRAW_IMAGE_ARGS> draws;
  std::vector<std::vector<float>> windows;  // the window rectangle of each draw (empty: none)
  std::vector<JIX_GR_IMAGE_DESC> tiles;
  std::vector<JIX_GR_TILE_DATA_ARGS> tile_args;
  // Shared by TileDataLoaded and DeleteTileData, so a test that counts the entries of one call
  // must clear the vector first.
  std::vector<JIX_GR_TILE_RECT_ARGS> rects;
  // What SetImageData answers. With 0 the device refuses the new data, and the drawing code has to
  // drop its record and build another.
  int set_data_result = 1;
  // While this is 0 the device gives no answer to key 6; another value is written to the caller's
  // buffer.
  int device_info_6 = 0;
  // Only the addresses matter: they serve as non-null device handles, and no fake reads through
  // them. Images take them in turn, starting over after 16, and the polygon has the last one.
  int objects[16] = {};
  int next = 0;
};
// The table slots are plain functions and get no pointer to the test, so they reach its log
// through this global. It is set only between SetUp and TearDown of GrImage, and most of the fakes
// dereference it without a check.
ImageSlotLog *g_log = nullptr;

// Adds the call to the recording that is current, which need not belong to the destination being
// drawn to. Without a current recording the call is not noted, but the fakes still do their other
// work.
void log_call(int slot, const char *name, std::vector<double> args = {}) {
  if (jixtest::DsRecording *r = jixtest::DsRecording::current()) r->add({slot, name, std::move(args), {}, ""});
}

// Size of the data in bytes, for byte data. With interleave 0 a row already holds all channels: 4
// RGB pixels give row_length 12, and two rows 24 bytes. Otherwise a row is the run of one channel,
// so row_length 2, height 2 and 2 channels give 8 bytes.
size_t desc_bytes(const JIX_GR_IMAGE_DESC *d) {
  return static_cast<size_t>(d->interleave == 0 ? d->row_length * d->height
                                                : d->row_length * d->height * d->channels);
}

// Stands for the device making an image record. The pointers it gets belong to the caller, so
// whatever a test looks at later is copied here, during the call.
void *fake_create(JIX_DS_CONTEXT *, void *desc, void *corners, const JIX_LONG *opts, int, JIX_ERRSTATE *) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  log_call(89, "CreateImage");
  g_log->created.push_back(*d);
  g_log->options.emplace_back(opts, opts + JIX_GR_IMAGE_OPT_COUNT);
  const auto *c = static_cast<const double *>(corners);
  // Two points of three coordinates each, the lower corner and then the upper one. The pointer is
  // not tested for null, so the drawing code must pass corners for tiled images too.
  g_log->corners.assign(c, c + 6);
  std::vector<UCHAR> bytes;
  // The copy has to come before the free below. A tiled image has no data and gets an empty entry,
  // which keeps created_bytes in step with created.
  if (d->data) bytes.assign(d->data, d->data + desc_bytes(d));
  g_log->created_bytes.push_back(bytes);
  // The handover option passes ownership of the block to the device, so it must be freed here or
  // it leaks. Without the option the data still belong to the image, and freeing them would
  // destroy its DATA.
  if (opts[JIX_GR_IMAGE_OPT_HANDOVER] && d->data) JIX_MemFree(d->data, "image data", MSG_RET);
  return &g_log->objects[g_log->next++ % 16];
}

// Frees nothing, because the handles point into the log itself. Tests see the end of a record only
// through the recorded call.
int fake_destroy(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
  log_call(90, "DestroyImage");
  return 1;
}

// The descriptor is logged and a handed-over block freed before the result is returned, so a
// refused call takes ownership just as an accepted one does.
int fake_set_data(JIX_DS_CONTEXT *, void *, void *desc, const void *args, int, JIX_ERRSTATE *) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  log_call(94, "SetImageData");
  g_log->set_data.push_back(*d);
  if (static_cast<const JIX_LONG *>(args)[JIX_GR_SETDATA_OPT_HANDOVER] && d->data)
    JIX_MemFree(d->data, "image data", MSG_RET);
  return g_log->set_data_result;
}

// The argument block is copied, but not what it points to, so after the draw its world pointer is
// good only for a comparison with null.
void fake_draw(JIX_DS_CONTEXT *, void *, const float *window, const void *args, JIX_ERRSTATE *) {
  log_call(91, "DrawImage");
  g_log->draws.push_back(*static_cast<const JIX_GR_DRAW_IMAGE_ARGS *>(args));
  g_log->windows.push_back(window ? std::vector<float>(window, window + 6) : std::vector<float>{});
}

void *fake_create_polygon(JIX_DS_CONTEXT *, void *, JIX_ULONG, int, JIX_ERRSTATE *) {
  log_call(109, "CreatePolygon");
  return &g_log->objects[15];
}

int fake_destroy_polygon(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
  log_call(110, "DestroyPolygon");
  return 1;
}

// Answers key 6 alone, and only when the test has set a value. With a result of 0 the buffer is
// left as it was.
int fake_device_info(JIX_DS_CONTEXT *, int key, void *buffer, int) {
  if (key != 6 || !g_log->device_info_6) return 0;
  *static_cast<int *>(buffer) = g_log->device_info_6;
  return 1;
}

int fake_set_tile(JIX_DS_CONTEXT *, void *, const void *desc, JIX_MEMINT, const void *args, int, JIX_ERRSTATE *) {
  log_call(97, "SetTileData");
  g_log->tiles.push_back(*static_cast<const JIX_GR_IMAGE_DESC *>(desc));
  g_log->tile_args.push_back(*static_cast<const JIX_GR_TILE_DATA_ARGS *>(args));
  return 1;
}

// Returns 7, which is neither of the usual truth values, so a test can tell that the method passes
// on the device's own answer.
int fake_tile_loaded(JIX_DS_CONTEXT *, void *, const void *rect, int, JIX_ERRSTATE *) {
  log_call(98, "TileDataLoaded");
  g_log->rects.push_back(*static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect));
  return 7;
}

int fake_delete_tile(JIX_DS_CONTEXT *, void *, const void *rect, int, JIX_ERRSTATE *) {
  log_call(99, "DeleteTileData");
  g_log->rects.push_back(*static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect));
  return 1;
}

// Kept outside ImageSlotLog, so a new fixture does not empty it; install does. Installing on a
// second destination therefore also forgets the reads made so far.
std::vector<JIX_GR_READ_FILTERED_ARGS> g_reads;

// Returns a new temporary vector of four zero bytes. The method hands it on as its result, which a
// test can recognise by its type and length.
void *fake_read(JIX_DS_CONTEXT *, void *, const void *args, int, JIX_ERRSTATE *) {
  log_call(92, "ReadFilteredData");
  g_reads.push_back(*static_cast<const JIX_GR_READ_FILTERED_ARGS *>(args));
  JIX_VPTR out = nullptr;
  JIX_MakeTempVector(JIX_TYP_BYTE, 4, JIX_ARR_FILL_ZERO, &out);
  return out;
}

// Fixture for the tests that need objects. gtest builds a new instance for each test, so log_
// starts empty every time, while the fakes find it through g_log.
class GrImage : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_log = &log_;
  }
  // The destinations are local to the test bodies and are gone by now, so no draw can reach a fake
  // that would use the null pointer.
  void TearDown() override { g_log = nullptr; }

  // Puts the fakes into the table of this one destination. It must run before the first draw, and
  // once for each destination a test uses; slots not named here keep what the recording put there.
  static void install(jixtest::RecordingDestination &dest) {
    JIX_DS_TABLE *t = dest.rec().table();
    t->CreateImage = fake_create;
    t->DestroyImage = fake_destroy;
    t->SetImageData = fake_set_data;
    t->DrawImage = fake_draw;
    t->GetDeviceInfo = fake_device_info;
    t->CreatePolygon = fake_create_polygon;
    t->DestroyPolygon = fake_destroy_polygon;
    t->SetTileData = fake_set_tile;
    t->TileDataLoaded = fake_tile_loaded;
    t->DeleteTileData = fake_delete_tile;
    t->ReadFilteredData = fake_read;
    g_reads.clear();
  }
  // The reference points into the object's own heap variable. It is valid only while the object
  // lives and must be fetched again after obj_destroy and a new obj_new.
  static const jix::GrImageView &view_of(const char *var) { return *jix::gr_image_part(hv_of(var)); }
  // Gives the recorded calls in order, limited to the names listed. A call with another name, such
  // as SetTileData or ReadFilteredData, does not show up, so an exact match of the list says
  // nothing about those.
  static std::vector<std::string> image_calls(jixtest::DsRecording &rec) {
    return rec.names({"CreateImage", "DestroyImage", "SetImageData", "DrawImage", "SetDepthOffset", "PushName",
                      "PopName", "CreatePolygon", "PushMatrix", "LoadMatrix", "SetStyle", "DrawPolygon",
                      "DestroyPolygon", "PopMatrix", "SetTileColor"});
  }
  ImageSlotLog log_;
};

using Calls = std::vector<std::string>;

// ---- Instance ------------------------------------------------------------

TEST_F(GrImage, ViewMatchesTheClassLayout) {
  run("im = obj_new('JIXgrImage', bytarr(3, 4, 5))");
  JIX_HEAPVAR *im = hv_of("im");
  ASSERT_NE(im, nullptr);
  auto offset = [&](const char *tag) {
    return JIX_StructTagInfoByName(im->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  };
  // The view starts at this tag and not at the start of the instance, so every offset is taken
  // relative to it.
  const JIX_MEMINT top = offset("JIXGRIMAGE_TOP");
  using V = jix::GrImageView;
  // Pairs each class tag with the view member that must lie at the same place. A field added to
  // the class or to the view needs a row here; the bottom tag as last row also catches a
  // difference in length.
  const struct {
    const char *tag;
    size_t at;
  } fields[] = {{"JIXGRIMAGEVERSION", offsetof(V, version)},
                {"CHANNEL", offsetof(V, channel)},
                {"DATA", offsetof(V, data)},
                {"DIMENSIONS", offsetof(V, dimensions)},
                {"SUB_RECT", offsetof(V, sub_rect)},
                {"IMAGEFLAGS", offsetof(V, imageflags)},
                {"LOCATION", offsetof(V, location)},
                {"IMAGE_1D", offsetof(V, image_1d)},
                {"INTERLEAVE", offsetof(V, interleave)},
                {"INTERPOLATE", offsetof(V, interpolate)},
                {"BLEND_FUNCTIONS", offsetof(V, blend_functions)},
                {"TILE_BORDER_SIZE", offsetof(V, tile_border_size)},
                {"TILE_COLOR", offsetof(V, tile_color)},
                {"TILE_CURRENT_LEVEL", offsetof(V, tile_current_level)},
                {"TILE_DIMENSIONS", offsetof(V, tile_dimensions)},
                {"TILE_LEVEL_MODE", offsetof(V, tile_level_mode)},
                {"TILE_NUM_LEVELS", offsetof(V, tile_num_levels)},
                {"TILE_SHOW_BOUNDARIES", offsetof(V, tile_show_boundaries)},
                {"TILED_IMAGE_DIMENSIONS", offsetof(V, tiled_image_dimensions)},
                {"TILING", offsetof(V, tiling)},
                {"TRANSFORM_MODE", offsetof(V, transform_mode)},
                {"DEPTHOFFSET", offsetof(V, depthoffset)},
                {"RENDER_METHOD", offsetof(V, render_method)},
                {"_TILESPP", offsetof(V, tilespp)},
                {"INTERNAL_DATA_TYPE", offsetof(V, internal_data_type)},
                {"JIXGRIMAGE_BOTTOM", offsetof(V, bottom)}};
  for (const auto &f : fields) EXPECT_EQ(static_cast<size_t>(offset(f.tag) - top), f.at) << f.tag;
  // Equal offsets do not prove that the view is laid over the right place. These values, set when
  // the object was made, are read correctly only if it is.
  const V &v = view_of("im");
  EXPECT_EQ(v.version, 851);
  EXPECT_EQ(v.channel, 0xFFFFFF);
  EXPECT_EQ(v.tile_dimensions[0], 1024);
  EXPECT_NE(v.tile_color, 0u);
  run("obj_destroy, im");
}

TEST_F(GrImage, DataDimensionsOfEveryShape) {
  const struct {
    const char *make;
    int width, height, channels;
  } cases[] = {
      {"bytarr(7)", 7, 1, 1},                      // 1-D, one dimension
      {"bytarr(3, 7)", 7, 1, 3},                   // 1-D, pixel interleave
      {"bytarr(7, 3), INTERLEAVE=1", 7, 1, 3},     // 1-D, line
      {"bytarr(7, 3), INTERLEAVE=2", 7, 1, 3},     // 1-D, planar
      {"bytarr(5, 6)", 5, 6, 1},                   // 2-D
      {"bytarr(3, 5, 6)", 5, 6, 3},                // [C, W, H]
      {"bytarr(5, 3, 6), INTERLEAVE=1", 5, 6, 3},  // [W, C, H]
      {"bytarr(5, 6, 3), INTERLEAVE=2", 5, 6, 3},  // [W, H, C]
  };
  for (const auto &c : cases) {
    // Every case becomes one-dimensional unless its text begins with "bytarr(5" or "bytarr(3, 5".
    // A new two-dimensional case must begin in one of these ways, or /IMAGE_1D is added to it.
    const std::string one_d =
        std::string(c.make).find("bytarr(5") == 0 || std::string(c.make).find("bytarr(3, 5") == 0 ? ""
                                                                                                  : ", /IMAGE_1D";
    run(("im = obj_new('JIXgrImage', " + std::string(c.make) + one_d + ")").c_str());
    JIX_GR_IMAGE_DIMS d{};
    ASSERT_EQ(JIX_igImageGetDimensions(&view_of("im"), &d), 1) << c.make;
    EXPECT_EQ(d.width, c.width) << c.make;
    EXPECT_EQ(d.height, c.height) << c.make;
    EXPECT_EQ(d.channels, c.channels) << c.make;
    run("obj_destroy, im");
  }
  run("im = obj_new('JIXgrImage')");
  JIX_GR_IMAGE_DIMS d{};
  // An image without DATA has no dimensions, which the function reports with 0.
  EXPECT_EQ(JIX_igImageGetDimensions(&view_of("im"), &d), 0);
  run("obj_destroy, im");
}

// The count is 1 plus the halvings needed until both sides fit the tile: 5000 by 3000 goes through
// 2500 by 1500 and 1250 by 750 to 625 by 375, so 4 levels. One side too long by a single pixel is
// enough for a second level. An image with a side of 1 stays at one level however long the other
// is, and a size of 0 also gives 1.
TEST(ImageLevels, HalvingUntilATileHoldsTheImage) {
  const struct {
    JIX_LONG tile[2], image[2];
    int levels;
  } cases[] = {{{1024, 1024}, {5000, 3000}, 4}, {{1024, 1024}, {1024, 1024}, 1}, {{1024, 1024}, {1025, 10}, 2},
               {{256, 256}, {1, 100000}, 1},    {{512, 300}, {512, 301}, 2},     {{1024, 1024}, {0, 0}, 1}};
  for (const auto &c : cases) EXPECT_EQ(gImage_CalcNumLevels(c.tile, c.image), c.levels) << c.image[0];
}

TEST_F(GrImage, TileCacheSizeFollowsMemoryAndPreference) {
  run("pref_set, 'JIX_GR_TILECACHESIZE', 2048, /COMMIT");
  // The rows agree with the memory less 256, kept between 256 and the preference's 2048. 1024
  // gives 768; 300 would leave 44 and is raised to 256; 4096 would leave 3840 and is cut to 2048;
  // 2304 reaches 2048 exactly.
  const struct {
    JIX_LONG64 megabytes;
    int size;
  } cases[] = {{1024, 768}, {300, 256}, {4096, 2048}, {2304, 2048}};
  for (const auto &c : cases) {
    // The memory is given in bytes, hence the shift by 20 from megabytes.
    jix::image_set_available_memory_for_test(c.megabytes << 20);
    EXPECT_EQ(JIX_igImageInitTileCacheSize(), c.size) << c.megabytes;
  }
  // The first INIT computes it; a commit of the preference replaces it.
  jix::image_set_available_memory_for_test(JIX_LONG64(1024) << 20);
  // The size is kept for the whole process, and an image made by an earlier test may have filled
  // it in. Setting -1 marks it as not computed, so the next INIT works it out again.
  jix::image_set_tile_cache_size_for_test(-1);
  run("im = obj_new('JIXgrImage')");
  EXPECT_EQ(igImageGetTileCacheSize(), 768);
  // INIT registered the commit callback: it takes the preference's value.
  run("pref_set, 'JIX_GR_TILECACHESIZE', 100, /COMMIT");
  // Registering returns the callback that was there before. Passing null is thus the way to read
  // it, but it also removes it, so it is registered again right after the comparison.
  JIX_PREF_COMMIT_CB cb = JIX_PrefRegCommitCBJIX_GR_TILECACHESIZE(nullptr);
  EXPECT_EQ(cb, &JIX_igImageTileCacheCommit);
  JIX_PrefRegCommitCBJIX_GR_TILECACHESIZE(cb);
  // Called directly, so the result does not depend on when a commit would run it. The size becomes
  // 100, which shows that the lower limit of 256 holds only for the computed size.
  cb();
  EXPECT_EQ(igImageGetTileCacheSize(), 100);
  run("obj_destroy, im");
  // The preference and the memory figure outlive this test, so both are put back for the tests
  // that follow.
  run("pref_set, 'JIX_GR_TILECACHESIZE', /DEFAULT, /COMMIT");
  jix::image_set_available_memory_for_test(-1);
}

TEST_F(GrImage, FormatCodes) {
  jixtest::RecordingDestination dest("dest");
  run("im = obj_new('JIXgrImage', bytarr(4, 4))");
  run("ramp = obj_new('JIXgrPalette') & ramp->loadct, 0");
  run("ramp->setproperty, RED=bindgen(256), GREEN=bindgen(256), BLUE=bindgen(256)");
  // Differs from the ramp in one place only: the last blue entry is 7 instead of 255. It is told
  // from the ramp only if the comparison runs through all entries of all three channels.
  run("bent = obj_new('JIXgrPalette', bindgen(256), bindgen(256), [bindgen(255), 7b])");
  // Byte values wrap at 256, so the first 256 entries equal the ramp and entry 256 starts again at
  // 0.
  run("long = obj_new('JIXgrPalette', bindgen(300), bindgen(300), bindgen(300))");
  JIX_HEAPVAR *im = hv_of("im");
  JIX_HEAPVAR *d = dest.object();
  const JIX_HVID ramp = id_of("ramp"), bent = id_of("bent"), longer = id_of("long");
  // Starts at a value the function does not give, so a missing write would be noticed.
  int grey = -1;
  EXPECT_EQ(gImage_ChooseImageFormat(2, im, d, 0, &grey, MSG_RET), 3);
  EXPECT_EQ(gImage_ChooseImageFormat(3, im, d, 0, &grey, MSG_RET), 4);
  EXPECT_EQ(gImage_ChooseImageFormat(4, im, d, 0, &grey, MSG_RET), 5);
  // A channel count with no format of its own gives 0, the same code as grey. Only the grey flag
  // tells the two apart: 0 here, 1 for the grey image below.
  EXPECT_EQ(gImage_ChooseImageFormat(5, im, d, 0, &grey, MSG_RET), 0);
  EXPECT_EQ(grey, 0);
  EXPECT_EQ(gImage_ChooseImageFormat(1, im, d, 0, &grey, MSG_RET), 0);
  EXPECT_EQ(grey, 1);
  EXPECT_EQ(gImage_ChooseImageFormat(1, im, d, ramp, &grey, MSG_RET), 0);
  EXPECT_EQ(grey, 1);
  EXPECT_EQ(gImage_ChooseImageFormat(1, im, d, bent, &grey, MSG_RET), 1);
  EXPECT_EQ(grey, 0);
  // More entries than the ramp: not the identity, and nothing read past it.
  EXPECT_EQ(gImage_ChooseImageFormat(1, im, d, longer, &grey, MSG_RET), 1);
  EXPECT_EQ(grey, 0);
  // GREYSCALE wins over a palette; an indexed destination always looks up.
  run("im->setproperty, /GREYSCALE");
  EXPECT_EQ(gImage_ChooseImageFormat(1, hv_of("im"), d, bent, &grey, MSG_RET), 0);
  EXPECT_EQ(grey, 1);
  dest.data()->colormodel = 1;
  // GREYSCALE is still set and no palette is given, and yet the result is 1: the colour model of
  // the destination is decided before either of them.
  EXPECT_EQ(gImage_ChooseImageFormat(1, hv_of("im"), dest.object(), 0, &grey, MSG_RET), 1);
  dest.data()->colormodel = 0;
  run("obj_destroy, [im, ramp, bent, long]");
}

// ---- Drawing -------------------------------------------------------------

TEST_F(GrImage, DrawSelfCallOrder) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("v = obj_new('JIXgrView') & im = obj_new('JIXgrImage', bindgen(3, 4, 2), LOCATION=[1, 2, 3])");
  // Empties only the recording. The vectors in log_ go on growing through the test, which is why
  // later checks look at back() and not at a fixed index.
  dest.rec().clear();
  EXPECT_EQ(run("im->drawself, dest, v"), "");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"CreateImage", "DrawImage"})) << dest.rec().log();
  ASSERT_EQ(log_.created.size(), 1u);
  // A reference into a vector that the next CreateImage may reallocate, so it is used only before
  // another draw.
  const JIX_GR_IMAGE_DESC &d = log_.created[0];
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.channels, 3);
  // 4 pixels of 3 interleaved channels make 12 values in a row.
  EXPECT_EQ(d.row_length, 12);
  EXPECT_EQ(d.format, 4);
  EXPECT_EQ(d.data_type, JIX_TYP_BYTE);
  EXPECT_EQ(d.tile_width, 1024);
  EXPECT_EQ(log_.options[0][JIX_GR_IMAGE_OPT_CHANNEL], 0xFFFFFF);
  EXPECT_EQ(log_.options[0][JIX_GR_IMAGE_OPT_HANDOVER], 0);
  // TRANSFORM_MODE 0: the corners in the view's eye coordinates (the eye
  // of a default view stands at z = 4).
  EXPECT_EQ(log_.corners, (std::vector<double>{1, 2, -1, 5, 4, -1}));
  ASSERT_EQ(log_.draws.size(), 1u);
  EXPECT_EQ(log_.windows[0].size(), 0u);  // texture path: world corners
  ASSERT_NE(log_.draws[0].world, nullptr);
  EXPECT_EQ(log_.draws[0].level, 0);

  // A second draw reuses the record.
  dest.rec().clear();
  // Neither the image nor the view has changed, so the record kept for this destination is still
  // good and no CreateImage may appear.
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"DrawImage"}));

  // The depth offset is set around the draw; automatic levels pass -1.
  run("im->setproperty, DEPTH_OFFSET=5, TILE_LEVEL_MODE=1, BLEND_FUNCTION=[3, 4]");
  dest.rec().clear();
  run("im->drawself, dest, v");
  // BLEND_FUNCTION made the image dirty: the record is built again.
  EXPECT_EQ(image_calls(dest.rec()),
            (Calls{"DestroyImage", "CreateImage", "SetDepthOffset", "DrawImage", "SetDepthOffset"}))
      << dest.rec().log();
  EXPECT_EQ(log_.draws.back().level, -1);
  // The two blend functions share one option word, the first from bit 4 and the second from bit 8:
  // 3 gives 48, 4 gives 1024, together 1072.
  EXPECT_EQ(log_.options.back()[JIX_GR_IMAGE_OPT_BLEND], (3 << 4) | (4 << 8));

  // Selection: a filled quad at LOCATION's height with identity matrices.
  dest.context()->flags |= JIX_DS_CTX_F_SELECT;
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()),
            (Calls{"SetDepthOffset", "PushName", "CreatePolygon", "PushMatrix", "LoadMatrix", "SetStyle",
                   "DrawPolygon", "DestroyPolygon", "PopMatrix", "PopName", "DrawImage", "SetDepthOffset"}))
      << dest.rec().log();
  run("im->setproperty, TRANSFORM_MODE=1");
  dest.rec().clear();
  run("im->drawself, dest, v");
  // The corners are now in the model's coordinates and not in the eye's, so the current matrices
  // must stay in force for the quad to land where the image is.
  EXPECT_EQ(dest.rec().count("PushMatrix"), 0);
  EXPECT_EQ(dest.rec().count("DrawPolygon"), 1);
  // The flag stays in the context until it is cleared, and would add the selection quad to the
  // draws that follow.
  dest.context()->flags &= ~JIX_DS_CTX_F_SELECT;

  // RENDER_METHOD 1 takes the pixel path: window corners, no world ones.
  run("im->setproperty, RENDER_METHOD=1, DEPTH_OFFSET=0");
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(log_.windows.back().size(), 6u);
  EXPECT_EQ(log_.draws.back().world, nullptr);

  // One-dimensional images are never drawn by themselves.
  run("im->setproperty, /IMAGE_1D");
  dest.rec().clear();
  // Such an image is skipped quietly: no error message and no device call.
  EXPECT_EQ(run("im->drawself, dest, v"), "");
  EXPECT_EQ(image_calls(dest.rec()), Calls{});
  run("obj_destroy, [im, v]");
}

TEST_F(GrImage, TiledImagesRefusedWhereTheyCannotBeDrawn) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("v = obj_new('JIXgrView') & im = obj_new('JIXgrImage', /TILING, TILED_IMAGE_DIMENSIONS=[64, 64])");
  dest.data()->colormodel = 1;
  dest.rec().clear();
  EXPECT_NE(run("im->drawself, dest, v").find("Tiling not supported in color index mode."), std::string::npos);
  // The destination is still indexed at this point, yet the message is about RENDER_METHOD, so
  // that check comes before the one for the colour model.
  run("im->setproperty, RENDER_METHOD=1");
  EXPECT_NE(run("im->drawself, dest, v").find("Tiling not supported when JIXgrImage RENDER_METHOD is 1"),
            std::string::npos);
  dest.data()->colormodel = 0;
  run("im->setproperty, RENDER_METHOD=0");
  dest.context()->flags |= JIX_DS_CTX_F_VECTOR;
  EXPECT_NE(run("im->drawself, dest, v").find("Cannot draw tiled image in Vector mode."), std::string::npos);
  dest.context()->flags &= ~JIX_DS_CTX_F_VECTOR;
  // All three refusals come before any device record is made, so a failed draw leaves nothing
  // behind to destroy.
  EXPECT_EQ(dest.rec().count("CreateImage"), 0);
  // Drawn: the record is tiled, of the tiled size, and the tile colour is set.
  dest.rec().clear();
  EXPECT_EQ(run("im->drawself, dest, v"), "");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"CreateImage", "SetTileColor", "DrawImage"})) << dest.rec().log();
  EXPECT_EQ(log_.created.back().width, 64);
  // The record is made empty, at the size of TILED_IMAGE_DIMENSIONS; the pixels arrive later, tile
  // by tile, through SetTileData.
  EXPECT_EQ(log_.created.back().data, nullptr);
  EXPECT_EQ(log_.options.back()[JIX_GR_IMAGE_OPT_TILING], 1);
  run("obj_destroy, [im, v]");
}

TEST_F(GrImage, NewDataAreSentWithoutARebuild) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("v = obj_new('JIXgrView') & im = obj_new('JIXgrImage', bindgen(4, 4))");
  run("im->drawself, dest, v");
  ASSERT_EQ(log_.created.size(), 1u);
  // Finds the record that the image has in this destination. The entry's owner_tag carries the
  // flags that the next draw goes by.
  JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest.object(), id_of("im"), nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->owner_tag & 0xFF, 0);
  EXPECT_EQ(e->owner_tag & static_cast<JIX_LONG>(jix::kImageEntryGreyscale), 0x100);  // no palette: grey

  // New DATA flag the entry; the next draw sends them, whatever the shape.
  run("im->setproperty, DATA=bindgen(6, 3) + 1b");
  e = JIX_igSrcDestCacheSeek(dest.object(), id_of("im"), nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->owner_tag & static_cast<JIX_LONG>(jix::kImageEntryResend), 0x200);
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"SetImageData", "DrawImage"})) << dest.rec().log();
  ASSERT_EQ(log_.set_data.size(), 1u);
  EXPECT_EQ(log_.set_data[0].width, 6);
  EXPECT_EQ(log_.set_data[0].height, 3);
  // The old pointer may still be used, because sending new data keeps the same cache entry. After
  // a rebuild the entry has to be looked up again.
  EXPECT_EQ(e->owner_tag & static_cast<JIX_LONG>(jix::kImageEntryResend), 0);

  // A refused SetImageData drops the record; a new one is built.
  log_.set_data_result = 0;
  run("im->setproperty, DATA=bindgen(2, 2)");
  dest.rec().clear();
  run("im->drawself, dest, v");
  // The refused call is tried first, and only then is the record destroyed and made anew from the
  // same data. The draw itself still succeeds.
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"SetImageData", "DestroyImage", "CreateImage", "DrawImage"}))
      << dest.rec().log();
  log_.set_data_result = 1;

  // INTERPOLATE makes the image dirty: the records in every destination go
  // and one is built where the image is drawn. (The recording made last
  // logs the slot calls of both destinations.)
  jixtest::RecordingDestination other("other");
  install(other);
  run("im->drawself, other, v");
  ASSERT_NE(JIX_igSrcDestCacheSeek(other.object(), id_of("im"), nullptr, nullptr), nullptr);
  run("im->setproperty, /INTERPOLATE");
  other.rec().clear();
  run("im->drawself, dest, v");
  // One DestroyImage for each destination's record, although only one destination is drawn to. The
  // other gets a new record when the image is next drawn there.
  EXPECT_EQ(image_calls(other.rec()), (Calls{"DestroyImage", "DestroyImage", "CreateImage", "DrawImage"}))
      << other.rec().log();
  EXPECT_EQ(JIX_igSrcDestCacheSeek(other.object(), id_of("im"), nullptr, nullptr), nullptr);
  EXPECT_NE(JIX_igSrcDestCacheSeek(dest.object(), id_of("im"), nullptr, nullptr), nullptr);
  EXPECT_EQ(log_.options.back()[JIX_GR_IMAGE_OPT_INTERPOLATE], 1);
  run("obj_destroy, [im, v]");
}

TEST_F(GrImage, PaletteStateOfOneChannelImages) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("v = obj_new('JIXgrView') & im = obj_new('JIXgrImage', bindgen(4, 4))");
  // Blue runs from 255 down to 0, so the palette is not the ramp and the image cannot be treated
  // as grey.
  run("pal = obj_new('JIXgrPalette', bindgen(256), bindgen(256), 255b - bindgen(256))");
  // The context holds the id of the palette in force, not a pointer, and the image takes its
  // palette from there when it has none of its own.
  dest.context()->palette = static_cast<JIX_LONG>(id_of("pal"));
  run("im->drawself, dest, v");
  ASSERT_EQ(log_.created.size(), 1u);
  EXPECT_EQ(log_.created[0].format, 1);  // looked up through the palette
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"DrawImage"}));
  // A changed palette drops the record.
  run("pal->setproperty, BLUE=bindgen(256)");
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"DestroyImage", "CreateImage", "DrawImage"})) << dest.rec().log();
  // Now the palette is the ramp: grey. Another change that keeps the ramp
  // is skipped when the device answers key 6 (it follows palettes itself).
  EXPECT_EQ(log_.created.back().format, 0);
  log_.device_info_6 = 1;
  // The values are the same as before, but setting them still counts as a change of the palette.
  // Without the answer to key 6 this would drop the record.
  run("pal->setproperty, RED=bindgen(256)");
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"DrawImage"})) << dest.rec().log();
  // The greyscale state still counts: leaving the ramp rebuilds.
  run("pal->setproperty, GREEN=255b - bindgen(256)");
  dest.rec().clear();
  run("im->drawself, dest, v");
  EXPECT_EQ(image_calls(dest.rec()), (Calls{"DestroyImage", "CreateImage", "DrawImage"})) << dest.rec().log();
  // Cleared before the palette is destroyed, so the context does not keep the id of an object that
  // is gone.
  dest.context()->palette = 0;
  run("obj_destroy, [im, v, pal]");
}

TEST_F(GrImage, SubRectangleIsHandedOverAsACopy) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("v = obj_new('JIXgrView')");
  // The rectangle reaches past the image on both sides. The values repeat only after 251, while a
  // row is 300 values long, so neighbouring rows differ and a copy from the wrong row or column
  // shows.
  run("a = byte(indgen(3, 100, 50) mod 251) & im = obj_new('JIXgrImage', a, SUB_RECT=[90, 40, 20, 20])");
  run("im->drawself, dest, v");
  ASSERT_EQ(log_.created.size(), 1u);
  const JIX_GR_IMAGE_DESC &d = log_.created[0];
  // Cut off at the edge of the image: 100 - 90 columns are left, and below 50 - 40 rows.
  EXPECT_EQ(d.width, 10);
  EXPECT_EQ(d.height, 10);
  // The rows of the copy are packed: 10 pixels of 3 channels, not the 300 values of a full image
  // row.
  EXPECT_EQ(d.row_length, 30);
  EXPECT_EQ(log_.options[0][JIX_GR_IMAGE_OPT_HANDOVER], 1);
  ASSERT_EQ(log_.created_bytes[0].size(), 300u);
  // Row r of the copy is row 40 + r of the image from column 90.
  std::vector<UCHAR> want;
  for (int r = 0; r < 10; ++r)
    for (int x = 90; x < 100; ++x)
      for (int c = 0; c < 3; ++c) want.push_back(static_cast<UCHAR>((c + 3 * (x + 100 * (40 + r))) % 251));
  EXPECT_EQ(log_.created_bytes[0], want);

  // Line and planar interleave copy each channel's run.
  run("b = byte(indgen(5, 2, 4)) & im2 = obj_new('JIXgrImage', b, INTERLEAVE=1, SUB_RECT=[1, 1, 2, 2])");
  // The value at column x, channel c, row y is x + 5 * (c + 2 * y). Row 1 gives 11, 12 for the
  // first channel and 16, 17 for the second; row 2 gives 21, 22 and 26, 27.
  run("im2->drawself, dest, v");
  EXPECT_EQ(log_.created.back().row_length, 2);
  EXPECT_EQ(log_.created_bytes.back(), (std::vector<UCHAR>{11, 12, 16, 17, 21, 22, 26, 27}));
  run("c = byte(indgen(4, 3, 2)) & im3 = obj_new('JIXgrImage', c, INTERLEAVE=2, SUB_RECT=[2, 1, 9, 9])");
  // Here the value is x + 4 * (y + 3 * c). The rectangle is cut to columns 2 and 3 and rows 1 and
  // 2, so the first channel gives 6, 7, 10, 11 and the second the same plus 12.
  run("im3->drawself, dest, v");
  EXPECT_EQ(log_.created.back().width, 2);
  EXPECT_EQ(log_.created.back().height, 2);
  EXPECT_EQ(log_.created_bytes.back(), (std::vector<UCHAR>{6, 7, 10, 11, 18, 19, 22, 23}));

  // A zero width is no sub-rectangle: the data themselves, no copy.
  run("im->setproperty, SUB_RECT=[0, 0, 0, 10]");
  run("im->drawself, dest, v");
  EXPECT_EQ(log_.created.back().width, 100);
  // Must be 0 when no copy is made: the device would otherwise free the array that the image still
  // holds.
  EXPECT_EQ(log_.options.back()[JIX_GR_IMAGE_OPT_HANDOVER], 0);
  EXPECT_EQ(log_.created.back().data, jix::gr_image_data(&view_of("im"))->var.value.arr->data);
  run("obj_destroy, [im, im2, im3, v]");
}

TEST_F(GrImage, CornersInWorldAndWindowCoordinates) {
  // The destination has 100 by 100 pixels and the view plane below spans 100 by 100 units, so one
  // unit is one pixel and the window results can be worked out by hand.
  jixtest::RecordingDestination dest("dest", 100, 100);
  run("v = obj_new('JIXgrView', VIEWPLANE_RECT=[0, 0, 100, 100])");
  run("im = obj_new('JIXgrImage', bytarr(2, 2), LOCATION=[10, 20, 0], DIMENSIONS=[-5, 8], TRANSFORM_MODE=1)");
  double c[6], u[6];
  // Gives the corners twice. The first set is sorted, so a width of -5 from x = 10 gives 5 to 10;
  // the second keeps the direction of DIMENSIONS and runs from 10 to 5, which is how a mirrored
  // image can be told.
  gImage_GetWorldCoords(hv_of("im"), dest.object(), hv_of("v"), c, u);
  EXPECT_EQ(std::vector<double>(c, c + 6), (std::vector<double>{5, 20, 0, 10, 28, 0}));
  EXPECT_EQ(std::vector<double>(u, u + 6), (std::vector<double>{10, 20, 0, 5, 28, 0}));
  // Window pixels take halves away from zero.
  const float viewport[4] = {0, 0, 100, 100};
  std::memcpy(dest.context()->viewport, viewport, sizeof viewport);
  run("im->setproperty, LOCATION=[-2.5, 2.5, 0], DIMENSIONS=[5, 1]");
  JIX_igImageGetWindowCoords(hv_of("im"), dest.object(), hv_of("v"), c, nullptr);
  // -2.5 goes to -3 and 2.5 to 3, away from zero on both sides. The upper corner is worked out
  // before rounding: -2.5 + 5 = 2.5 gives 3, and 2.5 + 1 = 3.5 gives 4.
  EXPECT_EQ(c[0], -3);
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[3], 3);
  EXPECT_EQ(c[4], 4);
  run("obj_destroy, [im, v]");
}

// ---- Tiles ---------------------------------------------------------------

TEST_F(GrImage, TileDataPinsTheChannelCount) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("im = obj_new('JIXgrImage', /TILING, TILED_IMAGE_DIMENSIONS=[2048, 2048], TILE_DIMENSIONS=[256, 256])");
  run("t = {JIXIMAGETILE, X: 0, Y: 0, WIDTH: 256, HEIGHT: 256, LEVEL: 0, DEST: dest}");
  EXPECT_EQ(run("im->settiledata, t, bytarr(3, 256, 256)"), "");
  // The first tile fixes the number of channels for the whole image; later tiles must have the
  // same until all tiles are deleted.
  EXPECT_EQ(view_of("im").tilespp, 3);
  ASSERT_EQ(log_.tiles.size(), 1u);
  EXPECT_EQ(log_.tiles[0].channels, 3);
  EXPECT_EQ(log_.tiles[0].format, 4);
  EXPECT_EQ(log_.tiles[0].row_length, 768);
  EXPECT_EQ(log_.created.size(), 1u);  // the record was made for the first tile
  EXPECT_NE(run("im->settiledata, t, bytarr(256, 256)").find("Tile data does not match image format."),
            std::string::npos);
  run("im->deletetiledata, t, /ALL");
  // Deleting all tiles lifts the restriction, so the one-channel tile that was refused above is
  // accepted next.
  EXPECT_EQ(view_of("im").tilespp, 0);
  EXPECT_EQ(log_.rects.back().all, 1);
  EXPECT_EQ(run("im->settiledata, t, bytarr(256, 256)"), "");
  EXPECT_EQ(view_of("im").tilespp, 1);
  EXPECT_EQ(log_.tiles.back().format, 0);
  // Wrong sizes and shapes.
  EXPECT_NE(run("im->settiledata, t, bytarr(255, 256)").find("Tile data dimensions do not match"),
            std::string::npos);
  EXPECT_NE(run("im->settiledata, {a: 1}, bytarr(256, 256)").find("Invalid JIXIMAGETILE structure"),
            std::string::npos);
  run("t.width = 0");
  EXPECT_NE(run("im->settiledata, t, bytarr(256, 256)").find("Tile size is out of bounds."), std::string::npos);
  run("obj_destroy, im");
}

TEST_F(GrImage, TileShapesAndPositions) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  run("im = obj_new('JIXgrImage', /TILING, TILED_IMAGE_DIMENSIONS=[2048, 2048], SUB_RECT=[256, 0, 1024, 1024])");
  // One pixel of three values is an RGB pixel; three wide it is a grey row.
  run("t = {JIXIMAGETILE, X: 0, Y: 0, WIDTH: 1, HEIGHT: 1, LEVEL: 0, DEST: dest}");
  run("im->settiledata, t, bytarr(3)");
  EXPECT_EQ(log_.tiles.back().channels, 3);
  // Without this the image would still expect three channels and refuse the grey row that follows.
  run("im->deletetiledata, t, /ALL");
  run("t.width = 3 & im->settiledata, t, bytarr(3)");
  EXPECT_EQ(log_.tiles.back().channels, 1);
  EXPECT_EQ(log_.tiles.back().width, 3);
  // The position is given less the sub-rectangle origin at its level.
  const struct {
    const char *set;
    JIX_LONG x;
  } cases[] = {{"t.x = 512 & t.level = 1", 384},
               {"t.x = 512 & t.level = 0", 256},
               {"t.x = 512 & t.level = 40", 512},
               {"t.x = 512 & t.level = -1", 512}};
  // The origin's x of 256 is halved once per level before it is subtracted: level 1 gives 512 -
  // 128 = 384, level 0 gives 512 - 256 = 256. At level 40 nothing is left of it, and at a negative
  // level nothing is subtracted, so both leave 512.
  for (const auto &c : cases) {
    run(c.set);
    // Holds the entry of the earlier deletetiledata call and of the previous case, which would
    // upset the count below.
    log_.rects.clear();
    EXPECT_EQ(number("print, im->tiledataloaded(t)"), 7) << c.set;
    ASSERT_EQ(log_.rects.size(), 1u) << c.set;
    EXPECT_EQ(log_.rects[0].x, c.x) << c.set;
  }
  run("obj_destroy, im");
  // An image without tiles, and one whose size was never set.
  run("im = obj_new('JIXgrImage', bytarr(4, 4))");
  EXPECT_NE(run("print, im->tiledataloaded(t)").find("Image is not tiled."), std::string::npos);
  run("obj_destroy, im");
  run("im = obj_new('JIXgrImage', /TILING)");
  // Tiling is on but TILED_IMAGE_DIMENSIONS was never given, so there is no size to check the tile
  // against; this has an error code of its own.
  EXPECT_EQ(code_of("print, im->tiledataloaded(t)"), JIX_M_GR2_IMAGETILENODIMS);
  run("obj_destroy, im");
}

TEST_F(GrImage, FilteredReadBackArguments) {
  jixtest::RecordingDestination dest("dest");
  install(dest);
  // An untiled image without TILE: every filter, a zero tile; DATA_TYPE
  // outside 0 to 3 is taken as 0.
  run("im = obj_new('JIXgrImage', bytarr(3, 8, 8))");
  EXPECT_EQ(run("r = im->readfiltereddata(dest, DATA_TYPE=7) & help, r"), "R               BYTE      = Array[4]\n");
  ASSERT_EQ(g_reads.size(), 1u);
  EXPECT_EQ(g_reads[0].read_position, -1);
  EXPECT_EQ(g_reads[0].data_type, 0);
  EXPECT_EQ(g_reads[0].width, 0);
  EXPECT_EQ(g_reads[0].shader, 0u);
  run("r = im->readfiltereddata(dest, DATA_TYPE=2, READ_POSITION=1)");
  EXPECT_EQ(g_reads.back().data_type, 2);
  EXPECT_EQ(g_reads.back().read_position, 1);
  // A tiled image needs TILE; its position goes unchanged.
  run("ti = obj_new('JIXgrImage', /TILING, TILED_IMAGE_DIMENSIONS=[512, 512], SUB_RECT=[256, 0, 9, 9])");
  EXPECT_EQ(code_of("r = ti->readfiltereddata(dest)"), JIX_M_GR2_IMAGEREADTILEKW);
  // DEST is a null object here: the read goes to the destination passed as the method's argument,
  // not to the one in the structure.
  run("t = {JIXIMAGETILE, X: 300, Y: 4, WIDTH: 5, HEIGHT: 6, LEVEL: 1, DEST: obj_new()}");
  run("r = ti->readfiltereddata(dest, TILE=t)");
  // The tile methods would take off the sub-rectangle origin, at level 1 giving 300 - 128 = 172.
  // Reading back leaves the position alone.
  EXPECT_EQ(g_reads.back().x, 300);
  EXPECT_EQ(g_reads.back().height, 6);
  EXPECT_EQ(g_reads.back().level, 1);
  // Not on pixel images nor on indexed destinations.
  run("im->setproperty, RENDER_METHOD=1");
  EXPECT_EQ(code_of("r = im->readfiltereddata(dest)"), JIX_M_GR2_IMAGERENDERMETHOD);
  run("im->setproperty, RENDER_METHOD=0");
  // An image is a valid object but no destination, so it is refused for its class. RENDER_METHOD
  // is set back to 0 first, since otherwise the error before this one could come up again.
  EXPECT_EQ(code_of("r = im->readfiltereddata(im)"), JIX_M_GR2_READBACKDEST);
  dest.data()->colormodel = 1;
  EXPECT_EQ(code_of("r = im->readfiltereddata(dest)"), JIX_M_GR2_IMAGECIDEST);
  dest.data()->colormodel = 0;
  run("obj_destroy, [im, ti]");
}

}  // namespace
