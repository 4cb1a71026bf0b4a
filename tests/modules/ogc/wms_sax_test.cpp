// The WMS capabilities handler over fixture documents: the service record,
// format lists, layers nested three deep with every block, the state after
// blocks and nested layers, SRS written both ways, version checks, exception
// reports and text pieces; then the inheritance pass over a parsed tree.
#include <string>
#include <vector>

#include "module_fixture.hpp"
#include "ogc_test_support.hpp"
#include "wms_sax.hpp"

namespace {

using ogctest::Statuses;
using ogctest::ThrownText;

// Parses capabilities documents with a COgcWmsSaxCapHandler and checks the service record and
// layers it leaves in a COgcWms object. Read creates a handler for one document, while the parsed
// data stays in the fixture's client, where L and Items make it easy to compare. Some documents
// come from the fixture directory, others are built in the test and written to a temporary one.
// The layer table is allocated before a read, and tests that reuse the client for another document
// clear it first. Inheritance is a separate step, so a test sees the plain parse result until it
// calls WmsInheritLayerProperties.
const std::string kData = JIX_TEST_OGC_DATA;

// Follows the next pointers and copies the texts in order. A null head gives an empty vector, so a
// list that was never started compares equal to an empty expectation.
std::vector<std::string> Items(const OgcTextItem *list) {
  std::vector<std::string> out;
  for (; list; list = list->next.get()) out.push_back(list->text);
  return out;
}
using Texts = std::vector<std::string>;

class WmsParse : public ::testing::Test {
 protected:
  void SetUp() override {
    Statuses().clear();
    wms.CurlSetStatusCallback(ogctest::RecordStatus);
    wms.CurlSetCallbackFunction("record");
    wms.WmsAllocLayerTable();
  }
  // The handler lives for this one call and writes into wms, which is why results can be read
  // after it is gone. Errors are not caught here; ThrownText around the call turns them into text.
  void Read(const std::string &path) {
    COgcWmsSaxCapHandler handler(&wms);
    wms.ParseXmlFile(&handler, path.c_str(), 0, 0);
  }
  // WmsGetLayer throws for an index past the last layer, so a wrong number ends the test with an
  // error instead of following a null pointer.
  WmsLayer &L(int32_t i) { return *wms.WmsGetLayer(i); }
  COgcWms wms;
};

TEST_F(WmsParse, ServiceSectionAndTextPieces) {
  Read(kData + "/wms_capabilities_111.xml");
  const WmsService *s = wms.WmsGetService();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, "OGC:WMS");
  // The ampersand here and the angle brackets in the abstract have to be escaped in XML, and a
  // parser may deliver the text around such places in several calls. Both fields must hold the
  // joined text.
  EXPECT_EQ(s->title, "Roads & Rivers");
  EXPECT_EQ(s->abstract, "Maps of the <north> basin");
  // The count is stored apart from the list, so both are checked to show that they agree.
  EXPECT_EQ(s->keywordCount, 2);
  EXPECT_EQ(Items(s->keywords.get()), (Texts{"roads", "rivers"}));
  EXPECT_EQ(s->onlineResource, "http://example.test/wms");
  EXPECT_EQ(s->contactPerson, "A. Keeper");
  EXPECT_EQ(s->contactOrganization, "Basin Office");
  EXPECT_EQ(s->contactPosition, "curator");
  EXPECT_EQ(s->addressType, "postal");
  EXPECT_EQ(s->address, "1 River Road");
  EXPECT_EQ(s->city, "Springfield");
  EXPECT_EQ(s->stateOrProvince, "North");
  EXPECT_EQ(s->postCode, "12345");
  EXPECT_EQ(s->country, "Nowhere");
  EXPECT_EQ(s->voiceTelephone, "+1 555 0100");
  EXPECT_EQ(s->electronicMailAddress, "keeper@example.test");
  EXPECT_EQ(s->fees, "none");
  EXPECT_EQ(s->accessConstraints, "NONE");
}

