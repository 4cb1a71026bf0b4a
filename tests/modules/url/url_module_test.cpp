// The JIXnetURL class driven through language statements against the local
// HTTP and FTP fixture servers: properties, status texts and the callback
// function (cancel, errors, nested requests, its result), transfers and
// their refusals.
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "fixture_server.hpp"
#include "text_files.hpp"
#include "module_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// The lines that begin with the prefix, without it.
std::vector<std::string> Tagged(const std::string &text, const std::string &prefix) {
  // The test rfind(prefix, 0) == 0 looks at position 0 alone, so it means "starts with". With the
  // prefix "S|", the line "S|Http Get completed." yields "Http Get completed."; a line without the
  // prefix is dropped, and the order of the output is kept. If nothing matches, the vector is
  // empty, so callers assert on that before they index it.
  std::vector<std::string> out;
  for (const std::string &l : Lines(text))
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The '|'-separated names of the printed line.
std::set<std::string> Names(const std::string &line) {
  // A set forgets the order, so a directory listing compares equal in whatever order the server
  // sends its entries. It also merges equal names, so its size counts distinct ones.
  std::set<std::string> out;
  // The line end that print adds has to go first. Without this step "a.txt|b.txt\n" would give the
  // names "a.txt" and "b.txt\n", and the second would match no expected name.
  std::string t = line;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  std::istringstream in(t);
  for (std::string n; std::getline(in, n, '|');) out.insert(n);
  return out;
}

// The printed text with the continuation lines of wrapped messages joined.
std::string Unwrap(const std::string &text) {
  std::string out;
  for (const std::string &l : Lines(text)) {
    // A continuation line begins with this run of blanks and holds something besides blanks. The
    // run is longer than the padding in front of the one-digit counts the tests print, so such a
    // number keeps its own line. The first line is never joined, as there is nothing before it.
    if (!out.empty() && l.rfind("             ", 0) == 0 && l.find_first_not_of(' ') != std::string::npos) {
      // Both branches leave out ending in a line end, so the character removed here is that one.
      // "Error: a\n" followed by a wrapped line holding "b" becomes "Error: a b\n", with one blank
      // in place of the indentation. The result ends in a line end whenever the text had a line,
      // which the exact comparisons rely on.
      out.pop_back();
      out += " " + l.substr(l.find_first_not_of(' ')) + "\n";
    } else {
      out += l + "\n";
    }
  }
  return out;
}

// Starts a session for each test, with the callback functions compiled and a fresh working
// directory, and passes what the statements print through Unwrap. The HTTP, FTP and TLS fixtures
// derive from it and call its SetUp first, since their own steps already run statements.
class UrlSession : public jixmodtest::SessionTest {
 protected:
  // Hides the run of the base class, so the tests get joined messages without asking. A test that
  // wants the raw call has to name SessionTest::run.
  static std::string run(const std::string &statement) { return Unwrap(SessionTest::run(statement)); }
  void SetUp() override {
    // Set before the session starts. DefaultsOfANewObject expects the default SSL_CERTIFICATE_FILE
    // below this same directory.
    setenv("JIX_DIR", JIX_TEST_BUILD_DIR, 1);
    start(JIX_TEST_MODULE_OUTPUT_DIR);
    run("!path = '" JIX_TEST_CALLBACKS ":' + !path");
    // A function called from inside a native method is not looked up on the
    // path: the callbacks are compiled by a first call from here.
    for (const char *f :
         {"url_watch", "url_cancel", "url_raise", "url_nest", "url_nest_close", "url_destroy", "url_spoil"})
      run(std::string("r = call_function('") + f + "', '', lon64arr(5), 0)");
    // Each test gets its own directory and the session moves into it, so relative names such as
    // 'cut.txt' and the default response files end up below work->path(), where the tests look for
    // them.
    work = std::make_unique<jixmodtest::TempDir>();
    run("cd, '" + work->path() + "'");
  }
  // Moves the session out while the directory object still exists: work is a member of the
  // fixture, so it is destroyed after TearDown has returned.
  void TearDown() override { run("cd, '/tmp'"); }
  std::unique_ptr<jixmodtest::TempDir> work;
};

// Runs one HTTP fixture server for the whole suite and gives each test a fresh object o that
// points at it. The server logs a line per request; removing the log in SetUp makes Log() show
// what the current test sent.
class HttpSession : public UrlSession {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs of the test program at the same time from sharing
    // a directory and a log.
    s_dir = fs::temp_directory_path() / ("jix_url_mod_http_" + std::to_string(::getpid()));
    fs::create_directories(s_dir);
    s_log = s_dir / "requests.log";
    s_server.Start(JIX_TEST_NET_FIXTURES "/http_fixture.py", {s_log.string()});
    // An ASSERT inside Start returns from Start alone, not from its caller, so the port is checked
    // again here.
    ASSERT_GT(s_server.port, 0);
  }
  static void TearDownTestSuite() {
    // Stop waits for the server process to end, so the directory is removed when that process can
    // no longer write its log there.
    s_server.Stop();
    fs::remove_all(s_dir);
  }
  void SetUp() override {
    UrlSession::SetUp();
    std::remove(s_log.c_str());
    run("o = obj_new('JIXnetURL', url_hostname='127.0.0.1', url_port='" + std::to_string(s_server.port) + "')");
  }
  static std::string Url(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(s_server.port) + path;
  }
  // Slurp gives an empty string for a file it cannot open, so a removed log that has not been
  // written again reads as no lines.
  static std::vector<std::string> Log() { return Lines(Slurp(s_log)); }
  // A GET of /hello on o with the callback and its data set: what was
  // printed, the result's length after "R|", then the more that is printed.
  static std::string GetWithCallback(const std::string &callback, const std::string &data,
                                     const std::string &more = "") {
    // The callback name is put in quotes, but data goes into the statement as an expression:
    // passing o hands over the object itself, not the text 'o'. The text in more follows
    // n_elements(b) directly and so starts with a comma; ", obj_valid(p)" gives a line such as "R|
    // 25   0".
    return run("o->setproperty, callback_function='" + callback + "', callback_data=" + data +
               " & b = o->get(/buffer, url='" + Url("/hello") + "') & print, 'R|', n_elements(b)" + more);
  }
  // The length a GET of /hello on obj prints, after the statements before.
  static std::string HelloLength(const std::string &before, const std::string &obj) {
    // Takes the last line, so messages printed by the statements in front do not disturb the
    // result. The page is "<html>hello world</html>" and a line end, 6 + 11 + 7 + 1 = 25 bytes, so
    // callers expect 25 right-aligned in twelve columns.
    return Lines(
               run(before + " & b = " + obj + "->get(/buffer, url='" + Url("/hello") + "') & print, n_elements(b)"))
        .back();
  }
  static inline fs::path s_dir, s_log;
  static inline FixtureServer s_server;
};

// ---- Properties ----------------------------------------------------------------

TEST_F(UrlSession, DefaultsOfANewObject) {
  // The two ports come back as strings and print bare, while the numbers are padded to twelve
  // columns, 1800 with eight blanks in front. The bars around the headers make their empty value
  // visible. The file name is printed by a second statement so that it has a line of its own.
  std::string out = run(
      "o = obj_new('JIXnetURL') & o->getproperty, url_scheme=s, url_port=p, timeout=t, connect_timeout=ct, "
      "authentication=a, ssl_verify_peer=vp, ssl_verify_host=vh, ftp_connection_mode=m, ssl_certificate_file=f, "
      "encode=e, proxy_port=pp, headers=h, response_code=rc & print, s, ' ', p, t, ct, a, vp, vh, m, e, ' ', pp, "
      "rc, '|', h, '|' & print, f");
  std::vector<std::string> l = Lines(out);
  ASSERT_EQ(l.size(), 2u) << out;
  EXPECT_EQ(l[0],
            "http 80        1800         180           3           1           1           1           0 80"
            "           0||");
  const std::string bundle = std::string(JIX_TEST_BUILD_DIR) + "/bin/bin.x86_64/ca-bundle.crt";
  EXPECT_EQ(l[1], bundle);
  // The build copied the system's bundle there.
  EXPECT_EQ(Slurp(bundle), Slurp("/etc/ssl/certs/ca-certificates.crt"));
}

