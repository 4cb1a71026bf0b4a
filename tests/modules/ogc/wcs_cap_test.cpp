// The WCS capabilities handler over documents read from files: the service
// record, the briefs with their positions and keywords, the root-version
// check, exception reports, text delivered in pieces; the brief cursor and
// the refusals of the model's accessors.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_fixture.hpp"
#include "ogc_test_support.hpp"
#include "wcs_request.hpp"

namespace {

using ogctest::Statuses;
using ogctest::ThrownText;

const std::string kData = JIX_TEST_OGC_DATA;

// googletest builds a new fixture object for each test, so the client with its model, brief cursor
// and file names starts afresh. The status list does not: it is one static vector for the whole
// program, which is why SetUp empties it.
class WcsCapabilities : public ::testing::Test {
 protected:
  void SetUp() override {
    Statuses().clear();
    wcs.CurlSetStatusCallback(ogctest::RecordStatus);
    // RecordStatus ignores its first argument, so "record" does not have to name an existing
    // function.
    wcs.CurlSetCallbackFunction("record");
  }
  // Gives a file and no URL, so the document is parsed from disk and these tests start no server.
  void Read(const std::string &path) { wcs.WcsGetCapabilities(path.c_str(), nullptr, 0, 0); }
  COgcWcs wcs;
};

// Follows the next pointers from the head, so the result keeps the order of the list, and an empty
// list (null head) gives an empty vector. The pointers are borrowed: the list stays the owner of
// its items.
std::vector<std::string> Items(const OgcTextList &list) {
  std::vector<std::string> out;
  for (const OgcTextItem *i = list.get(); i; i = i->next.get()) out.push_back(i->text);
  return out;
}

TEST_F(WcsCapabilities, ServiceSectionWithMixedCaseNamesAndTextPieces) {
  Read(kData + "/wcs_capabilities.xml");
  // An ASSERT because the next line dereferences the section; a null one ends the test here
  // instead of crashing the program.
  ASSERT_NE(wcs.serviceSection, nullptr);
  const WcsService &s = *wcs.serviceSection;
  EXPECT_EQ(s.name, "basin-wcs");
  // An entity and character references arrive in the parser's pieces:
  // joined as they are.
  EXPECT_EQ(s.label, "Roads & Rivers");
  EXPECT_EQ(s.description, "Coverages of the <north> basin");
  // Each keyword is an item of its own, unlike the text pieces above, which are joined into one
  // string. The extra parentheses around the vector keep the comma between the braces from being
  // read as a separator of macro arguments.
  EXPECT_EQ(Items(s.keywords), (std::vector<std::string>{"hydrology", "elevation"}));
  EXPECT_EQ(s.individualName, "A. Keeper");
  EXPECT_EQ(s.organisationName, "Basin Office");
  EXPECT_EQ(s.positionName, "curator");
  EXPECT_EQ(s.voice, "+1 555 0100");
  EXPECT_EQ(s.facsimile, "+1 555 0101");
  EXPECT_EQ(s.deliveryPoint, "1 River Road");
  EXPECT_EQ(s.city, "Springfield");
  EXPECT_EQ(s.administrativeArea, "North");
  EXPECT_EQ(s.postalCode, "12345");
  EXPECT_EQ(s.country, "Nowhere");
  EXPECT_EQ(s.electronicMailAddress, "keeper@example.test");
  EXPECT_EQ(s.onlineResource, "http://example.test/basin");
  EXPECT_EQ(s.fees, "NONE");
  EXPECT_EQ(s.accessConstraints, "none");
}

TEST_F(WcsCapabilities, ThreeBriefsWithTheirPositionsAndKeywords) {
  Read(kData + "/wcs_capabilities.xml");
  // briefCount is a field beside the vector, so both are checked. They are ASSERTs because
  // briefs[0] to briefs[2] are read below without a bounds check.
  ASSERT_EQ(wcs.briefCount, 3);
  ASSERT_EQ(wcs.briefs.size(), 3u);
  const WcsBrief &a = wcs.briefs[0];
  EXPECT_EQ(a.index, "0");
  EXPECT_EQ(a.version, "1.0.0");
  EXPECT_EQ(a.updateSequence, "42");
  EXPECT_EQ(a.name, "dem");
  EXPECT_EQ(a.label, "Elevation");
  EXPECT_EQ(a.description, "first brief");
  EXPECT_EQ(a.srsName, "urn:ogc:def:crs:OGC:1.3:CRS84");
  // Positions stay the text of the document and are not split into numbers. The dimension belongs
  // to one position, not to the envelope: here the first has 2 values and the second, "5 55 100",
  // has 3.
  EXPECT_EQ(a.firstPosition, "-10 40");
  EXPECT_EQ(a.firstDimension, "2");
  EXPECT_EQ(a.secondPosition, "5 55 100");
  EXPECT_EQ(a.secondDimension, "3");
  EXPECT_EQ(a.firstTimePosition, "2020-01-01");
  EXPECT_EQ(a.secondTimePosition, "2020-12-31");
  EXPECT_EQ(Items(a.keywords), (std::vector<std::string>{"a", "b", "c"}));
  const WcsBrief &b = wcs.briefs[1];
  EXPECT_EQ(b.index, "1");
  EXPECT_EQ(b.srsName, "WGS84(DD)");
  EXPECT_EQ(b.firstPosition, "0 0");
  EXPECT_EQ(b.secondPosition, "1 1");
  // What the second brief lacks is an empty string, not the value of the brief before it: the
  // first one had dimension "2" and a time position.
  EXPECT_EQ(b.firstDimension, "");
  EXPECT_EQ(b.firstTimePosition, "");
  EXPECT_TRUE(Items(b.keywords).empty());
  const WcsBrief &c = wcs.briefs[2];
  EXPECT_EQ(c.index, "2");
  EXPECT_EQ(c.firstPosition, "-180 -90");
  EXPECT_EQ(c.secondTimePosition, "2009");
  EXPECT_EQ(Items(c.keywords).size(), 5u);
  // The service keywords stayed out of the briefs.
  EXPECT_EQ(Items(wcs.serviceSection->keywords).size(), 2u);
}

TEST_F(WcsCapabilities, StatusTextsOfAParseFromAFile) {
  const std::string path = kData + "/wcs_capabilities.xml";
  Read(path);
  std::vector<std::string> s = Statuses();
  // With at least four texts, s[0], s[1], s[size - 2] and s.back() are four different entries. The
  // number of texts between them is left open, so further notes during the parse do not break the
  // test.
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0], "Parsing capabilities from an existing XML file:");
  EXPECT_EQ(s[1], path);
  EXPECT_EQ(s[s.size() - 2], "Number of brief coverage decriptions found: 3.");
  EXPECT_EQ(s.back(), "Get Capabilites request completed.");
  // For a file the caller names, responsePath is that very path. STREQ compares the characters,
  // where EXPECT_EQ on two C strings would compare addresses.
  EXPECT_STREQ(wcs.responsePath, path.c_str());
}

