// The WMS capabilities store through its C++ interface: the layer table
// and its growth, the walk, the entry lookups, clearing, and each pass of
// the inheritance over a small layer tree built so that the pass shows.
#include <memory>
#include <string>
#include <vector>

#include "ogc_test_support.hpp"
#include "wms_store.hpp"

namespace {

using ogctest::ThrownText;

// Fills a COgcWms store directly, without any XML, and checks the layer table, the walk, the
// lookups, clearing and inheritance. Add places layers under a parent to form a small tree; a test
// sets fields through the returned reference, runs WmsInheritLayerProperties and reads the result
// by index. Parents have to be added before their children, because a child's level is taken from
// its parent's. Lists are built by MakeList and read back by Items, which gives an empty vector
// for a null list.
std::vector<std::string> Items(const OgcTextItem *list) {
  std::vector<std::string> out;
  for (; list; list = list->next.get()) out.push_back(list->text);
  return out;
}

// A prefix followed by a number.
std::string Tag(const char *prefix, int k) {
  std::string t = prefix;
  t += std::to_string(k);
  return t;
}

// The cursor starts at null, and after each append it points to the new item, whose text is then
// set. The returned head owns the chain, while the cursor only borrows from it. No texts give a
// null head.
OgcTextList MakeList(const std::vector<std::string> &texts) {
  OgcTextList head;
  OgcTextItem *cursor = nullptr;
  for (const std::string &t : texts) {
    COgcWcsSaxHelper::AppendListItem(head, cursor);
    cursor->text = t;
  }
  return head;
}

class WmsStore : public ::testing::Test {
 protected:
  void SetUp() override { wms.WmsAllocLayerTable(); }
  // A layer under parent (-1 for top level) of the given version.
  WmsLayer &Add(int32_t parent, const char *version = "1.1.1") {
    // The store takes ownership of the layer and hands back a reference. Some tests write through
    // that reference after adding more layers, so layers must keep their address while the table
    // fills.
    auto layer = std::make_unique<WmsLayer>();
    layer->parent = parent;
    // A top layer has level 1, a child of it 2 and a grandchild 3. The parent is looked up in the
    // store, so its index must already exist.
    layer->level = parent < 0 ? 1 : wms.WmsGetLayer(parent)->level + 1;
    layer->version = version;
    return *wms.WmsAddLayer(std::move(layer));
  }
  WmsLayer &L(int32_t i) { return *wms.WmsGetLayer(i); }
  COgcWms wms;
};

TEST_F(WmsStore, TableGrowsAfterTheTwoThousandthLayerAndKeepsIndices) {
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 2000);
  // The table grows when its last free slot is filled, not when a layer no longer fits: after 1999
  // layers the capacity is still 2000, and the 2000th raises it to 6000.
  for (int i = 0; i < 1999; i++) Add(-1);
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 2000);
  Add(-1);
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 6000);
  Add(-1);
  EXPECT_EQ(wms.WmsGetLayerCount(), 2001);
  int32_t i = 0;
  wms.WmsRewindLayers(0);
  for (WmsLayer *l = wms.WmsNextLayer(); l; l = wms.WmsNextLayer(), i++) {
    ASSERT_EQ(l->index, i);
    // The walk and the lookup by index must give the same object, not just equal contents.
    ASSERT_EQ(wms.WmsGetLayer(i), l);
  }
  EXPECT_EQ(i, 2001);
  // Valid indices run from 0 to 2000. An index equal to the count throws, whereas the walk simply
  // returns null at its end.
  EXPECT_FALSE(ThrownText([&] { wms.WmsGetLayer(2001); }).empty());
  wms.WmsClearCapabilities();
  EXPECT_EQ(wms.WmsGetLayerCount(), 0);
  // Clearing removes the layers but keeps the grown table, so it can be filled again without a new
  // allocation.
  EXPECT_EQ(wms.WmsGetLayerCapacity(), 6000);
  wms.WmsRewindLayers(0);
  EXPECT_EQ(wms.WmsNextLayer(), nullptr);
}

TEST_F(WmsStore, RewindPastTheEndFailsAndToTheEndGivesNull) {
  Add(-1);
  Add(0);
  Add(1);
  wms.WmsRewindLayers(1);
  EXPECT_EQ(wms.WmsNextLayer()->index, 1);
  // With three layers, 3 is the highest accepted position; it stands behind the last layer, so the
  // next step gives null.
  wms.WmsRewindLayers(3);
  EXPECT_EQ(wms.WmsNextLayer(), nullptr);
  EXPECT_EQ(ThrownText([&] { wms.WmsRewindLayers(4); }),
            "Error: unable to skip over the desired number of layers..");
  // After the refused rewind the walk is still at the end and does not start over.
  EXPECT_EQ(wms.WmsNextLayer(), nullptr);
}

