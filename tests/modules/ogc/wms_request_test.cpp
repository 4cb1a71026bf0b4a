// The WMS requests against the local fixture server: the exact queries,
// the answer files, the status texts, GetCapabilities with and without
// inheritance and from a URL, GetMap answered with an image, a service
// exception, other XML and HTML, GetFeatureInfo of any kind, and requests
// too long for the buffer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_server.hpp"
#include "module_fixture.hpp"
#include "ogc_served_test.hpp"
#include "ogc_test_support.hpp"
#include "wms_store.hpp"

namespace {

using ogctest::Statuses;
using ogctest::ThrownText;

// Sends requests through a COgcWms client to the local server and checks what was received,
// written and reported. SetUp points the client at the server and names one answer file per
// request kind; a test then chooses the server's behaviour by the first part of the path, such as
// ok, se, xml or html200. Results are read from the request log, the recorded status texts, the
// answer files and the client's layers. Log and statuses are emptied before each fixture test,
// because they do not belong to the client object.
const std::string kData = JIX_TEST_OGC_DATA;

class WmsRequest : public ogctest::Served<> {
 protected:
  // The file names are set without an extension. The client adds one that suits the answer, so the
  // base name cap becomes cap.xml or cap.html, and map becomes map.png for an image.
  void SetUp() override {
    ClearLog();
    Statuses().clear();
    wms.CurlSetStatusCallback(ogctest::RecordStatus);
    wms.CurlSetCallbackFunction("record");
    wms.CurlSetHost("127.0.0.1");
    wms.CurlSetPort(std::to_string(s_server.port).c_str());
    // One allocation serves the whole test: a second WmsGetCapabilities on the same object empties
    // and refills this table.
    wms.WmsAllocLayerTable();
    wms.WmsSetCapabilitiesFilename(s_dir->file("cap").c_str());
    wms.WmsSetMapFilename(s_dir->file("map").c_str());
    wms.WmsSetFeatureInfoFilename(s_dir->file("feature").c_str());
  }
  COgcWms wms;
};

TEST_F(WmsRequest, GetCapabilitiesQueryStatusesAndInheritance) {
  wms.CurlSetPath("ok/wms_capabilities_111.xml");
  // The arguments are a file to parse, a URL to fetch, the schema mode, the validation mode, and a
  // flag that skips inheritance when it is 1. With both pointers null the request is built from
  // the host, port and path set before.
  wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{"/ok/wms_capabilities_111.xml?Version=1.1.1&Service=WMS&Request=GetCapabilities"}));
  ASSERT_EQ(wms.WmsGetLayerCount(), 4);
  EXPECT_EQ(wms.WmsGetLayer(1)->srsCount, 3);  // inherited EPSG:4269
  EXPECT_STREQ(wms.responsePath, s_dir->file("cap.xml").c_str());
  const std::vector<std::string> &s = Statuses();
  // Gives the position of the first equal status, or the list's size if there is none. A missing
  // text therefore fails whenever it stands on the smaller side of a comparison, and the assertion
  // below it must pass before the next entry is read.
  auto at = [&](const std::string &t) { return std::find(s.begin(), s.end(), t) - s.begin(); };
  ASSERT_LT(at("Sending Http Get Request: "), static_cast<long>(s.size()));
  EXPECT_EQ(s[static_cast<size_t>(at("Sending Http Get Request: ")) + 1],
            Url("ok/wms_capabilities_111.xml?Version=1.1.1&Service=WMS&Request=GetCapabilities"));
  EXPECT_LT(at("Sending Http Get Request: "), at("Get Capabilites response written to: "));
  EXPECT_LT(at("Get Capabilites response written to: "), at("Parsing GetCapabilities XML doc..."));
  EXPECT_LT(at("Parsing GetCapabilities XML doc..."), at("Number of layers found: 4."));
  EXPECT_EQ(s.back(), "Get Capabilites request completed.");
  // The walk starts at the first layer.
  EXPECT_EQ(wms.WmsNextLayer()->index, 0);

  wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 1);
  ASSERT_EQ(wms.WmsGetLayerCount(), 4);  // emptied first, not added to
  // Layer 1 brings two systems of its own, so the third one counted above came from its parent.
  // Layer 2's queryable value is likewise absent without the pass.
  EXPECT_EQ(wms.WmsGetLayer(1)->srsCount, 2);
  EXPECT_EQ(wms.WmsGetLayer(2)->queryable.present, 0);
}

