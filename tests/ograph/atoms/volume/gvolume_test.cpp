// Volume atoms from C: the instance view against the class layout, DRAWSELF
// on a recording table (selection box, wireframe with its far corner at
// upper + 1, the image path with its depth test and clip planes restored, an
// empty viewport drawing nothing, missing channels), the light list growing
// past nine lights, and PICKVOXEL refusing without ZBUFFER before touching
// the device.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "jix_export.h"
#include "export/jix_ogmesa_polyline.h"
#include "ograph/atoms/volume/gvolume.hpp"
#include "ograph/scene/classes.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// Vertex floats captured by keep_polyline, three to a vertex, in draw order across the polylines
// of one draw. It also acts as the reset switch: a test empties it before drawing, and the next
// polyline then discards the old connectivity lengths too.
std::vector<float> g_kept;
std::vector<JIX_LONG> g_conn_lengths;

// Stands in for the CreatePolyline entry of the recording table. It copies the vertices out during
// the call, so the test can examine them once the draw has returned, and gives back a null handle
// because nothing is really created.
void *keep_polyline(JIX_DS_CONTEXT *, void *desc, int, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_GR_POLYLINE_DESC *>(desc);
  // An empty vertex list marks the first polyline of a new draw, so lengths left from an earlier
  // draw go here and the two lists stay in step.
  if (g_kept.empty()) g_conn_lengths.clear();
  const auto *v = static_cast<const float *>(d->vertices);
  g_kept.insert(g_kept.end(), v, v + 3 * d->n_vertices);
  g_conn_lengths.push_back(d->conn_length);
  return nullptr;
}

class GrVolume : public jixtest::StatementTest {
 protected:
  // Gives a reference, not a copy: read it while the object still exists, before obj_destroy runs.
  static jix::GrVolumeView &view_of(const char *var) { return *jix::gr_volume_part(hv_of(var)); }
  static JIX_MEMINT offset(JIX_HEAPVAR *obj, const char *tag) {
    return JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  }
};

TEST_F(GrVolume, ViewMatchesTheClassLayout) {
  run("vol = obj_new('JIXgrVolume', bytarr(3, 4, 5))");
  JIX_HEAPVAR *v = hv_of("vol");
  ASSERT_NE(v, nullptr);
  // The view starts at this tag, not at the start of the instance. Subtracting its offset cancels
  // whatever precedes it, so each difference can be compared with offsetof in GrVolumeView.
  const JIX_MEMINT top = offset(v, "JIXGRVOLUME_TOP");
  const struct {
    const char *tag;
    size_t at;
  } fields[] = {{"JIXGRVOLUMEVERSION", offsetof(jix::GrVolumeView, version)},
                {"AMBIENT", offsetof(jix::GrVolumeView, ambient)},
                {"BOUNDS", offsetof(jix::GrVolumeView, bounds)},
                {"LIMITS", offsetof(jix::GrVolumeView, limits)},
                {"DIMENSIONS", offsetof(jix::GrVolumeView, dimensions)},
                {"COLORTABLE", offsetof(jix::GrVolumeView, colortable)},
                {"COMPOSITEFUNC", offsetof(jix::GrVolumeView, compositefunc)},
                {"CUTPLANES", offsetof(jix::GrVolumeView, cutplanes)},
                {"NUMCUTPLANES", offsetof(jix::GrVolumeView, numcutplanes)},
                {"DEPTH_CUE", offsetof(jix::GrVolumeView, depth_cue)},
                {"OPACITYTABLE", offsetof(jix::GrVolumeView, opacitytable)},
                {"RENDERSTEP", offsetof(jix::GrVolumeView, renderstep)},
                {"DATA", offsetof(jix::GrVolumeView, data)},
                {"EDM_VOLUME", offsetof(jix::GrVolumeView, edm_volume)},
                {"VOLUMEFLAGS", offsetof(jix::GrVolumeView, volumeflags)},
                {"JIXGRVOLUME_BOTTOM", offsetof(jix::GrVolumeView, bottom)}};
  for (const auto &f : fields) EXPECT_EQ(static_cast<size_t>(offset(v, f.tag) - top), f.at) << f.tag;
  const jix::GrVolumeView &g = view_of("vol");
  EXPECT_EQ(g.version, 851);
  EXPECT_EQ(g.limits[2], 5);
  // Bounds hold inclusive voxel indices while limits hold sizes: a third dimension of 5 gives
  // limits[2] = 5 and bounds[5] = 4.
  EXPECT_EQ(g.bounds[5], 4);
  EXPECT_NE(g.data[0], 0u);
  // Each colour table takes 768 bytes, three planes of 256. Index 768 + 512 + 200 is entry 200 in
  // the third plane of the second table, and its value 200 shows the default ramp reaches that
  // far.
  EXPECT_EQ(g.colortable[768 + 512 + 200], 200);
  run("obj_destroy, vol");
}

