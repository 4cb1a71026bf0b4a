// jix_mpeg as the jix program loads it: the description against the tables
// JIX_Load registers, the coding parameters SAVE derives and adjusts (read
// through the module's test hook), and the frame files a session reset and
// the end of the process remove, for movies made before and after a reset.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jixmodtest::TempDir;

const std::string kLibrary = JIX_TEST_MODULE_OUTPUT_DIR "/jix_mpeg.so";

class MpegModule : public jixmodtest::SessionTest {
 protected:
  void SetUp() override { start(JIX_TEST_MODULE_OUTPUT_DIR); }
  template <class F> static F hook(const char *name) { return jixmodtest::module_hook<F>(kLibrary, name); }
  // The parameter set of the latest SAVE, line by line.
  static std::vector<std::string> params() {
    auto f = hook<int (*)(char *, int)>("JIX_MpegTestParams");
    if (!f) return {};
    std::string buf(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
    f(buf.data(), static_cast<int>(buf.size()));
    std::vector<std::string> lines;
    std::istringstream s(buf.c_str());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  static std::string param(const std::string &name) {
    for (const std::string &l : params())
      if (l.compare(0, name.size() + 1, name + " ") == 0) return l.substr(name.size() + 1);
    return "<none>";
  }
  static std::vector<std::string> motion() {
    std::vector<std::string> m;
    for (const std::string &l : params())
      if (l.compare(0, 7, "motion ") == 0) m.push_back(l.substr(7));
    return m;
  }
  static size_t frame_files(const std::string &dir) {
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".ppm" ? 1 : 0;
    return n;
  }
  // A movie of two frames of w x h in dir with the settings given.
  static std::string movie(const TempDir &dir, const std::string &settings, int w = 32, int h = 16) {
    std::ostringstream s;
    s << "m = obj_new('JIXgrMPEG', temp_directory='" << dir.path() << "/'" << settings << ") & "
      << "m->put, bytarr(" << w << ", " << h << ") & m->put, bytarr(" << w << ", " << h << ") + 100b";
    return s.str();
  }
};

struct Line {
  bool function;
  std::string name;
  int min, max;
  bool keywords, obsolete;
};

TEST_F(MpegModule, DescriptionListsExactlyTheRegisteredRoutines) {
  EXPECT_EQ(number("m = obj_new('JIXgrMPEG') & print, obj_valid(m)"), 1);
  auto routine = hook<const JIX_SYSFUN_DEF2 *(*)(int, int)>("JIX_ModuleTestRoutine");
  ASSERT_NE(routine, nullptr);
  std::ifstream in(JIX_TEST_MODULE_OUTPUT_DIR "/jix_mpeg.dlm");
  int index[2] = {0, 0};
  int seen = 0;
  for (std::string text; std::getline(in, text);) {
    std::istringstream s(text);
    std::string word;
    s >> word;
    if (word != "FUNCTION" && word != "PROCEDURE") continue;
    Line l{word == "FUNCTION", "", 0, 0, false, false};
    s >> l.name >> l.min >> l.max;
    for (std::string flag; s >> flag;) {
      l.keywords |= flag == "KEYWORDS";
      l.obsolete |= flag == "OBSOLETE";
    }
    const JIX_SYSFUN_DEF2 *def = routine(l.function ? 1 : 0, index[l.function ? 1 : 0]++);
    ASSERT_NE(def, nullptr) << l.name;
    EXPECT_EQ(def->name, l.name);
    EXPECT_EQ(def->arg_min, l.min) << l.name;
    EXPECT_EQ(def->arg_max, l.max) << l.name;
    EXPECT_EQ((def->flags & JIX_SYSFUN_DEF_F_KEYWORDS) != 0, l.keywords) << l.name;
    EXPECT_TRUE(l.obsolete && (def->flags & JIX_SYSFUN_DEF_F_OBSOLETE)) << l.name;
    seen++;
  }
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(routine(1, 1), nullptr);
  EXPECT_EQ(routine(0, 5), nullptr);
}

// The derivations from QUALITY, FRAME_RATE, FORMAT, IFRAME_GAP and
// MOTION_VEC_LENGTH, as SAVE hands them to the encoder. Each motion entry
// reads: forward f-codes (h, v), backward (h, v), then the four windows.
struct Derivation {
  const char *settings;
  const char *N, *M, *bit_rate;
  std::vector<std::string> motion;
};

TEST_F(MpegModule, SaveDerivesTheParameterSet) {
  TempDir dir;
  const Derivation cases[] = {
      {", quality=50, frame_rate=6",
       "25",
       "3",
       "1152000.0",
       {"0 2 2 0 0 11 11 0 0", "1 1 1 1 1 3 3 7 7", "2 1 1 1 1 7 7 3 3"}},
      {", quality=50, frame_rate=2", "12", "3", "1152000.0", {}},
      {", quality=50, frame_rate=8", "30", "3", "1152000.0", {}},
      {", quality=70", "10", "2", "3225600.0", {"0 3 3 3 3 31 31 31 31", "1 3 3 3 3 31 31 31 31"}},
      {", quality=90", "1", "1", "4147200.0", {"0 1 1 1 1 1 1 1 1"}},
      {", quality=100", "1", "1", "4608000.0", {"0 1 1 1 1 1 1 1 1"}},
      {", quality=20", "25", "5", "921600.0", {}},
      {", quality=10", "30", "6", "460800.0", {}},
      {", quality=1",
       "30",
       "6",
       "288000.0",
       {"0 4 3 4 3 32 16 32 16", "1 4 3 4 3 32 16 32 16", "2 4 3 4 3 32 16 32 16", "3 4 3 4 3 32 16 32 16",
        "4 4 3 4 3 32 16 32 16", "5 4 3 4 3 32 16 32 16"}},
      {", iframe_gap=4", "20", "4", "2304000.0", {}},
      {", iframe_gap=3", "15", "3", "2304000.0", {}},
      {", motion_vec_length=2",
       "15",
       "3",
       "1152000.0",
       {"0 3 3 3 3 31 31 31 31", "1 3 3 3 3 31 31 31 31", "2 3 3 3 3 31 31 31 31"}},
      {", motion_vec_length=1, bitrate=777777",
       "15",
       "3",
       "777777.0",
       {"0 1 1 1 1 7 7 7 7", "1 1 1 1 1 7 7 7 7", "2 1 1 1 1 7 7 7 7"}},
      {", quality=75, format=1", "10", "2", "15000000.0", {}},
      // MPEG-2 sets the Main level refuses still show their derivation.
      {", quality=50, frame_rate=6, format=1", "25", "3", "5000000.0", {}},
      {", quality=100, format=1", "1", "1", "20000000.0", {"0 1 1 1 1 1 1 1 1"}},
      {", quality=1, format=1", "30", "6", "1250000.0", {}},
  };
  for (const Derivation &c : cases) {
    SCOPED_TRACE(c.settings);
    run(movie(dir, c.settings) + " & m->save, filename='" + dir.file("d.mpg") + "' & obj_destroy, m");
    EXPECT_EQ(param("N"), c.N);
    EXPECT_EQ(param("M"), c.M);
    EXPECT_EQ(param("bit_rate"), c.bit_rate);
    if (!c.motion.empty()) {
      EXPECT_EQ(motion(), c.motion);
    }
  }
  // 32 x 16 frames have the f-code caps 4 and 3. GETPROPERTY reports the
  // rate derived without the gap, SAVE codes with the gap's rate.
  run(movie(dir, ", iframe_gap=3") + " & m->save, filename='" + dir.file("g.mpg") + "'");
  EXPECT_EQ(param("bit_rate"), "2304000.0");
  EXPECT_EQ(number("m->getproperty, bitrate=b & print, long(b)"), 1152000);
  EXPECT_EQ(number("m->getproperty, iframe_gap=g & print, g"), 3);
  run("obj_destroy, m");
}

TEST_F(MpegModule, QualityZeroLowersTheSearchWindowsOfLargeFrames) {
  TempDir dir;
  std::string out = run(movie(dir, ", quality=0", 720, 576) + " & m->save, filename='" + dir.file("q0.mpg") + "'");
  std::vector<std::string> m = motion();
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0], "0 7 7 7 7 511 511 720 576");  // entry 0 serves P pictures: forward half only
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(m[i], std::to_string(i) + " 7 7 7 7 511 511 511 511");
  EXPECT_EQ(param("N"), "30");
  EXPECT_EQ(param("bit_rate"), "288000.0");
  auto count = [&](const std::string &text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("Reducing forward horizontal search width to 511"), 6u) << out;
  EXPECT_EQ(count("Reducing forward vertical search width to 511"), 6u);
  EXPECT_EQ(count("Reducing backward horizontal search width to 511"), 5u);
  EXPECT_EQ(count("Reducing backward vertical search width to 511"), 5u);
  // As MPEG-2 the movie is refused by the Main level's vertical f-code limit.
  std::string refused = run("m->setproperty, format=1 & m->save");
  EXPECT_NE(refused.find("Internal MPEG Error: Forward vertical f_code greater than permitted in"),
            std::string::npos)
      << refused;
  EXPECT_EQ(param("mpeg1"), "0");
  run("obj_destroy, m");
}

