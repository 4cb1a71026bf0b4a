// CCurl::CurlPerform against the local HTTP fixture (tests/fixtures/net),
// and the upload callbacks with a fake transfer (no network).
#include "curl_client.hpp"
#include "thrown_text.hpp"
#include "fixture_server.hpp"
#include "text_files.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path &p) { return Lines(Slurp(p)); }

// The server starts once per suite and is shared through the static members, while gtest builds a
// new fixture object for each test, so reports, lastProgress and answer begin fresh. CCurl takes a
// plain function as its status callback, so Status is static and finds the running test through
// s_current.
class HttpFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two test programs running at the same time from writing
    // into, or deleting, each other's directory.
    s_dir = fs::temp_directory_path() / ("jix_url_http_" + std::to_string(::getpid()));
    fs::create_directories(s_dir);
    s_log = s_dir / "requests.log";
    s_server.Start(JIX_TEST_NET_FIXTURES "/http_fixture.py", {s_log.string()});
    s_port = s_server.port;
    ASSERT_GT(s_port, 0) << "the fixture server did not start";
  }
  static void TearDownTestSuite() {
    s_server.Stop();
    fs::remove_all(s_dir);
  }
  void SetUp() override {
    // The server keeps running between tests, so the request log is removed here. Tests that count
    // or index log lines rely on seeing only their own requests.
    std::remove(s_log.c_str());
    reports.clear();
    s_current = this;
  }
  std::string Url(const char *path) const { return "http://127.0.0.1:" + std::to_string(s_port) + path; }
  std::vector<std::string> LogLines() const { return ReadLines(s_log); }
  // Connects a client to reports, lastProgress and answer. Tests that read or set those call this
  // before CurlPerform.
  void Watch(CCurl &c) {
    c.CurlSetStatusCallback(&Status);
    c.CurlSetCallbackFunction("watch");
  }
  // Receives plain messages with a null p and progress reports with a record. The record is copied
  // before answer runs, because answer may throw. The return value steers the transfer: 1 lets it
  // go on, 0 cancels it.
  static int Status(const char *, uint32_t, const char *message, const CurlProgress *p) {
    s_current->reports.emplace_back(message);
    if (p) s_current->lastProgress = *p;
    return s_current->answer ? s_current->answer(message, p) : 1;
  }

  std::vector<std::string> reports;
  CurlProgress lastProgress{};
  // Decides the result of Status for one test; while empty, Status returns 1. Lambdas stored here
  // often capture test locals by reference, so they must not be called once those locals are gone.
  std::function<int(const char *, const CurlProgress *)> answer;

  static inline fs::path s_dir, s_log;
  static inline FixtureServer s_server;
  static inline int s_port = 0;
  // Set by SetUp, so a watched client must run its transfers while the test that created it is the
  // current one.
  static inline HttpFixture *s_current = nullptr;
};

// Builds the string from the length and not from a terminator, so zero bytes inside the body
// survive the comparison. It needs a buffer to read from; ErrorStatusCarriesThePage shows that a
// failed answer leaves none.
std::string Body(const CCurl &c) {
  return std::string(reinterpret_cast<const char *>(c.CurlGetResponseBuffer()),
                     static_cast<size_t>(c.CurlGetResponseLength()));
}

TEST_F(HttpFixture, GetIntoFileGetsExtension) {
  CCurl c;
  std::string name = (s_dir / "jix.dat").string();
  c.CurlSetHttpGetFilename(name.c_str());
  c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(c.CurlGetResponseCode(), 200);
  // The name gains the extension instead of having its old one replaced: jix.dat becomes
  // jix.dat.html, and the getter returns the new name after the transfer.
  EXPECT_EQ(std::string(c.CurlGetHttpGetFilename()), name + ".html");
  EXPECT_EQ(Slurp(name + ".html"), "<html>hello world</html>\n");
  EXPECT_EQ(std::string(c.CurlGetFileExtension()), "html");
}

TEST_F(HttpFixture, BufferHoldsExactBytes) {
  struct Case {
    const char *path;
    std::string want;
  };
  // Holds each byte value from 0 to 255 once, so a body cut at a zero byte or altered at a line
  // end would differ.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  // The 20000-byte body is larger than the 16384 bytes libcurl passes to a write callback at most
  // by default, so the buffer has to be extended across several calls.
  const Case cases[] = {{"/bytes", all}, {"/lines", "a\r\nb\nc\rd"}, {"/big", std::string(20000, 'x')}};
  for (const Case &k : cases) {
    CCurl c;
    c.CurlSetWriteToBuffer(1);
    c.CurlPerform(Url(k.path).c_str(), CCurl::kHttpGet);
    ASSERT_NE(c.CurlGetResponseBuffer(), nullptr) << k.path;
    EXPECT_EQ(Body(c), k.want) << k.path;
    // The index equals the length, so this reads one byte past the body: the terminator must be
    // present but not counted.
    EXPECT_EQ(c.CurlGetResponseBuffer()[c.CurlGetResponseLength()], 0) << "zero byte after the data";
  }
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/empty").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(c.CurlGetResponseLength(), 0);
  EXPECT_EQ(c.CurlGetResponseCode(), 200);
}

TEST_F(HttpFixture, ChunkedBodyAndItsProgressText) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/chunked").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(Body(c), "first,second,third");
  // The body is 5 + 1 + 6 + 1 + 5 = 18 bytes. A chunked answer announces no total, so the text
  // stops after the received count, unlike the one in ProgressRecordCountsBody.
  EXPECT_EQ(reports.back(), "Http: get: received (18)");
}