// A bad port given to obj_new leaves no valid object. In SETPROPERTY the error stops the call but
// undoes nothing: URL_SCHEME is already 'ftp' when URL_PORT fails, and the port keeps its earlier
// value, the default 80, which the change of scheme does not touch.
TEST_F(UrlSession, FailedPropertyKeepsWhatCameBefore) {
  std::string out = run("o = obj_new('JIXnetURL', url_port='x') & print, obj_valid(o)");
  EXPECT_TRUE(Has(out,
                  "JIXNETURL::INIT:  CCurlException:  Error: CurlSetPort failed to convert port value from "
                  "string to integer:  x."))
      << out;
  EXPECT_EQ(Lines(out).back(), "   0");
  out = run("o = obj_new('JIXnetURL') & o->setproperty, url_scheme='ftp', url_port='x'");
  EXPECT_TRUE(Has(out, "JIXNETURL::SETPROPERTY:  CCurlException:")) << out;
  EXPECT_EQ(run("o->getproperty, url_scheme=s, url_port=p & print, s, ' ', p"), "ftp 80\n");
}

TEST_F(UrlSession, HeadersAccumulateAndClear) {
  // Setting HEADERS appends, for an array as for a scalar, so 2 + 1 makes three entries. An empty
  // string empties the list instead, which is why the next step sets '' before it sets the
  // numbers.
  run("o = obj_new('JIXnetURL') & o->setproperty, headers=['A: 1','B: 2'] & o->setproperty, headers='C: 3'");
  EXPECT_EQ(run("o->getproperty, headers=h & print, n_elements(h), ' ', strjoin(h, '|')"),
            "           3 A: 1|B: 2|C: 3\n");
  // Converted numbers lose the blanks of their conversion.
  run("o->setproperty, headers='' & o->setproperty, headers=[1,2]");
  EXPECT_EQ(run("o->getproperty, headers=h & print, strjoin(h, '|')"), "1|2\n");
  run("o->setproperty, headers=''");
  EXPECT_EQ(run("o->getproperty, headers=h & print, '[' + h + ']'"), "[]\n");
}

TEST_F(UrlSession, KeywordTypesAreChecked) {
  struct Case {
    const char *statement;
    const char *part;  // expected in what it printed
  };
  const Case cases[] = {
      {"o->setproperty, callback_function=5", "String expression required"},
      {"o->setproperty, url_hostname=['a','b']", "must be a scalar"},
      {"o->getproperty, url_password=p", "Keyword URL_PASSWORD not allowed"},
      {"r = o->get(filename=['a.dat','b.dat'])", "must be a scalar"},
      {"r = o->put('f', url=['http://a/','http://b/'])", "must be a scalar"},
      {"r = o->get(filename='dir/')", "Error: Filename does not appear to end with a valid filename."},
      {"r = o->get(url='mailto:x@y')", "Error: url does not contain a // cannot locate a host in url."},
      {"r = o->get(url='mailto://x')", "CCurlException:  Error: Scheme must be HTTP, HTTPS, FTP or FTPS.."},
      {"o->delete, url='ftp://127.0.0.1/x'", "CCurlException:  Error: Scheme must be HTTP or HTTPS.."},
      {"r = o->put(complex(1,2), /buffer, url='http://127.0.0.1:1/')",
       "Error: Passed in data buffer is not a supported data type or is empty."},
      {"r = o->put(['','y'], /buffer, url='http://127.0.0.1:1/')",
       "Error: Passed in data buffer is not a supported data type or is empty."},
      {"r = o->put(ptrarr(2), /buffer, url='http://127.0.0.1:1/')", "Error: Data type not supported."},
      {"r = o->put('', url='http://127.0.0.1:1/')", "Error: Passed in Filename arguement is empty."},
      {"r = o->get(url='')", "Error: Passed in URL is empty."},
  };
  run("o = obj_new('JIXnetURL')");
  for (const Case &k : cases) {
    std::string out = run(k.statement);
    EXPECT_TRUE(Has(out, k.part)) << k.statement << "\n" << out;
  }
}

TEST_F(UrlSession, EscapingAndItsStaticForm) {
  // Letters, digits and the characters - _ . ~ pass unchanged; the others used here become a
  // percent sign and two hex digits, so a blank is %20 and not a plus sign. The brackets in the
  // next check make an empty result visible.
  EXPECT_EQ(run("o = obj_new('JIXnetURL') & print, o->urlencode('a b&c=d+e%'), ' ', o->urldecode('x%20y%26')"),
            "a%20b%26c%3Dd%2Be%25 x y&\n");
  EXPECT_EQ(run("print, '[' + o->urlencode('') + ']', ' ', o->urldecode('plain-text_1.2~')"),
            "[] plain-text_1.2~\n");
  // A static call (SELF a null reference) makes a throw-away object.
  jixmodtest::SessionTest::run("print, 1");
  // The method is called through the C interface, with its class in the name and nullptr where an
  // object would stand. The argument and the result are temporaries owned by this test, and both
  // go back with JIX_Deltmp once the result has been read.
  JIX_VPTR text = JIX_StrToSTRING("a b");
  JIX_VPTR result = JIX_Gettmp();
  JIX_VPTR args[1] = {text};
  ASSERT_TRUE(JIX_ObjCallMethodByString("JIXNETURL.URLENCODE", 0, result, 1, args, nullptr));
  ASSERT_EQ(result->type, JIX_TYP_STRING);
  // Built from the pointer and the stored length, so the comparison covers the whole string and
  // does not depend on a terminating zero.
  EXPECT_EQ(std::string(result->value.str.s, static_cast<size_t>(result->value.str.slen)), "a%20b");
  JIX_Deltmp(result);
  JIX_Deltmp(text);
  // Only the object made above remains.
  EXPECT_TRUE(Has(run("help, /heap"), "# Object : 1"));
}

// ---- HTTP ------------------------------------------------------------------------

TEST_F(HttpSession, GetIntoFileReportsItsTextsInOrder) {
  // The callback url_watch prints each status text after "S|", the progress vector after "P|" and
  // its callback data after "D|", and Tagged picks them apart. The "Http: get:" texts are filtered
  // out because the test fixes no number for them; the five that remain must come in exactly this
  // order. Without FILENAME the response goes to jix.dat in the working directory.
  std::string out =
      run("o->setproperty, callback_function='url_watch', url_path='hello' & r = o->get() & print, 'R|' + r");
  std::vector<std::string> s = Tagged(out, "S|");
  std::vector<std::string> own;
  for (const std::string &t : s)
    if (t.rfind("Http: get:", 0) != 0) own.push_back(t);
  const std::string file = work->path() + "/jix.dat";
  ASSERT_EQ(own.size(), 5u) << out;
  EXPECT_EQ(own[0], "Sending Http Get Request: ");
  EXPECT_EQ(own[1], Url("/hello"));
  EXPECT_EQ(own[2], "Http Get response written to: ");
  EXPECT_EQ(own[3], file);
  EXPECT_EQ(own[4], "Http Get completed.");
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{file});
  EXPECT_EQ(Slurp(file), "<html>hello world</html>\n");
  // The progress vector counts the body of 25 bytes.
  EXPECT_EQ(Tagged(out, "P|").back(), "1,25,25,0,0");
  // An empty FILENAME is the default name again.
  std::remove(file.c_str());
  EXPECT_EQ(Lines(run("o->setproperty, callback_function='' & r = o->get(filename='') & print, r")).back(), file);
  EXPECT_EQ(Slurp(file), "<html>hello world</html>\n");
}

