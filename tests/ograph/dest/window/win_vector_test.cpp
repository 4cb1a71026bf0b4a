// Vector output's metafile and text buffer: scenes drawn in feedback mode
// and written by the metafile writer into files that the record dumper
// checks record by record and emf2svg converts; the pen styles of line
// patterns, one polyline per colour run, the logical size of a scaled
// metafile, the text buffer's growth and the clipboard forms on the
// headless back end.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ograph/dest/window/win_vector.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/vector_fixture.hpp"
#include "windows/headless/headless.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinVector);

namespace fs = std::filesystem;
namespace ws = jix::winsys;
using jixtest::lines_of;
using jixtest::shell;

// Draws small OpenGL scenes through the context's function table and compares the resulting
// metafile with expected records, as text lines. A test sets the context's fields first, then
// metafile() runs the begin, draw and end calls, dump() turns the file into lines and named()
// picks the records of one kind. OpenGL's y runs up and the metafile's runs down, so in the 200 by
// 100 scenes a point at y is expected at 100 - y. Clipboard tests read back what the headless
// window system holds.
class WinVector : public jixtest::VectorTest {
 protected:
  void SetUp() override {
    // Must come before active_system() is asked, because the choice then holds for the life of the
    // process.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    // The skip returns from here, so neither the base fixture nor the scratch folder is set up.
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    VectorTest::SetUp();
    dir_ = fs::temp_directory_path() / ("jix_win_vector_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp; without this return it would tear down a base
    // fixture that was never set up.
    if (IsSkipped()) return;
    fs::remove_all(dir_);
    VectorTest::TearDown();
  }
  // Draws into a metafile (file name, or the clipboard when empty) and
  // returns 1 when every slot answered 1.
  template <class Draw> int metafile(const std::string &file, Draw draw, int kind = 0) {
    // Clears the flag that the text buffer test sets, so that output is a metafile and not
    // PostScript text.
    ctx()->vector.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_EPS);
    const JIX_LONG rect[4] = {0, 0, kWidth, kHeight};
    JIX_DS_TABLE *t = ctx()->table;
    if (t->BeginVectorFile(ctx(), file.empty() ? nullptr : file.c_str(), rect, kind, MSG_RET, nullptr) != 1)
      return 0;
    // The drawing must fall between BeginFeedback and EndFeedback, since OpenGL returns primitives
    // as feedback data only while that mode is on. The vector file encloses both.
    if (t->BeginFeedback(ctx(), MSG_RET, nullptr) != 1) return 0;
    draw();
    if (t->EndFeedback(ctx(), const_cast<JIX_LONG *>(rect), MSG_RET, nullptr) != 1) return 0;
    return t->EndVectorFile(ctx(), MSG_RET, nullptr);
  }
  // The dumper's lines of a metafile file; a failure when it refuses it or
  // emf2svg cannot convert it.
  std::vector<std::string> dump(const fs::path &file) {
    std::string out;
    // EXPECT is used because ASSERT needs a function returning void. After a failure the lines
    // still go back to the caller, so callers check for an empty list or a count before indexing.
    EXPECT_EQ(shell("emf2svg-conv -i '" + file.string() + "' -o '" + (dir_ / "out.svg").string() + "'", &out), 0)
        << out;
    EXPECT_EQ(shell(std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_wmf_dump.py '" +
                        file.string() + "'",
                    &out),
              0)
        << out;
    return lines_of(out);
  }
  static std::vector<std::string> named(const std::vector<std::string> &lines, const std::string &name) {
    std::vector<std::string> out;
    // Searching from position 0 backwards makes this a prefix test. The added space keeps a name
    // from matching a longer one, as POLYLINE would match POLYLINE16; the second test accepts a
    // record without operands.
    for (const std::string &l : lines)
      if (l.rfind(name + " ", 0) == 0 || l == name) out.push_back(l);
    return out;
  }
  fs::path dir_;
};