TEST_F(HttpFixture, NotFoundKeepsFileAndReports) {
  CCurl c;
  Watch(c);
  // With the name kept, the HTML answer is stored as err.out itself; without this setting an
  // extension would be added, as in GetIntoFileGetsExtension.
  c.CurlSetKeepFilename(1);
  std::string name = (s_dir / "err.out").string();
  c.CurlSetHttpGetFilename(name.c_str());
  c.CurlParseUrl(Url("/missing").c_str());
  std::string text = ThrownText([&] { c.CurlPerform(Url("/missing").c_str(), CCurl::kHttpGet); });
  EXPECT_EQ(c.CurlGetResponseCode(), 404);
  ASSERT_NE(c.CurlGetResponseFilename(), nullptr);
  EXPECT_EQ(std::string(c.CurlGetResponseFilename()), name);
  EXPECT_EQ(Slurp(name), "<html><body>not here</body></html>");
  // Picks the report that begins with the class text; calling rfind with position 0 tests the
  // prefix only. The thrown text must then repeat this report word for word.
  std::string status;
  for (const auto &r : reports)
    if (r.rfind("http: Client Error.", 0) == 0) status = r;
  ASSERT_FALSE(status.empty());
  EXPECT_NE(status.find("Http ErrCode(404)"), std::string::npos);
  EXPECT_EQ(text, "Error: Http Get Request Failed. Error =  " + status + ".");
}

// An error answer's status text, reported once and carried by the thrown
// text, holds the page the server sent, whether the body went to a file or
// to memory.
TEST_F(HttpFixture, ErrorStatusCarriesThePage) {
  struct Case {
    const char *path;
    int code;
    const char *lead;  // the class text and the remote host
    const char *reason;
    const char *html;  // what follows "Http ErrMsg("
  };
  // The message carries what follows the opening html tag. For /missing the server sends
  // <html><body>not here</body></html>, and the message starts at <body>. Where no tag is found
  // early enough in the page, the fixed words "No HTML found" take its place.
  const Case cases[] = {
      {"/missing", 404, "http: Client Error.", "Not Found", "<body>not here</body></html>"},
      {"/langpage", 500, "http: Server Error.", "Internal Server Error", "\n<body>try later</body>\n</html>"},
      {"/latepage", 404, "http: Client Error.", "Not Found", "No HTML found"},  // begins past 8192 bytes
      {"/plainfail", 503, "http: Server Error.", "Service Unavailable", "No HTML found"},
  };
  for (const Case &k : cases) {
    // Both destinations are tried because the page has to be read back from the file in one case
    // and from memory in the other, with the same status text as the result.
    for (bool toFile : {true, false}) {
      SCOPED_TRACE(std::string(k.path) + (toFile ? " into a file" : " into memory"));
      reports.clear();
      CCurl c;
      Watch(c);
      c.CurlParseUrl(Url(k.path).c_str());
      c.CurlSetKeepFilename(1);
      const std::string name = (s_dir / "page.out").string();
      if (toFile)
        c.CurlSetHttpGetFilename(name.c_str());
      else
        c.CurlSetWriteToBuffer(1);
      std::string text = ThrownText([&] { c.CurlPerform(Url(k.path).c_str(), CCurl::kHttpGet); });
      const std::string status = std::string(k.lead) + " Remote Host(127.0.0.1), Http ErrCode(" +
                                 std::to_string(k.code) + "), Http Err(" + k.reason + ") Http ErrMsg(" + k.html +
                                 ")";
      // The first count wants the exact status once. The second counts by prefix, so a further
      // report with the same class text but other details would fail as well.
      EXPECT_EQ(std::count(reports.begin(), reports.end(), status), 1);
      EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                              [&](const std::string &r) { return r.rfind(k.lead, 0) == 0; }),
                1);
      EXPECT_EQ(text, "Error: Http Get Request Failed. Error =  " + status + ".");
      EXPECT_EQ(c.CurlGetResponseCode(), k.code);
      if (toFile) {
        ASSERT_NE(c.CurlGetResponseFilename(), nullptr);
        EXPECT_EQ(std::string(c.CurlGetResponseFilename()), name);
        const std::string seeFile = "http: Error: Http Get Request Failed. see file: (" + name + ")";
        auto at = [&](const std::string &r) {
          return std::find(reports.begin(), reports.end(), r) - reports.begin();
        };
        EXPECT_LT(at(status), at(seeFile)) << "the status comes before the file's name";
        // "No HTML found" is the client's own wording and not part of the answer, so the file is
        // searched only when the expected text came from the server.
        if (std::string(k.html) != "No HTML found") {
          EXPECT_NE(Slurp(name).find(k.html), std::string::npos);
        }
      } else {
        EXPECT_EQ(c.CurlGetResponseBuffer(), nullptr) << "the buffer of a failed answer is freed";
      }
    }
  }
}