// A buffer is a BYTE array (type 1), and /bytes holds the values 0 to 255, so the first and last
// elements show that nothing was cut or converted. For lines, a line end closes an element: three
// line ends give three elements, also when the middle one is empty. An empty body is an error
// here, not an empty array.
TEST_F(HttpSession, BufferAndLines) {
  EXPECT_EQ(
      run("b = o->get(/buffer, url='" + Url("/bytes") + "') & print, size(b, /type), n_elements(b), b[0], b[255]"),
      "           1         256   0 255\n");
  EXPECT_EQ(
      run("s = o->get(/string_array, url='" + Url("/lines") + "') & print, n_elements(s), ' ', strjoin(s, '|')"),
      "           3 a|b|c\n");
  // Carriage returns alone separate too; an empty line stays, a last line
  // end adds no element.
  EXPECT_EQ(run("s = o->get(/string_array, url='" + Url("/cr") + "') & print, n_elements(s), ' ', strjoin(s, '|')"),
            "           3 a|b|c\n");
  EXPECT_EQ(run("s = o->get(/string_array, url='" + Url("/lf") + "') & print, n_elements(s), ' ', strjoin(s, '|')"),
            "           3 a||b\n");
  std::string out = run("b = o->get(/buffer, url='" + Url("/empty") + "')");
  EXPECT_TRUE(Has(out, "Error: http request failed to get data. Response buffer is empty..")) << out;
}

TEST_F(HttpSession, NotFoundKeepsTheFile) {
  // The GET fails, yet the object keeps the code 404 and the name of the response file, and that
  // file holds the server's whole page. This is how a caller can read the page after catching the
  // error.
  std::string out = run("r = o->get(url='" + Url("/missing") + "')");
  EXPECT_TRUE(Has(out, "CCurlException:  Error: Http Get Request Failed. Error =  http: Client Error.")) << out;
  out = run("o->getproperty, response_code=c, response_filename=f & print, c & print, f");
  std::vector<std::string> l = Lines(out);
  ASSERT_EQ(l.size(), 2u) << out;
  EXPECT_EQ(l[0], "         404");
  EXPECT_EQ(Slurp(l[1]), "<html><body>not here</body></html>");
}

// The error of a failed GET names the server's page, written to a file or
// kept in memory.
TEST_F(HttpSession, FailedGetNamesThePage) {
  // The page is "<html><body>not here</body></html>", and the message quotes it from "<body>" on.
  // The whole text can be compared in one piece because run joins the lines of a wrapped message.
  const std::string status =
      "http: Client Error. Remote Host(127.0.0.1), Http ErrCode(404), Http Err(Not Found) "
      "Http ErrMsg(<body>not here</body></html>).";
  for (const char *how : {"", "/buffer, "}) {
    std::string out = run(std::string("r = o->get(") + how + "url='" + Url("/missing") + "')");
    EXPECT_TRUE(Has(out, "CCurlException:  Error: Http Get Request Failed. Error =  " + status)) << out;
  }
}

TEST_F(HttpSession, HeadersGoOutOnceAndEmpty) {
  run("o->setproperty, headers=['X-A: 1','X-B: 2'] & o->setproperty, headers='X-C: 3'");
  run("b = o->get(/buffer, url='" + Url("/hello") + "') & b = o->get(/buffer, url='" + Url("/hello") + "')");
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u);
  // A log line holds the method, the path, the X- headers joined by commas and the length of the
  // body. In the second line the two blanks enclose an empty header list: the first request used
  // up all three headers, although neither GET touched HEADERS itself.
  EXPECT_EQ(log[0], "GET /hello X-A=1,X-B=2,X-C=3 0");
  EXPECT_EQ(log[1], "GET /hello  0");
  EXPECT_EQ(run("o->getproperty, headers=h & print, '[' + h + ']'"), "[]\n");
}

TEST_F(HttpSession, PutDataOfEachKind) {
  // The bytes that must arrive. Numbers go out in their own width: 2 for an integer, 4 for a LONG,
  // and dindgen(3) gives 3 * 8 = 24. Each string is followed by one line end, so 'abc' is 3 + 1 =
  // 4, '' is 1, and ['x','','z'] is 2 + 1 + 2 = 5.
  struct Case {
    const char *value;
    int bytes;
  };
  const Case cases[] = {{"1b", 1},  {"1", 2},       {"1u", 2},        {"1L", 4},           {"1.0", 4},
                        {"1ul", 4}, {"1d", 8},      {"1ll", 8},       {"1ull", 8},         {"'abc'", 4},
                        {"''", 1},  {"[1L,2L]", 8}, {"['x','y']", 4}, {"['x','','z']", 5}, {"dindgen(3)", 24}};
  for (const Case &k : cases) {
    // Removed for each case, so that exactly one log line can be expected and log[0] belongs to
    // this upload.
    std::remove(s_log.c_str());
    std::string out =
        run(std::string("r = o->put(") + k.value + ", /buffer, url='" + Url("/put") + "', /string_array)");
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u) << k.value << "\n" << out;
    EXPECT_EQ(log[0], "PUT /put  " + std::to_string(k.bytes)) << k.value;
  }
  // POST with the answer as lines: the fixture echoes the body.
  EXPECT_EQ(run("r = o->put(['one','two'], /buffer, /post, /string_array, url='" + Url("/echo") +
                "') & print, strjoin(r, '|')"),
            "one|two\n");
  // A file, its answer written to the default response file.
  std::ofstream(work->path() + "/a.txt") << "file body";
  // The name is relative to the session's working directory. The stream above is a temporary that
  // closes at the end of its statement, so the text is on disk before the upload reads it. A file
  // goes out as it is, without the line end that strings get.
  EXPECT_EQ(run("r = o->put('a.txt', url='" + Url("/put") + "') & print, r"), work->path() + "/PutRsp.dat\n");
  EXPECT_EQ(Slurp(work->path() + "/PutRsp.dat"), "file body");
}

// A Digest round makes libcurl send the body again: it arrives whole.
TEST_F(HttpSession, DigestRoundResendsWholeBody) {
  run("o->setproperty, url_username='u', url_password='p', authentication=2");
  std::string out =
      run("r = o->put(bindgen(300), /buffer, /string_array, url='" + Url("/digest") + "') & print, n_elements(r)");
  // The server may log more than one request, since the first is answered with a challenge. The
  // last line is therefore the one compared: all 300 bytes must be in the request that carries the
  // credentials, not just in the first attempt.
  std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty()) << out;
  EXPECT_EQ(log.back(), "PUT /digest  300") << out;
  out = run("o->getproperty, response_code=c & print, c");
  EXPECT_EQ(out, "         200\n");
}

TEST_F(HttpSession, DeleteSendsTheRequest) {
  run("o->delete, url='" + Url("/thing") + "'");
  EXPECT_EQ(Log(), std::vector<std::string>{"DELETE /thing  0"});
}