TEST_F(MpegModule, InterlacedMovies) {
  TempDir dir;
  run(movie(dir, ", interlaced=1") + " & m->save, filename='" + dir.file("i1.mpg") + "'");
  // MPEG-1 is coded progressively: every interlaced setting adjusted.
  EXPECT_EQ(param("progressive"), "1 1");
  EXPECT_EQ(param("top_field_first"), "0");
  EXPECT_EQ(param("qscale"), "0 0 0");
  EXPECT_EQ(param("altscan"), "0 0 0");
  EXPECT_EQ(param("aspect"), "8");
  run("m->setproperty, format=1 & m->save");
  EXPECT_EQ(param("progressive"), "0 0");
  EXPECT_EQ(param("top_field_first"), "1");
  EXPECT_EQ(param("qscale"), "1 1 1");
  EXPECT_EQ(param("intra_vlc"), "1 0 0");
  EXPECT_EQ(param("altscan"), "1 1 1");
  EXPECT_EQ(param("aspect"), "1");
  EXPECT_EQ(param("id_text"), "MPEG-2 movie created by JIX.");
  run("m->setproperty, format=0, interlaced=0, scale=[1.5, 0.5] & m->save");
  EXPECT_EQ(param("id_text"), "MPEG-1 movie created by JIX.");
  EXPECT_EQ(param("display"), "48 8");
  EXPECT_EQ(param("size"), "32 16");
  run("obj_destroy, m");
}

