// JIXffMrSID over the test kit (fake_kit.cpp), loaded through its
// description as the jix program loads it: levels and their correction,
// sub-rectangles (orientation, clipping, refusals), sample widths, colour
// schemes, the size check, the geographic properties, and the life of the
// native object (CLEANUP, session reset, methods without a file).
#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.hpp"

namespace {

using jixmodtest::TempDir;

const std::string kLibrary = JIX_TEST_MRSID_FAKE_DIR "/jix_mrsid.so";

class MrSIDFake : public jixmodtest::SessionTest {
 protected:
  void SetUp() override {
    start(JIX_TEST_MRSID_FAKE_DIR);
    run(".reset_session");  // no object of an earlier test is left
  }
  template <class F> static F hook(const char *name) { return jixmodtest::module_hook<F>(kLibrary, name); }
  static int live() {
    auto f = hook<int (*)()>("JIX_MrSIDFakeLiveObjects");
    return f ? f() : -1;
  }
  static int decodes() {
    auto f = hook<int (*)()>("JIX_MrSIDFakeDecodes");
    return f ? f() : -1;
  }
  // Writes a fake image and opens it as o.
  std::string open(const std::string &body, const std::string &var = "o") {
    std::string file = dir_.write(var + ".sid", "FAKE-MRSID\n" + body);
    run(var + " = obj_new('JIXffMrSID', '" + file + "')");
    return file;
  }
  // What a statement printed, with the continuation lines of wrapped
  // messages joined to their first line.
  static std::string said(const std::string &statement) {
    std::string out = run(statement), joined;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n' && i + 2 < out.size() && out[i + 1] == ' ' && out[i + 2] == ' ') {
        while (i + 1 < out.size() && out[i + 1] == ' ') ++i;
        joined += ' ';
      } else {
        joined += out[i];
      }
    }
    return joined;
  }
  // The integers a statement printed, in order.
  static std::vector<long> numbers(const std::string &statement) {
    std::istringstream s(run(statement));
    std::vector<long> v;
    for (long x; s >> x;) v.push_back(x);
    return v;
  }
  TempDir dir_;
};

// The fake image's sample (fake_kit.cpp) at full-resolution column X and
// row Y counted from the top.
long sample8(int band, long X, long Y) { return (X + 2 * Y + 50 * band) % 251; }
long sample16(int band, long X, long Y) { return (3 * X + 5 * Y + 1000 * band) % 30011; }

const char *const kRgb = "size 1000 800\nbands 3\nlevels 5\nscheme 0\ndefault 9 8 7\n";

// The description lists exactly the routines JIX_Load registers.
TEST_F(MrSIDFake, DescriptionListsTheRegisteredRoutines) {
  open(kRgb);
  auto routine = hook<jixmodtest::RegisteredRoutine>("JIX_ModuleTestRoutine");
  ASSERT_NE(routine, nullptr);
  int index[2];
  ASSERT_NO_FATAL_FAILURE(jixmodtest::check_description(JIX_TEST_MRSID_FAKE_DIR "/jix_mrsid.dlm", routine, index));
  EXPECT_EQ(index[1], 3);
  EXPECT_EQ(index[0], 2);
  EXPECT_EQ(routine(1, 3), nullptr);
}

TEST_F(MrSIDFake, LevelsRunFromMinusEightToTheLevelCount) {
  open(kRgb);
  EXPECT_EQ(numbers("o->getproperty, levels=l & print, l"), (std::vector<long>{-8, 5}));
  // Without LEVEL the smallest version comes back: ceil(1000/32) x ceil(800/32).
  EXPECT_EQ(numbers("d = o->getimagedata() & print, size(d, /dimensions)"), (std::vector<long>{3, 32, 25}));
  EXPECT_EQ(numbers("print, o->getdimsatlevel(-8)"), (std::vector<long>{256000, 204800}));
}

TEST_F(MrSIDFake, LevelsOutsideTheRangeAreCorrectedWithAMessage) {
  open(kRgb);
  std::string out = said("d = o->getimagedata(level=99) & print, size(d, /dimensions)");
  EXPECT_NE(out.find("The level specified: 99, is not valid. Using closest valid level: 5"), std::string::npos)
      << out;
  EXPECT_NE(out.find("3          32          25"), std::string::npos) << out;
  out = said("d = o->getimagedata(level=-50, sub_rect=[0, 0, 4, 4]) & print, size(d, /dimensions)");
  EXPECT_NE(out.find("The level specified: -50, is not valid. Using closest valid level: -8"), std::string::npos)
      << out;
  out = said("print, o->getdimsatlevel(6)");
  EXPECT_NE(out.find("The level specified: 6, is not valid. Using closest valid level: 5"), std::string::npos)
      << out;
}