// Bodies of every shape arrive whole: a redirect (only the final header
// block is kept), no length, chunks, each compression asked for.
TEST_F(HttpSession, BodiesOfEveryShape) {
  // The wanted text is the length of the body, the response code and five characters of the body.
  // A body that begins with '<' is read from offset 6, past "<html>", so the page behind /redirect
  // shows "hello"; the others are read from 0. For the compressed paths, 11 is the length after
  // unpacking.
  struct Case {
    const char *path;
    const char *settings;
    const char *want;  // what the statement prints
  };
  const Case cases[] = {
      {"/redirect", "encode=0", "25 200 hello"}, {"/big", "encode=0", "20000 200 xxxxx"},
      {"/chunked", "encode=0", "18 200 first"},  {"/deflate", "encode=1", "11 200 packe"},
      {"/gzip", "encode=2", "11 200 packe"},     {"/gzip", "encode=3", "11 200 packe"},
      {"/deflate", "encode=3", "11 200 packe"},
  };
  for (const Case &k : cases) {
    std::string out = run(std::string("o->setproperty, ") + k.settings + " & b = o->get(/buffer, url='" +
                          Url(k.path) +
                          "') & o->getproperty, response_code=c, response_header=h & t = string(b) & "
                          "print, strtrim(n_elements(b), 2), ' ', strtrim(c, 2), ' ', strmid(t, strpos(t, 'h') ge 0 "
                          "and strmid(t, 0, 1) eq '<' ? 6 : 0, 5) & print, 'H|' + strmid(h, 0, 15)");
    std::vector<std::string> l = Lines(out);
    ASSERT_GE(l.size(), 2u) << k.path << "\n" << out;
    EXPECT_EQ(l[0], k.want) << k.path << " " << k.settings;
    // The header is cut to 15 characters, the length of "HTTP/1.1 200 OK". For /redirect this
    // shows that the block of the redirect answer itself is gone.
    EXPECT_EQ(l[1], "H|HTTP/1.1 200 OK") << k.path;
  }
}

// Basic, Digest or either, against a Basic and a Digest server.
TEST_F(HttpSession, AuthenticationChoices) {
  // The value 1 offers Basic, 2 offers Digest and 3 offers both, so 3 must succeed on either
  // server. A method the server does not take ends in 401. URL_PATH is given without its leading
  // slash, hence k.path + 1.
  struct Case {
    int authentication;
    const char *path;
    int code;
  };
  const Case cases[] = {{1, "/basic", 200},  {2, "/basic", 401},  {3, "/basic", 200},
                        {1, "/digest", 401}, {2, "/digest", 200}, {3, "/digest", 200}};
  run("o->setproperty, url_username='u', url_password='p'");
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.path) + " " + std::to_string(k.authentication));
    // GET without URL copies the object's credentials.
    run("o->setproperty, authentication=" + std::to_string(k.authentication) + ", url_path='" + (k.path + 1) +
        "' & b = o->get(/buffer)");
    EXPECT_EQ(run("o->getproperty, response_code=c & print, c"), "         " + std::to_string(k.code) + "\n");
  }
  // A POST whose body the Digest server compares after its round.
  std::string out =
      run("o->setproperty, authentication=2 & r = o->put(['alpha','beta'], /buffer, /post, "
          "/string_array, url='" +
          Url("/digest") + "') & print, strjoin(r, '|')");
  EXPECT_EQ(Lines(out).back(), "alpha|beta") << out;
  // 'alpha' and 'beta' with a line end each make 6 + 5 = 11 bytes. The last log line is the
  // request that followed the challenge.
  EXPECT_EQ(Log().back(), "POST /digest  11");
}

// The HTTP fixture plays the proxy itself. The host name in the URL never has to resolve, because
// a proxy gets the full URL in the request line, as the log shows. Without credentials the proxy
// answers 407; with them it answers the request.
TEST_F(HttpSession, ThroughAProxyWithItsCredentials) {
  const std::string port = std::to_string(s_server.port);
  run("o->setproperty, proxy_hostname='127.0.0.1', proxy_port='" + port + "'");
  std::string out = run("b = o->get(/buffer, url='http://elsewhere.test/x')");
  EXPECT_TRUE(Has(out, "407")) << out;
  run("o->setproperty, proxy_username='pu', proxy_password='pp', proxy_authentication=1");
  EXPECT_EQ(run("b = o->get(/buffer, url='http://elsewhere.test/x') & print, string(b)"), "via proxy\n");
  EXPECT_EQ(Log().back(), "GET http://elsewhere.test/x  0");
}

TEST_F(HttpSession, LongHeaderIsCutOnce) {
  // The kept header stops at 8191 characters, but the transfer itself goes on and succeeds.
  std::string out = run("o->setproperty, callback_function='url_watch' & b = o->get(/buffer, url='" +
                        Url("/bigheader") + "') & o->getproperty, response_header=h & print, 'L|', strlen(h)");
  EXPECT_EQ(Tagged(out, "L|"), std::vector<std::string>{"        8191"}) << out;
  size_t cuts = 0;
  for (const std::string &t : Tagged(out, "S|")) cuts += t == "http: Response Header truncated.";
  EXPECT_GE(cuts, 2u);  // one report per line past the limit
}

// A body cut off in mid-transfer: the failure names libcurl's code and the
// begun file is removed.
TEST_F(HttpSession, CutBodyRemovesTheBegunFile) {
  // Code 18 is libcurl's partial file error: the connection ended before the announced length had
  // come. A begun file must not pass for a complete one, so neither the requested name nor the one
  // with .plain added may be left.
  std::string out = run("r = o->get(url='" + Url("/cut") + "', filename='cut.txt')");
  EXPECT_TRUE(Has(out, "Curl Error Code = 18.")) << out;
  EXPECT_FALSE(fs::exists(work->path() + "/cut.txt"));
  EXPECT_FALSE(fs::exists(work->path() + "/cut.txt.plain"));
}

TEST_F(HttpSession, VerboseOutputReachesTheCallback) {
  std::string out = run("o->setproperty, callback_function='url_watch', verbose=1 & b = o->get(/buffer, url='" +
                        Url("/hello") + "')");
  bool header_out = false;
  // Compares the beginning only, since the headers that follow the request line are not fixed by
  // the test.
  for (const std::string &t : Tagged(out, "S|")) header_out |= t.rfind("Verbose: Header Out:  GET /hello", 0) == 0;
  EXPECT_TRUE(header_out) << out;
}

// ---- The status callback ----------------------------------------------------------

TEST_F(HttpSession, CallbackReturningZeroCancels) {
  std::string out =
      run("o->setproperty, callback_function='url_cancel' & b = o->get(/buffer, url='" + Url("/hello") + "')");
  // The cancellation is reported twice, first to the callback as its last status text and then as
  // the error of the GET. The two texts differ in wording and spelling ("Cancelled" and
  // "canceled"), and both are compared as they stand.
  std::vector<std::string> s = Tagged(out, "S|");
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), "Cancel Request Detected...Operation Cancelled.");
  EXPECT_TRUE(Has(out, "CCurlException:  Cancel request detected...Operation canceled..")) << out;
}

// The result is read as 64 bits: 65536 (0 in 16 bits) continues.
TEST_F(HttpSession, LargeCallbackResultContinues) {
  // The common block url_watch_c is how the test chooses what url_watch returns, so answer is set
  // before the transfer starts. The value 65536 is 2 to the power 16: its low 16 bits are all
  // zero, and a narrower read would take it for a request to cancel.
  std::string out =
      run("common url_watch_c, answer & answer = 65536L & o->setproperty, callback_function='url_watch' & "
          "b = o->get(/buffer, url='" +
          Url("/hello") + "') & print, 'N|', n_elements(b)");
  EXPECT_EQ(Tagged(out, "N|"), std::vector<std::string>{"          25"}) << out;
  EXPECT_FALSE(Has(out, "Cancel")) << out;
}

TEST_F(HttpSession, CallbackErrorArrivesAsItself) {
  std::string out =
      run("o->setproperty, callback_function='url_raise' & b = o->get(/buffer, url='" + Url("/hello") + "')");
  // The message must carry the name of the callback, URL_RAISE, and must not be wrapped in a
  // CCurlException, so that a program sees where the error arose.
  EXPECT_TRUE(Has(out, "URL_RAISE: raised in the callback")) << out;
  EXPECT_FALSE(Has(out, "CCurlException")) << out;
  EXPECT_FALSE(Has(out, "Unknown Exception")) << out;
  // The object stays usable.
  EXPECT_EQ(run("o->setproperty, callback_function='' & b = o->get(/buffer, url='" + Url("/hello") +
                "') & print, n_elements(b)"),
            "          25\n");
}