TEST_F(MpegModule, StatisticsNameAndFramesOfTheSet) {
  // The frame files are numbered by the movies of the process.
  JIX_TEST_IN_OWN_PROCESS();
  TempDir dir;
  run(movie(dir, ", filename='" + dir.file("movie.mpg") + "'") + " & m->put, bytarr(32, 16), 5 & m->save");
  EXPECT_EQ(param("stat_name"), dir.file("movie.stat"));
  EXPECT_EQ(param("n_frames"), "6");
  EXPECT_EQ(param("first_frame"), "0");
  EXPECT_EQ(param("frame_template"), dir.path() + "/p" + std::to_string(getpid()) + "m0f%d");
  run("m->save, filename='" + dir.file("movie") + "'");
  EXPECT_EQ(param("stat_name"), dir.file("movie.stat"));
  run("m->save, filename='" + dir.file("a.b/movie") + "'");
  EXPECT_EQ(param("stat_name"), dir.file("a.b/movie.stat"));
  run("obj_destroy, m");
}

size_t open_files() {
  size_t n = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) n++;
  return n;
}

// A movie file that cannot be written to the end is an error, not a
// success, and SAVE leaves no file open on any way out.
TEST_F(MpegModule, FailedWritesAreReportedAndCloseTheFiles) {
  TempDir dir;
  run(movie(dir, ""));
  size_t before = open_files();
  std::string out = run("m->save, filename='/dev/full'");
  EXPECT_NE(out.find("Internal MPEG Error: write failed"), std::string::npos) << out;
  EXPECT_EQ(open_files(), before);
  out = run("m->setproperty, format=1, quality=80 & m->save, filename='" + dir.file("r.mpg") + "'");
  EXPECT_NE(out.find("Bit rate is greater than permitted"), std::string::npos) << out;
  EXPECT_EQ(open_files(), before);
  out = run("m->setproperty, quality=50 & m->save, filename='" + dir.file("ok.mpg") + "'");
  EXPECT_EQ(open_files(), before);
  EXPECT_GT(std::filesystem::file_size(dir.file("ok.mpg")), 0u);
  run("obj_destroy, m");
}

TEST_F(MpegModule, SessionResetRemovesEveryMoviesFrames) {
  TempDir dir;
  run(movie(dir, "") + " & m2 = obj_new('JIXgrMPEG', temp_directory='" + dir.path() + "/') & m2->put, bytarr(8, 8)");
  EXPECT_EQ(frame_files(dir.path()), 3u);
  run(".reset_session");
  EXPECT_EQ(frame_files(dir.path()), 0u);
  // A movie made after the reset: its files still go at the end of the
  // process (the exit handler is registered again by its first PUT).
  run(movie(dir, ""));
  EXPECT_EQ(frame_files(dir.path()), 2u);
  JIX_ExitRunHandlers();
  EXPECT_EQ(frame_files(dir.path()), 0u);
}

TEST_F(MpegModule, FullResetThenExit) {
  TempDir dir;
  run(movie(dir, ""));
  run(".full_reset_session");
  EXPECT_EQ(frame_files(dir.path()), 0u);
  run(movie(dir, ""));
  EXPECT_EQ(frame_files(dir.path()), 2u);
  JIX_ExitRunHandlers();
  EXPECT_EQ(frame_files(dir.path()), 0u);
}

}  // namespace
