// JIXgrVRML through the language: worlds of real views (lit polygons,
// polylines, points, transforms, depth cue) written to files that Coin
// reads, the title and information with quotes, a second draw replacing the
// file, failing draws that leave no unit behind, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/statements.hpp"

namespace {

// Coin's reader; under the sanitizers the leaks of its own start-up are
// not this system's.
const std::string kReader = std::string("ASAN_OPTIONS=detect_leaks=0 ") + JIX_TEST_VRML_READER;

// Each test runs against a directory of its own, and the statements of a test share one session: a
// variable set by one exec is still there for the next run or code_of.
class VrmlDest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // The process id and the test name together keep the directory apart from that of another test
    // or of another run going on at the same time.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("vrml_dest_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here and does not throw, so the base
    // class's TearDown still runs after it.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    StatementTest::TearDown();
  }
  std::string file(const char *name) const { return (dir_ / name).string(); }
  // A file that cannot be opened gives an empty string, so the text checks of a test fail with an
  // ordinary message.
  static std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The reader runs through the shell, and an exit status of 0 counts as a world it could read. On
  // failure the whole text of the world is printed.
  static void expect_readable(const std::string &path) {
    const std::string cmd = std::string(kReader) + " '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(path);
  }
  // Runs the statements, one a line, and fails on any message.
  void exec(const std::string &lines) {
    // The text is cut at newlines, so a statement has to fit on one line. A failing statement is
    // reported with its message and the statements after it still run.
    std::stringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      EXPECT_EQ(code_of(line.c_str()), 0) << line << "\n" << jixtest::captured();
    }
  }
  std::filesystem::path dir_;
};

TEST_F(VrmlDest, DefaultsAndRefusals) {
  exec(
      "o = obj_new('JIXgrVRML')\n"
      "o->getproperty, DIMENSIONS=d, FILENAME=f, WORLDTITLE=t, WORLDINFO=i, UNITS=u, SCREEN_DIMENSIONS=s\n");
  // The five numbers are the width and height of the drawing, the width and height of the screen,
  // and the unit 0.
  EXPECT_EQ(run("print, d, s, u, format='(5i6)'"), "   640   480  1600  1200     0\n");
  // WORLDINFO starts empty, so the last two bars stand side by side.
  EXPECT_EQ(run("print, f, '|', t, '|', i, '|'"), "jix.wrl|JIX VRML file||\n");
  EXPECT_EQ(code_of("o->setproperty, UNITS=4"), -124);
  EXPECT_EQ(code_of("o->setproperty, RESOLUTION=[-1, 1]"), -864);
  // A resolution of 0 would divide every unit conversion by zero.
  EXPECT_EQ(code_of("o->setproperty, RESOLUTION=[0, 0.01]"), -864);
  // Nothing was given to the object that it could draw, and a scene as the argument is refused
  // with a different code.
  EXPECT_EQ(code_of("o->draw"), -922);
  EXPECT_EQ(code_of("o->draw, obj_new('JIXgrScene')"), -572);
  // These methods can be called on the object, but each ends with the same code, whatever its
  // arguments are.
  for (const char *refused : {"r = o->read()", "o->erase", "r = o->select(obj_new('JIXgrView'), [0, 0])",
                              "r = o->pickdata(obj_new('JIXgrView'), obj_new('JIXgrModel'), [0, 0], x)",
                              "r = o->queryrequiredtiles(obj_new('JIXgrView'), obj_new('JIXgrImage'))"})
    EXPECT_EQ(code_of(refused), -906) << refused;
  exec("o->getproperty, ALL=a\n");
  // The newline after RESOLUTION comes from PRINT breaking a long line; it belongs to no tag name.
  EXPECT_EQ(run("print, tag_names(a)"),
            "COLOR_MODEL COMPONENT_VERSION DIMENSIONS FILENAME FONT_SCALE GRAPHICS_TREE LINE_QUALITY NAME N_COLORS "
            "PALETTE QUALITY RESOLUTION\nSCREEN_DIMENSIONS UNITS WORLDINFO WORLDTITLE\n");
  EXPECT_EQ(run("print, a.filename, ' ', a.worldtitle, a.dimensions, a.screen_dimensions, format='(a,a,a,4i6)'"),
            "jix.wrl JIX VRML file   640   480  1600  1200\n");
}

