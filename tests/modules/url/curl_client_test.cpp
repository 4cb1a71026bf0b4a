// CCurl without a network: settings and their checks, URL composition and
// splitting, escaping against Python's urllib, the case-folding search, the
// content-type extension and the response file-name rules.
#include "curl_client.hpp"
#include "thrown_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>

namespace {

// Turns a null getter result into visible text, so a comparison fails with a message where
// building a std::string from null would be undefined.
std::string Str(const char *s) { return s ? s : "<null>"; }

// Exceptions from the builders pass straight through, which lets the tests wrap this helper in
// ThrownText.
std::string Built(const CCurl &c, bool request = false) {
  char buf[2048];
  if (request)
    c.CurlBuildRequestUrl(buf, sizeof buf);
  else
    c.CurlBuildUrl(buf, sizeof buf);
  return buf;
}

TEST(CurlException, AddsPeriodAndDetail) {
  // The period is added even when the text already ends in one, which is why many expected
  // messages below finish with two. A detail goes between text and period after a blank; a null
  // detail leaves no blank.
  EXPECT_STREQ(CCurlException("Error: Scheme must be FTP or FTPS.").Message(),
               "Error: Scheme must be FTP or FTPS..");
  EXPECT_STREQ(CCurlException("Error: x", "abc").Message(), "Error: x abc.");
  EXPECT_STREQ(CCurlException("Error: x", nullptr).Message(), "Error: x.");
  // The whole message is limited to 1023 characters, and longer text is cut without an error.
  std::string longText(3000, 'a');
  EXPECT_EQ(std::strlen(CCurlException(longText.c_str()).Message()), 1023u);
}

TEST(CurlDefaults, NewObject) {
  CCurl c;
  // Other tests lean on these defaults: the URL tests set only a host and still expect the scheme
  // http and no port in the result.
  EXPECT_EQ(Str(c.CurlGetScheme()), "http");
  EXPECT_EQ(Str(c.PortText()), "80");
  EXPECT_EQ(Str(c.CurlGetProxyPort()), "80");
  EXPECT_EQ(c.CurlGetAuthentication(), 3);
  EXPECT_EQ(c.CurlGetProxyAuthentication(), 3);
  EXPECT_EQ(c.CurlGetTimeout(), 1800u);
  EXPECT_EQ(c.CurlGetConnectTimeout(), 180u);
  EXPECT_EQ(c.CurlGetSslVerifyPeer(), 1u);
  EXPECT_EQ(c.CurlGetSslVerifyHost(), 1u);
  EXPECT_EQ(c.CurlGetFtpConnectionMode(), 1u);
  EXPECT_EQ(c.CurlGetHeaderCount(), 0);
  EXPECT_EQ(c.CurlGetResponseBuffer(), nullptr);
  EXPECT_NE(CurlModuleHandle(), nullptr);
}

TEST(CurlSettings, TextRuleAndCredentials) {
  CCurl c;
  c.CurlSetPath("a");
  // An empty string clears a text setting to null and does not store an empty value.
  c.CurlSetPath("");
  EXPECT_EQ(c.CurlGetPath(), nullptr);
  EXPECT_EQ(c.CredentialsText(), nullptr);
  // The colon is present as soon as either half is set: a password alone gives ":pw" and a user
  // name alone gives "me:". Only when both are cleared, by null or by an empty string, does the
  // text become null.
  c.CurlSetPassword("pw");
  EXPECT_EQ(Str(c.CredentialsText()), ":pw");
  c.CurlSetUsername("me");
  EXPECT_EQ(Str(c.CredentialsText()), "me:pw");
  c.CurlSetPassword(nullptr);
  EXPECT_EQ(Str(c.CredentialsText()), "me:");
  c.CurlSetUsername("");
  EXPECT_EQ(c.CredentialsText(), nullptr);
  c.CurlSetProxyUsername("pu");
  EXPECT_EQ(Str(c.ProxyCredentialsText()), "pu:");
}

TEST(CurlSettings, Ports) {
  CCurl c;
  EXPECT_EQ(c.CurlSetPort("8080"), 8080);
  // The text is stored before the conversion is judged, so after this exception PortText already
  // reads "abc".
  EXPECT_EQ(ThrownText([&] { c.CurlSetPort("abc"); }),
            "Error: CurlSetPort failed to convert port value from string to integer:  abc.");
  EXPECT_EQ(Str(c.PortText()), "abc");
  c.CurlSetPort("81");
  // An empty port is refused earlier, before anything is stored, so the previous "81" survives.
  // "0" counts as a failed conversion, not as a port.
  EXPECT_EQ(ThrownText([&] { c.CurlSetPort(""); }),
            "Error: CurlSetPort failed. Port Number can not be set to a null string..");
  EXPECT_EQ(Str(c.PortText()), "81");
  EXPECT_EQ(ThrownText([&] { c.CurlSetPort("0"); }),
            "Error: CurlSetPort failed to convert port value from string to integer:  0.");
  // The proxy setter has no separate message for an empty string and reports it as a failed
  // conversion. Conversion uses the leading digits, so "3128x" yields 3128.
  EXPECT_EQ(ThrownText([&] { c.CurlSetProxyPort(""); }),
            "Error: CurlSetProxyPort failed to convert port value from string to integer:  .");
  EXPECT_EQ(c.CurlSetProxyPort("3128x"), 3128);
}

TEST(CurlSettings, CheckedSettersRefuseAndKeep) {
  // Member pointers let one loop drive all the setters. Each accepts values up to hi, and the
  // message is compared character for character, so changing a text in the class means changing it
  // here.
  struct Case {
    void (CCurl::*set)(int);
    int (CCurl::*get)() const;  // null when the field has no getter
    int hi;
    const char *text;
  };
  const Case cases[] = {
      {&CCurl::CurlSetAuthentication, &CCurl::CurlGetAuthentication, 3,
       "Error: Failed to set Authentictation. Value is not valid.."},
      {&CCurl::CurlSetProxyAuthentication, &CCurl::CurlGetProxyAuthentication, 3,
       "Error: Failed to set ProxyAuthentictation. Value is not valid.."},
      {&CCurl::CurlSetEncode, &CCurl::CurlGetEncode, 3, "Error: Failed to set Encode. Value is not valid.."},
      {&CCurl::CurlSetSslVersion, &CCurl::CurlGetSslVersion, 3,
       "Error: Failed to set SSL Version. Value is not valid.."},
      {&CCurl::CurlSetFtpDirListType, nullptr, 1, "Error: Failed to set FtpDirListType. Value is not valid.."},
      {&CCurl::CurlSetFtpAscii, nullptr, 1, "Error: Failed to set FtpAscii. Value is not valid.."},
      {&CCurl::CurlSetKeepFilename, nullptr, 1,
       "Error: Failed to set filename extension version. Value is not valid.."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    CCurl c;
    (c.*k.set)(1);
    EXPECT_EQ(ThrownText([&] { (c.*k.set)(k.hi + 1); }), k.text);
    EXPECT_EQ(ThrownText([&] { (c.*k.set)(-1); }), k.text);
    EXPECT_EQ(ThrownText([&] { (c.*k.set)(k.hi); }), "<nothing thrown>");
    // The field is put back to 1 first, because the accepted hi was the last value stored. A
    // refused hi + 1 must then leave exactly 1 behind.
    if (k.get) {
      (c.*k.set)(1);
      EXPECT_EQ(ThrownText([&] { (c.*k.set)(k.hi + 1); }), k.text);
      EXPECT_EQ((c.*k.get)(), 1);
    }
  }
}

TEST(CurlSettings, AdjustingSetters) {
  CCurl c;
  // Unlike the checked setters, these replace a bad value silently. A timeout of 0 or -5 becomes
  // 1, so zero cannot be used to mean "no limit".
  c.CurlSetTimeout(0);
  EXPECT_EQ(c.CurlGetTimeout(), 1u);
  c.CurlSetTimeout(-5);
  EXPECT_EQ(c.CurlGetTimeout(), 1u);
  c.CurlSetConnectTimeout(7);
  EXPECT_EQ(c.CurlGetConnectTimeout(), 7u);
  // Only values above 1 are pulled down to 1; a negative value is kept as given.
  c.CurlSetVerbose(5);
  EXPECT_EQ(c.CurlGetVerbose(), 1);
  c.CurlSetVerbose(-3);
  EXPECT_EQ(c.CurlGetVerbose(), -3);
  // Here 42 falls back to 1, while 0 is accepted and switches the check off.
  c.CurlSetSslVerifyPeer(42);
  EXPECT_EQ(c.CurlGetSslVerifyPeer(), 1u);
  c.CurlSetSslVerifyHost(0);
  EXPECT_EQ(c.CurlGetSslVerifyHost(), 0u);
  c.CurlSetFtpConnectionMode(-1);
  EXPECT_EQ(c.CurlGetFtpConnectionMode(), 1u);
  c.CurlSetCallbackData(77);
  EXPECT_EQ(c.CurlGetCallbackData(), 77u);
}

TEST(CurlSettings, HeaderList) {
  CCurl c;
  std::string h = "X-A: 1";
  c.CurlAddHeader(h.c_str());
  h[0] = 'Z';  // the list holds its own copy
  // An empty header is stored and counted, in contrast to the text settings, where an empty string
  // means unset.
  c.CurlAddHeader("");
  c.CurlAddHeader("X-B: 2");
  ASSERT_EQ(c.CurlGetHeaderCount(), 3);
  EXPECT_EQ(Str(c.CurlGetHeader(0)), "X-A: 1");
  EXPECT_EQ(Str(c.CurlGetHeader(1)), "");
  EXPECT_EQ(Str(c.CurlGetHeader(2)), "X-B: 2");
  // An index equal to the count, or a negative one, gives null and does not throw.
  EXPECT_EQ(c.CurlGetHeader(3), nullptr);
  EXPECT_EQ(c.CurlGetHeader(-1), nullptr);
  c.CurlClearHeaders();
  EXPECT_EQ(c.CurlGetHeaderCount(), 0);
}

TEST(CurlUrl, Build) {
  struct Case {
    const char *scheme;
    const char *port;
    const char *path;
    const char *query;
    const char *want;
  };
  const Case cases[] = {
      {"http", "80", "p", nullptr, "http://h/p"},       {"http", "8080", "p", nullptr, "http://h:8080/p"},
      {"ftp", "80", "p", nullptr, "ftp://h/p"},         {"https", "443", nullptr, nullptr, "https://h:443"},
      {"http", "80", "a/b", "x=1", "http://h/a/b?x=1"}, {"http", "80", nullptr, "x=1", "http://h?x=1"},
  };
  for (const Case &k : cases) {
    CCurl c;
    c.CurlSetScheme(k.scheme);
    c.CurlSetHost("h");
    c.CurlSetPort(k.port);
    c.CurlSetPath(k.path);
    c.CurlSetQuery(k.query);
    EXPECT_EQ(Built(c), k.want);
  }
  CCurl c;
  c.CurlSetHost("host");
  c.CurlSetPath("path");
  char small[8];
  c.CurlBuildUrl(small, sizeof small);
  EXPECT_STREQ(small, "http://");
  c.CurlSetScheme(nullptr);
  EXPECT_EQ(ThrownText([&] { Built(c); }),
            "Error: Request can not be processed until the Scheme property has been set..");
  // The scheme is restored before the host is cleared, so that the second exception can only come
  // from the host check.
  c.CurlSetScheme("http");
  c.CurlSetHost(nullptr);
  EXPECT_EQ(ThrownText([&] { Built(c); }),
            "Error: Request can not be processed until the Host property has been set..");
}

TEST(CurlUrl, BuildRequest) {
  struct Case {
    const char *prefix;
    const char *suffix;
    const char *want;
  };
  // Prefix, query and suffix are joined with '&' in that order, and a missing part leaves no stray
  // '&' behind.
  const Case cases[] = {
      {"SERVICE=WMS", "FORMAT=png", "http://h:81/ows?SERVICE=WMS&q=1&FORMAT=png"},
      {"SERVICE=WMS", nullptr, "http://h:81/ows?SERVICE=WMS&q=1"},
      {nullptr, "FORMAT=png", "http://h:81/ows?q=1&FORMAT=png"},
      {nullptr, nullptr, "http://h:81/ows?q=1"},
  };
  for (const Case &k : cases) {
    CCurl c;
    c.CurlSetHost("h");
    c.CurlSetPort("81");
    c.CurlSetPath("ows");
    c.CurlSetQuery("q=1");
    c.CurlSetQueryPrefix(k.prefix);
    c.CurlSetQuerySuffix(k.suffix);
    EXPECT_EQ(Built(c, true), k.want);
  }
  // A request URL needs more than a plain one: the path and the query are required too. With both
  // missing the path is reported first, so it has to be set before the query check is reached.
  CCurl c;
  c.CurlSetHost("h");
  EXPECT_EQ(ThrownText([&] { Built(c, true); }),
            "Error: Request can not be processed until the Path property has been set..");
  c.CurlSetPath("p");
  EXPECT_EQ(ThrownText([&] { Built(c, true); }),
            "Error: Request can not be processed until the Query property has been set..");
}

TEST(CurlUrl, Parse) {
  CCurl c;
  // Set beforehand to show that parsing clears settings the URL does not carry. The user name and
  // password in the URL are skipped and do not become credentials, and the path is stored without
  // its leading slash.
  c.CurlSetQueryPrefix("old");
  c.CurlParseUrl("http://user:secret@h:81/a/b?x=1");
  EXPECT_EQ(Str(c.CurlGetScheme()), "http");
  EXPECT_EQ(Str(c.HostText()), "h");
  EXPECT_EQ(Str(c.PortText()), "81");
  EXPECT_EQ(Str(c.CurlGetPath()), "a/b");
  EXPECT_EQ(Str(c.QueryText()), "x=1");
  EXPECT_EQ(c.QueryPrefixText(), nullptr);
  EXPECT_EQ(c.CredentialsText(), nullptr);

  // The object is reused on purpose: port 81, the path and the query of the first URL must not
  // leak into this one. The port returns to "80" and the other two to null.
  c.CurlParseUrl("ftp://site");
  EXPECT_EQ(Str(c.CurlGetScheme()), "ftp");
  EXPECT_EQ(Str(c.HostText()), "site");
  EXPECT_EQ(Str(c.PortText()), "80");
  EXPECT_EQ(c.CurlGetPath(), nullptr);
  EXPECT_EQ(c.QueryText(), nullptr);

  c.CurlParseUrl("http://site/dir?");
  // A question mark with nothing after it leaves the query null.
  EXPECT_EQ(Str(c.CurlGetPath()), "dir");
  EXPECT_EQ(c.QueryText(), nullptr);
}

TEST(CurlUrl, ParseFailures) {
  struct Case {
    const char *url;
    const char *text;
  };
  // The table keeps only the character pointer, so this string has to be declared before it and
  // outlive the loop.
  const std::string longHost = "http://" + std::string(300, 'h') + "/p";
  const Case cases[] = {
      {"nocolon", "Error: url does not contain a : cannot locate scheme in url (typically http:).."},
      {"http:/h/p", "Error: url does not contain a // cannot locate a host in url."},
      {"http:", "Error: url does not contain a // cannot locate a host in url."},
      {"http://h:/p", "Error: CurlSetPort failed. Port Number can not be set to a null string.."},
      {"http://h:xy/p", "Error: CurlSetPort failed to convert port value from string to integer:  xy."},
      {longHost.c_str(), "Error: Request is too long."},
  };
  // Port errors surface with the text of CurlSetPort, so the parser and the setter share one set
  // of rules. A new object per row keeps a half-parsed URL from affecting the next.
  for (const Case &k : cases) {
    CCurl c;
    EXPECT_EQ(ThrownText([&] { c.CurlParseUrl(k.url); }), k.text) << k.url;
  }
}

TEST(CurlUrl, ParseRequest) {
  CCurl c;
  const char *url = "http://h:8080/wcs/ows?SERVICE=WCS&REQUEST=x";
  // The return value is the offset just past the question mark, 22 for this URL, and the query is
  // left in the caller's string and not stored in the object.
  size_t at = c.CurlParseRequestUrl(url);
  EXPECT_STREQ(url + at, "SERVICE=WCS&REQUEST=x");
  EXPECT_EQ(Str(c.CurlGetPath()), "wcs/ows");
  EXPECT_EQ(c.QueryText(), nullptr);
  EXPECT_EQ(Str(c.PortText()), "8080");
  // A request URL must have both a path and a query, so the slash and the question mark are each
  // reported when absent.
  EXPECT_EQ(ThrownText([&] { c.CurlParseRequestUrl("http://h"); }),
            "Error: url does not contain a / cannot locate a host in url.");
  EXPECT_EQ(ThrownText([&] { c.CurlParseRequestUrl("http://h/p"); }),
            "Error: url does not contain a ? cannot locate a path in url.");
}

TEST(CurlEscape, MatchesPythonQuote) {
  struct Case {
    const char *text;
    const char *escaped;
  };
  const Case cases[] = {
#include "escape_table.inc"
  };
  // Every row is checked in both directions, so an entry must be the exact escaped form and also
  // decode back to its text. The return value is asserted first, because the buffer means nothing
  // after a failure.
  for (const Case &k : cases) {
    char out[256];
    ASSERT_EQ(CCurl::CurlUrlEncode(k.text, out, sizeof out), 1) << k.text;
    EXPECT_STREQ(out, k.escaped);
    ASSERT_EQ(CCurl::CurlUrlDecode(k.escaped, out, sizeof out), 1) << k.escaped;
    EXPECT_STREQ(out, k.text);
  }
}

TEST(CurlEscape, Failures) {
  char out[8];
  // Empty or null input and a null buffer are reported as 0, the same result as an output that
  // does not fit.
  EXPECT_EQ(CCurl::CurlUrlEncode("", out, sizeof out), 0);
  EXPECT_EQ(CCurl::CurlUrlEncode(nullptr, out, sizeof out), 0);
  EXPECT_EQ(CCurl::CurlUrlEncode("abc", nullptr, 8), 0);
  EXPECT_EQ(CCurl::CurlUrlEncode("1234567", out, sizeof out), 1);   // 7 characters fit
  EXPECT_EQ(CCurl::CurlUrlEncode("12345678", out, sizeof out), 0);  // 8 do not
  EXPECT_EQ(CCurl::CurlUrlEncode("a b c", out, sizeof out), 0);     // escaped: 9
  // The nine input characters exceed the 8-byte buffer, but only the three decoded ones have to
  // fit.
  EXPECT_EQ(CCurl::CurlUrlDecode("%41%42%43", out, sizeof out), 1);
  EXPECT_STREQ(out, "ABC");
}

TEST(CurlFindNoCase, Table) {
  struct Case {
    const char *text;
    const char *pattern;
    size_t start;
    size_t want;
  };
  // The result is the position just after the match, not its start, and 0 means no match. For
  // "<<html>" the match covers 1 to 6 and gives 7. An empty pattern also gives 0. The '\r' and '['
  // rows guard against folding by setting bit 0x20, which would turn 0x0d into '-' and 0x5b into
  // '{'.
  const Case cases[] = {
      {"<html>", "<html>", 0, 6},
      {"<<html>", "<html>", 0, 7},  // the mismatching '<' begins the match
      {"aab", "ab", 0, 3},
      {"Content-Length: 5", "content-length: ", 0, 16},
      {"CONTENT-TYPE: x", "content-type: ", 0, 14},
      {"xx<HTML>", "<html>", 0, 8},
      {"<html><html>", "<html>", 1, 12},
      {"abc", "", 0, 0},
      {"abc", "abcd", 0, 0},
      {"\r", "-", 0, 0},  // control bytes are not folded
      {"\x0d"
       "x",
       "-x", 0, 0},
      {"[", "{", 0, 0},  // only A-Z fold
  };
  for (const Case &k : cases) {
    EXPECT_EQ(CCurl::CurlFindNoCase(std::strlen(k.text), k.text, k.pattern, k.start), k.want)
        << "text '" << k.text << "' pattern '" << k.pattern << "'";
  }
  // A zero byte in the text does not match a blank and does not end the walk.
  const char withNul[] = {'a', '\0', 'b', ' ', 'c'};
  // The length is passed explicitly because the text contains a zero byte. Folding that byte with
  // bit 0x20 would make it a blank, and the next search would then wrongly find "a b".
  EXPECT_EQ(CCurl::CurlFindNoCase(sizeof withNul, withNul, " c", 0), 5u);
  EXPECT_EQ(CCurl::CurlFindNoCase(sizeof withNul, withNul, "a b", 0), 0u);
  // The limit bounds the walk.
  EXPECT_EQ(CCurl::CurlFindNoCase(5, "<html>", "<html>", 0), 0u);
}

TEST(CurlExtension, FromContentType) {
  struct Case {
    const char *contentType;
    const char *want;
  };
  // The extension is what follows the slash, up to a semicolon or blank, with a leading "x-"
  // dropped and the letter case kept. It is cut to 15 characters, as in "vnd.averyveryve". Without
  // a slash there is no extension.
  const Case cases[] = {
      {"Application/XML", "XML"},
      {"textonly", nullptr},
      {"text/html; charset=utf-8", "html"},
      {"application/x-zip", "zip"},
      {"image/png", "png"},
      {"image/png extra", "png"},
      {"application/vnd.averyveryverylongsubtype", "vnd.averyveryve"},
      {"", nullptr},
  };
  for (const Case &k : cases) {
    CCurl c;
    c.SetContentType(k.contentType);
    c.CurlDeriveFileExtension();
    EXPECT_EQ(Str(c.CurlGetFileExtension()), Str(k.want)) << k.contentType;
  }
}

TEST(CurlExtension, ResponseFileName) {
  // The process id in the directory name keeps test runs at the same time from deleting each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("jix_url_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char *name;
    const char *ext;
    const char *want;
  };
  // A trailing dot is reused, and an extension already present in another letter case is not added
  // again. A different extension is kept and the new one appended, so "jix.dat" becomes
  // "jix.dat.html".
  const Case cases[] = {
      {"resp.", "xml", "resp.xml"},  {"resp.XML", "xml", "resp.XML"},   {"jix.dat", "html", "jix.dat.html"},
      {"plain", "png", "plain.png"}, {"keep.bin", nullptr, "keep.bin"},
  };
  for (const Case &k : cases) {
    CCurl c;
    std::string name = (dir / k.name).string();
    std::string want = (dir / k.want).string();
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before the name is applied.
    std::ofstream(want) << "old";
    c.CurlSetFileExtension(k.ext);
    // The name is changed in place. The old file goes even when no extension is set and the name
    // stays as it was.
    c.CurlApplyFilenameExtension(name);
    EXPECT_EQ(name, want);
    EXPECT_FALSE(std::filesystem::exists(want)) << "an old file of the name is deleted";
  }
  std::filesystem::remove_all(dir);
}

TEST(CurlHelpers, ValidFilename) {
  struct Case {
    const char *name;
    bool want;
  };
  // A name needs at least two characters and must not end in a slash, colon or backslash, the
  // endings of a directory or drive.
  const Case cases[] = {{nullptr, false}, {"", false},   {"a", false},   {"ab", true},
                        {"dir/", false},  {"c:", false}, {"d\\", false}, {"a.txt", true}};
  for (const Case &k : cases) EXPECT_EQ(CCurl::CurlIsValidFilename(k.name), k.want) << Str(k.name);
}

TEST(CurlHelpers, HtmlExtractAndError) {
  struct Case {
    std::string text;
    const char *want;
  };
  // The opening tag starts at offset 8190 and ends past 8192, so it straddles the search limit and
  // must not be found.
  const std::string late = std::string(8190, ' ') + "<html>x</html>";
  // The extract starts after the '>' that closes the opening tag and runs through the closing tag,
  // so "tail" is dropped. Both tags are required, in either letter case and with attributes or
  // line breaks allowed inside the first.
  const Case cases[] = {
      {"HTTP/1.1 404\r\n\r\n<HTML><b>gone</b></HTML>tail", "<b>gone</b></HTML>"},
      {"no markup", "No HTML found"},
      {"<html>unclosed", "No HTML found"},
      {"<!DOCTYPE html><html lang=\"en\" dir=ltr><p>a</p></html>", "<p>a</p></html>"},
      {"<HTML\n  lang=en>b</HTML>", "b</HTML>"},
      {"<htmlx>c</html>", "No HTML found"},  // another element's name
      {"<htmlx><html>d</html>", "d</html>"},
      {"<html lang=\"en\"", "No HTML found"},  // the tag never ends
      {late, "No HTML found"},                 // only the first 8192 bytes are searched
  };
  char out[64];
  for (const Case &k : cases) {
    CCurl::CurlExtractHtml(k.text.c_str(), out, sizeof out);
    EXPECT_STREQ(out, k.want) << k.text.substr(0, 60);
  }
  // A size of 5 leaves room for four characters and the terminator, whatever the real size of the
  // array.
  CCurl::CurlExtractHtml("<html>0123456789</html>", out, 5);
  EXPECT_STREQ(out, "0123");
  // A body with a zero byte before its page, searched by its length.
  const std::string body("\0<html>e</html>", 15);
  // The string was built with an explicit length of 15, since construction from the literal alone
  // would stop at the leading zero byte. This overload takes the length for the same reason.
  CCurl::CurlExtractHtml(body.data(), body.size(), out, sizeof out);
  EXPECT_STREQ(out, "e</html>");

  CCurl c;
  c.CurlSetHost("example");
  c.SetResponseCode(404);
  c.SetReasonPhrase("Not Found");
  c.SetResponseHeaderText("HTTP/1.1 404 Not Found\r\n\r\n<html>nope</html>");
  char err[512];
  // The return value is the buffer size less one, 511 here, although the text is much shorter, so
  // it must not be used as the message length.
  EXPECT_EQ(c.CurlFormatHttpError(err, sizeof err), sizeof err - 1);
  EXPECT_STREQ(err,
               "Error: Http Get did not succeed. Remote Host(example), Http ErrCode(404), Http Err(Not Found) "
               "Http ErrMsg(nope</html>)");
}

int g_calls = 0;
// Returning 0 asks for cancellation, and this happens only when progress is given with its flag at
// 1. A null progress therefore continues.
int StatusStub(const char *name, uint32_t data, const char *message, const CurlProgress *progress) {
  ++g_calls;
  EXPECT_STREQ(name, "my_cb");
  EXPECT_EQ(data, 9u);
  EXPECT_STREQ(message, "hello");
  return progress && progress->flag == 1 ? 0 : 1;
}

TEST(CurlStatus, NeedsFunctionAndNameAndCancelsOnZero) {
  CCurl c;
  g_calls = 0;
  c.CurlSetStatusCallback(&StatusStub);
  // With a callback but no function name nothing is delivered, which also means the name check
  // inside the stub is not reached.
  c.CurlReportStatus("hello", nullptr);
  EXPECT_EQ(g_calls, 0) << "no callback function name";
  c.CurlSetCallbackFunction("my_cb");
  c.CurlSetCallbackData(9);
  c.CurlReportStatus("hello", nullptr);
  EXPECT_EQ(g_calls, 1);
  EXPECT_FALSE(c.Cancelled());
  // The leading 1 is the flag the stub answers with 0, so this report must set the cancelled state
  // that the earlier one left clear.
  CurlProgress p{1, 10, 5, 0, 0};
  c.CurlReportStatus("hello", &p);
  EXPECT_TRUE(c.Cancelled());
}

}  // namespace
