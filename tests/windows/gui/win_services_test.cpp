// The GUI layer's services on the headless window system: the modifier
// query, cursors from rows, the clipboard copy of a window, raw printing
// without a printer, the limits of font names and the "no widget" answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/gui/win_msgloop.hpp"
#include "support/call.hpp"
#include "dgdevices/window/gr_win.hpp"
#include "dgdevices/fonts/win_fonts.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinServices);

class WinServices : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    run("set_plot, 'WIN'");
  }
  void TearDown() override { JIX_WINResetSession(); }
};

// The code a call raised with MSG_LONGJMP, 0 when it returned.
template <class F> int raised(F f) {
  JIX_MessageResetSysvErrorState();
  return jixtest::raised_code(f);
}

}  // namespace

TEST_F(WinServices, ModifierStateTakesShiftAndControlFromTheMessageTheRestFromNow) {
  struct Case {
    unsigned message_state, held;
    bool caps;
    int bits;
  };
  const Case cases[] = {{0, 0, false, 0},
                        {ws::kStateShift, 0, false, 1},
                        {ws::kStateControl | ws::kStateLeft, 0, false, 2},
                        {0, ws::kStateShift | ws::kStateControl, false, 0},  // held now: not from the message
                        {0, ws::kStateAlt, true, 12},
                        {ws::kStateShift | ws::kStateControl, ws::kStateAlt, true, 15}};
  for (const Case &c : cases) {
    hl::set_held(c.held);
    hl::set_caps_lock(c.caps);
    EXPECT_EQ(JIX_WinModifierState(c.message_state), c.bits) << c.message_state << " " << c.held;
  }
  hl::set_held(0);
  hl::set_caps_lock(false);
}

TEST_F(WinServices, CursorFromRowsUsesTheImageAsMaskAndLimitsTheHotSpot) {
  int16_t image[16] = {};
  image[0] = static_cast<int16_t>(0x8001);
  const ws::CursorId c = JIX_WinCreateCursor(image, nullptr, 40, -2);
  ASSERT_NE(c, 0u);
  std::vector<std::uint8_t> and_plane, xor_plane;
  int width = 0, height = 0, hx = -1, hy = -1;
  ASSERT_TRUE(hl::cursor_planes(c, &and_plane, &xor_plane, &width, &height, &hx, &hy));
  // Row 0 of the image is row 8 of the 32 x 32 cursor, columns 8 and 23
  // black, the rest transparent.
  EXPECT_EQ(and_plane[8 * 4 + 1], 0x7f);
  EXPECT_EQ(and_plane[8 * 4 + 2], 0xfe);
  EXPECT_EQ(xor_plane[8 * 4 + 1], 0);
  EXPECT_EQ(hx, 23);  // (15, 0) in the image
  EXPECT_EQ(hy, 23);
  std::uint16_t rows[16], mask[16];
  std::string shape;
  EXPECT_EQ(ws::standard_cursor(32649) != 0, true);
  ASSERT_TRUE(hl::cursor_rows(ws::standard_cursor(32649), rows, mask, &hx, &hy, &shape));
  EXPECT_EQ(shape, "hand");
  ASSERT_TRUE(hl::cursor_rows(ws::standard_cursor(1), rows, mask, &hx, &hy, &shape));
  EXPECT_EQ(shape, "arrow");
  JIX_WinSetBusyCursor(1);
  EXPECT_TRUE(ws::busy_cursor());
  JIX_WinSetBusyCursor(0);
  EXPECT_FALSE(ws::busy_cursor());
}

TEST_F(WinServices, ControlCCopiesTheWindowsPictureToTheClipboard) {
  ASSERT_EQ(code_of("window, 0, xsize=30, ysize=20, retain=2"), 0);
  run("tv, bindgen(30, 20) * 7b, true=0");
  jix::win_show_drawings();
  JIX_WIN_WINDOW *w = JIX_WINWindowFind(0, 0);
  ASSERT_NE(w, nullptr);
  JIX_WinExportGraphicsWindow(0, 0);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> clip = hl::clipboard_pixels(&width, &height);
  std::vector<std::uint32_t> shown;
  int sw = 0, sh = 0;
  ASSERT_TRUE(hl::presented_image(w->hwnd, &shown, &sw, &sh));
  ASSERT_EQ(width, sw);
  ASSERT_EQ(height, sh);
  EXPECT_EQ(clip, shown);
  // Indices that are no WIN window are ignored.
  JIX_WinExportGraphicsWindow(9, 0);
  EXPECT_EQ(hl::clipboard_pixels(&width, &height), clip);
}

TEST_F(WinServices, RawPrintingWithoutAPrinterGives635) {
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  EXPECT_EQ(JIX_WinGetDefaultPrinterDC(), nullptr);
  EXPECT_EQ(raised([] { JIX_WinPrintFileRaw("/dev/null"); }), JIX_M_WIN_NOPRINTER);
}

TEST_F(WinServices, FontNamesBeyondTheLimitsGive629) {
  const std::string face49(49, 'a'), face50(50, 'a');
  EXPECT_EQ(raised([&] { JIX_WinCreateFontFromName(face49.c_str()); }), 0);
  EXPECT_EQ(raised([&] { JIX_WinCreateFontFromName(face50.c_str()); }), JIX_M_MSWIN_ERR);
  EXPECT_EQ(raised([] { JIX_WinCreateFontFromName("DejaVu Sans*bold*12345678901*20"); }), 0);
  EXPECT_EQ(raised([] { JIX_WinCreateFontFromName("DejaVu Sans*bold*123456789012*20"); }), JIX_M_MSWIN_ERR);
  EXPECT_NE(JIX_WinCreateFontFromName("DejaVu Sans Mono*bold*20"), nullptr);
}

TEST_F(WinServices, WindowsWithoutWidgetsAnswerNoWidget) {
  ws::Message m;
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, 5), nullptr);
  EXPECT_EQ(JIX_WinWidgetFromWindow(1), nullptr);
  EXPECT_EQ(JIX_igWindowMouseEvent(1, m), 0);
  EXPECT_EQ(JIX_igWindowClearEventState(nullptr), 0);
  EXPECT_EQ(JIX_WinGetGraphicsParentWindow(), ws::kNoWindow);
  EXPECT_EQ(JIX_WinPropGetLinkedWindow(1), ws::kNoWindow);
}