TEST_F(VrmlDest, OversizedDimensionsAreClamped) {
  // INIT prints the clamping and succeeds.
  EXPECT_NE(run("o = obj_new('JIXgrVRML', DIMENSIONS=[2000, 100])").find("VRML DIMENSION[0] exceeds maximum."),
            std::string::npos);
  EXPECT_EQ(run("print, obj_valid(o)"), "   1\n");
  EXPECT_EQ(run("o->getproperty, DIMENSIONS=d & print, d, format='(2i6)'"), "  1600   100\n");
  // SETPROPERTY reports the excess with a code, unlike INIT, yet still stores the result: 100
  // stays and 5000 becomes the maximum of 1200.
  EXPECT_EQ(code_of("o->setproperty, DIMENSIONS=[100, 5000]"), -901);
  EXPECT_EQ(run("o->getproperty, DIMENSIONS=d & print, d, format='(2i6)'"), "   100  1200\n");
  exec("o->setproperty, UNITS=1\n");
  // The stored size follows the change of unit at 72 pixels to a unit: 100 / 72 = 1.3889 and 1200
  // / 72 = 16.6667.
  EXPECT_EQ(run("o->getproperty, DIMENSIONS=d & print, d, format='(2f10.4)'"), "    1.3889   16.6667\n");
}

TEST_F(VrmlDest, SceneIsWrittenAndReadable) {
  const std::string path = file("scene.wrl");
  exec(
      "o = obj_new('JIXgrVRML', FILENAME='" + path +
      "', WORLDTITLE='say \"hi\" \\ there', WORLDINFO='made by a test')\n"
      "v = obj_new('JIXgrView', VIEWPLANE_RECT=[-1, -1, 2, 2], COLOR=[10, 20, 30], DEPTH_CUE=[0, 1])\n"
      "m = obj_new('JIXgrModel')\n"
      "m->rotate, [1, 1, 0], 30\n"
      "m->translate, 0.1, 0.2, 0\n"
      "m->add, obj_new('JIXgrLight', TYPE=0, INTENSITY=0.3)\n"
      "m->add, obj_new('JIXgrLight', TYPE=1, LOCATION=[1, 1, 1])\n"
      "m->add, obj_new('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], [0, 0, 0, 0], COLOR=[255, 0, 0])\n"
      "m->add, obj_new('JIXgrPolyline', [0, 1, 0.5], [0, 0, 1], COLOR=[0, 255, 0])\n"
      "m->add, obj_new('JIXgrPolygon', [0, 1, 0], [0, 0, 1], STYLE=1, VERT_COLORS=[[255,0,0],[0,255,0],[0,0,255]])\n"
      "m->add, obj_new('JIXgrPolygon', [0, 1, 0], [0, 0, 1], STYLE=0)\n"
      "v->add, m\n"
      "o->draw, v\n");
  const std::string text = slurp(path);
  // rfind with position 0 can match only at the start, so this is a test of the prefix. The quotes
  // and the backslash of the title must each have gained a backslash, or the VRML string would end
  // early.
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\nWorldInfo {\n\ttitle \"say \\\"hi\\\" \\\\ there\"\n"
                       "\tinfo [ \"made by a test\" ]\n}\n",
                       0),
            0u)
      << text;
  // The point set can only come from the polygon of STYLE=0, and the fog from the two different
  // DEPTH_CUE planes. The background is the view's colour over 255: 10 / 255 = 0.0392, 20 / 255 =
  // 0.0784, 30 / 255 = 0.1176.
  for (const char *node :
       {"IndexedFaceSet", "IndexedLineSet", "PointSet", "PointLight", "Transform {", "DEF JIX_FOG Fog",
        "DEF JIX_BACKGROUND Background {\n\tgroundColor [ 0.0392 0.0784 0.1176 ] \n"})
    EXPECT_NE(text.find(node), std::string::npos) << node << "\n" << text;
  // One ambient light of 0.3 and white colour.
  EXPECT_NE(text.find("\t\t\tambientIntensity 0.3000\n"), std::string::npos) << text;
  expect_readable(path);
}

