// The gzip stream kind: files written here pass the system's gzip tools,
// files gzip wrote are read here (also several members and plain files), a
// corrupted trailer is reported after the data, and seeks work both ways.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "files/streams/compress.hpp"
#include "files/streams/sfile.hpp"
#include "support/statements.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

class GzipStream : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_gz_XXXXXX";
    dir_ = mkdtemp(tmpl);
    file_ = dir_ + "/data.gz";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  JIX_SFILE *open(bool write) {
    int mode = write ? (JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW) : JIX_FILE_ACCESS_R;
    return JIX_SFileOpen(JIX_FILE_UNIT_NONE, file_.c_str(), mode, JIX_FILE_F_COMPRESS, 0, 0, nullptr, MSG_RET,
                         nullptr);
  }
  void write_gz(const std::string &text) {
    JIX_SFILE *s = open(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(JIX_SFileWrite(text.data(), 1, static_cast<JIX_MEMINT>(text.size()), s, MSG_RET, nullptr),
              static_cast<JIX_MEMINT>(text.size()));
    JIX_SFileClose(s, 0, nullptr, MSG_RET, nullptr);
  }
  // Everything the gzip kind reads from the file, and the code of the error
  // that ended it (0 when the end was a plain end of file).
  std::string read_all(int *error = nullptr) {
    JIX_SFILE *s = open(false);
    EXPECT_NE(s, nullptr);
    if (!s) return "";
    std::string out;
    char buf[7];  // small requests cross member boundaries
    JIX_ERRSTATE es{};
    for (;;) {
      JIX_MEMINT got = JIX_SFileRead(buf, 1, sizeof buf, s, MSG_SUPPRESS, &es);
      out.append(buf, static_cast<size_t>(got));
      if (got < static_cast<JIX_MEMINT>(sizeof buf)) break;
    }
    if (error) *error = es.global_code == JIX_M_FILE_EOF ? 0 : es.global_code;
    JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, nullptr);
    return out;
  }
  std::string shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    return rc == 0 ? out : "<failed>";
  }
  Bytes bytes() {
    std::ifstream in(file_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, file_;
};

std::string sample() {
  std::string t;
  for (int i = 0; i < 5000; ++i) t += "line " + std::to_string(i) + "\n";
  return t;
}

TEST_F(GzipStream, WrittenFilesPassTheGzipTools) {
  write_gz(sample());
  Bytes b = bytes();
  ASSERT_GT(b.size(), 18u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes({0x1F, 0x8B, 8, 0}));
  EXPECT_EQ(b[9], 11);
  EXPECT_EQ(shell("gzip -t " + file_ + " && echo ok"), "ok\n");
  EXPECT_EQ(shell("zcat " + file_), sample());
}

TEST_F(GzipStream, ReadsWhatGzipWroteIncludingSeveralMembers) {
  std::string a = dir_ + "/a", b = dir_ + "/b";
  std::ofstream(a) << "first part\n";
  std::ofstream(b) << sample();
  ASSERT_EQ(shell("gzip -c " + a + " > " + file_ + " && gzip -c " + b + " >> " + file_ + " && echo ok"), "ok\n");
  int error = -1;
  EXPECT_EQ(read_all(&error), "first part\n" + sample());
  EXPECT_EQ(error, 0);
}

TEST_F(GzipStream, PlainDataIsReadUnchanged) {
  std::ofstream(file_) << "not compressed at all";
  EXPECT_EQ(read_all(), "not compressed at all");
  std::ofstream(file_, std::ios::trunc).close();
  int error = -1;
  EXPECT_EQ(read_all(&error), "");
  EXPECT_EQ(error, 0);
}

TEST_F(GzipStream, CorruptedTrailerGivesTheDataThenADataError) {
  write_gz("payload of one member");
  Bytes b = bytes();
  b[b.size() - 8] ^= 0xFF;  // the CRC
  std::ofstream(file_, std::ios::binary)
      .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  int error = 0;
  EXPECT_EQ(read_all(&error), "payload of one member");
  EXPECT_EQ(error, JIX_M_FILE_GZIP_ERR);
}

TEST_F(GzipStream, SeeksForwardAndBackward) {
  write_gz(sample());
  JIX_SFILE *s = open(false);
  ASSERT_NE(s, nullptr);
  char first[10], again[10];
  EXPECT_EQ(JIX_SFileSeek(s, 20000, 0, MSG_RET, nullptr), 20000);
  EXPECT_EQ(JIX_SFileRead(first, 1, 10, s, MSG_RET, nullptr), 10);
  EXPECT_EQ(JIX_SFileSeek(s, 20000, 0, MSG_RET, nullptr), 20000);
  EXPECT_EQ(JIX_SFileRead(again, 1, 10, s, MSG_RET, nullptr), 10);
  EXPECT_EQ(std::string(first, 10), sample().substr(20000, 10));
  EXPECT_EQ(std::string(again, 10), std::string(first, 10));
  EXPECT_EQ(JIX_SFileSeek(s, 0, 2, MSG_SUPPRESS, nullptr), -1);
  JIX_SFileClose(s, 0, nullptr, MSG_RET, nullptr);
  // Forward on a write stream: zeros.
  s = open(true);
  ASSERT_NE(s, nullptr);
  JIX_SFileWrite("ab", 1, 2, s, MSG_RET, nullptr);
  EXPECT_EQ(JIX_SFileSeek(s, 6, 0, MSG_RET, nullptr), 6);
  JIX_SFileWrite("c", 1, 1, s, MSG_RET, nullptr);
  JIX_SFileClose(s, 0, nullptr, MSG_RET, nullptr);
  EXPECT_EQ(read_all(), std::string("ab\0\0\0\0c", 7));
}

TEST_F(GzipStream, UnitsOpenedWithCompressUseIt) {
  run(("openw, u, '" + file_ + "', /get_lun, /compress & printf, u, 'hello' & writeu, u, 7L & free_lun, u").c_str());
  EXPECT_EQ(shell("zcat " + file_ + " | head -c 5"), "hello");
  EXPECT_EQ(run(("openr, u, '" + file_ +
                 "', /get_lun, /compress & s = '' & readf, u, s & k = 0L & readu, u, k & "
                 "free_lun, u & print, s, k")
                    .c_str()),
            "hello           7\n");
}

// A flush while the stream stays open leaves a file that inflates to all
// that was written so far (a sync point, no trailer yet).
TEST_F(GzipStream, FlushMakesTheWrittenDataReadable) {
  auto inflate_file = [this] {
    Bytes in = bytes();
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    std::string out(1 << 20, '\0');
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
  };
  const std::string text = sample();
  JIX_SFILE *s = open(true);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(JIX_SFileWrite(text.data(), 1, static_cast<JIX_MEMINT>(text.size()), s, MSG_RET, nullptr),
            static_cast<JIX_MEMINT>(text.size()));
  JIX_SFileFlush(s, MSG_RET, nullptr);
  EXPECT_EQ(s->methods->flush(s, MSG_RET, nullptr), 1);
  EXPECT_EQ(inflate_file(), text);
  EXPECT_EQ(JIX_SFileGzipEOF(s), 0) << "never at the end in write mode";
  JIX_SFileClose(s, 0, nullptr, MSG_RET, nullptr);
  EXPECT_EQ(read_all(), text) << "the sync point does not disturb the member";
  EXPECT_EQ(shell("gzip -dc < " + file_), text);
}

TEST_F(GzipStream, EndOfInputIsSeenOnceTheCompressedDataIsUsedUp) {
  write_gz("short text");
  JIX_SFILE *s = open(false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(JIX_SFileGzipEOF(s), 0);
  char buf[64];
  JIX_ERRSTATE es{};
  EXPECT_EQ(JIX_SFileRead(buf, 1, sizeof buf, s, MSG_SUPPRESS, &es), 10);
  EXPECT_EQ(JIX_SFileGzipEOF(s), 1);
  EXPECT_EQ(JIX_SFileEOF(s, MSG_SUPPRESS, &es), 1);
  JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, nullptr);
}

// Each byte of a gzip file changed (one bit of it, then all of them): the
// data read is the data written, or the read ends with an error. The two
// bytes of the magic are left alone: without them the file is plain data,
// read unchanged.
TEST_F(GzipStream, EveryByteChangedGivesTheDataOrAnError) {
  const std::string text = sample().substr(0, 4000);
  write_gz(text);
  const Bytes good = bytes();
  int silent = 0;
  std::string shown;
  for (size_t at = 2; at < good.size(); ++at)
    for (const unsigned mask : {1u << (at % 8), 0xFFu}) {
      Bytes b = good;
      b[at] ^= static_cast<unsigned char>(mask);
      std::ofstream(file_, std::ios::binary)
          .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
      int error = 0;
      const std::string got = read_all(&error);
      if (got == text || error != 0) continue;
      if (++silent <= 5) shown += " byte " + std::to_string(at) + " ^ " + std::to_string(mask);
    }
  EXPECT_EQ(silent, 0) << "read wrong without an error:" << shown;
}

// ZLIB_UNCOMPRESS of each byte of ZLIB_COMPRESS's result changed, in the
// zlib form and in the gzip form (whose trailer holds the data's CRC-32 and
// length): the bytes that come back are those compressed, or a message.
TEST_F(GzipStream, UncompressOfEveryByteChangedGivesTheDataOrAMessage) {
  run("zx = byte((lindgen(3000) * 7) mod 251)");
  for (const char *form : {"", ", /gzip_header"}) {
    SCOPED_TRACE(form);
    run((std::string("zc = zlib_compress(zx") + form + ")").c_str());
    const long n = number("print, n_elements(zc)");
    ASSERT_GT(n, 20);
    int silent = 0;
    std::string shown;
    for (long at = 0; at < n; ++at)
      for (const unsigned mask : {1u << (at % 8), 0xFFu}) {
        run(("zb = zc & zb[" + std::to_string(at) + "] = zb[" + std::to_string(at) + "] xor " +
             std::to_string(mask) + "b & zy = 0")
                .c_str());
        const std::string out = run((std::string("zy = zlib_uncompress(zb") + form + ")").c_str());
        if (out.find('%') != std::string::npos) continue;
        if (run("print, n_elements(zy) eq n_elements(zx) && total(zy ne zx) eq 0") == "   1\n") continue;
        if (++silent <= 5) shown += " byte " + std::to_string(at) + " ^ " + std::to_string(mask);
      }
    EXPECT_EQ(silent, 0) << "uncompressed wrong without a message:" << shown;
  }
}

}  // namespace