// A page answered with success: the failure text the service clients raise
// for it carries the page from the file written or from memory.
TEST_F(HttpFixture, HttpErrorTextOfAPageAnsweredWithSuccess) {
  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "into a file" : "into memory");
    CCurl c;
    c.CurlParseUrl(Url("/hello").c_str());
    const std::string name = (s_dir / "ok.out").string();
    if (toFile)
      c.CurlSetHttpGetFilename(name.c_str());
    else
      c.CurlSetWriteToBuffer(1);
    c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
    char err[512];
    // The returned number is the capacity without the terminator, 511 here, and not the length of
    // the text, which is much shorter. The page part begins after the opening html tag and ends
    // with the closing one, so the final newline of the body is absent.
    EXPECT_EQ(c.CurlFormatHttpError(err, sizeof err), sizeof err - 1);
    EXPECT_STREQ(err,
                 "Error: Http Get did not succeed. Remote Host(127.0.0.1), Http ErrCode(200), Http Err(OK) "
                 "Http ErrMsg(hello world</html>)");
  }
}

TEST_F(HttpFixture, RedirectKeepsOnlyFinalBlock) {
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/redirect").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(c.CurlGetResponseCode(), 200);
  // libcurl delivers the header lines of each answer in a redirect chain. The stored header must
  // therefore start over with the final answer: it has no 302 and begins with a status line.
  std::string h = c.CurlGetResponseHeader();
  EXPECT_EQ(h.find("302"), std::string::npos) << h;
  EXPECT_EQ(h.rfind("HTTP/1.", 0), 0u);
}

TEST_F(HttpFixture, EncodingsArriveDecoded) {
  // Value 1 is tried with deflate, 2 with gzip, and 3 with both, so 3 has to accept either. Only
  // the first element spells out std::pair; it fixes the element type for the braced ones after
  // it.
  for (auto [path, enc] : {std::pair{"/deflate", 1}, {"/gzip", 2}, {"/gzip", 3}, {"/deflate", 3}}) {
    CCurl c;
    c.CurlSetWriteToBuffer(1);
    c.CurlSetEncode(enc);
    c.CurlPerform(Url(path).c_str(), CCurl::kHttpGet);
    EXPECT_EQ(Body(c), "packed body") << path << " " << enc;
  }
}

TEST_F(HttpFixture, BasicAuthentication) {
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlSetUsername("u");
  c.CurlSetPassword("p");
  c.CurlSetAuthentication(1);
  c.CurlPerform(Url("/basic").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(Body(c), "welcome");
  CCurl none;
  none.CurlSetWriteToBuffer(1);
  none.CurlSetUsername("u");
  none.CurlSetPassword("p");
  // The same name and password are set as above, but mode 0 must not use them: the server answers
  // 401, and that code stays readable after the throw.
  none.CurlSetAuthentication(0);
  EXPECT_NE(ThrownText([&] { none.CurlPerform(Url("/basic").c_str(), CCurl::kHttpGet); }), "<nothing thrown>");
  EXPECT_EQ(none.CurlGetResponseCode(), 401);
}

TEST_F(HttpFixture, HeadersApplyToOneTransfer) {
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlAddHeader("X-One: 1");
  c.CurlAddHeader("");
  c.CurlAddHeader("X-Two: 2");
  c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
  // The header list is used up by the transfer. The second request therefore logs nothing between
  // its path and its body size, which leaves two spaces in the line.
  EXPECT_EQ(c.CurlGetHeaderCount(), 0);
  c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "GET /hello X-One=1,X-Two=2 0");
  EXPECT_EQ(lines[1], "GET /hello  0");
}

TEST_F(HttpFixture, PutAndPostSendWholeBody) {
  std::string file = (s_dir / "send.bin").string();
  std::string data(5000, '\0');
  // The cast keeps the value modulo 256. Because 7 and 256 share no factor, all byte values occur;
  // at i = 37, for example, 259 becomes 3.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  // The temporary stream is closed at the end of this statement, so the whole file is written
  // before the upload opens it.
  std::ofstream(file, std::ios::binary) << data;
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlSetUploadFilename(file.c_str());
  c.CurlPerform(Url("/put").c_str(), CCurl::kHttpPut);
  EXPECT_EQ(Body(c), data);
  // Clears the file name so that the buffer set below is the only upload source for the second
  // request.
  c.CurlSetUploadFilename(nullptr);
  const long long nums[] = {1, 2};
  c.CurlSetUploadBuffer(1, nums, sizeof nums);
  c.CurlPerform(Url("/post").c_str(), CCurl::kHttpPost);
  // Two 8-byte integers make 16 bytes, most of them zero, so the upload must go by the given size
  // and cannot stop at a zero byte.
  EXPECT_EQ(c.CurlGetResponseLength(), 16);
  EXPECT_EQ(std::memcmp(c.CurlGetResponseBuffer(), nums, sizeof nums), 0);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "PUT /put  5000");
  EXPECT_EQ(lines[1], "POST /post  16");
}