TEST_F(WmsRequest, Version130IsSent) {
  wms.CurlSetPath("ok/wms_capabilities_130.xml");
  wms.WmsSetVersion("1.3.0");
  wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 0);
  // The version stays with the client when the path changes, so all three requests carry 1.3.0.
  // The caller's text follows the fixed part after a single ampersand.
  wms.CurlSetPath("ok/wms");
  wms.WmsGetMap("LAYERS=a&CRS=EPSG:4326");
  wms.WmsGetFeatureInfo("QUERY_LAYERS=a&I=1&J=2");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "/ok/wms_capabilities_130.xml?Version=1.3.0&Service=WMS&Request=GetCapabilities",
                       "/ok/wms?Version=1.3.0&Service=WMS&Request=GetMap&LAYERS=a&CRS=EPSG:4326",
                       "/ok/wms?Version=1.3.0&Service=WMS&Request=GetFeatureInfo&QUERY_LAYERS=a&I=1&J=2"}));
}

// One client goes through every failure in turn, so each step also shows that the previous error
// left it able to send again.
TEST_F(WmsRequest, GetCapabilitiesFailures) {
  wms.CurlSetPath("se/wms");
  EXPECT_EQ(ThrownText([&] { wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 0); }),
            "Error: Remote OGC server returned a service exception: ( Code= InvalidFormat  Locator= format "
            "Service Exception Text= no such format).");
  EXPECT_EQ(wms.WmsGetLayerCount(), 0);
  wms.CurlSetPath("html200/wms");
  // A web page is a failure even with HTTP status 200, yet it is still kept on disk as cap.html.
  EXPECT_NE(ThrownText([&] { wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 0); }).find("Http ErrCode(200)"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.html")));
  wms.CurlSetPath("html500/wms");
  EXPECT_NE(ThrownText([&] { wms.WmsGetCapabilities(nullptr, nullptr, 0, 0, 0); }).find("500"), std::string::npos);
  EXPECT_EQ(
      ThrownText([&] { wms.WmsGetCapabilities((kData + "/wms_capabilities_100.xml").c_str(), nullptr, 0, 0, 0); }),
      "Error: OGC WMS version number (1.0.0) is not supported. This WMS Client supports OGC WMS version "
      "1.1.0, 1.1.1, and 1.3.0..");
}