// Walks the cursor to its end, then moves it by skipping. WcsNextBrief hands out a brief and steps
// on, and gives null after the last one, which ends the loop.
TEST_F(WcsCapabilities, BriefCursorAndSkips) {
  Read(kData + "/wcs_capabilities.xml");
  std::vector<std::string> names;
  while (const WcsBrief *b = wcs.WcsNextBrief()) names.push_back(b->name);
  EXPECT_EQ(names, (std::vector<std::string>{"dem", "rain", "temp"}));
  // Skipping counts from the first brief, not from the cursor: skipping 2 of the 3 makes "temp"
  // (index 2) the next one, although the loop above had already run to the end.
  wcs.WcsSkipBriefs(2);
  EXPECT_EQ(wcs.WcsNextBrief()->name, "temp");
  // Skipping exactly as many briefs as there are is allowed and leaves the cursor behind the last
  // one, so the next call gives null. One more, 4 of 3, is refused below.
  wcs.WcsSkipBriefs(3);
  EXPECT_EQ(wcs.WcsNextBrief(), nullptr);
  EXPECT_EQ(ThrownText([&] { wcs.WcsSkipBriefs(4); }),
            "Error: unable to skip over the desired number of coverage briefs.");
  // After the null result and the refused skip the cursor stands at the first brief again.
  EXPECT_EQ(wcs.WcsNextBrief()->name, "dem");
  // Reading again replaces the model.
  Read(kData + "/wcs_capabilities.xml");
  // Had the second read added to the model, the count would be 6. The index texts start over at
  // "0" too, so the last brief is "2" again.
  EXPECT_EQ(wcs.briefCount, 3);
  EXPECT_EQ(wcs.briefs[2].index, "2");
}