TEST_F(MrSIDFake, DimsAtLevelRoundUp) {
  open("size 1001 500\nbands 1\nlevels 3\nscheme 3\n");
  EXPECT_EQ(numbers("print, o->getdimsatlevel(1)"), (std::vector<long>{501, 250}));
  EXPECT_EQ(numbers("print, o->getdimsatlevel(3)"), (std::vector<long>{126, 63}));
  EXPECT_EQ(numbers("print, o->getdimsatlevel(-1)"), (std::vector<long>{2002, 1000}));
  EXPECT_EQ(numbers("print, o->getdimsatlevel(0)"), (std::vector<long>{1001, 500}));
}

// [0, 0, 10, 10] is the lower-left corner, bottom row first.
TEST_F(MrSIDFake, SubRectIsTheLowerLeftCornerBottomRowFirst) {
  open(kRgb);
  struct Case {
    int level;
    long lh;  // image height at the level
  } cases[] = {{0, 800}, {2, 200}, {-1, 1600}};
  for (const Case &c : cases) {
    std::string lv = std::to_string(c.level);
    std::vector<long> got = numbers("d = o->getimagedata(level=" + lv +
                                    ", sub_rect=[0, 0, 10, 10]) & print, size(d, /type), "
                                    "size(d, /dimensions) & print, d, format='(30(i0, 1x))'");
    ASSERT_EQ(got.size(), 4u + 300u) << lv;
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ((std::vector<long>(got.begin() + 1, got.begin() + 4)), (std::vector<long>{3, 10, 10}));
    for (int j = 0; j < 10; ++j)
      for (int x = 0; x < 10; ++x)
        for (int b = 0; b < 3; ++b) {
          long X = c.level >= 0 ? x << c.level : x >> -c.level;
          long Y = c.level >= 0 ? (c.lh - 1 - j) << c.level : (c.lh - 1 - j) >> -c.level;
          ASSERT_EQ(got[4 + (j * 10 + x) * 3 + b], sample8(b, X, Y)) << "level " << lv << " x " << x << " j " << j;
        }
  }
  // An offset rectangle: column 7, 3 rows up from the bottom.
  std::vector<long> got = numbers("print, o->getimagedata(level=0, sub_rect=[7, 3, 2, 2]), format='(12(i0, 1x))'");
  std::vector<long> want;
  for (int j = 0; j < 2; ++j)
    for (int x = 0; x < 2; ++x)
      for (int b = 0; b < 3; ++b) want.push_back(sample8(b, 7 + x, 799 - 3 - j));
  EXPECT_EQ(got, want);
}

TEST_F(MrSIDFake, BadSubRectsAreRefused) {
  open(kRgb);
  struct Case {
    std::string rect, text;
  } cases[] = {
      {"[0, 0, 0, 5]", "SubRect must have greater than zero dims"},
      {"[0, 0, 5, -1]", "SubRect must have greater than zero dims"},
      {"[0, 0, 5]", "Vector must have 4 elements: SUB_RECT"},
      {"[0, 0, 5, 5, 5]", "Vector must have 4 elements: SUB_RECT"},
      {"5", "Expression must be an array in this context: SUB_RECT"},
  };
  for (const Case &c : cases) {
    std::string out = said("d = 0 & d = o->getimagedata(sub_rect=" + c.rect + ") & print, 'reached'");
    EXPECT_NE(out.find(c.text), std::string::npos) << c.rect << ": " << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << c.rect;
  }
  // Float rectangles are converted.
  EXPECT_EQ(numbers("print, size(o->getimagedata(level=0, sub_rect=[0., 0, 2.5, 3]), /dimensions)"),
            (std::vector<long>{3, 2, 3}));
}

// Rectangles reaching past the image are clipped before the kit sees them
// (the kit here throws on such a window); the part outside is the default
// pixel.
TEST_F(MrSIDFake, RectanglesBeyondTheImageAreClippedAndFilledWithTheDefaultPixel) {
  open("size 8 6\nbands 3\nlevels 1\nscheme 0\ndefault 9 8 7\n");
  std::vector<long> got = numbers("print, o->getimagedata(level=0, sub_rect=[-2, -1, 5, 4]), format='(15(i0, 1x))'");
  ASSERT_EQ(got.size(), 60u);
  const long dflt[3] = {9, 8, 7};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i)
      for (int b = 0; b < 3; ++b) {
        long x = i - 2, y = j - 1;  // from the left and from the bottom
        long want = x < 0 || y < 0 ? dflt[b] : sample8(b, x, 5 - y);
        EXPECT_EQ(got[(j * 5 + i) * 3 + b], want) << i << "," << j << "," << b;
      }
  // Beyond the right and the top edge.
  got = numbers("print, o->getimagedata(level=0, sub_rect=[6, 4, 4, 4]), format='(12(i0, 1x))'");
  ASSERT_EQ(got.size(), 48u);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      long x = 6 + i, y = 4 + j;
      long want = x >= 8 || y >= 6 ? dflt[1] : sample8(1, x, 5 - y);
      EXPECT_EQ(got[(j * 4 + i) * 3 + 1], want) << i << "," << j;
    }
  // Wholly outside: the default pixel only, and no decode.
  int before = decodes();
  EXPECT_EQ(numbers("print, o->getimagedata(level=0, sub_rect=[20, 20, 2, 1]), format='(6(i0, 1x))'"),
            (std::vector<long>{9, 8, 7, 9, 8, 7}));
  EXPECT_EQ(decodes(), before);
}

