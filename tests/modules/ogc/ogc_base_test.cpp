// The request base of the OGC clients without a network: the service URL
// split around the OGC parameters, the response extension, the response-file
// and exception-report checks, the XML parse with each validation mode
// against fixtures with a local DTD and schema, the parser's error handlers
// and the text helpers of the SAX handler base.
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "module_fixture.hpp"
#include "ogc_base.hpp"
#include "ogc_module.hpp"
#include "ogc_test_support.hpp"

namespace xc = xercesc;

namespace {

using ogctest::Recorder;
using ogctest::Statuses;
using ogctest::ThrownText;

// Test bodies join this directory to a file name with "/". ParseXmlFileFailures expects the joined
// path back letter for letter in the parser's messages, so the form of the path given by the build
// matters as well as its target.
const std::string kData = JIX_TEST_OGC_DATA;

// A request whose status texts are recorded.
class OgcRequest : public ::testing::Test {
 protected:
  // The recorded statuses live outside the fixture, so texts of an earlier test would still be
  // there; tests that read Statuses()[0] or count the entries depend on the clearing here.
  void SetUp() override {
    Statuses().clear();
    ogc.CurlSetStatusCallback(ogctest::RecordStatus);
    ogc.CurlSetCallbackFunction("record");
  }
  // GoogleTest builds a new fixture for each test, so URL parts, extension and exception texts
  // start fresh per test. Within one test they carry over from call to call, and several tests
  // below rely on that.
  COgcBase ogc;
};

// Turns a null pointer into a visible word, because building a std::string from null is undefined.
// It also keeps "never set" apart from "set to an empty string", which would compare as "".
std::string Text(const char *s) { return s ? s : "<none>"; }

// ---- ParseOgcUrl ----------------------------------------------------------

struct UrlCase {
  const char *url;
  const char *prefix;
  const char *suffix;
};

// The switch from prefix to suffix happens after the last of service, request and version that the
// URL holds. In the second row b=2 stands between service and request and so joins a=1 in the
// prefix, while c=3 comes after version and becomes the suffix. The names match in any letter
// case.
TEST_F(OgcRequest, ParseOgcUrlSplitsTheQueryAroundTheOgcParameters) {
  // Rows with "&&" check that empty parameters vanish and leave no doubled separator:
  // "a=1&&service=WCS&&b=2" gives just "a=1" and "b=2".
  const UrlCase cases[] = {
      {"http://h/wcs?map=x&SERVICE=WCS&request=GetCapabilities&version=1.0.0&key=7", "map=x", "key=7"},
      {"http://h/wms?a=1&service=WMS&b=2&request=GetMap&version=1.1.1&c=3", "a=1&b=2", "c=3"},
      {"http://h/wcs?SERVICE=WCS&x=y", "<none>", "x=y"},
      {"http://h/wcs?", "<none>", "<none>"},
      {"http://h/wcs?Version=1.0.0&ReQuEsT=GetCoverage&sErViCe=WCS", "<none>", "<none>"},
      // Without OGC parameters nothing holds up the switch: all is suffix.
      {"http://h/wcs?x=1&y=2", "<none>", "x=1&y=2"},
      {"http://h/wcs?a=1&&service=WCS&&b=2", "a=1", "b=2"},
      {"http://h/wcs?a=1&request=GetMap&z=9&service=WMS&version=1.3.0", "a=1&z=9", "<none>"},
  };
  for (const UrlCase &c : cases) {
    SCOPED_TRACE(c.url);
    // The same object takes each URL in turn, so a row also checks that the split before it is
    // replaced: the third row expects no prefix right after a row that stored "a=1&b=2".
    ogc.ParseOgcUrl(c.url);
    EXPECT_EQ(Text(ogc.QueryPrefixText()), c.prefix);
    EXPECT_EQ(Text(ogc.QuerySuffixText()), c.suffix);
    // Parsing fills the two outer parts only. The query between them stays null until CurlSetQuery
    // supplies it.
    EXPECT_EQ(Text(ogc.QueryText()), "<none>");
  }
}

// Follows a URL from the split to the rebuilt request. The service and request of the given URL
// are dropped by the split, so the rebuilt URL holds these parameters once, as the client set
// them, between "map=x" and "key=7".
TEST_F(OgcRequest, ParseOgcUrlSetsTheServerPartsAndTheRequestUrlWrapsTheQuery) {
  ogc.ParseOgcUrl("https://maps.example.org:8080/cgi/wcs?map=x&SERVICE=WCS&request=GetCapabilities&key=7");
  EXPECT_EQ(Text(ogc.CurlGetScheme()), "https");
  EXPECT_EQ(Text(ogc.HostText()), "maps.example.org");
  EXPECT_EQ(Text(ogc.PortText()), "8080");
  // The path is stored without its leading slash; the slash is put back when the request URL is
  // built.
  EXPECT_EQ(Text(ogc.CurlGetPath()), "cgi/wcs");
  ogc.CurlSetQuery("SERVICE=WCS&REQUEST=GetCapabilities");
  ogc.CurlBuildRequestUrl(ogc.requestBuffer, sizeof ogc.requestBuffer);
  EXPECT_STREQ(ogc.requestBuffer,
               "https://maps.example.org:8080/cgi/wcs?map=x&SERVICE=WCS&REQUEST=GetCapabilities&key=7");
  // A later URL without other parameters clears both parts.
  ogc.ParseOgcUrl("http://h/wcs?service=WCS");
  EXPECT_EQ(ogc.QueryPrefixText(), nullptr);
  EXPECT_EQ(ogc.QuerySuffixText(), nullptr);
}

TEST_F(OgcRequest, ParseOgcUrlRefusals) {
  // 2 + 1100 = 1102 characters, above the 1023 that the last check of this test shows to be
  // accepted. The limit holds for the prefix and the suffix alike, hence one refusal row for each
  // position.
  const std::string longPart = "k=" + std::string(1100, 'v');
  const std::string fits = "k=" + std::string(1021, 'v');  // 1023 characters
  struct {
    std::string url, text;
  } cases[] = {
      {"http://h/wcs", "Error: url does not contain a ? cannot locate a path in url."},
      {"http://h", "Error: url does not contain a / cannot locate a host in url."},
      {"h/wcs?x=1", "Error: url does not contain a : cannot locate scheme in url (typically http:).."},
      {"http://h/wcs?" + longPart + "&service=WCS", "Error: Request is too long."},
      {"http://h/wcs?service=WCS&" + longPart, "Error: Request is too long."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40));
    // Each refusal starts from an accepted URL, so that the object is in a known state and a row
    // does not depend on how the one before it failed.
    ogc.ParseOgcUrl("http://old/path?a=1&service=WCS&b=2");
    EXPECT_EQ(ThrownText([&] { ogc.ParseOgcUrl(c.url.c_str()); }), c.text);
  }
  // A refused long part changes nothing (it is not cut and sent).
  ogc.ParseOgcUrl("http://old/path?a=1&service=WCS&b=2");
  // The message was compared in the loop, so the result is dropped here and only the state counts.
  // Host "old" and prefix "a=1" must survive, which requires the length check to come before any
  // part of the new URL is stored.
  ThrownText([&] { ogc.ParseOgcUrl(("http://new/p?" + longPart + "&service=WCS").c_str()); });
  EXPECT_EQ(Text(ogc.HostText()), "old");
  EXPECT_EQ(Text(ogc.QueryPrefixText()), "a=1");
  // The longest part that fits is kept whole.
  ogc.ParseOgcUrl(("http://h/wcs?" + fits + "&service=WCS&" + fits).c_str());
  EXPECT_EQ(Text(ogc.QueryPrefixText()), fits);
  EXPECT_EQ(Text(ogc.QuerySuffixText()), fits);
}

