// The WCS requests against the local fixture server: the exact queries,
// the response files, HTML answers with status 200 and 500, GetCoverage
// answered with a coverage, a service exception, other XML and HTML, and
// GetCapabilities with FROM_URL alone and with a file as well.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_server.hpp"
#include "module_fixture.hpp"
#include "ogc_served_test.hpp"
#include "ogc_test_support.hpp"
#include "wcs_request.hpp"

namespace {

using ogctest::Statuses;
using ogctest::ThrownText;

const std::string kData = JIX_TEST_OGC_DATA;

// The server, its port and the temporary directory are shared by the tests of the suite, while the
// client is new for each test. Response files stay in the directory from one test to the next; the
// request log is removed in SetUp.
class WcsRequest : public ogctest::Served<> {
 protected:
  void SetUp() override {
    ClearLog();
    Statuses().clear();
    wcs.CurlSetStatusCallback(ogctest::RecordStatus);
    wcs.CurlSetCallbackFunction("record");
    wcs.CurlSetHost("127.0.0.1");
    wcs.CurlSetPort(std::to_string(s_server.port).c_str());
    // The names are given without an extension: the client adds one that fits the answer, such as
    // cap.xml, cap.html or cov.tiff.
    wcs.WcsSetCapabilitiesFilename(s_dir->file("cap").c_str());
    wcs.WcsSetCoverageFilename(s_dir->file("cov").c_str());
  }
  COgcWcs wcs;
};

TEST_F(WcsRequest, GetCapabilitiesSendsTheQueryAndParsesTheAnswer) {
  wcs.CurlSetPath("ok/wcs_capabilities.xml");
  wcs.CurlSetQueryPrefix("map=x");
  wcs.CurlSetQuerySuffix("key=7");
  wcs.WcsGetCapabilities(nullptr, nullptr, 0, 0);
  // The prefix comes before the fixed part and the suffix after it, joined by "&". Comparing the
  // whole log also proves that exactly one request was sent.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "/ok/wcs_capabilities.xml?map=x&Version=1.0.0&Service=WCS&Request=GetCapabilities&key=7"}));
  EXPECT_EQ(wcs.briefCount, 3);
  EXPECT_STREQ(wcs.responsePath, s_dir->file("cap.xml").c_str());
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.xml")));
  const std::vector<std::string> &s = Statuses();
  // Gives the position of the first such text. One that is absent counts as s.size(), so a missing
  // text on the left-hand side fails its comparison.
  auto at = [&](const std::string &t) { return std::find(s.begin(), s.end(), t) - s.begin(); };
  EXPECT_LT(at("Sending Http Get Request: "), at("Get Capabilites response written to: "));
  EXPECT_LT(at("Get Capabilites response written to: "), at("Parsing GetCapabilities XML doc..."));
  EXPECT_LT(at("Parsing GetCapabilities XML doc..."), at("Number of brief coverage decriptions found: 3."));
  EXPECT_EQ(s.back(), "Get Capabilites request completed.");
  // The URL is the entry right after the "Sending" text. at() gives a signed difference, hence the
  // cast for the index.
  EXPECT_EQ(s[static_cast<size_t>(at("Sending Http Get Request: ")) + 1],
            Url("ok/wcs_capabilities.xml?map=x&Version=1.0.0&Service=WCS&Request=GetCapabilities&key=7"));
}

TEST_F(WcsRequest, VersionSetterChangesTheQuery) {
  wcs.CurlSetPath("ok/wcs_capabilities.xml");
  wcs.WcsSetVersion("1.0.1");
  wcs.WcsGetCapabilities(nullptr, nullptr, 0, 0);  // the document's own version is the one checked
  // Without prefix and suffix the query has no stray "&" at either end.
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{"/ok/wcs_capabilities.xml?Version=1.0.1&Service=WCS&Request=GetCapabilities"}));
}

TEST_F(WcsRequest, HtmlAnswersFailAndStayOnDisk) {
  // The first part of the path picks the kind of answer the server gives: here HTML with status
  // 200, further down HTML with status 500.
  wcs.CurlSetPath("html200/wcs");
  std::string got = ThrownText([&] { wcs.WcsGetCapabilities(nullptr, nullptr, 0, 0); });
  char expected[1024] = {};
  // The client formats this from its last transfer, so it has to be called before the next
  // request. The thrown text is the same with a dot added.
  wcs.CurlFormatHttpError(expected, sizeof expected);
  EXPECT_EQ(got, std::string(expected) + ".");
  EXPECT_NE(got.find("Http ErrCode(200)"), std::string::npos) << got;
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.html")));
  wcs.CurlSetPath("html500/wcs");
  got = ThrownText([&] { wcs.WcsGetCapabilities(nullptr, nullptr, 0, 0); });
  EXPECT_NE(got.find("500"), std::string::npos) << got;
  // A failed request leaves no briefs in the model.
  EXPECT_EQ(wcs.briefCount, 0);
}