TEST_F(MrSIDFake, SixteenBitImagesGiveIntArrays) {
  open("size 40 30\nbands 1\nlevels 2\nscheme 3\ndefault 1234\nmeta IMAGE::BITS_PER_SAMPLE 16\n");
  EXPECT_EQ(numbers("o->getproperty, pixel_type=t & print, t, size(t, /type)"), (std::vector<long>{2, 2}));
  std::vector<long> got = numbers(
      "d = o->getimagedata(level=0, sub_rect=[30, 0, 12, 2]) & print, size(d, /type), size(d, /dimensions) & "
      "print, d, format='(12(i0, 1x))'");
  ASSERT_EQ(got.size(), 4u + 24u);
  EXPECT_EQ((std::vector<long>(got.begin(), got.begin() + 4)), (std::vector<long>{2, 1, 12, 2}));
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 12; ++i) {
      long x = 30 + i;
      EXPECT_EQ(got[4 + j * 12 + i], x >= 40 ? 1234 : sample16(0, x, 29 - j)) << i << "," << j;
    }
  EXPECT_EQ(numbers("o->getproperty, pixel_type=t & print, t"), (std::vector<long>{2}));
}

// The first dimension is the decoded band count: 3 for any scheme but the
// grey one, whatever the image's band count.
TEST_F(MrSIDFake, TheBandDimensionIsTheDecodedBandCount) {
  struct Case {
    std::string body;
    long channels, bands;
  } cases[] = {
      {"size 6 4\nbands 1\nlevels 1\nscheme 0\n", 1, 3},
      {"size 6 4\nbands 3\nlevels 1\nscheme 0\n", 3, 3},
      {"size 6 4\nbands 1\nlevels 1\nscheme 3\n", 1, 1},
      {"size 6 4\nbands 4\nlevels 1\nscheme 0\n", 4, 3},
  };
  for (const Case &c : cases) {
    open(c.body);
    std::vector<long> got = numbers(
        "o->getproperty, channels=c & d = o->getimagedata(level=0) & print, c, size(d, /dimensions) & "
        "print, d[*, 0, 3]");
    ASSERT_EQ(got.size(), 4u + static_cast<size_t>(c.bands)) << c.body;
    EXPECT_EQ(got[0], c.channels);
    EXPECT_EQ((std::vector<long>(got.begin() + 1, got.begin() + 4)), (std::vector<long>{c.bands, 6, 4}));
    // Pixel (0, top row): a one-band image repeats its band.
    for (long b = 0; b < c.bands; ++b)
      EXPECT_EQ(got[4 + b], sample8(static_cast<int>(std::min(b, c.channels - 1)), 0, 0)) << c.body;
    run("obj_destroy, o");
  }
}

TEST_F(MrSIDFake, TooLargeRequestsAreRefusedBeforeAnythingIsMade) {
  open("size 46341 46341\nbands 1\nlevels 3\nscheme 3\n");
  int before = decodes();
  std::string out = said("d = 0 & d = o->getimagedata(level=0) & print, 'reached'");
  EXPECT_NE(out.find("Amount of image data requested is too large."), std::string::npos) << out;
  EXPECT_EQ(out.find("reached"), std::string::npos);
  EXPECT_EQ(decodes(), before);
  EXPECT_EQ(numbers("o->getproperty, levels=l & print, l"), (std::vector<long>{-2, 3}));
  // A sub-rectangle of the same image is fine.
  EXPECT_EQ(numbers("print, size(o->getimagedata(level=0, sub_rect=[46000, 46000, 341, 2]), /dimensions)"),
            (std::vector<long>{1, 341, 2}));
  // Three bands count too.
  open("size 30000 30000\nbands 3\nlevels 2\nscheme 0\n", "p");
  out = said("d = p->getimagedata(level=0) & print, 'reached'");
  EXPECT_NE(out.find("Amount of image data requested is too large."), std::string::npos) << out;
}

