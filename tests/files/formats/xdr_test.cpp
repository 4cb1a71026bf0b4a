// XDR element coders over streams: the byte forms of every kind of element,
// counted byte strings read into a smaller maximum, and the record scramble.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/streams/sfile.hpp"
#include "files/formats/xdr.hpp"
#include "support/statements.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Every stream of a test goes through the one file at path_, so a stream must be closed before the
// file is opened again or its bytes are looked at.
class XdrTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_xdr_XXXXXX";
    // mkstemp is used to reserve a unique name; the descriptor is closed at once because the
    // streams open the file by path.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Writing starts the file afresh, which encoded() relies on: it runs once for each type and
  // compares the whole file. A failed open is reported with EXPECT, since ASSERT cannot be used in
  // a function that returns a value.
  JIX_SFILE *open(bool write) {
    int mode = write ? (JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW) : JIX_FILE_ACCESS_R;
    JIX_SFILE *s =
        JIX_SFileOpen(JIX_FILE_UNIT_NONE, path_.c_str(), mode, JIX_FILE_F_XDR, 0, 0, nullptr, MSG_RET, nullptr);
    EXPECT_NE(s, nullptr);
    return s;
  }
  void close_stream(JIX_SFILE *s) { JIX_SFileClose(s, 0, nullptr, MSG_RET, nullptr); }
  Bytes contents() {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The bytes one element of a type takes on the stream.
  Bytes encoded(int type, const void *value) {
    // The coders are picked from a table by type code, and the same coder reads or writes
    // according to how the stream was opened. It therefore takes a plain pointer, and the cast
    // only lets constant values in; nothing is stored through it when writing.
    JIX_SFILE *s = open(true);
    EXPECT_EQ(jix_sfile_xdr_plain[type](s, const_cast<void *>(value), MSG_RET, nullptr), 1);
    // Closed first, so that bytes still held in the stream's buffer reach the file before it is
    // read.
    close_stream(s);
    return contents();
  }
  std::string path_;
};

TEST_F(XdrTest, ElementFormsByType) {
  // 200 is 0xC8, with its top bit set. The expected form has that bit carried through the upper
  // three bytes: FF FF FF C8.
  UCHAR b = 200;
  JIX_INT i = -1;
  // The same 16 bits as the -1 above, but widened with zeros instead of the sign, so the two types
  // must not share a coder.
  JIX_UINT u = 65535;
  // 300 is 1 * 256 + 44, which gives the last two bytes 1 and 44.
  JIX_LONG l = 300;
  JIX_LONG64 l64 = 1;
  // Eight different bytes, so a swap of the two 32-bit halves or of bytes within them would show.
  JIX_ULONG64 big = 0x0102030405060708ull;
  float f = 1.0f;
  double d = -2.0;
  JIX_COMPLEX c{1.0f, -1.0f};
  JIX_HVID id = 7;
  struct Case {
    int type;
    const void *value;
    Bytes bytes;
  } cases[] = {
      {JIX_TYP_BYTE, &b, {0xFF, 0xFF, 0xFF, 0xC8}},
      {JIX_TYP_INT, &i, {0xFF, 0xFF, 0xFF, 0xFF}},
      {JIX_TYP_UINT, &u, {0, 0, 0xFF, 0xFF}},
      {JIX_TYP_LONG, &l, {0, 0, 1, 44}},
      {JIX_TYP_LONG64, &l64, {0, 0, 0, 0, 0, 0, 0, 1}},
      {JIX_TYP_ULONG64, &big, {1, 2, 3, 4, 5, 6, 7, 8}},
      {JIX_TYP_FLOAT, &f, {0x3F, 0x80, 0, 0}},
      {JIX_TYP_DOUBLE, &d, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {JIX_TYP_COMPLEX, &c, {0x3F, 0x80, 0, 0, 0xBF, 0x80, 0, 0}},
      {JIX_TYP_PTR, &id, {0, 0, 0, 7}},
  };
  for (const Case &k : cases) EXPECT_EQ(encoded(k.type, k.value), k.bytes) << "type " << k.type;
}

TEST_F(XdrTest, ElementsReadBack) {
  UCHAR b = 200;
  JIX_INT i = -5;
  JIX_UINT u = 65535;
  JIX_LONG64 l64 = -3;
  JIX_SFILE *s = open(true);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_BYTE](s, &b, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_INT](s, &i, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_UINT](s, &u, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG64](s, &l64, MSG_RET, nullptr), 1);
  close_stream(s);
  // The stream carries no type marks: the reads have to follow the order and types of the writes,
  // here 4 + 4 + 4 + 8 bytes.
  s = open(false);
  UCHAR b2 = 0;
  JIX_INT i2 = 0;
  JIX_UINT u2 = 0;
  JIX_LONG64 l2 = 0;
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_BYTE](s, &b2, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_INT](s, &i2, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_UINT](s, &u2, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG64](s, &l2, MSG_RET, nullptr), 1);
  // Stored with its sign bit spread over four bytes, yet read back as 200, because only the low
  // byte is kept.
  EXPECT_EQ(b2, 200);
  EXPECT_EQ(i2, -5);
  EXPECT_EQ(u2, 65535);
  EXPECT_EQ(l2, -3);
  // Past the end: a failure, not a value.
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG](s, &l2, MSG_SUPPRESS, nullptr), 0);
  close_stream(s);
}