TEST_F(WmsParse, LayersNestedThreeDeepWithTheirBlocks) {
  Read(kData + "/wms_capabilities_111.xml");
  ASSERT_EQ(wms.WmsGetLayerCount(), 4);
  // Layers are numbered in the order in which they open. Layer 1 lies in 0, layer 2 in 1, and
  // layer 3 again directly in 0, which gives the levels 1, 2, 3, 2. A parent of -1 marks the top.
  const int32_t parents[] = {-1, 0, 1, 0}, levels[] = {1, 2, 3, 2};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(L(i).index, i);
    EXPECT_EQ(L(i).parent, parents[i]);
    EXPECT_EQ(L(i).level, levels[i]);
    // Version and update sequence are attributes of the document's root; each layer carries its
    // own copy.
    EXPECT_EQ(L(i).version, "1.1.1");
    EXPECT_EQ(L(i).updateSequence, "7");
    // The format lists are plain pointers, unlike the lists read through get() below: layers share
    // them and do not own them.
    EXPECT_EQ(Items(L(i).mapFormats), (Texts{"image/png", "image/jpeg"}));
    EXPECT_EQ(L(i).mapFormatCount, 2);
    EXPECT_EQ(Items(L(i).featureFormats), (Texts{"text/plain"}));
  }
  const WmsLayer &top = L(0);
  EXPECT_EQ(top.title, "Top");
  // The element after the nested layers belongs to the top layer.
  EXPECT_EQ(top.abstract, "Everything");
  // A flagged value records separately whether it was given and what it said. Here queryable is
  // given as 1, while opaque is absent and has present at 0.
  EXPECT_EQ(top.queryable.present, 1);
  EXPECT_EQ(top.queryable.text, "1");
  EXPECT_EQ(top.opaque.present, 0);
  EXPECT_EQ(Items(top.srsList.get()), (Texts{"EPSG:4326", "EPSG:4269"}));
  EXPECT_EQ(top.srsCount, 2);
  // There is one geographic box per layer, not a vector, so this count tells whether it was
  // filled.
  EXPECT_EQ(top.latLonBoxCount, 1);
  EXPECT_EQ(top.latLonBox.miny, "-90");
  ASSERT_EQ(top.BoundingBoxCount(), 1);
  EXPECT_EQ(top.boundingBoxes[0].srs, "EPSG:4326");
  EXPECT_EQ(top.boundingBoxes[0].resy, "1");
  ASSERT_EQ(top.DimensionCount(), 1);
  EXPECT_EQ(top.dimensions[0].unitSymbol, "t");
  ASSERT_EQ(top.ExtentCount(), 1);
  EXPECT_EQ(top.extents[0].values, "2019/2020/P1Y");
  EXPECT_EQ(top.extents[0].nearestValue, "1");
  EXPECT_EQ(top.attributionCount, 1);
  EXPECT_EQ(top.attribution.title, "Survey");
  // WMS writes the attribution's link and the logo's link with the same element name, so the
  // enclosing block decides which field is filled.
  EXPECT_EQ(top.attribution.onlineResource, "http://example.test/survey");
  EXPECT_EQ(top.attribution.logoFormat, "image/png");
  EXPECT_EQ(top.attribution.logoOnlineResource, "http://example.test/logo.png");
  EXPECT_EQ(top.attribution.logoWidth, "10");
  EXPECT_EQ(top.attribution.logoHeight, "12");
  ASSERT_EQ(top.AuthorityUrlCount(), 1);
  EXPECT_EQ(top.authorityUrls[0].name, "DIF");
  EXPECT_EQ(top.authorityUrls[0].onlineResource, "http://example.test/dif");
  ASSERT_EQ(top.StyleCount(), 1);
  // The name inside a Style belongs to the style and must not reach the layer around it.
  EXPECT_EQ(top.styles[0].name, "default");
  EXPECT_EQ(top.styles[0].legendFormat, "image/gif");
  EXPECT_EQ(top.styles[0].legendOnlineResource, "http://example.test/legend.gif");
  EXPECT_EQ(top.styles[0].legendWidth, "20");
  // A ScaleHint after the styles is read.
  EXPECT_EQ(top.minScale.present, 1);
  EXPECT_EQ(top.minScale.text, "0");
  EXPECT_EQ(top.maxScale.text, "1e6");

  const WmsLayer &roads = L(1);
  EXPECT_EQ(roads.name, "roads");
  EXPECT_EQ(roads.title, "Roads");
  EXPECT_EQ(Items(roads.keywords.get()), (Texts{"transport"}));
  // This is the layer's own list only. The top layer's EPSG:4269 is added later, by the
  // inheritance pass.
  EXPECT_EQ(Items(roads.srsList.get()), (Texts{"EPSG:4326", "EPSG:32611"}));
  EXPECT_EQ(roads.srsCount, 2);
  ASSERT_EQ(roads.IdentifierCount(), 1);
  EXPECT_EQ(roads.identifiers[0].value, "R1");
  EXPECT_EQ(roads.identifiers[0].authority, "DIF");
  ASSERT_EQ(roads.MetadataUrlCount(), 1);
  EXPECT_EQ(roads.metadataUrls[0].type, "FGDC");
  EXPECT_EQ(roads.metadataUrls[0].format, "text/xml");
  EXPECT_EQ(roads.metadataUrls[0].onlineResource, "http://example.test/meta");
  ASSERT_EQ(roads.DataUrlCount(), 1);
  EXPECT_EQ(roads.dataUrls[0].format, "application/zip");
  ASSERT_EQ(roads.FeatureListUrlCount(), 1);
  EXPECT_EQ(roads.featureListUrls[0].onlineResource, "http://example.test/list");
  ASSERT_EQ(roads.StyleCount(), 1);
  // The style sheet and the style URL each have a format and a link, and neither pair may
  // overwrite the other.
  EXPECT_EQ(roads.styles[0].styleSheetFormat, "text/xsl");
  EXPECT_EQ(roads.styles[0].styleSheetOnlineResource, "http://example.test/s.xsl");
  EXPECT_EQ(roads.styles[0].styleUrlFormat, "text/xml");
  EXPECT_EQ(roads.styles[0].styleUrlOnlineResource, "http://example.test/s.xml");
  EXPECT_EQ(roads.minScale.text, "10");
  EXPECT_EQ(roads.maxScale.text, "5000");

  EXPECT_EQ(L(2).name, "lanes");  // element names in any case
  EXPECT_EQ(L(2).opaque.present, 1);
  // Present is 1 although the text is 0: the flag says that the attribute was written, not that it
  // is true.
  EXPECT_EQ(L(2).opaque.text, "0");
  EXPECT_EQ(L(3).name, "rivers");
  // The top layer's abstract comes after its nested layers, so it must not end up on the layer
  // that closed last.
  EXPECT_TRUE(L(3).abstract.empty());
}