TEST_F(GrVolume, SelectionDrawsTheBoxPolygonUnderItsName) {
  jixtest::RecordingDestination dest("dest");
  run("v = obj_new('JIXgrView') & vol = obj_new('JIXgrVolume', bytarr(10, 20, 30))");
  dest.context()->flags |= JIX_DS_CTX_F_SELECT;
  dest.rec().clear();
  EXPECT_EQ(run("vol->drawself, dest, v"), "");
  // DrawPolygon is in the filter but not in the expected list, so a draw that started issuing it
  // would fail here.
  EXPECT_EQ(
      dest.rec().names({"PushName", "SetStyle", "SetCulling", "CreatePolygon", "DrawPolygon", "PopName"}),
      (std::vector<std::string>{"PushName", "SetStyle", "SetCulling", "CreatePolygon", "SetCulling", "PopName"}))
      << dest.rec().log();
  // The name pushed for selection is the volume's heap variable id, which ties a hit back to the
  // object. Clearing the recorder just before the draw is what makes index 0 the draw's own first
  // call.
  EXPECT_EQ(dest.rec().calls()[0].args[0], static_cast<double>(hv_of("vol")->hvid));
  dest.context()->flags &= ~JIX_DS_CTX_F_SELECT;
  // Wrong argument classes.
  EXPECT_NE(run("vol->drawself, v, v").find("JIXgrSrcDest"), std::string::npos);
  EXPECT_NE(run("vol->drawself, dest, dest").find("JIXgrView"), std::string::npos);
  run("obj_destroy, [vol, v]");
}