// ---- Response extension ---------------------------------------------------

TEST_F(OgcRequest, ResponseExtensionsAreNormalisedToXmlAndHtml) {
  // A subtype that merely contains "xml" or "html" is reduced to that word, and parameters after
  // the semicolon are ignored. "xhtml+xml" holds both words and must come out as xml. The match is
  // case-sensitive: "text/XML" keeps its capitals.
  const struct {
    const char *contentType, *extension;
  } cases[] = {
      {"application/vnd.ogc.se_xml", "xml"},
      {"application/vnd.ogc.wms_xml; charset=UTF-8", "xml"},
      {"text/xml", "xml"},
      {"text/XML", "XML"},
      {"application/xhtml+xml", "xml"},
      {"text/html; charset=utf-8", "html"},
      {"text/x-html", "html"},
      {"image/tiff", "tiff"},
      {"image/png", "png"},
      {"text/plain", "plain"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.contentType);
    // Drops the extension derived by the previous row, so that a leftover value cannot pass for
    // the result of this one.
    ogc.CurlSetFileExtension(nullptr);
    ogc.SetContentType(c.contentType);
    // The call goes through a reference to the base class, the way base class code would make it;
    // an override in COgcBase is reached from here only if the method is virtual.
    static_cast<CCurl &>(ogc).CurlDeriveFileExtension();
    EXPECT_EQ(Text(ogc.CurlGetFileExtension()), c.extension);
  }
  // The response file then takes that extension.
  ogc.SetContentType("application/vnd.ogc.se_xml");
  ogc.CurlDeriveFileExtension();
  // The test does not create this directory, so the extension has to be added to the name as text,
  // without a file being there.
  std::string name = "/nonexistent-dir/cap";
  ogc.CurlApplyFilenameExtension(name);
  EXPECT_EQ(name, "/nonexistent-dir/cap.xml");
}