// A Digest round or a 307 redirect sends the body again after libcurl
// rewinds it: every send must be whole.
TEST_F(HttpFixture, ResentBodiesAreWhole) {
  std::string file = (s_dir / "digest.bin").string();
  std::string data(70000, '\0');
  // The period 251 does not divide the usual block sizes, so a resend from a wrong offset shows up
  // in the comparison. The byte at 16384, for example, is 69, while the one at 0 is 0.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  std::ofstream(file, std::ios::binary) << data;
  const char buffer[] = "buffered body bytes";
  // Source 0 is the file and source 1 the memory buffer. Each is sent with PUT and with POST,
  // since the two sources are rewound in different ways.
  for (int source = 0; source < 2; ++source) {
    for (uint32_t op : {CCurl::kHttpPut, CCurl::kHttpPost}) {
      SCOPED_TRACE(std::to_string(source) + " " + std::to_string(op));
      std::remove(s_log.c_str());
      CCurl c;
      c.CurlSetTimeout(10);  // a cut body would leave the server waiting
      c.CurlSetWriteToBuffer(1);
      c.CurlSetUsername("u");
      c.CurlSetPassword("p");
      c.CurlSetAuthentication(2);
      if (source == 0)
        c.CurlSetUploadFilename(file.c_str());
      else
        c.CurlSetUploadBuffer(1, buffer, sizeof buffer - 1);
      const std::string want = source == 0 ? data : std::string(buffer);
      const std::string method = op == CCurl::kHttpPut ? "PUT" : "POST";
      c.CurlPerform(Url("/digest").c_str(), op);
      EXPECT_EQ(c.CurlGetResponseCode(), 200);
      EXPECT_EQ(Body(c), want);
      auto lines = LogLines();
      ASSERT_FALSE(lines.empty());
      // Only the last line is checked, because the requests that come before the authenticated one
      // are part of the Digest negotiation and their body size is not fixed.
      EXPECT_EQ(lines.back(), method + " /digest  " + std::to_string(want.size()));
      std::remove(s_log.c_str());
      // The same client goes on to the redirect. Authentication is switched off and the log
      // removed first, so exactly two lines are expected: the request to /moved and its repeat.
      c.CurlSetAuthentication(0);
      c.CurlPerform(Url("/moved").c_str(), op);
      EXPECT_EQ(Body(c), want);
      lines = LogLines();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], method + " /moved  " + std::to_string(want.size()));
      // A 307 keeps the method, so a POST reaches /put still as a POST, with the same body size as
      // in the first request.
      EXPECT_EQ(lines[1], method + " /put  " + std::to_string(want.size()));
    }
  }
}

TEST_F(HttpFixture, DeleteGoesToBuffer) {
  CCurl c;
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/thing").c_str(), CCurl::kHttpDelete);
  EXPECT_EQ(Body(c), "deleted");
  EXPECT_EQ(LogLines().at(0), "DELETE /thing  0");
}

TEST_F(HttpFixture, RefusalsBeforeAnyRequest) {
  struct Case {
    uint32_t op;
    int toBuffer;
    const char *text;
  };
  // Rows with toBuffer 0 have no destination at all. The last two show that for FTP put and FTP
  // command a buffer does not replace the file name.
  const Case cases[] = {
      {CCurl::kHttpGet, 0, "Error: Http Filename for Get Response is not set.."},
      {CCurl::kHttpPut, 0, "Error: Http Filename for Put Response is not set.."},
      {CCurl::kHttpPost, 0, "Error: Http Filename for Put Post Response is not set.."},
      {CCurl::kFtpGet, 0, "Error: Ftp Filename for Get Response is not set.."},
      {CCurl::kFtpPut, 1, "Error: Writing to a buffer is not supported for this operation.."},
      {CCurl::kFtpCommand, 1, "Error: Ftp Filename for Put/Cmd Response is not set.."},
  };
  for (const Case &k : cases) {
    CCurl c;
    Watch(c);
    c.CurlSetWriteToBuffer(k.toBuffer);
    // Cleared after the setters, so the single report expected below comes from CurlPerform alone.
    reports.clear();
    EXPECT_EQ(ThrownText([&] { c.CurlPerform(Url("/hello").c_str(), k.op); }), k.text);
    ASSERT_EQ(reports.size(), 1u);
    // The thrown text is the reported text with one more period, which is why the expected strings
    // end in two.
    EXPECT_EQ(reports[0] + ".", k.text);
  }
  CCurl c;
  EXPECT_EQ(ThrownText([&] { c.CurlPerform(nullptr, CCurl::kHttpGet); }), "Error: Url request ptr is null..");
  EXPECT_EQ(ThrownText([&] { c.CurlPerform("", CCurl::kHttpGet); }), "Error: Url request is empty..");
  // None of the refused calls in this test, with whatever operation or URL, may have reached the
  // server.
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(HttpFixture, CancelAtFirstProgressReport) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  // Plain messages get 1 and the first report with a progress record gets 0, so the cancel comes
  // from inside the running transfer and not from a message sent before it.
  answer = [](const char *, const CurlProgress *p) { return p ? 0 : 1; };
  std::string text = ThrownText([&] { c.CurlPerform(Url("/slow").c_str(), CCurl::kHttpGet); });
  EXPECT_EQ(text, "Cancel request detected...Operation canceled..");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "Cancel Request Detected...Operation Cancelled.");
  // When libcurl itself ends the transfer, the response code holds libcurl's result instead of an
  // HTTP status; 42 is CURLE_ABORTED_BY_CALLBACK.
  EXPECT_EQ(c.CurlGetResponseCode(), 42);
}

