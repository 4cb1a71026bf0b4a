// The textures of off-screen destinations over a program's lifetime: a
// buffer, a clipboard bitmap and a raster PDF page that drew an image or a
// texture-mapped polygon, made and destroyed a few hundred times, leave
// the process as large as it was (each kept the image's texels, a
// megabyte, in the renderer's context it gave back for the next one), and
// destroying one destination never deletes another one's textures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(OffscreenTextures);

class OffscreenTextures : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    bmp_ =
        (std::filesystem::temp_directory_path() / ("jix_offscreen_" + std::to_string(getpid()) + ".bmp")).string();
  }
  void TearDown() override {
    run("obj_destroy, obj_valid()");
    std::filesystem::remove(bmp_);
    StatementTest::TearDown();
  }
  std::string bmp_;
};

TEST_F(OffscreenTextures, DestinationsMadeAndDestroyedLeaveNothingGrowing) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  const char *scenes[] = {
      "m->Add, img",
      "m->Add, OBJ_NEW('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], COLOR=[255, 255, 255], TEXTURE_MAP=img, "
      "TEXTURE_COORD=[[0, 0], [1, 0], [1, 1], [0, 1]])",
  };
  const std::string kinds[] = {
      "p = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[100, 100]) & p->Draw, v",
      "p = OBJ_NEW('JIXgrClipboard', DIMENSIONS=[100, 100]) & p->Draw, v, FILENAME='" + bmp_ + "'",
      "p = OBJ_NEW('JIXgrPDF') & p->AddPage & p->Draw, v, VECTOR=0",
  };
  for (const char *scene : scenes)
    for (const std::string &kind : kinds) {
      SCOPED_TRACE(std::string(scene) + " / " + kind);
      run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1]) & m = OBJ_NEW('JIXgrModel') & v->Add, m");
      run("img = OBJ_NEW('JIXgrImage', BYTARR(3, 512, 512))");
      run(scene);
      const std::string loop = "for i = 0, 99 do begin & " + kind + " & OBJ_DESTROY, p & endfor";
      ASSERT_EQ(code_of(loop.c_str()), 0) << jixtest::captured();
      // A megabyte a destination grew the process by 100 MB a round.
      const long least = jixtest::least_growth([&] { EXPECT_EQ(code_of(loop.c_str()), 0) << jixtest::captured(); });
      EXPECT_LT(least, 8L << 20) << least / 100 << " bytes a destination";
      run("OBJ_DESTROY, [v, img]");
    }
}

// The renderer keeps a frame buffer (8 bytes a pixel) for every size one
// of its contexts is bound at: a buffer resized, buffers and clipboards of
// a new size each time, and a software window resized, each drawn with an
// image, leave the process as large as it was.
TEST_F(OffscreenTextures, DestinationsOfEverNewSizesLeaveNothingGrowing) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1]) & m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrImage', BYTARR(3, 64, 64) + 100b, DIMENSIONS=[0.5, 0.5])");
  run("n = 0L");
  const std::string rounds[] = {
      "b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[800, 600]) & for i = 0, 49 do begin & n = n + 1 & "
      "b->SetProperty, DIMENSIONS=[800 + n mod 10, 600] & b->Draw, v & endfor & OBJ_DESTROY, b",
      "for i = 0, 49 do begin & n = n + 1 & b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[300 + n mod 97, 400]) & "
      "b->Draw, v & OBJ_DESTROY, b & endfor",
      "for i = 0, 49 do begin & n = n + 1 & b = OBJ_NEW('JIXgrClipboard', DIMENSIONS=[300 + n mod 97, 400]) & "
      "b->Draw, v, FILENAME='" +
          bmp_ + "' & OBJ_DESTROY, b & endfor",
      "w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[800, 600], RENDERER=1) & for i = 0, 49 do begin & n = n + 1 & "
      "w->SetProperty, DIMENSIONS=[800 + n mod 10, 600] & w->Draw, v & endfor & OBJ_DESTROY, w",
  };
  for (const std::string &round : rounds) {
    SCOPED_TRACE(round);
    ASSERT_EQ(code_of(round.c_str()), 0) << jixtest::captured();
    // 3.8 MB a resize at 800 x 600.
    const long least = jixtest::least_growth([&] { EXPECT_EQ(code_of(round.c_str()), 0) << jixtest::captured(); });
    EXPECT_LT(least, 6L << 20) << least / 50 << " bytes a size";
  }
}

// Under an address-space limit the renderer's frame buffer that cannot be
// had is reported, as any array is, where the renderer crashed.
TEST_F(OffscreenTextures, ABufferTooLargeForTheAddressSpaceIsReported) {
  // The address-space limit ends with the process.
  JIX_TEST_IN_OWN_PROCESS();
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer reserves more address space than any limit allows";
#else
  long pages = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  ASSERT_GT(pages, 0);
  // The renderer is set up, and a context of the small size kept, before
  // the limit: making the first context takes more than the limit leaves.
  run("v = OBJ_NEW('JIXgrView') & b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[100, 100]) & b->Draw, v & OBJ_DESTROY, b");
  // Room for the 256 MB of the picture, not for the renderer's 512 MB more.
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (400u << 20);
  struct rlimit lim = {limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lim), 0);
  EXPECT_EQ(code_of("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[8192, 8192])"), JIX_M_CNTGETMEM) << jixtest::captured();
  EXPECT_EQ(code_of("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[100, 100]) & b->SetProperty, DIMENSIONS=[8192, 8192]"),
            JIX_M_CNTGETMEM)
      << jixtest::captured();
#endif
}

// A texture is deleted in the context that made it: destroying the first
// of two buffers that drew the same image left the second one's texture of
// the same name deleted, and its next picture white.
TEST_F(OffscreenTextures, DestroyingABufferLeavesAnotherBuffersTexturesAlone) {
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 4, 4], COLOR=[0, 0, 0])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("d = BYTARR(3, 4, 4) & d[0, *, *] = 200B & d[2, *, *] = 30B & m->Add, OBJ_NEW('JIXgrImage', d)");
  run("a = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[40, 40]) & a->Draw, v");
  run("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[40, 40]) & b->Draw, v");
  run("OBJ_DESTROY, a & b->Draw, v");
  EXPECT_EQ(run("b->GetProperty, IMAGE_DATA=p & print, p[*, 20, 20]"), " 200   0  30\n");
}

}  // namespace