TEST_F(WcsRequest, FromUrlOnlyDownloads) {
  // The URL is complete with host, port and query, and the log below shows it sent as given,
  // without the fixed WCS parameters. The answer is written to disk but not parsed, so the model
  // stays empty.
  wcs.WcsGetCapabilities(nullptr, Url("ok/wcs_capabilities.xml?Request=GetCapabilities").c_str(), 0, 0);
  EXPECT_EQ(wcs.briefCount, 0);
  EXPECT_EQ(wcs.serviceSection, nullptr);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.xml")));
  EXPECT_EQ(Statuses().back(), s_dir->file("cap.xml"));
  EXPECT_EQ(Log(), (std::vector<std::string>{"/ok/wcs_capabilities.xml?Request=GetCapabilities"}));
  // With a file as well: the file is parsed, then the URL downloaded.
  Statuses().clear();
  wcs.WcsGetCapabilities((kData + "/wcs_capabilities.xml").c_str(),
                         Url("ok/wcs_capabilities.xml?Request=GetCapabilities").c_str(), 0, 0);
  EXPECT_EQ(wcs.briefCount, 3);
  EXPECT_EQ(Statuses().front(), "Parsing capabilities from an existing XML file:");
  // The last two texts belong to the download, the label and then the file path, so the parse came
  // first.
  EXPECT_EQ(Statuses()[Statuses().size() - 2], "url response written to: ");
}

TEST_F(WcsRequest, GetCoverageAnswers) {
  wcs.CurlSetPath("ok/wcs");
  // The parameters follow the fixed part of the query unchanged. The ASSERT after the call guards
  // the std::string made from the pointer, which must not be null.
  const char *path = wcs.WcsGetCoverage("Coverage=dem&CRS=EPSG:4326&BBOX=0,0,1,1&Format=GeoTIFF");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), s_dir->file("cov.tiff"));
  EXPECT_EQ(wcs.coveragesRetrieved, 1);
  EXPECT_EQ(Statuses().back(), "Get Coverage request completed.");
  EXPECT_EQ(Log().back(),
            "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=dem&CRS=EPSG:4326&BBOX=0,0,1,1&"
            "Format=GeoTIFF");
  wcs.CurlSetPath("se/wcs");
  // An exception sent in place of a coverage is recognised and reported with its code, locator and
  // text. The next case is XML of another kind, which is refused as not being a coverage.
  EXPECT_EQ(ThrownText([&] { wcs.WcsGetCoverage("Coverage=dem"); }),
            "Error: Remote OGC server returned a service exception: ( Code= InvalidFormat  Locator= format "
            "Service Exception Text=no such format).");
  wcs.CurlSetPath("xml/wcs");
  EXPECT_EQ(ThrownText([&] { wcs.WcsGetCoverage("Coverage=dem"); }),
            "Error: Received an XML file instead of a coverage. xml.");
  wcs.CurlSetPath("html200/wcs");
  EXPECT_NE(ThrownText([&] { wcs.WcsGetCoverage("Coverage=dem"); }).find("Http ErrCode(200)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cov.html")));
}

TEST_F(WcsRequest, BlanksInTheCallersParametersAreEscapedByTheTransfer) {
  wcs.CurlSetPath("ok/wcs");
  wcs.WcsGetCoverage("Coverage=a b");
  // Just the blank becomes %20; the "=" and "&" that divide the parameters stay as they are.
  EXPECT_EQ(Log().back(), "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=a%20b");
}

}  // namespace

namespace {

TEST_F(WcsRequest, DescribeCoverageJoinsTheNames) {
  wcs.CurlSetPath("ok/wcs_describe.xml");
  // SetUp sets the names for capabilities and coverages only, so the one for descriptions is set
  // here to keep the file in the temporary directory.
  wcs.WcsSetDescribeCoverageFilename(s_dir->file("descov").c_str());
  const char *names[] = {"a", "b", "c"};
  wcs.WcsDescribeCoverage(names, 3, nullptr, 0, 0);
  EXPECT_EQ(Log().back(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=a,b,c");
  EXPECT_EQ(wcs.offeringCount, 2);
  EXPECT_STREQ(wcs.responsePath, s_dir->file("descov.xml").c_str());
  const char *one[] = {"dem"};
  wcs.WcsDescribeCoverage(one, 1, nullptr, 0, 0);
  EXPECT_EQ(Log().back(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=dem");
  // With no names the Coverage parameter is left out altogether, not sent empty.
  wcs.WcsDescribeCoverage(nullptr, 0, nullptr, 0, 0);
  EXPECT_EQ(Log().back(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage");
  EXPECT_EQ(wcs.offeringCount, 2);  // the model was replaced, not added to
  wcs.CurlSetPath("html500/wcs");
  EXPECT_NE(ThrownText([&] { wcs.WcsDescribeCoverage(one, 1, nullptr, 0, 0); }).find("500"), std::string::npos);
}

}  // namespace