// A cancel once part of the body is in the file removes the file, under
// the name asked for and under the one the answer's type gave it.
TEST_F(HttpFixture, CancelAfterTheBodyBeganRemovesThePartWrittenFile) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "name kept" : "extension applied");
    CCurl c;
    Watch(c);
    c.CurlSetKeepFilename(keep ? 1 : 0);
    const std::string name = (s_dir / "part.dat").string();
    c.CurlSetHttpGetFilename(name.c_str());
    std::string written;
    // Lets the transfer run until bytes have arrived and the output file exists, then notes its
    // name and returns 0 from there on. The name is asked for during the transfer because it may
    // have gained an extension by then.
    answer = [&](const char *, const CurlProgress *p) {
      if (p && p->dlnow > 0 && written.empty()) {
        const std::string now = c.CurlGetHttpGetFilename();
        if (fs::exists(now)) written = now;
      }
      return written.empty() ? 1 : 0;
    };
    const std::string text = ThrownText([&] { c.CurlPerform(Url("/slow").c_str(), CCurl::kHttpGet); });
    EXPECT_EQ(text, "Cancel request detected...Operation canceled..");
    ASSERT_FALSE(written.empty()) << "the body had begun to arrive in the file";
    EXPECT_FALSE(fs::exists(written)) << written;
    // With the extension applied, written and name differ, so the name originally asked for is
    // checked separately for leftovers.
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(c.CurlGetResponseFilename(), nullptr) << "no response file";
  }
}

TEST_F(HttpFixture, ProgressRecordCountsBody) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/slow").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(lastProgress.flag, 1);
  EXPECT_EQ(lastProgress.dltotal, 4000.0);
  // The record was copied by Status, so it can still be read after the transfer. The last one must
  // show the complete body, with received equal to expected.
  EXPECT_EQ(lastProgress.dlnow, 4000.0);
  EXPECT_EQ(reports.back(), "Http: get: received (4000), total expected (4000)");
}

TEST_F(HttpFixture, CallbackErrorArrivesAsItself) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  answer = [](const char *, const CurlProgress *p) -> int {
    // The callback runs beneath libcurl's C code. The exception must still reach the caller of
    // CurlPerform with its own type and text, not turned into a cancel or a libcurl error.
    if (p) throw std::runtime_error("user failure");
    return 1;
  };
  try {
    c.CurlPerform(Url("/slow").c_str(), CCurl::kHttpGet);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "user failure");
  }
  // Without this reset the next transfer's progress report would throw the same exception again.
  answer = nullptr;
  c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
  EXPECT_EQ(c.CurlGetResponseCode(), 200) << "the object stays usable";
}

// A client destroyed and the connections closed from inside another
// client's transfer leave the shared handle, and that transfer, as they are.
TEST_F(HttpFixture, ClientDestroyedInsideAnotherTransfer) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  CURL *const handle = CurlModuleHandle();
  answer = [&](const char *, const CurlProgress *p) -> int {
    if (p) {
      { CCurl other; }
      CurlCloseConnections();
      EXPECT_EQ(CurlModuleHandle(), handle);
    }
    return 1;
  };
  c.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
  answer = nullptr;
  EXPECT_EQ(c.CurlGetResponseCode(), 200);
  // The full page must arrive in spite of the interference: <html>hello world</html> is 24 bytes
  // and the newline makes 25.
  EXPECT_EQ(c.CurlGetResponseLength(), 25);
}

TEST_F(HttpFixture, NestedTransferIsRefused) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  answer = [&](const char *, const CurlProgress *p) -> int {
    EXPECT_TRUE(CurlTransferRunning());
    if (p) {
      CCurl inner;
      inner.CurlSetWriteToBuffer(1);
      // This call throws before sending anything. Nothing in the callback catches it, so the
      // exception also ends the outer transfer, and its text is what the outer ThrownText returns.
      inner.CurlPerform(Url("/hello").c_str(), CCurl::kHttpGet);
    }
    return 1;
  };
  EXPECT_EQ(ThrownText([&] { c.CurlPerform(Url("/slow").c_str(), CCurl::kHttpGet); }),
            "Error: A request is already in progress.");
  // The running mark must be dropped when a transfer ends by an exception too, or later requests
  // would be refused.
  EXPECT_FALSE(CurlTransferRunning());
  for (const auto &l : LogLines()) EXPECT_EQ(l.find("/hello"), std::string::npos) << "the inner request was sent";
}

TEST_F(HttpFixture, LongResponseHeaderIsCut) {
  CCurl c;
  Watch(c);
  c.CurlSetWriteToBuffer(1);
  c.CurlPerform(Url("/bigheader").c_str(), CCurl::kHttpGet);
  // The header store holds 8192 bytes, one of them for the terminator.
  EXPECT_EQ(std::strlen(c.CurlGetResponseHeader()), 8191u);
  size_t cuts = 0;
  for (const auto &r : reports) cuts += r == "http: Response Header truncated.";
  // 200 lines of 74 bytes after the status line: the lines past the
  // 8191-byte mark, and the one that crosses it, each report once.
  EXPECT_GT(cuts, 90u);
  // 8191 / 74 is a little under 111, so at most 110 of the 200 lines fit whole and at least 90
  // report a cut. The other header lines, such as the closing blank one, shift the count a little,
  // hence a range.
  EXPECT_LT(cuts, 100u);
  EXPECT_EQ(Body(c), "ok");
}

TEST_F(HttpFixture, ConnectionRefused) {
  CCurl c;
  std::string name = (s_dir / "never.dat").string();
  // The target exists before the transfer, so a cleanup that deleted by name without having opened
  // the file would be noticed.
  std::ofstream(name) << "keep";
  c.CurlSetFtpGetFilename(name.c_str());
  std::string text = ThrownText([&] { c.CurlPerform("ftp://127.0.0.1:1/x", CCurl::kFtpGet); });
  // No server answered, so the code is libcurl's own: 7 is CURLE_COULDNT_CONNECT. Port 1 on the
  // loopback address normally has no listener and refuses at once.
  EXPECT_EQ(c.CurlGetResponseCode(), 7);
  EXPECT_NE(text.find("Error: Ftp Get Request Failed. Error = "), std::string::npos) << text;
  EXPECT_NE(text.find("Curl Error Code = 7."), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(name)) << "a file never opened is not deleted";
}