TEST_F(HttpSession, NestedRequestIsRefused) {
  // The object is its own callback data, which gives the callback something to call GET on. The
  // inner call is refused with an error the callback prints after "N|", and the outer transfer
  // still delivers its 25 bytes.
  std::string out = GetWithCallback("url_nest", "o");
  std::vector<std::string> n = Tagged(out, "N|");
  ASSERT_FALSE(n.empty()) << out;
  EXPECT_EQ(n[0], "JIXNETURL::GET:  Error: A request is already in progress.");
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"          25"}) << out;
  // The object holds itself through its callback data: only a destroy frees
  // it (later tests count what is left on the heap).
  run("obj_destroy, o");
}

TEST_F(HttpSession, ClosingConnectionsInsideATransferIsRefused) {
  std::string out = GetWithCallback("url_nest_close", "o");
  std::vector<std::string> n = Tagged(out, "N|");
  ASSERT_FALSE(n.empty()) << out;
  EXPECT_EQ(n[0], "JIXNETURL::CLOSECONNECTIONS:  Error: A request is already in progress.");
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"          25"}) << out;
  // Outside a transfer it closes them.
  EXPECT_EQ(run("o->closeconnections & print, 'ok'"), "ok\n");
  run("obj_destroy, o");
}

// An object destroyed from inside its own transfer: the transfer ends on
// its client, which is freed afterwards (the sanitizer build checks both).
TEST_F(HttpSession, DestroyingTheObjectInsideItsTransfer) {
  // The object is its own callback data, so the callback can destroy it. The running GET must
  // still return its 25 bytes, and obj_valid(o) is 0 only because the object is gone, not because
  // the transfer failed.
  std::string out = GetWithCallback("url_destroy", "o");
  std::vector<std::string> n = Tagged(out, "N|");
  ASSERT_FALSE(n.empty()) << out;
  EXPECT_EQ(n[0], "destroyed") << out;
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"          25"}) << out;
  EXPECT_EQ(run("print, obj_valid(o)"), "   0\n");
  // The same inside an upload.
  out =
      run("q = obj_new('JIXnetURL', callback_function='url_destroy') & q->setproperty, callback_data=q & "
          "r = q->put([1L,2L], /buffer, /string_array, url='" +
          Url("/put") + "') & print, 'R|', obj_valid(q)");
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"   0"}) << out;
  EXPECT_EQ(Log().back(), "PUT /put  8");
  EXPECT_EQ(HelloLength("p = obj_new('JIXnetURL')", "p"), "          25");
}

// Destroying another object closes the module's kept connections, but not
// from inside a transfer, whose handle stays as it is.
TEST_F(HttpSession, DestroyingAnotherObjectInsideATransfer) {
  run("p = obj_new('JIXnetURL')");
  // The more argument prints obj_valid(p) after the length, so one line shows both results: 25
  // bytes received on o, and p no longer valid. The GET after it shows that o still works once its
  // callback is taken away.
  std::string out = GetWithCallback("url_destroy", "p", ", obj_valid(p)");
  std::vector<std::string> n = Tagged(out, "N|");
  ASSERT_FALSE(n.empty()) << out;
  EXPECT_EQ(n[0], "destroyed") << out;
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"          25   0"}) << out;
  EXPECT_EQ(HelloLength("o->setproperty, callback_function=''", "o"), "          25");
}

TEST_F(HttpSession, CallbackDataIsACopy) {
  std::string out =
      run("x = 'before' & o->setproperty, callback_function='url_watch', callback_data=x & x = 'after' & "
          "b = o->get(/buffer, url='" +
          Url("/hello") + "')");
  // x is changed after SETPROPERTY but before the GET, so a callback that was handed the variable
  // and not a copy would print "after".
  std::vector<std::string> d = Tagged(out, "D|");
  ASSERT_FALSE(d.empty()) << out;
  for (const std::string &t : d) EXPECT_EQ(t, "before");
  EXPECT_EQ(run("o->getproperty, callback_data=y & print, y"), "before\n");
  // HEAP_FREE of the data and a collection are survived: the held copy is
  // the object's own.
  run("p = ptr_new(1) & o->setproperty, callback_function='', callback_data=p & heap_free, p & heap_gc");
  out = run("b = o->get(/buffer, url='" + Url("/hello") +
            "') & o->getproperty, callback_data=y & "
            "print, 'R|', n_elements(b), ptr_valid(y)");
  // The pointer was freed before the transfer, so ptr_valid(y) is 0, yet the GET returns its 25
  // bytes. The last check then destroys o and expects no pointer left on the heap.
  EXPECT_EQ(Tagged(out, "R|"), std::vector<std::string>{"          25   0"}) << out;
  run("obj_destroy, o");
  EXPECT_TRUE(Has(run("help, /heap"), "# Pointer: 0")) << run("help, /heap");
}

// Numeric PUT data is copied: the callback replacing the variable while the
// upload runs cannot spoil it.
TEST_F(HttpSession, PutDataSurvivesTheCallback) {
  std::string out =
      run("common url_spoil_c, payload & payload = lindgen(5000) & "
          "o->setproperty, callback_function='url_spoil' & r = o->put(payload, /buffer, "
          "url='" +
          Url("/put") + "') & print, size(payload, /type)");
  // A payload of type 1 (BYTE) instead of LONG proves that the callback really did replace the
  // variable; without this check the test could pass with nothing having been disturbed. The log
  // counts 5000 * 4 = 20000 bytes.
  EXPECT_EQ(Lines(out).back(), "           1") << out;
  EXPECT_EQ(Log(), std::vector<std::string>{"PUT /put  20000"});
  // The fixture answers with the body it received: the original values.
  std::string want(20000, '\0');
  for (int32_t i = 0; i < 5000; i++) std::memcpy(&want[4 * static_cast<size_t>(i)], &i, 4);
  EXPECT_EQ(Slurp(work->path() + "/PutRsp.dat"), want);
}

