// Palettes: the current table against a numpy recomputation for random
// sizes, stretches and gammas, the grey ramps, the nearest-colour search
// (ties, exact matches, wide palettes), LOADCT with fixture files (count
// byte, table number out of range, truncated files, units closed on every
// path), the inverse table and the reference records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/streams/lun.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "support/statements.hpp"

namespace {

#include "palette_reference.inc"

// The tests share one convention: the palette under test lives in the variable p at main level,
// statements change it, and the C++ helpers look at the same object through its heap variable.
class Palette : public jixtest::StatementTest {
 protected:
  // Runs for each test, including those that never set p or have already destroyed it, so a test
  // may end with its palette alive. The fixture files go last, after the palette.
  void TearDown() override {
    run("obj_destroy, p");
    for (const auto &f : files_) std::filesystem::remove(f);
  }
  // The palette held by the variable p of $MAIN$.
  static JIX_HEAPVAR *palette() {
    // The identifier is fetched afresh on each call, so the result follows p when a test assigns a
    // new object to it.
    run("__pid = obj_valid(p, /get_heap_identifier)");
    return JIX_HeapVarHashFind(static_cast<JIX_HVID>(long_of("__pid")));
  }
  static long long_of(const char *expr) {
    const std::string out = run((std::string("print, long(") + expr + ")").c_str());
    return std::stol(out);
  }
  // The table is planar: n reds, then n greens, then n blues, hence 3 * n bytes. No table gives an
  // empty vector, which a size check then catches.
  static std::vector<int> current() {
    JIX_LONG n = 0;
    const UCHAR *lut = igPaletteGetLUT(palette(), &n, 0);
    if (!lut) return {};
    return std::vector<int>(lut, lut + 3 * n);
  }
  std::string fixture(const std::vector<unsigned char> &bytes) {
    // The process id keeps parallel runs apart and the running count keeps the files of one test
    // apart, so the path must be added to files_ before the next call. The stream closes on
    // return, which flushes the bytes before a statement opens the file.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("jix_palette_" + std::to_string(::getpid()) + "_" + std::to_string(files_.size()) + ".tbl"))
            .string();
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return path;
  }
  // Tests compare this count before and after a call instead of expecting zero, so units that were
  // already open do not matter.
  static int open_units() {
    int n = 0;
    for (int u = 1; u <= 128; ++u)
      if (jix::unit_record(u)) ++n;
    return n;
  }
  std::vector<std::string> files_;
};

TEST_F(Palette, CurrentTableMatchesTheRecomputation) {
  for (const PaletteCase &c : kPaletteCases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " bottom " + std::to_string(c.bottom) + " top " +
                 std::to_string(c.top) + " gamma " + c.gamma);
    // Each plane is a function of the entry number, so the expected red values alone tell which
    // source entry landed where. Byte arithmetic wraps in the blue plane: source entry 10 gives
    // red 10, green 245 and blue 370 mod 256 = 114.
    const std::string make = "p = obj_new('JIXgrPalette', bindgen(" + std::to_string(c.n) + "), 255b - bindgen(" +
                             std::to_string(c.n) + "), bindgen(" + std::to_string(c.n) + ")*37b)";
    run("obj_destroy, p");
    run(make.c_str());
    const std::string set = "p->setproperty, BOTTOM_STRETCH=" + std::to_string(c.bottom) +
                            ", TOP_STRETCH=" + std::to_string(c.top) + ", GAMMA=" + c.gamma;
    EXPECT_EQ(code_of(set.c_str()), 0);
    const std::vector<int> cur = current();
    ASSERT_EQ(cur.size(), static_cast<size_t>(3 * c.n));
    for (int i = 0; i < c.n; ++i) {
      const int src = c.red[static_cast<size_t>(i)];
      ASSERT_EQ(cur[static_cast<size_t>(i)], src) << "entry " << i;
      ASSERT_EQ(cur[static_cast<size_t>(c.n + i)], 255 - src) << "entry " << i;
      ASSERT_EQ(cur[static_cast<size_t>(2 * c.n + i)], (src * 37) % 256) << "entry " << i;
    }
  }
}