// ---- Response file and exception reports -------------------------------

TEST_F(OgcRequest, CheckResponseFileReportsAndThrowsForAMissingFile) {
  jixmodtest::TempDir dir;
  std::string file = dir.write("cap.xml", "<a/>");
  ogc.CheckResponseFile(file.c_str(), "Error: no capabilities file");
  EXPECT_TRUE(Statuses().empty());
  std::string missing = dir.file("none.xml");
  const std::string text = "Error: no capabilities file  file: (" + missing + ")";
  // The exception's text is the status text plus one closing period. This holds for the errors
  // compared in this test and explains the doubled period wherever a text already ends in one.
  EXPECT_EQ(ThrownText([&] { ogc.CheckResponseFile(missing.c_str(), "Error: no capabilities file"); }), text + ".");
  ASSERT_EQ(Statuses().size(), 1u);
  EXPECT_EQ(Statuses()[0], text);
  // A directory is no response file.
  EXPECT_EQ(ThrownText([&] { ogc.CheckResponseFile(dir.path().c_str(), "Error: x"); }),
            "Error: x  file: (" + dir.path() + ").");
}

// The check reads two texts stored on the request. With both empty it returns silently and sends
// no status, which is why two failures give exactly two statuses further down.
TEST_F(OgcRequest, CheckServerExceptionTurnsEitherReportIntoAnError) {
  ogc.CheckServerException();
  EXPECT_TRUE(Statuses().empty());
  ogc.exceptionReportText = "no such coverage";
  EXPECT_EQ(ThrownText([&] { ogc.CheckServerException(); }),
            "Error: Remote OGC server returned a exception report: (no such coverage).");
  // The exception report text is still set from the step before, so from here on both are present
  // and the service exception is the one reported.
  ogc.serviceExceptionText = "bad layer";
  EXPECT_EQ(ThrownText([&] { ogc.CheckServerException(); }),
            "Error: Remote OGC server returned a service exception: (bad layer).");
  ASSERT_EQ(Statuses().size(), 2u);
  EXPECT_EQ(Statuses()[1], "Error: Remote OGC server returned a service exception: (bad layer)");
  // A long server text is cut, never overflows.
  ogc.serviceExceptionText = std::string(3000, 'e');
  std::string cut = ThrownText([&] { ogc.CheckServerException(); });
  // The limit counts the whole message, lead text included. The thrown text is no longer than the
  // status here: at 1023 characters there is no room left for the extra period that shorter
  // messages get.
  EXPECT_EQ(cut.size(), 1023u);
  EXPECT_EQ(Statuses().back().size(), 1023u);
}

// ---- ParseXmlFile -----------------------------------------------------------

size_t CountStarting(const std::vector<std::string> &texts, const std::string &start) {
  size_t n = 0;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the text; the comparison adds 1 or 0 to the count.
  for (const std::string &t : texts) n += t.rfind(start, 0) == 0;
  return n;
}

