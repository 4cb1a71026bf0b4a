/*
 * Exercises the formatted output path of the streams: a format is translated to what the C
 * library's formatter takes, the result is written to a stream with a bounded buffer, and
 * backslash escapes are resolved separately. The growing buffers behind formatted I/O are tested
 * on local instances and then on the two process-wide ones. Formats that include a routine name
 * depend on a global current routine, which has to be set before the translation and cleared
 * afterwards.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "files/streams/io_buf.hpp"
#include "files/streams/sfile_printf.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

// ---- Translation --------------------------------------------------------------

TEST(SFilePrintfTranslate, DirectivesByFlags) {
  struct Case {
    const char *format;
    int flags;
    const char *want;
    // Tells whether the result starts with a name. It is false for JIX_SFILE_XLATE_NO_NAME,
    // although that format contains %N too.
    bool prefix;
  };
  // %N becomes a %s for the caller to fill, nothing, or the current routine's name, depending on
  // the flags. The 64-bit forms come out as %I64d and %I64u, but as plain %d and %u in the quoted
  // form, which also puts a backslash before each quote.
  const Case cases[] = {
      {"%NCount %d", JIX_SFILE_XLATE_NAME_ARG, "%s: Count %d", true},
      {"%NCount %d", JIX_SFILE_XLATE_NO_NAME, "Count %d", false},
      {"%NCount %d", 0, "PRINTF: Count %d", true},
      {"at %Fd in %Fs, %Mu bytes", 0, "at %I64d in %s, %I64u bytes", false},
      {"at %Fd, %Mu \"q\" 'x'", JIX_SFILE_XLATE_QUOTED, "(%\"at %d, %u \\\"q\\\" \\'x\\'\")", false},
      // The line end is the platform's: LF here.
      {"a\nb\n", JIX_SFILE_XLATE_CRLF | JIX_SFILE_XLATE_LINE_END, "a\nb\n\n", false},
      {"line", JIX_SFILE_XLATE_LINE_END, "line\n", false},
      {"%5.2f%%", 0, "%5.2f%%", false},
  };
  // With flags 0 the name comes from this routine, giving "PRINTF: Count %d".
  JIX_SYSFUN_DEF2 routine{};  // the routine that %N names
  routine.name = const_cast<char *>("PRINTF");
  jix::set_current_sysrtn(&routine);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    char out[128];
    // Starts at a value that is neither answer, so a call that left it alone would fail the
    // comparison.
    int prefix = -1;
    ASSERT_EQ(JIX_SFilePrintfTranslateFormat(nullptr, c.format, out, sizeof out, c.flags, &prefix, nullptr, 0, 0,
                                             MSG_LONGJMP, nullptr),
              1);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(prefix, c.prefix ? 1 : 0);
  }
  // The routine is a local variable; left in place, the global would point at a dead object once
  // the test returns.
  jix::set_current_sysrtn(nullptr);
}

TEST(SFilePrintfTranslate, MarksAndTooSmallBuffer) {
  // Left uninitialised on purpose of the check below: the fourth byte has no directive in this
  // format, so its 0 must have been stored by the call.
  UCHAR marks[4];
  char out[64];
  ASSERT_EQ(JIX_SFilePrintfTranslateFormat(nullptr, "%N%d %Fs", out, sizeof out, JIX_SFILE_XLATE_NAME_ARG, nullptr,
                                           marks, 4, 0, MSG_LONGJMP, nullptr),
            1);
  // One mark for each directive of the result, in order: 1 where a name string is expected, 0 for
  // ordinary values.
  EXPECT_EQ(marks[0], 1);  // the name
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 1);  // the file name
  EXPECT_EQ(marks[3], 0);
  // Thirteen characters and a NUL cannot fit in 6 bytes. The translation raises an internal error
  // instead of cutting the format, since a cut could fall inside a directive.
  char tiny[6];
  EXPECT_EQ(jixtest::raised_code([&] {
              JIX_SFilePrintfTranslateFormat(nullptr, "a long format", tiny, sizeof tiny, 0, nullptr, nullptr, 0, 0,
                                             MSG_LONGJMP, nullptr);
            }),
            JIX_M_INTERR);
}

// ---- Printing to a stream ------------------------------------------------------------

std::string file_text(const std::string &path) {
  // Binary mode, so that line ends are compared as the bytes on disk.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SFilePrintf, WritesFormattedLinesWithTheLineEndAndRefusesOverruns) {
  std::string path = ::testing::TempDir() + "jix_printf_" + std::to_string(getpid());
  JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, 0, 0,
                               nullptr, MSG_LONGJMP, nullptr);
  ASSERT_NE(s, nullptr);
  // Two to the power 40 has 13 digits, so the count is 13 + 1 + 2 + 1 + 1 + 1 = 19, line end
  // included. The shift is done in JIX_FILEINT because it would overflow an int.
  EXPECT_EQ(JIX_SFilePrintf(s, "%Fd|%ld|%s\n", MSG_LONGJMP, nullptr, JIX_FILEINT{1} << 40, JIX_LONG{-7}, "x"), 19);
  // Longer than the formatting buffer. The text is refused as a whole: the file holds just the
  // first line at the end.
  std::string big(3000, 'b');
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFilePrintf(s, "%s", MSG_LONGJMP, nullptr, big.c_str()); }),
            JIX_M_INTERR);
  JIX_ERRSTATE es{};
  // The same overrun without a raise: -1 is returned and the text goes to the caller's error
  // state.
  EXPECT_EQ(JIX_SFilePrintf(s, "%s", MSG_SUPPRESS, &es, big.c_str()), -1);
  EXPECT_NE(std::string(es.msg).find("buffer overrun in JIX_SFilePrintf() detected"), std::string::npos);
  JIX_SFileClose(s, 0, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(file_text(path), "1099511627776|-7|x\n");
}

// ---- Escapes ------------------------------------------------------------------------------

TEST(SFileUnescape, BackslashEscapesAndPercent) {
  struct Case {
    const char *src;
    int percent;
    const char *want;
  };
  // An octal escape takes three digits at most, so \0123 is byte 012, a line feed, followed by the
  // character 3. An unknown letter such as \q stands for itself, and %% shrinks to % only when the
  // percent argument is set.
  const Case cases[] = {
      {"a\\tb", 0, "a\tb"}, {"\\101\\x41", 0, "AA"}, {"\\x", 0, ""},    {"\\\\", 0, "\\"},
      {"\\q", 0, "q"},      {"%%d", 1, "%d"},        {"%%d", 0, "%%d"}, {"\\N\\R\\V", 0, "\n\r\v"},
      {"\\0123", 0, "\n3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.src);
    char dst[32];
    const char *src_end = nullptr;
    char *dst_end = nullptr;
    JIX_SFileUnescapeFormat(c.src, dst, c.percent, sizeof dst, &src_end, &dst_end);
    // \x without digits yields a single NUL byte, which a C string in the table cannot express, so
    // it is built here.
    std::string want = std::string(c.src) == "\\x" ? std::string(1, '\0') : std::string(c.want);
    // Compared by length, since the result may contain a NUL.
    EXPECT_EQ(std::string(dst, static_cast<size_t>(dst_end - dst)), want);
    EXPECT_EQ(*src_end, '\0');
  }
  char dst[4];
  char *dst_end = nullptr;
  const char *src_end = nullptr;
  // The limit of 3 stops the output early, and src_end then points at the first character not yet
  // taken, so a caller can go on from "def".
  JIX_SFileUnescapeFormat("abcdef", dst, 0, 3, &src_end, &dst_end);
  EXPECT_EQ(dst_end - dst, 3);
  EXPECT_STREQ(src_end, "def");
}

// ---- The I/O buffers --------------------------------------------------------------------------

TEST(IOBuffer, GrowsByDoublingAndKeepsOffsets) {
  struct Case {
    JIX_MEMINT need, size;
  };
  // Sizes double from 32768 until the need fits: 40000 takes one step to 65536, 200000 takes three
  // to 262144. A need of 0 still doubles once.
  for (const Case &c : {Case{40000, 65536}, Case{200000, 262144}, Case{0, 65536}}) {
    SCOPED_TRACE(c.need);
    JIX_IO_BUFFER b{};
    ASSERT_TRUE(JIX_IOBufSetSize(&b, 32768, "test", MSG_LONGJMP, nullptr));
    std::strcpy(b.base, "kept");
    b.cursor = b.base + 2;
    // Growing may move the block, so pointers into it have to be rebased. The cursor must still be
    // 2 bytes in and the extra pointer 3, measured from the new base.
    char *extra = b.base + 3;
    ASSERT_TRUE(JIX_IOBufGrow(&b, c.need, 1, &extra, "test", MSG_LONGJMP, nullptr));
    EXPECT_EQ(b.size, c.size);
    EXPECT_EQ(b.limit, b.base + c.size);
    EXPECT_STREQ(b.base, "kept");
    EXPECT_EQ(b.cursor, b.base + 2);
    EXPECT_EQ(extra, b.base + 3);
    JIX_MemFreeMSG_INFO(b.base, "test");
  }
  JIX_IO_BUFFER b{};
  ASSERT_TRUE(JIX_IOBufSetSize(&b, 16, "test", MSG_LONGJMP, nullptr));
  // 3 << 30 is 3221225472 bytes, which is refused. The old block of 16 must survive the error,
  // because it is still freed below.
  EXPECT_EQ(jixtest::raised_code(
                [&] { JIX_IOBufGrow(&b, JIX_MEMINT{3} << 30, 0, nullptr, "test", MSG_LONGJMP, nullptr); }),
            JIX_M_IO_BUFTOOBIG);
  EXPECT_EQ(b.size, 16);
  JIX_MemFreeMSG_INFO(b.base, "test");
}

TEST(IOBuffer, GrowingAnEmptyBufferWithoutKeepingFreesNothing) {
  // No block exists yet, so there are no contents to keep and nothing to free; the first growth
  // allocates the start size.
  JIX_IO_BUFFER b{};
  ASSERT_TRUE(JIX_IOBufGrow(&b, 100, 0, nullptr, "test", MSG_LONGJMP, nullptr));
  EXPECT_EQ(b.size, jix::kIOScratchStartSize);
  EXPECT_NE(b.base, nullptr);
  JIX_MemFreeMSG_INFO(b.base, "test");
}

TEST(IOBuffer, ResetGivesTheStartSizesBack) {
  JIX_IOBufInit();
  EXPECT_EQ(jix::io_buffer().size, jix::kIOBufStartSize);
  EXPECT_EQ(jix::io_scratch_buffer().size, jix::kIOScratchStartSize);
  // The process-wide buffer is enlarged first so that the reset has something to undo; 100000
  // rounds up to 131072.
  ASSERT_TRUE(JIX_IOBufGrow(&jix::io_buffer(), 100000, 0, nullptr, "test", MSG_LONGJMP, nullptr));
  EXPECT_EQ(jix::io_buffer().size, 131072);
  jixtest::Call call("IOBUF_RESET");
  call.pro(jix::iobuf_reset);
  EXPECT_EQ(jix::io_buffer().size, jix::kIOBufStartSize);
  EXPECT_EQ(jix::io_buffer().length, 0);
}

}  // namespace
