// Format translation: message conventions and the core's printf forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/formats/printf_translate.hpp"
#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"

namespace {

// Translates into a 256-byte buffer; a refused format fails the test with the format's text and
// lets the other cases run.
std::string to_libc(const char *f) {
  char out[256];
  EXPECT_TRUE(jix::translate_to_libc(f, out, sizeof(out))) << f;
  return out;
}

TEST(PrintfTranslate, EveryDirectiveToLibc) {
  // The message form %ld means 32 bits and loses its l, while I64, M and a bare F before d become
  // ll. A doubled l and the l of %lf stay. In \"%%ld\" the two percent signs are taken as a pair,
  // so ld is plain text. %n, %N and a lone percent sign at the end vanish.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"%I64d", "%lld"},
      {"%I64u", "%llu"},
      {"%I64x", "%llx"},
      {"%-12I64d", "%-12lld"},
      {"%ld", "%d"},
      {"%lu", "%u"},
      {"%lx", "%x"},
      {"%08lX", "%08X"},
      {"%lld", "%lld"},
      {"%Md", "%lld"},
      {"%Fd", "%lld"},
      {"%Fs", "%s"},
      {"%5.2f", "%5.2f"},
      {"%lf", "%lf"},
      {"%-*s", "%-*s"},
      {"100%%", "100%%"},
      {"%%ld", "%%ld"},
      {"a%nb", "ab"},
      {"%Nx", "x"},
      {"end%", "end"},
      {"%s: %I64d of %lu", "%s: %lld of %u"},
  };
  for (const Case &c : cases) EXPECT_EQ(to_libc(c.in), c.out) << c.in;
}

TEST(PrintfTranslate, FormatPassesTheRightWidths) {
  char buf[128];
  // 2 to the power 40 needs more than 32 bits, so an argument fetched at the wrong width would
  // show in the text or spoil those after it.
  int64_t big = int64_t{1} << 40;
  int32_t l = -5;
  // Above the largest signed 32-bit value: printed as signed it would come out negative.
  uint32_t ul = 4000000000u;
  int n = jix::format(buf, sizeof(buf), "%ld %lu %I64d %Md %Fs %lx", l, ul, big, -big, "f.dat", int32_t{255});
  EXPECT_STREQ(buf, "-5 4000000000 1099511627776 -1099511627776 f.dat ff");
  EXPECT_EQ(n, static_cast<int>(std::string(buf).size()));
  // The result is cut but terminated; the return is the full length.
  EXPECT_EQ(jix::format(buf, 4, "%s", "abcdef"), 6);
  // Size 4 leaves room for three characters and the terminator.
  EXPECT_STREQ(buf, "abc");
}

// A leading %N becomes the name and a colon, or nothing when there is no name. The prefix flag
// tells only that the format began with %N, so it is true even when no name is printed; a %N
// further in is dropped and leaves it false.
TEST(PrintfTranslate, MessageFormatNamePrefix) {
  char out[128];
  jix::FormatXlateInfo info;
  struct Case {
    const char *fmt;
    int options;
    const char *name;
    const char *out;
    bool prefix;
  } cases[] = {
      {"%NValue of %s.", 0, "PLOT", "PLOT: Value of %s.", true},
      {"%NValue of %s.", 0, nullptr, "Value of %s.", true},
      {"%NValue of %s.", jix::kXlateNameFromArg, "PLOT", "%s: Value of %s.", true},
      {"%NValue of %s.", jix::kXlateNoName, "PLOT", "Value of %s.", true},
      {"%NX", 0, "A%B", "A%%B: X", true},  // a name prints as itself
      {"Value%N of", 0, "PLOT", "Value of", false},
      {"%NAt %Md, %Fd.%Fs", 0, "", "At %I64d, %I64d.%s", true},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(jix::translate_message_format(c.fmt, out, sizeof(out), c.options, c.name, &info, MSG_RET));
    EXPECT_STREQ(out, c.out) << c.fmt;
    // One info serves all the cases, so the false expected after several true ones also shows that
    // each call sets the flag anew.
    EXPECT_EQ(info.name_prefix, c.prefix) << c.fmt;
  }
  ASSERT_TRUE(jix::translate_message_format("%d %Fs %s %Fs", out, sizeof(out), 0, nullptr, &info, MSG_RET));
  // Bit k stands for conversion k, counted from 0. The %Fs conversions are numbers 1 and 3, giving
  // 2 + 8, binary 1010.
  EXPECT_EQ(info.file_args, 0b1010u);
  EXPECT_EQ(info.n_conversions, 4);
}

TEST(PrintfTranslate, BufferTooShortReportsInternalError) {
  jix::thread_assert_main();
  char out[8];
  jix::FormatXlateInfo info;
  // The text has 18 characters and the buffer 8 bytes. The call fails and leaves an empty string,
  // not a cut one.
  EXPECT_FALSE(jix::translate_message_format("a long format text", out, sizeof(out), 0, nullptr, &info, MSG_RET));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(jix::error_state().fields.code, JIX_M_INTERR);
  EXPECT_STREQ(jix::error_state().fields.msg.s,
               "Internal error: format buffer too short in JIX_SFilePrintfTranslateFormat().");
  // MSG_SUPPRESS reports nothing.
  jix::error_state().fields.code = 0;
  EXPECT_FALSE(
      jix::translate_message_format("a long format text", out, sizeof(out), 0, nullptr, &info, MSG_SUPPRESS));
  // The code was set to 0 just before the call, so this cannot pass on a value left from the
  // report above.
  EXPECT_EQ(jix::error_state().fields.code, 0);
  // format_v: a format too long for its translation buffer.
  std::string huge(5000, 'x');
  char buf[16];
  // Here the format itself is too long, which gives -1 and an empty result. A result too long for
  // its buffer is only cut, as the \"abcdef\" case shows.
  EXPECT_EQ(jix::format(buf, sizeof(buf), huge.c_str()), -1);
  EXPECT_STREQ(buf, "");
}

}  // namespace