// The serial number is 1 after creation and rises by one with the recomputation. The inverse table
// is built on request, and a colour change resets its identifier to 0 so that a stale one cannot
// be used.
TEST_F(Palette, ComputationCountsChangesAndDropsTheInverseTable) {
  run("p = obj_new('JIXgrPalette', [0, 255], [0, 255], [0, 255])");
  const double first = jix::gr_palette_part(palette())->serialnum;
  EXPECT_EQ(first, 1.0);
  ASSERT_NE(JIX_igPaletteGetInvTable(palette()), nullptr);
  EXPECT_NE(jix::gr_palette_part(palette())->invtable, 0u);
  run("p->setrgb, 1, 200, 100, 50");
  EXPECT_EQ(jix::gr_palette_part(palette())->serialnum, 2.0);
  EXPECT_EQ(jix::gr_palette_part(palette())->invtable, 0u);
  EXPECT_EQ(current(), (std::vector<int>{0, 200, 0, 100, 0, 50}));
}

TEST_F(Palette, GreyRamps) {
  // The ten-entry ramp steps by 255/9, about 28.33, and drops fractions: 28, 56, then 226 near the
  // end. It finishes at 254, not 255, and that value is deliberately pinned here.
  struct Case {
    JIX_LONG n;
    std::vector<int> first, last;  // leading entries, final entries
  } cases[] = {
      {0, {0}, {0}},
      {3, {0, 127, 255}, {255}},
      {4, {0, 85, 170, 255}, {255}},
      {10, {0, 28, 56}, {226, 254}},
      {256, {0, 1, 2}, {254, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    JIX_HEAPVAR *hv = JIX_igPaletteNew(c.n);
    ASSERT_NE(hv, nullptr);
    JIX_LONG n = 0;
    const UCHAR *lut = igPaletteGetLUT(hv, &n, 1);
    // A request for zero entries still makes a table with one black entry.
    const JIX_LONG want = c.n < 1 ? 1 : c.n;
    ASSERT_EQ(n, want);
    for (size_t k = 0; k < c.first.size(); ++k)
      for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(lut[plane * n + static_cast<JIX_LONG>(k)], c.first[k]);
    for (size_t k = 0; k < c.last.size(); ++k)
      EXPECT_EQ(lut[n - static_cast<JIX_LONG>(c.last.size()) + static_cast<JIX_LONG>(k)], c.last[k]);
    // This palette was made from C and is not held by p, so TearDown would not free it.
    JIX_HeapVarDelete(hv->hvid, nullptr, 0);
  }
}

TEST_F(Palette, NearestColourTiesGoLowAndExactMatchesStop) {
  // Entries 1 and 2 are equally near (10, 10, 10); entry 3 matches (50,50,50)
  // exactly and entry 4 duplicates it.
  run("p = obj_new('JIXgrPalette', [200b, 0, 20, 50, 50], [200b, 0, 20, 50, 50], [200b, 0, 20, 50, 50])");
  EXPECT_EQ(run("print, p->nearestcolor(10, 10, 10)"), "           1\n");
  EXPECT_EQ(run("print, p->nearestcolor(50, 50, 50)"), "           3\n");
  // Out-of-range components are accepted. Taken as (0, 255, 199), entry 0 is nearest with a
  // squared distance of 43026, against 66726 for entry 3. A scalar query returns a LONG.
  EXPECT_EQ(run("help, p->nearestcolor(-5, 300, 199)"), "<Expression>    LONG      =            0\n");
  // The third argument has one element more than the others, and the shortest sets the result
  // length. With five entries the indices come back as bytes.
  EXPECT_EQ(run("x = p->nearestcolor([10, 50, 255], [10, 50, 255], [10, 50, 255, 0]) & help, x & print, x"),
            "X               BYTE      = Array[3]\n   1   3   0\n");
}

TEST_F(Palette, NearestColourOfWidePalettesKeepsTheWholeIndex) {
  // Entry 299 is the only (7, 7, 7); the rest are (0, 100, 100). Cut to a byte, index 299 would
  // come back as 43. For the grey 100 query, entries 0 to 298 tie and the lowest wins.
  run("r = bytarr(300) & r[299] = 7b & g = bytarr(300) + 100b & g[299] = 7b & b = bytarr(300) + 100b & b[299] = 7b");
  run("p = obj_new('JIXgrPalette', r, g, b)");
  EXPECT_EQ(run("x = p->nearestcolor(7, 7, 7) & help, x"), "X               LONG      =          299\n");
  EXPECT_EQ(run("x = p->nearestcolor([7b, 100b], [7b, 100b], [7b, 100b]) & help, x & print, x"),
            "X               INT       = Array[2]\n     299       0\n");
}

TEST_F(Palette, LoadctReadsTheCountedTable) {
  // The layout is a count byte, then 256 reds, 256 greens and 256 blues per table, so table 1
  // starts at byte 769. Its entry 0 is 10, 60, 110, and its entry 255 wraps to 9, 59, 109.
  std::vector<unsigned char> bytes{2};
  for (int k = 0; k < 2; ++k)
    for (int plane = 0; plane < 3; ++plane)
      for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>((i + 10 * k + 50 * plane) & 0xFF));
  bytes.push_back(99);  // nothing after the last table is read
  const std::string path = fixture(bytes);
  run("p = obj_new('JIXgrPalette')");
  const int units = open_units();
  EXPECT_EQ(code_of(("p->loadct, 1, FILENAME='" + path + "'").c_str()), 0);
  EXPECT_EQ(run("print, p->getrgb(0), p->getrgb(255)"), "  10  60 110\n   9  59 109\n");
  EXPECT_EQ(long_of("(p->getrgb(0))[0]"), 10);
  EXPECT_EQ(open_units(), units);
  // The table number equal to the count: refused, palette unchanged.
  const std::string out = run(("p->loadct, 2, FILENAME='" + path + "'").c_str());
  EXPECT_NE(out.find("Color table number 2 is out of the valid range (0,1)."), std::string::npos) << out;
  EXPECT_EQ(code_of(("p->loadct, -1, FILENAME='" + path + "'").c_str()), JIX_M_GR2_PALETTEBADTABLE);
  EXPECT_EQ(run("print, p->getrgb(0)"), "  10  60 110\n");
  EXPECT_EQ(open_units(), units);
  EXPECT_EQ(code_of(("p->loadct, [1, 2], FILENAME='" + path + "'").c_str()), JIX_M_NOTSCALAR);
  EXPECT_EQ(open_units(), units);
}

TEST_F(Palette, LoadctOfATruncatedFileRaisesAndClosesTheUnit) {
  // The count byte of 3 lets the table number pass the range check, so the failure comes from the
  // read itself. Table 0 needs 769 bytes in the file but finds 501; table 1 would start exactly at
  // the end.
  struct Case {
    std::vector<unsigned char> bytes;
    JIX_LONG table;
  } cases[] = {
      {{}, 0},                                      // no count byte
      {std::vector<unsigned char>(1 + 500, 3), 0},  // short first table
      {std::vector<unsigned char>(1 + 768, 3), 1},  // second table missing
  };
  run("p = obj_new('JIXgrPalette', [1, 2], [1, 2], [1, 2])");
  const int units = open_units();
  for (const Case &c : cases) {
    const std::string path = fixture(c.bytes);
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(code_of(("p->loadct, " + std::to_string(c.table) + ", FILENAME='" + path + "'").c_str()),
              JIX_M_FILE_READERR);
    EXPECT_EQ(open_units(), units);
    // The old colours must survive, so a partly read table is never installed.
    EXPECT_EQ(run("print, p->getrgb(1)"), "   2   2   2\n");
  }
}

TEST_F(Palette, ReferenceRecordsNoticeChanges) {
  run("p = obj_new('JIXgrPalette', [1, 2], [1, 2], [1, 2])");
  // Kept in a local because the last check needs the identifier after p is destroyed.
  const JIX_HVID id = palette()->hvid;
  JIX_GR_PALETTE_REF *ref = JIX_igCreatePaletteRef(id);
  EXPECT_EQ(ref->serial, 1.0);
  EXPECT_EQ(JIX_igComparePaletteRef(id, ref), 1);
  EXPECT_EQ(JIX_igComparePaletteRef(0, ref), 0);
  run("p->setproperty, GAMMA=2");
  EXPECT_EQ(JIX_igComparePaletteRef(id, ref), 0);
  // The caller owns the reference record and frees it.
  JIX_MemFree(ref, "Palette reference struct", MSG_LONGJMP);
  // Identifier 0 stands for no palette; its record has serial 0 and matches only as long as there
  // is still none.
  JIX_GR_PALETTE_REF *none = JIX_igCreatePaletteRef(0);
  EXPECT_EQ(none->serial, 0.0);
  EXPECT_EQ(JIX_igComparePaletteRef(0, none), 1);
  JIX_MemFree(none, "Palette reference struct", MSG_LONGJMP);
  // A palette that is gone compares as unchanged.
  JIX_GR_PALETTE_REF *gone = JIX_igCreatePaletteRef(id);
  run("obj_destroy, p");
  EXPECT_EQ(JIX_igComparePaletteRef(id, gone), 1);
  JIX_MemFree(gone, "Palette reference struct", MSG_LONGJMP);
}

TEST_F(Palette, DestroyFreesEveryTableItMade) {
  run("p = obj_new('JIXgrPalette', [1, 2], [1, 2], [1, 2], UVALUE=[1, 2, 3])");
  // Forces the inverse table into being; it is otherwise absent, and the nonzero check below would
  // fail.
  ASSERT_NE(JIX_igPaletteGetInvTable(palette()), nullptr);
  const jix::GrPaletteView *view = jix::gr_palette_part(palette());
  // Identifiers are copied out because the view shows the object's live fields, which the later
  // change overwrites and destruction removes.
  const std::vector<JIX_HVID> made{view->origlut, view->currlut, view->invtable, view->uvalue};
  for (JIX_HVID id : made) {
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_NOAUTO);
  }
  // Changing the tables' length replaces them; the old ones go.
  run("p->setproperty, RED_VALUES=bindgen(3)");
  for (JIX_HVID id : {made[0], made[1], made[2]}) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
  const jix::GrPaletteView *now = jix::gr_palette_part(palette());
  // The inverse table is left out, since the change has just dropped it.
  const std::vector<JIX_HVID> later{now->origlut, now->currlut, now->uvalue};
  run("obj_destroy, p");
  for (JIX_HVID id : later) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
}