// Draws each kind of primitive once or twice, so that record counts and coordinates can be
// predicted exactly. The bounds are inclusive, which makes 200 by 100 end at 199,99, while the
// window extent keeps the full size.
TEST_F(WinVector, ASceneOfEveryPrimitiveIsAValidMetafile) {
  JIX_GR_IMAGE_CACHE *img = image(GL_RGB, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, 20, 20);
  JIX_GR_IMAGE_CACHE *grey = image(GL_LUMINANCE, 2, 1, {0, 200}, 10, 5);
  const fs::path file = dir_ / "all.emf";
  ASSERT_EQ(metafile(file.string(),
                     [&] {
                       marker(JIX_DS_MARK_ERASE, {0, 0, kWidth, kHeight, 1, 1, 0.5f});
                       marker(JIX_DS_MARK_BEGIN_VIEW, {10, 10, 180, 80});
                       marker(JIX_DS_MARK_THICK, {4});
                       glColor3f(0, 0, 1);
                       glBegin(GL_POINTS);
                       glVertex2f(20, 20);
                       glEnd();
                       marker(JIX_DS_MARK_LINESTYLE, {static_cast<float>(0x00FF), 1});
                       line(10, 50, 190, 50);
                       marker(JIX_DS_MARK_LINESTYLE, {static_cast<float>(0xFF00), 1});
                       line(10, 60, 190, 60);
                       glColor3f(0, 1, 0);
                       glBegin(GL_TRIANGLES);
                       glVertex2f(100, 20);
                       glVertex2f(150, 20);
                       glVertex2f(125, 45);
                       glEnd();
                       text({"Hi"}, "Helvetica*Bold", 12, 30, 70);
                       draw_image(img, 160, 20);
                       draw_image(grey, 160, 50);
                       marker(JIX_DS_MARK_END_VIEW);
                     }),
            1);
  const std::vector<std::string> lines = dump(file);
  // Guards the uses of lines[0] below.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("description=JIX|"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("bounds=0,0,199,99"), std::string::npos) << lines[0];
  EXPECT_EQ(named(lines, "SETMAPMODE"), std::vector<std::string>{"SETMAPMODE 8"});
  EXPECT_EQ(named(lines, "SETWINDOWEXTEX"), std::vector<std::string>{"SETWINDOWEXTEX 200,100"});
  // The view's clip, in GDI's downward y, one more on the right and bottom.
  EXPECT_EQ(named(lines, "INTERSECTCLIPRECT"), std::vector<std::string>{"INTERSECTCLIPRECT 10,10,191,91"});
  EXPECT_EQ(named(lines, "SAVEDC").size(), 1u);
  // The single save and restore bracket the view, so its clip does not outlast it; -1 means the
  // most recently saved state.
  EXPECT_EQ(named(lines, "RESTOREDC"), std::vector<std::string>{"RESTOREDC -1"});
  EXPECT_EQ(named(lines, "RECTANGLE"), std::vector<std::string>{"RECTANGLE 0,0,201,101"});
  // The point at (20, 20) lands at 20,80. Its width of 4 reaches 2 to each side, with one more on
  // the right and bottom: 18 to 23 and 78 to 83.
  EXPECT_EQ(named(lines, "ELLIPSE"), std::vector<std::string>{"ELLIPSE 18,78,23,83"});
  const std::vector<std::string> pens = named(lines, "EXTCREATEPEN");
  auto has_pen = [&](const std::string &what) {
    return std::any_of(pens.begin(), pens.end(),
                       [&](const std::string &p) { return p.find(what) != std::string::npos; });
  };
  // The lines are blue, yet the colour reads ff0000 because GDI colours keep blue in the high byte
  // and red in the low one.
  EXPECT_TRUE(has_pen("style=0x10107 width=4 ff0000 entries=8,8")) << ::testing::PrintToString(pens);
  EXPECT_TRUE(has_pen("style=0x10107 width=4 ff0000 entries=0,8,8,0")) << ::testing::PrintToString(pens);
  // The corners at y = 20 flip to 80 and the tip at 45 flips to 55.
  EXPECT_EQ(named(lines, "POLYGON16"), std::vector<std::string>{"POLYGON16 100,80 150,80 125,55"});
  const std::vector<std::string> dibs = named(lines, "STRETCHDIBITS");
  ASSERT_EQ(dibs.size(), 2u);
  // An image is placed by its lower left corner in OpenGL but by its top here: 100 - 20 - 20 = 60,
  // and for the grey one 100 - 50 - 5 = 45. RGB pixels become 24 bits and luminance 8.
  EXPECT_EQ(dibs[0], "STRETCHDIBITS 160,60 20x20 from 2x2 bits=24");
  EXPECT_EQ(dibs[1], "STRETCHDIBITS 160,45 10x5 from 2x1 bits=8");
  const std::vector<std::string> texts = named(lines, "EXTTEXTOUTW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("30,30 'Hi'"), std::string::npos) << texts[0];
  EXPECT_EQ(named(lines, "SETGRAPHICSMODE"), (std::vector<std::string>{"SETGRAPHICSMODE 2", "SETGRAPHICSMODE 1"}));
  const std::vector<std::string> fonts = named(lines, "EXTCREATEFONTINDIRECTW");
  ASSERT_EQ(fonts.size(), 1u);
  // The Bold suffix of the font name turns into weight 700. A negative height in GDI asks for the
  // character height and not the cell height.
  EXPECT_NE(fonts[0].find("height=-12 weight=700 italic=0 face=helvetica"), std::string::npos) << fonts[0];
  // Every object made is deleted again.
  EXPECT_EQ(named(lines, "DELETEOBJECT").size(),
            named(lines, "EXTCREATEPEN").size() + named(lines, "CREATEBRUSHINDIRECT").size() + fonts.size());
}

TEST_F(WinVector, APolylineOfAlternatingColoursIsOnePolylinePerSegment) {
  const fs::path file = dir_ / "alt.emf";
  ASSERT_EQ(metafile(file.string(),
                     [] {
                       // Smooth shading keeps a colour for each vertex, which the alternating
                       // strip depends on.
                       glShadeModel(GL_SMOOTH);
                       glBegin(GL_LINE_STRIP);
                       for (int i = 0; i < 5; ++i) {
                         glColor3f(i % 2 ? 1.0f : 0.0f, 0, i % 2 ? 0.0f : 1.0f);
                         glVertex2f(10.0f + 40 * i, i % 2 ? 80.0f : 20.0f);
                       }
                       glEnd();
                       glBegin(GL_LINE_STRIP);  // one colour: one polyline
                       glColor3f(0, 0, 0);
                       glVertex2f(10, 50);
                       glVertex2f(100, 50);
                       glVertex2f(190, 55);
                       glEnd();
                     }),
            1);
  const std::vector<std::string> polys = named(dump(file), "POLYLINE16");
  // The first strip has five vertices and so four segments, each with a different colour at its
  // two ends; the plain strip adds one polyline, making five.
  ASSERT_EQ(polys.size(), 5u) << ::testing::PrintToString(polys);
  EXPECT_EQ(polys[0], "POLYLINE16 10,80 50,20");
  // The fourth segment runs from (130, 80) to (170, 20), which flips to 130,20 and 170,80.
  EXPECT_EQ(polys[3], "POLYLINE16 130,20 170,80");
  EXPECT_EQ(polys[4], "POLYLINE16 10,50 100,50 190,45");
}

// With kind 1 the logical size follows the context's target and scale: 100 / 2 = 50 by 50 / 2 =
// 25. The 200 by 100 rectangle that metafile() passes does not decide it.
TEST_F(WinVector, AScaledMetafileHasTheReducedLogicalSize) {
  ctx()->target[2] = 100;
  ctx()->target[3] = 50;
  ctx()->vector.scale = 2.0f;
  const fs::path file = dir_ / "scaled.emf";
  ASSERT_EQ(metafile(
                file.string(), [] { line(10, 10, 90, 40); }, 1),
            1);
  const std::vector<std::string> lines = dump(file);
  EXPECT_EQ(named(lines, "SETWINDOWEXTEX"), std::vector<std::string>{"SETWINDOWEXTEX 50,25"});
  EXPECT_NE(lines[0].find("bounds=0,0,49,24"), std::string::npos) << lines[0];
}

TEST_F(WinVector, WithoutAFileNameTheMetafileGoesToTheClipboard) {
  const fs::path file = dir_ / "clip.emf";
  ASSERT_EQ(metafile(file.string(), [] { line(10, 10, 90, 40); }), 1);
  ws::headless::clipboard_data();  // a file leaves the clipboard alone
  // A known text is put on the clipboard so that the file export after it can be seen to leave it
  // unchanged.
  ws::clipboard_set_data({{"text/plain", "before"}});
  ASSERT_EQ(metafile(file.string(), [] { line(10, 10, 90, 40); }), 1);
  ASSERT_EQ(ws::headless::clipboard_data().size(), 1u);
  EXPECT_EQ(ws::headless::clipboard_data()[0].bytes, "before");

  // The empty name makes metafile() pass a null file name, and the metafile replaces the earlier
  // text as the only item.
  ASSERT_EQ(metafile("", [] { line(10, 10, 90, 40); }), 1);
  const std::vector<ws::ClipboardItem> &items = ws::headless::clipboard_data();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].mime, "image/x-emf");
  const fs::path copy = dir_ / "from_clipboard.emf";
  // Binary mode keeps the bytes as they are, and the unnamed stream closes the file before dump()
  // reads it. Running the copy through both tools shows that the clipboard holds a complete
  // metafile.
  std::ofstream(copy, std::ios::binary) << items[0].bytes;
  EXPECT_EQ(named(dump(copy), "POLYLINE16").size(), 1u);
}