TEST_F(WmsParse, Version130ScaleAfterStylesAndElementAfterNestedLayer) {
  Read(kData + "/wms_capabilities_130.xml");
  const WmsService *s = wms.WmsGetService();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->layerLimit, "16");
  EXPECT_EQ(s->maxWidth, "2048");
  EXPECT_EQ(s->maxHeight, "1024");
  ASSERT_EQ(wms.WmsGetLayerCount(), 3);
  const WmsLayer &top = L(0);
  EXPECT_EQ(Items(top.crsList.get()), (Texts{"CRS:84", "EPSG:4326"}));
  EXPECT_EQ(top.crsCount, 2);
  EXPECT_EQ(top.geographicBoxCount, 1);
  EXPECT_EQ(top.geographicBox.west, "-10");
  EXPECT_EQ(top.geographicBox.north, "5");
  // In 1.3.0 a box names its system in crs instead of srs. Using at() makes a missing box an
  // exception rather than a read outside the vector.
  EXPECT_EQ(top.boundingBoxes.at(0).crs, "EPSG:4326");
  ASSERT_EQ(top.DimensionCount(), 1);
  // Version 1.3.0 puts the extent into the dimension element itself, whereas 1.1.1 has a separate
  // extent entry.
  EXPECT_EQ(top.dimensions[0].extent, "2019/2020/P1Y");
  EXPECT_EQ(top.dimensions[0].multipleValues, "1");
  EXPECT_EQ(top.dimensions[0].current, "1");
  EXPECT_EQ(top.minScale.text, "100");
  EXPECT_EQ(top.maxScale.text, "90000");
  EXPECT_EQ(L(1).name, "child");
  EXPECT_EQ(L(1).title, "Child title after its nested layer");
  EXPECT_EQ(L(2).name, "grandchild");
  EXPECT_TRUE(L(2).title.empty());
  // Before inheritance the grandchild has a largest scale of its own but no smallest one, which
  // lets the checks below tell the two apart.
  EXPECT_EQ(L(2).maxScale.text, "500");
  EXPECT_EQ(L(2).minScale.present, 0);

  wms.WmsInheritLayerProperties();
  EXPECT_EQ(L(2).queryable.text, "1");  // from the child
  // The two scales are inherited one by one: the missing minimum takes the top layer's 100, and
  // the maximum stays at the layer's own 500.
  EXPECT_EQ(L(2).minScale.text, "100");
  EXPECT_EQ(L(2).maxScale.text, "500");
  EXPECT_EQ(L(2).styles.size(), 2u);
  EXPECT_EQ(L(2).styles[1].name, "a");
  EXPECT_EQ(L(2).dimensions.at(0).defaultValue, "2020");
  EXPECT_EQ(L(2).geographicBox.south, "-5");
  EXPECT_EQ(L(2).crsCount, 2);
}