TEST_F(GrVolume, LowQualityDrawsFourPolylines) {
  jixtest::RecordingDestination dest("dest");
  run("v = obj_new('JIXgrView') & vol = obj_new('JIXgrVolume', bytarr(10, 20, 30), AMBIENT=[100, 150, 200.7])");
  dest.context()->quality = 0;
  dest.rec().clear();
  EXPECT_EQ(run("vol->drawself, dest, v"), "");
  EXPECT_EQ(dest.rec().count("CreatePolyline"), 4) << dest.rec().log();
  EXPECT_EQ(dest.rec().count("SetColor"), 4);
  // Just the first and last of these state calls are pinned; the order between them is left open.
  const auto names = dest.rec().names({"SetLighting", "SetStyle", "SetAntialias", "SetAlphaChannel"});
  EXPECT_EQ(names.front(), "SetLighting");
  EXPECT_EQ(names.back(), "SetAlphaChannel");
  // The polyline records: eight corners, the far one at upper + 1; the
  // first polyline holds the nine far edges.
  dest.rec().table()->CreatePolyline = keep_polyline;
  // Emptying this list is enough, since keep_polyline then drops the old lengths by itself.
  g_kept.clear();
  run("vol->drawself, dest, v");
  // Four polylines, each passing all eight corners of three floats, give 96. This must stop the
  // test on failure because the next checks index into the list.
  ASSERT_EQ(g_kept.size(), 4u * 24u);
  // Floats 21 to 23 are corner 7 of the first polyline. The last voxel is (9, 19, 29), so upper +
  // 1 gives (10, 20, 30).
  EXPECT_EQ(std::vector<float>(g_kept.begin() + 21, g_kept.begin() + 24), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(std::vector<float>(g_kept.begin(), g_kept.begin() + 3), (std::vector<float>{0, 0, 0}));
  // Nine edges in the first polyline and one in each of the others make up the twelve edges of the
  // box.
  EXPECT_EQ(g_conn_lengths, (std::vector<JIX_LONG>{19, 3, 3, 3}));
  run("obj_destroy, [vol, v]");
}

TEST_F(GrVolume, ImagePathRestoresDepthTestAndClipPlanes) {
  jixtest::RecordingDestination dest("dest", 40, 30);
  run("v = obj_new('JIXgrView') & vol = obj_new('JIXgrVolume', bindgen(8, 8, 8), /ZBUFFER)");
  JIX_DS_CONTEXT *ctx = dest.context();
  ctx->quality = 2;
  ctx->viewport[0] = ctx->viewport[1] = 0;
  ctx->viewport[2] = 40;
  ctx->viewport[3] = 30;
  // A nonzero count gives the draw clip planes to save, disable and enable again.
  ctx->clip_plane_count = 2;
  dest.rec().clear();
  EXPECT_EQ(run("vol->drawself, dest, v"), "");
  // WriteDepthBuffer is listed so that its absence is checked: /ZBUFFER reads depth but this draw
  // must not write it. The two SetDepthTest calls bracket CreateImage, the second putting the
  // saved state back.
  const auto names =
      dest.rec().names({"SetAlphaChannel", "ReadDepthBuffer", "GetClipPlanes", "DisableClipPlanes", "GetDepthTest",
                        "SetDepthTest", "CreateImage", "WriteDepthBuffer", "EnableClipPlanes"});
  EXPECT_EQ(names, (std::vector<std::string>{"SetAlphaChannel", "ReadDepthBuffer", "GetClipPlanes",
                                             "DisableClipPlanes", "GetDepthTest", "SetDepthTest", "CreateImage",
                                             "SetDepthTest", "EnableClipPlanes"}))
      << dest.rec().log();
  EXPECT_EQ(ctx->clip_plane_count, 2);
  EXPECT_EQ(JIX_igGraphicGetDirty(hv_of("vol")), 0);

  // An empty viewport draws nothing and allocates no buffer.
  for (float w : {0.0f, 0.5f}) {
    // A width of 0.5 is above zero yet holds no whole pixel, so it must count as empty just like
    // 0.
    ctx->viewport[2] = w;
    dest.rec().clear();
    EXPECT_EQ(run("vol->drawself, dest, v"), "");
    EXPECT_EQ(dest.rec().count("CreateImage"), 0);
    EXPECT_EQ(dest.rec().count("ReadDepthBuffer"), 0);
  }
  // Vector output draws nothing at all.
  ctx->viewport[2] = 40;
  // The viewport is 40 wide again by now, so this flag alone accounts for the silence.
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  dest.rec().clear();
  run("vol->drawself, dest, v");
  EXPECT_EQ(dest.rec().calls().size(), 0u) << dest.rec().log();
  ctx->flags &= ~JIX_DS_CTX_F_VECTOR;
  ctx->clip_plane_count = 0;
  run("obj_destroy, [vol, v]");
}

TEST_F(GrVolume, MissingChannelsAreReportedInOrder) {
  jixtest::RecordingDestination dest("dest", 20, 20);
  dest.context()->quality = 2;
  dest.context()->viewport[2] = dest.context()->viewport[3] = 20;
  run("v = obj_new('JIXgrView')");
  const struct {
    const char *make;
    const char *word;
  } cases[] = {
      {"vol = obj_new('JIXgrVolume')", "Object"},
      {"vol = obj_new('JIXgrVolume', DATA1=bytarr(2, 2, 2))", "DATA0"},
      {"vol = obj_new('JIXgrVolume', bytarr(2, 2, 2), VOLUME_SELECT=1)", "DATA1"},
      {"vol = obj_new('JIXgrVolume', bytarr(2, 2, 2), bytarr(2, 2, 2), VOLUME_SELECT=2)", "DATA2"},
      {"vol = obj_new('JIXgrVolume', bytarr(2, 2, 2), bytarr(2, 2, 2), bytarr(2, 2, 2), VOLUME_SELECT=2)", "DATA3"}};
  // With several channels absent the lowest one is named: VOLUME_SELECT=2 needs four, so two
  // arrays report DATA2 and three report DATA3.
  for (const auto &c : cases) {
    run(c.make);
    dest.rec().clear();
    const std::string out = run("vol->drawself, dest, v");
    EXPECT_NE(out.find(std::string(c.word) + " contains no valid data."), std::string::npos) << out;
    EXPECT_EQ(dest.rec().count("CreateImage"), 0);
    // The next case reuses the variable, which would leave this object without a reference.
    run("obj_destroy, vol");
  }
  run("obj_destroy, v");
}

// Twelve directional lights (and one of another type) are all collected;
// the table then uses the first nine.
TEST_F(GrVolume, EveryDirectionalLightIsCollected) {
  run("v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & v->add, m");
  run("for i = 0, 11 do m->add, obj_new('JIXgrLight', TYPE=2, DIRECTION=[0, 0, -1])");
  run("m->add, obj_new('JIXgrLight', TYPE=1) & h = obj_new('JIXgrModel', /HIDE) & m->add, h");
  run("h->add, obj_new('JIXgrLight', TYPE=2)");
  jix::VolumeLightList lights;
  JIX_igVolumeCollectLights(hv_of("v")->hvid, &lights, hv_of("v"), nullptr, 0);
  // Fourteen lights were added; the TYPE=1 light and the one inside the hidden model are left out.
  EXPECT_EQ(lights.count, 12);
  ASSERT_EQ(lights.directions.size(), 36u);
  EXPECT_FLOAT_EQ(lights.directions[2], -1.0f);  // (-x, -y, +z) of the view-space direction
  // Colours stay on the 0 to 255 scale here, not 0 to 1.
  EXPECT_FLOAT_EQ(lights.colors[0], 255.0f);
  run("obj_destroy, v");
}

TEST_F(GrVolume, PickVoxelWithoutZBufferTouchesNoDevice) {
  jixtest::RecordingDestination dest("dest", 20, 20);
  run("v = obj_new('JIXgrView') & vol = obj_new('JIXgrVolume', bytarr(4, 4, 4))");
  dest.rec().clear();
  const std::string out = run("print, vol->pickvoxel(dest, v, [5, 5])");
  EXPECT_NE(out.find("PICKVOXEL requires Zbuffering be enabled."), std::string::npos) << out;
  // Refusal still returns a value, so print runs on. Each integer is printed 12 columns wide,
  // hence the ten blanks between them.
  EXPECT_NE(out.find("-1          -1          -1"), std::string::npos) << out;
  EXPECT_EQ(dest.rec().calls().size(), 0u) << dest.rec().log();
  // With ZBUFFER: outside the viewport gives -1s without reading depth.
  run("vol->setproperty, /ZBUFFER");
  dest.rec().clear();
  // Column 500 lies far beyond the 20 pixel wide destination.
  const std::string outside = run("print, vol->pickvoxel(dest, v, [500, 5])");
  EXPECT_NE(outside.find("-1          -1          -1"), std::string::npos) << outside;
  EXPECT_EQ(dest.rec().count("ReadDepthBuffer"), 0);
  // Wrong classes are refused.
  EXPECT_NE(run("print, vol->pickvoxel(v, v, [5, 5])").find("JIXgrSrcDest"), std::string::npos);
  run("obj_destroy, [vol, v]");
}

}  // namespace