TEST_F(WcsCapabilities, RootVersionChecks) {
  // The version checked is the one in the root element of the document. The two closing dots are
  // one of the message itself and one added when the exception text is made.
  EXPECT_EQ(ThrownText([&] { Read(kData + "/wcs_capabilities_101.xml"); }),
            "Error: OGC WCS version number (1.0.1) is not supported. This WCS Client supports OGC WCS version "
            "1.0.0..");
  EXPECT_EQ(ThrownText([&] { Read(kData + "/wcs_capabilities_noversion.xml"); }),
            "Error: The WCS_Capabilities Version number attribute is missing..");
  // The status function gets the same text before that last dot is added, so this one ends in a
  // single dot.
  EXPECT_EQ(Statuses().back(), "Error: The WCS_Capabilities Version number attribute is missing.");
}

TEST_F(WcsCapabilities, ExceptionReportsBecomeTheServersError) {
  // A service exception arrives as a CCurlException, not as an empty model. With no locator value
  // the label "Locator=" is still printed; the exception report below has no such label at all.
  EXPECT_EQ(ThrownText([&] { Read(kData + "/service_exception.xml"); }),
            "Error: Remote OGC server returned a service exception: ( Code= LayerNotDefined  Locator= Service "
            "Exception Text=bad layer).");
  EXPECT_EQ(ThrownText([&] { Read(kData + "/exception_report.xml"); }),
            "Error: Remote OGC server returned a exception report: ( Code= NoApplicableCode Exception Text=no "
            "such coverage).");
  EXPECT_EQ(ThrownText([&] { Read(kData + "/no_such_file.xml"); }),
            "Error: File does not exist.  file: (" + kData + "/no_such_file.xml).");
}

// Builds a text far too long to be a likely single piece and full of entity references, so the
// handler has to join many calls of characters() without losing or doubling any of them.
TEST_F(WcsCapabilities, LongTextSplitByTheParserArrivesWhole) {
  jixmodtest::TempDir dir;
  std::string abstract, expected;
  // Both strings grow in step: "word0 &amp; " is 12 characters in the document and "word0 & " is 8
  // once parsed. The loop ends after 6741 words, so the text holds as many entity references.
  for (int i = 0; abstract.size() < 100000; i++) {
    abstract += "word" + std::to_string(i) + " &amp; ";
    expected += "word" + std::to_string(i) + " & ";
  }
  // Ends the text in a word, so the comparison does not depend on how a trailing blank is treated.
  abstract += "end";
  expected += "end";
  std::string doc =
      "<?xml version=\"1.0\"?><WCS_Capabilities version=\"1.0.0\"><Service><name>n</name><description>" + abstract +
      "</description></Service><ContentMetadata><CoverageOfferingBrief><name>x</name><lonLatEnvelope>"
      "<pos>1 2</pos><pos>3 4</pos></lonLatEnvelope></CoverageOfferingBrief></ContentMetadata>"
      "</WCS_Capabilities>";
  Read(dir.write("long.xml", doc));
  ASSERT_NE(wcs.serviceSection, nullptr);
  // Comparing the sizes first shows in two numbers how much is missing or doubled, before the next
  // check prints both long texts.
  EXPECT_EQ(wcs.serviceSection->description.size(), expected.size());
  EXPECT_EQ(wcs.serviceSection->description, expected);
  // The brief that follows the long text must still be read correctly. at() throws when there is
  // no brief, which googletest reports as a failure, where [] would read past the vector.
  EXPECT_EQ(wcs.briefs.at(0).firstPosition, "1 2");
  EXPECT_EQ(wcs.briefs.at(0).secondPosition, "3 4");
}