TEST_F(WmsParse, InheritanceOverAParsed111Tree) {
  Read(kData + "/wms_capabilities_111.xml");
  wms.WmsInheritLayerProperties();
  // Own systems come first, then those of the parent that are missing. EPSG:4326 is in both lists
  // and appears once, so the count is 2 + 1 = 3.
  EXPECT_EQ(Items(L(1).srsList.get()), (Texts{"EPSG:4326", "EPSG:32611", "EPSG:4269"}));
  EXPECT_EQ(L(1).srsCount, 3);
  EXPECT_EQ(L(2).queryable.text, "1");
  // The layer ends with two styles, and its parent and the top layer each brought one, so it has
  // none of its own. The nearer ancestor's style comes first.
  EXPECT_EQ(L(2).StyleCount(), 2);
  EXPECT_EQ(L(2).styles[0].name, "thin");
  EXPECT_EQ(L(2).styles[1].name, "default");
  EXPECT_EQ(L(2).extents.at(0).values, "2019/2020/P1Y");
  EXPECT_EQ(L(3).attribution.logoOnlineResource, "http://example.test/logo.png");
  // A given value of 0 is inherited like any other, because the present flag decides and not the
  // number.
  EXPECT_EQ(L(3).minScale.text, "0");
  // The nearest ancestor wins: this is the 10 of layer 1, not the 0 of the top layer.
  EXPECT_EQ(L(2).minScale.text, "10");
}

TEST_F(WmsParse, VersionChecks) {
  EXPECT_EQ(ThrownText([&] { Read(kData + "/wms_capabilities_100.xml"); }),
            "Error: OGC WMS version number (1.0.0) is not supported. This WMS Client supports OGC WMS version "
            "1.1.0, 1.1.1, and 1.3.0..");
  // The recorded status ends with one period and the thrown text with two; both spellings are
  // fixed by these checks.
  EXPECT_EQ(Statuses().back(),
            "Error: OGC WMS version number (1.0.0) is not supported. This WMS Client supports OGC WMS version "
            "1.1.0, 1.1.1, and 1.3.0.");
  // The second document starts from an empty store, so nothing from the refused one can affect it.
  wms.WmsClearCapabilities();
  EXPECT_EQ(ThrownText([&] { Read(kData + "/wms_capabilities_noversion.xml"); }),
            "Error: The WMS Capabilities Version number attribute is missing..");
}

TEST_F(WmsParse, ServiceExceptionPiecesJoinedByBlanks) {
  std::string text = ThrownText([&] { Read(kData + "/wms_service_exception.xml"); });
  // The locator is empty here, yet its label remains, followed by one blank. The exact spacing is
  // part of the expected text.
  EXPECT_EQ(wms.serviceExceptionText, " Code= LayerNotDefined  Locator= Service Exception Text= bad layer");
  EXPECT_NE(text.find("LayerNotDefined"), std::string::npos);
}

