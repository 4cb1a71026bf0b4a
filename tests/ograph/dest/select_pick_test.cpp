// SELECT and PICKDATA on a real JIXgrBuffer with geometry: a test atom
// (tquad, a graphic whose DRAWSELF fills one axis-aligned quad at a fixed
// data depth and names itself for selection) in an orthographic view. The
// 3 x 3 pick box centred half a pixel inside the location, hits and misses,
// the sub-selection, the recursion guard, and PICKDATA's statuses and data
// coordinates against numpy (pickdata_reference.inc).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <string>

#include "ograph/scene/classes.hpp"
#include "runtime/containers/container.hpp"
#include "support/statements.hpp"

namespace {

#include "pickdata_reference.inc"

const char *kClasses = R"(
pro tquad::setquad, q
  self.quad = q
end
pro tquad__define
  s = {tquad, inherits JIXgrPolygon, quad: dblarr(5)}
end
pro tinner::drawself, dest, path
  common tinner, view, got
  got = dest->select(view, [50, 50])
  dest->erase
  dest->draw, view
end
pro tinner__define
  s = {tinner, inherits JIXgrPolygon}
end
)";

// DRAWSELF of the test atom: x0, y0, x1, y1, z from its QUAD field, in the
// current colour, named by its own identifier while it draws.
void tquad_drawself(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  if (argc < 2) return;
  JIX_HEAPVAR *dest = JIX_ObjValidate(argv[1]->value.hvid, MSG_LONGJMP);
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(dest)->dev));
  const JIX_MEMINT off = JIX_StructTagInfoByName(self->var.value.s.sdef, "QUAD", MSG_LONGJMP, nullptr);
  double q[5];
  std::memcpy(q, self->var.value.s.arr->data + off, sizeof q);
  const bool select = (ctx->flags & JIX_DS_CTX_F_SELECT) != 0;
  if (select) ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  glColor3ub(255, 0, 0);
  glBegin(GL_QUADS);
  glVertex3d(q[0], q[1], q[4]);
  glVertex3d(q[2], q[1], q[4]);
  glVertex3d(q[2], q[3], q[4]);
  glVertex3d(q[0], q[3], q[4]);
  glEnd();
  if (select) ctx->table->PopName(ctx);
}

JIX_SYSFUN_DEF2 g_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(tquad_drawself), const_cast<char *>("TQUAD::DRAWSELF"), 2, 3, 0, nullptr},
};

class Picking : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    static bool added = false;
    if (!added) added = JIX_SysRtnAdd(g_rows, 0, 1) != 0;
    ASSERT_TRUE(added);
    run("b = obj_new('JIXgrBuffer', DIMENSIONS=[100, 100])");
    run("v = obj_new('JIXgrView', VIEWPLANE_RECT=[-1, -1, 2, 2], ZCLIP=[1, -1], EYE=4, COLOR=[0, 0, 0])");
    run("m = obj_new('JIXgrModel')");
    run("q = obj_new('tquad')");
    run("q->setquad, [-0.5d, -0.5, 0.5, 0.5, 0.6]");
    run("m->add, q & v->add, m");
    run("b->draw, v");
  }
  void TearDown() override {
    run("obj_destroy, [b, v]");
    StatementTest::TearDown();
  }
};

TEST_F(Picking, DrawnQuad) {
  // The picture itself: red inside, the view's black outside, depth 0.2.
  EXPECT_EQ(run("b->getproperty, IMAGE_DATA=i & print, i[*, 50, 50], i[*, 5, 5], format='(6i4)'"),
            " 255   0   0   0   0   0\n");
  EXPECT_EQ(run("b->getproperty, ZBUFFER_DATA=z & print, z[50, 50], format='(f10.6)'"), "  0.200000\n");
}

// The picture read back, checked by Pillow: the quad covers the pixels 25
// to 74 in both directions, in red; the rest is the view's black.
TEST_F(Picking, PictureSeenByPillow) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_pick_" + std::to_string(::getpid()) + ".rgb")).string();
  run(("b->getproperty, IMAGE_DATA=i & openw, lun, '" + file + "', /GET_LUN & writeu, lun, i & free_lun, lun")
          .c_str());
  const std::string command =
      "/usr/bin/python3 -c \"from PIL import Image; im = Image.frombytes('RGB', (100, 100), open('" + file +
      "', 'rb').read()).transpose(Image.FLIP_TOP_BOTTOM); "
      "red = sum(1 for p in im.getdata() if p == (255, 0, 0)); "
      "box = im.getbbox(); print(red, box, im.getpixel((50, 100 - 1 - 50)), im.getpixel((5, 94)))\"";
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  std::filesystem::remove(file);
  EXPECT_EQ(out, "2500 (25, 25, 75, 75) (255, 0, 0) (0, 0, 0)\n");
}

