// Font names: the parse of FACE*MODIFIER*..., its refusals, the name printed
// back from a font, and the font cache that shares one font per description.
// Cursor planes, the busy cursor, the metrics, text extents and centring on
// the headless back end's fixed metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/fonts/win_fonts.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "dgdevices/window/win_raster.hpp"
#include "windows/headless/headless.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/gui/win_services.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(FontNames);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinUtils);

// StatementTest supplies run(), which the device listing test at the end of the suite needs; the
// other tests call the font functions directly.
class FontNames : public jixtest::StatementTest {};

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

class WinUtils : public ::testing::Test {
 protected:
  // The variable has to be set before a test body makes its first window system call, because the
  // choice then holds for the whole process. The final 1 replaces a value already in the
  // environment.
  void SetUp() override { setenv("JIX_WINDOW_SYSTEM", "headless", 1); }
};

// The pixel of a plane (rows of width / 8 bytes, most significant bit first).
int pixel(const std::vector<std::uint8_t> &plane, int width, int x, int y) {
  // The width must be a multiple of 8 and the point must lie inside the plane, as nothing is
  // checked here. For width 32, pixel (8, 23) is in byte 23 * 4 + 1 = 93 and is its top bit, so
  // the shift is 7.
  return (plane[static_cast<size_t>(y * (width / 8) + x / 8)] >> (7 - x % 8)) & 1;
}

// A name that is refused raises out of this helper and returns nothing, so names expected to fail
// go through refusal() or raised_code().
JIX_WIN_FONT_ATTRS parse(const char *name) {
  JIX_WIN_FONT_ATTRS a;
  JIX_WinFontNameParse(name, &a);
  return a;
}

// The -629 text a name raises, or "" when it parses.
std::string refusal(const std::string &name) {
  // The error state outlives a call, so it is reset first; the message read below then belongs to
  // this name.
  JIX_MessageResetSysvErrorState();
  const int code = jixtest::raised_code([&] { parse(name.c_str()); });
  if (!code) return "";
  // A non-fatal check is required here, since the ASSERT macros return without a value and do not
  // compile in a function that returns a string.
  EXPECT_EQ(code, JIX_M_MSWIN_ERR) << name;
  const JIX_STRING &msg = jix::error_state().fields.msg;
  // The text is copied out by its length, because msg refers to the global error state and the
  // next raise may change it.
  return std::string(msg.s, msg.slen);
}

// Only attrs is filled in, so the name is printed from the description alone. The size is what the
// printer is told about the buffer and must not exceed the 100 bytes really there.
std::string printed(const JIX_WIN_FONT_ATTRS &attrs, int size = 100) {
  JIX_WIN_FONT font;
  font.attrs = attrs;
  char buffer[100];
  EXPECT_EQ(JIX_WinFontToName(&font, buffer, size), 1);
  return buffer;
}

}  // namespace