// An HTTPS server whose certificate, signed by a test CA, names only
// "elsewhere.test": the peer check passes with the CA, the host check fails.
class HttpsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("jix_url_https_" + std::to_string(::getpid()));
    fs::create_directories(s_dir);
    const std::string d = s_dir.string();
    // Creates a self-signed CA, then a server key with a signing request, and signs that request
    // with the CA. The steps are joined by &&, so one failure stops the chain and gives a non-zero
    // status; openssl's own messages are discarded.
    const std::string script =
        "cd " + d +
        " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA "
        "-keyout ca.key -out ca.crt 2>/dev/null && openssl req -newkey rsa:2048 -nodes "
        "-subj /CN=elsewhere.test -keyout srv.key -out srv.csr 2>/dev/null && "
        "printf 'subjectAltName=DNS:elsewhere.test' > ext.cnf && openssl x509 -req -in srv.csr -CA ca.crt "
        "-CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out srv.crt 2>/dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // The certificate and key follow the log path as extra arguments; HttpFixture starts the same
    // script with the log alone and talks plain HTTP to it.
    s_server.Start(JIX_TEST_NET_FIXTURES "/http_fixture.py", {d + "/requests.log", d + "/srv.crt", d + "/srv.key"});
    s_port = s_server.port;
    ASSERT_GT(s_port, 0) << "the HTTPS fixture server did not start";
  }
  static void TearDownTestSuite() {
    s_server.Stop();
    fs::remove_all(s_dir);
  }
  // The address is numeric while the certificate names only elsewhere.test, so a transfer with the
  // host check on cannot succeed.
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(s_port) + "/hello"; }
  static inline fs::path s_dir;
  static inline FixtureServer s_server;
  static inline int s_port = 0;
};

TEST_F(HttpsFixture, PeerAndHostChecks) {
  const std::string ca = (s_dir / "ca.crt").string();
  // This bundle must exist on the machine: with an unreadable CA file libcurl reports 77 instead
  // of the 60 expected below.
  const std::string other = "/etc/ssl/certs/ca-certificates.crt";  // the public CAs only
  struct Case {
    const std::string *caFile;
    int peer, host;
    int wantCode;  // 200, or libcurl's code of the failure
  };
  // Each check is switched separately. The test CA passes the peer check, and turning the host
  // check on gives 60; the public CAs do not know the issuer, which also gives 60, until the peer
  // check is turned off.
  const Case cases[] = {
      {&ca, 1, 0, 200},
      {&ca, 1, 1, 60},  // the certificate names another host
      {&other, 1, 0, 60},
      {&other, 0, 0, 200},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(*k.caFile + " peer " + std::to_string(k.peer) + " host " + std::to_string(k.host));
    CCurl c;
    c.CurlSetWriteToBuffer(1);
    c.CurlSetSslCertificateFile(k.caFile->c_str());
    c.CurlSetSslVerifyPeer(k.peer);
    c.CurlSetSslVerifyHost(k.host);
    std::string text = ThrownText([&] { c.CurlPerform(Url().c_str(), CCurl::kHttpGet); });
    EXPECT_EQ(c.CurlGetResponseCode(), k.wantCode) << text;
    if (k.wantCode == 200)
      EXPECT_EQ(Body(c), "<html>hello world</html>\n");
    else
      EXPECT_NE(text.find("Curl Error Code = 60."), std::string::npos) << text;
  }
}

// libcurl refuses SSLv2 and SSLv3 when the option is set; the transfer then
// runs with its default TLS version.
TEST_F(HttpsFixture, OldSslVersionsFallBackToDefault) {
  for (int v : {2, 3}) {
    CCurl c;
    c.CurlSetWriteToBuffer(1);
    c.CurlSetSslCertificateFile((s_dir / "ca.crt").c_str());
    // The certificate names another host, so this check is turned off to leave the TLS version as
    // the only thing under test.
    c.CurlSetSslVerifyHost(0);
    c.CurlSetSslVersion(v);
    c.CurlPerform(Url().c_str(), CCurl::kHttpGet);
    EXPECT_EQ(c.CurlGetResponseCode(), 200) << v;
  }
}

// An FTP server (pyftpdlib) over a small tree: pub/a.txt, pub/b.txt, empty/.
class FtpFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("jix_url_ftp_" + std::to_string(::getpid()));
    s_root = s_dir / "root";
    MakeFtpTree(s_root);
    s_log = s_dir / "commands.log";
    s_server.Start(JIX_TEST_NET_FIXTURES "/ftp_fixture.py", {s_root.string(), s_log.string()});
    s_port = s_server.port;
    ASSERT_GT(s_port, 0) << "the FTP fixture server did not start";
  }
  static void TearDownTestSuite() {
    s_server.Stop();
    fs::remove_all(s_dir);
  }
  // Only the command log is reset between tests. The served tree is shared by the whole suite, so
  // files and directories created by one test remain for the later ones.
  void SetUp() override { std::remove(s_log.c_str()); }
  std::string Url(const char *path) const { return "ftp://127.0.0.1:" + std::to_string(s_port) + path; }
  void Login(CCurl &c) {
    c.CurlSetUsername("u");
    c.CurlSetPassword("p");
  }
  std::vector<std::string> Commands() const { return ReadLines(s_log); }
  static inline fs::path s_dir, s_root, s_log;
  static inline FixtureServer s_server;
  static inline int s_port = 0;
};