TEST_F(Picking, SelectView) {
  EXPECT_EQ(run("r = b->select(v, [50, 50], SUB_SELECTION=s) & print, n_elements(r), r[0] eq q, obj_valid(s)"),
            "           1   1   0\n");
  EXPECT_EQ(run("print, b->select(v, [5, 5])"), "          -1\n");
  // The quad's left edge lies at pixel 75 (x = 0.5). The 3 x 3 box around
  // location x reaches from x - 1 to x + 2 (centred at x + 0.5).
  run("q->setquad, [0.5d, -0.5, 0.9, 0.5, 0.6]");
  EXPECT_EQ(number("r = b->select(v, [73.5, 50]) & print, n_elements(r) eq 1 and r[0] eq q"), 1);
  EXPECT_EQ(number("print, b->select(v, [72.5, 50])"), -1);
  // A wider box reaches it from further away.
  EXPECT_EQ(number("r = b->select(v, [70, 50], DIMENSIONS=[12, 2]) & print, r[0] eq q"), 1);
}

TEST_F(Picking, PickCentre) {
  EXPECT_EQ(number("print, b->pickdata(v, q, [50, 50], xyz, DIMENSIONS=[3, 3], PICK_STATUS=st)"), 1);
  const std::string out = run("print, xyz, format='(3f20.12)'");
  EXPECT_EQ(run("print, st, format='(9i3)'"), "  1  1  1  1  1  1  1  1  1\n");
  std::istringstream in(out);
  for (const PickRef &ref : kPickRef) {
    double x = 0, y = 0, z = 0;
    in >> x >> y >> z;
    SCOPED_TRACE(ref.px * 1000 + ref.py);
    EXPECT_NEAR(x, ref.x, 1e-6);
    EXPECT_NEAR(y, ref.y, 1e-6);
    EXPECT_NEAR(z, ref.z, 1e-6);
  }
  // One pixel: a vector of 3 and a scalar status.
  EXPECT_EQ(number("print, b->pickdata(v, q, [50, 50], xyz, PICK_STATUS=st)"), 1);
  EXPECT_EQ(run("help, xyz, st"),
            "XYZ             DOUBLE    = Array[3]\nST              LONG      =            1\n");
}

TEST_F(Picking, PickEdges) {
  // On the viewport's lower-left corner: four pixels inside, five outside.
  EXPECT_EQ(number("print, b->pickdata(v, q, [0, 0], xyz, DIMENSIONS=[3, 3], PICK_STATUS=st)"), -1);
  EXPECT_EQ(run("print, st, format='(9i3)'"), " -1 -1 -1 -1  0  0 -1  0  0\n");
  EXPECT_EQ(run("print, xyz[*, 0, 0], format='(3f6.1)'"), "  -1.0  -1.0  -1.0\n");
  EXPECT_EQ(run("print, xyz[0:1, 1, 1], format='(2f8.3)'"), "  -1.000  -1.000\n");
  // Background only.
  EXPECT_EQ(number("print, b->pickdata(v, q, [5, 5], xyz, DIMENSIONS=[2, 2], PICK_STATUS=st)"), 0);
  EXPECT_EQ(run("print, st, format='(4i3)'"), "  0  0  0  0\n");
  // DIMENSIONS below 1 count as 1.
  EXPECT_EQ(number("print, b->pickdata(v, q, [50, 50], xyz, DIMENSIONS=[0, -5], PICK_STATUS=st)"), 1);
  EXPECT_EQ(run("help, xyz, st"),
            "XYZ             DOUBLE    = Array[3]\nST              LONG      =            1\n");
  // Entirely outside the viewport.
  EXPECT_EQ(number("print, b->pickdata(v, q, [500, 5], xyz)"), -1);
  EXPECT_EQ(run("print, xyz, format='(3f6.1)'"), "  -1.0  -1.0  -1.0\n");
  // Wrong classes and a wrong location are reported and answer -1.
  struct Bad {
    const char *call, *message;
  };
  for (const Bad &bad : {Bad{"b->pickdata(m, q, [5, 5], xyz)", "Argument 1 should be of class type JIXgrView"},
                         Bad{"b->pickdata(v, v, [5, 5], xyz)", "Argument 2 should be of class type JIXgrGraphic"},
                         Bad{"b->pickdata(v, q, 5, xyz)", "Expression must be an array"},
                         Bad{"b->pickdata(v, q, [1, 2, 3], xyz)", "Vector must have 2 elements"}}) {
    SCOPED_TRACE(bad.call);
    const std::string out = run((std::string("print, ") + bad.call).c_str());
    EXPECT_NE(out.find(bad.message), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 3), "-1\n");
  }
}

// SELECT, DRAW and ERASE from inside a draw are refused with -932; the
// outer draw still ends, and SELECT works again afterwards.
TEST_F(Picking, NoRecursion) {
  run("common tinner, view, got & view = v & got = 0 & t = obj_new('tinner') & m->add, t");
  const std::string out = run("b->draw, v");
  size_t n = 0;
  for (size_t at = out.find("cannot be called recursively"); at != std::string::npos;
       at = out.find("cannot be called recursively", at + 1))
    ++n;
  EXPECT_EQ(n, 3u) << out;
  EXPECT_EQ(number("common tinner, view, got & print, got"), -1);
  run("m->remove, t & obj_destroy, t");
  EXPECT_EQ(number("print, b->select(v, [50, 50]) eq q"), 1);
  EXPECT_EQ(number("b->getproperty, IMAGE_DATA=i & print, i[0, 50, 50]"), 255);
}

}  // namespace