// Runs fixtures through combinations of the two modes and reads the result from three places: the
// two opening statuses name the modes, the later statuses hold the errors, and the handler's last
// text shows how far the parse got.
TEST_F(OgcRequest, ParseXmlFileValidationModes) {
  // The trailing blank belongs to the status texts and is compared with them.
  const char *dtdOff = "XML DTD validation is off. ";
  const char *dtdIfPresent = "XML DTD validation is on, if DTD is present. ";
  const char *dtdOn = "XML DTD validation is on. ";
  const char *xsdOff = "XML Schema validation is off. ";
  const char *xsdOn = "XML Schema validation is on. ";
  const char *xsdFull = "XML Full Schema validation is on. ";
  const struct {
    const char *file;
    // Validation 0 is off, 1 validates if a DTD is present, 2 demands one. Schema 0 is off, 1 is
    // on, 2 is full checking, and the row with 7 shows a larger value being taken as full.
    int validation, schema;
    const char *dtdText, *schemaText;
    size_t errors;
  } cases[] = {
      // A stray element is reported twice: undeclared, and not in the
      // content model.
      {"dtd_valid.xml", 0, 0, dtdOff, xsdOff, 0},
      {"dtd_valid.xml", 1, 0, dtdIfPresent, xsdOff, 0},
      {"dtd_valid.xml", 2, 0, dtdOn, xsdOff, 0},
      {"dtd_invalid.xml", 0, 0, dtdOff, xsdOff, 0},
      {"dtd_invalid.xml", 1, 0, dtdIfPresent, xsdOff, 2},
      {"dtd_invalid.xml", 2, 0, dtdOn, xsdOff, 2},
      // Without a grammar only the required DTD complains.
      {"no_grammar.xml", 1, 0, dtdIfPresent, xsdOff, 0},
      {"no_grammar.xml", 2, 0, dtdOn, xsdOff, 3},
      {"xsd_invalid.xml", 0, 0, dtdOff, xsdOff, 0},
      {"xsd_invalid.xml", 1, 0, dtdIfPresent, xsdOff, 0},
      {"xsd_invalid.xml", 1, 1, dtdIfPresent, xsdOn, 2},
      {"xsd_invalid.xml", 1, 2, dtdIfPresent, xsdFull, 2},
      {"xsd_invalid.xml", 1, 7, dtdIfPresent, xsdFull, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.validation) + "/" + std::to_string(c.schema));
    // The modes are read as the first two statuses and the errors are counted over the list, so
    // both records have to be emptied for every row.
    Statuses().clear();
    jixmodtest::captured().clear();
    Recorder handler(&ogc);
    // The schema mode comes before the validation mode in this call, the reverse of their order in
    // the table rows. Both are plain integers, so the compiler would not notice an exchange.
    ogc.ParseXmlFile(&handler, (kData + "/" + c.file).c_str(), c.schema, c.validation);
    // A fatal assertion, because the next two lines index the list and must not run on a shorter
    // one.
    ASSERT_GE(Statuses().size(), 2u);
    EXPECT_EQ(Statuses()[0], c.dtdText);
    EXPECT_EQ(Statuses()[1], c.schemaText);
    std::string all;
    for (const std::string &t : Statuses()) all += t + "\n";
    EXPECT_EQ(CountStarting(Statuses(), "Error SAX Parser: Message ("), c.errors) << all;
    // Each recoverable error is also printed as information, and the parse
    // goes on to the end of the document.
    EXPECT_EQ(ogctest::Count(jixmodtest::captured(), "Error SAX Parser: Message ("), c.errors);
    ASSERT_FALSE(handler.texts.empty());
    EXPECT_EQ(handler.texts.back(), "rivers");
  }
}

TEST_F(OgcRequest, ParseXmlFileHandsEventsAndAttributesToTheHandler) {
  Recorder handler(&ogc);
  ogc.ParseXmlFile(&handler, (kData + "/dtd_valid.xml").c_str(), 0, 2);
  // Elements are recorded as they open, the outer one first.
  EXPECT_EQ(handler.elements, (std::vector<std::string>{"layers", "layer", "layer"}));
  EXPECT_EQ(handler.texts, (std::vector<std::string>{"roads", "rivers"}));
  EXPECT_EQ(handler.code, "a");  // attribute "Code" read by the name "CODE"
}