TEST_F(FtpFixture, GetIntoFileAndBufferBothModes) {
  // Mode 1 must make the client send PORT (active) and mode 0 PASV (passive); the server's command
  // log proves which one was used.
  for (int mode : {1, 0}) {
    CCurl c;
    Login(c);
    c.CurlSetFtpConnectionMode(mode);
    std::string name = (s_dir / "got.txt").string();
    c.CurlSetFtpGetFilename(name.c_str());
    c.CurlPerform(Url("/pub/a.txt").c_str(), CCurl::kFtpGet);
    EXPECT_EQ(Slurp(name), "alpha\n") << "mode " << mode;
    CCurl b;
    Login(b);
    b.CurlSetFtpConnectionMode(mode);
    b.CurlSetWriteToBuffer(1);
    b.CurlPerform(Url("/pub/b.txt").c_str(), CCurl::kFtpGet);
    EXPECT_EQ(Body(b), "bravo\n");
    bool sawPort = false, sawPasv = false;
    for (const auto &l : Commands()) {
      sawPort |= l.rfind("PORT", 0) == 0;
      sawPasv |= l.rfind("PASV", 0) == 0;
    }
    EXPECT_EQ(sawPort, mode == 1);
    EXPECT_EQ(sawPasv, mode == 0);
    // The second round must not see the PORT line of the first, since it expects none.
    std::remove(s_log.c_str());
  }
}

TEST_F(FtpFixture, PutCreatesMissingDirectories) {
  CCurl c;
  Login(c);
  c.CurlSetFtpConnectionMode(0);
  std::string src = (s_dir / "up.bin").string();
  std::ofstream(src, std::ios::binary) << std::string(3000, 'u');
  c.CurlSetUploadFilename(src.c_str());
  std::string reply = (s_dir / "put.out").string();
  // FTP put refuses to write its response to a buffer, as RefusalsBeforeAnyRequest shows, so a
  // reply file is named.
  c.CurlSetFtpPutFilename(reply.c_str());
  c.CurlPerform(Url("/new/deeper/up.bin").c_str(), CCurl::kFtpPut);
  EXPECT_EQ(Slurp(s_root / "new" / "deeper" / "up.bin"), std::string(3000, 'u'));
}

TEST_F(FtpFixture, DirectoryListings) {
  CCurl c;
  Login(c);
  c.CurlSetFtpConnectionMode(0);
  c.CurlSetWriteToBuffer(1);
  c.CurlSetFtpDirListType(1);
  c.CurlPerform(Url("/pub/").c_str(), CCurl::kFtpDir);
  // The listing is compared whole, so pub must still hold just these two files.
  // CommandRepliesAndOrder adds pub/newdir to the same tree and therefore has to stay after this
  // test.
  EXPECT_EQ(Body(c), "a.txt\nb.txt\n");  // the fixture's binary-mode line ends
  c.CurlSetFtpDirListType(0);
  c.CurlPerform(Url("/pub/").c_str(), CCurl::kFtpDir);
  EXPECT_NE(Body(c).find(" a.txt\n"), std::string::npos) << Body(c);
  EXPECT_NE(Body(c).find("-rw"), std::string::npos) << Body(c);
  c.CurlPerform(Url("/empty/").c_str(), CCurl::kFtpDir);
  // The client is reused, so a length of 0 also shows that the previous listing has been dropped.
  EXPECT_EQ(c.CurlGetResponseLength(), 0);
}

TEST_F(FtpFixture, CommandRepliesAndOrder) {
  CCurl c;
  Login(c);
  c.CurlSetFtpConnectionMode(0);
  c.CurlSetWriteToBuffer(1);
  std::string reply = (s_dir / "cmd.out").string();
  // Needed although the output goes to a buffer: an FTP command without this name is refused.
  c.CurlSetFtpPutFilename(reply.c_str());
  c.CurlAddHeader("CWD /pub");
  // For this operation the header list carries FTP commands. The path is relative, so the
  // directory appears under pub only if CWD was carried out first.
  c.CurlAddHeader("MKD newdir");
  c.CurlPerform(Url("/").c_str(), CCurl::kFtpCommand);
  EXPECT_TRUE(fs::is_directory(s_root / "pub" / "newdir"));
  auto cmds = Commands();
  auto cwd = std::find(cmds.begin(), cmds.end(), "CWD /pub");
  auto mkd = std::find(cmds.begin(), cmds.end(), "MKD newdir");
  // A missing command would make find return the end iterator, so both are checked before their
  // positions are compared.
  ASSERT_NE(mkd, cmds.end());
  ASSERT_NE(cwd, cmds.end());
  EXPECT_LT(cwd, mkd);
  // 257 is the FTP reply to a directory being created, so the server's replies must end up in the
  // response header text.
  EXPECT_NE(std::string(c.CurlGetResponseHeader()).find("257"), std::string::npos);
  EXPECT_GT(c.CurlGetResponseCode(), 0);
}