TEST_F(WmsParse, LongTextSplitByTheParserArrivesWholeAndNoLayerNoLayerFields) {
  jixmodtest::TempDir dir;
  std::string abstract, expected;
  // Each round adds the same word to both strings, escaped in one and plain in the other: round 7
  // adds w7 &amp; to the document and w7 & to the expectation. The loop ends once the escaped text
  // reaches 100000 characters, which gives the parser thousands of places to split it.
  for (int i = 0; abstract.size() < 100000; i++) {
    const std::string word = std::to_string(i);
    abstract += 'w';
    abstract += word;
    abstract += " &amp; ";
    expected += 'w';
    expected += word;
    expected += " & ";
  }
  // The first Name and Style stand directly under Capability, where no layer is open. They have to
  // be dropped, not saved up for the layer that follows.
  std::string doc =
      "<?xml version=\"1.0\"?><WMS_Capabilities version=\"1.3.0\"><Service><Name>n</Name></Service>"
      "<Capability><Name>stray</Name><Style><Name>s</Name></Style><Layer><Abstract>" +
      abstract + "</Abstract></Layer></Capability></WMS_Capabilities>";
  Read(dir.write("long.xml", doc));
  ASSERT_EQ(wms.WmsGetLayerCount(), 1);
  EXPECT_EQ(L(0).abstract, expected);
  EXPECT_TRUE(L(0).name.empty());
  EXPECT_EQ(L(0).StyleCount(), 0);
  EXPECT_EQ(wms.WmsGetService()->name, "n");
}

TEST_F(WmsParse, TwoThousandAndOneLayers) {
  jixmodtest::TempDir dir;
  std::string doc = "<?xml version=\"1.0\"?><WMS_Capabilities version=\"1.3.0\"><Capability><Layer><Name>top</Name>";
  // The loop adds 2000 nested layers to the top one, 2001 in all, which is more than the 2000
  // slots the table starts with. The top layer takes index 0, so the layer named l2000 sits at
  // index 2000.
  for (int i = 1; i < 2001; i++) {
    doc += "<Layer><Name>l";
    doc += std::to_string(i);
    doc += "</Name></Layer>";
  }
  doc += "</Layer></Capability></WMS_Capabilities>";
  Read(dir.write("many.xml", doc));
  ASSERT_EQ(wms.WmsGetLayerCount(), 2001);
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 6000);
  EXPECT_EQ(L(2000).name, "l2000");
  EXPECT_EQ(L(2000).parent, 0);
  EXPECT_EQ(L(1999).index, 1999);
}