TEST_F(OgcRequest, ParseXmlFileFailures) {
  Recorder handler(&ogc);
  // A fatal error takes the same text down two routes: it is sent as a status and then thrown, and
  // only the thrown one has the exception's extra period.
  std::string fatal = ThrownText([&] { ogc.ParseXmlFile(&handler, (kData + "/malformed.xml").c_str(), 0, 0); });
  EXPECT_EQ(fatal.rfind("Fatal Error: SAX Parser: Message (", 0), 0u) << fatal;
  EXPECT_NE(fatal.find("), Line (2), Column( "), std::string::npos) << fatal;
  EXPECT_NE(fatal.find("), URI (" + kData + "/malformed.xml).."), std::string::npos) << fatal;
  EXPECT_EQ(fatal.substr(fatal.size() - 2), "..");  // the text's own period and the exception's
  EXPECT_EQ(Statuses().back() + ".", fatal);
  EXPECT_EQ(handler.texts, std::vector<std::string>{"roads"});  // the parse ended there

  // A file that cannot be opened goes through the same fatal error text as malformed XML. Nothing
  // was read at that point, so line and column are 0 and the URI is empty.
  std::string missing = ThrownText([&] { ogc.ParseXmlFile(&handler, (kData + "/none.xml").c_str(), 0, 0); });
  EXPECT_EQ(missing, "Fatal Error: SAX Parser: Message (unable to open primary document entity '" + kData +
                         "/none.xml'), Line (0), Column( 0), URI ()..");

  // What a handler throws: the client's exception passes unchanged, any
  // other becomes the unknown parse error.
  Recorder raising(&ogc);
  // Makes the handler throw in the middle of a parse. The same request object has already been
  // through two failed parses here and is expected to start another one normally.
  raising.throwAt = "layer";
  EXPECT_EQ(ThrownText([&] { ogc.ParseXmlFile(&raising, (kData + "/dtd_valid.xml").c_str(), 0, 0); }),
            "Error: thrown by the handler.");
  // The place of the throw stays the same and only the type of the exception changes, so the two
  // messages differ by that type alone.
  raising.throwOther = true;
  EXPECT_EQ(ThrownText([&] { ogc.ParseXmlFile(&raising, (kData + "/dtd_valid.xml").c_str(), 0, 0); }),
            "Error: unknown parse error.");
}

// Entities that expand into one another (a reference that would expand
// 1,111,110 times) stop at the parser's limit with its fatal error, well
// before the 3.3 million characters they stand for.
TEST_F(OgcRequest, ParseXmlFileStopsAtTheEntityExpansionLimit) {
  Recorder handler(&ogc);
  std::string fatal =
      ThrownText([&] { ogc.ParseXmlFile(&handler, (kData + "/entity_expansion.xml").c_str(), 0, 0); });
  EXPECT_EQ(
      fatal.rfind("Fatal Error: SAX Parser: Message (parser has encountered more than '50000' entity expansions", 0),
      0u)
      << fatal;
  ASSERT_EQ(handler.texts.size(), 1u);
  // 3.3 million characters from 1,111,110 references is about 3 characters for each, so 50,000
  // expansions yield roughly 150,000. The bound of 200,000 leaves some room and is still far below
  // the full text.
  EXPECT_LT(handler.texts[0].size(), 200000u);
}