TEST_F(HttpSession, CleanupAndResetFreeTheClient) {
  // This object is destroyed before the counter is first read, so it does not enter the count. The
  // two objects made next are the ones the reset has to free, hence the difference of 2.
  run("o->setproperty, callback_data=[1,2,3] & obj_destroy, o");
  EXPECT_EQ(run("print, obj_valid(o)"), "   0\n");
  run("o = obj_new('JIXnetURL') & o2 = obj_new('JIXnetURL', callback_data='x')");
  // RTLD_NOLOAD loads nothing: it returns a handle only if the module is already in the process,
  // so the counter belongs to the module the session uses. The handle also holds a reference that
  // keeps the code mapped across the reset, and is given back with dlclose after the last call of
  // counter.
  void *lib = dlopen(JIX_TEST_MODULE_OUTPUT_DIR "/jix_url.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto counter = reinterpret_cast<long (*)(const char *)>(dlsym(lib, "JIX_ModuleTestCounter"));
  ASSERT_NE(counter, nullptr);
  long before = counter("curl freed");
  run(".full_reset_session");
  // The reset freed both clients (and the callback data with them).
  EXPECT_EQ(counter("curl freed") - before, 2);
  EXPECT_TRUE(Has(run("help, /heap"), "# Pointer: 0"));
  dlclose(lib);
  EXPECT_EQ(HelloLength("o = obj_new('JIXnetURL')", "o"), "          25");
}

// ---- FTP --------------------------------------------------------------------------

class FtpSession : public UrlSession {
 protected:
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("jix_url_mod_ftp_" + std::to_string(::getpid()));
    s_root = s_dir / "root";
    // The server works on this real directory, so the tests check uploads by reading files below
    // s_root. The tree is built once for the suite, and changes stay for later tests:
    // PutCreatesDirectories adds new to the root, and DirectoryListings, which expects just empty
    // and pub there, is defined before it.
    MakeFtpTree(s_root);
    s_log = s_dir / "commands.log";
    s_server.Start(JIX_TEST_NET_FIXTURES "/ftp_fixture.py", {s_root.string(), s_log.string()});
    ASSERT_GT(s_server.port, 0);
  }
  static void TearDownTestSuite() {
    s_server.Stop();
    fs::remove_all(s_dir);
  }
  void SetUp() override {
    UrlSession::SetUp();
    // Closing the connections makes the server log a QUIT, so the log is removed after that step
    // and not before it. Each test then finds an empty log.
    run("o = obj_new('JIXnetURL', url_scheme='ftp', url_hostname='127.0.0.1', url_username='u', url_password='p', "
        "url_port='" +
        std::to_string(s_server.port) + "', ftp_connection_mode=0)");
    // The module's handle keeps control connections open between transfers;
    // each test begins on a new one, so the server log shows its login.
    run("o->closeconnections");
    std::remove(s_log.c_str());
  }
  // Puts the login into the URL itself, unlike SetUp, which sets it as properties of o for the
  // calls without URL.
  static std::string Url(const std::string &path) {
    return "ftp://u:p@127.0.0.1:" + std::to_string(s_server.port) + path;
  }
  static std::vector<std::string> Log() { return Lines(Slurp(s_log)); }
  static inline fs::path s_dir, s_root, s_log;
  static inline FixtureServer s_server;
};

TEST_F(FtpSession, GetIntoFileAndBufferInBothModes) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    run("o->setproperty, ftp_connection_mode=" + std::to_string(mode) + ", url_path='pub/a.txt'");
    EXPECT_EQ(run("r = o->get(filename='got.txt') & print, r"), work->path() + "/got.txt\n");
    EXPECT_EQ(Slurp(work->path() + "/got.txt"), "alpha\n");
    // The file's own line end and the one print adds make two.
    EXPECT_EQ(run("b = o->get(/buffer) & print, string(b)"), "alpha\n\n");
  }
}