TEST_F(MrSIDFake, GeographicProperties) {
  open(std::string(kRgb) +
       "meta GEO::ProjectedCSTypeGeoKey 32633\nmeta IMAGE::XY_ORIGIN 500000.5 4649776.25 0\n"
       "meta IMAGE::X_RESOLUTION 0.5\nmeta IMAGE::Y_RESOLUTION -0.25\n");
  EXPECT_EQ(run("o->getproperty, geo_valid=v, geo_projtype=p, geo_origin=g, geo_resolution=r, type=t, "
                "dimensions=d, channels=c & help, v, p, t, c & print, g, r, d, format='(f0.2)'"),
            "V               LONG      =            1\n"
            "P               UINT      =    32633\n"
            "T               STRING    = 'MrSID'\n"
            "C               LONG      =            3\n"
            "500000.50\n4649776.25\n0.50\n-0.25\n1000.00\n800.00\n");
  // Without the keys; three of the four are not enough.
  open(kRgb, "n");
  open(std::string(kRgb) + "meta IMAGE::XY_ORIGIN 1 2\nmeta IMAGE::X_RESOLUTION 3\nmeta IMAGE::Y_RESOLUTION 4\n",
       "q");
  EXPECT_EQ(run("n->getproperty, geo_valid=v, geo_projtype=p, geo_origin=g, geo_resolution=r & help, v, p & "
                "print, g, r, format='(f0.1)'"),
            "V               LONG      =            0\nP               UINT      =        0\n0.0\n0.0\n0.0\n0.0\n");
  EXPECT_EQ(run("q->getproperty, geo_valid=v, geo_origin=g, geo_resolution=r & print, v & print, g, r, "
                "format='(f0.1)'"),
            "           0\n1.0\n2.0\n3.0\n4.0\n");
}

TEST_F(MrSIDFake, InitFailuresAndQuiet) {
  std::string out = said("o = obj_new('JIXffMrSID', '') & print, obj_valid(o)");
  EXPECT_NE(out.find("Null string passed in filename parameter."), std::string::npos) << out;
  EXPECT_EQ(run("o = obj_new('JIXffMrSID', '', /quiet) & print, obj_valid(o)"), "   0\n");
  std::string missing = dir_.file("missing.sid");
  out = said("o = obj_new('JIXffMrSID', '" + missing + "') & print, obj_valid(o)");
  EXPECT_NE(out.find("Failed to open MrSID file. not a fake image: " + missing), std::string::npos) << out;
  EXPECT_EQ(run("o = obj_new('JIXffMrSID', '" + missing + "', /quiet) & print, obj_valid(o)"), "   0\n");
  out = said("o = obj_new('JIXffMrSID', 5) & print, 'reached'");
  EXPECT_EQ(out.find("reached"), std::string::npos) << out;
  EXPECT_EQ(live(), 0);
}

TEST_F(MrSIDFake, ReadFailuresCarryTheKitsText) {
  open("size 8 8\nbands 3\nlevels 1\nscheme 0\nfail_decode\n");
  std::string out = said("d = 0 & d = o->getimagedata() & print, 'reached'");
  EXPECT_NE(out.find("Failed to read MrSID file. synthetic decode failure"), std::string::npos) << out;
  EXPECT_EQ(out.find("reached"), std::string::npos);
}

// After CLEANUP the methods refuse instead of using a freed object;
// OBJ_DESTROY and a session reset free each native object once.
TEST_F(MrSIDFake, TheNativeObjectLivesFromInitToCleanup) {
  open(kRgb);
  EXPECT_EQ(live(), 3);  // reader, navigator, metadata copy
  run("o->cleanup");
  EXPECT_EQ(live(), 0);
  for (std::string call : {"o->getproperty, channels=c", "d = o->getimagedata()", "d = o->getdimsatlevel(0)"}) {
    std::string out = said(call + " & print, 'reached'");
    EXPECT_NE(out.find("MrSID fatal error: no file is open"), std::string::npos) << call << ": " << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << call;
  }
  run("obj_destroy, o");
  open(kRgb, "a");
  open(kRgb, "b");
  EXPECT_EQ(live(), 6);
  run("obj_destroy, a");
  EXPECT_EQ(live(), 3);
  run(".reset_session");
  EXPECT_EQ(live(), 0);
  open(kRgb, "c");
  EXPECT_EQ(numbers("print, c->getdimsatlevel(5)"), (std::vector<long>{32, 25}));
  run("obj_destroy, c");
  EXPECT_EQ(live(), 0);
}

}  // namespace