TEST_F(WmsStore, EntryLookupsGiveNullPastTheChain) {
  WmsLayer &a = Add(-1);
  a.boundingBoxes.resize(2);
  a.boundingBoxes[1].srs = "EPSG:4326";
  a.styles.resize(1);
  a.styles[0].name = "s";
  a.identifiers.push_back({"id", "auth"});
  EXPECT_EQ(wms.WmsGetBoundingBox(0, 1)->srs, "EPSG:4326");
  // The layer has boxes 0 and 1, so 2 is the first position without an entry.
  EXPECT_EQ(wms.WmsGetBoundingBox(0, 2), nullptr);
  EXPECT_EQ(wms.WmsGetStyle(0, 0)->name, "s");
  EXPECT_EQ(wms.WmsGetIdentifier(0, 0)->authority, "auth");
  EXPECT_EQ(wms.WmsGetIdentifier(0, 1), nullptr);
  // The six lookups return different pointer types; casting each to a const void pointer lets one
  // loop check them all.
  for (auto *p :
       {static_cast<const void *>(wms.WmsGetExtent(0, 0)), static_cast<const void *>(wms.WmsGetDimension(0, 0)),
        static_cast<const void *>(wms.WmsGetAuthorityUrl(0, 0)),
        static_cast<const void *>(wms.WmsGetMetadataUrl(0, 0)), static_cast<const void *>(wms.WmsGetDataUrl(0, 0)),
        static_cast<const void *>(wms.WmsGetFeatureListUrl(0, 0))})
    EXPECT_EQ(p, nullptr);
}

TEST_F(WmsStore, ClearFreesServiceLayersSharedFormatsAndExceptionTexts) {
  wms.WmsServiceRecord().title = "t";
  wms.serviceExceptionText = "x";
  wms.exceptionReportText = "y";
  // The store owns this list and returns a reference to its head. The layers below hold plain
  // pointers to it, so one list serves all three and must live as long as they do.
  OgcTextList &kept = wms.WmsNewFormatList();
  kept = MakeList({"image/png", "image/jpeg"});
  const OgcTextItem *formats = kept.get();
  for (int i = 0; i < 3; i++) {
    // The parents are -1, 0 and 1, a chain of three layers.
    WmsLayer &l = Add(i - 1);
    l.mapFormats = formats;
    l.mapFormatCount = 2;
  }
  EXPECT_EQ(Items(L(2).mapFormats), (std::vector<std::string>{"image/png", "image/jpeg"}));
  wms.WmsClearCapabilities();
  EXPECT_EQ(wms.WmsGetService(), nullptr);
  EXPECT_TRUE(wms.serviceExceptionText.empty());
  EXPECT_TRUE(wms.exceptionReportText.empty());
  EXPECT_EQ(wms.WmsGetLayerCount(), 0);
  EXPECT_EQ(Add(-1).index, 0);  // the table starts again from slot 0
}

TEST(WmsListContains, CaseIgnoredNullNotFound) {
  OgcTextList list = MakeList({"EPSG:4326", "crs:84"});
  EXPECT_EQ(ListContains(list.get(), "epsg:4326"), 1);
  EXPECT_EQ(ListContains(list.get(), "CRS:84"), 1);
  EXPECT_EQ(ListContains(list.get(), "EPSG:4269"), 0);
  // A null text or a null list counts as not found and is no error.
  EXPECT_EQ(ListContains(list.get(), nullptr), 0);
  EXPECT_EQ(ListContains(nullptr, "x"), 0);
}

// Pass 1: styles accumulate down the tree, own ones first.
TEST_F(WmsStore, StylesAccumulateDownTheTree) {
  Add(-1).styles.resize(1);
  L(0).styles[0].name = "top";
  // This second field shows that a style is handed down whole and not by name alone.
  L(0).styles[0].legendHeight = "20";
  Add(0).styles.resize(1);
  L(1).styles[0].name = "child";
  Add(1);  // grandchild without styles
  Add(0);  // second child without styles
  wms.WmsInheritLayerProperties();
  auto names = [&](int i) {
    std::vector<std::string> v;
    for (const WmsStyle &s : L(i).styles) v.push_back(s.name);
    return v;
  };
  EXPECT_EQ(names(0), (std::vector<std::string>{"top"}));
  EXPECT_EQ(names(1), (std::vector<std::string>{"child", "top"}));
  // The grandchild has no style of its own and ends with both, the nearer ancestor's first.
  EXPECT_EQ(names(2), (std::vector<std::string>{"child", "top"}));
  EXPECT_EQ(names(3), (std::vector<std::string>{"top"}));
  EXPECT_EQ(L(2).styles[1].legendHeight, "20");
  EXPECT_EQ(L(2).StyleCount(), 2);
}

