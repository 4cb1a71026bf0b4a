// Device-independent pictures: header sizes, colour tables, pixel rows
// bottom first, and printing without a default destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/statements.hpp"
#include "windows/print/w_print.hpp"

namespace {

// Follows a device-independent bitmap from header to printer. JIX_WinDibHeaderInit fills a header,
// and the colour count and pixel address are derived from it. win_dib_from_rgb and win_dib_to_rgb
// convert between 0xRRGGBB values, top row first, and one buffer holding header, table and pixels.
// The print test hands such a buffer to JIX_WinPrintDib.
TEST(WinDib, HeadersPadRowsAndCountTheirColours) {
  struct Case {
    int width, height, bits_wanted, bits, image_size, colours;
  } cases[] = {
      {640, 480, 24, 24, 640 * 3 * 480, 0},
      {640, 480, 32, 24, 640 * 3 * 480, 0},
      {10, 3, 1, 1, 4 * 3, 2},
      {33, 2, 1, 1, 8 * 2, 2},
      {9, 1, 3, 4, 8, 16},
      {5, 2, 8, 8, 8 * 2, 256},
      {1, 1, 0, 1, 4, 2},
  };
  for (const Case &c : cases) {
    JIX_WIN_DIB_HEADER h;
    // Filled with junk so that the zero checks below fail if the call leaves a field unset.
    std::memset(&h, 0x5a, sizeof h);
    JIX_WinDibHeaderInit(&h, c.width, c.height, c.bits_wanted);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.planes, 1);
    // A depth of 3 becomes 4, 0 becomes 1 and 32 becomes 24.
    EXPECT_EQ(h.bit_count, c.bits) << c.width << "x" << c.height << "@" << c.bits_wanted;
    // Rows are padded to 4 bytes: 33 pixels of 1 bit take 5 bytes, stored as 8.
    EXPECT_EQ(h.image_size, static_cast<unsigned>(c.image_size)) << c.width << "x" << c.height;
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.colours_used, 0u);
    EXPECT_EQ(JIX_WinDibColorCount(&h), c.colours);
    EXPECT_EQ(JIX_WinDibBits(&h) - reinterpret_cast<std::uint8_t *>(&h), 40 + 4 * c.colours);
  }
  JIX_WIN_DIB_HEADER h;
  JIX_WinDibHeaderInit(&h, 4, 4, 8);
  // A count in the header overrides the 256 that 8 bits imply.
  h.colours_used = 5;
  EXPECT_EQ(JIX_WinDibColorCount(&h), 5);
}

TEST(WinDib, RowsAreStoredBottomFirstAndReadBack) {
  // 3 x 2: a padded row of 9 + 3 bytes.
  const std::vector<std::uint32_t> rgb = {0x112233, 0x445566, 0x778899, 0xaabbcc, 0xddeeff, 0x010203};
  std::vector<std::uint8_t> dib = jix::win_dib_from_rgb(rgb.data(), 3, 2);
  ASSERT_EQ(dib.size(), 40u + 24u);
  // The first row stored is the bottom one, blue first.
  EXPECT_EQ(dib[40], 0xcc);
  EXPECT_EQ(dib[41], 0xbb);
  EXPECT_EQ(dib[42], 0xaa);
  // The second stored row is the top one; its first pixel is 0x112233.
  EXPECT_EQ(dib[40 + 12], 0x33);
  EXPECT_EQ(jix::win_dib_to_rgb(reinterpret_cast<JIX_WIN_DIB_HEADER *>(dib.data())), rgb);

  // A 1-bit picture through its two-colour table.
  JIX_WIN_DIB_HEADER h;
  JIX_WinDibHeaderInit(&h, 3, 2, 1);
  std::vector<std::uint8_t> mono(40 + 8 + h.image_size);
  std::memcpy(mono.data(), &h, sizeof h);
  const std::uint8_t table[] = {0, 0, 0, 0, 0xff, 0x80, 0x00, 0};  // black, then 0x0080ff
  std::memcpy(mono.data() + 40, table, sizeof table);
  // The highest bit is the leftmost pixel.
  mono[48] = 0xa0;  // bottom row: 1 0 1
  mono[52] = 0x40;  // top row: 0 1 0
  EXPECT_EQ(jix::win_dib_to_rgb(reinterpret_cast<JIX_WIN_DIB_HEADER *>(mono.data())),
            (std::vector<std::uint32_t>{0, 0x0080ff, 0, 0x0080ff, 0, 0x0080ff}));
  // Only h changes, not the copy in mono; a compressed picture gives no pixels.
  h.compression = 1;
  EXPECT_TRUE(jix::win_dib_to_rgb(&h).empty());
}

class WinDibPrint : public jixtest::StatementTest {};

TEST_F(WinDibPrint, WithoutADefaultDestinationNothingIsPrintedOrReported) {
  // Keeps a printer set up on the machine out of the test.
  setenv("CUPS_SERVER", "/nonexistent/jix-no-server.sock", 1);
  const std::vector<std::uint32_t> rgb(640 * 480, 0x808080);
  std::vector<std::uint8_t> dib = jix::win_dib_from_rgb(rgb.data(), 640, 480);
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(JIX_WinPrintDib(reinterpret_cast<JIX_WIN_DIB_HEADER *>(dib.data())), 0);
  EXPECT_EQ(JIX_WinPrintDib(nullptr), 0);
  EXPECT_EQ(jix::error_state_code(), 0);
}

}  // namespace