TEST_F(VrmlDest, SecondDrawReplacesTheFile) {
  const std::string path = file("twice.wrl");
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "')\n"
       "v = obj_new('JIXgrView')\n"
       "m = obj_new('JIXgrModel')\n"
       "m->add, obj_new('JIXgrPolygon', [0, 1, 1], [0, 0, 1])\n"
       "v->add, m\n"
       "o->draw, v\n");
  const std::string first = slurp(path);
  exec("o->draw, v\n");
  // Equal texts rule out a file that was appended to, and also any state of the first draw that
  // shows up in the second.
  EXPECT_EQ(slurp(path), first);
  expect_readable(path);
}

// A model whose drawing fails: each DRAW of the destination ends with its
// message after the file was opened.
const char *const kFailingModel =
    "pro failmodel::draw, dest, view\n"
    "  message, 'no drawing today'\n"
    "end\n"
    "pro failmodel__define\n"
    "  s = {failmodel, inherits JIXgrModel}\n"
    "end\n";

TEST_F(VrmlDest, FailingDrawsLeaveNoUnit) {
  // The class and its DRAW method have to be compiled before obj_new can make a failmodel.
  jixtest::compile_text_once(kFailingModel);
  const std::string path = file("fail.wrl");
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "')\n"
       "bad = obj_new('JIXgrView')\n"
       "bad->add, obj_new('failmodel')\n"
       "good = obj_new('JIXgrView')\n"
       "gm = obj_new('JIXgrModel')\n"
       "gm->add, obj_new('JIXgrPolyline', [0, 1], [0, 1])\n"
       "good->add, gm\n");
  // Forty draws are more than the 29 units counted below, so a draw that kept its unit would use
  // them all up within this loop.
  for (int i = 0; i < 40; ++i) ASSERT_NE(code_of("o->draw, bad"), 0) << i;
  // The same destination object must still work after the failures, and its file must hold a world
  // complete down to the routes of the trailer.
  EXPECT_EQ(code_of("o->draw, good"), 0) << jixtest::captured();
  const std::string text = slurp(path);
  EXPECT_NE(text.find("ROUTE JIX_VIEW.isBound TO JIX_NAVIGATION.set_bind\n"), std::string::npos) << text;
  expect_readable(path);
  // Every unit of GET_LUN is still free.
  EXPECT_EQ(code_of("for i = 0, 28 do get_lun, u"), 0);
}

// The DEF and USE lines of a file, in order.
std::vector<std::string> def_use_lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  // Matching on the JIXdef_ prefix leaves out the fixed names, such as DEF JIX_FOG. Whole lines
  // are kept, so their tabs count in the comparison.
  for (std::string line; std::getline(in, line);)
    if (line.find("DEF JIXdef_") != std::string::npos || line.find("USE JIXdef_") != std::string::npos)
      out.push_back(line);
  return out;
}

TEST_F(VrmlDest, RepeatedGlyphsAreDefinedOnce) {
  const std::string path = file("text.wrl");
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "')\n"
       "v = obj_new('JIXgrView')\n"
       "m = obj_new('JIXgrModel')\n"
       "m->add, obj_new('JIXgrText', 'oo', FONT=obj_new('JIXgrFont', 'Helvetica'), RENDER_METHOD=1)\n"
       "v->add, m\n"
       "o->draw, v\n");
  std::string text = slurp(path);
  // The first o is written out under a name and the second only refers to it; each sits under its
  // own placement.
  EXPECT_EQ(def_use_lines(text), (std::vector<std::string>{"\tgeometry  DEF JIXdef_000000 IndexedFaceSet {",
                                                           "\tgeometry  USE JIXdef_000000"}))
      << text;
  expect_readable(path);
  // A second draw numbers from 0 again.
  exec("o->draw, v\n");
  EXPECT_EQ(slurp(path), text);
  // In a view that moves its vertices itself each glyph is written whole.
  exec("v->setproperty, DOUBLE=1\no->draw, v\n");
  text = slurp(path);
  // Once the vertices themselves are moved, the two o's have different coordinates and cannot
  // share one definition, so the second gets the next number.
  EXPECT_EQ(def_use_lines(text), (std::vector<std::string>{"\tgeometry  DEF JIXdef_000000 IndexedFaceSet {",
                                                           "\tgeometry  DEF JIXdef_000001 IndexedFaceSet {"}))
      << text;
  EXPECT_EQ(text.find("Transform {"), std::string::npos) << text;
  expect_readable(path);
}