TEST_F(Palette, LutColourTakesTheIndexAsAByte) {
  const UCHAR lut[6] = {10, 20, 30, 40, 50, 60};
  UCHAR c[4] = {1, 2, 3, 4};
  // Index 2 is one past the end of a two-entry table, so the colour is left untouched. Index 257
  // becomes 1, which picks bytes 1, 3 and 5 and sets the fourth component to 255.
  JIX_igPaletteLUTColor(lut, 2, 2, c);
  EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{1, 2, 3, 4}));
  JIX_igPaletteLUTColor(lut, 2, 257, c);  // byte 1
  EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{20, 40, 60, 255}));
}

TEST_F(Palette, RestoredPaletteMarksItsTablesPrivate) {
  run("p = obj_new('JIXgrPalette', [1, 2], [1, 2], [1, 2])");
  JIX_HEAPVAR *hv = palette();
  jix::GrPaletteView *view = jix::gr_palette_part(hv);
  JIX_HEAPVAR *orig = JIX_HeapVarHashFind(view->origlut);
  // Clearing this flag and setting the stale one imitates a freshly restored object. The next
  // table request must then run the restore step, which sets the flag on the same heap variable
  // and clears the stale mark.
  orig->flags &= ~JIX_HV_NOAUTO;
  hv->flags |= JIX_HV_STALE;
  JIX_LONG n = 0;
  EXPECT_NE(igPaletteGetLUT(hv, &n, 1), nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(orig->flags & JIX_HV_NOAUTO);
  EXPECT_FALSE(hv->flags & JIX_HV_STALE);
}

}  // namespace