TEST_F(WinVector, TheTextBufferDoublesAndEpsTextGoesToTheClipboardInTwoForms) {
  // The flag must be set before the begin call for the text buffer to be used.
  ctx()->vector.flags |= JIX_DS_VECTOR_F_EPS;
  ASSERT_EQ(JIX_WinVectorBegin(ctx()), 1);
  EXPECT_EQ(ctx()->vector.text_capacity, 65536);
  const std::string piece(1000, 'x');
  // 65 pieces fit into 65536 bytes; the 66th needs 66000 and makes the buffer double once, to
  // 131072, which holds the full 70000.
  for (int i = 0; i < 70; ++i) ASSERT_EQ(JIX_WinVectorBufferAppend(ctx(), piece.c_str()), 1);
  EXPECT_EQ(ctx()->vector.text_capacity, 131072);
  EXPECT_EQ(ctx()->vector.text_length, 70000);
  ASSERT_EQ(JIX_WinVectorEnd(ctx()), 1);
  // Ending the output also gives up the buffer, so the text has to be read from the clipboard.
  EXPECT_EQ(ctx()->vector.text, nullptr);
  const std::vector<ws::ClipboardItem> &items = ws::headless::clipboard_data();
  // Both forms are offered together, with the plain text first.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].mime, "text/plain");
  EXPECT_EQ(items[1].mime, "application/postscript");
  EXPECT_EQ(items[1].bytes, std::string(70000, 'x'));
}

// The entries alternate between drawn and empty lengths, read from the pattern's lowest bit and
// multiplied by the factor, so they add up to 16 times the factor. 0x0001 is one drawn and 15
// empty. 0xFF00 starts with empty bits, so a drawn length of 0 comes first and a closing 0 keeps
// the entries in pairs: 0, 8, 8, 0.
TEST_F(WinVector, PenStylesOfLinePatterns) {
  const struct {
    int pattern, factor;
    std::vector<uint32_t> style;
  } cases[] = {{0x00FF, 1, {8, 8}},
               {0xFF00, 1, {0, 8, 8, 0}},
               {0x0F0F, 1, {4, 4, 4, 4}},
               {0x00FF, 3, {24, 24}},
               {0x0001, 1, {1, 15}}};
  for (const auto &c : cases) EXPECT_EQ(jix::emf_pen_style(c.pattern, c.factor), c.style) << c.pattern;
}

}  // namespace