// Lists of different owners nested in ways a valid document never shows:
// each item lands in its own owner's list and every count agrees with the
// length of its list.
TEST_F(WmsParse, MisnestedListsKeepEachItemWithItsOwner) {
  // Each case gives the inside of a document and the four lists expected from it; what names the
  // case when a check fails.
  struct Case {
    const char *what;
    const char *body;  // between the root's start and end
    Texts layerKeywords, srs, crs, serviceKeywords;
  };
  // One SRS element may hold several systems divided by blanks: in the second case EPSG:1 and
  // EPSG:2 are two items, and the later element adds EPSG:3 as the third.
  const Case cases[] = {
      {"SRS inside an open KeywordList",
       "<Capability><Layer><KeywordList><Keyword>a</Keyword><SRS>EPSG:4326</SRS></KeywordList></Layer></Capability>",
       {"a"},
       {"EPSG:4326"},
       {},
       {}},
      {"SRS written as one list inside a KeywordList",
       "<Capability><Layer><KeywordList><Keyword>a</Keyword><SRS>EPSG:1 EPSG:2</SRS>"
       "<Keyword>b</Keyword></KeywordList><SRS>EPSG:3</SRS></Layer></Capability>",
       {"a"},
       {"EPSG:1", "EPSG:2", "EPSG:3"},
       {},
       {}},
      {"CRS inside an open KeywordList",
       "<Capability><Layer><KeywordList><Keyword>a</Keyword><CRS>CRS:84</CRS></KeywordList>"
       "<KeywordList><Keyword>b</Keyword></KeywordList><CRS>EPSG:1</CRS></Layer></Capability>",
       {"a", "b"},
       {},
       {"CRS:84", "EPSG:1"},
       {}},
      {"service keyword inside a layer's KeywordList, service record made",
       "<Service><Name>x</Name></Service><Capability><Layer><KeywordList><Service><Keyword>k</Keyword></Service>"
       "</KeywordList></Layer></Capability>",
       {},
       {},
       {},
       {"k"}},
      {"service keyword inside a layer's KeywordList, no service record yet",
       "<Capability><Layer><KeywordList><Service><Keyword>k</Keyword></Service></KeywordList></Layer></Capability>",
       {},
       {},
       {},
       {"k"}},
      {"service keywords before and inside a layer's KeywordList",
       "<Service><KeywordList><Keyword>s1</Keyword></KeywordList></Service><Capability><Layer><KeywordList>"
       "<Keyword>a</Keyword><Service><Keyword>s2</Keyword></Service></KeywordList></Layer></Capability>",
       {"a"},
       {},
       {},
       {"s1", "s2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    jixmodtest::TempDir dir;
    // All cases share one client. Clearing drops the layers and the service record of the case
    // before, so the counts below belong to this document alone.
    wms.WmsClearCapabilities();
    wms.WmsAllocLayerTable();
    Read(dir.write("misnested.xml", std::string("<?xml version=\"1.0\"?><WMT_MS_Capabilities version=\"1.1.1\">") +
                                        c.body + "</WMT_MS_Capabilities>"));
    ASSERT_EQ(wms.WmsGetLayerCount(), 1);
    const WmsLayer &l = L(0);
    EXPECT_EQ(Items(l.keywords.get()), c.layerKeywords);
    EXPECT_EQ(l.keywordCount, static_cast<int32_t>(c.layerKeywords.size()));
    EXPECT_EQ(Items(l.srsList.get()), c.srs);
    EXPECT_EQ(l.srsCount, static_cast<int32_t>(c.srs.size()));
    EXPECT_EQ(Items(l.crsList.get()), c.crs);
    EXPECT_EQ(l.crsCount, static_cast<int32_t>(c.crs.size()));
    const WmsService *s = wms.WmsGetService();
    // The first three cases have no Service element, so the record may be null; that counts as an
    // empty list and a count of zero.
    EXPECT_EQ(s ? Items(s->keywords.get()) : Texts{}, c.serviceKeywords);
    EXPECT_EQ(s ? s->keywordCount : 0, static_cast<int32_t>(c.serviceKeywords.size()));
  }
}

// A nested layer's lists between items of the enclosing layer's lists, and
// formats read between them: none goes into another's list.
TEST_F(WmsParse, ListsOfNestedLayersAndFormatsStaySeparate) {
  jixmodtest::TempDir dir;
  // The nested layer sits between two items of the outer layer's lists. After it closes, appending
  // has to continue at the outer list's end, so that EPSG:3 follows EPSG:1 and c follows a.
  Read(dir.write("interleaved.xml",
                 "<?xml version=\"1.0\"?><WMS_Capabilities version=\"1.3.0\"><Capability><Layer>"
                 "<CRS>EPSG:1</CRS><KeywordList><Keyword>a</Keyword></KeywordList>"
                 "<Layer><CRS>EPSG:2</CRS><KeywordList><Keyword>b</Keyword></KeywordList></Layer>"
                 "<CRS>EPSG:3</CRS><KeywordList><Keyword>c</Keyword><GetMap><Format>image/png</Format></GetMap>"
                 "</KeywordList></Layer></Capability></WMS_Capabilities>"));
  ASSERT_EQ(wms.WmsGetLayerCount(), 2);
  EXPECT_EQ(Items(L(0).crsList.get()), (Texts{"EPSG:1", "EPSG:3"}));
  EXPECT_EQ(L(0).crsCount, 2);
  EXPECT_EQ(Items(L(0).keywords.get()), (Texts{"a", "c"}));
  EXPECT_EQ(L(0).keywordCount, 2);
  EXPECT_EQ(Items(L(1).crsList.get()), (Texts{"EPSG:2"}));
  EXPECT_EQ(Items(L(1).keywords.get()), (Texts{"b"}));
  EXPECT_EQ(L(1).keywordCount, 1);
}

}  // namespace