// The upload callbacks with a fake transfer: positions are 64-bit and a
// rewind really moves back.
TEST(CurlUpload, SeekMovesTheBufferPosition) {
  CCurl c;
  const char data[] = "0123456789";
  c.CurlSetUploadBuffer(1, data, 10);
  // No transfer runs here, so the size at which the callbacks stop is set directly.
  c.SetUploadSizeForTest(10);
  char buf[16] = {};
  EXPECT_EQ(CCurl::CurlReadCallback(buf, 1, 4, &c), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(CCurl::CurlSeekCallback(&c, 0, SEEK_SET), CURL_SEEKFUNC_OK);
  // The rewind put the position back to 0, so asking for 16 bytes gives all 10; the read after it
  // gives 0, which libcurl takes as the end of the body.
  EXPECT_EQ(CCurl::CurlReadCallback(buf, 1, 16, &c), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(CCurl::CurlReadCallback(buf, 1, 16, &c), 0u);
  EXPECT_EQ(CCurl::CurlSeekCallback(&c, 7, SEEK_SET), CURL_SEEKFUNC_OK);
  EXPECT_EQ(CCurl::CurlReadCallback(buf, 1, 16, &c), 3u);
  // Position 10 is the end of the data and 11 lies beyond it, so the seek is refused as a failure.
  EXPECT_EQ(CCurl::CurlSeekCallback(&c, 11, SEEK_SET), CURL_SEEKFUNC_FAIL);
  CCurl noSource;
  noSource.SetUploadSizeForTest(10);
  // A client with neither file nor buffer answers CANTSEEK, which lets libcurl look for another
  // way, whereas FAIL ends the transfer.
  EXPECT_EQ(CCurl::CurlSeekCallback(&noSource, 0, SEEK_SET), CURL_SEEKFUNC_CANTSEEK);
}

TEST(CurlUpload, SizesPastFourGibDoNotWrap) {
  CCurl c;
  const int64_t big = (int64_t{1} << 32) + 5;  // 4 GiB and 5 bytes
  static char window[8];
  // The null pointer with a size of 4294967301 lets the position arithmetic be tested without
  // allocating 4 GiB; reads must still return correct counts.
  c.CurlSetUploadBuffer(1, nullptr, static_cast<uint64_t>(big));
  c.SetUploadSizeForTest(big);
  EXPECT_EQ(CCurl::CurlSeekCallback(&c, big - 3, SEEK_SET), CURL_SEEKFUNC_OK);
  EXPECT_EQ(CCurl::CurlReadCallback(window, 1, 8, &c), 3u);
  // The count of 3 alone would not reveal a wrap: cut to 32 bits, the size is 5 and the position
  // 2, which also leaves 3. The stored position would then be 5 instead of 4294967301.
  EXPECT_EQ(c.UploadPosition(), big);
  EXPECT_EQ(CCurl::CurlReadCallback(window, 1, 8, &c), 0u);
}


// A test program that dies without stopping its fixture server must not
// leave the server behind: it would keep the program's output open and the
// test run would wait for it. Each server here is started by a short-lived
// child that ends at once; the server holds the write end of a pipe, so the
// pipe ends when the server has gone.
TEST(FixtureServers, EndWithTheProgramThatStartedThem) {
  const fs::path dir = fs::temp_directory_path() / ("jix_url_orphan_" + std::to_string(::getpid()));
  MakeFtpTree(dir / "root");
  const std::string log = (dir / "requests.log").string();
  struct Case {
    const char *script;
    std::vector<std::string> args;
  };
  const Case cases[] = {{JIX_TEST_NET_FIXTURES "/http_fixture.py", {log}},
                        {JIX_TEST_NET_FIXTURES "/ftp_fixture.py", {(dir / "root").string(), log}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.script);
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      // The child keeps only the write end, which the server then inherits.
      close(held[0]);
      // The server's messages would go to this run's output.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      FixtureServer server;
      server.Start(k.script, k.args);
      // The server is a child of this short-lived process, so the parent learns its id only
      // through the pipe; -1 reports that it did not start.
      const pid_t started = server.port > 0 ? server.pid : -1;
      (void)!write(held[1], &started, sizeof started);
      // _exit runs no destructors, so nothing stops the server on the way out, and the child does
      // not go on into the rest of the test run.
      _exit(0);  // without stopping the server
    }
    // The parent's own copy of the write end must be closed, or the pipe would never reach its end
    // even after the server has gone.
    close(held[1]);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    pid_t server = -1;
    // The child has already ended, so its id is waiting in the pipe. Reading it here leaves
    // nothing but the end of the pipe for the loop below to find.
    ASSERT_EQ(read(held[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ASSERT_GT(server, 0) << "the server did not start";
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ended && std::chrono::steady_clock::now() < until) {
      pollfd p{held[0], POLLIN, 0};
      char ch = 0;
      // When the last write end closes, poll wakes and read returns 0, which counts as ended. The
      // 100 ms slices let the loop check its 15-second limit in between.
      if (poll(&p, 1, 100) > 0) ended = read(held[0], &ch, 1) == 0;
    }
    close(held[0]);
    EXPECT_TRUE(ended) << "the server outlived the program that started it";
    // A server that outlived the limit is killed here, so that a failed test does not itself hold
    // up the test run.
    if (!ended) kill(server, SIGKILL);
  }
  fs::remove_all(dir);
}

}  // namespace