// Fills a model by hand, without a parse, to check the index limits and the maxima at known sizes.
TEST(WcsModel, OfferingIndexAndListMaxima) {
  COgcWcs wcs;
  // In an empty model even index 0 is out of range.
  EXPECT_EQ(ThrownText([&] { wcs.WcsGetCoverageOffering(0); }), "Error: Invalid index in OgcWcsGetCO call.");
  WcsOffering o;
  o.grids.resize(2);
  OgcTextItem *cursor = nullptr;
  // Three items go into the list of grid 1, while grid 0 gets no axis names; the maxima below
  // depend on this difference.
  for (int i = 0; i < 3; i++) COgcWcsSaxHelper::AppendListItem(o.grids[1].axisNames, cursor);
  // The cursor marks a place in one list. It goes back to null before another list is begun, so
  // that no place in axisNames carries over to offsetVectors.
  cursor = nullptr;
  COgcWcsSaxHelper::AppendListItem(o.grids[0].offsetVectors, cursor);
  o.axisDescriptions.resize(1);
  o.axisDescriptions[0].intervals.resize(4);
  // The offering is moved into the model with its lists, so o must not be read after this; the
  // checks go through the reference got.
  wcs.offerings.push_back(std::move(o));
  // The count is not derived from the vector, so code that fills the model by hand has to set it
  // to match.
  wcs.offeringCount = 1;
  const WcsOffering &got = wcs.WcsGetCoverageOffering(0);
  EXPECT_EQ(COgcWcs::WcsGridCount(got), 2);
  // An index of -1 asks for the largest count over all grids, here max(0, 3) = 3. An index from 0
  // up asks for that one grid, so grid 0 gives 0 in the next check.
  EXPECT_EQ(COgcWcs::WcsMaxAxisNames(got, -1), 3);
  EXPECT_EQ(COgcWcs::WcsMaxAxisNames(got, 0), 0);
  EXPECT_EQ(COgcWcs::WcsMaxOffsetVectors(got, -1), 1);
  EXPECT_EQ(COgcWcs::WcsMaxIntervals(got, -1), 4);
  EXPECT_EQ(COgcWcs::WcsMaxSingleValues(got, 0), 0);
  // With one offering the only valid index is 0; an index equal to the count is already refused.
  EXPECT_EQ(ThrownText([&] { wcs.WcsGetCoverageOffering(1); }), "Error: Invalid index in OgcWcsGetCO call.");
}

TEST(WcsModel, FileNameAndVersionSetters) {
  COgcWcs wcs;
  EXPECT_EQ(wcs.version, "1.0.0");
  // Null and the empty string are both refused, and a refused call leaves the name as it was: the
  // capabilities name is still "cap" below.
  EXPECT_EQ(ThrownText([&] { wcs.WcsSetCapabilitiesFilename(""); }),
            "Error: Capabilities Filename can not be null.");
  EXPECT_EQ(ThrownText([&] { wcs.WcsSetDescribeCoverageFilename(nullptr); }),
            "Error: Describe Coverage Filename can not be null.");
  EXPECT_EQ(ThrownText([&] { wcs.WcsSetCoverageFilename(""); }), "Error: Coverage Filename can not be null.");
  EXPECT_EQ(wcs.CapabilitiesFilename(), "cap");
  wcs.WcsSetCoverageFilename("/tmp/x");
  EXPECT_EQ(wcs.CoverageFilename(), "/tmp/x");
}

TEST(WcsModel, QueryThatDoesNotFitIsRefusedBeforeSending) {
  COgcWcs wcs;
  wcs.CurlSetHost("127.0.0.1");
  wcs.CurlSetPath("wcs");
  // The parameters alone are 5009 characters. The test starts no server: the length has to be
  // checked while the query is put together.
  std::string parameters = "Coverage=" + std::string(5000, 'a');
  EXPECT_EQ(ThrownText([&] { wcs.WcsGetCoverage(parameters.c_str()); }), "Error: Request is too long.");
  EXPECT_EQ(wcs.QueryText(), nullptr);  // nothing was set up for a transfer
}

}  // namespace