// Modifiers are applied from left to right, and a later one replaces an earlier one of its own
// kind only: a second weight drops the first, while a weight and a height stand side by side.
TEST_F(FontNames, ModifiersSetTheirAttributesInAnyOrderTheLastOneWinning) {
  struct Case {
    const char *name, *face;
    JIX_LONG height, weight;
    int italic, underline, strikeout, quality, pitch_family;
  };
  // In pitch_family the low digit is the pitch and the high digit the family, and each is replaced
  // separately. FIXED sets 1, VARIABLE 2, ROMAN 0x10, SWISS 0x20 and MODERN 0x30, so
  // FIXED*VARIABLE*SWISS*MODERN ends as 0x30 + 2 = 0x32. The face is stored in upper case, and
  // attributes that are not named stay 0.
  const Case cases[] = {
      {"TIMES*BOLD*12", "TIMES", 12, 700, 0, 0, 0, 0, 0},
      {"times*bold*12", "TIMES", 12, 700, 0, 0, 0, 0, 0},
      {"ARIAL**BOLD", "ARIAL", 0, 0, 0, 0, 0, 0, 0},  // the empty modifier ends the name
      {"ARIAL*BOLD*", "ARIAL", 0, 700, 0, 0, 0, 0, 0},
      {"ARIAL*BOLD*LIGHT", "ARIAL", 0, 300, 0, 0, 0, 0, 0},
      {"ARIAL*-10", "ARIAL", -10, 0, 0, 0, 0, 0, 0},
      {"ARIAL*12PT", "ARIAL", 12, 0, 0, 0, 0, 0, 0},
      {"ARIAL*ROMAN*FIXED", "ARIAL", 0, 0, 0, 0, 0, 0, 0x11},
      {"ARIAL*FIXED*VARIABLE*SWISS*MODERN", "ARIAL", 0, 0, 0, 0, 0, 0, 0x32},
      {"Courier New*thin*heavy*draft*proof", "COURIER NEW", 0, 900, 0, 0, 0, 2, 0},
      {"X*italic*underline*strikeout*script*decorative", "X", 0, 0, 1, 1, 1, 0, 0x50},
      {"HELVETICA*BOLD*ITALIC*-14*20", "HELVETICA", 20, 700, 1, 0, 0, 0, 0},
      {"", "", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const JIX_WIN_FONT_ATTRS a = parse(c.name);
    EXPECT_STREQ(a.face, c.face) << c.name;
    EXPECT_EQ(a.height, c.height) << c.name;
    EXPECT_EQ(a.weight, c.weight) << c.name;
    EXPECT_EQ(a.italic, c.italic) << c.name;
    EXPECT_EQ(a.underline, c.underline) << c.name;
    EXPECT_EQ(a.strikeout, c.strikeout) << c.name;
    EXPECT_EQ(a.quality, c.quality) << c.name;
    EXPECT_EQ(a.pitch_family, c.pitch_family) << c.name;
  }
  EXPECT_TRUE(parse("TIMES*BOLD*12") == parse("times*bold*12"));
  // The sign of the height is part of the description, so 12 and -12 are two different fonts to
  // whatever compares descriptions, the font cache included.
  EXPECT_FALSE(parse("TIMES*BOLD*12") == parse("TIMES*BOLD*-12"));
}

// Both limits are tried on each side: a face may have 49 characters and a modifier eleven. The
// length is judged before the meaning, so UNDERLINEXXX is too long while UNDERLINEXX is merely
// unknown.
TEST_F(FontNames, LongFacesLongModifiersAndUnknownModifiersAreRefused) {
  const std::string face49(49, 'F'), face50(50, 'F');
  struct Case {
    std::string name;
    const char *text;
  };
  const Case cases[] = {
      {face49, ""},
      {face49 + "*BOLD", ""},
      {face50, "font name too long"},
      {"ARIAL*12345678901", ""},  // eleven characters: a height
      {"ARIAL*123456789012", "font modifier too long"},
      {"ARIAL*UNDERLINEXX", "invalid font modifier"},  // eleven
      {"ARIAL*UNDERLINEXXX", "font modifier too long"},
      {"ARIAL*BOLDER", "invalid font modifier"},
      {"ARIAL*A", "invalid font modifier"},    // sorts before the first entry
      {"ARIAL*ZZZ", "invalid font modifier"},  // after the last
      {"ARIAL*-", "invalid font modifier"},
      {"ARIAL*-X", "invalid font modifier"},
      {"ARIAL**BOLDER", ""},  // never read
  };
  for (const Case &c : cases) {
    const std::string got = refusal(c.name);
    // An empty expectation needs its own comparison: find("") succeeds at position 0 of every
    // string, so a name that was wrongly refused would pass the second check.
    if (!*c.text)
      EXPECT_EQ(got, "") << c.name;
    else
      EXPECT_NE(got.find(c.text), std::string::npos) << c.name << ": " << got;
  }
}

// The printer has a fixed order whatever the order of the input: face, height, weight, quality,
// pitch, family, italic, underline, strikeout. Attributes that are 0 are left out, which is why a
// bare face prints as itself.
TEST_F(FontNames, APrintedNameParsesBackToTheSameDescription) {
  EXPECT_EQ(printed(parse("ARIAL*BOLD*ITALIC*14")), "ARIAL*14*BOLD*ITALIC");
  EXPECT_EQ(printed(parse("courier")), "COURIER");
  EXPECT_EQ(printed(parse("x*strikeout*underline*italic*decorative*variable*proof*heavy*-9")),
            "X*-9*HEAVY*PROOF*VARIABLE*DECORATIVE*ITALIC*UNDERLINE*STRIKEOUT");
  // Descriptions are compared and not texts, because the order may change on the way:
  // A*SCRIPT*VARIABLE*-3 comes back as A*-3*VARIABLE*SCRIPT.
  for (const char *name : {"A*THIN*DRAFT*FIXED*ROMAN", "A*LIGHT*SWISS", "A*MODERN*20", "A*SCRIPT*VARIABLE*-3",
                           "A*BOLD*ITALIC*UNDERLINE", "A*HEAVY*STRIKEOUT*PROOF"})
    EXPECT_TRUE(parse(printed(parse(name)).c_str()) == parse(name)) << name << " -> " << printed(parse(name));
  // Weights other than the named ones print nothing.
  JIX_WIN_FONT_ATTRS a = parse("A");
  a.weight = 600;
  EXPECT_EQ(printed(a), "A");
  // Cut to the buffer, always terminated.
  EXPECT_EQ(printed(parse("ARIAL*BOLD*ITALIC*14"), 9), "ARIAL*14");
  // The size counts the terminator: 9 leaves eight characters, and 12 leaves eleven, which cuts
  // BOLD in two. A cut name therefore need not parse back to the same description.
  EXPECT_EQ(printed(parse("ARIAL*BOLD*ITALIC*14"), 12), "ARIAL*14*BO");
  char b[4];
  EXPECT_EQ(JIX_WinFontToName(nullptr, b, sizeof b), 0);
}

TEST_F(FontNames, AFontMadeFromANameKeepsItsDescription) {
  JIX_WIN_FONT_HANDLE f = JIX_WinCreateFontFromName("DejaVu Sans*bold*italic*14");
  ASSERT_NE(f, nullptr);
  char buffer[64];
  ASSERT_EQ(JIX_WinFontToName(f.get(), buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "DEJAVU SANS*14*BOLD*ITALIC");
  EXPECT_EQ(f->weight, 700);
  EXPECT_EQ(f->italic, 1);
  EXPECT_EQ(f->height, 14);
  JIX_WIN_FONT_HANDLE character = JIX_WinCreateFontFromName("DejaVu Sans*-14");
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->height, 14);
  // The sign is kept only in attrs. The made font reports height 14 for both 14 and -14, so code
  // that needs to tell the two apart must read the description.
  EXPECT_EQ(character->attrs.height, -14);
  // An unknown face is answered with null, whereas a modifier that does not parse raises.
  EXPECT_EQ(JIX_WinCreateFontFromName("No Such Face At All*12"), nullptr);
}

// Entries are keyed by the parsed description and counted by use. Acquire appends or raises the
// count, release lowers it and closes the gap when it reaches 0, so an index is good only until
// the next deletion.
TEST_F(FontNames, TheCacheSharesOneFontPerDescriptionAndKeepsItsOrder) {
  FONT_CACHE cache{};
  JIX_WinFontCacheInit(&cache);
  JIX_WIN_FONT *a = JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*12");
  ASSERT_NE(a, nullptr);
  // The spelling differs but the parsed description is equal, so the same pointer comes back and
  // only the use count grows.
  EXPECT_EQ(JIX_WinFontCacheAcquire(&cache, "dejavu sans*12"), a);
  EXPECT_EQ(cache.count, 1);
  EXPECT_EQ(cache.entries[0].use_count, 2);
  JIX_WIN_FONT *b = JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*12*BOLD");
  JIX_WIN_FONT *c = JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*14");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cache.count, 3);
  EXPECT_EQ(JIX_WinFontCacheFind(&cache, c), 2);
  // The name parses but no font can be made from it; null is returned and no entry is left behind.
  EXPECT_EQ(JIX_WinFontCacheAcquire(&cache, "No Such Face At All"), nullptr);
  EXPECT_EQ(cache.count, 3);
  // A name that does not parse raises and leaves the cache as it was.
  EXPECT_EQ(jixtest::raised_code([&] { JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*BOLDER"); }), JIX_M_MSWIN_ERR);
  EXPECT_EQ(cache.count, 3);
  EXPECT_EQ(cache.entries[2].use_count, 1);
  // A font of the same description found through another font.
  JIX_WIN_FONT_HANDLE same = JIX_WinCreateFontFromName("DEJAVU SANS*12*bold");
  // This font was made outside the cache and is a different object from b. It is found at b's
  // index 1 because the search compares descriptions, not pointers.
  EXPECT_EQ(JIX_WinFontCacheFind(&cache, same.get()), 1);

  JIX_WinFontCacheRelease(&cache, a);
  EXPECT_EQ(cache.count, 3);
  // Two acquires need two releases: after the first one the font is still alive and keeps its
  // place.
  EXPECT_EQ(cache.entries[0].use_count, 1);
  JIX_WinFontCacheRelease(&cache, a);  // deleted; b and c move down in order
  // The pointer a must not be used from here on. The check is fatal because the entries read next
  // are only meaningful with two fonts left.
  ASSERT_EQ(cache.count, 2);
  EXPECT_EQ(cache.entries[0].font, b);
  EXPECT_EQ(cache.entries[1].font, c);
  JIX_WinFontCacheRelease(&cache, same.get());  // through an equal description
  ASSERT_EQ(cache.count, 1);
  EXPECT_EQ(cache.entries[0].font, c);
  // Freeing does not wait for the users: c still has a use count of 1 and is dropped all the same,
  // its entry being zeroed.
  JIX_WinFontCacheFree(&cache);
  EXPECT_EQ(cache.count, 0);
  EXPECT_EQ(cache.entries[0].use_count, 0);
}

TEST_F(FontNames, TheHundredthDistinctFontIsRefused) {
  FONT_CACHE cache{};
  JIX_WinFontCacheInit(&cache);
  // The heights alone make the 99 descriptions distinct. They are stored in order of acquisition,
  // so size n sits at index n - 1, which the check of size 50 at index 49 relies on.
  for (int size = 1; size <= 99; ++size)
    ASSERT_NE(JIX_WinFontCacheAcquire(&cache, ("DejaVu Sans*" + std::to_string(size)).c_str()), nullptr) << size;
  EXPECT_EQ(cache.count, 99);
  EXPECT_EQ(JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*100"), nullptr);
  EXPECT_EQ(cache.count, 99);
  // The refused font leaves the slot after the last entry null, so nothing was half stored.
  EXPECT_EQ(cache.entries[99].font, nullptr);
  // A description already there is still shared.
  EXPECT_EQ(JIX_WinFontCacheAcquire(&cache, "DejaVu Sans*50"), cache.entries[49].font);
  // The limit applies to new descriptions only; sharing an existing font in a full cache just
  // raises its count from 1 to 2.
  EXPECT_EQ(cache.entries[49].use_count, 2);
  JIX_WinFontCacheFree(&cache);
  EXPECT_EQ(cache.count, 0);
}

TEST_F(WinUtils, CursorRowsAreMirroredAndTheFourImageMaskPairsGiveTheirPlanes) {
  // Bit i of a row is pixel i from the left (the rows are mirrored). Row 0:
  // image bits 0 and 1, mask bits 0 and 2: (1,1) black at pixel 0, (1,0)
  // transparent at 1, (0,1) white at 2, (0,0) transparent at 3.
  int16_t image[16] = {}, mask[16] = {};
  image[0] = 0x3;
  mask[0] = 0x5;
  image[1] = static_cast<int16_t>(0x8000);  // pixel 15
  mask[1] = static_cast<int16_t>(0x8000);
  JIX_WIN_CURSOR_PLANES p;
  JIX_WinCursorPlanes(image, mask, 0, 0, 16, 16, &p);
  ASSERT_EQ(p.width, 16);
  // Sixteen rows of 16 / 8 = 2 bytes make 32 bytes.
  ASSERT_EQ(p.and_plane.size(), 32u);
  struct Case {
    int x, y, and_bit, xor_bit;
  };
  // An and bit of 0 with xor 0 is black, 0 with 1 is white, and 1 with 0 is transparent. Pixel 15
  // is set in row 1 only, so (15, 0) is transparent and (15, 1) black, which also shows that rows
  // are not mixed up.
  const Case cases[] = {{0, 0, 0, 0},  {1, 0, 1, 0},  {2, 0, 0, 1}, {3, 0, 1, 0},
                        {15, 0, 1, 0}, {15, 1, 0, 0}, {0, 1, 1, 0}, {7, 5, 1, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(pixel(p.and_plane, 16, c.x, c.y), c.and_bit) << c.x << "," << c.y;
    EXPECT_EQ(pixel(p.xor_plane, 16, c.x, c.y), c.xor_bit) << c.x << "," << c.y;
  }
  // Without a mask the image is the mask: set pixels black, the rest clear.
  JIX_WinCursorPlanes(image, nullptr, 0, 0, 16, 16, &p);
  EXPECT_EQ(pixel(p.and_plane, 16, 0, 0), 0);
  // Pixel 1 was transparent under the mask 0x5; it turns black now that the image row 0x3 serves
  // as the mask too.
  EXPECT_EQ(pixel(p.and_plane, 16, 1, 0), 0);
  EXPECT_EQ(pixel(p.xor_plane, 16, 1, 0), 0);
  EXPECT_EQ(pixel(p.and_plane, 16, 2, 0), 1);
}

TEST_F(WinUtils, TheHotSpotIsClippedCountedFromTheBottomAndMovedWithTheCentredImage) {
  int16_t image[16] = {};
  image[15] = 1;  // bottom row, leftmost pixel
  struct Case {
    int hx, hy, size, want_x, want_y;
  };
  // The hot spot is first limited to 0..15, then y is turned into 15 - y, then both move by (size
  // - 16) / 2. For (20, -3) in 32 this gives 15 + 8 = 23 and (15 - 0) + 8 = 23; for (3, 4) it
  // gives 3 + 8 = 11 and (15 - 4) + 8 = 19. In 16 the shift is 0, so (-5, 40) ends at (0, 0).
  const Case cases[] = {
      {20, -3, 32, 23, 23}, {0, 0, 32, 8, 23}, {3, 4, 32, 11, 19}, {20, -3, 16, 15, 15}, {-5, 40, 16, 0, 0}};
  for (const Case &c : cases) {
    JIX_WIN_CURSOR_PLANES p;
    JIX_WinCursorPlanes(image, nullptr, c.hx, c.hy, c.size, c.size, &p);
    EXPECT_EQ(p.hot_x, c.want_x) << c.hx << "," << c.hy << " in " << c.size;
    EXPECT_EQ(p.hot_y, c.want_y) << c.hx << "," << c.hy << " in " << c.size;
  }
  JIX_WIN_CURSOR_PLANES p;
  JIX_WinCursorPlanes(image, nullptr, 0, 0, 32, 32, &p);
  ASSERT_EQ(p.and_plane.size(), 128u);
  // Pixel (0, 15) of the image moves by 8 both ways. Unlike the hot spot, image rows are counted
  // from the top.
  EXPECT_EQ(pixel(p.and_plane, 32, 8, 23), 0);  // the image's pixel, black
  EXPECT_EQ(pixel(p.xor_plane, 32, 8, 23), 0);
  EXPECT_EQ(pixel(p.and_plane, 32, 0, 0), 1);  // around it transparent
  EXPECT_EQ(pixel(p.xor_plane, 32, 0, 0), 0);
  EXPECT_EQ(pixel(p.and_plane, 32, 31, 31), 1);
  // The layer receives the planes at the system cursor size.
  const ws::CursorId c = JIX_WinCreateCursor(image, nullptr, 20, -3);
  std::vector<std::uint8_t> and_plane, xor_plane;
  int w = 0, h = 0, hx = 0, hy = 0;
  ASSERT_TRUE(hl::cursor_planes(c, &and_plane, &xor_plane, &w, &h, &hx, &hy));
  EXPECT_EQ(w, JIX_WinGetSystemMetrics(SM_CXCURSOR));
  EXPECT_EQ(h, 32);
  // p was built with hot spot (0, 0) and the cursor with (20, -3); the planes are still equal
  // because the hot spot does not affect them.
  EXPECT_EQ(and_plane, p.and_plane);
  EXPECT_EQ(hx, 23);
  EXPECT_EQ(hy, 23);
}

// The busy cursor is a switch and not a counter. Each call returns the state it found, so the
// second switching on answers 1, and a single switching off is enough. The state is shared by the
// process, so the test ends with it off.
TEST_F(WinUtils, BusyCursorOnTwiceIsUndoneByOneOff) {
  EXPECT_EQ(JIX_WinSetBusyCursor(1), 0);
  EXPECT_EQ(JIX_WinSetBusyCursor(1), 1);
  EXPECT_TRUE(ws::busy_cursor());
  EXPECT_EQ(JIX_WinBusyCursorWanted(), 1);
  EXPECT_EQ(JIX_WinSetBusyCursor(0), 1);
  EXPECT_FALSE(ws::busy_cursor());
  EXPECT_EQ(JIX_WinBusyCursorWanted(), 0);
  EXPECT_EQ(JIX_WinSetBusyCursor(0), 0);
  EXPECT_FALSE(ws::busy_cursor());
}

TEST_F(WinUtils, MetricsAndTextExtentsAreTheFixedOnesHeadless) {
  struct Case {
    int index, value;
  };
  const Case cases[] = {{SM_CXBORDER, 1},
                        {SM_CYBORDER, 1},
                        {SM_CXEDGE, 2},
                        {SM_CYEDGE, 2},
                        {SM_CXVSCROLL, 16},
                        {SM_CYHSCROLL, 16},
                        {SM_CXSCREEN, 1280},
                        {SM_CYSCREEN, 1024},
                        {SM_CXCURSOR, 32},
                        {SM_CYCURSOR, 32},
                        {7, 0},
                        {-1, 0}};
  for (const Case &c : cases) EXPECT_EQ(JIX_WinGetSystemMetrics(c.index), c.value) << c.index;
  // Starting at -1 makes an output that was never written show up as a failure.
  int width = -1, height = -1;
  JIX_WIN_TEXTMETRIC m = JIX_WinGetTextExtent("Hello", nullptr, &width, &height);
  // Five characters of 8 pixels each.
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(m.tmHeight, 16);
  EXPECT_EQ(m.tmAveCharWidth, 8);
  EXPECT_EQ(m.tmExternalLeading, 0);
  m = JIX_WinGetTextExtent(nullptr, nullptr, &width, &height);
  // A null text counts as empty: it has no width, but the line height is still reported.
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 16);
}

TEST_F(WinUtils, ACentredWindowKeepsItsSize) {
  ws::CreateParams p;
  p.width = 301;
  p.height = 200;
  p.proc = [](ws::WindowId, const ws::Message &) -> long { return 0; };
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  JIX_WinCenterWindow(w);
  int x = 0, y = 0, cw = 0, ch = 0;
  ASSERT_TRUE(ws::client_origin(w, &x, &y));
  ASSERT_TRUE(ws::client_size(w, &cw, &ch));
  // The screen is 1280 x 1024, and half of the odd width 301 is rounded down to 150. The size is
  // read back as well, since the move must not change it.
  EXPECT_EQ(x, 640 - 150);
  EXPECT_EQ(y, 512 - 100);
  EXPECT_EQ(cw, 301);
  EXPECT_EQ(ch, 200);
  ws::destroy_window(w);
}

TEST_F(WinUtils, TheFontSpecTakesTheNamesAttributesAndTheFamilyAsItsHint) {
  struct Case {
    const char *name;
    ws::FontHint hint;
  };
  // The family decides the hint when there is one, and the pitch counts only without it: FIXED
  // alone asks for monospace, FIXED*SWISS for sans serif, and VARIABLE alone for nothing in
  // particular.
  const Case cases[] = {{"X*ROMAN", ws::FontHint::kSerif},
                        {"X*SWISS", ws::FontHint::kSansSerif},
                        {"X*MODERN", ws::FontHint::kTypeWriter},
                        {"X*SCRIPT", ws::FontHint::kCursive},
                        {"X*DECORATIVE", ws::FontHint::kDecorative},
                        {"X*FIXED", ws::FontHint::kMonospace},
                        {"X*FIXED*SWISS", ws::FontHint::kSansSerif},
                        {"X*VARIABLE", ws::FontHint::kAny},
                        {"X", ws::FontHint::kAny}};
  for (const Case &c : cases) {
    JIX_WIN_FONT_ATTRS a;
    JIX_WinFontNameParse(c.name, &a);
    EXPECT_EQ(JIX_WinFontSpec(a, nullptr).hint, c.hint) << c.name;
  }
  JIX_WIN_FONT_ATTRS a;
  JIX_WinFontNameParse("nosuch*bold*italic*underline*strikeout*-11", &a);
  const ws::FontSpec s = JIX_WinFontSpec(a, nullptr);
  // The face goes into the specification as parsed, in upper case, and the height keeps its sign.
  EXPECT_EQ(s.face, "NOSUCH");
  EXPECT_EQ(s.height, -11);
  EXPECT_EQ(s.weight, 700);
  EXPECT_TRUE(s.italic && s.underline && s.strikeout);
}

// The right and bottom coordinates belong to the frame, so {1, 1, 4, 3} covers columns 1 to 4 and
// rows 1 to 3. The second colour takes the whole right column and bottom row, including the top
// right and bottom left corners.
TEST_F(WinUtils, ThreeDFramesDrawTheirLinesUpToTheirEndPoints) {
  // S shadow, L light, H highlight, K black, . untouched; rect {1, 1, 4, 3}.
  const char *pictures[4][5] = {
      {"......", ".LLLS.", ".L..S.", ".SSSS.", "......"},
      {"......", ".SSSS.", ".S..L.", ".SLLL.", "......"},
      {"......", ".HHHK.", ".H..K.", ".KKKK.", "......"},
      {"......", ".KKKK.", ".K..H.", ".HHHH.", "......"},
  };
  // The background is tested first when a pixel is turned into a letter, so this value must differ
  // from every frame colour; otherwise drawn pixels would read as untouched.
  constexpr std::uint32_t kBackground = 0x123456;
  for (int type = 0; type < 4; ++type) {
    jix::RasterImage image(6, 5, jix::RasterFormat::kRgb32);
    image.fill(kBackground);
    JIX_WinDraw3DFrame(&image, type, JIX_WIN_RECT{1, 1, 4, 3});
    for (int y = 0; y < 5; ++y) {
      std::string row;
      for (int x = 0; x < 6; ++x) {
        const std::uint32_t p = image.pixel(x, y);
        row += p == kBackground                                             ? '.'
               : p == ws::system_colour(ws::SystemColour::kButtonShadow)    ? 'S'
               : p == ws::system_colour(ws::SystemColour::kButtonLight)     ? 'L'
               : p == ws::system_colour(ws::SystemColour::kButtonHighlight) ? 'H'
               : p == 0                                                     ? 'K'
                                                                            : '?';
      }
      EXPECT_EQ(row, pictures[type][y]) << "type " << type << " row " << y;
    }
  }
  // Another type draws nothing; a frame over the edge is cut.
  jix::RasterImage image(3, 3, jix::RasterFormat::kRgb32);
  image.fill(kBackground);
  JIX_WinDraw3DFrame(&image, 4, JIX_WIN_RECT{0, 0, 2, 2});
  JIX_WinDraw3DFrame(&image, -1, JIX_WIN_RECT{0, 0, 2, 2});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.pixel(x, y), kBackground);
  // The four lines lie at -2 and 5, all outside the 3 x 3 image, so the drawing must clip them and
  // leave the inside alone.
  JIX_WinDraw3DFrame(&image, 0, JIX_WIN_RECT{-2, -2, 5, 5});
  EXPECT_EQ(image.pixel(1, 1), kBackground);
}

namespace {

// The faces a counting pass over faces matches with pattern, in order.
std::vector<std::string> listed(const char *pattern, const std::vector<const char *> &faces, JIX_LONG *count) {
  // The same record serves two passes over the faces, the first to count and the second to store;
  // a return of 0 from the procedure ends a pass.
  JIX_WIN_FONT_ENUM c{};
  std::strcpy(c.pattern, pattern);
  c.counting = 1;
  for (const char *f : faces)
    if (!JIX_WinFontEnumProc(f, &c)) break;
  *count = c.count;
  // One entry more than counted gives the second pass a real array even when nothing matched. The
  // spare entry stays a zeroed string and is deleted with the others.
  std::vector<JIX_STRING> names(static_cast<size_t>(c.count) + 1, JIX_STRING{});
  c.counting = 0;
  c.names = names.data();
  c.size = c.count;
  // The count doubles as the number of names stored, so it must go back to 0, and only after size
  // has taken the first pass's result.
  c.count = 0;
  for (const char *f : faces)
    if (!JIX_WinFontEnumProc(f, &c)) break;
  std::vector<std::string> out;
  for (JIX_LONG i = 0; i < c.count; ++i) out.emplace_back(names[static_cast<size_t>(i)].s);
  // The names are copied into out before this, because their text is gone afterwards.
  JIX_StrDelete(names.data(), static_cast<JIX_MEMINT>(names.size()));
  return out;
}

}  // namespace

TEST_F(FontNames, ListingPatternsMatchFacesByTheirOwnRules) {
  const std::vector<const char *> faces = {"ARIAL", "Arial Narrow", "marlett",
                                           "Times", "DejaVu Sans",  "dejavu mono"};
  struct Case {
    const char *pattern;
    std::vector<std::string> expected;
  };
  // With a '*', only the part before it matters: "Aria" is not in ARIAL because case counts, and
  // "*xyz" has nothing before the star and so matches like "*". Without one the test runs the
  // other way, the pattern having to begin with the face: "arial bold" begins with ARIAL but not
  // with Arial Narrow. Marlett is left out even when asked for by name.
  const Case cases[] = {
      {"*", {"ARIAL", "Arial Narrow", "Times", "DejaVu Sans", "dejavu mono"}},  // all but Marlett
      {"*xyz", {"ARIAL", "Arial Narrow", "Times", "DejaVu Sans", "dejavu mono"}},
      {"Aria*", {"Arial Narrow"}},  // the part before '*' anywhere, case counting
      {"Sans*", {"DejaVu Sans"}},
      {"arial bold", {"ARIAL"}},  // begins with the whole face, any case
      {"times", {"Times"}},
      {"ari", {}},  // a face longer than the pattern
      {"", {}},     // an empty pattern lists nothing
      {"Marlett", {}},
  };
  for (const Case &c : cases) {
    JIX_LONG count = -1;
    EXPECT_EQ(listed(c.pattern, faces, &count), c.expected) << c.pattern;
    // The counting pass must agree with the names stored, as callers size their array by it.
    EXPECT_EQ(count, static_cast<JIX_LONG>(c.expected.size())) << c.pattern;
  }
  // A pass that neither counts nor stores stops at once.
  JIX_WIN_FONT_ENUM idle{};
  std::strcpy(idle.pattern, "*");
  // Neither counting nor names is set here, so the answer is 0 even though the pattern matches.
  EXPECT_EQ(JIX_WinFontEnumProc("ARIAL", &idle), 0);
  EXPECT_EQ(idle.count, 0);
  // The storing pass takes no more than its array holds.
  JIX_STRING one[1] = {};
  JIX_WIN_FONT_ENUM full{};
  std::strcpy(full.pattern, "*");
  full.names = one;
  full.size = 1;
  EXPECT_EQ(JIX_WinFontEnumProc("A", &full), 1);
  // The second match finds the array of one full: it is refused with 0, and the count stays at 1.
  EXPECT_EQ(JIX_WinFontEnumProc("B", &full), 0);
  EXPECT_EQ(full.count, 1);
  EXPECT_STREQ(one[0].s, "A");
  JIX_StrDelete(one, 1);
}

TEST_F(FontNames, TheDeviceListingUsesThoseRulesOverTheInstalledFaces) {
  run("set_plot, 'metafile'");
  run("device, font='', get_fontnames=names, get_fontnum=n");
  // With no match the number is 0 but names is still defined, holding one empty string.
  EXPECT_EQ(run("print, n, '<' + names + '>'"), "           0<>\n");
  run("device, font='*', get_fontnames=names, get_fontnum=n");
  // The installed faces differ between machines, so only the agreement of the number with the
  // array and its being above 0 are checked.
  EXPECT_EQ(run("print, n eq n_elements(names), n gt 0"), "   1   1\n");
  EXPECT_EQ(run("print, total(strlowcase(names) eq 'marlett')"), "      0.00000\n");
}