// These documents are well formed, so the parse itself succeeds. The error comes from the
// exception text that the handler stored on the request, checked by ParseXmlFile before it
// returns.
TEST_F(OgcRequest, ParseXmlFileEndsWithTheServerException) {
  const struct {
    const char *file, *text;
  } cases[] = {
      {"service_exception.xml", "Error: Remote OGC server returned a service exception: (bad layer)."},
      {"exception_report.xml", "Error: Remote OGC server returned a exception report: (no such coverage)."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // The texts belong to the request and not to the handler. A service text left by the first row
    // would win over the exception report of the second one.
    ogc.serviceExceptionText.clear();
    ogc.exceptionReportText.clear();
    Recorder handler(&ogc);
    EXPECT_EQ(ThrownText([&] { ogc.ParseXmlFile(&handler, (kData + "/" + c.file).c_str(), 0, 0); }), c.text);
  }
  Recorder handler(&ogc);
  ogc.serviceExceptionText.clear();
  ThrownText([&] { ogc.ParseXmlFile(&handler, (kData + "/service_exception.xml").c_str(), 0, 0); });
  EXPECT_EQ(handler.code, "LayerNotDefined");
}

// ---- The error handlers -----------------------------------------------------

TEST_F(OgcRequest, ErrorHandlerTexts) {
  // transcode allocates the strings with the Xerces memory manager, so they have to go back
  // through XMLString::release. The checks in this test are non-fatal, and the releases at the end
  // run even when one of them fails.
  XMLCh *message = xc::XMLString::transcode("bad thing");
  XMLCh *system = xc::XMLString::transcode("file:///x/cap.xml");
  // The arguments after the message are public id (null here), system id, line and column; the
  // system id is what the texts show as the URI.
  xc::SAXParseException e(message, nullptr, system, 12, 34);
  Recorder handler(&ogc);
  jixmodtest::captured().clear();
  handler.warning(e);
  handler.error(e);
  EXPECT_EQ(ThrownText([&] { handler.fatalError(e); }),
            "Fatal Error: SAX Parser: Message (bad thing), Line (12), Column( 34), URI (file:///x/cap.xml)..");
  // All three calls send a status, in the order made, and only the fatal one throws. The spacing
  // and the colons differ between the three texts and are compared exactly.
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{
                "Warning: SAX Parser: Message (bad thing), Line (12), Column (34), URI (file:///x/cap.xml).",
                "Error SAX Parser: Message (bad thing), Line (12), Column (34), URI (file:///x/cap.xml).",
                "Fatal Error: SAX Parser: Message (bad thing), Line (12), Column( 34), URI "
                "(file:///x/cap.xml).",
            }));
  // Warning and error are printed as information; the fatal one is not.
  const std::string &out = jixmodtest::captured();
  EXPECT_EQ(ogctest::Count(out, "Warning: SAX Parser: Message (bad thing)"), 1u) << out;
  EXPECT_EQ(ogctest::Count(out, "Error SAX Parser: Message (bad thing)"), 1u) << out;
  EXPECT_EQ(ogctest::Count(out, "Fatal"), 0u) << out;
  xc::XMLString::release(&message);
  xc::XMLString::release(&system);
}

// ---- Text helpers -------------------------------------------------------------

std::vector<std::string> Items(const OgcTextList &head) {
  std::vector<std::string> out;
  // Walks with plain pointers, since each item owns its successor and taking the smart pointers
  // themselves would break the list apart.
  for (const OgcTextItem *i = head.get(); i; i = i->next.get()) out.push_back(i->text);
  return out;
}