namespace {

using ogctest::Statuses;
using ogctest::ThrownText;

// Does the same as Items above under another name: unnamed namespaces of one source file are one
// namespace, so a second Items with this signature would be a redefinition. For the same reason
// kData can be used here without being declared again.
std::vector<std::string> Words(const OgcTextList &list) {
  std::vector<std::string> out;
  for (const OgcTextItem *i = list.get(); i; i = i->next.get()) out.push_back(i->text);
  return out;
}
using V = std::vector<std::string>;

// The counterpart of WcsCapabilities for coverage descriptions: a new client for each test and an
// emptied status list.
class WcsDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    Statuses().clear();
    wcs.CurlSetStatusCallback(ogctest::RecordStatus);
    wcs.CurlSetCallbackFunction("record");
  }
  COgcWcs wcs;
};

TEST_F(WcsDescription, TwoOfferingsFieldByField) {
  // No names and a file path: the description is parsed from disk and no request is sent.
  wcs.WcsDescribeCoverage(nullptr, 0, (kData + "/wcs_describe.xml").c_str(), 0, 0);
  ASSERT_EQ(wcs.offeringCount, 2);
  // A reference into the model of wcs. It holds only until the next WcsDescribeCoverage, which
  // replaces the offerings.
  const WcsOffering &a = wcs.WcsGetCoverageOffering(0);
  EXPECT_EQ(a.index, "0");
  EXPECT_EQ(a.version, "1.0.0");
  EXPECT_EQ(a.updateSequence, "7");
  EXPECT_EQ(a.description, "Digital elevation");
  EXPECT_EQ(a.name, "dem");
  EXPECT_EQ(a.label, "Elevation & depth");
  EXPECT_EQ(a.lonLatEnvelope.srsName, "urn:ogc:def:crs:OGC:1.3:CRS84");
  EXPECT_EQ(a.lonLatEnvelope.firstPosition, "-10 40");
  EXPECT_EQ(a.lonLatEnvelope.firstDimension, "2");
  EXPECT_EQ(a.lonLatEnvelope.secondPosition, "5 55");
  ASSERT_EQ(COgcWcs::WcsEnvelopeCount(a), 1);
  EXPECT_EQ(a.envelopes[0].srsName, "EPSG:4326");
  EXPECT_EQ(a.envelopes[0].firstPosition, "-10 40");
  EXPECT_EQ(a.envelopes[0].secondPosition, "5 55");
  ASSERT_EQ(COgcWcs::WcsGridCount(a), 1);
  const WcsGrid &g = a.grids[0];
  // Flags and numbers of a grid are kept as text too: "Yes" or "No" here, and "99 199" for the
  // upper limits of both axes in one string.
  EXPECT_EQ(g.rectified, "Yes");
  EXPECT_EQ(g.dimension, "2");
  EXPECT_EQ(g.srsName, "EPSG:32611");
  EXPECT_EQ(g.low, "0 0");
  EXPECT_EQ(g.high, "99 199");
  EXPECT_EQ(Words(g.axisNames), (V{"x", "y"}));
  EXPECT_EQ(g.origin, "500000 4000000");
  EXPECT_EQ(Words(g.offsetVectors), (V{"30 0", "0 -30"}));
  ASSERT_EQ(COgcWcs::WcsTimePositionCount(a), 1);
  EXPECT_EQ(a.timePositions[0].position, "2020-01-01");
  EXPECT_EQ(a.timePositions[0].frame, "#ISO-8601");
  ASSERT_EQ(COgcWcs::WcsTimePeriodCount(a), 1);
  const WcsTimePeriod &p = a.timePeriods[0];
  EXPECT_EQ(p.begin, "2019-01-01");
  EXPECT_EQ(p.end, "2019-12-31");
  EXPECT_EQ(p.resolution, "P1D");
  EXPECT_EQ(p.frame, "#ISO-8601");  // the end position's frame is not read
  EXPECT_EQ(p.calendarEraName, "CE");
  EXPECT_EQ(p.indeterminatePosition, "after");
  EXPECT_EQ(a.rangeSet.description, "heights");
  EXPECT_EQ(a.rangeSet.name, "height");
  EXPECT_EQ(a.rangeSet.label, "Height");
  // The lower-case wrapper opens nothing; the inner AxisDescription does.
  ASSERT_EQ(COgcWcs::WcsAxisDescriptionCount(a), 1);
  const WcsAxisDescription &d = a.axisDescriptions[0];
  EXPECT_EQ(d.name, "band");
  EXPECT_EQ(d.label, "Band");
  // The default is stored apart from the list, so the value 2 stands once in defaultValue and once
  // among the single values.
  EXPECT_EQ(d.defaultValue, "2");
  EXPECT_EQ(Words(d.singleValues), (V{"1", "2", "3"}));
  ASSERT_EQ(d.intervals.size(), 1u);
  EXPECT_EQ(d.intervals[0].minimum, "0");
  EXPECT_EQ(d.intervals[0].maximum, "10");
  EXPECT_EQ(d.intervals[0].resolution, "1");
  // Null values go to lists of the range set, not to those of the axis description, whose single
  // values above are just 1, 2 and 3.
  EXPECT_EQ(Words(a.rangeSet.nullSingleValues), (V{"-9999"}));
  ASSERT_EQ(COgcWcs::WcsNullIntervalCount(a), 1);
  EXPECT_EQ(a.rangeSet.nullIntervals[0].minimum, "-1");
  EXPECT_EQ(a.rangeSet.nullIntervals[0].maximum, "-0.5");
  EXPECT_EQ(a.rangeSet.nullIntervals[0].resolution, "");
  // The four kinds of reference system have a list each, and a code may stand in several:
  // EPSG:4326 is in the first and in the response list.
  EXPECT_EQ(Words(a.supportedCrss.requestResponse), (V{"EPSG:4326", "EPSG:32611"}));
  EXPECT_EQ(Words(a.supportedCrss.request), (V{"EPSG:3857"}));
  EXPECT_EQ(Words(a.supportedCrss.response), (V{"EPSG:4326"}));
  EXPECT_EQ(Words(a.supportedCrss.native), (V{"EPSG:32611"}));
  EXPECT_EQ(a.nativeFormat, "GeoTIFF");
  EXPECT_EQ(Words(a.formats), (V{"GeoTIFF", "PNG"}));
  EXPECT_EQ(a.nativeInterpolation, "nearest neighbor");
  EXPECT_EQ(Words(a.interpolationMethods), (V{"nearest neighbor", "bilinear"}));
  EXPECT_EQ(COgcWcs::WcsMaxAxisNames(a, -1), 2);
  EXPECT_EQ(COgcWcs::WcsMaxSingleValues(a, -1), 3);

  // The second offering has fewer parts than the first. Its zero counts and one-item lists show
  // that nothing of the first is carried over.
  const WcsOffering &b = wcs.WcsGetCoverageOffering(1);
  EXPECT_EQ(b.index, "1");
  EXPECT_EQ(b.name, "rain");
  EXPECT_EQ(b.lonLatEnvelope.srsName, "WGS84(DD)");
  EXPECT_EQ(b.lonLatEnvelope.secondPosition, "1 1");
  ASSERT_EQ(COgcWcs::WcsGridCount(b), 1);
  EXPECT_EQ(b.grids[0].rectified, "No");
  EXPECT_EQ(Words(b.grids[0].axisNames), (V{"i"}));
  EXPECT_EQ(COgcWcs::WcsEnvelopeCount(b), 0);
  EXPECT_EQ(COgcWcs::WcsAxisDescriptionCount(b), 0);
  EXPECT_EQ(b.rangeSet.name, "mm");
  EXPECT_EQ(Words(b.formats), (V{"PNG"}));
  EXPECT_EQ(Statuses()[Statuses().size() - 2], "Number of Describe Coverages found: 2.");
  EXPECT_EQ(Statuses().back(), "Get DescribeCoverage request completed.");
}