TEST_F(FtpSession, DirectoryListings) {
  EXPECT_EQ(Names(run("o->setproperty, url_path='pub' & d = o->getftpdirlist(/short) & print, strjoin(d, '|')")),
            (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(run("d = o->getftpdirlist(url='" + Url("/pub/") + "') & print, n_elements(d)"), "           2\n");
  EXPECT_EQ(run("d = o->getftpdirlist(url='" + Url("/empty") + "') & print, '[' + d + ']'"), "[]\n");
  EXPECT_EQ(Names(run("o->setproperty, url_path='' & d = o->getftpdirlist(/short) & print, strjoin(d, '|')")),
            (std::set<std::string>{"empty", "pub"}));
  // The full listing has a line per entry, the name at its end.
  std::string full = run("o->setproperty, url_path='pub/' & d = o->getftpdirlist() & print, strjoin(d, '|')");
  // The full lines differ in more than the name, so the test counts them and looks for a name at
  // the end of a line. The server's order is open: a.txt may be followed by the bar of strjoin or,
  // as the last entry, by the line end of print.
  EXPECT_EQ(Names(full).size(), 2u) << full;
  EXPECT_TRUE(Has(full, " a.txt|") || Has(full, " a.txt\n")) << full;
}

TEST_F(FtpSession, PutCreatesDirectories) {
  // Neither new nor new/dir exists beforehand, so the upload has to create both. As in HTTP
  // uploads, each string gets a line end, which makes the stored file "hello\n".
  EXPECT_EQ(run("r = o->put(['hello'], /buffer, url='" + Url("/new/dir/h.txt") + "') & print, '[' + r + ']'"),
            "[]\n");
  EXPECT_EQ(Slurp(s_root / "new" / "dir" / "h.txt"), "hello\n");
  std::remove(s_log.c_str());
  // An FTP upload has no response body to return, so /string_array is refused. The log is removed
  // first because the upload above has filled it.
  std::string out = run("r = o->put(['x'], /buffer, /string_array, url='" + Url("/x.txt") + "')");
  EXPECT_TRUE(Has(out, "Error: Writing to a buffer is not supported for this operation..")) << out;
  EXPECT_EQ(Slurp(s_log), "") << "no connection for the refused upload";
}

TEST_F(FtpSession, CommandsAndTheirReplies) {
  std::string out =
      run("o->setproperty, url_path='pub' & r = o->ftpcommand('MKD newdir') & print, r & "
          "o->getproperty, response_code=c & print, 'C|', c");
  std::vector<std::string> log = Log();
  // Finds the position of the first log line equal to the command, ignoring case, or -1. The check
  // that CWD was found at all must come first: with CWD missing, -1 + 1 = 0 would match an MKD in
  // the first line.
  auto at = [&](const std::string &c) {
    for (size_t i = 0; i < log.size(); i++)
      if (strcasecmp(log[i].c_str(), c.c_str()) == 0) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_GE(at("CWD /pub"), 0) << Slurp(s_log);
  EXPECT_EQ(at("MKD newdir"), at("CWD /pub") + 1);
  EXPECT_TRUE(fs::is_directory(s_root / "pub" / "newdir"));
  EXPECT_TRUE(Has(out, "257")) << out;
  // 257 is the FTP reply to a created directory. It must appear both in the returned text and in
  // RESPONSE_CODE.
  EXPECT_EQ(Tagged(out, "C|"), std::vector<std::string>{"         257"}) << out;
}

// The control connection is kept for the next transfer until
// CLOSECONNECTIONS ends it (the server sees QUIT at once); the transfer after
// it logs in again.
TEST_F(FtpSession, CloseConnectionsEndsTheKeptConnection) {
  auto get = [&] { return run("b = o->get(/buffer, url='" + Url("/pub/a.txt") + "') & print, string(b)"); };
  EXPECT_EQ(get(), "alpha\n\n");
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "USER u");
  // The log is removed between the steps, so each check sees the commands of one step alone: a
  // login in the first GET, none in the second, a lone QUIT from CLOSECONNECTIONS, and a login
  // again in the last.
  std::remove(s_log.c_str());
  EXPECT_EQ(get(), "alpha\n\n");
  const std::vector<std::string> again = Log();
  EXPECT_EQ(std::count(again.begin(), again.end(), "USER u"), 0) << Slurp(s_log);
  std::remove(s_log.c_str());
  run("o->closeconnections");
  EXPECT_EQ(Slurp(s_log), "QUIT\n");
  std::remove(s_log.c_str());
  EXPECT_EQ(get(), "alpha\n\n");
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "USER u");
}

TEST_F(FtpSession, CommandRefusalsSendNothing) {
  // The refusals must come before any connection, and the log is read once after the loop, so a
  // single case that connects fails the test. In an array every element counts: 'dele a' alone
  // would be no reason to refuse, but the empty string after it stops the whole call. 13b and 10b
  // are carriage return and line feed.
  struct Case {
    const char *statement;
    const char *text;
  };
  const Case cases[] = {
      {"r = o->ftpcommand('LIST')", "Error: Passed in Ftp Command is not supported."},
      {"r = o->ftpcommand('')", "Error: Passed in Ftp Command arguement is empty."},
      {"r = o->ftpcommand(['dele a','rn'])", "Error: Passed in Ftp Command arguement is not valid."},
      {"r = o->ftpcommand(['dele a',''])", "Error: Passed in Ftp Command array contains an empty string."},
      {"r = o->ftpcommand(5)", "String expression required"},
      // A line end would carry a further command to the server.
      {"r = o->ftpcommand('MKD x' + string(13b) + string(10b) + 'DELE pub/a.txt')",
       "Error: Passed in Ftp Command arguement is not valid."},
      {"r = o->ftpcommand(['MKD y', 'RMD z' + string(10b) + 'DELE pub/a.txt'])",
       "Error: Passed in Ftp Command arguement is not valid."},
      {"o->setproperty, url_path='pub' + string(13b) + string(10b) + 'DELE pub/a.txt' & r = o->ftpcommand('MKD q')",
       "Error: Passed in Ftp Command arguement is not valid."},
  };
  for (const Case &k : cases) {
    std::string out = run(k.statement);
    EXPECT_TRUE(Has(out, k.text)) << k.statement << "\n" << out;
  }
  EXPECT_EQ(Slurp(s_log), "") << "the server saw a connection";
  EXPECT_TRUE(fs::exists(s_root / "pub" / "a.txt"));
}

TEST_F(FtpSession, ClosedPortReportsCurlCode) {
  std::ofstream(work->path() + "/kept.txt") << "older";
  std::string out = run("r = o->get(url='ftp://127.0.0.1:1/pub/a.txt', filename='kept.txt')");
  // Nothing was begun: the file of that name is left alone.
  EXPECT_EQ(Slurp(work->path() + "/kept.txt"), "older");
  // Appended to the earlier output, so that both checks and their failure messages have the error
  // and the code. 7 is libcurl's code for a failed connection; with no reply from a server,
  // RESPONSE_CODE holds that code instead.
  out += run("o->getproperty, response_code=c & print, 'C|', c");
  EXPECT_TRUE(Has(out, "Curl Error Code = 7.")) << out;
  EXPECT_EQ(Tagged(out, "C|"), std::vector<std::string>{"           7"}) << out;
}

// ---- HTTPS and FTPS ---------------------------------------------------------------

// A test CA, a server certificate for 127.0.0.1 and localhost (good.*) and
// one for another name (other.*), made with openssl; an HTTPS server for
// each, an FTPS server with the good one (explicit TLS through AUTH), one
// speaking TLS from the first byte (implicit, for ftps://) and a plain FTP
// server.
class TlsSession : public UrlSession {
 protected:
  static void SetUpTestSuite() {
    s_dir = fs::temp_directory_path() / ("jix_url_mod_tls_" + std::to_string(::getpid()));
    fs::create_directories(s_dir / "root" / "pub");
    std::ofstream(s_dir / "root" / "pub" / "a.txt", std::ios::binary) << "alpha\n";
    const std::string d = s_dir.string();
    // Makes a key and a signing request, then lets the test CA sign it. The subject alternative
    // names go into a separate extension file at the signing step, and it is these that the host
    // check compares, not the CN.
    auto cert = [&](const std::string &name, const std::string &san) {
      return "openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + name + ".key -out " + name +
             ".csr 2>/dev/null && printf 'subjectAltName=" + san + "' > " + name + ".cnf && openssl x509 -req -in " +
             name + ".csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile " + name + ".cnf -out " + name +
             ".crt 2>/dev/null";
    };
    // The CA is made first because both signings need its certificate and key. The steps are
    // chained with &&, so the first failure makes the whole command fail and the assertion below
    // stops the setup before a server starts without its certificate.
    const std::string script = "cd " + d +
                               " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA "
                               "-keyout ca.key -out ca.crt 2>/dev/null && " +
                               cert("good", "IP:127.0.0.1,DNS:localhost") + " && " +
                               cert("other", "DNS:elsewhere.test");
    ASSERT_EQ(std::system(script.c_str()), 0);
    s_good.Start(JIX_TEST_NET_FIXTURES "/http_fixture.py", {d + "/good.log", d + "/good.crt", d + "/good.key"});
    s_other.Start(JIX_TEST_NET_FIXTURES "/http_fixture.py", {d + "/other.log", d + "/other.crt", d + "/other.key"});
    // The three FTP servers share one root directory but have a log each. Files uploaded through
    // one are visible through the others, so tests that use several of them need separate
    // directories.
    s_ftps.Start(JIX_TEST_NET_FIXTURES "/ftp_fixture.py",
                 {d + "/root", d + "/ftps.log", d + "/good.crt", d + "/good.key"});
    s_plain.Start(JIX_TEST_NET_FIXTURES "/ftp_fixture.py", {d + "/root", d + "/plain.log"});
    s_implicit.Start(JIX_TEST_NET_FIXTURES "/ftp_fixture.py",
                     {d + "/root", d + "/implicit.log", d + "/good.crt", d + "/good.key", "implicit"});
    ASSERT_GT(s_good.port, 0);
    ASSERT_GT(s_implicit.port, 0);
    ASSERT_GT(s_other.port, 0);
    ASSERT_GT(s_ftps.port, 0);
    ASSERT_GT(s_plain.port, 0);
  }
  static void TearDownTestSuite() {
    // Stop skips a process id or pipe that is still -1, so this also works when the setup ended
    // before all servers were started.
    for (FixtureServer *f : {&s_good, &s_other, &s_ftps, &s_plain, &s_implicit}) f->Stop();
    fs::remove_all(s_dir);
  }
  static std::string Ca() { return (s_dir / "ca.crt").string(); }
  static std::string At(const FixtureServer &f, const char *scheme, const char *path) {
    // The prefix "ftp" also matches "ftps", so both schemes get the login and https does not.
    return std::string(scheme) + "://" + (std::string(scheme).rfind("ftp", 0) == 0 ? "u:p@" : "") +
           "127.0.0.1:" + std::to_string(f.port) + path;
  }
  static inline fs::path s_dir;
  static inline FixtureServer s_good, s_other, s_ftps, s_plain, s_implicit;
};

TEST_F(TlsSession, PeerAndHostChecks) {
  struct Case {
    const char *settings;
    bool other;        // the server whose certificate names another host
    const char *want;  // the code, then the body's start or the failure's
  };
  // The system bundle does not contain the test CA, so the peer check fails with 60, and passes
  // once checking is off. On the other server the CA is right but the name is wrong: it fails with
  // 60 while the host is checked and passes without, even though the peer check stays on.
  const Case cases[] = {
      {"ssl_verify_peer=1, ssl_verify_host=1", false, "200 <html>"},
      {"ssl_verify_peer=1, ssl_verify_host=1, ssl_certificate_file='/etc/ssl/certs/ca-certificates.crt'", false,
       "60 Curl Error Code = 60."},
      {"ssl_verify_peer=0, ssl_verify_host=0, ssl_certificate_file='/etc/ssl/certs/ca-certificates.crt'", false,
       "200 <html>"},
      {"ssl_verify_peer=1, ssl_verify_host=1", true, "60 Curl Error Code = 60."},
      {"ssl_verify_peer=1, ssl_verify_host=0", true, "200 <html>"},
      // libcurl refuses SSLv2 and SSLv3: the transfer runs with its default.
      {"ssl_version=2", false, "200 <html>"},
      {"ssl_version=3", false, "200 <html>"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.settings);
    // A new object for each case, so no setting carries over. The CA file is set first and may
    // then be replaced by the case's own SSL_CERTIFICATE_FILE.
    run("o = obj_new('JIXnetURL', ssl_certificate_file='" + Ca() + "') & o->setproperty, " + k.settings);
    std::string out = run("b = o->get(/buffer, url='" + At(k.other ? s_other : s_good, "https", "/hello") +
                          "') & print, 'B|' + strmid(string(b), 0, 6)");
    std::string code = run("o->getproperty, response_code=c & print, strtrim(c, 2)");
    code.pop_back();
    std::vector<std::string> body = Tagged(out, "B|");
    std::string got = code + " " + (body.empty() ? std::string() : body[0]);
    // A wanted success is compared whole: the code, a blank and the first six characters of the
    // body, "200 <html>". For a failure there is no body, so the text behind the first blank, here
    // from offset 3 on, is looked for in the printed error and the code is checked separately.
    if (std::string(k.want).find("Curl Error") != std::string::npos)
      EXPECT_TRUE(Has(out, k.want + std::string(k.want).find(' ') + 1) && code == "60") << out;
    else
      EXPECT_EQ(got, k.want) << out;
  }
}

// FTP_EXPLICIT_SSL negotiates TLS on the control connection (AUTH before
// the login); commands run over it. Without it the TLS server refuses the
// login.
TEST_F(TlsSession, ExplicitTlsCommands) {
  run("o = obj_new('JIXnetURL', ssl_certificate_file='" + Ca() + "', ftp_connection_mode=0)");
  std::string out = run("r = o->ftpcommand('MKD tlsdir', /ftp_explicit_ssl, url='" + At(s_ftps, "ftp", "/pub") +
                        "') & o->getproperty, response_code=c & print, 'C|', c");
  EXPECT_EQ(Tagged(out, "C|"), std::vector<std::string>{"         257"}) << out;
  EXPECT_TRUE(fs::is_directory(s_dir / "root" / "pub" / "tlsdir"));
  std::vector<std::string> log = Lines(Slurp(s_dir / "ftps.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].rfind("AUTH ", 0), 0u) << log[0];
  out = run("r = o->ftpcommand('MKD plain', url='" + At(s_ftps, "ftp", "/pub") +
            "') & o->getproperty, response_code=c & print, 'C|', c");
  // The directory must not exist and the code must not be 257: the command was stopped by the
  // refused login, and not just reported as failed.
  EXPECT_FALSE(fs::exists(s_dir / "root" / "pub" / "plain"));
  EXPECT_NE(Tagged(out, "C|"), std::vector<std::string>{"         257"}) << out;
}

// GET into a file and a buffer, PUT of a file and of a buffer and a listing,
// every data connection protected; the statements are run against the
// explicit server (ftp:// with FTP_EXPLICIT_SSL) and the implicit one
// (ftps://). A file of every byte value comes back unchanged.
TEST_F(TlsSession, ProtectedTransfers) {
  {
    // The inner block closes the stream before any upload, so the file is complete on disk. 4096
    // bytes run through all 256 values 16 times, which would show a conversion of line ends or a
    // lost zero byte.
    std::ofstream f(work->path() + "/bytes.dat", std::ios::binary);
    for (int i = 0; i < 4096; i++) f.put(static_cast<char>(i % 256));
  }
  struct Case {
    const char *name;
    FixtureServer *server;
    const char *scheme;
    const char *flag;   // the keyword added to each transfer
    const char *first;  // the first command the server logs
    const char *log;
  };
  const Case cases[] = {
      {"explicit", &s_ftps, "ftp", ", /ftp_explicit_ssl", "AUTH ", "ftps.log"},
      {"implicit", &s_implicit, "ftps", "", "USER u", "implicit.log"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path log = s_dir / k.log;
    const std::string sub = std::string("/pub/") + k.name;
    auto url = [&](const std::string &path) { return "url='" + At(*k.server, k.scheme, path.c_str()) + "'"; };
    // The closed connections force a new login, so the first line of the fresh log is the start of
    // a session: AUTH for the explicit server, and USER for the implicit one, where TLS is up
    // before the first command.
    run("o = obj_new('JIXnetURL', ssl_certificate_file='" + Ca() +
        "', ftp_connection_mode=0) & o->closeconnections");
    std::remove(log.c_str());
    EXPECT_EQ(run("r = o->get(filename='tls.txt'" + std::string(k.flag) + ", " + url("/pub/a.txt") + ") & print, r"),
              work->path() + "/tls.txt\n");
    EXPECT_EQ(Slurp(work->path() + "/tls.txt"), "alpha\n");
    EXPECT_EQ(run("b = o->get(/buffer" + std::string(k.flag) + ", " + url("/pub/a.txt") + ") & print, string(b)"),
              "alpha\n\n");
    std::string out = run("r = o->put('bytes.dat'" + std::string(k.flag) + ", " + url(sub + "/bytes.dat") +
                          ") & o->getproperty, response_code=c & print, 'C|', c");
    // 226 is the FTP reply that ends a successful transfer. The stored file is compared as well,
    // since the code alone says nothing about the content.
    EXPECT_EQ(Tagged(out, "C|"), std::vector<std::string>{"         226"}) << out;
    EXPECT_EQ(Slurp(s_dir / "root" / "pub" / k.name / "bytes.dat"), Slurp(work->path() + "/bytes.dat"));
    out = run("r = o->put(['one','two'], /buffer" + std::string(k.flag) + ", " + url(sub + "/lines.txt") + ")");
    EXPECT_EQ(Slurp(s_dir / "root" / "pub" / k.name / "lines.txt"), "one\ntwo\n") << out;
    EXPECT_EQ(Names(run("d = o->getftpdirlist(/short" + std::string(k.flag) + ", " + url(sub + "/") +
                        ") & print, strjoin(d, '|')")),
              (std::set<std::string>{"bytes.dat", "lines.txt"}));
    std::vector<std::string> lines = Lines(Slurp(log));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(k.first, 0), 0u) << lines[0];
    // Looks for each command at the start of some line, ignoring case. PROT P is the one that asks
    // for encrypted data connections; the others show that the transfers and the short listing
    // really ran on this server.
    for (const char *want : {"PROT P", "RETR a.txt", "STOR bytes.dat", "STOR lines.txt", "NLST"})
      EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return strncasecmp(l.c_str(), want, strlen(want)) == 0; }),
                lines.end())
          << want << "\n"
          << Slurp(log);
  }
}