// Passes 2 and 3: coordinate systems added without repeats (case ignored).
TEST_F(WmsStore, CoordinateSystemsAddedWithoutRepeats) {
  WmsLayer &top = Add(-1);
  top.srsList = MakeList({"EPSG:4326", "EPSG:4269"});
  top.srsCount = 2;
  top.crsList = MakeList({"CRS:84"});
  top.crsCount = 1;
  WmsLayer &child = Add(0);
  // The first entry differs from the parent's only in case, so it counts as the same system and
  // keeps the child's spelling. Only EPSG:4269 is new, which makes 2 + 1 = 3.
  child.srsList = MakeList({"epsg:4326", "EPSG:32611"});
  child.srsCount = 2;
  child.crsList = MakeList({"crs:84"});
  child.crsCount = 1;
  Add(1);  // grandchild with nothing of its own
  wms.WmsInheritLayerProperties();
  EXPECT_EQ(Items(L(1).srsList.get()), (std::vector<std::string>{"epsg:4326", "EPSG:32611", "EPSG:4269"}));
  EXPECT_EQ(L(1).srsCount, 3);
  EXPECT_EQ(Items(L(1).crsList.get()), (std::vector<std::string>{"crs:84"}));
  EXPECT_EQ(L(1).crsCount, 1);
  EXPECT_EQ(Items(L(2).srsList.get()), (std::vector<std::string>{"epsg:4326", "EPSG:32611", "EPSG:4269"}));
  EXPECT_EQ(L(2).srsCount, 3);
  EXPECT_EQ(L(2).crsCount, 1);
}