TEST_F(WcsDescription, ExceptionsVersionsAndMissingFiles) {
  EXPECT_EQ(
      ThrownText([&] { wcs.WcsDescribeCoverage(nullptr, 0, (kData + "/exception_report.xml").c_str(), 0, 0); }),
      "Error: Remote OGC server returned a exception report: ( Code= NoApplicableCode Exception Text=no "
      "such coverage).");
  jixmodtest::TempDir dir;
  std::string doc = "<CoverageDescription version=\"1.0.1\"><CoverageOffering/></CoverageDescription>";
  // The string from dir.write lives until the end of the full expression, so its c_str() stays
  // valid during the call.
  EXPECT_EQ(ThrownText([&] { wcs.WcsDescribeCoverage(nullptr, 0, dir.write("d.xml", doc).c_str(), 0, 0); }),
            "Error: OGC WCS version number (1.0.1) is not supported. This WCS Client supports OGC WCS version "
            "1.0.0..");
  // dir.file only makes a path in the directory; the file is not written, which is what this case
  // needs.
  EXPECT_EQ(ThrownText([&] { wcs.WcsDescribeCoverage(nullptr, 0, dir.file("none.xml").c_str(), 0, 0); }),
            "Error: File does not exist.  file: (" + dir.file("none.xml") + ").");
}