TEST_F(XdrTest, StringsStoreTheirLengthTwice) {
  JIX_STRING five{};
  JIX_StrStore(&five, "hello");
  JIX_STRING empty{};
  JIX_SFILE *s = open(true);
  EXPECT_EQ(JIX_SFileXdrString(s, &five, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_SFileXdrString(s, &empty, MSG_RET, nullptr), 1);
  close_stream(s);
  // The text takes 4 + 4 + 5 bytes and 3 of padding to reach a multiple of four. The empty string
  // is a single zero length, with no second one.
  Bytes expect = {0, 0, 0, 5, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(contents(), expect);
  s = open(false);
  JIX_STRING back{}, back_empty{};
  EXPECT_EQ(JIX_SFileXdrString(s, &back, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_SFileXdrString(s, &back_empty, MSG_RET, nullptr), 1);
  close_stream(s);
  // Stops the test before the next line would read five characters from a shorter string.
  ASSERT_EQ(back.slen, 5);
  EXPECT_EQ(std::string(back.s, 5), "hello");
  EXPECT_EQ(back_empty.slen, 0);
  JIX_StrDelete(&five, 1);
  JIX_StrDelete(&back, 1);
}

TEST_F(XdrTest, CountedBytesBeyondTheMaximumArePassedOver) {
  unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  UCHAR *p = ten;
  uint32_t n = 10;
  JIX_LONG after = 77;
  JIX_SFILE *s = open(true);
  EXPECT_EQ(JIX_SFileXdrOpaque(s, &p, &n, 10, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG](s, &after, MSG_RET, nullptr), 1);
  close_stream(s);
  // The count, ten bytes of data, two of padding up to twelve, and the long that follows.
  EXPECT_EQ(contents().size(), 4u + 10 + 2 + 4);
  s = open(false);
  unsigned char six[6] = {};
  UCHAR *q = six;
  uint32_t got = 0;
  // Six bytes are stored, but got receives the full count of 10, so a caller can tell that data
  // was dropped and must not use got as the number of valid bytes. The other four bytes and the
  // two of padding are skipped, which is why the next read finds 77.
  EXPECT_EQ(JIX_SFileXdrOpaque(s, &q, &got, 6, MSG_RET, nullptr), 1);
  JIX_LONG next = 0;
  EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG](s, &next, MSG_RET, nullptr), 1);
  close_stream(s);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(Bytes(six, six + 6), Bytes({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(next, 77);
}

TEST_F(XdrTest, ScrambleRoundTripsOnlyWithTheSameSeeds) {
  JIX_LONG values[3] = {1, -2, 123456};
  JIX_STRING text{};
  JIX_StrStore(&text, "scrambled text");
  JIX_SFILE *s = open(true);
  // Set right after opening and before the first element, so that all the data is scrambled; the
  // reading side does the same.
  JIX_SFileSetScramble(s, 1, 12345, -678);
  for (JIX_LONG &v : values) EXPECT_EQ(jix_sfile_xdr_plain[JIX_TYP_LONG](s, &v, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_SFileXdrString(s, &text, MSG_RET, nullptr), 1);
  close_stream(s);
  Bytes raw = contents();
  // Unscrambled, the first value would be these very bytes.
  EXPECT_NE(Bytes(raw.begin(), raw.begin() + 4), Bytes({0, 0, 0, 1}));

  // Return values are ignored and messages suppressed because reading with wrong seeds may give
  // anything; the callers judge only the values.
  auto read_all = [&](int32_t seed1, int32_t seed2, JIX_LONG out[3]) {
    JIX_SFILE *r = open(false);
    JIX_SFileSetScramble(r, 1, seed1, seed2);
    for (int i = 0; i < 3; ++i) jix_sfile_xdr_plain[JIX_TYP_LONG](r, &out[i], MSG_SUPPRESS, nullptr);
    close_stream(r);
  };
  JIX_LONG same[3] = {}, other[3] = {};
  read_all(12345, -678, same);
  // The first seed is off by one and the second is right, so a near miss must not restore the
  // values.
  read_all(12346, -678, other);
  EXPECT_EQ(same[0], 1);
  EXPECT_EQ(same[1], -2);
  EXPECT_EQ(same[2], 123456);
  // One wrong value is enough; a chance match of a single number does not fail the test.
  EXPECT_FALSE(other[0] == 1 && other[1] == -2 && other[2] == 123456);
  JIX_StrDelete(&text, 1);
}

}  // namespace
