/*
 * Tests the stream layer beneath the units against real files, pipes, FIFOs and loopback sockets.
 * Bytes pass through one buffer that holds either unread input or unwritten output, so most tests
 * compare three things: the logical position, the count in the buffer and what has reached the
 * disk. Small buffer sizes force refills and flushes at chosen places. Helpers open with raising
 * errors, and tests that expect a failure catch its code or ask for a quiet return. Peers that
 * could block, such as a FIFO writer or a socket server, run on threads that are joined before the
 * test ends.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/streams/io_buf.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

constexpr int R = JIX_FILE_ACCESS_R, W = JIX_FILE_ACCESS_W, NEW = JIX_FILE_ACCESS_NEW, APP = JIX_FILE_ACCESS_APPEND;

// Holds the process id so that parallel runs do not share files. Tests reuse a leaf name within
// themselves, so they recreate or unlink the file between cases.
std::string temp_path(const char *leaf) {
  return ::testing::TempDir() + "jix_sfile_" + std::to_string(getpid()) + "_" + leaf;
}

// Reads through a handle of its own, so it sees just what the stream has passed to the system, not
// what waits in its buffer.
std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller opens it.
void put_file(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Gives -1 for a missing file, so that "not there" differs from "there but empty".
off_t disk_size(const std::string &path) {
  struct stat sb {};
  return stat(path.c_str(), &sb) == 0 ? sb.st_size : -1;
}

// Opens without a unit number. A failed open raises, so callers use the pointer without checking
// it.
JIX_SFILE *open_stream(const std::string &path, int mode, int flags = 0, JIX_FILEINT bufsize = 0) {
  return JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), mode, flags, bufsize, 0, nullptr, MSG_LONGJMP, nullptr);
}

void close_stream(JIX_SFILE *s) { JIX_SFileClose(s, 1, nullptr, MSG_LONGJMP, nullptr); }

// Returns what was read, which may be less than asked for: the string is cut to the count that
// came back.
std::string read_n(JIX_SFILE *s, JIX_MEMINT n) {
  std::string out(static_cast<size_t>(n), '\0');
  JIX_MEMINT got = JIX_SFileRead(out.data(), 1, n, s, MSG_LONGJMP, nullptr);
  out.resize(static_cast<size_t>(got));
  return out;
}

// A fatal assertion leaves just this helper; the calling test is marked as failed but goes on.
void write_text(JIX_SFILE *s, const std::string &t) {
  ASSERT_EQ(JIX_SFileWrite(t.data(), 1, static_cast<JIX_MEMINT>(t.size()), s, MSG_LONGJMP, nullptr),
            static_cast<JIX_MEMINT>(t.size()));
}

// ---- The buffer -------------------------------------------------------------

TEST(SFileBuffer, LargeWritesBypassAndSmallOnesFillTheBuffer) {
  std::string path = temp_path("big");
  // The buffer is given as 8192 so that the 10000-byte writes below exceed it.
  JIX_SFILE *s = open_stream(path, W | NEW, 0, 8192);
  write_text(s, std::string(10000, 'a'));  // empty buffer: written directly
  EXPECT_EQ(disk_size(path), 10000);
  EXPECT_EQ(JIX_SFileBufferedCount(s, MSG_LONGJMP, nullptr), 0);
  close_stream(s);

  s = open_stream(path, W | NEW, 0, 8192);
  write_text(s, std::string(100, 'b'));
  // The 100 bytes fit in the buffer, so the file exists but is still empty.
  EXPECT_EQ(disk_size(path), 0);
  write_text(s, std::string(10000, 'c'));  // 8092 complete the buffer, 1908 stay
  EXPECT_EQ(disk_size(path), 8192);
  EXPECT_EQ(JIX_SFileBufferedCount(s, MSG_LONGJMP, nullptr), 1908);
  // The position counts both parts: 8192 bytes on disk and 1908 waiting make 10100.
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 10100);
  close_stream(s);
  // Checks the order too: the bytes waiting first must not be overtaken by the large write after
  // them.
  std::string got = contents(path);
  EXPECT_EQ(got, std::string(100, 'b') + std::string(10000, 'c'));
}

TEST(SFileBuffer, UnbufferedStreamWritesDirectly) {
  std::string path = temp_path("unbuf");
  JIX_SFILE *s = open_stream(path, W | NEW, 0, JIX_SFILE_BUF_UNBUFFERED);
  write_text(s, "xyz");
  // Without a buffer the three bytes are on disk before any flush or close.
  EXPECT_EQ(disk_size(path), 3);
  close_stream(s);
  put_file(path, "pq");
  s = open_stream(path, R, 0, JIX_SFILE_BUF_UNBUFFERED);
  EXPECT_EQ(read_n(s, 1), "p");
  // Nothing was read ahead, so the second byte has to come from the file at offset 1.
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(read_n(s, 1), "q");
  close_stream(s);
}

TEST(SFileBuffer, DirectionChangesKeepTheLogicalPosition) {
  // Both the system kind with its own buffer and the C library kind must give the same result.
  for (int flags : {0, JIX_FILE_F_STDIO}) {
    SCOPED_TRACE(flags);
    std::string path = temp_path("rw");
    put_file(path, "abcdef");
    JIX_SFILE *s = open_stream(path, R | W, flags);
    // Six bytes fit in one fill, so the descriptor is likely ahead of the two bytes consumed. A
    // write that used the descriptor's place would land after "f" and not at 2.
    EXPECT_EQ(read_n(s, 2), "ab");
    write_text(s, "XY");  // the read-ahead is dropped: the write lands at 2
    EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 4);
    EXPECT_EQ(read_n(s, 2), "ef");  // pending output is written first
    close_stream(s);
    EXPECT_EQ(contents(path), "abXYef");
  }
}

TEST(SFileBuffer, SeeksWithinUnreadInputMoveOnlyTheCursor) {
  std::string path = temp_path("seek");
  put_file(path, "0123456789");
  JIX_SFILE *s = open_stream(path, R);
  EXPECT_EQ(read_n(s, 1), "0");
  EXPECT_EQ(JIX_SFileSeek(s, 4, 0, MSG_LONGJMP, nullptr), 4);
  EXPECT_EQ(JIX_SFileBufferedCount(s, MSG_LONGJMP, nullptr), 6);  // still the first fill
  EXPECT_EQ(read_n(s, 1), "4");
  // Relative to the logical position: after reading "4" the stream stands at 5, so 5 + 2 is 7.
  EXPECT_EQ(JIX_SFileSeek(s, 2, 1, MSG_LONGJMP, nullptr), 7);
  EXPECT_EQ(read_n(s, 1), "7");
  EXPECT_EQ(JIX_SFileSeek(s, 1, 0, MSG_LONGJMP, nullptr), 1);  // backward: the buffer is dropped
  EXPECT_EQ(JIX_SFileBufferedCount(s, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(read_n(s, 2), "12");
  // Relative to the end: 10 - 2 is 8.
  EXPECT_EQ(JIX_SFileSeek(s, -2, 2, MSG_LONGJMP, nullptr), 8);
  EXPECT_EQ(read_n(s, 2), "89");
  close_stream(s);
}

TEST(SFileBuffer, NegativeSeekAndEndOfFileAreReported) {
  std::string path = temp_path("eof");
  put_file(path, "ab");
  JIX_SFILE *s = open_stream(path, R);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileSeek(s, -1, 0, MSG_LONGJMP, nullptr); }), JIX_M_FILE_NEGPOINT);
  // The answer looks ahead: it is 1 as soon as the last byte has been consumed, without a failed
  // read first, unlike feof in the C library.
  EXPECT_EQ(JIX_SFileEOF(s, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(read_n(s, 2), "ab");
  EXPECT_EQ(JIX_SFileEOF(s, MSG_LONGJMP, nullptr), 1);
  char c;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileRead(&c, 1, 1, s, MSG_LONGJMP, nullptr); }), JIX_M_FILE_EOF);
  JIX_ERRSTATE es{};
  // Asked quietly, the same read returns 0 bytes and puts the code and text into the caller's
  // error state.
  EXPECT_EQ(JIX_SFileRead(&c, 1, 1, s, MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.global_code, JIX_M_FILE_EOF);
  EXPECT_NE(std::string(es.msg).find("End of file encountered."), std::string::npos);
  close_stream(s);
}

// ---- The descriptor's offset, kept by the stream ----------------------------

// The stream keeps its descriptor's offset rather than asking for it: every
// way the stream moves it, and a descriptor handed out and moved by its
// holder, leave the position the stream reports right.
TEST(SFilePosition, KeptOffsetFollowsEveryMove) {
  std::string path = temp_path("kept");
  put_file(path, "0123456789");
  // A buffer of 4 keeps the descriptor's offset and the logical position apart, which is what the
  // kept offset must account for.
  JIX_SFILE *s = open_stream(path, R | W, 0, 4);
  EXPECT_EQ(read_n(s, 1), "0");  // a fill of 4: the descriptor stands at 4
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_SFileSeek(s, 3, 0, MSG_LONGJMP, nullptr), 3);  // within the buffer
  // The "3" is the last byte of the first fill; the next fill brings 4 to 7 and leaves the
  // descriptor at 8. With "6" and "7" unread the position is 8 - 2 = 6.
  EXPECT_EQ(read_n(s, 3), "345");
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 6);
  // The output goes to offsets 6 and 7, over the two bytes that were read ahead.
  write_text(s, "AB");  // the read-ahead dropped, the output waiting
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 8);
  // The waiting "AB" has to be written before the move, or it would end up at the new place. From
  // the end, 10 - 1 is 9.
  EXPECT_EQ(JIX_SFileSeek(s, -1, 2, MSG_LONGJMP, nullptr), 9);
  EXPECT_EQ(read_n(s, 1), "9");
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 10);
  // Whoever is given the descriptor may move it.
  JIX_PTRINT fd = -1;
  // After the descriptor is handed out, the kept offset can no longer be relied on: the lseek
  // below moves the file behind the stream's back, and the next position must be 2, not 10.
  ASSERT_EQ(JIX_SFileGetHandle(s, 2, &fd, nullptr), 1);
  ASSERT_EQ(lseek(static_cast<int>(fd), 2, SEEK_SET), 2);
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 2);
  EXPECT_EQ(read_n(s, 2), "23");
  close_stream(s);
  // Just the two bytes at 6 and 7 differ from the original.
  EXPECT_EQ(contents(path), "012345AB89");

  // Appending starts at the end.
  s = open_stream(path, W | NEW | APP);
  // Here NEW together with append keeps the existing ten bytes, and the position counts from the
  // start of the file.
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 10);
  write_text(s, "xyz");
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 13);
  close_stream(s);
  EXPECT_EQ(contents(path), "012345AB89xyz");
  unlink(path.c_str());
}

// Bytes written at an offset behind the stream (a record's header filled in
// after its body): over the waiting output, over what was written before,
// across the two, the stream's position and later output left as they were.
TEST(SFileWriteAt, FillsInWaitingOutputOrTheFileAndLeavesTheStreamWhereItIs) {
  struct Case {
    const char *what;
    // An absolute offset in the file, not one relative to the buffer.
    JIX_FILEINT at;
    const char *bytes;
    // A std::string and not a C string, because one expected file contains a NUL byte.
    std::string file;
  };
  // "abcdefghij" written with a buffer of 4: "abcdefgh" in the file, "ij"
  // waiting at 8.
  const Case cases[] = {
      {"in the waiting output", 8, "IJ", "abcdefghIJ--"},
      {"in the file", 1, "BCD", "aBCDefghij--"},
      {"across the two", 7, "HI", "abcdefgHIj--"},
      {"beyond the end", 13, "z", std::string("abcdefghij--\0z", 14)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = temp_path("write_at");
    JIX_SFILE *s = open_stream(path, W | NEW, 0, 4);
    write_text(s, "abcdefghij");
    EXPECT_EQ(
        jix::sfile_write_at(s, c.at, c.bytes, static_cast<JIX_MEMINT>(std::strlen(c.bytes)), MSG_LONGJMP, nullptr),
        1);
    // The position is still 10, so the "--" that follows goes after "j" and not after the patched
    // bytes.
    EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 10);
    write_text(s, "--");
    close_stream(s);
    EXPECT_EQ(contents(path), c.file);
    unlink(path.c_str());
  }
}

TEST(SFileWriteAt, RefusedWhereTheStreamKeepsNoOffset) {
  std::string path = temp_path("write_at_kinds");
  put_file(path, "0123");
  // For this kind the C library does the buffering, so the call declines with -1. That is an
  // answer and not an error: nothing is raised even under MSG_LONGJMP.
  JIX_SFILE *c = open_stream(path, R | W, JIX_FILE_F_STDIO);  // the C library's stream
  EXPECT_EQ(jix::sfile_write_at(c, 0, "x", 1, MSG_LONGJMP, nullptr), -1);
  close_stream(c);
  JIX_SFILE *r = open_stream(path, R | W);
  EXPECT_EQ(read_n(r, 1), "0");  // input waiting: it would be stale
  EXPECT_EQ(jix::sfile_write_at(r, 0, "x", 1, MSG_LONGJMP, nullptr), -1);
  JIX_PTRINT fd = -1;
  ASSERT_EQ(JIX_SFileGetHandle(r, 2, &fd, nullptr), 1);
  // Seeking back drops the unread input, which removes the previous reason to refuse. The -1 that
  // follows can then come just from the handed-out descriptor.
  EXPECT_EQ(JIX_SFileSeek(r, 0, 0, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(jix::sfile_write_at(r, 0, "x", 1, MSG_LONGJMP, nullptr), -1);  // the descriptor handed out
  close_stream(r);
  // The refusals wrote nothing.
  EXPECT_EQ(contents(path), "0123");
  unlink(path.c_str());
}

// ---- Positional reads -------------------------------------------------------

TEST(SFileReadAt, StartsAtTheLogicalPositionAndLeavesTheStreamThere) {
  std::string path = temp_path("at");
  put_file(path, "0123456789");
  JIX_SFILE *s = open_stream(path, R, 0, 4);
  EXPECT_EQ(read_n(s, 1), "0");  // the buffer holds 1..3 unread
  // Nine bytes from the logical position 1 end exactly at 10, the size of the file; ten would need
  // an eleventh byte. The start is 1 although the descriptor already stands at 4.
  const JIX_FILEINT start = jix::sfile_read_at_start(s, 9);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(jix::sfile_read_at_start(s, 10), -1);  // beyond the end of the file
  char got[6] = {};
  // Reads offsets 3 to 7, partly inside the buffered range and partly beyond it. The array has one
  // more byte, zeroed, which ends the string.
  EXPECT_TRUE(jix::sfile_read_at(s, got, 5, start + 2));
  EXPECT_STREQ(got, "34567");
  // From offset 7 there are 3 bytes left, fewer than the 5 asked for, and that counts as failure.
  EXPECT_FALSE(jix::sfile_read_at(s, got, 5, 7));  // a short read
  EXPECT_EQ(read_n(s, 3), "123");                  // neither moved the stream
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 4);
  close_stream(s);
  unlink(path.c_str());
}

TEST(SFileReadAt, RefusedWhereThereIsNoFileToReadAtPositions) {
  std::string path = temp_path("at_kinds");
  put_file(path, "0123456789");
  // Four streams are refused for different reasons: waiting output, compressed data, the C
  // library's buffer and a pipe. The plain stream on the same file is the counterpart that must be
  // accepted.
  JIX_SFILE *dirty = open_stream(path, R | W);
  write_text(dirty, "ab");  // output waits in the buffer
  JIX_SFILE *gz = open_stream(path + ".gz", W | NEW, JIX_FILE_F_COMPRESS);
  JIX_SFILE *stdio = open_stream(path, R, JIX_FILE_F_STDIO);
  JIX_SFILE *pipe = open_stream("child", R | W, JIX_FILE_F_PIPE);
  JIX_SFILE *plain = open_stream(path, R);
  for (JIX_SFILE *s : {dirty, gz, stdio, pipe}) {
    SCOPED_TRACE(JIX_SFileGetFlags(s));
    EXPECT_EQ(jix::sfile_read_at_start(s, 1), -1);
  }
  // The whole ten-byte file from its start is still allowed, so 0 is a valid offset and just -1
  // means refusal.
  EXPECT_EQ(jix::sfile_read_at_start(plain, 10), 0);
  for (JIX_SFILE *s : {dirty, gz, stdio, pipe, plain}) close_stream(s);
  unlink((path + ".gz").c_str());
  unlink(path.c_str());
}

// ---- Line input -------------------------------------------------------------

TEST(SFileGets, EveryLineEndEndsALine) {
  struct Case {
    const char *text;
    std::vector<std::string> lines;
  };
  // CR LF must count as one line end, or an empty line would appear after "cd". Text after the
  // last line end still forms a line, a file that ends with one adds no empty line, and empty
  // lines in between are kept.
  const Case cases[] = {
      {"ab\ncd\r\nef\rg", {"ab", "cd", "ef", "g"}},
      {"a\rb\n", {"a", "b"}},  // a lone CR between characters, then LF
      {"last\r", {"last"}},    // a lone CR before the end of the file
      {"\n\nx", {"", "", "x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = temp_path("gets");
    put_file(path, c.text);
    JIX_SFILE *s = open_stream(path, R);
    std::vector<std::string> got;
    char buf[64];
    while (JIX_SFileGets(buf, sizeof buf, nullptr, 0, s, MSG_LONGJMP, nullptr) >= 0) got.emplace_back(buf);
    // Comparing the whole list catches a surplus line as well as a missing one.
    EXPECT_EQ(got, c.lines);
    close_stream(s);
  }
}

TEST(SFileGets, ShortBufferCutsAndIoBufferGrows) {
  std::string path = temp_path("cut");
  put_file(path, "abcdef\n" + std::string(100, 'z') + "\n");
  JIX_SFILE *s = open_stream(path, R);
  char buf[4];
  // Four bytes hold three characters and the NUL. The rest of the line stays in the stream for the
  // next call.
  EXPECT_EQ(JIX_SFileGets(buf, sizeof buf, nullptr, 0, s, MSG_LONGJMP, nullptr), 3);
  EXPECT_STREQ(buf, "abc");
  // This call also takes the line end after "def", though the buffer is full: the next read gives
  // the line of z's, not an empty one.
  EXPECT_EQ(JIX_SFileGets(buf, sizeof buf, nullptr, 0, s, MSG_LONGJMP, nullptr), 3);
  EXPECT_STREQ(buf, "def");
  JIX_IO_BUFFER iobuf{};
  // Starts at 16 bytes, so it must grow to at least 101 for the hundred characters and the NUL.
  ASSERT_TRUE(JIX_IOBufSetSize(&iobuf, 16, "test buffer", MSG_LONGJMP, nullptr));
  EXPECT_EQ(JIX_SFileGets(nullptr, 0, &iobuf, 0, s, MSG_LONGJMP, nullptr), 100);
  EXPECT_EQ(iobuf.length, 100);
  EXPECT_EQ(std::string(iobuf.base), std::string(100, 'z'));
  EXPECT_GE(iobuf.size, 101);
  // At the end: -1 quietly, or the end-of-file error when asked to fail.
  EXPECT_EQ(JIX_SFileGets(buf, sizeof buf, nullptr, 0, s, MSG_LONGJMP, nullptr), -1);
  // The fourth argument turns the quiet -1 at the end into a raised end-of-file error.
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileGets(buf, sizeof buf, nullptr, 1, s, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_EOF);
  close_stream(s);
  JIX_MemFreeMSG_INFO(iobuf.base, "test buffer");
}

// Lines are copied from the stream buffer in runs: lines and line ends that
// straddle refills of a small buffer come out as from a large one.
TEST(SFileGets, LinesAcrossBufferRefills) {
  std::string text;
  std::vector<std::string> lines;
  const char *ends[] = {"\n", "\r\n", "\r"};
  // Lengths run from 1 to 23 and the three line ends rotate, so with small buffers a refill falls
  // in the middle of lines as well as between a CR and its LF.
  for (int i = 0; i < 300; ++i) {  // no line is empty: a CR never meets the next line's LF
    std::string line(static_cast<size_t>(1 + i * 7 % 23), static_cast<char>('a' + i % 26));
    lines.push_back(line);
    text += line + ends[i % 3];
  }
  std::string path = temp_path("refills");
  put_file(path, text);
  for (JIX_FILEINT bufsize : {JIX_FILEINT(1), JIX_FILEINT(2), JIX_FILEINT(5), JIX_FILEINT(16), JIX_FILEINT(0)}) {
    SCOPED_TRACE(bufsize);
    JIX_SFILE *s = open_stream(path, R, 0, bufsize);
    JIX_IO_BUFFER iobuf{};
    // The line buffer starts tiny too, so growth and stream refills happen within the same line.
    ASSERT_TRUE(JIX_IOBufSetSize(&iobuf, 4, "test buffer", MSG_LONGJMP, nullptr));
    std::vector<std::string> got;
    while (JIX_SFileGets(nullptr, 0, &iobuf, 0, s, MSG_LONGJMP, nullptr) >= 0)
      got.emplace_back(iobuf.base, static_cast<size_t>(iobuf.length));
    // An assertion, because the loop below indexes both lists with one counter.
    ASSERT_EQ(got.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got[i], lines[i]) << "line " << i;
    close_stream(s);
    JIX_MemFreeMSG_INFO(iobuf.base, "test buffer");
  }
}

TEST(SFileGets, UnbufferedStreamRefusesLineInput) {
  std::string path = temp_path("raw");
  put_file(path, "x\n");
  JIX_SFILE *s = open_stream(path, R, JIX_FILE_F_RAWIO);
  char buf[8];
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileGets(buf, sizeof buf, nullptr, 0, s, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_NOFMTBUF);
  // The variant shaped like the C function reports the same refusal as a null pointer and does not
  // raise.
  EXPECT_EQ(JIX_SFileFgets(buf, sizeof buf, s), nullptr);
  close_stream(s);
}

TEST(StdioReadLine, CrLfBecomesLfAndEndGivesNull) {
  std::string path = temp_path("stdio_lines");
  put_file(path, "one\r\ntwo");
  FILE *f = fopen(path.c_str(), "rb");
  char buf[16];
  ASSERT_NE(JIX_StdioReadLine(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "one\n");
  // The last line has no line end in the file, and none is added.
  ASSERT_NE(JIX_StdioReadLine(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(JIX_StdioReadLine(buf, sizeof buf, f), nullptr);
  // A size of 1 has room for just the NUL, so the result is an empty string even at the end of the
  // file, where larger sizes give null.
  EXPECT_STREQ(JIX_StdioReadLine(buf, 1, f), "");
  fclose(f);
}

// ---- Opening ------------------------------------------------------------------

TEST(SFileOpen, CreationByKindAndMode) {
  struct Case {
    const char *what;
    int mode, flags;
    bool created;
  };
  // For the system kind it is NEW that allows creation; append alone does not. The stdio kind
  // creates the file for a plain update as well.
  const Case cases[] = {
      {"update of a missing file, system kind", R | W, 0, false},
      {"update of a missing file, stdio kind", R | W, JIX_FILE_F_STDIO, true},
      {"write with append of a missing file", R | W | NEW | APP, 0, true},
      {"update with append of a missing file", R | W | APP, 0, false},
      {"read of a missing file", R, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = temp_path("missing");
    // An earlier case may have created the file, and the next one needs it missing.
    unlink(path.c_str());
    JIX_ERRSTATE es{};
    JIX_SFILE *s =
        JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), c.mode, c.flags, 0, 0, nullptr, MSG_SUPPRESS, &es);
    EXPECT_EQ(s != nullptr, c.created);
    if (s) {
      close_stream(s);
    } else {
      EXPECT_EQ(es.global_code, JIX_M_CNTOPNFIL);
      EXPECT_NE(std::string(es.msg).find(path), std::string::npos);
    }
    // Looks at the disk as well as the result, so a failed open that left an empty file behind
    // would be noticed.
    EXPECT_EQ(disk_size(path) >= 0, c.created);
  }
}

TEST(SFileOpen, RefusedCombinations) {
  struct Case {
    const char *what;
    int unit, mode, flags, code;
  };
  // Each mode and flag pair contradicts itself or the unit's kind, and each has its own code, so a
  // wrong check answering first would show.
  const Case cases[] = {
      {"pipe through stdio", JIX_FILE_UNIT_NONE, R | W, JIX_FILE_F_PIPE | JIX_FILE_F_STDIO, JIX_M_FILE_CNTSTDIO},
      {"append to a GUI unit", JIX_FILE_UNIT_STDOUT, W | APP, 0, JIX_M_FILE_CNTAPNDTYPE},
      {"XDR read and write", JIX_FILE_UNIT_NONE, R | W, JIX_FILE_F_XDR, JIX_M_XDR_CNTRANDW},
      {"compressed read and write", JIX_FILE_UNIT_NONE, R | W, JIX_FILE_F_COMPRESS, JIX_M_FILE_CMP_CNTRANDW},
      {"XDR and Fortran records", JIX_FILE_UNIT_NONE, W | NEW, JIX_FILE_F_XDR | JIX_FILE_F_UNIX_F77,
       JIX_M_KEYWORD_CONFLICT},
  };
  std::string path = temp_path("refused");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // When the open raises, the assignment does not take place, so the pointer stays null.
    JIX_SFILE *s = nullptr;
    EXPECT_EQ(jixtest::raised_code([&] {
                s = JIX_SFileOpen(c.unit, path.c_str(), c.mode, c.flags, 0, 0, nullptr, MSG_LONGJMP, nullptr);
              }),
              c.code);
    EXPECT_EQ(s, nullptr);
  }
}

TEST(SFileOpen, TruncateCutsAtThePositionAndIsRefusedOnPipes) {
  std::string path = temp_path("trunc");
  put_file(path, "abcdef");
  JIX_SFILE *s = open_stream(path, R | W);
  JIX_SFileSeek(s, 2, 0, MSG_LONGJMP, nullptr);
  // The position after the write is 3, and that is where the file is cut. The "Z" may still wait
  // in the buffer, so it has to reach the file for the result to be "abZ".
  write_text(s, "Z");
  EXPECT_TRUE(JIX_SFileTruncate(s, MSG_LONGJMP, nullptr));
  JIX_SFILE_STAT st{};
  EXPECT_TRUE(JIX_SFileStat(s, &st, MSG_LONGJMP, nullptr));
  EXPECT_EQ(st.size, 3);
  EXPECT_GT(st.mtime, 0);
  close_stream(s);
  EXPECT_EQ(contents(path), "abZ");

  JIX_SFILE *p = open_stream("child", R | W, JIX_FILE_F_PIPE);
  // A pipe has no path; its name is the given text in angle brackets.
  EXPECT_STREQ(JIX_SFileGetName(p), "<child>");
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileTruncate(p, MSG_LONGJMP, nullptr); }), JIX_M_FILE_TRUNCATE_BADTYPE);
  close_stream(p);
}

TEST(SFileOpen, DeleteOnCloseRemovesTheFile) {
  std::string path = temp_path("delete");
  JIX_SFILE *s = open_stream(path, W | NEW, JIX_FILE_F_DELETE);
  write_text(s, "gone");
  // The file exists while the stream is open and disappears with the close, not before.
  EXPECT_GE(disk_size(path), 0);
  close_stream(s);
  EXPECT_EQ(disk_size(path), -1);
}

TEST(SFileOpen, HandlesByKind) {
  std::string path = temp_path("handles");
  JIX_SFILE *c = open_stream(path, W | NEW, JIX_FILE_F_STDIO);
  JIX_PTRINT a = 0, b = 0;
  // Kind 0 gives the C library's FILE pointer as an integer, kind 1 its descriptor. Kind 2 does
  // not apply to this stream and returns 0, while an unknown kind such as 7 is an internal error.
  EXPECT_EQ(JIX_SFileGetHandle(c, 0, &a, &b), 1);
  EXPECT_NE(a, 0);
  FILE *fp = reinterpret_cast<FILE *>(a);
  EXPECT_EQ(JIX_SFileGetHandle(c, 1, &a, &b), 1);
  EXPECT_EQ(a, fileno(fp));
  EXPECT_EQ(JIX_SFileGetHandle(c, 2, &a, &b), 0);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileGetHandle(c, 7, &a, &b); }), JIX_M_INTERR);
  close_stream(c);
}

// ---- Pipes and FIFOs -----------------------------------------------------------

TEST(SFilePipe, ChildEndCarriesBothDirectionsAndItsCloseIsTheEnd) {
  JIX_SFILE *s = open_stream("cmd", R, JIX_FILE_F_PIPE);
  // Opened for reading alone, yet the mode reports both: a pipe stream carries data either way.
  EXPECT_EQ(JIX_SFileGetOpenMode(s), R | W);
  JIX_PTRINT child = -1;
  ASSERT_GE(JIX_SFilePipeChildGetHandle(s, &child), 0);
  // No process is started here; the test plays the child by using its end directly.
  int fd = static_cast<int>(child);
  write_text(s, "ping\n");
  // Needed because the five bytes wait in the stream's buffer, and the blocking read below would
  // not return without them.
  ASSERT_TRUE(JIX_SFileFlush(s, MSG_LONGJMP, nullptr));
  char got[5] = {};
  ASSERT_EQ(read(fd, got, 5), 5);
  EXPECT_EQ(std::string(got, 5), "ping\n");
  ASSERT_EQ(write(fd, "pong\nrest", 9), 9);
  // Closing is what ends "rest", which has no line end. While this end stayed open, the second
  // line read would wait for more.
  close(fd);
  char line[16];
  EXPECT_EQ(JIX_SFileGets(line, sizeof line, nullptr, 0, s, MSG_LONGJMP, nullptr), 4);
  EXPECT_STREQ(line, "pong");
  EXPECT_EQ(JIX_SFileGets(line, sizeof line, nullptr, 0, s, MSG_LONGJMP, nullptr), 4);
  EXPECT_EQ(JIX_SFileEOF(s, MSG_LONGJMP, nullptr), 1);
  close_stream(s);
}

TEST(SFilePipe, ClosingEndsARunningChildAndReturnsAFinishedOnesStatus) {
  struct Case {
    const char *command;
    int status;
  };
  // "exec" makes the shell become the sleeping command, so that ending the
  // child ends the sleep too (nothing is left holding the test's output).
  for (const Case &c : {Case{"exec sleep 30", 0}, Case{"exit 3", 3}}) {
    SCOPED_TRACE(c.command);
    JIX_SFILE *s = open_stream(c.command, R | W, JIX_FILE_F_PIPE);
    JIX_PTRINT end = -1;
    JIX_SFilePipeChildGetHandle(s, &end);
    JIX_OS_CHILD child{};
    ASSERT_TRUE(JIX_OSProcessStart(c.command, static_cast<int>(end), static_cast<int>(end), -1, &child, MSG_RET));
    // Ties the process to the stream, so that the close can end it and report its status.
    JIX_SFileAttachChild(s, &child);
    if (c.status != 0) {
      // The child's exit is the end of the pipe, not a read error.
      char b;
      EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileRead(&b, 1, 1, s, MSG_LONGJMP, nullptr); }), JIX_M_FILE_EOF);
      // The end of the pipe can come before the child has finished exiting:
      // wait (bounded) until it has, so the close sees a finished child.
      for (int i = 0; i < 500 && jix_sfile_sys_methods.child_running(s); i++) usleep(10000);
    } else {
      EXPECT_EQ(jix_sfile_sys_methods.child_running(s), 1);
    }
    // Preset to a value neither case expects, so the close has to store the status.
    int status = -1;
    // A child still asleep is ended, not waited for, and yields 0; one that has already exited
    // yields its own code, 3.
    EXPECT_EQ(JIX_SFileClose(s, 0, &status, MSG_LONGJMP, nullptr), 1);
    EXPECT_EQ(status, c.status);
  }
}

TEST(SFileFifo, LinesFromAWriterUntilItCloses) {
  std::string path = temp_path("fifo");
  // A file left from an earlier run would make mkfifo fail.
  unlink(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader opens it, and the reverse, so the
  // two ends cannot be opened one after the other on one thread.
  std::thread writer([&] {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) return;
    fputs("first\r\nsecond\n", f);
    fclose(f);
  });
  JIX_SFILE *s = open_stream(path, R);
  char line[32];
  EXPECT_EQ(JIX_SFileGets(line, sizeof line, nullptr, 0, s, MSG_LONGJMP, nullptr), 5);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(JIX_SFileGets(line, sizeof line, nullptr, 0, s, MSG_LONGJMP, nullptr), 6);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(JIX_SFileEOF(s, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 0);  // a FIFO has no position
  // A thread that is still joinable when destroyed terminates the program, so it is joined before
  // leaving.
  writer.join();
  close_stream(s);
  unlink(path.c_str());
}

// ---- Sockets (loopback only) ------------------------------------------------------

// A listening socket on 127.0.0.1 with a port the system chose.
class Loopback {
 public:
  // The port is left at 0, which lets the system choose a free one; getsockname then reads back
  // the choice. The socket already listens when the constructor returns, so a client can connect
  // before accept_one is called.
  Loopback() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd_, 1);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Loopback() {
    // The check matters after shut: the number could belong to another file by then.
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  // Accepts one connection, waiting at most two seconds.
  int accept_one() {
    // The receive timeout also limits accept on Linux. A client that does not come gives -1, so
    // the peer thread can finish and be joined.
    timeval tv{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return accept(fd_, nullptr, nullptr);
  }
  void shut() {
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Fills a zeroed structure, so options not named here stay 0. The read timeout is a parameter
// because one test needs a read to run out of time.
JIX_SFILE_OPEN_OPTS socket_options(int port, int read_timeout = 0) {
  JIX_SFILE_OPEN_OPTS o{};
  o.options = JIX_SFILE_OPT_SOCKET;
  o.port = port;
  o.connect_timeout = 2000;
  o.read_timeout = read_timeout;
  o.write_timeout = 2000;
  return o;
}

TEST(SFileSocket, ConnectedStreamTalksToTheServer) {
  Loopback server;
  std::thread peer([&] {
    int c = server.accept_one();
    if (c < 0) return;
    char buf[16];
    // MSG_WAITALL collects the six bytes of "hello\n" even if they arrive in pieces.
    ssize_t n = recv(c, buf, 6, MSG_WAITALL);
    for (ssize_t i = 0; i < n; i++) buf[i] = static_cast<char>(toupper(buf[i]));
    if (n > 0) send(c, buf, static_cast<size_t>(n), 0);
    // The close after the reply is what makes the stream report end of file.
    close(c);
  });
  JIX_SFILE_OPEN_OPTS o = socket_options(server.port());
  JIX_SFILE *s = JIX_SFileOpen(5, "127.0.0.1", R | W, JIX_FILE_F_SOCKET, 0, 0, &o, MSG_LONGJMP, nullptr);
  ASSERT_NE(s, nullptr);
  // The name joins host and port with a dot.
  EXPECT_EQ(std::string(JIX_SFileGetName(s)), "127.0.0.1." + std::to_string(server.port()));
  EXPECT_EQ(JIX_SFileGetPort(s), server.port());
  write_text(s, "hello\n");
  // Without the flush the request could stay in the buffer while both sides wait for each other.
  ASSERT_TRUE(JIX_SFileFlush(s, MSG_LONGJMP, nullptr));
  char line[16];
  EXPECT_EQ(JIX_SFileGets(line, sizeof line, nullptr, 0, s, MSG_LONGJMP, nullptr), 5);
  EXPECT_STREQ(line, "HELLO");
  EXPECT_EQ(JIX_SFileEOF(s, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_SFileTell(s, MSG_LONGJMP, nullptr), 0);
  peer.join();
  close_stream(s);
}

TEST(SFileSocket, ReadTimeoutAndPollingAndRefusedConnection) {
  Loopback server;
  // Keeps the peer thread in its loop until the last read is done; the accepted descriptor is
  // closed by the test itself after the join.
  std::atomic<bool> done{false};
  std::atomic<int> peer_fd{-1};  // set by the peer's thread, awaited here
  std::thread peer([&] {
    peer_fd = server.accept_one();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  JIX_SFILE_OPEN_OPTS o = socket_options(server.port(), 200);
  JIX_SFILE *s = JIX_SFileOpen(6, "127.0.0.1", R | W, JIX_FILE_F_SOCKET, 0, 0, &o, MSG_LONGJMP, nullptr);
  ASSERT_NE(s, nullptr);
  // Neither 0 nor 1, so the 0 expected below must have been stored by the poll.
  UCHAR ready = 9;
  EXPECT_EQ(JIX_SFilePollInput(1, &s, &ready, 0.1, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(ready, 0);
  char b;
  // The peer is connected but silent, so the read runs into its timeout. That is a read error and
  // not an end of file, because the connection is still open.
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SFileRead(&b, 1, 1, s, MSG_LONGJMP, nullptr); }), JIX_M_FILE_READERR);
  while (peer_fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A connection can be complete for the client before the server has accepted it, so the wait
  // above is needed to have a descriptor to send on.
  send(peer_fd, "k", 1, 0);
  EXPECT_EQ(JIX_SFilePollInput(1, &s, &ready, 2.0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(read_n(s, 1), "k");
  // Must come before the join, which would otherwise wait for a loop that does not end.
  done = true;
  peer.join();
  close(peer_fd);
  close_stream(s);

  int port = server.port();
  // With the listener closed nothing answers on that port, so the connection is refused.
  server.shut();
  JIX_SFILE_OPEN_OPTS o2 = socket_options(port);
  EXPECT_EQ(jixtest::raised_code(
                [&] { JIX_SFileOpen(7, "127.0.0.1", R | W, JIX_FILE_F_SOCKET, 0, 0, &o2, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_SOCKET_CNTCONNECT);
}

}  // namespace