// Passes 4, 5, 9 and 10: replaced only when the child has none.
TEST_F(WmsStore, BoxesAndAttributionReplacedOnlyWhenMissing) {
  WmsLayer &top = Add(-1);
  // The single boxes and the attribution have counts that must be set by hand, as they tell
  // whether the value exists.
  top.geographicBoxCount = 1;
  top.geographicBox = {"-180", "180", "-90", "90"};
  top.latLonBoxCount = 1;
  top.latLonBox = {"-1", "-2", "3", "4"};
  top.boundingBoxes.resize(3);
  for (int k = 0; k < 3; k++) top.boundingBoxes[static_cast<size_t>(k)].srs = Tag("P", k);
  top.boundingBoxes[0].resx = "0.5";
  top.attributionCount = 1;
  top.attribution = {"Survey", "http://a", "image/png", "http://logo", "10", "12"};
  WmsLayer &own = Add(0);
  own.geographicBoxCount = 1;
  own.geographicBox = {"1", "2", "3", "4"};
  own.latLonBoxCount = 1;
  own.latLonBox = {"5", "6", "7", "8"};
  own.boundingBoxes.resize(2);
  own.boundingBoxes[0].srs = "C0";
  own.boundingBoxes[1].srs = "C1";
  own.attributionCount = 1;
  // Only the title is set, so that a field by field merge with the parent's attribution would
  // show.
  own.attribution.title = "Own";
  Add(0);  // a child with none of them
  Add(2);  // a grandchild under it
  wms.WmsInheritLayerProperties();
  EXPECT_EQ(L(1).geographicBox.west, "1");
  EXPECT_EQ(L(1).latLonBox.minx, "5");
  ASSERT_EQ(L(1).BoundingBoxCount(), 2);
  EXPECT_EQ(L(1).boundingBoxes[1].srs, "C1");
  EXPECT_EQ(L(1).attribution.title, "Own");
  // The logo width stays empty: an attribution is inherited as a whole or not at all.
  EXPECT_EQ(L(1).attribution.logoWidth, "");
  // Layer 2 has nothing of its own and layer 3 lies under it, so the values must pass through two
  // levels.
  for (int i : {2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(L(i).geographicBoxCount, 1);
    EXPECT_EQ(L(i).geographicBox.north, "90");
    EXPECT_EQ(L(i).latLonBoxCount, 1);
    EXPECT_EQ(L(i).latLonBox.maxy, "4");
    // Of the parent's three boxes only the first comes down, with all its texts.
    ASSERT_EQ(L(i).BoundingBoxCount(), 1);
    EXPECT_EQ(L(i).boundingBoxes[0].srs, "P0");
    EXPECT_EQ(L(i).boundingBoxes[0].resx, "0.5");
    EXPECT_EQ(L(i).attributionCount, 1);
    EXPECT_EQ(L(i).attribution.logoHeight, "12");
  }
}

// Pass 6: a 1.3.0 child without dimensions gets the parent's first with
// all eight texts.
TEST_F(WmsStore, Version130DimensionReplaced) {
  WmsLayer &top = Add(-1, "1.3.0");
  top.dimensions.push_back({"time", "ISO8601", "t", "2020", "1", "0", "1", "2019/2020/P1Y"});
  top.dimensions.push_back({"elevation", "m", "", "", "", "", "", "0,10"});
  // A single dimension with nothing but a name is enough to keep the parent's out.
  Add(0, "1.3.0").dimensions.push_back({"own", "", "", "", "", "", "", ""});
  Add(0, "1.3.0");
  Add(2, "1.3.0");
  wms.WmsInheritLayerProperties();
  ASSERT_EQ(L(1).DimensionCount(), 1);
  EXPECT_EQ(L(1).dimensions[0].name, "own");
  for (int i : {2, 3}) {
    // The parent has two dimensions, but only the first is taken over.
    ASSERT_EQ(L(i).DimensionCount(), 1);
    const WmsDimension &d = L(i).dimensions[0];
    EXPECT_EQ(d.name, "time");
    EXPECT_EQ(d.unitSymbol, "t");
    EXPECT_EQ(d.defaultValue, "2020");
    EXPECT_EQ(d.current, "1");
    EXPECT_EQ(d.extent, "2019/2020/P1Y");
  }
  // The extent travels inside the dimension in 1.3.0, so no separate extent entry is made.
  EXPECT_TRUE(L(2).extents.empty());
}

// Passes 7 and 8: in 1.1.1 all dimensions are added with name, units and
// unit symbol only; extents come only when the child has none.
TEST_F(WmsStore, Version111DimensionsAddedExtentsReplaced) {
  WmsLayer &top = Add(-1);
  // All eight texts are filled, so any text copied beyond name, units and unit symbol would be
  // seen below.
  top.dimensions.push_back({"time", "ISO8601", "t", "2020", "1", "0", "1", "x"});
  top.dimensions.push_back({"elevation", "m", "", "0", "", "", "", ""});
  top.extents.push_back({"time", "2020", "1", "2019/2020/P1Y"});
  top.extents.push_back({"elevation", "0", "", "0,10"});
  WmsLayer &child = Add(0);
  child.dimensions.push_back({"band", "nm", "", "", "", "", "", ""});
  child.extents.push_back({"band", "", "", "400,500"});
  Add(0);
  wms.WmsInheritLayerProperties();
  // The child's own dimension comes first, followed by the parent's two: 1 + 2 = 3.
  ASSERT_EQ(L(1).DimensionCount(), 3);
  EXPECT_EQ(L(1).dimensions[0].name, "band");
  EXPECT_EQ(L(1).dimensions[1].name, "time");
  EXPECT_EQ(L(1).dimensions[1].unitSymbol, "t");
  EXPECT_EQ(L(1).dimensions[1].defaultValue, "");
  EXPECT_EQ(L(1).dimensions[1].extent, "");
  EXPECT_EQ(L(1).dimensions[2].units, "m");
  ASSERT_EQ(L(1).ExtentCount(), 1);
  EXPECT_EQ(L(1).extents[0].name, "band");
  ASSERT_EQ(L(2).DimensionCount(), 2);
  // The parent has two extents, yet a child without any receives only the first, while it gets
  // both dimensions.
  ASSERT_EQ(L(2).ExtentCount(), 1);
  EXPECT_EQ(L(2).extents[0].values, "2019/2020/P1Y");
  EXPECT_EQ(L(2).extents[0].nearestValue, "1");
}

// The version-bound passes stop at the first visited layer of another
// version (a missing version does not match); the others go on.
TEST_F(WmsStore, VersionBoundPassesStopAtAnotherVersion) {
  WmsLayer &top = Add(-1);
  top.dimensions.push_back({"time", "", "", "", "", "", "", ""});
  top.extents.push_back({"time", "", "", "v"});
  top.latLonBoxCount = 1;
  top.latLonBox.minx = "1";
  Add(0, "");  // no version: the 1.1.1 passes stop here
  Add(0);
  wms.WmsInheritLayerProperties();
  EXPECT_EQ(L(1).DimensionCount(), 0);
  // Layer 2 has the right version but comes after the layer that ended the pass, so it gets
  // nothing either.
  EXPECT_EQ(L(2).DimensionCount(), 0);
  EXPECT_EQ(L(2).ExtentCount(), 0);
  // The latitude and longitude box does not depend on the version, so its pass goes on beyond
  // layer 1.
  EXPECT_EQ(L(2).latLonBox.minx, "1");

  wms.WmsClearCapabilities();
  Add(-1, "1.3.0").dimensions.push_back({"time", "", "", "", "", "", "", ""});
  Add(0, "1.3.0");
  wms.WmsInheritLayerProperties();
  EXPECT_EQ(L(1).DimensionCount(), 1);  // not added again by the 1.1.1 pass
}

// Pass 11: authority URLs added without a test for repeats.
TEST_F(WmsStore, AuthorityUrlsAddedWithRepeats) {
  Add(-1).authorityUrls.push_back({"DIF", "http://dif"});
  Add(0).authorityUrls.push_back({"DIF", "http://dif"});
  Add(1);
  wms.WmsInheritLayerProperties();
  EXPECT_EQ(L(1).AuthorityUrlCount(), 2);
  // The child has 1 + 1 = 2 entries after the pass, and the grandchild takes both of them: 0 + 2 =
  // 2.
  EXPECT_EQ(L(2).AuthorityUrlCount(), 2);
  EXPECT_EQ(L(2).authorityUrls[1].onlineResource, "http://dif");
}

// Passes 12-19: each flagged value replaced when not present, through a
// child without one down to its own child.
TEST_F(WmsStore, FlaggedValuesReachTheGrandchild) {
  // Pointers to members let the same two loops set and check all eight fields.
  WmsFlaggedText WmsLayer::*const flags[] = {&WmsLayer::minScale,   &WmsLayer::maxScale,   &WmsLayer::queryable,
                                             &WmsLayer::cascaded,   &WmsLayer::opaque,     &WmsLayer::noSubsets,
                                             &WmsLayer::fixedWidth, &WmsLayer::fixedHeight};
  WmsLayer &top = Add(-1);
  WmsLayer &own = Add(0);
  Add(0);
  Add(2);
  int k = 0;
  for (auto flag : flags) {
    // Each field gets its own number, p0 to p7 for the parent and c0 to c7 for the child, so a
    // value copied into the wrong field would be noticed.
    top.*flag = {1, Tag("p", k)};
    own.*flag = {1, Tag("c", k)};
    k++;
  }
  wms.WmsInheritLayerProperties();
  k = 0;
  for (auto flag : flags) {
    SCOPED_TRACE(k);
    EXPECT_EQ((L(1).*flag).text, Tag("c", k));
    EXPECT_EQ((L(2).*flag).present, 1);
    EXPECT_EQ((L(2).*flag).text, Tag("p", k));
    EXPECT_EQ((L(3).*flag).present, 1);
    EXPECT_EQ((L(3).*flag).text, Tag("p", k));
    k++;
  }
}

// Names, titles, keywords, URLs and formats are never inherited.
TEST_F(WmsStore, OwnFieldsAreNotInherited) {
  WmsLayer &top = Add(-1);
  top.name = "n";
  top.title = "t";
  top.abstract = "a";
  top.keywords = MakeList({"k"});
  top.keywordCount = 1;
  top.identifiers.push_back({"v", "a"});
  top.metadataUrls.push_back({"t", "f", "o"});
  top.dataUrls.push_back({"f", "o"});
  top.featureListUrls.push_back({"f", "o"});
  Add(0);
  wms.WmsInheritLayerProperties();
  const WmsLayer &c = L(1);
  EXPECT_TRUE(c.name.empty() && c.title.empty() && c.abstract.empty());
  EXPECT_EQ(c.keywordCount, 0);
  // The list head must be null, which is stricter than a count of zero.
  EXPECT_EQ(c.keywords, nullptr);
  // Counts cannot be negative, so a sum of zero means that each of the four is zero.
  EXPECT_EQ(c.IdentifierCount() + c.MetadataUrlCount() + c.DataUrlCount() + c.FeatureListUrlCount(), 0);
}

}  // namespace