// A grid or axis description opened inside another (never in a valid
// document) starts lists of its own: no item goes into the outer one's.
TEST_F(WcsDescription, NestedGridAndAxisDescriptionKeepTheirOwnLists) {
  jixmodtest::TempDir dir;
  // Both lists of the outer grid already hold an item when the inner grid opens, and the inner one
  // fills its lists in the opposite order. A list position kept from the outer grid would
  // therefore show up in either list.
  const std::string doc =
      "<CoverageDescription version=\"1.0.0\"><CoverageOffering><name>c</name><spatialDomain>"
      "<Grid><offsetVector>1 0</offsetVector><axisName>a</axisName>"
      "<Grid><axisName>b</axisName><offsetVector>0 1</offsetVector></Grid></Grid></spatialDomain>"
      "<RangeSet><AxisDescription><values><singleValue>1</singleValue>"
      "<AxisDescription><values><singleValue>2</singleValue></values></AxisDescription>"
      "</values></AxisDescription></RangeSet></CoverageOffering></CoverageDescription>";
  wcs.WcsDescribeCoverage(nullptr, 0, dir.write("nested.xml", doc).c_str(), 0, 0);
  ASSERT_EQ(wcs.offeringCount, 1);
  const WcsOffering &o = wcs.WcsGetCoverageOffering(0);
  // The inner grid is an entry of its own behind the outer one, in the order of the opening tags;
  // the same holds for the axis descriptions.
  ASSERT_EQ(COgcWcs::WcsGridCount(o), 2);
  EXPECT_EQ(Words(o.grids[0].axisNames), (V{"a"}));
  EXPECT_EQ(Words(o.grids[0].offsetVectors), (V{"1 0"}));
  EXPECT_EQ(Words(o.grids[1].axisNames), (V{"b"}));
  EXPECT_EQ(Words(o.grids[1].offsetVectors), (V{"0 1"}));
  ASSERT_EQ(o.axisDescriptions.size(), 2u);
  EXPECT_EQ(Words(o.axisDescriptions[0].singleValues), (V{"1"}));
  EXPECT_EQ(Words(o.axisDescriptions[1].singleValues), (V{"2"}));
}

TEST_F(WcsDescription, NameListThatDoesNotFitIsRefused) {
  std::string longName(2100, 'n');
  // The array borrows the characters of longName, which has to outlive the call. The null file
  // path makes this a request, and the joined names are over 2100 characters.
  const char *names[] = {"a", longName.c_str()};
  EXPECT_EQ(ThrownText([&] { wcs.WcsDescribeCoverage(names, 2, nullptr, 0, 0); }), "Error: Request is too long.");
}

}  // namespace