// Words end at blanks, line breaks or commas, and a comma followed by blanks counts as one
// separator. An empty word ends the split altogether: "a,,b" yields only "a", and in "GeoTIFF ,
// PNG" nothing after the comma is read.
TEST(OgcSaxHelper, SplitListCases) {
  const struct {
    const char *text;
    std::vector<std::string> items;
  } cases[] = {
      {"EPSG:4326, EPSG:4269 EPSG:32611", {"EPSG:4326", "EPSG:4269", "EPSG:32611"}},
      {"a,,b", {"a"}},
      {"EPSG:4326", {"EPSG:4326"}},
      // The first word keeps its leading blanks; trailing ones and commas go.
      {"  EPSG:4326,", {"  EPSG:4326"}},
      {"  EPSG:4326", {"  EPSG:4326"}},
      {"GeoTIFF PNG ,", {"GeoTIFF", "PNG"}},
      {"GeoTIFF , PNG", {"GeoTIFF"}},  // a comma after a blank is an empty word
      {"\n    EPSG:4326\n    EPSG:4269\n  ", {"\n    EPSG:4326", "EPSG:4269"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    COgcWcsSaxHelper h(nullptr);
    OgcTextList head;
    // An item must exist before the split: the first word goes into it and every further word gets
    // an item of its own. That is why the returned count is one less than the number of items, 2
    // for the three codes of the first row.
    h.AppendListItem(head, h.listCursor);
    int added = h.SplitList(c.text);
    EXPECT_EQ(Items(head), c.items);
    EXPECT_EQ(added, static_cast<int>(c.items.size()) - 1);
    // The cursor has to end on the last word, because text that follows is appended there.
    EXPECT_EQ(h.listCursor->text, c.items.back());
  }
  // Without a current item nothing is split.
  COgcWcsSaxHelper h(nullptr);
  EXPECT_EQ(h.SplitList("a b"), 0);
}

TEST(OgcSaxHelper, SplitListAppendsToTheCurrentItem) {
  COgcWcsSaxHelper h(nullptr);
  OgcTextList head;
  h.AppendListItem(head, h.listCursor);
  h.listCursor->text = "EPSG:4326";
  // A SAX parser may deliver the text of one element in several pieces. The first word of a later
  // piece is joined to the current item with a blank, and only the words after it open new items.
  h.SplitList("more, EPSG:4269");
  EXPECT_EQ(Items(head), (std::vector<std::string>{"EPSG:4326 more", "EPSG:4269"}));
}

TEST(OgcSaxHelper, AppendTextAndTrimTrailing) {
  std::string field;
  // Writable arrays are used in place of literals because trimming cuts the passed buffer itself,
  // as the last check of this test shows.
  char empty[] = "";
  COgcWcsSaxHelper::AppendText(field, empty);
  COgcWcsSaxHelper::AppendText(field, nullptr);
  EXPECT_EQ(field, "");
  char first[] = "Roads";
  COgcWcsSaxHelper::AppendText(field, first);
  char second[] = "Rivers, \r\n";
  COgcWcsSaxHelper::AppendText(field, second);
  EXPECT_EQ(field, "Roads Rivers, \r\n");  // untrimmed
  char third[] = "Lakes ,\n";
  // With the flag set only the new piece is trimmed, "Lakes ,\n" to "Lakes". The separators
  // already in the field from the untrimmed call before it stay.
  COgcWcsSaxHelper::AppendText(field, third, true);
  EXPECT_EQ(field, "Roads Rivers, \r\n Lakes");
  char onlySeparators[] = " ,\r\n";
  // The piece is trimmed to nothing before the joining blank is considered, so the field does not
  // gain a blank either.
  COgcWcsSaxHelper::AppendText(field, onlySeparators, true);
  EXPECT_EQ(field, "Roads Rivers, \r\n Lakes");  // nothing left to add
  char t[] = "x,, \n\r";
  COgcWcsSaxHelper::TrimTrailing(t);
  EXPECT_STREQ(t, "x");
}

TEST(OgcSaxHelper, AppendListItemLinksAfterTheCursor) {
  OgcTextList head;
  OgcTextItem *cursor = nullptr;
  // The call moves the cursor to the new item, which is why the text can be written through it
  // right away.
  COgcWcsSaxHelper::AppendListItem(head, cursor);
  cursor->text = "a";
  COgcWcsSaxHelper::AppendListItem(head, cursor);
  cursor->text = "b";
  EXPECT_EQ(Items(head), (std::vector<std::string>{"a", "b"}));
  // A reset cursor adds to the end of the list; items already there stay.
  cursor = nullptr;
  // Without a cursor the end has to be found from the head. Linking the new item directly to the
  // head would free "a" and "b".
  COgcWcsSaxHelper::AppendListItem(head, cursor);
  cursor->text = "c";
  EXPECT_EQ(Items(head), (std::vector<std::string>{"a", "b", "c"}));
  // A long chain is released without deep recursion.
  for (int i = 0; i < 200000; i++) COgcWcsSaxHelper::AppendListItem(head, cursor);
  // The cursor points into the list released here and must not be used afterwards.
  head.reset();
}

TEST(OgcSaxHelper, ConstructorClearsTheState) {
  COgcBase ogc;
  COgcWcsSaxHelper h(&ogc);
  EXPECT_EQ(h.request, &ogc);
  // The combined value is 0 only if every one of the six fields is 0; a failure does not tell
  // which of them was set.
  EXPECT_EQ(h.element | h.section | h.subSection | h.listKind | h.firstCounter | h.secondCounter, 0);
  EXPECT_TRUE(h.docVersion.empty());
  EXPECT_TRUE(h.docUpdateSequence.empty());
  EXPECT_EQ(h.listCursor, nullptr);
  EXPECT_TRUE(ogc.serviceExceptionText.empty());
  EXPECT_TRUE(ogc.exceptionReportText.empty());
  EXPECT_TRUE(ogc.version.empty());
}

}  // namespace
