// JIXgrPrinter through the print server, without a display: a private
// cupsd whose queue copies each job to a file. Raster and vector pages of
// a job, and a document printed to a file, are rendered by pdftoppm and
// compared with the same scene drawn into a JIXgrBuffer; a program that
// draws and exits without NEWDOCUMENT still prints. Skipped with a message
// when cupsd is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dgdevices/print_server.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PrinterCups);

using jixtest::Grey;
using jixtest::PrintServer;

// A view of 1200 x 1200 printer pixels (2 inches), white, with a red
// square and a blue triangle.
constexpr const char *kScene =
    "v = obj_new('JIXgrView', dimensions=[1200, 1200], viewplane_rect=[0, 0, 100, 100], color=[255, 255, 255]) & "
    "m = obj_new('JIXgrModel') & v->add, m & "
    "m->add, obj_new('JIXgrPolygon', [20, 80, 80, 20], [20, 20, 80, 80], color=[255, 0, 0]) & "
    "m->add, obj_new('JIXgrPolygon', [10, 40, 10], [85, 95, 95], color=[0, 0, 255])";

// A page of a PDF as pdftoppm renders it in grey at 100 dpi, without
// smoothing: smoothed, the edge two filled triangles of a vector page
// share comes out lighter, each being smoothed on its own, as in every
// reader that smooths paths. (The band images of a raster page show no
// seam either way.)
Grey render(const fs::path &pdf, int page = 1) {
  const fs::path base = pdf.string() + ".page";
  const std::string n = std::to_string(page);
  const std::string cmd = "pdftoppm -q -gray -aa no -aaVector no -r 100 -f " + n + " -l " + n + " -singlefile '" +
                          pdf.string() + "' '" + base.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return jixtest::read_pgm(base.string() + ".pgm");
}

class PrinterCups : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    server_ = std::make_unique<PrintServer>("Letter");
    if (server_->status() == 77) FAIL() << "cupsd is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(server_->status(), 0) << "the private print server did not start";
    StatementTest::SetUp();
    run(kScene);
    // The same scene in a buffer: grey values of every 6th pixel, i.e. at
    // 100 dpi of the 600-dpi page.
    run("b = obj_new('JIXgrBuffer', dimensions=[1200, 1200]) & b->draw, v & b->getproperty, image_data=i");
    const std::string out =
        run("g = byte(round(0.299 * i[0, *, *] + 0.587 * i[1, *, *] + 0.114 * i[2, *, *])) & "
            "g = reform(g, 1200, 1200) & print, g[3:*:6, 3:*:6], format='(200I4)'");
    std::istringstream in(out);
    for (int v; in >> v;) reference_.push_back(v);
  }
  void TearDown() override {
    if (server_ && server_->status() == 0) run("obj_destroy, p");
    server_.reset();
  }
  // The page's picture area against the buffer's picture, away from the
  // edges of its shapes: on Letter with 1/4 inch sides and 1/2 inch top
  // and bottom, the 2-inch view stands at the printable area's lower left.
  void expect_picture(const Grey &page) const {
    ASSERT_EQ(page.width, 850);
    ASSERT_EQ(page.height, 1100);
    ASSERT_EQ(reference_.size(), 200u * 200u);
    const int left = 25, top = 1100 - 50 - 200;
    int compared = 0, off = 0;
    for (int y = 2; y < 198; ++y)
      for (int x = 2; x < 198; ++x) {
        // Rows of the buffer's picture go upwards.
        const auto ref = [&](int u, int v) { return reference_[static_cast<size_t>((199 - v) * 200 + u)]; };
        bool uniform = true;
        for (int dy = -2; dy <= 2 && uniform; ++dy)
          for (int dx = -2; dx <= 2 && uniform; ++dx) uniform = ref(x + dx, y + dy) == ref(x, y);
        if (!uniform) continue;
        ++compared;
        if (std::abs(page.at(left + x, top + y) - ref(x, y)) > 12) ++off;
      }
    EXPECT_GT(compared, 30000);
    EXPECT_EQ(off, 0);
    // Nothing is printed outside the picture.
    int ink = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if ((x < left - 2 || x >= left + 202 || y < top - 2 || y >= top + 202) && page.at(x, y) < 200) ++ink;
    EXPECT_EQ(ink, 0);
  }
  std::unique_ptr<PrintServer> server_;
  std::vector<int> reference_;
};