TEST_F(VrmlDest, VectorTextIsLines) {
  const std::string path = file("hershey.wrl");
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "')\n"
       "v = obj_new('JIXgrView')\n"
       "m = obj_new('JIXgrModel')\n"
       "m->add, obj_new('JIXgrText', 'AB', FONT=obj_new('JIXgrFont', 'Hershey*3'))\n"
       "v->add, m\n"
       "o->draw, v\n");
  const std::string text = slurp(path);
  size_t sets = 0;
  // The search restarts one character past each hit, or it would find the same one for ever. The
  // two letters give two line sets.
  for (size_t p = text.find("IndexedLineSet"); p != std::string::npos; p = text.find("IndexedLineSet", p + 1))
    ++sets;
  EXPECT_EQ(sets, 2u) << text;
  EXPECT_NE(text.find("\t\tcolorPerVertex FALSE\n\t\tcoord Coordinate {\n"), std::string::npos) << text;
  expect_readable(path);
}

TEST_F(VrmlDest, DeviceTextIsATexturedMesh) {
  const std::string path = file("device.wrl");
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "')\n"
       "v = obj_new('JIXgrView')\n"
       "m = obj_new('JIXgrModel')\n"
       "m->add, obj_new('JIXgrText', 'Hi', FONT=obj_new('JIXgrFont', 'Helvetica'))\n"
       "v->add, m\n"
       "o->draw, v\n");
  const std::string text = slurp(path);
  // Without RENDER_METHOD the same kind of font gives a picture of the text, laid on a face set
  // through texture coordinates, where the glyph test gets outlines.
  EXPECT_NE(text.find("\t\ttexture PixelTexture {\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tgeometry IndexedFaceSet {\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\ttexCoord TextureCoordinate {\n"), std::string::npos) << text;
  expect_readable(path);
}

TEST_F(VrmlDest, RestoredObjectDrawsWithItsProperties) {
  const std::string sav = file("vrml.sav"), path = file("restored.wrl");
  // The object is destroyed and its variable overwritten before the restore, so the values printed
  // afterwards can only come from the save file.
  exec("o = obj_new('JIXgrVRML', FILENAME='" + path +
       "', WORLDTITLE='kept', DIMENSIONS=[2, 1], UNITS=1)\n"
       "save, o, filename='" +
       sav +
       "'\n"
       "obj_destroy, o\n"
       "o = 0\n"
       "restore, '" +
       sav + "'\n");
  // The device is made again on first use, with the stored size.
  EXPECT_EQ(run("o->getproperty, DIMENSIONS=d, WORLDTITLE=t, UNITS=u & print, d, u, t, format='(2f8.3,i3,1x,a)'"),
            "   2.000   1.000  1 kept\n");
  exec(
      "v = obj_new('JIXgrView')\n"
      "m = obj_new('JIXgrModel')\n"
      "m->add, obj_new('JIXgrPolyline', [0, 1], [0, 1])\n"
      "v->add, m\n"
      "o->draw, v\n");
  // The restored object must also write with its stored file name and title, not merely report
  // them.
  EXPECT_NE(slurp(path).find("\ttitle \"kept\"\n"), std::string::npos) << slurp(path);
  expect_readable(path);
}

TEST_F(VrmlDest, EmptyFileNameIsRefused) {
  // Creating the object with an empty name is accepted; the refusal comes with the draw, when the
  // file is needed.
  exec("o = obj_new('JIXgrVRML', FILENAME='')\nv = obj_new('JIXgrView')\n");
  EXPECT_EQ(code_of("o->draw, v"), -270);
}

}  // namespace