// Capabilities naming external entities on another host (here the fixture
// server): in no validation mode does the client send a request for one;
// the document is refused with the parser's message.
TEST_F(WmsRequest, EntitiesOfAnAnswerReachNoOtherHost) {
  const std::string general = s_dir->file("entity_general.xml"), parameter = s_dir->file("entity_parameter.xml");
  // The reference in Title matters: an external general entity is only opened where the text
  // refers to it, not where it is declared.
  std::ofstream(general) << "<?xml version=\"1.0\"?>\n<!DOCTYPE WMT_MS_Capabilities [\n  <!ENTITY far SYSTEM \""
                         << Url("leak/general") << "\">\n]>\n<WMT_MS_Capabilities version=\"1.1.1\"><Service>"
                         << "<Name>OGC:WMS</Name><Title>Roads &far;</Title></Service></WMT_MS_Capabilities>\n";
  // A parameter entity is expanded inside the DTD itself, so this document reaches it before the
  // root element starts.
  std::ofstream(parameter) << "<?xml version=\"1.0\"?>\n<!DOCTYPE WMT_MS_Capabilities [\n  <!ENTITY % far SYSTEM \""
                           << Url("leak/parameter")
                           << "\">\n  %far;\n]>\n<WMT_MS_Capabilities version=\"1.1.1\"/>\n";
  for (const std::string &file : {general, parameter})
    for (int validation = 0; validation <= 2; ++validation)
      for (int schema = 0; schema <= 2; ++schema) {
        SCOPED_TRACE(file + " " + std::to_string(validation) + "/" + std::to_string(schema));
        const std::string text =
            ThrownText([&] { wms.WmsGetCapabilities(file.c_str(), nullptr, schema, validation, 0); });
        // The expected address stops at leak/, the part common to both entities, so one check fits
        // both documents.
        EXPECT_NE(text.find("unable to open external entity '" + Url("leak/")), std::string::npos) << text;
      }
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(WmsRequest, FromUrlOnlyDownloadsAndWithAFileSkipsInheritance) {
  // Given only a URL, the call saves the answer and stops: no layer is stored, and the last status
  // is the path of the saved file.
  wms.WmsGetCapabilities(nullptr, Url("ok/wms_capabilities_111.xml?Request=GetCapabilities").c_str(), 0, 0, 0);
  EXPECT_EQ(wms.WmsGetLayerCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.xml")));
  EXPECT_EQ(Statuses().back(), s_dir->file("cap.xml"));
  wms.WmsGetCapabilities((kData + "/wms_capabilities_111.xml").c_str(),
                         Url("ok/wms_capabilities_111.xml?Request=GetCapabilities").c_str(), 0, 0, 0);
  EXPECT_EQ(wms.WmsGetLayerCount(), 4);
  // Inheritance is left out here although the last argument is 0, so the layer keeps just its own
  // two systems.
  EXPECT_EQ(wms.WmsGetLayer(1)->srsCount, 2);
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(WmsRequest, GetMapAnswers) {
  wms.CurlSetPath("ok/wms");
  wms.WmsGetMap("LAYERS=roads&SRS=EPSG:4326&BBOX=0,0,1,1&WIDTH=1&HEIGHT=1&FORMAT=image/png");
  EXPECT_EQ(std::string(wms.CurlGetHttpGetFilename()), s_dir->file("map.png"));
  EXPECT_EQ(Statuses().back(), "Get Map request completed.");
  EXPECT_EQ(Log().back(),
            "/ok/wms?Version=1.1.1&Service=WMS&Request=GetMap&LAYERS=roads&SRS=EPSG:4326&BBOX=0,0,1,1&WIDTH=1&"
            "HEIGHT=1&FORMAT=image/png");
  // Cutting the file to 3 bytes makes the second write visible, since an untouched file would
  // still have that size.
  std::filesystem::resize_file(s_dir->file("map.png"), 3);
  wms.WmsGetMap("LAYERS=roads");  // the second answer replaces the first
  EXPECT_GT(std::filesystem::file_size(s_dir->file("map.png")), 3u);

  wms.CurlSetPath("se/wms");
  EXPECT_EQ(ThrownText([&] { wms.WmsGetMap("LAYERS=x"); }),
            "Error: Remote OGC server returned a service exception: ( Code= InvalidFormat  Locator= format "
            "Service Exception Text= no such format).");
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("map.xml")));
  // XML that is no service exception is refused as well, with a message of its own, because a map
  // was asked for.
  wms.CurlSetPath("xml/wms");
  EXPECT_EQ(ThrownText([&] { wms.WmsGetMap("LAYERS=x"); }), "Error: Recieved an XML file instead of a Map. xml.");
  wms.CurlSetPath("html200/wms");
  EXPECT_NE(ThrownText([&] { wms.WmsGetMap("LAYERS=x"); }).find("Http ErrCode(200)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("map.html")));
}

TEST_F(WmsRequest, GetFeatureInfoAcceptsAnyAnswer) {
  // The last two paths make WmsGetMap throw. For feature information, HTML and XML are ordinary
  // results.
  for (const char *path : {"ok/wms", "html200/wms", "xml/wms"}) {
    SCOPED_TRACE(path);
    wms.CurlSetPath(path);
    wms.WmsGetFeatureInfo("QUERY_LAYERS=roads&X=1&Y=1");
    EXPECT_EQ(Statuses().back(), "Get Feature Info request completed.");
    EXPECT_TRUE(std::filesystem::exists(wms.CurlGetHttpGetFilename()));
  }
}

TEST_F(WmsRequest, TooLongRequestsAreRefusedBeforeSending) {
  wms.CurlSetPath("ok/wms");
  // The text has 5007 characters: 7 for the key with its equals sign and 5000 for the value.
  const std::string longText = "LAYERS=" + std::string(5000, 'a');
  EXPECT_EQ(ThrownText([&] { wms.WmsGetMap(longText.c_str()); }), "Error: Request is too long.");
  EXPECT_EQ(ThrownText([&] { wms.WmsGetFeatureInfo(longText.c_str()); }), "Error: Request is too long.");
  EXPECT_TRUE(Log().empty());
}

TEST(WmsSettings, FileNamesAndVersion) {
  COgcWms wms;
  EXPECT_EQ(wms.WmsGetVersion(), "1.1.1");
  // An empty name and a null pointer are both refused, and the message speaks of null in either
  // case.
  EXPECT_EQ(ThrownText([&] { wms.WmsSetCapabilitiesFilename(""); }),
            "Error: Capabilities Filename can not be null..");
  EXPECT_EQ(ThrownText([&] { wms.WmsSetMapFilename(nullptr); }), "Error: Map Filename can not be null..");
  EXPECT_EQ(ThrownText([&] { wms.WmsSetFeatureInfoFilename(""); }),
            "Error: Feature Info Filename can not be null..");
  wms.WmsSetMapFilename("/tmp/m");
  EXPECT_EQ(wms.WmsGetMapFilename(), "/tmp/m");
  // Releasing twice is allowed and gives 1 each time; the file name set above is gone afterwards.
  EXPECT_EQ(wms.WmsRelease(), 1);
  EXPECT_EQ(wms.WmsRelease(), 1);
  EXPECT_TRUE(wms.WmsGetMapFilename().empty());
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 0);
}

}  // namespace