TEST_F(PrinterCups, RasterAndVectorJobsShowTheBuffersPicture) {
  run("p = obj_new('JIXgrPrinter') & p->draw, v & p->newdocument");
  const fs::path raster = server_->job(1);
  ASSERT_FALSE(raster.empty()) << "no job arrived";
  const std::string options = jixtest::read_file(raster.string() + ".options");
  EXPECT_EQ(options.substr(0, options.find('\n')), "JIXGr2Document");
  expect_picture(render(raster));
  run("p->draw, v, /vector & p->newdocument");
  const fs::path vector = server_->job(2);
  ASSERT_FALSE(vector.empty()) << "no job arrived";
  expect_picture(render(vector));
}

// The band images of a raster page meet without a gap: at the printer's
// own 600 dpi, the red square, which spans the seams of four bands, is red
// in every pixel (a clip rounded to whole points cut strips of white into
// it at each seam, in every reader).
TEST_F(PrinterCups, TheBandsOfARasterPageMeetWithoutAGap) {
  run("p = obj_new('JIXgrPrinter') & p->draw, v & p->newdocument");
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "no job arrived";
  // The square: drawing pixels 240 to 960 of the picture, whose lower left
  // is 150 pixels from the page's left and 300 from its bottom (6600 rows).
  const fs::path base = job.string() + ".square";
  const std::string cmd = "pdftoppm -q -gray -r 600 -f 1 -l 1 -x 400 -y 5350 -W 700 -H 700 -singlefile '" +
                          job.string() + "' '" + base.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const Grey square = jixtest::read_pgm(base.string() + ".pgm");
  ASSERT_EQ(square.width, 700);
  ASSERT_EQ(square.height, 700);
  int light = 0, first = -1;
  for (int y = 0; y < square.height; ++y)
    for (int x = 0; x < square.width; ++x)
      if (square.at(x, y) > 128) {
        ++light;
        if (first < 0) first = x;
      }
  EXPECT_EQ(light, 0) << "first light column at page x " << 400 + first;
}

// Text at a non-finite place and a polyline through a non-finite vertex
// draw nothing there, on a vector page as in the buffer: the job keeps its
// vector page and the raster page after it, both with the picture.
TEST_F(PrinterCups, NonFiniteCoordinatesLeaveTheJobWhole) {
  run("nan = !values.f_nan & "
      "m->add, obj_new('JIXgrText', 'nan', locations=[nan, 50], color=[0, 0, 0]) & "
      "m->add, obj_new('JIXgrPolyline', [5, nan, 95], [5, 50, 5], color=[0, 0, 0])");
  // No message but the notice of the arithmetic on NaN, which a buffer's
  // DRAW of the view gives as well.
  const std::string out =
      run("p = obj_new('JIXgrPrinter') & p->draw, v, /vector & p->newpage & p->draw, v & p->newdocument");
  EXPECT_TRUE(out.empty() || out == "% Program caused arithmetic error: Floating illegal operand\n") << out;
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "no job arrived";
  std::string info;
  EXPECT_EQ(jixtest::shell("pdfinfo '" + job.string() + "'", &info), 0) << info;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  expect_picture(render(job, 1));
  expect_picture(render(job, 2));
}

TEST_F(PrinterCups, PrintToFileWritesThePdfAndSendsNoJob) {
  run("p = obj_new('JIXgrPrinter')");
  const fs::path file = server_->dir() / "printed.pdf";
  JIX_DS_CONTEXT *ctx = jix::srcdest_context(id_of("p"));
  ASSERT_NE(ctx, nullptr);
  JIX_PrinterDSSetPrinter(ctx, nullptr, nullptr, nullptr, file.c_str());
  EXPECT_EQ(run("p->getproperty, printer_name=n & print, n"), "File:" + file.string() + "\n");
  run("p->draw, v & p->newdocument");
  ASSERT_TRUE(fs::exists(file));
  expect_picture(render(file));
  EXPECT_FALSE(fs::exists(server_->dir() / "out" / "job-1"));
}

TEST_F(PrinterCups, AProgramThatDrawsAndExitsStillPrints) {
  const fs::path script = server_->dir() / "printer_exit.pro";
  {
    std::ofstream f(script);
    f << kScene << "\np = obj_new('JIXgrPrinter')\np->draw, v\nexit\n";
  }
  const std::string cmd = std::string("'") + JIX_TEST_PROGRAM + "' -quiet '" + script.string() + "' </dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "exit lost the open document";
  expect_picture(render(job));
}

}  // namespace