// The scheme ftps in the properties selects the implicit connection as the
// URL does; the server's certificate is checked against the CA file.
TEST_F(TlsSession, ImplicitSchemeFromPropertiesChecksThePeer) {
  const std::string props = "url_scheme='ftps', url_hostname='127.0.0.1', url_port='" +
                            std::to_string(s_implicit.port) +
                            "', url_username='u', url_password='p', "
                            "url_path='pub/a.txt', ftp_connection_mode=0";
  // The first object shows that the connection works with the test CA. The second differs only in
  // its CA file, so its error 60 must come from the certificate check and not from the scheme or
  // the login.
  run("o = obj_new('JIXnetURL', " + props + ", ssl_certificate_file='" + Ca() + "')");
  EXPECT_EQ(run("b = o->get(/buffer) & print, string(b)"), "alpha\n\n");
  run("o = obj_new('JIXnetURL', " + props + ", ssl_certificate_file='/etc/ssl/certs/ca-certificates.crt')");
  std::string out = run("b = o->get(/buffer)");
  EXPECT_TRUE(Has(out, "Error = SSL certificate problem") && Has(out, "Curl Error Code = 60.")) << out;
  out = run("o->getproperty, response_code=c & print, 'C|', c");
  EXPECT_EQ(Tagged(out, "C|"), std::vector<std::string>{"          60"}) << out;
}

TEST_F(TlsSession, PlainServerRefusingAuth) {
  std::string out =
      run("o = obj_new('JIXnetURL', callback_function='url_watch') & b = o->get(/buffer, "
          "/ftp_explicit_ssl, url='" +
          At(s_plain, "ftp", "/pub/a.txt") + "')");
  std::vector<std::string> s = Tagged(out, "S|");
  // When TLS was asked for and the server does not offer it, the transfer has to end in an error
  // instead of going on unencrypted. The status text must match a whole "S|" line.
  EXPECT_NE(std::find(s.begin(), s.end(), "ftp: Aborting because ssl is not supported by ftp server."), s.end())
      << out;
  EXPECT_TRUE(Has(out, "Ftp Get Request Failed")) << out;
}

}  // namespace
